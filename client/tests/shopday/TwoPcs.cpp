// Two PCs of the shop: the first PC (this process) logs in to the cloud
// account through the cloud login dialog, keeps the shop's name on the
// synchronisation settings page and sends its database as the shop's
// baseline with "立即同步"; a second program folder, a copy of that database,
// becomes an extension PC run by a child process of this program. Both
// synchronise through the stand-in packet service by the run page and by the
// main window's timed runs, with one upload cut off and one download refused
// on the way, and end the day holding the same bills, stock and balances.
#include "TwoPcs.h"

#include "../../../plugin/testhost/ToolBarClick.h"

#include "sync/DataDoSyncDlg.h"
#include "sync/DataSyncDlg.h"
#include "Encode.h"
#include "MainTabCtrl.h"
#include "Profile.h"
#include "ShellUi.h"
#include "StandInServer.h"
#include "Util.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelServerUrlEx.h"
#include "cloud/CloudLogin.h"

#include <QString>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace vel::testing::shopday {

namespace fs = std::filesystem;

// --- the shop's cloud account and its synchronisation ------------------------

namespace {

std::string TwoPcUtf8(const std::wstring& s) { return CString(s.c_str()).ToUtf8(); }

// The shop's world outside its PCs: the stand-in servers and the second PC.
struct TwoPcWorld {
    ~TwoPcWorld()
    {
        pc2.reset();
        if (!pc2Folder.empty()) RemoveTree(pc2Folder);
    }
    StandInServer server;
    std::string pc2Folder;
    std::unique_ptr<ShopDayChildProcess> pc2;
    std::string pc1Machine;
};

std::unique_ptr<TwoPcWorld>& TheTwoPcWorld()
{
    static std::unique_ptr<TwoPcWorld> world;
    return world;
}

// Every file below a folder of the program (the packets waiting there).
std::vector<std::string> TwoPcFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    if (fs::exists(folder, ec))
        for (const auto& e : fs::recursive_directory_iterator(folder, ec))
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
    return names;
}

std::vector<std::string> TwoPcPacketsIn(const std::string& folder)
{
    std::vector<std::string> out;
    for (const std::string& n : TwoPcFilesIn(folder))
        if (n.size() > 5 && n.substr(n.size() - 5) == ".json") out.push_back(n);
    return out;
}

// The lines of a program's log that tell of the synchronisation.
std::string TwoPcLogLines(const std::string& log)
{
    std::string out;
    const std::string text = CString(ReadTextFile(log).c_str()).ToUtf8();
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.find("Apply") != std::string::npos || line.find("同步") != std::string::npos ||
            line.find("上传") != std::string::npos || line.find("网络版") != std::string::npos ||
            line.find("DoWebUpdate") != std::string::npos)
            out += line + "\n";
        at = end + 1;
    }
    return out;
}

// The main window's and the pages' tool tips are recorded as shown.
CString TwoPcLastTip()
{
    const auto& tips = vel::client::ShownToolTips();
    return tips.empty() ? CString() : tips.back();
}

// The timed runs of a main window are fired by the test at the moments the
// scenario needs them (their periods are minutes): the timers a login or a
// start armed are taken away, so that no run starts on its own meanwhile.
void QuietTimedRuns(CVelMainDlg* main)
{
    Pump();
    for (UINT_PTR id : {1010, 1013, 1014, 1015, 1017, 1018}) main->KillTimer(id);
}

} // namespace

bool TwoPcRunIdle(CVelMainDlg* main)
{
    return main->m_bGroupRun1013.load() == 0 && main->m_bApplyAllowed.load() == 1 &&
           CUtil::GetMemoryValue(L"_CLIENT_UPDATE") != L"1" && main->IsWindowEnabled();
}

bool FireTimedRun(ShopDayTest& pc, int run)
{
    CVelMainDlg* main = pc.Main();
    if (!main) {
        ADD_FAILURE() << "no main window for the run " << run;
        return false;
    }
    pc.Settle();
    if (!PumpUntil([main] { return TwoPcRunIdle(main); }, 60000)) {
        ADD_FAILURE() << "another run kept the main window busy before " << run;
        return false;
    }
    bool done = false;
    if (run == 1016) {
        // The downloaded packets are applied when the user opens a module
        // (its button starts the application).
        if (!pc.OpenModule(L"FKHGL01", "CCustomerMainDlg")) return false;
        done = PumpUntil([&] { return TwoPcPacketsIn(pc.ProgramPath("CSDataDown")).empty() && TwoPcRunIdle(main); },
                         120000);
    } else {
        const size_t started = main->m_startedRuns.size();
        main->SendMessage(WM_TIMER, static_cast<WPARAM>(run), 0);
        done = main->m_startedRuns.size() > started &&
               PumpUntil([main] { return TwoPcRunIdle(main); }, 120000);
    }
    QuietTimedRuns(main);
    EXPECT_TRUE(done) << "the timed run " << run << " did not end";
    return done;
}

int StartedRuns(CVelMainDlg* main, int run)
{
    return static_cast<int>(std::count(main->m_startedRuns.begin(), main->m_startedRuns.end(), run));
}

