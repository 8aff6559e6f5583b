// Course and box cards as a shop opens and keeps them: the opening dialog
// from the card list and from the service-shop customer card, the card page
// inside that card, and the card list with its filters, links and export.
#include "ServiceFixture.h"

#include "CustomerSeams.h"
#include "VelRecDlg.h"
#include "cards/CustEditDlgMer.h"
#include "service/CSRecordEditDlg.h"
#include "service/CustNewCard.h"
#include "service/CustNewCardDetail.h"
#include "service/CustNewCardList.h"
#include "service/ServicePageKit.h"

#include <functional>

namespace vel::testing {
namespace {

// Opens, edits, pays, lists, exports and deletes service cards through the windows a clerk uses,
// then reads the tables back. A test queues its part of a dialog in m_answers first and sends the
// command or clicks the row link afterwards; values seen inside are copied to strings and compared
// once the dialog has closed. The helpers turn a card, its opening receipts and the stock into
// short texts, so one comparison covers several columns. Card K1 is there before a test starts and
// is left out when new cards are looked for.
class CustNewCardTest : public ServiceShopWindowTest {
protected:
    void SetUp() override
    {
        ServiceShopWindowTest::SetUp();
        // With this setting 10 of a card's price earn one point: a card of 100 gives 10 points and
        // one of 500 gives 50.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"10");
        // A boxed set with one SKU item, two in stock.
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,SalePrice,CurStock,Status,SearchCode) VALUES "
             L"('P1','面霜套盒','MS01','111','',80,2,'1','mstb')");
        // The stock stands in two tables, on the product and on its item. Both start at 2 so that
        // Stock() can show whether they move together.
        Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CurStock,SalePrice,Status) VALUES ('P1','I1',2,80,'1')");
        // The product list is reached through a static call and outlives a single test, so it is
        // dropped after the inserts for the selectors to find the new box.
        CVelGetSelData::ClearProdList();
        vel::customer::InstallCustomerSeams();
    }
    void TearDown() override
    {
        // Dropped again so that the next test does not pick from products of a database that is
        // gone.
        CVelGetSelData::ClearProdList();
        ServiceShopWindowTest::TearDown();
    }
    CCustNewCardList* OpenList() { return Open<CCustNewCardList>(L"FKKJL"); }
    static CString Text(CWnd& w)
    {
        CString s;
        w.GetWindowText(s);
        return s;
    }
    static CString Shown(CVelSelectWnd& s)
    {
        CString t;
        s.GetWindowTextW(t);
        return t;
    }
    // Types a name into a selector through the input method, without picking.
    void TypeInto(CVelSelectWnd& s, const wchar_t* text)
    {
        Enter(s.GetEdit(), text);
        s.ShowListCtrl(CVelSelectWnd::HIDE_LIST);
        Pump();
    }
    void Confirm(CDialog* d)
    {
        // Messages of an earlier attempt are destroyed first, so the text read after the click
        // belongs to this confirmation.
        CVelPopupTips::DestroyInstance();
        CVelToolTips::DestroyInstance();
        Click(d->GetDlgItem(IDOK)->GetSafeHwnd());
        Pump();
    }
    // Gives an empty string when no card but K1 exists, which the tests use as the sign that
    // nothing was opened. The highest ID is the newest card.
    CString NewestCard() { return Scalar(L"SELECT CSCID FROM T_CustSerCard WHERE CSCID<>'K1' ORDER BY ID DESC LIMIT 1"); }
    CString CardRow(const CString& id)
    {
        // The parts are customer, kind (0 box, 1 course), product, item, total and used times,
        // then five amounts and the adviser. The amounts are price, discount price, paid at
        // opening, paid later and owed; printf fixes them at two decimals. A box of 100 with 60
        // paid ends in 100.00|100.00|60.00|0.00|40.00.
        return Scalar(L"SELECT CustID||'|'||SerCardType||'|'||ProdID||'|'||ProdItemID||'|'||TotalTime||'|'||UsedTime||'|'||"
                      L"printf('%.2f|%.2f|%.2f|%.2f|%.2f',SalePrice,DiscountPrice,GetAmount,LastPayAmount,OweAmount)||'|'||"
                      L"AdviserID FROM T_CustSerCard WHERE CSCID='" + id + L"'");
    }
    // The opening receipts of a card: amount, account, bill type and kind.
    CString Receipts(const CString& id)
    {
        // group_concat puts a comma between rows, so an opening payment booked twice shows up as a
        // second part and fails the comparison. AmountType=1 keeps to the opening money; the bill
        // type in the text is 11 for these.
        return Scalar(L"SELECT group_concat(printf('%.2f',r.RecAmount)||'|'||r.AccountName||'|'||m.BillType||'|'||r.AmountType) "
                      L"FROM T_Receipts r JOIN T_ReceiptsMain m ON m.ID=r.MainBillID JOIN T_CustSerCard c ON "
                      L"c.BillCode=r.BillCode WHERE c.CSCID='" + id + L"' AND r.AmountType=1");
    }
    double Points(const CString& id)
    {
        // Adds up the rows of the card's bill, so points booked twice come out doubled, and a card
        // without points gives 0 and not an empty value.
        return Num(L"SELECT IFNULL(SUM(Score),0) FROM T_VipMemberScore WHERE ScoreType=3 AND ScoreBillCode=(SELECT BillCode FROM "
                   L"T_CustSerCard WHERE CSCID='" + id + L"')");
    }
    CString Stock() { return Scalar(L"SELECT p.CurStock||'/'||i.CurStock FROM T_Prod p JOIN T_ProdItem i ON p.ProdID=i.ProdID"); }
    // A card opened as the dialog does, for the list and the card page.
    CString AddCard(int kind, const wchar_t* cust, const wchar_t* item, const wchar_t* sku, const wchar_t* uses,
                    const wchar_t* price, const wchar_t* paid, const wchar_t* account = L"现金")
    {
        CString id;
        // The save reads these by position, so their order must not change. The price stands
        // twice, as list and as discount price, so a card made here has no discount.
        const std::vector<CString> f = {item,  sku,   L"", L"十次护理", Today(), L"2099-12-31", uses, price, price, paid,
                                        L"小美", account, L"0", L"M01"};
        // The id goes in empty for a new card and is filled by the save; only a result of 1 counts
        // as saved. Points are not part of this call, so tests that need them book them with
        // SaveBillScore.
        EXPECT_TRUE(vel::db::InTransaction([&] { return CCustomerBLL().SaveCustCardItem(kind, cust, id, f) == 1; }));
        return id;
    }
    int RowOf(CCustNewCardList& list, const CString& id)
    {
        for (int r = 0; r < list.List().GetItemCount(); ++r)
            if (list.List().Cell(r, CCustNewCardList::COL_ID) == id) return r;
        // A card that is not listed gives -1. Look the row up again after a query, since a card's
        // position may have changed.
        return -1;
    }
};

