// The customer display on a second monitor: the monitor scan, the pictures
// of "广告" and the cashier's sale lines.
#include "ShellFixture.h"

#include "Monitors.h"
#include "SecondDlg.h"
#include "Util.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <filesystem>

namespace vel::testing {
namespace {

vel::ui::StandInMonitor Monitor(int left, int top, int width, int height, bool primary)
{
    return vel::ui::StandInMonitor{RECT{left, top, left + width, top + height}, RECT{left, top, left + width, top + height},
                                   primary};
}

// Counts the redraws that end each turn of the pictures (timer 3).
class SecondDlgCountingRedraws : public CSecondDlg {
public:
    using CSecondDlg::CSecondDlg;
    void OnTimer(UINT_PTR nIDEvent) override
    {
        if (nIDEvent == 3) ++m_nRedraws;
        CSecondDlg::OnTimer(nIDEvent);
    }
    int m_nRedraws = 0;
};

class SecondScreen : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
    }
    void TearDown() override
    {
        vel::ui::SetStandInMonitors({});
        ShellTest::TearDown();
    }
    // Advertisement pictures "ad00.png" ... of the given size, each its own colour.
    void MakePictures(int count, int width, int height)
    {
        std::filesystem::create_directories(Path("广告"));
        for (int i = 0; i < count; ++i) {
            QImage img(width, height, QImage::Format_RGB32);
            img.fill(QColor::fromHsv((i * 37) % 360, 160, 230));
            QPainter p(&img);
            p.setPen(Qt::white);
            QFont f = p.font();
            f.setPixelSize(height / 4);
            p.setFont(f);
            p.drawText(img.rect(), Qt::AlignCenter, QString("新品 %1").arg(i + 1));
            p.end();
            char name[32];
            std::snprintf(name, sizeof(name), "广告/ad%02d.png", i);
            img.save(QString::fromStdString(Path(name)), "PNG");
        }
    }
    void Open()
    {
        OpenMainWindow();
        m_dlg->KillTimer(3);
    }
};

TEST_F(SecondScreen, ShownOnTheFirstMonitorThatIsNotThePrimaryOne)
{
    struct Case {
        const char* name;
        std::vector<vel::ui::StandInMonitor> monitors;
        const wchar_t* use;
        bool shown;
        CRect rect;
    } cases[] = {
        {"one monitor", {Monitor(0, 0, 1280, 800, true)}, L"1", false, CRect()},
        {"two monitors", {Monitor(0, 0, 1280, 800, true), Monitor(1280, 0, 800, 600, false)}, L"1", true,
         CRect(1280, 0, 2080, 600)},
        {"three monitors, primary last",
         {Monitor(-800, 0, 800, 600, false), Monitor(1280, 0, 800, 600, false), Monitor(0, 0, 1280, 800, true)},
         L"1", true, CRect(-800, 0, 0, 600)},
        {"switched off", {Monitor(0, 0, 1280, 800, true), Monitor(1280, 0, 1024, 768, false)}, L"0", false, CRect()},
    };
    Open();
    for (const Case& c : cases) {
        vel::ui::SetStandInMonitors(c.monitors);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USESECONDSCREEN", c.use);
        m_dlg->m_bFirstMonitorScan = 1;
        m_dlg->m_nMonitorCount = 0;
        m_dlg->OnTimer(8);
        // Timer 9 makes the display half a second after the scan.
        const bool made = PumpUntil([&] { return m_dlg->m_pSecondDlg != nullptr; }, c.shown ? 5000 : 1200);
        EXPECT_EQ(c.shown, made) << c.name;
        if (!made) continue;
        CRect rc;
        m_dlg->m_pSecondDlg->GetWindowRect(&rc);
        EXPECT_EQ(c.rect, rc) << c.name;
        EXPECT_TRUE(m_dlg->m_pSecondDlg->IsWindowVisible()) << c.name;
        // It comes back when something hides it.
        m_dlg->m_pSecondDlg->ShowWindow(SW_HIDE);
        EXPECT_TRUE(PumpUntil([&] { return m_dlg->m_pSecondDlg->IsWindowVisible() != FALSE; })) << c.name;
        m_dlg->m_pSecondDlg->DestroyWindow();
        delete m_dlg->m_pSecondDlg;
        m_dlg->m_pSecondDlg = nullptr;
    }
}

TEST_F(SecondScreen, TwentyPicturesAtMostAndTheyTurnForwardsAndBack)
{
    MakePictures(25, 320, 200);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SECONDSCREENTIME", L"0");
    SecondDlgCountingRedraws dlg(L"广告");
    ASSERT_TRUE(dlg.Create(CSecondDlg::IDD, nullptr));
    EXPECT_EQ(20, dlg.PictureCount());
    EXPECT_EQ(60000, dlg.Period());
    // A turn ends with its redraw timer, which starts the period again: a button pressed before
    // that is overtaken by it, so each press waits for the turn before it to end.
    auto turnEnds = [&](int redraws) { return PumpUntil([&] { return dlg.m_nRedraws >= redraws; }, 30000); };
    // The previous button does not go back past the first picture.
    dlg.SendMessage(WM_COMMAND, CSecondDlg::IDC_PREV, 0);
    ASSERT_TRUE(turnEnds(1));
    EXPECT_EQ(0, dlg.CurrentIndex());
    dlg.SendMessage(WM_COMMAND, CSecondDlg::IDC_NEXT, 0);
    EXPECT_TRUE(PumpUntil([&] { return dlg.CurrentIndex() == 1; }, 30000));
    ASSERT_TRUE(turnEnds(2));
    EXPECT_EQ(1, dlg.CurrentIndex());
    for (int i = 1; i < 19; ++i) dlg.OnTimer(1);
    EXPECT_EQ(19, dlg.CurrentIndex());
    ASSERT_TRUE(turnEnds(3));
    // The next button on the last picture goes to the first.
    dlg.SendMessage(WM_COMMAND, CSecondDlg::IDC_NEXT, 0);
    EXPECT_TRUE(PumpUntil([&] { return dlg.CurrentIndex() == 0; }, 30000));
    dlg.DestroyWindow();
}

