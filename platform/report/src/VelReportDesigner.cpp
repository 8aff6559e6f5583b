/*
 * Edits a report template on screen, with a palette, a page surface and a property panel. All
 * edits go to the working copy m_t; the attached report changes when Commit hands that copy over,
 * and Reload takes a fresh one. After an edit PrepareView rebuilds a hidden sample report from
 * m_t, lays it out and records where bands and grid landed, and painting and hit testing use those
 * positions. Mouse and key input reaches the designer through the canvas. Fill copies the
 * selection into the panel and Apply copies one panel control back, with m_filling keeping the
 * first from triggering the second.
 */
#include "VelReportDesigner.h"

#include "ReportLayout.h"
#include "VelReport.h"

#include "CommCtrl.h"
#include "PaintDC.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <utility>

using namespace vel::report;

namespace {

// Indexed by band number, so the order must be that of Template::Bands().
const wchar_t* const kBandNames[] = {L"报表头", L"页眉", L"明细", L"页脚", L"报表尾"};
// The combo index is stored directly as the align value, so the order must follow the Align
// constants.
const wchar_t* const kAlignNames[] = {L"左对齐", L"居中", L"右对齐"};

struct PaperSize {
    const wchar_t* name;
    double w, h;
};
// The row number is also the index in the paper combo: CreateControls adds the names in this order
// and Apply reads the size back by the selected index.
const PaperSize kPaperSizes[] = {{L"A4", 210, 297}, {L"A5", 148, 210},   {L"B5", 176, 250},   {L"A3", 297, 420},
                                 {L"Letter", 215.9, 279.4}, {L"58mm", 58, 200}, {L"80mm", 80, 200}};

constexpr int kPad = 12;          // grey border around the page, pixels
constexpr int kHandle = 7;        // side of a resize handle, pixels
constexpr double kStep = 0.5;     // an arrow key's step, millimetres
constexpr double kMinSize = 1;    // smallest element a drag leaves, millimetres
constexpr int kPanelWidth = 250;  // the property panel at the right
constexpr int kToolHeight = 32;   // the palette row at the top

// Positions are kept to a tenth of a millimetre, so that a drag does not
// leave long fractions in the file.
double Tenth(double v) { return std::round(v * 10) / 10; }

// Shows at most two decimals and drops trailing zeros: 210 stays "210" and 12.50 becomes "12.5".
CString Number(double v)
{
    CString s(FormatNumber(v, L"0.##").c_str());
    return s;
}

// Accepts text only if the whole of it is a number, so "12mm" and a lone "-" fail and leave out
// untouched. Half-typed input in the panel thus never reaches the template.
bool ParseNumber(const CString& text, double& out)
{
    CString t = text;
    t.Trim();
    // wcstod would read empty text as 0 with nothing left over, so it has to be refused here.
    if (t.IsEmpty()) return false;
    wchar_t* end = nullptr;
    const double v = std::wcstod(t.GetString(), &end);
    // Sizes beyond a hundred metres are typing slips; the page could not be drawn.
    if (!end || *end || !std::isfinite(v) || std::fabs(v) > 100000) return false;
    out = v;
    return true;
}

// These three tests decide which panel rows are enabled for an element kind; a new kind has to be
// entered here to become editable.
bool HasFont(ItemKind k)
{
    return k == ItemKind::Text || k == ItemKind::Field || k == ItemKind::Sum || k == ItemKind::PageNumber ||
           k == ItemKind::Barcode;
}
bool HasField(ItemKind k) { return k == ItemKind::Field || k == ItemKind::Sum || k == ItemKind::Barcode; }
bool HasText(ItemKind k)
{
    return k == ItemKind::Text || k == ItemKind::Field || k == ItemKind::Sum || k == ItemKind::PageNumber;
}

} // namespace

// The page surface. Everything it hears goes to the designer.
class CVelReportDesigner::PageCanvas : public CWnd {
public:
    explicit PageCanvas(CVelReportDesigner* owner) : m_owner(owner) {}
    void OnPaint() override
    {
        CPaintDC dc(this);
        m_owner->Paint(dc);
    }
    // Paint fills the whole client area, so erasing first would just flicker.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT, CPoint pt) override
    {
        SetFocus();
        // With the mouse captured, a drag goes on when the pointer leaves the canvas and the
        // button release still arrives.
        SetCapture();
        m_owner->MouseDown(pt);
    }
    void OnMouseMove(UINT flags, CPoint pt) override { m_owner->MouseMove(pt, (flags & MK_LBUTTON) != 0); }
    void OnLButtonUp(UINT, CPoint) override
    {
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        m_owner->MouseUp();
    }
    // If another window takes the capture, no button-up may follow, so the drag ends here. After a
    // normal release this can run as well; ending a drag twice does no more than ending it once.
    void OnCaptureChanged(CWnd*) override { m_owner->MouseUp(); }
    BOOL OnMouseWheel(UINT, short zDelta, CPoint) override
    {
        // One wheel notch of 120 moves the page by 60 pixels. PrepareView then limits the scroll
        // to the page.
        m_owner->m_scroll -= zDelta / 2;
        m_owner->PrepareView();
        Invalidate(FALSE);
        return TRUE;
    }
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override
    {
        // Keys the designer does not use go on to the default handling.
        if (!m_owner->KeyDown(vk)) CWnd::OnKeyDown(vk, repeat, flags);
    }

private:
    CVelReportDesigner* m_owner;
};

