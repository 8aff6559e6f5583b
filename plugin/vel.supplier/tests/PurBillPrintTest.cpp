// Printing a purchase bill: the template items of the tool bar, a bill not
// saved yet, a template without its file, the print table and the host's
// print, preview and designer commands, a table that cannot be filled, and
// a saved bill printed through the report engine into a PDF.
#include "PurEditorFixture.h"

#include "PrintHost.h"
#include "PurEditorKit.h"
#include "VelReport.h"

#include <QDir>

#include <cstdio>

namespace vel::testing {
namespace {

using namespace vel::purbill;

class PurBillPrintTest : public PurEditorTest {
protected:
    void SetUp() override
    {
        PurEditorTest::SetUp();
        std::filesystem::create_directories(Path("Report"));
        CopyReport("进货单");
    }
    void CopyReport(const char* name)
    {
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin);
        std::filesystem::copy_file(std::string(bin) + "/Report/" + name + ".grf", Path(std::string("Report/") + name + ".grf"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    int PrintRows() { return CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT COUNT(*) FROM B_PURBILL").getIntField(0, -1); }
};

TEST_F(PurBillPrintTest, ThePrintItemsPrintPreviewAndDesignASavedBill)
{
    // A second template: both get drop-down entries.
    Exec(L"INSERT INTO T_RptList(FuncName,RptName,RptTName,RptSetVal) VALUES ('FGYSJHD01','进货单(宽)','B_PURBILL','')");
    CSuppInStockDlg& page = OpenEditor();
    EXPECT_EQ(CString(L"进货单"), page.PrintTemplate());
    EXPECT_EQ(CString(L"进货单"), CDBAdapter::GetInstance()->GetDefaultReport(L"FGYSJHD01")) << "stored as the default";
    for (int cmd : {1000, 1001, 1500, 1501}) EXPECT_NE(nullptr, page.ToolBar().GetDropDown(cmd)) << cmd;
    EXPECT_EQ(CString(L"进货单(宽)"), page.ToolBar().GetDropDown(1001)->strText);
    EXPECT_TRUE(page.ToolBar().GetDropDown(1000)->bChecked);
    // Not saved yet.
    page.ToolCommand(200);
    EXPECT_EQ(CString(L"请先保存单据！"), ToolTipText());
    EXPECT_TRUE(Commands(114).empty());

    SaveSimpleBill();
    const CString code = page.BillCode();
    page.ToolCommand(200);
    ASSERT_EQ(1u, Commands(114).size());
    EXPECT_EQ(CString(L"进货单"), Commands(114)[0].text1);
    EXPECT_EQ(1, PrintRows());
    EXPECT_EQ(CString(L"茶"), CString(CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT ProdName FROM B_PURBILL").getStringField(0, L"")));
    page.ToolCommand(201);
    ASSERT_EQ(1u, Commands(115).size());
    EXPECT_EQ(Scalar(L"SELECT group_concat(OperateType||':'||OperateRemark,',') FROM (SELECT * FROM T_Log WHERE "
                     L"FuncName='记进货' AND OperateType IN ('打印','预览') ORDER BY ID)"),
              L"打印:单据号：" + code + L",预览:单据号：" + code);
    // Picking the other template: missing file refused; once there, stored and previewed.
    tagToolBarDropDown pick;
    pick.nItemID = 200;
    pick.nCmdID = 1001;
    pick.strText = L"进货单(宽)";
    page.SendMessage(CVelToolBar::MSG_COMMAND, 0, reinterpret_cast<LPARAM>(&pick));
    EXPECT_EQ(CString(L"您选择的默认打印模板[进货单(宽)]不存在，请重新选择打印模板！"), ToolTipText());
    EXPECT_EQ(1u, Commands(115).size());
    std::filesystem::copy_file(Path("Report/进货单.grf"), Path("Report/进货单(宽).grf"));
    page.SendMessage(CVelToolBar::MSG_COMMAND, 0, reinterpret_cast<LPARAM>(&pick));
    ASSERT_EQ(2u, Commands(115).size());
    EXPECT_EQ(CString(L"进货单(宽)"), Commands(115)[1].text1);
    EXPECT_EQ(CString(L"进货单(宽)"), CDBAdapter::GetInstance()->GetDefaultReport(L"FGYSJHD01"));
    // The designer with the template picked for it.
    pick.nItemID = 202;
    pick.nCmdID = 1500;
    pick.strText = L"进货单";
    page.SendMessage(CVelToolBar::MSG_COMMAND, 0, reinterpret_cast<LPARAM>(&pick));
    ASSERT_EQ(1u, Commands(113).size());
    EXPECT_EQ(CString(L"进货单"), Commands(113)[0].text1);
    EXPECT_EQ(CString(L"进货单(宽)"), page.PrintTemplate()) << "the print template stays until the editor opens again";
    // A default template whose file is gone.
    std::filesystem::remove(Path("Report/进货单(宽).grf"));
    page.ToolCommand(200);
    EXPECT_EQ(CString(L"您选择的默认打印模板[进货单(宽)]不存在，请重新选择打印模板！"), ToolTipText());
    EXPECT_EQ(1u, Commands(114).size());
}

TEST_F(PurBillPrintTest, ATableThatCannotBeFilledPrintsNothing)
{
    CSuppInStockDlg& page = OpenEditor();
    const CString first = SaveSimpleBill();
    page.ToolCommand(200);
    ASSERT_EQ(1u, Commands(114).size());
    ASSERT_EQ(1, PrintRows());
    // A second bill without a printable line: the first bill's rows must not print as it.
    SaveSimpleBill();
    Exec(L"DELETE FROM T_PurchaseList WHERE PurID=" + page.PurID());
    page.ToolCommand(200);
    EXPECT_EQ(CString(L"生成打印数据失败，单据未打印！"), ToolTipText());
    EXPECT_EQ(1u, Commands(114).size());
    // A print table that refuses its rows.
    page.OnHostCommand(101, 0, 0, 0, reinterpret_cast<INT_PTR>(first.GetString()));
    CPrintDBAdapter::GetInstance()->ExecDML(L"DROP TABLE B_PURBILL");
    CVelToolTips::DestroyInstance();
    page.ToolCommand(201);
    EXPECT_EQ(CString(L"生成打印数据失败，单据未打印！"), ToolTipText());
    EXPECT_TRUE(Commands(115).empty());
}

TEST_F(PurBillPrintTest, ASavedBillPrintsThroughTheReportEngineIntoAPdf)
{
    CSuppInStockDlg& page = OpenEditor();
    ChooseSupplier(L"甲供应商");
    SendLine(-1, Line(L"茶", L"P1", 4, 10));
    SendLine(-1, Line(L"手机", L"P3", 1, 1000, 950, L"", L"个", 1, L"SN-9", L"9"));
    Save();
    ASSERT_NE(CString(L"0"), page.PurID());
    page.ToolCommand(200);
    ASSERT_EQ(1u, Commands(114).size());
    const std::string text = PrintedPdfText(L"进货单", Commands(114)[0].text1, Path("Print"));
    EXPECT_NE(std::string::npos, text.find("手机")) << text;
    EXPECT_NE(std::string::npos, text.find("茶")) << text;
    EXPECT_NE(std::string::npos, text.find("甲供应商")) << text;
    EXPECT_NE(std::string::npos, text.find(page.BillCode().ToUtf8())) << text;
    CPrintHost::DestroyInstance();
}

} // namespace
} // namespace vel::testing