// A box card picked together from the list's tool bar, part paid: the
// pick fills the prices, a new list price flows on, and the save takes the
// box from stock, books the part paid, the debt, the points and the packet.
TEST_F(CustNewCardTest, ABoxCardPartPaidTakesTheBoxBooksTheMoneyPointsAndItsPacket)
{
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0, list->List().GetItemCount()) << "empty until the first query";
    CString title, label, picked, flowed, dates;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustNewCard*>(d);
        ASSERT_NE(nullptr, dlg);
        title = Text(*d);
        label = Text(*d->GetDlgItem(CCustNewCard::IDC_ITEM_LABEL));
        dates = vel::service::PickedDay(dlg->Start()) + L"|" + vel::service::PickedDay(dlg->End());
        // The customer is typed and not picked; the C1 in the stored row shows that the exact name
        // is enough.
        TypeInto(dlg->Cust(), L"张三");
        Pick(dlg->Item(), L"面霜套盒");
        picked = Text(dlg->Price()) + L"|" + Text(dlg->DisPrice()) + L"|" + Text(dlg->GetAmount());
        // A new list price overwrites both the discount price and the amount paid, here from 80.00
        // to 100. The 60 must therefore be entered after it, or it would be lost.
        Enter(dlg->Price(), L"100");
        flowed = Text(dlg->DisPrice()) + L"|" + Text(dlg->GetAmount());
        Enter(dlg->GetAmount(), L"60");
        Enter(dlg->Total(), L"5");
        Enter(dlg->Content(), L"面霜一盒加五次护理");
        Pick(dlg->Account(), L"银行");
        Pick(dlg->Adviser(), L"小美");
        Picture(d->GetSafeHwnd(), "card_opening_dialog.png");
        Confirm(d);
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    EXPECT_EQ(CString(L"套盒开卡|套盒名称："), title + L"|" + label);
    // The dialog proposes a card that starts today and ends 90 days later; neither date is touched
    // before the save.
    EXPECT_EQ(Today() + L"|" + CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() + COleDateTimeSpan(90, 0, 0, 0), 0),
              dates);
    EXPECT_EQ(CString(L"80.00|80.00|80.00"), picked);
    EXPECT_EQ(CString(L"100|100"), flowed);
    const CString id = NewestCard();
    ASSERT_FALSE(id.IsEmpty());
    // The debt is the discount price less the opening payment: 100 - 60 = 40. The last part is the
    // id of 小美.
    EXPECT_EQ(CString(L"C1|0|P1|I1|5|0|100.00|100.00|60.00|0.00|40.00|3"), CardRow(id));
    EXPECT_EQ(CString(L"面霜一盒加五次护理"), Scalar(L"SELECT ServiceContent FROM T_CustSerCard WHERE CSCID='" + id + L"'"));
    EXPECT_EQ(CString(L"60.00|银行|11|1"), Receipts(id));
    // The account held 100 before, so the 60 paid makes 160. The customer's balance takes only the
    // unpaid 40.
    EXPECT_DOUBLE_EQ(160, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=2"));
    EXPECT_DOUBLE_EQ(40, Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"));
    EXPECT_EQ(CString(L"1/1"), Stock());
    // The points follow the price of 100 and not the 60 paid, which would have given 6.
    EXPECT_DOUBLE_EQ(10, Points(id));
    EXPECT_EQ(CString(id).ToUtf8(), Packet("M01_ASERCARD_")["Data"]["CSCID"].asString());
    // The receipt goes out in a packet of its own; each packet tells the main window.
    EXPECT_EQ("SKD", Packet("M01_ZRECBILL_")["Data"]["RecCode"].asString().substr(0, 3));
    EXPECT_EQ(2, Notices());
    ASSERT_EQ(1, list->List().GetItemCount()) << "queried after the dialog";
    EXPECT_EQ(CString(L"欠：40.00"), list->List().Cell(0, CCustNewCardList::COL_OWE));
}

// Opening a card books its money to an account: without the code 012801
// the confirmation is refused with the reason and nothing is stored; with it
// the card is opened.
TEST_F(CustNewCardTest, OpeningACardAsksItsRight)
{
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    SetValue(L"_ISADMIN", L"0");
    // The refused round has to come first: a card opened by the other round would stay in the
    // table, and NewestCard() would no longer be empty.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "lacking");
        Exec(L"DELETE FROM T_User_Privilege");
        if (held) Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'012801')");
        // Kept as text before the dialog opens, so the refused round can show that the account did
        // not move.
        const CString account = Scalar(L"SELECT printf('%.2f',CurAmount) FROM T_Account WHERE AccID=2");
        CString tip;
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CCustNewCard*>(d);
            ASSERT_NE(nullptr, dlg);
            TypeInto(dlg->Cust(), L"张三");
            Pick(dlg->Item(), L"面霜套盒");
            Enter(dlg->GetAmount(), L"60");
            Enter(dlg->Total(), L"5");
            Pick(dlg->Account(), L"银行");
            Pick(dlg->Adviser(), L"小美");
            Confirm(d);
            tip = ToolTipText();
            // Refused, the dialog is still there with what was typed.
            if (!held) d->EndDialog(IDCANCEL);
        });
        list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
        // The card is there exactly when the right was held: empty without it, filled with it.
        EXPECT_EQ(NewestCard().IsEmpty(), !held);
        if (!held) {
            EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), tip);
            EXPECT_EQ(Scalar(L"SELECT printf('%.2f',CurAmount) FROM T_Account WHERE AccID=2"), account);
            EXPECT_EQ(CString(L"2/2"), Stock());
        }
    }
}

