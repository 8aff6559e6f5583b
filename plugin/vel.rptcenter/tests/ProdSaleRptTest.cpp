// The product sales report and the day business report driven through the
// report centre: per SKU item or per product, the name filter, the export
// with its rights, the staged print rows, and the day report's money.
#include "SalesRptFixture.h"

#include "PrintHost.h"
#include "RptCenterBLL.h"
#include "RptFUZProdSaleRptDlg.h"
#include "ParallelRead.h"
#include "VelReport.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace vel::testing {
namespace {

class ProdSaleRptTest : public SalesRptTest {
protected:
    void SetUp() override
    {
        SalesRptTest::SetUp();
        m_page = dynamic_cast<CRptFUZProdSaleRptDlg*>(OpenReport(L"FKHGL01", L"FHPXSBB01"));
        ASSERT_NE(nullptr, m_page);
    }
    void Run(const wchar_t* from, const wchar_t* to, bool perProduct = false, const wchar_t* filter = L"")
    {
        SetDate(m_page->From(), from);
        SetDate(m_page->To(), to);
        if ((m_page->PerProduct().GetCheck() != 0) != perProduct) {
            Click(m_page->PerProduct().m_hWnd);
            Pump();
        }
        CVelSelectEdit& edit = m_page->Product().GetEdit();
        edit.SetWindowText(L"");
        if (*filter) TypeText(edit.m_hWnd, filter);
        m_page->Product().HideDropWnd(1);
        Pump();
        MouseAway();
        ClickButton(m_page, CRptFUZProdSaleRptDlg::IDC_QUERY);
    }
    std::vector<std::vector<CString>> Rows()
    {
        std::vector<std::vector<CString>> out;
        CVelListCtrlNew& list = m_page->List();
        for (int i = 0; i < list.GetItemCount(); ++i) {
            std::vector<CString>& r = out.emplace_back();
            for (int c = 0; c < CRptFUZProdSaleRptDlg::COL_TOTAL; ++c) r.push_back(list.GetItemText(i, c));
        }
        return out;
    }
    // R_DAYSALERPT as staged: type, cash, POS, total per row.
    std::vector<std::vector<CString>> DayRows(CString& cashTotals, CString& posTotals)
    {
        std::vector<std::vector<CString>> out;
        CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(
            L"SELECT TypeName,CashAmount,POSAmount,TotalAmount,CashTotal,POSTotal FROM R_DAYSALERPT ORDER BY rowid");
        std::set<CString> cash, pos;
        for (; !q.eof(); q.nextRow()) {
            out.push_back({q.getStringField(0, L""), q.getStringField(1, L""), q.getStringField(2, L""),
                           q.getStringField(3, L"")});
            cash.insert(q.getStringField(4, L""));
            pos.insert(q.getStringField(5, L""));
        }
        // The same totals on every row.
        cashTotals = cash.size() == 1 ? *cash.begin() : CString(L"differ");
        posTotals = pos.size() == 1 ? *pos.begin() : CString(L"differ");
        return out;
    }

