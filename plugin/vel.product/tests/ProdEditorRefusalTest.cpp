// Every refusal of the detail editor's save: its text shows and nothing is
// written; and a save that fails in the database leaves a new product new.
#include "ProdTestFixture.h"

#include "DBAdapter.h"
#include "VelSelectWnd.h"

#include <functional>

using namespace vel::testing;

namespace {

// Checks that the product editor's save refuses bad input with the right text and writes nothing.
// The helpers bring the page into a state, and Snapshot counts the rows and packet files before
// and after the save. RefusalCase runs one test for each entry of kRefusals: setup, snapshot,
// click, then text and counts. The last test lets the database refuse the save instead and checks
// that the page still holds a new product.
class ProdEditorRefusalTest : public ProdWindowTest {
protected:
    struct Written {
        int prods, items, logs, stock;
        size_t packets;
        bool operator==(const Written&) const = default;
    };
    Written Snapshot()
    {
        // The values are matched to the fields of Written by position, and four of them are plain
        // ints, so the order here must follow the struct.
        return {Rows(L"T_Prod"), Rows(L"T_ProdItem"), Rows(L"T_Log"), Rows(L"T_ProdStock"), Files("CSDataUp").size()};
    }
    void OpenProduct(const wchar_t* id, const wchar_t* item = nullptr)
    {
        // The page receives pointers into these copies, so they must live until Pump has returned.
        // Without an item a zero is passed, not an empty text.
        const CString p(id), i(item ? item : L"");
        m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(p.GetString()),
                              item ? reinterpret_cast<INT_PTR>(i.GetString()) : 0, 0);
        Pump();
    }
    void NewSimple(const wchar_t* name)
    {
        Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), name);
        Pick(m_page->TypeSelector(), L"默认类别");
    }
    void NewAdvanced(const wchar_t* name)
    {
        ClickButton(m_page.get(), CProdEditExDlg::IDC_KIND_ADVANCED);
        NewSimple(name);
    }
    void AsClerk(bool mayEditSaved)
    {
        // Makes the user a non-administrator who holds 030102. The second right, 030208, is what a
        // change of a saved product needs as well.
        SetValue(L"_CURLOGIN", L"5");
        SetValue(L"_ISADMIN", L"0");
        Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(5,'030102')");
        if (mayEditSaved) Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(5,'030208')");
    }
    void AddAdvanced()
    {
        UseTemplate(L"颜色|尺码");
        // The keys of the item's values must be the titles of the template just set, or the editor
        // could not match them to its fields.
        AddProd(L"A1", L"衬衫", L"", L"111", L"DFT100", 0, 2);
        AddItem(L"A1", L"I1", L"A100", L"{\"颜色\":\"红\",\"尺码\":\"XL\"}");
    }
};

// Declared ahead because Refusal's setup takes a RefusalCase, while RefusalCase itself needs the
// complete Refusal as its parameter.
class RefusalCase;

struct Refusal {
    const char* name;
    std::function<void(RefusalCase&)> setup;
    const wchar_t* text;
    bool box; // shown in a message box rather than a tip
};

// The setups are lambdas outside the class and cannot reach protected members, so the names they
// use are made public here. A new case that needs another helper needs another line.
class RefusalCase : public ProdEditorRefusalTest, public ::testing::WithParamInterface<Refusal> {
public:
    using ProdEditorRefusalTest::AddAdvanced;
    using ProdEditorRefusalTest::AsClerk;
    using ProdEditorRefusalTest::NewAdvanced;
    using ProdEditorRefusalTest::NewSimple;
    using ProdEditorRefusalTest::OpenProduct;
    using ProdWindowTest::Exec;
    using ProdWindowTest::m_page;
    using ProdWindowTest::AddProd;
    using ProdWindowTest::ClickButton;
    using ProdWindowTest::Editor;
    using ProdWindowTest::Pick;
    using ProdWindowTest::SetValue;
    using ProdWindowTest::Type;
    using ProdWindowTest::TypeField;
    using ProdWindowTest::UseTemplate;
};