// The refusals come in order, each while what it asks for is missing; the
// dialog stays open and nothing is stored.
TEST_F(CustNewCardTest, MissingInputIsRefusedInOrderAndNothingIsStored)
{
    // With an account in the shop the dialog chooses one by itself, and the refusal for a missing
    // payment method could not be reached.
    Exec(L"DELETE FROM T_Account");
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    std::vector<CString> tips;
    bool stillOpen = false;
    auto walk = [&](CDialog* d, const std::vector<std::function<void()>>& steps) {
        // Each round confirms first, notes the refusal, then supplies what was asked for. The last
        // step in each list is empty because its round is there only to note the final message.
        for (const auto& step : steps) {
            Confirm(d);
            tips.push_back(PopupText());
            step();
        }
        stillOpen = stillOpen || ::IsWindowVisible(d->GetSafeHwnd());
        d->EndDialog(IDCANCEL);
    };
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustNewCard*>(d);
        ASSERT_NE(nullptr, dlg);
        // The order shows what each field accepts. 李四 is no customer, while typing 张三 is enough;
        // the course typed without picking is still refused as unknown, and only the pick leads on
        // to the payment method.
        walk(d, {[&] { TypeInto(dlg->Cust(), L"李四"); }, [&] { TypeInto(dlg->Cust(), L"张三"); },
                 [&] { TypeInto(dlg->Item(), L"美白疗程"); }, [&] { Pick(dlg->Item(), L"美白疗程"); }, [] {}});
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    // The account comes back before a second dialog is opened, which then finds it already chosen.
    // That leaves the number of uses and the adviser as the last two refusals, seven in all.
    Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',100,1,0)");
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustNewCard*>(d);
        ASSERT_NE(nullptr, dlg);
        Pick(dlg->Cust(), L"张三");
        Pick(dlg->Item(), L"美白疗程");
        EXPECT_EQ(CString(L"现金"), Shown(dlg->Account())) << "the first account is chosen";
        walk(d, {[&] { Enter(dlg->Total(), L"10"); }, [] {}});
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    EXPECT_EQ((std::vector<CString>{L"请输入客户名称!", L"客户名称不存在，请重新选择!", L"请选择疗程卡！",
                                    L"该疗程卡不存在，请重新选择！", L"请选择付款方式!", L"服务次数不能为零!",
                                    L"顾问不能为空，请选择！"}),
              tips);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_CustSerCard WHERE CSCID<>'K1'"));
    EXPECT_TRUE(Files().empty());
}

