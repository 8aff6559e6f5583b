// The edit class and CEdit.
#include "Edit.h"
#include "ControlImpl.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QToolTip>

namespace vel::ui {
namespace {

// Text set by the program is no change the user made, for a multi-line edit.
bool g_settingText = false;

// A one-line edit shows a line break as a blank but would keep it in its
// text: what is stored is what is seen, so the break becomes the blank.
QString OneLine(QString t)
{
    // The pair goes first, so that "a\r\nb" becomes "a b" with one blank; taken singly, the two
    // characters would give two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        t.replace(c, QChar(u' '));
    return t;
}

// Looks for the same characters that OneLine replaces. Text from OneLine therefore never tests
// true, which is what stops the textChanged handler in MakeEdit from calling itself without end.
bool HasLineBreak(const QString& t)
{
    for (QChar c : t)
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) return true;
    return false;
}

// The one-line edit: a paste longer than the field's limit says it was cut
// instead of losing its end silently.
class OneLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Other keys, and pastes into a read-only or password field, are left to Qt.
        if (e != QKeySequence::Paste || isReadOnly() || echoMode() != QLineEdit::Normal) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        const QString pasted = OneLine(QGuiApplication::clipboard()->text());
        // The paste replaces the selection, so selected text takes up no room. With a limit of 10,
        // 8 characters and 3 of them selected, kept is 5 and room is 5; a paste of 7 puts in 5 and
        // reports 2 cut off.
        const qsizetype kept = text().size() - selectedText().size();
        const qsizetype room = std::max<qsizetype>(0, maxLength() - kept);
        if (pasted.size() <= room) {
            insert(pasted);
        } else {
            insert(pasted.left(room));
            QToolTip::showText(mapToGlobal(QPoint(0, height())),
                               QStringLiteral("此处最多%1个字，粘贴的内容已截去多出的%2个字！")
                                   .arg(maxLength())
                                   .arg(pasted.size() - room),
                               this);
        }
        // Accepted so that the key does not travel on to the parent widget.
        e->accept();
    }
};

// Line breaks go out as "\r\n", so "a", a break and "b" count as 4 characters. WM_GETTEXT and
// WM_GETTEXTLENGTH both use this text, so a buffer sized by one fits the other.
std::wstring EditText(HWND h)
{
    if (auto* l = ControlWidget<QLineEdit>(h)) return l->text().toStdWString();
    if (auto* m = ControlWidget<QPlainTextEdit>(h)) return m->toPlainText().replace("\n", "\r\n").toStdWString();
    return {};
}

void SetSelection(HWND h, int start, int end)
{
    if (auto* l = ControlWidget<QLineEdit>(h)) {
        const int len = static_cast<int>(l->text().size());
        // A start of -1 drops the selection, whatever the end is.
        if (start == -1) {
            l->deselect();
            return;
        }
        // A negative end, or one past the text, means the end of the text: 0 and -1 on "hello"
        // select all 5 characters.
        if (end < 0 || end > len) end = len;
        start = std::clamp(start, 0, len);
        // Qt wants a length here and not an end: from 2 to 5 is 3 characters.
        l->setSelection(start, end - start);
    } else if (auto* m = ControlWidget<QPlainTextEdit>(h)) {
        QTextCursor c = m->textCursor();
        const int len = static_cast<int>(m->toPlainText().size());
        if (start == -1) {
            c.clearSelection();
        } else {
            if (end < 0 || end > len) end = len;
            // The first call places the anchor and the second moves the caret away from it, so the
            // caret ends up at the end of the selection.
            c.setPosition(std::clamp(start, 0, len));
            c.setPosition(end, QTextCursor::KeepAnchor);
        }
        m->setTextCursor(c);
    }
}

