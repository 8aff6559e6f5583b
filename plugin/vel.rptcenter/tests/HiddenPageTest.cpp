// A report page another report replaces keeps its conditions and its rows
// while the pages left stay within the centre's budget of list cells; beyond
// it the page left longest gives its rows up and says "请重新统计" on its
// face, and 统计 then shows the same rows and totals as before.
#include "StockPageTest.h"

#include "ProdDateLimitDlg.h"
#include "RptCenterMainDlg.h"
#include "RptProdStockDlg.h"
#include "RptStockFilterPage.h"
#include "RptStockWarningDlg.h"
#include "StockChangeDlg.h"
#include "StockCostDlg.h"

#include <functional>

namespace vel::testing {
namespace {

// Both tests drive the centre through Show and read the lists of covered pages directly, so a page
// is compared as text before it is covered, while it is covered and after it is shown again.
class HiddenPageTest : public StockPageTest {
protected:
    // Every cell of every row, then the totals row's cells.
    static std::vector<std::vector<CString>> Shown(CListCtrl& list, CVelListCtrlBase* sums, int columns)
    {
        std::vector<std::vector<CString>> out;
        for (int r = 0; r < list.GetItemCount(); ++r) {
            std::vector<CString>& row = out.emplace_back();
            for (int c = 0; c < columns; ++c) row.push_back(list.GetItemText(r, c));
        }
        // The totals go in as one more row at the end, so a single comparison covers rows and
        // totals. With a null sums the result holds the item rows alone, and an empty list then
        // gives an empty vector.
        if (sums) {
            std::vector<CString>& row = out.emplace_back();
            for (int c = 0; c < columns; ++c) row.push_back(sums->GetSumText(c));
        }
        return out;
    }
    static CString Day(CVelDateTime& picker)
    {
        COleDateTime t;
        picker.GetTime(t);
        return CUtil::COleDateTime2CString(t, 0);
    }
};

TEST_F(HiddenPageTest, APageReplacedKeepsItsConditionsAndShowsItsRowsAgainOnlyAfterStatistics)
{
    ASSERT_TRUE(CRptShop().ExpiryItems());
    // A filter page's range, keyword and mode.
    auto filter = [](CRptStockFilterPage& p) {
        p.StartDate().SetTime(COleDateTime(2024, 5, 1, 0, 0, 0));
        p.EndDate().SetTime(COleDateTime(2024, 5, 31, 0, 0, 0));
        p.Keyword().SetWindowTextW(L"库存");
    };
    // The three conditions are joined into one string, so a change in either date or in the
    // keyword makes the comparison fail.
    auto filterConditions = [](CRptStockFilterPage& p) {
        return Day(p.StartDate()) + L"|" + Day(p.EndDate()) + L"|" + p.Keyword().GetWindowStr();
    };
    // The pages offer their conditions and lists through different classes, so each case brings
    // its own functions and the loop needs only a CDialog.
    struct Case {
        const char* what;
        const wchar_t* code;
        int detail;      // the change report's mode; -1 for other pages
        int columns;
        std::function<void(CDialog&)> set;           // the page's conditions
        std::function<CString(CDialog&)> conditions; // read back
        std::function<CListCtrl&(CDialog&)> list;
        bool sums;
    };
    // A cast to a reference throws when the page is of another class, so a wrong code in the table
    // stops the test instead of reading the wrong object.
    auto asFilter = [](CDialog& d) -> CRptStockFilterPage& { return dynamic_cast<CRptStockFilterPage&>(d); };
    const Case cases[] = {
        {"stock statistics", L"FCCTJBJ01", -1, CRptProdStockDlg::COL_COUNT, [&](CDialog& d) { filter(asFilter(d)); },
         [&](CDialog& d) { return filterConditions(asFilter(d)); },
         [&](CDialog& d) -> CListCtrl& { return asFilter(d).List(); }, true},
        {"stock amount", L"FCCJE01", -1, CStockCostDlg::COL_COUNT, [&](CDialog& d) { filter(asFilter(d)); },
         [&](CDialog& d) { return filterConditions(asFilter(d)); },
         [&](CDialog& d) -> CListCtrl& { return asFilter(d).List(); }, true},
        {"stock changes summed", L"FKCBD", 0, CStockChangeDlg::COL_COUNT, [&](CDialog& d) { filter(asFilter(d)); },
         [&](CDialog& d) { return filterConditions(asFilter(d)); },
         [&](CDialog& d) -> CListCtrl& { return asFilter(d).List(); }, true},
        {"stock changes row by row", L"FKCBD", 1, CStockChangeDlg::COL_COUNT, [&](CDialog& d) { filter(asFilter(d)); },
         [&](CDialog& d) { return filterConditions(asFilter(d)); },
         [&](CDialog& d) -> CListCtrl& { return asFilter(d).List(); }, true},
        {"stock warning", L"FCCYJ01", -1, CRptStockWarningDlg::COL_COUNT,
         [](CDialog& d) { dynamic_cast<CRptStockWarningDlg&>(d).Keyword().SetWindowTextW(L"预警"); },
         [](CDialog& d) { return dynamic_cast<CRptStockWarningDlg&>(d).Keyword().GetWindowStr(); },
         [](CDialog& d) -> CListCtrl& { return dynamic_cast<CRptStockWarningDlg&>(d).List(); }, false},
        {"expiry warning", L"FYXQYJ", -1, CProdDateLimitDlg::COL_COUNT,
         [](CDialog& d) { dynamic_cast<CProdDateLimitDlg&>(d).Date().SetTime(COleDateTime(2024, 6, 30, 0, 0, 0)); },
         [](CDialog& d) { return Day(dynamic_cast<CProdDateLimitDlg&>(d).Date()); },
         [](CDialog& d) -> CListCtrl& { return dynamic_cast<CProdDateLimitDlg&>(d).List(); }, false},
    };
    // Each case ends with the budget at 0 and the next one begins under it. That does no harm,
    // because a case runs its own query before it takes the rows to compare with.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* page = Show<CRptStockPage>(c.code);
        ASSERT_NE(nullptr, page);
        // The two FKCBD cases differ only in this mode, and it has to be set before OnQuery. With
        // detail 0 and the page already out of detail mode, the box is left alone.
        if (c.detail >= 0) {
            auto& change = dynamic_cast<CStockChangeDlg&>(*page);
            if (change.DetailMode() != (c.detail == 1)) change.DetailBox().SetCheck(c.detail);
        }
        c.set(*page);
        // Read back from the page rather than written out as constants, so the later checks
        // compare the page with itself.
        const CString conditions = c.conditions(*page);
        CListCtrl& list = c.list(*page);
        auto* sums = c.sums ? dynamic_cast<CVelListCtrlBase*>(&list) : nullptr;
        ASSERT_EQ(c.sums, sums != nullptr);
        page->OnQuery();
        const auto before = Shown(list, sums, c.columns);
        // Without rows the comparisons that follow would hold even for a page that had lost
        // everything.
        ASSERT_GT(list.GetItemCount(), 0);

        // The covering page must differ from the one under test: the stock warning is covered by
        // the change report, and the rest by the stock warning. The CString makes this a
        // comparison of text, not of pointers.
        const wchar_t* other = CString(c.code) == L"FCCYJ01" ? L"FKCBD" : L"FCCYJ01";

        // Within the budget another report over it leaves its rows and totals.
        m_dlg->SetKeptCellBudget(CRptCenterMainDlg::kKeptCells);
        ASSERT_NE(nullptr, Show<CRptStockPage>(other));
        EXPECT_EQ(before, Shown(list, sums, c.columns));
        // The same pointer must come back: the page is kept and shown again, not built anew, which
        // is also why list and sums stay usable throughout the case.
        ASSERT_EQ(page, Show<CRptStockPage>(c.code));
        EXPECT_EQ(conditions, c.conditions(*page));
        EXPECT_EQ(before, Shown(list, sums, c.columns)) << "shown again as it was left";

        // Beyond the budget: an empty list that says why, totals and all.
        m_dlg->SetKeptCellBudget(0);
        ASSERT_NE(nullptr, Show<CRptStockPage>(other));
        EXPECT_EQ(0, list.GetItemCount());
        auto* base = dynamic_cast<CVelListCtrlBase*>(&list);
        ASSERT_NE(nullptr, base);
        // A page with totals carries the note in the first cell of its totals row, and the other
        // cells must be blank so that no old total stands under an empty list.
        if (sums) {
            EXPECT_EQ(CString(L"请重新统计"), sums->GetSumText(0));
            for (int col = 1; col < c.columns; ++col) EXPECT_EQ(CString(), sums->GetSumText(col)) << col;
        } else {
            EXPECT_EQ(CString(L"请重新统计"), base->GetEmptyNote()) << "said across the empty list";
        }
        // Picked again: its conditions as they were, nothing run.
        ASSERT_EQ(page, Show<CRptStockPage>(c.code));
        EXPECT_EQ(conditions, c.conditions(*page));
        EXPECT_EQ(0, list.GetItemCount());
        Picture(m_dlg->GetSafeHwnd(), sums ? "report_page_released.png" : "report_page_released_no_totals.png");
        // The conditions are not set again before this query, so equal rows also prove that the
        // kept ones are really those it runs with.
        page->OnQuery();
        EXPECT_EQ(before, Shown(list, sums, c.columns));
        EXPECT_EQ(CString(), base->GetEmptyNote()) << "gone with the new rows";
    }
}

TEST_F(HiddenPageTest, BeyondTheBudgetThePageLeftLongestGivesItsRowsUpFirst)
{
    ASSERT_TRUE(CRptShop().ExpiryItems());
    m_dlg->MoveWindow(0, 0, 1000, 700);
    // Gives null when the page can't be shown, and the caller asserts on it, since ASSERT macros
    // can't be used in a lambda that returns a value.
    auto counted = [&](const wchar_t* code) {
        auto* page = Show<CRptStockFilterPage>(code);
        if (!page) return page;
        page->StartDate().SetTime(COleDateTime(2024, 5, 1, 0, 0, 0));
        page->EndDate().SetTime(COleDateTime(2024, 5, 31, 0, 0, 0));
        page->OnQuery();
        EXPECT_GT(page->List().GetItemCount(), 0);
        return page;
    };
    auto* first = counted(L"FCCTJBJ01");
    auto* second = counted(L"FCCJE01");
    ASSERT_TRUE(first && second);
    const int secondRows = second->List().GetItemCount();
    // Room for the second page's rows but not for both.
    m_dlg->SetKeptCellBudget(CRptCenterMainDlg::PageCells(first) + CRptCenterMainDlg::PageCells(second) - 1);
    ASSERT_NE(nullptr, Show<CRptStockPage>(L"FCCYJ01"));
    EXPECT_EQ(0, first->List().GetItemCount());
    EXPECT_EQ(CString(L"请重新统计"), first->List().GetSumText(0));
    EXPECT_EQ(secondRows, second->List().GetItemCount());
    // Going back to the first page runs no query, so it stays empty and the second page's rows
    // still fit when it is covered again.
    ASSERT_EQ(first, Show<CRptStockFilterPage>(L"FCCTJBJ01"));
    first->MoveWindow(0, 50, 1000, 400);
    Pump();
    Picture(first->GetSafeHwnd(), "report_page_released.png");
    ASSERT_EQ(second, Show<CRptStockFilterPage>(L"FCCJE01"));
    EXPECT_EQ(secondRows, second->List().GetItemCount()) << "kept while the budget allows";
}

} // namespace
} // namespace vel::testing