// Result of a hit test. The kind tells which of the indexes are filled in; the others stay at -1.
struct CVelReportDesigner::Hit {
    enum What { None, Handle, Item, Column, Band } what = None;
    int band = -1, item = -1, column = -1, handle = -1;
};

CVelReportDesigner::CVelReportDesigner() : m_view(std::make_unique<CVelReport>()) {}
// Defined here, where PageCanvas is complete, because the smart pointer holding the canvas needs
// the full type to delete it.
CVelReportDesigner::~CVelReportDesigner() = default;

CWnd* CVelReportDesigner::Canvas() const { return m_canvas.get(); }

BOOL CVelReportDesigner::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    // A size message may arrive during this call, before the canvas exists; OnSize checks for
    // that, and LayOut is called by hand below.
    if (!CWnd::Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, pParent, nID)) return FALSE;
    m_font.CreateFont(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"WenQuanYi Micro Hei");
    CreateControls();
    CRect rc;
    GetClientRect(&rc);
    LayOut(rc.Width(), rc.Height());
    Fill();
    return TRUE;
}

// Creates all children at placeholder sizes; LayOut gives them their places. Labels and row
// controls are stored in parallel lists, so entry i of one belongs to entry i of the other.
void CVelReportDesigner::CreateControls()
{
    const struct {
        int id;
        const wchar_t* text;
    } kTools[] = {{CmdAddText, L"文本"},   {CmdAddField, L"字段"}, {CmdAddPicture, L"图片"},
                  {CmdAddLine, L"线条"},   {CmdAddRect, L"矩形"},  {CmdAddBarcode, L"条码"},
                  {CmdDelete, L"删除"},    {CmdSave, L"保存(&S)"}, {CmdDiscard, L"放弃修改"}};
    for (const auto& t : kTools) {
        auto b = std::make_unique<CButton>();
        b->Create(t.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 10, 10), this, t.id);
        b->SetFont(&m_font);
        m_buttons.push_back(std::move(b));
    }
    m_canvas = std::make_unique<PageCanvas>(this);
    m_canvas->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10), this, 100);

    const DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    const DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    // One row of the panel, from top to bottom. The combo flag must agree with the control's real
    // class, since the casts below rely on it.
    const struct {
        const wchar_t* label;
        CWnd* ctl;
        UINT id;
        bool combo;
    } kRows[] = {
        {L"区域", &m_band, PropBand, true},           {L"区域高度", &m_bandHeight, PropBandHeight, false},
        {L"文本", &m_text, PropText, false},          {L"字段", &m_field, PropField, true},
        {L"格式", &m_format, PropFormat, false},      {L"字体", &m_fontFamily, PropFontFamily, false},
        {L"字号", &m_fontSize, PropFontSize, false},  {L"对齐", &m_align, PropAlign, true},
        {L"线宽", &m_lineWidth, PropLineWidth, false}, {L"左", &m_x, PropX, false},
        {L"上", &m_y, PropY, false},                  {L"宽", &m_w, PropW, false},
        {L"高", &m_h, PropH, false},                  {L"图片", &m_file, PropFile, false},
        {L"纸张", &m_paper, PropPaper, true},         {L"纸宽", &m_paperWidth, PropPaperWidth, false},
        {L"纸高", &m_paperHeight, PropPaperHeight, false}, {L"方向", &m_orientation, PropOrientation, true},
    };
    for (const auto& r : kRows) {
        auto label = std::make_unique<CStatic>();
        // The offset keeps the label's id apart from that of its control, which Apply looks up by
        // id.
        label->Create(r.label, WS_CHILD | WS_VISIBLE | SS_RIGHT, CRect(0, 0, 10, 10), this, 1000 + r.id);
        label->SetFont(&m_font);
        m_labels.push_back(std::move(label));
        m_rowControls.push_back(r.ctl);
        if (r.combo) static_cast<CComboBox*>(r.ctl)->Create(list, CRect(0, 0, 10, 200), this, r.id);
        else static_cast<CEdit*>(r.ctl)->Create(edit, CRect(0, 0, 10, 10), this, r.id);
        r.ctl->SetFont(&m_font);
    }
    m_bold.Create(L"粗体", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, CRect(0, 0, 10, 10), this, PropBold);
    m_bold.SetFont(&m_font);
    for (const wchar_t* b : kBandNames) m_band.AddString(b);
    for (const wchar_t* a : kAlignNames) m_align.AddString(a);
    for (const PaperSize& p : kPaperSizes) m_paper.AddString(p.name);
    m_orientation.AddString(L"纵向");
    m_orientation.AddString(L"横向");
}

// Before the canvas is created there is nothing to lay out.
void CVelReportDesigner::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (m_canvas && m_canvas->IsWindow()) LayOut(cx, cy);
}

