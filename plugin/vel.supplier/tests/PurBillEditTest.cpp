// A saved purchase bill in the editor: another supplier both ways, the
// date moved to another month and back, dates out of range, previous and
// next, the lock, the close question, order lines handed over by the host,
// the split cancelled and the prepaid balance panel.
#include "PurEditorFixture.h"

#include "VelBtn.h"
#include "VelImageMgr.h"
#include "VelSubClassWnd.h"

namespace vel::testing {
namespace {

using namespace vel::purbill;

using PurBillEditTest = PurEditorTest;

TEST_F(PurBillEditTest, AnotherSupplierOnASavedBillMakesANewBillOrChangesIt)
{
    OpenEditor();
    SaveSimpleBill();
    const CString code = m_page->BillCode();
    // Yes: a second bill under a new number, the first untouched.
    ChooseSupplier(L"丙供应商");
    m_answers->ShowMessageBox(1);
    Save();
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"该单据原供应商为[甲供应商],和当前供应商名称不同，您是否要新增单据？\r\n\r\n[新增]请点“是”，"
                      L"[确认修改]请点“否”"),
              m_answers->MessageTexts()[0]);
    EXPECT_NE(code, m_page->BillCode());
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillCode||':'||CompanyName,',') FROM (SELECT * FROM T_Purchase ORDER BY BillCode)"),
              code + L":甲供应商," + m_page->BillCode() + L":丙供应商");
    // No: the shown bill changes its supplier, under its number.
    const CString second = m_page->BillCode();
    ChooseSupplier(L"甲供应商");
    m_answers->ShowMessageBox(2);
    Save();
    EXPECT_EQ(second, m_page->BillCode());
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillCode||':'||CompanyName,',') FROM (SELECT * FROM T_Purchase ORDER BY BillCode)"),
              code + L":甲供应商," + second + L":甲供应商");
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurAmount) FROM T_Customer WHERE CustCode='S3'"), L"0") << "丙 owes nothing again";
    EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustType=2")) << "no supplier was added";
}

