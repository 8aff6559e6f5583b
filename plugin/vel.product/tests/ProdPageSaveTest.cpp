// The product page and its detail editor, driven as a user does: typing,
// picking, clicking; then the tables, the packets and the notices.
#include "ProdTestFixture.h"

#include "ProdSaveQuestionDlg.h"
#include "Util.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"

using namespace vel::testing;

namespace {

class ProdPageSaveTest : public ProdWindowTest {};

TEST_F(ProdPageSaveTest, SavingANewSimpleProductWritesItsRowsPacketsAndLog)
{
    OpenPage();
    Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), L"绿茶");
    Pick(m_page->TypeSelector(), L"默认类别");
    Pick(m_page->UnitSelector(), L"公斤");
    TypeField(CProdItemDlg::IDC_CODE, L"6901234567892");
    TypeField(CProdItemDlg::IDC_SALEPRICE, L"12.5");
    TypeField(CProdItemDlg::IDC_INPRICE, L"8");
    TypeField(CProdItemDlg::IDC_CURSTOCK, L"20");
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE);

    ASSERT_EQ(1, Rows(L"T_Prod")) << (vel::product::Notices().empty() ? L"" : LastNotice());
    const CString id = Scalar(L"SELECT ProdID FROM T_Prod");
    EXPECT_EQ(id, m_page->m_strProdID);
    EXPECT_EQ(L"绿茶", Scalar(L"SELECT ProdName FROM T_Prod").str());
    EXPECT_EQ(L"6901234567892", Scalar(L"SELECT ProdCode FROM T_Prod").str());
    EXPECT_EQ(L"119", Scalar(L"SELECT UnitID FROM T_Prod").str());
    EXPECT_EQ(L"121", Scalar(L"SELECT TypeID FROM T_Prod").str());
    EXPECT_DOUBLE_EQ(12.5, Num(L"SELECT SalePrice FROM T_Prod"));
    // The wholesale price follows the retail price when left empty.
    EXPECT_DOUBLE_EQ(12.5, Num(L"SELECT WholeSalePrice FROM T_Prod"));
    EXPECT_DOUBLE_EQ(20, Num(L"SELECT CurStock FROM T_Prod"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE UnitID='119' AND MuUnitID='119' AND ExRate=1"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='初始库存' AND Count=20"));
    EXPECT_GE(Count(L"SELECT COUNT(*) FROM T_ProdCost"), 1);
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE ModelName='货品' AND FuncName='新建货品' AND "
                       L"OperateType='修改' AND OperateRemark LIKE '货品名称：绿茶;%'"));
    const auto packets = Packets("BPROD");
    ASSERT_EQ(1u, packets.size());
    EXPECT_NE(std::string::npos, ReadFileBytes(Path("CSDataUp/" + packets[0])).find("\"ProdName\":\"\xe7\xbb\xbf\xe8\x8c\xb6\""));
    EXPECT_EQ(1u, Files("MobData").size());
    // The packet asks the main window to start its upload run.
    EXPECT_TRUE(PumpUntil([&] {
        for (const HostMessage& m : m_host.m_messages)
            if (m.message == 5033 && m.wParam == 1 && m.lParam == 1013) return true;
        return false;
    }));
    // The other pages learn that the product list changed.
    ASSERT_FALSE(m_main->m_commands.empty());
    EXPECT_EQ(117, m_main->m_commands.back().nCmd);
    EXPECT_EQ(L"保存成功，继续新建货品请点这里！ <我知道了>", CVelPopupTips::GetInstance()->GetText().str());
    // The page now shows a saved simple product.
    EXPECT_FALSE(m_page->GetDlgItem(CProdEditExDlg::IDC_KIND_SIMPLE)->IsWindowVisible());
    EXPECT_EQ(L"简单货品", [&] { CString t; m_page->GetDlgItemText(CProdEditExDlg::IDC_KIND_LABEL, t); return t; }().str());
}

TEST_F(ProdPageSaveTest, RenamingAndSavingAsNewLeavesTwoProducts)
{
    AddProd(L"P1", L"红茶", L"111", L"111");
    Exec(L"UPDATE T_Prod SET SalePrice=5");
    OpenPage();
    const CString p1 = L"P1";
    m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(p1.GetString()), 0, 0);
    EXPECT_EQ(L"P1", m_page->m_strProdID.str());
    Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), L"红茶二号");
    CString question;
    ScriptedAnswers answers;
    answers.Dialog([&question](CDialog* dlg) {
        dlg->GetDlgItemText(CProdSaveQuestionDlg::IDC_TEXT, question);
        dlg->GetDlgItem(CProdSaveQuestionDlg::IDC_AS_NEW)->SendMessage(BM_CLICK, 0, 0);
    });
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
    EXPECT_EQ(L"货品名称由[ 红茶 ]更改为[ 红茶二号 ]，", question.str());
    EXPECT_EQ(2, Rows(L"T_Prod"));
    EXPECT_EQ(L"红茶", Scalar(L"SELECT ProdName FROM T_Prod WHERE ProdID='P1'").str());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdName='红茶二号' AND ProdID<>'P1'"));
    EXPECT_NE(L"P1", m_page->m_strProdID.str());
}

