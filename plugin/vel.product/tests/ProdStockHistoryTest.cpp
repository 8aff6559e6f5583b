// The stock and cost history pages inside the product page, and the
// current-stock dialog reached through the module's seam.
#include "ProdTestFixture.h"

#include "DBAdapter.h"
#include "ProdCurStockDlg.h"
#include "ProdHistoryDlgs.h"
#include "Util.h"

#include <QTest>

namespace vel::testing {
namespace {

// Every test starts with product P1, whose stock of 3 agrees with its two ledger rows, 5 in and 2
// out. Only the purchase JH1 also has a bill line; the sale XS1 exists in the ledger alone. The
// recheck test depends on that difference.
class ProdStockHistoryTest : public ProdWindowTest {
protected:
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        AddProd(L"P1", L"矿泉水", L"6901", L"111", L"", 3, 1);
        const CString today = CUtil::GetCurDateTimeString(1);
        AddStockRow(L"P1", L"", L"采购进货", 5, L"JH1", today);
        AddStockRow(L"P1", L"", L"销售出货", -2, L"XS1", today);
        AddPurchaseLine(L"P1", L"", L"JH1", today, 5, 2);
    }
    // The product page showing P1, as the host opens it.
    CProdEditExDlg* PageOfP1()
    {
        // OpenPage has to come first because it creates m_page. The product ID travels as a
        // pointer in the third argument, and a zero there starts a new product instead.
        OpenPage();
        m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"P1"), 0, 0);
        Pump();
        return m_page.get();
    }
    // Hides the fixture's Press inside these tests: the button itself gets BM_CLICK, with no check
    // for a missing control and no Pump afterwards. SendMessage returns only once the click is
    // handled, so a test can look at the result on its next line.
    static void Press(CWnd* page, int id) { page->GetDlgItem(id)->SendMessage(BM_CLICK, 0, 0); }
};

TEST_F(ProdStockHistoryTest, TheStockPageListsTheLedgerWithItsTotalAndStaysEmptyUntilAsked)
{
    CProdEditExDlg* page = PageOfP1();
    CProdStockHisDlg* stock = page->StockPage();
    ASSERT_TRUE(stock && stock->IsWindow());
    EXPECT_EQ(0, stock->List().GetItemCount());
    Press(stock, CProdStockHisDlg::IDC_QUERY);
    ASSERT_EQ(2, stock->List().GetItemCount());
    // The total is the sum of the signed counts, 5 + (-2) = 3.00, and the label of the totals row
    // sits in the number column.
    EXPECT_EQ(L"3.00", stock->List().GetSumText(CProdHistoryPage::COL_COUNT).str());
    EXPECT_EQ(L"合计", stock->List().GetSumText(CProdHistoryPage::COL_NO).str());
    // Loading the product again empties the page.
    page->LoadProduct();
    EXPECT_EQ(0, stock->List().GetItemCount());
}

// The stock page's header shows the product's stock beside its movements,
// and the page's tab says whether a product is being made or changed.
TEST_F(ProdStockHistoryTest, TheHeaderShowsTheStockAndTheTabSaysWhatIsEdited)
{
    // 110 is far from the ledger's sum of 3, so the header text checked below can only match if it
    // comes from the product's stock and not from adding up the movements.
    Exec(L"UPDATE T_Prod SET CurStock=110 WHERE ProdID='P1'");
    CProdEditExDlg* page = PageOfP1();
    // Each match overwrites the one before, so the result is the latest tab text sent for the
    // function code that OpenPage sets, or an empty string if none was sent.
    auto lastTabText = [this] {
        CString text;
        for (const HostCommandRecord& r : m_main->m_commands)
            if (r.nCmd == 124 && r.text1 == L"FXJHP02") text = r.text2;
        return text;
    };
    EXPECT_EQ(CString(L"修改货品"), lastTabText());
    CProdStockHisDlg* stock = page->StockPage();
    ASSERT_TRUE(stock && stock->IsWindow());
    // The stock page becomes a top-level window so that it can be shown, clicked with the pointer
    // and grabbed on its own. The parent is dropped before WS_CHILD is exchanged for WS_POPUP, the
    // order Win32 asks for when a child leaves its parent.
    stock->SetParent(nullptr);
    stock->ModifyStyle(WS_CHILD, WS_POPUP);
    stock->MoveWindow(0, 0, 820, 300);
    stock->ShowWindow(SW_SHOW);
    Pump();
    ClickButton(stock, CProdStockHisDlg::IDC_QUERY);
    ASSERT_EQ(2, stock->List().GetItemCount());
    EXPECT_EQ(L"110.00", stock->CurStockText().str());
    GrabToPng(stock->m_hWnd, OutputFolder() + "/prod-stock-history-header.png");
    stock->ShowWindow(SW_HIDE);
    // A new product from the same page: the tab says so again.
    page->OnHostCommand(101, 0, 0, 0, 0);
    Pump();
    EXPECT_EQ(CString(L"新建货品"), lastTabText());
}

