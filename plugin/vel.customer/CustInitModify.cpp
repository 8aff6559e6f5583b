#include "CustInitModify.h"

#include "CustPluginDlg.h"
#include "DBAdapter.h"
#include "PartnerMoneyRows.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelSubClassWnd.h"

#include <cmath>
#include <json/json.h>

namespace {

const vel::controls::ListColumn kCustInitModifyCols[9] = {
    {L"行号", LVCFMT_CENTER, 0.08}, {L"日期", LVCFMT_LEFT, 0.13},  {L"单据编号", LVCFMT_LEFT, 0.2},
    {L"类型", LVCFMT_CENTER, 0.1},  {L"金额", LVCFMT_RIGHT, 0.2}, {L"备注", LVCFMT_LEFT, 0.2},
    {L"操作", LVCFMT_CENTER, 0.08}, {L"ID", LVCFMT_LEFT, 0},      {L"RecCode", LVCFMT_LEFT, 0},
};

CString CustInitModifyMoney(double v)
{
    CString s;
    s.Format(L"%.2f", v);
    return s;
}

} // namespace

CCustInitModify::CCustInitModify(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_MODIFY, &CCustInitModify::OnModifyClicked);
    MapCommand(IDC_OWE_ONLY, &CCustInitModify::OnShowOweOnlyClicked);
    MapCommand(IDC_EXPORT, &CCustInitModify::OnExportClicked);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCustInitModify::OnListLinkClicked);
}

CCustInitModify::~CCustInitModify() = default;

DialogTemplate CCustInitModify::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 700, 480);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"客户名称：", 2106, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"", IDC_NAME, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"", 2069, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"0.00", IDC_TOTAL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"", 2109, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"0.00", IDC_INIT_SHOW, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"0.00", IDC_INIT_EDIT, CRect(0, 0, 10, 10), WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"修改", IDC_MODIFY, CRect(0, 0, 10, 10), vis | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"只显示未还清的单据", IDC_OWE_ONLY, CRect(0, 0, 10, 10), vis | BS_AUTOCHECKBOX});
    t.items.push_back({L"BUTTON", L"导出数据", IDC_EXPORT, CRect(0, 0, 10, 10), vis | BS_OWNERDRAW});
    return t;
}

BOOL CCustInitModify::OnInitDialog()
{
    CDialog::OnInitDialog();
    const bool debt = m_nMode == 0;
    SetWindowText(debt ? L"客户欠款" : L"预收款余额");
    m_nameLabel.SubclassDlgItem(2106, this);
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_totalLabel.SubclassDlgItem(2069, this);
    m_total.SubclassDlgItem(IDC_TOTAL, this);
    m_initLabel.SubclassDlgItem(2109, this);
    m_initShow.SubclassDlgItem(IDC_INIT_SHOW, this);
    m_initEdit.SubclassDlgItem(IDC_INIT_EDIT, this);
    m_btnModify.SubclassDlgItem(IDC_MODIFY, this);
    m_oweOnly.SubclassDlgItem(IDC_OWE_ONLY, this);
    m_btnExport.SubclassDlgItem(IDC_EXPORT, this);
    m_totalLabel.SetWindowTextW(debt ? L"总欠款：" : L"预收款余额：");
    m_initLabel.SetWindowTextW(debt ? L"初始欠款：" : L"初始余额：");
    m_name.SetWindowTextW(m_strCustName);
    m_initEdit.SetPositiveNumber(debt ? 0 : 1);
    m_oweOnly.ShowWindow(debt ? SW_SHOW : SW_HIDE);
    m_btnExport.ShowWindow(debt ? SW_SHOW : SW_HIDE);
    m_oweOnly.SetCheck(CUtil::GetVelClientINIVal(L"CUSTSET", L"INITSHOWOWEBILL", L"0") == L"1" ? 1 : 0);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    vel::controls::InsertColumns(m_list, kCustInitModifyCols, 9);
    LayoutControls();
    RefreshList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CCustInitModify::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (m_list.IsWindow()) LayoutControls();
}

