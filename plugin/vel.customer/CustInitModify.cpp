/*
 * Fills in the customer side of a shared partner-amounts dialog: its overrides read the detail
 * rows, store the running amount, supply the initial and total figures and save an edited initial
 * amount. m_nMode chooses the fields throughout: 0 works on InitAmount and CurAmount, another
 * value on InitBalAmount and BalanceAmount. The stored current amount leaves the initial amount
 * out, so StoreRunning subtracts it and AfterLoad adds it back. Saving and deleting run in a
 * transaction and queue the customer's packets.
 */
#include "CustInitModify.h"

#include "CustPluginDlg.h"
#include "DBAdapter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelSubClassWnd.h"

#include <json/json.h>

namespace {

const CPartnerAmountsDlg::Texts kCustomerTexts = {L"客户名称：", L"客户欠款", L"预收款余额", L"只显示未还清的单据",
                                                  L"CUSTSET", L"RecCode"};

} // namespace

CCustInitModify::CCustInitModify(CWnd* pParent) : CPartnerAmountsDlg(IDD, kCustomerTexts, pParent) {}

CCustInitModify::~CCustInitModify() = default;

BOOL CCustInitModify::OnInitDialog()
{
    // The base sets the dialog up before the list is loaded. m_strCustName must be set by then,
    // because the load looks the customer up by name.
    CPartnerAmountsDlg::OnInitDialog();
    LoadList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

CppSQLite3Query CCustInitModify::ReadDetail(bool bUnpaidOnly)
{
    const CString code = m_bll.GetCustCodeByName(m_strCustName);
    // A code given by the caller is kept. Otherwise the one found here is kept for QueueCustomer,
    // which works from m_strCustCode alone.
    if (m_strCustCode.IsEmpty()) m_strCustCode = code;
    CCustomerBLL::PartnerRecordFilter filter;
    filter.companyCode = code;
    if (m_nMode == 0) return m_bll.GetCustDebtDetails(filter, bUnpaidOnly ? 1 : 0);
    // Reached in prepaid mode only, where bUnpaidOnly has no effect.
    filter.balanceMoves = 1;
    return m_bll.GetBalanceRecordList(filter);
}

void CCustInitModify::StoreRunning(double dRunning)
{
    const bool debt = m_nMode == 0;
    const CString code = m_bll.GetCustCodeByName(m_strCustName);
    // The current amount follows the list.
    const CString init = CVelDataCommon::GetTableFieldStr(debt ? L"InitAmount" : L"InitBalAmount", L"T_Customer",
                                                          L"CustCode", code);
    // With a running amount of 500 and an initial amount of 200, 300 is stored; AfterLoad later
    // shows 200 + 300 = 500. An empty initial amount is read as 0.
    CVelDataCommon::UpdateTableFieldFloat(debt ? L"CurAmount" : L"BalanceAmount", L"T_Customer", L"CustCode", code,
                                          dRunning - std::wcstod(init, nullptr));
}

void CCustInitModify::AfterLoad(double& dInitial, double& dTotal)
{
    const bool debt = m_nMode == 0;
    const Json::Value rows = m_bll.GetCustomerByName(m_strCustName);
    // Without a matching row the caller's figures and m_dTotal stay as they were. The empty test
    // also keeps size() - 1 below from wrapping around.
    if (!rows.isArray() || rows.empty()) return;
    const Json::Value& r = rows[rows.size() - 1];
    auto num = [&](const char* f) { return r[f].isNull() ? 0.0 : std::wcstod(CString(r[f].asString().c_str()), nullptr); };
    dInitial = debt ? num("InitAmount") : num("InitBalAmount");
    dTotal = m_dTotal = dInitial + (debt ? num("CurAmount") : num("BalanceAmount"));
}

void CCustInitModify::QueueCustomer()
{
    CVelDataCommon::MakeMobCustFile(m_strCustCode, 0);
    CVelDataCommon::MakeCustFile(m_strCustCode, 1, CString());
}

bool CCustInitModify::SaveInitial(double dAmount)
{
    // The opening document, the new initial amount and the packets go
    // together: a failure leaves none of them.
    return InTransaction([&] {
        // Any result but 1 ends the work here, before the field is updated or a packet is queued.
        if (m_bll.ChangeInitialAmount(m_nMode, m_strCustName, dAmount) != 1) return false;
        m_bll.UpdateCustAmountField(m_strCustName, m_nMode == 0 ? L"InitAmount" : L"InitBalAmount", dAmount);
        QueueCustomer();
        return true;
    });
}

void CCustInitModify::OnDeleteLink(int row)
{
    const bool debt = m_nMode == 0;
    const CString lineID = List().GetItemText(row, COL_ID);
    CDBAdapter* db = CDBAdapter::GetInstance();
    // A clinic receipt of a bill goes with that bill.
    if (m_bll.GetReceiptByID(static_cast<int>(std::wcstol(lineID, nullptr, 10)))) {
        Tip(L"请删除关联销售单！");
        return;
    }
    if (!db->CheckPrivilege(debt ? L"010121" : L"010109")) {
        Tip(L"您没有权限，请联系管理员！");
        return;
    }
    if (ShowMessageBox(debt ? L"您是否确认要删除收款记录？" : L"您是否确认要删除预收款记录？", 32, 1, this) != 1) return;
    // In prepaid mode a deposit that has been drawn on is refused; its uses have to be deleted
    // first.
    if (!debt && List().GetItemText(row, COL_TYPE) == L"收" && m_bll.IsPrepaymentUsed(lineID)) {
        Tip(L"预收款已经使用,请删除使用记录再删除预收款！");
        return;
    }
    // The receipt code is read before the deletion, since the row that holds it is gone afterwards
    // and the packet still needs it.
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
    // Runs after a failed deletion too, so the list shows what the database holds.
    LoadList();
}

void CCustInitModify::OnExportClicked()
{
    CString title;
    CCustomerBLL::PartnerRecordFilter where;
    where.companyName = m_strCustName;
    title.Format(L"%s_欠款明细", m_strCustName.GetString());
    CUtil::WriteExcel(title, m_bll.GetCustDebtDetails(where, OweOnly().GetCheck() ? 1 : 0),
                      L"日期,单据编号,类型,金额,备注", L"RecDate,BillCode,BillType,RecAmount,Remark", L"-1,-1,-1,2,-1");
}
