// The card window's operations tab driven as a clerk drives it: uses,
// top-ups and returns with their money, points, tickets, packets and upload
// requests; loss, stop and their reversals behind the card's password.
#include "VipCardFixture.h"

#include "MobServiceStandIn.h"

#include <cmath>

namespace vel::testing {
namespace {

class VipCardOptTest : public VipCardWindowTest {
protected:
    void SetUp() override
    {
        VipCardWindowTest::SetUp();
        StartServer();
    }
    // Clears a number edit and types into it, then leaves it for the remark.
    void Type(CVipCardOptDlg& page, UINT id, const wchar_t* text)
    {
        CWnd* edit = page.GetDlgItem(id);
        ASSERT_NE(nullptr, edit);
        // Emptied by code first, so the typed characters do not join the old value.
        edit->SetWindowText(L"");
        Click(edit->GetSafeHwnd());
        TypeText(edit->GetSafeHwnd(), text);
        // Says outright that the edit was left, so that the checks after Type see the tab in that
        // state wherever the focus is.
        page.SendMessage(CVipCardOptDlg::MSG_EDIT_LEFT, id, 0);
        Pump();
    }
    // Presses "结算" after scripting the answers to its questions.
    void Settle(CVipCardOptDlg& page, std::initializer_list<int> answers = {1})
    {
        // The answers are used in order, one per question: 1 is OK, 2 is Cancel. An empty list is
        // for an operation that is refused before it asks.
        for (int a : answers) m_answers->ShowMessageBox(a);
        ClickCtl(page, CVipCardOptDlg::IDC_SETTLE);
    }
    // Reads the balance from the database and not from the window. An empty text gives 0.
    double Leave(const CString& id) { return std::wcstod(Card(L"LeaveAmount", id), nullptr); }
    CString LastQuestion() { return m_answers->MessageTexts().empty() ? CString() : m_answers->MessageTexts().back(); }
};

// Takes one card through a use, a top-up and a return. The steps build on each other: the balance
// runs 120, 96, 306 and 0, and the accounts are checked after each step.
TEST_F(VipCardOptTest, UseTopUpAndReturnOfAStoredValueCardKeepTheMoneyInStep)
{
    // Gives one point per yuan received, which the score sums below rely on.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
    const CString id = Issue(L"8801", 1024, 100, 20, Today(), Today(30));
    CVipCardDlg& w = OpenCard();
    Read(w, L"8801");
    CVipCardOptDlg& page = w.Operations();
    // Packets and messages from setting up are dropped, so the counts below start with the first
    // use.
    ClearPackets();
    m_mainRec.messages.clear();
    ExpectAccountsInStep();

    // A use of 30 at 80 %: the card pays what the discount leaves.
    EXPECT_EQ(page.Selected(), CVipCardOptDlg::IDC_USE);
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_DISCOUNT), L"100.00");
    Type(page, CVipCardOptDlg::IDC_USE_VALUE, L"30");
    Type(page, CVipCardOptDlg::IDC_DISCOUNT, L"80");
    // 30 * 0.8 = 24.
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_GET), L"24.00");
    Settle(page);
    EXPECT_EQ(LastQuestion(), L"卡号[8801] \r\n本次消费[24.00]元，确定吗？");
    // 100 paid and 20 free make 120 at the start, less 24.
    EXPECT_DOUBLE_EQ(Leave(id), 96);
    // The record keeps what the card lost (24), the price before the discount (30) and what was
    // charged (24).
    EXPECT_EQ(Scalar(L"SELECT OptType||'|'||printf('%g|%g|%g',AddAmount,BillAmount,GetAmount)||'|'||IsTongji FROM "
                     L"T_VipCardOptList WHERE OptType=1"),
              L"1|24|30|24|1");
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='会员卡' AND OperateRemark LIKE '卡号[8801]%本次消费[24.00]元%'"));
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_LEAVE), L"96.00");
    EXPECT_EQ(OptPackets(), 1);
    EXPECT_EQ(UploadRequests(), 1);
    EXPECT_EQ(Printed(5031), std::vector<std::wstring>{L"会员卡消费"});
    ExpectAccountsInStep();

    // A top-up from the card product: its money is a receipt on the cash
    // account, as no cashier account is bound to bank cards.
    ClickCtl(page, CVipCardOptDlg::IDC_TOPUP);
    ClickCtl(page, CVipCardOptDlg::IDC_BANK);
    EXPECT_EQ(page.LastMessage(), L"您未设置刷卡绑定账户，请到资金->账户列表->详情设置！");
    // The choice of bank card is taken back and cash is selected again, so the top-up can go on.
    EXPECT_TRUE(page.GetDlgItem(CVipCardOptDlg::IDC_CASH)->SendMessage(BM_GETCHECK));
    EXPECT_EQ(page.KindSelector().GetItemCount(), 1);
    // The product adds 200 to the card for a price of 100; the two must not be mixed up in the
    // checks below.
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_ADD), L"200.00");
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_AMOUNT), L"100.00");
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_GET), L"100.00");
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_ADD_LABEL), L"充值金额");
    Type(page, CVipCardOptDlg::IDC_FREE, L"10");
    Settle(page);
    EXPECT_EQ(LastQuestion(), L"卡号[8801] \r\n本次充值[200.00]元，赠送[10.00]元，确定吗？");
    // 96 + 200 + 10 = 306: the free amount counts towards the balance.
    EXPECT_DOUBLE_EQ(Leave(id), 306);
    const CString topUp = Scalar(L"SELECT OptID FROM T_VipCardOptList WHERE OptType=2");
    // The receipt is over the 100 received, not the 200 added, and refers to the operation through
    // BillCode.
    EXPECT_EQ(Scalar(L"SELECT BillType||'|'||printf('%g',RecAmount)||'|'||substr(RecCode,1,3)||'|'||ProjectName||'|'||"
                     L"AccountID FROM T_Receipts WHERE BillCode='" + topUp + L"'"),
              L"5|100|SKD|充值收入|1");
    EXPECT_EQ(Scalar(L"SELECT printf('%g',SUM(Score)) FROM T_VipMemberScore WHERE ScoreType=4 AND CompanyName='张三'"), L"100");
    // Ten years from the day the card's validity runs out.
    EXPECT_EQ(Card(L"EndDate", id), CString(std::to_wstring(std::wcstol(Today(30).Left(4), nullptr, 10) + 10).c_str()) + Today(30).Mid(4));
    EXPECT_EQ(Printed(5031).back(), L"会员卡充值");
    ExpectAccountsInStep();

    // The return proposes the whole balance and pays it back.
    ClickCtl(page, CVipCardOptDlg::IDC_RETURN);
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_ADD_LABEL), L"退卡金额");
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_ADD), L"306.00");
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_GET), L"306.00");
    // Overwrites the proposal, so less is paid out than the card holds.
    Type(page, CVipCardOptDlg::IDC_GET, L"50");
    Settle(page);
    EXPECT_EQ(LastQuestion(), L"卡号[8801] \r\n本次退卡[-50.00]元，确定吗？");
    EXPECT_EQ(Card(L"Status", id), L"2");
    // The card is emptied although 50 of its 306 were paid back.
    EXPECT_DOUBLE_EQ(Leave(id), 0);
    const CString ret = Scalar(L"SELECT OptID FROM T_VipCardOptList WHERE OptType=3");
    // The question shows -50, but the payment is stored as a positive 50; type 6 and the FKD code
    // mark it as money going out. The score below falls from 100 to 50.
    EXPECT_EQ(Scalar(L"SELECT BillType||'|'||printf('%g',RecAmount)||'|'||substr(RecCode,1,3)||'|'||ProjectName FROM "
                     L"T_Receipts WHERE BillCode='" + ret + L"'"),
              L"6|50|FKD|退卡支出");
    // A return books negative points.
    EXPECT_EQ(Scalar(L"SELECT printf('%g',SUM(Score)) FROM T_VipMemberScore WHERE ScoreType=4 AND CompanyName='张三'"), L"50");
    // One each for the use, the top-up and the return.
    EXPECT_EQ(OptPackets(), 3);
    EXPECT_EQ(UploadRequests(), 3);
    EXPECT_EQ(Printed(5031).back(), L"会员卡退卡");
    ExpectAccountsInStep();
    // The mobile service is told to forget the returned card.
    w.Server().WaitForThreads();
    // One request in the whole test, so the use and the top-up sent none.
    EXPECT_EQ(server->Count("/velhubMob/intf_updateVipcard"), 1);
    // A returned card takes nothing more.
    Read(w, L"8801");
    EXPECT_EQ(w.CardID(), L"");
}

