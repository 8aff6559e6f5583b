// What a control needs from its parent's drawing: a window's pixels read into
// a bitmap (WM_PRINTCLIENT, a window DC outside painting, the background
// under a child while it erases), WM_CTLCOLOR* answered by the parent, and
// owner-drawn list box and combo box items.
#include "UiTest.h"

#include <QImage>

#include <memory>
#include <string>

using namespace vel::testing;

namespace {

// The three colours differ from each other and from the RGB(1, 2, 3) that Memory fills in, so one
// pixel tells which paint step reached it, or that none did.
constexpr COLORREF kBack = RGB(0, 0, 200);
constexpr COLORREF kMark = RGB(220, 0, 0);
constexpr COLORREF kChild = RGB(0, 160, 0);

// Paints its background in `back` and a square of kMark at (10,10)-(30,30).
class Painted : public CWnd {
public:
    explicit Painted(COLORREF b = kBack) : back(b) {}
    COLORREF back;
    // Returning TRUE reports the background as erased, so the window class's own brush has no part
    // in the picture.
    BOOL OnEraseBkgnd(CDC* dc) override
    {
        CRect r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, back);
        return TRUE;
    }
    void OnPaint() override
    {
        // Creating the CPaintDC calls BeginPaint, which sends any pending WM_ERASEBKGND first. The
        // square is therefore drawn over the background and not erased by it.
        CPaintDC dc(this);
        dc.FillSolidRect(10, 10, 20, 20, kMark);
    }
};

// QRgb keeps red in the higher byte and COLORREF keeps it in the lowest, so comparing the raw
// numbers would swap red and blue. Rebuilding the colour by channel also drops the alpha.
COLORREF At(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// A memory context with a bitmap of the given size.
struct Memory {
    CDC dc;
    CBitmap bmp;
    // Whatever was selected before bmp. The destructor must put it back, because members are
    // destroyed in reverse order: bmp goes before dc, and GDI does not delete a bitmap that is
    // still selected into a context.
    CBitmap* old = nullptr;
    Memory(int cx, int cy)
    {
        dc.CreateCompatibleDC(nullptr);
        // The depth is given outright because a new memory context holds a 1x1 monochrome bitmap,
        // and a bitmap made compatible with that would lose the colours.
        bmp.CreateBitmap(cx, cy, 1, 32, nullptr);
        old = dc.SelectObject(&bmp);
        // A fill that no test window paints with, so a pixel still holding it was not drawn to.
        dc.FillSolidRect(0, 0, cx, cy, RGB(1, 2, 3));
    }
    ~Memory() { dc.SelectObject(old); }
};

class ParentDrawingTest : public UiTest {};

TEST_F(ParentDrawingTest, PrintClientDrawsTheWindowWithOrWithoutItsChildren)
{
    Painted host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 120, 60, nullptr, nullptr));
    Painted child(kChild);
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(60, 10, 100, 50), &host, 1));

    // The child sits at (60,10), so the host's (65,15) is the child's (5,5), plain background, and
    // (75,25) is its (15,15), inside its square. Both points must fall back to the host's
    // background once PRF_CHILDREN is left out.
    struct Case {
        DWORD flags;
        POINT at;
        COLORREF expected;
    } cases[] = {
        {PRF_CLIENT | PRF_CHILDREN, {5, 5}, kBack},
        {PRF_CLIENT | PRF_CHILDREN, {15, 15}, kMark},
        {PRF_CLIENT | PRF_CHILDREN, {65, 15}, kChild},
        {PRF_CLIENT | PRF_CHILDREN, {75, 25}, kMark},  // the child's own square
        {PRF_CLIENT, {65, 15}, kBack},
        {PRF_CLIENT, {75, 25}, kBack},
    };
    for (const Case& c : cases) {
        // A fresh bitmap for each case keeps pixels drawn with one set of flags from satisfying
        // the next.
        Memory mem(120, 60);
        host.PrintClient(&mem.dc, c.flags);
        EXPECT_EQ(mem.dc.GetPixel(c.at), c.expected) << "flags " << c.flags << " at " << c.at.x << "," << c.at.y;
    }
    // PrintWindow is what the screen shows, children included.
    Memory mem(120, 60);
    ASSERT_TRUE(::PrintWindow(host.m_hWnd, mem.dc.GetSafeHdc(), 0));
    EXPECT_EQ(mem.dc.GetPixel(65, 15), kChild);
}

