// The assembly dialog as a user meets it through the product list's seam:
// a product chosen, parts picked and their ratios typed, the list fixed by
// the first assembly, stock moved for the product and every part, and the
// refusals on the way.
#include "ProdTestFixture.h"

#include "ProdBomDlg.h"
#include "ProdBomSelDlg.h"
#include "Util.h"

#include <QImage>

#include <functional>

namespace vel::testing {
namespace {

using vel::product::Sides;

class ProdBomTest : public ProdPictureTest {
protected:
    void SetUp() override
    {
        ProdPictureTest::SetUp();
        AddTransferCatalogue();
        // The product to assemble: a gift set, nothing in stock.
        AddProd(L"P5", L"礼盒", L"6905", L"111", L"", 0, 1);
        SetValue(L"_NegativeStock", L"0");
    }
    // Opens the dialog through the product list's seam; the action drives it.
    BOOL Run(const std::function<void(CProdBomDlg&)>& action)
    {
        BOOL changed = FALSE;
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            Pump();
            auto* dlg = dynamic_cast<CProdBomDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            action(*dlg);
            if (!Closing(dlg)) dlg->EndDialog(IDCANCEL);
        });
        changed = Sides().modal(L"bom", L"");
        return changed;
    }
    void Choose(CProdBomDlg& dlg, const wchar_t* name) { Pick(dlg.ProdSelector(), name); }
    // Parts ticked in the multi-select list by name, one batch.
    void PickParts(CProdBomDlg& dlg, std::initializer_list<const wchar_t*> names)
    {
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            auto* sel = dynamic_cast<CProdBomSelDlg*>(d);
            ASSERT_NE(sel, nullptr);
            Pump();
            Click(sel->GetDlgItem(CProdBomSelDlg::IDC_QUERY)->m_hWnd);
            for (const wchar_t* name : names)
                for (int r = 0; r < sel->List().GetItemCount(); ++r) {
                    if (sel->List().GetItemText(r, CProdBomSelDlg::COL_NAME) != name) continue;
                    CRect rc;
                    sel->List().GetSubItemRect(r, CProdBomSelDlg::COL_CHECK, LVIR_BOUNDS, rc);
                    Click(sel->List().m_hWnd, rc.CenterPoint());
                }
            Click(sel->GetDlgItem(CProdBomSelDlg::IDC_OK)->m_hWnd);
            sel->EndDialog(IDCANCEL);
        });
        // The button while the list is empty, else a row's link.
        CWnd* add = dlg.List().GetDlgItem(CProdBomDlg::IDC_ADD);
        ASSERT_NE(add, nullptr);
        if (add->IsWindowVisible()) {
            Click(add->m_hWnd);
        } else {
            CRect rc;
            dlg.List().GetSubItemRect(0, CProdBomDlg::COL_ADD, LVIR_BOUNDS, rc);
            Click(dlg.List().m_hWnd, rc.CenterPoint());
        }
        Pump();
    }
    // Types a ratio into the editor opened by a click on the row's ratio cell.
    void TypeRatio(CProdBomDlg& dlg, int row, const std::wstring& ratio)
    {
        CRect rc;
        dlg.List().GetSubItemRect(row, CProdBomDlg::COL_RATIO, LVIR_BOUNDS, rc);
        Click(dlg.List().m_hWnd, rc.CenterPoint());
        ASSERT_TRUE(dlg.RatioEdit().IsWindowVisible());
        Type(&dlg.RatioEdit(), ratio);
    }
    static CString Total(CProdBomDlg& dlg)
    {
        CString text;
        dlg.GetDlgItem(CProdBomDlg::IDC_TOTAL)->GetWindowText(text);
        return text;
    }
    void TypeCount(CProdBomDlg& dlg, const std::wstring& count) { Type(dlg.GetDlgItem(CProdBomDlg::IDC_COUNT), count); }
    // The stored list of a product as "part:ratio" texts.
    std::wstring Bom(const wchar_t* prod)
    {
        return Joined(CString(L"SELECT RelProdID||':'||NumCount FROM T_ProdBOM WHERE MainProdID='") + prod +
                      L"' ORDER BY ID");
    }
    std::wstring Ledger(const wchar_t* prod)
    {
        return Joined(CString(L"SELECT ChangeType||':'||printf('%g',Count)||':'||Remark FROM T_ProdStock WHERE ProdID='") + prod +
                      L"' ORDER BY ID");
    }
    // Assembles or takes apart P5 with its stored list; the text it ends with.
    std::wstring Move(const wchar_t* count, int button)
    {
        Run([&](CProdBomDlg& dlg) {
            Choose(dlg, L"礼盒");
            TypeCount(dlg, count);
            ScriptedAnswers boxes;
            boxes.ShowMessageBox(1);
            Click(dlg.GetDlgItem(button)->m_hWnd);
            Pump();
        });
        return LastNotice();
    }
    // A stored list for P5 of the parts and ratios given.
    void StoreBom(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> parts, int expand = 0)
    {
        CStringArray lines;
        for (auto [prod, ratio] : parts) lines.Add(CString(prod) + L"||" + ratio);
        ASSERT_TRUE(bll.SaveProdBom(L"P5", L"", expand, lines));
    }
};

