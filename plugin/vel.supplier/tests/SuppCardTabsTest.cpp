// The tabs of the supplier card and its category dialog, driven as a user:
// contacts, communication records, finance and the price policy.
#include "SuppCardFixture.h"

#include "cards/SupPriceSet.h"
#include "cards/SuppEditFinanceDlg.h"
#include "cards/SupplierCommunicate.h"
#include "cards/SupplierContact.h"
#include "cards/SupplierLevelSet.h"

namespace vel::testing {
namespace {

using SuppTabsTest = SuppCardTest;

// Drives the supplier card's contact, record, finance and price tabs and the category dialog with
// keys, clicks and list messages, then checks stored rows, shown texts, tips and the messages sent
// to the host. Each test prepares rows with SQL, opens the card through the fixture, acts on one
// tab and reads the result back. Listed and RowOf find a row by its exact text, so no test depends
// on the list's order. Modal questions and dialogs need their answer registered with m_answers
// before the step that opens them, because that step returns only after they close.
bool Listed(CVelListCtrl& list, int col, const wchar_t* text)
{
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, col) == text) return true;
    return false;
}
// Gives the first matching row, or -1 when there is none. A refill may move rows, so look the row
// up again after a change instead of keeping the index.
int RowOf(CVelListCtrl& list, int col, const wchar_t* text)
{
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, col) == text) return r;
    return -1;
}

