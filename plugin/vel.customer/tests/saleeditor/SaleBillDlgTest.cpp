// The sale-bill editor page driven as a clerk drives it: a bill typed by
// keys, scanned and imported lines, a split over two accounts and a balance
// deduction, saved and checked in the database, edited again, refused when
// locked, handed lines by the host, and the close question.
#include "../salebill/SaleEntryFixture.h"
#include "SkinLook.h"

#include "DiskErrorWalk.h"
#include "MainBLLSupport.h"
#include "saleeditor/AddServiceDlg.h"
#include "saleeditor/SaleBillDlg.h"
#include "pos/PosCheckoutSave.h"
#include "salebill/CustAccountEditDlg.h"
#include "salebill/SaleBillByProdCodeDlg.h"
#include "salebill/SaleBillImportDlg.h"
#include "salebill/SaleBillOthInfoDlg.h"

#include "OleAuto.h"
#include <functional>
#include <set>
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
        m_page = OpenSettled<CSaleBillDlg>(L"FKHXSD02");
        EXPECT_NE(nullptr, m_page);
        return *m_page;
    }
    // The page with one line keyed in: two of a new product found by its search code.
    CSaleBillDlg& OpenPageWithALine(const wchar_t* id, const wchar_t* name, const wchar_t* code, double price,
                                    const wchar_t* search)
    {
        AddProd(id, name, code, price, 0, search);
        CVelGetSelData::ClearProdList();
        CSaleBillDlg& page = OpenPage();
        KeyInLine(page, search, L"2");
        EXPECT_EQ(1, page.Lines().RowCount());
        return page;
    }
    // The page at the sizes it has in the smallest main window and in a
    // larger one, each checked in turn.
    static void AtSmallestAndLarger(CSaleBillDlg& page, const std::function<void(CSize)>& check)
    {
        for (const CSize size : {CSize(850, 470), CSize(1100, 700)}) {
            SCOPED_TRACE(size.cx);
            page.MoveWindow(0, 0, size.cx, size.cy);
            Pump();
            check(size);
        }
    }
    // How wide a text is in a window's device context with this font.
    static int TextWidthIn(CWnd& w, CFont& font, const CString& text)
    {
        CClientDC dc(&w);
        CFont* old = dc.SelectObject(&font);
        const int width = dc.GetTextExtent(text).cx;
        dc.SelectObject(old);
        return width;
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
        ASSERT_TRUE(PumpUntil([&] { return ed.Prod().IsListShown() != 0; }, kEventBoundMs)) << "no list for the search";
        KeyPress(edit, VK_DOWN);
        KeyPress(edit, VK_RETURN);
        WaitForPickFocus(ed.Prod());
    }
    // A new line keyed in from the date box: F5, the product by its search
    // code, the count, F5 to hand it to the bill.
    void KeyInLine(CSaleBillDlg& page, const std::wstring& search, const wchar_t* count)
    {
        KeyPress(page.Date().m_hWnd, VK_F5);
        CVelBillEditDLg& ed = *page.LineEditor();
        PickInEditor(search);
        ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
        TypeInto(ed.Edit(CVelBillEditDLg::IDC_COUNT), count);
        KeyPress(ed.Edit(CVelBillEditDLg::IDC_COUNT).m_hWnd, VK_F5);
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
    // A stored bill of one line, as a save leaves it, for the customer 张三.
    void StoreBill(int id, const wchar_t* code, const wchar_t* date, double amount, double get, double bal, double owe,
                   double later)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Sale(SaleID,BillCode,ClientBillCode,CompanyCode,CompanyName,BillDate,BillAmount,"
                   L"DiscountAmount,GetAmount,BalAmount,OweAmount,RecBillGetAmount,Copies,DiscountRate,IsSystem,CreateDate,"
                   L"FileKey) VALUES (%d,'%s','%s','C9','张三','%s',%f,%f,%f,%f,%f,%f,1,1,0,'%s 10:11:12','K%d')",
                   id, code, code, date, amount, amount, get, bal, owe, later, date, id);
        Exec(sql);
        sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleCount,"
                   L"SaleShowCount,SalePrice,SaleShowPrice,SaleDiscountPrice,SaleDiscountRate,SaleAmount,Coefficient,Copies,"
                   L"IsSystem) VALUES (%d,'%s','C9','P1','','绿茶',1,1,%f,%f,%f,1,%f,1,1,0)",
                   id, code, amount, amount, amount, amount);
        Exec(sql);
    }
    // Sends the page a line as the line editor does.
    void SendLine(const wchar_t* name, const wchar_t* prodID, const wchar_t* count, const wchar_t* price)
    {
        CString line;
        line.Format(L"[{\"SaleContent\":\"%s\",\"ProdID\":\"%s\",\"SaleCount\":\"%s\",\"SaleShowCount\":\"%s\","
                    L"\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"SalePrice\":\"%s\",\"SaleShowPrice\":\"%s\","
                    L"\"SaleDiscountPrice\":\"%s\",\"SaleDiscountRate\":\"100\",\"SaleAmount\":\"%.2f\","
                    L"\"SKUVal0\":\"%s\"}]",
                    name, prodID, count, count, price, price, price, std::wcstod(count, nullptr) * std::wcstod(price, nullptr),
                    name);
        m_page->SendMessage(CSaleBillDlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
    }
    // The centre of a row of the page's list, in the list's client co-ordinates.
    POINT RowPoint(int row)
    {
        CRect rc;
        m_page->List().GetItemRect(row, &rc, LVIR_BOUNDS);
        return POINT{rc.left + 60, rc.CenterPoint().y};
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
    ASSERT_TRUE(PumpUntil([&] { return !page.CellEditor().IsWindowVisible(); }, kEventBoundMs));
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

// A product whose name and code hold the selector's separators is picked
// whole: its own name, price and amount reach the line.
// The default account's text shows whole at the page sizes of the smallest
// main window and of a larger one: its button is as wide as the text.
TEST_F(SaleBillDlgTest, TheAccountTextShowsWholeInTheSmallestWindow)
{
    CSaleBillDlg& page = OpenPage();
    CWnd* acc = page.GetDlgItem(CSaleBillDlg::IDC_ACCBTN);
    ASSERT_NE(nullptr, acc);
    const CString text = page.LabelText(CSaleBillDlg::IDC_ACCBTN);
    ASSERT_EQ(0, text.Find(L"收款账户：")) << text.ToUtf8();
    CFont font;
    vel::skin::CreateCaptionFont(font);
    AtSmallestAndLarger(page, [&](CSize size) {
        CRect client;
        acc->GetClientRect(&client);
        EXPECT_LE(TextWidthIn(*acc, font, text), client.Width()) << "the account text is cut";
        // It stays on the bill's sheet.
        CRect box;
        acc->GetWindowRect(&box);
        page.ScreenToClient(&box);
        EXPECT_LE(box.right, size.cx - 65);
        if (size.cx == 850) Picture(page.m_hWnd, "sale_bill_smallest.png");
    });
}

TEST_F(SaleBillDlgTest, AProductWithSeparatorsInItsTextsIsPickedWhole)
{
    CSaleBillDlg& page = OpenPageWithALine(L"P7", L"毛|巾~A", L"MJ|7", 30, L"mj");
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"毛｜巾*A"), page.List().Cell(0, COL_NAME));
    EXPECT_EQ(CString(L"60.00"), page.Lines().Cell(0, COL_AMOUNT));
}

