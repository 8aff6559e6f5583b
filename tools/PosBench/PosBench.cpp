// The keyboard cashier on the benchmark shop's 100,000 products.
#include "BenchFolder.h"
#include "BenchTiming.h"
#include "BenchWindow.h"
#include "ShopBuilder.h"

#include "pos/SalePosBill.h"
#include "touchpos/SaleTouchScPosBill.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

using vel::bench::Clock;
using vel::bench::Median;
using vel::bench::Ms;
using vel::bench::Report;

namespace {

// The barcode of a catalogue product (see the shop builder).
CString PosBenchCode(int i)
{
    CString s;
    s.Format(L"69%011d", i);
    return s;
}

double PosBenchScan(CSalePosBill& pos, const CString& code)
{
    pos.CodeEdit().SetWindowTextW(code);
    const auto t0 = Clock::now();
    pos.AddByCode();
    return Ms(Clock::now() - t0);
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
        for (int i = 0; i < 50; ++i) PosBenchTouchScan(touch, PosBenchCode(2000 + i * 37));
        QCoreApplication::processEvents();
        std::vector<double> scans, taps;
        for (int r = 0; r < 15; ++r) {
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
        for (int r = 0; r < 7; ++r) {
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
    CDBAdapter* db = vel::bench::OpenShopDatabase(folder);
    CUtil::CreateMemoryMapping(L"_NegativeStock", L"1");
    CUtil::CreateMemoryMapping(L"_CURUSERNAME", L"老板");
    CUtil::CreateMemoryMapping(L"MACHNO", L"M01");
    const auto b0 = Clock::now();
    db->m_db.execDML(L"BEGIN");
    vel::bench::MakeProducts(db->m_db);
    // The product coded 12345 sold by weight.
    db->m_db.execDML(L"UPDATE T_Prod SET ProdCode='12345' WHERE ProdID='" + vel::bench::ProdID(4) + L"'");
    db->m_db.execDML(L"COMMIT");
    std::printf("catalogue of %d products made in %.0f ms\n", vel::bench::kProducts, Ms(Clock::now() - b0));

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
        for (int i = 0; i < 50; ++i) PosBenchScan(pos, PosBenchCode(1000 + i * 37));
        QCoreApplication::processEvents();
        std::vector<double> known, scale, unknown;
        for (int r = 0; r < 15; ++r) {
            known.push_back(PosBenchScan(pos, PosBenchCode(50000 + r * 101)));
            scale.push_back(PosBenchScan(pos, L"2012345015006"));
            unknown.push_back(PosBenchScan(pos, L"1234567890123"));
            QCoreApplication::processEvents();
        }
        if (round == 0) continue; // the first round warms the caches
        std::printf("the bill holds %d lines\n", pos.List().GetItemCount());
        ok &= Report("cashier: a barcode scanned onto a bill of 50 lines (median)", Median(known), 5);
        ok &= Report("cashier: a scale code onto the bill (median)", Median(scale), 5);
        ok &= Report("cashier: an unknown code (median)", Median(unknown), 5);
    }
    pos.DestroyWindow();
    ok &= PosBenchTouch(host);
    return ok ? 0 : 1;
}
