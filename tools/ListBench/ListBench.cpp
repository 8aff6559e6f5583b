// ListBench: fills the report lists with 100,000 rows of a bill list (bill
// number, date, customer, amounts, a link, a button and a check box), times
// the fill to the first paint, page repaints scrolled to the middle and the
// end, a header-click sort and selecting every row, and reports the memory
// the rows take (run one list alone, "ListBench old|new|cards", for its own
// memory; "ListBench records" binds the rows as record arrays, left out of the
// whole run). Runs offscreen; exit code 1 when a goal is missed.
#include "AfxWin.h"
#include "BenchMemory.h"
#include "UiQt.h"
#include "VelListCtrl.h"
#include "VelListCtrlData.h"
#include "VelListCtrlNew.h"
#include "VelCustomerListCtrl.h"

#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

const int kRows = vel::bench::Sized(100000, 300);
constexpr int kCols = 10;
const wchar_t* const kHeads[kCols] = {L"序号", L"单号", L"日期", L"客户", L"数量", L"金额", L"已收", L"操作", L"收款", L"选择"};
const int kWidths[kCols] = {50, 140, 100, 150, 70, 100, 100, 70, 80, 60};
const wchar_t* const kCustomers[] = {L"华美商贸", L"金星超市", L"蓝天便利店", L"新时代百货", L"红叶服饰",
                                     L"大洋五金", L"永安药房", L"百佳食品"};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool Report(const char* what, double ms, double goal)
{
    const bool ok = vel::bench::Goal(ms < goal);
    std::printf("%-62s %9.2f ms  (goal < %g ms) %s\n", what, ms, goal, ok ? "ok" : "TOO SLOW");
    return ok;
}
void Info(const char* what, double ms) { std::printf("%-62s %9.2f ms\n", what, ms); }

// The process's processor time: on a shared machine it shows the work when
// the wall clock also counts waiting for a core.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

struct Texts {
    std::wstring no, bill, date, customer, qty, amount, paid;
};
Texts RowTexts(int r)
{
    wchar_t bill[32], date[16], qty[16], amount[24], paid[24];
    std::swprintf(bill, 32, L"XS-2014%06d", r);
    std::swprintf(date, 16, L"2014-%02d-%02d", r % 12 + 1, r % 28 + 1);
    std::swprintf(qty, 16, L"%d", r % 50 + 1);
    std::swprintf(amount, 24, L"%.2f", (r % 997) * 3.7);
    std::swprintf(paid, 24, L"%.2f", (r % 997) * 1.9 - 100);
    return {std::to_wstring(r + 1), bill, date, kCustomers[r % 8], qty, amount, paid};
}

class Host : public CWnd {
public:
    BOOL Make() { return CreateEx(0, nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 1040, 760, nullptr, nullptr); }
};