std::pair<int, int> Selection(HWND h)
{
    if (auto* l = ControlWidget<QLineEdit>(h)) {
        // With nothing selected, both ends are the caret's position.
        if (!l->hasSelectedText()) return {l->cursorPosition(), l->cursorPosition()};
        const int s = l->selectionStart();
        return {s, s + static_cast<int>(l->selectedText().size())};
    }
    if (auto* m = ControlWidget<QPlainTextEdit>(h)) {
        const QTextCursor c = m->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
    return {0, 0};
}

// Only an edit that takes text takes an input method: Qt leaves it on for a
// read-only one, whose text can still be selected.
void SetReadOnly(QWidget* w, bool ro)
{
    if (auto* l = qobject_cast<QLineEdit*>(w)) l->setReadOnly(ro);
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setReadOnly(ro);
    if (w) w->setAttribute(Qt::WA_InputMethodEnabled, !ro);
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // A window has one of the two widgets at most, so the cases below act on whichever pointer is
    // not null.
    auto* line = ControlWidget<QLineEdit>(h);
    auto* multi = ControlWidget<QPlainTextEdit>(h);
    switch (msg) {
    case WM_SETTEXT: {
        QString t = TextArg(lp);
        if (line) {
            line->setText(OneLine(t));
        } else if (multi) {
            // setPlainText emits textChanged before it returns, so the flag needs to cover just
            // this call. The one-line edit above has no such guard and its parent does get
            // EN_CHANGE.
            g_settingText = true;
            multi->setPlainText(t.replace("\r\n", "\n"));
            g_settingText = false;
        }
        return ::DefWindowProc(h, msg, wp, lp);
    }
    case WM_GETTEXT: return CopyText(EditText(h), reinterpret_cast<LPTSTR>(lp), static_cast<int>(wp));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(EditText(h).size());
    case EM_SETSEL: SetSelection(h, static_cast<int>(wp), static_cast<int>(lp)); return 0;
    case EM_GETSEL: {
        auto [s, e] = Selection(h);
        // Either pointer may be null. CEdit::GetSel without arguments passes neither and reads the
        // packed result.
        if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(s);
        if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(e);
        return MAKELRESULT(s, e);
    }
    case EM_REPLACESEL: {
        const QString t = TextArg(lp);
        if (line) line->insert(t);
        if (multi) multi->insertPlainText(QString(t).replace("\r\n", "\n"));
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero means no limit, and is stored as the same large number that EM_GETLIMITTEXT reports
        // for a multi-line edit. A multi-line edit takes no limit.
        if (line) line->setMaxLength(wp == 0 ? 0x7FFFFFFE : static_cast<int>(wp));
        return 0;
    case EM_GETLIMITTEXT: return line ? line->maxLength() : 0x7FFFFFFE;
    case EM_SETREADONLY: {
        SetReadOnly(line ? static_cast<QWidget*>(line) : multi, wp != 0);
        // The window's style is kept in step with the widget, because WM_PAINT reads ES_READONLY
        // from it to choose which colours to ask for.
        DWORD s = StyleOf(h);
        s = wp ? (s | ES_READONLY) : (s & ~ES_READONLY);
        SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(s));
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        // The character only switches hiding on or off: any nonzero one gives Qt's own password
        // mark, and zero shows the text again.
        if (line) line->setEchoMode(wp ? QLineEdit::Password : QLineEdit::Normal);
        return 0;
    // Blocks are divided by line breaks, so a long line that wraps still counts as one.
    case EM_GETLINECOUNT: return multi ? multi->document()->blockCount() : 1;
    case EM_GETMODIFY: return line ? line->isModified() : (multi && multi->document()->isModified());
    case EM_SETMODIFY:
        if (line) line->setModified(wp != 0);
        if (multi) multi->document()->setModified(wp != 0);
        return 0;
    case EM_UNDO:
        if (line) line->undo();
        if (multi) multi->undo();
        return TRUE;
    case EM_CANUNDO: return line ? line->isUndoAvailable() : (multi && multi->document()->isUndoAvailable());
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        auto* m = reinterpret_cast<MSG*>(lp);
        // Its character as well as its key: a dialog that took the '\r' would leave the line unmade.
        const bool enter = m && ((m->message == WM_KEYDOWN && m->wParam == VK_RETURN) ||
                                 (m->message == WM_CHAR && m->wParam == L'\r'));
        // Claiming all keys makes IsDialogMessage leave Return to the edit. Without ES_WANTRETURN,
        // Return goes to the dialog's default button.
        if (multi && enter && (StyleOf(h) & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_CHAR:
        // A character that comes from a Qt event goes on to ControlDefault; inserting it here as
        // well would risk typing it twice.
        if (!InQtEvent(h, WM_CHAR)) {
            // A character sent by the program types as if from the keyboard.
            const wchar_t c = static_cast<wchar_t>(wp);
            // 8 is backspace. Other characters below 32, such as '\r' and Tab, are dropped.
            if (c == 8) {
                if (line) line->backspace();
                if (multi) multi->textCursor().deletePreviousChar();
            } else if (c >= 32) {
                const QString s = QString::fromWCharArray(&c, 1);
                if (line) line->insert(s);
                if (multi) multi->insertPlainText(s);
            }
            return 0;
        }
        break;
    case WM_SETFOCUS: NotifyCommand(h, EN_SETFOCUS); break;
    case WM_KILLFOCUS: NotifyCommand(h, EN_KILLFOCUS); break;
    case WM_PAINT:
        // Read-only and disabled edits ask for the colours of a static.
        ApplyCtlColor(h, (StyleOf(h) & ES_READONLY) || !IsWindowEnabled(h) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                      WidgetOf(h), QPalette::Base);
        break;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeEdit(HWND h, const CREATESTRUCT& cs)
{
    const DWORD s = static_cast<DWORD>(cs.style);
    // A window may be made without a text, as CEdit::Create does, so null is turned into an empty
    // string before it is read.
    const QString text = QString::fromWCharArray(cs.lpszName ? cs.lpszName : L"");
    Qt::Alignment align = (s & ES_RIGHT) ? Qt::AlignRight : (s & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
    if (s & ES_MULTILINE) {
        // The text is given before textChanged is connected, so creating the edit sends no
        // EN_CHANGE. The one-line edit is made the same way.
        auto* m = new QPlainTextEdit(QString(text).replace("\r\n", "\n"));
        SetReadOnly(m, s & ES_READONLY);
        m->setFrameShape((s & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel : QFrame::NoFrame);
        m->setVerticalScrollBarPolicy((s & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        m->setHorizontalScrollBarPolicy((s & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // Lines wrap to the width unless the style asks for scrolling sideways, by a bar or by the
        // caret.
        m->setLineWrapMode((s & WS_HSCROLL) || (s & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        // Tab moves the focus on and is not typed into the text.
        m->setTabChangesFocus(true);
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [h] {
            if (IsWindow(h) && !g_settingText) NotifyCommand(h, EN_CHANGE);
        });
        // Mouse input reaches the viewport; it belongs to the same window.
        AddControlWidget(h, m->viewport());
        return m;
    }
    auto* l = new OneLineEdit(OneLine(text));
    l->setAlignment(align | Qt::AlignVCenter);
    SetReadOnly(l, s & ES_READONLY);
    l->setFrame((s & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE));
    if (s & ES_PASSWORD) l->setEchoMode(QLineEdit::Password);
    // Qt applies the validator to what the user types but not to setText, so the program can still
    // put in other text. The edit owns the validator.
    if (s & ES_NUMBER) l->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), l));
    // Corrections are made by setText, which runs this handler again with the corrected text. The
    // inner run sends EN_CHANGE and the outer one returns, so the parent is told once: with
    // ES_UPPERCASE, "ab" is set to "AB", which then passes unchanged and is reported.
    QObject::connect(l, &QLineEdit::textChanged, l, [h](const QString& t) {
        if (!IsWindow(h)) return;
        const DWORD st = StyleOf(h);
        auto* e = ControlWidget<QLineEdit>(h);
        if (e && HasLineBreak(t)) {
            // The caret stays after what it stood after.
            const int caret = static_cast<int>(OneLine(t.left(e->cursorPosition())).size());
            // The caret was counted in the text as it will be: after "a\r\n" it stood at 3, and
            // the text before it is now "a " with 2 characters, so it goes to 2.
            e->setText(OneLine(t));
            e->setCursorPosition(caret);
            return;
        }
        if (e && ((st & ES_UPPERCASE) || (st & ES_LOWERCASE))) {
            const QString want = (st & ES_UPPERCASE) ? t.toUpper() : t.toLower();
            if (want != t) {
                e->setText(want);
                return;
            }
        }
        NotifyCommand(h, EN_CHANGE);
    });
    return l;
}

} // namespace

void RegisterEditClass()
{
    WindowClass c;
    c.name = L"Edit";
    c.style = CS_DBLCLKS;
    c.proc = EditProc;
    c.native = true;
    c.cursor = LoadCursor(nullptr, IDC_IBEAM);
    c.makeWidget = MakeEdit;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"Edit", nullptr, style, rect, parent, id);
}
// A start of -1 survives the cast to WPARAM and back, so SetSelection still sees it as -1.
void CEdit::SetSel(int s, int e, BOOL) { SendMessage(EM_SETSEL, static_cast<WPARAM>(s), e); }
void CEdit::GetSel(int& s, int& e) const
{
    // Read through pointers, so positions keep their full 32 bits.
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    s = static_cast<int>(a);
    e = static_cast<int>(b);
}
// Start and end share one value, 16 bits each, so this suits only texts below 65536 characters: a
// position of 70000 would read as 4464. The overload with two references has no such limit.
DWORD CEdit::GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
void CEdit::ReplaceSel(LPCTSTR t, BOOL undo) { SendMessage(EM_REPLACESEL, undo, reinterpret_cast<LPARAM>(t)); }
// Zero lifts the limit.
void CEdit::SetLimitText(UINT n) { SendMessage(EM_LIMITTEXT, n); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
BOOL CEdit::SetReadOnly(BOOL ro) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, ro)); }
void CEdit::SetPasswordChar(TCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<WPARAM>(ch)); }
int CEdit::GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
void CEdit::SetModify(BOOL m) { SendMessage(EM_SETMODIFY, m); }
