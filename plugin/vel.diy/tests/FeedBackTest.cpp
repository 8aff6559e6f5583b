// The feedback form against the stand-in of the maker's server, worked as a
// user works it: typed and composed text, the file chooser, clicks and keys;
// then the requests the server received, the stored contact data and the
// shown tips.
#include "DiyTestFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace vel::testing {
namespace {

// The tips are compared as whole texts, so a new wording in the form has to be made here as well.
const wchar_t* const kSuccess = L"您的反馈已成功提交，我们会尽快与您联系，感谢您的支持！";
const wchar_t* const kNoNumber = L"服务器错误，无法生成本次反馈单号，请稍候重试！";
const wchar_t* const kUploadFailed = L"上传附件失败，请稍候重试！";
const wchar_t* const kUploadServerError = L"服务器异常，提交附件失败，请稍候重试！";
// The reply "003" leads to this tip from the upload as well as from the order.
const wchar_t* const kFileMissing = L"文件不存在或为空 ，请确认所选的文件是否存在！";
const wchar_t* const kOrderFailed = L"服务器异常，反馈提交失败，请稍候重试！";

using FeedBackTest = DiyTest;

// The tip names the first empty field in the order opinion, contact, phone: the second case has a
// contact and a phone, yet the tip still asks for the opinion. QQ stays empty throughout and is
// never asked for.
TEST_F(FeedBackTest, TheRequiredFieldsAreCheckedInOrderBeforeTheServerIsAsked)
{
    struct Case {
        const wchar_t *opinion, *contact, *phone, *tip;
    };
    const Case cases[] = {
        {L"", L"", L"", L"请详细填写您的意见与建议，以便我们更好的理解您的反馈！"},
        {L"", L"Wang", L"138", L"请详细填写您的意见与建议，以便我们更好的理解您的反馈！"},
        {L"slow", L"", L"", L"请填写联系人，以便我们及时和您联系！"},
        {L"slow", L"", L"138", L"请填写联系人，以便我们及时和您联系！"},
        {L"slow", L"Wang", L"", L"请填写您的电话，以便我们及时和您联系！"},
    };
    // A usable number is ready, so a form that skipped a check would not be stopped by the number
    // step instead.
    AnswerNumber("NO1");
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.tip).ToUtf8());
        // Every case gets a new form, since typing adds to what a field already holds. The contact
        // fields start empty only because the earlier cases saved nothing.
        CFeedBackDlg* form = Open();
        ASSERT_NE(nullptr, form);
        if (*c.opinion) Type(form->Opinion(), c.opinion);
        if (*c.contact) Type(form->Contact(), c.contact);
        if (*c.phone) Type(form->Phone(), c.phone);
        ClickSubmit(form);
        EXPECT_EQ(CString(c.tip), ToolTipText());
        EXPECT_EQ(CString(c.opinion), form->Opinion().GetWindowStr());
        EXPECT_TRUE(form->SubmitButton().IsWindowEnabled());
        form->DestroyWindow();
        Pump();
    }
    // Both checks cover the whole loop. No request at all was made, not even for a number, and the
    // typed "Wang" never reached the database, so the fields are checked before the contact data
    // is saved.
    EXPECT_EQ(0u, m_server.Requests().size());
    EXPECT_EQ(CString(), CloudUserField(L"Contactor"));
}

