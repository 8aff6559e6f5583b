#include "RptDesginDlg.h"

#include "Util.h"
#include "VelControlApi.h"

CRptDesginDlg::CRptDesginDlg(LPCTSTR szRptName, CWnd* pParent)
    : CDialog(IDD, pParent), m_strRptName(szRptName ? szRptName : L"")
{
}

BOOL CRptDesginDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CRptDesginDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"打印模板设置";
    t.rect = CRect(0, 0, 800, 500);
    t.inPixels = true;
    t.style = WS_CHILD;
    return t;
}

BOOL CRptDesginDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect rc;
    GetClientRect(&rc);
    m_designer.Create(rc, this, IDC_DESIGNER);
    m_designer.AttachReport(&m_report);
    m_designer.SetEventHandler([this](int nEvent) { OnDesignerEvent(nEvent); });
    // Closes the page as cancelled; never shown.
    m_btnClose.Create(L"", WS_CHILD, CRect(0, 0, 1, 1), this, IDC_CLOSE);
    if (!m_strRptName.IsEmpty()) OpenTemplate(m_strRptName);
    return TRUE;
}

void CRptDesginDlg::OpenTemplate(const CString& strName)
{
    const CString root = CUtil::GetCurrentPath() + L"\\Report\\";
    CUtil::DirIsExist(root + L"Desgin", 1);
    m_strRptName = strName;
    const CString shipped = root + strName + L".grf";
    const CString work = root + L"Desgin\\" + strName + L".grf";
    // Templates made in the manager exist only as working copies: the
    // designer program edits those.
    if (strName.IsEmpty() || !CUtil::FileIsExist(shipped)) {
        m_strRptFile.Empty();
        m_report.Clear();
        m_designer.Reload();
        return;
    }
    // The user's edits live in the working copy: never replaced.
    if (!CUtil::FileIsExist(work)) ::CopyFile(shipped, work, TRUE);
    // A copy that cannot be read is not opened: a save would overwrite it.
    if (m_report.LoadFromFile(work)) {
        m_strRptFile = work;
    } else {
        m_strRptFile.Empty();
        m_report.Clear();
    }
    m_designer.Reload();
}

void CRptDesginDlg::OnDesignerEvent(int nEvent)
{
    if (nEvent == vel::report::EventDesignerSave && !m_strRptFile.IsEmpty()) {
        m_designer.Commit();
        // A copy that could not be written keeps the edits marked unsaved.
        if (!m_report.SaveToFile(m_strRptFile)) {
            ShowToolTips(L"打印模板保存失败！", this, 96, 0, 0, 1000, 380, 32);
            return;
        }
        ShowToolTips(L"打印模板保存成功！", this, 96, 0, 0, 1000, 380, 32);
    }
    m_designer.SetModified(FALSE);
}

LRESULT CRptDesginDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_OPEN_TEMPLATE) {
        OpenTemplate(lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString());
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_CLOSE && HIWORD(wParam) == BN_CLICKED) {
        OnCancel();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CRptDesginDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (m_designer.IsWindow()) m_designer.MoveWindow(0, 0, cx, cy);
}
