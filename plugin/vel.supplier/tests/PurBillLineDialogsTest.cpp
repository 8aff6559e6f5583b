// The purchase editor with the line dialogs the plug-in gives it: a line
// picked and typed in the real line editor of its panel, F5, the bill
// saved; lines scanned into the same bill.
#include "PurEditorFixture.h"
#include "LineEditorWait.h"

#include "purbill/SelProdByCodeDlg.h"
#include "purbill/VelBillEditDlg.h"

#include <cwctype>

namespace vel::testing {
namespace {

using namespace vel::purbill;

class PurBillLineDialogsTest : public PurEditorTest {
protected:
    void SetUp() override
    {
        PurEditorTest::SetUp();
        // The plug-in's own dialogs in place of the recording line editor.
        vel::supplier::InstallSupplierSeams();
        CVelGetSelData::ClearPurProdList();
    }
    void TearDown() override
    {
        CVelGetSelData::ClearPurProdList();
        PurEditorTest::TearDown();
    }
};

TEST_F(PurBillLineDialogsTest, ALineFromTheRealLineEditorIsSaved)
{
    CSuppInStockDlg& page = OpenEditor();
    auto* ed = dynamic_cast<CVelBillEditDlg*>(page.LineEditor());
    ASSERT_NE(nullptr, ed) << "the plug-in gives the editor its line editor";
    PickSupplier(L"jgys");
    Click(page.Grid().GetDlgItem(CSuppInStockDlg::IDC_ADDLINE)->m_hWnd);
    ASSERT_TRUE(page.Panel().IsExpanded());
    ASSERT_TRUE(ed->IsWindowVisible());

    // Tea, picked by its code, comes by the box of 12.
    ASSERT_NO_FATAL_FAILURE(PickProductByKeys(*ed, L"A01"));
    EXPECT_EQ(CString(L"茶"), ed->Line().content);
    EXPECT_EQ(CString(L"箱"), ed->Unit().GetEdit().GetWindowStr());
    TypeInto(ed->Edit(CVelBillEditDlg::IDC_COUNT), L"2");
    Picture(page.Panel().m_hWnd, "pur_editor_line_editor.png");
    KeyPress(ed->Edit(CVelBillEditDlg::IDC_COUNT).m_hWnd, VK_F5);
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"茶"), page.Lines().Cell(0, COL_NAME));
    EXPECT_EQ(CString(L"24.00"), page.Lines().Cell(0, COL_COUNT));
    EXPECT_EQ(CString(L"240.00"), page.TotalAmount());
    EXPECT_FALSE(page.Panel().IsExpanded()) << "the panel folds after the line";

    // A scanned phone joins the same bill.
    m_answers->Dialog([&](CDialog* d) {
        auto& scan = dynamic_cast<CSelProdByCodeDlg&>(*d);
        ::SetFocus(scan.CodeEdit().m_hWnd);
        TypeText(scan.CodeEdit().m_hWnd, L"C01");
        KeyPress(scan.CodeEdit().m_hWnd, VK_RETURN);
    });
    ::SetFocus(page.Grid().m_hWnd);
    KeyPress(page.Grid().m_hWnd, 0x75); // F6
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(L"手机"), page.Lines().Cell(1, COL_NAME));

    Save();
    EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
    const CString id = page.PurID();
    ASSERT_NE(CString(L"0"), id);
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdName||':'||ProdShowUnitCode||':'||printf('%g:%g:%g',ProdShowCount,ProdCount,"
                     L"ProdAmount),',') FROM (SELECT * FROM T_PurchaseList WHERE PurID=" + id + L" ORDER BY ID)"),
              L"茶:116:2:24:240,手机:111:1:1:0");
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1'"), L"24");
}

} // namespace
} // namespace vel::testing
