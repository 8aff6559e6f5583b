// What the price and stock fields of the product editor take: a text that is
// no plain number of the field's range (pasted past the field's typing
// filter) is refused at the field before anything is written; a number is
// stored as it reads.
#include "ProdTestFixture.h"

#include "BadNumberInputs.h"
#include "NumberField.h"

#include <cwchar>

using namespace vel::testing;

namespace {

class ProdEditorNumbersTest : public ProdWindowTest, public ::testing::WithParamInterface<NumberInput> {};

TEST_P(ProdEditorNumbersTest, PastedIntoThePriceOrTheStock)
{
    const NumberInput& in = GetParam();
    using Field = NumberFieldUnderTest;
    const Field fields[] = {{CProdItemDlg::IDC_SALEPRICE, L"零售价", vel::kPriceRange, L"SalePrice"},
                            {CProdItemDlg::IDC_CURSTOCK, L"当前库存", vel::kStockRange, L"CurStock"}};
    int n = 0;
    for (const Field& f : fields) {
        OpenPage();
        CString name;
        name.Format(L"绿茶%d", ++n);
        Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), name.GetString());
        Pick(m_page->TypeSelector(), L"默认类别");
        CWnd* field = Editor()->GetDlgItem(f.id);
        Type(field, L"");
        PasteText(field->GetSafeHwnd(), in.text);
        const int prods = Rows(L"T_Prod"), stock = Rows(L"T_ProdStock"), logs = Rows(L"T_Log");
        const size_t packets = Files("CSDataUp").size();
        ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
        if (in.refused) {
            EXPECT_EQ(vel::NumberFieldTip(f.caption, f.range).GetString(), LastNotice()) << f.caption;
            EXPECT_EQ(prods, Rows(L"T_Prod")) << f.caption;
            EXPECT_EQ(stock, Rows(L"T_ProdStock")) << f.caption;
            EXPECT_EQ(logs, Rows(L"T_Log")) << f.caption;
            EXPECT_EQ(packets, Files("CSDataUp").size()) << f.caption;
            // No engine text of a failed statement reached the window.
            EXPECT_EQ(std::wstring::npos, LastNotice().find(L"no such column")) << f.caption;
        } else {
            CString sql;
            sql.Format(L"SELECT %s FROM T_Prod WHERE ProdName='%s'", f.column, name.GetString());
            const CString stored = Scalar(sql);
            ASSERT_FALSE(stored.IsEmpty()) << f.caption << " " << LastNotice();
            EXPECT_DOUBLE_EQ(in.stored, std::wcstod(stored, nullptr)) << f.caption;
            // A minus zero is stored as zero.
            EXPECT_EQ(stored.Find(L'-'), -1) << f.caption;
        }
        m_page->DestroyWindow();
        m_page.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ProdEditorNumbersTest, ::testing::ValuesIn(kNumberInputs),
                         [](const ::testing::TestParamInfo<NumberInput>& info) { return std::to_string(info.index); });

} // namespace
