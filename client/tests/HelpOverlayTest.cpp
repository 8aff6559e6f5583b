// The help overlay of the current page (F1 and the help button), its paging
// and painting, the "seen" marks, and the main window's module buttons drawn
// over the painted title band.
#include "ShellFixture.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "LoadingDlg.h"
#include "ProcessRecorder.h"
#include "Util.h"
#include "VelMainHelpDlg.h"

#include <QColor>
#include <QImage>
#include <filesystem>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

// VEL_BIN_DIR is put in front as it stands, so relative must begin with a slash. A picture that
// cannot be read comes back as a null QImage, which the caller has to test for before reading
// pixels.
QImage SkinImage(const char* relative)
{
    const char* bin = std::getenv("VEL_BIN_DIR");
    return QImage(QString::fromStdString(std::string(bin ? bin : "") + relative));
}

// The pixel a skin picture has, over white where it is see-through.
QColor Flat(const QImage& skin, int x, int y)
{
    const QColor c = skin.pixelColor(x, y);
    const double a = c.alphaF();
    // Each channel is mixed with 255 by its alpha: a red of 100 at alpha 51 of 255 (0.2) becomes
    // 20 + 204 = 224. At alpha 0 the result is white, at full alpha the picture's own colour.
    return QColor(qRound(c.red() * a + 255 * (1 - a)), qRound(c.green() * a + 255 * (1 - a)), qRound(c.blue() * a + 255 * (1 - a)));
}

// The difference is tested per channel and tol itself still passes: with the default of 3, a red
// of 100 matches 97 to 103. Alpha plays no part, so see-through pixels have to go through Flat
// first.
bool Near(const QColor& a, const QColor& b, int tol = 3)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol && std::abs(a.blue() - b.blue()) <= tol;
}

class HelpOverlay : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
        OpenMainWindow();
        MAINTABITEM* tab = m_dlg->TabCtrl().GetShownItem();
        ASSERT_TRUE(tab);
        // The two names serve different ends: the caption names the folder the help pictures lie
        // in, the function code is the key under which the "seen" mark is stored.
        m_caption = tab->strCaption;
        m_code = tab->strFuncCode;
    }
    // The program folder's pictures become a folder of its own, so that the
    // test's help pictures do not land in the build's.
    fs::path HelpFolder(const CString& page)
    {
        const fs::path images = Path("images");
        // Only the first call in a test finds a link here. Later calls find the real folder and
        // merely add another page folder, which lets one test prepare several pages.
        if (fs::is_symlink(images)) {
            // The target has to be read before the link goes, for afterwards nothing tells where
            // the pictures were. Removing the link leaves the folder it points to as it was.
            const fs::path target = fs::read_symlink(images);
            fs::remove(images);
            fs::create_directory(images);
            for (const auto& e : fs::directory_iterator(target)) {
                // All but helpWnd can stay a link, since the tests write nothing there. helpWnd
                // becomes a real folder whose entries are linked one by one, so shared pictures
                // such as page.png are still found while new page folders are made inside the
                // test's own folder.
                if (e.path().filename() != "helpWnd") {
                    fs::create_directory_symlink(e.path(), images / e.path().filename());
                    continue;
                }
                fs::create_directory(images / "helpWnd");
                for (const auto& f : fs::directory_iterator(e.path())) fs::create_symlink(f.path(), images / "helpWnd" / f.path().filename());
            }
        }
        const fs::path folder = images / "helpWnd" / page.ToUtf8();
        fs::create_directories(folder);
        return folder;
    }
    // Page i: its top-left corner (where the overlay takes its grey) in one
    // colour, the rest in another.
    static QColor Corner(int i) { return QColor(40 + 15 * i, 60, 90); }
    // Page 0 is (250, 220, 30) and page 1 is (240, 220, 50), far enough apart for Near to tell
    // them. Page 11 reaches a blue of 250, so twelve pages are the limit: a thirteenth would ask
    // for 270, which is no valid colour.
    static QColor Body(int i) { return QColor(250 - 10 * i, 220, 30 + 20 * i); }
    void WritePages(const fs::path& folder, int count)
    {
        for (int i = 0; i < count; ++i) {
            // 880 by 620 is the full overlay of 880 by 650 less the 30 pixel bar below the page.
            QImage img(880, 620, QImage::Format_RGB32);
            img.fill(Body(i));
            for (int y = 0; y < 250; ++y)
                for (int x = 0; x < 200; ++x) img.setPixelColor(x, y, Corner(i));
            // The number has two digits and starts at 1, so sorting by name keeps the page order
            // beyond nine: p02.png comes before p10.png.
            char name[16];
            std::snprintf(name, sizeof name, "p%02d.png", i + 1);
            // The second page is a JPEG under a .png name: the content decides.
            ASSERT_TRUE(img.save(QString::fromStdString((folder / name).string()), i == 1 ? "JPG" : "PNG", 100));
        }
    }
    // A wrong dialog fails the test but does not stop it, because a fatal assertion cannot be used
    // in a function that returns a value. The caller gets null and must still end the dialog, or
    // the modal call that opened it would not return.
    CVelMainHelpDlg* Overlay(CDialog* d)
    {
        auto* help = dynamic_cast<CVelMainHelpDlg*>(d);
        EXPECT_TRUE(help) << "the help overlay shows";
        return help;
    }
    // The default is empty, which keeps three states apart: empty for a page never marked, "0"
    // after a reset and "1" once seen.
    CString HelpMark() { return CUtil::GetVelClientINIVal(L"HELPWNDCONFIG", m_code, L""); }

    CString m_caption;
    CString m_code;
};

