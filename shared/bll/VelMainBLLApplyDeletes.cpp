// Received deletions: the local counterpart of the key is removed with the
// module's own delete, which takes back its stock, money and partner
// effects; the host passes the deletion on under the received key, naming
// the record by its own key, which the other machines hold it by. An own
// deletion has already happened here and is not passed on again.
#include "VelMainBLLApply.h"

#include "AccountBLL.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "ProductBLL.h"
#include "SupplierBll.h"
#include "VelDataCommon.h"

#include <memory>

namespace vel::apply {

namespace {

using vel::packet::ToInt;

Step DeleteNothing() { return [] { return 1; }; }

bool IsProvisional(const CString& key) { return key.Left(1) == L"L"; }

CString DeleteIdText(int id)
{
    CString s;
    s.Format(L"%d", id);
    return s;
}

// A kind whose key is one member and whose deletion and relay take it as it
// is: (key) -> done, (key, data key) -> written.
struct SimpleDelete {
    const char* member;
    bool integerKey;
    bool (*remove)(const CString&);
    int (*relay)(const CString&, const CString&);
};

const SimpleDelete kProdTypeDelete = {
    "ProdTypeID", false, [](const CString& k) { return CProductBLL().DeleteProdType(k) != FALSE; },
    [](const CString& k, const CString& key) { return CVelDataCommon::MakeDelTypeFile(k, 1, key); }};
const SimpleDelete kUnitDelete = {
    "UnitID", false, [](const CString& k) { return CProductBLL().DeleteUnit(k) != FALSE; },
    [](const CString& k, const CString& key) { return CVelDataCommon::MakeDelUnitFile(k, 1, key); }};
const SimpleDelete kProjectDelete = {
    "ID", true, [](const CString& k) { return CAccountBLL().DeleteProject(k) != FALSE; },
    [](const CString& k, const CString& key) { return CVelDataCommon::MakeDelProjectFile(k, 1, key); }};
const SimpleDelete kStockChangeDelete = {
    "FileKey", false, [](const CString& k) { return CProductBLL().DeleteOtherStockBill(k) > 0; },
    [](const CString& k, const CString& key) { return CVelDataCommon::MakeDelStockChangeFile(k, 1, key); }};
const SimpleDelete kAccountDelete = {
    "AccID", true, [](const CString& k) { return CAccountBLL().DeleteAccount(k) != FALSE; },
    [](const CString& k, const CString& key) { return CVelDataCommon::MakeDelAccountFile(k, key); }};
// Cards and service records are named by a text key (a GUID), the same on
// every machine.
const SimpleDelete kSerCardDelete = {
    "ID", false,
    [](const CString& k) {
        // Already gone (the deletion may come twice): nothing to undo.
        if (CDBAdapter::GetInstance()->ScalarBound(L"SELECT COUNT(*) FROM T_CustSerCard WHERE CSCID=?", {k}) == L"0")
            return true;
        return CCustomerBLL().DeleteCustCardItem(k, FALSE) != FALSE;
    },
    [](const CString& k, const CString& key) { return CVelDataCommon::MakeDelSerCardFile(k, 1, key); }};
const SimpleDelete kSerRecordDelete = {
    "ID", false, [](const CString& k) { return CCustomerBLL().DeleteServiceRecord(k) > 0; },
    [](const CString& k, const CString& key) { return CVelDataCommon::MakeDelSerRecordFile(k, 1, key); }};
const SimpleDelete kPartnerDelete = {
    "CustCode", false,
    [](const CString& k) {
        // The code names a customer or a supplier; the delete by code takes
        // either with what hangs on it.
        if (CDBAdapter::GetInstance()->ScalarBound(L"SELECT COUNT(*) FROM T_Customer WHERE CustCode=?", {k}) == L"0")
            return true;
        return CCustomerBLL().DeleteCustomer(L"", k) > 0;
    },
    [](const CString& k, const CString& key) { return CVelDataCommon::MakeDelCustFile(k, key); }};

template <const SimpleDelete& K>
Step ParseSimpleDelete(const Envelope& env)
{
    const CString key = Fields(env.data).Text(K.member);
    if (K.integerKey) ToInt(key, 0, K.member);
    if (env.own || key.IsEmpty()) return DeleteNothing();
    return [key, &env] {
        if (!K.remove(key)) {
            Log(L"ApplySyncFile: deletion failed " + env.dataType + L" " + key);
            return 0;
        }
        if (env.Relays() && !K.relay(key, env.dataKey)) return 0;
        return 1;
    };
}

// An employee is only marked deleted: bills keep naming the person. The
// built-in boss and clerk are never taken off from afar, nor a local person
// whose id a sender's own employee shares (set aside when it came).
Step ParseEmployeeDelete(const Envelope& env)
{
    const CString key = Fields(env.data).Text("ID");
    const int id = ToInt(key, 0, "ID");
    if (env.own || key.IsEmpty()) return DeleteNothing();
    return [id, &env] {
        if (id == 1 || id == 2 || IsEmployeeSetAside(env.dataKey, id)) {
            Log(L"ApplySyncFile: deletion of employee " + DeleteIdText(id) + L" from " + env.clientNo + L" set aside");
            return 1;
        }
        CDBAdapter::GetInstance()->ExecBound(L"Update T_User set IsDelete=1 where ID=?", {id});
        if (env.Relays() && !CVelDataCommon::MakeDelEmpDataFile(DeleteIdText(id), env.dataKey)) return 0;
        return 1;
    };
}

// Receipts: the side whose receipt it is deletes it; a client's provisional
// code is found by its client number.
int ApplyReceiptDeletion(const CString& key, const Envelope& env)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CString recCode = key;
    if (IsProvisional(key))
        recCode = db.ScalarBound(L"SELECT RecCode FROM T_ReceiptsMain WHERE ClientBillCode=? AND ClientBillCode<>'' AND "
                                 L"ClientNo=? LIMIT 1",
                                 {key, env.clientNo});
    BOOL done = TRUE;
    if (!recCode.IsEmpty()) {
        int kind = 0, lineID = 0;
        {
            CppSQLite3Query q = db.QueryBound(L"Select BillType,ID from T_Receipts where RecCode=? limit 1", {recCode});
            if (!q.eof()) {
                kind = q.getIntField(0, 0);
                lineID = q.getIntField(1, 0);
            }
        }
        if (kind == 1 || kind == 3 || kind == 17)
            done = CCustomerBLL().DeleteReceipt(DeleteIdText(lineID));
        else if (kind == 2 || kind == 4 || kind == 18)
            done = CSupplierBll().DeleteReceipt(DeleteIdText(lineID));
        else if (lineID > 0)
            done = CVelDataCommon::DeleteReceiptByCode(recCode);
    }
    if (!done) {
        Log(L"ApplySyncFile: receipt deletion failed " + key);
        return 0;
    }
    if (env.Relays() && !CVelDataCommon::MakeDelRecFile(recCode.IsEmpty() ? key : recCode, env.dataKey)) return 0;
    return 1;
}

// Sale and purchase bills: by number, or a client's provisional number with
// the client's machine number.
int ApplyBillDeletion(bool sale, const CString& key, const Envelope& env)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const bool provisional = IsProvisional(key);
    const CString clientNo = provisional ? env.clientNo : CString();
    CString number = key;
    if (provisional) {
        CString sql;
        sql.Format(L"SELECT BillCode FROM %s WHERE ClientBillCode=? AND ClientBillCode<>'' AND ClientNo=? LIMIT 1",
                   sale ? L"T_Sale" : L"T_Purchase");
        number = db.ScalarBound(sql, {key, clientNo});
    }
    const BOOL done = sale ? CCustomerBLL().DeleteSaleBillByClientCode(key, clientNo, 0, 1)
                           : CSupplierBll().DeletePurBillByClientCode(key, clientNo, 0, 1);
    if (!done) {
        Log(L"ApplySyncFile: bill deletion failed " + key);
        return 0;
    }
    if (env.Relays() && !number.IsEmpty()) {
        const int written =
            sale ? CVelDataCommon::MakeSaleBILL(number, env.dataKey) : CVelDataCommon::MakePURBILL(number, env.dataKey);
        if (!written) return 0;
    }
    return 1;
}