// Both tool-bar items of the service-shop customer card open the dialog for
// that customer; price 0 with money paid still books the money, so the
// customer is owed it back; the card's pages then show the new card.
TEST_F(CustNewCardTest, TheCustomerCardOpensBothKindsForItsCustomerAndShowsTheNewCard)
{
    // Without K1 the customer has no card, so the first tab must be the page in its empty state.
    Exec(L"DELETE FROM T_CustSerCard");
    auto* card = Open<CCustEditDlgMer>(L"FKHGLXZ02");
    ASSERT_NE(nullptr, card);
    card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"Modify"), reinterpret_cast<INT_PTR>(L"张三"),
                        reinterpret_cast<INT_PTR>(L""));
    Pump();
    auto* empty = dynamic_cast<CCustNewCardDetail*>(card->Tabs().GetItem(0).pWnd);
    ASSERT_NE(nullptr, empty) << "the card page, not a stand-in";
    EXPECT_TRUE(empty->HasNoCard());
    EXPECT_FALSE(empty->List().IsWindowVisible());
    Picture(card->GetSafeHwnd(), "customer_card_without_cards.png");
    const struct {
        int item;
        const wchar_t* pick;
        const wchar_t* price;
        const wchar_t* paid;
        const wchar_t* title;
        const wchar_t* row;
        double owed; // by the customer afterwards
        const wchar_t* receipts;
        const wchar_t* stock;
    } cases[] = {{108, L"美白疗程", L"0", L"50", L"疗程开卡", L"C1|1|SV2||3|0|0.00|0.00|50.00|0.00|-50.00|3", -50,
                  L"50.00|现金|11|1", L"2/2"},
                 {103, L"面霜套盒", L"200", L"200", L"套盒开卡", L"C1|0|P1|I1|3|0|200.00|200.00|200.00|0.00|0.00|3", -50,
                  L"200.00|现金|11|1", L"1/1"}};
    for (const auto& c : cases) {
        CString preset, title;
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CCustNewCard*>(d);
            ASSERT_NE(nullptr, dlg);
            // Read before anything is entered: the customer must already be filled in from the
            // card that opened the dialog.
            preset = Shown(dlg->Cust());
            title = Text(*d);
            Pick(dlg->Item(), c.pick);
            Enter(dlg->Price(), c.price);
            Enter(dlg->GetAmount(), c.paid);
            Enter(dlg->Total(), L"3");
            Pick(dlg->Adviser(), L"小美");
            Confirm(d);
        });
        card->SendMessage(CCustEditDlgMer::MSG_COMMAND, c.item, 0);
        EXPECT_EQ(CString(L"张三|") + c.title, preset + L"|" + title) << c.item;
        const CString id = NewestCard();
        EXPECT_EQ(CString(c.row), CardRow(id)) << c.item;
        EXPECT_EQ(CString(c.receipts), Receipts(id)) << c.item;
        EXPECT_DOUBLE_EQ(c.owed, Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'")) << c.item;
        EXPECT_EQ(CString(c.stock), Stock()) << c.item;
    }
    // Neither case picks an account, so both payments go to the default one, which held 100.
    EXPECT_DOUBLE_EQ(100 + 50 + 200, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    // One page a usable card, each showing its card.
    ASSERT_EQ(2, card->Tabs().GetItemCount());
    std::vector<CString> names;
    for (int i = 0; i < 2; ++i) {
        auto* page = dynamic_cast<CCustNewCardDetail*>(card->Tabs().GetItem(i).pWnd);
        ASSERT_NE(nullptr, page);
        EXPECT_FALSE(page->HasNoCard());
        names.push_back(page->Text(CCustNewCardDetail::IDC_NAME));
    }
    // Sorted because the order of the tabs is not under test; by character code 美 comes before 面.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<CString>{L"美白疗程", L"面霜套盒"}), names);
}

// The card page shows its card read-only with the records done on it;
// "详细" opens a record, "删除" asks and deletes it with its packet, and the
// use goes back to the card.
TEST_F(CustNewCardTest, TheCardPageShowsItsCardAndRecordsAndDeletesARecord)
{
    // K1 starts with 2 uses and each record adds one, so the page shows 4 used after both.
    const CString older = AddRecord(L"C1", L"K1", L"120", L"0", L"1", L"2024-02-01");
    const CString newer = AddRecord(L"C1", L"K1", L"120", L"0", L"1", Today());
    // Adding the records may leave packets behind. They are removed so that the packet read at the
    // end is the one of the delete.
    for (const std::string& f : Files()) std::filesystem::remove(Path(("CSDataUp/" + f).c_str()));
    auto* card = Open<CCustEditDlgMer>(L"FKHGLXZ02");
    ASSERT_NE(nullptr, card);
    card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"Modify"), reinterpret_cast<INT_PTR>(L"张三"),
                        reinterpret_cast<INT_PTR>(L""));
    Pump();
    ASSERT_EQ(1, card->Tabs().GetItemCount());
    auto* page = dynamic_cast<CCustNewCardDetail*>(card->Tabs().GetItem(0).pWnd);
    ASSERT_NE(nullptr, page);
    CString shown;
    for (UINT id : {CCustNewCardDetail::IDC_NAME, CCustNewCardDetail::IDC_CONTENT, CCustNewCardDetail::IDC_START,
                    CCustNewCardDetail::IDC_END, CCustNewCardDetail::IDC_PRICE, CCustNewCardDetail::IDC_DISPRICE,
                    CCustNewCardDetail::IDC_TOTAL, CCustNewCardDetail::IDC_USED, CCustNewCardDetail::IDC_GETAMOUNT,
                    CCustNewCardDetail::IDC_LASTPAY, CCustNewCardDetail::IDC_ADVISER})
        shown += page->Text(id) + L"|";
    EXPECT_EQ(CString(L"美白疗程|十次|2024-01-01|2099-01-01|600.00|500.00|10|4|500.00|0.00|小美|"), shown);
    EXPECT_TRUE(page->GetDlgItem(CCustNewCardDetail::IDC_PRICE)->GetStyle() & ES_READONLY);
    EXPECT_EQ(newer + L"," + older, Column(page->List(), CCustNewCardDetail::COL_ID)) << "newest first";
    card->Tabs().SetCurrentItem(0);
    Pump();
    Picture(card->GetSafeHwnd(), "customer_card_with_card.png");

    CString opened;
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCSRecordEditDlg*>(d);
        ASSERT_NE(nullptr, ed);
        opened = ed->RecordID();
        d->EndDialog(IDCANCEL);
    });
    // Row 0 is the newer record because the list shows the newest first, so its id is the one the
    // editor must open with.
    ClickCell(page->List(), 0, CCustNewCardDetail::COL_DETAIL);
    EXPECT_EQ(newer, opened);

    // Deleting a record takes the record list's right.
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    ClickCell(page->List(), 0, CCustNewCardDetail::COL_DELETE);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_CSRecords"));
    SetValue(L"_ISADMIN", L"1");
    // Answer 2 is IDCANCEL and keeps both records; answer 1 is IDOK and deletes one. Cancel goes
    // first because the delete changes the count.
    const struct {
        int answer;
        int left;
    } cases[] = {{2, 2}, {1, 1}};
    for (const auto& c : cases) {
        m_answers->ShowMessageBox(c.answer);
        ClickCell(page->List(), 0, CCustNewCardDetail::COL_DELETE);
        EXPECT_EQ(CString(L"是否确认要删除该条护理记录？"), m_answers->MessageTexts().back());
        EXPECT_EQ(c.left, Count(L"SELECT COUNT(*) FROM T_CSRecords"));
    }
    EXPECT_EQ(older, Column(page->List(), CCustNewCardDetail::COL_ID));
    // One use goes back, from 4 to 3. The page must show it as well as the table, without being
    // reopened.
    EXPECT_EQ(3, Count(L"SELECT UsedTime FROM T_CustSerCard WHERE CSCID='K1'"));
    EXPECT_EQ(CString(L"3"), page->Text(CCustNewCardDetail::IDC_USED));
    EXPECT_EQ("D", Packet("")["AUD"].asString());
}