TEST_F(SecondScreen, APictureThatDoesNotLoadShowsTheFirstOne)
{
    MakePictures(2, 320, 200);
    WriteFileBytes(Path("广告/ad01.png"), "not a picture");
    CSecondDlg dlg(L"广告", nullptr);
    ASSERT_TRUE(dlg.Create(CSecondDlg::IDD, nullptr));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(2, dlg.PictureCount());
    dlg.OnTimer(1);
    ASSERT_EQ(1, dlg.CurrentIndex());
    ASSERT_TRUE(PumpUntilSettled(dlg.GetSafeHwnd()));
    const QImage shot = Grab(dlg.GetSafeHwnd());
    const CRect r = dlg.PictureRect();
    // Picture 0 is drawn at its own size in the middle of the picture rectangle.
    const int x = r.left + (r.Width() - 320) / 2 + 8, y = r.top + (r.Height() - 200) / 2 + 8;
    EXPECT_EQ(QColor::fromHsv(0, 160, 230).rgb(), shot.pixelColor(x, y).rgb());
    dlg.DestroyWindow();
}

TEST(SecondScreenPicture, ShrinksInFivePixelStepsOfItsHeightKeepingItsProportions)
{
    struct Case {
        int w, h, rw, rh;
        CSize size;
    } cases[] = {
        {100, 50, 200, 200, CSize(100, 50)},     // smaller: its own size
        {400, 200, 300, 300, CSize(300, 150)},   // 200 -> 150 in steps of 5
        {300, 300, 300, 300, CSize(300, 300)},   // exactly as large: fits as it is
        {1000, 100, 500, 500, CSize(500, 50)},
        {640, 480, 300, 200, CSize(266, 200)},   // the height reaches the bottom first
        {0, 10, 100, 100, CSize(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.size, CSecondDlg::FitPicture(c.w, c.h, c.rw, c.rh)) << c.w << "x" << c.h << " in " << c.rw << "x" << c.rh;
}

TEST_F(SecondScreen, SaleLinesFromTheCashierFillTheListWithTotals)
{
    MakePictures(3, 900, 700);
    vel::ui::SetStandInMonitors({Monitor(0, 0, 1280, 800, true), Monitor(1280, 0, 800, 600, false)});
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USESECONDSCREEN", L"1");
    Open();
    m_dlg->OnTimer(8);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_pSecondDlg != nullptr; }));
    CSecondDlg* screen = m_dlg->m_pSecondDlg;
    const CString lines =
        L"[{\"SaleName\":\"纯棉T恤\",\"SaleProperty\":\"白色;XL\",\"SaleItemCount\":\"1.5\",\"SaleDisPrice\":\"59.00\","
        L"\"SaleAmount\":\"88.50\"},{\"SaleName\":\"帆布鞋\",\"SaleProperty\":\"\",\"SaleItemCount\":\"2\","
        L"\"SaleDisPrice\":\"120.00\",\"SaleAmount\":\"240.00\"}]";
    EXPECT_EQ(1, m_dlg->SendMessage(WM_VEL_SECONDSCREEN, 1000, reinterpret_cast<LPARAM>(lines.GetString())));
    ASSERT_EQ(2, screen->SaleList().GetItemCount());
    EXPECT_EQ(CString(L"纯棉T恤"), screen->SaleList().GetItemText(0, 1));
    EXPECT_EQ(CString(L"白色;XL"), screen->SaleList().GetItemText(0, 2));
    EXPECT_EQ(CString(L"240.00"), screen->SaleList().GetItemText(1, 5));
    EXPECT_EQ(CString(L"3.50"), screen->CountTotal());
    EXPECT_EQ(CString(L"328.50"), screen->AmountTotal());
    ASSERT_TRUE(PumpUntilSettled(screen->GetSafeHwnd()));
    GrabToPng(screen->GetSafeHwnd(), OutputFolder() + "/second_screen.png");
    // The totals row lies under the list as a window of its own.
    CWnd* totals = screen->SaleList().GetSumWnd();
    ASSERT_NE(nullptr, totals);
    EXPECT_TRUE(totals->IsWindowVisible());
    GrabToPng(totals->GetSafeHwnd(), OutputFolder() + "/second_screen_totals.png");

    // Another wParam is not for the display; text that is not JSON or an empty one clears it.
    m_dlg->SendMessage(WM_VEL_SECONDSCREEN, 999, reinterpret_cast<LPARAM>(L""));
    EXPECT_EQ(2, screen->SaleList().GetItemCount());
    m_dlg->SendMessage(WM_VEL_SECONDSCREEN, 1000, reinterpret_cast<LPARAM>(L"not json"));
    EXPECT_EQ(0, screen->SaleList().GetItemCount());
    EXPECT_EQ(CString(), screen->CountTotal());
    m_dlg->SendMessage(WM_VEL_SECONDSCREEN, 1000, reinterpret_cast<LPARAM>(lines.GetString()));
    m_dlg->SendMessage(WM_VEL_SECONDSCREEN, 1000, reinterpret_cast<LPARAM>(L""));
    EXPECT_EQ(0, screen->SaleList().GetItemCount());
}

} // namespace
} // namespace vel::testing