TEST_F(PurBillEditTest, ASupplierIsFoundByItsNameWhateverItHoldsAndOnlyASupplier)
{
    CSuppInStockDlg& page = OpenEditor();
    AddCustomerRow();
    const struct {
        const wchar_t* name;
        const wchar_t* owed;
    } cases[] = {{L"乙'供应商", L"7.00"}, {L"甲供应商", L"30.00"}, {L"x' OR '1'='1", L"0.00"}, {L"客户丁", L"0.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        page.ToolCommand(101);
        ChooseSupplier(c.name);
        EXPECT_EQ(CString(c.owed), page.LabelText(CSuppInStockDlg::IDC_OWED));
    }
}

TEST_F(PurBillEditTest, TheBillDateKeepsItsRangeAndItsMonthsNumber)
{
    CSuppInStockDlg& page = OpenEditor();
    page.Date().SetTime(COleDateTime(2026, 3, 5, 9, 0, 0));
    page.OnBillDateChanged();
    ChooseSupplier(L"甲供应商");
    SendLine(-1, Line(L"茶", L"P1", 1, 10));
    Save();
    const CString own = page.BillCode();
    EXPECT_EQ(0, own.Find(L"JHD202603"));
    EXPECT_EQ(CString(L"No：") + own, page.LabelText(CSuppInStockDlg::IDC_BILLNO));
    struct {
        COleDateTime set;
        const wchar_t* shown;
        const wchar_t* numberStart;
    } cases[] = {
        {COleDateTime(2026, 4, 1, 8, 0, 0), L"2026-04-01 08:00:00", L"JHD202604"},
        {COleDateTime(2026, 3, 20, 8, 0, 0), L"2026-03-20 08:00:00", nullptr}, // back: its own number
        {COleDateTime(1999, 6, 1, 8, 0, 0), L"2000-01-01 00:00:00", L"JHD200001"},
        {COleDateTime(2101, 1, 1, 8, 0, 0), L"2099-12-31 00:00:00", L"JHD209912"},
        {COleDateTime(2100, 5, 1, 8, 0, 0), L"2100-05-01 08:00:00", L"JHD210005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.shown).ToUtf8());
        page.Date().SetTime(c.set);
        page.SendMessage(CVelDateTime::MSG_CHANGED, 0, 0);
        COleDateTime t;
        page.Date().GetTime(t);
        EXPECT_EQ(CString(c.shown), t.Format(L"%Y-%m-%d %H:%M:%S"));
        if (c.numberStart) EXPECT_EQ(0, page.BillCode().Find(c.numberStart)) << page.BillCode().ToUtf8();
        else EXPECT_EQ(own, page.BillCode());
    }
    // A new bill keeps the picker's date and numbers for it.
    page.Date().SetTime(COleDateTime(2026, 7, 9, 8, 0, 0));
    page.ToolCommand(101);
    EXPECT_EQ(0, page.BillCode().Find(L"JHD202607"));
}

TEST_F(PurBillEditTest, PreviousAndNextWalkTheSavedBills)
{
    CSuppInStockDlg& page = OpenEditor();
    SaveSimpleBill();
    const CString first = page.BillCode();
    SaveSimpleBill();
    const CString second = page.BillCode();
    page.SendMessage(CVelPreviousNextBtn::MSG_STEP, 0, 0);
    EXPECT_EQ(first, page.BillCode());
    EXPECT_EQ(1, page.Lines().RowCount());
    page.SendMessage(CVelPreviousNextBtn::MSG_STEP, 0, 0);
    EXPECT_EQ(CString(L"没有了！"), ToolTipText());
    EXPECT_EQ(first, page.BillCode());
    page.SendMessage(CVelPreviousNextBtn::MSG_STEP, 0, 1);
    EXPECT_EQ(second, page.BillCode());
    // An unsaved new bill with lines asks first; Yes stays to save it.
    page.ToolCommand(101);
    SendLine(-1, Line(L"茶", L"P1", 1, 10));
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(0, page.OnPrevNext(0));
    EXPECT_EQ(CString(L"单据未保存，是否先保存？"), m_answers->MessageTexts().back());
    EXPECT_EQ(1, page.Lines().RowCount());
}

TEST_F(PurBillEditTest, ABillInALockedPeriodIsShownLockedAndRefused)
{
    CSuppInStockDlg& page = OpenEditor();
    page.Date().SetTime(COleDateTime(2026, 3, 5, 9, 0, 0));
    page.OnBillDateChanged();
    const CString id = SaveSimpleBill();
    // Locked exactly on the bill's day.
    Exec(L"INSERT INTO T_MonthBalance(BalID,BillType,BalDate) VALUES ('L1',2,'2026-03-05 09:00:00')");
    page.OnHostCommand(101, 0, 0, 0, reinterpret_cast<INT_PTR>(id.GetString()));
    EXPECT_TRUE(page.Locked());
    EXPECT_NE(-1, page.LabelText(CSuppInStockDlg::IDC_BILLNO).Find(L"(锁定)"));
    EXPECT_FALSE(page.Remark().IsWindowEnabled());
    EXPECT_FALSE(page.Grid().IsWindowEnabled());
    EXPECT_TRUE(page.ToolBar().IsWindowEnabled());
    Save();
    EXPECT_EQ(CString(L"单据已锁定，不能修改！"), ToolTipText());
    // A sale-period lock does not lock purchase bills.
    Exec(L"UPDATE T_MonthBalance SET BillType=1");
    page.OnHostCommand(101, 0, 0, 0, reinterpret_cast<INT_PTR>(id.GetString()));
    EXPECT_FALSE(page.Locked());
    EXPECT_TRUE(page.Remark().IsWindowEnabled());
}

TEST_F(PurBillEditTest, TheCloseQuestionSavesOrKeepsTheTab)
{
    CSuppInStockDlg& page = OpenEditor();
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0)) << "nothing entered: closes";
    ChooseSupplier(L"甲供应商");
    SendLine(-1, Line(L"茶", L"P1", 2, 10));
    // No: closes without saving.
    m_answers->ShowMessageBox(2);
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(CString(L"单据是否保存？"), m_answers->MessageTexts().back());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Purchase"));
    // Yes with a failing check: the tab stays.
    page.Supplier().SetWindowTextW(L"");
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(1, page.OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Purchase"));
    // Yes: saved, then closes.
    ChooseSupplier(L"甲供应商");
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Purchase"));
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0)) << "saved and unchanged: no question";
}