bool AwaitUploadAfterSave(ShopDayTest& pc, int startedBefore)
{
    CVelMainDlg* main = pc.Main();
    // A save asks for run 1013 at once (its timer set to 100 ms).
    const bool done = main && PumpUntil([&] { return StartedRuns(main, 1013) > startedBefore && TwoPcRunIdle(main); },
                                        120000);
    EXPECT_TRUE(done) << "the save started no upload";
    if (main) QuietTimedRuns(main);
    return done;
}

// --- the pages, as a user uses them --------------------------------------------

void CloseTabOfFunction(ShopDayTest& pc, const wchar_t* funcCode)
{
    CVelMainDlg* main = pc.Main();
    pc.Settle();
    // A double click on its tab closes it.
    for (MAINTABITEM* t : main->TabCtrl().Tabs())
        if (t->strFuncCode == funcCode) {
            DoubleClick(main->TabCtrl().m_hWnd, t->rcItem.CenterPoint());
            break;
        }
    EXPECT_TRUE(PumpUntil([&] { return pc.TabPage(funcCode) == nullptr; }))
        << "the tab of " << CString(funcCode).ToUtf8() << " stayed open";
}

CDataSyncDlg* OpenSyncSettings(ShopDayTest& pc)
{
    const HWND page = pc.OpenModule(L"mob", "CDataSyncDlg");
    if (!page) {
        ShopDayTest::Missing("CDataSyncDlg (\"mob\")", "Synchronisation windows: the settings page and the clipboard");
        return nullptr;
    }
    return dynamic_cast<CDataSyncDlg*>(CWnd::FromHandlePermanent(page));
}

CDataDoSyncDlg* OpenRunPage(ShopDayTest& pc)
{
    CDataSyncDlg* settings = OpenSyncSettings(pc);
    if (!settings) return nullptr;
    // "立即同步" of the settings page opens the run page.
    Click(settings->GetDlgItem(CDataSyncDlg::IDC_SYNC)->GetSafeHwnd());
    CDataDoSyncDlg* page = nullptr;
    if (!PumpUntil([&] {
            page = dynamic_cast<CDataDoSyncDlg*>(pc.TabPage(L"SYNC"));
            return page && page->IsWindowVisible();
        })) {
        ShopDayTest::Missing("CDataDoSyncDlg (\"SYNC\")", "Synchronisation windows: the run page");
        return nullptr;
    }
    // The page lists the waiting packets a moment after it opens, and lays
    // its tool bar out when it paints.
    PumpUntilTimersFired(page->m_hWnd, {2});
    PumpUntil([&] {
        return page->ToolBar().GetItemCount() > 1 && !page->ToolBar().GetItem(1).rcItem.IsRectEmpty();
    });
    PumpUntilSettled(page->m_hWnd);
    return page;
}

std::wstring SyncNowOnRunPage(ShopDayTest& pc, const std::string& picture, const std::string& pictureBefore)
{
    CDataDoSyncDlg* page = OpenRunPage(pc);
    if (!page) return L"";
    CVelMainDlg* main = pc.Main();
    if (!pictureBefore.empty()) {
        // "检查数据" first: the other machines' packets downloaded and listed.
        const int checked = page->Finished();
        ClickToolButton(page->ToolBar(), CDataDoSyncDlg::TOOL_CHECK);
        EXPECT_TRUE(PumpUntil([&] { return page->Finished() > checked && !page->Transferring() && TwoPcRunIdle(main); },
                              120000))
            << "检查数据 never finished";
        PumpUntilSettled(page->m_hWnd);
        EXPECT_GT(page->List().GetItemCount(), 0) << "检查数据 listed nothing; the tip: " << TwoPcLastTip().ToUtf8();
        ShopDayTest::Picture(page->m_hWnd, pictureBefore);
    }
    const size_t tips = vel::client::ShownToolTips().size();
    const int before = page->Finished();
    ClickToolButton(page->ToolBar(), CDataDoSyncDlg::TOOL_SYNC);
    const bool finished = PumpUntil([&] { return page->Finished() > before && TwoPcRunIdle(main); }, 120000);
    EXPECT_TRUE(finished) << "立即同步 never finished";
    // It also applies what was downloaded: the application ends too.
    PumpUntil([&] { return TwoPcPacketsIn(pc.ProgramPath("CSDataDown")).empty() && TwoPcRunIdle(main); }, 120000);
    PumpUntilSettled(page->m_hWnd);
    if (!picture.empty()) ShopDayTest::Picture(page->m_hWnd, picture);
    const auto& shown = vel::client::ShownToolTips();
    const std::wstring tip = shown.size() > tips ? std::wstring(shown.back().GetString()) : L"";
    // The page is closed from its tab, as a user leaves it: the next visit
    // opens a new one (a page refuses a second 立即同步 for 30 seconds).
    CloseTabOfFunction(pc, L"SYNC");
    QuietTimedRuns(main);
    return tip;
}

// --- the two databases ---------------------------------------------------------

namespace {

std::vector<std::string> TwoPcQuery(const std::string& db, const char* sql)
{
    std::vector<std::string> rows;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot read " << db;
        sqlite3_close(h);
        return rows;
    }
    sqlite3_busy_timeout(h, 10000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(h);
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string line;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                line += (c ? "|" : "") + std::string(v ? v : "");
            }
            rows.push_back(line);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return rows;
}

} // namespace

