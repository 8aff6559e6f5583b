// The list view and its header as skinned lists drive them: owner-drawn rows,
// a header that chooses its height and paints itself, scroll bars, sorting.
#include "UiTest.h"
#include "UiQt.h"

#include <QImage>
#include <QScrollBar>

#include <random>

using namespace vel::testing;

namespace {

// Puts a report list with owner-drawn rows inside a plain popup host and checks what an
// application can see of it: row and header geometry, painted pixels, scroll state, selection,
// sort order and cell texts. Most tests start with Make, then act through messages, the Qt scroll
// bar or simulated mouse input. The list logs what it drew and which scroll codes it got, while
// the host logs the notification codes that reach it. Logs are emptied just before the step they
// are to measure, so earlier traffic does not count. Switches on the list and the header change
// their behaviour in the middle of a test, and take effect at the next message that reads them.
class ListViewTestHost : public CWnd {
public:
    std::vector<UINT> notes;
    BOOL Make() { return CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 500, 320, nullptr, nullptr); }
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* r) override
    {
        notes.push_back(reinterpret_cast<NMHDR*>(lp)->code);
        return CWnd::OnNotify(wp, lp, r);
    }
};

// A header that sets its own height and paints itself.
class TallHeader : public CHeaderCtrl {
public:
    int height = 40;
    // The handler is mapped in the constructor, so it is in place before SubclassWindow attaches
    // the object to the header the list has already made.
    TallHeader() { MapMessage(HDM_LAYOUT, &TallHeader::OnLayout); }
    LRESULT OnLayout(WPARAM, LPARAM lp)
    {
        // The default layout has to run first because it fills in the WINDOWPOS and the rectangle;
        // called afterwards it would overwrite the height chosen here.
        const LRESULT r = Default();
        auto* l = reinterpret_cast<HDLAYOUT*>(lp);
        l->pwpos->cy = height;
        l->prc->top = l->prc->top - l->pwpos->cy + height;
        return r;
    }
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(0, 128, 0));
    }
};

// An owner-drawn list as the skinned lists make one.
class DrawnList : public CListCtrl {
public:
    UINT rowHeight = 30;
    int measured = 0;
    // The rectangles are kept as the list hands them over, so they can be compared with what
    // GetItemRect gives for a row.
    std::vector<RECT> drawn;
    std::vector<std::pair<UINT, UINT>> scrolls; // (message, code)
    bool refuseTrack = false;
    bool keepScroll = false;
    bool paintOver = false;
    bool frame = false;
    // Only the height is answered, and it holds for all rows alike. A changed rowHeight therefore
    // shows only after the list measures again, which Relayout brings about.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        ++measured;
        mis->itemHeight = rowHeight;
    }
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        drawn.push_back(dis->rcItem);
        CDC* dc = CDC::FromHandle(dis->hDC);
        // Odd rows are red and even rows blue, so one pixel of a grabbed image tells which kind of
        // row was painted there: row 0 is blue, row 1 red.
        dc->FillSolidRect(&dis->rcItem, dis->itemID % 2 ? RGB(200, 0, 0) : RGB(0, 0, 200));
    }
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* r) override
    {
        auto* h = reinterpret_cast<NMHDR*>(lp);
        // The header sends its notices to the list as its parent. A result of 1 together with TRUE
        // refuses the drag, and returning before the base class keeps the notice from going on to
        // the host.
        if (refuseTrack && (h->code == HDN_BEGINTRACK || h->code == HDN_DIVIDERDBLCLICK)) {
            *r = 1;
            return TRUE;
        }
        return CListCtrl::OnNotify(wp, lp, r);
    }
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override
    {
        // The code is logged before the choice to pass it on, so a test can tell a message that
        // never came from one that came and was kept. The view moves only through the base call.
        scrolls.emplace_back(WM_VSCROLL, code);
        if (!keepScroll) CListCtrl::OnVScroll(code, pos, bar);
    }
    void OnPaint() override
    {
        // The rows are painted by the default handling first. The strip then goes through a client
        // DC, since the paint cycle of this message is already finished. It covers x 0 to 59, so a
        // pixel at x 30 is yellow while one at x 100 still shows its row.
        Default();
        if (!paintOver) return;
        CClientDC dc(this);
        dc.FillSolidRect(0, 0, 60, 400, RGB(255, 255, 0));
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        // The message is answered here in full, so the default edge is not drawn over the red
        // frame.
        if (msg == WM_NCPAINT && frame) {
            CWindowDC dc(this);
            CRect rc;
            GetWindowRect(&rc);
            // A window DC has its origin at the window's own corner while GetWindowRect gives
            // screen coordinates, so the rectangle is moved to 0,0 before it is framed.
            rc.OffsetRect(-rc.left, -rc.top);
            CBrush red(RGB(255, 0, 0));
            dc.FrameRect(&rc, &red);
            return 0;
        }
        return CListCtrl::WindowProc(msg, wp, lp);
    }
};

