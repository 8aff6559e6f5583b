// The question a changed sale bill asks when its tab is closed, answered by
// the mouse and the keyboard on the box itself: only 否 lets the bill go;
// and the customer box picking a typed customer with Return.
#include "../salebill/SaleEntryFixture.h"

#include "MessageBox.h"
#include "VelSubClassWnd.h"
#include "saleeditor/SaleBillDlg.h"

#include <QTest>

#include <cwctype>
#include <string>

namespace vel::testing {
namespace {

class SaleBillCloseTest : public SaleEntryTest {
protected:
    CSaleBillDlg& OpenPage()
    {
        m_page = OpenSettled<CSaleBillDlg>(L"FKHXSD02");
        EXPECT_NE(nullptr, m_page);
        return *m_page;
    }
    void SendLine()
    {
        const CString line = L"[{\"SaleContent\":\"绿茶\",\"ProdID\":\"P1\",\"SaleCount\":\"2\",\"SaleShowCount\":\"2\","
                             L"\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"SalePrice\":\"5\",\"SaleShowPrice\":\"5\","
                             L"\"SaleDiscountPrice\":\"5\",\"SaleDiscountRate\":\"100\",\"SaleAmount\":\"10.00\"}]";
        m_page->SendMessage(CSaleBillDlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
    }
    CSaleBillDlg* m_page = nullptr;
};

// How the user answers the shown box.
void PressClose(CDialog* d)
{
    ::InvalidateRect(d->GetSafeHwnd(), nullptr, TRUE);
    ::UpdateWindow(d->GetSafeHwnd());
    Pump();
    const CRect r = CVelSubClassWnd::FromHandle(d->GetSafeHwnd())->GetCloseRect();
    ASSERT_FALSE(r.IsRectEmpty()) << "the box shows no close button";
    const POINT c{r.CenterPoint().x, r.CenterPoint().y};
    MouseMove(d->GetSafeHwnd(), c);
    Click(d->GetSafeHwnd(), c);
}
void PressEscape(CDialog* d)
{
    ::SetFocus(d->GetDlgItem(IDOK)->GetSafeHwnd());
    Pump();
    QTest::keyClick(KeyboardFocus(), Qt::Key_Escape);
}
void ClickNo(CDialog* d) { Click(d->GetDlgItem(IDCANCEL)->GetSafeHwnd()); }
void ClickYes(CDialog* d) { Click(d->GetDlgItem(IDOK)->GetSafeHwnd()); }

TEST_F(SaleBillCloseTest, OnlyNoLetsAChangedBillGoUnsavedTheCloseBoxAndEscapeGoBack)
{
    CSaleBillDlg& page = OpenPage();
    SendLine();
    ASSERT_EQ(1, page.Lines().RowCount());
    const struct {
        const char* how;
        void (*answer)(CDialog*);
        int mayClose;
    } cases[] = {
        {"the close box", PressClose, 0},
        {"Escape", PressEscape, 0},
        {"否", ClickNo, 1},
    };
    bool pictured = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CString text;
        m_answers->Dialog([&](CDialog* d) {
            auto* box = dynamic_cast<CMessageBox*>(d);
            ASSERT_NE(nullptr, box);
            text = box->GetText();
            if (!pictured) Picture(d->GetSafeHwnd(), "sale_bill_close_question.png");
            pictured = true;
            c.answer(d);
        });
        const int result = page.OnHostCommand(118, 0, 0, 0, 0);
        EXPECT_EQ(CString(L"单据是否保存？"), text);
        // 1 keeps the tab, and the bill on it.
        EXPECT_EQ(c.mayClose ? 0 : 1, result);
        EXPECT_EQ(1, page.Lines().RowCount());
        EXPECT_EQ(CString(L"0"), Scalar(L"SELECT COUNT(*) FROM T_Sale"));
    }
    // 是 saves it, and then the tab may close.
    m_answers->Dialog([](CDialog* d) { ClickYes(d); });
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(CString(L"1"), Scalar(L"SELECT COUNT(*) FROM T_Sale"));
}

// Return on the search text typed into the customer box picks the customer
// the open list shows, as the sale order's box does: its balance is offered.
TEST_F(SaleBillCloseTest, ReturnOnATypedCustomerPicksIt)
{
    AddCustomer(L"C7", L"多瑞", 0, 0, 25, L"", L"", L"drq");
    CVelGetSelData::ClearCustList();
    CSaleBillDlg& page = OpenPage();
    HWND edit = page.Customer().GetEdit().m_hWnd;
    for (wchar_t c : std::wstring(L"drq")) {
        ::SetFocus(edit);
        Pump();
        KeyPress(edit, std::towupper(c));
    }
    ASSERT_TRUE(PumpUntil([&] { return page.Customer().IsListShown() != 0; }, kEventBoundMs)) << "no list for the search";
    Picture(page.GetSafeHwnd(), "sale_bill_customer_typed.png");
    KeyPress(edit, VK_RETURN);
    ASSERT_NO_FATAL_FAILURE(WaitForPickFocus(page.Customer()));
    CString name;
    page.Customer().GetWindowTextW(name);
    EXPECT_EQ(CString(L"多瑞"), name);
    EXPECT_EQ(CString(L"25.00"), page.Extension(CSaleBillDlg::IDC_BALBTN).GetItemValue(L"StaticAmount", false));
}

} // namespace
} // namespace vel::testing
