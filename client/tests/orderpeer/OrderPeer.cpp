// OrderPeer <folder> <command> [arguments] [+ <command> [arguments]]...: one
// shop of a cloud account in its own process and program folder, for the
// two-shop test of orders sent between shops. Its windows run offscreen and
// are driven as a user drives them; the host they talk to records its
// commands, which are printed.
//   shop <account> <password> <shop> <port>  the shop's cloud account and the order service (first)
//   product <id> <name>                       a local product
//   saleorder <code> <product id>             a submitted sale order of two of the product at 25
//   purorder <code> <product id>              a purchase order of five of the product at 10
//   send <7|8> <code> <to shop> [<company> <address>]  the sending window: the shop picked from its
//                                            list, the company typed for a purchase order, sent
//   list [all]                                the order page opened, its run waited for, the query
//                                            pressed once (all: the open-only box unticked); its rows printed
//   accept <key> | refuse <key>               the order page's "确认" on the order, then in the
//                                            confirmation window the smart match and the acceptance,
//                                            or the refusal; what the host was asked printed
//   dump                                      the cloud order rows, the files in CloudRec, the search time
#include "CloudOrderConfrimDlg.h"
#include "CloudOrderExchange.h"
#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "OrderExcListDlg.h"
#include "OrderExchangeDlg.h"
#include "PeerCommands.h"
#include "PluginTestHost.h"
#include "ProgramFolder.h"
#include "ToolBarClick.h"
#include "UiTest.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelServerUrlEx.h"
#include "WinApp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vel::testing;

// Every box is answered with its first button and printed (again after
// scripted answers of windows took the boxes over).
void PeerAnswerBoxes()
{
    vel::ui::SetSkinnedBoxAnswer([](const CString& text, int, int) -> std::optional<int> {
        std::printf("box %s\n", text.ToUtf8().c_str());
        return 1;
    });
}

bool PeerExec(const CString& sql)
{
    try {
        return CDBAdapter::GetInstance()->ExecDML(sql) >= 0;
    } catch (CppSQLite3Exception& e) {
        std::fprintf(stderr, "%s\n", CString(e.errorMessage()).ToUtf8().c_str());
        return false;
    }
}

CString PeerIni(const wchar_t* key) { return CUtil::GetVelClientINIVal(L"PEER", key, L""); }

// The host of the windows: a main window that records, with the shop's texts.
struct PeerHost {
    CRecordingHostWnd wnd;
    std::unique_ptr<CRecordingPluginMain> main;
    PeerHost()
    {
        wnd.CreateHost();
        main = std::make_unique<CRecordingPluginMain>(wnd.m_hWnd);
        main->m_strCloudUser = PeerIni(L"ACCOUNT");
        main->m_strCloudPsw = PeerIni(L"PASSWORD");
        main->m_strMobShopName = PeerIni(L"SHOP");
    }
    ~PeerHost()
    {
        for (const HostCommandRecord& r : main->m_commands)
            std::printf("command %d %s kind=%d key=%s\n", r.nCmd, r.text1.ToUtf8().c_str(), static_cast<int>(r.kind),
                        r.text4.ToUtf8().c_str());
        wnd.DestroyWindow();
    }
};

void PeerPress(CWnd* parent, UINT id)
{
    CWnd* w = parent->GetDlgItem(id);
    if (!w) {
        std::fprintf(stderr, "no control %u\n", id);
        return;
    }
    MouseAway();
    Click(w->GetSafeHwnd());
    Pump();
}

// The page made as the host makes it, after its first run.
std::unique_ptr<COrderExcListDlg> PeerPage(PeerHost& host)
{
    auto page = std::make_unique<COrderExcListDlg>(host.main.get());
    page->Create(&host.wnd);
    page->MoveWindow(0, 0, 1100, 560);
    page->ShowWindow(SW_SHOW);
    if (!PumpUntil([&] { return page->FinishedRuns() >= 1 && !page->IsBusy(); })) std::fprintf(stderr, "no run\n");
    return page;
}

void PrintRows(COrderExcListDlg& page)
{
    CVelListCtrl& list = page.List();
    for (int i = 0; i < list.GetItemCount(); ++i)
        std::printf("row %s|%s|%s|%s|%s\n", list.GetCellText(i, COrderExcListDlg::COL_KEY).ToUtf8().c_str(),
                    list.GetCellText(i, COrderExcListDlg::COL_TYPE_TEXT).ToUtf8().c_str(),
                    list.GetCellText(i, COrderExcListDlg::COL_CODE).ToUtf8().c_str(),
                    list.GetCellText(i, COrderExcListDlg::COL_STATUS_TEXT).ToUtf8().c_str(),
                    list.GetCellText(i, COrderExcListDlg::COL_ACTION).ToUtf8().c_str());
}

