// Rows of the second-generation list as the row builder makes them: compact
// cells whose records are made later, when a row is painted, clicked or read
// as records. What was set must reach the records, the shown texts and the
// check states, and follow its row through inserts, deletes, sorts and
// replaced texts.
#include "SkinTest.h"

#include "VelListCtrlData.h"
#include "VelListCtrlNew.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace vel::testing;

namespace {

enum RowTestCol { RT_NO, RT_BILL, RT_DATE, RT_QTY, RT_SPEC1, RT_SPEC2, RT_LINK, RT_BUTTON, RT_CHECK, RT_COUNT };

// The list with its rows' records readable.
class RowTestList : public CVelListCtrlNew {
public:
    tagLISTCTRLDATA* Records(int row) const { return RowRecords(row); }
};

void RowTestColumns(CListCtrl& list)
{
    const wchar_t* names[RT_COUNT] = {L"序号", L"单号", L"日期", L"数量", L"规格", L"规格", L"操作", L"按钮", L"选择"};
    for (int c = 0; c < RT_COUNT; ++c) list.InsertColumn(c, names[c], LVCFMT_LEFT, c == RT_BILL ? 120 : 60);
}

std::wstring RowTestBill(int n) { return L"XS-2014" + std::to_wstring(100000 + n) + L" 可口可乐"; }
std::wstring RowTestDate(int n) { return L"2014-01-" + std::to_wstring(10 + n % 20); }
std::wstring RowTestQty(int n) { return std::to_wstring((n * 37) % 101); }

// One row as a bill list builds it; the number n runs through every text.
CVelListRow RowTestBuild(int n)
{
    CVelListCtrlData d(RT_COUNT);
    d.InsertItem(0, L"", static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
    d.SetItemText(0, RT_NO, std::to_wstring(n).c_str(), -1, -1);
    d.SetItemText(0, RT_BILL, RowTestBill(n).c_str(), -1, -1);
    d.SetItemText(0, RT_DATE, RowTestDate(n).c_str(), -1, -1);
    d.SetItemText(0, RT_QTY, RowTestQty(n).c_str(), -1, -1);
    d.SetLinkItemText(0, RT_LINK, L"修改", 1);
    d.SetItemButton(0, RT_BUTTON, L"收款");
    d.SetItemCheckBox(0, RT_CHECK, L"");
    return d.GetData();
}

class ListRowTest : public SkinTest {
protected:
    RecordingParent parent;
    std::unique_ptr<RowTestList> grid;

    void MakeGrid(int rows)
    {
        ASSERT_TRUE(parent.Make(620, 420));
        grid = std::make_unique<RowTestList>();
        ASSERT_TRUE(Attach(*grid, parent, L"SysListView32", L"", LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL,
                           CRect(10, 10, 600, 260), 200));
        RowTestColumns(*grid);
        grid->SetHeaderShow(1, 24);
        std::vector<CVelListRow> built;
        for (int n = 0; n < rows; ++n) built.push_back(RowTestBuild(n));
        grid->SetAllItems(std::move(built));
        Pump();
    }
    // The number a row was built from, read back from its first cell.
    int Number(int row) const { return std::stoi(grid->GetItemText(row, RT_NO).str()); }
    // Every row's cells still belong together.
    void ExpectRowsWhole(const char* when)
    {
        SCOPED_TRACE(when);
        int wrong = 0;
        for (int r = 0; r < grid->GetItemCount(); ++r) {
            const int n = Number(r);
            if (grid->GetItemText(r, RT_BILL).str() != RowTestBill(n) ||
                grid->GetItemText(r, RT_DATE).str() != RowTestDate(n) ||
                grid->GetItemText(r, RT_QTY).str() != RowTestQty(n) || grid->GetCheckbox(r, RT_CHECK) != (n % 3 == 0))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
};

// What a cell holds once its row's records are made, by the setter calls that built it.
struct RowTestExpect {
    const wchar_t* shown;
    const wchar_t* text; // strText
    COLORREF fore, back;
    int link;
    unsigned format;
    int button, image, check;
    const wchar_t* picture;
    int stacked, stackCount, stackIndex;
};

} // namespace

TEST_F(ListRowTest, RecordsMadeLaterHoldWhatTheBuilderSet)
{
    const COLORREF text = RGB(60, 60, 60), back = RGB(252, 252, 252), white = RGB(255, 255, 255);
    const std::wstring longText(300, L'长');
    using Build = std::function<void(CVelListCtrlData&)>;
    struct Case {
        const char* what;
        int col;
        Build build;
        RowTestExpect want;
    };
    // Latin-1 texts (a byte a character in the cells) beside wider ones,
    // through an area rebuilt by a long text and a text replaced after it.
    const std::wstring longLatin(300, L'\u00E9');
    const Build mixed = [&](CVelListCtrlData& d) {
        d.SetItemText(0, RT_NO, L"n\u00E9\u00D7\u00FF", -1, -1);
        d.SetItemText(0, RT_BILL, L"单号Ab", -1, -1);
        d.SetItemText(0, RT_DATE, L"\u0100x", -1, -1);
        d.SetItemText(0, RT_CHECK, longLatin.c_str(), -1, -1);
        d.SetItemText(0, RT_SPEC1, longLatin.c_str(), -1, -1);
        d.SetItemText(0, RT_BILL, L"\u00FF9", -1, -1);
        d.SetItemButton(0, RT_BUTTON, L"ok", L"\\images\\图.png");
    };
    const Case cases[] = {
        {"Latin-1 beside wider texts: the Latin-1 one", RT_NO, mixed,
         {L"n\u00E9\u00D7\u00FF", L"n\u00E9\u00D7\u00FF", text, back, -1, 1, -1, -1, -1, L"", 0, 0, -1}},
        {"Latin-1 beside wider texts: the first beyond Latin-1", RT_DATE, mixed,
         {L"\u0100x", L"\u0100x", text, back, -1, 1, -1, -1, -1, L"", 0, 0, -1}},
        {"Latin-1 beside wider texts: the long one", RT_CHECK, mixed,
         {longLatin.c_str(), longLatin.c_str(), text, back, -1, 1, -1, -1, -1, L"", 0, 0, -1}},
        {"Latin-1 beside wider texts: replaced after the rebuild", RT_BILL, mixed,
         {L"\u00FF9", L"\u00FF9", text, back, -1, 1, -1, -1, -1, L"", 0, 0, -1}},
        {"Latin-1 beside wider texts: a Latin-1 text with a wider picture", RT_BUTTON, mixed,
         {L"ok", L"", text, back, -1, 1, 0, -1, -1, L"\\images\\图.png", 0, 0, -1}},
        {"text and colours", RT_BILL, [](CVelListCtrlData& d) { d.SetItemText(0, RT_BILL, L"单号一", RGB(1, 2, 3), -1); },
         {L"单号一", L"单号一", RGB(1, 2, 3), back, -1, 1, -1, -1, -1, L"", 0, 0, -1}},
        {"a text longer than the row's own space", RT_DATE,
         [&](CVelListCtrlData& d) {
             for (int c = 0; c < RT_COUNT; ++c) d.SetItemText(0, c, longText.c_str(), -1, -1);
         },
         {longText.c_str(), longText.c_str(), text, back, -1, 1, -1, -1, -1, L"", 0, 0, -1}},
        {"a wide link format", RT_LINK, [](CVelListCtrlData& d) { d.SetLinkItemText(0, RT_LINK, L"修改", 0x12345); },
         {L"修改", L"", text, back, 0, 0x12345, -1, -1, -1, L"", 0, 0, -1}},
        {"a button with a picture", RT_BUTTON,
         [](CVelListCtrlData& d) { d.SetItemButton(0, RT_BUTTON, L"收款", L"\\images\\prod\\shop.png"); },
         {L"收款", L"", text, back, -1, 1, 0, -1, -1, L"\\images\\prod\\shop.png", 0, 0, -1}},
        {"a button over a text keeps the text as strText", RT_SPEC1,
         [](CVelListCtrlData& d) {
             d.SetItemText(0, RT_SPEC1, L"旧", RGB(9, 9, 9), RGB(8, 8, 8));
             d.SetItemButton(0, RT_SPEC1, L"新");
         },
         {L"新", L"旧", text, back, -1, 1, 0, -1, -1, L"", 0, 0, -1}},
        {"a link over an empty text", RT_LINK,
         [](CVelListCtrlData& d) {
             d.SetItemText(0, RT_LINK, L"", -1, -1);
             d.SetLinkItemText(0, RT_LINK, L"收款", 1);
         },
         {L"收款", L"", text, back, 0, 1, -1, -1, -1, L"", 0, 0, -1}},
        {"a second button without a picture keeps the first's", RT_SPEC2,
         [](CVelListCtrlData& d) {
             d.SetItemButton(0, RT_SPEC2, L"甲", L"p.png");
             d.SetItemButton(0, RT_SPEC2, L"乙");
         },
         {L"乙", L"", text, back, -1, 1, 0, -1, -1, L"p.png", 0, 0, -1}},
        {"a picture cell", RT_QTY, [](CVelListCtrlData& d) { d.SetItemImage(0, RT_QTY, L"", L"\\pic\\1.jpg"); },
         {L"", L"", text, back, -1, 1, -1, 0, -1, L"\\pic\\1.jpg", 0, 0, -1}},
        {"a check box", RT_CHECK, [](CVelListCtrlData& d) { d.SetItemCheckBox(0, RT_CHECK, L"选"); },
         {L"选", L"", text, back, -1, 1, -1, -1, 0, L"", 0, 0, -1}},
        {"a span", RT_SPEC2, [](CVelListCtrlData& d) { d.SetColSpan(0, RT_DATE, RT_SPEC2); },
         {L"", L"", text, white, -1, 1, -1, -1, -1, L"", 1, 4, 3}},
        {"the first cell's colours from InsertItem", RT_NO, [](CVelListCtrlData&) {},
         {L"", L"", RGB(7, 7, 7), back, -1, 1, -1, -1, -1, L"", 0, 0, -1}},
        {"a character beyond 16 bits", RT_BILL,
         [](CVelListCtrlData& d) {
             d.SetItemText(0, RT_NO, L"前", -1, -1);
             d.SetItemText(0, RT_BILL, L"笑\U0001F600脸", -1, -1);
             d.SetItemText(0, RT_DATE, L"后", -1, -1);
         },
         {L"笑\U0001F600脸", L"笑\U0001F600脸", text, back, -1, 1, -1, -1, -1, L"", 0, 0, -1}},
        {"a row of more texts than 16-bit offsets reach", RT_QTY,
         [](CVelListCtrlData& d) {
             const std::wstring big(40000, L'大');
             d.SetItemText(0, RT_BILL, big.c_str(), -1, -1);
             d.SetItemText(0, RT_DATE, big.c_str(), -1, -1);
             d.SetItemText(0, RT_QTY, L"12", -1, -1);
         },
         {L"12", L"12", text, back, -1, 1, -1, -1, -1, L"", 0, 0, -1}},
        {"a text kept while the row's area is rebuilt", RT_BILL,
         [](CVelListCtrlData& d) {
             d.SetItemText(0, RT_NO, L"甲甲甲", -1, -1);
             d.SetItemText(0, RT_BILL, L"乙乙", -1, -1);
             d.SetItemText(0, RT_NO, L"丙", -1, -1);
             d.SetItemText(0, RT_CHECK, std::wstring(1000, L'长').c_str(), -1, -1);
         },
         {L"乙乙", L"乙乙", text, back, -1, 1, -1, -1, -1, L"", 0, 0, -1}},
        {"texts replaced again and again", RT_BILL,
         [](CVelListCtrlData& d) {
             for (int round = 0; round < 50; ++round)
                 for (int c = 0; c < RT_COUNT; ++c)
                     d.SetItemText(0, c, (std::wstring(40, static_cast<wchar_t>(L'a' + c)) + std::to_wstring(round)).c_str(),
                                   -1, -1);
         },
         {L"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb49", L"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb49", text, back, -1, 1,
          -1, -1, -1, L"", 0, 0, -1}},
    };
    ASSERT_TRUE(parent.Make(620, 420));
    grid = std::make_unique<RowTestList>();
    ASSERT_TRUE(Attach(*grid, parent, L"SysListView32", L"", LVS_REPORT | LVS_OWNERDATA, CRect(10, 10, 600, 100), 200));
    RowTestColumns(*grid);
    // Each case's row is bound below a page of filler rows, out of sight, and
    // a copy is built to be read as records straight from the builder.
    const int first = 30;
    std::vector<CVelListRow> rows;
    for (int n = 0; n < first; ++n) rows.push_back(RowTestBuild(n));
    for (const Case& c : cases) {
        CVelListCtrlData d(RT_COUNT);
        d.InsertItem(0, L"", RGB(7, 7, 7), -1);
        c.build(d);
        rows.push_back(d.GetData());
    }
    grid->SetAllItems(std::move(rows));
    Pump();
    auto check = [](const tagLISTCTRLDATA& r, const RowTestExpect& w) {
        EXPECT_EQ(r.strShowText, CString(w.shown));
        EXPECT_EQ(r.strText, CString(w.text));
        EXPECT_EQ(r.crText, w.fore);
        EXPECT_EQ(r.crBack, w.back);
        EXPECT_EQ(r.nLink, w.link);
        EXPECT_EQ(r.bLinkSet, w.link == 0 ? 1 : 0);
        EXPECT_EQ(r.nLinkFormat, w.format);
        EXPECT_EQ(r.nButton, w.button);
        EXPECT_EQ(r.nImage, w.image);
        EXPECT_EQ(r.nCheck, w.check);
        EXPECT_EQ(r.strImage, CString(w.picture));
        EXPECT_EQ(r.bStacked, w.stacked);
        EXPECT_EQ(r.nStackCount, w.stackCount);
        EXPECT_EQ(r.nStackIndex, w.stackIndex);
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const int row = first + static_cast<int>(i);
        // Read from the cells, before any record is made.
        EXPECT_EQ(grid->GetItemText(row, c.col), CString(c.want.shown));
        EXPECT_EQ(grid->GetCheckbox(row, c.col), c.want.check);
        tagLISTCTRLDATA* records = grid->Records(row);
        ASSERT_NE(records, nullptr);
        ASSERT_EQ(VelListRecordCount(records), RT_COUNT);
        check(records[c.col], c.want);
        EXPECT_EQ(grid->Records(row), records) << "made once";
        EXPECT_EQ(grid->GetItemText(row, c.col), CString(c.want.shown));

        CVelListCtrlData d(RT_COUNT);
        d.InsertItem(0, L"", RGB(7, 7, 7), -1);
        c.build(d);
        tagLISTCTRLDATA* own = d.GetData();
        ASSERT_NE(own, nullptr);
        check(own[c.col], c.want);
        VelFreeListRecords(own);
    }
    // Every text of the row whose texts were replaced again and again is its
    // last one, whichever the row's area was rebuilt under.
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (std::string(cases[i].what) != "texts replaced again and again") continue;
        for (int c = 0; c < RT_COUNT; ++c)
            EXPECT_EQ(grid->GetItemText(first + static_cast<int>(i), c).str(),
                      std::wstring(40, static_cast<wchar_t>(L'a' + c)) + L"49")
                << c;
    }
}

TEST_F(ListRowTest, CellsFollowTheirRowsThroughInsertsDeletesSortsAndReplacedTexts)
{
    MakeGrid(40);
    for (int r = 0; r < 40; ++r)
        if (r % 3 == 0) grid->SetCheckbox(r, RT_CHECK, 1);
    ExpectRowsWhole("bound");
    // Rows added as the report pages add them, then shown by the item count.
    for (int n = 40; n < 45; ++n) {
        ASSERT_EQ(grid->InsertItem(n, L""), 0);
        grid->SetItemText(n, RT_NO, std::to_wstring(n).c_str());
        grid->SetItemText(n, RT_BILL, RowTestBill(n).c_str());
        grid->SetItemText(n, RT_DATE, RowTestDate(n).c_str());
        grid->SetItemText(n, RT_QTY, RowTestQty(n).c_str());
        grid->SetLinkItemText(n, RT_LINK, L"修改", 1);
        grid->SetItemButton(n, RT_BUTTON, L"收款");
        grid->SetItemCheckBox(n, RT_CHECK, L"");
        if (n % 3 == 0) grid->SetCheckbox(n, RT_CHECK, 1);
    }
    grid->SetItemCount(grid->GetItemCount());
    EXPECT_EQ(grid->CListCtrl::GetItemCount(), 45);
    ExpectRowsWhole("inserted");
    EXPECT_TRUE(grid->DeleteItem(1));
    EXPECT_TRUE(grid->DeleteItem(38));
    EXPECT_EQ(grid->GetItemCount(), 43);
    EXPECT_EQ(Number(1), 2);
    ExpectRowsWhole("deleted");

    // A header click sorts the quantities by value (a first click descends); every row moves whole.
    CRect head;
    grid->GetHeaderCtrl()->GetItemRect(RT_QTY, &head);
    Click(grid->GetHeaderCtrl()->m_hWnd, POINT{head.CenterPoint().x, head.CenterPoint().y});
    Pump();
    for (int r = 1; r < grid->GetItemCount(); ++r)
        EXPECT_GE(std::stoi(grid->GetItemText(r - 1, RT_QTY).str()), std::stoi(grid->GetItemText(r, RT_QTY).str()));
    ExpectRowsWhole("sorted");

    // Painted rows (records made) and rows out of sight take clicks and changes alike.
    const struct {
        int row, col;
        UINT message;
    } clicks[] = {{0, RT_LINK, 0x0FEE}, {1, RT_BUTTON, 0x0FEE}, {2, RT_BILL, 0x0FEF}, {3, RT_CHECK, 0x0FEE}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.col);
        CRect rc;
        grid->GetSubItemRect(c.row, c.col, LVIR_BOUNDS, rc);
        parent.got.clear();
        Click(grid->m_hWnd, rc.CenterPoint());
        ASSERT_TRUE(PumpUntil([&] { return !parent.got.empty(); }));
        EXPECT_EQ(parent.got.back().message, c.message);
        EXPECT_EQ(parent.got.back().wParam, static_cast<WPARAM>(c.row));
    }
    grid->SetCheckbox(3, RT_CHECK, Number(3) % 3 == 0 ? 1 : 0); // the click flipped it
    ExpectRowsWhole("clicked");

    // Texts replaced many times over, on rows with and without records.
    const int rows = grid->GetItemCount();
    const int rounds = 30;
    for (int round = 0; round < rounds; ++round)
        for (int r = 0; r < rows; ++r) {
            std::wstring t(200 + r, static_cast<wchar_t>(L'a' + (r + round) % 26));
            grid->SetItemText(r, RT_SPEC1, (t + std::to_wstring(round)).c_str());
            grid->SetLinkItemText(r, RT_SPEC2, (std::to_wstring(round) + L"次").c_str(), 1);
        }
    int wrong = 0;
    for (int r = 0; r < rows; ++r) {
        std::wstring t(200 + r, static_cast<wchar_t>(L'a' + (r + rounds - 1) % 26));
        if (grid->GetItemText(r, RT_SPEC1).str() != t + std::to_wstring(rounds - 1) ||
            grid->GetItemText(r, RT_SPEC2).str() != std::to_wstring(rounds - 1) + L"次")
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    ExpectRowsWhole("replaced");
    tagLISTCTRLDATA* last = grid->Records(rows - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last[RT_SPEC2].nLink, 0);
    EXPECT_EQ(last[RT_SPEC1].strText, last[RT_SPEC1].strShowText);

    grid->DeleteAllItems();
    EXPECT_EQ(grid->GetItemCount(), 0);
    EXPECT_EQ(grid->GetCheckbox(0, RT_CHECK), -1);
}

// Record arrays bound as before: made by hand, or a built row read as its
// records; each is freed once with its row (the sanitizer sees a leak or a
// second free).
TEST_F(ListRowTest, RecordArraysAndBuiltRowsBindAlike)
{
    MakeGrid(0);
    tagLISTCTRLDATA* byHand = VelNewListRecords(RT_COUNT);
    byHand[RT_NO].strShowText = L"7";
    byHand[RT_BILL].strShowText = L"手工";
    byHand[RT_CHECK].nCheck = 1;
    tagLISTCTRLDATA* read = RowTestBuild(8);
    EXPECT_EQ(read[RT_BILL].strShowText, CString(RowTestBill(8).c_str()));
    std::vector<tagLISTCTRLDATA*> rows{byHand, read, RowTestBuild(9)};
    grid->SetAllItems(rows);
    EXPECT_EQ(grid->GetItemCount(), 3);
    EXPECT_EQ(grid->GetItemText(0, RT_BILL), L"手工");
    EXPECT_EQ(grid->GetCheckbox(0, RT_CHECK), 1);
    EXPECT_EQ(grid->Records(1), read);
    EXPECT_EQ(grid->GetItemText(2, RT_DATE), CString(RowTestDate(9).c_str()));
    EXPECT_EQ(grid->SetItemText(1, RT_DATE, L"2015-02-02"), 1);
    EXPECT_EQ(read[RT_DATE].strShowText, L"2015-02-02");
    EXPECT_TRUE(grid->DeleteItem(1));
    EXPECT_EQ(grid->GetItemText(1, RT_DATE), CString(RowTestDate(9).c_str()));
    // A row built but never bound goes with its records.
    VelFreeListRecords(RowTestBuild(10));
    grid->DeleteAllItems();
    EXPECT_EQ(grid->GetItemCount(), 0);
}

// An emptied long list gives its rows' memory back to the system: a closed
// window's rows stayed resident for the life of the program. Rows bound
// after it are whole.
TEST_F(ListRowTest, RowsOfAnEmptiedListGiveTheirMemoryBack)
{
    MakeGrid(0);
    constexpr int kRows = 40000;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::vector<uintptr_t> pages;
    std::vector<CVelListRow> built;
    for (int n = 0; n < kRows; ++n) {
        built.push_back(RowTestBuild(n));
        if (n % 50 == 0) pages.push_back(reinterpret_cast<uintptr_t>(built.back().Row()));
    }
    grid->SetAllItems(std::move(built));
    // Some rows read as records, as painting and callers do.
    for (int r = 0; r < kRows; r += 50) pages.push_back(reinterpret_cast<uintptr_t>(grid->Records(r)));
    Pump();
    auto mapped = [&] {
        size_t n = 0;
        for (uintptr_t at : pages) {
            unsigned char resident = 0;
            auto* page = reinterpret_cast<void*>(at / static_cast<uintptr_t>(pageSize) * static_cast<uintptr_t>(pageSize));
            n += ::mincore(page, 1, &resident) == 0;
        }
        return n;
    };
    ASSERT_EQ(mapped(), pages.size());
    grid->DeleteAllItems();
    EXPECT_LT(mapped() * 4, pages.size()) << "rows' memory still mapped after the list was emptied";

    std::vector<CVelListRow> again;
    for (int n = 0; n < 3000; ++n) again.push_back(RowTestBuild(n));
    grid->SetAllItems(std::move(again));
    for (int n = 0; n < 3000; n += 3) grid->SetCheckbox(n, RT_CHECK, 1);
    ExpectRowsWhole("bound after the memory went back");
}

// A list emptied and filled again while a CVelListRowReuse lives writes its
// new rows into the pages of its old ones, which the system then need not
// clear again; the pages the new rows did not need go back when it ends.
TEST_F(ListRowTest, ARefilledListWritesItsRowsIntoTheOldRowsPages)
{
    MakeGrid(0);
    constexpr int kRows = 40000;
    const auto pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto pageOf = [&](const void* p) { return reinterpret_cast<uintptr_t>(p) / pageSize * pageSize; };
    std::vector<CVelListRow> built;
    std::set<uintptr_t> oldPages;
    std::vector<uintptr_t> sample;
    for (int n = 0; n < kRows; ++n) {
        built.push_back(RowTestBuild(n));
        oldPages.insert(pageOf(built.back().Row()));
        if (n % 50 == 0) sample.push_back(pageOf(built.back().Row()));
    }
    grid->SetAllItems(std::move(built));
    Pump();
    auto mapped = [&] {
        size_t n = 0;
        for (uintptr_t at : sample) {
            unsigned char resident = 0;
            n += ::mincore(reinterpret_cast<void*>(at), 1, &resident) == 0;
        }
        return n;
    };
    ASSERT_EQ(mapped(), sample.size());
    {
        CVelListRowReuse reuse;
        grid->DeleteAllItems();
        EXPECT_EQ(mapped(), sample.size()) << "the old rows' pages went back before the new rows came";
        std::vector<CVelListRow> again;
        int inOldPages = 0;
        for (int n = 0; n < kRows / 2; ++n) {
            again.push_back(RowTestBuild(n));
            inOldPages += oldPages.count(pageOf(again.back().Row())) > 0;
        }
        EXPECT_EQ(inOldPages, kRows / 2);
        grid->SetAllItems(std::move(again));
    }
    EXPECT_LT(mapped() * 4, sample.size() * 3) << "pages the new rows did not need are still mapped";
    ASSERT_EQ(grid->GetItemCount(), kRows / 2);
    for (int r : {0, kRows / 4, kRows / 2 - 1}) {
        EXPECT_EQ(grid->GetItemText(r, RT_BILL).str(), RowTestBill(r));
        EXPECT_EQ(grid->GetItemText(r, RT_DATE).str(), RowTestDate(r));
    }
    grid->DeleteAllItems();
    EXPECT_LT(mapped() * 4, sample.size()) << "rows' memory still mapped after the list was emptied";
}

// A list of rows made on demand: only rows shown or read are made, only the
// last ones made are kept, and a row whose cells changed keeps its change.
TEST_F(ListRowTest, ASourcesRowsAreMadeWhenReadAndOnlyTheLastOnesKept)
{
    MakeGrid(0);
    constexpr int kRows = 200000;
    std::map<int, int> made; // row -> times the source made it
    int madeTotal = 0;
    grid->SetRowSource(kRows, [&](int row) {
        ++made[row];
        ++madeTotal;
        return RowTestBuild(row);
    });
    Pump();
    EXPECT_EQ(grid->GetItemCount(), kRows);
    EXPECT_EQ(grid->CListCtrl::GetItemCount(), kRows);
    // Painting made the rows in sight, not the list's 200,000.
    EXPECT_GT(madeTotal, 0);
    EXPECT_LT(madeTotal, 100);

    // Read through the list view, as painted records, by any row.
    for (int row : {0, 1, 99999, kRows - 1}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(grid->GetItemText(row, RT_BILL).str(), RowTestBill(row));
        EXPECT_EQ(Number(row), row);
        tagLISTCTRLDATA* records = grid->Records(row);
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(records[RT_DATE].strShowText.str(), RowTestDate(row));
        EXPECT_EQ(grid->GetCheckbox(row, RT_CHECK), 0);
    }
    EXPECT_EQ(grid->GetItemText(kRows, RT_BILL), CString());
    EXPECT_EQ(grid->Records(-1), nullptr);

    // A row read again soon is not made again; after many other rows it is,
    // and alike.
    const int before = made[99999];
    EXPECT_EQ(grid->GetItemText(99999, RT_QTY).str(), RowTestQty(99999));
    EXPECT_EQ(made[99999], before);
    grid->SetCheckbox(5, RT_CHECK, 1);
    grid->SetItemText(6, RT_BILL, L"改过的单号");
    for (int row = 10000; row < 30000; ++row) (void)grid->GetItemText(row, RT_NO);
    EXPECT_EQ(grid->GetItemText(99999, RT_QTY).str(), RowTestQty(99999));
    EXPECT_EQ(made[99999], before + 1);
    // Rows changed are kept with their change.
    EXPECT_EQ(grid->GetCheckbox(5, RT_CHECK), 1);
    EXPECT_EQ(grid->GetItemText(6, RT_BILL), CString(L"改过的单号"));
    EXPECT_EQ(made[5], 1);
    EXPECT_EQ(made[6], 1);

    // Neither sorting nor a single delete shifts rows away from their source.
    EXPECT_FALSE(grid->DeleteItem(3));
    CRect head;
    grid->GetHeaderCtrl()->GetItemRect(RT_QTY, &head);
    Click(grid->GetHeaderCtrl()->m_hWnd, POINT{head.CenterPoint().x, head.CenterPoint().y});
    Pump();
    for (int row : {0, 2, 3, 4}) EXPECT_EQ(Number(row), row);

    // Emptied, the list asks its source for nothing more.
    grid->DeleteAllItems();
    const int total = madeTotal;
    EXPECT_EQ(grid->GetItemCount(), 0);
    EXPECT_EQ(grid->GetItemText(0, RT_BILL), CString());
    Pump();
    EXPECT_EQ(madeTotal, total);
    // Bound rows replace a source.
    std::vector<CVelListRow> built;
    for (int n = 0; n < 5; ++n) built.push_back(RowTestBuild(n + 500));
    grid->SetAllItems(std::move(built));
    EXPECT_EQ(grid->GetItemCount(), 5);
    EXPECT_EQ(Number(4), 504);
}

// A tick made with the mouse on a source's row stays when the row was
// dropped and made again; rows made afresh ask the source again.
TEST_F(ListRowTest, AMouseTickOnASourcesRowOutlivesTheRowsMadeAfterIt)
{
    MakeGrid(0);
    constexpr int kRows = 5000;
    int madeTotal = 0;
    grid->SetRowSource(kRows, [&](int row) {
        ++madeTotal;
        return RowTestBuild(row);
    });
    Pump();
    CRect rc;
    ASSERT_TRUE(grid->GetSubItemRect(2, RT_CHECK, LVIR_BOUNDS, rc));
    Click(grid->m_hWnd, rc.CenterPoint());
    Pump();
    ASSERT_EQ(grid->GetCheckbox(2, RT_CHECK), 1);
    for (int row = 100; row < kRows; ++row) (void)grid->GetItemText(row, RT_NO);
    EXPECT_EQ(grid->GetCheckbox(2, RT_CHECK), 1);
    EXPECT_EQ(grid->GetItemText(2, RT_BILL).str(), RowTestBill(2));

    const int before = madeTotal;
    grid->RemakeRows();
    EXPECT_EQ(grid->GetItemCount(), kRows);
    EXPECT_EQ(grid->GetItemText(2, RT_BILL).str(), RowTestBill(2));
    EXPECT_EQ(grid->GetCheckbox(2, RT_CHECK), 0) << "made afresh from the source";
    EXPECT_EQ(madeTotal, before + 1);
}

// Cells name their colours by a place in a table of limited size: rows of
// more colours than it holds keep every colour all the same, whether set on
// the new row, with a text or on a row already bound.
TEST_F(ListRowTest, RowsOfMoreColoursThanTheTableHoldsKeepEachColour)
{
    MakeGrid(0);
    constexpr int kRows = 700;
    auto fore = [](int n) { return RGB(n % 256, n / 256, 201); };
    auto back = [](int n) { return RGB(202, n % 256, n / 256); };
    auto bill = [](int n) { return RGB(n / 256, 203, n % 256); };
    std::vector<CVelListRow> rows;
    for (int n = 0; n < kRows; ++n) {
        CVelListCtrlData d(RT_COUNT);
        d.InsertItem(0, L"", fore(n), back(n));
        d.SetItemText(0, RT_BILL, RowTestBill(n).c_str(), bill(n), -1);
        d.SetItemText(0, RT_DATE, RowTestDate(n).c_str(), -1, -1);
        rows.push_back(d.GetData());
    }
    grid->SetAllItems(std::move(rows));
    // A bound row's colours changed: the first cell takes them.
    for (int n = 0; n < kRows; n += 7) grid->SetItemColor(n, bill(n), back(n));
    int wrong = 0;
    for (int n = 0; n < kRows; ++n) {
        EXPECT_EQ(grid->GetItemText(n, RT_BILL).str(), RowTestBill(n)) << n;
        const tagLISTCTRLDATA* r = grid->Records(n);
        ASSERT_NE(r, nullptr);
        const bool changed = n % 7 == 0;
        wrong += r[RT_NO].crText != (changed ? back(n) : fore(n)) || r[RT_NO].crBack != (changed ? bill(n) : back(n)) ||
                 r[RT_BILL].crText != bill(n) || r[RT_DATE].crText != RGB(60, 60, 60) ||
                 r[RT_DATE].crBack != RGB(252, 252, 252);
        EXPECT_EQ(r[RT_DATE].strShowText.str(), RowTestDate(n)) << n;
    }
    EXPECT_EQ(wrong, 0);
}
