// The sale-bill list page: filters, bill and detail rows, totals, export,
// receiving and deleting, privileges.
#include "SaleEntryFixture.h"

#include "ExportUi.h"
#include "FileSyncWatch.h"
#include "FileSystem.h"
#include "PacketOutbox.h"
#include "SpreadsheetFile.h"
#include "VelRecDlg.h"
#include "salebill/SaleListDlg.h"

namespace vel::testing {
namespace {

class SaleListTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        AddCustomer(L"C1", L"顾客甲", 0, 0, 0, L"金卡");
        AddCustomer(L"C2", L"顾客乙");
        // Bill 1: two lines, 10% off the whole bill, owing 80.
        AddBill(1, L"XS001", L"C1", L"顾客甲", L"2024-03-05", 300, 270, 190, 80, 1, 0.9, L"送到门口");
        AddLine(1, L"XS001", L"P1", L"绿茶", 2, 100, 200, 0);
        AddLine(1, L"XS001", L"P2", L"红茶", 2, 50, 100, 0);
        // Bill 2: two copies, paid.
        AddBill(2, L"XS002", L"C2", L"顾客乙", L"2024-03-08", 50, 50, 50, 0, 2, 1, L"");
        AddLine(2, L"XS002", L"P2", L"红茶", 1, 50, 50, 0);
        // Outside the period, a card-only bill and a system bill.
        AddBill(3, L"XS003", L"C1", L"顾客甲", L"2024-04-01", 100, 100, 100, 0, 1, 1, L"");
        AddLine(3, L"XS003", L"P1", L"绿茶", 1, 100, 100, 0);
        AddBill(4, L"XS004", L"C1", L"顾客甲", L"2024-03-06", 500, 500, 500, 0, 1, 1, L"");
        AddLine(4, L"XS004", L"P1", L"储值卡", 1, 500, 500, 1024);
        AddBill(5, L"XS005", L"C1", L"顾客甲", L"2024-03-07", 10, 10, 10, 0, 1, 1, L"", 1);
        AddLine(5, L"XS005", L"P1", L"绿茶", 1, 10, 10, 0);
        CUtil::SetVelClientINIVal(L"BILLSETTING", L"SALELISTSHOWPROD", L"0");
        m_page = Open<CSaleListDlg>(L"FKHXSL01");
        ASSERT_NE(nullptr, m_page);
        m_page->StartDate().SetTime(COleDateTime(2024, 3, 1, 0, 0, 0));
        m_page->EndDate().SetTime(COleDateTime(2024, 3, 31, 0, 0, 0));
        // The list fills itself (with these dates) a moment after it opens.
        ASSERT_TRUE(PumpUntilTimersFired(m_page->m_hWnd, {CSaleListDlg::TIMER_REFRESH, CSaleListDlg::TIMER_FOCUS}));
        // On a busy machine that moment can come while the page is still
        // being opened, before the dates above: fill it with them now.
        m_page->Refresh();
    }
    void TearDown() override
    {
        CExportUi::Reset();
        SaleEntryTest::TearDown();
    }
    void AddBill(int id, const wchar_t* code, const wchar_t* cust, const wchar_t* name, const wchar_t* date, double bill,
                 double disc, double get, double owe, int copies, double rate, const wchar_t* addr, int system = 0)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Sale(SaleID,BillCode,ClientBillCode,CompanyCode,CompanyName,BillDate,BillAmount,"
                   L"DiscountAmount,GetAmount,OweAmount,RecBillGetAmount,Copies,DiscountRate,IsSystem,SendAddr,UserName,"
                   L"TotalSaleCost,TotalBonus,FileKey) VALUES (%d,'%s','%s','%s','%s','%s',%f,%f,%f,%f,0,%d,%f,%d,'%s','老板',"
                   L"0,0,'K%d')",
                   id, code, code, cust, name, date, bill, disc, get, owe, copies, rate, system, addr, id);
        Exec(sql);
        Exec(CString(L"UPDATE T_Customer SET CurAmount=CurAmount+") + std::to_wstring(owe).c_str() +
             L" WHERE CustCode='" + cust + L"'");
    }
    void AddLine(int id, const wchar_t* code, const wchar_t* prod, const wchar_t* name, double count, double price,
                 double amount, int flags)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleCount,SaleShowCount,"
                   L"SalePrice,SaleShowPrice,SaleDiscountPrice,SaleDiscountRate,SaleAmount,ProdSNOFlag,SaleShowUnitCode,"
                   L"Coefficient,Copies,IsSystem,SaleCost,Bonus) VALUES (%d,'%s',(SELECT CompanyCode FROM T_Sale WHERE SaleID=%d),'%s','','%s',%f,%f,%f,%f,%f,1,%f,%d,'111',1,"
                   L"1,0,5,1)",
                   id, code, id, prod, name, count, count, price, price, price, amount, flags);
        Exec(sql);
    }
    std::vector<CString> Column(int col)
    {
        std::vector<CString> out;
        for (int i = 0; i < m_page->List().GetItemCount(); ++i) out.push_back(m_page->List().Cell(i, col));
        return out;
    }
    CSaleListDlg* m_page = nullptr;
};

