// The system parameters page driven as a user: values loaded from their
// stores, changed by clicks, picks and typing, saved, and what was stored,
// published and sent to the other machines.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "Encode.h"
#include "ShellUi.h"
#include "VelToolTips.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelDataCommon.h"
#include "admin/SysParamDlgs.h"
#include "admin/SysSettingDlg.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vel::testing {
namespace {

// Stands in for the main window: counts the upload notices it is sent.
class NoticeCounter : public CWnd {
public:
    int notices = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A notice counts only when message, wParam and lParam all match. The message still goes
        // on to CWnd, so counting changes nothing in how the window behaves.
        if (message == 5033 && wParam == 1 && lParam == 1013) ++notices;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// One settings packet reduced to the three fields of its "Data" object that the tests compare. The
// root is empty for a setting kept in the S_SysSetting table and "SYSCONFIG" for one kept in the
// INI section of that name. The defaulted comparison lets whole vectors of packets be checked with
// one EXPECT_EQ.
struct Packet {
    std::string root, type, value;
    bool operator==(const Packet&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print a packet when a
// comparison fails, so it must stay in the same namespace as Packet.
void PrintTo(const Packet& p, std::ostream* os) { *os << "{" << p.root << "," << p.type << "," << p.value << "}"; }

class AdminParamTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        // The database file has to be in place before OpenDB is called on it below.
        UseShopDatabase();
        CDBAdapter::GetInstance()->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
        CVelMainBLL::SetCurUser(L"老板");
        ASSERT_TRUE(m_notices.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        // The main window handle is global, so the earlier one is kept here and put back by
        // TearDown.
        m_savedMain = CUtil::GetVelMainDlgHwnd();
        CUtil::SetVelMainDlgHwnd(m_notices.GetSafeHwnd());
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 720, 500, nullptr, nullptr));
        // The main window publishes these at start-up; the page only replaces them.
        for (const wchar_t* key : {L"_COUNTDOT", L"_PRICEDOT", L"_NegativeStock", L"_SalePrintN", L"ProdCodeRepeat",
                                   L"_QUERYMODEL", L"_COMPRODCOST", L"SALECOSTINPUTSET", L"_PRODLIST_ORDER",
                                   L"SALEDEDUCTCOUNT"})
            CUtil::CreateMemoryMapping(key, L"?");
        // The two decimal settings get a real number instead of the "?" above. For the other names
        // "?" is a value no test expects, so a matching shared value must have been published by
        // the page.
        CUtil::CreateMemoryMapping(L"_COUNTDOT", L"2");
        CUtil::CreateMemoryMapping(L"_PRICEDOT", L"2");
        for (const wchar_t* key : {L"CountDecimalDot", L"PriceDecimalDot", L"NegativeStock", L"LowPrice", L"SalePrintN",
                                   L"ProdCodeRepeat", L"SaleItemOrder", L"PerformBase", L"PRODQUERYMODEL",
                                   L"ReqStorePrice", L"SaleCheckRptPrice", L"PRODISWEIGHT", L"COMPRODCOST",
                                   L"PRODDATELIMIT"}) {
            CString sql;
            sql.Format(L"DELETE FROM S_SysSetting WHERE SetType='%s'", key);
            ExecSql(sql);
        }
    }
    void TearDown() override
    {
        // Both pages are children of m_host, so their objects are released while the host window
        // still exists.
        m_page.reset();
        m_single.reset();
        if (m_host.IsWindow()) m_host.DestroyWindow();
        // The global handle is put back before the counting window is destroyed, so it never names
        // a window that is gone.
        CUtil::SetVelMainDlgHwnd(m_savedMain);
        if (m_notices.IsWindow()) m_notices.DestroyWindow();
        // The tip window keeps pictures of this test's skin: it goes with them.
        CVelToolTips::DestroyInstance();
        ::unsetenv("XDG_CONFIG_HOME");
        ShellTest::TearDown();
    }

    // The shop's database as the start-up makes it, made once for all the tests.
    void UseShopDatabase()
    {
        // Static, so the path outlives the single test. It is empty only until the first test has
        // prepared the database, and every later test in the same process takes the other branch.
        static std::string made;
        const std::string db = Path("VelDB.db");
        if (made.empty()) {
            // This runs before the copy is taken, and only once; later tests rely on the kept file
            // already holding its result.
            AddTestFunctions();
            made = MakeTempFolder("velshopdb") + "/VelDB.db";
            std::filesystem::copy_file(db, made);
        } else {
            // A database already lies at this path in the test's folder, and copy_file reports an
            // error for an existing target unless told to overwrite it.
            std::filesystem::copy_file(made, db, std::filesystem::copy_options::overwrite_existing);
        }
    }

    // Opens the whole parameters page with its tabs in the host window. The reference stays good
    // until the next Open or the end of the test, because m_page owns the object.
    CSysParamMainDlg& Open()
    {
        m_page = std::make_unique<CSysParamMainDlg>(&m_host);
        // EXPECT rather than ASSERT, because a GoogleTest ASSERT returns without a value and
        // cannot be used in a function that returns a reference.
        EXPECT_TRUE(m_page->Create(&m_host));
        m_page->MoveWindow(0, 0, 720, 500);
        m_page->ShowWindow(SW_SHOW);
        Pump();
        return *m_page;
    }
    // One page alone, where only what it loads matters.
    template <class Page> Page& OpenOnly()
    {
        // The page of the previous call goes before the next one is built, so a loop over cases
        // never has two of them in the host. References from earlier calls are dead from here on.
        m_single.reset();
        auto page = std::make_unique<Page>(&m_host);
        EXPECT_TRUE(page->Create(&m_host));
        page->MoveWindow(0, 0, 720, 470);
        page->ShowWindow(SW_SHOW);
        Pump();
        // The reference is taken before the pointer moves into m_single, which knows only the base
        // type; the caller still gets the concrete page.
        Page& ref = *page;
        m_single = std::move(page);
        return ref;
    }
    CSysParamAdvDlg& OpenAdvanced()
    {
        Open().Tabs().SetCurrentWnd(L"高级设置");
        Pump();
        return m_page->Advanced();
    }

