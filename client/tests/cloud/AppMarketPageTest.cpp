// The app market page opened through the main window as a user opens it:
// the catalogue the online report left is stored at opening, the group tabs
// are clicked, the search is typed, recommended apps are clicked, the logos
// come from the stand-in server, and a page closed during the logo fetch
// waits for nothing.
#include "CloudTestSupport.h"

#include "Alpha.h"
#include "CodePage.h"
#include "MainTabCtrl.h"
#include "SysWelcomeDlg.h"
#include "VelImage.h"
#include "VelMainBLL.h"
#include "cloud/RightChild.h"

#include <json/value.h>
#include <json/writer.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

// One app as the server describes it, all values as text. The defaults describe a listed, free app
// that is not recommended. TwoGroups() names the members in its initialisers, which C++ requires
// in declaration order, so a new member's place here matters.
struct MarketApp {
    std::string code, name, groupCode, groupName, remark;
    std::string status = "1";
    std::string hot = "0";
    std::string logo, logoUrl;
    std::string price = "0";
};

std::string MarketCatalogue(const std::vector<MarketApp>& apps, const std::string& md5 = "md5-7")
{
    Json::Value root(Json::objectValue);
    root["md5"] = md5;
    // A reference into root, so the entries appended below become part of the document that is
    // written out.
    Json::Value& contents = root["contents"] = Json::Value(Json::arrayValue);
    int sort = 0;
    for (const MarketApp& a : apps) {
        Json::Value e(Json::objectValue);
        e["appCode"] = a.code;
        e["appName"] = a.name;
        e["appGroupCode"] = a.groupCode;
        e["appGroupName"] = a.groupName;
        e["appGroupRemark"] = a.remark;
        e["appStatus"] = a.status;
        e["isHotNew"] = a.hot;
        e["appLogoName"] = a.logo;
        e["appLogoUrl"] = a.logoUrl;
        e["appDisPrice"] = a.price;
        e["appVersion"] = "2.0.0.0";
        e["appSize"] = "120";
        e["appShortRemark"] = "说明" + a.code;
        // The position in the vector becomes the sort number: for TwoGroups() a1 gets 0, a2 gets
        // 1, x1 gets 2 and b1 gets 3.
        e["sortNumb"] = sort++;
        e["appMD5"] = "pk" + a.code;
        contents.append(e);
    }
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    w["emitUTF8"] = true;
    return Json::writeString(w, root);
}

// Records which card the page was asked to show in detail.
class MarketPageSeen : public CRightChild {
public:
    using CRightChild::CRightChild;
    // Notes the app code, then leaves the handling and the result to the base class, so the page
    // behaves as usual. A null lParam carries no card and is not recorded.
    LRESULT OnShowAppDetail(WPARAM wParam, LPARAM lParam) override
    {
        if (lParam) detailCodes.push_back(reinterpret_cast<tagListItemInfo*>(lParam)->strAppCode);
        return CRightChild::OnShowAppDetail(wParam, lParam);
    }
    // In order of arrival and with repeats kept, so comparing with a one-element vector also
    // proves that the detail was asked for once.
    std::vector<CString> detailCodes;
};

class AppMarketPageTest : public CloudTest {
protected:
    // The base fixture comes first, then the page makers are saved before a test can replace one.
    // The app table is emptied last, so a test sees just the rows it adds or imports.
    void SetUp() override
    {
        CloudTest::SetUp();
        m_savedBuiltins = CVelMainDlg::BuiltinPages();
        // Logos go into an images folder of this test's own.
        OwnImagesFolder("AppMarketIcon");
        Main();
        ExecSql(L"DELETE FROM S_VelApp");
    }
    // Runs after a failed ASSERT too, so it has to cope with a test that stopped halfway.
    void TearDown() override
    {
        // A server answer may still be waiting on this promise. It is released before the window
        // goes, so that nothing stays blocked during the rest of the teardown.
        if (m_hold) m_hold->set_value();
        if (m_dlg && m_dlg->IsWindow()) m_dlg->DestroyWindow();
        // The map is shared by the whole process; without this the recording page would stay in
        // place for later tests.
        CVelMainDlg::BuiltinPages() = m_savedBuiltins;
        CloudTest::TearDown();
    }

    // The page the host makes records the details it is asked for.
    void RecordDetails()
    {
        // Replaces the maker for the market's function code, so it must run before the page is
        // opened; a page that is already there stays what it is. On a failed Create the page is
        // deleted here, because the caller gets null and nothing to free.
        CVelMainDlg::BuiltinPages()[L"FYYCS01"] = [](CVelMainDlg* pMain) -> CWnd* {
            auto* page = new MarketPageSeen(pMain);
            if (!page->Create(pMain)) {
                delete page;
                return nullptr;
            }
            return page;
        };
    }

