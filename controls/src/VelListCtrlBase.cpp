// What both report lists share: records, set-up, hover and click tracking,
// notifications, sorting on a header click, the totals row, the tool tip and
// the picture pop-up, and the painting of rows.
#include "VelListCtrl.h"
#include "VelListRow.h"

#include "HugeBlock.h"
#include "ListPicPopup.h"
#include "ListRowStore.h"
#include "PaintDC.h"
#include "VelHeaderCtrl.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelListSumCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

namespace {
// Lists whose owner holds their repaints (SetRedraw(FALSE)) while it writes a
// row cell by cell; each cell setter would otherwise repaint at once. The
// value tells whether a cell went unpainted, so that letting go repaints the
// list only then (a hold for the totals row alone leaves the rows alone).
std::unordered_map<HWND, bool>& VelListCtrlBaseHeld()
{
    static std::unordered_map<HWND, bool> held;
    return held;
}

// The sum bar of a held list is repainted with the list, when it is let go.
void VelListCtrlBaseRepaintSum(CWnd& sum, HWND list, UINT flags)
{
    // Without RDW_UPDATENOW the bar is only marked for painting, so a run of SetSumText calls on a
    // held list does not paint it each time.
    if (VelListCtrlBaseHeld().count(list)) flags &= ~static_cast<UINT>(RDW_UPDATENOW);
    sum.RedrawWindow(nullptr, nullptr, flags);
}
} // namespace

// --- Record arrays -------------------------------------------------------------

namespace {

// The header in front of every record array. The records begin at first, which is there for its
// address and alignment; the block is allocated larger than the struct to hold them all.
struct RecordBlock {
    size_t count;
    vel::lists::ListRow* owner; // the row whose cells the records were made from
    alignas(tagLISTCTRLDATA) unsigned char first[1];
};

constexpr size_t kRecordsOffset = offsetof(RecordBlock, first);

// Steps back from the first record to its header. It holds only for the pointer VelNewListRecords
// returned; a pointer to a later record of the array would land inside another record.
RecordBlock* BlockOf(const tagLISTCTRLDATA* records)
{
    return reinterpret_cast<RecordBlock*>(reinterpret_cast<unsigned char*>(const_cast<tagLISTCTRLDATA*>(records)) -
                                          kRecordsOffset);
}

// Rows of one list have one size: their arrays come from a free list per
// size, carved from large slabs. The allocator's own search for blocks of a
// few kilobytes among the many small texts freed beside them cost more than
// the rest of filling a list. A slab whose blocks are all free again goes
// back to the system (but one per size, kept for the next rows): kept for
// the life of the process, the rows of every long list once shown stayed
// resident after their window closed.
class RecordPool {
public:
    // Gives a block from the last open slab, a returned block before a fresh one. A size without
    // an open slab gets a new one, and null comes back only if the system refuses the memory.
    void* Take(size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Size& size = m_sizes[bytes];
        if (size.open.empty() && !NewSlab(size, bytes)) return nullptr;
        Slab* slab = size.open.back();
        void* p;
        if (slab->free) {
            p = slab->free;
            // A block given back stores the address of the next free one in its own first bytes,
            // so the free list needs no memory of its own. Whatever the block held there is gone.
            slab->free = *static_cast<void**>(p);
        } else {
            // Fresh blocks in order, touched only when taken.
            p = slab->base + slab->fresh++ * bytes;
        }
        // The slab's first block in use takes it off the count of empty slabs, which Give and
        // Release rely on when deciding what to unmap.
        if (slab->used++ == 0) --size.empty;
        // Open holds only slabs with a block to give. The slab just used is the last one, so a
        // full one can simply be popped.
        if (!slab->free && slab->fresh == slab->count) size.open.pop_back();
        return p;
    }
    void Give(void* p)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Finds the first slab starting above the address; the one before it is the only one that
        // can contain the block. With slabs at 0x1000 and 0x9000, a block at 0x3000 leads to
        // 0x9000 and so back to 0x1000.
        auto at = m_byAddress.upper_bound(static_cast<unsigned char*>(p));
        if (at == m_byAddress.begin()) return; // not ours: kept rather than freed wrongly
        Slab* slab = std::prev(at)->second;
        if (static_cast<unsigned char*>(p) >= slab->base + slab->count * slab->bytes) return;
        Size& size = m_sizes[slab->bytes];
        // Has to be read before the block is linked in, since a slab with a free block no longer
        // looks full. A slab that was full is missing from open and must be put back.
        const bool wasFull = !slab->free && slab->fresh == slab->count;
        *static_cast<void**>(p) = slab->free;
        slab->free = p;
        if (wasFull) size.open.push_back(slab);
        if (--slab->used > 0) return;
        // The first empty slab of a size stays, so that a list dropping and adding a row around a
        // slab's edge does not map and unmap each time. While held, further ones stay as well.
        if (size.empty == 0 || m_holds > 0) {
            ++size.empty;
            return;
        }
        Unmap(size, slab);
    }
    // While held, emptied slabs stay for the rows made next: a list refilled
    // in place writes its new rows into pages already there instead of
    // having the system clear new ones. Letting go returns what is still
    // empty (but one slab per size, as always).
    void Hold()
    {
        // Holds are counted, so they may nest; the slabs are looked through only when the last one
        // ends.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_holds;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_holds == 0 || --m_holds > 0) return;
        // Collected first, because Unmap erases from m_byAddress and would break the loop running
        // over it.
        std::vector<Slab*> empty;
        for (const auto& [base, slab] : m_byAddress)
            if (slab->used == 0) empty.push_back(slab);
        for (Slab* slab : empty) {
            Size& size = m_sizes[slab->bytes];
            // Leaves one empty slab per size. With three of them the count goes from 3 to 2 to 1
            // as two are unmapped, and the third is kept.
            if (size.empty < 2) continue;
            --size.empty;
            Unmap(size, slab);
        }
    }

private:
    struct Slab;
    struct Size;
    void Unmap(Size& size, Slab* slab)
    {
        // The slab must be in open, which holds for any slab without a block in use. The count of
        // empty slabs is left to the caller, since Give has not yet added this one and Release has
        // already taken it off.
        size.open.erase(std::find(size.open.begin(), size.open.end(), slab));
        m_byAddress.erase(slab->base);
        ::munmap(slab->base, slab->length);
        delete slab;
    }
    struct Slab {
        unsigned char* base;
        size_t bytes;     // of a block
        size_t count;     // blocks
        size_t length;    // mapped
        // Blocks from here to count have not been touched yet. The slab is full when this has
        // reached count and the free list is empty.
        size_t fresh = 0; // blocks never taken start here
        size_t used = 0;
        void* free = nullptr; // blocks given back, each holding the next
    };
    struct Size {
        std::vector<Slab*> open; // slabs with a block to take, the one to take from last
        // Counts every slab mapped for this size and does not go down when one is unmapped, so a
        // size that has outgrown the small slabs stays with the large ones.
        int made = 0;
        int empty = 0; // slabs kept without a block taken
    };
    bool NewSlab(Size& size, size_t bytes)
    {
        // Slabs of 2 MB on huge pages where the system has them: a list of
        // 100,000 rows touches a few hundred pages instead of 90,000. The
        // first slabs of a size are small and of plain pages: records made
        // as rows are painted come a page of rows at a time, and a huge page
        // made for them cost a repaint several times its 16 ms.
        const bool small = size.made < kSmallSlabs;
        // At least 16 blocks, however large they are. Blocks of 4,112 bytes give 262,144 / 4,112 =
        // 63 to a small slab; blocks of 32 KB would give 8, so the slab grows to 512 KB instead.
        const size_t perSlab = std::max<size_t>(16, (small ? kSmallSlab : kSlab) / bytes);
        // Mapped on their own: the allocator kept slabs it had placed among
        // other blocks after they were freed.
        const size_t length = (bytes * perSlab + kPage - 1) / kPage * kPage;
        const size_t align = small ? kPage : kSlab;
        // A huge page needs a start on a 2 MB boundary, which mmap does not promise. Mapping align
        // - kPage bytes more makes sure that such a start lies inside; for a small slab the extra
        // is zero.
        void* mapped = ::mmap(nullptr, length + align - kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return false;
        auto* at = static_cast<unsigned char*>(mapped);
        auto* base = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(at) + align - 1) / align * align);
        // The parts before and after the aligned range go straight back to the system. What stays
        // is exactly base and length, which is what Unmap later returns.
        if (base > at) ::munmap(at, static_cast<size_t>(base - at));
        if (base + length < at + length + align - kPage)
            ::munmap(base + length, static_cast<size_t>(at + length + align - kPage - (base + length)));
        // Only advice to the system: the slab works on plain pages too, so the result is not
        // looked at.
        if (!small) ::madvise(base, length, MADV_HUGEPAGE);
        ++size.made;
        auto* slab = new Slab{base, bytes, perSlab, length};
        m_byAddress.emplace(base, slab);
        size.open.push_back(slab);
        // Counted as empty until Take, which asked for it, hands out its first block and takes the
        // count down again.
        ++size.empty;
        return true;
    }
    static constexpr size_t kSlab = 2 * 1024 * 1024;
    static constexpr size_t kSmallSlab = 256 * 1024;
    static constexpr size_t kPage = 4096;
    static constexpr int kSmallSlabs = 8;
    // Guards all that follows. NewSlab and Unmap expect it to be held already and must not lock it
    // themselves, as it is not recursive.
    std::mutex m_mutex;
    int m_holds = 0;
    std::unordered_map<size_t, Size> m_sizes;
    std::map<unsigned char*, Slab*> m_byAddress;
};