std::map<std::string, std::vector<std::string>> ShopDump(const std::string& db)
{
    static const std::pair<const char*, const char*> kSections[] = {
        {"bills", "SELECT BillCode,CompanyName,printf('%.2f',BillAmount),printf('%.2f',GetAmount),"
                  "printf('%.2f',OweAmount) FROM T_Sale ORDER BY BillCode"},
        {"bill lines", "SELECT SaleBillCode,SaleContent,SaleItemID,printf('%.3f',SaleCount),printf('%.2f',SaleAmount) "
                       "FROM T_SaleList ORDER BY SaleBillCode,SaleContent,SaleItemID,SaleCount"},
        {"stock", "SELECT ProdName,printf('%.3f',CurStock) FROM T_Prod ORDER BY ProdName"},
        {"item stock", "SELECT P.ProdName,I.SKUVal,printf('%.3f',I.CurStock) FROM T_ProdItem I JOIN T_Prod P ON "
                       "P.ProdID=I.ProdID ORDER BY P.ProdName,I.SKUVal"},
        {"customers", "SELECT CustName,printf('%.2f',CurAmount) FROM T_Customer ORDER BY CustName"},
        {"accounts", "SELECT AccName,printf('%.2f',CurAmount) FROM T_Account ORDER BY AccName"},
        {"cards", "SELECT CardNo,printf('%.2f',LeaveAmount) FROM T_VipCard ORDER BY CardNo"},
        {"receipts", "SELECT FileKey,BillType,BillCode,CompanyName,printf('%.2f',RecAmount),printf('%.2f',OweAmount) "
                     "FROM T_ReceiptsMain ORDER BY FileKey"},
    };
    std::map<std::string, std::vector<std::string>> dump;
    for (const auto& [title, sql] : kSections) dump[title] = TwoPcQuery(db, sql);
    return dump;
}

// --- the steps -------------------------------------------------------------------

namespace {

// The shop's cloud account and the name its data is kept under.
constexpr const wchar_t* kCloudUser = L"wanglihua.shop";
constexpr const wchar_t* kCloudPassword = L"Cloud2026";
constexpr const wchar_t* kShopAlias = L"丽华百货";
// The second PC's machine number, as its installation keeps it.
constexpr const wchar_t* kPc2Machine = L"PC2EXTENSIONSHOP";

void TwoPcIni(const std::string& folder, const wchar_t* section, const wchar_t* key, const CString& value)
{
    ::WritePrivateProfileString(section, key, value, CString((folder + "/VelClient.ini").c_str()));
}

// The cloud login through the settings page's "[登录/注册]": the dialog in
// its login mode, the account and the password typed, OK.
void LogInToTheCloud(ShopDayTest& pc, CDataSyncDlg& settings)
{
    bool asked = false;
    pc.Answers().Dialog([&](CDialog* d) {
        asked = true;
        ASSERT_NE(nullptr, dynamic_cast<CCloudLogin*>(d)) << typeid(*d).name();
        PumpUntilSettled(d->m_hWnd);
        Click(d->GetDlgItem(CCloudLogin::IDC_LOGIN)->GetSafeHwnd());
        ShopDayTest::TypeInto(d->GetDlgItem(CCloudLogin::IDC_ACCOUNT)->GetSafeHwnd(), kCloudUser);
        ShopDayTest::TypeInto(d->GetDlgItem(CCloudLogin::IDC_PASSWORD)->GetSafeHwnd(), kCloudPassword);
        ShopDayTest::Picture(d->m_hWnd, "cloud_login");
        Click(d->GetDlgItem(IDOK)->GetSafeHwnd());
        Pump();
    });
    Click(settings.GetDlgItem(CDataSyncDlg::IDC_ACCOUNT)->GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return pc.Answers().Pending() == 0; })) << "the cloud login never opened";
    ASSERT_TRUE(asked);
    CString user, psw, shop;
    pc.Main()->CopyHostTexts(user, psw, shop);
    ASSERT_EQ(CString(kCloudUser), user) << "the login left no account; the tip: " << TwoPcLastTip().ToUtf8();
    CString shown;
    settings.GetDlgItem(CDataSyncDlg::IDC_ACCOUNT)->GetWindowText(shown);
    EXPECT_EQ(CString(kCloudUser), shown) << "the settings page does not show the account";
}

void KeepShopName(ShopDayTest&, CDataSyncDlg& settings)
{
    CWnd* edit = settings.GetDlgItem(CDataSyncDlg::IDC_SHOP);
    ASSERT_TRUE(edit && edit->IsWindowVisible()) << "the shop name is not offered after the login";
    ShopDayTest::TypeInto(edit->GetSafeHwnd(), kShopAlias);
    Click(settings.GetDlgItem(CDataSyncDlg::IDC_SHOP_SAVE)->GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([] { return TwoPcLastTip() == L"店铺名称保存成功！"; }))
        << "the shop name was not kept: " << TwoPcLastTip().ToUtf8();
    EXPECT_EQ(CString(kShopAlias), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L""));
    ShopDayTest::Picture(settings.m_hWnd, "sync_settings");
}