TEST_F(ProdBomTest, AUserAssemblesAProductFromPickedPartsAndTheListIsFixed)
{
    Exec(L"UPDATE T_Prod SET CostPrice=5 WHERE ProdID='P1';UPDATE T_Prod SET CostPrice=2 WHERE ProdID='P2'");
    const BOOL changed = Run([&](CProdBomDlg& dlg) {
        // Without a product the parts cannot be picked.
        Click(dlg.List().GetDlgItem(CProdBomDlg::IDC_ADD)->m_hWnd);
        EXPECT_EQ(L"请先选择要组装的货品！", LastNotice());
        Choose(dlg, L"礼盒");
        EXPECT_TRUE(dlg.GetDlgItem(CProdBomDlg::IDC_STOCK)->IsWindowVisible());
        EXPECT_TRUE(dlg.RefSelector().IsWindowVisible());
        PickParts(dlg, {L"毛巾", L"牙刷"});
        ASSERT_EQ(2, dlg.List().GetItemCount());
        EXPECT_FALSE(dlg.List().GetDlgItem(CProdBomDlg::IDC_ADD)->IsWindowVisible());
        EXPECT_EQ(L"毛巾", dlg.Cell(0, CProdBomDlg::COL_NAME).str());
        EXPECT_EQ(L"P1", dlg.Cell(0, CProdBomDlg::COL_PROD).str());
        EXPECT_EQ(L"10.00 个", dlg.Cell(0, CProdBomDlg::COL_STOCK).str());
        EXPECT_EQ(L"1.00", dlg.Cell(1, CProdBomDlg::COL_RATIO).str());
        // A part picked again, the product itself and a part whose own list
        // holds this product are not added.
        CStringArray loop;
        loop.Add(L"P5||1");
        ASSERT_TRUE(bll.SaveProdBom(L"P2", L"", 0, loop));
        TypeRatio(dlg, 1, L"3");
        PickParts(dlg, {L"毛巾", L"礼盒"});
        ASSERT_EQ(2, dlg.List().GetItemCount());
        EXPECT_EQ(L"3.00", dlg.Cell(1, CProdBomDlg::COL_RATIO).str());
        Exec(L"DELETE FROM T_ProdBOM WHERE MainProdID='P2'");
        // Ratios typed as a user does: two decimals kept, letters read as 0.
        TypeRatio(dlg, 0, L"1.234");
        EXPECT_EQ(L"1.23", dlg.Cell(0, CProdBomDlg::COL_COUNT).str());
        TypeRatio(dlg, 1, L"2");
        EXPECT_EQ(L"3.23", Total(dlg).str());
        const QImage shot = Grab(dlg.m_hWnd);
        shot.save(QString::fromStdString(OutputFolder() + "/assembly_with_parts.png"));
        EXPECT_TRUE(TitleOnBand(shot));
        TypeCount(dlg, L"2");
        ScriptedAnswers boxes;
        boxes.ShowMessageBox(1).ShowMessageBox(1);
        Click(dlg.GetDlgItem(CProdBomDlg::IDC_ASSEMBLE)->m_hWnd);
        Pump();
        EXPECT_EQ(L"货品组装成功，货品和配件库存数量均已经更新！", LastNotice());
        EXPECT_TRUE(Closing(&dlg));
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(L"P1:1.23|P2:2", Bom(L"P5"));
    EXPECT_EQ(0x41, Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='P5'"));
    // Cost price from the list: 1.23 x 5 + 2 x 2.
    EXPECT_NEAR(10.15, Num(L"SELECT CostPrice FROM T_Prod WHERE ProdID='P5'"), 1e-6);
    EXPECT_DOUBLE_EQ(2, ProdStock(L"P5"));
    EXPECT_NEAR(10 - 2.46, ProdStock(L"P1"), 1e-9);
    EXPECT_DOUBLE_EQ(16, ProdStock(L"P2"));
    EXPECT_EQ(L"组装增加:2:该货品为组装货品", Ledger(L"P5"));
    EXPECT_EQ(L"组装消耗:-2.46:该货品为组装配件", Ledger(L"P1"));
    EXPECT_EQ(L"组装消耗:-4:该货品为组装配件", Ledger(L"P2"));
    EXPECT_EQ(1u, Packets("PRODBOM").size());
    EXPECT_FALSE(Files("MobData").empty());

    // Opened again the list is shown fixed: no links, no reference, no add button.
    Run([&](CProdBomDlg& dlg) {
        Choose(dlg, L"礼盒");
        EXPECT_TRUE(dlg.Saved());
        ASSERT_EQ(2, dlg.List().GetItemCount());
        EXPECT_EQ(L"1.23", dlg.Cell(0, CProdBomDlg::COL_RATIO).str());
        EXPECT_FALSE(dlg.RefSelector().IsWindowVisible());
        EXPECT_FALSE(dlg.List().GetDlgItem(CProdBomDlg::IDC_ADD)->IsWindowVisible());
        CRect rc;
        dlg.List().GetSubItemRect(0, CProdBomDlg::COL_RATIO, LVIR_BOUNDS, rc);
        Click(dlg.List().m_hWnd, rc.CenterPoint());
        EXPECT_FALSE(dlg.RatioEdit().IsWindowVisible());
        // Taking one apart again.
        TypeCount(dlg, L"1");
        ScriptedAnswers boxes;
        boxes.ShowMessageBox(1);
        Click(dlg.GetDlgItem(CProdBomDlg::IDC_DISASSEMBLE)->m_hWnd);
        Pump();
        EXPECT_EQ(L"货品拆卸成功，货品和配件库存数量均已经更新！", LastNotice());
    });
    EXPECT_DOUBLE_EQ(1, ProdStock(L"P5"));
    EXPECT_NEAR(10 - 1.23, ProdStock(L"P1"), 1e-9);
    EXPECT_DOUBLE_EQ(18, ProdStock(L"P2"));
    EXPECT_EQ(L"组装消耗:-4:该货品为组装配件|拆卸增加:2:该货品为组装配件", Ledger(L"P2"));
    EXPECT_EQ(2u, Packets("PRODBOM").size());
}

// The list, its cost, the stock moves and the packets are one change: when
// the packet telling the other machines cannot be written, the assembly
// fails whole, a new list included, and says so.
TEST_F(ProdBomTest, AnAssemblyWhosePacketCannotBeWrittenFailsWhole)
{
    Exec(L"UPDATE T_Prod SET CostPrice=5 WHERE ProdID='P1'");
    const CString costBefore = Scalar(L"SELECT IFNULL(CostPrice,'') FROM T_Prod WHERE ProdID='P5'");
    // Three gift sets of two towels each, from a new list.
    auto assemble = [&](bool expectDone) {
        Run([&](CProdBomDlg& dlg) {
            Choose(dlg, L"礼盒");
            PickParts(dlg, {L"毛巾"});
            TypeRatio(dlg, 0, L"2");
            TypeCount(dlg, L"3");
            ScriptedAnswers boxes;
            boxes.ShowMessageBox(1).ShowMessageBox(1);
            Click(dlg.GetDlgItem(CProdBomDlg::IDC_ASSEMBLE)->m_hWnd);
            Pump();
            EXPECT_EQ(expectDone, Closing(&dlg));
            EXPECT_EQ(expectDone, dlg.Saved());
        });
        return LastNotice();
    };
    Exec(L"CREATE TRIGGER no_packet BEFORE INSERT ON T_PacketOutbox BEGIN SELECT RAISE(ABORT,'disk full'); END");
    const std::wstring told = assemble(false);
    EXPECT_EQ(0u, told.find(L"货品组装失败！")) << CString(told.c_str()).str();
    EXPECT_EQ(0, Rows(L"T_ProdBOM"));
    EXPECT_EQ(0, Rows(L"T_ProdStock"));
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    EXPECT_DOUBLE_EQ(0, ProdStock(L"P5"));
    EXPECT_EQ(costBefore, Scalar(L"SELECT IFNULL(CostPrice,'') FROM T_Prod WHERE ProdID='P5'"));
    EXPECT_TRUE(Packets("PRODBOM").empty());
    // With the packet writable again the same assembly goes through once.
    Exec(L"DROP TRIGGER no_packet");
    EXPECT_EQ(L"货品组装成功，货品和配件库存数量均已经更新！", assemble(true));
    EXPECT_DOUBLE_EQ(4, ProdStock(L"P1"));
    EXPECT_DOUBLE_EQ(3, ProdStock(L"P5"));
    EXPECT_EQ(1u, Packets("PRODBOM").size());
}

// Each refusal leaves stock and ledger as they were and the dialog open.
TEST_F(ProdBomTest, RefusalsMoveNoStock)
{
    struct Case {
        const wchar_t* what;
        const wchar_t* negative;
        int button;
        const wchar_t* count;
        const wchar_t* notice;
    } const cases[] = {
        // Parts A 1.5 (10 in stock) and B 2 (but 3 in stock) for 2 units.
        {L"too little of row 2", L"0", CProdBomDlg::IDC_ASSEMBLE, L"2", L"第2行的组装消耗数量大于当前库存，不允许负库存出货！"},
        {L"more apart than in stock", L"1", CProdBomDlg::IDC_DISASSEMBLE, L"1", L"当前拆卸的货品库存数量小于拆卸数量，不允许负库存出库！"},
    };
    Exec(L"UPDATE T_Prod SET CurStock=3 WHERE ProdID='P2'");
    StoreBom({{L"P1", L"1.5"}, {L"P2", L"2"}});
    for (const Case& c : cases) {
        SetValue(L"_NegativeStock", c.negative);
        Run([&](CProdBomDlg& dlg) {
            Choose(dlg, L"礼盒");
            TypeCount(dlg, c.count);
            Click(dlg.GetDlgItem(c.button)->m_hWnd);
            Pump();
            EXPECT_EQ(c.notice, LastNotice()) << CString(c.what).str();
            EXPECT_FALSE(Closing(&dlg)) << CString(c.what).str();
        });
        EXPECT_EQ(0, Rows(L"T_ProdStock")) << CString(c.what).str();
        EXPECT_DOUBLE_EQ(3, ProdStock(L"P2")) << CString(c.what).str();
    }
    // With negative stock allowed the same assembly goes through; stock equal
    // to count x ratio is enough as well.
    SetValue(L"_NegativeStock", L"1");
    EXPECT_EQ(L"货品组装成功，货品和配件库存数量均已经更新！", Move(L"2", CProdBomDlg::IDC_ASSEMBLE));
    EXPECT_DOUBLE_EQ(-1, ProdStock(L"P2"));
    EXPECT_DOUBLE_EQ(2, ProdStock(L"P5"));
    SetValue(L"_NegativeStock", L"0");
    Exec(L"UPDATE T_Prod SET CurStock=4 WHERE ProdID='P2'");
    EXPECT_EQ(L"货品组装成功，货品和配件库存数量均已经更新！", Move(L"2", CProdBomDlg::IDC_ASSEMBLE));
    EXPECT_DOUBLE_EQ(0, ProdStock(L"P2"));
    // A product's whole stock may be taken apart.
    EXPECT_EQ(L"货品拆卸成功，货品和配件库存数量均已经更新！", Move(L"4", CProdBomDlg::IDC_DISASSEMBLE));
    EXPECT_DOUBLE_EQ(0, ProdStock(L"P5"));
}

TEST_F(ProdBomTest, ANewListNeedsPartsAndRatiosAboveZeroBeforeItIsStored)
{
    Run([&](CProdBomDlg& dlg) {
        Choose(dlg, L"礼盒");
        Click(dlg.GetDlgItem(CProdBomDlg::IDC_ASSEMBLE)->m_hWnd);
        EXPECT_EQ(L"请添加组装该货品的配件！", LastNotice());
        PickParts(dlg, {L"毛巾", L"牙刷"});
        TypeRatio(dlg, 1, L"abc");
        EXPECT_EQ(L"0.00", dlg.Cell(1, CProdBomDlg::COL_RATIO).str());
        ScriptedAnswers boxes;
        boxes.ShowMessageBox(1);
        Click(dlg.GetDlgItem(CProdBomDlg::IDC_ASSEMBLE)->m_hWnd);
        Pump();
        EXPECT_EQ(L"第2行的配比数量应大于0！", LastNotice());
        EXPECT_FALSE(dlg.Saved());
        // Deleting the rows brings the add button back and the total to zero.
        for (int i = 0; i < 2; ++i) {
            CRect rc;
            dlg.List().GetSubItemRect(0, CProdBomDlg::COL_DEL, LVIR_BOUNDS, rc);
            Click(dlg.List().m_hWnd, rc.CenterPoint());
        }
        EXPECT_EQ(0, dlg.List().GetItemCount());
        EXPECT_TRUE(dlg.List().GetDlgItem(CProdBomDlg::IDC_ADD)->IsWindowVisible());
        EXPECT_EQ(L"0.00", Total(dlg).str());
    });
    EXPECT_EQ(0, Rows(L"T_ProdBOM"));
    EXPECT_EQ(1, Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='P5'"));
}

// A count of 0 stores the new list but moves nothing, and says so instead of
// reporting an assembly that did not happen.
TEST_F(ProdBomTest, ACountOfZeroStoresTheListMovesNoStockAndSaysSo)
{
    const BOOL changed = Run([&](CProdBomDlg& dlg) {
        Choose(dlg, L"礼盒");
        PickParts(dlg, {L"毛巾"});
        TypeCount(dlg, L"0");
        ScriptedAnswers boxes;
        boxes.ShowMessageBox(1);
        Click(dlg.GetDlgItem(CProdBomDlg::IDC_ASSEMBLE)->m_hWnd);
        Pump();
        EXPECT_NE(std::wstring::npos, LastNotice().find(L"库存没有变动")) << CString(LastNotice().c_str()).str();
        EXPECT_FALSE(Noticed(L"货品组装成功，货品和配件库存数量均已经更新！"));
        EXPECT_TRUE(dlg.Saved());
        EXPECT_FALSE(Closing(&dlg));
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(L"P1:1", Bom(L"P5"));
    EXPECT_EQ(0, Rows(L"T_ProdStock"));
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    EXPECT_TRUE(Packets("PRODBOM").empty());
}

TEST_F(ProdBomTest, AServiceWithStockPartsKeepsTheAutoExpandBoxOn)
{
    Run([&](CProdBomDlg& dlg) {
        Choose(dlg, L"洗车服务");
        PickParts(dlg, {L"毛巾"});
        ASSERT_EQ(1, dlg.List().GetItemCount());
        EXPECT_EQ(1, dlg.ExpandBox().GetCheck());
        Click(dlg.ExpandBox().m_hWnd);
        EXPECT_EQ(1, dlg.ExpandBox().GetCheck());
        EXPECT_EQ(L"当前所选货品为服务项目，且配件中有库存产品，需要管理库存，必须设置为自动展开模式！", LastNotice());
        TypeCount(dlg, L"1");
        ScriptedAnswers boxes;
        boxes.ShowMessageBox(1).ShowMessageBox(1);
        Click(dlg.GetDlgItem(CProdBomDlg::IDC_ASSEMBLE)->m_hWnd);
        Pump();
    });
    EXPECT_EQ(0x11 | 0x40 | 0x80, Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='P3'"));
    // A product that is no service leaves the box free.
    Run([&](CProdBomDlg& dlg) {
        Choose(dlg, L"礼盒");
        PickParts(dlg, {L"洗车服务"});
        Click(dlg.ExpandBox().m_hWnd);
        EXPECT_EQ(1, dlg.ExpandBox().GetCheck());
        Click(dlg.ExpandBox().m_hWnd);
        EXPECT_EQ(0, dlg.ExpandBox().GetCheck());
    });
}

TEST_F(ProdBomTest, AReferenceProductsPartsAreCopiedAndAReleasedListIsGone)
{
    StoreBom({{L"P1", L"1.5"}, {L"P2", L"2"}}, 1);
    AddProd(L"P6", L"大礼盒", L"6906", L"111", L"", 0, 1);
    Run([&](CProdBomDlg& dlg) {
        Choose(dlg, L"大礼盒");
        ASSERT_TRUE(dlg.RefSelector().IsWindowVisible());
        Pick(dlg.RefSelector(), L"礼盒");
        ASSERT_EQ(2, dlg.List().GetItemCount());
        EXPECT_EQ(L"1.50", dlg.Cell(0, CProdBomDlg::COL_RATIO).str());
        EXPECT_EQ(L"6901", dlg.Cell(0, CProdBomDlg::COL_PROP).str());
        TypeCount(dlg, L"0");
        ScriptedAnswers boxes;
        boxes.ShowMessageBox(1);
        Click(dlg.GetDlgItem(CProdBomDlg::IDC_ASSEMBLE)->m_hWnd);
        Pump();
    });
    EXPECT_EQ(L"P1:1.5|P2:2", Bom(L"P6"));
    // P5 with its list stored in auto-expand mode: the box shows it, and
    // "解除" takes the list and the flags away.
    Run([&](CProdBomDlg& dlg) {
        Choose(dlg, L"礼盒");
        EXPECT_EQ(1, dlg.ExpandBox().GetCheck());
        ScriptedAnswers boxes;
        boxes.ShowMessageBox(1).ShowMessageBox(1);
        Click(dlg.GetDlgItem(CProdBomDlg::IDC_RELEASE)->m_hWnd);
        Pump();
        EXPECT_EQ(L"该货品的组装关系已经被解除！", LastNotice());
        EXPECT_TRUE(Closing(&dlg));
    });
    EXPECT_EQ(L"", Bom(L"P5"));
    EXPECT_EQ(1, Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='P5'"));
    EXPECT_EQ(L"P1:1.5|P2:2", Bom(L"P6"));
}

} // namespace
} // namespace vel::testing