int PeerSend(const std::vector<std::string>& args)
{
    const int type = std::atoi(args[1].c_str());
    PeerHost host;
    ScriptedAnswers answers;
    PeerAnswerBoxes();
    int sent = -1;
    answers.Dialog([&](CDialog* shown) {
        auto* dlg = dynamic_cast<COrderExchangeDlg*>(shown);
        if (!dlg || !PumpUntilTimersFired(dlg->m_hWnd, {COrderExchangeDlg::TIMER_SHOPS})) return;
        // The receiving shop from the list the service gave.
        CVelSelectWnd& shops = dlg->ShopSelector();
        for (int i = 0; i < shops.GetItemCount(); ++i)
            if (shops.GetItemByIndex(i) == CString(args[3].c_str())) shops.SetSelItemByIndex(i);
        HWND edit = shops.GetEdit().m_hWnd;
        Click(edit);
        PumpUntilKeyboardAt(edit);
        for (wchar_t ch : std::wstring(CString(args[3].c_str()).GetString())) {
            ::SetFocus(edit);
            Pump();
            KeyPress(edit, static_cast<int>(ch));
        }
        if (PumpUntil([&] { return shops.IsListShown() != 0; }, 5000)) KeyPress(edit, VK_RETURN);
        Pump();
        if (type == 8 && args.size() >= 6) {
            for (auto [id, text] : {std::pair{UINT(COrderExchangeDlg::IDC_COMPANY), args[4]},
                                    std::pair{UINT(COrderExchangeDlg::IDC_ADDRESS), args[5]}}) {
                CWnd* w = dlg->GetDlgItem(id);
                w->SetWindowText(L"");
                Click(w->GetSafeHwnd());
                TypeText(w->GetSafeHwnd(), std::wstring(CString(text.c_str()).GetString()));
            }
        }
        PeerPress(dlg, COrderExchangeDlg::IDC_SEND);
        // A window that sent has ended; one that did not is cancelled.
        if (!dlg->m_bSent) PeerPress(dlg, COrderExchangeDlg::IDC_CANCEL);
    });
    COrderExchangeDlg dlg(type, CString(args[2].c_str()), host.main.get());
    dlg.DoModal();
    sent = dlg.m_bSent;
    std::printf("sent=%d\n", sent);
    return sent == 1 ? 0 : 1;
}

int PeerDecide(const std::vector<std::string>& args)
{
    const bool accept = args[0] == "accept";
    const CString key(args[1].c_str());
    PeerHost host;
    ScriptedAnswers answers;
    PeerAnswerBoxes();
    auto page = PeerPage(host);
    page->OnQuery(); // what was downloaded is applied first
    int row = -1;
    for (int i = 0; i < page->List().GetItemCount(); ++i)
        if (page->List().GetCellText(i, COrderExcListDlg::COL_KEY) == key) row = i;
    if (row < 0) {
        std::fprintf(stderr, "no row %s\n", args[1].c_str());
        return 1;
    }
    // Accepted: the host was asked for the sale order; refused: stored so.
    auto decided = [&] {
        if (!accept) return CVelDataCommon::GetCloudOrderStatus(key) == 4;
        for (const HostCommandRecord& r : host.main->m_commands)
            if (r.nCmd == 122) return true;
        return false;
    };
    answers.Dialog([&](CDialog* shown) {
        auto* dlg = dynamic_cast<CCloudOrderConfrimDlg*>(shown);
        if (!dlg || !PumpUntilTimersFired(dlg->m_hWnd, {CCloudOrderConfrimDlg::TIMER_LOAD})) return;
        if (accept) {
            ClickToolButton(dlg->ToolBar(), CCloudOrderConfrimDlg::TOOL_MATCH);
            ClickToolButton(dlg->ToolBar(), CCloudOrderConfrimDlg::TOOL_ACCEPT);
        } else {
            ClickToolButton(dlg->ToolBar(), CCloudOrderConfrimDlg::TOOL_REFUSE);
        }
        if (!decided()) dlg->EndDialog(IDCANCEL);
    });
    CRect cell;
    page->List().GetSubItemRect(row, COrderExcListDlg::COL_ACTION, LVIR_BOUNDS, cell);
    MouseAway();
    MouseMove(page->List().m_hWnd, cell.CenterPoint());
    Pump();
    Click(page->List().m_hWnd, cell.CenterPoint());
    Pump();
    const int result = decided() ? 0 : 1;
    if (accept && result == 0) {
        // The sale order editor the host opens (another module) sets the
        // order to 3 and tells the server when the new sale order is saved.
        const bool told = CVelDataCommon::SetCloudOrderStatus(key, 3) && CVelDataCommon::SendCloudOrderStatus(key, 3);
        std::printf("accepted order saved=%d\n", told ? 1 : 0);
    }
    page->DestroyWindow();
    return result;
}