TEST_F(SaleBillDlgTest, ALinesPricesShowWithThePriceDecimals)
{
    CSaleBillDlg& page = OpenPageWithALine(L"P8", L"冰糖", L"BT8", 1.8, L"bt");
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"原：1.80"), page.List().Cell(0, COL_SHOWPRICE));
    EXPECT_EQ(CString(L"折：1.80"), page.List().Cell(0, COL_DISCPRICE));
    EXPECT_EQ(CString(L"3.60"), page.Lines().Cell(0, COL_AMOUNT));
    // A line handed over with its price as typed elsewhere ("2.5") shows it
    // the same way, and keeps its value.
    SendLine(L"红糖", L"P9", L"2", L"2.5");
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(L"原：2.50"), page.List().Cell(1, COL_SHOWPRICE));
    EXPECT_EQ(CString(L"折：2.50"), page.List().Cell(1, COL_DISCPRICE));
    EXPECT_EQ(CString(L"5.00"), page.Lines().Cell(1, COL_AMOUNT));
    Picture(page.m_hWnd, "sale_editor_price_decimals.png");
}

// A line's rate ("100.00%") shows whole at the page sizes of the smallest
// main window and of a larger one; the columns still fit the grid.
TEST_F(SaleBillDlgTest, TheRateShowsWholeInTheSmallestWindow)
{
    CSaleBillDlg& page = OpenPageWithALine(L"P8", L"冰糖", L"BT8", 1.8, L"bt");
    ASSERT_EQ(1, page.Lines().RowCount());
    const CString rate = page.List().Cell(0, COL_DISCRATE);
    ASSERT_EQ(CString(L"100.00%"), rate);
    auto& list = page.List();
    AtSmallestAndLarger(page, [&](CSize size) {
        // Inside the cell's margins of 2 on each side.
        EXPECT_LE(TextWidthIn(list, list.CellFont(), rate) + 4, list.GetColumnWidth(COL_DISCRATE)) << "the rate is cut";
        CRect client;
        list.GetClientRect(&client);
        int sum = 0;
        for (int c = 0; c < COL_COUNT_ALL; ++c) sum += list.GetColumnWidth(c);
        EXPECT_LE(sum, client.Width());
        EXPECT_GT(list.GetColumnWidth(COL_NAME), 100);
        if (size.cx == 850) Picture(page.m_hWnd, "sale_bill_smallest_rate.png");
    });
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

TEST_F(SaleBillDlgTest, ABalanceTheDepositsDoNotHoldIsRefusedWithWhatTheyHold)
{
    // The card says 150 while the deposits booked hold the 100 paid in (a
    // balance written by an older version without its receipt).
    Exec(L"UPDATE T_Customer SET BalanceAmount=150 WHERE CustCode='C9'");
    CSaleBillDlg& page = OpenPage();
    ChooseCustomer(L"张三");
    SendLine(L"绿茶", L"P1", L"1", L"120");
    Pump();
    Click(page.GetDlgItem(CSaleBillDlg::IDC_BALBTN)->GetSafeHwnd());
    Pump();
    CBillExtendWnd& bal = page.Extension(CSaleBillDlg::IDC_BALBTN);
    ASSERT_EQ(CString(L"150.00"), bal.GetItemValue(L"StaticAmount", false));
    bal.SetItemValue(L"BalAmount", L"120", false);
    page.SendMessage(CSaleBillDlg::MSG_NOTIFY, reinterpret_cast<WPARAM>(L""), reinterpret_cast<LPARAM>(bal.m_hWnd));
    Pump();
    ASSERT_EQ(CString(L"0.00"), page.Amount(CSaleBillDlg::IDC_RECEIVED).GetWindowStr());
    CVelToolTips::DestroyInstance();
    Save();
    EXPECT_EQ(CString(L"客户预收款余额不足：只剩100.00元，本单扣余额120.00元，单据未保存！"), ToolTipText());
    Picture(page.m_hWnd, "sale_bill_balance_refused.png");
    EXPECT_EQ(CString(L"0"), page.SaleID());
    EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_Sale"));
    EXPECT_EQ(Num(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C9'"), 150);
    EXPECT_EQ(Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), 10);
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

// The bill or the customer reaches the tab wherever its caller puts it: the
// receivables list's 查单据 and the customer card's 查看 and 记销售 hand it
// second, the merchant card third, the journal fourth.
TEST_F(SaleBillDlgTest, TheRequestedBillOrCustomerIsShownWhereverTheCallerPutsIt)
{
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,ClientBillCode,CompanyCode,CompanyName,BillDate,BillAmount,DiscountAmount,"
         L"GetAmount,OweAmount,RecBillGetAmount,Copies,DiscountRate,IsSystem,CreateDate,FileKey) VALUES "
         L"(7,'XS7','XS7','C9','张三','2024-03-05',100,100,100,0,0,1,1,0,'2024-03-05 10:11:12','K7')");
    Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleCount,SaleShowCount,"
         L"SalePrice,SaleShowPrice,SaleDiscountPrice,SaleDiscountRate,SaleAmount,Coefficient,Copies,IsSystem) VALUES "
         L"(7,'XS7','C9','P1','','绿茶',1,1,100,100,100,1,100,1,1,0)");
    AddCustomer(L"C8", L"李四");
    CVelGetSelData::ClearCustList();
    CSaleBillDlg& page = OpenPage();
    const CString bill = L"7", cust = L"李四";
    using A = CCustPluginDlg;
    struct Case {
        const char* name;
        INT_PTR p2, p3, p4;
        const wchar_t* saleID;
        const wchar_t* customer;
    } cases[] = {
        {"bill second", A::Arg(bill), 0, 0, L"7", L"张三"},
        {"customer second", A::Arg(cust), 0, 0, L"0", L"李四"},
        {"bill fourth", 0, 0, A::Arg(bill), L"7", L"张三"},
        {"customer third", 0, A::Arg(cust), 0, L"0", L"李四"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another bill is shown first: the tab must not keep it.
        page.OnHostCommand(101, 0, 0, 0, A::Arg(CString(L"0")));
        page.OnHostCommand(101, 0, c.p2, c.p3, c.p4);
        EXPECT_EQ(CString(c.saleID), page.SaleID());
        CString shown;
        page.Customer().GetWindowTextW(shown);
        EXPECT_EQ(CString(c.customer), shown);
    }
}

// Print rows that cannot be made print nothing (not the bill staged before):
// the user is told, and the host gets no print request.
TEST_F(SaleBillDlgTest, ABillWhosePrintRowsCannotBeMadePrintsNothing)
{
    CopyReport("销售单");
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,ClientBillCode,CompanyCode,CompanyName,BillDate,BillAmount,DiscountAmount,"
         L"GetAmount,OweAmount,RecBillGetAmount,Copies,DiscountRate,IsSystem,CreateDate,FileKey) VALUES "
         L"(7,'XS7','XS7','C9','张三','2024-03-05',100,100,100,0,0,1,1,0,'2024-03-05 10:11:12','K7'),"
         L"(8,'XS8','XS8','C9','张三','2024-03-06',100,100,100,0,0,1,1,0,'2024-03-06 10:11:12','K8')");
    Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleUnitCode,SaleShowUnitCode,"
         L"SaleContent,SaleCount,SaleShowCount,SalePrice,SaleShowPrice,SaleDiscountPrice,SaleDiscountRate,SaleAmount,"
         L"Coefficient,Copies,IsSystem) VALUES (7,'XS7','C9','P1','','111','111','绿茶',1,1,100,100,100,1,100,1,1,0),"
         L"(8,'XS8','C9','GONE','','111','111','旧货',1,1,100,100,100,1,100,1,1,0)");
    CSaleBillDlg& page = OpenPage();
    page.OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(CString(L"7")));
    ASSERT_EQ(1, page.ToolCommand(200));
    ASSERT_EQ(1u, m_host.Of(114).size());
    page.OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(CString(L"8")));
    EXPECT_EQ(0, page.ToolCommand(200));
    EXPECT_EQ(CString(L"生产打印数据失败，请联系客服！"), ToolTipText());
    EXPECT_EQ(1u, m_host.Of(114).size());
}