TEST_F(SuppTabsTest, ContactsAreAddedWithEnterChangedDeletedAndTheirGreetingSwitched)
{
    AddSupplier(L"S1", L"甲供应商", L"jgys");
    // The NULL greeting flag has to be shown as 否, and the NULL birthday is what the later edit
    // turns into today.
    Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone,ContactBirth,IsSendMsg) "
         L"VALUES ('老张','S1','甲供应商','100',NULL,NULL)");
    CSuppEditDlg* card = OpenOn(L"甲供应商", L"S1");
    ASSERT_NE(nullptr, card);
    ShowTab(card, L"联系人");
    CSupplierContact& tab = card->Contacts();
    ASSERT_EQ(1, tab.List().GetItemCount());
    EXPECT_EQ(CString(L"否"), tab.List().GetItemText(0, CSupplierContact::COL_WISH));
    // Enter walks name, telephone, birthday, QQ, then the button, which adds.
    TypeInto(tab.GetDlgItem(CSupplierContact::IDC_NAME), L"小李");
    KeyPress(tab.GetDlgItem(CSupplierContact::IDC_NAME)->GetSafeHwnd(), VK_RETURN);
    Pump();
    // The real focus is compared because the next keys go to whatever window holds it; a wrong
    // stop would put the text in another field.
    EXPECT_EQ(::GetFocus(), tab.GetDlgItem(CSupplierContact::IDC_PHONE)->GetSafeHwnd());
    TypeText(::GetFocus(), L"13800001111");
    KeyPress(::GetFocus(), VK_RETURN);
    Pump();
    EXPECT_EQ(::GetFocus(), tab.Birthday().GetSafeHwnd());
    KeyPress(::GetFocus(), VK_RETURN);
    Pump();
    EXPECT_EQ(::GetFocus(), tab.GetDlgItem(CSupplierContact::IDC_QQ)->GetSafeHwnd());
    TypeText(::GetFocus(), L"778899");
    KeyPress(::GetFocus(), VK_RETURN);
    Pump();
    EXPECT_EQ(::GetFocus(), tab.GetDlgItem(CSupplierContact::IDC_ADD)->GetSafeHwnd());
    KeyPress(::GetFocus(), VK_RETURN);
    Pump();
    // One query over all fields shows they landed in the same row, with the company taken from the
    // card; a count of 1 also shows that Enter did not add twice.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Contact WHERE ContactName='小李' AND ContactPhone='13800001111' "
                       L"AND ContactQQ='778899' AND CompanyName='甲供应商' AND CompanyCode='S1'"));
    EXPECT_EQ(2, tab.List().GetItemCount());
    EXPECT_EQ(CString(), Field(&tab, CSupplierContact::IDC_NAME));
    // A double click edits the row; a birthday left empty becomes today.
    int zhang = RowOf(tab.List(), 0, L"老张");
    ASSERT_GE(zhang, 0);
    // Sent straight to the tab as the list would send it: the row in wParam, the column in lParam.
    tab.SendMessage(CVelListCtrlBase::MSG_DBLCLK, zhang, 0);
    // The button's caption tells the mode: 保存修改 while a row is being edited, 添加 once the form is
    // back to adding.
    EXPECT_EQ(CString(L"保存修改"), Field(&tab, CSupplierContact::IDC_ADD));
    EXPECT_EQ(CString(L"老张"), Field(&tab, CSupplierContact::IDC_NAME));
    TypeInto(tab.GetDlgItem(CSupplierContact::IDC_PHONE), L"200");
    Click(tab.GetDlgItem(CSupplierContact::IDC_ADD)->GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(L"200"), Scalar(L"SELECT ContactPhone FROM T_Contact WHERE ContactName='老张'"));
    // Left(10) keeps only the yyyy-mm-dd part, so a stored time of day does not matter.
    EXPECT_EQ(vel::partnercard::TodayText(), Scalar(L"SELECT ContactBirth FROM T_Contact WHERE ContactName='老张'").Left(10));
    // Still two contacts, so the edit updated 老张 and did not insert a third row.
    EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_Contact WHERE CompanyCode='S1'"));
    EXPECT_EQ(CString(L"添加"), Field(&tab, CSupplierContact::IDC_ADD));
    // The greeting needs the cloud account: the login is asked for and nothing changes.
    SetValue(L"APPACCOUNT", L"");
    // Looked up again, because saving the edit may have refilled the list in another order.
    zhang = RowOf(tab.List(), 0, L"老张");
    tab.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, zhang, CSupplierContact::COL_WISH);
    // A Find result of 0 means the tip starts with this text; what follows it is left open.
    EXPECT_EQ(0, ToolTipText().Find(L"请先免费注册或登录Brenmora云帐号"));
    EXPECT_TRUE(MainGot(5030, 102, 1));
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Contact WHERE ContactName='老张' AND IsSendMsg=1"));
    // The box unticks itself for the same reason.
    m_mainRec.m_messages.clear();
    Click(tab.WishBox().GetSafeHwnd());
    Pump();
    EXPECT_EQ(0, tab.WishBox().GetCheck());
    // The recorded messages were cleared before the click, so this one must come from the box and
    // not from the earlier link.
    EXPECT_TRUE(MainGot(5030, 102, 1));
    // A login that succeeds while asked switches at that same click.
    m_mainRec.m_onMessage = [this](UINT msg, WPARAM, LPARAM) {
        // The account is filled in while the 5030 message is being delivered, so the click that
        // asked for the login finds it and goes on.
        if (msg == 5030) SetValue(L"APPACCOUNT", L"shop1");
    };
    tab.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, zhang, CSupplierContact::COL_WISH);
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Contact WHERE ContactName='老张' AND IsSendMsg=1"));
    EXPECT_EQ(CString(L"是"), tab.List().GetItemText(zhang, CSupplierContact::COL_WISH));
    tab.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, zhang, CSupplierContact::COL_WISH);
    // Switching off stores 0, not the NULL the row started with.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Contact WHERE ContactName='老张' AND IsSendMsg=0"));
    // Delete asks: no keeps the row, yes removes it.
    for (int answer : {2, 1}) {
        // Queued before the click, since the question blocks it. No (2) comes first so that the
        // row is still there for yes (1).
        m_answers->ShowMessageBox(answer);
        tab.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, RowOf(tab.List(), 0, L"老张"), CSupplierContact::COL_DELETE);
        EXPECT_EQ(0, m_answers->MessageTexts().back().Find(L"确认删除该联系人？"));
        EXPECT_EQ(answer == 2, Listed(tab.List(), 0, L"老张")) << answer;
    }
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Contact WHERE ContactName='老张'"));
    CardPicture(card, "supplier_card_contact_list.png");
}

