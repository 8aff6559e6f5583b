// The quotation editor driven as a clerk drives it: a customer picked, lines
// from the line-entry control (one with a new product), count and price
// typed in place, a discount, saved, changed and saved again, printed,
// previewed and sent; the refusals of the save and the close question.
#include "QuoteFixture.h"

#include "CustOweMoneySendBillDlg.h"
#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "VelReport.h"

#include <QDir>

#include <cstdio>

namespace vel::testing {
namespace {

using namespace vel::offer;

class QuoteEditorTest : public QuoteTest {
protected:
    // A count or price typed into its cell in place: a click, the figure, Enter.
    void TypeInCell(int row, int col, const wchar_t* text)
    {
        CSaleOfferBill& page = *m_editorPage;
        page.List().EnsureVisible(row, FALSE);
        Pump();
        CRect cell;
        page.List().GetSubItemRect(row, col, LVIR_BOUNDS, cell);
        Click(page.List().m_hWnd, cell.CenterPoint());
        Pump();
        ASSERT_TRUE(page.CellEditor().IsWindowVisible()) << row << "," << col;
        TypeInto(page.CellEditor().m_hWnd, text);
        KeyPress(page.CellEditor().m_hWnd, VK_RETURN);
        Pump();
        EXPECT_FALSE(page.CellEditor().IsWindowVisible());
    }
};

TEST_F(QuoteEditorTest, AQuotationIsEnteredSavedChangedAndSavedAgain)
{
    CSaleOfferBill& page = OpenEditor();
    EXPECT_EQ(CString(L"0"), page.OfferID());
    EXPECT_TRUE(page.AddLineButton().IsWindowVisible());
    const CString startCode = page.BillCode();
    EXPECT_EQ(CString(L"BJD"), startCode.Left(3)) << startCode.ToUtf8();
    EXPECT_EQ(CString(L"No：") + startCode, page.LabelText(CSaleOfferBill::IDC_BILLNO));
    ChooseCustomer(L"张三");
    EXPECT_EQ(CString(L"东街1号"), page.Address().GetWindowStr());
    EXPECT_EQ(CString(L"50.00"), page.LabelText(CSaleOfferBill::IDC_DEBT));

    // A known product through the line-entry panel, its count typed there.
    Click(page.AddLineButton().m_hWnd);
    ASSERT_NO_FATAL_FAILURE(WaitForLineControl());
    ASSERT_TRUE(page.Panel().IsExpanded());
    LineControl().ProductSelector().SetSelItemWithSelOK(L"绿茶", 0);
    Pump();
    EXPECT_EQ(CString(L"100.00"), ControlText(CVelBillEditCtrl::ID_PRICE)) << "nothing quoted before: the list price";
    TypeInto(LineControl().GetDlgItem(CVelBillEditCtrl::ID_COUNT)->m_hWnd, L"2");
    ConfirmLine();
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"绿茶"), page.Lines().Cell(0, QC_NAME));
    EXPECT_EQ(CString(L"P1"), page.Lines().Cell(0, QC_PRODID));
    EXPECT_EQ(CString(L"200.00"), page.Lines().Cell(0, QC_AMOUNT));
    EXPECT_FALSE(page.AddLineButton().IsWindowVisible());

