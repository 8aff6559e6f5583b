// The other in/out records page (FQTCRK) and its bill dialog, driven as a
// user does: new bills from the tool bar, bills opened again and saved,
// deleted from the page, filtered, totalled, printed and exported.
#include "ProdTestFixture.h"

#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "ProdStockEditDlg.h"
#include "ProdStockRptDlg.h"
#include "Util.h"
#include "VelGetSelData.h"

#include <QImage>

#include <filesystem>
#include <functional>

namespace vel::testing {
namespace {

// Runs the records page and its bill dialog against a real database, with a host that records the
// commands sent to it. SetUp builds the catalogue, customers, report templates, print database and
// page; TearDown takes the page down before the print objects. Tests open bills through FromTool
// or a click in the list, fill them with Fill and press Save, or store them directly with AddBill.
// Results are then read from the ledger, the product's stock, the packets and the page's cells.
// Dialogs are modal, so their answers are queued before the click that opens them.
class ProdStockBillTest : public ProdPictureTest {
protected:
    void SetUp() override
    {
        ProdPictureTest::SetUp();
        AddTransferCatalogue();
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES "
             L"(1,'C1','张三','zs'),(1,'C2','张三丰','zsf')");
        // The selectors' customer list is kept for the process: an earlier
        // test's shop would be offered.
        CVelGetSelData::ClearCustList();
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin);
        // The templates are copied so that a test can remove one from the copy, as the printing
        // test does.
        std::filesystem::copy(std::string(bin) + "/Report", Path("Report"), std::filesystem::copy_options::recursive);
        CPrintDBAdapter::RecreatePrintDB(Folder() + L"/PrintDB.db");
        // 115 is the command the page sends for printing and 123 the one for exporting. They are
        // listed here so that the host keeps their text, which the printing test reads as text1.
        m_main->m_textCommands.push_back(115);
        m_main->m_textCommands.push_back(123);
        m_rpt = std::make_unique<CProdStockRptDlg>(&m_host);
        m_rpt->m_pPluginMain = m_main.get();
        m_rpt->m_strFuncCode = L"FQTCRK";
        ASSERT_TRUE(m_rpt->Create(CProdStockRptDlg::IDD, &m_host));
        m_rpt->MoveWindow(0, 0, 830, 600);
        m_rpt->ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override
    {
        // m_rpt is still null if an assertion stopped SetUp before the page was made, because
        // TearDown runs even then.
        if (m_rpt && m_rpt->IsWindow()) m_rpt->DestroyWindow();
        m_rpt.reset();
        // The database is closed before its adapter is destroyed, and both go before the base
        // class tears down.
        CPrintDBAdapter::GetInstance()->CloseDB();
        CPrintDBAdapter::DestroyInstance();
        CPrintHost::DestroyInstance();
        ProdPictureTest::TearDown();
    }
    void ClickTool(int id) { ProdWindowTest::ClickTool(m_rpt->ToolBar(), id); }
    void ClickCell(int row, int col)
    {
        CRect rc;
        // A failed assertion leaves this helper alone and not the test, which goes on without the
        // click.
        ASSERT_TRUE(m_rpt->List().GetSubItemRect(row, col, LVIR_BOUNDS, rc));
        Click(m_rpt->List().m_hWnd, rc.CenterPoint());
        Pump();
    }
    void Query() { Click(m_rpt->GetDlgItem(CProdStockRptDlg::IDC_QUERY)->m_hWnd), Pump(); }
    // The bill dialog a tool bar item opens; the action fills it.
    void FromTool(int id, const std::function<void(CProdStockEditDlg&)>& action)
    {
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CProdStockEditDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            Pump();
            action(*dlg);
            // A successful save already closes the dialog. In the other cases it has to be
            // cancelled here, or the modal loop would not end and ClickTool would not return.
            if (!Closing(dlg)) dlg->EndDialog(IDCANCEL);
        });
        ClickTool(id);
    }
    // A bill filled as a user does; the radio is the first or second kind.
    void Fill(CProdStockEditDlg& dlg, const wchar_t* prod, bool second, const wchar_t* count,
              const wchar_t* cust = nullptr, const wchar_t* related = nullptr, const wchar_t* remark = nullptr)
    {
        // Fields given as nullptr are left as the dialog shows them, and second = false keeps the
        // radio chosen at opening. The user is picked every time, because a bill without one is
        // refused.
        if (prod) Pick(dlg.ProdSelector(), prod);
        if (second) Click(dlg.SecondRadio().m_hWnd);
        if (count) Type(dlg.GetDlgItem(CProdStockEditDlg::IDC_COUNT), count);
        Pick(dlg.UserSelector(), L"店员");
        if (cust) Pick(dlg.CustSelector(), cust);
        if (related) Type(dlg.GetDlgItem(CProdStockEditDlg::IDC_RELATED), related);
        if (remark) Type(dlg.GetDlgItem(CProdStockEditDlg::IDC_REMARK), remark);
    }
    void Save(CProdStockEditDlg& dlg, bool expectBox = true)
    {
        // These answers live for this one click, nested inside those that opened the dialog. Pass
        // expectBox = false where the save ends in a notice without a message box, as refusals and
        // failures do.
        ScriptedAnswers boxes;
        if (expectBox) boxes.ShowMessageBox(1);
        Click(dlg.GetDlgItem(CProdStockEditDlg::IDC_SAVE)->m_hWnd);
        Pump();
    }
    static CString Text(CWnd* parent, int id)
    {
        CString t;
        parent->GetDlgItem(id)->GetWindowText(t);
        return t;
    }
    std::wstring Ledger()
    {
        // A row reads kind:product:count:related number:customer:remark:user, and rows are joined
        // by '|' in order of ID. A loss of 5 with a remark is 库存盘亏:P1:-5:::破损:2, where the empty
        // places are related number and customer; %g drops the decimals of whole counts.
        return Joined(L"SELECT ChangeType||':'||ProdID||':'||printf('%g',Count)||':'||BillCode||':'||CustCode||':'||"
                      L"Remark||':'||UserID FROM T_ProdStock ORDER BY ID");
    }
    CString Cell(int row, int col) { return m_rpt->CellText(row, col); }
    int PrintRows() { return CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT COUNT(*) FROM B_STOCKCHANGE").getIntField(0); }
    // A stored bill as the dialog writes it.
    CString AddBill(const wchar_t* prod, const wchar_t* kind, double count, const wchar_t* date,
                    const wchar_t* cust = L"", const wchar_t* remark = L"")
    {
        CString key;
        // The count is passed on with its sign, so outgoing kinds need a negative one. Tests that
        // check stock afterwards set CurStock themselves to match the bill.
        EXPECT_TRUE(bll.SaveOtherStockItem(L"", prod, L"", date, kind, remark, L"2", cust, L"", count, 1, key));
        return key;
    }
    static CString Today() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0); }

    std::unique_ptr<CProdStockRptDlg> m_rpt;
};

