// The purchase order editor of the plug-in library as the main program
// loads it: an order keyed in through the library's message filter, lines
// sent as the line editor's scan and import send them, saved as a draft.
#include "PurEditorKit.h"
#include "PurOrderEditorFixture.h"
#include "purbill/VelBillEditDlg.h"

namespace vel::testing {
namespace {

class PurOrderLoadedTest : public LoadedSupplierEditorTest<PurOrderEditorTest> {
protected:
    CString Text(UINT id)
    {
        CString s;
        CWnd::FromHandle(m_hPage)->GetDlgItem(id)->GetWindowText(s);
        return s;
    }
};

TEST_F(PurOrderLoadedTest, AnOrderKeyedIntoTheLoadedEditorIsSaved)
{
    CPluginItem* item = m_lib.LoadItem(m_host.get(), L"FCGDD01");
    ASSERT_NE(nullptr, item);
    m_hPage = item->m_hPluginWnd;
    ::MoveWindow(m_hPage, 0, 0, 1100, 700, TRUE);
    ::ShowWindow(m_hPage, SW_SHOW);
    ASSERT_TRUE(PumpUntilSettled(m_hPage));
    CWnd* page = CWnd::FromHandle(m_hPage);
    EXPECT_EQ(nullptr, m_editor) << "the library has its own seams; this program's stand-in is not its line editor";
    EXPECT_EQ(CString(L"采购订单"), Text(Dlg::IDC_TITLE));
    CWnd* supplier = page->GetDlgItem(Dlg::IDC_SUPP);
    ASSERT_NE(nullptr, supplier);
    HWND edit = ::GetWindow(supplier->m_hWnd, GW_CHILD);
    ASSERT_NE(nullptr, edit);
    for (wchar_t c : std::wstring(L"jgys")) {
        ::SetFocus(edit);
        Pump();
        KeyPress(edit, std::towupper(c));
    }
    ASSERT_TRUE(PumpUntil([&] { return SelectorListShown(supplier->m_hWnd); })) << "no list for the search";
    KeyPress(edit, VK_DOWN);
    EXPECT_EQ(0, Key(edit, VK_RETURN)) << "Enter in an open list is the list's";
    KeyPress(edit, VK_RETURN);
    ASSERT_TRUE(PumpUntilSettled(m_hPage));
    EXPECT_EQ(CString(L"30.00"), Text(Dlg::IDC_OWED));
    // Two scanned lines (3024 with -1): each a row of its own.
    const CString line = vel::purline::WriteAddLineText(Line(L"茶", L"P1", 2, 10));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(1, ::SendMessage(m_hPage, 3024, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString())));
    EXPECT_EQ(CString(L"40.00"), Text(Dlg::IDC_ORDERAMT));
    EXPECT_EQ(1, Key(edit, VK_ESCAPE));
    EXPECT_EQ(1, Key(edit, VK_F5));
    EXPECT_EQ(0, Key(edit, 'A'));
    // The line editor moves the focus into its product field a moment after
    // F5; a user reaches the save button later than that.
    ASSERT_TRUE(PumpUntil([] { return ::GetDlgCtrlID(::GetParent(::GetFocus())) == CVelBillEditDlg::IDC_PROD; }))
        << "the line editor's product field took no focus";
    AnswerConfirmation(Qt::Key_S);
    ::SendMessage(m_hPage, CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    EXPECT_EQ(Scalar(L"SELECT CompanyName||'|'||printf('%g',BillAmount)||'|'||OrderStatus FROM T_PurOrderMain"),
              L"甲供应商|40|0");
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_PurOrderItem"));
    Picture(m_hPage, "pur_order_draft.png");
    EXPECT_EQ(0, item->OnHostCommand(118, 0, 0, 0, 0));
}

} // namespace
} // namespace vel::testing