TEST_F(ParentDrawingTest, PrintOfAHiddenWindowWithCheckVisibleDrawsNothing)
{
    Painted host;
    // No WS_VISIBLE here: the window exists but is hidden, which is the state PRF_CHECKVISIBLE
    // tests for.
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr));
    Memory mem(40, 40);
    host.Print(&mem.dc, PRF_CLIENT | PRF_CHECKVISIBLE);
    EXPECT_EQ(mem.dc.GetPixel(15, 15), RGB(1, 2, 3));
    // Same window and same bitmap without the flag. This shows that the fill survived the first
    // call because of PRF_CHECKVISIBLE and not because a hidden window cannot be drawn.
    host.Print(&mem.dc, PRF_CLIENT);
    EXPECT_EQ(mem.dc.GetPixel(15, 15), kMark);
}

// The skinned controls' idiom: a client DC of the parent, made outside
// painting, copied into a bitmap at the child's place.
TEST_F(ParentDrawingTest, ClientDCOfAParentReadsItsPixelsWithoutItsChildren)
{
    Painted host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr));
    Painted child(kChild);
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(5, 5, 45, 45), &host, 1));
    Pump();

    CClientDC from(&host);
    Memory mem(40, 40);
    // Target pixel (x,y) is the host's (x+5,y+5). Target (1,1) is the host's (6,6), where the
    // child on screen shows kChild, so finding kBack there proves that the child was left out.
    ASSERT_TRUE(mem.dc.BitBlt(0, 0, 40, 40, &from, 5, 5, SRCCOPY));
    EXPECT_EQ(mem.dc.GetPixel(1, 1), kBack);
    EXPECT_EQ(mem.dc.GetPixel(10, 10), kMark);  // the parent's square, under the child
    EXPECT_EQ(from.GetPixel(50, 50), kBack);
}