TEST_F(ProdStockBillTest, EachToolBarItemOpensTheBillOfItsFamily)
{
    struct Case {
        int tool;
        const wchar_t *title, *first, *second;
        bool cust, related;
    } const cases[] = {
        {CProdStockRptDlg::TOOL_CHECK, L"盘盈盘亏", L"库存盘盈", L"库存盘亏", false, false},
        {CProdStockRptDlg::TOOL_LEND, L"借货还货", L"借货出库", L"还货入库", true, false},
        {CProdStockRptDlg::TOOL_USE, L"消耗报废", L"消耗出库", L"报废出库", false, true},
        {CProdStockRptDlg::TOOL_MADE, L"成品入库", L"成品入库", L"", false, true},
    };
    // Each dialog is looked at and then cancelled by FromTool, which is why the ledger must still
    // be empty after the loop.
    for (const Case& c : cases)
        FromTool(c.tool, [&](CProdStockEditDlg& dlg) {
            CString title;
            dlg.GetWindowText(title);
            EXPECT_EQ(c.title, title.str());
            EXPECT_EQ(c.first, Text(&dlg, CProdStockEditDlg::IDC_FIRST).str());
            EXPECT_EQ(1, dlg.FirstRadio().GetRadioCheck());
            // An empty second text stands for a family with a single kind, whose second radio must
            // be hidden.
            EXPECT_EQ(*c.second != 0, dlg.SecondRadio().IsWindowVisible() != FALSE) << title.str();
            if (*c.second) EXPECT_EQ(c.second, Text(&dlg, CProdStockEditDlg::IDC_SECOND).str());
            EXPECT_EQ(c.cust, dlg.CustSelector().IsWindowVisible() != FALSE) << title.str();
            EXPECT_EQ(c.related, dlg.GetDlgItem(CProdStockEditDlg::IDC_RELATED)->IsWindowVisible() != FALSE)
                << title.str();
            // Service items and products sold through their parts are not offered.
            for (int i = 0; i < dlg.ProdSelector().GetItemCount(); ++i)
                EXPECT_EQ(std::wstring::npos, dlg.ProdSelector().GetItemByIndex(i).str().find(L"洗车服务"));
        });
    EXPECT_EQ(0, Rows(L"T_ProdStock"));
}

