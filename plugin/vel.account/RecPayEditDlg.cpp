/*
 * Enters one other income or expense record, or shows a stored one when a record code is given.
 * For a stored record, OnInitDialog first loads it into the members and then fills the controls
 * from them. Account and item are tracked by id, which OnPick keeps in step with the selectors,
 * while the partner is plain text. OnBnClickedSave checks the input and writes the record in a
 * transaction; the caller then asks Saved(), because the window closes with IDCANCEL in either
 * case.
 */
#include "RecPayEditDlg.h"

#include "AccPluginDlg.h"
#include "AccountBLL.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "ProjectEditDlg.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <cmath>
#include <cwchar>

using vel::account::ToolTip;

namespace {
// One save at a time, also when Enter comes again while the first one runs.
bool g_recPaySaving = false;
} // namespace

// An empty strRecCode means a new record, and any other value turns on view mode. nIncome is 1 for
// income and 0 for expense. It chooses the title, the items and the partners offered, and the bill
// type saved.
CRecPayEditDlg::CRecPayEditDlg(int nIncome, const CString& strRecCode, const CString& strAccID, CWnd* pParent)
    : CDialog(IDD, pParent), m_nIncome(nIncome), m_strRecCode(strRecCode), m_strAccID(strAccID)
{
    MapCommand(IDC_SAVE, &CRecPayEditDlg::OnBnClickedSave);
    MapCommand(IDC_CANCEL, &CRecPayEditDlg::OnCancel);
    MapCommand(IDC_EDIT_ITEMS, &CRecPayEditDlg::OnBnClickedEditItems);
    MapMessage(CVelSelectWnd::MSG_PICK, &CRecPayEditDlg::OnPick);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CRecPayEditDlg::OnFrameClose);
}

// The 1 is only a starting value: LoadRecord replaces it with the side of the stored record, and
// fills in the account too.
CRecPayEditDlg::CRecPayEditDlg(const CString& strRecCode, CWnd* pParent)
    : CRecPayEditDlg(1, strRecCode, CString(), pParent)
{
}