// A new bill starts without the payment type and logistics of the bill shown
// before it; a stored bill shows its own.
TEST_F(SaleBillDlgTest, ANewBillStartsWithoutThePreviousBillsPaymentAndLogistics)
{
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,ClientBillCode,CompanyCode,CompanyName,BillDate,BillAmount,DiscountAmount,"
         L"GetAmount,OweAmount,RecBillGetAmount,Copies,DiscountRate,IsSystem,CreateDate,FileKey,PaymentType,LogisticsName)"
         L" VALUES (7,'XS7','XS7','C9','张三','2024-03-05',100,100,100,0,0,1,1,0,'2024-03-05 10:11:12','K7','月结','顺丰')");
    Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleCount,SaleShowCount,"
         L"SalePrice,SaleShowPrice,SaleDiscountPrice,SaleDiscountRate,SaleAmount,Coefficient,Copies,IsSystem) VALUES "
         L"(7,'XS7','C9','P1','','绿茶',1,1,100,100,100,1,100,1,1,0)");
    CSaleBillDlg& page = OpenPage();
    std::vector<CString> seen;
    auto look = [&](CDialog* d) {
        auto* info = dynamic_cast<CSaleBillOthInfoDlg*>(d);
        ASSERT_NE(nullptr, info);
        seen.push_back(info->PayEdit().GetWindowStr() + L"|" + info->LogisticsEdit().GetWindowStr());
        d->EndDialog(IDCANCEL);
    };
    page.OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(CString(L"7")));
    m_answers->Dialog(look);
    Click(page.GetDlgItem(CSaleBillDlg::IDC_INFO)->m_hWnd);
    page.ToolCommand(101); // 新建
    m_answers->Dialog(look);
    Click(page.GetDlgItem(CSaleBillDlg::IDC_INFO)->m_hWnd);
    EXPECT_EQ((std::vector<CString>{L"月结|顺丰", L"|"}), seen);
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
    // Kind 6: a purchase bill's lines at the product's sale price of the
    // line's unit, discounted. The number is taken as it is (quote and all).
    Exec(L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,Remark,SendAddr) VALUES (3,'JH''3','2026-01-02','进货备注','仓库')");
    Exec(L"INSERT INTO T_PurchaseList(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdName,ProdCount,ProdShowCount,"
         L"Coefficient,ProdDiscountRate,Remark,ProdUnitCode,ProdShowUnitCode) VALUES "
         L"(3,'JH''3','S1','P1','','绿茶',2,2,1,0.9,'','111','111'),(3,'JH''3','S1','P1','','绿茶',24,2,12,1,'','111','116')");
    // Without its extension row a purchase bill gives no lines.
    page.OnHostCommand(122, 0, 0, 6, CCustPluginDlg::Arg(CString(L"JH'3")));
    EXPECT_EQ(0, page.Lines().RowCount());
    Exec(L"INSERT INTO T_BillExtend(BillID,CurName,ExRate) VALUES ('JH''3','人民币',1)");
    page.OnHostCommand(122, 0, 0, 6, CCustPluginDlg::Arg(CString(L"JH'3")));
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(L"原：100.00"), page.Lines().Cell(0, COL_SHOWPRICE));
    EXPECT_EQ(CString(L"折：90.00"), page.Lines().Cell(0, COL_DISCPRICE));
    EXPECT_EQ(CString(L"90.00%"), page.Lines().Cell(0, COL_DISCRATE));
    EXPECT_EQ(CString(L"180.00"), page.Lines().Cell(0, COL_AMOUNT));
    // The box of 12 at its own price.
    EXPECT_EQ(CString(L"原：1100.00"), page.Lines().Cell(1, COL_SHOWPRICE));
    EXPECT_EQ(CString(L"100.00"), page.Lines().Cell(1, COL_PRICE));
    EXPECT_EQ(CString(L"2200.00"), page.Lines().Cell(1, COL_AMOUNT));
    EXPECT_EQ(CString(L"2380.00"), page.TotalAmount());
    EXPECT_EQ(CString(L"进货备注"), page.Remark().GetWindowStr());
    EXPECT_EQ(2u, page.Lines().Extras().size());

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

