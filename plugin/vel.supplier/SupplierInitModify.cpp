/*
 * Supplies the supplier side of the shared partner amounts dialog, with m_nMode choosing between
 * owed amounts (0) and prepaid balance (any other value). The supplier's row in T_Customer keeps
 * an initial and a running part for each, and the total shown is their sum. StoreRunning writes
 * the running part, AfterLoad reads both back, and SaveInitial replaces the initial one. Saving
 * and deleting run in a transaction together with the packets QueueSupplier makes, so that data
 * and packets change together or not at all.
 */
#include "SupplierInitModify.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelSubClassWnd.h"

#include <json/json.h>

namespace {

const CPartnerAmountsDlg::Texts kSupplierTexts = {L"供应商名称：", L"供应商欠款", L"预付款余额", L"只显示未付清的单据",
                                                  L"SUPSET", L"BILLTYPE"};

// Reads a JSON field as a number whether it is stored as a number or as text. A missing or null
// field, an array or an object gives 0, and so does text that does not start with a number.
double InitModifyNumber(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    if (v.isNull() || v.isArray() || v.isObject()) return 0;
    return v.isNumeric() ? v.asDouble() : std::wcstod(CString(v.asString().c_str()), nullptr);
}

} // namespace

CSupplierInitModify::CSupplierInitModify(CWnd* pParent) : CPartnerAmountsDlg(IDD, kSupplierTexts, pParent) {}

CSupplierInitModify::~CSupplierInitModify() = default;

BOOL CSupplierInitModify::OnInitDialog()
{
    CPartnerAmountsDlg::OnInitDialog();
    // StoreRunning and QueueSupplier use the code as their key, so a caller that gave only the
    // name has it looked up before the list is loaded.
    if (m_strSupplierCode.IsEmpty()) m_strSupplierCode = m_bll.GetSupplierCodeByName(m_strSupplierName);
    // Payment lines written without their header link would be missing
    // from the deposits below.
    if (m_nMode != 0) m_bll.RepairReceiptMainBillID();
    LoadList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

// Mode 0 lists the owed detail and follows bUnpaidOnly; the deposit list takes no account of that
// flag.
CppSQLite3Query CSupplierInitModify::ReadDetail(bool bUnpaidOnly)
{
    vel::PartnerRecordFilter filter;
    filter.companyCode = m_bll.GetSupplierCodeByName(m_strSupplierName);
    if (m_nMode == 0) return m_bll.GetSupOweDetailList(filter, bUnpaidOnly ? 1 : 0);
    filter.balanceMoves = 1;
    return m_bll.GetSupDepositList(filter);
}

void CSupplierInitModify::FillRow(const vel::controls::MoneyRow& row, CppSQLite3Query& q)
{
    // In deposit mode the column holds the query's own BillType, which DeleteDeposit later reads
    // back as a number to recognise deposits made by purchase orders.
    List().SetItemText(row.row, COL_BILLTYPE, m_nMode == 0 ? row.type : CString(q.getStringField(L"BillType", L"")));
}

void CSupplierInitModify::StoreRunning(double dRunning)
{
    const bool owed = m_nMode == 0;
    // The running amount follows the detail listed.
    const CString init = CVelDataCommon::GetTableFieldStr(owed ? L"InitAmount" : L"InitBalAmount", L"T_Customer",
                                                          L"CustCode", m_strSupplierCode);
    // Only the part beyond the initial amount is stored. With an InitAmount of 200 and a running
    // amount of 500, CurAmount becomes 300, and AfterLoad adds the two back to 500.
    CVelDataCommon::UpdateTableFieldFloat(owed ? L"CurAmount" : L"BalanceAmount", L"T_Customer", L"CustCode",
                                          m_strSupplierCode, dRunning - std::wcstod(init, nullptr));
}

// Leaves both amounts as the caller passed them when the supplier is not found. If several rows
// come back, the last one counts.
void CSupplierInitModify::AfterLoad(double& dInitial, double& dTotal)
{
    const bool owed = m_nMode == 0;
    const Json::Value rows = m_bll.GetSupplierJsonByName(m_strSupplierName);
    if (!rows.isArray() || rows.empty()) return;
    const Json::Value& r = rows[rows.size() - 1];
    dInitial = InitModifyNumber(r, owed ? "InitAmount" : "InitBalAmount");
    dTotal = dInitial + InitModifyNumber(r, owed ? "CurAmount" : "BalanceAmount");
}

void CSupplierInitModify::QueueSupplier()
{
    CVelDataCommon::MakeMobCustFile(m_strSupplierCode, 0);
    CVelDataCommon::MakeCustFile(m_strSupplierCode, 1, CString());
}

bool CSupplierInitModify::SaveInitial(double dAmount)
{
    // The opening document, the new initial amount and the packets go
    // together: a failure leaves none of them.
    return vel::db::InTransaction([&] {
        if (m_bll.ModifyInitData(m_nMode, m_strSupplierName, dAmount) != 1) return false;
        if (m_bll.UpdateSupplierField(m_strSupplierName, m_nMode == 0 ? L"InitAmount" : L"InitBalAmount", dAmount) != 1)
            return false;
        // Runs after both updates, so the packets are made when the new amount is already written.
        QueueSupplier();
        return true;
    });
}

void CSupplierInitModify::OnDeleteLink(int nRow)
{
    if (m_nMode == 0)
        DeletePayment(nRow);
    else
        DeleteDeposit(nRow);
}

// Deletes one deposit row after the privilege check, the order check and the confirmation, in that
// sequence, so the user is not asked to confirm something that would be refused for its type.
void CSupplierInitModify::DeleteDeposit(int nRow)
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020109")) {
        Tip(L"您没有权限，请联系管理员！");
        return;
    }
    // Deposits of purchase orders go with their order.
    if (std::wcstol(List().GetItemText(nRow, COL_BILLTYPE), nullptr, 10) == 16) {
        const CString text = L"该付款记录是采购订单生成，请在采购订单列表中删除该订单或修改付款订金即可！";
        Remember(text);
        ShowMessageBox(text, 96, 0, this);
        return;
    }
    if (ShowMessageBox(L"您是否确认要删除预付款记录？", 32, 1, this) != 1) return;
    const CString lineID = List().GetItemText(nRow, COL_ID);
    const bool received = List().GetItemText(nRow, COL_TYPE) == L"收";
    // The transaction returns false both for a used deposit and for a failed delete. This flag
    // tells the two apart, so that the tip appears only for a used one, and after the transaction
    // has ended.
    bool used = false;
    const bool ok = vel::db::InTransaction([&] {
        // Only a received row (收) is tested for use, and inside the transaction, so that test and
        // delete belong together.
        if (received && m_bll.IsDepositUsed(lineID)) {
            used = true;
            return false;
        }
        if (!m_bll.DeleteReceipt(lineID)) return false;
        QueueSupplier();
        return true;
    });
    if (used) Tip(L"预收款已经使用,请删除使用记录再删除预收款！");
    if (ok) LoadList();
}

