// The member card window opened through the plug-in's entry and driven as a
// clerk drives it: cards read by number, name and list, shown by kind and
// state with their member, the password, end date and photo changed, the
// issuing dialog reached through its seam and the host's commands answered.
#include "VipCardFixture.h"

#include "MobServiceStandIn.h"
#include "vipcard/MemberSet.h"
#include "vipcard/VipCardSeams.h"
#include "vipcard/VipCardText.h"

#include <filesystem>
#include <fstream>

namespace vel::testing {
namespace {

class VipCardDlgTest : public VipCardWindowTest {
protected:
    void TearDown() override
    {
        vel::vipcard::NewCardDialogSeam() = nullptr;
        VipCardWindowTest::TearDown();
    }
    std::string ReadFile(const std::string& p)
    {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void WriteFile(const std::string& p, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
};

// A period card's days left at moments of its last days: any part of a day
// counts, the last hour of a day included.
TEST(VipCardDaysLeft, ACardIsGoodUntilTheEndOfItsLastDay)
{
    struct Case {
        int day, hour, minute;
        int days;
    } const cases[] = {
        {15, 0, 0, 1},   {15, 12, 0, 1}, {15, 22, 59, 1}, {15, 23, 0, 1}, {15, 23, 30, 1},
        {15, 23, 59, 1}, {14, 23, 30, 2}, {14, 0, 0, 2},  {5, 23, 30, 11}, {16, 0, 0, 0},  {17, 12, 0, -1},
    };
    for (const Case& c : cases) {
        const COleDateTime now(2024, 3, c.day, c.hour, c.minute, 0);
        EXPECT_EQ(c.days, vel::vipcard::DaysLeft(now, L"2024-03-15")) << c.day << " " << c.hour << ":" << c.minute;
    }
}

TEST_F(VipCardDlgTest, CardsShowByKindAndState)
{
    const CString value = Issue(L"8801", 1024, 100, 20, Today(-10), Today(300));
    Exec(L"UPDATE T_VipCard SET UsedAmount=30,LeaveAmount=90.25 WHERE CardNo='8801'");
    CVipCardDlg& w = OpenCard();
    // The empty window: a stored-value look, nothing owned.
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_KIND), L"充值卡");
    for (UINT id : {CVipCardDlg::IDC_ADD, CVipCardDlg::IDC_FREE, CVipCardDlg::IDC_USED, CVipCardDlg::IDC_LEAVE})
        EXPECT_EQ(w.Text(id), L"0.00") << id;
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_START), Today());
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_END_LINK), Today());
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_NAME), L"");

    struct Case {
        const char* name;
        const wchar_t* cardName;
        int type, status, endDays;
        const wchar_t* kind;
        const wchar_t *add, *free, *used, *leave;
    } const cases[] = {
        {"stored value", L"", 1024, 1, 300, L"充值卡", L"100.00", L"20.00", L"30.00", L"90.25"},
        {"count card in whole uses", L"", 256, 1, 300, L"次卡", L"100", L"20", L"30", L"90"},
        {"period card ending today", L"", 512, 1, 0, L"期限卡", L"", L"", L"30", L"1天"},
        {"period card ending in ten days", L"月卡", 512, 1, 10, L"月卡", L"", L"", L"30", L"11天"},
        {"expired period card", L"", 512, 1, -1, L"期限卡", L"", L"", L"30", L"已过期"},
        {"stopped expired period card", L"", 512, 4, -1, L"期限卡(停用)", L"", L"", L"30", L"停用"},
        {"lost stored-value card", L"", 1024, 3, 300, L"充值卡(挂失)", L"100.00", L"20.00", L"30.00", L"90.25"},
        {"returned named card", L"金卡", 1024, 2, 300, L"金卡(退卡)", L"100.00", L"20.00", L"30.00", L"90.25"},
        {"a bit besides the period bit", L"", 512 | 1024, 1, 0, L"期限卡", L"", L"", L"30", L"1天"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString sql;
        sql.Format(L"UPDATE T_VipCard SET CardName='%s',CardType=%d,Status=%d,EndDate='%s' WHERE CardID='%s'", c.cardName,
                   c.type, c.status, Today(c.endDays).GetString(), value.GetString());
        Exec(sql);
        Read(w, L"8801", &c == &cases[0]);
        EXPECT_EQ(w.CardID(), value);
        EXPECT_EQ(w.Text(CVipCardDlg::IDC_KIND), c.kind);
        EXPECT_EQ(w.Text(CVipCardDlg::IDC_ADD), c.add);
        EXPECT_EQ(w.Text(CVipCardDlg::IDC_FREE), c.free);
        EXPECT_EQ(w.Text(CVipCardDlg::IDC_USED), c.used);
        EXPECT_EQ(w.Text(CVipCardDlg::IDC_LEAVE), c.leave);
        EXPECT_EQ(w.Text(CVipCardDlg::IDC_END_LINK), Today(c.endDays));
        EXPECT_EQ(w.Text(CVipCardDlg::IDC_START), Today(-10));
    }
    // The member block: sex, a real birthday, points of both kinds, photo.
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_NAME), L"张三");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_SEX), L"女");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_BIRTH), L"1990-03-04");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_TEL), L"13800000001");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_QQ), L"8888");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_ADDR), L"北京路1号");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_REMARK), L"老顾客");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_POINTS), L"12");
    EXPECT_EQ(w.PhotoPath(), L"\\images\\customer\\costomer_head.png");
    // The tabs got the card: operations its kind, history its rows, points the member.
    EXPECT_EQ(w.Operations().CardID(), value);
    EXPECT_EQ(w.History().CardID(), value);
    EXPECT_EQ(w.History().List().GetItemCount(), 1);
    EXPECT_EQ(w.Points().GetCustName(), L"张三");

    // A member born on the placeholder day shows no birthday; a card whose
    // member is gone shows the default member.
    Exec(L"UPDATE T_Customer SET BirthDay='1984-01-01',Sex='1' WHERE CustCode='M1'");
    Read(w, L"8801");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_BIRTH), L"");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_SEX), L"男");
    Exec(L"UPDATE T_VipCard SET CustCode='NOBODY' WHERE CardNo='8801'");
    Read(w, L"8801");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_NAME), L"");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_SEX), L"男");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_BIRTH), L"");
    EXPECT_EQ(w.PhotoPath(), L"\\images\\customer\\costomer_head.png");
}

