// A database made before the sale save's and the payables' indexes gets them
// when it is opened, and the look-ups use them.
#include "DBAdapterFixture.h"

#include "DBSchema.h"

namespace vel::testing {
namespace {

// Each test takes the fixture's open database back to an older shape with plain SQL, calls
// CreateTablesAndSeeds on it as an opening would, and reads the outcome in two places: the
// `upgraded` list the call returns and the database itself. The first test removes indexes,
// expects them back and asks QueryPlan whether typical look-ups pick them. The second adds an
// index that has to go and checks that the ledger's rows survive.
class SaleSaveUpgradeTest : public DBAdapterTest {};

TEST_F(SaleSaveUpgradeTest, AnOldDatabaseGetsTheSaveIndexes)
{
    // The order counts: the whole list is compared with `upgraded` below, so a new index has to be
    // entered at the place where the call reports it.
    const std::vector<CString> indexes = {L"SALELIST_SALEIDINDEX", L"RECITEM_SRCFILEKEYINDEX", L"RECITEM_BILLIDINDEX",
                                          L"RECITEM_MAINIDINDEX",  L"RECMAIN_CUSTINDEX",       L"PRODITEM_ITEMIDINDEX",
                                          L"PROD_STOCK_BILLINDEX", L"PROD_CODEINDEX",          L"PRODITEM_CODEINDEX",
                                          L"PROD_SEARCHINDEX",     L"PROD_NAMEINDEX",
                                          L"PUR_COMPNAMEINDEX",    L"PUR_COMPCODEINDEX",       L"RECITEM_COMPCODEINDEX",
                                          L"RECMAIN_COMPNAMEINDEX", L"SALE_DATEINDEX",        L"RECITEM_ACCOUNTINDEX",
                                          L"SALE_FILEKEYINDEX",     L"RECMAIN_FILEKEYINDEX"};
    // There is no IF EXISTS, so SQLite raises an error for a name the fixture's database does not
    // have; a misspelt entry fails here already.
    for (const CString& name : indexes) Exec(CString(L"DROP INDEX ") + name);

    EXPECT_EQ(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded, indexes);
    struct Case {
        const wchar_t* lookup;
        const wchar_t* index;
    } cases[] = {
        {L"SELECT * FROM T_SaleList WHERE SaleID=1", L"SALELIST_SALEIDINDEX"},
        {L"SELECT * FROM T_Receipts WHERE SrcBillFileKey='k'", L"RECITEM_SRCFILEKEYINDEX"},
        {L"SELECT * FROM T_ProdItem WHERE ProdItemID='i'", L"PRODITEM_ITEMIDINDEX"},
        {L"SELECT * FROM T_ReceiptsMain WHERE CompanyCode='c' AND BillType=17", L"RECMAIN_CUSTINDEX"},
        {L"SELECT * FROM T_ProdStock WHERE BillCode='b'", L"PROD_STOCK_BILLINDEX"},
        {L"SELECT * FROM T_Prod WHERE ProdCode='6901'", L"PROD_CODEINDEX"},
        {L"SELECT * FROM T_ProdItem WHERE ProdItemCode='6901'", L"PRODITEM_CODEINDEX"},
        {L"SELECT ProdID FROM T_Prod WHERE (SearchCode,ProdID)>('a','b') AND Status='1' ORDER BY SearchCode,ProdID "
         L"LIMIT 1",
         L"PROD_SEARCHINDEX"},
        {L"SELECT ProdID FROM T_Prod WHERE ProdName='绿茶'", L"PROD_NAMEINDEX"},
        {L"SELECT * FROM T_Purchase WHERE CompanyName='s' AND IsSystem=0", L"PUR_COMPNAMEINDEX"},
        {L"SELECT * FROM T_Purchase WHERE CompanyCode='s'", L"PUR_COMPCODEINDEX"},
        {L"SELECT * FROM T_Receipts WHERE CompanyCode='s' AND BillType IN (2,4)", L"RECITEM_COMPCODEINDEX"},
        {L"SELECT * FROM T_ReceiptsMain WHERE CompanyName='s' AND BillType=18", L"RECMAIN_COMPNAMEINDEX"},
        {L"SELECT * FROM T_Sale WHERE BillDate BETWEEN '2023-05-01' AND '2023-05-31' ORDER BY BillDate DESC, BillCode DESC",
         L"SALE_DATEINDEX"},
        {L"SELECT COUNT(*) FROM T_Receipts WHERE AccountID=2", L"RECITEM_ACCOUNTINDEX"},
        {L"Select SaleID from T_Sale where FileKey='k' and FileKey<>''", L"SALE_FILEKEYINDEX"},
        {L"SELECT ID FROM T_ReceiptsMain WHERE FileKey='k' LIMIT 1", L"RECMAIN_FILEKEYINDEX"},
    };
    for (const Case& c : cases) {
        // The plan is text that names the index SQLite chose. Find gives -1 when the name is not
        // in it, for instance because the look-up scans the table.
        const CString plan = QueryPlan(c.lookup);
        EXPECT_NE(plan.Find(c.index), -1) << CString(c.lookup).ToUtf8() << " " << plan.ToUtf8();
    }
    // Up to date: the next opening makes nothing.
    EXPECT_TRUE(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded.empty());
}

// The ledger's unique index of the first layout, led by the row id, is
// dropped when such a database is opened, its rows untouched; a new
// database never has it.
TEST_F(SaleSaveUpgradeTest, TheLedgerIndexLedByTheRowIdIsDropped)
{
    const wchar_t* const kHasIt = L"SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='PROD_STOCK_INDEX'";
    EXPECT_EQ(Scalar(kHasIt), L"0");
    // One row has an empty ProdItemID and the other has i1, so the comparison at the end covers
    // both kinds of ledger row.
    Exec(L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,BillCode,Count) VALUES('p1','','销售出货','XSD1',-2),"
         L"('p1','i1','采购进货','CGD1',5)");
    Exec(L"CREATE UNIQUE INDEX IF NOT EXISTS PROD_STOCK_INDEX ON T_ProdStock(ID,ProdID,ProdItemID,ChangeType);");
    // `upgraded` tells of indexes made, not of those dropped: it stays empty although this call
    // removes PROD_STOCK_INDEX.
    EXPECT_TRUE(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded.empty());
    EXPECT_EQ(Scalar(kHasIt), L"0");
    // The inner SELECT fixes the row order before group_concat joins the rows, so both stock
    // changes, -2 and 5, can be compared as one string.
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdID||'/'||ProdItemID||'/'||ChangeType||'/'||Count,';') FROM "
                     L"(SELECT * FROM T_ProdStock ORDER BY ID)"),
              L"p1//销售出货/-2;p1/i1/采购进货/5");
}

} // namespace
} // namespace vel::testing