TEST_F(ProdStockBillTest, EachBillsTitleShowsOnTheFramesBand)
{
    struct Case {
        int tool;
        const char* picture;
    } const cases[] = {{CProdStockRptDlg::TOOL_CHECK, "stock_bill_title_check.png"},
                       {CProdStockRptDlg::TOOL_LEND, "stock_bill_title_lend.png"},
                       {CProdStockRptDlg::TOOL_USE, "stock_bill_title_use.png"},
                       {CProdStockRptDlg::TOOL_MADE, "stock_bill_title_made.png"}};
    for (const Case& c : cases)
        FromTool(c.tool, [&](CProdStockEditDlg& dlg) {
            const QImage shot = Grab(dlg.m_hWnd);
            shot.save(QString::fromStdString(OutputFolder() + "/" + c.picture));
            // A failed check does not stop the loop, so all four pictures are written.
            EXPECT_TRUE(TitleOnBand(shot)) << c.picture;
        });
}

TEST_F(ProdStockBillTest, ALossIsStoredNegativeAndShownOnThePageWithItsTotals)
{
    FromTool(CProdStockRptDlg::TOOL_CHECK, [&](CProdStockEditDlg& dlg) {
        // The user types a plain 5 and picks the second radio; the minus sign comes from the kind
        // of bill, not from the input.
        Fill(dlg, L"毛巾", true, L"5", nullptr, nullptr, L"破损");
        EXPECT_TRUE(GrabToPng(dlg.m_hWnd, OutputFolder() + "/other_stock_bill.png"));
        Save(dlg);
        EXPECT_EQ(L"保存成功！", LastNotice());
        EXPECT_TRUE(Closing(&dlg));
    });
    EXPECT_EQ(L"库存盘亏:P1:-5:::破损:2", Ledger());
    // The stock was 10, and 10 - 5 = 5.
    EXPECT_DOUBLE_EQ(5, ProdStock(L"P1"));
    EXPECT_EQ(Today(), Scalar(L"SELECT ChangeDate FROM T_ProdStock"));
    EXPECT_EQ(1u, Packets("STOCKCHANGE").size());
    EXPECT_EQ(1u, Files("MobData").size());
    // A gain of 2 of another product; the page lists both after each bill.
    FromTool(CProdStockRptDlg::TOOL_CHECK, [&](CProdStockEditDlg& dlg) {
        Fill(dlg, L"牙刷", false, L"2");
        Save(dlg);
    });
    // The page has not been queried by the test, so both rows prove that it reloads itself once a
    // bill dialog closes.
    ASSERT_EQ(2, m_rpt->List().GetItemCount());
    // Newest first: the gain, then the loss.
    EXPECT_EQ(L"库存盘盈", Cell(0, CProdStockRptDlg::COL_KIND).str());
    // The sign decides the column: 2 goes under in, -5 under out, and the other cell stays empty.
    EXPECT_EQ(L"2.00", Cell(0, CProdStockRptDlg::COL_IN).str());
    EXPECT_EQ(L"", Cell(0, CProdStockRptDlg::COL_OUT).str());
    EXPECT_EQ(L"-5.00", Cell(1, CProdStockRptDlg::COL_OUT).str());
    EXPECT_EQ(L"", Cell(1, CProdStockRptDlg::COL_IN).str());
    EXPECT_EQ(L"店员", Cell(1, CProdStockRptDlg::COL_USER).str());
    // Outgoing counts keep their minus sign in the total, so the difference is a plain sum: 2.00 +
    // -5.00 = -3.00.
    EXPECT_EQ(L"入库数量：2.00   出库数量：-5.00    差：-3.00",
              m_rpt->List().GetSumText(CProdStockRptDlg::COL_CHECK).str());
    EXPECT_EQ(L"合计", m_rpt->List().GetSumText(CProdStockRptDlg::COL_NO).str());
    EXPECT_TRUE(GrabToPng(m_rpt->m_hWnd, OutputFolder() + "/other_stock_records.png"));

    // Opened again from the page: the count shown positive, the loss's radio,
    // and only the remark and related number open for change.
    ScriptedAnswers answers;
    // Queued now, used by the ClickCell further down that opens the bill.
    answers.Dialog([&](CDialog* d) {
        auto& dlg = *dynamic_cast<CProdStockEditDlg*>(d);
        Pump();
        EXPECT_EQ(L"5.00", Text(&dlg, CProdStockEditDlg::IDC_COUNT).str());
        EXPECT_EQ(1, dlg.SecondRadio().GetRadioCheck());
        EXPECT_FALSE(dlg.GetDlgItem(CProdStockEditDlg::IDC_COUNT)->IsWindowEnabled());
        EXPECT_FALSE(dlg.ProdSelector().IsWindowEnabled());
        Type(dlg.GetDlgItem(CProdStockEditDlg::IDC_REMARK), L"破损两条");
        Save(dlg);
    });
    // Read before the click, because saving moves the bill to the top and row 1 is then the other
    // one.
    const CString key = Cell(1, CProdStockRptDlg::COL_FILEKEY);
    ClickCell(1, CProdStockRptDlg::COL_OPEN);
    // The comparison in ORDER BY yields 1 for the saved bill and 0 for the other, so DESC puts the
    // saved one first whatever its new ID is.
    EXPECT_EQ(L"库存盘亏:P1:-5:::破损两条:2|库存盘盈:P2:2::::2",
              Joined(L"SELECT ChangeType||':'||ProdID||':'||printf('%g',Count)||':'||BillCode||':'||CustCode||':'||"
                     L"Remark||':'||UserID FROM T_ProdStock ORDER BY FileKey='" + key + L"' DESC"));
    // Saving again replaces the row under the same key and does not add a second.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE FileKey='" + key + L"'"));
    // Still 5: the old count is taken back before it is applied again. Applying it twice would
    // give 0.
    EXPECT_DOUBLE_EQ(5, ProdStock(L"P1"));
    // Saved again it is the newest row.
    EXPECT_EQ(key, Cell(0, CProdStockRptDlg::COL_FILEKEY));
    EXPECT_EQ(L"破损两条", Cell(0, CProdStockRptDlg::COL_REMARK).str());
}