TEST_F(VipCardDlgTest, HostCommandsNamesAndTheBirthdayGreeting)
{
    Issue(L"8801", 256, 10, 0, Today(), Today(30));
    Issue(L"8802", 1024, 100, 0, Today(), Today(30));
    CVipCardDlg& w = OpenCard();
    const CString name = L"张三", none = L"无名氏", number = L"8801";
    struct Case {
        const char* name;
        const CString* text;
        const wchar_t* box;
        const wchar_t* kind;
    } const cases[] = {
        {"a customer's newest card", &name, L"8802", L"会员卡"},
        {"a number", &number, L"8801", L"会员卡"},
        {"a name without cards", &none, L"", L"充值卡"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0, w.OnHostCommand(101, 0, 0, 0, reinterpret_cast<INT_PTR>(c.text->GetString())));
        Pump();
        EXPECT_EQ(w.Text(CVipCardDlg::IDC_CARDBOX), c.box);
        EXPECT_EQ(w.Text(CVipCardDlg::IDC_KIND), c.kind);
    }
    // 105 shows the box's card again, quietly and without asking the service.
    StartServer();
    w.CardBox().SetWindowTextW(L"9999");
    EXPECT_EQ(0, w.OnHostCommand(105, 0, 0, 0, 0));
    Pump();
    EXPECT_EQ(w.CardID(), L"");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_KIND), L"充值卡");
    EXPECT_EQ(PopupText(), L"");
    EXPECT_EQ(0u, server->Requests().size());

    // A member whose birthday is today is greeted once the card is read.
    Exec(CString(L"UPDATE T_Customer SET BirthDay='1990") + Today().Mid(4) + L"' WHERE CustCode='M1'");
    m_answers->ShowMessageBox(1);
    Read(w, L"8801");
    ASSERT_FALSE(m_answers->MessageTexts().empty());
    EXPECT_EQ(m_answers->MessageTexts().back(), L"祝：【张三】生日快乐！");
}

