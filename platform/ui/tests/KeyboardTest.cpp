// Keys pressed on the keyboard: every press and release reaches the window
// with the focus as its key and character messages, as a scanner types them.
#include "UiTest.h"
#include "UiQt.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

using namespace vel::testing;

namespace {

// An edit that writes down the keyboard messages it gets and counts its
// paints. Asked to, it repaints at once after each character, as the skinned
// edits do, and repaints another window at once beside it.
class KeyLogEdit : public CEdit {
public:
    std::vector<std::string>* log = nullptr;
    int paints = 0;
    bool repaintEachChar = false;
    CWnd* alsoRepaint = nullptr;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (log) {
            if (msg == WM_KEYDOWN) log->push_back("down " + std::to_string(wp));
            else if (msg == WM_CHAR) log->push_back("char " + std::to_string(wp));
            else if (msg == WM_KEYUP) log->push_back("up " + std::to_string(wp));
        }
        if (msg == WM_PAINT) ++paints;
        const LRESULT r = CEdit::WindowProc(msg, wp, lp);
        if (msg == WM_CHAR && repaintEachChar) {
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            if (alsoRepaint) alsoRepaint->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        return r;
    }
};

// A dialog with two edits and OK/Cancel, as the cashier's dialogs are laid out.
class EntryDialog : public CDialog {
public:
    enum { IDC_FIRST = 1001, IDC_PLAIN = 1003, IDC_SECOND = 1002 };
    std::vector<std::string> log;
    std::vector<std::string> pre;
    KeyLogEdit first, second;
    bool takeF5 = false;
    bool closed = false;
    EntryDialog() : CDialog(0, nullptr) {}
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.rect = CRect(0, 0, 240, 120);
        t.inPixels = true;
        t.items = {
            {L"EDIT", L"", IDC_FIRST, CRect(10, 10, 100, 34), WS_VISIBLE | WS_BORDER | WS_TABSTOP},
            {L"EDIT", L"", IDC_PLAIN, CRect(110, 10, 200, 34), WS_VISIBLE | WS_BORDER}, // no tab stop
            {L"EDIT", L"", IDC_SECOND, CRect(10, 40, 200, 64), WS_VISIBLE | WS_BORDER | WS_TABSTOP},
            {L"BUTTON", L"OK", IDOK, CRect(60, 80, 140, 104), WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
            {L"BUTTON", L"Cancel", IDCANCEL, CRect(150, 80, 230, 104), WS_VISIBLE | WS_TABSTOP},
        };
        return t;
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        first.SubclassDlgItem(IDC_FIRST, this);
        second.SubclassDlgItem(IDC_SECOND, this);
        first.log = &log;
        second.log = &log;
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* m) override
    {
        if (m->message == WM_KEYDOWN) pre.push_back("pre " + std::to_string(m->wParam));
        if (takeF5 && m->message == WM_KEYDOWN && m->wParam == VK_F5) {
            log.push_back("f5");
            return TRUE;
        }
        return CDialog::PreTranslateMessage(m);
    }
    void OnOK() override
    {
        log.push_back("ok");
        closed = true;
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        log.push_back("cancel");
        closed = true;
        CDialog::OnCancel();
    }
};

QWidget* Focused() { return QApplication::focusWidget(); }

class KeyboardTest : public UiTest {};

TEST_F(KeyboardTest, EveryKeyOfAScanReachesTheEditAsDownCharAndUp)
{
    EntryDialog dlg;
    ASSERT_TRUE(dlg.Create(0));
    dlg.ShowWindow(SW_SHOW);
    dlg.first.SetFocus();
    ASSERT_TRUE(PumpUntil([] { return Focused() != nullptr; }));
    dlg.log.clear();
    // Qt builds each key's press and release alike: one event object after the other.
    QTest::keyClicks(Focused(), "690");
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"down 54", "char 54", "up 54", "down 57", "char 57", "up 57",
                                                 "down 48", "char 48", "up 48"}));
    CString text;
    dlg.first.GetWindowText(text);
    EXPECT_EQ(text, CString(L"690"));
    // The same key twice in a row is two presses.
    dlg.log.clear();
    QTest::keyClick(Focused(), Qt::Key_1);
    QTest::keyClick(Focused(), Qt::Key_1);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"down 49", "char 49", "up 49", "down 49", "char 49", "up 49"}));
    dlg.DestroyWindow();
}

