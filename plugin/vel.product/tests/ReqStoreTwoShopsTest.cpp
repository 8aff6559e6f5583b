// Two shops, each in its own process and program folder, against one
// stand-in of the mobile service: 总店 (a second run of this program) sends a
// stock bill through the editor; 东区 (this run) reads it, signs one line
// with another count and refuses the other; 总店 reads the refusal and
// confirms it. The two wait for each other through marker files.
#include "ProdTestFixture.h"

#include "DBAdapter.h"
#include "ProdReqStoreBillDlg.h"
#include "ProdReqStoreConfrimDlg.h"
#include "ProdReqStoreListDlg.h"
#include "StandInServer.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::testing {
namespace {

// The parent passes the service's port and the marker folder to the child in these two variables.
// The port variable also decides which side a process plays: SendingShopChild skips unless both
// are set, and the parent test skips when the port is set.
const char kPeerPort[] = "VEL_XFER_PEER_PORT";
const char kPeerDir[] = "VEL_XFER_PEER_DIR";

class ReqStoreTwoShopsTest : public ProdPictureTest {
protected:
    // Points this shop at the service and names it.
    void BecomeShop(int port, const wchar_t* name)
    {
        // Host and port are written before LoadSettings, so that it can pick them up.
        CString p;
        p.Format(L"%d", port);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", p);
        CVelServerUrlEx::LoadSettings();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", name);
        m_main->m_strCloudUser = L"boss";
        m_main->m_strCloudPsw = L"pw";
        m_db->SaveSysSetting(L"SHOPLIST", L"总店|东区|");
        m_db->SaveSysSetting(L"ReqStorePrice", L"0");
        AddTransferCatalogue();
    }
    // Waits for the other side's marker, pumping this side's windows.
    static bool WaitFor(const std::string& path, int seconds)
    {
        // Only the existence of the file counts, not its content, so a side must finish everything
        // the other relies on before it calls Mark. Gives false once the time is up.
        return PumpUntil([&] { return std::filesystem::exists(path); }, seconds * 1000);
    }
    // The temporary stream is closed at the end of the statement. It does not create the folder,
    // which must already be there.
    static void Mark(const std::string& path) { std::ofstream(path) << "1"; }
    CProdReqStoreListDlg* OpenList()
    {
        // The plugin pointer and function code are set before Create, so that they are in place
        // while the dialog initialises.
        m_list = std::make_unique<CProdReqStoreListDlg>(&m_host);
        m_list->m_pPluginMain = m_main.get();
        m_list->m_strFuncCode = L"FDBDLB";
        EXPECT_TRUE(m_list->Create(CProdReqStoreListDlg::IDD, &m_host));
        m_list->MoveWindow(0, 0, 1150, 700);
        m_list->ShowWindow(SW_SHOW);
        EXPECT_TRUE(PumpUntilSettled(m_list->m_hWnd));
        return m_list.get();
    }
    void ClickCell(CVelListCtrlBase& list, int row, int col)
    {
        CRect rc;
        list.GetSubItemRect(row, col, LVIR_BOUNDS, rc);
        // Clicks 12 pixels in from the left edge, or at the middle of a cell narrower than 24: a
        // width of 16 gives 8.
        Click(list.m_hWnd, POINT{rc.left + std::min(12, rc.Width() / 2), rc.CenterPoint().y});
    }
    // "读取最新调拨单" and yes to applying what it found.
    void ReadLatest()
    {
        // The answer is scripted first, because SendMessage returns only after the command has
        // been handled, question included.
        m_answers.ShowMessageBox(1);
        m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreListDlg::TOOL_CHECK, 0);
        Pump();
        EXPECT_EQ(L"调拨单有更新，是否立刻更新？", m_answers.MessageTexts().back().str());
        EXPECT_EQ(L"调拨单更新成功,请及时处理相关状态的单据！", LastNotice());
    }
    // The action runs inside the dialog that the click opens, so the handler is registered before
    // the click. A failed ASSERT in the action leaves only the action; the dialog is still closed
    // and the calling test goes on.
    void OpenFirstRow(const std::function<void(CProdReqStoreConfrimDlg&)>& action)
    {
        ASSERT_EQ(1, m_list->List().GetItemCount());
        m_answers.Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CProdReqStoreConfrimDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(PumpUntilSettled(d->m_hWnd));
            action(*dlg);
            // An action that pressed IDC_DONE may have the dialog closing already; otherwise it is
            // cancelled here so that it does not stay open.
            if (!Closing(dlg)) dlg->Close(IDCANCEL);
        });
        ClickCell(m_list->List(), 0, CProdReqStoreListDlg::COL_OPEN);
        Pump();
    }
    void TearDown() override
    {
        // Windows go before the objects that own them, and both before the base fixture is torn
        // down. The bill may be gone already, since the sending test destroys its window itself.
        if (m_bill && m_bill->IsWindow()) m_bill->DestroyWindow();
        if (m_list && m_list->IsWindow()) m_list->DestroyWindow();
        m_bill.reset();
        m_list.reset();
        ProdPictureTest::TearDown();
    }

    std::unique_ptr<CProdReqStoreBillDlg> m_bill;
    std::unique_ptr<CProdReqStoreListDlg> m_list;
    ScriptedAnswers m_answers;
};

