// A shop's day of money played by a user through the funds windows:
// accounts opened and corrected in the card, transfers within and across
// currencies (one edited, one deleted), other income and expense (one
// deleted from the records list), money another module booked while the
// card was open, and the card saved over it. After
// each step every account's balance is the sum of its lines, and the
// accounts list's total, its summary panel and the records list's totals
// count the same lines, to the cent.
#include "AccTestFixture.h"

#include "AccExchangeDlg.h"
#include "AccRPListDlg.h"
#include "AccountEditDlg.h"
#include "AccountMgrDlg.h"
#include "RecPayEditDlg.h"
#include "RecPayListDlg.h"

#include <cmath>
#include <map>

namespace vel::testing {
namespace {

CString BalanceDay() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime()); }
double BalNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
// The number after the label of a totals text ("收入：12.50").
double BalAfter(const CString& s, const wchar_t* label) { return BalNum(s.Mid(CString(label).GetLength())); }

class BalanceTest : public AccWindowTest {
protected:
    void SetUp() override
    {
        AccWindowTest::SetUp();
        Exec(L"DELETE FROM T_Account");
        Exec(L"UPDATE T_Currency SET ExRate=6.5 WHERE CurName='美元'");
        WritePrivateProfileString(L"SYSCONFIG", L"MULTICURRENCY", L"1", (Folder() + L"/VelClient.ini").GetString());
    }
    // Each account's lines summed by the sign of their kind.
    std::map<int, double> Lines()
    {
        std::map<int, double> sums;
        CppSQLite3Query q = db().ExecQuery(L"SELECT AccountID,BillType,RecAmount,BalanceAmount FROM T_Receipts");
        for (; !q.eof(); q.nextRow()) {
            const int t = q.getIntField(1, 0);
            sums[q.getIntField(0, 0)] +=
                CAccountBLL::AccountSign(t) * CAccountBLL::LineAmount(t, q.getFloatField(2, 0), q.getFloatField(3, 0));
        }
        return sums;
    }
    // Today's income and expense of an account as the summary counts them.
    std::pair<double, double> TodayOf(int acc)
    {
        CString sql;
        sql.Format(L"SELECT printf('%%.2f',IFNULL(SUM(CASE WHEN BillType IN(1,3,5,9,10,11,12,17) THEN "
                   L"(CASE WHEN BillType=17 THEN -BalanceAmount ELSE RecAmount END) END),0))||'|'||"
                   L"printf('%%.2f',IFNULL(SUM(CASE WHEN BillType IN(2,4,6,18) THEN "
                   L"(CASE WHEN BillType=18 THEN -BalanceAmount ELSE RecAmount END) END),0)) FROM T_Receipts "
                   L"WHERE AccountID=%d AND RecDate='%s'",
                   acc, BalanceDay().GetString());
        const CString v = Scalar(sql.GetString());
        return {BalNum(v.Left(v.Find(L'|'))), BalNum(v.Mid(v.Find(L'|') + 1))};
    }
    void ExpectBalanced(const char* when)
    {
        SCOPED_TRACE(when);
        Show(m_list);
        const std::map<int, double> sums = Lines();
        m_list->LoadList();
        CVelListCtrl& l = m_list->List();
        double total = 0;
        for (int row = 0; row < l.GetItemCount(); ++row) {
            const int id = std::atoi(l.GetCellText(row, CAccountMgrDlg::COL_ID).ToUtf8().c_str());
            const double cur = Balance(id);
            const auto it = sums.find(id);
            EXPECT_NEAR(it == sums.end() ? 0 : it->second, cur, 0.005) << l.GetCellText(row, 1).ToUtf8();
            EXPECT_NEAR(cur, BalNum(l.GetCellText(row, CAccountMgrDlg::COL_CUR)), 0.005);
            total += cur;
            // The summary panel of the clicked account.
            ClickCell(l, row, CAccountMgrDlg::COL_NAME);
            const auto [in, out] = TodayOf(id);
            EXPECT_NEAR(in, BalNum(m_list->Summary().in1), 0.005) << id;
            EXPECT_NEAR(out, BalNum(m_list->Summary().out1), 0.005) << id;
        }
        EXPECT_NEAR(total, BalNum(l.GetSumText(CAccountMgrDlg::COL_CUR)), 0.005);
        // The records list of the day counts the same income and expense.
        Show(m_records);
        ClickButton(m_records, CRecPayListDlg::IDC_QUERY);
        EXPECT_NEAR(BalNum(Scalar((L"SELECT IFNULL(SUM(RecAmount),0) FROM T_Receipts WHERE BillType=5 AND RecDate='" + BalanceDay() +
                                L"'").GetString())),
                    BalAfter(m_records->List().GetSumText(CRecPayListDlg::COL_ITEM), L"收入："), 0.005);
        EXPECT_NEAR(BalNum(Scalar((L"SELECT IFNULL(SUM(RecAmount),0) FROM T_Receipts WHERE BillType=6 AND RecDate='" + BalanceDay() +
                                L"'").GetString())),
                    BalAfter(m_records->List().GetSumText(CRecPayListDlg::COL_DATE), L"支出："), 0.005);
    }
    // The host's tab strip shows one page at a time.
    void Show(CWnd* page)
    {
        for (CWnd* w : {static_cast<CWnd*>(m_card), static_cast<CWnd*>(m_list), static_cast<CWnd*>(m_records)})
            w->ShowWindow(w == page ? SW_SHOW : SW_HIDE);
        page->UpdateWindow();
        Pump();
    }
    // An account opened in the card; its new id.
    CString OpenAccount(const wchar_t* name, const wchar_t* opening, const wchar_t* currency = nullptr)
    {
        Show(m_card);
        ClickTool(m_card->ToolBar(), 101);
        Type(&m_card->Name(), name);
        Type(&m_card->InitAmount(), opening);
        if (currency) Pick(m_card->Currency(), currency);
        CVelToolTips::DestroyInstance();
        ClickTool(m_card->ToolBar(), CVelToolBar::ID_SAVE);
        EXPECT_EQ(CString(L"账户数据保存成功！"), ToolTipText()) << CString(name).ToUtf8();
        return m_card->AccID();
    }
    void Transfer(const CString& from, const CString& to, const wchar_t* amount, const CString& code = CString())
    {
        CAccExchangeDlg dlg(code, m_list);
        m_answers->Dialog([&](CDialog*) {
            Pump();
            if (code.IsEmpty()) {
                Pick(dlg.OutAccount(), from, 1);
                Pick(dlg.InAccount(), to, 1);
            }
            Type(&dlg.OutAmount(), amount);
            Click(dlg.Remark().GetSafeHwnd());
            Pump();
            ClickButton(&dlg, CAccExchangeDlg::IDC_OK);
            PumpUntil([&] { return dlg.Done(); });
        });
        EXPECT_EQ(IDOK, dlg.DoModal());
    }
    void Record(int income, const CString& acc, const wchar_t* amount)
    {
        CRecPayEditDlg dlg(income, CString(), acc, m_records);
        m_answers->Dialog([&](CDialog*) {
            Pump();
            Type(&dlg.Amount(), amount);
            ClickButton(&dlg, CRecPayEditDlg::IDC_SAVE);
        });
        dlg.DoModal();
        EXPECT_EQ(1, dlg.Saved());
    }
    CAccountEditDlg* m_card = nullptr;
    CAccountMgrDlg* m_list = nullptr;
    CRecPayListDlg* m_records = nullptr;
};

