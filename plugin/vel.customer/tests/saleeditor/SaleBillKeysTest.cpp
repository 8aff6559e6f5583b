// The sale-bill editor page typed into as a clerk does, every key pressed
// on the focused native widget: the product selector's list opens while the
// clerk types, Enter goes from field to field, F5 adds the line.
#include "../salebill/SaleEntryFixture.h"

#include "saleeditor/SaleBillDlg.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace vel::testing {
namespace {

using namespace vel::saleeditor;

class SaleBillKeysTest : public SaleEntryTest {
protected:
    CSaleBillDlg& OpenPage()
    {
        m_page = OpenSettled<CSaleBillDlg>(L"FKHXSD02");
        EXPECT_NE(nullptr, m_page);
        return *m_page;
    }
    static void Keys(const char* text)
    {
        QTest::keyClicks(KeyboardFocus(), text);
        Pump();
    }
    static void Key(Qt::Key k)
    {
        QTest::keyClick(KeyboardFocus(), k);
        Pump();
    }
    CSaleBillDlg* m_page = nullptr;
};

TEST_F(SaleBillKeysTest, ALineTypedIntoTheEditorIsAddedWithF5)
{
    CSaleBillDlg& page = OpenPage();
    // Enter goes from the customer to the date; F5 there opens a new line, its product edit ready.
    page.Customer().SetEditFocus();
    ASSERT_TRUE(WaitFocus(page.Customer().GetEdit()));
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFocus(page.Date()));
    Key(Qt::Key_F5);
    CVelBillEditDLg& ed = *page.LineEditor();
    EXPECT_EQ(1, ed.m_bNewItem);
    ASSERT_TRUE(ed.IsWindowVisible());
    ASSERT_TRUE(WaitFocus(ed.Prod().GetEdit()));

    // The list opens on what matches while the clerk types, and the typing stays in the edit.
    Keys("l");
    ASSERT_TRUE(PumpUntil([&] { return ed.Prod().IsListShown() != 0; }, kEventBoundMs)) << "no list while typing";
    Keys("c");
    EXPECT_EQ(CString(L"lc"), ed.Prod().GetEdit().GetWindowStr());
    ASSERT_TRUE(WaitFocus(ed.Prod().GetEdit()));
    const std::vector<CString> rows = SelectorRows(ed.Prod());
    ASSERT_EQ(1u, rows.size());
    EXPECT_GE(rows[0].Find(L"绿茶"), 0) << rows[0].ToUtf8();
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(WaitForEditorFocus(ed));
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
    Keys("3");
    Key(Qt::Key_Tab);
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_PRICE)));
    ::SendMessage(::GetFocus(), EM_SETSEL, 0, -1);
    Keys("90");
    Key(Qt::Key_F5);
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"绿茶"), page.List().Cell(0, COL_NAME));
    EXPECT_EQ(CString(L"270.00"), page.Lines().Cell(0, COL_AMOUNT));

    // Below the lines Enter goes on from the rate to the discounted amount and the received amount.
    page.Amount(CSaleBillDlg::IDC_RATE).SetFocus();
    ASSERT_TRUE(WaitFocus(page.Amount(CSaleBillDlg::IDC_RATE)));
    Key(Qt::Key_Return);
    EXPECT_TRUE(WaitFocus(page.Amount(CSaleBillDlg::IDC_DISCAMT)));
    Key(Qt::Key_Return);
    EXPECT_TRUE(WaitFocus(page.Amount(CSaleBillDlg::IDC_RECEIVED)));
}

