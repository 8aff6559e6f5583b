// The quotation list driven as a clerk drives it: filled on opening for the
// last seven days in the stored view, switched, filtered, exported in its
// three layouts, opened into the editor and deleted.
#include "QuoteFixture.h"

#include "ExportUi.h"
#include "SpreadsheetFile.h"

namespace vel::testing {
namespace {

// Stores three quotations, drives the list page over them and checks the rows shown, the commands
// sent to the host, the exported books, and the log rows and packets left by a deletion. SetUp
// keeps the quotations' ids in m_a, m_b and m_c, which the tests look for in the list's id column.
// OpenList puts the page into m_listPage, where Column reads it, so a list must be open before
// Column is called. Rights and settings are changed after opening, so they act on the next
// command.
class QuoteListTest : public QuoteTest {
protected:
    void SetUp() override
    {
        QuoteTest::SetUp();
        const COleDateTime now = COleDateTime::GetCurrentTime();
        m_today = CUtil::COleDateTime2CString(now, 0);
        // Nine days back is outside the seven days the list opens with, so m_c appears only when a
        // test widens the range.
        m_old = CUtil::COleDateTime2CString(now - COleDateTimeSpan(9, 0, 0, 0), 0);
        AddCustomer(L"C8", L"李四", 0, 0, 0, L"批发", L"555");
        // The totals differ so that bills can be told apart: m_a is 2 x 100 + 1 x 50 = 250.00, m_b
        // is 3 x 40 = 120.00 and m_c is 1 x 90 = 90.00.
        m_a = StoreOffer(L"张三", m_today, {Line(L"绿茶", L"P1", L"2", L"100"), Line(L"红茶", L"P2", L"1", L"50")}, L"急");
        m_b = StoreOffer(L"李四", m_today, {Line(L"红茶", L"P2", L"3", L"40")});
        m_c = StoreOffer(L"张三", m_old, {Line(L"绿茶", L"P1", L"1", L"90")});
        m_codeA = Scalar(L"SELECT BillCode FROM T_SaleOfferMain WHERE SaleID=" + m_a);
        // Removes the files left by the storing above, so that later packet counts start from
        // zero.
        for (const std::string& f : Files()) std::filesystem::remove(Path("CSDataUp/" + f));
    }
    void TearDown() override
    {
        // The hooks are static and the export test's lambdas hold the fixture and a local vector
        // by reference; left in place they would outlive both.
        CExportUi::Reset();
        QuoteTest::TearDown();
    }
    std::vector<CString> Column(int col)
    {
        // Values come in the order the list shows them; a test that does not check the order sorts
        // them first.
        std::vector<CString> out;
        for (int r = 0; r < m_listPage->List().GetItemCount(); ++r) out.push_back(m_listPage->List().Cell(r, col));
        return out;
    }
    // Delete packets of a quotation: its file key names them.
    int DeletePackets(const CString& key)
    {
        // Only the file name is matched, not the action inside the packet, so a count of 0 relies
        // on SetUp having emptied the folder. The underscores on both sides keep a key from
        // matching a longer one that contains it.
        return FilesLike(("_SALEOFFER_" + key.ToUtf8() + "_").c_str());
    }
    CString m_today, m_old, m_a, m_b, m_c, m_codeA;
};

TEST_F(QuoteListTest, OpensInTheLineViewOfTheLastWeekAndSwitches)
{
    CSaleOfferBillList& list = OpenList();
    EXPECT_TRUE(list.LineView()) << "the line view without a setting";
    // Three lines of this week; the older quotation is outside the range.
    EXPECT_EQ((std::vector<CString>{L"1", L"2", L"3"}), Column(CSaleOfferBillList::COL_NO));
    std::vector<CString> prods = Column(CSaleOfferBillList::COL_PROD);
    std::sort(prods.begin(), prods.end());
    EXPECT_EQ((std::vector<CString>{L"红茶", L"红茶", L"绿茶"}), prods);
    // The row is looked up since the order of lines is not checked here. 绿茶 occurs once in the
    // range, in m_a, because the other line with it belongs to the older m_c.
    const int lvRow = [&] {
        for (int r = 0; r < list.List().GetItemCount(); ++r)
            if (list.List().Cell(r, CSaleOfferBillList::COL_PROD) == L"绿茶") return r;
        return -1;
    }();
    ASSERT_GE(lvRow, 0);
    EXPECT_EQ(CString(L"2.00个"), list.List().Cell(lvRow, CSaleOfferBillList::COL_COUNT));
    EXPECT_EQ(CString(L"100.00"), list.List().Cell(lvRow, CSaleOfferBillList::COL_PRICE));
    // 2 x 100.00 from m_a's first line.
    EXPECT_EQ(CString(L"200.00"), list.List().Cell(lvRow, CSaleOfferBillList::COL_AMOUNT));
    EXPECT_EQ(CString(L"LC01"), list.List().Cell(lvRow, CSaleOfferBillList::COL_PROP));
    EXPECT_EQ(m_codeA, list.List().Cell(lvRow, CSaleOfferBillList::COL_CODE));
    Picture(list.m_hWnd, "quote_list_lines.png");

    // The bill view, stored for the next opening.
    Click(list.LinesCheck().m_hWnd);
    Pump();
    EXPECT_FALSE(list.LineView());
    EXPECT_EQ(CString(L"0"), CUtil::GetVelClientINIVal(L"BILLSETTING", L"OFFERLISTSHOWPROD", L""));
    EXPECT_EQ(2, list.List().GetItemCount());
    std::vector<CString> amounts = Column(CSaleOfferBillList::COL_AMOUNT);
    std::sort(amounts.begin(), amounts.end());
    // Text sorting works here as both amounts have the same length. m_c's 90.00 is missing because
    // of its date.
    EXPECT_EQ((std::vector<CString>{L"原：120.00", L"原：250.00"}), amounts);
    Picture(list.m_hWnd, "quote_list_bills.png");

    // The customer filter takes effect on the query, not on the choice.
    list.Customer().SetWindowTextW(L"李四");
    list.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"李四"), CSaleOfferBillList::IDC_CUST);
    // Still both bills: the pick alone must not query again.
    EXPECT_EQ(2, list.List().GetItemCount());
    Click(list.GetDlgItem(CSaleOfferBillList::IDC_QUERY)->m_hWnd);
    Pump();
    EXPECT_EQ((std::vector<CString>{m_b}), Column(CSaleOfferBillList::COL_ID));
    // A range back to the older one.
    list.Customer().SetWindowTextW(L"张三");
    // Thirty days take in m_c from nine days ago. The expected order is m_a, then m_c, the newer
    // one first.
    list.StartDate().SetTime(COleDateTime::GetCurrentTime() - COleDateTimeSpan(30, 0, 0, 0));
    list.RefreshList();
    EXPECT_EQ((std::vector<CString>{m_a, m_c}), Column(CSaleOfferBillList::COL_ID));
    // From here on the reference list belongs to a destroyed window; the next OpenList sets
    // m_listPage, which the rest of the test uses.
    list.DestroyWindow();
    Pump();
    EXPECT_FALSE(OpenList().LineView()) << "the next opening starts in the stored view";