// The second PC's folder: the first PC's database copied as it stands (the
// baseline the service now holds), and the settings of an extension PC.
void MakeSecondPcFolder(ShopDayTest& pc, TwoPcWorld& world)
{
    world.pc2Folder = MakeTempFolder("shopday_pc2");
    ASSERT_NO_FATAL_FAILURE(ShopDayTest::LinkBuildInto(world.pc2Folder));
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(pc.ProgramPath("VelDB.db").c_str(), &src, SQLITE_OPEN_READONLY, nullptr));
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2((world.pc2Folder + "/VelDB.db").c_str(), &dst,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    sqlite3_busy_timeout(src, 10000);
    sqlite3_backup* backup = sqlite3_backup_init(dst, "main", src, "main");
    ASSERT_NE(nullptr, backup);
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    sqlite3_close(src);
    sqlite3_close(dst);
    ASSERT_EQ(SQLITE_DONE, rc) << "the database could not be copied";

    const std::string& f = world.pc2Folder;
    const CString baseline = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0");
    // The machine number is kept encoded; the first 16 characters count.
    const std::string machine = TwoPcUtf8(kPc2Machine) + "-0002";
    TwoPcIni(f, L"SYSCONFIG", L"MACNO",
             CEncode::EncodeBase64(reinterpret_cast<const unsigned char*>(machine.data()), static_cast<int>(machine.size())));
    // A data key of its own, as every installation makes one.
    TwoPcIni(f, L"DATAKEY", L"PROD", CUtil::GetMiliSecondTime() + L"2");
    TwoPcIni(f, L"SYSCONFIG", L"CLTDBVER", baseline);
    TwoPcIni(f, L"SYSCONFIG", L"MOBDATASHOPNAME", kShopAlias);
    for (const wchar_t* key : {L"ServerHost", L"MobServerHost"}) TwoPcIni(f, L"SYSCONFIG", key, L"127.0.0.1");
    CString port;
    port.Format(L"%d", world.server.Port());
    for (const wchar_t* key : {L"ServerPort", L"MobServerPort"}) TwoPcIni(f, L"SYSCONFIG", key, port);
    // The boss logs in there as here.
    TwoPcIni(f, L"SYSCONFIG", L"LASTLOGINUSERNO",
             CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", L""));
}

} // namespace

// --- the cashier's payment -------------------------------------------------------

void PayAtCashier(HWND payment, const std::wstring& cardNo, const std::wstring& fromCard, const std::wstring& cash)
{
    // The payment dialog (CSalePosReceiveDlg).
    constexpr UINT kUseCard = 4239, kRead = 3, kReceived = 2042, kCardPay = 2043;
    if (!cardNo.empty()) {
        ASSERT_TRUE(PumpUntilTimersFired(::GetFocus(), {CVelNumberEdit::TIMER_SELECT}));
        Click(::GetDlgItem(payment, kUseCard));
        ASSERT_TRUE(PumpUntilKeyboardAt(::GetFocus()));
        QTest::keyClicks(KeyboardFocus(), QString::fromStdWString(cardNo));
        Click(::GetDlgItem(payment, kRead));
        Pump();
        ASSERT_NO_FATAL_FAILURE(TypeInDialog(::GetDlgItem(payment, kCardPay), fromCard));
    }
    ASSERT_NO_FATAL_FAILURE(TypeInDialog(::GetDlgItem(payment, kReceived), cash));
    // A payment the dialog refused leaves it open: the test fails rather
    // than waits.
    QTimer::singleShot(5000, [payment] {
        if (!::IsWindow(payment) || !::IsWindowVisible(payment)) return;
        ADD_FAILURE() << "the payment was refused: " << ShopDayTest::LastToolTip().ToUtf8();
        ::EndDialog(payment, IDCANCEL);
    });
    QTest::keyClick(KeyboardFocus(), Qt::Key_F5);
    Pump();
}

// --- the second PC: its commands, run in the child on its own folder -------------

namespace {

// The keyboard cashier's controls (CSalePosBill) and its dialogs.
namespace pc2Pos {
constexpr UINT kCode = 2003;
constexpr UINT kMemberSelect = 17003;
} // namespace pc2Pos

std::string Pc2Reply(const std::vector<std::wstring>& fields)
{
    std::string out = "OK";
    for (const auto& f : fields) out += " " + TwoPcUtf8(f);
    return out;
}

// "pc2-join": the extension PC's named values, as an extension's start
// publishes them. The suite has no extension program of its own (the main
// program publishes _ISCLIENT "0" at every start): the test publishes "1"
// in the child, as SyncPeer's "join" does.
const ShopDayChildCommand kPc2Join("pc2-join", [](ShopDayTest& pc, const std::vector<std::string>&) {
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"1");
    // The servers of its settings, read as the program's start reads them
    // (this process read them before it knew its program folder).
    CVelServerUrlEx::LoadSettings();
    if (pc.Main()) QuietTimedRuns(pc.Main());
    CString user, psw, shop;
    if (pc.Main()) pc.Main()->CopyHostTexts(user, psw, shop);
    return Pc2Reply({CUtil::GetMemoryValue(L"MACHNO").GetString(), CUtil::GetMemoryValue(L"_ISCLIENT").GetString(),
                     user.GetString(), shop.GetString()});
});