    // A press as the mouse gives it; two presses on one control wait out the
    // double-click time so that they stay two clicks.
    void ClickOn(CWnd* w)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_NE(w, nullptr);
        // Only a repeat on the control clicked last has to wait: with a double-click time of 400
        // ms, for example, it pumps for 420 ms. Clicks that alternate between controls cost no
        // delay.
        if (w->GetSafeHwnd() == m_lastClicked) Pump(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        m_lastClicked = w->GetSafeHwnd();
        Click(w->GetSafeHwnd(), POINT{6, 8});
        // Removing the tip window does not touch the recorded texts, so Tips() can still be
        // checked after the click.
        CVelToolTips::DestroyInstance();
        Pump();
    }
    // Save pressed (the button's command, as its click gives it). The tip it
    // shows is recorded, then taken away: its fade would keep every later
    // wait for an idle queue busy.
    static void Save(CSysParamPage& page)
    {
        // SendMessage returns only after the page has handled the command, so the stores can be
        // read straight after Save. As no mouse press is involved, m_lastClicked is left alone.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CSysParamPage::IDC_SAVE, BN_CLICKED),
                         reinterpret_cast<LPARAM>(page.Control(CSysParamPage::IDC_SAVE)->GetSafeHwnd()));
        CVelToolTips::DestroyInstance();
        Pump();
    }
    void Pick(CVelComboBox& list, int index)
    {
        // Selecting an entry from code does not raise CBN_SELCHANGE by itself, so the notification
        // a user's pick would cause is sent to the parent by hand.
        list.SetCurSel(index);
        list.GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), CBN_SELCHANGE),
                                      reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
    }
    void Type(CWnd* edit, const std::wstring& text)
    {
        edit->SetFocus();
        // Everything is selected and deleted first, so the text replaces the old content instead
        // of adding to it, and an empty text leaves the field empty. The characters arrive as key
        // presses, so the field's own limits on input apply.
        edit->SendMessage(EM_SETSEL, 0, -1);
        KeyPress(edit->GetSafeHwnd(), VK_BACK);
        TypeText(edit->GetSafeHwnd(), text);
        Pump();
    }
    // Puts a value in the settings table as a precondition. Call it before the page is opened,
    // since the tests expect a page to show what was stored at that moment.
    static void Table(const wchar_t* key, const wchar_t* value)
    {
        CDBAdapter::GetInstance()->SaveSysSetting(key, value);
    }
    static std::string Stored(const wchar_t* key)
    {
        CString sql;
        sql.Format(L"SELECT SetVal FROM S_SysSetting WHERE SetType='%s'", key);
        CDBAdapter* db = CDBAdapter::GetInstance();
        return db->ExecForScalarInt(CString(L"SELECT count(*) FROM S_SysSetting WHERE SetType='") + key + L"'") == 0
                   ? std::string("<none>")
                   : db->ExecForScalarStr(sql).ToUtf8();
    }
    static std::string Ini(const wchar_t* key)
    {
        // The fallback text marks a key that is not there, matching what Stored gives for a
        // missing row.
        return CUtil::GetVelClientINIVal(L"SYSCONFIG", key, L"<none>").ToUtf8();
    }
    // The settings packets written so far, in the order they were written.
    std::vector<Packet> Packets()
    {
        std::vector<std::pair<std::string, Packet>> found;
        const std::filesystem::path dir(Path("CSDataUp"));
        // The folder may not exist while nothing has been sent, and a directory iterator would
        // throw on it; the result is then simply an empty list.
        if (std::filesystem::exists(dir))
            for (const auto& e : std::filesystem::directory_iterator(dir)) {
                const std::string name = e.path().filename().string();
                // Only JSON files with this mark in their name are settings packets; whatever else
                // lies in the folder is skipped.
                if (name.find("_SYSSET_") == std::string::npos || e.path().extension() != ".json") continue;
                std::ifstream in(e.path());
                Json::Value env;
                in >> env;
                // A field that is absent reads as an empty string here, so an empty root in an
                // expected packet also matches a packet without SetRoot.
                const Json::Value& d = env["Data"];
                // What follows the last underscore, extension included, is padded to 12 characters
                // so that text order equals number order. "9.json" becomes "0000009.json" and
                // "10.json" becomes "0000010.json"; unpadded, 10 would sort before 9. The min
                // keeps the subtraction from wrapping round when the part is longer than 12.
                const std::string seq = name.substr(name.rfind('_') + 1);
                found.push_back({std::string(12 - std::min<size_t>(12, seq.size()), '0') + seq,
                                 {d["SetRoot"].asString(), d["SetType"].asString(), d["SetVal"].asString()}});
            }
        // Directory iteration has no defined order, so the writing order has to be restored from
        // the numbers.
        std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<Packet> out;
        for (auto& [seq, p] : found) out.push_back(p);
        return out;
    }
    void TakeAwayTheRight()
    {
        // Both the administrator flag of this user and all privilege rows are removed, then this
        // user replaces the one SetUp made current. Tests call it before they open the page.
        ExecSql(L"UPDATE T_User SET IsAdmin=0 WHERE UserName='店员'");
        ExecSql(L"DELETE FROM T_User_Privilege");
        CVelMainBLL::SetCurUser(L"店员");
    }
    // This is the live list, not a copy: a test may clear it to look at the tips of one step
    // alone.
    static std::vector<CString>& Tips() { return vel::client::ShownToolTips(); }

    CWnd m_host;
    NoticeCounter m_notices;
    HWND m_savedMain = nullptr;
    // The window ClickOn pressed last. A test that destroys the page itself must reset it, because
    // a handle can be given out again to a new control.
    HWND m_lastClicked = nullptr;
    std::unique_ptr<CSysParamMainDlg> m_page;
    std::unique_ptr<CSysParamPage> m_single;
};