// Places the palette, the canvas and the panel for a client area of this size. With a width of
// 1000 the panel starts at 750 and the canvas is 744 wide; the lower limits keep sizes positive in
// a very small window.
void CVelReportDesigner::LayOut(int cx, int cy)
{
    int x = 4;
    for (auto& b : m_buttons) {
        const int id = b->GetDlgCtrlID();
        // A wider gap sets the delete and save buttons apart from their left neighbours.
        if (id == CmdDelete || id == CmdSave) x += 12;
        const int w = id == CmdDiscard ? 76 : id == CmdSave ? 70 : 52;
        b->MoveWindow(x, 4, w, 24);
        x += w + 4;
    }
    const int panelX = std::max(200, cx - kPanelWidth);
    m_canvas->MoveWindow(0, kToolHeight, std::max(10, panelX - 6), std::max(10, cy - kToolHeight));
    // Label and control in rows; the font size row shares its line with "bold".
    int y = kToolHeight;
    for (size_t i = 0; i < m_labels.size(); ++i) {
        CWnd* ctl = m_rowControls[i];
        m_labels[i]->MoveWindow(panelX, y + 4, 56, 20);
        const int w = ctl == &m_fontSize ? 80 : kPanelWidth - 70;
        // For a drop-down combo the height includes the opened list, so 24 would leave no room for
        // its entries.
        const int h = dynamic_cast<CComboBox*>(ctl) ? 200 : 24;
        ctl->MoveWindow(panelX + 62, y, w, h);
        if (ctl == &m_fontSize) m_bold.MoveWindow(panelX + 62 + w + 10, y, 80, 24);
        y += 28;
    }
    // The zoom depends on the canvas width, so the view is worked out again after every layout.
    PrepareView();
}

// ---- the report

void CVelReportDesigner::AttachReport(CVelReport* report)
{
    m_report = report;
    Reload();
}

// Starts over from the report's template and discards unsaved edits, selection and scroll
// position. Without a report it shows an empty template.
void CVelReportDesigner::Reload()
{
    m_t = m_report ? m_report->GetTemplate() : Template();
    m_sel = Selection();
    m_modified = false;
    m_scroll = 0;
    m_drag = DragMode::None;
    m_field.ResetContent();
    // Entry 0 is the blank one and stands for no field, so the template's fields start at index 1.
    m_field.AddString(L"");
    for (const FieldDef& f : m_t.fields) m_field.AddString(f.name.c_str());
    PrepareView();
    Fill();
}

// Hands the working copy to the report, which carries its records over by field name. The save
// button and Ctrl+S just raise an event, so its handler has to arrange for this call.
void CVelReportDesigner::Commit()
{
    if (m_report) m_report->SetTemplate(m_t);
}

void CVelReportDesigner::Fire(int event)
{
    if (m_handler) m_handler(event);
}

// Last step of an edit that did not come from the panel. PrepareView comes first to bring the page
// up to date, then Fill shows the new values. Apply does without this, because refilling would
// disturb the text being typed.
void CVelReportDesigner::Changed()
{
    m_modified = true;
    PrepareView();
    Fill();
}

// ---- commands