    void WriteAppInfo(const std::string& utf8)
    {
        // The file holds GBK, not UTF-8: the text goes from UTF-8 to wide characters and from
        // there to GBK bytes.
        WriteFileBytes(Path("AppInfo.txt"), vel::ToGbk(CString(vel::Utf8ToWide(utf8).c_str())));
    }
    // One app row as the catalogue import would have stored it.
    void AddApp(const wchar_t* code, const wchar_t* name, const wchar_t* groupCode, const wchar_t* groupName,
                const wchar_t* remark, int appType = 0, int installed = 0, int hot = 0, const wchar_t* logo = L"",
                const wchar_t* version = L"1.0.0.0")
    {
        // The counter runs on across tests and is not reset. Just the rising order counts: rows
        // added earlier are listed earlier, tabs as well as cards.
        static int sort = 0;
        // The values are bound, so a quote in a name or group code is stored as it stands. The
        // version goes into both NewVersion and CurVersion, so a fresh row has no update pending.
        CDBAdapter::GetInstance()->ExecBound(
            L"INSERT INTO S_VelApp(AppCode,AppName,appGroupCode,appGroupName,appGroupRemark,AppType,Installed,"
            L"IsHotNew,AppLogo,SortIndex,NewVersion,CurVersion,AppSize) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,'64')",
            {code, name, groupCode, groupName, remark, appType, installed, hot, logo, ++sort, version, version});
    }

    // Null when the main window has no button for the market, so tests assert on it before they
    // reach for pBtn.
    MODULEBTN* MarketButton()
    {
        for (MODULEBTN* b : Main()->ModuleButtons())
            if (b->FuncCode == L"FYYCS01") return b;
        return nullptr;
    }
    // Null when the tab is not open, and equally when the page there is of another class. Tests
    // use it to see whether the page exists.
    CRightChild* Page() { return dynamic_cast<CRightChild*>(Main()->TabCtrl().GetTabPage(L"FYYCS01")); }
    // Null unless RecordDetails() ran before the page was made.
    MarketPageSeen* SeenPage() { return dynamic_cast<MarketPageSeen*>(Page()); }

    // Opens the page by its module button and waits for its first filling.
    CRightChild* OpenByButton()
    {
        MODULEBTN* button = MarketButton();
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer. The helpers therefore EXPECT and return null, and the caller asserts.
        EXPECT_NE(button, nullptr);
        if (!button) return nullptr;
        Click(button->pBtn->GetSafeHwnd());
        return Filled();
    }
    // The page once its posted reload ran (its tabs are painted).
    CRightChild* Filled()
    {
        CRightChild* page = Page();
        EXPECT_NE(page, nullptr);
        if (!page) return nullptr;
        // Waits for at least one group, so it suits only a page that has apps to show. The test
        // without a catalogue uses Page() instead, as this wait would run out.
        EXPECT_TRUE(PumpUntil([&] { return !page->Groups().empty(); }));
        // Forces the pending paint at once, so the tab rectangles are there before a test clicks
        // on them.
        page->UpdateWindow();
        Pump();
        return page;
    }
    // The codes in list order, so a comparison checks the sorting as well as the content.
    static std::vector<CString> Cards(CRightChild* page)
    {
        std::vector<CString> codes;
        for (int i = 0; i < page->AppList().GetRecordCount(); ++i) codes.push_back(page->AppList().GetRecord(i)->strAppCode);
        return codes;
    }
    // Finds a card among those listed now: null for an app of another group. The record belongs to
    // the list, so tests look it up again after a refill instead of keeping the pointer.
    static tagListItemInfo* Card(CRightChild* page, const wchar_t* code)
    {
        for (int i = 0; i < page->AppList().GetRecordCount(); ++i)
            if (page->AppList().GetRecord(i)->strAppCode == code) return page->AppList().GetRecord(i);
        return nullptr;
    }
    static std::vector<CString> TabNames(CRightChild* page)
    {
        std::vector<CString> names;
        for (const auto& g : page->Groups()) names.push_back(g->strName);
        return names;
    }
    // The pointer is borrowed from the page's group list. Tests compare it with SelectedGroup()
    // and HoveredGroup() by identity.
    static CRightChild::AppGroup* Tab(CRightChild* page, const wchar_t* name)
    {
        for (const auto& g : page->Groups())
            if (g->strName == name) return g.get();
        return nullptr;
    }
    static std::vector<std::string> StoredCodes()
    {
        std::vector<std::string> out;
        // Sorted by code, so the expected values do not depend on the order of import.
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(L"SELECT AppCode FROM S_VelApp ORDER BY AppCode");
        for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0).ToUtf8());
        return out;
    }
    void WaitForLogoThread(CRightChild* page)
    {
        // The timer has to fire first: before that no logo thread runs, and the wait below would
        // succeed at once without having waited for anything.
        ASSERT_TRUE(PumpUntilTimersFired(page->GetSafeHwnd(), {CRightChild::TIMER_LOGOS}));
        ASSERT_TRUE(PumpUntil([&] { return !page->LogoThreadRunning(); }));
        Pump();
    }
    void CloseMarketTab()
    {
        // The message carries just the address of this text. Static storage keeps it valid while
        // Pump() handles whatever the closing leaves queued.
        static const wchar_t code[] = L"FYYCS01";
        Main()->TabCtrl().SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(code), 0);
        Pump();
    }
    // A real picture from the skin folder, used both as the server's answer and as the expected
    // file content. Empty when VEL_BIN_DIR is not set.
    std::string PictureBytes() const
    {
        const char* bin = std::getenv("VEL_BIN_DIR");
        return bin ? ReadFileBytes(std::string(bin) + "/mainframe/skin/dialog/default_app_logo.png") : std::string();
    }

    std::map<CString, CVelMainDlg::PageMaker> m_savedBuiltins;
    // Holds back a server answer until its value is set. Set means not yet released: after
    // set_value() it must be reset, because TearDown() releases it if present and a second
    // set_value() throws.
    std::unique_ptr<std::promise<void>> m_hold;
};