    // Opening a row puts it into the editor through the host.
    m_listPage->SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CSaleOfferBillList::COL_OPEN);
    // The host gets the editor's page code as first text and the quotation's id as second. The id
    // is compared with row 0 of the list, the row clicked.
    ASSERT_EQ(1u, m_host.Of(101).size());
    EXPECT_EQ(L"FKHBJ01", m_host.Of(101)[0].texts[0]);
    EXPECT_EQ(m_listPage->List().Cell(0, CSaleOfferBillList::COL_ID), CString(m_host.Of(101)[0].texts[1].c_str()));
    // Toolbar commands and host commands are numbered apart: toolbar command 101 reaches the host
    // as 100, while 101 at the host is the opening of a row above.
    m_listPage->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    ASSERT_EQ(1u, m_host.Of(100).size());
    EXPECT_EQ(L"FKHBJ01", m_host.Of(100)[0].texts[0]);
}

TEST_F(QuoteListTest, ExportsInTheirLayouts)
{
    CSaleOfferBillList& list = OpenList();
    std::vector<CString> opened;
    // Stands in for the save dialog: keeps the proposed file name, puts it into the test's folder
    // and returns 1 as accepted.
    CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
        path = Folder() + L"/" + def;
        return 1;
    };
    CExportUi::shellOpen = [&](const CString& path) -> INT_PTR {
        opened.push_back(path);
        // ShellExecute reports success by a value above 32, so 42 passes for an opened file.
        return 42;
    };
    struct Case {
        const char* name;
        bool lines;
        const wchar_t* sku;
        const wchar_t* title;
        std::vector<std::wstring> captions;
    };
    // A non-empty SKUVAL adds a column of that name: layout A has 17 captions with 颜色 as the
    // tenth, layout B the other 16. Layout C exports one row per bill and has 9.
    const Case cases[] = {
        {"layout A", true, L"颜色", L"报价单明细_",
         {L"单据日期", L"单据编号", L"客户名称", L"客户类别", L"送货地址", L"电话号码", L"货品条码", L"货品类别",
          L"货品名称", L"颜色", L"单位", L"数量", L"单价", L"金额", L"备注", L"营业员", L"说明"}},
        {"layout B", true, L"", L"报价单明细_",
         {L"单据日期", L"单据编号", L"客户名称", L"客户类别", L"送货地址", L"电话号码", L"货品条码", L"货品类别",
          L"货品名称", L"单位", L"数量", L"单价", L"金额", L"备注", L"营业员", L"说明"}},
        {"layout C", false, L"", L"报价单列表_",
         {L"单据日期", L"单据编号", L"客户名称", L"客户类别", L"送货地址", L"单据金额", L"折后金额", L"说明", L"营业员"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetValue(L"SKUVAL", c.sku);
        // Setting the check by code does not notify the page as a click does, so the list is
        // refreshed explicitly.
        list.LinesCheck().SetCheck(c.lines ? 1 : 0);
        list.RefreshList();
        opened.clear();
        list.SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
        ASSERT_EQ(1u, opened.size());
        EXPECT_GE(opened[0].Find(c.title), 0) << opened[0].ToUtf8();
        vel::office::Book book;
        ASSERT_TRUE(vel::office::ReadBook(vel::NativePath(opened[0]), book));
        ASSERT_FALSE(book.sheets.empty());
        const vel::office::Sheet& s = book.sheets[0];
        for (size_t i = 0; i < c.captions.size(); ++i) {
            // Rows and columns of the sheet count from 1, so caption i stands in column i + 1.
            ASSERT_NE(nullptr, s.At(1, static_cast<int>(i) + 1)) << i;
            EXPECT_EQ(c.captions[i], s.At(1, static_cast<int>(i) + 1)->text) << i;
        }
        // The cell after the last caption must be absent, which catches a column too many, such as
        // 颜色 left over in layout B.
        EXPECT_EQ(nullptr, s.At(1, static_cast<int>(c.captions.size()) + 1));
        // Layouts A and B share a title, so the file goes before the next pass could read it by
        // mistake.
        std::filesystem::remove(vel::NativePath(opened[0]));
    }
    EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='报价单列表' AND OperateType='导出'"));
    // Nothing to export.
    list.StartDate().SetTime(COleDateTime(2023, 1, 1, 0, 0, 0));
    // The list is not refreshed after the dates change, so the export is expected to go by the
    // date fields and not by the rows still shown.
    list.EndDate().SetTime(COleDateTime(2023, 1, 2, 0, 0, 0));
    opened.clear();
    list.SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    EXPECT_EQ(CString(L"没有需要导出的数据！"), ToolTipText());
    EXPECT_TRUE(opened.empty());
}

TEST_F(QuoteListTest, TheQueryAsksTheQuotationListsViewRight)
{
    CSaleOfferBillList& list = OpenList();
    // Taken before the administrator flag is cleared, as the number the permitted query must bring
    // back.
    const int shown = list.List().GetItemCount();
    ASSERT_GT(shown, 0);
    SetValue(L"_ISADMIN", L"0");
    struct Case {
        const wchar_t* held;
        bool refused;
    } cases[] = {{L"010401", true}, {L"011601", false}}; // the sale list's view code is not this list's
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.held).ToUtf8());
        Exec(L"DELETE FROM T_User_Privilege");
        Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'" + CString(c.held) + L"')");
        // Drops the tip of the earlier case, whose refusal text would otherwise be read again in
        // the permitted one.
        CVelToolTips::DestroyInstance();
        // Emptying the list makes the result clear: 0 rows mean the query was refused, the former
        // number means it ran.
        list.List().DeleteAllItems();
        Click(list.GetDlgItem(CSaleOfferBillList::IDC_QUERY)->m_hWnd);
        Pump();
        EXPECT_EQ(c.refused ? 0 : shown, list.List().GetItemCount());
        EXPECT_EQ(c.refused, ToolTipText() == L"您没有权限，请联系管理员！");
    }
}

