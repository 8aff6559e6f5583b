// Receivables look-ups on one seeded shop: sale history, bill lines, prepaid
// balance records, debt details, a customer's day on paper and the cashier
// account.
#include "CustomerBLL.h"
#include "DBAdapterFixture.h"
#include "PrintDBAdapter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

class CustLookupTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Seed(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','甲','j'),(1,'C2','乙','y');"
             L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('UX','盒');"
             // Two bills of 甲 on 10 May, one of 乙 on 12 May, and 甲's opening bill.
             L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,DiscountAmount,Copies,GetAmount,"
             L"RecBillGetAmount,OweAmount,BillDate,IsSystem,Remark,UserName) VALUES "
             L"(1,'XSD1','C1','甲',50,1,25,5,20,'2024-05-10',0,'加急','店员'),"
             L"(2,'XSD2','C2','乙',15,1,15,0,0,'2024-05-12',0,'','店员'),"
             L"(3,'QCXSD1','C1','甲',80,1,0,0,80,'2024-01-01',1,'','店员'),"
             L"(4,'XSD4','C1','甲',9,2,18,0,0,'2024-05-11',0,'','店员');"
             L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleContent,SaleSearchCode,ProdSNO,"
             L"SaleDate,SaleShowUnitCode,SaleCount,SaleShowCount,SalePrice,SaleDiscountPrice,SaleAmount,Copies,"
             L"IsSystem,Remark) VALUES "
             L"(1,'XSD1','C1','甲','P1','苹果','pg','SN-7','2024-05-10','UX',2,2,10,10,20,1,0,''),"
             L"(1,'XSD1','C1','甲','P2','香蕉','xj','','2024-05-10','',3,3,10,10,30,1,0,'熟透'),"
             L"(2,'XSD2','C2','乙','P1','苹果','pg','','2024-05-12','',1,1,15,15,15,1,0,''),"
             L"(3,'QCXSD1','C1','甲','P3','期初','qc','','2024-01-01','',1,1,80,80,80,1,1,''),"
             L"(4,'XSD4','C1','甲','P4','梨','l','','2024-05-11','',1,1,9,9,9,2,0,'');"
             // A course card and a box card of 甲, a paid and a free service record.
             L"INSERT INTO T_Prod(ProdID,ProdName,SearchCode,TypeFlag,Status,SKUID) VALUES ('P1','面霜','mc',1,'1','');"
             L"INSERT INTO T_Services(ServiceID,TypeID,ServiceCode,ServiceName) VALUES ('SV1','T1','X1','洗头');"
             L"INSERT INTO T_CustSerCard(CSCID,CustID,SerCardType,BillCode,ProdID,ProdItemID,StartDate,DiscountPrice,"
             L"GetAmount,LastPayAmount,OweAmount,Remark) VALUES "
             L"('K1','C1',1,'FWKK1','SV1','','2024-05-10',100,50,10,40,''),"
             L"('K2','C1',0,'FWKK2','P1','','2024-05-10',60,60,0,0,'');"
             L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID,ServiceID,DiscountPrice,GetAmount,LastPayAmount,"
             L"OweAmount,IsFree,DoneDate,Remark) VALUES "
             L"('R1','FWJL1','C1','','SV1',30,30,0,0,0,'2024-05-10',''),"
             L"('R2','FWJL2','C1','','SV1',0,0,0,0,1,'2024-05-10','');"
             // Repayments of XSD1, XSD2 and the opening bill; a deposit with a
             // gift, and a receipt that paid partly from the balance.
             L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillType,CompanyCode,CompanyName,RecAmount,RecDate,UserName) VALUES "
             L"(1,'SKD1',1,3,'C1','甲',5,'2024-05-11','收银'),(2,'SKD2',2,1,'C2','乙',15,'2024-05-12','收银'),"
             L"(3,'SKD3',3,3,'C1','甲',10,'2024-02-01','收银'),(4,'DJ1',0,17,'C1','甲',-50,'2024-05-01','收银'),"
             L"(5,'SKD5',4,3,'C1','甲',20,'2024-05-13','收银');"
             L"INSERT INTO T_Receipts(ID,RecCode,MainBillID,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
             L"BillAmount,RecAmount,BalanceAmount,FreeAmount,RecDate,Remark) VALUES "
             L"(1,'SKD1',1,1,'XSD1',3,'C1','甲',2,50,5,0,0,'2024-05-11',''),"
             L"(2,'SKD2',2,2,'XSD2',1,'C2','乙',1,15,15,0,0,'2024-05-12',''),"
             L"(3,'SKD3',3,3,'QCXSD1',3,'C1','甲',2,80,10,0,0,'2024-02-01',''),"
             L"(4,'DJ1',4,0,'',17,'C1','甲',2,0,0,-50,-5,'2024-05-01','充值'),"
             L"(5,'SKD5',5,4,'XSD4',3,'C1','甲',2,18,12,8,0,'2024-05-13','现金'),"
             L"(6,'SKD5',5,4,'XSD4',19,'C1','甲',2,18,8,8,0,'2024-05-13','扣余额8.00'),"
             L"(7,'DJ1',4,5,'SKD5',3,'C1','甲',2,0,0,8,0,'2024-05-13','');");
    }

    // Runs the statements; a failing one fails the test with the engine's message.
    void Seed(const wchar_t* sql)
    {
        try {
            Exec(sql);
        } catch (CppSQLite3Exception& e) {
            FAIL() << CString(e.errorMessage()).ToUtf8();
        }
    }

    // The named columns of every row, "a/b" per row, rows joined by ",".
    static CString Rows(CppSQLite3Query q, std::initializer_list<const wchar_t*> columns)
    {
        CString out;
        for (; !q.eof(); q.nextRow()) {
            if (!out.IsEmpty()) out += L",";
            bool first = true;
            for (const wchar_t* c : columns) {
                if (!first) out += L"/";
                out += q.getStringField(c, L"");
                first = false;
            }
        }
        return out;
    }
    CCustomerBLL bll;
};

