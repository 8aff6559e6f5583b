// The list view and header classes, CListCtrl and CHeaderCtrl.
#include "ListCtrl.h"
#include "ControlImpl.h"

#include "AfxGdi.h"
#include "GdiQt.h"
#include "HugeBlock.h"
#include "SafeSort.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace vel::ui {
namespace {

// Implements a report-style list and its header as window classes on Qt: callers send list and
// header messages, ListProc and HeaderProc answer them from a ListModel, and a ListView paints the
// rows. The model holds rows, columns and extended styles, while the selection and current row
// live in Qt's selection model. Appended rows and changed texts are batched, so a message that
// needs view indices must run after Flush. Painting, scrolling, clicks and selection changes go
// back to the parent as messages, whose handlers may destroy the window or alter the rows. The
// CListCtrl and CHeaderCtrl methods at the end wrap those messages.
struct Row {
    std::vector<QString> texts;     // as long as the last column given a text
    std::vector<bool> subCallbacks; // sub-items whose text the parent gives (LPSTR_TEXTCALLBACK), or not
    LPARAM data = 0;
    // Zero means no image was ever set; StateImage reports that as 1, so a fresh row reads as
    // unchecked.
    UINT stateImage = 0; // check boxes: 1 unchecked, 2 checked
    // Column 0 has its own flag, so slot 0 of subCallbacks is never consulted.
    bool callback = false;
    bool subsCallback = false;      // the sub-items subCallbacks does not name
    // Tells whether the parent supplies the text of a column. An explicit entry in subCallbacks
    // wins; a column past its end falls back to subsCallback. With subsCallback true and
    // subCallbacks of length 4 whose last entry is false, column 3 uses its stored text and column
    // 7 asks the parent.
    bool Callback(int col) const
    {
        if (col == 0) return callback;
        if (col < 0) return false;
        return static_cast<size_t>(col) < subCallbacks.size() ? subCallbacks[static_cast<size_t>(col)] : subsCallback;
    }
};

// Shared by the list's column messages and the header's item messages, so a change through either
// is seen by both. The header's section size is the live width; the width here is the copy put
// back after a column is inserted.
struct Column {
    QString text;
    int width = 100;
    int fmt = LVCFMT_LEFT;  // alignment
    int flags = 0;          // the header item's other format bits (HDF_SORTUP, HDF_OWNERDRAW ...)
    int image = 0;          // the header item's image index
    LPARAM param = 0;       // the header item's data
};

// The rows of a long list: a large array on huge pages (HugeBlock.h).
template <class T> struct RowAllocator {
    using value_type = T;
    RowAllocator() = default;
    // Containers rebind their allocator to other types, which needs this conversion; there is no
    // state to copy.
    template <class U> RowAllocator(const RowAllocator<U>&) {}
    T* allocate(size_t n)
    {
        // The byte count decides which allocator is used. deallocate repeats the same test on the
        // same n, so both tests must change together or a block reaches the wrong release
        // function.
        const size_t bytes = n * sizeof(T);
        if (bytes < vel::kHugeBlock) return static_cast<T*>(::operator new(bytes));
        return static_cast<T*>(vel::AllocateHugeBlock(bytes));
    }
    void deallocate(T* p, size_t n)
    {
        if (n * sizeof(T) < vel::kHugeBlock) ::operator delete(p);
        else std::free(p);
    }
    // Instances are interchangeable, so moving one row vector into another, as the sort does,
    // hands over the block instead of moving row by row.
    template <class U> bool operator==(const RowAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const RowAllocator<U>&) const { return false; }
};

class ListView;

// Keeps two row counts: Count is what callers of the messages see, rowCount is what the view has
// been told. They differ while appended rows wait for Flush, and in that gap index() gives no
// valid index for the waiting rows.
class ListModel : public QAbstractTableModel {
public:
    explicit ListModel(HWND h) : m_h(h) {}
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;
    HWND m_h;
    std::vector<Row, RowAllocator<Row>> rows;
    std::vector<Column> columns;
    // Row count of an LVS_OWNERDATA list, which keeps nothing in rows and asks the parent for its
    // texts.
    int ownerCount = 0;
    // Rows appended and texts changed reach the view in one signal each time
    // the list is next read, painted or the loop runs (Flush): a signal per
    // row costs more than the row.
    int published = 0;
    // Range of rows with changed content, both ends included; -1 in both means nothing is pending.
    // Rows between the two ends are refreshed as well.
    int dirtyFirst = -1, dirtyLast = -1;
    // True while a zero-delay timer is outstanding, so a burst of changes starts one timer and not
    // one per change.
    bool flushQueued = false;
    int rowHeight = 0;       // owner-drawn fixed rows: the parent's measure
    int selectionMark = -1;
    // A scroll bar moved by the user: where it was asked to go (SB_HORZ, SB_VERT).
    int trackPos[2] = {0, 0};
    DWORD exStyle = 0;
    COLORREF textColor = CLR_DEFAULT;
    COLORREF textBk = CLR_DEFAULT;

    // Read from the window style at each call, so there is no second copy to keep in step.
    bool OwnerData() const { return StyleOf(m_h) & LVS_OWNERDATA; }
    int Count() const { return OwnerData() ? ownerCount : static_cast<int>(rows.size()); }
    int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : OwnerData() ? ownerCount : published; }
    int columnCount(const QModelIndex& p) const override
    {
        // At least one column is reported even when none was inserted, so rows still have an index
        // in column 0 for selecting, hit testing and painting.
        return p.isValid() ? 0 : std::max<int>(1, static_cast<int>(columns.size()));
    }

    // Gets a cell's text from the stored row, or asks the parent with LVN_GETDISPINFO for owner
    // data and callback cells. A stored row with fewer texts than col + 1 reads as empty there.
    QString Text(int row, int col) const
    {
        if (!OwnerData() && row >= 0 && row < static_cast<int>(rows.size())) {
            const Row& r = rows[static_cast<size_t>(row)];
            // A negative column has no text (it read before the row's texts).
            if (!r.Callback(col))
                return col >= 0 && col < static_cast<int>(r.texts.size()) ? r.texts[static_cast<size_t>(col)] : QString();
        }
        // Owner data and callback texts come from the parent.
        wchar_t buf[512] = {0};
        NMLVDISPINFO di{};
        di.item.mask = LVIF_TEXT;
        di.item.iItem = row;
        di.item.iSubItem = col;
        // The parent may write into this buffer or point pszText at a string of its own; the
        // pointer is therefore read back after the notification instead of buf.
        di.item.pszText = buf;
        di.item.cchTextMax = 512;
        // Callback rows carry their lParam so the parent can find its record without a look-up by
        // index; for owner data it stays 0.
        if (!OwnerData() && row >= 0 && row < static_cast<int>(rows.size())) di.item.lParam = rows[static_cast<size_t>(row)].data;
        NotifyParent(m_h, &di.hdr, LVN_GETDISPINFO);
        return di.item.pszText ? QString::fromWCharArray(di.item.pszText) : QString();
    }

    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid()) return {};
        switch (role) {
        case Qt::DisplayRole: return Text(i.row(), i.column());
        case Qt::CheckStateRole:
            // Only column 0 returns a check state, and only with LVS_EX_CHECKBOXES; an empty value
            // makes the delegate draw no box.
            if (i.column() == 0 && (exStyle & LVS_EX_CHECKBOXES))
                return StateImage(i.row()) == 2 ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole: {
            const int fmt = i.column() < static_cast<int>(columns.size()) ? columns[static_cast<size_t>(i.column())].fmt : 0;
            return static_cast<int>(Qt::AlignVCenter | (fmt == LVCFMT_RIGHT ? Qt::AlignRight
                                                         : fmt == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft));
        }
        case Qt::ForegroundRole:
            if (textColor != CLR_DEFAULT) return QColor(vel::gdi::ToQColor(textColor));
            return {};
        case Qt::SizeHintRole:
            // Answers only when the parent has measured a height; otherwise the empty value leaves
            // the size to the delegate. The width of 0 has no say, as columns take theirs from the
            // header.
            if (rowHeight > 0) return QSize(0, rowHeight);
            return {};
        }
        return {};
    }

    // Reached when the user toggles a check box. It goes through SetStateImage, so the parent gets
    // the same LVN_ITEMCHANGED as for a change made by message.
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (role != Qt::CheckStateRole || !i.isValid()) return false;
        SetStateImage(i.row(), v.toInt() == Qt::Checked ? 2 : 1);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (i.column() == 0 && (exStyle & LVS_EX_CHECKBOXES)) f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section >= static_cast<int>(columns.size())) return {};
        if (role == Qt::DisplayRole) return columns[static_cast<size_t>(section)].text;
        return {};
    }

    UINT StateImage(int row) const
    {
        if (OwnerData() || row < 0 || row >= static_cast<int>(rows.size())) return 0;
        return rows[static_cast<size_t>(row)].stateImage ? rows[static_cast<size_t>(row)].stateImage : 1;
    }

    // Stores the image, queues a repaint and tells the parent, but only if the value differs.
    // Setting 1 on a row whose stored image is 0 sends nothing, because StateImage already read 1.
    // Owner data lists and rows out of range are left alone.
    void SetStateImage(int row, UINT image)
    {
        if (OwnerData() || row < 0 || row >= static_cast<int>(rows.size())) return;
        const UINT old = StateImage(row);
        rows[static_cast<size_t>(row)].stateImage = image;
        RowChanged(row);
        if (old != image) {
            NMLISTVIEW nm{};
            nm.iItem = row;
            nm.uChanged = LVIF_STATE;
            // INDEXTOSTATEIMAGEMASK shifts the image into bits 12 to 15, so image 2 is sent as
            // 0x2000.
            nm.uOldState = INDEXTOSTATEIMAGEMASK(old);
            nm.uNewState = INDEXTOSTATEIMAGEMASK(image);
            nm.lParam = rows[static_cast<size_t>(row)].data;
            NotifyParent(m_h, &nm.hdr, LVN_ITEMCHANGED);
        }
    }

    // Changes the rows or columns wholesale between a model reset.
    template <class F> void Reset(F change)
    {
        beginResetModel();
        change();
        published = static_cast<int>(rows.size());
        dirtyFirst = dirtyLast = -1;
        endResetModel();
    }
    void Reset() { Reset([] {}); }
    // Expects at within 0 to rows.size(), which LVM_INSERTITEM ensures by clamping. An append is
    // only stored and announced later; an insertion elsewhere is announced at once.
    void InsertRow(int at, Row r)
    {
        if (at == static_cast<int>(rows.size())) {
            rows.push_back(std::move(r));
            LaterFlush();
            return;
        }
        // The position counts all rows, including ones the view has not heard of. With 10
        // published, 15 stored and at = 12, Qt would otherwise be told of an insertion beyond its
        // own end.
        Flush();
        beginInsertRows(QModelIndex(), at, at);
        rows.insert(rows.begin() + at, std::move(r));
        // Must change between the begin and end calls, since Qt compares rowCount before and
        // after.
        ++published;
        endInsertRows();
    }
    // Expects a valid row. The flush comes first so that the row is one the view knows;
    // beginRemoveRows must then run before the erase, while the old indices still hold.
    void RemoveRow(int at)
    {
        Flush();
        beginRemoveRows(QModelIndex(), at, at);
        rows.erase(rows.begin() + at);
        --published;
        endRemoveRows();
    }
    void RowChanged(int row)
    {
        // Rows not yet published are skipped: the view reads their texts for the first time when
        // Flush inserts them, so there is nothing stale to refresh.
        if (row < 0 || row >= rowCount({})) return;
        // Widens the pending range: changes to rows 3 and 10 leave 3 to 10. The -1 start works for
        // the maximum as it is, but needs its own test for the minimum.
        dirtyFirst = dirtyFirst < 0 ? row : std::min(dirtyFirst, row);
        dirtyLast = std::max(dirtyLast, row);
        LaterFlush();
    }
    void LaterFlush()
    {
        if (flushQueued) return;
        flushQueued = true;
        // The model is the timer's context object, so a pending call is dropped when the model is
        // destroyed.
        QTimer::singleShot(0, this, [this] { Flush(); });
    }
    // Publishes waiting rows first, then the dirty range, so changed indices refer to rows the
    // view has. A timer that fires after an explicit flush finds nothing to do.
    void Flush()
    {
        flushQueued = false;
        if (!OwnerData() && published < static_cast<int>(rows.size())) {
            // With 100 published and 350 stored, rows 100 to 349 are announced in one signal; both
            // bounds are inclusive. Owner data never takes this path because its count changes
            // through Reset.
            beginInsertRows(QModelIndex(), published, static_cast<int>(rows.size()) - 1);
            published = static_cast<int>(rows.size());
            endInsertRows();
        }
        if (dirtyFirst >= 0) {
            // The end is clamped because rows may have been removed since they were marked.
            const int a = dirtyFirst, b = std::min(dirtyLast, rowCount({}) - 1);
            // Cleared before the signal, so that changes made by its receivers start a new range
            // instead of being wiped afterwards.
            dirtyFirst = dirtyLast = -1;
            if (a <= b) emit dataChanged(index(a, 0), index(b, columnCount({}) - 1));
        }
    }
};

