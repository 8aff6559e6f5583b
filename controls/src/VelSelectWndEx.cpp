/*
 * A popup grid that lets the user search rows and sends the chosen ones to an owner window. Rows
 * come as an array, a shared list or a source run at first use, and are held in a row store.
 * Filter turns search text into grid lines and notes each line's row number in m_lineRows. Pick
 * reads the chosen lines back from the grid, uses those numbers to check their rows, and sends the
 * joined text with MSG_PICK. The list type given to Create decides columns, widths, search and
 * pick layout, so Create comes before loading rows or filtering.
 */
#include "VelSelectWndEx.h"

#include "PaintDC.h"
#include "SelectRowStore.h"
#include "SelectRows.h"
#include "SkinWindowClass.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelPicPopupDlg.h"

#include <algorithm>
#include <cstring>

namespace {

const wchar_t kVelSelectWndExClass[] = L"CVelSelectWndEx";
// Shared by all selectors, so that the three child controls of each one get their own ids: the
// first takes 8100 to 8102, the next 8103 to 8105.
int g_nextId = 8100;

const wchar_t* const kProdTitles[] = {L"选择", L"名称", L"名称", L"条码", L"编码", L"类别", L"当前库存", L"当前库存",
                                      L"当前库存", L"单价", L"单价", L"备注", L"PRODSUP", L"图片", L"_PRODITEMID",
                                      L"ID", L"TYPEFLAG"};
// Shares of the usable width, indexed by column. The table is shorter than kProdTitles: columns 12
// to 16 have no entry, get width 0 in ApplyWidths and only carry data for the pick.
const double kProdSingle[] = {0, 0.40, 0, 0, 0, 0.12, 0.14, 0, 0.04, 0.14, 0, 0.15};
// Must keep the column order of kProdSingle; here column 0 gets a share too, so that the tick
// boxes can be seen.
const double kProdMulti[] = {0.08, 0.40, 0, 0, 0, 0.12, 0.11, 0, 0.04, 0.12, 0, 0.12};
const wchar_t* const kSerTitles[] = {L"选择", L"名称", L"名称", L"内容", L"价格", L"有效期",
                                     L"有效期2", L"次数/已用", L"次数/已用", L"顾问", L"CSCID"};
const double kSerWidths[] = {0, 0.30, 0, 0.23, 0.10, 0.15, 0, 0.10, 0, 0.10, 0};
const wchar_t* const kCardTitles[] = {L"选择", L"卡号", L"卡名称", L"开始时间", L"截止",
                                      L"剩余次数", L"姓名", L"电话", L"CustSch", L"CardID"};
const double kCardWidths[] = {0, 0.20, 0.16, 0, 0.16, 0.12, 0.16, 0.19, 0, 0};

// Grid columns a pick reads, and the column of the identifier.
struct PickLayout {
    // The order here is the order of the parts in the text sent to the owner, so moving an entry
    // changes what the owner reads at each position.
    std::vector<int> cols;
    bool trailingTilde;
    int idCol;
};

// For the default layout, a row with fields A, B, C, D fills columns 1 to 4, so the pick text is
// "C|A|B|D|" (column 5 is empty) and the identifier is D.
PickLayout LayoutOf(int listType)
{
    switch (listType) {
    // The order of vel::select::ProdPickField.
    case 1: return {{4, 1, 2, 8, 9, 11, 13, 14, 15, 5, 10, 16}, true, 15};
    case 14: return {{10, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, 10};
    case 16: return {{10, 1, 2, 5, 6}, true, 10};
    default: return {{3, 1, 2, 4, 5}, false, 4};
    }
}

} // namespace

bool vel::select::RefuseShortRow(const CString& row, size_t have, size_t need, const wchar_t* what)
{
    // True means refused: the row is logged and the caller must not use it. Having exactly the
    // needed count is enough.
    if (have >= need) return false;
    CString line;
    line.Format(L"Selector %s: row has %d fields, %d needed: %s", what, static_cast<int>(have), static_cast<int>(need),
                static_cast<const wchar_t*>(row));
    CSuperLog::WriteLog(line, CSuperLog::enLogInfoNormal, true);
    return true;
}

CVelSelectWndEx::CVelSelectWndEx() : m_rows(std::make_shared<vel::select::RowStore>())
{
    vel::skin::RegisterSkinClass(kVelSelectWndExClass);
}

CVelSelectWndEx::~CVelSelectWndEx()
{
    // The picture window was created from this one, so it goes first, while this window still
    // exists. HidePicture copes with the empty pointer if a hide message arrives after the reset.
    if (m_pic && m_pic->m_hWnd) m_pic->DestroyWindow();
    m_pic.reset();
    // Destroyed here rather than in the base destructor, so that messages sent during destruction
    // still reach this class while its members are alive.
    if (m_hWnd) DestroyWindow();
}

BOOL CVelSelectWndEx::Create(CWnd* owner, int listType)
{
    // Set before anything else because SetupColumns and the layout code branch on it.
    m_nListType = listType;
    m_hOwner = owner ? owner->m_hWnd : nullptr;
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kVelSelectWndExClass, L"", WS_POPUP, 0, 0, 10, 10, m_hOwner, nullptr))
        return FALSE;
    // Only a placeholder size: OnSize gives the grid, check box and button their real places.
    const CRect rc(0, 0, 10, 10);
    const UINT idList = g_nextId++, idAll = g_nextId++, idOk = g_nextId++;
    m_list.CreateEx(WS_EX_CLIENTEDGE, L"SysListView32", L"", 0x5001C401, rc, this, idList);
    m_chkAll.Create(L"全选", 0x50000003, rc, this, idAll);
    m_btnOK.Create(L"确定", 0x50000000, rc, this, idOk);
    m_btnOK.SetWindowTextW(L"确定");
    SetupColumns();
    if (listType == 1) {
        // Only products have a picture popup; for other types m_pic stays null and the picture
        // methods do nothing.
        m_pic = std::make_unique<CVelPicPopupDlg>();
        m_pic->Create(this);
    }
    return m_list.m_hWnd && m_chkAll.m_hWnd && m_btnOK.m_hWnd;
}