TEST_F(SaleListTest, BillRowsFiltersAndTotals)
{
    m_page->Refresh();
    EXPECT_EQ((std::vector<CString>{L"XS002", L"XS001"}), Column(CSaleListDlg::COL_CODE));
    EXPECT_EQ((std::vector<CString>{L"原:100.00", L"原:300.00"}), Column(12)) << "two copies count twice";
    EXPECT_EQ((std::vector<CString>{L"折:100.00", L"折:270.00"}), Column(13));
    EXPECT_EQ((std::vector<CString>{L"收:50.00", L"收:190.00"}), Column(14));
    EXPECT_EQ((std::vector<CString>{L"欠:0.00", L"欠:80.00"}), Column(15));
    EXPECT_EQ(CString(L"370.00元"), m_page->TotalSale());
    EXPECT_EQ(CString(L"80.00元"), m_page->TotalOwe());
    EXPECT_EQ(CString(L"销售记录：2024-03-01～2024-03-31"), m_page->PeriodText());

    struct Case {
        const wchar_t *cust, *key;
        int owe;
        std::vector<CString> codes;
    } cases[] = {
        {L"甲", L"", 0, {L"XS001"}},
        {L"", L"门口", 0, {L"XS001"}},
        {L"", L"红茶", 0, {L"XS002", L"XS001"}},
        {L"", L"", 1, {L"XS001"}},
        {L"a'b", L"", 0, {}},
        {L"", L"x' OR '1'='1", 0, {}},
    };
    for (const Case& c : cases) {
        m_page->Selector(CSaleListDlg::IDC_CUST).SetWindowTextW(c.cust);
        m_page->Keyword().SetWindowTextW(c.key);
        m_page->OweCheck().SetCheck(c.owe);
        m_page->Refresh();
        EXPECT_EQ(c.codes, Column(CSaleListDlg::COL_CODE)) << CString(c.cust).ToUtf8() << "/" << CString(c.key).ToUtf8();
    }
    // An empty period: no rows, zero totals, the period still shown.
    m_page->OweCheck().SetCheck(0);
    m_page->Selector(CSaleListDlg::IDC_CUST).SetWindowTextW(L"");
    m_page->Keyword().SetWindowTextW(L"");
    m_page->StartDate().SetTime(COleDateTime(2023, 1, 1, 0, 0, 0));
    m_page->EndDate().SetTime(COleDateTime(2023, 1, 31, 0, 0, 0));
    m_page->Refresh();
    EXPECT_EQ(0, m_page->List().GetItemCount());
    EXPECT_EQ(CString(L"0.00元"), m_page->TotalSale());
    EXPECT_EQ(CString(L"销售记录：2023-01-01～2023-01-31"), m_page->PeriodText());
}

TEST_F(SaleListTest, DetailModeAndAPickedProduct)
{
    Click(m_page->DetailCheck().m_hWnd);
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"BILLSETTING", L"SALELISTSHOWPROD", L"0"));
    EXPECT_EQ((std::vector<CString>{L"XS002", L"XS001", L"XS001"}), Column(CSaleListDlg::COL_CODE));
    // Amounts after the whole-bill discount, times the copies.
    const std::vector<CString> amounts = Column(12);
    EXPECT_EQ(CString(L"100.00"), amounts[0]);
    EXPECT_EQ(3u, amounts.size());
    EXPECT_TRUE((amounts[1] == L"180.00" && amounts[2] == L"90.00") || (amounts[1] == L"90.00" && amounts[2] == L"180.00"));
    EXPECT_EQ(CString(L"折：45.00"), m_page->List().Cell(amounts[1] == L"90.00" ? 1 : 2, 10));
    EXPECT_EQ(CString(L"370.00元"), m_page->TotalSale());
    EXPECT_EQ(CString(L"6.00"), m_page->TotalCount());
    EXPECT_EQ(CString(L"个"), m_page->List().Cell(0, 8));
    // Picking 绿茶 in the product selector narrows the lines to it.
    const CString pick = L"x|绿茶|LC01|个|100.00||||P1|x|x|0~";
    m_page->SendMessage(CVelSelectWnd::MSG_PICK, 0, 0); // a pick of another selector changes nothing
    m_page->Selector(CSaleListDlg::IDC_PROD).SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(pick.GetString()), 0);
    EXPECT_EQ(3, m_page->List().GetItemCount()) << "a pick alone does not refresh";
    m_page->Refresh();
    EXPECT_EQ((std::vector<CString>{L"XS001"}), Column(CSaleListDlg::COL_CODE));
    EXPECT_EQ(CString(L"绿茶"), m_page->List().Cell(0, 4));
    Picture(m_page->m_hWnd, "sale_list_detail.png");
}