// "pc2-sell cash|card": one mug sold at the keyboard cashier, paid in cash
// to the penny, or paid from the member card of the shop's customer;
// answers the bill's number and what it came to.
const ShopDayChildCommand kPc2Sell("pc2-sell", [](ShopDayTest& pc, const std::vector<std::string>& args) {
    const bool card = !args.empty() && args[0] == "card";
    const ShopProduct& mug = kProducts[kMug];
    std::string reply = "ERR not sold";
    [&] {
        const HWND custPage = pc.OpenModule(L"FKHGL01", "CCustomerMainDlg");
        ASSERT_NE(nullptr, custPage);
        CWnd* posTab = pc.OpenTile(custPage, L"FKHXSD03");
        if (!posTab) return ShopDayTest::Missing("收银台 (CSalePosBill)", "the keyboard cashier");
        const HWND pos = ShopDayTest::FindShown("CSalePosBill", posTab->m_hWnd);
        ASSERT_NE(nullptr, pos) << "the cashier's tab holds no cashier";
        ASSERT_TRUE(PumpUntilSettled(pos));
        const HWND code = ::GetDlgItem(pos, pc2Pos::kCode);
        ASSERT_NE(nullptr, code);
        const double sales = pc.Number(L"SELECT COUNT(*) FROM T_Sale");
        const int uploads = StartedRuns(pc.Main(), 1013);
        ASSERT_NO_FATAL_FAILURE(ScanAt(code, mug.barcode));
        if (card) {
            pc.Answers().Dialog([](CDialog* d) {
                auto* member = dynamic_cast<CVelSelectWnd*>(CWnd::FromHandlePermanent(::GetDlgItem(d->m_hWnd, pc2Pos::kMemberSelect)));
                ASSERT_NE(nullptr, member);
                member->SetWindowTextW(kCustomerName);
                Click(::GetDlgItem(d->m_hWnd, IDOK));
            });
            ASSERT_NO_FATAL_FAILURE(CashierKey(code, VK_F4));
        }
        if (card) pc.Picture(pos, "pc2_cashier");
        pc.Answers().Dialog([&](CDialog* d) {
            const std::wstring price = ShopDayTest::Money(mug.salePrice);
            if (card) PayAtCashier(d->m_hWnd, kCardNo, price, L"0");
            else PayAtCashier(d->m_hWnd, L"", L"", price);
        });
        ASSERT_NO_FATAL_FAILURE(CashierKey(code, 0x78 /* F9 */));
        ASSERT_TRUE(PumpUntil([&] { return pc.Number(L"SELECT COUNT(*) FROM T_Sale") == sales + 1; }))
            << "the checkout was not saved: " << ShopDayTest::LastToolTip().ToUtf8();
        ASSERT_TRUE(AwaitUploadAfterSave(pc, uploads));
        const auto row = pc.Rows(L"SELECT BillCode,printf('%.2f',BillAmount) FROM T_Sale ORDER BY SaleID DESC LIMIT 1");
        ASSERT_EQ(1u, row.size());
        reply = Pc2Reply({row[0][0], row[0][1]});
        // The cashier is left: its tab closed.
        CloseTabOfFunction(pc, L"FKHXSD03");
    }();
    return reply;
});

// "pc2-repay <amount> <owed>": the customer's repayment from the
// receivables list, the debt the parent booked shown in its dialog.
const ShopDayChildCommand kPc2Repay("pc2-repay", [](ShopDayTest& pc, const std::vector<std::string>& args) {
    if (args.size() < 2) return std::string("ERR pc2-repay <amount> <owed>");
    pc.Book().receivable = std::atof(args[1].c_str());
    const int uploads = StartedRuns(pc.Main(), 1013);
    changes::Repay(pc, std::atof(args[0].c_str()));
    AwaitUploadAfterSave(pc, uploads);
    return Pc2Reply({ShopDayTest::Money(pc.Number(L"SELECT CurAmount FROM T_Customer WHERE CustName='" +
                                                  std::wstring(kCustomerName) + L"'"))});
});

// "pc2-sync": 立即同步 on its run page; answers the tip it showed.
const ShopDayChildCommand kPc2Sync("pc2-sync", [](ShopDayTest& pc, const std::vector<std::string>& args) {
    const std::wstring tip = SyncNowOnRunPage(pc, args.empty() ? std::string() : args[0]);
    return "OK " + TwoPcUtf8(tip);
});

// "pc2-run <1013|1014|1016>": one of its main window's timed runs.
const ShopDayChildCommand kPc2Run("pc2-run", [](ShopDayTest& pc, const std::vector<std::string>& args) {
    if (args.empty()) return std::string("ERR pc2-run <run>");
    return FireTimedRun(pc, std::atoi(args[0].c_str())) ? std::string("OK") : std::string("ERR the run did not end");
});

// "pc2-products": the product list (FHPLB01) from the stock module's page,
// pictured; answers how many products it lists.
const ShopDayChildCommand kPc2Products("pc2-products", [](ShopDayTest& pc, const std::vector<std::string>&) {
    const HWND stockPage = pc.OpenModule(L"FKCGL01", "CProductMainDlg");
    if (!stockPage) return std::string("ERR no stock module");
    CWnd* list = pc.OpenTile(stockPage, L"FHPLB01");
    if (!list) return std::string("ERR no product list");
    PumpUntilSettled(list->m_hWnd);
    ShopDayTest::Picture(list->m_hWnd, "pc2_product_list");
    return std::string("OK");
});

} // namespace

