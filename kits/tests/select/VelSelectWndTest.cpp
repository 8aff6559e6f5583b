/*
 * Exercises the selector control, an edit with a drop-down list, by sending it keys, clicks and
 * focus changes and checking what it tells its parent window. Rows are texts of fields parted by
 * "|"; they go in through SetListData or SetListSource, typed text or a direct Filter call narrows
 * them, and a pick comes back as text that parent.Picks() returns. The parent gathers notices
 * across a whole test, so parent.texts is cleared just before the step whose notices are counted.
 * Rows must be handed over before filtering, and delayed focus work needs the message queue pumped
 * before its result can be checked.
 */
#include <gtest/gtest.h>

#include "MainTabItem.h"
#include "SelectFixture.h"
#include "VelPicPopupDlg.h"
#include "VelSelectWnd.h"

#include <functional>
#include <memory>
#include <string>

using namespace vel::testing;

namespace {

// The parent window is a fixture member while the selectors are locals of the test bodies, so each
// selector is destroyed before the parent it was created under.
class SelectTest : public DbSkinTest {
protected:
    // Create takes no position, so the rectangle is applied by a move afterwards. The checks are
    // EXPECT because gtest's ASSERT macros return without a value and do not compile in a function
    // that returns one. The id comes back as the lParam of a pick, which tells two selectors of
    // one parent apart.
    std::unique_ptr<CVelSelectWnd> Make(int listType, int style, CRect rc = CRect(20, 20, 320, 52), UINT id = 501)
    {
        // Made on the first call and then shared, so a test can place several selectors side by
        // side. A test that needs another parent size creates the parent itself beforehand.
        if (!parent.m_hWnd) {
            EXPECT_TRUE(parent.Make(700, 500));
        }
        auto s = std::make_unique<CVelSelectWnd>();
        EXPECT_EQ(s->Create(&parent, id, listType, style), 1);
        s->MoveWindow(&rc);
        return s;
    }
    HWND Edit(CVelSelectWnd& s) { return s.GetEdit().m_hWnd; }
    // Letters typed as keys, each pressed and released.
    void Keys(CVelSelectWnd& s, const char* letters)
    {
        // Each character is sent as a virtual key code, and those codes equal the capital letters.
        // Without Shift the edit receives small letters: Keys "Q" leaves "q" in the edit.
        for (const char* c = letters; *c; ++c) {
            // The offscreen window system activates a shown pop-up: the keys stay with the edit.
            ::SetFocus(Edit(s));
            // Handles the messages queued by the focus change before the key arrives.
            Pump();
            KeyPress(Edit(s), *c);
        }
    }
    TextParent parent;
};

TEST_F(SelectTest, ProductsTypedPickedWithDownUpEnter)
{
    AddProducts(3);
    auto s = Make(1, 1);
    const CStringArray rows = ProdRows();
    ASSERT_EQ(rows.GetSize(), 4);
    s->SetListData(rows);
    EXPECT_EQ(s->GetItemCount(), 4);
    Keys(*s, "CS");
    EXPECT_TRUE(s->IsListShown());
    EXPECT_TRUE(s->GetDropWnd().IsWindowVisible());
    // The three shirts match by the initials of their name; the fourth row, the hat, has the
    // initials "mz" and drops out.
    EXPECT_EQ(s->GetDropWnd().GetShownCount(), 3);
    EXPECT_TRUE(parent.Picks().empty());
    KeyPress(Edit(*s), VK_DOWN);
    KeyPress(Edit(*s), VK_DOWN);
    KeyPress(Edit(*s), VK_UP);
    EXPECT_EQ(s->GetDropWnd().GetCurrentRow(), 1);
    parent.texts.clear();
    KeyPress(Edit(*s), VK_RETURN);
    auto picks = parent.Picks();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_FALSE(picks[0].null);
    EXPECT_EQ(picks[0].lParam, 501);
    // A single pick is sent as "row~", which splits into the row and an empty part, hence the size
    // of 2 for one row.
    const auto rowsPicked = Split(picks[0].text, L'~');
    ASSERT_EQ(rowsPicked.size(), 2u) << "single pick keeps its trailing ~";
    // The picked text is laid out differently from the list row: a product row has 16 fields, the
    // pick has 12, with the name at index 1 and the id at index 8.
    const auto f = Split(rowsPicked[0], L'|');
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f[1], L"衬衫1");
    EXPECT_EQ(f[4], L"12.50");
    EXPECT_EQ(f[8], L"P001");
    CString text;
    s->GetWindowTextW(text);
    EXPECT_EQ(text, L"衬衫1");
    EXPECT_EQ(s->GetCurrentID(), L"P001");
    EXPECT_FALSE(s->GetDropWnd().IsWindowVisible());
    // The first argument is the field and the second the picked row, both counted from 0.
    EXPECT_EQ(s->GetSelValByIndex(1, 0), L"衬衫1");
}

