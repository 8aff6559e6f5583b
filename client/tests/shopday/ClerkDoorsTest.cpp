// A clerk at the till, through the main window as he works: the side doors
// into what the owner keeps for himself, the empty password, and typed data
// on a tab closed by its cross. Each door is tried with and without the code
// that opens it; a refusal says so and leaves the database as it was.
#include "ShopDay.h"

#include "vel.customer/CustomerMainDlg.h"
#include "DBAdapter.h"
#include "Encode.h"
#include "MainTabCtrl.h"
#include "ToolBarClick.h"
#include "Util.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"
#include "admin/AdminUi.h"
#include "admin/FuncSetDlgs.h"
#include "admin/LocalLogin.h"
#include "vel.customer/cards/CustEditDlg.h"
#include "vel.product/ProdEditExDlg.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vel::testing::shopday {
namespace {

constexpr const wchar_t* kTillClerk = L"收银小张";
constexpr const wchar_t* kTillPassword = L"Zh@ng77";
constexpr const wchar_t* kNoRight = L"您没有权限，请联系管理员！";
// The sale bill (CSaleBillDlg): its customer box and its tool bar's
// "打印模板设置"; the line editor's product box.
constexpr UINT kSaleCustomer = 17003, kSaleDate = 2065, kSaleLineProd = 17010;
constexpr int kToolPrintDesign = 202;

class ClerkDoorsTest : public ShopDayTest {
public:
    // The owner's password, and the clerk with his own and the given codes.
    // The operator is kept in the process's named memory: an operator of
    // another test's database is none of this one's, so each test starts,
    // and leaves the next, on the administrator.
    static void OnAdministrator()
    {
        CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
        CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
        CUtil::CreateMemoryMapping(L"_CURUSERNAME", kBossName);
    }
    void TearDown() override
    {
        ShopDayTest::TearDown();
        OnAdministrator();
    }
    void SetUpShop()
    {
        OnAdministrator();
        ASSERT_NE(nullptr, OpenMainWindow());
        CDBAdapter& db = *CDBAdapter::GetInstance();
        db.ExecBound(L"UPDATE T_User SET Password=?, Email='boss@example.com' WHERE ID=1",
                     {CEncode::EncodeBase64(CString(kBossPassword), static_cast<int>(std::wcslen(kBossPassword)))});
        db.ExecBound(L"INSERT INTO T_User(UserName,EmployeeNo,IsUser,IsDelete,IsAdmin,Password) VALUES (?,'Z07',1,0,0,?)",
                     {CString(kTillClerk),
                      CEncode::EncodeBase64(CString(kTillPassword), static_cast<int>(std::wcslen(kTillPassword)))});
        m_clerkId = db.ScalarBound(L"SELECT ID FROM T_User WHERE UserName=?", {CString(kTillClerk)});
        ASSERT_FALSE(m_clerkId.IsEmpty());
    }
    // The clerk holds the sale bill (记销售, with what lies under it) and the
    // given codes; the program started again, he logs in.
    CVelMainDlg* AsClerk(const std::vector<std::wstring>& more,
                         const std::function<void(CLocalLoginDlg&)>& before = {})
    {
        CDBAdapter& db = *CDBAdapter::GetInstance();
        const long long id = std::wcstoll(m_clerkId, nullptr, 10);
        db.ExecBound(L"DELETE FROM T_User_Privilege WHERE UserID=?", {id});
        db.ExecBound(L"INSERT INTO T_User_Privilege(UserID,PrivCode) SELECT ?,Code FROM T_Privilege WHERE Code IN "
                     L"('01','0103') OR ParentCode='0103'",
                     {id});
        for (const std::wstring& code : more)
            db.ExecBound(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (?,?)", {id, CString(code.c_str())});
        return Restart(kTillClerk, kTillPassword, before);
    }
    // What a door may change: customers, products, sales, the functions'
    // set-up, the shop's print templates.
    std::string Fingerprint() const
    {
        std::string print;
        for (const auto& row :
             Rows(L"SELECT (SELECT count(*) FROM T_Customer)||'/'||(SELECT count(*) FROM T_Prod)||'/'||"
                  L"(SELECT count(*) FROM T_Sale)||'/'||(SELECT group_concat(FuncCode||':'||FuncStyle||':'||Status) "
                  L"FROM S_Func)"))
            print += CString(row[0].c_str()).ToUtf8();
        namespace fs = std::filesystem;
        for (const auto& e : fs::directory_iterator(ProgramPath("Report")))
            print += "|" + e.path().filename().native() + ":" + std::to_string(fs::file_size(e.path()));
        return print;
    }
    // The sale bill from its tile.
    HWND OpenSaleBill()
    {
        const HWND customers = OpenModule(L"FKHGL01", "CCustomerMainDlg");
        if (!customers) return nullptr;
        CWnd* page = OpenTile(customers, L"FKHXSD02");
        return page ? page->m_hWnd : nullptr;
    }
    // The selector box of that id in the window (a failure when missing).
    static CVelSelectWnd* Selector(HWND parent, UINT id, const char* what)
    {
        auto* box = dynamic_cast<CVelSelectWnd*>(CWnd::FromHandlePermanent(::GetDlgItem(parent, static_cast<int>(id))));
        if (!box) ADD_FAILURE() << "no " << what;
        return box;
    }
    // The page's shown tool bar (a failure when it has none).
    static CVelToolBar* ToolBarOf(HWND page)
    {
        for (HWND k = ::GetWindow(page, GW_CHILD); k; k = ::GetWindow(k, GW_HWNDNEXT))
            if (auto* bar = dynamic_cast<CVelToolBar*>(CWnd::FromHandlePermanent(k)); bar && ::IsWindowVisible(k))
                return bar;
        ADD_FAILURE() << "the page has no tool bar";
        return nullptr;
    }
    // Waits until the tip is there or the window of that class shows;
    // the window, or nullptr after the tip.
    HWND TipOrWindow(const char* className, HWND under = nullptr)
    {
        HWND shown = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            shown = FindShown(className, under);
            return shown || !LastToolTip().IsEmpty();
        })) << "neither a tip nor " << className;
        return shown;
    }
    // The cross of the function's tab clicked, as a user does (the tab is
    // the current one).
    void ClickTabCross(const wchar_t* funcCode)
    {
        CMainTabCtrl& strip = Main()->TabCtrl();
        MAINTABITEM* tab = nullptr;
        for (MAINTABITEM* t : strip.Tabs())
            if (t->strFuncCode == funcCode) tab = t;
        ASSERT_NE(nullptr, tab) << "no tab " << CString(funcCode).ToUtf8();
        strip.UpdateWindow();
        Pump();
        const POINT cross{tab->rcItem.right - 10, (tab->rcItem.bottom - tab->rcItem.top - 9) / 2 + 4};
        MouseMove(strip.m_hWnd, cross);
        Click(strip.m_hWnd, cross);
    }
    CString m_clerkId;
};

