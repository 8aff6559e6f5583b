// A sample window holding each skinned control in each of its looks, saved
// as a picture so that the skin can be looked at as a whole.
#include "SkinTest.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelComboBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelToolRadio.h"
#include "WMDateCtrl.h"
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

// Edits, number edits, combo boxes, date pickers, tool items and the
// calendar, each in its looks.
TEST_F(SampleDialogTest, EditorsInEveryLook)
{
    Panel panel;
    ASSERT_TRUE(panel.Make(660, 470));
    // The pointer rests on one window at a time, and the others hear it leave:
    // the mouse looks are in the controls' own tests, this picture shows the rest.
    auto edit = [&](CVelEdit& e, const wchar_t* text, CRect rc, UINT id) {
        HWND h = CreateWindowEx(WS_EX_CLIENTEDGE, L"EDIT", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rc.left,
                                rc.top, rc.Width(), rc.Height(), panel.m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        return h && e.SubclassDlgItem(id, &panel);
    };
    // Row 1: edits: a text, a prompt, another text, disabled, line frame.
    CVelEdit e[5];
    const wchar_t* texts[] = {L"可口可乐", L"", L"悬停", L"禁用", L"线框"};
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(edit(e[i], texts[i], CRect(10 + 128 * i, 10, 130 + 128 * i, 34), 200 + i));
    e[1].SetTips(L"请输入商品名称");
    e[3].EnableWindow(FALSE);
    e[4].SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);

    // Row 2: number edits: values, a sum being typed, disabled.
    CVelNumberEdit n[4];
    const wchar_t* numbers[] = {L"128.50", L"12.5+3", L"9.90", L"0.00"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Attach(n[i], panel, L"EDIT", numbers[i], ES_AUTOHSCROLL, CRect(10 + 128 * i, 46, 130 + 128 * i, 70),
                           210 + i));
    }
    n[1].SetEnableCale(1);
    n[3].EnableWindow(FALSE);

    // Row 3: combo boxes: chosen and empty.
    CVelComboBox c[4];
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(c[i].Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10 + 128 * i, 82, 130 + 128 * i, 106),
                                &panel, 220 + i));
        c[i].AddString(L"现金");
        c[i].AddString(L"银行卡");
        if (i != 1) c[i].SetCurSel(i == 0 ? 0 : 1);
    }

    // Row 4: date pickers, the last disabled.
    CVelDateTime d[4];
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Attach(d[i], panel, L"SysDateTimePick32", L"", 0, CRect(10 + 128 * i, 118, 130 + 128 * i, 142),
                           230 + i));
        d[i].SetTime(COleDateTime(2026, 3, 15, 9, 30, 0));
    }
    d[3].EnableWindow(FALSE);

    // Row 5: tool items (plain, hovered, checked, hot) and two tabs.
    CVelToolRadio t[6];
    const wchar_t* tools[] = {L"客户", L"货品", L"记销售", L"应用超市", L"明细", L"汇总"};
    const wchar_t* icons[] = {L"\\images\\appicons\\客户_B.png", L"\\images\\appicons\\货品_B.png",
                              L"\\images\\appicons\\记销售_B.png", L"\\images\\appicons\\应用超市_B.png"};
    for (int i = 0; i < 6; ++i) {
        const CRect rc = i < 4 ? CRect(10 + 84 * i, 154, 90 + 84 * i, 224) : CRect(350 + 84 * (i - 4), 176, 430 + 84 * (i - 4), 204);
        ASSERT_TRUE(t[i].Create(tools[i], WS_CHILD | WS_VISIBLE | ((i == 0 || i == 4) ? WS_GROUP : 0), rc, &panel, 240 + i));
        if (i < 4) t[i].SetItemImage(icons[i]);
        if (i < 4) t[i].SetYPos(46);
        if (i >= 4) t[i].SetTabs(1);
    }
    t[1].SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(40, 30));
    t[2].SendMessage(BM_SETCHECK, 1);
    t[3].SetHotStatus(1);
    t[4].SendMessage(BM_SETCHECK, 1);
    Pump();

    // Row 6: the calendar's week view with today's header and items.
    CWMDateCtrl cal;
    ASSERT_TRUE(cal.Create(WS_CHILD | WS_VISIBLE, CRect(10, 236, 650, 460), &panel, 250));
    cal.SetCurrentDate(COleDateTime(2026, 3, 18, 0, 0, 0), 1, CWMDateCtrl::VIEW_WEEK);
    cal.InsertItem(COleDateTime(2026, 3, 16, 9, 0, 0), COleDateTime(2026, 3, 16, 10, 0, 0), L"护理预约");
    cal.InsertItem(COleDateTime(2026, 3, 18, 14, 0, 0), COleDateTime(2026, 3, 18, 15, 0, 0), L"回访");

    const std::string path = OutputFolder() + "/skinned-editors.png";
    ASSERT_TRUE(GrabToPng(panel.m_hWnd, path));
    QImage img(QString::fromStdString(path));
    ASSERT_FALSE(img.isNull());
    // Picture frames and the line frame, and the hovered tool item's plate.
    EXPECT_EQ(img.pixelColor(10, 22), SkinPixel("\\images\\main\\edit\\edit_normal.png", 0, 12));
    EXPECT_EQ(img.pixelColor(10 + 512, 22), QColor(149, 149, 149));
    EXPECT_EQ(img.pixelColor(94 + 3, 154 + 60), SkinPixel("\\images\\appicons\\tab_button1_hove.png", 3, 14));
}

} // namespace
