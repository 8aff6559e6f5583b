// Pictures of the product list in detail mode, the batch management dialog
// and the unit windows, written for a person to look at; each must show its
// Chinese texts drawn (dark pixels where the texts are).
#include "ProdTestFixture.h"

#include "ProdListDlg.h"
#include "ProdMuMgrDlg.h"
#include "ProdPriceDlgs.h"
#include "ProdTypeDlgs.h"
#include "ProdUnitDlgs.h"
#include "SelProdByCodeDlg.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"

#include <QImage>

namespace vel::testing {
namespace {

// Opens the product windows over one set of sample data, saves a picture of each, and measures the
// picture so that a blank window fails without anyone looking at it. Each test waits until the
// window has stopped changing, grabs it, and counts dark pixels within the area of a chosen
// control; most pictures are also checked for the frame around a text edit. Modal dialogs are
// handled by scripted actions that run while the dialog is open and close it at the end.
class ProdListPicturesTest : public ProdPictureTest {
protected:
    void SetUp() override
    {
        ProdPictureTest::SetUp();
        UseTemplate(L"颜色|尺码");
        AddProd(L"P1", L"纯棉毛巾", L"6901001", L"111", L"", 24, 1);
        AddProd(L"P2", L"电子秤称重大米", L"6901002", L"119", L"", 50.5, 0x5);
        // P3 is the product with items: its two colour and size variants each have their own stock
        // and code.
        AddProd(L"P3", L"纯棉衬衫", L"6901003", L"113", L"DFT100", 5, 2);
        AddItem(L"P3", L"I1", L"690100301", L"{\"颜色\":\"白\",\"尺码\":\"XL\"}", 2, L"1", L"已盘点");
        AddItem(L"P3", L"I2", L"690100302", L"{\"颜色\":\"蓝\",\"尺码\":\"L\"}", 3);
        AddProd(L"P4", L"洗车服务", L"S01", L"111", L"", 0, 0x10);
        AddProd(L"P5", L"啤酒", L"6901005", L"111", L"", 30, 1);
        // P5 has two units, 111 at a rate of 1 and 116 at a rate of 12.
        AddUnitRow(L"P5", L"111", L"111", 0, 1);
        AddUnitRow(L"P5", L"111", L"116", 1, 12);
        // Without a WHERE clause the same prices go to every product, and the next statement does
        // so for every item. Items get different figures, so the two can be told apart in the
        // picture.
        Exec(L"UPDATE T_Prod SET SalePrice=12.5,WholeSalePrice=10,InPrice=8,Remark='常规货品'");
        Exec(L"UPDATE T_ProdItem SET SalePrice=129,WholeSalePrice=99,InPrice=60,Remark='新款'");
        Exec(L"UPDATE T_Prod SET CheckStock='已盘点' WHERE ProdID='P1'");
        // A negative stock is included so that the list has one to draw.
        Exec(L"UPDATE T_Prod SET CurStock=-2 WHERE ProdID='P5'");
    }
};

TEST_F(ProdListPicturesTest, TheProductListInDetailMode)
{
    // The list mode is stored before the window is created, so that it opens in detail mode.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODLISTMODE", L"1");
    CProdListDlg list(&m_host);
    list.m_pPluginMain = m_main.get();
    list.m_strFuncCode = L"FHPLB01";
    ASSERT_TRUE(list.Create(CProdListDlg::IDD, &m_host));
    list.MoveWindow(0, 0, 1150, 560);
    list.ShowWindow(SW_SHOW);
    // Loading finishes some time after the window is shown; counting rows earlier could find too
    // few.
    ASSERT_TRUE(PumpUntil([&] { return list.FirstLoadDone() != FALSE; }));
    // P1, P2, P4 and P5 give one row each and P3 gives one for each of its two items, six in all.
    EXPECT_EQ(6, list.RowCount());
    ASSERT_TRUE(PumpUntilSettled(list.m_hWnd));
    const QImage shot = Grab(list.m_hWnd);
    ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_list_detail.png")));
    EXPECT_GT(DarkPixels(shot, &list, &list.List()), 500);
    EXPECT_GT(DarkPixels(shot, &list, list.GetDlgItem(CProdListDlg::IDC_DETAIL)), 20);
    EXPECT_TRUE(FramedEdit(shot, &list, list.GetDlgItem(CProdListDlg::IDC_SEARCH)));
    list.DestroyWindow();
}

TEST_F(ProdListPicturesTest, TheBatchManagementAndPriceDialogs)
{
    CProdMuMgrDlg dlg(&m_host);
    ScriptedAnswers answers;
    // The results start at values that fail, so the checks after DoModal also catch an action that
    // never ran.
    int dark = 0;
    bool framed = false;
    answers.Dialog([&](CDialog* d) {
        Pump();
        ClickButton(d, CProdMuMgrDlg::IDC_QUERY);
        // Two rows that are not neighbours are ticked, so the picture shows ticked and unticked
        // rows side by side.
        dlg.List().SetCheckbox(0, CProdMuMgrDlg::COL_TICK, 1);
        dlg.List().SetCheckbox(2, CProdMuMgrDlg::COL_TICK, 1);
        ASSERT_TRUE(PumpUntilSettled(d->m_hWnd));
        const QImage shot = Grab(d->m_hWnd);
        ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_batch_management.png")));
        dark = DarkPixels(shot, d, &dlg.List());
        framed = FramedEdit(shot, d, d->GetDlgItem(CProdMuMgrDlg::IDC_SEARCH));
        d->EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_GT(dark, 300);
    EXPECT_TRUE(framed);

    CProdChangePriceDlg price(L"P1-", &m_host);
    answers.Dialog([&](CDialog* d) {
        ASSERT_TRUE(PumpUntilSettled(d->m_hWnd));
        const QImage shot = Grab(d->m_hWnd);
        ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_batch_price.png")));
        // Measured before EndDialog, because the area comes from the control's place in the live
        // window.
        dark = DarkPixels(shot, d, d->GetDlgItem(4165));
        d->EndDialog(IDCANCEL);
    });
    price.DoModal();
    EXPECT_GT(dark, 10);
}

TEST_F(ProdListPicturesTest, TheUnitWindows)
{
    // The input describes the base unit of P5, with the same unit code and rate as its first unit
    // row.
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
        // A new rate is typed before the picture is taken, so it shows the window in use rather
        // than freshly opened.
        Type(d->GetDlgItem(CProdMuUnitDLG::IDC_RATE), L"24");
        ASSERT_TRUE(PumpUntilSettled(d->m_hWnd));
        const QImage shot = Grab(d->m_hWnd);
        ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_unit_editor.png")));
        dark = DarkPixels(shot, d, d->GetDlgItem(CProdMuUnitDLG::IDC_ALL));
        d->EndDialog(IDCANCEL);
    });
    unit.DoModal();
    EXPECT_GT(dark, 20);

    CProdUnitEditDlg dict(&m_host);
    bool framed = false;
    answers.Dialog([&](CDialog* d) {
        ASSERT_TRUE(PumpUntilSettled(d->m_hWnd));
        const QImage shot = Grab(d->m_hWnd);
        ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_unit_dictionary.png")));
        dark = DarkPixels(shot, d, &dict.List());
        framed = FramedEdit(shot, d, d->GetDlgItem(CProdUnitEditDlg::IDC_NAME));
        d->EndDialog(IDCANCEL);
    });
    dict.DoModal();
    EXPECT_GT(dark, 100);
    EXPECT_TRUE(framed);
}

// The category manager, the editor of one category and the scan window,
// each with its text edit in the edit frame.
TEST_F(ProdListPicturesTest, TheCategoryAndScanWindowsFrameTheirEdits)
{
    // T2 has T1 as its parent, and its remark holds the path of both names, so the manager has a
    // tree of two levels to show.
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark,SNOCode,Status) "
         L"VALUES(0,'T1','饮料','yl','0',5,'饮料','010',0),(0,'T2','果汁','ylgz','T1',6,'饮料->果汁','011',0)");
    ScriptedAnswers answers;
    // Names the file and the two controls to measure, one for the frame and one for the dark
    // texts. The results default to 0 and false, so a picture that was never taken fails both
    // checks.
    struct Shot {
        const char* file;
        UINT edit;
        UINT texts;
        int dark = 0;
        bool framed = false;
    };
    // Shared by the three windows. The dialog is ended last, since both measurements need its
    // controls to exist.
    auto take = [&](CDialog* d, Shot& s) {
        ASSERT_TRUE(PumpUntilSettled(d->m_hWnd));
        const QImage shot = Grab(d->m_hWnd);
        ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/" + s.file)));
        s.dark = DarkPixels(shot, d, d->GetDlgItem(s.texts));
        s.framed = FramedEdit(shot, d, d->GetDlgItem(s.edit));
        d->EndDialog(IDCANCEL);
    };
    Shot manager{"product_category_manager.png", CProdTypeEditDlg::IDC_SEARCH, CProdTypeEditDlg::IDC_LIST};
    CProdTypeEditDlg types(&m_host);
    // Queued before DoModal, which does not return until the action has closed the window. The
    // captured Shot outlives the dialog, so its results can be read at the end.
    answers.Dialog([&](CDialog* d) { take(d, manager); });
    types.DoModal();
    Shot editor{"product_category_editor.png", CProdTypeEditEXDlg::IDC_NAME, CProdTypeEditEXDlg::IDC_NAME_LABEL};
    CProdTypeEditEXDlg one(L"T1", L"", L"", &m_host);
    answers.Dialog([&](CDialog* d) { take(d, editor); });
    one.DoModal();
    Shot scan{"product_scan_code.png", CSelProdByCodeDlg::IDC_CODE, CSelProdByCodeDlg::IDC_CODE_LABEL};
    CSelProdByCodeDlg code(&m_host);
    answers.Dialog([&](CDialog* d) { take(d, scan); });
    code.DoModal();
    // The checks run after all three windows have closed, and the trace adds the picture's file
    // name to a failure.
    for (const Shot* s : {&manager, &editor, &scan}) {
        SCOPED_TRACE(s->file);
        EXPECT_GT(s->dark, 10);
        EXPECT_TRUE(s->framed);
    }
}

} // namespace
} // namespace vel::testing
