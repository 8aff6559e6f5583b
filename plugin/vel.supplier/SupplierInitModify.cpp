#include "SupplierInitModify.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PartnerMoneyRows.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelSubClassWnd.h"

#include <cmath>
#include <json/json.h>

namespace {

const vel::controls::ListColumn kInitModifyCols[9] = {
    {L"行号", LVCFMT_CENTER, 0.08}, {L"日期", LVCFMT_LEFT, 0.12},  {L"单据编号", LVCFMT_LEFT, 0.2},
    {L"类型", LVCFMT_CENTER, 0.1},  {L"金额", LVCFMT_RIGHT, 0.2}, {L"备注", LVCFMT_LEFT, 0.21},
    {L"操作", LVCFMT_LEFT, 0.08},   {L"ID", LVCFMT_LEFT, 0},      {L"BILLTYPE", LVCFMT_LEFT, 0},
};

CString InitModifyMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

double InitModifyNumber(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    if (v.isNull() || v.isArray() || v.isObject()) return 0;
    return v.isNumeric() ? v.asDouble() : std::wcstod(CString(v.asString().c_str()), nullptr);
}

} // namespace

CSupplierInitModify::CSupplierInitModify(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_MODIFY, &CSupplierInitModify::OnModifyClicked);
    MapCommand(IDC_OWE_ONLY, &CSupplierInitModify::OnShowOweOnlyClicked);
    MapCommand(IDC_EXPORT, &CSupplierInitModify::OnExportClicked);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSupplierInitModify::OnListLinkClicked);
}

CSupplierInitModify::~CSupplierInitModify() = default;

DialogTemplate CSupplierInitModify::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 700, 480);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"供应商名称：", 2106, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"", IDC_NAME, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"", IDC_TOTAL_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"0.00", IDC_TOTAL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"", IDC_INIT_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"0.00", IDC_INIT_SHOW, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"0.00", IDC_INIT_EDIT, CRect(0, 0, 10, 10), WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL,
                       WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"修改", IDC_MODIFY, CRect(0, 0, 10, 10), vis | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"只显示未付清的单据", IDC_OWE_ONLY, CRect(0, 0, 10, 10), vis | BS_AUTOCHECKBOX});
    t.items.push_back({L"BUTTON", L"导出数据", IDC_EXPORT, CRect(0, 0, 10, 10), vis | BS_OWNERDRAW});
    return t;
}

BOOL CSupplierInitModify::OnInitDialog()
{
    CDialog::OnInitDialog();
    const bool owed = m_nMode == 0;
    SetWindowText(owed ? L"供应商欠款" : L"预付款余额");
    m_nameLabel.SubclassDlgItem(2106, this);
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_totalLabel.SubclassDlgItem(IDC_TOTAL_LABEL, this);
    m_total.SubclassDlgItem(IDC_TOTAL, this);
    m_initLabel.SubclassDlgItem(IDC_INIT_LABEL, this);
    m_initShow.SubclassDlgItem(IDC_INIT_SHOW, this);
    m_initEdit.SubclassDlgItem(IDC_INIT_EDIT, this);
    m_btnModify.SubclassDlgItem(IDC_MODIFY, this);
    m_oweOnly.SubclassDlgItem(IDC_OWE_ONLY, this);
    m_btnExport.SubclassDlgItem(IDC_EXPORT, this);
    m_totalLabel.SetWindowTextW(owed ? L"总欠款：" : L"预付款余额：");
    m_initLabel.SetWindowTextW(owed ? L"初始欠款：" : L"初始余额：");
    m_name.SetWindowTextW(m_strSupplierName);
    // A prepaid balance is never below zero; an owed amount may be.
    m_initEdit.SetPositiveNumber(owed ? 0 : 1);
    m_oweOnly.ShowWindow(owed ? SW_SHOW : SW_HIDE);
    m_btnExport.ShowWindow(owed ? SW_SHOW : SW_HIDE);
    m_oweOnly.SetCheck(std::wcstol(CUtil::GetVelClientINIVal(L"SUPSET", L"INITSHOWOWEBILL", L"0"), nullptr, 10) != 0
                           ? 1
                           : 0);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    vel::controls::InsertColumns(m_list, kInitModifyCols, 9);
    LayoutControls();
    // Payment lines written without their header link would be missing
    // from the deposits below.
    if (!owed) m_bll.RepairReceiptMainBillID();
    LoadOweList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CSupplierInitModify::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (m_list.IsWindow()) LayoutControls();
}

