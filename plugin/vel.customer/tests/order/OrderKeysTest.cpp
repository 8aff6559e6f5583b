// The sale-order editor typed into and clicked as a clerk does, every key on
// the focused native widget: a customer picked from its list, a line made in
// the line editor, quantities moved through with the arrow keys, a line
// deleted by its link, the linked amount fields, the debt link and the host's
// start of an order for a customer.
#include "../salebill/SaleEntryFixture.h"

#include "order/OrderEditDlg.h"

#include <QTest>

#include <tuple>

namespace vel::testing {
namespace {

using namespace vel::order;

class OrderKeysTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        AddCustomer(L"C9", L"张三", 30, 20, 0, L"", L"", L"zs");
        Exec(L"UPDATE T_Customer SET Addr='东街1号' WHERE CustCode='C9'");
        CVelGetSelData::ClearCustList();
    }
    COrderEditDlg& OpenPage()
    {
        m_page = OpenSettled<COrderEditDlg>(L"FKHDD01");
        EXPECT_NE(nullptr, m_page);
        return *m_page;
    }
    static void Keys(const char* text)
    {
        QTest::keyClicks(KeyboardFocus(), text);
        Pump();
    }
    static void Key(Qt::Key k)
    {
        QTest::keyClick(KeyboardFocus(), k);
        Pump();
    }
    // A line typed into the line editor, added with F5.
    void TypeLine(const char* search, const char* count, const char* price)
    {
        CVelBillEditDLg& ed = *m_page->LineEditor();
        ASSERT_TRUE(WaitFocus(ed.Prod().GetEdit()));
        Keys(search);
        ASSERT_TRUE(PumpUntil([&] { return ed.Prod().IsListShown() != 0; }, kEventBoundMs)) << "no list while typing";
        Key(Qt::Key_Down);
        Key(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(WaitForEditorFocus(ed));
        ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
        ::SendMessage(::GetFocus(), EM_SETSEL, 0, -1);
        Keys(count);
        Key(Qt::Key_Tab);
        ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_PRICE)));
        ::SendMessage(::GetFocus(), EM_SETSEL, 0, -1);
        Keys(price);
        Key(Qt::Key_F5);
    }
    POINT CellPoint(int row, int col)
    {
        CRect rc;
        m_page->List().GetSubItemRect(row, col, LVIR_LABEL, rc);
        return POINT{rc.CenterPoint().x, rc.CenterPoint().y};
    }
    COrderEditDlg* m_page = nullptr;
};