// Gives a rectangle as "left,top-right,bottom". The tests compare these strings instead of the
// rectangles, so a failure prints both sides in readable form.
std::string Text(const CRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Keeps the rectangle each paint was asked for.
class PaintRecorder : public Painted {
public:
    std::vector<CRect> painted;
    void OnPaint() override
    {
        CPaintDC dc(this);
        // rcPaint is filled in by BeginPaint when the CPaintDC is made, in client coordinates. It
        // has to be copied, since dc ends with this call.
        painted.emplace_back(dc.m_ps.rcPaint);
        dc.FillSolidRect(10, 10, 20, 20, kMark);
    }
};

// Reading a few pixels of a large window paints only the part read, and
// gives the same pixels as the whole window shows there; what lies outside
// the window reads as nothing.
TEST_F(ParentDrawingTest, ReadingAPartOfAWindowPaintsOnlyThatPart)
{
    PaintRecorder host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    Pump();
    // The reference picture, taken before the loop. The paints it causes are recorded too, which
    // is one reason the list is cleared in each case.
    const QImage whole = Grab(host.m_hWnd);
    // To follow a row, add the point to the corner of the part read. In (20,20)-(60,40), (5,5) is
    // the window's (25,25), inside the square, while (15,5) is (35,25), past its right edge at 30.
    // In the part starting at (-10,-10), (2,2) is (-8,-8), outside the window, and (25,25) is
    // (15,15).
    struct Case {
        CRect read;
        POINT at;  // in the part read
        COLORREF expected;
    } cases[] = {
        {CRect(5, 5, 45, 45), {1, 1}, kBack},
        {CRect(5, 5, 45, 45), {10, 10}, kMark},
        {CRect(20, 20, 60, 40), {5, 5}, kMark},
        {CRect(20, 20, 60, 40), {15, 5}, kBack},
        {CRect(300, 250, 420, 320), {50, 30}, kBack},
        {CRect(300, 250, 420, 320), {110, 60}, RGB(0, 0, 0)},  // outside the window
        {CRect(-10, -10, 20, 20), {2, 2}, RGB(0, 0, 0)},
        {CRect(-10, -10, 20, 20), {25, 25}, kMark},
        {CRect(-10, -10, 20, 20), {15, 15}, kBack},
        {CRect(500, 500, 520, 520), {5, 5}, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("read " + Text(c.read));
        // Cleared before the DC is made, so a paint counts whether it is caused by making the DC
        // or by copying from it.
        host.painted.clear();
        CClientDC from(&host);
        Memory mem(c.read.Width(), c.read.Height());
        // Black replaces Memory's usual fill, so the expected value outside the window is the same
        // whether the copy writes black there or leaves the target alone.
        mem.dc.FillSolidRect(0, 0, c.read.Width(), c.read.Height(), RGB(0, 0, 0));
        // The copy must succeed even when the source lies partly or wholly outside the window, as
        // with (500,500)-(520,520).
        const BOOL read = mem.dc.BitBlt(0, 0, c.read.Width(), c.read.Height(), &from, c.read.left, c.read.top, SRCCOPY);
        ASSERT_TRUE(read);
        EXPECT_EQ(mem.dc.GetPixel(c.at), c.expected);
        CRect window(0, 0, 400, 300), inside;
        // IntersectRect returns FALSE when nothing overlaps. Then no paint at all is allowed, and
        // there are no window pixels to compare.
        if (!inside.IntersectRect(&window, &c.read)) {
            EXPECT_TRUE(host.painted.empty());
            continue;
        }
        // One paint for the whole copy, cut to the window: reading (300,250)-(420,320) must paint
        // 300,250-400,300, and reading from (-10,-10) to (20,20) must paint 0,0-20,20.
        ASSERT_EQ(host.painted.size(), 1u);
        EXPECT_EQ(Text(host.painted[0]), Text(inside));
        // Pixel for pixel what the window shows there.
        for (int y = inside.top; y < inside.bottom; y += 3)
            for (int x = inside.left; x < inside.right; x += 3) {
                // The picture is indexed in window coordinates and the bitmap from the corner of
                // the part read. With a left edge of -10, the window's x of 0 is the bitmap's 10.
                const QRgb p = whole.pixel(x, y);
                ASSERT_EQ(mem.dc.GetPixel(x - c.read.left, y - c.read.top), RGB(qRed(p), qGreen(p), qBlue(p)))
                    << x << "," << y;
            }
    }
}

// A copy into a clipped context reads only the source pixels that can show
// there: a window as source paints only that part. The clipped-out pixels
// of the target stay as they were.
TEST_F(ParentDrawingTest, ACopyIntoAClippedContextReadsOnlyWhatShows)
{
    PaintRecorder host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    Pump();
    constexpr COLORREF kUntouched = RGB(1, 2, 3);
    // The expected part is the clip cut to the 100x100 copy and moved by the source offset of 5.
    // The clip (90,90)-(150,150) is first cut to (90,90)-(100,100) and then becomes
    // (95,95)-(105,105).
    struct Case {
        CRect clip;      // of the target, which copies the window's (5,5)-(105,105) to its (0,0)
        CRect expected;  // the window's part painted
    } cases[] = {
        {CRect(0, 0, 10, 10), CRect(5, 5, 15, 15)},
        {CRect(20, 30, 60, 50), CRect(25, 35, 65, 55)},
        {CRect(90, 90, 150, 150), CRect(95, 95, 105, 105)},
        {CRect(0, 0, 100, 100), CRect(5, 5, 105, 105)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("clip " + Text(c.clip));
        Memory mem(100, 100);
        // The new context has no clip region yet, so intersecting leaves exactly this rectangle.
        // Memory has already filled the whole bitmap, which gives the pixels outside the clip
        // their known value.
        mem.dc.IntersectClipRect(&c.clip);
        host.painted.clear();
        CClientDC from(&host);
        ASSERT_TRUE(mem.dc.BitBlt(0, 0, 100, 100, &from, 5, 5, SRCCOPY));
        ASSERT_EQ(host.painted.size(), 1u);
        EXPECT_EQ(Text(host.painted[0]), Text(c.expected));
        // The clip has to go before the checks, because GetPixel returns CLR_INVALID for a point
        // outside the clip region and the untouched pixels could not be read.
        mem.dc.SelectClipRgn(nullptr);
        CRect shown = c.clip;
        shown.IntersectRect(&shown, CRect(0, 0, 100, 100));
        for (const POINT p : {POINT{0, 0}, POINT{12, 12}, POINT{50, 50}, POINT{99, 99}, POINT{8, 8}}) {
            // PtInRect leaves out the right and bottom edges. For the clip (20,30)-(60,50) the
            // point (50,50) is therefore outside, and in that case all five points must still be
            // untouched.
            const bool inside = shown.PtInRect(p) != FALSE;
            // The window's square covers its (10,10)-(30,30): the target's (5,5)-(25,25).
            const bool onMark = p.x >= 5 && p.x < 25 && p.y >= 5 && p.y < 25;
            EXPECT_EQ(mem.dc.GetPixel(p), !inside ? kUntouched : onMark ? kMark : kBack) << p.x << "," << p.y;
        }
    }
}

// A child that looks at what lies under it while it erases.
class Peeker : public CWnd {
public:
    std::vector<COLORREF> seen;
    BOOL OnEraseBkgnd(CDC* dc) override
    {
        // Read before the fill below, which would replace the parent's pixels with kChild. The
        // child's (5,5) is the host's (15,15) when the child is placed at (10,10), so it lies on
        // the parent's square.
        seen.push_back(dc->GetPixel(5, 5));
        CRect r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, kChild);
        return TRUE;
    }
};

TEST_F(ParentDrawingTest, AChildErasingSeesWhatItsParentPaintedBelowIt)
{
    Painted host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr));
    Peeker child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 50), &host, 1));

    // Both ways a window gets painted: into a grabbed picture and on screen.
    const QImage img = Grab(host.m_hWnd);
    // An erase may happen more than once before this point, so the list is only required not to be
    // empty, and the latest colour seen is the one compared.
    ASSERT_FALSE(child.seen.empty());
    EXPECT_EQ(child.seen.back(), kMark);
    EXPECT_EQ(At(img, 15, 15), kChild);

    // Emptied so that the wait below can end only through a new erase and not through one left
    // from the grab. Invalidate asks for the background to be erased by default, which is what
    // brings OnEraseBkgnd back.
    child.seen.clear();
    child.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return !child.seen.empty(); }));
    EXPECT_EQ(child.seen.back(), kMark);
}

