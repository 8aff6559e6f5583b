// An advanced product: its SKU items saved one after the other, listed,
// walked through in the editor, deleted; the SKU value text they store.
#include "ProdTestFixture.h"

#include "SkuValText.h"
#include "Util.h"

#include <algorithm>

using namespace vel::testing;

namespace {

class ProdAdvancedTest : public ProdWindowTest {
protected:
    // A new advanced product of the colour/size template, named, in the default category.
    void NewAdvanced(const wchar_t* name)
    {
        UseTemplate(L"颜色|尺码");
        OpenPage();
        ClickButton(m_page.get(), CProdEditExDlg::IDC_KIND_ADVANCED);
        Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), name);
        Pick(m_page->TypeSelector(), L"默认类别");
    }
    void TypeValues(const wchar_t* colour, const wchar_t* size)
    {
        Type(&Editor()->SkuField(0).GetEdit(), colour);
        Type(&Editor()->SkuField(1).GetEdit(), size);
    }
    std::wstring Caption(int nID)
    {
        CString t;
        Editor()->GetDlgItemText(nID, t);
        return t.GetString();
    }
};

TEST_F(ProdAdvancedTest, TwoItemsAreSavedListedAndWalkedThrough)
{
    NewAdvanced(L"衬衫");
    TypeValues(L"  红 ", L"XL");
    TypeField(CProdItemDlg::IDC_CODE, L"A100");
    TypeField(CProdItemDlg::IDC_SALEPRICE, L"99");
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE_NEW);
    ASSERT_EQ(1, Rows(L"T_ProdItem")) << LastNotice();
    // The next item starts empty but keeps the prices.
    EXPECT_EQ(L"", Caption(CProdItemDlg::IDC_CODE));
    EXPECT_EQ(L"99.00", Caption(CProdItemDlg::IDC_SALEPRICE));
    EXPECT_EQ(L"当前货品明细：第2条", Caption(CProdItemDlg::IDC_POSITION));
    TypeValues(L"蓝", L"L");
    TypeField(CProdItemDlg::IDC_CODE, L"A101");
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE);

    EXPECT_EQ(1, Rows(L"T_Prod"));
    ASSERT_EQ(2, Rows(L"T_ProdItem")) << LastNotice();
    EXPECT_EQ(L"{\"颜色\":\"红\",\"尺码\":\"XL\"}",
              Scalar(L"SELECT SKUVal FROM T_ProdItem WHERE ProdItemCode='A100'").str());
    EXPECT_EQ(L"DFT100", Scalar(L"SELECT SKUID FROM T_Prod").str());
    EXPECT_EQ(L"", Scalar(L"SELECT ProdCode FROM T_Prod").str());
    EXPECT_EQ(2u, Packets("BPROD").size());
    // The remembered values are offered next time.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SKUFilter WHERE SKUName='DFT100颜色' AND SKUVal='蓝'"));

    // After the save the page shows the item list with both items.
    ASSERT_EQ(m_page->ItemList(), m_page->CurrentChild());
    CVelListCtrl& list = m_page->ItemList()->List();
    ASSERT_EQ(2, list.GetItemCount());
    // In the order of the value texts.
    EXPECT_EQ(L"红;XL;A100", list.GetItemText(0, CProdItemListDlg::COL_SKU).str());
    EXPECT_EQ(L"蓝;L;A101", list.GetItemText(1, CProdItemListDlg::COL_SKU).str());
    EXPECT_EQ(L"零：99.00", list.GetItemText(0, CProdItemListDlg::COL_SALE).str());

    // "修改" opens the first item; next and previous follow the list.
    m_page->ItemList()->ClickLink(0, CProdItemListDlg::COL_EDIT);
    Pump();
    ASSERT_EQ(Editor(), m_page->CurrentChild());
    EXPECT_EQ(L"A100", Caption(CProdItemDlg::IDC_CODE));
    EXPECT_EQ(L"红", std::wstring(Editor()->SkuField(0).GetEdit().GetWindowStr().GetString()));
    EXPECT_EQ(L"XL", std::wstring(Editor()->SkuField(1).GetEdit().GetWindowStr().GetString()));
    EXPECT_EQ(L"当前货品明细：第1条", Caption(CProdItemDlg::IDC_POSITION));
    EXPECT_EQ(L"查看货品明细[2]", Caption(CProdItemDlg::IDC_VIEW_ITEMS));
    ClickButton(Editor(), CProdItemDlg::IDC_PREV);
    EXPECT_EQ(L"当前货品明细：第1条", Caption(CProdItemDlg::IDC_POSITION));
    ClickButton(Editor(), CProdItemDlg::IDC_NEXT);
    EXPECT_EQ(L"当前货品明细：第2条", Caption(CProdItemDlg::IDC_POSITION));
    EXPECT_EQ(L"A101", Caption(CProdItemDlg::IDC_CODE));
    EXPECT_EQ(L"蓝", std::wstring(Editor()->SkuField(0).GetEdit().GetWindowStr().GetString()));
    ClickButton(Editor(), CProdItemDlg::IDC_NEXT);
    EXPECT_EQ(L"当前货品明细：第2条", Caption(CProdItemDlg::IDC_POSITION));
    ClickButton(Editor(), CProdItemDlg::IDC_PREV);
    EXPECT_EQ(L"当前货品明细：第1条", Caption(CProdItemDlg::IDC_POSITION));
    // The host counted the steps.
    int steps = 0;
    for (const auto& c : m_main->m_commands) steps += c.nCmd == 106 && (c.text1 == L"030115" || c.text1 == L"030116");
    EXPECT_EQ(4, steps);
}

