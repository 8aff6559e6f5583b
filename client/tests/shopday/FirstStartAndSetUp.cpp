// The first start (the boss's password, the operator login, a clerk with
// few rights) and the set-up of the shop (accounts, supplier, products,
// customer and member card).
#include "ShopDay.h"

#include "ShellUi.h"
#include "Util.h"
#include "VelEmployeeListCtrl.h"
#include "VelTreeCtrl.h"
#include "VelFuncItemWnd.h"
#include "VelRelFuncItemWnd.h"
#include "VelListCtrl.h"
#include "admin/AdminUi.h"
#include "admin/FuncSetDlgs.h"
#include "admin/SysParamDlgs.h"
#include "admin/SysSettingDlg.h"
#include "admin/LocalLogin.h"
#include "VelPopupTips.h"
#include "vel.account/AccountEditDlg.h"
#include "vel.account/AccountMgrDlg.h"
#include "VelSelectWnd.h"
#include "vel.customer/CustomerMainDlg.h"
#include "vel.customer/vipcard/VipCardNewDlg.h"
#include "vel.product/ProdEditExDlg.h"
#include "vel.product/ProdIMEIDlgs.h"
#include "vel.product/ProdItemDlg.h"
#include "vel.customer/cards/CustEditDlg.h"
#include "vel.supplier/cards/SuppEditDlg.h"
#include "vel.employee/EmpEditDlg.h"
#include "vel.employee/EmpListDlg.h"
#include "vel.employee/EmpPrivilegeDlg.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace vel::testing::shopday {

namespace {

std::vector<std::wstring> ModuleCodesOf(CVelMainDlg* main)
{
    std::vector<std::wstring> codes;
    for (MODULEBTN* b : main->ModuleButtons()) codes.emplace_back(b->FuncCode.GetString());
    return codes;
}

bool HoldsCode(const std::vector<std::wstring>& codes, const wchar_t* code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

CString BoxTextOf(HWND page, int id)
{
    CString text;
    if (CWnd* box = CWnd::FromHandle(::GetDlgItem(page, id))) box->GetWindowText(text);
    return text;
}

// The employee editor, opened from the employee list on the card of the
// employee: its "修改" link clicked as a user clicks it.
HWND OpenEmployeeCardFromList(ShopDayTest& day, CWnd* listPage, const CString& name)
{
    auto* list = dynamic_cast<CVelEmployeeListCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(listPage->m_hWnd, CEmpListDlg::IDC_LIST)));
    if (!list) {
        ADD_FAILURE() << "the employee list has no cards";
        return nullptr;
    }
    int row = -1;
    for (int i = 0; i < list->GetRecordCount() && row < 0; ++i)
        if (list->GetRecord(i)->strUserName == name) row = i;
    if (row < 0) {
        ADD_FAILURE() << "no card of " << name.ToUtf8() << " in the employee list";
        return nullptr;
    }
    list->EnsureVisible(row, FALSE);
    list->Invalidate(FALSE);
    list->UpdateWindow();
    Pump();
    CRect link = list->GetRecord(row)->rcModify;
    if (link.IsRectEmpty()) {
        ADD_FAILURE() << "the card's links were not painted";
        return nullptr;
    }
    list->GetScreenPos(row, link);
    MouseAway();
    // A hovered link holds the pointer until it sees it move off, as a user's first move does.
    for (int dx : {-3, 0}) {
        MouseMove(list->m_hWnd, link.CenterPoint() + CPoint(dx, 0));
        Pump();
    }
    Click(list->m_hWnd, link.CenterPoint());
    HWND editor = nullptr;
    if (!PumpUntil([&] {
            CWnd* page = day.TabPage(L"FXJYG01");
            editor = page && page->IsWindowVisible() ? page->m_hWnd : nullptr;
            return editor && BoxTextOf(editor, CEmpEditDlg::IDC_NAME) == name;
        })) {
        ADD_FAILURE() << "the card of " << name.ToUtf8() << " did not open in the employee editor";
        return nullptr;
    }
    PumpUntilSettled(editor);
    return editor;
}

// The item of the privilege tree at a path of names from the top.
HTREEITEM PrivilegeItem(CVelTreeCtrl& tree, std::initializer_list<const wchar_t*> path)
{
    HTREEITEM h = tree.GetRootItem();
    HTREEITEM found = nullptr;
    for (const wchar_t* name : path) {
        found = nullptr;
        for (; h; h = tree.GetNextSiblingItem(h))
            if (tree.GetItemText(h) == name) {
                found = h;
                break;
            }
        if (!found) return nullptr;
        h = tree.GetChildItem(found);
    }
    return found;
}

// The box of a privilege ticked with the mouse, its parents opened first.
void TickPrivilege(CVelTreeCtrl& tree, std::initializer_list<const wchar_t*> path)
{
    HTREEITEM h = PrivilegeItem(tree, path);
    ASSERT_NE(nullptr, h) << CString(*path.begin()).ToUtf8();
    for (HTREEITEM p = tree.GetParentItem(h); p; p = tree.GetParentItem(p)) tree.Expand(p, TVE_EXPAND);
    tree.EnsureVisible(h);
    Pump();
    CRect text;
    tree.GetItemRect(h, &text, TRUE);
    ASSERT_EQ(UINT(CVelTreeCtrl::STATE_UNCHECKED), tree.GetCheckIndex(h)) << "ticked before the click";
    Click(tree.m_hWnd, CPoint(text.left - 7, (text.top + text.bottom) / 2));
    Pump();
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_CHECKED), tree.GetCheckIndex(h)) << "the box did not take the click";
}