DialogTemplate CRecPayEditDlg::GetTemplate() const
{
    using vel::account::AddControl;
    DialogTemplate t = vel::account::PixelTemplate(440, 195, WS_POPUP | WS_CAPTION | WS_SYSMENU, L"");
    AddControl(t, L"STATIC", L"账户：", IDC_ACC_LABEL, CRect(15, 44, 75, 65));
    AddControl(t, L"STATIC", L"日期：", IDC_DATE_LABEL, CRect(245, 44, 295, 65));
    AddControl(t, L"STATIC", L"类别：", IDC_ITEM_LABEL, CRect(15, 79, 75, 100));
    AddControl(t, L"BUTTON", L"…", IDC_EDIT_ITEMS, CRect(196, 75, 224, 100), BS_OWNERDRAW);
    AddControl(t, L"STATIC", L"金额：", IDC_AMOUNT_LABEL, CRect(244, 79, 294, 100));
    AddControl(t, L"EDIT", L"0.00", IDC_AMOUNT, CRect(294, 75, 414, 100), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"客户：", IDC_PARTNER_LABEL, CRect(15, 114, 75, 135));
    AddControl(t, L"STATIC", L"备注：", IDC_REMARK_LABEL, CRect(245, 114, 295, 135));
    AddControl(t, L"EDIT", L"", IDC_REMARK, CRect(295, 110, 415, 135), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    // The note shares its place with the check box and the buttons below. OnInitDialog shows the
    // note in view mode and the others for a new record, so they are not visible together.
    AddControl(t, L"STATIC", L"* 收支单不允许修改，如果输入有误,可再记一条金额为负数的冲抵", IDC_NOTE,
               CRect(15, 155, 425, 175));
    AddControl(t, L"BUTTON", L"连续新增", IDC_CONTINUE, CRect(15, 155, 90, 175), BS_AUTOCHECKBOX | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"保存", IDC_SAVE, CRect(260, 150, 335, 175), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"取消", IDC_CANCEL, CRect(345, 150, 420, 175), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CRecPayEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nSaved = 0;
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(295, 40, 415, 65), this, IDC_DATE);
    // Has to run before the title and the selectors are set up, because it can change m_nIncome
    // and supplies the ids they select by. It fills members only, so the edit controls need not be
    // attached yet.
    if (ViewMode()) LoadRecord();
    if (m_nIncome) SetWindowText(ViewMode() ? L"修改其他收入记录" : L"新增其他收入记录");
    else SetWindowText(ViewMode() ? L"修改其他支出记录" : L"新增其他支出记录");

    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    m_selAccount.Create(this, IDC_ACCOUNT, 11, 0);
    m_selAccount.MoveWindow(75, 40, 120, 25);
    CStringArray rows;
    CVelGetSelData::GetAccountList(db, rows);
    m_selAccount.SetListData(rows);
    m_selAccount.SetEditEnable(0);
    m_selAccount.SetListSize(200, 200);
    // A new record opened from the list brings no account id. When no row matches, the id of the
    // first row is taken, so a save has an account without the user picking one.
    if (!vel::account::SelectByValue(m_selAccount, m_strAccID)) m_strAccID = vel::account::RowValue(m_selAccount, 0);

    m_selItem.Create(this, IDC_ITEM, 12, 0);
    m_selItem.MoveWindow(75, 75, 120, 25);
    m_selItem.SetEditEnable(0);
    m_selItem.SetListSize(200, 200);
    FillItems();

    m_selPartner.Create(this, IDC_PARTNER, 12, 0);
    m_selPartner.MoveWindow(75, 110, 120, 25);
    m_selPartner.SetListSize(200, 200);
    rows.RemoveAll();
    // Program text, never a person's.
    CVelGetSelData::GetCustList(db, rows, m_nIncome ? L" And CustType=1 " : L" And CustType=2 ");
    m_selPartner.SetListData(rows);
    // The partner is set and saved as text. No id is kept for it, so OnPick has no case for this
    // selector.
    m_selPartner.SetWindowTextW(m_strPartner);
    GetDlgItem(IDC_PARTNER_LABEL)->SetWindowText(m_nIncome ? L"客户：" : L"供应商：");

    m_amount.SubclassDlgItem(IDC_AMOUNT, this);
    // The amount is empty for a new record and also when loading found nothing; both show 0.00.
    m_amount.SetWindowTextW(m_strAmount.IsEmpty() ? CString(L"0.00") : m_strAmount);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_remark.SetWindowTextW(m_strRemark);
    // Without a stored date the picker keeps the value it was created with.
    if (!m_strDate.IsEmpty()) m_date.SetTime(CUtil::CString2COleDateTime(m_strDate));
    m_continue.SubclassDlgItem(IDC_CONTINUE, this);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    m_btnCancel.SubclassDlgItem(IDC_CANCEL, this);
    m_btnItems.SubclassDlgItem(IDC_EDIT_ITEMS, this);
    m_btnItems.SetBackgroundImage(L"\\images\\btn\\public\\edit_normal.png", L"\\images\\btn\\public\\edit_press.png",
                           L"\\images\\btn\\public\\edit_down.png");
    for (int id : {IDC_SAVE, IDC_CANCEL, IDC_CONTINUE}) GetDlgItem(id)->ShowWindow(ViewMode() ? SW_HIDE : SW_SHOW);
    GetDlgItem(IDC_NOTE)->ShowWindow(ViewMode() ? SW_SHOW : SW_HIDE);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    CenterWindow();
    return TRUE;
}

// Runs at start and again after the item editor changed something. It reselects by id, so a
// renamed item stays chosen, while a deleted one gives way to the first row.
void CRecPayEditDlg::FillItems()
{
    CStringArray rows;
    CVelGetSelData::GetProjectList(&CDBAdapter::GetInstance()->m_db, rows, m_nIncome);
    m_selItem.SetListData(rows);
    if (!vel::account::SelectByValue(m_selItem, m_strItemID)) m_strItemID = vel::account::RowValue(m_selItem, 0);
}

void CRecPayEditDlg::LoadRecord()
{
    CAccountBLL bll;
    try {
        CppSQLite3Query q = bll.GetRecPayByCode(m_strRecCode);
        if (!q.eof()) {
            const int type = q.getIntField(L"BillType", 0);
            // Bill type 5 is income and 6 is expense, the same codes the save writes. Any other
            // type leaves m_nIncome as the constructor set it.
            if (type == 5) m_nIncome = 1;
            else if (type == 6) m_nIncome = 0;
            m_strAccID = q.getStringField(L"AccountID", L"");
            m_strItemID = q.getStringField(L"ProjectID", L"");
            m_strDate = q.getStringField(L"RecDate", L"");
            m_strRemark = q.getStringField(L"Remark", L"");
            m_strAmount = CUtil::GetFormatString(q.getFloatField(L"RecAmount", 0.0), 2, 0);
            m_strPartner = q.getStringField(L"CompanyName", L"");
        }
    } catch (CppSQLite3Exception&) {
        // Shown empty; the adapter logged the statement.
    }
}

LRESULT CRecPayEditDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    // lParam names the selector that sent the pick and wParam leads to the picked row's value.
    const UINT id = static_cast<UINT>(lParam);
    if (id == IDC_ACCOUNT) m_strAccID = vel::account::PickedValue(wParam);
    else if (id == IDC_ITEM) m_strItemID = vel::account::PickedValue(wParam);
    return 1;
}