class ListViewTest : public UiTest {
protected:
    // The host is declared before the list, so the list object is destroyed first, while its
    // parent object still exists.
    ListViewTestHost host;
    DrawnList list;
    // It has to return void, because the ASSERT macros leave the enclosing function without a
    // value. Without arguments it gives three rows and three columns of 80, 100 and 60 pixels;
    // column 2 gets no text.
    void Make(DWORD style = 0, DWORD exStyle = 0, int rows = 3)
    {
        ASSERT_TRUE(host.Make());
        ASSERT_TRUE(list.CreateEx(exStyle, L"SysListView32", L"",
                                  WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | style, CRect(10, 10, 410, 260),
                                  &host, 77));
        list.InsertColumn(0, L"编号", LVCFMT_LEFT, 80);
        list.InsertColumn(1, L"规格", LVCFMT_RIGHT, 100);
        list.InsertColumn(2, L"规格", LVCFMT_CENTER, 60);
        for (int i = 0; i < rows; ++i) {
            list.InsertItem(i, std::to_wstring(i).c_str());
            list.SetItemText(i, 1, (L"行" + std::to_wstring(i)).c_str());
        }
    }
    // What SetItemHeight of the skinned lists sends.
    void Relayout()
    {
        CRect wr;
        list.GetWindowRect(&wr);
        // The position carries the size the window already has, so nothing moves, but without
        // SWP_NOSIZE it still reads as a sizing. The message is sent, not posted, so the new row
        // places can be read as soon as Relayout returns.
        WINDOWPOS wp{list.m_hWnd, nullptr, 0, 0, wr.Width(), wr.Height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER};
        list.SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    }
};