void CSupplierInitModify::DeletePayment(int nRow)
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020119")) {
        Tip(L"您没有权限，请联系管理员！");
        return;
    }
    if (ShowMessageBox(L"您是否确认要删除付款记录？", 32, 1, this) != 1) return;
    const CString lineID = List().GetItemText(nRow, COL_ID);
    vel::db::InTransaction([&] {
        // Read before the delete, because the receipt row that holds RecCode is gone afterwards.
        // An empty code skips the mobile receipt packet.
        const CString recCode = CDBAdapter::GetInstance()->ScalarBound(L"SELECT RecCode FROM T_Receipts WHERE ID=?",
                                                                       {static_cast<int>(std::wcstol(lineID, nullptr, 10))});
        if (!m_bll.DeleteReceipt(lineID)) return false;
        if (!recCode.IsEmpty()) CVelDataCommon::MakeMobRecFile(recCode, 1);
        QueueSupplier();
        return true;
    });
    // Reloads whatever the outcome, so the list shows what is stored.
    LoadList();
}

void CSupplierInitModify::OnExportClicked()
{
    CString title;
    title.Format(L"%s_欠款明细", m_strSupplierName.GetString());
    vel::PartnerRecordFilter where;
    where.companyName = m_strSupplierName;
    // The headings, field names and column settings are parallel lists of five entries; a column
    // added to one has to be added at the same place in the others.
    CUtil::WriteExcel(title, m_bll.GetSupOweDetailList(where, OweOnly().GetCheck() ? 1 : 0),
                      L"日期,单据编号,类型,金额,备注", L"RecDate,BillCode,BillType,RecAmount,Remark", L"-1,-1,-1,2,-1");
}
