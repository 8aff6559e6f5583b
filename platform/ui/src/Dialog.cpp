// Dialogs: templates made in code, modeless and modal dialogs, and the
// dialog manager's keyboard handling (Return, Escape, Tab).
#include "Dialog.h"
#include "WindowImpl.h"
#include "WinApp.h"
#include "ModalLoops.h"

#include "AfxGdi.h"
#include "CommCtrl.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>

#include <algorithm>
#include <map>
#include <vector>

using namespace vel::ui;

namespace {

// The map is built on first use, so a template registered during static initialisation finds it
// ready.
std::map<UINT, DialogTemplate>& Templates()
{
    static std::map<UINT, DialogTemplate> t;
    return t;
}

ModalHook g_modalHook;
std::vector<CDialog*> g_modalDialogs; // innermost last
// While this is set, DoModal returns IDCANCEL without making a window. EndModalLoops sets it and
// AllowModalLoops clears it.
bool g_modalLoopsEnded = false;

// Rounds halves away from zero: 7 * 6 / 4 is 10.5 and gives (42 + 2) / 4 = 11, and -7 gives -11.
// The product is taken in long long so that it can't overflow an int. The divisor must be
// positive.
int MulDivRound(int v, int mul, int div) { return static_cast<int>((static_cast<long long>(v) * mul + (v >= 0 ? div / 2 : -div / 2)) / div); }

bool IsPushButton(HWND h)
{
    wchar_t cls[32];
    if (!GetClassName(h, cls, 32) || !SameClassName(cls, L"BUTTON")) return false;
    // The low four bits hold the button's kind. Check boxes and radio buttons share the class but
    // don't count, so Return on one of them goes to the default button.
    const DWORD type = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)) & 0x0F;
    return type == 0 /* BS_PUSHBUTTON */ || type == 1 /* BS_DEFPUSHBUTTON */ || type == 0x0B /* BS_OWNERDRAW */;
}

// The first tab stop of a dialog, looking into the child dialogs (panels and
// pages) that hold the fields when the dialog itself has none.
HWND FirstDlgTabStop(HWND hDlg)
{
    if (HWND first = ::GetNextDlgTabItem(hDlg, nullptr, FALSE)) return first;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const Window* cw = Lookup(c);
        // A child dialog is known by its class procedure, DefDlgProc. Hidden or disabled ones are
        // passed over with all they hold.
        if (!cw || !cw->cls || cw->cls->proc != DefDlgProc || !::IsWindowVisible(c) || !::IsWindowEnabled(c)) continue;
        if (HWND inner = FirstDlgTabStop(c)) return inner;
    }
    return nullptr;
}

// A field the dialog made in OnInitDialog that lies above the template's
// first field: an edit or a list of its own with a tab stop, or the edit of a
// picker (a window of its own holding its edit). Such pickers are never tab
// stops, so without this a dialog whose first row is one opened on its second.
HWND FieldAboveFirst(HWND hDlg, HWND first, const std::vector<HWND>& fromTemplate)
{
    // The dialog is not shown yet: its fields count by their own style.
    auto usable = [](HWND h) {
        return (static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)) & WS_VISIBLE) && ::IsWindowEnabled(h);
    };
    auto isEdit = [](HWND h) {
        wchar_t cls[32];
        return GetClassName(h, cls, 32) && SameClassName(cls, L"EDIT") &&
               !(static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)) & ES_READONLY);
    };
    auto topLeft = [hDlg](HWND h) {
        RECT r{};
        ::GetWindowRect(h, &r);
        POINT p{r.left, r.top};
        ::ScreenToClient(hDlg, &p);
        return p;
    };
    // Without a first field there is no position to compare with.
    if (!first || !::IsWindow(first)) return nullptr;
    POINT best = topLeft(first);
    HWND found = nullptr;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!usable(c) || std::find(fromTemplate.begin(), fromTemplate.end(), c) != fromTemplate.end()) continue;
        HWND field = nullptr;
        // A child with a tab stop counts only if it is itself an edit that can be typed in. One
        // without is searched one level down for such an edit, unless it is a child dialog.
        if (static_cast<DWORD>(GetWindowLongPtr(c, GWL_STYLE)) & WS_TABSTOP) field = isEdit(c) ? c : nullptr;
        else if (const Window* cw = Lookup(c); cw && (!cw->cls || cw->cls->proc != DefDlgProc))
            for (HWND k = GetWindow(c, GW_CHILD); k && !field; k = GetWindow(k, GW_HWNDNEXT))
                if (usable(k) && isEdit(k)) field = k;
        if (!field) continue;
        // The place compared is that of the direct child, not of the edit inside it, as the fields
        // are laid out by their outer windows.
        const POINT at = topLeft(c);
        // Reading order: with the first field at x 10, y 40, a field at x 80, y 12 wins, and so
        // does one at x 5, y 40. The best place moves with each win, so the topmost, then
        // leftmost, is returned.
        if (at.y < best.y || (at.y == best.y && at.x < best.x)) {
            best = at;
            found = field;
        }
    }
    return found;
}