// 总店's side: runs only as the child of the test below.
TEST_F(ReqStoreTwoShopsTest, SendingShopChild)
{
    const char* port = std::getenv(kPeerPort);
    const char* dir = std::getenv(kPeerDir);
    if (!port || !dir) GTEST_SKIP() << "run by ShopsSendReceiveAndConfirmInTheirOwnProcesses";
    BecomeShop(std::atoi(port), L"总店");
    // A new stock bill as the list opens it: two products, to 东区.
    m_bill = std::make_unique<CProdReqStoreBillDlg>(&m_host);
    m_bill->m_pPluginMain = m_main.get();
    m_bill->m_strFuncCode = L"FDBDMX";
    ASSERT_TRUE(m_bill->Create(CProdReqStoreBillDlg::IDD, &m_host));
    m_bill->MoveWindow(0, 0, 1150, 700);
    m_bill->ShowWindow(SW_SHOW);
    // Named variables keep the text behind the raw pointers alive for the whole call.
    const CString code = L"FDBDMX", empty;
    m_bill->OnHostCommand(101, reinterpret_cast<INT_PTR>(code.GetString()), reinterpret_cast<INT_PTR>(empty.GetString()),
                          0, 0);
    // The bill sends 4 of P1 and 2 of P2, the next to last field of each record.
    const CString lines = L"6901|毛巾|6901|个|5||||P1|毛巾类|6901|8|6|4|1~6902|牙刷|6902|个|0||||P2|日用|6902|3|0|2|1~";
    m_bill->SendMessage(CProdReqStoreBillDlg::MSG_LINES, reinterpret_cast<WPARAM>(lines.GetString()), 0);
    ASSERT_EQ(2, m_bill->RowCount());
    const CString shop = L"|东区|||";
    m_bill->Shops().SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(shop.GetString()), 1);
    ASSERT_TRUE(PumpUntilSettled(m_bill->m_hWnd));
    m_answers.ShowMessageBox(1);
    Click(m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_SEND)->m_hWnd);
    Pump();
    ASSERT_EQ(L"调往[东区]的单据已经调出成功！", m_answers.MessageTexts().back().str());
    // The catalogue starts with 10 and 20, so sending leaves 10 - 4 = 6 and 20 - 2 = 18.
    EXPECT_DOUBLE_EQ(6, ProdStock(L"P1"));
    EXPECT_DOUBLE_EQ(18, ProdStock(L"P2"));
    m_bill->DestroyWindow();
    // Releases the parent, which waits for this file before it opens its list. An ASSERT that
    // fails earlier leaves no marker, and the parent's wait then runs out.
    Mark(std::string(dir) + "/sent");

    ASSERT_TRUE(WaitFor(std::string(dir) + "/received", 180));
    OpenList();
    ReadLatest();
    EXPECT_EQ(L"确认", m_list->CellText(0, CProdReqStoreListDlg::COL_OPEN).str());
    OpenFirstRow([&](CProdReqStoreConfrimDlg& d) {
        ASSERT_EQ(2, d.List().GetItemCount());
        for (int r = 0; r < 2; ++r) {
            // The refused line is found by its cell text, so the order of the rows does not
            // matter.
            if (d.List().GetItemText(r, CProdReqStoreConfrimDlg::COL_SIGN) != L"确认") continue;
            EXPECT_EQ(L"P2", d.List().GetItemText(r, CProdReqStoreConfrimDlg::COL_PROD).str());
            ClickCell(d.List(), r, CProdReqStoreConfrimDlg::COL_SIGN);
        }
        m_answers.ShowMessageBox(1);
        Click(d.GetDlgItem(CProdReqStoreConfrimDlg::IDC_DONE)->m_hWnd);
        EXPECT_EQ(L"调拨单处理成功！", m_answers.MessageTexts().back().str());
    });
    EXPECT_EQ(L"5", Scalar(L"SELECT Status FROM T_ReqStore").str());
    // The refused brushes came back; the signed towels stay out.
    EXPECT_DOUBLE_EQ(6, ProdStock(L"P1"));
    // 18 + 2 refused = 20. P1 stays at 6 although only three of the four were signed for: the
    // missing one is not booked back here.
    EXPECT_DOUBLE_EQ(20, ProdStock(L"P2"));
    EXPECT_FALSE(Packets("STOCKCHANGE").empty());
}