TEST_F(SuppTabsTest, AContactOnAnUnsavedCardIsStoredOnlyForAUserAllowedToAddContacts)
{
    // Both users may save the card with 020103; only the first also holds 020107, which storing
    // the contact needs.
    struct Case {
        std::initializer_list<const wchar_t*> rights;
        bool contactStored;
        const wchar_t* tip;
    };
    // The first case stores the contact and still ends in a tip asking for one: the card's save
    // has already taken the contact, so the tab's own add that follows finds an empty form.
    const Case cases[] = {
        {{L"020103", L"020107"}, true, L"请输入联系人！"},
        {{L"020103"}, false, L"您没有权限，请联系管理员！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights.size());
        // Both rounds use the same names, so rows left by the first would spoil the counts of the
        // second.
        Exec(L"DELETE FROM T_Customer WHERE CustType=2");
        Exec(L"DELETE FROM T_Contact");
        Grant(c.rights);
        CSuppEditDlg* card = OpenCard();
        ASSERT_NE(nullptr, card);
        CSupplierContact& tab = card->Contacts();
        TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_NAME), L"新供应商甲");
        TypeInto(tab.GetDlgItem(CSupplierContact::IDC_NAME), L"小周");
        TypeInto(tab.GetDlgItem(CSupplierContact::IDC_PHONE), L"139");
        // Forgets the commands recorded so far, so that Used() lists only what the click below
        // causes.
        m_host->m_commands.clear();
        Click(tab.GetDlgItem(CSupplierContact::IDC_ADD)->GetSafeHwnd());
        Pump();
        // The card saved first (with its messages), then the tab's own add ran.
        EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustName='新供应商甲'"));
        // One use is counted, for the card's save; the contact adds none of its own in either
        // case.
        EXPECT_EQ(std::vector<CString>{L"020103"}, Used());
        EXPECT_EQ(c.contactStored ? 1 : 0,
                  Count(L"SELECT COUNT(1) FROM T_Contact WHERE ContactName='小周' AND CompanyName='新供应商甲'"));
        EXPECT_EQ(CString(c.tip), ToolTipText());
        card->DestroyWindow();
        Pump();
    }
}