// A parent answering WM_CTLCOLOR*: the brush, text colour and mode per control.
class ColourHost : public Painted {
public:
    struct Answer {
        // A plain handle that Answer does not own. The test keeps the brush alive for as long as
        // controls may paint with it.
        HBRUSH brush;
        COLORREF text;
        int mode;
    };
    std::map<UINT, Answer> answers;  // by control id
    // The CTLCOLOR types asked for by each control id, in the order they came, including questions
    // that had no entry in answers.
    std::map<UINT, std::vector<UINT>> asked;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) override
    {
        const UINT id = static_cast<UINT>(wnd->GetDlgCtrlID());
        // Recorded before the lookup, so a test can tell a control that asked and got no answer
        // from one that never asked.
        asked[id].push_back(type);
        auto it = answers.find(id);
        // Without an entry the base class decides, which leaves room for the control's own
        // reflected handler. SelfColouredEdit depends on this path.
        if (it == answers.end()) return Painted::OnCtlColor(dc, wnd, type);
        dc->SetTextColor(it->second.text);
        dc->SetBkMode(it->second.mode);
        return it->second.brush;
    }
};

// Counts the pixels whose red, green and blue each lie within the tolerance of c. A tolerance of 0
// asks for the exact colour. QRect's right() and bottom() are the last pixels inside it, hence the
// <= in both loops.
int CountNear(const QImage& img, const QRect& r, COLORREF c, int tolerance)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (std::abs(qRed(p) - GetRValue(c)) <= tolerance && std::abs(qGreen(p) - GetGValue(c)) <= tolerance &&
                std::abs(qBlue(p) - GetBValue(c)) <= tolerance)
                ++n;
        }
    return n;
}

