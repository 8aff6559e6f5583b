/*
 * Builds and runs the frame that the module's small modal windows share. The constructor makes a
 * template in memory, derived constructors append their controls to it through AddItem, and
 * GetTemplate hands out the result, so items have to be added before the window is created. A
 * press on the frame's close box arrives as a message, is put to CanClose and then ends the dialog
 * through Close.
 */
#include "ProdModalDlg.h"

#include "ProdUi.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelSubClassWnd.h"

CProdModalDlg::CProdModalDlg(UINT nIDTemplate, CWnd* pParent, CString strCaption, CSize size, bool bSwallowKeys)
    : CDialog(nIDTemplate, pParent), m_strCaption(strCaption), m_bSwallowKeys(bSwallowKeys),
      m_template(vel::product::PixelTemplate(size.cx, size.cy, WS_POPUP | WS_CAPTION | WS_SYSMENU, strCaption))
{
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CProdModalDlg::OnFrameClose);
}

void CProdModalDlg::AddItem(const wchar_t* cls, const wchar_t* text, UINT id, CRect rc, DWORD style, DWORD exStyle)
{
    vel::product::AddControl(m_template, cls, text, id, rc, style, exStyle);
}

DialogTemplate CProdModalDlg::GetTemplate() const
{
    return m_template;
}

BOOL CProdModalDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

BOOL CProdModalDlg::PreTranslateMessage(MSG* pMsg)
{
    // TRUE marks the key as handled, so the base class does not get to see it.
    if (m_bSwallowKeys && vel::product::IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CProdModalDlg::Close(int nResult)
{
    // Set before EndDialog, so that IsClosing already answers true to code that runs while the
    // dialog ends.
    m_bClosing = true;
    EndDialog(nResult);
}

LRESULT CProdModalDlg::OnFrameClose(WPARAM, LPARAM)
{
    if (!CanClose()) return 0;
    Close(IDCANCEL);
    return 0;
}

CString CProdModalDlg::Text(int nID) const
{
    CString text;
    GetDlgItemText(nID, text);
    return text;
}

LRESULT CProdModalDlg::PaintPanelBack(WPARAM wParam, LPARAM lParam, int nTop)
{
    HDC hdc = reinterpret_cast<HDC>(wParam);
    const RECT* r = reinterpret_cast<const RECT*>(lParam);
    if (!hdc || !r) return 0;
    const CRect rc(*r);
    // The frame's title band stays: its white title would not show on the panel's cream.
    CDC::FromHandle(hdc)->FillSolidRect(CRect(rc.left, rc.top + kTitleBand, rc.right, rc.bottom), RGB(0xF7, 0xF3, 0xEC));
    // Without the picture the plain fill remains as the background.
    if (CVelImage* bg = CVelImageMgr::GetInstance()->GetImage(L"\\images\\prod\\prod_bg.png"))
        bg->Draw9grid(hdc, CRect(rc.left + 10, rc.top + nTop, rc.right - 10, rc.bottom - 10), CRect(10, 10, 10, 10));
    return 1;
}

std::vector<CString> CProdModalDlg::RecordFields(const CString& strRecord)
{
    // Copied into a vector so that FieldAt can check the index of a short record.
    CStringArray parts;
    CUtil::splitString(strRecord, '|', parts);
    std::vector<CString> f;
    for (int i = 0; i < parts.GetSize(); ++i) f.push_back(parts[i]);
    return f;
}