TEST_F(OrderKeysTest, AnOrderTypedAndClickedThroughIsWhatTheListHolds)
{
    COrderEditDlg& page = OpenPage();
    // The customer by its search code from the selector's list.
    ASSERT_TRUE(WaitFocus(page.Customer().GetEdit()));
    Keys("zs");
    ASSERT_TRUE(PumpUntil([&] { return page.Customer().IsListShown() != 0; }, kEventBoundMs)) << "no customer list";
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    WaitForPickFocus(page.Customer());
    CString cust;
    page.Customer().GetWindowTextW(cust);
    EXPECT_EQ(CString(L"张三"), cust);
    EXPECT_EQ(CString(L"东街1号"), page.Address().GetWindowStr());
    EXPECT_EQ(CString(L"50.00"), page.LabelText(COrderEditDlg::IDC_DEBT));

    // Enter to the date, Enter there opens a new line in the line editor.
    page.Customer().SetEditFocus();
    ASSERT_TRUE(WaitFocus(page.Customer().GetEdit()));
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFocus(page.Date()));
    Key(Qt::Key_Return);
    ASSERT_TRUE(page.LineEditor()->IsWindowVisible());
    TypeLine("lc", "3", "90");
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"绿茶"), page.List().Cell(0, OC_NAME));
    EXPECT_EQ(CString(L"270.00"), page.Lines().Cell(0, OC_AMOUNT));
    // F5 for the next one.
    KeyPress(page.Date().m_hWnd, VK_F5);
    TypeLine("hc", "2", "50");
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(L"370.00"), page.TotalAmount());
    EXPECT_EQ(CString(L"370.00"), page.Amount(COrderEditDlg::IDC_AMOUNT).GetWindowStr());

    // Quantities typed in place, Down to the next row's.
    page.SendMessage(COrderEditDlg::MSG_CELL_CLICK, 0, OC_SHOWCOUNT);
    ASSERT_TRUE(WaitFocus(page.CellEditor()));
    ::SendMessage(::GetFocus(), EM_SETSEL, 0, -1);
    Keys("4");
    Key(Qt::Key_Down);
    EXPECT_EQ(CString(L"4.00"), page.Lines().Cell(0, OC_SHOWCOUNT));
    EXPECT_EQ(CString(L"360.00"), page.Lines().Cell(0, OC_AMOUNT));
    ASSERT_TRUE(WaitFocus(page.CellEditor())) << "the next row's quantity opens";
    ::SendMessage(::GetFocus(), EM_SETSEL, 0, -1);
    Keys("1");
    Key(Qt::Key_Return);
    EXPECT_FALSE(page.CellEditor().IsWindowVisible());
    EXPECT_EQ(CString(L"50.00"), page.Lines().Cell(1, OC_AMOUNT));
    EXPECT_EQ(CString(L"410.00"), page.TotalAmount());
    EXPECT_EQ(CString(L"5.00"), page.TotalCount());

    // The delete link of the first row, clicked.
    Click(page.List().m_hWnd, CellPoint(0, OC_DELETE));
    Pump();
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"红茶"), page.Lines().Cell(0, OC_NAME));
    EXPECT_EQ(CString(L"1"), page.Lines().Cell(0, OC_NO));
    EXPECT_FALSE(page.AddLineButton().IsWindowVisible());
    Click(page.List().m_hWnd, CellPoint(0, OC_DELETE));
    Pump();
    EXPECT_EQ(0, page.Lines().RowCount());
    EXPECT_TRUE(page.AddLineButton().IsWindowVisible()) << "the empty list offers a line again";

    // The debt link opens the customer's card.
    Click(page.GetDlgItem(COrderEditDlg::IDC_DEBT)->m_hWnd);
    ASSERT_EQ(1u, m_host.Of(101).size());
    EXPECT_EQ(L"FKHGLXZ01", m_host.Of(101)[0].texts[0]);
    EXPECT_EQ(L"Modify", m_host.Of(101)[0].texts[1]);
    EXPECT_EQ(L"张三", m_host.Of(101)[0].texts[2]);
}