TEST_F(ListViewTest, HeaderItemsCarryFormatImageAndOrder)
{
    Make();
    LVCOLUMN c{};
    c.mask = LVCF_IMAGE | LVCF_FMT;
    c.iImage = 256;
    c.fmt = LVCFMT_IMAGE | LVCFMT_CENTER;
    ASSERT_TRUE(list.SetColumn(0, &c));
    CHeaderCtrl* header = list.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    HDITEM item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    ASSERT_TRUE(header->GetItem(0, &item));
    EXPECT_EQ(item.iImage, 256);
    EXPECT_EQ(item.fmt & HDF_JUSTIFYMASK, HDF_CENTER);
    EXPECT_TRUE(item.fmt & HDF_IMAGE);

    // The sort flags set on the header stay with the item; the list's column keeps its alignment.
    item.mask = HDI_FORMAT | HDI_IMAGE;
    // HDI_FORMAT replaces the whole format of the item, so alignment and HDF_STRING are given
    // again along with the sort flag.
    item.fmt = HDF_RIGHT | HDF_SORTUP | HDF_STRING;
    item.iImage = 512;
    ASSERT_TRUE(header->SetItem(1, &item));
    HDITEM back{};
    back.mask = HDI_FORMAT | HDI_IMAGE;
    header->GetItem(1, &back);
    EXPECT_EQ(back.iImage, 512);
    EXPECT_EQ(back.fmt & (HDF_SORTUP | HDF_SORTDOWN), HDF_SORTUP);
    LVCOLUMN col{};
    col.mask = LVCF_FMT | LVCF_IMAGE;
    list.GetColumn(1, &col);
    EXPECT_EQ(col.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
    // The image was set through the header and is read through the list's column: both give the
    // same value.
    EXPECT_EQ(col.iImage, 512);
    EXPECT_EQ(header->OrderToIndex(2), 2);
}

TEST_F(ListViewTest, SubclassedHeaderChoosesItsHeightAndPaints)
{
    Make();
    TallHeader header;
    // The header window belongs to the list and exists already; subclassing only routes its
    // messages through this object. Its height stays as it was until the next layout.
    ASSERT_TRUE(header.SubclassWindow(list.GetHeaderCtrl()->m_hWnd));
    // The header lays itself out again when the list changes size.
    list.SetWindowPos(nullptr, 0, 0, 400, 251, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    CRect hr;
    header.GetWindowRect(&hr);
    // The list went from 250 to 251 pixels high. That one pixel makes it a real change of size,
    // which asks the header for its layout.
    EXPECT_EQ(hr.Height(), 40);
    CRect row;
    ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    CRect client;
    list.GetClientRect(&client);
    EXPECT_EQ(row.top, 40);
    const QImage img = Grab(list.m_hWnd);
    EXPECT_EQ(img.pixelColor(200, 20), QColor(0, 128, 0));
    // The rows start under the 40 pixel header and are 30 high, so the middle of row 0 is at y 55,
    // clear of the green that ends at y 39.
    EXPECT_EQ(img.pixelColor(200, row.CenterPoint().y), QColor(0, 0, 200));

    // A height of 0 leaves no room for the header.
    header.height = 0;
    Relayout();
    ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    EXPECT_EQ(row.top, 0);
    // The no-column-header style set later hides the header; removed, it shows again.
    header.height = 24;
    // The new height of 24 needs no Relayout call: hiding the header and showing it again by style
    // lays it out, as the row's top of 24 shows below.
    list.ModifyStyle(0, LVS_NOCOLUMNHEADER);
    EXPECT_FALSE(header.IsWindowVisible());
    list.ModifyStyle(LVS_NOCOLUMNHEADER, 0);
    EXPECT_TRUE(header.IsWindowVisible());
    ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    EXPECT_EQ(row.top, 24);
}

TEST_F(ListViewTest, OwnerDrawnRowsAreMeasuredAndDrawnOverTheColumns)
{
    Make();
    EXPECT_GE(list.measured, 1);
    CRect row;
    ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
    EXPECT_EQ(row.Height(), 30);
    // Creating the list may have painted it already; after this the log holds what is drawn from
    // here on.
    list.drawn.clear();
    const QImage img = Grab(host.m_hWnd);
    ASSERT_FALSE(list.drawn.empty());
    // The item's bounds: the columns' extent (80 + 100 + 60) at the row's place.
    const RECT d = list.drawn.back();
    EXPECT_EQ(d.right - d.left, 240);
    bool found = false;
    // Neither the number nor the order of the draws is fixed, so row 1 is looked for among all of
    // them.
    for (const RECT& r : list.drawn) found = found || (r.top == row.top && r.left == row.left);
    EXPECT_TRUE(found);
    // The image is of the host, where the list sits at 10,10. Hence the 10 added to both
    // coordinates; 120 is the middle of the 240 pixels of columns.
    EXPECT_EQ(img.pixelColor(10 + 120, 10 + row.CenterPoint().y), QColor(200, 0, 0));

    // A new measure after WM_WINDOWPOSCHANGED, as SetItemHeight sends it.
    list.rowHeight = 20;
    Relayout();
    ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
    EXPECT_EQ(row.Height(), 20);
    POINT pos{};
    ASSERT_TRUE(list.GetItemPosition(1, &pos));
    EXPECT_EQ(pos.y, row.top);
}

TEST_F(ListViewTest, PaintingAfterTheDefaultLiesAboveTheRows)
{
    Make();
    list.paintOver = true;
    list.Invalidate();
    const QImage img = Grab(list.m_hWnd);
    CRect row;
    list.GetItemRect(0, &row, LVIR_BOUNDS);
    EXPECT_EQ(img.pixelColor(30, row.CenterPoint().y), QColor(255, 255, 0));
    EXPECT_EQ(img.pixelColor(100, row.CenterPoint().y), QColor(0, 0, 200));
}

TEST_F(ListViewTest, ClientEdgeIsPaintedAsTheNonClientArea)
{
    Make(0, WS_EX_CLIENTEDGE);
    list.frame = true;
    list.Invalidate();
    const QImage img = Grab(list.m_hWnd);
    EXPECT_EQ(img.pixelColor(0, 100), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(img.width() - 1, 100), QColor(255, 0, 0));
    // The rows paint inside the frame.
    CRect row;
    list.GetItemRect(0, &row, LVIR_BOUNDS);
    EXPECT_GE(row.left, 1);
    EXPECT_EQ(img.pixelColor(row.left + 5, row.CenterPoint().y), QColor(0, 0, 200));
}

TEST_F(ListViewTest, HeaderDividerNoticesCanBeRefused)
{
    Make();
    CHeaderCtrl* header = list.GetHeaderCtrl();
    CRect item;
    header->GetItemRect(0, &item);
    // The last pixel column of item 0 lies on the divider, where a press starts sizing the column
    // and not a click on the item.
    const POINT divider{item.right - 1, item.CenterPoint().y};
    list.refuseTrack = true;
    host.notes.clear();
    Drag(header->m_hWnd, divider, POINT{divider.x + 40, divider.y});
    EXPECT_EQ(list.GetColumnWidth(0), 80);
    DoubleClick(header->m_hWnd, divider);
    EXPECT_EQ(list.GetColumnWidth(0), 80);
    // The list's parent hears nothing of refused notices it never got.
    list.refuseTrack = false;
    Drag(header->m_hWnd, divider, POINT{divider.x + 40, divider.y});
    // A drag of 40 pixels from a width of 80 should end near 120; the bound of 100 leaves room for
    // how the drag rounds.
    EXPECT_GT(list.GetColumnWidth(0), 100);
    EXPECT_NE(std::find(host.notes.begin(), host.notes.end(), static_cast<UINT>(HDN_BEGINTRACK)), host.notes.end());
}

TEST_F(ListViewTest, ScrollBarsAnswerAndReportToTheWindow)
{
    // A hundred rows of 30 pixels need 3000, far more than the list's 250, so a vertical bar is
    // there. Its range counts rows, not pixels, hence a maximum of 99.
    Make(0, 0, 100);
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(list.GetScrollInfo(SB_VERT, &si));
    const int perPage = list.GetCountPerPage();
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 99);
    EXPECT_EQ(static_cast<int>(si.nPage), perPage);
    EXPECT_EQ(si.nPos, 0);

    // The user's line step reaches the window as WM_VSCROLL; its default moves the view.
    QWidget* view = vel::ui::WindowWidget(list.m_hWnd);
    QScrollBar* vbar = nullptr;
    for (QScrollBar* b : view->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical) vbar = b;
    ASSERT_NE(vbar, nullptr);
    vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(list.scrolls.size(), 1u);
    EXPECT_EQ(list.scrolls[0].second, static_cast<UINT>(SB_LINEDOWN));
    EXPECT_EQ(list.GetTopIndex(), 1);
    EXPECT_EQ(list.GetScrollPos(SB_VERT), 1);
    // A window that keeps the message to itself keeps the view where it is.
    list.keepScroll = true;
    vbar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(list.scrolls.back().second, static_cast<UINT>(SB_PAGEDOWN));
    EXPECT_EQ(list.GetTopIndex(), 1);
    list.keepScroll = false;
    // Scrolling by pixels moves whole rows; the last page ends the range.
    ASSERT_TRUE(list.Scroll(CSize(0, 95)));
    // 95 pixels hold three whole rows of 30, and the remaining 5 are dropped: from top row 1 the
    // view goes to row 4.
    EXPECT_EQ(list.GetTopIndex(), 4);
    list.SendMessage(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(list.GetTopIndex(), 100 - perPage);
    EXPECT_TRUE(InitializeFlatSB(list.m_hWnd));
    EXPECT_TRUE(FlatSB_EnableScrollBar(list.m_hWnd, SB_VERT, ESB_DISABLE_BOTH));
    // The bar switched off through the flat scroll bar call is the same Qt widget that was stepped
    // above.
    EXPECT_FALSE(vbar->isEnabled());
}

TEST_F(ListViewTest, SelectionMarkAndSelectingEveryRow)
{
    Make(0, 0, 3000);
    EXPECT_EQ(list.GetSelectionMark(), -1);
    EXPECT_EQ(list.SetSelectionMark(2), -1);
    EXPECT_EQ(list.GetSelectionMark(), 2);
    host.notes.clear();
    // Index -1 means all rows, and each row that changes sends its own LVN_ITEMCHANGED, which
    // gives the 3000 notices counted below.
    list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 3000u);
    EXPECT_EQ(std::count(host.notes.begin(), host.notes.end(), static_cast<UINT>(LVN_ITEMCHANGED)), 3000);
    list.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 0u);
}

