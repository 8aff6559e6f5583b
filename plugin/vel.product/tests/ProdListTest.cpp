// The product list page driven as a user: search, category, detail mode,
// Enter; the cells of prices, stock and the counted mark; deleting; the
// first load; the toolbar's host commands and the export read back.
#include "ProdTestFixture.h"

#include "ExportUi.h"
#include "ProdBarCodePrint.h"
#include "ProdListDlg.h"
#include "ProdOhterShopStockDlg.h"
#include "SpreadsheetFile.h"
#include "Util.h"
#include "VelSelectWnd.h"

#include <filesystem>

namespace vel::testing {
namespace {

// Drives the product list window against a test database and checks what the user would see. A
// test seeds rows with the fixture's helpers, opens the page with OpenList, then types, clicks or
// sends messages, and reads back cell texts, tables, notices and the commands recorded by the
// host. Rows are seeded before OpenList because the page runs its first query on opening, and the
// other helpers dereference m_list, so they work only after it. Two plain tests at the start check
// the stock wording functions without a window.
class ProdListTest : public ProdWindowTest {
protected:
    // TickDetail makes the page write PRODLISTMODE, and the setting outlives the window, so both
    // list settings go back to 0 for a start in summary mode. T2 names T1 as its parent, which
    // gives the category test a sub-category to find.
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODLISTMODE", L"0");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODLISTHIDEZERO", L"0");
        Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark,Status) "
             L"VALUES(0,'T1','饮料','yl','0',5,'饮料',0),(0,'T2','果汁','gz','T1',6,'饮料->果汁',0)");
    }
    // The window goes before the base fixture is torn down, because it holds raw pointers to
    // m_host and m_main. The export hooks are reset because a test may have installed lambdas that
    // refer to its own locals.
    void TearDown() override
    {
        if (m_list && m_list->IsWindow()) m_list->DestroyWindow();
        m_list.reset();
        CExportUi::Reset();
        ProdWindowTest::TearDown();
    }
    // The page as the plug-in makes it, after its first load.
    CProdListDlg* OpenList()
    {
        // The host window, the plug-in main and the function code are all in place before Create,
        // so code that runs during creation can already use them.
        m_list = std::make_unique<CProdListDlg>(&m_host);
        m_list->m_pPluginMain = m_main.get();
        m_list->m_strFuncCode = L"FHPLB01";
        // The checks here are EXPECT and not ASSERT, since a gtest ASSERT returns without a value
        // and cannot be used in a function that returns a pointer.
        EXPECT_TRUE(m_list->Create(CProdListDlg::IDD, &m_host));
        m_list->MoveWindow(0, 0, 1150, 700);
        m_list->ShowWindow(SW_SHOW);
        // The first load runs from a timer a moment after the page opens.
        EXPECT_TRUE(PumpUntil([this] { return m_list->FirstLoadDone(); }));
        Pump();
        return m_list.get();
    }
    // Enter in the search box runs the query. The category chosen earlier still applies, so an
    // empty text lists the whole of that category, not the whole shop.
    void Search(const wchar_t* text)
    {
        Type(m_list->GetDlgItem(CProdListDlg::IDC_SEARCH), text);
        KeyPress(m_list->GetDlgItem(CProdListDlg::IDC_SEARCH)->m_hWnd, VK_RETURN);
        Pump();
    }
    // The click flips the box, so a second call returns to summary mode. A caller that needs a
    // certain mode compares DetailMode first.
    void TickDetail()
    {
        Click(m_list->GetDlgItem(CProdListDlg::IDC_DETAIL)->m_hWnd);
        Pump();
    }
    // Texts come in display order, so comparing the vector checks the number and order of the rows
    // as well as their content.
    std::vector<std::wstring> Column(int col)
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < m_list->RowCount(); ++i) out.push_back(m_list->CellText(i, col).GetString());
        return out;
    }
    // Finds the first row whose name matches exactly, or gives -1 when none is shown. Rows of
    // several items of one product can share a name, and an index is good only until the next
    // query.
    int RowOf(const wchar_t* name)
    {
        for (int i = 0; i < m_list->RowCount(); ++i)
            if (m_list->CellText(i, CProdListDlg::COL_NAME) == name) return i;
        return -1;
    }
    // Null until OpenList. The window is owned here and must be released before m_host and m_main.
    std::unique_ptr<CProdListDlg> m_list;
};