TEST_F(ParentDrawingTest, ControlsAskTheirParentForColoursAndPaintWithThem)
{
    ColourHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
    CBrush yellow(RGB(250, 230, 0));
    constexpr COLORREF kText = RGB(0, 0, 255);

    // The type follows the state of the control and not just its class: a read-only edit, a check
    // box and a disabled drop-down list ask as statics, while the edit part of a CBS_DROPDOWN
    // combo box asks as an edit.
    struct Case {
        LPCTSTR cls;
        DWORD style;
        LPCTSTR text;
        CRect rect;
        UINT expectedType;
        bool backgroundShown;  // a spot of the control that shows its background
        // Measured from the control's own corner, because the picture is grabbed from the control
        // and not from the host. The check box uses x 95 of 100 to stay clear of its mark and its
        // one-character label.
        POINT spot;
    } cases[] = {
        {L"Edit", WS_BORDER, L"", CRect(10, 10, 110, 34), CTLCOLOR_EDIT, true, {50, 12}},
        {L"Edit", WS_BORDER | ES_READONLY, L"", CRect(120, 10, 220, 34), CTLCOLOR_STATIC, true, {50, 12}},
        {L"Static", SS_LEFT, L"", CRect(230, 10, 330, 34), CTLCOLOR_STATIC, true, {50, 12}},
        {L"ListBox", WS_BORDER, nullptr, CRect(10, 50, 110, 120), CTLCOLOR_LISTBOX, true, {50, 35}},
        {L"Button", BS_AUTOCHECKBOX, L"选", CRect(120, 50, 220, 74), CTLCOLOR_STATIC, true, {95, 12}},
        {L"Button", BS_PUSHBUTTON, L"按", CRect(230, 50, 330, 80), CTLCOLOR_BTN, false, {0, 0}},
        {L"ComboBox", CBS_DROPDOWN, nullptr, CRect(10, 130, 110, 156), CTLCOLOR_EDIT, true, {30, 13}},
        {L"ComboBox", CBS_DROPDOWNLIST | WS_DISABLED, nullptr, CRect(120, 130, 220, 156), CTLCOLOR_STATIC, false,
         {0, 0}},
    };
    // Holds the CWnd objects until the end of the test, since the grabs further down still use
    // their windows. The ids start at 101, so a control's index here is its id minus 101.
    std::vector<std::unique_ptr<CWnd>> controls;
    UINT id = 100;
    for (const Case& c : cases) {
        auto w = std::make_unique<CWnd>();
        ASSERT_TRUE(w->Create(c.cls, c.text, WS_CHILD | WS_VISIBLE | c.style, c.rect, &host, ++id));
        // Stored after Create has returned, so a question asked during creation is recorded but
        // gets the default answer. The grabs below paint with the yellow brush.
        host.answers[id] = {static_cast<HBRUSH>(yellow.GetSafeHandle()), kText, TRANSPARENT};
        controls.push_back(std::move(w));
    }
    Grab(host.m_hWnd);
    id = 100;
    for (const Case& c : cases) {
        ++id;
        SCOPED_TRACE(::testing::Message() << "control " << id);
        ASSERT_FALSE(host.asked[id].empty());
        // Only the first question is compared, as repeated paints add more entries to the same
        // list.
        EXPECT_EQ(host.asked[id].front(), c.expectedType);
        if (c.backgroundShown) {
            const QImage img = Grab(controls[id - 101]->m_hWnd);
            EXPECT_EQ(At(img, c.spot.x, c.spot.y), RGB(250, 230, 0));
        }
    }
    // The text colour reaches the text.
    CStatic label;
    ASSERT_TRUE(label.Create(L"颜色文字", WS_CHILD | WS_VISIBLE, CRect(240, 130, 380, 160), &host, 200));
    host.answers[200] = {static_cast<HBRUSH>(yellow.GetSafeHandle()), kText, TRANSPARENT};
    const QImage text = Grab(label.m_hWnd);
    // Smoothed glyph edges mix the text colour with the yellow, so the text is counted with a
    // tolerance of 60 per channel. The background is counted exactly.
    EXPECT_GT(CountNear(text, text.rect(), kText, 60), 10);
    EXPECT_GT(CountNear(text, text.rect(), RGB(250, 230, 0), 0), 100);
}