void CSupplierInitModify::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width();
    m_nameLabel.MoveWindow(12, 40, 90, 22);
    m_name.MoveWindow(102, 40, w - 114, 22);
    m_totalLabel.MoveWindow(12, 70, 90, 26);
    m_total.MoveWindow(102, 70, 110, 26);
    m_initLabel.MoveWindow(230, 70, 80, 26);
    m_initShow.MoveWindow(310, 70, 110, 26);
    m_initEdit.MoveWindow(310, 70, 110, 26);
    m_btnModify.MoveWindow(430, 68, 70, 30);
    const int bottom = m_nMode == 0 ? 44 : 10;
    m_list.MoveWindow(12, 106, w - 24, std::max(0, rc.Height() - 106 - bottom));
    if (m_nMode == 0) {
        m_oweOnly.MoveWindow(12, rc.Height() - 36, 200, 24);
        m_btnExport.MoveWindow(w - 112, rc.Height() - 38, 100, 30);
    }
    vel::controls::FitColumns(m_list, kInitModifyCols, 9, w - 24);
}

CString CSupplierInitModify::Text(UINT nID) const
{
    CString s;
    if (const CWnd* w = GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

void CSupplierInitModify::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

void CSupplierInitModify::LoadOweList()
{
    const bool owed = m_nMode == 0;
    const CString code = m_bll.GetSupplierCodeByName(m_strSupplierName);
    if (m_strSupplierCode.IsEmpty()) m_strSupplierCode = code;
    vel::PartnerRecordFilter filter;
    filter.companyCode = code;
    filter.balanceMoves = owed ? 0 : 1;
    m_list.DeleteAllItems();
    double running = 0;
    const vel::controls::MoneyRowLayout at{1, 2, COL_TYPE, COL_AMOUNT, 5};
    try {
        CppSQLite3Query q = owed ? m_bll.GetSupOweDetailList(filter, m_oweOnly.GetCheck() ? 1 : 0)
                                 : m_bll.GetSupDepositList(filter);
        for (; !q.eof(); q.nextRow()) {
            const vel::controls::MoneyRow r = owed ? vel::controls::AddOwedRow(m_list, at, q, q.getIntField(L"ID") == 0)
                                                   : vel::controls::AddBalanceRow(m_list, at, q);
            running += r.signedAmount;
            if (!owed || r.type == L"还") m_list.SetLinkItemText(r.row, COL_LINK, L"删除", 1);
            m_list.SetItemText(r.row, COL_ID, q.getStringField(L"ID", L""));
            m_list.SetItemText(r.row, COL_BILLTYPE, owed ? r.type : CString(q.getStringField(L"BillType", L"")));
        }
    } catch (CppSQLite3Exception&) {
        // An unreadable detail shows what was read.
    }
    // The running amount follows the detail listed.
    const CString init = CVelDataCommon::GetTableFieldStr(owed ? L"InitAmount" : L"InitBalAmount", L"T_Customer",
                                                          L"CustCode", m_strSupplierCode);
    CVelDataCommon::UpdateTableFieldFloat(owed ? L"CurAmount" : L"BalanceAmount", L"T_Customer", L"CustCode",
                                          m_strSupplierCode, running - std::wcstod(init, nullptr));
    const Json::Value rows = m_bll.GetSupplierJsonByName(m_strSupplierName);
    if (rows.isArray() && !rows.empty()) {
        const Json::Value& r = rows[rows.size() - 1];
        const double initial = InitModifyNumber(r, owed ? "InitAmount" : "InitBalAmount");
        const double total = initial + InitModifyNumber(r, owed ? "CurAmount" : "BalanceAmount");
        m_total.SetWindowTextW(InitModifyMoney(total));
        m_initEdit.SetWindowText(InitModifyMoney(initial));
        m_initShow.SetWindowTextW(InitModifyMoney(initial));
    }
}

void CSupplierInitModify::QueueSupplier()
{
    CVelDataCommon::MakeMobCustFile(m_strSupplierCode, 0);
    CVelDataCommon::MakeCustFile(m_strSupplierCode, 1, CString());
}

void CSupplierInitModify::OnModifyClicked()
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
    const bool ok = vel::db::InTransaction([&] {
        if (m_bll.ModifyInitData(m_nMode, m_strSupplierName, value) != 1) return false;
        if (m_bll.UpdateSupplierField(m_strSupplierName, m_nMode == 0 ? L"InitAmount" : L"InitBalAmount", value) != 1)
            return false;
        QueueSupplier();
        return true;
    });
    if (!ok) Tip(L"保存失败！");
    m_initEdit.ShowWindow(SW_HIDE);
    m_initShow.ShowWindow(SW_SHOW);
    m_btnModify.SetWindowTextW(L"修改");
    LoadOweList();
}

LRESULT CSupplierInitModify::OnListLinkClicked(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (static_cast<int>(lParam) != COL_LINK || row < 0 || row >= m_list.GetItemCount()) return 0;
    if (m_nMode == 0)
        DeletePayment(row);
    else
        DeleteDeposit(row);
    return 0;
}

void CSupplierInitModify::DeleteDeposit(int nRow)
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020109")) {
        Tip(L"您没有权限，请联系管理员！");
        return;
    }
    // Deposits of purchase orders go with their order.
    if (std::wcstol(m_list.GetItemText(nRow, COL_BILLTYPE), nullptr, 10) == 16) {
        m_strLastMessage = L"该付款记录是采购订单生成，请在采购订单列表中删除该订单或修改付款订金即可！";
        ShowMessageBox(m_strLastMessage, 96, 0, this);
        return;
    }
    if (ShowMessageBox(L"您是否确认要删除预付款记录？", 32, 1, this) != 1) return;
    const CString lineID = m_list.GetItemText(nRow, COL_ID);
    const bool received = m_list.GetItemText(nRow, COL_TYPE) == L"收";
    bool used = false;
    const bool ok = vel::db::InTransaction([&] {
        if (received && m_bll.IsDepositUsed(lineID)) {
            used = true;
            return false;
        }
        if (!m_bll.DeleteReceipt(lineID)) return false;
        QueueSupplier();
        return true;
    });
    if (used) Tip(L"预收款已经使用,请删除使用记录再删除预收款！");
    if (ok) LoadOweList();
}

