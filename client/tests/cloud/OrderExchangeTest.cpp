// Sending an order to another shop of the cloud account: the window opened
// by message 5035 at the main window, driven as a user drives it, against
// the stand-in order service; what was uploaded, recorded and remembered.
#include "CloudTestSupport.h"

#include "CodePage.h"
#include "MobServiceStandIn.h"
#include "VelDataCommon.h"
#include "VelPopupTips.h"
#include "cloud/CloudOrderExchange.h"
#include "cloud/OrderExchangeDlg.h"

#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

using ExchDlg = COrderExchangeDlg;
const char kUpload[] = "/velhubMob/pcUpload";
const char kSms[] = "/velhub/sms/sendMsgForAD";
const wchar_t kSentNoSms[] = L"订单已发出，请留意对方签收情况！";

// Each test starts from one sale order, XD1, and one purchase order, CG1. Open scripts what
// happens in the window and then sends the message, so checks on the live window belong inside its
// callback, while checks on the answer, the upload and the database belong after it returns.
class OrderExchangeTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        UseMobServer(m_server);
        // Four names, of which two are left to choose from: "Shop A" is the own shop in another
        // case and the empty name is no shop, so "shop b" and "乙店" remain.
        m_server.SetTransferAccount("13800000001", "pw1", {"Shop A", "shop b", "", "乙店"});
        CVelMainDlg* main = Main();
        main->m_strCloudUser = L"13800000001";
        main->m_strCloudPsw = L"pw1";
        // The case differs from the account's "Shop A", yet the own shop must still be left out of
        // the list. The upload and the recorded row carry this spelling, "SHOP A".
        main->m_strMobShopName = L"SHOP A";
        ExecSql(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U1','件')");
        ExecSql(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,SKUID,UnitID,SalePrice,Status) VALUES "
                L"('P1','C100','衬衫','cs','','U1',99,'1')");
        // The file key, the amount 256, the count 3 and the remark come back in the
        // T_CloudOrderMain row, so a change here has to be matched in the sale order test.
        ExecSql(L"INSERT INTO T_SaleOrderMain(FileKey,BillCode,CompanyCode,CompanyName,BillAmount,BillDate,OrderCount,"
                L"Remark) VALUES ('SF1','XD1','','张三',256,'2026-12-01',3,'尽快发货')");
        ExecSql(L"INSERT INTO T_SaleOrderItem(CompanyCode,ID,BillCode,ProdID,ProdItemID,BillDate,ProdShowCount,"
                L"ProdAmount,ProdShowUnitCode,ProdDiscountPrice) VALUES ('',1,'XD1','P1','','2026-12-01',3,256,'U1',85)");
        // The order's own SendAddr is not what the purchase test expects in the upload: the
        // address typed in the window takes that place.
        ExecSql(L"INSERT INTO T_PurOrderMain(FileKey,BillCode,CompanyCode,CompanyName,SendAddr,BillAmount,OrderCount,"
                L"Remark) VALUES ('PF1','CG1','S1','供应商','供方地址',50,5,'采购')");
        ExecSql(L"INSERT INTO T_PurOrderItem(CompanyCode,ID,PurBillCode,ProdCode,ProdItemID,ProdShowCount,ProdAmount,"
                L"ProdShowUnitCode,ProdDiscountPrice) VALUES ('S1',1,'CG1','P1','',5,50,'U1',10)");
    }
    void TearDown() override
    {
        // The tip is reached through a static instance, which would carry over into the next test.
        // It goes before the base class takes down the rest.
        CVelPopupTips::DestroyInstance();
        CloudTest::TearDown();
    }

    // Message 5035 as an order editor sends it; the action drives the window
    // once its shop list has loaded. The message's answer.
    LRESULT Open(int type, const wchar_t* code, const std::function<void(ExchDlg&)>& action)
    {
        // The handler has to be registered before the message is sent, because the window runs
        // inside SendMessage. A failed ASSERT leaves just this handler, so the action is then
        // skipped while Open itself goes on.
        m_answers->Dialog([&](CDialog* shown) {
            auto* dlg = dynamic_cast<ExchDlg*>(shown);
            ASSERT_NE(dlg, nullptr);
            // The shop list is loaded from a timer; an action run before it fired would find an
            // empty drop-down.
            ASSERT_TRUE(PumpUntilTimersFired(dlg->m_hWnd, {ExchDlg::TIMER_SHOPS}));
            action(*dlg);
        });
        // The call returns once the window has closed, so the code's pointer and the action
        // captured by reference stay valid for as long as they are used. The tests expect 1 after
        // a successful send and 0 after a cancel.
        return Main()->SendMessage(5035, static_cast<WPARAM>(type), reinterpret_cast<LPARAM>(code));
    }
    // The user picks the receiving shop from the drop-down with the keyboard.
    static void PickShop(ExchDlg& dlg, const std::wstring& typed)
    {
        HWND edit = dlg.ShopSelector().GetEdit().m_hWnd;
        Click(edit);
        ASSERT_TRUE(PumpUntilKeyboardAt(edit));
        // The focus is set again before each character, so a key still reaches the edit if the one
        // before it moved the focus elsewhere.
        for (wchar_t ch : typed) {
            ::SetFocus(edit);
            Pump();
            KeyPress(edit, static_cast<int>(ch));
        }
        // Enter picks a row while the list is shown, so the list has to be up first. Typing "sh"
        // and pressing Enter leaves "shop b" in the edit.
        ASSERT_TRUE(PumpUntil([&] { return dlg.ShopSelector().IsListShown() != 0; }));
        KeyPress(edit, VK_RETURN);
        Pump();
    }
    static CString Caption(ExchDlg& dlg)
    {
        CString s;
        dlg.GetWindowText(s);
        return s;
    }
    static CString ShopText(ExchDlg& dlg)
    {
        CString s;
        dlg.ShopSelector().GetWindowTextW(s);
        return s;
    }
    // Rows come back in their raw form with the column bars, such as "shop b|||", whereas ShopText
    // gives the plain "shop b".
    static std::vector<CString> ShopRows(ExchDlg& dlg)
    {
        std::vector<CString> rows;
        for (int i = 0; i < dlg.ShopSelector().GetItemCount(); ++i) rows.push_back(dlg.ShopSelector().GetItemByIndex(i));
        return rows;
    }
    // The condition goes into the statement as it stands, so text values need their own quotes.
    // Without one the whole table is counted.
    static int Rows(const wchar_t* where = L"1=1")
    {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_CloudOrderMain WHERE %s", where);
        return CDBAdapter::GetInstance()->ExecForScalarInt(sql);
    }
    // A default that cannot be a real value tells a key that was not written from one written
    // empty; the sale order test passes -9999 for that.
    static CString Ini(const wchar_t* key, const wchar_t* def = L"")
    {
        return CUtil::GetVelClientINIVal(L"SYSCONFIG", key, def);
    }
    // The order file the service keeps, as JSON.
    Json::Value UploadedFile(std::size_t index)
    {
        const auto files = m_server.OrderFiles("13800000001");
        Json::Value v;
        // A missing upload is reported here and a null value returned, whose members read as empty
        // strings, so the caller's comparisons fail instead of the test crashing.
        if (index >= files.size()) {
            ADD_FAILURE() << "no upload " << index;
            return v;
        }
        Json::Reader().parse(files[index].data, v);
        return v;
    }
};

