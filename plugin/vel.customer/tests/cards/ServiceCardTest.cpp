// The service-shop card: saving with the birthday reminder, its toolbar and
// value links, the course and box card tabs, and the memo-data panel.
#include "CardTestFixture.h"

#include "cards/CustEditDlgMer.h"
#include "cards/CustPropertyDlg.h"
#include "CustomerBLL.h"
#include "VelCheckBox.h"

namespace vel::testing {
namespace {

// Fixture for the service-shop card, opened under the MER edition. Tests fill tables with
// AddCustomer and AddCards, load a customer through Command101 and then send the card its toolbar,
// record or panel messages. What the card does is read from the database, from the commands
// recorded in m_host and from the dialogs and pages recorded in m_seam.
class ServiceCardTest : public CardWindowTest {
protected:
    void SetUp() override
    {
        CardWindowTest::SetUp();
        SetValue(L"_VELSOFTVER", L"MER");
    }
    CCustEditDlgMer* OpenCard() { return Open<CCustEditDlgMer>(L"FKHGLXZ02"); }
    void Command101(CCustEditDlgMer* card, const wchar_t* verb, const wchar_t* name, const wchar_t* extra)
    {
        // The form-code slot is 0 here; the card has to work from verb, name and extra text alone.
        card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(verb), reinterpret_cast<INT_PTR>(name),
                            reinterpret_cast<INT_PTR>(extra));
        Pump();
    }
    // Four cards for the cases that matter. K1 has 10 - 3 = 7 uses left and K2 has 5 - 1 = 4. K3
    // has 4 - 4 = 0, and K4 is C2's. ProdID holds a service's ID where SerCardType is 1 and a
    // product's ID where it is 0.
    void AddCards()
    {
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,SearchCode,TypeFlag,Status,SKUID) VALUES ('P1','面膜套盒','mm',1,'1','');"
             L"INSERT INTO T_Services(ServiceID,TypeID,ServiceCode,ServiceName) VALUES ('SV1','T1','X1','肩颈护理');"
             L"INSERT INTO T_CustSerCard(CSCID,CustID,SerCardType,BillCode,ProdID,ProdItemID,TotalTime,UsedTime) VALUES "
             L"('K1','C1',1,'FWKK1','SV1','',10,3),('K2','C1',0,'FWKK2','P1','',5,1),"
             L"('K3','C1',1,'FWKK3','SV1','',4,4),('K4','C2',1,'FWKK4','SV1','',9,0);");
    }
};

TEST_F(ServiceCardTest, CardItemsAreTheUsableCardsWithTheirNames)
{
    AddCards();
    CCustomerBLL bll;
    // Keyed by card, so the order in which the query returns the rows does not matter.
    std::map<std::wstring, std::wstring> names;
    CppSQLite3Query q = bll.GetCustCardItemsList(L"C1");
    // ProdName carries the service's name for K1 and the product's name for K2, whichever table it
    // comes from.
    for (; !q.eof(); q.nextRow()) names[q.getStringField(L"CSCID", L"").GetString()] = q.getStringField(L"ProdName", L"").GetString();
    // K3 is used up, K4 belongs to another customer.
    EXPECT_EQ((std::map<std::wstring, std::wstring>{{L"K1", L"肩颈护理"}, {L"K2", L"面膜套盒"}}), names);
    // The whole text is compared as a customer code, quotes included. No customer has that code,
    // so no card is returned.
    EXPECT_TRUE(bll.GetCustCardItemsList(L"x' OR '1'='1").eof());
}