// Looks to the dialog like a click on the control with this id. The command is sent whether or not
// such a control exists, so Escape works in a dialog that has no Cancel button.
void ClickCommand(HWND hDlg, UINT id)
{
    ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, 0 /* BN_CLICKED */),
                  reinterpret_cast<LPARAM>(GetDlgItem(hDlg, static_cast<int>(id))));
}

} // namespace

namespace vel::ui {
void SetModalHook(ModalHook hook) { g_modalHook = std::move(hook); }

bool ModalLoopsEnded() { return g_modalLoopsEnded; }
void AllowModalLoops() { g_modalLoopsEnded = false; }

void EndModalLoops()
{
    // Set before anything is closed, so that code run by the closing can't open another modal
    // dialog and wait in it.
    g_modalLoopsEnded = true;
    // Menus and Qt's own dialogs (message boxes, file choosers) run loops of their own.
    for (int guard = 0; guard < 16 && QApplication::activePopupWidget(); ++guard) QApplication::activePopupWidget()->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->isModal()) d->reject();
    // Works on a copy, innermost first, because ending a dialog can change the list. The search
    // before each call skips a dialog that has left the list meanwhile, whose pointer may be dead.
    const std::vector<CDialog*> open(g_modalDialogs.rbegin(), g_modalDialogs.rend());
    for (CDialog* d : open)
        if (std::find(g_modalDialogs.begin(), g_modalDialogs.end(), d) != g_modalDialogs.end()) d->EndDialog(IDCANCEL);
}

void RegisterDialogClass()
{
    WindowClass c;
    c.name = L"#32770";
    c.style = CS_DBLCLKS | CS_SAVEBITS;
    c.proc = DefDlgProc;
    // A window class may name a system colour in place of a brush, as the colour's index plus one.
    c.background = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    RegisterBuiltinClass(std::move(c));
}
} // namespace vel::ui

// A second registration under the same id replaces the first.
void AfxRegisterDialogTemplate(UINT id, DialogTemplate tmpl) { Templates()[id] = std::move(tmpl); }

