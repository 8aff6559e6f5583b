// The service record editor and list as a shop uses them: a record picked
// together and saved (money, points, reminders, packet), a free record on a
// card, the refusals in order, save-and-new, an edit after a later payment,
// the card's "新增护理", and the list's filters, links and export.
#include "ServiceFixture.h"

#include "CustomerSeams.h"
#include "cards/CustEditDlgMer.h"
#include "service/CSRecordEditDlg.h"
#include "service/CSRecordListDlg.h"
#include "service/CallBackEditDlg.h"

namespace vel::testing {
namespace {

// Fixture for tests that work the real windows. The editor runs modally inside the message that
// opens it, so a test first hands m_answers a callback that fills and closes the dialog, then
// sends the command. What the callback stores in locals, and the rows it left in the database, are
// checked once the command returns.
class CSRecordWindowsTest : public ServiceShopWindowTest {
protected:
    void SetUp() override
    {
        ServiceShopWindowTest::SetUp();
        // Ten of the currency received earn one point, so the 60 paid in the first test gives 6
        // points and 70 after the later edit gives 7. The points expected below rest on this
        // value.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"10");
    }
    CCSRecordListDlg* OpenList() { return Open<CCSRecordListDlg>(L"FFWJL"); }
    // Picks a whole record: customer, service, adviser, technician, account.
    void PickAll(CCSRecordEditDlg& ed, const wchar_t* account = L"银行")
    {
        // Picking the service writes its price into both price fields and the amount received. A
        // test that wants other amounts must therefore type them after this call, or they are
        // overwritten.
        Pick(ed.Cust(), L"张三");
        Pick(ed.Service(), L"面部护理");
        Pick(ed.Adviser(), L"小美");
        Pick(ed.DoUser(), L"阿芳");
        Pick(ed.Account(), account);
    }
    static CString Text(CWnd& w)
    {
        CString s;
        w.GetWindowText(s);
        return s;
    }
    CString RecordRow(const CString& id)
    {
        // Joins the columns in a fixed order so one comparison covers the row. A record without a
        // card shows two bars side by side, as in C1||SV1. Money is printed with two decimals to
        // keep the text stable, and a NULL in any column would turn the whole result NULL and fail
        // the comparison.
        return Scalar(L"SELECT CustID||'|'||CSCID||'|'||ServiceID||'|'||printf('%.2f|%.2f|%.2f',DiscountPrice,GetAmount,"
                      L"OweAmount)||'|'||IsFree||'|'||AdviserID||'|'||DoUserID FROM T_CSRecords WHERE CSRecordID='" + id + L"'");
    }
    // SUM over no rows is NULL in SQLite, so IFNULL makes a customer without points read as 0.
    double Points() { return Num(L"SELECT IFNULL(SUM(Score),0) FROM T_VipMemberScore WHERE CompanyName='张三'"); }
};

TEST_F(CSRecordWindowsTest, APaidRecordPickedTogetherBooksMoneyPointsRemindersAndItsPacket)
{
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    CString followed;
    // Must be registered before command 101 is sent: that call comes back only when the dialog has
    // closed, and followed is read right after it.
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCSRecordEditDlg*>(d);
        // An ASSERT that fails here leaves only this callback, not the test; the checks after the
        // command still run.
        ASSERT_NE(nullptr, ed);
        PickAll(*ed);
        // The service's price fills both prices and the amount received.
        EXPECT_EQ(CString(L"120.00"), Text(ed->Price()));
        EXPECT_EQ(CString(L"120.00"), Text(ed->GetAmount()));
        // The discounted price goes in before the amount received, because each change to it is
        // copied over that amount. The copy is the typed text, hence 100 and not 100.00 in
        // followed.
        Enter(ed->DisPrice(), L"100");
        followed = Text(ed->GetAmount());
        Enter(ed->GetAmount(), L"60");
        Click(d->GetDlgItem(CCSRecordEditDlg::IDC_SAVE)->GetSafeHwnd());
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    EXPECT_EQ(CString(L"100"), followed);
    const CString id = Scalar(L"SELECT CSRecordID FROM T_CSRecords");
    ASSERT_FALSE(id.IsEmpty());
    // 100 discounted less 60 received leaves 40 owed. No card was picked, so its column is empty;
    // 0 means not free, 3 is the adviser and 4 the technician.
    EXPECT_EQ(CString(L"C1||SV1|100.00|60.00|40.00|0|3|4"), RecordRow(id));
    EXPECT_EQ(CString(L"60.00|银行"), Scalar(L"SELECT printf('%.2f',RecAmount)||'|'||AccountName FROM T_Receipts WHERE BillType=9"));
    // The bank account starts at 100 and takes the 60 received, while the 40 still owed goes onto
    // the customer.
    EXPECT_DOUBLE_EQ(160, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=2"));
    EXPECT_DOUBLE_EQ(40, Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"));
    EXPECT_DOUBLE_EQ(6, Points());
    // Both reminders carry the record's id, which ties them to this save.
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_Warning WHERE FrmCode='" + id + L"'"));
    EXPECT_EQ(CString(id).ToUtf8(), Packet("M01_SERRECORD_")["Data"]["CSRecordID"].asString());
    EXPECT_EQ(1, list->List().GetItemCount());
    EXPECT_EQ(CString(L"欠：40.00"), list->List().Cell(0, CCSRecordListDlg::COL_OWE));
}

TEST_F(CSRecordWindowsTest, ChoosingACardMakesTheRecordFreeAndTakesTheCardsAdviser)
{
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCSRecordEditDlg*>(d);
        ASSERT_NE(nullptr, ed);
        Pick(ed->Cust(), L"张三");
        Pick(ed->Service(), L"面部护理");
        EXPECT_EQ(CString(L"120.00"), Text(ed->GetAmount()));
        // The card alone must set the free mark, zero and lock the amount, and bring adviser 3;
        // nobody picks an adviser by hand in this test.
        Pick(ed->Card(), L"美白疗程");
        EXPECT_EQ(CString(L"K1"), ed->CardID());
        EXPECT_EQ(1, ed->Free().GetCheck());
        EXPECT_EQ(CString(L"0.00"), Text(ed->GetAmount()));
        EXPECT_FALSE(ed->GetAmount().IsWindowEnabled());
        EXPECT_EQ(CString(L"3"), ed->AdviserID());
        CString adviser;
        ed->Adviser().GetWindowTextW(adviser);
        EXPECT_EQ(CString(L"小美"), adviser);
        // Clearing the card takes the free mark and the card's adviser back.
        CWnd& cardEdit = ed->Card().GetEdit();
        cardEdit.SetFocus();
        // Waits until the focus has really arrived, so that the selection and the key below act on
        // an edit that is in use.
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == cardEdit.m_hWnd; }));
        // Selects the whole text so that a single Delete empties the field, as a clerk would do
        // it.
        cardEdit.SendMessage(EM_SETSEL, 0, -1);
        KeyPress(cardEdit.GetSafeHwnd(), VK_DELETE);
        Pump();
        // Puts the selector's drop-down list away before the dialog's state is read.
        ed->Card().ShowListCtrl(CVelSelectWnd::HIDE_LIST);
        ed->Adviser().GetWindowTextW(adviser);
        // The parts are card id, adviser id, adviser name, free mark and the state of the amount
        // field. With the first three empty this gives three bars, then 0 and enabled.
        EXPECT_EQ(CString(L"|||0|enabled"), ed->CardID() + L"|" + ed->AdviserID() + L"|" + adviser +
                                              (ed->Free().GetCheck() ? L"|1" : L"|0") +
                                              (ed->GetAmount().IsWindowEnabled() ? L"|enabled" : L"|locked"));
        // Picked a second time to show that clearing left the card usable, and because the record
        // saved below has to be on it.
        Pick(ed->Card(), L"美白疗程");
        EXPECT_EQ(1, ed->Free().GetCheck());
        Pick(ed->DoUser(), L"阿芳");
        Click(d->GetDlgItem(CCSRecordEditDlg::IDC_SAVE)->GetSafeHwnd());
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    const CString id = Scalar(L"SELECT CSRecordID FROM T_CSRecords");
    // The discounted price stays at 120 although nothing is received, and a free record leaves no
    // debt.
    EXPECT_EQ(CString(L"C1|K1|SV1|120.00|0.00|0.00|1|3|4"), RecordRow(id));
    // The card starts with 2 uses and this record makes the third. Being free, it books no receipt
    // and no points.
    EXPECT_EQ(3, Count(L"SELECT UsedTime FROM T_CustSerCard WHERE CSCID='K1'"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts"));
    EXPECT_DOUBLE_EQ(0, Points());
    EXPECT_EQ(CString(L"√"), list->List().Cell(0, CCSRecordListDlg::COL_FREE));
}

TEST_F(CSRecordWindowsTest, MissingPicksAndTooMuchMoneyAreRefusedInOrderAndNothingIsStored)
{
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    std::vector<CString> tips;
    bool stillOpen = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCSRecordEditDlg*>(d);
        ASSERT_NE(nullptr, ed);
        // Each step supplies what the refusal just seen asked for, so the next save gets one check
        // further. The fourth also types 120.01, one cent above the discounted 120.00, to reach
        // the amount check; the last does nothing because that refusal ends the list.
        const std::function<void()> steps[] = {[&] { Pick(ed->Cust(), L"张三"); },
                                               [&] { Pick(ed->Service(), L"面部护理"); },
                                               [&] { Pick(ed->Adviser(), L"小美"); },
                                               [&] { Pick(ed->DoUser(), L"阿芳"); Enter(ed->GetAmount(), L"120.01"); },
                                               [] {}};
        for (const auto& step : steps) {
            // Removes the previous popup, so a save that shows none cannot pass with the text of
            // the round before.
            CVelPopupTips::DestroyInstance();
            Click(d->GetDlgItem(CCSRecordEditDlg::IDC_SAVE)->GetSafeHwnd());
            Pump();
            tips.push_back(PopupText());
            step();
        }
        // Read before EndDialog, which hides the window: it proves that the five refused saves
        // left the editor open.
        stillOpen = ::IsWindowVisible(d->GetSafeHwnd()) != FALSE;
        d->EndDialog(IDCANCEL);
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    EXPECT_EQ((std::vector<CString>{L"客户不能为空，请选择！", L"请选择护理项目！", L"顾问不能为空，请选择！",
                                    L"技师不能为空，请选择！", L"收款金额不能大于折后金额！"}),
              tips);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_CSRecords"));
    // A refused save must not leave a packet for sending either.
    EXPECT_TRUE(Files().empty());
}

TEST_F(CSRecordWindowsTest, SaveAndNewKeepsCustomerAndAdviserAndTheNextSaveInserts)
{
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCSRecordEditDlg*>(d);
        ASSERT_NE(nullptr, ed);
        PickAll(*ed, L"现金");
        Click(d->GetDlgItem(CCSRecordEditDlg::IDC_SAVENEW)->GetSafeHwnd());
        Pump();
        // An empty id is what makes the next save insert a second record instead of changing the
        // first.
        EXPECT_TRUE(ed->RecordID().IsEmpty());
        CString cust, adviser, service;
        ed->Cust().GetWindowTextW(cust);
        ed->Adviser().GetWindowTextW(adviser);
        ed->Service().GetWindowTextW(service);
        EXPECT_EQ(CString(L"张三|小美|"), cust + L"|" + adviser + L"|" + service);
        // Only the service and the technician are picked again; customer and adviser of the second
        // record come from what the editor kept.
        Pick(ed->Service(), L"面部护理");
        Pick(ed->DoUser(), L"老板");
        Click(d->GetDlgItem(CCSRecordEditDlg::IDC_SAVE)->GetSafeHwnd());
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    // The inner query sorts by ID so that the records are joined in the order they were saved.
    // They differ only in the technician, 4 and then 1.
    EXPECT_EQ(CString(L"C1|3|4,C1|3|1"),
              Scalar(L"SELECT group_concat(CustID||'|'||AdviserID||'|'||DoUserID) FROM (SELECT * FROM T_CSRecords ORDER BY ID)"));
    size_t sent = 0;
    // Counts only the service record packets, since a save may leave other files beside them; each
    // of the two saves sends one.
    for (const std::string& f : Files()) sent += f.find("_SERRECORD_") != std::string::npos ? 1 : 0;
    EXPECT_EQ(2u, sent);
    EXPECT_EQ(2, list->List().GetItemCount());
}

// A record with a later payment, opened from its row and saved with more
// paid now: the editor hands what the business step needs to settle it.
TEST_F(CSRecordWindowsTest, AnEditAfterALaterPaymentShowsTheRecordAndSettlesIt)
{
    const CString id = AddRecord(L"C1", L"", L"100", L"60", L"0", Today());
    const CString bill = Scalar(L"SELECT BillCode FROM T_CSRecords WHERE CSRecordID='" + id + L"'");
    // The later payment is written straight into the tables, so receipt, record and customer have
    // to agree by hand: 100 less 60 at first and 30 later leaves 10 owed in both the record and
    // the customer.
    Exec(L"INSERT INTO T_Receipts(RecCode,BillID,BillCode,BillType,AmountType,CompanyCode,RecAmount,AccountID,AccountName) "
         L"VALUES ('SKD9','0','" + bill + L"',10,2,'C1',30,1,'现金')");
    Exec(L"UPDATE T_CSRecords SET LastPayAmount=30,OweAmount=10 WHERE CSRecordID='" + id + L"'");
    Exec(L"UPDATE T_Customer SET CurAmount=10 WHERE CustCode='C1'");
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1, list->List().GetItemCount());
    // The list adds both payments, 60 and 30.
    EXPECT_EQ(CString(L"收：90.00"), list->List().Cell(0, CCSRecordListDlg::COL_GOT));
    CString shown;
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCSRecordEditDlg*>(d);
        ASSERT_NE(nullptr, ed);
        CString cust, service, account;
        ed->Cust().GetWindowTextW(cust);
        ed->Service().GetWindowTextW(service);
        ed->Account().GetWindowTextW(account);
        shown = cust + L"|" + service + L"|" + account + L"|" + Text(ed->GetAmount()) + L"|" + Text(ed->DisPrice()) +
                (ed->Cust().IsWindowEnabled() ? L"|open" : L"|locked");
        Enter(ed->GetAmount(), L"70");
        Click(d->GetDlgItem(CCSRecordEditDlg::IDC_SAVE)->GetSafeHwnd());
    });
    ClickCell(list->List(), 0, CCSRecordListDlg::COL_DETAIL);
    // The editor shows only the first payment, 60.00, not the 90 of the list. The customer of a
    // stored record is locked.
    EXPECT_EQ(CString(L"张三|面部护理|现金|60.00|100.00|locked"), shown);
    // The new 70 and the later 30 together make 100, so nothing is owed and the customer's debt
    // falls from 10 to 0. Points follow the first payment alone: 70 gives 7.
    EXPECT_EQ(CString(L"C1||SV1|100.00|70.00|0.00|0|3|4"), RecordRow(id));
    EXPECT_DOUBLE_EQ(0, Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"));
    EXPECT_DOUBLE_EQ(7, Points());
    // Still one row: the edit changed the record and did not add another.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_CSRecords"));
}

TEST_F(CSRecordWindowsTest, TheServiceCardsNewRecordOpensTheEditorForItsCustomer)
{
    vel::customer::InstallCustomerSeams();
    auto* card = Open<CCustEditDlgMer>(L"FKHGLXZ02");
    ASSERT_NE(nullptr, card);
    // The host passes its texts as pointers cast to INT_PTR. This loads the customer into the
    // card, and the Pump after it lets pending messages run before the new record is asked for.
    card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"Modify"), reinterpret_cast<INT_PTR>(L"张三"),
                        reinterpret_cast<INT_PTR>(L""));
    Pump();
    CString preset;
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCSRecordEditDlg*>(d);
        ASSERT_NE(nullptr, ed);
        // Read before anything is picked, so the name can only come from the card. The test picks
        // no customer, and the C1 stored at the end rests on this preset.
        ed->Cust().GetWindowTextW(preset);
        Pick(ed->Service(), L"面部护理");
        Pick(ed->Adviser(), L"小美");
        Pick(ed->DoUser(), L"阿芳");
        Picture(d->GetSafeHwnd(), "service_record_editor.png");
        Click(d->GetDlgItem(CCSRecordEditDlg::IDC_SAVE)->GetSafeHwnd());
    });
    card->SendMessage(CCustEditDlgMer::MSG_COMMAND, 104, 0);
    EXPECT_EQ(CString(L"张三"), preset);
    EXPECT_EQ(CString(L"C1|SV1"), Scalar(L"SELECT CustID||'|'||ServiceID FROM T_CSRecords"));
}

