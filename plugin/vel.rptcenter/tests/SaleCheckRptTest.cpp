// The sales settlement report: its lines and settlement prices, the range
// checks, the export, and the submission of its file to the mobile-report
// service.
#include "RptShopFixture.h"
#include "RptTestFixture.h"

#include "ExportUi.h"
#include "MobServiceStandIn.h"
#include "SaleCheckRptDlg.h"
#include "SpreadsheetFile.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <set>
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace vel::testing {
namespace {

constexpr const char* kUploadPath = "/velhubMob/pcUpload";

// Binary mode keeps line ends and any leading mark as they are on disk, so the result can be
// compared byte for byte with an upload. A file that can't be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens the report centre on the settlement report over a shop that holds just the basics and the
// sales, so a test can work out every line by hand. The save dialog and the shell are replaced by
// functions; the server starts only when a test calls Server().
class SaleCheckRptTest : public RptWindowTest {
protected:
    void SetUp() override
    {
        RptWindowTest::SetUp();
        // The tests read the text argument of command 100, which the base fixture's list of text
        // commands doesn't include.
        m_plugMain->m_textCommands.push_back(100);
        CRptShop shop;
        // The && matters: the sales are written only once the basics they refer to are in place,
        // and Error() then tells which writer refused.
        ASSERT_TRUE(shop.Basics() && shop.Sales()) << shop.Error().ToUtf8();
        // Wholesale and purchase prices are set apart from the retail ones, so that each price
        // choice gives its own total and a mixed-up choice can't pass unnoticed.
        Exec(L"UPDATE T_Prod SET WholeSalePrice=9 WHERE ProdID='P1'");
        Exec(L"UPDATE T_ProdItem SET WholeSalePrice=40,InPrice=30 WHERE ProdID='P2'");
        m_dlg = OpenCentre();
        ASSERT_NE(nullptr, m_dlg);
        // The page exists only after ShowReport, so CurrentPage() is asked afterwards; the cast
        // also proves that this code leads to the settlement page.
        m_dlg->ShowReport(L"FXSJSBJ");
        m_page = dynamic_cast<CSaleCheckRptDlg*>(m_dlg->CurrentPage());
        ASSERT_NE(nullptr, m_page);
        std::filesystem::create_directories(Path("export"));
        // Stands in for the user accepting the proposed file name: the file goes to the export
        // folder under that name, and m_saved keeps the full path for the test to open. The
        // function captures this fixture, so it must not outlive it.
        CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
            path = CString(Path("export").c_str()) + L"/" + def;
            m_saved = path.ToUtf8();
            return 1;
        };
        // By the ShellExecute convention a value above 32 means success, so 42 reports the file as
        // opened without starting a program.
        CExportUi::shellOpen = [](const CString&) -> INT_PTR { return 42; };
    }
    // The two hooks are static and one of them captures this object, so they are cleared first.
    // The server goes before the windows are closed, and the server addresses are read again last,
    // for the next test.
    void TearDown() override
    {
        CExportUi::saveDialog = nullptr;
        CExportUi::shellOpen = nullptr;
        m_server.reset();
        RptWindowTest::TearDown();
        CVelServerUrlEx::LoadSettings();
    }
    // Sets the two date pickers at midnight and does no more: the list keeps its old rows until
    // Query() is called.
    void Range(int y1, int m1, int d1, int y2, int m2, int d2)
    {
        m_page->From().SetTime(COleDateTime(y1, m1, d1, 0, 0, 0));
        m_page->To().SetTime(COleDateTime(y2, m2, d2, 0, 0, 0));
    }
    void May() { Range(2024, 5, 1, 2024, 5, 31); }
    // "统计(&Q)" clicked as a user does.
    void Query()
    {
        // An earlier tip is removed first, so that what ToolTipText() finds afterwards can only
        // come from this click.
        CVelToolTips::DestroyInstance();
        ClickButton(m_page, CSaleCheckRptDlg::IDC_QUERY);
    }
    // Waits for the page to settle before the click, since a test may submit right after a query.
    // The ASSERT leaves just this helper; the calling test goes on.
    void Submit()
    {
        CVelToolTips::DestroyInstance();
        ASSERT_TRUE(PumpUntilSettled(m_page->GetSafeHwnd()));
        ClickButton(m_page, CSaleCheckRptDlg::IDC_SUBMIT);
    }
    // Reads the cells as shown, up to the first padding column, so a row can be indexed with the
    // COL_ constants. The total row is not among them; tests read it through GetSumText.
    std::vector<std::vector<CString>> ListRows()
    {
        std::vector<std::vector<CString>> rows;
        CVelListCtrlBase& list = m_page->List();
        for (int r = 0; r < list.GetItemCount(); ++r) {
            std::vector<CString>& row = rows.emplace_back();
            for (int c = 0; c < CSaleCheckRptDlg::COL_PAD1; ++c) row.push_back(list.GetItemText(r, c));
        }
        return rows;
    }
    // A current cloud account and the shop of the mobile-report service.
    void CloudAccount(const wchar_t* user, const wchar_t* shop)
    {
        // The old accounts go first, which leaves exactly one row, the current one, however often
        // a test calls this.
        Exec(L"DELETE FROM t_CloudUser");
        // "secret" as Base64.
        db().ExecBound(L"INSERT INTO t_CloudUser(UserName,Password,IsCurrent) VALUES (?,'c2VjcmV0',1)", {CString(user)});
        // The shop name is kept in the client's INI settings, not in the database beside the
        // account, so the two can be missing independently.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", shop);
    }
    // A second call replaces the server, and its request counts start again from zero.
    void Server()
    {
        m_server = std::make_unique<StandInServer>();
        UseMobServer(*m_server);
    }
    // The folder may not exist before the first settlement file is written; that counts as no
    // files. The order of the result is whatever the directory gives, so tests must not rely on
    // it.
    std::vector<std::filesystem::path> SettleFiles()
    {
        std::vector<std::filesystem::path> out;
        if (std::filesystem::is_directory(Path("SCData")))
            for (const auto& e : std::filesystem::directory_iterator(Path("SCData"))) out.push_back(e.path());
        return out;
    }
    // The empty default makes "never submitted" and "cleared by a test" look alike.
    CString LastSubmit() { return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTUPSALECHECKRPT", L""); }
    // Written in the form the page is expected to read back, so it can be planted as the time of
    // an earlier submit.
    static CString MinutesAgo(int minutes)
    {
        return (COleDateTime::GetCurrentTime() - COleDateTimeSpan(0, 0, minutes, 0)).Format(L"%Y-%m-%d %H:%M:%S");
    }

    CRptCenterMainDlg* m_dlg = nullptr;
    CSaleCheckRptDlg* m_page = nullptr;
    std::unique_ptr<StandInServer> m_server;
    std::string m_saved;
};

// Runs one range under each price choice. The quantities stay at 4 of P1 and 3 of P2, so the
// totals differ by price alone.
TEST_F(SaleCheckRptTest, TheSettlementPriceFollowsTheShopsChoice)
{
    // P1's cost changed before and after the end of May; P2 has no cost row.
    Exec(L"DELETE FROM T_ProdCost");
    // With 31 May as the end date, 7.5 is the latest cost that applies: 6.5 is older, and the 99
    // of 3 June would show at once if later changes were taken in. P2 has no row left and falls
    // back to its retail 55.
    Exec(L"INSERT INTO T_ProdCost(ChangeDate,ProdID,ProdItemID,Price) VALUES "
         L"('2024-05-02','P1','',6.5),('2024-05-20','P1','',7.5),('2024-06-03','P1','',99)");
    // Worked totals: wholesale 4x9 + 3x40 = 156, cost 4x7.5 + 3x55 = 195, purchase 4x6 + 3x30 =
    // 114.
    struct Case {
        const wchar_t* choice;
        const wchar_t* p1;     // P1's settlement price
        const wchar_t* p2;     // P2's (items I1 and I2)
        const wchar_t* total;  // the settlement amounts' sum
    } cases[] = {
        {L"0", L"12.00", L"55.00", L"213.00"},  // retail: 4x12 + 2x55 + 1x55
        {L"1", L"9.00", L"40.00", L"156.00"},   // wholesale
        {L"3", L"7.50", L"55.00", L"195.00"},   // cost at the end date, else retail
        {L"2", L"6.00", L"30.00", L"114.00"},   // purchase
    };
    May();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.choice).ToUtf8());
        // The choice is saved before the query and the page is not reopened, so each query has to
        // read the setting afresh.
        ASSERT_TRUE(db().SaveSysSetting(L"SaleCheckRptPrice", c.choice));
        Query();
        const auto rows = ListRows();
        ASSERT_EQ(3u, rows.size());
        // Both items of P2 carry the same price under every choice, so the product name is enough
        // to pick the expected figure.
        for (const auto& row : rows)
            EXPECT_EQ(CString(row[CSaleCheckRptDlg::COL_NAME] == L"绿茶" ? c.p1 : c.p2),
                      row[CSaleCheckRptDlg::COL_CHECK_PRICE]);
        EXPECT_EQ(CString(c.total), m_page->List().GetSumText(CSaleCheckRptDlg::COL_CHECK_AMOUNT));
    }
}