TEST_F(ProdStockHistoryTest, RecheckRebuildsTheStockFromTheBillsInOneTransaction)
{
    CProdEditExDlg* page = PageOfP1();
    // The stock is made wrong after the page has loaded. The recheck must replace 99 with 5, the
    // quantity of the one purchase line: the sale of 2 has no bill behind it and does not count.
    Exec(L"UPDATE T_Prod SET CurStock=99 WHERE ProdID='P1'");
    ScriptedAnswers answers;
    // The box is modal, so its answer has to be queued before the button is pressed.
    answers.ShowMessageBox(1);
    Press(page->StockPage(), CProdStockHisDlg::IDC_RECHECK);
    EXPECT_DOUBLE_EQ(5, ProdStock(L"P1"));
    EXPECT_EQ(L"5.00", page->StockPage()->CurStockText().str());
    EXPECT_TRUE(Noticed(L"已经重新核对库存！"));
    // No query was pressed, so the recheck itself fills the list. One of the two ledger rows is
    // left, as the sale without a bill is deleted from T_ProdStock.
    EXPECT_EQ(1, page->StockPage()->List().GetItemCount());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='销售出货'"));
}

TEST_F(ProdStockHistoryTest, TheCostPageRebuildsFromPurchasesAndRefusesOnAClientMachine)
{
    CProdEditExDlg* page = PageOfP1();
    CProdCostHisDlg* cost = page->CostPage();
    ASSERT_TRUE(cost && cost->IsWindow());
    ScriptedAnswers answers;
    // Answers the one question of the first recalculation. The refusals further down have no
    // answer queued, as they are to come before any question.
    answers.ShowMessageBox(1);
    Press(cost, CProdCostHisDlg::IDC_RECALC);
    EXPECT_TRUE(Noticed(L"重算成本成功完成！"));
    ASSERT_GE(cost->List().GetItemCount(), 1);
    EXPECT_EQ(L"JH1", cost->List().GetItemText(0, CProdHistoryPage::COL_BILL).str());

    const struct {
        int button;
        const wchar_t* tip;
    } refusals[] = {{CProdCostHisDlg::IDC_RECALC, L"分机不可以重算成本！"},
                    {CProdCostHisDlg::IDC_ADJUST, L"分机不可以调整成本！"}};
    // The setting changes while the page is already open, so the refusal depends on a check made
    // at the click and not when the page was created.
    SetValue(L"_ISCLIENT", L"1");
    // Counted after the successful recalculation, so the comparison at the end shows that neither
    // refused button added or removed a cost row.
    const int rows = Rows(L"T_ProdCost");
    for (const auto& r : refusals) {
        Press(cost, r.button);
        EXPECT_EQ(r.tip, LastNotice());
    }
    EXPECT_EQ(rows, Rows(L"T_ProdCost"));
    SetValue(L"_ISCLIENT", L"");
}

