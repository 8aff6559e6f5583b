// The quotation's line entry picks a product as the sale bill's does, by
// the keys: Return on the typed search, Down then Return; a product is made
// only when nothing matches, and only after the user agreed.
#include "QuoteFixture.h"

#include <cwctype>
#include <string>

namespace vel::testing {
namespace {

using namespace vel::offer;

class QuoteLineEntryTest : public QuoteTest {
protected:
    // F5 and the search typed into the product box, key by key, until its list shows.
    HWND TypeSearch(const std::wstring& search)
    {
        KeyPress(m_editorPage->m_hWnd, VK_F5);
        WaitForLineControl();
        HWND edit = LineControl().ProductSelector().GetEdit().m_hWnd;
        for (wchar_t c : search) {
            ::SetFocus(edit);
            Pump();
            KeyPress(edit, std::towupper(c));
        }
        return edit;
    }
    int Products() { return Count(L"SELECT COUNT(*) FROM T_Prod"); }
};

TEST_F(QuoteLineEntryTest, TheTypedSearchPicksTheProductByKeys)
{
    CSaleOfferBill& page = OpenEditor();
    ChooseCustomer(L"张三");
    const int products = Products();
    enum How { RETURN, DOWN_RETURN };
    for (How how : {RETURN, DOWN_RETURN}) {
        SCOPED_TRACE(how);
        HWND edit = TypeSearch(L"lc");
        ASSERT_TRUE(PumpUntil([&] { return LineControl().ProductSelector().IsListShown() != 0; }, kEventBoundMs)) << "no list";
        if (how == RETURN) {
            Picture(page.GetSafeHwnd(), "quote_line_search.png");
            KeyPress(edit, VK_RETURN);
        } else {
            KeyPress(edit, VK_DOWN);
            KeyPress(edit, VK_RETURN);
        }
        ASSERT_NO_FATAL_FAILURE(WaitForLineControl());
        EXPECT_EQ(CString(L"绿茶"), LineControl().ProductSelector().GetEdit().GetWindowStr());
        EXPECT_EQ(CString(L"100.00"), ControlText(CVelBillEditCtrl::ID_PRICE));
        ConfirmLine();
        ASSERT_GE(page.Lines().RowCount(), 1);
        EXPECT_EQ(CString(L"P1"), page.Lines().Cell(page.Lines().RowCount() - 1, QC_PRODID));
    }
    EXPECT_EQ(products, Products()) << "no product made";
}

TEST_F(QuoteLineEntryTest, ANameNoProductHasIsMadeAProductOnlyAfterAsking)
{
    CSaleOfferBill& page = OpenEditor();
    ChooseCustomer(L"张三");
    const int products = Products();
    HWND edit = TypeSearch(L"xq");
    // Nothing matches: Return leaves the name for a new product.
    KeyPress(edit, VK_RETURN);
    ASSERT_NO_FATAL_FAILURE(WaitForLineControl());
    LineControl().UnitSelector().GetEdit().SetWindowTextW(L"个");
    TypeInto(LineControl().GetDlgItem(CVelBillEditCtrl::ID_PRICE)->m_hWnd, L"30");
    const struct {
        int answer;
        int lines, made;
    } steps[] = {{2, 0, 0}, {1, 1, 1}};
    for (const auto& st : steps) {
        SCOPED_TRACE(st.answer);
        m_answers->ShowMessageBox(st.answer);
        ConfirmLine();
        EXPECT_EQ(CString(L"您选择的货品不存在！\r\n\r\n是否新建该货品？"), m_answers->MessageTexts().back());
        EXPECT_EQ(st.lines, page.Lines().RowCount());
        EXPECT_EQ(products + st.made, Products());
    }
    EXPECT_EQ(CString(L"1"), Scalar(L"SELECT COUNT(*) FROM T_Prod WHERE ProdName='xq'"));
}

} // namespace
} // namespace vel::testing
