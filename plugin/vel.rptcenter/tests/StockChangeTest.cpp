// The stock change report: the kinds of the summary, the ledger rows of the
// detail, the mode kept across a restart, totals per mode and the export.
#include "StockPageTest.h"

#include "StockChangeDlg.h"

#include "FileSystem.h"

#include <filesystem>
#include <fstream>

namespace vel::testing {
namespace {

using SC = CStockChangeDlg;

class StockChangeTest : public StockPageTest {
protected:
    void SetUp() override
    {
        StockPageTest::SetUp();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"RPTSTOCKCHANGEMODE", L"0");
        m_page = Show<SC>(L"FKCBD");
        ASSERT_NE(nullptr, m_page);
        SetRange(*m_page, 2024, 5, 1, 2024, 5, 31);
        PickByMouse(m_page->Types(), L"T31");
    }
    void Run() { ClickButton(m_page, SC::IDC_QUERY); }
    void SwitchMode()
    {
        MouseAway();
        Click(m_page->DetailBox().GetSafeHwnd());
        Pump();
    }
    std::vector<CString> Cells(int row)
    {
        std::vector<CString> out;
        for (int c = 0; c < SC::COL_COUNT; ++c) out.push_back(m_page->List().GetItemText(row, c));
        return out;
    }
    SC* m_page = nullptr;
};

TEST_F(StockChangeTest, TheSummaryPutsEachKindInItsColumn)
{
    ASSERT_FALSE(m_page->DetailMode());
    Run();
    const auto rows = RowsByName(m_page->List(), SC::COL_NAME, SC::COL_COUNT);
    const struct {
        const wchar_t* name;
        int col; // -1: listed with zeros
        const wchar_t* count;
    } cases[] = {
        {L"库存01", SC::COL_SALE, L"-3.00"},       {L"库存02", SC::COL_PUR, L"4.00"},
        {L"库存03", SC::COL_OTHER_IN, L"2.00"},    {L"库存04", SC::COL_OTHER_IN, L"5.00"},
        {L"库存05", SC::COL_OTHER_OUT, L"-6.00"},  {L"库存06", SC::COL_OTHER_OUT, L"-1.00"},
        {L"库存07", SC::COL_OTHER_OUT, L"-2.00"},  {L"库存08", SC::COL_OTHER_OUT, L"-3.00"},
        {L"库存09", SC::COL_OTHER_OUT, L"-1.00"},  {L"库存10", SC::COL_OTHER_OUT, L"-4.00"},
        {L"库存11", SC::COL_OTHER_IN, L"3.00"},    {L"库存12", SC::COL_OTHER_IN, L"2.00"},
        {L"库存13", SC::COL_OTHER_IN, L"6.00"},    {L"库存14", SC::COL_ADJUST, L"7.00"},
        {L"库存15", SC::COL_ADJUST, L"8.00"},      {L"库存16", -1, nullptr},
        {L"库存17", SC::COL_SALE, L"-2.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        const auto it = rows.find(c.name);
        ASSERT_NE(rows.end(), it);
        for (int col = SC::COL_SALE; col <= SC::COL_ADJUST; ++col)
            EXPECT_EQ(CString(col == c.col ? c.count : L"0.00"), it->second[col]) << col;
        // The product's code under its name.
        EXPECT_EQ(CString(L"K") + CString(c.name).Right(2), it->second[SC::COL_SKU]);
    }
    // No change in the range, or one of no quantity: not listed.
    for (const wchar_t* n : {L"库存18", L"库存19", L"库存20", L"不计库存", L"停用货品"})
        EXPECT_EQ(0u, rows.count(n)) << CString(n).ToUtf8();
    // Only the summary's columns show, and the picture column.
    EXPECT_GT(m_page->List().GetColumnWidth(SC::COL_SALE), 0);
    EXPECT_EQ(0, m_page->List().GetColumnWidth(SC::COL_TYPE));
    EXPECT_GT(m_page->List().GetColumnWidth(SC::COL_PIC), 0);
    // Totals of the five kinds: -3 -2 -1 (the red item); 4 + 2; -17; 18; 15.
    CVelListCtrlNew& list = m_page->List();
    EXPECT_EQ(CString(L"-6.00"), list.GetSumText(SC::COL_SALE));
    EXPECT_EQ(CString(L"6.00"), list.GetSumText(SC::COL_PUR));
    EXPECT_EQ(CString(L"-17.00"), list.GetSumText(SC::COL_OTHER_OUT));
    EXPECT_EQ(CString(L"18.00"), list.GetSumText(SC::COL_OTHER_IN));
    EXPECT_EQ(CString(L"27.00"), list.GetSumText(SC::COL_ADJUST)); // 7 + 8 + 12 (O'Neil茶)
    EXPECT_EQ(CString(), list.GetSumText(SC::COL_CHANGE));
}

TEST_F(StockChangeTest, TheDetailListsEachLedgerRowAndTheModeOutlivesTheWindow)
{
    Run();
    ASSERT_GT(m_page->List().GetItemCount(), 0);
    // The click switches the mode, empties the list and is remembered.
    SwitchMode();
    EXPECT_TRUE(m_page->DetailMode());
    EXPECT_EQ(0, m_page->List().GetItemCount());
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"RPTSTOCKCHANGEMODE", L""));
    EXPECT_EQ(0, m_page->List().GetColumnWidth(SC::COL_SALE));
    EXPECT_GT(m_page->List().GetColumnWidth(SC::COL_TYPE), 0);
    TypeKeyword(m_page->Keyword(), L"库存0");
    Run();
    // 库存01..09: ten rows in May (库存01's June row is out).
    ASSERT_EQ(9, m_page->List().GetItemCount());
    std::map<CString, std::vector<CString>> byBill;
    for (int r = 0; r < 9; ++r) byBill[m_page->List().GetItemText(r, SC::COL_BILL)] = Cells(r);
    const auto& sale = byBill[L"KX1"];
    EXPECT_EQ(CString(L"库存01"), sale[SC::COL_NAME]);
    EXPECT_EQ(CString(L"销售出货"), sale[SC::COL_TYPE]);
    EXPECT_EQ(CString(L"-3.00"), sale[SC::COL_CHANGE]);
    EXPECT_EQ(CString(L"2024-05-10"), sale[SC::COL_DATE]);
    EXPECT_EQ(CString(), sale[SC::COL_SALE]);
    EXPECT_EQ(CString(L"库存调拨"), byBill[L"DB3"][SC::COL_TYPE]);
    EXPECT_EQ(CString(L"-6.00"), byBill[L"DB3"][SC::COL_CHANGE]);
    // -3 + 4 + 2 + 5 - 6 - 1 - 2 - 3 - 1
    EXPECT_EQ(CString(L"-5.00"), m_page->List().GetSumText(SC::COL_CHANGE));
    EXPECT_EQ(CString(), m_page->List().GetSumText(SC::COL_SALE));
    Pump();
    Picture(m_dlg->GetSafeHwnd(), "rpt_stock_changes_detail.png");