using Basic = CSysParamDlg;
using Adv = CSysParamAdvDlg;

TEST_F(AdminParamTest, AnEmptySettingsTableShowsTheShopDefaults)
{
    CSysParamDlg& page = Open().Basic();
    EXPECT_EQ(m_page->Tabs().GetCurrentWndName(), CString(L"基本设置"));
    struct Row {
        UINT id;
        BOOL checked;
    } rows[] = {
        {Basic::IDC_NEGATIVE_ALLOW, TRUE}, {Basic::IDC_NEGATIVE_DENY, FALSE}, {Basic::IDC_LOWPRICE_ALLOW, TRUE},
        {Basic::IDC_LOWPRICE_DENY, FALSE}, {Basic::IDC_CODE_UNIQUE, FALSE},   {Basic::IDC_CODE_REPEAT, TRUE},
        {Basic::IDC_ORDER_NAME, TRUE},     {Basic::IDC_ORDER_INPUT, FALSE},   {Basic::IDC_BASE_SALES, TRUE},
        {Basic::IDC_BASE_PROFIT, FALSE},   {Basic::IDC_QUERYMODEL, TRUE},     {Basic::IDC_STOCKALARM, FALSE},
        {Basic::IDC_SALERECALL, TRUE},     {Basic::IDC_AUTORUN, FALSE},
    };
    for (const Row& r : rows) EXPECT_EQ(page.IsChecked(r.id), r.checked) << r.id;
    CString copies;
    page.Control(Basic::IDC_COPIES)->GetWindowText(copies);
    EXPECT_EQ(copies, CString(L"1"));
    // Selections are list positions, not numbers of decimals. In the price list position 2 saves
    // as 4 and a stored 1 has no position at all, while in the quantity list position 3 saves as 3
    // and position 0 as 0.
    EXPECT_EQ(page.CountList().GetCurSel(), 2);
    EXPECT_EQ(page.PriceList().GetCurSel(), 0);
    GrabToPng(m_page->GetSafeHwnd(), OutputFolder() + "/admin_param_basic.png");
}

TEST_F(AdminParamTest, StoredValuesPickTheirChoices)
{
    // The third row holds values outside the known ones, and the settings treat them differently:
    // "x" leaves both negative-stock choices off, "7" counts as unique codes like "1", and "9"
    // counts as input order like "2".
    struct Case {
        const wchar_t* negative;
        BOOL allow, deny;
        const wchar_t* repeat;
        BOOL unique;
        const wchar_t* order;
        BOOL byName;
    } cases[] = {
        {L"1", TRUE, FALSE, L"1", TRUE, L"2", FALSE},
        {L"0", FALSE, TRUE, L"0", FALSE, L"1", TRUE},
        {L"x", FALSE, FALSE, L"7", TRUE, L"9", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.negative).ToUtf8());
        Table(L"NegativeStock", c.negative);
        Table(L"ProdCodeRepeat", c.repeat);
        Table(L"SaleItemOrder", c.order);
        // A new page is built for every case, so it loads the three values just written.
        CSysParamDlg& page = OpenOnly<CSysParamDlg>();
        EXPECT_EQ(page.IsChecked(Basic::IDC_NEGATIVE_ALLOW), c.allow);
        EXPECT_EQ(page.IsChecked(Basic::IDC_NEGATIVE_DENY), c.deny);
        EXPECT_EQ(page.IsChecked(Basic::IDC_CODE_UNIQUE), c.unique);
        // Codes and item order always show exactly one choice of their pair, so the second is the
        // opposite of the first; only the negative-stock pair can be blank.
        EXPECT_EQ(page.IsChecked(Basic::IDC_CODE_REPEAT), !c.unique);
        EXPECT_EQ(page.IsChecked(Basic::IDC_ORDER_NAME), c.byName);
        EXPECT_EQ(page.IsChecked(Basic::IDC_ORDER_INPUT), !c.byName);
        Save(page);
        // Neither choice shown stores "forbidden".
        if (!c.allow && !c.deny) {
            EXPECT_EQ(Stored(L"NegativeStock"), "0");
        }
    }
    // The stored digit selects the purchase-price choice, and a text that is no number is shown
    // like "0".
    struct PriceCase {
        const wchar_t* stored;
        UINT shown;
    } prices[] = {{L"0", Adv::IDC_PRICE_SMART}, {L"1", Adv::IDC_PRICE_PURCHASE}, {L"2", Adv::IDC_PRICE_WHOLESALE},
                  {L"3", Adv::IDC_PRICE_RETAIL}, {L"abc", Adv::IDC_PRICE_SMART}};
    for (const PriceCase& c : prices) {
        SCOPED_TRACE(CString(c.stored).ToUtf8());
        Table(L"ReqStorePrice", c.stored);
        CSysParamAdvDlg& adv = OpenOnly<CSysParamAdvDlg>();
        // All four are checked, so a case fails when a second choice is on as well as when the
        // right one is off.
        for (UINT id : {Adv::IDC_PRICE_SMART, Adv::IDC_PRICE_PURCHASE, Adv::IDC_PRICE_WHOLESALE, Adv::IDC_PRICE_RETAIL})
            EXPECT_EQ(adv.IsChecked(id), id == c.shown) << id;
    }
}

