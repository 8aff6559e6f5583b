// One day of a small shop, played through the main window as its people play
// it: the fixture (a fresh program folder over the build's own plug-ins, the
// main window made, closed and made again on it), the scenario's names, and
// the day's book, the sums the test keeps itself from what it did.
#pragma once

#include "ShellFixture.h"
#include "UiTest.h"
#include "VelTest.h"

#include "VelMainDlg.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CLocalLoginDlg;

namespace vel::testing::shopday {

// --- the scenario's names ---------------------------------------------------

// The boss is the operator every new database has; the clerk is made in
// the employee editor on the first day.
inline constexpr const wchar_t* kBossName = L"老板";
inline constexpr const wchar_t* kBossPassword = L"Boss#2026";
inline constexpr const wchar_t* kWrongPassword = L"boss2026";
// The boss's password is kept only with a mailbox to send it to when forgotten.
inline constexpr const wchar_t* kBossEmail = L"boss@brenmora-shop.example";
inline constexpr const wchar_t* kClerkName = L"李小红";
inline constexpr const wchar_t* kClerkNo = L"L01";
inline constexpr const wchar_t* kClerkPassword = L"Li@8642";

// The two accounts the day's money goes through, opened in the set-up.
inline constexpr const wchar_t* kCashAccount = L"店面现金";
inline constexpr const wchar_t* kBankAccount = L"工商银行卡";
inline constexpr double kCashOpening = 500.0;
inline constexpr double kBankOpening = 20000.0;

inline constexpr const wchar_t* kSupplierName = L"华南日用品批发部";
inline constexpr const wchar_t* kSupplierPhone = L"020-86551234";

// The retail customer and the stored-value member card.
inline constexpr const wchar_t* kCustomerName = L"王丽华";
inline constexpr const wchar_t* kCustomerPhone = L"13912345678";
inline constexpr const wchar_t* kCardNo = L"VIP880001";
inline constexpr double kCardTopUp = 300.0;
// The stored-value card the shop sells: a card product whose face value is
// what a new card holds, sold at that price; its card numbers are entered
// on the product page.
inline constexpr const wchar_t* kCardProductName = L"储值会员卡";

// How a product is counted and told apart.
enum class ProductKind {
    Plain,      // pieces
    ColourSize, // items of colour and size, stock kept by item
    Weighed,    // kilograms, quantities with decimals
    Serial,     // each piece has a serial number (entered when bought)
};

struct ShopProduct {
    // The product code typed on the product page: what the scanner reads.
    // The T-shirt's items have codes of their own (ItemCode below).
    const wchar_t* code;
    const wchar_t* name;
    const wchar_t* barcode; // the same as the code: the shop types its barcodes as codes
    const wchar_t* unit;    // a unit every new database has
    double buyPrice;  // the purchase price on the product card
    double salePrice; // the retail price on the product card
    ProductKind kind;
};

// Ten products; the indexes name the ones the steps single out.
enum ProductIndex {
    kMug = 0,
    kTowel,
    kSoap,
    kToothbrush,
    kNotebook,
    kPen,
    kShampoo,
    kTShirt,  // colour and size
    kRice,    // weighed in kg
    kPhone,   // serial numbers
    kProductCount
};

inline const ShopProduct kProducts[kProductCount] = {
    {L"6901234500011", L"陶瓷马克杯", L"6901234500011", L"个", 8.5, 19.9, ProductKind::Plain},
    {L"6901234500028", L"纯棉毛巾", L"6901234500028", L"件", 6.0, 15.0, ProductKind::Plain},
    {L"6901234500035", L"檀香香皂", L"6901234500035", L"个", 2.8, 6.5, ProductKind::Plain},
    {L"6901234500042", L"软毛牙刷", L"6901234500042", L"包", 3.2, 8.0, ProductKind::Plain},
    {L"6901234500059", L"线圈笔记本", L"6901234500059", L"个", 4.5, 12.0, ProductKind::Plain},
    {L"6901234500066", L"中性笔", L"6901234500066", L"个", 1.2, 3.0, ProductKind::Plain},
    {L"6901234500073", L"去屑洗发水", L"6901234500073", L"瓶", 18.0, 35.0, ProductKind::Plain},
    {L"", L"纯棉T恤", L"", L"件", 25.0, 59.0, ProductKind::ColourSize},
    // A weighed product's code is the scale's five-digit number.
    {L"10001", L"东北大米", L"10001", L"公斤", 4.6, 7.8, ProductKind::Weighed},
    {L"6901234500103", L"老人手机", L"6901234500103", L"个", 150.0, 299.0, ProductKind::Serial},
};

// The T-shirt's items: every colour in every size, typed into the two item
// fields of the shop's item template (a new database's is "规格|型号":
// colour goes in the first, size in the second).
inline const wchar_t* const kColours[] = {L"红色", L"蓝色"};
inline const wchar_t* const kSizes[] = {L"M", L"L"};
// The code of the T-shirt item of a colour and a size (6901234500080 to 6901234500083).
inline std::wstring ItemCode(int colour, int size)
{
    return L"69012345000" + std::to_wstring(80 + colour * 2 + size);
}

// The account every new database has (the default one, cash).
inline constexpr const wchar_t* kDefaultAccount = L"现金";

// --- the day's book ---------------------------------------------------------

// A bill the day made, as the test knows it.
struct BookBill {
    std::wstring kind;     // "purchase order", "purchase", "sale", "cashier", "touch cashier", ...
    std::wstring no;       // the bill number the program gave it ("" until read)
    std::wstring customer; // customer or supplier name
    double total = 0;      // what the bill comes to after its discount
    double paid = 0;       // what was paid on it at once
    bool deleted = false;
    // What editing or deleting the bill later undoes: its lines (stock key,
    // quantity, and what one more piece adds to the bill after its
    // discounts), the money each account took, and what the card paid.
    struct Line {
        std::wstring key;
        double qty = 0;
        double price = 0;
    };
    std::vector<Line> lines;
    std::map<std::wstring, double> paidTo;
    double cardPaid = 0;
};

// What the day should leave behind, summed by the test from what it did.
// Each step adds its own effects; the closing compares the program with it.
struct DayBook {
    // Balance of each account by its name.
    std::map<std::wstring, double> accounts;
    // Stock by StockKey(product NAME, item): names are unique, and the
    // T-shirt has no product code of its own.
    std::map<std::wstring, double> stock;
    // Purchase cost by product name: what the bought pieces cost in all, and
    // how many were bought (the unit cost is their quotient).
    std::map<std::wstring, double> boughtCost;
    std::map<std::wstring, double> boughtQty;
    // What the customer owes the shop.
    double receivable = 0;
    // What the shop owes the supplier.
    double payable = 0;
    // What is left on the member card.
    double cardBalance = 0;
    // Serial numbers in stock, of the product with serial numbers.
    std::vector<std::wstring> serials;
    std::vector<BookBill> bills;
    // Money moved from one account to the other.
    double transferred = 0;