TEST(ProdStockText, ShowsStockInTheDisplayUnitWithTheRemainderInTheMainUnit)
{
    struct Case {
        double stock;
        const wchar_t *unit, *mu;
        // How many main units make one display unit. With 4, a stock of 12.5 gives 3 whole display
        // units (12) and 0.5 left in the main unit.
        double rate;
        const wchar_t* expected;
    } cases[] = {
        {10, L"个", L"箱", 4, L"2.00箱2.00个"},   // quotient and remainder
        {8, L"个", L"箱", 4, L"2.00箱"},          // no remainder
        {3, L"个", L"箱", 4, L"3.00个"},          // less than one display unit
        {10, L"个", L"个", 1, L"10.00个"},        // shown in the main unit
        {10, L"个", L"箱", 0.5, L"10.00个"},      // a rate below 1 is not used
        {-8, L"个", L"箱", 4, L"-8.00个"},        // negative stock stays in the main unit
        {12.5, L"个", L"箱", 4, L"3.00箱0.50个"}, // a broken remainder
    };
    // EXPECT lets the remaining cases run after a failure, and the stock and rate in the message
    // tell which case it was.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, vel::product::StockText(c.stock, c.unit, c.mu, c.rate, 2).str()) << c.stock << " " << c.rate;
}

// Differs from StockText at an exact multiple: 8 at rate 4 reads "2.00箱0.00个" here but "2.00箱"
// there. A stock below one display unit still shows the main unit alone.
TEST(ProdStockText, AfterTheStockWindowTheRemainderIsShownEvenWhenZero)
{
    struct Case {
        double stock;
        // The units arrive packed as main unit, display unit and rate, separated by bars. When the
        // rate is absent, as in the last case, only the bare number is shown.
        const wchar_t *units, *expected;
    } cases[] = {
        {8, L"个|箱|4", L"2.00箱0.00个"},
        {10, L"个|箱|4", L"2.00箱2.00个"},
        {3, L"个|箱|4", L"3.00个"},
        {5, L"个|个|1", L"5.00个"},
        {5, L"个|箱", L"5.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, vel::product::RedrawnStockText(c.stock, c.units, 2).str()) << c.units;
}

TEST_F(ProdListTest, SearchCategoryAndDetailModeDriveTheRowsAndTheirCells)
{
    UseTemplate(L"颜色|尺码");
    // The last two arguments are the stock and the type flag: 1 is an ordinary product, 2 an
    // advanced one with items, 0x10 a service.
    AddProd(L"P1", L"橙汁", L"6901", L"111", L"", 10, 1);
    Exec(L"UPDATE T_Prod SET TypeID='T2',InPrice=3,WholeSalePrice=4,SalePrice=5,Remark='冷藏',CheckStock='已盘点' "
         L"WHERE ProdID='P1'");
    AddProd(L"P2", L"苹果汁", L"6902", L"111", L"DFT100", 5, 2);
    Exec(L"UPDATE T_Prod SET TypeID='T1',Remark='高级' WHERE ProdID='P2'");
    // The two item stocks, 2 and 3, add up to the 5 given to the product. Only I1 is marked as
    // counted, so the detail rows can be told apart by their mark.
    AddItem(L"P2", L"I1", L"690201", L"{\"颜色\":\"红\",\"尺码\":\"大\"}", 2, L"1", L"已盘点");
    AddItem(L"P2", L"I2", L"690202", L"{\"颜色\":\"绿\",\"尺码\":\"小\"}", 3);
    AddProd(L"P3", L"洗车", L"S01", L"111", L"", 0, 0x10);
    Exec(L"UPDATE T_Prod SET TypeID='T1',CheckStock='已盘点' WHERE ProdID='P3'");
    // Left without a type from this test, so it falls outside T1 and must vanish when that
    // category is chosen.
    AddProd(L"P4", L"饼干", L"6904", L"111", L"", 7, 1);
    AsClerk({L"030201"});
    OpenList();
    // Summary mode shows one row per product, so P2 counts once in spite of its two items.
    ASSERT_EQ(4, m_list->RowCount());

    // A category and its sub-categories, found at the next query.
    Pick(m_list->TypeSelector(), L"饮料");
    // Picking only sets the filter; the rows change with the empty search that follows. T1 then
    // covers P2 and P3 directly and P1 through T2, which makes three.
    EXPECT_EQ(L"T1", m_list->TypeFilter().str());
    Search(L"");
    EXPECT_EQ(3, m_list->RowCount());
    EXPECT_EQ(-1, RowOf(L"饼干"));

    // The row numbers are taken after the query because it may reorder the rows, and they are used
    // only until the next one.
    const int orange = RowOf(L"橙汁"), apple = RowOf(L"苹果汁"), wash = RowOf(L"洗车");
    ASSERT_GE(orange, 0);
    // No right to see purchase prices: "进：*"; the others are shown.
    EXPECT_EQ(L"进：*", m_list->CellText(orange, CProdListDlg::COL_IN).str());
    EXPECT_EQ(L"批：4.00", m_list->CellText(orange, CProdListDlg::COL_WHOLE).str());
    EXPECT_EQ(L"零：5.00", m_list->CellText(orange, CProdListDlg::COL_SALE).str());
    EXPECT_EQ(L"√", m_list->CellText(orange, CProdListDlg::COL_CHECKED).str());
    EXPECT_EQ(L"冷藏", m_list->CellText(orange, CProdListDlg::COL_REMARK).str());
    // The advanced product's summary row.
    EXPECT_EQ(L"进：--", m_list->CellText(apple, CProdListDlg::COL_IN).str());
    EXPECT_EQ(L"零：--", m_list->CellText(apple, CProdListDlg::COL_SALE).str());
    // P2 does have a remark in the table; a summary row leaves the cell empty all the same.
    EXPECT_EQ(L"", m_list->CellText(apple, CProdListDlg::COL_REMARK).str());
    // A counted service item shows no mark and no stock.
    EXPECT_EQ(L"", m_list->CellText(wash, CProdListDlg::COL_CHECKED).str());
    // The cell holds one space, not an empty string, so the comparison must keep it.
    EXPECT_EQ(L" ", m_list->CellText(wash, CProdListDlg::COL_STOCK).str());
    EXPECT_EQ(L"5.00个", m_list->CellText(apple, CProdListDlg::COL_STOCK).str());

    // Detail mode: one row per item, with its attribute text and mark.
    TickDetail();
    EXPECT_TRUE(m_list->DetailMode());
    // The mode is stored as soon as the box is ticked, not when the page closes.
    EXPECT_EQ(L"1", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODLISTMODE", L"0").str());
    // The word occurs only in the attribute text of I2, so one row proves that detail search
    // reaches the attributes. The T1 filter is still on.
    Search(L"绿");
    ASSERT_EQ(1, m_list->RowCount());
    EXPECT_EQ(L"I2", m_list->CellText(0, CProdListDlg::COL_ITEM).str());
    EXPECT_NE(-1, m_list->CellText(0, CProdListDlg::COL_CODE).Find(L"690202"));
    EXPECT_NE(-1, m_list->CellText(0, CProdListDlg::COL_CODE).Find(L"绿"));
    EXPECT_EQ(L"3.00个", m_list->CellText(0, CProdListDlg::COL_STOCK).str());
    Search(L"苹果汁");
    EXPECT_EQ((std::vector<std::wstring>{L"√", L""}), Column(CProdListDlg::COL_CHECKED));

    // Clearing the category selector lists every category at the next query.
    m_list->SendMessage(CVelSelectWnd::MSG_PICK, 0, CProdListDlg::IDC_TYPE);
    Search(L"");
    // Still in detail mode: P1, P3 and P4 give a row each and P2 gives two, one per item.
    EXPECT_EQ(5, m_list->RowCount());
}

TEST_F(ProdListTest, StockIsShownInTheDisplayUnitAndTotalledInTheMainUnit)
{
    AddProd(L"P1", L"啤酒", L"B1", L"111", L"", 10, 1);
    AddUnitRow(L"P1", L"111", L"111", 0, 1);
    // Four 个 make one 打, so the stock of 10 splits into 2 打 and 2 个.
    AddUnitRow(L"P1", L"111", L"115", 1, 4);
    AddProd(L"P2", L"白酒", L"B2", L"111", L"", -3, 1);
    OpenList();
    const int beer = RowOf(L"啤酒"), spirit = RowOf(L"白酒");
    EXPECT_EQ(L"2.00打2.00个", m_list->CellText(beer, CProdListDlg::COL_STOCK).str());
    EXPECT_EQ(L"-3.00个", m_list->CellText(spirit, CProdListDlg::COL_STOCK).str());
    // The stock window answers a new stock of 8, counted.
    vel::product::Sides().editStock = [](const CString& prod, const CString&, BOOL bChecked, CString& out) {
        // The hook stands in for the stock window and so can check what the list hands over: the
        // row's product and its present mark, still unset.
        EXPECT_EQ(L"P1", prod.str());
        EXPECT_FALSE(bChecked);
        // The answer is packed as the new stock and the counted flag. Returning TRUE makes the
        // list take it over into the row.
        out = L"8|1";
        return TRUE;
    };
    m_list->OnListLinkClick(beer, CProdListDlg::COL_STOCK);
    // The cell is redrawn from the answer without a query, and this path keeps the zero remainder:
    // 8 is 2 打 and 0 个.
    EXPECT_EQ(L"2.00打0.00个", m_list->CellText(beer, CProdListDlg::COL_STOCK).str());
    EXPECT_EQ(L"√", m_list->CellText(beer, CProdListDlg::COL_CHECKED).str());
}

// Member cards keep no stock: whatever an earlier sale left in their row, the
// list shows none, leaves it out of the total and opens no stock editor.
TEST_F(ProdListTest, MemberCardsShowNoStock)
{
    AddProd(L"P1", L"啤酒", L"B1", L"111", L"", 10, 1);
    // The flags 0x100, 0x200 and 0x400 are the three kinds of card. Their negative stocks are
    // there to show up if the list failed to ignore them.
    AddProd(L"K1", L"次卡", L"K1", L"111", L"", -1, 0x100);
    AddProd(L"K2", L"期限卡", L"K2", L"111", L"", -2, 0x200);
    AddProd(L"K3", L"储值卡", L"K3", L"111", L"", -1, 0x400);
    OpenList();
    ASSERT_EQ(4, m_list->RowCount());
    bool edited = false;
    vel::product::Sides().editStock = [&](const CString&, const CString&, BOOL, CString&) {
        edited = true;
        return FALSE;
    };
    // Notices raised while opening the list are dropped, so the later comparison sees only those
    // of the three clicks.
    vel::product::Notices().clear();
    for (const wchar_t* card : {L"次卡", L"期限卡", L"储值卡"}) {
        SCOPED_TRACE(CString(card).ToUtf8());
        const int row = RowOf(card);
        ASSERT_GE(row, 0);
        EXPECT_EQ(L" ", m_list->CellText(row, CProdListDlg::COL_STOCK).str());
        m_list->OnListLinkClick(row, CProdListDlg::COL_STOCK);
    }
    EXPECT_FALSE(edited);
    EXPECT_EQ(std::vector<CString>(3, L"该货品为卡类货品，无需管理库存！"), vel::product::Notices());
    // Only the beer counts. With the cards included the total would be 10 - 1 - 2 - 1 = 6.
    EXPECT_EQ(L"10.00", m_list->List().GetSumText(11).str());
}

TEST_F(ProdListTest, TheStockAndDeleteLinksOfASummaryRowPointAtTheDetailBox)
{
    UseTemplate(L"颜色");
    AddProd(L"P2", L"衬衫", L"C1", L"111", L"DFT100", 1, 2);
    AddItem(L"P2", L"I1", L"C101", L"{\"颜色\":\"白\"}", 1);
    AddProd(L"P3", L"理发", L"S1", L"111", L"", 0, 0x10);
    OpenList();
    vel::product::Notices().clear();
    m_list->OnListLinkClick(RowOf(L"衬衫"), CProdListDlg::COL_STOCK);
    m_list->OnListLinkClick(RowOf(L"衬衫"), CProdListDlg::COL_DELETE);
    m_list->OnListLinkClick(RowOf(L"理发"), CProdListDlg::COL_STOCK);
    // The whole vector is compared, so one notice per click, in click order, is required.
    EXPECT_EQ((std::vector<CString>{L"该货品为高级货品，请按货品明细展开！",
                                    L"该货品为高级货品，请按货品明细展开后，选择明细货品删除！",
                                    L"该货品为服务项目，无需管理库存！"}),
              vel::product::Notices());
    // Find gives a negative number when the text is absent, so this holds if no side window was
    // asked for or the last request was not for the stock editor.
    EXPECT_TRUE(vel::product::SideCalls().empty() ||
                vel::product::SideCalls().back().Find(L"curstock") < 0);
    // Deleting sets Status to 0 and keeps the row, so a 1 means the product is still there.
    EXPECT_EQ(L"1", Scalar(L"SELECT Status FROM T_Prod WHERE ProdID='P2'").str());
}

// An ordinary product is asked about once, and once more if it has stock movements; answering 2 to
// the second question keeps it. An item is deleted without a question when unused and after one
// question when used.
TEST_F(ProdListTest, DeletingAsksOnceOrTwiceAsTheProductWasUsed)
{
    UseTemplate(L"颜色");
    struct Case {
        const wchar_t* name;
        bool detail;
        bool used;
        std::vector<int> answers; // skinned box results, in order
        size_t questions;
        const wchar_t* status; // of the product or item afterwards
    } cases[] = {
        {L"未用货品", false, false, {1}, 1, L"0"},
        {L"已用货品", false, true, {1, 1}, 2, L"0"},
        {L"已用货品否", false, true, {1, 2}, 2, L"1"},
        {L"明细未用", true, false, {}, 0, L"0"},
        {L"明细已用", true, true, {1}, 1, L"0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Product and item IDs come from the case number, P0 and I0 onwards. The second loop
        // starts n at 0 again to rebuild the same IDs, so both loops must count alike.
        const CString prod = CString(L"P") + std::to_wstring(n).c_str(), item = CString(L"I") + std::to_wstring(n).c_str();
        ++n;
        if (c.detail) {
            AddProd(prod, c.name, L"", L"111", L"DFT100", 0, 2);
            AddItem(prod, item, L"", L"{\"颜色\":\"白\"}", 0);
        } else {
            AddProd(prod, c.name, L"", L"111", L"", 0, 1);
        }
        // A stock movement is what makes a case used. For an item the row carries the item ID, for
        // an ordinary product it is left empty.
        if (c.used) AddStockRow(prod, c.detail ? item.GetString() : L"", L"销售出货", -1, L"XS001");
    }
    OpenList();
    n = 0;
    for (const Case& c : cases) {
        const CString prod = CString(L"P") + std::to_wstring(n).c_str(), item = CString(L"I") + std::to_wstring(n).c_str();
        ++n;
        // All cases share one window and the click toggles, so it is made only when the mode
        // differs: once, at the first detail case.
        if (c.detail != (m_list->DetailMode() != FALSE)) TickDetail();
        Search(c.name);
        const int row = RowOf(c.name);
        ASSERT_GE(row, 0) << c.name << " rows " << m_list->RowCount() << " detail " << m_list->DetailMode() << " "
                          << (m_list->RowCount() ? m_list->CellText(0, CProdListDlg::COL_NAME).str() : std::wstring());
        // The answers are queued before the click because the boxes open while the click is being
        // handled. A fresh object per case keeps the count of questions separate.
        ScriptedAnswers answers;
        for (int a : c.answers) answers.ShowMessageBox(a);
        // The length is kept because the last command may be a 117 left by an earlier case; only a
        // longer list shows that this deletion sent one.
        const size_t before = m_main->m_commands.size();
        m_list->OnListLinkClick(row, CProdListDlg::COL_DELETE);
        EXPECT_EQ(c.questions, answers.MessageTexts().size()) << c.name;
        CString sql;
        // In detail mode the item's own row carries the result, so that one is read instead of the
        // product's.
        if (c.detail) sql.Format(L"SELECT Status FROM T_ProdItem WHERE ProdItemID='%s'", item.GetString());
        else sql.Format(L"SELECT Status FROM T_Prod WHERE ProdID='%s'", prod.GetString());
        EXPECT_EQ(c.status, Scalar(sql).str()) << c.name;
        const bool deleted = std::wstring(c.status) == L"0";
        // A deletion tells every page that the products changed.
        EXPECT_EQ(deleted, m_main->m_commands.size() > before && m_main->m_commands.back().nCmd == 117) << c.name;
    }
    // Every answered deletion writes its log row, a refused one too.
    EXPECT_EQ(4, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='货品列表' AND OperateType='删除'"));
}

TEST_F(ProdListTest, TheFirstLoadStopsAt200ProductsAndAQueryLoadsThemAll)
{
    // The recursive query counts from 1 to 230 and inserts all products in one statement, 30 more
    // than the first load shows.
    Exec(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<230) "
         L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,CurStock,TypeFlag,Status,TypeID,SearchCode) "
         L"SELECT 'P'||i,'货品'||i,'C'||i,'111','',1,1,'1','121',printf('hp%04d',i) FROM n");
    OpenList();
    EXPECT_EQ(200, m_list->RowCount());
    EXPECT_TRUE(Noticed(L"显示全部货品请点查询按钮。"));
    // The query button runs with an empty search text, so the missing 30 rows come from lifting
    // the limit and not from another filter.
    Click(m_list->GetDlgItem(CProdListDlg::IDC_QUERY)->m_hWnd);
    Pump();
    EXPECT_EQ(230, m_list->RowCount());
}

TEST_F(ProdListTest, LinksAndToolbarAskTheHost)
{
    AddProd(L"P1", L"毛巾", L"M1", L"111", L"", 1, 1);
    OpenList();
    m_list->SendMessage(CProdListDlg::MSG_ROW_DBLCLK, 0, CProdListDlg::COL_NAME);
    // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(m_main->m_commands.empty());
    EXPECT_EQ(101, m_main->m_commands.back().nCmd);
    EXPECT_EQ(L"FXJHP02", m_main->m_commands.back().text1.str());
    EXPECT_EQ(L"P1", m_main->m_commands.back().text2.str());

    // Other shops' stock: the query names the cloud account, this shop and the product.
    m_main->m_strCloudUser = L"boss";
    m_main->m_strCloudPsw = L"pw";
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    {
        // The seam opens the other branches' stock for the row's product.
        ScriptedAnswers answers;
        // The window is modal, so its script is queued before the click and must end it, or the
        // click would not return. The name it shows proves that the row's product was passed on.
        answers.Dialog([](CDialog* d) {
            EXPECT_NE(nullptr, dynamic_cast<CProdOhterShopStockDlg*>(d));
            CString name;
            d->GetDlgItemText(CProdOhterShopStockDlg::IDC_NAME, name);
            EXPECT_EQ(L"毛巾", name.str());
            d->EndDialog(IDCANCEL);
        });
        m_list->OnListLinkClick(0, CProdListDlg::COL_SHOP);
    }
    ASSERT_FALSE(vel::product::SideCalls().empty());
    // Position 0 means the request starts with exactly these fields in this order. What follows
    // queryType is left open, apart from the product name checked next.
    EXPECT_EQ(0, vel::product::SideCalls().back().Find(
                     L"othershopstock:userName=boss|password=pw|shopName=总店|userType=local|queryType="));
    EXPECT_NE(-1, vel::product::SideCalls().back().Find(L"#毛巾"));
    // A password holding the separator would add a field: refused with a tip.
    m_main->m_strCloudPsw = L"pw|shopName=别店";
    // No window script is queued for this click; the unchanged number of calls shows that the
    // refusal comes before a request is made.
    const size_t calls = vel::product::SideCalls().size();
    m_list->OnListLinkClick(0, CProdListDlg::COL_SHOP);
    EXPECT_EQ(calls, vel::product::SideCalls().size());
    EXPECT_EQ(L"参数错误", LastNotice());

    m_main->m_commands.clear();
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdListDlg::TOOL_NEW, 0);
    // The usage report 106 comes first, then 101 opens the product page. The empty second text
    // asks for a new product, where a double-clicked row sends its ID.
    ASSERT_EQ(2u, m_main->m_commands.size());
    EXPECT_EQ(106, m_main->m_commands[0].nCmd);
    EXPECT_EQ(L"030209", m_main->m_commands[0].text1.str());
    EXPECT_EQ(101, m_main->m_commands[1].nCmd);
    EXPECT_EQ(L"FXJHP02", m_main->m_commands[1].text1.str());
    EXPECT_EQ(L"", m_main->m_commands[1].text2.str());

    m_host.m_messages.clear();
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdListDlg::TOOL_IMPORT, 0);
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdListDlg::TOOL_IMPORT_SERVICE, 0);
    std::vector<std::pair<WPARAM, LPARAM>> imports;
    // The host may receive other messages too, so only 5030 is collected. The pairs must come in
    // the order the two buttons were pressed.
    for (const HostMessage& m : m_host.m_messages)
        if (m.message == 5030) imports.push_back({m.wParam, m.lParam});
    EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{101, 3}, {101, 8}}), imports);

    // Without the right the new-product button reports the usage only.
    AsClerk({});
    m_main->m_commands.clear();
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdListDlg::TOOL_NEW, 0);
    // The page was not reopened after the rights were taken away, so this passes only if the right
    // is checked at the click.
    ASSERT_EQ(1u, m_main->m_commands.size());
    EXPECT_EQ(106, m_main->m_commands[0].nCmd);
    EXPECT_EQ(L"您没有权限，请联系管理员！", LastNotice());

    // The barcode generation button is there only when the setting asks for it.
    int codes = 0;
    for (int i = 0; i < m_list->ToolBar().GetItemCount(); ++i)
        if (m_list->ToolBar().GetItem(i).nID == CProdListDlg::TOOL_MAKE_CODES) ++codes;
    EXPECT_EQ(0, codes);
}

