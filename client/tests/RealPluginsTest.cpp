// The main window over the program folder's own plug-ins, as a shop starts
// it: the customer module's page shows in the content area, and the window
// and the page lay out without one control over another.
#include "ShellFixture.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "SysWelcomeDlg.h"
#include "UiQt.h"
#include "VelFuncItemWnd.h"
#include "VelEdit.h"
#include "VelGetSelData.h"
#include "VelMainBLL.h"
#include "ShellUi.h"
#include "VelPopupBtn.h"
#include "admin/AdminWindows.h"
#include "admin/FuncSetDlgs.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <filesystem>
#include <map>
#include <set>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

class RealPluginsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin) << "VEL_BIN_DIR names the program folder of the build";
        for (const auto& e : fs::directory_iterator(std::string(bin) + "/Plugin"))
            if (!fs::exists(Path("Plugin") + "/" + e.path().filename().string()))
                fs::create_directory_symlink(e.path(), Path("Plugin") + "/" + e.path().filename().string());
        if (fs::exists(std::string(bin) + "/Report")) fs::create_directory_symlink(std::string(bin) + "/Report", Path("Report"));
        CDBAdapter* db = CDBAdapter::GetInstance();
        CDBStartupHooks hooks;
        hooks.runRepairs = [] { CVelMainBLL::RunDataRepairs(); };
        db->StartUpDatabase(hooks);
        CDBAdapter::DestroyInstance();
    }
};

// A visible window of the content area whose class is the named plug-in page.
HWND ContentPage(CVelMainDlg* main, const char* className = "CCustomerMainDlg")
{
    struct Search {
        const char* name;
        HWND found = nullptr;
    } search{className};
    ::EnumChildWindows(main->m_hWnd, [](HWND h, LPARAM lp) {
        auto* s = reinterpret_cast<Search*>(lp);
        const CWnd* w = CWnd::FromHandlePermanent(h);
        if (w && ::IsWindowVisible(h) && std::string(typeid(*w).name()).find(s->name) != std::string::npos) {
            s->found = h;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(RealPluginsTest, TheCustomerPageShowsInTheMainWindowAndNothingOverlaps)
{
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    HWND page = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (page = ContentPage(main)) != nullptr; }))
        << "the customer module's page never showed";
    ASSERT_TRUE(PumpUntilSettled(page));
    RECT r{};
    main->GetWindowRect(&r);
    EXPECT_GE(r.right - r.left, 880);
    EXPECT_GE(r.bottom - r.top, 620);
    for (const std::string& line : OverlappingControls(main->m_hWnd)) ADD_FAILURE() << line;
    EXPECT_TRUE(GrabToPng(main->m_hWnd, OutputFolder() + "/docs/main_window.png"));
}

TEST_F(RealPluginsTest, TheFeedbackButtonOpensTheFeedbackForm)
{
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(PumpUntil([&] { return ContentPage(main) != nullptr; }, 20000)) << "the main window never settled";
    CWnd* button = main->GetDlgItem(IDC_MAIN_FEEDBACK);
    ASSERT_NE(nullptr, button);
    Click(button->GetSafeHwnd());
    HWND form = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (form = ContentPage(main, "CFeedBackDlg")) != nullptr; }, 20000))
        << "the feedback form never showed";
    // Its opinion, contact and submit controls are there.
    for (int id : {1000, 1001, 1005}) EXPECT_NE(nullptr, ::GetDlgItem(form, id)) << id;
}

// A module's home page as the user finds it: the module button's click
// shows it, and the page (not the main window under it) is what lies at its
// middle, paints its tiles and takes a click on one.
struct ModulePageCase {
    const wchar_t* module;     // the module button's function
    const char* pageClass;
    const wchar_t* tile;       // a tile of the page that opens a page of its own
};