TEST_F(AdminParamTest, SaveStoresEveryBasicChoiceWithEightPacketsAndOneNotice)
{
    CSysParamDlg& page = Open().Basic();
    Pick(page.CountList(), 3);
    Pick(page.PriceList(), 2);
    ClickOn(page.Control(Basic::IDC_NEGATIVE_DENY));
    ClickOn(page.Control(Basic::IDC_LOWPRICE_DENY));
    Type(page.Control(Basic::IDC_COPIES), L"3");
    ClickOn(page.Control(Basic::IDC_CODE_UNIQUE));
    ClickOn(page.Control(Basic::IDC_ORDER_INPUT));
    ClickOn(page.Control(Basic::IDC_BASE_PROFIT));
    // The picks, choices and typing so far have written no packet; on this part of the page
    // everything waits for Save.
    EXPECT_TRUE(Packets().empty());
    Save(page);
    Pump();
    // One row per saved setting: its table key, the expected text, and the name of its shared
    // value, or nullptr where no shared value is checked. The order of the rows is the expected
    // order of the packets, so it cannot be changed freely.
    struct Row {
        const wchar_t* key;
        std::string value;
        const wchar_t* shared;
    } rows[] = {
        {L"CountDecimalDot", "3", L"_COUNTDOT"}, {L"PriceDecimalDot", "4", L"_PRICEDOT"},
        {L"NegativeStock", "0", L"_NegativeStock"}, {L"LowPrice", "0", nullptr},
        {L"SalePrintN", "3", L"_SalePrintN"},     {L"ProdCodeRepeat", "1", L"ProdCodeRepeat"},
        {L"SaleItemOrder", "2", nullptr},         {L"PerformBase", "2", nullptr},
    };
    std::vector<Packet> expected;
    for (const Row& r : rows) {
        EXPECT_EQ(Stored(r.key), r.value) << CString(r.key).ToUtf8();
        if (r.shared) {
            EXPECT_EQ(CUtil::GetMemoryValue(r.shared).ToUtf8(), r.value) << CString(r.key).ToUtf8();
        }
        // The root stays empty because all eight settings live in the table.
        expected.push_back({"", CString(r.key).ToUtf8(), r.value});
    }
    EXPECT_EQ(Packets(), expected);
    // The notice is sent once for the whole save, not once per packet.
    EXPECT_EQ(m_notices.notices, 1);
    EXPECT_EQ(Tips().back(), CString(L"保存成功！重启Brenmora后生效。"));
    GrabToPng(m_page->GetSafeHwnd(), OutputFolder() + "/admin_param_basic_changed.png");

    // Enter in a field saves again; Escape does nothing and keeps the page.
    Pick(page.CountList(), 0);
    // Return is pressed in the copies field, not on the button, and the changed quantity list
    // shows that the whole page was saved: position 0 is stored as "0".
    KeyPress(page.Control(Basic::IDC_COPIES)->GetSafeHwnd(), VK_RETURN);
    Pump();
    EXPECT_EQ(Stored(L"CountDecimalDot"), "0");
    EXPECT_EQ(m_notices.notices, 2);
    KeyPress(page.Control(Basic::IDC_COPIES)->GetSafeHwnd(), VK_ESCAPE);
    Pump();
    EXPECT_TRUE(page.IsWindowVisible());
}