TEST_F(ProdAdvancedTest, DeletingItemsWritesTheirPacketsAndTheLastOneEmptiesThePage)
{
    UseTemplate(L"颜色|尺码");
    AddProd(L"A1", L"衬衫", L"", L"111", L"DFT100", 0, 2);
    AddItem(L"A1", L"I1", L"A100", L"{\"颜色\":\"红\",\"尺码\":\"XL\"}", 0);
    AddItem(L"A1", L"I2", L"A101", L"{\"颜色\":\"蓝\",\"尺码\":\"L\"}", 3);
    OpenPage();
    const CString id = L"A1";
    m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
    CVelListCtrl& list = m_page->ItemList()->List();
    ASSERT_EQ(2, list.GetItemCount());
    ASSERT_EQ(L"I1", list.GetItemText(0, CProdItemListDlg::COL_ITEM).str());
    // An item without stock: deleted, and the other machines are told.
    m_page->ItemList()->ClickLink(0, CProdItemListDlg::COL_DELETE);
    EXPECT_EQ(L"0", Scalar(L"SELECT Status FROM T_ProdItem WHERE ProdItemID='I1'").str());
    EXPECT_EQ(1u, Packets("BPROD").size());
    ASSERT_EQ(1, list.GetItemCount());
    m_page->ItemList()->ClickLink(0, CProdItemListDlg::COL_DELETE);
    EXPECT_EQ(L"0", Scalar(L"SELECT Status FROM T_Prod WHERE ProdID='A1'").str());
    EXPECT_TRUE(m_page->m_strProdID.IsEmpty());
}

TEST_F(ProdAdvancedTest, AFailedItemDeletionIsShownAndTheRowStays)
{
    UseTemplate(L"颜色|尺码");
    AddProd(L"A1", L"衬衫", L"", L"111", L"DFT100", 0, 2);
    AddItem(L"A1", L"I1", L"A100", L"{\"颜色\":\"红\",\"尺码\":\"XL\"}", 0);
    AddItem(L"A1", L"I2", L"A101", L"{\"颜色\":\"蓝\",\"尺码\":\"L\"}", 3);
    Exec(L"CREATE TRIGGER NoDelete BEFORE UPDATE OF Status ON T_ProdItem BEGIN SELECT RAISE(ABORT,'locked'); END");
    OpenPage();
    const CString id = L"A1";
    m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
    m_page->ItemList()->ClickLink(0, CProdItemListDlg::COL_DELETE);
    EXPECT_EQ(L"删除货品资料失败！", LastNotice());
    EXPECT_EQ(2, m_page->ItemList()->List().GetItemCount());
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_ProdItem WHERE Status='1'"));
}

TEST(SkuValTextTest, PlainValuesKeepTheirBytesAndSpecialOnesStayReadable)
{
    CStringArray titles, values;
    titles.Add(L"颜色");
    titles.Add(L"尺码");
    values.Add(L"红");
    values.Add(L"");
    EXPECT_EQ(L"{\"颜色\":\"红\",\"尺码\":\"\"}", vel::product::MakeSkuValText(titles, values).str());
    const wchar_t* const awkward[] = {L"12\"寸", L"3:4", L"a\\b", L"x'y", L"tab\there"};
    for (const wchar_t* v : awkward) {
        CStringArray one;
        one.Add(v);
        one.Add(L"L");
        const CString text = vel::product::MakeSkuValText(titles, one);
        EXPECT_EQ(std::wstring(v), CUtil::GetSKUValBySKUName(L"颜色", text).str()) << text.str();
        EXPECT_EQ(L"L", CUtil::GetSKUValBySKUName(L"尺码", text).str()) << text.str();
    }
}