TEST_F(CustLookupTest, SaleHistoryOfACustomerOrOfAll)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* search;
        const wchar_t* expected; // SaleContent in list order
    } cases[] = {
        {L"甲", L"2024-05-01", L"2024-05-31", L"", L"梨,苹果,香蕉"},
        {L"", L"2024-05-01", L"2024-05-31", L"", L"苹果,梨,苹果,香蕉"},
        {L"", L"2024-05-12", L"2024-05-31", L"", L"苹果"},
        {L"甲", L"2023-01-01", L"2024-12-31", L"", L"梨,苹果,香蕉"}, // never the opening bill
        {L"甲", L"2024-05-01", L"2024-05-31", L"xj", L"香蕉"},        // search code
        {L"甲", L"2024-05-01", L"2024-05-31", L"SN-7", L"苹果"},      // serial number
        {L"甲", L"2024-05-01", L"2024-05-31", L"熟透", L"香蕉"},      // line remark
        {L"甲", L"2024-05-01", L"2024-05-31", L"加急", L"苹果,香蕉"}, // bill remark
        {L"甲", L"2024-05-01", L"2024-05-31", L"XSD4", L"梨"},        // bill code
        {L"O'Neil", L"2024-05-01", L"2024-05-31", L"x' OR '1'='1", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rows(bll.GetCustSaleHistory(c.name, c.from, c.to, c.search), {L"SaleContent"}), c.expected)
            << CString(c.name).ToUtf8() << " " << CString(c.search).ToUtf8();
    }
    EXPECT_EQ(Rows(bll.GetCustSaleHistory(L"甲", L"2024-05-10", L"2024-05-10", L"SN-7"), {L"ShowUnitName"}), L"盒");
}