// After a pick the edit takes the keyboard back a moment later, from the
// list that took it for a click; a field the user went on to keeps it.
TEST_F(SelectTest, APickGivesTheEditTheKeyboardUnlessTheUserWentOn)
{
    AddProducts(3);
    struct Case {
        const char* name;
        bool byClick;   // the row is clicked in the list, else Enter in the edit
        bool goOn;      // the user goes on to the next field at once
        bool editHasIt; // the edit has the keyboard afterwards
    } const cases[] = {
        {"Enter, then the next field", false, true, false},
        {"a click, then the next field", true, true, false},
        {"a click alone", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = Make(1, 1);
        // A second selector under the same parent stands in for the next field; its rectangle lies
        // below the first, so the two do not overlap.
        auto next = Make(1, 1, CRect(20, 80, 320, 112), 502);
        s->SetListData(ProdRows());
        Keys(*s, "CS");
        ASSERT_TRUE(s->GetDropWnd().IsWindowVisible());
        parent.texts.clear();
        if (c.byClick) {
            CVelListCtrl& grid = s->GetDropWnd().Grid();
            CRect item;
            // The qualified call goes straight to the base list control, past any function of the
            // same name in CVelListCtrl. The click point is then taken 20 pixels in from the row's
            // left edge, at half its height.
            grid.CListCtrl::GetItemRect(0, &item, LVIR_BOUNDS);
            Click(grid.m_hWnd, CPoint(item.left + 20, item.CenterPoint().y));
        } else {
            KeyPress(Edit(*s), VK_RETURN);
        }
        ASSERT_EQ(parent.Picks().size(), 1u);
        // The focus moves before anything is pumped, while the selector's delayed return of the
        // keyboard is still to come. Pumping first would let that return finish and the case would
        // no longer test the conflict.
        if (c.goOn) ::SetFocus(Edit(*next));
        ASSERT_TRUE(PumpUntilSettled(parent.m_hWnd));
        EXPECT_EQ(::GetFocus(), c.editHasIt ? Edit(*s) : Edit(*next));
    }
}

// The product search: words, the line limit and wrapping of the current line.
TEST_F(SelectTest, ProductSearchCases)
{
    AddProducts(60);
    auto s = Make(1, 1);
    s->SetListData(ProdRows());
    CVelSelectWndEx& d = s->GetDropWnd();
    // A count of 0 also stands for a Filter result of 0, and other counts for 1. With 60 products
    // the codes run from P000 to P059, so "P05" finds P050 to P059, ten rows, and "P005" finds
    // one.
    struct Case {
        const wchar_t* text;
        int shown;
    } cases[] = {
        {L"", 50},           // no text: the first 50
        {L"衬衫", 50},       // 60 match, 50 shown
        {L"cs", 50},         // initials
        {L"衬衫 P05", 10},   // two words, both in the row
        {L"衬衫 P005", 1},
        {L"衬衫  P005", 0},  // two blanks: the second word is empty
        {L"mz", 1},
        {L"帽子 P005", 0},
        {L"zzz", 0},
        {L"P1", 0},          // the product id is not searched (codes are P0xx)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(d.Filter(c.text), c.shown ? 1 : 0);
        EXPECT_EQ(d.GetShownCount(), c.shown);
    }
    d.Filter(L"P05");
    ASSERT_EQ(d.GetShownCount(), 10);
    for (int i = 0; i < 9; ++i) d.MoveCurrent(CVelSelectWndEx::MOVE_DOWN);
    EXPECT_EQ(d.GetCurrentRow(), 9);
    d.MoveCurrent(CVelSelectWndEx::MOVE_DOWN);
    EXPECT_EQ(d.GetCurrentRow(), 0) << "down wraps to the first";
    d.MoveCurrent(CVelSelectWndEx::MOVE_UP);
    EXPECT_EQ(d.GetCurrentRow(), 9) << "up wraps to the last";
}

// Rows handed over keep their exact text; typed words match them whatever
// their case, past characters beyond 16 bits, and never in the fields left
// out of the search.
TEST_F(SelectTest, RowsKeepTheirTextAndAreSearchedWhateverTheirCase)
{
    auto s = Make(0, 1);
    CStringArray rows;
    rows.Add(L"Apple店|0571-1|k01|1|C1");
    rows.Add(L"\U00020000宝|138|k02|2|C2");
    rows.Add(L"华美|139|mixedCase|3|C3");
    rows.Add(L"红叶|140|k04|4|HIDDENWORD");
    // Characters of two and of three bytes in the store, and a lone surrogate.
    rows.Add(L"Café|141|k05|5|C5");
    // The hex escape takes in every hex digit that follows, and "x" ends it. A letter from a to f
    // or a digit in its place would become part of the code and change the test text.
    rows.Add(L"\xD800x衫|142|k06|6|C6");
    s->SetListData(rows);
    ASSERT_EQ(s->GetItemCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s->GetItemByIndex(i), rows[i]);
    CVelSelectWndEx& d = s->GetDropWnd();
    // Some words cross a field border, such as "宝|138", so the searched fields are matched as one
    // text with its separators. "k0" finds five rows because the third row has "mixedCase" in that
    // field. The near misses differ by a single code point: U+20001 against U+20000, and 衬
    // (U+886C) against 衫 (U+886B), so a comparison that lost the low bits would be caught.
    struct Case {
        const wchar_t* text;
        int shown;
    } cases[] = {
        {L"apple", 1}, {L"APPLE店", 1}, {L"\U00020000", 1}, {L"\U00020000宝", 1}, {L"宝|138", 1},
        {L"MIXEDcase", 1}, {L"k0", 5}, {L"hiddenword", 0}, {L"C1", 0}, {L"\U00020001", 0},
        {L"café|14", 1}, {L"é", 1}, {L"\xD800X", 1}, {L"X衫", 1}, {L"衬", 0}, {L"X衬", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(d.Filter(c.text), c.shown ? 1 : 0);
        EXPECT_EQ(d.GetShownCount(), c.shown);
    }

    // Products: also by initials; the id and type flag are not searched.
    AddProducts(1);
    CStringArray prods = ProdRows();
    ASSERT_EQ(prods.GetSize(), 2);
    // Just the shirt's name is changed, so a hit for "cab" can come from nowhere but initials
    // worked out from the new name: C for 衬, then the letters A and B.
    for (CString& r : prods) r.Replace(L"衬衫0", L"\U00020000衬Ab");
    auto p = Make(1, 1, CRect(20, 60, 320, 92), 502);
    p->SetListData(prods);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(p->GetItemByIndex(i), prods[i]);
    CVelSelectWndEx& pd = p->GetDropWnd();
    // Two rows exist here, the renamed shirt and the hat. "\U00020000 mz" finds nothing because
    // its two words match different rows, and both must be in the same one.
    struct Case prodCases[] = {
        {L"\U00020000衬ab", 1}, {L"\U00020000CAB", 1}, {L"cab", 1}, {L"mz", 1}, {L"\U00020000 mz", 0}, {L"M1", 1},
        {L"P000", 1},
    };
    for (const Case& c : prodCases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(pd.Filter(c.text), c.shown ? 1 : 0);
        EXPECT_EQ(pd.GetShownCount(), c.shown);
    }
}

// A product list given as a source is read when a row is first wanted,
// once, and then holds the rows the whole list would have given.
TEST_F(SelectTest, AListGivenAsASourceIsReadOnceWhenARowIsFirstWanted)
{
    AddProducts(3);
    const CStringArray whole = ProdRows();
    ASSERT_EQ(whole.GetSize(), 4);
    struct Case {
        const char* name;
        // Runs against a fresh selector whose source has not been read. The first entry captures
        // the fixture because Keys is a member of it.
        std::function<void(CVelSelectWnd&)> want; // what first wants a row
        int picks;                                // notices it sends
    };
    const Case cases[] = {
        {"letters typed", [this](CVelSelectWnd& s) { Keys(s, "CS"); }, 0},
        {"the rows counted", [](CVelSelectWnd& s) { EXPECT_EQ(s.GetItemCount(), 4); }, 0},
        {"a name set", [](CVelSelectWnd& s) { s.SetWindowTextW(L"帽子"); }, 0},
        {"a row picked by its code", [](CVelSelectWnd& s) { EXPECT_EQ(s.SetSelItemWithSelOK(L"P002", 1), 1); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parent.texts.clear();
        CVelGetSelData::ClearProdList();
        // The source lambda refers to this counter and stays with the selector, so the counter is
        // declared first and thereby outlives it.
        int reads = 0;
        auto s = Make(1, 1);
        s->SetListSource([&] {
            ++reads;
            return CVelGetSelData::GetProdRows(&db);
        });
        // Moves and pumps so that sizing and painting happen; neither may cause the read, which is
        // why the counter is checked before the case's own action runs.
        s->MoveWindow(20, 20, 310, 32);
        Pump();
        EXPECT_EQ(reads, 0) << "made and laid out: nothing read";
        c.want(*s);
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(static_cast<int>(parent.Picks().size()), c.picks);
        ASSERT_EQ(s->GetItemCount(), 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(s->GetItemByIndex(i), whole[i]) << i;
        EXPECT_EQ(s->GetDropWnd().Filter(L"cs"), 1);
        EXPECT_EQ(s->GetDropWnd().GetShownCount(), 3);
        EXPECT_EQ(reads, 1) << "read once";
    }
    // Rows given outright replace a source not yet read, which is never read.
    int reads = 0;
    // The counter keeps running through the rest of the test, so the single read expected at the
    // end also proves that the first source was not called in between.
    auto s = Make(1, 1);
    s->SetListSource([&] {
        ++reads;
        return CVelGetSelData::GetProdRows(&db);
    });
    CStringArray one;
    one.Add(whole[3]);
    s->SetListData(one);
    EXPECT_EQ(s->GetItemCount(), 1);
    // Emptying the list must not bring the replaced source back: the count is 0 and nothing has
    // been read.
    s->DeleteAllItem();
    EXPECT_EQ(s->GetItemCount(), 0);
    EXPECT_EQ(reads, 0);
    // A source that gives nothing leaves an empty list, asked once.
    s->SetListSource([&] {
        ++reads;
        return std::shared_ptr<const CVelProdRows>();
    });
    // Filtering and then counting both want rows. The null result has to be remembered as an
    // answer, or the second call would ask the source again and the counter would reach 2.
    EXPECT_EQ(s->GetDropWnd().Filter(L""), 0);
    EXPECT_EQ(s->GetItemCount(), 0);
    EXPECT_EQ(reads, 1);
}

// Lists of every size keep every row exactly, whether their texts fit in a
// small block or take more than a huge page.
TEST_F(SelectTest, ListsOfEverySizeKeepEveryRow)
{
    // The largest case has 40 + 6 + 1 = 47 characters in the first field, so 60000 rows make
    // 2,820,000 characters from that field alone, more than 2 MiB even at one byte each.
    struct Case {
        int rows;
        int width; // characters of a row's first field
    } const cases[] = {{0, 0}, {1, 1}, {300, 12}, {20000, 8}, {60000, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        CStringArray rows;
        for (int i = 0; i < c.rows; ++i) {
            CString row;
            // The lead letters alternate between "a" and "B" and the number differs in each row,
            // so a row stored at the wrong place shows up as different. The temporary string lives
            // until the Format call has ended, which keeps its c_str() pointer valid.
            row.Format(L"%s%06d宝|%d|k%d|C%d", std::wstring(static_cast<size_t>(c.width), L"aB"[i % 2]).c_str(), i, i,
                       i, i);
            rows.Add(row);
        }
        auto s = Make(0, 1);
        s->SetListData(rows);
        ASSERT_EQ(s->GetItemCount(), c.rows);
        // Differences are counted and checked once, so a broken list gives one failure instead of
        // up to 60000.
        int wrong = 0;
        for (int i = 0; i < c.rows; ++i) wrong += s->GetItemByIndex(i) != rows[i];
        EXPECT_EQ(wrong, 0);
        if (c.rows < 2) continue;
        CVelSelectWndEx& d = s->GetDropWnd();
        CString last;
        // For 300 rows this gives "000299宝". The six padded digits together with the closing
        // character occur in one row, so exactly one line must be shown.
        last.Format(L"%06d宝", c.rows - 1);
        EXPECT_EQ(d.Filter(last), 1) << "the last row is searched";
        EXPECT_EQ(d.GetShownCount(), 1);
    }
}

TEST_F(SelectTest, SelectionLostNotices)
{
    AddProducts(3);
    auto s = Make(1, 1);
    s->SetListData(ProdRows());
    // A text that names no row.
    Keys(*s, "QQ");
    auto picks = parent.Picks();
    ASSERT_EQ(picks.size(), 2u) << "each key release that matches nothing";
    for (auto& p : picks) EXPECT_TRUE(p.null);
    // Backspace to empty: one notice, when the text becomes empty.
    parent.texts.clear();
    // Takes "qq" to "q". That still names no row, but shortening the text is not reported until it
    // becomes empty.
    KeyPress(Edit(*s), VK_BACK);
    EXPECT_TRUE(parent.Picks().empty());
    KeyPress(Edit(*s), VK_BACK);
    picks = parent.Picks();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_TRUE(picks[0].null);
    // An arrow released over an unchanged text that names nothing.
    Keys(*s, "Q");
    CString typed;
    s->GetWindowTextW(typed);
    EXPECT_EQ(typed, L"q");
    parent.texts.clear();
    KeyPress(Edit(*s), VK_DOWN);
    EXPECT_EQ(parent.Picks().size(), 1u);
    // Empties the edit again; otherwise the letters typed next would be added to the "q" and make
    // "qmz", which matches nothing.
    KeyPress(Edit(*s), VK_BACK);

    // Pick a row, leave: nothing; type a text of no row and leave: lost.
    CWnd other;
    // A plain edit beside the selector, there to take the focus away from it.
    ASSERT_TRUE(other.CreateEx(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 400, 400, 50, 20, parent.m_hWnd, nullptr));
    Keys(*s, "MZ");
    ASSERT_TRUE(s->GetDropWnd().IsWindowVisible());
    KeyPress(Edit(*s), VK_RETURN);
    // Lets the delayed return of the keyboard after the pick run out, so that it cannot cut in on
    // the focus change below.
    ASSERT_TRUE(PumpUntilSettled(parent.m_hWnd));
    parent.texts.clear();
    other.SetFocus();
    Pump();
    EXPECT_TRUE(parent.Picks().empty()) << "leaving with the current row's name";
    s->SetEditFocus();
    // The text goes into the inner edit. The selector's own SetWindowTextW would look for a row of
    // that name, whereas this leaves the picked row in place, as typing would, until the focus
    // leaves.
    s->GetEdit().SetWindowTextW(L"无此货品");
    other.SetFocus();
    Pump();
    picks = parent.Picks();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_TRUE(picks[0].null);
    EXPECT_TRUE(s->GetLastSel().IsEmpty());
    other.DestroyWindow();
}

// Types the same unmatched letters and leaves the field in the same way as the test above, where a
// product list reports a lost selection; list kind 16 must send nothing for either step.
TEST_F(SelectTest, ServiceCardsNeverLoseTheSelection)
{
    auto s = Make(16, 1);
    CStringArray rows;
    rows.Add(L"K001|洗车卡|2026-01-01|2026-12-31|5|张三|138|zs|C9");
    s->SetListData(rows);
    Keys(*s, "QQ");
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 400, 400, 50, 20, parent.m_hWnd, nullptr));
    other.SetFocus();
    Pump();
    EXPECT_TRUE(parent.Picks().empty());
    other.DestroyWindow();
}

TEST_F(SelectTest, NamingAProductMakesItsIdCurrent)
{
    AddProducts(2);
    auto s = Make(1, 1);
    s->SetListData(ProdRows());
    // Naming a row makes its id current without telling the parent, as the empty Picks() further
    // down confirms.
    s->SetWindowTextW(L"衬衫1");
    EXPECT_EQ(s->GetCurrentID(), L"P001");
    // The code is found whatever its case, "m1" for "M1", and the edit then shows the row's name.
    EXPECT_EQ(s->SetSelItemByVal(L"m1", 1), 1);
    CString t;
    s->GetWindowTextW(t);
    EXPECT_EQ(t, L"帽子");
    EXPECT_TRUE(parent.Picks().empty());
    // A value that no row has gives 0 and empties the edit, unlike SetWindowTextW, which keeps an
    // unknown name in it.
    EXPECT_EQ(s->SetSelItemByVal(L"none", 1), 0);
    s->GetWindowTextW(t);
    EXPECT_TRUE(t.IsEmpty());
    // Finds the row as SetSelItemByVal does, but also sends the parent a pick notice.
    EXPECT_EQ(s->SetSelItemWithSelOK(L"M1", 1), 1);
    ASSERT_EQ(parent.Picks().size(), 1u);
    EXPECT_EQ(Split(parent.Picks()[0].text, L'|')[1], L"帽子");
    EXPECT_EQ(s->GetCurrentID(), L"M1");
}

// The first row named exactly so, its "~" marks not counted; a name no row
// has leaves the current id as it was.
TEST_F(SelectTest, NamingARowFindsTheFirstWholeFirstField)
{
    auto s = Make(0, 1);
    CStringArray rows;
    for (const wchar_t* r : {L"绿茶王|a|b|W1", L"绿茶|a|b|G1", L"红~茶|a|b|H1", L"红茶|a|b|H2", L"|a|b|E1", L"乌龙|a"})
        rows.Add(r);
    s->SetListData(rows);
    // The cases share one selector and their order matters. The empty name picks the row with an
    // empty first field and makes E1 current; the names after it must leave E1 alone. "乌龙" is the
    // first field of a row, but that row has two fields and no id at index 3, and "绿茶王|a" runs
    // past the first field.
    const struct {
        const wchar_t* name;
        const wchar_t* id;
    } cases[] = {{L"绿茶", L"G1"}, {L"绿茶王", L"W1"}, {L"红茶", L"H1"}, {L"红~茶", L"H1"}, {L"", L"E1"},
                 {L"绿", L"E1"},   {L"乌龙", L"E1"},   {L"绿茶王|a", L"E1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        s->SetWindowTextW(c.name);
        EXPECT_EQ(s->GetCurrentID(), c.id);
        CString t;
        s->GetWindowTextW(t);
        EXPECT_EQ(t, c.name);
    }
}

TEST_F(SelectTest, DropDownOpensAboveNearTheBottomOfTheWorkArea)
{
    CRect work;
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    ASSERT_TRUE(parent.Make(400, 200));
    // The parent's top is 120 pixels above the bottom of the work area, so fewer than 120 pixels
    // remain under the selector, too few for a drop-down 200 pixels high.
    parent.MoveWindow(0, work.bottom - 120, 400, 100);
    CVelSelectWnd s;
    ASSERT_EQ(s.Create(&parent, 7, 7, 1), 1);
    s.MoveWindow(10, 10, 200, 30);
    CStringArray rows;
    CVelGetSelData::GetProdUnitList(&db, rows);
    ASSERT_GT(rows.GetSize(), 0);
    s.SetListData(rows);
    s.ShowListCtrl(CVelSelectWnd::SHOW_LIST);
    CRect mine, drop;
    s.GetWindowRect(&mine);
    s.GetDropWnd().GetWindowRect(&drop);
    // One pixel is left free between the drop-down and the selector, and the same gap is expected
    // below it when the list opens downwards.
    EXPECT_EQ(drop.bottom, mine.top - 1);
    EXPECT_EQ(drop.Height(), 200);
    parent.MoveWindow(0, 0, 400, 100);
    // The left edge changes from 10 to 12, so this is a real move even though the size stays the
    // same.
    s.MoveWindow(12, 10, 200, 30);
    EXPECT_FALSE(s.GetDropWnd().IsWindowVisible()) << "a move hides the drop-down";
    s.ShowListCtrl(CVelSelectWnd::SHOW_LIST);
    s.GetDropWnd().GetWindowRect(&drop);
    s.GetWindowRect(&mine);
    EXPECT_EQ(drop.top, mine.bottom + 1);
}

TEST_F(SelectTest, ProductPictureShowsExceptTheDefault)
{
    AddProducts(2);
    CStringArray rows = ProdRows();
    // The first row gets a picture that exists below the program folder.
    CString r0 = rows.GetAt(0);
    auto f = Split(std::wstring(static_cast<const wchar_t*>(r0)), L'|');
    // The picture path is field 12 of the 16. The row is split, that field replaced and the row
    // joined again with every other field as it was.
    ASSERT_EQ(f.size(), 16u);
    EXPECT_EQ(f[12], L"\\images\\ProdDeft.jpg");
    f[12] = L"\\images\\main\\edit\\add_Item_normal.png";
    std::wstring joined;
    for (size_t i = 0; i < f.size(); ++i) joined += (i ? L"|" : L"") + f[i];
    rows.SetAt(0, CString(joined.c_str()));
    auto s = Make(1, 1);
    s->SetListData(rows);
    s->SetEditFocus();
    s->GetDropWnd().Filter(L"");
    s->ShowListCtrl(CVelSelectWnd::SHOW_LIST);
    s->GetDropWnd().MoveCurrent(CVelSelectWndEx::MOVE_DOWN);
    s->GetDropWnd().MoveCurrent(CVelSelectWndEx::MOVE_UP);
    CVelPicPopupDlg* pic = s->GetDropWnd().PicturePopup();
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(pic->IsWindowVisible());
    // The grabbed images are written to the output folder for viewing; no check depends on them.
    GrabToPng(s->GetDropWnd().m_hWnd, OutputFolder() + "/select_products_open.png");
    GrabToPng(pic->m_hWnd, OutputFolder() + "/select_products_picture.png");
    GrabToPng(parent.m_hWnd, OutputFolder() + "/select_products_parent.png");
    s->GetDropWnd().MoveCurrent(CVelSelectWndEx::MOVE_DOWN);
    EXPECT_FALSE(pic->IsWindowVisible()) << "the default picture shows nothing";
    s->HideDropWnd(1);
    EXPECT_FALSE(pic->IsWindowVisible());
}

// The add button of each list kind.
TEST_F(SelectTest, AddButton)
{
    // Two windows collect messages here: 0x0BD2 is expected at this main window and 0x0BD9 at the
    // selector's parent. Both are cleared before the click, so a notice sent to the wrong one is
    // noticed.
    TextParent main;
    ASSERT_TRUE(main.Make(100, 100));
    CUtil::SetVelMainDlgHwnd(main.m_hWnd);
    CStringArray cust;
    CVelGetSelData::GetCustList(&db, cust);
    ASSERT_GT(cust.GetSize(), 0);
    struct Case {
        int listType;
        const wchar_t* text;
        const wchar_t* soft;
        UINT message;
        // Null where the message is 0x0BD9: that branch does not read it, and a std::wstring must
        // not be built from a null pointer.
        const wchar_t* code;
    } cases[] = {
        {0, L"张", L"", 0x0BD2, L"FKHGLXZ01"},
        {0, L"默认客户", L"", 0x0BD2, L""},
        {10, L"供", L"", 0x0BD2, L"FXJGYS01"},
        {0, L"王", L"EYE", 0x0BD9, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listType);
        // Set before the selector is made and clicked. With "EYE" the customer list's button
        // reports to the parent with another message instead of to the main window.
        CUtil::CreateMemoryMapping(L"_VELSOFTVER", c.soft);
        auto s = Make(c.listType, 1);
        s->SetListData(cust);
        s->GetEdit().SetWindowTextW(c.text);
        main.texts.clear();
        parent.texts.clear();
        const CRect add = s->GetAddBtnRect();
        // The button has no window handle of its own here: the click is sent to the selector at
        // the centre of the button's rectangle.
        Click(s->m_hWnd, add.CenterPoint());
        Pump();
        if (c.message == 0x0BD2) {
            ASSERT_EQ(main.texts.size(), 1u);
            EXPECT_EQ(main.texts[0].message, 0x0BD2u);
            EXPECT_EQ(main.texts[0].text, std::wstring(c.text));
            EXPECT_EQ(main.texts[0].code, std::wstring(c.code));
        } else {
            ASSERT_EQ(parent.texts.size(), 1u);
            EXPECT_EQ(parent.texts[0].message, 0x0BD9u);
            EXPECT_EQ(parent.texts[0].text, std::wstring(c.text));
            EXPECT_TRUE(main.texts.empty());
        }
    }
    // Products: the highlighted row's id, else the text.
    AddProducts(2);
    auto p = Make(1, 1);
    p->SetListData(ProdRows());
    p->GetEdit().SetWindowTextW(L"新货");
    parent.texts.clear();
    Click(p->m_hWnd, p->GetAddBtnRect().CenterPoint());
    ASSERT_EQ(parent.texts.size(), 1u);
    EXPECT_EQ(parent.texts[0].message, 0x2299u);
    EXPECT_EQ(parent.texts[0].text, L"新货");
    // The filter highlights the hat while the edit still holds "新货", so the id "M1" in the next
    // notice shows that the highlighted row goes before the text.
    p->GetDropWnd().Filter(L"帽");
    parent.texts.clear();
    Click(p->m_hWnd, p->GetAddBtnRect().CenterPoint());
    ASSERT_EQ(parent.texts.size(), 1u);
    EXPECT_EQ(parent.texts[0].text, L"M1");
}

TEST_F(SelectTest, CustomersUnitsAndCategoriesPickedByClicks)
{
    db.execDML(L"insert into T_Customer(CustCode,CustName,SearchCode,Tel,CustType,IsDelete,IsDisable) values"
               L" ('C1','甲店','jd','111',1,0,0)");
    struct Case {
        int listType;
        const char* what;
    } cases[] = {{0, "cust"}, {7, "unit"}, {9, "type"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStringArray rows;
        if (c.listType == 0) CVelGetSelData::GetCustList(&db, rows);
        else if (c.listType == 7) CVelGetSelData::GetProdUnitList(&db, rows);
        else CVelGetSelData::GetProdTypeList(&db, rows);
        ASSERT_GT(rows.GetSize(), 0);
        auto s = Make(c.listType, 1);
        s->SetListData(rows);
        s->SetEditFocus();
        Click(s->m_hWnd, s->GetDropBtnRect().CenterPoint());
        ASSERT_TRUE(s->GetDropWnd().IsWindowVisible());
        CVelListCtrl& grid = s->GetDropWnd().Grid();
        // The unfiltered list shows the rows in the order they were handed over, so the line
        // number also serves as the index into rows when the pick is compared.
        const int line = grid.GetItemCount() - 1;
        CRect item;
        grid.CListCtrl::GetItemRect(line, &item, LVIR_BOUNDS);
        parent.texts.clear();
        Click(grid.m_hWnd, CPoint(item.left + 20, item.CenterPoint().y));
        auto picks = parent.Picks();
        ASSERT_EQ(picks.size(), 1u);
        // The text is split at "|" without removing the trailing "~" first; that mark stays on the
        // last field and does not change the count of five.
        const auto f = Split(picks[0].text, L'|');
        ASSERT_EQ(f.size(), 5u);
        const auto row = Split(std::wstring(static_cast<const wchar_t*>(rows.GetAt(line))), L'|');
        // The name moves from index 0 in the list row to index 1 in the pick, and the selector
        // takes its current id from index 3 of the row.
        EXPECT_EQ(f[1], row[0]);
        CString t;
        s->GetWindowTextW(t);
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(t)), row[0]);
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(s->GetCurrentID())), row[3]);
        // A double click picks as well.
        Click(s->m_hWnd, s->GetDropBtnRect().CenterPoint());
        parent.texts.clear();
        grid.CListCtrl::GetItemRect(0, &item, LVIR_BOUNDS);
        DoubleClick(grid.m_hWnd, CPoint(item.left + 20, item.CenterPoint().y));
        // Any number of notices from the two clicks is accepted, and the last one is compared with
        // the first row.
        ASSERT_FALSE(parent.Picks().empty());
        EXPECT_EQ(Split(parent.Picks().back().text, L'|')[1],
                  Split(std::wstring(static_cast<const wchar_t*>(rows.GetAt(0))), L'|')[0]);
    }
}

TEST_F(SelectTest, MultiRowPickWithTicksSelectAllAndConfirm)
{
    AddProducts(3);
    // Style 0 gives the list with tick boxes, the confirm button and the select-all box; the other
    // tests use style 1, where one row is picked at a time.
    auto s = Make(1, 0);
    s->SetListData(ProdRows());
    CVelSelectWndEx& d = s->GetDropWnd();
    d.Filter(L"衬衫");
    s->ShowListCtrl(CVelSelectWnd::SHOW_LIST);
    ASSERT_TRUE(d.OkButton().IsWindowVisible());
    ASSERT_TRUE(d.SelectAllBox().IsWindowVisible());
    d.Grid().SetCheckbox(0, 0, 1);
    d.Grid().SetCheckbox(2, 0, 1);
    Click(d.OkButton().m_hWnd);
    auto picks = parent.Picks();
    ASSERT_EQ(picks.size(), 1u);
    auto rows = Split(picks[0].text, L'~');
    // Two rows are joined by one "~" with none at the end, so the parts equal the rows; a single
    // pick in style 1 gives an extra empty part.
    ASSERT_EQ(rows.size(), 2u);
    for (auto& r : rows) EXPECT_EQ(Split(r, L'|').size(), 12u);
    EXPECT_EQ(Split(rows[1], L'|')[1], L"衬衫2");
    EXPECT_EQ(s->GetSelValByIndex(1, 1), L"衬衫2");
    // "全选" then "确定": every line.
    parent.texts.clear();
    d.Filter(L"");
    s->ShowListCtrl(CVelSelectWnd::SHOW_LIST);
    Click(d.SelectAllBox().m_hWnd);
    Click(d.OkButton().m_hWnd);
    picks = parent.Picks();
    ASSERT_EQ(picks.size(), 1u);
    // The empty filter brings back all four rows, the three shirts and the hat, and select-all
    // ticks each of them.
    EXPECT_EQ(Split(picks[0].text, L'~').size(), 4u);
    EXPECT_EQ(s->GetSelectAll(), 1);
}

TEST_F(SelectTest, ShortRowsAreRefusedNotThrown)
{
    auto s = Make(1, 1);
    CStringArray rows;
    // Three fields, the last one empty, where a product row has 16. The row may be listed and
    // shown, but Enter on it must send no pick.
    rows.Add(L"短行|X1|");
    s->SetListData(rows);
    ASSERT_EQ(s->GetDropWnd().Filter(L""), 1);
    s->ShowListCtrl(CVelSelectWnd::SHOW_LIST);
    KeyPress(Edit(*s), VK_RETURN);
    EXPECT_TRUE(parent.Picks().empty());
    CString a, b;
    CStringArray one;
    one.Add(L"只有一段");
    s->SetListData(one);
    // With a single field there is no second value to return, so the call gives 0 and leaves the
    // first output empty.
    EXPECT_EQ(s->GetItemByIndex(0, a, b), 0);
    EXPECT_TRUE(a.IsEmpty());
    // A pick text of one field reaching the selector is refused too.
    ::SendMessage(s->m_hWnd, 0x2291, reinterpret_cast<WPARAM>(L"一段"), 0);
    EXPECT_TRUE(parent.Picks().empty());
}

// The thread hook: moves of the main window and page switches reach every live selector.
TEST_F(SelectTest, MainWindowMovesAndPageSwitchesHideDropDowns)
{
    TextParent main;
    ASSERT_TRUE(main.Make(200, 200));
    CUtil::SetVelMainDlgHwnd(main.m_hWnd);
    CStringArray rows;
    CVelGetSelData::GetProdUnitList(&db, rows);
    auto a = Make(7, 1, CRect(10, 10, 200, 40), 601);
    auto b = Make(7, 1, CRect(10, 60, 200, 90), 602);
    b->SetListData(rows);
    a.reset();
    // The hook is shared by all selectors: it stays while one of them lives and goes when the last
    // is destroyed, which the end of the test checks.
    EXPECT_TRUE(CVelSelectWnd::HookInstalled()) << "another selector still lives";
    b->SetEditFocus();
    b->GetDropWnd().Filter(L"");
    b->ShowListCtrl(CVelSelectWnd::SHOW_LIST);
    ASSERT_TRUE(b->GetDropWnd().IsWindowVisible());
    // The moved window is not the parent of the selector, so the drop-down can learn of the move
    // through the hook alone.
    main.MoveWindow(5, 5, 200, 200);
    EXPECT_FALSE(b->GetDropWnd().IsWindowVisible());
    b->ShowListCtrl(CVelSelectWnd::SHOW_LIST);
    tagMainTabItem page;
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The page switched to is a window that does not hold the selector, so the drop-down must
    // close. The structure can live on the stack because SendMessage returns after the message has
    // been handled.
    page.pWnd = &other;
    main.SendMessage(0x1BC0, reinterpret_cast<WPARAM>(&page), 0);
    EXPECT_FALSE(b->GetDropWnd().IsWindowVisible());
    page.pWnd = &parent;
    // Sent straight to the selector with its own parent as the page, the message is answered with
    // 1.
    EXPECT_EQ(b->SendMessage(0x1BC0, reinterpret_cast<WPARAM>(&page), 0), 1);
    b.reset();
    EXPECT_FALSE(CVelSelectWnd::HookInstalled());
    other.DestroyWindow();
}

} // namespace