// The pointer goes into the map. It stays good while other templates are added, but registering
// the same id again changes what it points to.
const DialogTemplate* AfxFindDialogTemplate(UINT id)
{
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

LRESULT DefDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Lookup(h);
    if (!w) return 0;
    switch (msg) {
    // Closing is a Cancel command, so the dialog's own OnCancel decides what happens; the window
    // is not destroyed here.
    case WM_CLOSE: ClickCommand(h, IDCANCEL); return 0;
    case DM_GETDEFID: return MAKELRESULT(w->defId, DC_HASDEFID);
    case DM_SETDEFID: w->defId = static_cast<UINT>(wp); return TRUE;
    case WM_GETDLGCODE: return 0;
    case WM_SETFOCUS: {
        // The dialog itself takes no keys: its last focused control does, or
        // else its first tab stop, so a page or dialog opens ready for typing.
        HWND to = w->dlgFocus;
        // The remembered control may since have been destroyed, moved elsewhere, hidden or
        // disabled; then the first tab stop takes its place.
        if (!to || !::IsWindow(to) || !IsChild(h, to) || !::IsWindowVisible(to) || !::IsWindowEnabled(to))
            to = FirstDlgTabStop(h);
        if (to) ::SetFocus(to);
        return 0;
    }
    case WM_ERASEBKGND: {
        // A dialog asks itself for its background brush; no answer keeps the class's.
        auto dc = reinterpret_cast<HDC>(wp);
        const auto brush = reinterpret_cast<HBRUSH>(::SendMessage(h, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(h)));
        // The handler of the colour message may have destroyed the window, so it is checked again
        // before its size is read.
        if (!brush || !dc || !IsWindow(h)) break;
        RECT r{};
        GetClientRect(h, &r);
        FillRect(dc, &r, brush);
        return 1;
    }
    }
    return ::DefWindowProc(h, msg, wp, lp);
}

// Walks the direct children in window order and wraps round: with stops A, B, C, the one after C
// is A and the one before A is C. A control not among the stops, or null, gives the first stop, or
// the last when going back. Null comes back only when there are no stops.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL previous)
{
    std::vector<HWND> stops;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const DWORD s = static_cast<DWORD>(GetWindowLongPtr(c, GWL_STYLE));
        // Reads the control's own style bits and not IsWindowVisible, so that it also works while
        // the dialog itself is still hidden, as in CreateFromTemplate.
        if ((s & WS_TABSTOP) && (s & WS_VISIBLE) && !(s & WS_DISABLED)) stops.push_back(c);
    }
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), hCtl);
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    if (previous) return it == stops.begin() ? stops.back() : *(it - 1);
    return (it + 1 == stops.end()) ? stops.front() : *(it + 1);
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL previous)
{
    std::vector<HWND> kids;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
    if (kids.empty()) return nullptr;
    auto me = std::find(kids.begin(), kids.end(), hCtl);
    if (me == kids.end()) me = kids.begin();
    // The group: from the last WS_GROUP at or before the control to the next WS_GROUP.
    auto first = me;
    while (first != kids.begin() && !(GetWindowLongPtr(*first, GWL_STYLE) & WS_GROUP)) --first;
    // Starts one past the control, or a control that opens its group with WS_GROUP would end it at
    // once.
    auto last = me + 1;
    while (last != kids.end() && !(GetWindowLongPtr(*last, GWL_STYLE) & WS_GROUP)) ++last;
    const std::vector<HWND> group(first, last);
    const auto at = static_cast<size_t>(std::find(group.begin(), group.end(), *me) - group.begin());
    const size_t n = group.size();
    for (size_t k = 1; k <= n; ++k) {
        // In a group A, B, C with the control at C, at is 2 and n is 3: forward gives (2 + 1) % 3
        // = 0, A, and back gives (2 + 2) % 3 = 1, B. The last round, k equal to n, reaches the
        // control itself, so it is returned when no other can be used.
        HWND c = group[(at + (previous ? n - k : k)) % n];
        const DWORD s = static_cast<DWORD>(GetWindowLongPtr(c, GWL_STYLE));
        if ((s & WS_VISIBLE) && !(s & WS_DISABLED)) return c;
    }
    return nullptr;
}

