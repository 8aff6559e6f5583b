// The skinned edit: prompt text, typing limit, the fading frame, the wheel
// notice and re-creation as a multi-line edit.
#include <functional>

#include "SkinTest.h"
#include "VelEdit.h"

using namespace vel::testing;

namespace {

class VelEditTest : public SkinTest {};

// An edit as a dialog template with a sunken frame makes it, taken over.
bool AttachEdit(CVelEdit& e, CWnd& parent, const wchar_t* text, UINT id, CRect rc = CRect(10, 10, 170, 34))
{
    HWND h = CreateWindowEx(WS_EX_CLIENTEDGE, L"EDIT", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rc.left, rc.top,
                            rc.Width(), rc.Height(), parent.m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    return h && e.SubclassDlgItem(id, &parent);
}

CString Text(const CWnd& w)
{
    CString s;
    w.GetWindowText(s);
    return s;
}

// The text colour the edit hands the system for its text, through the
// parent as a paint asks for it.
COLORREF AskedEditTextColour(CWnd& parent, CVelEdit& e, CDC& dc)
{
    dc.SetBkMode(OPAQUE);
    dc.SetTextColor(RGB(1, 2, 3));
    auto brush = reinterpret_cast<HBRUSH>(
        parent.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), reinterpret_cast<LPARAM>(e.m_hWnd)));
    LOGBRUSH lb{};
    EXPECT_TRUE(CBrush::FromHandle(brush)->GetLogBrush(&lb));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_NULL));
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    return dc.GetTextColor();
}

// A parent with an empty edit 11 and, below it, edit 12 to take the focus.
bool MakeEditPair(RecordingParent& parent, CVelEdit& e, CVelEdit& other)
{
    return parent.Make() && AttachEdit(e, parent, L"", 11) && AttachEdit(other, parent, L"", 12, CRect(10, 50, 170, 74));
}

size_t EditChangeNotices(const RecordingParent& parent, UINT id)
{
    size_t n = 0;
    for (const auto& [cmdId, code] : parent.commands)
        if (cmdId == id && code == EN_CHANGE) ++n;
    return n;
}

TEST_F(VelEditTest, PromptShowsWhileEmptyAndGivesWayToTyping)
{
    RecordingParent parent;
    CVelEdit e, other;
    ASSERT_TRUE(MakeEditPair(parent, e, other));
    e.SetTips(L"商品名称");
    EXPECT_TRUE(e.IsShowingTips());
    EXPECT_EQ(Text(e), CString(L"商品名称"));
    EXPECT_EQ(e.GetWindowStr(), CString());
    EXPECT_EQ(e.GetValue(), 0.0);
    Grab(parent.m_hWnd);
    EXPECT_EQ(e.GetCurrentTextColor(), RGB(149, 149, 149));

    e.SetFocus();
    EXPECT_EQ(Text(e), CString());
    TypeText(e.m_hWnd, L"可乐");
    EXPECT_EQ(e.GetWindowStr(), CString(L"可乐"));
    Grab(parent.m_hWnd);
    EXPECT_EQ(e.GetCurrentTextColor(), RGB(60, 60, 60));
    other.SetFocus();
    Grab(parent.m_hWnd);
    EXPECT_EQ(Text(e), CString(L"可乐"));

    // Emptied and left: the prompt comes back at the next paint.
    e.SetFocus();
    e.SetWindowText(L"");
    other.SetFocus();
    Grab(parent.m_hWnd);
    EXPECT_EQ(Text(e), CString(L"商品名称"));
    EXPECT_EQ(e.GetWindowStr(), CString());

    // Typing into the prompt replaces it.
    TypeText(e.m_hWnd, L"7");
    EXPECT_EQ(Text(e), CString(L"7"));
    EXPECT_EQ(e.GetValueInt(), 7);

    // A user text equal to the prompt counts as the prompt.
    other.SetFocus();
    e.SetWindowTextW(L"商品名称");
    EXPECT_EQ(e.GetWindowStr(), CString());
    e.SetFocus();
    EXPECT_EQ(Text(e), CString());
}

