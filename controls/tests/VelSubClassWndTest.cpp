// The skinned frame on a modal dialog: close button, dragging band, the two
// paint messages and the background's two layouts.
#include <gtest/gtest.h>

#include "SkinTest.h"
#include "VelSubClassWnd.h"

#include <QImage>

using namespace vel::testing;

namespace {

// Runs a modal dialog whose frame is drawn and handled by CVelSubClassWnd and acts on it from a
// script while DoModal is running. The dialog puts on the frame in OnInitDialog, then records the
// paint, close, caption and help messages that reach it. Its public fields are set before DoModal
// and steer its size and its answer to the close request; the tests then compare the records, the
// modal result and the painted background.
enum { IDD_FRAMED = 7701 };

class FramedDialog : public CDialog {
public:
    // The two paint messages in order of arrival, which lets a test check that the background
    // comes before the top.
    std::vector<UINT> paints;
    int closeClicks = 0;
    LONG_PTR keepOpen = 0;    // stored in DWLP_MSGRESULT by the close handler
    // Makes the close handler destroy the window itself instead of leaving the end of the dialog
    // to the frame.
    bool destroyOnClose = false;
    int height = 200;
    bool titleBand = true;
    // Starts as TRUE so that a FALSE found later can only come from the second, refused call in
    // OnInitDialog.
    BOOL secondSubclass = TRUE;
    // Hit-test codes of the WM_NCLBUTTONDOWN messages that reached the dialog.
    std::vector<UINT> posted;
    int helps = 0;

    FramedDialog() : CDialog(0, nullptr)
    {
        MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &FramedDialog::OnBack);
        MapMessage(CVelSubClassWnd::MSG_PAINT_TOP, &FramedDialog::OnTop);
        MapMessage(CVelSubClassWnd::MSG_CLOSE, &FramedDialog::OnClose);
    }
    // Describes the window in pixels and without a system caption. The height is read when the
    // dialog is created, so a test has to set it before DoModal.
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.rect = CRect(0, 0, 300, height);
        t.inPixels = true;
        t.style = WS_POPUP;
        t.caption = L"商品资料";
        return t;
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CVelSubClassWnd::SubClassWnd(m_hWnd, true, titleBand, true, false, L"");
        // A window can have only one frame: this second call on the same handle must fail and
        // leave the first in place.
        secondSubclass = CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, L"");
        return TRUE;
    }
    LRESULT OnBack(WPARAM, LPARAM)
    {
        paints.push_back(CVelSubClassWnd::MSG_PAINT_BACK);
        return 1;
    }
    LRESULT OnTop(WPARAM, LPARAM)
    {
        paints.push_back(CVelSubClassWnd::MSG_PAINT_TOP);
        return 1;
    }
    // Answers the frame's request to close. The decision travels in DWLP_MSGRESULT: 1 keeps the
    // dialog open and 0 lets the frame end it. After DestroyWindow the handler returns at once,
    // since there is no window left to store a result in.
    LRESULT OnClose(WPARAM, LPARAM)
    {
        ++closeClicks;
        if (destroyOnClose) {
            DestroyWindow();
            return 0;
        }
        ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, keepOpen);
        return 1; // the return value decides nothing
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NCLBUTTONDOWN) posted.push_back(static_cast<UINT>(wParam));
        if (message == WM_HELP) ++helps;
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

class VelSubClassWndTest : public SkinTest {};

// The middle of the close button in client coordinates. The window must already have a frame, as
// FromHandle gives null for a window without one.
POINT CloseCentre(HWND h)
{
    const CRect r = CVelSubClassWnd::FromHandle(h)->GetCloseRect();
    return POINT{r.CenterPoint().x, r.CenterPoint().y};
}

// Forces a complete repaint, background included, before returning, instead of leaving it to the
// message queue.
void PaintNow(HWND h)
{
    ::InvalidateRect(h, nullptr, TRUE);
    ::UpdateWindow(h);
    Pump();
}