// Card 8801 counts uses (256), card 8802 runs for a period (512). Both go through the same tab,
// which changes its fields with the card that is read.
TEST_F(VipCardOptTest, CountAndPeriodCardUsesAndTheirChecks)
{
    const CString count = Issue(L"8801", 256, 10, 0, Today(), Today(30));
    const CString period = Issue(L"8802", 512, 30, 0, Today(), Today(30));
    CVipCardDlg& w = OpenCard();
    Read(w, L"8801");
    CVipCardOptDlg& page = w.Operations();
    // Whole uses; a free use counts nothing off the card.
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_USE_VALUE), L"1");
    EXPECT_TRUE(page.FreeUse().IsWindowVisible());
    Type(page, CVipCardOptDlg::IDC_USE_VALUE, L"2");
    Click(page.FreeUse().GetSafeHwnd());
    Pump();
    ASSERT_TRUE(page.FreeUse().GetCheck());
    Settle(page);
    EXPECT_EQ(LastQuestion(), L"卡号[8801] \r\n本次消费[2]次，本次免单，确定吗？");
    EXPECT_EQ(Leave(count), 10);
    // A free use is still stored as a record, but with IsTongji 0.
    EXPECT_EQ(Scalar(L"SELECT IsTongji FROM T_VipCardOptList WHERE CardID='" + count + L"' AND OptType=1"), L"0");
    Type(page, CVipCardOptDlg::IDC_USE_VALUE, L"3");
    Settle(page);
    // 10 - 3 = 7. The free use before it did not carry over, or the balance would still be 10.
    EXPECT_EQ(Leave(count), 7);
    // More than the card holds is refused by the card's own check.
    Type(page, CVipCardOptDlg::IDC_USE_VALUE, L"8");
    Settle(page);
    EXPECT_EQ(Leave(count), 7);
    EXPECT_FALSE(page.LastMessage().IsEmpty());
    // The free use and the use of 3. The refused 8 left no record.
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE CardID='" + count + L"' AND OptType=1"));
    // Declining the question stores nothing.
    Type(page, CVipCardOptDlg::IDC_USE_VALUE, L"1");
    Settle(page, {2});
    EXPECT_EQ(Leave(count), 7);

    // A period card is used once at a time, and never free.
    Read(w, L"8802");
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_USE_VALUE), L"1");
    EXPECT_FALSE(page.GetDlgItem(CVipCardOptDlg::IDC_USE_VALUE)->IsWindowEnabled());
    EXPECT_FALSE(page.FreeUse().IsWindowVisible());
    Settle(page);
    // A period card counts its uses upwards.
    EXPECT_EQ(Card(L"UsedAmount", period), L"1");
    // A top-up of days ends that many days after its start once typed.
    ClickCtl(page, CVipCardOptDlg::IDC_TOPUP);
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_ADD_LABEL), L"充值天数");
    EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_ADD), L"30");
    COleDateTime end;
    page.EndPicker().GetTime(end);
    // The proposed end counts the start as the first of the 30 days: 30 + 29 = 59. A typed number
    // is added in full, so 60 days give 30 + 60 = 90.
    EXPECT_EQ(CUtil::COleDateTime2CString(end), Today(30 + 29));
    Type(page, CVipCardOptDlg::IDC_ADD, L"60");
    page.EndPicker().GetTime(end);
    EXPECT_EQ(CUtil::COleDateTime2CString(end), Today(30 + 60));
    // Nothing received asks once more.
    Type(page, CVipCardOptDlg::IDC_GET, L"0");
    Type(page, CVipCardOptDlg::IDC_AMOUNT, L"0");
    // Two answers for two questions: the operation itself, then the zero receipt.
    Settle(page, {1, 1});
    EXPECT_EQ(m_answers->MessageTexts().back(), L"本次收款为零，确认要继续？");
    EXPECT_EQ(Card(L"EndDate", period), Today(90));
    // The days were added, but with no money received there is no receipt.
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode IN (SELECT OptID FROM T_VipCardOptList WHERE "
                       L"OptType=2)"));
}