// The hint about negative counts shows with the first new line only, not
// again at every F5.
TEST_F(SaleBillKeysTest, TheReturnHintShowsOnceNotAtEveryNewLine)
{
    CSaleBillDlg& page = OpenPage();
    const CString hint = L"数量输入负数时，表示销售退货。";
    auto hinted = [&] {
        return CVelPopupTips::GetInstance() && CVelPopupTips::GetInstance()->IsWindowVisible() &&
               CVelPopupTips::GetInstance()->GetText().Find(hint) >= 0;
    };
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        page.Date().SetFocus();
        ASSERT_TRUE(WaitFocus(page.Date()));
        Key(Qt::Key_F5);
        CVelBillEditDLg& ed = *page.LineEditor();
        ASSERT_TRUE(ed.IsWindowVisible());
        // The hint comes a moment after the line opens, or not at all.
        if (line == 0) EXPECT_TRUE(PumpUntil(hinted));
        ASSERT_TRUE(PumpUntil([&] { return !vel::ui::TimerRunning(ed.m_hWnd, CVelBillEditDLg::TIMER_RETURN_TIP); }));
        ASSERT_TRUE(PumpUntilSettled(ed.m_hWnd));
        EXPECT_EQ(line == 0, hinted());
        if (line == 0) Picture(page.GetSafeHwnd(), "sale_bill_return_hint.png");
        CVelPopupTips::DestroyInstance();
    }
}

// Chinese typed through an input method: the committed word, not a key,
// opens the product list on what matches, and Enter takes the product.
TEST_F(SaleBillKeysTest, AWordCommittedByAnInputMethodOpensTheProductList)
{
    AddProd(L"P3", L"可乐", L"KL01", 3, 0, L"kl");
    AddProd(L"P4", L"可乐大瓶", L"KL02", 6, 0, L"kldp");
    AddProd(L"P5", L"雪碧", L"XB01", 3, 0, L"xb");
    CVelGetSelData::ClearProdList();
    for (const wchar_t* preedit : {L"kele", L""}) {
        SCOPED_TRACE(preedit);
        CSaleBillDlg& page = OpenPage();
        page.Date().SetFocus();
        ASSERT_TRUE(WaitFocus(page.Date()));
        Key(Qt::Key_F5);
        CVelBillEditDLg& ed = *page.LineEditor();
        ASSERT_TRUE(WaitFocus(ed.Prod().GetEdit()));

        CommitInput(L"可乐", preedit);
        ASSERT_TRUE(PumpUntil([&] { return ed.Prod().IsListShown() != 0; }, kEventBoundMs)) << "no list for the committed word";
        EXPECT_EQ(CString(L"可乐"), ed.Prod().GetEdit().GetWindowStr());
        const std::vector<CString> rows = SelectorRows(ed.Prod());
        ASSERT_EQ(2u, rows.size());
        for (const CString& r : rows) EXPECT_GE(r.Find(L"可乐"), 0) << r.ToUtf8();
        if (!*preedit) {
            // The page with the line editor and its list over it, as the clerk sees them.
            CRect pageRect;
            page.GetWindowRect(&pageRect);
            QImage shot = Grab(page.m_hWnd);
            QPainter p(&shot);
            for (CWnd* over : {static_cast<CWnd*>(&ed), static_cast<CWnd*>(&ed.Prod().GetDropWnd())}) {
                CRect r;
                over->GetWindowRect(&r);
                p.drawImage(r.left - pageRect.left, r.top - pageRect.top, Grab(over->m_hWnd));
            }
            p.end();
            EXPECT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/sale_bill_committed_word_list.png")));
        }
        ASSERT_TRUE(WaitFocus(ed.Prod().GetEdit()));
        // Enter takes the highlighted row.
        const int cur = ed.Prod().GetDropWnd().Grid().GetCurSel();
        ASSERT_GE(cur, 0);
        const CString picked = rows[cur].Find(L"可乐大瓶") >= 0 ? L"可乐大瓶" : L"可乐";
        Key(Qt::Key_Return);
        WaitForPickFocus(ed.Prod());
        ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
        Key(Qt::Key_F5);
        ASSERT_EQ(1, page.Lines().RowCount());
        EXPECT_EQ(picked, page.List().Cell(0, COL_NAME));
        page.DestroyWindow();
        Pump();
    }
}

} // namespace
} // namespace vel::testing