TEST_F(ProdStockBillTest, ABillIsRefusedUntilItsFieldsAreGiven)
{
    // Each case leaves one requirement unmet and fills the others its kind needs, so the notice
    // can be tied to that field. A count of 0 and an empty count must get the same notice.
    struct Case {
        int tool;
        const wchar_t *prod, *count, *cust;
        bool user;
        const wchar_t* notice;
    } const cases[] = {
        {CProdStockRptDlg::TOOL_CHECK, nullptr, L"1", nullptr, true, L"请选择相关的货品！"},
        {CProdStockRptDlg::TOOL_LEND, L"毛巾", L"1", nullptr, true, L"请选择客户！"},
        {CProdStockRptDlg::TOOL_USE, L"毛巾", L"1", nullptr, false, L"请选择员工！"},
        {CProdStockRptDlg::TOOL_USE, L"毛巾", L"0", nullptr, true, L"请输入正确的数量！"},
        {CProdStockRptDlg::TOOL_MADE, L"毛巾", L"", nullptr, true, L"请输入正确的数量！"},
    };
    for (const Case& c : cases)
        FromTool(c.tool, [&](CProdStockEditDlg& dlg) {
            if (c.prod) Pick(dlg.ProdSelector(), c.prod);
            Type(dlg.GetDlgItem(CProdStockEditDlg::IDC_COUNT), c.count);
            if (c.user) Pick(dlg.UserSelector(), L"店员");
            // A refusal is a notice and not a message box, so no answer is queued.
            Save(dlg, false);
            EXPECT_EQ(c.notice, LastNotice());
            // The dialog has to stay open so that the user can complete the bill.
            EXPECT_FALSE(Closing(&dlg));
        });
    EXPECT_EQ(0, Rows(L"T_ProdStock"));
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    // The count box takes no minus sign.
    FromTool(CProdStockRptDlg::TOOL_CHECK, [&](CProdStockEditDlg& dlg) {
        // The count typed as -3 arrives as 3, which keeps the sign in the hands of the radio.
        Type(dlg.GetDlgItem(CProdStockEditDlg::IDC_COUNT), L"-3");
        EXPECT_EQ(L"3", Text(&dlg, CProdStockEditDlg::IDC_COUNT).str());
    });
}