// Apps in two groups, one of them withdrawn, as the server sends them.
std::vector<MarketApp> TwoGroups()
{
    // The order here is the expected order of tabs and cards. x1 has status -1 and must not reach
    // the table; a2 has a price of 5 and is expected with buy flag 2.
    return {{.code = "a1", .name = "进销存助手", .groupCode = "g1", .groupName = "功能", .remark = "r1"},
            {.code = "a2", .name = "会员短信", .groupCode = "g1", .groupName = "功能", .remark = "r1", .price = "5"},
            {.code = "x1", .name = "已下架", .groupCode = "g1", .groupName = "功能", .remark = "r1", .status = "-1"},
            {.code = "b1", .name = "销售单模板", .groupCode = "g2", .groupName = "打印模板", .remark = "r2"}};
}

TEST_F(AppMarketPageTest, EveryWayInOpensThePageOverTheCatalogueHandedOver)
{
    const struct Case {
        const char* way;
        std::function<void(CVelMainDlg*)> open;
        const wchar_t* detail; // the app the way asks for
    } cases[] = {
        {"module button", [this](CVelMainDlg*) { Click(MarketButton()->pBtn->GetSafeHwnd()); }, nullptr},
        {"host command 111",
         [](CVelMainDlg* m) { m->OnPluginCommand(111, reinterpret_cast<INT_PTR>(L"b1"), 0, 0, 0); }, L"b1"},
        {"message 5030/107",
         [](CVelMainDlg* m) { m->SendMessage(WM_VEL_OPENFUNCMSG, 107, reinterpret_cast<LPARAM>(L"a2")); }, L"a2"},
    };
    ASSERT_NE(MarketButton(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // Closes the page of the previous round, so that this way in has to make a new one and run
        // the import again.
        CloseMarketTab();
        ASSERT_EQ(Page(), nullptr);
        ExecSql(L"DELETE FROM S_VelApp");
        // An app installed here before keeps its state through the import.
        AddApp(L"a1", L"旧名", L"g1", L"功能", L"r1", 0, 1, 0, L"", L"1.0.0.1");
        AddApp(L"b1", L"旧模板", L"g2", L"打印模板", L"r2", 0, 1, 0, L"", L"9.0.0.0");
        WriteAppInfo(MarketCatalogue(TwoGroups()));
        // Chosen anew in each round, as a maker replaced in one round would otherwise still be
        // there in the next.
        if (c.detail) RecordDetails();
        else CVelMainDlg::BuiltinPages() = m_savedBuiltins;
        // The list of tips is shared and keeps growing; cleared here, it shows below whether this
        // opening raised one.
        vel::client::ShownToolTips().clear();
        c.open(Main());
        CRightChild* page = Filled();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(vel::client::ShownToolTips().empty()) << vel::client::ShownToolTips().front().ToUtf8();
        EXPECT_TRUE(page->IsWindowVisible());
        EXPECT_EQ(StoredCodes(), (std::vector<std::string>{"a1", "a2", "b1"}));
        EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"APPMD5", L""), CString(L"md5-7"));
        EXPECT_EQ(TabNames(page), (std::vector<CString>{L"功能", L"打印模板"}));
        if (!c.detail) {
            EXPECT_EQ(page->Caption(), CString(L"应用超市 > 功能"));
            EXPECT_EQ(Cards(page), (std::vector<CString>{L"a1", L"a2"}));
        } else {
            // The list turns to the group of the app asked for and opens its card.
            ASSERT_NE(SeenPage(), nullptr);
            EXPECT_EQ(SeenPage()->detailCodes, std::vector<CString>{c.detail});
            EXPECT_NE(Card(page, c.detail), nullptr);
        }
        // With b1 asked for, the list shows the other group and a1 has no card. These checks
        // therefore apply only where the card is listed.
        tagListItemInfo* a1 = Card(page, L"a1");
        if (a1) {
            EXPECT_TRUE(a1->bInstalled);
            EXPECT_GT(a1->nUpdate, 0); // 1.0.0.1 here, 2.0.0.0 offered
            EXPECT_EQ(a1->strAppName, CString(L"进销存助手"));
        }
        if (tagListItemInfo* b1 = Card(page, L"b1")) {
            EXPECT_TRUE(b1->bInstalled);
            EXPECT_EQ(b1->nUpdate, 0); // a newer one here than offered
        }
        if (tagListItemInfo* a2 = Card(page, L"a2")) {
            EXPECT_FALSE(a2->bInstalled);
            EXPECT_EQ(a2->nBuyFlag, 2);
            EXPECT_EQ(a2->strAppDesp, CString(L"说明a2"));
        }
        WaitForLogoThread(page);
        // The file outlives the import and goes once the logo pass is done, so this check has to
        // follow the wait.
        EXPECT_FALSE(fs::exists(Path("AppInfo.txt")));
    }
}