// Comparisons that are no strict order (as a column of numbers and words
// gives) keep every row and read none that is not there.
TEST_F(ListViewTest, SortingToleratesComparisonsThatAreNoOrder)
{
    Make(0, 0, 0);
    const int n = 700;
    for (int i = 0; i < n; ++i) {
        list.InsertItem(i, std::to_wstring(i).c_str());
        // The item data is the row's first index. It travels with the row, so after sorting it
        // shows whether a row was lost or doubled.
        list.SetItemData(i, static_cast<DWORD_PTR>(i));
    }
    // It is static because the comparison must convert to a plain function pointer and so cannot
    // capture. The fixed seed repeats the same answers on each run.
    static std::mt19937 rng(7);
    ASSERT_TRUE(list.SortItems([](LPARAM, LPARAM, LPARAM) { return static_cast<int>(rng() % 3) - 1; }, 0));
    // For a 1 and b 2 this gives 13 % 5 - 2 = 1, for 2 and 1 it gives 17 % 5 - 2 = 0, and a row
    // compared with itself can come out as less: 1 and 1 give -2.
    ASSERT_TRUE(list.SortItemsEx([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>((a * 7 + b * 3) % 5) - 2; }, 0));
    std::vector<int> seen;
    for (int i = 0; i < list.GetItemCount(); ++i) seen.push_back(static_cast<int>(list.GetItemData(i)));
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(static_cast<int>(seen.size()), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], i);

    // SortItemsEx hands the rows' indexes, which read the texts as they were.
    struct Ctx {
        // The comparison cannot capture the list, so its pointer travels in the sort's extra
        // parameter.
        CListCtrl* list;
    } ctx{&list};
    list.SortItemsEx([](LPARAM a, LPARAM b, LPARAM p) {
        auto* c = reinterpret_cast<Ctx*>(p);
        auto value = [c](LPARAM i) {
            return std::wcstol(static_cast<LPCTSTR>(c->list->GetItemText(static_cast<int>(i), 0)), nullptr, 10);
        };
        // The values run from 0 to 699, so the difference cannot overflow. Comparing numbers puts
        // 9 before 10, which comparing the texts would not.
        return static_cast<int>(value(a) - value(b));
    }, reinterpret_cast<DWORD_PTR>(&ctx));
    for (int i = 0; i < n; ++i) ASSERT_EQ(list.GetItemText(i, 0), CString(std::to_wstring(i).c_str()));
}

} // namespace