BOOL CVelReportDesigner::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // The two range checks need the command ids, and likewise the property ids, to be numbered
    // without foreign ids in between.
    if (id >= CmdAddText && id <= CmdDiscard) {
        if (code == BN_CLICKED) DoCommand(static_cast<int>(id));
        return TRUE;
    }
    if (id >= PropBand && id <= PropOrientation) {
        // Setting a control's text from Fill sends the same notifications as typing does; without
        // m_filling each refresh would come back as an edit and mark the template modified.
        if (!m_filling && (code == EN_CHANGE || code == CBN_SELCHANGE || code == BN_CLICKED)) Apply(id);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CVelReportDesigner::PreTranslateMessage(MSG* pMsg)
{
    // Caught before the message reaches the focused child, so Ctrl+S works from within an edit box
    // too.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == 'S' || pMsg->wParam == 's') &&
        ::GetKeyState(VK_CONTROL) < 0) {
        Fire(EventDesignerSave);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CVelReportDesigner::DoCommand(int id)
{
    switch (id) {
    case CmdAddText: AddItem(ItemKind::Text); break;
    case CmdAddField: AddItem(ItemKind::Field); break;
    case CmdAddPicture: AddItem(ItemKind::Picture); break;
    case CmdAddLine: AddItem(ItemKind::Line); break;
    case CmdAddRect: AddItem(ItemKind::Rect); break;
    case CmdAddBarcode: AddItem(ItemKind::Barcode); break;
    case CmdDelete: DeleteSelection(); break;
    case CmdSave: Fire(EventDesignerSave); break;
    case CmdDiscard:
        // The reload comes first, so the handler already sees the restored template.
        Reload();
        Fire(EventDesignerDiscard);
        break;
    default: break;
    }
}

// Clamps the number, so a band always comes back, even for a selection that is out of range.
vel::report::Band& CVelReportDesigner::BandAt(int band)
{
    return *m_t.Bands()[static_cast<size_t>(std::clamp(band, 0, BandCount - 1))];
}

// Returns null when no item is selected or the index no longer fits. The pointer leads into the
// band's vector and is void once items are added or removed.
Item* CVelReportDesigner::SelectedItem()
{
    if (m_sel.item < 0) return nullptr;
    vel::report::Band& b = BandAt(m_sel.band);
    return m_sel.item < static_cast<int>(b.items.size()) ? &b.items[static_cast<size_t>(m_sel.item)] : nullptr;
}

// Brings an arbitrary selection into a valid state: band within range, stale item or column
// indexes set to -1. The template is unchanged, so a repaint is enough and no new layout is
// needed.
void CVelReportDesigner::Select(const Selection& sel)
{
    m_sel = sel;
    m_sel.band = std::clamp(m_sel.band, 0, BandCount - 1);
    if (m_sel.item >= static_cast<int>(BandAt(m_sel.band).items.size())) m_sel.item = -1;
    if (!m_t.grid || m_sel.column >= static_cast<int>(m_t.grid->columns.size())) m_sel.column = -1;
    // Item and column exclude each other, and the column wins.
    if (m_sel.column >= 0) m_sel.item = -1;
    Fill();
    if (m_canvas) m_canvas->Invalidate(FALSE);
}

// Puts a new element at the top left of the selected band and selects it. Text gets 40 by 6 mm, a
// barcode is 12 high and a line has height 0.
void CVelReportDesigner::AddItem(ItemKind kind)
{
    vel::report::Band& b = BandAt(m_sel.band);
    Item it;
    it.kind = kind;
    it.x = 0;
    it.y = 0;
    it.w = 40;
    it.h = 6;
    switch (kind) {
    case ItemKind::Text: it.text = L"文本"; break;
    case ItemKind::Field:
    case ItemKind::Barcode:
        // Starts with the first field of the template, so that the element shows something at
        // once; with no fields it stays unbound.
        if (!m_t.fields.empty()) it.field = m_t.fields.front().name;
        if (kind == ItemKind::Barcode) it.h = 12;
        break;
    case ItemKind::Picture: it.w = it.h = 20; break;
    case ItemKind::Line: it.h = 0; break;
    case ItemKind::Rect: it.h = 10; break;
    default: break;
    }
    // A band too low for the new element grows to hold it.
    b.height = std::max(b.height, it.h > 0 ? it.h : 2.0);
    b.items.push_back(it);
    m_sel.item = static_cast<int>(b.items.size()) - 1;
    m_sel.column = -1;
    Changed();
}

void CVelReportDesigner::DeleteSelection()
{
    if (Item* it = SelectedItem()) {
        vel::report::Band& b = BandAt(m_sel.band);
        // The distance from the start of the vector turns the pointer back into an index. After
        // the erase the pointer must not be used.
        b.items.erase(b.items.begin() + (it - b.items.data()));
        m_sel.item = -1;
        Changed();
    } else if (m_sel.column >= 0 && m_t.grid) {
        m_t.grid->columns.erase(m_t.grid->columns.begin() + m_sel.column);
        m_sel.column = -1;
        Changed();
    }
}

// Moves or resizes the selected item by steps of 0.5 mm: x 10 becomes 10.5. Sizes stop at 0,
// whereas positions may become negative.
void CVelReportDesigner::Nudge(int dx, int dy, bool resize)
{
    Item* it = SelectedItem();
    if (!it) return;
    if (resize) {
        it->w = Tenth(std::max(0.0, it->w + dx * kStep));
        it->h = Tenth(std::max(0.0, it->h + dy * kStep));
    } else {
        it->x = Tenth(it->x + dx * kStep);
        it->y = Tenth(it->y + dy * kStep);
    }
    Changed();
}

// The arrows move the element, or resize it with Shift held. True means the key is used up, even
// if nothing is selected.
bool CVelReportDesigner::KeyDown(UINT vk)
{
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    switch (vk) {
    case VK_LEFT: Nudge(-1, 0, shift); return true;
    case VK_RIGHT: Nudge(1, 0, shift); return true;
    case VK_UP: Nudge(0, -1, shift); return true;
    case VK_DOWN: Nudge(0, 1, shift); return true;
    case VK_DELETE: DeleteSelection(); return true;
    default: return false;
    }
}

// ---- the property panel

void CVelReportDesigner::Fill()
{
    // Does nothing before Create, because AttachReport may be called while the controls do not
    // exist yet.
    if (!m_canvas) return;
    m_filling = true;
    const Item* it = SelectedItem();
    const GridColumn* col = m_sel.column >= 0 && m_t.grid ? &m_t.grid->columns[static_cast<size_t>(m_sel.column)]
                                                          : nullptr;
    // With no item selected, Drawer stands in as a kind that has neither text, field nor font, so
    // the tests below turn out false without checking the pointer again.
    const ItemKind kind = it ? it->kind : ItemKind::Drawer;
    // Writes the text only if it differs, since setting it again would reset the caret in the edit
    // box.
    auto set = [](CWnd& w, const CString& text, bool enabled) {
        CString now;
        w.GetWindowText(now);
        if (now != text) w.SetWindowText(text);
        w.EnableWindow(enabled);
    };
    m_band.SetCurSel(m_sel.band);
    set(m_bandHeight, Number(BandAt(m_sel.band).height), true);
    set(m_text, it ? CString(it->text.c_str()) : col ? CString(col->title.c_str()) : CString(),
        (it && HasText(kind)) || col);
    const std::wstring field = it ? it->field : col ? col->field : L"";
    const int fi = m_field.FindStringExact(-1, field.c_str());
    // A field missing from the list gives a negative index, which leaves the combo blank; an
    // unbound element selects the empty entry 0.
    m_field.SetCurSel(field.empty() ? 0 : fi);
    m_field.EnableWindow((it && HasField(kind)) || col);
    set(m_format, it ? CString(it->format.c_str()) : col ? CString(col->format.c_str()) : CString(),
        (it && (kind == ItemKind::Field || kind == ItemKind::Sum)) || col);
    const bool font = it && HasFont(kind);
    set(m_fontFamily, font ? CString(it->font.family.c_str()) : CString(), font);
    set(m_fontSize, font ? Number(it->font.size) : CString(), font);
    m_bold.SetCheck(font && it->font.bold ? BST_CHECKED : BST_UNCHECKED);
    m_bold.EnableWindow(font);
    // -1 clears the combo when the selection has no alignment.
    m_align.SetCurSel(it && HasText(kind) ? it->align : col ? col->align : -1);
    m_align.EnableWindow((it && HasText(kind)) || col);
    const bool lines = it && (kind == ItemKind::Line || kind == ItemKind::Rect);
    set(m_lineWidth, lines ? Number(it->lineWidth) : CString(), lines);
    set(m_x, it ? Number(it->x) : CString(), it != nullptr);
    set(m_y, it ? Number(it->y) : CString(), it != nullptr);
    set(m_w, it ? Number(it->w) : col ? Number(col->width) : CString(), it || col);
    set(m_h, it ? Number(it->h) : CString(), it != nullptr);
    set(m_file, it && kind == ItemKind::Picture ? CString(it->file.c_str()) : CString(), kind == ItemKind::Picture);
    // A paper name outside the table leaves the combo blank, while the width and height below
    // still show the real size.
    int paper = -1;
    for (size_t i = 0; i < std::size(kPaperSizes); ++i)
        if (m_t.paper == kPaperSizes[i].name) paper = static_cast<int>(i);
    m_paper.SetCurSel(paper);
    set(m_paperWidth, Number(m_t.width), true);
    set(m_paperHeight, Number(m_t.height), true);
    m_orientation.SetCurSel(m_t.orientation == 2 ? 1 : 0);
    m_filling = false;
}

// Takes over one control's value into the selected item, the selected column or the page. Input
// that does not parse or is out of range returns early, so the template keeps its last valid value
// and is not marked modified.
void CVelReportDesigner::Apply(UINT id)
{
    CWnd* ctl = GetDlgItem(static_cast<int>(id));
    CString text;
    if (ctl) ctl->GetWindowText(text);
    double number = 0;
    const bool isNumber = ParseNumber(text, number);
    Item* it = SelectedItem();
    GridColumn* col = m_sel.column >= 0 && m_t.grid ? &m_t.grid->columns[static_cast<size_t>(m_sel.column)] : nullptr;
    switch (id) {
    case PropBand:
        // Another band: what the palette adds goes there.
        m_sel = Selection{std::max(0, m_band.GetCurSel()), -1, -1};
        Fill();
        m_canvas->Invalidate(FALSE);
        return;
    // Typing "15" passes through "1", so the band briefly has height 1; a cleared box changes
    // nothing.
    case PropBandHeight:
        if (!isNumber || number < 0) return;
        BandAt(m_sel.band).height = number;
        break;
    case PropText:
        if (it) it->text = text.GetString();
        else if (col) col->title = text.GetString();
        else return;
        break;
    case PropField: {
        const int sel = m_field.GetCurSel();
        CString name;
        // Entry 0 or no selection leaves the name empty, which unbinds the element from its field.
        if (sel > 0) m_field.GetLBText(sel, name);
        if (it) it->field = name.GetString();
        else if (col) col->field = name.GetString();
        else return;
        break;
    }
    case PropFormat:
        if (it) it->format = text.GetString();
        else if (col) col->format = text.GetString();
        else return;
        break;
    case PropFontFamily:
        if (!it) return;
        it->font.family = text.Trim().GetString();
        break;
    case PropFontSize:
        if (!it || !isNumber || number <= 0) return;
        it->font.size = number;
        break;
    case PropBold:
        if (!it) return;
        it->font.bold = m_bold.GetCheck() == BST_CHECKED;
        break;
    case PropAlign:
        if (m_align.GetCurSel() < 0) return;
        if (it) it->align = m_align.GetCurSel();
        else if (col) col->align = m_align.GetCurSel();
        else return;
        break;
    case PropLineWidth:
        if (!it || !isNumber || number < 0) return;
        it->lineWidth = number;
        break;
    // Position and height belong to items alone; columns take just a width from the next case.
    // Negative numbers are accepted here.
    case PropX:
    case PropY:
    case PropH:
        if (!it || !isNumber) return;
        (id == PropX ? it->x : id == PropY ? it->y : it->h) = number;
        break;
    case PropW:
        if (!isNumber) return;
        if (it) it->w = number;
        else if (col && number > 0) col->width = number;
        else return;
        break;
    case PropFile:
        if (!it) return;
        it->file = text.Trim().GetString();
        break;
    case PropPaper: {
        const int sel = m_paper.GetCurSel();
        // Guards the table access below, as the combo may have no selection.
        if (sel < 0 || sel >= static_cast<int>(std::size(kPaperSizes))) return;
        m_t.paper = kPaperSizes[sel].name;
        m_t.width = kPaperSizes[sel].w;
        // Roll paper keeps the length the template had.
        if (!m_t.growHeight) m_t.height = kPaperSizes[sel].h;
        break;
    }
    case PropPaperWidth:
    case PropPaperHeight:
        if (!isNumber || number <= 0) return;
        (id == PropPaperWidth ? m_t.width : m_t.height) = number;
        break;
    case PropOrientation: m_t.orientation = m_orientation.GetCurSel() == 1 ? 2 : 1; break;
    default: return;
    }
    m_modified = true;
    PrepareView();
    // The edit being typed in keeps its text; the page follows.
    if (id == PropPaper) Fill();
}

// ---- the page

void CVelReportDesigner::PrepareView()
{
    // The page is drawn from a copy holding one record: text fields show
    // their own names, so that every element shows what prints there, and
    // numbers show as their format writes them.
    m_view->Clear();
    // Clear went first because SetTemplate carries records over; without it the sample records
    // would pile up with every edit.
    m_view->SetTemplate(m_t);
    CVelReportRecordset* rs = m_view->Recordset();
    rs->Append();
    for (const FieldDef& f : m_t.fields)
        if (CVelReportField* fld = m_view->FieldByName(f.name.c_str())) {
            if (IsNumericType(f.type)) fld->SetNumber(0);
            else fld->SetText((L"[" + f.name + L"]").c_str());
        }
    rs->Post();
    m_view->Prepare();

    // -1 marks a band or grid that does not appear on the first page; such parts are neither drawn
    // with a frame nor hit.
    m_bandTop.assign(BandCount, -1);
    m_gridTop = m_gridRowTop = -1;
    const CVelReport::Layout layout = BuildLayout(*m_view);
    // The parts point at the bands of the view's template, not at those of m_t, so the comparison
    // below needs this list.
    const std::vector<const vel::report::Band*> bands = m_view->GetTemplate().Bands();
    if (!layout.pages.empty()) {
        const PageLayout& page = layout.pages.front();
        m_pageW = page.width;
        m_pageH = page.height;
        // Keeps the first position of each band and of the grid's title and row, as later parts
        // may repeat them.
        for (const Part& part : page.parts) {
            if (part.kind == Part::GridTitle && m_gridTop < 0) m_gridTop = part.y;
            if (part.kind == Part::GridRow && m_gridRowTop < 0) m_gridRowTop = part.y;
            for (int b = 0; b < BandCount; ++b)
                if (part.band == bands[static_cast<size_t>(b)] && m_bandTop[static_cast<size_t>(b)] < 0)
                    m_bandTop[static_cast<size_t>(b)] = part.y;
        }
    }
    if (m_canvas && m_canvas->IsWindow()) {
        CRect rc;
        m_canvas->GetClientRect(&rc);
        // Pixels per millimetre, chosen so that the page fills the canvas width, within 1 to 4. A
        // 700 pixel canvas and a 210 mm page give (700 - 24) / 210, about 3.22.
        m_k = m_pageW > 0 ? std::clamp((rc.Width() - 2.0 * kPad) / m_pageW, 1.0, 4.0) : 2;
        // With that zoom a 297 mm page is 956 pixels high; plus 24 for the border and less a
        // canvas of 600 leaves 380 to scroll.
        const int maxScroll = std::max(0, static_cast<int>(m_pageH * m_k) + 2 * kPad - rc.Height());
        m_scroll = std::clamp(m_scroll, 0, maxScroll);
        m_canvas->Invalidate(FALSE);
    }
}

// Returns -1 for a band that is off the first page or out of range, so callers test for a negative
// value.
double CVelReportDesigner::BandTop(int band) const
{
    return band >= 0 && band < static_cast<int>(m_bandTop.size()) ? m_bandTop[static_cast<size_t>(band)] : -1;
}

// Item positions count from the left margin and the band's top. normalized() turns a negative
// width or height into a proper rectangle. The band must be on the page, which ItemRect checks
// first.
QRectF CVelReportDesigner::ItemRectMm(int band, const Item& it) const
{
    return QRectF(m_t.marginLeft + it.x, BandTop(band) + it.y, it.w, it.h).normalized();
}

// Converts page millimetres to canvas pixels, with border, zoom and scroll included. Edges are
// rounded one by one, so rectangles that share an edge in millimetres share it in pixels too.
CRect CVelReportDesigner::ToPixels(const QRectF& mm) const
{
    const int x0 = kPad, y0 = kPad - m_scroll;
    return CRect(x0 + static_cast<int>(std::lround(mm.left() * m_k)), y0 + static_cast<int>(std::lround(mm.top() * m_k)),
                 x0 + static_cast<int>(std::lround(mm.right() * m_k)),
                 y0 + static_cast<int>(std::lround(mm.bottom() * m_k)));
}

// An empty rectangle means that the item does not exist or its band is not on the first page.
CRect CVelReportDesigner::ItemRect(int band, int item) const
{
    const std::vector<const vel::report::Band*> bands = m_t.Bands();
    if (band < 0 || band >= BandCount || BandTop(band) < 0) return CRect();
    const auto& items = bands[static_cast<size_t>(band)]->items;
    if (item < 0 || item >= static_cast<int>(items.size())) return CRect();
    return ToPixels(ItemRectMm(band, items[static_cast<size_t>(item)]));
}

// Covers the column's title and the first row. With a 7 mm title at 20 and a 6 mm row at 27, it
// reaches from 20 to 33.
CRect CVelReportDesigner::ColumnRect(int column) const
{
    if (!m_t.grid || column < 0 || column >= static_cast<int>(m_t.grid->columns.size())) return CRect();
    // When no title was laid out the rectangle starts at the first row; when neither is on the
    // page there is none.
    const double top = m_gridTop >= 0 ? m_gridTop : m_gridRowTop;
    if (top < 0) return CRect();
    const double bottom = (m_gridRowTop >= 0 ? m_gridRowTop + m_t.grid->rowHeight : top + m_t.grid->titleHeight);
    double x = m_t.marginLeft;
    // Columns stand side by side from the left margin, so the left edge is the sum of the widths
    // before it.
    for (int i = 0; i < column; ++i) x += m_t.grid->columns[static_cast<size_t>(i)].width;
    return ToPixels(QRectF(x, top, m_t.grid->columns[static_cast<size_t>(column)].width, bottom - top));
}

namespace {
// The eight handles around a rectangle, clockwise from the top left.
CRect HandleRect(const CRect& r, int i)
{
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const POINT at[8] = {{r.left, r.top},     {cx, r.top},       {r.right, r.top}, {r.right, cy},
                         {r.right, r.bottom}, {cx, r.bottom},    {r.left, r.bottom}, {r.left, cy}};
    // With a side of 7 this reaches from 3 pixels before the point to 4 after it; the right and
    // bottom edges do not count, which makes 7 pixels around the centre.
    return CRect(at[i].x - kHandle / 2, at[i].y - kHandle / 2, at[i].x + kHandle / 2 + 1, at[i].y + kHandle / 2 + 1);
}
} // namespace

// Searches from the most specific target to the least: handles of the selected item, items, grid
// columns, bands. The order matters, because a handle overlaps its item and an item lies within
// its band.
CVelReportDesigner::Hit CVelReportDesigner::HitTest(CPoint pt) const
{
    Hit h;
    // Handles lie partly outside their item and may cover a neighbour, so they are tested first.
    // Where they coincide, as on a line without height, the lowest number wins.
    if (m_sel.item >= 0) {
        const CRect r = ItemRect(m_sel.band, m_sel.item);
        for (int i = 0; i < 8 && !r.IsRectNull(); ++i)
            if (HandleRect(r, i).PtInRect(pt)) {
                h.what = Hit::Handle;
                h.band = m_sel.band;
                h.item = m_sel.item;
                h.handle = i;
                return h;
            }
    }
    // The topmost element: the last one drawn. Thin lines get a few pixels.
    const std::vector<const vel::report::Band*> bands = m_t.Bands();
    for (int b = BandCount - 1; b >= 0; --b)
        for (int i = static_cast<int>(bands[static_cast<size_t>(b)]->items.size()) - 1; i >= 0; --i) {
            CRect r = ItemRect(b, i);
            if (r.IsRectNull()) continue;
            // A horizontal line of height 0 grows by 3 pixels above and below and so can be hit
            // within 6.
            r.InflateRect(r.Width() < 6 ? 3 : 0, r.Height() < 6 ? 3 : 0);
            if (r.PtInRect(pt)) {
                h.what = Hit::Item;
                h.band = b;
                h.item = i;
                return h;
            }
        }
    if (m_t.grid)
        for (int c = 0; c < static_cast<int>(m_t.grid->columns.size()); ++c)
            if (ColumnRect(c).PtInRect(pt)) {
                h.what = Hit::Column;
                h.column = c;
                h.band = BandDetail;
                return h;
            }
    for (int b = 0; b < BandCount; ++b) {
        if (BandTop(b) < 0) continue;
        // A band is hit over the full page width, margins included.
        const CRect r = ToPixels(QRectF(0, BandTop(b), m_pageW, bands[static_cast<size_t>(b)]->height));
        if (r.PtInRect(pt)) {
            h.what = Hit::Band;
            h.band = b;
            return h;
        }
    }
    return h;
}

// Turns the hit into a selection and a possible drag. MouseMove then works from the start point
// and the item copy stored here.
void CVelReportDesigner::MouseDown(CPoint pt)
{
    const Hit h = HitTest(pt);
    m_drag = DragMode::None;
    m_moved = false;
    m_from = pt;
    switch (h.what) {
    case Hit::Handle:
        m_drag = DragMode::Resize;
        // The handle belongs to the item already selected, so the selection stays.
        m_handle = h.handle;
        break;
    case Hit::Item:
        if (!(m_sel == Selection{h.band, h.item, -1})) Select(Selection{h.band, h.item, -1});
        m_drag = DragMode::Move;
        break;
    case Hit::Column: Select(Selection{BandDetail, -1, h.column}); break;
    case Hit::Band: Select(Selection{h.band, -1, -1}); break;
    // A click beside the page drops item and column but keeps the band, so the palette goes on
    // adding there.
    case Hit::None: Select(Selection{m_sel.band, -1, -1}); break;
    }
    // The copy is the base for the whole drag. Without a selected item the drag is called off, so
    // m_before is never used stale.
    if (const Item* it = SelectedItem(); it && m_drag != DragMode::None) m_before = *it;
    else m_drag = DragMode::None;
}

// Computes each position from the state at the button press, not from the last move, so rounding
// to tenths does not add up during a long drag.
void CVelReportDesigner::MouseMove(CPoint pt, bool buttonDown)
{
    if (m_drag == DragMode::None || !buttonDown) return;
    Item* it = SelectedItem();
    if (!it) return;
    const int dxp = pt.x - m_from.x, dyp = pt.y - m_from.y;
    // A shaking hand on a click moves nothing.
    if (!m_moved && std::abs(dxp) < 3 && std::abs(dyp) < 3) return;
    m_moved = true;
    // Pixels to millimetres: at a zoom of 3.2, 32 pixels are 10 mm.
    const double dx = dxp / m_k, dy = dyp / m_k;
    const Item& b = m_before;
    if (m_drag == DragMode::Move) {
        it->x = Tenth(b.x + dx);
        it->y = Tenth(b.y + dy);
    } else {
        // Handles 0..7 clockwise from the top left: which edges follow.
        const bool left = m_handle == 0 || m_handle == 6 || m_handle == 7;
        const bool right = m_handle >= 2 && m_handle <= 4;
        const bool top = m_handle <= 2;
        const bool bottom = m_handle >= 4 && m_handle <= 6;
        // A line may lose its width or height entirely, as that is what makes it vertical or
        // horizontal.
        const double minW = it->kind == ItemKind::Line ? 0 : kMinSize;
        const double minH = it->kind == ItemKind::Line ? 0 : kMinSize;
        if (left) {
            // Limits the shift so that the right edge stays put: with a width of 40, dragging 50
            // mm to the right gives d = 39, so x grows by 39 and the width ends at 1.
            const double d = std::min(dx, b.w - minW);
            it->x = Tenth(b.x + d);
            it->w = Tenth(b.w - d);
        }
        if (right) it->w = Tenth(std::max(minW, b.w + dx));
        if (top) {
            // The same for the top edge, with the bottom edge staying where it is.
            const double d = std::min(dy, b.h - minH);
            it->y = Tenth(b.y + d);
            it->h = Tenth(b.h - d);
        }
        if (bottom) it->h = Tenth(std::max(minH, b.h + dy));
    }
    Changed();
}

// Ends the drag only; the item already has its final place, since every move was applied at once.
void CVelReportDesigner::MouseUp() { m_drag = DragMode::None; }

// Draws in two layers: the sample page through the painter's transform, then the designer's marks
// in plain canvas pixels.
void CVelReportDesigner::Paint(CDC& dc)
{
    QPainter* p = dc.GetPainter();
    if (!p) return;
    CRect rc;
    m_canvas->GetClientRect(&rc);
    p->save();
    p->fillRect(QRect(rc.left, rc.top, rc.Width(), rc.Height()), QColor(128, 132, 138));
    // Moves the origin to the page's corner, the same offset that ToPixels adds, so marks and page
    // line up.
    p->translate(kPad, kPad - m_scroll);
    const CVelReport::Layout layout = BuildLayout(*m_view);
    if (!layout.pages.empty()) DrawPage(*m_view, layout, 0, *p, m_k);
    // ToPixels already includes border and scroll, so the marks below would be shifted twice with
    // the transform still in place.
    p->resetTransform();

    // Band edges and names, and a faint frame for every element, so that
    // empty boxes can be found and picked.
    QFont small(QStringLiteral("WenQuanYi Micro Hei"));
    small.setPixelSize(10);
    p->setFont(small);
    const std::vector<const vel::report::Band*> bands = std::as_const(m_t).Bands();
    for (int b = 0; b < BandCount; ++b) {
        if (BandTop(b) < 0) continue;
        const vel::report::Band& band = *bands[static_cast<size_t>(b)];
        const CRect r = ToPixels(QRectF(0, BandTop(b), m_pageW, band.height));
        p->setPen(QPen(QColor(120, 160, 220), 1, Qt::DashLine));
        p->drawLine(r.left, r.bottom, r.right, r.bottom);
        // The name turns red when the band itself is selected, without an item or column.
        p->setPen(b == m_sel.band && m_sel.item < 0 && m_sel.column < 0 ? QColor(200, 40, 40) : QColor(120, 160, 220));
        p->drawText(QRect(r.right - 60, r.top, 56, 14), Qt::AlignRight | Qt::AlignTop,
                    QString::fromWCharArray(kBandNames[b]));
        for (int i = 0; i < static_cast<int>(band.items.size()); ++i) {
            const CRect ir = ItemRect(b, i);
            p->setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRect(ir.left, ir.top, ir.Width(), ir.Height()));
        }
    }
    if (m_sel.column >= 0) {
        const CRect r = ColumnRect(m_sel.column);
        // The low alpha leaves the column's text visible under the highlight.
        p->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), QColor(60, 120, 220, 50));
        p->setPen(QPen(QColor(40, 90, 200), 2));
        p->drawRect(QRect(r.left, r.top, r.Width(), r.Height()));
    }
    if (m_sel.item >= 0) {
        const CRect r = ItemRect(m_sel.band, m_sel.item);
        if (!r.IsRectNull()) {
            p->setPen(QPen(QColor(40, 90, 200), 1, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRect(r.left, r.top, r.Width(), r.Height()));
            p->setPen(QPen(QColor(40, 90, 200), 1));
            p->setBrush(Qt::white);
            for (int i = 0; i < 8; ++i) {
                const CRect hr = HandleRect(r, i);
                // drawRect with a one pixel pen covers one pixel more than the given size, so
                // subtracting 1 makes the drawn handle match the area HitTest checks.
                p->drawRect(QRect(hr.left, hr.top, hr.Width() - 1, hr.Height() - 1));
            }
        }
    }
    p->restore();
}