TEST_F(ProdStockHistoryTest, TheCurrentStockDialogSavesATypedStockAndRefusesAnEmptyOne)
{
    vel::product::ResetSides();
    ScriptedAnswers answers;
    // The callback runs inside the modal loop that editStock starts below, so it is queued first.
    // It tries an empty stock, which must give a notice and leave the dialog open, and then 25,
    // which must close it.
    answers.Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CProdCurStockDlg*>(d);
        ASSERT_TRUE(dlg);
        Pump();
        Type(&dlg->StockEdit(), L"");
        Press(d, CProdCurStockDlg::IDC_SAVE);
        EXPECT_EQ(L"请正确填写库存数量！", LastNotice());
        EXPECT_FALSE(Closing(d));
        Type(&dlg->StockEdit(), L"25");
        Press(d, CProdCurStockDlg::IDC_SAVE);
        EXPECT_TRUE(Closing(d));
    });
    CString answer;
    EXPECT_TRUE(vel::product::Sides().editStock(L"P1", L"", TRUE, answer));
    EXPECT_EQ(L"25.00|1", answer.str());
    EXPECT_DOUBLE_EQ(25, ProdStock(L"P1"));
    // The ledger records the change and not the new level: 25 typed over a stock of 3 gives a row
    // of 22.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='手动调整' AND Count=22"));
    EXPECT_EQ(1u, Packets("STOCKCHANGE").size());
}

// Escape closes the current-stock dialog without saving what was typed.
TEST_F(ProdStockHistoryTest, EscapeClosesTheCurrentStockDialogUnsaved)
{
    vel::product::ResetSides();
    ScriptedAnswers answers;
    // Set inside the callback but checked after editStock returns, when the modal loop is over.
    bool closed = false;
    answers.Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CProdCurStockDlg*>(d);
        ASSERT_TRUE(dlg);
        Pump();
        Type(&dlg->StockEdit(), L"25");
        // The key goes to whichever widget holds the keyboard focus, so the test waits until that
        // is the stock edit.
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == dlg->StockEdit().m_hWnd; }));
        QTest::keyClick(KeyboardFocus(), Qt::Key_Escape);
        closed = PumpUntil([&] { return Closing(d); });
        // If Escape did nothing, the dialog is closed here so that editStock can return and the
        // test fails on the closed flag instead of hanging.
        if (!closed) d->EndDialog(IDCANCEL);
    });
    CString answer;
    EXPECT_FALSE(vel::product::Sides().editStock(L"P1", L"", TRUE, answer));
    EXPECT_TRUE(closed) << "Escape left the dialog open";
    EXPECT_DOUBLE_EQ(3, ProdStock(L"P1"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='手动调整'"));
}

TEST_F(ProdStockHistoryTest, PictureOfTheStockPage)
{
    CProdEditExDlg* page = PageOfP1();
    CProdStockHisDlg* stock = page->StockPage();
    stock->SetParent(nullptr);
    stock->ModifyStyle(WS_CHILD, WS_POPUP);
    stock->MoveWindow(0, 0, 820, 300);
    stock->ShowWindow(SW_SHOW);
    Press(stock, CProdStockHisDlg::IDC_QUERY);
    // The positions and the picture below are only meaningful once the page has stopped
    // repainting.
    ASSERT_TRUE(PumpUntilSettled(stock->m_hWnd));
    // The totals row lies under the list, inside the page.
    CWnd* totals = stock->List().GetSumWnd();
    ASSERT_TRUE(totals);
    // Out of the product page, nothing shows the row as its tab does.
    stock->List().SendMessage(CVelListCtrlBase::MSG_PAGE_SHOWN, 5, 0);
    EXPECT_TRUE(PumpUntil([&] { return totals->IsWindowVisible() != FALSE; }));
    EXPECT_EQ(L"合计", stock->List().GetSumText(CProdHistoryPage::COL_NO).str());
    EXPECT_FALSE(stock->List().GetSumText(CProdHistoryPage::COL_COUNT).IsEmpty());
    CRect shown, list, row;
    stock->GetWindowRect(&shown);
    stock->List().GetWindowRect(&list);
    totals->GetWindowRect(&row);
    // The totals row overlaps the list's bottom edge by one pixel: with a list ending at 280, the
    // row starts at 279.
    EXPECT_EQ(list.bottom - 1, row.top);
    EXPECT_LE(row.bottom, shown.bottom);
    EXPECT_TRUE(GrabWithTotalsToPng(stock->m_hWnd, OutputFolder() + "/prod-stock-history.png"));
    stock->ShowWindow(SW_HIDE);
    // The way back runs in the opposite order, style first and parent second, so that the page is
    // a child again when TearDown destroys the product page.
    stock->ModifyStyle(WS_POPUP, WS_CHILD);
    stock->SetParent(page);
}

} // namespace
} // namespace vel::testing
