// Sale orders and quotations saved and deleted whole, as other machines send
// them: the head, its lines, and for orders the extension values.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "VelDataCommon.h"
#include "VelDataCommonBillHelpers.h"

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

// The customer of a received order: looked up by name, created when missing.
CString OrderCustomer(CCustomerBLL& bll, const CString& name)
{
    CString code = bll.GetCustCodeByName(name);
    if (code.IsEmpty()) code = bll.SaveBillCustomer(name);
    if (code.IsEmpty()) FailOrderSave(L"保存客户资料失败!");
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
                                        CString& strError, CString strBillCode)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    try {
        const int oldID = OrderInt(OrderField(head, 0));
        const CString name = OrderField(head, 2), date = OrderField(head, 3), fileKey = OrderField(head, 11);
        if (strBillCode.IsEmpty()) strBillCode = OrderField(head, 1);
        if (oldID > 0 && !DeleteSaleOrderBill(OrderField(head, 0))) FailOrderSave(L"删除原单据失败！");
        const CString custCode = OrderCustomer(*this, name);
        CString id = InsertSaleOrderMain(strBillCode, date, custCode, name, OrderField(head, 6), OrderField(head, 4),
                                         OrderField(head, 5), fileKey, OrderInt(OrderField(head, 13)),
                                         OrderNumber(head, 7), OrderNumber(head, 9), OrderNumber(head, 8),
                                         OrderNumber(head, 10), 0);
        if (id.IsEmpty() || id == L"0") FailOrderSave(L"保存销售订单失败!");
        KeepOrderID(db, L"T_SaleOrderMain", L"OrderID", oldID, id);
        if (oldID > 0) id.Format(L"%d", oldID);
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
            if (i < lineExtends.size() && CVelDataCommon::SaveBillListEx(strBillCode, lineID, lineExtends[i]).IsEmpty())
                FailOrderSave(L"保存销售订单明细失败!");
        }
        db.ExecBound(L"UPDATE T_SaleOrderMain SET OrderCount=(SELECT IFNULL(SUM(OrderCount),0) FROM T_SaleOrderItem "
                     L"WHERE OrderID=?) WHERE OrderID=?",
                     {OrderInt(id), OrderInt(id)});
        if (!CVelDataCommon::SaveBillExtend(strBillCode, date, extend)) FailOrderSave(L"保存销售订单失败!");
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
    try {
        const int oldID = OrderInt(OrderField(head, 0));
        const CString code = OrderField(head, 1), name = OrderField(head, 2), date = OrderField(head, 3);
        if (oldID > 0 && !DeleteSaleOfferBill(OrderField(head, 0))) FailOrderSave(L"删除原单据失败！");
        const CString custCode = OrderCustomer(*this, name);
        CString id = InsertSaleOfferMain(code, OrderField(head, 10), date, custCode, name, OrderField(head, 11),
                                         OrderField(head, 6), OrderField(head, 4), OrderField(head, 5),
                                         OrderField(head, 12), OrderNumber(head, 7), OrderNumber(head, 9),
                                         OrderNumber(head, 8));
        if (id.IsEmpty() || id == L"0") FailOrderSave(L"保存报价单失败!");
        KeepOrderID(db, L"T_SaleOfferMain", L"SaleID", oldID, id);
        if (oldID > 0) id.Format(L"%d", oldID);
        for (const std::vector<CString>& l : lines) {
            if (OrderField(l, 0).IsEmpty()) continue;
            if (InsertSaleOfferItem(id, code, custCode, name, OrderField(l, 13), OrderField(l, 0), OrderField(l, 12),
                                    OrderField(l, 1), OrderField(l, 2), OrderField(l, 3), date, OrderField(l, 10),
                                    OrderField(l, 11), OrderNumber(l, 4), OrderNumber(l, 5), OrderNumber(l, 6),
                                    OrderNumber(l, 7), OrderNumber(l, 8), OrderNumber(l, 9)) < 0)
                FailOrderSave(L"保存报价单明细失败!");
        }
        return id;
    } catch (OrderSaveFailed& f) {
        strError = f.message;
    } catch (CppSQLite3Exception& e) {
        strError = CString(L"保存报价单失败!") + e.errorMessage();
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
    db.ExecBound(L"DELETE FROM T_SaleOfferItem WHERE SaleID=?", {id});
    db.ExecBound(L"DELETE FROM T_SaleOfferMain WHERE SaleID=?", {id});
    return TRUE;
}