// A failed record delete rolls back and says so.
TEST_F(CustNewCardTest, AFailedRecordDeleteOnTheCardPageSaysSoAndKeepsTheRecord)
{
    AddRecord(L"C1", L"K1", L"120", L"0", L"1", Today());
    // The trigger makes the delete itself fail, after the right and the question have been passed.
    Exec(L"CREATE TRIGGER NoDelete BEFORE DELETE ON T_CSRecords BEGIN SELECT RAISE(ABORT,'disk'); END");
    auto* card = Open<CCustEditDlgMer>(L"FKHGLXZ02");
    ASSERT_NE(nullptr, card);
    card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"Modify"), reinterpret_cast<INT_PTR>(L"张三"),
                        reinterpret_cast<INT_PTR>(L""));
    Pump();
    auto* page = dynamic_cast<CCustNewCardDetail*>(card->Tabs().GetItem(0).pWnd);
    ASSERT_NE(nullptr, page);
    // The added record may have written packets already, so the test compares the count instead of
    // expecting none.
    const size_t before = Files().size();
    m_answers->ShowMessageBox(1);
    ClickCell(page->List(), 0, CCustNewCardDetail::COL_DELETE);
    EXPECT_EQ(CString(L"客户护理记录删除失败！"), ToolTipText());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_CSRecords"));
    // K1's 2 uses and this record's one: the use must not go back to the card while the record is
    // still there.
    EXPECT_EQ(3, Count(L"SELECT UsedTime FROM T_CustSerCard WHERE CSCID='K1'"));
    EXPECT_EQ(before, Files().size());
}

// An edit after a later payment of 30 made from the list's "收款": the
// dialog shows the used and later-paid amounts read-only and a fixed
// customer; saving with more paid at opening re-books the opening receipt
// and keeps the later payment, the uses and the points once.
TEST_F(CustNewCardTest, AnEditAfterALaterPaymentKeepsItAndRebooksTheOpening)
{
    // A course of 500 with 200 paid leaves 300 owed. The uses are set directly in the table, so
    // the test needs no service records.
    const CString id = AddCard(1, L"张三", L"SV2", L"", L"10", L"500", L"200");
    Exec(L"UPDATE T_CustSerCard SET UsedTime=2 WHERE CSCID='" + id + L"'");
    // The points a normal opening would book, 50 for 500. The edit must replace them, not add
    // another 50.
    ASSERT_TRUE(vel::db::InTransaction(
        [&] { return CCustomerBLL().SaveBillScore(L"张三", Scalar(L"SELECT BillCode FROM T_CustSerCard WHERE CSCID='" + id + L"'"), 3, L"", 500, 0) != FALSE; }));
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    Click(list->GetDlgItem(CCustNewCardList::IDC_QUERY)->GetSafeHwnd());
    int row = RowOf(*list, id);
    ASSERT_GE(row, 0);
    m_answers->Dialog([&](CDialog* d) {
        auto* rec = dynamic_cast<CVelRecDlg*>(d);
        ASSERT_NE(nullptr, rec);
        rec->DeductCheck().SetCheck(0);
        Enter(rec->Cash(), L"30");
        rec->SaveReceipt();
    });
    ClickCell(list->List(), row, CCustNewCardList::COL_RECEIVE);
    // The later 30 is kept apart from the opening 200 and lowers the debt from 300 to 270.
    EXPECT_EQ(CString(L"30.00|270.00"),
              Scalar(L"SELECT printf('%.2f|%.2f',LastPayAmount,OweAmount) FROM T_CustSerCard WHERE CSCID='" + id + L"'"));
    // The list was queried again after the payment, so the row is looked up anew. Its received
    // column adds both payments: 200 + 30 = 230.
    row = RowOf(*list, id);
    EXPECT_EQ(CString(L"收：230.00"), list->List().Cell(row, CCustNewCardList::COL_GOT));
    CString shown;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustNewCard*>(d);
        ASSERT_NE(nullptr, dlg);
        shown = Shown(dlg->Cust()) + L"|" + Shown(dlg->Item()) + L"|" + Text(dlg->Used()) + L"|" + Text(dlg->LastPay()) + L"|" +
                Text(dlg->GetAmount()) + L"|" + Shown(dlg->Account()) + L"|" + Shown(dlg->Adviser()) +
                (dlg->Cust().IsWindowEnabled() ? L"|open" : L"|fixed") +
                (dlg->Used().IsWindowEnabled() || dlg->LastPay().IsWindowEnabled() ? L"|editable" : L"|read-only");
        // Raises the opening payment from 200 to 250 and moves it to another account, so the old
        // booking must be taken back in full and not just topped up by 50.
        Enter(dlg->GetAmount(), L"250");
        Pick(dlg->Account(), L"银行");
        Confirm(d);
    });
    ClickCell(list->List(), row, CCustNewCardList::COL_EDIT);
    EXPECT_EQ(CString(L"张三|美白疗程|2|30.00|200.00|现金|小美|fixed|read-only"), shown);
    // The later payment still counts after the edit: 500 - 250 - 30 = 220 owed.
    EXPECT_EQ(CString(L"C1|1|SV2||10|2|500.00|500.00|250.00|30.00|220.00|3"), CardRow(id));
    EXPECT_EQ(CString(L"250.00|银行|11|1"), Receipts(id));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Receipts r JOIN T_ReceiptsMain m ON m.ID=r.MainBillID WHERE m.BillType=12"));
    EXPECT_DOUBLE_EQ(220, Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"));
    // Cash went 100 + 200 + 30 and then gave the opening 200 back, which leaves 130. The bank
    // account takes the whole 250.
    EXPECT_DOUBLE_EQ(100 + 30, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    EXPECT_DOUBLE_EQ(100 + 250, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=2"));
    // 50 and not 100: the edit did not book the points a second time.
    EXPECT_DOUBLE_EQ(50, Points(id));
    EXPECT_EQ(CString(L"欠：220.00"), list->List().Cell(RowOf(*list, id), CCustNewCardList::COL_OWE));
}

// A refused card (an item id of "0") is a failure: no card, no points, no
// packet, and the dialog keeps its input.
TEST_F(CustNewCardTest, ARefusedCardIsAFailureWithoutPointsOrPacket)
{
    Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,SearchCode,SalePrice,Status) VALUES "
         L"(1,'0','','LC0','旧疗程','jlc',300,0)");
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    CString told, kept;
    bool open = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustNewCard*>(d);
        ASSERT_NE(nullptr, dlg);
        Pick(dlg->Cust(), L"张三");
        Pick(dlg->Item(), L"旧疗程");
        // Every field the dialog asks for is filled, so the failure comes from the save and not
        // from a check of the input.
        Enter(dlg->Total(), L"6");
        Pick(dlg->Adviser(), L"小美");
        Confirm(d);
        told = ToolTipText();
        kept = Shown(dlg->Item()) + L"|" + Text(dlg->GetAmount());
        open = ::IsWindowVisible(d->GetSafeHwnd()) != FALSE;
        d->EndDialog(IDCANCEL);
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    EXPECT_EQ(CString(L"客户开卡失败，请重试！"), told);
    EXPECT_EQ(CString(L"旧疗程|300.00"), kept);
    EXPECT_TRUE(open);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_CustSerCard WHERE CSCID<>'K1'"));
    // Counts the whole table, so points stored under any bill code would be noticed.
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_VipMemberScore"));
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(0, Notices());
}

