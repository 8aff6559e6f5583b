// Dialogs: modal loops, keyboard handling, templates, scripted answers.
#include "UiTest.h"
#include "ModalLoops.h"

#include <QImage>
#include <QTest>

#include <functional>

#include <gtest/gtest-spi.h>

#include "GdiQt.h"

using namespace vel::testing;

namespace {

class DialogTest : public UiTest {};

// A dialog that ends itself from a timer, the way progress dialogs do.
class TimedDialog : public CDialog {
public:
    int inits = 0;
    int ticks = 0;
    HWND ownerSeenDisabled = nullptr;
    explicit TimedDialog(CWnd* parent) : CDialog(0, parent) {}
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.caption = L"等待";
        t.rect = CRect(0, 0, 160, 80);
        return t;
    }
    BOOL OnInitDialog() override
    {
        ++inits;
        SetTimer(7, 20);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        if (id != 7) return;
        ++ticks;
        if (m_pParentWnd && !m_pParentWnd->IsWindowEnabled()) ownerSeenDisabled = m_pParentWnd->m_hWnd;
        if (ticks == 3) {
            KillTimer(7);
            EndDialog(42);
        }
    }
};

class Frame : public CWnd {
public:
    BOOL Make() { return CreateEx(0, nullptr, L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr); }
};

TEST_F(DialogTest, ModalDialogEndedFromItsTimerReturnsTheResult)
{
    Frame frame;
    ASSERT_TRUE(frame.Make());
    TimedDialog dlg(&frame);
    // Run the dialog's own loop: the scripted answer does nothing, the timer ends it.
    ScriptedAnswers answers;
    answers.Dialog([](CDialog*) {});
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_EQ(dlg.ticks, 3);
    EXPECT_EQ(dlg.ownerSeenDisabled, frame.m_hWnd);
    EXPECT_TRUE(frame.IsWindowEnabled());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

class KeyDialog : public CDialog {
public:
    std::vector<std::string> log;
    KeyDialog() : CDialog(0, nullptr) {}
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.rect = CRect(0, 0, 100, 60);
        t.inPixels = true;
        return t;
    }
    void OnOK() override
    {
        log.push_back("ok");
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        log.push_back("cancel");
        CDialog::OnCancel();
    }
};

TEST_F(DialogTest, ReturnAndEscapeBecomeOkAndCancel)
{
    struct Case {
        int vk;
        INT_PTR result;
        const char* logged;
    };
    for (const Case& c : {Case{VK_RETURN, IDOK, "ok"}, Case{VK_ESCAPE, IDCANCEL, "cancel"}}) {
        KeyDialog dlg;
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) { KeyPress(d->m_hWnd, c.vk); });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.log, std::vector<std::string>{c.logged});
    }
}