TEST_F(VipCardDlgTest, CardsNotStoredHereAreFetchedOrExplained)
{
    StartServer();
    server->SetAnswer("/velhubMob/intf_queryVipcardInfo", MobReply("0-3"));
    server->SetAnswer("/velhubMob/intf_queryVipcardBaseInfo", MobReply("0-3"));
    CVipCardDlg& w = OpenCard();
    // A registered blank card number, then one known nowhere.
    Exec(L"INSERT INTO T_ProdIMEI(ProdID,BillType,IMEINO,IMEICount) VALUES ('PV',0,'7701',1)");
    struct Case {
        const wchar_t* no;
        const wchar_t* tip;
    } const cases[] = {{L"7701", L"空白卡，请先开卡！"}, {L"7702", L"卡信息不存在，请先导入！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.no).ToUtf8());
        const size_t before = server->Requests().size();
        Read(w, c.no);
        EXPECT_EQ(PopupText(), c.tip);
        EXPECT_EQ(w.CardID(), L"");
        // The service was asked for the card.
        EXPECT_GT(server->Requests().size(), before);
        EXPECT_EQ(server->Last("/velhubMob/intf_queryVipcardInfo").Field("fileKey"), CString(c.no).ToUtf8());
    }
    w.Server().WaitForThreads();
}

TEST_F(VipCardDlgTest, ThePasswordIsStoredEncryptedAndTheCardMarkedForUpload)
{
    const CString id = Issue(L"8801", 1024, 100, 0, Today(), Today(30));
    Exec(L"UPDATE T_VipCard SET UpdateDate='2024-01-01 10:00:00'");
    CVipCardDlg& w = OpenCard();
    // Without a card: nothing to change.
    ClickCtl(w, CVipCardDlg::IDC_PSW_LINK);
    EXPECT_EQ(w.LastMessage(), L"请先读卡！");
    Read(w, L"8801");
    m_answers->Dialog([](CDialog* d) {
        auto* psw = dynamic_cast<CVipCardPswDlg*>(d);
        ASSERT_NE(nullptr, psw);
        TypeText(psw->PasswordEdit().GetSafeHwnd(), L"6688");
        KeyPress(psw->PasswordEdit().GetSafeHwnd(), VK_RETURN);
    });
    ClickCtl(w, CVipCardDlg::IDC_PSW_LINK);
    EXPECT_EQ(ToolTipText(), L"修改密码成功！");
    const CString stored = Card(L"PassWord", id);
    EXPECT_NE(stored, L"6688");
    EXPECT_EQ(CAESHelper().AESDecryption(stored, CAESHelper::GetParamKey(), CAESHelper::GetParamIV()), L"6688");
    EXPECT_EQ(Card(L"UpdateDate", id), L"");
}

TEST_F(VipCardDlgTest, AnEndDateChangeIsMarkedForUploadAndLogged)
{
    const CString id = Issue(L"8801", 512, 30, 0, Today(), Today(30));
    Exec(L"UPDATE T_VipCard SET UpdateDate='2024-01-01 10:00:00'");
    CVipCardDlg& w = OpenCard();
    ClickCtl(w, CVipCardDlg::IDC_END_LINK);
    EXPECT_EQ(w.LastMessage(), L"请先读卡！");
    Read(w, L"8801");
    // Without the privilege the date stays closed.
    SetValue(L"_ISADMIN", L"0");
    ClickCtl(w, CVipCardDlg::IDC_END_LINK);
    EXPECT_EQ(w.LastMessage(), L"您没有权限，请联系管理员！");
    EXPECT_FALSE(w.EndDateEditing());
    SetValue(L"_ISADMIN", L"1");
    ClickCtl(w, CVipCardDlg::IDC_END_LINK);
    ASSERT_TRUE(w.EndDateEditing());
    EXPECT_TRUE(w.EndPicker().IsWindowVisible());
    EXPECT_FALSE(w.GetDlgItem(CVipCardDlg::IDC_END_LINK)->IsWindowVisible());
    w.EndPicker().SetTime(COleDateTime(2031, 6, 30, 0, 0, 0));
    ClickCtl(w, CVipCardDlg::IDC_END_SAVE);
    EXPECT_EQ(ToolTipText(), L"修改结束日期成功！");
    EXPECT_EQ(Card(L"EndDate", id), L"2031-06-30");
    // Marked for upload, so that the service takes the date rather than
    // giving the old one back, and the change is in the log.
    EXPECT_EQ(Card(L"UpdateDate", id), L"");
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='会员卡' AND OperateRemark LIKE '%8801%2031-06-30%'"));
    EXPECT_FALSE(w.EndDateEditing());
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_END_LINK), L"2031-06-30");
    EXPECT_TRUE(w.GetDlgItem(CVipCardDlg::IDC_END_LINK)->IsWindowVisible());
    // The card read again shows the stored date and its days.
    Read(w, L"8801");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_END_LINK), L"2031-06-30");
}