TEST_P(RefusalCase, ShowsItsTextAndWritesNothing)
{
    const Refusal& r = GetParam();
    OpenPage();
    r.setup(*this);
    // Taken after the setup, which adds rows of its own; only what the save writes may count.
    const Written before = Snapshot();
    ScriptedAnswers answers;
    // An answer is queued only where a box is expected.
    if (r.box) answers.ShowMessageBox(1);
    const size_t shown = vel::product::Notices().size();
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
    // Stops here if the save said nothing; LastNotice would otherwise return a text from the
    // setup.
    ASSERT_GT(vel::product::Notices().size(), shown) << r.name;
    EXPECT_EQ(CString(r.text).str(), LastNotice()) << r.name;
    if (r.box) {
        ASSERT_EQ(1u, answers.MessageTexts().size());
        EXPECT_EQ(CString(r.text).str(), answers.MessageTexts()[0].str());
    }
    EXPECT_TRUE(before == Snapshot()) << r.name;
}

const Refusal kRefusals[] = {
    {"EmptyName", [](RefusalCase& t) { t.Pick(t.m_page->TypeSelector(), L"默认类别"); }, L"货品名称不能为空！", false},
    {"NoCategory",
     [](RefusalCase& t) {
         // The name is given and the category is emptied by picking the empty text, so the
         // category is the one thing wrong.
         t.Type(t.m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), L"绿茶");
         t.m_page->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L""), CProdEditExDlg::IDC_TYPE);
     },
     L"请选择货品类别！", false},
    {"NameOfAnotherProduct",
     [](RefusalCase& t) {
         t.AddProd(L"P1", L"绿茶");
         t.NewSimple(L"绿茶");
     },
     L"已经存在该名称已经存在，请修改货品名称！", false},
    {"NoRightToSave",
     [](RefusalCase& t) {
         // Not an administrator and given no privilege rows at all, unlike the clerk of the next
         // case, who lacks only the right to change saved products.
         t.SetValue(L"_CURLOGIN", L"5");
         t.SetValue(L"_ISADMIN", L"0");
         t.NewSimple(L"绿茶");
     },
     L"您没有权限，请联系管理员！", false},
    {"NoRightToChangeASavedProduct",
     [](RefusalCase& t) {
         t.AsClerk(false);
         t.AddProd(L"P1", L"绿茶");
         t.OpenProduct(L"P1");
         t.TypeField(CProdItemDlg::IDC_SALEPRICE, L"9");
     },
     L"您没有权限，请联系管理员！", false},
    {"AdvancedWithoutTitles",
     [](RefusalCase& t) {
         // The titles are removed both from the memory values and from T_SKU, so the editor finds
         // them in neither place.
         t.SetValue(L"SKUID", L"DFT100");
         t.SetValue(L"SKUVAL", L"");
         t.Exec(L"DELETE FROM T_SKU");
         t.NewAdvanced(L"衬衫");
     },
     L"高级货品的属性模板尚未设置，请先设置！", false},
    {"AllValuesEmpty",
     [](RefusalCase& t) {
         t.UseTemplate(L"颜色|尺码");
         t.NewAdvanced(L"衬衫");
     },
     L"货品属性不能全部为空！", false},
    {"ShelfLifeBelowOne",
     [](RefusalCase& t) {
         // The setting and the template with the expiry titles are both in place before the kind
         // is chosen. The shelf life of 0 is then just below the least value allowed, 1.
         t.Exec(L"INSERT OR REPLACE INTO S_SysSetting(SetType,SetVal) VALUES('PRODDATELIMIT','1')");
         t.UseTemplate(L"生产日期|保质天数|有效期至|颜色");
         t.NewAdvanced(L"牛奶");
         t.TypeField(CProdItemDlg::IDC_SHELF_DAYS, L"0");
     },
     L"请输入有效的保质期天数！", false},
    {"SameValuesAsAnotherItem",
     [](RefusalCase& t) {
         // Item I1 already has 红 and XL. OpenProdItem with an empty id starts another item of the
         // same product, which is then given the same pair.
         t.AddAdvanced();
         t.OpenProduct(L"A1");
         t.m_page->OpenProdItem(L"");
         t.Type(&t.Editor()->SkuField(0).GetEdit(), L"红");
         t.Type(&t.Editor()->SkuField(1).GetEdit(), L"XL");
     },
     L"该货品属性已经存在，请确认修改！", false},
    {"CodeOfAnotherProduct",
     [](RefusalCase& t) {
         // With this value a repeated code is refused, which the name alone might suggest the
         // other way round.
         t.SetValue(L"ProdCodeRepeat", L"1");
         t.AddProd(L"P1", L"红茶", L"6901");
         t.NewSimple(L"绿茶");
         t.TypeField(CProdItemDlg::IDC_CODE, L"6901");
     },
     L"条码已存在！如允许货品条码重复，请在设置->系统参数中修改！", false},
    {"ScaleCodeNotFiveDigits",
     [](RefusalCase& t) {
         // The unit is a valid one for the scale, so only the code is wrong: 1234 has four digits.
         t.NewSimple(L"猪肉");
         t.Pick(t.m_page->UnitSelector(), L"公斤");
         t.m_page->GetDlgItem(CProdEditExDlg::IDC_SCALE)->SendMessage(BM_CLICK, 0, 0);
         t.TypeField(CProdItemDlg::IDC_CODE, L"1234");
     },
     L"电子秤称重商品，条码必须为5位数字！", false},
    {"ScaleUnitNotKilogram",
     [](RefusalCase& t) {
         // The scale box is ticked while the unit is still 公斤, and the unit is changed afterwards.
         // The code has its five digits, so the unit alone is refused.
         t.NewSimple(L"猪肉");
         t.Pick(t.m_page->UnitSelector(), L"公斤");
         t.m_page->GetDlgItem(CProdEditExDlg::IDC_SCALE)->SendMessage(BM_CLICK, 0, 0);
         t.Pick(t.m_page->UnitSelector(), L"个");
         t.TypeField(CProdItemDlg::IDC_CODE, L"12345");
     },
     L"需要电子秤称重的商品，单位必须是KG或公斤！", false},
    {"ProductDeletedMeanwhile",
     [](RefusalCase& t) {
         // The row is marked deleted behind the open page, so the save has to look at the database
         // again and not trust what it loaded.
         t.AddProd(L"P1", L"绿茶");
         t.OpenProduct(L"P1");
         t.Exec(L"UPDATE T_Prod SET Status='0'");
     },
     L"该货品资料已经被删除，无法保存！", true},
    {"ItemDeletedMeanwhile",
     [](RefusalCase& t) {
         // Here the product itself stays valid and only its items are marked deleted, so the item
         // needs a check of its own.
         t.AddAdvanced();
         t.OpenProduct(L"A1", L"I1");
         t.Exec(L"UPDATE T_ProdItem SET Status='0'");
     },
     L"该货品明细项目已经被删除，无法保存！", true},
    {"AdvancedWithoutTemplateAtSave",
     [](RefusalCase& t) {
         // One value is filled in so that the check for empty values passes. The template id is
         // removed last, after the fields have been built from it.
         t.UseTemplate(L"颜色|尺码");
         t.NewAdvanced(L"衬衫");
         t.Type(&t.Editor()->SkuField(0).GetEdit(), L"红");
         t.m_page->m_strSKUID.Empty();
     },
     L"高级货品模版选择错误，请重新选择！", false},
};