    // A product the shop does not have yet: made with the line, its packet written.
    const int prodPackets = FilesLike("PROD");
    KeyPress(page.m_hWnd, VK_F5);
    ASSERT_NO_FATAL_FAILURE(WaitForLineControl());
    LineControl().ProductSelector().GetEdit().SetWindowTextW(L"新茶");
    // On from the name, as a user tabbing to the prices.
    LineControl().GetDlgItem(CVelBillEditCtrl::ID_REMARK)->SetFocus();
    Pump();
    LineControl().UnitSelector().GetEdit().SetWindowTextW(L"个");
    TypeInto(LineControl().GetDlgItem(CVelBillEditCtrl::ID_PRICE)->m_hWnd, L"30");
    TypeInto(LineControl().GetDlgItem(CVelBillEditCtrl::ID_COUNT)->m_hWnd, L"3");
    m_answers->ShowMessageBox(1); // yes, make it
    ConfirmLine();
    EXPECT_EQ(CString(L"您选择的货品不存在！\r\n\r\n是否新建该货品？"), m_answers->MessageTexts().back());
    ASSERT_EQ(2, page.Lines().RowCount());
    const CString newID = Scalar(L"SELECT ProdID FROM T_Prod WHERE ProdName='新茶'");
    ASSERT_FALSE(newID.IsEmpty());
    EXPECT_EQ(newID, page.Lines().Cell(1, QC_PRODID));
    EXPECT_EQ(CString(L"90.00"), page.Lines().Cell(1, QC_AMOUNT));
    EXPECT_GT(FilesLike("PROD"), prodPackets);
    // The same new product once more is refused by the control; no line is added.
    KeyPress(page.m_hWnd, VK_F5);
    ASSERT_NO_FATAL_FAILURE(WaitForLineControl());
    LineControl().ProductSelector().GetEdit().SetWindowTextW(L"新茶");
    LineControl().UnitSelector().GetEdit().SetWindowTextW(L"个");
    m_answers->ShowMessageBox(1); // asked as a name not picked; then refused
    ConfirmLine();
    EXPECT_EQ(CString(L"该货品已经存在！请修改货品名称、条码或高级属性。"), ToolTipText());
    EXPECT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdName='新茶'"));
    LineControl().SendMessage(WM_COMMAND, IDCANCEL, 0);
    Pump();

    // Count and price typed in place.
    TypeInCell(0, QC_SHOWCOUNT, L"4");
    EXPECT_EQ(CString(L"400.00"), page.Lines().Cell(0, QC_AMOUNT));
    EXPECT_EQ(CString(L"4.00"), page.Lines().Cell(0, QC_COUNT));
    TypeInCell(1, QC_SHOWPRICE, L"35");
    EXPECT_EQ(CString(L"105.00"), page.Lines().Cell(1, QC_AMOUNT));
    EXPECT_EQ(CString(L"505.00"), page.TotalAmount());
    EXPECT_EQ(CString(L"7.00"), page.TotalCount());
    // The discount pair: each follows the other.
    page.Rate().SetFocus();
    TypeInto(page.Rate().m_hWnd, L"90");
    EXPECT_EQ(CString(L"454.50"), page.Amount().GetWindowStr());
    Picture(page.m_hWnd, "quote_editor_lines.png");

    const int offers = FilesLike("SALEOFFER");
    Tool(page, CVelToolBar::ID_SAVE);
    EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
    ASSERT_NE(CString(L"0"), page.OfferID());
    const CString id = page.OfferID();
    EXPECT_EQ(startCode, Offer(L"BillCode"));
    EXPECT_EQ(CString(L"505"), Offer(L"BillAmount"));
    EXPECT_EQ(CString(L"454.5"), Offer(L"DiscountAmount"));
    EXPECT_EQ(CString(L"0.9"), Offer(L"DiscountRate"));
    EXPECT_EQ(CString(L"东街1号"), Offer(L"SendAddr"));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_SaleOfferItem WHERE SaleID=" + id));
    EXPECT_EQ(CString(L"35"), Scalar(L"SELECT ProdShowPrice FROM T_SaleOfferItem WHERE ProdName='新茶'"));
    EXPECT_EQ(1, Count(L"SELECT LastNO FROM T_BillCode WHERE BillType='BJD'")) << "the month's counter moved once";
    EXPECT_EQ(offers + 1, FilesLike("SALEOFFER"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='报价单' AND OperateType='新增' AND OperateRemark='单号" +
                       startCode + L" 金额505.00 折后:454.50'"));
    // Shown as stored.
    EXPECT_EQ(CString(L"No：") + startCode, page.LabelText(CSaleOfferBill::IDC_BILLNO));
    EXPECT_EQ(CString(L"90.000000"), page.Rate().GetWindowStr());
    EXPECT_FALSE(page.IsBillChanged());