TEST_F(CSRecordWindowsTest, TheListFiltersByTheHostsCustomerAndItsBoxes)
{
    // Three records told apart by the filters: a owes 20, b belongs to the other customer and is
    // fully paid, c is a free one on card K1.
    const CString a = AddRecord(L"C1", L"", L"120", L"100", L"0", Today());
    const CString b = AddRecord(L"C2", L"", L"120", L"120", L"0", Today());
    const CString c = AddRecord(L"C1", L"K1", L"120", L"0", L"1", Today());
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(3, list->List().GetItemCount());
    Picture(list->GetSafeHwnd(), "service_record_list.png");
    list->OnHostCommand(101, reinterpret_cast<INT_PTR>(L"FFWJL"), reinterpret_cast<INT_PTR>(L"Neil"), 0, 0);
    EXPECT_EQ(b, Column(list->List(), CCSRecordListDlg::COL_ID));
    list->OnHostCommand(101, reinterpret_cast<INT_PTR>(L"FFWJL"), reinterpret_cast<INT_PTR>(L"张三"), 0, 0);
    EXPECT_EQ(2, list->List().GetItemCount());
    // The customer set by the host still applies, so b stays out of both results. Of the remaining
    // two, a alone owes money, and the box for missing call-backs also lists a but not the free
    // record c.
    const struct {
        CVelCheckBox* box;
        CString ids;
    } boxes[] = {{&list->Owing(), a}, {&list->NoCallBack(), a}};
    for (const auto& x : boxes) {
        Click(x.box->GetSafeHwnd());
        Click(list->GetDlgItem(CCSRecordListDlg::IDC_QUERY)->GetSafeHwnd());
        EXPECT_EQ(x.ids, Column(list->List(), CCSRecordListDlg::COL_ID));
        // Unticks the box so the next one filters alone. No query follows the last untick, so row
        // 0 below is still a.
        Click(x.box->GetSafeHwnd());
    }
    EXPECT_EQ(CString(L"添加"), list->List().Cell(0, CCSRecordListDlg::COL_CALLBACK));
    (void)c;
}

