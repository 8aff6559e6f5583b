// The question a bill page asks before its tab closes, answered as a user
// would, a field written quietly and a grid cell typed into.
#include "BillPage.h"

#include "UiTest.h"
#include "VelBtn.h"
#include "VelListCtrlNew.h"
#include "VelNumberEdit.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

using namespace vel::billedit;

class BillPageTest : public UiTest {};

// An empty optional tells the page to save the bill itself, whereas CLOSE_TAB and KEEP_TAB are
// final answers. Without a product or a change the tab closes unasked.
TEST_F(BillPageTest, TheCloseQuestionIsAskedOnlyForAChangedBillAndOnlyNoDiscardsIt)
{
    struct Case {
        const char* what;
        bool anyProduct, changed;
        std::optional<int> box;     // the user's answer; none: no box may show
        std::optional<int> answer;  // none: the page saves
    } const cases[] = {
        {"no product", false, true, std::nullopt, CLOSE_TAB},
        {"unchanged", true, false, std::nullopt, CLOSE_TAB},
        {"yes: the page saves", true, true, 1, std::nullopt},
        {"no: closes unsaved", true, true, 2, CLOSE_TAB},
        {"box closed: the bill stays", true, true, 0, KEEP_TAB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the texts counted below belong to this case's question only.
        ScriptedAnswers answers;
        if (c.box) answers.ShowMessageBox(*c.box);
        EXPECT_EQ(c.answer, AskBeforeClose(nullptr, c.anyProduct, c.changed));
        // An ASSERT, because the next line reads the first text and must not run when there is
        // none.
        ASSERT_EQ(c.box ? 1u : 0u, answers.MessageTexts().size());
        if (c.box) EXPECT_EQ(CString(L"单据是否保存？"), answers.MessageTexts()[0]);
    }
}

// Starting with the flag already at 1 covers a quiet write inside another: the inner one must not
// clear the outer one's flag. The -1 in seen would show a body that never ran.
TEST_F(BillPageTest, AQuietWriteRunsBusyAndLeavesTheFlagAsItWas)
{
    for (int before : {0, 1}) {
        int busy = before, seen = -1;
        Quietly(busy, [&] { seen = busy; });
        EXPECT_EQ(1, seen);
        EXPECT_EQ(before, busy);
    }
}

TEST_F(BillPageTest, AFieldIsFoundByItsIdOrTheOtherwiseOne)
{
    int rate = 0, paid = 0, discounted = 0;
    // Addresses are compared, not values: all three fields hold 0, and the caller needs the field
    // itself rather than a copy. Ids 2052 and 0 are not in the list and so give the last argument.
    auto pick = [&](UINT id) -> int* { return &ById<int>(id, {{2037, &rate}, {2054, &paid}}, discounted); };
    EXPECT_EQ(&rate, pick(2037));
    EXPECT_EQ(&paid, pick(2054));
    EXPECT_EQ(&discounted, pick(2052));
    EXPECT_EQ(&discounted, pick(0));
}

// A line grid whose cells a test reads as the pages' grids do.
class CellGrid : public CVelListCtrlNew {
public:
    using CVelListCtrlNew::CellText;
};

// A page with a line grid of four lines (count, shown price, discount price
// and marks) and its cell editor.
class CellEditTest : public BillPageTest {
protected:
    // These numbers index the grid's columns and the inner vectors of rows alike, so the order has
    // to match in both.
    enum { C_COUNT = 0, C_SHOWN = 1, C_DISC = 2, C_FLAG = 3 };
    void SetUp() override
    {
        BillPageTest::SetUp();
        // The page has to be visible, since IsWindowVisible on the cell editor is false while its
        // parent is hidden.
        ASSERT_TRUE(page.CreateEx(0, nullptr, L"page", WS_POPUP | WS_VISIBLE, 0, 0, 600, 300, nullptr, nullptr));
        ASSERT_TRUE(addLine.Create(L"+", WS_CHILD, CRect(0, 0, 20, 20), &page, 11));
        static const GridColumn columns[] = {{L"数量", LVCFMT_RIGHT, 0}, {L"单价", LVCFMT_RIGHT, 0},
                                             {L"折后", LVCFMT_RIGHT, 0}, {L"标记", LVCFMT_LEFT, 0}};
        CreateLineGrid(grid, &page, 10, columns, -1, addLine);
        grid.MoveWindow(0, 40, 560, 240);
        // The column table gives shares of 0, so fixed widths are set here; without them the cells
        // would have no room for an editor.
        for (int c = 0; c < 4; ++c) grid.SetColumnWidth(c, 120);
        CreateCellEditor(cell, &page, 12);
        for (size_t r = 0; r < rows.size(); ++r) {
            grid.InsertItem(static_cast<int>(r), rows[r][0].c_str());
            for (size_t c = 1; c < rows[r].size(); ++c)
                grid.SetItemText(static_cast<int>(r), static_cast<int>(c), rows[r][c].c_str());
        }
    }
    void TearDown() override
    {
        // SetUp may have stopped before the page existed, hence the check. Destroying the page
        // takes its child windows along while their C++ objects are still alive.
        if (page.m_hWnd) page.DestroyWindow();
        BillPageTest::TearDown();
    }
    int Open(int row, int col, const CellEditWay& way)
    {
        // The cell text comes from rows, not from the grid, and the line count is the size of
        // rows, so row 3 lies past the end. Tips are collected instead of shown, and editRow and
        // editCol receive the cell chosen.
        return OpenCellEditor(
            &page, grid, cell, {C_COUNT, C_SHOWN, C_DISC, C_FLAG}, row, col, static_cast<int>(rows.size()),
            [this](int r, int c) { return CString(rows[static_cast<size_t>(r)][static_cast<size_t>(c)].c_str()); },
            way, [this](const CString& t) { tips.push_back(t); }, editRow, editCol);
    }

    // count, shown price, discount price, marks (8: serial numbers)
    std::vector<std::vector<std::wstring>> rows = {
        {L"2", L"12.50", L"折：10.00", L"0"}, {L"1", L"99.00", L"折：99.00", L"8"}, {L"", L"", L"", L"0"}};
    CWnd page;
    CVelBtn addLine;
    CellGrid grid;
    CVelNumberEdit cell;
    std::vector<CString> tips;
    int editRow = -1, editCol = -1;
};

TEST_F(CellEditTest, OnlyACountOrPriceCellOfAPlainFilledLineOpensTheEditor)
{
    const CString serial = L"该行货品有串号，不能直接修改数量，请点“修改”操作！";
    // A click on the shown price edits the discount price, so column 1 goes in and column 2 comes
    // out, with the 折： before the number dropped. A refused serial line and an empty cell still
    // set editRow and editCol although no editor opens; a cell that is ruled out earlier leaves
    // both at -1.
    struct Case {
        const char* what;
        int row, col;
        bool refuseSerial;
        int opened, editRow, editCol;
        const wchar_t* text; // in the editor when it opened
        bool tip;
    } const cases[] = {
        {"count", 0, C_COUNT, true, 1, 0, C_COUNT, L"2", false},
        {"shown price: the discount price, unprefixed", 0, C_SHOWN, true, 1, 0, C_DISC, L"10.00", false},
        {"marks: not typed into", 0, C_FLAG, true, 0, -1, -1, nullptr, false},
        {"row past the lines", 3, C_COUNT, true, 0, -1, -1, nullptr, false},
        {"no row", -1, C_COUNT, true, 0, -1, -1, nullptr, false},
        {"serial line refused", 1, C_COUNT, true, 0, 1, C_COUNT, nullptr, true},
        {"serial line let through", 1, C_COUNT, false, 1, 1, C_COUNT, L"1", false},
        {"empty cell", 2, C_COUNT, true, 0, 2, C_COUNT, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editRow = editCol = -1;
        tips.clear();
        // Shown beforehand so that a refusal has to hide the editor; one left hidden from the
        // start would pass unnoticed.
        cell.ShowWindow(SW_SHOW);
        EXPECT_EQ(c.opened, Open(c.row, c.col, {c.refuseSerial, 1, false}));
        EXPECT_EQ(c.opened != 0, cell.IsWindowVisible() != 0);
        EXPECT_EQ(c.editRow, editRow);
        EXPECT_EQ(c.editCol, editCol);
        ASSERT_EQ(c.tip ? 1u : 0u, tips.size());
        if (c.tip) EXPECT_EQ(serial, tips[0]);
        if (c.text) EXPECT_EQ(CString(c.text), cell.GetWindowStr());
    }
}

TEST_F(CellEditTest, TheEditorSitsAtItsOffsetInTheCellAndEmptiesItWhenAsked)
{
    for (const CellEditWay way : {CellEditWay{true, 1, false}, CellEditWay{true, 4, true}}) {
        SCOPED_TRACE(way.top);
        // Written again on each pass, so that the check for an emptied cell starts from a filled
        // one.
        grid.SetItemText(0, C_DISC, L"折：10.00");
        ASSERT_EQ(1, Open(0, C_SHOWN, way));
        CRect cellRect, at;
        grid.GetSubItemRect(0, C_SHOWN, LVIR_LABEL, cellRect);
        // The cell's rectangle is in grid coordinates and the editor's in screen coordinates; both
        // are brought to the page's before they are compared.
        grid.MapWindowPoints(&page, &cellRect);
        cell.GetWindowRect(&at);
        page.ScreenToClient(&at);
        EXPECT_EQ(cellRect.left + 1, at.left);
        EXPECT_EQ(cellRect.top + way.top, at.top);
        // The editor leaves one pixel free on either side, so a cell 120 wide holds one of 118,
        // and a very narrow cell gives 0 rather than a negative width.
        EXPECT_EQ(std::max(0, cellRect.Width() - 2), at.Width());
        EXPECT_EQ(way.emptyCell, grid.CellText(0, C_DISC).IsEmpty());
    }
}

} // namespace
} // namespace vel::testing