void StepSyncAfterSelling(ShopDayTest& day)
{
    ASSERT_NE(nullptr, day.Main()) << "no main window to synchronise";
    auto& world = TheTwoPcWorld();
    world = std::make_unique<TwoPcWorld>();
    day.AtTearDown([] { TheTwoPcWorld().reset(); });
    StandInServer& server = world->server;
    server.SetCloudAccount(TwoPcUtf8(kCloudUser), TwoPcUtf8(kCloudPassword), "A3080");
    // The installation's servers: the cloud and the shop's packet service.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"127.0.0.1");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
    CString port;
    port.Format(L"%d", server.Port());
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", port);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", port);
    CVelServerUrlEx::LoadSettings();
    world->pc1Machine = CUtil::GetMemoryValue(L"MACHNO").ToUtf8();

    {
        SCOPED_TRACE("the cloud account and the shop's name");
        CDataSyncDlg* settings = OpenSyncSettings(day);
        ASSERT_NE(nullptr, settings);
        ASSERT_NO_FATAL_FAILURE(LogInToTheCloud(day, *settings));
        ASSERT_NO_FATAL_FAILURE(KeepShopName(day, *settings));
        QuietTimedRuns(day.Main());
    }
    {
        SCOPED_TRACE("the first 立即同步 sends the shop's baseline");
        // The service knows no baseline of this shop yet: the first
        // synchronisation sends the whole database as the shop's baseline.
        const std::wstring tip = SyncNowOnRunPage(day, "sync_run_page_baseline");
        EXPECT_EQ(L"下发数据成功", tip);
        const CString baseline = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0");
        ASSERT_EQ(baseline.ToUtf8(), server.WebBaseline(TwoPcUtf8(kCloudUser), TwoPcUtf8(kShopAlias)))
            << "the service does not hold this PC's baseline";
        EXPECT_TRUE(TwoPcPacketsIn(day.ProgramPath("CSDataUp")).empty()) << "packets in the baseline wait to be sent";
    }
    ASSERT_NO_FATAL_FAILURE(MakeSecondPcFolder(day, *world));

    // ---- the second PC starts on its folder and sells ----
    world->pc2 = std::make_unique<ShopDayChildProcess>();
    ShopDayChildProcess& pc2 = *world->pc2;
    ASSERT_TRUE(pc2.Start(world->pc2Folder, ShopDayChildProcess::LoginEnv(kBossName, kBossPassword)))
        << "the second PC did not start";
    {
        const std::string joined = pc2.Send("pc2-join");
        ASSERT_EQ(0u, joined.rfind("OK ", 0)) << joined;
        EXPECT_EQ("OK " + TwoPcUtf8(kPc2Machine) + " 1 " + TwoPcUtf8(kCloudUser) + " " + TwoPcUtf8(kShopAlias), joined)
            << "not an extension PC of its own number, on the shop's account";
        EXPECT_NE(TwoPcUtf8(kPc2Machine), world->pc1Machine) << "both PCs have one machine number";
    }
    DayBook& book = day.Book();
    const std::wstring till = day.Value(L"SELECT AccName FROM T_Account WHERE AccID=1").value_or(L"");
    const ShopProduct& mug = kProducts[kMug];
    std::vector<std::wstring> pc2Bills;
    // Each save sends its packets at once (run 1013); the upload of the
    // card sale is cut off on the way, and 立即同步 sends its packets again.
    for (const char* how : {"cash", "card"}) {
        SCOPED_TRACE(std::string("the second PC's cashier, paid by ") + how);
        const bool card = std::string(how) == "card";
        const int uploads = server.Count("/velhubMob/pcUpload");
        if (card) server.SetAnswerOnce("/velhubMob/pcUpload", {.body = "000", .announce = 4096});
        const std::string sold = pc2.Send("pc2-sell", {how});
        ASSERT_EQ(0u, sold.rfind("OK ", 0)) << sold;
        const std::string no = sold.substr(3, sold.find(' ', 3) - 3);
        const double amount = std::atof(sold.substr(sold.rfind(' ') + 1).c_str());
        EXPECT_NEAR(mug.salePrice, amount, 0.005) << sold;
        BookBill bill{L"extension cashier", QString::fromStdString(no).toStdWString(), card ? kCustomerName : L"", mug.salePrice,
                      card ? 0.0 : mug.salePrice, false, {}, {}, 0};
        bill.lines.push_back({DayBook::StockKey(mug.name), 1, mug.salePrice});
        if (card) bill.cardPaid = mug.salePrice;
        else bill.paidTo[till] = mug.salePrice;
        book.stock[DayBook::StockKey(mug.name)] -= 1;
        if (card) book.cardBalance -= mug.salePrice;
        else book.accounts[till] += mug.salePrice;
        pc2Bills.push_back(bill.no);
        book.bills.push_back(bill);
        EXPECT_EQ(uploads + 1, server.Count("/velhubMob/pcUpload")) << "the sale's upload never reached the service";
        EXPECT_EQ(card, !TwoPcPacketsIn(world->pc2Folder + "/CSDataUp").empty())
            << (card ? "a cut upload keeps its packets" : "a sent upload leaves no packets");
    }
    {
        SCOPED_TRACE("the second PC's 立即同步 after the cut upload");
        EXPECT_EQ("OK 同步数据成功", pc2.Send("pc2-sync", {"pc2_sync_run_page"}));
        EXPECT_TRUE(TwoPcPacketsIn(world->pc2Folder + "/CSDataUp").empty()) << "packets left after 立即同步";
    }
    // ---- the first PC's check: its first download is refused ----
    {
        SCOPED_TRACE("the first PC's timed runs, the first download refused");
        server.SetAnswerOnce("/velhubMob/webDownload", {.body = "002"});
        ASSERT_TRUE(FireTimedRun(day, 1014));
        EXPECT_TRUE(TwoPcPacketsIn(day.ProgramPath("CSDataDown")).empty()) << "a refused download left packets";
        ASSERT_TRUE(FireTimedRun(day, 1014));
        EXPECT_FALSE(TwoPcPacketsIn(day.ProgramPath("CSDataDown")).empty()) << "the second check downloaded nothing";
        ASSERT_TRUE(FireTimedRun(day, 1016));
        // The host numbers a received bill itself and keeps the extension's
        // number beside it; the day's book follows the host's number.
        for (BookBill& b : book.bills) {
            if (std::find(pc2Bills.begin(), pc2Bills.end(), b.no) == pc2Bills.end()) continue;
            const auto hostNo = day.Value(L"SELECT BillCode FROM T_Sale WHERE ClientBillCode='" + b.no + L"'");
            EXPECT_TRUE(hostNo.has_value()) << TwoPcUtf8(b.no) << " of the second PC did not arrive; the log:\n"
                                            << TwoPcLogLines(day.ProgramPath("log1.txt"));
            if (hostNo) b.no = *hostNo;
        }
        EXPECT_NEAR(book.stock[DayBook::StockKey(mug.name)],
                    day.Number(L"SELECT CurStock FROM T_Prod WHERE ProdName='" + std::wstring(mug.name) + L"'"), 0.005);
        EXPECT_NEAR(book.cardBalance,
                    day.Number(L"SELECT LeaveAmount FROM T_VipCard WHERE CardNo='" + std::wstring(kCardNo) + L"'"), 0.005);
    }
    {
        SCOPED_TRACE("the host's numbers go back to the second PC");
        // The host passes the bills on under its numbers; an upload during
        // the application waits for the next timed run 1013.
        ASSERT_TRUE(FireTimedRun(day, 1013));
        EXPECT_TRUE(TwoPcPacketsIn(day.ProgramPath("CSDataUp")).empty()) << "the host's packets did not go up";
        ASSERT_EQ("OK", pc2.Send("pc2-run", {"1014"}));
        ASSERT_EQ("OK", pc2.Send("pc2-run", {"1016"}));
        // The extension's bills now carry the host's numbers there too.
        for (const std::wstring& no : pc2Bills) {
            const auto hostNo = day.Value(L"SELECT BillCode FROM T_Sale WHERE ClientBillCode='" + no + L"'");
            if (!hostNo) continue;
            const std::string sql = "SELECT COUNT(*) FROM T_Sale WHERE BillCode='" + TwoPcUtf8(*hostNo) + "'";
            EXPECT_EQ(std::vector<std::string>{"1"}, TwoPcQuery(world->pc2Folder + "/VelDB.db", sql.c_str()))
                << TwoPcUtf8(no) << " did not take the host's number " << TwoPcUtf8(*hostNo);
        }
    }
    EXPECT_EQ("OK", pc2.Send("pc2-products"));
}