// Returns TRUE when the dialog has used the message up, and FALSE when it should go on to the
// control as usual.
BOOL IsDialogMessage(HWND hDlg, LPMSG m)
{
    if (!m || !hDlg || (m->hwnd != hDlg && !IsChild(hDlg, m->hwnd))) return FALSE;
    if (m->message != WM_KEYDOWN && m->message != WM_CHAR) return FALSE;
    // The control is asked first, and gets the message itself so that its answer can depend on the
    // key: a multi-line edit claims Return this way.
    const UINT code = static_cast<UINT>(::SendMessage(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m)));
    if (code & DLGC_WANTALLKEYS) return FALSE;
    if (m->message == WM_CHAR) {
        // The characters of the keys handled below belong to the dialog.
        return m->wParam == L'\r' || m->wParam == 0x1B || m->wParam == L'\t';
    }
    switch (m->wParam) {
    case VK_ESCAPE: ClickCommand(hDlg, IDCANCEL); return TRUE;
    case VK_RETURN: {
        // A push button with the focus is pressed by Return in preference to the default button.
        HWND focus = GetFocus();
        if (focus && IsChild(hDlg, focus) && IsPushButton(focus)) {
            ClickCommand(hDlg, static_cast<UINT>(GetDlgCtrlID(focus)));
            return TRUE;
        }
        const LRESULT def = ::SendMessage(hDlg, DM_GETDEFID, 0, 0);
        const UINT id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        HWND btn = GetDlgItem(hDlg, static_cast<int>(id));
        // A disabled default button swallows Return: the key is used up but no command is sent.
        if (btn && !::IsWindowEnabled(btn)) return TRUE;
        ClickCommand(hDlg, id);
        return TRUE;
    }
    case VK_TAB: {
        if (code & DLGC_WANTTAB) return FALSE;
        // A negative state means that the key is down.
        const bool back = GetKeyState(VK_SHIFT) < 0;
        if (HWND next = GetNextDlgTabItem(hDlg, GetFocus(), back ? TRUE : FALSE)) SetFocus(next);
        return TRUE;
    }
    }
    return FALSE;
}

BOOL EndDialog(HWND h, INT_PTR result)
{
    if (auto* d = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h))) {
        d->EndDialog(static_cast<int>(result));
        return TRUE;
    }
    // ShowWindow tells whether the window was visible before, so for one already hidden the answer
    // comes from IsWindow.
    return ShowWindow(h, SW_HIDE) || ::IsWindow(h);
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT id, CWnd* parent) : m_nIDHelp(id), m_nIDTemplate(id), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    if (m_loop) m_loop->exit();
    // The list holds bare pointers, so a dialog must leave it before it dies, or EndModalLoops
    // would call into it.
    g_modalDialogs.erase(std::remove(g_modalDialogs.begin(), g_modalDialogs.end(), this), g_modalDialogs.end());
}

// An id with no template gives an empty one, so creation goes on with its defaults and does not
// fail here.
DialogTemplate CDialog::GetTemplate() const
{
    if (const DialogTemplate* t = AfxFindDialogTemplate(m_nIDTemplate)) return *t;
    return DialogTemplate{};
}

// Four units across make 6 pixels and eight down make 13. A size of 50 by 14 gives 75 by 23, as 14
// * 13 / 8 is 22.75. Each edge is rounded by itself.
void CDialog::MapDialogRect(LPRECT r) const
{
    if (!r) return;
    // Base units of the 8-point dialog font: 6 by 13 pixels.
    r->left = MulDivRound(static_cast<int>(r->left), 6, 4);
    r->right = MulDivRound(static_cast<int>(r->right), 6, 4);
    r->top = MulDivRound(static_cast<int>(r->top), 13, 8);
    r->bottom = MulDivRound(static_cast<int>(r->bottom), 13, 8);
}

