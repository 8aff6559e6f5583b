// The sale-bill period lock: locking, refusing the same moment twice,
// removing a lock with every later one, and the summary printed.
#include "CardTestFixture.h"

#include "cards/VelMonthBalanceDlg.h"
#include "PrintHost.h"
#include "VelReport.h"

#include <QDir>
#include <cstdio>

namespace vel::testing {
namespace {

// Drives the lock dialog and its summary dialog against database rows and checks the list, the
// tips, the tables and the files written. Run registers the test's action before the modal loop
// starts, and the action then works on the open dialog through LockAt or sent messages. The last
// test also takes the main window's part: it checks the print request that the summary dialog
// posted, prints the report itself and reads the PDF text back.
class PeriodLockTest : public CardWindowTest {
protected:
    // Runs the lock dialog, lets the action work in it, then closes it.
    void Run(const std::function<void(CVelMonthBalanceDlg&)>& action)
    {
        CVelMonthBalanceDlg dlg(&m_content);
        // Must be registered before DoModal, which does not return until EndDialog is called; the
        // action therefore runs inside the modal loop.
        m_answers->Dialog([&](CDialog*) {
            action(dlg);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    // Always locks at noon, so two calls with the same date name the same moment. The command is
    // sent, not posted, so its tip and list changes can be checked as soon as this returns.
    void LockAt(CVelMonthBalanceDlg& dlg, int y, int m, int d, const wchar_t* remark = L"")
    {
        dlg.Date().SetTime(COleDateTime(y, m, d, 12, 0, 0));
        dlg.GetDlgItem(CVelMonthBalanceDlg::IDC_REMARK)->SetWindowText(remark);
        dlg.SendMessage(WM_COMMAND, CVelMonthBalanceDlg::IDC_LOCK, 0);
    }
    // Counts the entries of Files() whose text holds MONTHBAL; each match adds 1 through the bool.
    int MonthBalPackets()
    {
        int n = 0;
        for (const std::string& f : Files()) n += f.find("MONTHBAL") != std::string::npos;
        return n;
    }
};

TEST_F(PeriodLockTest, LocksMoveForwardAndRemovingOneRemovesTheLaterOnes)
{
    // Money received in May by one user into cash and bank.
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,DiscountAmount,OweAmount,CreateDate) "
         L"VALUES (1,'XS1','2026-05-02','C1','甲',100,40,'2026-05-02 09:00:00')");
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,UserID,UserName,RecAmount,CreateDate) VALUES ('R1',1,1,'店长',60,'2026-05-02 09:00:00')");
    // The receipt of 60 is split into 50 on account 1 and 10 on account 2, which the lock list
    // must show apart as cash and other.
    Exec(L"INSERT INTO T_Receipts(RecCode,BillID,BillType,AccountID,AccountName,RecAmount,CreateDate) VALUES "
         L"('R1',1,1,1,'现金',50,'2026-05-02 09:00:00'),('R1',1,1,2,'银行',10,'2026-05-02 09:00:00')");
    Run([&](CVelMonthBalanceDlg& dlg) {
        EXPECT_EQ(CString(L"销售单锁定"), vel::cards::WndText(&dlg));
        EXPECT_EQ(0, dlg.List().GetItemCount());
        LockAt(dlg, 2026, 5, 1, L"五月");
        EXPECT_EQ(CString(L"设置锁定成功！"), Tip());
        // The money came in on 2 May, after the first lock and before this one, so the amounts are
        // expected on this lock's row.
        LockAt(dlg, 2026, 6, 1, L"六月");
        ASSERT_EQ(2, dlg.List().GetItemCount());
        EXPECT_EQ(CString(L"2026-06-01 12:00:00"), dlg.List().GetItemText(1, CVelMonthBalanceDlg::COL_DATE));
        EXPECT_EQ(CString(L"50.00"), dlg.List().GetItemText(1, CVelMonthBalanceDlg::COL_CASH));
        EXPECT_EQ(CString(L"10.00"), dlg.List().GetItemText(1, CVelMonthBalanceDlg::COL_OTHER));
        // The same moment again is refused and nothing is written.
        LockAt(dlg, 2026, 6, 1);
        EXPECT_EQ(CString(L"该期间已锁定！"), Tip());
        EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_MonthBalance WHERE BillType=1"));
        // Two locks gave two packets; the refused third attempt added none.
        EXPECT_EQ(2, MonthBalPackets());
        Picture(dlg.GetSafeHwnd(), "customer_period_lock.png");
        // Removing the earlier lock asks; no keeps both, yes removes both with their summaries.
        for (int answer : {2, 1}) {
            // Answer 2 comes first and must leave both locks, so that row 0, the May lock, is
            // still there for the second click. Answer 1 then removes May and the later June lock
            // together.
            m_answers->ShowMessageBox(answer);
            dlg.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CVelMonthBalanceDlg::COL_UNLOCK);
        }
        EXPECT_EQ(CString(L"解除锁定成功！"), Tip());
        EXPECT_EQ(0, dlg.List().GetItemCount());
    });
    ASSERT_EQ(2u, m_answers->MessageTexts().size());
    // Find returns 0 when the message begins with this text, so a match further in would fail.
    EXPECT_EQ(0, m_answers->MessageTexts()[0].Find(L"你解除锁定的日期不是最后一次锁定日期"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_MonthBalance"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_MonthBalanceAmount"));
    // Two packets from locking and one more from the removal: taking away two locks at once writes
    // a single packet, and the declined removal writes none.
    EXPECT_EQ(3, MonthBalPackets());
}

TEST_F(PeriodLockTest, RemovingTheLatestLockAsksNothingAndNeedsTheRight)
{
    Run([&](CVelMonthBalanceDlg& dlg) {
        LockAt(dlg, 2026, 3, 1);
        LockAt(dlg, 2026, 4, 1);
        SetValue(L"_ISADMIN", L"0");
        // Row 1 is the April lock, the latest one. Without the admin value the click must end in
        // the refusal tip; the same click is repeated below with the value restored.
        dlg.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 1, CVelMonthBalanceDlg::COL_UNLOCK);
        EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), Tip());
        SetValue(L"_ISADMIN", L"1");
        dlg.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 1, CVelMonthBalanceDlg::COL_UNLOCK);
        EXPECT_EQ(1, dlg.List().GetItemCount());
        // The picker starts after the latest remaining lock.
        EXPECT_EQ(COleDateTime(2026, 3, 1, 12, 0, 0), dlg.LatestLock());
    });
    // Removing the latest lock takes no other lock with it, so neither click may bring up a
    // question.
    EXPECT_TRUE(m_answers->MessageTexts().empty());
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_MonthBalance"));
}

