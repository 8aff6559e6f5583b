// A database made before the indexes that received packets look their rows up
// by gets them when it is opened, and those look-ups use them.
#include "IndexUpgradeFixture.h"

namespace vel::testing {
namespace {

// The fixture is used as it stands; the class only gives these tests a suite name of their own.
class SyncApplyUpgradeTest : public IndexUpgradeTest {};

// Each case pairs an index name with a statement that should find its rows through that index.
// Updates and deletes are listed beside the selects because they too have to find their rows
// first.
TEST_F(SyncApplyUpgradeTest, AnOldDatabaseGetsTheLookUpIndexes)
{
    // The index name must match the schema exactly. In the CONTACT_PHONEINDEX case only the
    // equality on ContactPhone can seek: the IFNULL and NOT IN terms joined by OR merely filter
    // the rows found. When a look-up in the program changes its WHERE columns, its statement here
    // has to follow, or the test goes on checking the old shape.
    const std::vector<IndexedLookUp> cases = {
        {L"PROD_STOCK_FILEKEYINDEX", L"SELECT ProdID,ProdItemID,Count FROM T_ProdStock WHERE FileKey='k'"},
        {L"CONTACT_PHONEINDEX", L"SELECT COUNT(1) FROM T_Contact WHERE ContactPhone='138' AND "
                                L"(IFNULL(CompanyCode,'')='' OR CompanyCode NOT IN (SELECT CustCode FROM T_Customer))"},
        {L"CONTACT_COMPCODEINDEX", L"SELECT ID FROM T_Contact WHERE CompanyCode='K1' AND ContactName='a' ORDER BY ID"},
        {L"CONTACTGROUP_CONTACTINDEX", L"DELETE FROM T_ContactGroup WHERE ContactID=5 AND BaseTypeID='3'"},
        {L"WARNING_FRMINDEX", L"DELETE FROM T_Warning WHERE FrmType='1' AND FrmCode='K1'"},
        {L"BILLEXTENDSET_TYPEINDEX",
         L"SELECT * FROM T_BillExtendSet WHERE BillType='销售单' AND PageType=1 AND IsShow=1"},
        {L"BILLCODE_TYPEINDEX", L"UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType=1 AND YearMonth='202405'"},
        {L"CSRECORDS_IDINDEX", L"SELECT * FROM T_CSRecords WHERE CSRecordID='r'"},
        {L"CSRECORDS_BILLINDEX", L"SELECT CSRecordID FROM T_CSRecords WHERE BillCode='FW1'"},
        {L"CSRECORDS_DATEINDEX", L"SELECT CSRecordID FROM T_CSRecords WHERE DoneDate>='2024-05-01' AND "
                                 L"DoneDate<='2024-05-31'"},
        {L"CSRECORDS_CARDINDEX", L"SELECT COUNT(*) FROM T_CSRecords WHERE CSCID='c'"},
        {L"CSRECORDS_SERVICEINDEX", L"SELECT COUNT(*) FROM T_CSRecords WHERE ServiceID='s'"},
        {L"CUSTSERCARD_IDINDEX", L"UPDATE T_CustSerCard SET UsedTime=UsedTime+1 WHERE CSCID='c'"},
        {L"CUSTSERCARD_BILLINDEX", L"SELECT CSCID FROM T_CustSerCard WHERE BillCode='LC1'"},
        {L"RECMAIN_CLIENTBILLINDEX", L"SELECT RecCode FROM T_ReceiptsMain WHERE ClientBillCode='L1' AND "
                                     L"ClientBillCode<>'' AND ClientNo='M02' LIMIT 1"},
        {L"SALEORDER_FILEKEYINDEX", L"UPDATE T_SaleOrderMain SET OrderStatus=5 WHERE FileKey='k'"},
        {L"SALEORDERITEM_ORDERIDINDEX", L"SELECT IFNULL(SUM(OrderCount),0) FROM T_SaleOrderItem WHERE OrderID=3"},
        {L"SALEORDERITEM_ROWIDINDEX", L"SELECT * FROM T_SaleOrderItem WHERE RowID='k-1'"},
        {L"SALEORDERITEM_DATEINDEX",
         L"SELECT OrderID FROM T_SaleOrderItem WHERE BillDate BETWEEN '2024-05-01' AND '2024-05-31'"},
        {L"SALEOFFER_FILEKEYINDEX", L"SELECT BillCode FROM T_SaleOfferMain WHERE FileKey='k'"},
        {L"CUSTSERCARD_CUSTINDEX", L"SELECT CSCID FROM T_CustSerCard WHERE CustID='K1'"},
        {L"CUSTSERCARD_DATEINDEX",
         L"SELECT CSCID FROM T_CustSerCard WHERE StartDate BETWEEN '2024-05-01' AND '2024-05-31'"},
        {L"CUSTDATA_CUSTINDEX", L"DELETE FROM T_CustData WHERE CustID='K1'"},
        {L"BILLEXTENDSET_IDINDEX", L"SELECT * FROM T_BillExtendSet WHERE ExtendID='e'"},
        {L"PRODBOM_MAININDEX", L"SELECT * FROM T_ProdBOM WHERE MainProdID='P1' AND MainProdItemID=''"},
        {L"PROD_STOCK_TYPEDATEINDEX", L"SELECT ID FROM T_ProdStock WHERE ChangeDate>='2024-06-01' AND "
                                      L"ChangeDate<='2024-06-30' AND ChangeType IN('库存盘盈','库存盘亏')"},
        {L"PROJECT_NAMEINDEX", L"SELECT ID FROM T_Project WHERE ProjectName='其它收入'"},
        {L"USER_NAMEINDEX", L"SELECT ID FROM T_User WHERE UserName='老板'"},
        {L"USERPRIV_USERINDEX", L"DELETE FROM T_User_Privilege WHERE UserID=2"},
        {L"COMMUNICATE_CUSTINDEX", L"SELECT * FROM T_Communicate WHERE CompanyCode='K1' AND ComDate>='2024-05-01'"},
    };
    ExpectOpeningMakesIndexes(cases);
}

// A database with the order lines' first, narrow indexes gets them made
// again, and the order list's line view then reads a period's lines from
// them without the table.
TEST_F(SyncApplyUpgradeTest, TheOrderLinesNarrowIndexesAreMadeAgain)
{
    // DROP INDEX without IF EXISTS needs the index to be there, so the fixture's database must
    // already hold both. The names must also be free before the narrow indexes can be created
    // under them.
    Exec(L"DROP INDEX SALEORDERITEM_ORDERIDINDEX");
    Exec(L"DROP INDEX SALEORDERITEM_DATEINDEX");
    // Same names, but one column each: an upgrade that looked only for missing names would find
    // nothing to do here.
    Exec(L"CREATE INDEX SALEORDERITEM_ORDERIDINDEX ON T_SaleOrderItem(OrderID)");
    Exec(L"CREATE INDEX SALEORDERITEM_DATEINDEX ON T_SaleOrderItem(BillDate)");
    // The whole vector is compared, so the order of the names counts and an index made again
    // without need fails the test as well.
    EXPECT_EQ(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded,
              (std::vector<CString>{L"SALEORDERITEM_ORDERIDINDEX", L"SALEORDERITEM_DATEINDEX"}));
    // An index covers a statement only if it holds every column read. The date index therefore
    // needs OrderID beside BillDate, and the order index needs all the selected columns as well as
    // OrderID and IsSystem. A column added to the second select but not to its index fails here.
    const IndexedLookUp lookups[] = {
        {L"SALEORDERITEM_DATEINDEX",
         L"SELECT OrderID FROM T_SaleOrderItem WHERE BillDate BETWEEN '2024-05-01' AND '2024-05-31'"},
        {L"SALEORDERITEM_ORDERIDINDEX",
         L"SELECT ID,ProdAmount,ProdName,OrderCount,RecCount,ProdDiscountPrice,Remark,ProdItemID,ProdID,RowID,"
         L"ProdShowUnitCode FROM T_SaleOrderItem WHERE OrderID=3 AND IsSystem=0"},
    };
    for (const IndexedLookUp& l : lookups) {
        const CString plan = QueryPlan(l.lookup);
        // SQLite's plan says COVERING INDEX only when the table itself is not read. With the
        // narrow index it would say plain INDEX before the same name, and Find would give -1.
        EXPECT_NE(plan.Find(CString(L"COVERING INDEX ") + l.index), -1) << plan.ToUtf8();
    }
    // A second run must find nothing to do; otherwise each opening would build the indexes again.
    EXPECT_TRUE(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded.empty());
}

} // namespace
} // namespace vel::testing