// Runs five steps on one card, each starting from the status the last one left: 1 after the wrong
// password, then 3, 1, 4 and 1. Their order cannot be changed.
TEST_F(VipCardOptTest, LossStopAndTheirReversalsAskForThePassword)
{
    const CString id = Issue(L"8801", 1024, 100, 0, Today(), Today(30));
    // The card keeps its password encrypted, so the test encrypts 1234 with the helper's own key
    // and vector before storing it.
    const CString secret = CAESHelper().AESEncryption(L"1234", CAESHelper::GetParamKey(), CAESHelper::GetParamIV(), 0);
    Exec(L"UPDATE T_VipCard SET PassWord='" + secret + L"'");
    CVipCardDlg& w = OpenCard();
    Read(w, L"8801");
    CVipCardOptDlg& page = w.Operations();
    // Queues a handler that runs once the password dialog is open, so it must be called before
    // Settle. It keeps its own copy of the text pointer, because it runs after this function has
    // returned.
    const auto password = [this](const wchar_t* typed) {
        m_answers->Dialog([typed](CDialog* d) {
            auto* psw = dynamic_cast<CVipCardPswDlg*>(d);
            ASSERT_NE(nullptr, psw);
            TypeText(psw->PasswordEdit().GetSafeHwnd(), typed);
            KeyPress(psw->PasswordEdit().GetSafeHwnd(), VK_RETURN);
        });
    };
    struct Step {
        const char* name;
        UINT option;
        const wchar_t* typed;
        const wchar_t* question;
        const wchar_t* status;
        int optType; // -1: nothing stored
        const wchar_t* lossCaption;
        const wchar_t* stopCaption;
        const wchar_t* report;
    } const steps[] = {
        {"wrong password", CVipCardOptDlg::IDC_LOSS, L"9999", L"卡号[8801] \r\n挂失，确定吗？", L"1", -1, L"挂失", L"停用", nullptr},
        {"lost", CVipCardOptDlg::IDC_LOSS, L"1234", L"卡号[8801] \r\n挂失，确定吗？", L"3", 4, L"解挂", L"停用", L"会员卡挂失"},
        {"found", CVipCardOptDlg::IDC_LOSS, L"1234", L"卡号[8801] \r\n解除挂失，确定吗？", L"1", 5, L"挂失", L"停用", L"会员卡解挂"},
        {"stopped", CVipCardOptDlg::IDC_STOP, L"1234", L"卡号[8801] \r\n停用，确定吗？", L"4", 6, L"挂失", L"启用", L"会员卡停用"},
        {"enabled", CVipCardOptDlg::IDC_STOP, L"1234", L"卡号[8801] \r\n启用，确定吗？", L"1", 7, L"挂失", L"停用", L"会员卡启用"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Cleared in every step, so that one ticket and one upload request are expected each time
        // and not a growing number.
        m_mainRec.messages.clear();
        ClickCtl(page, s.option);
        password(s.typed);
        Settle(page);
        // The question is asked in the step with the wrong password as well; the password stops
        // the operation but not the question.
        EXPECT_EQ(LastQuestion(), s.question);
        EXPECT_EQ(Card(L"Status", id), s.status);
        if (s.optType < 0) {
            EXPECT_EQ(page.LastMessage(), L"消费密码不正确！");
            // Types 4 to 7 are the loss, the stop and their reversals, so nothing above 3 means
            // nothing was stored.
            EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE OptType>3"));
            EXPECT_TRUE(Printed(5031).empty());
        } else {
            // The record with the highest ID is the one this step has just stored.
            EXPECT_EQ(Scalar(L"SELECT OptType FROM T_VipCardOptList ORDER BY ID DESC LIMIT 1"), std::to_wstring(s.optType).c_str());
            EXPECT_EQ(Printed(5031), std::vector<std::wstring>{s.report});
            EXPECT_EQ(UploadRequests(), 1);
        }
        EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_LOSS), s.lossCaption);
        EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_STOP), s.stopCaption);
        // Back on "消费" after every operation.
        if (s.optType >= 0) EXPECT_EQ(page.Selected(), CVipCardOptDlg::IDC_USE);
        if (std::string(s.name) == "lost") {
            // A lost card takes no other operation; its option reads "解挂".
            Settle(page, {});
            // No answer was queued: the use selected after the loss is refused before it asks.
            EXPECT_EQ(page.LastMessage(), L"会员卡已经挂失，请解挂后使用！");
            ClickCtl(page, CVipCardOptDlg::IDC_LOSS);
            // The button takes its caption from the selected option and the card's status.
            EXPECT_EQ(page.Text(CVipCardOptDlg::IDC_SETTLE), L"解挂(&F5)");
        }
    }
}