TEST_F(AdminParamTest, TicketCopiesMustBeOneToNine)
{
    CSysParamDlg& page = Open().Basic();
    CWnd* copies = page.Control(Basic::IDC_COPIES);
    // The refused inputs have to come first: they expect no stored row, and once "9" is saved a
    // row exists for the rest of the test. Of the typed "45" only the "4" arrives.
    struct Case {
        std::wstring typed;
        std::string stored;
    } cases[] = {{L"0", "<none>"}, {L"", "<none>"}, {L"9", "9"}, {L"45", "4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.typed.c_str()).ToUtf8());
        // Cleared for each case, because the check below compares the complete list of tips.
        Tips().clear();
        Type(copies, c.typed);
        Save(page);
        EXPECT_EQ(Stored(L"SalePrintN"), c.stored);
        if (c.stored == "<none>") {
            EXPECT_EQ(Tips(), std::vector<CString>{L"打印份数在1-9之间！"});
            // A refused number of copies stops the whole save: the negative-stock setting, which
            // is otherwise always written, is missing too.
            EXPECT_EQ(Stored(L"NegativeStock"), "<none>");
        }
    }
}

TEST_F(AdminParamTest, ADecimalPlaceOutsideTheListIsKept)
{
    Table(L"PriceDecimalDot", L"1");
    // SetUp published "2" under this name, so the shared value is brought in line with the stored
    // one before the page opens.
    CUtil::CreateMemoryMapping(L"_PRICEDOT", L"1");
    CSysParamDlg& page = Open().Basic();
    // One decimal has no entry in the price list, so nothing is selected. Save then leaves this
    // setting out, which is why seven packets follow instead of the eight of a full save.
    EXPECT_EQ(page.PriceList().GetCurSel(), -1);
    Save(page);
    Pump();
    EXPECT_EQ(Stored(L"PriceDecimalDot"), "1");
    EXPECT_EQ(CUtil::GetMemoryValue(L"_PRICEDOT"), CString(L"1"));
    EXPECT_EQ(Packets().size(), 7u);
    EXPECT_EQ(m_notices.notices, 1);
}

// Boxes that store themselves when clicked: where the value goes, the shared
// value, and the packet that carries it.
TEST_F(AdminParamTest, BoxesStoreThemselvesWhenClicked)
{
    // The store decides both where the value is read back and the packet's root: empty for TABLE,
    // "SYSCONFIG" for INI.
    enum Store { TABLE, INI };
    struct Case {
        bool advanced;
        UINT id;
        Store store;
        const wchar_t* key;
        const wchar_t* shared;
        std::string before; // what the unclicked box stands for
    } cases[] = {
        {false, Basic::IDC_QUERYMODEL, TABLE, L"PRODQUERYMODEL", L"_QUERYMODEL", "1"},
        {false, Basic::IDC_STOCKALARM, INI, L"SHOWSTOCKALERM", nullptr, "0"},
        {false, Basic::IDC_SALERECALL, INI, L"SALERECALL", nullptr, "1"},
        {false, Basic::IDC_AUTORUN, INI, L"AutoRun", nullptr, "0"},
        {true, Adv::IDC_POSRECALL, INI, L"POSRECALL", nullptr, "0"},
        {true, Adv::IDC_IMPORTCARD, INI, L"IMPORTCARDNO", nullptr, "1"},
        {true, Adv::IDC_BILLEXT, INI, L"BILLEXTPROPSET", nullptr, "0"},
        {true, Adv::IDC_SALECOST, INI, L"SALECOSTINPUTSET", L"SALECOSTINPUTSET", "0"},
        {true, Adv::IDC_ORDERCOUNT, INI, L"_PRODLIST_ORDER", L"_PRODLIST_ORDER", "1"},
        {true, Adv::IDC_COMPRODCOST, TABLE, L"COMPRODCOST", L"_COMPRODCOST", "0"},
    };
    // Lies under the XDG_CONFIG_HOME that SetUp points into the test's folder, so the user's own
    // autostart entries are not touched.
    const std::filesystem::path autostart = Path("config") + "/autostart/Brenmora.desktop";
    Open();
    // Two rounds: every box clicked once, then every box again (back to where it was).
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const std::string name = CString(c.key).ToUtf8();
            SCOPED_TRACE(name + " round " + std::to_string(round));
            CSysParamPage* page = c.advanced ? static_cast<CSysParamPage*>(&m_page->Advanced()) : &m_page->Basic();
            // The box must be on the visible tab to receive a mouse press.
            m_page->Tabs().SetCurrentWnd(c.advanced ? L"高级设置" : L"基本设置");
            // A box that stands for "1" is expected at "0" after the first round and at "1" after
            // the second. The second round also checks that returning to the default writes the
            // value out explicitly.
            const std::string flipped = c.before == "1" ? "0" : "1";
            const std::string now = round == 0 ? flipped : c.before;
            // Packets and notices add up over all cases, so each click is measured against the
            // counts just before it: exactly one more of each.
            const size_t packets = Packets().size();
            const int notices = m_notices.notices;
            ClickOn(page->Control(c.id));
            EXPECT_EQ(page->IsChecked(c.id), now == "1");
            EXPECT_EQ(c.store == TABLE ? Stored(c.key) : Ini(c.key), now);
            if (c.shared) {
                EXPECT_EQ(CUtil::GetMemoryValue(c.shared).ToUtf8(), now);
            }
            // This is an ASSERT because the next line calls back(), which is undefined on an empty
            // list.
            ASSERT_EQ(Packets().size(), packets + 1);
            EXPECT_EQ(Packets().back(), (Packet{c.store == TABLE ? "" : "SYSCONFIG", name, now}));
            EXPECT_EQ(m_notices.notices, notices + 1);
            // The id is compared together with the page flag, so a box of the advanced page with
            // the same number could not match.
            if (c.id == Basic::IDC_AUTORUN && !c.advanced) {
                EXPECT_EQ(std::filesystem::exists(autostart), now == "1");
            }
        }
    }
}

TEST_F(AdminParamTest, WithoutTheRightNothingIsStoredAndBoxesGoBack)
{
    TakeAwayTheRight();
    CSysParamDlg& page = Open().Basic();
    ClickOn(page.Control(Basic::IDC_NEGATIVE_DENY));
    Save(page);
    // Boxes that store at once are refused on the click itself and jump back to their old state.
    ClickOn(page.Control(Basic::IDC_STOCKALARM));
    EXPECT_FALSE(page.IsChecked(Basic::IDC_STOCKALARM));
    CSysParamAdvDlg& adv = m_page->Advanced();
    m_page->Tabs().SetCurrentWnd(L"高级设置");
    Pump();
    ClickOn(adv.Control(Adv::IDC_COMPRODCOST));
    EXPECT_FALSE(adv.IsChecked(Adv::IDC_COMPRODCOST));
    Save(adv);
    EXPECT_EQ(Stored(L"NegativeStock"), "<none>");
    EXPECT_EQ(Stored(L"COMPRODCOST"), "<none>");
    EXPECT_EQ(Stored(L"ReqStorePrice"), "<none>");
    EXPECT_EQ(Ini(L"SHOWSTOCKALERM"), "<none>");
    EXPECT_TRUE(Packets().empty());
    EXPECT_EQ(m_notices.notices, 0);
    // Four refusals: Save on the basic page, the stock alarm box, the product cost box, and Save
    // on the advanced page. Clicking the negative-stock choice gives no tip, as it stores nothing
    // by itself.
    EXPECT_EQ(Tips(), std::vector<CString>(4, L"您没有权限，请联系管理员！"));
}