// Every cell of a line row and of a bill row, as the column table has them:
// the rows are written cell by cell straight from the statement.
TEST_F(SaleListTest, EveryCellOfALineRowAndABillRow)
{
    const std::vector<CString> line = {L"1",      L"2024-03-08", L"XS002",  L"顾客乙",    L"红茶",   L"HC01",
                                       L"2.00",   L"",           L"个",     L"原：50.00", L"折：50.00", L"100.000000",
                                       L"100.00", L"100.00",     L"",       L"欠:0.00",   L"老板",   L"",
                                       L"",       L"修改",       L"收款",   L"删除",      L"2"};
    const std::vector<CString> bill = {L"2",         L"2024-03-05", L"XS001",    L"顾客甲",   L"",     L"",
                                       L"",          L"",           L"",         L"",         L"",     L"",
                                       L"原:300.00", L"折:270.00",  L"收:190.00", L"欠:80.00", L"老板", L"",
                                       L"",          L"修改",       L"收款",     L"删除",     L"1"};
    struct Case {
        bool detail;
        int row;
        const std::vector<CString>* cells;
    } cases[] = {{true, 0, &line}, {false, 1, &bill}};
    for (const Case& c : cases) {
        m_page->DetailCheck().SetCheck(c.detail ? 1 : 0);
        m_page->Refresh();
        ASSERT_GT(m_page->List().GetItemCount(), c.row);
        std::vector<CString> got;
        for (int col = 0; col < CSaleListDlg::COL_COUNT; ++col) got.push_back(m_page->List().Cell(c.row, col));
        EXPECT_EQ(*c.cells, got) << (c.detail ? "line row" : "bill row");
    }
}

TEST_F(SaleListTest, ExportedBillsReadBack)
{
    m_page->Refresh();
    std::vector<CString> opened;
    CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
        path = Folder() + L"/" + def;
        return 1;
    };
    CExportUi::shellOpen = [&](const CString& path) -> INT_PTR {
        opened.push_back(path);
        return 42;
    };
    m_page->SendMessage(CVelToolBar::MSG_COMMAND, 103, 0);
    ASSERT_EQ(1u, opened.size());
    EXPECT_GE(opened[0].Find(L"销售单列表__从2024-03-01至2024-03-31"), 0) << opened[0].ToUtf8();
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(vel::NativePath(opened[0]), book));
    ASSERT_FALSE(book.sheets.empty());
    const vel::office::Sheet& s = book.sheets[0];
    const wchar_t* captions[] = {L"单据日期", L"单据编号", L"客户名称", L"客户类别", L"送货地址", L"单据金额",
                                 L"折后金额", L"已收款",   L"欠款",     L"说明",     L"销售员"};
    for (int c = 0; c < 11; ++c) {
        ASSERT_NE(nullptr, s.At(1, c + 1)) << c;
        EXPECT_EQ(std::wstring(captions[c]), s.At(1, c + 1)->text) << c;
    }
    ASSERT_NE(nullptr, s.At(3, 2));
    EXPECT_EQ(L"XS001", s.At(3, 2)->text);
    EXPECT_EQ(L"金卡", s.At(3, 4)->text);
    EXPECT_EQ(300.0, s.At(3, 6)->number) << "stored per-copy amounts";
    EXPECT_EQ(50.0, s.At(2, 6)->number);
    EXPECT_EQ(80.0, s.At(3, 9)->number);
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Log WHERE FuncName='销售列表' AND OperateType='导出'"));

    // Nothing to export.
    m_page->StartDate().SetTime(COleDateTime(2023, 1, 1, 0, 0, 0));
    m_page->EndDate().SetTime(COleDateTime(2023, 1, 2, 0, 0, 0));
    m_page->SendMessage(CVelToolBar::MSG_COMMAND, 103, 0);
    EXPECT_EQ(CString(L"没有需要导出的数据！"), ToolTipText());
    EXPECT_EQ(1u, opened.size());
}