// The prompt follows what happens to the edit, step by step; a paint after
// each step changes neither the text nor tells the parent of a change.
TEST_F(VelEditTest, PromptFollowsEachStepAndPaintingNeverWritesIt)
{
    RecordingParent parent;
    CVelEdit e, other;
    ASSERT_TRUE(MakeEditPair(parent, e, other));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    const COLORREF own = RGB(0, 0, 160), grey = RGB(149, 149, 149), fixed = RGB(60, 60, 60);
    e.SetTextColor(own, 0);
    const CString tips = L"货品名称";
    struct Step {
        const char* name;
        std::function<void()> act;
        const wchar_t* text;  // in the window
        const wchar_t* value; // GetWindowStr
        COLORREF colour;
    };
    const Step steps[] = {
        {"set tips", [&] { e.SetTips(tips); }, L"货品名称", L"", grey},
        {"focus", [&] { e.SetFocus(); }, L"", L"", own},
        {"type", [&] { TypeText(e.m_hWnd, L"可乐"); }, L"可乐", L"可乐", own},
        {"erase while focused", [&] { KeyPress(e.m_hWnd, VK_BACK); KeyPress(e.m_hWnd, VK_BACK); }, L"", L"", own},
        {"lose focus empty", [&] { other.SetFocus(); }, L"货品名称", L"", grey},
        {"text from code", [&] { e.SetWindowTextW(L"雪碧"); }, L"雪碧", L"雪碧", own},
        {"cleared from code", [&] { e.SetWindowText(L""); }, L"货品名称", L"", grey},
        {"disable", [&] { e.EnableWindow(FALSE); }, L"货品名称", L"", grey},
        {"text while disabled", [&] { e.SetWindowTextW(L"芬达"); }, L"芬达", L"芬达", fixed},
        {"enable", [&] { e.EnableWindow(TRUE); }, L"芬达", L"芬达", own},
        {"focus with a value", [&] { e.SetFocus(); }, L"芬达", L"芬达", own},
        {"cleared from code while focused", [&] { e.SetWindowTextW(L""); }, L"", L"", own},
        {"lose focus again", [&] { other.SetFocus(); }, L"货品名称", L"", grey},
        {"typed into the prompt", [&] { TypeText(e.m_hWnd, L"7"); }, L"7", L"7", own},
        {"code writes the prompt's text", [&] { other.SetFocus(); e.SetWindowTextW(tips); }, L"货品名称", L"", grey},
        {"focus clears it", [&] { e.SetFocus(); }, L"", L"", own},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(Text(e), CString(s.text));
        EXPECT_EQ(e.GetWindowStr(), CString(s.value));
        EXPECT_EQ(AskedEditTextColour(parent, e, dc), s.colour);
        EXPECT_EQ(e.IsShowingTips() != 0, CString(s.text) == tips);
        const size_t notices = EditChangeNotices(parent, 11);
        Grab(parent.m_hWnd);
        Grab(e.m_hWnd);
        EXPECT_EQ(Text(e), CString(s.text));
        EXPECT_EQ(EditChangeNotices(parent, 11), notices);
    }
    // The steps that changed the text did tell the parent.
    EXPECT_GT(EditChangeNotices(parent, 11), 5u);
}

TEST_F(VelEditTest, ColourQueryGivesThePromptGreyOverTheFramePainting)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelEdit e;
    ASSERT_TRUE(AttachEdit(e, parent, L"", 11));
    e.SetTips(L"搜索");
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    auto ask = [&] { return AskedEditTextColour(parent, e, dc); };
    Grab(e.m_hWnd);
    EXPECT_EQ(ask(), RGB(149, 149, 149));
    e.SetFocus();
    TypeText(e.m_hWnd, L"可乐");
    Grab(e.m_hWnd);
    EXPECT_EQ(ask(), RGB(60, 60, 60));
    e.SetTextColor(RGB(200, 0, 0), 0);
    EXPECT_EQ(ask(), RGB(200, 0, 0));
    e.EnableWindow(FALSE);
    EXPECT_EQ(ask(), RGB(60, 60, 60));
}

TEST_F(VelEditTest, TheLimitStopsTypingButNotCorrections)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelEdit e;
    ASSERT_TRUE(AttachEdit(e, parent, L"", 11));
    e.SetTextLengLimit(5);
    e.SetFocus();
    TypeText(e.m_hWnd, L"abcdefg");
    EXPECT_EQ(Text(e), CString(L"abcde"));
    KeyPress(e.m_hWnd, VK_BACK);
    EXPECT_EQ(Text(e), CString(L"abcd"));
    TypeText(e.m_hWnd, L"e.");
    EXPECT_EQ(Text(e), CString(L"abcde."));
    e.SetWindowTextW(L"abcde");
    e.SetSel(0, 1);
    TypeText(e.m_hWnd, L"z");
    EXPECT_EQ(Text(e), CString(L"zbcde"));
    // Without a limit anything goes.
    e.SetTextLengLimit(0);
    e.SetSel(5, 5);
    TypeText(e.m_hWnd, L"123");
    EXPECT_EQ(Text(e), CString(L"zbcde123"));
}

