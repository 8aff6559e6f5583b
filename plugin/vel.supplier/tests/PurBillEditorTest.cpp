// The purchase bill editor driven as a clerk drives it: a supplier picked
// by keys, lines arriving from the line editor, counts and prices typed in
// the grid, rows removed, the whole-bill discount and the payment split,
// saved and checked in the database, then edited, navigated and closed.
#include "PurEditorFixture.h"

#include "VelDataCommon.h"

#include <algorithm>

namespace vel::testing {
namespace {

using namespace vel::purbill;

// The date box shows the day the bill keeps, without a time that would
// always read 00:00:00.
TEST_F(PurEditorTest, TheDateBoxShowsTheDayTheBillKeeps)
{
    // The test reads the same control in two ways: the text it draws and the time value it holds.
    // The lambda fetches the text afresh on each call, so both checks see what is on screen at
    // that moment.
    CSuppInStockDlg& page = OpenEditor();
    auto shown = [&] {
        CString text;
        page.Date().GetWindowText(text);
        return text;
    };
    COleDateTime day;
    page.Date().GetTime(day);
    // The expected text is made from the box's own value, so the test passes on whatever day it
    // runs.
    EXPECT_EQ(CUtil::COleDateTime2CString(day, 0), shown());
    // A time part would bring a colon with it, so -1 from Find proves that none is drawn.
    EXPECT_EQ(-1, shown().Find(L':')) << CString(shown()).ToUtf8();
    Picture(page.m_hWnd, "pur_bill_date.png");
}

// One bill is carried through the whole test, and each step builds on the amounts left by the one
// before: 1320 after the lines arrive, 1432 after the grid edits, 1300 after the discount.
// Changing an early count or price therefore changes nearly every later expectation, including
// those read from the database.
TEST_F(PurEditorTest, ABillTypedAndPickedIsSavedWithEverythingItMoves)
{
    CSuppInStockDlg& page = OpenEditor();
    ASSERT_NE(nullptr, m_editor);
    EXPECT_EQ(CString(L"0"), page.PurID());
    EXPECT_EQ(CString(L"100.000000"), page.Amount(CSuppInStockDlg::IDC_RATE).GetWindowStr());
    EXPECT_EQ(CString(L"付款账户：现金（默认）"), page.LabelText(CSuppInStockDlg::IDC_ACCBTN));
    EXPECT_TRUE(page.Grid().GetDlgItem(CSuppInStockDlg::IDC_ADDLINE)->IsWindowVisible());

    PickSupplier(L"jgys");
    EXPECT_EQ(CString(L"30.00"), page.LabelText(CSuppInStockDlg::IDC_OWED));
    EXPECT_EQ(CString(L"北街2号"), page.Address().GetWindowStr());
    EXPECT_EQ(CString(L"甲供应商"), m_editor->company) << "the line editor proposes this supplier's prices";

    // Enter on the supplier goes to the date, Enter there opens a new line.
    HWND suppEdit = page.Supplier().GetEdit().m_hWnd;
    ::SetFocus(suppEdit);
    // The date control may keep the keyboard in a child window, so the wait accepts either, and
    // the next Enter goes to whichever window really has the focus.
    KeyPress(suppEdit, VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == page.Date().m_hWnd || ::IsChild(page.Date().m_hWnd, ::GetFocus()); }));
    KeyPress(::GetFocus(), VK_RETURN);
    EXPECT_EQ(1, m_editor->newLines);
    EXPECT_TRUE(page.Panel().IsWindowVisible());