TEST_F(SaleBillDlgTest, ListMenuAddsEditsDeletesAndClearsRows)
{
    CSaleBillDlg& page = OpenPage();
    SendLine(L"绿茶", L"P1", L"1", L"100");
    SendLine(L"红茶", L"P2", L"2", L"50");
    SendLine(L"杂项", L"", L"3", L"10");
    ASSERT_EQ(3, page.Lines().RowCount());
    EXPECT_EQ(CString(L"230.00"), page.TotalAmount());
    HWND list = page.List().m_hWnd;
    // The menu as shown: four items with a separator between each two.
    m_answers->Menu([](HMENU menu, QWidget*) -> UINT {
        std::vector<CString> texts;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            if (state & MF_SEPARATOR) texts.emplace_back(L"-");
            else {
                ::GetMenuString(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
                texts.emplace_back(text);
            }
        }
        const std::vector<CString> want = {L"新增空白行", L"-", L"修改当前行", L"-", L"删除当前行", L"-", L"清空当前行"};
        EXPECT_EQ(want, texts);
        return CSaleBillDlg::ID_DELETE_ROW;
    });
    Click(list, RowPoint(1), true);
    // The chosen command comes as a posted message.
    Pump();
    // The middle row went with its extras; the rows after it are renumbered.
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(L"杂项"), page.Lines().Cell(1, COL_NAME));
    EXPECT_EQ(CString(L"2"), page.List().Cell(1, COL_NO));
    ASSERT_EQ(2u, page.Lines().Extras().size());
    EXPECT_EQ("杂项", page.Lines().Extra(1)["SKUVal0"].asString());
    EXPECT_EQ(CString(L"130.00"), page.TotalAmount());
    // Clearing a row empties its texts and keeps its extras.
    m_answers->Menu(CSaleBillDlg::ID_CLEAR_ROW);
    Click(list, RowPoint(0), true);
    // The chosen command comes as a posted message.
    Pump();
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(), page.List().Cell(0, COL_NAME));
    EXPECT_EQ("绿茶", page.Lines().Extra(0)["SKUVal0"].asString());
    EXPECT_EQ(CString(L"30.00"), page.TotalAmount());
    // Editing a row loads it into the line editor; a new row starts an empty line.
    CVelBillEditDLg& ed = *page.LineEditor();
    m_answers->Menu(CSaleBillDlg::ID_EDIT_ROW);
    Click(list, RowPoint(1), true);
    // The chosen command comes as a posted message.
    Pump();
    EXPECT_EQ(0, ed.m_bNewItem);
    EXPECT_EQ(CString(L"杂项"), ed.Prod().GetEdit().GetWindowStr());
    m_answers->Menu(CSaleBillDlg::ID_ADD_ROW);
    Click(list, RowPoint(1), true);
    // The chosen command comes as a posted message.
    Pump();
    EXPECT_EQ(1, ed.m_bNewItem);
    EXPECT_EQ(CString(), ed.Prod().GetEdit().GetWindowStr());
    // Closing the menu without a choice changes nothing.
    m_answers->Menu(0u);
    Click(list, RowPoint(0), true);
    // The chosen command comes as a posted message.
    Pump();
    EXPECT_EQ(2, page.Lines().RowCount());
}

TEST_F(SaleBillDlgTest, HoveringOpensTheFieldWindowsAndTheAccountSplit)
{
    // One field on each page: a window without fields never shows.
    Exec(L"INSERT INTO T_BillExtendSet(ExtendID,BillType,PageType,Caption,FieldKey,IsShow) VALUES "
         L"('E1','销售单',1,'车牌','Text1',1),('E2','销售单',2,'交货日期','Text2',1),('E3','销售单',3,'运费','Num1',1)");
    CSaleBillDlg& page = OpenPage();
    // Within the offscreen screen (800 x 600), where the pointer finds windows.
    page.MoveWindow(0, 0, 790, 590);
    Pump();
    struct Case {
        UINT button;
        bool opens;
    } cases[] = {{CSaleBillDlg::IDC_TEXTBTN, true}, {CSaleBillDlg::IDC_DATEBTN, true}, {CSaleBillDlg::IDC_FEEBTN, true},
                 {CSaleBillDlg::IDC_BALBTN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        CBillExtendWnd& wnd = page.Extension(c.button);
        wnd.ShowWindow(SW_HIDE);
        CWnd* btn = page.GetDlgItem(c.button);
        ASSERT_NE(nullptr, btn);
        MouseMove(btn->m_hWnd, POINT{4, 4});
        MouseMove(btn->m_hWnd, POINT{6, 5});
        const bool shown = PumpUntil([&] { return wnd.IsWindowVisible() != FALSE; }, c.opens ? 5000 : 600);
        EXPECT_EQ(c.opens, shown);
        // Opened by hovering, the window goes again when the mouse leaves it.
        if (c.opens) EXPECT_EQ(1, wnd.GetLeavHide());
        MouseAway();
    }
    // The account button shows the split above itself (the fee window, over
    // it now, closed first).
    for (UINT id : {CSaleBillDlg::IDC_TEXTBTN, CSaleBillDlg::IDC_DATEBTN, CSaleBillDlg::IDC_FEEBTN})
        page.Extension(id).ShowWindow(SW_HIDE);
    CCustAccountEditDlg& split = *page.Splitter();
    ASSERT_FALSE(split.IsWindowVisible());
    CWnd* acc = page.GetDlgItem(CSaleBillDlg::IDC_ACCBTN);
    MouseMove(acc->m_hWnd, POINT{10, 5});
    MouseMove(acc->m_hWnd, POINT{12, 6});
    ASSERT_TRUE(PumpUntil([&] { return split.IsWindowVisible() != FALSE; }, kEventBoundMs));
    CRect btn, own;
    acc->GetWindowRect(&btn);
    split.GetWindowRect(&own);
    EXPECT_EQ(btn.left, own.left);
    // Placed by its client size: the frame may reach a few pixels further.
    EXPECT_GE(own.bottom, btn.top);
    EXPECT_LE(own.bottom, btn.top + 6);
    // Placed again, it keeps its size.
    const CSize size = own.Size();
    page.SendMessage(WM_COMMAND, CSaleBillDlg::IDC_ACCBTN, 0);
    split.GetWindowRect(&own);
    EXPECT_EQ(size, own.Size());
    MouseAway();
}

TEST_F(SaleBillDlgTest, StampTipShowsTheBillsMoneyUntilTheMouseLeaves)
{
    StoreBill(5, L"XS5", L"2026-01-05", 100, 60, 10, 40, 5);
    CSaleBillDlg& page = OpenPage();
    const CRect stamp = page.StampRect();
    const POINT at{stamp.left + 10, stamp.top + 3};
    ASSERT_EQ(page.m_hWnd, ::ChildWindowFromPoint(page.m_hWnd, at)) << "nothing covers the stamp there";
    // A new bill has no money to tell.
    MouseMove(page.m_hWnd, at);
    EXPECT_FALSE(page.StampTipShown());
    MouseAway();
    page.OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(CString(L"5")));
    ASSERT_EQ(CString(L"5"), page.SaleID());
    EXPECT_EQ(1, page.Stamp());
    MouseMove(page.m_hWnd, POINT{stamp.left - 20, stamp.top + 3});
    EXPECT_FALSE(page.StampTipShown()) << "beside the stamp";
    MouseMove(page.m_hWnd, at);
    ASSERT_TRUE(page.StampTipShown());
    EXPECT_TRUE(PumpUntil([&] { return page.StampTips().IsWindowVisible() != FALSE; }, kEventBoundMs));
    EXPECT_EQ(CString(L" 本次收现款：60.00  | 后续收款：5.00| 单据欠款：40.00"), page.StampTips().GetText());
    // Shown once per stay: moving on over the stamp leaves it as it is.
    page.StampTips().ShowWindow(SW_HIDE);
    MouseMove(page.m_hWnd, POINT{at.x + 5, at.y + 1});
    EXPECT_FALSE(page.StampTips().IsWindowVisible());
    page.StampTips().ShowWindow(SW_SHOWNOACTIVATE);
    // The mouse leaves the page: the tip goes shortly after.
    MouseAway();
    EXPECT_TRUE(PumpUntil([&] { return !page.StampTipShown() && !page.StampTips().IsWindowVisible(); }, kEventBoundMs));
}

