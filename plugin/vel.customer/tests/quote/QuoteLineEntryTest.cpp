// The quotation's line entry picks a product as the sale bill's does, by
// the keys: Return on the typed search, Down then Return; a product is made
// only when nothing matches, and only after the user agreed.
#include "QuoteFixture.h"

#include <cwctype>
#include <string>

namespace vel::testing {
namespace {

using namespace vel::offer;

// Drives the line entry of the quotation editor by keys and clicks, then compares the editor's
// rows with the rows of T_Prod. A test opens the editor and chooses the customer first, TypeSearch
// opens the line control and fills its product box, and ConfirmLine presses OK. An answer for a
// message box has to be set before the ConfirmLine that raises the box, and its text is read
// afterwards. The editor page in m_editorPage is shared by all these steps, so OpenEditor must
// come before them.
class QuoteLineEntryTest : public QuoteTest {
protected:
    // F5 and the search typed into the product box, key by key, until its list shows.
    HWND TypeSearch(const std::wstring& search)
    {
        KeyPress(m_editorPage->m_hWnd, VK_F5);
        // A timeout here is recorded as a failure but does not stop the typing: the ASSERT inside
        // returns only from WaitForLineControl, and this helper returns a handle, so it cannot use
        // ASSERT itself.
        WaitForLineControl();
        HWND edit = LineControl().ProductSelector().GetEdit().m_hWnd;
        // Focus is set again for each key and the queue is pumped, so that whatever the previous
        // key started has run before the next one arrives.
        for (wchar_t c : search) {
            ::SetFocus(edit);
            Pump();
            // KeyPress takes virtual-key codes, and those of letters equal the capitals: 'L' is
            // 0x4C, while 'l' would be 0x6C, the separator key. Searches are therefore limited to
            // letters and digits.
            KeyPress(edit, std::towupper(c));
        }
        return edit;
    }
    // Counts rows of any Status, so a product that is merely switched off still counts.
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
        // Return must wait for the list: with nothing matched it would leave the typed text as the
        // name of a new product.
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
        // Both passes use the same editor, so only the last row is read and the count is checked
        // as a minimum.
        ASSERT_GE(page.Lines().RowCount(), 1);
        EXPECT_EQ(CString(L"P1"), page.Lines().Cell(page.Lines().RowCount() - 1, QC_PRODID));
    }
    EXPECT_EQ(products, Products()) << "no product made";
}

TEST_F(QuoteLineEntryTest, AProductClickedInTheListIsPickedAndThePanelStays)
{
    CSaleOfferBill& page = OpenEditor();
    ChooseCustomer(L"张三");
    const int products = Products();
    TypeSearch(L"lc");
    CVelSelectWnd& prod = LineControl().ProductSelector();
    // The click needs a window really on the screen, so its visibility is awaited as well as the
    // list's own flag.
    ASSERT_TRUE(PumpUntil([&] { return prod.IsListShown() != 0 && prod.GetDropWnd().IsWindowVisible(); }));
    CVelListCtrl& grid = prod.GetDropWnd().Grid();
    ASSERT_GE(grid.GetItemCount(), 1);
    // The product's name clicked (the first column is its tick box).
    CRect name;
    ASSERT_TRUE(grid.GetSubItemRect(0, 1, LVIR_BOUNDS, name));
    MouseMove(grid.m_hWnd, name.CenterPoint());
    Click(grid.m_hWnd, name.CenterPoint());
    ASSERT_TRUE(PumpUntil([&] { return prod.GetEdit().GetWindowStr() == L"绿茶"; }))
        << prod.GetEdit().GetWindowStr().ToUtf8();
    // Everything pending runs first; a panel that closes a moment after the click would otherwise
    // pass the next check.
    ASSERT_TRUE(PumpUntilSettled(page.m_hWnd));
    EXPECT_TRUE(page.Panel().IsExpanded()) << "the panel closed on the click";
    EXPECT_TRUE(LineControl().IsWindowVisible());
    EXPECT_EQ(CString(L"100.00"), ControlText(CVelBillEditCtrl::ID_PRICE));
    Picture(page.GetSafeHwnd(), "quote_line_clicked.png");
    ConfirmLine();
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"P1"), page.Lines().Cell(0, QC_PRODID));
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
    // No product was picked that could fill the unit and the price, so both are entered by hand.
    LineControl().UnitSelector().GetEdit().SetWindowTextW(L"个");
    TypeInto(LineControl().GetDlgItem(CVelBillEditCtrl::ID_PRICE)->m_hWnd, L"30");
    // The answers are the Windows codes 2 for Cancel and 1 for OK. Cancel leaves 0 lines and no
    // new product; OK, on the same input without retyping, gives 1 line and 1 product.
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

