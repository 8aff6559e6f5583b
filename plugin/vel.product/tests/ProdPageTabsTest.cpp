// The product page's strip of history tabs, clicked as a user does: the
// tool bar opens a page over the body, the tabs switch pages inside the
// strip's area, and the expand button says and does what its state is.
#include "ProdTestFixture.h"

#include "ProdHistoryDlgs.h"
#include "ProdUnitDlgs.h"
#include "ToolBarClick.h"
#include "Menu.h"
#include "Util.h"
#include "VelPopupTips.h"
#include "VelSSTab.h"

#include <QImage>

#include <functional>

namespace vel::testing {
namespace {

class ProdPageTabsTest : public ProdWindowTest {
protected:
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        AddProd(L"P1", L"矿泉水", L"6901", L"111", L"", 3, 1);
        const CString today = CUtil::GetCurDateTimeString(1);
        AddStockRow(L"P1", L"", L"期初库存", 5, L"", today);
        AddStockRow(L"P1", L"", L"销售出货", -2, L"XS1", today);
        OpenPage();
        // Within the offscreen screen, so the strip's right end takes clicks.
        m_page->MoveWindow(0, 0, 830, 600);
        m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"P1"), 0, 0);
        Pump();
        Strip()->UpdateWindow();
        Pump();
    }
    CVelSSTab* Strip() { return static_cast<CVelSSTab*>(m_page->GetDlgItem(CProdEditExDlg::IDC_TAB)); }
    CRect InPage(CWnd* w)
    {
        CRect r;
        w->GetWindowRect(&r);
        m_page->ScreenToClient(&r);
        return r;
    }
    void ClickTab(const wchar_t* name)
    {
        for (int i = 0; i < Strip()->GetItemCount(); ++i)
            if (Strip()->GetItem(i).strName == name) {
                const CRect r = Strip()->GetItem(i).rcItem;
                ASSERT_FALSE(r.IsRectEmpty());
                MouseAway();
                MouseMove(Strip()->GetSafeHwnd(), r.CenterPoint());
                Click(Strip()->GetSafeHwnd(), r.CenterPoint());
                Pump();
                return;
            }
        ADD_FAILURE() << "no tab";
    }
    void ClickExpandButton()
    {
        const CRect r = Strip()->GetExpandRect();
        ASSERT_FALSE(r.IsRectEmpty());
        MouseAway();
        MouseMove(Strip()->GetSafeHwnd(), r.CenterPoint());
        Click(Strip()->GetSafeHwnd(), r.CenterPoint());
        Pump();
    }
    // An item of the tool bar, through "更多操作" when the page is too narrow
    // to show it.
    void ChooseTool(int id, const wchar_t* caption)
    {
        CVelToolBar& bar = m_page->ToolBar();
        for (int i = 0; i < bar.GetItemCount(); ++i)
            if (bar.GetItem(i).nID == id && !bar.GetItem(i).rcItem.IsRectEmpty()) return ClickTool(bar, id);
        ASSERT_TRUE(bar.IsMoreShown());
        ScriptedAnswers answers;
        EXPECT_TRUE(ChooseMoreTool(answers, bar, caption));
    }
    // The page fills the strip below its tabs and is the only one shown.
    void ExpectShown(CWnd* page, const char* what)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(m_page->IsExpanded());
        EXPECT_TRUE(page->IsWindowVisible());
        const CRect strip = InPage(Strip());
        const CRect shown = InPage(page);
        EXPECT_EQ(strip.left, shown.left);
        EXPECT_EQ(strip.right, shown.right);
        EXPECT_EQ(strip.top + 24, shown.top);
        EXPECT_EQ(strip.bottom, shown.bottom);
        // Above the strip lie the tool bar and the name fields: nothing covers them.
        EXPECT_GE(shown.top, 160);
        for (CWnd* other : {static_cast<CWnd*>(m_page->UnitPage()), static_cast<CWnd*>(m_page->StockPage()),
                            static_cast<CWnd*>(m_page->CostPage())})
            if (other != page) EXPECT_FALSE(other->IsWindowVisible());
        EXPECT_FALSE(Editor()->IsWindowVisible());
        // The stock page's totals row (a window of its own) shows with it only.
        CWnd* totals = m_page->StockPage()->List().GetSumWnd();
        ASSERT_TRUE(totals);
        const bool stock = page == m_page->StockPage();
        EXPECT_TRUE(PumpUntil([&] { return (totals->IsWindowVisible() != FALSE) == stock; }));
    }
};