    // Changed and saved again: same id and number, the counter stays.
    TypeInCell(1, QC_SHOWCOUNT, L"5");
    EXPECT_TRUE(page.IsBillChanged());
    Tool(page, CVelToolBar::ID_SAVE);
    EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
    EXPECT_EQ(id, page.OfferID());
    EXPECT_EQ(startCode, Offer(L"BillCode"));
    EXPECT_EQ(CString(L"575"), Offer(L"BillAmount"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleOfferMain"));
    EXPECT_EQ(1, Count(L"SELECT LastNO FROM T_BillCode WHERE BillType='BJD'"));
    EXPECT_EQ(offers + 2, FilesLike("SALEOFFER"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='报价单' AND OperateType='修改' AND OperateRemark='单号" +
                       startCode + L" 原金额:505.00 折后:454.50 ，现金额575.00 折后:517.50'"));

    // A later sale line of 张三 is offered the quoted price.
    CString discount;
    EXPECT_EQ(CString(L"35.00"), CCustomerBLL().GetCustProdPrice(L"张三", newID, L"", L"", discount));
    // And so is the next quotation's line.
    Tool(page, 101);
    EXPECT_EQ(CString(L"0"), page.OfferID());
    ChooseCustomer(L"张三");
    KeyPress(page.m_hWnd, VK_F5);
    ASSERT_NO_FATAL_FAILURE(WaitForLineControl());
    LineControl().ProductSelector().SetSelItemWithSelOK(L"新茶", 0);
    Pump();
    EXPECT_EQ(CString(L"35.00"), ControlText(CVelBillEditCtrl::ID_PRICE));
    LineControl().SendMessage(WM_COMMAND, IDCANCEL, 0);
}

TEST_F(QuoteEditorTest, TheEmptyListsButtonTakesTheKeysAndTheFieldInPlaceEmptiesItsCell)
{
    CSaleOfferBill& page = OpenEditor();
    ASSERT_TRUE(page.AddLineButton().IsWindowVisible());
    EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == page.AddLineButton().m_hWnd; }))
        << "an empty quotation gives the keyboard to its add-line button";
    ChooseCustomer(L"张三");
    Click(page.AddLineButton().m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return page.Panel().IsExpanded(); }));
    LineControl().ProductSelector().SetSelItemWithSelOK(L"绿茶", 0);
    Pump();
    TypeInto(LineControl().GetDlgItem(CVelBillEditCtrl::ID_COUNT)->m_hWnd, L"2");
    ConfirmLine();
    ASSERT_EQ(1, page.Lines().RowCount());
    LineControl().SendMessage(WM_COMMAND, IDCANCEL, 0);
    Pump();

    // A click on the count, then on the price: the cell being typed in is
    // empty under the field, the one left shows its value again.
    const struct { int col; const wchar_t* value; } cells[] = {{QC_SHOWCOUNT, L"2.00"}, {QC_SHOWPRICE, L"100.00"}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.col);
        CRect cell;
        page.List().GetSubItemRect(0, c.col, LVIR_BOUNDS, cell);
        Click(page.List().m_hWnd, cell.CenterPoint());
        ASSERT_TRUE(PumpUntil([&] { return page.CellEditor().IsWindowVisible(); }));
        EXPECT_EQ(CString(c.value), page.CellEditor().GetWindowStr());
        EXPECT_EQ(CString(), page.List().GetItemText(0, c.col));
        GrabToPng(page.m_hWnd, OutputFolder() + "/quote_cell_in_place.png");
    }
    EXPECT_EQ(CString(L"2.00"), page.List().GetItemText(0, QC_SHOWCOUNT));
    KeyPress(page.CellEditor().m_hWnd, VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !page.CellEditor().IsWindowVisible(); }));
    EXPECT_EQ(CString(L"100.00"), page.List().GetItemText(0, QC_SHOWPRICE));
    EXPECT_EQ(CString(L"200.00"), page.Lines().Cell(0, QC_AMOUNT));
}