TEST_F(ParentDrawingTest, HollowBrushLetsTheParentShowUnlessTheTextIsOpaque)
{
    ColourHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 80, nullptr, nullptr));
    CStatic hollow, plain, opaque;
    // The three statics start at x 40, past the host's square, which ends at 30. What shows
    // through them can therefore only be kBack.
    ASSERT_TRUE(hollow.Create(L"", WS_CHILD | WS_VISIBLE, CRect(40, 5, 140, 25), &host, 1));
    ASSERT_TRUE(plain.Create(L"", WS_CHILD | WS_VISIBLE, CRect(40, 30, 140, 50), &host, 2));
    ASSERT_TRUE(opaque.Create(L"", WS_CHILD | WS_VISIBLE, CRect(40, 55, 140, 75), &host, 3));
    // A stock object belongs to the system and needs no deletion. Painting with it leaves the
    // pixels as they are.
    auto null = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    host.answers[1] = {null, RGB(0, 0, 0), TRANSPARENT};
    host.answers[3] = {null, RGB(0, 0, 0), OPAQUE};  // the text's background colour fills it

    const QImage img = Grab(host.m_hWnd);
    EXPECT_EQ(At(img, 130, 15), kBack);
    EXPECT_EQ(At(img, 130, 65), ::GetSysColor(COLOR_BTNFACE));
    // Unanswered, a static keeps its own look, which lets the parent show.
    EXPECT_FALSE(host.asked[2].empty());
    EXPECT_EQ(At(img, 130, 40), kBack);
}

// An edit that picks its own colours when its parent leaves the choice to it.
class SelfColouredEdit : public CEdit {
public:
    // Registered in the constructor, before there is a window, so the first colour question
    // already finds the handler.
    SelfColouredEdit() { MapReflectCtlColor(&SelfColouredEdit::CtlColor); }
    // Kept as a member because the handler gives out only its handle. A brush local to the handler
    // would be deleted before the edit could paint with it.
    CBrush brush{RGB(0, 200, 200)};
    HBRUSH CtlColor(CDC*, UINT) { return static_cast<HBRUSH>(brush.GetSafeHandle()); }
};

TEST_F(ParentDrawingTest, AControlAnswersItsOwnColourQuestionUnlessTheParentDoes)
{
    CBrush yellow(RGB(250, 230, 0));
    for (bool parentAnswers : {false, true}) {
        SCOPED_TRACE(parentAnswers);
        ColourHost host;
        ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr, nullptr));
        // The entry is added before the edit exists and only in the second pass. In the first pass
        // the host's lookup fails and the question goes on to the edit's own handler.
        if (parentAnswers) host.answers[7] = {static_cast<HBRUSH>(yellow.GetSafeHandle()), 0, OPAQUE};
        SelfColouredEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 150, 34), &host, 7));
        const QImage img = Grab(edit.m_hWnd);
        EXPECT_EQ(At(img, 70, 12), parentAnswers ? RGB(250, 230, 0) : RGB(0, 200, 200));
    }
}

