// Statements and debt collection against the local stand-in of the web
// service: the page, the upload, the text message and their failures.
#include "CustTestFixture.h"

#include "CustOweMoneyDlg.h"
#include "CustOweMoneySendBillDlg.h"
#include "CustomerBLL.h"
#include "FileSystem.h"
#include "VelCheckBox.h"
#include "StandInServer.h"
#include "VelServerUrlEx.h"

namespace vel::testing {
namespace {

// Drives the statement and debt collection windows against an HTTP server inside the test process,
// so that uploads and text messages can be counted and their contents read. The fixture fills the
// customer table, points the client settings at that server and scripts its replies. The tests
// then work a modal dialog from a queued callback, or call the business layer directly, and
// compare dialog texts, server requests and database values. The replies are set before a dialog
// opens, because the sends happen while it is running.
const char* const kUpload = "/cloudServer/sc/uploadHtml";
const char* const kSms = "/velhub/sms/sendMsgForAD";

class DebtToolTest : public CustWindowTest {
protected:
    // The base fixture goes first because it prepares the database and program folder used here.
    // The server settings are written before LoadSettings reads them, and the default replies let
    // both upload and text message succeed unless a test replaces them.
    void SetUp() override
    {
        CustWindowTest::SetUp();
        Exec(L"DELETE FROM T_Customer");
        // Six owing customers in list order; the sixth has no way to reach it.
        const wchar_t* names[] = {L"甲", L"乙", L"丙", L"丁", L"戊", L"己"};
        // For i = 0 this gives C1, s1, 13800000001 and 10.0 owed; for i = 5 it gives C6, 60.0 owed
        // and no telephone. The tests rely on row index and customer number staying in step.
        for (int i = 0; i < 6; ++i) {
            CString code, search, tel;
            code.Format(L"C%d", i + 1);
            search.Format(L"s%d", i + 1);
            tel.Format(L"1380000000%d", i + 1);
            AddCustomer(code, names[i], 10.0 * (i + 1), 0, 0, L"", i == 5 ? L"" : tel.GetString(), search);
        }
        Exec(L"UPDATE T_Customer SET QQ='10001' WHERE CustCode='C2'");
        Exec(L"UPDATE T_CloudUser SET UserName='Shop1',CompanyName='好店',Tel='020-1',Address='广州' WHERE IsCurrent=1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"127.0.0.1");
        // The port is known only at run time, so it is taken from the running server rather than
        // fixed.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", CString(std::to_string(m_server.Port()).c_str()));
        CVelServerUrlEx::LoadSettings();
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin);
        std::filesystem::create_directories(Path("ImportTemplate/bill"));
        std::filesystem::copy_file(std::string(bin) + "/ImportTemplate/bill/tmpl.html", Path("ImportTemplate/bill/tmpl.html"));
        m_server.SetAnswer(kUpload, {.body = "000|pg123.html|ok"});
        m_server.SetAnswer(kSms, {.body = "0"});
    }
    // Blanks the server address and reloads it, so that later tests in the same process do not
    // inherit a port whose server has gone.
    void TearDown() override
    {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", L"");
        CVelServerUrlEx::LoadSettings();
        CustWindowTest::TearDown();
    }
    // Runs the tool; the action drives it once its list is filled.
    void Run(const std::function<void(CCustOweMoneyDlg&)>& action)
    {
        // DoModal blocks until the dialog ends, so the callback must be queued before it. The
        // dialog lives on this stack frame: anything an action wants to check afterwards has to be
        // copied out.
        CCustOweMoneyDlg dlg(&m_content);
        m_answers->Dialog([&](CDialog*) {
            ASSERT_TRUE(PumpUntil([&] { return dlg.List().GetItemCount() > 0; }));
            action(dlg);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    void TickAll(CCustOweMoneyDlg& d)
    {
        auto* all = dynamic_cast<CVelCheckBox*>(d.GetDlgItem(CCustOweMoneyDlg::IDC_ALL));
        ASSERT_NE(nullptr, all);
        // The tick is set first and the command sent by hand, so the dialog's handler already
        // finds the box ticked.
        all->SetCheck(1);
        d.SendMessage(WM_COMMAND, CCustOweMoneyDlg::IDC_ALL, 0);
    }
    // A new fixture object is built for each test, so request counts start from zero.
    StandInServer m_server;
};

TEST_F(DebtToolTest, BatchSendsEveryTickedStatementAndReportsEveryFailure)
{
    std::vector<CString> states;
    Run([&](CCustOweMoneyDlg& d) {
        EXPECT_EQ(CString(L"shop1"), d.m_strCloudUser);
        ASSERT_EQ(6, d.List().GetItemCount());
        TickAll(d);
        // Queued before the command because SendMessage returns only after the batch has been
        // handled. The base TearDown also fails on an answer left unused, so the message box must
        // really appear.
        m_answers->ShowMessageBox(1);
        d.SendMessage(WM_COMMAND, CCustOweMoneyDlg::IDC_BATCH, 0);
        for (int i = 0; i < 6; ++i) states.push_back(d.List().GetItemText(i, CCustOweMoneyDlg::COL_STATE));
        // The sixth row failed and is reported although it is past the fifth.
        EXPECT_EQ(CString(L"己：客户联系方式为空！\r\n\r\n......"), d.m_strLastMessage);
    });
    EXPECT_EQ((std::vector<CString>{L"已发送", L"已发送", L"已发送", L"已发送", L"已发送", L""}), states);
    // Five of the six rows have a telephone; the sixth must cause neither an upload nor a text
    // message.
    EXPECT_EQ(5, m_server.Count(kUpload));
    EXPECT_EQ(5, m_server.Count(kSms));
    // The last message belongs to C5, since C6 sends none. Target and body are searched together,
    // so it does not matter which of them carries the number.
    const StandInRequest sms = m_server.Last(kSms);
    EXPECT_NE(std::string::npos, (sms.target + sms.body).find("13800000005"));
    // The second customer's QQ mailbox went with its upload.
    bool qqMail = false;
    for (const StandInRequest& r : m_server.Requests())
        if (r.path == kUpload && r.Query("email") == "10001@qq.com") qqMail = true;
    EXPECT_TRUE(qqMail);
    EXPECT_FALSE(m_server.Last(kUpload).uploadData.empty());
}

TEST_F(DebtToolTest, RefusedUploadsMissingKeysAndFailedMessages)
{
    struct Case {
        const char* name;
        std::string upload, sms;
        // Requests caused by this case alone, not the running total.
        int smsRequests;
        const wchar_t* error; // of the first row, empty when sent
    };
    // A reply of 000 counts as success even without a page key, but then no text message goes out:
    // 1 is returned with 0 message requests. With 002 the sending stops before the message.
    const Case cases[] = {
        {"upload refused", "002", "0", 0, L"对账单发送失败，请稍后重试！"},
        {"reply without a page key: e-mail only", "000", "0", 0, L""},
        {"text message refused", "000|pg9.html", "1", 1, L"短信发送失败，请稍后重试！"},
        {"all well", "000|pg9.html", "0", 1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetAnswer(kUpload, {.body = c.upload});
        m_server.SetAnswer(kSms, {.body = c.sms});
        // The server keeps counting across the cases, so the difference is compared.
        const int before = m_server.Count(kSms);
        CString error;
        // Neither valid result, so an action that never ran is not mistaken for a refusal.
        int sent = -1;
        Run([&](CCustOweMoneyDlg& d) { sent = d.SendStatement(L"甲", L"13800000001；", L"a@x.cn,b@x.cn", L"10.00", error); });
        EXPECT_EQ(CString(c.error).IsEmpty() ? 1 : 0, sent);
        EXPECT_EQ(CString(c.error), error);
        EXPECT_EQ(c.smsRequests, m_server.Count(kSms) - before);
        // The comma between the two addresses must reach the server as a semicolon.
        EXPECT_EQ("a@x.cn;b@x.cn", m_server.Last(kUpload).Query("email"));
    }
    // The message carries the page's link and the signature; the trailing separator is gone.
    const StandInRequest sms = m_server.Last(kSms);
    const std::string body = sms.body + sms.target;
    EXPECT_NE(std::string::npos, body.find("13800000001")) << body;
}

TEST_F(DebtToolTest, TheStatementPageIsSafeForFilesAndHtml)
{
    // After C++ unescaping the name is ..\a/<b>&, which mixes folder steps with HTML markup.
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount) VALUES (1,'CX','..\\a/<b>&','x',5)");
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,BillAmount,DiscountAmount,Copies,"
         L"DiscountRate,GetAmount,OweAmount,Remark) VALUES (7,'XS7','2024-05-01','CX','..\\a/<b>&',0,5,5,1,1,0,5,'')");
    CCustomerBLL bll;
    const CString path = bll.MakeStatementHtml(L"..\\a/<b>&");
    ASSERT_FALSE(path.IsEmpty());
    // The page stays in the statement folder, its name without folder steps.
    const CString folder = Folder() + L"\\ImportTemplate\\bill\\对账单_";
    ASSERT_EQ(folder, path.Left(folder.GetLength())) << path.ToUtf8();
    const CString file = path.Mid(folder.GetLength());
    for (const wchar_t* bad : {L"..", L"\\", L"/", L"<", L">"}) EXPECT_EQ(-1, file.Find(bad)) << file.ToUtf8();
    const std::wstring page = ReadTextFile(vel::NativePath(path));
    EXPECT_EQ(std::wstring::npos, page.find(L"【str")) << "every placeholder filled";
    // In the page only the markup is escaped; the slashes stay, unlike in the file name.
    EXPECT_NE(std::wstring::npos, page.find(L"..\\a/&lt;b&gt;&amp;"));
    EXPECT_EQ(std::wstring::npos, page.find(L"<b>&"));
    EXPECT_NE(std::wstring::npos, page.find(L"好店"));
    EXPECT_NE(std::wstring::npos, page.find(L"销售 XS7"));
    EXPECT_NE(std::wstring::npos, page.find(L"5.00"));
    // Messages of both kinds.
    EXPECT_EQ(CString(L"甲，您在我司的当前欠款为：10元\r\n好店\r\n"), bll.MakeDebtMessageText(L"甲", L"10", L"好店", 1, L"zize"));
    // The fourth argument selects the wording: 1 gives the debt reminder, 0 the quotation text. An
    // empty customer name gives an empty message.
    EXPECT_EQ(CString(L"甲，附件是报价单，请您审阅：\r\n"), bll.MakeDebtMessageText(L"甲", L"10", L"好店", 0, L"dozi"));
    EXPECT_EQ(CString(), bll.MakeDebtMessageText(L"", L"10", L"", 1, L"zize"));
}

TEST_F(DebtToolTest, TheSenderFillsAddressesAndSendsOnce)
{
    Exec(L"UPDATE T_Customer SET Email='',QQ='777' WHERE CustCode='C1'");
    CCustOweMoneySendBillDlg dlg(&m_content);
    dlg.m_strCloudUser = L"shop1";
    dlg.m_strCustName = L"甲";
    dlg.m_strOwe = L"10.00";
    m_answers->Dialog([&](CDialog*) {
        EXPECT_EQ(CString(L"13800000001"), dlg.Edit(CCustOweMoneySendBillDlg::IDC_PHONES).GetWindowStr());
        EXPECT_EQ(CString(L"777@qq.com"), dlg.Edit(CCustOweMoneySendBillDlg::IDC_EMAILS).GetWindowStr());
        dlg.Edit(CCustOweMoneySendBillDlg::IDC_SIGN).SetWindowTextW(L"");
        dlg.SendMessage(WM_COMMAND, CCustOweMoneySendBillDlg::IDC_SEND, 0);
        EXPECT_EQ(CString(L"请填写您的签名！"), dlg.m_strLastMessage);
        dlg.Edit(CCustOweMoneySendBillDlg::IDC_SIGN).SetWindowTextW(L"小店");
        dlg.SendMessage(WM_COMMAND, CCustOweMoneySendBillDlg::IDC_SEND, 0);
        EXPECT_EQ(CString(L"发送成功！"), dlg.m_strLastMessage);
        // The key is the second field of the reply 000|pg123.html|ok, and the second page name
        // adds -pc before the extension.
        EXPECT_EQ(CString(L"pg123.html"), dlg.m_strPageKey);
        EXPECT_EQ(CString(L"pg123-pc.html"), dlg.m_strPcPage);
        // A second send only repeats the text message.
        dlg.SendMessage(WM_COMMAND, CCustOweMoneySendBillDlg::IDC_SEND, 0);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // Three clicks give one upload and two messages: the click without a signature sends nothing,
    // the next sends both, the last only the message.
    EXPECT_EQ(1, m_server.Count(kUpload));
    EXPECT_EQ(2, m_server.Count(kSms));
    // The signature typed in the dialog is also stored as a setting.
    EXPECT_EQ(CString(L"小店"), Scalar(L"SELECT SetVal FROM S_SysSetting WHERE SetType='SMSSign'"));
}

} // namespace
} // namespace vel::testing