// Sub-item texts the parent gives (LPSTR_TEXTCALLBACK), one cell at a time or
// every sub-item of a row at once (sub-item -1), and real texts set over them.
TEST_F(ListViewTest, SubItemTextsAskedOfTheParent)
{
    class AskingHost : public ListViewTestHost {
    public:
        BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* r) override
        {
            // Notices of other kinds are shorter than this structure, but they all begin with the
            // same header. Only the code is read until it proves to be LVN_GETDISPINFO.
            auto* di = reinterpret_cast<NMLVDISPINFO*>(lp);
            if (di->hdr.code == LVN_GETDISPINFO && (di->item.mask & LVIF_TEXT)) {
                // The answer names the row and sub-item as asked, so a check on the text also
                // shows which index the list used.
                const std::wstring t = L"问" + std::to_wstring(di->item.iItem) + L"-" + std::to_wstring(di->item.iSubItem);
                wcsncpy(di->item.pszText, t.c_str(), static_cast<size_t>(di->item.cchTextMax));
                *r = 0;
                return TRUE;
            }
            return ListViewTestHost::OnNotify(wp, lp, r);
        }
    } asking;
    ASSERT_TRUE(asking.Make());
    CListCtrl l;
    ASSERT_TRUE(l.CreateEx(0, L"SysListView32", L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 410, 260), &asking, 78));
    for (int c = 0; c < 3; ++c) l.InsertColumn(c, L"列", LVCFMT_LEFT, 80);
    for (int r = 0; r < 2; ++r) {
        l.InsertItem(r, std::to_wstring(r).c_str());
        l.SetItemText(r, 1, (L"行" + std::to_wstring(r)).c_str());
    }
    l.SetItemText(0, 2, LPSTR_TEXTCALLBACK);
    LVITEM all{};
    all.iSubItem = -1;
    all.pszText = LPSTR_TEXTCALLBACK;
    // The row goes in the first parameter. Sub-item -1 replaces the text already set in column 1
    // of row 1, while column 0 keeps its own "1".
    EXPECT_TRUE(l.SendMessage(LVM_SETITEMTEXT, 1, reinterpret_cast<LPARAM>(&all)));
    struct Case {
        int row, col;
        const wchar_t* text;
    };
    auto check = [&](std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
            EXPECT_EQ(l.GetItemText(c.row, c.col), CString(c.text));
        }
    };
    check({{0, 0, L"0"}, {0, 1, L"行0"}, {0, 2, L"问0-2"}, {1, 0, L"1"}, {1, 1, L"问1-1"}, {1, 2, L"问1-2"}});
    // A real text over an asked one, and a column put in front of them.
    l.SetItemText(1, 2, L"实");
    check({{1, 1, L"问1-1"}, {1, 2, L"实"}});
    l.InsertColumn(1, L"新", LVCFMT_LEFT, 60);
    // Asked cells move with their columns and are asked under the new index: 问0-2 now reads 问0-3.
    // In the new column row 0 is empty, but row 1 asks there too, since it was set to ask for
    // every sub-item.
    check({{0, 1, L""}, {0, 2, L"行0"}, {0, 3, L"问0-3"}, {1, 1, L"问1-1"}, {1, 2, L"问1-2"}, {1, 3, L"实"}});
    l.DeleteColumn(1);
    check({{0, 1, L"行0"}, {0, 2, L"问0-2"}, {1, 1, L"问1-1"}, {1, 2, L"实"}});
    l.DestroyWindow();
    asking.DestroyWindow();
}

// RedrawItems paints the rows again when the view next paints.
TEST_F(ListViewTest, RedrawnItemsArePaintedAgain)
{
    Make(0, 0, 3);
    // The first paint is brought to an end before the log is emptied; a late one would otherwise
    // pass for the redraw asked for below.
    vel::ui::WindowWidget(list.m_hWnd)->repaint();
    Pump();
    list.drawn.clear();
    EXPECT_TRUE(list.RedrawItems(1, 1));
    ASSERT_TRUE(PumpUntil([&] { return !list.drawn.empty(); }, 10000));
}
