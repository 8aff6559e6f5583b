// Buying and selling on the shop's day, through the windows the shop uses:
// a purchase order received into a purchase bill and paid in part, the goods
// seen on the product list; a sale bill with a discount and its money over
// two accounts; three sales at the keyboard cashier and one at the touch
// cashier, tickets and the drawer on their own pseudo-terminals. The plug-in
// windows are reached by their controls only: their classes live in the
// plug-ins the main window loads, not in this program.
#include "ShopDay.h"

#include "../../../plugin/testhost/ToolBarClick.h"

#include "AccountSplitDlg.h"
#include "CodePage.h"
#include "PtyPeer.h"
#include "SerialPort.h"
#include "UiQt.h"
#include "Util.h"
#include "VelItemWnd.h"
#include "VelListCtrl.h"
#include "VelListCtrlNew.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"
#include "VelToolTips.h"
#include "MainTabCtrl.h"
#include "admin/FuncSetDlgs.h"

#include <QTest>
#include <QTimer>

#include <cmath>
#include <cwctype>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace vel::testing::shopday {
namespace {

// ---- the controls of the plug-in windows driven here --------------------

// The purchase order editor (CSPOrderBillEditDlg) and the purchase bill
// editor (CSuppInStockDlg) share their layout's ids.
namespace bsPur {
constexpr UINT kAddLine = 2011, kPaid = 2054, kDate = 2065, kGrid = 2115, kBillNo = 2119, kAccBtn = 2126,
               kSupplier = 17003;
constexpr int kToolReceive = 102; // "签收订单"
constexpr int kColName = 2, kColAmount = 13, kColModify = 16;
} // namespace bsPur
// The purchase line editor (CVelBillEditDlg of the supplier plug-in).
namespace bsPurLine {
constexpr UINT kProd = 17010, kCount = 2042, kSerials = 8004;
constexpr UINT_PTR kTimerFocusProd = 1, kTimerSelectProd = 3, kTimerFocusCount = 5;
} // namespace bsPurLine
// The sale bill editor (CSaleBillDlg) and its line editor (CVelBillEditDLg).
namespace bsSale {
constexpr UINT kRate = 2037, kDiscAmount = 2052, kReceived = 2054, kDate = 2065, kGrid = 2115, kAccBtn = 2126,
               kCustomer = 17003;
constexpr UINT kLineProd = 17010, kLineCount = 2042;
constexpr UINT_PTR kLineTimerFocusProd = 1, kLineTimerFocusCount = 3;
} // namespace bsSale
// The keyboard cashier (CSalePosBill) and its dialogs.
namespace bsPos {
constexpr UINT kCode = 2003, kList = 2127, kSerial = 2165;
constexpr int kColCount = 4, kColAmount = 12;
// The payment (CSalePosReceiveDlg).
constexpr UINT kPayUseCard = 4239, kPayRead = 3, kPayRecv = 2042, kPayCardPay = 2043, kPayChange = 2175;
// The line change (CSalePosBillItemModify) and the member pick (CSalePosBillVipCard).
constexpr UINT kModifyCount = 2042, kMemberSelect = 17003;
} // namespace bsPos
// The touch cashier (CSaleTouchScPosBill) and its payment (CSaleTouchSCPosRec).
namespace bsTouch {
constexpr UINT kList = 2127, kCategories = 14001, kTiles = 14002, kCheckoutPrint = 2171; // "结账打印"
constexpr UINT kPayTotal = 2169, kPayCash = 2042;
} // namespace bsTouch
// The product list (CProdListDlg).
namespace bsProdList {
constexpr int kColName = 2, kColIn = 6, kColStock = 11;
} // namespace bsProdList
// The customer module's page (CCustomerMainDlg): its "设置" of the functions.
constexpr UINT kCustomerPageSetUp = 2015;

// ---- small helpers over windows -------------------------------------------

bool ShopIsA(HWND h, const char* className)
{
    const CWnd* w = h ? CWnd::FromHandlePermanent(h) : nullptr;
    return w && std::string(typeid(*w).name()).find(className) != std::string::npos;
}

template <class T>
T* ShopAs(HWND h)
{
    return h ? dynamic_cast<T*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

HWND ShopItem(HWND parent, UINT id) { return parent ? ::GetDlgItem(parent, static_cast<int>(id)) : nullptr; }


CString ShopText(HWND h)
{
    CString s;
    if (h) CWnd::FromHandle(h)->GetWindowText(s);
    return s;
}

// The tip the window showed last.
CString ShopTip() { return CVelToolTips::GetInstance() ? CVelToolTips::GetInstance()->GetText() : CString(); }

std::string Utf8(const std::wstring& s) { return CString(s.c_str()).ToUtf8(); }

CString Money(double v)
{
    CString s;
    s.Format(L"%.2f", v);
    return s;
}

// Text typed over what an edit holds, once the keyboard is there.
void TypeOver(HWND edit, const std::wstring& text)
{
    ASSERT_NE(nullptr, edit);
    ::SetFocus(edit);
    ASSERT_TRUE(PumpUntilKeyboardAt(edit)) << "the edit never took the keyboard";
    // A number edit selects its text a moment after it has the keyboard.
    PumpUntilTimersFired(edit, {CVelNumberEdit::TIMER_SELECT});
    ::SendMessage(edit, EM_SETSEL, 0, -1);
    TypeText(edit, text);
    Pump();
}

// Types the search into a selector as keys and picks the row the list
// offers first with Down and Enter.
void PickInSelector(CVelSelectWnd& sel, const std::wstring& search)
{
    ASSERT_TRUE(PumpUntilSettled(sel.m_hWnd));
    const HWND edit = sel.GetEdit().m_hWnd;
    for (wchar_t c : search) {
        ::SetFocus(edit);
        Pump();
        if (c < 0x80 && std::iswalnum(c)) KeyPress(edit, std::towupper(c));
        else TypeText(edit, std::wstring(1, c));
    }
    ASSERT_TRUE(PumpUntil([&] { return sel.IsListShown() != 0; }))
        << "no list for \"" << Utf8(search) << "\", the field holds \"" << sel.GetEdit().GetWindowStr().ToUtf8() << "\"";
    KeyPress(edit, VK_DOWN);
    KeyPress(edit, VK_RETURN);
    // The selector takes its edit's keyboard back a moment after a pick.
    ASSERT_TRUE(PumpUntilSettled(sel.m_hWnd));
}

CVelListCtrlBase* ShopList(HWND parent, UINT id)
{
    auto* list = ShopAs<CVelListCtrlBase>(ShopItem(parent, id));
    EXPECT_NE(nullptr, list) << "no list " << id;
    return list;
}

// The rows a list holds: a list of built rows counts its own.
int RowCount(CVelListCtrlBase& list)
{
    if (auto* built = dynamic_cast<CVelListCtrlNew*>(&list)) return built->GetItemCount();
    return list.GetItemCount();
}

CString Cell(CVelListCtrlBase& list, int row, int col) { return list.GetItemText(row, col); }

int RowOf(CVelListCtrlBase& list, int col, const std::wstring& text)
{
    for (int r = 0; r < RowCount(list); ++r)
        if (Cell(list, r, col) == text.c_str()) return r;
    return -1;
}

void ClickCell(CVelListCtrlBase& list, int row, int col)
{
    list.EnsureVisible(row, FALSE);
    CRect rc;
    ASSERT_TRUE(list.GetSubItemRect(row, col, LVIR_BOUNDS, rc)) << row << "," << col;
    Click(list.m_hWnd, rc.CenterPoint());
    Pump();
}

// The page's own tool bar (a direct child of it).
CVelToolBar* ShopToolBar(HWND page)
{
    for (HWND k = ::GetWindow(page, GW_CHILD); k; k = ::GetWindow(k, GW_HWNDNEXT))
        if (auto* bar = ShopAs<CVelToolBar>(k); bar && ::IsWindowVisible(k)) return bar;
    ADD_FAILURE() << "no tool bar";
    return nullptr;
}

const ShopProduct& Product(ProductIndex i) { return kProducts[i]; }

// A line of a bill: the product, its count as typed and as a number, and
// for the T-shirt the item's colour and size (indexes of kColours, kSizes).
struct DayLine {
    ProductIndex product;
    const wchar_t* count;
    double qty;
    int colour = -1, size = -1;

    std::wstring StockKey() const
    {
        const wchar_t* name = kProducts[product].name;
        return colour < 0 ? DayBook::StockKey(name) : DayBook::StockKey(name, DayBook::Item(kColours[colour], kSizes[size]));
    }
};

std::wstring Sql(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        out += c;
        if (c == L'\'') out += c;
    }
    return out;
}

// What a clerk types to find a product: the search code the product page
// gave it.
std::wstring SearchOf(ShopDayTest& day, const ShopProduct& p)
{
    const std::wstring search =
        day.Value(L"SELECT SearchCode FROM T_Prod WHERE ProdName='" + Sql(p.name) + L"'").value_or(L"");
    return search.empty() ? std::wstring(p.code) : search;
}

// ---- the line editors -------------------------------------------------------

// The line editor's focus timers and its product selector's have fired.
bool LineEditorIdle(HWND ed, UINT prodId, std::vector<UINT_PTR> timers)
{
    const HWND prod = ShopItem(ed, prodId);
    return PumpUntil([&] {
        for (UINT_PTR t : timers)
            if (vel::ui::TimerRunning(ed, t)) return false;
        return !prod || !vel::ui::TimerRunning(prod, CVelSelectWnd::TIMER_FOCUS);
    });
}

// One line keyed into a bill's line editor: the product by its code, the
// count typed, F5 hands it to the bill.
void KeyInLine(HWND ed, UINT prodId, UINT countId, const std::vector<UINT_PTR>& timers, const std::wstring& search,
               const wchar_t* count)
{
    ASSERT_TRUE(LineEditorIdle(ed, prodId, timers)) << "the line editor's focus timers never fired";
    auto* prod = ShopAs<CVelSelectWnd>(ShopItem(ed, prodId));
    ASSERT_NE(nullptr, prod) << "no product field in the line editor";
    ASSERT_NO_FATAL_FAILURE(PickInSelector(*prod, search));
    ASSERT_TRUE(LineEditorIdle(ed, prodId, timers));
    const HWND countEdit = ShopItem(ed, countId);
    ASSERT_NO_FATAL_FAILURE(TypeOver(countEdit, count));
    KeyPress(countEdit, VK_F5);
    Pump();
}

// The bill page's line editor, shown in its panel: a pop-up of the page's own.
HWND AwaitLineEditor(ShopDayTest& day, HWND page)
{
    struct Search {
        HWND page;
        HWND panel = nullptr;
    } s{page};
    HWND ed = nullptr;
    PumpUntil([&] {
        s.panel = nullptr;
        ::EnumWindows(
            [](HWND h, LPARAM lp) {
                auto* s = reinterpret_cast<Search*>(lp);
                // Owned by the page, or (a pop-up's owner being a top window) by the main window.
                const HWND owner = ::GetWindow(h, GW_OWNER);
                if (::IsWindowVisible(h) && ShopIsA(h, "CVelEditPanel") &&
                    (owner == s->page || owner == ::GetAncestor(s->page, GA_ROOT))) {
                    s->panel = h;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&s));
        return s.panel && (ed = day.FindShown("CVelBillEdit", s.panel)) != nullptr;
    });
    return ed;
}

// The line editor of a bill page: its product and count fields and the
// focus timers it and its product field run after a pick or a line.
struct LineEditorIds {
    UINT prod, count;
    std::vector<UINT_PTR> timers;
};

// The lines keyed in one by one: `open` starts each new line, the line
// editor takes the product by its search code and the count, F5 hands the
// line to the bill.
void KeyInLines(ShopDayTest& day, HWND page, CVelListCtrlBase& grid, const LineEditorIds& ids,
                const std::vector<DayLine>& lines, const std::function<void(size_t)>& open)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const ShopProduct& p = kProducts[lines[i].product];
        SCOPED_TRACE(Utf8(p.name));
        open(i);
        Pump();
        const HWND ed = AwaitLineEditor(day, page);
        ASSERT_NE(nullptr, ed) << "the line editor never showed";
        // An item of colour and size is scanned by its own code.
        const std::wstring search =
            lines[i].colour < 0 ? SearchOf(day, p) : ItemCode(lines[i].colour, lines[i].size);
        ASSERT_NO_FATAL_FAILURE(KeyInLine(ed, ids.prod, ids.count, ids.timers, search, lines[i].count));
        ASSERT_TRUE(PumpUntil([&] { return RowCount(grid) >= static_cast<int>(i) + 1; }))
            << "the line never reached the bill: " << ShopTip().ToUtf8();
        // The editor gives the keyboard back a moment after the line: a click before that loses its press.
        ASSERT_TRUE(LineEditorIdle(ed, ids.prod, ids.timers));
        ASSERT_TRUE(PumpUntilSettled(page));
        ASSERT_TRUE(PumpUntilKeyboardAt(::GetFocus()));
    }
}