TEST_F(OrderExchangeTest, ShopListIsLowerCasedWithoutTheOwnShop)
{
    struct Case {
        const char* what;
        std::vector<std::string> shops;
        const wchar_t* own;
        std::vector<CString> rows;
        // Null marks the cases without another shop, where a part of the tip is looked for and the
        // edit must end up empty.
        const wchar_t* tip;
    } cases[] = {
        {"other shops", {"Shop A", "shop b", "", "乙店"}, L"SHOP A", {L"shop b|||", L"乙店|||"}, L"店铺列表刷新成功！"},
        {"only the own shop", {"SHOP A"}, L"shop a", {}, nullptr},
        {"no shop at all", {}, L"SHOP A", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The account's shops and the own name must be set before the window opens, since the list
        // is loaded on opening.
        m_server.SetTransferAccount("13800000001", "pw1", c.shops);
        Main()->m_strMobShopName = c.own;
        const LRESULT sent = Open(7, L"XD1", [&](ExchDlg& dlg) {
            EXPECT_EQ(Caption(dlg), L"销售订单云订单");
            // The account is the own one and cannot be changed.
            CString account;
            dlg.AccountSelector().GetWindowTextW(account);
            EXPECT_EQ(account, L"13800000001");
            EXPECT_EQ(ShopRows(dlg), c.rows);
            // A sale order sends no company.
            for (UINT id : {ExchDlg::IDC_COMPANY, ExchDlg::IDC_ADDRESS, ExchDlg::IDC_LBL_COMPANY, ExchDlg::IDC_LBL_ADDRESS})
                EXPECT_FALSE(Shown(&dlg, id)) << id;
            // This name is in no list. A refresh that finds shops must leave it standing, and one
            // that finds none must clear it.
            dlg.ShopSelector().SetWindowTextW(L"旧店");
            // Dropped first, so that the tip found after the press can come from the refresh
            // alone.
            CVelPopupTips::DestroyInstance();
            Press(&dlg, ExchDlg::IDC_REFRESH);
            ASSERT_NE(CVelPopupTips::GetInstance(), nullptr);
            const CString tip = CVelPopupTips::GetInstance()->GetText();
            if (c.tip) {
                EXPECT_EQ(tip, c.tip);
                EXPECT_EQ(ShopText(dlg), L"旧店");
            } else {
                EXPECT_NE(tip.Find(L"没有其他"), -1) << tip.ToUtf8();
                EXPECT_EQ(ShopText(dlg), L"");
                EXPECT_TRUE(ShopRows(dlg).empty());
            }
            Press(&dlg, ExchDlg::IDC_CANCEL);
        });
        EXPECT_EQ(sent, 0);
    }
    EXPECT_EQ(m_server.Count(kUpload), 0);
}

TEST_F(OrderExchangeTest, SendsASaleOrderToTheChosenShopAndRecordsIt)
{
    const LRESULT sent = Open(7, L"XD1", [&](ExchDlg& dlg) {
        PickShop(dlg, L"sh");
        EXPECT_EQ(ShopText(dlg), L"shop b");
        // The answer is queued before the press because the message box comes up while the press
        // is still being handled.
        Answer(1);
        Press(&dlg, ExchDlg::IDC_SEND);
    });
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(m_boxTexts, std::vector<CString>{kSentNoSms});
    ASSERT_EQ(m_server.Count(kUpload), 1);
    const StandInRequest up = m_server.Last(kUpload);
    ASSERT_TRUE(up.paramOk);
    // The fields are compared as an ordered list, so an extra, missing or moved field fails. The
    // key differs from send to send and is therefore taken from the request itself; its length and
    // its use in the file and the row are checked below.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"userName", "13800000001"}, {"shopName", "SHOP A"}, {"password", "pw1"}, {"toUserName", "13800000001"},
        {"toShopName", "shop b"}, {"uploadType", "feid"}, {"userType", "local"}, {"fileKey", up.Field("fileKey")},
        {"fileSize", "200"}, {"fileStatus", "1"}};
    EXPECT_EQ(up.fields, fields);
    const std::string key = up.Field("fileKey");
    EXPECT_EQ(key.size(), 32u) << key;
    const Json::Value file = UploadedFile(0);
    EXPECT_EQ(file["OrderKey"].asString(), key);
    EXPECT_EQ(file["BillCode"].asString(), "XD1");
    EXPECT_EQ(file["ToShopName"].asString(), "shop b");
    ASSERT_EQ(file["BillItem"].size(), 1u);
    CppSQLite3Query row = CDBAdapter::GetInstance()->ExecQuery(L"SELECT * FROM T_CloudOrderMain");
    ASSERT_FALSE(row.eof());
    EXPECT_EQ(row.getStringField(L"OrderKey"), CString(key.c_str()));
    EXPECT_EQ(row.getStringField(L"CloudID"), L"13800000001");
    EXPECT_EQ(row.getStringField(L"ShopName"), L"SHOP A");
    EXPECT_EQ(row.getStringField(L"ToShopName"), L"shop b");
    EXPECT_EQ(row.getStringField(L"OrderCode"), L"XD1");
    // Two keys are stored side by side: OrderKey is the 32-character key made for this upload,
    // FileKey is the order's own SF1.
    EXPECT_EQ(row.getStringField(L"FileKey"), L"SF1");
    EXPECT_EQ(row.getStringField(L"Remark"), L"尽快发货");
    EXPECT_EQ(row.getIntField(L"OrderType"), 7);
    EXPECT_EQ(row.getIntField(L"OrderStatus"), 1);
    EXPECT_DOUBLE_EQ(row.getFloatField(L"OrderAmount"), 256);
    EXPECT_DOUBLE_EQ(row.getFloatField(L"OrderCount"), 3);
    row.nextRow();
    EXPECT_TRUE(row.eof());
    // A sale order leaves the company settings alone.
    EXPECT_EQ(Ini(L"CLOUDORDER_MYCOMPNAME", L"-9999"), L"-9999");
}