void CCustInitModify::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width();
    m_nameLabel.MoveWindow(12, 40, 80, 22);
    m_name.MoveWindow(92, 40, 300, 22);
    m_totalLabel.MoveWindow(12, 70, 90, 26);
    m_total.MoveWindow(102, 70, 110, 26);
    m_initLabel.MoveWindow(230, 70, 80, 26);
    m_initShow.MoveWindow(310, 70, 110, 26);
    m_initEdit.MoveWindow(310, 70, 110, 26);
    m_btnModify.MoveWindow(430, 68, 70, 30);
    const int bottom = m_nMode == 0 ? 44 : 10;
    m_list.MoveWindow(12, 106, w - 24, std::max(0, rc.Height() - 106 - bottom));
    if (m_nMode == 0) {
        m_oweOnly.MoveWindow(12, rc.Height() - 36, 180, 24);
        m_btnExport.MoveWindow(w - 112, rc.Height() - 38, 100, 30);
    }
    vel::controls::FitColumns(m_list, kCustInitModifyCols, 9, w - 24);
}

CString CCustInitModify::Text(UINT nID) const
{
    CString s;
    if (const CWnd* w = GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

void CCustInitModify::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

void CCustInitModify::RefreshList()
{
    const bool debt = m_nMode == 0;
    const CString code = m_bll.GetCustCodeByName(m_strCustName);
    if (m_strCustCode.IsEmpty()) m_strCustCode = code;
    CCustomerBLL::PartnerRecordFilter filter;
    filter.companyCode = code;
    filter.balanceMoves = debt ? 0 : 1;
    m_list.DeleteAllItems();
    double running = 0;
    const vel::controls::MoneyRowLayout at{1, 2, COL_TYPE, COL_AMOUNT, 5};
    try {
        CppSQLite3Query q = debt ? m_bll.GetCustDebtDetails(filter, m_oweOnly.GetCheck() ? 1 : 0)
                                 : m_bll.GetBalanceRecordList(filter);
        for (; !q.eof(); q.nextRow()) {
            const vel::controls::MoneyRow r = debt ? vel::controls::AddOwedRow(m_list, at, q, q.getIntField(L"ID") == 0)
                                                   : vel::controls::AddBalanceRow(m_list, at, q);
            running += r.signedAmount;
            if (!debt || r.type == L"还") m_list.SetLinkItemText(r.row, COL_LINK, L"删除", 1);
            m_list.SetItemText(r.row, COL_ID, q.getStringField(L"ID", L""));
        }
    } catch (CppSQLite3Exception&) {
    }
    // The current amount follows the list.
    const CString init = CVelDataCommon::GetTableFieldStr(debt ? L"InitAmount" : L"InitBalAmount", L"T_Customer",
                                                          L"CustCode", code);
    CVelDataCommon::UpdateTableFieldFloat(debt ? L"CurAmount" : L"BalanceAmount", L"T_Customer", L"CustCode", code,
                                          running - std::wcstod(init, nullptr));
    const Json::Value rows = m_bll.GetCustomerByName(m_strCustName);
    if (rows.isArray() && !rows.empty()) {
        const Json::Value& r = rows[rows.size() - 1];
        auto num = [&](const char* f) { return r[f].isNull() ? 0.0 : std::wcstod(CString(r[f].asString().c_str()), nullptr); };
        const double initial = debt ? num("InitAmount") : num("InitBalAmount");
        m_dTotal = initial + (debt ? num("CurAmount") : num("BalanceAmount"));
        m_total.SetWindowTextW(CustInitModifyMoney(m_dTotal));
        m_initEdit.SetWindowText(CustInitModifyMoney(initial));
        m_initShow.SetWindowTextW(CustInitModifyMoney(initial));
    }
}

void CCustInitModify::QueueCustomer()
{
    CVelDataCommon::MakeMobCustFile(m_strCustCode, 0);
    CVelDataCommon::MakeCustFile(m_strCustCode, 1, CString());
}

void CCustInitModify::OnModifyClicked()
{
    if (CUtil::GetMemoryValue(L"_ISCLIENT") == L"1") {
        Tip(L"分机不允许修改期初数据！");
        return;
    }
    CString caption;
    m_btnModify.GetWindowText(caption);
    if (caption == L"修改") {
        m_btnModify.SetWindowTextW(L"保存");
        m_initEdit.ShowWindow(SW_SHOW);
        m_initShow.ShowWindow(SW_HIDE);
        m_initEdit.SetFocus();
        return;
    }
    const double value = std::wcstod(m_initEdit.GetWindowStr(), nullptr);
    // The opening document, the new initial amount and the packets go
    // together: a failure leaves none of them.
    const bool ok = InTransaction([&] {
        if (m_bll.ChangeInitialAmount(m_nMode, m_strCustName, value) != 1) return false;
        m_bll.UpdateCustAmountField(m_strCustName, m_nMode == 0 ? L"InitAmount" : L"InitBalAmount", value);
        QueueCustomer();
        return true;
    });
    if (!ok) Tip(L"保存失败！");
    m_initShow.SetWindowTextW(CustInitModifyMoney(value));
    m_initEdit.ShowWindow(SW_HIDE);
    m_initShow.ShowWindow(SW_SHOW);
    m_btnModify.SetWindowTextW(L"修改");
    RefreshList();
}

LRESULT CCustInitModify::OnListLinkClicked(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (static_cast<int>(lParam) != COL_LINK || row < 0 || row >= m_list.GetItemCount()) return 0;
    const bool debt = m_nMode == 0;
    // Owed bills are deleted with their own documents, not here.
    if (debt && m_list.GetItemText(row, COL_TYPE) != L"还") return 0;
    const CString lineID = m_list.GetItemText(row, COL_ID);
    CDBAdapter* db = CDBAdapter::GetInstance();
    if (CUtil::GetMemoryValue(L"_VELSOFTVER") == L"MER") {
        CString sql;
        sql.Format(L"SELECT IFNULL(BillCode,'') FROM T_Receipts WHERE ID=%d", static_cast<int>(std::wcstol(lineID, nullptr, 10)));
        if (!db->ExecForScalarStr(sql).IsEmpty()) {
            Tip(L"请删除关联销售单！");
            return 0;
        }
    }
    if (!db->CheckPrivilege(debt ? L"010121" : L"010109")) {
        Tip(L"您没有权限，请联系管理员！");
        return 0;
    }
    if (ShowMessageBox(debt ? L"您是否确认要删除收款记录？" : L"您是否确认要删除预收款记录？", 32, 1, this) != 1) return 0;
    if (!debt && m_list.GetItemText(row, COL_TYPE) == L"收" && m_bll.IsPrepaymentUsed(lineID)) {
        Tip(L"预收款已经使用,请删除使用记录再删除预收款！");
        return 0;
    }
    CString recCode;
    if (debt) {
        CString sql;
        sql.Format(L"SELECT RecCode FROM T_Receipts WHERE ID=%d", static_cast<int>(std::wcstol(lineID, nullptr, 10)));
        recCode = db->ExecForScalarStr(sql);
    }
    if (InTransaction([&] { return m_bll.DeleteReceipt(lineID) != FALSE; })) {
        if (debt && !recCode.IsEmpty()) CVelDataCommon::MakeMobRecFile(recCode, 1);
        QueueCustomer();
    }
    RefreshList();
    return 0;
}

void CCustInitModify::OnShowOweOnlyClicked()
{
    CString v;
    v.Format(L"%d", m_oweOnly.GetCheck() ? 1 : 0);
    CUtil::SetVelClientINIVal(L"CUSTSET", L"INITSHOWOWEBILL", v);
    RefreshList();
}

void CCustInitModify::OnExportClicked()
{
    CString title;
    CCustomerBLL::PartnerRecordFilter where;
    where.companyName = m_strCustName;
    title.Format(L"%s_欠款明细", m_strCustName.GetString());
    CUtil::WriteExcel(title, m_bll.GetCustDebtDetails(where, m_oweOnly.GetCheck() ? 1 : 0),
                      L"日期,单据编号,类型,金额,备注", L"RecDate,BillCode,BillType,RecAmount,Remark", L"-1,-1,-1,2,-1");
}