// The entry's name becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Save, RefusalCase, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(ProdEditorRefusalTest, AFailedFirstSaveLeavesNoRowAndThePageNew)
{
    // The opening stock cannot be written: the product's whole save fails.
    Exec(L"CREATE TRIGGER NoStock BEFORE INSERT ON T_ProdStock BEGIN SELECT RAISE(ABORT,'disk full'); END");
    // The trigger stops the stock row alone. That the product and unit rows are missing too shows
    // that the save took back everything it had written.
    OpenPage();
    NewSimple(L"绿茶");
    TypeField(CProdItemDlg::IDC_SALEPRICE, L"5");
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
    EXPECT_EQ(0, Rows(L"T_Prod"));
    EXPECT_EQ(0, Rows(L"T_MultiUnit"));
    // An id kept after the failure would make the page look like that of a saved product whose row
    // does not exist.
    EXPECT_TRUE(m_page->m_strProdID.IsEmpty());
    // Position 0 means the notice begins with this text; whatever follows it is left open.
    EXPECT_EQ(0, LastNotice().find(L"货品资料保存失败！"));
    // The engine's text goes to the log, not to the window.
    EXPECT_EQ(std::wstring::npos, LastNotice().find(L"disk full")) << LastNotice();
    EXPECT_TRUE(Packets("BPROD").empty());
    // The attempt is in the operation log.
    EXPECT_EQ(1, Rows(L"T_Log"));
    // The page is still the new product's: the kinds can be chosen.
    EXPECT_TRUE(m_page->GetDlgItem(CProdEditExDlg::IDC_KIND_SIMPLE)->IsWindowVisible());
}

} // namespace
