// The retail customer card: saving as typed, photos, renaming, the host's
// command 101, the edition switches and the pages told on every load.
#include "CardTestFixture.h"

#include "DiskErrorWalk.h"
#include "MainBLLSupport.h"

#include "cards/CustContanct.h"
#include "cards/CustEditDlg.h"
#include "cards/CustSaleHistory.h"
#include "CustomerBLL.h"
#include "VelPictureDlg.h"

namespace vel::testing {
namespace {

// Fixture for the card as the host opens and steers it. OpenCard creates the window, Command101
// loads a customer or a caller into it, and Save sends the toolbar's save command. Those messages
// are sent, not posted, so tables, files, tips and recorded host commands can be checked as soon
// as a call returns. Answers to dialogs and questions must be queued before the call that raises
// them.
class RetailCardTest : public CardWindowTest {
protected:
    // Tests check the result for null before they use the card.
    CCustEditDlg* OpenCard() { return Open<CCustEditDlg>(L"FKHGLXZ01"); }
    void Save(CCustEditDlg* card) { card->SendMessage(CCustEditDlg::MSG_COMMAND, 911, 0); }
    // Host command 101 as the host forwards it.
    void Command101(CCustEditDlg* card, const wchar_t* verb, const wchar_t* name, const wchar_t* extra)
    {
        // The strings travel as integers, so they must stay alive during the call. The slots hold
        // the form code, the verb, the name and the extra text, in this order.
        card->OnHostCommand(101, reinterpret_cast<INT_PTR>(L"FKHGLXZ01"), reinterpret_cast<INT_PTR>(verb),
                            reinterpret_cast<INT_PTR>(name), reinterpret_cast<INT_PTR>(extra));
        Pump();
    }
};

TEST_F(RetailCardTest, ANewCustomerIsSavedAsTypedWithItsPhotoAndPackets)
{
    // The level has to exist before the card opens, since the test picks it as the category
    // further down.
    Exec(L"INSERT INTO T_VipLevelSet(LevelType,LevelName,SearchCode) VALUES (1,'批发大户','PFDH')");
    CCustEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    EXPECT_EQ(CString(L"普通客户"), card->Text(CCustEditDlg::IDC_CATEGORY));
    Type(card->GetDlgItem(CCustEditDlg::IDC_NAME), L"张三");
    Type(card->GetDlgItem(CCustEditDlg::IDC_TEL), L"010-8888-1234");
    Type(card->GetDlgItem(CCustEditDlg::IDC_MOBILE), L"13900001111");
    card->Category().SetSelItemWithSelOK(L"批发大户", 0);
    // The picture chooser stores the file under a title of its own.
    MakeJpeg("userPicFolder/T20261214.jpg");
    // Queued before the photo command, which opens the chooser and waits for it. The path is set
    // on the dialog object, and ending with IDOK makes it the user's choice.
    m_answers->Dialog([](CDialog* d) {
        auto* pic = dynamic_cast<CVelPictureDlg*>(d);
        ASSERT_NE(nullptr, pic);
        pic->m_strPath = L"\\userPicFolder\\T20261214.jpg";
        d->EndDialog(IDOK);
    });
    card->SendMessage(WM_COMMAND, CCustEditDlg::IDC_LOCAL_PHOTO, 0);
    // Until the save the card keeps the path as chosen; the file gets its final name only when the
    // customer has a code.
    EXPECT_EQ(CString(L"\\userPicFolder\\T20261214.jpg"), card->PhotoPath());
    Save(card);

    // The code is assigned by the save, so it is read back by name. It then names the photo, the
    // upload copy, the packet and the mobile record.
    const CString code = Cust(L"CustCode", L"张三");
    ASSERT_FALSE(code.IsEmpty());
    // Sex, birthday and discount were not touched, so these are the card's defaults: 1, 1984-01-01
    // and 100. Left(10) cuts the birthday to its date.
    EXPECT_EQ(CString(L"1"), Cust(L"Sex", L"张三"));
    EXPECT_EQ(CString(L"1984-01-01"), Cust(L"BirthDay", L"张三").Left(10));
    EXPECT_DOUBLE_EQ(100.0, Num(L"SELECT Discount FROM T_Customer WHERE CustName='张三'"));
    // The mobile number is kept in the Email column, and the telephone loses its hyphens:
    // 010-8888-1234 becomes 01088881234. Whoever reads these columns depends on both.
    EXPECT_EQ(CString(L"13900001111"), Cust(L"Email", L"张三"));
    EXPECT_EQ(CString(L"01088881234"), Cust(L"Tel", L"张三"));
    EXPECT_EQ(CString(L""), Cust(L"Fax", L"张三"));
    EXPECT_EQ(CString(L"批发大户"), Cust(L"VipTypeName", L"张三"));
    EXPECT_EQ(code, Cust(L"CustPhotoName", L"张三"));
    // The photo became the code's file, with its upload copy.
    const std::string file = "userPicFolder/" + code.ToUtf8() + ".jpg";
    // The photo is moved and not copied: the new name exists, the chosen name is gone, and the
    // card already shows the new path.
    EXPECT_TRUE(Exists(file.c_str()));
    EXPECT_FALSE(Exists("userPicFolder/T20261214.jpg"));
    EXPECT_TRUE(Exists(("userPicFolderUp/" + code.ToUtf8() + ".jpg").c_str()));
    EXPECT_EQ(CString(L"\\userPicFolder\\") + code + L".jpg", card->PhotoPath());
    // The customer's packet and its mobile record.
    bool packet = false;
    // A packet is recognised by the customer's code inside its file name.
    for (const std::string& f : Files())
        if (f.find(code.ToUtf8()) != std::string::npos) packet = true;
    EXPECT_TRUE(packet) << "no packet of the customer in CSDataUp";
    EXPECT_GE(Notices(), 1) << "the save's packets never asked the main window for an upload";
    EXPECT_TRUE(Exists(("MobData/CUST_" + code.ToUtf8() + ".json").c_str()));
    // One save sends the host one command 105.
    EXPECT_EQ(1u, m_host.Of(105).size());
    EXPECT_EQ(code, card->CustCode());
    EXPECT_EQ(CString(L"客户资料保存成功"), Tip());
}

TEST_F(RetailCardTest, AFailedSaveLeavesTablesFilesAndPacketsAsTheyWere)
{
    AddCustomer(L"C1", L"李四");
    CCustEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    Type(card->GetDlgItem(CCustEditDlg::IDC_NAME), L"李四"); // taken
    MakeJpeg("userPicFolder/T1.jpg");
    const CString photo = L"\\userPicFolder\\T1.jpg";
    // The message carries a pointer to the path. SendMessage returns after the card has handled
    // it, so the local string lives long enough.
    card->SendMessage(CCustEditDlg::MSG_PHOTO, reinterpret_cast<WPARAM>(photo.GetString()), 0);
    const size_t before = Files().size();
    // Called to take the notices so far, so that the 0 expected below speaks of the refused save
    // alone.
    Notices();
    // Choosing the photo left the typed name in place, so the refusal that follows is about this
    // name.
    ASSERT_EQ(CString(L"李四"), card->Text(CCustEditDlg::IDC_NAME));
    Save(card);
    EXPECT_EQ(CString(L"客户名称：李四 已存在！"), Tip());
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer"));
    // The name check has to come before the photo is handled: the file keeps its own name and the
    // upload folder is not even created.
    EXPECT_TRUE(Exists("userPicFolder/T1.jpg"));
    EXPECT_FALSE(std::filesystem::exists(Path("userPicFolderUp")));
    EXPECT_EQ(before, Files().size());
    EXPECT_EQ(0, Notices()) << "a refused save asked for an upload";
    EXPECT_TRUE(m_host.Of(105).empty());
    // An empty name is refused at the edit.
    Type(card->GetDlgItem(CCustEditDlg::IDC_NAME), L"");
    Save(card);
    // An empty name is told in a popup, while a taken name is told in the tip.
    EXPECT_EQ(CString(L"请输入客户名称！"), PopupText());
}

// Saving a loaded customer under another name asks whether to add or to rename. Answer 1 adds: two
// customers, and the contact stays with 王五. Answer 2 renames: one customer, and the contact's
// company name follows to 王六.
TEST_F(RetailCardTest, RenamingAnswersBothWays)
{
    struct Case {
        int answer;
        int customers;
        const wchar_t* contactOwner;
    };
    for (const Case& c : {Case{1, 2, L"王五"}, Case{2, 1, L"王六"}}) {
        // Both rounds use code C9 and the same names, so what the first one stored has to go.
        Exec(L"DELETE FROM T_Customer");
        Exec(L"DELETE FROM T_Contact");
        AddCustomer(L"C9", L"王五");
        Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone) VALUES ('小王','C9','王五','1')");
        CCustEditDlg* card = OpenCard();
        ASSERT_NE(nullptr, card);
        // Loading with the code tells the card which customer it holds; the name typed next then
        // counts as a change of name, not as a new customer.
        Command101(card, L"Modify", L"王五", L"C9");
        Type(card->GetDlgItem(CCustEditDlg::IDC_NAME), L"王六");
        // The save asks its question before it returns, so the answer must be waiting already.
        m_answers->ShowMessageBox(c.answer);
        Save(card);
        ASSERT_FALSE(m_answers->MessageTexts().empty());
        // Find returning 0 means that the question begins with the old name's sentence; a text
        // without it would give -1.
        EXPECT_EQ(0, m_answers->MessageTexts().back().Find(L"该客户原名称为[王五]")) << c.answer;
        EXPECT_EQ(c.customers, Count(L"SELECT COUNT(1) FROM T_Customer")) << c.answer;
        EXPECT_EQ(CString(c.contactOwner), Scalar(L"SELECT CompanyName FROM T_Contact WHERE ContactName='小王'"));
        EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustName='王六'"));
        // The card goes before the next round, so that one starts from a window with no customer
        // loaded.
        card->DestroyWindow();
        Pump();
    }
}

TEST_F(RetailCardTest, ACustomerSavedAsNewStartsWithoutTheOldDebtAndCard)
{
    // The card number left as loaded stays with the old customer; one typed
    // over it is the new customer's.
    struct Case {
        const wchar_t* typedCard;
        const wchar_t* storedCard;
    };
    // Without typing, V001 stays with 王五 and 王六 is stored with an empty card number. With V-NEW
    // typed over it, 王六 gets V-NEW.
    for (const Case& c : {Case{nullptr, L""}, Case{L"V-NEW", L"V-NEW"}}) {
        SCOPED_TRACE(c.storedCard);
        Exec(L"DELETE FROM T_Customer");
        // The amounts are a current debt of 20, an opening debt of 50 and a prepayment of 7. The
        // card shows the two debts as one sum, 20 + 50 = 70.00.
        AddCustomer(L"C9", L"王五", 20, 50, 7);
        Exec(L"UPDATE T_Customer SET VipCard='V001' WHERE CustCode='C9'");
        CCustEditDlg* card = OpenCard();
        ASSERT_NE(nullptr, card);
        Command101(card, L"Modify", L"王五", L"C9");
        ASSERT_EQ(CString(L"V001"), card->Text(CCustEditDlg::IDC_CARD));
        ASSERT_EQ(CString(L"70.00"), card->Text(CCustEditDlg::IDC_OWE));
        Type(card->GetDlgItem(CCustEditDlg::IDC_NAME), L"王六");
        // With nullptr the edit keeps the loaded V001, which is the case where the number must not
        // be carried over.
        if (c.typedCard) Type(card->GetDlgItem(CCustEditDlg::IDC_CARD), c.typedCard);
        m_answers->ShowMessageBox(1); // 新增
        Save(card);
        ASSERT_EQ(2, Count(L"SELECT COUNT(1) FROM T_Customer"));
        // The opening debt belongs to the old customer's record; copying it would count the same
        // 50 twice.
        EXPECT_DOUBLE_EQ(0, Num(L"SELECT InitAmount FROM T_Customer WHERE CustName='王六'"));
        EXPECT_EQ(CString(c.storedCard), Cust(L"VipCard", L"王六"));
        // The old customer keeps its own.
        EXPECT_DOUBLE_EQ(50, Num(L"SELECT InitAmount FROM T_Customer WHERE CustCode='C9'"));
        EXPECT_EQ(CString(L"V001"), Cust(L"VipCard", L"王五"));
        // The card shows the new customer as stored.
        EXPECT_EQ(CString(c.storedCard), card->Text(CCustEditDlg::IDC_CARD));
        // After the save the card must show the new record and not the loaded one, so 70.00 and
        // the prepayment of 7 both turn to 0.00.
        EXPECT_EQ(CString(L"0.00"), card->Text(CCustEditDlg::IDC_OWE));
        EXPECT_EQ(CString(L"0.00"), card->Text(CCustEditDlg::IDC_PREPAID));
        card->DestroyWindow();
        Pump();
    }
}

TEST_F(RetailCardTest, HostCommand101OpensByItsVerb)
{
    // Current debt 10 and opening debt 5 give the 15.00 expected below; the prepayment is 3.
    AddCustomer(L"C5", L"赵七", 10, 5, 3, L"", L"555");
    struct Case {
        const wchar_t *verb, *name, *extra;
        const wchar_t *code, *nameEdit, *telEdit, *tab;
    };
    // The first four cases name a stored customer, with or without its code, and all must find C5.
    // SetSSTab takes the extra text as the tab to show. In the last case the verb is itself a
    // telephone number and the extra text is the caller's name, so the card stays without a code.
    const Case cases[] = {
        {L"SetSSTab", L"赵七", L"会员积分", L"C5", L"赵七", L"555", L"会员积分"},
        {L"Modify", L"赵七", L"", L"C5", L"赵七", L"555", nullptr},
        {L"Modify", L"赵七", L"C5", L"C5", L"赵七", L"555", nullptr},
        {L"", L"赵七", L"", L"C5", L"赵七", L"555", nullptr},
        {L"13700001111", L"", L"来电人", L"", L"来电人", L"13700001111", nullptr},
    };
    CCustEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    // One card serves all cases in turn, so each load must replace what the one before left. The
    // caller comes last because the checks after the loop read the contacts page he leaves.
    for (const Case& c : cases) {
        Command101(card, c.verb, c.name, c.extra);
        EXPECT_EQ(CString(c.code), card->CustCode()) << c.verb;
        EXPECT_EQ(CString(c.nameEdit), card->Text(CCustEditDlg::IDC_NAME)) << c.verb;
        EXPECT_EQ(CString(c.telEdit), card->Text(CCustEditDlg::IDC_TEL)) << c.verb;
        if (c.tab) EXPECT_EQ(CString(c.tab), card->Tabs().GetCurrentWndName());
        // Amounts are compared only where a stored customer was loaded; the caller has an empty
        // code.
        if (*c.code) {
            EXPECT_EQ(CString(L"15.00"), card->Text(CCustEditDlg::IDC_OWE));
            EXPECT_EQ(CString(L"3.00"), card->Text(CCustEditDlg::IDC_PREPAID));
        }
    }
    // The caller's number and name wait on the contacts page.
    EXPECT_EQ(CString(L"来电人"), card->Contacts().GetDlgItem(CCustContanct::IDC_NAME) ? vel::cards::DlgText(&card->Contacts(), CCustContanct::IDC_NAME) : CString());
    EXPECT_EQ(CString(L"13700001111"), vel::cards::DlgText(&card->Contacts(), CCustContanct::IDC_PHONE));
    // Opened by name alone, a save changes the customer instead of being refused.
    Command101(card, L"SetSSTab", L"赵七", L"联系人");
    Type(card->GetDlgItem(CCustEditDlg::IDC_ADDR), L"新地址");
    Save(card);
    EXPECT_EQ(CString(L"新地址"), Cust(L"Addr", L"赵七"));
    // Still one customer: the code found through the name makes the save an update, where a card
    // without it would meet its own name as taken.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer"));
}

TEST_F(RetailCardTest, EditionSwitchesHideTabs)
{
    struct Case {
        const wchar_t *edition, *extProps;
        bool glasses, comm, finance;
    };
    // STD shows the talk tab and hides the glasses history, and EYE does the opposite. The finance
    // tab depends on BILLEXTPROPSET and not on the edition, as the first and third cases show.
    const Case cases[] = {{L"STD", L"0", false, true, false}, {L"EYE", L"0", true, false, false},
                          {L"STD", L"1", false, true, true}};
    for (const Case& c : cases) {
        // Both switches are set before the card is opened, and each case opens a new card, so its
        // tabs are built under that case's settings.
        SetValue(L"_VELSOFTVER", c.edition);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BILLEXTPROPSET", c.extProps);
        CCustEditDlg* card = OpenCard();
        ASSERT_NE(nullptr, card);
        EXPECT_EQ(c.glasses, card->IsTabShown(L"配镜历史")) << c.edition;
        EXPECT_EQ(c.comm, card->IsTabShown(L"记沟通")) << c.edition;
        EXPECT_EQ(c.finance, card->IsTabShown(L"财务信息")) << c.extProps;
        for (const wchar_t* always : {L"联系人", L"价格策略", L"查销售", L"会员积分"})
            EXPECT_TRUE(card->IsTabShown(always));
        card->DestroyWindow();
        Pump();
    }
}

TEST_F(RetailCardTest, LoadingAnotherCustomerRefreshesOrEmptiesEveryPage)
{
    AddCustomer(L"A1", L"甲", 0, 0, 0, L"", L"", L"a");
    AddCustomer(L"B1", L"乙", 0, 0, 0, L"", L"", L"b");
    // The sale is dated with the running day, so the test does not hang on a fixed date.
    const CString today = vel::cards::TodayText();
    CString sql;
    sql.Format(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,CreateDate) VALUES "
               L"(1,'XS1','%s','A1','甲',0,'%s 10:00:00')", today.GetString(), today.GetString());
    Exec(sql);
    sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,SaleDate,SaleContent,SaleProperty,SaleCount,SaleDiscountPrice,"
               L"SaleAmount,CompanyCode,CompanyName,SaleCode) VALUES (1,'XS1','%s','眼镜','黑色',2,50,100,'A1','甲','P1')", today.GetString());
    Exec(sql);
    CCustEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    Command101(card, L"Modify", L"甲", L"A1");
    // Stops the test when the row is missing, since the cells below are read from it.
    ASSERT_EQ(1, card->SalePage().List().GetItemCount());
    // Column 2 joins content and property, the property in brackets. Column 6 is the amount with
    // two decimals, here 2 x 50 = 100.00.
    EXPECT_EQ(CString(L"眼镜(黑色)"), card->SalePage().List().GetItemText(0, 2));
    EXPECT_EQ(CString(L"100.00"), card->SalePage().List().GetItemText(0, 6));
    // Last gives the latest call recorded for this page. It is asked again after each step,
    // because the test needs the call which that step caused.
    const RecordingSeam::Call* points = m_seam.Last(L"tell", L"会员积分");
    ASSERT_NE(nullptr, points);
    EXPECT_EQ(L"甲", points->name);
    EXPECT_TRUE(points->refresh);
    // The navigator steps to the next customer: nothing of 甲 stays.
    card->SendMessage(CCustEditDlg::MSG_NAV, 0, 1);
    EXPECT_EQ(CString(L"乙"), card->CustName());
    EXPECT_EQ(0, card->SalePage().List().GetItemCount());
    points = m_seam.Last(L"tell", L"会员积分");
    EXPECT_EQ(L"乙", points->name);
    EXPECT_TRUE(points->refresh);
    // A new customer empties them.
    card->SendMessage(CCustEditDlg::MSG_COMMAND, 101, 0);
    // This is toolbar command 101, which starts a new customer; it is not the host's command 101
    // that loads one.
    EXPECT_EQ(CString(), card->CustName());
    // The page is told an empty name, so it does not keep 乙's points.
    EXPECT_EQ(L"", m_seam.Last(L"tell", L"会员积分")->name);
}