TEST_F(QuoteListTest, DeletesOnlyWhatItMayAndReportsWhatHappened)
{
    CSaleOfferBillList& list = OpenList();
    // In the bill view a quotation has one row; in the line view m_a would have two.
    Click(list.LinesCheck().m_hWnd);
    Pump();
    ASSERT_FALSE(list.LineView());
    // Looked up anew for each command, as a deletion moves the rows below it. The result is -1
    // when the id is not shown.
    auto rowOf = [&](const CString& id) {
        for (int r = 0; r < list.List().GetItemCount(); ++r)
            if (list.List().Cell(r, CSaleOfferBillList::COL_ID) == id) return r;
        return -1;
    };
    // Read before the deletion, since the key is stored in the row that goes and the packets are
    // found by it.
    const CString keyA = Scalar(L"SELECT FileKey FROM T_SaleOfferMain WHERE SaleID=" + m_a);
    // Without the right nothing is asked.
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    list.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, static_cast<WPARAM>(rowOf(m_a)), CSaleOfferBillList::COL_DELETE);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'011603')");
    // Cancelled: no row, no log, no packet.
    m_answers->ShowMessageBox(2);
    list.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, static_cast<WPARAM>(rowOf(m_a)), CSaleOfferBillList::COL_DELETE);
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleOfferMain WHERE SaleID=" + m_a));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='报价单列表' AND OperateType='删除'"));
    EXPECT_EQ(0, DeletePackets(keyA));
    // Confirmed: head and lines go, the log row and the delete packet follow.
    m_answers->ShowMessageBox(1);
    list.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, static_cast<WPARAM>(rowOf(m_a)), CSaleOfferBillList::COL_DELETE);
    EXPECT_EQ(CString(L"删除单据成功！"), ToolTipText());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleOfferMain WHERE SaleID=" + m_a));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleOfferItem WHERE SaleID=" + m_a));
    // Exactly one log row, as the refused and the cancelled attempts wrote none. The remark
    // carries the bill code, not the id.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='报价单列表' AND OperateType='删除' AND "
                       L"OperateRemark='单据号：" + m_codeA + L"'"));
    ASSERT_EQ(1, DeletePackets(keyA));
    EXPECT_EQ(-1, rowOf(m_a));
    const Json::Value packet = Packet("M01_SALEOFFER_" + keyA.ToUtf8() + "_");
    EXPECT_EQ("D", packet["AUD"].asString());
    // The packet's BillCode field holds the quotation's FileKey, not the code shown in the list.
    EXPECT_EQ(keyA.ToUtf8(), packet["Data"]["BillCode"].asString());
    // A quotation gone meanwhile (deleted on another machine): nothing is
    // reported as deleted, no log row, no packet.
    const int row = rowOf(m_b);
    // The row is found before the quotation is removed behind the list's back; the list still
    // shows it, so the command is aimed at a bill that no longer exists.
    ASSERT_GE(row, 0);
    const CString keyB = Scalar(L"SELECT FileKey FROM T_SaleOfferMain WHERE SaleID=" + m_b);
    Exec(L"DELETE FROM T_SaleOfferItem WHERE SaleID=" + m_b + L"; DELETE FROM T_SaleOfferMain WHERE SaleID=" + m_b);
    m_answers->ShowMessageBox(1);
    list.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, static_cast<WPARAM>(row), CSaleOfferBillList::COL_DELETE);
    EXPECT_EQ(CString(L"删除单据失败！"), ToolTipText());
    // The count stays at the 1 from the deletion of m_a.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='报价单列表' AND OperateType='删除'"));
    EXPECT_EQ(0, DeletePackets(keyB));
}

// A double click on a row opens the quotation in the editor, as its 修改
// link does.
TEST_F(QuoteListTest, ADoubleClickOnARowOpensTheQuotation)
{
    CSaleOfferBillList& list = OpenList();
    ASSERT_GT(list.List().GetItemCount(), 0);
    // Row 0 is the row the double click hits: y = 24 + 20 = 44 lies 20 pixels below the header.
    const CString id = list.List().Cell(0, CSaleOfferBillList::COL_ID);
    // Forgets commands recorded while the page opened, so that the one counted below comes from
    // the double click.
    m_host.commands.clear();
    // Below the 24-pixel header, on the customer's name.
    DoubleClick(list.List().m_hWnd, CPoint(250, 24 + 20));
    Pump();
    const std::vector<HostCommand> opens = m_host.Of(101);
    ASSERT_EQ(1u, opens.size());
    EXPECT_EQ(L"FKHBJ01", opens[0].texts[0]);
    EXPECT_EQ(std::wstring(id.GetString()), opens[0].texts[1]);
}

} // namespace
} // namespace vel::testing
