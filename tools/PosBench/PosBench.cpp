// The keyboard cashier on the benchmark shop (100,000 products, 1,000,000
// sale lines): scans onto a bill of 50 lines, and checkouts of 5 and of 20
// lines in cash and in card part + cash, each beside the same rows written
// by plain prepared statements in one transaction on the same connection.
// The touch cashier: scans and tile taps onto a bill of 50 lines, and
// checkouts with a coupon and points.
// VEL_BENCH_SHOP=<file> keeps the shop between runs; VEL_BENCH_SCANS_ONLY=1
// stops after the keyboard cashier's scans (for a profile); VEL_BENCH_ROWS=1 prints
// the rows a checkout writes, table by table; VEL_BENCH_OLD_RECORDS=1 puts the
// customer's mobile record on the disk before each checkout.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "BenchTrace.h"
#include "BenchWindow.h"
#include "PlainSaleRows.h"
#include "ShopBuilder.h"

#include "PacketOutbox.h"
#include "VelDataCommonPacket.h"
#include "pos/PosCheckoutSave.h"
#include "pos/SalePosBill.h"
#include "touchpos/SaleTouchScPosBill.h"

#include "UiQt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using vel::bench::Clock;
using vel::bench::Median;
using vel::bench::Ms;
using vel::bench::Report;