TEST_F(ProdStockBillTest, LendingCarriesTheCustomerAndConsumptionItsRelatedNumber)
{
    FromTool(CProdStockRptDlg::TOOL_LEND, [&](CProdStockEditDlg& dlg) {
        Fill(dlg, L"毛巾", false, L"3", L"张三");
        Save(dlg);
    });
    FromTool(CProdStockRptDlg::TOOL_USE, [&](CProdStockEditDlg& dlg) {
        Fill(dlg, L"牙刷", true, L"4", nullptr, L"A01");
        Save(dlg);
    });
    // The related number is stored with the prefix REL- but typed and shown without it, as the
    // checks on the page and in the reopened dialog confirm.
    EXPECT_EQ(L"借货出库:P1:-3::C1::2|报废出库:P2:-4:REL-A01:::2", Ledger());
    // 10 - 3 = 7 for the towel lent; the toothbrush drops by 4 to 16.
    EXPECT_DOUBLE_EQ(7, ProdStock(L"P1"));
    EXPECT_DOUBLE_EQ(16, ProdStock(L"P2"));
    ASSERT_EQ(2, m_rpt->List().GetItemCount());
    EXPECT_EQ(L"A01", Cell(0, CProdStockRptDlg::COL_RELATED).str());
    EXPECT_EQ(L"张三", Cell(1, CProdStockRptDlg::COL_CUST).str());
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog* d) {
        auto& dlg = *dynamic_cast<CProdStockEditDlg*>(d);
        Pump();
        EXPECT_EQ(L"A01", Text(&dlg, CProdStockEditDlg::IDC_RELATED).str());
        EXPECT_EQ(L"4.00", Text(&dlg, CProdStockEditDlg::IDC_COUNT).str());
        EXPECT_EQ(1, dlg.SecondRadio().GetRadioCheck());
        dlg.EndDialog(IDCANCEL);
    });
    // Double-clicks the price cell, to show that a bill opens from a cell other than its open
    // link. The lambda is called on the spot to work out the point.
    DoubleClick(m_rpt->List().m_hWnd, [&] {
        CRect rc;
        m_rpt->List().GetSubItemRect(0, CProdStockRptDlg::COL_PRICE, LVIR_BOUNDS, rc);
        return rc.CenterPoint();
    }());
    Pump();
    // The dialog's answer has been used up, so the double click really opened it; without this the
    // checks inside could be skipped unnoticed.
    EXPECT_EQ(0u, answers.Pending());
}

