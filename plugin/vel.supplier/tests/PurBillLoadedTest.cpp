// The purchase bill editor of the plug-in library as the main program
// loads it: a bill keyed in through the library's message filter, lines
// sent as the scan and import dialogs send them, saved into this shop.
#include "PurEditorFixture.h"
#include "PurEditorKit.h"

namespace vel::testing {
namespace {

class PurBillLoadedTest : public LoadedSupplierEditorTest<PurEditorTest> {
};

TEST_F(PurBillLoadedTest, ABillKeyedIntoTheLoadedEditorIsSaved)
{
    CPluginItem* item = m_lib.LoadItem(m_host.get(), L"FGYSJHD01");
    ASSERT_NE(nullptr, item);
    m_hPage = item->m_hPluginWnd;
    ::MoveWindow(m_hPage, 0, 0, 1100, 700, TRUE);
    ::ShowWindow(m_hPage, SW_SHOW);
    ASSERT_TRUE(PumpUntilSettled(m_hPage));
    EXPECT_EQ(nullptr, m_editor) << "the library has its own seams; this program's stand-in is not its line editor";
    CWnd* page = CWnd::FromHandle(m_hPage);
    CWnd* supplier = page->GetDlgItem(CSuppInStockDlg::IDC_SUPP);
    ASSERT_NE(nullptr, supplier);
    HWND edit = ::GetWindow(supplier->m_hWnd, GW_CHILD);
    ASSERT_NE(nullptr, edit);
    // The supplier typed and picked from its list by keys.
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
    EXPECT_EQ(CString(L"30.00"), [&] {
        CString s;
        page->GetDlgItem(CSuppInStockDlg::IDC_OWED)->GetWindowText(s);
        return s;
    }());
    // Two scanned lines (3024 with -1): equal ones merge.
    const CString line = vel::purline::WriteAddLineText(Line(L"茶", L"P1", 2, 10));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(1, ::SendMessage(m_hPage, 3024, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString())));
    // Esc and Tab are the editor's; F5 opens the line panel.
    EXPECT_EQ(1, Key(edit, VK_ESCAPE));
    EXPECT_EQ(1, Key(edit, VK_F5));
    EXPECT_EQ(0, Key(edit, 'A'));
    Picture(m_hPage, "pur_editor_loaded.png");
    ::SendMessage(m_hPage, CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    EXPECT_EQ(Scalar(L"SELECT CompanyName||'|'||printf('%g|%g',BillAmount,GetAmount) FROM T_Purchase"), L"甲供应商|40|40");
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1'"), L"4");
    EXPECT_FALSE(Files().empty()) << "the bill's packet";
    EXPECT_EQ(0, item->OnHostCommand(118, 0, 0, 0, 0));
}

} // namespace
} // namespace vel::testing
