// The memory the program keeps on the shop after a morning's browsing: its
// own connection as the main window opens it, the product and customer
// plug-ins loaded from the program folder the way the main window loads
// them (each library with its own connections), and the product list, the
// sale list of a whole year and the customer list open. Run in a process of
// its own, so that its peak is not the shop's building.
#include "ShopWindows.h"

#include "AfxWin.h"
#include "BenchMemory.h"
#include "DBAdapter.h"
#include "Module.h"
#include "PluginItem.h"
#include "PluginMain.h"
#include "Util.h"

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace vel::bench {

namespace {

// The controls of the sale list a user works with.
constexpr int kSaleListStart = 2085, kSaleListEnd = 2096, kSaleListQuery = 2012, kSaleListRows = 2092;

class CHost : public CPluginMain {
public:
    using CPluginMain::CPluginMain;
    int OnPluginCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }
};

// Lets the windows' timers and posted work run for a while.
void Settle(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Opens a function's window as the main window does: its library from the
// function catalogue, loaded once, and the library's item for the code.
HWND OpenFunction(CPluginMain& host, std::map<CString, HMODULE>& loaded, const wchar_t* code)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CppSQLite3Statement find = db.m_db.compileStatement(L"SELECT AppDllPath FROM V_FUNCRPRI WHERE FuncCode=?");
    find.bind(1, code);
    CppSQLite3Query q = find.execQuery();
    if (q.eof()) return nullptr;
    const CString file = q.getStringField(0, L"");
    HMODULE& module = loaded[file];
    if (!module) module = ::LoadLibrary(CUtil::GetCurrentPath() + L"\\" + file);
    if (!module) return nullptr;
    auto load = reinterpret_cast<PFN_LOADPLUGINITEM>(::GetProcAddress(module, "LoadPluginItem"));
    CPluginItem* item = load ? load(&host, code) : nullptr;
    return item ? item->m_hPluginWnd : nullptr;
}

void SetDate(HWND dialog, int id, WORD year, WORD month, WORD day)
{
    SYSTEMTIME st{};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    ::SendMessage(::GetDlgItem(dialog, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

} // namespace

int RunShopWindows(int argc, char** argv)
{
    QApplication app(argc, argv);
    const char* folder = std::getenv("VEL_PROGRAM_FOLDER");
    if (!folder) return 2;
    vel::SetProgramFolder(CString(folder));
    // The boss logged in on the host machine.
    CUtil::CreateMemoryMapping(L"_CURUSERNAME", L"老板");
    CUtil::CreateMemoryMapping(L"MACHNO", L"M01");
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    if (!CDBAdapter::GetInstance()->StartUpDatabase()) return 2;

    CWnd main;
    main.CreateEx(0, nullptr, L"Brenmora", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CHost host(main.GetSafeHwnd());
    std::map<CString, HMODULE> loaded;
    const HWND products = OpenFunction(host, loaded, L"FHPLB01");
    Settle(1500);
    const HWND sales = OpenFunction(host, loaded, L"FKHXSL01");
    Settle(1500);
    if (sales) {
        SetDate(sales, kSaleListStart, 2023, 1, 1);
        SetDate(sales, kSaleListEnd, 2023, 12, 31);
        ::SendMessage(::GetDlgItem(sales, kSaleListQuery), BM_CLICK, 0, 0);
        Settle(1500);
    }
    const HWND customers = OpenFunction(host, loaded, L"FKHGLLB01");
    Settle(1500);
    if (!products || !sales || !customers) {
        std::fprintf(stderr, "a window did not open\n");
        return 2;
    }
    const auto saleRows = ::SendMessage(::GetDlgItem(sales, kSaleListRows), LVM_GETITEMCOUNT, 0, 0);
    std::printf("the product list, the sale list of 2023 (%ld bills) and the customer list open\n",
                static_cast<long>(saleRows));
    const bool ok = ReportPeakResident("with the three lists open");
    std::fflush(stdout);
    // The windows are still open: closing them is the main window's work,
    // which this case does not have.
    std::_Exit(ok && saleRows > 0 ? 0 : 1);
}

} // namespace vel::bench