TEST_F(CSRecordWindowsTest, TheLinksRefuseAClinicRecordAFreeOneAndOneWithoutDebt)
{
    SetValue(L"_VELSOFTVER", L"ZHY");
    CString clinic;
    std::vector<CString> v = {L"C1", L"", L"SV1", L"1", L"120", L"120", L"0", Today(), Today(), L"",
                              L"3", L"4", L"0", L"现金", L"1", L"120", L"XS1"};
    // The call fills clinic with the new record's id. The last value, XS1, ties the record to a
    // sale, and that tie is why its links are refused.
    ASSERT_TRUE(vel::db::InTransaction([&] { return CCustomerBLL().SaveCustServiceRecordZHY(clinic, v); }));
    const CString free = AddRecord(L"C2", L"", L"120", L"0", L"1", Today());
    const CString settled = AddRecord(L"C2", L"", L"120", L"120", L"0", L"2000-01-01");
    Exec(L"UPDATE T_CSRecords SET DoneDate='" + Today() + L"' WHERE CSRecordID='" + settled + L"'");
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    // Finds rows by id, so the cases do not depend on how the list sorts; -1 means the record is
    // not listed and stops the test.
    auto rowOf = [&](const CString& id) {
        for (int r = 0; r < list->List().GetItemCount(); ++r)
            if (list->List().Cell(r, CCSRecordListDlg::COL_ID) == id) return r;
        return -1;
    };
    const struct {
        CString id;
        int col;
        int answer; // of the delete question, -1 none
        const wchar_t* tip;
    } cases[] = {{clinic, CCSRecordListDlg::COL_DETAIL, -1, L"请修改关联销售单！"},
                 {clinic, CCSRecordListDlg::COL_RECEIVE, -1, L"请修改关联销售单！"},
                 {clinic, CCSRecordListDlg::COL_DELETE, 1, L"请修改关联销售单！"},
                 {free, CCSRecordListDlg::COL_RECEIVE, -1, L"本次服务为免单，不用收款！"},
                 {settled, CCSRecordListDlg::COL_RECEIVE, -1, L"该单没有欠款，不用收款！"}};
    for (const auto& c : cases) {
        const int row = rowOf(c.id);
        ASSERT_GE(row, 0);
        CVelToolTips::DestroyInstance();
        // Only deleting asks a question first, and its answer must be waiting before the click.
        // The clinic record is refused even though the clerk says yes.
        if (c.answer >= 0) m_answers->ShowMessageBox(c.answer);
        ClickCell(list->List(), row, c.col);
        EXPECT_EQ(CString(c.tip), ToolTipText()) << c.col;
    }
    EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_CSRecords"));
}

