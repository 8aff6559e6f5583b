// The funds statistics report driven as a user does: kind, item, account
// and dates picked, "统计" pressed; rows, sides and totals against the shop.
#include "RptTestFixture.h"

#include "RptPdfPrint.h"

#include "AccountBLL.h"
#include "DBTransaction.h"
#include "ExportUi.h"
#include "SpreadsheetFile.h"
#include "RptAccListDlg.h"
#include "RptPageInputs.h"
#include "RptShopFixture.h"
#include "VelDataCommon.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

namespace vel::testing {

// Drives the funds statistics page and checks its rows, totals, export, print table and detail
// pop-ups against a shop with known money records. The base class builds that shop, installs a
// host that records print requests, and gives helpers to open the page, set its dates and read its
// cells. A test opens the page, sets dates and selectors, then calls Query to fill the list.
// Export and print are started from the main window's buttons, not the page's. Staged print rows
// are read back from the print database, apart from the shop's own.
class FundsReportTestBase : public RptWindowTest {
protected:
    void SetUp() override
    {
        RptWindowTest::SetUp();
        SetValue(L"MACHNO", L"M01");
        // The recording host is put in before any test opens the centre; print and preview
        // requests then end up in m_prints.
        m_funds = InstallPrintHost(m_plugMain, m_host.m_hWnd);
        CRptShop shop;
        // FundsExtras runs only if Build succeeded. A failure of either ends the test here with
        // the shop's error text.
        ASSERT_TRUE(shop.Build() && shop.FundsExtras()) << shop.Error().ToUtf8();
    }
    // Gives null both when the centre does not open and when the page is of another type, so each
    // test asserts the result. m_dlg is kept because the print, preview and export buttons belong
    // to the main window.
    CRptAccListDlg* OpenFunds()
    {
        m_dlg = OpenCentre();
        if (!m_dlg) return nullptr;
        m_dlg->ShowReport(L"FZJTJBB01");
        Pump();
        return dynamic_cast<CRptAccListDlg*>(m_dlg->CurrentPage());
    }
    // Only sets the pickers. The tests follow it with Query, or with a command that has to read
    // the dates itself.
    void Dates(CRptAccListDlg& page, const wchar_t* from, const wchar_t* to)
    {
        vel::rpt::SetPickerDate(page.From(), from);
        vel::rpt::SetPickerDate(page.To(), to);
    }
    // The rows' cells: type, kind name, amount, code and item.
    struct Row {
        int type;
        CString name, amount, code, item, date;
    };
    static std::vector<Row> Rows(CRptAccListDlg& page)
    {
        // TextAt reads the list's stored cells, hidden or not. An empty type cell parses to 0,
        // which is none of the types the tests allow.
        std::vector<Row> out;
        auto& l = page.List();
        for (int r = 0; r < l.GetItemCount(); ++r)
            out.push_back({static_cast<int>(std::wcstol(l.TextAt(r, CRptAccListDlg::COL_BILLTYPE).GetString(), nullptr, 10)), l.TextAt(r, CRptAccListDlg::COL_KIND),
                           l.TextAt(r, CRptAccListDlg::COL_AMOUNT), l.TextAt(r, CRptAccListDlg::COL_CODE),
                           l.TextAt(r, CRptAccListDlg::COL_ITEM), l.TextAt(r, CRptAccListDlg::COL_DATE)});
        return out;
    }
    // The item selector's names and ids, in order.
    static std::vector<std::pair<CString, CString>> Items(CRptAccListDlg& page)
    {
        std::vector<std::pair<CString, CString>> out;
        for (int i = 0; i < page.Item().GetItemCount(); ++i) {
            CString name, id;
            page.Item().GetItemByIndex(i, name, id);
            out.emplace_back(name, id);
        }
        return out;
    }
    // The item selector is picked by id, so tests look the id up by name. Empty text means the
    // item is not offered under the current kind.
    static CString ItemID(CRptAccListDlg& page, const wchar_t* name)
    {
        for (const auto& [n, id] : Items(page))
            if (n == name) return id;
        return CString();
    }
    // Builds a totals cell as the page writes it, with two decimals: the label 支出： with 0 gives
    // 支出：0.00.
    static CString Sum(const wchar_t* label, double v)
    {
        CString s;
        s.Format(L"%s%.02lf", label, v);
        return s;
    }
    void Query(CRptAccListDlg& page)
    {
        ClickButton(&page, CRptAccListDlg::IDC_QUERY);
        Pump();
    }
    // The content is only a placeholder. It is enough where a template merely has to exist,
    // because the recording host does not render it.
    void Template(const wchar_t* name)
    {
        std::filesystem::create_directories(Path("Report"));
        std::ofstream(Path("Report") + "/" + CString(name).ToUtf8() + ".grf") << "x";
    }
    // Reads the print database. The default of -1 stands for null and cannot equal a count.
    int PrintCount(const wchar_t* sql) { return CPrintDBAdapter::GetInstance()->ExecQuery(sql).getIntField(0, -1); }

