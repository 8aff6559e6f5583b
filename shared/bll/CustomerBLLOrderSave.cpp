// Sale orders and quotations saved and deleted whole, as other machines send
// them: the head, its lines, and for orders the extension values.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "Util.h"

#include "DBAdapter.h"
#include "MainBLLSupport.h"
#include "SuperLog.h"
#include "VelDataCommon.h"
#include "VelDataCommonBillHelpers.h"

#include <cmath>
#include <cwchar>

using vel::billdata::TextToNumber;

namespace {

struct OrderSaveFailed {
    CString message;
};

[[noreturn]] void FailOrderSave(LPCTSTR text) { throw OrderSaveFailed{text}; }

CString OrderField(const std::vector<CString>& v, size_t i) { return i < v.size() ? v[i] : CString(); }
double OrderNumber(const std::vector<CString>& v, size_t i) { return TextToNumber(OrderField(v, i)); }
int OrderInt(const CString& s) { return static_cast<int>(std::wcstol(s.GetString(), nullptr, 10)); }

constexpr int kOrderCodeType = 16;   // "XSDD"
constexpr int kDepositCodeType = 4;  // "SKD"
constexpr int kOfferCodeType = 18;   // "BJD"
// A customer made by a local quotation is kept in the base currency.
const Json::Value kBaseCurrency = Json::Value(Json::objectValue);

// The currency named by a bill extension document, the base one without.
CString OrderCurrency(const Json::Value& extend)
{
    if (extend.isObject() && extend["Text"].isArray())
        for (const Json::Value& f : extend["Text"])
            if (vel::billdata::JsonText(f, "FieldKey") == L"CurName") return vel::billdata::JsonText(f, "Value");
    return L"人民币";
}

// The customer of an order: looked up by name, created when missing. One
// created for a local save takes the order's currency.
CString OrderCustomer(CCustomerBLL& bll, const CString& name, const Json::Value* extend)
{
    CString code = bll.GetCustCodeByName(name);
    if (!code.IsEmpty()) return code;
    code = bll.SaveBillCustomer(name);
    if (code.IsEmpty()) FailOrderSave(L"保存客户资料失败!");
    CString error;
    if (extend && !bll.UpdateCustCurrency(name, OrderCurrency(*extend), name, 0, 0, error)) FailOrderSave(error);
    return code;
}

// A replaced row takes its old id back, so that links to it still hold.
void KeepOrderID(CDBAdapter& db, LPCTSTR table, LPCTSTR column, int oldID, const CString& newID)
{
    if (oldID <= 0 || OrderInt(newID) == oldID) return;
    CString sql;
    sql.Format(L"UPDATE %s SET %s=? WHERE %s=?", table, column, column);
    db.ExecBound(sql, {oldID, OrderInt(newID)});
}

} // namespace