// Owner-drawn lists: the parent measures items at 24 pixels and fills each
// with the colour kept as its item data.
class ItemHost : public CWnd {
public:
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    void OnMeasureItem(int, LPMEASUREITEMSTRUCT mis) override
    {
        // Copied before the height is set, so the record holds what the control sent and not the
        // answer.
        measured.push_back(*mis);
        mis->itemHeight = 24;
    }
    void OnDrawItem(int, LPDRAWITEMSTRUCT dis) override
    {
        // The copy outlives the message but its hDC must not be used later. The tests read only
        // the other fields.
        drawn.push_back(*dis);
        CDC* dc = CDC::FromHandle(dis->hDC);
        // A selected item is filled black whatever its data, so a picture shows both the item's
        // colour and whether it was drawn as selected.
        dc->FillSolidRect(&dis->rcItem, (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 0) : static_cast<COLORREF>(dis->itemData));
    }
};

const COLORREF kItems[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)};

TEST_F(ParentDrawingTest, OwnerDrawnListBoxItemsAreMeasuredAndDrawnByTheParent)
{
    ItemHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr, nullptr));
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 120, 100), &host, 9));
    // A fixed-height list asks for the height once for the whole control, while it is being
    // created, so the parent must be ready to answer before any item exists.
    ASSERT_EQ(host.measured.size(), 1u);
    EXPECT_EQ(host.measured[0].CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(host.measured[0].CtlID, 9u);
    EXPECT_EQ(list.SendMessage(LB_GETITEMHEIGHT), 24);
    for (int i = 0; i < 3; ++i) {
        list.AddString(L"项");
        // Without LBS_SORT each string is appended, so the i-th one added has index i. With
        // LBS_HASSTRINGS the item data is kept beside the text.
        list.SetItemData(i, kItems[i]);
    }
    list.SetCurSel(2);
    const QImage img = Grab(list.m_hWnd);

    std::map<UINT, DRAWITEMSTRUCT> last;
    // An item may be drawn several times, for example before and after the selection changes.
    // Later entries overwrite earlier ones, which leaves the final state of each item.
    for (const DRAWITEMSTRUCT& d : host.drawn) last[d.itemID] = d;
    ASSERT_EQ(last.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(last[i].CtlType, static_cast<UINT>(ODT_LISTBOX));
        EXPECT_EQ(last[i].hwndItem, list.m_hWnd);
        EXPECT_EQ(last[i].itemData, kItems[i]);
        EXPECT_EQ(last[i].rcItem.bottom - last[i].rcItem.top, 24);
        EXPECT_EQ((last[i].itemState & ODS_SELECTED) != 0, i == 2);
        // Samples the middle of each 24-pixel row, at y 12, 36 and 60. The selected third row must
        // be black instead of its own colour.
        EXPECT_EQ(At(img, 30, static_cast<int>(i) * 24 + 12), i == 2 ? RGB(0, 0, 0) : kItems[i]);
    }
    CRect r;
    list.GetItemRect(1, &r);
    EXPECT_EQ(r.Height(), 24);
}