// The three linked amounts: the discount (kept out of sight), the amount
// after it and the deposit, by the field typed and left.
TEST_F(OrderKeysTest, TheAmountFieldsFollowEachOther)
{
    struct Case {
        const char* what;
        const wchar_t* line;   // price of one line of 1, nullptr: no line
        UINT field;
        const char* typed;
        const wchar_t* rate, *amount, *deposit;
    };
    const Case cases[] = {
        {"an amount typed without lines", nullptr, COrderEditDlg::IDC_AMOUNT, "80", L"100.000000", L"0.00", L"80.00"},
        {"an amount typed under lines of 200", L"200", COrderEditDlg::IDC_AMOUNT, "150", L"75.000000", L"150.00",
         L"150.00"},
        {"a discount typed under lines of 200", L"200", COrderEditDlg::IDC_RATE, "90", L"90.000000", L"180.00", L"180.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COrderEditDlg& page = OpenPage();
        // The amount field opens with the first new order of the page.
        page.SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
        if (c.line) {
            CString line;
            line.Format(L"[{\"SaleContent\":\"绿茶\",\"ProdID\":\"P1\",\"SaleCount\":\"1\",\"SaleShowCount\":\"1\","
                        L"\"Coffient\":\"1\",\"SaleDiscountPrice\":\"%s\",\"SaleDiscountRate\":\"100\","
                        L"\"SaleAmount\":\"%s\"}]",
                        c.line, c.line);
            page.SendMessage(COrderEditDlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
        }
        CVelNumberEdit& f = page.Amount(c.field);
        ASSERT_TRUE(f.IsWindowEnabled());
        f.SetFocus();
        ASSERT_TRUE(WaitFocus(f));
        ::SendMessage(f.m_hWnd, EM_SETSEL, 0, -1);
        Keys(c.typed);
        page.Remark().SetFocus();
        ASSERT_TRUE(WaitFocus(page.Remark()));
        EXPECT_EQ(CString(c.rate), page.Amount(COrderEditDlg::IDC_RATE).GetWindowStr());
        EXPECT_EQ(CString(c.amount), page.Amount(COrderEditDlg::IDC_AMOUNT).GetWindowStr());
        EXPECT_EQ(CString(c.deposit), page.Amount(COrderEditDlg::IDC_DEPOSIT).GetWindowStr());
        ::DestroyWindow(page.m_hWnd);
        Pump();
    }
}

TEST_F(OrderKeysTest, TheHostStartsAnOrderForACustomerByName)
{
    COrderEditDlg& page = OpenPage();
    page.OnHostCommand(101, reinterpret_cast<INT_PTR>(L"FKHDD01"), reinterpret_cast<INT_PTR>(L"张三"), 0, 0);
    EXPECT_EQ(CString(L"0"), page.OrderID());
    CString cust;
    page.Customer().GetWindowTextW(cust);
    EXPECT_EQ(CString(L"张三"), cust);
    EXPECT_EQ(CString(L"东街1号"), page.Address().GetWindowStr());
    // An address typed first stays.
    page.Address().SetWindowTextW(L"西街2号");
    page.Customer().SetWindowTextW(L"张三");
    page.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"张三"), COrderEditDlg::IDC_CUST);
    EXPECT_EQ(CString(L"西街2号"), page.Address().GetWindowStr());
    // A date before 2000 becomes the first day of 2000.
    page.Date().SetTime(COleDateTime(1999, 12, 31, 0, 0, 0));
    page.SendMessage(CVelDateTime::MSG_CHANGED, 0, 0);
    COleDateTime d;
    page.Date().GetTime(d);
    EXPECT_EQ(2000, d.GetYear());
    EXPECT_EQ(1, d.GetMonth());
    EXPECT_EQ(1, d.GetDay());
    EXPECT_EQ(CString(L"XSDD200001"), page.BillCode().Left(10));
}

