// The plug-in's entry: which code opens which window, the window slots, the
// release of a window's object, a window that could not be created and a
// host without a window; and the same through the library loaded as the
// main program loads it.
#include "SuppTestFixture.h"

#include "cards/SuppEditDlg.h"

#include "PluginItem.h"
#include "SuppListDlg.h"
#include "SuppMainDlg.h"
#include "SuppRptDlg.h"
#include "VelPayListDlg.h"
#include "purchase/PurBillList.h"
#include "purchase/SPOrderBillListDlg.h"
#include "purbill/SuppInStockDlg.h"
#include "purorder/SPOrderBillEditDlg.h"

namespace vel::testing {
namespace {

using EntryTest = SuppWindowTest;

enum class Kind { None, Home, List, Report, Card, Payables, PurBills, PurOrders, PurBill, PurOrder };

struct CodeCase {
    const wchar_t* code;
    Kind kind;
    const wchar_t* slot;
};
const CodeCase kCodes[] = {
    {L"", Kind::Home, L"FGYSGL01"},           {L"FGYSGL01", Kind::Home, L"FGYSGL01"},
    {L"FGYSLB01", Kind::List, L"FGYSLB01"},   {L"FJHTJBB01", Kind::Report, L"FJHTJBB01"},
    {L"FGYSDZD01", Kind::Report, L"FGYSDZD01"}, {L"FGYSFXBB01", Kind::Report, L"FGYSFXBB01"},
    {L"FXJGYS01", Kind::Card, L"FXJGYS01"},   {L"FGYSJHL01", Kind::PurBills, L"FGYSJHL01"},
    {L"FGYSJHD01", Kind::PurBill, L"FGYSJHD01"}, {L"FCGDD01", Kind::PurOrder, L"FCGDD01"},
    {L"FCGDDLB01", Kind::PurOrders, L"FCGDDLB01"}, {L"FYFK01", Kind::Payables, L"FYFK01"},
    {L"fgyslb01", Kind::None, nullptr},       {L"FGYSLB01 ", Kind::None, nullptr},
    {L"FKHGL01", Kind::None, nullptr},
};

Kind KindOf(CSuppPluginDlg* dlg)
{
    if (dynamic_cast<CSuppMainDlg*>(dlg)) return Kind::Home;
    if (dynamic_cast<CSuppListDlg*>(dlg)) return Kind::List;
    if (dynamic_cast<CSuppRptDlg*>(dlg)) return Kind::Report;
    if (dynamic_cast<CSuppEditDlg*>(dlg)) return Kind::Card;
    if (dynamic_cast<CVelPayListDlg*>(dlg)) return Kind::Payables;
    if (dynamic_cast<CPurBillList*>(dlg)) return Kind::PurBills;
    if (dynamic_cast<CSPOrderBillListDlg*>(dlg)) return Kind::PurOrders;
    if (dynamic_cast<CSuppInStockDlg*>(dlg)) return Kind::PurBill;
    if (dynamic_cast<CSPOrderBillEditDlg*>(dlg)) return Kind::PurOrder;
    return Kind::None;
}

TEST_F(EntryTest, EachCodeOpensItsWindowOrNothing)
{
    CVelSupplierApp& app = CVelSupplierApp::Get();
    for (const CodeCase& c : kCodes) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        const size_t before = app.LiveObjects();
        CPluginItem* item = app.LoadPluginItem(m_host.get(), c.code);
        if (c.kind == Kind::None) {
            EXPECT_EQ(nullptr, item);
            EXPECT_EQ(before, app.LiveObjects());
            EXPECT_EQ(nullptr, app.GetSlot(c.code));
            continue;
        }
        ASSERT_NE(nullptr, item);
        auto* dlg = dynamic_cast<CSuppPluginDlg*>(item);
        ASSERT_NE(nullptr, dlg);
        EXPECT_EQ(c.kind, KindOf(dlg));
        // The code exactly as passed, the host, the window under the content area.
        EXPECT_EQ(CString(c.code), item->m_strFuncCode);
        EXPECT_EQ(m_host.get(), item->m_pPluginMain);
        EXPECT_EQ(dlg->GetSafeHwnd(), item->m_hPluginWnd);
        EXPECT_TRUE(::IsWindow(item->m_hPluginWnd));
        EXPECT_EQ(m_content.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
        EXPECT_EQ(dlg, app.GetSlot(c.slot));
        EXPECT_EQ(0, item->OnHostCommand(118, 0, 0, 0, 0));
    }
}

TEST_F(EntryTest, ReportPlaceholdersPaintTheirPageAndAnswerNothing)
{
    for (const wchar_t* code : {L"FJHTJBB01", L"FGYSDZD01", L"FGYSFXBB01"}) {
        SCOPED_TRACE(CString(code).ToUtf8());
        CSuppRptDlg* page = Open<CSuppRptDlg>(code);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(nullptr, ::GetWindow(page->GetSafeHwnd(), GW_CHILD));
        for (POINT p : {POINT{0, 0}, POINT{550, 350}, POINT{1099, 699}})
            EXPECT_EQ(RGB(248, 249, 254), PixelAt(page->GetSafeHwnd(), p.x, p.y)) << p.x << "," << p.y;
        for (int cmd : {101, 102, 105, 110, 117, 118, 122}) EXPECT_EQ(0, page->OnHostCommand(cmd, 0, 0, 0, 0));
        EXPECT_TRUE(m_host->m_commands.empty());
        page->DestroyWindow();
        EXPECT_EQ(nullptr, CVelSupplierApp::Get().GetSlot(code));
    }
}

TEST_F(EntryTest, ClosingAndReopeningGivesFreshWindowsAndNeverADanglingSlot)
{
    CVelSupplierApp& app = CVelSupplierApp::Get();
    CPluginItem* first = app.LoadPluginItem(m_host.get(), L"FGYSLB01");
    ASSERT_NE(nullptr, first);
    const HWND firstWnd = first->m_hPluginWnd;
    ::DestroyWindow(firstWnd);
    EXPECT_EQ(nullptr, app.GetSlot(L"FGYSLB01"));
    EXPECT_EQ(0u, app.LiveObjects());

    CPluginItem* again = app.LoadPluginItem(m_host.get(), L"FGYSLB01");
    ASSERT_NE(nullptr, again);
    EXPECT_TRUE(::IsWindow(again->m_hPluginWnd));
    EXPECT_EQ(dynamic_cast<CSuppPluginDlg*>(again), app.GetSlot(L"FGYSLB01"));

    // A second window of the code takes the slot; the first one closing
    // leaves it to the second.
    CPluginItem* second = app.LoadPluginItem(m_host.get(), L"FGYSLB01");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2u, app.LiveObjects());
    EXPECT_EQ(dynamic_cast<CSuppPluginDlg*>(second), app.GetSlot(L"FGYSLB01"));
    ::DestroyWindow(again->m_hPluginWnd);
    EXPECT_EQ(1u, app.LiveObjects());
    EXPECT_EQ(dynamic_cast<CSuppPluginDlg*>(second), app.GetSlot(L"FGYSLB01"));