TEST_F(AppMarketPageTest, WithoutACatalogueThePageSaysSoAndLoadsItAgainOnRequest)
{
    // The online report reached no service: no catalogue stored, no file left.
    const char catalogue[] = "/dodirUV/ajax_queryApp";
    // A leftover md5 from an earlier catalogue. The reload further down must not send it as skey,
    // or the server could answer that nothing changed while the page has nothing to show.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"APPMD5", L"md5-old");
    m_server.SetAnswer(catalogue, StandInAnswer{.status = 500, .body = ""});
    ASSERT_NE(MarketButton(), nullptr);
    Click(MarketButton()->pBtn->GetSafeHwnd());
    // Taken directly: no group arrives here for Filled() to wait for.
    CRightChild* page = Page();
    ASSERT_NE(page, nullptr);
    CWnd* reload = page->GetDlgItem(CRightChild::IDC_RELOAD);
    ASSERT_NE(reload, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return reload->IsWindowVisible() != FALSE; }));
    EXPECT_EQ(page->AppList().GetEmptyText(), CString(L"应用数据加载失败，请检查网络连接后点击“重新加载”。"));
    EXPECT_EQ(page->AppList().GetRecordCount(), 0);
    GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/app_market_unreached.png");

    // Still unreached: said again, and offered again.
    vel::client::ShownToolTips().clear();
    Click(reload->GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return !vel::client::ShownToolTips().empty(); }));
    EXPECT_EQ(vel::client::ShownToolTips().back(), CString(L"应用数据加载失败，请检查网络后重试！"));
    EXPECT_TRUE(reload->IsWindowVisible());

    // Reached: the whole catalogue is asked for, stored and listed.
    m_server.SetAnswer(catalogue, StandInAnswer{.body = MarketCatalogue(TwoGroups())});
    // Counted just before the click, since the opening and the first retry have asked already; one
    // click must add exactly one request.
    const int asked = m_server.Count(catalogue);
    Click(reload->GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return page->AppList().GetRecordCount() > 0; }));
    EXPECT_EQ(m_server.Count(catalogue), asked + 1);
    EXPECT_EQ(m_server.Last(catalogue).Query("skey"), "") << "the page holds no catalogue: the whole one";
    EXPECT_EQ(StoredCodes(), (std::vector<std::string>{"a1", "a2", "b1"}));
    EXPECT_EQ(TabNames(page), (std::vector<CString>{L"功能", L"打印模板"}));
    EXPECT_EQ(Cards(page), (std::vector<CString>{L"a1", L"a2"}));
    EXPECT_FALSE(reload->IsWindowVisible());
    // A search that finds nothing says that, without the offer.
    page->FillAppList(-1, L"没有这个应用");
    EXPECT_EQ(page->AppList().GetEmptyText(), CString(L"没有找到相关的应用。"));
    EXPECT_FALSE(reload->IsWindowVisible());
    WaitForLogoThread(page);
}

TEST_F(AppMarketPageTest, WhileTheCatalogueIsBeingUpdatedThePageDoesNotOpen)
{
    ASSERT_NE(MarketButton(), nullptr);
    // The flag is set by hand around the click and cleared before the checks, so a failing check
    // cannot leave the main window busy. Pump() runs in between, so posted work meets the flag as
    // well.
    Main()->m_bBusy = 1;
    vel::client::ShownToolTips().clear();
    Click(MarketButton()->pBtn->GetSafeHwnd());
    Pump();
    Main()->m_bBusy = 0;
    EXPECT_EQ(Page(), nullptr);
    ASSERT_FALSE(vel::client::ShownToolTips().empty());
    EXPECT_EQ(vel::client::ShownToolTips().back(), CString(L"正在更新应用超市，请稍候再试。"));
}