TEST_F(SaleCheckRptTest, TheListShowsTheRangesLinesWithoutOpeningBills)
{
    // An opening-balance line inside the range never shows.
    Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleDate,SaleCount,"
         L"SaleAmount,SaleDiscountPrice,Copies) VALUES (0,'QCXSD0001','C1','顾客甲','P1','','2024-05-15',7,70,10,1)");
    May();
    Query();
    const auto rows = ListRows();
    // The opening line would make a fourth row, and would raise the count from 7 to 14 and the
    // amount from 203 to 273; the totals below check that it is missing there too.
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(L"1", rows[0][0]);
    EXPECT_EQ(L"绿茶", rows[1][CSaleCheckRptDlg::COL_NAME]);
    EXPECT_EQ(L"A01", rows[1][CSaleCheckRptDlg::COL_CODE]);
    // A SKU product shows its SKU text before its code.
    EXPECT_NE(-1, rows[0][CSaleCheckRptDlg::COL_CODE].Find(L"红"));
    EXPECT_NE(-1, rows[0][CSaleCheckRptDlg::COL_CODE].Find(L"B01-1"));
    for (const auto& row : rows) EXPECT_NE(0, row[CSaleCheckRptDlg::COL_BILL].Find(L"QCXSD"));
    CVelListCtrlBase& list = m_page->List();
    EXPECT_EQ(L"合计", list.GetSumText(CSaleCheckRptDlg::COL_NO));
    // Only the first four characters are compared, 2 + 4 + 1 = 7 with two decimals, so further
    // decimals in the count column would not matter.
    EXPECT_EQ(L"7.00", list.GetSumText(CSaleCheckRptDlg::COL_COUNT).Left(4));
    EXPECT_EQ(L"203.00", list.GetSumText(CSaleCheckRptDlg::COL_AMOUNT)); // 2x50 + 4x12 + 1x55
    Picture(m_dlg->GetSafeHwnd(), "sale_check_report.png");
}