// Paints each row as the original control does, with the custom-draw and
// owner-draw conversations with the parent.
// The header: its height is the one the header window answers to HDM_LAYOUT.
class HeaderView : public QHeaderView {
public:
    explicit HeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
    // Negative until the header window has answered a layout; until then Qt's own size hint
    // applies.
    int fixedHeight = -1;
    HWND hwnd = nullptr;
    // Qt's height without fixedHeight. The HDM_LAYOUT handler uses it, so an earlier answer does
    // not feed into the next one.
    int DefaultHeight() const { return QHeaderView::sizeHint().height(); }
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        if (fixedHeight >= 0) s.setHeight(fixedHeight);
        return s;
    }
    // The divider under x (viewport co-ordinates) as Qt finds it: the section
    // whose right edge it is, or -1.
    int DividerAt(int x) const
    {
        const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        int visual = visualIndexAt(x);
        if (visual == -1) return -1;
        const int log = logicalIndex(visual);
        const int pos = sectionViewportPosition(log);
        // Near the left edge of a section the divider belongs to the nearest visible section
        // before it. With two sections 100 wide and a grip of 4, x = 102 lies in the second but
        // gives the first; x = 97 gives the first by the right-edge test below; x = 50 gives -1.
        if (x < pos + grip) {
            // Hidden sections have no edge to grab, so the walk passes over them; none left means
            // the left border of the header, which is no divider.
            while (visual > 0) {
                const int l = logicalIndex(--visual);
                if (!isSectionHidden(l)) return l;
            }
            return -1;
        }
        if (x > pos + sectionSize(log) - grip) return log;
        return -1;
    }
};

class ListView : public QTreeView {
public:
    explicit ListView(HWND h) : m_h(h) {}
    ListModel* Model() const { return static_cast<ListModel*>(model()); }
    HeaderView* Header() const { return static_cast<HeaderView*>(header()); }
    HWND m_h;
    // The parent's answer to CDDS_PREPAINT for the paint in progress; PaintRows sets it and
    // drawRow reads it to decide whether rows are announced.
    DWORD m_prepaint = CDRF_DODEFAULT;
    // Mutable because CustomDraw is const, as drawRow, which calls it, has to be.
    mutable QImage m_scratch;

    QStyleOptionViewItem Option() const
    {
        QStyleOptionViewItem o;
        initViewItemOption(&o);
        return o;
    }