TEST_F(SuppTabsTest, RecordsAreAddedPendingSwitchedInPlaceAndEditedBackToPending)
{
    AddSupplier(L"S1", L"O'Brien", L"ob");
    AddSupplier(L"S2", L"乙供应商", L"ygys");
    // Raw SQL needs the quote doubled, while AddSupplier and OpenOn take the plain name.
    Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone) VALUES ('奥先生','S1','O''Brien','1'),"
         L"('乙先生','S2','乙供应商','2')");
    CSuppEditDlg* card = OpenOn(L"O'Brien", L"S1");
    ASSERT_NE(nullptr, card);
    ShowTab(card, L"记沟通");
    CSupplierCommunicate& tab = card->Records();
    // A name with a quote offers its own contacts, and only those.
    ASSERT_EQ(1, tab.Contact().GetItemCount());
    EXPECT_EQ(0, tab.Contact().GetItemByIndex(0).Find(L"奥先生"));
    tab.Contact().SetSelItemWithSelOK(L"奥先生", 0);
    tab.Date().SetTime(COleDateTime(2026, 12, 1, 0, 0, 0));
    TypeInto(tab.GetDlgItem(CSupplierCommunicate::IDC_CONTENT), L"询价");
    // Enter in the content is a new line, not a save.
    KeyPress(tab.GetDlgItem(CSupplierCommunicate::IDC_CONTENT)->GetSafeHwnd(), VK_RETURN);
    Pump();
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Communicate"));
    // TypeText and not TypeInto, which would empty the field and lose the first line.
    TypeText(tab.GetDlgItem(CSupplierCommunicate::IDC_CONTENT)->GetSafeHwnd(), L"报价单");
    TypeInto(tab.GetDlgItem(CSupplierCommunicate::IDC_AFTER), L"周五回复");
    Click(tab.GetDlgItem(CSupplierCommunicate::IDC_ADD)->GetSafeHwnd());
    Pump();
    ASSERT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Communicate WHERE CompanyName='O''Brien' AND ComAfter='周五回复' "
                       L"AND ContactName='奥先生' AND Status=0 AND ComDate LIKE '2026-12-01%'"));
    const CString content = Scalar(L"SELECT ComContent FROM T_Communicate");
    // The two lines are looked for separately, so the test does not fix how the line break between
    // them is stored.
    EXPECT_EQ(0, content.Find(L"询价"));
    EXPECT_NE(-1, content.Find(L"报价单"));
    ASSERT_EQ(1, tab.List().GetItemCount());
    EXPECT_EQ(CString(L"待处理"), tab.List().GetItemText(0, CSupplierCommunicate::COL_STATUS));
    EXPECT_EQ(CString(), Field(&tab, CSupplierCommunicate::IDC_AFTER));
    // Done, in place: the list is not refilled.
    tab.List().SetItemText(0, CSupplierCommunicate::COL_AFTER, L"(shown)");
    tab.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CSupplierCommunicate::COL_CHANGE);
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Communicate WHERE Status=1"));
    EXPECT_EQ(CString(L"已处理"), tab.List().GetItemText(0, CSupplierCommunicate::COL_STATUS));
    // The link names the state the next click leads to, the opposite of the status column.
    EXPECT_EQ(CString(L"设为待处理"), tab.List().GetItemText(0, CSupplierCommunicate::COL_CHANGE));
    // The marker exists only in the list; a refill would have put 周五回复 back in its place.
    EXPECT_EQ(CString(L"(shown)"), tab.List().GetItemText(0, CSupplierCommunicate::COL_AFTER));
    // A switch the database refuses is told, and the row keeps what is stored.
    Exec(L"CREATE TEMP TRIGGER refuse_status BEFORE UPDATE OF Status ON T_Communicate "
         L"BEGIN SELECT RAISE(ABORT,'disk I/O error'); END");
    // A TEMP trigger belongs to one SQLite connection, so this works only while the tab writes
    // through the same connection as Exec.
    tab.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CSupplierCommunicate::COL_CHANGE);
    // Dropped before the edit below, which has to write the status back to 0.
    Exec(L"DROP TRIGGER refuse_status");
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Communicate WHERE Status=1"));
    EXPECT_EQ(CString(L"已处理"), tab.List().GetItemText(0, CSupplierCommunicate::COL_STATUS));
    EXPECT_EQ(CString(L"修改状态失败！"), ToolTipText());
    // A double click edits it; saved again it is pending once more.
    card->Records().RefreshList();
    // The refill above replaced the marker, so the edit form is checked against the stored text.
    tab.SendMessage(CVelListCtrlBase::MSG_DBLCLK, 0, 2);
    EXPECT_EQ(CString(L"保存"), Field(&tab, CSupplierCommunicate::IDC_ADD));
    EXPECT_EQ(CString(L"周五回复"), Field(&tab, CSupplierCommunicate::IDC_AFTER));
    TypeInto(tab.GetDlgItem(CSupplierCommunicate::IDC_AFTER), L"下周");
    Click(tab.GetDlgItem(CSupplierCommunicate::IDC_ADD)->GetSafeHwnd());
    Pump();
    // One row in total: the edit changed the record and did not add a second.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Communicate"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Communicate WHERE Status=0 AND ComAfter='下周'"));
    EXPECT_EQ(CString(L"添加"), Field(&tab, CSupplierCommunicate::IDC_ADD));
    CardPicture(card, "supplier_card_records.png");
    // An empty content is asked for.
    Click(tab.GetDlgItem(CSupplierCommunicate::IDC_ADD)->GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(L"请输入内容！"), ToolTipText());
}