TEST_F(CSRecordWindowsTest, DeletingNeedsTheRightAndTheAnswerThenSendsTheDelete)
{
    const CString id = AddRecord(L"C1", L"K1", L"120", L"0", L"1", Today());
    // Adding the record has already left packets. They are removed so that the one found at the
    // end can only be from the delete.
    for (const std::string& f : Files()) std::filesystem::remove(Path(("CSDataUp/" + f).c_str()));
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    SetValue(L"_ISADMIN", L"0");
    // Without the administrator mark and without any privilege row the click must be refused
    // before the question; no answer is prepared for one.
    Exec(L"DELETE FROM T_User_Privilege");
    ClickCell(list->List(), 0, CCSRecordListDlg::COL_DELETE);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    SetValue(L"_ISADMIN", L"1");
    // Answer 2 declines and keeps the record, answer 1 confirms and removes it. The declining case
    // runs first because it needs the row to survive.
    const struct {
        int answer;
        int left;
    } cases[] = {{2, 1}, {1, 0}};
    for (const auto& c : cases) {
        m_answers->ShowMessageBox(c.answer);
        ClickCell(list->List(), 0, CCSRecordListDlg::COL_DELETE);
        EXPECT_EQ(CString(L"您确认要删除该条护理记录吗？"), m_answers->MessageTexts().back());
        EXPECT_EQ(c.left, Count(L"SELECT COUNT(*) FROM T_CSRecords"));
    }
    // Deleting gives the use back: the card stands at 2 again, where one saved record makes it 3.
    EXPECT_EQ(2, Count(L"SELECT UsedTime FROM T_CustSerCard WHERE CSCID='K1'"));
    EXPECT_EQ(0, list->List().GetItemCount());
    // Exactly one file, so neither the missing right nor the declined question sent anything.
    ASSERT_EQ(1u, Files().size());
    EXPECT_EQ("D", Packet("")["AUD"].asString());
    (void)id;
}

