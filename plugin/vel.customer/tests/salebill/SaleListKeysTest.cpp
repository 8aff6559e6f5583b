// The sale list's filters typed into with pressed keys: the drop-down list opens on what matches while the typing goes on
// in the edit, and Enter takes the highlighted row. The clerk goes straight on from one filter's pick to the next filter.
#include "SaleEntryFixture.h"

#include "salebill/SaleListDlg.h"

#include <QTest>

namespace vel::testing {
namespace {

class SaleListKeysTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        m_page = OpenSettled<CSaleListDlg>(L"FKHXSL01");
        ASSERT_NE(nullptr, m_page);
    }
    CSaleListDlg* m_page = nullptr;
};

TEST_F(SaleListKeysTest, TypingIntoAFilterOpensItsListOnTheMatches)
{
    struct Case {
        UINT id;
        const char* typed;
        std::vector<const wchar_t*> listed; // a text of each row shown
        const wchar_t* picked;              // the filter's text after Down and Enter
    };
    const Case cases[] = {
        {CSaleListDlg::IDC_PROD, "lc", {L"绿茶"}, L"绿茶"},
        {CSaleListDlg::IDC_CUST, "pf", {L"批发客户"}, L"批发客户"},
        {CSaleListDlg::IDC_PROD, "hc", {L"红茶"}, L"红茶"},
        {CSaleListDlg::IDC_PROD, "c", {L"红茶", L"绿茶"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CVelSelectWnd& sel = m_page->Selector(c.id);
        sel.SetWindowTextW(L"");
        sel.HideDropWnd(1);
        sel.SetEditFocus();
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == sel.GetEdit().m_hWnd; }));
        // One key after the other, as typed: the list opens after the first and the edit keeps the keys.
        for (const char* k = c.typed; *k; ++k) {
            QTest::keyClicks(KeyboardFocus(), QString(QChar(*k)));
            Pump();
        }
        ASSERT_TRUE(PumpUntil([&] { return sel.IsListShown() != 0 && sel.GetDropWnd().IsWindowVisible(); }))
            << "no list while typing";
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == sel.GetEdit().m_hWnd; })) << "the list took the keys";
        EXPECT_EQ(CString(c.typed), sel.GetEdit().GetWindowStr());
        const std::vector<CString> rows = SelectorRows(sel);
        ASSERT_EQ(c.listed.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_GE(rows[i].Find(c.listed[i]), 0) << rows[i].ToUtf8();
        if (!c.picked) continue;
        QTest::keyClick(KeyboardFocus(), Qt::Key_Down);
        QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
        Pump();
        EXPECT_TRUE(PumpUntil([&] { return sel.GetEdit().GetWindowStr() == c.picked; }))
            << sel.GetEdit().GetWindowStr().ToUtf8();
    }
}

} // namespace
} // namespace vel::testing
