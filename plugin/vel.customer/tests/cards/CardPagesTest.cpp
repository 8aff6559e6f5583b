// The pages of the retail card: contacts, the greeting switch, finance,
// price policy, sale history and prescriptions, and the category dialog.
#include "CardTestFixture.h"

#include "cards/CustContanct.h"
#include "cards/CustEditDlg.h"
#include "cards/CustEditFinanceDlg.h"
#include "cards/CustExGlasses.h"
#include "cards/CustPriceConfig.h"
#include "cards/CustSaleHistory.h"
#include "cards/CustVipSet.h"

#include <QImage>

namespace vel::testing {
namespace {

// The pages belong to the card and are reached through it. Each test opens the card, works a page
// by the messages its controls would send, and checks the tip, the list and the database.
class CardPagesTest : public CardWindowTest {
protected:
    // Without a name the card stays on a new, unsaved customer. With one it loads that customer by
    // the command the host would send, the texts travelling as plain pointers. A card that failed
    // to open comes back as null, which callers assert.
    CCustEditDlg* OpenOn(const wchar_t* name, const wchar_t* code)
    {
        auto* card = Open<CCustEditDlg>(L"FKHGLXZ01");
        if (card && name)
            card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"Modify"), reinterpret_cast<INT_PTR>(name),
                                reinterpret_cast<INT_PTR>(code));
        Pump();
        return card;
    }
    CWnd* Item(CWnd* page, UINT id) { return page->GetDlgItem(id); }
};

TEST_F(CardPagesTest, AContactOnAnUnsavedCardSavesTheCardQuietlyFirst)
{
    CCustEditDlg* card = OpenOn(nullptr, nullptr);
    ASSERT_NE(nullptr, card);
    card->Tabs().SetCurrentWnd(L"联系人");
    CCustContanct& page = card->Contacts();
    // Without a customer name nothing is stored.
    Type(Item(&page, CCustContanct::IDC_NAME), L"小李");
    // Adding a contact first tries to save the card. That fails for want of a name, so both the
    // card's own message and the page's tip appear.
    page.SendMessage(WM_COMMAND, CCustContanct::IDC_ADD, 0);
    EXPECT_EQ(CString(L"请输入客户名称！"), PopupText());
    EXPECT_EQ(CString(L"请先保存客户资料！"), Tip());
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Customer"));
    // With one, the card is stored first, without its own message.
    Type(card->GetDlgItem(CCustEditDlg::IDC_NAME), L"新客户甲");
    // The hyphens are there to be dropped: the phone is stored as digits only.
    Type(Item(&page, CCustContanct::IDC_PHONE), L"139-0000-1111");
    page.SendMessage(WM_COMMAND, CCustContanct::IDC_ADD, 0);
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustName='新客户甲'"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Contact WHERE ContactName='小李' AND ContactPhone='13900001111' "
                       L"AND CompanyName='新客户甲'"));
    // One command for two attempts: the refused save sent none, and the quiet one still informed
    // the host.
    EXPECT_EQ(1u, m_host.Of(105).size());
    EXPECT_NE(CString(L"客户资料保存成功"), Tip());
    // The list shows it; the entry row is ready for the next.
    bool listed = false;
    // Looks through all rows, so the position of the new contact does not matter.
    for (int r = 0; r < page.List().GetItemCount(); ++r) listed |= page.List().GetItemText(r, 0) == L"小李";
    EXPECT_TRUE(listed);
    EXPECT_EQ(CString(), vel::cards::DlgText(&page, CCustContanct::IDC_NAME));
    // A fixed size keeps the picture and the pixel check below independent of the initial layout.
    card->MoveWindow(0, 0, 1100, 700);
    Pump();
    Picture(card->GetSafeHwnd(), "customer_card_contacts.png");
    // One row fits: the right edge under it is the list's plain ground, no scroll bar.
    const QImage list = Grab(page.List().GetSafeHwnd());
    // 40 pixels above the bottom lies well below the single row.
    const int y = list.height() - 40;
    // A scroll bar would cover the point 9 pixels from the right edge, and its colour would then
    // differ from the middle of the same line.
    EXPECT_EQ(list.pixel(list.width() - 9, y), list.pixel(list.width() / 2, y));
}