RecordPool& Pool()
{
    // Created once and not destroyed at exit, so a list torn down late among other static objects
    // can still give its blocks back.
    static RecordPool* pool = new RecordPool;
    return *pool;
}

size_t BlockBytes(int count)
{
    // Room for at least one record, so a list without columns still gets a valid block. Rounding
    // up to the strictest standard alignment keeps each block aligned when they lie one after
    // another in a slab.
    const size_t raw = kRecordsOffset + sizeof(tagLISTCTRLDATA) * static_cast<size_t>(std::max(count, 1));
    return (raw + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

} // namespace

namespace vel::lists {
void* PoolTake(size_t bytes) { return Pool().Take(bytes); }
// The size is not needed: the slab found from the address knows how large its blocks are.
void PoolGive(void* block, size_t) { Pool().Give(block); }

void SetRecordsOwner(tagLISTCTRLDATA* records, ListRow* owner) { BlockOf(records)->owner = owner; }
ListRow* RecordsOwner(const tagLISTCTRLDATA* records) { return records ? BlockOf(records)->owner : nullptr; }
} // namespace vel::lists

// Held for the life of this object, so it belongs around the whole refill, both the freeing of the
// old rows and the making of the new ones.
CVelListRowReuse::CVelListRowReuse() { Pool().Hold(); }
CVelListRowReuse::~CVelListRowReuse() { Pool().Release(); }

// Builds count records in one pooled block and returns the first. Zero is allowed and gives an
// array of no records, while a negative count gives null. The array goes back through
// VelFreeListRecords, not delete.
tagLISTCTRLDATA* VelNewListRecords(int count)
{
    if (count < 0) return nullptr;
    void* raw = Pool().Take(BlockBytes(count));
    if (!raw) return nullptr;
    auto* block = static_cast<RecordBlock*>(raw);
    block->count = static_cast<size_t>(count);
    block->owner = nullptr;
    auto* records = reinterpret_cast<tagLISTCTRLDATA*>(block->first);
    for (int i = 0; i < count; ++i) new (records + i) tagLISTCTRLDATA;
    return records;
}

int VelListRecordCount(const tagLISTCTRLDATA* records)
{
    return records ? static_cast<int>(BlockOf(records)->count) : 0;
}

void VelFreeListRecords(tagLISTCTRLDATA* records)
{
    if (!records) return;
    RecordBlock* block = BlockOf(records);
    // Records made from a row's cells go with their row.
    if (vel::lists::ListRow* owner = block->owner) {
        // Cleared before the row is freed: should freeing the row bring these records here again,
        // they are then destroyed below rather than sent to the row once more.
        block->owner = nullptr;
        vel::lists::FreeRow(owner);
        return;
    }
    // Read before the block is given back, as the pool writes its link over the start of the
    // block, where the count stands.
    const size_t count = block->count;
    for (size_t i = count; i > 0; --i) records[i - 1].~tagLISTCTRLDATA();
    Pool().Give(block);
}

// --- Set-up ----------------------------------------------------------------------

namespace {

CVelImage* VelListCtrlBaseSkin(const wchar_t* key) { return CVelImageMgr::GetInstance()->GetImage(key); }

bool IsNumberText(const CString& s)
{
    // Digits, points and minus signs only, so "-12.5" counts and "1,234" or "5%" does not.
    // DrawTextW uses this to decide whether the text may be read as a number.
    if (s.IsEmpty()) return false;
    for (int i = 0; i < s.GetLength(); ++i) {
        const wchar_t c = s[i];
        if (!((c >= L'0' && c <= L'9') || c == L'.' || c == L'-')) return false;
    }
    return true;
}

} // namespace

CVelListCtrlBase::CVelListCtrlBase()
    : m_header(std::make_unique<CVelHeaderCtrl>()), m_sum(std::make_unique<CVelListSumCtrl>()),
      m_picDlg(vel::lists::MakePicPopup())
{
    // A negative or zero height elsewhere would be read differently by GDI; 12 here matches the
    // 12-pixel lines that DrawTextW and DrawWrapped reckon with. The two fonts differ only in the
    // underline.
    m_fontLink.CreateFont(12, 0, 0, 0, 400, FALSE, TRUE, 0, GB2312_CHARSET, 0, 0, 0, 0, L"宋体");
    m_fontNormal.CreateFont(12, 0, 0, 0, 400, FALSE, FALSE, 0, GB2312_CHARSET, 0, 0, 0, 0, L"宋体");
    m_pItemOver = VelListCtrlBaseSkin(L"\\mainframe\\skin\\AppStore\\App_itemOver.bmp");
    m_pPointLine = VelListCtrlBaseSkin(L"\\mainframe\\skin\\AppStore\\pointLine.png");
    m_pAdded = VelListCtrlBaseSkin(L"\\mainframe\\skin\\AppStore\\added.png");
    m_pCheckBox = VelListCtrlBaseSkin(L"\\images\\main\\btn\\ChexBox.png");
    m_pBarUp = VelListCtrlBaseSkin(L"\\images\\main\\scrollbar\\verbar_up.bmp");
    m_pBar = VelListCtrlBaseSkin(L"\\images\\main\\scrollbar\\verbar.bmp");
    m_pBarDown = VelListCtrlBaseSkin(L"\\images\\main\\scrollbar\\verbar_down.bmp");
    // The list view sends these notifications to its parent; the reflected mapping brings them
    // back to the list, which handles them and tells the parent through its own messages.
    MapReflectNotify(NM_CLICK, &CVelListCtrlBase::OnClick);
    MapReflectNotify(NM_DBLCLK, &CVelListCtrlBase::OnDblClick);
    MapReflectNotify(LVN_COLUMNCLICK, &CVelListCtrlBase::OnColumnClick);
    MapMessage(MSG_PAGE_SHOWN, &CVelListCtrlBase::OnPageShown);
}

CVelListCtrlBase::~CVelListCtrlBase()
{
    // The window goes first (its destroy handler frees the rows), the owned windows after it.
    m_fontLink.DeleteObject();
    m_fontNormal.DeleteObject();
    if (m_picDlg && m_picDlg->m_hWnd) m_picDlg->DestroyWindow();
    if (m_tip.m_hWnd) m_tip.DestroyWindow();
    if (m_sum && m_sum->m_hWnd) m_sum->DestroyWindow();
    // The header window belongs to the list view, so it is only detached from the object here, not
    // destroyed.
    if (m_header && m_header->m_hWnd) m_header->UnsubclassWindow();
}

CWnd* CVelListCtrlBase::GetSumWnd() const { return m_sum && m_sum->m_hWnd ? m_sum.get() : nullptr; }

CString CVelListCtrlBase::GetSumText(int col) const
{
    if (!m_sum) return CString();
    // Looks for the column where a total begins. A column merely covered by a wider total gives an
    // empty text.
    for (const CVelListSumCtrl::Cell& cell : m_sum->Cells())
        if (cell.nFirstCol == col) return cell.strText;
    return CString();
}

void CVelListCtrlBase::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    // Owner drawing is what brings MeasureItem and DrawItem into play. The header starts hidden
    // and appears through SetHeaderShow.
    ModifyStyle(0, LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER | WS_TABSTOP);
    CListCtrl::SetExtendedStyle(CListCtrl::GetExtendedStyle() | LVS_EX_TRACKSELECT);
    SubclassHeaderControl();
}