    // The rows summed in memory against the joined statement's, row by row; their count.
    static size_t ExpectTheStatementsRows(const wchar_t* from, const wchar_t* to, const wchar_t* filter, bool perItem)
    {
        const auto rows = CRptCenterBLL::GetProdSaleRows(from, to, filter, perItem);
        CppSQLite3Query q = CRptCenterBLL::GetProdSaleQuery(from, to, filter, perItem);
        size_t i = 0;
        for (; !q.eof(); q.nextRow(), ++i) {
            if (i >= rows.size()) break;
            const CRptCenterBLL::ProdSaleRow& r = rows[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(q.getStringField(L"ProdName"), CString(r.name));
            EXPECT_EQ(q.getStringField(L"ProdCode"), CString(r.code));
            EXPECT_EQ(q.getStringField(L"SKUVal"), CString(r.sku));
            EXPECT_EQ(q.getStringField(L"TypeName"), CString(r.type));
            EXPECT_EQ(q.getStringField(L"UnitName"), CString(r.unit));
            EXPECT_EQ(q.getFloatField(L"SaleCount"), r.count);
            EXPECT_EQ(q.getFloatField(L"SalePrice"), r.price);
            EXPECT_EQ(q.getFloatField(L"SaleAmount"), r.amount);
        }
        EXPECT_TRUE(q.eof()) << "the statement has more rows";
        EXPECT_EQ(i, rows.size());
        return rows.size();
    }

    CRptFUZProdSaleRptDlg* m_page = nullptr;
};

TEST_F(ProdSaleRptTest, OneRowPerSkuItemOrPerProduct)
{
    struct Case {
        bool perProduct;
        std::vector<std::vector<CString>> rows; // name, code column, count, amount
    } cases[] = {
        {false,
         {{L"绿茶", L"A01", L"4.00", L"48.00"}, {L"衬衫", L"红 B01-1", L"2.00", L"100.00"},
          {L"衬衫", L"蓝 B01-2", L"1.00", L"55.00"}}},
        {true, {{L"绿茶", L"A01", L"4.00", L"48.00"}, {L"衬衫", L"", L"3.00", L"155.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perProduct);
        Run(L"2024-05-01", L"2024-05-31", c.perProduct);
        const auto rows = Rows();
        ASSERT_EQ(c.rows.size(), rows.size());
        double amount = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            CString no;
            no.Format(L"%d", static_cast<int>(i) + 1);
            EXPECT_EQ(no, rows[i][CRptFUZProdSaleRptDlg::COL_NO]);
            EXPECT_EQ(c.rows[i][0], rows[i][CRptFUZProdSaleRptDlg::COL_NAME]);
            // Per product the code is one item's, whichever the engine took.
            if (!c.rows[i][1].IsEmpty()) EXPECT_EQ(c.rows[i][1], rows[i][CRptFUZProdSaleRptDlg::COL_CODE]);
            EXPECT_EQ(c.rows[i][2], rows[i][CRptFUZProdSaleRptDlg::COL_COUNT]);
            EXPECT_EQ(c.rows[i][3], rows[i][CRptFUZProdSaleRptDlg::COL_AMOUNT]);
            amount += Num(rows[i][CRptFUZProdSaleRptDlg::COL_AMOUNT]);
        }
        EXPECT_NEAR(SoldBetween(L"2024-05-01", L"2024-05-31"), amount, 0.001);
        CString total;
        total.Format(L"%.02lf", amount);
        EXPECT_EQ(total, m_page->List().GetSumText(CRptFUZProdSaleRptDlg::COL_AMOUNT));
        EXPECT_EQ(CString(L"合计"), m_page->List().GetSumText(0));
    }
    Picture(m_dlg->GetSafeHwnd(), "rpt_prodsale_list.png");
}

TEST_F(ProdSaleRptTest, ReplacedByAnotherReportThePageKeepsItsConditionsAndItsRowsWhileTheyFit)
{
    Run(L"2024-04-01", L"2024-06-30", true, L"茶");
    const auto rows = Rows();
    ASSERT_FALSE(rows.empty());
    const CString total = m_page->List().GetSumText(CRptFUZProdSaleRptDlg::COL_AMOUNT);
    ASSERT_FALSE(total.IsEmpty());
    // Within the centre's budget the rows and totals stay.
    Pick(m_dlg->Reports(), L"FKHXSBB01");
    Pick(m_dlg->Reports(), L"FHPXSBB01");
    ASSERT_EQ(static_cast<CDialog*>(m_page), m_dlg->CurrentPage());
    EXPECT_EQ(rows, Rows());
    EXPECT_EQ(total, m_page->List().GetSumText(CRptFUZProdSaleRptDlg::COL_AMOUNT));
    // Beyond it they go, and the page says so.
    m_dlg->SetKeptCellBudget(0);
    Pick(m_dlg->Reports(), L"FKHXSBB01");
    ASSERT_NE(static_cast<CDialog*>(m_page), m_dlg->CurrentPage());
    EXPECT_EQ(0, m_page->List().GetItemCount());
    EXPECT_EQ(CString(L"请重新统计"), m_page->List().GetSumText(0));
    EXPECT_EQ(CString(), m_page->List().GetSumText(CRptFUZProdSaleRptDlg::COL_AMOUNT));
    EXPECT_EQ(0, m_page->AmountTotal());
    // Picked again: the range, the mode and the filter as they were; no rows until 统计.
    Pick(m_dlg->Reports(), L"FHPXSBB01");
    ASSERT_EQ(static_cast<CDialog*>(m_page), m_dlg->CurrentPage());
    EXPECT_EQ(0, m_page->List().GetItemCount());
    COleDateTime from, to;
    m_page->From().GetTime(from);
    m_page->To().GetTime(to);
    EXPECT_EQ(CString(L"2024-04-01|2024-06-30"),
              CUtil::COleDateTime2CString(from, 0) + L"|" + CUtil::COleDateTime2CString(to, 0));
    EXPECT_EQ(1, m_page->PerProduct().GetCheck());
    CString filter;
    m_page->Product().GetWindowTextW(filter);
    EXPECT_EQ(CString(L"茶"), filter);
    MouseAway();
    ClickButton(m_page, CRptFUZProdSaleRptDlg::IDC_QUERY);
    EXPECT_EQ(rows, Rows());
    EXPECT_EQ(total, m_page->List().GetSumText(CRptFUZProdSaleRptDlg::COL_AMOUNT));
}

// Per product a row takes its name, price and code from the product's
// earliest line, whichever item that line sold.
TEST_F(ProdSaleRptTest, PerProductTheEarliestLineNamesTheRow)
{
    // Blue (I2) sold first at 70, red (I1) later at 40, in a month of their own.
    db().ExecDML(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,BillDate,DiscountRate,IsSystem) VALUES "
                 L"(901,'XSD-901','C1','顾客甲','2024-09-02',1,0),(902,'XSD-902','C1','顾客甲','2024-09-05',1,0)");
    db().ExecDML(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
                 L"SaleDate,SaleUnitCode,SaleCount,SalePrice,SaleAmount,SaleDiscountRate,Copies,IsSystem) VALUES "
                 L"(902,'XSD-902','C1','顾客甲','P2','I1','衬衫(红)','2024-09-05','',1,40,40,1,1,0),"
                 L"(901,'XSD-901','C1','顾客甲','P2','I2','衬衫(蓝)','2024-09-02','',1,70,70,1,1,0)");
    struct Case {
        bool perProduct;
        std::vector<std::vector<CString>> rows; // name, code column, price, amount
    } cases[] = {
        {true, {{L"衬衫(蓝)", L"B01-2", L"70.00", L"110.00"}}},
        {false, {{L"衬衫(红)", L"红 B01-1", L"40.00", L"40.00"}, {L"衬衫(蓝)", L"蓝 B01-2", L"70.00", L"70.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perProduct);
        Run(L"2024-09-01", L"2024-09-30", c.perProduct);
        const auto rows = Rows();
        ASSERT_EQ(c.rows.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(c.rows[i][0], rows[i][CRptFUZProdSaleRptDlg::COL_NAME]);
            EXPECT_EQ(c.rows[i][1], rows[i][CRptFUZProdSaleRptDlg::COL_CODE]);
            EXPECT_EQ(c.rows[i][2], rows[i][CRptFUZProdSaleRptDlg::COL_PRICE]);
            EXPECT_EQ(c.rows[i][3], rows[i][CRptFUZProdSaleRptDlg::COL_AMOUNT]);
        }
    }
}

// The export's statement names, prices and measures a group as the list
// does, by its earliest line, per SKU item as per product: here the
// earliest line was entered last.
TEST_F(ProdSaleRptTest, TheExportShowsTheEarliestLineOfEachGroupAsTheListDoes)
{
    db().ExecDML(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U-BOX','盒')");
    db().ExecDML(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,BillDate,DiscountRate,IsSystem) VALUES "
                 L"(961,'XSD-961','C1','顾客甲','2024-11-05',1,0),(962,'XSD-962','C1','顾客甲','2024-11-01',1,0)");
    db().ExecDML(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
                 L"SaleDate,SaleUnitCode,SaleCount,SalePrice,SaleAmount,SaleDiscountRate,Copies,IsSystem) VALUES "
                 L"(961,'XSD-961','C1','顾客甲','P2','I1','衬衫(晚)','2024-11-05','U-BOX',1,60,60,1,1,0),"
                 L"(962,'XSD-962','C1','顾客甲','P2','I1','衬衫(早)','2024-11-01','111',1,50,50,1,1,0)");
    for (const bool perItem : {true, false}) {
        SCOPED_TRACE(perItem ? "item" : "product");
        const auto rows = CRptCenterBLL::GetProdSaleRows(L"2024-11-01", L"2024-11-30", L"", perItem);
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ("衬衫(早)", rows[0].name);
        EXPECT_EQ(50, rows[0].price);
        ExpectTheStatementsRows(L"2024-11-01", L"2024-11-30", L"", perItem);
    }
}

// The rows are summed in memory from the lines read in date order; they
// must be the joined statement's rows, in its order, also for the lines it
// matches to nothing: a product or item deleted since, an empty or missing
// item, a bill missing or dated apart from its lines, a category id used
// twice, equal counts (kept in key order) and a system line.
TEST_F(ProdSaleRptTest, TheSummedRowsAreTheStatementsRows)
{
    db().ExecDML(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,SortID) VALUES "
                 L"(0,'TD','甲类','0',8),(0,'TD','乙类','0',9)");
    db().ExecDML(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,TypeID,UnitID,SKUID) VALUES "
                 L"('PD','D01','双类货','TD','111','')");
    db().ExecDML(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,BillDate,DiscountRate,IsSystem) VALUES "
                 L"(911,'XSD-911','C1','顾客甲','2024-10-02',0.9,0),(912,'XSD-912','C1','顾客甲','2024-09-28',1,0),"
                 L"(913,'XSD-913','C1','顾客甲','2024-10-02',1,1)");
    db().ExecDML(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
                 L"SaleDate,SaleUnitCode,SaleCount,SalePrice,SaleAmount,SaleDiscountRate,Copies,IsSystem) VALUES "
                 L"(911,'XSD-911','C1','顾客甲','P1','','绿茶','2024-10-02','111',2,12,24,1,2,0),"
                 L"(911,'XSD-911','C1','顾客甲','P2','I1','衬衫(红)','2024-10-02','111',1,50,50,0.8,1,0),"
                 L"(912,'XSD-912','C1','顾客甲','GONE','','已删货品','2024-10-03','NOUNIT',3,5,15,1,1,0),"
                 L"(912,'XSD-912','C1','顾客甲','P2','I9','衬衫(旧)','2024-10-03','111',3,40,120,1,1,0),"
                 L"(912,'XSD-912','C1','顾客甲','P2','','衬衫','2024-10-03','111',1,45,45,1,1,0),"
                 L"(999,'XSD-999','C1','顾客甲','P1','','绿茶_散','2024-10-04','111',1,12,12,1,1,0),"
                 L"(912,'XSD-912','C1','顾客甲','P1','','绿茶_袋','2024-10-04','111',1,11,11,1,1,0),"
                 L"(912,'XSD-912','C1','顾客甲','P2',NULL,'衬衫?','2024-10-05','111',2,30,60,1,1,0),"
                 L"(911,'XSD-911','C1','顾客甲','PD','','双类货','2024-10-06','111',1,9,9,1,1,0),"
                 L"(913,'XSD-913','C1','顾客甲','P1','','绿茶','2024-10-06','111',7,12,84,1,1,1),"
                 L"(911,'XSD-911','C1','顾客甲','P2','I1','衬衫(红)','2024-10-07','111',2,55,110,1,3,0)");
    struct Case {
        const wchar_t *from, *to, *filter;
        size_t atLeast; // rows, per SKU item
    } cases[] = {
        {L"2024-10-01", L"2024-10-31", L"", 8},
        {L"2024-01-01", L"2024-12-31", L"", 10},
        {L"2024-01-01", L"2024-12-31", L"茶", 2},
        {L"2024-10-01", L"2024-10-31", L"_", 1},
    };
    for (const Case& c : cases) {
        for (const bool perItem : {true, false}) {
            SCOPED_TRACE(CString(c.from).ToUtf8() + " " + CString(c.filter).ToUtf8() + (perItem ? " item" : " product"));
            const size_t rows = ExpectTheStatementsRows(c.from, c.to, c.filter, perItem);
            if (perItem) EXPECT_GE(rows, c.atLeast);
        }
    }
    // The doubled category shows twice, as the statement joins it.
    const auto october = CRptCenterBLL::GetProdSaleRows(L"2024-10-01", L"2024-10-31", L"", true);
    std::multiset<CString> types;
    for (const auto& r : october) types.insert(CString(r.type));
    EXPECT_EQ(1u, types.count(L"甲类"));
    EXPECT_EQ(1u, types.count(L"乙类"));
}

// A year is read by several readers, each over its own run of days; the
// rows must be one reader's to the last bit, in its order. The lines below
// sit in the runs of two and three readers so that groups span runs,
// a text id is first met in a later run, a product's first line and a
// NULL count sit in another run than its other lines, and reals add up to
// another last bit when a run's lines are summed apart: 0.1 + (0.2 + 0.3)
// ties with 0.6, (0.1 + 0.2) + 0.3 does not.
TEST_F(ProdSaleRptTest, SeveralReadersGiveOneReadersRowsToTheLastBit)
{
    db().ExecDML(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,BillDate,DiscountRate,IsSystem) VALUES "
                 L"(941,'XSD-941','C1','顾客甲','2022-02-10',0.7,0),(942,'XSD-942','C1','顾客甲','2022-06-15',1,0),"
                 L"(943,'XSD-943','C1','顾客甲','2022-11-20',0.3,0)");
    db().ExecDML(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
                 L"SaleDate,SaleUnitCode,SaleCount,SalePrice,SaleAmount,SaleDiscountRate,Copies,IsSystem) VALUES "
                 L"(941,'XSD-941','C1','顾客甲','TX-A','','甲(早)','2022-02-10','111',0.1,0.1,0.1,1,1,0),"
                 L"(941,'XSD-941','C1','顾客甲','P2','I1','衬衫(红)','2022-02-10 09:00:00','111',1,1.1,1.1,0.9,3,0),"
                 L"(942,'XSD-942','C1','顾客甲','P1','','绿茶','2022-06-15','111',NULL,12,0.7,1,1,0),"
                 L"(942,'XSD-942','C1','顾客甲','TX-0','','零(中)','2022-06-15','111',0.6,0.6,0.6,1,1,0),"
                 L"(942,'XSD-942','C1','顾客甲','P2','I2','衬衫(蓝)','2022-07-01 23:59:59','111',0.2,2.2,2.2,1,1,0),"
                 L"(943,'XSD-943','C1','顾客甲','TX-B','','乙(晚)','2022-11-20','111',0.6,0.6,0.6,1,1,0),"
                 L"(943,'XSD-943','C1','顾客甲','TX-A','','甲(晚)','2022-11-20','111',0.2,0.2,0.2,1,1,0),"
                 L"(943,'XSD-943','C1','顾客甲','TX-A',NULL,'甲(空)','2022-11-20','111',0.2,0.2,0.2,1,1,0),"
                 L"(943,'XSD-943','C1','顾客甲','TX-A','','甲(晚)','2022-12-31','111',0.3,0.3,0.3,1,1,0),"
                 L"(943,'XSD-943','C1','顾客甲','P1','','绿茶','2022-12-31','111',0.6,12,0.1,1,1,0),"
                 L"(943,'XSD-943','C1','顾客甲','P2','I1','衬衫(红)','2022-12-31','111',2,1.3,1.3,1,7,0),"
                 L"(943,'XSD-943','C1','顾客甲','P2','I1','衬衫(红)','2022-12-31','111',3,1.7,1.7,1,1,0)");
    ::setenv("VEL_REPORT_READERS", "4", 1);
    ASSERT_EQ(4, vel::db::ReaderCount(db().m_db.getHandle())) << "the shop must be one that several readers can read";
    using Rows = std::vector<CRptCenterBLL::ProdSaleRow>;
    auto expectSame = [](const Rows& want, const Rows& got) {
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(want[i].name, got[i].name);
            EXPECT_EQ(want[i].code, got[i].code);
            EXPECT_EQ(want[i].sku, got[i].sku);
            EXPECT_EQ(want[i].type, got[i].type);
            EXPECT_EQ(want[i].unit, got[i].unit);
            EXPECT_EQ(want[i].count, got[i].count);
            EXPECT_EQ(want[i].price, got[i].price);
            EXPECT_EQ(want[i].amount, got[i].amount);
        }
    };
    struct Case {
        const wchar_t *from, *to, *filter;
        bool perItem;
        size_t rows;
    } cases[] = {
        {L"2022-01-01", L"2022-12-31", L"", true, 7},
        {L"2022-01-01", L"2022-12-31", L"", false, 5},
        {L"2022-02-10", L"2022-12-31 23:59:59", L"", true, 7},
        {L"2022-02-11", L"2022-12-30", L"", true, 6},
        {L"2022-01-01", L"2022-12-31", L"甲", false, 1},
        {L"2022-01-01", L"2022-12-31", L"(", true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.from).ToUtf8() + " " + CString(c.filter).ToUtf8() + (c.perItem ? " item" : " product"));
        ::setenv("VEL_REPORT_READERS", "1", 1);
        const Rows one = CRptCenterBLL::GetProdSaleRows(c.from, c.to, c.filter, c.perItem);
        ASSERT_EQ(c.rows, one.size());
        for (const char* readers : {"2", "3"}) {
            SCOPED_TRACE(readers);
            ::setenv("VEL_REPORT_READERS", readers, 1);
            expectSame(one, CRptCenterBLL::GetProdSaleRows(c.from, c.to, c.filter, c.perItem));
        }
    }
    // One reader adds in the order of the lines: 0.1, 0.2, 0.3 make more
    // than the 0.6 of a single line, so they come before it, not in the
    // order of the ids as equal counts do.
    ::setenv("VEL_REPORT_READERS", "3", 1);
    const Rows year = CRptCenterBLL::GetProdSaleRows(L"2022-01-01", L"2022-12-31", L"", true);
    const std::vector<std::string> names = {"衬衫(红)", "甲(早)", "绿茶", "零(中)", "乙(晚)", "衬衫(蓝)", "甲(空)"};
    ASSERT_EQ(names.size(), year.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], year[i].name) << i;
    EXPECT_EQ(0.1 + 0.2 + 0.3, year[1].count);
    EXPECT_EQ(3 + 14 + 3, year[0].count);
    // A run that cannot be read fails the whole report, not only its days.
    db().ExecDML(L"DROP INDEX SALELIST_DATERPTINDEX");
    for (const char* readers : {"1", "3"}) {
        ::setenv("VEL_REPORT_READERS", readers, 1);
        EXPECT_THROW(CRptCenterBLL::GetProdSaleRows(L"2022-01-01", L"2022-12-31", L"", true), CppSQLite3Exception)
            << readers;
    }
    ::unsetenv("VEL_REPORT_READERS");
}