TEST_F(DialogTest, CloseOfTheWindowIsCancel)
{
    KeyDialog dlg;
    ScriptedAnswers answers;
    answers.Dialog([](CDialog* d) { d->SendMessage(WM_CLOSE); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.log, std::vector<std::string>{"cancel"});
}

TEST_F(DialogTest, TemplateRegisteredUnderAnIdBuildsTheControls)
{
    DialogTemplate t;
    t.caption = L"信息提示";
    t.rect = CRect(0, 0, 238, 141);
    t.items.push_back(DialogItem{L"BUTTON", L"确定(&O)", IDOK, CRect(121, 120, 171, 134), WS_VISIBLE | WS_TABSTOP | 1});
    t.items.push_back(DialogItem{L"BUTTON", L"取消(&C)", IDCANCEL, CRect(181, 120, 231, 134), WS_VISIBLE | WS_TABSTOP});
    t.items.push_back(DialogItem{L"BUTTON", L"", 9000, CRect(211, 7, 231, 21), 0});
    AfxRegisterDialogTemplate(9001, t);

    CDialog dlg(9001);
    ASSERT_TRUE(dlg.Create(9001));
    // 238 x 141 dialog units of the 8-point dialog font.
    CRect r;
    dlg.GetClientRect(&r);
    EXPECT_EQ(r.Width(), 357);
    EXPECT_EQ(r.Height(), 229);
    CWnd* ok = dlg.GetDlgItem(IDOK);
    ASSERT_NE(ok, nullptr);
    CString text;
    ok->GetWindowText(text);
    EXPECT_EQ(text, CString(L"确定(&O)"));
    CRect br;
    ok->GetWindowRect(&br);
    dlg.ScreenToClient(&br);
    EXPECT_EQ(br, CRect(182, 195, 257, 218));
    ASSERT_NE(dlg.GetDlgItem(9000), nullptr);
    EXPECT_FALSE(dlg.GetDlgItem(9000)->IsWindowVisible());
    // The first tab stop has the focus after initialisation.
    EXPECT_EQ(::GetFocus(), ok->m_hWnd);
    // Tab moves to the next stop; the hidden button is skipped.
    KeyPress(ok->m_hWnd, VK_TAB);
    EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(IDCANCEL)->m_hWnd);
    KeyPress(::GetFocus(), VK_TAB);
    EXPECT_EQ(::GetFocus(), ok->m_hWnd);
    dlg.DestroyWindow();
}

// A skinned dialog paints its background by answering its own colour question.
class BrushDialog : public CDialog {
public:
    CBrush brush{RGB(20, 120, 200)};
    bool answer = true;
    std::vector<UINT> asked;
    BrushDialog() : CDialog(9002) {}
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) override
    {
        if (wnd == this) asked.push_back(type);
        if (type == CTLCOLOR_DLG && answer) return static_cast<HBRUSH>(brush.GetSafeHandle());
        return CDialog::OnCtlColor(dc, wnd, type);
    }
};

TEST_F(DialogTest, DialogBackgroundComesFromItsColourAnswer)
{
    DialogTemplate t;
    t.caption = L"皮肤";
    t.rect = CRect(0, 0, 120, 60);
    AfxRegisterDialogTemplate(9002, t);
    BrushDialog dlg;
    ASSERT_TRUE(dlg.Create(9002));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(vel::gdi::FromQRgb(Grab(dlg.m_hWnd).pixel(20, 20)), RGB(20, 120, 200));
    ASSERT_FALSE(dlg.asked.empty());
    EXPECT_EQ(dlg.asked.front(), UINT(CTLCOLOR_DLG));
    // Without an answer the class's face colour stays.
    dlg.answer = false;
    dlg.Invalidate();
    EXPECT_EQ(vel::gdi::FromQRgb(Grab(dlg.m_hWnd).pixel(20, 20)), GetSysColor(COLOR_BTNFACE));
    dlg.DestroyWindow();
}

// A dialog that, once its loop runs, does its work from inside it.
class WorkingDialog : public KeyDialog {
public:
    explicit WorkingDialog(std::function<void(WorkingDialog&)> work) : m_work(std::move(work)) {}
    BOOL OnInitDialog() override
    {
        PostMessage(WM_USER + 5);
        return TRUE;
    }
    BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r) override
    {
        if (msg != WM_USER + 5) return KeyDialog::OnWndMsg(msg, wp, lp, r);
        m_work(*this);
        return TRUE;
    }

private:
    std::function<void(WorkingDialog&)> m_work;
};

TEST_F(DialogTest, ScriptedAnswersServeNestedDialogsAndMessageBoxesInOrder)
{
    INT_PTR inner = 0;
    int box = 0;
    WorkingDialog dlg([&](WorkingDialog& d) {
        KeyDialog in;
        inner = in.DoModal();
        box = AfxMessageBox(L"保存修改吗?", MB_YESNO | MB_ICONQUESTION);
        d.EndDialog(IDOK);
    });
    ScriptedAnswers answers;
    answers.Dialog([](CDialog*) {}).Dialog(IDCANCEL).MessageBox(IDYES);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(inner, IDCANCEL);
    EXPECT_EQ(box, IDYES);
    ASSERT_EQ(answers.MessageTexts().size(), 1u);
    EXPECT_EQ(answers.MessageTexts()[0], CString(L"保存修改吗?"));
}