void CVelListCtrlBase::SubclassHeaderControl()
{
    // Called both at set-up and from SetHeaderShow, because the header need not exist the first
    // time. The flag keeps the same window from being subclassed twice.
    if (m_bHeaderSubclassed) return;
    CHeaderCtrl* header = GetHeaderCtrl();
    if (!header || !header->m_hWnd) return;
    if (m_header->SubclassWindow(header->m_hWnd)) m_bHeaderSubclassed = 1;
}

void CVelListCtrlBase::SetHeaderShow(int show, int height)
{
    m_bHeaderShow = show;
    if (show) {
        SubclassHeaderControl();
        m_header->SetHeight(height);
        // ModifyStyle returns zero when nothing changed, which here means that the header was
        // already visible. No style change then makes the list lay itself out, so the message
        // below does.
        if (!ModifyStyle(LVS_NOCOLUMNHEADER, 0)) {
            // Already shown: the list lays its header out again at the new height.
            CRect rc;
            GetWindowRect(&rc);
            WINDOWPOS pos{m_hWnd, nullptr, 0, 0, rc.Width(), rc.Height(),
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER};
            SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
        }
    } else {
        ModifyStyle(0, LVS_NOCOLUMNHEADER);
    }
}

void CVelListCtrlBase::SetSumShow(int show, int height)
{
    // The sum window is made on first use. If that fails the flag stays 0, and PlaceSumCtrl finds
    // no window and does nothing.
    const BOOL made = m_sum->m_hWnd || m_sum->CreateFor(this);
    m_bSumShow = made ? show : 0;
    m_nSumHeight = height;
    if (!show && m_sum->m_hWnd) {
        m_sum->SetVisibleFlag(0);
        m_sum->ShowWindow(SW_HIDE);
    }
    PlaceSumCtrl();
}

void CVelListCtrlBase::HideSumCtrl(int hide)
{
    if (!m_sum->m_hWnd) return;
    m_sum->SetVisibleFlag(hide ? 0 : 1);
    m_sum->ShowWindow(hide ? SW_HIDE : SW_SHOWNOACTIVATE);
    m_bSumShow = hide ? 0 : 1;
}

void CVelListCtrlBase::SetSumFont(CFont* pFont)
{
    if (!m_sum->m_hWnd || !pFont) return;
    m_sum->SetSumFont(pFont);
}

