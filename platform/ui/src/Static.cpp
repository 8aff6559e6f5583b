// The static class and CStatic.
#include "Static.h"
#include "ControlImpl.h"

#include <QLabel>

namespace vel::ui {
namespace {

// What a static shows of its text: as on Windows, "&" marks a mnemonic and is
// not drawn ("&&" draws one), unless the static says SS_NOPREFIX.
QString Shown(const QString& text, DWORD style)
{
    if (style & SS_NOPREFIX) return text;
    QString out;
    out.reserve(text.size());
    // "&Save && quit" comes out as "Save & quit": a lone "&" matches neither branch and is
    // dropped, also at the end of the text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'&') {
            out += u'&';
            ++i;
        }
    }
    return out;
}

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* label = ControlWidget<QLabel>(h);
    switch (msg) {
    case WM_SETTEXT:
        // The label gets the text with its mnemonics taken out, while DefWindowProc gets the
        // caller's text unchanged.
        if (label) label->setText(Shown(TextArg(lp), StyleOf(h)));
        return ::DefWindowProc(h, msg, wp, lp);
    case WM_PAINT:
        if ((StyleOf(h) & SS_TYPEMASK) == SS_OWNERDRAW && label) {
            SendDrawItem(h, ODT_STATIC, 0, IsWindowEnabled(h) ? 0 : ODS_DISABLED,
                         RECT{0, 0, label->width(), label->height()}, 0);
            // The parent has drawn the static by now, so the area is marked as painted; otherwise
            // WM_PAINT would keep coming.
            ValidateRect(h, nullptr);
            return 0;
        }
        ApplyCtlColor(h, WM_CTLCOLORSTATIC, label, QPalette::Window);
        break;
    case WM_LBUTTONUP:
        if (StyleOf(h) & SS_NOTIFY) NotifyCommand(h, STN_CLICKED);
        break;
    case WM_LBUTTONDBLCLK:
        if (StyleOf(h) & SS_NOTIFY) NotifyCommand(h, STN_DBLCLK);
        break;
    case WM_GETDLGCODE: return DLGC_STATIC;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeStatic(HWND, const CREATESTRUCT& cs)
{
    const DWORD s = static_cast<DWORD>(cs.style);
    auto* l = new QLabel(Shown(QString::fromWCharArray(cs.lpszName ? cs.lpszName : L""), s));
    // QLabel would otherwise guess the format and could render a text such as "<b>" as markup.
    l->setTextFormat(Qt::PlainText);
    Qt::Alignment a = Qt::AlignLeft;
    // The type is a number held in the low bits and not a set of flags, so it is masked out and
    // compared whole.
    switch (s & SS_TYPEMASK) {
    case SS_CENTER: a = Qt::AlignHCenter; break;
    case SS_RIGHT: a = Qt::AlignRight; break;
    }
    l->setAlignment(a | ((s & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
    // Only the types up to SS_RIGHT (left, centre, right) wrap, and an ellipsis at the end needs a
    // single line.
    l->setWordWrap((s & SS_TYPEMASK) <= SS_RIGHT && !(s & SS_ENDELLIPSIS));
    return l;
}

} // namespace

void RegisterStaticClass()
{
    WindowClass c;
    c.name = L"Static";
    // Windows sends WM_LBUTTONDBLCLK only to classes with this style, and STN_DBLCLK depends on
    // that message.
    c.style = CS_DBLCLKS;
    c.proc = StaticProc;
    c.native = true;
    c.makeWidget = MakeStatic;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"Static", text, style, rect, parent, id);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r)
{
    // Passes the parent's WM_DRAWITEM back to the control's own DrawItem and reports it as
    // handled, so the base class does not see it.
    if (msg == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        if (r) *r = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(msg, wp, lp, r);
}