// Breaks the printing but not the storing of a use. The operation must stand, and its packet and
// upload request must still go out.
TEST_F(VipCardOptTest, AStoredOperationIsSentForUploadAlsoWhenItsTicketCannotBePrinted)
{
    const CString id = Issue(L"8801", 1024, 100, 0, Today(), Today(30));
    CVipCardDlg& w = OpenCard();
    Read(w, L"8801");
    ClearPackets();
    m_mainRec.messages.clear();
    // The stored operation loses its way to the card's print data.
    Exec(L"CREATE TRIGGER lose_print AFTER INSERT ON T_VipCardOptList BEGIN UPDATE T_VipCardOptList SET "
         L"CardID=NEW.CardID||'-' WHERE ID=NEW.ID; END");
    // The trigger adds "-" to the new record's CardID, so the record exists but no longer matches
    // the card, and the ticket finds no data.
    CVipCardOptDlg& page = w.Operations();
    Type(page, CVipCardOptDlg::IDC_USE_VALUE, L"10");
    Settle(page);
    EXPECT_EQ(page.LastMessage(), L"数据错误，无法打印！");
    // 100 - 10 = 90, so the failed ticket did not undo the use.
    EXPECT_DOUBLE_EQ(Leave(id), 90);
    EXPECT_TRUE(Printed(5031).empty());
    EXPECT_EQ(OptPackets(), 1);
    EXPECT_EQ(UploadRequests(), 1);
}