// An open tab of a bill owing 40: the debt paid meanwhile in another window,
// the tab shown again stamps it paid and its tip tells the later receipt.
TEST_F(SaleBillDlgTest, ShownAgainASavedBillShowsTheDebtPaidMeanwhile)
{
    StoreBill(5, L"XS5", L"2026-01-05", 100, 60, 0, 40, 0);
    CSaleBillDlg& page = OpenPage();
    page.OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(CString(L"5")));
    ASSERT_EQ(1, page.Stamp());

    page.ShowWindow(SW_HIDE);
    page.SendMessage(WM_PLUGINPAGE_HIDDEN, 0, 0);
    // 收欠款 books the rest against the bill.
    Exec(L"UPDATE T_Sale SET OweAmount=0,RecBillGetAmount=40 WHERE SaleID=5");
    page.ShowWindow(SW_SHOW);
    page.SendMessage(WM_PLUGINPAGE_SHOWN, 0, 0);
    Pump();

    EXPECT_EQ(2, page.Stamp());
    const CRect stamp = page.StampRect();
    MouseAway();
    MouseMove(page.m_hWnd, POINT{stamp.left + 10, stamp.top + 3});
    ASSERT_TRUE(page.StampTipShown());
    EXPECT_EQ(CString(L" 本次收现款：60.00  | 后续收款：40.00| 单据欠款：0.00"), page.StampTips().GetText());
    MouseAway();
}

TEST_F(SaleBillDlgTest, ClinicServicesOfASavedBillAreSettledFromBalanceCardAndCash)
{
    SetValue(L"_VELSOFTVER", L"ZHY");
    StoreBill(6, L"XS6", L"2026-01-06", 80, 80, 0, 0, 0);
    Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,SearchCode,SalePrice,Status) VALUES "
         L"(0,'SV1','','ZJ','针灸','zj',30,0)");
    Exec(L"UPDATE T_Account SET IsPOS=1 WHERE AccID=2");
    CSaleBillDlg& page = OpenPage();
    // Services need a saved bill and at least one dose.
    page.ToolCommand(108);
    EXPECT_EQ(CString(L"请先保存单据！"), ToolTipText());
    page.OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(CString(L"6")));
    TypeInto(page.Amount(CSaleBillDlg::IDC_DOSES), L"0");
    page.ToolCommand(108);
    EXPECT_EQ(CString(L"付数必须大于0！"), ToolTipText());
    TypeInto(page.Amount(CSaleBillDlg::IDC_DOSES), L"2");
    int opened = 0;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CAddServiceDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        ++opened;
        // The medicine: 80 a dose, two doses; the customer's balance of 100.
        EXPECT_EQ(CString(L"160.00"), dlg->Money(CAddServiceDlg::IDC_FEE).GetWindowStr());
        EXPECT_EQ(CString(L"张三余额：100.00元"), dlg->LabelText(CAddServiceDlg::IDC_BALANCE));
        dlg->Service().SetWindowTextW(L"不存在");
        EXPECT_EQ(0, dlg->AddLine());
        EXPECT_EQ(CString(L"请选择服务项目！"), ToolTipText());
        dlg->Service().SetWindowTextW(L"针灸");
        dlg->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"针灸"), CAddServiceDlg::IDC_SERVICE);
        EXPECT_EQ(CString(L"30.00"), dlg->Money(CAddServiceDlg::IDC_PRICE).GetWindowStr());
        TypeInto(dlg->Money(CAddServiceDlg::IDC_COUNT), L"2");
        EXPECT_EQ(CString(L"60.00"), dlg->Money(CAddServiceDlg::IDC_AMOUNT).GetWindowStr());
        KeyPress(dlg->Money(CAddServiceDlg::IDC_COUNT).m_hWnd, VK_RETURN);
        ASSERT_EQ(1, dlg->List().GetItemCount());
        EXPECT_EQ(CString(L"60.00"), dlg->Money(CAddServiceDlg::IDC_OTHER).GetWindowStr());
        EXPECT_EQ(CString(L"220.00"), dlg->Money(CAddServiceDlg::IDC_TOTAL).GetWindowStr());
        struct Pay {
            const wchar_t *stored, *card, *cash, *refusal;
        } refused[] = {{L"100.01", L"0", nullptr, L"客户充值卡余额不足！"},
                       {L"100", L"121", L"0", L"其他方式收款太多！"},
                       {L"100", L"20", L"99.99", L"收现金不足额！"}};
        for (const Pay& p : refused) {
            SCOPED_TRACE(CString(p.refusal).ToUtf8());
            dlg->Money(CAddServiceDlg::IDC_STORED).SetWindowTextW(p.stored);
            dlg->Money(CAddServiceDlg::IDC_CARD).SetWindowTextW(p.card);
            if (p.cash) dlg->Money(CAddServiceDlg::IDC_CASH).SetWindowTextW(p.cash);
            EXPECT_EQ(0, dlg->Settle());
            EXPECT_EQ(CString(p.refusal), ToolTipText());
        }
        // The cash follows what the balance and the card leave; paying 110
        // gives 10 back.
        TypeInto(dlg->Money(CAddServiceDlg::IDC_CARD), L"20");
        EXPECT_EQ(CString(L"100.00"), dlg->Money(CAddServiceDlg::IDC_CASH).GetWindowStr());
        TypeInto(dlg->Money(CAddServiceDlg::IDC_CASH), L"110");
        EXPECT_EQ(CString(L"找零：10.00元"), dlg->LabelText(CAddServiceDlg::IDC_CHANGE));
        Click(dlg->GetDlgItem(CAddServiceDlg::IDC_SETTLE)->m_hWnd);
        EXPECT_EQ(CString(L"结账成功！"), ToolTipText());
        EXPECT_TRUE(dlg->Settled());
        EXPECT_EQ(0, dlg->Settle());
        EXPECT_EQ(CString(L"此单已经结账！"), ToolTipText());
        Picture(d->m_hWnd, "sale_editor_services.png");
        d->EndDialog(IDCANCEL);
    });
    page.ToolCommand(108);
    EXPECT_EQ(1, opened);
    EXPECT_EQ(Scalar(L"SELECT ServiceID||'|'||SaleCount||'|'||Amount||'|'||DiscountPrice||'|'||CustID FROM T_CSRecords "
                     L"WHERE SaleBillCode='XS6'"),
              L"SV1|2|60|30|C9");
    // Cash to the default account, the card to the card account, the rest
    // from the prepaid balance.
    EXPECT_EQ(Scalar(L"SELECT group_concat(AccountID||':'||RecAmount||':'||BalanceAmount,',') FROM (SELECT * FROM T_Receipts "
                     L"WHERE BillCode='XS6' ORDER BY ID)"),
              L"1:100:0,2:20:0,1:100:100");
    EXPECT_EQ(Num(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C9'"), 0);
    EXPECT_EQ(Scalar(L"SELECT BizStatus FROM T_Sale WHERE BillCode='XS6'"), L"已结账");
    // Opened again: the stored line shows and the visit counts as settled.
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CAddServiceDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        ASSERT_EQ(1, dlg->List().GetItemCount());
        EXPECT_EQ(CString(L"针灸"), dlg->List().GetItemText(0, CAddServiceDlg::COL_NAME));
        EXPECT_EQ(CString(L"220.00"), dlg->Money(CAddServiceDlg::IDC_TOTAL).GetWindowStr());
        EXPECT_TRUE(dlg->Settled());
        // Removing the line reopens the settlement.
        dlg->SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CAddServiceDlg::COL_DELETE);
        EXPECT_EQ(0, dlg->List().GetItemCount());
        EXPECT_FALSE(dlg->Settled());
        EXPECT_EQ(CString(L"160.00"), dlg->Money(CAddServiceDlg::IDC_TOTAL).GetWindowStr());
        EXPECT_EQ(0, dlg->Settle());
        EXPECT_EQ(CString(L"请添加服务！"), ToolTipText());
        d->EndDialog(IDCANCEL);
    });
    page.ToolCommand(108);
}