// ---- the money split over accounts ------------------------------------------

// The bill's split pop-up opened with its account button and each account
// given its amount (the others nothing), then confirmed.
void SplitOver(ShopDayTest& day, HWND page, UINT accButton, const std::vector<std::pair<std::wstring, double>>& parts)
{
    Click(ShopItem(page, accButton));
    Pump();
    HWND h = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        h = day.FindShown("AccountEditDlg");
        return h != nullptr;
    })) << "the account split never showed";
    auto* split = ShopAs<CAccountSplitDlg>(h);
    ASSERT_NE(nullptr, split);
    ASSERT_TRUE(PumpUntilSettled(h));
    CVelListCtrl& list = split->List();
    for (int r = 0; r < RowCount(list); ++r) {
        const CString name = list.GetCellText(r, 1); // 行号, 账户名称, 金额
        if (name.IsEmpty()) continue;
        double amount = 0;
        for (const auto& [acc, value] : parts)
            if (name == acc.c_str()) amount = value;
        ClickCell(list, r, 2);
        ASSERT_TRUE(PumpUntil([&] { return split->AmountEdit().IsWindowVisible() != FALSE; }))
            << "the amount of " << name.ToUtf8() << " never opened";
        // The editor takes the cell's amount a moment after the click: typed before, it would be lost.
        ASSERT_TRUE(PumpUntilSettled(h));
        ASSERT_NO_FATAL_FAILURE(TypeOver(split->AmountEdit().m_hWnd, Money(amount).GetString()));
        EXPECT_EQ(Money(amount), split->AmountEdit().GetWindowStr()) << name.ToUtf8();
    }
    day.Picture(h, "account_split");
    ASSERT_TRUE(PumpUntilSettled(h));
    ASSERT_TRUE(PumpUntilKeyboardAt(::GetFocus()));
    Click(::GetDlgItem(h, CAccountSplitDlg::IDC_OK));
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(h); }))
        << "the split was not taken: " << ShopTip().ToUtf8() << " / total " << split->AccountTotal().ToUtf8();
}