TEST_F(ParentDrawingTest, OwnerDrawnDropListDrawsItsSelectionFieldThroughTheParent)
{
    ItemHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr, nullptr));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(0, 0, 150, 200), &host, 11));
    // The list's items, then the selection field (item -1).
    std::vector<UINT> ids;
    for (const MEASUREITEMSTRUCT& m : host.measured) ids.push_back(m.itemID);
    EXPECT_EQ(ids, (std::vector<UINT>{0u, static_cast<UINT>(-1)}));
    for (int i = 0; i < 3; ++i) combo.SetItemData(combo.AddString(L"项"), kItems[i]);
    combo.SetCurSel(1);
    // Drops the draws caused by filling the list and selecting, so the last entry below comes from
    // painting the control for the picture.
    host.drawn.clear();
    const QImage img = Grab(combo.m_hWnd);
    ASSERT_FALSE(host.drawn.empty());
    const DRAWITEMSTRUCT d = host.drawn.back();
    EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(d.itemID, 1u);
    // This flag marks the selection field as opposed to a row of the dropped list. The item id is
    // then the current selection, 1, and not the -1 used when the field was measured.
    EXPECT_TRUE(d.itemState & ODS_COMBOBOXEDIT);
    EXPECT_EQ(d.itemData, kItems[1]);
    EXPECT_EQ(At(img, (d.rcItem.left + d.rcItem.right) / 2, (d.rcItem.top + d.rcItem.bottom) / 2), kItems[1]);
}

TEST_F(ParentDrawingTest, OwnerDrawnItemsWithoutStringsKeepTheArgumentAsData)
{
    ItemHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr, nullptr));
    CListBox list;
    CComboBox combo;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, CRect(0, 0, 90, 100), &host, 1));
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, CRect(100, 0, 190, 100),
                             &host, 2));
    // Without the HASSTRINGS styles the controls keep the pointer itself and not the text behind
    // it, so the array is static and the data is compared as an address.
    static const wchar_t record[] = L"record";
    EXPECT_EQ(list.AddString(record), 0);
    EXPECT_EQ(combo.AddString(record), 0);
    EXPECT_EQ(list.GetItemData(0), reinterpret_cast<DWORD_PTR>(record));
    EXPECT_EQ(combo.GetItemData(0), reinterpret_cast<DWORD_PTR>(record));
}

// A derived list box draws its own items when its parent does not.
class SelfDrawnList : public CListBox {
public:
    std::vector<UINT> items;
    // 30 differs from the 24 that ItemHost answers, and the host in the test below has no
    // measuring of its own, so reading 30 back shows that this override was asked.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 30; }
    void DrawItem(LPDRAWITEMSTRUCT dis) override { items.push_back(dis->itemID); }
};

TEST_F(ParentDrawingTest, ADerivedListBoxMeasuresAndDrawsItsOwnItems)
{
    Painted host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr, nullptr));
    SelfDrawnList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 120, 100), &host, 3));
    EXPECT_EQ(list.SendMessage(LB_GETITEMHEIGHT), 30);
    list.AddString(L"甲");
    list.AddString(L"乙");
    Pump();
    Grab(list.m_hWnd);
    EXPECT_NE(std::find(list.items.begin(), list.items.end(), 1u), list.items.end());
}

// PreSubclassWindow runs for created windows too, before WM_CREATE.
class Ordered : public CWnd {
public:
    std::vector<std::string> steps;
    HWND seenHandle = nullptr;
    void PreSubclassWindow() override
    {
        // The handle is already attached to the object at this point, so an override may use the
        // window. The test compares this value with the final handle.
        seenHandle = m_hWnd;
        steps.push_back("presubclass");
    }
    int OnCreate(LPCREATESTRUCT cs) override
    {
        steps.push_back("create");
        // The base result is passed on because returning -1 from here would make the creation
        // fail.
        return CWnd::OnCreate(cs);
    }
};

TEST_F(ParentDrawingTest, CreateCallsPreSubclassWindowBeforeCreate)
{
    Painted host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    Ordered w;
    ASSERT_TRUE(w.Create(L"Button", L"x", WS_CHILD, CRect(0, 0, 50, 20), &host, 5));
    // Comparing the whole list checks the order and also that each step ran exactly once.
    EXPECT_EQ(w.steps, (std::vector<std::string>{"presubclass", "create"}));
    EXPECT_EQ(w.seenHandle, w.m_hWnd);
}

} // namespace