// Settling a visit's services on a failing disk: a settlement that fails
// says so, leaves the services, receipts and the bill's state as they were
// and the connection outside a transaction; the next one goes through.
TEST_F(SaleBillDlgTest, AClinicSettlementThatMeetsADiskErrorIsToldAndLeavesNothing)
{
    SetValue(L"_VELSOFTVER", L"ZHY");
    ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    StoreBill(6, L"XS6", L"2026-01-06", 80, 80, 0, 0, 0);
    Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,SearchCode,SalePrice,Status) VALUES "
         L"(0,'SV1','','ZJ','针灸','zj',30,0)");
    Exec(L"UPDATE T_Account SET IsPOS=1 WHERE AccID=2");
    CSaleBillDlg& page = OpenPage();
    page.OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(CString(L"6")));
    TypeInto(page.Amount(CSaleBillDlg::IDC_DOSES), L"1");
    int failed = -1;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CAddServiceDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        int round = 0;
        DiskErrorWalk walk;
        walk.prepare = [&] {
            // A settled visit is opened again by taking its line off.
            if (dlg->List().GetItemCount() > 0)
                dlg->SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CAddServiceDlg::COL_DELETE);
            dlg->Service().SetWindowTextW(L"针灸");
            dlg->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"针灸"), CAddServiceDlg::IDC_SERVICE);
            TypeInto(dlg->Money(CAddServiceDlg::IDC_COUNT), ++round % 2 ? L"1" : L"2");
            KeyPress(dlg->Money(CAddServiceDlg::IDC_COUNT).m_hWnd, VK_RETURN);
            ASSERT_EQ(1, dlg->List().GetItemCount());
            TypeInto(dlg->Money(CAddServiceDlg::IDC_CARD), L"20");
        };
        walk.save = [&](CString& message) {
            CVelToolTips::DestroyInstance();
            const int settled = dlg->Settle();
            message = ToolTipText();
            // A failure names the step it met.
            static const std::set<CString> steps = {L"删除之前收款记录失败！", L"删除之前服务记录失败！", L"添加服务保存失败！",
                                                    L"收款记录保存失败！", L"单据结账失败！"};
            if (settled != 1) EXPECT_EQ(1u, steps.count(message)) << "told: " << message.ToUtf8();
            return settled == 1;
        };
        walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
        walk.check = [&] {
            EXPECT_FALSE(vel::mainbll::InTransaction()) << "the connection was left inside a transaction";
            EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
            // Settled means services and receipts stored; open means neither.
            const bool settled = Scalar(L"SELECT BizStatus FROM T_Sale WHERE BillCode='XS6'") == L"已结账";
            EXPECT_EQ(settled, Count(L"SELECT COUNT(*) FROM T_CSRecords WHERE SaleBillCode='XS6'") == 1);
            EXPECT_EQ(settled, Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='XS6'") == 2);
        };
        walk.ci = 1;
        walk.ciKinds = 2;
        failed = WalkDiskErrors("clinic settlement", walk);
        d->EndDialog(IDCANCEL);
    });
    page.ToolCommand(108);
    EXPECT_GT(failed, 0);
}

// One 绿茶 at 100, as a bill window hands its lines to the save.
std::vector<CString> GreenTeaLine()
{
    std::vector<CString> line(CCustomerBLL::SALELINE_COUNT_ALL);
    line[CCustomerBLL::SALELINE_NAME] = L"绿茶";
    line[CCustomerBLL::SALELINE_UNIT] = line[CCustomerBLL::SALELINE_SHOWUNIT] = L"个";
    line[CCustomerBLL::SALELINE_COEFFICIENT] = line[CCustomerBLL::SALELINE_COUNT] = L"1";
    line[CCustomerBLL::SALELINE_SHOWCOUNT] = line[CCustomerBLL::SALELINE_COPIES] = L"1";
    line[CCustomerBLL::SALELINE_PRICE] = line[CCustomerBLL::SALELINE_SHOWPRICE] = L"100";
    line[CCustomerBLL::SALELINE_DISCOUNTPRICE] = line[CCustomerBLL::SALELINE_AMOUNT] = L"100";
    line[CCustomerBLL::SALELINE_DISCOUNTRATE] = L"100";
    line[CCustomerBLL::SALELINE_PRODID] = L"P1";
    line[CCustomerBLL::SALELINE_TYPEFLAG] = L"0";
    return line;
}