TEST_F(SuppTabsTest, ARecordOnAnUnsavedCardTestsItsRightFirstThenSavesTheCardSilently)
{
    Grant({L"020103"});
    CSuppEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    ShowTab(card, L"记沟通");
    CSupplierCommunicate& tab = card->Records();
    // While the card shows a new supplier every contact is offered.
    const int contacts = Count(L"SELECT COUNT(1) FROM T_Contact");
    Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone) VALUES ('甲','X1','某','1'),('乙','X2','另','2')");
    // The card was opened before the two contacts existed; New makes it load the contact box
    // again.
    card->SendMessage(CSuppEditDlg::MSG_COMMAND, CSuppEditDlg::TB_NEW, 0);
    EXPECT_EQ(contacts + 2, tab.Contact().GetItemCount());
    TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_NAME), L"新供应商乙");
    TypeInto(tab.GetDlgItem(CSupplierCommunicate::IDC_CONTENT), L"初次联系");
    m_host->m_commands.clear();
    Click(tab.GetDlgItem(CSupplierCommunicate::IDC_ADD)->GetSafeHwnd());
    Pump();
    // Without the record right nothing is asked of the card.
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    // The card's save would have counted 020103, so an empty list shows it was never started.
    EXPECT_TRUE(Used().empty());
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustName='新供应商乙'"));
    Grant({L"020103", L"020108"});
    // Removes the refusal tip. Left in place, its text would satisfy the EXPECT_NE below without
    // proving anything.
    CVelToolTips::DestroyInstance();
    Click(tab.GetDlgItem(CSupplierCommunicate::IDC_ADD)->GetSafeHwnd());
    Pump();
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustName='新供应商乙'"));
    // The name and content were not typed again, so the refusal must have kept the form as it was.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Communicate WHERE CompanyName='新供应商乙' AND ComContent='初次联系'"));
    EXPECT_NE(CString(L"供应商资料保存成功"), ToolTipText()) << "the card's silent save told its success";
    // A silent save still counts its use once, and the record adds no count of its own.
    EXPECT_EQ(std::vector<CString>{L"020103"}, Used());
}