// The tool bar's barcode, assembly and stock-taking windows open.
TEST_F(ProdListTest, TheBarcodeAndStockToolsOpenTheirWindows)
{
    AddProd(L"P1", L"毛巾", L"M1", L"111", L"", 1, 1);
    OpenList();
    ScriptedAnswers answers;
    std::vector<CString> captions;
    bool printWindow = false, codeWindow = false;
    // Each window is recorded and cancelled, which lets the SendMessage that opened it return. The
    // two flags are combined with their old value so that a later window does not clear them.
    auto close = [&](CDialog* d) {
        CString caption;
        d->GetWindowText(caption);
        captions.push_back(caption);
        printWindow = printWindow || dynamic_cast<CProdBarCodeListPrint*>(d) != nullptr;
        codeWindow = codeWindow || dynamic_cast<CProdBarCodeList*>(d) != nullptr;
        d->EndDialog(IDCANCEL);
    };
    // One script serves one window, so two are queued for the two commands below.
    answers.Dialog(close);
    answers.Dialog(close);
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdListDlg::TOOL_PRINT, 0);
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdListDlg::TOOL_CODE_TABLE, 0);
    EXPECT_TRUE(printWindow);
    EXPECT_TRUE(codeWindow);
    EXPECT_EQ((std::vector<CString>{L"货品条码批量打印", L"条码使用列表"}), captions);

    answers.Dialog(close);
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdListDlg::TOOL_BOM, 0);
    EXPECT_EQ(L"货品组装和拆卸", captions.back().str());
    answers.Dialog(close);
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdListDlg::TOOL_CHECK_STOCK, 0);
    // Checked before captions[3] is read, which would be out of range if a window had failed to
    // open.
    ASSERT_EQ(4u, captions.size());
    EXPECT_EQ(L"扫描条码盘点库存", captions[3].str());
}

