// Purchase lines imported from spreadsheet files: the template written from
// the dialog's link, rows in the base and a second unit, refused rows with
// their log lines, wrong headers, older files and the spreadsheet programs.
#include "PurLineFixture.h"

#include "OleAuto.h"
#include "ProcessRecorder.h"
#include "SpreadsheetFile.h"
#include "SuperLog.h"
#include "TypedSheetRows.h"
#include "purbill/SubBillImportDlg.h"

#include <filesystem>

namespace vel::testing {
namespace {

using Rows = std::vector<std::vector<std::wstring>>;

// Rows below the header of a workbook, saved as a user saves it: number
// texts become number cells.
void AppendRows(vel::office::Book& book, const Rows& rows)
{
    // Row keys count from 1, so an empty sheet leaves last at 0 and the first rows land in row 1.
    // After a header in row 1 the next call starts at row 2. The row numbers in the expected
    // messages rest on this.
    long last = 0;
    for (const auto& [at, cell] : book.sheets[0].cells) last = std::max(last, at.first);
    PutTypedRows(book, last + 1, rows);
}

// The format follows the file name, so .xls and .xlsx give different kinds of workbook. A failed
// ASSERT returns from this helper only: the test is marked as failed, but its body runs on.
void WriteSheet(const std::string& path, const std::vector<std::wstring>& header, const Rows& rows)
{
    vel::office::Book book;
    book.sheets.push_back({L"Sheet1", {}});
    // The header goes through its own call first because each call appends below the last used
    // row.
    AppendRows(book, {header});
    AppendRows(book, rows);
    std::string error;
    ASSERT_TRUE(vel::office::WriteBook(path, book, vel::office::FormatForName(path), &error)) << error;
}

class PurImportTest : public PurLineTest {
protected:
    void SetUp() override
    {
        PurLineTest::SetUp();
        // Which programs count as installed is state outside the fixture. It is reset before and
        // after each test, or a test that removes Excel would change how the next one reads its
        // files.
        vel::office::ResetPrograms();
        ASSERT_TRUE(m_bill.CreateEx(0, nullptr, L"bill", WS_POPUP | WS_VISIBLE, 10, 10, 600, 400, nullptr, nullptr));
    }
    void TearDown() override
    {
        vel::office::ResetPrograms();
        // TearDown also runs when SetUp stopped at a failed ASSERT, so the window may never have
        // been created.
        if (m_bill.m_hWnd) m_bill.DestroyWindow();
        PurLineTest::TearDown();
    }
    // Runs the dialog: the file chosen with "浏览" and "确定" clicked; the
    // dialog's result. A dialog that should stay open is closed afterwards.
    INT_PTR RunImport(const std::string& path, bool closes, const char* picture = nullptr)
    {
        CSubBillImportDlg dlg(&m_bill);
        // DoModal does not return until the dialog ends, so everything done inside the dialog is
        // handed over beforehand and runs while it is open. The captured references hold because
        // DoModal returns before this function does.
        m_answers->Dialog([&](CDialog*) {
            if (!path.empty()) {
                // The answer to the file dialog must be in place before the click, since the click
                // is what opens that dialog.
                m_answers->File(CString(path).GetString());
                Click(dlg.GetDlgItem(CSubBillImportDlg::IDC_BROWSE)->m_hWnd);
                EXPECT_EQ(CString(path), dlg.FileEdit().GetWindowStr());
            }
            if (picture) Picture(dlg.m_hWnd, picture);
            Click(dlg.GetDlgItem(CSubBillImportDlg::IDC_OK)->m_hWnd);
            // A dialog that stays open has to be ended here, or DoModal would never return. The
            // caller then gets IDCANCEL from this helper, not from the import.
            if (!closes) {
                EXPECT_TRUE(dlg.IsWindowVisible());
                dlg.EndDialog(IDCANCEL);
            }
        });
        return dlg.DoModal();
    }
    // Messages add up over a test, so the last one belongs to the latest import that showed a
    // message box. The check for an empty list is needed because back() is undefined on one.
    CString LastMessage() const
    {
        return m_answers->MessageTexts().empty() ? CString() : m_answers->MessageTexts().back();
    }
    CPurLineOwner m_bill;
};

TEST_F(PurImportTest, ATemplateSheetInTwoUnitsWithRefusedRows)
{
    // The template, as the link writes it and the user saves it.
    const std::string tpl = Path("tpl.xls");
    // The recorder has to exist before the template is written, because opening the saved file is
    // part of that same step.
    ProcessRecorder processes;
    CSubBillImportDlg link(&m_bill);
    m_answers->Dialog([&](CDialog*) {
        m_answers->File(CString(tpl).GetString());
        link.OnDownloadTemplate();
        link.EndDialog(IDCANCEL);
    });
    link.DoModal();
    EXPECT_EQ(CString(L"单据导入模板文件不存在！"), ToolTipText()) << "a program folder without its template folder";
    ASSERT_TRUE(std::filesystem::exists(tpl)) << "the template is written all the same";
    ASSERT_EQ(1u, processes.OpenedTargets().size()) << "the saved template is opened";
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(tpl, book));
    // The header is row 1, so these are rows 2 to 8. The unknown unit is row 5, the unknown
    // product row 6 and the blank line row 7. The blank line still counts as a record, which gives
    // 7 imported, 4 valid and 3 refused.
    AppendRows(book, {{L"A01", L"茶", L"", L"3", L""},
                      {L"", L"茶", L"箱", L"2", L"100"},
                      {L"C01", L"手机", L"个", L"1", L"800"},
                      {L"A01", L"茶", L"桶", L"1", L""},
                      {L"Z9", L"无此货", L"", L"1", L"5"},
                      {},
                      {L"A01", L"", L"", L"-2", L"9"}});
    std::string error;
    ASSERT_TRUE(vel::office::WriteBook(tpl, book, vel::office::FormatForName(tpl), &error)) << error;

