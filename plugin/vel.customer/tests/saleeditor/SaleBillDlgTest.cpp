// The sale-bill editor page driven as a clerk drives it: a bill typed by
// keys, scanned and imported lines, a split over two accounts and a balance
// deduction, saved and checked in the database, edited again, refused when
// locked, handed lines by the host, and the close question.
#include "../salebill/SaleEntryFixture.h"

#include "saleeditor/SaleBillDlg.h"
#include "salebill/CustAccountEditDlg.h"
#include "salebill/SaleBillByProdCodeDlg.h"
#include "salebill/SaleBillImportDlg.h"
#include "salebill/SaleBillOthInfoDlg.h"

#include "OleAuto.h"
#include "SpreadsheetFile.h"

namespace vel::testing {
namespace {

using namespace vel::saleeditor;

class SaleBillDlgTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        vel::office::ResetPrograms();
        Exec(L"UPDATE T_Prod SET ProdCode='6901' WHERE ProdID='P2'");
        AddCustomer(L"C9", L"张三");
        CCustomerBLL bll;
        CString acc;
        ASSERT_TRUE(bll.AddCustBalance(L"张三", L"", acc, L"预存", L"2024-01-01", L"", 100, 0));
        Exec(L"UPDATE T_Customer SET Addr='东街1号' WHERE CustCode='C9'");
        CVelGetSelData::ClearCustList();
    }
    void TearDown() override
    {
        vel::office::ResetPrograms();
        SaleEntryTest::TearDown();
    }
    CSaleBillDlg& OpenPage()
    {
        m_page = Open<CSaleBillDlg>(L"FKHXSD02");
        EXPECT_NE(nullptr, m_page);
        Pump(150);
        return *m_page;
    }
    // Picks a product in the page's line editor by typing its search code.
    void PickInEditor(const std::wstring& search)
    {
        CVelBillEditDLg& ed = *m_page->LineEditor();
        HWND edit = ed.Prod().GetEdit().m_hWnd;
        for (wchar_t c : search) {
            ::SetFocus(edit);
            Pump();
            KeyPress(edit, std::towupper(c));
        }
        ASSERT_TRUE(PumpUntil([&] { return ed.Prod().IsListShown() != 0; }, 5000)) << "no list for the search";
        KeyPress(edit, VK_DOWN);
        KeyPress(edit, VK_RETURN);
    }
    void TypeInto(CWnd& w, const wchar_t* text)
    {
        ::SetFocus(w.m_hWnd);
        ::SendMessage(w.m_hWnd, EM_SETSEL, 0, -1);
        TypeText(w.m_hWnd, text);
    }
    void ChooseCustomer(const wchar_t* name)
    {
        m_page->Customer().SetWindowTextW(name);
        m_page->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(name), CSaleBillDlg::IDC_CUST);
    }
    void Save() { m_page->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0); }
    CString Of(const CString& saleID, const wchar_t* expr)
    {
        return Scalar(CString(L"SELECT ") + expr + L" FROM T_Sale WHERE SaleID=" + saleID);
    }
    CSaleBillDlg* m_page = nullptr;
};

