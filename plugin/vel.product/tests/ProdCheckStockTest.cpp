// Stock-taking with a data collector: lines typed into the edit become rows
// through the lookup workers, "确定" sets the counted stock; closing while
// lookups run leaves no worker at a destroyed dialog.
#include "ProdTestFixture.h"

#include "DBAdapter.h"
#include "ProdCheckStockDlg.h"
#include "Util.h"
#include "VelSubClassWnd.h"

#include <optional>

#include <map>

namespace vel::testing {
namespace {

class ProdCheckStockTest : public ProdWindowTest {
protected:
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        UseTemplate(L"颜色|尺码");
        AddProd(L"P1", L"矿泉水", L"6901", L"111", L"", 10, 1);
        AddProd(L"P2", L"衬衫", L"C1", L"113", L"DFT100", 1, 2);
        AddItem(L"P2", L"I1", L"6902", L"{\"颜色\":\"白\",\"尺码\":\"XL\"}", 4);
    }
    // Runs the dialog; the action plays the collector and the user.
    // Message boxes shown meanwhile are answered OK and their texts kept.
    void Run(const std::function<void(CProdCheckStockDlg&)>& action, int nBoxes = 0)
    {
        CProdCheckStockDlg dlg(&m_host);
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog*) {
            Pump();
            action(dlg);
            if (dlg.IsWindow()) dlg.EndDialog(IDCANCEL);
        });
        for (int i = 0; i < nBoxes; ++i) answers.ShowMessageBox(1);
        dlg.DoModal();
        m_boxes = answers.MessageTexts();
    }
    std::vector<CString> m_boxes;
    // The collector: the line's keys, then Enter, at the edit.
    static void Scan(CProdCheckStockDlg& dlg, const std::wstring& line)
    {
        const HWND edit = dlg.Edit().m_hWnd;
        const size_t tab = line.find(L'\t');
        if (tab == std::wstring::npos) {
            TypeText(edit, line);
        } else {
            TypeText(edit, line.substr(0, tab));
            KeyPress(edit, VK_TAB);
            TypeText(edit, line.substr(tab + 1));
        }
        KeyPress(edit, VK_RETURN);
    }
    // A collector at full speed: the lines arrive faster than the lookups
    // answer, each key as the dialog's message loop hands it on.
    static void Flood(CProdCheckStockDlg& dlg, const std::vector<std::wstring>& lines)
    {
        const HWND edit = dlg.Edit().m_hWnd;
        for (const std::wstring& line : lines) {
            // The code, Tab as the key, the count, then Enter.
            const size_t tab = line.find(L'\t');
            dlg.Edit().ReplaceSel(line.substr(0, tab).c_str());
            if (tab != std::wstring::npos) {
                MSG key{edit, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
                dlg.PreTranslateMessage(&key);
                dlg.Edit().ReplaceSel(line.substr(tab + 1).c_str());
            }
            MSG enter{edit, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
            if (!dlg.PreTranslateMessage(&enter)) ::DispatchMessage(&enter);
        }
    }
    // The rows come as the look-up threads end; the bound only fails a test
    // that would otherwise wait for ever, a busy machine takes its time.
    static bool RowsArrive(CProdCheckStockDlg& dlg, int n, int ms = 180000)
    {
        return PumpUntil([&] { return dlg.List().GetItemCount() == n && dlg.RunningThreads() == 0; }, ms);
    }
    static void ClickApply(CProdCheckStockDlg& dlg) { Click(dlg.GetDlgItem(CProdCheckStockDlg::IDC_APPLY)->m_hWnd); }
    int Manual(const wchar_t* prod)
    {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_ProdStock WHERE ProdID='%s' AND ChangeType='手动调整'", prod);
        return Count(sql.GetString());
    }
    CString Checked(const wchar_t* table, const wchar_t* key, const wchar_t* id)
    {
        CString sql;
        sql.Format(L"SELECT IFNULL(CheckStock,'') FROM %s WHERE %s='%s'", table, key, id);
        return Scalar(sql);
    }
};

TEST_F(ProdCheckStockTest, ALineBecomesARowWithTheDifferenceAndBareOrBlankLinesNone)
{
    Run([&](CProdCheckStockDlg& d) {
        for (const wchar_t* line : {L"6901 12", L"6902\t4", L"6901", L"   ", L"9999 3"}) Scan(d, line);
        ASSERT_TRUE(RowsArrive(d, 3));
        std::map<std::wstring, int> rowOf;
        for (int r = 0; r < 3; ++r) rowOf[d.List().GetItemText(r, CProdCheckStockDlg::COL_PROP).GetString()] = r;
        const struct {
            const wchar_t* prop;
            const wchar_t* stock;
            const wchar_t* counted;
            const wchar_t* state;
            const wchar_t* prod;
        } rows[] = {{L"6901", L"10 个", L"12", L"2.00", L"P1"},
                    {L"白;XL 6902", L"4 件", L"4", L"0.00", L"P2"},
                    {L"9999", L"", L"", L"无该条码货品", L""}};
        for (const auto& r : rows) {
            ASSERT_TRUE(rowOf.count(r.prop)) << CString(r.prop).str();
            const int row = rowOf[r.prop];
            EXPECT_EQ(r.counted, d.List().GetItemText(row, CProdCheckStockDlg::COL_COUNTED).str()) << CString(r.prop).str();
            EXPECT_EQ(r.state, d.List().GetItemText(row, CProdCheckStockDlg::COL_STATE).str()) << CString(r.prop).str();
            EXPECT_EQ(r.prod, d.List().GetItemText(row, CProdCheckStockDlg::COL_PROD).str()) << CString(r.prop).str();
            EXPECT_EQ(r.stock, d.List().GetItemText(row, CProdCheckStockDlg::COL_STOCK).str()) << CString(r.prop).str();
        }
        EXPECT_TRUE(GrabToPng(d.m_hWnd, OutputFolder() + "/prod-check-stock.png"));
        // Escape keeps the dialog open.
        KeyPress(d.Edit().m_hWnd, VK_ESCAPE);
        EXPECT_TRUE(PumpUntilSettled(d.m_hWnd));
        EXPECT_FALSE(Closing(&d));
    });
}

TEST_F(ProdCheckStockTest, FiveHundredCollectorLinesAreCountedAndApplied)
{
    // Forty products with their stock; each is counted with one count, some
    // twice; a tenth of the lines carry unknown codes, Tab or a bare code.
    for (int i = 0; i < 40; ++i) {
        CString id, name, code;
        id.Format(L"K%02d", i);
        name.Format(L"货品%02d", i);
        code.Format(L"77%02d", i);
        AddProd(id, name, code, L"111", L"", i, 1);
    }
    auto counted = [](int i) { return i % 3 == 0 ? i : i + 5; };
    std::vector<std::wstring> lines;
    int rows = 0;
    for (int n = 0; n < 500; ++n) {
        const int i = n % 40;
        wchar_t line[40];
        if (n % 50 == 7) {
            swprintf(line, 40, L"88%03d 2", n); // unknown code: a row, never applied
            ++rows;
        } else if (n % 50 == 9) {
            swprintf(line, 40, L"77%02d", i); // bare code: no row
        } else {
            swprintf(line, 40, n % 4 == 1 ? L"77%02d\t%d" : L"77%02d %d", i, counted(i));
            ++rows;
        }
        lines.push_back(line);
    }
    Run([&](CProdCheckStockDlg& d) {
        Flood(d, lines);
        ASSERT_TRUE(RowsArrive(d, rows)) << d.List().GetItemCount() << " of " << rows;
        vel::product::Notices().clear();
        ClickApply(d);
        Pump();
        EXPECT_EQ(0, d.List().GetItemCount());
        EXPECT_EQ(L"", d.Edit().GetWindowStr().str());
        EXPECT_TRUE(Noticed(L"盘点完成，有效货品的库存已经更新！"));
    });
    int changed = 0;
    for (int i = 0; i < 40; ++i) {
        CString id;
        id.Format(L"K%02d", i);
        EXPECT_DOUBLE_EQ(counted(i), ProdStock(id)) << id.str();
        EXPECT_EQ(L"已盘点", Checked(L"T_Prod", L"ProdID", id).str()) << id.str();
        // One ledger row for a change, none where the count matched.
        EXPECT_EQ(counted(i) == i ? 0 : 1, Manual(id)) << id.str();
        changed += counted(i) == i ? 0 : 1;
    }
    EXPECT_EQ(static_cast<size_t>(changed), Packets("STOCKCHANGE").size());
    EXPECT_EQ(0u, CBaseMultiThread::RegisteredThreads());
}

// A code counted again and again while earlier lookups still run: the rows
// stand in scan order whenever their lookups end, and the last count
// scanned is the stock (counts of one code are not summed).
TEST_F(ProdCheckStockTest, ACodeCountedSeveralTimesEndsAtItsLastScannedCount)
{
    std::vector<std::wstring> lines;
    for (int n = 1; n <= 120; ++n) {
        lines.push_back(L"6901 " + std::to_wstring(n));
        lines.push_back(L"6902 " + std::to_wstring(1000 + n));
    }
    Run([&](CProdCheckStockDlg& d) {
        Flood(d, lines);
        ASSERT_TRUE(RowsArrive(d, 240));
        for (int r = 0; r < 240; ++r) {
            ASSERT_EQ(lines[r].substr(5), d.List().GetItemText(r, CProdCheckStockDlg::COL_COUNTED).str()) << r;
            ASSERT_EQ(std::to_wstring(r + 1), d.List().GetItemText(r, CProdCheckStockDlg::COL_NO).str()) << r;
        }
        ClickApply(d);
        Pump();
        EXPECT_EQ(0, d.List().GetItemCount());
    });
    EXPECT_DOUBLE_EQ(120, ProdStock(L"P1"));
    EXPECT_DOUBLE_EQ(1120, Num(L"SELECT CurStock FROM T_ProdItem WHERE ProdItemID='I1'"));
}

TEST_F(ProdCheckStockTest, AnSkuItemTakesItsCountAndTheProductSumsItsItems)
{
    AddItem(L"P2", L"I2", L"6903", L"{\"颜色\":\"黑\",\"尺码\":\"L\"}", 6);
    Run([&](CProdCheckStockDlg& d) {
        Scan(d, L"6902 7");
        ASSERT_TRUE(RowsArrive(d, 1));
        ClickApply(d);
        Pump();
    });
    EXPECT_DOUBLE_EQ(7, ItemStock(L"I1"));
    EXPECT_DOUBLE_EQ(13, ProdStock(L"P2"));
    EXPECT_EQ(L"已盘点", Checked(L"T_ProdItem", L"ProdItemID", L"I1").str());
    EXPECT_EQ(1, Manual(L"P2"));
}

TEST_F(ProdCheckStockTest, ApplyingWithoutRowsChangesNothing)
{
    Run([&](CProdCheckStockDlg& d) {
        ClickApply(d);
        Pump();
    });
    EXPECT_TRUE(Noticed(L"请先用盘点枪扫描货品盘点，然后进行库存更新！"));
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    EXPECT_EQ(0, Rows(L"T_ProdStock"));
}

TEST_F(ProdCheckStockTest, ACountThatIsNoNumberIsMarkedAndNeverApplied)
{
    Run([&](CProdCheckStockDlg& d) {
        Scan(d, L"6901 abc");
        Scan(d, L"6902 9");
        ASSERT_TRUE(RowsArrive(d, 2));
        int bad = -1;
        for (int r = 0; r < 2; ++r)
            if (d.List().GetItemText(r, CProdCheckStockDlg::COL_PROD) == L"P1") bad = r;
        ASSERT_GE(bad, 0);
        EXPECT_EQ(L"盘点数量无效", d.List().GetItemText(bad, CProdCheckStockDlg::COL_STATE).str());
        vel::product::Notices().clear();
        ClickApply(d);
        Pump();
        // The row that was not applied stays for the user; the other went.
        ASSERT_EQ(1, d.List().GetItemCount());
        EXPECT_EQ(L"P1", d.List().GetItemText(0, CProdCheckStockDlg::COL_PROD).str());
    }, 1);
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    EXPECT_EQ(0, Manual(L"P1"));
    EXPECT_DOUBLE_EQ(9, ItemStock(L"I1"));
    EXPECT_FALSE(Noticed(L"盘点完成，有效货品的库存已经更新！"));
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_NE(-1, m_boxes[0].Find(L"有1行货品的库存没有更新"));
}

TEST_F(ProdCheckStockTest, ARowWhoseStockCouldNotBeSetIsReported)
{
    Exec(L"CREATE TRIGGER NoP1 BEFORE UPDATE ON T_Prod WHEN NEW.ProdID='P1' BEGIN SELECT RAISE(ABORT,'locked'); END");
    Run([&](CProdCheckStockDlg& d) {
        Scan(d, L"6901 3");
        Scan(d, L"6902 9");
        ASSERT_TRUE(RowsArrive(d, 2));
        vel::product::Notices().clear();
        ClickApply(d);
        Pump();
        ASSERT_EQ(1, d.List().GetItemCount());
        EXPECT_EQ(L"库存更新失败", d.List().GetItemText(0, CProdCheckStockDlg::COL_STATE).str());
    }, 1);
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    EXPECT_EQ(0, Manual(L"P1"));
    EXPECT_DOUBLE_EQ(9, ItemStock(L"I1"));
    EXPECT_FALSE(Noticed(L"盘点完成，有效货品的库存已经更新！"));
    EXPECT_EQ(1u, m_boxes.size());
}

TEST_F(ProdCheckStockTest, ClosingWhileLookupsRunLeavesNoWorkerAtTheDialog)
{
    {
        CProdCheckStockDlg dlg(&m_host);
        // The lookups wait for the connection this thread holds, so they are
        // still running when the dialog closes.
        std::optional<CDBAdapter::ConnectionHold> hold;
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog*) {
            Pump();
            hold.emplace(CDBAdapter::GetInstance()->Lock());
            Scan(dlg, L"6901 5");
            Flood(dlg, std::vector<std::wstring>(40, L"6901 5"));
            EXPECT_TRUE(PumpUntil([&] { return dlg.RunningThreads() > 0; }));
            EXPECT_GT(dlg.RunningThreads(), 0u);
            // The frame's close box.
            dlg.SendMessage(CVelSubClassWnd::MSG_CLOSE, 0, 0);
        });
        dlg.DoModal();
        EXPECT_FALSE(dlg.IsWindow());
        hold.reset();
        // The dialog object goes here, after its workers.
    }
    EXPECT_EQ(0u, CBaseMultiThread::RegisteredThreads());
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    Pump();
}

TEST_F(ProdCheckStockTest, TheProductListOpensTheDialogThroughTheSeam)
{
    vel::product::ResetSides();
    bool opened = false;
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog* d) {
        opened = dynamic_cast<CProdCheckStockDlg*>(d) != nullptr;
        CString caption;
        d->GetWindowText(caption);
        EXPECT_EQ(L"扫描条码盘点库存", caption.str());
        d->EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(vel::product::Sides().modal(L"checkstock", L""));
    EXPECT_TRUE(opened);
}

} // namespace
} // namespace vel::testing

