// CVelMainBLL: clearing all business data.
#include "VelMainBLL.h"

#include "MainBLLSupport.h"
#include "VelGetSelData.h"

using namespace vel::mainbll;

namespace {

// One step of the clearing. The table name serves only for the existence check and the statement
// runs as written, so both must name the same table. A table may have several steps: T_Account
// first loses all rows but AccID 1, then has its amounts set to zero.
struct ClearStep {
    const wchar_t* table;
    const wchar_t* sql;
};

// Seed rows that other parts of the program expect survive: the default
// customer, member levels 1 and 2, categories 121 and 900, SKU template
// DFT100 and the templates of Type 1, and the cash account (zeroed).
const ClearStep kSteps[] = {
    {L"T_SaleList", L"delete from T_SaleList;"},
    {L"T_Sale", L"delete from T_Sale;"},
    {L"T_Receipts", L"delete from T_Receipts;"},
    {L"T_ReceiptsMain", L"delete from T_ReceiptsMain;"},
    {L"T_PurchaseList", L"delete from T_PurchaseList;"},
    {L"T_Purchase", L"delete from T_Purchase;"},
    {L"T_ProdStock", L"delete from T_ProdStock;"},
    {L"T_ProdPrice", L"delete from T_ProdPrice;"},
    {L"T_ProdCost", L"delete from T_ProdCost;"},
    {L"T_ProdItem", L"delete from T_ProdItem;"},
    {L"T_Prod", L"delete from T_Prod;"},
    {L"T_SKU", L"delete from T_SKU where Type<>1 and SKUID<>'DFT100';"},
    {L"T_ProdIMEI", L"delete from T_ProdIMEI;"},
    {L"T_ProdType", L"delete from T_ProdType where ProdTypeID <> '121' and ProdTypeID <> '900';"},
    {L"T_MultiUnit", L"delete from T_MultiUnit;"},
    {L"T_MonthBalance", L"delete from T_MonthBalance;"},
    {L"T_MobFile", L"delete from T_MobFile;"},
    {L"T_MobData", L"delete from T_MobData;"},
    {L"T_Customer", L"delete from T_Customer where id <> '2';"},
    {L"T_VipLevelSet", L"delete from T_VipLevelSet where id <> '1' and id <> '2';"},
    {L"T_ContactGroup", L"delete from T_ContactGroup;"},
    {L"T_Communicate", L"delete from T_Communicate;"},
    {L"T_Contact", L"delete from T_Contact;"},
    {L"T_CallList", L"delete from T_CallList;"},
    {L"T_BillCode", L"delete from T_BillCode;"},
    {L"T_AccInit", L"delete from T_AccInit;"},
    {L"T_Account", L"delete from T_Account where AccID <> '1';"},
    {L"T_Account", L"update T_Account set InitAmount=0, CurAmount=0;"},
    {L"T_Callback", L"delete from T_Callback;"},
    {L"T_Services", L"delete from T_Services;"},
    {L"T_CustSerCard", L"delete from T_CustSerCard;"},
    {L"T_CSRecords", L"delete from T_CSRecords;"},
    {L"T_SKUFilter", L"delete from T_SKUFilter;"},
    {L"T_BillExtend", L"delete from T_BillExtend;"},
    {L"T_BillListExtend", L"delete from T_BillListExtend;"},
    {L"T_SaleOfferItem", L"delete from T_SaleOfferItem;"},
    {L"T_SaleOfferMain", L"delete from T_SaleOfferMain;"},
    {L"T_SaleOrderItem", L"delete from T_SaleOrderItem;"},
    {L"T_SaleOrderMain", L"delete from T_SaleOrderMain;"},
    {L"T_PurOrderItem", L"delete from T_PurOrderItem;"},
    {L"T_PurOrderMain", L"delete from T_PurOrderMain;"},
    {L"T_CustomerPriceSet", L"delete from T_CustomerPriceSet;"},
    {L"T_CustData", L"delete from T_CustData where CustID<>0;"},
    {L"sqlite_sequence", L"delete from sqlite_sequence;"},
    {L"T_VipMemberScore", L"delete from T_VipMemberScore;"},
    {L"S_Bill2BillLog", L"delete from S_Bill2BillLog;"},
    {L"T_VipCard", L"delete from T_VipCard;"},
    {L"T_VipCardOptList", L"delete from T_VipCardOptList;"},
    {L"T_MonthBalanceAmount", L"delete from T_MonthBalanceAmount;"},
    {L"T_ReqStore", L"delete from T_ReqStore;"},
    {L"T_ReqStoreItem", L"delete from T_ReqStoreItem;"},
    {L"T_ProdSKU", L"delete from T_ProdSKU;"},
};

} // namespace

// Runs all steps inside one savepoint and reports TRUE only when the last one has gone through. An
// exception in any step jumps past Release, is logged and leaves the result FALSE. The selector
// caches are dropped in both cases.
BOOL CVelMainBLL::ClearAllData()
{
    BOOL bDone = FALSE;
    try {
        Savepoint sp(L"ClearAllData");
        // Steps run in array order, and each is checked against the database just before it runs.
        for (const ClearStep& step : kSteps) {
            // A table an old database never had holds nothing to clear.
            CString sql;
            // SQLite compares this name case-sensitively, so the spelling in kSteps must match the
            // one the table was created with. The check matters for sqlite_sequence too, which
            // exists only once a table with AUTOINCREMENT has been created.
            sql.Format(L"SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='%s'", step.table);
            if (Db().ExecForScalarInt(sql) < 1) continue;
            // With its sqlite_sequence row gone, an AUTOINCREMENT table numbers on from the
            // largest rowid still in it, or from 1 when it is empty.
            Db().ExecDML(step.sql);
        }
        sp.Release();
        // Set after Release, so a failure while releasing also counts as not cleared.
        bDone = TRUE;
    } catch (CppSQLite3Exception& e) {
        Log(CString(L"ClearAllData ERROR, nothing was cleared: ") + e.errorMessage());
    }
    // The cached selector lists reload from whatever the database now holds.
    CVelGetSelData::ClearCustList();
    CVelGetSelData::ClearProdList();
    CVelGetSelData::ClearPurProdList();
    CVelGetSelData::ClearSupList();
    CVelGetSelData::ClearVipCard();
    // SQLite refuses VACUUM inside a transaction, so it has to wait until the savepoint above is
    // gone. If a caller still holds a transaction open, VACUUM throws, the exception is swallowed
    // and the result stays TRUE.
    if (bDone) {
        try {
            Db().ExecDML(L"VACUUM;");
        } catch (CppSQLite3Exception&) {
            // Compacting is a nicety; the data is already cleared.
        }
    }
    return bDone;
}