TEST_F(SaleBillDlgTest, ABillTypedByKeysIsSavedWithEverythingItMoves)
{
    CSaleBillDlg& page = OpenPage();
    EXPECT_EQ(CString(L"0"), page.SaleID());
    EXPECT_EQ(CString(L"100.000000"), page.Amount(CSaleBillDlg::IDC_RATE).GetWindowStr());
    ChooseCustomer(L"张三");
    EXPECT_EQ(CString(L"东街1号"), page.Address().GetWindowStr());
    // Customer, Enter to the date, Enter (or F5) to a new line.
    HWND custEdit = page.Customer().GetEdit().m_hWnd;
    ::SetFocus(custEdit);
    KeyPress(custEdit, VK_RETURN);
    ASSERT_TRUE(WaitFocus(page.Date()));
    KeyPress(page.Date().m_hWnd, VK_F5);
    CVelBillEditDLg& ed = *page.LineEditor();
    EXPECT_EQ(1, ed.m_bNewItem);
    PickInEditor(L"lc");
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
    TypeInto(ed.Edit(CVelBillEditDLg::IDC_COUNT), L"3");
    TypeInto(ed.Edit(CVelBillEditDLg::IDC_PRICE), L"90");
    KeyPress(ed.Edit(CVelBillEditDLg::IDC_PRICE).m_hWnd, VK_F5);
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"绿茶"), page.List().Cell(0, COL_NAME));
    EXPECT_EQ(CString(L"270.00"), page.Lines().Cell(0, COL_AMOUNT));

    // F6: a product scanned by its code.
    m_answers->Dialog([](CDialog* d) {
        auto* scan = dynamic_cast<CSaleBillByProdCodeDlg*>(d);
        ASSERT_NE(nullptr, scan);
        scan->CodeEdit().SetWindowTextW(L"6901");
        EXPECT_TRUE(scan->AddScannedCode());
        d->EndDialog(IDCANCEL);
    });
    KeyPress(page.Date().m_hWnd, 0x75);
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(L"红茶"), page.Lines().Cell(1, COL_NAME));
    // F7: the import dialog reads a workbook and sends its lines; the totals
    // follow once at the end.
    const std::string book = Path("lines.xlsx");
    {
        // As a user saves it: the count and price are number cells.
        vel::office::Book b;
        b.sheets.push_back({L"Sheet1", {}});
        auto& cells = b.sheets[0].cells;
        const wchar_t* const titles[] = {L"货品条码", L"货品名称", L"单位", L"数量", L"价格"};
        for (long c = 0; c < 5; ++c) cells[{1, c + 1}] = {vel::office::Cell::Text, 0, titles[c]};
        cells[{2, 1}] = {vel::office::Cell::Text, 0, L"6901"};
        cells[{2, 2}] = {vel::office::Cell::Text, 0, L"红茶"};
        cells[{2, 3}] = {vel::office::Cell::Text, 0, L"个"};
        cells[{2, 4}] = {vel::office::Cell::Number, 2, L""};
        cells[{2, 5}] = {vel::office::Cell::Number, 50, L""};
        std::string error;
        ASSERT_TRUE(vel::office::WriteBook(book, b, vel::office::FormatForName(book), &error)) << error;
    }
    int imported = 0;
    m_answers->ShowMessageBox(1);
    m_answers->Dialog([&](CDialog* d) {
        auto* import = dynamic_cast<CSaleBillImportDlg*>(d);
        ASSERT_NE(nullptr, import);
        ++imported;
        import->FileEdit().SetWindowTextW(CString(book.c_str()));
        Click(d->GetDlgItem(CSaleBillImportDlg::IDC_OK)->m_hWnd);
        EXPECT_EQ(CString(L"3.00"), m_page->Lines().Cell(1, COL_SHOWCOUNT)) << "the line reached the bill";
        EXPECT_EQ(CString(L"320.00"), m_page->TotalAmount()) << "no recalculation while importing";
    });
    KeyPress(page.Date().m_hWnd, 0x76);
    EXPECT_EQ(1, imported);
    ASSERT_EQ(2, page.Lines().RowCount()) << "the imported line merges into the scanned one";
    EXPECT_EQ(CString(L"3.00"), page.Lines().Cell(1, COL_SHOWCOUNT));
    EXPECT_EQ(CString(L"420.00"), page.TotalAmount());
    EXPECT_EQ(CString(L"420.00"), page.Amount(CSaleBillDlg::IDC_DISCAMT).GetWindowStr());
    EXPECT_EQ(CString(L"420.00"), page.Amount(CSaleBillDlg::IDC_RECEIVED).GetWindowStr());

    // 90 percent off the whole bill: 378; 300 received over two accounts,
    // 78 from the prepaid balance of 100.
    TypeInto(page.Amount(CSaleBillDlg::IDC_RATE), L"90");
    EXPECT_EQ(CString(L"378.00"), page.Amount(CSaleBillDlg::IDC_DISCAMT).GetWindowStr());
    TypeInto(page.Amount(CSaleBillDlg::IDC_RECEIVED), L"300");
    CCustAccountEditDlg& split = *page.Splitter();
    Click(page.GetDlgItem(CSaleBillDlg::IDC_ACCBTN)->m_hWnd);
    ASSERT_TRUE(split.IsWindowVisible());
    split.OnCellClick(0, 2);
    TypeInto(split.AmountEdit(), L"200");
    split.OnCellClick(1, 2);
    TypeInto(split.AmountEdit(), L"100");
    split.OnConfirm();
    page.Extension(CSaleBillDlg::IDC_BALBTN).SetItemValue(L"BalAmount", L"78", false);
    page.SendMessage(CSaleBillDlg::MSG_NOTIFY, reinterpret_cast<WPARAM>(L"x"),
                     reinterpret_cast<LPARAM>(page.Extension(CSaleBillDlg::IDC_BALBTN).m_hWnd));
    EXPECT_DOUBLE_EQ(78, page.BalanceDeduct());
    // The other-information button: payment type and logistics kept for the save.
    m_answers->Dialog([&](CDialog* d) {
        auto* info = dynamic_cast<CSaleBillOthInfoDlg*>(d);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(CString(), info->PayEdit().GetWindowStr());
        info->PayEdit().SetWindowTextW(L"转账");
        info->LogisticsEdit().SetWindowTextW(L"顺丰");
        Click(d->GetDlgItem(CSaleBillOthInfoDlg::IDC_SAVE)->m_hWnd);
    });
    Click(page.GetDlgItem(CSaleBillDlg::IDC_INFO)->m_hWnd);
    Picture(page.m_hWnd, "sale_editor_lines.png");

    const CString code = page.BillCode();
    Save();
    EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
    const CString id = page.SaleID();
    ASSERT_NE(CString(L"0"), id);
    EXPECT_EQ(Of(id, L"BillCode||'|'||CompanyName||'|'||BillAmount||'|'||DiscountAmount||'|'||GetAmount||'|'||BalAmount||'|'||"
                     L"OweAmount||'|'||SendAddr"),
              code + L"|张三|420|378|378|78|0|东街1号");
    EXPECT_EQ(Of(id, L"PaymentType||'|'||LogisticsName"), L"转账|顺丰");
    EXPECT_EQ(Scalar(L"SELECT group_concat(SaleContent||':'||SaleShowCount||':'||SaleAmount,',') FROM T_SaleList WHERE SaleID=" + id),
              L"绿茶:3:270,红茶:3:150");
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdID||':'||CurStock,',') FROM T_Prod WHERE ProdID IN ('P1','P2') ORDER BY ProdID"),
              L"P1:7,P2:7");
    EXPECT_EQ(Scalar(L"SELECT group_concat(AccountID||':'||RecAmount,',') FROM (SELECT AccountID,RecAmount FROM T_Receipts "
                     L"WHERE BillCode='" + code + L"' AND BillType=1 AND AccountID>0 ORDER BY AccountID)"),
              L"1:200,2:100");
    EXPECT_EQ(Num(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C9'"), 22);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_BillExtend WHERE BillID='" + code + L"'"), L"1");
    EXPECT_EQ(Scalar(L"SELECT OperateType||'|'||OperateRemark FROM T_Log WHERE FuncName='记销售'"),
              L"新增|单号" + code + L" 金额420.00 折后:378.00 收:300.00");
    EXPECT_FALSE(Files().empty()) << "a data-change packet for the bill";
    // The reload shows the stored bill, unchanged.
    EXPECT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(L"300.00"), page.Amount(CSaleBillDlg::IDC_RECEIVED).GetWindowStr());
    EXPECT_FALSE(page.IsBillModified());
    EXPECT_EQ(2, page.Stamp());
    // A new salesperson or customer alone counts as a change.
    page.Salesman().SetWindowTextW(L"店员");
    EXPECT_TRUE(page.IsBillModified());
    page.Salesman().SetWindowTextW(L"老板");
    EXPECT_FALSE(page.IsBillModified());
    page.Customer().SetWindowTextW(L"李四");
    EXPECT_TRUE(page.IsBillModified());
    page.Customer().SetWindowTextW(L"张三");

    // Edited and saved again: a new key, the same number and file key.
    const CString fileKey = Of(id, L"FileKey");
    const int green = page.Lines().Cell(0, COL_NAME) == L"绿茶" ? 0 : 1;
    page.SendMessage(CSaleBillDlg::MSG_CELL_EDIT, static_cast<WPARAM>(green), COL_SHOWCOUNT);
    ASSERT_TRUE(page.CellEditor().IsWindowVisible());
    TypeInto(page.CellEditor(), L"4");
    KeyPress(page.CellEditor().m_hWnd, VK_RETURN);
    Pump(50);
    EXPECT_EQ(CString(L"4.00"), page.Lines().Cell(green, COL_SHOWCOUNT));
    EXPECT_EQ(CString(L"510.00"), page.TotalAmount());
    EXPECT_TRUE(page.IsBillModified());
    TypeInto(page.Amount(CSaleBillDlg::IDC_RECEIVED), L"381");
    // The stored split no longer adds up: refused until the clerk splits again.
    Save();
    EXPECT_EQ(CString(L"多账户收款金额和实收金额不一致，请修改！"), ToolTipText());
    split.OnCellClick(1, 2);
    split.AmountEdit().SetWindowTextW(L"181");
    split.OnConfirm();
    EXPECT_EQ(CString(L"381.00"), split.AccountTotal());
    Save();
    EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
    const CString id2 = page.SaleID();
    EXPECT_NE(id, id2);
    EXPECT_EQ(Of(id2, L"BillCode||'|'||FileKey||'|'||BillAmount"), code + L"|" + fileKey + L"|510");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='" + code + L"'"), L"1");
    EXPECT_EQ(Scalar(L"SELECT OperateType FROM T_Log WHERE FuncName='记销售' ORDER BY rowid DESC LIMIT 1"), L"修改");
}