// Ids made of digits are summed by their values, yet "7", "07" and "007"
// are other products, an id too long for a number is still one, and each
// matches its product and items, shows their codes and sorts among equal
// counts as its text does. NULL counts, amounts and bills add nothing.
TEST_F(ProdSaleRptTest, DigitIdsGroupAndSortAsTheirTexts)
{
    const wchar_t* const big = L"123456789012345678901234";
    CString sql;
    sql.Format(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,TypeID,UnitID,SKUID) VALUES "
               L"('7','N7','七号','','111',''),('007','N007','零零七','','111','1'),('07','N07','零七','','111',''),"
               L"('%s','NBIG','大号','','111',''),('%s9','NBIG9','大号九','','111',''),('7A','N7A','七甲','','111','')",
               big, big);
    db().ExecDML(sql);
    db().ExecDML(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal) VALUES "
                 L"('007','1','N007-1','{\"颜色\":\"红\"}'),('007','01','N007-01','{\"颜色\":\"蓝\"}'),"
                 L"('07','1','N07-1','{}')");
    db().ExecDML(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,BillDate,DiscountRate,IsSystem) VALUES "
                 L"(931,'XSD-931','C1','顾客甲','2024-11-02',0.5,0)");
    // Every line sells one, so the order of the rows is the order of the ids.
    sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
               L"SaleDate,SaleUnitCode,SaleCount,SalePrice,SaleAmount,SaleDiscountRate,Copies,IsSystem) VALUES "
               L"(931,'XSD-931','C1','顾客甲','7','','七号','2024-11-02','111',1,10,10,1,1,0),"
               L"(931,'XSD-931','C1','顾客甲','007','1','零零七红','2024-11-02','111',1,20,20,1,1,0),"
               L"(931,'XSD-931','C1','顾客甲','007','01','零零七蓝','2024-11-03','111',1,30,30,1,1,0),"
               L"(931,'XSD-931','C1','顾客甲','007','001','零零七旧','2024-11-03','111',1,5,5,1,1,0),"
               L"(931,'XSD-931','C1','顾客甲','07','1','零七','2024-11-04','111',1,6,6,1,1,0),"
               L"(931,'XSD-931','C1','顾客甲','0007','','无此货','2024-11-04','111',1,3,3,1,1,0),"
               L"(931,'XSD-931','C1','顾客甲','%s','','大号','2024-11-05','111',1,40,40,1,1,0),"
               L"(931,'XSD-931','C1','顾客甲','%s9','','大号九','2024-11-05','111',1,41,41,1,1,0),"
               L"(931,'XSD-931','C1','顾客甲','7A','7','七甲','2024-11-06','111',1,8,8,1,1,0),"
               L"(931,'XSD-931','C1','顾客甲','7',NULL,'七号?','2024-11-06','111',1,11,11,1,1,0),"
               L"(NULL,'XSD-931','C1','顾客甲','07','1','零七无单','2024-11-07','111',1,6,6,1,1,0),"
               L"(931,'XSD-931','C1','顾客甲','007','1','零零七红','2024-11-07','111',NULL,20,NULL,1,1,0),"
               L"(931,'XSD-931','C1','顾客甲','007','01','零零七蓝','2024-11-08','111',1,30,30,1,NULL,0)",
               big, big);
    db().ExecDML(sql);
    struct Case {
        bool perItem;
        std::vector<std::vector<CString>> rows; // name, code, count, amount
    } cases[] = {
        // Per product: "007" sold four (one count NULL), "7" two, the rest
        // one ("07"'s line without a bill counts nowhere); "0007" has no
        // product, "7A" no item "7".
        {false,
         {{L"零零七红", L"N007-1", L"3.00", L"27.50"}, {L"七号", L"N7", L"2.00", L"10.50"},
          {L"无此货", L"", L"1.00", L"1.50"}, {L"零七", L"N07", L"1.00", L"3.00"},
          {L"大号", L"NBIG", L"1.00", L"20.00"}, {L"大号九", L"NBIG9", L"1.00", L"20.50"},
          {L"七甲", L"", L"1.00", L"4.00"}}},
        // Per item "007"/"01" sold two; "001" is no item of "007", and the
        // NULL item of "7" comes before its empty one.
        {true,
         {{L"零零七蓝", L"蓝 N007-01", L"1.00", L"15.00"}, {L"无此货", L"", L"1.00", L"1.50"},
          {L"零零七旧", L"", L"1.00", L"2.50"}, {L"零零七红", L"红 N007-1", L"1.00", L"10.00"},
          {L"零七", L"N07", L"1.00", L"3.00"}, {L"大号", L"NBIG", L"1.00", L"20.00"},
          {L"大号九", L"NBIG9", L"1.00", L"20.50"}, {L"七号?", L"", L"1.00", L"5.50"},
          {L"七号", L"N7", L"1.00", L"5.00"}, {L"七甲", L"", L"1.00", L"4.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perItem ? "per item" : "per product");
        EXPECT_EQ(c.rows.size(), ExpectTheStatementsRows(L"2024-11-01", L"2024-11-30", L"", c.perItem));
        Run(L"2024-11-01", L"2024-11-30", !c.perItem);
        const auto rows = Rows();
        ASSERT_EQ(c.rows.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.rows[i][0], rows[i][CRptFUZProdSaleRptDlg::COL_NAME]);
            EXPECT_EQ(c.rows[i][1], rows[i][CRptFUZProdSaleRptDlg::COL_CODE]);
            EXPECT_EQ(c.rows[i][2], rows[i][CRptFUZProdSaleRptDlg::COL_COUNT]);
            EXPECT_EQ(c.rows[i][3], rows[i][CRptFUZProdSaleRptDlg::COL_AMOUNT]);
        }
    }
}

// A member card sold is money taken in advance, not goods: the goods later
// paid from it are the sale. Card products (count, period, stored value)
// have no row; goods beside them on the same bill keep theirs.
TEST_F(ProdSaleRptTest, MemberCardsSoldAreNoProductSales)
{
    db().ExecDML(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,TypeID,UnitID,SKUID,TypeFlag) VALUES "
                 L"('G1','NG1','毛巾','','111','',1),('K1','NK1','次卡','','111','',256),"
                 L"('K2','NK2','期限卡','','111','',512),('K3','NK3','储值卡','','111','',1024),"
                 L"('K4','NK4','储值服务卡','','111','',1040)");
    db().ExecDML(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,BillDate,DiscountRate,IsSystem) VALUES "
                 L"(941,'XSD-941','C1','顾客甲','2024-12-02',1,0)");
    db().ExecDML(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
                 L"SaleDate,SaleUnitCode,SaleCount,SalePrice,SaleAmount,SaleDiscountRate,Copies,IsSystem,ProdSNOFlag) "
                 L"VALUES (941,'XSD-941','C1','顾客甲','K1','','次卡','2024-12-02','111',1,50,50,1,1,0,256),"
                 L"(941,'XSD-941','C1','顾客甲','K2','','期限卡','2024-12-02','111',1,80,80,1,1,0,512),"
                 L"(941,'XSD-941','C1','顾客甲','K3','','储值卡','2024-12-02','111',1,100,100,1,1,0,1024),"
                 L"(941,'XSD-941','C1','顾客甲','K4','','储值服务卡','2024-12-03','111',1,60,60,1,1,0,1040),"
                 L"(941,'XSD-941','C1','顾客甲','G1','','毛巾','2024-12-03','111',2,10,20,1,1,0,1)");
    for (const bool perItem : {true, false}) {
        SCOPED_TRACE(perItem ? "per item" : "per product");
        EXPECT_EQ(1u, ExpectTheStatementsRows(L"2024-12-01", L"2024-12-31", L"", perItem));
        Run(L"2024-12-01", L"2024-12-31", !perItem);
        const auto rows = Rows();
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(CString(L"毛巾"), rows[0][CRptFUZProdSaleRptDlg::COL_NAME]);
        EXPECT_EQ(CString(L"20.00"), m_page->List().GetSumText(CRptFUZProdSaleRptDlg::COL_AMOUNT));
    }
}