TEST_F(ProdStockBillTest, ContinuousEntryMakesANewBillEachSave)
{
    FromTool(CProdStockRptDlg::TOOL_MADE, [&](CProdStockEditDlg& dlg) {
        Click(dlg.ContinuousBox().m_hWnd);
        // The choice is stored by the click itself, before anything is saved.
        EXPECT_EQ(L"1", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"STOCKCHANGEDO", L"").str());
        Fill(dlg, L"毛巾", false, L"2", nullptr, L"SC-9");
        Save(dlg);
        // With continuous entry a save leaves the dialog open, clears the product and the count,
        // and keeps the related number for the next bill.
        EXPECT_FALSE(Closing(&dlg));
        EXPECT_EQ(L"", Text(&dlg, CProdStockEditDlg::IDC_PROD_TEXT).str());
        EXPECT_EQ(L"0.0", Text(&dlg, CProdStockEditDlg::IDC_COUNT).str());
        EXPECT_EQ(L"SC-9", Text(&dlg, CProdStockEditDlg::IDC_RELATED).str());
        // The product was cleared, so saving at once must be refused and not store the previous
        // bill a second time.
        Save(dlg, false);
        EXPECT_EQ(L"请选择相关的货品！", LastNotice());
        Pick(dlg.ProdSelector(), L"毛巾");
        Type(dlg.GetDlgItem(CProdStockEditDlg::IDC_COUNT), L"1");
        // The user is not picked again and the save still succeeds, so that choice is kept between
        // bills as well.
        Save(dlg);
    });
    // Two keys show two separate bills; a reused key would have replaced the first one.
    EXPECT_EQ(2, Count(L"SELECT COUNT(DISTINCT FileKey) FROM T_ProdStock WHERE ChangeType='成品入库'"));
    // 10 + 2 + 1 = 13.
    EXPECT_DOUBLE_EQ(13, ProdStock(L"P1"));
    // The next bill starts with the box ticked.
    FromTool(CProdStockRptDlg::TOOL_CHECK, [&](CProdStockEditDlg& dlg) {
        EXPECT_EQ(1, dlg.ContinuousBox().GetCheck());
        // Unticks the box, which writes the 0 checked after the dialog has closed.
        Click(dlg.ContinuousBox().m_hWnd);
    });
    EXPECT_EQ(L"0", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"STOCKCHANGEDO", L"").str());
}

// Re-saving a bill whose old ledger row cannot be removed fails and leaves
// the bill, the stock and the packets as they were.
TEST_F(ProdStockBillTest, AReSaveThatCannotRemoveTheOldRowChangesNothing)
{
    // In SQLite, IGNORE skips the delete without any error, while ABORT makes the statement fail.
    // The save has to notice both, so checking for an error is not enough: it must also see that
    // no row went.
    for (const wchar_t* raise : {L"RAISE(IGNORE)", L"RAISE(ABORT,'locked')"}) {
        // The trigger left by the first round has to go before the DELETE, which it would
        // otherwise block.
        Exec(L"DROP TRIGGER IF EXISTS KeepRow; DELETE FROM T_ProdStock; UPDATE T_Prod SET CurStock=10 WHERE ProdID='P1'");
        const CString key = AddBill(L"P1", L"库存盘盈", 4, Today(), L"", L"旧");
        // Brings the stock in line with the bill: 10 + 4 = 14.
        Exec(L"UPDATE T_Prod SET CurStock=14 WHERE ProdID='P1'");
        Exec(CString(L"CREATE TRIGGER KeepRow BEFORE DELETE ON T_ProdStock BEGIN SELECT ") + raise + L"; END");
        // Taken as a baseline before the attempt, so packets that already exist do not count
        // against it.
        const size_t packets = Packets("STOCKCHANGE").size();
        Query();
        ASSERT_EQ(1, m_rpt->List().GetItemCount());
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            auto& dlg = *dynamic_cast<CProdStockEditDlg*>(d);
            Pump();
            Pick(dlg.UserSelector(), L"店员");
            Type(dlg.GetDlgItem(CProdStockEditDlg::IDC_REMARK), L"新");
            Save(dlg, false);
            EXPECT_EQ(L"保存失败！", LastNotice()) << CString(raise).str();
            // The failed save leaves the dialog open, so the test has to end it.
            dlg.EndDialog(IDCANCEL);
        });
        ClickCell(0, CProdStockRptDlg::COL_OPEN);
        // The old remark 旧 shows that the new text did not reach the ledger even in part.
        EXPECT_EQ(L"库存盘盈:P1:4:::旧:2", Ledger()) << CString(raise).str();
        EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE FileKey='" + key + L"'"));
        EXPECT_DOUBLE_EQ(14, ProdStock(L"P1")) << CString(raise).str();
        EXPECT_EQ(packets, Packets("STOCKCHANGE").size()) << CString(raise).str();
    }
}