TEST_F(SaleListTest, ReceiveAndDelete)
{
    m_page->Refresh();
    ASSERT_EQ(2, m_page->List().GetItemCount());
    // Nothing owed on XS002.
    EXPECT_EQ(0, m_page->OnLink(0, CSaleListDlg::COL_REC));
    EXPECT_EQ(CString(L"当前单据客户欠款为零，不能收款！"), ToolTipText());
    // 80 received on XS001 through the receipt dialog.
    m_answers->Dialog([&](CDialog* d) {
        auto* rec = dynamic_cast<CVelRecDlg*>(d);
        ASSERT_NE(nullptr, rec);
        rec->DeductCheck().SetCheck(0);
        rec->Cash().SetWindowText(L"80");
        rec->SaveReceipt();
    });
    EXPECT_EQ(1, m_page->OnLink(1, CSaleListDlg::COL_REC));
    EXPECT_DOUBLE_EQ(0, Num(L"SELECT OweAmount FROM T_Sale WHERE SaleID=1"));
    EXPECT_EQ(CString(L"欠:0.00"), m_page->List().Cell(1, CSaleListDlg::COL_OWE)) << "refreshed";

    // Declined: nothing changes, no log row.
    m_answers->ShowMessageBox(2);
    EXPECT_EQ(1, m_page->OnLink(0, CSaleListDlg::COL_DEL));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Sale WHERE SaleID=2"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Log WHERE OperateType='删除'"));
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(1, m_page->OnLink(0, CSaleListDlg::COL_DEL));
    EXPECT_EQ(CString(L"确认删除单据？"), m_answers->MessageTexts().back());
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Sale WHERE SaleID=2"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_SaleList WHERE SaleID=2"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Log WHERE FuncName='销售列表' AND OperateType='删除' AND "
                       L"OperateRemark='单据号：XS002'"));
    EXPECT_EQ(CString(L"删除单据成功！"), ToolTipText());
    EXPECT_EQ((std::vector<CString>{L"XS001"}), Column(CSaleListDlg::COL_CODE));

    // Opening a bill goes through the host by its key.
    m_host.commands.clear();
    EXPECT_EQ(1, m_page->OnLink(0, CSaleListDlg::COL_OPEN));
    ASSERT_FALSE(m_host.commands.empty());
    EXPECT_EQ(101, m_host.commands.back().cmd);
    EXPECT_EQ(std::wstring(L"FKHXSD02"), m_host.commands.back().texts[0]);
    EXPECT_EQ(std::wstring(L"1"), m_host.commands.back().texts[3]);
}

// The clinic trade's deletion makes the bill's mobile record a row of its
// transaction, durable with the commit: a failed flush of the record's file
// afterwards keeps the deletion, and the row stays until a settling has the
// record whole and flushed, so the mobile report still hears of it.
TEST_F(SaleListTest, AClinicDeletionWhoseMobileRecordCannotBeFlushedKeepsItsRowUntilSettled)
{
    SetValue(L"_VELSOFTVER", L"ZHY");
    m_page->DestroyWindow();
    Pump();
    m_page = Open<CSaleListDlg>(L"FKHXSL01");
    ASSERT_NE(nullptr, m_page);
    m_page->StartDate().SetTime(COleDateTime(2024, 3, 1, 0, 0, 0));
    m_page->EndDate().SetTime(COleDateTime(2024, 3, 31, 0, 0, 0));
    auto rowOf = [this](const wchar_t* code) {
        m_page->Refresh();
        const std::vector<CString> codes = Column(CSaleListDlg::COL_CODE);
        const auto at = std::find(codes.begin(), codes.end(), CString(code));
        return at == codes.end() ? -1 : static_cast<int>(at - codes.begin());
    };
    const std::string record = Path("MobData/SALE_XS002.json");
    std::filesystem::remove(record);
    ASSERT_GE(rowOf(L"XS002"), 0);

    fault::FailFileSync("MobData", 1);
    m_answers->ShowMessageBox(1);
    m_page->OnLink(rowOf(L"XS002"), CSaleListDlg::COL_DEL);
    const int syncs = fault::AwaitFileSyncs(1, std::chrono::seconds(60));
    fault::FailFileSync(std::string(), 0);
    ASSERT_GE(syncs, 1) << "nothing of the deletion was flushed";
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Sale WHERE BillCode='XS002'"));
    EXPECT_EQ(CString(L"删除单据成功！"), ToolTipText());
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_PacketOutbox WHERE Path='MobData/SALE_XS002.json'"));
    ASSERT_TRUE(vel::packet::SettleOutbox());
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_PacketOutbox"));
    EXPECT_TRUE(std::filesystem::exists(record));
}