const ModulePageCase kModulePages[] = {
    {L"FKHGL01", "CCustomerMainDlg", L"FKHGLLB01"}, {L"FGYSGL01", "CSuppMainDlg", L"FGYSLB01"},
    {L"FKCGL01", "CProductMainDlg", L"FHPLB01"},    {L"FZHZJ01", "CAccountMainDlg", L"FZHGL01"},
    {L"FYGGL01", "CEmpMainDlg", L"FYGLB01"},
};

CVelToolRadio* ModuleButtonOf(CVelMainDlg* main, const wchar_t* code)
{
    for (MODULEBTN* b : main->ModuleButtons())
        if (b->FuncCode == code) return b->pBtn;
    return nullptr;
}

HWND OpenModuleByClick(CVelMainDlg* main, const ModulePageCase& c)
{
    CVelToolRadio* button = ModuleButtonOf(main, c.module);
    if (!button) {
        ADD_FAILURE() << "no module button for " << CString(c.module).ToUtf8();
        return nullptr;
    }
    Click(button->m_hWnd);
    HWND page = nullptr;
    if (!PumpUntil([&] { return (page = ContentPage(main, c.pageClass)) != nullptr; }, 20000)) {
        ADD_FAILURE() << c.pageClass << " never showed";
        return nullptr;
    }
    EXPECT_TRUE(PumpUntilSettled(page));
    return page;
}

// The page is a shown child of the main window that the pointer finds, its
// pixels are in the main window's picture, and a click on one of its tiles
// opens that tile's page.
void ExpectLivePage(CVelMainDlg* main, HWND page, const ModulePageCase& c, const std::string& picture)
{
    SCOPED_TRACE(c.pageClass);
    ASSERT_TRUE(::IsWindow(page));
    EXPECT_TRUE(::IsWindowVisible(page)) << "the page was hidden";
    EXPECT_TRUE(::IsChild(main->m_hWnd, page));
    RECT pr{};
    ::GetWindowRect(page, &pr);
    const POINT middle{(pr.left + pr.right) / 2, (pr.top + pr.bottom) / 2};
    const HWND under = ::WindowFromPoint(middle);
    EXPECT_TRUE(under == page || ::IsChild(page, under)) << "the pointer finds another window over the page";

    // The main window's own picture shows the page's tiles, not the empty
    // content area (one colour) under it.
    const QImage img = Grab(main->m_hWnd);
    POINT origin{pr.left, pr.top};
    ::ScreenToClient(main->m_hWnd, &origin);
    std::set<QRgb> colours;
    for (int y = origin.y; y < origin.y + (pr.bottom - pr.top) && y < img.height(); y += 7)
        for (int x = origin.x; x < origin.x + (pr.right - pr.left) && x < img.width(); x += 7)
            colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << "the page's area is blank";
    GrabToPng(main->m_hWnd, OutputFolder() + "/" + picture);

    CVelFuncItemWnd* ring = nullptr;
    for (HWND k = ::GetWindow(page, GW_CHILD); k && !ring; k = ::GetWindow(k, GW_HWNDNEXT))
        ring = dynamic_cast<CVelFuncItemWnd*>(CWnd::FromHandlePermanent(k));
    ASSERT_NE(nullptr, ring) << "no tiles on the page";
    tagPLUGINFUNCITEM* tile = ring->GetItem(c.tile);
    ASSERT_NE(nullptr, tile) << CString(c.tile).ToUtf8();
    EXPECT_EQ(nullptr, main->TabCtrl().GetTabPage(c.tile));
    Click(ring->m_hWnd, POINT{tile->rcItem.CenterPoint().x, tile->rcItem.CenterPoint().y});
    EXPECT_TRUE(PumpUntil([&] { return main->TabCtrl().GetTabPage(c.tile) != nullptr; }, 20000))
        << "a click on the tile " << CString(c.tile).ToUtf8() << " opened nothing";
}