TEST_F(QuoteEditorTest, APurchasePriceIsProposedOnlyToWhoMaySeeIt)
{
    // The purchase price of 绿茶 by its units; the product list itself shows none.
    Exec(L"UPDATE T_MultiUnit SET InPrice=70 WHERE ProdID='P1'");
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "with 9901" : "without 9901");
        if (allowed) Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'9901')");
        CSaleOfferBill& page = OpenEditor();
        KeyPress(page.m_hWnd, VK_F5);
        ASSERT_NO_FATAL_FAILURE(WaitForLineControl());
        LineControl().ProductSelector().SetSelItemWithSelOK(L"绿茶", 0);
        Pump();
        EXPECT_EQ(allowed ? 70.0 : 0.0, std::wcstod(ControlText(CVelBillEditCtrl::ID_INPRICE), nullptr));
        // Without a customer no sale price is proposed: the list price stays.
        EXPECT_EQ(CString(L"100.00"), ControlText(CVelBillEditCtrl::ID_PRICE));
        page.DestroyWindow();
        Pump();
    }
}

TEST_F(QuoteEditorTest, TheSaveRefusesWhatItCannotStore)
{
    CSaleOfferBill& page = OpenEditor();
    auto addLine = [&](const wchar_t* name, const wchar_t* id, const wchar_t* count, const wchar_t* price) {
        CString json;
        json.Format(L"{\"SaleContent\":\"%s\",\"ProdID\":\"%s\",\"ProdItemID\":\"\",\"SaleCount\":\"%s\","
                    L"\"SaleShowCount\":\"%s\",\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"Coffient\":\"1\","
                    L"\"SalePrice\":\"%s\",\"SaleShowPrice\":\"%s\",\"SaleAmount\":\"%.2f\",\"bNewModel\":\"1\"}",
                    name, id, count, count, price, price, std::wcstod(count, nullptr) * std::wcstod(price, nullptr));
        page.SendMessage(CSaleOfferBill::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(json.GetString()));
    };
    // Without lines an amount typed after discount leaves the discount whole.
    page.Amount().SetFocus();
    TypeInto(page.Amount().m_hWnd, L"50");
    EXPECT_EQ(CString(L"100.000000"), page.Rate().GetWindowStr());
    // No customer.
    Tool(page, CVelToolBar::ID_SAVE);
    EXPECT_EQ(CString(L"请输入客户名称！"), PopupText());
    ChooseCustomer(L"张三");
    // No line with a product: an emptied row does not count.
    addLine(L"绿茶", L"P1", L"1", L"10");
    page.List().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    page.SendMessage(WM_COMMAND, CSaleOfferBill::ID_CLEAR_ROW, 0);
    EXPECT_EQ(CString(L"1"), page.Lines().Cell(0, QC_NO)) << "an emptied row keeps its number";
    EXPECT_EQ(CString(L"0.00"), page.TotalAmount());
    Tool(page, CVelToolBar::ID_SAVE);
    EXPECT_EQ(CString(L"请先点“添加行”来增加一行货品明细！"), ToolTipText());
    // A line arriving as new goes after the last row, even after an empty one.
    addLine(L"红茶", L"P2", L"2", L"50");
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(L"红茶"), page.Lines().Cell(1, QC_NAME));
    // A discount of 0 asks; No keeps the quotation unsaved.
    page.Rate().SetWindowTextW(L"0");
    m_answers->ShowMessageBox(2);
    Tool(page, CVelToolBar::ID_SAVE);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleOfferMain"));
    page.Rate().SetWindowTextW(L"100");
    // Dates of a new quotation: seven whole days either way pass, eight ask.
    struct DateCase {
        int days;
        bool asked;
    };
    for (const DateCase& c : {DateCase{7, false}, DateCase{-8, true}, DateCase{8, true}}) {
        SCOPED_TRACE(c.days);
        page.Date().SetTime(COleDateTime::GetCurrentTime() + COleDateTimeSpan(c.days, 0, 0, 0));
        page.SendMessage(CVelDateTime::MSG_CHANGED, 0, 0);
        if (c.asked) m_answers->ShowMessageBox(2);
        const int before = Count(L"SELECT COUNT(*) FROM T_SaleOfferMain");
        EXPECT_EQ(c.asked ? 0 : 1, page.SaveOffer());
        EXPECT_EQ(before + (c.asked ? 0 : 1), Count(L"SELECT COUNT(*) FROM T_SaleOfferMain"));
        if (!c.asked) Tool(page, 101), ChooseCustomer(L"张三"), addLine(L"红茶", L"P2", L"2", L"50");
    }
    // A stored quotation is not asked about its date, but needs the right to change it.
    page.Date().SetTime(COleDateTime::GetCurrentTime());
    page.SendMessage(CVelDateTime::MSG_CHANGED, 0, 0);
    Tool(page, 101);
    ChooseCustomer(L"张三");
    addLine(L"红茶", L"P2", L"1", L"50");
    ASSERT_EQ(1, page.SaveOffer());
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    Tool(page, CVelToolBar::ID_SAVE);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'011502')");
    EXPECT_EQ(0, page.SaveOffer());
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText()) << "a change needs 011602";
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'011602')");
    page.Date().SetTime(COleDateTime::GetCurrentTime() + COleDateTimeSpan(20, 0, 0, 0));
    page.SendMessage(CVelDateTime::MSG_CHANGED, 0, 0);
    EXPECT_EQ(1, page.SaveOffer());
}