TEST_F(SaleCheckRptTest, ALongListShowsEachLineAgainAfterScrollingAway)
{
    // More lines than the list keeps made at once: rows read early are
    // dropped and made again from the kept lines.
    constexpr int kMore = 1500;
    // The lines need a bill that exists, because lines without one are left out of the report. A
    // discount rate of 1 leaves the amounts as written.
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,DiscountRate,IsSystem) VALUES (90000,'XS-LONG','2024-05-10',1,0)");
    // Makes the lines in one statement, numbered by i: bill XS00001 with count 1 and amount 12, up
    // to XS01500 with count 1500 and amount 18000. The 1500 in the text must stay equal to kMore.
    Exec(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1500)"
         L" INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleDate,SaleCount,"
         L"SaleAmount,SaleDiscountPrice,Copies) SELECT 90000,printf('XS%05d',i),'C1','顾客甲','P1','','2024-05-10',i,i*12,12,1"
         L" FROM n");
    May();
    Query();
    // Reading every row from top to bottom is what pushes the first ones out of the list's store;
    // the check after the loop depends on it.
    const auto first = ListRows();
    ASSERT_EQ(3u + kMore, first.size());
    for (int k = 1; k <= kMore; ++k) {
        // The shop's own three lines come first, so line k sits at index 2 + k and shows number 3
        // + k: XS00001 is at index 3 with number 4.
        const auto& row = first[static_cast<size_t>(2 + k)];
        CString bill, no;
        bill.Format(L"XS%05d", k);
        no.Format(L"%d", 3 + k);
        ASSERT_EQ(no, row[CSaleCheckRptDlg::COL_NO]);
        ASSERT_EQ(bill, row[CSaleCheckRptDlg::COL_BILL]);
        ASSERT_EQ(L"绿茶", row[CSaleCheckRptDlg::COL_NAME]);
        // wcstol stops at the decimal point, so the number of decimals is left open, while a wrong
        // or grouped whole part would still fail.
        ASSERT_EQ(k, std::wcstol(row[CSaleCheckRptDlg::COL_COUNT].GetString(), nullptr, 10));
        ASSERT_EQ(k * 12, std::wcstol(row[CSaleCheckRptDlg::COL_AMOUNT].GetString(), nullptr, 10));
    }
    // The first rows were dropped while the rest were read: made again alike.
    CVelListCtrlBase& list = m_page->List();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < CSaleCheckRptDlg::COL_PAD1; ++c)
            EXPECT_EQ(first[static_cast<size_t>(r)][static_cast<size_t>(c)], list.GetItemText(r, c));
    // The sum of 1 to 1500 is 1500 x 1501 / 2 = 1125750, and the shop's own lines add 7. The total
    // therefore covers rows that are not held at the moment.
    EXPECT_EQ(L"1125757", list.GetSumText(CSaleCheckRptDlg::COL_COUNT).SpanExcluding(L"."));
}

