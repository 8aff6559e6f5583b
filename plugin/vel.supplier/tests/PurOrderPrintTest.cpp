// Printing a purchase order: the template items, an order not saved yet, a
// template without its file, the print table, the host's print and preview
// with their log rows, a table that cannot be filled, a template chosen
// from the drop-down, and a saved order printed through the report engine
// into a PDF.
#include "PurOrderEditorFixture.h"

#include "PrintHost.h"
#include "PurEditorKit.h"
#include "VelReport.h"

#include <QDir>

#include <cstdio>

namespace vel::testing {
namespace {

class PurOrderPrintTest : public PurOrderEditorTest {
protected:
    void SetUp() override
    {
        PurOrderEditorTest::SetUp();
        std::filesystem::create_directories(Path("Report"));
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin);
        std::filesystem::copy_file(std::string(bin) + "/Report/采购订单.grf", Path("Report/采购订单.grf"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    int PrintRows() { return CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT COUNT(*) FROM B_PURBILL").getIntField(0, -1); }
    CString Logged()
    {
        return Scalar(L"SELECT group_concat(OperateType||':'||OperateRemark,',') FROM (SELECT * FROM T_Log WHERE "
                      L"FuncName='采购订单' AND OperateType IN ('打印','预览') ORDER BY ID)");
    }
};

TEST_F(PurOrderPrintTest, ASavedOrderPrintsAndPreviewsWithItsTemplate)
{
    Exec(L"INSERT INTO T_RptList(FuncName,RptName,RptTName,RptSetVal) VALUES ('FCGDD01','采购订单(宽)','B_PURBILL','')");
    Dlg& page = OpenOrder();
    EXPECT_EQ(CString(L"采购订单"), page.PrintTemplate());
    EXPECT_EQ(CString(L"采购订单"), CDBAdapter::GetInstance()->GetDefaultReport(L"FCGDD01"));
    ASSERT_NE(nullptr, page.ToolBar().GetDropDown(1001));
    EXPECT_EQ(CString(L"采购订单(宽)"), page.ToolBar().GetDropDown(1001)->strText);
    EXPECT_TRUE(page.ToolBar().GetDropDown(1000)->bChecked);
    EXPECT_EQ(nullptr, page.ToolBar().GetDropDown(1500)) << "the order has no designer items";
    // Not saved yet: nothing filled, nothing printed; the use still counted.
    EXPECT_EQ(0, page.ToolCommand(200));
    EXPECT_EQ(CString(L"请先保存单据！"), ToolTipText());
    EXPECT_EQ(CString(L"020304"), Commands(106).back().text1);
    EXPECT_TRUE(Commands(114).empty());
    EXPECT_EQ(0, PrintRows());

    SaveDraft({Line(L"手机", L"P3", 1, 1000)});
    EXPECT_EQ(1, page.ToolCommand(200));
    ASSERT_EQ(1u, Commands(114).size());
    EXPECT_EQ(CString(L"采购订单"), Commands(114)[0].text1);
    EXPECT_EQ(2, PrintRows());
    EXPECT_EQ(1, page.ToolCommand(201));
    ASSERT_EQ(1u, Commands(115).size());
    EXPECT_EQ(CString(L"020305"), Commands(106).back().text1);
    const CString code = page.BillCode();
    EXPECT_EQ(Logged(), L"打印:单据号：" + code + L",预览:单据号：" + code);
    // The other template: its file missing, refused; once there, stored and previewed at once.
    tagToolBarDropDown pick;
    pick.nItemID = 200;
    pick.nCmdID = 1001;
    pick.strText = L"采购订单(宽)";
    page.SendMessage(CVelToolBar::MSG_COMMAND, 0, reinterpret_cast<LPARAM>(&pick));
    EXPECT_EQ(CString(L"您选择的默认打印模板[采购订单(宽)]不存在，请重新选择打印模板！"), ToolTipText());
    EXPECT_EQ(1u, Commands(115).size());
    std::filesystem::copy_file(Path("Report/采购订单.grf"), Path("Report/采购订单(宽).grf"));
    page.SendMessage(CVelToolBar::MSG_COMMAND, 0, reinterpret_cast<LPARAM>(&pick));
    ASSERT_EQ(2u, Commands(115).size());
    EXPECT_EQ(CString(L"采购订单(宽)"), Commands(115)[1].text1);
    EXPECT_EQ(CString(L"采购订单(宽)"), CDBAdapter::GetInstance()->GetDefaultReport(L"FCGDD01"));
    // The default template's file gone.
    std::filesystem::remove(Path("Report/采购订单(宽).grf"));
    EXPECT_EQ(0, page.ToolCommand(200));
    EXPECT_EQ(CString(L"您选择的默认打印模板[采购订单(宽)]不存在，请重新选择打印模板！"), ToolTipText());
    EXPECT_EQ(1u, Commands(114).size());
    // Without the print right.
    SetValue(L"_ISADMIN", L"0");
    CVelToolTips::DestroyInstance();
    EXPECT_EQ(0, page.ToolCommand(201));
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    EXPECT_EQ(2u, Commands(115).size());
}

TEST_F(PurOrderPrintTest, ATableThatCannotBeFilledPrintsNothingAndSaysSo)
{
    Dlg& page = OpenOrder();
    const CString first = SaveDraft();
    EXPECT_EQ(1, page.ToolCommand(200));
    ASSERT_EQ(1, PrintRows());
    // An order without a printable line: the first order's rows must not print as it.
    SaveDraft();
    Exec(L"DELETE FROM T_PurOrderItem WHERE PurID=" + page.PurID());
    CVelToolTips::DestroyInstance();
    EXPECT_EQ(0, page.ToolCommand(200));
    EXPECT_EQ(CString(L"生成打印数据失败，单据未打印！"), ToolTipText());
    EXPECT_EQ(1u, Commands(114).size());
    // A print table that refuses its rows.
    Reopen(first);
    CPrintDBAdapter::GetInstance()->ExecDML(L"DROP TABLE B_PURBILL");
    CVelToolTips::DestroyInstance();
    EXPECT_EQ(0, page.ToolCommand(201));
    EXPECT_EQ(CString(L"生成打印数据失败，单据未打印！"), ToolTipText());
    EXPECT_TRUE(Commands(115).empty());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='采购订单' AND OperateType='预览'"));
}

TEST_F(PurOrderPrintTest, ASavedOrderPrintsThroughTheReportEngineIntoAPdf)
{
    Dlg& page = OpenOrder();
    SaveDraft({Line(L"手机", L"P3", 1, 1000, 950)});
    ASSERT_EQ(1, page.ToolCommand(200));
    ASSERT_EQ(1u, Commands(114).size());
    const std::string text = PrintedPdfText(L"采购订单", Commands(114)[0].text1, Path("Print"));
    EXPECT_NE(std::string::npos, text.find("手机")) << text;
    EXPECT_NE(std::string::npos, text.find("茶")) << text;
    EXPECT_NE(std::string::npos, text.find("甲供应商")) << text;
    EXPECT_NE(std::string::npos, text.find(page.BillCode().ToUtf8())) << text;
    CPrintHost::DestroyInstance();
}

} // namespace
} // namespace vel::testing