// Escape and Return on a module's home page leave it where it is: the page
// is no dialog of its own that they could end (the keys used to hide the
// product page, leaving the content area blank until the program restarted).
TEST_F(RealPluginsTest, EscapeAndReturnLeaveEveryModulePageShown)
{
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(PumpUntil([&] { return ContentPage(main) != nullptr; }, 20000)) << "the main window never settled";
    for (const ModulePageCase& c : kModulePages) {
        SCOPED_TRACE(c.pageClass);
        const HWND page = OpenModuleByClick(main, c);
        ASSERT_NE(nullptr, page);
        for (int vk : {VK_ESCAPE, VK_RETURN}) {
            // The key goes where the user's keyboard is: into the page.
            KeyPress(page, vk);
            ASSERT_TRUE(::IsWindow(page));
            ASSERT_TRUE(PumpUntilSettled(main->m_hWnd));
            EXPECT_TRUE(::IsWindowVisible(page)) << "hidden by key " << vk;
        }
        ExpectLivePage(main, page, c, std::string("module_page_after_keys_") + c.pageClass + ".png");
        // The page the tile opened takes Escape as well.
        CWnd* opened = main->TabCtrl().GetTabPage(c.tile);
        ASSERT_NE(nullptr, opened);
        ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(opened->m_hWnd) != FALSE; }));
        HWND key = ::GetFocus();
        if (!key || (key != opened->m_hWnd && !::IsChild(opened->m_hWnd, key))) key = opened->m_hWnd;
        KeyPress(key, VK_ESCAPE);
        ASSERT_TRUE(PumpUntilSettled(main->m_hWnd));
        EXPECT_TRUE(::IsWindowVisible(opened->m_hWnd)) << CString(c.tile).ToUtf8() << " hidden by Escape";
    }
}

// The class of the page the main window shows under a function's tab.
std::string PageClass(CVelMainDlg* main, const wchar_t* code)
{
    CWnd* page = main->TabCtrl().GetTabPage(code);
    return page ? typeid(*page).name() : std::string();
}