TEST_F(CustLookupTest, SaleBillsWithTheirLines)
{
    struct Case {
        const char* name;
        vel::SaleLineFilter filter;
        const wchar_t* expected; // BillCode/ProdName/ItemCount/ItemAmount
    } cases[] = {
        {"customer", {.companyName = L"乙"}, L"XSD2/苹果/1/15"},
        {"opening bills", {.opening = 1}, L"QCXSD1/期初/1/80"},
        {"line content", {.content = L"苹果"}, L"XSD2/苹果/1/15,XSD1/苹果/2/20"},
        {"bill code", {.billCode = L"none"}, L""},
        {"a quote in the name", {.companyName = L"乙' OR '1'='1"}, L""},
        {"content inside, no opening bill", {.contentLike = L"果", .opening = 0}, L"XSD2/苹果/1/15,XSD1/苹果/2/20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rows(bll.GetSaleBillItemList(c.filter), {L"BillCode", L"ProdName", L"ItemCount", L"ItemAmount"}),
                  c.expected)
            << c.name;
    }
    // Newest bill first, every line of every bill.
    EXPECT_EQ(Rows(bll.GetSaleBillItemList({}), {L"BillCode"}), L"XSD2,XSD4,XSD1,XSD1,QCXSD1");
    // The dates of a bill count at both ends.
    const CString from = Scalar(L"SELECT BillDate FROM T_Sale WHERE BillCode='XSD2'");
    EXPECT_EQ(Rows(bll.GetSaleBillItemList({.dateFrom = from, .dateTo = from}), {L"BillCode"}), L"XSD2");
}

TEST_F(CustLookupTest, BalanceRecordsOnePerReceipt)
{
    using Filter = CCustomerBLL::PartnerRecordFilter;
    struct Case {
        const char* name;
        Filter filter;
        const wchar_t* expected; // RecCode/BalanceAmount/Remark/UserName by date
    } cases[] = {
        // The deposit shows amount and gift as one negative figure, the
        // receipt the part paid from the balance; the line that used the
        // deposit up and the plain repayments show nothing.
        {"all", {}, L"DJ1/-55/充值/收银,SKD5/8/扣余额8.00/收银"},
        {"money put on", {.balanceMoves = -1}, L"DJ1/-55/充值/收银"},
        {"balance moved", {.companyCode = L"C1", .balanceMoves = 1}, L"DJ1/-55/充值/收银,SKD5/8/扣余额8.00/收银"},
        {"other customer", {.companyName = L"乙"}, L""},
        {"a code that is empty is compared", {.companyCode = L""}, L""},
        {"a quote in the name", {.companyName = L"乙' OR '1'='1"}, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rows(bll.GetBalanceRecordList(c.filter), {L"RecCode", L"BalanceAmount", L"Remark", L"UserName"}),
                  c.expected)
            << c.name;
    }
}

TEST_F(CustLookupTest, DebtDetailsOwedBillsAndRepayments)
{
    using Filter = CCustomerBLL::PartnerRecordFilter;
    struct Case {
        Filter filter;
        int onlyUnpaid;
        const wchar_t* expected; // BillCode BillType OweType IsSystem
    } cases[] = {
        // Opening bill and its repayment first; the free service record never.
        {{.companyCode = L"C1"}, 0,
         L"QCXSD1/欠/1/1,QCXSD1/还/0/1,FWJL1/欠/3/0,FWKK1/欠/2/0,FWKK2/欠/2/0,XSD1/欠/1/0,XSD1/还/0/0,XSD4/欠/1/0,"
         L"XSD4/还/0/0,XSD4/还/0/0"},
        // Only what still owes; repayments of bills paid in full drop out.
        {{.companyCode = L"C1"}, 1, L"QCXSD1/欠/1/1,QCXSD1/还/0/1,FWKK1/欠/2/0,XSD1/欠/1/0,XSD1/还/0/0"},
        {{.companyName = L"乙"}, 0, L"XSD2/欠/1/0,XSD2/还/0/0"},
        {{.companyName = L"乙"}, 1, L""},
        {{.companyCode = L"C1", .companyName = L"乙"}, 0, L""},
        {{.companyName = L"乙' OR '1'='1"}, 0, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rows(bll.GetCustDebtDetails(c.filter, c.onlyUnpaid), {L"BillCode", L"BillType", L"OweType", L"IsSystem"}),
                  c.expected)
            << c.filter.companyCode.value_or(L"-") << c.filter.companyName.value_or(L"-") << c.onlyUnpaid;
    }
    // A sale bill counts its copies; a repayment its own line.
    EXPECT_EQ(Rows(bll.GetCustDebtDetails({.billCode = L"XSD4"}, 0), {L"BillAmount", L"RecAmount", L"UserName"}),
              L"18/18/店员,18/12/收银,18/8/收银");
}

