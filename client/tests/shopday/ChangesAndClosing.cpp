// Changes and closing: a sale bill edited and another deleted from the sale
// list, a customer's repayment, a transfer between the accounts and a stock
// count; then the reports of the day against the test's own sums, the end
// checks of money and stock, and the sale bill printed to a PDF file.
#include "ShopDay.h"

#include "Menu.h"
#include "ToolBarClick.h"
#include "admin/FuncSetDlgs.h"
#include "Util.h"
#include "VelFuncItemWnd.h"
#include "VelRelFuncItemWnd.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelReport.h"
#include "VelSelectWnd.h"
#include "VelSelectWndEx.h"
#include "VelToolBar.h"
#include "print/PrinterMainDlg.h"
#include "VelReportPreview.h"

#include <QDir>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace vel::testing::shopday {
// A namespace of their own: the unity build puts the other steps' helpers
// beside these.
namespace changes {

// The controls the steps drive, by the ids their windows give them.
namespace saleList {
constexpr int kList = 2092;
constexpr int kCode = 2, kOpen = 19, kDelete = 21;
} // namespace saleList
namespace saleBill {
constexpr int kList = 2115, kEditRow = 1002, kPrint = 200, kReceived = 2054, kBillNo = 2119;
constexpr int kLineCount = 2042;
} // namespace saleBill
namespace recList {
constexpr int kCustomer = 17003, kQuery = 2012, kToolBar = 17002, kReceive = 101;
} // namespace recList
namespace recPay {
constexpr int kAmount = 2003, kAccount = 17007, kSave = 2110, kTotal = 2108;
} // namespace recPay
namespace accounts {
constexpr int kToolBar = 198203, kTransfer = 2;
} // namespace accounts
namespace transfer {
constexpr int kOut = 18004, kIn = 18014, kOutAmount = 7014, kRemark = 7028, kOk = 7027;
} // namespace transfer
namespace prodList {
constexpr int kToolBar = 198201, kCheckStock = 115;
} // namespace prodList
namespace stockCount {
constexpr int kEdit = 4004, kApply = 4061, kList = 4104;
constexpr int kCounted = 6, kState = 7;
} // namespace stockCount
namespace reports {
constexpr int kQuery = 10045, kList = 10046, kPerProduct = 10118;
// The product sales list's columns.
constexpr int kSaleName = 1, kSaleCount = 4, kSaleAmount = 7;
// The sales profit list's columns.
constexpr int kProfitSale = 11, kProfitCost = 12, kProfitProfit = 13, kProfitNo = 0;
// The funds list's totals: the column each sum starts at.
constexpr int kFundsNet = 5, kFundsMoved = 7;
// The stock list's columns.
constexpr int kStockName = 2, kStockSku = 3, kStockCode = 4, kStockCount = 17, kStockCost = 18;
} // namespace reports

template <class T> T* ControlOf(HWND parent, int id)
{
    const HWND h = parent ? ::GetDlgItem(parent, id) : nullptr;
    return h ? dynamic_cast<T*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

// The first shown descendant of the window that is a T (the tool bars are
// not always the window's own children).
template <class T> T* ShownChild(HWND parent)
{
    struct Search {
        T* found = nullptr;
    } search;
    ::EnumChildWindows(parent, [](HWND h, LPARAM lp) {
        auto* s = reinterpret_cast<Search*>(lp);
        if (auto* w = dynamic_cast<T*>(CWnd::FromHandlePermanent(h)); w && ::IsWindowVisible(h)) {
            s->found = w;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string Utf8(const std::wstring& s) { return CString(s.c_str()).ToUtf8(); }

std::wstring Money(double v)
{
    wchar_t text[64];
    swprintf(text, 64, L"%.2f", v);
    return text;
}

double NumberIn(const CString& text)
{
    // The figure in a cell such as "收入：12.50" or "3.00 个".
    const wchar_t* s = text.GetString();
    while (*s && !(std::iswdigit(*s) || ((*s == L'-' || *s == L'.') && std::iswdigit(s[1])))) ++s;
    return std::wcstod(s, nullptr);
}

// The list's row whose cell in the column shows the text; -1 when none.
int RowWith(CVelListCtrlBase& list, int col, const std::wstring& text)
{
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (std::wstring(list.GetItemText(r, col).GetString()) == text) return r;
    return -1;
}

// The pointer onto a cell of a list and a click there, the list scrolled
// first so that the cell shows, as a user scrolls to it.
void ClickListCell(CVelListCtrlBase& list, int row, int col, bool right = false)
{
    list.EnsureVisible(row, FALSE);
    Pump();
    CRect cell, client;
    ASSERT_TRUE(list.GetSubItemRect(row, col, LVIR_BOUNDS, cell)) << row << "/" << col;
    list.GetClientRect(&client);
    if (cell.right > client.right || cell.left < client.left) {
        list.Scroll(CSize(cell.left - client.Width() / 3, 0));
        Pump();
        ASSERT_TRUE(list.GetSubItemRect(row, col, LVIR_BOUNDS, cell));
    }
    MouseMove(list.m_hWnd, cell.CenterPoint());
    Click(list.m_hWnd, cell.CenterPoint(), right);
}

// A selector's row picked with the mouse: its arrow pressed, the row whose
// field (0 the name) shows the text clicked, and the selector settled.
void PickWithMouse(CVelSelectWnd& sel, const std::wstring& text, int field = 0)
{
    MouseAway();
    Click(sel.m_hWnd, sel.GetDropBtnRect().CenterPoint());
    ASSERT_TRUE(PumpUntil([&] { return sel.GetDropWnd().IsWindowVisible() != FALSE; })) << "no list on the arrow";
    CVelListCtrl& grid = sel.GetDropWnd().Grid();
    int line = -1;
    for (int i = 0; i < grid.GetItemCount() && line < 0; ++i)
        if (std::wstring(grid.GetItemText(i, field + 1).GetString()) == text) line = i;
    if (line < 0) {
        std::string offered;
        for (int i = 0; i < grid.GetItemCount(); ++i) {
            offered += "\n";
            for (int c = 0; c < 5; ++c) offered += grid.GetItemText(i, c).ToUtf8() + "|";
        }
        FAIL() << Utf8(text) << " is not offered:" << offered;
    }
    grid.EnsureVisible(line, FALSE);
    CRect cell;
    ASSERT_TRUE(grid.GetSubItemRect(line, field + 1, LVIR_BOUNDS, cell));
    Click(grid.m_hWnd, cell.CenterPoint());
    Pump();
    // Most lists take a double click as the pick, a few a single one.
    if (sel.GetDropWnd().IsWindowVisible()) DoubleClick(grid.m_hWnd, cell.CenterPoint());
    // The selector takes its edit's focus back a moment after the pick.
    EXPECT_TRUE(PumpUntilSettled(sel.m_hWnd));
    CString shown;
    sel.GetWindowTextW(shown);
    if (field == 0) EXPECT_EQ(text, std::wstring(shown.GetString())) << "the pick did not take";
}

// A selector's row picked from the keyboard: the name written with the
// input method, the list that opens on it, Down and Enter.
void PickByTyping(CVelSelectWnd& sel, const std::wstring& text)
{
    const HWND edit = sel.GetEdit().m_hWnd;
    Click(edit);
    // The selector settles its edit's focus a moment after the click.
    PumpUntilSettled(sel.m_hWnd);
    ASSERT_TRUE(PumpUntilKeyboardAt(edit)) << "the selector's edit never took the keyboard";
    CommitInput(text);
    ASSERT_TRUE(PumpUntil([&] { return sel.IsListShown() != 0 && sel.GetDropWnd().IsWindowVisible(); }))
        << "no list opened on " << Utf8(text);
    ASSERT_TRUE(PumpUntilKeyboardAt(edit));
    KeyPress(edit, VK_DOWN);
    KeyPress(::GetFocus(), VK_RETURN);
    EXPECT_TRUE(PumpUntilSettled(sel.m_hWnd));
    CString shown;
    sel.GetWindowTextW(shown);
    EXPECT_EQ(text, std::wstring(shown.GetString())) << "the pick did not take";
}

// The product a stock key names (the day's book keys products by name: the
// T-shirt has no code of its own, its items have).
const ShopProduct* ProductNamed(const std::wstring& name)
{
    for (const ShopProduct& p : kProducts)
        if (name == p.name) return &p;
    return nullptr;
}

// The product's name for the database's rows; a failure when the key names none.
std::wstring NameOf(const std::wstring& name)
{
    const ShopProduct* p = ProductNamed(name);
    if (!p) ADD_FAILURE() << "the day's book names an unknown product " << CString(name.c_str()).ToUtf8();
    return p ? p->name : name;
}

// The product name of a stock key ("纯棉T恤|红色/M" → "纯棉T恤").
std::wstring ProductOfKey(const std::wstring& key) { return key.substr(0, key.find(L'|')); }
std::wstring ItemOf(const std::wstring& key)
{
    const size_t bar = key.find(L'|');
    return bar == std::wstring::npos ? std::wstring() : key.substr(bar + 1);
}

double UnitCost(DayBook& book, const std::wstring& name)
{
    const double qty = book.boughtQty.count(name) ? book.boughtQty[name] : 0;
    return qty > 0 ? book.boughtCost[name] / qty : 0;
}

// What a bill's saving did to the book, undone (a deletion) or done again.
void Apply(DayBook& book, const BookBill& bill, int sign)
{
    for (const BookBill::Line& l : bill.lines) book.stock[l.key] -= sign * l.qty;
    for (const auto& [account, amount] : bill.paidTo) book.accounts[account] += sign * amount;
    book.cardBalance -= sign * bill.cardPaid;
    if (bill.customer == kCustomerName) book.receivable += sign * (bill.total - bill.paid - bill.cardPaid);
}

bool IsSale(const BookBill& b)
{
    return b.kind == L"sale" || b.kind == L"cashier" || b.kind == L"touch cashier" || b.kind == L"extension cashier";
}

// What the windows do a moment after an open or a pick (a selector or an
// editor takes the keyboard 50 ms later) done, before the next click: a
// press the moment-later focus change takes is a lost click.
void Settle(ShopDayTest& day, HWND window = nullptr)
{
    PumpUntilSettled(window ? window : day.Main()->m_hWnd);
    if (const HWND focus = ::GetFocus()) PumpUntilKeyboardAt(focus);
}

// A shown window of the class in the tab page of the function, settled,
// once it is there; a failure naming the issue that builds it when not.
HWND AwaitInTab(ShopDayTest& day, const wchar_t* funcCode, const char* className, const std::string& builtBy)
{
    HWND found = nullptr;
    if (!PumpUntil([&] {
            CWnd* tab = day.TabPage(funcCode);
            return tab && (found = ShopDayTest::FindShown(className, tab->m_hWnd)) != nullptr;
        })) {
        ShopDayTest::Missing(className, builtBy);
        return nullptr;
    }
    PumpUntilSettled(found);
    return found;
}

// The page of a module's tile, as a user opens it: the module button, then
// the tile (put on the module's page first when a new database keeps it
// off); the window of the class in the tab it opened.
HWND OpenPage(ShopDayTest& day, const wchar_t* module, const char* modulePage, const wchar_t* tile, const char* pageClass,
              const std::string& builtBy, bool putOnPage = false);

// --- the sale list ---------------------------------------------------------

CWnd* OpenSaleList(ShopDayTest& day)
{
    const HWND page = OpenPage(day, L"FKHGL01", "CCustomerMainDlg", L"FKHXSL01", "CSaleListDlg", "A sale list");
    return page ? CWnd::FromHandlePermanent(page) : nullptr;
}

CVelListCtrlBase* SaleRows(CWnd* page)
{
    auto* list = ControlOf<CVelListCtrlBase>(page->m_hWnd, saleList::kList);
    EXPECT_NE(nullptr, list) << "the sale list has no list";
    return list;
}

// The bill's row in the sale list, waiting for the list that fills itself
// a moment after it opens.
int SaleRowOf(CVelListCtrlBase& list, const std::wstring& no)
{
    int row = -1;
    PumpUntil([&] { return (row = RowWith(list, saleList::kCode, no)) >= 0; });
    if (row < 0) {
        std::string shown;
        for (int r = 0; r < list.GetItemCount(); ++r) shown += " " + list.GetItemText(r, saleList::kCode).ToUtf8();
        ADD_FAILURE() << "the sale list shows" << (shown.empty() ? " nothing" : shown);
    }
    return row;
}

void DeleteBill(ShopDayTest& day, CWnd* page, BookBill& bill)
{
    CVelListCtrlBase* list = SaleRows(page);
    ASSERT_NE(nullptr, list);
    const int row = SaleRowOf(*list, bill.no);
    ASSERT_GE(row, 0) << "the bill " << Utf8(bill.no) << " is not in the sale list";
    const size_t asked = day.Answers().MessageTexts().size();
    day.Answers().ShowMessageBox(1);
    ClickListCell(*list, row, saleList::kDelete);
    ASSERT_TRUE(PumpUntil([&] { return RowWith(*list, saleList::kCode, bill.no) < 0; }))
        << "the deleted bill stayed in the list";
    ASSERT_GT(day.Answers().MessageTexts().size(), asked);
    EXPECT_EQ(CString(L"确认删除单据？"), day.Answers().MessageTexts().back());
    EXPECT_EQ(0, day.Number(L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='" + bill.no + L"'"));
    EXPECT_EQ(0, day.Number(L"SELECT COUNT(*) FROM T_SaleList WHERE SaleBillCode='" + bill.no + L"'"));
    Apply(day.Book(), bill, -1);
    bill.deleted = true;
}

// The bill opened in the sale bill editor from its "修改" link in the sale
// list; the editor's window, settled.
HWND OpenInEditor(ShopDayTest& day, CWnd* page, const BookBill& bill)
{
    CVelListCtrlBase* list = SaleRows(page);
    if (!list) return nullptr;
    const int row = SaleRowOf(*list, bill.no);
    if (row < 0) return nullptr;
    ClickListCell(*list, row, saleList::kOpen);
    const HWND editor = AwaitInTab(day, L"FKHXSD02", "CSaleBillDlg", "A sale bill editor");
    if (!editor) return nullptr;
    Settle(day, editor);
    // The editor shows the bill asked for: its number at the top.
    wchar_t no[64] = {};
    ::GetWindowText(::GetDlgItem(editor, saleBill::kBillNo), no, 64);
    EXPECT_NE(std::wstring::npos, std::wstring(no).find(bill.no)) << "the 修改 link of " << Utf8(bill.no) << " shows the bill \""
                                                                  << Utf8(no) << "\"";
    return editor;
}

// The bill opened in the editor, one more piece of its first line keyed
// into the line editor, and saved.
void EditBill(ShopDayTest& day, CWnd* page, BookBill& bill)
{
    ASSERT_FALSE(bill.lines.empty()) << "the day's book has no lines for the bill " << Utf8(bill.no);
    const HWND editor = OpenInEditor(day, page, bill);
    ASSERT_NE(nullptr, editor);
    // The editor shows the bill asked for.
    auto* lines = ControlOf<CVelListCtrlBase>(editor, saleBill::kList);
    ASSERT_NE(nullptr, lines);
    ASSERT_TRUE(PumpUntil([&] { return lines->GetItemCount() >= static_cast<int>(bill.lines.size()); }))
        << "the bill's lines never showed";
    ShopDayTest::Picture(editor, "sale_bill_editor");

    // Right on the row of the bill's first line, "修改当前行", the count
    // raised by one, F5.
    BookBill::Line& first = bill.lines.front();
    const ShopProduct* product = ProductNamed(ProductOfKey(first.key));
    ASSERT_NE(nullptr, product);
    int at = -1;
    for (int r = 0; r < lines->GetItemCount() && at < 0; ++r)
        for (int c = 0; c < 8 && at < 0; ++c)
            if (std::wstring(lines->GetItemText(r, c).GetString()) == product->name) at = r;
    ASSERT_GE(at, 0) << Utf8(product->name) << " is not on the bill";
    CRect rc;
    lines->GetItemRect(at, &rc, LVIR_BOUNDS);
    day.Answers().Menu(static_cast<UINT>(saleBill::kEditRow));
    Click(lines->m_hWnd, POINT{rc.left + 60, rc.CenterPoint().y}, true);
    Pump();
    const HWND lineEditor = day.AwaitWindow("CVelBillEditDLg", "A sale bill editor");
    ASSERT_NE(nullptr, lineEditor);
    const HWND count = ::GetDlgItem(lineEditor, saleBill::kLineCount);
    ASSERT_NE(nullptr, count);
    ASSERT_TRUE(PumpUntilSettled(lineEditor));
    wchar_t shown[64] = {};
    ::GetWindowText(count, shown, 64);
    EXPECT_NEAR(first.qty, std::wcstod(shown, nullptr), 1e-6) << "the line editor shows another count";
    ShopDayTest::TypeInto(count, std::to_wstring(static_cast<int>(std::lround(first.qty + 1))));
    KeyPress(count, VK_F5);
    // The line editor puts the keyboard back on its product field a moment
    // after a changed line: a focus moved before that is taken back.
    ASSERT_TRUE(PumpUntilSettled(lineEditor)) << "the line editor never settled after the change";
    PumpUntilSettled(editor);
    // The received amount follows the new total; the customer paid nothing
    // more, so it is put back to what was paid and the piece is owed.
    const HWND received = ::GetDlgItem(editor, saleBill::kReceived);
    ASSERT_NE(nullptr, received);
    // The line editor keeps the pointer's keyboard for a next line: the
    // received box is reached from the keyboard, and selects its text a
    // moment after it has it.
    ::SetFocus(received);
    ASSERT_TRUE(PumpUntilKeyboardAt(received)) << "the received box never took the keyboard";
    PumpUntilTimersFired(received, {CVelNumberEdit::TIMER_SELECT});
    ::SendMessage(received, EM_SETSEL, 0, -1);
    TypeText(received, Money(bill.paid));
    KeyPress(received, VK_TAB);
    PumpUntilSettled(editor);

    auto* bar = ShownChild<CVelToolBar>(editor);
    ASSERT_NE(nullptr, bar);
    Settle(day, editor);
    ShopDayTest::ForgetToolTip();
    ClickToolButton(*bar, CVelToolBar::ID_SAVE);
    ASSERT_TRUE(PumpUntil([] { return ShopDayTest::LastToolTip() == L"单据保存成功！"; })) << "saved? " << ShopDayTest::LastToolTip().ToUtf8();

    // The book: one more piece sold, owed by the customer.
    first.qty += 1;
    bill.total += first.price;
    day.Book().stock[first.key] -= 1;
    if (bill.customer == kCustomerName) day.Book().receivable += first.price;
    EXPECT_NEAR(bill.total, day.Number(L"SELECT DiscountAmount FROM T_Sale WHERE BillCode='" + bill.no + L"'"), 0.005);
    EXPECT_EQ(1, day.Number(L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='" + bill.no + L"'")) << "saved as a new bill";
}

// --- the receivables list and the repayment --------------------------------

// A function a new database keeps off its module's page, put there in the
// page's function set-up ("功能设置"): its style cell's menu, "main screen".
void PutOnPage(ShopDayTest& day, HWND modulePage, const wchar_t* code)
{
    constexpr int kSetUpButton = 2015;
    Click(::GetDlgItem(modulePage, kSetUpButton));
    const HWND setUp = day.AwaitWindow("CFuncSetDlg", "The function set-up");
    ASSERT_NE(nullptr, setUp);
    PumpUntilSettled(setUp);
    auto* list = ControlOf<CVelListCtrl>(setUp, CFuncSetDlg::IDC_LIST);
    ASSERT_NE(nullptr, list);
    const int row = RowWith(*list, 6, code);
    ASSERT_GE(row, 0) << "the function set-up does not list " << Utf8(code);
    day.Answers().Menu(static_cast<UINT>(CFuncSetDlg::CMD_MAIN));
    ClickListCell(*list, row, 3);
    Pump();
    EXPECT_EQ(L"2", day.Value(L"SELECT FuncStyle FROM S_Func WHERE FuncCode='" + std::wstring(code) + L"'").value_or(L""))
        << Utf8(code) << " was not put on the page";
    Click(::GetDlgItem(setUp, CFuncSetDlg::IDC_X));
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(setUp) || !::IsWindowVisible(setUp); })) << "the set-up stayed open";
    PumpUntilSettled(modulePage);
}

HWND OpenPage(ShopDayTest& day, const wchar_t* module, const char* modulePage, const wchar_t* tile, const char* pageClass,
              const std::string& builtBy, bool putOnPage)
{
    Settle(day);
    const HWND home = day.OpenModule(module, modulePage);
    if (!home) return nullptr;
    if (putOnPage) PutOnPage(day, home, tile);
    CWnd* tab = day.OpenTile(home, tile);
    if (!tab) return nullptr;
    const HWND page = ShopDayTest::FindShown(pageClass, tab->m_hWnd);
    if (!page) ShopDayTest::Missing(pageClass, builtBy);
    return page;
}

void Repay(ShopDayTest& day, double amount)
{
    const HWND recList =
        OpenPage(day, L"FZHZJ01", "CAccountMainDlg", L"FYSK01", "CVelRecListDlg", "The receivables list", true);
    ASSERT_NE(nullptr, recList);
    auto* cust = ControlOf<CVelSelectWnd>(recList, recList::kCustomer);
    ASSERT_NE(nullptr, cust);
    PickByTyping(*cust, kCustomerName);
    Click(::GetDlgItem(recList, recList::kQuery));
    Pump();
    auto* bar = ControlOf<CVelToolBar>(recList, recList::kToolBar);
    ASSERT_NE(nullptr, bar);
    Settle(day, recList);

    bool saved = false;
    std::wstring owedShown;
    day.Answers().Dialog([&](CDialog* d) {
        ASSERT_NE(std::string::npos, std::string(typeid(*d).name()).find("CCustRecPayDlg")) << typeid(*d).name();
        PumpUntilSettled(d->m_hWnd);
        wchar_t text[64] = {};
        ::GetWindowText(::GetDlgItem(d->m_hWnd, recPay::kTotal), text, 64);
        owedShown = text;
        auto* account = ControlOf<CVelSelectWnd>(d->m_hWnd, recPay::kAccount);
        ASSERT_NE(nullptr, account);
        PickWithMouse(*account, kCashAccount);
        ShopDayTest::TypeInto(::GetDlgItem(d->m_hWnd, recPay::kAmount), Money(amount));
        ShopDayTest::Picture(d->m_hWnd, "customer_repayment");
        Click(::GetDlgItem(d->m_hWnd, recPay::kSave));
        // The dialog shows what is still owed once it saved.
        saved = PumpUntil([&] {
            ::GetWindowText(::GetDlgItem(d->m_hWnd, recPay::kTotal), text, 64);
            return std::wstring(text) != owedShown;
        });
        d->EndDialog(IDOK);
    });
    ClickToolButton(*bar, recList::kReceive);
    ASSERT_TRUE(PumpUntil([&] { return day.Answers().Pending() == 0; })) << "the repayment dialog never opened";
    EXPECT_EQ(Money(day.Book().receivable), owedShown) << "the dialog shows another debt";
    ASSERT_TRUE(saved) << "the repayment was not saved";
    day.Book().receivable -= amount;
    day.Book().accounts[kCashAccount] += amount;
}

// --- the transfer between the accounts -------------------------------------

void Transfer(ShopDayTest& day, const std::wstring& from, const std::wstring& to, double amount)
{
    const HWND mgr = OpenPage(day, L"FZHZJ01", "CAccountMainDlg", L"FZHGL01", "CAccountMgrDlg", "The accounts list");
    ASSERT_NE(nullptr, mgr);
    auto* bar = ControlOf<CVelToolBar>(mgr, accounts::kToolBar);
    ASSERT_NE(nullptr, bar);
    bool saved = false;
    day.Answers().Dialog([&](CDialog* d) {
        ASSERT_NE(std::string::npos, std::string(typeid(*d).name()).find("CAccExchangeDlg")) << typeid(*d).name();
        PumpUntilSettled(d->m_hWnd);
        auto* out = ControlOf<CVelSelectWnd>(d->m_hWnd, transfer::kOut);
        auto* in = ControlOf<CVelSelectWnd>(d->m_hWnd, transfer::kIn);
        ASSERT_TRUE(out && in);
        PickWithMouse(*out, from);
        PickWithMouse(*in, to);
        ShopDayTest::TypeInto(::GetDlgItem(d->m_hWnd, transfer::kOutAmount), Money(amount));
        ShopDayTest::TypeInto(::GetDlgItem(d->m_hWnd, transfer::kRemark), L"存入银行");
        ShopDayTest::Picture(d->m_hWnd, "transfer");
        ShopDayTest::ForgetToolTip();
        Click(::GetDlgItem(d->m_hWnd, transfer::kOk));
        saved = PumpUntil([] { return ShopDayTest::LastToolTip() == L"保存成功！"; });
        // A save closes the window a moment later.
        PumpUntilSettled(d->m_hWnd);
    });
    Settle(day, mgr);
    ClickToolButton(*bar, accounts::kTransfer);
    ASSERT_TRUE(PumpUntil([&] { return day.Answers().Pending() == 0; })) << "the transfer dialog never opened";
    ASSERT_TRUE(saved) << "the transfer was not saved: " << ShopDayTest::LastToolTip().ToUtf8();
    day.Book().accounts[from] -= amount;
    day.Book().accounts[to] += amount;
    day.Book().transferred += amount;
}

// --- the stock count -------------------------------------------------------

void CountStock(ShopDayTest& day, const ShopProduct& product, double counted)
{
    const HWND prodList = OpenPage(day, L"FKCGL01", "CProductMainDlg", L"FHPLB01", "CProdListDlg", "The product list");
    ASSERT_NE(nullptr, prodList);
    auto* bar = ControlOf<CVelToolBar>(prodList, prodList::kToolBar);
    ASSERT_NE(nullptr, bar);
    bool applied = false;
    CString state;
    day.Answers().Dialog([&](CDialog* d) {
        ASSERT_NE(std::string::npos, std::string(typeid(*d).name()).find("CProdCheckStockDlg")) << typeid(*d).name();
        PumpUntilSettled(d->m_hWnd);
        const HWND edit = ::GetDlgItem(d->m_hWnd, stockCount::kEdit);
        auto* rows = ControlOf<CVelListCtrlBase>(d->m_hWnd, stockCount::kList);
        ASSERT_TRUE(edit && rows);
        // The collector's line: the barcode, a space, the count, Enter.
        Click(edit);
        TypeText(edit, std::wstring(product.barcode) + L" " + std::to_wstring(static_cast<int>(counted)));
        KeyPress(edit, VK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return rows->GetItemCount() == 1; }, 120000)) << "the counted line made no row";
        ASSERT_TRUE(PumpUntilSettled(d->m_hWnd));
        state = rows->GetItemText(0, stockCount::kState);
        ShopDayTest::Picture(d->m_hWnd, "stock_count");
        Click(::GetDlgItem(d->m_hWnd, stockCount::kApply));
        applied = PumpUntil([&] { return rows->GetItemCount() == 0; });
        d->EndDialog(IDOK);
    });
    Settle(day, prodList);
    ClickToolButton(*bar, prodList::kCheckStock);
    ASSERT_TRUE(PumpUntil([&] { return day.Answers().Pending() == 0; })) << "the stock count dialog never opened";
    ASSERT_TRUE(applied) << "the count was not applied";
    const std::wstring key = DayBook::StockKey(product.name);
    const double before = day.Book().stock[key];
    // The row shows the difference the count makes.
    EXPECT_NEAR(counted - before, NumberIn(state), 0.005) << state.ToUtf8();
    day.Book().stock[key] = counted;
}

// --- the report centre -----------------------------------------------------

// The report opened as a user opens it: its module's page, the report's
// icon among the page's reports, and the report centre showing its page;
// "统计" pressed. The report's list returned.
CVelListCtrlBase* RunReport(ShopDayTest& day, const wchar_t* module, const char* modulePage, const wchar_t* report,
                            const char* pageClass, HWND* pageOut, const std::function<void(HWND)>& before = {})
{
    Settle(day);
    const HWND home = day.OpenModule(module, modulePage);
    if (!home) return nullptr;
    // The page's related reports, one row each.
    struct Search {
        const wchar_t* code;
        CVelRelFuncItemWnd* list = nullptr;
        int row = -1;
    } search{report};
    ::EnumChildWindows(home, [](HWND h, LPARAM lp) {
        auto* s = reinterpret_cast<Search*>(lp);
        auto* list = dynamic_cast<CVelRelFuncItemWnd*>(CWnd::FromHandlePermanent(h));
        if (!list || !::IsWindowVisible(h)) return TRUE;
        const auto& items = list->GetAllItems();
        for (size_t k = 0; k < items.size(); ++k)
            if (items[k]->strCode == s->code) {
                s->list = list;
                s->row = static_cast<int>(k);
                return FALSE;
            }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    MouseAway();
    if (search.list) {
        CRect client;
        search.list->GetClientRect(&client);
        const CPoint at = CVelRelFuncItemWnd::RowRect(search.row, client.Width()).CenterPoint();
        MouseMove(search.list->m_hWnd, at);
        Click(search.list->m_hWnd, at);
    } else {
        // Not among the page's few: "更多" opens the report centre, where
        // the module and the report are chosen.
        constexpr int kMoreReports = 2012;
        const HWND more = ::GetDlgItem(home, kMoreReports);
        if (!more) {
            ADD_FAILURE() << "the page of " << Utf8(module) << " offers neither the report " << Utf8(report) << " nor more";
            return nullptr;
        }
        Click(more);
        const HWND centre = AwaitInTab(day, L"FRPTCENTER", "CRptCenterMainDlg", "The report centre");
        if (!centre) return nullptr;
        // The two selectors at the top: the module's, then the report's.
        std::vector<CVelSelectWnd*> sels;
        ::EnumChildWindows(centre, [](HWND h, LPARAM lp) {
            if (auto* sel = dynamic_cast<CVelSelectWnd*>(CWnd::FromHandlePermanent(h)); sel && ::IsWindowVisible(h))
                reinterpret_cast<std::vector<CVelSelectWnd*>*>(lp)->push_back(sel);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&sels));
        std::sort(sels.begin(), sels.end(), [](CVelSelectWnd* a, CVelSelectWnd* b) {
            CRect ra, rb;
            a->GetWindowRect(&ra);
            b->GetWindowRect(&rb);
            return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
        });
        if (sels.size() < 2) {
            ADD_FAILURE() << "the report centre shows no module and report selectors";
            return nullptr;
        }
        PickWithMouse(*sels[0], module, 1);
        PickWithMouse(*sels[1], report, 1);
    }
    const HWND page = AwaitInTab(day, L"FRPTCENTER", pageClass, "The report centre");
    if (!page) return nullptr;
    if (before) before(page);
    MouseAway();
    Click(::GetDlgItem(page, reports::kQuery));
    PumpUntilSettled(page);
    auto* list = ControlOf<CVelListCtrlBase>(page, reports::kList);
    if (!list) ADD_FAILURE() << pageClass << " has no list";
    if (pageOut) *pageOut = page;
    return list;
}

// What the day sold, per product: pieces and money after the discounts.
struct Sold {
    double qty = 0, amount = 0, cost = 0;
};

// By the product's name, as the reports show it; the member card sold in
// the set-up is a sale of its card product, which cost the shop nothing.
std::map<std::wstring, Sold> SoldByProduct(DayBook& book)
{
    std::map<std::wstring, Sold> out;
    for (const BookBill& b : book.bills) {
        if (b.deleted) continue;
        // A card sold is money taken in advance, not goods: the goods paid
        // from it later are the sales.
        if (b.kind == L"member card") continue;
        if (!IsSale(b)) continue;
        for (const BookBill::Line& l : b.lines) {
            Sold& s = out[NameOf(ProductOfKey(l.key))];
            s.qty += l.qty;
            s.amount += l.qty * l.price;
            s.cost += l.qty * UnitCost(book, ProductOfKey(l.key));
        }
    }
    return out;
}

void CheckProductSales(ShopDayTest& day)
{
    HWND page = nullptr;
    CVelListCtrlBase* list = RunReport(day, L"FKHGL01", "CCustomerMainDlg", L"FHPXSBB01", "CRptFUZProdSaleRptDlg", &page, [](HWND p) {
        // One row per product, its items summed.
        const HWND perProduct = ::GetDlgItem(p, reports::kPerProduct);
        if (perProduct && ::SendMessage(perProduct, BM_GETCHECK, 0, 0) != BST_CHECKED) Click(perProduct);
    });
    ASSERT_NE(nullptr, list);
    const auto sold = SoldByProduct(day.Book());
    double amount = 0;
    for (const auto& [name, s] : sold) {
        const int row = RowWith(*list, reports::kSaleName, name);
        ASSERT_GE(row, 0) << Utf8(name) << " sold but not in the report";
        EXPECT_NEAR(s.qty, NumberIn(list->GetItemText(row, reports::kSaleCount)), 0.005) << Utf8(name);
        EXPECT_NEAR(s.amount, NumberIn(list->GetItemText(row, reports::kSaleAmount)), 0.015) << Utf8(name);
        amount += s.amount;
    }
    EXPECT_LT(RowWith(*list, reports::kSaleName, kCardProductName), 0) << "the card sold counted as a product sale";
    EXPECT_EQ(static_cast<int>(sold.size()), list->GetItemCount()) << "products the day did not sell are listed";
    EXPECT_NEAR(amount, NumberIn(list->GetSumText(reports::kSaleAmount)), 0.015);
    ShopDayTest::Picture(::GetParent(page), "report_product_sales");
}

void CheckProfit(ShopDayTest& day)
{
    CVelListCtrlBase* list = RunReport(day, L"FKHGL01", "CCustomerMainDlg", L"FLRBB01", "CSaleProfitDlg", nullptr);
    ASSERT_NE(nullptr, list);
    double sale = 0, cost = 0;
    for (const auto& [code, s] : SoldByProduct(day.Book())) {
        sale += s.amount;
        cost += s.cost;
    }
    EXPECT_EQ(CString(L"合计"), list->GetSumText(reports::kProfitNo));
    EXPECT_NEAR(sale, NumberIn(list->GetSumText(reports::kProfitSale)), 0.015);
    EXPECT_NEAR(cost, NumberIn(list->GetSumText(reports::kProfitCost)), 0.015);
    EXPECT_NEAR(sale - cost, NumberIn(list->GetSumText(reports::kProfitProfit)), 0.015);
}

void CheckFunds(ShopDayTest& day, double moved)
{
    CVelListCtrlBase* list = RunReport(day, L"FZHZJ01", "CAccountMainDlg", L"FZJTJBB01", "CRptAccListDlg", nullptr);
    ASSERT_NE(nullptr, list);
    double now = 0;
    for (const auto& [name, balance] : day.Book().accounts) now += balance;
    // What the day earned: the money the accounts hold above their openings.
    const double net = now - kCashOpening - kBankOpening;
    EXPECT_NEAR(net, NumberIn(list->GetSumText(reports::kFundsNet)), 0.015) << list->GetSumText(reports::kFundsNet).ToUtf8();
    const std::wstring movedText = L"转入：" + Money(moved) + L" 转出：" + Money(moved);
    EXPECT_EQ(movedText, std::wstring(list->GetSumText(reports::kFundsMoved).GetString()));
}

void CheckStockReport(ShopDayTest& day)
{
    CVelListCtrlBase* list = RunReport(day, L"FKCGL01", "CProductMainDlg", L"FCCTJBJ01", "CRptProdStockDlg", nullptr);
    ASSERT_NE(nullptr, list);
    for (const auto& [key, qty] : day.Book().stock) {
        const ShopProduct* p = ProductNamed(ProductOfKey(key));
        ASSERT_NE(nullptr, p) << Utf8(key);
        const std::wstring item = ItemOf(key);
        int row = -1;
        for (int r = 0; r < list->GetItemCount() && row < 0; ++r) {
            if (std::wstring(list->GetItemText(r, reports::kStockName).GetString()) != p->name) continue;
            if (item.empty()) row = r;
            else {
                // The item's properties show under the name: colour and size.
                const CString sku = list->GetItemText(r, reports::kStockSku);
                const size_t slash = item.find(L'/');
                if (sku.Find(item.substr(0, slash).c_str()) >= 0 && sku.Find((L";" + item.substr(slash + 1)).c_str()) >= 0)
                    row = r;
            }
        }
        ASSERT_GE(row, 0) << Utf8(key) << " is not in the stock report";
        EXPECT_NEAR(qty, NumberIn(list->GetItemText(row, reports::kStockCount)), 0.005) << Utf8(key);
        // A product never bought is valued at its card's purchase price.
        const double cost = day.Book().boughtQty[p->name] > 0 ? UnitCost(day.Book(), p->name) : p->buyPrice;
        if (item.empty()) EXPECT_NEAR(cost, NumberIn(list->GetItemText(row, reports::kStockCost)), 0.005) << Utf8(key);
    }
}

// --- the end checks --------------------------------------------------------

void CheckStored(ShopDayTest& day)
{
    DayBook& book = day.Book();
    for (const auto& [name, balance] : book.accounts)
        EXPECT_NEAR(balance, day.Number(L"SELECT CurAmount FROM T_Account WHERE AccName='" + name + L"'"), 0.005)
            << Utf8(name);
    for (const auto& [key, qty] : book.stock) {
        const std::wstring name = ProductOfKey(key), item = ItemOf(key);
        if (item.empty()) {
            EXPECT_NEAR(qty, day.Number(L"SELECT CurStock FROM T_Prod WHERE ProdName='" + NameOf(name) + L"'"), 0.005)
                << Utf8(key);
            continue;
        }
        const size_t slash = item.find(L'/');
        EXPECT_NEAR(qty,
                    day.Number(L"SELECT I.CurStock FROM T_ProdItem I JOIN T_Prod P ON P.ProdID=I.ProdID WHERE P.ProdName='" +
                               NameOf(name) + L"' AND I.SKUVal LIKE '%\"" + item.substr(0, slash) + L"\"%' AND I.SKUVal LIKE '%\"" +
                               item.substr(slash + 1) + L"\"%'"),
                    0.005)
            << Utf8(key);
    }
    for (const auto& [name, qty] : book.boughtQty)
        if (qty > 0)
            EXPECT_NEAR(UnitCost(book, name), day.Number(L"SELECT CostPrice FROM T_Prod WHERE ProdName='" + NameOf(name) + L"'"),
                        0.005)
                << "cost of " << Utf8(name);
    EXPECT_NEAR(book.receivable,
                day.Number(std::wstring(L"SELECT CurAmount FROM T_Customer WHERE CustName='") + kCustomerName + L"'"), 0.005);
    EXPECT_NEAR(book.cardBalance,
                day.Number(std::wstring(L"SELECT LeaveAmount FROM T_VipCard WHERE CardNo='") + kCardNo + L"'"), 0.005);
    for (const BookBill& b : book.bills)
        if (IsSale(b) && !b.no.empty())
            EXPECT_EQ(b.deleted ? 0 : 1, day.Number(L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='" + b.no + L"'"))
                << Utf8(b.no);
}

// --- the printed bill ------------------------------------------------------

std::vector<std::string> PdfsIn(const std::string& folder, const char* report)
{
    std::vector<std::string> out;
    QDir d(QString::fromStdString(folder));
    for (const QString& f : d.entryList({QString::fromUtf8(report) + QStringLiteral("_*.pdf")}, QDir::Files, QDir::Name))
        out.push_back(folder + "/" + f.toStdString());
    return out;
}

std::string PdfText(const std::string& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return std::string();
    return p.readAllStandardOutput().toStdString();
}

void PrintBill(ShopDayTest& day, const BookBill& bill)
{
    CWnd* list = OpenSaleList(day);
    ASSERT_NE(nullptr, list);
    const HWND editor = OpenInEditor(day, list, bill);
    ASSERT_NE(nullptr, editor);
    auto* bar = ShownChild<CVelToolBar>(editor);
    ASSERT_NE(nullptr, bar);
    // The first print of a bill sets up its printer (the PDF printer is the
    // machine's only one) and previews; printing there makes the file.
    bool previewed = false;
    day.Answers().Dialog([](CDialog* d) { d->SendMessage(WM_COMMAND, IDOK, 0); });
    day.Answers().Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CPrinterMainDlg*>(d);
        ASSERT_NE(nullptr, dlg) << typeid(*d).name();
        ASSERT_NE(nullptr, dlg->GetPreview());
        previewed = true;
        dlg->GetPreview()->DoCommand(CVelReportPreview::CmdPrint);
    });
    const std::string folder = day.ProgramPath("Print");
    Settle(day, editor);
    ClickToolButton(*bar, saleBill::kPrint);
    ASSERT_TRUE(PumpUntil([&] { return !PdfsIn(folder, "销售单").empty(); }))
        << "no PDF in Print/; the editor says " << ShopDayTest::LastToolTip().ToUtf8();
    EXPECT_TRUE(previewed);
    EXPECT_EQ(CString(vel::report::kPdfPrinterName), CUtil::GetVelClientINIVal(L"PRINTER", L"销售单", L""));
    const std::string text = PdfText(PdfsIn(folder, "销售单").back());
    EXPECT_NE(std::string::npos, text.find(Utf8(bill.customer))) << text;
    EXPECT_NE(std::string::npos, text.find(Utf8(bill.no))) << text;
    EXPECT_NE(std::string::npos, text.find(Utf8(Money(bill.total)))) << text;
}

// The bill's number as the sale list shows it: a cashier shows only the
// number's last digits on its screen, which is all a step may have read.
void ReadFullNumber(ShopDayTest& day, BookBill& bill)
{
    if (bill.no.empty() || day.Number(L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='" + bill.no + L"'") > 0) return;
    if (const auto full = day.Value(L"SELECT BillCode FROM T_Sale WHERE BillCode LIKE '%" + bill.no +
                                    L"' ORDER BY SaleID DESC LIMIT 1"))
        bill.no = *full;
}

BookBill* FindBill(DayBook& book, const std::function<bool(const BookBill&)>& which, bool last)
{
    BookBill* found = nullptr;
    for (BookBill& b : book.bills)
        if (!b.deleted && !b.no.empty() && which(b)) {
            found = &b;
            if (!last) break;
        }
    return found;
}

void PlayChanges(ShopDayTest& day)
{
    ASSERT_NE(nullptr, day.Main()) << "the main window is closed";
    DayBook& book = day.Book();
    BookBill* edited = FindBill(book, [](const BookBill& b) { return b.kind == L"sale" && b.customer == kCustomerName; },
                                false);
    BookBill* deleted = FindBill(book, [](const BookBill& b) {
        return (b.kind == L"cashier" || b.kind == L"touch cashier") && b.cardPaid == 0 && !b.lines.empty();
    }, true);
    ASSERT_NE(nullptr, edited) << "the day's book has no sale bill of " << Utf8(kCustomerName) << " to edit";
    ASSERT_NE(nullptr, deleted) << "the day's book has no cashier bill to delete";
    for (BookBill& b : book.bills)
        if (IsSale(b)) ReadFullNumber(day, b);

    {
        SCOPED_TRACE("the sale list");
        CWnd* list = OpenSaleList(day);
        ASSERT_NE(nullptr, list);
        ASSERT_NO_FATAL_FAILURE(DeleteBill(day, list, *deleted));
        ASSERT_NO_FATAL_FAILURE(EditBill(day, list, *edited));
    }
    {
        SCOPED_TRACE("a repayment");
        ASSERT_GT(book.receivable, 0) << "the customer owes nothing to repay";
        // Half of the debt, in whole yuan.
        ASSERT_NO_FATAL_FAILURE(Repay(day, std::max(1.0, std::floor(book.receivable / 2))));
    }
    {
        SCOPED_TRACE("a transfer");
        const double cash = book.accounts[kCashAccount];
        ASSERT_GT(cash, 1) << "no cash to bank";
        ASSERT_NO_FATAL_FAILURE(Transfer(day, kCashAccount, kBankAccount, std::floor(std::min(200.0, cash / 2))));
    }
    {
        SCOPED_TRACE("a stock count");
        // Counted where the day moved stock (the mugs were bought, sold and
        // given back): one piece is found missing, a real correction.
        const ShopProduct& mug = kProducts[kMug];
        const double stock = book.stock[DayBook::StockKey(mug.name)];
        ASSERT_GE(stock, 1) << "no mugs left to count";
        CountStock(day, mug, stock - 1);
    }
}

void PlayClosing(ShopDayTest& day)
{
    ASSERT_NE(nullptr, day.Main()) << "the main window is closed";
    DayBook& book = day.Book();
    {
        SCOPED_TRACE("the reports");
        CheckProductSales(day);
        CheckProfit(day);
        CheckFunds(day, book.transferred);
        CheckStockReport(day);
    }
    {
        SCOPED_TRACE("money and stock");
        CheckStored(day);
    }
    {
        SCOPED_TRACE("the printed sale bill");
        const BookBill* bill = FindBill(book, [](const BookBill& b) { return b.kind == L"sale"; }, false);
        ASSERT_NE(nullptr, bill) << "no sale bill to print";
        PrintBill(day, *bill);
    }
    ShopDayTest::Picture(day.Main()->m_hWnd, "main_window_at_closing");
}

} // namespace changes

void StepChanges(ShopDayTest& day) { changes::PlayChanges(day); }
void StepClosing(ShopDayTest& day) { changes::PlayClosing(day); }

} // namespace vel::testing::shopday