TEST_F(ProdSaleRptTest, TheFilterKeepsTheProductsWhoseNameHoldsIt)
{
    Run(L"2024-04-01", L"2024-06-30", true, L"茶");
    const auto rows = Rows();
    std::map<CString, double> counts;
    for (const auto& r : rows) counts[r[CRptFUZProdSaleRptDlg::COL_NAME]] = Num(r[CRptFUZProdSaleRptDlg::COL_COUNT]);
    // Every tea sold, with copies; the system bill's tea is left out.
    std::map<CString, double> want;
    for (const ShopSale& s : CRptShop::SaleRows())
        if (CString(s.prod) == L"P1") want[L"绿茶"] += s.count;
    for (const ShopSalesBill& b : CRptShop::SalesBills())
        for (const ShopSalesLine& l : b.lines)
            if (!b.system && CString(l.name).Find(L"茶") >= 0) want[l.name] += l.count * l.copies;
    EXPECT_EQ(want, counts);
    // A pattern character is only text.
    Run(L"2024-04-01", L"2024-06-30", true, L"%");
    EXPECT_EQ(0, m_page->List().GetItemCount());
}

TEST_F(ProdSaleRptTest, TheExportNeedsTheCostPriceRightAndNamesTheSkuFields)
{
    SetValue(L"SKUVAL", L"颜色");
    struct Case {
        const char* who;
        std::vector<const wchar_t*> rights; // empty with admin: the administrator
        bool admin;
        bool written;
    } cases[] = {
        {"clerk without 9902", {L"010902"}, false, false},
        {"clerk without 010902", {L"9902"}, false, false},
        {"clerk with both", {L"010902", L"9902"}, false, true},
        {"administrator", {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        Exec(L"DELETE FROM T_User_Privilege");
        if (c.admin) {
            SetValue(L"_CURLOGIN", L"1");
            SetValue(L"_ISADMIN", L"1");
        } else {
            AsClerk(c.rights);
        }
        CVelToolTips::DestroyInstance();
        m_saved.clear();
        SetDate(m_page->From(), L"2024-05-01");
        SetDate(m_page->To(), L"2024-05-31");
        m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, CRptCenterMainDlg::CMD_EXPORT, 0);
        if (!c.written) {
            EXPECT_TRUE(m_saved.empty());
            EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
            continue;
        }
        ASSERT_FALSE(m_saved.empty());
        EXPECT_NE(std::string::npos, m_saved.find(CString(L"货品销售报表【2024-05-01-2024-05-31】").ToUtf8()));
        const auto rows = SheetRows(8);
        const std::vector<std::wstring> head = {L"货品条码", L"货品名称", L"颜色", L"类别", L"销售数量", L"单位", L"价格", L"金额"};
        size_t at = 0;
        while (at < rows.size() && rows[at] != head) ++at;
        ASSERT_LT(at + 3, rows.size());
        std::set<std::wstring> colours;
        for (size_t r = at + 1; r < rows.size(); ++r) colours.insert(rows[r][2]);
        EXPECT_TRUE(colours.count(L"红") && colours.count(L"蓝"));
    }
    // Nothing sold: nothing written.
    SetDate(m_page->From(), L"2023-01-01");
    SetDate(m_page->To(), L"2023-01-31");
    m_saved.clear();
    m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, CRptCenterMainDlg::CMD_EXPORT, 0);
    EXPECT_TRUE(m_saved.empty());
    EXPECT_EQ(CString(L"没有需要导出的数据，请重新选择查询条件！"), ToolTipText());
}