TEST_F(KeyboardTest, DialogKeysPassPreTranslationThenTheDialogsOwnHandling)
{
    struct Case {
        const char* name;
        Qt::Key key;
        bool takeF5;
        std::vector<std::string> logged; // what the dialog and its edit saw, the key's release last
        bool ended;                      // the dialog is gone
    };
    const std::vector<Case> cases = {
        {"Return presses the default button", Qt::Key_Return, false, {"ok", "up 13"}, true},
        {"Escape is cancel", Qt::Key_Escape, false, {"cancel", "up 27"}, true},
        {"a function key taken in pre-translation goes no further", Qt::Key_F5, true, {"f5", "up 116"}, false},
        {"a function key nobody takes reaches the edit", Qt::Key_F5, false, {"down 116", "up 116"}, false},
        {"Delete reaches the edit", Qt::Key_Delete, false, {"down 46", "up 46"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryDialog dlg;
        dlg.takeF5 = c.takeF5;
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            auto* e = static_cast<EntryDialog*>(d);
            e->first.SetFocus();
            Pump();
            e->log.clear();
            e->pre.clear();
            QTest::keyClick(Focused(), c.key);
            EXPECT_EQ(e->log, c.logged);
            const int vk = c.key == Qt::Key_Return ? VK_RETURN : c.key == Qt::Key_Escape ? VK_ESCAPE
                           : c.key == Qt::Key_F5   ? VK_F5     : VK_DELETE;
            EXPECT_EQ(e->pre, (std::vector<std::string>{"pre " + std::to_string(vk)}));
            if (!e->closed) e->EndDialog(77);
        });
        const INT_PTR r = dlg.DoModal();
        EXPECT_EQ(r, c.ended ? (c.key == Qt::Key_Return ? IDOK : IDCANCEL) : 77);
    }
}

TEST_F(KeyboardTest, TabMovesBetweenTheStopsInOrderPassingOverOtherControls)
{
    EntryDialog dlg;
    ASSERT_TRUE(dlg.Create(0));
    dlg.ShowWindow(SW_SHOW);
    dlg.first.SetFocus();
    Pump();
    std::vector<HWND> seen;
    dlg.pre.clear();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(Focused(), Qt::Key_Tab);
        seen.push_back(::GetFocus());
    }
    EXPECT_EQ(seen, (std::vector<HWND>{dlg.second.m_hWnd, dlg.GetDlgItem(IDOK)->m_hWnd,
                                       dlg.GetDlgItem(IDCANCEL)->m_hWnd, dlg.first.m_hWnd}));
    // Each press passed the dialog's pre-translation, where windows watch for Tab.
    EXPECT_EQ(dlg.pre, std::vector<std::string>(4, "pre 9"));
    QTest::keyClick(Focused(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(IDCANCEL)->m_hWnd);
    dlg.DestroyWindow();
}

TEST_F(KeyboardTest, AnEditRepaintingAfterEachCharacterIsPaintedOnceForAScan)
{
    EntryDialog dlg;
    ASSERT_TRUE(dlg.Create(0));
    dlg.ShowWindow(SW_SHOW);
    dlg.first.SetFocus();
    ASSERT_TRUE(PumpUntil([] { return Focused() != nullptr; }));
    Pump();
    dlg.first.repaintEachChar = true;
    dlg.first.paints = 0;
    // The keys of a scan, one after the other with no pass of the loop between.
    QTest::keyClicks(Focused(), "6901234567892");
    EXPECT_EQ(dlg.first.paints, 0);
    Pump();
    EXPECT_GE(dlg.first.paints, 1);
    EXPECT_LE(dlg.first.paints, 2);
    CString text;
    dlg.first.GetWindowText(text);
    EXPECT_EQ(text, CString(L"6901234567892"));
    // Away from typing a repaint asked for at once is made at once ...
    const int before = dlg.first.paints;
    dlg.first.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(dlg.first.paints, before + 1);
    // ... and so is one of another window while a character is typed.
    dlg.first.alsoRepaint = &dlg.second;
    dlg.second.paints = 0;
    QTest::keyClicks(Focused(), "123");
    EXPECT_EQ(dlg.second.paints, 3);
    dlg.DestroyWindow();
}

// A multi-line edit that wants Return gets its line; without ES_WANTRETURN
// Return belongs to the dialog, as on Windows.
TEST_F(KeyboardTest, ReturnInAMultiLineEditThatWantsItMakesALine)
{
    struct NotesDialog : CDialog {
        DWORD extra = 0;
        bool ok = false;
        NotesDialog() : CDialog(0, nullptr) {}
        DialogTemplate GetTemplate() const override
        {
            DialogTemplate t;
            t.rect = CRect(0, 0, 240, 140);
            t.inPixels = true;
            t.items = {
                {L"EDIT", L"", 1001, CRect(10, 10, 230, 90), static_cast<DWORD>(WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE) | extra},
                {L"BUTTON", L"OK", IDOK, CRect(60, 100, 140, 124), WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
            };
            return t;
        }
        void OnOK() override { ok = true; }
    };
    for (DWORD extra : {static_cast<DWORD>(ES_WANTRETURN), static_cast<DWORD>(0)}) {
        SCOPED_TRACE(extra);
        NotesDialog dlg;
        dlg.extra = extra;
        ASSERT_TRUE(dlg.Create(0));
        dlg.ShowWindow(SW_SHOW);
        dlg.GetDlgItem(1001)->SetFocus();
        ASSERT_TRUE(PumpUntil([] { return Focused() != nullptr; }));
        QTest::keyClicks(Focused(), "ab");
        QTest::keyClick(Focused(), Qt::Key_Return);
        QTest::keyClicks(Focused(), "cd");
        Pump();
        CString text;
        dlg.GetDlgItem(1001)->GetWindowText(text);
        text.Replace(L"\r\n", L"\n");
        EXPECT_EQ(text, CString(extra ? L"ab\ncd" : L"abcd"));
        EXPECT_EQ(dlg.ok, extra == 0);
        dlg.DestroyWindow();
    }
}

} // namespace