// A counter bill of 100 for 张三: 60 in cash, 40 from the stored-value card VC1.
CString CheckOutWithCard()
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    db.ExecDML(L"INSERT INTO T_VipCard(CardID,CardNo,CardName,CardType,CustCode,CustName,ShopName,AddAmount,LeaveAmount,"
               L"UsedAmount,Status,PassWord,EndDate) VALUES('VC1','8801','储值卡',1024,'C9','张三','',100,100,0,1,'',"
               L"'2099-01-01')");
    vel::pos::CheckoutBill bill;
    const CString now = CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0);
    bill.billCode = db.GetNewBillCode(0, now, 0);
    bill.customer = L"张三";
    bill.billDate = now;
    bill.totalAmount = bill.discount = L"100.00";
    bill.received = 100;
    bill.lines = {GreenTeaLine()};
    bill.accounts = {vel::pos::CashAccountRow(L"60.00"), {L"", L"", L""}};
    bill.lineExtends = {Json::Value(Json::objectValue)};
    bill.cardID = L"VC1";
    bill.cardPay = L"40.00";
    CCustomerBLL bll;
    const vel::pos::CheckoutOutcome out = vel::pos::SaveCheckout(bll, std::move(bill));
    EXPECT_EQ(vel::pos::CheckoutOutcome::Saved, out.kind) << out.text.ToUtf8();
    return out.saleID;
}