TEST_F(OrderExchangeTest, MissingShopOrPhoneSendsNothingAndKeysDoNotClose)
{
    struct Case {
        const char* what;
        const wchar_t* shop;
        bool sms;
        const wchar_t* phone;
        const wchar_t* message;
    } cases[] = {
        {"no shop", L"", false, L"", L"请选择接收的店铺名称！"},
        {"blank shop", L"   ", false, L"", L"请选择接收的店铺名称！"},
        {"SMS without a number", L"shop b", true, L"", L"请输入对方接收短信的手机号！"},
    };
    const LRESULT sent = Open(7, L"XD1", [&](ExchDlg& dlg) {
        // All cases run in one window, which works because a refused send leaves it open. The tick
        // of the SMS box carries over from case to case too, hence the press only where the state
        // differs.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            m_boxTexts.clear();
            dlg.ShopSelector().SetWindowTextW(c.shop);
            // The phone edit shows while the box is ticked.
            if (Shown(&dlg, ExchDlg::IDC_PHONE) != c.sms) Press(&dlg, ExchDlg::IDC_SMS);
            EXPECT_EQ(Shown(&dlg, ExchDlg::IDC_PHONE), c.sms);
            if (c.sms) Type(&dlg, ExchDlg::IDC_PHONE, c.phone);
            Answer(1);
            Press(&dlg, ExchDlg::IDC_SEND);
            EXPECT_EQ(m_boxTexts, std::vector<CString>{c.message});
        }
        // Neither Escape nor Enter closes the window.
        for (int key : {VK_ESCAPE, VK_RETURN}) {
            KeyPress(dlg.ShopSelector().GetEdit().m_hWnd, key);
            Pump();
            ASSERT_TRUE(dlg.IsWindow());
            EXPECT_TRUE(dlg.IsWindowVisible());
        }
        Press(&dlg, ExchDlg::IDC_CANCEL);
    });
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(m_server.Count(kUpload), 0);
    EXPECT_EQ(Rows(), 0);
    // The box was left ticked: the next window starts so.
    EXPECT_EQ(Ini(L"CLOUDORDERSMS"), L"1");
}