namespace {

// A shop database's money, stock and card against the day's book.
void CheckAgainstBook(ShopDayTest& day, const std::string& db, const char* which)
{
    SCOPED_TRACE(which);
    const auto dump = ShopDump(db);
    auto number = [&](const char* section, const std::string& name) -> std::optional<double> {
        for (const std::string& line : dump.at(section))
            if (line.rfind(name + "|", 0) == 0) return std::atof(line.substr(name.size() + 1).c_str());
        return std::nullopt;
    };
    const DayBook& book = day.Book();
    for (const auto& [name, balance] : book.accounts) {
        const auto held = number("accounts", TwoPcUtf8(name));
        ASSERT_TRUE(held) << TwoPcUtf8(name);
        EXPECT_NEAR(balance, *held, 0.005) << TwoPcUtf8(name);
    }
    for (const auto& [key, qty] : book.stock) {
        if (key.find(L'|') != std::wstring::npos) continue; // items: compared between the PCs
        const auto held = number("stock", TwoPcUtf8(key));
        ASSERT_TRUE(held) << TwoPcUtf8(key);
        EXPECT_NEAR(qty, *held, 0.005) << TwoPcUtf8(key);
    }
    const auto owed = number("customers", TwoPcUtf8(kCustomerName));
    ASSERT_TRUE(owed);
    EXPECT_NEAR(book.receivable, *owed, 0.005) << "what the customer owes";
    const auto left = number("cards", TwoPcUtf8(kCardNo));
    ASSERT_TRUE(left);
    EXPECT_NEAR(book.cardBalance, *left, 0.005) << "the member card";
    size_t bills = 0;
    for (const BookBill& b : book.bills)
        if (!b.deleted && (b.kind == L"sale" || b.kind == L"cashier" || b.kind == L"touch cashier" ||
                           b.kind == L"extension cashier" || b.kind == L"member card"))
            ++bills;
    std::string held;
    for (const std::string& line : dump.at("bills")) held += "\n  " + line;
    EXPECT_EQ(bills, dump.at("bills").size()) << "the sale bills the day made; the database holds:" << held;
}

} // namespace

