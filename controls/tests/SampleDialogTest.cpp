// A sample window holding each skinned control in each of its looks, saved
// as a picture so that the skin can be looked at as a whole.
#include "SkinTest.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelProgressCtrl.h"
#include "VelRadioBox.h"

using namespace vel::testing;

namespace {

class SampleDialogTest : public SkinTest {};

class Panel : public RecordingParent {
public:
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(248, 249, 254));
    }
};

TEST_F(SampleDialogTest, EveryControlInEveryLook)
{
    Panel panel;
    ASSERT_TRUE(panel.Make(460, 200));
    CVelBtn btn[5], save, plain;
    const wchar_t* looks[] = {L"普通", L"悬停", L"按下", L"禁用", L"焦点"};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Attach(btn[i], panel, L"BUTTON", looks[i], 0, CRect(10 + 88 * i, 10, 90 + 88 * i, 38), 100 + i));
    ASSERT_TRUE(Attach(save, panel, L"BUTTON", L"保存", 0, CRect(10, 50, 90, 78), 110));
    save.SetRedBtn(1);
    save.SetLogoImage(L"\\images\\toolbar\\add.png");
    ASSERT_TRUE(Attach(plain, panel, L"BUTTON", L"取消", 0, CRect(98, 50, 178, 78), 111));
    plain.SetRedBtn(0);
    CVelCheckBox check[2];
    ASSERT_TRUE(Attach(check[0], panel, L"BUTTON", L"未选", BS_CHECKBOX, CRect(10, 95, 100, 113), 120));
    ASSERT_TRUE(Attach(check[1], panel, L"BUTTON", L"已选", BS_CHECKBOX, CRect(110, 95, 200, 113), 121));
    check[1].SetCheck(1);
    CVelRadioBox radio[3];
    const wchar_t* pays[] = {L"现金", L"刷卡", L"停用"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(radio[i].Create(pays[i], WS_CHILD | WS_VISIBLE | (i == 0 ? WS_GROUP : 0),
                                    CRect(10 + 90 * i, 125, 95 + 90 * i, 145), &panel, 130 + i));
    radio[1].SendMessage(BM_SETCHECK, 1);
    radio[2].EnableWindow(FALSE);
    CVelProgressCtrl progress[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Attach(progress[i], panel, L"msctls_progress32", L"", 0,
                           CRect(10 + 220 * i, 160, 210 + 220 * i, 180), 140 + i));
        progress[i].SetRange(0, 100);
        progress[i].SetPos(i ? 80 : 30);
    }

    MouseMove(btn[1].m_hWnd, POINT{5, 5});
    MouseMove(btn[2].m_hWnd, POINT{5, 5});
    btn[2].SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    btn[3].EnableWindow(FALSE);
    btn[4].SetFocus();
    EXPECT_EQ(btn[2].GetDrawState(), CVelBtn::STATE_PRESSED);
    EXPECT_EQ(btn[4].GetDrawState(), CVelBtn::STATE_FOCUSED);

    const std::string path = OutputFolder() + "/skinned-controls.png";
    ASSERT_TRUE(GrabToPng(panel.m_hWnd, path));
    QImage img(QString::fromStdString(path));
    ASSERT_FALSE(img.isNull());
    // The save button's face is the accent colour, the plain one is light.
    EXPECT_EQ(img.pixelColor(14, 64), SkinPixel("\\images\\toolbar\\btnsave_normal.png", 4, 14));
    EXPECT_EQ(img.pixelColor(102, 64), SkinPixel("\\images\\btn\\public\\btn_normal.png", 4, 14));
    EXPECT_NE(img.pixelColor(14, 64), img.pixelColor(102, 64));
}

} // namespace
