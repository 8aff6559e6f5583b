// Text typed through an input method: each committed character reaches the
// focused window as a typed one does, then the key's release; what is still
// being composed stays in the widget.
#include "UiTest.h"
#include "UiQt.h"

#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QWidget>

#include <map>

using namespace vel::testing;

namespace {

// Sends Qt input-method events to the controls of a live dialog and compares the keyboard messages
// and text that result with what typing would give. Every control is subclassed by a LogWnd, and
// all of them write to the one log in TextDialog, which also records the characters the dialog
// takes before dispatch, so a single list shows the order across both stages. The fixture opens
// the dialog modeless and pumps events itself. The log has to be cleared after the focus has
// settled and before any text is sent.
constexpr int kImeKeyUp = 0xE5; // the key-up of a key the input method took

// A control that writes down the keyboard messages it gets; it may refuse
// characters or put text of its own in their place, as the program's edits do.
class LogWnd : public CWnd {
public:
    // Belongs to the dialog and is set in its OnInitDialog; while it is null, nothing is recorded.
    std::vector<std::string>* log = nullptr;
    std::wstring refuse;
    std::map<wchar_t, std::wstring> replace;
    // Records the message before deciding about it, so a refused or replaced character still
    // appears in the log although it never reaches the edit as typed.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (log) {
            if (msg == WM_KEYDOWN) log->push_back("down " + std::to_string(wp));
            else if (msg == WM_CHAR) log->push_back("char " + std::to_string(wp));
            else if (msg == WM_KEYUP) log->push_back("up " + std::to_string(wp));
        }
        if (msg == WM_CHAR) {
            const wchar_t c = static_cast<wchar_t>(wp);
            if (refuse.find(c) != std::wstring::npos) return 0;
            if (auto it = replace.find(c); it != replace.end()) {
                // Writes at the caret and returns when the text is in place, so the next character
                // lands behind it: a１b ends as a1b, not ab1. The message is not a WM_CHAR, so it
                // does not come back into this branch.
                SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(it->second.c_str()));
                return 0;
            }
        }
        return CWnd::WindowProc(msg, wp, lp);
    }
};

class TextDialog : public CDialog {
public:
    // The ids run without a gap in the order of ctl, because OnInitDialog and Ctl turn an id into
    // an index: 1003 - 1001 gives ctl[2], the combo box. A further control needs the next id, a
    // larger array and a longer loop.
    enum { IDC_EDIT = 1001, IDC_MULTI = 1002, IDC_COMBO = 1003, IDC_READONLY = 1004, IDC_DISABLED = 1005 };
    std::vector<std::string> log;
    std::wstring preTaken; // characters the dialog takes in pre-translation
    LogWnd ctl[5];
    TextDialog() : CDialog(0, nullptr) {}
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.rect = CRect(0, 0, 260, 200);
        t.inPixels = true;
        const DWORD edit = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
        t.items = {
            {L"EDIT", L"", IDC_EDIT, CRect(10, 10, 250, 34), edit},
            {L"EDIT", L"", IDC_MULTI, CRect(10, 40, 250, 90), edit | ES_MULTILINE | ES_WANTRETURN},
            {L"COMBOBOX", L"", IDC_COMBO, CRect(10, 96, 250, 120), WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN},
            {L"EDIT", L"只读", IDC_READONLY, CRect(10, 126, 250, 150), edit | ES_READONLY},
            {L"EDIT", L"停用", IDC_DISABLED, CRect(10, 156, 250, 180), edit | WS_DISABLED},
        };
        return t;
    }
    // Subclassing waits until here because the template's controls must exist before
    // SubclassDlgItem can find them.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        for (int i = 0; i < 5; ++i) {
            ctl[i].SubclassDlgItem(IDC_EDIT + i, this);
            ctl[i].log = &log;
        }
        return TRUE;
    }
    // Sees a character before it is dispatched to the control. Returning TRUE ends its journey, so
    // the log gets a "pre" entry and no "char" entry: for ， that is "pre 65292".
    BOOL PreTranslateMessage(MSG* m) override
    {
        if (m->message == WM_CHAR && preTaken.find(static_cast<wchar_t>(m->wParam)) != std::wstring::npos) {
            log.push_back("pre " + std::to_string(m->wParam));
            return TRUE;
        }
        return CDialog::PreTranslateMessage(m);
    }
    LogWnd& Ctl(UINT id) { return ctl[id - IDC_EDIT]; }
    std::wstring Text(UINT id)
    {
        CString s;
        GetDlgItem(id)->GetWindowText(s);
        return std::wstring(s.GetString());
    }
};