TEST_F(HelpOverlay, PlacementInTheGivenRectangle)
{
    struct Case {
        CRect given, placed;
    };
    // In the first case 1000 by 600 is given: left is 100 + (1000 - 880) / 2 = 160 and top is 50 +
    // (600 - 650) / 2 = 25, so the result reaches 25 pixels above and below the given rectangle.
    const Case cases[] = {
        {CRect(100, 50, 1100, 650), CRect(160, 25, 1040, 675)}, // wider: 880 by 650 centred, even if higher
        {CRect(0, 30, 880, 620), CRect(0, 30, 880, 620)},       // the smallest main window: as given
        {CRect(10, 10, 890, 660), CRect(10, 10, 890, 660)},     // exactly 880 by 650
        {CRect(0, 0, 900, 700), CRect(10, 25, 890, 675)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.placed, CVelMainHelpDlg::FitRect(c.given)) << c.given.Width() << "x" << c.given.Height();
}

TEST_F(HelpOverlay, PagesTurnPaintAndCloseMarksThePageSeen)
{
    const fs::path folder = HelpFolder(m_caption);
    WritePages(folder, 12);
    // Both names sort before p01.png. If either were taken as a page it would push the first
    // picture from page 0, and the check for Body(0) would fail although the count stayed at nine.
    WriteFileBytes((folder / ".hidden.png").string(), "not a page");
    WriteFileBytes((folder / "notes.txt").string(), "not a page");

    // The dots picture is a grid of 13 pixel cells with one column for each page. Row 0 holds the
    // dots of the other pages and row 1 those of the current page.
    const QImage dots = SkinImage("/images/helpWnd/page.png");
    ASSERT_FALSE(dots.isNull());
    // This only queues the handler. It runs inside the IDC_MAIN_HELP message sent further down,
    // while the overlay is open, so everything it captures has to live until then.
    m_answers->Dialog([&](CDialog* d) {
        CVelMainHelpDlg* help = Overlay(d);
        if (!help) return d->EndDialog(IDCANCEL);
        EXPECT_EQ(9, help->PageCount()) << "only the first nine pictures";
        CRect main, me;
        m_dlg->GetWindowRect(&main);
        EXPECT_EQ(CRect(main.left, main.top + 30, main.right, main.bottom), help->PlacedRect());
        // (The test screen may be narrower than the overlay: the size shown is what is painted.)
        help->GetWindowRect(&me);

        // Painting: the page, its corner grey below it, the current page's dot.
        ASSERT_TRUE(PumpUntilSettled(help->m_hWnd));
        QImage img = Grab(help->m_hWnd);
        const CRect pic = help->PictureRect();
        // The page fills the overlay except for the lowest 30 pixels, the bar with the dots. The
        // grey sampled 3 pixels above the lower edge therefore comes from the bar and not from the
        // picture.
        EXPECT_EQ(CRect(0, 0, me.Width(), me.Height() - 30), pic);
        EXPECT_TRUE(Near(Body(0), img.pixelColor(pic.CenterPoint().x, pic.CenterPoint().y)));
        EXPECT_TRUE(Near(Corner(0), img.pixelColor(200, me.Height() - 3))) << "the bar below the page takes the page's grey";
        const CRect dot0 = help->DotRect(0), dot1 = help->DotRect(1);
        EXPECT_EQ(me.Height() - 22, dot0.top);
        // Adding 6 hits the middle of a 13 pixel cell. With page 0 current, dot 0 is compared with
        // (6, 19) in the dots picture and dot 1 with (19, 6).
        EXPECT_TRUE(Near(Flat(dots, 6, 13 + 6), img.pixelColor(dot0.left + 6, dot0.top + 6))) << "current page: row 1";
        EXPECT_TRUE(Near(Flat(dots, 13 + 6, 6), img.pixelColor(dot1.left + 6, dot1.top + 6))) << "other pages: row 0";

        // Turning: buttons, keys, clicks on the picture and on a dot.
        struct Step {
            const char* what;
            std::function<void()> act;
            int page;
        };
        // The steps build on each other: each starts on the page the one before it left, and the
        // number is the zero-based page expected afterwards. Next wraps from page 8 to 0, while
        // previous and arrow up stay on page 0, so the list cannot be reordered freely.
        const Step steps[] = {
            {"next button", [&] { Click(help->GetDlgItem(CVelMainHelpDlg::IDC_NEXT)->m_hWnd); }, 1},
            {"arrow right (press and release turn once)", [&] { KeyPress(help->m_hWnd, VK_RIGHT); }, 2},
            {"arrow down", [&] { KeyPress(help->m_hWnd, VK_DOWN); }, 3},
            {"arrow left", [&] { KeyPress(help->m_hWnd, VK_LEFT); }, 2},
            {"click on the picture", [&] { Click(help->m_hWnd, POINT{400, 300}); }, 3},
            {"click on the last dot", [&] { Click(help->m_hWnd, POINT{help->DotRect(8).left + 6, help->DotRect(8).top + 6}); }, 8},
            {"next on the last page", [&] { Click(help->GetDlgItem(CVelMainHelpDlg::IDC_NEXT)->m_hWnd); }, 0},
            {"previous on the first page", [&] { Click(help->GetDlgItem(CVelMainHelpDlg::IDC_PREV)->m_hWnd); }, 0},
            {"arrow up on the first page", [&] { KeyPress(help->m_hWnd, VK_UP); }, 0},
            {"Return is swallowed", [&] { KeyPress(help->m_hWnd, VK_RETURN); }, 0},
            {"previous button", [&] {
                 // The step before ended on page 0, where previous does nothing. The click on dot
                 // 4 first moves away from there, so that going back gives page 3.
                 Click(help->m_hWnd, POINT{help->DotRect(4).left + 6, help->DotRect(4).top + 6});
                 EXPECT_TRUE(PumpUntilSettled(help->m_hWnd));
                 Click(help->GetDlgItem(CVelMainHelpDlg::IDC_PREV)->m_hWnd);
             }, 3},
        };
        for (const Step& s : steps) {
            s.act();
            EXPECT_TRUE(PumpUntilSettled(help->m_hWnd));
            EXPECT_EQ(s.page, help->CurrentPage()) << s.what;
            // A key that closed the overlay would leave the page number unchanged, so the page
            // alone would not show that Return is swallowed.
            EXPECT_TRUE(help->IsWindowVisible()) << s.what;
        }
        // The JPEG page under its .png name shows too.
        Click(help->m_hWnd, POINT{help->DotRect(1).left + 6, help->DotRect(1).top + 6});
        ASSERT_TRUE(PumpUntilSettled(help->m_hWnd));
        ASSERT_EQ(1, help->CurrentPage());
        img = Grab(help->m_hWnd);
        // JPEG is lossy even at quality 100, so the colour may be off by up to 8 instead of the
        // usual 3.
        EXPECT_TRUE(Near(Body(1), img.pixelColor(pic.CenterPoint().x, pic.CenterPoint().y), 8));
        EXPECT_TRUE(Near(Flat(dots, 13 + 6, 13 + 6), img.pixelColor(help->DotRect(1).left + 6, help->DotRect(1).top + 6)));
        EXPECT_TRUE(GrabToPng(help->m_hWnd, OutputFolder() + "/help_overlay.png"));
        // Only the close button ends it (else this test would not return).
        Click(help->GetDlgItem(CVelMainHelpDlg::IDC_CLOSE)->m_hWnd);
    });
    // The handler has not run yet, so the page is still unmarked. The message on the next line
    // returns only when the overlay has closed.
    EXPECT_EQ(CString(), HelpMark());
    m_dlg->SendMessage(WM_COMMAND, IDC_MAIN_HELP, 0);
    EXPECT_EQ(CString(L"1"), HelpMark()) << "closed with OK";

    // Message 1558 resets the mark; Escape closes with OK and marks it again.
    EXPECT_EQ(1, m_dlg->SendMessage(WM_VEL_HELPRESET, 0, 0));
    EXPECT_EQ(CString(L"0"), HelpMark());
    m_answers->Dialog([&](CDialog* d) {
        if (!Overlay(d)) return d->EndDialog(IDCANCEL);
        KeyPress(d->m_hWnd, VK_ESCAPE);
    });
    // F1 reaches the same command through the main window's keys.
    MSG f1{m_dlg->m_hWnd, WM_KEYDOWN, VK_F1, 0, 0, {}};
    // The key goes straight into PreTranslateMessage, because a sent message would bypass the
    // message loop that normally calls it. The call returns after the queued handler has closed
    // the overlay with Escape.
    EXPECT_TRUE(m_dlg->PreTranslateMessage(&f1));
    EXPECT_EQ(CString(L"1"), HelpMark());
}

TEST_F(HelpOverlay, AnEmptyFolderMarksThePageAtOnce)
{
    // The folder exists but holds no picture. No dialog handler is queued here, as the page is
    // expected to be marked without an overlay.
    HelpFolder(m_caption);
    m_dlg->SendMessage(WM_COMMAND, IDC_MAIN_HELP, 0);
    EXPECT_EQ(CString(L"1"), HelpMark());
}

TEST_F(HelpOverlay, WithoutAFolderTheSupportPageOpensAndHelpIsNotInstalled)
{
    ProcessRecorder processes;
    // Installed is set to 1 first, so that the 0 read at the end can only come from the help
    // command. The table may have no help row, in which case the update changes nothing and the
    // later check is left out.
    CDBAdapter::GetInstance()->ExecDML(L"UPDATE S_VelApp SET Installed=1 WHERE AppCode='help'");
    const int rows = CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT COUNT(*) FROM S_VelApp WHERE AppCode='help'");
    m_dlg->SendMessage(WM_COMMAND, IDC_MAIN_HELP, 0);
    const std::vector<std::string> opened = processes.OpenedTargets();
    ASSERT_EQ(1u, opened.size());
    EXPECT_NE(std::string::npos, opened[0].find("/support/index.html"));
    if (rows > 0)
        EXPECT_EQ(0, CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT Installed FROM S_VelApp WHERE AppCode='help'"));
    // Opening the web page does not count as having seen the help, unlike the empty folder in the
    // test above.
    EXPECT_EQ(CString(), HelpMark());
}

TEST_F(HelpOverlay, TheReportCentresHelpIsThatOfTheReportItShows)
{
    ExecSql(L"UPDATE S_Func SET AppDllCode='VELTEST', Status=1 WHERE FuncCode='FRPTCENTER'");
    m_dlg->RefreshFuncMenu(FALSE);
    ASSERT_TRUE(m_dlg->OpenFunction(L"FRPTCENTER", 1));
    // The report centre names the report it shows through its item's caption.
    m_dlg->PluginItems().at(L"FRPTCENTER")->m_strCaption = L"FTEST01";
    // The folder goes by the report's caption and the mark by its code FTEST01. The report
    // centre's own code must stay unmarked, as otherwise one report's help would count for all of
    // them.
    WritePages(HelpFolder(L"测试一"), 2);
    m_answers->Dialog([&](CDialog* d) {
        if (CVelMainHelpDlg* help = Overlay(d)) EXPECT_EQ(2, help->PageCount()) << "the report's own help";
        d->EndDialog(IDOK);
    });
    m_dlg->SendMessage(WM_COMMAND, IDC_MAIN_HELP, 0);
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"HELPWNDCONFIG", L"FTEST01", L""));
    EXPECT_EQ(CString(), CUtil::GetVelClientINIVal(L"HELPWNDCONFIG", L"FRPTCENTER", L""));
}