    // The default painting of the rows, on the paint in progress (viewport co-ordinates).
    void PaintRows(QPainter* p, const QRegion& region)
    {
        // Pending rows and layout are settled before drawing starts, so the tree is drawn from the
        // current rows. CDDS_PREPAINT must come next, because its answer steers drawRow.
        Model()->Flush();
        executeDelayedItemsLayout();
        m_prepaint = CustomDraw(nullptr, CDDS_PREPAINT, -1, 0, viewport()->rect(), 0, nullptr);
        drawTree(p, region);
        if (m_prepaint & CDRF_NOTIFYPOSTPAINT) CustomDraw(nullptr, CDDS_POSTPAINT, -1, 0, viewport()->rect(), 0, nullptr);
    }
    void PaintFrame(QPainter* p) { drawFrame(p); }
    // Rows, header and scroll bars as they are now.
    void SyncLayout()
    {
        Model()->Flush();
        executeDelayedItemsLayout();
        updateGeometries();
    }
    void Relayout() { doItemsLayout(); }
    void Geometries() { updateGeometries(); }
    int Offset() const { return horizontalOffset(); }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(viewport());
        PaintRows(&p, e->region());
    }

    void updateGeometries() override
    {
        // The header window chooses its height (HDM_LAYOUT), and the rows start below it.
        HeaderView* hv = Header();
        // The header window can be absent while the list is being built or already destroyed, in
        // which case Qt's own height is used.
        if (hv && hv->hwnd && !isHeaderHidden() && IsWindow(hv->hwnd)) {
            RECT rc{0, 0, std::max(0, viewport()->width()), std::max(0, height())};
            WINDOWPOS pos{};
            HDLAYOUT layout{&rc, &pos};
            // Sent as a message, not computed here, so a subclassed header can choose another
            // height. fixedHeight has to be set before the base call below, which places the
            // header and rows from its size hint.
            if (::SendMessage(hv->hwnd, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout))) hv->fixedHeight = std::max(0, pos.cy);
        }
        QTreeView::updateGeometries();
    }

    // Paints one row. Owner-drawn lists hand the whole row to the parent and return; otherwise the
    // parent is asked per row, then per cell if it wants, and the delegate draws what was not
    // skipped.
    void drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
        const bool focused = currentIndex().row() == row && hasFocus();
        // Covers the wider of viewport and columns, so the custom-draw rectangle reaches the right
        // edge even when the columns are narrow.
        QRect rowRect(0, option.rect.top(), std::max(viewport()->width(), header()->length()), option.rect.height());
        const LPARAM data = Model()->OwnerData() || row >= static_cast<int>(Model()->rows.size())
                                ? 0 : Model()->rows[static_cast<size_t>(row)].data;
        if (StyleOf(m_h) & LVS_OWNERDRAWFIXED) {
            // The item's bounds, the columns' extent, in client co-ordinates.
            const QPoint vp = viewport()->pos();
            // Moves the row from viewport to client co-ordinates while the painter is shifted the
            // opposite way. With the viewport at (0, 24), the first row is reported at y = 24 and
            // still lands at viewport y = 0.
            const QRect bounds = QRect(-horizontalOffset(), option.rect.top(), header()->length(), option.rect.height()).translated(vp);
            p->save();
            p->translate(-vp);
            CDC dc;
            dc.AttachPainter(p, const_cast<ListView*>(this));
            UINT state = (selected ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0);
            // QRect's right and bottom lie inside the rectangle and RECT's lie just outside, hence
            // the + 1: a row 100 wide starting at 0 has right() 99 and is sent as 100.
            DRAWITEMSTRUCT dis{ODT_LISTVIEW, static_cast<UINT>(GetDlgCtrlID(m_h)), static_cast<UINT>(row), ODA_DRAWENTIRE,
                               state, m_h, dc.GetSafeHdc(),
                               RECT{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1},
                               static_cast<ULONG_PTR>(data)};
            if (HWND parent = GetParent(m_h)) ::SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            // The device context is released from the painter before the restore, so it no longer
            // refers to the painter when its state is put back.
            dc.DetachPainter();
            p->restore();
            return;
        }
        const UINT itemState = (selected ? CDIS_SELECTED : 0) | (focused ? CDIS_FOCUS : 0);
        DWORD itemResult = CDRF_DODEFAULT;
        COLORREF text = CLR_DEFAULT, bk = CLR_DEFAULT;
        // The parent hears of rows only if it asked for them at CDDS_PREPAINT, which spares a
        // notification per row otherwise.
        if (m_prepaint & CDRF_NOTIFYITEMDRAW) {
            itemResult = CustomDraw(p, CDDS_ITEMPREPAINT, row, 0, rowRect, itemState, nullptr, data, &text, &bk);
            if (itemResult & CDRF_SKIPDEFAULT) return;
        }
        const int cols = model()->columnCount({});
        for (int c = 0; c < cols; ++c) {
            // Columns are walked by logical index; their position on screen comes from the header,
            // so reordered columns still paint in the right place.
            if (header()->isSectionHidden(c)) continue;
            const QModelIndex cell = model()->index(row, c);
            QStyleOptionViewItem o = option;
            o.rect = QRect(header()->sectionViewportPosition(c), option.rect.top(), header()->sectionSize(c),
                           option.rect.height());
            // Colours set at the row stage are the starting values for each cell, and a cell's own
            // change stays with that cell.
            COLORREF ct = text, cb = bk;
            if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
                const DWORD r = CustomDraw(p, CDDS_ITEMPREPAINT | CDDS_SUBITEM, row, c, o.rect, itemState, nullptr, data,
                                           &ct, &cb);
                if (r & CDRF_SKIPDEFAULT) continue;
            }
            // The flag is set from the row's selection for every cell, whatever the option carried
            // in, since selection here is by row.
            if (selected) o.state |= QStyle::State_Selected;
            else o.state &= ~QStyle::State_Selected;
            // Background order: the colour from custom draw, then the list's text background, else
            // nothing is filled. Selected rows ignore both so that the highlight stays visible.
            if (cb != CLR_DEFAULT && !selected) p->fillRect(o.rect, vel::gdi::ToQColor(cb));
            else if (Model()->textBk != CLR_DEFAULT && !selected) p->fillRect(o.rect, vel::gdi::ToQColor(Model()->textBk));
            if (ct != CLR_DEFAULT && !selected) o.palette.setColor(QPalette::Text, vel::gdi::ToQColor(ct));
            // Without LVS_EX_FULLROWSELECT only column 0 gets the highlight fill.
            if (selected && (Model()->exStyle & LVS_EX_FULLROWSELECT || c == 0)) {
                p->fillRect(o.rect, o.palette.highlight());
            }
            itemDelegateForIndex(cell)->paint(p, o, cell);
            // Drawn after the delegate, otherwise the cell's background would cover the lines.
            if (Model()->exStyle & LVS_EX_GRIDLINES) {
                p->save();
                p->setPen(QColor(0xF0, 0xF0, 0xF0).darker(110));
                p->drawLine(o.rect.topRight(), o.rect.bottomRight());
                p->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
                p->restore();
            }
        }
        if (itemResult & CDRF_NOTIFYPOSTPAINT)
            CustomDraw(p, CDDS_ITEMPOSTPAINT, row, 0, rowRect, itemState, nullptr, data);
    }

    // Sends one NM_CUSTOMDRAW and returns the parent's answer. With text and bk given, they go out
    // as the current colours and come back as the parent left them. A null painter selects the
    // scratch picture; row -1 marks the stages that concern the whole list.
    DWORD CustomDraw(QPainter* p, DWORD stage, int row, int sub, const QRect& r, UINT state, DWORD*, LPARAM data = 0,
                     COLORREF* text = nullptr, COLORREF* bk = nullptr) const
    {
        QPainter* painter = p;
        std::unique_ptr<QPainter> own;
        if (!painter) {
            // Before and after the rows, the parent draws on a picture of the
            // list; kept from paint to paint, as a fresh one at every paint cost
            // more than the rows (its pages were new each time).
            const QSize size(std::max(1, viewport()->width()), std::max(1, viewport()->height()));
            if (m_scratch.size() != size) m_scratch = QImage(size, QImage::Format_ARGB32_Premultiplied);
            m_scratch.fill(Qt::transparent);
            own = std::make_unique<QPainter>(&m_scratch);
            painter = own.get();
        }
        // The parent may change pen, font, clip or origin; saving here and restoring after the
        // notification keeps that out of the following cells.
        painter->save();
        CDC dc;
        dc.AttachPainter(painter, painter->device());
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.dwDrawStage = stage;
        cd.nmcd.hdc = dc.GetSafeHdc();
        cd.nmcd.rc = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row < 0 ? 0 : row);
        cd.nmcd.uItemState = state;
        cd.nmcd.lItemlParam = data;
        cd.clrText = text ? *text : CLR_DEFAULT;
        cd.clrTextBk = bk ? *bk : CLR_DEFAULT;
        cd.iSubItem = sub;
        const DWORD result = static_cast<DWORD>(NotifyParent(m_h, &cd.nmcd.hdr, NM_CUSTOMDRAW));
        dc.DetachPainter();
        painter->restore();
        if (text) *text = cd.clrText;
        if (bk) *bk = cd.clrTextBk;
        return result;
    }
};

// Gives null for a window whose widget is not a ListView, so callers have to test the result.
ListView* View(HWND h) { return dynamic_cast<ListView*>(WidgetOf(h)); }

QPoint ToViewport(ListView* v, POINT pt) { return QPoint(pt.x, pt.y) - v->viewport()->pos(); }