TEST_F(VipCardDlgTest, ANewPhotoReplacesTheMembersOnlyOnceInPlace)
{
    Issue(L"8801", 1024, 100, 0, Today(), Today(30));
    CVipCardDlg& w = OpenCard();
    // Without a card neither photo button does anything.
    ClickCtl(w, CVipCardDlg::IDC_CAMERA);
    EXPECT_EQ(w.LastMessage(), L"请先开卡！");
    Read(w, L"8801");
    WriteFile(Path("userPicFolder/M1.jpg"), "OLD");
    Exec(L"UPDATE T_Customer SET CustPhotoName='M1' WHERE CustCode='M1'");
    struct Case {
        const char* name;
        std::string file;    // what the camera or picture dialog reports
        std::string content; // written there first; empty: no such file
        const char* photo;   // the member's photo afterwards
        bool movedAway;      // the reported file is gone afterwards
    } const cases[] = {
        {"a file that is not there", "\\userPicFolder\\gone.jpg", "", "OLD", false},
        {"a picture in another folder", Path("shots/taken.jpg"), "NEW1", "NEW1", false},
        {"a shot in the photo folder", "\\userPicFolder\\shot1.jpg", "NEW2", "NEW2", true},
        {"a folder that cannot hold the new one", Path("shots/taken2.jpg"), "NEW3", "NEW2", false},
        {"the member's own file", "\\userPicFolder\\M1.jpg", "", "NEW2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string onDisk = c.file;
        if (!onDisk.empty() && onDisk[0] == '\\') {
            onDisk = Path(onDisk.substr(1));
            std::replace(onDisk.begin(), onDisk.end(), '\\', '/');
        }
        if (!c.content.empty()) WriteFile(onDisk, c.content);
        const bool blocked = std::string(c.name).find("cannot") != std::string::npos;
        // A staging name taken by a folder makes the copy fail.
        if (blocked) std::filesystem::create_directories(Path("userPicFolder/M1.jpg.new/x"));
        const CString reported(c.file.c_str());
        w.SendMessage(CVipCardDlg::MSG_PHOTO, reinterpret_cast<WPARAM>(reported.GetString()), 0);
        if (blocked) std::filesystem::remove_all(Path("userPicFolder/M1.jpg.new"));
        EXPECT_EQ(ReadFile(Path("userPicFolder/M1.jpg")), c.photo);
        EXPECT_EQ(Scalar(L"SELECT CustPhotoName FROM T_Customer WHERE CustCode='M1'"), L"M1");
        if (c.movedAway) {
            EXPECT_FALSE(std::filesystem::exists(onDisk));
        }
        if (c.content == c.photo) {
            EXPECT_EQ(ReadFile(Path("userPicFolderUp/M1.jpg")), c.photo);
            EXPECT_EQ(w.PhotoPath(), L"\\userPicFolder\\M1.jpg");
        }
    }
}

TEST_F(VipCardDlgTest, IssuingAndMemberDataGoThroughTheSeam)
{
    Issue(L"8801", 1024, 100, 0, Today(), Today(30));
    std::vector<vel::vipcard::NewCardRequest> asked;
    INT_PTR answer = IDCANCEL;
    vel::vipcard::NewCardDialogSeam() = [&](CWnd*, const vel::vipcard::NewCardRequest& r) {
        asked.push_back(r);
        return answer;
    };
    CVipCardDlg& w = OpenCard();
    ClickCtl(w, CVipCardDlg::IDC_EDIT_MEMBER);
    EXPECT_EQ(w.LastMessage(), L"请先读卡！");
    EXPECT_TRUE(asked.empty());
    // Issuing from an empty window takes the typed number.
    w.CardBox().SetWindowTextW(L"5501");
    ClickCtl(w, CVipCardDlg::IDC_ISSUE);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(asked[0].mode, 0);
    EXPECT_EQ(asked[0].cardNo, L"5501");
    EXPECT_EQ(asked[0].custCode, L"");
    EXPECT_EQ(asked[0].host, &m_host);
    Read(w, L"8801");
    ClickCtl(w, CVipCardDlg::IDC_ISSUE);
    ASSERT_EQ(2u, asked.size());
    EXPECT_EQ(asked[1].cardNo, L"");
    // The member's data; a saved change is read back.
    answer = IDOK;
    vel::vipcard::NewCardDialogSeam() = [&](CWnd*, const vel::vipcard::NewCardRequest& r) {
        asked.push_back(r);
        Exec(L"UPDATE T_Customer SET Tel='13900000009' WHERE CustCode='M1'");
        return answer;
    };
    ClickCtl(w, CVipCardDlg::IDC_EDIT_MEMBER);
    ASSERT_EQ(3u, asked.size());
    EXPECT_EQ(asked[2].mode, 1);
    EXPECT_EQ(asked[2].custCode, L"M1");
    EXPECT_EQ(asked[2].cardNo, L"8801");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_TEL), L"13900000009");
    // The points link opens the member's points settings.
    m_answers->Dialog([](CDialog* d) {
        auto* set = dynamic_cast<CMemberSet*>(d);
        ASSERT_NE(nullptr, set);
        EXPECT_EQ(set->m_strCustCode, L"M1");
        EXPECT_EQ(set->m_strCustName, L"张三");
        d->EndDialog(IDCANCEL);
    });
    ClickCtl(w, CVipCardDlg::IDC_POINTS);
    EXPECT_EQ(0u, m_answers->Pending());
}

