// The order amount, the whole-order rate and the deposit of the purchase
// order editor as lines come and go, and the delivery address an order
// shows.
#include "PurOrderEditorFixture.h"

namespace vel::testing {
namespace {

using namespace vel::purorder;

using PurOrderAmountsTest = PurOrderEditorTest;

// The steps run in turn on one page and none resets it, so each expected amount builds on the one
// before. Reordering or dropping a step changes all the figures after it.
TEST_F(PurOrderAmountsTest, ChangedLinesKeepTheTypedDepositUpToTheOrderAmount)
{
    Dlg& page = OpenOrder();
    Choose(L"甲供应商");
    // The counts differ so that the order amount shows which line was touched: 20 + 30 + 10 + 40 =
    // 100.
    for (double count : {2.0, 3.0, 1.0, 4.0}) RelayLine(-1, Line(L"茶", L"P1", count, 10));
    EXPECT_EQ(CString(L"100.00"), page.Amount(Dlg::IDC_ORDERAMT).GetWindowStr());
    TypeInto(page.Amount(Dlg::IDC_DEPOSIT), L"30");
    struct Step {
        const char* what;
        std::function<void()> act;
        const wchar_t *amount, *deposit;
    } steps[] = {
        {"a line added", [&] { ScanLine(Line(L"茶", L"P1", 1, 10)); }, L"110.00", L"30"},
        {"a count typed",
         [&] {
             // Row 0 goes from 2 pieces to 1, which takes 10 off the 110.
             Click(page.Grid().m_hWnd, OrderCell(0, OC_SHOWCOUNT));
             TypeInto(page.CellEditor(), L"1");
             KeyPress(page.CellEditor().m_hWnd, VK_RETURN);
         },
         L"100.00", L"30"},
        {"a line deleted",
         [&] {
             // The delete command carries no row number, so the selection made just before it
             // names the row. Row 1 is the 3-piece line, hence 100 - 30 = 70.
             page.Grid().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
             page.OnLineCommand(Dlg::ID_DELETE_ROW);
         },
         L"70.00", L"30"},
        {"lines deleted below the deposit",
         [&] {
             // Rows move up after each delete, so index 0 serves three times. The lines by now
             // hold 1, 1, 4 and 1 pieces; the first three go and 10 is left, below the deposit of
             // 30, which is cut to 10.
             for (int i = 0; i < 3; ++i) {
                 page.Grid().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                 page.OnLineCommand(Dlg::ID_DELETE_ROW);
             }
         },
         L"10.00", L"10.00"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(CString(s.amount), page.Amount(Dlg::IDC_ORDERAMT).GetWindowStr());
        // The field shows what was typed until it loses the focus, then with 2 decimals.
        EXPECT_DOUBLE_EQ(std::wcstod(s.deposit, nullptr), std::wcstod(page.Amount(Dlg::IDC_DEPOSIT).GetWindowStr(), nullptr));
    }
}

TEST_F(PurOrderAmountsTest, RowsAreRenumberedClearedAndReplaced)
{
    Dlg& page = OpenOrder();
    for (const wchar_t* n : {L"一", L"二", L"三", L"四"}) RelayLine(-1, Line(n, L"P1", 1, 10));
    page.Grid().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    page.OnLineCommand(Dlg::ID_DELETE_ROW);
    CString nos;
    // Number and name are joined row by row, so one comparison covers both the renumbering and the
    // order of the rows left.
    for (int r = 0; r < page.Lines().RowCount(); ++r) nos += page.Lines().Cell(r, OC_NO) + page.Lines().Cell(r, OC_NAME);
    EXPECT_EQ(nos, L"1一2三3四");
    page.Grid().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // Clearing differs from deleting: the row and its number stay while its content goes, so only
    // two of the three lines of 10 count towards the total.
    page.OnLineCommand(Dlg::ID_CLEAR_ROW);
    EXPECT_EQ(CString(L"1"), page.Lines().Cell(0, OC_NO));
    EXPECT_EQ(CString(), page.Lines().Cell(0, OC_NAME));
    EXPECT_EQ(CString(L"20.00"), page.TotalAmount()) << "a cleared row is no line";
    // A saved line replaced from the line editor loses its order row.
    Choose(L"甲供应商");
    SaveAnswering(Qt::Key_S);
    // The row id must be there first, or finding it empty after the replacement would prove
    // nothing.
    ASSERT_FALSE(page.Lines().Cell(0, OC_ROWID).IsEmpty());
    // A row of 0 replaces that line in place, where -1 appends a new one.
    RelayLine(0, Line(L"五", L"P1", 2, 10));
    EXPECT_EQ(CString(L"1"), page.Lines().Cell(0, OC_NO));
    EXPECT_EQ(CString(L"五"), page.Lines().Cell(0, OC_NAME));
    EXPECT_EQ(CString(), page.Lines().Cell(0, OC_ROWID));
    // A text that is no line changes nothing.
    EXPECT_EQ(0, page.SendMessage(Dlg::MSG_LINE, 0, reinterpret_cast<LPARAM>(L"not json")));
    EXPECT_EQ(CString(L"五"), page.Lines().Cell(0, OC_NAME));
}

TEST_F(PurOrderAmountsTest, AnOrderShowsItsOwnAddressAndOnlyANewOneTakesTheRememberedOne)
{
    Dlg& page = OpenOrder();
    Choose(L"甲供应商");
    RelayLine(-1, Line(L"茶", L"P1", 1, 10));
    TypeInto(page.Address(), L"东仓");
    SaveAnswering(Qt::Key_S);
    // The id is kept here because command 101 starts another order on the same page.
    const CString east = page.PurID();
    EXPECT_EQ(CString(L"东仓"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDER_ADDRESS", L""));
    page.ToolCommand(101);
    Choose(L"甲供应商");
    EXPECT_EQ(CString(L"东仓"), page.Address().GetWindowStr()) << "a new order's empty address is proposed";
    // The second order gets a different address, so the first one, when reopened, can be seen to
    // show its own.
    TypeInto(page.Address(), L"西仓");
    RelayLine(-1, Line(L"茶", L"P1", 1, 10));
    SaveAnswering(Qt::Key_S);
    // The first order still shows, and saved again keeps, its own address.
    Reopen(east);
    EXPECT_EQ(CString(L"东仓"), page.Address().GetWindowStr());
    TypeInto(page.Remark(), L"再存");
    SaveAnswering(Qt::Key_S);
    // The order is looked up by the page's present id and not by the one kept above, since saving
    // a draft again gives it a new id.
    EXPECT_EQ(OfOrder(page.PurID(), L"SendAddr"), L"东仓");
}

} // namespace
} // namespace vel::testing