// ---- step 3: buying -------------------------------------------------------


// 24 mugs, 25.5 kg of rice, two phones with their serial numbers and
// T-shirts in three of their colours and sizes.
const DayLine kBuyLines[] = {{kMug, L"24", 24},       {kRice, L"25.5", 25.5},   {kPhone, L"2", 2},
                             {kTShirt, L"6", 6, 0, 0}, {kTShirt, L"5", 5, 0, 1}, {kTShirt, L"4", 4, 1, 1}};
const wchar_t* const kPhoneSerials[] = {L"IMEI86001", L"IMEI86002"};
constexpr double kPurchasePaid = 300; // paid now from the bank account, the rest owed

double BuyTotal()
{
    double total = 0;
    for (const DayLine& l : kBuyLines) total += std::round(l.qty * Product(l.product).buyPrice * 100) / 100;
    return total;
}

void AwaitSaved(const std::function<bool()>& saved, const char* what)
{
    EXPECT_TRUE(PumpUntil(saved)) << what << " was not saved; the tip: " << ShopTip().ToUtf8();
}

// ---- step 4: selling --------------------------------------------------------

// The sale bill: 4 mugs, 5.5 kg of rice and T-shirts of two items, 90
// percent of the whole, the money taken into the shop's two accounts.
const DayLine kSellLines[] = {{kMug, L"4", 4}, {kRice, L"5.5", 5.5}, {kTShirt, L"2", 2, 0, 0}, {kTShirt, L"1", 1, 1, 1}};
constexpr double kSaleRate = 90;
constexpr double kSaleIntoCash = 60;

double Cents(double v) { return std::round(v * 100) / 100; }

// The keyboard cashier's account: the cash it takes goes to the shop's first account.
std::wstring CashierAccount(ShopDayTest& day)
{
    return day.Value(L"SELECT AccName FROM T_Account WHERE AccID=1").value_or(L"");
}

// A cashier's bill of one product line at its card price, paid in full
// into the till's account (none when `till` is empty).
BookBill TillBill(const wchar_t* kind, const std::wstring& no, const std::wstring& customer, const ShopProduct& p,
                  double qty, const std::wstring& till, double paid)
{
    BookBill b{kind, no, customer, paid, paid, false, {}, {}, 0};
    b.lines.push_back({DayBook::StockKey(p.name), qty, p.salePrice});
    if (!till.empty()) b.paidTo[till] = paid;
    return b;
}

// A tab of the main window's strip double-clicked, which closes it.
void CloseTabOf(CVelMainDlg* main, const wchar_t* funcCode)
{
    for (MAINTABITEM* t : main->TabCtrl().Tabs()) {
        if (t->strFuncCode != funcCode) continue;
        DoubleClick(main->TabCtrl().m_hWnd, t->rcItem.CenterPoint());
        Pump();
        EXPECT_TRUE(PumpUntil([&] { return main->TabCtrl().GetTabPage(funcCode) == nullptr; }))
            << "the tab of " << CString(funcCode).ToUtf8() << " stayed open";
        return;
    }
}

} // namespace

void ScanAt(HWND code, const std::wstring& barcode)
{
    ::SetFocus(code);
    ASSERT_TRUE(PumpUntilKeyboardAt(code));
    QTest::keyClicks(KeyboardFocus(), QString::fromStdWString(barcode));
    QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
    Pump();
}

void CashierKey(HWND code, int vk)
{
    ::SetFocus(code);
    ASSERT_TRUE(PumpUntilKeyboardAt(code));
    KeyPress(code, vk);
    Pump();
}

void TypeInDialog(HWND edit, const std::wstring& text)
{
    if (::GetFocus() != edit) {
        Click(edit);
        ASSERT_TRUE(PumpUntilKeyboardAt(edit));
    }
    PumpUntilTimersFired(edit, {CVelNumberEdit::TIMER_SELECT});
    ::SendMessage(edit, EM_SETSEL, 0, -1);
    QTest::keyClicks(KeyboardFocus(), QString::fromStdWString(text));
    Pump();
}

namespace {

// Closes a dialog its answer left open, so that the test fails rather than waits.
void CloseIfStuck(HWND h, const char* failure)
{
    QTimer::singleShot(5000, [h, failure] {
        if (!::IsWindow(h) || !::IsWindowVisible(h)) return;
        ADD_FAILURE() << failure;
        ::EndDialog(h, IDCANCEL);
    });
}

} // namespace