void CSupplierInitModify::DeletePayment(int nRow)
{
    // Owed bills are deleted with their own documents, not here.
    if (m_list.GetItemText(nRow, COL_TYPE) != L"还") return;
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020119")) {
        Tip(L"您没有权限，请联系管理员！");
        return;
    }
    if (ShowMessageBox(L"您是否确认要删除付款记录？", 32, 1, this) != 1) return;
    const CString lineID = m_list.GetItemText(nRow, COL_ID);
    vel::db::InTransaction([&] {
        const CString recCode = CDBAdapter::GetInstance()->ScalarBound(L"SELECT RecCode FROM T_Receipts WHERE ID=?",
                                                                       {static_cast<int>(std::wcstol(lineID, nullptr, 10))});
        if (!m_bll.DeleteReceipt(lineID)) return false;
        if (!recCode.IsEmpty()) CVelDataCommon::MakeMobRecFile(recCode, 1);
        QueueSupplier();
        return true;
    });
    LoadOweList();
}

void CSupplierInitModify::OnShowOweOnlyClicked()
{
    CString v;
    v.Format(L"%d", m_oweOnly.GetCheck() ? 1 : 0);
    CUtil::SetVelClientINIVal(L"SUPSET", L"INITSHOWOWEBILL", v);
    LoadOweList();
}

void CSupplierInitModify::OnExportClicked()
{
    CString title;
    title.Format(L"%s_欠款明细", m_strSupplierName.GetString());
    vel::PartnerRecordFilter where;
    where.companyName = m_strSupplierName;
    CUtil::WriteExcel(title, m_bll.GetSupOweDetailList(where, m_oweOnly.GetCheck() ? 1 : 0),
                      L"日期,单据编号,类型,金额,备注", L"RecDate,BillCode,BillType,RecAmount,Remark", L"-1,-1,-1,2,-1");
}