// At the smallest content area of the main window (880 x 620) every control
// of every tab page lies whole inside its page.
TEST_F(CardPagesTest, AtTheSmallestSizeEveryTabPageShowsItsControlsWhole)
{
    AddCustomer(L"C1", L"甲");
    CCustEditDlg* card = OpenOn(L"甲", L"C1");
    ASSERT_NE(nullptr, card);
    card->MoveWindow(0, 0, 850, 465);
    Pump();
    for (int i = 0; i < card->Tabs().GetItemCount(); ++i) {
        const tagSSTabItem& tab = card->Tabs().GetItem(i);
        // Hidden tabs and tabs without a window have nothing to measure.
        if (tab.bHidden || !tab.pWnd) continue;
        card->Tabs().SetCurrentWnd(tab.strName);
        // The page has to be shown and laid out before its controls are measured.
        Pump();
        CRect client;
        tab.pWnd->GetClientRect(&client);
        // Walks the page's direct children only; windows nested inside a control are not measured.
        for (CWnd* child = tab.pWnd->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            if (!child->IsWindowVisible()) continue;
            CRect r;
            child->GetWindowRect(&r);
            // Brings the control into the page's client coordinates, the same as the rectangle it
            // is compared with.
            tab.pWnd->ScreenToClient(&r);
            CString text;
            child->GetWindowText(text);
            // Touching the edge is allowed, as right and bottom of a rectangle lie one past its
            // last pixel.
            EXPECT_LE(r.right, client.right) << tab.strName.ToUtf8() << " " << text.ToUtf8() << " id " << child->GetDlgCtrlID();
            EXPECT_LE(r.bottom, client.bottom) << tab.strName.ToUtf8() << " " << text.ToUtf8() << " id " << child->GetDlgCtrlID();
        }
        Picture(card->GetSafeHwnd(), "customer_card_small_tab" + std::to_string(i) + ".png");
    }
}

TEST_F(CardPagesTest, ContactsAreChangedDeletedAndTheirGreetingSwitched)
{
    AddCustomer(L"C1", L"甲");
    // The two contacts start with opposite greeting switches, and only 老张 lacks a birthday, which
    // the editing step below relies on.
    Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone,ContactBirth,IsSendMsg) "
         L"VALUES ('老张','C1','甲','100',NULL,0),('老王','C1','甲','200','2000-02-02',1)");
    CCustEditDlg* card = OpenOn(L"甲", L"C1");
    ASSERT_NE(nullptr, card);
    CCustContanct& page = card->Contacts();
    ASSERT_EQ(2, page.List().GetItemCount());
    // The list order is not assumed. With exactly two rows, as just asserted, 1 - zhang is the
    // other one.
    int zhang = page.List().GetItemText(0, 0) == L"老张" ? 0 : 1;
    EXPECT_EQ(CString(L"否"), page.List().GetItemText(zhang, CCustContanct::COL_WISH));
    EXPECT_EQ(CString(L"是"), page.List().GetItemText(1 - zhang, CCustContanct::COL_WISH));
    // The switch needs a cloud account: the login is asked for, nothing changes.
    SetValue(L"APPACCOUNT", L"");
    page.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, zhang, CCustContanct::COL_WISH);
    // A result of 0 means the tip begins with this text; whatever follows is left open.
    EXPECT_EQ(0, Tip().Find(L"请先免费注册或登录"));
    // Asserted because back() on an empty vector is undefined.
    ASSERT_FALSE(m_mainRec.messages.empty());
    EXPECT_EQ(5030u, m_mainRec.messages.back().message);
    EXPECT_EQ(102u, m_mainRec.messages.back().wParam);
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Contact WHERE ContactName='老张' AND IsSendMsg=1"));
    // The greeting box is unticked again for the same reason.
    page.WishBox().SetCheck(1);
    // Setting the check by code sends no notification, so the click is reported to the page by
    // hand.
    page.SendMessage(WM_COMMAND, CCustContanct::IDC_WISH, 0);
    EXPECT_EQ(0, page.WishBox().GetCheck());
    SetValue(L"APPACCOUNT", L"shop1");
    page.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, zhang, CCustContanct::COL_WISH);
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Contact WHERE ContactName='老张' AND IsSendMsg=1"));
    // The same row index still holds, so switching the greeting does not reorder the list.
    EXPECT_EQ(CString(L"是"), page.List().GetItemText(zhang, CCustContanct::COL_WISH));
    // Editing a contact without a birthday proposes today; the save changes that row.
    page.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, zhang, CCustContanct::COL_EDIT);
    EXPECT_EQ(CString(L"保存修改"), vel::cards::DlgText(&page, CCustContanct::IDC_ADD));
    // While an id is held, the add button saves to that contact instead of adding one; its changed
    // caption tells the user so.
    EXPECT_FALSE(page.EditedID().IsEmpty());
    Type(Item(&page, CCustContanct::IDC_PHONE), L"010-1");
    page.SendMessage(WM_COMMAND, CCustContanct::IDC_ADD, 0);
    EXPECT_EQ(CString(L"0101"), Scalar(L"SELECT ContactPhone FROM T_Contact WHERE ContactName='老张'"));
    // Only the first ten characters are compared, the date without any time behind it.
    EXPECT_EQ(vel::cards::TodayText(), Scalar(L"SELECT ContactBirth FROM T_Contact WHERE ContactName='老张'").Left(10));
    // Still two contacts, so the save updated the row and inserted none.
    EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_Contact WHERE CompanyCode='C1'"));
    // Delete asks; no keeps it, yes removes it.
    for (int answer : {2, 1}) {
        // The answer is set before the click because the question blocks until it is answered: 2
        // is IDCANCEL, 1 is IDOK.
        m_answers->ShowMessageBox(answer);
        const int row = page.List().GetItemText(0, 0) == L"老王" ? 0 : 1;
        page.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, row, CCustContanct::COL_DELETE);
    }
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Contact WHERE ContactName='老王'"));
    EXPECT_EQ(1, page.List().GetItemCount());
}