// The codes of the rights the employee holds, sorted.
std::vector<std::wstring> RightsOf(ShopDayTest& day, const std::wstring& name)
{
    std::vector<std::wstring> codes;
    for (const auto& row : day.Rows(L"SELECT PrivCode FROM T_User_Privilege WHERE UserID=(SELECT ID FROM T_User "
                                    L"WHERE UserName='" + name + L"') ORDER BY PrivCode"))
        codes.push_back(row[0]);
    return codes;
}

// The login's refusal of a wrong password: the dialog stays, the tip says why.
void RefuseWrongPassword(CLocalLoginDlg& login)
{
    const size_t tipsBefore = vel::admin::ShownPopupTips().size();
    CVelEdit& edit = login.PasswordEdit();
    ShopDayTest::TypeInto(edit.m_hWnd, kWrongPassword);
    // Enter in the password box is the user's OK.
    KeyPress(edit.m_hWnd, VK_RETURN);
    Pump();
    EXPECT_TRUE(login.IsWindowVisible()) << "a wrong password let the operator in";
    ASSERT_GT(vel::admin::ShownPopupTips().size(), tipsBefore) << "a wrong password was refused without a word";
    EXPECT_EQ(CString(L"密码错误，请重新输入！"), vel::admin::ShownPopupTips().back());
    ShopDayTest::Picture(login.m_hWnd, "login_refused");
}

// The codes of the tiles a module page shows.
std::vector<std::wstring> TileCodesOf(HWND modulePage)
{
    std::vector<std::wstring> codes;
    for (HWND k = ::GetWindow(modulePage, GW_CHILD); k; k = ::GetWindow(k, GW_HWNDNEXT))
        if (auto* ring = dynamic_cast<CVelFuncItemWnd*>(CWnd::FromHandlePermanent(k)))
            for (const tagPLUGINFUNCITEM* item : ring->GetAllItems()) codes.emplace_back(item->strCode.GetString());
    return codes;
}

// The customer module's functions a new database keeps off, switched on to
// its page in the function set-up (the page's set-up button): the cashier
// and the member cards.
void SwitchOnCustomerFunctions(ShopDayTest& day, HWND customers, std::initializer_list<const wchar_t*> codes)
{
    Click(::GetDlgItem(customers, CCustomerMainDlg::IDC_SET));
    HWND setUp = day.AwaitWindow("CFuncSetDlg", "the function set-up");
    ASSERT_NE(nullptr, setUp);
    PumpUntilSettled(setUp);
    auto* list = dynamic_cast<CVelListCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(setUp, CFuncSetDlg::IDC_LIST)));
    ASSERT_NE(nullptr, list);
    for (const wchar_t* code : codes) {
        int row = -1;
        for (int i = 0; i < list->GetItemCount() && row < 0; ++i)
            if (list->GetItemText(i, 6) == code) row = i;
        ASSERT_GE(row, 0) << "the function set-up does not list " << CString(code).ToUtf8();
        // The row's style cell offers a menu: "main screen" is chosen.
        day.Answers().Menu([](HMENU, QWidget*) -> UINT { return CFuncSetDlg::CMD_MAIN; });
        list->EnsureVisible(row, FALSE);
        Pump();
        CRect cell;
        list->GetSubItemRect(row, 3, LVIR_BOUNDS, cell);
        Click(list->m_hWnd, POINT{cell.CenterPoint().x, cell.CenterPoint().y});
        Pump();
        EXPECT_EQ(L"2", day.Value(L"SELECT FuncStyle FROM S_Func WHERE FuncCode='" + std::wstring(code) + L"'").value_or(L""))
            << CString(code).ToUtf8() << " was not put on the page";
    }
    ShopDayTest::Picture(setUp, "function_set_up");
    Click(::GetDlgItem(setUp, CFuncSetDlg::IDC_X));
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(setUp) || !::IsWindowVisible(setUp); })) << "the set-up stayed open";
    PumpUntilSettled(day.Main()->m_hWnd);
}

} // namespace