TEST_F(VelSubClassWndTest, PressAndReleaseOnTheCloseButtonAsksTheDialogThenCancels)
{
    FramedDialog dlg;
    ScriptedAnswers answers;
    // Runs while DoModal is waiting. It does not call EndDialog, because the last click on the
    // close button has to end the dialog.
    answers.Dialog([&](CDialog* d) {
        PaintNow(d->m_hWnd);
        const POINT c = CloseCentre(d->m_hWnd);
        // Press, move off, release: nothing.
        MouseMove(d->m_hWnd, c);
        ::SendMessage(d->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        EXPECT_TRUE(CVelSubClassWnd::FromHandle(d->m_hWnd)->IsClosePressed());
        // The release counts only if the pointer is still on the button, so the press is abandoned
        // here and the handler is not called.
        MouseMove(d->m_hWnd, POINT{100, 100});
        ::SendMessage(d->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
        EXPECT_EQ(dlg.closeClicks, 0);
        // Press and release on it, the handler keeping the dialog open.
        dlg.keepOpen = 1;
        MouseMove(d->m_hWnd, c);
        ::SendMessage(d->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        ::SendMessage(d->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
        EXPECT_EQ(dlg.closeClicks, 1);
        EXPECT_TRUE(::IsWindowVisible(d->m_hWnd));
        // Again, the handler only returning a value: the dialog ends.
        dlg.keepOpen = 0;
        ::SendMessage(d->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        ::SendMessage(d->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Three presses but two requests: the one released at (100, 100) asked nothing.
    EXPECT_EQ(dlg.closeClicks, 2);
    EXPECT_FALSE(dlg.secondSubclass);
}

TEST_F(VelSubClassWndTest, ADialogThatDestroysItselfOnCloseIsNotEndedAgain)
{
    FramedDialog dlg;
    dlg.destroyOnClose = true;
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog* d) {
        PaintNow(d->m_hWnd);
        const POINT c = CloseCentre(d->m_hWnd);
        MouseMove(d->m_hWnd, c);
        // The handle is copied because the dialog is destroyed during the release and m_hWnd no
        // longer names it afterwards.
        const HWND h = d->m_hWnd;
        ::SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        ::SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
        EXPECT_FALSE(::IsWindow(h));
        // The frame must also forget the handle once its window is gone.
        EXPECT_EQ(CVelSubClassWnd::FromHandle(h), nullptr);
    });
    dlg.DoModal();
    EXPECT_EQ(dlg.closeClicks, 1);
}

TEST_F(VelSubClassWndTest, TheTopBandDragsAboveY30AndPaintMessagesBracketTheTitle)
{
    FramedDialog dlg;
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog* d) {
        // Drops what was recorded while the dialog opened, so the first two entries belong to the
        // repaint that follows.
        dlg.paints.clear();
        PaintNow(d->m_hWnd);
        ASSERT_GE(dlg.paints.size(), 2u);
        EXPECT_EQ(dlg.paints[0], static_cast<UINT>(CVelSubClassWnd::MSG_PAINT_BACK));
        EXPECT_EQ(dlg.paints[1], static_cast<UINT>(CVelSubClassWnd::MSG_PAINT_TOP));
        ::SendMessage(d->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 29));
        ::SendMessage(d->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 29));
        ::SendMessage(d->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 30));
        ::SendMessage(d->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 30));
        Pump();
        // One entry for two presses: y = 29 lies in the band and becomes a caption press, while y
        // = 30 is already outside.
        EXPECT_EQ(dlg.posted, std::vector<UINT>{HTCAPTION});
        // F1's help request stops at the frame.
        d->SendMessage(WM_HELP, 0, 0);
        EXPECT_EQ(dlg.helps, 0);
        d->EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

// Below 225 pixels the background is six pieces (its 20-pixel top
// stretched); from 225 a nine-grid whose top 5 and bottom 220 pixels keep
// their size. The rows between are stretched and carry no band: nothing
// crosses a tall dialog above its bottom 220 pixels.
TEST_F(VelSubClassWndTest, BackgroundLayoutFollowsTheHeight)
{
    const QColor band = SkinPixel("\\mainframe\\skin\\dialog\\dialog_bg.png", 20, 2);
    const QColor body = SkinPixel("\\mainframe\\skin\\dialog\\dialog_bg.png", 20, 100);
    // If both samples had the same colour, the cases below could not tell the band from the body.
    ASSERT_NE(band, body);
    struct Case {
        int height;
        int y;        // a row inside the window
        QColor expected;
    } cases[] = {
        {200, 2, band}, {200, 10, body}, {200, 30, body}, {200, 50, body},
        {300, 2, band}, {300, 50, body}, {300, 100, body},
        // the stretched rows of a dialog as tall as 记沟通 or 客户预约
        {360, 20, body}, {360, 100, body}, {360, 131, body}, {360, 139, body}, {400, 170, body},
    };
    // At height 300 the bottom piece starts at 300 - 220 = 80, so row 50 is stretched and row 100
    // is not. At 360 it starts at 140, which makes 139 the last stretched row; at 400 it starts at
    // 180.
    for (const Case& c : cases) {
        FramedDialog dlg;
        dlg.height = c.height;
        dlg.titleBand = false;
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            PaintNow(d->m_hWnd);
            const QImage img = Grab(d->m_hWnd);
            EXPECT_EQ(img.pixelColor(150, c.y).rgb(), c.expected.rgb()) << c.height << " at " << c.y;
            d->EndDialog(IDOK);
        });
        dlg.DoModal();
    }
}

} // namespace