TEST_F(PeriodLockTest, TheSummaryShowsAndPrintsThroughTheReportEngine)
{
    // Two users' rows of one balance. The period's figures (sales 300, owed 40) are repeated on
    // both rows, while Amount1 and Amount2 belong to the user.
    Exec(L"INSERT INTO T_MonthBalanceAmount(BalID,BalDate,TotalSaleAmt,SaleAmt,Amount1,Amount2,UserName,ItemRemark,"
         L"TotalOweAmt,OweAmt,GetAmt) VALUES "
         L"('B1','2026-05-01 12:00:00',900,300,50,10,'店长','现金:50.00 银行:10.00 ',200,40,60),"
         L"('B1','2026-05-01 12:00:00',900,300,20,0,'收银员','现金:20.00 ',200,40,60)");
    CVelMonthBalAmt dlg(&m_content);
    dlg.SetBalID(L"B1");
    m_answers->Dialog([&](CDialog*) {
        EXPECT_EQ(CString(L"锁定结算信息"), vel::cards::WndText(&dlg));
        EXPECT_EQ(2, dlg.List().GetItemCount());
        EXPECT_EQ(CString(L"300.00"), dlg.Value(1));
        EXPECT_EQ(CString(L"40.00"), dlg.Value(3));
        // User amounts are added up, 50 + 20 = 70 here and 10 + 0 = 10 below, but the repeated
        // period figures count once: sales stay 300, not 600.
        EXPECT_EQ(CString(L"70.00"), dlg.Value(4));
        EXPECT_EQ(CString(L"10.00"), dlg.Value(5));
        EXPECT_FALSE(dlg.GetDlgItem(CVelMonthBalAmt::IDC_FIRST_VALUE)->IsWindowVisible());
        dlg.SendMessage(WM_COMMAND, CVelMonthBalAmt::IDC_PRINT, 0);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_FALSE(m_mainRec.messages.empty());
    // The dialog does not print by itself; it sends the main window this message with the report's
    // name.
    EXPECT_EQ(5031u, m_mainRec.messages.back().message);
    EXPECT_EQ(L"锁定结算", m_mainRec.messages.back().text);
    // As the main window prints it: into a PDF that holds the users and amounts.
    CopyReport("锁定结算");
    CUtil::SetVelClientINIVal(L"PRINTER", L"锁定结算", vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", L"锁定结算_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"锁定结算_Orientation", L"1");
    // The report list is loaded after the report has been copied in and the printer settings
    // written.
    ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"锁定结算", 1);
    const QStringList pdfs = QDir(QString::fromStdString(Path("Print"))).entryList({QStringLiteral("锁定结算_*.pdf")}, QDir::Files);
    ASSERT_EQ(1, pdfs.size());
    std::string text;
    // The final dash sends pdftotext's output to the pipe. If the pipe cannot be opened, text
    // stays empty and the searches below fail.
    if (FILE* p = ::popen(("pdftotext -layout '" + Path("Print/" + pdfs[0].toStdString()) + "' -").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
    }
    EXPECT_NE(std::string::npos, text.find("收银员")) << text;
    EXPECT_NE(std::string::npos, text.find("店长")) << text;
    CPrintHost::DestroyInstance();
    // Without summary rows nothing prints.
    CVelMonthBalAmt empty(&m_content);
    // No rows carry this ID, so the sum is 0.00 and the print command must answer with the error
    // tip.
    empty.SetBalID(L"none");
    m_answers->Dialog([&](CDialog*) {
        EXPECT_EQ(CString(L"0.00"), empty.Value(4));
        empty.SendMessage(WM_COMMAND, CVelMonthBalAmt::IDC_PRINT, 0);
        EXPECT_EQ(CString(L"数据错误，无法打印！"), Tip());
        empty.EndDialog(IDCANCEL);
    });
    empty.DoModal();
}

} // namespace
} // namespace vel::testing
