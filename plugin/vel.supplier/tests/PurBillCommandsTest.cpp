// The purchase bill editor's commands: the tool bar items that open other
// windows, the owed-amount link, the host's supplier and list commands, rows
// removed and emptied through the grid's links, and the exchange rate.
#include "PurEditorFixture.h"

#include <algorithm>

namespace vel::testing {
namespace {

using namespace vel::purbill;

using PurBillCommandsTest = PurEditorTest;

TEST_F(PurBillCommandsTest, ToolBarItemsAndLinksOpenTheirWindows)
{
    CSuppInStockDlg& page = OpenEditor();
    page.ToolCommand(106);
    ASSERT_EQ(1u, Commands(100).size());
    EXPECT_EQ(CString(L"FGYSJHL01"), Commands(100)[0].text1);
    // A new bill cannot go to a sale bill; a saved one goes with its number.
    page.ToolCommand(108);
    EXPECT_EQ(CString(L"请先保存进货单！"), ToolTipText());
    EXPECT_TRUE(Commands(122).empty());
    SaveSimpleBill();
    page.ToolCommand(108);
    ASSERT_EQ(1u, Commands(122).size());
    EXPECT_EQ(CString(L"FKHXSD02"), Commands(122)[0].text1);
    EXPECT_EQ(6, Commands(122)[0].kind);
    EXPECT_EQ(page.BillCode(), Commands(122)[0].text4);
    // The extension set-up is the main window's.
    page.ToolCommand(109);
    ASSERT_FALSE(m_mainRec.m_messages.empty());
    EXPECT_EQ(5030u, m_mainRec.m_messages.back().message);
    EXPECT_EQ(111u, m_mainRec.m_messages.back().wParam);
    EXPECT_EQ(2, m_mainRec.m_messages.back().lParam);
    // The owed amount opens the supplier's card.
    Click(page.GetDlgItem(CSuppInStockDlg::IDC_OWED)->m_hWnd);
    ASSERT_EQ(1u, Commands(101).size());
    EXPECT_EQ(CString(L"FXJGYS01"), Commands(101)[0].text1);
    EXPECT_EQ(CString(L"Modify"), Commands(101)[0].text2);
    // Confirming the split counts its use with the main window.
    CVelAccountEditDlg& split = *page.Splitter();
    Click(page.GetDlgItem(CSuppInStockDlg::IDC_ACCBTN)->m_hWnd);
    // The split gives its amount editor the keyboard as it shows, and the
    // toolkit follows a moment later: a click on OK before that has its press
    // taken away by the late focus. A user's click comes after it.
    ASSERT_TRUE(PumpUntil([&] { return split.IsWindowVisible() != FALSE; }));
    ASSERT_TRUE(PumpUntilKeyboardAt(::GetFocus()));
    Click(split.GetDlgItem(CVelAccountEditDlg::IDC_OK)->m_hWnd);
    EXPECT_FALSE(split.IsWindowVisible());
    EXPECT_TRUE(std::any_of(m_mainRec.m_messages.begin(), m_mainRec.m_messages.end(), [](const HostMessage& m) {
        return m.message == 3028 && m.wParam && CString(reinterpret_cast<const wchar_t*>(m.wParam)) == L"020314";
    }));
}

TEST_F(PurBillCommandsTest, TheHostNamesABillOrASupplier)
{
    CSuppInStockDlg& page = OpenEditor();
    const CString id = SaveSimpleBill();
    page.ToolCommand(101);
    EXPECT_EQ(0, page.Lines().RowCount());
    // A number is a bill; any other text a supplier of a new bill.
    EXPECT_EQ(0, page.OnHostCommand(101, 0, 0, 0, reinterpret_cast<INT_PTR>(id.GetString())));
    EXPECT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(id, page.PurID());
    const CString name = L"乙'供应商";
    EXPECT_EQ(0, page.OnHostCommand(101, 0, 0, 0, reinterpret_cast<INT_PTR>(name.GetString())));
    EXPECT_EQ(CString(L"0"), page.PurID());
    EXPECT_EQ(name, page.Supplier().GetEdit().GetWindowStr());
    EXPECT_EQ(CString(L"7.00"), page.LabelText(CSuppInStockDlg::IDC_OWED));
    EXPECT_EQ(name, m_editor->company);
    // A changed product list reaches the line editor; a new supplier the selector.
    const int reloads = m_editor->prodReloads;
    page.OnHostCommand(117, 0, 0, 0, 0);
    EXPECT_EQ(reloads + 1, m_editor->prodReloads);
    AddSupplier(L"S9", L"新供应商", L"xgys");
    CVelGetSelData::ClearSupList();
    const int before = page.Supplier().GetItemCount();
    page.OnHostCommand(105, 0, 0, 0, 0);
    EXPECT_EQ(before + 1, page.Supplier().GetItemCount());
}

TEST_F(PurBillCommandsTest, RowsAreRemovedAndEmptiedThroughTheGrid)
{
    CSuppInStockDlg& page = OpenEditor();
    ChooseSupplier(L"甲供应商");
    SendLine(-1, Line(L"茶", L"P1", 1, 10));
    SendLine(-1, Line(L"手机", L"P3", 1, 100));
    SendLine(-1, Line(L"茶", L"P1", 1, 10, -1, L"赠品"));
    ASSERT_EQ(3, page.Lines().RowCount());
    EXPECT_EQ(CString(L"120.00"), page.TotalAmount());
    // "删除" on the middle row.
    Click(page.Grid().m_hWnd, CellPoint(1, COL_DELETE));
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(L"2"), page.Grid().Cell(1, COL_NO));
    EXPECT_EQ(CString(L"赠品"), page.Lines().Cell(1, COL_REMARK));
    EXPECT_EQ(CString(L"20.00"), page.TotalAmount());
    EXPECT_EQ(CString(L"20.00"), page.Amount(CSuppInStockDlg::IDC_PAID).GetWindowStr());
    EXPECT_EQ(2, m_editor->count);
    // A line sent to the emptied row fills it; "新增" opens a new line.
    page.Grid().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    page.OnLineCommand(CSuppInStockDlg::ID_CLEAR_ROW);
    EXPECT_EQ(CString(L"10.00"), page.TotalAmount());
    SendLine(0, Line(L"手机", L"P3", 2, 100));
    EXPECT_EQ(CString(L"手机"), page.Lines().Cell(0, COL_NAME));
    EXPECT_EQ(CString(L"1"), page.Lines().Cell(0, COL_NO));
    EXPECT_EQ(CString(L"210.00"), page.TotalAmount());
    const int newLines = m_editor->newLines;
    Click(page.Grid().m_hWnd, CellPoint(0, COL_ADD));
    EXPECT_EQ(newLines + 1, m_editor->newLines);
    // The last rows deleted: the add-line button is back.
    for (int i = 0; i < 2; ++i) Click(page.Grid().m_hWnd, CellPoint(0, COL_DELETE));
    EXPECT_EQ(0, page.Lines().RowCount());
    EXPECT_TRUE(page.Grid().GetDlgItem(CSuppInStockDlg::IDC_ADDLINE)->IsWindowVisible());
    Picture(page.m_hWnd, "pur_editor_empty.png");
}

} // namespace
} // namespace vel::testing