TEST_F(ProdStockBillTest, DeletingFromThePageUndoesTheStockAndAnnouncesIt)
{
    AddBill(L"P1", L"库存盘亏", -3, Today());
    // A loss of 3 from 10 leaves 7, set by hand to match the stored bill.
    Exec(L"UPDATE T_Prod SET CurStock=7 WHERE ProdID='P1'");
    Query();
    ASSERT_EQ(1, m_rpt->List().GetItemCount());
    // Without the right nothing happens.
    AsClerk({L"030302"});
    // No message box answer is queued: the right is checked before the user is asked to confirm.
    ClickCell(0, CProdStockRptDlg::COL_DELETE);
    EXPECT_EQ(L"您没有权限，请联系管理员！", LastNotice());
    // Gives the clerk, user 5, the right whose absence stopped the click above; the later clicks
    // get as far as the confirmation.
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(5,'030303')");
    // A delete that cannot remove the rows leaves stock, rows and packets as they were.
    Exec(L"CREATE TRIGGER KeepRow BEFORE DELETE ON T_ProdStock BEGIN SELECT RAISE(ABORT,'locked'); END");
    {
        // Each confirmed delete has its own block, so its answers are gone before the next click.
        ScriptedAnswers boxes;
        boxes.ShowMessageBox(1);
        ClickCell(0, CProdStockRptDlg::COL_DELETE);
    }
    EXPECT_EQ(L"删除失败！", LastNotice());
    // Still 7: the stock must not be given back while the row stays in the ledger.
    EXPECT_DOUBLE_EQ(7, ProdStock(L"P1"));
    EXPECT_EQ(1, Rows(L"T_ProdStock"));
    EXPECT_TRUE(Packets("STOCKCHANGE").empty());
    Exec(L"DROP TRIGGER KeepRow");
    {
        ScriptedAnswers boxes;
        boxes.ShowMessageBox(1);
        ClickCell(0, CProdStockRptDlg::COL_DELETE);
        EXPECT_EQ(1u, boxes.MessageTexts().size());
        if (!boxes.MessageTexts().empty()) EXPECT_EQ(L"您确认要删除这个记录吗？", boxes.MessageTexts()[0].str());
    }
    // Taking back a count of -3 gives 7 + 3 = 10.
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    EXPECT_EQ(0, Rows(L"T_ProdStock"));
    // A single packet, from the delete that worked; the failed attempt had sent none.
    EXPECT_EQ(1u, Packets("STOCKCHANGE").size());
    EXPECT_EQ(0, m_rpt->List().GetItemCount());
}

TEST_F(ProdStockBillTest, TheFiltersPickKindsProductsCustomersAndDates)
{
    // The last argument 0 makes this product inactive. Its name also contains 毛, so it would show
    // up in the name filter below if inactive products were let through.
    AddProd(L"P7", L"旧毛巾", L"6907", L"111", L"", 0, 1, L"0");
    const CString today = Today();
    AddBill(L"P1", L"库存盘盈", 1, today);
    AddBill(L"P2", L"借货出库", -2, today, L"C1");
    AddBill(L"P1", L"还货入库", 3, today, L"C2");
    AddBill(L"P2", L"成品入库", 4, today);
    AddBill(L"P7", L"库存盘盈", 5, today);
    AddBill(L"P1", L"库存盘盈", 6, L"2001-01-01");
    // Joins the kinds from the top row down. Rows are newest first, so the result reads in the
    // reverse order of the AddBill calls.
    auto kinds = [&] {
        std::wstring out;
        for (int r = 0; r < m_rpt->List().GetItemCount(); ++r)
            out += (r ? L"|" : L"") + Cell(r, CProdStockRptDlg::COL_KIND).str();
        return out;
    };
    Query();
    // No kind chosen: all kinds of the month, finished goods too; not the
    // inactive product, not the old date.
    EXPECT_EQ(L"成品入库|还货入库|借货出库|库存盘盈", kinds());
    Pick(m_rpt->Kinds(), L"借货出库");
    CString text;
    m_rpt->Kinds().GetWindowTextW(text);
    EXPECT_EQ(L"借货出库", text.str());
    Query();
    EXPECT_EQ(L"借货出库", kinds());
    // The filters work together, so each one is emptied before the next is tried.
    m_rpt->Kinds().SetWindowTextW(L"");
    // The customer must match in whole, the product name in part.
    Pick(m_rpt->Customers(), L"张三");
    Query();
    // 张三 is also the start of 张三丰, whose bill is 还货入库; a match in part would list that one too.
    EXPECT_EQ(L"借货出库", kinds());
    m_rpt->Customers().SetWindowTextW(L"");
    Type(&m_rpt->Products().GetEdit(), L"毛");
    Query();
    // 毛 finds the towel's gain of 1 and return of 3, which makes the 4.00 incoming in the total
    // below.
    EXPECT_EQ(L"还货入库|库存盘盈", kinds());
    EXPECT_EQ(L"入库数量：4.00   出库数量：0.00    差：4.00", m_rpt->List().GetSumText(CProdStockRptDlg::COL_CHECK).str());
    // A quote in the name finds nothing and breaks nothing.
    Type(&m_rpt->Products().GetEdit(), L"x' OR '1'='1");
    Query();
    EXPECT_EQ(0, m_rpt->List().GetItemCount());
    // With no rows the total is blank and does not show zeros.
    EXPECT_EQ(L"", m_rpt->List().GetSumText(CProdStockRptDlg::COL_CHECK).str());
}