TEST_F(ProdAdvancedTest, AValueWithAQuoteIsStoredAndReadBack)
{
    UseTemplate(L"颜色|尺码");
    OpenPage();
    ClickButton(m_page.get(), CProdEditExDlg::IDC_KIND_ADVANCED);
    Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), L"屏幕");
    Pick(m_page->TypeSelector(), L"默认类别");
    TypeValues(L"12\"寸", L"O'Neil");
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
    const CString stored = Scalar(L"SELECT SKUVal FROM T_ProdItem");
    EXPECT_EQ(L"12\"寸", CUtil::GetSKUValBySKUName(L"颜色", stored).str());
    EXPECT_EQ(L"O'Neil", CUtil::GetSKUValBySKUName(L"尺码", stored).str());
}

// "Save and new" points a newcomer at the first value a moment later; one who
// has already begun the next item keeps the keyboard where he types, and no
// tip comes up over the fields and buttons he is about to click.
TEST_F(ProdAdvancedTest, TheNextItemsTipLeavesTheKeyboardWithOneAlreadyTyping)
{
    NewAdvanced(L"T恤");
    TypeValues(L"红", L"M");
    TypeField(CProdItemDlg::IDC_CODE, L"B100");
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE_NEW);
    ASSERT_EQ(1, Rows(L"T_ProdItem")) << LastNotice();
    // How often the tip pointing at the first value has come up.
    auto tipsShown = [] {
        const auto& n = vel::product::Notices();
        return std::count(n.begin(), n.end(), CString(L"请在这里填写货品明细属性！ <我知道了>"));
    };

    // Where the user has got to when the moment comes: the first letter of
    // the second value, or of the code, typed.
    const struct {
        const wchar_t* colour;
        const wchar_t* size;
        const wchar_t* code;
        bool inCode;
    } cases[] = {{L"蓝", L"XL", L"B101", false}, {L"蓝", L"XXL", L"B102", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inCode ? "typing the code" : "typing the second value");
        CWnd* at = c.inCode ? Editor()->GetDlgItem(CProdItemDlg::IDC_CODE) : &Editor()->SkuField(1).GetEdit();
        const std::wstring text = c.inCode ? c.code : c.size;
        Type(&Editor()->SkuField(0).GetEdit(), c.colour);
        if (c.inCode) Type(&Editor()->SkuField(1).GetEdit(), c.size);
        Type(at, text.substr(0, 1));
        ASSERT_TRUE(PumpUntilTimersFired(Editor()->m_hWnd, {CProdItemDlg::TIMER_SKU_TIP}, 10000));
        EXPECT_EQ(at->m_hWnd, ::GetFocus());
        EXPECT_EQ(0, tipsShown());
        // The rest of the field goes where the keyboard is, as a user's keys do.
        TypeText(::GetFocus(), text.substr(1));
        if (!c.inCode) TypeField(CProdItemDlg::IDC_CODE, c.code);
        ClickButton(Editor(), CProdItemDlg::IDC_SAVE_NEW);
        const std::wstring sku = std::wstring(L"{\"颜色\":\"") + c.colour + L"\",\"尺码\":\"" + c.size + L"\"}";
        const std::wstring stored = L"SELECT COUNT(*) FROM T_ProdItem WHERE ProdItemCode='" + std::wstring(c.code) +
                                    L"' AND SKUVal='" + sku + L"'";
        EXPECT_EQ(1, Count(stored.c_str()))
            << Scalar(L"SELECT group_concat(ProdItemCode||' '||SKUVal, '; ') FROM T_ProdItem").str();
    }

    // One who has not begun is still shown where to start.
    ASSERT_TRUE(PumpUntilTimersFired(Editor()->m_hWnd, {CProdItemDlg::TIMER_SKU_TIP}, 10000));
    EXPECT_EQ(Editor()->SkuField(0).GetEdit().m_hWnd, ::GetFocus());
    EXPECT_EQ(1, tipsShown());
    EXPECT_EQ(3, Rows(L"T_ProdItem"));
}

} // namespace
