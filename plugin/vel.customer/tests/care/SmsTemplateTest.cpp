// Templates, blanks and signature as stored, and the submission of a
// template of the shop's own to the service for audit.
#include "SmsCareFixture.h"

#include "care/CustCareCenterSMSTmplateDlg.h"

namespace vel::testing {
namespace {

// Helpers shared by the template tests: one reads the Content column as it stands in the table,
// still encoded, the other runs the modal submission dialog from the care page.
class SmsTemplateTest : public SmsCareTest {
protected:
    CString StoredContent(const wchar_t* title)
    {
        return CDBAdapter::GetInstance()->ScalarBound(L"SELECT Content FROM T_SMS_Template WHERE Title=?", {title}, L"<none>");
    }
    // Opens the submission from the care centre; the action drives it.
    void Submit(CCustCareCenterSMSDlg* page, const std::function<void(CCustCareCenterSMSTmplateDlg&)>& action)
    {
        // The handler is queued before the click because the click opens a modal dialog and comes
        // back after it has ended. The handler ends the dialog itself, so whatever an action needs
        // from its controls must be copied out inside the action.
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CCustCareCenterSMSTmplateDlg*>(d);
            ASSERT_NE(nullptr, dlg);
            action(*dlg);
            dlg->EndDialog(IDCANCEL);
        });
        ClickItem(page, CCustCareCenterSMSDlg::IDC_SUBMIT);
    }
};

TEST_F(SmsTemplateTest, ContentIsBase64OfGbkAndComesBackUnchanged)
{
    CCustomerBLL bll;
    bll.SaveSMSTemplate(1, L"你好", L"你好", L"");
    // The GBK bytes C4 E3 BA C3.
    EXPECT_EQ(CString(L"xOO6ww=="), StoredContent(L"你好"));
    // Quotes, a comma, a bar and an SQL comment: this text would break a statement put together by
    // concatenation, or a list split at ',' or '|'. It has to come back character for character.
    const CString tricky = L"价格'5,0|折\"; DROP TABLE T_SMS_Template; --【空白1】";
    bll.SaveSMSTemplate(1, L"标题'甲", tricky, L"");
    const Json::Value rows = bll.GetSMSTemplates();
    ASSERT_TRUE(rows.isArray());
    // Newest first; the title is cleaned, the content kept.
    EXPECT_EQ("标题’甲", rows[0]["Title"].asString());
    EXPECT_EQ(tricky, CCustomerBLL::DecodeSMSContent(CString(rows[0]["Content"].asString())));
    // Nothing without content.
    bll.SaveSMSTemplate(1, L"空", L"   ", L"");
    // Three spaces count as no content, so the call stores no row at all.
    EXPECT_EQ(CString(L"<none>"), StoredContent(L"空"));
}

TEST_F(SmsTemplateTest, ExistsDeleteAndPendingNumbers)
{
    CCustomerBLL bll;
    // The first argument is the audit state: 0 is waiting, 1 is approved, and -1 is neither, so
    // SQ9 must stay out of the pending list below.
    bll.SaveSMSTemplate(0, L"甲", L"一", L"SQ7");
    bll.SaveSMSTemplate(0, L"乙", L"二", L"SQ8");
    bll.SaveSMSTemplate(-1, L"丙", L"三", L"SQ9");
    // A text exists when it equals a title or an order number: SQ8 is found by its number, 生日祝福1
    // as a seed row. An empty text is never found.
    struct Case {
        const wchar_t* text;
        bool exists;
    } cases[] = {{L"甲", true}, {L"SQ8", true}, {L"生日祝福1", true}, {L"丁", false}, {L"", false}};
    for (const Case& c : cases) EXPECT_EQ(c.exists, bll.SMSTemplateExists(c.text)) << CString(c.text).ToUtf8();
    EXPECT_EQ(CString(L"SQ7,SQ8,"), bll.GetPendingTemplateOrderNos());
    // The same number updates its row.
    bll.SaveSMSTemplate(1, L"甲二", L"一改", L"SQ7");
    // The save under SQ7 changed title and audit state in place: 甲 became 甲二 and is no longer
    // waiting, which leaves SQ8 in the list.
    EXPECT_EQ(CString(L"SQ8,"), bll.GetPendingTemplateOrderNos());
    EXPECT_EQ(CString(L"1"), Scalar(L"SELECT COUNT(*) FROM T_SMS_Template WHERE OrderNo='SQ7'"));
    // Deleting by title takes the seed rows as well.
    bll.DeleteSMSTemplate(L"生日祝福1");
    EXPECT_FALSE(bll.SMSTemplateExists(L"生日祝福1"));
    bll.DeleteSMSTemplate(L"");
    // Two seed rows and three saved ones, less the deleted 生日祝福1, make 4. The empty title
    // therefore deleted nothing.
    EXPECT_EQ(CString(L"4"), Scalar(L"SELECT COUNT(*) FROM T_SMS_Template"));
}