    // The summary appears in a modal message box during the import, so its answer is queued before
    // the run.
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDOK, RunImport(tpl, true, "pur_import.png"));
    EXPECT_EQ(CString(L"您共导入7条进货记录,其中：4条有效,3条无效（无效原因可能是：名称为空或名、条码、单位不匹配等）！"),
              LastMessage());
    ASSERT_EQ(4u, m_bill.lines.size());
    const struct {
        const wchar_t *name, *unit, *showUnit, *coef, *count, *showCount, *price, *showPrice, *rate, *disc, *amount, *flag;
    } expected[] = {
        // No price: the purchase price at 100 percent.
        {L"茶", L"个", L"个", L"1", L"3", L"3", L"10.00", L"10.00", L"100.00", L"10.00", L"30.00", L"1"},
        // Two boxes of 12 at 100 against the box's 120.
        {L"茶", L"个", L"箱", L"12.000", L"24.00", L"2", L"8.33", L"120", L"83.33", L"100.00", L"200.00", L"1"},
        {L"手机", L"个", L"个", L"1", L"1", L"1", L"900.00", L"900.00", L"88.89", L"800.00", L"800.00", L"9"},
        // A return row by its code alone.
        {L"茶", L"个", L"个", L"1", L"-2", L"-2", L"10.00", L"10.00", L"90.00", L"9.00", L"-18.00", L"1"},
    };
    // In the box row, 2 boxes of 12 make 24 pieces, 100 / 12 gives 8.33 a piece and 100 / 120
    // gives the rate of 83.33. The amount is 2 x 100 = 200.00, not 24 x 8.33 = 199.92, so it must
    // not be built from the rounded piece price. The phone's rate is 800 / 900 = 88.89, and the
    // return row gives -2 x 9 = -18.00.
    for (size_t i = 0; i < 4; ++i) {
        const vel::purline::PurBillLine& l = m_bill.lines[i];
        const auto& e = expected[i];
        EXPECT_EQ(CString(e.name) + L"|" + e.unit + L"|" + e.showUnit + L"|" + e.coef + L"|" + e.count + L"|" + e.showCount +
                      L"|" + e.price + L"|" + e.showPrice + L"|" + e.rate + L"|" + e.disc + L"|" + e.amount + L"|" + e.flag,
                  l.content + L"|" + l.unit + L"|" + l.showUnit + L"|" + l.coefficient + L"|" + l.count + L"|" + l.showCount +
                      L"|" + l.price + L"|" + l.showPrice + L"|" + l.discountRate + L"|" + l.discountPrice + L"|" +
                      l.amount + L"|" + l.snoFlag)
            << i;
    }
    EXPECT_EQ(CString(L"P1|A01"), m_bill.lines[0].prodID + L"|" + m_bill.lines[0].property);
    EXPECT_EQ(0, vel::office::LiveApplications()) << "the spreadsheet program was not ended";
    // The log is written out first so that the text read back holds the lines of this import.
    CSuperLog::WriteLogToFile();
    const std::wstring log = LogText();
    EXPECT_NE(std::wstring::npos, log.find(L"导入单据失败 第5行，货品[茶]的单位[桶]不存在！"));
    // The brackets hold code, name and attribute values parted by blanks. With no attributes a
    // blank is left at the end.
    EXPECT_NE(std::wstring::npos, log.find(L"导入单据失败 第6行，改名称[Z9 无此货 ]不存在,请先添加到货品资料中！"));
    EXPECT_NE(std::wstring::npos, log.find(L"导入单据失败 第7行，"));
}