TEST_F(AdminParamTest, AdvancedSaveStoresPriceScaleShortCodeAndPort)
{
    // This setting has no visible choice. It is stored beforehand so that Save has a value to keep
    // and a packet to send for it.
    Table(L"SaleCheckRptPrice", L"1");
    CSysParamAdvDlg& adv = OpenAdvanced();
    ClickOn(adv.Control(Adv::IDC_PRICE_WHOLESALE));
    ClickOn(adv.Control(Adv::IDC_WEIGHT));
    // The value fields belong to the short code setting and stay disabled until it is switched on;
    // switching it on chooses the fixed kind, and changing to the ratio disables the fixed field
    // again.
    EXPECT_FALSE(adv.Control(Adv::IDC_FIXED_VALUE)->IsWindowEnabled());
    ClickOn(adv.Control(Adv::IDC_SHORTCODE));
    EXPECT_TRUE(adv.IsChecked(Adv::IDC_FIXED));
    EXPECT_TRUE(adv.Control(Adv::IDC_FIXED_VALUE)->IsWindowEnabled());
    ClickOn(adv.Control(Adv::IDC_RATIO));
    EXPECT_FALSE(adv.Control(Adv::IDC_FIXED_VALUE)->IsWindowEnabled());
    Type(adv.Control(Adv::IDC_RATIO_VALUE), L"12.5");
    ClickOn(adv.Control(Adv::IDC_DISPLAY));
    EXPECT_TRUE(adv.Control(Adv::IDC_PORT)->IsWindowVisible());
    Type(adv.Control(Adv::IDC_PORT), L"com3");
    EXPECT_TRUE(Packets().empty()); // the display is this machine's own
    GrabToPng(m_page->GetSafeHwnd(), OutputFolder() + "/admin_param_advanced.png");
    Save(adv);
    EXPECT_EQ(Stored(L"ReqStorePrice"), "2");
    EXPECT_EQ(Stored(L"SaleCheckRptPrice"), "1");
    EXPECT_EQ(Stored(L"PRODISWEIGHT"), "1");
    EXPECT_EQ(Ini(L"SALEDEDUCTCOUNT"), "1");
    EXPECT_EQ(CUtil::GetMemoryValue(L"SALEDEDUCTCOUNT"), CString(L"1"));
    // The detail is the kind, a bar and the value with two decimals, stored as Base64: the ratio
    // kind is 1, so the typed 12.5 becomes "1|12.50".
    const CString detail = CEncode::EncodeBase64(L"1|12.50", 0);
    EXPECT_EQ(Ini(L"SALEDEDUCTCOUNT_DETAIL"), detail.ToUtf8());
    // The port was typed in lower case and is stored in capitals.
    EXPECT_EQ(Ini(L"CUSTOMERDISPLAYPORT"), "COM3");
    EXPECT_EQ(Ini(L"USECUSTOMERDISPLAY"), "1");
    EXPECT_EQ(Packets(), (std::vector<Packet>{{"", "ReqStorePrice", "2"},
                                              {"", "SaleCheckRptPrice", "1"},
                                              {"", "PRODISWEIGHT", "1"},
                                              {"SYSCONFIG", "SALEDEDUCTCOUNT", "1"},
                                              {"SYSCONFIG", "SALEDEDUCTCOUNT_DETAIL", detail.ToUtf8()}}));
    // Counted from the start of the test: five packets came with three notices, unlike the single
    // notice of a save on the basic page.
    EXPECT_EQ(m_notices.notices, 3);
    EXPECT_EQ(Tips().back(), CString(L"保存成功！重启Brenmora后生效。"));

    // Display off: port hidden, "0" at once, no packet; an empty port keeps the stored one.
    const size_t packets = Packets().size();
    // The display box writes its INI value on the click, without waiting for Save.
    ClickOn(adv.Control(Adv::IDC_DISPLAY));
    EXPECT_FALSE(adv.Control(Adv::IDC_PORT)->IsWindowVisible());
    EXPECT_EQ(Ini(L"USECUSTOMERDISPLAY"), "0");
    EXPECT_EQ(Packets().size(), packets);
    // The field is hidden now and cannot be typed into, so its text is cleared directly.
    adv.Control(Adv::IDC_PORT)->SetWindowText(L"");
    Save(adv);
    EXPECT_EQ(Ini(L"CUSTOMERDISPLAYPORT"), "COM3");
}