// A save the database refuses says so and keeps the input; nothing moves.
TEST_F(CustNewCardTest, AFailedSaveSaysSoAndKeepsTheInput)
{
    // The trigger sits on the receipts and not on the cards, so the failure strikes inside the
    // save. Card, stock and debt must then all be as before, not just the receipt.
    Exec(L"CREATE TRIGGER NoCard BEFORE INSERT ON T_ReceiptsMain BEGIN SELECT RAISE(ABORT,'disk'); END");
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    CString told, kept;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustNewCard*>(d);
        ASSERT_NE(nullptr, dlg);
        Pick(dlg->Cust(), L"张三");
        Pick(dlg->Item(), L"面霜套盒");
        Enter(dlg->Total(), L"4");
        Pick(dlg->Adviser(), L"小美");
        Confirm(d);
        told = ToolTipText();
        kept = Shown(dlg->Cust()) + L"|" + Shown(dlg->Item()) + L"|" + Text(dlg->Total()) + L"|" + Text(dlg->GetAmount());
        d->EndDialog(IDCANCEL);
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    EXPECT_EQ(CString(L"客户开卡失败，请重试！"), told);
    EXPECT_EQ(CString(L"张三|面霜套盒|4|80.00"), kept);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_CustSerCard WHERE CSCID<>'K1'"));
    EXPECT_EQ(CString(L"2/2"), Stock());
    EXPECT_DOUBLE_EQ(0, Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"));
    EXPECT_TRUE(Files().empty());
}

// The list's filters: the host's customer (third from the customer card's
// record button), an item name that is a box and a course card, the keyword
// in the content, and the two boxes kept across a reopening.
TEST_F(CustNewCardTest, TheListFiltersAndKeepsItsBoxesAcrossRuns)
{
    // A course with the same name as the box, so that a filter by item name has one card of each
    // kind to find.
    Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,SearchCode,SalePrice,Status) VALUES "
         L"(1,'SV3','','LC3','面霜套盒','mstb3',300,0)");
    const CString boxOwing = AddCard(0, L"O'Neil", L"P1", L"I1", L"5", L"400", L"100");
    const CString coursePaid = AddCard(1, L"张三", L"SV2", L"", L"10", L"500", L"500");
    const CString sameName = AddCard(1, L"张三", L"SV3", L"", L"3", L"300", L"300");
    // All 3 uses of this card are consumed, which the box for valid cards must later filter out.
    Exec(L"UPDATE T_CustSerCard SET UsedTime=3 WHERE CSCID='" + sameName + L"'");
    Exec(L"UPDATE T_CustSerCard SET ServiceContent='肩颈加强' WHERE CSCID='" + coursePaid + L"'");
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    Click(list->GetDlgItem(CCustNewCardList::IDC_QUERY)->GetSafeHwnd());
    EXPECT_EQ(3, list->List().GetItemCount()) << "K1 was opened before this month";
    // The sums cover the three listed cards: 400 + 500 + 300 = 1200 in price, and the 300 that
    // O'Neil still owes.
    EXPECT_EQ(CString(L"1200.00元|300.00元"), list->TotalText() + L"|" + list->OweText());
    CString summary;
    list->GetDlgItemText(CCustNewCardList::IDC_SUMMARY, summary);
    EXPECT_EQ(L"开卡记录：" + vel::service::PickedDay(list->From()) + L"～" + Today(), summary);
    // The range starts on the first of the month: the first eight characters of today's date, up
    // to the second dash, followed by 01.
    EXPECT_EQ(Today().Left(8) + L"01", vel::service::PickedDay(list->From()));
    Picture(list->GetSafeHwnd(), "card_list.png");

    // The customer card's record button asks the host for this list with the name third.
    auto* card = Open<CCustEditDlgMer>(L"FKHGLXZ02");
    ASSERT_NE(nullptr, card);
    card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"Modify"), reinterpret_cast<INT_PTR>(L"O'Neil"),
                        reinterpret_cast<INT_PTR>(L""));
    Pump();
    // Cleared so that the single command 101 counted below is the one sent by the record button.
    m_host.commands.clear();
    card->SendMessage(CCustEditDlgMer::MSG_RECORD, reinterpret_cast<WPARAM>(L"客户开卡记录"), 0);
    ASSERT_EQ(1u, m_host.Of(101).size());
    // Copied, not referred to, because its texts are still used after the customer card is
    // destroyed.
    const HostCommand sent = m_host.Of(101)[0];
    ASSERT_EQ(L"FKKJL", sent.texts[0]);
    // The host shows the list's tab in front of the card.
    card->DestroyWindow();
    Pump();
    ASSERT_EQ(0, sent.p2) << "nothing second";
    // The recorded command is replayed by hand, since the test's host does not pass it on to the
    // list. The customer's name travels as the third parameter here, and the second stays 0.
    list->OnHostCommand(101, reinterpret_cast<INT_PTR>(sent.texts[0].c_str()), 0,
                        reinterpret_cast<INT_PTR>(sent.texts[2].c_str()), 0);
    EXPECT_EQ(boxOwing, Column(list->List(), CCustNewCardList::COL_ID));
    EXPECT_EQ(CString(L"O'Neil"), list->List().Cell(0, CCustNewCardList::COL_CUST));

    const struct {
        const wchar_t* cust;
        const wchar_t* item;
        const wchar_t* keyword;
        std::vector<CString> ids;
    } filters[] = {{L"", L"面霜套盒", L"", {boxOwing, sameName}},
                   {L"张三", L"面霜套盒", L"", {sameName}},
                   {L"", L"", L"肩颈", {coursePaid}},
                   {L"", L"", L"O'", {}}};
    for (const auto& f : filters) {
        TypeInto(list->Cust(), f.cust);
        TypeInto(list->Item(), f.item);
        Enter(list->Keyword(), f.keyword);
        // The Enter key queries as the button does.
        if (*f.keyword) KeyPress(list->Keyword().GetSafeHwnd(), VK_RETURN);
        else Click(list->GetDlgItem(CCustNewCardList::IDC_QUERY)->GetSafeHwnd());
        Pump();

        std::vector<CString> got;
        for (int r = 0; r < list->List().GetItemCount(); ++r) got.push_back(list->List().Cell(r, CCustNewCardList::COL_ID));
        // Both sides are sorted, so the filters are judged by which cards they find and not by the
        // order of the rows.
        std::sort(got.begin(), got.end());
        std::vector<CString> want = f.ids;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(want, got) << CString(f.item).ToUtf8() << "/" << CString(f.keyword).ToUtf8();
    }
    TypeInto(list->Cust(), L"");
    TypeInto(list->Item(), L"");
    Enter(list->Keyword(), L"");
    // Ticking a box queries at once and is remembered.
    Click(list->Owing().GetSafeHwnd());
    EXPECT_EQ(boxOwing, Column(list->List(), CCustNewCardList::COL_ID));
    // Unticked before the other box is ticked, so each filter is seen alone and the remembered
    // pair is 0|1.
    Click(list->Owing().GetSafeHwnd());
    Click(list->Valid().GetSafeHwnd());
    EXPECT_EQ(2, list->List().GetItemCount());
    EXPECT_EQ(-1, RowOf(*list, sameName)) << "its uses are consumed";
    EXPECT_EQ(CString(L"0|1"), CUtil::GetVelClientINIVal(L"CUSTNEWCARDLIST", L"CHECKOWE", L"") + L"|" +
                                   CUtil::GetVelClientINIVal(L"CUSTNEWCARDLIST", L"CHECKLIMIT", L""));
    list->DestroyWindow();
    Pump();
    list = OpenList();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(CString(L"0|1"), CString(list->Owing().GetCheck() ? L"1" : L"0") + L"|" + (list->Valid().GetCheck() ? L"1" : L"0"));
    // A fresh window with the remembered box still ticked must filter as before: two cards again,
    // without the consumed one.
    Click(list->GetDlgItem(CCustNewCardList::IDC_QUERY)->GetSafeHwnd());
    EXPECT_EQ(2, list->List().GetItemCount());
}

