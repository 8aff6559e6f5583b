// The sale-line import from spreadsheet files and the bill's other
// information dialog.
#include "SaleEntryFixture.h"

#include "OleAuto.h"
#include "ProcessRecorder.h"
#include "SpreadsheetFile.h"
#include "TypedSheetRows.h"
#include "salebill/SaleBillImportDlg.h"
#include "salebill/SaleBillOthInfoDlg.h"

#include <filesystem>

namespace vel::testing {
namespace {

using Rows = std::vector<std::vector<std::wstring>>;

// A workbook as a user saves it: number texts become number cells.
void WriteSheet(const std::string& path, const Rows& rows)
{
    vel::office::Book book;
    book.sheets.push_back({L"Sheet1", {}});
    PutTypedRows(book, 1, rows);
    std::string error;
    // The format follows the ending of the file name, so this one helper writes both .xlsx and
    // .xls.
    ASSERT_TRUE(vel::office::WriteBook(path, book, vel::office::FormatForName(path), &error)) << error;
}

// The titles of a shop without attribute names, in the order FullHeader gives for an empty SKUVAL.
// Once a test sets SKUVAL, a file with this header no longer matches.
const std::vector<std::wstring> kHeader = {L"货品条码", L"货品名称", L"单位", L"数量", L"价格"};

// The dialogs get m_bill as their parent and hand it the lines they accept. It records them, so a
// test can check what reaches a bill without opening a sale window.
class ImportTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        // Which spreadsheet programs count as installed outlives a single dialog and is changed by
        // a test below, so it is reset both here and in TearDown.
        vel::office::ResetPrograms();
        // A purchase price unlike any sale price, so that a base price taken from it shows.
        Exec(L"UPDATE T_Prod SET InPrice=60 WHERE ProdID='P1'");
        ASSERT_TRUE(m_bill.CreateEx(0, nullptr, L"bill", WS_POPUP | WS_VISIBLE, 10, 10, 600, 400, nullptr, nullptr));
    }
    void TearDown() override
    {
        vel::office::ResetPrograms();
        // The handle is null when SetUp failed before the window was made.
        if (m_bill.m_hWnd) m_bill.DestroyWindow();
        SaleEntryTest::TearDown();
    }
    // Runs the dialog: the path typed and "确定" clicked; the dialog's result.
    // A dialog that should stay open is closed by the test afterwards.
    INT_PTR RunImport(const std::string& path, bool closes, const char* picture = nullptr)
    {
        CSaleBillImportDlg dlg(&m_bill);
        // Queued before DoModal, which runs it while the dialog is up.
        m_answers->Dialog([&](CDialog*) {
            HWND edit = dlg.FileEdit().m_hWnd;
            ::SetFocus(edit);
            TypeText(edit, CString(path).GetString());
            if (picture) Picture(dlg.m_hWnd, picture);
            Click(dlg.GetDlgItem(CSaleBillImportDlg::IDC_OK)->m_hWnd);
            // A refused import keeps the dialog open, so the modal loop has to be ended here;
            // DoModal then gives the IDCANCEL that the tests compare. With closes true the dialog
            // must end itself.
            if (!closes) {
                EXPECT_TRUE(dlg.IsWindowVisible());
                dlg.EndDialog(IDCANCEL);
            }
        });
        return dlg.DoModal();
    }
    // Gives an empty text when no box was shown, so a missing message fails the comparison and
    // back() is not called on an empty list.
    CString LastMessage() const
    {
        return m_answers->MessageTexts().empty() ? CString() : m_answers->MessageTexts().back();
    }
    // Its lines add up over several RunImport calls in one test.
    CBillRecorder m_bill;
};

// A sheet whose titles stand below empty rows: every line below them is read.
TEST_F(ImportTest, TitlesBelowEmptyRowsLoseNoLine)
{
    const std::string path = Path("lower.xlsx");
    // Two empty rows put the titles in row 3 and the lines in rows 4 to 6. The counts 1, 2 and 3
    // differ, so a lost or swapped line can be told from the rest.
    WriteSheet(path, {{}, {}, kHeader, {L"LC01", L"绿茶", L"", L"1", L""}, {L"HC01", L"红茶", L"", L"2", L""},
                      {L"LC01", L"绿茶", L"", L"3", L""}});
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDOK, RunImport(path, true));
    ASSERT_EQ(3u, m_bill.lines.size());
    EXPECT_EQ(CString(L"1"), S(m_bill.lines[0], "SaleShowCount"));
    EXPECT_EQ(CString(L"2"), S(m_bill.lines[1], "SaleShowCount"));
    EXPECT_EQ(CString(L"3"), S(m_bill.lines[2], "SaleShowCount"));
}