// A window procedure that only knows the handle ends the dialog.
class HandleEnder : public KeyDialog {
public:
    HandleEnder() { MapMessage(WM_USER + 9, &HandleEnder::End); }
    LRESULT End(WPARAM, LPARAM)
    {
        ::EndDialog(m_hWnd, 8);
        return 0;
    }
};

TEST_F(DialogTest, EndDialogByHandleEndsTheModalLoop)
{
    HandleEnder dlg;
    ScriptedAnswers answers;
    answers.Dialog([](CDialog* d) { ::PostMessage(d->m_hWnd, WM_USER + 9, 0, 0); });
    EXPECT_EQ(dlg.DoModal(), 8);
}

// A dialog named by its title, with nothing that ends it by itself.
class TitledDialog : public KeyDialog {
public:
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t = KeyDialog::GetTemplate();
        t.caption = L"结账";
        return t;
    }
};

// A dialog nobody answers, and one whose answer leaves it open: each ends
// cancelled and fails the test with its title, rather than holding the test
// in its loop until the runner's time-out.
void RunUnanswered()
{
    TitledDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

void RunLeftOpen()
{
    TitledDialog dlg;
    ScriptedAnswers answers;
    answers.OpenBound(300).Dialog([](CDialog*) {});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, AnUnansweredOrAbandonedDialogFailsWithItsTitle)
{
    EXPECT_NONFATAL_FAILURE(RunUnanswered(), "modal dialog without a scripted answer: (anonymous namespace)::TitledDialog \"结账\"");
    EXPECT_NONFATAL_FAILURE(RunLeftOpen(), "modal dialog still open 300 ms after its scripted answer: (anonymous namespace)::TitledDialog \"结账\"");
}

// Fields made in code by OnInitDialog: a dialog, and a page inside a
// window, opens with the keyboard in its first field, and a page given the
// focus again hands it to the field that had it last.
class FieldsDialog : public CDialog {
public:
    CEdit name, phone;
    CButton pick;
    explicit FieldsDialog(DWORD style = 0) : CDialog(0, nullptr), m_style(style) {}
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.caption = L"新建客户";
        t.rect = CRect(0, 0, 300, 120);
        t.inPixels = true;
        t.style |= m_style;
        return t;
    }
    BOOL OnInitDialog() override
    {
        // A button that is no tab stop comes first: the field is the first stop.
        pick.Create(L"选择", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 60, 34), this, 100);
        name.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, CRect(70, 10, 280, 34), this, 101);
        phone.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, CRect(70, 50, 280, 74), this, 102);
        return TRUE;
    }

private:
    DWORD m_style;
};

TEST_F(DialogTest, ADialogOpensWithTheKeyboardInItsFirstFieldMadeInCode)
{
    FieldsDialog dlg;
    CString typed;
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog* d) {
        auto* f = static_cast<FieldsDialog*>(d);
        EXPECT_EQ(::GetFocus(), f->name.m_hWnd);
        // Keys typed where the keyboard is reach the name field.
        QTest::keyClicks(KeyboardFocus(), "Dora");
        f->name.GetWindowText(typed);
        d->EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(typed, CString(L"Dora"));
}

// A picker made in code: a window of its own holding its edit, never a tab
// stop itself (as the program's drop-down pickers are).
class PickerWnd : public CWnd {
public:
    CEdit edit;
    bool Make(CWnd* parent, const CRect& r)
    {
        return CreateEx(0, nullptr, L"picker", WS_CHILD | WS_VISIBLE, r.left, r.top, r.Width(), r.Height(),
                        parent->m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(300))) &&
               edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(2, 2, r.Width() - 2, r.Height() - 2), this, 301);
    }
};