// Tries the range check at its limits, first through the query and then through the submit, which
// must refuse with the same words.
TEST_F(SaleCheckRptTest, TheRangeMustRunForwardAndSpanAtMostSixtyDays)
{
    // The limit applies to the difference of the dates: 1 April to 31 May is 60 days apart and
    // passes, although it covers 61 calendar days, and 1 June is one too many. That range brings a
    // fourth row, a sale from April.
    struct Case {
        const char* what;
        int from[3], to[3];
        const wchar_t* tip; // empty: accepted
        size_t rows;
    } cases[] = {
        {"backwards", {2024, 5, 31}, {2024, 5, 1}, L"时间范围选择有误，开始日期不能大于截止日期！", 0},
        {"sixty days", {2024, 4, 1}, {2024, 5, 31}, L"", 4},
        {"sixty-one days", {2024, 4, 1}, {2024, 6, 1}, L"销售结算报表日期范围不能超过60天，请减少时间范围！", 0},
        {"one day", {2024, 5, 10}, {2024, 5, 10}, L"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Range(c.from[0], c.from[1], c.from[2], c.to[0], c.to[1], c.to[2]);
        Query();
        EXPECT_EQ(CString(c.tip), ToolTipText());
        EXPECT_EQ(c.rows, ListRows().size());
        // The submit checks the same range before anything is written or sent.
        CloudAccount(L"boss", L"总店");
        // A new server for each case keeps the count below free of what an accepted range sent
        // before.
        Server();
        Submit();
        if (*c.tip) {
            EXPECT_EQ(CString(c.tip), ToolTipText());
            EXPECT_EQ(0, m_server->Count(kUploadPath));
        }
        // An accepted range may have stored a submit time. Left there, it would make the next case
        // meet the half-hour wait instead of the range check.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPSALECHECKRPT", L"");
        m_server.reset();
    }
}

// Compares the whole file as one string, so key order, spacing, number format and the text form of
// every value are fixed by it.
TEST_F(SaleCheckRptTest, TheSettlementFileHoldsTheLinesCompactInKeyOrder)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    CString message;
    // Calls the writer directly, without the page; "0" is the retail choice, so the settlement
    // prices are 55 and 12.
    const CString path = CRptCenterBLL::MakeSaleCheckJsonFile(L"0", L"2024-05-01", L"2024-05-31", message);
    ASSERT_FALSE(path.IsEmpty()) << message.ToUtf8();
    const auto files = SettleFiles();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(".json", files[0].extension().string());
    const std::string bytes = ReadFile(files[0]);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_NE("\xEF\xBB\xBF", bytes.substr(0, 3)) << "no byte-order mark";
    // One time for every line.
    std::smatch m;
    // The time can't be known beforehand, so it is taken from the first item and then expected in
    // every other one; items stamped at different seconds would fail.
    ASSERT_TRUE(std::regex_search(bytes, m, std::regex("\"CheckDate\":\"([0-9: -]{19})\"")));
    const std::string when = m[1];
    std::string expected = "{\"EndDate\":\"2024-05-31\",\"Items\":[";
    // Values stand as the file writes them, without trailing zeros. The first line tells the two
    // prices apart: sold 2 at 50 for 100, but settled at 55 for 110.
    struct Line {
        const char *code, *count, *id, *item, *name, *amount, *price, *check, *checkAmount, *sku;
    } lines[] = {
        {"B01-1", "2", "P2", "I1", "衬衫", "100", "50", "55", "110", "红"},
        {"A01", "4", "P1", "", "绿茶", "48", "12", "12", "48", ""},
        {"B01-2", "1", "P2", "I2", "衬衫", "55", "55", "55", "55", "蓝"},
    };
    // Bill numbers are given by the program's own writers, so they are fetched rather than written
    // here. The ID order is the order of the items in the file, and the loop walks both in step.
    Exec(L"CREATE TABLE X_Bills AS SELECT SaleBillCode,SaleDate,CompanyName FROM T_SaleList "
         L"WHERE SaleDate>='2024-05-01' ORDER BY ID");
    CppSQLite3Query bills = db().ExecQuery(L"SELECT * FROM X_Bills");
    bool first = true;
    for (const Line& l : lines) {
        ASSERT_FALSE(bills.eof());
        if (!first) expected += ",";
        first = false;
        expected += std::string("{\"BillCode\":\"") + bills.getStringField(0).ToUtf8() + "\",\"BillDate\":\"" +
                    bills.getStringField(1).ToUtf8() + "\",\"CheckAmount\":\"" + l.checkAmount +
                    "\",\"CheckDate\":\"" + when + "\",\"CheckPrice\":\"" + l.check + "\",\"CustName\":\"" +
                    bills.getStringField(2).ToUtf8() + "\",\"ProdCode\":\"" + l.code + "\",\"ProdCount\":\"" +
                    l.count + "\",\"ProdID\":\"" + l.id + "\",\"ProdItemID\":\"" + l.item + "\",\"ProdName\":\"" +
                    l.name + "\",\"Remark\":\"\",\"SKUVal\":\"" + l.sku + "\",\"SaleAmount\":\"" + l.amount +
                    "\",\"SalePrice\":\"" + l.price + "\",\"UnitName\":\"" +
                    Scalar(L"SELECT UnitName FROM T_Unit WHERE UnitID='111'").ToUtf8() + "\"}";
        bills.nextRow();
    }
    expected += "],\"ShopName\":\"总店\",\"StartDate\":\"2024-05-01\"}";
    EXPECT_EQ(expected, bytes);

    // A range without lines writes nothing.
    message.Empty();
    // No path and a message is how the writer says there is nothing to report; the count of one
    // file afterwards shows that no empty file was left behind.
    EXPECT_TRUE(CRptCenterBLL::MakeSaleCheckJsonFile(L"0", L"2023-01-01", L"2023-01-31", message).IsEmpty());
    EXPECT_EQ(L"没有销售结算报表数据！", message);
    EXPECT_EQ(1u, SettleFiles().size());
}