void StepBuying(ShopDayTest& day)
{
    CVelMainDlg* main = day.Main();
    ASSERT_NE(nullptr, main) << "no main window to buy through";
    DayBook& book = day.Book();

    // The purchase order, from the supplier module's tile.
    const HWND suppPage = day.OpenModule(L"FGYSGL01", "CSuppMainDlg");
    ASSERT_NE(nullptr, suppPage);
    CWnd* orderPage = day.OpenTile(suppPage, L"FCGDD01");
    if (!orderPage) return day.Missing("采购订单 (CSPOrderBillEditDlg)", "purchase orders");
    const HWND order = orderPage->m_hWnd;
    ASSERT_TRUE(ShopIsA(order, "CSPOrderBillEditDlg")) << typeid(*orderPage).name();
    ASSERT_TRUE(PumpUntilSettled(order));

    // Bills of the supplier from earlier in the day are left aside.
    const std::wstring ofSupplier = L" WHERE CompanyName='" + Sql(kSupplierName) + L"'";
    const double ordersBefore = day.Number(L"SELECT count(*) FROM T_PurOrderMain" + ofSupplier);
    const double purchasesBefore = day.Number(L"SELECT count(*) FROM T_Purchase" + ofSupplier);
    const std::wstring suppSearch =
        day.Value(L"SELECT SearchCode FROM T_Customer WHERE CustType=2 AND CustName='" + Sql(kSupplierName) + L"'")
            .value_or(L"");
    auto* supp = ShopAs<CVelSelectWnd>(ShopItem(order, bsPur::kSupplier));
    ASSERT_NE(nullptr, supp);
    ASSERT_NO_FATAL_FAILURE(PickInSelector(*supp, suppSearch.empty() ? std::wstring(kSupplierName) : suppSearch));
    ASSERT_EQ(CString(kSupplierName), supp->GetEdit().GetWindowStr());

    const std::vector<UINT_PTR> purTimers = {bsPurLine::kTimerFocusProd, bsPurLine::kTimerSelectProd,
                                             bsPurLine::kTimerFocusCount};
    auto* orderGrid = ShopList(order, bsPur::kGrid);
    ASSERT_NE(nullptr, orderGrid);
    ASSERT_NO_FATAL_FAILURE(KeyInLines(day, order, *orderGrid, {bsPurLine::kProd, bsPurLine::kCount, purTimers},
                                       {std::begin(kBuyLines), std::end(kBuyLines)}, [&](size_t i) {
                                           // The first line from the add button, the next ones with F5 in the date.
                                           if (i == 0) Click(ShownBelow(order, bsPur::kAddLine));
                                           else KeyPress(ShopItem(order, bsPur::kDate), VK_F5);
                                       }));
    ASSERT_EQ(static_cast<int>(std::size(kBuyLines)), RowCount(*orderGrid));
    for (size_t i = 0; i < std::size(kBuyLines); ++i) {
        const DayLine& l = kBuyLines[i];
        EXPECT_EQ(CString(Product(l.product).name), Cell(*orderGrid, static_cast<int>(i), bsPur::kColName));
        EXPECT_EQ(Money(l.qty * Product(l.product).buyPrice), Cell(*orderGrid, static_cast<int>(i), bsPur::kColAmount));
    }
    day.Picture(order, "purchase_order");

    // Saved as submitted: the confirmation takes Alt+C.
    day.Answers().Dialog([](CDialog* d) {
        CString caption;
        d->GetWindowText(caption);
        EXPECT_EQ(CString(L"订单保存确认"), caption);
        ASSERT_TRUE(PumpUntilKeyboardAt(::GetFocus()));
        QTest::keyClick(KeyboardFocus(), Qt::Key_C, Qt::AltModifier);
        Pump();
    });
    CVelToolBar* orderBar = ShopToolBar(order);
    ASSERT_NE(nullptr, orderBar);
    ClickToolButton(*orderBar, CVelToolBar::ID_SAVE);
    const std::wstring orderNo = std::wstring(ShopText(ShopItem(order, bsPur::kBillNo)).Mid(3).GetString());
    AwaitSaved([&] {
        return day.Number(L"SELECT count(*) FROM T_PurOrderMain" + ofSupplier + L" AND OrderStatus=3") ==
               ordersBefore + 1;
    }, "the submitted purchase order");
    book.bills.push_back({L"purchase order", orderNo, kSupplierName, BuyTotal(), 0, false, {}, {}, 0});

    // "签收订单": the main window opens the purchase bill with the order's lines.
    ClickToolButton(*orderBar, bsPur::kToolReceive);
    CWnd* billPage = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (billPage = day.TabPage(L"FGYSJHD01")) != nullptr; }))
        << "receiving the order opened no purchase bill";
    const HWND bill = billPage->m_hWnd;
    ASSERT_TRUE(ShopIsA(bill, "CSuppInStockDlg")) << typeid(*billPage).name();
    ASSERT_TRUE(PumpUntilSettled(bill));
    auto* billGrid = ShopList(bill, bsPur::kGrid);
    ASSERT_NE(nullptr, billGrid);
    ASSERT_TRUE(PumpUntil([&] { return RowCount(*billGrid) == static_cast<int>(std::size(kBuyLines)); }))
        << "the purchase bill holds " << RowCount(*billGrid) << " lines";
    EXPECT_EQ(CString(kSupplierName), ShopAs<CVelSelectWnd>(ShopItem(bill, bsPur::kSupplier))->GetEdit().GetWindowStr());

    // The phones' serial numbers through the line's "修改".
    const int phoneRow = RowOf(*billGrid, bsPur::kColName, Product(kPhone).name);
    ASSERT_GE(phoneRow, 0);
    ClickCell(*billGrid, phoneRow, bsPur::kColModify);
    const HWND billEd = AwaitLineEditor(day, bill);
    ASSERT_NE(nullptr, billEd);
    const HWND serials = ShopItem(billEd, bsPurLine::kSerials);
    ASSERT_TRUE(PumpUntil([&] { return serials && ::IsWindowVisible(serials); }))
        << "the serial-number product's line asks for no serial numbers";
    ASSERT_TRUE(LineEditorIdle(billEd, bsPurLine::kProd, purTimers));
    std::wstring typed;
    for (const wchar_t* s : kPhoneSerials) typed += (typed.empty() ? L"" : L",") + std::wstring(s);
    ASSERT_NO_FATAL_FAILURE(TypeOver(serials, typed));
    day.Picture(billEd, "purchase_serials");
    KeyPress(serials, VK_F5);
    Pump();
    // The line editor takes the keyboard back a moment after the line; the
    // panel stays open on the changed line, over the tool bar, until Escape.
    ASSERT_TRUE(LineEditorIdle(billEd, bsPurLine::kProd, purTimers));
    // Its close button lies in its top right corner.
    const HWND panel = ::GetParent(billEd);
    CRect panelRect;
    ::GetClientRect(panel, &panelRect);
    Click(panel, POINT{panelRect.right - 16, panelRect.top + 12});
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(billEd); })) << "the panel's close button left it open";
    ASSERT_TRUE(PumpUntilSettled(bill));

    // Part paid now, from the bank account; the rest is owed to the supplier.
    const double total = BuyTotal();
    ASSERT_NO_FATAL_FAILURE(TypeOver(ShopItem(bill, bsPur::kPaid), Money(kPurchasePaid).GetString()));
    ::SetFocus(billGrid->m_hWnd);
    Pump();
    ASSERT_NO_FATAL_FAILURE(SplitOver(day, bill, bsPur::kAccBtn, {{kBankAccount, kPurchasePaid}}));
    day.Picture(bill, "purchase_bill");
    CVelToolBar* billBar = ShopToolBar(bill);
    ASSERT_NE(nullptr, billBar);
    ClickToolButton(*billBar, CVelToolBar::ID_SAVE);
    AwaitSaved([&] {
        return day.Number(L"SELECT count(*) FROM T_Purchase" + ofSupplier) == purchasesBefore + 1;
    }, "the purchase bill");
    const std::wstring billNo =
        day.Value(L"SELECT BillCode FROM T_Purchase" + ofSupplier + L" ORDER BY PurID DESC LIMIT 1").value_or(L"");

    // What the test books: the goods in, the bank paid, the rest owed.
    for (const DayLine& l : kBuyLines) {
        const ShopProduct& p = Product(l.product);
        book.stock[l.StockKey()] += l.qty;
        book.boughtQty[p.name] += l.qty;
        book.boughtCost[p.name] += std::round(l.qty * p.buyPrice * 100) / 100;
    }
    for (const wchar_t* s : kPhoneSerials) book.serials.push_back(s);
    book.accounts[kBankAccount] -= kPurchasePaid;
    book.payable += total - kPurchasePaid;
    book.bills.push_back({L"purchase", billNo, kSupplierName, total, kPurchasePaid, false, {}, {}, 0});

    // The stored bill as booked.
    const std::wstring where = L" FROM T_Purchase WHERE BillCode='" + Sql(billNo) + L"'";
    EXPECT_NEAR(total, day.Number(L"SELECT BillAmount" + where), 0.005);
    EXPECT_NEAR(kPurchasePaid, day.Number(L"SELECT GetAmount" + where), 0.005);
    EXPECT_EQ(std::wstring(L"IMEI86001,IMEI86002"),
              day.Value(L"SELECT group_concat(IMEINO,',') FROM (SELECT IMEINO FROM T_ProdIMEI WHERE ProdID=(SELECT ProdID "
                        L"FROM T_Prod WHERE ProdName='" + Sql(Product(kPhone).name) + L"') ORDER BY IMEINO)")
                  .value_or(L""));
    EXPECT_NEAR(book.accounts[kBankAccount],
                day.Number(L"SELECT CurAmount FROM T_Account WHERE AccName='" + Sql(kBankAccount) + L"'"), 0.005);
    EXPECT_NEAR(book.payable,
                day.Number(L"SELECT CurAmount FROM T_Customer WHERE CustType=2 AND CustName='" + Sql(kSupplierName) + L"'"),
                0.005)
        << "what the shop owes the supplier";

    // Stock and cost on the product list.
    const HWND prodPage = day.OpenModule(L"FKCGL01", "CProductMainDlg");
    ASSERT_NE(nullptr, prodPage);
    CWnd* listPage = day.OpenTile(prodPage, L"FHPLB01");
    ASSERT_NE(nullptr, listPage);
    ASSERT_TRUE(ShopIsA(listPage->m_hWnd, "CProdListDlg")) << typeid(*listPage).name();
    ASSERT_TRUE(PumpUntilSettled(listPage->m_hWnd));
    CVelListCtrlBase* prods = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (HWND k = ::GetWindow(listPage->m_hWnd, GW_CHILD); k; k = ::GetWindow(k, GW_HWNDNEXT))
            if (auto* l = ShopAs<CVelListCtrlBase>(k); l && RowCount(*l) > 0) prods = l;
        return prods != nullptr;
    })) << "the product list shows no products";
    day.Picture(listPage->m_hWnd, "product_list_after_buying");
    std::set<ProductIndex> listed;
    for (const DayLine& l : kBuyLines) {
        if (!listed.insert(l.product).second) continue;
        const ShopProduct& p = Product(l.product);
        SCOPED_TRACE(Utf8(p.name));
        const int row = RowOf(*prods, bsProdList::kColName, p.name);
        ASSERT_GE(row, 0) << "not on the product list";
        // A product of items lists the stock of all its items.
        double stock = 0;
        for (const auto& [key, qty] : book.stock)
            if (key == p.name || key.rfind(std::wstring(p.name) + L"|", 0) == 0) stock += qty;
        EXPECT_EQ(0, Cell(*prods, row, bsProdList::kColStock).Find(Money(stock)))
            << Cell(*prods, row, bsProdList::kColStock).ToUtf8() << " for " << stock;
        // A product of items has a price per item: its summary row shows none.
        EXPECT_EQ(p.kind == ProductKind::ColourSize ? CString(L"进：--") : L"进：" + Money(p.buyPrice),
                  Cell(*prods, row, bsProdList::kColIn));
        // The cost the bought pieces came to, per piece, as the shop's books keep it.
        EXPECT_NEAR(book.boughtCost[p.name] / book.boughtQty[p.name],
                    day.Number(L"SELECT CostPrice FROM T_Prod WHERE ProdName='" + Sql(p.name) + L"'"), 0.005);
    }
}