// Builds the far edges from width and height, which gives RECT's exclusive right and bottom
// without a correction.
RECT ToClient(ListView* v, QRect r)
{
    r.translate(v->viewport()->pos());
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Reports just the bits asked for in mask; the row must be published, as the selection model knows
// only such rows.
UINT ItemState(ListView* v, int row, UINT mask)
{
    UINT s = 0;
    if ((mask & LVIS_SELECTED) && v->selectionModel()->isRowSelected(row, QModelIndex())) s |= LVIS_SELECTED;
    if ((mask & LVIS_FOCUSED) && v->currentIndex().row() == row) s |= LVIS_FOCUSED;
    if (mask & LVIS_STATEIMAGEMASK) s |= INDEXTOSTATEIMAGEMASK(v->Model()->StateImage(row));
    return s;
}

// Applies the bits named in mask to one row, or to all rows when row is negative. The selection is
// changed through Qt's selection model, whose signal leads to NotifySelection; state images go
// through the model.
void SetState(ListView* v, int row, UINT state, UINT mask)
{
    ListModel* m = v->Model();
    if (row < 0 && (mask & LVIS_SELECTED) && m->Count() > 0) {
        // Every row at once: one selection change, not one per row.
        const QItemSelection all(m->index(0, 0), m->index(m->Count() - 1, 0));
        v->selectionModel()->select(all, ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                             QItemSelectionModel::Rows);
        // Already done for all rows, so the loop below deals only with what remains, usually the
        // check boxes.
        mask &= ~static_cast<UINT>(LVIS_SELECTED);
        if (!mask) return;
    }
    const int first = row < 0 ? 0 : row, last = row < 0 ? m->Count() - 1 : row;
    // Count is read on every pass because SetStateImage notifies the parent, which may delete rows
    // meanwhile.
    for (int r = first; r <= last && r < m->Count(); ++r) {
        const QModelIndex i = m->index(r, 0);
        if (mask & LVIS_SELECTED) {
            v->selectionModel()->select(i, ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                               QItemSelectionModel::Rows);
        }
        // NoUpdate moves the current row without touching the selection, which setCurrentIndex on
        // the view would do.
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        // Bits 12 to 15 hold the image, so a state of 0x2000 gives 2, a checked box.
        if (mask & LVIS_STATEIMAGEMASK) m->SetStateImage(r, (state & LVIS_STATEIMAGEMASK) >> 12);
    }
}

// Works out the cell under a client point and sends the click notification. A point off the rows
// sends iItem -1 and sub-item 0, so the parent still hears of clicks on empty space.
void SendItemActivate(HWND h, UINT code, POINT pt)
{
    ListView* v = View(h);
    if (!v) return;
    const QModelIndex i = v->indexAt(ToViewport(v, pt));
    NMITEMACTIVATE nm{};
    nm.iItem = i.isValid() ? i.row() : -1;
    nm.iSubItem = i.isValid() ? i.column() : 0;
    nm.ptAction = pt;
    if (i.isValid() && !v->Model()->OwnerData()) nm.lParam = v->Model()->rows[static_cast<size_t>(i.row())].data;
    // The mark follows left clicks and double clicks on a row; a right click leaves it.
    if (i.isValid() && code != NM_RCLICK) v->Model()->selectionMark = i.row();
    NotifyParent(h, &nm.hdr, code);
}

void LaterItemActivate(HWND h, UINT code, LPARAM lp)
{
    // After the list's own handling of the click has moved the selection.
    const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    // The widget is the context object, so the call is dropped with it; IsWindow covers a handle
    // that ended while the widget still lived. The point is copied because lp belongs to the
    // message.
    QTimer::singleShot(0, WidgetOf(h), [h, code, pt] {
        if (IsWindow(h)) SendItemActivate(h, code, pt);
    });
}

// Messages that only read or change the rows' data: the view need not hear of
// the rows appended or texts changed before them yet.
bool DataOnly(UINT msg, LPARAM lp)
{
    switch (msg) {
    case LVM_INSERTITEM:
    case LVM_SETITEM:
    case LVM_GETITEM:
        // State bits need view indices, which waiting rows lack, so an item message with
        // LVIF_STATE counts as one that flushes. A null item passes as data only and is turned
        // away by the handlers.
        return !(reinterpret_cast<const LVITEM*>(lp) && (reinterpret_cast<const LVITEM*>(lp)->mask & LVIF_STATE));
    case LVM_SETITEMTEXT:
    case LVM_GETITEMTEXT:
    case LVM_GETITEMCOUNT:
    case LVM_GETCOLUMN:
    case LVM_GETCOLUMNWIDTH:
    case LVM_GETHEADER:
    case LVM_GETTOPINDEX:
    case LVM_GETCOUNTPERPAGE:
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
    // Deleting all and sorting end in a model reset, which publishes everything by itself.
    case LVM_DELETEALLITEMS:
    case LVM_REDRAWITEMS:
    case WM_GETDLGCODE:
        return true;
    }
    return false;
}

// A row's rectangle in the viewport. The rows have one height and the view
// scrolls by rows, so it follows from the first row in sight: asking the view
// for a row far from the last it looked at makes it walk its rows.
QRect RowVisual(ListView* v, int row)
{
    ListModel* m = v->Model();
    const int count = m->rowCount({});
    if (count == 0 || row < 0 || row >= count) return v->visualRect(m->index(row, 0));
    // With per-item scrolling the bar's value is the number of the top row. It is clamped because
    // the bar's range can lag behind the row count.
    const int top = std::clamp(v->verticalScrollBar()->value(), 0, count - 1);
    const QRect first = v->visualRect(m->index(top, 0));
    if (!first.isValid()) return v->visualRect(m->index(row, 0));
    // If row 200 is on top at y = 0 and rows are 18 high, row 205 comes out at y = 90. Rows above
    // the top get a negative offset by the same sum.
    return QRect(first.left(), first.top() + (row - top) * first.height(), first.width(), first.height());
}

int RowHeight(ListView* v)
{
    ListModel* m = v->Model();
    // Never below 1, since LVM_SCROLL divides by this height.
    if (m->rowCount({}) > 0) return std::max(1, v->visualRect(m->index(0, 0)).height());
    return m->rowHeight > 0 ? m->rowHeight : v->fontMetrics().height() + 4;
}

// Owner-drawn fixed rows take the height their parent measures.
void MeasureRows(HWND h, ListView* v)
{
    if (!(StyleOf(h) & LVS_OWNERDRAWFIXED)) return;
    // The font height plus 4 is offered as the starting height; the layout is redone only if the
    // parent's answer is positive and differs from the last one.
    const int height = MeasureOwnerItem(h, ODT_LISTVIEW, 0, v->fontMetrics().height() + 4, 0);
    if (height > 0 && height != v->Model()->rowHeight) {
        v->Model()->rowHeight = height;
        v->Relayout();
    }
}

QScrollBar* BarOf(ListView* v, int bar) { return bar == SB_HORZ ? v->horizontalScrollBar() : v->verticalScrollBar(); }

// The default processing of WM_HSCROLL/WM_VSCROLL: the view moves.
void DefaultScroll(ListView* v, int bar, WPARAM wp)
{
    QScrollBar* sb = BarOf(v, bar);
    const int code = LOWORD(wp);
    switch (code) {
    // QScrollBar clamps values to its range, so stepping past either end needs no test here.
    case SB_LINEUP: sb->setValue(sb->value() - sb->singleStep()); break;
    case SB_LINEDOWN: sb->setValue(sb->value() + sb->singleStep()); break;
    case SB_PAGEUP: sb->setValue(sb->value() - sb->pageStep()); break;
    case SB_PAGEDOWN: sb->setValue(sb->value() + sb->pageStep()); break;
    case SB_TOP: sb->setValue(sb->minimum()); break;
    case SB_BOTTOM: sb->setValue(sb->maximum()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The 16 bits of the message fall short of long lists: the bar's own track position counts.
        const int pos = sb->isSliderDown() || v->Model()->trackPos[bar] > 0xFFFF ? v->Model()->trackPos[bar] : HIWORD(wp);
        sb->setValue(pos);
        break;
    }
    }
}

// The user moved one of the view's bars: the window hears WM_HSCROLL or
// WM_VSCROLL, and its default processing moves the view.
void ReportScroll(HWND h, int bar, int action)
{
    ListView* v = View(h);
    if (!v) return;
    QScrollBar* sb = BarOf(v, bar);
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = sb->isSliderDown() ? SB_THUMBTRACK : SB_THUMBPOSITION; break;
    default: return;
    }
    // During actionTriggered the slider position already holds the target while the value is still
    // the old one. Setting the position back cancels Qt's own move, which would otherwise happen
    // right after this signal.
    const int target = sb->sliderPosition();
    v->Model()->trackPos[bar] = target;
    sb->setSliderPosition(sb->value());
    ::SendMessage(h, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, std::clamp(target, 0, 0xFFFF)), 0);
}