TEST_F(CSRecordWindowsTest, ACallBackAddedFromARowLinksItAndTheRowShowsIt)
{
    const CString id = AddRecord(L"C1", L"", L"120", L"120", L"0", Today());
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    CString shownRecord;
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCallBackEditDlg*>(d);
        ASSERT_NE(nullptr, ed);
        ed->Record().GetWindowTextW(shownRecord);
        // Only the content is typed; the customer and the record stored with the call-back come
        // from the row that was clicked.
        Enter(*d->GetDlgItem(CCallBackEditDlg::IDC_CONTENT), L"效果很好");
        Click(d->GetDlgItem(CCallBackEditDlg::IDC_SAVE)->GetSafeHwnd());
    });
    ClickCell(list->List(), 0, CCSRecordListDlg::COL_CALLBACK);
    EXPECT_EQ(CString(L"面部护理"), shownRecord);
    EXPECT_EQ(CString(L"C1|效果很好"), Scalar(L"SELECT CustID||'|'||CallbackContent FROM T_Callback WHERE CSRecordID='" + id + L"'"));
    // The link changes from adding to viewing without a new query by the test, so the list has to
    // refresh itself once the editor closes.
    EXPECT_EQ(CString(L"查看"), list->List().Cell(0, CCSRecordListDlg::COL_CALLBACK));
}