CString CCustomerBLL::SaveSaleOrderBill(const std::vector<CString>& head, const std::vector<std::vector<CString>>& lines,
                                        const Json::Value& extend, const std::vector<Json::Value>& lineExtends,
                                        CString& strError, CString strBillCode, CString* pBillCode)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // A received packet brings its own number, key, customer and receipt;
    // what a local save adds is left out while one is applied.
    const bool local = !vel::cust::IsClientUpdate();
    try {
        const int oldID = OrderInt(OrderField(head, 0));
        const CString name = OrderField(head, 2), date = OrderField(head, 3);
        CString fileKey = OrderField(head, 11);
        if (fileKey.IsEmpty()) fileKey = CUtil::GetMiliSecondTime();
        if (strBillCode.IsEmpty()) strBillCode = OrderField(head, 1);
        if (strBillCode.IsEmpty()) strBillCode = db.GetNewBillCode(kOrderCodeType, date, 0);
        if (pBillCode) *pBillCode = strBillCode;
        const double deposit = OrderNumber(head, 10), discounted = OrderNumber(head, 9);
        // What is owed on an order never goes below nothing.
        if (local && std::llround(deposit * 100) > std::llround(discounted * 100))
            FailOrderSave(L"预收定金不能大于订单金额！");
        if (oldID > 0 && !DeleteSaleOrderBill(OrderField(head, 0))) FailOrderSave(L"删除原单据失败！");
        const CString custCode = OrderCustomer(*this, name, local ? &extend : nullptr);
        CString id = InsertSaleOrderMain(strBillCode, date, custCode, name, OrderField(head, 6), OrderField(head, 4),
                                         OrderField(head, 5), fileKey, OrderInt(OrderField(head, 13)),
                                         OrderNumber(head, 7), discounted, OrderNumber(head, 8), deposit, 0);
        if (id.IsEmpty() || id == L"0") FailOrderSave(L"保存销售订单失败!");
        KeepOrderID(db, L"T_SaleOrderMain", L"OrderID", oldID, id);
        if (oldID > 0) id.Format(L"%d", oldID);
        int stored = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::vector<CString>& l = lines[i];
            if (OrderField(l, 0).IsEmpty()) continue;
            CString rowID = OrderField(l, 16);
            if (rowID.IsEmpty()) rowID.Format(L"%s-%d", fileKey.GetString(), static_cast<int>(i));
            const int lineID = InsertSaleOrderItem(
                id, strBillCode, custCode, name, OrderField(l, 15), OrderField(l, 0), OrderField(l, 14),
                OrderField(l, 1), OrderField(l, 2), OrderField(l, 3), date, OrderField(l, 12), OrderField(l, 13), rowID,
                OrderNumber(l, 4), OrderNumber(l, 5), OrderNumber(l, 6), OrderNumber(l, 7), OrderNumber(l, 8),
                OrderNumber(l, 11), OrderNumber(l, 10), OrderNumber(l, 9));
            if (lineID <= 0) FailOrderSave(L"保存销售订单明细失败!");
            ++stored;
            if (i < lineExtends.size() && CVelDataCommon::SaveBillListEx(strBillCode, lineID, lineExtends[i]).IsEmpty())
                FailOrderSave(L"保存销售订单明细失败!");
        }
        if (local && stored == 0) FailOrderSave(L"保存销售订单失败!");
        db.ExecBound(L"UPDATE T_SaleOrderMain SET OrderCount=(SELECT IFNULL(SUM(OrderCount),0) FROM T_SaleOrderItem "
                     L"WHERE OrderID=?) WHERE OrderID=?",
                     {OrderInt(id), OrderInt(id)});
        if (!CVelDataCommon::SaveBillExtend(strBillCode, date, extend)) FailOrderSave(L"保存销售订单失败!");
        if (local && oldID <= 0) db.IncBillCodeNo(kOrderCodeType, date, 0);
        if (local && deposit != 0) {
            // The receipt series is moved on by the deposit itself; its
            // packet is written by the editor once the order is submitted.
            CString account = OrderField(head, 12);
            const CString recCode = db.GetNewBillCode(kDepositCodeType, date, 0);
            if (ReceiveDeposit(name, recCode, id, strBillCode, account, OrderField(head, 4), date, OrderField(head, 6),
                               0, deposit, 0) < 0)
                FailOrderSave(L"保存销售订金收入失败!");
        }
        return id;
    } catch (OrderSaveFailed& f) {
        strError = f.message;
    } catch (CppSQLite3Exception& e) {
        strError = CString(L"保存销售订单失败!") + e.errorMessage();
    }
    return L"0";
}