TEST_F(RetailCardTest, LinksNeedASavedCustomerAndTheirPrivileges)
{
    CCustEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    // No customer is loaded yet, so each link refuses with its own text: a saved customer for
    // repayment, a chosen one for clearing, a telephone for messages.
    card->SendMessage(WM_COMMAND, CCustEditDlg::IDC_REPAY, 0);
    EXPECT_EQ(CString(L"请先保存客户资料！"), Tip());
    card->SendMessage(CCustEditDlg::MSG_COMMAND, 105, 0);
    EXPECT_EQ(CString(L"请先选择一个客户，再清零初始数据！"), Tip());
    card->SendMessage(CCustEditDlg::MSG_COMMAND, 104, 0);
    EXPECT_EQ(CString(L"客户联系电话为空！"), Tip());
    AddCustomer(L"C1", L"甲", 0, 0, 0, L"", L"123");
    Command101(card, L"Modify", L"甲", L"C1");
    card->SendMessage(WM_COMMAND, CCustEditDlg::IDC_RULES, 0);
    ASSERT_NE(nullptr, m_seam.Last(L"dialog", L"CMemberSet"));
    EXPECT_EQ(L"甲", m_seam.Last(L"dialog", L"CMemberSet")->name);
    card->SendMessage(CCustEditDlg::MSG_COMMAND, 104, 0);
    card->SendMessage(CCustEditDlg::MSG_COMMAND, 107, 0);
    const auto opened = m_host.Of(101);
    // Both toolbar commands end as host command 101 and are recorded in the order sent: 104 opens
    // its form with the telephone, 107 with the customer's name.
    ASSERT_EQ(2u, opened.size());
    EXPECT_EQ(L"FKFFDX01", opened[0].texts[0]);
    EXPECT_EQ(L"123", opened[0].texts[1]);
    EXPECT_EQ(L"FKHXSD02", opened[1].texts[0]);
    EXPECT_EQ(L"甲", opened[1].texts[1]);
    // Print requests: 0 nothing, positive preview, negative print.
    const CString report = L"收款收据";
    // The count travels as an unsigned WPARAM, so -1 must be read back as signed to mean printing.
    // One command 115 and one 114 for three messages show that 0 sent neither.
    for (int w : {0, 1, -1}) card->SendMessage(CCustEditDlg::MSG_PRINT, static_cast<WPARAM>(w), reinterpret_cast<LPARAM>(report.GetString()));
    EXPECT_EQ(1u, m_host.Of(115).size());
    EXPECT_EQ(1u, m_host.Of(114).size());
    // Without the right to change customers the save is refused.
    SetValue(L"_ISADMIN", L"0");
    // The card was opened while the operator still had the right, so the refusal shows that the
    // right is asked when saving.
    Save(card);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), Tip());
}