TEST_F(PurImportTest, OnlyFiniteCountsAndPricesInTheColumnsRangeAreImported)
{
    const std::vector<std::wstring> plain = {L"货品条码", L"货品名称", L"单位", L"数量", L"价格"};
    const std::string path = Path("numbers.xls");
    // A count may be negative, which makes a return row, but a price may not. Blanks around a
    // number are accepted, while a comma inside it is refused.
    WriteSheet(path, plain,
               {{L"A01", L"茶", L"个", L"abc", L"10"},
                {L"A01", L"茶", L"个", L"inf", L"10"},
                {L"A01", L"茶", L"个", L"nan", L"10"},
                {L"A01", L"茶", L"个", L"1,5", L"10"},
                {L"A01", L"茶", L"个", L"2", L"-inf"},
                {L"A01", L"茶", L"个", L"2", L"-5"},
                {L"A01", L"茶", L"个", L"1000000000", L"10"},
                {L"A01", L"茶", L"个", L" 1.5 ", L"10"},
                {L"A01", L"茶", L"个", L"-2", L"9"}});
    m_answers->ShowMessageBox(1);
    // Refused rows don't stop the others: the dialog still closes with IDOK and the two good rows
    // arrive. The message names the first five bad numbers and ends in an ellipsis, so rows 7 and
    // 8 are looked up in the log below. Refusals over a unit or a name add no such lines, as the
    // first test's message shows.
    EXPECT_EQ(IDOK, RunImport(path, true));
    // Row 2 is the first line below the titles.
    EXPECT_EQ(CString(L"您共导入9条进货记录,其中：2条有效,7条无效（无效原因可能是：名称为空或名、条码、单位不匹配等）！"
                      L"\r\n第2行：数量[abc]不是有效的数字\r\n第3行：数量[inf]不是有效的数字"
                      L"\r\n第4行：数量[nan]不是有效的数字\r\n第5行：数量[1,5]不是有效的数字"
                      L"\r\n第6行：价格[-inf]不是有效的数字\r\n……"),
              LastMessage());
    ASSERT_EQ(2u, m_bill.lines.size());
    // " 1.5 " is trimmed to 1.5, and 1.5 x 10 gives 15.00.
    EXPECT_EQ(CString(L"1.5|15.00"), m_bill.lines[0].showCount + L"|" + m_bill.lines[0].amount);
    EXPECT_EQ(CString(L"-2|-18.00"), m_bill.lines[1].showCount + L"|" + m_bill.lines[1].amount) << "a return row stays";
    CSuperLog::WriteLogToFile();
    const std::wstring log = LogText();
    EXPECT_NE(std::wstring::npos, log.find(L"导入单据失败 第7行，价格[-5]超出范围"));
    EXPECT_NE(std::wstring::npos, log.find(L"导入单据失败 第8行，数量[1000000000]超出范围"));

    // The line conversion itself takes no such number either.
    CSubBillImportDlg dlg(&m_bill);
    // The C library's own number parsing would take several of these: inf and nan as such, 1e999
    // as an overflow to infinity and 0x10 as hexadecimal 16.
    for (const wchar_t* count : {L"inf", L"nan", L"1e999", L"abc", L"0x10"}) {
        // The line and the error text are new for each count, so a text left by the previous case
        // cannot satisfy the check.
        vel::purline::PurBillLine line;
        CString error;
        EXPECT_FALSE(dlg.RowToLine(L"A01", L"茶", L"", L"个", count, L"10", line, error)) << CString(count).ToUtf8();
        EXPECT_FALSE(error.IsEmpty());
    }
}

