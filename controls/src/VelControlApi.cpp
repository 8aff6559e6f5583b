/*
 * Offers the dialogs and tip windows as plain functions with C linkage. Message box, picture and
 * camera dialogs live on the stack for one modal call, while the two tip windows are shared
 * instances whose window is created on first use.
 */
#include "VelControlApi.h"

#include "MessageBox.h"
#include "VelCameraDlg.h"
#include "VelPictureDlg.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"
#include "WinApp.h"

extern "C" int ShowMessageBox(const wchar_t* text, int icon, int style, CWnd* parent)
{
    const CString message(text ? text : L"");
    // A scripted answer, when there is one, is returned without showing a box.
    if (const std::optional<int> scripted = vel::ui::AskSkinnedBoxAnswer(message, icon, style)) return *scripted;
    CMessageBox box(parent);
    box.SetMessage(message, style, icon);
    box.DoModal();
    return box.GetResult();
}

extern "C" void ShowToolTips(const wchar_t* text, CWnd* parent, int kind, int x, int y, int displayMs, int cx, int cy)
{
    CVelToolTips* tips = CVelToolTips::GetInstance();
    if (!tips) return;
    // The parent counts only in the call that creates the window; later calls reuse the existing
    // one.
    if (!::IsWindow(tips->m_hWnd) && !tips->Create(parent, 0)) return;
    tips->ShowToolTips(text ? text : L"", CPoint(x, y), kind, displayMs, CSize(cx, cy));
}

extern "C" void ShowPopupTips(const wchar_t* text, CWnd* parent, int x, int y, ARROW_DIRECTION direction,
                              const wchar_t* code, int displayMs)
{
    CVelPopupTips* tips = CVelPopupTips::GetInstance();
    if (!tips) return;
    if (!::IsWindow(tips->m_hWnd) && !tips->Create(parent, 12334)) return;
    tips->SetShownFor(parent ? parent->GetSafeHwnd() : nullptr);
    tips->ShowToolTips(text ? text : L"", CPoint(x, y), direction, code ? code : L"", displayMs);
}

extern "C" void ShowPictureDlg(CWnd* parent, CString& path, int freeAspect)
{
    CVelPictureDlg dlg(parent, freeAspect);
    dlg.m_strPath = path;
    dlg.DoModal();
    // The path is written back whatever DoModal returned, so the caller gets what the dialog left
    // there.
    path = dlg.m_strPath;
}

extern "C" int ShowCameraDlg(CWnd* parent, CString callerText)
{
    CVelCameraDlg dlg(parent, callerText);
    dlg.DoModal();
    return 0;
}
