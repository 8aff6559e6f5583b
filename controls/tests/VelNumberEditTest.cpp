// The number edit: what typing may enter, the calculator, formatting when
// the focus leaves, and the notices to the parent.
#include "SkinTest.h"
#include "VelNumberEdit.h"

using namespace vel::testing;

namespace {

class VelNumberEditTest : public SkinTest {};

// The default rectangle is 160 by 24 pixels. Tests that need a second edit for the focus to go to
// pass a rectangle lower down, so the two don't overlap.
bool AttachNumber(CVelNumberEdit& e, CWnd& parent, UINT id, CRect rc = CRect(10, 10, 170, 34))
{
    return Attach(e, parent, L"EDIT", L"", ES_AUTOHSCROLL, rc, id);
}

// Taking the control as a plain CWnd binds GetWindowText to CWnd's own version, so the comparison
// sees the text the window holds. The qualified CWnd::SetWindowText calls do the same for writing.
CString VelNumberEditTestText(const CWnd& w)
{
    CString s;
    w.GetWindowText(s);
    return s;
}

// The text in start is in place before the keys in typed arrive at its end, and shown is the whole
// text expected afterwards, not just what was added. The two digit limits hold for each operand,
// not for the whole text.
struct TypingCase {
    int decimals;
    int integers;
    bool calc;
    bool positive;
    const wchar_t* start;
    const wchar_t* typed;
    const wchar_t* shown;
};

TEST_F(VelNumberEditTest, TypingKeepsOnlyWhatCanStillBeANumber)
{
    // Refusal works key by key: a refused character is dropped and the next one is tried against
    // what is there. With no decimals, 1.5 loses only its point and becomes 15. In the calculator
    // 5+3+2 loses the second plus, so the 2 joins the second operand as 5+32. With three integer
    // digits 1234+5678 becomes 123+567, as the count starts again after the operator.
    const TypingCase cases[] = {
        {2, 8, false, false, L"", L"1.234", L"1.23"},
        {0, 8, false, false, L"", L"1.5", L"15"},
        {2, 8, false, false, L"", L"123456789", L"12345678"},
        {2, 8, false, false, L"", L"1.2.3", L"1.23"},
        {2, 8, false, false, L"", L"12345678.5", L"12345678.5"},
        {2, 8, false, false, L"", L"+5", L"+5"},
        {2, 8, false, false, L"", L"-5", L"-5"},
        {2, 8, false, false, L"", L"5+-*/", L"5"},
        {2, 8, false, false, L"", L"--5", L"-5"},
        {2, 8, false, false, L"", L"a1b", L"1"},
        {2, 8, false, true, L"", L"-5", L"5"},
        {2, 8, true, false, L"12345678", L"9", L"12345678"},
        {2, 8, true, false, L"12345678", L".", L"12345678."},
        {2, 8, true, false, L"12345678", L"+", L"12345678+"},
        {2, 8, true, false, L"12345678", L"-", L"12345678-"},
        {2, 8, true, false, L"12345678", L"*", L"12345678*"},
        {2, 8, true, false, L"12345678", L"/", L"12345678/"},
        {2, 8, true, false, L"", L"12.5+3", L"12.5+3"},
        {2, 8, true, false, L"", L"5+3+2", L"5+32"},
        {2, 8, true, false, L"", L"5*3-", L"5*3"},
        {2, 8, true, false, L"", L"1.5+2.345", L"1.5+2.34"},
        {2, 8, true, false, L"", L"1.5+2.3.4", L"1.5+2.34"},
        {2, 8, true, false, L"", L"-2+5", L"-2+5"},
        {2, 8, true, true, L"", L"-2+5", L"2+5"},
        {2, 3, true, false, L"", L"1234+5678", L"123+567"},
        // Full-width digits pass unchecked, even past the decimals.
        {2, 8, false, false, L"1.23", L"\xFF15", L"1.235"},
        {2, 8, false, false, L"1", L"\x3000", L"1 "},
    };
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    for (const TypingCase& c : cases) {
        CVelNumberEdit e;
        ASSERT_TRUE(AttachNumber(e, parent, 50));
        e.SetDecimalDigits(c.decimals);
        e.SetIntegerDigits(c.integers);
        e.SetEnableCale(c.calc);
        e.SetPositiveNumber(c.positive);
        // Goes past the SetWindowTextW of CVelNumberEdit, which changes some texts (it turns 3.
        // into 3.0), so the case starts from exactly this text.
        e.CWnd::SetWindowText(c.start);
        e.SetFocus();
        e.SetSel(-1, -1);
        // Gaining the focus selects the whole text. The caret must stand at the end with nothing
        // selected, or the 9 typed after 12345678 would replace the number instead of meeting the
        // limit of eight digits.
        e.SetSel(static_cast<int>(wcslen(c.start)), static_cast<int>(wcslen(c.start)));
        TypeText(e.m_hWnd, c.typed);
        EXPECT_EQ(VelNumberEditTestText(e), CString(c.shown)) << "typed " << CString(c.typed).GetString() << " after "
                                             << CString(c.start).GetString();
        e.DestroyWindow();
    }
}

TEST_F(VelNumberEditTest, ASignOrDigitBeforeAnotherSignIsRefused)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    // No digit limits are set here, so the last checks rest on the control's default, under which
    // 1.23 has its decimals full.
    CVelNumberEdit e;
    ASSERT_TRUE(AttachNumber(e, parent, 50));
    e.CWnd::SetWindowText(L"-5");
    e.SetFocus();
    e.SetSel(0, 0);
    // Both keys are refused at the front: the minus because a sign already follows, and the 3
    // because it would give 3-5 while the calculator is off.
    TypeText(e.m_hWnd, L"-3");
    EXPECT_EQ(VelNumberEditTestText(e), CString(L"-5"));
    // A digit may replace a selected sign.
    e.SetSel(0, 1);
    TypeText(e.m_hWnd, L"4");
    EXPECT_EQ(VelNumberEditTestText(e), CString(L"45"));
    // With the decimals full, a digit may still go before the point.
    e.CWnd::SetWindowText(L"1.23");
    e.SetSel(0, 0);
    TypeText(e.m_hWnd, L"9");
    EXPECT_EQ(VelNumberEditTestText(e), CString(L"91.23"));
    // Position 4 of 91.23 lies between the 2 and the 3, after the point, so a further digit would
    // make a third decimal and is refused.
    e.SetSel(4, 4);
    TypeText(e.m_hWnd, L"9");
    EXPECT_EQ(VelNumberEditTestText(e), CString(L"91.23"));
}