    // Released while its window lives: the slot empties, the object stays
    // until the window is gone; releasing again, or an unknown code, does nothing.
    for (int i = 0; i < 2; ++i) app.ReleasePluginItem(L"FGYSLB01");
    for (const wchar_t* code : {L"NOSUCH", L"FXJGYS01", L"FGYSGL01"}) app.ReleasePluginItem(code);
    EXPECT_EQ(nullptr, app.GetSlot(L"FGYSLB01"));
    EXPECT_EQ(1u, app.LiveObjects());
    EXPECT_TRUE(::IsWindow(second->m_hPluginWnd));
    ::DestroyWindow(second->m_hPluginWnd);
    EXPECT_EQ(0u, app.LiveObjects());
}

// A list whose window dies while it starts, as when its creation fails.
class CStillbornList : public CSuppListDlg {
protected:
    BOOL OnInitDialog() override
    {
        CSuppListDlg::OnInitDialog();
        DestroyWindow();
        return FALSE;
    }
};

TEST_F(EntryTest, AWindowThatCouldNotBeCreatedIsNotReturnedAndTakesNoSlot)
{
    CVelSupplierApp& app = CVelSupplierApp::Get();
    CPluginItem* open = app.LoadPluginItem(m_host.get(), L"FGYSLB01");
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(nullptr, app.Install(m_host.get(), L"FGYSLB01", new CStillbornList));
    EXPECT_EQ(dynamic_cast<CSuppPluginDlg*>(open), app.GetSlot(L"FGYSLB01"));
    EXPECT_EQ(1u, app.LiveObjects());
    ::DestroyWindow(open->m_hPluginWnd);
    // With nothing open before, the slot stays empty.
    EXPECT_EQ(nullptr, app.Install(m_host.get(), L"FGYSLB01", new CStillbornList));
    EXPECT_EQ(nullptr, app.GetSlot(L"FGYSLB01"));
    EXPECT_EQ(0u, app.LiveObjects());
}

TEST_F(EntryTest, AHostWithoutAWindowGetsAMessageAndNothing)
{
    CRecordingPluginMain windowless(nullptr);
    m_answers->MessageBox(IDOK);
    EXPECT_EQ(nullptr, CVelSupplierApp::Get().LoadPluginItem(&windowless, L"FGYSLB01"));
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"LoadPluginItem Error ,PluginMainWnd is NULL"), m_answers->MessageTexts()[0]);
    EXPECT_EQ(0u, CVelSupplierApp::Get().LiveObjects());
}