// Handles the list's messages. Cases that return are finished here; those that break go on to
// ControlDefault, which lets the widget do its own work on clicks, keys and focus.
LRESULT ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ListView* v = View(h);
    if (!v) return ::DefWindowProc(h, msg, wp, lp);
    ListModel* m = v->Model();
    // Brings the view up to date before a message that may read indices, selection or geometry;
    // data messages skip it, which keeps long runs of insertions cheap.
    if (!DataOnly(msg, lp)) m->Flush();
    // The meaning of wParam depends on the message: a row, a column, a row count or a key. valid
    // applies only where it is a row.
    const int row = static_cast<int>(wp);
    const bool valid = row >= 0 && row < m->Count();
    switch (msg) {
    case WM_CREATE:
        MeasureRows(h, v);
        break;
    case 0x007D: { // WM_STYLECHANGED
        const DWORD st = StyleOf(h);
        if (v->isHeaderHidden() != static_cast<bool>(st & LVS_NOCOLUMNHEADER)) v->setHeaderHidden(st & LVS_NOCOLUMNHEADER);
        v->header()->setSectionsClickable(!(st & LVS_NOSORTHEADER));
        v->setSelectionMode((st & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
        MeasureRows(h, v);
        // Hiding or showing the header moves the rows, so the geometry is computed again at once.
        v->Geometries();
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
        MeasureRows(h, v);
        v->Geometries();
        break;
    case WM_PAINT:
        if (Window* w = Lookup(h); w && w->painter && InQtEvent(h, WM_PAINT)) {
            // Painted now, so that what the window draws after its default
            // processing lies above the rows.
            const QPoint at = v->viewport()->pos();
            // The paint rectangle is in client co-ordinates with exclusive far edges; the corner
            // constructor of QRect wants inclusive ones, hence the - 1, and the shift leads to
            // viewport co-ordinates.
            const QRect area = QRect(QPoint(w->paintRect.left, w->paintRect.top), QPoint(w->paintRect.right - 1, w->paintRect.bottom - 1)).translated(-at);
            QPainter* p = w->painter;
            p->save();
            p->resetTransform();
            p->setClipping(false);
            v->PaintRows(p, QRegion(area.intersected(v->viewport()->rect())));
            p->restore();
            ValidateRect(h, nullptr);
            return 0;
        }
        break;
    case WM_NCPAINT:
        if (Window* w = Lookup(h); w && w->painter && InQtEvent(h, WM_NCPAINT)) {
            QPainter* p = w->painter;
            p->save();
            p->resetTransform();
            // A wParam of 1 stands for the whole frame; larger values are region handles.
            if (wp > 1) {
                // A region: the frame is painted only inside it (window co-ordinates).
                if (CRgn* rgn = CRgn::FromHandle(reinterpret_cast<HRGN>(wp))) {
                    CRect box;
                    if (rgn->GetRgnBox(&box) != NULLREGION) p->setClipRect(QRect(box.left, box.top, box.Width(), box.Height()));
                }
            }
            v->PaintFrame(p);
            p->restore();
        }
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        DefaultScroll(v, msg == WM_HSCROLL ? SB_HORZ : SB_VERT, wp);
        return 0;
    case LVM_GETITEMPOSITION: {
        auto* pt = reinterpret_cast<POINT*>(lp);
        if (!pt || !valid) return FALSE;
        const QRect r = RowVisual(v, row);
        // x is minus the horizontal scroll offset, so a list scrolled right by 30 pixels reports
        // -30 plus the viewport's own position.
        const RECT c = ToClient(v, QRect(-v->Offset(), r.top(), 1, 1));
        *pt = POINT{c.left, c.top};
        return TRUE;
    }
    case LVM_SCROLL: {
        const int dx = static_cast<int>(wp), dy = static_cast<int>(lp);
        // Rows added just before must be in the scroll range, or the move would stop at the old
        // end.
        v->SyncLayout();
        if (dx) v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->value() + dx);
        if (dy) {
            // Report views scroll by whole rows.
            const int rh = RowHeight(v);
            // Pixels become rows, cutting off the fraction, but a distance below one row still
            // moves by one. With rows 20 high, 50 gives 2, 5 gives 1 and -5 gives -1.
            const int rows = dy / rh != 0 ? dy / rh : (dy > 0 ? 1 : -1);
            v->verticalScrollBar()->setValue(v->verticalScrollBar()->value() + rows);
        }
        return TRUE;
    }
    case LVM_GETSELECTIONMARK: return m->selectionMark;
    case LVM_SETSELECTIONMARK: {
        const int old = m->selectionMark;
        // The mark may be -1 for none; on an empty list both bounds are -1, so it becomes none
        // whatever was asked.
        m->selectionMark = std::clamp(static_cast<int>(lp), -1, m->Count() - 1);
        return old;
    }
    case LVM_INSERTCOLUMN: {
        auto* c = reinterpret_cast<const LVCOLUMN*>(lp);
        if (!c) return -1;
        // An index past the end appends and a negative one inserts in front; the place used is
        // returned.
        const int at = std::clamp(row, 0, static_cast<int>(m->columns.size()));
        Column col;
        if (c->mask & LVCF_TEXT && c->pszText) col.text = QString::fromWCharArray(c->pszText);
        if (c->mask & LVCF_WIDTH) col.width = c->cx;
        if (c->mask & LVCF_FMT) {
            col.fmt = c->fmt & LVCFMT_JUSTIFYMASK;
            col.flags = c->fmt & LVCFMT_IMAGE;
        }
        if (c->mask & LVCF_IMAGE) col.image = c->iImage;
        // Columns and the texts of every row have to shift together inside one reset, so the view
        // never reads a row with texts under the wrong column.
        m->Reset([&] {
            m->columns.insert(m->columns.begin() + at, col);
            for (Row& r : m->rows) {
                // Rows whose texts end before the new column need no entry, because a missing text
                // reads as empty.
                if (static_cast<int>(r.texts.size()) > at) r.texts.insert(r.texts.begin() + at, QString());
                if (at > 0 && static_cast<int>(r.subCallbacks.size()) > at) r.subCallbacks.insert(r.subCallbacks.begin() + at, r.subsCallback);
            }
        });
        // All sections are sized, not just the new one, as those after it have moved on by one
        // place.
        for (size_t i = 0; i < m->columns.size(); ++i) v->header()->resizeSection(static_cast<int>(i), m->columns[i].width);
        return at;
    }
    case LVM_DELETECOLUMN:
        if (row < 0 || row >= static_cast<int>(m->columns.size())) return FALSE;
        m->Reset([&] {
            m->columns.erase(m->columns.begin() + row);
            for (Row& r : m->rows) {
                // Rows with no text stored for this column have nothing to shift.
                if (static_cast<int>(r.texts.size()) > row) r.texts.erase(r.texts.begin() + row);
                if (row > 0 && static_cast<int>(r.subCallbacks.size()) > row) r.subCallbacks.erase(r.subCallbacks.begin() + row);
            }
        });
        return TRUE;
    // Asks the header rather than the stored width, since the user can drag a divider.
    case LVM_GETCOLUMNWIDTH: return row >= 0 && row < static_cast<int>(m->columns.size()) ? v->header()->sectionSize(row) : 0;
    case LVM_SETCOLUMNWIDTH:
        if (row < 0 || row >= static_cast<int>(m->columns.size())) return FALSE;
        if (static_cast<int>(lp) == LVSCW_AUTOSIZE || static_cast<int>(lp) == LVSCW_AUTOSIZE_USEHEADER) v->resizeColumnToContents(row);
        else v->header()->resizeSection(row, static_cast<int>(lp));
        // Read back from the header because an automatic width is known only after the section was
        // sized.
        m->columns[static_cast<size_t>(row)].width = v->header()->sectionSize(row);
        return TRUE;
    case LVM_GETCOLUMN:
    case LVM_SETCOLUMN: {
        auto* c = reinterpret_cast<LVCOLUMN*>(lp);
        if (!c || row < 0 || row >= static_cast<int>(m->columns.size())) return FALSE;
        Column& col = m->columns[static_cast<size_t>(row)];
        if (msg == LVM_GETCOLUMN) {
            if (c->mask & LVCF_WIDTH) c->cx = v->header()->sectionSize(row);
            if (c->mask & LVCF_FMT) c->fmt = col.fmt | (col.flags & LVCFMT_IMAGE);
            if (c->mask & LVCF_IMAGE) c->iImage = col.image;
            if ((c->mask & LVCF_TEXT) && c->pszText) CopyText(col.text.toStdWString(), c->pszText, c->cchTextMax);
        } else {
            if (c->mask & LVCF_WIDTH) v->header()->resizeSection(row, c->cx);
            if (c->mask & LVCF_FMT) {
                col.fmt = c->fmt & LVCFMT_JUSTIFYMASK;
                // Only the image bit is replaced; header bits such as a sort arrow, set through
                // HDM_SETITEM, survive.
                col.flags = (col.flags & ~LVCFMT_IMAGE) | (c->fmt & LVCFMT_IMAGE);
            }
            if (c->mask & LVCF_IMAGE) col.image = c->iImage;
            if ((c->mask & LVCF_TEXT) && c->pszText) col.text = QString::fromWCharArray(c->pszText);
            emit m->headerDataChanged(Qt::Horizontal, row, row);
        }
        return TRUE;
    }
    case LVM_INSERTITEM: {
        auto* it = reinterpret_cast<const LVITEM*>(lp);
        if (!it) return -1;
        if (m->OwnerData()) {
            // A virtual list keeps no items: one more row to ask the parent for.
            const int at = std::clamp(it->iItem, 0, m->ownerCount);
            m->Reset([&] { ++m->ownerCount; });
            return at;
        }
        const int at = std::clamp(it->iItem, 0, static_cast<int>(m->rows.size()));
        Row r;
        // Sub-items get their texts when set: a row of many columns costs no
        // empty texts, and a row whose texts are all asked for none at all.
        if ((it->mask & LVIF_TEXT) && it->pszText == LPSTR_TEXTCALLBACK) {
            r.callback = true;
            r.subsCallback = it->iSubItem == -1;
        } else {
            r.texts.resize(1);
            if ((it->mask & LVIF_TEXT) && it->pszText) r.texts[0] = QString::fromWCharArray(it->pszText);
        }
        if (it->mask & LVIF_PARAM) r.data = it->lParam;
        if ((it->mask & LVIF_STATE) && (it->stateMask & LVIS_STATEIMAGEMASK)) r.stateImage = (it->state & LVIS_STATEIMAGEMASK) >> 12;
        m->InsertRow(at, std::move(r));
        if ((it->mask & LVIF_STATE) && (it->stateMask & (LVIS_SELECTED | LVIS_FOCUSED)))
            SetState(v, at, it->state, it->stateMask & (LVIS_SELECTED | LVIS_FOCUSED));
        return at;
    }
    case LVM_SETITEM:
    case LVM_SETITEMTEXT: {
        auto* it = reinterpret_cast<const LVITEM*>(lp);
        if (!it) return FALSE;
        // LVM_SETITEM names the row in the structure, LVM_SETITEMTEXT in wParam.
        const int r = msg == LVM_SETITEM ? it->iItem : row;
        if (r < 0 || r >= m->Count() || m->OwnerData()) return FALSE;
        Row& rr = m->rows[static_cast<size_t>(r)];
        if (msg == LVM_SETITEMTEXT || (it->mask & LVIF_TEXT)) {
            const int sub = it->iSubItem;
            const bool callback = it->pszText == LPSTR_TEXTCALLBACK;
            if (sub == -1 && callback) {
                // Every sub-item of the row asks the parent (an extension: one message instead of one a column).
                rr.subsCallback = true;
                rr.subCallbacks.clear();
                // Stored sub-item texts can no longer be read once the parent supplies them, so
                // they are let go; the text of column 0 stays.
                if (rr.texts.size() > 1) rr.texts.resize(1);
                m->RowChanged(r);
                return TRUE;
            }
            if (sub < 0) return FALSE;
            // Grows only as far as the column being set, and not for a callback, which stores no
            // text.
            if (static_cast<int>(rr.texts.size()) <= sub && !callback) rr.texts.resize(static_cast<size_t>(sub) + 1);
            if (sub == 0) {
                rr.callback = callback;
            } else if (callback || rr.subsCallback || static_cast<size_t>(sub) < rr.subCallbacks.size()) {
                // The gap is filled with the row's default. If all sub-items ask the parent and
                // column 3 gets a text, the list becomes four entries with only the last false,
                // and columns 1 and 2 go on asking.
                if (rr.subCallbacks.size() <= static_cast<size_t>(sub)) rr.subCallbacks.resize(static_cast<size_t>(sub) + 1, rr.subsCallback);
                rr.subCallbacks[static_cast<size_t>(sub)] = callback;
            }
            // A callback blanks a text stored earlier; a null pszText gives an empty text.
            if (static_cast<size_t>(sub) < rr.texts.size())
                rr.texts[static_cast<size_t>(sub)] = it->pszText && !callback ? QString::fromWCharArray(it->pszText) : QString();
        }
        if (msg == LVM_SETITEM && (it->mask & LVIF_PARAM)) rr.data = it->lParam;
        if (msg == LVM_SETITEM && (it->mask & LVIF_STATE)) SetState(v, r, it->state, it->stateMask);
        m->RowChanged(r);
        return TRUE;
    }
    case LVM_GETITEMTEXT: {
        auto* it = reinterpret_cast<LVITEM*>(lp);
        if (!it || !valid) return 0;
        const QString text = m->Text(row, it->iSubItem);
        // A text that fits goes straight into the caller's buffer.
        if (it->pszText && text.size() < it->cchTextMax) {
            const int n = static_cast<int>(text.toWCharArray(it->pszText));
            it->pszText[n] = 0;
            return n;
        }
        return CopyText(text.toStdWString(), it->pszText, it->cchTextMax);
    }
    case LVM_GETITEM: {
        auto* it = reinterpret_cast<LVITEM*>(lp);
        if (!it || it->iItem < 0 || it->iItem >= m->Count()) return FALSE;
        if ((it->mask & LVIF_TEXT) && it->pszText) CopyText(m->Text(it->iItem, it->iSubItem).toStdWString(), it->pszText, it->cchTextMax);
        if ((it->mask & LVIF_PARAM) && !m->OwnerData()) it->lParam = m->rows[static_cast<size_t>(it->iItem)].data;
        if (it->mask & LVIF_STATE) it->state = ItemState(v, it->iItem, it->stateMask);
        return TRUE;
    }
    case LVM_DELETEITEM:
        if (!valid) return FALSE;
        if (m->OwnerData()) {
            NMLISTVIEW nm{};
            nm.iItem = row;
            NotifyParent(h, &nm.hdr, LVN_DELETEITEM);
            m->Reset([&] { --m->ownerCount; });
            return TRUE;
        }
        {
            // The parent is told before the row goes, with its lParam, so it can still release
            // what the row refers to.
            NMLISTVIEW nm{};
            nm.iItem = row;
            nm.lParam = m->rows[static_cast<size_t>(row)].data;
            NotifyParent(h, &nm.hdr, LVN_DELETEITEM);
            m->RemoveRow(row);
        }
        return TRUE;
    case LVM_DELETEALLITEMS: {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        // One notification with iItem -1 stands for the whole list; no LVN_DELETEITEM is sent per
        // row.
        NotifyParent(h, &nm.hdr, LVN_DELETEALLITEMS);
        m->Reset([&] {
            m->rows.clear();
            m->ownerCount = 0;
        });
        m->selectionMark = -1;
        return TRUE;
    }
    case LVM_GETITEMCOUNT: return m->Count();
    case LVM_SETITEMCOUNT:
        // For owner data this is the real row count and resets the model. For stored rows it only
        // reserves memory and LVM_GETITEMCOUNT stays as it was.
        if (m->OwnerData()) m->Reset([&] { m->ownerCount = std::max(0, row); });
        else if (row > 0) m->rows.reserve(static_cast<size_t>(row)); // room for the rows to come
        return TRUE;
    case LVM_SETITEMSTATE: {
        auto* it = reinterpret_cast<const LVITEM*>(lp);
        // Row -1 is let through and means every row, which SetState handles.
        if (!it || (row != -1 && !valid)) return FALSE;
        SetState(v, row, it->state, it->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE: return valid ? ItemState(v, row, static_cast<UINT>(lp)) : 0;
    case LVM_GETNEXTITEM: {
        const UINT flags = static_cast<UINT>(lp);
        // The search starts after the given row, so -1 begins at row 0. With both flags set a row
        // must satisfy both; with neither, the next row is returned.
        for (int r = row + 1; r < m->Count(); ++r) {
            if ((flags & LVNI_SELECTED) && !v->selectionModel()->isRowSelected(r, QModelIndex())) continue;
            if ((flags & LVNI_FOCUSED) && v->currentIndex().row() != r) continue;
            return r;
        }
        return -1;
    }
    case LVM_GETSELECTEDCOUNT: return static_cast<LRESULT>(v->selectionModel()->selectedRows().size());
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD old = m->exStyle;
        // A mask of 0 means all bits are replaced. Otherwise bits outside it are kept: old 0x20
        // with mask 0x4 and value 0x4 gives 0x24.
        const DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFF;
        m->exStyle = (old & ~mask) | (static_cast<DWORD>(lp) & mask);
        v->setAllColumnsShowFocus(m->exStyle & LVS_EX_FULLROWSELECT);
        m->Reset();
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return m->exStyle;
    case LVM_ENSUREVISIBLE:
        if (!valid) return FALSE;
        v->scrollTo(m->index(row, 0));
        return TRUE;
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r || !valid) return FALSE;
        const QRect rowRect = RowVisual(v, row);
        // The caller passes the sub-item in top and the wanted part in left, so both are read
        // before the rectangle is overwritten.
        int sub = msg == LVM_GETSUBITEMRECT ? static_cast<int>(r->top) : 0;
        QRect out(0, rowRect.top(), v->header()->length(), rowRect.height());
        if (msg == LVM_GETSUBITEMRECT && sub > 0) out = QRect(v->header()->sectionViewportPosition(sub), rowRect.top(), v->header()->sectionSize(sub), rowRect.height());
        else if (r->left == LVIR_LABEL) out = QRect(v->header()->sectionViewportPosition(0), rowRect.top(), v->header()->sectionSize(0), rowRect.height());
        else out.translate(-v->horizontalScrollBar()->value(), 0);
        *r = ToClient(v, out);
        return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* hi = reinterpret_cast<LVHITTESTINFO*>(lp);
        if (!hi) return -1;
        const QModelIndex i = v->indexAt(ToViewport(v, hi->pt));
        hi->iItem = i.isValid() ? i.row() : -1;
        hi->iSubItem = i.isValid() ? i.column() : 0;
        hi->flags = i.isValid() ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
        return hi->iItem;
    }
    case LVM_GETHEADER:
        // The header is a child window; it is recognised by its widget, not by class name or
        // position among the children.
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (WidgetOf(c) == v->header()) return reinterpret_cast<LRESULT>(c);
        return 0;
    case LVM_GETTOPINDEX: {
        const QModelIndex i = v->indexAt(QPoint(1, 1));
        return i.isValid() ? i.row() : 0;
    }
    case LVM_GETCOUNTPERPAGE: {
        const int rh = m->Count() ? v->visualRect(m->index(0, 0)).height() : v->fontMetrics().height() + 4;
        return rh > 0 ? v->viewport()->height() / rh : 0;
    }
    case LVM_SETBKCOLOR: {
        QPalette p = v->palette();
        p.setColor(QPalette::Base, vel::gdi::ToQColor(static_cast<COLORREF>(lp)));
        v->setPalette(p);
        return TRUE;
    }
    case LVM_SETTEXTCOLOR: m->textColor = static_cast<COLORREF>(lp); v->viewport()->update(); return TRUE;
    case LVM_SETTEXTBKCOLOR: m->textBk = static_cast<COLORREF>(lp); v->viewport()->update(); return TRUE;
    case LVM_REDRAWITEMS: {
        // Painted when the view next paints, as the rows whose texts changed.
        const int first = std::max(0, row), last = std::min(static_cast<int>(lp), m->Count() - 1);
        if (first <= last) {
            // Marking the two ends is enough, as RowChanged joins them into one range: 5 and 9
            // refresh rows 5 to 9.
            m->RowChanged(first);
            m->RowChanged(last);
        }
        return TRUE;
    }
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX: {
        auto cmp = reinterpret_cast<PFNLVCOMPARE>(lp);
        if (!cmp || m->OwnerData()) return FALSE;
        const LPARAM extra = static_cast<LPARAM>(wp);
        // The rows stay where they are while the comparison reads them (by
        // index for SORTITEMSEX); the new order is put in at the end.
        std::vector<int> order(m->rows.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        // LVM_SORTITEMS hands the comparison the rows' lParam values, LVM_SORTITEMSEX their
        // positions before the sort.
        const bool byIndex = msg == LVM_SORTITEMSEX;
        vel::TolerantSort(order.begin(), order.end(), [&](int a, int b) {
            const LPARAM x = byIndex ? a : m->rows[static_cast<size_t>(a)].data;
            const LPARAM y = byIndex ? b : m->rows[static_cast<size_t>(b)].data;
            return cmp(x, y, extra) < 0;
        });
        // The comparison is the caller's code: if it destroyed the window or changed the number of
        // rows, the computed order no longer fits and is given up.
        if (!IsWindow(h) || order.size() != m->rows.size()) return FALSE;
        std::vector<Row, RowAllocator<Row>> sorted;
        sorted.reserve(order.size());
        // Rows are moved, not copied, so their texts stay where they are. From here to the reset
        // m->rows holds emptied rows, so nothing may read it or notify the parent in between.
        for (int i : order) sorted.push_back(std::move(m->rows[static_cast<size_t>(i)]));
        m->Reset([&] { m->rows = std::move(sorted); });
        return TRUE;
    }
    case WM_LBUTTONUP: LaterItemActivate(h, NM_CLICK, lp); break;
    case WM_LBUTTONDBLCLK: LaterItemActivate(h, NM_DBLCLK, lp); break;
    case WM_RBUTTONUP: LaterItemActivate(h, NM_RCLICK, lp); break;
    case WM_KEYDOWN: {
        NMLVKEYDOWN kd{};
        kd.wVKey = static_cast<WORD>(wp);
        NotifyParent(h, &kd.hdr, LVN_KEYDOWN);
        break;
    }
    case WM_SETFOCUS: {
        NMHDR hdr{};
        NotifyParent(h, &hdr, NM_SETFOCUS);
        break;
    }
    case WM_KILLFOCUS: {
        NMHDR hdr{};
        NotifyParent(h, &hdr, NM_KILLFOCUS);
        break;
    }
    case WM_NOTIFY: {
        // The header's notifications go on to the list's parent, as on the original.
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (!hdr || hdr->hwndFrom == h) return 0;
        HWND parent = GetParent(h);
        // The parent's result is returned to the header, which is how a refused HDN_BEGINTRACK or
        // HDN_DIVIDERDBLCLICK gets back to HeaderProc.
        const LRESULT r = parent ? ::SendMessage(parent, WM_NOTIFY, wp, lp) : 0;
        // Fitting the column is the default for a double click on a divider; a non-zero answer
        // from the parent prevents it.
        if (hdr->code == HDN_DIVIDERDBLCLICK && !r) {
            auto* nh = reinterpret_cast<NMHEADER*>(lp);
            if (nh->iItem >= 0 && nh->iItem < static_cast<int>(m->columns.size())) v->resizeColumnToContents(nh->iItem);
        }
        return r;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    return ControlDefault(h, msg, wp, lp);
}

// Turns one Qt selection change into an LVN_ITEMCHANGED per row, in ascending order. Deselected
// rows are reported before selected ones, so moving a single selection from row 2 to row 5 sends 2
// off, then 5 on.
void NotifySelection(HWND h, const QItemSelection& on, const QItemSelection& off)
{
    ListView* v = View(h);
    if (!v) return;
    auto send = [&](const QItemSelection& sel, bool selected) {
        // Rows from the ranges (a range spans rows and columns): no look-up per cell.
        std::vector<int> rows;
        for (const QItemSelectionRange& range : sel)
            for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (int r : rows) {
            // Any of these notifications may make the parent destroy the list, so the window is
            // checked before each one.
            if (!IsWindow(h)) return;
            NMLISTVIEW nm{};
            nm.iItem = r;
            nm.uChanged = LVIF_STATE;
            nm.uOldState = selected ? 0 : LVIS_SELECTED;
            nm.uNewState = selected ? LVIS_SELECTED : 0;
            if (!v->Model()->OwnerData() && r < static_cast<int>(v->Model()->rows.size()))
                nm.lParam = v->Model()->rows[static_cast<size_t>(r)].data;
            NotifyParent(h, &nm.hdr, LVN_ITEMCHANGED);
        }
    };
    send(off, false);
    send(on, true);
}

// Builds the view, model and header and wires their signals. The model has to be set before the
// selection signal is connected, because setModel creates the selection model.
QWidget* MakeList(HWND h, const CREATESTRUCT& cs)
{
    const DWORD s = static_cast<DWORD>(cs.style);
    auto* v = new ListView(h);
    auto* m = new ListModel(h);
    // A view does not own its model in Qt, so the parent link is what frees it with the list.
    m->setParent(v);
    auto* hv = new HeaderView(v);
    v->setHeader(hv);
    v->setModel(m);
    v->setRootIsDecorated(false);
    v->setItemsExpandable(false);
    // RowVisual and the page count rely on all rows having the same height.
    v->setUniformRowHeights(true);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode((s & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (cs.dwExStyle & WS_EX_CLIENTEDGE) {
        // The client edge: two pixels of frame, painted as WM_NCPAINT.
        v->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        v->setLineWidth(2);
    } else {
        v->setFrameShape((s & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    }
    v->header()->setStretchLastSection(false);
    v->header()->setSectionsMovable(false);
    v->header()->setSectionsClickable(!(s & LVS_NOSORTHEADER));
    v->setHeaderHidden(s & LVS_NOCOLUMNHEADER);
    // The vertical bar counts rows and not pixels; RowVisual, LVM_SCROLL and the thumb messages
    // depend on it.
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    if (Window* w = Lookup(h)) w->viewportInClient = true;
    AddControlWidget(h, v->viewport());
    for (int bar : {SB_HORZ, SB_VERT}) {
        QScrollBar* sb = BarOf(v, bar);
        QObject::connect(sb, &QAbstractSlider::actionTriggered, v, [h, bar](int action) { ReportScroll(h, bar, action); });
        QObject::connect(sb, &QAbstractSlider::sliderReleased, v, [h, bar] {
            ListView* lv = View(h);
            if (!lv) return;
            // Letting go of the slider sends the final position and then SB_ENDSCROLL. The slider
            // is already up, so DefaultScroll takes the message's position, or trackPos beyond
            // 65535.
            const UINT code = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
            const int pos = lv->Model()->trackPos[bar];
            ::SendMessage(h, code, MAKEWPARAM(SB_THUMBPOSITION, std::clamp(pos, 0, 0xFFFF)), 0);
            // The handler of the first message may have destroyed the list.
            if (IsWindow(h)) ::SendMessage(h, code, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        });
    }
    QObject::connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, v,
                     [h](const QItemSelection& on, const QItemSelection& off) { NotifySelection(h, on, off); });
    QObject::connect(v->header(), &QHeaderView::sectionClicked, v, [h](int section) {
        if (!IsWindow(h)) return;
        NMLISTVIEW nm{};
        // No row is involved in a column click, so iItem is -1 and the column goes in iSubItem.
        nm.iItem = -1;
        nm.iSubItem = section;
        NotifyParent(h, &nm.hdr, LVN_COLUMNCLICK);
    });
    // The header is a window of its own, as the list's child; it paints and
    // takes the mouse in its viewport.
    hv->hwnd = AdoptWidget(hv, h, L"SysHeader32", 0);
    if (hv->hwnd) AddControlWidget(hv->hwnd, hv->viewport());
    return v;
}

HeaderView* HeaderOf(HWND h) { return dynamic_cast<HeaderView*>(WidgetOf(h)); }

// Null for a header that does not sit on a list's model, so callers must allow for having no
// columns.
ListModel* ColumnsOf(QHeaderView* hv) { return dynamic_cast<ListModel*>(hv->model()); }

void NotifyHeader(HWND h, UINT code, int item, LRESULT* result)
{
    NMHEADER nm{};
    nm.iItem = item;
    nm.iButton = 0;
    *result = NotifyParent(h, &nm.hdr, code);
}

// Handles the header's messages, reading sizes and order from Qt and the remaining item data from
// the list's columns.
LRESULT HeaderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    HeaderView* hv = HeaderOf(h);
    if (!hv) return ::DefWindowProc(h, msg, wp, lp);
    const int i = static_cast<int>(wp);
    const bool valid = i >= 0 && i < hv->count();
    switch (msg) {
    case HDM_GETITEMCOUNT: return hv->count();
    // Maps a position on screen to the column shown there; a position out of range is returned
    // unchanged.
    case HDM_ORDERTOINDEX: return i >= 0 && i < hv->count() ? hv->logicalIndex(i) : i;
    case HDM_LAYOUT: {
        auto* l = reinterpret_cast<HDLAYOUT*>(lp);
        if (!l || !l->prc || !l->pwpos) return FALSE;
        const int height = (StyleOf(h) & HDS_HIDDEN) ? 0 : hv->DefaultHeight();
        *l->pwpos = WINDOWPOS{h, nullptr, static_cast<int>(l->prc->left), static_cast<int>(l->prc->top),
                               static_cast<int>(l->prc->right - l->prc->left), height, SWP_NOZORDER};
        l->prc->top += height;
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A press on a divider starts a resize, a double click fits the
        // column: the owner may refuse either.
        const int divider = hv->DividerAt(GET_X_LPARAM(lp));
        // Only dividers the user can drag are announced; other presses go on to the default, which
        // treats them as clicks.
        if (divider < 0 || !(hv->sectionResizeMode(divider) == QHeaderView::Interactive)) break;
        LRESULT refused = 0;
        NotifyHeader(h, msg == WM_LBUTTONDOWN ? HDN_BEGINTRACK : HDN_DIVIDERDBLCLICK, divider, &refused);
        // Returning without ControlDefault keeps the press from Qt, so no resize starts.
        if (refused || !IsWindow(h)) return 0;
        break;
    }
    case HDM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!valid || !r) return FALSE;
        const int x = hv->sectionViewportPosition(i);
        *r = RECT{x, 0, x + hv->sectionSize(i), hv->height()};
        return TRUE;
    }
    case HDM_GETITEM:
    case HDM_SETITEM: {
        auto* it = reinterpret_cast<HDITEM*>(lp);
        // A header without a model has no sections, so valid is false and model() is not used
        // below.
        if (!valid || !it) return FALSE;
        ListModel* m = ColumnsOf(hv);
        Column* col = m && i < static_cast<int>(m->columns.size()) ? &m->columns[static_cast<size_t>(i)] : nullptr;
        if (msg == HDM_GETITEM) {
            if (it->mask & HDI_WIDTH) it->cxy = hv->sectionSize(i);
            if ((it->mask & HDI_TEXT) && it->pszText)
                CopyText(hv->model()->headerData(i, Qt::Horizontal).toString().toStdWString(), it->pszText, it->cchTextMax);
            // HDF_STRING is added on every read and stripped on every write, so it never lands in
            // flags.
            if (it->mask & HDI_FORMAT) it->fmt = col ? (col->fmt | col->flags | HDF_STRING) : HDF_STRING;
            if (it->mask & HDI_IMAGE) it->iImage = col ? col->image : 0;
            if (it->mask & HDI_LPARAM) it->lParam = col ? col->param : 0;
            if (it->mask & HDI_ORDER) it->iOrder = hv->visualIndex(i);
            if (it->mask & HDI_BITMAP) it->hbm = nullptr;
        } else {
            if (it->mask & HDI_WIDTH) hv->resizeSection(i, it->cxy);
            if (col) {
                if ((it->mask & HDI_TEXT) && it->pszText) {
                    col->text = QString::fromWCharArray(it->pszText);
                    emit m->headerDataChanged(Qt::Horizontal, i, i);
                }
                if (it->mask & HDI_FORMAT) {
                    // The format is split: alignment goes to fmt, which the cells use too, and the
                    // other bits to flags. Unlike LVM_SETCOLUMN, this replaces all flags, so a
                    // caller should read the format first and change its copy.
                    col->fmt = it->fmt & HDF_JUSTIFYMASK;
                    col->flags = it->fmt & ~(HDF_JUSTIFYMASK | HDF_STRING);
                }
                if (it->mask & HDI_IMAGE) col->image = it->iImage;
                if (it->mask & HDI_LPARAM) col->param = it->lParam;
            }
            // moveSection works with screen positions on both sides, so the logical index is
            // translated first.
            if ((it->mask & HDI_ORDER) && it->iOrder >= 0 && it->iOrder < hv->count()) hv->moveSection(hv->visualIndex(i), it->iOrder);
            hv->viewport()->update();
        }
        return TRUE;
    }
    }
    return ControlDefault(h, msg, wp, lp);
}

} // namespace

// Lets code outside bring a list's layout up to date; a window that is not a list is ignored.
void SyncListLayout(HWND h)
{
    if (ListView* v = View(h)) v->SyncLayout();
}

// Registers both window classes. It must run before a list is created, since Create asks for
// SysListView32 by name and MakeList adopts its header as SysHeader32.
void RegisterListViewClasses()
{
    WindowClass c;
    c.name = L"SysListView32";
    c.style = CS_DBLCLKS;
    c.proc = ListProc;
    c.native = true;
    c.makeWidget = MakeList;
    RegisterBuiltinClass(std::move(c));

    WindowClass hdr;
    hdr.name = L"SysHeader32";
    hdr.style = CS_DBLCLKS;
    hdr.proc = HeaderProc;
    hdr.native = true;
    // A header created on its own has no model, so its item messages answer FALSE and its count is
    // 0.
    hdr.makeWidget = [](HWND, const CREATESTRUCT&) -> QWidget* { return new HeaderView(nullptr); };
    RegisterBuiltinClass(std::move(hdr));
}

} // namespace vel::ui

int CHeaderCtrl::GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
BOOL CHeaderCtrl::GetItemRect(int i, LPRECT r) const
{
    return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(r)));
}
BOOL CHeaderCtrl::GetItem(int i, HDITEM* it) const
{
    return static_cast<BOOL>(SendMessage(HDM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(it)));
}
BOOL CHeaderCtrl::SetItem(int i, HDITEM* it)
{
    return static_cast<BOOL>(SendMessage(HDM_SETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(it)));
}
int CHeaderCtrl::OrderToIndex(int order) const { return static_cast<int>(SendMessage(HDM_ORDERTOINDEX, static_cast<WPARAM>(order))); }
BOOL CHeaderCtrl::Layout(HDLAYOUT* l) { return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(l))); }
// Empty by default; a derived class overrides it to paint its items.
void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
// Receives the owner-draw message passed back from the parent and gives it to DrawItem; TRUE marks
// it as handled.
BOOL CHeaderCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r)
{
    if (msg == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        if (r) *r = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(msg, wp, lp, r);
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"SysListView32", nullptr, style, rect, parent, id);
}