TEST_F(ServiceCardTest, ANewCustomerIsSavedWithItsBirthdayReminder)
{
    CCustEditDlgMer* card = OpenCard();
    ASSERT_NE(nullptr, card);
    // A customer without cards has one placeholder tab.
    ASSERT_EQ(1, card->Tabs().GetItemCount());
    // The placeholder keeps the tab strip from being empty; its tip tells the user that no card
    // has been opened yet.
    EXPECT_EQ(CString(L"疗程卡"), card->Tabs().GetItem(0).strName);
    EXPECT_EQ(CString(L"您还没有开疗程卡"), card->Tabs().GetItem(0).strTip);
    Type(card->GetDlgItem(CCustEditDlgMer::IDC_NAME), L"美美");
    Type(card->GetDlgItem(CCustEditDlgMer::IDC_TEL), L"13800000000");
    Type(card->GetDlgItem(CCustEditDlgMer::IDC_PERSONNO), L"110101199001011234");
    card->CheckDlgButton(CCustEditDlgMer::IDC_FEMALE, 1);
    // CheckDlgButton sets the button without notifying the dialog, so the click's message is sent
    // by hand.
    card->SendMessage(WM_COMMAND, CCustEditDlgMer::IDC_FEMALE, 0);
    card->SendMessage(CCustEditDlgMer::MSG_COMMAND, 911, 0);
    const CString code = Cust(L"CustCode", L"美美");
    ASSERT_FALSE(code.IsEmpty());
    EXPECT_EQ(CString(L"110101199001011234"), Cust(L"PersonNo", L"美美"));
    // No birthday was typed, so the default date is stored, and the reminder is made for it all
    // the same.
    EXPECT_EQ(CString(L"1984-01-01"), Cust(L"BirthDay", L"美美").Left(10));
    CString sql;
    // The reminder holds the customer's code twice, as CustID and as FrmCode. The statement is
    // kept to count again after the second save.
    sql.Format(L"SELECT COUNT(1) FROM T_Warning WHERE FrmType=2 AND CustID='%s' AND FrmCode='%s' AND "
               L"WarningContent='客户生日，发短信问候'", code.GetString(), code.GetString());
    EXPECT_EQ(1, Count(sql));
    EXPECT_TRUE(Exists(("MobData/CUST_" + code.ToUtf8() + ".json").c_str()));
    EXPECT_EQ(code, card->CustCode());
    // Saving again keeps one reminder; usage 010103 was counted each time.
    card->SendMessage(CCustEditDlgMer::MSG_COMMAND, 911, 0);
    EXPECT_EQ(1, Count(sql));
    // After the first save the card holds the code, so the second one updates that customer
    // instead of adding another.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer"));
    int usage = 0;
    // The comparison adds 1 for a 106 command with this code and 0 for others.
    for (const HostCommand& c : m_host.Of(106)) usage += c.texts[0] == L"010103";
    EXPECT_EQ(2, usage);
    EXPECT_EQ(2u, m_host.Of(105).size());
}

