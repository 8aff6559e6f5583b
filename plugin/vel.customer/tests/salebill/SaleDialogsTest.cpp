// The small dialogs around a sale bill: barcode entry, the held-bill list and
// the multi-account receipt splitter.
#include "SaleEntryFixture.h"

#include "salebill/CustSalePBTempListDlg.h"

#include <QImage>

#include <algorithm>

namespace vel::testing {
namespace {

// m_bill takes the place of the sale window for the barcode dialog and the splitter: it records
// the lines and account summaries they send. The held-bill list reports through its m_strBillCode
// instead.
class SaleDialogsTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        ASSERT_TRUE(m_bill.CreateEx(0, nullptr, L"bill", WS_POPUP | WS_VISIBLE, 10, 10, 600, 400, nullptr, nullptr));
    }
    void TearDown() override
    {
        if (m_bill.m_hWnd) m_bill.DestroyWindow();
        SaleEntryTest::TearDown();
    }
    // Scans the texts in one run of the dialog; true when it closed itself.
    bool Scan(const std::vector<std::wstring>& codes, const wchar_t* cust = L"")
    {
        CSaleBillByProdCodeDlg dlg(&m_bill);
        // Set before DoModal, since the prices of the scanned lines depend on the customer.
        dlg.m_strCustName = cust;
        bool closed = false;
        m_answers->Dialog([&](CDialog*) {
            for (const std::wstring& code : codes) {
                HWND edit = dlg.CodeEdit().m_hWnd;
                ::SetFocus(edit);
                TypeText(edit, code);
                KeyPress(edit, VK_RETURN);
                // One entry per code, empty when the code was accepted, so in the first Scan of a
                // test m_tips[i] belongs to codes[i].
                m_tips.push_back(dlg.LastTip());
            }
            // A dialog that closes itself ends this wait early. One that stays open uses up the
            // whole of kEventBoundMs, is then cancelled, and Scan gives false.
            closed = PumpUntil([&] { return dlg.Closed(); }, kEventBoundMs);
            if (!closed) dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        return closed;
    }
    CBillRecorder m_bill;
    std::vector<CString> m_tips;
};

TEST_F(SaleDialogsTest, BarcodeTextsGiveCodeAndQuantity)
{
    // 1 keeps the dialog open after an accepted code; with 0 the first of the five would end it.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALEBILLPRODMORE", L"1");
    // A text is a code, optionally followed by a space and a quantity. Spaces round it are
    // dropped, and a missing quantity counts as 1.
    EXPECT_FALSE(Scan({L"LC01 3", L"  LC01   ", L"HC01", L"XX99", L"HC01 2.5"}));
    // Four lines from five codes: XX99 is unknown and gives a tip instead.
    ASSERT_EQ(4u, m_bill.lines.size());
    // The amounts are quantity times price: 3 * 100, 1 * 100, 1 * 50 and 2.5 * 50 = 125.
    const struct {
        const wchar_t *name, *count, *amount;
    } expected[] = {{L"绿茶", L"3", L"300.00"}, {L"绿茶", L"1", L"100.00"}, {L"红茶", L"1", L"50.00"}, {L"红茶", L"2.5", L"125.00"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(CString(expected[i].name), S(m_bill.lines[i], "SaleContent")) << i;
        EXPECT_EQ(CString(expected[i].count), S(m_bill.lines[i], "SaleShowCount")) << i;
        EXPECT_EQ(CString(expected[i].count), S(m_bill.lines[i], "SaleCount")) << i;
        EXPECT_EQ(CString(expected[i].amount), S(m_bill.lines[i], "SaleAmount")) << i;
        EXPECT_EQ(CString(L"100.00"), S(m_bill.lines[i], "SaleDiscountRate")) << i;
    }
    EXPECT_EQ(CString(L"LC01"), S(m_bill.lines[0], "SaleProperty"));
    EXPECT_EQ(CString(L"个"), S(m_bill.lines[0], "SaleUnit"));
    EXPECT_EQ(CString(L"P1"), S(m_bill.lines[0], "ProdID"));
    EXPECT_EQ(CString(L"没有该条码[XX99]的货品记录"), m_tips[3]);
    EXPECT_TRUE(m_tips[2].IsEmpty());
}

TEST_F(SaleDialogsTest, ContinuousScanningStaysOpenAndIsKeptAcrossARestart)
{
    // Off: the dialog closes after the first accepted code.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALEBILLPRODMORE", L"0");
    EXPECT_TRUE(Scan({L"LC01"}));
    EXPECT_EQ(1u, m_bill.lines.size());
    // An unknown code keeps it open.
    EXPECT_FALSE(Scan({L"NOPE"}));
    EXPECT_EQ(1u, m_bill.lines.size());

    // Ticking the box is stored; a new dialog starts ticked and stays open.
    {
        CSaleBillByProdCodeDlg dlg(&m_bill);
        m_answers->Dialog([&](CDialog*) {
            EXPECT_EQ(0, dlg.Continuous().GetCheck());
            Click(dlg.Continuous().m_hWnd);
            // Left by cancel, so the check below shows that the click on the box itself stores the
            // setting.
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALEBILLPRODMORE", L""));
    {
        CSaleBillByProdCodeDlg dlg(&m_bill);
        m_answers->Dialog([&](CDialog*) {
            EXPECT_EQ(1, dlg.Continuous().GetCheck());
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    // The same code twice in one run: two lines for the bill to merge.
    EXPECT_FALSE(Scan({L"LC01", L"LC01"}));
    // One line from the first scan, none from the unknown code and two from this run.
    ASSERT_EQ(3u, m_bill.lines.size());
    EXPECT_EQ(S(m_bill.lines[1], "ProdID"), S(m_bill.lines[2], "ProdID"));
}

TEST_F(SaleDialogsTest, BarcodeLineTakesTheCustomerPrice)
{
    AddProd(L"P8", L"矿泉水", L"KQS", 8.5, 0, L"kqs");
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,IsDelete,IsDisable) VALUES (1,'LS1','零售甲','ls',0,0)");
    // The rate of 0.9 gives this customer 8.5 * 0.9 = 7.65 a piece and 15.30 for two. The second
    // scan below names a customer without a row here.
    Exec(L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,CompanySaleType,PriceSet,DiscountRate)"
         L" VALUES (1,'LS1','零售甲',1,3,0.9)");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALEBILLPRODMORE", L"1");
    Scan({L"KQS 2"}, L"零售甲");
    Scan({L"KQS 2"}, L"无价客户");
    ASSERT_EQ(2u, m_bill.lines.size());
    const Json::Value& c = m_bill.lines[0];
    // Compared as a number, so the count of decimals in the text does not matter.
    EXPECT_EQ(8.5, std::wcstod(S(c, "SalePrice"), nullptr));
    EXPECT_EQ(CString(L"90.00"), S(c, "SaleDiscountRate"));
    EXPECT_EQ(CString(L"7.65"), S(c, "SaleDiscountPrice"));
    EXPECT_EQ(CString(L"15.30"), S(c, "SaleAmount"));
    // No price of its own: the product's price at 100 percent.
    EXPECT_EQ(CString(L"100.00"), S(m_bill.lines[1], "SaleDiscountRate"));
    EXPECT_EQ(CString(L"17.00"), S(m_bill.lines[1], "SaleAmount"));
}

// The held-bill list opens with its rows painted, before any key.
TEST_F(SaleDialogsTest, TheHeldBillListShowsItsRowsWhenItOpens)
{
    CCustomerBLL bll;
    for (const wchar_t* code : {L"GQ001", L"GQ002"}) ASSERT_TRUE(bll.SaveTempPosBill(code, L"甲", L"10", L"[]"));
    CCustSalePBTempListDlg dlg(&m_content);
    // Declared outside the handler because it is examined after the dialog has gone.
    QImage shown;
    m_answers->Dialog([&](CDialog*) {
        ASSERT_TRUE(PumpUntil([&] { return dlg.Selector().IsListShown() != 0; }, kEventBoundMs));
        // A list can count as shown before its rows are drawn, so the picture waits until the
        // window has come to rest.
        ASSERT_TRUE(PumpUntilSettled(dlg.m_hWnd));
        shown = Grab(dlg.Selector().GetDropWnd().m_hWnd);
        shown.save(QString::fromStdString(OutputFolder() + "/held_bill_list.png"));
        // The list is closed first, so that it neither covers the button nor takes the click.
        dlg.Selector().HideDropWnd(1);
        Click(dlg.GetDlgItem(CCustSalePBTempListDlg::IDC_CANCEL)->m_hWnd);
    });
    dlg.DoModal();
    ASSERT_FALSE(shown.isNull());
    // Counts the pixel rows that hold at least one dark pixel, with a grey value below 110 of 255.
    // The inner loop stops at the first one, and the bool adds 0 or 1.
    int darkRows = 0;
    for (int y = 0; y < shown.height(); ++y) {
        bool dark = false;
        for (int x = 0; x < shown.width() && !dark; ++x) dark = qGray(shown.pixel(x, y)) < 110;
        darkRows += dark;
    }
    EXPECT_GT(darkRows, 10) << "the rows' texts are painted";
}

// A held bill is shown by when it was held, its customer and its amount;
// the one clicked in the list is resumed under its code.
TEST_F(SaleDialogsTest, HeldBillsShowTimeCustomerAndAmountAndAClickedOneIsResumed)
{
    CCustomerBLL bll;
    ASSERT_TRUE(bll.SaveTempPosBill(L"TIME 2026-12-16 13:12:52", L"张三", L"23", L"[]"));
    ASSERT_TRUE(bll.SaveTempPosBill(L"TIME 2026-12-16 13:15:02", L"", L"7.5", L"[]"));
    // Gives the bills fixed times. SQLite's substr counts from 1 and the prefix with its space has
    // five characters, so position 6 is where the date starts.
    Exec(L"UPDATE T_TempPosBill SET BillDate=substr(BillCode,6)");
    CCustSalePBTempListDlg dlg(&m_content);
    std::vector<CString> rows;
    m_answers->Dialog([&](CDialog*) {
        CVelSelectWnd& sel = dlg.Selector();
        // Both conditions are awaited, since the click below needs a drop window that is really on
        // the screen.
        ASSERT_TRUE(PumpUntil([&] { return sel.IsListShown() != 0 && sel.GetDropWnd().IsWindowVisible(); }));
        ASSERT_TRUE(PumpUntilSettled(dlg.m_hWnd));
        CVelListCtrl& grid = sel.GetDropWnd().Grid();
        for (int i = 0; i < grid.GetItemCount(); ++i) rows.push_back(grid.GetItemText(i, 1));
        GrabToPng(dlg.m_hWnd, OutputFolder() + "/held_bill_list_named.png");
        Grab(sel.GetDropWnd().m_hWnd).save(QString::fromStdString(OutputFolder() + "/held_bill_list_rows.png"));
        // The row is looked up by its customer, so the test does not depend on the order in which
        // the list shows the bills.
        int row = -1;
        for (int i = 0; i < grid.GetItemCount(); ++i)
            if (grid.GetItemText(i, 1).Find(L"张三") >= 0) row = i;
        ASSERT_GE(row, 0);
        CRect item;
        // The qualified call takes the MFC version of GetItemRect, past one the grid class may
        // have of its own.
        grid.CListCtrl::GetItemRect(row, &item, LVIR_BOUNDS);
        MouseMove(grid.m_hWnd, CPoint(item.left + 20, item.CenterPoint().y));
        Click(grid.m_hWnd, CPoint(item.left + 20, item.CenterPoint().y));
        // The pick closes the list, and OK is clicked only after that, when the selector has taken
        // over the row.
        ASSERT_TRUE(PumpUntil([&] { return !sel.GetDropWnd().IsWindowVisible(); }));
        Click(dlg.GetDlgItem(CCustSalePBTempListDlg::IDC_OK)->m_hWnd);
    });
    dlg.DoModal();
    // Sorted because the order in the list is not what is tested.
    std::sort(rows.begin(), rows.end());
    // The amounts get two decimals, 23 becoming 23.00, and a bill without a customer leaves the
    // name out.
    EXPECT_EQ((std::vector<CString>{L"2026-12-16 13:12:52  张三  23.00元", L"2026-12-16 13:15:02  7.50元"}), rows);
    // The list shows a text made for reading, yet the result has to be the code the bill was
    // stored under.
    EXPECT_EQ(CString(L"TIME 2026-12-16 13:12:52"), dlg.m_strBillCode);
}

TEST_F(SaleDialogsTest, HeldBillsArePickedAndDeletedOneByOne)
{
    CCustomerBLL bll;
    // None held: the tip, and OK resumes nothing.
    {
        CCustSalePBTempListDlg dlg(&m_content);
        // A value left from before has to be cleared when nothing is chosen.
        dlg.m_strBillCode = L"stale";
        m_answers->Dialog([&](CDialog*) {
            EXPECT_TRUE(PumpUntil([&] { return ToolTipText() == L"没有需要处理的挂起单！"; }, kEventBoundMs));
            // With nothing held OnChoose still has to end the dialog, or DoModal would not return.
            dlg.OnChoose();
        });
        dlg.DoModal();
        EXPECT_TRUE(dlg.m_strBillCode.IsEmpty());
    }
    for (const wchar_t* code : {L"GQ001", L"GQ002", L"GQ003"}) ASSERT_TRUE(bll.SaveTempPosBill(code, L"甲", L"10", L"[]"));
    // Counts in the table, so that a delete is checked in the database as well as in the list.
    const auto held = [&] { return Count(L"SELECT COUNT(1) FROM T_TempPosBill"); };
    {
        CCustSalePBTempListDlg dlg(&m_content);
        m_answers->Dialog([&](CDialog*) {
            EXPECT_TRUE(PumpUntil([&] { return dlg.Selector().IsListShown() != 0; }, kEventBoundMs));
            EXPECT_EQ(3, dlg.Selector().GetItemCount());
            // An empty selector deletes nothing.
            dlg.Selector().SetWindowTextW(L"");
            dlg.OnDeleteBill();
            EXPECT_EQ(3, held());
            dlg.Selector().SetWindowTextW(L"GQ002");
            dlg.Selector().HideDropWnd(1);
            Click(dlg.GetDlgItem(CCustSalePBTempListDlg::IDC_DELETE)->m_hWnd);
            EXPECT_EQ(2, held());
            EXPECT_EQ(2, dlg.Selector().GetItemCount());
            // A code typed by hand and Enter.
            HWND edit = dlg.Selector().GetEdit().m_hWnd;
            ::SetFocus(edit);
            dlg.Selector().HideDropWnd(1);
            // The spaces are dropped before the text becomes the result, which is compared with
            // the plain code below.
            dlg.Selector().SetWindowTextW(L"  GQ003 ");
            ::SetFocus(edit);
            KeyPress(edit, VK_RETURN);
        });
        dlg.DoModal();
        EXPECT_EQ(CString(L"GQ003"), dlg.m_strBillCode);
    }
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_TempPosBill WHERE BillCode='GQ002'"));
    // The neighbouring bill is untouched, so the delete took the chosen code alone.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_TempPosBill WHERE BillCode='GQ001'"));
    {
        CCustSalePBTempListDlg dlg(&m_content);
        m_answers->Dialog([&](CDialog*) {
            // The list opens itself a moment after the start.
            EXPECT_TRUE(PumpUntil([&] { return dlg.Selector().IsListShown() != 0; }, kEventBoundMs));
            dlg.Selector().HideDropWnd(1);
            Click(dlg.GetDlgItem(CCustSalePBTempListDlg::IDC_CANCEL)->m_hWnd);
        });
        dlg.DoModal();
        EXPECT_TRUE(dlg.m_strBillCode.IsEmpty());
    }
}

// The splitter is modeless: it is created once for each test, then shown and hidden. The tests
// therefore call it directly, with no handler queued in m_answers.
class SplitterTest : public SaleDialogsTest {
protected:
    void SetUp() override
    {
        SaleDialogsTest::SetUp();
        // The base accounts go first, so the row numbers are known: row 0 is the default cash
        // account and row 1 the bank account. The third account has another currency and does not
        // appear beside them.
        Exec(L"DELETE FROM T_Account");
        Exec(L"INSERT INTO T_Account(AccID,AccName,IsDefault,Status,CurName) VALUES (1,'现金',1,0,'人民币'),"
             L"(2,'银行卡',0,0,'人民币'),(3,'美元户',0,0,'美元')");
        // The constructor gets the bill that receives the summaries, while the window itself is
        // created under m_content.
        m_dlg = std::make_unique<CCustAccountEditDlg>(&m_bill);
        ASSERT_TRUE(m_dlg->Create(CCustAccountEditDlg::IDD, &m_content));
    }
    void TearDown() override
    {
        // The window is destroyed while its object still exists, and before the base class
        // destroys m_bill.
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        m_dlg.reset();
        SaleDialogsTest::TearDown();
    }
    std::vector<CString> Amounts()
    {
        std::vector<CString> out;
        for (int i = 0; i < m_dlg->List().GetItemCount(); ++i) out.push_back(m_dlg->List().GetItemText(i, 2));
        return out;
    }
    // Types an amount into a row's cell as the user does.
    void Type(int row, const wchar_t* amount)
    {
        // Opens the amount edit for the cell, and the select-all makes the text replace the old
        // amount. The edit is left open, so a total read right afterwards has to follow the typing
        // itself.
        m_dlg->OnCellClick(row, 2);
        HWND e = m_dlg->AmountEdit().m_hWnd;
        ::SendMessage(e, EM_SETSEL, 0, -1);
        TypeText(e, amount);
    }
    std::unique_ptr<CCustAccountEditDlg> m_dlg;
};

TEST_F(SplitterTest, NewBillPutsTheAmountOnTheDefaultAccount)
{
    // With 0 for a new bill, the whole sum goes to the account marked IsDefault and the other one
    // starts at 0.00.
    m_dlg->FillAccounts(L"0", 100);
    ASSERT_EQ(2, m_dlg->List().GetItemCount()) << "another currency is not listed";
    EXPECT_EQ(CString(L"现金"), m_dlg->List().GetItemText(0, 1));
    EXPECT_EQ((std::vector<CString>{L"100.00", L"0.00"}), Amounts());
    EXPECT_EQ(CString(L"100.00"), m_dlg->AccountTotal());
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"1");
    // Set before FillAccounts, which picks the accounts to list by this currency.
    m_dlg->SetCurName(L"美元");
    m_dlg->FillAccounts(L"", 5);
    ASSERT_EQ(1, m_dlg->List().GetItemCount());
    EXPECT_EQ(CString(L"美元户"), m_dlg->List().GetItemText(0, 1));
}

TEST_F(SplitterTest, ConfirmNeedsTheAmountsToAddUp)
{
    m_dlg->FillAccounts(L"0", 100);
    m_dlg->ShowSplitter();
    Pump();
    Type(0, L"60");
    Type(1, L"30");
    EXPECT_EQ(CString(L"90.00"), m_dlg->AccountTotal());
    Picture(m_dlg->m_hWnd, "account_splitter.png");
    // 60 + 30 = 90 is short of the 100 to be received. Enter confirms like the button and is
    // refused, so no summary goes to the bill and the window stays.
    KeyPress(m_dlg->AmountEdit().m_hWnd, VK_RETURN);
    EXPECT_EQ(CString(L"账户收款金额不等于单据收款金额！"), ToolTipText());
    EXPECT_TRUE(m_bill.summaries.empty());
    EXPECT_TRUE(m_dlg->IsWindowVisible());
    // 60 + 40 = 100 now balances.
    Type(1, L"40");
    Click(m_dlg->GetDlgItem(CCustAccountEditDlg::IDC_OK)->m_hWnd);
    ASSERT_EQ(1u, m_bill.summaries.size());
    // Each account in the summary is followed by a space, the last one too.
    EXPECT_EQ(CString(L"现金:60.00 银行卡:40.00 "), m_bill.summaries.front());
    EXPECT_FALSE(m_dlg->IsWindowVisible());
    // A row holds the name, the amount and the AccID.
    EXPECT_EQ((std::vector<std::vector<CString>>{{L"现金", L"60.00", L"1"}, {L"银行卡", L"40.00", L"2"}}),
              m_dlg->GetAccountRows());
    // "新增账户" asks the host for the account editor.
    m_dlg->ShowSplitter();
    Click(m_dlg->GetDlgItem(CCustAccountEditDlg::IDC_NEWACC)->m_hWnd);
    ASSERT_FALSE(m_mainRec.messages.empty());
    EXPECT_EQ(5030u, m_mainRec.messages.back().message);
    EXPECT_EQ(500u, m_mainRec.messages.back().wParam);
    // The lParam points to a wide text with the id of the item to open.
    EXPECT_EQ(std::wstring(L"FXJZH01"), reinterpret_cast<const wchar_t*>(m_mainRec.messages.back().lParam));
    EXPECT_FALSE(m_dlg->IsWindowVisible());
}

TEST_F(SplitterTest, CancelPutsAnUnbalancedSplitBack)
{
    m_dlg->FillAccounts(L"0", 100);
    m_dlg->ShowSplitter();
    Type(0, L"20");
    Type(1, L"30");
    Click(m_dlg->GetDlgItem(CCustAccountEditDlg::IDC_CANCEL)->m_hWnd);
    // 20 + 30 does not make 100, so cancel drops the typed amounts and brings back those
    // FillAccounts had set.
    EXPECT_EQ((std::vector<CString>{L"100.00", L"0.00"}), Amounts());
    EXPECT_TRUE(m_bill.summaries.empty());
}

TEST_F(SplitterTest, CheckReceiveAmountAtSave)
{
    // A single filled row is set to the received sum, 80 becoming 100. Two filled rows that do not
    // add up, 60 + 30 against 100, are refused and left alone. With no amount at all the first row
    // takes the sum.
    struct Case {
        const char* what;
        std::vector<const wchar_t*> amounts;
        double received;
        BOOL ok;
        std::vector<const wchar_t*> after;
    } cases[] = {
        {"one card row corrected", {L"0.00", L"80.00"}, 100, TRUE, {L"0.00", L"100.00"}},
        {"two rows short", {L"60.00", L"30.00"}, 100, FALSE, {L"60.00", L"30.00"}},
        {"cents add up", {L"10.10", L"20.20"}, 30.30, TRUE, {L"10.10", L"20.20"}},
        {"no amount goes to the first row", {L"0.00", L"0.00"}, 50, TRUE, {L"50.00", L"0.00"}},
        {"a matching single row", {L"0.00", L"25.00"}, 25, TRUE, {L"0.00", L"25.00"}},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh rows, whose amounts are then overwritten with its own.
        m_dlg->FillAccounts(L"0", c.received);
        for (size_t i = 0; i < c.amounts.size(); ++i) m_dlg->List().SetItemText(static_cast<int>(i), 2, c.amounts[i]);
        // For the cents case: 10.10 and 20.20 have no exact binary form, so the comparison with
        // 30.30 has to allow for rounding.
        EXPECT_EQ(c.ok, m_dlg->CheckReceiveAmount(c.received)) << c.what;
        EXPECT_EQ(std::vector<CString>(c.after.begin(), c.after.end()), Amounts()) << c.what;
    }
    Exec(L"DELETE FROM T_Account");
    m_dlg->FillAccounts(L"0", 10);
    // Without an account there is no row that could take the money, so the check has to refuse.
    EXPECT_FALSE(m_dlg->CheckReceiveAmount(10)) << "an empty list";
}

} // namespace
} // namespace vel::testing