TEST_F(FeedBackTest, ASubmissionSendsEveryFieldAndKeepsTheContactDataForNextTime)
{
    AnswerNumber("NO20261216-01");
    CFeedBackDlg* form = Open();
    ASSERT_NE(nullptr, form);
    // The characters &, = and % have a meaning of their own in a form body. Sent unencoded, the &
    // would end the field there and the rest would be read as another field with the value "100%".
    Compose(form->Opinion(), L"希望增加会员生日提醒 & 短信=100%");
    Compose(form->Contact(), L"王小明");
    Type(form->Phone(), L"0571 8888");
    ClickSubmit(form);

    EXPECT_EQ(CString(kSuccess), ToolTipText());
    // Success empties the opinion and the attachment, while the contact data stays for the next
    // message.
    EXPECT_EQ(CString(), form->Opinion().GetWindowStr());
    EXPECT_EQ(CString(), form->Attachment().GetWindowStr());
    EXPECT_EQ(CString(L"王小明"), form->Contact().GetWindowStr());
    EXPECT_EQ(CString(L"0571 8888"), form->Phone().GetWindowStr());
    EXPECT_EQ(0, m_server.Count(kUploadPath)) << "no attachment, no upload";
    ASSERT_EQ(1, m_server.Count(kOrderPath));
    const StandInRequest order = m_server.Last(kOrderPath);
    EXPECT_EQ("POST", order.method);
    // The whole map is compared, so an extra field fails the test just as a missing one does. The
    // opinion goes out twice, as userRemark and as content. Empty fields must be sent too, because
    // FormFields records a name only where it finds an "=".
    const std::map<std::string, std::string> expected = {
        {"odm.orderNumb", "NO20261216-01"},
        {"odm.userName", "guest"},
        {"odm.phoneNumb", "0571 8888"},
        {"odm.qq", ""},
        {"odm.userRemark", "希望增加会员生日提醒 & 短信=100%"},
        {"odm.serviceType", "1"},
        {"odm.hopeDate", ""},
        {"odm.customerName", "王小明"},
        {"odm.url", ""},
        {"odm.content", "希望增加会员生日提醒 & 短信=100%"},
        {"odm.title", ""},
        {"odm.days", "7"},
    };
    EXPECT_EQ(expected, FormFields(order.body));
    // Every character of the body is plain ASCII after the encoding.
    for (unsigned char ch : order.body) EXPECT_LT(ch, 0x80);

    // The seeded account row (no cloud account) keeps the contact data.
    EXPECT_EQ(CString(L"王小明"), CloudUserField(L"Contactor"));
    EXPECT_EQ(CString(L"0571 8888"), CloudUserField(L"Tel"));
    EXPECT_EQ(CString(), CloudUserField(L"QQ"));
    // Still one row: saving has changed the current row and not added another.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_CloudUser"));
    form->DestroyWindow();
    Pump();
    // The second form has nothing from the first but the database row, so these texts show that
    // the data was really stored.
    CFeedBackDlg* again = Open();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(CString(L"王小明"), again->Contact().GetWindowStr());
    EXPECT_EQ(CString(L"0571 8888"), again->Phone().GetWindowStr());
}