TEST_F(ServiceCardTest, ToolbarRecordsAndValueLinksReachTheirFunctions)
{
    // Current debt 20 and opening debt 10 are shown together as 30.00; the prepayment of 5 is the
    // balance.
    AddCustomer(L"C1", L"美美", 20, 10, 5, L"", L"139");
    AddCards();
    CCustEditDlgMer* card = OpenCard();
    ASSERT_NE(nullptr, card);
    // Without a customer: refusals.
    card->SendMessage(CCustEditDlgMer::MSG_COMMAND, 109, 0);
    EXPECT_EQ(CString(L"请先保存客户！"), Tip());
    card->SendMessage(WM_COMMAND, CCustEditDlgMer::IDC_REPAY, 0);
    EXPECT_EQ(CString(L"请先保存客户资料！"), Tip());
    card->SendMessage(CCustEditDlgMer::MSG_RECORD, reinterpret_cast<WPARAM>(L"客户备忘资料"), 0);
    EXPECT_EQ(CString(L"请先保存客户资料！"), Tip());
    // Opened by name alone, the code is looked up.
    Command101(card, L"Modify", L"美美", L"");
    // The command brought only the name, and the toolbar cases below pass this code on.
    EXPECT_EQ(CString(L"C1"), card->CustCode());
    EXPECT_EQ(CString(L"30.00"), card->Text(CCustEditDlgMer::IDC_OWE));
    EXPECT_EQ(CString(L"5.00"), card->Text(CCustEditDlgMer::IDC_BALANCE));
    // Its usable cards as tabs with the uses left.
    ASSERT_EQ(2, card->Tabs().GetItemCount());
    // Collected in a set because the order of the tabs is not fixed here. The number in brackets
    // is the uses left: 7 of 10 and 4 of 5.
    std::set<std::wstring> captions{card->Tabs().GetItem(0).strName.GetString(), card->Tabs().GetItem(1).strName.GetString()};
    EXPECT_EQ((std::set<std::wstring>{L"肩颈护理(7)", L"面膜套盒(4)"}), captions);
    std::set<std::wstring> cards;
    // Looks only at pages made for C1, so any made before this customer was loaded do not count.
    for (const auto& m : m_seam.made)
        if (m.code == L"C1") cards.insert(m.cardID);
    EXPECT_EQ((std::set<std::wstring>{L"K1", L"K2"}), cards);
    // Toolbar: the dialogs of other areas get the card type and the customer.
    struct Case {
        int id;
        const wchar_t* dialog;
        bool kind;
    };
    // 103 and 108 open the same dialog and differ in the flag that says which type of card to
    // open. The seam records that flag in its refresh field.
    for (const Case& c : {Case{103, L"CCustNewCard", false}, Case{108, L"CCustNewCard", true},
                          Case{104, L"CCSRecordEditDlg", false}, Case{109, L"CCustPrintMer", false}}) {
        const size_t before = m_seam.dialogCodes.size();
        card->SendMessage(CCustEditDlgMer::MSG_COMMAND, c.id, 0);
        // Exactly one more dialog, so a record left by an earlier case cannot pass for this one.
        ASSERT_EQ(before + 1, m_seam.dialogCodes.size()) << c.id;
        const RecordingSeam::Call* call = m_seam.Last(L"dialog", c.dialog);
        ASSERT_NE(nullptr, call) << c.id;
        EXPECT_EQ(c.kind, call->refresh) << c.id;
        EXPECT_EQ(L"美美", call->name) << c.id;
        EXPECT_EQ(L"C1", m_seam.dialogCodes.back()) << c.id;
    }
    card->SendMessage(WM_COMMAND, CCustEditDlgMer::IDC_EXCHANGE, 0);
    EXPECT_NE(nullptr, m_seam.Last(L"dialog", L"CCustVipScorePOP"));
    // Host commands of the toolbar and the record buttons.
    const struct {
        int id;
        int cmd;
        const wchar_t* code;
    } hostCases[] = {{102, 100, L"FKHGLLB01"}, {110, 100, L"FKHYY"}, {107, 112, L"FHKDZD01"},
                     {105, 101, L"FKHXSD02"},  {106, 101, L"FKFFDX01"}};
    for (const auto& h : hostCases) {
        // Emptied for each case, so the last command found belongs to the toolbar button just
        // sent.
        m_host.commands.clear();
        card->SendMessage(CCustEditDlgMer::MSG_COMMAND, h.id, 0);
        ASSERT_FALSE(m_host.Of(h.cmd).empty()) << h.id;
        EXPECT_EQ(h.code, m_host.Of(h.cmd).back().texts[0]) << h.id;
    }
    const struct {
        const wchar_t *caption, *code;
        int slot;
    } records[] = {{L"客户开卡记录", L"FKKJL", 2}, {L"客户护理记录", L"FFWJL", 1},
                   {L"产品购买记录", L"FKHXSL01", 1}, {L"客户回访记录", L"FHFJL", 1}};
    for (const auto& r : records) {
        m_host.commands.clear();
        EXPECT_EQ(1, card->SendMessage(CCustEditDlgMer::MSG_RECORD, reinterpret_cast<WPARAM>(r.caption), 0));
        ASSERT_EQ(1u, m_host.Of(101).size()) << r.code;
        EXPECT_EQ(r.code, m_host.Of(101)[0].texts[0]);
        // The customer's name sits in slot 2 for the card-opening record and in slot 1 for the
        // other three, so the slot is part of what each form expects.
        EXPECT_EQ(L"美美", m_host.Of(101)[0].texts[static_cast<size_t>(r.slot)]) << r.code;
    }
    // Collapsing hides the master data and lifts the tabs.
    card->SendMessage(CCustEditDlgMer::MSG_EXPAND, 0, 0);
    EXPECT_FALSE(card->GetDlgItem(CCustEditDlgMer::IDC_NAME)->IsWindowVisible());
    CRect rc;
    card->Tabs().GetWindowRect(&rc);
    // GetWindowRect gives screen coordinates; converted to the card's own, the top no longer
    // depends on where the window stands.
    card->ScreenToClient(&rc);
    EXPECT_EQ(62, rc.top);
    card->SendMessage(CCustEditDlgMer::MSG_EXPAND, 1, 0);
    EXPECT_TRUE(card->GetDlgItem(CCustEditDlgMer::IDC_NAME)->IsWindowVisible());
    // A caller who is not on file: an empty card with name and telephone.
    Command101(card, L"13911112222", L"", L"新来电");
    // The customer loaded before must leave nothing behind, or a save would write the caller over
    // 美美.
    EXPECT_EQ(CString(), card->CustCode());
    EXPECT_EQ(CString(L"新来电"), card->Text(CCustEditDlgMer::IDC_NAME));
    EXPECT_EQ(CString(L"13911112222"), card->Text(CCustEditDlgMer::IDC_TEL));
}