// Once the owner has a password, the new database's 店员 (no password) is
// refused at the login, told why; the owner and a clerk with one log in.
TEST_F(ClerkDoorsTest, TheEmptyPasswordOpensNothingOnceTheOwnerHasOne)
{
    ASSERT_NO_FATAL_FAILURE(SetUpShop());
    ASSERT_EQ(L"", Value(L"SELECT Password FROM T_User WHERE UserName='店员'").value_or(L"?"));
    bool refused = false;
    CVelMainDlg* main = AsClerk({}, [&](CLocalLoginDlg& login) {
        CVelComboBox& users = login.UserList();
        const int clerk = users.GetCurSel();
        const int seeded = users.FindStringExact(-1, L"店员");
        ASSERT_GE(seeded, 0) << "店员 is not offered";
        users.SetCurSel(seeded);
        const size_t tips = vel::admin::ShownPopupTips().size();
        for (const wchar_t* typed : {L"", kBossPassword}) {
            login.PasswordEdit().SetWindowText(L"");
            Click(login.PasswordEdit().m_hWnd);
            TypeText(login.PasswordEdit().m_hWnd, typed);
            KeyPress(login.PasswordEdit().m_hWnd, VK_RETURN);
            Pump();
        }
        refused = login.IsWindowVisible() != FALSE;
        ASSERT_EQ(tips + 2, vel::admin::ShownPopupTips().size());
        EXPECT_EQ(CString(L"该员工未设置密码，请联系管理员设置密码！"), vel::admin::ShownPopupTips().back());
        Picture(login.m_hWnd, "login_no_password");
        users.SetCurSel(clerk);
    });
    ASSERT_NE(nullptr, main);
    EXPECT_TRUE(refused);
    EXPECT_EQ(CString(kTillClerk), CUtil::GetMemoryValue(L"_CURUSERNAME"));
}