TEST_F(FeedBackTest, QuotesInTheContactDataAreStoredAsTyped)
{
    AnswerNumber("NO2");
    CFeedBackDlg* form = Open();
    ASSERT_NE(nullptr, form);
    Type(form->Opinion(), L"ok");
    Type(form->Contact(), L"O'Brien");
    // Pasted into the text of an SQL statement, this phone number would close the quoted value and
    // add a DELETE. It reads back unchanged, with the row still there, only if it is handled as a
    // value.
    Type(form->Phone(), L"1'); DELETE FROM T_CloudUser; --");
    Type(form->QQ(), L"12'3");
    ClickSubmit(form);
    EXPECT_EQ(CString(kSuccess), ToolTipText());
    EXPECT_EQ(CString(L"O'Brien"), CloudUserField(L"Contactor"));
    EXPECT_EQ(CString(L"1'); DELETE FROM T_CloudUser; --"), CloudUserField(L"Tel"));
    EXPECT_EQ(CString(L"12'3"), CloudUserField(L"QQ"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_CloudUser"));
    // The quote must survive the form encoding too. FormFields gives the same text whether it was
    // sent as %27 or as it is.
    EXPECT_EQ("12'3", FormFields(m_server.Last(kOrderPath).body)["odm.qq"]);
}

TEST_F(FeedBackTest, AnOrderNumberThatIsNotAPlainTokenStopsTheRun)
{
    // The number later names the uploaded file and goes into the upload's query, so "../x" would
    // turn into a path and "NO12&userName=x" would add a parameter. "Error" and "ServerError500"
    // consist of letters and digits alone, so checking the characters would not be enough to
    // refuse them.
    for (const char* reply : {"", "Error", "ServerError500", "   ", "NO 12", "../x", "NO12&userName=x"}) {
        SCOPED_TRACE(reply);
        AnswerNumber(reply);
        CFeedBackDlg* form = Open();
        ASSERT_NE(nullptr, form);
        FillRequired(form);
        // With an attachment set, the upload would be the next step, so a number wrongly accepted
        // would show in the upload count. Size 0 does not make an empty file: MakeFile only ever
        // extends, and the default text "report" stays.
        form->Attachment().SetWindowTextW(CString(MakeFile("note.txt", 0).c_str()));
        ClickSubmit(form);
        EXPECT_EQ(CString(kNoNumber), ToolTipText());
        // The opinion is kept after a failure, so the user can submit again without retyping it.
        EXPECT_EQ(CString(L"希望增加会员生日提醒"), form->Opinion().GetWindowStr());
        // The contact data was saved before the server was asked.
        EXPECT_EQ(CString(L"王小明"), CloudUserField(L"Contactor"));
        form->DestroyWindow();
        Pump();
    }
    // Seven replies and seven requests: the form asks once per click and does not repeat the
    // request by itself.
    EXPECT_EQ(7, m_server.Count(kOrderNumberPath));
    EXPECT_EQ(0, m_server.Count(kUploadPath));
    EXPECT_EQ(0, m_server.Count(kOrderPath));
}

TEST_F(FeedBackTest, TheUploadsReplyDecidesWhetherTheOrderGoes)
{
    struct Case {
        StandInAnswer answer;
        const wchar_t* tip;
        bool orderSent;
    };
    const Case cases[] = {
        {{.body = "000"}, kSuccess, true},
        {{.body = " 000 \r\n"}, kSuccess, true},
        {{.body = "000|stored"}, kSuccess, true},
        {{.body = "002"}, kUploadServerError, false},
        {{.body = "003\r\n"}, kFileMissing, false},
        {{.body = "not stored"}, kUploadFailed, false},
        {{.body = "000", .announce = 50}, kUploadFailed, false},
    };
    AnswerNumber("NO3");
    const std::string file = MakeFile("report.txt", 0, "the attachment");
    // The server counts over the whole test, so the expected number is a running total: it reaches
    // 3 after the three accepted replies and stays there through the four refused ones.
    int orders = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.body + " " + std::to_string(c.answer.status));
        m_server.SetAnswer(kUploadPath, c.answer);
        CFeedBackDlg* form = Open();
        ASSERT_NE(nullptr, form);
        FillRequired(form);
        // The chooser opens during the click, so its answer has to be queued beforehand.
        m_answers->File(CString(file.c_str()).GetString());
        Click(form->BrowseButton().GetSafeHwnd());
        Pump();
        // An assertion and not an expectation, because with an empty attachment the form would
        // skip the upload and the rest of the case would test nothing.
        ASSERT_EQ(CString(file.c_str()), form->Attachment().GetWindowStr());
        ClickSubmit(form);
        EXPECT_EQ(CString(c.tip), ToolTipText());
        if (c.orderSent) ++orders;
        EXPECT_EQ(orders, m_server.Count(kOrderPath));
        // The attachment is cleared only after success; after a failed upload the path stays for
        // another try.
        EXPECT_EQ(c.orderSent, form->Attachment().GetWindowStr().IsEmpty());
        form->DestroyWindow();
        Pump();
    }
    // "002" is logged with the address and the reply.
    const std::wstring log = LogText();
    EXPECT_NE(std::wstring::npos, log.find(L"发送请求:http://127.0.0.1:")) << CString(log.c_str()).ToUtf8();
    EXPECT_NE(std::wstring::npos, log.find(L"获取返回值失败:002"));
}