// Builds the same entry LogWnd writes for a character, so 可 (U+53EF) gives "char 21487".
std::string Char(wchar_t c) { return "char " + std::to_string(static_cast<unsigned>(c)); }
// The entry for the release that ends a commit, "up 229".
const std::string kUp = "up " + std::to_string(kImeKeyUp);

// Asks the widget as Qt itself would. sendEvent delivers at once, so the answer is in the event
// when it returns.
bool TakesInputMethod(QWidget* w)
{
    QInputMethodQueryEvent q(Qt::ImEnabled);
    QCoreApplication::sendEvent(w, &q);
    return q.value(Qt::ImEnabled).toBool();
}

class InputMethodTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Create opens the dialog without a modal loop, leaving the test free to send events; the
        // template comes from GetTemplate.
        ASSERT_TRUE(dlg.Create(0));
        dlg.ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override
    {
        dlg.DestroyWindow();
        UiTest::TearDown();
    }
    // Gives a control the focus and waits until it has it. The log is cleared last, so that
    // nothing recorded while the focus moved counts towards the test.
    void FocusOn(UINT id)
    {
        dlg.GetDlgItem(id)->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == dlg.GetDlgItem(id)->m_hWnd; }));
        dlg.log.clear();
    }
    TextDialog dlg;
};

