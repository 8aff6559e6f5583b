/*
 * Lets the user edit one report template in a window and writes the edits to a working copy,
 * leaving the shipped file alone. Open has to succeed before Create: it loads m_report and sets
 * m_path, and Create refuses while that path is empty. Create attaches m_report to the designer,
 * so the control edits the same object that Save writes. The designer's save event and the
 * question on closing both end in Save, whose result decides whether the window may close.
 */
#include "RptDesignWnd.h"

#include "FileSystem.h"
#include "ProgramFolder.h"

namespace {
const wchar_t* const kCaption = L"打印模板设计";
constexpr int kStatusHeight = 24;
} // namespace

CRptDesignWnd::CRptDesignWnd() = default;
CRptDesignWnd::~CRptDesignWnd() = default;

bool CRptDesignWnd::IsSafeName(const CString& name)
{
    // Two dots are refused anywhere, so "a..b" fails as well as "..".
    if (name.IsEmpty() || name.Find(L"..") >= 0) return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name[i];
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// The name goes into the path unchecked, so it must have passed IsSafeName first.
CString CRptDesignWnd::WorkingCopyPath(const CString& name)
{
    return vel::GetProgramFolder() + L"\\Report\\Desgin\\" + name + L".grf";
}

CString CRptDesignWnd::ShippedPath(const CString& name)
{
    return vel::GetProgramFolder() + L"\\Report\\" + name + L".grf";
}

BOOL CRptDesignWnd::Open(const CString& name)
{
    if (!IsSafeName(name)) {
        ::MessageBox(nullptr, L"打印模板名称不正确：" + name, kCaption, MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    const CString working = WorkingCopyPath(name), shipped = ShippedPath(name);
    const bool haveWorking = ::GetFileAttributes(working) != INVALID_FILE_ATTRIBUTES;
    // A missing shipped file matters only when there is no working copy to open.
    if (!haveWorking && ::GetFileAttributes(shipped) == INVALID_FILE_ATTRIBUTES) {
        ::MessageBox(nullptr, L"打印模板不存在：" + name, kCaption, MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    // The user's copy is never replaced by the shipped file.
    if (!haveWorking) {
        ::CreateDirectory(vel::GetProgramFolder() + L"\\Report\\Desgin", nullptr);
        // TRUE makes the copy fail if the target has appeared since the check, so it is not
        // overwritten. The result of CreateDirectory is ignored because the folder may already
        // exist; if it could not be made, the copy fails here.
        if (!::CopyFile(shipped, working, TRUE)) {
            ::MessageBox(nullptr, L"打印模板无法复制：" + working, kCaption, MB_OK | MB_ICONWARNING);
            return FALSE;
        }
    }
    if (!m_report.LoadFromFile(working)) {
        ::MessageBox(nullptr, m_report.GetLastError(), kCaption, MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    // Set only after the load succeeded, so on a new window a failed Open leaves m_path empty and
    // Create refuses.
    m_name = name;
    m_path = working;
    return TRUE;
}

BOOL CRptDesignWnd::Create()
{
    if (m_path.IsEmpty()) return FALSE;
    if (!CreateEx(0, nullptr, CString(kCaption) + L" - " + m_name, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 820, 600,
                  nullptr, nullptr))
        return FALSE;
    CRect rc;
    GetClientRect(&rc);
    m_font.CreateFont(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"WenQuanYi Micro Hei");
    if (!m_designer.Create(CRect(0, 0, rc.Width(), rc.Height() - kStatusHeight), this, 1089)) return FALSE;
    // The template by its name: the folder the copy lives in keeps the
    // spelling stored files rely on, which is no text to show.
    m_status.Create(L"打印模板：" + m_name, WS_CHILD | WS_VISIBLE | SS_LEFT,
                    CRect(6, rc.Height() - kStatusHeight + 4, rc.Width() - 6, rc.Height() - 2), this);
    m_status.SetFont(&m_font);
    // The designer gets a pointer. m_report is declared before m_designer and so is destroyed
    // after it.
    m_designer.AttachReport(&m_report);
    m_designer.SetEventHandler([this](int event) { OnDesignerEvent(event); });
    return TRUE;
}

void CRptDesignWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // A size message can arrive while CreateEx is still running, before the child controls exist.
    if (!m_designer.IsWindow()) return;
    m_designer.MoveWindow(0, 0, cx, cy - kStatusHeight);
    // Must give the same place as Create: for a height of 600 the designer takes 576 and the
    // status text starts at 580, 18 high.
    m_status.MoveWindow(6, cy - kStatusHeight + 4, cx - 12, kStatusHeight - 6);
}

CString CRptDesignWnd::StatusText() const
{
    CString text;
    if (m_status.IsWindow()) m_status.GetWindowText(text);
    return text;
}

BOOL CRptDesignWnd::Save()
{
    // Edits still pending in the control must reach m_report before it is written. The modified
    // mark is cleared only after a successful write, so after a failed one OnClose still asks.
    m_designer.Commit();
    if (!m_report.SaveToFile(m_path)) {
        ::MessageBox(m_hWnd, m_report.GetLastError(), kCaption, MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    m_designer.SetModified(FALSE);
    m_status.SetWindowText(L"打印模板保存成功！");
    return TRUE;
}

void CRptDesignWnd::OnDesignerEvent(int event)
{
    if (event == vel::report::EventDesignerSave) Save();
    else if (event == vel::report::EventDesignerDiscard) m_designer.SetModified(FALSE);
}

void CRptDesignWnd::OnClose()
{
    if (m_designer.IsWindow() && m_designer.IsModified()) {
        const int answer = ::MessageBox(m_hWnd, L"打印模板已修改，是否保存？", kCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel, or Yes with a failed save, keeps the window and its edits; No closes without
        // writing.
        if (answer == IDCANCEL || (answer == IDYES && !Save())) return;
    }
    CWnd::OnClose();
}