struct OrderDelete {
    LPCTSTR column, table;
    bool (*remove)(const CString&);
    int (*relay)(CString, CString);
};

const OrderDelete kSaleOrderDelete = {
    L"OrderID", L"T_SaleOrderMain", [](const CString& id) { return CCustomerBLL().DeleteSaleOrderBill(id) != FALSE; },
    &CVelDataCommon::MakeSALEORDERBILL};
const OrderDelete kPurOrderDelete = {
    L"PurID", L"T_PurOrderMain", [](const CString& id) { return CSupplierBll().DeletePurOrder(id) != FALSE; },
    &CVelDataCommon::MakePURORDERBILL};
const OrderDelete kOfferDelete = {
    L"SaleID", L"T_SaleOfferMain", [](const CString& id) { return CCustomerBLL().DeleteSaleOfferBill(id) != FALSE; },
    &CVelDataCommon::MakeSALEOFFERBILL};

template <const OrderDelete& K>
Step ParseOrderDelete(const Envelope& env)
{
    const CString fileKey = Fields(env.data).Text("BillCode");
    if (env.own || fileKey.IsEmpty()) return DeleteNothing();
    return [fileKey, &env] {
        const CString id = CVelDataCommon::GetTableFieldStr(K.column, K.table, L"FileKey", fileKey);
        if (!id.IsEmpty() && id != L"0" && !K.remove(id)) {
            Log(L"ApplySyncFile: order deletion failed " + fileKey);
            return 0;
        }
        if (env.Relays() && !K.relay(fileKey, env.dataKey)) return 0;
        return 1;
    };
}