namespace {

const int kPosBenchRuns = vel::bench::Sized(21, 1);
const int kPosBenchWarmUp = vel::bench::Sized(4, 1);
const wchar_t kPosBenchCardID[] = L"BENCHCARD0000000000000000000000001";

// The barcode of a catalogue product (see the shop builder); the small
// shop of a quick run has fewer.
CString PosBenchCode(int i)
{
    CString s;
    s.Format(L"69%011d", i % vel::bench::kProducts);
    return s;
}

// A scan as the scanner makes it: the code's digits and Enter pressed as
// keys on the code edit, timed from the first digit's key event until the
// window has painted the new row and totals. cpuMs, when given, gets the
// thread's processor time of it.
[[gnu::noinline]] double PosBenchScan(CSalePosBill& pos, const CString& code, double* cpuMs = nullptr)
{
    pos.CodeEdit().SetWindowTextW(L"");
    pos.CodeEdit().SetFocus();
    QWidget* edit = vel::ui::WindowWidget(pos.CodeEdit().GetSafeHwnd());
    const QString digits = QString::fromWCharArray(code.GetString(), code.GetLength());
    const double c0 = vel::bench::ThreadCpuMs();
    const auto t0 = Clock::now();
    QTest::keyClicks(edit, digits);
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const double ms = Ms(Clock::now() - t0);
    if (cpuMs) *cpuMs = vel::bench::ThreadCpuMs() - c0;
    return ms;
}

// Rows of every table, to show what a checkout writes.
std::map<std::string, long long> PosBenchRowCounts(CppSQLite3DB& c)
{
    std::vector<CString> tables;
    {
        CppSQLite3Query q = c.execQuery(L"SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
        for (; !q.eof(); q.nextRow()) tables.push_back(q.getStringField(0, L""));
    }
    std::map<std::string, long long> n;
    for (const CString& t : tables) n[t.ToUtf8()] = c.execScalar(L"SELECT COUNT(*) FROM \"" + t + L"\"");
    return n;
}

struct PosBenchLine {
    int prod;
    double price;
};

// The lines of one checkout: distinct plain products (every tenth has SKU
// items and is left out: a scan of the product's own code picks no item).
std::vector<PosBenchLine> PosBenchPick(std::mt19937& rnd, int n)
{
    std::vector<PosBenchLine> lines;
    while (static_cast<int>(lines.size()) < n) {
        const int p = static_cast<int>(rnd() % vel::bench::kProducts);
        if (vel::bench::HasItems(p) || p == 4) continue;
        bool seen = false;
        for (const PosBenchLine& l : lines) seen = seen || l.prod == p;
        if (!seen) lines.push_back({p, 1.0 + p % 97});
    }
    return lines;
}

// The last plain rows' commit.
double g_posBenchPlainCommit = 0;

// The rows the checkout writes for such a bill (default customer, one
// account, optionally a part from the card), with plain prepared statements
// in one transaction. Never inlined, so that a profile (callgrind's
// --toggle-collect) can count it apart.
[[gnu::noinline]] void PosBenchWritePlain(CppSQLite3DB& c, const std::vector<PosBenchLine>& lines, double cardPay, int n)
{
    CString code, recCode, fileKey;
    code.Format(L"PLAIN%06d", n);
    recCode.Format(L"PSKD%06d", n);
    fileKey.Format(L"PFK%06d", n);
    double total = 0;
    for (const PosBenchLine& l : lines) total += l.price;
    c.execDML(L"BEGIN");
    const vel::bench::PlainSaleHead sale{code, L"00000", L"默认客户", fileKey, total, 0};
    const long long saleID = vel::bench::WritePlainSaleHead(c, sale);
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
        L"SaleUnitCode,SaleShowUnitCode,Coefficient,SaleCount,SaleShowCount,SalePrice,SaleShowPrice,SaleAmount,"
        L"SaleDiscountPrice,SaleDiscountRate,SaleDate,Copies,SaleCost,Bonus,ProdSNOFlag) VALUES(?,?,'00000','默认客户',"
        L"?,'','货品','111','111',1,1,1,?,?,?,?,1,'2024-05-10',1,0,0,'1')");
    CppSQLite3Statement stock = c.compileStatement(L"UPDATE T_Prod SET CurStock=CurStock-1 WHERE ProdID=?");
    CppSQLite3Statement ledger = c.compileStatement(
        L"INSERT INTO T_ProdStock(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Count,Price,Remark,CreateDate) "
        L"VALUES('2024-05-10','销售出货',?,?,'',-1,?,'','2024-05-10')");
    for (const PosBenchLine& l : lines) {
        line.bind(1, saleID);
        line.bind(2, code);
        line.bind(3, vel::bench::ProdID(l.prod));
        for (int k = 4; k <= 7; ++k) line.bind(k, l.price);
        line.execDML();
        stock.bind(1, vel::bench::ProdID(l.prod));
        stock.execDML();
        ledger.bind(1, code);
        ledger.bind(2, vel::bench::ProdID(l.prod));
        ledger.bind(3, l.price);
        ledger.execDML();
    }
    const long long recID = vel::bench::WritePlainReceiptHead(c, sale, recCode, saleID);
    CppSQLite3Statement recLine = c.compileStatement(
        L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
        L"BillAmount,RecAmount,BalanceAmount,RecDate,AccountID,AccountName,SrcBillFileKey,Remark) VALUES(?,?,?,?,?,"
        L"'00000','默认客户',1,?,?,0,'2024-05-10',?,?,?,?)");
    struct {
        int billType, accID;
        const wchar_t* acc;
        double rec;
        const wchar_t* remark;
    } const rows[] = {{1, 1, L"现金", total - cardPay, L""}, {20, 1, L"销售收入", cardPay, L"扣充值卡[8801]余额"}};
    for (const auto& r : rows) {
        if (r.billType == 20 && cardPay == 0) break;
        recLine.bind(1, recID);
        recLine.bind(2, recCode);
        recLine.bind(3, saleID);
        recLine.bind(4, code);
        recLine.bind(5, r.billType);
        recLine.bind(6, total);
        recLine.bind(7, r.rec);
        recLine.bind(8, r.accID);
        recLine.bind(9, r.acc);
        recLine.bind(10, fileKey);
        recLine.bind(11, r.remark);
        recLine.execDML();
    }
    CppSQLite3Statement account = c.compileStatement(L"UPDATE T_Account SET CurAmount=IFNULL(CurAmount,0)+? WHERE AccID=1");
    account.bind(1, total - cardPay);
    account.execDML();
    if (cardPay > 0) {
        CppSQLite3Statement opt = c.compileStatement(
            L"INSERT INTO T_VipCardOptList(OptID,CustCode,CustName,CardID,CardNo,CardType,OptType,OptDate,ShopName,"
            L"AddAmount,FreeAmount,StartDate,EndDate,BillAmount,Discount,GetAmount,UserID,UserName,Remark,IsTongji,"
            L"CreateDate,UpdateDate) VALUES(?,'00000','默认客户',?,'8801',1024,1,'2024-05-10','',?,0,'2024-05-10',"
            L"'2024-05-10',0,1,0,'1','老板','扣充值卡[8801]余额',1,'2024-05-10','2024-05-10')");
        CString optID;
        optID.Format(L"POPT%06d", n);
        opt.bind(1, optID);
        opt.bind(2, kPosBenchCardID);
        opt.bind(3, cardPay);
        opt.execDML();
        CppSQLite3Statement card = c.compileStatement(
            L"UPDATE T_VipCard SET LeaveAmount=LeaveAmount-?,UsedAmount=UsedAmount+? WHERE CardID=?");
        card.bind(1, cardPay);
        card.bind(2, cardPay);
        card.bind(3, kPosBenchCardID);
        card.execDML();
    }
    CppSQLite3Statement log = c.compileStatement(
        L"INSERT INTO T_Log(ModelName,FuncName,OperateType,OperateDate,OperateRemark,UserID,UserName,IsDeleted,"
        L"CreateDate) VALUES('客户','收银台','新增','2024-05-10 10:00:00',?,1,'老板',0,'2024-05-10 10:00:00')");
    log.bind(1, L"单据号：" + code);
    log.execDML();
    c.execDML(L"UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType='XSD'");
    c.execDML(L"UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType='SKD'");
    const auto commitStart = Clock::now();
    c.execDML(L"COMMIT");
    g_posBenchPlainCommit = Ms(Clock::now() - commitStart);
}

// One checkout through the cashier: the lines scanned (not timed), the
// payment as the payment dialog hands it over, then the save with what
// follows it (new bill, points, the sale list told).
// What one checkout's time was spent on.
struct PosBenchSplit {
    double saleSave = 0, restOfTransaction = 0, commit = 0, naming = 0, points = 0, outside = 0;
    double cpu = 0; // processor time of the whole checkout
    // The bill's mobile-report records, written after the checkout when the
    // cashier is idle (its window's timer), and their processor time.
    double mobile = 0, mobileCpu = 0;
};

// VEL_BENCH_OLD_RECORDS=1: the mobile record of the default customer, which
// each checkout replaces, is on the disk before each checkout, as in a shop
// where the last sale was minutes ago (back to back, its data would still be
// in memory only, and replacing it costs less than it does in a shop).
std::string g_posBenchOldRecord;

void PosBenchAgeRecord()
{
    if (g_posBenchOldRecord.empty()) return;
    const int fd = ::open(g_posBenchOldRecord.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::close(fd);
}

bool PosBenchCheckout(CSalePosBill& pos, const std::vector<PosBenchLine>& lines, double cardPay, double& ms,
                      PosBenchSplit* split = nullptr)
{
    // A new bill before the scans, untimed. Its best-seller refresh also
    // takes in the lines the plain rows wrote since the last checkout, which
    // the timed checkout's own refresh would otherwise read as well: a shop's
    // cashier has no such second writer after every bill.
    pos.NewBill();
    std::vector<std::pair<CString, CString>> touched;
    for (const PosBenchLine& l : lines) {
        PosBenchScan(pos, PosBenchCode(l.prod));
        touched.emplace_back(vel::bench::ProdID(l.prod), CString());
    }
    vel::bench::TouchProducts(CDBAdapter::GetInstance()->m_db, touched);
    if (pos.List().GetItemCount() != static_cast<int>(lines.size())) {
        std::fprintf(stderr, "the bill holds %d lines, not %zu\n", pos.List().GetItemCount(), lines.size());
        return false;
    }
    const double total = std::wcstod(pos.TotalAmount().GetString(), nullptr);
    vel::pos::CashierPayment pay;
    CString s;
    s.Format(L"%.2f", total - cardPay);
    pay.cash = s;
    pay.discount = pos.TotalAmount();
    if (cardPay > 0) {
        s.Format(L"%.2f", cardPay);
        pay.cardPay = s;
        pay.cardID = kPosBenchCardID;
    }
    pos.SetPayment(pay);
    PosBenchAgeRecord();
    const vel::pos::CheckoutSaveCost before = vel::pos::CheckoutCost();
    const double c0 = vel::bench::ThreadCpuMs();
    const auto t0 = Clock::now();
    const CString id = pos.SaveCashierBill();
    ms = Ms(Clock::now() - t0);
    if (split) {
        split->cpu = vel::bench::ThreadCpuMs() - c0;
        const vel::pos::CheckoutSaveCost& after = vel::pos::CheckoutCost();
        split->saleSave = after.saleSaveMs - before.saleSaveMs;
        split->restOfTransaction = after.restOfTransactionMs - before.restOfTransactionMs;
        split->commit = after.commitMs - before.commitMs;
        split->naming = after.namingMs - before.namingMs;
        split->points = after.pointsMs - before.pointsMs;
        split->outside = ms - split->saleSave - split->restOfTransaction - split->commit - split->points;
    }
    if (id.IsEmpty() || id == L"0") {
        std::fprintf(stderr, "the checkout was not saved\n");
        return false;
    }
    // What the cashier window's idle timer does next, timed on its own.
    const double m0 = vel::bench::ThreadCpuMs();
    const auto w0 = Clock::now();
    const int written = vel::packet::WriteDeferredMob();
    if (split) {
        split->mobile = Ms(Clock::now() - w0);
        split->mobileCpu = vel::bench::ThreadCpuMs() - m0;
    }
    if (written != 1) {
        std::fprintf(stderr, "the checkout's mobile records were not written afterwards (%d)\n", written);
        return false;
    }
    // The outbox's thread writes the checkout's files after the commits:
    // the plain statements compared with it then run without it.
    vel::packet::AwaitOutboxFiles();
    return true;
}

double PosBenchTouchScan(CSaleTouchScPosBill& touch, const CString& code)
{
    touch.CodeEdit().SetWindowTextW(code);
    const auto t0 = Clock::now();
    touch.EnterSearchText();
    return Ms(Clock::now() - t0);
}

// The touch cashier: scans and tile taps onto a bill of 50 lines, and a
// checkout with a coupon and points of 5 and of 20 lines.
bool PosBenchTouch(vel::bench::CHostWindow& host)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->m_db.execDML(L"BEGIN");
    // A kept shop (VEL_BENCH_SHOP) has these from the last run.
    db->m_db.execDML(L"DELETE FROM T_ProdType WHERE ProdTypeID='130'");
    db->m_db.execDML(L"DELETE FROM T_Customer WHERE CustCode='BM1'");
    db->m_db.execDML(L"DELETE FROM T_Coupons WHERE CouponNo LIKE 'BC%'");
    db->m_db.execDML(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark) "
                     L"VALUES (0,'130','饮品','yp','0',5,'饮品')");
    db->m_db.execDML(L"UPDATE T_Prod SET TypeID='130' WHERE rowid IN (SELECT rowid FROM T_Prod ORDER BY rowid LIMIT 60)");
    db->m_db.execDML(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurScore,IsDelete,IsDisable) "
                     L"VALUES (1,'BM1','会员','hy',1000000,0,0)");
    for (int i = 0; i < 200; ++i) {
        CString sql;
        sql.Format(L"INSERT INTO T_Coupons(FileKey,CouponNo,Amount,Status) VALUES ('BK%d','BC%d',1,0)", i, i);
        db->m_db.execDML(sql);
    }
    db->m_db.execDML(L"COMMIT");
    CSaleTouchScPosBill touch;
    touch.m_strFuncCode = L"FKHXSD03";
    if (!touch.Create(CSaleTouchScPosBill::IDD, &host)) return false;
    touch.MoveWindow(0, 0, 1150, 700);
    touch.ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    bool ok = true;

    tagITEMWND* category = nullptr;
    for (tagITEMWND* t : touch.Categories().GetAllItems())
        if (t->strExtra1 == L"130") category = t;
    if (!category) return false;
    auto c0 = Clock::now();
    touch.PressTile(category, CSaleTouchScPosBill::IDC_CATEGORIES);
    vel::bench::Info("touch cashier: a category of 60 products tapped", Ms(Clock::now() - c0));
    const std::vector<tagITEMWND*> tiles = touch.Tiles().GetAllItems();
    if (tiles.size() < 60) return false;

    for (int round = 0; round < 2; ++round) {
        touch.NewBill();
        for (int i = 0; i < vel::bench::Sized(50, 8); ++i) PosBenchTouchScan(touch, PosBenchCode(2000 + i * 37));
        QCoreApplication::processEvents();
        std::vector<double> scans, taps;
        for (int r = 0; r < vel::bench::Rounds(15); ++r) {
            scans.push_back(PosBenchTouchScan(touch, PosBenchCode(60000 + r * 101)));
            const auto t0 = Clock::now();
            touch.PressTile(tiles[static_cast<size_t>(r * 3)], CSaleTouchScPosBill::IDC_TILES);
            taps.push_back(Ms(Clock::now() - t0));
            QCoreApplication::processEvents();
        }
        if (round == 0) continue;
        std::printf("the touch bill holds %d lines\n", touch.RowCount());
        ok &= Report("touch cashier: a barcode scanned onto a bill of 50 lines (median)", Median(scans), 5);
        ok &= Report("touch cashier: a product tile tapped onto the bill (median)", Median(taps), 5);
    }

    int coupon = 0;
    for (const int lines : {5, 20}) {
        std::vector<double> saves;
        for (int r = 0; r < vel::bench::Rounds(7); ++r) {
            touch.NewBill();
            for (int i = 0; i < lines; ++i) PosBenchTouchScan(touch, PosBenchCode(3000 + i * 53 + r));
            touch.GetDlgItem(CSaleTouchScPosBill::IDC_CUST)->SetWindowText(L"会员");
            vel::touchpos::TouchPayment pay;
            const double total = std::wcstod(touch.TotalAmount().GetString(), nullptr);
            CString due;
            due.Format(L"%.02lf", total - 1 - 1);
            pay.due = pay.cash = due;
            pay.useScore = L"100";
            pay.scoreAmount = L"1.00";
            pay.couponAmount = L"1.00";
            CString no;
            no.Format(L"BC%d", coupon++);
            pay.coupons = {{no, L"1.00", L""}};
            touch.SetPayment(pay);
            const auto t0 = Clock::now();
            const CString id = touch.SaveCashierBill();
            saves.push_back(Ms(Clock::now() - t0));
            if (id.IsEmpty() || id == L"0") {
                std::printf("touch checkout failed\n");
                return false;
            }
            QCoreApplication::processEvents();
        }
        std::string label = "touch cashier: checkout with a coupon and points, " + std::to_string(lines) + " lines (median)";
        vel::bench::Info(label.c_str(), Median(saves));
    }
    touch.DestroyWindow();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "PosBench");
    if (folder.empty()) return 2;
    const auto b0 = Clock::now();
    bool opened = false;
    const bool built = vel::bench::StartShop(folder, [](CDBAdapter& shop) {
        vel::bench::MakeShop(shop);
        // The product coded 12345 sold by weight.
        shop.m_db.execDML(L"UPDATE T_Prod SET ProdCode='12345' WHERE ProdID='" + vel::bench::ProdID(4) + L"'");
    }, opened);
    if (!opened) return 2;
    CDBAdapter* db = CDBAdapter::GetInstance();
    for (const auto& [key, value] : {std::pair{L"_COUNTDOT", L"2"}, std::pair{L"_PRICEDOT", L"2"},
                                     std::pair{L"SKUID", L"DFT100"}, std::pair{L"NEWPRODTIPS", L""}})
        CUtil::CreateMemoryMapping(key, value);
    std::printf("shop: %d products, %d sale lines, %s in %.0f ms\n", vel::bench::kProducts,
                vel::bench::kHistoryBills * vel::bench::kLinesPerBill, built ? "built" : "copied", Ms(Clock::now() - b0));
    CUtil::CreateMemoryMapping(L"_NegativeStock", L"1");
    CUtil::CreateMemoryMapping(L"_CURUSERNAME", L"老板");
    CUtil::CreateMemoryMapping(L"MACHNO", L"M01");
    if (std::getenv("VEL_BENCH_OLD_RECORDS")) g_posBenchOldRecord = folder + "/MobData/CUST_sysmrkh.json";
    // The stored-value card the card checkouts take their part from.
    db->m_db.execDML(CString(L"INSERT INTO T_VipCard(CardID,CardNo,CardName,CardType,CustCode,CustName,ShopName,"
                             L"AddAmount,LeaveAmount,UsedAmount,Status,PassWord,EndDate) VALUES('") +
                     kPosBenchCardID + L"','8801','储值卡',1024,'C0001','客户1','',1000000,1000000,0,1,'','2099-01-01')");

    vel::bench::CHostWindow host;
    if (!host.Make()) return 2;
    CSalePosBill pos;
    pos.m_strFuncCode = L"FKHXSD03";
    if (!pos.Create(CSalePosBill::IDD, &host)) return 2;
    pos.MoveWindow(0, 0, 1150, 700);
    pos.ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    bool ok = true;

    for (int round = 0; round < 2; ++round) {
        pos.NewBill();
        for (int i = 0; i < vel::bench::Sized(50, 8); ++i) PosBenchScan(pos, PosBenchCode(1000 + i * 37));
        QCoreApplication::processEvents();
        std::vector<double> known, scale, unknown, cpu[3];
        for (int r = 0; r < vel::bench::Rounds(15); ++r) {
            double c = 0;
            known.push_back(PosBenchScan(pos, PosBenchCode(50000 + r * 101), &c));
            cpu[0].push_back(c);
            scale.push_back(PosBenchScan(pos, L"2012345015006", &c));
            cpu[1].push_back(c);
            unknown.push_back(PosBenchScan(pos, L"1234567890123", &c));
            cpu[2].push_back(c);
            QCoreApplication::processEvents();
        }
        if (round == 0) continue; // the first round warms the caches
        std::printf("the bill holds %d lines\n", pos.List().GetItemCount());
        ok &= Report("cashier: a barcode scanned onto a bill of 50 lines (median)", Median(known), 5);
        ok &= Report("cashier: a scale code onto the bill (median)", Median(scale), 5);
        ok &= Report("cashier: an unknown code (median)", Median(unknown), 5);
        std::printf("   processor time of the thread (medians): barcode %.3f ms, scale code %.3f ms, unknown %.3f ms\n",
                    Median(cpu[0]), Median(cpu[1]), Median(cpu[2]));
    }
    if (std::getenv("VEL_BENCH_SCANS_ONLY")) {
        pos.DestroyWindow();
        db->CloseDB();
        CDBAdapter::DestroyInstance();
        return ok ? 0 : 1;
    }

    try {
        // Checkouts, each beside the plain statements for its rows.
        std::mt19937 rnd(36);
        CppSQLite3DB& c = db->m_db;
        if (std::getenv("VEL_BENCH_ROWS")) {
            for (const double card : {0.0, 10.0}) {
                const std::map<std::string, long long> before = PosBenchRowCounts(c);
                double ms = 0;
                if (!PosBenchCheckout(pos, PosBenchPick(rnd, 5), card, ms)) return 2;
                std::printf("rows a 5-line checkout%s writes:", card > 0 ? " with a card part" : "");
                for (const auto& [table, n] : PosBenchRowCounts(c))
                    if (n != before.at(table)) std::printf(" %s +%lld", table.c_str(), n - before.at(table));
                std::printf("\n");
            }
        }
        // VEL_BENCH_TRACE=1: where a 20-line cash checkout's statement time goes
        // (VEL_BENCH_TRACE=card: with a card part of 10).
        if (const char* trace = std::getenv("VEL_BENCH_TRACE")) {
            const double traceCard = std::string(trace) == "card" ? 10.0 : 0.0;
            vel::bench::StatementTimer timer(c.getHandle(), true);
            std::vector<double> total;
            for (int r = 0; r < vel::bench::Rounds(5); ++r) {
                const std::vector<PosBenchLine> lines = PosBenchPick(rnd, 20);
                timer.On(false);
                double ms = 0;
                timer.Reset();
                // Only the save's statements are counted.
                if (pos.List().GetItemCount() > 0) pos.NewBill();
                for (const PosBenchLine& l : lines) PosBenchScan(pos, PosBenchCode(l.prod));
                timer.On(true);
                vel::pos::CashierPayment pay;
                pay.discount = pos.TotalAmount();
                CString cash;
                cash.Format(L"%.2f", std::wcstod(pay.discount.GetString(), nullptr) - traceCard);
                pay.cash = cash;
                if (traceCard > 0) {
                    pay.cardPay = L"10.00";
                    pay.cardID = kPosBenchCardID;
                }
                pos.SetPayment(pay);
                const vel::packet::WriteCost before = vel::packet::Cost();
                const auto t0 = Clock::now();
                if (pos.SaveCashierBill().GetLength() < 1) return 2;
                ms = Ms(Clock::now() - t0);
                std::printf("traced checkout %.3f ms: statements %.3f ms in %d (settings-file counters %.3f ms "
                            "among them), packet files %.3f ms\n",
                            ms, timer.TotalMs(), timer.Count(), vel::packet::Cost().settingsMs - before.settingsMs,
                            vel::packet::Cost().fileMs - before.fileMs);
            }
            timer.PrintTop(25, 5);
            // The part of a checkout that readies the next bill.
            std::vector<double> fresh;
            for (int r = 0; r < vel::bench::Rounds(9); ++r) {
                const auto t0 = Clock::now();
                pos.NewBill();
                fresh.push_back(Ms(Clock::now() - t0));
            }
            vel::bench::Info("a new bill readied after a checkout (median)", Median(fresh));
        }
        const std::string mode = c.execScalarStr(L"PRAGMA journal_mode").ToUtf8();
        std::printf("journal mode %s, synchronous %d\n", mode.c_str(), c.execScalar(L"PRAGMA synchronous"));
        int plainNo = 0;
        for (const int n : {5, 20}) {
            for (const double card : {0.0, 10.0}) {
                std::vector<double> saves, plain, savesCpu, plainCpu;
                std::vector<double> parts[6], mobile, mobileCpu, plainCommit;
                for (int r = 0; r < kPosBenchWarmUp + kPosBenchRuns; ++r) {
                    const std::vector<PosBenchLine> lines = PosBenchPick(rnd, n);
                    double ms = 0;
                    PosBenchSplit split;
                    if (!PosBenchCheckout(pos, lines, card, ms, &split)) return 2;
                    const double c0 = vel::bench::ThreadCpuMs();
                    const auto t0 = Clock::now();
                    PosBenchWritePlain(c, lines, card, ++plainNo);
                    const double plainMs = Ms(Clock::now() - t0);
                    const double plainCpuMs = vel::bench::ThreadCpuMs() - c0;
                    QCoreApplication::processEvents();
                    if (r < kPosBenchWarmUp) continue;
                    saves.push_back(ms);
                    plain.push_back(plainMs);
                    savesCpu.push_back(split.cpu);
                    plainCpu.push_back(plainCpuMs);
                    const double part[6] = {split.saleSave, split.restOfTransaction, split.commit, split.points,
                                            split.outside, split.naming};
                    for (int k = 0; k < 6; ++k) parts[k].push_back(part[k]);
                    mobile.push_back(split.mobile);
                    plainCommit.push_back(g_posBenchPlainCommit);
                    mobileCpu.push_back(split.mobileCpu);
                }
                const double save = Median(saves), base = Median(plain), ratio = save / base;
                const bool close = vel::bench::Goal(ratio <= 2.0);
                std::printf("checkout of %2d lines, %-20s %8.3f ms, plain %8.3f ms, %5.2fx (goal <= 2x) %s\n", n,
                            card > 0 ? "card part + cash:" : "cash:", save, base, ratio, close ? "ok" : "TOO SLOW");
                // The span timed is SaveCashierBill: from the payment taken to the
                // next bill ready (no dialog, no scans).
                std::printf("   medians: sale-bill save %.3f ms, rest of the transaction %.3f ms, commit %.3f ms (packet "
                            "files named in it %.3f ms), points %.3f ms, checks before and the window after %.3f ms\n",
                            Median(parts[0]), Median(parts[1]), Median(parts[2]), Median(parts[5]), Median(parts[3]),
                            Median(parts[4]));
                std::printf("   plain: rows %.3f ms, commit %.3f ms\n", Median(plain) - Median(plainCommit),
                            Median(plainCommit));
                std::printf("   processor time of the thread (no disk waits): %.3f ms, plain %.3f ms, %.2fx\n",
                            Median(savesCpu), Median(plainCpu), Median(savesCpu) / Median(plainCpu));
                std::printf("   after it, when the cashier is idle: the bill's mobile-report records %.3f ms "
                            "(processor time %.3f ms); with them the checkout would be %.2fx\n",
                            Median(mobile), Median(mobileCpu), (save + Median(mobile)) / base);
                // Where the log's copies into the database file show (about
                // one checkout and its plain rows in nine fill the log).
                std::printf("   nine in ten within: checkout %.3f ms, plain %.3f ms\n",
                            vel::bench::Percentile(saves, 0.9), vel::bench::Percentile(plain, 0.9));
                ok &= close;
            }
        }
        // The log's copies into the database file (about one checkout and
        // its plain rows in nine fill it) are made off the cashier's thread.
        std::printf("log copied into the database file %llu times, off the cashier's thread\n", db->LogCopies());
    } catch (CppSQLite3Exception& e) {
        std::fprintf(stderr, "%s\n", CString(e.errorMessage()).ToUtf8().c_str());
        return 2;
    }
    pos.DestroyWindow();
    try {
        ok &= PosBenchTouch(host);
    } catch (CppSQLite3Exception& e) {
        std::fprintf(stderr, "%s\n", CString(e.errorMessage()).ToUtf8().c_str());
        return 2;
    }
    db->CloseDB();
    CDBAdapter::DestroyInstance();
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