TEST_F(FeedBackTest, TheOrdersReplyIsReadTrimmed)
{
    struct Case {
        StandInAnswer answer;
        const wchar_t* tip; // empty: nothing shown
        bool cleared;
    };
    // "maybe" is neither success nor a known error: no tip appears and the input stays. In the
    // last two cases the body is "000" as well, yet the order counts as failed, so a good text
    // does not outweigh status 500.
    const Case cases[] = {
        {{.body = "000"}, kSuccess, true},
        {{.body = "000\r\n"}, kSuccess, true},
        {{.body = "  000  "}, kSuccess, true},
        {{.body = "002"}, kOrderFailed, false},
        {{.body = "003"}, kFileMissing, false},
        {{.body = "maybe"}, L"", false},
        {{.body = "000", .announce = 40}, kOrderFailed, false},
        {{.status = 500, .body = "000"}, kOrderFailed, false},
    };
    AnswerNumber("NO4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.body + " " + std::to_string(c.answer.status));
        m_server.SetAnswer(kOrderPath, c.answer);
        CFeedBackDlg* form = Open();
        ASSERT_NE(nullptr, form);
        FillRequired(form);
        // The tip of the previous case is removed just before the click. Otherwise the case that
        // expects no tip would read the old one.
        CVelToolTips::DestroyInstance();
        ClickSubmit(form);
        EXPECT_EQ(CString(c.tip), ToolTipText());
        EXPECT_EQ(c.cleared, form->Opinion().GetWindowStr().IsEmpty());
        // The contact stays in every case, whether the opinion was cleared or not.
        EXPECT_EQ(CString(L"王小明"), form->Contact().GetWindowStr());
        form->DestroyWindow();
        Pump();
    }
}

TEST_F(FeedBackTest, TheUploadIsNamedByTheOrderNumberAndTheFilesLastDotPart)
{
    struct Case {
        const char* file;
        const char* uploadName;
    };
    // Of the chosen name only the part after the last dot is kept: "a.b.c.txt" gives "NO7.txt".
    // "README" has no dot, so the whole name counts as that part and the result is "NO7.README".
    const Case cases[] = {
        {"意见.docx", "NO7.docx"},
        {"README", "NO7.README"},
        {"a.b.c.txt", "NO7.txt"},
    };
    AnswerNumber("NO7");
    // The user name travels in the upload's address, where neither the blank nor the Chinese
    // characters may stand unencoded.
    SetCloudUser(L"店主 A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each file has its own content, so an upload left from the previous case could not pass
        // as this one.
        const std::string path = MakeFile(c.file, 0, std::string("data of ") + c.file);
        CFeedBackDlg* form = Open();
        ASSERT_NE(nullptr, form);
        FillRequired(form);
        m_answers->File(CString(path.c_str()).GetString());
        Click(form->BrowseButton().GetSafeHwnd());
        Pump();
        ClickSubmit(form);
        EXPECT_EQ(CString(kSuccess), ToolTipText());
        const StandInRequest upload = m_server.Last(kUploadPath);
        EXPECT_EQ(c.uploadName, upload.uploadName);
        EXPECT_EQ(std::string("data of ") + c.file, upload.uploadData);
        EXPECT_EQ("NO7", upload.Query("odm.orderNumb"));
        EXPECT_EQ("店主 A", upload.Query("userName"));
        EXPECT_EQ("1", upload.Query("odm.fileType"));
        form->DestroyWindow();
        Pump();
    }
}

TEST_F(FeedBackTest, TheUserNameSentIsTheHostsAccountThenTheStoredOneThenGuest)
{
    struct Case {
        const wchar_t* stored;
        const wchar_t* record; // null: no command 102
        const char* sent;
    };
    // The host's record wins over the stored name, as "cloud_a" does over "shop_db". "guest" is
    // sent when the resulting name is empty, which the last case reaches with an empty record as
    // well.
    const Case cases[] = {
        {L"", nullptr, "guest"},
        {L"shop_db", nullptr, "shop_db"},
        {L"shop_db", L"cloud_a", "cloud_a"},
        {L"", L"", "guest"},
    };
    AnswerNumber("NO8");
    const std::string file = MakeFile("pic.png", 0, "png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        // The row must be set before the form opens and reads it. The default arguments also blank
        // the contact data that the previous case saved.
        SetCloudUser(c.stored);
        CFeedBackDlg* form = Open();
        ASSERT_NE(nullptr, form);
        CStringArray record;
        if (c.record) {
            record.SetSize(5);
            record.SetAt(0, c.record);
            form->OnHostCommand(102, reinterpret_cast<INT_PTR>(&record), 0, 0, 0);
        }
        FillRequired(form);
        // The path is set directly and not through the chooser, so no scripted answer is needed
        // here.
        form->Attachment().SetWindowTextW(CString(file.c_str()));
        ClickSubmit(form);
        EXPECT_EQ(CString(kSuccess), ToolTipText());
        // The name is sent twice, in the upload's query and in the order's body, and both must
        // agree.
        EXPECT_EQ(c.sent, m_server.Last(kUploadPath).Query("userName"));
        EXPECT_EQ(c.sent, FormFields(m_server.Last(kOrderPath).body)["odm.userName"]);
        form->DestroyWindow();
        Pump();
    }
}