TEST_F(CardPagesTest, FinanceStoresTheTaxAsAFractionAndANewCustomerStartsEmpty)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BILLEXTPROPSET", L"1");
    AddCustomer(L"C1", L"甲");
    CCustEditDlg* card = OpenOn(L"甲", L"C1");
    ASSERT_NE(nullptr, card);
    CCustEditFinanceDlg& page = card->FinancePage();
    Type(Item(&page, CCustEditFinanceDlg::IDC_INVOICE), L"甲公司");
    // Typed as a percentage and stored as 29 / 100. In binary, 0.29 * 100 comes out slightly under
    // 29, so a plain cut to an integer on reloading would show 28.
    Type(Item(&page, CCustEditFinanceDlg::IDC_TAX), L"29");
    Type(Item(&page, CCustEditFinanceDlg::IDC_DAYS), L"30");
    page.SendMessage(WM_COMMAND, CCustEditFinanceDlg::IDC_SAVE, 0);
    EXPECT_EQ(CString(L"保存成功！"), Tip());
    EXPECT_DOUBLE_EQ(0.29, Num(L"SELECT TaxRate FROM T_Customer WHERE CustCode='C1'"));
    // No currency was chosen, so the save has to supply the default one.
    EXPECT_EQ(CString(L"人民币"), Scalar(L"SELECT CurName FROM T_Customer WHERE CustCode='C1'"));
    EXPECT_EQ(30, Count(L"SELECT PaymentTime FROM T_Customer WHERE CustCode='C1'"));
    // Shown again as 29.
    page.LoadFinance();
    EXPECT_EQ(CString(L"29"), vel::cards::DlgText(&page, CCustEditFinanceDlg::IDC_TAX));
    // A new customer saved from this card does not take 甲's finance data.
    card->SendMessage(CCustEditDlg::MSG_COMMAND, 101, 0);
    // The page must be empty before the new customer is saved, or that save would carry over the
    // old values.
    EXPECT_EQ(CString(), vel::cards::DlgText(&page, CCustEditFinanceDlg::IDC_INVOICE));
    EXPECT_EQ(CString(L"0"), vel::cards::DlgText(&page, CCustEditFinanceDlg::IDC_TAX));
    Type(card->GetDlgItem(CCustEditDlg::IDC_NAME), L"乙");
    card->SendMessage(CCustEditDlg::MSG_COMMAND, 911, 0);
    // NULL and an empty text are both accepted as having no invoice name.
    EXPECT_EQ(CString(), Scalar(L"SELECT IFNULL(InvoiceName,'') FROM T_Customer WHERE CustName='乙'"));
    EXPECT_DOUBLE_EQ(0, Num(L"SELECT IFNULL(TaxRate,0) FROM T_Customer WHERE CustName='乙'"));
    // Without a customer the page refuses.
    card->SendMessage(CCustEditDlg::MSG_COMMAND, 101, 0);
    page.SendMessage(WM_COMMAND, CCustEditFinanceDlg::IDC_SAVE, 0);
    EXPECT_EQ(CString(L"请先保存客户资料！"), Tip());
}

