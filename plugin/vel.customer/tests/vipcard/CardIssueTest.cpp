// Issuing member cards as a clerk does (FHYKK through the plug-in entry):
// the card read and checked, the member saved with photo, the card sold on
// a one-line sale bill with its money, points, ticket and the card window;
// refusals, and what a failing save leaves.
#include "AESHelper.h"
#include "CustTestFixture.h"

#include "CustomerBLL.h"
#include "MobServiceStandIn.h"
#include "PartnerCardPage.h"
#include "PrintHost.h"
#include "VelReport.h"
#include "vipcard/VipCardNewDlg.h"
#include "vipcard/VipCardPswDlg.h"

#include <QDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace vel::testing {
namespace {

// Both date helpers pass the same flag 0, so their text compares directly with the StartDate and
// EndDate columns that Card() returns.
CString TodayText() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0); }
// The first day of a card counts as a day of validity, so a 30-day card is expected to end on
// DaysOn(29) and a 365-day card on DaysOn(364).
CString DaysOn(int days)
{
    return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() + COleDateTimeSpan(days, 0, 0, 0), 0);
}

// Fixture for the issue tests. It seeds one known member, four card products and five card
// numbers, and Issue() then drives the real dialog by typed text, keys and clicks. Results are
// read from the database, the host's record of opened windows and the recorded main window
// messages.
class CardIssueTest : public CustWindowTest {
protected:
    static constexpr const char* kBasePath = "/velhubMob/intf_queryVipcardBaseInfo";
    void SetUp() override
    {
        CustWindowTest::SetUp();
        // The link is made only when the variable is set, its target exists and no link is there
        // yet, because create_directory_symlink throws when the path is already taken.
        if (const char* bin = std::getenv("VEL_BIN_DIR"))
            if (std::filesystem::exists(std::string(bin) + "/mainframe") && !std::filesystem::exists(Path("mainframe")))
                std::filesystem::create_directory_symlink(std::string(bin) + "/mainframe", Path("mainframe"));
        server = std::make_unique<StandInServer>();
        UseMobServer(*server);
        // The default answer for the tests: the service does not know the card. The test with a
        // server card replaces it before reading.
        server->SetAnswer(kBasePath, MobReply("0-3"));
        SetValue(L"APPACCOUNT", L"boss");
        SetValue(L"_CURUSERNAME", L"老板");
        // Two ticket copies; the first test finds this 2 again as wParam of the print message.
        SetValue(L"_SalePrintN", L"2");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"IMPORTCARDNO", L"0");
        // One point for each unit of money, which is why the expected points equal the sale price,
        // for example 300 for the count card.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
        // This name is expected as ShopName in the T_VipCardOptList row of an issue.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
        // C1 becomes the one member at the start, so counts by name and telephone show whether an
        // issue added a member or reused this one.
        Exec(L"DELETE FROM T_Customer");
        AddCustomer(L"C1", L"老会员", 0, 0, 0, L"", L"13800000001");
        // Account 2 is the one that receives the money when the bank button is chosen: 100 becomes
        // 300 after the period card.
        Exec(L"UPDATE T_Account SET IsPOS=1 WHERE AccID=2");
        Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U1','张')");
        // TypeFlag is what ends up as CardType on the card: 256 counts uses, 512 runs for a
        // period, 1024 stores value. SalePrice is the money taken, so 金卡 with price 0 leads to a
        // zero receipt.
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,TypeFlag,SalePrice,Status,TypeID) VALUES "
             L"('PC','十次卡','U1',256,300,'1','121'),('PP','月卡','U1',512,200,'1','121'),"
             L"('PV','储值卡','U1',1024,500,'1','121'),('PW','金卡','U1',1024,0,'1','121')");
        // The fields of SKUVal are count, days and stored amount. '10|0|0' proposes 10 uses and,
        // with 0 days, an end date 100 years on; '0|30|0' gives 30 days; '0|365|500' gives 365
        // days and 500.00. PW has just two fields, which is the short validity the server card
        // test relies on.
        Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('PC','PC','10|0|0',3),('PP','PP','0|30|0',3),"
             L"('PV','PV','0|365|500',3),('PW','PW','0|1',3)");
        // These numbers are known locally and lead to their product without the server. X404 and
        // W777 are left out on purpose, so reading them sends a request.
        Exec(L"INSERT INTO T_ProdIMEI(ProdID,ProdItemID,BillType,IMEINO,IMEIPwd,IMEICount,Status) VALUES "
             L"('PC','','手动添加','C001','',1,0),('PP','','手动添加','P001','',1,0),('PV','','手动添加','V001','',1,0),"
             L"('PV','','手动添加','V002','',1,0),('PC','','手动添加','C002','',1,0)");
    }
    void TearDown() override
    {
        server.reset();
        CustWindowTest::TearDown();
        CVelServerUrlEx::LoadSettings();
    }
    // Typed over whatever the field held, as a clerk selects it and types.
    void Type(HWND field, const wchar_t* text)
    {
        ::SetFocus(field);
        ::SendMessage(field, EM_SETSEL, 0, -1);
        // With an empty text there is nothing to overwrite the selection, so Delete clears the
        // field instead.
        if (*text) TypeText(field, text);
        else KeyPress(field, VK_DELETE);
        // Handles the messages the typing left waiting, so the next step sees the field's new
        // state.
        Pump();
    }
    // Types the name without picking from the list, so the dialog gets no member code from this
    // step. A known member must then be recognised from name and telephone at the save.
    void TypeName(CVipCardNewDlg* d, const wchar_t* name) { Type(d->NameSelector().GetEdit().GetSafeHwnd(), name); }
    // The card number typed and read with Enter.
    void ReadCard(CVipCardNewDlg* d, const wchar_t* no)
    {
        Type(d->Edit(CVipCardNewDlg::IDC_CARDNO).GetSafeHwnd(), no);
        KeyPress(d->Edit(CVipCardNewDlg::IDC_CARDNO).GetSafeHwnd(), VK_RETURN);
        Pump();
    }
    void Save(CVipCardNewDlg* d)
    {
        // F5 goes to the telephone field, so the save takes the dialog's own key handling and not
        // a direct call.
        KeyPress(d->Edit(CVipCardNewDlg::IDC_TEL).GetSafeHwnd(), VK_F5);
        Pump();
    }
    // Runs FHYKK through the entry; the action drives the shown dialog.
    // `more` queues the answers of what the dialog opens in its turn.
    void Issue(std::function<void(CVipCardNewDlg*)> action, std::function<void()> more = nullptr)
    {
        // Queued before the entry is called, because the dialog is modal and the call does not
        // return until it closes. For the same reason the actions may capture the test's locals by
        // reference.
        m_answers->Dialog([action](CDialog* dlg) {
            auto* d = dynamic_cast<CVipCardNewDlg*>(dlg);
            ASSERT_NE(nullptr, d);
            Pump();
            action(d);
            // A dialog the action left open is cancelled as the clerk would.
            if (d->IsWindow() && d->IsWindowVisible()) d->SendMessage(WM_COMMAND, MAKEWPARAM(CVipCardNewDlg::IDC_CANCEL, BN_CLICKED), 0);
        });
        // Runs after the issue dialog is queued and before the entry is called, so answers for
        // inner windows are ready when the save opens them.
        if (more) more();
        // The modal dialog has closed by the time the entry returns, and there is no window to
        // hand back, hence nullptr.
        EXPECT_EQ(nullptr, CVelCustomerApp::Get().LoadPluginItem(&m_host, L"FHYKK"));
    }
    CString Card(const wchar_t* no)
    {
        // The percent sign is doubled because the text goes through Format first; SQLite then sees
        // %g and prints 10, not 10.0. Queries passed straight to Scalar use a single %g.
        CString sql;
        sql.Format(L"SELECT CustName||'|'||CardType||'|'||printf('%%g',LeaveAmount)||'|'||StartDate||'|'||EndDate||'|'||"
                   L"InitPassWord||'|'||Status FROM T_VipCard WHERE CardNo='%s'",
                   no);
        return Scalar(sql);
    }
    // The inner query fixes the order by AccID before the amounts are joined, so "400/100" reads
    // as account 1, then account 2.
    CString Balances() { return Scalar(L"SELECT group_concat(printf('%g',CurAmount),'/') FROM (SELECT CurAmount FROM T_Account ORDER BY AccID)"); }
    // Held by pointer so that TearDown can end it before the base class cleans up.
    std::unique_ptr<StandInServer> server;
};