TEST_F(ImportTest, CountsAndPricesThatAreNoNumbersAreRefusedWithTheirReason)
{
    const std::string path = Path("numbers.xlsx");
    // The C number functions accept inf and nan and read 1,5 as 1, so a plain conversion would
    // take all three bad rows. The titles are row 1 of the file, which makes the first bad line
    // row 2 in the message.
    WriteSheet(path, {kHeader,
                      {L"LC01", L"绿茶", L"", L"inf", L""},
                      {L"LC01", L"绿茶", L"", L"1,5", L""},
                      {L"LC01", L"绿茶", L"", L"2", L"nan"},
                      {L"LC01", L"绿茶", L"", L"-1", L""}});
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDOK, RunImport(path, true));
    EXPECT_EQ(CString(L"您共导入4条销售记录,其中：1条有效,3条无效（无效原因可能是：名称为空或名、条码、单位不匹配等）！"
                      L"\r\n第2行：数量[inf]不是有效的数字\r\n第3行：数量[1,5]不是有效的数字"
                      L"\r\n第4行：价格[nan]不是有效的数字"),
              LastMessage());
    ASSERT_EQ(1u, m_bill.lines.size());
    EXPECT_EQ(CString(L"-1"), S(m_bill.lines[0], "SaleShowCount")) << "a return row stays";
}

TEST_F(ImportTest, ThreeGoodRowsAndOneBadReachTheBill)
{
    const std::string path = Path("lines.xlsx");
    // The rows name their product in different ways: by code and name, by code alone, by name
    // alone, and with a code and name that do not exist.
    WriteSheet(path, {kHeader,
                      {L"LC01", L"绿茶", L"箱", L"2", L""},
                      {L"HC01", L"", L"", L"3", L"45"},
                      {L"", L"绿茶", L"", L"1", L""},
                      {L"XX9", L"不存在的茶", L"", L"1", L"10"}});
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDOK, RunImport(path, true, "sale_import.png"));
    EXPECT_EQ(CString(L"您共导入4条销售记录,其中：3条有效,1条无效（无效原因可能是：名称为空或名、条码、单位不匹配等）！"),
              LastMessage());
    ASSERT_EQ(3u, m_bill.lines.size());
    const struct {
        // First line: 2 boxes * 12 = 24 pieces, and the amount is 2 * 1100 = 2200.00; worked from
        // the rounded piece price it would be 24 * 91.67 = 2200.08. Second line: 45 / 50 = 90
        // percent and 3 * 45 = 135.00.
        const wchar_t *name, *unit, *showUnit, *coef, *count, *showCount, *price, *showPrice, *disc, *rate, *amount;
    } expected[] = {
        // 2 boxes of 12: the base price is the box price over 12, not the purchase price.
        {L"绿茶", L"个", L"箱", L"12.000", L"24.00", L"2", L"91.67", L"1100.00", L"1100.00", L"100.00", L"2200.00"},
        // Found by its code alone; the file's price is a discount.
        {L"红茶", L"个", L"个", L"1", L"3", L"3", L"50.00", L"50.00", L"45.00", L"90.00", L"135.00"},
        // No price: the product's price at 100 percent.
        {L"绿茶", L"个", L"个", L"1", L"1", L"1", L"100.00", L"100.00", L"100.00", L"100.00", L"100.00"},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Json::Value& l = m_bill.lines[i];
        const auto& e = expected[i];
        EXPECT_EQ(CString(e.name), S(l, "SaleContent")) << i;
        EXPECT_EQ(CString(e.unit), S(l, "SaleUnit")) << i;
        EXPECT_EQ(CString(e.showUnit), S(l, "SaleShowUnit")) << i;
        EXPECT_EQ(CString(e.coef), S(l, "Coffient")) << i;
        EXPECT_EQ(CString(e.count), S(l, "SaleCount")) << i;
        EXPECT_EQ(CString(e.showCount), S(l, "SaleShowCount")) << i;
        EXPECT_EQ(CString(e.price), S(l, "SalePrice")) << i;
        EXPECT_EQ(CString(e.showPrice), S(l, "SaleShowPrice")) << i;
        EXPECT_EQ(CString(e.disc), S(l, "SaleDiscountPrice")) << i;
        EXPECT_EQ(CString(e.rate), S(l, "SaleDiscountRate")) << i;
        EXPECT_EQ(CString(e.amount), S(l, "SaleAmount")) << i;
    }
    EXPECT_EQ(CString(L"P1"), S(m_bill.lines[0], "ProdID"));
    EXPECT_EQ(CString(L"LC01"), S(m_bill.lines[0], "SaleProperty"));
    EXPECT_EQ(CString(L"0"), S(m_bill.lines[0], "SNOFlag"));
    EXPECT_EQ(0, vel::office::LiveApplications()) << "the spreadsheet program was not ended";
}