TEST_F(ProdPageTabsTest, ToolBarTabsAndExpandButtonShowEachPageInsideTheStrip)
{
    // Collapsed: a thin strip at the bottom, its button offering to expand.
    EXPECT_FALSE(m_page->IsExpanded());
    EXPECT_EQ(0, Strip()->GetExpandState());
    EXPECT_TRUE(Editor()->IsWindowVisible());

    ChooseTool(CProdEditExDlg::TOOL_STOCK, L"库存变动");
    ASSERT_EQ(L"库存变动", Strip()->GetCurrentWndName());
    ExpectShown(m_page->StockPage(), "stock from the tool bar");
    EXPECT_EQ(1, Strip()->GetExpandState()); // the button now offers to collapse
    // The product's ledger is listed at once, its opening stock among it.
    ASSERT_EQ(2, m_page->StockPage()->List().GetItemCount());
    EXPECT_EQ(L"3.00", m_page->StockPage()->List().GetSumText(CProdHistoryPage::COL_COUNT).str());
    Strip()->UpdateWindow();
    EXPECT_TRUE(GrabToPng(m_page->m_hWnd, OutputFolder() + "/product_tab_stock.png"));

    ClickTab(L"成本变动");
    ASSERT_EQ(L"成本变动", Strip()->GetCurrentWndName());
    ExpectShown(m_page->CostPage(), "cost by its tab");
    EXPECT_TRUE(GrabToPng(m_page->m_hWnd, OutputFolder() + "/product_tab_cost.png"));

    ClickTab(L"多单位");
    ASSERT_EQ(L"多单位", Strip()->GetCurrentWndName());
    ExpectShown(m_page->UnitPage(), "units by its tab");
    EXPECT_TRUE(GrabToPng(m_page->m_hWnd, OutputFolder() + "/product_tab_units.png"));

    // The button collapses, and expands again onto the same page.
    ClickExpandButton();
    EXPECT_FALSE(m_page->IsExpanded());
    EXPECT_EQ(0, Strip()->GetExpandState());
    EXPECT_FALSE(m_page->UnitPage()->IsWindowVisible());
    EXPECT_TRUE(Editor()->IsWindowVisible());
    ClickExpandButton();
    ExpectShown(m_page->UnitPage(), "units by the button");
    EXPECT_EQ(1, Strip()->GetExpandState());

    // The tool bar item of the page shown collapses the strip.
    ChooseTool(CProdEditExDlg::TOOL_UNITS, L"多单位");
    EXPECT_FALSE(m_page->IsExpanded());
    EXPECT_TRUE(Editor()->IsWindowVisible());
    for (const std::string& line : OverlappingControls(m_page->m_hWnd)) ADD_FAILURE() << line;
}

TEST_F(ProdPageTabsTest, TheCostItemOfTheToolBarOpensTheCostPage)
{
    ChooseTool(CProdEditExDlg::TOOL_COST, L"成本变动");
    ASSERT_EQ(L"成本变动", Strip()->GetCurrentWndName());
    ExpectShown(m_page->CostPage(), "cost from the tool bar");
    // Another item switches pages without collapsing.
    ChooseTool(CProdEditExDlg::TOOL_STOCK, L"库存变动");
    ExpectShown(m_page->StockPage(), "stock after cost");
}

// The save's pointer to "新建货品" goes as soon as the user moves on: a
// history page taking the body, or another tab of the main window (another
// module, the product list) hiding the page; it does not come back.
TEST_F(ProdPageTabsTest, TheSavesPointerToNewGoesWhenTheUserMovesOn)
{
    struct MoveOn {
        const char* what;
        std::function<void()> go, back;
    };
    const MoveOn moves[] = {
        {"history page", [&] { ChooseTool(CProdEditExDlg::TOOL_STOCK, L"库存变动"); },
         [&] { ChooseTool(CProdEditExDlg::TOOL_STOCK, L"库存变动"); }},
        {"another tab",
         [&] {
             m_page->ShowWindow(SW_HIDE);
             m_page->SendMessage(WM_PLUGINPAGE_HIDDEN, 0, 0);
         },
         [&] {
             m_page->ShowWindow(SW_SHOW);
             m_page->SendMessage(WM_PLUGINPAGE_SHOWN, 0, 0);
         }},
    };
    CVelPopupTips* tip = CVelPopupTips::GetInstance();
    int n = 0;
    for (const MoveOn& m : moves) {
        SCOPED_TRACE(m.what);
        ChooseTool(CProdEditExDlg::TOOL_NEW, L"新建货品");
        Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), L"新茶" + std::to_wstring(++n));
        Pick(m_page->TypeSelector(), L"默认类别");
        Pick(m_page->UnitSelector(), L"公斤");
        TypeField(CProdItemDlg::IDC_SALEPRICE, L"12");
        ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
        ASSERT_EQ(L"保存成功，继续新建货品请点这里！ <我知道了>", tip->GetText().str());
        ASSERT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
        const std::string name = n == 1 ? "history" : "tab";
        EXPECT_TRUE(GrabStackToPng(m_host.m_hWnd, {tip->m_hWnd}, OutputFolder() + "/product_new_pointer_" + name + "_before.png"));
        m.go();
        EXPECT_FALSE(tip->IsWindowVisible());
        ASSERT_TRUE(PumpUntilSettled(tip->m_hWnd));
        EXPECT_FALSE(tip->IsWindowVisible());
        EXPECT_TRUE(GrabStackToPng(m_host.m_hWnd, {tip->m_hWnd}, OutputFolder() + "/product_new_pointer_" + name + "_after.png"));
        m.back();
        EXPECT_TRUE(Editor()->IsWindowVisible());
        EXPECT_FALSE(tip->IsWindowVisible());
    }
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdName LIKE '新茶%'"));
}

} // namespace
} // namespace vel::testing