struct EnterCase {
    const wchar_t* text;
    int decimals;
    bool positive;
    const wchar_t* shown;
};

TEST_F(VelNumberEditTest, EnterWorksTheSumOutAndPassesTheKeyOn)
{
    // A minus at the front is a sign and not an operator, so -2-5 gives -7. Division by zero gives
    // 0.00 instead of an error. A plain number is formatted too: 2.5 with three decimals becomes
    // 2.500. When only positive numbers are allowed, 5-8 leaves its first operand, shown as 5.00.
    const EnterCase cases[] = {
        {L"12.5+3", 2, false, L"15.50"},
        {L"10/0", 2, false, L"0.00"},
        {L"7/2", 1, false, L"3.5"},
        {L"6*7", 2, false, L"42.00"},
        {L"5-8", 2, false, L"-3.00"},
        {L"-2+5", 2, false, L"3.00"},
        {L"-2-5", 0, false, L"-7"},
        {L"2.5", 3, false, L"2.500"},
        // A negative result is refused, not turned positive.
        {L"5-8", 2, true, L"5.00"},
        {L"8-5", 2, true, L"3.00"},
    };
    // Keeps the key codes that reach the parent and still hands each message on to
    // RecordingParent, so the base class goes on recording and answering as usual.
    class Parent : public RecordingParent {
    public:
        std::vector<WPARAM> keys;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_KEYDOWN) keys.push_back(wParam);
            return RecordingParent::WindowProc(message, wParam, lParam);
        }
    } parent;
    ASSERT_TRUE(parent.Make());
    for (const EnterCase& c : cases) {
        CVelNumberEdit e;
        ASSERT_TRUE(AttachNumber(e, parent, 51));
        e.SetEnableCale(1);
        e.SetDecimalDigits(c.decimals);
        e.SetPositiveNumber(c.positive);
        e.CWnd::SetWindowText(c.text);
        e.SetFocus();
        // One parent serves all the cases, so keys left from the case before must go, or the
        // comparison with a single VK_RETURN would fail.
        parent.keys.clear();
        KeyPress(e.m_hWnd, VK_RETURN);
        EXPECT_EQ(VelNumberEditTestText(e), CString(c.shown)) << CString(c.text).GetString();
        // The text is checked before this call, so the sum must be worked out during the key press
        // itself. The key passed to the parent may still be waiting in the queue, so it is checked
        // only after the queue has run.
        Pump();
        EXPECT_EQ(parent.keys, std::vector<WPARAM>{VK_RETURN}) << CString(c.text).GetString();
        e.DestroyWindow();
    }

    // The numeric pad's plus and minus type operators; arrow down evaluates too.
    CVelNumberEdit e;
    ASSERT_TRUE(AttachNumber(e, parent, 52));
    e.SetEnableCale(1);
    e.SetFocus();
    TypeText(e.m_hWnd, L"4");
    MSG plus{e.m_hWnd, WM_KEYDOWN, VK_ADD, 0, 0, POINT{0, 0}};
    // TRUE means the key was used up before dispatch. The plus must then already be in the text,
    // as no character message is sent for it here.
    EXPECT_TRUE(AfxPreTranslateMessage(&plus));
    TypeText(e.m_hWnd, L"4");
    EXPECT_EQ(VelNumberEditTestText(e), CString(L"4+4"));
    KeyPress(e.m_hWnd, VK_DOWN);
    EXPECT_EQ(VelNumberEditTestText(e), CString(L"8.00"));
}

