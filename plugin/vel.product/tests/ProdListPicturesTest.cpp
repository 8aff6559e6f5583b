// Pictures of the product list in detail mode, the batch management dialog
// and the unit windows, written for a person to look at; each must show its
// Chinese texts drawn (dark pixels where the texts are).
#include "ProdTestFixture.h"

#include "ProdListDlg.h"
#include "ProdMuMgrDlg.h"
#include "ProdPriceDlgs.h"
#include "ProdUnitDlgs.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"

#include <QImage>

namespace vel::testing {
namespace {

class ProdListPicturesTest : public ProdPictureTest {
protected:
    void SetUp() override
    {
        ProdPictureTest::SetUp();
        UseTemplate(L"颜色|尺码");
        AddProd(L"P1", L"纯棉毛巾", L"6901001", L"111", L"", 24, 1);
        AddProd(L"P2", L"电子秤称重大米", L"6901002", L"119", L"", 50.5, 0x5);
        AddProd(L"P3", L"纯棉衬衫", L"6901003", L"113", L"DFT100", 5, 2);
        AddItem(L"P3", L"I1", L"690100301", L"{\"颜色\":\"白\",\"尺码\":\"XL\"}", 2, L"1", L"已盘点");
        AddItem(L"P3", L"I2", L"690100302", L"{\"颜色\":\"蓝\",\"尺码\":\"L\"}", 3);
        AddProd(L"P4", L"洗车服务", L"S01", L"111", L"", 0, 0x10);
        AddProd(L"P5", L"啤酒", L"6901005", L"111", L"", 30, 1);
        AddUnitRow(L"P5", L"111", L"111", 0, 1);
        AddUnitRow(L"P5", L"111", L"116", 1, 12);
        Exec(L"UPDATE T_Prod SET SalePrice=12.5,WholeSalePrice=10,InPrice=8,Remark='常规货品'");
        Exec(L"UPDATE T_ProdItem SET SalePrice=129,WholeSalePrice=99,InPrice=60,Remark='新款'");
        Exec(L"UPDATE T_Prod SET CheckStock='已盘点' WHERE ProdID='P1'");
        Exec(L"UPDATE T_Prod SET CurStock=-2 WHERE ProdID='P5'");
    }
};

TEST_F(ProdListPicturesTest, TheProductListInDetailMode)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODLISTMODE", L"1");
    CProdListDlg list(&m_host);
    list.m_pPluginMain = m_main.get();
    list.m_strFuncCode = L"FHPLB01";
    ASSERT_TRUE(list.Create(CProdListDlg::IDD, &m_host));
    list.MoveWindow(0, 0, 1150, 560);
    list.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return list.FirstLoadDone() != FALSE; }, 5000));
    EXPECT_EQ(6, list.RowCount());
    Pump(50);
    const QImage shot = Grab(list.m_hWnd);
    ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_list_detail.png")));
    EXPECT_GT(DarkPixels(shot, &list, &list.List()), 500);
    EXPECT_GT(DarkPixels(shot, &list, list.GetDlgItem(CProdListDlg::IDC_DETAIL)), 20);
    list.DestroyWindow();
}

TEST_F(ProdListPicturesTest, TheBatchManagementAndPriceDialogs)
{
    CProdMuMgrDlg dlg(&m_host);
    ScriptedAnswers answers;
    int dark = 0;
    answers.Dialog([&](CDialog* d) {
        Pump();
        ClickButton(d, CProdMuMgrDlg::IDC_QUERY);
        dlg.List().SetCheckbox(0, CProdMuMgrDlg::COL_TICK, 1);
        dlg.List().SetCheckbox(2, CProdMuMgrDlg::COL_TICK, 1);
        Pump(50);
        const QImage shot = Grab(d->m_hWnd);
        ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_batch_management.png")));
        dark = DarkPixels(shot, d, &dlg.List());
        d->EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_GT(dark, 300);

    CProdChangePriceDlg price(L"P1-", &m_host);
    answers.Dialog([&](CDialog* d) {
        Pump(50);
        const QImage shot = Grab(d->m_hWnd);
        ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_batch_price.png")));
        dark = DarkPixels(shot, d, d->GetDlgItem(4165));
        d->EndDialog(IDCANCEL);
    });
    price.DoModal();
    EXPECT_GT(dark, 10);
}

TEST_F(ProdListPicturesTest, TheUnitWindows)
{
    CProdMuUnitDLG::Input in;
    in.prodID = L"P5";
    in.unitID = L"111";
    in.unitName = L"个";
    in.rate = L"1";
    CProdMuUnitDLG unit(in, &m_host);
    ScriptedAnswers answers;
    int dark = 0;
    answers.Dialog([&](CDialog* d) {
        Pump();
        Type(d->GetDlgItem(CProdMuUnitDLG::IDC_RATE), L"24");
        Pump(50);
        const QImage shot = Grab(d->m_hWnd);
        ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_unit_editor.png")));
        dark = DarkPixels(shot, d, d->GetDlgItem(CProdMuUnitDLG::IDC_ALL));
        d->EndDialog(IDCANCEL);
    });
    unit.DoModal();
    EXPECT_GT(dark, 20);

    CProdUnitEditDlg dict(&m_host);
    answers.Dialog([&](CDialog* d) {
        Pump(50);
        const QImage shot = Grab(d->m_hWnd);
        ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_unit_dictionary.png")));
        dark = DarkPixels(shot, d, &dict.List());
        d->EndDialog(IDCANCEL);
    });
    dict.DoModal();
    EXPECT_GT(dark, 100);
}

} // namespace
} // namespace vel::testing