void StepSelling(ShopDayTest& day)
{
    CVelMainDlg* main = day.Main();
    ASSERT_NE(nullptr, main) << "no main window to sell through";
    DayBook& book = day.Book();
    const std::wstring till = CashierAccount(day);
    ASSERT_FALSE(till.empty()) << "the shop has no first account";

    // Sales from earlier in the day (the member card sold in the set-up) are left aside.
    const double salesBefore = day.Number(L"SELECT count(*) FROM T_Sale");
    auto newSales = [&] { return day.Number(L"SELECT count(*) FROM T_Sale") - salesBefore; };
    const auto lastSaleNo = [&] {
        return day.Value(L"SELECT BillCode FROM T_Sale ORDER BY SaleID DESC LIMIT 1").value_or(L"");
    };

    // ---- the sale bill, from the customer module's tile ----
    const HWND custPage = day.OpenModule(L"FKHGL01", "CCustomerMainDlg");
    ASSERT_NE(nullptr, custPage);
    CWnd* salePage = day.OpenTile(custPage, L"FKHXSD02");
    if (!salePage) return day.Missing("记销售 (CSaleBillDlg)", "sale bills");
    const HWND sale = salePage->m_hWnd;
    ASSERT_TRUE(ShopIsA(sale, "CSaleBillDlg")) << typeid(*salePage).name();
    ASSERT_TRUE(PumpUntilSettled(sale));
    const std::wstring custSearch =
        day.Value(L"SELECT SearchCode FROM T_Customer WHERE CustType=1 AND CustName='" + Sql(kCustomerName) + L"'")
            .value_or(L"");
    auto* cust = ShopAs<CVelSelectWnd>(ShopItem(sale, bsSale::kCustomer));
    ASSERT_NE(nullptr, cust);
    ASSERT_NO_FATAL_FAILURE(PickInSelector(*cust, custSearch.empty() ? std::wstring(kCustomerName) : custSearch));
    ASSERT_EQ(CString(kCustomerName), cust->GetEdit().GetWindowStr());

    const std::vector<UINT_PTR> saleTimers = {bsSale::kLineTimerFocusProd, bsSale::kLineTimerFocusCount};
    auto* saleGrid = ShopList(sale, bsSale::kGrid);
    ASSERT_NE(nullptr, saleGrid);
    ASSERT_NO_FATAL_FAILURE(KeyInLines(day, sale, *saleGrid, {bsSale::kLineProd, bsSale::kLineCount, saleTimers},
                                       {std::begin(kSellLines), std::end(kSellLines)}, [&](size_t) {
                                           // F5 in the date box opens a new line.
                                           const HWND date = ShopItem(sale, bsSale::kDate);
                                           ::SetFocus(date);
                                           PumpUntilKeyboardAt(date);
                                           KeyPress(date, VK_F5);
                                       }));
    double gross = 0;
    for (const DayLine& l : kSellLines) gross += Cents(l.qty * Product(l.product).salePrice);
    const double net = Cents(gross * kSaleRate / 100);
    ASSERT_NO_FATAL_FAILURE(TypeOver(ShopItem(sale, bsSale::kRate), L"90"));
    ::SetFocus(saleGrid->m_hWnd);
    Pump();
    EXPECT_EQ(Money(net), ShopText(ShopItem(sale, bsSale::kDiscAmount)));
    ASSERT_NO_FATAL_FAILURE(TypeOver(ShopItem(sale, bsSale::kReceived), Money(net).GetString()));
    ::SetFocus(saleGrid->m_hWnd);
    Pump();
    ASSERT_NO_FATAL_FAILURE(
        SplitOver(day, sale, bsSale::kAccBtn, {{kCashAccount, kSaleIntoCash}, {kBankAccount, net - kSaleIntoCash}}));
    day.Picture(sale, "sale_bill");
    CVelToolBar* saleBar = ShopToolBar(sale);
    ASSERT_NE(nullptr, saleBar);
    ClickToolButton(*saleBar, CVelToolBar::ID_SAVE);
    AwaitSaved([&] {
        return newSales() == 1;
    }, "the sale bill");
    const std::wstring saleNo = lastSaleNo();
    EXPECT_EQ(std::wstring(kCustomerName),
              day.Value(L"SELECT CompanyName FROM T_Sale WHERE BillCode='" + Sql(saleNo) + L"'").value_or(L""));
    {
        const std::wstring where = L" FROM T_Sale WHERE BillCode='" + Sql(saleNo) + L"'";
        EXPECT_NEAR(gross, day.Number(L"SELECT BillAmount" + where), 0.005);
        EXPECT_NEAR(net, day.Number(L"SELECT DiscountAmount" + where), 0.005);
        EXPECT_NEAR(net, day.Number(L"SELECT GetAmount" + where), 0.005);
    }
    BookBill saleBill{L"sale", saleNo, kCustomerName, net, net, false, {}, {}, 0};
    for (const DayLine& l : kSellLines) {
        const ShopProduct& p = Product(l.product);
        book.stock[l.StockKey()] -= l.qty;
        // The rate is taken off every piece.
        saleBill.lines.push_back({l.StockKey(), l.qty, Cents(p.salePrice * kSaleRate / 100)});
    }
    saleBill.paidTo = {{kCashAccount, kSaleIntoCash}, {kBankAccount, net - kSaleIntoCash}};
    // The T-shirt's stock is kept by colour and size: what was bought of
    // each item, less what was sold of it.
    for (int c = 0; c < static_cast<int>(std::size(kColours)); ++c)
        for (int z = 0; z < static_cast<int>(std::size(kSizes)); ++z) {
            const std::wstring key = DayBook::StockKey(Product(kTShirt).name, DayBook::Item(kColours[c], kSizes[z]));
            EXPECT_NEAR(book.stock[key],
                        day.Number(L"SELECT CurStock FROM T_ProdItem WHERE ProdItemCode='" + ItemCode(c, z) + L"'"), 0.005)
                << Utf8(key);
        }
    book.accounts[kCashAccount] += kSaleIntoCash;
    book.accounts[kBankAccount] += net - kSaleIntoCash;
    book.bills.push_back(saleBill);

    // ---- the keyboard cashier, switched on in the customer module's set-up ----
    ASSERT_NE(nullptr, day.OpenModule(L"FKHGL01", "CCustomerMainDlg"));
    Click(ShopItem(custPage, kCustomerPageSetUp));
    CFuncSetDlg* funcs = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (funcs = CFuncSetDlg::Current()) != nullptr; }))
        << "the module's function set-up never opened";
    ASSERT_TRUE(PumpUntilSettled(funcs->m_hWnd));
    int cashierRow = -1;
    for (int r = 0; r < funcs->List().GetItemCount(); ++r)
        if (funcs->List().GetItemText(r, 6) == L"FKHXSD03") cashierRow = r;
    ASSERT_GE(cashierRow, 0) << "the set-up does not list the cashier";
    day.Answers().Menu(CFuncSetDlg::CMD_MAIN);
    ClickCell(funcs->List(), cashierRow, 3);
    Click(funcs->GetDlgItem(CFuncSetDlg::IDC_X)->GetSafeHwnd());
    Pump();

    // The ticket printer and the cash drawer on pseudo-terminals, as the shop set them up.
    PtyPeer printer, drawer;
    vel::SetSerialPortDevice(L"COM3", CString(printer.SlavePath().c_str()));
    vel::SetSerialPortDevice(L"COM4", CString(drawer.SlavePath().c_str()));
    for (const auto& [report, port] : {std::pair{L"销售小票58", L"COM3"}, std::pair{L"触屏销售小票58", L"COM3"},
                                       std::pair{L"打开钱箱POS58", L"COM4"}}) {
        CUtil::SetVelClientINIVal(L"PRINTER", report, port);
        CUtil::SetVelClientINIVal(L"PRINTER", CString(report) + L"_PaperName", L"58mm");
        CUtil::SetVelClientINIVal(L"PRINTER", CString(report) + L"_Orientation", L"1");
    }
    CWnd* posPage = day.OpenTile(custPage, L"FKHXSD03");
    if (!posPage) return day.Missing("收银台 (CSalePosBill)", "the keyboard cashier");
    const HWND pos = posPage->m_hWnd;
    ASSERT_TRUE(ShopIsA(pos, "CSalePosBill")) << typeid(*posPage).name();
    ASSERT_TRUE(PumpUntilSettled(pos));
    const HWND code = ShopItem(pos, bsPos::kCode);
    auto* lines = ShopList(pos, bsPos::kList);
    ASSERT_TRUE(code && lines);
    const ShopProduct& mug = Product(kMug);
    auto cashierSales = [&] { return newSales() - 1; };
    const std::string cut = std::string("\x1dV\x42", 3) + std::string(1, '\0');

    // Sale 1: two scans, the count changed to 3 (F6), 100 in cash, change given; F5 prints the ticket.
    ASSERT_NO_FATAL_FAILURE(ScanAt(code, mug.barcode));
    ASSERT_NO_FATAL_FAILURE(ScanAt(code, mug.barcode));
    ASSERT_EQ(1, RowCount(*lines)) << ShopTip().ToUtf8();
    EXPECT_EQ(CString(L"2.00"), Cell(*lines, 0, bsPos::kColCount));
    ClickCell(*lines, 0, 1);
    day.Answers().Dialog([](CDialog* d) {
        CloseIfStuck(d->m_hWnd, "the line change stayed open");
        const HWND count = ::GetDlgItem(d->m_hWnd, bsPos::kModifyCount);
        ASSERT_NE(nullptr, count);
        ASSERT_NO_FATAL_FAILURE(TypeInDialog(count, L"3"));
        QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
        Pump();
    });
    ASSERT_NO_FATAL_FAILURE(CashierKey(code, 0x75 /* F6 */));
    const double sale1 = Cents(3 * mug.salePrice);
    EXPECT_EQ(Money(sale1), Cell(*lines, 0, bsPos::kColAmount));
    day.Picture(pos, "cashier");
    CString change;
    day.Answers().Dialog([&](CDialog* d) {
        CloseIfStuck(d->m_hWnd, "the payment dialog refused the payment");
        ASSERT_NO_FATAL_FAILURE(TypeInDialog(::GetDlgItem(d->m_hWnd, bsPos::kPayRecv), L"100"));
        change = ShopText(::GetDlgItem(d->m_hWnd, bsPos::kPayChange));
        day.Picture(d->m_hWnd, "cashier_payment");
        QTest::keyClick(KeyboardFocus(), Qt::Key_F5);
        Pump();
    });
    const std::wstring bill1 = std::wstring(ShopText(ShopItem(pos, bsPos::kSerial)).GetString());
    ASSERT_NO_FATAL_FAILURE(CashierKey(code, VK_F5));
    EXPECT_EQ(Money(100 - sale1), change);
    ASSERT_TRUE(PumpUntil([&] { return cashierSales() == 1; })) << "the first checkout was not saved: " << ShopTip().ToUtf8();
    ASSERT_TRUE(printer.WaitReceivedUntil([&](const std::string& b) { return b.find(cut) != std::string::npos; }, kEventBoundMs))
        << "no ticket reached the printer";
    {
        const std::wstring ticket = vel::FromGbk(printer.Received()).GetString();
        for (const std::wstring& want : {std::wstring(mug.name), std::wstring(Money(sale1).GetString())})
            EXPECT_NE(std::wstring::npos, ticket.find(want)) << Utf8(want) << " not on the ticket";
    }
    book.stock[DayBook::StockKey(mug.name)] -= 3;
    book.accounts[till] += sale1;
    book.bills.push_back(TillBill(L"cashier", bill1, L"", mug, 3, till, sale1));

    // Sale 2: held (F10), taken back from the held bills (F11) and paid exactly.
    ASSERT_NO_FATAL_FAILURE(ScanAt(code, mug.barcode));
    ASSERT_NO_FATAL_FAILURE(CashierKey(code, VK_F10));
    EXPECT_EQ(0, RowCount(*lines)) << "the held bill left its lines";
    EXPECT_EQ(1, day.Number(L"SELECT count(*) FROM T_TempPosBill"));
    day.Answers().Dialog([](CDialog* d) {
        CloseIfStuck(d->m_hWnd, "the held bills stayed open");
        ASSERT_TRUE(PumpUntilTimersFired(d->m_hWnd, {1})); // the held list opens its list a moment later
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Return}) {
            QTest::keyClick(KeyboardFocus(), k);
            Pump();
        }
    });
    ASSERT_NO_FATAL_FAILURE(CashierKey(code, VK_F11));
    ASSERT_EQ(1, RowCount(*lines)) << "the held bill did not come back";
    const double sale2 = mug.salePrice;
    day.Answers().Dialog([&](CDialog* d) {
        CloseIfStuck(d->m_hWnd, "the payment dialog refused the payment");
        ASSERT_NO_FATAL_FAILURE(TypeInDialog(::GetDlgItem(d->m_hWnd, bsPos::kPayRecv), Money(sale2).GetString()));
        QTest::keyClick(KeyboardFocus(), Qt::Key_F5);
        Pump();
    });
    const std::wstring bill2 = std::wstring(ShopText(ShopItem(pos, bsPos::kSerial)).GetString());
    ASSERT_NO_FATAL_FAILURE(CashierKey(code, 0x78 /* F9 */));
    ASSERT_TRUE(PumpUntil([&] { return cashierSales() == 2; })) << "the held bill was not saved: " << ShopTip().ToUtf8();
    EXPECT_EQ(0, day.Number(L"SELECT count(*) FROM T_TempPosBill")) << "the checkout took the held bill with it";
    book.stock[DayBook::StockKey(mug.name)] -= 1;
    book.accounts[till] += sale2;
    book.bills.push_back(TillBill(L"cashier", bill2, L"", mug, 1, till, sale2));

    // Sale 3: the member picked (F4) and the bill paid from the member card
    // the set-up made.
    int saved = 2;
    auto cardSale = [&] {
        ASSERT_NO_FATAL_FAILURE(ScanAt(code, mug.barcode));
        day.Answers().Dialog([](CDialog* d) {
            CloseIfStuck(d->m_hWnd, "the member dialog stayed open");
            auto* member = ShopAs<CVelSelectWnd>(::GetDlgItem(d->m_hWnd, bsPos::kMemberSelect));
            ASSERT_NE(nullptr, member);
            member->SetWindowTextW(kCustomerName);
            Click(::GetDlgItem(d->m_hWnd, IDOK));
        });
        ASSERT_NO_FATAL_FAILURE(CashierKey(code, VK_F4));
        const double sale3 = mug.salePrice;
        day.Answers().Dialog([&](CDialog* d) {
            const HWND h = d->m_hWnd;
            CloseIfStuck(h, "the payment dialog refused the card");
            ASSERT_TRUE(PumpUntilTimersFired(::GetFocus(), {CVelNumberEdit::TIMER_SELECT}));
            Click(::GetDlgItem(h, bsPos::kPayUseCard));
            ASSERT_TRUE(PumpUntilKeyboardAt(::GetFocus()));
            QTest::keyClicks(KeyboardFocus(), QString::fromWCharArray(kCardNo));
            Click(::GetDlgItem(h, bsPos::kPayRead));
            Pump();
            ASSERT_NO_FATAL_FAILURE(TypeInDialog(::GetDlgItem(h, bsPos::kPayCardPay), Money(sale3).GetString()));
            ASSERT_NO_FATAL_FAILURE(TypeInDialog(::GetDlgItem(h, bsPos::kPayRecv), L"0"));
            QTest::keyClick(KeyboardFocus(), Qt::Key_F5);
            Pump();
        });
        const std::wstring bill3 = std::wstring(ShopText(ShopItem(pos, bsPos::kSerial)).GetString());
        ASSERT_NO_FATAL_FAILURE(CashierKey(code, 0x78 /* F9 */));
        ASSERT_TRUE(PumpUntil([&] { return cashierSales() == 3; })) << "the card sale was not saved: " << ShopTip().ToUtf8();
        book.stock[DayBook::StockKey(mug.name)] -= 1;
        book.cardBalance -= sale3;
        // The card paid it all: no money went into an account.
        BookBill cardBill = TillBill(L"cashier", bill3, kCustomerName, mug, 1, L"", 0);
        cardBill.total = sale3;
        cardBill.cardPaid = sale3;
        book.bills.push_back(cardBill);
        EXPECT_NEAR(book.cardBalance,
                    day.Number(L"SELECT LeaveAmount FROM T_VipCard WHERE CardNo='" + Sql(kCardNo) + L"'"), 0.005);
        ++saved;
    };
    if (day.Number(L"SELECT count(*) FROM T_VipCard WHERE CardNo='" + Sql(kCardNo) + L"'") == 1) {
        cardSale();
        if (::testing::Test::HasFatalFailure()) return;
    } else {
        ADD_FAILURE() << "the member card " << Utf8(kCardNo) << " of the set-up is missing: no sale from it";
    }

    // F3 opens the drawer through its template.
    ASSERT_NO_FATAL_FAILURE(CashierKey(code, VK_F3));
    EXPECT_TRUE(drawer.WaitReceivedUntil(
        [](const std::string& b) { return b.find(std::string("\x1b\x70\x00", 3)) != std::string::npos; }, kEventBoundMs))
        << "the drawer never heard its command";

    // ---- the touch cashier, chosen for this installation ----
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", L"1");
    CloseTabOf(main, L"FKHXSD03");
    ASSERT_NE(nullptr, day.OpenModule(L"FKHGL01", "CCustomerMainDlg"));
    CWnd* touchPage = day.OpenTile(custPage, L"FKHXSD03");
    if (!touchPage) return day.Missing("触屏收银台 (CSaleTouchScPosBill)", "the touch cashier");
    const HWND touch = touchPage->m_hWnd;
    ASSERT_TRUE(ShopIsA(touch, "CSaleTouchScPosBill")) << typeid(*touchPage).name();
    ASSERT_TRUE(PumpUntilSettled(touch));
    auto* tiles = ShopAs<CVelItemWnd>(ShopItem(touch, bsTouch::kTiles));
    auto* categories = ShopAs<CVelItemWnd>(ShopItem(touch, bsTouch::kCategories));
    ASSERT_TRUE(tiles && categories);
    auto tap = [](CVelItemWnd& wnd, const wchar_t* text) {
        wnd.SetFirst();
        for (int page = 0; page < 20; ++page) {
            for (tagITEMWND* item : wnd.GetAllItems())
                if (item->strName == text && !item->rcItem.IsRectEmpty()) {
                    Click(wnd.GetSafeHwnd(), item->rcItem.CenterPoint());
                    Pump();
                    return true;
                }
            wnd.SetNItem();
        }
        return false;
    };
    ASSERT_TRUE(tap(*categories, L"全部类别"));
    ASSERT_TRUE(tap(*tiles, mug.name)) << "no tile for the mug";
    ASSERT_TRUE(tap(*tiles, mug.name));
    auto* touchLines = ShopList(touch, bsTouch::kList);
    ASSERT_NE(nullptr, touchLines);
    ASSERT_EQ(1, RowCount(*touchLines));
    const double sale4 = Cents(2 * mug.salePrice);
    day.Picture(touch, "touch_cashier");
    const size_t printedBefore = printer.Received().size();
    day.Answers().Dialog([&](CDialog* d) {
        CloseIfStuck(d->m_hWnd, "the touch payment refused the cash");
        EXPECT_EQ(Money(sale4), ShopText(::GetDlgItem(d->m_hWnd, bsTouch::kPayTotal)));
        ASSERT_NO_FATAL_FAILURE(TypeInDialog(::GetDlgItem(d->m_hWnd, bsTouch::kPayCash), L"50"));
        QTest::keyClick(KeyboardFocus(), Qt::Key_F5);
        Pump();
    });
    // The change shows in a dialog of its own, which Enter closes.
    day.Answers().Dialog([](CDialog* d) {
        CloseIfStuck(d->m_hWnd, "the change stayed open");
        QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
        Pump();
    });
    Click(ShopItem(touch, bsTouch::kCheckoutPrint));
    ASSERT_TRUE(PumpUntil([&] { return cashierSales() == saved + 1; })) << "the touch sale was not saved: " << ShopTip().ToUtf8();
    EXPECT_TRUE(printer.WaitReceivedUntil(
        [&](const std::string& b) { return b.find(cut, printedBefore) != std::string::npos; }, kEventBoundMs))
        << "no ticket of the touch cashier";
    const std::wstring bill4 = lastSaleNo();
    book.stock[DayBook::StockKey(mug.name)] -= 2;
    book.accounts[till] += sale4;
    book.bills.push_back(TillBill(L"touch cashier", bill4, L"", mug, 2, till, sale4));

    // What the selling left, as booked.
    EXPECT_NEAR(book.receivable,
                day.Number(L"SELECT CurAmount FROM T_Customer WHERE CustType=1 AND CustName='" + Sql(kCustomerName) + L"'"),
                0.005)
        << "what the customer owes";
    EXPECT_NEAR(book.stock[DayBook::StockKey(mug.name)],
                day.Number(L"SELECT CurStock FROM T_Prod WHERE ProdName='" + Sql(mug.name) + L"'"), 0.005);
    for (const auto& acc : {std::wstring(kCashAccount), std::wstring(kBankAccount), till})
        EXPECT_NEAR(book.accounts[acc], day.Number(L"SELECT CurAmount FROM T_Account WHERE AccName='" + Sql(acc) + L"'"),
                    0.005)
            << Utf8(acc);
}

} // namespace vel::testing::shopday