LRESULT CRecPayEditDlg::OnFrameClose(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 0;
}

BOOL CRecPayEditDlg::PreTranslateMessage(MSG* pMsg)
{
    // Escape is swallowed before the dialog sees it, so it does not cancel the window.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        // Enter saves a new record only, and not while a list is open.
        for (CVelSelectWnd* s : {&m_selAccount, &m_selItem, &m_selPartner})
            if (s->IsListShown()) return CDialog::PreTranslateMessage(pMsg);
        // In view mode Enter does nothing, but it is still consumed below and does not reach the
        // dialog's default handling.
        if (!ViewMode()) OnBnClickedSave();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Checks the input, stores a new record and then closes the window or clears it for the next one.
// An early return leaves the window open with the input intact.
void CRecPayEditDlg::OnBnClickedSave()
{
    if (ViewMode() || g_recPaySaving) return;
    g_recPaySaving = true;
    // Clears the flag on every way out, exceptions included. The flag is shared by all windows of
    // this class, so one missed reset would block saving until the program restarts.
    struct Done {
        ~Done() { g_recPaySaving = false; }
    } done;
    const CString remark = m_remark.GetWindowStr();
    const CString date = vel::account::PickerDate(m_date);
    // Empty text or text that does not start with a number reads as 0 and is refused by the next
    // check.
    const double amount = std::wcstod(m_amount.GetWindowStr().GetString(), nullptr);
    // The sign is ignored because a negative amount is a valid counter entry: -50 passes, while
    // 0.00 and 0.004 are refused.
    if (std::fabs(amount) < 0.01) {
        CRect rc;
        m_amount.GetWindowRect(&rc);
        ::ShowPopupTips(L"请填写金额！", &m_amount, rc.left, rc.top, ARROW_BOTTOM_LEFT, L"", 2000);
        m_amount.SetFocus();
        return;
    }
    // An empty id becomes 0. The test account > 0 below then fails before a transaction is
    // started, and the user gets the same message as for a failed save.
    const int account = static_cast<int>(std::wcstol(m_strAccID.GetString(), nullptr, 10));
    const CString accName = vel::account::SelectorText(m_selAccount), item = vel::account::SelectorText(m_selItem),
                  partner = vel::account::SelectorText(m_selPartner);
    // The account the user picked, by its id: two accounts may share a name.
    const bool ok = account > 0 && vel::db::InTransaction([&] {
        // m_strRecCode is always empty here, since view mode returned at the top.
        return CVelDataCommon::SaveBillReceipt(m_nIncome ? 5 : 6, m_strRecCode, L"", accName, item, date, remark,
                                               partner, amount, account) != FALSE;
    });
    if (!ok) {
        ToolTip(this, L"保存失败！");
        return;
    }
    ToolTip(this, L"保存成功！");
    // Stays 1 for the life of the window. If the user saves two records in a row and cancels the
    // third, the caller still learns that its list is out of date.
    m_nSaved = 1;
    if (m_continue.GetCheck()) ResetForNext();
    else EndDialog(IDCANCEL);
}

// Prepares the window for the next record. The date and the check box are left alone, so several
// records of one day can be entered in a row.
void CRecPayEditDlg::ResetForNext()
{
    m_amount.SetWindowTextW(L"0.00");
    m_remark.SetWindowTextW(L"");
    m_selPartner.SetWindowTextW(L"");
    // The text shown and the id saved stay one account, one item.
    m_selAccount.SetSelItemByIndex(0);
    m_strAccID = vel::account::RowValue(m_selAccount, 0);
    m_selItem.SetSelItemByIndex(0);
    m_strItemID = vel::account::RowValue(m_selItem, 0);
}

void CRecPayEditDlg::OnBnClickedEditItems()
{
    // The category text must match a row text of the item window's selector, which shows it and
    // saves new items under it.
    CProjectEditDlg dlg(m_nIncome ? L"收入" : L"支出", this);
    dlg.DoModal();
    if (dlg.Changed()) FillItems();
}