void StepFirstStart(ShopDayTest& day)
{
    namespace fs = std::filesystem;
    // The first start makes the database; nobody has a password yet, so
    // the main window opens without a login, on the boss.
    ASSERT_FALSE(fs::exists(day.ProgramPath("VelDB.db")));
    CVelMainDlg* main = day.OpenMainWindow();
    ASSERT_NE(nullptr, main);
    EXPECT_TRUE(fs::exists(day.ProgramPath("VelDB.db")));
    EXPECT_EQ(0.0, day.Number(L"SELECT COUNT(*) FROM T_User WHERE Password<>''"));
    const std::vector<std::wstring> bossModules = ModuleCodesOf(main);
    for (const wchar_t* code : {L"FKHGL01", L"FGYSGL01", L"FKCGL01", L"FZHZJ01", L"FYGGL01"})
        EXPECT_TRUE(HoldsCode(bossModules, code)) << "no module button " << CString(code).ToUtf8();
    ShopDayTest::Picture(main->m_hWnd, "main_window_first_start");

    // The cashier and the member cards put on the customer page.
    HWND customers = day.OpenModule(L"FKHGL01", "CCustomerMainDlg");
    ASSERT_NE(nullptr, customers);
    SwitchOnCustomerFunctions(day, customers, {L"FKHXSD03", L"FHYKK", L"FHYKKJL"});
    customers = day.OpenModule(L"FKHGL01", "CCustomerMainDlg");
    ASSERT_NE(nullptr, customers);
    for (const wchar_t* code : {L"FKHXSD03", L"FHYKK"})
        EXPECT_TRUE(HoldsCode(TileCodesOf(customers), code)) << "no tile " << CString(code).ToUtf8();

    // The boss's card, from the employee list: a password and the mailbox
    // it is sent to when forgotten.
    HWND employees = day.OpenModule(L"FYGGL01", "CEmpMainDlg");
    ASSERT_NE(nullptr, employees);
    CWnd* list = day.OpenTile(employees, L"FYGLB01");
    ASSERT_NE(nullptr, list);
    HWND editor = OpenEmployeeCardFromList(day, list, kBossName);
    ASSERT_NE(nullptr, editor);
    ShopDayTest::TypeInto(::GetDlgItem(editor, CEmpEditDlg::IDC_PASSWORD), kBossPassword);
    ShopDayTest::TypeInto(::GetDlgItem(editor, CEmpEditDlg::IDC_EMAIL), kBossEmail);
    ShopDayTest::ForgetToolTip();
    // The new database's 店员 has no password and could no longer log in:
    // the save names him and offers his card; the boss declines for now.
    day.Answers().ShowMessageBox(2);
    const size_t questions = day.Answers().MessageTexts().size();
    ShopDayTest::ClickTool(editor, CEmpEditDlg::IDC_TOOLBAR, CVelToolBar::ID_SAVE);
    EXPECT_EQ(CString(L"资料保存成功！"), ShopDayTest::LastToolTip());
    ASSERT_EQ(questions + 1, day.Answers().MessageTexts().size()) << "no word of the operators without a password";
    EXPECT_NE(-1, day.Answers().MessageTexts().back().Find(L"店员")) << day.Answers().MessageTexts().back().ToUtf8();
    const std::wstring stored = day.Value(L"SELECT Password FROM T_User WHERE ID=1").value_or(L"");
    EXPECT_FALSE(stored.empty()) << "the boss's password was not stored";
    EXPECT_EQ(std::wstring::npos, stored.find(kBossPassword)) << "the password is stored as typed";

    // The clerk: a new card in the same editor, an operator with a password,
    // then the rights of the cashier and of the sale bill only.
    ShopDayTest::ClickTool(editor, CEmpEditDlg::IDC_TOOLBAR, CEmpEditDlg::ITEM_ADD);
    ASSERT_TRUE(PumpUntil([&] { return BoxTextOf(editor, CEmpEditDlg::IDC_NAME).IsEmpty(); })) << "no new card";
    ShopDayTest::TypeInto(::GetDlgItem(editor, CEmpEditDlg::IDC_NAME), kClerkName);
    ShopDayTest::TypeInto(::GetDlgItem(editor, CEmpEditDlg::IDC_EMPNO), kClerkNo);
    ShopDayTest::TypeInto(::GetDlgItem(editor, CEmpEditDlg::IDC_PASSWORD), kClerkPassword);
    ShopDayTest::ForgetToolTip();
    ShopDayTest::ClickTool(editor, CEmpEditDlg::IDC_TOOLBAR, CVelToolBar::ID_SAVE);
    EXPECT_EQ(CString(L"资料保存成功！"), ShopDayTest::LastToolTip());
    EXPECT_EQ(L"1", day.Value(L"SELECT IsUser FROM T_User WHERE UserName='" + std::wstring(kClerkName) + L"'")
                        .value_or(L"none"))
        << "the clerk is no operator";
    ShopDayTest::Picture(editor, "employee_editor_clerk");

    ShopDayTest::ClickTool(editor, CEmpEditDlg::IDC_TOOLBAR, CEmpEditDlg::ITEM_PRIVILEGE);
    HWND rightsWnd = day.AwaitWindow("CEmpPrivilegeDlg", "the employee windows");
    ASSERT_NE(nullptr, rightsWnd);
    auto* tree = dynamic_cast<CVelTreeCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(rightsWnd, CEmpPrivilegeDlg::IDC_TREE)));
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(CString(L"请为：“") + kClerkName + L"”设置权限：", BoxTextOf(rightsWnd, CEmpPrivilegeDlg::IDC_HEADING));
    // A new employee comes with the shop's usual rights: "全选" ticks them
    // all, a second click clears them, then only his two are ticked.
    const auto allCleared = [tree] {
        for (HTREEITEM h = tree->GetRootItem(); h; h = tree->GetNextSiblingItem(h))
            if (tree->GetCheckIndex(h) != UINT(CVelTreeCtrl::STATE_UNCHECKED)) return false;
        return true;
    };
    for (int clicks = 0; clicks < 2 && !allCleared(); ++clicks) {
        // A check box is clicked on its mark; a second click soon after is a double click.
        Pump(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        Click(::GetDlgItem(rightsWnd, CEmpPrivilegeDlg::IDC_ALL), POINT{7, 10});
        Pump();
    }
    ASSERT_TRUE(allCleared()) << "\"全选\" did not clear the rights";
    TickPrivilege(*tree, {L"客户", L"记销售"});
    TickPrivilege(*tree, {L"客户", L"收银台"});
    ShopDayTest::Picture(rightsWnd, "clerk_rights");
    ShopDayTest::ForgetToolTip();
    Click(::GetDlgItem(rightsWnd, CEmpPrivilegeDlg::IDC_SAVE));
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(rightsWnd); })) << "the rights were not saved";
    EXPECT_EQ(CString(L"员工权限设置成功！"), ShopDayTest::LastToolTip());
    // He holds the customer module, the sale bill and the cashier with what
    // the catalogue puts under them, nothing else.
    std::vector<std::wstring> expected{L"01", L"0103", L"0111"};
    for (const auto& row : day.Rows(L"SELECT Code FROM T_Privilege WHERE ParentCode IN ('0103','0111')"))
        expected.push_back(row[0]);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, RightsOf(day, kClerkName));

    // The next start asks for the operator: a wrong password is refused,
    // the right one lets the boss in.
    main = day.Restart(kBossName, kBossPassword, RefuseWrongPassword);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(CString(kBossName), CUtil::GetMemoryValue(L"_CURUSERNAME"));
    EXPECT_NE(-1, main->CaptionText().Find(CString(L"【") + kBossName + L"】")) << main->CaptionText().ToUtf8();

    // The clerk's start: his modules only, the others refused.
    main = day.Restart(kClerkName, kClerkPassword);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(CString(kClerkName), CUtil::GetMemoryValue(L"_CURUSERNAME"));
    const std::vector<std::wstring> clerkModules = ModuleCodesOf(main);
    EXPECT_TRUE(HoldsCode(clerkModules, L"FKHGL01"));
    // Funds, employees (the boss's card among them), suppliers (the
    // purchase list and its "付款") and products have no button for him.
    for (const wchar_t* code : {L"FZHZJ01", L"FYGGL01", L"FGYSGL01", L"FKCGL01"})
        EXPECT_FALSE(HoldsCode(clerkModules, code)) << "the clerk has the module " << CString(code).ToUtf8();
    ShopDayTest::Picture(main->m_hWnd, "main_window_clerk");
    customers = day.OpenModule(L"FKHGL01", "CCustomerMainDlg");
    ASSERT_NE(nullptr, customers);
    const std::vector<std::wstring> clerkTiles = TileCodesOf(customers);
    // His two functions open; a tile of another is refused with a word and opens nothing.
    for (const wchar_t* tile : {L"FKHXSD02", L"FKHXSD03"}) {
        customers = day.OpenModule(L"FKHGL01", "CCustomerMainDlg");
        ASSERT_NE(nullptr, customers);
        EXPECT_NE(nullptr, day.OpenTile(customers, tile)) << CString(tile).ToUtf8();
    }
    // The sales reports, whose rights he lacks, are not among those his page offers.
    customers = day.OpenModule(L"FKHGL01", "CCustomerMainDlg");
    ASSERT_NE(nullptr, customers);
    auto* reports = dynamic_cast<CVelRelFuncItemWnd*>(CWnd::FromHandlePermanent(::GetDlgItem(customers, CCustomerMainDlg::IDC_REPORTS)));
    ASSERT_NE(nullptr, reports);
    for (const tagPLUGINFUNCITEM* report : reports->GetAllItems())
        for (const wchar_t* refused : {L"FHPXSBB01", L"FLRBB01", L"FKHXSBB01"})
            EXPECT_NE(CString(refused), report->strCode) << "his page offers a report he may not open";
    day.CloseMainWindow();
    day.ExpectLogin(kBossName, kBossPassword);
    ASSERT_NE(nullptr, day.OpenMainWindow());
}