// The steps depend on their order: the window is made hidden, then its controls, then
// WM_INITDIALOG runs with the controls in place, then focus and position are settled, and only
// then is it shown. A modal dialog is left hidden for DoModal to show.
BOOL CDialog::CreateFromTemplate(const DialogTemplate& t, HWND owner, bool modal)
{
    CRect r = t.rect;
    if (!t.inPixels) MapDialogRect(&r);
    DWORD style = t.style & ~WS_VISIBLE;
    HWND parent = owner;
    if ((style & WS_CHILD) && m_pParentWnd) parent = m_pParentWnd->m_hWnd;
    SetPendingWnd(this);
    HWND h = ::CreateWindowEx(t.exStyle, L"#32770", t.caption, style, r.left, r.top, r.Width(), r.Height(), parent,
                              nullptr, nullptr, nullptr);
    // Cleared before the controls are made, so that this object is offered to the dialog's window
    // alone.
    SetPendingWnd(nullptr);
    if (!h) return FALSE;
    HFONT font = nullptr;
    if (CFont* f = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)))) font = *f;
    ::SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    std::vector<HWND> fromTemplate;
    for (const DialogItem& it : t.items) {
        CRect ir = it.rect;
        if (!t.inPixels) MapDialogRect(&ir);
        HWND c = ::CreateWindowEx(it.exStyle, it.className, it.text, it.style | WS_CHILD, ir.left, ir.top, ir.Width(),
                                  ir.Height(), h, reinterpret_cast<HMENU>(static_cast<uintptr_t>(it.id)), nullptr,
                                  nullptr);
        if (c) ::SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        if (c) fromTemplate.push_back(c);
        // Making a control can run handlers that destroy the dialog. Its handle is checked again
        // here and after WM_INITDIALOG.
        if (!::IsWindow(h)) return FALSE;
    }
    HWND first = ::GetNextDlgTabItem(h, nullptr, FALSE);
    const LRESULT focusDefault = ::SendMessage(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0);
    if (!::IsWindow(h)) return FALSE;
    // Zero from OnInitDialog means that it has set the focus itself, and that choice is left
    // alone.
    if (focusDefault) {
        // Controls made by OnInitDialog are not in the template: a window of
        // its own looks for its first field again once they exist.
        if ((!first || !::IsWindow(first)) && !(style & WS_CHILD)) first = FirstDlgTabStop(h);
        if (!(style & WS_CHILD))
            if (HWND above = FieldAboveFirst(h, first, fromTemplate)) first = above;
        if (first && ::IsWindow(first)) ::SetFocus(first);
    }
    // Only a template at 0, 0 is centred; one with a position of its own keeps it.
    if (!(style & WS_CHILD) && (modal || (t.style & DS_CENTER)) && t.rect.left == 0 && t.rect.top == 0)
        CenterWindow();
    if (!modal && (t.style & WS_VISIBLE)) ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::Create(UINT id, CWnd* parent)
{
    m_nIDTemplate = id;
    if (parent) m_pParentWnd = parent;
    return CreateIndirect(GetTemplate(), m_pParentWnd);
}

BOOL CDialog::CreateIndirect(const DialogTemplate& t, CWnd* parent)
{
    if (parent) m_pParentWnd = parent;
    // With no parent given, the main window is the owner, if there is one.
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
    return CreateFromTemplate(t, owner, false);
}

INT_PTR CDialog::DoModal()
{
    // One object runs one window at a time: -1 if it already has a window or is already modal.
    if (m_hWnd || m_bInModal) return -1;
    if (g_modalLoopsEnded) return IDCANCEL;
    HWND owner = nullptr;
    // The top-level window is the one to disable. Disabling just a page inside it would leave the
    // rest of the frame open to input.
    if (m_pParentWnd && m_pParentWnd->m_hWnd) owner = GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT);
    else if (CWnd* main = AfxGetMainWnd()) owner = main->m_hWnd;
    // Disabling the owner takes the keyboard from it; it gets it back where it
    // was, as an activated Windows dialog restores its saved focus.
    const HWND focusBefore = ::GetFocus();
    bool disabledOwner = false;
    // An owner that is already disabled, say by an outer modal dialog, is left so and not enabled
    // at the end; that is up to whoever disabled it.
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        disabledOwner = true;
    }
    m_bInModal = true;
    m_bEnded = false;
    m_nModalResult = -1;
    g_modalDialogs.push_back(this);
    // OnInitDialog may already have called EndDialog. There was no loop to exit then, so starting
    // one now would leave nothing to end it; m_bEnded prevents that. The same test follows the
    // hook.
    if (CreateFromTemplate(GetTemplate(), owner, true) && !m_bEnded && m_hWnd) {
        ShowWindow(SW_SHOW);
        if (g_modalHook) g_modalHook(this);
        if (!m_bEnded && m_hWnd) {
            QEventLoop loop;
            // The loop lives on this stack frame. The pointer lets EndDialog and OnNcDestroy end
            // it, and must be cleared before the frame goes.
            m_loop = &loop;
            loop.exec(QEventLoop::DialogExec);
            m_loop = nullptr;
        }
    }
    // The owner comes back before the dialog goes, so activation returns to it.
    if (disabledOwner && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    if (owner && ::IsWindow(owner)) {
        ::SetActiveWindow(owner);
        // Focus goes back only if the old control still lives in the owner and can take it.
        if (focusBefore && ::IsWindow(focusBefore) && (focusBefore == owner || ::IsChild(owner, focusBefore)) &&
            ::IsWindowVisible(focusBefore) && ::IsWindowEnabled(focusBefore) && ::GetFocus() != focusBefore)
            ::SetFocus(focusBefore);
    }
    m_bInModal = false;
    g_modalDialogs.erase(std::remove(g_modalDialogs.begin(), g_modalDialogs.end(), this), g_modalDialogs.end());
    return m_nModalResult;
}