// Products whose rows in the product list view repeat or are missing, and
// lines that meet them: the report's rows must be those of the statement
// through the view, line for line, for every price choice.
class SaleCheckRowsTest : public SaleCheckRptTest {
protected:
    void SetUp() override
    {
        SaleCheckRptTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the statements below would run on a half-made fixture.
        if (HasFatalFailure()) return;
        // Q3 names a unit that is in neither row, which gives the report a product without a unit
        // name.
        Run(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('QU1','瓶'),('QU2','件')");
        // Two category rows under one id, two SKU template rows under one id
        // (and a common-value row that is no template).
        Run(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,SortID,Remark) VALUES "
             L"(0,'QT1','水','0',9,'水'),(0,'QT1','水饮','0',10,'水饮'),(0,'QT2','鞋','0',11,'鞋')");
        Run(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('QS1','模版','颜色',1),('QS1','模版二','颜色',1),"
             L"('QS1','常用','红',0),('QS2','模版','尺码',1)");
        Run(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,SalePrice,WholeSalePrice,"
             L"InPrice,Status) VALUES "
             L"('Q1','QA1','矿泉水','ksq','QT1','QU1','',2.5,2,1.25,'1'),"       // two category rows
             L"('Q2','QB1','球鞋','qx','QT2','QU2','QS1',300,250,150,'1'),"      // two template rows
             L"('Q3','QC1','毛巾','mj',NULL,'QNONE','0',3.25,NULL,1,'1'),"       // no unit, SKU id 0
             L"('Q4','QD1','帽子','mz','QT2','QU1','QS2',40,35,20,'1')");         // SKU product without items
        // The gaps are spread over the price choices: QI1 has no wholesale price, QI2 neither a
        // retail nor a purchase price, so each of these choices meets an empty value.
        Run(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,SalePrice,WholeSalePrice,InPrice,"
             L"Status) VALUES ('Q2','QI1','QB1-1','QS1','{\"颜色\":\"白\"}',310,NULL,155,'1'),"
             L"('Q2','QI2','QB1-2','QS1','{\"颜色\":\"黑\"}',NULL,260,NULL,'1')");
        // The bills get their SaleID from the database, so the lines below look it up by BillCode.
        // The 0.8 on QX1 puts a real discount among the compared rows.
        Run(L"INSERT INTO T_Sale(BillCode,BillType,BillDate,DiscountRate) VALUES ('QX1',1,'2024-05-12',0.8),"
             L"('QX2',1,'2024-05-13',1)");
        // Lines out of date order (ID order is the report's), one of a deleted
        // product, one naming no item of a product with items, one with no
        // item at all, one of no bill, one on the last day late, and an
        // opening bill's line.
        Run(L"INSERT INTO T_SaleList(CompanyCode,SaleID,SaleBillCode,CompanyName,SaleCode,SaleItemID,SaleDate,"
             L"SaleCount,SaleAmount,SaleDiscountPrice,Copies) VALUES "
             L"('C',(SELECT SaleID FROM T_Sale WHERE BillCode='QX1'),'QX1','顾客甲','Q2','QI1','2024-05-20',2,620,310,1),"
             L"('C',(SELECT SaleID FROM T_Sale WHERE BillCode='QX1'),'QX1','顾客甲','Q1','','2024-05-12',3,7.5,2.5,2),"
             L"('C',(SELECT SaleID FROM T_Sale WHERE BillCode='QX1'),'QX1','顾客甲','Q2','QI2','2024-05-02 09:15:00',1,"
             L"333.333,333.333,1),"
             L"('C',(SELECT SaleID FROM T_Sale WHERE BillCode='QX2'),'QX2',NULL,'QGONE','','2024-05-14',1.5,30,20,1),"
             L"('C',(SELECT SaleID FROM T_Sale WHERE BillCode='QX2'),'QX2','顾客乙','Q2','','2024-05-14',1,300,300,1),"
             L"('C',(SELECT SaleID FROM T_Sale WHERE BillCode='QX2'),'QX2','顾客乙','Q1',NULL,'2024-05-14',1,2.5,2.5,1),"
             L"('C',9999,'QX3','顾客乙','Q3','','2024-05-15',0.333,1.08,3.25,3),"
             L"('C',(SELECT SaleID FROM T_Sale WHERE BillCode='QX2'),'QX2','顾客乙','Q4','','2024-05-31 23:30:00',1,40,40,1),"
             L"('C',0,'QCXSD0009','顾客乙','Q1','','2024-05-16',9,9,1,1)");
        // Two changes on one date (the later one counts), one after the
        // range, one without a price, and one of the deleted product.
        Run(L"INSERT INTO T_ProdCost(ChangeDate,ProdID,ProdItemID,Price) VALUES ('2024-05-20','Q1','',1.1),"
             L"('2024-05-20','Q1','',1.2),('2024-06-02','Q1','',9),('2024-05-01','Q2','QI1',NULL),"
             L"('2024-05-01','QGONE','',4),('2024-05-01','Q4','',21.5)");
    }
    // A statement of the fixture, its failure told.
    void Run(const wchar_t* sql)
    {
        // Turns a database exception into a test failure that shows the statement. FAIL() leaves
        // only this function; the statements after it still run.
        try {
            db().m_db.execDML(sql);
        } catch (CppSQLite3Exception& e) {
            FAIL() << CString(e.errorMessage()).ToUtf8() << " in " << CString(sql).ToUtf8();
        }
    }
    using Rows = std::vector<std::vector<std::string>>;
    // The rows of the statement through the view.
    static Rows ViewRows(const wchar_t* choice)
    {
        // This is the reference side: the plain query through the product view, over May, with
        // every field kept as raw text.
        Rows rows;
        CppSQLite3Query q = CRptCenterBLL::GetSaleCheckData(choice, L"2024-05-01", L"2024-05-31");
        std::vector<std::string> names = q.fieldNamesUtf8();
        // Rows are compared by position and indexed with the SC_ constants, so the column order of
        // the query has to match kSaleCheckFields before any value means something.
        EXPECT_EQ(std::vector<std::string>(std::begin(CRptCenterBLL::kSaleCheckFields),
                                           std::end(CRptCenterBLL::kSaleCheckFields)),
                  names);
        std::vector<std::string_view> bytes;
        for (; !q.eof(); q.nextRow()) {
            // The bytes are views into the current row of the query, so they are copied into
            // strings before nextRow() moves on.
            q.getRowBytes(bytes);
            rows.emplace_back(bytes.begin(), bytes.end());
        }
        return rows;
    }
    static Rows ReadRows(const wchar_t* choice)
    {
        // The faster-looking equality of two Rows is ordered: the reader must hand over the same
        // rows in the same order as the query, repeats included. Each row is copied inside the
        // callback because it is lent for that call.
        Rows rows;
        EXPECT_TRUE(CRptCenterBLL::ReadSaleCheckRows(choice, L"2024-05-01", L"2024-05-31",
                                                     [&](const CRptCenterBLL::SaleCheckRow& row) {
                                                         rows.emplace_back(row.begin(), row.end());
                                                     }));
        return rows;
    }
    static size_t RowsOf(const Rows& rows, const char* prod, const char* item)
    {
        // An item that is NULL in the database reads as empty text here, so asking for "" counts
        // both kinds of line.
        return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [&](const std::vector<std::string>& r) {
            return r[CRptCenterBLL::SC_PROD_ID] == prod && r[CRptCenterBLL::SC_PROD_ITEM_ID] == item;
        }));
    }
};