TEST_F(OrderKeysTest, RowsAreEditedByDoubleClickAndTheListMenu)
{
    COrderEditDlg& page = OpenPage();
    for (const auto& [name, id, price] : {std::tuple{L"绿茶", L"P1", L"30"}, std::tuple{L"红茶", L"P2", L"40"}}) {
        CString line;
        line.Format(L"[{\"SaleContent\":\"%s\",\"ProdID\":\"%s\",\"SaleCount\":\"1\",\"SaleShowCount\":\"1\","
                    L"\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"Coffient\":\"1\",\"SalePrice\":\"%s\","
                    L"\"SaleShowPrice\":\"%s\",\"SaleDiscountPrice\":\"%s\",\"SaleDiscountRate\":\"100\","
                    L"\"SaleAmount\":\"%s\",\"SKUVal0\":\"%s\"}]",
                    name, id, price, price, price, price, name);
        page.SendMessage(COrderEditDlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
    }
    ASSERT_EQ(2, page.Lines().RowCount());
    HWND list = page.List().m_hWnd;
    // A double click on the name shows the row in the line editor; its change comes back into that row.
    DoubleClick(list, CellPoint(1, OC_NAME));
    ASSERT_TRUE(PumpUntil([&] { return page.LineEditor() && page.LineEditor()->IsWindowVisible(); }, kEventBoundMs));
    CVelBillEditDLg& ed = *page.LineEditor();
    ASSERT_TRUE(ed.IsWindowVisible());
    EXPECT_EQ(0, ed.m_bNewItem);
    EXPECT_EQ(CString(L"红茶"), ed.Prod().GetEdit().GetWindowStr());
    // The clerk clicks into the count of the loaded row.
    ASSERT_NO_FATAL_FAILURE(WaitForEditorFocus(ed));
    Click(ed.Edit(CVelBillEditDLg::IDC_COUNT).m_hWnd);
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
    ::SendMessage(::GetFocus(), EM_SETSEL, 0, -1);
    Keys("5");
    Key(Qt::Key_F5);
    ASSERT_EQ(2, page.Lines().RowCount()) << "the edited row is replaced, not added";
    EXPECT_DOUBLE_EQ(5, std::wcstod(page.Lines().Cell(1, OC_SHOWCOUNT), nullptr));
    EXPECT_EQ(CString(L"200.00"), page.Lines().Cell(1, OC_AMOUNT));
    EXPECT_EQ(CString(L"230.00"), page.TotalAmount());
    // The right-click menu: four entries between separators; clearing a row.
    m_answers->Menu([](HMENU menu, QWidget*) -> UINT {
        std::vector<CString> texts;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            if (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
                texts.emplace_back(L"-");
            } else {
                ::GetMenuString(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
                texts.emplace_back(text);
            }
        }
        const std::vector<CString> want = {L"新增空白行", L"-", L"修改当前行", L"-", L"删除当前行", L"-", L"清空当前行"};
        EXPECT_EQ(want, texts);
        return COrderEditDlg::ID_CLEAR_ROW;
    });
    Click(list, CellPoint(0, OC_NAME), true);
    // The chosen command comes as a posted message.
    Pump();
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(), page.Lines().Cell(0, OC_NAME));
    EXPECT_EQ(CString(L"200.00"), page.TotalAmount());
    EXPECT_EQ(1u, page.Lines().SaveLines().size()) << "a cleared row is not saved";
    // Deleting through the menu renumbers the rows after it.
    m_answers->Menu(COrderEditDlg::ID_DELETE_ROW);
    Click(list, CellPoint(0, OC_NAME), true);
    // The chosen command comes as a posted message.
    Pump();
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"1"), page.List().Cell(0, OC_NO));
    EXPECT_EQ(CString(L"红茶"), page.List().Cell(0, OC_NAME));
}

TEST_F(OrderKeysTest, ACustomersCurrencyIsTakenAndFixed)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"1");
    // The shop's own dollar, not its base currency.
    ASSERT_EQ(L"0", Scalar(L"SELECT IsBase FROM T_Currency WHERE CurName='美元'"));
    const double rate = Num(L"SELECT ExRate FROM T_Currency WHERE CurName='美元'");
    ASSERT_NE(1.0, rate);
    Exec(L"UPDATE T_Customer SET CurID=(SELECT CurID FROM T_Currency WHERE CurName='美元'),CurName='美元' "
         L"WHERE CustCode='C9'");
    COrderEditDlg& page = OpenPage();
    EXPECT_TRUE(page.Currency().IsWindowVisible());
    EXPECT_TRUE(page.Currency().IsWindowEnabled());
    page.Customer().SetWindowTextW(L"张三");
    page.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"张三"), COrderEditDlg::IDC_CUST);
    CString cur;
    page.Currency().GetWindowTextW(cur);
    EXPECT_EQ(CString(L"美元"), cur);
    EXPECT_FALSE(page.Currency().IsWindowEnabled());
    EXPECT_NEAR(rate, std::wcstod(page.LabelText(COrderEditDlg::IDC_EXRATE), nullptr), 1e-6);
    // Choosing it for the clerk does not take the focus away from where the clerk is.
    page.Remark().SetFocus();
    ASSERT_TRUE(WaitFocus(page.Remark()));
    page.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"张三"), COrderEditDlg::IDC_CUST);
    // Every focus timer the choice could start has fired before the focus is looked at.
    ASSERT_TRUE(PumpUntilTimersFired(page.Currency().m_hWnd, {CVelSelectWnd::TIMER_FOCUS}));
    ASSERT_TRUE(PumpUntilTimersFired(page.Customer().m_hWnd, {CVelSelectWnd::TIMER_FOCUS}));
    ASSERT_TRUE(PumpUntilTimersFired(page.m_hWnd, {COrderEditDlg::TIMER_FOCUS}));
    EXPECT_EQ(::GetFocus(), page.Remark().m_hWnd);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0");
}