void CVelSelectWndEx::SetupColumns()
{
    std::vector<const wchar_t*> titles;
    int height = 20, header = 0;
    std::vector<int> right;
    // Selects the margin ApplyWidths takes off the client width: 20 pixels when set, otherwise 16.
    m_bWidthOf20 = 0;
    switch (m_nListType) {
    case 0: titles = {L"选择", L"名称", L"电话", L"编码", L"ID", L"CustCode"}; break;
    case 1:
        titles.assign(std::begin(kProdTitles), std::end(kProdTitles));
        height = 35;
        right = {6, 7, 9};
        break;
    case 2: titles = {L"选择", L"名称", L"折扣率", L"编码", L"ID", L""}; break;
    case 7:
    case 8:
    case 9:
        titles = {L"选择", L"名称", L"CODE", L"", L"ID", L""};
        m_bWidthOf20 = 1;
        break;
    case 14:
        titles.assign(std::begin(kSerTitles), std::end(kSerTitles));
        height = 35;
        header = 24;
        right = {4, 8};
        break;
    case 15:
        titles = {L"选择", L"名称", L"汇率", L"代码", L"ID", L""};
        height = 35;
        m_bWidthOf20 = 1;
        break;
    case 16:
        titles.assign(std::begin(kCardTitles), std::end(kCardTitles));
        header = 24;
        right = {5};
        break;
    default:
        titles = {L"选择", L"名称", L"电话", L"编码", L"ID", L""};
        m_bWidthOf20 = 1;
    }
    // Columns start at width 0 and get their real width in ApplyWidths. Column 0 holds the tick
    // box, so the numbers in right count from there and field j of a row belongs to column j + 1.
    for (size_t c = 0; c < titles.size(); ++c) {
        const bool r = std::find(right.begin(), right.end(), static_cast<int>(c)) != right.end();
        m_list.InsertColumn(static_cast<int>(c), titles[c], r ? LVCFMT_RIGHT : LVCFMT_LEFT, 0);
    }
    m_list.SetItemHeight(static_cast<unsigned>(height));
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    if (header) m_list.SetHeaderShow(1, header);
    if (m_nListType == 1 || m_nListType == 14 || m_nListType == 16) m_btnOK.SetRedBtn(1);
}