TEST_F(PurBillEditTest, OrderLinesFromTheHostBecomeANewBillWithItsBillToBillRecord)
{
    CSuppInStockDlg& page = OpenEditor();
    Exec(L"INSERT INTO T_PurOrderMain(PurID,BillCode,FileKey,CompanyCode,RecCount,OrderStatus) VALUES (1,'CGDD1','OK1','S1',0,0);"
         L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,RowID,OrderCount,RecCount,"
         L"OrderStatus,IsSystem) VALUES (1,'CGDD1','S1','P1','','OK1-1',10,0,0,0),(1,'CGDD1','S1','P1','','OK1-2',1,0,0,0);");
    vel::purline::PurBillLine a = Line(L"茶", L"P1", 5, 10), b = Line(L"茶", L"P1", 1, 120, 120, L"", L"箱", 12);
    a.orderID = b.orderID = L"1";
    a.rowID = L"OK1-1";
    b.rowID = L"OK1-2";
    a.custName = b.custName = L"甲供应商";
    a.picture = L"";
    const CString text = vel::purline::WriteLinesText({a, b});
    EXPECT_EQ(0, page.OnHostCommand(122, reinterpret_cast<INT_PTR>(L"FGYSJHD01"), 0, 5,
                                    reinterpret_cast<INT_PTR>(text.GetString())));
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(5, page.SourceKind());
    EXPECT_EQ(CString(L"甲供应商"), page.Supplier().GetEdit().GetWindowStr());
    EXPECT_EQ(CString(L"OK1-2"), page.Lines().Cell(1, COL_ROWID));
    EXPECT_EQ(CString(L"170.00"), page.TotalAmount());
    ChooseSupplier(L"甲供应商");
    Save();
    ASSERT_NE(CString(L"0"), page.PurID());
    // The record names the order received, by its number; the header its id.
    EXPECT_EQ(Scalar(L"SELECT FromID||'|'||ToID||'|'||ExBillType FROM S_Bill2BillLog"), L"CGDD1|" + page.BillCode() + L"|5");
    EXPECT_EQ(CString(L"1"), Scalar(L"SELECT PurOrderID FROM T_Purchase WHERE PurID=" + page.PurID()));
    // Each line received against its own order row.
    EXPECT_EQ(Scalar(L"SELECT group_concat(printf('%g',RecCount),' ') FROM (SELECT * FROM T_PurOrderItem ORDER BY RowID)"),
              L"5 1");
    // Another kind fills nothing; an empty text keeps the bill as it is.
    page.OnHostCommand(122, 0, 0, 3, reinterpret_cast<INT_PTR>(text.GetString()));
    EXPECT_EQ(0, page.Lines().RowCount());
    EXPECT_EQ(3, page.SourceKind());
}