// A form whose template starts at its second row (a contact field); its
// first row is a picker made in OnInitDialog, above or, for the other case,
// below the template's fields.
class PickerFirstDialog : public CDialog {
public:
    enum { IDC_CONTACT = 201, IDC_REMARK = 202 };
    PickerWnd picker;
    explicit PickerFirstDialog(int pickerTop) : CDialog(0, nullptr), m_top(pickerTop) {}
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.caption = L"记录";
        t.rect = CRect(0, 0, 320, 220);
        t.inPixels = true;
        t.items.push_back({L"STATIC", L"联系人：", 200, CRect(10, 90, 80, 110), WS_CHILD | WS_VISIBLE});
        t.items.push_back({L"EDIT", L"", IDC_CONTACT, CRect(90, 90, 300, 114), WS_CHILD | WS_VISIBLE | WS_TABSTOP});
        t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(90, 130, 300, 154), WS_CHILD | WS_VISIBLE | WS_TABSTOP});
        return t;
    }
    BOOL OnInitDialog() override
    {
        picker.Make(this, CRect(90, m_top, 300, m_top + 26));
        return TRUE;
    }

private:
    int m_top;
};

TEST_F(DialogTest, APickerMadeAboveTheTemplatesFieldsIsTheFirstField)
{
    const struct {
        int pickerTop;
        bool pickerFirst;
    } cases[] = {{50, true}, {170, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pickerTop);
        PickerFirstDialog dlg(c.pickerTop);
        CString inPicker, inContact;
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            auto* f = static_cast<PickerFirstDialog*>(d);
            // Keys typed where the keyboard is, with nothing clicked first.
            QTest::keyClicks(KeyboardFocus(), "Wang");
            f->picker.edit.GetWindowText(inPicker);
            f->GetDlgItem(PickerFirstDialog::IDC_CONTACT)->GetWindowText(inContact);
            d->EndDialog(IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(inPicker, CString(c.pickerFirst ? L"Wang" : L""));
        EXPECT_EQ(inContact, CString(c.pickerFirst ? L"" : L"Wang"));
    }
}

// A frame with an edit of its own and a page of fields shown in it.
struct FrameWithPage {
    Frame frame;
    CEdit outside;
    FieldsDialog page{WS_CHILD | WS_VISIBLE};
    bool Make()
    {
        if (!frame.Make() || !outside.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 260, 100, 284), &frame, 7) ||
            !page.CreateIndirect(page.GetTemplate(), &frame))
            return false;
        page.SetParent(&frame);
        page.ShowWindow(SW_SHOW);
        return true;
    }
};

TEST_F(DialogTest, APageGivenTheFocusHandsItToItsFieldAndRemembersTheLastOne)
{
    FrameWithPage made;
    ASSERT_TRUE(made.Make());
    CEdit& outside = made.outside;
    FieldsDialog& page = made.page;
    outside.SetFocus();
    ASSERT_EQ(::GetFocus(), outside.m_hWnd);

    page.SetFocus();
    EXPECT_EQ(::GetFocus(), page.name.m_hWnd) << "the first field, not the page, takes the keys";
    TypeText(page.name.m_hWnd, L"ab");
    CString text;
    page.name.GetWindowText(text);
    EXPECT_EQ(text, CString(L"ab"));

    Click(page.phone.m_hWnd);
    EXPECT_EQ(::GetFocus(), page.phone.m_hWnd);
    outside.SetFocus();
    page.SetFocus();
    EXPECT_EQ(::GetFocus(), page.phone.m_hWnd) << "the field used last";

    page.phone.ShowWindow(SW_HIDE);
    outside.SetFocus();
    page.SetFocus();
    EXPECT_EQ(::GetFocus(), page.name.m_hWnd) << "a hidden field gives way to the first";
    page.DestroyWindow();
}