void CVelListCtrlBase::SetSumText(int col, CString text, COLORREF colour, int lastCol, int format)
{
    CHeaderCtrl* header = GetHeaderCtrl();
    if (!header || !m_sum->m_hWnd) return;
    CRect first, last;
    header->GetItemRect(col, &first);
    last = first;
    // A lastCol of 0 means a total over one column. With col 2 and lastCol 4 the cell starts at
    // the left of column 2 and reaches the right edge of column 4.
    if (lastCol) header->GetItemRect(lastCol, &last);
    CVelListSumCtrl::Cell cell;
    cell.nFirstCol = col;
    cell.nLastCol = lastCol;
    cell.nLeft = first.left;
    cell.nWidth = last.right - first.left;
    cell.strText = text;
    cell.crText = colour;
    cell.nFormat = static_cast<unsigned>(format);
    m_sum->AddCell(cell);
    VelListCtrlBaseRepaintSum(*m_sum, m_hWnd, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CVelListCtrlBase::ClearSumList()
{
    if (!m_sum->m_hWnd) return;
    m_sum->RemoveAllCells();
    VelListCtrlBaseRepaintSum(*m_sum, m_hWnd, RDW_INVALIDATE | RDW_UPDATENOW);
}

BOOL CVelListCtrlBase::SetColumnWidth(int col, int width)
{
    const BOOL r = CListCtrl::SetColumnWidth(col, width & 0xFFFF);
    CHeaderCtrl* header = GetHeaderCtrl();
    // The totals are laid out afresh only when the last column's width is set, once for a caller
    // going through the columns from left to right. Code that changes an earlier column has to set
    // the last one afterwards for the totals to follow.
    if (header && m_sum->m_hWnd && col == header->GetItemCount() - 1) {
        std::list<CVelListSumCtrl::Cell> cells = m_sum->Cells();
        for (CVelListSumCtrl::Cell& cell : cells) {
            CRect first, last;
            header->GetItemRect(cell.nFirstCol, &first);
            last = first;
            if (cell.nLastCol) header->GetItemRect(cell.nLastCol, &last);
            cell.nLeft = first.left;
            cell.nWidth = last.right - first.left;
        }
        m_sum->ReplaceCells(cells);
    }
    return r;
}

void CVelListCtrlBase::SetItemHeight(unsigned height)
{
    m_nItemHeight = height;
    CRect rc;
    GetWindowRect(&rc);
    WINDOWPOS pos{m_hWnd, nullptr, 0, 0, rc.Width(), rc.Height(),
                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER};
    // An owner-drawn list view asks for its row height again when it gets this message. The size
    // is unchanged; without the message the new height would not reach MeasureItem.
    SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void CVelListCtrlBase::SetShowProdPic(int col, int enable)
{
    m_nPicCol = col;
    m_bPic = enable;
    // The pop-up window is created the first time pictures are switched on. Later calls change the
    // column and the flag alone.
    if (col >= 0 && enable && m_picDlg && !m_picDlg->m_hWnd) vel::lists::CreatePicPopup(m_picDlg.get(), this);
}

void CVelListCtrlBase::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    // With no height set the rows are 28 pixels high.
    mis->itemHeight = m_nItemHeight ? m_nItemHeight : 28;
}

// --- Rows and cells ----------------------------------------------------------------

int CVelListCtrlBase::ColumnCount() const
{
    // Once subclassed, the header object can be asked directly; before that the list view has to
    // be asked for its header.
    if (m_bHeaderSubclassed && m_header->m_hWnd) return m_header->GetItemCount();
    CHeaderCtrl* header = GetHeaderCtrl();
    return header ? header->GetItemCount() : 0;
}

bool CVelListCtrlBase::InRange(int row, int col) const
{
    return row >= 0 && row < RowCount() && col >= 0 && col < ColumnCount();
}

tagLISTCTRLDATA* CVelListCtrlBase::Cell(int row, int col) const
{
    // The way most code here reaches a cell. It goes through RowRecords, which can make the
    // records of a row that had none, so code that runs over many rows should not use it just to
    // read.
    if (row < 0 || row >= RowCount() || col < 0) return nullptr;
    tagLISTCTRLDATA* records = RowRecords(row);
    // A row made before a column was added has no record for it.
    if (!records || col >= VelListRecordCount(records)) return nullptr;
    return records + col;
}

int CVelListCtrlBase::CheckState(int row, int col)
{
    tagLISTCTRLDATA* cell = Cell(row, col);
    return cell ? cell->nCheck : -1;
}

bool CVelListCtrlBase::SetCheckState(int row, int col, int state)
{
    tagLISTCTRLDATA* cell = Cell(row, col);
    if (!cell) return false;
    cell->nCheck = state;
    return true;
}

int CVelListCtrlBase::GetCheckbox(int row, int col)
{
    if (row < 0 || row >= RowCount()) return -1;
    return CheckState(row, col);
}

int CVelListCtrlBase::SetCheckbox(int row, int col, int state)
{
    if (state != 0 && state != 1) return 0;
    // Row -1 means the whole column. Only rows that accepted the state are repainted, and a row
    // without such a cell is passed over.
    if (row == -1) {
        const int rows = RowCount();
        for (int r = 0; r < rows; ++r)
            if (SetCheckState(r, col, state)) UpdateSubItem(r, col);
        return 1;
    }
    if (row >= 0 && row < RowCount() && SetCheckState(row, col, state)) UpdateSubItem(row, col);
    return 1;
}

int CVelListCtrlBase::SetItemColor(int row, COLORREF backColour, COLORREF textColour)
{
    // The record of column 0 speaks for the whole row: DrawItem takes the row's ground from it. A
    // colour of -1 goes back to the list's default.
    tagLISTCTRLDATA* first = Cell(row, 0);
    if (!first) return 0;
    first->crBack = backColour == static_cast<COLORREF>(-1) ? m_crDefBack : backColour;
    first->crText = textColour == static_cast<COLORREF>(-1) ? m_crDefText : textColour;
    UpdateSubItem(row, -1);
    return 1;
}

void CVelListCtrlBase::SetColSpan(int row, int first, int last)
{
    if (last < first) return;
    // The list gets the chance to note the span in its own compact form first. Only if it declines
    // are the row's records fetched and written.
    if (KeepColSpan(row, first, last)) return;
    tagLISTCTRLDATA* records = row >= 0 && row < RowCount() ? RowRecords(row) : nullptr;
    if (!records || first < 0 || last >= VelListRecordCount(records)) return;
    for (int c = first; c <= last; ++c) {
        // Despite the name, the columns are stacked as strips, one below the other, in the place
        // of the first. For columns 2 to 4 each gets a count of 3 and the indexes 0, 1 and 2.
        records[c].bStacked = 1;
        records[c].nStackCount = last - first + 1;
        records[c].nStackIndex = c - first;
    }
}

void CVelListCtrlBase::UpdateSubItem(int row, int col)
{
    if (row < 0 || row >= RowCount() || col < -1 || col >= ColumnCount()) return;
    // While the owner holds repaints, the cell is only noted as unpainted, and WM_SETREDRAW
    // repaints the whole list once at the end.
    if (auto held = VelListCtrlBaseHeld().find(m_hWnd); held != VelListCtrlBaseHeld().end()) {
        held->second = true;
        return;
    }
    // A row out of sight has nothing to repaint (a list being filled asks for many).
    const int top = GetTopIndex();
    // One row more than a page is let through, for the row cut off at the bottom edge.
    if (row < top || row > top + GetCountPerPage() + 1) return;
    CRect rc;
    if (col == -1) CListCtrl::GetItemRect(row, &rc, LVIR_BOUNDS);
    else GetSubItemRect(row, col, LVIR_BOUNDS, rc);
    InvalidateRect(&rc, FALSE);
    // Paints at once instead of waiting for the next paint message. Callers therefore have to set
    // the hover or click state before they call this, or the old look would be drawn again.
    UpdateWindow();
}

void CVelListCtrlBase::RepaintRow(int row)
{
    if (row >= 0 && row < RowCount()) UpdateSubItem(row, -1);
}

BOOL CVelListCtrlBase::GetSubItemRect(int row, int col, int area, CRect& rect)
{
    if (!InRange(row, col)) return FALSE;
    tagLISTCTRLDATA* cell = Cell(row, col);
    if (cell && cell->bStacked && cell->nStackIndex >= 0) {
        const int count = std::max(1, cell->nStackCount);
        CRect first;
        const BOOL r = CListCtrl::GetSubItemRect(row, col - cell->nStackIndex, LVIR_BOUNDS, first);
        // Each strip is an equal share of the row, measured in the first column of the stack. In a
        // row 60 high with three strips, index 1 runs from 20 to 40 below the row's top.
        const int strip = first.Height() / count;
        rect = first;
        rect.top = first.top + strip * cell->nStackIndex;
        rect.bottom = rect.top + strip;
        return r;
    }
    const BOOL r = CListCtrl::GetSubItemRect(row, col, area, rect);
    if (col == 0) {
        // Column 0 spans the row: it ends where the next visible column starts.
        const int cols = ColumnCount();
        for (int c = 1; c < cols; ++c) {
            CRect next;
            CListCtrl::GetSubItemRect(row, c, LVIR_BOUNDS, next);
            // A column whose edges both lie at or left of zero cannot bound column 0, so the
            // search goes on to the next.
            if (next.left > 0 || next.right > 0) {
                rect.right = next.left;
                break;
            }
        }
    }
    return r;
}

BOOL CVelListCtrlBase::SetItemState(int row, UINT state, UINT mask)
{
    // DrawItem shows a selected row only while no row is hovered, so clearing the hover makes a
    // selection set by code visible.
    m_nHoverRow = -1;
    return CListCtrl::SetItemState(row, state, mask);
}

int CVelListCtrlBase::GetCurSel() { return GetNextItem(-1, LVNI_SELECTED); }

int CVelListCtrlBase::GetRealWidth()
{
    CRect rc;
    GetClientRect(&rc);
    // Leaves out 16 pixels, the width of the decorative bar that OnPaint draws.
    return rc.Width() - 16;
}

const CVelListCtrlBase::PaintColumn* CVelListCtrlBase::PaintingColumn(int col) const
{
    // Answers only during a paint. Every cell asks for its column's caption and format, so the
    // header is read once at the first question and kept until OnPaint ends; outside a paint the
    // callers ask the header itself.
    if (m_nPainting <= 0 || col < 0) return nullptr;
    if (m_paintColumns.empty()) {
        CHeaderCtrl* header = GetHeaderCtrl();
        const int count = header ? header->GetItemCount() : 0;
        m_paintColumns.resize(static_cast<size_t>(std::max(0, count)));
        for (int c = 0; c < count; ++c) {
            wchar_t text[161] = {0};
            HDITEM item{};
            item.mask = HDI_TEXT | HDI_FORMAT | HDI_IMAGE;
            item.pszText = text;
            item.cchTextMax = 160;
            PaintColumn& pc = m_paintColumns[static_cast<size_t>(c)];
            // A column that could not be read is remembered as such, so HeaderItem reports failure
            // without asking again.
            pc.read = header->GetItem(c, &item) != FALSE;
            pc.text = text;
            pc.format = item.fmt;
            pc.image = item.iImage;
        }
    }
    return col < static_cast<int>(m_paintColumns.size()) ? &m_paintColumns[static_cast<size_t>(col)] : nullptr;
}

CString CVelListCtrlBase::HeaderText(int col) const
{
    if (const PaintColumn* pc = PaintingColumn(col)) return pc->text;
    CHeaderCtrl* header = GetHeaderCtrl();
    if (!header) return CString();
    wchar_t text[161] = {0};
    HDITEM item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 160;
    header->GetItem(col, &item);
    return CString(text);
}

bool CVelListCtrlBase::HeaderItem(int col, int* format, int* image) const
{
    if (const PaintColumn* pc = PaintingColumn(col)) {
        // Keeps the answer the same as without the stored columns: a failed read returns false and
        // leaves the caller's values alone.
        if (!pc->read) return false;
        if (format) *format = pc->format;
        if (image) *image = pc->image;
        return true;
    }
    CHeaderCtrl* header = GetHeaderCtrl();
    HDITEM item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    if (!header || !header->GetItem(col, &item)) return false;
    if (format) *format = item.fmt;
    if (image) *image = item.iImage;
    return true;
}

// --- Messages ------------------------------------------------------------------

LRESULT CVelListCtrlBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCPAINT) {
        OnNcPaint();
        return 0;
    }
    // Handled here in full and not passed on, so the list view itself goes on painting when
    // Windows asks it to. What a hold stops is the immediate repaint in UpdateSubItem and in the
    // sum bar.
    if (message == WM_SETREDRAW) {
        if (wParam) {
            const auto held = VelListCtrlBaseHeld().find(m_hWnd);
            if (held != VelListCtrlBaseHeld().end()) {
                const bool unpainted = held->second;
                VelListCtrlBaseHeld().erase(held);
                if (unpainted) Invalidate(FALSE);
            }
        } else {
            // Holds are not counted: a second FALSE leaves the entry and its unpainted mark as
            // they are, and one TRUE ends them all.
            VelListCtrlBaseHeld().emplace(m_hWnd, false);
        }
        return 0;
    }
    // Windows may give the same handle to a later window, which would otherwise begin its life
    // held.
    if (message == WM_DESTROY) VelListCtrlBaseHeld().erase(m_hWnd);
    return CListCtrl::WindowProc(message, wParam, lParam);
}

BOOL CVelListCtrlBase::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A child's command goes on to the list's parent.
    if (wParam < 0x10000 && GetParent()) return static_cast<BOOL>(GetParent()->SendMessage(WM_COMMAND, wParam, lParam));
    // Reached by a command with a notification code in its high word, or when the list has no
    // parent.
    return CListCtrl::OnCommand(wParam, lParam);
}

BOOL CVelListCtrlBase::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && (hdr->code == HDN_BEGINTRACK || hdr->code == HDN_DIVIDERDBLCLICK)) {
        // Users do not resize the columns.
        *pResult = 1;
        return TRUE;
    }
    return CListCtrl::OnNotify(wParam, lParam, pResult);
}

LRESULT CVelListCtrlBase::OnPageShown(WPARAM, LPARAM)
{
    if (m_sum && m_sum->m_hWnd) m_sum->SendMessage(CVelListSumCtrl::MSG_SHOW, 0, 0);
    return 1;
}

void CVelListCtrlBase::OnSize(UINT nType, int cx, int cy)
{
    CListCtrl::OnSize(nType, cx, cy);
    PlaceSumCtrl();
}