TEST_F(VelNumberEditTest, LeavingFormatsTheValueAndTellsTheParent)
{
    struct LeaveCase {
        const wchar_t* text;
        bool calc;
        bool list;
        const wchar_t* shown;
    };
    // Formatting fills in decimals only where the text has no point: 5 becomes 5.00, but 5.1
    // stays. An empty text and a lone minus stay as they are, and the list flag switches the
    // formatting off, so 5 remains 5. With the calculator on, 12+3 is worked out and shown as
    // 15.00.
    const LeaveCase cases[] = {
        {L"5", false, false, L"5.00"},
        {L"5.1", false, false, L"5.1"},
        {L"", false, false, L""},
        {L"-", false, false, L"-"},
        {L"5", false, true, L"5"},
        {L"12.5+3", true, false, L"15.50"},
        {L"12+3", true, false, L"15.00"},
        // A second operand with fewer decimals than the field's is left alone.
        {L"1+2.5", true, false, L"1+2.5"},
        // Pasted text that is no number stays for the owner to refuse, rather
        // than turning into 0 or into 309 digits.
        {L"abc", false, false, L"abc"},
        {L"inf", false, false, L"inf"},
        {L"1e308", false, false, L"1e308"},
        {L"12元", false, false, L"12元"},
        {L"2x+3", true, false, L"2x+3"},
    };
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    // A second control under the same parent, there to take the focus away from the edit being
    // tested.
    CVelNumberEdit other;
    ASSERT_TRUE(AttachNumber(other, parent, 60, CRect(10, 60, 170, 84)));
    for (const LeaveCase& c : cases) {
        CVelNumberEdit e;
        ASSERT_TRUE(AttachNumber(e, parent, 61));
        e.SetEnableCale(c.calc);
        e.SetListEdit(c.list);
        e.CWnd::SetWindowText(c.text);
        e.SetFocus();
        // From the second case on, giving e the focus takes it from the other edit, which sends
        // its own notice with id 60. Clearing here, after SetFocus and before the focus moves
        // back, leaves just the notice of e to count.
        parent.got.clear();
        other.SetFocus();
        EXPECT_EQ(VelNumberEditTestText(e), CString(c.shown)) << CString(c.text).GetString();
        auto got = parent.Of(CVelNumberEdit::MSG_FOCUS_LEFT);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].wParam, 61u);
        e.DestroyWindow();
    }
}

