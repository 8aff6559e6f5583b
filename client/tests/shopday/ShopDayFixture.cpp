/*
 * Drives the shop program through its real windows for a test that plays a whole day on one
 * program folder. Set-up points the program at that folder, links or copies the build's files into
 * it and scripts the answers to dialogs; tear-down undoes this in a fixed order. Steps queue a
 * login, open the main window, then go from module button to tile to tab page, finding windows by
 * C++ class name and waiting until they are shown. Results are read from the shop database over a
 * separate read-only connection, so checks do not depend on what a window displays.
 */
#include "ShopDay.h"

#include "DBAdapter.h"
#include "ShellUi.h"
#include "Util.h"
#include "ProgramFolder.h"
#include "Registry.h"
#include "ToolBarClick.h"
#include "VelFuncItemWnd.h"
#include "VelGetSelData.h"
#include "VelSelectWnd.h"
#include "VelToolTips.h"
#include "VelImageMgr.h"
#include "admin/AdminUi.h"
#include "admin/AdminWindows.h"
#include "admin/LocalLogin.h"
#include "cloud/CloudHost.h"

#include <QGuiApplication>
#include <QString>
#include <QStyleHints>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <typeinfo>

namespace vel::testing::shopday {

namespace fs = std::filesystem;

namespace {

// The build's program folder: its plug-ins, pictures and templates.
std::string BuildBinFolder()
{
    // An unset variable becomes an empty string here; LinkBuildInto turns that into a test
    // failure.
    const char* bin = std::getenv("VEL_BIN_DIR");
    return bin ? bin : "";
}

// Links every entry of `from` into the folder `to` (made here), so that
// what the program writes there stays in the test's own folder; the entries
// named in `ownFolders` become folders of their own, linked one level down.
void LinkEntries(const fs::path& from, const fs::path& to, const std::vector<std::string>& ownFolders = {})
{
    // An existing target folder is fine, and entries already in it are kept, so linking twice into
    // one folder does no harm.
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
        const fs::path target = to / e.path().filename();
        // The link itself is checked, not what it points to: a dangling link still counts as
        // present, where a plain exists would miss it and the creation below would fail.
        if (fs::exists(fs::symlink_status(target))) continue;
        const std::string name = e.path().filename().string();
        // The inner call passes no names, so the splitting stops after one level: with "prod"
        // named, prod becomes a real folder, while the folders inside it become links. Plain files
        // are copied at both levels.
        if (std::find(ownFolders.begin(), ownFolders.end(), name) != ownFolders.end() && e.is_directory())
            LinkEntries(e.path(), target);
        else if (e.is_directory())
            fs::create_directory_symlink(e.path(), target);
        else
            fs::copy_file(e.path(), target);
    }
}

// The name from typeid is decorated in a way that depends on the compiler, hence the substring
// match. It also accepts longer names: "MainDlg" would match CVelMainDlg. A window with no
// permanent CWnd object never matches.
bool ClassNameHolds(HWND h, const char* className)
{
    const CWnd* w = CWnd::FromHandlePermanent(h);
    return w && std::string(typeid(*w).name()).find(className) != std::string::npos;
}

// Travels through the LPARAM of the enumeration callbacks; found stays null when nothing matched.
struct ShownSearch {
    const char* name;
    HWND found = nullptr;
};

// Returning FALSE ends the enumeration, so the first match in window order wins.
BOOL CALLBACK FindShownChild(HWND h, LPARAM lp)
{
    auto* s = reinterpret_cast<ShownSearch*>(lp);
    if (::IsWindowVisible(h) && ClassNameHolds(h, s->name)) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

// Tests a top-level window itself before its descendants. A hidden one is skipped together with
// everything below it.
BOOL CALLBACK FindShownTop(HWND h, LPARAM lp)
{
    auto* s = reinterpret_cast<ShownSearch*>(lp);
    if (!::IsWindowVisible(h)) return TRUE;
    if (ClassNameHolds(h, s->name)) {
        s->found = h;
        return FALSE;
    }
    ::EnumChildWindows(h, FindShownChild, lp);
    // The inner enumeration's own result is not used; found tells whether the outer one may stop
    // as well.
    return s->found ? FALSE : TRUE;
}

} // namespace

// With a given folder, as for a second PC run in a child process, the base set-up is skipped and
// the folder is taken as it stands. TearDown branches on the same condition, so the two must be
// changed together.
void ShopDayTest::SetUp()
{
    if (m_givenFolder.empty()) {
        ProgramFolderTest::SetUp();
    } else {
        m_folder = m_givenFolder;
        vel::SetProgramFolder(CString(m_folder));
        vel::SetRegistryFile(CString(Path("registry.json")));
    }
    EnsureApplication();
    // The day's copy written when the main window closes goes below a home
    // of the test's own.
    fs::create_directories(Path("home"));
    // An unset and an empty HOME are both remembered as empty, and TearDown unsets the variable in
    // either case.
    m_oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", Path("home").c_str(), 1);
    // A given folder is not linked here; whoever made it has to do that, as MakeSecondPcFolder
    // does with LinkBuildInto.
    if (m_givenFolder.empty()) LinkBuild();
    CVelImageMgr::DestroyInstance();
    // The selectors' lists are kept for the life of the process, read once
    // from its one database; a test before this one read them from its own.
    CVelGetSelData::ClearCustList();
    CVelGetSelData::ClearSupList();
    CVelGetSelData::ClearProdList();
    CVelGetSelData::ClearPurProdList();
    CVelGetSelData::ClearVipCard();
    // An installed program: the welcome page was seen, the sounds are there
    // (timer 5 then fetches no archive from the maker's server).
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SHOWWELCOME", L"0");
    fs::create_directories(Path("media"));
    WriteFileBytes(Path("media/newmsg.wav"), "RIFF");
    // These records belong to the process, not to the test. Without clearing them, a check of the
    // last tip could read one shown in an earlier test.
    vel::client::ShownToolTips().clear();
    vel::admin::ShownPopupTips().clear();
    // What the program's start installs before it makes the main window.
    m_hooks = std::make_unique<KeptMainHooks>();
    // Marks this process as the main program. The second PC's "pc2-join" command later publishes
    // "1" under the same name.
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
    vel::admin::InstallAdminWindows();
    vel::cloud::InstallCloudWindows();
    m_answers = std::make_unique<ScriptedAnswers>();
}

void ShopDayTest::LinkBuild() { LinkBuildInto(m_folder); }

void ShopDayTest::LinkBuildInto(const std::string& programFolder)
{
    const std::string bin = BuildBinFolder();
    // A failed assertion leaves only this function; a caller that must stop too wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(bin.empty()) << "VEL_BIN_DIR names the program folder of the build";
    const fs::path to(programFolder);
    // Plug-ins, skin and pictures are read only; the pictures' folders get
    // one level of their own, since product pictures are saved below them.
    LinkEntries(bin + "/Plugin", to / "Plugin");
    for (const char* folder : {"mainframe", "ImportTemplate"})
        if (fs::exists(bin + "/" + folder) && !fs::exists(fs::symlink_status(to / folder)))
            fs::create_directory_symlink(bin + "/" + folder, to / folder);
    if (fs::exists(bin + "/images")) LinkEntries(bin + "/images", to / "images", {"prod", "product"});
    // Report and print templates are written by the template designer and the
    // printouts: copied files, so nothing reaches the build.
    for (const char* folder : {"Report"})
        if (fs::exists(bin + "/" + folder) && !fs::exists(to / folder))
            fs::copy(bin + "/" + folder, to / folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// The order matters: windows go first, while the scripted answers, the hooks and the database
// adapter they may still use exist, and the program folder is given up last.
void ShopDayTest::TearDown()
{
    if (m_main) {
        // The window may be gone already while its object is still held, for instance after a step
        // that failed halfway.
        if (m_main->IsWindow()) m_main->DestroyWindow();
        m_main.reset();
    }
    // The handles are collected first and destroyed afterwards, so that the window list does not
    // change during its own enumeration.
    std::vector<HWND> tops;
    ::EnumWindows([](HWND h, LPARAM lp) {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&tops));
    // Destroying one window can take others with it, such as those it owns, so each handle is
    // tested again before use.
    for (HWND h : tops)
        if (::IsWindow(h)) ::DestroyWindow(h);
    Pump();
    // Runs what the steps registered through AtTearDown, in the order of registration. The second
    // PC's process and folder are dropped here.
    for (auto& cleanUp : m_atTearDown) cleanUp();
    m_atTearDown.clear();
    m_answers.reset();
    m_hooks.reset();
    CDBAdapter::DestroyInstance();
    CVelImageMgr::DestroyInstance();
    if (m_oldHome.empty()) ::unsetenv("HOME");
    else ::setenv("HOME", m_oldHome.c_str(), 1);
    // A given folder is left on disk, since it belongs to whoever made it; only the process-wide
    // folder and registry settings are reset.
    if (!m_givenFolder.empty()) {
        vel::ResetProgramFolder();
        vel::ResetRegistryFile();
        return;
    }
    ProgramFolderTest::TearDown();
}

// The login has to be queued with ExpectLogin beforehand, because the operator login opens while
// this method is still waiting. Returns null on failure. If the window was created but never
// became ready, m_main keeps it for TearDown to destroy.
CVelMainDlg* ShopDayTest::OpenMainWindow()
{
    if (m_main) {
        ADD_FAILURE() << "the main window is open already";
        return m_main.get();
    }
    m_main = std::make_unique<CVelMainDlg>(L"", nullptr);
    if (!m_main->Create(IDD_VELCLIENT_DIALOG, nullptr)) {
        ADD_FAILURE() << "the main window could not be made";
        m_main.reset();
        return nullptr;
    }
    // Showing it starts the operator login (timer 2), as the program's start does.
    m_main->ShowWindow(SW_SHOW);
    CVelMainDlg* main = m_main.get();
    // Both conditions are needed: the ready flag alone does not tell that the home tab exists.
    if (!PumpUntil([main] { return main->m_bReady != 0 && main->TabCtrl().GetHomeItem() != nullptr; }, 60000)) {
        ADD_FAILURE() << "the main window never became ready";
        return nullptr;
    }
    // A window can report ready and still be closed or hidden by the end of its start, so this is
    // checked separately.
    if (!main->IsWindow() || !main->IsWindowVisible()) {
        ADD_FAILURE() << "the main window ended at its start";
        return nullptr;
    }
    PumpUntilSettled(main->m_hWnd);
    return main;
}

// Does nothing when no main window is held. Otherwise it closes as a user would, waits until the
// window is hidden, and only then destroys the window and its object.
void ShopDayTest::CloseMainWindow()
{
    if (!m_main) return;
    CVelMainDlg* main = m_main.get();
    if (main->IsWindow()) {
        CWnd* close = main->GetDlgItem(IDC_MAIN_CLOSE);
        // A hidden button cannot be clicked, so its command is sent straight to the window
        // instead.
        if (close && close->IsWindowVisible()) Click(close->m_hWnd);
        else main->SendMessage(WM_COMMAND, IDC_MAIN_CLOSE, 0);
        EXPECT_TRUE(PumpUntil([main] { return !main->IsWindowVisible(); })) << "the close button left the main window open";
        main->DestroyWindow();
    }
    m_main.reset();
    Pump();
}

void ShopDayTest::ExpectLogin(const std::wstring& user, const std::wstring& password,
                              const std::function<void(CLocalLoginDlg&)>& before)
{
    AnswerLogin(user, password, before);
}

// The login answers are queued only after the old window is gone, so that a dialog raised while
// closing cannot use them up. The callback runs in the new login dialog before the right password
// is typed, which lets a test try a wrong one first.
CVelMainDlg* ShopDayTest::Restart(const std::wstring& user, const std::wstring& password,
                                  const std::function<void(CLocalLoginDlg&)>& wrongFirst)
{
    CloseMainWindow();
    AnswerLogin(user, password, wrongFirst);
    return OpenMainWindow();
}

void ShopDayTest::AnswerLogin(const std::wstring& user, const std::wstring& password,
                              const std::function<void(CLocalLoginDlg&)>& before)
{
    // The dark backdrop first: it opens the login dialog over itself.
    m_answers->Dialog([](CDialog* d) {
        EXPECT_NE(nullptr, dynamic_cast<CLocalLoginBg*>(d)) << "not the login's backdrop";
    });
    // Captured by value, because the answer runs when the dialog opens, long after this method has
    // returned.
    m_answers->Dialog([user, password, before](CDialog* d) {
        auto* login = dynamic_cast<CLocalLoginDlg*>(d);
        ASSERT_NE(nullptr, login) << "not the operator login";
        PumpUntilSettled(d->m_hWnd);
        // The operator is picked in the list with the keyboard, as the list
        // opens on the last one who logged in.
        CVelComboBox& users = login->UserList();
        // With nothing selected the text stays empty, which differs from the name of a real
        // operator and so starts the search below.
        const auto shown = [&users] {
            CString text;
            if (users.GetCurSel() >= 0) users.GetLBText(users.GetCurSel(), text);
            return std::wstring(text.GetString());
        };
        // Goes down for as many presses as there are entries, then up for as many. With three
        // operators, the last one shown and the first one wanted, three Down presses stay at the
        // end and two Up presses reach it, within the limit of six.
        for (int tries = 0; shown() != user && tries < 2 * users.GetCount(); ++tries)
            KeyPress(users.m_hWnd, tries < users.GetCount() ? VK_DOWN : VK_UP);
        EXPECT_EQ(user, shown()) << "the operator could not be chosen";
        if (before) before(*login);
        // The callback may have closed the dialog, and its controls must not be touched after
        // that.
        if (!::IsWindow(d->m_hWnd)) return;
        CVelEdit& edit = login->PasswordEdit();
        // Removes what an earlier attempt may have left in the box, as typing would add to it.
        edit.SetWindowText(L"");
        Click(edit.m_hWnd);
        TypeText(edit.m_hWnd, password);
        // A second click soon after another at the same place is a double click.
        Pump(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        Click(d->GetDlgItem(IDOK)->m_hWnd);
    });
}

void ShopDayTest::Settle() const
{
    if (!m_main || !m_main->IsWindow()) return;
    PumpUntilSettled(m_main->m_hWnd);
    // Where the focus went the toolkit follows a moment later. A focus it
    // never follows (a box hidden since, a page gone) may rightly leave the
    // wait unmet: it has a short bound of its own.
    constexpr int kFocusFollowMs = 2000;
    HWND focus = ::GetFocus();
    // Waits only for a visible focus inside the main window. The result is dropped on purpose, so
    // an unmet wait is no test failure.
    if (focus && ::IsWindowVisible(focus) && ::IsChild(m_main->m_hWnd, focus)) PumpUntilKeyboardAt(focus, kFocusFollowMs);
}

// Returns the module's page, or null after recording a failure, so callers must check it. Settling
// comes first so that the click does not land in a window still busy with the previous step.
HWND ShopDayTest::OpenModule(const wchar_t* moduleCode, const char* pageClass)
{
    Settle();
    CVelMainDlg* main = Main();
    if (!main) {
        ADD_FAILURE() << "no main window";
        return nullptr;
    }
    CVelToolRadio* button = nullptr;
    for (MODULEBTN* b : main->ModuleButtons())
        if (b->FuncCode == moduleCode) button = b->pBtn;
    if (!button) {
        ADD_FAILURE() << "no module button for " << CString(moduleCode).ToUtf8();
        return nullptr;
    }
    Click(button->m_hWnd);
    HWND page = nullptr;
    // The condition stores the page it finds, so the window is looked up once and no second search
    // can give another answer.
    if (!PumpUntil([&] { return (page = FindShown(pageClass, main->m_hWnd)) != nullptr; })) {
        ADD_FAILURE() << pageClass << " never showed after the module button " << CString(moduleCode).ToUtf8();
        return nullptr;
    }
    PumpUntilSettled(page);
    return page;
}

bool ShopDayTest::ClickTile(HWND modulePage, const wchar_t* tileCode)
{
    CVelFuncItemWnd* ring = nullptr;
    // Looks at direct children only and stops at the first one that is a tile window.
    for (HWND k = ::GetWindow(modulePage, GW_CHILD); k && !ring; k = ::GetWindow(k, GW_HWNDNEXT))
        ring = dynamic_cast<CVelFuncItemWnd*>(CWnd::FromHandlePermanent(k));
    if (!ring || !::IsWindowVisible(modulePage)) {
        ADD_FAILURE() << "no tiles shown on the module page";
        return false;
    }
    tagPLUGINFUNCITEM* tile = ring->GetItem(tileCode);
    if (!tile) {
        ADD_FAILURE() << "no tile " << CString(tileCode).ToUtf8() << " on the module page";
        return false;
    }
    Settle();
    // The click goes to the centre of the tile's rectangle, in the coordinates of the tile window
    // and not of the page.
    Click(ring->m_hWnd, POINT{tile->rcItem.CenterPoint().x, tile->rcItem.CenterPoint().y});
    return true;
}

// Relies on the tab being registered under the same code as the tile. The page must be both
// present and visible, as a tab can exist before its page is shown.
CWnd* ShopDayTest::OpenTile(HWND modulePage, const wchar_t* tileCode)
{
    CVelMainDlg* main = Main();
    if (!main || !ClickTile(modulePage, tileCode)) return nullptr;
    CWnd* page = nullptr;
    if (!PumpUntil([&] { return (page = main->TabCtrl().GetTabPage(tileCode)) != nullptr && page->IsWindowVisible(); })) {
        ADD_FAILURE() << "a click on the tile " << CString(tileCode).ToUtf8() << " opened nothing";
        return nullptr;
    }
    PumpUntilSettled(page->m_hWnd);
    return page;
}

CWnd* ShopDayTest::TabPage(const wchar_t* funcCode) const
{
    return m_main ? m_main->TabCtrl().GetTabPage(funcCode) : nullptr;
}

// The starting window itself counts as a match. Without one, all visible top-level windows and
// their descendants are searched.
HWND ShopDayTest::FindShown(const char* className, HWND under)
{
    ShownSearch s{className};
    if (under) {
        if (::IsWindowVisible(under) && ClassNameHolds(under, className)) return under;
        ::EnumChildWindows(under, FindShownChild, reinterpret_cast<LPARAM>(&s));
    } else {
        ::EnumWindows(FindShownTop, reinterpret_cast<LPARAM>(&s));
    }
    return s.found;
}

// On a timeout the failure names the missing window and null is returned; the test goes on, so the
// caller decides whether to stop.
HWND ShopDayTest::AwaitWindow(const char* className, const std::string& builtBy, HWND under)
{
    HWND found = nullptr;
    if (!PumpUntil([&] { return (found = FindShown(className, under)) != nullptr; })) Missing(className, builtBy);
    return found;
}

void ShopDayTest::Missing(const std::string& window, const std::string& builtBy)
{
    ADD_FAILURE() << "the window " << window << " is missing: it is built by the issue \"" << builtBy << "\"";
}

// An SQL NULL and an empty text both come back as an empty string. A refused query records a
// failure and gives no rows.
std::vector<std::vector<std::wstring>> ShopDayTest::Rows(const std::wstring& sql) const
{
    std::vector<std::vector<std::wstring>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Path("VelDB.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "the shop database could not be read: " << (db ? sqlite3_errmsg(db) : "");
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // as well; closing null is harmless.
        sqlite3_close(db);
        return rows;
    }
    // The program may be writing at the same moment; a locked database is retried for up to ten
    // seconds before the read gives up.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* st = nullptr;
    const std::string text = QString::fromStdWString(sql).toStdString();
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "query refused: " << text << ": " << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::wstring> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row.push_back(v ? QString::fromUtf8(v).toStdWString() : std::wstring());
            }
            rows.push_back(std::move(row));
        }
    }
    // The statement must be finalized before the connection is closed, or SQLite refuses the
    // close. After a refused query it is null, which is allowed.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

std::optional<std::wstring> ShopDayTest::Value(const std::wstring& sql) const
{
    const auto rows = Rows(sql);
    // No value means that no row came back. A row holding NULL gives an empty string instead, as
    // SELECT MAX(...) over an empty table does.
    if (rows.empty() || rows.front().empty()) return std::nullopt;
    return rows.front().front();
}

double ShopDayTest::Number(const std::wstring& sql) const
{
    const auto v = Value(sql);
    // A missing row, a NULL and a stored zero all give 0, so a test that has to tell them apart
    // uses Value.
    return v ? std::wcstod(v->c_str(), nullptr) : 0.0;
}

void ShopDayTest::TypeInto(HWND box, const std::wstring& text)
{
    Click(box);
    // Keys go to whatever holds the keyboard, so typing waits until the box really has it.
    EXPECT_TRUE(PumpUntilKeyboardAt(box)) << "the box " << ::GetDlgCtrlID(box) << " did not take the keyboard";
    ::SendMessage(box, EM_SETSEL, 0, -1);
    // Deletes the selected old content; with an empty text the box is simply left empty.
    KeyPress(box, VK_DELETE);
    if (!text.empty()) TypeText(box, text);
    Pump();
}

// A shown control of that id anywhere below the window (a page moves some of
// its controls into its grid).
HWND ShownBelow(HWND parent, UINT id)
{
    // The callback lambda cannot capture, since it must convert to a plain function pointer, so
    // the id and the result travel through the LPARAM.
    struct Search {
        UINT id;
        HWND found = nullptr;
    } s{id};
    ::EnumChildWindows(
        parent,
        [](HWND h, LPARAM lp) {
            auto* s = reinterpret_cast<Search*>(lp);
            // Hidden controls with the same id are passed over. Unlike GetDlgItem, the enumeration
            // also reaches controls nested below other children.
            if (static_cast<UINT>(::GetDlgCtrlID(h)) == s->id && ::IsWindowVisible(h)) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

void ShopDayTest::ClickTool(HWND window, UINT barId, int buttonId)
{
    // The bar has to be a direct child of the window; a missing control and one of another class
    // end in the same failure.
    auto* bar = dynamic_cast<CVelToolBar*>(CWnd::FromHandlePermanent(::GetDlgItem(window, static_cast<int>(barId))));
    if (!bar) {
        ADD_FAILURE() << "no tool bar " << barId;
        return;
    }
    ClickToolButton(*bar, buttonId);
}

void ShopDayTest::Pick(HWND selector, const wchar_t* firstField)
{
    auto* sel = dynamic_cast<CVelSelectWnd*>(CWnd::FromHandlePermanent(selector));
    if (!sel) {
        ADD_FAILURE() << "no selector to pick " << CString(firstField).ToUtf8() << " in";
        return;
    }
    sel->SetSelItemWithSelOK(firstField, 0);
    // The selector takes the focus back a moment after a pick.
    EXPECT_TRUE(PumpUntilSettled(sel->m_hWnd));
}

std::wstring ShopDayTest::Money(double amount)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%.2f", amount);
    std::wstring s = text;
    // Trailing zeros and a bare point are not typed.
    while (!s.empty() && s.back() == L'0') s.pop_back();
    if (!s.empty() && s.back() == L'.') s.pop_back();
    return s;
}

CString ShopDayTest::LastToolTip()
{
    // Empty when no tool tip object exists, which is also the state ForgetToolTip leaves behind.
    // Calling that before an action keeps an older tip from being taken for a new one.
    return CVelToolTips::GetInstance() ? CVelToolTips::GetInstance()->GetText() : CString();
}

void ShopDayTest::ForgetToolTip() { CVelToolTips::DestroyInstance(); }

void ShopDayTest::Picture(HWND hWnd, const std::string& name)
{
    EXPECT_TRUE(GrabToPng(hWnd, OutputFolder() + "/shopday_" + name + ".png")) << name;
}

} // namespace vel::testing::shopday
