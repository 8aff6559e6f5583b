// Pictures of the product page, the editor on an advanced product and the
// attribute window, written for a person to look at; each must show its
// Chinese texts drawn (dark pixels where the labels are).
#include "ProdTestFixture.h"

#include "ProdSKUEditDlg.h"
#include "VelImageMgr.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"

#include <QImage>

using namespace vel::testing;

namespace {

using ProdPicturesOfWindowsTest = ProdPictureTest;

// Drives product windows into known states, saves a PNG of each and also counts pixels in the
// areas of chosen controls, so a label that is not drawn fails the run. Every picture is taken
// after PumpUntilSettled. The first test takes three pictures of one page in turn, each state
// built on the one before: new product, item list, item editor. The second takes its picture from
// inside a modal dialog's scripted answer.
TEST_F(ProdPicturesOfWindowsTest, TheProductPageAndTheEditorOnAnAdvancedProduct)
{
    UseTemplate(L"颜色|尺码|款式|面料|产地");
    AddProd(L"A1", L"纯棉衬衫", L"", L"111", L"DFT100", 5, 2);
    AddItem(L"A1", L"I1", L"6900001", L"{\"颜色\":\"红\",\"尺码\":\"XL\",\"款式\":\"修身\",\"面料\":\"棉\",\"产地\":\"杭州\"}", 2);
    AddItem(L"A1", L"I2", L"6900002", L"{\"颜色\":\"蓝\",\"尺码\":\"L\",\"款式\":\"宽松\",\"面料\":\"麻\",\"产地\":\"苏州\"}", 3);
    Exec(L"UPDATE T_ProdItem SET SalePrice=129,WholeSalePrice=99,InPrice=60,CostPrice=60");
    OpenPage();
    // A new simple product, as the page opens.
    Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), L"龙井绿茶");
    TypeField(CProdItemDlg::IDC_SALEPRICE, L"88");
    ASSERT_TRUE(PumpUntilSettled(m_page->m_hWnd));
    const QImage page = Grab(m_page->m_hWnd);
    ASSERT_TRUE(page.save(QString::fromStdString(OutputFolder() + "/product_page.png")));
    EXPECT_GT(DarkPixels(page, m_page.get(), m_page->GetDlgItem(CProdEditExDlg::IDC_KIND_SIMPLE)), 20);
    EXPECT_TRUE(FramedEdit(page, m_page.get(), m_page->GetDlgItem(CProdEditExDlg::IDC_NAME)));

    const CString id = L"A1";
    // The product id travels as a raw pointer in an INT_PTR, so it needs a named local whose
    // buffer lives through the call.
    m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
    ASSERT_TRUE(PumpUntilSettled(m_page->m_hWnd));
    const QImage list = Grab(m_page->m_hWnd);
    ASSERT_TRUE(list.save(QString::fromStdString(OutputFolder() + "/product_item_list.png")));
    EXPECT_GT(DarkPixels(list, m_page.get(), &m_page->ItemList()->List()), 100);

    m_page->ItemList()->ClickLink(0, CProdItemListDlg::COL_EDIT);
    ASSERT_TRUE(PumpUntilSettled(m_page->m_hWnd));
    const QImage editor = Grab(m_page->m_hWnd);
    ASSERT_TRUE(editor.save(QString::fromStdString(OutputFolder() + "/product_editor_advanced.png")));
    EXPECT_GT(DarkPixels(editor, m_page.get(), Editor()->GetDlgItem(CProdItemDlg::IDC_POSITION)), 20);
    // Label ids run on from IDC_SKU_LABEL, so + 4 is the fifth label, the last one that the
    // five-attribute template needs.
    EXPECT_GT(DarkPixels(editor, m_page.get(), Editor()->GetDlgItem(CProdItemDlg::IDC_SKU_LABEL + 4)), 20);
}

TEST_F(ProdPicturesOfWindowsTest, TheAttributeWindow)
{
    UseTemplate(L"颜色|尺码|款式");
    CProdSKUEditDlg dlg(L"DFT100", CProdSKUEditDlg::MODE_TEMPLATE, L"", &m_host);
    ScriptedAnswers answers;
    // Starts at 0 so that the final check fails if the scripted answer does not get as far as
    // counting.
    int dark = 0;
    answers.Dialog([&](CDialog* d) {
        ASSERT_TRUE(PumpUntilSettled(d->m_hWnd));
        const QImage shot = Grab(d->m_hWnd);
        ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_attribute_window.png")));
        dark = DarkPixels(shot, d, &dlg.List());
        d->EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_GT(dark, 100);
}

} // namespace