TEST_F(ProdListTest, ClearingTheCountedMarksAndTheExportOfTheList)
{
    UseTemplate(L"颜色|尺码");
    AddProd(L"P1", L"毛巾", L"M1", L"111", L"", 2, 1);
    AddProd(L"P2", L"牙刷", L"M2", L"111", L"", 3, 1);
    Exec(L"UPDATE T_Prod SET CheckStock='已盘点',SalePrice=9.5");
    OpenList();
    // The cells are read right after the command with no search between, so the command itself
    // must refresh the rows as well as the table.
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdListDlg::TOOL_CLEAR_CHECK, 0);
    EXPECT_EQ((std::vector<std::wstring>{L"", L""}), Column(CProdListDlg::COL_CHECKED));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Prod WHERE CheckStock<>''"));

    std::string saved;
    // Takes the place of the save dialog: it accepts the suggested name inside the test's own
    // folder and keeps the path for reading the file back. The return value 1 means the user
    // confirmed.
    CExportUi::saveDialog = [this, &saved](const CString& def, const CString&, const CString&, CString& path) {
        path = CString(Path("export").c_str()) + L"/" + def;
        saved = path.ToUtf8();
        return 1;
    };
    // ShellExecute reports success with a value above 32, so 42 passes as an opened file without
    // starting a program.
    CExportUi::shellOpen = [](const CString&) -> INT_PTR { return 42; };
    std::filesystem::create_directories(Path("export"));
    // Narrows the list to one of the two products, so the file shows whether the export follows
    // the rows on screen.
    Search(L"牙刷");
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdListDlg::TOOL_EXPORT, 0);
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(std::string::npos, saved.find(".xls"));
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(saved, book));
    ASSERT_FALSE(book.sheets.empty());
    // Rows count from 1: row 1 holds the headings, row 2 the one product listed, and the null cell
    // in row 3 shows that nothing follows.
    const vel::office::Sheet& s = book.sheets[0];
    ASSERT_NE(nullptr, s.At(1, 2));
    EXPECT_EQ(L"货品名称", s.At(1, 2)->text);
    ASSERT_NE(nullptr, s.At(2, 2));
    EXPECT_EQ(L"牙刷", s.At(2, 2)->text);
    EXPECT_EQ(nullptr, s.At(3, 2));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='货品列表' AND OperateType='导出'"));
}