// A field of the window behind a modal dialog (its owner, disabled) does not
// take the focus from the dialog, however deep it lies; once the dialog has
// ended it does again.
TEST_F(DialogTest, AFieldBehindAModalDialogDoesNotTakeItsFocus)
{
    FrameWithPage made;
    ASSERT_TRUE(made.Make());
    CEdit& direct = made.outside;
    FieldsDialog& page = made.page;
    FieldsDialog dlg;
    CString typed;
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog* d) {
        auto* f = static_cast<FieldsDialog*>(d);
        ASSERT_EQ(::GetFocus(), f->name.m_hWnd);
        for (CWnd* behind : {static_cast<CWnd*>(&direct), static_cast<CWnd*>(&page.phone)}) {
            EXPECT_EQ(nullptr, ::SetFocus(behind->m_hWnd));
            EXPECT_EQ(::GetFocus(), f->name.m_hWnd) << "control " << behind->GetDlgCtrlID();
        }
        QTest::keyClicks(KeyboardFocus(), "Dora");
        f->name.GetWindowText(typed);
        d->EndDialog(IDOK);
    });
    dlg.m_pParentWnd = &made.frame;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(typed, CString(L"Dora"));
    for (CWnd* w : {static_cast<CWnd*>(&direct), static_cast<CWnd*>(&page.phone)}) {
        w->SetFocus();
        EXPECT_EQ(::GetFocus(), w->m_hWnd) << "control " << w->GetDlgCtrlID();
    }
    page.DestroyWindow();
}

// The session ends while dialogs wait inside each other: every loop ends,
// and nothing modal opens afterwards (nobody would answer it).
TEST_F(DialogTest, EndingTheModalLoopsEndsNestedDialogsAndRefusesNewOnes)
{
    class Inner : public KeyDialog {
    public:
        BOOL OnInitDialog() override
        {
            SetTimer(3, 10);
            return TRUE;
        }
        void OnTimer(UINT_PTR) override
        {
            KillTimer(3);
            vel::ui::EndModalLoops();
        }
    };
    INT_PTR inner = 0, later = 0;
    int box = 0;
    WorkingDialog dlg([&](WorkingDialog&) {
        Inner in;
        inner = in.DoModal();
        KeyDialog after;
        later = after.DoModal();
        box = AfxMessageBox(L"单据是否保存？", MB_YESNOCANCEL | MB_ICONQUESTION);
    });
    ScriptedAnswers answers;
    // Both dialogs run their own loops; the inner one ends them all.
    answers.Dialog([](CDialog*) {}).Dialog([](CDialog*) {});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(inner, IDCANCEL);
    EXPECT_EQ(later, IDCANCEL);
    EXPECT_EQ(box, IDCANCEL);
    EXPECT_TRUE(answers.MessageTexts().empty()) << "no question is shown once the session ends";
    vel::ui::AllowModalLoops();
}

} // namespace

// A test whose fixture is not a window test's, yet shows a dialog: the guard
// every test of a window program starts with refuses it at once with its
// title, where its loop would otherwise hold the test until the dialog ends
// by itself (or, for most dialogs, never).
class PlainFixtureTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

void RunTimedUnanswered(Frame& frame, TimedDialog& dlg)
{
    ASSERT_TRUE(frame.Make());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(PlainFixtureTest, AnUnansweredDialogFailsAtOnceWithItsTitle)
{
    Frame frame;
    TimedDialog dlg(&frame);
    EXPECT_NONFATAL_FAILURE(RunTimedUnanswered(frame, dlg),
                            "modal dialog without a scripted answer: (anonymous namespace)::TimedDialog \"等待\"");
    EXPECT_EQ(dlg.ticks, 0) << "the dialog's loop ran";
    EXPECT_TRUE(frame.IsWindowEnabled());
    frame.DestroyWindow();
    Pump();
}