// The line editor's panel opens over the list, never over the tool bar: a
// new line's panel below the list's top with the negative-count hint above
// its count field clear of 保存, and an edited row's panel right under that
// row.
TEST_F(OrderKeysTest, TheLinePanelAndItsHintLeaveTheToolBarFree)
{
    COrderEditDlg& page = OpenPage();
    for (const wchar_t* name : {L"绿茶", L"红茶"}) {
        CString line;
        line.Format(L"[{\"SaleContent\":\"%s\",\"ProdID\":\"P1\",\"SaleCount\":\"1\",\"SaleShowCount\":\"1\","
                    L"\"Coffient\":\"1\",\"SaleDiscountPrice\":\"30\",\"SaleDiscountRate\":\"100\",\"SaleAmount\":\"30\"}]",
                    name);
        page.SendMessage(COrderEditDlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
    }
    ASSERT_EQ(2, page.Lines().RowCount());
    CRect bar, save, list;
    page.ToolBar().GetWindowRect(&bar);
    page.List().GetWindowRect(&list);
    for (int i = 0; i < page.ToolBar().GetItemCount(); ++i)
        if (page.ToolBar().GetItem(i).nID == CVelToolBar::ID_SAVE) save = page.ToolBar().GetItem(i).rcItem;
    ASSERT_FALSE(save.IsRectEmpty()) << "the tool bar has its 保存";
    save.OffsetRect(bar.TopLeft());
    auto panelRect = [&] {
        CRect rc;
        page.Panel().GetWindowRect(&rc);
        return rc;
    };

    // A new line from the date box, and the hint that comes with it.
    page.Date().SetFocus();
    ASSERT_TRUE(WaitFocus(page.Date()));
    Key(Qt::Key_Return);
    CVelBillEditDLg& ed = *page.LineEditor();
    ASSERT_TRUE(ed.IsWindowVisible());
    ASSERT_TRUE(PumpUntil([&] { return !vel::ui::TimerRunning(ed.m_hWnd, CVelBillEditDLg::TIMER_RETURN_TIP); }, kEventBoundMs));
    CVelPopupTips* tip = CVelPopupTips::GetInstance();
    ASSERT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
    CRect hint, overlap;
    tip->GetWindowRect(&hint);
    GrabStackToPng(page.m_hWnd, {page.Panel().m_hWnd, tip->m_hWnd}, OutputFolder() + "/order_new_line_hint.png");
    EXPECT_FALSE(overlap.IntersectRect(hint, save)) << "the hint covers 保存";
    EXPECT_FALSE(overlap.IntersectRect(panelRect(), bar)) << "the panel covers the tool bar";
    EXPECT_GE(panelRect().top, list.top);
    CVelPopupTips::DestroyInstance();
    Click(page.Panel().m_hWnd, page.Panel().GetCloseRect().CenterPoint());
    ASSERT_TRUE(PumpUntil([&] { return !ed.IsWindowVisible(); }));

    // The second row double-clicked: the panel opens just under it.
    DoubleClick(page.List().m_hWnd, CellPoint(1, OC_NAME));
    ASSERT_TRUE(PumpUntil([&] { return ed.IsWindowVisible() != FALSE; }));
    CRect row;
    page.List().GetItemRect(1, &row, LVIR_BOUNDS);
    page.List().ClientToScreen(&row);
    GrabStackToPng(page.m_hWnd, {page.Panel().m_hWnd}, OutputFolder() + "/order_row_edit_panel.png");
    // The list's frame is a pixel wide.
    EXPECT_NEAR(row.bottom, panelRect().top, 1) << "the panel opens under the row";
    EXPECT_FALSE(overlap.IntersectRect(panelRect(), bar)) << "the panel covers the tool bar";
}

} // namespace
} // namespace vel::testing