TEST_F(SaleCheckRowsTest, TheRowsAreThoseOfTheStatementThroughTheProductView)
{
    for (const wchar_t* choice : {L"0", L"1", L"3", L"2"}) {
        SCOPED_TRACE(CString(choice).ToUtf8());
        const Rows expected = ViewRows(choice);
        // The fixture holds what it is meant to: repeated rows and lines
        // the view has no row for.
        ASSERT_EQ(3u, RowsOf(expected, "Q1", "")); // twice for its categories, once with no item
        // A single line sells QI1, and the two template rows under QS1 double it.
        ASSERT_EQ(2u, RowsOf(expected, "Q2", "QI1"));
        // The product no longer exists, yet its line must still appear once, with whatever the
        // line itself holds.
        ASSERT_EQ(1u, RowsOf(expected, "QGONE", ""));
        EXPECT_EQ(expected, ReadRows(choice));
    }
}

// A line whose bill is gone (QX3) is left out, as the other sales reports
// leave it; the line is there to be left out.
TEST_F(SaleCheckRowsTest, ALineWhoseBillIsGoneIsLeftOut)
{
    // Makes sure that no bill was given the number 9999; otherwise QX3 would have a bill and the
    // test would prove nothing.
    ASSERT_EQ(0, db().ExecForScalarInt(L"SELECT COUNT(*) FROM T_Sale WHERE SaleID=9999"));
    // Counts ten lines: the shop's three of May and seven of the nine added here. QX3 and the
    // opening line drop out, while the one at 23:30 on 31 May stays in, because the upper bound is
    // the start of the next day.
    const int lines = db().ExecForScalarInt(
        L"SELECT COUNT(*) FROM T_SaleList L JOIN T_Sale S ON S.SaleID=L.SaleID WHERE L.SaleDate>='2024-05-01' AND "
        L"L.SaleDate<'2024-06-01' AND SUBSTR(L.SaleBillCode,1,5)<>'QCXSD'");
    for (const wchar_t* choice : {L"0", L"3"}) {
        SCOPED_TRACE(CString(choice).ToUtf8());
        for (const Rows& rows : {ViewRows(choice), ReadRows(choice)}) {
            std::set<std::string> bills;
            for (const auto& r : rows) bills.insert(r[CRptCenterBLL::SC_BILL_CODE]);
            EXPECT_EQ(0u, bills.count("QX3"));
            // An empty result would pass the check for QX3 just as well, so the rest of the bills
            // must be there.
            EXPECT_FALSE(bills.empty());
        }
    }
    // Each line of a bill once per row of the product view: at least one row each.
    EXPECT_GE(ReadRows(L"0").size(), static_cast<size_t>(lines));
}

// The file is written from the same rows: each item is a row of the
// statement, repeated rows included.
TEST_F(SaleCheckRowsTest, TheFileHoldsTheStatementsRows)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    // The cost choice is used because its price depends on the dated changes, where the file could
    // most easily part from the statement.
    const Rows expected = ViewRows(L"3");
    CString message;
    ASSERT_FALSE(CRptCenterBLL::MakeSaleCheckJsonFile(L"3", L"2024-05-01", L"2024-05-31", message).IsEmpty())
        << message.ToUtf8();
    const auto files = SettleFiles();
    ASSERT_EQ(1u, files.size());
    Json::Value file;
    ASSERT_TRUE(Json::Reader().parse(ReadFile(files[0]), file));
    const Json::Value& items = file["Items"];
    ASSERT_EQ(expected.size(), items.size());
    // Items are matched by position, so a repeated row must be repeated in the file at the same
    // place.
    for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        for (int f = 0; f < CRptCenterBLL::SC_FIELD_COUNT; ++f) {
            if (f == CRptCenterBLL::SC_SKU_ID) continue; // not in the file
            const std::string& value = expected[i][static_cast<size_t>(f)];
            // The statement gives the SKU as the stored JSON text, while the file holds its
            // readable form, so the expected value is converted first. An empty SKU stays empty.
            const std::string shown = f == CRptCenterBLL::SC_SKU_VAL && !value.empty()
                                          ? CUtil::GetProdSKUValSpeed(CString(value.c_str())).ToUtf8()
                                          : value;
            EXPECT_EQ(shown, items[i][CRptCenterBLL::kSaleCheckFields[f]].asString()) << CRptCenterBLL::kSaleCheckFields[f];
        }
    }
}