void StepSyncAtClosing(ShopDayTest& day)
{
    auto& world = TheTwoPcWorld();
    ASSERT_TRUE(world && world->pc2 && world->pc2->Running()) << "the second PC is not running";
    ASSERT_NE(nullptr, day.Main()) << "no main window to synchronise";
    StandInServer& server = world->server;
    ShopDayChildProcess& pc2 = *world->pc2;
    DayBook& book = day.Book();
    {
        SCOPED_TRACE("the first PC's timed upload at closing");
        // The day's saves sent their packets as they were made; what a
        // process that ended early left waiting goes now.
        ASSERT_TRUE(FireTimedRun(day, 1013));
        EXPECT_TRUE(TwoPcPacketsIn(day.ProgramPath("CSDataUp")).empty()) << "packets left after the upload";
    }
    {
        SCOPED_TRACE("the second PC takes the day's changes and a repayment");
        ASSERT_EQ("OK", pc2.Send("pc2-run", {"1014"}));
        ASSERT_EQ("OK", pc2.Send("pc2-run", {"1016"}));
        ASSERT_GT(book.receivable, 0.5) << "the customer owes nothing to repay";
        const double amount = std::max(1.0, std::floor(book.receivable / 2));
        const int uploads = server.Count("/velhubMob/pcUpload");
        const std::string repaid =
            pc2.Send("pc2-repay", {TwoPcUtf8(ShopDayTest::Money(amount)), TwoPcUtf8(ShopDayTest::Money(book.receivable))});
        ASSERT_EQ(0u, repaid.rfind("OK ", 0)) << repaid;
        book.receivable -= amount;
        book.accounts[kCashAccount] += amount;
        EXPECT_NEAR(book.receivable, std::atof(repaid.substr(3).c_str()), 0.005) << repaid;
        EXPECT_EQ(uploads + 1, server.Count("/velhubMob/pcUpload")) << "the repayment was not sent";
        EXPECT_TRUE(TwoPcPacketsIn(world->pc2Folder + "/CSDataUp").empty()) << "the repayment was not sent";
    }
    {
        SCOPED_TRACE("the first PC's 检查数据 and 立即同步 on its run page");
        const std::wstring tip = SyncNowOnRunPage(day, "sync_run_page", "sync_run_page_checked");
        // Nothing waited to go up: the page tells nothing, or that it synchronised.
        EXPECT_TRUE(tip.empty() || tip == L"同步数据成功") << TwoPcUtf8(tip);
        EXPECT_TRUE(TwoPcPacketsIn(day.ProgramPath("CSDataDown")).empty()) << "立即同步 applied nothing";
        EXPECT_NEAR(book.receivable,
                    day.Number(L"SELECT CurAmount FROM T_Customer WHERE CustName='" + std::wstring(kCustomerName) + L"'"),
                    0.005)
            << "the second PC's repayment";
        // The second PC checks once more: nothing of its own comes back.
        ASSERT_EQ("OK", pc2.Send("pc2-run", {"1014"}));
        ASSERT_EQ("OK", pc2.Send("pc2-run", {"1016"}));
    }
    // ---- both PCs agree, with each other and with the day's book ----
    const std::string db1 = day.ProgramPath("VelDB.db"), db2 = world->pc2Folder + "/VelDB.db";
    const auto dump1 = ShopDump(db1), dump2 = ShopDump(db2);
    for (const auto& [title, rows] : dump1) {
        SCOPED_TRACE(title);
        EXPECT_EQ(rows, dump2.at(title));
    }
    CheckAgainstBook(day, db1, "the first PC");
    CheckAgainstBook(day, db2, "the second PC");
    for (const std::string& folder : {day.ProgramPath("CSDataUp"), day.ProgramPath("CSDataDown"),
                                      world->pc2Folder + "/CSDataUp", world->pc2Folder + "/CSDataDown"})
        EXPECT_TRUE(TwoPcPacketsIn(folder).empty()) << folder;
    // The service kept every packet once, each only from the machine that wrote it.
    const auto packets = server.WebPackets(TwoPcUtf8(kCloudUser), TwoPcUtf8(kShopAlias));
    std::map<std::string, int> byMachine;
    for (const auto& p : packets) {
        EXPECT_EQ(0u, p.name.rfind(p.machine + "_", 0)) << p.name << " came from " << p.machine;
        ++byMachine[p.machine];
    }
    EXPECT_GT(byMachine[world->pc1Machine], 0) << "no packet of the first PC";
    EXPECT_GT(byMachine[TwoPcUtf8(kPc2Machine)], 0) << "no packet of the second PC";
    EXPECT_EQ(2u, byMachine.size());
    EXPECT_TRUE(server.Problems().empty()) << server.Problems().front();
    EXPECT_TRUE(pc2.Stop()) << "the second PC did not end well:\n" << pc2.OutputTail();
}

} // namespace vel::testing::shopday