// The shown floating record button of that caption.
HWND RecordButton(const wchar_t* caption)
{
    struct Search {
        const wchar_t* caption;
        HWND found = nullptr;
    } search{caption};
    ::EnumWindows([](HWND h, LPARAM lp) {
        auto* s = reinterpret_cast<Search*>(lp);
        auto* btn = dynamic_cast<CVelPopupBtn*>(CWnd::FromHandlePermanent(h));
        if (btn && ::IsWindowVisible(h) && btn->GetBtnText() == s->caption) {
            s->found = h;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A new shop has the service pages off; switched on in the function set-up
// with clicks, their tile opens the service items, every customer opener
// opens the service shop's card, and the card's record buttons open their
// pages. A code no function row has says so.
TEST_F(RealPluginsTest, ServiceShopPagesSwitchedOnOpenFromTheTileAndTheServiceCard)
{
    KeptMainHooks kept;
    // The built-in pages are process-wide too: later tests find them as before.
    struct KeptPages {
        std::map<CString, CVelMainDlg::PageMaker> pages = CVelMainDlg::BuiltinPages();
        ~KeptPages() { CVelMainDlg::BuiltinPages() = pages; }
    } keptPages;
    vel::admin::InstallAdminWindows();
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(PumpUntil([&] { return ContentPage(main) != nullptr; }, 20000)) << "the main window never settled";
    auto style = [](const wchar_t* code) {
        CString sql;
        sql.Format(L"SELECT IFNULL((SELECT FuncStyle FROM S_Func WHERE FuncCode='%s'),-9)", code);
        return CDBAdapter::GetInstance()->ExecForScalarInt(sql);
    };
    for (const wchar_t* code : {L"FFWXM", L"FFWJL", L"FHFJL", L"FKKJL"}) EXPECT_EQ(style(code), 0) << CString(code).ToUtf8();

    // Off, the customer openers open the ordinary card.
    main->OnPluginCommand(100, reinterpret_cast<INT_PTR>(L"FKHGLXZ01"), 0, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return main->TabCtrl().GetTabPage(L"FKHGLXZ01") != nullptr; }, 20000));
    EXPECT_EQ(nullptr, main->TabCtrl().GetTabPage(L"FKHGLXZ02"));
    main->SendMessage(WM_VEL_CLOSEFUNCTAB, reinterpret_cast<WPARAM>(L"FKHGLXZ01"), 0);
    Pump();

    // The function set-up of the customer module offers the four pages, off.
    main->OnPluginCommand(108, reinterpret_cast<INT_PTR>(L"FKHGL01"), 0, 0, 0);
    Pump();
    CFuncSetDlg* setup = CFuncSetDlg::Current();
    ASSERT_NE(setup, nullptr);
    auto rowOf = [&](const wchar_t* code) {
        for (int i = 0; i < setup->List().GetItemCount(); ++i)
            if (setup->List().GetItemText(i, 6) == code) return i;
        return -1;
    };
    for (const wchar_t* code : {L"FFWXM", L"FFWJL", L"FHFJL", L"FKKJL"}) {
        const int row = rowOf(code);
        ASSERT_GE(row, 0) << CString(code).ToUtf8();
        EXPECT_EQ(setup->List().GetItemText(row, 2), CString(L"该功能已经停用"));
    }
    EXPECT_LT(rowOf(L"FKHGLXZ02"), 0) << "the card is no page of its own";
    for (const wchar_t* code : {L"FFWXM", L"FKKJL"}) {
        m_answers->Menu(CFuncSetDlg::CMD_MAIN);
        const int row = rowOf(code);
        setup->List().EnsureVisible(row, FALSE);
        CRect cell;
        setup->List().GetSubItemRect(row, 3, LVIR_BOUNDS, cell);
        Click(setup->List().GetSafeHwnd(), POINT{cell.CenterPoint().x, cell.CenterPoint().y});
        Pump();
        EXPECT_EQ(style(code), 2) << CString(code).ToUtf8();
    }
    GrabToPng(setup->GetSafeHwnd(), OutputFolder() + "/service_shop_func_set.png");
    Click(setup->GetDlgItem(CFuncSetDlg::IDC_X)->GetSafeHwnd());
    Pump();

    // The module's page shows the service items' tile; a click opens the page.
    const ModulePageCase servicePage{L"FKHGL01", "CCustomerMainDlg", L"FFWXM"};
    const HWND page = OpenModuleByClick(main, servicePage);
    ASSERT_NE(nullptr, page);
    ExpectLivePage(main, page, servicePage, "service_shop_tile.png");
    EXPECT_NE(PageClass(main, L"FFWXM").find("CServicesListDlg"), std::string::npos) << PageClass(main, L"FFWXM");

    // On, the openers open the service shop's card.
    main->OnPluginCommand(100, reinterpret_cast<INT_PTR>(L"FKHGLXZ01"), 0, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return main->TabCtrl().GetTabPage(L"FKHGLXZ02") != nullptr; }, 20000));
    EXPECT_NE(PageClass(main, L"FKHGLXZ02").find("CCustEditDlgMer"), std::string::npos);
    EXPECT_EQ(nullptr, main->TabCtrl().GetTabPage(L"FKHGLXZ01"));
    CWnd* card = main->TabCtrl().GetTabPage(L"FKHGLXZ02");
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(card->m_hWnd) != FALSE; }));
    GrabToPng(main->m_hWnd, OutputFolder() + "/service_shop_card.png");
    struct Record {
        const wchar_t* button;
        const wchar_t* code;
        const char* pageClass;
    };
    const Record records[] = {{L"客户开卡记录", L"FKKJL", "CCustNewCardList"},
                              {L"客户护理记录", L"FFWJL", "CCSRecordListDlg"},
                              {L"客户回访记录", L"FHFJL", "CCallBackListDlg"}};
    for (const Record& r : records) {
        SCOPED_TRACE(CString(r.code).ToUtf8());
        main->TabCtrl().ActivateTab(L"新建客户");
        Pump();
        HWND button = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (button = RecordButton(r.button)) != nullptr; }));
        ASSERT_NE(nullptr, button);
        Click(button);
        ASSERT_TRUE(PumpUntil([&] { return main->TabCtrl().GetTabPage(r.code) != nullptr; }, 20000))
            << "the card's button opened nothing";
        EXPECT_NE(PageClass(main, r.code).find(r.pageClass), std::string::npos) << PageClass(main, r.code);
    }

    // A code without a function row says so.
    vel::client::ShownToolTips().clear();
    main->OnPluginCommand(100, reinterpret_cast<INT_PTR>(L"FNOSUCH"), 0, 0, 0);
    Pump();
    EXPECT_EQ(nullptr, main->TabCtrl().GetTabPage(L"FNOSUCH"));
    ASSERT_FALSE(vel::client::ShownToolTips().empty());
    EXPECT_EQ(vel::client::ShownToolTips().back(), CString(L"[FNOSUCH]功能正在开发中..."));
}