    // A new report centre starts in the mode last chosen.
    m_dlg->DestroyWindow();
    Pump();
    m_dlg = OpenCentre();
    ASSERT_NE(nullptr, m_dlg);
    auto* again = Show<SC>(L"FKCBD");
    ASSERT_NE(nullptr, again);
    EXPECT_TRUE(again->DetailMode());
    m_page = again;
    SwitchMode();
    EXPECT_EQ(CString(L"0"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"RPTSTOCKCHANGEMODE", L""));
}

TEST_F(StockChangeTest, AQuotedKeywordIsCleanedAndTheExportFollowsTheMode)
{
    // The quote is made harmless before the statement: nothing found, no failure.
    TypeKeyword(m_page->Keyword(), L"O'Neil");
    Run();
    EXPECT_EQ(0, m_page->List().GetItemCount());
    EXPECT_EQ(CString(L"合计"), m_page->List().GetSumText(SC::COL_NO));
    TypeKeyword(m_page->Keyword(), L"Neil");
    Run();
    EXPECT_EQ(1, m_page->List().GetItemCount());

    TypeKeyword(m_page->Keyword(), L"库存01");
    const struct {
        bool detail;
        std::vector<std::wstring> head;
    } cases[] = {
        {false, {L"货品条码", L"货品名称", L"类别", L"销售数量", L"进货数量", L"其他出库数量", L"其他入库数量", L"手动调整数量"}},
        {true, {L"货品条码", L"货品名称", L"类别", L"变动日期", L"变动类型", L"变动数量"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        if (m_page->DetailMode() != c.detail) SwitchMode();
        m_saved.clear();
        m_dlg->SendMessage(WM_COMMAND, CRptCenterMainDlg::IDC_EXPORT, 0);
        Pump();
        ASSERT_FALSE(m_saved.empty());
        EXPECT_NE(std::string::npos, m_saved.find("货品库存变动报表【2024-05-01-2024-05-31】"));
        const vel::office::Sheet s = SavedSheet();
        EXPECT_EQ(c.head, RowTexts(s, 1, static_cast<int>(c.head.size())));
        ASSERT_NE(nullptr, s.At(2, 1));
        EXPECT_EQ(L"K01", s.At(2, 1)->text);
        EXPECT_EQ(L"仓储->散装", s.At(2, 3)->text);
        EXPECT_DOUBLE_EQ(-3, s.At(2, c.detail ? 6 : 4)->number);
        EXPECT_EQ(nullptr, s.At(3, 1));
    }
    // The export needs the cost-price privilege too.
    AsClerk({L"030502"});
    m_saved.clear();
    m_dlg->SendMessage(WM_COMMAND, CRptCenterMainDlg::IDC_EXPORT, 0);
    Pump();
    EXPECT_TRUE(m_saved.empty());
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
}


// A detail of more rows than one read takes, scrolled to its end with the
// keyboard as a user does: the last row shown is the report's last row (the
// ledger's order: product and item, then date, type, quantity and bill),
// and the total is that of all rows.
TEST_F(StockChangeTest, TheDetailScrolledToItsEndShowsTheReportsLastRow)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->ExecDML(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1200) "
         L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,BillCode,ChangeDate,Count,Price) "
         L"SELECT printf('KT%02d',18+i%3),'',CASE i%2 WHEN 0 THEN '销售出货' ELSE '采购进货' END,"
         L"printf('LB%03d',i),printf('2024-05-%02d',1+i%31),(i%5)-2,1 FROM n");
    SwitchMode();
    ASSERT_TRUE(m_page->DetailMode());
    Run();
    // The report's rows of May in the category, by one statement.
    const wchar_t* const rows = L" FROM T_ProdStock L JOIN V_PRODLISTEX P ON P.ProdID=L.ProdID AND "
                                L"P.ProdItemID=L.ProdItemID WHERE L.ChangeDate>='2024-05-01' AND "
                                L"L.ChangeDate<'2024-06-01' AND L.Count<>0 AND P.Status='1' AND "
                                L"(P.TypeFlag&1808)=0 AND P.TypeID='T31'";
    const int count = db->ExecForScalarInt(CString(L"SELECT COUNT(*)") + rows);
    ASSERT_GT(count, 600);
    CVelListCtrlNew& list = m_page->List();
    ASSERT_EQ(count, list.GetItemCount());
    CppSQLite3Query sum = db->ExecQuery(CString(L"SELECT SUM(L.Count)") + rows);
    EXPECT_EQ(CUtil::GetFormatString(sum.getFloatField(0), 2), list.GetSumText(SC::COL_CHANGE));

    // A click on the first row, then End.
    MouseAway();
    Click(list.GetSafeHwnd(), POINT{60, 24 + 17});
    Pump();
    KeyPress(list.GetSafeHwnd(), VK_END);
    Pump();
    const int last = count - 1;
    EXPECT_EQ(last, list.GetNextItem(-1, LVNI_SELECTED));
    EXPECT_GE(list.GetTopIndex() + list.GetCountPerPage(), count);
    EXPECT_LE(list.GetTopIndex(), last);
    CppSQLite3Query q = db->ExecQuery(CString(L"SELECT P.ProdName, L.ChangeType, L.BillCode, L.ChangeDate, L.Count") +
                                      rows +
                                      L" ORDER BY L.ProdID DESC, L.ProdItemID DESC, L.ChangeDate DESC,"
                                      L" L.ChangeType DESC, L.Count DESC, L.BillCode DESC, L.Price DESC LIMIT 1");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getStringField(0), list.GetItemText(last, SC::COL_NAME));
    EXPECT_EQ(q.getStringField(1), list.GetItemText(last, SC::COL_TYPE));
    EXPECT_EQ(q.getStringField(2), list.GetItemText(last, SC::COL_BILL));
    EXPECT_EQ(q.getStringField(3), list.GetItemText(last, SC::COL_DATE));
    EXPECT_EQ(CUtil::GetFormatString(q.getFloatField(4), 2), list.GetItemText(last, SC::COL_CHANGE));
    CString number;
    number.Format(L"%d", count);
    EXPECT_EQ(number, list.GetItemText(last, SC::COL_NO));
    Picture(m_dlg->GetSafeHwnd(), "rpt_stock_changes_detail_end.png");
}