// For a modal dialog this only records the result and stops the loop; DoModal then hides and
// destroys the window. A modeless one is hidden and keeps its window, so its owner must destroy
// it.
void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    if (m_bInModal) {
        m_bEnded = true;
        if (m_loop) m_loop->exit(result);
    } else if (m_hWnd) {
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wp, LPARAM lp)
{
    // A handler for the command goes first, so one mapped for IDOK or IDCANCEL replaces the calls
    // below.
    if (CWnd::OnCommand(wp, lp)) return TRUE;
    // A nonzero code is some other notification, such as a change in an edit, and must not close
    // the dialog even if the control's id is IDOK.
    if (HIWORD(wp) != 0) return FALSE;
    if (LOWORD(wp) == IDOK) {
        OnOK();
        return TRUE;
    }
    if (LOWORD(wp) == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    if (msg == WM_INITDIALOG) {
        // A class with its own WM_INITDIALOG entry has that called in place of OnInitDialog.
        for (const MessageEntry& e : m_messageMap)
            if (e.message == msg) return CWnd::OnWndMsg(msg, wp, lp, pResult);
        const BOOL r = OnInitDialog();
        // This value travels back to CreateFromTemplate, where it decides who sets the focus.
        if (pResult) *pResult = r;
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wp, lp, pResult);
}

BOOL CDialog::PreTranslateMessage(MSG* m)
{
    if (CWnd::PreTranslateMessage(m)) return TRUE;
    return ::IsDialogMessage(m_hWnd, m);
}

void CDialog::OnNcDestroy()
{
    // A window destroyed without EndDialog must still end the loop, or DoModal would go on
    // waiting. The result is then the -1 it started with.
    if (m_loop) m_loop->exit(m_nModalResult);
    CWnd::OnNcDestroy();
}

void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }

void CDialog::NextDlgCtrl() const
{
    if (HWND n = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE)) ::SetFocus(n);
}

void CDialog::PrevDlgCtrl() const
{
    if (HWND n = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE)) ::SetFocus(n);
}

void CDialog::GotoDlgCtrl(CWnd* c)
{
    if (c) ::SetFocus(c->m_hWnd);
}

BOOL CDialog::CheckRadioButton(int first, int last, int check)
{
    // Every id in the range is set or cleared, so the buttons need consecutive ids. A check
    // outside the range clears them all.
    for (int id = first; id <= last; ++id) SendDlgItemMessage(id, 0x00F1 /* BM_SETCHECK */, id == check ? 1 : 0);
    return TRUE;
}

UINT CDialog::IsDlgButtonChecked(int id) const
{
    return static_cast<UINT>(SendDlgItemMessage(id, 0x00F0 /* BM_GETCHECK */));
}

void CDialog::CheckDlgButton(int id, UINT check) { SendDlgItemMessage(id, 0x00F1 /* BM_SETCHECK */, check); }