TEST_F(ReqStoreTwoShopsTest, ShopsSendReceiveAndConfirmInTheirOwnProcesses)
{
    if (std::getenv(kPeerPort)) GTEST_SKIP() << "the child runs the other side";
    StandInServer server;
    server.SetTransferAccount("boss", "pw", {"总店", "东区"});
    BecomeShop(server.Port(), L"东区");
    const std::string dir = Path("peer");
    // Made before the fork, because neither side creates it when writing a marker.
    std::filesystem::create_directories(dir);

    char self[4096] = {};
    // readlink adds no terminator; the zeroed buffer and the size less one guarantee it.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        // Drops the GoogleTest settings of this run, such as a report file or sharding, which
        // would otherwise apply to the child too.
        if (v.rfind("GTEST_", 0) != 0) env.push_back(v);
    }
    env.push_back(std::string(kPeerPort) + "=" + std::to_string(server.Port()));
    env.push_back(std::string(kPeerDir) + "=" + dir);
    std::vector<std::string> args = {self, "--gtest_filter=ReqStoreTwoShopsTest.SendingShopChild"};
    // These arrays point into the strings of args and env, so neither may change from here until
    // execve. Both must end in a null pointer.
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string out = Path("child.out");
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(outFd, 0);
    // Everything is made before the fork: the child only runs the program again.
    const pid_t child = ::fork();
    // Between fork and execve only plain system calls are made, since a lock held by another
    // thread would stay locked in the child. If execve fails, _exit ends the copy without running
    // the parent's cleanup, and reap reports 127.
    if (child == 0) {
        ::dup2(outFd, 1);
        ::dup2(outFd, 2);
        ::execve(self, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outFd);
    ASSERT_GT(child, 0);
    auto childLog = [&] {
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // waitpid with WNOHANG gives 0 while the child runs, so any other result ends the wait. A
    // child that is late is killed and then collected with a blocking call. The result is the exit
    // code, or -1 for a timeout or a death by signal.
    auto reap = [&](int seconds) {
        int status = -1;
        if (!PumpUntil([&] { return ::waitpid(child, &status, WNOHANG) != 0; }, seconds * 1000)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    if (!WaitFor(dir + "/sent", 180)) {
        // Ends the child first, so that the log quoted below is complete.
        reap(1);
        FAIL() << "总店 sent nothing:\n" << childLog();
    }

    // 东区: read, sign the towels with three of four (a remark says why),
    // refuse the brushes, confirm.
    OpenList();
    ReadLatest();
    EXPECT_EQ(L"签收", m_list->CellText(0, CProdReqStoreListDlg::COL_OPEN).str());
    // Taken after the bill is read and before it is signed, so the later differences come from the
    // signing alone.
    const double towels = ProdStock(L"P1"), brushes = ProdStock(L"P2");
    OpenFirstRow([&](CProdReqStoreConfrimDlg& d) {
        using C = CProdReqStoreConfrimDlg;
        ASSERT_EQ(2, d.List().GetItemCount());
        // The towels may be in either row; with two rows the brushes are in 1 - towel.
        const int towel = d.List().GetItemText(0, C::COL_PROD) == L"P1" ? 0 : 1;
        ClickCell(d.List(), towel, C::COL_SIGN);
        ClickCell(d.List(), towel, C::COL_REC);
        ASSERT_TRUE(d.CountEdit().IsWindowVisible());
        Type(&d.CountEdit(), L"3");
        ClickCell(d.List(), 1 - towel, C::COL_REFUSE);
        // This first attempt must be turned down: 3 differs from the 4 sent and there is no remark
        // yet. The dialog stays open, and its notice counts rows from 1, so row 0 is named as 1.
        Click(d.GetDlgItem(C::IDC_DONE)->m_hWnd);
        EXPECT_EQ(L"第" + std::to_wstring(towel + 1) + L"行出库数量和签收数量不一致，请填写签收备注说明！", LastNotice());
        ClickCell(d.List(), towel, C::COL_REMARK);
        Type(&d.RemarkEdit(), L"少一条");
        m_answers.ShowMessageBox(1);
        Click(d.GetDlgItem(C::IDC_DONE)->m_hWnd);
        EXPECT_EQ(L"调拨单处理成功！", m_answers.MessageTexts().back().str());
    });
    EXPECT_EQ(L"4", Scalar(L"SELECT Status FROM T_ReqStore").str());
    // Stock grows by the 3 signed for, not the 4 sent, and the refused brushes add nothing.
    EXPECT_DOUBLE_EQ(towels + 3, ProdStock(L"P1"));
    EXPECT_DOUBLE_EQ(brushes, ProdStock(L"P2"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='调拨入库' AND ProdID='P1'"));
    Mark(dir + "/received");

    // GoogleTest exits with 0 only if no check failed. A skipped test would give 0 too, but the
    // "sent" marker has already shown that the child did its part.
    const int rc = reap(180);
    EXPECT_EQ(0, rc) << childLog();
    // The service saw the bill sent, refused in part, and the refusal confirmed.
    std::vector<std::string> statuses;
    for (const auto& f : server.TransferFiles("boss")) statuses.push_back(f.fileStatus);
    // The comparison covers order and number as well: one file for each step, with 4 and 5
    // matching the Status each shop stored.
    EXPECT_EQ((std::vector<std::string>{"1", "4", "5"}), statuses);
}

} // namespace
} // namespace vel::testing