void CVelListCtrlBase::PlaceSumCtrl()
{
    if (!m_sum->m_hWnd) return;
    CRect rc;
    GetWindowRect(&rc);
    // The bar is a window of its own placed in screen coordinates, under the list and overlapping
    // it by one pixel. A list lower than the bar counts as having no room for it.
    if (rc.Height() >= m_nSumHeight && m_bSumShow) {
        ::SetWindowPos(m_sum->m_hWnd, HWND_NOTOPMOST, rc.left, rc.bottom - 1, rc.Width(), m_nSumHeight, SWP_NOACTIVATE);
    } else {
        m_sum->SetWindowPos(nullptr, -rc.left, -rc.bottom, rc.Width(), m_nSumHeight, SWP_NOACTIVATE | SWP_NOZORDER);
    }
}

void CVelListCtrlBase::OnDestroy()
{
    // The rows go before the base class handles the message, while the window still exists.
    FreeAllRows();
    CListCtrl::OnDestroy();
}

int CVelListCtrlBase::RowAt(CPoint point)
{
    const int top = std::max(0, GetTopIndex());
    // Looks only at rows in sight; end is one past the last row tried. With row 10 on top and 5 to
    // a page, rows 10 to 16 are tested, which includes one cut off at the bottom.
    const int end = std::min(RowCount(), top + GetCountPerPage() + 2);
    for (int r = top; r < end; ++r) {
        CRect rc;
        if (CListCtrl::GetItemRect(r, &rc, LVIR_BOUNDS) && rc.PtInRect(point)) return r;
    }
    return -1;
}

int CVelListCtrlBase::ColumnAt(int row, CPoint point)
{
    const int cols = ColumnCount();
    for (int c = 0; c < cols; ++c) {
        CRect rc;
        // Uses this class's own rectangles, so stacked columns, which share their horizontal
        // place, are told apart by the height of the point.
        if (GetSubItemRect(row, c, LVIR_BOUNDS, rc) && rc.PtInRect(point)) return c;
    }
    return -1;
}

void CVelListCtrlBase::OnMouseMove(UINT nFlags, CPoint point)
{
    // Windows reports the mouse leaving once per request. OnMouseLeave clears the flag, and the
    // next move asks again.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
        m_bTracking = TrackMouseEvent(&tme) ? 1 : 0;
    }
    m_bLinkHover = 0;
    m_nBtnState = 0;
    m_nCheckState = 0;
    m_ptLast = point;
    const int row = RowAt(point);
    if (row < 0) {
        CListCtrl::OnMouseMove(nFlags, point);
        return;
    }
    if (!RowRecords(row)) return;
    const int col = ColumnAt(row, point);
    if (tagLISTCTRLDATA* cell = col >= 0 ? Cell(row, col) : nullptr) {
        // Check box, link, button: the same order as in DoPaint, so a cell with several kinds
        // reacts as the one that is drawn.
        if (cell->nCheck != -1) {
            m_nCheckState = 1;
        } else if (cell->nLink != -1) {
            m_bLinkHover = 1;
            ::SetCursor(LoadCursor(nullptr, IDC_HAND));
            if (m_nHoverCol >= 0 && m_nHoverRow >= 0) UpdateSubItem(m_nHoverRow, m_nHoverCol);
        } else if (cell->nButton != -1) {
            m_nBtnState = 1;
            ::SetCursor(LoadCursor(nullptr, IDC_HAND));
        }
    }
    if (col != m_nHoverCol && m_nHoverCol != -1) {
        UpdateSubItem(row, col >= 0 ? col : m_nHoverCol);
        // The timer closes the tool tip of the cell just left. PreTranslateMessage then makes a
        // new one for the cell now under the mouse.
        SetTimer(TIMER_TIP, 10, nullptr);
    }
    m_nHoverCol = col;
    if (row != m_nHoverRow) {
        SetTimer(TIMER_TIP, 10, nullptr);
        const int old = m_nHoverRow;
        // Set before either repaint, since these draw immediately and DrawItem compares against
        // it. The old row may be -1, which RepaintRow ignores.
        m_nHoverRow = row;
        RepaintRow(old);
        RepaintRow(row);
    } else if (col >= 0) {
        // Moving within one row can still change the look of a link, a button or a check box, so
        // that cell is redrawn.
        UpdateSubItem(row, col);
    }
    CListCtrl::OnMouseMove(nFlags, point);
}

void CVelListCtrlBase::OnMouseLeave()
{
    m_bTracking = 0;
    m_bLinkHover = 0;
    m_nBtnState = 0;
    const int old = m_nHoverRow;
    m_nHoverRow = -1;
    RepaintRow(old);
    HidePicture();
    CListCtrl::OnMouseLeave();
}

void CVelListCtrlBase::ResetHover()
{
    // The remembered row numbers mean nothing once the rows are gone, and would light up unrelated
    // new ones.
    m_nClickRow = m_nHoverRow = m_nHoverCol = -1;
    m_bLinkHover = m_nBtnState = m_nCheckState = 0;
}

void CVelListCtrlBase::SendClick(int row, int col, bool activeCell)
{
    // The row travels in wParam and the column in lParam. Check boxes, links and buttons use the
    // active message, other cells the plain one.
    if (CWnd* parent = GetParent()) parent->SendMessage(activeCell ? MSG_CLICK_ACTIVE : MSG_CLICK, row, col);
}

void CVelListCtrlBase::SendDblClick(int row, int col)
{
    if (CWnd* parent = GetParent()) parent->SendMessage(MSG_DBLCLK, row, col);
}

void CVelListCtrlBase::OnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* nm = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    *pResult = 0;
    const int row = nm->iItem;
    if (row < 0 || row >= RowCount() || !RowRecords(row)) return;
    // Worked out from the last mouse position, because the notification does not tell stacked
    // columns apart. Its own column serves only when no cell contains the point.
    int col = ColumnAt(row, m_ptLast);
    if (col < 0) col = nm->iSubItem;
    if (row != m_nClickRow) {
        const int old = m_nClickRow;
        m_nClickRow = row;
        RepaintRow(old);
        RepaintRow(row);
    }
    tagLISTCTRLDATA* cell = Cell(row, col);
    if (cell && cell->nCheck != -1) {
        // Through the list's own setter: a list of rows made when shown
        // keeps a ticked row, which it would otherwise drop and make afresh.
        SetCheckState(row, col, cell->nCheck ? 0 : 1);
        m_nCheckState = 2;
        UpdateSubItem(row, col);
        SendClick(row, col, true);
    } else if (cell && cell->nLink != -1) {
        if (RepaintsLinkOnClick()) UpdateSubItem(row, col);
        SendClick(row, col, true);
    } else if (cell && cell->nButton != -1) {
        m_nBtnState = 2;
        UpdateSubItem(row, col);
        SendClick(row, col, true);
    } else {
        SendClick(row, col, false);
    }
    // The parent was told of the click through SendMessage and may have closed the list in answer,
    // so nothing of it may be touched before this test.
    if (!IsWindow()) return;
    // Fetched again, as the parent may have changed or replaced the rows while it handled the
    // click; the earlier cell pointer may no longer hold.
    tagLISTCTRLDATA* picCell = Cell(row, col);
    if (m_bPic && m_nPicCol >= 0 && picCell && picCell->nImage != -1 && m_picDlg && m_picDlg->m_hWnd) ShowPicture(row);
    else HidePicture();
}

void CVelListCtrlBase::OnDblClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* nm = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    *pResult = 0;
    SendDblClick(nm->iItem, nm->iSubItem);
}

void CVelListCtrlBase::ShowPicture(int row)
{
    if (!m_picDlg || !m_picDlg->m_hWnd) return;
    // The selected row decides, not the one passed in, and without a selection nothing is shown.
    row = GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    tagLISTCTRLDATA* cell = Cell(row, m_nPicCol);
    const CString path = cell ? cell->strImage : CString();
    if (path.IsEmpty() || path.Find(L"ProdDeft") >= 0) {
        HidePicture();
        return;
    }
    CPoint pos;
    CListCtrl::GetItemPosition(row, &pos);
    ClientToScreen(&pos);
    CRect cellRect;
    GetSubItemRect(row, m_nPicCol, LVIR_BOUNDS, cellRect);
    int x = pos.x + cellRect.left - 5;
    const int y = pos.y + static_cast<int>(m_nItemHeight) / 2 - 195;
    int direction = 0;
    // The pop-up normally stands to the left of the cell. With the row at 300 and the cell's left
    // edge at 200, x is 300 + 200 - 5 = 495, too near the screen's left side, so it moves to the
    // right of the cell and direction becomes 1.
    if (x <= 520) {
        x = pos.x + cellRect.right + 5;
        direction = 1;
    }
    vel::lists::ShowPicPopup(m_picDlg.get(), path, CPoint(x, y), direction);
}

