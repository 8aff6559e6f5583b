// The skinned message box run by ShowMessageBox: buttons by style, keys,
// the frame's close box, the hidden command, and scripted answers.
#include <gtest/gtest.h>

#include "MessageBox.h"
#include "SkinTest.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <QImage>

using namespace vel::testing;

namespace {

class MessageBoxTest : public SkinTest {};

// Reads at most 63 characters, enough for the captions compared here. The zeroed buffer gives an
// empty text if the call fails.
CString MessageBoxTestText(HWND h)
{
    wchar_t buf[64] = {};
    ::GetWindowText(h, buf, 64);
    return buf;
}

TEST_F(MessageBoxTest, KeysButtonsAndCloseGiveTheirResults)
{
    // One way to end the box and the result it must give. Each action has to close the dialog, or
    // ShowMessageBox would not return.
    struct Case {
        const char* what;
        std::function<void(CDialog*)> act;
        int result;
    } cases[] = {
        {"Enter on 否", [](CDialog* d) { ::SetFocus(d->GetDlgItem(IDCANCEL)->m_hWnd); KeyPress(::GetFocus(), VK_RETURN); }, 2},
        {"Enter on 是", [](CDialog* d) { ::SetFocus(d->GetDlgItem(IDOK)->m_hWnd); KeyPress(::GetFocus(), VK_RETURN); }, 1},
        // Escape and the window's close answer nothing: neither 是 nor 否.
        {"Escape", [](CDialog* d) { KeyPress(d->m_hWnd, VK_ESCAPE); }, 0},
        {"the window closed", [](CDialog* d) { d->SendMessage(WM_CLOSE, 0, 0); }, 0},
        {"click 是", [](CDialog* d) { Click(d->GetDlgItem(IDOK)->m_hWnd); }, 1},
        {"click 否", [](CDialog* d) { Click(d->GetDlgItem(IDCANCEL)->m_hWnd); }, 2},
        {"command 9000", [](CDialog* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(9000, BN_CLICKED), 0); }, 8},
        {"the frame's close", [](CDialog* d) {
             ::UpdateWindow(d->m_hWnd);
             // The frame is painted before its close box is asked for, so that the rectangle
             // belongs to the window as shown.
             Pump();
             const CRect r = CVelSubClassWnd::FromHandle(d->m_hWnd)->GetCloseRect();
             const POINT c{r.CenterPoint().x, r.CenterPoint().y};
             // The pointer is moved onto the box first, then pressed and released at the same
             // point, as a real click would be.
             MouseMove(d->m_hWnd, c);
             ::SendMessage(d->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
             ::SendMessage(d->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new script for each case, so that no answer is carried over to the next.
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            EXPECT_EQ(MessageBoxTestText(d->m_hWnd), CString(L"信息提示"));
            EXPECT_EQ(MessageBoxTestText(d->GetDlgItem(IDOK)->m_hWnd), CString(L"是"));
            EXPECT_EQ(MessageBoxTestText(d->GetDlgItem(IDCANCEL)->m_hWnd), CString(L"否"));
            EXPECT_TRUE(d->GetDlgItem(IDCANCEL)->IsWindowVisible());
            c.act(d);
        });
        EXPECT_EQ(ShowMessageBox(L"确定要删除这条记录吗？", 32, 4, nullptr), c.result);
    }
}

TEST_F(MessageBoxTest, EnterKeepsTheDataOnADestructiveQuestion)
{
    // The wording decides the result, not the style: styles 4 and 1 both appear with either
    // answer. Questions about clearing, deleting or overwriting expect 2 on Enter, the other two
    // expect 1.
    const struct {
        const wchar_t* text;
        int style;
        int result;
    } cases[] = {
        {L"您确认要清空所有数据吗？", 4, 2},
        {L"确认要删除该货品类别？", 1, 2},
        {L"将使用该备份覆盖本地所有数据，\r\n您确认要恢复选中的备份文件吗？", 4, 2},
        {L"还有数据没有同步，是否立即同步？", 4, 1},
        {L"是否保存当前单据？", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            Pump();
            // Enter goes to the window that holds the focus, so the result shows which button the
            // box chose by itself. The dialog is only the fallback when nothing has the focus.
            KeyPress(::GetFocus() ? ::GetFocus() : d->m_hWnd, VK_RETURN);
        });
        EXPECT_EQ(ShowMessageBox(c.text, 32, c.style, nullptr), c.result);
    }
}

TEST_F(MessageBoxTest, StylesPlaceTheirButtonsAndIconCodesPickPictures)
{
    CMessageBox a, b;
    a.SetMessage(L"x", 0, 0);
    // Codes 0 and 96 share one picture, while 7 below has none.
    b.SetMessage(L"x", 0, 96);
    EXPECT_NE(a.GetIcon(), nullptr);
    EXPECT_EQ(a.GetIcon(), b.GetIcon());
    CMessageBox c;
    c.SetMessage(L"x", 0, 7);
    EXPECT_EQ(c.GetIcon(), nullptr);

    ScriptedAnswers answers;
    answers.Dialog([](CDialog* d) {
        CRect client, first;
        d->GetClientRect(&client);
        d->GetDlgItem(IDOK)->GetWindowRect(&first);
        // GetWindowRect answers in screen co-ordinates; converted, the button can be compared with
        // the client area. It is 60 by 25, 10 from the right edge and 15 from the bottom.
        d->ScreenToClient(&first);
        // Style 0: one "确 定" where the second button stands in the other styles.
        EXPECT_EQ(first, CRect(client.right - 70, client.bottom - 40, client.right - 10, client.bottom - 15));
        EXPECT_EQ(MessageBoxTestText(d->GetDlgItem(IDOK)->m_hWnd), CString(L"确 定"));
        EXPECT_FALSE(d->GetDlgItem(IDCANCEL)->IsWindowVisible());
        ::UpdateWindow(d->m_hWnd);
        Pump();
        GrabToPng(d->m_hWnd, OutputFolder() + "/message-box.png");
        // The information picture at x 20, vertically about the middle less 10.
        const QImage img = Grab(d->m_hWnd);
        // Half of a 48-pixel picture and the shift of 10 are taken from the middle. A client
        // height of 200 gives 66, and the pixel checked lies at 90.
        const int iconTop = client.Height() / 2 - 24 - 10;
        EXPECT_EQ(img.pixelColor(20 + 8, iconTop + 24).rgb(),
                  SkinPixel("\\mainframe\\skin\\dialog\\Info_L.png", 8, 24).rgb());
        // The click ends the box with result 1; without it the call below would keep waiting.
        Click(d->GetDlgItem(IDOK)->m_hWnd);
    });
    EXPECT_EQ(ShowMessageBox(L"商品资料已保存。下次进货时会自动带出该商品的进货价。", 96, 0, nullptr), 1);
}

TEST_F(MessageBoxTest, AScriptedAnswerStandsInForTheBoxAndKeepsItsText)
{
    ScriptedAnswers answers;
    // The answers are used up in order: the first call gets 1, the second 2.
    answers.ShowMessageBox(1).ShowMessageBox(2);
    EXPECT_EQ(ShowMessageBox(L"确定要删除吗？", 32, 4, nullptr), 1);
    EXPECT_EQ(ShowMessageBox(L"是否保存修改？", 32, 1, nullptr), 2);
    // An assertion that stops the test, since the index 1 below is valid only when two texts were
    // kept.
    ASSERT_EQ(answers.MessageTexts().size(), 2u);
    EXPECT_EQ(answers.MessageTexts()[1], CString(L"是否保存修改？"));
}

} // namespace
