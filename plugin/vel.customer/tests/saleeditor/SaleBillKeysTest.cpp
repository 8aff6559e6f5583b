// The sale-bill editor page typed into as a clerk does, every key pressed
// on the focused native widget: the product selector's list opens while the
// clerk types, Enter goes from field to field, F5 adds the line.
#include "../salebill/SaleEntryFixture.h"

#include "saleeditor/SaleBillDlg.h"

#include <QTest>

namespace vel::testing {
namespace {

using namespace vel::saleeditor;

class SaleBillKeysTest : public SaleEntryTest {
protected:
    CSaleBillDlg& OpenPage()
    {
        m_page = Open<CSaleBillDlg>(L"FKHXSD02");
        EXPECT_NE(nullptr, m_page);
        Pump(150);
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
    ASSERT_TRUE(PumpUntil([&] { return ed.Prod().IsListShown() != 0; }, 3000)) << "no list while typing";
    Keys("c");
    EXPECT_EQ(CString(L"lc"), ed.Prod().GetEdit().GetWindowStr());
    ASSERT_TRUE(WaitFocus(ed.Prod().GetEdit()));
    const std::vector<CString> rows = SelectorRows(ed.Prod());
    ASSERT_EQ(1u, rows.size());
    EXPECT_GE(rows[0].Find(L"绿茶"), 0) << rows[0].ToUtf8();
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    WaitForPickFocus(ed.Prod());
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
    Pump(150);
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

} // namespace
} // namespace vel::testing