TEST_F(SuppTabsTest, FinanceStoresTheTaxAsAFractionAndANewSupplierStartsFromTheBaseCurrency)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BILLEXTPROPSET", L"1");
    Exec(L"INSERT INTO T_Currency(CurName,IsBase) VALUES ('美元',0)");
    AddSupplier(L"S1", L"甲供应商", L"jgys");
    // With 0 the currency box is disabled and 人民币 stays; with 1 it is enabled and 美元 is stored.
    // The second round opens the supplier as the first one saved it.
    for (const wchar_t* multi : {L"0", L"1"}) {
        SCOPED_TRACE(CString(multi).ToUtf8());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", multi);
        CSuppEditDlg* card = OpenOn(L"甲供应商", L"S1");
        ASSERT_NE(nullptr, card);
        ShowTab(card, L"财务信息");
        CSuppEditFinanceDlg& tab = card->FinancePage();
        const bool several = CString(multi) == L"1";
        EXPECT_EQ(several, tab.Currency().IsWindowEnabled() != FALSE);
        if (several) tab.Currency().SetSelItemWithSelOK(L"美元", 0);
        TypeInto(tab.GetDlgItem(CSuppEditFinanceDlg::IDC_INVOICE), L"甲公司");
        TypeInto(tab.GetDlgItem(CSuppEditFinanceDlg::IDC_TAX), L"29");
        TypeInto(tab.GetDlgItem(CSuppEditFinanceDlg::IDC_DAYS), L"30");
        Click(tab.GetDlgItem(CSuppEditFinanceDlg::IDC_SAVE)->GetSafeHwnd());
        Pump();
        EXPECT_EQ(CString(L"保存成功！"), ToolTipText());
        EXPECT_DOUBLE_EQ(0.29, Num(L"SELECT TaxRate FROM T_Customer WHERE CustCode='S1'"));
        EXPECT_EQ(CString(several ? L"美元" : L"人民币"), Sup(L"CurName", L"甲供应商"));
        EXPECT_EQ(CString(L"甲公司"), Sup(L"InvoiceName", L"甲供应商"));
        EXPECT_EQ(30, Count(L"SELECT PaymentTime FROM T_Customer WHERE CustCode='S1'"));
        // Shown again as stored.
        Command101(card, L"Modify", L"甲供应商", L"S1");
        // In doubles 0.29 * 100 is 28.999999999999996, so cutting it off would show 28; the page
        // has to round.
        EXPECT_EQ(CString(L"29"), Field(&tab, CSuppEditFinanceDlg::IDC_TAX));
        CString shown;
        tab.Currency().GetWindowTextW(shown);
        EXPECT_EQ(CString(several ? L"美元" : L"人民币"), shown);
        // A new supplier shows the base currency and empty fields, and saved
        // with messages it does not take 甲's values.
        ClickTool(card, CSuppEditDlg::TB_NEW);
        tab.Currency().GetWindowTextW(shown);
        EXPECT_EQ(CString(L"人民币"), shown);
        for (UINT id : {CSuppEditFinanceDlg::IDC_INVOICE, CSuppEditFinanceDlg::IDC_TAX, CSuppEditFinanceDlg::IDC_DAYS})
            EXPECT_EQ(CString(), Field(&tab, id)) << id;
        // A different name in each round, because the supplier saved in the first is still in the
        // table during the second.
        TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_NAME), several ? L"乙二" : L"乙一");
        ClickTool(card, CSuppEditDlg::TB_SAVE);
        const wchar_t* other = several ? L"乙二" : L"乙一";
        // IFNULL lets a NULL and an empty text pass alike; only a value carried over from 甲 fails.
        EXPECT_EQ(CString(), Sup(L"IFNULL(InvoiceName,'')", other));
        EXPECT_DOUBLE_EQ(0, Num(CString(L"SELECT IFNULL(TaxRate,0) FROM T_Customer WHERE CustName='") + other + L"'"));
        EXPECT_EQ(CString(L"人民币"), Sup(L"CurName", other));
        card->DestroyWindow();
        Pump();
    }
    // Without a supplier the tab refuses; a failing database is told, not thrown.
    CSuppEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    CSuppEditFinanceDlg& tab = card->FinancePage();
    // This tab is not in front here, so the button's command is sent directly instead of being
    // clicked.
    tab.SendMessage(WM_COMMAND, CSuppEditFinanceDlg::IDC_SAVE, 0);
    EXPECT_EQ(CString(L"请先保存供应商资料！"), ToolTipText());
    Command101(card, L"Modify", L"甲供应商", L"S1");
    // Breaks the save by taking away a table it needs. It comes last because nothing after it
    // could use the currencies.
    Exec(L"DROP TABLE T_Currency");
    tab.SendMessage(WM_COMMAND, CSuppEditFinanceDlg::IDC_SAVE, 0);
    EXPECT_EQ(CString(L"保存供应商财务信息失败！"), ToolTipText());
}