TEST_F(CardPagesTest, ThePricePolicyIsStoredAtEachChange)
{
    AddCustomer(L"C1", L"甲");
    // The customer exists but is not loaded yet, so the first click finds a card without one.
    CCustEditDlg* card = OpenOn(nullptr, nullptr);
    ASSERT_NE(nullptr, card);
    CCustPriceConfig& page = card->PricePage();
    // Not stored while the customer is not.
    page.SendMessage(WM_COMMAND, CCustPriceConfig::IDC_LAST, 0);
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_CustomerPriceSet"));
    // Loads the customer into the card already open, which gives the same page something to store
    // for.
    card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"Modify"), reinterpret_cast<INT_PTR>(L"甲"),
                        reinterpret_cast<INT_PTR>(L"C1"));
    // A null typed text means the discount is left alone, to see what the radio button itself
    // makes of it.
    struct Step {
        UINT radio;
        const wchar_t* typed;
        int priceSet;
        double rate;
        const wchar_t* shown;
    };
    // The fixed discount of 85 is stored as 0.85. The two steps after it must put the rate back to
    // 1.00, shown as 100.00, so the 85 may not linger.
    const Step steps[] = {{CCustPriceConfig::IDC_FIXED, L"85", 3, 0.85, L"85"},
                          {CCustPriceConfig::IDC_QUOTE, nullptr, 4, 1.00, L"100.00"},
                          {CCustPriceConfig::IDC_LAST, nullptr, 2, 1.00, L"100.00"}};
    for (const Step& s : steps) {
        page.CheckDlgButton(s.radio, 1);
        // CheckDlgButton only changes the mark; the page learns of the choice through this
        // command.
        page.SendMessage(WM_COMMAND, s.radio, 0);
        if (s.typed) Type(&page.Discount(), s.typed);
        // One row per customer: each change overwrites the policy instead of adding to it.
        EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_CustomerPriceSet WHERE CompanyCode='C1'"));
        EXPECT_EQ(s.priceSet, Count(L"SELECT PriceSet FROM T_CustomerPriceSet WHERE CompanyCode='C1'"));
        EXPECT_DOUBLE_EQ(s.rate, Num(L"SELECT DiscountRate FROM T_CustomerPriceSet WHERE CompanyCode='C1'"));
        EXPECT_EQ(CString(s.shown), page.Discount().GetWindowStr());
        // The discount can be edited only under the fixed policy. Comparing with FALSE turns the
        // BOOL into a bool, so the two sides match.
        EXPECT_EQ(s.radio == CCustPriceConfig::IDC_FIXED, page.Discount().IsWindowEnabled() != FALSE);
    }
    // The wholesale pick is stored too, and a reload shows what is stored.
    page.SaleType().SetSelItemByVal(L"批发客户", 0);
    // Choosing by code does not count as a pick by the user, so the message is sent by hand with
    // the selector's id.
    page.SendMessage(CVelSelectWnd::MSG_PICK, 0, CCustPriceConfig::IDC_SALETYPE);
    EXPECT_EQ(2, Count(L"SELECT CompanySaleType FROM T_CustomerPriceSet WHERE CompanyCode='C1'"));
    page.LoadPriceSet();
    // The sale type was stored without disturbing the policy set by the last step.
    EXPECT_EQ(2, page.PriceSet());
}