// Another program (an accessibility tool, a remote desktop, xdotool's
// --window) may send a key press straight to the welcome page's window, the
// page closes on it and the key's release never comes: the windowing system
// then repeats the held key to the window with the keyboard. The product
// page opened after it stays a live page.
TEST_F(RealPluginsTest, AnEscapeSentToTheWelcomePageAndNeverReleasedLeavesTheProductPageLive)
{
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(PumpUntil([&] { return ContentPage(main) != nullptr; }, 20000)) << "the main window never settled";
    bool welcomed = false;
    m_answers->Dialog([&](CDialog* d) {
        welcomed = dynamic_cast<CSysWelcomeDlg*>(d) != nullptr;
        QWidget* top = vel::ui::WindowWidget(d->m_hWnd);
        ASSERT_NE(nullptr, top);
        if (!top->windowHandle()) top->winId();
        // To the page's window itself, not through the keyboard focus.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1B)));
        QCoreApplication::sendEvent(top->windowHandle(), &press);
    });
    main->SendMessage(WM_COMMAND, ID_SYS_WELCOME, 0);
    ASSERT_TRUE(welcomed) << "the welcome page did not show";
    EXPECT_FALSE(::IsWindow(::FindWindow(nullptr, L"欢迎使用Brenmora！"))) << "the sent Escape did not close it";
    EXPECT_LT(::GetKeyState(VK_ESCAPE), 0) << "the key is still held: its release never came";

    const ModulePageCase& product = kModulePages[2];
    const HWND page = OpenModuleByClick(main, product);
    ASSERT_NE(nullptr, page);
    // The held key's repeats, as the windowing system sends them to the
    // window with the keyboard (the page took it when it showed).
    ::SetFocus(page);
    QWidget* top = vel::ui::WindowWidget(main->m_hWnd);
    ASSERT_NE(nullptr, top);
    if (!top->windowHandle()) top->winId();
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1B)), true);
        QCoreApplication::sendEvent(top->windowHandle(), &repeat);
        Pump();
        ASSERT_TRUE(::IsWindow(page));
    }
    ASSERT_TRUE(PumpUntilSettled(main->m_hWnd));
    ExpectLivePage(main, page, product, "product_page_after_sent_escape.png");
}