TEST_F(HelpOverlay, TheSettingsPageHelpFollowsItsSelectedEntry)
{
    // The settings page's own entry decides which help shows.
    struct Case {
        const wchar_t* entry;
        const wchar_t* page;
    };
    const Case cases[] = {{L"YHZX01", L"公司信息"}, {L"SYSPARAM", L"系统参数"}, {L"QKSJ", L"清空数据"}};
    auto& makers = CVelMainDlg::BuiltinPages();
    // The lookup uses count because indexing the map would add an empty entry, and the cleanup
    // could then no longer tell whether a maker had been there.
    const bool hadMaker = makers.count(L"FXTSZ01") != 0;
    const auto oldMaker = hadMaker ? makers[L"FXTSZ01"] : CVelMainDlg::PageMaker();
    makers[L"FXTSZ01"] = [](CVelMainDlg* main) -> CWnd* {
        auto* w = new CWnd;
        w->Create(nullptr, L"settings", WS_CHILD, CRect(0, 0, 10, 10), main, 4242);
        return w;
    };
    // The stand-in page is no settings dialog: the real page's selector must not see it.
    const auto oldSelector = CVelMainDlg::SettingsPageSelector();
    const auto oldEntry = SettingsSelectedEntry();
    CVelMainDlg::SettingsPageSelector() = nullptr;
    CString entry;
    // The lambda holds entry by reference, so assigning it in the loop is enough to change the
    // selection. It must be replaced again before entry goes out of scope.
    SettingsSelectedEntry() = [&](CWnd*) { return entry; };
    m_dlg->OpenFunction(L"FXTSZ01", 1);
    for (const Case& c : cases) {
        entry = c.entry;
        WritePages(HelpFolder(c.page), 1);
        CString shownFolder;
        m_answers->Dialog([&](CDialog* d) {
            if (CVelMainHelpDlg* help = Overlay(d)) EXPECT_EQ(1, help->PageCount()) << c.entry;
            d->EndDialog(IDOK);
        });
        m_dlg->SendMessage(WM_COMMAND, IDC_MAIN_HELP, 0);
        // The page count is checked inside the handler, which would go unnoticed if no overlay
        // opened. An empty queue proves that the handler ran.
        EXPECT_EQ(0u, m_answers->Pending()) << c.entry;
    }
    // These hooks are static and shared by every test in the process, so they are put back as
    // found. A maker that was not there before is erased rather than left pointing to this test's
    // page.
    SettingsSelectedEntry() = oldEntry;
    CVelMainDlg::SettingsPageSelector() = oldSelector;
    if (hadMaker) makers[L"FXTSZ01"] = oldMaker;
    else makers.erase(L"FXTSZ01");
}