void AddColumns(CListCtrl& list)
{
    for (int c = 0; c < kCols; ++c) {
        LVCOLUMN col{};
        col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_IMAGE;
        col.pszText = const_cast<wchar_t*>(kHeads[c]);
        col.fmt = (c >= 4 && c <= 6) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        col.cx = kWidths[c];
        col.iImage = c == 0 ? 256 : 0;
        list.SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
}

HWND MakeListWindow(Host& host, DWORD style, UINT id)
{
    return CreateWindowEx(0, L"SysListView32", L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, 10, 10, 1000, 700,
                          host.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

// Paints the list now, as the screen would show it.
void Paint(HWND h)
{
    QWidget* w = vel::ui::WindowWidget(h);
    w->repaint();
    QCoreApplication::processEvents();
}

// A report list on the host with the bench's columns and header, painted
// empty, and the texts of every row made beforehand, as a page has them from
// its query.
bool Prepare(CVelListCtrlBase& list, Host& host, DWORD style, UINT id, std::vector<Texts>& texts)
{
    if (!list.SubclassWindow(MakeListWindow(host, style, id))) return false;
    AddColumns(list);
    list.SetHeaderShow(1, 24);
    Paint(list.m_hWnd);
    texts.reserve(kRows);
    for (int r = 0; r < kRows; ++r) texts.push_back(RowTexts(r));
    return true;
}

QScrollBar* VBar(HWND h)
{
    for (QScrollBar* b : vel::ui::WindowWidget(h)->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical) return b;
    return nullptr;
}

// Mean and worst of 200 page repaints, 100 around the middle and 100 at the end.
bool PageRepaints(const char* name, HWND h, double goal)
{
    QScrollBar* bar = VBar(h);
    std::vector<double> times;
    for (int step = 0; step < vel::bench::Sized(200, 10); ++step) {
        const int base = step < 100 ? bar->maximum() / 2 : bar->maximum();
        bar->setValue(base - (step % 10) * 3);
        const auto t0 = Clock::now();
        vel::ui::WindowWidget(h)->repaint();
        times.push_back(Ms(Clock::now() - t0));
        if (std::getenv("LISTBENCH_STEPS")) std::printf("step %d %.2f\n", step, times.back());
    }
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
    const double worst = *std::max_element(times.begin(), times.end());
    char line[128];
    std::snprintf(line, sizeof line, "%s: page repaint, mean of 200", name);
    bool ok = Report(line, mean, goal);
    std::snprintf(line, sizeof line, "%s: page repaint, worst of 200", name);
    ok = Report(line, worst, goal) && ok;
    return ok;
}

void ClickHeader(Host& host, HWND list, int col)
{
    NMLISTVIEW nm{};
    nm.hdr.hwndFrom = list;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    nm.iSubItem = col;
    host.SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool ok = true;
    Host host;
    if (!host.Make()) return 2;
    // "old", "new", "cards" or "records" runs one list alone, so that its memory is its own.
    const std::string only = argc > 1 && std::string(argv[1]).rfind("--", 0) != 0 ? argv[1] : "";
    auto runs = [&](const char* part) { return only.empty() || only == part; };

    // --- CVelListCtrl: rows inserted one by one --------------------------------------
    if (runs("old")) {
        CVelListCtrl list;
        std::vector<Texts> texts;
        if (!Prepare(list, host, LVS_SINGLESEL, 100, texts)) return 2;
        const long before = ResidentKb();
        const auto t0 = Clock::now();
        list.DeleteAllItems();
        for (int r = 0; r < kRows; ++r) {
            const Texts& t = texts[static_cast<size_t>(r)];
            list.InsertItem(r, t.no.c_str());
            list.SetItemText(r, 1, t.bill.c_str());
            list.SetItemText(r, 2, t.date.c_str());
            list.SetItemText(r, 3, t.customer.c_str());
            list.SetItemText(r, 4, t.qty.c_str());
            list.SetItemText(r, 5, t.amount.c_str());
            list.SetItemText(r, 6, t.paid.c_str());
            list.SetLinkItemText(r, 7, L"查看", 1);
            list.SetItemButton(r, 8, L"收款");
            list.SetItemCheckBox(r, 9, L"");
        }
        const auto filled = Clock::now();
        Paint(list.m_hWnd);
        ok = Report("CVelListCtrl: DeleteAllItems, 100,000 rows, first paint", Ms(Clock::now() - t0), 300) && ok;
        Info("  of which the rows", Ms(filled - t0));
        std::printf("%-62s %9ld KB\n", "CVelListCtrl: memory of the filled list", ResidentKb() - before);
        ok = PageRepaints("CVelListCtrl", list.m_hWnd, 16) && ok;
        auto t1 = Clock::now();
        ClickHeader(host, list.m_hWnd, 5);
        Paint(list.m_hWnd);
        Info("CVelListCtrl: header-click sort of the amounts and paint", Ms(Clock::now() - t1));
        t1 = Clock::now();
        list.CListCtrl::SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
        Info("CVelListCtrl: selecting all 100,000 rows", Ms(Clock::now() - t1));
        t1 = Clock::now();
        list.DeleteAllItems();
        Info("CVelListCtrl: DeleteAllItems of 100,000 rows", Ms(Clock::now() - t1));
        list.DestroyWindow();
    }

    // --- CVelListCtrlNew: rows built beforehand and bound at once -----------------------
    // Built rows bound as they are, and (for comparison, "ListBench records")
    // read back as record arrays first, as a caller holding
    // std::vector<tagLISTCTRLDATA*> does.
    auto buildRows = [](const std::vector<Texts>& texts, auto& rows) {
        for (int r = 0; r < kRows; ++r) {
            const Texts& t = texts[static_cast<size_t>(r)];
            CVelListCtrlData d(kCols);
            d.InsertItem(r, L"", static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
            d.SetItemText(r, 0, t.no.c_str(), -1, -1);
            d.SetItemText(r, 1, t.bill.c_str(), -1, -1);
            d.SetItemText(r, 2, t.date.c_str(), -1, -1);
            d.SetItemText(r, 3, t.customer.c_str(), -1, -1);
            d.SetItemText(r, 4, t.qty.c_str(), -1, -1);
            d.SetItemText(r, 5, t.amount.c_str(), -1, -1);
            d.SetItemText(r, 6, t.paid.c_str(), -1, -1);
            d.SetLinkItemText(r, 7, L"查看", 1);
            d.SetItemButton(r, 8, L"收款");
            d.SetItemCheckBox(r, 9, L"");
            rows.push_back(d.GetData());
        }
    };
    if (runs("new")) {
        CVelListCtrlNew list;
        std::vector<Texts> texts;
        if (!Prepare(list, host, LVS_OWNERDATA | LVS_SINGLESEL, 200, texts)) return 2;
        const long before = ResidentKb();
        const double cpu0 = CpuMs();
        const auto t0 = Clock::now();
        list.DeleteAllItems();
        std::vector<CVelListRow> rows;
        rows.reserve(kRows);
        buildRows(texts, rows);
        const auto built = Clock::now();
        list.SetAllItems(std::move(rows));
        const auto bound = Clock::now();
        Paint(list.m_hWnd);
        ok = Report("CVelListCtrlNew: rows built, SetAllItems, first paint", Ms(Clock::now() - t0), 300) && ok;
        Info("  of which building the rows", Ms(built - t0));
        Info("  of which SetAllItems", Ms(bound - built));
        Info("  processor time of it all", CpuMs() - cpu0);
        std::printf("%-62s %9ld KB\n", "CVelListCtrlNew: memory of the filled list", ResidentKb() - before);
        // LISTBENCH_FILL_ONLY: the fill alone, for a profile of it.
        if (std::getenv("LISTBENCH_FILL_ONLY")) return vel::bench::ReportPeakResident() && ok ? 0 : 1;
        ok = PageRepaints("CVelListCtrlNew", list.m_hWnd, 16) && ok;
        auto t1 = Clock::now();
        ClickHeader(host, list.m_hWnd, 4);
        Paint(list.m_hWnd);
        Info("CVelListCtrlNew: header-click sort of the quantities and paint", Ms(Clock::now() - t1));
        t1 = Clock::now();
        list.CListCtrl::SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
        Info("CVelListCtrlNew: selecting all 100,000 rows", Ms(Clock::now() - t1));
        t1 = Clock::now();
        list.DeleteAllItems();
        Info("CVelListCtrlNew: DeleteAllItems of 100,000 rows", Ms(Clock::now() - t1));
        // Filled again on the memory the first rows gave back: what filling costs
        // besides the system's making fresh pages.
        std::vector<CVelListRow> again;
        again.reserve(kRows);
        t1 = Clock::now();
        buildRows(texts, again);
        list.SetAllItems(std::move(again));
        Paint(list.m_hWnd);
        Info("CVelListCtrlNew: filled again, first paint", Ms(Clock::now() - t1));
        list.DeleteAllItems();
        list.DestroyWindow();
    }
    // --- CVelListCtrlNew bound to record arrays (a run of its own) ----------------------
    // 100,000 rows of ten 248-byte records and their texts take about 300 MB
    // whatever the list does; no window binds records any more.
    if (only == "records") {
        CVelListCtrlNew list;
        std::vector<Texts> texts;
        if (!Prepare(list, host, LVS_OWNERDATA | LVS_SINGLESEL, 210, texts)) return 2;
        const long before = ResidentKb();
        std::vector<tagLISTCTRLDATA*> records;
        records.reserve(kRows);
        const auto t1 = Clock::now();
        buildRows(texts, records);
        list.SetAllItems(std::move(records));
        Paint(list.m_hWnd);
        Info("CVelListCtrlNew: the same as record arrays, first paint", Ms(Clock::now() - t1));
        std::printf("%-62s %9ld KB\n", "CVelListCtrlNew: memory of the record arrays", ResidentKb() - before);
        list.DestroyWindow();
    }
    // --- Customer cards ------------------------------------------------------------------
    if (runs("cards")) {
        CVelCustomerListCtrl cards;
        if (!cards.SubclassWindow(MakeListWindow(host, LVS_OWNERDATA, 300))) return 2;
        Paint(cards.m_hWnd);
        const long before = ResidentKb();
        std::vector<tagCustListItemInfo*> items;
        items.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            const Texts t = RowTexts(r);
            auto* item = new tagCustListItemInfo;
            item->strCustCode = t.bill.c_str();
            item->strCustName = (std::wstring(t.customer) + L"（" + t.no + L"）").c_str();
            item->strVipTypeName = L"金卡会员";
            item->strAddr = L"杭州市西湖区文三路 88 号";
            item->strTel = L"0571-88886666";
            item->strDebt = t.amount.c_str();
            item->strBalance = t.paid.c_str();
            items.push_back(item);
        }
        const auto t0 = Clock::now();
        cards.AddVelList(std::move(items));
        Paint(cards.m_hWnd);
        Info("AddVelList of 100,000 customer cards and first paint", Ms(Clock::now() - t0));
        std::printf("%-62s %9ld KB\n", "customer cards: memory of the filled list", ResidentKb() - before);
        cards.ClearAllItem();
        cards.DestroyWindow();
    }
    host.DestroyWindow();
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
