// The stock warning report: which products are listed with which arrow,
// lowest stock first, the purchase-price privilege, the purchase order
// command and the export.
#include "StockPageTest.h"

#include "RptStockWarningDlg.h"

namespace vel::testing {
namespace {

using WD = CRptStockWarningDlg;

// The tests work the page through its controls and then compare list cells, recorded plugin
// commands, tooltip text and the saved sheet.
class StockWarningTest : public StockPageTest {
protected:
    // Returns a value, so it can only EXPECT the page: gtest's ASSERT macros need a void function.
    // Each caller therefore asserts the pointer before using it.
    WD* Open()
    {
        auto* page = Show<WD>(L"FCCYJ01");
        EXPECT_NE(nullptr, page);
        return page;
    }
    // Keeps the order on screen, so comparing the result with a list checks the sorting as well as
    // the products.
    static std::vector<CString> Names(WD& page)
    {
        std::vector<CString> out;
        for (int r = 0; r < page.List().GetItemCount(); ++r) out.push_back(page.List().GetItemText(r, WD::COL_NAME));
        return out;
    }
};

TEST_F(StockWarningTest, ProductsBelowTheMinimumOrAboveASetMaximumAreListedLowestFirst)
{
    WD* page = Open();
    ASSERT_NE(nullptr, page);
    TypeKeyword(page->Keyword(), L"预警");
    ClickButton(page, WD::IDC_QUERY);
    ASSERT_EQ(1u, Commands(106).size());
    EXPECT_EQ(CString(L"030401"), Commands(106)[0].text1);
    // Keyed by name, so the order of the rows is lost here; Names checks it at the end.
    const auto rows = RowsByName(page->List(), WD::COL_NAME, WD::COL_COUNT);
    for (const ShopStockLevel& l : CRptShop::StockLevelRows()) {
        SCOPED_TRACE(CString(l.name).ToUtf8());
        // Levels that are not listed must be absent. The assertion also stops the test before
        // rows.at is asked for a name that is missing.
        ASSERT_EQ(l.listed ? 1u : 0u, rows.count(l.name));
        if (!l.listed) continue;
        const std::vector<CString>& r = rows.at(l.name);
        EXPECT_EQ(CString(l.arrow), r[WD::COL_ARROW]);
        EXPECT_EQ(CUtil::GetFormatString(l.stock, 2), r[WD::COL_STOCK]);
        EXPECT_EQ(L"低：" + CUtil::GetFormatString(l.low, 2), r[WD::COL_LOW]);
        EXPECT_EQ(L"高：" + CUtil::GetFormatString(l.high, 2), r[WD::COL_HIGH]);
        EXPECT_EQ(CString(L"进：4.00"), r[WD::COL_IN]);
        EXPECT_EQ(CString(L"批：5.00"), r[WD::COL_WHOLE]);
        EXPECT_EQ(CString(L"零：6.00"), r[WD::COL_SALE]);
        EXPECT_EQ(CString(L"修改"), r[WD::COL_EDIT]);
    }
    // Lowest stock first.
    EXPECT_EQ((std::vector<CString>{L"预警负数", L"预警低", L"预警高"}), Names(*page));
}

TEST_F(StockWarningTest, WithoutThePurchasePricePrivilegeThePriceIsHiddenAndNotExported)
{
    // The second case lacks only 9901 and the third only 030402, so each refusal is tied to one
    // right. The third still shows the price.
    const struct {
        const char* who;
        std::vector<const wchar_t*> rights;
        const wchar_t* price;
        const wchar_t* exportTip; // null: written
    } cases[] = {
        // 0304 opens the report; its rights below it act on the page.
        {"clerk with the purchase price", {L"0304", L"030401", L"030402", L"9901"}, L"进：4.00", nullptr},
        {"clerk without it", {L"0304", L"030401", L"030402"}, L"进：*", L"您没有查看进货价权限，不能导出！"},
        {"clerk without the export", {L"0304", L"030401", L"9901"}, L"进：4.00", L"您没有权限，请联系管理员！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        // Without this, the 9901 granted in the first case could still be in the table for the
        // second, which must hide the price.
        Exec(L"DELETE FROM T_User_Privilege");
        AsClerk(c.rights);
        // The privilege is read when the page is made.
        m_dlg->DestroyWindow();
        Pump();
        m_dlg = OpenCentre();
        ASSERT_NE(nullptr, m_dlg);
        WD* page = Open();
        ASSERT_NE(nullptr, page);
        TypeKeyword(page->Keyword(), L"预警低");
        ClickButton(page, WD::IDC_QUERY);
        // One row is needed: the cell below is read from row 0, and the sheet checks expect a
        // single product.
        ASSERT_EQ(1, page->List().GetItemCount());
        EXPECT_EQ(CString(c.price), page->List().GetItemText(0, WD::COL_IN));
        // The first case saves a file; left in place, it would look like an export in the refused
        // cases.
        m_saved.clear();
        CVelToolTips::DestroyInstance();
        m_dlg->SendMessage(WM_COMMAND, CRptCenterMainDlg::IDC_EXPORT, 0);
        Pump();
        EXPECT_EQ(c.exportTip == nullptr, !m_saved.empty());
        EXPECT_EQ(CString(c.exportTip ? c.exportTip : L""), ToolTipText());
        if (c.exportTip) continue;
        const vel::office::Sheet s = SavedSheet();
        EXPECT_NE(std::string::npos, m_saved.find("库存预警报表"));
        EXPECT_EQ((std::vector<std::wstring>{L"货品条码", L"货品名称", L"类别", L"零售价", L"批发价", L"进货价", L"当前库存",
                                             L"单位", L"最低库存", L"最高库存", L"备注", L"货源"}),
                  RowTexts(s, 1, 12));
        // Row 1 holds the headings, so the product is in row 2. Column 6 is the purchase price as
        // a plain number, 4, where the page shows 进：4.00; column 7 is the stock.
        ASSERT_NE(nullptr, s.At(2, 6));
        EXPECT_DOUBLE_EQ(4, s.At(2, 6)->number);
        EXPECT_DOUBLE_EQ(5, s.At(2, 7)->number);
        EXPECT_EQ(nullptr, s.At(3, 1));
    }
}

TEST_F(StockWarningTest, ThePurchaseOrderButtonOpensTheOrderEditorForWhoMaySaveOrders)
{
    const struct {
        const char* who;
        bool admin;
        std::vector<const wchar_t*> rights;
        bool sent;
    } cases[] = {
        {"administrator", true, {}, true},
        {"clerk who saves purchase orders", false, {L"020702"}, true},
        {"clerk who does not", false, {L"030401"}, false},
    };
    // The page stays open through all the cases, so the right has to be looked up at the click:
    // the same button sends the command twice and then refuses.
    WD* page = Open();
    ASSERT_NE(nullptr, page);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        Exec(L"DELETE FROM T_User_Privilege");
        if (c.admin) {
            SetValue(L"_CURLOGIN", L"1");
            SetValue(L"_ISADMIN", L"1");
        } else {
            AsClerk(c.rights);
        }
        // Otherwise the administrator's command would be counted again for the clerks, giving 2
        // instead of 1 and 1 instead of 0.
        m_plugMain->m_commands.clear();
        CVelToolTips::DestroyInstance();
        // Without running the statistics first.
        ClickButton(page, WD::IDC_ORDER);
        const auto sent = Commands(122);
        ASSERT_EQ(c.sent ? 1u : 0u, sent.size());
        if (c.sent) {
            EXPECT_EQ(CString(L"FCGDD01"), sent[0].text1);
            EXPECT_EQ(0, sent[0].p2);
            EXPECT_EQ(10, sent[0].kind);
            EXPECT_EQ(CString(), sent[0].text4);
            EXPECT_EQ(CString(), ToolTipText());
        } else {
            EXPECT_EQ(CString(L"您没有采购订单保存权限，请联系管理员！"), ToolTipText());
        }
    }
}

TEST_F(StockWarningTest, AQuoteInTheKeywordFindsItsProductAndTheArrowsAreDrawn)
{
    // The doubled quote is SQL's escape, so the stored name has one quote, as does the keyword
    // typed below.
    Exec(L"UPDATE T_Prod SET ProdName='预警''引号' WHERE ProdID='KW1'");
    WD* page = Open();
    ASSERT_NE(nullptr, page);
    TypeKeyword(page->Keyword(), L"预警'引");
    ClickButton(page, WD::IDC_QUERY);
    EXPECT_EQ(std::vector<CString>{L"预警'引号"}, Names(*page));

    TypeKeyword(page->Keyword(), L"预警");
    // Enter must run the query as the button does; the count going from 1 to 3 shows that it did.
    // The renamed product still contains 预警.
    KeyPress(page->Keyword().GetSafeHwnd(), VK_RETURN);
    Pump();
    ASSERT_EQ(3, page->List().GetItemCount());
    m_dlg->MoveWindow(0, 0, 820, 400);
    ASSERT_TRUE(PumpUntilSettled(m_dlg->GetSafeHwnd()));
    Picture(m_dlg->GetSafeHwnd(), "rpt_stock_warning.png");
}

} // namespace
} // namespace vel::testing