TEST_F(ImportTest, OlderFilesAndSpreadsheetProgramsTable)
{
    // An .xls through WPS alone: every row good, the single-mark summary.
    const std::string xls = Path("lines.xls");
    WriteSheet(xls, {kHeader, {L"HC01", L"红茶", L"个", L"2", L"50"}});
    vel::office::SetProgramInstalled(L"Excel", false);
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDOK, RunImport(xls, true));
    // With no refused row the message has its short form, without the counts of good and bad rows.
    EXPECT_EQ(CString(L"您共成功导入1条销售记录！"), LastMessage());
    ASSERT_EQ(1u, m_bill.lines.size());
    EXPECT_EQ(CString(L"100.00"), S(m_bill.lines[0], "SaleAmount"));

    // No program at all: the message and the download page; the dialog stays.
    vel::office::SetProgramInstalled(L"ET", false);
    // Has to exist before the import starts, so that the page the dialog opens is recorded.
    ProcessRecorder processes;
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDCANCEL, RunImport(xls, false));
    EXPECT_EQ(CString(L"无法使用WPS表格，请下载WPS并安装在 D 盘再试！"), LastMessage());
    ASSERT_EQ(1u, processes.OpenedTargets().size());
    // find gives 0 only when the target begins with this text.
    EXPECT_EQ(0u, processes.OpenedTargets()[0].find("https://"));
    // Still the one line of the first import; the failed one added nothing.
    EXPECT_EQ(1u, m_bill.lines.size());
}

// Each file is turned away for another cause: its titles, an empty path, a path to no file. The
// first is told by a tip and the other two by message boxes, so just those two need a queued
// answer.
TEST_F(ImportTest, RefusedFilesSendNothing)
{
    // A file of an older template without the attribute column the shop now has.
    SetValue(L"SKUVAL", L"颜色");
    const std::string old = Path("old.xlsx");
    WriteSheet(old, {kHeader, {L"LC01", L"绿茶", L"个", L"1", L"100"}});
    EXPECT_EQ(IDCANCEL, RunImport(old, false));
    EXPECT_EQ(CString(L"您选择的单据导入文件和模板文件不一致，请下载导入模板文件！"), ToolTipText());
    // Empty and missing paths.
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDCANCEL, RunImport("", false));
    EXPECT_EQ(CString(L"请选择需要导入的数据文件！"), LastMessage());
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDCANCEL, RunImport(Path("none.xlsx"), false));
    EXPECT_EQ(CString(L"不能打开销售单导入模板，\r\n 请确认该文件是否存在？"), LastMessage());
    EXPECT_TRUE(m_bill.lines.empty());
    EXPECT_EQ(0, vel::office::LiveApplications());
}

TEST_F(ImportTest, RowsWithAttributesAndTheirFailures)
{
    SetValue(L"SKUVAL", L"颜色|尺码");
    // SKUVAL holds the attribute names parted by |, and they go between the product name and the
    // unit.
    EXPECT_EQ(CString(L"货品条码|货品名称|颜色|尺码|单位|数量|价格"), CSaleBillImportDlg::FullHeader());
    SetValue(L"SKUVAL", L"");
    // An empty SKUVAL must not leave an empty column between name and unit.
    EXPECT_EQ(CString(L"货品条码|货品名称|单位|数量|价格"), CSaleBillImportDlg::FullHeader());
    // A blank row is refused without a reason, an unknown product and an unknown unit each get
    // theirs, and a code with spaces round it is found even without a name.
    const struct {
        const wchar_t *code, *name, *unit;
        bool ok;
        const wchar_t* error;
    } cases[] = {
        {L"", L"", L"", false, L""},
        {L"ZZ", L"无此货", L"", false, L"改名称[ZZ 无此货 ]不存在,请先添加到货品资料中！"},
        {L"LC01", L"绿茶", L"桶", false, L"货品[绿茶]的单位[桶]不存在！"},
        {L" LC01 ", L"", L"个", true, L""},
    };
    for (const auto& c : cases) {
        Json::Value line;
        // MakeLine has to overwrite the error in each case, on success too; otherwise this text
        // would show up in the comparison.
        CString error = L"stale";
        EXPECT_EQ(c.ok, CSaleBillImportDlg::MakeLine(c.code, c.name, L"", c.unit, L"1", L"", line, error)) << c.error;
        EXPECT_EQ(CString(c.error), error);
    }
}