TEST_F(PurImportTest, RefusedFilesOlderFilesAndTheSpreadsheetPrograms)
{
    // An old file without the attribute column the shop now has.
    SetValue(L"SKUVAL", L"颜色");
    const std::vector<std::wstring> plain = {L"货品条码", L"货品名称", L"单位", L"数量", L"价格"};
    const std::string old = Path("old.xlsx");
    WriteSheet(old, plain, {{L"A01", L"茶", L"个", L"1", L"10"}});
    // A header that doesn't match closes the dialog with IDOK all the same. The refusal is a
    // tooltip, so no message box answer is queued.
    EXPECT_EQ(IDOK, RunImport(old, true));
    EXPECT_EQ(CString(L"您选择的单据导入文件和模板文件不一致，请下载导入模板文件！"), ToolTipText());
    EXPECT_TRUE(m_bill.lines.empty()) << "refused before any row";
    // Without attributes the five plain columns match again. Otherwise the imports below would be
    // refused for their header as well.
    SetValue(L"SKUVAL", L"");

    m_answers->ShowMessageBox(1);
    // With no file chosen the dialog warns and stays open, and the IDCANCEL comes from RunImport
    // ending it.
    EXPECT_EQ(IDCANCEL, RunImport("", false));
    EXPECT_EQ(CString(L"请选择需要导入的数据文件！"), LastMessage());

    // An .xlsx through Excel, an .xls through WPS when Excel is missing.
    const std::string xlsx = Path("lines.xlsx"), xls = Path("lines.xls");
    WriteSheet(xlsx, plain, {{L"A01", L"茶", L"个", L"2", L"10"}});
    WriteSheet(xls, plain, {{L"C01", L"手机", L"", L"1", L""}});
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDOK, RunImport(xlsx, true));
    // The two success texts differ only in their closing marks, two after the Excel import and one
    // after the WPS import, so they are compared in full.
    EXPECT_EQ(CString(L"您共成功导入1条进货记录！！"), LastMessage());
    vel::office::SetProgramInstalled(L"Excel", false);
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDOK, RunImport(xls, true));
    EXPECT_EQ(CString(L"您共成功导入1条进货记录！"), LastMessage());
    // Lines collect in the same bill over all imports of this test, and the refused ones added
    // none. The phone is therefore at index 1, at its purchase price of 900.00 because its price
    // cell is empty.
    ASSERT_EQ(2u, m_bill.lines.size());
    EXPECT_EQ(CString(L"手机|900.00"), m_bill.lines[1].content + L"|" + m_bill.lines[1].amount);

    // No program at all: the message and the download page.
    vel::office::SetProgramInstalled(L"ET", false);
    ProcessRecorder processes;
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDOK, RunImport(xls, true));
    EXPECT_EQ(CString(L"无法使用WPS表格，请下载WPS并安装在 D 盘再试！"), LastMessage());
    ASSERT_EQ(1u, processes.OpenedTargets().size());
    EXPECT_EQ(0u, processes.OpenedTargets()[0].find("https://"));
    // The same .xls was imported a moment ago, so an unchanged count of 2 shows that no row was
    // read this time.
    EXPECT_EQ(2u, m_bill.lines.size());
    EXPECT_EQ(0, vel::office::LiveApplications());
}

TEST_F(PurImportTest, AttributeTitlesAndRowsWithTheirValues)
{
    // The setting lists the attribute names parted by bars, and they become columns between the
    // name and the unit in that order.
    SetValue(L"SKUVAL", L"颜色|尺码");
    EXPECT_EQ(CString(L"货品条码|货品名称|颜色|尺码|单位|数量|价格"), CSubBillImportDlg::InitImportColumns());
    // Both items share the product's name and size and differ only in colour, so the name alone
    // can't settle which is meant. The product has no code, and the rows below give none.
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal) VALUES ('K1','服装','颜色|尺码');"
         L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,CurStock,Status,Img) "
         L"VALUES ('P5','','衬衫','cs','113','K1',2,50,0,'1','');"
         L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,TypeFlag,InPrice,Status) VALUES "
         L"('P5','I1','6905R','K1','{\"颜色\":\"红\",\"尺码\":\"L\"}',2,55,'1'),"
         L"('P5','I2','6905B','K1','{\"颜色\":\"蓝\",\"尺码\":\"L\"}',2,55,'1');");
    const std::string path = Path("sku.xlsx");
    // The blue row matches item I2 by its attribute values. There is no green item, so the second
    // row is refused although the product exists.
    WriteSheet(path, {L"货品条码", L"货品名称", L"颜色", L"尺码", L"单位", L"数量", L"价格"},
               {{L"", L"衬衫", L"蓝", L"L", L"", L"4", L""}, {L"", L"衬衫", L"绿", L"L", L"", L"1", L""}});
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(IDOK, RunImport(path, true));
    ASSERT_EQ(1u, m_bill.lines.size());
    // The property holds the attribute values and then the item's code, parted by semicolons. The
    // empty unit cell is filled in as 件.
    EXPECT_EQ(CString(L"衬衫|I2|蓝;L;6905B|件"), m_bill.lines[0].content + L"|" + m_bill.lines[0].prodItemID + L"|" +
                                                     m_bill.lines[0].property + L"|" + m_bill.lines[0].showUnit);
    CSuperLog::WriteLogToFile();
    // The row's values are logged as JSON with the column titles as keys, the same form T_ProdItem
    // stores. The blank after the opening bracket comes from the empty code.
    EXPECT_NE(std::wstring::npos,
              LogText().find(L"改名称[ 衬衫 {\"颜色\":\"绿\",\"尺码\":\"L\"}]不存在,请先添加到货品资料中！"));
}

} // namespace
} // namespace vel::testing
