// The report lists driven as a dialog drives them: cells of every kind,
// clicks and hovers, header clicks, the totals row, and the painted pixels.
#include "SkinTest.h"

#include "Edit.h"
#include "Util.h"
#include "VelListCtrl.h"
#include "VelListCtrlData.h"
#include "VelListCtrlNew.h"
#include "../src/VelListSumCtrl.h"

#include "UiQt.h"

#include <QAbstractItemView>
#include <QImage>
#include <QLabel>

#include <cwchar>
#include <iterator>
#include <memory>
#include <string>

using namespace vel::testing;

namespace {

enum Col { C_NO, C_BILL, C_DATE, C_MONEY, C_SPEC1, C_SPEC2, C_LINK, C_BUTTON, C_CHECK, C_COUNT };
const int kWidths[C_COUNT] = {40, 100, 90, 70, 50, 50, 50, 60, 40};
const COLORREF kSelect = RGB(225, 235, 255);

void AddColumns(CListCtrl& list)
{
    const wchar_t* names[C_COUNT] = {L"序号", L"单号", L"日期", L"金额", L"规格", L"规格", L"操作", L"按钮", L"选择"};
    for (int c = 0; c < C_COUNT; ++c) {
        LVCOLUMN col{};
        col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_IMAGE;
        col.pszText = const_cast<wchar_t*>(names[c]);
        col.fmt = c == C_MONEY ? LVCFMT_RIGHT : LVCFMT_LEFT;
        col.cx = kWidths[c];
        col.iImage = c == C_NO ? 256 : c == C_SPEC2 ? 512 : 0;
        list.SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
}

struct Row {
    const wchar_t* bill;
    const wchar_t* date;
    const wchar_t* money;
    const wchar_t* spec;
};
const Row kRows[] = {
    {L"XS-0001 可口可乐", L"2014-01-10", L"10", L"红色"},
    {L"XS-0002 雪碧", L"2014-01-02", L"9", L"大号"},
    {L"XS-0003 康师傅方便面", L"2014-01-05", L"-3.5", L"小号"},
};

class ReportListTest : public SkinTest {
protected:
    RecordingParent parent;
    std::unique_ptr<CVelListCtrl> list;
    std::unique_ptr<CVelListCtrlNew> grid;

    CVelListCtrlBase* Make(bool second, int rows = 3, CRect rc = CRect(10, 10, 560, 260))
    {
        if (!parent.m_hWnd) EXPECT_TRUE(parent.Make(620, 420));
        CVelListCtrlBase* l = nullptr;
        if (second) {
            grid = std::make_unique<CVelListCtrlNew>();
            EXPECT_TRUE(Attach(*grid, parent, L"SysListView32", L"", LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, rc, 200));
            l = grid.get();
        } else {
            list = std::make_unique<CVelListCtrl>();
            EXPECT_TRUE(Attach(*list, parent, L"SysListView32", L"", LVS_REPORT | LVS_SINGLESEL, rc, 100));
            l = list.get();
        }
        AddColumns(*l);
        l->SetHeaderShow(1, 24);
        std::vector<tagLISTCTRLDATA*> built;
        for (int r = 0; r < rows; ++r) {
            const Row& row = kRows[r % 3];
            const CString no = CString(std::to_wstring(r).c_str());
            if (second) {
                CVelListCtrlData d(C_COUNT);
                d.InsertItem(r, L"", -1, -1);
                d.SetItemText(r, C_NO, no, -1, -1);
                d.SetItemText(r, C_BILL, row.bill, -1, -1);
                d.SetItemText(r, C_DATE, row.date, -1, -1);
                d.SetItemText(r, C_MONEY, row.money, -1, -1);
                d.SetItemText(r, C_SPEC1, row.spec, -1, -1);
                d.SetItemText(r, C_SPEC2, row.spec, -1, -1);
                d.SetLinkItemText(r, C_LINK, L"修改", 1);
                d.SetItemButton(r, C_BUTTON, L"收款");
                d.SetItemCheckBox(r, C_CHECK, L"");
                built.push_back(d.GetData());
            } else {
                list->InsertItem(r, no);
                list->SetItemText(r, C_BILL, row.bill);
                list->SetItemText(r, C_DATE, row.date);
                list->SetItemText(r, C_MONEY, row.money);
                list->SetItemText(r, C_SPEC1, row.spec);
                list->SetItemText(r, C_SPEC2, row.spec);
                list->SetLinkItemText(r, C_LINK, L"修改", 1);
                list->SetItemButton(r, C_BUTTON, L"收款");
                list->SetItemCheckBox(r, C_CHECK, L"");
            }
        }
        if (second) grid->SetAllItems(built);
        Pump();
        return l;
    }

    static CPoint CellCentre(CVelListCtrlBase* l, int row, int col)
    {
        CRect rc;
        l->GetSubItemRect(row, col, LVIR_BOUNDS, rc);
        return rc.CenterPoint();
    }
    static CRect CellRect(CVelListCtrlBase* l, int row, int col)
    {
        CRect rc;
        l->GetSubItemRect(row, col, LVIR_BOUNDS, rc);
        return rc;
    }
    // Column texts top to bottom.
    static std::vector<CString> Column(CVelListCtrlBase* l, int col)
    {
        std::vector<CString> texts;
        for (int r = 0; r < l->GetItemCount(); ++r) texts.push_back(l->GetItemText(r, col));
        return texts;
    }
    void ClickHeader(CVelListCtrlBase* l, int col)
    {
        CHeaderCtrl* header = l->GetHeaderCtrl();
        CRect rc;
        header->GetItemRect(col, &rc);
        Click(header->m_hWnd, POINT{rc.CenterPoint().x, rc.CenterPoint().y});
        Pump();
    }
};

// --- Notifications ------------------------------------------------------------------

TEST_F(ReportListTest, ClicksNotifyTheParentByCellKindAndGridFlag)
{
    struct Case {
        bool second;
        int multi;
        int col;
        UINT click;
        bool packed;
    };
    const Case cases[] = {
        {false, 0, C_CHECK, 0x0FEE, false}, {false, 0, C_LINK, 0x0FEE, false}, {false, 0, C_BUTTON, 0x0FEE, false},
        {false, 0, C_BILL, 0x0FEF, false},  {true, 0, C_CHECK, 0x0FEE, false},  {true, 0, C_BILL, 0x0FEF, false},
        {true, 1, C_CHECK, 0x0FF7, true},   {true, 1, C_LINK, 0x0FF7, true},    {true, 1, C_BUTTON, 0x0FF7, true},
        {true, 1, C_MONEY, 0x0FF8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "second " << c.second << " multi " << c.multi << " col " << c.col);
        CVelListCtrlBase* l = Make(c.second);
        if (c.second) grid->SetGridMulti(c.multi);
        const int row = 2;
        const int before = l->GetCheckbox(row, c.col);
        parent.got.clear();
        Click(l->m_hWnd, CellCentre(l, row, c.col));
        ASSERT_TRUE(PumpUntil([&] { return !parent.got.empty(); }));
        const RecordingParent::Msg m = parent.got.back();
        EXPECT_EQ(m.message, c.click);
        if (c.packed) {
            EXPECT_EQ(m.wParam, (static_cast<WPARAM>(c.col) << 16) | row);
            EXPECT_EQ(m.lParam, 200);
        } else {
            EXPECT_EQ(m.wParam, static_cast<WPARAM>(row));
            EXPECT_EQ(m.lParam, c.col);
        }
        // A check box is flipped before its parent hears of it.
        if (c.col == C_CHECK) EXPECT_EQ(l->GetCheckbox(row, c.col), before == 0 ? 1 : 0);
        parent.got.clear();
        DoubleClick(l->m_hWnd, CellCentre(l, 1, C_DATE));
        ASSERT_TRUE(PumpUntil([&] { return !parent.Of(c.multi ? 0x0FF9 : 0x0FF5).empty(); }));
        const RecordingParent::Msg d = parent.Of(c.multi ? 0x0FF9 : 0x0FF5).back();
        EXPECT_EQ(d.wParam, c.multi ? ((static_cast<WPARAM>(C_DATE) << 16) | 1) : 1u);
        l->DestroyWindow();
    }
}

TEST_F(ReportListTest, PageShownGoesToTheTotalsRowAsItsShowMessage)
{
    CVelListCtrlBase* l = Make(false);
    l->SetSumShow(1, 24);
    CWnd* sum = l->GetSumWnd();
    ASSERT_NE(sum, nullptr);
    sum->ShowWindow(SW_SHOW);
    l->ShowWindow(SW_HIDE);
    EXPECT_EQ(l->SendMessage(0x0BD5, 0, 0), 1);
    EXPECT_FALSE(sum->IsWindowVisible());
    l->ShowWindow(SW_SHOW);
    l->SendMessage(0x0BD5, 5, 0);
    EXPECT_TRUE(sum->IsWindowVisible());
}

TEST_F(ReportListTest, UpAndDownKeysMoveTheSelectedRow)
{
    for (bool second : {false, true}) {
        SCOPED_TRACE(second);
        CVelListCtrlBase* l = Make(second);
        Click(l->m_hWnd, CellCentre(l, 0, C_DATE));
        EXPECT_EQ(l->GetCurSel(), 0);
        l->SetFocus();
        KeyPress(l->m_hWnd, VK_DOWN);
        KeyPress(l->m_hWnd, VK_DOWN);
        EXPECT_EQ(l->GetCurSel(), 2);
        EXPECT_EQ(l->GetHoverRow(), -1);
        KeyPress(l->m_hWnd, VK_UP);
        EXPECT_EQ(l->GetCurSel(), 1);
        l->DestroyWindow();
    }
}

// --- Records --------------------------------------------------------------------------

TEST_F(ReportListTest, RowsOwnOneRecordPerColumnAndCellOperationsRefuseWhatIsNotThere)
{
    Make(false, 3);
    auto* records = reinterpret_cast<tagLISTCTRLDATA*>(list->GetItemData(0));
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(VelListRecordCount(records), C_COUNT);
    EXPECT_EQ(list->InsertItem(3, L"新", RGB(1, 2, 3), RGB(4, 5, 6)), 3);
    auto* added = reinterpret_cast<tagLISTCTRLDATA*>(list->GetItemData(3));
    EXPECT_EQ(added[0].crText, RGB(1, 2, 3));
    EXPECT_EQ(added[0].crBack, RGB(4, 5, 6));
    EXPECT_EQ(list->SetItemButton(3, C_BUTTON, nullptr, L"\\images\\x.png"), 0);
    EXPECT_EQ(added[C_BUTTON].nButton, 0);
    EXPECT_EQ(list->SetCheckbox(-1, C_CHECK, 1), 1);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(list->GetCheckbox(r, C_CHECK), 1);
    EXPECT_EQ(list->SetCheckbox(1, C_CHECK, 2), 0);
    EXPECT_EQ(list->GetCheckbox(1, C_CHECK), 1);
    EXPECT_EQ(list->GetCheckbox(9, C_CHECK), -1);
    EXPECT_EQ(list->SetItemText(0, C_COUNT, L"x"), 0);
    EXPECT_EQ(list->InsertItem(-1, L"x"), -1);
}

TEST_F(ReportListTest, RowsMadeBeforeAColumnWasAddedShowAndTakeClicksAsText)
{
    Make(false, 3);
    // A column added after the rows: they have no record for it.
    list->InsertColumn(C_COUNT, L"备注", LVCFMT_LEFT, 60);
    list->SetColumnWidth(C_BILL, 50);
    list->SetColumnWidth(C_DATE, 50);
    CListCtrl* plain = list.get();
    plain->SetItemText(1, C_COUNT, L"备注文字");
    EXPECT_EQ(list->SetItemText(1, C_COUNT, L"不行"), 0);
    EXPECT_EQ(list->GetCheckbox(1, C_COUNT), -1);
    EXPECT_EQ(list->SetItemColor(1, RGB(1, 1, 1), RGB(2, 2, 2)), 1);
    const QImage img = Grab(list->m_hWnd);
    const CRect cell = CellRect(list.get(), 1, C_COUNT);
    EXPECT_LT(Darkest(img, QRect(cell.left, cell.top, cell.Width(), cell.Height())).lightness(), 150);
    parent.got.clear();
    Click(list->m_hWnd, cell.CenterPoint());
    ASSERT_TRUE(PumpUntil([&] { return !parent.got.empty(); }));
    EXPECT_EQ(parent.got.back().message, 0x0FEFu);
    EXPECT_EQ(parent.got.back().lParam, C_COUNT);
}

// The list keeps its cells apart from the list view: every reader of the list
// view still gets their texts, and a row's records, asked for after its
// cells were set, hold what was set.
TEST_F(ReportListTest, CellTextsReachEveryReaderOfTheListView)
{
    Make(false, 40);
    CListCtrl* plain = list.get();
    EXPECT_EQ(plain->GetItemText(31, C_BILL), CString(kRows[1].bill));
    wchar_t buf[64] = {0};
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = 32;
    item.iSubItem = C_DATE;
    item.pszText = buf;
    item.cchTextMax = 64;
    ASSERT_TRUE(plain->GetItem(&item));
    EXPECT_EQ(CString(buf), CString(kRows[2].date));
    // Cut to the buffer as the list view cuts.
    item.cchTextMax = 5;
    ASSERT_TRUE(plain->GetItem(&item));
    EXPECT_EQ(CString(buf), L"2014");
    // A text set through the list view is the cell's.
    EXPECT_TRUE(plain->SetItemText(33, C_SPEC1, L"改过的规格"));
    EXPECT_EQ(list->GetItemText(33, C_SPEC1), L"改过的规格");
    auto* records = reinterpret_cast<tagLISTCTRLDATA*>(list->GetItemData(33));
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records[C_SPEC1].strText, L"改过的规格") << "a cell has one text";
}

// A cell read straight from the list's cells is what the list view answers,
// for every kind of cell, a text set through the list view, a row inserted
// later, one painted and one not, and past the last row and column.
TEST_F(ReportListTest, CellTextReadDirectlyIsTheListViewsText)
{
    Make(false, 40);
    CListCtrl* plain = list.get();
    EXPECT_TRUE(plain->SetItemText(33, C_SPEC1, L"改过的规格"));
    list->SetItemText(2, C_NO, L"二");
    EXPECT_EQ(list->InsertItem(5, L"新"), 5);
    list->SetItemText(5, C_BILL, L"新单");
    list->SetItemText(7, C_DATE, L"");
    int compared = 0;
    for (const int row : {0, 2, 5, 6, 7, 34, 40, 41, -1}) {
        for (int col = -1; col <= C_COUNT; ++col) {
            SCOPED_TRACE(testing::Message() << row << "," << col);
            EXPECT_EQ(list->GetCellText(row, col), plain->GetItemText(row, col));
            ++compared;
        }
    }
    // Row 33 moved down with the insert.
    EXPECT_EQ(list->GetCellText(34, C_SPEC1), L"改过的规格");
    EXPECT_EQ(list->GetCellText(5, C_BILL), L"新单");
    EXPECT_EQ(list->GetCellText(6, C_BILL), CString(kRows[5 % 3].bill));
    EXPECT_EQ(compared, 9 * (C_COUNT + 2));
}

// The first column's text is a cell like the others, yet as the list view
// kept it: shown and read everywhere, in strText only when SetItemText gave it.
TEST_F(ReportListTest, TheFirstColumnShowsItsTextAndKeepsItOutOfTheRecordUnlessSetAsText)
{
    Make(false, 40);
    CListCtrl* plain = list.get();
    // Rows 1-3 have been painted (their records exist), rows 31-33 not.
    for (int row : {2, 32}) list->SetItemText(row, C_NO, L"二");
    for (int row : {3, 33}) EXPECT_TRUE(plain->SetItemText(row, C_NO, L"三"));
    auto* view = qobject_cast<QAbstractItemView*>(vel::ui::WindowWidget(list->m_hWnd));
    ASSERT_NE(view, nullptr);
    struct Case {
        int row;
        const wchar_t* shown;
        const wchar_t* record;
    } cases[] = {
        {1, L"1", L""}, {2, L"二", L"二"}, {3, L"三", L""}, {31, L"31", L""}, {32, L"二", L"二"}, {33, L"三", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(list->GetItemText(c.row, C_NO), c.shown);
        wchar_t buf[16] = {0};
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = c.row;
        item.pszText = buf;
        item.cchTextMax = 16;
        ASSERT_TRUE(plain->GetItem(&item));
        EXPECT_EQ(CString(buf), c.shown);
        EXPECT_EQ(view->model()->data(view->model()->index(c.row, C_NO)).toString(), QString::fromWCharArray(c.shown));
        auto* records = reinterpret_cast<tagLISTCTRLDATA*>(list->GetItemData(c.row));
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(records[C_NO].strText, c.record);
    }
    // Sorted on it, the texts go with their rows.
    list->SetItemText(0, C_NO, L"99");
    list->SetItemText(0, C_BILL, L"XS-9999");
    ClickHeader(list.get(), C_BILL); // descending
    EXPECT_EQ(list->GetItemText(0, C_BILL), L"XS-9999");
    EXPECT_EQ(list->GetItemText(0, C_NO), L"99");
    EXPECT_EQ(list->GetItemText(1, C_NO), L"二"); // row 2, the first of the highest bills
}

TEST_F(ReportListTest, RecordsAskedForHoldTheCellsSetBefore)
{
    // Rows below the first page have never been painted.
    Make(false, 40);
    list->SetItemText(30, C_MONEY, L"12.5", RGB(1, 2, 3), RGB(4, 5, 6));
    list->SetLinkItemText(31, C_BILL, L"单据", 2);
    list->SetCheckbox(-1, C_CHECK, 1);
    list->SetCheckbox(32, C_CHECK, 0);
    list->SetItemButton(33, C_SPEC1, L"按", L"\\images\\main\\btn\\ok.png");
    struct Case {
        int row, col;
        const wchar_t* text;
        COLORREF fore, back;
        int link, format, button, check;
        const wchar_t* picture;
    } cases[] = {
        {30, C_MONEY, L"12.5", RGB(1, 2, 3), RGB(4, 5, 6), -1, 1, -1, -1, L""},
        {31, C_BILL, L"单据", RGB(60, 60, 60), RGB(252, 252, 252), 0, 2, -1, -1, L""},
        {31, C_LINK, L"修改", RGB(60, 60, 60), RGB(252, 252, 252), 0, 1, -1, -1, L""},
        {32, C_CHECK, L"", RGB(60, 60, 60), RGB(252, 252, 252), -1, 1, -1, 0, L""},
        {34, C_CHECK, L"", RGB(60, 60, 60), RGB(252, 252, 252), -1, 1, -1, 1, L""},
        {33, C_BUTTON, L"收款", RGB(60, 60, 60), RGB(252, 252, 252), -1, 1, 0, -1, L""},
        {33, C_SPEC1, L"按", RGB(60, 60, 60), RGB(252, 252, 252), -1, 1, 0, -1, L"\\images\\main\\btn\\ok.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        EXPECT_EQ(list->GetCheckbox(c.row, c.col), c.check);
        auto* records = reinterpret_cast<tagLISTCTRLDATA*>(list->GetItemData(c.row));
        ASSERT_NE(records, nullptr);
        ASSERT_EQ(VelListRecordCount(records), C_COUNT);
        const tagLISTCTRLDATA& r = records[c.col];
        EXPECT_EQ(r.strText, CString(c.text));
        EXPECT_EQ(r.crText, c.fore);
        EXPECT_EQ(r.crBack, c.back);
        EXPECT_EQ(r.nLink, c.link);
        EXPECT_EQ(r.bLinkSet, c.link == 0 ? 1 : 0);
        EXPECT_EQ(r.nLinkFormat, static_cast<unsigned>(c.format));
        EXPECT_EQ(r.nButton, c.button);
        EXPECT_EQ(r.nCheck, c.check);
        EXPECT_EQ(r.strImage, CString(c.picture));
        EXPECT_EQ(reinterpret_cast<tagLISTCTRLDATA*>(list->GetItemData(c.row)), records) << "made once";
    }
    // The records are the row's from then on.
    auto* records = reinterpret_cast<tagLISTCTRLDATA*>(list->GetItemData(34));
    records[C_CHECK].nCheck = 0;
    EXPECT_EQ(list->GetCheckbox(34, C_CHECK), 0);
    list->SetItemText(34, C_BILL, L"再改");
    EXPECT_EQ(records[C_BILL].strText, L"再改");
    EXPECT_EQ(list->GetItemText(34, C_BILL), L"再改");
}

// A span set while the row has no records yet reaches them when they are
// made, in the order the spans were set, as one set on the records does.
TEST_F(ReportListTest, SpansSetBeforeTheRecordsReachThem)
{
    Make(false, 40);
    list->SetColSpan(30, C_BILL, C_DATE);
    list->SetColSpan(30, C_SPEC1, C_SPEC2);
    // A third span, overlapping the first two.
    list->SetColSpan(31, C_BILL, C_MONEY);
    list->SetColSpan(31, C_SPEC1, C_LINK);
    list->SetColSpan(31, C_DATE, C_MONEY);
    // Beyond the row's cells: nothing.
    list->SetColSpan(32, C_CHECK, C_COUNT);
    // On records already made.
    ASSERT_NE(list->GetItemData(33), 0u);
    list->SetColSpan(33, C_MONEY, C_SPEC1);
    struct Case {
        int row, col;
        int stacked, count, index;
    } cases[] = {
        {30, C_NO, 0, 0, -1},    {30, C_BILL, 1, 2, 0},  {30, C_DATE, 1, 2, 1},  {30, C_MONEY, 0, 0, -1},
        {30, C_SPEC1, 1, 2, 0},  {30, C_SPEC2, 1, 2, 1}, {30, C_LINK, 0, 0, -1}, {31, C_BILL, 1, 3, 0},
        {31, C_DATE, 1, 2, 0},   {31, C_MONEY, 1, 2, 1}, {31, C_SPEC1, 1, 3, 0}, {31, C_LINK, 1, 3, 2},
        {31, C_BUTTON, 0, 0, -1}, {32, C_CHECK, 0, 0, -1}, {33, C_DATE, 0, 0, -1}, {33, C_MONEY, 1, 2, 0},
        {33, C_SPEC1, 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        auto* records = reinterpret_cast<tagLISTCTRLDATA*>(list->GetItemData(c.row));
        ASSERT_NE(records, nullptr);
        const tagLISTCTRLDATA& r = records[c.col];
        EXPECT_EQ(r.bStacked, c.stacked);
        if (!c.stacked) continue;
        EXPECT_EQ(r.nStackCount, c.count);
        EXPECT_EQ(r.nStackIndex, c.index);
    }
}

TEST_F(ReportListTest, CellTextsFollowTheirRowsThroughInsertsDeletesSortsAndManyChanges)
{
    Make(false, 40);
    EXPECT_EQ(list->InsertItem(5, L"新"), 5);
    list->SetItemText(5, C_BILL, L"新单");
    list->SetItemText(5, C_DATE, L"2015-01-01");
    EXPECT_EQ(list->GetItemText(6, C_BILL), CString(kRows[5 % 3].bill));
    EXPECT_TRUE(list->DeleteItem(2));
    EXPECT_EQ(list->GetItemText(4, C_BILL), L"新单");
    EXPECT_EQ(list->GetItemText(2, C_BILL), CString(kRows[3 % 3].bill));
    // Sorting moves rows with their cells: each bill keeps its date.
    const std::vector<CString> before = Column(list.get(), C_BILL);
    ClickHeader(list.get(), C_BILL);
    EXPECT_NE(Column(list.get(), C_BILL), before);
    for (int r = 0; r < list->GetItemCount(); ++r) {
        const CString bill = list->GetItemText(r, C_BILL);
        const CString date = list->GetItemText(r, C_DATE);
        if (bill == L"新单") {
            EXPECT_EQ(date, L"2015-01-01");
            continue;
        }
        bool known = false;
        for (const Row& k : kRows) known = known || (bill == k.bill && date == k.date);
        EXPECT_TRUE(known) << r;
    }
    // Texts replaced many times over: the space of the old ones is taken back
    // and every cell keeps its last text (the sanitizer sees any stale one).
    const int rows = list->GetItemCount();
    const int rounds = 60;
    for (int round = 0; round < rounds; ++round) {
        for (int r = 0; r < rows; ++r) {
            std::wstring text(1000, static_cast<wchar_t>(L'a' + (r + round) % 26));
            text += std::to_wstring(round);
            list->SetItemText(r, C_SPEC1, text.c_str());
        }
    }
    int wrong = 0;
    for (int r = 0; r < rows; ++r) {
        std::wstring text(1000, static_cast<wchar_t>(L'a' + (r + rounds - 1) % 26));
        text += std::to_wstring(rounds - 1);
        if (list->GetItemText(r, C_SPEC1).str() != text || list->GetItemText(r, C_BILL).IsEmpty()) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

// Texts of every length keep their place as the list's text blocks grow
// from small ones to huge pages, and after the list is emptied and filled again.
TEST_F(ReportListTest, CellTextsOfEveryLengthSurviveTheTextBlocksGrowing)
{
    Make(false, 0);
    // A first text longer than the first block, lengths about the sizes of
    // the blocks (16,384 characters and twice that, on), and texts kept on
    // their own (beyond 65,536).
    const size_t lengths[] = {40000, 0, 1, 16383, 2, 16384, 30000, 65536, 65537, 70000, 200000, 5, 130000, 65536};
    auto text = [](size_t length, int round, size_t k) {
        std::wstring t(length, static_cast<wchar_t>(L'a' + (k + static_cast<size_t>(round)) % 26));
        if (length > 0) t.back() = static_cast<wchar_t>(L'0' + round);
        return t;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Enough rows to pass several huge pages of text.
        const int copies = 3;
        int row = 0;
        for (int copy = 0; copy < copies; ++copy)
            for (size_t k = 0; k < std::size(lengths); ++k, ++row) {
                ASSERT_EQ(list->InsertItem(row, L"r"), row);
                list->SetItemText(row, C_SPEC1, text(lengths[k], round, k).c_str());
            }
        int wrong = 0;
        row = 0;
        for (int copy = 0; copy < copies; ++copy)
            for (size_t k = 0; k < std::size(lengths); ++k, ++row)
                wrong += list->GetCellText(row, C_SPEC1).str() != text(lengths[k], round, k);
        EXPECT_EQ(wrong, 0);
        list->DeleteAllItems();
    }
}

TEST_F(ReportListTest, RowBuilderAndBoundRows)
{
    CVelListCtrlData d(28);
    EXPECT_EQ(d.GetData(), nullptr);
    EXPECT_EQ(d.SetItemText(0, 0, L"a", -1, -1), 1);
    EXPECT_EQ(d.SetLinkItemText(0, 0, L"a", 0), 1);
    EXPECT_EQ(d.SetItemButton(0, 0, L"a"), 0);
    ASSERT_EQ(d.InsertItem(0, L"文本", -1, -1), 0);
    EXPECT_EQ(d.GetData()[0].crBack, RGB(252, 252, 252));
    EXPECT_EQ(d.GetData()[0].crText, RGB(60, 60, 60));
    EXPECT_TRUE(d.GetData()[0].strShowText.IsEmpty());
    CVelListCtrlData copy = d;
    copy.SetItemText(0, 3, L"共享", -1, -1);
    EXPECT_EQ(d.GetData()[3].strShowText, CString(L"共享"));
    EXPECT_EQ(d.SetItemText(0, 28, L"x", -1, -1), 0);
    EXPECT_EQ(d.SetItemCheckBox(0, 2, L""), 0);
    EXPECT_EQ(d.GetData()[2].nCheck, 0);
    VelFreeListRecords(d.GetData());

    Make(true, 3);
    EXPECT_EQ(grid->GetItemCount(), 3);
    EXPECT_EQ(grid->CListCtrl::GetItemCount(), 3);
    EXPECT_TRUE(grid->DeleteItem(1));
    EXPECT_EQ(grid->GetItemCount(), 2);
    EXPECT_EQ(grid->CListCtrl::GetItemCount(), 2);
    EXPECT_EQ(grid->GetItemText(1, C_BILL), CString(kRows[2].bill));
    grid->DeleteAllItems();
    EXPECT_EQ(grid->GetCheckbox(0, 0), -1);
}

// --- Sorting --------------------------------------------------------------------------

TEST_F(ReportListTest, HeaderClicksSort)
{
    struct Case {
        const char* name;
        bool second;
        int col;                          // the header clicked
        int sortCol;                      // the column whose texts are set and read
        std::vector<const wchar_t*> texts;
        int clicks;
        std::vector<const wchar_t*> expected;
    };
    const std::vector<Case> cases = {
        {"numbers by value, ascending after two clicks", false, C_MONEY, C_MONEY, {L"10", L"9", L"-3.5"}, 2, {L"-3.5", L"9", L"10"}},
        {"first click on another column descends", false, C_MONEY, C_MONEY, {L"9", L"-3.5", L"10"}, 1, {L"10", L"9", L"-3.5"}},
        {"dates as text", false, C_DATE, C_DATE, {L"2014-01-10", L"2014-01-02", L"2014-01-05"}, 2, {L"2014-01-02", L"2014-01-05", L"2014-01-10"}},
        {"a number against a word as text", false, C_MONEY, C_MONEY, {L"abc", L"10", L"9"}, 2, {L"9", L"10", L"abc"}},
        {"first click on column 0 ascends", false, C_NO, C_NO, {L"b", L"a", L"c"}, 1, {L"b", L"a", L"c"}},
        {"the group sorts by its 512 column", false, C_SPEC1, C_SPEC2, {L"b", L"c", L"a"}, 2, {L"a", L"b", L"c"}},
        {"second list: integers by value", true, C_MONEY, C_MONEY, {L"10", L"9", L"100"}, 2, {L"9", L"10", L"100"}},
        {"second list: words", true, C_BILL, C_BILL, {L"b", L"a", L"c"}, 2, {L"a", L"b", L"c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVelListCtrlBase* l = Make(c.second);
        for (int r = 0; r < 3; ++r) {
            if (c.second) grid->SetItemText(r, c.sortCol, c.texts[static_cast<size_t>(r)]);
            else list->SetItemText(r, c.sortCol, c.texts[static_cast<size_t>(r)]);
        }
        if (c.col == C_NO) {
            // Without the row-number mark, column 0 sorts; with it, never.
            HDITEM item{};
            item.mask = HDI_IMAGE;
            item.iImage = 0;
            l->GetHeaderCtrl()->SetItem(C_NO, &item);
        }
        for (int i = 0; i < c.clicks; ++i) ClickHeader(l, c.col);
        std::vector<CString> got = Column(l, c.sortCol);
        std::vector<CString> want;
        for (const wchar_t* t : c.expected) want.emplace_back(t);
        if (c.col == C_NO) {
            want = {CString(L"a"), CString(L"b"), CString(L"c")};
            EXPECT_EQ(got, want);
            HDITEM item{};
            item.mask = HDI_IMAGE;
            item.iImage = 256;
            l->GetHeaderCtrl()->SetItem(C_NO, &item);
            ClickHeader(l, C_NO);
            EXPECT_EQ(Column(l, c.sortCol), want);
        } else {
            EXPECT_EQ(got, want);
        }
        HDITEM item{};
        item.mask = HDI_FORMAT;
        l->GetHeaderCtrl()->GetItem(c.sortCol, &item);
        if (c.col != C_NO) EXPECT_EQ(item.fmt & (HDF_SORTUP | HDF_SORTDOWN), c.clicks == 2 ? HDF_SORTUP : HDF_SORTDOWN);
        l->RemoveProp(L"SORT_COLUMN");
        l->RemoveProp(L"SORT_DIRECTION");
        l->DestroyWindow();
    }
}

// --- Painting ------------------------------------------------------------------------

TEST_F(ReportListTest, ClickedAndHoveredRowsPaintTheirBackgrounds)
{
    CVelListCtrlBase* l = Make(false);
    const CRect empty = CellRect(l, 1, C_LINK);
    const QPoint inRow(empty.left + 3, empty.top + 5);
    Click(l->m_hWnd, CellCentre(l, 1, C_DATE));
    MouseAway();
    Pump();
    QImage img = Grab(l->m_hWnd);
    // The nine-grid of the clicked row, drawn from the skin's picture.
    EXPECT_NE(img.pixelColor(inRow), QColor(225, 235, 255));
    EXPECT_NE(img.pixelColor(inRow), QColor(252, 252, 252));
    l->SetItemHeight(20);
    Pump();
    const CRect low = CellRect(l, 1, C_LINK);
    img = Grab(l->m_hWnd);
    EXPECT_EQ(img.pixelColor(low.left + 3, low.top + 5), QColor(225, 235, 255));

    // A white row under the pointer takes white with less blue.
    list->SetItemColor(2, RGB(255, 255, 255), -1);
    const CRect white = CellRect(l, 2, C_LINK);
    MouseMove(l->m_hWnd, POINT{white.left + 10, white.top + 8});
    Pump();
    img = Grab(l->m_hWnd);
    EXPECT_EQ(img.pixelColor(white.left + 3, white.top + 4), QColor(255, 255, 240));
    EXPECT_EQ(l->GetHoverRow(), 2);
}

// The tip of the cell under the pointer: the list's tip window, null for none.
HWND CellTipOf(HWND listWnd)
{
    // A pop-up's owner is the top-level window of the window it was made for.
    HWND root = listWnd;
    while (::GetParent(root)) root = ::GetParent(root);
    struct Find {
        HWND list, root;
        HWND tip;
    } find{listWnd, root, nullptr};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* f = reinterpret_cast<Find*>(p);
            wchar_t cls[32] = {0};
            ::GetClassName(h, cls, 32);
            if (wcscmp(cls, L"tooltips_class32") != 0) return TRUE;
            const HWND owner = ::GetWindow(h, GW_OWNER);
            if (owner != f->list && owner != f->root) return TRUE;
            f->tip = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.tip;
}

QString ShownTip(HWND listWnd)
{
    const HWND tip = CellTipOf(listWnd);
    if (!tip || !::IsWindowVisible(tip)) return QString();
    auto* label = qobject_cast<QLabel*>(vel::ui::WindowWidget(tip));
    return label ? label->text() : QString();
}

// Resting on a cell shows its text as a tip; another cell shows its own, a
// picture cell none.
TEST_F(ReportListTest, CellTipShowsTheTextUnderThePointer)
{
    CVelListCtrlBase* l = Make(false);
    list->SetItemImage(2, C_SPEC1, L"", L"\\images\\main\\btn\\ok.png");
    struct Case {
        int row, col;
        const wchar_t* tip; // null: none
    } cases[] = {
        {1, C_BILL, kRows[1].bill},
        {1, C_DATE, kRows[1].date},
        {2, C_SPEC1, nullptr},
        {0, C_MONEY, kRows[0].money},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        const CPoint at = CellCentre(l, c.row, c.col);
        // Entering the cell drops the last tip; resting there makes and shows the cell's.
        MouseMove(l->m_hWnd, at);
        ASSERT_TRUE(PumpUntil([&] { return ShownTip(l->m_hWnd).isEmpty(); }));
        Pump();
        // A tip shows half a second after the pointer rests; none is awaited for three times that.
        bool shown = false;
        for (int step = 0; step < (c.tip ? 20 : 3) && !shown; ++step) {
            MouseMove(l->m_hWnd, POINT{at.x + step % 2, at.y});
            shown = PumpUntil([&] { return !ShownTip(l->m_hWnd).isEmpty(); }, 700);
        }
        if (c.tip) {
            ASSERT_TRUE(shown);
            EXPECT_EQ(ShownTip(l->m_hWnd).toStdWString(), std::wstring(c.tip));
        } else {
            EXPECT_FALSE(shown);
        }
    }
}

TEST_F(ReportListTest, NegativeNumbersMultiLineCellsAndMergedColumnsPaint)
{
    CVelListCtrlBase* l = Make(false);
    list->SetItemText(0, C_MONEY, L"-5");
    list->SetItemText(1, C_MONEY, L"5", RGB(0, 0, 255), -1);
    list->SetColumnWidth(C_BILL, 100);
    list->SetItemText(2, C_BILL, L"康师傅红烧牛肉面五连包超值装加量不加价限时特惠");
    // A figure wider than its column.
    list->SetColumnWidth(C_DATE, 34);
    list->SetItemText(2, C_DATE, L"100.00%");
    MouseAway();
    const QImage img = Grab(l->m_hWnd);
    auto rectOf = [&](int r, int c) {
        const CRect rc = CellRect(l, r, c);
        return QRect(rc.left, rc.top, rc.Width(), rc.Height() - 2);
    };
    EXPECT_EQ(Darkest(img, rectOf(0, C_MONEY)), QColor(201, 93, 55));
    EXPECT_EQ(Darkest(img, rectOf(1, C_MONEY)), QColor(0, 0, 255));

    // Three lines of text in a 28-pixel row: two whole lines, centred.
    const QRect cell = rectOf(2, C_BILL).adjusted(3, 0, -3, 0);
    int top = -1, bottom = -1;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (img.pixelColor(x, y).lightness() < 140) {
                if (top < 0) top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    EXPECT_GE(top, cell.top() + 2);
    EXPECT_LE(bottom, cell.top() + 26);
    EXPECT_GT(bottom - top, 14);
    // The figure is not split over two lines.
    const QRect figure = rectOf(2, C_DATE);
    int ftop = -1, fbottom = -1;
    for (int y = figure.top(); y <= figure.bottom(); ++y)
        for (int x = figure.left() + 1; x < figure.right(); ++x)
            if (img.pixelColor(x, y).lightness() < 140) {
                if (ftop < 0) ftop = y;
                fbottom = y;
            }
    ASSERT_GE(ftop, 0);
    EXPECT_LE(fbottom - ftop, 12);

    // No grid line between the two columns captioned alike; one before the group.
    const CRect s1 = CellRect(l, 0, C_SPEC1), s2 = CellRect(l, 0, C_SPEC2);
    EXPECT_EQ(img.pixelColor(s1.left - 1, s1.top + 10), QColor(202, 207, 213));
    EXPECT_NE(img.pixelColor(s2.left - 1, s2.top + 10), QColor(202, 207, 213));
}

TEST_F(ReportListTest, HeaderMergesEqualCaptionsAndDrawsTheArrowAtTheGroupsEnd)
{
    CVelListCtrlBase* l = Make(false);
    CHeaderCtrl* header = l->GetHeaderCtrl();
    HDITEM item{};
    item.mask = HDI_FORMAT;
    header->GetItem(C_SPEC1, &item);
    item.fmt |= HDF_SORTUP;
    header->SetItem(C_SPEC1, &item);
    const QImage img = Grab(header->m_hWnd);
    EXPECT_EQ(img.height(), 24);
    CRect r1, r2;
    header->GetItemRect(C_SPEC1, &r1);
    header->GetItemRect(C_SPEC2, &r2);
    auto arrowIn = [&](int x0, int x1) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = x0; x <= x1; ++x)
                if (img.pixelColor(x, y) == QColor(99, 144, 204)) return true;
        return false;
    };
    EXPECT_TRUE(arrowIn(r2.right - 14, r2.right - 1));
    EXPECT_FALSE(arrowIn(r1.right - 14, r1.right + 1));
    // One caption over both columns: its ink straddles the border between them.
    int left = INT32_MAX, right = -1;
    for (int y = 4; y < 20; ++y)
        for (int x = r1.left + 3; x < r2.right - 12; ++x)
            if (img.pixelColor(x, y).lightness() < 140) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0);
    EXPECT_LT(left, r1.right);
    EXPECT_GT(right, r2.left);
    // Users do not resize the columns: a divider drag and double click change nothing.
    CRect bill;
    header->GetItemRect(C_BILL, &bill);
    Drag(header->m_hWnd, POINT{bill.right - 1, 12}, POINT{bill.right + 40, 12});
    DoubleClick(header->m_hWnd, POINT{bill.right - 1, 12});
    EXPECT_EQ(l->GetColumnWidth(C_BILL), kWidths[C_BILL]);
    // The rows start below the header's 24 pixels.
    CRect row;
    l->CListCtrl::GetItemRect(0, &row, LVIR_BOUNDS);
    CRect hr;
    header->GetWindowRect(&hr);
    l->ScreenToClient(&hr);
    EXPECT_EQ(row.top, hr.bottom);
}

TEST_F(ReportListTest, DecorativeBarShowsOnlyWhenEveryRowFits)
{
    for (int rows : {3, 10}) {
        SCOPED_TRACE(rows);
        CVelListCtrlBase* l = Make(false, rows, CRect(10, 10, 560, 210));
        CRect client;
        l->GetClientRect(&client);
        const QImage img = Grab(l->m_hWnd);
        const QColor bar = SkinPixel("\\images\\main\\scrollbar\\verbar.bmp", 6, 20);
        const QColor got = img.pixelColor(client.right - 17 + 8, client.top + 24 + (client.Height() - 24) / 2);
        const int distance = std::abs(got.red() - bar.red()) + std::abs(got.green() - bar.green()) + std::abs(got.blue() - bar.blue());
        if (rows == 3) EXPECT_LT(distance, 30) << got.name().toStdString();
        else EXPECT_GE(distance, 30) << got.name().toStdString();
        l->DestroyWindow();
    }
}

// Where every row fits, the strip kept for a scroll bar is a plain strip:
// no arrows and no thumb that would read as a scroll bar of a list with
// nothing to scroll.
TEST_F(ReportListTest, AListWhoseRowsFitShowsNothingLikeAScrollBar)
{
    for (const bool second : {false, true})
        for (int rows : {1, 3}) {
            SCOPED_TRACE(testing::Message() << (second ? "grid " : "list ") << rows << " rows");
            CVelListCtrlBase* l = Make(second, rows);
            CRect client;
            l->GetClientRect(&client);
            const QImage img = Grab(l->m_hWnd);
            // Right of the strip's hairline, from below the header to the bottom.
            const QRect strip(client.right - 16, client.top + 24, 15, client.Height() - 24);
            const QColor plain = img.pixelColor(strip.center());
            // A stretched picture blends its edge a shade into the next column;
            // an arrow's ink or a thumb's frame stands far apart.
            int odd = 0;
            for (int y = strip.top(); y <= strip.bottom(); ++y)
                for (int x = strip.left(); x <= strip.right(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (std::abs(c.red() - plain.red()) + std::abs(c.green() - plain.green()) + std::abs(c.blue() - plain.blue()) > 12)
                        ++odd;
                }
            EXPECT_EQ(0, odd) << "pixels unlike the strip's own colour " << plain.name().toStdString();
            if (!second && rows == 1) img.save(QString::fromStdString(OutputFolder() + "/list_one_row_strip.png"));
            l->DestroyWindow();
        }
}

TEST_F(ReportListTest, AnInPlaceEditorIsNotPaintedOver)
{
    CVelListCtrlBase* l = Make(false);
    const CRect cell = CellRect(l, 1, C_BILL);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, cell, l, 901));
    edit.SetWindowText(L"编辑中");
    l->UpdateSubItem(1, -1);
    const QImage img = Grab(l->m_hWnd);
    EXPECT_LT(Darkest(img, QRect(cell.left + 2, cell.top + 2, 40, cell.Height() - 4)).lightness(), 120);
    EXPECT_EQ(img.pixelColor(cell.right - 4, cell.top + 3), Grab(edit.m_hWnd).pixelColor(cell.Width() - 4, 3));
}

// --- Totals row --------------------------------------------------------------------------

TEST_F(ReportListTest, TotalsRowSpansColumnsAndFollowsTheList)
{
    CVelListCtrlBase* l = Make(false);
    CUtil::SetVelMainDlgHwnd(parent.m_hWnd);
    l->SetSumShow(1, 24);
    CWnd* sum = l->GetSumWnd();
    ASSERT_NE(sum, nullptr);
    l->SetSumText(C_DATE, L"合计", RGB(200, 0, 0), C_SPEC2, DT_RIGHT);
    l->SetSumText(C_BILL, L"3笔", RGB(60, 60, 60), 0, DT_LEFT);
    for (int c = 0; c < C_COUNT; ++c) l->SetColumnWidth(c, kWidths[c]);
    l->SetWindowPos(nullptr, 0, 0, 550, 251, SWP_NOMOVE | SWP_NOZORDER);
    sum->ShowWindow(SW_SHOWNOACTIVATE);
    Pump();
    CRect lr, sr;
    l->GetWindowRect(&lr);
    sum->GetWindowRect(&sr);
    EXPECT_EQ(sr.left, lr.left);
    EXPECT_EQ(sr.top, lr.bottom - 1);
    EXPECT_EQ(sr.Width(), lr.Width());
    EXPECT_EQ(sr.Height(), 24);

    const QImage img = Grab(sum->m_hWnd);
    CRect date, spec2, money;
    l->GetHeaderCtrl()->GetItemRect(C_DATE, &date);
    l->GetHeaderCtrl()->GetItemRect(C_SPEC2, &spec2);
    l->GetHeaderCtrl()->GetItemRect(C_MONEY, &money);
    EXPECT_EQ(img.pixelColor(date.left + 1, 12), QColor(202, 207, 213));
    EXPECT_EQ(img.pixelColor(spec2.right + 1, 12), QColor(202, 207, 213));
    EXPECT_EQ(img.pixelColor(money.left + 1, 12), QColor(254, 254, 156));
    const QColor ink = Darkest(img, QRect(spec2.right - 40, 2, 40, 20));
    EXPECT_NEAR(ink.red(), 200, 2);
    EXPECT_LE(ink.green() + ink.blue(), 4);

    // The main window moves: the totals row goes with its list.
    parent.SetWindowPos(nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    l->GetWindowRect(&lr);
    sum->GetWindowRect(&sr);
    EXPECT_EQ(sr.top, lr.bottom - 1);
    EXPECT_EQ(sr.left, lr.left);

    // The main window's page switch: hidden with its list, back with it, unless the list hid it.
    l->ShowWindow(SW_HIDE);
    parent.SendMessage(0x1BC2, 0, 0);
    EXPECT_FALSE(sum->IsWindowVisible());
    l->ShowWindow(SW_SHOW);
    parent.SendMessage(0x1BC0, 0, 0);
    EXPECT_TRUE(sum->IsWindowVisible());
    l->HideSumCtrl(1);
    parent.SendMessage(0x1BC0, 0, 0);
    EXPECT_FALSE(sum->IsWindowVisible());
    l->HideSumCtrl(0);
    EXPECT_TRUE(sum->IsWindowVisible());
    CUtil::SetVelMainDlgHwnd(nullptr);
}

// An owner that rewrites the totals in several steps holds the list: the
// totals row is painted once, when the list is let go, with the last texts.
TEST_F(ReportListTest, AHeldListPaintsItsTotalsRowWhenLetGo)
{
    CVelListCtrlBase* l = Make(false);
    CUtil::SetVelMainDlgHwnd(parent.m_hWnd);
    l->SetSumShow(1, 24);
    CWnd* sum = l->GetSumWnd();
    ASSERT_NE(sum, nullptr);
    for (int c = 0; c < C_COUNT; ++c) l->SetColumnWidth(c, kWidths[c]);
    sum->ShowWindow(SW_SHOWNOACTIVATE);
    Pump();
    CRect pending;
    l->SetSumText(C_DATE, L"合计", RGB(200, 0, 0), C_SPEC2, DT_RIGHT);
    EXPECT_FALSE(sum->GetUpdateRect(&pending)) << "a list not held paints its totals at once";

    l->SetRedraw(FALSE);
    l->ClearSumList();
    l->SetSumText(C_MONEY, L"88.00", RGB(200, 0, 0), 0, DT_RIGHT);
    EXPECT_TRUE(sum->GetUpdateRect(&pending)) << "held: the totals wait for the list";
    l->SetRedraw(TRUE);
    Pump();
    EXPECT_FALSE(sum->GetUpdateRect(&pending));
    const QImage img = Grab(sum->m_hWnd);
    CRect money, date;
    l->GetHeaderCtrl()->GetItemRect(C_MONEY, &money);
    l->GetHeaderCtrl()->GetItemRect(C_DATE, &date);
    const QColor ink = Darkest(img, QRect(money.left, 2, money.Width(), 20));
    EXPECT_NEAR(ink.red(), 200, 2);
    EXPECT_LE(ink.green() + ink.blue(), 4);
    // The cleared cell is gone.
    EXPECT_GT(Darkest(img, QRect(date.left, 2, date.Width(), 20)).green(), 100);
    CUtil::SetVelMainDlgHwnd(nullptr);
}

TEST_F(ReportListTest, TheHookGoesWithTheLastTotalsRow)
{
    Make(false);
    list->SetSumShow(1, 24);
    Make(true);
    grid->SetSumShow(1, 24);
    EXPECT_TRUE(CVelListSumCtrl::HookInstalled());
    list.reset();
    EXPECT_TRUE(CVelListSumCtrl::HookInstalled());
    grid.reset();
    EXPECT_FALSE(CVelListSumCtrl::HookInstalled());
}

// --- The dialog as users see it ------------------------------------------------------------

TEST_F(ReportListTest, ADialogWithAReportList)
{
    CVelListCtrlBase* l = Make(false, 6, CRect(10, 10, 600, 250));
    list->SetCheckbox(1, C_CHECK, 1);
    list->SetItemFont(3, C_BILL, L"宋体", 14, 700, 0, 0);
    list->SetSumShow(1, 24);
    list->SetSumText(C_MONEY, L"15.5", RGB(60, 60, 60), 0, DT_RIGHT);
    list->SetSumText(C_BILL, L"合计：6笔", RGB(200, 0, 0), C_DATE, DT_LEFT);
    for (int c = 0; c < C_COUNT; ++c) list->SetColumnWidth(c, kWidths[c] + (c == C_BILL ? 40 : 0));
    Click(l->m_hWnd, CellCentre(l, 2, C_DATE));
    MouseMove(l->m_hWnd, CellCentre(l, 4, C_LINK));
    Pump();
    ASSERT_TRUE(GrabToPng(l->m_hWnd, OutputFolder() + "/report_list.png"));
    ASSERT_TRUE(GrabToPng(l->GetSumWnd()->m_hWnd, OutputFolder() + "/report_list_totals.png"));
    const QImage img = Grab(l->m_hWnd);
    // The check box sprite shows in the ticked cell.
    const CRect check = CellRect(l, 1, C_CHECK);
    EXPECT_NE(img.pixelColor(check.CenterPoint().x, check.CenterPoint().y), img.pixelColor(check.left + 2, check.top + 4));
}

} // namespace