TEST_F(SaleCheckRptTest, ASubmitUploadsTheFileAndOnlyTheServersYesCounts)
{
    // Success is a reply of 000, alone or followed by a bar and more text; the other codes must
    // count as failures even though the upload itself was answered.
    struct Case {
        const char* reply;
        bool ok;
    } cases[] = {{"000", true}, {"000|20240531", true}, {"001", false}, {"002", false}, {"003", false}, {"-1", false}};
    May();
    // The capital letter is deliberate input: the request below must carry the user name in lower
    // case.
    CloudAccount(L"Boss", L"总店");
    Server();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Without this, the time stored by a successful case would hold back the next one for half
        // an hour.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPSALECHECKRPT", L"");
        // The answer serves one request, so each case sets its own before it submits.
        m_server->SetAnswerOnce(kUploadPath, MobReply(c.reply));
        const int before = m_server->Count(kUploadPath);
        Submit();
        ASSERT_EQ(before + 1, m_server->Count(kUploadPath));
        const StandInRequest req = m_server->Last(kUploadPath);
        EXPECT_TRUE(req.paramOk);
        const std::vector<std::pair<std::string, std::string>> want = {
            {"userName", "boss"}, {"password", "secret"}, {"shopName", "总店"}, {"uploadType", "xsjs"},
            {"userType", "local"}};
        // The fields are compared as an ordered list, so a changed order or an additional field
        // fails as well as a wrong value.
        EXPECT_EQ(want, req.fields);
        EXPECT_EQ("hello", req.submitted);
        // The file sent is the one kept in SCData.
        const auto files = SettleFiles();
        ASSERT_FALSE(files.empty());
        bool kept = false;
        // Earlier cases may have left files of their own, so it is enough that one of them equals
        // the upload byte for byte.
        for (const auto& f : files) kept = kept || ReadFile(f) == req.uploadData;
        EXPECT_TRUE(kept);
        EXPECT_NE(std::string::npos, req.uploadData.find("\"ShopName\":\"总店\""));
        if (c.ok) {
            EXPECT_EQ(L"销售结算报表提交成功！", ToolTipText());
            // The stored time must be readable again, as the half-hour wait is worked out from it,
            // and it must be from this submit.
            COleDateTime stored;
            ASSERT_TRUE(stored.ParseDateTime(LastSubmit()));
            EXPECT_LT((COleDateTime::GetCurrentTime() - stored).GetTotalSeconds(), 60.0);
        } else {
            EXPECT_EQ(L"销售结算报表提交失败，请确认网络畅通，或联系Brenmora客服人员！400-000-0000", ToolTipText());
            // A failed submit leaves no time behind, so the user can try again at once.
            EXPECT_TRUE(LastSubmit().IsEmpty());
        }
    }
    EXPECT_TRUE(m_server->Problems().empty());
}

// Checks both sides of the wait: 10 minutes after the last submit a message stops it, 31 minutes
// after it goes through.
TEST_F(SaleCheckRptTest, ASecondSubmitWaitsHalfAnHour)
{
    May();
    CloudAccount(L"boss", L"总店");
    Server();
    const CString recent = MinutesAgo(10);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPSALECHECKRPT", recent);
    // The reply to the message box is set before the click, since the box comes up while the click
    // is being handled.
    m_answers->ShowMessageBox(1);
    Submit();
    EXPECT_EQ(0, m_server->Count(kUploadPath));
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(L"服务器正在处理您刚刚同步成功的数据，\r\n请30分钟后再做同步！\r\n\r\n上次同步时间：" + recent,
              m_answers->MessageTexts()[0]);
    // A refused submit must not move the stored time, or repeated tries would extend the wait.
    EXPECT_EQ(recent, LastSubmit());

    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPSALECHECKRPT", MinutesAgo(31));
    Submit();
    EXPECT_EQ(1, m_server->Count(kUploadPath));
    EXPECT_EQ(L"销售结算报表提交成功！", ToolTipText());
    // Still the one message from the first try: the second submit went through without asking.
    EXPECT_EQ(1u, m_answers->MessageTexts().size());
}

TEST_F(SaleCheckRptTest, WithoutTheMobileServiceTheSubmitOffersToOpenIt)
{
    // An account and a shop name are both needed, and the cases take away one at a time. Answer 1
    // accepts the offer and 2 declines it.
    struct Case {
        const char* what;
        const wchar_t* user;
        const wchar_t* shop;
        int answer;
        bool opened;
    } cases[] = {
        {"no account, yes", nullptr, L"总店", 1, true},
        {"no shop, yes", L"boss", L"", 1, true},
        {"no account, no", nullptr, L"总店", 2, false},
    };
    May();
    Server();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_plugMain->m_commands.clear();
        if (c.user) CloudAccount(c.user, c.shop);
        else {
            // The account of the case before is still in the database and has to go, or this case
            // would not lack one.
            Exec(L"DELETE FROM t_CloudUser");
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", c.shop);
        }
        // The message texts pile up over the cases, so each case checks that exactly one was added
        // and reads the last.
        const size_t shown = m_answers->MessageTexts().size();
        m_answers->ShowMessageBox(c.answer);
        Submit();
        ASSERT_EQ(shown + 1, m_answers->MessageTexts().size());
        EXPECT_EQ(L"您还未启用移动报表服务，无法将销售结算报表提交至网页版中，是否立即开通？",
                  m_answers->MessageTexts().back());
        // Accepting doesn't open anything here directly: the page sends command 100 with the text
        // "mob" to the main window, which the recording window keeps.
        const auto opened = Commands(100);
        ASSERT_EQ(c.opened ? 1u : 0u, opened.size());
        if (c.opened) EXPECT_EQ(L"mob", opened[0].text1);
    }
    EXPECT_EQ(0, m_server->Count(kUploadPath));
}