TEST_F(VelNumberEditTest, AParentThatIgnoresTheNoticePassesItUp)
{
    RecordingParent dialog;
    ASSERT_TRUE(dialog.Make());
    RecordingParent panel;
    ASSERT_TRUE(panel.CreateEx(0, nullptr, L"panel", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &dialog, 7));
    // The answer is what the panel returns for the notice. Zero means not handled, and the control
    // then tries the window above, still with its own id in wParam.
    panel.answer = 0;
    CVelNumberEdit e, other;
    ASSERT_TRUE(AttachNumber(e, panel, 70));
    ASSERT_TRUE(AttachNumber(other, panel, 71, CRect(10, 60, 170, 84)));
    e.SetFocus();
    other.SetFocus();
    EXPECT_EQ(panel.Of(CVelNumberEdit::MSG_FOCUS_LEFT).size(), 1u);
    ASSERT_EQ(dialog.Of(CVelNumberEdit::MSG_FOCUS_LEFT).size(), 1u);
    EXPECT_EQ(dialog.Of(CVelNumberEdit::MSG_FOCUS_LEFT)[0].wParam, 70u);
    // Must be set before the focus moves again, because e.SetFocus makes the other edit leave as
    // well. Both notices now stop at the panel, so the dialog's count stays at the one from the
    // first round.
    panel.answer = 1;
    e.SetFocus();
    other.SetFocus();
    EXPECT_EQ(dialog.Of(CVelNumberEdit::MSG_FOCUS_LEFT).size(), 1u);
}

TEST_F(VelNumberEditTest, FocusSelectsEverythingAndValuesReadBack)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelNumberEdit e;
    ASSERT_TRUE(AttachNumber(e, parent, 80));
    e.SetWindowTextW(L"3.");
    EXPECT_EQ(VelNumberEditTestText(e), CString(L"3.0"));
    e.SetWindowTextW(L"123.45");
    EXPECT_EQ(e.GetDouble(), 123.45);
    // The fraction is dropped. With 123.45 this can't tell cutting off from rounding, as both give
    // 123.
    EXPECT_EQ(e.GetLong(), 123);
    e.SetFocus();
    // The selection may be made only after SetFocus has returned, so it is polled for. The end is
    // 6 because 123.45 has six characters.
    ASSERT_TRUE(PumpUntil([&] {
        int s = 0, t = 0;
        e.GetSel(s, t);
        return s == 0 && t == 6;
    }));
}

TEST_F(VelNumberEditTest, FrameShowsTheHoverPictureWhileTheMouseIsOver)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelNumberEdit e;
    ASSERT_TRUE(AttachNumber(e, parent, 90));
    const char* normal = "\\images\\main\\edit\\edit_normal.png";
    const char* hover = "\\images\\main\\edit\\edit_on.png";
    // The control is 24 pixels high, so this point is on its left edge, halfway down. The expected
    // colour comes from the same point of the picture file and so follows a changed skin.
    EXPECT_EQ(Grab(e.m_hWnd).pixelColor(0, 12), SkinPixel(normal, 0, 12));
    MouseMove(e.m_hWnd, POINT{20, 10});
    EXPECT_EQ(Grab(e.m_hWnd).pixelColor(0, 12), SkinPixel(hover, 0, 12));
    MouseAway();
    // The control notices that the pointer has gone only as messages run, so the frame is grabbed
    // again until it matches the normal picture.
    ASSERT_TRUE(PumpUntil([&] { return Grab(e.m_hWnd).pixelColor(0, 12) == SkinPixel(normal, 0, 12); }));
    // The line frame of a disabled field keeps the disabled colour.
    e.SetBorderEnable(0);
    e.EnableWindow(FALSE);
    EXPECT_EQ(Grab(e.m_hWnd).pixelColor(0, 12), QColor(149, 149, 149));
}

} // namespace