Step ParseReceiptDelete(const Envelope& env)
{
    const CString key = Fields(env.data).Text("BillCode");
    if (env.own || key.IsEmpty()) return DeleteNothing();
    return [key, &env] { return ApplyReceiptDeletion(key, env); };
}

template <bool Sale>
Step ParseBillDelete(const Envelope& env)
{
    const CString key = Fields(env.data).Text("BillCode");
    if (env.own || key.IsEmpty()) return DeleteNothing();
    return [key, &env] { return ApplyBillDeletion(Sale, key, env); };
}

Step ParseMonthBalanceDelete(const Envelope& env)
{
    if (env.own) return DeleteNothing();
    const Fields d(env.data);
    const int billType = ToInt(d.Text("BillType"), 0, "BillType");
    const CString date = d.Text("BalDate");
    return [billType, date, &env] {
        CVelDataCommon::ApplyMonthBalance(1, env.dataKey, env.data);
        if (env.Relays() && !CVelDataCommon::MakeMonthBal(billType, date, 1, env.dataKey)) return 0;
        return 1;
    };
}

} // namespace

void AddDeleteHandlers(HandlerTable& t)
{
    t.deletes.push_back({L"CUST", &ParseSimpleDelete<kPartnerDelete>});
    t.deletes.push_back({L"PRODTYPE", &ParseSimpleDelete<kProdTypeDelete>});
    t.deletes.push_back({L"PRODUNIT", &ParseSimpleDelete<kUnitDelete>});
    t.deletes.push_back({L"PROJECT", &ParseSimpleDelete<kProjectDelete>});
    // Multiple units travel whole with their product.
    t.deletes.push_back({L"PROMUUNIT", [](const Envelope&) { return DeleteNothing(); }});
    t.deletes.push_back({L"STOCKCHANGE", &ParseSimpleDelete<kStockChangeDelete>});
    t.deletes.push_back({L"REC", &ParseReceiptDelete});
    t.deletes.push_back({L"PUR", &ParseBillDelete<false>});
    t.deletes.push_back({L"SALE", &ParseBillDelete<true>});
    t.deletes.push_back({L"ACCOUNT", &ParseSimpleDelete<kAccountDelete>});
    t.deletes.push_back({L"MONTHBAL", &ParseMonthBalanceDelete});
    t.deletes.push_back({L"SERCARD", &ParseSimpleDelete<kSerCardDelete>});
    t.deletes.push_back({L"SERRECORD", &ParseSimpleDelete<kSerRecordDelete>});
    t.deletes.push_back({L"AEMPDATA", &ParseEmployeeDelete});
    t.deletes.push_back({L"SALEORDER", &ParseOrderDelete<kSaleOrderDelete>});
    t.deletes.push_back({L"PURORDER", &ParseOrderDelete<kPurOrderDelete>});
    t.deletes.push_back({L"SALEOFFER", &ParseOrderDelete<kOfferDelete>});
}

} // namespace vel::apply