// The cases share one database and run in order, so each one builds on the money the earlier ones
// booked.
TEST_F(CardIssueTest, ThreeKindsOfCardToNewAndKnownMembers)
{
    const CString today = TodayText();
    struct Case {
        const char* name;
        const wchar_t* member;
        const wchar_t* tel;
        const wchar_t* cardNo;
        const wchar_t* kind;    // the card-kind button after reading
        const wchar_t* add;     // the add amount the product proposed
        bool bank;
        CString card;           // CustName|CardType|LeaveAmount|StartDate|EndDate|InitPassWord|Status
        // Running totals from 100/100: plus 300 cash gives 400/100, plus 200 by bank gives
        // 400/300, plus 500 cash gives 900/300. Reordering or inserting a case changes the later
        // values.
        const wchar_t* balances; // cash/bank afterwards
        // One number checked in four places: the amount in the card's operation row, the sale's
        // amount, the points booked and, through the balances, the money received.
        double points;
    } cases[] = {
        {"a count card to a known member, cash", L"老会员", L"13800000001", L"C001", L"十次卡", L"10", false,
         L"老会员|256|10|" + today + L"|" + CUtil::COleDateTime2CString(COleDateTime(COleDateTime::GetCurrentTime().GetYear() + 100,
                                                                               COleDateTime::GetCurrentTime().GetMonth(),
                                                                               COleDateTime::GetCurrentTime().GetDay(), 0, 0, 0), 0) +
             L"|13800000001|1",
         L"400/100", 300},
        {"a period card to a new member, by bank card", L"新会员", L"13900000002", L"P001", L"月卡", L"0", true,
         L"新会员|512|0|" + today + L"|" + DaysOn(29) + L"|13900000002|1", L"400/300", 200},
        {"a stored-value card to a new member, cash", L"王五", L"13700000003", L"V001", L"储值卡", L"500.00", false,
         L"王五|1024|500|" + today + L"|" + DaysOn(364) + L"|13700000003|1", L"900/300", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString kind, add;
        // The field texts are copied while the dialog is open, since its controls are gone once
        // Issue returns; the checks follow afterwards.
        Issue([&](CVipCardNewDlg* d) {
            EXPECT_EQ(d->Mode(), CVipCardNewDlg::MODE_ISSUE);
            TypeName(d, c.member);
            Type(d->Edit(CVipCardNewDlg::IDC_TEL).GetSafeHwnd(), c.tel);
            ReadCard(d, c.cardNo);
            kind = d->KindText();
            add = d->Number(CVipCardNewDlg::IDC_ADD).GetWindowStr();
            // The bank button is clicked after the read and before the save, so it decides the
            // account of this sale.
            if (c.bank) Click(d->Radio(CVipCardNewDlg::IDC_BANK).GetSafeHwnd());
            Pump();
            Save(d);
        });
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(add, c.add);
        EXPECT_EQ(Card(c.cardNo), c.card);
        CString sql;
        // OptType 0 marks the row of an issue; the trigger in the missing ticket test acts on the
        // same value.
        sql.Format(L"SELECT OptType||'|'||printf('%%g',GetAmount)||'|'||ShopName FROM T_VipCardOptList WHERE CardNo='%s'", c.cardNo);
        EXPECT_EQ(Scalar(sql), L"0|" + CUtil::GetFormatString(c.points, 0) + L"|总店");
        sql.Format(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='%s' AND Tel='%s'", c.member, c.tel);
        // Exactly one row covers both kinds of member: a known one is not stored twice and a new
        // one is added once.
        EXPECT_EQ(Count(sql), 1);
        sql.Format(L"SELECT printf('%%g',GetAmount) FROM T_Sale WHERE CompanyName='%s'", c.member);
        EXPECT_EQ(Scalar(sql), CUtil::GetFormatString(c.points, 0));
        sql.Format(L"SELECT printf('%%g',SUM(Score)) FROM T_VipMemberScore WHERE CompanyName='%s' AND ScoreType=3", c.member);
        EXPECT_EQ(Scalar(sql), CUtil::GetFormatString(c.points, 0));
        EXPECT_EQ(Balances(), c.balances);
        // The card window opened on the new card; the ticket printed in two copies.
        ASSERT_FALSE(m_host.Of(101).empty());
        EXPECT_EQ(m_host.Of(101).back().texts[0], L"FHYK01");
        // The window request carries the card number as its fourth text, which shows it was opened
        // on this card and not on an earlier one.
        EXPECT_EQ(m_host.Of(101).back().texts[3], std::wstring(c.cardNo));
        ASSERT_FALSE(m_mainRec.messages.empty());
        // The print request reaches the main window as message 5031, with the number of copies in
        // wParam and the ticket's name in lParam.
        EXPECT_EQ(m_mainRec.messages.back().message, 5031u);
        EXPECT_EQ(m_mainRec.messages.back().wParam, 2u);
        EXPECT_STREQ(reinterpret_cast<const wchar_t*>(m_mainRec.messages.back().lParam), L"会员卡开卡");
    }
    // Each account holds what its money lines say.
    EXPECT_EQ(Scalar(L"SELECT group_concat(printf('%g',t),'/') FROM (SELECT 100+IFNULL((SELECT SUM(RecAmount) FROM T_Receipts "
                     L"r WHERE r.AccountID=a.AccID),0) AS t FROM T_Account a ORDER BY AccID)"),
              Balances());
    // Each sale's packets wait in the upload folder, and the uploads were asked for.
    EXPECT_GE(Files().size(), 3u);
    EXPECT_GE(Notices(), 3);

    // The last ticket through the report engine into a PDF shows the card number.
    CopyReport("会员卡开卡");
    // The printer settings are keyed by the ticket's name, with suffixes for paper and
    // orientation, and are written before the report list is loaded.
    CUtil::SetVelClientINIVal(L"PRINTER", L"会员卡开卡", vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", L"会员卡开卡_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"会员卡开卡_Orientation", L"1");
    ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    // In the loop the print message was just recorded, so the print is started by hand here. V001
    // belongs to the last case, which is why that number must appear in the PDF.
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"会员卡开卡", 1);
    const QStringList pdfs = QDir(QString::fromStdString(Path("Print"))).entryList({QStringLiteral("会员卡开卡_*.pdf")}, QDir::Files);
    ASSERT_EQ(1, pdfs.size());
    EXPECT_NE(PdfText("Print/" + pdfs[0].toStdString()).find("V001"), std::string::npos);
}

// Refusals come at two moments: reading a bad number shows a tip, while saving bad input shows a
// popup. In both, the dialog must stay open with its save button enabled.
TEST_F(CardIssueTest, CardChecksAndRefusals)
{
    // C002 is also in T_ProdIMEI, so this row shows that a card already issued is refused although
    // its number is known.
    Exec(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardName,CardType,ShopName,PassWord,AddAmount,LeaveAmount,"
         L"UsedAmount,Status,StartDate,EndDate) VALUES ('K9','C1','老会员','C002','十次卡',256,'总店','',10,10,0,1,'2024-01-01','2099-01-01')");
    struct Case {
        const char* name;
        const wchar_t* cardNo;
        std::function<void(CVipCardNewDlg*)> then; // after reading, before saving (null: no save)
        // Taken after the read and before the save, so it is empty for cases whose number reads
        // well.
        const wchar_t* tip;
        const wchar_t* popup;
    } cases[] = {
        {"a number in use", L"C002", nullptr, L"该卡号已使用，不能重复开卡！", L""},
        {"a number nobody knows", L"X404", nullptr, L"卡号不存在，请联系管理员导入卡信息！", L""},
        {"not read", L"", [](CVipCardNewDlg*) {}, L"", L"请先读卡！"},
        {"the dates the wrong way round",
         L"V002",
         [](CVipCardNewDlg* d) { d->Date(CVipCardNewDlg::IDC_END).SetTime(COleDateTime(2001, 1, 1, 0, 0, 0)); }, L"",
         L"开始日期不能大于结束日期！"},
        {"nothing on a count card",
         L"C001",
         [this](CVipCardNewDlg* d) { Type(d->Number(CVipCardNewDlg::IDC_ADD).GetSafeHwnd(), L"0"); }, L"",
         L"开卡次数(或金额)不能小于等于零！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tip windows are dropped first, so a text left by the case before cannot pass for
        // this one's.
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        CString tip, popup;
        bool open = false, enabled = false;
        Issue([&](CVipCardNewDlg* d) {
            // 赵六 is in no table, so a row with this name at the end would mean that a refused save
            // had stored the member first.
            TypeName(d, L"赵六");
            Type(d->Edit(CVipCardNewDlg::IDC_TEL).GetSafeHwnd(), L"136");
            if (*c.cardNo) ReadCard(d, c.cardNo);
            tip = ToolTipText();
            if (c.then) {
                c.then(d);
                Save(d);
                popup = PopupText();
            }
            // Read inside the action, because Issue cancels a dialog that is still visible as soon
            // as the action returns.
            open = d->IsWindowVisible() != FALSE;
            enabled = d->SaveButton().IsWindowEnabled() != FALSE;
        });
        EXPECT_EQ(tip, c.tip);
        EXPECT_EQ(popup, c.popup);
        EXPECT_TRUE(open);
        EXPECT_TRUE(enabled);
    }
    // The unknown number was asked of the server, once.
    EXPECT_EQ(server->Count(kBasePath), 1);
    EXPECT_EQ(server->Last(kBasePath).Field("fileKey"), "X404");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 0);
    // A refused issue leaves no member behind, nor a packet of one.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='赵六'"), 0);
    EXPECT_TRUE(Files().empty());
}

// A cash sale goes to the account marked as default, else to the first one; without an account the
// sale is refused before anything is stored.
TEST_F(CardIssueTest, CashGoesToTheDefaultAccountAndWithoutOneNothingIsSold)
{
    struct Case {
        const char* name;
        // The values are AccID, AccName, CurAmount, IsDefault and Status, where Status 1 means
        // switched off. In the first case account 1 is off, so 500 goes to account 3: 100+500=600.
        // Without a default, the 300 of C002 goes to the lowest id: 100+300=400.
        const wchar_t* accounts; // the shop's accounts
        const wchar_t *member, *cardNo;
        const wchar_t* balances; // id=amount afterwards; empty: refused
    } cases[] = {
        {"the first account switched off, another the default",
         L"(1,'现金',100,0,1),(2,'银行',100,0,0),(3,'微信',100,1,0)", L"甲", L"V001", L"1=100 2=100 3=600"},
        {"the first account renamed and deleted", L"(2,'银行',100,0,0),(3,'微信',100,1,0)", L"乙", L"V002",
         L"2=100 3=600"},
        {"no default: the first account", L"(4,'零钱',100,0,0),(5,'银行',100,0,0)", L"丙", L"C002", L"4=400 5=100"},
        {"no account at all", L"", L"丁", L"C001", L""},
    };
    Exec(L"DELETE FROM T_VipCard");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case its own accounts, and no money lines of another's.
        for (const wchar_t* t : {L"T_Account", L"T_Receipts", L"T_ReceiptsMain"}) Exec(CString(L"DELETE FROM ") + t);
        // An empty list skips the insert, as VALUES with nothing after it is not valid SQL; the
        // table then stays empty.
        if (*c.accounts)
            Exec(CString(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES ") + c.accounts);
        CVelToolTips::DestroyInstance();
        // Sales of earlier cases remain in the table, so a refusal is shown by an unchanged count
        // and not by zero.
        const int sales = Count(L"SELECT COUNT(*) FROM T_Sale");
        CString tip;
        bool enabled = false;
        Issue([&](CVipCardNewDlg* d) {
            TypeName(d, c.member);
            // The card number is part of the telephone, so no two members of this test share one.
            Type(d->Edit(CVipCardNewDlg::IDC_TEL).GetSafeHwnd(), CString(L"131") + c.cardNo);
            ReadCard(d, c.cardNo);
            Save(d);
            tip = ToolTipText();
            enabled = d->SaveButton().IsWindowEnabled() != FALSE;
        });
        // The empty balances text doubles as the mark of the case that must be refused.
        const bool refused = !*c.balances;
        if (refused) {
            EXPECT_EQ(tip, CString(L"没有收款账户，请到资金->账户列表新增账户！"));
            EXPECT_TRUE(enabled); // the clerk may add an account and save again
            EXPECT_EQ(sales, Count(L"SELECT COUNT(*) FROM T_Sale"));
            EXPECT_EQ(0, Count(CString(L"SELECT COUNT(*) FROM T_VipCard WHERE CardNo='") + c.cardNo + L"'"));
            EXPECT_EQ(0, Count(CString(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='") + c.member + L"'"));
            continue;
        }
        EXPECT_EQ(1, Count(CString(L"SELECT COUNT(*) FROM T_VipCard WHERE CardNo='") + c.cardNo + L"'"));
        EXPECT_EQ(Scalar(L"SELECT group_concat(AccID||'='||printf('%g',CurAmount),' ') FROM (SELECT * FROM T_Account "
                         L"ORDER BY AccID)"),
                  CString(c.balances));
        // The money line names the account that took the money.
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts r LEFT JOIN T_Account a ON a.AccID=r.AccountID WHERE "
                           L"r.RecAmount<>0 AND a.AccID IS NULL"));
    }
}

TEST_F(CardIssueTest, AServerCardWithItsPasswordAndAZeroReceipt)
{
    // The service knows the card: its product by name, and its password.
    server->SetAnswer(kBasePath, MobReply(MobCardData(*server, "{\"cardBaseInfo\":{\"cardName\":\"金卡\",\"initPassWord\":\"8866\"}}")));
    // The wrong password comes first: it must leave no card behind, or the second round could not
    // issue the same number.
    for (const wchar_t* typed : {L"1111", L"8866"}) {
        const bool right = CString(typed) == L"8866";
        SCOPED_TRACE(right ? "right password" : "wrong password");
        CVelToolTips::DestroyInstance();
        CString tip, kind, end;
        Issue([&](CVipCardNewDlg* d) {
            TypeName(d, L"钱七");
            Type(d->Edit(CVipCardNewDlg::IDC_TEL).GetSafeHwnd(), L"135");
            ReadCard(d, L"W777");
            kind = d->KindText();
            // A validity of too few fields leaves the dates as they were.
            end = d->Number(CVipCardNewDlg::IDC_RECEIVED).GetWindowStr();
            // The product proposes 0, so an amount is typed; it comes back as the LeaveAmount of
            // 50 in the last check.
            Type(d->Number(CVipCardNewDlg::IDC_ADD).GetSafeHwnd(), L"50");
            Save(d);
            tip = ToolTipText();
        }, [&] {
            // A wrong password stops the save before the question about the zero receipt, so an
            // answer is queued for the right one alone, and one message text is expected over both
            // rounds.
            if (right) m_answers->ShowMessageBox(1);
            m_answers->Dialog([typed](CDialog* dlg) {
                auto* p = dynamic_cast<CVipCardPswDlg*>(dlg);
                ASSERT_NE(nullptr, p);
                TypeText(p->PasswordEdit().GetSafeHwnd(), typed);
                KeyPress(p->PasswordEdit().GetSafeHwnd(), VK_RETURN);
            });
        });
        EXPECT_EQ(kind, L"金卡");
        // Despite its name this variable holds the received amount, 0.00 because 金卡 has price 0.
        EXPECT_EQ(end, L"0.00");
        EXPECT_EQ(tip, right ? L"" : L"验证码不正确！");
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard WHERE CardNo='W777'"), right ? 1 : 0);
        // The password typed at the issue is the card's payment password
        // from then on, kept as the card window keeps one.
        if (right)
            EXPECT_EQ(CAESHelper().AESDecryption(Scalar(L"SELECT PassWord FROM T_VipCard WHERE CardNo='W777'"),
                                                 CAESHelper::GetParamKey(), CAESHelper::GetParamIV()),
                      L"8866");
    }
    // The zero receipt was confirmed each time; the price 0 gives a line rate of 1.
    ASSERT_EQ(m_answers->MessageTexts().size(), 1u);
    EXPECT_EQ(m_answers->MessageTexts()[0], L"本次收款为零，确认要继续？");
    EXPECT_EQ(Scalar(L"SELECT printf('%.2f',SaleDiscountRate) FROM T_SaleList"), L"1.00");
    // Eleven characters reach up to the bar after the amount; the dates and the password behind it
    // are not compared here.
    EXPECT_EQ(Card(L"W777").Left(11), L"钱七|1024|50|");
}

// ---- what a failing save leaves ----

class ThrowingIssueDlg : public CVipCardNewDlg {
protected:
    // The real booking runs first and the exception follows, so the failure comes when points have
    // already been written and there is something to undo.
    bool BookCardPoints(const CString& name, const CString& code, double amount) override
    {
        CVipCardNewDlg::BookCardPoints(name, code, amount);
        throw std::runtime_error("points");
    }
};

// Two failures at different depths: the database refuses the head of the bill, then an exception
// comes late, after bill and points were written. Neither may leave a row behind.
TEST_F(CardIssueTest, AFailedCardSaleLeavesNothingAndTheDialogOpen)
{
    // The bill's head cannot be written.
    Exec(L"CREATE TRIGGER NoSale BEFORE INSERT ON T_Sale BEGIN SELECT RAISE(ABORT,'磁盘已满'); END");
    CString tip;
    bool open = false, enabled = false;
    Issue([&](CVipCardNewDlg* d) {
        TypeName(d, L"老会员");
        Type(d->Edit(CVipCardNewDlg::IDC_TEL).GetSafeHwnd(), L"13800000001");
        ReadCard(d, L"C001");
        Save(d);
        tip = ToolTipText();
        open = d->IsWindowVisible() != FALSE;
        enabled = d->SaveButton().IsWindowEnabled() != FALSE;
    });
    EXPECT_TRUE(open);
    EXPECT_TRUE(enabled);
    // What the save said, and the engine's reason in the log.
    EXPECT_EQ(tip, L"保存销售单失败!");
    // The trigger's own text must reach the log, while the clerk sees just the general tip.
    EXPECT_NE(LogText().find(L"磁盘已满"), std::wstring::npos);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore"), 0);
    EXPECT_EQ(Balances(), L"100/100");
    // The card window belongs to a finished sale, so no request for it may have been recorded.
    EXPECT_TRUE(m_host.Of(101).empty());

    // An exception after the bill was written undoes the whole sale.
    Exec(L"DROP TRIGGER NoSale");
    // Created directly, because the plug-in entry would open the ordinary dialog and not this
    // subclass; the host pointer is therefore set by hand as well.
    ThrowingIssueDlg dlg;
    dlg.m_pPluginMain = &m_host;
    m_answers->Dialog([&](CDialog*) {
        Pump();
        TypeName(&dlg, L"老会员");
        Type(dlg.Edit(CVipCardNewDlg::IDC_TEL).GetSafeHwnd(), L"13800000001");
        ReadCard(&dlg, L"C001");
        Save(&dlg);
        enabled = dlg.SaveButton().IsWindowEnabled() != FALSE;
        // Issue is not used here, so nothing else cancels the dialog; without this call DoModal
        // would not return.
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(enabled);
    // Zero although the bill had been written before the exception, which shows that the whole
    // sale is undone together.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipMemberScore"), 0);
    EXPECT_NE(LogText().find(L"开卡发生错误，错误码"), std::wstring::npos);
}

TEST_F(CardIssueTest, PointsFollowTheSavedMemberAndAMissingTicketStillFinishes)
{
    // The issue is stored under another type, so the ticket finds no data.
    Exec(L"CREATE TRIGGER NoIssue AFTER INSERT ON T_VipCardOptList WHEN NEW.OptType=0 BEGIN "
         L"UPDATE T_VipCardOptList SET OptType=9 WHERE ID=NEW.ID; END");
    CString tip;
    Issue(
        [&](CVipCardNewDlg* d) {
            // A known member picked, then given another telephone: saved as a
            // new member named with the telephone.
            TypeName(d, L"老会员");
            // A list row as the selector sends it, with fields split by bars; the dialog takes the
            // telephone and the code C1 from it. SendMessage returns after the pick is handled, so
            // the local string lives long enough.
            const CString picked = L"老会员|老会员|13800000001|C1|1|C1";
            d->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(picked.GetString()), CVipCardNewDlg::IDC_NAME_SEL);
            EXPECT_EQ(d->CustCode(), L"C1");
            EXPECT_EQ(d->Edit(CVipCardNewDlg::IDC_TEL).GetWindowStr(), L"13800000001");
            // The telephone now differs from the picked member's, which makes the save ask whether
            // to add a new member or change the old one.
            Type(d->Edit(CVipCardNewDlg::IDC_TEL).GetSafeHwnd(), L"13900000009");
            ReadCard(d, L"C001");
            Save(d);
            tip = ToolTipText();
        },
        [&] { m_answers->ShowMessageBox(1); });
    ASSERT_EQ(m_answers->MessageTexts().size(), 1u);
    EXPECT_EQ(m_answers->MessageTexts()[0],
              L"该会员原电话为[13800000001],现电话已改为[13900000009]，您是否要新增会员？\r\n\r\n[新增]请点“是”，[修改]请点“否”");
    EXPECT_EQ(tip, L"数据错误，无法打印！");
    // Twenty characters cover the new name, the card type and its bar. The name is the old one, an
    // underscore and the new telephone, so the two members stay distinct.
    EXPECT_EQ(Card(L"C001").Left(20), L"老会员_13900000009|256|");
    EXPECT_EQ(Scalar(L"SELECT CompanyName||'|'||printf('%g',Score) FROM T_VipMemberScore WHERE ScoreType=3"),
              L"老会员_13900000009|300");
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurScore) FROM T_Customer WHERE CustName='老会员_13900000009'"), L"300");
    // The picked member C1 must stay at 0: the points follow the member actually saved and not the
    // code chosen earlier.
    EXPECT_EQ(Scalar(L"SELECT printf('%g',IFNULL(CurScore,0)) FROM T_Customer WHERE CustCode='C1'"), L"0");
    // The sale stands: the card window opened, no ticket printed.
    ASSERT_EQ(m_host.Of(101).size(), 1u);
    EXPECT_EQ(m_host.Of(101)[0].texts[3], L"C001");
    EXPECT_TRUE(m_mainRec.messages.empty());
}

// ---- the member's photo ----

TEST_F(CardIssueTest, APhotoFromAnyFolderReplacesTheOldOnlyOnceInPlace)
{
    namespace fs = std::filesystem;
    // The temporary stream closes at the end of its statement, so the content is on disk before
    // the next step, and an existing file is replaced.
    auto write = [this](const std::string& rel, const std::string& body) {
        fs::create_directories(fs::path(Path(rel)).parent_path());
        std::ofstream(Path(rel), std::ios::binary) << body;
    };
    auto read = [this](const std::string& rel) {
        std::ifstream f(Path(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const wchar_t* path;
        // The path returned tells the outcome: the member's own picture after a move, or the given
        // path unchanged when the move failed.
        const wchar_t* result;
        const char* photo; // userPicFolder/C1.jpg afterwards
    } cases[] = {
        {"from the picture folder", [&] { write("userPicFolder/shot1.jpg", "NEW1"); }, L"\\userPicFolder\\shot1.jpg",
         L"\\userPicFolder\\C1.jpg", "NEW1"},
        {"from another folder", [&] { write("camera/shot2.jpg", "NEW2"); }, L"\\camera\\shot2.jpg",
         L"\\userPicFolder\\C1.jpg", "NEW2"},
        {"a picture that cannot be moved", [&] { fs::create_directories(Path("userPicFolder/shot3.jpg")); },
         L"\\userPicFolder\\shot3.jpg", L"\\userPicFolder\\shot3.jpg", "OLD"},
        {"a picture that is gone", [] {}, L"\\userPicFolder\\shot4.jpg", L"\\userPicFolder\\shot4.jpg", "OLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the old photo back before each case, so "OLD" afterwards means that this case left
        // it alone.
        write("userPicFolder/C1.jpg", "OLD");
        c.prepare();
        EXPECT_EQ(vel::partnercard::MovePhotoToCode(c.path, L"C1"), c.result);
        EXPECT_EQ(read("userPicFolder/C1.jpg"), c.photo);
        // The third case uses a directory in place of a picture; this check makes sure it has not
        // taken the photo's place.
        EXPECT_TRUE(fs::is_regular_file(Path("userPicFolder/C1.jpg")));
        // The copy in userPicFolderUp is checked after a success only, because after a failure it
        // still holds the content of an earlier case.
        if (std::string(c.photo) != "OLD") {
            EXPECT_EQ(read("userPicFolderUp/C1.jpg"), c.photo);
        }
    }

    // Through the dialog: a camera shot from another folder becomes the
    // member's photo with the member's save.
    write("userPicFolder/C1.jpg", "OLD");
    write("camera/shot5.jpg", "SHOT5");
    Exec(L"UPDATE T_Customer SET CustPhotoName='C1' WHERE CustCode='C1'");
    CString shown;
    Issue([&](CVipCardNewDlg* d) {
        TypeName(d, L"老会员");
        // Picking the member sets the code C1, which is the name the photo gets at the save.
        const CString picked = L"老会员|老会员|13800000001|C1|1|C1";
        d->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(picked.GetString()), CVipCardNewDlg::IDC_NAME_SEL);
        const CString shot = L"\\camera\\shot5.jpg";
        d->SendMessage(CVipCardNewDlg::MSG_CAMERA_PHOTO, reinterpret_cast<WPARAM>(shot.GetString()), 0);
        // Before the save the dialog shows the shot from its own folder; the photo in
        // userPicFolder is replaced only by the save.
        shown = d->PhotoPath();
        ReadCard(d, L"C001");
        // The picture of the dialog is taken before the save, since a successful save closes the
        // window.
        Picture(d->GetSafeHwnd(), "card_issue.png");
        Save(d);
    });
    EXPECT_EQ(shown, L"\\camera\\shot5.jpg");
    EXPECT_EQ(read("userPicFolder/C1.jpg"), "SHOT5");
    EXPECT_EQ(Scalar(L"SELECT CustPhotoName FROM T_Customer WHERE CustCode='C1'"), L"C1");
    EXPECT_EQ(Card(L"C001").Left(8), L"老会员|256|");
}

} // namespace
} // namespace vel::testing