TEST_F(OrderExchangeTest, AnOrderSentBeforeIsSentAgainOnlyWhenConfirmed)
{
    ASSERT_TRUE(CVelDataCommon::SaveSentCloudOrder(L"OLD", L"13800000001", L"SHOP A", L"13800000001", L"shop b", L"SF1",
                                                   L"XD1", L"", 7, 1, 1, 3));
    const LRESULT sent = Open(7, L"XD1", [&](ExchDlg& dlg) {
        dlg.ShopSelector().SetWindowTextW(L"shop b");
        // 2 is the Cancel answer, which here declines the second sending. Nothing may reach the
        // server and the window has to stay for another try.
        Answer(2);
        Press(&dlg, ExchDlg::IDC_SEND);
        EXPECT_EQ(m_boxTexts, std::vector<CString>{L"该订单已经发送过了，是否要再发一次？"});
        EXPECT_EQ(m_server.Count(kUpload), 0);
        ASSERT_TRUE(dlg.IsWindow());
        // Two boxes follow this time: the question whether to send again, then the notice that the
        // order is out.
        Answer(1);
        Answer(1);
        Press(&dlg, ExchDlg::IDC_SEND);
    });
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(m_server.Count(kUpload), 1);
    EXPECT_EQ(Rows(L"OrderCode='XD1' AND OrderStatus=1"), 1);
    // The earlier row is kept and moved to status 3; the new sending gets a row of its own with
    // status 1.
    EXPECT_EQ(Rows(L"OrderKey='OLD' AND OrderStatus=3"), 1);
}