TEST_F(SaleBillDlgTest, SaveRefusesInOrderWithEachText)
{
    CSaleBillDlg& page = OpenPage();
    Save();
    EXPECT_EQ(CString(L"请先点“添加行”来增加一行货品销售明细！"), ToolTipText());
    const CString line = L"[{\"SaleContent\":\"绿茶\",\"ProdID\":\"P1\",\"SaleCount\":\"1\",\"SaleShowCount\":\"1\","
                         L"\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"SalePrice\":\"100\",\"SaleShowPrice\":\"100\","
                         L"\"SaleDiscountPrice\":\"100\",\"SaleDiscountRate\":\"100\",\"SaleAmount\":\"100.00\"}]";
    page.SendMessage(CSaleBillDlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
    EXPECT_EQ(CString(L"100.00"), page.Amount(CSaleBillDlg::IDC_RECEIVED).GetWindowStr());
    struct Case {
        const char* what;
        const wchar_t *received, *doses, *cust;
        int answer;             // -1: no question
        const wchar_t* message; // tip, bubble or question
    } cases[] = {
        {"doses 0", L"100", L"0", L"", -1, L"付数必须大于0！"},
        {"owing without a customer", L"99.99", L"1", L"", -1, L"单据有欠款,请输入客户名称！"},
        {"paying more without a customer", L"100.01", L"1", L"", -1, L"单据有欠款,请输入客户名称！"},
        {"overpaid, cancelled", L"150", L"1", L"张三", 2, L"收款总金额[150.00]大于单据金额[100.00]，是否继续？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.Customer().SetWindowTextW(c.cust);
        TypeInto(page.Amount(CSaleBillDlg::IDC_DOSES), c.doses);
        TypeInto(page.Amount(CSaleBillDlg::IDC_RECEIVED), c.received);
        if (c.answer >= 0) m_answers->ShowMessageBox(c.answer);
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        EXPECT_EQ(0, page.SaveBill());
        if (c.answer >= 0) EXPECT_EQ(CString(c.message), m_answers->MessageTexts().back());
        else EXPECT_TRUE(ToolTipText() == c.message || PopupText() == c.message) << ToolTipText() << PopupText();
    }
    // The split must match what was received.
    page.Customer().SetWindowTextW(L"张三");
    TypeInto(page.Amount(CSaleBillDlg::IDC_DOSES), L"1");
    TypeInto(page.Amount(CSaleBillDlg::IDC_RECEIVED), L"100");
    CCustAccountEditDlg& split = *page.Splitter();
    Click(page.GetDlgItem(CSaleBillDlg::IDC_ACCBTN)->m_hWnd);
    split.OnCellClick(0, 2);
    TypeInto(split.AmountEdit(), L"50");
    split.OnCellClick(1, 2);
    TypeInto(split.AmountEdit(), L"40");
    EXPECT_EQ(0, page.SaveBill());
    EXPECT_EQ(CString(L"多账户收款金额和实收金额不一致，请修改！"), ToolTipText());
    // Deducting more than the balance is refused at the received amount.
    page.Splitter()->FillAccounts(L"0", 100);
    page.Extension(CSaleBillDlg::IDC_BALBTN).SetJsonVal(page.GetBalanceDeductJson(), true);
    page.Extension(CSaleBillDlg::IDC_BALBTN).SetItemValue(L"BalAmount", L"100.01", false);
    TypeInto(page.Amount(CSaleBillDlg::IDC_RECEIVED), L"0");
    EXPECT_EQ(0, page.SaveBill());
    EXPECT_EQ(CString(L"扣余额不能大于客户总余额！"), PopupText());
    EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_Sale"));
    EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='记销售'")) << "no log row for a bill not saved";
}

TEST_F(SaleBillDlgTest, AFailingSaveLeavesNoBillAndNoLogRow)
{
    CSaleBillDlg& page = OpenPage();
    ChooseCustomer(L"张三");
    const CString line = L"[{\"SaleContent\":\"绿茶\",\"ProdID\":\"P1\",\"SaleCount\":\"1\",\"SaleShowCount\":\"1\","
                         L"\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"SalePrice\":\"100\",\"SaleShowPrice\":\"100\","
                         L"\"SaleDiscountPrice\":\"100\",\"SaleDiscountRate\":\"100\",\"SaleAmount\":\"100.00\"}]";
    page.SendMessage(CSaleBillDlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
    Exec(L"ALTER TABLE T_BillExtend RENAME TO T_BillExtend_gone");
    EXPECT_EQ(0, page.SaveBill());
    EXPECT_EQ(CString(L"保存销售单失败!"), ToolTipText());
    EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_Sale"));
    EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='记销售'"));
    EXPECT_EQ(Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), 10);
    EXPECT_EQ(CString(L"0"), page.SaleID());
    Exec(L"ALTER TABLE T_BillExtend_gone RENAME TO T_BillExtend");
}

TEST_F(SaleBillDlgTest, LockedBillIsShownLockedAndRefused)
{
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,ClientBillCode,CompanyCode,CompanyName,BillDate,BillAmount,DiscountAmount,"
         L"GetAmount,OweAmount,RecBillGetAmount,Copies,DiscountRate,IsSystem,CreateDate,FileKey) VALUES "
         L"(7,'XS7','XS7','C9','张三','2024-03-05',100,100,100,0,0,1,1,0,'2024-03-05 10:11:12','K7')");
    Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleCount,SaleShowCount,"
         L"SalePrice,SaleShowPrice,SaleDiscountPrice,SaleDiscountRate,SaleAmount,Coefficient,Copies,IsSystem) VALUES "
         L"(7,'XS7','C9','GONE','','旧货',1,1,100,100,100,1,100,1,1,0)");
    Exec(L"INSERT INTO T_MonthBalance(BalDate,BillType,Remark) VALUES ('2024-03-05 10:11:12',1,'')");
    CSaleBillDlg& page = OpenPage();
    page.OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(CString(L"7")));
    ASSERT_EQ(1, page.Lines().RowCount()) << "a line of a product that is gone still loads";
    EXPECT_EQ(CString(L"旧货"), page.Lines().Cell(0, COL_NAME));
    COleDateTime t;
    page.Date().GetTime(t);
    EXPECT_EQ(CString(L"2024-03-05 10:11:12"), t.Format(L"%Y-%m-%d %H:%M:%S"));
    EXPECT_TRUE(page.Locked());
    EXPECT_EQ(CString(L"No：XS7(锁定)"), page.LabelText(CSaleBillDlg::IDC_BILLNO));
    EXPECT_FALSE(page.Amount(CSaleBillDlg::IDC_RATE).IsWindowEnabled());
    Save();
    EXPECT_EQ(CString(L"单据已锁定不能修改!"), ToolTipText());
    EXPECT_EQ(L"7", Scalar(L"SELECT SaleID FROM T_Sale"));
}

