#include "SyncApplySchema.h"

#include "SchemaIndexList.h"

#include <string_view>

namespace vel::db {

namespace {

// Without these each received packet walked the whole table, so applying a
// day's packets slowed down with every one the shop had taken before.
const IndexDef kSyncApplySchemaIndexes[] = {
    // A stock bill's rows are its key's rows.
    {L"T_ProdStock", L"PROD_STOCK_FILEKEYINDEX",
     L"CREATE INDEX IF NOT EXISTS PROD_STOCK_FILEKEYINDEX ON T_ProdStock(FileKey);"},
    // A partner's contact and its group: taken over by phone, found by partner.
    {L"T_Contact", L"CONTACT_PHONEINDEX", L"CREATE INDEX IF NOT EXISTS CONTACT_PHONEINDEX ON T_Contact(ContactPhone);"},
    {L"T_Contact", L"CONTACT_COMPCODEINDEX",
     L"CREATE INDEX IF NOT EXISTS CONTACT_COMPCODEINDEX ON T_Contact(CompanyCode);"},
    {L"T_ContactGroup", L"CONTACTGROUP_CONTACTINDEX",
     L"CREATE INDEX IF NOT EXISTS CONTACTGROUP_CONTACTINDEX ON T_ContactGroup(ContactID);"},
    // A partner's warnings go with its save.
    {L"T_Warning", L"WARNING_FRMINDEX", L"CREATE INDEX IF NOT EXISTS WARNING_FRMINDEX ON T_Warning(FrmCode,FrmType);"},
    // The fields a bill kind shows, read with every bill.
    {L"T_BillExtendSet", L"BILLEXTENDSET_TYPEINDEX",
     L"CREATE INDEX IF NOT EXISTS BILLEXTENDSET_TYPEINDEX ON T_BillExtendSet(BillType,PageType);"},
    // A bill kind's number counter of a month.
    {L"T_BillCode", L"BILLCODE_TYPEINDEX", L"CREATE INDEX IF NOT EXISTS BILLCODE_TYPEINDEX ON T_BillCode(BillType,YearMonth);"},
    // Service records and course cards by their id and by their bill number.
    {L"T_CSRecords", L"CSRECORDS_IDINDEX", L"CREATE INDEX IF NOT EXISTS CSRECORDS_IDINDEX ON T_CSRecords(CSRecordID);"},
    {L"T_CSRecords", L"CSRECORDS_BILLINDEX", L"CREATE INDEX IF NOT EXISTS CSRECORDS_BILLINDEX ON T_CSRecords(BillCode);"},
    // The service record list reads a period, a card's page and its uses
    // count a card's records, and deleting a service item asks whether a
    // record names it: each walked the whole table.
    {L"T_CSRecords", L"CSRECORDS_DATEINDEX", L"CREATE INDEX IF NOT EXISTS CSRECORDS_DATEINDEX ON T_CSRecords(DoneDate);"},
    {L"T_CSRecords", L"CSRECORDS_CARDINDEX", L"CREATE INDEX IF NOT EXISTS CSRECORDS_CARDINDEX ON T_CSRecords(CSCID);"},
    {L"T_CSRecords", L"CSRECORDS_SERVICEINDEX",
     L"CREATE INDEX IF NOT EXISTS CSRECORDS_SERVICEINDEX ON T_CSRecords(ServiceID);"},
    {L"T_CustSerCard", L"CUSTSERCARD_IDINDEX", L"CREATE INDEX IF NOT EXISTS CUSTSERCARD_IDINDEX ON T_CustSerCard(CSCID);"},
    {L"T_CustSerCard", L"CUSTSERCARD_BILLINDEX",
     L"CREATE INDEX IF NOT EXISTS CUSTSERCARD_BILLINDEX ON T_CustSerCard(BillCode);"},
    // A client's receipt by the number it had there.
    {L"T_ReceiptsMain", L"RECMAIN_CLIENTBILLINDEX",
     L"CREATE INDEX IF NOT EXISTS RECMAIN_CLIENTBILLINDEX ON T_ReceiptsMain(ClientBillCode,ClientNo);"},
    // Sale orders and quotations by their key, an order's lines, and the
    // line a sale bill delivers.
    {L"T_SaleOrderMain", L"SALEORDER_FILEKEYINDEX",
     L"CREATE INDEX IF NOT EXISTS SALEORDER_FILEKEYINDEX ON T_SaleOrderMain(FileKey);"},
    // An order's lines also hold here what the order list's line view reads,
    // so a period's lines come from the index alone, each order's in the
    // order they were stored (ID), instead of each from the table, where a
    // month's lines lie scattered over most of its pages. Every index on the
    // lines is paid by each order saved: widen this one rather than add another.
    {L"T_SaleOrderItem", L"SALEORDERITEM_ORDERIDINDEX",
     L"CREATE INDEX IF NOT EXISTS SALEORDERITEM_ORDERIDINDEX ON T_SaleOrderItem(OrderID,ID,IsSystem,ProdID,"
     L"ProdItemID,ProdShowUnitCode,ProdName,ProdAmount,OrderCount,RecCount,ProdDiscountPrice,Remark,RowID);"},
    {L"T_SaleOrderItem", L"SALEORDERITEM_ROWIDINDEX",
     L"CREATE INDEX IF NOT EXISTS SALEORDERITEM_ROWIDINDEX ON T_SaleOrderItem(RowID);"},
    // The order list reads the orders of a period's lines: with their
    // order's id here it reads no line from the table.
    {L"T_SaleOrderItem", L"SALEORDERITEM_DATEINDEX",
     L"CREATE INDEX IF NOT EXISTS SALEORDERITEM_DATEINDEX ON T_SaleOrderItem(BillDate,OrderID);"},
    {L"T_SaleOfferMain", L"SALEOFFER_FILEKEYINDEX",
     L"CREATE INDEX IF NOT EXISTS SALEOFFER_FILEKEYINDEX ON T_SaleOfferMain(FileKey);"},
    // A customer's course cards and data, a bill field by its id, a product's
    // parts list.
    {L"T_CustSerCard", L"CUSTSERCARD_CUSTINDEX",
     L"CREATE INDEX IF NOT EXISTS CUSTSERCARD_CUSTINDEX ON T_CustSerCard(CustID);"},
    // The opened-card list reads a range of opening dates.
    {L"T_CustSerCard", L"CUSTSERCARD_DATEINDEX",
     L"CREATE INDEX IF NOT EXISTS CUSTSERCARD_DATEINDEX ON T_CustSerCard(StartDate);"},
    {L"T_CustData", L"CUSTDATA_CUSTINDEX", L"CREATE INDEX IF NOT EXISTS CUSTDATA_CUSTINDEX ON T_CustData(CustID);"},
    {L"T_BillExtendSet", L"BILLEXTENDSET_IDINDEX",
     L"CREATE INDEX IF NOT EXISTS BILLEXTENDSET_IDINDEX ON T_BillExtendSet(ExtendID);"},
    {L"T_ProdBOM", L"PRODBOM_MAININDEX",
     L"CREATE INDEX IF NOT EXISTS PRODBOM_MAININDEX ON T_ProdBOM(MainProdID,MainProdItemID);"},
    // The other in/out records of a period: the page read the whole ledger.
    {L"T_ProdStock", L"PROD_STOCK_TYPEDATEINDEX",
     L"CREATE INDEX IF NOT EXISTS PROD_STOCK_TYPEDATEINDEX ON T_ProdStock(ChangeType,ChangeDate);"},
    // Items, employees and their rights by name or id.
    {L"T_Project", L"PROJECT_NAMEINDEX", L"CREATE INDEX IF NOT EXISTS PROJECT_NAMEINDEX ON T_Project(ProjectName);"},
    {L"T_User", L"USER_NAMEINDEX", L"CREATE INDEX IF NOT EXISTS USER_NAMEINDEX ON T_User(UserName);"},
    {L"T_User_Privilege", L"USERPRIV_USERINDEX",
     L"CREATE INDEX IF NOT EXISTS USERPRIV_USERINDEX ON T_User_Privilege(UserID);"},
    // The communication log reads one customer's records: it walked the
    // whole table. Its periods are read by a walk (see GetCommunicateListFiltered).
    {L"T_Communicate", L"COMMUNICATE_CUSTINDEX",
     L"CREATE INDEX IF NOT EXISTS COMMUNICATE_CUSTINDEX ON T_Communicate(CompanyCode,ComDate);"},
};

} // namespace

std::vector<CString> UpgradeSyncApplyIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    // The first versions of the order lines' indexes, narrower, are made
    // again here, so that the start's progress counts what they hold now.
    const struct {
        const wchar_t* name;
        int columns;
    } widened[] = {{L"SALEORDERITEM_ORDERIDINDEX", 13}, {L"SALEORDERITEM_DATEINDEX", 2}};
    std::vector<CString> made;
    for (const auto& w : widened) {
        const std::wstring count = std::wstring(L"SELECT COUNT(*) FROM pragma_index_info('") + w.name + L"')";
        const int columns = db.execScalar(count.c_str());
        if (columns == 0 || columns >= w.columns) continue;
        exec(std::wstring(L"DROP INDEX ") + w.name);
        for (const IndexDef& i : kSyncApplySchemaIndexes)
            if (std::wstring_view(i.name) == w.name) exec(i.sql);
        made.emplace_back(w.name);
    }
    for (const CString& name : MakeMissingIndexes(db, kSyncApplySchemaIndexes, exec)) made.push_back(name);
    return made;
}

} // namespace vel::db