TEST_F(CustLookupTest, ADaysPrintRows)
{
    struct Case {
        const wchar_t* code;
        const wchar_t* date;
        const wchar_t* expected; // ProdName/ItemCount/RecAmount
    } cases[] = {
        // Sale lines, box card (product), course card and paid service record
        // (service); received = 25+5 on the bill, 50+10 and 60 on the cards,
        // 30 on the record.
        {L"C1", L"2024-05-10",
         L"苹果/2/180.00,香蕉/3/180.00,洗头/1/180.00,面霜/1/180.00,洗头/1/180.00"},
        {L"C1", L"2024-05-11", L"梨/1/18.00"},
        {L"C2", L"2024-05-10", L""},
        {L"C1", L"2024-01-01", L""}, // opening bills are not printed
    };
    for (const Case& c : cases) {
        CString rows = Rows(bll.GetCustDayPrintData(c.code, c.date), {L"ProdName", L"ItemCount", L"RecAmount"});
        // Rows of one bill code keep the query's order; compare as a set.
        auto sorted = [](CString s) {
            std::vector<std::wstring> parts;
            int pos = 0;
            for (CString t = s.Tokenize(L",", pos); !t.IsEmpty(); t = s.Tokenize(L",", pos)) parts.push_back(t.GetString());
            std::sort(parts.begin(), parts.end());
            return parts;
        };
        EXPECT_EQ(sorted(rows), sorted(c.expected)) << CString(c.code).ToUtf8() << CString(c.date).ToUtf8();
    }
}

TEST_F(CustLookupTest, CashierAccount)
{
    struct Case {
        const wchar_t* setup;
        int result;
        const wchar_t* id;
        const wchar_t* name;
    } cases[] = {
        {L"UPDATE T_Account SET IsPOS=0", 0, L"", L""},
        {L"INSERT INTO T_Account(AccID,AccName,IsPOS,Status) VALUES (7,'收银台',1,1)", 0, L"", L""}, // disabled
        {L"UPDATE T_Account SET Status=0 WHERE AccID=7", 1, L"7", L"收银台"},
    };
    for (const Case& c : cases) {
        Exec(c.setup);
        CString id = L"x", name = L"x";
        EXPECT_EQ(bll.GetPOSAccount(id, name), c.result) << CString(c.setup).ToUtf8();
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(name, c.name);
    }
}

using EditorLookupTest = DBAdapterTest;

TEST_F(EditorLookupTest, TemplateValuesByIdAndType)
{
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('S9','衣服','颜色|尺码',1),('S9','卡','10|30|100',3),"
         L"('S9','卡','旧',3)");
    struct Case {
        const wchar_t* id;
        int type;
        const wchar_t* expected;
    } cases[] = {
        {L"S9", 1, L"颜色|尺码"}, {L"S9", 3, L"10|30|100"}, {L"S9", 2, L""}, {L"S8", 1, L""}, {L"S9' OR '1'='1", 1, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db().GetSKUValue(c.id, c.type), c.expected) << CString(c.id).ToUtf8() << c.type;
}

TEST_F(EditorLookupTest, PrintTemplatesOfAFunction)
{
    Exec(L"INSERT INTO T_RptList(FuncName,RptName,RptTName,RptSetVal) VALUES ('FTEST01','快递单A','R_EXPRESSBILL',''),"
         L"('FTEST01','快递单B','R_EXPRESSBILL','')");
    const Json::Value list = CPrintDBAdapter::GetRptList(L"FTEST01");
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["RptName"].asString(), "快递单A");
    EXPECT_EQ(list[1]["RptName"].asString(), "快递单B");
    EXPECT_EQ(list[1]["RptTName"].asString(), "R_EXPRESSBILL");
    // The seeded catalogue answers as well; an unknown function has none.
    EXPECT_GE(CPrintDBAdapter::GetRptList(L"FKHXSBB01").size(), 1u);
    EXPECT_TRUE(CPrintDBAdapter::GetRptList(L"NOFUNC").isNull());
    EXPECT_TRUE(CPrintDBAdapter::GetRptList(L"x' OR '1'='1").isNull());
}

} // namespace
} // namespace vel::testing