TEST_F(SmsTemplateTest, BlanksAndSignatureAreSettings)
{
    CCustomerBLL bll;
    // The five arguments are read and written, so they start with marks of their own: a blank
    // without a setting shows as a mark left unchanged.
    CString b[5] = {L"原1", L"原2", L"原3", L"原4", L"原5"};
    bll.GetSMSBlanks(b[0], b[1], b[2], b[3], b[4]);
    EXPECT_EQ(CString(L"原1"), b[0]) << "a missing setting keeps the value";
    bll.SaveSMSBlanks(L"a'b", L"", L"c,d", L"e|f", L"五");
    bll.GetSMSBlanks(b[0], b[1], b[2], b[3], b[4]);
    // The second blank was stored empty and comes back empty, not as 原2: an empty setting counts
    // as stored, unlike a missing one.
    EXPECT_EQ((std::vector<CString>{L"a'b", L"", L"c,d", L"e|f", L"五"}), std::vector<CString>(b, b + 5));
    bll.SaveSMSBlanks(L"x", L"y", L"z", L"w", L"v");
    // The second save replaced the values; a plain insert would have left two rows for SMSBlank1.
    EXPECT_EQ(CString(L"1"), Scalar(L"SELECT COUNT(*) FROM S_SysSetting WHERE SetType='SMSBlank1'"));
    // The signature falls back to the cloud company only while none is stored.
    EXPECT_EQ(CString(L"好店"), bll.GetSMSSign());
    bll.SaveSMSSign(L"O'Neil店");
    EXPECT_EQ(CString(L"O'Neil店"), bll.GetSMSSign());
    // An empty signature counts as none, so the company name set in SetUp comes back.
    bll.SaveSMSSign(L"");
    EXPECT_EQ(CString(L"好店"), bll.GetSMSSign());
}