// A negative width or sub leaves its mask bit off, so the new column keeps the default width of
// 100. A width of 0 is passed on as a real width.
int CListCtrl::InsertColumn(int nCol, LPCTSTR heading, int fmt, int width, int sub)
{
    LVCOLUMN c{};
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.pszText = const_cast<LPTSTR>(heading);
    c.fmt = fmt;
    if (width >= 0) {
        c.mask |= LVCF_WIDTH;
        c.cx = width;
    }
    if (sub >= 0) {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = sub;
    }
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&c)));
}
BOOL CListCtrl::DeleteColumn(int c) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(c))); }
int CListCtrl::GetColumnWidth(int c) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c))); }
BOOL CListCtrl::SetColumnWidth(int c, int cx) { return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), cx)); }
BOOL CListCtrl::GetColumn(int c, LVCOLUMN* col) const
{
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(col)));
}
BOOL CListCtrl::SetColumn(int c, const LVCOLUMN* col)
{
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(col)));
}
// Goes through the long form with only LVIF_TEXT set, so the zeros for state and data are not
// applied.
int CListCtrl::InsertItem(int n, LPCTSTR text) { return InsertItem(LVIF_TEXT, n, text, 0, 0, 0, 0); }
int CListCtrl::InsertItem(const LVITEM* it) { return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(it))); }
int CListCtrl::InsertItem(UINT mask, int n, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM lp)
{
    LVITEM it{};
    it.mask = mask;
    it.iItem = n;
    it.pszText = const_cast<LPTSTR>(text);
    it.state = state;
    it.stateMask = stateMask;
    it.iImage = image;
    it.lParam = lp;
    return InsertItem(&it);
}
// Sets no mask because LVM_SETITEMTEXT always takes the text. LPSTR_TEXTCALLBACK may be passed as
// the text, and sub -1 with it covers every sub-item of the row.
BOOL CListCtrl::SetItemText(int n, int sub, LPCTSTR text)
{
    LVITEM it{};
    it.iSubItem = sub;
    it.pszText = const_cast<LPTSTR>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&it)));
}
CString CListCtrl::GetItemText(int n, int sub) const
{
    // On the stack and not cleared: a cashier's checkout reads every cell of
    // its bill, and a cleared buffer on the heap cost more than the cell.
    wchar_t buf[1024];
    // Makes the text empty if the message writes nothing.
    buf[0] = 0;
    LVITEM it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = static_cast<int>(std::size(buf));
    const LRESULT len = SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&it));
    // The length comes from the message and is held to what the buffer can contain: a result of
    // 2000 is cut to 1023, a negative one to 0.
    return CString(buf, static_cast<int>(std::clamp<LRESULT>(len, 0, static_cast<LRESULT>(std::size(buf)) - 1)));
}
BOOL CListCtrl::SetItemData(int n, DWORD_PTR d)
{
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = n;
    it.lParam = static_cast<LPARAM>(d);
    return SetItem(&it);
}
DWORD_PTR CListCtrl::GetItemData(int n) const
{
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = n;
    // Zero is returned both for a failed read and for a row whose data is 0, so the result alone
    // cannot tell them apart.
    return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}