TEST_F(ProdPageSaveTest, AProductSavedAsNewStartsWithoutTheOldOnesStock)
{
    // Saved at once, or refused once (the old product's barcode) and saved
    // after the user typed a new code and an opening stock.
    struct Case {
        const char* name;
        bool refusedFirst;
        double newStock;
    };
    for (const Case& c : {Case{"saved at once", false, 0}, Case{"refused, then typed", true, 5}}) {
        SCOPED_TRACE(c.name);
        Exec(L"DELETE FROM T_Prod");
        Exec(L"DELETE FROM T_ProdStock");
        SetValue(L"ProdCodeRepeat", c.refusedFirst ? L"1" : L"0");
        AddProd(L"P1", L"红茶", L"111", L"111", L"", 30);
        OpenPage();
        const CString p1 = L"P1";
        m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(p1.GetString()), 0, 0);
        ASSERT_EQ(L"30.00", [&] { CString t; Editor()->GetDlgItemText(CProdItemDlg::IDC_CURSTOCK, t); return t; }().str());
        EXPECT_FALSE(Editor()->GetDlgItem(CProdItemDlg::IDC_CURSTOCK)->IsWindowEnabled());
        Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), L"红茶二号");
        ScriptedAnswers answers;
        answers.Dialog([](CDialog* dlg) { dlg->GetDlgItem(CProdSaveQuestionDlg::IDC_AS_NEW)->SendMessage(BM_CLICK, 0, 0); });
        ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
        if (c.refusedFirst) {
            ASSERT_EQ(1, Rows(L"T_Prod"));
            // The editor now holds a new product: no stock of its own yet,
            // and the field takes the opening stock.
            CWnd* stock = Editor()->GetDlgItem(CProdItemDlg::IDC_CURSTOCK);
            EXPECT_EQ(L"0", [&] { CString t; stock->GetWindowText(t); return t; }().str());
            EXPECT_TRUE(stock->IsWindowEnabled());
            EXPECT_FALSE(Editor()->GetDlgItem(CProdItemDlg::IDC_EDIT_STOCK)->IsWindowVisible());
            TypeField(CProdItemDlg::IDC_CODE, L"222");
            TypeField(CProdItemDlg::IDC_CURSTOCK, L"5");
            ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
        }
        ASSERT_EQ(2, Rows(L"T_Prod")) << (vel::product::Notices().empty() ? L"" : LastNotice());
        EXPECT_DOUBLE_EQ(30, Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"));
        EXPECT_DOUBLE_EQ(c.newStock, Num(L"SELECT CurStock FROM T_Prod WHERE ProdName='红茶二号'"));
        // The goods exist once: the new product's opening stock is only what was typed for it.
        EXPECT_DOUBLE_EQ(c.newStock, Num(L"SELECT IFNULL(SUM(Count),0) FROM T_ProdStock WHERE ProdID<>'P1'"));
        m_page->DestroyWindow();
        m_page.reset();
    }
}

TEST_F(ProdPageSaveTest, RenamingAndKeepingTheProductChangesItsName)
{
    AddProd(L"P1", L"红茶", L"111", L"111");
    OpenPage();
    const CString p1 = L"P1";
    m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(p1.GetString()), 0, 0);
    Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), L"红茶二号");
    ScriptedAnswers answers;
    answers.Dialog([](CDialog* dlg) { dlg->GetDlgItem(CProdSaveQuestionDlg::IDC_UPDATE)->SendMessage(BM_CLICK, 0, 0); });
    CVelPopupTips::DestroyInstance();
    CVelToolTips::DestroyInstance();
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
    EXPECT_EQ(1, Rows(L"T_Prod"));
    EXPECT_EQ(L"红茶二号", Scalar(L"SELECT ProdName FROM T_Prod WHERE ProdID='P1'").str());
    // A changed product is confirmed; the pointer to 新建 is for new ones.
    EXPECT_EQ(L"货品资料保存成功！", CVelToolTips::GetInstance()->GetText().str());
    EXPECT_EQ(L"", CVelPopupTips::GetInstance()->GetText().str());
}

} // namespace