// The pictures of a list come from one read of the picture folder: a name
// the folder holds gets its file, any other key the default picture, as a
// file check per product gives them.
TEST_F(StockChangeTest, PicturesComeFromOneReadOfTheFolder)
{
    const std::filesystem::path folder(vel::NativePath(CUtil::GetPicturePath()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"P100.jpg", "P200.png"}) std::ofstream(folder / name) << "x";
    const vel::rpt::CProdPictures pictures;
    const struct {
        const wchar_t* key;
        const wchar_t* picture;
    } cases[] = {
        {L"P100", L"\\userPicFolder\\P100.jpg"}, {L"P200", L"\\images\\ProdDeft.jpg"},
        {L"P300", L"\\images\\ProdDeft.jpg"},    {L"", L"\\images\\ProdDeft.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.key).ToUtf8());
        EXPECT_EQ(pictures.Of(c.key), CString(c.picture));
        EXPECT_EQ(pictures.Of(c.key), CUtil::GetProdPicByCode(c.key));
    }
    // A key of another case is looked up as the file check finds it.
    EXPECT_EQ(pictures.Of(L"p100"), CUtil::GetProdPicByCode(L"p100"));
    // A file added later is not seen by a list already being filled.
    std::ofstream(folder / "P300.jpg") << "x";
    EXPECT_EQ(pictures.Of(L"P300"), CString(L"\\images\\ProdDeft.jpg"));
    EXPECT_EQ(vel::rpt::CProdPictures().Of(L"P300"), CString(L"\\userPicFolder\\P300.jpg"));
}

} // namespace
} // namespace vel::testing