// A bill that received order lines and stocked a serial number, saved as a
// new bill of another supplier: the copy neither receives the order lines
// again nor stocks the serial number a second time.
TEST_F(PurBillEditTest, ABillSavedAsNewDropsItsOrderLinksAndSerialNumbers)
{
    CSuppInStockDlg& page = OpenEditor();
    Exec(L"INSERT INTO T_PurOrderMain(PurID,BillCode,FileKey,CompanyCode,RecCount,OrderStatus) VALUES (1,'CGDD1','OK1','S1',0,0);"
         L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,RowID,OrderCount,RecCount,"
         L"OrderStatus,IsSystem) VALUES (1,'CGDD1','S1','P1','','OK1-1',10,0,0,0);");
    vel::purline::PurBillLine a = Line(L"茶", L"P1", 10, 10);
    a.orderID = L"1";
    a.rowID = L"OK1-1";
    a.custName = L"甲供应商";
    a.picture = L"";
    const CString text = vel::purline::WriteLinesText({a});
    page.OnHostCommand(122, reinterpret_cast<INT_PTR>(L"FGYSJHD01"), 0, 5, reinterpret_cast<INT_PTR>(text.GetString()));
    ASSERT_EQ(1, page.Lines().RowCount());
    SendLine(-1, Line(L"手机", L"P3", 1, 1000, 1000, L"", L"个", 1, L"SN-1", L"9"));
    ChooseSupplier(L"甲供应商");
    Save();
    const CString first = page.BillCode();
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Purchase"));
    ASSERT_EQ(L"10", Scalar(L"SELECT printf('%g',RecCount) FROM T_PurOrderItem WHERE RowID='OK1-1'"));
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE IMEINO='SN-1'"));
    const CString stockBefore = Scalar(L"SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1'");

    ChooseSupplier(L"丙供应商");
    m_answers->ShowMessageBox(1);
    Save();
    ASSERT_NE(first, page.BillCode());
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_Purchase"));
    // The order line is received once, the serial number stocked once.
    EXPECT_EQ(L"10", Scalar(L"SELECT printf('%g',RecCount) FROM T_PurOrderItem WHERE RowID='OK1-1'"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE IMEINO='SN-1'"));
    EXPECT_EQ(first, Scalar(L"SELECT BillCode FROM T_ProdIMEI WHERE IMEINO='SN-1'"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_PurchaseList WHERE PurBillCode='" + page.BillCode() +
                       L"' AND (IFNULL(RowID,'')<>'' OR IFNULL(ProdSNO,'')<>'' OR IFNULL(PurOrderID,0)<>0)"));
    // The copy's goods are stocked as plain goods.
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_PurchaseList WHERE PurBillCode='" + page.BillCode() + L"'"));
    EXPECT_NE(stockBefore, Scalar(L"SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1'"));
}

TEST_F(PurBillEditTest, CancellingAnUnbalancedSplitPutsThePaymentBackOnTheDefaultAccount)
{
    CVelAccountEditDlg& split = SplitOf100(L"60", L"30");
    CSuppInStockDlg& page = *m_page;
    ASSERT_TRUE(split.IsWindowVisible());
    EXPECT_EQ(CString(L"90.00"), split.AccountTotal());
    KeyPress(split.AmountEdit().m_hWnd, VK_ESCAPE);
    EXPECT_FALSE(split.IsWindowVisible());
    const auto rows = split.GetAccountRows();
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(CString(L"100.00"), rows[0][1]);
    EXPECT_EQ(CString(L"0.00"), rows[1][1]);
    // An emptied cell is 0.00; one account used with another amount is set to the paid amount.
    Click(page.GetDlgItem(CSuppInStockDlg::IDC_ACCBTN)->m_hWnd);
    ::SendMessage(split.AmountEdit().m_hWnd, EM_SETSEL, 0, -1);
    KeyPress(split.AmountEdit().m_hWnd, VK_BACK);
    EXPECT_EQ(CString(L"0.00"), split.List().GetItemText(0, 2));
    SplitAmount(1, L"70");
    EXPECT_TRUE(split.CheckAmountSum(100));
    EXPECT_EQ(CString(L"100.00"), split.List().GetItemText(1, 2));
    // "新增账户" asks the main window for the account card.
    split.OnNewAccount();
    EXPECT_FALSE(split.IsWindowVisible());
}

TEST_F(PurBillEditTest, TheSplitShowsAboveItsButtonAndKeepsItsSizeEachTimeItIsPlaced)
{
    CVelAccountEditDlg& split = SplitOf100(L"60", L"40");
    CSuppInStockDlg& page = *m_page;
    CWnd* acc = page.GetDlgItem(CSuppInStockDlg::IDC_ACCBTN);
    CRect btn, first;
    acc->GetWindowRect(&btn);
    split.GetWindowRect(&first);
    // The mouse over the button places it again, and so does each click:
    // where it was, as large as it was.
    MouseMove(acc->m_hWnd, POINT{10, 5});
    MouseMove(acc->m_hWnd, POINT{12, 6});
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        Click(acc->m_hWnd);
        ASSERT_TRUE(split.IsWindowVisible());
        CRect now;
        split.GetWindowRect(&now);
        EXPECT_EQ(first.Width(), now.Width());
        EXPECT_EQ(first.Height(), now.Height());
        EXPECT_EQ(first.left, now.left);
        EXPECT_EQ(first.top, now.top);
    }
    // Its frame's lower edge at the button's top, or a few pixels over it.
    EXPECT_EQ(btn.left, first.left);
    EXPECT_TRUE(first.bottom >= btn.top && first.bottom <= btn.top + 6) << first.bottom << " " << btn.top;
    EXPECT_TRUE(GrabStackToPng(page.m_hWnd, {split.m_hWnd}, OutputFolder() + "/pur_split_at_its_button.png"));
    MouseAway();
}

TEST_F(PurBillEditTest, TheTextAndDateInfoButtonsWearTheExtensionButtonPictures)
{
    CSuppInStockDlg& page = OpenEditor();
    for (int id : {int(CSuppInStockDlg::IDC_TEXTBTN), int(CSuppInStockDlg::IDC_DATEBTN)}) {
        SCOPED_TRACE(id);
        auto* btn = dynamic_cast<CVelBtn*>(page.GetDlgItem(id));
        ASSERT_NE(nullptr, btn);
        const struct { int state; const wchar_t* key; } pictures[] = {
            {CVelBtn::STATE_NORMAL, L"\\images\\btn\\public\\btn_ext_normal.png"},
            {CVelBtn::STATE_HOVER, L"\\images\\btn\\public\\btn_ext_over.png"},
            {CVelBtn::STATE_PRESSED, L"\\images\\btn\\public\\btn_ext_press.png"},
        };
        for (const auto& p : pictures)
            EXPECT_EQ(CVelImageMgr::GetInstance()->GetImage(p.key), btn->GetBackgroundImage(p.state)) << p.state;
    }
    Picture(page.m_hWnd, "pur_editor_ext_buttons.png");
}

// What the skinned frame does when its close picture is clicked (the test
// program folder has no frame pictures to click): it asks the window with
// 0x0614 and ends it as a dialog unless the window set a result.
LONG_PTR FrameCloseClicked(CWnd& wnd)
{
    ::SetWindowLongPtr(wnd.m_hWnd, DWLP_MSGRESULT, 0);
    wnd.SendMessage(CVelSubClassWnd::MSG_CLOSE, 0, 0);
    return ::GetWindowLongPtr(wnd.m_hWnd, DWLP_MSGRESULT);
}

TEST_F(PurBillEditTest, TheSplitsCloseButtonCancelsAndTheSummaryFollowsTheResetSplit)
{
    CVelAccountEditDlg& split = SplitOf100(L"60", L"40");
    CSuppInStockDlg& page = *m_page;
    Click(split.GetDlgItem(CVelAccountEditDlg::IDC_OK)->m_hWnd);
    ASSERT_FALSE(split.IsWindowVisible());
    EXPECT_EQ(CString(L"现金:60.00 银行:40.00 "), page.LabelText(CSuppInStockDlg::IDC_ACCBTN));

    // 60 and 30 of 100, then the frame's close button.
    Click(page.GetDlgItem(CSuppInStockDlg::IDC_ACCBTN)->m_hWnd);
    ASSERT_TRUE(split.IsWindowVisible());
    SplitAmount(1, L"30");
    EXPECT_EQ(CString(L"90.00"), split.AccountTotal());
    ASSERT_NE(nullptr, CVelSubClassWnd::FromHandle(split.m_hWnd));
    EXPECT_NE(0, FrameCloseClicked(split)) << "the frame must not end the split";
    EXPECT_FALSE(split.IsWindowVisible());
    EXPECT_TRUE(split.IsWindow()) << "the split lives as long as its editor";
    const auto rows = split.GetAccountRows();
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(CString(L"100.00"), rows[0][1]);
    EXPECT_EQ(CString(L"0.00"), rows[1][1]);
    EXPECT_EQ(CString(L"现金:100.00 "), page.LabelText(CSuppInStockDlg::IDC_ACCBTN));
    Picture(page.m_hWnd, "pur_split_closed.png");

    // A balanced split closed by the frame stays as it is.
    Click(page.GetDlgItem(CSuppInStockDlg::IDC_ACCBTN)->m_hWnd);
    TypeInto(split.AmountEdit(), L"70");
    SplitAmount(1, L"30");
    FrameCloseClicked(split);
    EXPECT_FALSE(split.IsWindowVisible());
    EXPECT_EQ(CString(L"70.00"), split.GetAccountRows()[0][1]);
    EXPECT_EQ(CString(L"30.00"), split.GetAccountRows()[1][1]);
}

TEST_F(PurBillEditTest, ThePrepaidBalancePanelProposesAndLimitsTheBalanceUsed)
{
    CSuppInStockDlg& page = OpenEditor();
    ChooseSupplier(L"甲供应商");
    SendLine(-1, Line(L"茶", L"P1", 10, 10));
    TypeInto(page.Amount(CSuppInStockDlg::IDC_PAID), L"30");
    CBillExtendWnd& bal = page.Extension(CSuppInStockDlg::IDC_BALBTN);
    EXPECT_EQ(CString(L"50.00"), bal.GetItemValue(L"StaticAmount", false));
    struct {
        const wchar_t* balance;
        const wchar_t* proposed;
    } cases[] = {{L"50.00", L"50.00"}, {L"500.00", L"70.00"}};
    for (const auto& c : cases) {
        bal.SetItemValue(L"StaticAmount", c.balance, false);
        page.SendMessage(CSuppInStockDlg::MSG_NOTIFY, reinterpret_cast<WPARAM>(L"BalAmount"), reinterpret_cast<LPARAM>(bal.m_hWnd));
        EXPECT_EQ(CString(c.proposed), bal.GetItemValue(L"BalAmount", false));
    }
    bal.SetItemValue(L"StaticAmount", L"50.00", false);
    UseBalance(L"60");
    EXPECT_DOUBLE_EQ(0, page.BalanceUse());
    EXPECT_EQ(CString(L"扣余额不能大于总余额[50.00]！"), PopupText());
    UseBalance(L"50");
    EXPECT_DOUBLE_EQ(50, page.BalanceUse());
    Save();
    ASSERT_NE(CString(L"0"), page.PurID());
    EXPECT_EQ(Of(page.PurID(), L"printf('%g|%g|%g',GetAmount,BalAmount,OweAmount)"), L"80|50|20");
    // The saved bill may use again what it used: 50 held back plus the 0 left.
    EXPECT_EQ(CString(L"0.00"), bal.GetItemValue(L"StaticAmount", false));
    UseBalance(L"50");
    EXPECT_DOUBLE_EQ(50, page.BalanceUse());
    Save();
    EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
    EXPECT_EQ(Scalar(L"SELECT printf('%g',BalanceAmount) FROM T_Customer WHERE CustCode='S1'"), L"0");
}

} // namespace
} // namespace vel::testing