TEST_F(ProdSaleRptTest, PrintStagesEveryRowEvenANameWithAQuote)
{
    CopyReport("货品销售报表");
    for (WPARAM cmd : {CRptCenterMainDlg::CMD_PRINT, CRptCenterMainDlg::CMD_PREVIEW}) {
        SCOPED_TRACE(cmd);
        Run(L"2024-06-01", L"2024-06-30");
        m_plugMain->m_commands.clear();
        m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, cmd, 0);
        const auto sent = Commands(cmd == CRptCenterMainDlg::CMD_PRINT ? 114 : 115);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(CString(L"货品销售报表"), sent[0].text1);
        CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(
            L"SELECT ProdName,ProdAmount,StartDate,EndDate FROM B_PRODSALERPT ORDER BY rowid");
        std::vector<CString> names;
        for (; !q.eof(); q.nextRow()) {
            names.push_back(q.getStringField(0, L""));
            EXPECT_EQ(CString(L"2024-06-01"), CString(q.getStringField(2, L"")));
        }
        std::vector<CString> shown;
        for (const auto& r : Rows()) shown.push_back(r[CRptFUZProdSaleRptDlg::COL_NAME]);
        EXPECT_EQ(shown, names);
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), CString(L"O'Neil衬衫")));
    }
    // Nothing sold: nothing goes to the host.
    Run(L"2023-01-01", L"2023-01-31");
    m_plugMain->m_commands.clear();
    m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, CRptCenterMainDlg::CMD_PRINT, 0);
    EXPECT_TRUE(Commands(114).empty());
    EXPECT_EQ(CString(L"没有打印数据！"), ToolTipText());
}