TEST_F(OrderExchangeTest, PurchaseOrderCarriesTheCompanyNameAndAddress)
{
    // The account has a company name, yet the window must propose the account and shop,
    // "13800000001[SHOP A]", as the name. The address does come from this row.
    SetRow(L"Address='深圳市南山区科技园', CompanyName='甲公司'");
    struct Step {
        const char* what;
        const wchar_t *name, *address, *message;
        UINT focus;
    } steps[] = {
        {"no name", L"", L"深圳", L"我司名称不能为空，请填写，以便对方收到订单后处理！", ExchDlg::IDC_COMPANY},
        {"blank address", L"甲公司", L"  ", L"我司收货地址不能为空，请填写，以便对方收到订单后处理！", ExchDlg::IDC_ADDRESS},
    };
    const LRESULT sent = Open(8, L"CG1", [&](ExchDlg& dlg) {
        EXPECT_EQ(Caption(dlg), L"采购订单云订单");
        // The first time: the account and shop, and the account's address.
        EXPECT_EQ(Text(&dlg, ExchDlg::IDC_COMPANY), L"13800000001[SHOP A]");
        EXPECT_EQ(Text(&dlg, ExchDlg::IDC_ADDRESS), L"深圳市南山区科技园");
        EXPECT_TRUE(Shown(&dlg, ExchDlg::IDC_COMPANY));
        dlg.ShopSelector().SetWindowTextW(L"shop b");
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            m_boxTexts.clear();
            Type(&dlg, ExchDlg::IDC_COMPANY, s.name);
            Type(&dlg, ExchDlg::IDC_ADDRESS, s.address);
            Answer(1);
            Press(&dlg, ExchDlg::IDC_SEND);
            EXPECT_EQ(m_boxTexts, std::vector<CString>{s.message});
            EXPECT_TRUE(PumpUntilKeyboardAt(dlg.GetDlgItem(s.focus)->m_hWnd));
        }
        EXPECT_EQ(m_server.Count(kUpload), 0);
        // The quote and the bar are replaced by their full-width forms: 甲'公司 becomes 甲’公司 and |
        // becomes ｜. The same cleaned text must be in the uploaded file and in the remembered
        // settings.
        Type(&dlg, ExchDlg::IDC_COMPANY, L"甲'公司");
        Type(&dlg, ExchDlg::IDC_ADDRESS, L"南山区|科技园");
        Answer(1);
        Press(&dlg, ExchDlg::IDC_SEND);
    });
    EXPECT_EQ(sent, 1);
    // Cleaned as they were sent and stored.
    const Json::Value file = UploadedFile(0);
    EXPECT_EQ(file["CompanyName"].asString(), "甲’公司");
    EXPECT_EQ(file["SendAddr"].asString(), "南山区｜科技园");
    EXPECT_EQ(file["BillCode"].asString(), "CG1");
    EXPECT_EQ(Ini(L"CLOUDORDER_MYCOMPNAME"), L"甲’公司");
    EXPECT_EQ(Ini(L"CLOUDORDER_ADDRESS"), L"南山区｜科技园");
    EXPECT_EQ(Rows(L"OrderType=8 AND OrderCode='CG1' AND FileKey='PF1' AND OrderAmount=50"), 1);
    // The next purchase order starts from what was sent.
    Open(8, L"CG1", [&](ExchDlg& dlg) {
        EXPECT_EQ(Text(&dlg, ExchDlg::IDC_COMPANY), L"甲’公司");
        EXPECT_EQ(Text(&dlg, ExchDlg::IDC_ADDRESS), L"南山区｜科技园");
        Press(&dlg, ExchDlg::IDC_CANCEL);
    });
}