    // Three lines from the line editor; a fourth equal to the first merges.
    EXPECT_EQ(1, SendLine(0, Line(L"茶", L"P1", 2, 120, 120, L"", L"箱", 12)));
    SendLine(1, Line(L"茶", L"P1", 5, 10));
    SendLine(2, Line(L"手机", L"P3", 1, 1000, 1000, L"", L"个", 1, L"SN-1", L"9"));
    // This line matches row 1 in product and price, so the counts add up to 5 + 3 = 8 and no
    // fourth row appears. Row 0 is the same product, but sold by the 箱 of 12 at 120, and stays
    // apart.
    SendLine(-1, Line(L"茶", L"P1", 3, 10));
    ASSERT_EQ(3, page.Lines().RowCount());
    EXPECT_EQ(3, m_editor->count);
    EXPECT_EQ(CString(L"8.00"), page.Lines().Cell(1, COL_SHOWCOUNT));
    EXPECT_EQ(CString(L"茶"), page.Grid().Cell(1, COL_NAME)) << "the grid shows the rows";
    EXPECT_FALSE(page.Grid().GetDlgItem(CSuppInStockDlg::IDC_ADDLINE)->IsWindowVisible());
    // 2 x 120 + 8 x 10 + 1 x 1000 = 1320. The paid amount follows the total as long as nobody has
    // typed one.
    EXPECT_EQ(CString(L"1320.00"), page.TotalAmount());
    EXPECT_EQ(CString(L"1320.00"), page.Amount(CSuppInStockDlg::IDC_PAID).GetWindowStr());

    // A click on row 0's count edits it in place; Down walks to row 1's.
    Click(page.Grid().m_hWnd, CellPoint(0, COL_SHOWCOUNT));
    ASSERT_TRUE(page.CellEditor().IsWindowVisible());
    EXPECT_EQ(CString(L"2.00"), page.CellEditor().GetWindowStr());
    TypeInto(page.CellEditor(), L"3");
    KeyPress(page.CellEditor().m_hWnd, VK_DOWN);
    // Leaving the cell with Down stores the typed count. The shown count is in cartons and the
    // plain count in pieces: 3 x 12 = 36, while the amount is 3 x 120 = 360.
    EXPECT_EQ(CString(L"3.00"), page.Lines().Cell(0, COL_SHOWCOUNT));
    EXPECT_EQ(CString(L"36.00"), page.Lines().Cell(0, COL_COUNT));
    EXPECT_EQ(CString(L"360.00"), page.Lines().Cell(0, COL_AMOUNT));
    ASSERT_TRUE(page.CellEditor().IsWindowVisible()) << "row 1's count opened by Down";
    EXPECT_EQ(CString(L"8.00"), page.CellEditor().GetWindowStr());
    KeyPress(page.CellEditor().m_hWnd, VK_UP);
    EXPECT_EQ(CString(L"3.00"), page.CellEditor().GetWindowStr()) << "Up goes back to row 0";
    ::SetFocus(page.Grid().m_hWnd);
    Pump();
    // The price cell edits the discounted price.
    Click(page.Grid().m_hWnd, CellPoint(1, COL_SHOWPRICE));
    ASSERT_TRUE(page.CellEditor().IsWindowVisible());
    TypeInto(page.CellEditor(), L"9");
    ::SetFocus(page.Grid().m_hWnd);
    // Moving the focus to the grid ends the cell edit, and the queued messages are handled before
    // the row is read.
    Pump();
    // The typed 9 is kept as a discounted price against the line's 10, hence 90.00%, and the
    // amount becomes 8 x 9 = 72.
    EXPECT_EQ(CString(L"折：9.00"), page.Lines().Cell(1, COL_DISCPRICE));
    EXPECT_EQ(CString(L"90.00%"), page.Lines().Cell(1, COL_DISCRATE));
    EXPECT_EQ(CString(L"72.00"), page.Lines().Cell(1, COL_AMOUNT));
    // A serial-number line is changed through its editor only.
    Click(page.Grid().m_hWnd, CellPoint(2, COL_SHOWCOUNT));
    EXPECT_FALSE(page.CellEditor().IsWindowVisible());
    EXPECT_EQ(CString(L"该行货品有串号，不能直接修改数量，请点“修改”操作！"), ToolTipText());
    // Its "修改" link hands the row to the line editor.
    Click(page.Grid().m_hWnd, CellPoint(2, COL_MODIFY));
    EXPECT_EQ(2, m_editor->row);
    EXPECT_EQ(CString(L"手机"), m_editor->name);
    // An assertion rather than an expectation, because field 19 is read next and a shorter list
    // would be indexed past its end.
    ASSERT_EQ(21u, m_editor->fields.size());
    EXPECT_EQ(CString(L"SN-1"), m_editor->fields[19]);
    // 360 + 72 + 1000 = 1432.
    EXPECT_EQ(CString(L"1432.00"), page.TotalAmount());