    static std::wstring StockKey(const std::wstring& productName, const std::wstring& item = L"")
    {
        return item.empty() ? productName : productName + L"|" + item;
    }
    // The T-shirt's item key of a colour and a size ("红色/M").
    static std::wstring Item(const std::wstring& colour, const std::wstring& size) { return colour + L"/" + size; }
};

// --- the fixture ------------------------------------------------------------

// A fresh program folder with the build's plug-ins, skin, pictures and
// templates linked in (never written through), the shop database made as a
// first start makes it, and the main window made over it in this process.
// The folder outlives the main window: it can be closed and made again on
// the same folder, as a restart of the program does.
class ShopDayTest : public ProgramFolderTest {
public:
    // Made, shown and settled (its operator login answered first when the
    // database has a password: call ExpectLogin before). A failure is
    // reported and nullptr returned when it never became ready.
    CVelMainDlg* OpenMainWindow();
    // The close button clicked as a user does, and the window gone.
    void CloseMainWindow();
    // Closed and made again on the same folder, logging in as the operator
    // with the password; `wrongFirst`, when given, runs in the login dialog
    // before the right password is typed (for refusals).
    CVelMainDlg* Restart(const std::wstring& user, const std::wstring& password,
                         const std::function<void(CLocalLoginDlg&)>& wrongFirst = {});
    // The next start's operator login: the user chosen, `before` run, the
    // password typed and OK clicked.
    void ExpectLogin(const std::wstring& user, const std::wstring& password,
                     const std::function<void(CLocalLoginDlg&)>& before = {});

    CVelMainDlg* Main() const { return m_main.get(); }
    DayBook& Book() { return m_book; }
    ScriptedAnswers& Answers() { return *m_answers; }
    // The program folder ("" for the folder itself) and a path below it.
    std::string ProgramPath(const std::string& relative = "") const { return relative.empty() ? m_folder : Path(relative); }

    // --- the main window, as a user opens things ---------------------------
    // Waits until the main window's moment-later work is done and the
    // keyboard is where the window layer says (a selector sets its edit's
    // focus a moment after a pick): a click then is not taken by it.
    void Settle() const;
    // The module button of the function clicked (after Settle); its page (a shown child of
    // the main window whose class name holds pageClass) returned settled.
    HWND OpenModule(const wchar_t* moduleCode, const char* pageClass);
    // The tile of a module page clicked (after Settle); the tab page it opened returned
    // (nullptr, with a failure, when nothing opened).
    CWnd* OpenTile(HWND modulePage, const wchar_t* tileCode);
    // The tile clicked only (for a function that opens a modal dialog:
    // script it first); false, with a failure, when the page lacks it.
    bool ClickTile(HWND modulePage, const wchar_t* tileCode);
    // The open tab page of a function, or nullptr.
    CWnd* TabPage(const wchar_t* funcCode) const;
    // A shown window (top-level, or below `under`) whose class name holds
    // the name; nullptr when none.
    static HWND FindShown(const char* className, HWND under = nullptr);
    // Waits until a shown window of the class is there; a failure naming the
    // issue that builds it when it never came.
    HWND AwaitWindow(const char* className, const std::string& builtBy, HWND under = nullptr);
    // Fails the test: the window the step needs is missing, built by the
    // named issue.
    static void Missing(const std::string& window, const std::string& builtBy);