TEST_F(SuppTabsTest, ThePricePolicyIsStoredAtEachClickNeverWhileLoading)
{
    AddSupplier(L"S1", L"甲供应商", L"jgys");
    AddSupplier(L"S2", L"乙供应商", L"ygys");
    // S2 has a stored policy and S1 has none, so switching between them covers both ways of
    // loading.
    Exec(L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,PriceSet,DiscountRate) "
         L"VALUES (2,'S2','乙供应商',3,0.9)");
    CSuppEditDlg* card = OpenOn(L"乙供应商", L"S2");
    ASSERT_NE(nullptr, card);
    ShowTab(card, L"价格策略");
    CSupPriceSet& tab = card->PricePage();
    // Loading shows the stored policy and writes nothing.
    EXPECT_EQ(3, tab.PriceSet());
    // The stored fraction is shown as a percentage with two decimals: 0.9 becomes 90.00.
    EXPECT_EQ(CString(L"90.00"), tab.Discount().GetWindowStr());
    EXPECT_TRUE(tab.Discount().IsWindowEnabled());
    // Setting the controls while loading must not run the code that stores a click, or the row
    // count or the rate would change.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_CustomerPriceSet"));
    EXPECT_DOUBLE_EQ(0.9, Num(L"SELECT DiscountRate FROM T_CustomerPriceSet WHERE CompanyCode='S2'"));
    CardPicture(card, "supplier_card_price.png");
    Command101(card, L"Modify", L"甲供应商", L"S1");
    // Without a stored row the page falls back to policy 1, and the discount box, used by policy
    // 3, is disabled.
    EXPECT_EQ(1, tab.PriceSet());
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_CustomerPriceSet WHERE CompanyCode='S1'"));
    EXPECT_FALSE(tab.Discount().IsWindowEnabled());
    // Each click stores at once.
    struct Step {
        int radio;
        int stored;
    };
    // Radios count from 0 and stored values from 1, so radio 2 stores 3. S1 already shows policy
    // 1, so the steps start at radio 1, where a click changes something.
    for (const Step& s : {Step{1, 2}, Step{2, 3}, Step{0, 1}}) {
        Click(tab.Radio(s.radio).GetSafeHwnd());
        Pump();
        // Count returns the first value of the query, here the policy itself and not a number of
        // rows.
        EXPECT_EQ(s.stored, Count(L"SELECT PriceSet FROM T_CustomerPriceSet WHERE CompanyCode='S1'"));
    }
    // Three clicks leave one row: the later ones replaced the value instead of adding rows.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_CustomerPriceSet WHERE CompanyCode='S1'"));
    // A fixed discount with a half percent comes back whole.
    Click(tab.Radio(2).GetSafeHwnd());
    Pump();
    // No button is pressed: typing alone stores the rate, and the final text decides it, 95.5 /
    // 100 = 0.955.
    TypeInto(&tab.Discount(), L"95.5");
    EXPECT_DOUBLE_EQ(0.955, Num(L"SELECT DiscountRate FROM T_CustomerPriceSet WHERE CompanyCode='S1'"));
    // Going to the other supplier and back makes the page read the rate from the database again.
    Command101(card, L"Modify", L"乙供应商", L"S2");
    Command101(card, L"Modify", L"甲供应商", L"S1");
    EXPECT_EQ(CString(L"95.50"), tab.Discount().GetWindowStr());
    // A failing database is told, not thrown.
    Exec(L"DROP TABLE T_CustomerPriceSet");
    Click(tab.Radio(0).GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(L"写入供应商价格策略失败！"), ToolTipText());
    // The click above failed while writing; changing the supplier makes the page read, which has a
    // message of its own.
    Command101(card, L"Modify", L"乙供应商", L"S2");
    EXPECT_EQ(CString(L"读取供应商价格策略失败！"), ToolTipText());
}

// Runs test steps inside the modal category dialog. The checks sit in the lambda because the
// dialog is gone once InDialog returns.
class SuppLevelTest : public SuppCardTest {
protected:
    // Opens the category dialog from the card's button and runs the steps in it.
    void InDialog(const std::function<void(CSupplierLevelSet&)>& steps)
    {
        CSuppEditDlg* card = OpenCard();
        ASSERT_NE(nullptr, card);
        // Registered before the button's command, which does not return until the dialog has
        // closed.
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CSupplierLevelSet*>(d);
            ASSERT_NE(nullptr, dlg);
            Pump();
            steps(*dlg);
            // Ends the modal loop; without it the SendMessage below would never return.
            d->EndDialog(IDCANCEL);
        });
        card->SendMessage(WM_COMMAND, CSuppEditDlg::IDC_TYPE_LINK, 0);
    }
    void Press(CSupplierLevelSet& dlg)
    {
        Click(dlg.SaveButton().GetSafeHwnd());
        Pump();
    }
    // Counts supplier categories only (LevelType 2), so a customer category of the same name does
    // not disturb it.
    int Levels(const wchar_t* name)
    {
        CString sql;
        sql.Format(L"SELECT COUNT(1) FROM T_VipLevelSet WHERE LevelType=2 AND LevelName='%s'", name);
        return Count(sql);
    }
};