TEST_F(FeedBackTest, AnAttachmentOfElevenMebibytesIsRefusedAndTheEarlierOneKept)
{
    const std::string small = MakeFile("small.txt", 0, "x");
    // The size counts in whole MiB: 11010048 / 1048576 is 10.5, cut to 10, which is not above 10
    // and so is accepted.
    const std::string accepted = MakeFile("big.xls", 11010048); // 10.5 MiB
    // Exactly kTooLarge, 11 * 1048576 = 11534336, so this also checks that the limit itself is
    // already refused.
    const std::string refused = MakeFile("huge.doc", 11534336); // 11 MiB
    CFeedBackDlg* form = Open();
    ASSERT_NE(nullptr, form);
    // Each call queues one file and uses it up with one click on the browse button.
    auto browse = [&](const std::string& path) {
        m_answers->File(CString(path.c_str()).GetString());
        Click(form->BrowseButton().GetSafeHwnd());
        Pump();
    };
    browse(small);
    EXPECT_EQ(CString(small.c_str()), form->Attachment().GetWindowStr());
    CVelToolTips::DestroyInstance();
    browse(refused);
    EXPECT_EQ(CString(L"附件太大了，请压缩至10M以内！"), ToolTipText());
    // A refused file leaves the field alone, so the attachment chosen before it would still be
    // sent.
    EXPECT_EQ(CString(small.c_str()), form->Attachment().GetWindowStr());
    browse(accepted);
    EXPECT_EQ(CString(accepted.c_str()), form->Attachment().GetWindowStr());
    // The chooser cancelled: nothing changes.
    m_answers->Dialog(IDCANCEL);
    Click(form->BrowseButton().GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(accepted.c_str()), form->Attachment().GetWindowStr());
}

TEST_F(FeedBackTest, AOneCharacterPathMeansNoAttachment)
{
    AnswerNumber("NO9");
    CFeedBackDlg* form = Open();
    ASSERT_NE(nullptr, form);
    FillRequired(form);
    // No file of this name was made, yet no tip about a missing file follows: a text of one
    // character is treated like an empty field and the form goes straight on to the order.
    form->Attachment().SetWindowTextW(L"x");
    ClickSubmit(form);
    EXPECT_EQ(CString(kSuccess), ToolTipText());
    EXPECT_EQ(0, m_server.Count(kUploadPath));
    EXPECT_EQ(1, m_server.Count(kOrderPath));
}

TEST_F(FeedBackTest, EnterMakesALineInTheOpinionAndSubmitsFromTheOtherFields)
{
    AnswerNumber("NO10");
    CFeedBackDlg* form = Open();
    ASSERT_NE(nullptr, form);
    Type(form->Opinion(), L"first");
    KeyPress(form->Opinion().GetSafeHwnd(), VK_RETURN);
    Pump();
    TypeText(form->Opinion().GetSafeHwnd(), L"second");
    Pump();
    CString opinion = form->Opinion().GetWindowStr();
    // Line breaks are reduced to one form first, so the comparison does not depend on how the edit
    // stores them.
    opinion.Replace(L"\r\n", L"\n");
    EXPECT_EQ(CString(L"first\nsecond"), opinion);
    // No request so far, so Enter in the opinion has added a line and not submitted the form.
    EXPECT_EQ(0u, m_server.Requests().size());
    Type(form->Contact(), L"Li");
    Type(form->Phone(), L"139");
    // Typing the phone left the focus there. The click moves it to the contact, so that Enter is
    // tried in a field other than the last one filled.
    Click(form->Contact().GetSafeHwnd());
    Pump();
    KeyPress(form->Contact().GetSafeHwnd(), VK_RETURN);
    Pump();
    // One number and one order: a single Enter must not start the submission twice.
    EXPECT_EQ(1, m_server.Count(kOrderNumberPath));
    EXPECT_EQ(1, m_server.Count(kOrderPath));
    EXPECT_EQ(CString(kSuccess), ToolTipText());
    // Escape does not close the page.
    KeyPress(form->Phone().GetSafeHwnd(), VK_ESCAPE);
    Pump();
    // Checked after the messages have run, so that a close that was merely posted would have taken
    // effect by now.
    EXPECT_TRUE(form->IsWindow());
}