TEST_F(QuoteEditorTest, MonthsDebtLinkAndTheCloseQuestion)
{
    CSaleOfferBill& page = OpenEditor();
    page.Date().SetTime(COleDateTime(2024, 5, 10, 0, 0, 0));
    page.SendMessage(CVelDateTime::MSG_CHANGED, 0, 0);
    const CString mayCode = page.BillCode();
    ChooseCustomer(L"张三");
    CString json = L"{\"SaleContent\":\"绿茶\",\"ProdID\":\"P1\",\"SaleShowCount\":\"1\",\"SaleCount\":\"1\","
                   L"\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"SaleShowPrice\":\"10\",\"SalePrice\":\"10\","
                   L"\"SaleAmount\":\"10\"}";
    page.SendMessage(CSaleOfferBill::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(json.GetString()));
    m_answers->ShowMessageBox(1);
    ASSERT_EQ(1, page.SaveOffer());
    EXPECT_EQ(mayCode, page.BillCode());
    // Within the month the number stays; another month draws one; back home gives its own again.
    struct MonthCase {
        int month, day;
        bool own;
    };
    CString juneCode;
    for (const MonthCase& c : {MonthCase{5, 20, true}, MonthCase{6, 2, false}, MonthCase{5, 3, true}}) {
        page.Date().SetTime(COleDateTime(2024, c.month, c.day, 0, 0, 0));
        page.SendMessage(CVelDateTime::MSG_CHANGED, 0, 0);
        if (c.own) EXPECT_EQ(mayCode, page.BillCode()) << c.month << "-" << c.day;
        else juneCode = page.BillCode();
    }
    EXPECT_NE(-1, juneCode.Find(L"202406")) << juneCode.ToUtf8();
    // Dates outside the kept range.
    page.Date().SetTime(COleDateTime(1999, 3, 1, 0, 0, 0));
    page.SendMessage(CVelDateTime::MSG_CHANGED, 0, 0);
    COleDateTime t;
    page.Date().GetTime(t);
    EXPECT_EQ(2000, t.GetYear());

    // The debt link opens the customer card, but not for the default customer.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(CSaleOfferBill::IDC_DEBT, STN_CLICKED), 0);
    ASSERT_EQ(1u, m_host.Of(101).size());
    EXPECT_EQ(L"FKHGLXZ01", m_host.Of(101)[0].texts[0]);
    EXPECT_EQ(L"张三", m_host.Of(101)[0].texts[2]);
    page.Customer().SetWindowTextW(L"默认客户");
    page.SendMessage(WM_COMMAND, MAKEWPARAM(CSaleOfferBill::IDC_DEBT, STN_CLICKED), 0);
    EXPECT_EQ(CString(L"系统默认客户不能修改！"), ToolTipText());
    EXPECT_EQ(1u, m_host.Of(101).size());
    page.Customer().SetWindowTextW(L"张三");

    // Closing: a changed quotation asks; No lets it close unsaved.
    page.Remark().SetWindowTextW(L"改过");
    m_answers->ShowMessageBox(2);
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    // Yes saves it and lets it close.
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(CString(L"改过"), Offer(L"Remark"));
    EXPECT_FALSE(page.IsBillChanged());
    // A new quotation whose only row has no product never asks.
    Tool(page, 101);
    page.SendMessage(CSaleOfferBill::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(json.GetString()));
    page.List().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    page.SendMessage(WM_COMMAND, CSaleOfferBill::ID_CLEAR_ROW, 0);
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    // The host opens a stored quotation by its id.
    const CString id = Scalar(L"SELECT SaleID FROM T_SaleOfferMain");
    page.OnHostCommand(101, 0, CCustPluginDlg::Arg(id), 0, 0);
    EXPECT_EQ(id, page.OfferID());
    EXPECT_EQ(CString(L"张三"), page.CustName());
    EXPECT_EQ(1, page.Lines().RowCount());
}