TEST_F(AdminParamTest, HiddenChoicesNeverShowAndKeepWhatIsStored)
{
    // The settlement price has no visible choice: Save keeps every stored
    // text, and with none stored writes none.
    struct Case {
        const wchar_t* stored;
        std::string after;
        size_t packets;
    } cases[] = {{L"3", "3", 1}, {L"7", "7", 1}, {nullptr, "<none>", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        ExecSql(L"DELETE FROM S_SysSetting WHERE SetType='SaleCheckRptPrice'");
        // Drops the packets of the previous case so that the count below belongs to this save
        // alone.
        std::filesystem::remove_all(Path("CSDataUp"));
        if (c.stored) Table(L"SaleCheckRptPrice", c.stored);
        CSysParamAdvDlg& adv = OpenOnly<CSysParamAdvDlg>();
        Save(adv);
        EXPECT_EQ(Stored(L"SaleCheckRptPrice"), c.after);
        size_t sent = 0;
        // Other settings are sent by the same save, so only packets with this key and the expected
        // value are counted.
        for (const Packet& p : Packets()) sent += p.type == "SaleCheckRptPrice" && p.value == c.after;
        EXPECT_EQ(sent, c.packets);
    }

    // The advanced page's copies of the basic page's boxes follow the store
    // but cannot be changed there.
    Table(L"PRODQUERYMODEL", L"0");
    // Both values are the opposite of the defaults, so the states checked below can only come from
    // the stores. The sale recall box has no value set here and shows its default, on.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SHOWSTOCKALERM", L"1");
    CSysParamAdvDlg& adv = OpenOnly<CSysParamAdvDlg>();
    EXPECT_FALSE(adv.IsChecked(Adv::IDC_HIDDEN_QUERYMODEL));
    EXPECT_TRUE(adv.IsChecked(Adv::IDC_HIDDEN_STOCKALARM));
    EXPECT_TRUE(adv.IsChecked(Adv::IDC_HIDDEN_SALERECALL));
    for (UINT id : {Adv::IDC_HIDDEN_QUERYMODEL, Adv::IDC_HIDDEN_STOCKALARM, Adv::IDC_HIDDEN_SALERECALL, Adv::IDC_SETTLE_LABEL,
                    Adv::IDC_SETTLE_RETAIL, Adv::IDC_SETTLE_WHOLESALE, Adv::IDC_SETTLE_PURCHASE, Adv::IDC_SETTLE_COST,
                    Adv::IDC_MONTHS_LABEL, Adv::IDC_MONTHS_FIRST, Adv::IDC_MONTHS_LAST}) {
        // The controls must exist and merely be hidden; a missing one ends the test before it is
        // used below.
        ASSERT_NE(adv.Control(id), nullptr) << id;
        EXPECT_FALSE(adv.Control(id)->IsWindowVisible()) << id;
    }

    // The basic page's copies of the advanced settings are neither shown,
    // loaded nor saved.
    Table(L"ReqStorePrice", L"3");
    // Together with the "3" above this is a value that would tick a box if the basic page loaded
    // it, so the unticked boxes below mean it was not read.
    Table(L"PRODISWEIGHT", L"1");
    CSysParamDlg& basic = OpenOnly<CSysParamDlg>();
    for (UINT id : {Basic::IDC_HIDDEN_PRICE_SMART, Basic::IDC_HIDDEN_PRICE_PURCHASE, Basic::IDC_HIDDEN_PRICE_RETAIL,
                    Basic::IDC_HIDDEN_PRICE_WHOLESALE, Basic::IDC_HIDDEN_SETTLE_RETAIL, Basic::IDC_HIDDEN_SETTLE_WHOLESALE,
                    Basic::IDC_HIDDEN_SETTLE_PURCHASE, Basic::IDC_HIDDEN_SETTLE_COST, Basic::IDC_HIDDEN_WEIGHT}) {
        ASSERT_NE(basic.Control(id), nullptr) << id;
        EXPECT_FALSE(basic.Control(id)->IsWindowVisible()) << id;
        EXPECT_FALSE(basic.IsChecked(id)) << id;
    }
    // A Save after a visible change still leaves them out.
    ClickOn(basic.Control(Basic::IDC_BASE_PROFIT));
    EXPECT_TRUE(basic.IsChecked(Basic::IDC_BASE_PROFIT));
    Save(basic);
    EXPECT_EQ(Stored(L"ReqStorePrice"), "3");
    EXPECT_EQ(Stored(L"PRODISWEIGHT"), "1");
    // Shows that the save really went through, so the two unchanged values above are not just the
    // result of a save that did nothing.
    EXPECT_EQ(Stored(L"PerformBase"), "2");
    GrabToPng(basic.GetSafeHwnd(), OutputFolder() + "/admin_param_basic_alone.png");
}

TEST_F(AdminParamTest, ShortCodeDetailLoadsAndSavesAsStored)
{
    // Covers loading and saving again without any edit. "0|3.456" loads as the fixed kind, shows
    // "3.46" and is saved as "0|3.46"; "1|8" loads as the ratio and is saved as "1|8.00". A detail
    // of just "0" counts as the fixed kind with value zero.
    struct Case {
        const wchar_t* on;
        const wchar_t* detail; // before Base64
        BOOL fixed, ratio;
        const wchar_t* fixedText;
        const wchar_t* ratioText;
        const wchar_t* savedAfterwards;
    } cases[] = {
        {L"1", L"", TRUE, FALSE, L"0.00", L"", L"0|0.00"},
        {L"1", L"0", TRUE, FALSE, L"0.00", L"", L"0|0.00"},
        {L"1", L"0|3.456", TRUE, FALSE, L"3.46", L"", L"0|3.46"},
        {L"1", L"1|8", FALSE, TRUE, L"", L"8.00", L"1|8.00"},
        // Off: neither kind is chosen, and Save stores the percentage kind.
        {L"0", L"0|5", FALSE, FALSE, L"", L"", L"1|0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.detail).ToUtf8());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALEDEDUCTCOUNT", c.on);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALEDEDUCTCOUNT_DETAIL",
                                  *c.detail ? CEncode::EncodeBase64(c.detail, 0) : CString());
        CSysParamAdvDlg& adv = OpenOnly<CSysParamAdvDlg>();
        EXPECT_EQ(adv.IsChecked(Adv::IDC_FIXED), c.fixed);
        EXPECT_EQ(adv.IsChecked(Adv::IDC_RATIO), c.ratio);
        // Whether the kind can be chosen depends only on the short code switch, not on the stored
        // detail.
        EXPECT_EQ(adv.Control(Adv::IDC_RATIO)->IsWindowEnabled(), *c.on == L'1');
        CString fixedText, ratioText;
        adv.Control(Adv::IDC_FIXED_VALUE)->GetWindowText(fixedText);
        adv.Control(Adv::IDC_RATIO_VALUE)->GetWindowText(ratioText);
        // A blank expected text means that the field's content is not checked in this case, not
        // that it must be empty.
        if (*c.fixedText) {
            EXPECT_EQ(fixedText, CString(c.fixedText));
        }
        if (*c.ratioText) {
            EXPECT_EQ(ratioText, CString(c.ratioText));
        }
        Save(adv);
        const CString saved = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALEDEDUCTCOUNT_DETAIL", L"");
        // The stored text is decoded before the comparison so that the table above can hold
        // readable values.
        EXPECT_EQ(CEncode::DecodeBase64(saved, saved.GetLength()),
                  CString(c.savedAfterwards));
    }
}