TEST_F(SaleListTest, PrivilegesRefuseQueryExportDeleteAndLock)
{
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    int locks = 0;
    vel::saleentry::Seams().monthBalance = [&](CWnd*) { ++locks; };
    const int before = m_page->List().GetItemCount();
    Exec(L"DELETE FROM T_SaleList WHERE SaleID=2");
    Click(m_page->GetDlgItem(CSaleListDlg::IDC_QUERY)->m_hWnd);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    EXPECT_EQ(before, m_page->List().GetItemCount()) << "not queried again";
    CVelToolTips::DestroyInstance();
    m_page->SendMessage(CVelToolBar::MSG_COMMAND, 107, 0);
    EXPECT_EQ(0, locks);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    if (m_page->List().GetItemCount() > 0) {
        EXPECT_EQ(0, m_page->OnLink(0, CSaleListDlg::COL_DEL));
        EXPECT_EQ(0, m_answers->MessageTexts().size());
    }
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'010410')");
    m_page->SendMessage(CVelToolBar::MSG_COMMAND, 107, 0);
    EXPECT_EQ(1, locks);
}

// A double click on a row, as a clerk opens a bill, asks the host for the
// sale bill editor with that bill, in either view.
TEST_F(SaleListTest, ADoubleClickOnARowOpensItsBill)
{
    for (bool detail : {false, true}) {
        SCOPED_TRACE(detail ? "lines" : "bills");
        if (m_page->DetailCheck().GetCheck() != (detail ? 1 : 0)) {
            Click(m_page->DetailCheck().m_hWnd);
            Pump();
        }
        ASSERT_GT(m_page->List().GetItemCount(), 0);
        const CString id = m_page->List().Cell(0, CSaleListDlg::COL_ID);
        m_host.commands.clear();
        // The first row lies below the 24-pixel header and is 40 pixels high;
        // the customer's name stands at 300 pixels.
        DoubleClick(m_page->List().m_hWnd, CPoint(300, 24 + 20));
        Pump();
        const std::vector<HostCommand> opens = m_host.Of(101);
        ASSERT_EQ(1u, opens.size());
        EXPECT_EQ(std::wstring(L"FKHXSD02"), opens[0].texts[0]);
        EXPECT_EQ(std::wstring(id.GetString()), opens[0].texts[3]);
    }
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// An edited bill is stored anew under a new id, and bills come and go in
// other windows: the list shown again (its tab chosen after the editor's)
// shows the bills as stored, and its "修改" link hands on the bill's id of
// now, where it used to open an empty bill.
TEST_F(SaleListTest, ShownAgainTheListShowsTheBillsAsStoredAndOpensAnEditedOne)
{
    m_page->Refresh();
    ASSERT_EQ((std::vector<CString>{L"XS002", L"XS001"}), Column(CSaleListDlg::COL_CODE));
    // Meanwhile XS001 was edited (stored as 41) and XS002 deleted.
    Exec(L"UPDATE T_Sale SET SaleID=41 WHERE SaleID=1");
    Exec(L"UPDATE T_SaleList SET SaleID=41 WHERE SaleID=1");
    Exec(L"DELETE FROM T_Sale WHERE SaleID=2");
    Exec(L"DELETE FROM T_SaleList WHERE SaleID=2");
    m_page->ShowWindow(SW_HIDE);
    m_page->ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntilTimersFired(m_page->m_hWnd, {CSaleListDlg::TIMER_REFRESH}));
    ASSERT_EQ((std::vector<CString>{L"XS001"}), Column(CSaleListDlg::COL_CODE));
    m_host.commands.clear();
    EXPECT_EQ(1, m_page->OnLink(0, CSaleListDlg::COL_OPEN));
    ASSERT_FALSE(m_host.commands.empty());
    EXPECT_EQ(std::wstring(L"FKHXSD02"), m_host.commands.back().texts[0]);
    EXPECT_EQ(std::wstring(L"41"), m_host.commands.back().texts[3]);
}

} // namespace
} // namespace vel::testing