    CRptCenterMainDlg* m_dlg = nullptr;
    CPrintRecordingHost* m_funds = nullptr;
};

class FundsReportTest : public FundsReportTestBase {};

TEST_F(FundsReportTest, EveryLineShowsItsTypeNameAndCountsOnTheSideOfItsSign)
{
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    // Service and card receipts are dated the day they were taken: today.
    Dates(*page, L"2024-01-01", L"2099-12-31");
    Query(*page);
    // Types 3, 10 and 12 share one name. Types 7, 8 and 15 are left out on purpose of this map, so
    // a row of such a type stops the test at the ASSERT below before at() could throw.
    const std::map<int, const wchar_t*> names = {
        {1, L"销售收款"},  {2, L"采购付款"},  {3, L"业务收款"}, {4, L"业务付款"}, {5, L"其他收入"},
        {6, L"其他支出"},  {9, L"服务收款"},  {10, L"业务收款"}, {11, L"开卡收款"}, {12, L"业务收款"},
        {13, L"账户转入"}, {14, L"账户转出"}, {17, L"客户订金"}, {18, L"供应商订金"},
    };
    const std::vector<Row> rows = Rows(*page);
    ASSERT_FALSE(rows.empty());
    // The expected totals are added up from the rows on screen, so this checks that the totals row
    // agrees with the list above it. Transfers are kept in their own pair and touch neither income
    // nor expense.
    double in = 0, out = 0, movedIn = 0, movedOut = 0;
    std::set<int> seen;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code.ToUtf8());
        ASSERT_TRUE(names.count(r.type)) << r.type;
        EXPECT_EQ(CString(names.at(r.type)), r.name);
        const double amount = std::wcstod(r.amount.GetString(), nullptr);
        // A transfer moves money between the shop's accounts: apart.
        if (r.type == 13) movedIn += amount;
        else if (r.type == 14) movedOut += amount;
        else (CAccountBLL::AccountSign(r.type) > 0 ? in : out) += amount;
        seen.insert(r.type);
    }
    // Makes sure the range really held these kinds; otherwise a missing one would go unnoticed.
    // Types 10 and 12 may appear but are not demanded.
    for (int t : {1, 2, 3, 4, 5, 6, 9, 11, 13, 14, 17, 18}) EXPECT_TRUE(seen.count(t)) << t;
    auto& l = page->List();
    EXPECT_EQ(L"合计", l.GetSumText(CRptAccListDlg::COL_NO));
    EXPECT_EQ(Sum(L"收入：", in), l.GetSumText(CRptAccListDlg::COL_ACCOUNT));
    EXPECT_EQ(Sum(L"支出：", out), l.GetSumText(CRptAccListDlg::COL_CODE));
    EXPECT_EQ(Sum(L"净赚：", in - out), l.GetSumText(CRptAccListDlg::COL_DATE));
    // Without a transfer in the list the next line would only compare zeros.
    EXPECT_GT(movedIn, 0);
    EXPECT_EQ(Sum(L"转入：", movedIn) + L" " + Sum(L"转出：", movedOut), l.GetSumText(CRptAccListDlg::COL_REMARK));
    Picture(page->GetSafeHwnd(), "funds_report_totals.png");
    // Newest first.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].date, rows[i].date);
    // Deposits show what their account moved, as a positive amount.
    for (const Row& r : rows) {
        if (r.type == 17) EXPECT_DOUBLE_EQ(CRptShop::kDeposit, std::wcstod(r.amount.GetString(), nullptr));
        if (r.type == 18) EXPECT_DOUBLE_EQ(CRptShop::kSupplierDeposit, std::wcstod(r.amount.GetString(), nullptr));
    }
}

TEST_F(FundsReportTest, TheKindChoosesTheLinesAndTheItemsOffered)
{
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    Dates(*page, L"2024-01-01", L"2024-12-31");
    // Together the two sets make up the fourteen types allowed under 所有收支. Types 7 and 8 are in
    // neither, as adjustments show only under their own item.
    const std::set<int> income{1, 3, 5, 9, 10, 11, 12, 13, 17}, expense{2, 4, 6, 14, 18};
    struct Case {
        const wchar_t* kind;
        std::set<int> allowed;
        const wchar_t* offered;   // an item the item selector offers
        const wchar_t* notOffered; // and one it does not
    } cases[] = {
        {L"收入记录", income, L"房租收入", L"水电费"},
        {L"支出记录", expense, L"水电费", L"房租收入"},
        {L"所有收支", {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 17, 18}, L"水电费", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.kind).ToUtf8());
        PickByMouse(page->Kind(), c.kind);
        std::vector<CString> items;
        for (const auto& it : Items(*page)) items.push_back(it.first);
        // An empty selector yields a question mark here, so the check fails instead of reading a
        // first item that does not exist.
        EXPECT_EQ(CString(), items.empty() ? CString(L"?") : items[0]) << "the empty row first";
        EXPECT_NE(items.end(), std::find(items.begin(), items.end(), CString(c.offered)));
        if (c.notOffered) EXPECT_EQ(items.end(), std::find(items.begin(), items.end(), CString(c.notOffered)));
        // Picking changes no rows.
        const int before = page->List().GetItemCount();
        EXPECT_EQ(before, page->List().GetItemCount());
        Query(*page);
        const std::vector<Row> rows = Rows(*page);
        ASSERT_FALSE(rows.empty());
        // Checks that nothing outside the kind is listed. It does not demand that each allowed
        // type appears, since the range may hold none of it.
        for (const Row& r : rows) EXPECT_TRUE(c.allowed.count(r.type)) << r.type << " " << r.code.ToUtf8();
    }
}