void PeerDump()
{
    CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(
        L"SELECT OrderKey,OrderType,OrderStatus,OrderCode,ShopName,ToShopName,IFNULL(CompanyName,''),"
        L"IFNULL(SendAddr,''),(SELECT COUNT(*) FROM T_CloudOrderItem I WHERE I.OrderKey=M.OrderKey) "
        L"FROM T_CloudOrderMain M ORDER BY OrderKey");
    for (; !q.eof(); q.nextRow()) {
        std::string line = "order";
        for (int i = 0; i < q.numFields(); ++i) line += std::string(i ? "|" : " ") + CString(q.getStringField(i, L"")).ToUtf8();
        std::printf("%s\n", line.c_str());
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(vel::NativePath(vel::cloud::CloudRecFolder()), ec))
        std::printf("file %s\n", e.path().filename().string().c_str());
    std::printf("since=%s\n", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTRCLOUDORDERDATETIME", L"").ToUtf8().c_str());
}

int PeerUsage()
{
    std::fprintf(stderr, "usage: OrderPeer <folder> shop|product|saleorder|purorder|send|list|accept|refuse|dump ...\n");
    return 2;
}

int PeerCommand(const std::vector<std::string>& args)
{
    const std::string& cmd = args[0];
    const std::size_t n = args.size();
    auto arg = [&args](std::size_t i) { return CString(args[i].c_str()); };
    if (cmd == "shop") return 0;
    if (cmd == "product" && n >= 3) {
        CString sql;
        sql.Format(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,SKUID,UnitID,SalePrice,Status) VALUES "
                   L"('%s','%s','%s','p','','111',25,'1')",
                   arg(1).GetString(), arg(1).GetString(), arg(2).GetString());
        return PeerExec(sql) ? 0 : 1;
    }
    if (cmd == "saleorder" && n >= 3) {
        CString head, line;
        head.Format(L"INSERT INTO T_SaleOrderMain(FileKey,BillCode,ClientBillCode,CompanyName,BillAmount,BillDate,"
                    L"OrderCount,OrderStatus,Remark) VALUES ('SF-%s','%s','%s','散客',50,'2026-12-16',2,1,'尽快')",
                    arg(1).GetString(), arg(1).GetString(), arg(1).GetString());
        line.Format(L"INSERT INTO T_SaleOrderItem(CompanyCode,OrderID,BillCode,ProdID,ProdItemID,BillDate,ProdCount,"
                    L"ProdShowCount,ProdAmount,ProdShowUnitCode,ProdDiscountPrice,IsSystem) SELECT '',OrderID,BillCode,'%s','',"
                    L"'2026-12-16',2,2,50,'111',25,0 FROM T_SaleOrderMain WHERE BillCode='%s'",
                    arg(2).GetString(), arg(1).GetString());
        return PeerExec(head) && PeerExec(line) ? 0 : 1;
    }
    if (cmd == "purorder" && n >= 3) {
        CString head, line;
        head.Format(L"INSERT INTO T_PurOrderMain(FileKey,BillCode,CompanyCode,CompanyName,SendAddr,BillAmount,"
                    L"OrderCount) VALUES ('PF-%s','%s','S1','供应商','供方地址',50,5)",
                    arg(1).GetString(), arg(1).GetString());
        line.Format(L"INSERT INTO T_PurOrderItem(CompanyCode,PurBillCode,ProdCode,ProdItemID,ProdShowCount,ProdAmount,"
                    L"ProdShowUnitCode,ProdDiscountPrice) VALUES ('S1','%s','%s','',5,50,'111',10)",
                    arg(1).GetString(), arg(2).GetString());
        return PeerExec(head) && PeerExec(line) ? 0 : 1;
    }
    if (cmd == "send" && n >= 4) return PeerSend(args);
    if (cmd == "list") {
        PeerHost host;
        PeerAnswerBoxes();
        auto page = PeerPage(host);
        std::printf("pending=%d\n", page->PendingCount());
        // "all": the open-only box unticked, which queries as the button does.
        if (n >= 2 && args[1] == "all") PeerPress(page.get(), COrderExcListDlg::IDC_OPEN_ONLY);
        else PeerPress(page.get(), COrderExcListDlg::IDC_QUERY);
        PrintRows(*page);
        page->DestroyWindow();
        return 0;
    }
    if ((cmd == "accept" || cmd == "refuse") && n >= 2) return PeerDecide(args);
    if (cmd == "dump") {
        PeerDump();
        return 0;
    }
    return PeerUsage();
}

} // namespace

int main(int argc, char** argv)
{
    const auto read = vel::peer::ReadCommands(argc, argv);
    if (!read) return PeerUsage();
    const auto& commands = *read;
    const auto& first = commands.front();
    if (first[0] == "shop" && first.size() >= 5) {
        CUtil::SetVelClientINIVal(L"PEER", L"ACCOUNT", CString(first[1].c_str()));
        CUtil::SetVelClientINIVal(L"PEER", L"PASSWORD", CString(first[2].c_str()));
        CUtil::SetVelClientINIVal(L"PEER", L"SHOP", CString(first[3].c_str()));
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", CString(first[4].c_str()));
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", CString(first[3].c_str()));
    }
    CVelServerUrlEx::LoadSettings();
    CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"0");
    EnsureApplication();
    if (!CDBAdapter::GetInstance()->StartUpDatabase()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 2;
    }
    int rc = 0;
    try {
        for (const auto& c : commands)
            if ((rc = PeerCommand(c)) != 0) break;
    } catch (CppSQLite3Exception& e) {
        std::fprintf(stderr, "database: %s\n", CString(e.errorMessage()).ToUtf8().c_str());
        rc = 3;
    }
    std::fflush(stdout);
    CDBAdapter::GetInstance()->CloseDB();
    return rc;
}
