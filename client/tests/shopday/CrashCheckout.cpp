// A crash in the middle of a checkout: the shop's program, run as another
// process on the shop's folder (the main window here closed first: one
// program at a time works on a folder's database), checks out at the
// keyboard cashier and is killed just after the bill's transaction
// committed, before anything that follows the commit (the mobile records,
// which the transaction only noted, and the names of its packet files). The
// main window is then made again on the folder and the day goes on: the bill
// is whole, the stock, accounts and member card agree with the bills, the
// opening wrote the noted mobile records, and the next checkout saves.
// Killed after the commit rather than between the bill's rows and the
// commit: there the engine only drops an unfinished transaction at the next
// opening, while after it the opening has the checkout's work to finish (its
// mobile records and its packet), and the bill must be counted in the day.
#include "ShopDayChild.h"

#include "Util.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "UiQt.h"

#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <typeinfo>

#include <unistd.h>

namespace vel::testing::shopday {

namespace changes {
void Apply(DayBook& book, const BookBill& bill, int sign);
void CheckStored(ShopDayTest& day);
} // namespace changes

namespace {

// The keyboard cashier (CSalePosBill): its code entry and the last digits
// of the bill's number; its payment (CSalePosReceiveDlg) and member
// pick (CSalePosBillVipCard).
namespace crashPos {
constexpr UINT kCode = 2003, kSerial = 2165;
constexpr UINT kPayUseCard = 4239, kPayRead = 3, kPayRecv = 2042, kPayCardPay = 2043;
constexpr UINT kMemberSelect = 17003;
constexpr int kF9 = 0x78;
} // namespace crashPos

// The bill the crash takes: two mugs for the member, part from the card.
constexpr int kCrashPieces = 2;
constexpr double kCrashCardPart = 20;

std::string CrashUtf8(const std::wstring& s) { return CString(s.c_str()).ToUtf8(); }
std::wstring CrashWide(const std::string& s) { return CString(s.c_str()).GetString(); }

std::wstring CrashText(HWND h)
{
    CString s;
    if (h) CWnd::FromHandle(h)->GetWindowText(s);
    return s.GetString();
}

bool CrashIsA(CWnd* w, const char* className)
{
    return w && std::string(typeid(*w).name()).find(className) != std::string::npos;
}

// The keyboard cashier opened from the customer module's tile; a failure
// naming the issue that builds it when another window came.
HWND OpenKeyboardCashier(ShopDayTest& day)
{
    const HWND custPage = day.OpenModule(L"FKHGL01", "CCustomerMainDlg");
    CWnd* page = custPage ? day.OpenTile(custPage, L"FKHXSD03") : nullptr;
    if (!CrashIsA(page, "CSalePosBill")) {
        ShopDayTest::Missing("收银台 (CSalePosBill)", "the keyboard cashier");
        return nullptr;
    }
    EXPECT_TRUE(PumpUntilSettled(page->m_hWnd));
    return page->m_hWnd;
}

// ---- in the child: the checkout that is killed -----------------------------

// Watches the statements of the shop database's connections: once the
// bill's head row was written, the end of the next COMMIT on that connection
// (the transaction is in the database) is the moment. The child tells it and
// waits for its kill right there, inside the save. The plug-ins keep their
// own database connections, so every connection the child opens is traced
// from its opening on (idle until the watch is armed).
struct CrashCommitWatch {
    std::atomic<bool> armed{false};
    std::atomic<sqlite3*> saleWrittenOn{nullptr};
    std::string shownNo;
};
CrashCommitWatch& CrashWatch()
{
    static CrashCommitWatch watch;
    return watch;
}
constexpr const char* kCrashWatchVar = "VEL_SHOPDAY_WATCH_COMMITS";

std::string CrashLower(const char* sql, size_t n)
{
    std::string s(sql, strnlen(sql, n));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int CrashOnStatement(unsigned type, void*, void* statement, void*)
{
    CrashCommitWatch& watch = CrashWatch();
    if (!watch.armed.load()) return 0;
    auto* st = static_cast<sqlite3_stmt*>(statement);
    const char* sql = sqlite3_sql(st);
    if (!sql) return 0;
    const std::string s = CrashLower(sql, 64);
    if (type == SQLITE_TRACE_STMT && s.find("insert into t_sale(") != std::string::npos)
        watch.saleWrittenOn = sqlite3_db_handle(st);
    if (type == SQLITE_TRACE_PROFILE && watch.saleWrittenOn.load() == sqlite3_db_handle(st) &&
        s.find("commit") != std::string::npos) {
        ShopDayChildTell("MOMENT committed " + watch.shownNo);
        for (;;) ::pause();
    }
    return 0;
}

int CrashTraceConnection(sqlite3* db, const char**, const struct sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &CrashOnStatement, nullptr);
    return SQLITE_OK;
}

// In a child started with the variable set, before any connection opens.
const bool kCrashWatchReady = IsShopDayChild() && std::getenv(kCrashWatchVar) &&
                              sqlite3_auto_extension(reinterpret_cast<void (*)()>(&CrashTraceConnection)) == SQLITE_OK;

// Args: the product's barcode, the pieces, the member's name, the card's
// number, the card part and the cash. Never answers "OK": the checkout
// ends in its kill. A checkout that could not be played tells "MOMENT none".
std::string CrashCheckoutInChild(ShopDayTest& pc, const std::vector<std::string>& args)
{
    auto none = [](const std::string& why) {
        ShopDayChildTell("MOMENT none " + why);
        return "ERR " + why;
    };
    if (args.size() != 6) return none("crash-checkout takes six arguments");
    const HWND pos = OpenKeyboardCashier(pc);
    if (!pos) return none("no keyboard cashier");
    const HWND code = ::GetDlgItem(pos, crashPos::kCode);
    for (int i = 0; i < std::atoi(args[1].c_str()); ++i) ScanAt(code, CrashWide(args[0]));
    const std::wstring member = CrashWide(args[2]), cardNo = CrashWide(args[3]);
    pc.Answers().Dialog([member](CDialog* d) {
        auto* select = dynamic_cast<CVelSelectWnd*>(CWnd::FromHandlePermanent(::GetDlgItem(d->m_hWnd, crashPos::kMemberSelect)));
        ASSERT_NE(nullptr, select) << "no member to pick in " << typeid(*d).name();
        select->SetWindowTextW(member.c_str());
        Click(::GetDlgItem(d->m_hWnd, IDOK));
    });
    CashierKey(code, VK_F4);

    if (!kCrashWatchReady) return none("the child's connections are not watched");
    CrashCommitWatch& watch = CrashWatch();
    watch.saleWrittenOn = nullptr;
    watch.shownNo = CrashUtf8(CrashText(::GetDlgItem(pos, crashPos::kSerial)));
    const std::wstring cardPart = CrashWide(args[4]), cash = CrashWide(args[5]);
    pc.Answers().Dialog([&](CDialog* d) {
        const HWND h = d->m_hWnd;
        ASSERT_TRUE(PumpUntilTimersFired(::GetFocus(), {CVelNumberEdit::TIMER_SELECT}));
        Click(::GetDlgItem(h, crashPos::kPayUseCard));
        ASSERT_TRUE(PumpUntilKeyboardAt(::GetFocus()));
        QTest::keyClicks(KeyboardFocus(), QString::fromStdWString(cardNo));
        Click(::GetDlgItem(h, crashPos::kPayRead));
        Pump();
        ASSERT_NO_FATAL_FAILURE(TypeInDialog(::GetDlgItem(h, crashPos::kPayCardPay), cardPart));
        ASSERT_NO_FATAL_FAILURE(TypeInDialog(::GetDlgItem(h, crashPos::kPayRecv), cash));
        ShopDayTest::Picture(h, "crash_payment");
        // From the cashier's OK on, every statement of the checkout is watched.
        watch.armed = true;
        // A payment refused leaves the dialog open: closed, so that the step fails rather than waits.
        QTimer::singleShot(5000, [h] {
            if (!::IsWindow(h) || !::IsWindowVisible(h)) return;
            ADD_FAILURE() << "the payment was refused: " << ShopDayTest::LastToolTip().ToUtf8();
            ::EndDialog(h, IDCANCEL);
        });
        QTest::keyClick(KeyboardFocus(), Qt::Key_F5);
        Pump();
    });
    CashierKey(code, crashPos::kF9);
    watch.armed = false;
    return none(watch.saleWrittenOn.load() ? "the checkout ended without committing" : "the checkout wrote no bill");
}

const ShopDayChildCommand kCrashCheckoutCommand("crash-checkout", CrashCheckoutInChild);

// ---- in the parent ----------------------------------------------------------

std::wstring CrashSql(const std::wstring& s)
{
    std::wstring out;
    for (wchar_t c : s) out += c == L'\'' ? std::wstring(L"''") : std::wstring(1, c);
    return out;
}

// The cashier's bill saved last, as the book keeps it (its lines and money added by the caller).
BookBill CrashBill(ShopDayTest& day, const std::wstring& customer, double total, double paid)
{
    BookBill b;
    b.kind = L"cashier";
    b.no = day.Value(L"SELECT BillCode FROM T_Sale ORDER BY SaleID DESC LIMIT 1").value_or(L"");
    b.customer = customer;
    b.total = total;
    b.paid = paid;
    return b;
}

// The bill's packet waiting in CSDataUp, whole and named: the kill comes
// before the outbox's thread writes or names it, and the opening does.
// With synchronisation set up, a run may have taken it already, and the
// runs' own checks follow it: it is looked for only while none is set up.
void CheckWaitingPacket(ShopDayTest& day, const std::wstring& no)
{
    if (!CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"").IsEmpty()) return;
    int found = 0;
    const std::string part = "_SALEBILL_" + CrashUtf8(no) + "_";
    for (const auto& e : std::filesystem::directory_iterator(day.ProgramPath("CSDataUp"))) {
        const std::string name = e.path().filename().string();
        if (name.find(part) == std::string::npos) continue;
        EXPECT_EQ(".json", e.path().extension().string()) << name << " was never named";
        const std::string text = ReadFileBytes(e.path().string());
        EXPECT_NE(std::string::npos, text.find("\"BillCode\"")) << name << " is not whole";
        EXPECT_EQ('}', text.empty() ? ' ' : text[text.find_last_not_of(" \r\n")]) << name << " is not whole";
        ++found;
    }
    EXPECT_EQ(1, found) << "packets of " << CrashUtf8(no) << " waiting to go";
}

// The bill after the kill and the opening: whole, and each of its parts once.
void CheckWholeBill(ShopDayTest& day, const std::wstring& no, double total, double cash, double card, double pieces)
{
    SCOPED_TRACE(CrashUtf8(no));
    const std::wstring q = L"'" + CrashSql(no) + L"'";
    EXPECT_EQ(L"ok", day.Value(L"PRAGMA integrity_check").value_or(L""));
    EXPECT_NEAR(total, day.Number(L"SELECT BillAmount FROM T_Sale WHERE BillCode=" + q), 0.005);
    EXPECT_NEAR(total, day.Number(L"SELECT SUM(SaleAmount) FROM T_SaleList WHERE SaleBillCode=" + q), 0.005);
    EXPECT_NEAR(pieces, day.Number(L"SELECT SUM(SaleCount) FROM T_SaleList WHERE SaleBillCode=" + q), 1e-6);
    EXPECT_NEAR(-pieces, day.Number(L"SELECT SUM(Count) FROM T_ProdStock WHERE BillCode=" + q), 1e-6) << "stock ledger";
    EXPECT_EQ(1, day.Number(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=1 AND BillCode=" + q));
    EXPECT_NEAR(cash, day.Number(L"SELECT IFNULL(SUM(RecAmount),0) FROM T_Receipts WHERE BillType=1 AND AccountID=1 AND BillCode=" + q),
                0.005)
        << "cash taken";
    EXPECT_NEAR(card, day.Number(L"SELECT IFNULL(SUM(RecAmount),0) FROM T_Receipts WHERE BillType=20 AND BillCode=" + q), 0.005)
        << "card part received";
    EXPECT_EQ(1, day.Number(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='收银台' AND OperateRemark LIKE '单据号：" +
                            CrashSql(no) + L"，%'"))
        << "log row";
}

void PlayCrash(ShopDayTest& day)
{
    ASSERT_NE(nullptr, day.Main()) << "the main window is closed";
    DayBook& book = day.Book();
    const ShopProduct& mug = kProducts[kMug];
    const std::wstring mugKey = DayBook::StockKey(mug.name);
    ASSERT_GE(book.stock[mugKey], kCrashPieces + 1) << "too few mugs left for the crash and the next checkout";
    ASSERT_GE(book.cardBalance, kCrashCardPart) << "the member card cannot pay its part";
    const std::wstring till = day.Value(L"SELECT AccName FROM T_Account WHERE AccID=1").value_or(L"");
    const double lastSale = day.Number(L"SELECT IFNULL(MAX(SaleID),0) FROM T_Sale");
    const double total = std::round(kCrashPieces * mug.salePrice * 100) / 100;
    const double cash = total - kCrashCardPart;

    // The keyboard cashier for this part of the day (the touch cashier was
    // chosen for this installation in the selling; the key no window sets).
    const CString touch = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", L"0");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", L"0");
    day.CloseMainWindow();

    std::string moment;
    {
        SCOPED_TRACE("the checkout in another process, killed");
        ShopDayChildProcess child;
        std::vector<std::string> env = ShopDayChildProcess::LoginEnv(kBossName, kBossPassword);
        // Its packet files follow the commit on the outbox's thread, as in the program.
        env.push_back("VEL_OUTBOX_AWAIT_FILES=0");
        env.push_back(std::string(kCrashWatchVar) + "=1");
        ASSERT_TRUE(child.Start(day.ProgramPath(), env));
        ASSERT_TRUE(child.Post("crash-checkout", {CrashUtf8(mug.barcode), std::to_string(kCrashPieces),
                                                  CrashUtf8(kCustomerName), CrashUtf8(kCardNo),
                                                  CrashUtf8(ShopDayTest::Money(kCrashCardPart)),
                                                  CrashUtf8(ShopDayTest::Money(cash))}));
        moment = child.AwaitLine("MOMENT ");
        ASSERT_EQ(0u, moment.rfind("MOMENT committed ", 0)) << moment << "\n" << child.OutputTail();
        EXPECT_TRUE(child.Kill()) << "the child ended before its kill";
    }

    // As the kill left it: the bill committed, its mobile records only noted.
    ASSERT_EQ(1, day.Number(L"SELECT COUNT(*) FROM T_Sale WHERE SaleID>" + std::to_wstring(static_cast<long long>(lastSale))))
        << "the committed checkout is not in the database";
    BookBill crashed = CrashBill(day, kCustomerName, total, cash);
    const std::wstring shown = CrashWide(moment.substr(std::string("MOMENT committed ").size()));
    EXPECT_TRUE(!shown.empty() && crashed.no.size() >= shown.size() &&
                crashed.no.compare(crashed.no.size() - shown.size(), shown.size(), shown) == 0)
        << "the cashier showed " << CrashUtf8(shown) << ", the bill is " << CrashUtf8(crashed.no);
    const std::string mobFile = day.ProgramPath("MobData/SALE_" + CrashUtf8(crashed.no) + ".json");
    EXPECT_EQ(1, day.Number(L"SELECT COUNT(*) FROM T_PendingMob WHERE Code='" + CrashSql(crashed.no) + L"'"))
        << "the kill came after the mobile records";
    EXPECT_FALSE(std::filesystem::exists(mobFile)) << "the kill came after the mobile records";

    // The program started again on the folder, as the boss.
    day.ExpectLogin(kBossName, kBossPassword);
    ASSERT_NE(nullptr, day.OpenMainWindow());
    EXPECT_EQ(0, day.Number(L"SELECT COUNT(*) FROM T_PendingMob")) << "the opening left mobile records waiting";
    EXPECT_TRUE(std::filesystem::exists(mobFile)) << "the opening wrote no mobile record of the bill";
    ASSERT_NO_FATAL_FAILURE(CheckWholeBill(day, crashed.no, total, cash, kCrashCardPart, kCrashPieces));
    CheckWaitingPacket(day, crashed.no);
    crashed.lines.push_back({mugKey, static_cast<double>(kCrashPieces), mug.salePrice});
    crashed.paidTo[till] = cash;
    crashed.cardPaid = kCrashCardPart;
    changes::Apply(book, crashed, 1);
    book.bills.push_back(crashed);

    {
        SCOPED_TRACE("the next checkout");
        const HWND pos = OpenKeyboardCashier(day);
        ASSERT_NE(nullptr, pos);
        const HWND code = ::GetDlgItem(pos, crashPos::kCode);
        ASSERT_NO_FATAL_FAILURE(ScanAt(code, mug.barcode));
        ShopDayTest::Picture(pos, "cashier_after_crash");
        const double next = mug.salePrice;
        day.Answers().Dialog([&](CDialog* d) {
            ASSERT_NO_FATAL_FAILURE(TypeInDialog(::GetDlgItem(d->m_hWnd, crashPos::kPayRecv), ShopDayTest::Money(next)));
            QTest::keyClick(KeyboardFocus(), Qt::Key_F5);
            Pump();
        });
        ASSERT_NO_FATAL_FAILURE(CashierKey(code, crashPos::kF9));
        ASSERT_TRUE(PumpUntil([&] {
            return day.Number(L"SELECT COUNT(*) FROM T_Sale WHERE SaleID>" + std::to_wstring(static_cast<long long>(lastSale))) == 2;
        })) << "the checkout after the crash was not saved: " << ShopDayTest::LastToolTip().ToUtf8();
        BookBill after = CrashBill(day, L"", next, next);
        EXPECT_NE(crashed.no, after.no) << "the number of the crashed bill was given out again";
        after.lines.push_back({mugKey, 1, mug.salePrice});
        after.paidTo[till] = next;
        ASSERT_NO_FATAL_FAILURE(CheckWholeBill(day, after.no, next, next, 0, 1));
        changes::Apply(book, after, 1);
        book.bills.push_back(after);
        // Its mobile records follow when the cashier is idle.
        EXPECT_TRUE(PumpUntil([&] {
            return std::filesystem::exists(day.ProgramPath("MobData/SALE_" + CrashUtf8(after.no) + ".json"));
        })) << "no mobile record of the next checkout";
    }
    {
        SCOPED_TRACE("money and stock after the crash");
        changes::CheckStored(day);
    }
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", touch);
}

} // namespace

void StepCrash(ShopDayTest& day) { PlayCrash(day); }

} // namespace vel::testing::shopday