TEST_F(InputMethodTest, CommittedCharactersReachTheWindowAsTypedOnesThenTheKeyUp)
{
    struct Case {
        const char* name;
        UINT id;
        std::wstring preedit, commit;
        std::wstring refuse;                       // the control refuses these characters
        std::map<wchar_t, std::wstring> replace;  // ... or writes this text for them
        std::wstring preTaken;                     // the dialog takes these in pre-translation
        // The whole log in order. However many characters a commit has, one key release follows
        // the last of them.
        std::vector<std::string> logged;
        std::wstring text;
    };
    // The texts show what each rule leaves: refusing 乐 turns 可乐 into 可, yet both characters are
    // logged. The last row is a character above U+FFFF, which must arrive as one message with its
    // full value and not as two halves.
    const std::vector<Case> cases = {
        {"a commit alone", TextDialog::IDC_EDIT, L"", L"可乐", L"", {}, L"", {Char(L'可'), Char(L'乐'), kUp}, L"可乐"},
        {"a commit after its composition", TextDialog::IDC_EDIT, L"kele", L"可乐", L"", {}, L"",
         {Char(L'可'), Char(L'乐'), kUp}, L"可乐"},
        {"a refused character stays out", TextDialog::IDC_EDIT, L"ke", L"可乐", L"乐", {}, L"",
         {Char(L'可'), Char(L'乐'), kUp}, L"可"},
        {"text the control writes for a character keeps its place", TextDialog::IDC_EDIT, L"", L"a１b", L"",
         {{L'１', L"1"}}, L"", {Char(L'a'), Char(L'１'), Char(L'b'), kUp}, L"a1b"},
        {"a character taken in pre-translation goes no further", TextDialog::IDC_EDIT, L"", L"可，乐", L"", {}, L"，",
         {Char(L'可'), "pre " + std::to_string(L'，'), Char(L'乐'), kUp}, L"可乐"},
        {"a multi-line edit", TextDialog::IDC_MULTI, L"ke", L"可乐", L"", {}, L"", {Char(L'可'), Char(L'乐'), kUp}, L"可乐"},
        {"an editable combo box", TextDialog::IDC_COMBO, L"ke", L"可乐", L"", {}, L"",
         {Char(L'可'), Char(L'乐'), kUp}, L"可乐"},
        {"a character beyond the basic plane", TextDialog::IDC_EDIT, L"", L"𠀋", L"", {}, L"", {Char(L'𠀋'), kUp}, L"𠀋"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog serves every case, so the text and the rules are set anew each time, before
        // FocusOn clears the log.
        dlg.GetDlgItem(c.id)->SetWindowText(L"");
        dlg.Ctl(c.id).refuse = c.refuse;
        dlg.Ctl(c.id).replace = c.replace;
        dlg.preTaken = c.preTaken;
        FocusOn(c.id);
        if (!c.preedit.empty()) {
            // An empty commit with a composition stands for keys typed but not yet accepted.
            CommitInput(L"", c.preedit);
            // The composition shows in the widget only: no message, no text yet.
            EXPECT_EQ(dlg.log, std::vector<std::string>{});
            EXPECT_EQ(dlg.Text(c.id), L"");
        }
        CommitInput(c.commit);
        EXPECT_EQ(dlg.log, c.logged);
        EXPECT_EQ(dlg.Text(c.id), c.text);
        // The rules sit on the control, not on the case, so they are removed before a case that
        // may use another control.
        dlg.Ctl(c.id).refuse.clear();
        dlg.Ctl(c.id).replace.clear();
    }
}

TEST_F(InputMethodTest, ACommitThatStartsTheNextCompositionKeepsItInTheWidget)
{
    FocusOn(TextDialog::IDC_EDIT);
    QWidget* w = KeyboardFocus();
    // One event carries both parts: the commit 可 ends the old composition and "le" begins the
    // next.
    QInputMethodEvent e(QStringLiteral("le"), {});
    e.setCommitString(QStringLiteral("可"));
    QCoreApplication::sendEvent(w, &e);
    Pump();
    // The release follows the commit although a composition is still open, and "le" shows up in
    // neither the log nor the text.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{Char(L'可'), kUp}));
    EXPECT_EQ(dlg.Text(TextDialog::IDC_EDIT), L"可");
    // The composition goes on and is committed in its turn.
    CommitInput(L"乐");
    EXPECT_EQ(dlg.Text(TextDialog::IDC_EDIT), L"可乐");
}

TEST_F(InputMethodTest, EditsThatTakeTextTakeTheInputMethodOthersNeither)
{
    struct Case {
        const char* name;
        UINT id;
        bool takes;
    };
    const Case cases[] = {
        {"edit", TextDialog::IDC_EDIT, true},
        {"multi-line edit", TextDialog::IDC_MULTI, true},
        {"editable combo box", TextDialog::IDC_COMBO, true},
        {"read-only edit", TextDialog::IDC_READONLY, false},
        {"disabled edit", TextDialog::IDC_DISABLED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = vel::ui::WindowWidget(dlg.GetDlgItem(c.id)->m_hWnd);
        ASSERT_NE(nullptr, w);
        // A widget may pass its focus to another one inside it, as an editable combo box does to
        // its line edit. The question has to go to the widget that really receives the keys.
        if (w->focusProxy()) w = w->focusProxy();
        EXPECT_EQ(TakesInputMethod(w), c.takes);
    }
    // An edit made read-only later refuses it too, and takes it again when writable.
    for (UINT id : {TextDialog::IDC_EDIT, TextDialog::IDC_MULTI}) {
        // Both kinds of edit are switched there and back, since a single-line and a multi-line
        // edit each have to follow the style change.
        CWnd* edit = dlg.GetDlgItem(id);
        edit->SendMessage(EM_SETREADONLY, TRUE);
        EXPECT_FALSE(TakesInputMethod(vel::ui::WindowWidget(edit->m_hWnd))) << id;
        edit->SendMessage(EM_SETREADONLY, FALSE);
        EXPECT_TRUE(TakesInputMethod(vel::ui::WindowWidget(edit->m_hWnd))) << id;
    }
}

// A commit that reaches an edit which takes no text (the platform would not
// send one, a stale one may still arrive) changes nothing and sends nothing.
TEST_F(InputMethodTest, ACommitIntoAReadOnlyOrDisabledEditChangesNothing)
{
    for (UINT id : {TextDialog::IDC_READONLY, TextDialog::IDC_DISABLED}) {
        SCOPED_TRACE(id);
        const std::wstring before = dlg.Text(id);
        // The events go straight to the widget because a disabled control cannot take the focus,
        // which rules out FocusOn; the log is therefore cleared by hand.
        QWidget* w = vel::ui::WindowWidget(dlg.GetDlgItem(id)->m_hWnd);
        dlg.log.clear();
        // Two rounds: a commit on its own, then one that follows a composition. The empty string
        // skips the composing event.
        for (const wchar_t* preedit : {L"", L"kele"}) {
            if (*preedit) {
                QInputMethodEvent compose(QString::fromWCharArray(preedit), {});
                QCoreApplication::sendEvent(w, &compose);
            }
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("可乐"));
            QCoreApplication::sendEvent(w, &commit);
            // Lets anything still queued arrive, so that a late message would show in the log.
            Pump();
        }
        // Not even the key release is sent, unlike after a commit that an edit accepts.
        EXPECT_EQ(dlg.log, std::vector<std::string>{});
        EXPECT_EQ(dlg.Text(id), before);
    }
}

} // namespace