CString CCustomerBLL::SaveSaleOfferBill(const std::vector<CString>& head, const std::vector<std::vector<CString>>& lines,
                                        CString& strError)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // A received quotation brings its number, key and origin; the applier
    // stamps and passes it on itself.
    const bool local = !vel::cust::IsClientUpdate();
    try {
        const int oldID = OrderInt(OrderField(head, 0));
        const CString name = OrderField(head, 2), date = OrderField(head, 3);
        CString code = OrderField(head, 1), fileKey = OrderField(head, 12);
        if (code.IsEmpty()) code = db.GetNewBillCode(kOfferCodeType, date, 0);
        if (fileKey.IsEmpty()) fileKey = CUtil::GetMiliSecondTime();
        bool stored = false;
        CString keptCode, keptNo;
        if (oldID > 0) {
            const CString storedCode = db.ScalarBound(L"SELECT BillCode FROM T_SaleOfferMain WHERE SaleID=?", {oldID});
            stored = !storedCode.IsEmpty();
            // An edit keeps where and under which number the quotation was first made.
            if (stored && local) CVelDataCommon::GetClientBillCode(storedCode, L"T_SaleOfferMain", keptCode, keptNo);
            if (stored && !DeleteSaleOfferBill(OrderField(head, 0))) FailOrderSave(L"删除原单据失败！");
        }
        const CString custCode = OrderCustomer(*this, name, local ? &kBaseCurrency : nullptr);
        CString id = InsertSaleOfferMain(code, OrderField(head, 11), date, custCode, name, OrderField(head, 10),
                                         OrderField(head, 6), OrderField(head, 4), OrderField(head, 5), fileKey,
                                         OrderNumber(head, 7), OrderNumber(head, 9), OrderNumber(head, 8));
        if (id.IsEmpty() || id == L"0") FailOrderSave(L"保存销售主单数据失败!");
        KeepOrderID(db, L"T_SaleOfferMain", L"SaleID", oldID, id);
        if (oldID > 0) id.Format(L"%d", oldID);
        // No line stored earlier under this id may stay.
        db.ExecBound(L"DELETE FROM T_SaleOfferItem WHERE SaleID=?", {OrderInt(id)});
        for (const std::vector<CString>& l : lines) {
            if (OrderField(l, 0).IsEmpty()) continue;
            if (InsertSaleOfferItem(id, code, custCode, name, OrderField(l, 13), OrderField(l, 0), OrderField(l, 12),
                                    OrderField(l, 1), OrderField(l, 2), OrderField(l, 3), date, OrderField(l, 10),
                                    OrderField(l, 11), OrderNumber(l, 4), OrderNumber(l, 5), OrderNumber(l, 6),
                                    OrderNumber(l, 7), OrderNumber(l, 8), OrderNumber(l, 9)) < 0)
                FailOrderSave(L"保存报价明细失败!");
        }
        if (local) {
            if (!stored) db.IncBillCodeNo(kOfferCodeType, date, 0);
            else CVelDataCommon::UpdateClientBillCode(code, L"T_SaleOfferMain", keptCode, keptNo);
            CVelDataCommon::MakeSaleOfferFile(code, 1, L"");
        }
        return id;
    } catch (OrderSaveFailed& f) {
        strError = f.message;
    } catch (CppSQLite3Exception& e) {
        strError = CString(L"保存报价单失败！错误信息") + e.errorMessage();
    }
    return L"0";
}

BOOL CCustomerBLL::DeleteSaleOrderBill(LPCTSTR szOrderID)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const int id = OrderInt(szOrderID ? szOrderID : L"");
    const CString code = db.ScalarBound(L"SELECT BillCode FROM T_SaleOrderMain WHERE OrderID=?", {id});
    if (code.IsEmpty()) return TRUE;
    // The deposit taken with the order goes back as when its receipt alone
    // is deleted.
    std::vector<CString> deposits;
    {
        CppSQLite3Query q = db.QueryBound(L"SELECT ID FROM T_Receipts WHERE BillCode=? AND BillType=17", {code});
        for (; !q.eof(); q.nextRow()) deposits.push_back(q.getStringField(0, L""));
    }
    for (const CString& line : deposits)
        if (!db.ScalarBound(L"SELECT ID FROM T_Receipts WHERE ID=?", {OrderInt(line)}).IsEmpty() && !DeleteReceipt(line))
            return FALSE;
    db.ExecBound(L"DELETE FROM T_SaleOrderItem WHERE OrderID=?", {id});
    db.ExecBound(L"DELETE FROM T_SaleOrderMain WHERE OrderID=?", {id});
    return CVelDataCommon::DeleteBillExtend(code) && CVelDataCommon::DeleteBillListEx(code);
}

BOOL CCustomerBLL::DeleteSaleOfferBill(LPCTSTR szSaleID)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const int id = OrderInt(szSaleID ? szSaleID : L"");
    if (id <= 0) return FALSE;
    try {
        // Head and lines go together or not at all, inside a caller's
        // transaction as well as on their own.
        vel::mainbll::Savepoint step(L"DeleteSaleOffer");
        db.ExecBound(L"DELETE FROM T_SaleOfferItem WHERE SaleID=?", {id});
        if (db.ExecBound(L"DELETE FROM T_SaleOfferMain WHERE SaleID=?", {id}) <= 0) return FALSE;
        step.Release();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        CString log;
        log.Format(L"DeleteSaleOfferBill_Error:%s", e.errorMessage());
        CSuperLog::WriteLog(log, 1, true);
        return FALSE;
    }
}