namespace {

// An account opened on its card (from the accounts list's "新增") with its
// opening money.
void OpenAccount(ShopDayTest& day, HWND card, const wchar_t* name, const wchar_t* bank, const wchar_t* bankNo,
                 double opening)
{
    SCOPED_TRACE(CString(name).ToUtf8());
    ShopDayTest::TypeInto(::GetDlgItem(card, CAccountEditDlg::IDC_NAME), name);
    ShopDayTest::TypeInto(::GetDlgItem(card, CAccountEditDlg::IDC_BANK), bank);
    ShopDayTest::TypeInto(::GetDlgItem(card, CAccountEditDlg::IDC_BANKNO), bankNo);
    ShopDayTest::TypeInto(::GetDlgItem(card, CAccountEditDlg::IDC_INIT), ShopDayTest::Money(opening));
    ShopDayTest::ForgetToolTip();
    ShopDayTest::ClickTool(card, CAccountEditDlg::IDC_TOOLBAR, CVelToolBar::ID_SAVE);
    EXPECT_EQ(CString(L"账户数据保存成功！"), ShopDayTest::LastToolTip());
    EXPECT_DOUBLE_EQ(opening, day.Number(L"SELECT CurAmount FROM T_Account WHERE AccName='" + std::wstring(name) + L"'"));
    day.Book().accounts[name] = opening;
}

CVelSelectWnd* SelectorOf(HWND parent, int id)
{
    return dynamic_cast<CVelSelectWnd*>(CWnd::FromHandlePermanent(::GetDlgItem(parent, id)));
}

// What the product page's detail editor is showing: its own child window.
HWND ProductEditorOf(HWND page) { return ShopDayTest::FindShown("CProdItemDlg", page); }

// No balloon over the page, nor one about to show: a balloon asked for is
// placed at once and shown on its fade's first tick, so a look for a shown
// one right after a save finds none, and the next click on the tool bar lands
// under the balloon as it comes. Hidden, it is placed nowhere again.
bool NoBalloon()
{
    return ShopDayTest::FindShown("CVelPopupTips") == nullptr && CVelPopupTips::GetInstance()->GetAnchor() == CPoint(0, 0);
}

// The detail editor scrolled with its scroll bar, as its save buttons lie
// below what the main window's first size shows.
void ScrollEditor(HWND editor, int where)
{
    HWND bar = ShopDayTest::FindShown("ScrollBar", editor);
    if (!bar) return; // all of it shows
    ::SendMessage(editor, WM_VSCROLL, static_cast<WPARAM>(where), reinterpret_cast<LPARAM>(bar));
    PumpUntilSettled(editor);
}

// One product typed on the product page as a new one and saved (the
// T-shirt item by item); what was stored is checked against the scenario.
void EnterProduct(ShopDayTest& day, HWND page, const ShopProduct& p)
{
    SCOPED_TRACE(CString(p.name).ToUtf8());
    const bool items = p.kind == ProductKind::ColourSize;
    Click(::GetDlgItem(page, items ? CProdEditExDlg::IDC_KIND_ADVANCED : CProdEditExDlg::IDC_KIND_SIMPLE));
    PumpUntilSettled(page);
    ShopDayTest::TypeInto(::GetDlgItem(page, CProdEditExDlg::IDC_NAME), p.name);
    ShopDayTest::Pick(::GetDlgItem(page, CProdEditExDlg::IDC_TYPE), L"默认类别");
    ShopDayTest::Pick(::GetDlgItem(page, CProdEditExDlg::IDC_UNIT), p.unit);
    if (p.kind == ProductKind::Weighed) Click(::GetDlgItem(page, CProdEditExDlg::IDC_SCALE));
    if (p.kind == ProductKind::Serial) Click(::GetDlgItem(page, CProdEditExDlg::IDC_SERIAL));
    HWND editor = ProductEditorOf(page);
    ASSERT_NE(nullptr, editor) << "the product page shows no detail editor";
    // The last product's save left the editor scrolled to its buttons.
    ScrollEditor(editor, SB_TOP);
    ShopDayTest::TypeInto(::GetDlgItem(editor, CProdItemDlg::IDC_SALEPRICE), ShopDayTest::Money(p.salePrice));
    ShopDayTest::TypeInto(::GetDlgItem(editor, CProdItemDlg::IDC_INPRICE), ShopDayTest::Money(p.buyPrice));
    if (!items) {
        ShopDayTest::TypeInto(::GetDlgItem(editor, CProdItemDlg::IDC_CODE), p.code);
        ScrollEditor(editor, SB_BOTTOM);
        Click(::GetDlgItem(editor, CProdItemDlg::IDC_SAVE));
        PumpUntilSettled(page);
    } else {
        const int count = static_cast<int>(std::size(kColours) * std::size(kSizes));
        for (int n = 0; n < count; ++n) {
            const int colour = n / static_cast<int>(std::size(kSizes)), size = n % static_cast<int>(std::size(kSizes));
            editor = ProductEditorOf(page);
            ASSERT_NE(nullptr, editor);
            ScrollEditor(editor, SB_TOP);
            for (int field = 0; field < 2; ++field) {
                CVelSelectWnd* sku = SelectorOf(editor, CProdItemDlg::IDC_SKU_FIELD + field);
                ASSERT_NE(nullptr, sku) << "no item field " << field;
                ShopDayTest::TypeInto(sku->GetEdit().m_hWnd, field == 0 ? kColours[colour] : kSizes[size]);
            }
            ShopDayTest::TypeInto(::GetDlgItem(editor, CProdItemDlg::IDC_CODE), ItemCode(colour, size));
            // "保存并新增" keeps the prices for the next item; the last is saved alone.
            ScrollEditor(editor, SB_BOTTOM);
            Click(::GetDlgItem(editor, n + 1 < count ? CProdItemDlg::IDC_SAVE_NEW : CProdItemDlg::IDC_SAVE));
            PumpUntilSettled(page);
        }
    }
    const std::wstring where = L" FROM T_Prod WHERE ProdName='" + std::wstring(p.name) + L"'";
    ASSERT_EQ(1.0, day.Number(L"SELECT COUNT(*)" + where)) << "not stored";
    EXPECT_DOUBLE_EQ(p.salePrice, day.Number(L"SELECT SalePrice" + where));
    EXPECT_EQ(std::wstring(p.unit), day.Value(L"SELECT UnitName FROM T_Unit WHERE UnitID=(SELECT UnitID" + where + L")").value_or(L""));
    const int flags = static_cast<int>(day.Number(L"SELECT TypeFlag" + where));
    EXPECT_EQ(p.kind == ProductKind::Weighed, (flags & 0x4) != 0) << "weighed flag " << flags;
    EXPECT_EQ(p.kind == ProductKind::Serial, (flags & 0x8) != 0) << "serial flag " << flags;
    EXPECT_EQ(items, (flags & 0x2) != 0) << "item flag " << flags;
    if (items) {
        for (size_t c = 0; c < std::size(kColours); ++c)
            for (size_t z = 0; z < std::size(kSizes); ++z)
                EXPECT_EQ(1.0, day.Number(L"SELECT COUNT(*) FROM T_ProdItem WHERE ProdItemCode='" +
                                          ItemCode(static_cast<int>(c), static_cast<int>(z)) + L"' AND SKUVal LIKE '%" +
                                          kColours[c] + L"%' AND SKUVal LIKE '%" + kSizes[z] + L"%'"))
                    << "no item " << CString(kColours[c]).ToUtf8() << "/" << CString(kSizes[z]).ToUtf8();
        for (const wchar_t* colour : kColours)
            for (const wchar_t* size : kSizes) day.Book().stock[DayBook::StockKey(p.name, DayBook::Item(colour, size))] = 0;
    } else {
        EXPECT_EQ(std::wstring(p.code), day.Value(L"SELECT ProdCode" + where).value_or(L""));
        day.Book().stock[DayBook::StockKey(p.name)] = 0;
    }
}

// The stored-value card product, typed on the product page after the ten,
// and the card number the shop bought entered in its number list.
void EnterCardProduct(ShopDayTest& day, HWND page)
{
    Click(::GetDlgItem(page, CProdEditExDlg::IDC_KIND_CARD));
    PumpUntilSettled(page);
    ShopDayTest::TypeInto(::GetDlgItem(page, CProdEditExDlg::IDC_NAME), kCardProductName);
    ShopDayTest::Pick(::GetDlgItem(page, CProdEditExDlg::IDC_TYPE), L"默认类别");
    ShopDayTest::Pick(::GetDlgItem(page, CProdEditExDlg::IDC_UNIT), L"个");
    HWND editor = ProductEditorOf(page);
    ASSERT_NE(nullptr, editor);
    ScrollEditor(editor, SB_TOP);
    ShopDayTest::TypeInto(::GetDlgItem(editor, CProdItemDlg::IDC_SALEPRICE), ShopDayTest::Money(kCardTopUp));
    // The card's kind and values lie below the fold of the main window's first size.
    ScrollEditor(editor, SB_BOTTOM);
    Click(::GetDlgItem(editor, CProdItemDlg::IDC_CARD_VALUE));
    PumpUntilSettled(editor);
    ScrollEditor(editor, SB_BOTTOM);
    ShopDayTest::TypeInto(::GetDlgItem(editor, CProdItemDlg::IDC_FACE), ShopDayTest::Money(kCardTopUp));
    ShopDayTest::TypeInto(::GetDlgItem(editor, CProdItemDlg::IDC_DAYS), L"365");
    ScrollEditor(editor, SB_BOTTOM);
    Click(::GetDlgItem(editor, CProdItemDlg::IDC_SAVE));
    PumpUntilSettled(page);
    const std::wstring where = L" FROM T_Prod WHERE ProdName='" + std::wstring(kCardProductName) + L"'";
    ASSERT_EQ(1.0, day.Number(L"SELECT COUNT(*)" + where)) << "the card product was not stored";
    EXPECT_EQ(0x400, static_cast<int>(day.Number(L"SELECT TypeFlag" + where)) & 0x400) << "not a stored-value card";

    // Its numbers: the list opened from the editor, "添加", the number typed
    // and ended with Enter as a card reader does.
    // Held by the answers too: a script left unused must not write into a
    // finished frame.
    auto listed = std::make_shared<bool>(false);
    day.Answers().Dialog([listed](CDialog* numbers) {
        PumpUntilSettled(numbers->m_hWnd);
        Click(::GetDlgItem(numbers->m_hWnd, CProdIMEIMgrDlg::IDC_ADD));
        *listed = true;
        numbers->EndDialog(IDCANCEL);
    });
    day.Answers().Dialog([](CDialog* add) {
        PumpUntilSettled(add->m_hWnd);
        HWND number = ::GetDlgItem(add->m_hWnd, CProdIMEIAddDlg::IDC_NUMBER);
        ShopDayTest::TypeInto(number, kCardNo);
        KeyPress(number, VK_RETURN);
        Pump();
        add->EndDialog(IDCANCEL);
    });
    // The link to the card numbers ("导入") lies below the card fields.
    ScrollEditor(editor, SB_BOTTOM);
    Click(::GetDlgItem(editor, CProdItemDlg::IDC_SERIAL_LINK));
    ASSERT_TRUE(*listed) << "the card numbers did not open";
    EXPECT_EQ(1.0, day.Number(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE IMEINO='" + std::wstring(kCardNo) +
                              L"' AND ProdID=(SELECT ProdID" + where + L")"))
        << "the card number was not entered";
}

// The member card sold to the customer at the customer page's "添加会员":
// the customer picked, the card read, paid in cash.
void IssueMemberCard(ShopDayTest& day)
{
    HWND customers = day.OpenModule(L"FKHGL01", "CCustomerMainDlg");
    ASSERT_NE(nullptr, customers);
    auto shown = std::make_shared<bool>(false);
    day.Answers().Dialog([shown, &day](CDialog* d) {
        *shown = true;
        HWND dlg = d->m_hWnd;
        PumpUntilSettled(dlg);
        ShopDayTest::Picture(dlg, "member_card_new");
        ShopDayTest::Pick(::GetDlgItem(dlg, CVipCardNewDlg::IDC_NAME_SEL), kCustomerName);
        HWND cardNo = ::GetDlgItem(dlg, CVipCardNewDlg::IDC_CARDNO);
        ShopDayTest::TypeInto(cardNo, kCardNo);
        KeyPress(cardNo, VK_RETURN);
        PumpUntilSettled(dlg);
        CString kind, add;
        ::GetWindowText(::GetDlgItem(dlg, CVipCardNewDlg::IDC_KIND), kind.GetBuffer(64), 64);
        kind.ReleaseBuffer();
        EXPECT_EQ(CString(kCardProductName), kind) << "the card was not read";
        ShopDayTest::Picture(dlg, "member_card_read");
        // F5 is the dialog's "开卡"; the sale's ticket asks for its printer
        // the first time, which the shop leaves for later.
        day.Answers().Dialog(IDCANCEL);
        KeyPress(cardNo, VK_F5);
        // The dialog stays for the next card once this one is sold; the
        // clerk then closes it.
        EXPECT_TRUE(PumpUntil([&day] {
            return day.Number(L"SELECT COUNT(*) FROM T_VipCard WHERE CardNo='" + std::wstring(kCardNo) + L"'") > 0;
        })) << "开卡 sold no card";
        ShopDayTest::Picture(dlg, "member_card_sold");
        if (::IsWindow(dlg) && ::IsWindowVisible(dlg)) Click(::GetDlgItem(dlg, CVipCardNewDlg::IDC_CANCEL));
    });
    ASSERT_TRUE(day.ClickTile(customers, L"FHYKK"));
    ASSERT_TRUE(*shown) << "添加会员 opened no card dialog";
    const std::wstring card = L" FROM T_VipCard WHERE CardNo='" + std::wstring(kCardNo) + L"'";
    EXPECT_EQ(std::wstring(kCustomerName), day.Value(L"SELECT CustName" + card).value_or(L"")) << "no card sold";
    EXPECT_DOUBLE_EQ(kCardTopUp, day.Number(L"SELECT LeaveAmount" + card));
    // The card was sold for its price, in cash, into the default account.
    day.Book().cardBalance = kCardTopUp;
    day.Book().accounts[kDefaultAccount] += kCardTopUp;
    day.Book().bills.push_back(BookBill{L"member card", L"", kCustomerName, kCardTopUp, kCardTopUp, false, {}, {}, 0});
}

} // namespace