// A server that holds its answer until the test has looked at the form: the
// submission runs on the window's thread, so the look is taken from here.
TEST_F(FeedBackTest, TheSubmitButtonIsDisabledWhileTheAnswerIsAwaited)
{
    // A listener of its own is used because the test has to act between the request and the
    // answer, at a moment it chooses itself.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    ASSERT_EQ(0, ::listen(listener, 1));
    // A form that never asks must fail the test, not leave it waiting in accept.
    const timeval bound{kEventBoundMs / 1000, 0};
    ASSERT_EQ(0, ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound));
    socklen_t len = sizeof addr;
    // The address was bound with port 0, which lets the system pick a free port. The real one is
    // read back here and must be in the settings before the form submits.
    ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len));
    SetServerPort(ntohs(addr.sin_port));

    CFeedBackDlg* form = Open();
    ASSERT_NE(nullptr, form);
    FillRequired(form);
    // Fetched on the window's thread, so the server thread works with a plain handle and never
    // touches the form object.
    const HWND button = form->SubmitButton().GetSafeHwnd();
    // Starts at -1 to tell "never looked" from 0, disabled, and 1, enabled. If no connection
    // comes, it stays -1 and the check below fails.
    std::atomic<int> enabledWhileWaiting{-1};
    std::thread server([&] {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0) return;
        char buf[4096];
        std::string request;
        // An empty line ends the HTTP header, and it may arrive split over several reads, so the
        // search runs over everything collected so far.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        // The look must come before the answer is sent, for after that the form may finish and
        // enable the button again.
        enabledWhileWaiting = ::IsWindowEnabled(button) ? 1 : 0;
        // "Error" is refused as an order number, so the run ends after this one request and the
        // thread needs to accept just one connection. Content-Length 5 is the length of that word.
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nError";
        ::send(c, answer.data(), answer.size(), 0);
        ::close(c);
    });
    // The submission runs on this thread, so the click returns with the run finished and the
    // thread can be joined.
    ClickSubmit(form);
    server.join();
    ::close(listener);
    EXPECT_EQ(0, enabledWhileWaiting.load());
    // The button must come back after a failed run too, or the user could not try again.
    EXPECT_TRUE(::IsWindowEnabled(button));
    EXPECT_EQ(CString(kNoNumber), ToolTipText());
}

TEST_F(FeedBackTest, TheFormLooksFinished)
{
    // The contact fields are filled from the row and the opinion by typing, so the picture shows a
    // form in use; QQ is left empty.
    SetCloudUser(L"", L"王小明", L"13800001111", L"");
    CFeedBackDlg* form = Open();
    ASSERT_NE(nullptr, form);
    Compose(form->Opinion(), L"收银台希望支持扫码枪连续扫描。");
    // Each overlap is reported as its own failure without ending the test, so the picture is
    // written even then.
    for (const std::string& line : OverlappingControls(form->GetSafeHwnd())) ADD_FAILURE() << line;
    // The test only checks that the picture could be made; judging the look is left to whoever
    // opens it.
    EXPECT_TRUE(GrabToPng(form->GetSafeHwnd(), OutputFolder() + "/feedback_form.png"));
}

} // namespace
} // namespace vel::testing