TEST_F(SaleBillDlgTest, HostCommandsNavigationDateAndCloseQuestion)
{
    CSaleBillDlg& page = OpenPage();
    // Kind 1: lines handed over as JSON; the customer shows without a look-up.
    const CString arr = L"[{\"SaleContent\":\"绿茶\",\"ProdID\":\"P1\",\"SaleShowCount\":\"2\",\"SaleAmount\":\"200.00\","
                        L"\"SaleDiscountRate\":1,\"CustName\":\"张三\"}]";
    page.OnHostCommand(122, 0, 0, 1, CCustPluginDlg::Arg(arr));
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"张三"), [&] { CString s; page.Customer().GetWindowTextW(s); return s; }());
    EXPECT_EQ(CString(L"200.00"), page.TotalAmount());
    // Kind 6: a purchase bill's lines at the product's sale price, discounted.
    Exec(L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,Remark,SendAddr) VALUES (3,'JH3','2026-01-02','进货备注','仓库')");
    Exec(L"INSERT INTO T_PurchaseList(PurID,CompanyCode,ProdCode,ProdItemID,ProdName,ProdCount,ProdShowCount,Coefficient,ProdDiscountRate,Remark)"
         L" VALUES (3,'S1','P1','','绿茶',2,2,1,0.9,'')");
    page.OnHostCommand(122, 0, 0, 6, CCustPluginDlg::Arg(CString(L"JH3")));
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"原：100.00"), page.Lines().Cell(0, COL_SHOWPRICE));
    EXPECT_EQ(CString(L"折：90.00"), page.Lines().Cell(0, COL_DISCPRICE));
    EXPECT_EQ(CString(L"90.00%"), page.Lines().Cell(0, COL_DISCRATE));
    EXPECT_EQ(CString(L"进货备注"), page.Remark().GetWindowStr());
    EXPECT_EQ(1u, page.Lines().Extras().size());

    // Leaving a changed bill asks; "no" closes, a blank bill closes at once.
    m_answers->ShowMessageBox(2);
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(CString(L"单据是否保存？"), m_answers->MessageTexts().back());
    // "yes" without the privilege keeps the tab open.
    SetValue(L"_ISADMIN", L"0");
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(1, page.OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    SetValue(L"_ISADMIN", L"1");
    page.ToolCommand(101);
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));

    // Navigation: no stored bills.
    EXPECT_EQ(0, page.Navigate(1));
    EXPECT_EQ(CString(L"没有了！"), ToolTipText());
    // Moving the date to another month draws a new number, back brings the old.
    const CString code = page.BillCode();
    COleDateTime now = COleDateTime::GetCurrentTime();
    page.Date().SetTime(now - COleDateTimeSpan(40, 0, 0, 0));
    page.OnBillDateChanged();
    EXPECT_NE(code, page.BillCode());
    page.Date().SetTime(now);
    page.OnBillDateChanged();
    EXPECT_EQ(code, page.BillCode());
    page.Date().SetTime(COleDateTime(1999, 1, 1, 0, 0, 0));
    page.OnBillDateChanged();
    COleDateTime t;
    page.Date().GetTime(t);
    EXPECT_EQ(2000, t.GetYear());
    // Print of a new bill.
    page.ToolCommand(200);
    EXPECT_EQ(CString(L"请先保存单据！"), ToolTipText());
}

} // namespace
} // namespace vel::testing