TEST_F(ServiceCardTest, TheMemoPanelIsGeneratedFromTheDefinitionsAndStoresTheValues)
{
    AddCustomer(L"C1", L"美美");
    AddCustomer(L"C2", L"丽丽");
    // Two groups under one title, one under another; sizes as width + 65536 x height.
    Exec(L"DELETE FROM T_CustData");
    // Rows with CustID 0 are the definitions shared by all customers. The size 1310800 is 80 +
    // 65536 x 20, an edit 80 wide and 20 high.
    Exec(L"INSERT INTO T_CustData(CustID,DataType,DataName,DataVal) VALUES "
         L"('0','肤质','皮肤','{\"contents\":[{\"name\":\"干性\",\"type\":\"checkbox\",\"values\":\"1\",\"size\":0},"
         L"{\"name\":\"\",\"type\":\"edit\",\"values\":\"abc\",\"size\":1310800},{\"type\":\"picture\"}],\"Size\":0}'),"
         L"('0','过敏','皮肤','{\"contents\":[{\"name\":\"说明\",\"type\":\"static\"},{\"type\":\"edit\",\"values\":\"\"}]}'),"
         L"('0','爱好','习惯','not json');");
    CCustEditDlgMer* card = OpenCard();
    ASSERT_NE(nullptr, card);
    Command101(card, L"Modify", L"美美", L"C1");
    EXPECT_EQ(1, card->SendMessage(CCustEditDlgMer::MSG_RECORD, reinterpret_cast<WPARAM>(L"客户备忘资料"), 0));
    CCustPropertyDlg& memo = card->MemoPanel();
    EXPECT_TRUE(memo.IsWindowVisible());
    EXPECT_EQ(CSize(520, 300), memo.GetSize());
    const auto& groups = memo.Groups();
    ASSERT_EQ(3u, groups.size());
    // The picture makes no control but keeps its place with ID 0, so an item's index still matches
    // its index in the stored contents.
    ASSERT_EQ(3u, groups[0]->itemIDs.size());
    EXPECT_EQ(0u, groups[0]->itemIDs[2]); // a type that makes no control
    EXPECT_TRUE(groups[2]->itemIDs.empty()); // text that is no JSON: label only
    auto* box = dynamic_cast<CVelCheckBox*>(memo.Control(groups[0]->itemIDs[0]));
    ASSERT_NE(nullptr, box);
    // The text 1 in the definition means checked.
    EXPECT_EQ(1, box->GetCheck());
    CWnd* edit = memo.Control(groups[0]->itemIDs[1]);
    EXPECT_EQ(CString(L"abc"), vel::cards::WndText(edit));
    CRect rc;
    edit->GetWindowRect(&rc);
    EXPECT_EQ(CSize(80, 20), rc.Size());
    // Same title: 5 below; another title: 20 below.
    EXPECT_EQ(groups[0]->rcLabel.bottom + 5 + 4, groups[1]->rcLabel.top);
    EXPECT_EQ(groups[1]->rcLabel.bottom + 20 + 4, groups[2]->rcLabel.top);
    Picture(card->GetSafeHwnd(), "customer_service_card_memo.png");
    // Quotes and colons are stored as their full-width forms.
    edit->SetWindowText(L"油\"性:敏感");
    box->SetCheck(0);
    memo.SendMessage(WM_COMMAND, CCustPropertyDlg::IDC_SAVE, 0);
    EXPECT_EQ(CString(L"保存客户备忘资料成功！"), Tip());
    // One row for each definition, including the one whose text is no JSON.
    EXPECT_EQ(3, Count(L"SELECT COUNT(1) FROM T_CustData WHERE CustID='C1'"));
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(Scalar(L"SELECT DataVal FROM T_CustData WHERE CustID='C1' AND DataType='肤质'").ToUtf8(), v));
    // The ASCII quote became U+201C and the colon U+FF1A, so the text cannot be taken for the
    // JSON's own punctuation.
    EXPECT_EQ("油\u201C性\uFF1A敏感", v["contents"][1]["values"].asString());
    EXPECT_EQ("0", v["contents"][0]["values"].asString());
    // Another customer without rows shows the definitions' defaults in the same form.
    Command101(card, L"Modify", L"丽丽", L"C2");
    card->SendMessage(CCustEditDlgMer::MSG_RECORD, reinterpret_cast<WPARAM>(L"客户备忘资料"), 0);
    // Still three groups: showing the panel for another customer does not append a second set.
    EXPECT_EQ(3u, memo.Groups().size());
    // box and edit were fetched while 美美 was loaded, so the panel has to refill its controls and
    // not recreate them. 丽丽 sees the defaults, checked and abc, and not the values just saved.
    EXPECT_EQ(1, box->GetCheck());
    EXPECT_EQ(CString(L"abc"), vel::cards::WndText(edit));
    // And 美美's values come back.
    Command101(card, L"Modify", L"美美", L"C1");
    card->SendMessage(CCustEditDlgMer::MSG_RECORD, reinterpret_cast<WPARAM>(L"客户备忘资料"), 0);
    EXPECT_EQ(CString(L"油\u201C性\uFF1A敏感"), vel::cards::WndText(edit));
    // A customer that is not stored cannot keep memo data.
    memo.SetCustName(L"无此人");
    // The name was changed on the panel itself to one that matches no stored customer, so the save
    // finds no code to store under and reports failure.
    memo.SendMessage(WM_COMMAND, CCustPropertyDlg::IDC_SAVE, 0);
    EXPECT_EQ(CString(L"保存客户备忘资料失败！"), Tip());
}

} // namespace
} // namespace vel::testing