// "收款" on a paid card is refused; "删除" needs the right and the answer,
// then gives the box back, reverses the money and sends the delete.
TEST_F(CustNewCardTest, TheRowLinksRefuseAPaidCardAndDeleteWithTheRightAndTheAnswer)
{
    const CString paid = AddCard(1, L"张三", L"SV2", L"", L"10", L"500", L"500");
    // A box of 400 with 100 paid to the bank account: 300 owed, one box out of stock and the
    // account at 200. The delete has to undo each of these.
    const CString box = AddCard(0, L"张三", L"P1", L"I1", L"5", L"400", L"100", L"银行");
    ASSERT_TRUE(vel::db::InTransaction(
        [&] { return CCustomerBLL().SaveBillScore(L"张三", Scalar(L"SELECT BillCode FROM T_CustSerCard WHERE CSCID='" + box + L"'"), 3, L"", 400, 0) != FALSE; }));
    for (const std::string& f : Files()) std::filesystem::remove(Path(("CSDataUp/" + f).c_str()));
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    Click(list->GetDlgItem(CCustNewCardList::IDC_QUERY)->GetSafeHwnd());
    // This card was paid in full, so the link must refuse before any receipt dialog opens; none is
    // queued here.
    ClickCell(list->List(), RowOf(*list, paid), CCustNewCardList::COL_RECEIVE);
    EXPECT_EQ(CString(L"当前单据客户欠款为零，不能收款！"), ToolTipText());

    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    ClickCell(list->List(), RowOf(*list, box), CCustNewCardList::COL_DELETE);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    SetValue(L"_ISADMIN", L"1");
    m_answers->ShowMessageBox(2);
    ClickCell(list->List(), RowOf(*list, box), CCustNewCardList::COL_DELETE);
    EXPECT_EQ(CString(L"确认删除开卡记录？"), m_answers->MessageTexts().back());
    // Cancelling the question keeps the card, so the same link can be used once more with the
    // other answer.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_CustSerCard WHERE CSCID='" + box + L"'"));
    m_answers->ShowMessageBox(1);
    ClickCell(list->List(), RowOf(*list, box), CCustNewCardList::COL_DELETE);
    EXPECT_EQ(CString(L"删除开卡记录成功！"), ToolTipText());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_CustSerCard WHERE CSCID='" + box + L"'"));
    EXPECT_EQ(CString(L"2/2"), Stock());
    // The opening 100 leaves the account again, from 200 back to 100, and the customer's debt of
    // 300 falls to 0.
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=2"));
    EXPECT_DOUBLE_EQ(0, Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"));
    // Once the card is gone Points(box) finds no bill code and gives 0 by itself. The added count
    // therefore looks for point rows whose card no longer exists.
    EXPECT_DOUBLE_EQ(0, Points(box) + Num(L"SELECT COUNT(*) FROM T_VipMemberScore WHERE ScoreType=3 AND ScoreBillCode NOT IN "
                                          L"(SELECT BillCode FROM T_CustSerCard)"));
    EXPECT_EQ(-1, RowOf(*list, box));
    const Json::Value gone = Packet("");
    EXPECT_EQ("D", gone["AUD"].asString());
    EXPECT_EQ("SERCARD", gone["DataType"].asString());
}

// A failed card delete says so and keeps the card.
TEST_F(CustNewCardTest, AFailedCardDeleteSaysSoAndKeepsTheCard)
{
    const CString box = AddCard(0, L"张三", L"P1", L"I1", L"5", L"400", L"100");
    // The trigger stops the delete of the card row, so stock and debt that belong to it must not
    // be given back either.
    Exec(L"CREATE TRIGGER NoDelete BEFORE DELETE ON T_CustSerCard BEGIN SELECT RAISE(ABORT,'disk'); END");
    for (const std::string& f : Files()) std::filesystem::remove(Path(("CSDataUp/" + f).c_str()));
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    Click(list->GetDlgItem(CCustNewCardList::IDC_QUERY)->GetSafeHwnd());
    m_answers->ShowMessageBox(1);
    ClickCell(list->List(), RowOf(*list, box), CCustNewCardList::COL_DELETE);
    EXPECT_EQ(CString(L"删除开卡记录失败！"), ToolTipText());
    EXPECT_EQ(CString(L"1/1"), Stock());
    // The debt stays at 400 - 100 = 300, and the box stays out of stock.
    EXPECT_DOUBLE_EQ(300, Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"));
    EXPECT_TRUE(Files().empty());
}

// The export carries the cards of the filters with their captions; the
// host's list-changed commands reload the selectors.
TEST_F(CustNewCardTest, TheExportCarriesTheCardsAndHostCommandsReloadTheSelectors)
{
    AddCard(1, L"张三", L"SV2", L"", L"10", L"500", L"200");
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    // No query was made on the page, so the export has to fetch the cards itself.
    list->SendMessage(CVelToolBar::MSG_COMMAND, 103, 0);
    ASSERT_EQ(1u, m_exported.size());
    const std::wstring all = ExportedText(3, 13);
    for (const wchar_t* want : {L"客户名称", L"疗程内容", L"已使用次数", L"张三", L"美白疗程", L"十次护理", L"小美"})
        EXPECT_NE(std::wstring::npos, all.find(want)) << CString(want).ToUtf8();
    AddCustomer(L"C3", L"王五");
    // The list was opened before 王五 existed, so the selector can offer that name only after this
    // command has made it reload.
    list->OnHostCommand(105, 0, 0, 0, 0);
    Pick(list->Cust(), L"王五");
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,SalePrice,CurStock,Status,SearchCode) VALUES "
         L"('P2','精华套盒','JH01','111','',90,1,'1','jhtb')");
    Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CurStock,SalePrice,Status) VALUES ('P2','I2',1,90,'1')");
    // The same for products: the new box needs its item row as well as its product row in place
    // before the reload.
    list->OnHostCommand(117, 0, 0, 0, 0);
    Pick(list->Item(), L"精华套盒");
    EXPECT_EQ(CString(L"王五|精华套盒"), Shown(list->Cust()) + L"|" + Shown(list->Item()));
}

} // namespace
} // namespace vel::testing