TEST_F(ProdStockBillTest, CheckedRowsArePrintedAndExportedThroughTheHost)
{
    AddBill(L"P1", L"库存盘亏", -3, Today(), L"", L"坏了");
    AddBill(L"P2", L"消耗出库", -1, Today());
    Query();
    // Nothing is ticked yet, so the page must stop before it fills the print table or sends a
    // command.
    ClickTool(CProdStockRptDlg::TOOL_PRINT);
    EXPECT_EQ(L"请勾选需要处理的记录！", LastNotice());
    EXPECT_EQ(0, PrintRows());
    EXPECT_TRUE(m_main->m_commands.empty());
    // The newest bill is on top, so row 1 is the towel's loss with the remark 坏了, the one expected
    // in the print table.
    ClickCell(1, CProdStockRptDlg::COL_CHECK);
    ClickTool(CProdStockRptDlg::TOOL_PRINT);
    ASSERT_EQ(1, PrintRows());
    EXPECT_EQ(L"库存盘亏|-3|坏了",
              CPrintDBAdapter::GetInstance()
                  ->ExecQuery(L"SELECT ChangeType||'|'||printf('%g',OutCount)||'|'||Remark FROM B_STOCKCHANGE")
                  .getStringField(0)
                  .str());
    // Printing is handed to the host as a command carrying the report's name; the rows themselves
    // wait in the print database.
    ASSERT_EQ(1u, m_main->m_commands.size());
    EXPECT_EQ(115, m_main->m_commands[0].nCmd);
    EXPECT_EQ(L"其他出入库", m_main->m_commands[0].text1.str());
    // Exporting needs both rights; printing none.
    AsClerk({L"030304"});
    // The clerk holds 030304 without 030305, so the export is refused. The print that follows
    // succeeds and is the second command.
    ClickTool(CProdStockRptDlg::TOOL_EXPORT);
    EXPECT_EQ(L"您没有权限，请联系管理员！", LastNotice());
    ClickTool(CProdStockRptDlg::TOOL_PRINT);
    ASSERT_EQ(2u, m_main->m_commands.size());
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(5,'030305')");
    // Ticks the other row too, so the export covers both bills.
    ClickCell(0, CProdStockRptDlg::COL_CHECK);
    ClickTool(CProdStockRptDlg::TOOL_EXPORT);
    ASSERT_EQ(3u, m_main->m_commands.size());
    EXPECT_EQ(123, m_main->m_commands[2].nCmd);
    // Two rows and not more, although three reports were made: the table is filled afresh for
    // each. Rows kept from the earlier runs would give 1 + 1 + 2 = 4.
    EXPECT_EQ(2, PrintRows());
    // Without its template the report is not made.
    std::filesystem::remove(Path("Report/其他出入库.grf"));
    ClickTool(CProdStockRptDlg::TOOL_PRINT);
    EXPECT_EQ(L"您选择的默认打印模板[其他出入库]不存在，请重新选择打印模板！", LastNotice());
    // Still the three commands from before, so the missing template is noticed before the host is
    // asked to print.
    EXPECT_EQ(3u, m_main->m_commands.size());
}

} // namespace
} // namespace vel::testing