TEST_F(SmsTemplateTest, SubmissionStoresAWaitingRowOnlyWhenTheServiceTakesIt)
{
    m_server.SetAnswer(kNewNumber, {.body = "SQ100"});
    m_server.SetAnswer(kAddTemplate, {.body = "000"});
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    CString tip;
    // Each row fails for one reason and is valid otherwise. The number posts is how many template
    // posts the row may cause: refusals made before the post expect 0, a post the service turns
    // down still counts 1.
    struct Case {
        const char* name;
        const wchar_t *title, *content;
        std::string number, reply;
        const wchar_t* tip;
        int posts;
        int status = 200;
    } cases[] = {
        {"no title", L"", L"内容", "SQ1", "000", L"短信模板标题必填！", 0},
        {"title of a template", L"客户关怀1", L"内容", "SQ1", "000", L"此短信模板已存在，请另取一个标题！", 0},
        {"no content", L"新模板", L"", "SQ1", "000", L"短信模板内容必填！", 0},
        {"no number", L"新模板", L"内容", "Error", "000", L"服务器错误，无法生成本次申请单号，请稍候重试！", 0},
        {"refused", L"新模板", L"内容", "SQ2", "002", L"", 1},
        {"post failed", L"新模板", L"内容", "SQ3", "000", L"服务器异常，模板提交失败，请稍候重试！", 1, 500},
        {"taken", L"新模板", L"亲爱的【空白1】，店庆打8折，欢迎光临！", "SQ100", "000",
         L"您的模板已成功提交，审核通过后会自动出现在选择模板列表中！", 1},
    };
    // The order matters: the rows share the title 新模板, which stays free until "taken" stores it. A
    // row with that title placed after it would be refused as a duplicate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetAnswer(kNewNumber, {.body = c.number});
        m_server.SetAnswer(kAddTemplate, {.status = c.status, .body = c.reply});
        // The server's count runs on through the loop, so a row is judged by the difference.
        const int posts = m_server.Count(kAddTemplate);
        // The last tip is dropped first; otherwise the "refused" row, which expects no tip, could
        // read the one left by the row before.
        CVelToolTips::DestroyInstance();
        CString title, content;
        Submit(page, [&](CCustCareCenterSMSTmplateDlg& dlg) {
            TypeInto(dlg.Title(), c.title);
            TypeInto(dlg.Content(), c.content);
            Click(dlg.GetDlgItem(CCustCareCenterSMSTmplateDlg::IDC_SUBMIT)->GetSafeHwnd());
            Pump();
            tip = ToolTipText();
            title = Text(dlg.Title());
            content = Text(dlg.Content());
            if (std::string(c.name) == "taken") Picture(dlg.GetSafeHwnd(), "sms_template.png");
        });
        EXPECT_EQ(CString(c.tip), tip);
        EXPECT_EQ(c.posts, m_server.Count(kAddTemplate) - posts);
        const bool taken = std::string(c.name) == "taken";
        // Emptied only when taken.
        EXPECT_EQ(taken ? CString() : CString(c.title), title);
        EXPECT_EQ(CString(taken ? L"1" : L"0"), Scalar(L"SELECT COUNT(*) FROM T_SMS_Template WHERE Title='新模板'"));
    }
    // The last post belongs to "taken", the final row of the table.
    const StandInRequest post = m_server.Last(kAddTemplate);
    EXPECT_EQ(CString(L"SQ100"), FormField(post.body, "odm.orderNumb"));
    // The account is stored as Shop1 but posted in lower case.
    EXPECT_EQ(CString(L"shop1"), FormField(post.body, "odm.userName"));
    EXPECT_EQ(CString(L"3"), FormField(post.body, "odm.serviceType"));
    EXPECT_EQ(CString(L"新模板"), FormField(post.body, "odm.title"));
    EXPECT_EQ(CString(L"亲爱的【空白1】，店庆打8折，欢迎光临！"), FormField(post.body, "odm.content"));
    CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(L"SELECT Content,OrderNo,IsAudit FROM T_SMS_Template WHERE Title='新模板'");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(CString(L"SQ100"), q.getStringField(L"OrderNo", L""));
    // The default 9 keeps a missing value from passing for the waiting state 0.
    EXPECT_EQ(0, q.getIntField(L"IsAudit", 9));
    EXPECT_EQ(CString(L"亲爱的【空白1】，店庆打8折，欢迎光临！"), CCustomerBLL::DecodeSMSContent(q.getStringField(L"Content", L"")));
    q.nextRow();
    EXPECT_TRUE(q.eof()) << "one row only";
    // Waiting for its audit it is not offered.
    EXPECT_EQ(-1, page->Templates().FindStringExact(-1, L"新模板"));
}

TEST_F(SmsTemplateTest, SubmissionNeedsAnAccount)
{
    Exec(L"UPDATE T_CloudUser SET UserName='' WHERE IsCurrent=1");
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    // Clicked directly instead of through Submit, as no dialog may open without an account.
    ClickItem(page, CCustCareCenterSMSDlg::IDC_SUBMIT);
    EXPECT_EQ(CString(L"请先登录！"), ToolTipText());
    // Then the login of the main window was asked for, as from the account button.
    ASSERT_FALSE(m_mainRec.messages.empty());
    EXPECT_EQ(5030u, m_mainRec.messages.back().message);
    EXPECT_EQ(102u, m_mainRec.messages.back().wParam);
    EXPECT_EQ(0, m_mainRec.messages.back().lParam);
}

} // namespace
} // namespace vel::testing