// A bar followed by name=value has the form of another upload field, so a user or shop name that
// holds one must stop the upload, both when the uploader is called directly and through the page.
TEST_F(SaleCheckRptTest, ANameHoldingABarIsNeverSent)
{
    May();
    Server();
    for (const auto& [user, shop] : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
             {L"boss|shopName=other", L"总店"}, {L"boss", L"总店|uploadType=web"}}) {
        SCOPED_TRACE(CString(user).ToUtf8() + " / " + CString(shop).ToUtf8());
        CloudAccount(user, shop);
        CString message;
        EXPECT_FALSE(CRptCenterBLL::UploadSaleCheckRpt(user, L"secret", L"1", L"2024-05-01", L"2024-05-31", message));
        EXPECT_FALSE(message.IsEmpty());
        Submit();
        EXPECT_EQ(L"销售结算报表提交失败，请确认网络畅通，或联系Brenmora客服人员！400-000-0000", ToolTipText());
    }
    EXPECT_EQ(0, m_server->Count(kUploadPath));
    // No stored time either, so a corrected name can be submitted without a wait.
    EXPECT_TRUE(LastSubmit().IsEmpty());
}

TEST_F(SaleCheckRptTest, TheSubmitNeedsItsOwnPrivilege)
{
    May();
    Server();
    CloudAccount(L"boss", L"总店");
    // Range, account and server are all in order, which leaves the missing privilege as the one
    // thing that can stop the submit.
    AsClerk({L"040501", L"040502"});
    Submit();
    EXPECT_EQ(L"您没有当前权限，请联系管理员！", ToolTipText());
    EXPECT_EQ(0, m_server->Count(kUploadPath));
    EXPECT_TRUE(Commands(106).empty());
}

TEST_F(SaleCheckRptTest, TheExportWritesTheRangeWithOrWithoutSkuColumns)
{
    May();
    // Both layouts have ten columns: naming a SKU property adds a column for it after the product
    // name and drops the sale price.
    struct Case {
        const char* what;
        const wchar_t* sku;
        std::vector<std::wstring> header;
    } cases[] = {
        {"plain", L"", {L"单据编号", L"单据日期", L"客户名称", L"货品条码", L"货品名称", L"销售数量", L"销售价格",
                        L"销售金额", L"结算价格", L"结算金额"}},
        {"with SKU", L"颜色", {L"单据编号", L"单据日期", L"客户名称", L"货品条码", L"货品名称", L"颜色",
                               L"销售数量", L"销售金额", L"结算价格", L"结算金额"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetValue(L"SKUVAL", c.sku);
        // Cleared so that a path left by the case before can't pass for a file saved by this
        // click.
        m_saved.clear();
        // The export button belongs to the centre, not to the page. No query is run first, so the
        // export has to take its range from the pickers.
        ClickButton(m_dlg, CRptCenterMainDlg::IDC_EXPORT);
        ASSERT_FALSE(m_saved.empty());
        vel::office::Book book;
        ASSERT_TRUE(vel::office::ReadBook(m_saved, book));
        ASSERT_FALSE(book.sheets.empty());
        const vel::office::Sheet& s = book.sheets[0];
        // The header row is the first whose first cell is the bill number caption.
        int headerRow = 0;
        // Rows and columns of the sheet count from 1, and lines may stand above the header, so it
        // is searched for in the first three rows.
        for (int r = 1; r <= 3 && !headerRow; ++r)
            if (const auto* cell = s.At(r, 1); cell && cell->text == L"单据编号") headerRow = r;
        ASSERT_GT(headerRow, 0);
        std::vector<std::wstring> header;
        for (int col = 1; col <= static_cast<int>(c.header.size()); ++col)
            header.push_back(s.At(headerRow, col) ? s.At(headerRow, col)->text : L"");
        EXPECT_EQ(c.header, header);
        int lines = 0;
        // The product name is in column 5 in both layouts. Counting by name skips a total row, and
        // ten rows are enough to notice lines beyond the expected three.
        for (int r = headerRow + 1; r <= headerRow + 10; ++r)
            if (const auto* cell = s.At(r, 5); cell && (cell->text == L"绿茶" || cell->text == L"衬衫")) ++lines;
        EXPECT_EQ(3, lines);
    }
    SetValue(L"SKUVAL", L"");
}

TEST_F(SaleCheckRptTest, PrintAndPreviewAreNotOffered)
{
    // The commands are sent straight to the page, in the way the centre passes them on.
    for (WPARAM cmd : {WPARAM(CRptCenterMainDlg::CMD_PRINT), WPARAM(CRptCenterMainDlg::CMD_PREVIEW)}) {
        CVelToolTips::DestroyInstance();
        m_plugMain->m_commands.clear();
        m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, cmd, 0);
        EXPECT_EQ(L"该功能正在开发中...", ToolTipText());
        // The page still reports the command once, as 106 with its code, but neither 114 nor 115
        // may follow, since nothing is printed or previewed.
        ASSERT_EQ(1u, Commands(106).size());
        EXPECT_EQ(L"040503", Commands(106)[0].text1);
        EXPECT_TRUE(Commands(114).empty());
        EXPECT_TRUE(Commands(115).empty());
    }
}

} // namespace
} // namespace vel::testing