TEST_F(OrderExchangeTest, AFailedUploadRecordsNothingAndLeavesTheWindowOpen)
{
    // The user sees the same box for all four failures, so the log text is what tells a maintainer
    // the cause apart.
    struct Case {
        const char* what;
        StandInAnswer answer;
        const wchar_t* logged;
    } cases[] = {
        {"changed on the server", MobReply("-3"), L"SendUpdateFiles Error:-3"},
        {"wrong password", MobReply("001"), L"SendUpdateFiles Error:001"},
        {"empty file", MobReply("003"), L"SendOrderDataFile Res:003"},
        {"no answer", StandInAnswer{.status = 500, .body = ""}, L"Cloud Order Code=XD1"},
    };
    const LRESULT sent = Open(7, L"XD1", [&](ExchDlg& dlg) {
        dlg.ShopSelector().SetWindowTextW(L"shop b");
        int asked = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            m_boxTexts.clear();
            // The scripted answer serves one request. After the loop the service answers normally
            // again, which is why the last try goes through.
            m_server.SetAnswerOnce(kUpload, c.answer);
            Answer(1);
            Press(&dlg, ExchDlg::IDC_SEND);
            EXPECT_EQ(m_boxTexts, std::vector<CString>{L"云订单发出失败！"});
            // One request per press: a failure is not retried behind the user's back.
            EXPECT_EQ(m_server.Count(kUpload), ++asked);
            EXPECT_EQ(Rows(), 0);
            EXPECT_NE(Log().find(c.logged), std::wstring::npos);
            ASSERT_TRUE(dlg.IsWindow());
        }
        // Another try goes out under a new key.
        Answer(1);
        Press(&dlg, ExchDlg::IDC_SEND);
    });
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(m_server.OrderFiles("13800000001").size(), 1u);
    // A code without an order makes no file: nothing goes out.
    m_boxTexts.clear();
    // The window opens for any non-empty code. That the order does not exist shows at sending,
    // with a message of its own.
    const LRESULT none = Open(7, L"NOSUCH", [&](ExchDlg& dlg) {
        dlg.ShopSelector().SetWindowTextW(L"shop b");
        Answer(1);
        Press(&dlg, ExchDlg::IDC_SEND);
        EXPECT_EQ(m_boxTexts, std::vector<CString>{L"云订单发送失败，请联系Brenmora客服！"});
        Press(&dlg, ExchDlg::IDC_CANCEL);
    });
    EXPECT_EQ(none, 0);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(OrderExchangeTest, TheSmsNoticeCarriesEveryNumberAndItsReplyChangesTheMessage)
{
    struct Case {
        const char* reply;
        const wchar_t* message;
    } cases[] = {
        {"0", L"订单及短信通知已发出，请留意对方签收情况！"},
        {"-1", L"订单已发出，请留意对方签收情况！短信通知发送失败"},
    };
    // Counts the finished rounds. In the second round the order has been sent before, so the
    // question needs an answer of its own, and two SMS requests are expected in total.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_boxTexts.clear();
        m_server.SetAnswerOnce(kSms, MobReply(c.reply));
        const LRESULT sent = Open(7, L"XD1", [&](ExchDlg& dlg) {
            dlg.ShopSelector().SetWindowTextW(L"乙店");
            // The first round ticks the box; the second finds it ticked from the stored setting,
            // and a press would untick it.
            if (!Shown(&dlg, ExchDlg::IDC_PHONE)) Press(&dlg, ExchDlg::IDC_SMS);
            ASSERT_TRUE(Shown(&dlg, ExchDlg::IDC_PHONE));
            // The numbers are parted by a full-width comma, which must go out as a plain one,
            // either literal or as %2C.
            Type(&dlg, ExchDlg::IDC_PHONE, L"13800000000，13900000000");
            Answer(1);
            if (n > 0) Answer(1); // sent before: yes, again
            Press(&dlg, ExchDlg::IDC_SEND);
        });
        ++n;
        // A refused SMS does not undo the sending: the answer is still 1 and the order is
        // recorded.
        EXPECT_EQ(sent, 1);
        // The last box is compared because in the second round the question comes before it.
        EXPECT_EQ(m_boxTexts.back(), c.message);
        ASSERT_EQ(m_server.Count(kSms), n);
        CString body = vel::FromGbk(m_server.Last(kSms).body);
        body.Replace(L"%2C", L",");
        EXPECT_NE(body.Find(L"mobileNum=13800000000,13900000000&"), -1) << body.ToUtf8();
        EXPECT_NE(body.Find(L"ysUserName=13800000001"), -1) << body.ToUtf8();
    }
    EXPECT_EQ(Ini(L"CLOUDORDERSMS"), L"1");
    EXPECT_EQ(Rows(L"ToShopName='乙店'"), 2);
}