// The library as the main program loads it, over this program folder.
class LoadedLibraryTest : public SuppWindowTest {
protected:
    void SetUp() override
    {
        SuppWindowTest::SetUp();
        ASSERT_TRUE(m_lib.Load("Plugin/Vel.Supplier/VelSupplier.so"));
        ASSERT_TRUE(m_lib.HasExports());
    }
    void TearDown() override
    {
        for (HWND h : m_windows)
            if (::IsWindow(h)) ::DestroyWindow(h);
        Pump();
        m_lib.Unload();
        SuppWindowTest::TearDown();
    }
    CPluginItem* Load(const wchar_t* code)
    {
        CPluginItem* item = m_lib.LoadItem(m_host.get(), code);
        if (item) m_windows.push_back(item->m_hPluginWnd);
        return item;
    }
    CLoadedPlugin m_lib;
    std::vector<HWND> m_windows;
};

TEST_F(LoadedLibraryTest, OpensTheCodesOfItsTable)
{
    for (const CodeCase& c : kCodes) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        CPluginItem* item = Load(c.code);
        ASSERT_EQ(c.kind != Kind::None, item != nullptr);
        if (!item) continue;
        EXPECT_EQ(CString(c.code), item->m_strFuncCode);
        EXPECT_TRUE(::IsWindow(item->m_hPluginWnd));
        EXPECT_EQ(m_content.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
        if (c.kind == Kind::Report) {
            ::MoveWindow(item->m_hPluginWnd, 0, 0, 400, 300, TRUE);
            ::ShowWindow(item->m_hPluginWnd, SW_SHOW);
            EXPECT_EQ(RGB(248, 249, 254), PixelAt(item->m_hPluginWnd, 200, 150));
        }
    }
    // Closed and opened again: a fresh window that works.
    CPluginItem* list = Load(L"FGYSLB01");
    ASSERT_NE(nullptr, list);
    ::DestroyWindow(list->m_hPluginWnd);
    Pump();
    CPluginItem* again = Load(L"FGYSLB01");
    ASSERT_NE(nullptr, again);
    EXPECT_TRUE(::IsWindow(again->m_hPluginWnd));
    EXPECT_EQ(0, again->OnHostCommand(105, 0, 0, 0, 0));
}