TEST_F(SuppLevelTest, CategoriesAreAddedRenamedRefusedTwiceAndDeletedAfterAsking)
{
    // A customer category, which the dialog must leave out of its list.
    Exec(L"INSERT INTO T_VipLevelSet(LevelType,LevelName,SearchCode) VALUES (1,'客户类','khl')");
    InDialog([&](CSupplierLevelSet& dlg) {
        CString caption;
        dlg.GetWindowText(caption);
        EXPECT_EQ(CString(L"供应商类别设置"), caption);
        ASSERT_EQ(1, dlg.List().GetItemCount()); // the suppliers' own only
        // Enter saves nothing.
        dlg.NameEdit().SetFocus();
        TypeText(dlg.NameEdit().GetSafeHwnd(), L"原料");
        KeyPress(dlg.NameEdit().GetSafeHwnd(), VK_RETURN);
        Pump();
        EXPECT_EQ(0, Levels(L"原料"));
        // Enter in a dialog normally runs its default button and closes it, so the window must be
        // seen to stay open.
        EXPECT_TRUE(dlg.IsWindowVisible());
        Press(dlg);
        EXPECT_EQ(1, Levels(L"原料"));
        EXPECT_EQ(CString(L"供应商类别保存成功！"), ToolTipText());
        EXPECT_EQ(2, dlg.List().GetItemCount());
        // A duplicate is refused and the dialog is back to adding.
        TypeText(dlg.NameEdit().GetSafeHwnd(), L"原料");
        // The name was typed without clearing the box, which works because the successful save had
        // emptied it.
        Press(dlg);
        EXPECT_EQ(CString(L"[原料]已经存在，请重新输入"), ToolTipText());
        EXPECT_EQ(1, Levels(L"原料"));
        EXPECT_EQ(CString(), dlg.NameEdit().GetWindowStr());
        // Renamed through its link.
        const int row = RowOf(dlg.List(), 0, L"原料");
        ASSERT_GE(row, 0);
        dlg.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, row, CSupplierLevelSet::COL_EDIT);
        CString button;
        dlg.SaveButton().GetWindowText(button);
        EXPECT_EQ(CString(L"保存类别"), button);
        // TypeText only adds key presses, so the box is emptied first or the old name could stay
        // in front of the new one.
        dlg.NameEdit().SetWindowText(L"");
        TypeText(dlg.NameEdit().GetSafeHwnd(), L"主料");
        Press(dlg);
        EXPECT_EQ(0, Levels(L"原料"));
        EXPECT_EQ(1, Levels(L"主料"));
        dlg.SaveButton().GetWindowText(button);
        EXPECT_EQ(CString(L"新增类别"), button);
        // Still two supplier categories, so the rename changed the row and did not add another.
        EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_VipLevelSet WHERE LevelType=2"));
        // An empty id means adding again; if it stayed set, the next save would rename 主料.
        EXPECT_TRUE(dlg.EditedID().IsEmpty());
        Picture(dlg.GetSafeHwnd(), "supplier_categories.png");
        // Delete asks: no keeps it, yes removes it.
        for (int answer : {2, 1}) {
            m_answers->ShowMessageBox(answer);
            dlg.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, RowOf(dlg.List(), 0, L"主料"),
                            CSupplierLevelSet::COL_DELETE);
            EXPECT_EQ(CString(L"确认要删除该类别？"), m_answers->MessageTexts().back());
            // Answer 2 leaves one 主料, answer 1 leaves none.
            EXPECT_EQ(answer == 1 ? 0 : 1, Levels(L"主料")) << answer;
        }
        EXPECT_EQ(1, dlg.List().GetItemCount());
        // An empty name is asked for.
        Press(dlg);
        EXPECT_EQ(CString(L"请输入类别名称！"), ToolTipText());
    });
}

} // namespace
} // namespace vel::testing