void CVelSelectWndEx::ApplyWidths()
{
    if (!m_list.m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    // A product list 516 pixels wide leaves a base of 500, so the 0.40 of column 1 becomes 200
    // pixels. Fractions of a pixel are cut off.
    const double base = client.Width() - (m_bWidthOf20 ? 20 : 16);
    std::vector<double> w;
    switch (m_nListType) {
    case 1:
        if (m_bMulti) w.assign(std::begin(kProdMulti), std::end(kProdMulti));
        else w.assign(std::begin(kProdSingle), std::end(kProdSingle));
        break;
    case 2: w = m_bMulti ? std::vector<double>{0.23, 0.73} : std::vector<double>{0, 0.96}; break;
    case 14: w.assign(std::begin(kSerWidths), std::end(kSerWidths)); break;
    case 15: w = {0.18, 0.40, 0, 0.40, 0, 0}; break;
    case 16: w.assign(std::begin(kCardWidths), std::end(kCardWidths)); break;
    default: w = {0, 0.96};
    }
    const int cols = m_list.GetHeaderCtrl() ? m_list.GetHeaderCtrl()->GetItemCount() : static_cast<int>(w.size());
    // Columns beyond the width table are set to 0, which hides them but leaves their text readable
    // for LineText and ShowLinePicture.
    for (int c = 0; c < cols; ++c)
        m_list.SetColumnWidth(c, c < static_cast<int>(w.size()) ? static_cast<int>(base * w[static_cast<size_t>(c)]) : 0);
}

void CVelSelectWndEx::SetMultiSel(int multi)
{
    // Set before the layout below, since OnSize and ApplyWidths both read it.
    m_bMulti = multi ? 1 : 0;
    const bool fixedHeader = m_nListType == 14 || m_nListType == 16;
    // Types 14 and 16 keep their header in both modes; the others show it only while several rows
    // can be picked.
    if (m_list.m_hWnd) m_list.SetHeaderShow(m_bMulti || fixedHeader ? 1 : 0, 24);
    if (m_hWnd) {
        CRect rc;
        GetClientRect(&rc);
        // The window's size has not changed, so no size message would come; the layout is run
        // directly to open or close the button strip.
        OnSize(0, rc.Width(), rc.Height());
    }
}

// Goes through Rows(), so even asking for the count can run a pending row source.
int CVelSelectWndEx::RowCount() const { return static_cast<int>(Rows().Size()); }

CString CVelSelectWndEx::Row(int index) const { return Rows().Row(static_cast<size_t>(index)); }

int CVelSelectWndEx::FindFirstField(const CString& text) const { return static_cast<int>(Rows().FindFirstField(text)); }

// Products: the id and type flag are not searched; other lists: the last field.
int CVelSelectWndEx::UnsearchedFields() const { return m_nListType == 1 ? 2 : 1; }

void CVelSelectWndEx::SetRows(const CStringArray& rows)
{
    // A source still waiting would otherwise replace these rows at the next call of Rows().
    m_source = nullptr;
    // The old rows go before the new are made.
    m_rows = std::make_shared<vel::select::RowStore>();
    auto store = std::make_shared<vel::select::RowStore>();
    // Filled before it is published: if this throws, the selector keeps the empty store set above.
    // The grid is not touched here; its lines follow at the next Filter.
    store->Assign(rows, UnsearchedFields());
    m_rows = std::move(store);
}

namespace {

// The store of a list for the selectors showing it now, made once: kept by
// list (held only while the list lives, so a list made anew is never taken
// for an old one at its address) and by what is searched. Selectors live on
// the window thread.
std::shared_ptr<const vel::select::RowStore> SharedStore(const std::shared_ptr<const CVelProdRows>& rows,
                                                         int unsearched)
{
    // Weak pointers on both sides, so this table keeps neither lists nor stores alive; a store
    // lasts as long as some selector holds it.
    struct Shared {
        std::weak_ptr<const CVelProdRows> rows;
        // Part of the key because the search data depends on it: a product selector leaves out two
        // fields and other types one, so they cannot share a store even for the same list.
        int unsearched;
        std::weak_ptr<const vel::select::RowStore> store;
    };
    static std::vector<Shared> shown;
    // Dead entries are dropped at each call, which keeps the table from growing with every list
    // ever shown.
    std::erase_if(shown, [](const Shared& s) { return s.rows.expired() || s.store.expired(); });
    for (const Shared& s : shown)
        if (s.unsearched == unsearched && s.rows.lock() == rows)
            if (auto store = s.store.lock()) return store;
    auto store = std::make_shared<vel::select::RowStore>();
    // Done before the entry is added, so a failure here leaves no half-filled store for others to
    // find.
    store->Assign(*rows, unsearched);
    shown.push_back({rows, unsearched, store});
    return store;
}

} // namespace

void CVelSelectWndEx::SetRows(const std::shared_ptr<const CVelProdRows>& rows)
{
    m_source = nullptr;
    // Letting go of the old store first means that setting the same list again builds its store
    // anew, unless another selector still holds it.
    m_rows = std::make_shared<vel::select::RowStore>();
    if (rows) m_rows = SharedStore(rows, UnsearchedFields());
}

void CVelSelectWndEx::SetRowSource(RowSource source)
{
    // The source is not run here but at the first call of Rows(), so a selector that is never used
    // never loads its list. Until then the store is empty.
    m_rows = std::make_shared<vel::select::RowStore>();
    m_source = std::move(source);
}

// Every reader that may come first must go through here, as m_rows alone is empty while a source
// is pending. The reference holds only until m_rows is replaced.
const vel::select::RowStore& CVelSelectWndEx::Rows() const
{
    if (m_source) {
        // Taken first: a source that fails leaves an empty list, not one read again at every key.
        const RowSource source = std::move(m_source);
        // Moving from m_source need not leave it empty, so it is cleared explicitly before the
        // source runs.
        m_source = nullptr;
        if (const std::shared_ptr<const CVelProdRows> rows = source())
            m_rows = SharedStore(rows, UnsearchedFields());
    }
    return *m_rows;
}

bool CVelSelectWndEx::SharesRowsWith(const CVelSelectWndEx& other) const
{
    // The left side loads both selectors, so m_rows is current when it is tested for emptiness.
    // Two selectors without rows do not count as sharing.
    return &Rows() == &other.Rows() && !m_rows->Empty();
}

void CVelSelectWndEx::DeleteAllRows()
{
    // A pending source is dropped as well, or the rows would come back at the next read.
    m_source = nullptr;
    m_rows = std::make_shared<vel::select::RowStore>();
    if (m_list.m_hWnd) m_list.DeleteAllItems();
    // Cleared together with the grid, since entry i must describe grid line i.
    m_lineRows.clear();
    m_nShown = 0;
    m_nCurRow = -1;
}

// Reads m_rows directly to spare the source check for each row; the rows must have been loaded
// through Rows() before, as Filter does.
bool CVelSelectWndEx::SearchHas(size_t row, std::string_view word) const { return m_rows->SearchHas(row, word); }

bool CVelSelectWndEx::InitialsHas(size_t row, std::string_view word) const { return m_rows->InitialsHas(row, word); }

void CVelSelectWndEx::AddLine(size_t r)
{
    const int line = m_list.GetItemCount();
    // Appended in step with the grid line, so that m_lineRows[line] gives the row in the store.
    // Pick relies on this after a search has left rows out.
    m_lineRows.push_back(r);
    std::vector<CString> f = vel::select::Fields(Rows().Row(r));
    m_list.InsertItem(line, L"", RGB(60, 60, 60), RGB(255, 255, 255));
    m_list.SetItemCheckBox(line, 0, L"");
    if (m_nListType == 1) {
        m_list.SetColSpan(line, 1, 2);
        m_list.SetColSpan(line, 6, 7);
    } else if (m_nListType == 14) {
        m_list.SetColSpan(line, 1, 2);
        m_list.SetColSpan(line, 5, 6);
        m_list.SetColSpan(line, 7, 8);
    } else if (m_nListType == 15) {
        m_list.SetColSpan(line, 1, 2);
    }
    for (size_t j = 0; j < f.size(); ++j) {
        const int col = static_cast<int>(j) + 1;
        // For type 14, column 2 shows a converted form of the second field. Pick reads the grid,
        // so the converted text is also what the owner gets.
        if (m_nListType == 14 && col == 2) m_list.SetItemText(line, col, CUtil::GetProdSKUValSpeed(f[1]));
        else m_list.SetItemText(line, col, f[j]);
    }
    if (m_nListType == 15 && f.size() > 1) {
        CString pic;
        // The second field names the picture: "USD" gives \images\currency\USD.png. A row with
        // fewer than two fields gets none.
        pic.Format(L"\\images\\currency\\%s.png", static_cast<const wchar_t*>(f[1]));
        m_list.SetItemImage(line, 0, L"", pic);
    }
}

// Rebuilds the grid for the text and returns 1 if any line is shown, otherwise 0. It hides the
// window when nothing matches but never shows it; that is left to the caller.
int CVelSelectWndEx::Filter(CString text)
{
    int shown = 0;
    // Loading through a row source happens inside this block too, so an error there ends in an
    // empty, hidden selector instead of reaching the caller.
    try {
        text.Trim();
        if (Rows().Empty()) {
            if (m_hWnd) ShowWindow(SW_HIDE);
            return 0;
        }
        // Drawing is held back while lines are added one by one and is switched on again after the
        // catch block, so an error cannot leave the grid frozen.
        m_list.SetRedraw(FALSE);
        m_list.DeleteAllItems();
        m_lineRows.clear();
        CString upper = text;
        upper.MakeUpper();
        const size_t n = Rows().Size();
        const std::string key = vel::select::RowStore::Word(upper);
        if (m_nListType == 1 && !text.IsEmpty()) {
            // Words at single blanks; an empty word (two blanks) matches nothing.
            std::vector<CString> words;
            int start = 0;
            for (;;) {
                // "RED CUP" gives RED and CUP, and both must match. The text was trimmed and is
                // not empty, so the first word is never empty and keys[0] exists.
                const int at = upper.Find(L' ', start);
                words.push_back(at < 0 ? upper.Mid(start) : upper.Mid(start, at - start));
                if (at < 0) break;
                start = at + 1;
            }
            std::vector<std::string> keys;
            for (const CString& w : words) keys.push_back(vel::select::RowStore::Word(w));
            auto matches = [&](size_t r, const std::string& w) {
                return SearchHas(r, w) || InitialsHas(r, w);
            };
            for (size_t r = 0; r < n && shown < MAX_PROD_LINES; ++r) {
                if (!matches(r, keys[0])) continue;
                bool ok = true;
                // Only the first three words count; a fourth is ignored. Each may match in the
                // search text or in the initials, independently of the others.
                for (size_t w = 1; w < std::min<size_t>(words.size(), 3) && ok; ++w)
                    ok = !words[w].IsEmpty() && matches(r, keys[w]);
                if (!ok) continue;
                AddLine(r);
                ++shown;
            }
        } else if (m_nListType == 1) {
            for (size_t r = 0; r < n && shown < MAX_PROD_LINES; ++r, ++shown) AddLine(r);
        } else if (m_nListType == 14) {
            for (size_t r = 0; r < n; ++r) {
                CString row = Rows().Row(r);
                // Type 14 looks through the whole row, including the last field that the prepared
                // search text leaves out, and has no limit on lines.
                if (row.MakeUpper().Find(upper) < 0) continue;
                AddLine(r);
                ++shown;
            }
        } else if (m_nListType == 15) {
            // Type 15 ignores the typed text and lists the rows as they come, up to 300.
            for (size_t r = 0; r < n && shown < 300; ++r, ++shown) AddLine(r);
        } else {
            const int limit = m_nListType == 16 ? 50 : 300;
            for (size_t r = 0; r < n && shown < limit; ++r) {
                if (!text.IsEmpty() && !SearchHas(r, key)) continue;
                AddLine(r);
                ++shown;
            }
        }
    } catch (...) {
        // Lines added before the error stay and are counted; the steps below still bring the
        // window into a usable state.
        CSuperLog::WriteLog(L"Selector filter stopped by an error", CSuperLog::enLogInfoNormal, true);
    }
    m_list.SetRedraw(TRUE);
    m_nShown = shown;
    if (shown == 0) {
        m_nCurRow = -1;
        if (m_hWnd) ShowWindow(SW_HIDE);
    } else {
        // The current line is kept by position, not by row: position 4 stays with ten lines shown
        // but falls back to 0 with three.
        if (m_nCurRow < 0 || m_nCurRow >= shown) m_nCurRow = 0;
        MakeCurrent(m_nCurRow);
    }
    if (m_chkAll.m_hWnd) m_chkAll.SetCheck(0);
    m_list.Invalidate();
    return shown > 0 ? 1 : 0;
}

// Moves the highlight only; callers set m_nCurRow themselves. A line out of range just clears the
// highlight.
void CVelSelectWndEx::MakeCurrent(int line)
{
    const int count = m_list.GetItemCount();
    for (int i = 0; i < count; ++i) m_list.CListCtrl::SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (line < 0 || line >= count) return;
    m_list.EnsureVisible(line, FALSE);
    m_list.CListCtrl::SetItemState(line, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetSelectionMark(line);
    if (m_nListType == 1) ShowLinePicture(line);
    m_list.Invalidate();
}

int CVelSelectWndEx::MoveCurrent(int direction)
{
    const int count = m_list.GetItemCount();
    if (count == 0) return 0;
    if (direction == MOVE_DOWN) {
        // Wraps at both ends: with three lines, down from 2 goes to 0 and up from 0 goes to 2.
        // With no current line (-1), down starts at the first and up at the last.
        if (m_nCurRow >= count - 1) m_nCurRow = -1;
        ++m_nCurRow;
    } else {
        if (m_nCurRow <= 0) m_nCurRow = count;
        --m_nCurRow;
    }
    MakeCurrent(m_nCurRow);
    return 1;
}

void CVelSelectWndEx::ShowLinePicture(int line)
{
    if (!m_pic || !m_pic->m_hWnd) return;
    // Column 13 holds the picture path of a product. Nothing is shown for an empty path, for the
    // default picture, or while the selector itself is hidden.
    const CString path = m_list.GetItemText(line, 13);
    if (path.IsEmpty() || path == L"\\images\\ProdDeft.jpg" || !IsWindowVisible()) {
        HidePicture();
        return;
    }
    CRect item, mine;
    m_list.CListCtrl::GetItemRect(line, &item, LVIR_BOUNDS);
    m_list.ClientToScreen(&item);
    GetWindowRect(&mine);
    // Placed in screen coordinates at the selector's right edge, overlapping it by 5 pixels: a
    // line starting at 100 in a window 400 wide puts the picture at 495.
    m_pic->ShowPicture(path, CPoint(item.left + mine.Width() - 5, item.top - 60), 192, 144);
}

void CVelSelectWndEx::HidePicture()
{
    if (m_pic && m_pic->m_hWnd) m_pic->ShowWindow(SW_HIDE);
}

CString CVelSelectWndEx::LineText(int line, const int* cols, int count) const
{
    CString out;
    for (int i = 0; i < count; ++i) {
        if (i) out += L"|";
        out += m_list.GetItemText(line, cols[i]);
    }
    return out;
}

void CVelSelectWndEx::PickHighlighted()
{
    const int count = m_list.GetItemCount();
    // Line -1 stands for all lines. Old ticks are cleared so that in multiple mode only the
    // highlighted line is sent.
    if (count) m_list.SetCheckbox(-1, 0, 0);
    const int sel = m_list.GetCurSel();
    if (sel >= 0) m_list.SetCheckbox(sel, 0, 1);
    Pick();
}

// Sends the ticked lines in multiple mode, or the current line in single mode, falling back to the
// grid's own selection. With no line chosen the window still closes and the owner gets an empty
// text.
void CVelSelectWndEx::Pick()
{
    const PickLayout layout = LayoutOf(m_nListType);
    // A row needs its fields up to the identifier; later ones read as empty.
    const int needCols = layout.idCol;
    std::vector<int> lines;
    if (m_bMulti) {
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            if (m_list.GetCheckbox(i, 0) == 1) lines.push_back(i);
    } else {
        int cur = m_nCurRow >= 0 ? m_nCurRow : m_list.GetCurSel();
        if (cur >= 0 && cur < m_list.GetItemCount()) lines.push_back(cur);
    }
    CString text, id;
    for (int line : lines) {
        // A line made from a short row has no cell for a field the pick needs.
        const CString row = Rows().Row(m_lineRows[static_cast<size_t>(line)]);
        // All rows are checked before anything changes: one short row stops the whole pick, with
        // the window left open and no message sent. A product needs 15 fields, because field 14
        // fills the identifier column 15.
        if (vel::select::RefuseShortRow(row, vel::select::Fields(row).size(), static_cast<size_t>(needCols), L"pick"))
            return;
    }
    for (size_t k = 0; k < lines.size(); ++k) {
        CString one = LineText(lines[k], layout.cols.data(), static_cast<int>(layout.cols.size()));
        if (m_bMulti) {
            // Several rows are joined as "a|b~c|d" without an end mark, whereas a single pick ends
            // in "~" if its layout asks for it.
            if (k) text += L"~";
            text += one;
        } else {
            text = one + (layout.trailingTilde ? L"~" : L"");
        }
        id = m_list.GetItemText(lines[k], layout.idCol);
    }
    // After a multiple pick this is the identifier of the last ticked line; an empty pick keeps
    // the former one.
    if (!lines.empty()) m_strCurID = id;
    // The selector is reset and hidden before the owner is told, so the owner's handler finds it
    // closed and may already fill or open it again. The text pointer is valid only during that
    // call, so the owner must copy what it keeps.
    m_nCurRow = -1;
    ShowWindow(SW_HIDE);
    HidePicture();
    if (m_hOwner)
        ::SendMessage(m_hOwner, MSG_PICK, reinterpret_cast<WPARAM>(static_cast<const wchar_t*>(text)), m_bMulti ? 1 : 0);
}

LRESULT CVelSelectWndEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CVelListCtrlBase::MSG_CLICK: {
        const int line = static_cast<int>(wParam);
        if (line < 0 || line >= m_list.GetItemCount()) return 0;
        bool ticked = false;
        // Ticks matter only in multiple mode; the search ends at the first one found.
        for (int i = 0; m_bMulti && !ticked && i < m_list.GetItemCount(); ++i) ticked = m_list.GetCheckbox(i, 0) == 1;
        if (!m_bMulti) {
            m_nCurRow = line;
            Pick();
        } else if (m_bClickPicks && !ticked) {
            // One row clicked with none ticked is the row wanted.
            m_nCurRow = line;
            m_list.SetCheckbox(line, 0, 1);
            // The owner's handler runs inside this call and may empty or close the list, which is
            // why the grid is tested again before the tick is removed.
            Pick();
            // The tick was the click's only: the list opens again untouched.
            if (m_list.m_hWnd && line < m_list.GetItemCount()) m_list.SetCheckbox(line, 0, 0);
        } else if (m_nListType == 1) {
            ShowLinePicture(line);
        }
        return 0;
    }
    case CVelListCtrlBase::MSG_DBLCLK: {
        const int line = static_cast<int>(wParam);
        if (line < 0 || line >= m_list.GetItemCount()) return 0;
        m_nCurRow = line;
        // Other ticks are dropped, so a double click sends just its own line in both modes.
        m_list.SetCheckbox(-1, 0, 0);
        m_list.SetCheckbox(line, 0, 1);
        Pick();
        return 0;
    }
    case WM_SHOWWINDOW:
        // The picture is a window of its own and has to be hidden along with the selector, whoever
        // hides it.
        if (!wParam) HidePicture();
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CVelSelectWndEx::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (m_btnOK.m_hWnd && id == static_cast<UINT>(m_btnOK.GetDlgCtrlID()) && HIWORD(wParam) == BN_CLICKED) {
        Pick();
        return TRUE;
    }
    if (m_chkAll.m_hWnd && id == static_cast<UINT>(m_chkAll.GetDlgCtrlID())) {
        // Applies to the lines now in the grid only, so rows left out by the search are not
        // picked.
        if (m_list.GetItemCount()) m_list.SetCheckbox(-1, 0, m_chkAll.GetCheck() ? 1 : 0);
        m_list.Invalidate();
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

// Claims the background as erased, since OnPaint and the grid cover it; erasing first would cause
// flicker.
BOOL CVelSelectWndEx::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelSelectWndEx::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The grid covers all but the frame and the button strip; the widget is
    // already buffered, so the frame goes straight on and the grid's area is
    // left out rather than painted twice (image under image, then copied).
    if (m_list.m_hWnd && m_list.IsWindowVisible()) {
        CRect grid;
        m_list.GetWindowRect(&grid);
        ScreenToClient(&grid);
        dc.ExcludeClipRect(&grid);
    }
    const HDC hdc = dc.GetSafeHdc();
    CVelImageMgr* mgr = CVelImageMgr::GetInstance();
    if (m_nListType == 1)
        if (CVelImage* img = mgr->GetImage(L"\\mainframe\\skin\\dialog\\selectwnd_prod.png"); img && img->IsValid())
            img->Draw9grid(hdc, client, CRect(4, 4, 4, 4));
    // Drawn after the product background so that the frame lies on top. A picture that is absent
    // or not valid is simply left out.
    if (CVelImage* img = mgr->GetImage(L"\\images\\main\\edit\\edit_normal.png"); img && img->IsValid())
        img->Draw9grid(hdc, client, CRect(4, 4, 4, 4));
}

void CVelSelectWndEx::OnSize(UINT, int cx, int cy)
{
    // A size message can come while the window is being created, before the grid exists.
    if (!m_list.m_hWnd) return;
    // Multiple mode keeps 30 pixels below the grid. In a window of 300 by 200 the grid ends at
    // 169, the check box starts at 176 and the button covers 230 to 290 across and 173 to 197
    // down.
    CRect grid(0, 0, cx, cy - (m_bMulti ? 30 : 0));
    grid.DeflateRect(1, 1);
    m_list.MoveWindow(&grid);
    ApplyWidths();
    m_chkAll.MoveWindow(10, cy - 24, 50, 16);
    m_btnOK.MoveWindow(cx - 70, cy - 27, 60, 24);
    m_chkAll.ShowWindow(m_bMulti ? SW_SHOW : SW_HIDE);
    m_btnOK.ShowWindow(m_bMulti ? SW_SHOW : SW_HIDE);
}