TEST_F(LoadedLibraryTest, KeysOfItsWindowsPassThroughItsPreTranslation)
{
    AddSupplier(L"S1", L"甲供应商", L"jgys", 10);
    AddSupplier(L"S2", L"乙供应商", L"ygys", 20);
    CPluginItem* item = Load(L"FGYSLB01");
    ASSERT_NE(nullptr, item);
    CWnd* page = CWnd::FromHandle(item->m_hPluginWnd);
    CWnd* search = page->GetDlgItem(CSuppListDlg::IDC_SEARCH);
    CWnd* totals = page->GetDlgItem(CSuppListDlg::IDC_TOTALS);
    ASSERT_TRUE(search && totals);
    CString text;
    totals->GetWindowText(text);
    EXPECT_EQ(CString(L"总共欠供应商：30.00元，预付供应商定金：0.00元"), text);
    search->SetWindowText(L"甲");
    MSG msg{};
    msg.hwnd = search->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_RETURN;
    EXPECT_EQ(1, m_lib.PreTranslate(&msg));
    totals->GetWindowText(text);
    EXPECT_EQ(CString(L"总共欠供应商：10.00元，预付供应商定金：0.00元"), text);
    // The search was counted with the host.
    ASSERT_FALSE(m_host->m_commands.empty());
    EXPECT_EQ(106, m_host->m_commands.back().nCmd);
    EXPECT_EQ(CString(L"020201"), m_host->m_commands.back().text1);
    // Esc is swallowed; a key nobody wants goes on to the host.
    msg.wParam = VK_ESCAPE;
    EXPECT_EQ(1, m_lib.PreTranslate(&msg));
    msg.wParam = 'A';
    EXPECT_EQ(0, m_lib.PreTranslate(&msg));
}

TEST_F(LoadedLibraryTest, TheCardOpensASupplierAndSavesWhatIsTypedIntoIt)
{
    Exec(L"DELETE FROM T_Customer WHERE CustType=2");
    AddSupplier(L"S1", L"甲供应商", L"jgys", 10, 5);
    CPluginItem* item = Load(L"FXJGYS01");
    ASSERT_NE(nullptr, item);
    const HWND card = item->m_hPluginWnd;
    ::MoveWindow(card, 0, 0, 900, 600, TRUE);
    ::ShowWindow(card, SW_SHOW);
    Pump();
    const CString verb = L"Modify", name = L"甲供应商", code = L"S1";
    EXPECT_EQ(0, item->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(verb.GetString()),
                                     reinterpret_cast<INT_PTR>(name.GetString()),
                                     reinterpret_cast<INT_PTR>(code.GetString())));
    Pump();
    CWnd* page = CWnd::FromHandle(card);
    CString text;
    page->GetDlgItem(2003)->GetWindowText(text);
    EXPECT_EQ(name, text);
    page->GetDlgItem(2103)->GetWindowText(text);
    EXPECT_EQ(CString(L"15.00"), text);
    // Typed with the keyboard, saved through the tool bar's message.
    CWnd* tel = page->GetDlgItem(2019);
    tel->SetFocus();
    TypeText(tel->GetSafeHwnd(), L"020-7788");
    Pump();
    ::SendMessage(card, 8825, 911, 0);
    Pump();
    EXPECT_EQ(CString(L"020-7788"), Scalar(L"SELECT Tel FROM T_Customer WHERE CustCode='S1'"));
    EXPECT_EQ(1u, Commands(105).size());
    EXPECT_EQ(CString(L"供应商资料保存成功"), ToolTipText());
}

} // namespace
} // namespace vel::testing