TEST_F(AppMarketPageTest, ATabClickedListsItsGroupAndTheCaptionFollows)
{
    AddApp(L"a1", L"进销存助手", L"g1", L"功能", L"r1", 0, 1);
    AddApp(L"a2", L"会员短信", L"g1", L"功能", L"r1");
    AddApp(L"b1", L"销售单模板", L"g2", L"打印模板", L"r2", 0, 1);
    // The installed apps' tab and a tab of a type, both without a group code.
    AddApp(L"own", L"我的应用", L"", L"已安装", L"r3", 911);
    AddApp(L"t1", L"模板一", L"", L"模板", L"r4", 3);
    AddApp(L"t2", L"模板二", L"", L"模板", L"r4", 3);
    // A group code from the server that would widen a pasted condition.
    AddApp(L"q1", L"引号组应用", L"q' OR '1'='1", L"引号", L"r5");
    CRightChild* page = OpenByButton();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(TabNames(page), (std::vector<CString>{L"功能", L"打印模板", L"已安装", L"模板", L"引号"}));
    // The tab selected at opening comes last, so the first click is a real change and the loop
    // ends with a1 and a2 listed, which the drag below relies on.
    const struct Case {
        const wchar_t* tab;
        std::vector<CString> cards;
    } cases[] = {
        {L"打印模板", {L"b1"}},
        {L"已安装", {L"a1", L"b1"}},
        {L"模板", {L"t1", L"t2"}},
        {L"引号", {L"q1"}},
        {L"功能", {L"a1", L"a2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.tab).ToUtf8());
        CRightChild::AppGroup* tab = Tab(page, c.tab);
        ASSERT_NE(tab, nullptr);
        // An empty rectangle would mean the tab was not painted yet, and its centre would be no
        // place to click.
        ASSERT_FALSE(tab->rcTab.IsRectEmpty());
        const CPoint at = tab->rcTab.CenterPoint();
        // Across the caption band onto the tab.
        MouseMove(page->GetSafeHwnd(), CPoint(at.x, 20));
        MouseMove(page->GetSafeHwnd(), at);
        Pump();
        EXPECT_EQ(page->HoveredGroup(), tab);
        Click(page->GetSafeHwnd(), at);
        Pump();
        EXPECT_EQ(page->SelectedGroup(), tab);
        EXPECT_EQ(page->Caption(), CString(L"应用超市 > ") + c.tab);
        EXPECT_EQ(Cards(page), c.cards);
    }
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/app_market_tabs.png"));
    // Pressed on one tab and let go over another: the first is selected, the list stays.
    CRightChild::AppGroup* first = Tab(page, L"打印模板");
    // The press selects and the release on the same tab fills the list. With the release
    // elsewhere, 打印模板 is selected while the list still shows 功能.
    Drag(page->GetSafeHwnd(), first->rcTab.CenterPoint(), Tab(page, L"模板")->rcTab.CenterPoint());
    Pump();
    EXPECT_EQ(page->SelectedGroup(), first);
    EXPECT_EQ(Cards(page), (std::vector<CString>{L"a1", L"a2"}));
    MouseAway();
    // Polled, because the hover ends through a message that comes after the pointer has left.
    EXPECT_TRUE(PumpUntil([&] { return page->HoveredGroup() == nullptr; }));
}

// At the main window's smallest size eight or more groups take a second row
// of tabs: the list and the panel move down below it and every tab is
// picked by a click, the last row's too.
TEST_F(AppMarketPageTest, ASecondRowOfTabsStaysClearOfTheList)
{
    const wchar_t* const names[] = {L"组一", L"组二", L"组三", L"组四", L"组五",
                                    L"组六", L"组七", L"组八", L"组九", L"组十"};
    // One app per group with matching digits, a0 in g0 up to a9 in g9, so the card listed tells
    // which tab was picked.
    for (int i = 0; i < 10; ++i) {
        const CString code = CString(L"g") + std::to_wstring(i).c_str();
        AddApp(CString(L"a") + std::to_wstring(i).c_str(), names[i], code, names[i], code);
    }
    Main()->MoveWindow(0, 0, 880, 620);
    CRightChild* page = OpenByButton();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Groups().size(), 10u);
    page->UpdateWindow();
    Pump();
    // A child's rectangle in the page's client coordinates, the same ones rcTab uses.
    const auto placeOf = [&](CWnd& w) {
        CRect rc;
        w.GetWindowRect(&rc);
        page->ScreenToClient(&rc);
        return rc;
    };
    int rows = 0;
    int lastTop = -1;
    // Groups follow one another row by row, so a new top edge means a new row. Starting from -1,
    // the first tab counts as row one.
    for (const auto& g : page->Groups())
        if (g->rcTab.top != lastTop) {
            lastTop = g->rcTab.top;
            ++rows;
        }
    ASSERT_GE(rows, 2) << "the page is wide enough for every tab in one row";
    const CRect list = placeOf(page->AppList());
    // The list starts at 95 below a single row and moves down 31 for each further one: two rows
    // give 95 + 31 = 126.
    EXPECT_EQ(list.top, 95 + (rows - 1) * 31);
    for (const auto& g : page->Groups()) {
        SCOPED_TRACE(g->strName.ToUtf8());
        CRect overlap;
        EXPECT_FALSE(overlap.IntersectRect(&g->rcTab, &list)) << "the list covers the tab";
        // Windows returns the parent itself when no child lies at the point. Any other handle
        // would be a child that takes the click meant for the tab.
        EXPECT_EQ(::ChildWindowFromPoint(page->GetSafeHwnd(), g->rcTab.CenterPoint()), page->GetSafeHwnd());
        Click(page->GetSafeHwnd(), g->rcTab.CenterPoint());
        Pump();
        EXPECT_EQ(page->SelectedGroup(), g.get());
        ASSERT_EQ(Cards(page).size(), 1u);
        // The group code without its first letter gives the app: g3 becomes 3 and the card must be
        // a3.
        EXPECT_EQ(Cards(page).front(), CString(L"a") + CString(g->strCode).Mid(1));
    }
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/app_market_two_rows.png"));
}

TEST_F(AppMarketPageTest, TheSearchTypedStaysWithinTheSelectedGroup)
{
    AddApp(L"a1", L"进销存助手", L"g1", L"功能", L"r1");
    AddApp(L"a2", L"会员短信", L"g1", L"功能", L"r1");
    // The apostrophe checks that a quote in the search text is matched as text: 王's must find this
    // app.
    AddApp(L"a3", L"老王's店", L"g1", L"功能", L"r1");
    AddApp(L"b1", L"会员卡模板", L"g2", L"打印模板", L"r2");
    CRightChild* page = OpenByButton();
    ASSERT_NE(page, nullptr);
    const HWND edit = page->SearchEdit().GetSafeHwnd();
    const struct Case {
        const wchar_t* text;
        bool button; // the search button instead of Enter
        std::vector<CString> cards;
    } cases[] = {
        {L"a2", false, {L"a2"}},
        {L"会员", true, {L"a2"}}, // 会员卡模板 is in the other group
        {L"b1", false, {}},
        {L"王's", false, {L"a3"}},
        {L"", true, {L"a1", L"a2", L"a3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        // Emptied first, so the typed text is not added to that of the previous case. The last
        // case types nothing and must bring back the whole group.
        page->SearchEdit().SetWindowTextW(L"");
        Click(edit);
        if (*c.text) TypeText(edit, c.text);
        EXPECT_EQ(page->SearchEdit().GetWindowStr(), CString(c.text));
        if (c.button) {
            Click(page->GetDlgItem(CRightChild::IDC_SEARCHBTN)->GetSafeHwnd());
        } else {
            KeyPress(edit, VK_RETURN);
        }
        Pump();
        EXPECT_EQ(Cards(page), c.cards);
        // The focus is expected in the edit after the search button as well, so the user can type
        // on.
        EXPECT_EQ(::GetFocus(), edit);
    }
    // In the other group the same text finds that group's app.
    Click(page->GetSafeHwnd(), Tab(page, L"打印模板")->rcTab.CenterPoint());
    Click(edit);
    TypeText(edit, L"会员");
    KeyPress(edit, VK_RETURN);
    Pump();
    EXPECT_EQ(Cards(page), std::vector<CString>{L"b1"});
    // Escape leaves the page as it is.
    KeyPress(edit, VK_ESCAPE);
    Pump();
    // The same pointer as before: the page was neither closed nor made again.
    EXPECT_EQ(Page(), page);
    EXPECT_TRUE(page->IsWindowVisible());
}

TEST_F(AppMarketPageTest, RecommendedAppsShowTheirSmallLogoAndOpenTheirCard)
{
    AddApp(L"a1", L"进销存助手", L"g1", L"功能", L"r1");
    // The stored name is that of the large logo. The panel derives the small one by turning _B
    // into _S in both places, h1_B_B.png into h1_S_S.png. h2 has no logo and must be listed all
    // the same.
    AddApp(L"h1", L"热门一", L"g2", L"打印模板", L"r2", 0, 0, 1, L"\\images\\AppMarketIcon\\h1_B_B.png");
    AddApp(L"h2", L"热门二", L"g1", L"功能", L"r1", 0, 0, 1, L"");
    RecordDetails();
    CRightChild* page = OpenByButton();
    ASSERT_NE(page, nullptr);
    const auto& items = page->RecommendPanel().GetAllItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->strCode, CString(L"h1"));
    EXPECT_EQ(items[0]->strIconPath, CString(L"\\images\\AppMarketIcon\\h1_S_S.png"));
    EXPECT_EQ(items[1]->strCode, CString(L"h2"));
    EXPECT_EQ(page->SelectedGroup(), Tab(page, L"功能"));
    // The click goes through the host, which brings the app's card forward.
    CRect panel;
    page->RecommendPanel().GetClientRect(&panel);
    // The panel draws its rows itself, so the place of the first item comes from the same function
    // that lays them out.
    const CRect row = CVelRelFuncItemWnd::RowRect(0, panel.Width());
    Click(page->RecommendPanel().GetSafeHwnd(), row.CenterPoint());
    ASSERT_TRUE(PumpUntil([&] { return !SeenPage()->detailCodes.empty(); }));
    EXPECT_EQ(SeenPage()->detailCodes, std::vector<CString>{L"h1"});
    EXPECT_EQ(page->SelectedGroup(), Tab(page, L"打印模板"));
    EXPECT_EQ(Cards(page), std::vector<CString>{L"h1"});
}

TEST_F(AppMarketPageTest, TheWelcomePagesHelpButtonBringsTheHelpAppForward)
{
    AddApp(L"a1", L"进销存助手", L"g1", L"功能", L"r1");
    AddApp(L"help", L"帮助资料", L"g2", L"帮助", L"r2");
    RecordDetails();
    // Registered before the command is sent, because SendMessage returns only when the command has
    // been handled, and the dialog has to be answered during that time.
    m_answers->Dialog([&](CDialog* d) {
        ASSERT_TRUE(PumpUntil([] { return CAlpha::GetCurrent() == nullptr; }));
        // Waits until the dialog has settled, so that the click meets the button at its final
        // place.
        ASSERT_TRUE(PumpUntilSettled(d->m_hWnd));
        Click(d->GetDlgItem(CSysWelcomeDlg::IDC_HELP)->m_hWnd);
    });
    Main()->SendMessage(WM_COMMAND, ID_SYS_WELCOME, 0);
    CRightChild* page = Filled();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(SeenPage(), nullptr);
    EXPECT_EQ(SeenPage()->detailCodes, std::vector<CString>{L"help"});
    EXPECT_EQ(page->SelectedGroup(), Tab(page, L"帮助"));
    EXPECT_EQ(Cards(page), std::vector<CString>{L"help"});
}

TEST_F(AppMarketPageTest, TheLogosAreFetchedAndTheCardsShowThem)
{
    // One logo arrives and one is refused, so a single run shows that a failed download does not
    // spoil the other.
    m_server.SetAnswer("/logo/l1_B.png", StandInAnswer{.body = PictureBytes(), .contentType = "image/png"});
    m_server.SetAnswer("/logo/l2.png", StandInAnswer{.status = 404, .body = "no"});
    std::vector<MarketApp> apps = TwoGroups();
    apps[0].logo = "l1_B.png";
    apps[0].logoUrl = m_server.Url("/logo/l1_B.png");
    apps[0].hot = "1";
    apps[1].logo = "l2.png";
    apps[1].logoUrl = m_server.Url("/logo/l2.png");
    WriteAppInfo(MarketCatalogue(apps));
    CRightChild* page = OpenByButton();
    ASSERT_NE(page, nullptr);
    WaitForLogoThread(page);
    EXPECT_FALSE(fs::exists(Path("AppInfo.txt")));
    EXPECT_EQ(ReadFileBytes(Path("images/AppMarketIcon/l1_B.png")), PictureBytes());
    EXPECT_FALSE(fs::exists(Path("images/AppMarketIcon/l2.png")));
    EXPECT_EQ(m_server.Count("/logo/l1_B.png"), 1);
    // The log line puts the target path and the address directly together, with no separator.
    EXPECT_NE(Log().find(L"ProcDownloadAppLogo 下载图片失败： \\images\\AppMarketIcon\\l2.png" +
                         vel::Utf8ToWide(m_server.Url("/logo/l2.png"))),
              std::wstring::npos);
    // The cards shown take the fetched logo; the failed one keeps the default.
    ASSERT_TRUE(PumpUntil([&] {
        // Looked up again at each poll, since the list may be refilled meanwhile and an older
        // pointer would no longer hold. Find() gives -1 when the name is missing, hence the
        // comparison with 0.
        tagListItemInfo* a1 = Card(page, L"a1");
        return a1 && a1->pLogo && a1->pLogo->GetPicPath().Find(L"l1_B.png") >= 0;
    }));
    ASSERT_NE(Card(page, L"a2"), nullptr);
    ASSERT_NE(Card(page, L"a2")->pLogo, nullptr);
    EXPECT_GE(Card(page, L"a2")->pLogo->GetPicPath().Find(L"default_app_logo.png"), 0);
    ASSERT_EQ(page->RecommendPanel().GetAllItems().size(), 1u);
    EXPECT_EQ(page->RecommendPanel().GetAllItems()[0]->strIconPath, CString(L"\\images\\AppMarketIcon\\l1_S.png"));
    page->RedrawWindow();
    Pump();
    EXPECT_TRUE(GrabToPng(Main()->GetSafeHwnd(), OutputFolder() + "/app_market_page.png"));
}

TEST_F(AppMarketPageTest, AnUnchangedCatalogueIsLeftForTheOnlineReport)
{
    AddApp(L"a1", L"进销存助手", L"g1", L"功能", L"r1");
    // Content that is not a catalogue: the import must leave the stored rows alone, and the file
    // must survive the logo pass that removes a real catalogue.
    WriteAppInfo("000");
    CRightChild* page = OpenByButton();
    ASSERT_NE(page, nullptr);
    WaitForLogoThread(page);
    EXPECT_EQ(ReadFileBytes(Path("AppInfo.txt")), "000");
    EXPECT_EQ(StoredCodes(), std::vector<std::string>{"a1"});
    EXPECT_EQ(Cards(page), std::vector<CString>{L"a1"});
}

TEST_F(AppMarketPageTest, ClosingThePageDuringTheLogoFetchEndsTheFetch)
{
    m_hold = std::make_unique<std::promise<void>>();
    // get_future() works once per promise. The shared future can be copied, so further requests
    // for this address can wait on the same promise.
    m_server.SetAnswer("/logo/slow.png", StandInAnswer{.body = PictureBytes(), .hold = m_hold->get_future().share()});
    std::vector<MarketApp> apps = TwoGroups();
    apps[0].logo = "slow.png";
    apps[0].logoUrl = m_server.Url("/logo/slow.png");
    apps[1].logo = "after.png";
    apps[1].logoUrl = m_server.Url("/logo/after.png");
    WriteAppInfo(MarketCatalogue(apps));
    CRightChild* page = OpenByButton();
    ASSERT_NE(page, nullptr);
    // Once the server has counted the request, the logo thread is in the middle of the download,
    // which is the moment the closing has to meet.
    ASSERT_TRUE(PumpUntil([&] { return m_server.Count("/logo/slow.png") == 1; }));
    ASSERT_TRUE(page->LogoThreadRunning());
    // Should the closing wait for the held answer, the bound lets it go.
    std::atomic<bool> closed{false}, letGo{false};
    // A second thread is needed because the closing may block this one. It either sees closed in
    // time or, after kEventBoundMs, releases the answer, so the test fails instead of hanging.
    std::thread bound([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventBoundMs);
        while (!closed && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        if (!closed) {
            letGo = true;
            m_hold->set_value();
        }
    });
    CloseMarketTab();
    closed = true;
    // Joined before m_hold is touched again, so that two threads do not use the promise at once
    // and letGo is final.
    bound.join();
    // Already released by the other thread; dropped so that neither the code below nor TearDown()
    // sets it again.
    if (letGo) m_hold.reset();
    EXPECT_FALSE(letGo) << "the closing waited for the logo download";
    EXPECT_EQ(Page(), nullptr);
    // Nothing half-written, nothing fetched after the closing, and the
    // catalogue stays for the next opening to finish.
    EXPECT_FALSE(fs::exists(Path("images/AppMarketIcon/slow.png")));
    EXPECT_FALSE(fs::exists(Path("images/AppMarketIcon/slow.png.part")));
    EXPECT_EQ(m_server.Count("/logo/after.png"), 0);
    EXPECT_TRUE(fs::exists(Path("AppInfo.txt")));
    if (m_hold) {
        // From here on the shared future is ready, so the second opening gets the picture without
        // delay.
        m_hold->set_value();
        m_hold.reset();
    }
    CRightChild* again = OpenByButton();
    ASSERT_NE(again, nullptr);
    WaitForLogoThread(again);
    EXPECT_EQ(ReadFileBytes(Path("images/AppMarketIcon/slow.png")), PictureBytes());
    EXPECT_FALSE(fs::exists(Path("AppInfo.txt")));
}

TEST_F(AppMarketPageTest, AnInstalledAppShowsAsInstalledAfterTheMainWindowsNotice)
{
    AddApp(L"a1", L"进销存助手", L"g1", L"功能", L"r1");
    CRightChild* page = OpenByButton();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(Card(page, L"a1"), nullptr);
    EXPECT_FALSE(Card(page, L"a1")->bInstalled);
    // Changes the table only; the open page learns of it through the message below.
    ASSERT_EQ(CVelMainBLL::SetAppFlag(L"a1", L"Installed", 1), 1);
    // A row the page has not read yet. Its card at the end shows that the list was read again and
    // not just a1 updated.
    AddApp(L"a9", L"新到应用", L"g1", L"功能", L"r1");
    Main()->SendMessage(WM_VEL_APPINSTALLED, 0, 0);
    Pump();
    // The notice refills the list, so the card is looked up anew.
    ASSERT_NE(Card(page, L"a1"), nullptr);
    EXPECT_TRUE(Card(page, L"a1")->bInstalled);
    EXPECT_EQ(Cards(page), (std::vector<CString>{L"a1", L"a9"}));
}

} // namespace
} // namespace vel::testing