// The tool bar of a page, and a click on its button of that command.
void ClickToolButton(HWND page, int command)
{
    CVelToolBar* bar = nullptr;
    ::EnumChildWindows(page, [](HWND h, LPARAM lp) {
        auto** found = reinterpret_cast<CVelToolBar**>(lp);
        if (auto* b = dynamic_cast<CVelToolBar*>(CWnd::FromHandlePermanent(h)); b && ::IsWindowVisible(h)) {
            *found = b;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&bar));
    ASSERT_NE(nullptr, bar) << "no tool bar on the page";
    ASSERT_TRUE(PumpUntilSettled(bar->m_hWnd));
    for (int i = 0; i < bar->GetItemCount(); ++i)
        if (bar->GetItem(i).nID == command) {
            const CRect rc = bar->GetItem(i).rcItem;
            ASSERT_FALSE(rc.IsRectEmpty()) << command;
            MouseAway();
            Click(bar->m_hWnd, rc.CenterPoint());
            return;
        }
    ADD_FAILURE() << "no button " << command;
}

// 记沟通 reached in the main window (客户, then 沟通管理 and its 记沟通),
// then typed into with the keyboard and the mouse: the customer box lists the
// customer typed, and the first click into the content takes the keyboard
// there.
TEST_F(RealPluginsTest, TheCommunicationRecordListsATypedCustomerAndTakesTheFirstClickIntoItsContent)
{
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(PumpUntil([&] { return ContentPage(main) != nullptr; }, 20000)) << "the main window never settled";
    CDBAdapter::GetInstance()->ExecBound(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,IsDelete,IsDisable) "
                                         L"VALUES (1,?,?,?,0,0)",
                                         {L"C9", L"乙店", L"yd"});
    CVelGetSelData::ClearCustList();
    const HWND custPage = OpenModuleByClick(main, kModulePages[0]);
    ASSERT_NE(nullptr, custPage);
    ExpectLivePage(main, custPage, kModulePages[0], "customer_page_for_care.png");
    // The customer list's 沟通管理 comes to the main window as this.
    main->OpenFunction(L"FKHGTGL", 1);
    CWnd* care = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (care = main->TabCtrl().GetTabPage(L"FKHGTGL")) && care->IsWindowVisible(); }, 20000))
        << "沟通管理 never showed";
    bool opened = false, listed = false;
    CString cust, content, contact;
    m_answers->Dialog([&](CDialog* d) {
        opened = true;
        CVelSelectWnd* sel = nullptr;
        for (CWnd* k = d->GetWindow(GW_CHILD); k && !sel; k = k->GetWindow(GW_HWNDNEXT))
            sel = dynamic_cast<CVelSelectWnd*>(k);
        CVelEdit* box = sel ? &sel->GetEdit() : nullptr;
        auto* text = dynamic_cast<CVelEdit*>(d->GetDlgItem(2064));
        ASSERT_NE(nullptr, box);
        ASSERT_NE(nullptr, text);
        QWindow* win = vel::ui::WindowWidget(d->m_hWnd)->window()->windowHandle();
        ASSERT_NE(nullptr, win);
        Click(box->m_hWnd);
        QTest::keyClick(win, 'y');
        listed = PumpUntil([&] { return sel->GetDropWnd().IsWindowVisible() != FALSE; }, 2000);
        Click(text->m_hWnd);
        QTest::keyClick(win, 'x');
        CommitInput(L"谈价");
        cust = box->GetWindowStr();
        content = text->GetWindowStr();
        if (auto* who = dynamic_cast<CVelEdit*>(d->GetDlgItem(2003))) contact = who->GetWindowStr();
        GrabToPng(d->m_hWnd, OutputFolder() + "/communication_record_typed.png");
        d->EndDialog(IDCANCEL);
    });
    ClickToolButton(care->m_hWnd, 101);
    ASSERT_TRUE(PumpUntil([&] { return opened; }, 20000)) << "记沟通 never opened";
    EXPECT_TRUE(listed) << "typing a customer listed nothing";
    EXPECT_EQ(CString(L"y"), cust);
    EXPECT_EQ(CString(L"x谈价"), content);
    EXPECT_EQ(CString(), contact) << "typed text that names no customer is no pick";
}

} // namespace
} // namespace vel::testing