// A range means its end day whole: lines, bills and money stamped with a
// time of day on the last day count in every report, as on any other day,
// and the next day's first moment does not.
TEST_F(ProdSaleRptTest, EveryReportTakesItsEndDayWhole)
{
    const double rate = 0.5;
    const struct {
        const wchar_t* date;
        double count, price;
        bool inRange;
    } lines[] = {
        {L"2025-03-01", 1, 7, true},
        {L"2025-03-10", 1, 5, true},
        {L"2025-03-10 18:30:00", 2, 12, true},
        {L"2025-03-10 23:59:59", 1, 30, true},
        {L"2025-03-11", 4, 100, false},
        {L"2025-03-11 00:00:00", 3, 100, false},
    };
    db().ExecDML(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,BillDate,DiscountRate,IsSystem) VALUES "
                 L"(951,'XSD-951','C1','顾客甲','2025-03-10 18:30:00',0.5,0)");
    double count = 0, amount = 0;
    size_t inRange = 0;
    for (const auto& l : lines) {
        db().ExecBound(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,"
                       L"SaleContent,SaleDate,SaleUnitCode,SaleCount,SalePrice,SaleAmount,SaleDiscountRate,Copies,"
                       L"IsSystem) VALUES (951,'XSD-951','C1','顾客甲','P1','','绿茶',?,'111',?,?,?,1,1,0)",
                       {CString(l.date), l.count, l.price, l.count * l.price});
        if (!l.inRange) continue;
        count += l.count;
        amount += l.count * l.price * rate;
        ++inRange;
    }
    db().ExecDML(L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,AmountType,RecAmount,RecDate,"
                 L"AccountID,ClientBillCode) VALUES(0,'SK-951',0,'XSD-951',1,1,61,'2025-03-10 18:30:00',1,'SK-951'),"
                 L"(0,'SK-952',0,'XSD-952',1,1,99,'2025-03-11 00:00:00',1,'SK-952')");
    db().ExecDML(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyName,RecAmount,RecDate,"
                 L"ClientBillCode) VALUES('SK-951',0,'XSD-951',1,'顾客甲',61,'2025-03-10 18:30:00','SK-951'),"
                 L"('SK-952',0,'XSD-952',1,'顾客甲',99,'2025-03-11 00:00:00','SK-952')");
    const CString from = L"2025-03-01", to = L"2025-03-10";

    // Product sales: the list's rows and the export's statement.
    double listed = 0, listedCount = 0;
    for (const auto& r : CRptCenterBLL::GetProdSaleRows(from, to, L"", true)) {
        listed += r.amount;
        listedCount += r.count;
    }
    EXPECT_DOUBLE_EQ(amount, listed);
    EXPECT_DOUBLE_EQ(count, listedCount);
    double exported = 0;
    for (CppSQLite3Query q = CRptCenterBLL::GetProdSaleQuery(from, to, L"", true); !q.eof(); q.nextRow())
        exported += q.getFloatField(L"SaleAmount");
    EXPECT_DOUBLE_EQ(amount, exported);
    // Customer sales by customer and by date.
    for (const int group : {CRptCenterBLL::CUST_BY_CUSTOMER, CRptCenterBLL::CUST_BY_DATE}) {
        const Json::Value rows = CRptCenterBLL::GetCustSaleRpt(group, from, to);
        double sum = 0;
        for (const Json::Value& r : rows)
            sum += r["SaleAmount"].isString() ? std::atof(r["SaleAmount"].asString().c_str()) : r["SaleAmount"].asDouble();
        EXPECT_NEAR(amount, sum, 1e-9) << group;
    }
    // Sales profit, and the work table the profit reports fill.
    double profitSale = 0;
    for (const auto& r : CRptCenterBLL::GetSaleProfitRows(from, to, L"BILL", L"")) profitSale += r.sale;
    EXPECT_NEAR(amount, profitSale, 1e-9);
    ASSERT_EQ(1, CRptCenterBLL::FillSaleProfitData(from, to, L""));
    EXPECT_EQ(static_cast<int>(inRange), db().ExecForScalarInt(L"SELECT COUNT(*) FROM T_SaleProfitData"));
    // The settlement.
    size_t settled = 0;
    double settledAmount = 0;
    ASSERT_TRUE(CRptCenterBLL::ReadSaleCheckRows(L"0", from, to, [&](const CRptCenterBLL::SaleCheckRow& r) {
        ++settled;
        settledAmount += std::atof(std::string(r[CRptCenterBLL::SC_SALE_AMOUNT]).c_str());
    }));
    EXPECT_EQ(inRange, settled);
    EXPECT_NEAR(amount, settledAmount, 1e-9);
    // Funds statistics: the evening's receipt, not the next day's.
    CRptCenterBLL bll;
    size_t money = 0;
    for (CppSQLite3Query q = bll.GetAccRecPayList(L"", from, to, L"", 0); !q.eof(); q.nextRow()) {
        EXPECT_EQ(CString(L"SK-951"), q.getStringField(L"RecCode"));
        ++money;
    }
    EXPECT_EQ(1u, money);
    // The day business report of the end day alone.
    SetDate(m_page->From(), L"2025-03-10");
    SetDate(m_page->To(), L"2025-03-10");
    m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, CRptCenterMainDlg::CMD_DAY_PREVIEW, 0);
    CString cash, pos;
    const auto day = DayRows(cash, pos);
    ASSERT_FALSE(day.empty());
    EXPECT_EQ((std::vector<CString>{L"项目收入", L"61.00", L"0.00", L"61.00"}), day[0]);
    // By its bill's date: every line of the bill.
    double dayAmount = 0;
    for (const auto& l : lines) dayAmount += l.count * l.price * rate;
    CString typeTotal;
    typeTotal.Format(L"%0.2lf", dayAmount);
    ASSERT_GE(day.size(), 2u);
    EXPECT_EQ(typeTotal, day[1][3]);
}