TEST_F(BalanceTest, EveryAccountIsTheSumOfItsLinesAfterADayInTheWindows)
{
    m_card = Open<CAccountEditDlg>(L"FXJZH01");
    m_list = Open<CAccountMgrDlg>(L"FZHGL01");
    m_records = Open<CRecPayListDlg>(L"FSZJL01");
    ASSERT_TRUE(m_card && m_list && m_records);
    for (CWnd* w : {static_cast<CWnd*>(m_card), static_cast<CWnd*>(m_list), static_cast<CWnd*>(m_records)})
        w->MoveWindow(0, 0, 830, 600);
    Pump();

    const CString cash = OpenAccount(L"现金", L"500"), bank = OpenAccount(L"银行", L"1000.10"),
                  usd = OpenAccount(L"美元户", L"200", L"美元");
    // The card's opening amount corrected, and a current amount typed.
    m_card->OnHostCommand(101, CAccPluginDlg::Arg(CString(L"FXJZH01")), 0, 0, CAccPluginDlg::Arg(bank));
    Show(m_card);
    Type(&m_card->CurAmount(), L"1100.35");
    ClickTool(m_card->ToolBar(), CVelToolBar::ID_SAVE);
    m_card->OnHostCommand(101, CAccPluginDlg::Arg(CString(L"FXJZH01")), 0, 0, CAccPluginDlg::Arg(cash));
    Pump();
    Type(&m_card->InitAmount(), L"450");
    ClickTool(m_card->ToolBar(), CVelToolBar::ID_SAVE);
    ExpectBalanced("accounts opened and corrected");

    Record(1, cash, L"300.25");
    Record(0, bank, L"80.50");
    Record(0, cash, L"-5");
    Record(1, usd, L"12.5");
    ExpectBalanced("other income and expense");

    Transfer(cash, bank, L"100");
    Transfer(usd, cash, L"10"); // 65 in
    const CString cross = Scalar(L"SELECT RecCode FROM T_Receipts WHERE BillType=14 ORDER BY ID DESC LIMIT 1");
    Transfer(CString(), CString(), L"20", cross); // edited: 130 in
    ExpectBalanced("transfers");

    // Money booked by another module (a sale receipt, a customer deposit)
    // while the card shows the bank.
    m_card->OnHostCommand(101, CAccPluginDlg::Arg(CString(L"FXJZH01")), 0, 0, CAccPluginDlg::Arg(bank));
    Pump();
    Exec((L"INSERT INTO T_Receipts(BillID,BillType,RecCode,RecAmount,BalanceAmount,RecDate,AccountID) VALUES "
          L"(0,1,'XS1',58.8,0,'" + BalanceDay() + L"'," + bank + L"),(0,17,'DJ1',0,-40,'" + BalanceDay() + L"'," + cash + L")")
             .GetString());
    Exec((L"UPDATE T_Account SET CurAmount=CurAmount+58.8 WHERE AccID=" + bank).GetString());
    Exec((L"UPDATE T_Account SET CurAmount=CurAmount+40 WHERE AccID=" + cash).GetString());
    ExpectBalanced("money of other modules");
    // The card, still showing the amounts it read, saves a new bank name:
    // that is all the user changed, so no amount is booked.
    Show(m_card);
    const CString adjustments = L"SELECT COUNT(*) FROM T_Receipts WHERE BillType IN(7,8) AND AccountID=" + bank;
    const int before = Count(adjustments.GetString());
    Type(&m_card->Bank(), L"工商银行");
    CVelToolTips::DestroyInstance();
    ClickTool(m_card->ToolBar(), CVelToolBar::ID_SAVE);
    EXPECT_EQ(CString(L"账户数据保存成功！"), ToolTipText());
    EXPECT_EQ(before, Count(adjustments.GetString()));
    ExpectBalanced("the card saved over money booked while it was open");

    // Deletions from the lists: an expense, and the first transfer from the
    // bank's movements.
    Show(m_records);
    const int row = AccWindowTest::Row(m_records->List(), CRecPayListDlg::COL_AMOUNT, L"80.50");
    ASSERT_GE(row, 0);
    m_answers->ShowMessageBox(1);
    ClickCell(m_records->List(), row, CRecPayListDlg::COL_DELETE);
    m_card->OnHostCommand(101, CAccPluginDlg::Arg(CString(L"FXJZH01")), 0, 0, CAccPluginDlg::Arg(bank));
    Show(m_card);
    const int in = AccWindowTest::Row(m_card->Movements().List(), CAccRPListDlg::COL_KIND, L"账户转入");
    ASSERT_GE(in, 0);
    m_answers->Dialog([&](CDialog* d) {
        Pump();
        m_answers->ShowMessageBox(1);
        ClickButton(d, CAccExchangeDlg::IDC_DELETE);
        PumpUntil([&] { return dynamic_cast<CAccExchangeDlg*>(d)->Done(); });
    });
    ClickCell(m_card->Movements().List(), in, CAccRPListDlg::COL_LINK);
    ExpectBalanced("deletions");

    // The day's end: the figures a user reads. The cash's opening amount
    // went down to 450 while its current amount stayed as shown, 500.
    EXPECT_NEAR(500 + 300.25 + 5 + 130 + 40, Balance(std::atoi(cash.ToUtf8().c_str())), 0.005);
    EXPECT_NEAR(1100.35 + 58.8, Balance(std::atoi(bank.ToUtf8().c_str())), 0.005);
    EXPECT_NEAR(200 + 12.5 - 20, Balance(std::atoi(usd.ToUtf8().c_str())), 0.005);
}

} // namespace
} // namespace vel::testing