TEST_F(CSRecordWindowsTest, TheExportCarriesTheRecordsOrSaysThereIsNothing)
{
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    list->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    EXPECT_TRUE(m_exported.empty());
    EXPECT_EQ(CString(L"没有需要导出的数据，请重新选择查询条件！"), ToolTipText());
    AddRecord(L"C1", L"", L"120", L"100", L"0", Today());
    // AddRecord writes behind the list's back, so the query must run again before there is a row
    // to export.
    Click(list->GetDlgItem(CCSRecordListDlg::IDC_QUERY)->GetSafeHwnd());
    list->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    ASSERT_EQ(1u, m_exported.size());
    const std::wstring all = ExportedText(3, 13);
    // The first three texts are column headings, the others values of the record, so both parts of
    // the export are covered.
    for (const wchar_t* want : {L"客户名称", L"护理日期", L"欠款", L"张三", L"面部护理", L"小美", L"阿芳"})
        EXPECT_NE(std::wstring::npos, all.find(want)) << CString(want).ToUtf8();
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// A save the database refuses says so and keeps what was picked and typed;
// nothing of it is stored or sent.
TEST_F(CSRecordWindowsTest, AFailedSaveSaysSoAndKeepsTheInput)
{
    // The trigger aborts the insert inside SQLite. The picks are complete and pass the editor's
    // own checks, so the failure comes from the database and not from a refusal.
    Exec(L"CREATE TRIGGER NoRecord BEFORE INSERT ON T_CSRecords BEGIN SELECT RAISE(ABORT,'disk'); END");
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    CString told, kept;
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCSRecordEditDlg*>(d);
        ASSERT_NE(nullptr, ed);
        PickAll(*ed);
        Enter(ed->Remark(), L"第一次");
        Click(d->GetDlgItem(CCSRecordEditDlg::IDC_SAVE)->GetSafeHwnd());
        Pump();
        told = ToolTipText();
        CString cust;
        ed->Cust().GetWindowTextW(cust);
        // Taken while the dialog is still open. The amount is the 120.00 filled in by the service,
        // and m_nSaved must not count the failed attempt.
        kept = cust + L"|" + Text(ed->Remark()) + L"|" + Text(ed->GetAmount()) + (ed->m_nSaved ? L"|saved" : L"|open");
        d->EndDialog(IDCANCEL);
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    EXPECT_EQ(CString(L"客户护理记录保存失败！"), told);
    EXPECT_EQ(CString(L"张三|第一次|120.00|open"), kept);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts"));
    // The bank account keeps its opening 100: money booked along with the record must not stay
    // when the record itself fails.
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=2"));
    EXPECT_TRUE(Files().empty());
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// The free box zeroes and locks the amount received; while it is off, the
// discounted price typed is the amount received.
TEST_F(CSRecordWindowsTest, TheFreeBoxLocksTheAmountAndTheDiscountedPriceFillsIt)
{
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    std::vector<CString> seen;
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCSRecordEditDlg*>(d);
        ASSERT_NE(nullptr, ed);
        auto state = [&] {
            // Notes the amount together with whether it can be edited, since the free box changes
            // both.
            seen.push_back(Text(ed->GetAmount()) + (ed->GetAmount().IsWindowEnabled() ? L"|enabled" : L"|locked"));
        };
        Pick(ed->Service(), L"面部护理");
        state();
        Click(ed->Free().GetSafeHwnd());
        state();
        // Typed while the record is free: the amount must stay 0.00 and locked instead of
        // following to 90.
        Enter(ed->DisPrice(), L"90");
        state();
        Click(ed->Free().GetSafeHwnd());
        // With the box off again the price is copied as typed, so the last state reads 80 without
        // decimals.
        Enter(ed->DisPrice(), L"80");
        state();
        d->EndDialog(IDCANCEL);
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    EXPECT_EQ((std::vector<CString>{L"120.00|enabled", L"0.00|locked", L"0.00|locked", L"80|enabled"}), seen);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_CSRecords"));
}

} // namespace
} // namespace vel::testing