TEST_F(ImportTest, TemplateFollowsTheAttributeNames)
{
    SetValue(L"SKUVAL", L"颜色");
    const std::string target = Path("out/销售单导入模板.xls");
    std::filesystem::create_directories(Path("out"));
    struct Case {
        bool folder;
        const wchar_t* message; // empty: saved and opened
    } cases[] = {{false, L"不能打开销售单导入模板，请确认指定是否存在？"}, {true, L""}};
    // The order of the cases matters: the second creates the template folder, which would still be
    // there if the case without it came later.
    for (const Case& c : cases) {
        if (c.folder) std::filesystem::create_directories(Path("ImportTemplate"));
        ProcessRecorder processes;
        CSaleBillImportDlg dlg(&m_bill);
        // Without the folder the writer reports its failure, then the copy fails.
        if (*c.message) m_answers->MessageBox(IDOK).ShowMessageBox(1);
        m_answers->Dialog([&](CDialog*) {
            // The answer for the file chooser is queued before the click that opens it.
            m_answers->File(CString(target).GetString());
            Click(dlg.GetDlgItem(CSaleBillImportDlg::IDC_TEMPLATE)->m_hWnd);
            if (!c.folder) EXPECT_EQ(CString(L"单据导入模板文件不存在！"), ToolTipText());
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        if (*c.message) {
            EXPECT_EQ(CString(c.message), LastMessage());
            EXPECT_TRUE(processes.OpenedTargets().empty());
            continue;
        }
        ASSERT_EQ(1u, processes.OpenedTargets().size());
        vel::office::Book book;
        ASSERT_TRUE(vel::office::ReadBook(target, book));
        std::vector<std::wstring> titles;
        // Rows and columns count from 1, and At gives null past the last title, which ends the
        // loop.
        for (long col = 1; book.sheets[0].At(1, col); ++col) titles.push_back(book.sheets[0].At(1, col)->text);
        // The attribute name in third place shows that the saved file was made from the present
        // SKUVAL.
        EXPECT_EQ((std::vector<std::wstring>{L"货品条码", L"货品名称", L"颜色", L"单位", L"数量", L"价格"}), titles);
    }
}

TEST_F(ImportTest, OtherInformationIsSavedOnlyByItsButton)
{
    // The same edit is made twice, left once by the save button and once by cancel, so the results
    // differ through the button alone.
    for (bool save : {true, false}) {
        CSaleBillOthInfoDlg dlg(&m_bill);
        // The members carry the values both ways: they fill the edits when the dialog opens and
        // take the new text on save.
        dlg.m_strPayType = L"月结";
        dlg.m_strLogistics = L"顺风";
        m_answers->Dialog([&](CDialog*) {
            EXPECT_EQ(CString(L"月结"), dlg.PayEdit().GetWindowStr());
            EXPECT_EQ(CString(L"顺风"), dlg.LogisticsEdit().GetWindowStr());
            HWND e = dlg.LogisticsEdit().m_hWnd;
            ::SetFocus(e);
            ::SendMessage(e, EM_SETSEL, 0, -1);
            TypeText(e, L"快运");
            if (save) {
                Picture(dlg.m_hWnd, "sale_other_info.png");
                Click(dlg.GetDlgItem(CSaleBillOthInfoDlg::IDC_SAVE)->m_hWnd);
            } else {
                dlg.EndDialog(IDCANCEL);
            }
        });
        EXPECT_EQ(save ? IDOK : IDCANCEL, dlg.DoModal());
        // Not edited, so it keeps its value either way.
        EXPECT_EQ(CString(L"月结"), dlg.m_strPayType);
        EXPECT_EQ(CString(save ? L"快运" : L"顺风"), dlg.m_strLogistics);
    }
}

} // namespace
} // namespace vel::testing