    // 90 percent of the whole bill; 1200 paid over two accounts.
    TypeInto(page.Amount(CSuppInStockDlg::IDC_RATE), L"90");
    // 1432 x 0.90 = 1288.80. Rate and discounted amount drive each other: typing 1300 below gives
    // 1300 / 1432 = 90.782123 percent. Both also overwrite the paid amount, so 1200 has to be
    // typed last.
    EXPECT_EQ(CString(L"1288.80"), page.Amount(CSuppInStockDlg::IDC_DISCAMT).GetWindowStr());
    EXPECT_EQ(CString(L"1288.80"), page.Amount(CSuppInStockDlg::IDC_PAID).GetWindowStr());
    TypeInto(page.Amount(CSuppInStockDlg::IDC_DISCAMT), L"1300");
    EXPECT_EQ(CString(L"90.782123"), page.Amount(CSuppInStockDlg::IDC_RATE).GetWindowStr());
    EXPECT_EQ(CString(L"1300.00"), page.Amount(CSuppInStockDlg::IDC_PAID).GetWindowStr());
    TypeInto(page.Amount(CSuppInStockDlg::IDC_PAID), L"1200");
    CVelAccountEditDlg& split = *page.Splitter();
    EXPECT_EQ(CString(L"1200.00"), split.BillAmount());
    Click(page.GetDlgItem(CSuppInStockDlg::IDC_ACCBTN)->m_hWnd);
    ASSERT_TRUE(split.IsWindowVisible());
    ASSERT_TRUE(split.AmountEdit().IsWindowVisible()) << "row 0 opens for editing";
    TypeInto(split.AmountEdit(), L"700");
    // Column 2 of the split holds the amount; opening row 1 there moves the one amount editor on
    // from row 0.
    split.OnCellClick(1, 2);
    TypeInto(split.AmountEdit(), L"400");
    Click(split.GetDlgItem(CVelAccountEditDlg::IDC_OK)->m_hWnd);
    EXPECT_TRUE(split.IsWindowVisible()) << "1100 of 1200 cannot be confirmed";
    EXPECT_EQ(CString(L"账户收款金额不等于单据收款金额！"), ToolTipText());
    split.OnCellClick(1, 2);
    TypeInto(split.AmountEdit(), L"500");
    Picture(split.m_hWnd, "pur_account_split.png");
    Click(split.GetDlgItem(CVelAccountEditDlg::IDC_OK)->m_hWnd);
    EXPECT_FALSE(split.IsWindowVisible());
    EXPECT_EQ(CString(L"现金:700.00 银行:500.00 "), page.LabelText(CSuppInStockDlg::IDC_ACCBTN));
    // 30 of the deposit of 50 on top.
    page.Extension(CSuppInStockDlg::IDC_BALBTN).SetItemValue(L"BalAmount", L"30", false);
    // SendMessage returns only after the page has handled the notice, so the balance used can be
    // read straight away. The panel is identified by its window in lParam.
    page.SendMessage(CSuppInStockDlg::MSG_NOTIFY, reinterpret_cast<WPARAM>(L""),
                     reinterpret_cast<LPARAM>(page.Extension(CSuppInStockDlg::IDC_BALBTN).m_hWnd));
    EXPECT_DOUBLE_EQ(30, page.BalanceUse());
    page.Remark().SetWindowTextW(L"月初进货");
    Picture(page.m_hWnd, "pur_editor_lines.png");