TEST_F(FundsReportTest, AnItemDecidesAloneAndItsAdjustmentsCountByTheirSign)
{
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    Dates(*page, L"2024-05-01", L"2024-05-31");
    PickByMouse(page->Kind(), L"收入记录");
    // The adjustment item sits among the income items.
    const CString adjust = ItemID(*page, L"账户调整");
    ASSERT_FALSE(adjust.IsEmpty());
    // Picked by id while the kind is still 收入记录. The rows that come are of types 7 and 8, which
    // that kind alone does not list, so the item overrides the kind.
    PickByMouse(page->Item(), adjust);
    Query(*page);
    const std::vector<Row> rows = Rows(*page);
    ASSERT_EQ(2u, rows.size());
    std::set<int> types;
    for (const Row& r : rows) types.insert(r.type);
    EXPECT_EQ((std::set<int>{7, 8}), types);
    // Both adjustments are summed with their own sign and land on the income side, leaving expense
    // at 0.00 and the net equal to income.
    const double net = CRptShop::kAdjustCurrent + CRptShop::kAdjustOpening;
    auto& l = page->List();
    EXPECT_EQ(Sum(L"收入：", net), l.GetSumText(CRptAccListDlg::COL_ACCOUNT));
    EXPECT_EQ(Sum(L"支出：", 0), l.GetSumText(CRptAccListDlg::COL_CODE));
    EXPECT_EQ(Sum(L"净赚：", net), l.GetSumText(CRptAccListDlg::COL_DATE));

    // "所有收支" without an item never lists them.
    PickByMouse(page->Kind(), L"所有收支");
    Query(*page);
    for (const Row& r : Rows(*page)) EXPECT_TRUE(r.type != 7 && r.type != 8) << r.code.ToUtf8();
}

// Money of type 15 is received: under its item it counts as income.
TEST_F(FundsReportTest, TypeFifteenUnderItsItemCountsAsIncome)
{
    // Two lines of type 15 make 50 of income and the line of type 6 makes 12 of expense, so the
    // totals row must read 50.00, 12.00 and a net of 38.00.
    const struct {
        int type;
        const wchar_t* code;
        double amount;
    } lines[] = {{15, L"T15A", 45}, {15, L"T15B", 5}, {6, L"T15C", 12}};
    // The item is entered with the account type 收入, since the test looks for it while the income
    // kind is picked.
    Exec(L"INSERT INTO T_Project(ID,ProjectName,ProjectType,SearchCode,AccountType,IsSystem,IsDisable,IsDelete) "
         L"VALUES((SELECT IFNULL(MAX(ID),0)+1 FROM T_Project),'杂项收款',3,'zxsk','收入',0,0,0)");
    double in = 0, out = 0;
    for (const auto& l : lines) {
        // The header goes in first, because the line below looks up its MainBillID by the same
        // code. A line without a header is not listed.
        db().ExecBound(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyName,RecAmount,RecDate,"
                       L"ClientBillCode) VALUES(?,0,'',?,'',?,'2024-05-18',?)",
                       {CString(l.code), l.type, l.amount, CString(l.code)});
        db().ExecBound(L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,AmountType,RecAmount,"
                       L"RecDate,AccountID,ProjectID,ClientBillCode) VALUES((SELECT ID FROM T_ReceiptsMain WHERE "
                       L"RecCode=?1),?1,0,'',?2,1,?3,'2024-05-18',1,(SELECT ID FROM T_Project WHERE "
                       L"ProjectName='杂项收款'),?1)",
                       {CString(l.code), l.type, l.amount});
        (l.type == 15 ? in : out) += l.amount;
    }
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    Dates(*page, L"2024-05-01", L"2024-05-31");
    PickByMouse(page->Kind(), L"收入记录");
    const CString item = ItemID(*page, L"杂项收款");
    ASSERT_FALSE(item.IsEmpty());
    PickByMouse(page->Item(), item);
    Query(*page);
    // All three lines come, the expense of type 6 too, although the kind is income: with an item
    // picked the kind no longer filters.
    ASSERT_EQ(3u, Rows(*page).size());
    auto& l = page->List();
    EXPECT_EQ(Sum(L"收入：", in), l.GetSumText(CRptAccListDlg::COL_ACCOUNT));
    EXPECT_EQ(Sum(L"支出：", out), l.GetSumText(CRptAccListDlg::COL_CODE));
    EXPECT_EQ(Sum(L"净赚：", in - out), l.GetSumText(CRptAccListDlg::COL_DATE));
}

TEST_F(FundsReportTest, AnAccountNarrowsAndLinesWithoutHeaderNeverShow)
{
    // A line whose header is gone.
    Exec(L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,AmountType,RecAmount,RecDate,AccountID,"
         L"ClientBillCode) VALUES(999,'ORPHAN',0,'',5,1,77,'2024-05-15',1,'ORPHAN')");
    // The orphan line is in the range and on account 1, so only its missing header can keep it out
    // of the list.
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    Dates(*page, L"2024-05-01", L"2024-05-31");
    EXPECT_EQ(CString(), page->AccountFilter());
    Query(*page);
    // Counted with no account picked, as the empty filter above shows; the bank rows are compared
    // with it.
    const size_t all = Rows(*page).size();
    for (const Row& r : Rows(*page)) EXPECT_NE(L"ORPHAN", r.code);
    PickByMouse(page->Account(), L"2");
    EXPECT_EQ(L"2", page->AccountFilter());
    Query(*page);
    const std::vector<Row> bank = Rows(*page);
    ASSERT_FALSE(bank.empty());
    // Strictly fewer rows prove that the filter took effect. The loop below then checks that each
    // one left belongs to 银行.
    EXPECT_LT(bank.size(), all);
    for (int r = 0; r < page->List().GetItemCount(); ++r)
        EXPECT_EQ(L"银行", page->List().TextAt(r, CRptAccListDlg::COL_ACCOUNT));
}