// A line whose bill is gone counts nowhere, its quantity and cost no more
// than its amount; a line of a bill without a discount counts its quantity
// but no amount, in every report alike. The totals' sales less cost are
// then their profit.
TEST_F(ProdSaleRptTest, ALineWithoutItsBillCountsNowhereAndANullDiscountNowhereInAmount)
{
    db().ExecDML(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,BillDate,DiscountRate,IsSystem) VALUES "
                 L"(961,'XSD-961','C1','顾客甲','2025-04-02',0.5,0),(962,'XSD-962','C1','顾客甲','2025-04-03',NULL,0)");
    const struct {
        int saleID;
        const wchar_t* bill;
        const wchar_t* date;
        double count, price, cost;
        bool billed;   // its bill is there
        double rate;   // its bill's discount; 0 for none
    } lines[] = {
        {961, L"XSD-961", L"2025-04-02", 2, 10, 4, true, 0.5},
        {961, L"XSD-961", L"2025-04-02", 1, 6, 3, true, 0.5},
        {962, L"XSD-962", L"2025-04-03", 3, 8, 5, true, 0},
        {999, L"XSD-999", L"2025-04-02", 7, 20, 9, false, 0},
    };
    double count = 0, amount = 0, cost = 0;
    size_t billed = 0;
    for (const auto& l : lines) {
        db().ExecBound(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,"
                       L"SaleContent,SaleDate,SaleUnitCode,SaleCount,SalePrice,SaleAmount,SaleDiscountRate,"
                       L"SaleDiscountPrice,SaleCost,Bonus,Copies,IsSystem) VALUES (?,?,'C1','顾客甲','P1','','绿茶',?,"
                       L"'111',?,?,?,1,?,?,0,1,0)",
                       {l.saleID, CString(l.bill), CString(l.date), l.count, l.price, l.count * l.price, l.price,
                        l.cost});
        if (!l.billed) continue;
        ++billed;
        count += l.count;
        amount += l.count * l.price * l.rate;
        cost += l.cost * l.count;
    }
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"1");
    const CString from = L"2025-04-01", to = L"2025-04-05";

    // Product sales: the list's rows and the export's statement.
    for (const bool perItem : {true, false}) {
        SCOPED_TRACE(perItem);
        double listedCount = 0, listed = 0;
        for (const auto& r : CRptCenterBLL::GetProdSaleRows(from, to, L"", perItem)) {
            listedCount += r.count;
            listed += r.amount;
        }
        EXPECT_DOUBLE_EQ(count, listedCount);
        EXPECT_DOUBLE_EQ(amount, listed);
        double exportedCount = 0, exported = 0;
        for (CppSQLite3Query q = CRptCenterBLL::GetProdSaleQuery(from, to, L"", perItem); !q.eof(); q.nextRow()) {
            exportedCount += q.getFloatField(L"SaleCount");
            exported += q.getFloatField(L"SaleAmount");
        }
        EXPECT_DOUBLE_EQ(count, exportedCount);
        EXPECT_DOUBLE_EQ(amount, exported);
    }
    // The profit work table, and the profit rows summed in memory.
    ASSERT_EQ(1, CRptCenterBLL::FillSaleProfitData(from, to, L""));
    EXPECT_EQ(static_cast<int>(billed), db().ExecForScalarInt(L"SELECT COUNT(*) FROM T_SaleProfitData"));
    CppSQLite3Query filled = db().ExecQuery(
        L"SELECT SUM(ProdCount),IFNULL(SUM(SaleAmount),0),SUM(ProdCount*CostPrice) FROM T_SaleProfitData");
    EXPECT_DOUBLE_EQ(count, filled.getFloatField(0));
    EXPECT_DOUBLE_EQ(amount, filled.getFloatField(1));
    EXPECT_DOUBLE_EQ(cost, filled.getFloatField(2));
    for (const wchar_t* mode : {L"BILL", L"CUST", L"PROD", L"PRODTYPE"}) {
        SCOPED_TRACE(CString(mode).ToUtf8());
        double c = 0, sale = 0, spent = 0, profit = 0;
        for (const auto& r : CRptCenterBLL::GetSaleProfitRows(from, to, mode, L"")) {
            c += r.count;
            sale += r.sale;
            spent += r.cost;
            profit += r.profit;
        }
        EXPECT_DOUBLE_EQ(count, c);
        EXPECT_DOUBLE_EQ(amount, sale);
        EXPECT_DOUBLE_EQ(cost, spent);
        // The day with the line without its bill and no bill without a
        // discount: its sales less cost are its profit.
        sale = spent = profit = 0;
        for (const auto& r : CRptCenterBLL::GetSaleProfitRows(L"2025-04-02", L"2025-04-02", mode, L"")) {
            sale += r.sale;
            spent += r.cost;
            profit += r.profit;
        }
        EXPECT_DOUBLE_EQ(13, sale);
        EXPECT_DOUBLE_EQ(11, spent);
        EXPECT_DOUBLE_EQ(sale - spent, profit);
    }
    // The settlement: a row per billed line, the bill without a discount's
    // lines without an amount.
    size_t settled = 0;
    double settledCount = 0, settledAmount = 0;
    ASSERT_TRUE(CRptCenterBLL::ReadSaleCheckRows(L"0", from, to, [&](const CRptCenterBLL::SaleCheckRow& r) {
        ++settled;
        settledCount += std::atof(std::string(r[CRptCenterBLL::SC_PROD_COUNT]).c_str());
        settledAmount += std::atof(std::string(r[CRptCenterBLL::SC_SALE_AMOUNT]).c_str());
    }));
    EXPECT_EQ(billed, settled);
    EXPECT_DOUBLE_EQ(count, settledCount);
    EXPECT_DOUBLE_EQ(amount, settledAmount);
    double viewed = 0;
    for (CppSQLite3Query q = CRptCenterBLL::GetSaleCheckData(L"0", from, to); !q.eof(); q.nextRow())
        viewed += q.getFloatField(L"SaleAmount", 0);
    EXPECT_DOUBLE_EQ(amount, viewed);
    // The day report's category rows of the range.
    SetDate(m_page->From(), from);
    SetDate(m_page->To(), to);
    m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, CRptCenterMainDlg::CMD_DAY_PREVIEW, 0);
    CString cash, pos;
    const auto day = DayRows(cash, pos);
    ASSERT_GE(day.size(), 2u);
    CString typeTotal;
    typeTotal.Format(L"%0.2lf", amount);
    EXPECT_EQ(typeTotal, day[1][3]);
}

