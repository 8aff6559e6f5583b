/*
 * Runs the modal prompt that gives a new print template its name. Return and the save button both
 * end in OnSave, which cleans the text, checks its form, looks it up in T_RptList and then closes
 * with OK. A refused name leaves the dialog open for another try. The caller reads m_strFileName
 * after DoModal has returned IDOK; after another ending it is still empty.
 */
#include "RptFileNameDlg.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

CRptFileNameDlg::CRptFileNameDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_SAVE, &CRptFileNameDlg::OnSave);
}

DialogTemplate CRptFileNameDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"新建打印模板";
    t.rect = CRect(0, 0, 320, 150);
    t.inPixels = true;
    t.style = WS_POPUP | WS_BORDER;
    return t;
}

BOOL CRptFileNameDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"新建打印模板");
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_lblName.Create(L"模板名称：", WS_CHILD | WS_VISIBLE, CRect(20, 59, 95, 79), this, IDC_LABEL);
    m_editName.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(100, 55, 295, 80), this,
                      IDC_NAME);
    m_editName.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    m_editName.SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    m_editName.SetLimitText(kMaxName);
    m_btnSave.Create(L"保存", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(215, 105, 295, 130), this,
                     IDC_SAVE);
    m_btnSave.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_normal.png", L"\\images\\btn\\public\\redbtn_on.png",
                                 L"\\images\\btn\\public\\redbtn_down.png");
    m_btnSave.SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
    m_editName.SetFocus();
    // By the dialog convention, FALSE keeps the focus just set on the name box; TRUE would let it
    // move to the default control.
    return FALSE;
}

bool CRptFileNameDlg::IsUsableName(const CString& strName)
{
    if (strName.IsEmpty()) return false;
    // The name becomes Report\Desgin\<name>.grf: no separator (the cleaning
    // turns "\" into "/"), no way up, no control character.
    if (strName.Find(L'/') >= 0 || strName.Find(L'\\') >= 0 || strName.Find(L"..") >= 0) return false;
    // The space, 0x20, passes; 0x1f and below and 0x7f fail.
    for (int i = 0; i < strName.GetLength(); ++i)
        if (strName[i] < 0x20 || strName[i] == 0x7f) return false;
    return true;
}

void CRptFileNameDlg::Refuse(const wchar_t* pszText)
{
    ShowMessageBox(pszText, 96, 0, this);
    m_editName.SetFocus();
}

void CRptFileNameDlg::OnSave()
{
    CString name;
    m_editName.GetWindowText(name);
    CUtil::GetSafeString(name);
    // The form is checked on the cleaned text, because that text, not the typed one, becomes the
    // file name and the RptName value.
    if (!IsUsableName(name)) return Refuse(L"请输入打印模板名称！不能和现有模板的重名。");
    CString sql;
    sql.Format(L"SELECT COUNT(0) FROM T_RptList WHERE RptName='%s'", SqlEscape(name).GetString());
    if (CDBAdapter::GetInstance()->ExecForScalarInt(sql) > 0) return Refuse(L"您输入的模板名称已经存在，请修改。");
    m_strFileName = name;
    EndDialog(IDOK);
}