// A bill paid partly from a stored-value card at the counter, edited in the
// page: the card's part stays received (no new debt) and its receipt line
// stays with the bill; deleting the bill gives the card its money back.
TEST_F(SaleBillDlgTest, ACardPaidCounterBillKeepsItsCardPartThroughEdits)
{
    const CString first = CheckOutWithCard();
    ASSERT_FALSE(first.IsEmpty());
    const CString code = Of(first, L"BillCode");
    ASSERT_EQ(Num(L"SELECT LeaveAmount FROM T_VipCard WHERE CardID='VC1'"), 60);
    CSaleBillDlg& page = OpenPage();
    page.OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(first));
    ASSERT_EQ(first, page.SaleID());
    EXPECT_EQ(CString(L"60.00"), page.Amount(CSaleBillDlg::IDC_RECEIVED).GetWindowStr());
    const struct {
        const char* what;
        const wchar_t *remark, *received;
        double get, owe;
    } edits[] = {
        {"a remark only", L"送到门口", L"60", 100, 0},
        {"less cash", L"送到门口", L"50", 90, 10},
        {"all cash back", L"送到门口", L"60", 100, 0},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        TypeInto(page.Remark(), e.remark);
        TypeInto(page.Amount(CSaleBillDlg::IDC_RECEIVED), e.received);
        Save();
        EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
        const CString id = page.SaleID();
        CString stored;
        stored.Format(L"%s|%.2f|%.2f|%s", code.GetString(), e.get, e.owe, e.remark);
        EXPECT_EQ(Of(id, L"BillCode||printf('|%.2f|%.2f|',GetAmount,OweAmount)||Remark"), stored);
        EXPECT_EQ(Scalar(L"SELECT group_concat(BillID||':'||RecAmount) FROM T_Receipts WHERE BillType=20 AND BillCode='" +
                         code + L"'"),
                  id + L":40");
        EXPECT_EQ(Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C9'"), e.owe);
        EXPECT_EQ(Num(L"SELECT LeaveAmount FROM T_VipCard WHERE CardID='VC1'"), 60);
        // Loaded again, the field shows the cash part only.
        CString cash;
        cash.Format(L"%.2f", e.get - 40);
        EXPECT_EQ(cash, page.Amount(CSaleBillDlg::IDC_RECEIVED).GetWindowStr());
    }
    const CString last = page.SaleID();
    CDBAdapter& db = *CDBAdapter::GetInstance();
    db.BeginTransaction();
    ASSERT_EQ(1, CCustomerBLL().DeleteSaleBill(last, 0, 0));
    db.CommitTransaction();
    EXPECT_EQ(Scalar(L"SELECT LeaveAmount||'|'||UsedAmount FROM T_VipCard WHERE CardID='VC1'"), L"100|0");
    EXPECT_EQ(Num(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='" + code + L"'"), 0);
    EXPECT_EQ(Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C9'"), 0);
}

// Another window saving such a bill again with less received than the card
// paid is refused: the card's part cannot turn into debt.
TEST_F(SaleBillDlgTest, ACardPaidBillIsNotSavedWithLessReceivedThanTheCardPaid)
{
    const CString id = CheckOutWithCard();
    ASSERT_FALSE(id.IsEmpty());
    CCustomerBLL::SaleBillMainFields main(CCustomerBLL::SALEMAIN_COUNT);
    main[CCustomerBLL::SALEMAIN_SALEID] = id;
    main[CCustomerBLL::SALEMAIN_BILLCODE] = Of(id, L"BillCode");
    main[CCustomerBLL::SALEMAIN_CUSTNAME] = L"张三";
    main[CCustomerBLL::SALEMAIN_BILLDATE] = Of(id, L"BillDate");
    main[CCustomerBLL::SALEMAIN_BILLAMOUNT] = main[CCustomerBLL::SALEMAIN_DISCOUNTAMOUNT] = L"100.00";
    main[CCustomerBLL::SALEMAIN_DISCOUNTRATE] = main[CCustomerBLL::SALEMAIN_COPIES] = L"1";
    main[CCustomerBLL::SALEMAIN_BILLTYPE] = L"1";
    main[CCustomerBLL::SALEMAIN_GETAMOUNT] = L"39.99";
    main[CCustomerBLL::SALEMAIN_BALAMOUNT] = L"0";
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CString error;
    db.BeginTransaction();
    const CString saved = CCustomerBLL().SaveSaleBill(error, main, {GreenTeaLine()}, {}, Json::Value(Json::objectValue), {});
    db.RollbackTransaction();
    EXPECT_EQ(CString(L"0"), saved);
    EXPECT_EQ(CString(L"单据含会员卡付款40.00元，实收金额不能少于此数！"), error);
    EXPECT_EQ(Of(id, L"printf('%.2f|%.2f',GetAmount,OweAmount)"), L"100.00|0.00");
    EXPECT_EQ(Num(L"SELECT COUNT(*) FROM T_Receipts WHERE BillType=20"), 1);
}

// A stored bill's points follow each edit: whoever held them, they are
// replaced by what the bill earns now, and none when it earns none.
TEST_F(SaleBillDlgTest, AnEditedBillsPointsReplaceItsOldOnes)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
    AddCustomer(L"C8", L"李四");
    CVelGetSelData::ClearCustList();
    CSaleBillDlg& page = OpenPage();
    ChooseCustomer(L"张三");
    SendLine(L"绿茶", L"P1", L"1", L"100");
    TypeInto(page.Amount(CSaleBillDlg::IDC_RECEIVED), L"100");
    Save();
    ASSERT_EQ(CString(L"单据保存成功！"), ToolTipText());
    const CString code = page.BillCode();
    auto points = [this](const wchar_t* cust) {
        return Num(CString(L"SELECT CurScore FROM T_Customer WHERE CustCode='") + cust + L"'");
    };
    auto rows = [&] {
        return Scalar(L"SELECT IFNULL(group_concat(CompanyName||':'||ScoreType||':'||Score,','),'') FROM (SELECT * FROM "
                      L"T_VipMemberScore WHERE ScoreBillCode='" + code + L"' ORDER BY ScoreType)");
    };
    ASSERT_EQ(points(L"C9"), 100);
    // What a later receipt of the bill earned; it stays with the bill.
    ASSERT_TRUE(CCustomerBLL().SaveBillScore(L"张三", code, 4, L"", 30, 0));
    const struct {
        const char* what;
        const wchar_t *cust, *received;
        double zhang, li;
        const wchar_t* rows;
    } edits[] = {
        {"below one point", L"张三", L"0.5", 30, 0, L"张三:4:30"},
        {"more received", L"张三", L"80", 110, 0, L"张三:3:80,张三:4:30"},
        {"nothing received", L"张三", L"0", 30, 0, L"张三:4:30"},
        {"another customer", L"李四", L"100", 0, 130, L"李四:3:100,李四:4:30"},
        {"the default customer", L"", L"100", 0, 0, L""},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        CString shown;
        page.Customer().GetWindowTextW(shown);
        if (CString(e.cust) != shown) {
            if (*e.cust) ChooseCustomer(e.cust);
            else page.Customer().SetWindowTextW(L"");
            // Kept as this bill, not saved as a new one.
            m_answers->ShowMessageBox(2);
        }
        TypeInto(page.Amount(CSaleBillDlg::IDC_RECEIVED), e.received);
        Save();
        EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
        EXPECT_EQ(code, page.BillCode());
        EXPECT_EQ(points(L"C9"), e.zhang);
        EXPECT_EQ(points(L"C8"), e.li);
        EXPECT_EQ(CString(e.rows), rows());
    }
    EXPECT_EQ(Num(L"SELECT COUNT(*) FROM T_Sale"), 1);
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// The visit's ticket: refused before a settlement; printed right after one
// and on "打印"/"预览", the bill's goods first and the services numbered on,
// through the sale bill's host. Quotes in names are text in the print rows.
TEST_F(SaleBillDlgTest, AClinicVisitsTicketIsPrintedThroughTheBillsHostOnceSettled)
{
    SetValue(L"_VELSOFTVER", L"ZHY");
    StoreBill(6, L"XS6", L"2026-01-06", 80, 80, 0, 0, 0);
    Exec(L"UPDATE T_SaleList SET SaleContent='当归''片' WHERE SaleBillCode='XS6'");
    Exec(L"UPDATE T_Sale SET EmpName='李医生',UserName='王''收银' WHERE BillCode='XS6'");
    Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,SearchCode,SalePrice,Status) VALUES "
         L"(0,'SV1','','ZJ','针灸','zj',30,0)");
    CSaleBillDlg& page = OpenPage();
    page.OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(CString(L"6")));
    TypeInto(page.Amount(CSaleBillDlg::IDC_DOSES), L"1");
    auto printRows = [] {
        std::vector<std::wstring> rows;
        CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(
            L"SELECT IndexNo||'|'||ProdName||'|'||Price||'|'||ItemCount||'|'||ItemAmount||'|'||TotalAmount||'|'||"
            L"CashAmount||'|'||EmpName||'|'||Doctor FROM R_SALELISTZHY ORDER BY CAST(IndexNo AS INTEGER)");
        for (; !q.eof(); q.nextRow()) rows.push_back(std::wstring(q.getStringField(0, L"")));
        return rows;
    };
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CAddServiceDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        for (UINT id : {UINT(CAddServiceDlg::IDC_PRINT), UINT(CAddServiceDlg::IDC_PREVIEW)}) {
            CVelToolTips::DestroyInstance();
            Click(dlg->GetDlgItem(id)->m_hWnd);
            Pump();
            EXPECT_EQ(CString(L"请先结账！"), ToolTipText()) << id;
        }
        EXPECT_TRUE(m_host.Of(114).empty() && m_host.Of(115).empty());
        dlg->Service().SetWindowTextW(L"针灸");
        dlg->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"针灸"), CAddServiceDlg::IDC_SERVICE);
        KeyPress(dlg->Money(CAddServiceDlg::IDC_COUNT).m_hWnd, VK_RETURN);
        EXPECT_EQ(1, dlg->List().GetItemCount());
        TypeInto(dlg->Money(CAddServiceDlg::IDC_CASH), L"120");
        Click(dlg->GetDlgItem(CAddServiceDlg::IDC_SETTLE)->m_hWnd);
        Pump();
        EXPECT_TRUE(dlg->Settled()) << ToolTipText().ToUtf8();
        // Printed as soon as settled.
        EXPECT_EQ(1u, m_host.Of(114).size());
        if (!m_host.Of(114).empty()) EXPECT_EQ(L"中医销售小票58", m_host.Of(114)[0].texts[0]);
        EXPECT_EQ((std::vector<std::wstring>{L"1|当归'片|80|1|80|110.00|120.00|王'收银|李医生",
                                             L"2|针灸|30.00|1次|30.00|110.00|120.00|王'收银|李医生"}),
                  printRows());
        Click(dlg->GetDlgItem(CAddServiceDlg::IDC_PREVIEW)->m_hWnd);
        Pump();
        EXPECT_EQ(1u, m_host.Of(115).size());
        if (!m_host.Of(115).empty()) EXPECT_EQ(L"中医销售小票58", m_host.Of(115)[0].texts[0]);
        EXPECT_EQ(2u, printRows().size());
        // A bill gone meanwhile has nothing to print.
        Exec(L"UPDATE T_Sale SET BillCode='XS6X' WHERE BillCode='XS6'");
        Click(dlg->GetDlgItem(CAddServiceDlg::IDC_PRINT)->m_hWnd);
        Pump();
        EXPECT_EQ(CString(L"数据不存在！"), ToolTipText());
        EXPECT_EQ(1u, m_host.Of(114).size());
        Exec(L"UPDATE T_Sale SET BillCode='XS6' WHERE BillCode='XS6X'");
        Picture(d->m_hWnd, "clinic_visit_print.png");
        d->EndDialog(IDCANCEL);
    });
    page.ToolCommand(108);
}

} // namespace
} // namespace vel::testing