    // --- what was stored -----------------------------------------------------
    // The first column of the first row of a query on the shop database,
    // read through a connection of its own (std::nullopt for no row).
    std::optional<std::wstring> Value(const std::wstring& sql) const;
    double Number(const std::wstring& sql) const;
    std::vector<std::vector<std::wstring>> Rows(const std::wstring& sql) const;

    // --- keyboard and mouse on the controls of the plug-ins' windows --------
    // The box clicked, what it held selected and deleted, the text typed.
    static void TypeInto(HWND box, const std::wstring& text);
    // The button of the tool bar (the CVelToolBar with the id in the window)
    // clicked where the bar painted it.
    static void ClickTool(HWND window, UINT barId, int buttonId);
    // The selector (a CVelSelectWnd with the id, or the window itself)
    // given the entry whose first field is the text, as its drop-down's pick
    // does; waits for the focus it sets a moment later.
    static void Pick(HWND selector, const wchar_t* firstField);
    // An amount as a user types it ("20000", "12.5").
    static std::wstring Money(double amount);
    // The text of the plug-ins' last tool tip ("" when none showed).
    static CString LastToolTip();
    // Forgets the plug-ins' last tool tip, so that the next one is seen.
    static void ForgetToolTip();

    // A picture of the window in the pictures folder ("shopday_<name>.png").
    static void Picture(HWND hWnd, const std::string& name);

    // Runs when the test ends, after the main window went: what a step keeps
    // beyond itself (servers, other processes) goes there.
    void AtTearDown(std::function<void()> cleanUp) { m_atTearDown.push_back(std::move(cleanUp)); }
    // The build's plug-ins, skin, pictures and templates linked into another
    // program folder, as the fixture does into its own.
    static void LinkBuildInto(const std::string& programFolder);

protected:
    void SetUp() override;
    void TearDown() override;
    // Set before SetUp: the fixture works on this program folder as it is
    // (made by another run of the program), links nothing into it and never
    // removes it.
    std::string m_givenFolder;

private:
    void LinkBuild();
    void AnswerLogin(const std::wstring& user, const std::wstring& password,
                     const std::function<void(CLocalLoginDlg&)>& before);

    DayBook m_book;
    std::unique_ptr<CVelMainDlg> m_main;
    std::unique_ptr<ScriptedAnswers> m_answers;
    std::unique_ptr<KeptMainHooks> m_hooks;
    std::string m_oldHome;
    std::vector<std::function<void()>> m_atTearDown;
};

// --- the steps, in the order the day plays them ----------------------------
void StepFirstStart(ShopDayTest& day);
void StepSetUp(ShopDayTest& day);
void StepBuying(ShopDayTest& day);
void StepSelling(ShopDayTest& day);
void StepChanges(ShopDayTest& day);
void StepClosing(ShopDayTest& day);
// A checkout in another process killed just after its commit; the day goes on.
void StepCrash(ShopDayTest& day);

// A shown control of that id anywhere below the window (a page moves some of
// its controls into its grid or panels).
HWND ShownBelow(HWND parent, UINT id);

// --- keys at a cashier ---------------------------------------------------------
// The cashier's code edit typed into as a scanner types, with Enter.
void ScanAt(HWND code, const std::wstring& barcode);
// A key pressed in the cashier's code edit.
void CashierKey(HWND code, int vk);
// Keys typed into a dialog's number edit once it selected its text.
void TypeInDialog(HWND edit, const std::wstring& text);
// The keyboard cashier's payment dialog filled and settled with F5: the part
// paid from the member card (none when the card number is empty), the cash
// received; a payment it refuses closes it with a failure.
void PayAtCashier(HWND payment, const std::wstring& cardNo, const std::wstring& fromCard, const std::wstring& cash);

// The second PC of the shop and the synchronisation of both: after the
// selling, and at closing (the two databases compared).
void StepSyncAfterSelling(ShopDayTest& day);
void StepSyncAtClosing(ShopDayTest& day);
namespace changes {
// The customer's repayment of the amount from the receivables list
// (the dialog must show the book's debt).
void Repay(ShopDayTest& day, double amount);
} // namespace changes

} // namespace vel::testing::shopday