TEST_F(VelEditTest, LineFrameFadesToTheHoverColourInSeventeenTicks)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelEdit e;
    ASSERT_TRUE(AttachEdit(e, parent, L"", 11));
    e.SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    auto border = [&] { return Grab(e.m_hWnd).pixelColor(0, 12); };
    EXPECT_EQ(border(), QColor(149, 149, 149));

    // The move is sent and the running timer stopped, so that only the
    // ticks sent below move the level.
    e.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 10));
    e.KillTimer(CVelEdit::TIMER_FADE);
    ASSERT_TRUE(e.IsHovered());
    ASSERT_EQ(e.GetFadeLevel(), 1);
    int ticks = 0;
    e.SendMessage(WM_TIMER, CVelEdit::TIMER_FADE);
    ++ticks;
    // Level 16 of 256: each channel 15/16 of the normal and 1/16 of the hover colour.
    EXPECT_EQ(e.GetFadeLevel(), 16);
    EXPECT_EQ(border(), QColor(145, 152, 155));
    while (e.GetFadeLevel() < 255 && ticks < 40) {
        e.SendMessage(WM_TIMER, CVelEdit::TIMER_FADE);
        ++ticks;
    }
    EXPECT_EQ(ticks, 17);
    EXPECT_EQ(border(), QColor(87, 199, 255));

    MouseAway();
    ASSERT_TRUE(PumpUntil([&] { return e.GetFadeLevel() == 0; }));
    EXPECT_FALSE(e.IsHovered());
    EXPECT_EQ(border(), QColor(149, 149, 149));

    e.EnableWindow(FALSE);
    MouseMove(e.m_hWnd, POINT{20, 10});
    e.SetBorderStyles(RGB(149, 149, 149), RGB(200, 0, 0), 0);
    EXPECT_EQ(e.GetBorderColor(), RGB(149, 149, 149));
}

TEST_F(VelEditTest, PictureFrameFollowsTheMouseAndBackColourFillsInside)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelEdit e;
    ASSERT_TRUE(AttachEdit(e, parent, L"", 11));
    const char* normal = "\\images\\main\\edit\\edit_normal.png";
    const char* hover = "\\images\\main\\edit\\edit_on.png";
    // The middle of the frame's left edge, where the two pictures differ.
    ASSERT_NE(SkinPixel(normal, 0, 12), SkinPixel(hover, 0, 12));
    EXPECT_EQ(Grab(e.m_hWnd).pixelColor(0, 12), SkinPixel(normal, 0, 12));
    MouseMove(e.m_hWnd, POINT{20, 10});
    EXPECT_EQ(Grab(e.m_hWnd).pixelColor(0, 12), SkinPixel(hover, 0, 12));

    // A frame picture with a see-through middle shows the back colour; 0 keeps it.
    e.SetEnableEdge(0);
    e.SetTextColor(RGB(0, 0, 200), RGB(255, 250, 220));
    e.SetTextColor(RGB(0, 0, 0), 0);
    EXPECT_EQ(Grab(e.m_hWnd).pixelColor(80, 12), QColor(255, 250, 220));
}

TEST_F(VelEditTest, WheelTellsTheParentAndRecreateKeepsTheEdit)
{
    // The wheel notice's number lies below the range the recording parent keeps.
    class Parent : public RecordingParent {
    public:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == CVelEdit::MSG_WHEEL) got.push_back({message, wParam, lParam});
            return RecordingParent::WindowProc(message, wParam, lParam);
        }
    } parent;
    ASSERT_TRUE(parent.Make());
    CVelEdit e;
    ASSERT_TRUE(AttachEdit(e, parent, L"备注", 11));
    e.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), MAKELPARAM(30, 30));
    auto got = parent.Of(CVelEdit::MSG_WHEEL);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(LOWORD(got[0].wParam), MK_CONTROL);
    EXPECT_EQ(static_cast<short>(HIWORD(got[0].wParam)), -120);
    EXPECT_EQ(HIWORD(got[0].lParam), reinterpret_cast<uintptr_t>(e.m_hWnd) & 0xFFFF);

    e.EnableMultline(0);
    EXPECT_TRUE(e.GetStyle() & ES_MULTILINE);
    EXPECT_TRUE(e.GetStyle() & ES_WANTRETURN);
    EXPECT_FALSE(e.GetStyle() & ES_AUTOHSCROLL);
    const HWND before = e.m_hWnd;
    e.SetFocus();
    EXPECT_EQ(e.SendMessage(CVelEdit::MSG_RECREATE), 0);
    EXPECT_NE(e.m_hWnd, before);
    EXPECT_EQ(parent.GetDlgItem(11), static_cast<CWnd*>(&e));
    EXPECT_EQ(Text(e), CString(L"备注"));
    EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(&e));
    CRect rc;
    e.GetWindowRect(&rc);
    parent.ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(10, 10, 170, 34));
    e.SetFocus();
    KeyPress(e.m_hWnd, VK_RETURN);
    TypeText(e.m_hWnd, L"x");
    EXPECT_EQ(e.GetLineCount(), 2);
}

} // namespace