    // Taken before saving, to show that the bill is stored under the number the clerk already saw.
    const CString code = page.BillCode();
    Save();
    EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
    const CString id = page.PurID();
    ASSERT_NE(CString(L"0"), id);
    // The stored received amount includes the deposit: 1200 + 30 = 1230, which leaves 1300 - 1230
    // = 70 owed.
    EXPECT_EQ(Of(id, L"BillCode||'|'||CompanyName||'|'||printf('%g|%g|%g|%g|%g',BillAmount,DiscountAmount,GetAmount,"
                     L"BalAmount,OweAmount)||'|'||Remark||'|'||SendAddr"),
              code + L"|甲供应商|1432|1300|1230|30|70|月初进货|北街2号");
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdName||':'||printf('%g',ProdShowCount)||':'||printf('%g',ProdAmount),',') FROM "
                     L"(SELECT * FROM T_PurchaseList WHERE PurID=" + id + L" ORDER BY ID)"),
              L"茶:3:360,茶:8:72,手机:1:1000");
    // P1 gets 36 pieces from the cartons and 8 single ones, 44 together; stock is counted in
    // pieces, not in the unit shown.
    EXPECT_EQ(Scalar(L"SELECT group_concat(printf('%g',CurStock),'/') FROM (SELECT CurStock FROM T_Prod WHERE ProdID IN "
                     L"('P1','P3') ORDER BY ProdID)"),
              L"44/1");
    // Only the two account payments are receipts of this bill; the 30 from the deposit makes no
    // row here.
    EXPECT_EQ(Scalar(L"SELECT group_concat(AccountName||':'||printf('%g',RecAmount),',') FROM (SELECT * FROM T_Receipts "
                     L"WHERE BillCode='" + code + L"' AND BillType=2 ORDER BY ID)"),
              L"现金:700,银行:500");
    EXPECT_EQ(Scalar(L"SELECT group_concat(printf('%g',CurAmount),'/') FROM (SELECT CurAmount FROM T_Account ORDER BY AccID)"),
              L"300/500");
    // The supplier was owed 30 and this bill adds 70, giving 100; the deposit falls from 50 to 20.
    EXPECT_EQ(Scalar(L"SELECT printf('%g/%g',CurAmount,BalanceAmount) FROM T_Customer WHERE CustCode='S1'"), L"100/20");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE BillCode='" + code + L"'"), 1);
    EXPECT_EQ(Scalar(L"SELECT OperateType||'|'||OperateRemark FROM T_Log WHERE FuncName='记进货'"),
              L"新增|单号" + code + L" 金额1432.00 折后:1300.00 付:1200.00");
    const std::vector<std::string> up = Files();
    EXPECT_TRUE(std::any_of(up.begin(), up.end(), [&](const std::string& f) {
        return f.find("PURBILL_" + code.ToUtf8() + "_") != std::string::npos;
    })) << "the bill's packet";
    const std::vector<std::string> mob = Files("MobData");
    EXPECT_NE(mob.end(), std::find(mob.begin(), mob.end(), "PUR_" + code.ToUtf8() + ".json"));
    // Reloaded as stored.
    EXPECT_EQ(3, page.Lines().RowCount());
    // The deposit is split off again on loading, so the box shows 1200 and not the stored 1230.
    EXPECT_EQ(CString(L"1200.00"), page.Amount(CSuppInStockDlg::IDC_PAID).GetWindowStr());
    EXPECT_EQ(CString(L"现金:700.00 银行:500.00 "), page.LabelText(CSuppInStockDlg::IDC_ACCBTN));
    EXPECT_EQ(CString(L"90.782100"), page.Amount(CSuppInStockDlg::IDC_RATE).GetWindowStr()) << "stored with 6 decimals";
    // The reloaded rate differs from the typed one in its last digits, and that must not count as
    // a change. No answer is prepared for a message box in this test, and 0 from command 118 lets
    // the tab close.
    EXPECT_FALSE(page.IsBillModified());
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0)) << "a bill only looked at closes without a question";
}

} // namespace
} // namespace vel::testing
