// The expiry-date warning report: the limit date compared as text with the
// third SKU field, rows put on top of each other, the days kept, and the
// quick export of the last query's statement through the print dialog.
#include "StockPageTest.h"

#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "ProdDateLimitDlg.h"

namespace vel::testing {
namespace {

using LD = CProdDateLimitDlg;

class ProdDateLimitTest : public RptWindowTest {
protected:
    void SetUp() override
    {
        RptWindowTest::SetUp();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODDAYLIMIT", L"7");
        CRptShop shop;
        ASSERT_TRUE(shop.Basics() && shop.ExpiryItems()) << shop.Error().ToUtf8();
        // The main window answers the quick export as the program's does.
        CUtil::SetVelMainDlgHwnd(m_host.GetSafeHwnd());
        m_host.m_onMessage = [](UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == CPrintHost::WM_QUICK_EXPORT) CPrintHost::GetInstance()->OnMainWndMessage(message, wParam, lParam);
        };
        m_out = Path("quick");
        std::filesystem::create_directories(m_out);
        m_dlg = OpenCentre();
        ASSERT_NE(nullptr, m_dlg);
        m_dlg->ShowReport(L"FYXQYJ");
        Pump();
        m_page = dynamic_cast<LD*>(m_dlg->CurrentPage());
        ASSERT_NE(nullptr, m_page);
        m_page->Date().SetTime(COleDateTime(2024, 3, 10, 0, 0, 0));
    }
    void TearDown() override
    {
        m_host.m_onMessage = nullptr;
        CUtil::SetVelMainDlgHwnd(m_main.GetSafeHwnd());
        CPrintHost::DestroyInstance();
        SetValue(L"SKUVAL", L"");
        RptWindowTest::TearDown();
    }
    void TypeDays(const std::wstring& days)
    {
        MouseAway();
        Click(m_page->Days().GetSafeHwnd());
        Pump();
        m_page->Days().SetSel(0, -1);
        KeyPress(m_page->Days().GetSafeHwnd(), VK_DELETE);
        if (!days.empty()) TypeText(m_page->Days().GetSafeHwnd(), days);
        Pump();
    }
    std::vector<CString> Names()
    {
        std::vector<CString> out;
        for (int r = 0; r < m_page->List().GetItemCount(); ++r) out.push_back(m_page->List().GetItemText(r, LD::COL_NAME));
        return out;
    }
    // The one workbook the quick export wrote, read and removed.
    vel::office::Sheet TakeSheet()
    {
        std::vector<std::string> books;
        for (const auto& e : std::filesystem::directory_iterator(m_out)) books.push_back(e.path().string());
        vel::office::Book book;
        EXPECT_EQ(1u, books.size());
        if (books.size() != 1) return {};
        EXPECT_TRUE(vel::office::ReadBook(books[0], book));
        std::filesystem::remove(books[0]);
        return book.sheets.empty() ? vel::office::Sheet() : book.sheets[0];
    }
    void Export()
    {
        m_dlg->SendMessage(WM_COMMAND, CRptCenterMainDlg::IDC_EXPORT, 0);
        Pump();
    }

    CRptCenterMainDlg* m_dlg = nullptr;
    LD* m_page = nullptr;
    std::string m_out;
};

TEST_F(ProdDateLimitTest, ItemsExpiringByTheDatePlusTheDaysAreListedComparedAsText)
{
    EXPECT_EQ(CString(L"7"), m_page->Days().GetWindowStr());
    ClickButton(m_page, LD::IDC_QUERY);
    const std::vector<CString> names = Names();
    // 2024-03-10 + 7 days: the 17th is listed, the 18th not; expired goods
    // stay; "2024-3-5" sorts after "2024-03-18"; no stock or no date: never.
    for (const ShopExpiry& e : CRptShop::ExpiryRows()) {
        const bool listed = CString(e.name) == L"到期当天" || CString(e.name) == L"已过期";
        EXPECT_EQ(listed, std::find(names.begin(), names.end(), CString(e.name)) != names.end())
            << CString(e.name).ToUtf8();
    }
    ASSERT_EQ(2u, names.size());
    // Each found row went on top: the list is the query's order reversed.
    std::vector<CString> queried;
    CppSQLite3Query q = db().ExecQuery(m_page->LastSql());
    for (; !q.eof(); q.nextRow()) queried.push_back(q.getStringField(L"ProdName", L""));
    EXPECT_EQ(std::vector<CString>(queried.rbegin(), queried.rend()), names);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(CString(std::to_wstring(r + 1).c_str()), m_page->List().GetItemText(r, LD::COL_NO));
        const bool today = m_page->List().GetItemText(r, LD::COL_NAME) == L"到期当天";
        EXPECT_EQ(CString(today ? L"2024-03-17" : L"2024-03-01"), m_page->List().GetItemText(r, LD::COL_EXPIRY));
        EXPECT_EQ(CString(today ? L"5.00 个" : L"2.00 个"), m_page->List().GetItemText(r, LD::COL_STOCK));
        // The SKU text, a blank and the item's code under the name.
        const CString sku = m_page->List().GetItemText(r, LD::COL_SKU);
        EXPECT_TRUE(sku.Find(today ? L"2024-03-17 KE1-1" : L"2024-03-01 KE3-1") > 0) << sku.ToUtf8();
    }