TEST_F(OrderExchangeTest, OnlyOrderKindsWithACodeOpenTheWindow)
{
    // No window is scripted: one that opened would fail the test.
    for (WPARAM kind : {WPARAM(0), WPARAM(1), WPARAM(9)})
        EXPECT_EQ(Main()->SendMessage(5035, kind, reinterpret_cast<LPARAM>(L"XD1")), 0) << kind;
    // An empty code and a null pointer get the same 0 as a cancelled window, so the sender cannot
    // tell them apart by the answer.
    EXPECT_EQ(Main()->SendMessage(5035, 7, reinterpret_cast<LPARAM>(L"")), 0);
    EXPECT_EQ(Main()->SendMessage(5035, 7, 0), 0);
}

TEST_F(OrderExchangeTest, SendingWindowPicture)
{
    SetRow(L"Address='深圳市南山区科技园'");
    // Set before opening so that the phone edit is shown. Together with the company fields of a
    // purchase order this puts the optional controls on one picture.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDERSMS", L"1");
    Open(8, L"CG1", [&](ExchDlg& dlg) {
        dlg.ShopSelector().SetWindowTextW(L"shop b");
        Type(&dlg, ExchDlg::IDC_PHONE, L"13800000000");
        // The mouse is moved off and the window left to settle, so that no hover state or
        // half-drawn control gets into the picture.
        MouseAway();
        ASSERT_TRUE(PumpUntilSettled(dlg.m_hWnd));
        EXPECT_TRUE(OverlappingControls(dlg.m_hWnd).empty());
        EXPECT_TRUE(GrabToPng(dlg.m_hWnd, OutputFolder() + "/order-exchange-send.png"));
        Press(&dlg, ExchDlg::IDC_CANCEL);
    });
}

} // namespace
} // namespace vel::testing