void CVelListCtrlBase::HidePicture()
{
    if (m_picDlg && m_picDlg->m_hWnd) m_picDlg->ShowWindow(SW_HIDE);
}

BOOL CVelListCtrlBase::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_UP || pMsg->wParam == VK_DOWN) {
            // This runs before the list view sees the key, so sel is the row the arrow starts
            // from. Giving it the focus and the selection mark makes the step go from the selected
            // row, and clearing the hover lets the selection show.
            const int sel = GetNextItem(-1, LVNI_SELECTED);
            if (sel >= 0) {
                EnsureVisible(sel, FALSE);
                CListCtrl::SetItemState(sel, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                SetSelectionMark(sel);
                m_nHoverRow = -1;
            }
        }
        return CListCtrl::PreTranslateMessage(pMsg);
    }
    if (m_tip.m_hWnd) {
        m_tip.RelayEvent(pMsg);
    } else if (m_nHoverRow >= 0 && m_nHoverCol >= 0) {
        tagLISTCTRLDATA* cell = Cell(m_nHoverRow, m_nHoverCol);
        // A picture cell has no tip. Other cells offer their full text, which helps where painting
        // shortened it.
        const CString text = cell && cell->nImage != -1 ? CString() : CellText(m_nHoverRow, m_nHoverCol);
        if (!text.IsEmpty() && text != L" " && m_tip.Create(this)) {
            m_tip.AddTool(this, text);
            m_tip.SetMaxTipWidth(400);
            m_tip.UpdateTipText(text, this);
            m_tip.Activate(TRUE);
        }
    }
    return CListCtrl::PreTranslateMessage(pMsg);
}

void CVelListCtrlBase::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_TIP) {
        // A window timer repeats until it is killed; this one is meant to act once for each change
        // of cell.
        KillTimer(TIMER_TIP);
        if (m_tip.m_hWnd) m_tip.DestroyWindow();
    }
    CListCtrl::OnTimer(nIDEvent);
}

// --- Sorting ---------------------------------------------------------------------

void CVelListCtrlBase::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    SortOnHeaderClick(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
}