// Print rows that cannot be made print nothing: not the quotation printed
// before (its lines gone), not one the print database refused.
TEST_F(QuoteEditorTest, AQuotationWhosePrintRowsCannotBeMadePrintsNothing)
{
    CSaleOfferBill& page = OpenEditor();
    const CString line = L"{\"SaleContent\":\"绿茶\",\"ProdID\":\"P1\",\"SaleShowCount\":\"2\",\"SaleCount\":\"2\","
                         L"\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"SaleShowPrice\":\"30\",\"SalePrice\":\"30\","
                         L"\"SaleAmount\":\"60\"}";
    auto saveOne = [&] {
        ChooseCustomer(L"张三");
        page.SendMessage(CSaleOfferBill::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
        Tool(page, CVelToolBar::ID_SAVE);
    };
    saveOne();
    ASSERT_NE(CString(L"0"), page.OfferID());
    CopyReport("报价单");
    Tool(page, 200);
    ASSERT_EQ(1u, m_host.Of(114).size());
    Exec(L"DELETE FROM T_SaleOfferItem WHERE SaleID=" + page.OfferID());
    CVelToolTips::DestroyInstance();
    Tool(page, 200);
    EXPECT_EQ(CString(L"生产打印数据失败，请联系客服！"), ToolTipText());
    EXPECT_EQ(1u, m_host.Of(114).size());
    // A second quotation with its lines, refused by the print database.
    Tool(page, 101);
    saveOne();
    ASSERT_NE(CString(L"0"), page.OfferID());
    CPrintDBAdapter::GetInstance()->ExecDML(L"DROP TABLE B_SALEBILL");
    CVelToolTips::DestroyInstance();
    Tool(page, 201);
    EXPECT_EQ(CString(L"生产打印数据失败，请联系客服！"), ToolTipText());
    EXPECT_TRUE(m_host.Of(115).empty());
}

TEST_F(QuoteEditorTest, PrintPreviewAndSend)
{
    CSaleOfferBill& page = OpenEditor();
    ChooseCustomer(L"张三");
    CString json = L"{\"SaleContent\":\"绿茶\",\"ProdID\":\"P1\",\"SaleShowCount\":\"2\",\"SaleCount\":\"2\","
                   L"\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"SaleShowPrice\":\"30\",\"SalePrice\":\"30\","
                   L"\"SaleAmount\":\"60\",\"Remark\":\"<急>\"}";
    page.SendMessage(CSaleOfferBill::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(json.GetString()));
    // Printing and sending a new quotation ask for its save first.
    Tool(page, 200);
    EXPECT_EQ(CString(L"请先保存单据！"), ToolTipText());
    Tool(page, 107);
    EXPECT_EQ(CString(L"请先保存报价单！"), ToolTipText());
    Tool(page, CVelToolBar::ID_SAVE);
    ASSERT_NE(CString(L"0"), page.OfferID());
    EXPECT_EQ(CString(L"报价单"), page.PrintTemplate());
    // The template file missing.
    Tool(page, 201);
    EXPECT_EQ(CString(L"您选择的默认打印模板[报价单]不存在，请重新选择打印模板！"), ToolTipText());
    EXPECT_TRUE(m_host.Of(115).empty());
    CopyReport("报价单");
    Tool(page, 201);
    ASSERT_EQ(1u, m_host.Of(115).size());
    EXPECT_EQ(L"报价单", m_host.Of(115)[0].texts[0]);
    Tool(page, 200);
    ASSERT_EQ(1u, m_host.Of(114).size());
    // A template chosen in the drop-down becomes the default and is previewed;
    // one whose file is missing is refused.
    tagToolBarDropDown choice;
    choice.nItemID = 200;
    choice.strText = L"没有的模板";
    page.SendMessage(CVelToolBar::MSG_COMMAND, 0, reinterpret_cast<LPARAM>(&choice));
    EXPECT_EQ(CString(L"您选择的默认打印模板[没有的模板]不存在，请重新选择打印模板！"), ToolTipText());
    EXPECT_EQ(1u, m_host.Of(115).size());
    choice.strText = L"报价单";
    page.SendMessage(CVelToolBar::MSG_COMMAND, 0, reinterpret_cast<LPARAM>(&choice));
    EXPECT_EQ(2u, m_host.Of(115).size());
    EXPECT_EQ(CString(L"报价单"), CDBAdapter::GetInstance()->GetDefaultReport(L"FKHBJ01"));
    const CString code = page.BillCode();
    for (const wchar_t* op : {L"打印", L"预览"})
        EXPECT_EQ(CString(op) == L"打印" ? 1 : 2, Count(CString(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='报价单' AND OperateType='") + op +
                           L"' AND OperateRemark='单据号：" + code + L"'"));
    // The report engine prints it into a PDF.
    CUtil::SetVelClientINIVal(L"PRINTER", L"报价单", vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", L"报价单_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"报价单_Orientation", L"1");
    ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"报价单", 1);
    const QStringList pdfs = QDir(QString::fromStdString(Path("Print"))).entryList({QStringLiteral("报价单_*.pdf")}, QDir::Files);
    ASSERT_EQ(1, pdfs.size());
    std::string text;
    if (FILE* p = ::popen(("pdftotext -layout '" + Path("Print/" + pdfs[0].toStdString()) + "' -").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
    }
    EXPECT_NE(std::string::npos, text.find(code.ToUtf8())) << text;
    EXPECT_NE(std::string::npos, text.find("绿茶")) << text;
    EXPECT_NE(std::string::npos, text.find("60")) << text;
    CPrintHost::DestroyInstance();

    // Sending needs a cloud account.
    Exec(L"DELETE FROM t_CloudUser");
    Tool(page, 107);
    EXPECT_EQ(CString(L"请先注册或登录Brenmora云帐号！"), ToolTipText());
    Exec(L"INSERT INTO t_CloudUser(UserName,Password,CompanyName,Address,Tel,IsCurrent) "
         L"VALUES ('Shop1','cHc=','好店','西路','8888',1)");
    CString page1;
    m_answers->Dialog([&](CDialog* d) {
        auto* send = dynamic_cast<CCustOweMoneySendBillDlg*>(d);
        ASSERT_NE(nullptr, send);
        EXPECT_EQ(CString(L"dozi"), send->m_strMode);
        EXPECT_EQ(page.OfferID(), send->m_strQuoteID);
        EXPECT_EQ(CString(L"shop1"), send->m_strCloudUser);
        EXPECT_EQ(CString(L"张三"), send->m_strCustName);
        send->OnAttachment();
        page1 = send->m_strPagePath;
        d->EndDialog(IDCANCEL);
    });
    Tool(page, 107);
    ASSERT_FALSE(page1.IsEmpty());
    EXPECT_NE(-1, page1.Find(L"报价单_张三.html")) << page1.ToUtf8();
    const std::wstring html = ReadTextFile(vel::NativePath(page1));
    EXPECT_NE(std::wstring::npos, html.find(L"好店"));
    EXPECT_NE(std::wstring::npos, html.find(L"绿茶"));
    EXPECT_NE(std::wstring::npos, html.find(L"&lt;急&gt;"));
    EXPECT_NE(std::wstring::npos, html.find(L"60.00"));
}

} // namespace
} // namespace vel::testing