void StepSetUp(ShopDayTest& day)
{
    ASSERT_NE(nullptr, day.Main());
    // Two accounts: the accounts list's "新增" opens the card, whose own
    // "新增" starts the second.
    HWND funds = day.OpenModule(L"FZHZJ01", "CAccountMainDlg");
    ASSERT_NE(nullptr, funds);
    CWnd* accounts = day.OpenTile(funds, L"FZHGL01");
    ASSERT_NE(nullptr, accounts);
    ShopDayTest::ClickTool(accounts->m_hWnd, CAccountMgrDlg::IDC_TOOLBAR, 1);
    HWND card = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        CWnd* page = day.TabPage(L"FXJZH01");
        card = page && page->IsWindowVisible() ? page->m_hWnd : nullptr;
        return card != nullptr;
    })) << "the accounts list's 新增 opened no account card";
    PumpUntilSettled(card);
    OpenAccount(day, card, kCashAccount, L"", L"", kCashOpening);
    ShopDayTest::ClickTool(card, CAccountEditDlg::IDC_TOOLBAR, 101);
    ASSERT_TRUE(PumpUntil([&] { return BoxTextOf(card, CAccountEditDlg::IDC_NAME).IsEmpty(); })) << "no new account";
    OpenAccount(day, card, kBankAccount, L"工商银行", L"6222020200112233", kBankOpening);
    // Every new database has the default cash account, empty.
    day.Book().accounts[kDefaultAccount] = 0;
    ShopDayTest::Picture(card, "account_card");
    // The list shows both, with their money.
    funds = day.OpenModule(L"FZHZJ01", "CAccountMainDlg");
    ASSERT_NE(nullptr, funds);
    accounts = day.OpenTile(funds, L"FZHGL01");
    ASSERT_NE(nullptr, accounts);
    auto* list = dynamic_cast<CVelListCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(accounts->m_hWnd, CAccountMgrDlg::IDC_LIST)));
    ASSERT_NE(nullptr, list);
    ASSERT_TRUE(PumpUntil([&] {
        int found = 0;
        for (int i = 0; i < list->GetItemCount(); ++i) {
            const CString name = list->GetItemText(i, CAccountMgrDlg::COL_NAME);
            const auto it = day.Book().accounts.find(name.GetString());
            found += it != day.Book().accounts.end() &&
                     std::abs(std::wcstod(list->GetItemText(i, CAccountMgrDlg::COL_CUR).GetString(), nullptr) - it->second) < 0.005;
        }
        return found == 3;
    })) << "the accounts list does not show the three accounts with their money";
    ShopDayTest::Picture(accounts->m_hWnd, "accounts_list");

    // The supplier, on a new supplier card.
    HWND suppliers = day.OpenModule(L"FGYSGL01", "CSuppMainDlg");
    ASSERT_NE(nullptr, suppliers);
    CWnd* supplier = day.OpenTile(suppliers, L"FXJGYS01");
    ASSERT_NE(nullptr, supplier);
    ShopDayTest::TypeInto(::GetDlgItem(supplier->m_hWnd, CSuppEditDlg::IDC_NAME), kSupplierName);
    ShopDayTest::TypeInto(::GetDlgItem(supplier->m_hWnd, CSuppEditDlg::IDC_TEL), kSupplierPhone);
    ShopDayTest::ForgetToolTip();
    ShopDayTest::ClickTool(supplier->m_hWnd, CSuppEditDlg::IDC_TOOLBAR, CSuppEditDlg::TB_SAVE);
    EXPECT_EQ(CString(L"供应商资料保存成功"), ShopDayTest::LastToolTip());
    EXPECT_EQ(L"1", day.Value(L"SELECT COUNT(*) FROM T_Customer WHERE CustType=2 AND CustName='" + std::wstring(kSupplierName) +
                              L"' AND Tel='" + kSupplierPhone + L"'").value_or(L""))
        << "the supplier was not stored";

    // The retail customer, on a new customer card.
    HWND customers = day.OpenModule(L"FKHGL01", "CCustomerMainDlg");
    ASSERT_NE(nullptr, customers);
    CWnd* customer = day.OpenTile(customers, L"FKHGLXZ01");
    ASSERT_NE(nullptr, customer);
    ShopDayTest::TypeInto(::GetDlgItem(customer->m_hWnd, CCustEditDlg::IDC_NAME), kCustomerName);
    ShopDayTest::TypeInto(::GetDlgItem(customer->m_hWnd, CCustEditDlg::IDC_MOBILE), kCustomerPhone);
    ShopDayTest::ForgetToolTip();
    ShopDayTest::ClickTool(customer->m_hWnd, CCustEditDlg::IDC_TOOLBAR, CVelToolBar::ID_SAVE);
    EXPECT_EQ(CString(L"客户资料保存成功"), ShopDayTest::LastToolTip());
    EXPECT_EQ(L"1", day.Value(L"SELECT COUNT(*) FROM T_Customer WHERE CustType<>2 AND CustName='" + std::wstring(kCustomerName) + L"'")
                        .value_or(L""))
        << "the customer was not stored";
    ShopDayTest::Picture(customer->m_hWnd, "customer_card");

    // The shop weighs rice: the scale is switched on in the settings'
    // parameters ("高级设置"), so that the product page offers its box.
    Click(day.Main()->GetDlgItem(IDC_MAIN_SETTINGS)->m_hWnd);
    CWnd* settings = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (settings = day.TabPage(L"FXTSZ01")) != nullptr && settings->IsWindowVisible(); }))
        << "the settings button opened no settings";
    auto* shell = dynamic_cast<CSysSettingDlg*>(settings);
    ASSERT_NE(nullptr, shell);
    shell->SelectPageByName(L"系统参数");
    CSysParamMainDlg* params = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (params = dynamic_cast<CSysParamMainDlg*>(shell->CurrentPage())) != nullptr; }))
        << "no parameters page";
    params->Tabs().SetCurrentWnd(L"高级设置");
    CSysParamAdvDlg& advanced = params->Advanced();
    ASSERT_TRUE(PumpUntil([&] { return advanced.IsWindowVisible() != FALSE; }));
    PumpUntilSettled(advanced.m_hWnd);
    // A check box is clicked on its mark.
    Click(advanced.Control(CSysParamAdvDlg::IDC_WEIGHT)->m_hWnd, POINT{6, 8});
    ASSERT_TRUE(advanced.IsChecked(CSysParamAdvDlg::IDC_WEIGHT)) << "the scale box did not take the click";
    Click(advanced.Control(CSysParamPage::IDC_SAVE)->m_hWnd);
    EXPECT_TRUE(PumpUntil([&] { return day.Value(L"SELECT SetVal FROM S_SysSetting WHERE SetType='PRODISWEIGHT'").value_or(L"") == L"1"; }))
        << "the scale setting was not stored";
    ShopDayTest::Picture(advanced.m_hWnd, "settings_scale");

    // Ten products on the product page, each a new one after the other.
    HWND products = day.OpenModule(L"FKCGL01", "CProductMainDlg");
    ASSERT_NE(nullptr, products);
    CWnd* productPage = day.OpenTile(products, L"FXJHP02");
    ASSERT_NE(nullptr, productPage);
    for (int i = 0; i < kProductCount; ++i) {
        if (i > 0) {
            // A new product's save points at "新建货品" with a balloon that
            // lies over the tool bar a few seconds; the user's click waits
            // for it to go.
            EXPECT_TRUE(PumpUntil(NoBalloon)) << "the pop-up tip stayed";
            ShopDayTest::ClickTool(productPage->m_hWnd, CProdEditExDlg::IDC_TOOLBAR, CProdEditExDlg::TOOL_NEW);
            // The name box shows its hint once emptied.
            ASSERT_TRUE(PumpUntil([&] { return BoxTextOf(productPage->m_hWnd, CProdEditExDlg::IDC_NAME) != kProducts[i - 1].name; }))
                << "no new product after " << CString(kProducts[i - 1].name).ToUtf8();
        }
        EnterProduct(day, productPage->m_hWnd, kProducts[i]);
        if (i == kTShirt) ShopDayTest::Picture(productPage->m_hWnd, "product_page_items");
    }
    ShopDayTest::Picture(productPage->m_hWnd, "product_page");
    EXPECT_EQ(static_cast<double>(kProductCount), day.Number(L"SELECT COUNT(*) FROM T_Prod"));

    // The member card: its product and number, then sold to the customer.
    EXPECT_TRUE(PumpUntil(NoBalloon)) << "the pop-up tip stayed";
    ShopDayTest::ClickTool(productPage->m_hWnd, CProdEditExDlg::IDC_TOOLBAR, CProdEditExDlg::TOOL_NEW);
    ASSERT_TRUE(PumpUntil([&] { return BoxTextOf(productPage->m_hWnd, CProdEditExDlg::IDC_NAME) != kProducts[kProductCount - 1].name; }));
    EnterCardProduct(day, productPage->m_hWnd);
    IssueMemberCard(day);

    // The set-up's money as the test summed it: the openings, and the card's price in cash.
    for (const auto& [name, balance] : day.Book().accounts)
        EXPECT_NEAR(balance, day.Number(L"SELECT CurAmount FROM T_Account WHERE AccName='" + name + L"'"), 0.005)
            << CString(name.c_str()).ToUtf8();
}

} // namespace vel::testing::shopday
