// Batch management of products, the batch price change and the hand-set cost
// price, driven through their windows.
#include "ProdTestFixture.h"

#include "ProdMuMgrDlg.h"
#include "ProdPriceDlgs.h"
#include "VelSelectWnd.h"

#include <cmath>

#include <optional>

namespace vel::testing {
namespace {

// The batch dialog opened by a test: the script runs once it is shown.
class ScriptedMuMgrDlg : public CProdMuMgrDlg {
public:
    using CProdMuMgrDlg::CProdMuMgrDlg;
    // Stands in for the price window and gets the selection text. Left empty, it acts like a
    // window that was closed without a change, because RunPriceDlg then returns FALSE.
    std::function<BOOL(const CString&)> price;
    // Selections in the order of the calls, recorded before the script is asked. An empty vector
    // therefore proves that the batch dialog never got as far as the price window.
    std::vector<CString> selections;

protected:
    BOOL RunPriceDlg(const CString& strSelection) override
    {
        selections.push_back(strSelection);
        return price ? price(strSelection) : FALSE;
    }
};

// Common catalogue for the batch, price and cost tests: P1 and P2 are plain products, while P3 has
// the item I1, so both kinds of rows occur.
class ProdBatchTest : public ProdWindowTest {
protected:
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        UseTemplate(L"颜色");
        AddProd(L"P1", L"毛巾", L"M1", L"111", L"", 2, 1);
        AddProd(L"P2", L"牙刷", L"M2", L"111", L"", 3, 1);
        AddProd(L"P3", L"衬衫", L"C1", L"111", L"DFT100", 1, 2);
        AddItem(L"P3", L"I1", L"C101", L"{\"颜色\":\"白\"}", 1);
        // Has no WHERE clause, so it must run after the products are added. Sale, wholesale and
        // purchase price differ, which lets a test tell which of them a calculation started from.
        Exec(L"UPDATE T_Prod SET SalePrice=10,WholeSalePrice=8,InPrice=6");
        // The item's prices differ from the product's, so a change that took its base from the
        // product row would show up in the item's result.
        Exec(L"UPDATE T_ProdItem SET SalePrice=20,WholeSalePrice=15,InPrice=12");
        Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark,Status) "
             L"VALUES(0,'T9','日用','ry','0',9,'日用',0)");
    }
    // Runs the dialog modally with the script, then ends it.
    // Message boxes are answered by the caller's answers, when given.
    void RunMuMgr(ScriptedMuMgrDlg& dlg, std::function<void(ScriptedMuMgrDlg&)> script, ScriptedAnswers* answers = nullptr)
    {
        // One set of answers at a time: the last made takes the hooks.
        std::optional<ScriptedAnswers> own;
        // Created only when the caller brought no answers. A second set would take the hooks away
        // from the caller's, and its queued replies would never be used.
        if (!answers) own.emplace();
        ScriptedAnswers& shown = answers ? *answers : *own;
        // The handler runs inside the modal loop of DoModal below, so the references to the dialog
        // stay valid. EndDialog at its end is what lets DoModal return.
        shown.Dialog([&dlg, script](CDialog* d) {
            Pump();
            script(dlg);
            d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    // Looks a row up by its ids, because the list is sorted by name and a fixed index would depend
    // on that order. Without an item id it finds only a row whose item cell is empty; -1 means the
    // row is not listed.
    static int RowOf(CProdMuMgrDlg& dlg, const wchar_t* prod, const wchar_t* item = L"")
    {
        for (int i = 0; i < dlg.List().GetItemCount(); ++i)
            if (dlg.List().GetItemText(i, CProdMuMgrDlg::COL_PROD) == prod &&
                dlg.List().GetItemText(i, CProdMuMgrDlg::COL_ITEM) == item)
                return i;
        return -1;
    }
    // Sets the tick directly in the list, without a mouse click. The row must be a valid index, so
    // pass a RowOf result only for a row known to be listed.
    static void Tick(CProdMuMgrDlg& dlg, int row) { dlg.List().SetCheckbox(row, CProdMuMgrDlg::COL_TICK, 1); }
};

TEST_F(ProdBatchTest, NothingTickedIsRefusedBeforeAnyAction)
{
    // With this single right Delete gets as far as its tick check, while price and move stop at
    // the permission notice. That difference shows the order of the checks.
    AsClerk({L"030207"});
    ScriptedMuMgrDlg dlg(&m_host);
    RunMuMgr(dlg, [&](ScriptedMuMgrDlg& d) {
        Press(&d, CProdMuMgrDlg::IDC_QUERY);
        // Products, and SKU items in place of their product.
        EXPECT_EQ(3, d.List().GetItemCount());
        // Drops whatever the query reported, so that the comparison below sees exactly the notices
        // of the three presses.
        vel::product::Notices().clear();
        Press(&d, CProdMuMgrDlg::IDC_DELETE);
        Press(&d, CProdMuMgrDlg::IDC_PRICE);
        Press(&d, CProdMuMgrDlg::IDC_MOVE);
    });
    // Delete checks the ticks first; price and move check the right first.
    EXPECT_EQ((std::vector<CString>{L"请勾选需要批量处理的货品！", L"您没有权限，请联系管理员！", L"您没有权限，请联系管理员！"}),
              vel::product::Notices());
    EXPECT_TRUE(dlg.selections.empty());
    EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_Prod WHERE Status='1'"));
}

TEST_F(ProdBatchTest, BatchDeleteDeletesEachRowOnItsOwnAndTellsWhatStayed)
{
    // P2 cannot be changed: its delete fails and is rolled back alone.
    Exec(L"CREATE TRIGGER lock_p2 BEFORE UPDATE ON T_Prod WHEN OLD.ProdID='P2' BEGIN SELECT RAISE(ABORT,'locked'); END");
    ScriptedMuMgrDlg dlg(&m_host);
    ScriptedAnswers answers;
    // Replies are used up in order: 2 answers No to the first question, 1 answers Yes to the
    // second. Swapping them would delete at the first press.
    answers.ShowMessageBox(2).ShowMessageBox(1);
    RunMuMgr(dlg, [&](ScriptedMuMgrDlg& d) {
        Press(&d, CProdMuMgrDlg::IDC_QUERY);
        Tick(d, RowOf(d, L"P1"));
        Tick(d, RowOf(d, L"P2"));
        Tick(d, RowOf(d, L"P3", L"I1"));
        // No: nothing is deleted although three rows are ticked.
        Press(&d, CProdMuMgrDlg::IDC_DELETE);
        EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_Prod WHERE Status='1'"));
        // The ticks are not set again here: they have to survive the No, otherwise this press
        // would be refused for lack of ticked rows.
        Press(&d, CProdMuMgrDlg::IDC_DELETE);
        // The list is reloaded: the deleted rows are gone, the ticks too.
        EXPECT_EQ(-1, RowOf(d, L"P1"));
        EXPECT_NE(-1, RowOf(d, L"P2"));
        EXPECT_EQ(0, d.List().GetCheckbox(RowOf(d, L"P2"), CProdMuMgrDlg::COL_TICK));
    }, &answers);
    // Two questions for two presses: the confirmation is asked once for the whole selection, not
    // once per row. The check also guards the index used next.
    ASSERT_EQ(2u, answers.MessageTexts().size());
    EXPECT_EQ(L"您确认要删除该货品资料吗？", answers.MessageTexts()[1].str());
    // Deleting sets Status to 0 and keeps the row, so the test reads the status instead of looking
    // for a missing record.
    EXPECT_EQ(L"0", Scalar(L"SELECT Status FROM T_Prod WHERE ProdID='P1'").str());
    EXPECT_EQ(L"1", Scalar(L"SELECT Status FROM T_Prod WHERE ProdID='P2'").str());
    // For the ticked item row it is the item's own record that must be marked as deleted.
    EXPECT_EQ(L"0", Scalar(L"SELECT Status FROM T_ProdItem WHERE ProdItemID='I1'").str());
    EXPECT_EQ(L"有1个货品删除失败！", LastNotice());
    // Three rows were ticked and one failed, so 3 - 1 = 2 log entries: the rolled back delete of
    // P2 leaves none behind.
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_Log WHERE OperateType='删除'"));
    // Every reload asks the main window to start the upload.
    int sync = 0;
    for (const HostMessage& m : m_host.m_messages)
        if (m.message == 5033 && m.wParam == 1 && m.lParam == 1013) ++sync;
    // The query and the reload after the confirmed delete make two. The lower bound leaves room
    // for further reloads.
    EXPECT_GE(sync, 2);
}

TEST_F(ProdBatchTest, PriceChangeGetsTheTickedRowsInOrder)
{
    ScriptedMuMgrDlg dlg(&m_host);
    // Reports a change without opening the price window, the case in which the success notice is
    // expected.
    dlg.price = [](const CString&) { return TRUE; };
    RunMuMgr(dlg, [&](ScriptedMuMgrDlg& d) {
        Press(&d, CProdMuMgrDlg::IDC_QUERY);
        // Ticked through the "全选" box, then one untied.
        Click(d.GetDlgItem(CProdMuMgrDlg::IDC_ALL)->m_hWnd);
        Pump();
        // Unticking one row after "全选" proves that the selection is built from the ticks of the
        // rows and not from the state of the box.
        d.List().SetCheckbox(RowOf(d, L"P2"), CProdMuMgrDlg::COL_TICK, 0);
        Press(&d, CProdMuMgrDlg::IDC_PRICE);
    });
    // The selection text joins product id and item id with '-' and separates rows with '|'. P1 has
    // no item, so its part ends in the bare dash: "P1-".
    ASSERT_EQ(1u, dlg.selections.size());
    // Ticked rows in list order (by name).
    EXPECT_EQ(L"P1-|P3-I1", dlg.selections[0].str());
    EXPECT_EQ(L"价格批量调整成功！", LastNotice());
}

TEST_F(ProdBatchTest, MoveNeedsATargetThenMovesAndWritesThePacket)
{
    ScriptedMuMgrDlg dlg(&m_host);
    RunMuMgr(dlg, [&](ScriptedMuMgrDlg& d) {
        Press(&d, CProdMuMgrDlg::IDC_QUERY);
        Tick(d, RowOf(d, L"P1"));
        Tick(d, RowOf(d, L"P3", L"I1"));
        // No target has been picked yet, so this press must end in the notice. The ticks stay set
        // and serve the second press after the target is chosen.
        Press(&d, CProdMuMgrDlg::IDC_MOVE);
        EXPECT_EQ(L"请选择将货品移动到的新类别！", LastNotice());
        Pick(d.Target(), L"日用");
        EXPECT_EQ(L"T9", d.TargetType().str());
        Press(&d, CProdMuMgrDlg::IDC_MOVE);
    });
    EXPECT_EQ(L"所选货品已经批量更新了类别！", LastNotice());
    EXPECT_EQ(L"T9", Scalar(L"SELECT TypeID FROM T_Prod WHERE ProdID='P1'").str());
    // The row ticked was the item I1, but the category is kept on the product, so it is P3 that
    // moves. P2 was not ticked and keeps its category.
    EXPECT_EQ(L"T9", Scalar(L"SELECT TypeID FROM T_Prod WHERE ProdID='P3'").str());
    EXPECT_EQ(L"121", Scalar(L"SELECT TypeID FROM T_Prod WHERE ProdID='P2'").str());
    // Two products moved in one action make one packet.
    EXPECT_EQ(1u, Packets("CHANGETYPE").size());
}

// The price window over a selection: type the value into the row's box,
// press its button, answer Yes.
class ProdChangePriceTest : public ProdBatchTest {
protected:
    // Returns whether the window reported a change.
    int Apply(const CString& selection, int button, const std::wstring& value, std::vector<CString>* texts = nullptr)
    {
        CProdChangePriceDlg dlg(selection, &m_host);
        ScriptedAnswers answers;
        answers.ShowMessageBox(1);
        int box = 0;
        // The dialog's own row table links a button to its edit box, so a test has to name only
        // the button. The button must be in the table, or the box id stays 0.
        for (const auto& r : CProdChangePriceDlg::kRows)
            if (r.button == button) box = r.box;
        answers.Dialog([&](CDialog* d) {
            Pump();
            Type(d->GetDlgItem(box), value);
            Press(d, button);
            // A successful change closes the window by itself. Only a window that is still open is
            // ended here, so that DoModal returns in both cases.
            if (!Closing(d)) d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        if (texts) *texts = answers.MessageTexts();
        // Read after DoModal has returned, when the window has recorded its outcome.
        return dlg.m_bChanged;
    }
    // Reads the price as a number, so the checks do not depend on how many decimals the database
    // text has. An empty text reads as 0.
    double Price(const wchar_t* sql) { return std::wcstod(Scalar(sql), nullptr); }
};

TEST_F(ProdChangePriceTest, TheThirteenRowsChangeTheirPriceAndRecordIt)
{
    // The cases cover four ways to set a price. On P1, 4165 takes a percentage of the price itself
    // (10 * 0.955 = 9.55), 4170 adds an amount (10 + 2.5 = 12.5) and 4177 sets a fixed price (30).
    // The last four start from the purchase price: 4188 gives 6 * 200 % = 12 and 4193 gives 6 + 5
    // = 11.
    struct Case {
        int button;
        const wchar_t* value;
        const wchar_t* column;
        double product; // P1: sale 10, whole 8, in 6
        double item;    // I1: sale 20, whole 15, in 12
        const wchar_t* changeType;
    } cases[] = {
        // A percentage keeps its decimals: 95.5 % is 0.955, not 0.96.
        {4165, L"95.5", L"SalePrice", 9.55, 19.1, L"手动调整零售价"},
        {4062, L"150", L"WholeSalePrice", 12, 22.5, L"手动调整批发价"},
        {4109, L"50", L"InPrice", 3, 6, L"手动调整进货价"},
        {4170, L"2.5", L"SalePrice", 12.5, 22.5, L"手动调整零售价"},
        {4064, L"1", L"WholeSalePrice", 9, 16, L"手动调整批发价"},
        {4097, L"0.5", L"InPrice", 6.5, 12.5, L"手动调整进货价"},
        {4177, L"30", L"SalePrice", 30, 30, L"手动调整零售价"},
        {4074, L"7", L"WholeSalePrice", 7, 7, L"手动调整批发价"},
        {4075, L"4", L"InPrice", 4, 4, L"手动调整进货价"},
        {4188, L"200", L"SalePrice", 12, 24, L"手动调整零售价"},
        {4076, L"150", L"WholeSalePrice", 9, 18, L"手动调整批发价"},
        {4193, L"5", L"SalePrice", 11, 17, L"手动调整零售价"},
        {4078, L"1.5", L"WholeSalePrice", 7.5, 13.5, L"手动调整批发价"},
    };
    for (const Case& c : cases) {
        // The cases share one database and each expected value counts from these prices. Without
        // the reset, the second case on a column would start from the first one's result.
        Exec(L"UPDATE T_Prod SET SalePrice=10,WholeSalePrice=8,InPrice=6");
        Exec(L"UPDATE T_ProdItem SET SalePrice=20,WholeSalePrice=15,InPrice=12");
        // The same ChangeType text occurs in several cases, so older records would be counted
        // along with the new ones.
        Exec(L"DELETE FROM T_ProdPrice");
        EXPECT_EQ(1, Apply(L"P1-|P3-I1", c.button, c.value)) << c.button;
        CString sql;
        sql.Format(L"SELECT %s FROM T_Prod WHERE ProdID='P1'", c.column);
        EXPECT_NEAR(c.product, Price(sql), 1e-9) << c.button;
        sql.Format(L"SELECT %s FROM T_ProdItem WHERE ProdItemID='I1'", c.column);
        EXPECT_NEAR(c.item, Price(sql), 1e-9) << c.button;
        sql.Format(L"SELECT COUNT(*) FROM T_ProdPrice WHERE ChangeType='%s'", c.changeType);
        // One record for the product P1 and one for the item I1.
        EXPECT_EQ(2, Count(sql)) << c.button;
    }
    // Each change sends the changed products to the other machines.
    EXPECT_FALSE(Packets("PROD").empty() && Files("CSDataUp").empty());
}

TEST_F(ProdChangePriceTest, RefusalsAndTheQuestionKeepThePricesAndTheWindow)
{
    struct Case {
        int button;
        const wchar_t* value;
        const wchar_t* refusal;
    } cases[] = {
        {4165, L"0", L"调整幅度数值有误(允许输入[0-99.99])，请确认！"},
        {4062, L"", L"调整幅度数值有误(允许输入[0-999.99])，请确认！"},
        {4170, L"-5", L"调整幅度数值有误(允许输入[-999.99--9999.99])，请确认！"},
        {4193, L"0.00001", L"调整幅度数值有误(允许输入[0-9999.99])，请确认！"},
    };
    for (const Case& c : cases) {
        std::vector<CString> texts;
        CProdChangePriceDlg dlg(L"P1-", &m_host);
        ScriptedAnswers answers;
        answers.ShowMessageBox(1);
        int box = 0;
        for (const auto& r : CProdChangePriceDlg::kRows)
            if (r.button == c.button) box = r.box;
        bool open = false;
        answers.Dialog([&](CDialog* d) {
            Pump();
            Type(d->GetDlgItem(box), c.value);
            Press(d, c.button);
            // Has to be read before EndDialog, which would itself close the window and hide
            // whether the refusal had left it open.
            open = !Closing(d);
            d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        EXPECT_TRUE(open) << c.button;
        EXPECT_EQ(0, dlg.m_bChanged);
        // Exactly one box: the refusal appears in place of the confirmation question, not in
        // addition to it.
        ASSERT_EQ(1u, answers.MessageTexts().size()) << c.button;
        EXPECT_EQ(c.refusal, answers.MessageTexts()[0].str());
    }
    // Checked once after the loop: none of the refused cases may have touched the price, since
    // nothing resets it in between.
    EXPECT_NEAR(10, Price(L"SELECT SalePrice FROM T_Prod WHERE ProdID='P1'"), 1e-9);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdPrice"));

    // No at the question changes nothing either.
    CProdChangePriceDlg dlg(L"P1-", &m_host);
    ScriptedAnswers answers;
    answers.ShowMessageBox(2);
    answers.Dialog([&](CDialog* d) {
        Pump();
        // Nothing is typed first, so the button works with the value the window opened with; the
        // question below quotes it as 100.00%.
        Press(d, 4165);
        d->EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_EQ(1u, answers.MessageTexts().size());
    EXPECT_EQ(L"您确认要将所选货品的销售价调整为原来100.00%", answers.MessageTexts()[0].str());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdPrice"));
}

class ProdCostTest : public ProdBatchTest {
protected:
    // Types the cost, presses Save; the dialog's result and whether it stayed open.
    int Save(const wchar_t* prod, const wchar_t* item, const std::wstring& cost, bool* stayed = nullptr)
    {
        CProdChangeCostPriceDlg dlg(prod, item, &m_host);
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            Pump();
            // A fixed date makes repeated saves fall on the same day and lets the test find the
            // row by its date.
            COleDateTime when(2024, 3, 5, 0, 0, 0);
            dlg.DatePicker().SetTime(when);
            Type(d->GetDlgItem(CProdChangeCostPriceDlg::IDC_COST), cost);
            Press(d, CProdChangeCostPriceDlg::IDC_SAVE);
            const bool open = !Closing(d);
            if (stayed) *stayed = open;
            // Ending an open dialog with IDCANCEL makes the result meaningful: IDOK can then only
            // come from the dialog closing itself after a save.
            if (open) d->EndDialog(IDCANCEL);
        });
        return static_cast<int>(dlg.DoModal());
    }
};

TEST_F(ProdCostTest, SavingWritesTheManualCostRowAndThePacket)
{
    EXPECT_EQ(IDOK, Save(L"P3", L"I1", L"7.5"));
    // A second save for the same item and date must overwrite the 7.5 of the first instead of
    // adding a row.
    EXPECT_EQ(IDOK, Save(L"P3", L"I1", L"8.25"));
    // One manual row of the date, holding the last cost.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdCost WHERE ProdItemID='I1' AND ChangeType='手动调整' AND "
                       L"ChangeDate LIKE '2024-03-05%'"));
    EXPECT_NEAR(8.25, std::wcstod(Scalar(L"SELECT Price FROM T_ProdCost WHERE ProdItemID='I1'"), nullptr), 1e-9);
    // There is one packet per save, although both saves ended in the same row.
    EXPECT_EQ(2u, Packets("PRODCOSTCHANGE").size());
}

TEST_F(ProdCostTest, RefusalsAndAFailedChangeKeepTheDialogOpenWithoutAPacket)
{
    struct Case {
        const wchar_t* cost;
        const wchar_t* notice;
    } cases[] = {{L"", L"请输入成本价！"}, {L"-1", L"成本价不能为负数，请重新输入！"}};
    for (const Case& c : cases) {
        bool stayed = false;
        EXPECT_EQ(IDCANCEL, Save(L"P1", L"", c.cost, &stayed));
        EXPECT_TRUE(stayed);
        EXPECT_EQ(c.notice, LastNotice());
    }
    // The ledger refuses the write: shown, no packet, still open.
    Exec(L"CREATE TRIGGER no_cost BEFORE INSERT ON T_ProdCost BEGIN SELECT RAISE(ABORT,'locked'); END");
    bool stayed = false;
    EXPECT_EQ(IDCANCEL, Save(L"P1", L"", L"5", &stayed));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(L"成本价调整失败！", LastNotice());
    // Covers the two refused inputs as well as the failed write, because the packets are looked at
    // only here.
    EXPECT_TRUE(Packets("PRODCOSTCHANGE").empty());
}

} // namespace
} // namespace vel::testing