void CVelListCtrlBase::SortOnHeaderClick(int clicked)
{
    if (!m_bSort || RowCount() == 0) return;
    CHeaderCtrl* header = GetHeaderCtrl();
    if (!header) return;
    HCURSOR old = ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    int image = -1;
    HeaderItem(clicked, nullptr, &image);
    // The row number column shows positions, not data, so there is nothing to sort by.
    if (image == MARK_ROWNUMBER) {
        ::SetCursor(old);
        return;
    }
    int col = clicked;
    if (image == 0) {
        // The group's sort column: leftwards first, then rightwards, while the caption is the same.
        const CString text = HeaderText(clicked);
        int found = -1;
        // Suppose columns 3 to 5 share a caption, 5 carries the sort mark and 3 is clicked. This
        // loop stops at column 2, whose caption differs, and the next one goes right and finds 5.
        // If neither finds a mark, the clicked column is used.
        for (int c = clicked; c >= 0 && HeaderText(c) == text; --c) {
            int img = -1;
            HeaderItem(c, nullptr, &img);
            if (img == MARK_SORTCOLUMN) {
                found = c;
                break;
            }
        }
        for (int c = clicked; found < 0 && c < header->GetItemCount() && HeaderText(c) == text; ++c) {
            int img = -1;
            HeaderItem(c, nullptr, &img);
            if (img == MARK_SORTCOLUMN) found = c;
        }
        if (found >= 0) col = found;
    }
    // A property not set yet reads as 0, so before any sort the stored column and the direction
    // are both 0. Clicking the stored column flips the direction, and another column takes over
    // the one in force.
    const int stored = static_cast<int>(reinterpret_cast<intptr_t>(GetProp(L"SORT_COLUMN")));
    int direction = static_cast<int>(reinterpret_cast<intptr_t>(GetProp(L"SORT_DIRECTION")));
    if (col == stored) {
        direction = direction ? 0 : 1;
        SetProp(L"SORT_DIRECTION", reinterpret_cast<HANDLE>(static_cast<intptr_t>(direction)));
    }
    SetProp(L"SORT_COLUMN", reinterpret_cast<HANDLE>(static_cast<intptr_t>(col)));

    HDITEM item{};
    item.mask = HDI_FORMAT;
    if (col != stored) {
        // The format is read before it is changed, so the column's alignment and other bits
        // survive when only the arrow is taken away.
        header->GetItem(stored, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        header->SetItem(stored, &item);
    }
    header->GetItem(col, &item);
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    item.fmt |= direction == 1 ? HDF_SORTUP : HDF_SORTDOWN;
    header->SetItem(col, &item);
    header->Invalidate();

    const int selected = GetNextItem(-1, LVNI_SELECTED);
    SortRows(col, direction);
    if (selected >= 0) {
        m_nHoverRow = -1;
        CListCtrl::SetItemState(selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetSelectionMark(selected);
    }
    ::SetCursor(old);
}

// --- Painting ------------------------------------------------------------------

BOOL CVelListCtrlBase::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelListCtrlBase::DrawItem(LPDRAWITEMSTRUCT dis)
{
    const int row = static_cast<int>(dis->itemID);
    CDC* target = CDC::FromHandle(dis->hDC);
    CRect rect(dis->rcItem);
    // An editor a parent placed over a cell is never painted over.
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        wchar_t cls[16] = {0};
        ::GetClassName(child->m_hWnd, cls, 16);
        if (wcscmp(cls, L"Edit") != 0) continue;
        if (child->IsWindowVisible()) {
            CRect edit;
            child->GetWindowRect(&edit);
            ScreenToClient(&edit);
            if (edit.bottom >= rect.top && edit.top <= rect.bottom && edit.right >= rect.left && edit.left <= rect.right)
                target->ExcludeClipRect(&edit);
        }
        break;
    }
    // Straight onto the target, which is already off-screen while a window
    // paints: a surface of its own for every row cost most of a page's repaint.
    const int saved = target->SaveDC();
    target->IntersectClipRect(&rect);
    target->SetBkMode(TRANSPARENT);
    CDC* dc = target;
    tagLISTCTRLDATA* first = Cell(row, 0);
    const COLORREF back = first ? first->crBack : m_crDefBack;
    // The hover colour is the row's ground with 15 less blue, wrapping at 256: 255 becomes 240,
    // while 10 becomes 251. The wrap keeps the value within a byte.
    const COLORREF hover = RGB(GetRValue(back), GetGValue(back), (GetBValue(back) + 256 - 15) % 256);
    const bool isDefault = back == m_crDefBack;
    // The order sets the priority: the clicked row, then the hovered or selected one, then the
    // plain ground. A row with a colour of its own gets a shade of that colour rather than the
    // list's highlight.
    if (row == m_nClickRow) {
        if (!isDefault) dc->FillSolidRect(&rect, hover);
        else if (m_nItemHeight >= 1 && m_nItemHeight <= 20) dc->FillSolidRect(&rect, m_crSelect);
        else {
            // The picture is drawn over the ground an off-screen row started from.
            dc->FillSolidRect(&rect, RGB(248, 249, 254));
            m_pItemOver->Draw9grid(dc->GetSafeHdc(), rect, CRect(8, 8, 8, 8));
        }
    } else if ((m_nHoverRow == -1 && (dis->itemState & ODS_SELECTED) && (dis->itemState & ODS_FOCUS)) ||
               row == m_nHoverRow) {
        dc->FillSolidRect(&rect, isDefault ? m_crSelect : hover);
    } else {
        dc->FillSolidRect(&rect, back);
    }
    // Drawn in the row's bottom two pixels before the cells, so cell contents lie over it.
    m_pPointLine->Draw(dc->GetSafeHdc(), CRect(rect.left, rect.bottom - 2, rect.right, rect.bottom));
    CFont* oldFont = dc->SelectObject(&m_fontNormal);
    DoPaint(dc, rect, row);
    dc->SelectObject(oldFont);
    target->RestoreDC(saved);
}

void CVelListCtrlBase::DoPaint(CDC* pDC, CRect rect, int row)
{
    CPen grid(PS_SOLID, 1, m_crGrid), white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* oldPen = pDC->SelectObject(&grid);
    const int cols = ColumnCount();
    CString group;
    for (int i = 0; i < cols; ++i) {
        CRect cell;
        GetSubItemRect(row, i, LVIR_BOUNDS, cell);
        cell.top = rect.top;
        cell.bottom = rect.bottom;
        const CString caption = HeaderText(i);
        // Neighbouring columns with the same caption form one group, and no grid line is drawn
        // between them.
        const bool continues = i > 0 && caption == group;
        if (!continues) group = caption;
        tagLISTCTRLDATA* data = Cell(row, i);
        // Of stacked columns only the first may draw the line on the left; the others share its
        // place and would draw it again.
        if ((!data || !data->bStacked || data->nStackIndex == 0) && m_bGrid && !continues && i > 0) {
            pDC->SelectObject(&grid);
            pDC->MoveTo(cell.left - 1, cell.top);
            pDC->LineTo(cell.left - 1, cell.bottom - 1);
            pDC->SelectObject(&white);
            pDC->MoveTo(cell.left, cell.top + 1);
            pDC->LineTo(cell.left, cell.bottom - 2);
        }
        const COLORREF text = data ? data->crText : m_crDefText;
        const COLORREF back = data ? data->crBack : m_crDefBack;
        if (data && data->bStacked && data->nStackIndex >= 0) {
            const int count = std::max(1, data->nStackCount);
            CRect first;
            CListCtrl::GetSubItemRect(row, i - data->nStackIndex, LVIR_BOUNDS, first);
            const int strip = rect.Height() / count;
            // The strip is reckoned from the row being drawn, the same division as in
            // GetSubItemRect, so what is drawn matches what the mouse hits.
            cell = CRect(first.left, rect.top + strip * data->nStackIndex, first.right,
                         rect.top + strip * (data->nStackIndex + 1));
        }
        // A hidden column's text shows nowhere; measuring it cost as much as drawing.
        if (cell.Width() <= 0 && !(data && data->bStacked && data->nStackIndex >= 0) &&
            (!data || (data->nCheck == -1 && data->nLink == -1 && data->nButton == -1 && data->nImage == -1)))
            continue;
        if (!data) DrawTextW(row, i, pDC, cell, nullptr, text, back);
        else if (data->nCheck != -1) DrawCheckBoxItem(row, i, pDC, cell, data);
        else if (data->nLink != -1) DrawLinkItemText(row, i, pDC, cell, data, text, back);
        else if (data->nButton != -1) DrawBtnItem(row, i, pDC, cell, data);
        else if (data->nImage != -1) DrawImageItem(row, i, pDC, cell, data);
        else DrawTextW(row, i, pDC, cell, data, text, back);
    }
    pDC->SelectObject(oldPen);
}

void CVelListCtrlBase::DrawTextW(int row, int col, CDC* pDC, CRect rect, tagLISTCTRLDATA* data, COLORREF text,
                                 COLORREF)
{
    CString str = CellText(row, col);
    if (rect.Width() > 0) rect.DeflateRect(2, 0);
    int format = 0, image = -1;
    HeaderItem(col, &format, &image);
    UINT align = DT_LEFT;
    // The number is made from the row's present position and replaces any text, so the numbering
    // stays in sequence after a sort.
    if (image == MARK_ROWNUMBER) {
        str.Format(L"%d", row + 1);
        align = DT_CENTER;
    } else if ((format & HDF_JUSTIFYMASK) == HDF_CENTER) {
        align = DT_CENTER;
    } else if ((format & HDF_JUSTIFYMASK) == HDF_RIGHT) {
        align = DT_RIGHT;
        // Negative figures in right-aligned columns get their own colour. IsNumberText goes first,
        // as wcstod would also read the start of a text such as "-5 pieces".
        if (IsNumberText(str) && std::wcstod(static_cast<LPCTSTR>(str), nullptr) < 0) text = RGB(201, 93, 55);
    }
    if (str.IsEmpty()) return;
    CFont cellFont;
    CFont* oldFont = nullptr;
    if (data && data->nFont >= 1 && UsesCellFonts()) {
        LOGFONT lf{};
        // Starts from the normal font, so an empty face and a zero height or weight keep its
        // values. Italic and underline are taken from the cell as they are.
        m_fontNormal.GetLogFont(&lf);
        if (!data->strFontFace.IsEmpty()) wcsncpy(lf.lfFaceName, data->strFontFace, LF_FACESIZE - 1);
        if (data->nFontHeight) lf.lfHeight = data->nFontHeight;
        if (data->nFontWeight) lf.lfWeight = data->nFontWeight;
        lf.lfItalic = static_cast<BYTE>(data->nFontItalic & 0xFF);
        lf.lfUnderline = static_cast<BYTE>(data->nFontUnderline & 0xFF);
        cellFont.CreateFontIndirect(&lf);
        oldFont = pDC->SelectObject(&cellFont);
    } else {
        oldFont = pDC->SelectObject(&m_fontNormal);
    }
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(text);
    if (m_bMultiLine && !IsFigureText(str)) {
        // Whole 12-pixel lines, as many as the text needs and the cell holds, centred.
        const int width = pDC->GetTextExtent(str).cx;
        // Rounds up. A text 250 wide in a column of 100 needs (250 + 99) / 100 = 3 lines; a cell
        // 40 high holds three of 12, so the block is 36 high and starts 2 pixels down.
        const int lines = rect.Width() > 0 ? (width + rect.Width() - 1) / rect.Width() : 1;
        const int block = std::min(12 * std::max(lines, 1), (rect.Height() / 12) * 12);
        CRect box = rect;
        box.top = rect.top + (rect.Height() - block) / 2;
        box.bottom = box.top + block;
        DrawWrapped(pDC, str, box, align);
    } else {
        pDC->DrawText(str, &rect, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    // The old font goes back before cellFont leaves scope, because a font still selected into a DC
    // cannot be deleted properly.
    pDC->SelectObject(oldFont);
}

// A figure ("100.00%", "-1,234.50") reads wrong split over two lines: it is
// drawn on one, shortened if it must be.
bool CVelListCtrlBase::IsFigureText(const CString& str)
{
    if (str.IsEmpty()) return false;
    for (int i = 0; i < str.GetLength(); ++i)
        if (!std::wcschr(L"0123456789.,%+- ", str[i])) return false;
    return true;
}

// Word-wrapped text in 12-pixel lines (the skin font's line), the last one
// that fits ending in an ellipsis when text remains.
void CVelListCtrlBase::DrawWrapped(CDC* pDC, const CString& str, CRect box, UINT align)
{
    const int maxLines = box.Height() / 12;
    if (maxLines <= 0 || box.Width() <= 0) return;
    const int saved = pDC->SaveDC();
    pDC->IntersectClipRect(&box);
    int start = 0;
    const int len = str.GetLength();
    for (int line = 0; line < maxLines && start < len; ++line) {
        CRect rc(box.left, box.top + 12 * line, box.right, box.top + 12 * (line + 1));
        const CString rest = str.Mid(start);
        // Either the whole rest fits or this is the last line there is room for. In both cases the
        // rest is drawn in one go, with the ellipsis appearing only if it is too long.
        if (line == maxLines - 1 || pDC->GetTextExtent(rest).cx <= box.Width()) {
            pDC->DrawText(rest, &rc, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_NOCLIP);
            break;
        }
        // The longest start of the rest that fits, broken after a blank when there is one.
        int fit = 1;
        while (fit < rest.GetLength() && pDC->GetTextExtent(rest.Left(fit + 1)).cx <= box.Width()) ++fit;
        const int blank = rest.Left(fit).ReverseFind(L' ');
        // Breaks inside a word only when there is no earlier blank. If "red gr" of "red green"
        // fits, the blank at 3 sets fit to 4, so this line gets "red " and the next starts with
        // "green".
        if (blank > 0 && fit < rest.GetLength() && rest[fit] != L' ') fit = blank + 1;
        pDC->DrawText(rest.Left(fit), &rc, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
        start += fit;
    }
    pDC->RestoreDC(saved);
}

void CVelListCtrlBase::DrawLinkItemText(int row, int col, CDC* pDC, CRect rect, tagLISTCTRLDATA* data, COLORREF,
                                        COLORREF)
{
    const CString str = CellText(row, col);
    if (str.IsEmpty()) return;
    CFont* oldFont = pDC->SelectObject(&m_fontLink);
    CRect label;
    CListCtrl::GetSubItemRect(row, col, LVIR_LABEL, label);
    if (col == 0) label = rect;
    // The hover flag belongs to the list as a whole; the row and the mouse position narrow it down
    // to the one link under the pointer.
    const bool hot = m_bLinkHover && rect.PtInRect(m_ptLast) && row == m_nHoverRow;
    pDC->SetTextColor(hot ? m_crLinkHover : m_crLink);
    pDC->SetBkMode(TRANSPARENT);
    // Of the cell's format only the two lowest bits count, which hold left, centre or right; the
    // other flags are fixed here.
    pDC->DrawText(str, &rect, (data->nLinkFormat & 3) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    pDC->SelectObject(oldFont);
}

void CVelListCtrlBase::DrawBtnItem(int row, int col, CDC* pDC, CRect rect, tagLISTCTRLDATA* data)
{
    // A picture of its own replaces both the standard button and the text. If it cannot be used,
    // the cell stays empty.
    if (!data->strImage.IsEmpty()) {
        CVelImage* pic = CVelImageMgr::GetInstance()->GetImage(data->strImage);
        if (pic->IsValid()) {
            const int w = pic->GetWidth(), h = pic->GetHeight();
            pic->Draw(pDC->GetSafeHdc(), rect.left + (rect.Width() - w) / 2, rect.top + (rect.Height() - h) / 2, w, h);
        }
        return;
    }
    if (m_pAdded->IsValid()) {
        // The button picture holds three states one below the other: normal, hovered, pressed. At
        // a height of 60 each is 20, and the pressed one is taken from y = 40.
        const int sw = m_pAdded->GetWidth(), sh = m_pAdded->GetHeight() / 3;
        const int w = std::min(sw, rect.Width() - 4), h = std::min(sh, rect.Height() - 4);
        int state = 0;
        if (m_nBtnState > 0 && row == m_nHoverRow && rect.PtInRect(m_ptLast)) state = m_nBtnState == 2 ? 2 : 1;
        m_pAdded->StretchBlt(pDC->GetSafeHdc(), rect.left + (rect.Width() - w) / 2, rect.top + (rect.Height() - h) / 2,
                             w, h, 0, sh * state, sw, sh);
    }
    CFont* oldFont = pDC->SelectObject(&m_fontNormal);
    pDC->SetTextColor(m_crBtnText);
    pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(CellText(row, col), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SelectObject(oldFont);
}

void CVelListCtrlBase::DrawImageItem(int, int, CDC* pDC, CRect rect, tagLISTCTRLDATA* data)
{
    CVelImage* pic = CVelImageMgr::GetInstance()->GetImage(data->strImage);
    if (!pic->IsValid()) return;
    // A picture larger than the cell is squeezed into it with width and height limited separately;
    // a smaller one keeps its size and is centred.
    const int w = std::min(pic->GetWidth(), rect.Width() - 2), h = std::min(pic->GetHeight(), rect.Height() - 2);
    pic->Draw(pDC->GetSafeHdc(), rect.left + (rect.Width() - w) / 2, rect.top + (rect.Height() - h) / 2, w, h);
}

void CVelListCtrlBase::DrawCheckBoxItem(int row, int, CDC* pDC, CRect rect, tagLISTCTRLDATA* data)
{
    if (rect.Width() <= 0 || !m_pCheckBox->IsValid()) return;
    const int sw = m_pCheckBox->GetWidth() / 6, sh = m_pCheckBox->GetHeight();
    // Six states lie side by side, three for unticked and then three for ticked, each as normal,
    // hovered, pressed. In a picture 96 wide, a ticked box under the mouse is state 4 and starts
    // at x = 64.
    int state = data->nCheck == 1 ? 3 : 0;
    if (row == m_nHoverRow) state += m_nCheckState == 1 ? 1 : m_nCheckState == 2 ? 2 : 0;
    const int w = std::min(sw, rect.Width() - 4), h = std::min(sh, rect.Height() - 4);
    m_pCheckBox->StretchBlt(pDC->GetSafeHdc(), rect.left + (rect.Width() - w) / 2, rect.top + (rect.Height() - h) / 2,
                            sw, sh, sw * state, 0, sw, sh);
}

void CVelListCtrlBase::SetEmptyNote(const CString& note)
{
    m_emptyNote = note;
    // The note may be set before the window exists, and is then simply kept for the first paint.
    if (GetSafeHwnd()) Invalidate();
}

void CVelListCtrlBase::OnPaint()
{
    // Starts each paint with nothing remembered, so changes to the header are seen. The count lets
    // a paint started inside another leave the stored columns until the outer one is done.
    m_paintColumns.clear();
    ++m_nPainting;
    // The list view draws its rows here, through DrawItem. What follows fills only the area they
    // leave free.
    Default();
    if (--m_nPainting == 0) m_paintColumns.clear();
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int headerHeight = m_bHeaderShow ? 24 : 0;
    const int rows = RowCount();
    if (rows == 0) {
        CRect area = client;
        area.top += headerHeight;
        dc.FillSolidRect(&area, m_crListBack);
        if (!m_emptyNote.IsEmpty()) {
            CRect line(area.left, area.top + 12, area.right, area.top + 40);
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(RGB(201, 93, 55));
            dc.DrawText(m_emptyNote, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        // The fill above went over child windows as well, so they are asked to paint themselves
        // again.
        for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) child->Invalidate();
        return;
    }
    // The last row's bottom, from the first row in sight (asking for a row far
    // away makes the view walk its rows).
    const int top = std::max(0, GetTopIndex());
    CRect firstRow;
    CListCtrl::GetItemRect(top, &firstRow, LVIR_BOUNDS);
    const int height = firstRow.Height();
    // Worked out in 64 bits, since the number of rows times their height can pass the range of
    // int: 100 million rows of 28 pixels make 2.8 billion.
    const long long lastBottom = firstRow.top + static_cast<long long>(rows - top) * height;
    if (lastBottom < client.bottom)
        dc.FillSolidRect(client.left, static_cast<int>(lastBottom), client.Width(), client.bottom - static_cast<int>(lastBottom), m_crListBack);
    if (!m_bShowBar) return;
    const int usable = client.Height() - headerHeight;
    // Whole rows only: 290 usable pixels hold ten rows of 28. With more rows than that the list
    // scrolls, and the decorative bar is not drawn.
    const int fit = height > 0 ? usable / height : 0;
    if (rows > fit) return;
    // Every row fits: the decorative bar stands where a scroll bar would.
    CRect strip(firstRow.right, client.top + headerHeight, client.right, client.top + headerHeight + usable);
    // When the rows reach the right edge there is no free strip beside them, so the last 16 pixels
    // are used.
    if (strip.Width() <= 0) strip.left = client.right - 16;
    dc.FillSolidRect(&strip, RGB(248, 249, 255));
    const int x = client.Width() - 17;
    const int barTop = client.top + headerHeight, bottom = barTop + usable;
    const int upH = m_pBarUp->IsValid() ? m_pBarUp->GetHeight() : 0;
    const int downH = m_pBarDown->IsValid() ? m_pBarDown->GetHeight() : 0;
    if (m_pBarUp->IsValid()) m_pBarUp->Draw(dc.GetSafeHdc(), x, barTop, 16, upH);
    if (m_pBarDown->IsValid()) m_pBarDown->Draw(dc.GetSafeHdc(), x, bottom - downH, 16, downH);
    // The middle part is drawn only if the two end pieces leave room, as its height would
    // otherwise be zero or negative.
    if (m_pBar->IsValid() && bottom - downH > barTop + upH)
        m_pBar->Draw(dc.GetSafeHdc(), x, barTop + upH, 16, bottom - downH - barTop - upH);
}

void CVelListCtrlBase::OnNcPaint()
{
    if (!(GetExStyle() & WS_EX_CLIENTEDGE)) {
        Default();
        return;
    }
    CWindowDC dc(this);
    CRect rc;
    GetWindowRect(&rc);
    // A window DC counts from the window's own corner, so the screen rectangle is moved to start
    // at 0, 0 before the two frame lines are drawn.
    rc.OffsetRect(-rc.left, -rc.top);
    CBrush outer(RGB(202, 210, 223)), inner(RGB(248, 249, 254));
    dc.FrameRect(&rc, &outer);
    CRect in = rc;
    in.DeflateRect(1, 1);
    dc.FrameRect(&in, &inner);
    // The default frame only inside the two lines.
    CRgn rgn;
    CRect clip = rc;
    clip.DeflateRect(2, 2);
    rgn.CreateRectRgnIndirect(&clip);
    DefWindowProc(WM_NCPAINT, reinterpret_cast<WPARAM>(static_cast<HRGN>(rgn)), 0);
}