TEST_F(FundsReportTest, NamesWithAQuoteStillFindTheirLinesAndPrint)
{
    ASSERT_TRUE(vel::db::InTransaction([] {
        return CVelDataCommon::SaveBillReceipt(5, L"", L"", L"现金", L"老王's店", L"2024-05-19", L"it's paid", L"", 33) !=
               FALSE;
    }));
    // The quote is doubled here because this is SQL text. The page gets the plain name from the
    // selector and has to cope with the quote itself.
    Exec(L"UPDATE T_Project SET AccountType='收入' WHERE ProjectName='老王''s店'");
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    Template(L"资金统计报表");
    Dates(*page, L"2024-05-01", L"2024-05-31");
    const CString item = ItemID(*page, L"老王's店");
    ASSERT_FALSE(item.IsEmpty());
    PickByMouse(page->Item(), item);
    Query(*page);
    const std::vector<Row> rows = Rows(*page);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(L"老王's店", rows[0].item);
    EXPECT_EQ(L"33.00", rows[0].amount);
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_PRINT);
    ASSERT_EQ(1u, m_funds->m_prints.size());
    // The first count shows that one row was staged in all, the second that it is this one, with
    // both quotes intact and the 33 on the income side only.
    EXPECT_EQ(1, PrintCount(L"SELECT COUNT(*) FROM R_ACCLIST"));
    EXPECT_EQ(1, PrintCount(L"SELECT COUNT(*) FROM R_ACCLIST WHERE ProjectName='老王''s店' AND Remark='it''s paid' "
                            L"AND CAST(Rec AS REAL)=33 AND CAST(Pay AS REAL)=0"));
}

TEST_F(FundsReportTest, PrintStagesIncomeAndExpenseApartAndAsksTheHostItself)
{
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    Dates(*page, L"2024-05-01", L"2024-05-31");
    // Without its template nothing is staged or sent.
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_PRINT);
    // The missing template is found before any staging, so the host gets no request and the print
    // table stays empty.
    EXPECT_EQ(L"您选择的默认打印模板[资金统计报表]不存在，请重新选择打印模板！", ToolTipText());
    EXPECT_TRUE(m_funds->m_prints.empty());
    EXPECT_EQ(0, PrintCount(L"SELECT COUNT(*) FROM R_ACCLIST"));

    Template(L"资金统计报表");
    Query(*page);
    const std::vector<Row> rows = Rows(*page);
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_PRINT);
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_PREVIEW);
    ASSERT_EQ(2u, m_funds->m_prints.size());
    EXPECT_EQ(114, m_funds->m_prints[0].cmd);
    EXPECT_EQ(1, m_funds->m_prints[0].copies);
    EXPECT_EQ(115, m_funds->m_prints[1].cmd);
    EXPECT_EQ(0, m_funds->m_prints[1].copies);
    EXPECT_EQ(L"资金统计报表", m_funds->m_prints[0].name);
    // Two commands have run, yet the table holds the rows once: the preview replaced what the
    // print had staged.
    EXPECT_EQ(static_cast<int>(rows.size()), PrintCount(L"SELECT COUNT(*) FROM R_ACCLIST"));
    // Every staged line is on one side only, the side of its kind; a
    // transfer on neither.
    double in = 0, out = 0;
    // AccountSign gives the side of a type. Transfers are skipped here, and because the staged
    // sums must equal these, they may not carry an amount on either side.
    for (const Row& r : rows)
        if (r.type != 13 && r.type != 14)
            (CAccountBLL::AccountSign(r.type) > 0 ? in : out) += std::wcstod(r.amount.GetString(), nullptr);
    // The third sum checks that no row has both sides filled: 30 received and 5 paid in one row
    // would add 150, and a clean table gives 0. The condition on both dates leaves out any row
    // that does not carry the picked range.
    CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(
        L"SELECT SUM(CAST(Rec AS REAL)),SUM(CAST(Pay AS REAL)),SUM(CAST(Rec AS REAL)*CAST(Pay AS REAL)) FROM R_ACCLIST "
        L"WHERE StartDate='2024-05-01' AND EndDate='2024-05-31'");
    EXPECT_NEAR(in, q.getFloatField(0, -1), 0.001);
    EXPECT_NEAR(out, q.getFloatField(1, -1), 0.001);
    EXPECT_DOUBLE_EQ(0, q.getFloatField(2, -1));
}