TEST_F(VipCardDlgTest, PickedFromTheListAndLookedAt)
{
    Issue(L"8801", 256, 10, 2, Today(), Today(30));
    Issue(L"8802", 1024, 150, 30, Today(), Today(365));
    CVipCardDlg& w = OpenCard();
    ASSERT_EQ(w.CardBox().GetItemCount(), 2);
    // Typed into the box as a scanner types, then Enter.
    w.CardBox().GetEdit().SetFocus();
    TypeText(w.CardBox().GetEdit().GetSafeHwnd(), L"8802");
    KeyPress(w.CardBox().GetEdit().GetSafeHwnd(), VK_RETURN);
    ASSERT_NO_FATAL_FAILURE(WaitForCardFocus(w));
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_KIND), L"会员卡");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_LEAVE), L"180.00");
    // A pick from the card list (the box shows the picked number and tells
    // its parent) reads that card; another selector's pick does not.
    w.CardBox().SetWindowTextW(L"8801");
    const CString row = w.CardBox().GetItemByIndex(0);
    w.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(row.GetString()), 12345);
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_LEAVE), L"180.00");
    w.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(row.GetString()), CVipCardDlg::IDC_CARDBOX);
    ASSERT_NO_FATAL_FAILURE(WaitForCardFocus(w));
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_CARDBOX), L"8801");
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_LEAVE), L"12");
    EXPECT_EQ(w.Operations().CardType(), 256);
    Read(w, L"8802");
    Picture(w.GetSafeHwnd(), "vipcard_window.png");
    w.Tabs().SetCurrentItem(1);
    Pump();
    Picture(w.GetSafeHwnd(), "vipcard_history.png");
    // The tab strip folds the card panel away and back.
    EXPECT_EQ(1, w.SendMessage(CVipCardDlg::MSG_EXPAND, 0, 0));
    EXPECT_FALSE(w.GetDlgItem(CVipCardDlg::IDC_PHOTO)->IsWindowVisible());
    EXPECT_EQ(0, w.SendMessage(CVipCardDlg::MSG_EXPAND, 1, 0));
    EXPECT_TRUE(w.GetDlgItem(CVipCardDlg::IDC_PHOTO)->IsWindowVisible());
}

} // namespace
} // namespace vel::testing