TEST_F(CardPagesTest, ASaleBillIsDeletedFromTheHistoryUnlessThePeriodIsLocked)
{
    AddCustomer(L"C1", L"甲");
    const CString today = vel::cards::TodayText();
    // Two bills with one line each, both made at ten o'clock today. Their contents differ in the
    // digit, which the search uses.
    for (int id : {1, 2}) {
        CString sql;
        sql.Format(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,CreateDate,OweAmount) "
                   L"VALUES (%d,'XS%d','%s','C1','甲',0,'%s 10:00:00',0)", id, id, today.GetString(), today.GetString());
        Exec(sql);
        sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,SaleDate,SaleContent,SaleCount,SaleAmount,CompanyCode,"
                   L"CompanyName,SaleCode) VALUES (%d,'XS%d','%s','货%d',1,10,'C1','甲','P1')", id, id, today.GetString(), id);
        Exec(sql);
    }
    CCustEditDlg* card = OpenOn(L"甲", L"C1");
    ASSERT_NE(nullptr, card);
    CCustSaleHistory& page = card->SalePage();
    ASSERT_EQ(2, page.List().GetItemCount());
    // The search narrows the lines.
    Type(Item(&page, CCustSaleHistory::IDC_SEARCH), L"货2");
    page.SendMessage(WM_COMMAND, CCustSaleHistory::IDC_QUERY, 0);
    ASSERT_EQ(1, page.List().GetItemCount());
    Type(Item(&page, CCustSaleHistory::IDC_SEARCH), L"");
    // With the search empty again, both bills are back for the steps below.
    page.OnQuery();
    // "查看" opens the sale bill with its id.
    page.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CCustSaleHistory::COL_VIEW);
    ASSERT_EQ(1u, m_host.Of(101).size());
    EXPECT_EQ(L"FKHXSD02", m_host.Of(101)[0].texts[0]);
    // Compared with the id shown in the row, so it does not matter which of the two bills comes
    // first.
    EXPECT_EQ(std::wstring(page.List().GetItemText(0, CCustSaleHistory::COL_ID).GetString()), m_host.Of(101)[0].texts[1]);
    // A lock after the bills refuses the delete and keeps everything.
    CString lock;
    // The lock ends at 23:59:59 today, later than both bills, so they fall into the closed period.
    lock.Format(L"INSERT INTO T_MonthBalance(BalID,BillType,BalDate) VALUES ('L1',1,'%s 23:59:59')", today.GetString());
    Exec(lock);
    // The question is answered with yes here too, so the refusal comes from the lock and not from
    // the user.
    m_answers->ShowMessageBox(1);
    page.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CCustSaleHistory::COL_DELETE);
    EXPECT_EQ(CString(L"删除销售记录失败！"), Tip());
    EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_Sale"));
    EXPECT_EQ(2, page.List().GetItemCount());
    Exec(L"DELETE FROM T_MonthBalance");
    m_answers->ShowMessageBox(1);
    page.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CCustSaleHistory::COL_DELETE);
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Sale"));
    // The bill's line goes together with the bill: one of each is left.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_SaleList"));
    EXPECT_EQ(1, page.List().GetItemCount());
    // "记销售" asks the card to open a sale bill for the customer.
    page.SendMessage(WM_COMMAND, CCustSaleHistory::IDC_NEWSALE, 0);
    EXPECT_EQ(L"甲", m_host.Of(101).back().texts[1]);
}

TEST_F(CardPagesTest, PrescriptionSetsPageNewestFirstAndKeepQuotesReadable)
{
    SetValue(L"_VELSOFTVER", L"EYE");
    AddCustomer(L"C1", L"甲");
    CCustEditDlg* card = OpenOn(L"甲", L"C1");
    ASSERT_NE(nullptr, card);
    CCustExGlasses& page = card->GlassesPage();
    EXPECT_EQ(CString(L"第0条/共0条"), page.PositionText());
    // With no sets the position is at both ends at once, so either direction only gives its tip.
    page.OnPrev();
    EXPECT_EQ(CString(L"已经是第一条！"), Tip());
    page.OnNext();
    EXPECT_EQ(CString(L"已经是最后一条！"), Tip());
    page.SendMessage(WM_COMMAND, CCustExGlasses::IDC_SAVE, 0);
    EXPECT_EQ(CString(L"请输入配镜数据！"), Tip());
    // Two sets; the second holds a quote and a backslash, typed with blanks.
    const wchar_t* values[2] = {L"-1.00", L" 2\"5\\x "};
    for (const wchar_t* v : values) {
        page.OnNewSet();
        // Row 3, column 7 is an editable cell, and the click opens the editor over it.
        page.SendMessage(CVelListCtrlBase::MSG_CLICK, 3, 7); // near left ADD
        EXPECT_TRUE(page.CellEdit().IsWindowVisible());
        Type(&page.CellEdit(), v);
        // Saved with the cell editor still open, so the save has to take over the text being
        // edited.
        page.SendMessage(WM_COMMAND, CCustExGlasses::IDC_SAVE, 0);
        EXPECT_EQ(CString(L"保存配镜历史成功！"), Tip());
    }
    // Each set is stored as four rows, including those left blank: 2 * 4 = 8.
    EXPECT_EQ(8, Count(L"SELECT COUNT(1) FROM T_GlassesHistory"));
    EXPECT_EQ(2, page.Count());
    // Positions count from zero with the newest set first, while the text shown counts from one.
    EXPECT_EQ(0, page.Position());
    EXPECT_EQ(CString(L"第1条/共2条"), page.PositionText());
    // Every row has all six keys; the stored text is JSON that reads back.
    const CString info = Scalar(L"SELECT GlassesInfo FROM T_GlassesHistory WHERE GlassesInfoType=4 ORDER BY ID DESC LIMIT 1");
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(info.ToUtf8(), v)) << info.ToUtf8();
    // The blanks around the text are trimmed, while the quote and the backslash survive storing
    // and parsing.
    EXPECT_EQ("2\"5\\x", v["ADD下加光"].asString());
    const CString empty = Scalar(L"SELECT GlassesInfo FROM T_GlassesHistory WHERE GlassesInfoType=1 LIMIT 1");
    // The exact text is compared, so the order of the keys is fixed as well as their presence.
    EXPECT_EQ(CString(L"{\"S 球镜\":\"\",\"C 柱镜\":\"\",\"AX轴位\":\"\",\"PD瞳位\":\"\",\"PH瞳高\":\"\",\"ADD下加光\":\"\"}"), empty);
    EXPECT_EQ(CString(L"2\"5\\x"), page.Grid().GetItemText(3, 7));
    page.OnNext();
    EXPECT_EQ(CString(L"第2条/共2条"), page.PositionText());
    // Next leads to the older set, the one saved first.
    EXPECT_EQ(CString(L"-1.00"), page.Grid().GetItemText(3, 7));
    // A label column hides the cell editor.
    page.SendMessage(CVelListCtrlBase::MSG_CLICK, 0, 1);
    EXPECT_FALSE(page.CellEdit().IsWindowVisible());
}