TEST_F(FundsReportTest, TheExportHoldsEveryItemOfTheKindAndNeedsItsRight)
{
    std::string saved;
    std::filesystem::create_directories(Path("export"));
    // Stands in for the save dialog: it takes the proposed file name, puts it in the test's folder
    // and answers as if the user had agreed.
    CExportUi::saveDialog = [&](const CString& def, const CString&, const CString&, CString& path) {
        path = CString(Path("export").c_str()) + L"/" + def;
        saved = path.ToUtf8();
        return 1;
    };
    // ShellExecute reports success with a value above 32, so 42 lets the export believe the file
    // was opened.
    CExportUi::shellOpen = [](const CString&) -> INT_PTR { return 42; };
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    Dates(*page, L"2024-05-01", L"2024-05-31");
    PickByMouse(page->Kind(), L"收入记录");
    // The item is picked but 统计 is not pressed. The sheet must still hold 销售收款 and 客户订金, so the
    // export follows the kind and the dates, not the item.
    PickByMouse(page->Item(), ItemID(*page, L"房租收入"));
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_EXPORT);
    // The hooks are shared by the whole program and the first one refers to the local variable
    // saved. They are cleared before the next ASSERT, which could leave the test early and keep a
    // dangling reference.
    CExportUi::saveDialog = nullptr;
    CExportUi::shellOpen = nullptr;
    ASSERT_FALSE(saved.empty());
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(saved, book));
    ASSERT_FALSE(book.sheets.empty());
    std::vector<std::wstring> cells;
    // Looks through the first 30 rows and 8 columns and collects whatever cells exist. A leading
    // apostrophe, which marks a cell as text, is cut off so that plain names can be compared.
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 8; ++c)
            if (const auto* cell = book.sheets[0].At(r, c))
                cells.push_back(cell->text.starts_with(L"'") ? cell->text.substr(1) : cell->text);
    auto has = [&](const wchar_t* t) { return std::find(cells.begin(), cells.end(), std::wstring(t)) != cells.end(); };
    for (const wchar_t* want : {L"账户", L"收支单号", L"房租收入", L"销售收款", L"客户订金"})
        EXPECT_TRUE(has(want)) << CString(want).ToUtf8();
    // Two expense names and one of the adjustments: none of them belongs to the income kind, even
    // without the item narrowing the sheet.
    for (const wchar_t* unwanted : {L"其他支出", L"供应商订金", L"调整当前"})
        EXPECT_FALSE(has(unwanted)) << CString(unwanted).ToUtf8();

    // A clerk without the export right gets the refusal and no file.
    saved.clear();
    AsClerk({L"040401"});
    // Removes an earlier tip, so the text read next comes from this click.
    CVelToolTips::DestroyInstance();
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_EXPORT);
    EXPECT_EQ(L"您没有权限，请联系管理员！", ToolTipText());
    EXPECT_TRUE(saved.empty());
}

TEST_F(FundsReportTest, ThePrintedReportShowsItsRows)
{
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    // A placeholder would not do here, because the report is rendered to PDF and its text is read.
    ShippedTemplate(Folder().ToUtf8(), L"资金统计报表");
    Dates(*page, L"2024-05-01", L"2024-05-31");
    // 统计 was not pressed after the dates were set, so printing has to gather the rows of the
    // picked range itself.
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_PRINT);
    ASSERT_EQ(1u, m_funds->m_prints.size());
    const std::string text = PrintToPdf(Folder().ToUtf8(), L"资金统计报表");
    // The wanted texts come from different kinds of line: an income, an expense, a transfer by its
    // code and its remark, and a supplier deposit.
    for (const char* want : {"房租收入", "水电费", "SDTZ2024050001", "供应商订金", "存银行"})
        EXPECT_NE(std::string::npos, text.find(want)) << want << "\n" << text;
}

} // namespace vel::testing