TEST_F(ProdSaleRptTest, TheDayReportCountsEachBillsMoneyOnce)
{
    // On 06-12 one bill sells a card of 80 and tea of 20 for 70 cash and
    // 30 bank: four fifths of each is card money.
    struct Case {
        const wchar_t* day;
        std::vector<std::vector<CString>> rows;
    } cases[] = {
        {L"2024-06-10",
         {{L"项目收入", L"0.00", L"0.00", L"0.00"},
          {L"会员办卡", L"60.00", L"40.00", L"100.00"},
          {L" *储值卡", L"60.00", L"40.00", L"100.00"}}},
        {L"2024-06-12",
         {{L"项目收入", L"14.00", L"6.00", L"20.00"},
          {L" *饮料", L"", L"", L"20.00"},
          {L"会员办卡", L"56.00", L"24.00", L"80.00"},
          {L" *储值卡", L"56.00", L"24.00", L"80.00"}}},
        {L"2024-06-20", {{L"项目收入", L"0.00", L"0.00", L"0.00"}, {L"会员办卡", L"0.00", L"0.00", L"0.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.day).ToUtf8());
        SetDate(m_page->From(), c.day);
        SetDate(m_page->To(), c.day);
        m_plugMain->m_commands.clear();
        m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, CRptCenterMainDlg::CMD_DAY_PREVIEW, 0);
        const auto sent = Commands(115);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(CString(L"日营业报表"), sent[0].text1);
        CString cash, pos;
        EXPECT_EQ(c.rows, DayRows(cash, pos));
        // The totals are the money received that day.
        double received = 0, bank = 0;
        for (const ShopSalesBill& b : CRptShop::SalesBills())
            if (CString(b.date) == c.day) {
                received += b.cash;
                bank += b.bank;
            }
        EXPECT_NEAR(received, Num(cash), 0.001);
        EXPECT_NEAR(bank, Num(pos), 0.001);
    }
}

TEST_F(ProdSaleRptTest, TheStagedDayReportPrintsItsRows)
{
    CopyReport("日营业报表");
    SetDate(m_page->From(), L"2024-06-12");
    SetDate(m_page->To(), L"2024-06-12");
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_DAY_PRINT);
    ASSERT_EQ(1u, Commands(114).size());
    EXPECT_EQ(CString(L"日营业报表"), Commands(114)[0].text1);
    CString cash, pos;
    ASSERT_EQ(4u, DayRows(cash, pos).size());
    CUtil::SetVelClientINIVal(L"PRINTER", L"日营业报表", vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", L"日营业报表_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"日营业报表_Orientation", L"1");
    ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"日营业报表", 1);
    const QStringList pdfs =
        QDir(QString::fromStdString(Path("Print"))).entryList({QStringLiteral("日营业报表_*.pdf")}, QDir::Files);
    ASSERT_EQ(1, pdfs.size());
    std::string text;
    if (FILE* p = ::popen(("pdftotext -layout '" + Path("Print/" + pdfs[0].toStdString()) + "' -").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
    }
    for (const char* want : {"项目收入", "会员办卡", "储值卡", "饮料", "56.00", "14.00"})
        EXPECT_NE(std::string::npos, text.find(want)) << want;
    CPrintHost::DestroyInstance();
}

} // namespace
} // namespace vel::testing