BOOL CListCtrl::SetItem(const LVITEM* it) { return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(it))); }
BOOL CListCtrl::GetItem(LVITEM* it) const { return static_cast<BOOL>(SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(it))); }
BOOL CListCtrl::DeleteItem(int n) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(n))); }
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
BOOL CListCtrl::SetItemCount(int n) { return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(n))); }
// With n = -1 the change applies to every row.
BOOL CListCtrl::SetItemState(int n, UINT state, UINT mask)
{
    LVITEM it{};
    it.state = state;
    it.stateMask = mask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&it)));
}
UINT CListCtrl::GetItemState(int n, UINT mask) const
{
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(n), static_cast<LPARAM>(mask)));
}
int CListCtrl::GetNextItem(int n, int flags) const
{
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(n), flags));
}
UINT CListCtrl::GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
// A position is the row number plus one, so that null can mean none: row 0 becomes 1, and a search
// result of -1 becomes 0.
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    const int first = GetNextItem(-1, LVNI_SELECTED);
    return reinterpret_cast<POSITION>(static_cast<intptr_t>(first + 1));
}
// Returns the row held in pos and moves pos to the next selected one. With rows 2 and 5 selected,
// pos runs 3, 6, null and the calls return 2 and 5. Stop when pos is null: a further call returns
// -1 and starts again from the first selected row.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    const int cur = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    const int next = GetNextItem(cur, LVNI_SELECTED);
    pos = reinterpret_cast<POSITION>(static_cast<intptr_t>(next + 1));
    return cur;
}
// Image 2 is checked: 0x2000 shifted gives 2, less 1 is 1. For image 0 the unsigned subtraction
// wraps to a large number, which also reads as unchecked.
BOOL CListCtrl::GetCheck(int n) const { return ((GetItemState(n, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
BOOL CListCtrl::SetCheck(int n, BOOL check)
{
    return SetItemState(n, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}
DWORD CListCtrl::GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
// The mask of 0 replaces the whole style. To add one bit, combine it with GetExtendedStyle first.
// The old style is returned.
DWORD CListCtrl::SetExtendedStyle(DWORD s) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, s)); }
BOOL CListCtrl::EnsureVisible(int n, BOOL partial) { return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(n), partial)); }
BOOL CListCtrl::GetItemRect(int n, LPRECT r, UINT code) const
{
    if (!r) return FALSE;
    // The structure is input and output at once: left carries the LVIR code in and is overwritten
    // with the result.
    r->left = static_cast<LONG>(code);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(r)));
}
BOOL CListCtrl::GetSubItemRect(int n, int sub, int area, CRect& ref) const
{
    // top carries the sub-item and left the area into the message; both are replaced by the
    // rectangle if it succeeds.
    ref.top = sub;
    ref.left = area;
    return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(static_cast<RECT*>(&ref))));
}
int CListCtrl::HitTest(CPoint pt, UINT* flags) const
{
    LVHITTESTINFO hi{};
    hi.pt = pt;
    const int r = HitTest(&hi);
    if (flags) *flags = hi.flags;
    return r;
}
int CListCtrl::HitTest(LVHITTESTINFO* hi) const { return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(hi))); }
int CListCtrl::SubItemHitTest(LVHITTESTINFO* hi) { return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(hi))); }
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    HWND h = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    return h ? CWnd::FromHandleAs<CHeaderCtrl>(h) : nullptr;
}
int CListCtrl::GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
int CListCtrl::GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
BOOL CListCtrl::SetBkColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
BOOL CListCtrl::SetTextColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c))); }
BOOL CListCtrl::SetTextBkColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(c))); }
BOOL CListCtrl::RedrawItems(int a, int b) { return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(a), b)); }
// data is handed to the comparison as its third argument, and the first two are the lParam values
// of the rows, so rows need distinct data set beforehand to be told apart.
BOOL CListCtrl::SortItems(PFNLVCOMPARE fn, DWORD_PTR data)
{
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(fn)));
}
// Here the comparison gets row indices, which stay good for reading texts during the sort because
// the rows are rearranged only at the end.
BOOL CListCtrl::SortItemsEx(PFNLVCOMPARE fn, DWORD_PTR data)
{
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMSEX, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(fn)));
}
int CListCtrl::GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
int CListCtrl::SetSelectionMark(int i) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, i)); }
BOOL CListCtrl::GetItemPosition(int n, LPPOINT pt) const
{
    return static_cast<BOOL>(SendMessage(LVM_GETITEMPOSITION, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(pt)));
}
// The size is in pixels; the vertical part is turned into whole rows by the handler.
BOOL CListCtrl::Scroll(CSize size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy)); }
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
void CListCtrl::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Passes the parent's owner-draw messages to the virtual methods, so a derived list can measure
// and draw its own rows. Anything else goes to the base class.
BOOL CListCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r)
{
    if (msg == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        if (r) *r = TRUE;
        return TRUE;
    }
    if (msg == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lp));
        if (r) *r = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(msg, wp, lp, r);
}