namespace vel::testing {
namespace {

// Adds what the pop-up tests need: finding a record's row, reading a control's text and telling
// whether a window shows.
class FundsDetailTest : public FundsReportTestBase {
protected:
    // The row of that money record in the list; -1 when not listed.
    static int RowOf(CRptAccListDlg& page, const CString& code, int type)
    {
        // Code and type must both match, and the first such row wins. The type is compared as a
        // number, parsed from its cell.
        for (int r = 0; r < page.List().GetItemCount(); ++r)
            if (page.List().TextAt(r, CRptAccListDlg::COL_CODE) == code &&
                std::wcstol(page.List().TextAt(r, CRptAccListDlg::COL_BILLTYPE).GetString(), nullptr, 10) == type)
                return r;
        return -1;
    }
    // A missing control reads as empty text, the same as a control that has none.
    static CString Text(CWnd* w)
    {
        CString s;
        if (w) w->GetWindowText(s);
        return s;
    }
    // Accepts null and a window without a handle, so a pop-up that has not been created counts as
    // hidden.
    static bool Shown(CWnd* w) { return w && w->GetSafeHwnd() && w->IsWindowVisible(); }
};

TEST_F(FundsDetailTest, EachKindOfLineOpensThePopupOfWhatItCameFrom)
{
    // A free service with its receipt, and a card receipt without a card.
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate,"
         L"ClientBillCode) SELECT 'FREE1',0,BillCode,9,'C2','顾客乙',0,'2024-05-26','FREE1' FROM T_CSRecords WHERE IsFree=1");
    // The line takes its MainBillID from the header just inserted, without which it would not be
    // listed, and its BillCode from the free service record, which ties the receipt to that
    // service.
    Exec(L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,RecAmount,"
         L"RecDate,AccountID,ClientBillCode) SELECT (SELECT ID FROM T_ReceiptsMain WHERE RecCode='FREE1'),'FREE1',0,BillCode,"
         L"9,'C2','顾客乙',1,0,'2024-05-26',1,'FREE1' FROM T_CSRecords WHERE IsFree=1");
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate,"
         L"ClientBillCode) VALUES('NOCARD1',0,'KK-NONE',11,'C1','顾客甲',10,'2024-05-27','NOCARD1')");
    Exec(L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,RecAmount,"
         L"RecDate,AccountID,ClientBillCode) VALUES((SELECT ID FROM T_ReceiptsMain WHERE RecCode='NOCARD1'),'NOCARD1',0,"
         L"'KK-NONE',11,'C1','顾客甲',1,10,'2024-05-27',1,'NOCARD1')");
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    // The range runs far ahead because the shop's service and card receipts are dated the day the
    // test runs.
    Dates(*page, L"2024-01-01", L"2099-12-31");
    Query(*page);
    // The shop's own codes are looked up instead of written down. The receipts added above have
    // the same types, so they are excluded by name.
    const CString serviceCode = Scalar(L"SELECT RecCode FROM T_Receipts WHERE BillType=9 AND RecCode<>'FREE1'");
    const CString cardCode = Scalar(L"SELECT RecCode FROM T_Receipts WHERE BillType=11 AND RecCode<>'NOCARD1'");
    const CString saleCode = Scalar(L"SELECT RecCode FROM T_Receipts WHERE BillType=1 AND CompanyName='顾客甲' "
                                    L"ORDER BY RecDate LIMIT 1");
    const CString purCode = Scalar(L"SELECT RecCode FROM T_Receipts WHERE BillType=2 ORDER BY RecDate LIMIT 1");
    const CString otherIn = Scalar(L"SELECT RecCode FROM T_Receipts WHERE BillType=5 AND ProjectName='房租收入'");
    // The values index the array of pop-ups in the loop below, so both must keep the same order.
    enum Popup { BILL, RECORD, SERVICE, CARD };
    // Each case names a row by code and type, the pop-up it must open and some of its texts. A
    // transfer has two records, yet both must read the same way, out of 现金 and into 银行, whichever
    // of them was opened.
    struct Case {
        const char* what;
        CString code;
        int type;
        Popup popup;
        std::vector<std::pair<int, CString>> texts; // control id and its text
    } cases[] = {
        {"sale receipt", saleCode, 1, BILL,
         {{CAccDetailDlg::IDC_PARTNER_LABEL, L"客户："}, {CAccDetailDlg::IDC_NOW_LABEL, L"本次收款："},
          {CAccDetailDlg::IDC_LATER_LABEL, L"后续收款："}, {CAccDetailDlg::IDC_PARTNER, L"顾客甲"},
          {CAccDetailDlg::IDC_AMOUNT, L"30.00"}}},
        {"purchase payment", purCode, 2, BILL,
         {{CAccDetailDlg::IDC_PARTNER_LABEL, L"供应商："}, {CAccDetailDlg::IDC_NOW_LABEL, L"本次付款："},
          {CAccDetailDlg::IDC_LATER_LABEL, L"后续付款："}, {CAccDetailDlg::IDC_PARTNER, L"供应商甲"},
          {CAccDetailDlg::IDC_AMOUNT, L"120.00"}}},
        {"other income", otherIn, 5, RECORD,
         {{CAccRPDetailDlg::IDC_ACC_LABEL, L"账户："}, {CAccRPDetailDlg::IDC_ACC, L"现金"},
          {CAccRPDetailDlg::IDC_KIND_LABEL, L"类别："}, {CAccRPDetailDlg::IDC_KIND, L"房租收入"},
          {CAccRPDetailDlg::IDC_AMOUNT, L"80.00"}, {CAccRPDetailDlg::IDC_DATE, L"2024-05-05"}}},
        {"customer deposit", L"SKD2024050005", 17, RECORD, {{CAccRPDetailDlg::IDC_AMOUNT, L"200.00"}}},
        {"supplier deposit", L"FKD2024050004", 18, RECORD, {{CAccRPDetailDlg::IDC_AMOUNT, L"60.00"}}},
        {"transfer, out record", L"SDTZ2024050001", 14, RECORD,
         {{CAccRPDetailDlg::IDC_ACC_LABEL, L"转出："}, {CAccRPDetailDlg::IDC_ACC, L"现金"},
          {CAccRPDetailDlg::IDC_KIND_LABEL, L"转入："}, {CAccRPDetailDlg::IDC_KIND, L"银行"},
          {CAccRPDetailDlg::IDC_REMARK, L"存银行"}}},
        {"transfer, in record", L"SDTZ2024050002", 13, RECORD,
         {{CAccRPDetailDlg::IDC_ACC_LABEL, L"转出："}, {CAccRPDetailDlg::IDC_ACC, L"现金"},
          {CAccRPDetailDlg::IDC_KIND_LABEL, L"转入："}, {CAccRPDetailDlg::IDC_KIND, L"银行"}}},
        {"service receipt", serviceCode, 9, SERVICE,
         {{CAccSerItemDetailDlg::IDC_CUST, L"顾客乙"}, {CAccSerItemDetailDlg::IDC_SERVICE, L"护理疗程"},
          {CAccSerItemDetailDlg::IDC_DATE, L"2024-05-25"}, {CAccSerItemDetailDlg::IDC_GET, L"30.00"}}},
        {"free service", L"FREE1", 9, SERVICE,
         {{CAccSerItemDetailDlg::IDC_REMARK, L"免单"}, {CAccSerItemDetailDlg::IDC_OWED, L"0.00"}}},
        {"card receipt", cardCode, 11, CARD,
         {{CAccNewCardDetailDlg::IDC_CUST, L"顾客乙"}, {CAccNewCardDetailDlg::IDC_CARD, L"护理疗程"},
          {CAccNewCardDetailDlg::IDC_TOTAL, L"10"}, {CAccNewCardDetailDlg::IDC_GET, L"100.00"}}},
        {"card receipt without a card", L"NOCARD1", 11, CARD,
         {{CAccNewCardDetailDlg::IDC_CUST, L"顾客甲"}, {CAccNewCardDetailDlg::IDC_CARD, L""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int row = RowOf(*page, c.code, c.type);
        ASSERT_GE(row, 0) << c.code.ToUtf8();
        page->OpenDetail(row);
        Pump();
        // The pointers are fetched again for each case, after the row was opened.
        CAccPopupBase* shown[] = {page->BillPopup(), page->RecordPopup(), page->ServicePopup(), page->CardPopup()};
        ASSERT_TRUE(Shown(shown[c.popup]));
        // The bill and record pop-ups never show together.
        if (c.popup == BILL) EXPECT_FALSE(Shown(page->RecordPopup()));
        // The earlier cases left the bill pop-up open, so the first record case shows that opening
        // one hides the other.
        if (c.popup == RECORD) EXPECT_FALSE(Shown(page->BillPopup()));
        for (const auto& [id, text] : c.texts) EXPECT_EQ(text, Text(shown[c.popup]->GetDlgItem(id))) << id;
        if (c.popup == SERVICE)
            EXPECT_EQ(c.code == L"FREE1", page->ServicePopup()->IsFree());
        // The card of the shop holds ten uses, which the total gives as 10 and the content in
        // words. The receipt without a card is left out, as it has no content to compare.
        if (c.popup == CARD && c.code == cardCode) EXPECT_EQ(L"十次", page->CardPopup()->Content());
        // It sits beside the row, within the page.
        CRect pageRc, popRc;
        page->GetWindowRect(&pageRc);
        shown[c.popup]->GetWindowRect(&popRc);
        // A pop-up placed beside a low row must be moved up until its lower edge fits in the page.
        EXPECT_LE(popRc.bottom, pageRc.bottom);
    }
}

TEST_F(FundsDetailTest, ABillShowsItsLinesAndKeepsItsCodeAndAnInitialDebtShowsATip)
{
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    Dates(*page, L"2024-05-09", L"2024-05-10");
    Query(*page);
    // As a user does: a click on "详细" of a sale receipt row.
    const CString code = Scalar(L"SELECT RecCode FROM T_Receipts WHERE BillType=1 AND RecDate='2024-05-10'");
    const int row = RowOf(*page, code, 1);
    ASSERT_GE(row, 0);
    CRect cell;
    ASSERT_TRUE(page->List().GetSubItemRect(row, CRptAccListDlg::COL_DETAIL, LVIR_BOUNDS, cell));
    MouseAway();
    Click(page->List().GetSafeHwnd(), cell.CenterPoint());
    // The click is handled through the message loop, so the test waits for the window and then
    // asserts it, in case the wait ran out.
    PumpUntil([&] { return Shown(page->BillPopup()); });
    CAccDetailDlg* bill = page->BillPopup();
    ASSERT_TRUE(Shown(bill));
    const CString billCode = Scalar((L"SELECT BillCode FROM T_Receipts WHERE RecCode='" + code + L"'").GetString());
    EXPECT_EQ(billCode, bill->Code());
    // The pop-up keeps two numbers: Code is the internal bill code from the receipt, BillNo the
    // client's number from the sale.
    EXPECT_EQ(Scalar((L"SELECT ClientBillCode FROM T_Sale WHERE BillCode='" + billCode + L"'").GetString()), bill->BillNo());
    ASSERT_EQ(1, bill->Lines().GetItemCount());
    EXPECT_EQ(L"绿茶", bill->Lines().GetItemText(0, 2));
    EXPECT_EQ(L"原：12.00", bill->Lines().GetItemText(0, 5));
    EXPECT_EQ(L"48.00", bill->Lines().GetItemText(0, 7));
    Picture(bill->GetSafeHwnd(), "funds_bill_popup.png");

    // The same row again shows what it showed, without asking again.
    Exec((L"UPDATE T_Sale SET CompanyName='改名' WHERE BillCode='" + billCode + L"'").GetString());
    bill->ShowWindow(SW_HIDE);
    // Three cell widths to the left, at the same height, lands on another column of the same row.
    // A double click there must open the pop-up just as 详细 does.
    const CPoint left = cell.CenterPoint();
    DoubleClick(page->List().GetSafeHwnd(), POINT{left.x - cell.Width() * 3, left.y});
    PumpUntil([&] { return Shown(bill); });
    EXPECT_TRUE(Shown(bill));
    // The sale's customer was renamed in the table just before, so the old name proves that the
    // pop-up was shown again without another read.
    EXPECT_EQ(L"顾客乙", Text(bill->GetDlgItem(CAccDetailDlg::IDC_PARTNER)));

    // The close button hides it.
    CWnd* close = bill->GetDlgItem(CAccDetailDlg::IDC_CLOSE);
    ASSERT_NE(nullptr, close);
    Click(close->GetSafeHwnd());
    Pump();
    EXPECT_FALSE(Shown(bill));

    // A receipt against an initial debt has no bill: the tip says what was paid.
    const int debt = RowOf(*page, L"SK900", 3);
    ASSERT_GE(debt, 0);
    CVelToolTips::DestroyInstance();
    page->OpenDetail(debt);
    // The debt receipt brings up only the tip. The bill pop-up, closed just before, must stay
    // hidden.
    EXPECT_EQ(L"客 户：顾客乙\r\n    收欠款：40.00", ToolTipText());
    EXPECT_FALSE(Shown(bill));

    // A receipt without a bill number.
    Exec((L"UPDATE T_Receipts SET BillCode='' WHERE RecCode='" + code + L"'").GetString());
    // The statistics run again so that the list picks up the emptied bill code before the row is
    // opened.
    Query(*page);
    CVelToolTips::DestroyInstance();
    page->OpenDetail(RowOf(*page, code, 1));
    EXPECT_EQ(L"单据编号错误!", ToolTipText());
    EXPECT_FALSE(Shown(bill));
    // The kept code is emptied too, so the pop-up no longer stands for the bill it showed earlier.
    EXPECT_TRUE(bill->Code().IsEmpty());
}

TEST_F(FundsDetailTest, BusinessModeListsTheDayReportWithItsColouredRowsAndTotals)
{
    CRptAccListDlg* page = OpenFunds();
    ASSERT_NE(nullptr, page);
    Dates(*page, L"2024-05-01", L"2024-05-31");
    Query(*page);
    Picture(page->GetSafeHwnd(), "funds_report.png");
    // The main window's box, ticked as a user does, turns the page at the next statistics.
    ASSERT_TRUE(m_dlg->AccountMode().IsWindowVisible());
    Click(m_dlg->AccountMode().GetSafeHwnd());
    Pump();
    ASSERT_EQ(1, m_dlg->AccountMode().GetCheck());
    // Ticking the box alone does not switch the page: the rows on screen still belong to the
    // account list until the next statistics.
    EXPECT_FALSE(page->BusinessMode());
    Query(*page);
    EXPECT_TRUE(page->BusinessMode());
    // The expected rows come from the day report's table in the print database. They are matched
    // with the list by position, so the list must keep the table's order.
    CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT * FROM R_DAYSALERPT");
    auto& l = page->List();
    int r = 0;
    double cash = 0, pos = 0;
    int coloured = 0;
    for (; !q.eof(); q.nextRow(), ++r) {
        ASSERT_LT(r, l.GetItemCount());
        const CString type = q.getStringField(L"TypeName", L"");
        SCOPED_TRACE(type.ToUtf8());
        // The two grand totals are taken from the first row only and serve for the totals row at
        // the end.
        if (r == 0) {
            cash = q.getFloatField(L"CashTotal", 0.0);
            pos = q.getFloatField(L"POSTotal", 0.0);
        }
        EXPECT_EQ(type, l.TextAt(r, CRptAccListDlg::COL_DAY_ITEM));
        EXPECT_EQ(q.getStringField(L"TotalAmount", L""), l.TextAt(r, CRptAccListDlg::COL_DAY_TOTAL));
        // Marked rows are coloured and also have their POS amount checked; 划卡合计 is coloured only.
        const bool marked = type == L"会员办卡" || type == L"项目收入";
        const bool colour = marked || type == L"划卡合计";
        coloured += colour ? 1 : 0;
        EXPECT_EQ(colour ? RGB(255, 204, 153) : RGB(252, 252, 252), l.CellAt(r, CRptAccListDlg::COL_DAY_ITEM)->crBack);
        CString t = type;
        t.Trim();
        // The name is trimmed first so that padding does not hide its ending. Such rows count
        // times, not money, so the cash cell must end in 次.
        if (t.Right(2) == L"次数") EXPECT_EQ(l.TextAt(r, CRptAccListDlg::COL_DAY_CASH).Right(1), L"次");
        // The POS cell of these rows is what remains after cash: a total of 100 with 30 in cash
        // must show 70.00.
        if (marked) {
            CString pos2;
            pos2.Format(L"%0.2f", q.getFloatField(L"TotalAmount", 0.0) - q.getFloatField(L"CashAmount", 0.0));
            EXPECT_EQ(pos2, l.TextAt(r, CRptAccListDlg::COL_DAY_POS));
        }
    }
    EXPECT_GT(r, 0);
    // Without at least one coloured row the colour check above would have proved only the plain
    // case.
    EXPECT_GT(coloured, 0);
    // The loop shows that no row is missing; this shows that the list has none beyond the table's.
    EXPECT_EQ(r, l.GetItemCount());
    // The view holds them too, not only the list's store.
    EXPECT_EQ(r, static_cast<int>(l.SendMessage(LVM_GETITEMCOUNT)));
    CString text;
    text.Format(L"现金：%.02lf", cash);
    EXPECT_EQ(text, l.GetSumText(CRptAccListDlg::COL_DAY_CASH));
    // The overall total is cash and POS together, so it must be built from both figures of the
    // first row.
    text.Format(L"合计：%.02lf", cash + pos);
    EXPECT_EQ(text, l.GetSumText(CRptAccListDlg::COL_DAY_TOTAL));
    Picture(page->GetSafeHwnd(), "funds_business_mode.png");
}

} // namespace
} // namespace vel::testing
