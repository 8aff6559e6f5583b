// The product page at the size it gets in the main window at its smallest
// (880 x 620): no control lies over another, and the fields and the save
// buttons that do not fit are reached by scrolling the detail editor.
#include "ProdTestFixture.h"

using namespace vel::testing;

namespace {

class ProdPageSmallTest : public ProdWindowTest {};

CRect ClientRectIn(CWnd* w, CWnd* parent)
{
    CRect r;
    w->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
}

TEST_F(ProdPageSmallTest, AtTheMainWindowsSmallestSizeNothingOverlapsAndSaveIsReachedByScrolling)
{
    UseTemplate(L"颜色|尺码|款式|面料|产地");
    OpenPage();
    // The content area of the main window at 880 x 620.
    m_page->MoveWindow(0, 0, 850, 465);
    Pump();
    for (const std::string& line : OverlappingControls(m_page->m_hWnd)) ADD_FAILURE() << line;
    CRect body;
    Editor()->GetClientRect(&body);
    CWnd* save = Editor()->GetDlgItem(CProdItemDlg::IDC_SAVE);
    CWnd* source = Editor()->GetDlgItem(CProdItemDlg::IDC_SOURCE);
    ASSERT_TRUE(save && source);
    EXPECT_GE(ClientRectIn(save, Editor()).top, ClientRectIn(source, Editor()).bottom);
    // The save button lies below the body: the editor offers to scroll.
    ASSERT_GT(ClientRectIn(save, Editor()).bottom, body.bottom);
    ASSERT_TRUE(Editor()->VerticalScrollBar().IsWindowVisible());
    EXPECT_TRUE(GrabToPng(m_page->m_hWnd, OutputFolder() + "/product_page_small.png"));

    Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), L"乌龙茶");
    TypeField(CProdItemDlg::IDC_SALEPRICE, L"30");
    TypeField(CProdItemDlg::IDC_SOURCE, L"安溪");
    // Scrolled to the end, the buttons show whole and a click saves.
    Editor()->SendMessage(WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(Editor()->VerticalScrollBar().m_hWnd));
    Pump();
    EXPECT_GT(Editor()->ScrollOffset(), 0);
    const CRect shown = ClientRectIn(save, Editor());
    EXPECT_GE(shown.top, 0);
    EXPECT_LE(shown.bottom, body.bottom);
    for (const std::string& line : OverlappingControls(m_page->m_hWnd)) ADD_FAILURE() << "scrolled: " << line;
    EXPECT_TRUE(GrabToPng(m_page->m_hWnd, OutputFolder() + "/product_page_small_scrolled.png"));
    Click(save->m_hWnd);
    Pump();
    ASSERT_EQ(1, Rows(L"T_Prod")) << (vel::product::Notices().empty() ? L"" : LastNotice());
    EXPECT_EQ(L"乌龙茶", Scalar(L"SELECT ProdName FROM T_Prod").str());
    EXPECT_DOUBLE_EQ(30, Num(L"SELECT SalePrice FROM T_Prod"));
    // Back at the top, the first field is where it was laid out.
    Editor()->SendMessage(WM_VSCROLL, SB_TOP, reinterpret_cast<LPARAM>(Editor()->VerticalScrollBar().m_hWnd));
    Pump();
    EXPECT_EQ(0, Editor()->ScrollOffset());
    EXPECT_EQ(15, ClientRectIn(Editor()->GetDlgItem(CProdItemDlg::IDC_CODE), Editor()).top);
}

// An advanced product's stock total, shown over its item list, lies whole
// within the page at the main window's smallest size and when it is wider.
TEST_F(ProdPageSmallTest, TheStockTotalOfAnAdvancedProductShowsWholeAtEveryWidth)
{
    UseTemplate(L"颜色|尺码");
    OpenPage();
    ClickButton(m_page.get(), CProdEditExDlg::IDC_KIND_ADVANCED);
    for (const int width : {850, 1100}) {
        SCOPED_TRACE(width);
        m_page->MoveWindow(0, 0, width, 465);
        Pump();
        for (const int id : {CProdEditExDlg::IDC_STOCK_LABEL, CProdEditExDlg::IDC_STOCK_TOTAL}) {
            CWnd* w = m_page->GetDlgItem(id);
            ASSERT_TRUE(w && w->IsWindowVisible()) << id;
            const CRect at = ClientRectIn(w, m_page.get());
            EXPECT_GE(at.left, 0) << id;
            EXPECT_LE(at.right, width - 56) << id << ": beyond the body, under the next-product strip";
        }
        for (const std::string& line : OverlappingControls(m_page->m_hWnd)) ADD_FAILURE() << line;
    }
    EXPECT_TRUE(GrabToPng(m_page->m_hWnd, OutputFolder() + "/product_page_stock_total.png"));
}

} // namespace