// Clearing a customer's opening data on a failing disk: a clearing that
// fails is told on the card, leaves the opening bill, the amounts and the
// connection as they were, and the next clearing goes through.
TEST_F(RetailCardTest, AClearingThatMeetsADiskErrorIsToldAndClearsNothing)
{
    // Done before the customer is added and the card opens, so their work already runs on the
    // reopened database.
    ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    AddCustomer(L"C1", L"甲");
    CCustEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    Command101(card, L"Modify", L"甲", L"C1");
    // Numbers the opening bills QCXSD1, QCXSD2 and so on, so that a new one never repeats the code
    // of one cleared earlier.
    int round = 0;
    DiskErrorWalk walk;
    walk.prepare = [&] {
        // An opening debt of 80 held by its opening bill; the current debt
        // does not count it. A clearing that failed left the last one.
        if (Count(L"SELECT COUNT(*) FROM T_Sale WHERE IsSystem=1") > 0) return;
        CString sql;
        // The bill's owed 80 and the customer's InitAmount of 80 are written together, because the
        // check below demands that they agree.
        sql.Format(L"INSERT INTO T_Sale(BillCode,CompanyCode,CompanyName,BillAmount,DiscountAmount,OweAmount,Copies,"
                   L"BillDate,CreateDate,IsSystem) VALUES ('QCXSD%d','C1','甲',80,80,80,1,'2024-01-01',"
                   L"'2024-01-01 10:00:00',1);"
                   L"UPDATE T_Customer SET InitAmount=80,CustType=1 WHERE CustCode='C1'",
                   ++round);
        Exec(sql);
    };
    // One attempt at clearing. It succeeds when no opening bill is left, whatever the tip says;
    // the tip goes back as the message.
    walk.save = [&](CString& message) {
        // Without this, a clearing that says nothing would hand back the tip of an earlier
        // attempt.
        vel::cards::ClearLastTip();
        // The clearing asks first, so each attempt needs an answer of its own.
        m_answers->ShowMessageBox(1);
        card->SendMessage(CCustEditDlg::MSG_COMMAND, 105, 0);
        message = Tip();
        return Count(L"SELECT COUNT(*) FROM T_Sale WHERE IsSystem=1") == 0;
    };
    // What must stay the same after a failure: the database and the two folders that receive
    // packets and mobile records.
    walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
    walk.check = [&] {
        EXPECT_FALSE(vel::mainbll::InTransaction()) << "the connection was left inside a transaction";
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        // With the bill in place both sides read 0/80, and after a clearing 0/0, where IFNULL
        // turns the missing sum into 0. An amount cleared without its bill, or a bill without its
        // amount, makes them differ.
        EXPECT_EQ(Scalar(L"SELECT printf('%g/%g',CurAmount,InitAmount) FROM T_Customer WHERE CustCode='C1'"),
                  Scalar(L"SELECT printf('0/%g',IFNULL(SUM(OweAmount),0)) FROM T_Sale WHERE IsSystem=1"))
            << "the opening amount left its bill, or the debt moved";
    };
    walk.ci = 2;
    walk.ciKinds = 2;
    EXPECT_GT(WalkDiskErrors("opening data cleared", walk), 0);
}

} // namespace
} // namespace vel::testing