// Shown again by its tab, the list reads the prices and stock that an edit
// and a sale changed meanwhile, with the search the user had typed.
TEST_F(ProdListTest, ShownAgainTheListShowsWhatEditsAndSalesChangedMeanwhile)
{
    AddProd(L"P1", L"橙汁", L"6901", L"111", L"", 10, 1);
    Exec(L"UPDATE T_Prod SET SalePrice=5 WHERE ProdID='P1'");
    AddProd(L"P2", L"饼干", L"6904", L"111", L"", 7, 1);
    OpenList();
    Search(L"橙汁");
    ASSERT_EQ(1, m_list->RowCount());
    // Copied now, because the same cell is read again after the reload.
    const std::wstring stockBefore = m_list->CellText(0, CProdListDlg::COL_STOCK).GetString();

    m_list->ShowWindow(SW_HIDE);
    // Hiding the window and sending the message together imitate a tab switch; the shown message
    // further down is its counterpart.
    m_list->SendMessage(WM_PLUGINPAGE_HIDDEN, 0, 0);
    // Written straight to the table, so the page gets no notice of it. Price and stock both end at
    // 6: 5 becomes 6, and 10 - 4 leaves 6.
    Exec(L"UPDATE T_Prod SET SalePrice=6,CurStock=CurStock-4 WHERE ProdID='P1'"); // an edit, then a sale of four
    m_list->ShowWindow(SW_SHOW);
    m_list->SendMessage(WM_PLUGINPAGE_SHOWN, 0, 0);
    Pump();

    // Two products exist, so a single row means the reload kept the search text.
    ASSERT_EQ(1, m_list->RowCount());
    EXPECT_EQ(L"橙汁", m_list->CellText(0, CProdListDlg::COL_NAME).str());
    // Searched for inside the text because the cell also carries the price label.
    EXPECT_NE(std::wstring::npos, m_list->CellText(0, CProdListDlg::COL_SALE).str().find(L"6.00"));
    EXPECT_NE(stockBefore, m_list->CellText(0, CProdListDlg::COL_STOCK).GetString());
    EXPECT_NE(std::wstring::npos, m_list->CellText(0, CProdListDlg::COL_STOCK).str().find(L"6.00"));
}

} // namespace
} // namespace vel::testing
