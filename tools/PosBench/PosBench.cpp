// The keyboard cashier on the benchmark shop's 100,000 products.
#include "BenchFolder.h"
#include "BenchTiming.h"
#include "BenchWindow.h"
#include "ShopBuilder.h"

#include "pos/SalePosBill.h"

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
    return ok ? 0 : 1;
}