TEST_F(CardPagesTest, CategoriesAreAddedRenamedAndDeleted)
{
    AddCustomer(L"C1", L"甲", 0, 0, 0, L"普通客户");
    // Type 2 marks the supplier's category. It shares its name with the one added below to show
    // that names need to be unique only within a type.
    Exec(L"INSERT INTO T_VipLevelSet(LevelType,LevelName,SearchCode) VALUES (2,'批发','PF')");
    CCustVipSet dlg(&m_content);
    m_answers->Dialog([&](CDialog*) {
        EXPECT_EQ(CString(L"客户类别设置"), vel::cards::WndText(&dlg));
        // Counted at run time, so the checks below do not depend on how many categories the
        // database starts with.
        const int seeded = dlg.List().GetItemCount();
        dlg.SendMessage(WM_COMMAND, CCustVipSet::IDC_SAVE, 0);
        EXPECT_EQ(CString(L"请输入类别名称！"), Tip());
        // A name a supplier category has is free for customers.
        Type(&dlg.NameEdit(), L"批发");
        dlg.SendMessage(WM_COMMAND, CCustVipSet::IDC_SAVE, 0);
        EXPECT_EQ(CString(L"类别保存成功！"), Tip());
        EXPECT_EQ(seeded + 1, dlg.List().GetItemCount());
        Type(&dlg.NameEdit(), L"批发");
        dlg.SendMessage(WM_COMMAND, CCustVipSet::IDC_SAVE, 0);
        // The same name is refused the second time, because a customer category now has it.
        EXPECT_EQ(CString(L"[批发]已经存在，请重新输入"), Tip());
        // Renaming the seeded one (also to its own name) leaves the customers.
        dlg.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CCustVipSet::COL_EDIT);
        EXPECT_EQ(CString(L"保存类别"), vel::cards::DlgText(&dlg, CCustVipSet::IDC_SAVE));
        Type(&dlg.NameEdit(), L"老客户");
        dlg.SendMessage(WM_COMMAND, CCustVipSet::IDC_SAVE, 0);
        // The caption is back to adding, so the next save would not touch the renamed category.
        EXPECT_EQ(CString(L"新增类别"), vel::cards::DlgText(&dlg, CCustVipSet::IDC_SAVE));
        Picture(dlg.GetSafeHwnd(), "customer_category_dialog.png");
        m_answers->ShowMessageBox(1);
        dlg.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CCustVipSet::COL_DELETE);
        // One category was added and one deleted, which brings the count back to where it began.
        EXPECT_EQ(seeded, dlg.List().GetItemCount());
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // Neither name is left, so the row deleted was the renamed one.
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_VipLevelSet WHERE LevelName IN ('普通客户','老客户')"));
    // The customer keeps the category name as its own text, so neither the renaming nor the
    // deletion reaches it.
    EXPECT_EQ(CString(L"普通客户"), Scalar(L"SELECT VipTypeName FROM T_Customer WHERE CustCode='C1'"));
    // The supplier's and the customer's; the refused duplicate was not stored.
    EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_VipLevelSet WHERE LevelName='批发'"));
}

} // namespace
} // namespace vel::testing