// A typed customer card or product card closed by its tab's cross asks first:
// the box closed keeps the tab, 否 drops what was typed, 是 saves it; a card
// nothing was typed into closes unasked.
TEST_F(ClerkDoorsTest, AnEditorClosedByItsCrossAsksBeforeTypedDataIsLost)
{
    ASSERT_NO_FATAL_FAILURE(SetUpShop());
    ASSERT_NE(nullptr, AsClerk({L"0101", L"010101", L"010103", L"03", L"0301", L"030101", L"030102"}));
    struct Editor {
        const wchar_t *module, *tile;
        const char* modulePage;
        UINT nameBox;
        const wchar_t* table; // with a name column
        const wchar_t* nameColumn;
    };
    const Editor customer{L"FKHGL01", L"FKHGLXZ01", "CCustomerMainDlg", CCustEditDlg::IDC_NAME, L"T_Customer", L"CustName"};
    const Editor product{L"FKCGL01", L"FXJHP02", "CProductMainDlg", CProdEditExDlg::IDC_NAME, L"T_Prod", L"ProdName"};
    struct Case {
        const char* what;
        const Editor* editor;
        bool type;
        int answer; // of "是否保存？": 0 closed, 1 是, 2 否; -1 not asked
        bool tabStays;
        int made;
    } cases[] = {
        {"customer: the question closed", &customer, true, 0, true, 0},
        {"customer: 否", &customer, true, 2, false, 0},
        {"customer: 是", &customer, true, 1, false, 1},
        {"customer: nothing typed", &customer, false, -1, false, 0},
        {"product: the question closed", &product, true, 0, true, 0},
        {"product: 否", &product, true, 2, false, 0},
        {"product: nothing typed", &product, false, -1, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Editor& e = *c.editor;
        // The tile opens the card, or shows it again when its tab stayed.
        const HWND page = OpenModule(e.module, e.modulePage);
        ASSERT_NE(nullptr, page);
        CWnd* card = OpenTile(page, e.tile);
        ASSERT_NE(nullptr, card);
        const std::wstring name = L"电话里说的" + std::to_wstring(++n);
        if (c.type) TypeInto(::GetDlgItem(card->m_hWnd, e.nameBox), name);
        Settle();
        const std::wstring count = std::wstring(L"SELECT count(*) FROM ") + e.table;
        const double before = Number(count);
        const size_t asked = Answers().MessageTexts().size();
        if (c.answer >= 0) Answers().ShowMessageBox(c.answer);
        ASSERT_NO_FATAL_FAILURE(ClickTabCross(e.tile));
        EXPECT_TRUE(PumpUntil([&] { return (TabPage(e.tile) != nullptr) == c.tabStays; }));
        if (c.answer >= 0) {
            ASSERT_EQ(asked + 1, Answers().MessageTexts().size()) << "nothing was asked";
            EXPECT_EQ(CString(L"是否保存？"), Answers().MessageTexts().back());
        } else {
            EXPECT_EQ(asked, Answers().MessageTexts().size()) << "asked with nothing typed";
        }
        EXPECT_EQ(before + c.made, Number(count));
        EXPECT_EQ(c.made, Number(count + L" WHERE " + e.nameColumn + L"='" + name + L"'"));
        if (c.tabStays) Picture(card->m_hWnd, "typed_card_kept");
    }
}

// The tip of the door, and whether it opened: one table of the codes held and
// the way in.
TEST_F(ClerkDoorsTest, EachSideDoorAsksItsRightAndARefusalChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(SetUpShop());
    struct Door {
        const char* what;
        std::vector<std::wstring> codes; // beyond the sale bill's
        bool opens;
        // Tries the door (told whether it should open, to script what then
        // shows); true when it opened. The refusal's tip is checked by the table.
        std::function<bool(ClerkDoorsTest&, bool)> open;
    };
    const auto funcSetUp = [](ClerkDoorsTest& t, bool) {
        const HWND customers = t.OpenModule(L"FKHGL01", "CCustomerMainDlg");
        if (!customers) return false;
        Click(::GetDlgItem(customers, CCustomerMainDlg::IDC_SET));
        const HWND setUp = t.TipOrWindow("CFuncSetDlg");
        if (setUp) {
            Picture(setUp, "clerk_function_set_up");
            Click(::GetDlgItem(setUp, CFuncSetDlg::IDC_X));
            EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(setUp) || !::IsWindowVisible(setUp); }));
        }
        return setUp != nullptr;
    };
    const auto printDesign = [](ClerkDoorsTest& t, bool) {
        const HWND sale = t.OpenSaleBill();
        if (!sale) return false;
        CVelToolBar* bar = ToolBarOf(sale);
        if (!bar) return false;
        ForgetToolTip();
        ClickToolButton(*bar, kToolPrintDesign);
        EXPECT_TRUE(PumpUntil([] { return !LastToolTip().IsEmpty(); })) << "the designer's door said nothing";
        // This folder has no designer: the door, once open, says the component is missing.
        return LastToolTip() == L"系统找不到相关的组件，建议重新安装！";
    };
    const auto quickProduct = [](ClerkDoorsTest& t, bool expectOpen) {
        const HWND sale = t.OpenSaleBill();
        if (!sale) return false;
        // F5 in the date box opens a new line in the line editor.
        const HWND date = ::GetDlgItem(sale, kSaleDate);
        ::SetFocus(date);
        PumpUntilKeyboardAt(date);
        KeyPress(date, VK_F5);
        HWND editor = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return (editor = FindShown("CVelBillEditDLg")) != nullptr; }))
            << "the sale bill shows no line editor";
        if (!editor) return false;
        CVelSelectWnd* prod = Selector(editor, kSaleLineProd, "product box in the line editor");
        if (!prod) return false;
        TypeInto(prod->GetEdit().m_hWnd, L"新到货品");
        const CRect add = prod->GetAddBtnRect();
        // The dialog is scripted only where it should open: one that opens
        // unscripted fails the test.
        bool opened = false;
        if (expectOpen)
            t.Answers().Dialog([&opened](CDialog* d) {
                opened = true;
                Picture(d->m_hWnd, "clerk_quick_product");
                d->EndDialog(IDCANCEL);
            });
        ForgetToolTip();
        MouseMove(prod->m_hWnd, add.CenterPoint());
        Click(prod->m_hWnd, add.CenterPoint());
        EXPECT_TRUE(PumpUntil([&] { return opened || !LastToolTip().IsEmpty(); }));
        return opened;
    };
    const auto typedCustomer = [](ClerkDoorsTest& t, bool) {
        const HWND sale = t.OpenSaleBill();
        if (!sale) return false;
        CVelSelectWnd* cust = Selector(sale, kSaleCustomer, "customer box on the sale bill");
        if (!cust) return false;
        TypeInto(cust->GetEdit().m_hWnd, L"路过的新客户");
        t.Settle();
        CVelToolBar* bar = ToolBarOf(sale);
        if (!bar) return false;
        ForgetToolTip();
        ClickToolButton(*bar, CVelToolBar::ID_SAVE);
        EXPECT_TRUE(PumpUntil([] { return !LastToolTip().IsEmpty(); })) << "the save said nothing";
        // Past the customer, an empty bill is refused for its lines.
        return LastToolTip() != kNoRight;
    };
    const Door doors[] = {
        {"功能设置 without the system parameters' right", {}, false, funcSetUp},
        {"功能设置 with it", {L"06", L"0604"}, true, funcSetUp},
        {"打印模板设置 without the settings' right", {}, false, printDesign},
        {"打印模板设置 with it", {L"06"}, true, printDesign},
        {"the product box's + without the product right", {}, false, quickProduct},
        {"the product box's + with it", {L"03", L"0301", L"030102"}, true, quickProduct},
        {"a customer typed on the bill without the customer right", {}, false, typedCustomer},
        {"a customer typed on the bill with it", {L"0101"}, true, typedCustomer},
    };
    for (const Door& door : doors) {
        SCOPED_TRACE(door.what);
        ASSERT_NE(nullptr, AsClerk(door.codes));
        const std::string before = Fingerprint();
        ForgetToolTip();
        const bool opened = door.open(*this, door.opens);
        EXPECT_EQ(door.opens, opened);
        if (!door.opens) EXPECT_EQ(CString(kNoRight), LastToolTip());
        EXPECT_EQ(before, Fingerprint()) << "the door changed the database";
        if (HasFatalFailure()) return;
    }
}

} // namespace
} // namespace vel::testing::shopday