// A product made for a line goes when the line is deleted and nothing else
// uses it; one a stored bill uses stays, as does one the shop had before.
TEST_F(QuoteLineEntryTest, AProductMadeForADeletedLineGoesUnlessSomethingUsesIt)
{
    CSaleOfferBill& page = OpenEditor();
    ChooseCustomer(L"张三");
    // With make set, the search must match nothing, and the answer 1 agrees to the new product.
    // Failed ASSERTs leave only the lambda, which is why the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    auto addLine = [&](const std::wstring& search, bool make) {
        HWND edit = TypeSearch(search);
        if (make) {
            KeyPress(edit, VK_RETURN);
            ASSERT_TRUE(PumpUntilSettled(page.m_hWnd));
            LineControl().UnitSelector().GetEdit().SetWindowTextW(L"个");
            TypeInto(LineControl().GetDlgItem(CVelBillEditCtrl::ID_PRICE)->m_hWnd, L"30");
            m_answers->ShowMessageBox(1);
        } else {
            ASSERT_TRUE(PumpUntil([&] { return LineControl().ProductSelector().IsListShown() != 0; }));
            KeyPress(edit, VK_RETURN);
            ASSERT_TRUE(PumpUntilSettled(page.m_hWnd));
        }
        ConfirmLine();
    };
    // Deletes the row of that name with its 删除 link.
    auto deleteLine = [&](const wchar_t* name) {
        int row = -1;
        for (int r = 0; r < page.Lines().RowCount(); ++r)
            if (page.Lines().Cell(r, QC_NAME) == name) row = r;
        ASSERT_GE(row, 0) << CString(name).ToUtf8();
        CRect cell;
        // The row is scrolled into view and painted before its rectangle is taken, or the click
        // could land outside the list. The row number comes from Lines() and is used on List(), so
        // both must keep the same order.
        page.List().EnsureVisible(row, FALSE);
        page.List().UpdateWindow();
        Pump();
        ASSERT_TRUE(page.List().GetSubItemRect(row, QC_DELETE, LVIR_BOUNDS, cell));
        MouseMove(page.List().GetSafeHwnd(), cell.CenterPoint());
        Click(page.List().GetSafeHwnd(), cell.CenterPoint());
        Pump();
    };
    // Counts a product as gone whether its row was removed or its Status set to '0'.
    auto active = [&](const wchar_t* name) {
        return Count(CString(L"SELECT COUNT(*) FROM T_Prod WHERE Status<>'0' AND ProdName='") + name + L"'");
    };
    ASSERT_NO_FATAL_FAILURE(addLine(L"xq", true));
    ASSERT_NO_FATAL_FAILURE(addLine(L"yq", true));
    ASSERT_NO_FATAL_FAILURE(addLine(L"lc", false));
    ASSERT_EQ(3, page.Lines().RowCount());
    ASSERT_EQ(1, active(L"xq"));
    ASSERT_EQ(1, active(L"yq"));
    // yq is sold meanwhile (a bill of another window).
    const CString yq = Scalar(L"SELECT ProdID FROM T_Prod WHERE ProdName='yq'");
    Exec(L"INSERT INTO T_SaleList(SaleID,CompanyCode,SaleCode,SaleContent,SaleCount) VALUES (99,'C1','" + yq + L"','yq',1)");
    Picture(page.GetSafeHwnd(), "quote_lines_with_made_products.png");
    // The three rows cover the three cases: xq was made here and is unused, yq was made here but
    // is in T_SaleList, and 绿茶 was in the shop before.
    for (const wchar_t* name : {L"xq", L"yq", L"绿茶"}) ASSERT_NO_FATAL_FAILURE(deleteLine(name));
    EXPECT_EQ(0, page.Lines().RowCount());
    EXPECT_EQ(0, active(L"xq")) << "the unused product made for the line stays";
    EXPECT_EQ(1, active(L"yq")) << "a product a bill uses went";
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdID='P1' AND Status<>'0'"));
}

} // namespace
} // namespace vel::testing
