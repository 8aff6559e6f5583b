// Owner-drawn items of list boxes and combo boxes: the parent measures them
// (WM_MEASUREITEM) and draws each one (WM_DRAWITEM) on the list's painter.
#include "ControlImpl.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "AfxGdi.h"

#include <map>

namespace vel::ui {
namespace {

// The model role under which an item's data value is looked up for measuring and drawing.
constexpr int kOwnerDrawItemsDataRole = Qt::UserRole + 1;

// Heights the parent gave, per window: the items' and (combo boxes) the
// selection field's.
struct Heights {
    int item = 16;
    int field = 16;
};
// An entry exists from InstallOwnerDraw until the widget is destroyed; the height functions treat
// a window without one as not owner-drawn.
std::map<HWND, Heights> g_heights;

// Leaves the size and the look of items to the window's parent. sizeHint uses the stored height,
// or asks the parent per item for the variable style; paint turns Qt's state into ODS_ flags and
// hands over the view's painter.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(HWND h, UINT type, QObject* parent) : QStyledItemDelegate(parent), m_h(h), m_type(type) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        int height = OwnerDrawItemHeight(m_h);
        if (StyleOf(m_h) & CBS_OWNERDRAWVARIABLE) {
            // Variable heights are asked for per item, as each is shown.
            height = MeasureOwnerItem(m_h, m_type, index.row(), height, index.data(kOwnerDrawItemsDataRole).toULongLong());
        }
        return QSize(option.rect.width(), height);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        UINT state = 0;
        if (option.state & QStyle::State_Selected) state |= ODS_SELECTED;
        if (option.state & QStyle::State_HasFocus) state |= ODS_FOCUS;
        if (!(option.state & QStyle::State_Enabled)) state |= ODS_DISABLED;
        const QRect& r = option.rect;
        DrawOwnerItem(m_h, painter, static_cast<UINT>(index.row()), m_type, state,
                      RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()},
                      static_cast<ULONG_PTR>(index.data(kOwnerDrawItemsDataRole).toULongLong()));
    }

private:
    HWND m_h;
    UINT m_type;
};

} // namespace

// List boxes are tested with the CBS_ bits too, as their LBS_OWNERDRAW styles have the same
// values.
bool IsOwnerDrawn(HWND h) { return (StyleOf(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// The caller passes the bit because LBS_HASSTRINGS and CBS_HASSTRINGS differ in value.
bool HasNoStrings(HWND h, DWORD hasStrings) { return IsOwnerDrawn(h) && !(StyleOf(h) & hasStrings); }

// The height passed in is the default: it comes back unchanged when there is no parent or the
// parent does not set itemHeight.
int MeasureOwnerItem(HWND h, UINT type, int item, int height, ULONG_PTR data)
{
    MEASUREITEMSTRUCT mis{type, static_cast<UINT>(GetDlgCtrlID(h)), static_cast<UINT>(item), 0,
                          static_cast<UINT>(height), data};
    if (QWidget* q = WidgetOf(h)) mis.itemWidth = static_cast<UINT>(q->width());
    if (HWND parent = GetParent(h)) ::SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    return static_cast<int>(mis.itemHeight);
}

void InstallOwnerDraw(HWND h, QAbstractItemView* view, UINT type)
{
    QWidget* q = WidgetOf(h);
    if (!view || !q) return;
    // The default offered to the parent: a font 14 pixels high gives 16.
    const int font = q->fontMetrics().height() + 2;
    Heights& heights = g_heights[h];
    heights.item = MeasureOwnerItem(h, type, 0, font, 0);
    // Item -1 asks for the selection field instead of a row of the list.
    if (type == ODT_COMBOBOX) heights.field = MeasureOwnerItem(h, type, -1, font, 0);
    // A view does not own its delegate, so the view is also made its parent and deletes it.
    view->setItemDelegate(new OwnerDrawDelegate(h, type, view));
    // Drops the entry with the widget, so that a later window with the same handle value does not
    // inherit its heights.
    QObject::connect(q, &QObject::destroyed, [h] { g_heights.erase(h); });
}

int OwnerDrawItemHeight(HWND h, bool field)
{
    auto it = g_heights.find(h);
    // -1 tells the caller that no heights are kept for this window.
    if (it == g_heights.end()) return -1;
    return field ? it->second.field : it->second.item;
}

void SetOwnerDrawItemHeight(HWND h, int height, bool field)
{
    auto it = g_heights.find(h);
    if (it == g_heights.end() || height <= 0) return;
    (field ? it->second.field : it->second.item) = height;
}

void DrawOwnerItem(HWND h, QPainter* painter, UINT item, UINT type, UINT state, RECT rc, ULONG_PTR data)
{
    HWND parent = GetParent(h);
    if (!parent || !painter) return;
    // The parent may change the pen, font or clipping; restoring them afterwards keeps one item's
    // settings out of the next.
    painter->save();
    CDC dc;
    dc.AttachPainter(painter, painter->device());
    DRAWITEMSTRUCT dis{type, static_cast<UINT>(GetDlgCtrlID(h)), item, ODA_DRAWENTIRE, state, h, dc.GetSafeHdc(),
                       rc, data};
    ::SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    dc.DetachPainter();
    painter->restore();
}

} // namespace vel::ui
