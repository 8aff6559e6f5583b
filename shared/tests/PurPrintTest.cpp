// The print rows of a purchase bill and a purchase order, run in the print
// database: line numbers, quoted names, SKU values, extension defaults.
#include "DBAdapterFixture.h"

#include "PrintDBAdapter.h"
#include "ProgramFolder.h"
#include "SupplierBll.h"

namespace vel::testing {
namespace {

class PurPrintTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // Each test starts with a new print database, so rows printed by an earlier one cannot
        // show up in its result.
        CPrintDBAdapter::RecreatePrintDB(vel::GetProgramFolder() + L"/PrintDB.db");
        SetValue(L"SKUVAL", L"颜色|尺码");
        SetValue(L"_CURUSERNAME", L"老板");
        // O'Neil's bill JHD1 has two lines and an opening line; order CGDD1
        // one line. The shirt's item is red, size L.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Email,InitAmount,CurAmount) VALUES "
             L"(2,'S1','O''Neil','on','139',10,5);"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,Status) VALUES "
             L"('P1','A01','茶','c','111','',1,'1'),('P2','B01','衫','s','111','DFT100',3,'1');"
             L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,Status) VALUES "
             L"('P2','I1','B01-1','DFT100','{\"颜色\":\"红\",\"尺码\":\"L\"}','1');"
             L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,CompanyCode,CompanyName,Remark) VALUES "
             L"(1,'JHD1','2024-03-05','S1','O''Neil','it''s'),(2,'JHD2','2024-03-05','S1','O''Neil','');"
             L"INSERT INTO T_PurchaseList(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdName,ProdPrice,"
             L"ProdDiscountRate,IsSystem) VALUES (1,'JHD1','S1','P1','','茶''叶',10,0.9,0),(1,'JHD1','S1','P2','I1','衫',"
             L"20,1,0),(1,'JHD1','S1','P1','','期初',1,1,1),(2,'JHD2','S1','P1','','期初',1,1,1);"
             L"INSERT INTO T_PurOrderMain(PurID,BillCode,CompanyCode,CompanyName) VALUES (1,'CGDD1','S1','O''Neil');"
             L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,ProdName,"
             L"ProdDiscountRate,IsSystem) VALUES (1,'CGDD1','S1','O''Neil','P2','I1','衫',1,0);");
    }
    // The print database is a single shared instance, so it is closed and then destroyed here. The
    // next SetUp can then recreate its file.
    void TearDown() override
    {
        CPrintDBAdapter::GetInstance()->CloseDB();
        CPrintDBAdapter::DestroyInstance();
        DBAdapterTest::TearDown();
    }
    // Runs the statements in the print database, not in the shop's, and joins the rows of
    // B_PURBILL in the order they were inserted. CompanyMobile alone is guarded against NULL and
    // shows as "-". A NULL in another column would make that row's text NULL, and group_concat
    // would drop the row without a sign.
    CString Printed(const std::vector<CString>& statements)
    {
        CPrintDBAdapter& p = *CPrintDBAdapter::GetInstance();
        for (const CString& s : statements) p.ExecDML(s);
        CppSQLite3Query q = p.ExecQuery(
            L"SELECT group_concat(IndexNo||':'||CompanyName||':'||IFNULL(CompanyMobile,'-')||':'||ProdName||':'||ProdCode||"
            L"':'||printf('%g',ProdDiscountRate)||':'||SKUVal0||SKUVal1||':'||Remark||':'||MakeUserName||':'||CurName||"
            L"printf('%g',ExRate)||':'||printf('%g',CompanyOweAmount),' ') FROM (SELECT * FROM B_PURBILL ORDER BY rowid)");
        return q.eof() ? CString() : CString(q.getStringField(0, L""));
    }
    CSupplierBll bll;
};

TEST_F(PurPrintTest, ABillAndAnOrderPrintTheirLines)
{
    std::vector<CString> statements;
    ASSERT_EQ(bll.MakePurBillPrintData(statements, L"JHD1"), 1);
    // Two printable lines give three statements, one more than the rows.
    EXPECT_EQ(statements.size(), 3u);
    // The rate 0.9 prints as 90, and the amount owed is the opening 10 plus the current 5, so 15.
    // The mobile 139 comes from the customer's Email column. The shirt shows its item code B01-1
    // instead of the product's B01, and its SKU values follow the order of SKUVAL, colour before
    // size. The opening line, marked IsSystem, is left out.
    EXPECT_EQ(Printed(statements), L"1:O'Neil:139:茶'叶:A01:90::it's:老板:1:15 2:O'Neil:139:衫:B01-1:100:红L:it's:老板:1:15");
    statements.clear();
    ASSERT_EQ(bll.MakePurOrderPrintData(statements, L"CGDD1"), 1);
    // The bill's two rows are gone from the table, so printing the order replaces what was printed
    // before. The order was stored without a rate or maker, yet prints 1 and the current user's
    // name.
    EXPECT_EQ(Printed(statements), L"1:O'Neil:-:衫:B01-1:100:红L::老板:1:15");
    // Nothing printable: nothing appended.
    statements = {L"keep"};
    // JHD2 has an opening line and nothing else, so it counts as having nothing to print.
    EXPECT_EQ(bll.MakePurBillPrintData(statements, L"JHD2"), 0);
    // A quote in the number must be taken as part of the text; it finds no order and returns 0
    // like an unknown one.
    EXPECT_EQ(bll.MakePurOrderPrintData(statements, L"O'X"), 0);
    EXPECT_EQ(statements, std::vector<CString>{L"keep"});
}

} // namespace
} // namespace vel::testing