TEST_F(HelpOverlay, ModuleButtonsShowTheBandBehindTheirCaptions)
{
    ASSERT_TRUE(PumpUntilSettled(m_dlg->m_hWnd));
    const QImage img = Grab(m_dlg->m_hWnd);
    const auto& buttons = m_dlg->ModuleButtons();
    ASSERT_GE(buttons.size(), 2u);
    CRect last;
    // The area right of the last button shows the bare band and serves as the reference. Button
    // rectangles come in screen coordinates and have to be converted before they can index the
    // grabbed image.
    buttons.back()->pBtn->GetWindowRect(&last);
    m_dlg->ScreenToClient(&last);
    // The band right of the last button, at each button's height.
    for (size_t i = 0; i < buttons.size(); ++i) {
        CVelToolRadio* b = buttons[i]->pBtn;
        if (b->GetRadioCheck()) continue; // the chosen one wears its plate
        CRect rc;
        b->GetWindowRect(&rc);
        m_dlg->ScreenToClient(&rc);
        for (int y : {rc.top + 3, rc.bottom - 3})
            EXPECT_EQ(img.pixelColor(last.right + 20, y), img.pixelColor(rc.left + 3, y)) << "button " << i << " at y " << y;
        // The white caption stands out from what is behind it.
        int white = 0;
        // Captions are looked for from 49 pixels below the button's top. More than 10 pixels
        // lighter than 230 must be found, and the band check below rules out that a light
        // background supplied them.
        for (int y = rc.top + 49; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                if (img.pixelColor(x, y).lightness() > 230) ++white;
        EXPECT_GT(white, 10) << "button " << i;
        const QColor band = img.pixelColor(last.right + 20, rc.bottom - 3);
        EXPECT_LT(band.lightness(), 160) << "the band is darker than the caption";
    }
}

TEST_F(HelpOverlay, TheLoadingPopUpsButtonsAreSkinned)
{
    struct Case {
        int form;
        bool usePc, minimize, bar;
    };
    for (const Case c : {Case{0, false, false, true}, Case{1, true, true, false}}) {
        CLoadingDlg loading(c.form, L"正在加载...");
        ASSERT_TRUE(loading.Create(m_dlg.get()));
        CRect rc;
        loading.GetClientRect(&rc);
        // The style bit is read instead of IsWindowVisible, which would also be false whenever the
        // pop-up itself is not shown.
        EXPECT_EQ(c.usePc, (loading.UsePcButton().GetStyle() & WS_VISIBLE) != 0) << c.form;
        EXPECT_EQ(c.minimize, (loading.MinimizeButton().GetStyle() & WS_VISIBLE) != 0) << c.form;
        EXPECT_EQ(c.bar, (loading.GetDlgItem(CLoadingDlg::IDC_PROGRESS)->GetStyle() & WS_VISIBLE) != 0) << c.form;
        EXPECT_TRUE(loading.UsePcButton().GetBackgroundImage(CVelBtn::STATE_NORMAL)) << "skinned";
        EXPECT_TRUE(loading.MinimizeButton().GetBackgroundImage(CVelBtn::STATE_HOVER)) << "skinned";
        CRect min;
        loading.MinimizeButton().GetWindowRect(&min);
        loading.ScreenToClient(&min);
        // The button is 31 by 23 pixels in the upper right corner of the client area. The place is
        // checked for both forms, even for form 0 where the button is hidden.
        EXPECT_EQ(CRect(rc.right - 31, rc.top, rc.right, rc.top + 23), min);
        if (c.form) {
            loading.ShowLoading(L"正在同步数据...");
            EXPECT_TRUE(PumpUntilSettled(loading.m_hWnd));
            EXPECT_TRUE(GrabToPng(loading.m_hWnd, OutputFolder() + "/loading_buttons.png"));
            // The minimise button minimises the pop-up.
            Click(loading.MinimizeButton().m_hWnd);
            EXPECT_TRUE(PumpUntil([&] { return loading.IsIconic() != 0; }));
            loading.HideLoading(0);
            EXPECT_TRUE(PumpUntilSettled(loading.m_hWnd));
        }
        loading.DestroyWindow();
    }
}

} // namespace
} // namespace vel::testing