    // A day more reaches the 18th; the days are kept for the next time.
    TypeDays(L"8");
    ClickButton(m_page, LD::IDC_QUERY);
    EXPECT_EQ(3, m_page->List().GetItemCount());
    EXPECT_EQ(CString(L"8"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODDAYLIMIT", L""));
    // An empty field counts as no days.
    TypeDays(L"");
    ClickButton(m_page, LD::IDC_QUERY);
    EXPECT_EQ(1, m_page->List().GetItemCount()); // only the expired one (10th + 0 days)
}

TEST_F(ProdDateLimitTest, TheCategoryTakesItsSubCategories)
{
    const struct {
        const wchar_t* category;
        std::vector<CString> names;
    } cases[] = {
        {L"T1", {L"到期当天"}}, // 食品, parent of 饮料
        {L"T2", {L"已过期"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.category).ToUtf8());
        PickByMouse(m_page->Types(), c.category);
        EXPECT_EQ(CString(c.category), m_page->TypeID());
        ClickButton(m_page, LD::IDC_QUERY);
        EXPECT_EQ(c.names, Names());
    }
}

TEST_F(ProdDateLimitTest, TheExportWritesTheLastQuerysRowsOneColumnPerCaption)
{
    // Before any query: told to query first, nothing published.
    Export();
    EXPECT_EQ(CString(L"请点击查询按钮，先查询有效的数据再进行导出！"), ToolTipText());
    EXPECT_TRUE(m_host.m_messages.empty() ||
                std::none_of(m_host.m_messages.begin(), m_host.m_messages.end(),
                             [](const HostMessage& m) { return m.message == 5037; }));
    ClickButton(m_page, LD::IDC_QUERY);
    // Conditions changed after the query do not change what is exported.
    TypeDays(L"30");

    const struct {
        const char* what;
        const wchar_t* skuCaptions;
        std::vector<std::wstring> head;
    } cases[] = {
        {"with the shop's SKU captions", L"生产日期|保质天数|有效期至",
         {L"货品条码", L"货品名称", L"生产日期", L"保质天数", L"有效期至", L"当前库存", L"单位"}},
        {"without SKU captions", L"", {L"货品条码", L"货品名称", L"当前库存", L"单位"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetValue(L"SKUVAL", c.skuCaptions);
        m_answers->Folder(CString(m_out.c_str()).GetString());
        Export();
        const vel::office::Sheet s = TakeSheet();
        const int n = static_cast<int>(c.head.size());
        std::vector<std::wstring> head;
        for (int col = 1; col <= n; ++col) head.push_back(s.At(1, col) ? s.At(1, col)->text : std::wstring());
        EXPECT_EQ(c.head, head);
        EXPECT_EQ(nullptr, s.At(1, n + 1)); // no extra column
        int rows = 0;
        for (long r = 2; s.At(r, 1); ++r, ++rows) {
            const bool today = s.At(r, 2)->text == L"到期当天";
            ASSERT_NE(nullptr, s.At(r, n - 1));
            EXPECT_DOUBLE_EQ(today ? 5 : 2, s.At(r, n - 1)->number);
            EXPECT_EQ(L"个", s.At(r, n)->text);
            if (n == 7) EXPECT_EQ(today ? L"2024-03-17" : L"2024-03-01", s.At(r, 5)->text);
        }
        EXPECT_EQ(2, rows);
    }
}

TEST_F(ProdDateLimitTest, ThePageLooksFinished)
{
    ClickButton(m_page, LD::IDC_QUERY);
    m_dlg->MoveWindow(0, 0, 820, 360);
    ASSERT_TRUE(PumpUntilSettled(m_dlg->GetSafeHwnd()));
    Picture(m_dlg->GetSafeHwnd(), "rpt_expiry_warning.png");
    for (int id : {CRptCenterMainDlg::IDC_PRINT, CRptCenterMainDlg::IDC_PREVIEW}) {
        m_plugMain->m_commands.clear();
        CVelToolTips::DestroyInstance();
        m_dlg->SendMessage(WM_COMMAND, id, 0);
        Pump();
        ASSERT_EQ(1u, Commands(106).size());
        EXPECT_EQ(CString(L"031003"), Commands(106)[0].text1);
        EXPECT_EQ(CString(L"该功能正在开发中..."), ToolTipText());
    }
}

} // namespace
} // namespace vel::testing