TEST_F(AdminParamTest, ExpiryDatesAskOnlyWhenSkuItemsExist)
{
    // Counts the function rows for the expiry warning: the tests expect one while expiry dates are
    // on and none while they are off.
    auto dateFunction = [] {
        return CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT count(*) FROM S_Func WHERE FuncCode='FYXQYJ'");
    };
    ExecSql(L"DELETE FROM T_ProdItem");
    EXPECT_EQ(CVelDataCommon::GetProdItemCount(), 0);
    {
        CSysParamAdvDlg& adv = OpenAdvanced();
        // The answer is queued before the click, because the message box opens and is answered
        // while the click is still being handled.
        Answer(1); // the "switched on" message
        ClickOn(adv.Control(Adv::IDC_DATELIMIT));
        EXPECT_EQ(m_boxTexts, std::vector<CString>{L"Brenmora已成功启用货品有效期管理模式，重启Brenmora后生效！"});
        EXPECT_EQ(Stored(L"PRODDATELIMIT"), "1");
        EXPECT_EQ(dateFunction(), 1);
        EXPECT_EQ(Packets(), (std::vector<Packet>{{"", "PRODDATELIMIT", "1"}}));
        ClickOn(adv.Control(Adv::IDC_DATELIMIT));
        EXPECT_EQ(Stored(L"PRODDATELIMIT"), "0");
        EXPECT_EQ(dateFunction(), 0);
        // Still one text: switching the setting off shows no box.
        EXPECT_EQ(m_boxTexts.size(), 1u);
        // The window is destroyed here because the second half opens a new page. The remembered
        // handle goes with it, so the next click is not taken for a repeat on the old control.
        m_page->DestroyWindow();
        m_lastClicked = nullptr;
    }
    ExecSql(L"INSERT INTO T_ProdItem(ProdItemID, ProdID) VALUES('I1', 'P1')");
    ExecSql(L"INSERT INTO T_ProdItem(ProdItemID, ProdID) VALUES('I2', 'P1')");
    // Two items of the same product count as two: items are counted here, not products.
    EXPECT_EQ(CVelDataCommon::GetProdItemCount(), 2);
    m_boxTexts.clear();
    CSysParamAdvDlg& adv = OpenAdvanced();
    Answer(2); // declined
    ClickOn(adv.Control(Adv::IDC_DATELIMIT));
    // Declining ends the matter with the question alone; the "switched on" message does not
    // follow, and both the setting and the function row stay off.
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_TRUE(m_boxTexts[0].Find(L"是否确认启用有效期管理？") > 0);
    EXPECT_FALSE(adv.IsChecked(Adv::IDC_DATELIMIT));
    EXPECT_EQ(Stored(L"PRODDATELIMIT"), "0");
    EXPECT_EQ(dateFunction(), 0);
    // Two answers this time, used up in the order of the boxes: first the question, then the
    // message.
    Answer(1); // yes
    Answer(1); // the message
    ClickOn(adv.Control(Adv::IDC_DATELIMIT));
    EXPECT_EQ(Stored(L"PRODDATELIMIT"), "1");
    EXPECT_EQ(dateFunction(), 1);
}

TEST_F(AdminParamTest, TheSettingsShellShowsTheParametersPage)
{
    // Published before the shell is created, so that the value is there while the shell is being
    // built.
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
    CSysSettingDlg shell(&m_host);
    ASSERT_TRUE(shell.Create(&m_host));
    shell.MoveWindow(0, 0, 900, 520);
    shell.ShowWindow(SW_SHOW);
    shell.SelectPageByName(L"系统参数");
    Pump();
    // The cast gives null when another kind of page is current, and the ASSERT then ends the test
    // before the pointer is used.
    auto* page = dynamic_cast<CSysParamMainDlg*>(shell.CurrentPage());
    ASSERT_NE(page, nullptr);
    // The page reached by its displayed name and the one reached by its key must be the same
    // object.
    EXPECT_EQ(shell.Page(L"SYSPARAM"), page);
    EXPECT_TRUE(page->Basic().IsWindowVisible());
    GrabToPng(shell.GetSafeHwnd(), OutputFolder() + "/admin_param_shell.png");
    // The shell is a local object, so its window is closed before it goes out of scope and before
    // TearDown destroys the host.
    shell.DestroyWindow();
}

} // namespace
} // namespace vel::testing
