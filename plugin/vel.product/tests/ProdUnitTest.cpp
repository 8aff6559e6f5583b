// The unit windows: the editor of one additional unit, the multiple-unit
// page of the product page and the unit dictionary.
#include "ProdTestFixture.h"

#include "ProdEditExDlg.h"
#include "ProdUnitDlgs.h"
#include "Util.h"
#include "VelSelectWnd.h"

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <optional>

namespace vel::testing {
namespace {

// Drives the unit windows through their real controls and then checks the notices, the T_MultiUnit
// and T_Unit rows and the packets left in CSDataUp. The fixture seeds three products with a base
// row each, whose unit is the main unit itself at rate 1. Tests of the editor fill an Input with
// NewRow and pass a script to RunEditor, which runs it inside the modal loop. Tests of the page
// create it as a child of the host window and follow its links. Scripted answers must be queued
// before the click that opens a box or dialog.
class ProdUnitTest : public ProdWindowTest {
protected:
    // The base fixture goes first because the rows below are written into the database it
    // prepares.
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        // P1 and P2 counted in 个 (111); P3 in 包 (112).
        AddProd(L"P1", L"啤酒", L"B1", L"111", L"", 0, 1);
        AddProd(L"P2", L"可乐", L"B2", L"111", L"", 0, 1);
        AddProd(L"P3", L"薯片", L"B3", L"112", L"", 0, 1);
        // P1 keeps a purchase price of 0 on purpose: the rate test needs one price that must stay
        // blank while the two others are multiplied.
        Exec(L"UPDATE T_Prod SET SalePrice=2.5,WholeSalePrice=2,InPrice=0 WHERE ProdID='P1'");
        Exec(L"UPDATE T_Prod SET SalePrice=3,WholeSalePrice=2.4,InPrice=1.5 WHERE ProdID='P2'");
        // P1 and P2 share main unit 111, so each is a target when a unit is added to all products
        // of the other's main unit. P3, with 112, is the one that must be passed over.
        for (const wchar_t* p : {L"P1", L"P2"}) AddUnitRow(p, L"111", L"111", 1, 1);
        AddUnitRow(L"P3", L"112", L"112", 1, 1);
    }
    // Describes a unit row not yet saved: no additional unit is chosen and the rate is 1. The main
    // unit is fixed at 111, which fits P1 and P2 but not P3.
    CProdMuUnitDLG::Input NewRow(const wchar_t* prod = L"P1")
    {
        CProdMuUnitDLG::Input in;
        in.prodID = prod;
        in.unitID = L"111";
        in.unitName = L"个";
        in.rate = L"1";
        return in;
    }
    // Runs the editor with the script; the script's last step usually saves.
    void RunEditor(const CProdMuUnitDLG::Input& in, std::function<void(CProdMuUnitDLG&)> script,
                   ScriptedAnswers* outer = nullptr)
    {
        CProdMuUnitDLG dlg(in, &m_host);
        // One set of answers at a time: the last made takes the hooks.
        std::optional<ScriptedAnswers> own;
        // A second set is made only when the caller brought none. A caller passes its own set when
        // it has to read the message texts after the editor has closed.
        if (!outer) own.emplace();
        ScriptedAnswers& answers = outer ? *outer : *own;
        // The handler runs while DoModal is on the stack, so the reference to dlg stays valid.
        // Pending messages are pumped first to let the window finish opening before the script
        // touches its controls.
        answers.Dialog([&dlg, script](CDialog* d) {
            Pump();
            script(dlg);
            // A script that does not end in a successful save leaves the editor open; cancelling
            // it here lets DoModal return instead of waiting for a user.
            if (!Closing(d)) d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    void TypeRate(CProdMuUnitDLG& d, const std::wstring& rate) { Type(d.GetDlgItem(CProdMuUnitDLG::IDC_RATE), rate); }
    CString Box(CWnd* d, int id)
    {
        CString s;
        d->GetDlgItemText(id, s);
        return s;
    }
    // Number of rows of the product marked as the display unit. The rule under test is that this
    // is 1 after a save or a delete.
    int Shown(const wchar_t* prod)
    {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='%s' AND IsShowStock=1", prod);
        return Count(sql);
    }
};

TEST_F(ProdUnitTest, TheEditorRefusesTheMainUnitAKnownUnitNoUnitAndABadRate)
{
    // Gives P1 unit 115 (打) beforehand, so that picking it again in the editor is a duplicate.
    AddUnitRow(L"P1", L"111", L"115", 0, 12);
    RunEditor(NewRow(), [&](CProdMuUnitDLG& d) {
        // The notices are compared as one complete list below, so anything left from opening the
        // editor has to go first.
        vel::product::Notices().clear();
        Press(&d, CProdMuUnitDLG::IDC_SAVE);          // no unit yet
        Pick(d.UnitSelector(), L"个");                       // the main unit
        Pick(d.UnitSelector(), L"打");                       // already one of its units
        Pick(d.UnitSelector(), L"瓶");
        // Zero is the limit that is itself refused, an empty box counts as no rate, and -2 is
        // below the range. Each press must add one notice, which gives the last three entries of
        // the list.
        for (const wchar_t* rate : {L"0", L"", L"-2"}) {
            TypeRate(d, rate);
            Press(&d, CProdMuUnitDLG::IDC_SAVE);
        }
        // A refused save must leave the editor open with the user's input; RunEditor then cancels
        // it.
        EXPECT_FALSE(d.IsClosing());
    });
    // The order matters: the first text comes from the save without a unit, the next two already
    // from the picks, and the rest from the saves with a bad rate.
    EXPECT_EQ((std::vector<CString>{L"请选择辅助辅助单位！", L"辅助单位不能和主单位一样！",
                                    L"所选的辅助单位已经存在，请修改为其他的辅助单位！",
                                    L"请输入正确的主辅单位换算率（应大于0)", L"请输入正确的主辅单位换算率（应大于0)",
                                    L"请输入正确的主辅单位换算率（应大于0)"}),
              vel::product::Notices());
    // 114 is 瓶, the unit picked last. No fixture row uses it, so a single row here would mean that
    // a refused save had written.
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE MuUnitID='114'"));
}

TEST_F(ProdUnitTest, TypingTheRateRecomputesThePricesOfTheProduct)
{
    RunEditor(NewRow(), [&](CProdMuUnitDLG& d) {
        // A new row starts with the product's own prices; a price of 0 is left alone.
        EXPECT_EQ(L"2.50", Box(&d, CProdMuUnitDLG::IDC_SALE).str());
        EXPECT_EQ(L"", Box(&d, CProdMuUnitDLG::IDC_IN).str());
        // Both filled prices follow the rate: 2.5 x 12 gives 30.00 and 2 x 12 gives 24.00.
        TypeRate(d, L"12");
        EXPECT_EQ(L"30.00", Box(&d, CProdMuUnitDLG::IDC_SALE).str());
        EXPECT_EQ(L"24.00", Box(&d, CProdMuUnitDLG::IDC_WHOLE).str());
        EXPECT_EQ(L"", Box(&d, CProdMuUnitDLG::IDC_IN).str());
        Pick(d.UnitSelector(), L"打");
        Press(&d, CProdMuUnitDLG::IDC_SAVE);
    });
    // The value comes back as text, so it is parsed and compared with a tolerance rather than by
    // its spelling.
    EXPECT_NEAR(30, std::wcstod(Scalar(L"SELECT SalePrice FROM T_MultiUnit WHERE ProdID='P1' AND MuUnitID='115'"), nullptr),
                1e-9);
    EXPECT_NEAR(12, std::wcstod(Scalar(L"SELECT ExRate FROM T_MultiUnit WHERE ProdID='P1' AND MuUnitID='115'"), nullptr),
                1e-9);
    // Only this product's units are sent.
    const std::vector<std::string> packets = Packets("PROMUUNITEX");
    ASSERT_EQ(1u, packets.size());
    std::ifstream f(Path("CSDataUp") + "/" + packets[0]);
    std::stringstream text;
    text << f.rdbuf();
    // The quotes are part of the search, so P1 has to stand in the packet as a complete JSON
    // string and not as part of a longer one.
    EXPECT_NE(std::string::npos, text.str().find("\"P1\""));
}

TEST_F(ProdUnitTest, OneDisplayUnitPerProductAfterAnySaveOrDelete)
{
    // Saved as the display unit: the only one.
    RunEditor(NewRow(), [&](CProdMuUnitDLG& d) {
        Pick(d.UnitSelector(), L"打");
        TypeRate(d, L"12");
        // Ticks the display box. The save must then take the mark away from the other rows of P1,
        // which the count of 1 and the unit 115 show together.
        Click(d.GetDlgItem(CProdMuUnitDLG::IDC_SHOW)->m_hWnd);
        Press(&d, CProdMuUnitDLG::IDC_SAVE);
    });
    EXPECT_EQ(1, Shown(L"P1"));
    EXPECT_EQ(L"115", Scalar(L"SELECT MuUnitID FROM T_MultiUnit WHERE ProdID='P1' AND IsShowStock=1").str());

    // The page: editing it without the box moves the display back to the base row.
    CProdUnitDlg page(&m_host);
    ASSERT_TRUE(page.Create(CProdUnitDlg::IDD, &m_host));
    page.MoveWindow(0, 0, 900, 300);
    page.SetProduct(L"P1", L"111", L"个", 1);
    // P1 has two rows by now, 111 and 115. The page lists one because the base row is not shown as
    // an additional unit.
    ASSERT_EQ(1, page.List().GetItemCount());
    EXPECT_EQ(L"12.000", page.List().GetItemText(0, CProdUnitDlg::COL_RATE).str());
    {
        // The page opens the editor itself, so RunEditor cannot be used. The block ends this set
        // of answers before the next one takes the hooks.
        ScriptedAnswers answers;
        answers.Dialog([](CDialog* d) {
            Pump();
            EXPECT_EQ(1, static_cast<CVelCheckBox*>(d->GetDlgItem(CProdMuUnitDLG::IDC_SHOW))->GetCheck());
            Click(d->GetDlgItem(CProdMuUnitDLG::IDC_SHOW)->m_hWnd);
            Press(d, CProdMuUnitDLG::IDC_SAVE);
        });
        page.ClickLink(0, CProdUnitDlg::COL_EDIT);
    }
    EXPECT_EQ(1, Shown(L"P1"));
    EXPECT_EQ(L"111", Scalar(L"SELECT MuUnitID FROM T_MultiUnit WHERE ProdID='P1' AND IsShowStock=1").str());

    // Deleting a unit leaves the base row showing.
    Exec(L"UPDATE T_MultiUnit SET IsShowStock=CASE WHEN MuUnitID='115' THEN 1 ELSE 0 END WHERE ProdID='P1'");
    {
        ScriptedAnswers answers;
        // 1 is the OK answer; the delete must ask once and go ahead only after it.
        answers.ShowMessageBox(1);
        page.ClickLink(0, CProdUnitDlg::COL_DELETE);
        ASSERT_EQ(1u, answers.MessageTexts().size());
        EXPECT_EQ(L"您确认要删除该辅助单位吗？", answers.MessageTexts()[0].str());
    }
    EXPECT_EQ(0, page.List().GetItemCount());
    EXPECT_EQ(L"该辅助单位已经被删除！", LastNotice());
    // The display mark was on the deleted row 115, so the delete has to hand it to base row 111 or
    // the product would be left with none.
    EXPECT_EQ(L"111", Scalar(L"SELECT MuUnitID FROM T_MultiUnit WHERE ProdID='P1' AND IsShowStock=1").str());
    page.DestroyWindow();
}

TEST_F(ProdUnitTest, AddingTheUnitToAllProductsOfTheSameMainUnit)
{
    // P2 has the unit already, at rate 10. The later check for 10 instead of 12 proves that adding
    // to all does not overwrite existing rows.
    AddUnitRow(L"P2", L"111", L"115", 0, 10);
    RunEditor(NewRow(), [&](CProdMuUnitDLG& d) {
        Pick(d.UnitSelector(), L"打");
        TypeRate(d, L"12");
        Click(d.GetDlgItem(CProdMuUnitDLG::IDC_ALL)->m_hWnd);
        Press(&d, CProdMuUnitDLG::IDC_SAVE);
    });
    // The tick is stored as a client setting, and the next editor starts from it.
    EXPECT_EQ(L"1", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SETMUUNITALL", L"0").str());
    // P2 already had the unit and keeps its row; P3 has another main unit.
    EXPECT_NEAR(10, std::wcstod(Scalar(L"SELECT ExRate FROM T_MultiUnit WHERE ProdID='P2' AND MuUnitID='115'"), nullptr),
                1e-9);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='P3' AND MuUnitID='115'"));
    // A product of the same main unit without the unit gets it at its own prices.
    AddProd(L"P4", L"雪碧", L"B4", L"111", L"", 0, 1);
    Exec(L"UPDATE T_Prod SET SalePrice=2 WHERE ProdID='P4'");
    // With its own 115 row still there, P1 would be refused as a duplicate in the second run.
    Exec(L"DELETE FROM T_MultiUnit WHERE ProdID='P1' AND MuUnitID='115'");
    // Empties the upload folder, so that the one packet counted later can only come from the
    // second save.
    for (const auto& f : Files("CSDataUp")) std::filesystem::remove(Path("CSDataUp") + "/" + f);
    RunEditor(NewRow(), [&](CProdMuUnitDLG& d) {
        // The box is ticked from the stored setting. The script must not click it, since that
        // would switch it off.
        EXPECT_EQ(1, static_cast<CVelCheckBox*>(d.GetDlgItem(CProdMuUnitDLG::IDC_ALL))->GetCheck());
        Pick(d.UnitSelector(), L"打");
        TypeRate(d, L"6");
        Press(&d, CProdMuUnitDLG::IDC_SAVE);
    });
    // The price is P4's own 2 times the rate 6, not P1's 2.5 times 6, which would be 15.
    EXPECT_NEAR(12, std::wcstod(Scalar(L"SELECT SalePrice FROM T_MultiUnit WHERE ProdID='P4' AND MuUnitID='115'"), nullptr),
                1e-9);
    EXPECT_EQ(L"0", Scalar(L"SELECT IsShowStock FROM T_MultiUnit WHERE ProdID='P4' AND MuUnitID='115'").str());
    // The packet carries the units of every product (an empty product id).
    const std::vector<std::string> packets = Packets("PROMUUNITEX");
    ASSERT_EQ(1u, packets.size());
    std::ifstream f(Path("CSDataUp") + "/" + packets[0]);
    Json::Value env;
    std::stringstream text;
    text << f.rdbuf();
    ASSERT_TRUE(Json::Reader().parse(text.str(), env));
    EXPECT_EQ("", env["ProdID"].asString());
}

TEST_F(ProdUnitTest, AFailedAddToAllIsShownAndLeavesNothing)
{
    AddProd(L"P4", L"雪碧", L"B4", L"111", L"", 0, 1);
    // Only inserts for P4 fail, so P1's own row can still be saved and the failure falls in the
    // step that serves the other products.
    Exec(L"CREATE TRIGGER no_p4 BEFORE INSERT ON T_MultiUnit WHEN NEW.ProdID='P4' BEGIN SELECT RAISE(ABORT,'locked'); END");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SETMUUNITALL", L"1");
    // Handed to RunEditor as the outer set: the error box appears while the editor saves, and its
    // text is read after the editor is gone.
    ScriptedAnswers box;
    box.ShowMessageBox(1);
    RunEditor(NewRow(), [&](CProdMuUnitDLG& d) {
        Pick(d.UnitSelector(), L"打");
        TypeRate(d, L"6");
        Press(&d, CProdMuUnitDLG::IDC_SAVE);
    }, &box);
    ASSERT_EQ(1u, box.MessageTexts().size());
    EXPECT_EQ(L"为主单位相同的所有货品添加此单位失败！", box.MessageTexts()[0].str());
    // The product's own unit stays; none of the others got it.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE MuUnitID='115'"));
}

TEST_F(ProdUnitTest, ThePageRefusesWhatItMustAndKeepsUsedUnits)
{
    AddUnitRow(L"P1", L"111", L"115", 0, 12);
    // A sale of P1 in unit 115 is what makes that unit count as used, so that the delete further
    // down is refused.
    AddSaleLine(L"P1", L"", L"XS1", L"2024-01-01", 1, 1, L"115");
    CProdUnitDlg page(&m_host);
    ASSERT_TRUE(page.Create(CProdUnitDlg::IDD, &m_host));
    page.MoveWindow(0, 0, 900, 300);
    page.ShowWindow(SW_SHOW);
    Pump();
    // The first case has an allowed flag but no product id; the two others have a saved product
    // with a flag that may not have several units. Each refusal thus has one cause.
    struct Case {
        const wchar_t* prod;
        int flag;
        const wchar_t* notice;
    } cases[] = {
        {L"", 1, L"请先保存货品资料!"},
        {L"P1", 0x10, L"只有简单或高级货品支持多计量单位！"},
        {L"P1", 0x200, L"只有简单或高级货品支持多计量单位！"},
    };
    for (const Case& c : cases) {
        page.SetProduct(c.prod, L"111", L"个", c.flag);
        // No dialog is scripted here: the refusal has to come before an editor is opened.
        page.OnAdd();
        EXPECT_EQ(c.notice, LastNotice()) << c.flag;
    }
    page.SetProduct(L"P1", L"111", L"个", 0x4);
    vel::product::Notices().clear();
    Click(page.GetDlgItem(CProdUnitDlg::IDC_SEC)->m_hWnd);
    Pump();
    EXPECT_EQ(L"只有简单或高级货品支持辅助销售单位！", LastNotice());
    // The click has already toggled the box, so the refusal must also take the tick back.
    EXPECT_EQ(0, static_cast<CVelCheckBox*>(page.GetDlgItem(CProdUnitDlg::IDC_SEC))->GetCheck());

    // Flag 1 is one the page accepts, which leaves the use in a sale as the reason for refusing
    // the delete.
    page.SetProduct(L"P1", L"111", L"个", 1);
    ASSERT_EQ(1, page.List().GetItemCount());
    page.ClickLink(0, CProdUnitDlg::COL_DELETE);
    EXPECT_EQ(L"该辅助单位已经在货品资料中使用，不允许删除！", LastNotice());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='P1' AND MuUnitID='115'"));
    page.DestroyWindow();
}

TEST_F(ProdUnitTest, TheProductPageShowsTheUnitsOfTheProductItOpens)
{
    AddUnitRow(L"P1", L"111", L"115", 0, 12);
    OpenPage();
    const CString id = L"P1";
    // The id travels as a raw pointer inside an integer, so the string it points to must live
    // until the call returns.
    m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
    Pump();
    ASSERT_NE(nullptr, m_page->UnitPage());
    ASSERT_EQ(1, m_page->UnitPage()->List().GetItemCount());
    EXPECT_EQ(L"打", m_page->UnitPage()->List().GetItemText(0, CProdUnitDlg::COL_UNIT).str());
    CString main;
    m_page->UnitPage()->GetDlgItemText(CProdUnitDlg::IDC_MAIN_NAME, main);
    EXPECT_EQ(L"个", main.str());
    // A new product has no units to show.
    m_page->NewProduct();
    EXPECT_EQ(0, m_page->UnitPage()->List().GetItemCount());
}

TEST_F(ProdUnitTest, TheDictionaryAddsRenamesAndDeletesUnits)
{
    CProdUnitEditDlg dlg(&m_host);
    ScriptedAnswers answers;
    // The boxes are answered in order: 2 cancels the first delete of 大盒, 1 confirms the second.
    // The refused delete of 个 must not ask at all, or it would use up the cancel.
    answers.ShowMessageBox(2).ShowMessageBox(1);
    answers.Dialog([&](CDialog* d) {
        Pump();
        // Finds a row by its name at the moment of use, since positions may change with each save
        // or delete; -1 means the name is not listed.
        auto row = [&](const wchar_t* name) {
            for (int i = 0; i < dlg.List().GetItemCount(); ++i)
                if (dlg.List().GetItemText(i, CProdUnitEditDlg::COL_NAME) == name) return i;
            return -1;
        };
        // A name that another unit has.
        Type(d->GetDlgItem(CProdUnitEditDlg::IDC_NAME), L"瓶");
        Press(d, CProdUnitEditDlg::IDC_SAVE);
        EXPECT_EQ(L"该名称已存在，请修改！", LastNotice());
        Type(d->GetDlgItem(CProdUnitEditDlg::IDC_NAME), L"盒");
        Press(d, CProdUnitEditDlg::IDC_SAVE);
        EXPECT_EQ(L"单位保存成功！", LastNotice());
        ASSERT_GE(row(L"盒"), 0);
        // Renaming: "修改", a new name, save.
        dlg.ClickLink(row(L"盒"), CProdUnitEditDlg::COL_EDIT);
        Type(d->GetDlgItem(CProdUnitEditDlg::IDC_NAME), L"大盒");
        Press(d, CProdUnitEditDlg::IDC_SAVE);
        // The old name must be gone as well: a save that added a second unit would leave both 盒
        // and 大盒 in the list.
        EXPECT_EQ(-1, row(L"盒"));
        ASSERT_GE(row(L"大盒"), 0);
        // A unit in use cannot go.
        dlg.ClickLink(row(L"个"), CProdUnitEditDlg::COL_DELETE);
        EXPECT_EQ(L"该单位已经在货品资料中使用，不允许删除！", LastNotice());
        // A cancelled delete chooses nothing: the next save adds a unit.
        dlg.ClickLink(row(L"大盒"), CProdUnitEditDlg::COL_DELETE);
        EXPECT_EQ(L"", dlg.CurrentUnit().str());
        Type(d->GetDlgItem(CProdUnitEditDlg::IDC_NAME), L"罐");
        Press(d, CProdUnitEditDlg::IDC_SAVE);
        // Had the cancelled delete left 大盒 chosen, this save would have renamed it to 罐. Both
        // names in the list prove that a new unit was added.
        EXPECT_GE(row(L"大盒"), 0);
        EXPECT_GE(row(L"罐"), 0);
        dlg.ClickLink(row(L"大盒"), CProdUnitEditDlg::COL_DELETE);
        EXPECT_EQ(-1, row(L"大盒"));
        d->EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitName IN ('盒','大盒')"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitName='罐'"));
    // The new units and the deletion are sent to the other machines.
    EXPECT_GE(Packets("APRODUNIT").size(), 2u);
}

} // namespace
} // namespace vel::testing