// Makes the receipt of a top-up fail. Balance, operation and accounts must be as before, and
// nothing may be sent.
TEST_F(VipCardOptTest, AFailingMoneyRecordTakesTheOperationBack)
{
    const CString id = Issue(L"8801", 1024, 100, 0, Today(), Today(30));
    CVipCardDlg& w = OpenCard();
    Read(w, L"8801");
    ClearPackets();
    const CString before = Scalar(L"SELECT group_concat(CurAmount) FROM T_Account");
    // RAISE(ABORT) undoes just the failing insert and returns an error. Taking back what was
    // written before it is left to the code under test.
    Exec(L"CREATE TRIGGER no_money BEFORE INSERT ON T_Receipts WHEN NEW.BillType=5 BEGIN SELECT RAISE(ABORT,'x'); END");
    CVipCardOptDlg& page = w.Operations();
    ClickCtl(page, CVipCardOptDlg::IDC_TOPUP);
    Settle(page);
    EXPECT_EQ(page.LastMessage(), L"保存会员卡其他收支记录失败！");
    EXPECT_DOUBLE_EQ(Leave(id), 100);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE OptType=2"));
    EXPECT_EQ(before, Scalar(L"SELECT group_concat(CurAmount) FROM T_Account"));
    // An operation that was taken back must not reach others, so neither packet nor upload request
    // goes out.
    EXPECT_EQ(OptPackets(), 0);
    EXPECT_EQ(UploadRequests(), 0);
    Picture(w.GetSafeHwnd(), "vipcard_topup.png");
}

} // namespace
} // namespace vel::testing
