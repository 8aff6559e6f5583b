/*
 * Drives the exports to spreadsheets and to the scale's text file, and the readers for imported
 * cells, without a user or a real office program. The fixture replaces the save dialog, message
 * box, shell and browser with functions that record their calls, and rows come from a small
 * database, JSON or string arrays. An export picks a program, asks for a path, writes and opens
 * the result; the tests then read the saved file back and compare cells or bytes. Which program is
 * used depends on what a test switches off, since WPS is taken before Excel.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include "CodePage.h"
#include "CppSQLite3U.h"
#include "Excel.h"
#include "ExportUi.h"
#include "FileSystem.h"
#include "SpreadsheetFile.h"
#include "Util.h"
#include "VelTest.h"

using vel::office::Cell;

namespace {

// Answers for the user: the save dialog picks a file in the program folder,
// message boxes are recorded, the shell "opens" by recording the path.
class ExportTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Resets what earlier tests switched off, so each test starts with both programs
        // installed.
        vel::office::ResetPrograms();
        // Answers 1 for a chosen path and 2 for a cancelled dialog, and checks the dialog title on
        // each call.
        CExportUi::saveDialog = [this](const CString& def, const CString& filter, const CString& title, CString& path) {
            dialogs.push_back(def);
            filters.push_back(filter);
            EXPECT_EQ(title, CString(L"请选择文件保存位置"));
            if (cancel)
                return 2;
            // Without a preset path the suggested name is used inside the program folder. With
            // emptyPath set, the still empty chosen is handed back, as if the user had confirmed
            // no name.
            path = chosen.IsEmpty() && !emptyPath ? Folder() + L"/" + def : chosen;
            return 1;
        };
        CExportUi::messageBox = [this](const CString& text, UINT) {
            messages.push_back(text);
            return 1;
        };
        CExportUi::shellOpen = [this](const CString& path) -> INT_PTR {
            opened.push_back(path);
            return 42;
        };
        CExportUi::openUrl = [this](const CString& url) {
            urls.push_back(url);
            return 1;
        };
        db.open(CString(Path("t.db")));
    }
    void TearDown() override
    {
        // The database file lies in the program folder, so it is closed before the base class
        // clears up.
        db.close();
        CExportUi::Reset();
        // Counted before the programs are reset, so that a test which leaves one running fails
        // here, whatever else it checked.
        EXPECT_EQ(vel::office::LiveApplications(), 0) << "an export left its program running";
        vel::office::ResetPrograms();
        ProgramFolderTest::TearDown();
    }

    // Reads the file back and gives its first sheet. A book without sheets yields an empty one, so
    // the cell checks fail with a message instead of reading past the end.
    vel::office::Sheet Saved(const CString& path)
    {
        vel::office::Book book;
        std::string error;
        EXPECT_TRUE(vel::office::ReadBook(vel::NativePath(path), book, &error)) << error;
        return book.sheets.empty() ? vel::office::Sheet() : book.sheets[0];
    }
    // The cell as text: numbers as "n:<value>", texts as "t:<text>", empty "".
    static std::string At(const vel::office::Sheet& s, long r, long c)
    {
        const Cell* cell = s.At(r, c);
        if (!cell)
            return "";
        if (cell->kind == Cell::Number) {
            CString t;
            t.Format(L"n:%g", cell->number);
            return t.ToUtf8();
        }
        return "t:" + CString(cell->text).ToUtf8();
    }

    CppSQLite3DB db;
    std::vector<CString> dialogs, filters, messages, opened, urls;
    CString chosen;
    bool cancel = false, emptyPath = false;
};

TEST_F(ExportTest, QueryRowsBecomeTextAndNumberCells)
{
    db.execDML(L"create table T(Name text, Price text, Qty text, Note text);"
               L"insert into T values('甲', '12.5', '12.6', '0012');"
               L"insert into T values('乙', NULL, '', NULL);");
    // The first pass switches nothing off and so runs in WPS; the second removes ET and runs in
    // Excel. Both must produce the same cells.
    for (const wchar_t* off : {L"", L"ET"}) { // WPS first, then Excel alone
        dialogs.clear(), opened.clear();
        if (*off)
            vel::office::SetProgramInstalled(off, false);
        // The title list may mix full-width and plain commas. In the format list -1 keeps text, so
        // 0012 keeps its zeros, and 2 makes a number; for query rows 0 leaves 12.6 as text.
        int r = CUtil::WriteExcel(L"货品 2024-01-05 10:30", db.execQuery(L"select * from T order by Name desc"),
                                  L"名称，单价,数量,备注", L"Name,Price,Qty,Note", L"-1,2,0,-1");
        ASSERT_EQ(r, 1);
        ASSERT_EQ(dialogs.size(), 1u);
        // Blanks and colons of the title are dropped from the suggested file name, while the
        // dashes stay.
        EXPECT_EQ(dialogs[0], CString(L"货品2024-01-051030.xls"));
        EXPECT_EQ(filters[0], CString(L"Excel 文件(*.xls)|*.xls||"));
        ASSERT_EQ(opened.size(), 1u);
        vel::office::Sheet s = Saved(opened[0]);
        const std::vector<std::vector<std::string>> want = {
            {"t:名称", "t:单价", "t:数量", "t:备注"},
            {"t:甲", "n:12.5", "t:12.6", "t:0012"},
            {"t:乙", "", "", ""},
        };
        for (size_t i = 0; i < want.size(); ++i)
            for (size_t j = 0; j < want[i].size(); ++j)
                EXPECT_EQ(At(s, long(i + 1), long(j + 1)), want[i][j]) << i << "," << j << " off=" << CString(off).ToUtf8();
        // Four header cells, four in the first row and the name alone in the second make 9. NULL
        // and empty values create no cell at all.
        EXPECT_EQ(s.cells.size(), 9u);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExportTest, DefinitionCountsMustAgree)
{
    db.execDML(L"create table T(a,b); insert into T values(1,2);");
    // Two titles and two fields meet a single format. The export stops with 0 before a dialog
    // opens, and both lists go to the log.
    EXPECT_EQ(CUtil::WriteExcel(L"x", db.execQuery(L"select * from T"), L"A,B", L"a,b", L"-1"), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], CString(L"导出定义列错误,数量不一致"));
    EXPECT_TRUE(dialogs.empty());
    std::wstring log = vel::testing::ReadTextFile(Path("log1.txt"));
    EXPECT_NE(log.find(L"A,B\r\n"), std::wstring::npos);
    EXPECT_NE(log.find(L"a,b\r\n"), std::wstring::npos);
}

TEST_F(ExportTest, ProgramChoiceAndItsMessages)
{
    db.execDML(L"create table T(a); insert into T values(1);");
    struct Case {
        bool excel, wps, json;
        int result;
        const wchar_t* message;
        bool url;
    } cases[] = {
        {false, false, false, -1, L"无法使用Excel表格，请重装适合的Excel版本再试！", false},
        {false, false, true, -1, L"无法使用WPS表格，请下载WPS并安装在 D 盘再试！", true},
        {true, false, false, 1, nullptr, false},
        {false, true, false, 1, nullptr, false},
        {false, true, true, 1, nullptr, false},
        {true, false, true, 1, nullptr, false},
    };
    Json::Value rows(Json::arrayValue);
    rows[0]["a"] = 1;
    for (const Case& c : cases) {
        vel::office::ResetPrograms();
        vel::office::SetProgramInstalled(L"Excel", c.excel);
        vel::office::SetProgramInstalled(L"ET", c.wps);
        messages.clear(), urls.clear();
        int r = c.json ? CUtil::WriteExcel(L"x", rows, L"A", L"a", L"-1")
                       : CUtil::WriteExcel(L"x", db.execQuery(L"select a from T"), L"A", L"a", L"-1");
        EXPECT_EQ(r, c.result);
        ASSERT_EQ(messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages[0], CString(c.message));
        }
        EXPECT_EQ(urls.size(), c.url ? 1u : 0u);
    }
}

TEST_F(ExportTest, JsonRowsMissingNumbersStayEmpty)
{
    Json::CharReaderBuilder b;
    Json::Value rows;
    std::string text = R"([{"n":"张三","amt":12.6,"rate":null,"q":""},{"n":"李四","amt":3}])";
    std::string errs;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &rows, &errs));
    for (const wchar_t* off : {L"ET", L"Excel"}) {
        vel::office::ResetPrograms();
        vel::office::SetProgramInstalled(off, false);
        opened.clear();
        // For JSON rows the format 0 rounds to a whole number, so 12.6 becomes 13, unlike the
        // query rows above. In a number column an empty text becomes 0, but null or a missing
        // member leaves the cell empty.
        ASSERT_EQ(CUtil::WriteExcel(L"r", rows, L"姓名,金额,比率,数量", L"n,amt,rate,q", L"-1,0,8,2"), 1);
        vel::office::Sheet s = Saved(opened.at(0));
        EXPECT_EQ(At(s, 2, 1), "t:张三");
        EXPECT_EQ(At(s, 2, 2), "n:13");
        EXPECT_EQ(At(s, 2, 3), "") << "a null number is no number";
        EXPECT_EQ(At(s, 2, 4), "n:0");
        EXPECT_EQ(At(s, 3, 3), "") << "a missing number is no number";
        EXPECT_EQ(At(s, 3, 2), "n:3");
    }
}

TEST_F(ExportTest, CancelEmptyPathAndErrorsLeaveNoFileAndNoProgram)
{
    db.execDML(L"create table T(a); insert into T values(1);");
    cancel = true;
    // The two ways to leave the dialog have their own results: -2 for cancel and -3 for a
    // confirmed but empty path.
    EXPECT_EQ(CUtil::WriteExcel(L"x", db.execQuery(L"select a from T"), L"A", L"a", L"-1"), -2);
    cancel = false, emptyPath = true;
    EXPECT_EQ(CUtil::WriteExcel(L"x", db.execQuery(L"select a from T"), L"A", L"a", L"-1"), -3);
    emptyPath = false;
    // A field the query lacks, a format list shorter than the fields, a
    // list member in JSON rows, an unwritable folder: reported, not thrown.
    Json::Value rows(Json::arrayValue);
    // Turns member "a" into a list, a value that cannot be written to one cell.
    rows[0]["a"][0] = 1;
    CStringArray arr;
    // Two values, used below with two titles and two formats but a single field name.
    arr.Add(L"1|2");
    struct Case {
        std::function<int()> run;
    } cases[] = {
        {[&] { return CUtil::WriteExcel(L"e1", db.execQuery(L"select a from T"), L"A", L"zz", L"-1"); }},
        {[&] { return CUtil::WriteExcel(L"e2", rows, L"A", L"a", L"-1"); }},
        {[&] { return CUtil::WriteExcelForSKU(L"e3", db.execQuery(L"select a, a as b from T"), L"A,B", L"a,b", L"-1", L""); }},
        {[&] { return CUtil::WriteExcelForSKU(L"e4", L"A,B", L"a", L"-1,-1", arr, L""); }},
        {[&] {
            // Has to stay the last case: chosen remains set and would send later cases to the
            // missing folder too, away from the default names checked below.
            chosen = Folder() + L"/missing/folder/x.xls";
            return CUtil::WriteExcel(L"e5", db.execQuery(L"select a from T"), L"A", L"a", L"-1");
        }},
    };
    for (auto& c : cases) {
        messages.clear();
        // Each failure ends in 0 with exactly one message and nothing opened. TearDown adds the
        // check that the office program was closed on these paths as well.
        EXPECT_EQ(c.run(), 0);
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_TRUE(opened.empty());
    }
    for (const char* f : {"e1.xls", "e2.xls", "e3.xls", "e4.xls"})
        EXPECT_FALSE(PathFileExists(CString(Path(f)))) << f;
}

TEST_F(ExportTest, ImportTemplateHoldsTheHeaderOnly)
{
    CString path = Folder() + L"/客户导入.xls";
    // The path already holds something that is no workbook, so reading the template back proves
    // that the old file was replaced.
    vel::testing::WriteFileBytes(vel::NativePath(path), "old file");
    // Titles are separated by bars here, not commas. No dialog is shown and the result is not
    // opened, because the caller supplies the path.
    EXPECT_EQ(CUtil::WriteExcelTempFile(path, L"客户名称|电话|地址"), 1);
    vel::office::Sheet s = Saved(path);
    EXPECT_EQ(At(s, 1, 1), "t:客户名称");
    EXPECT_EQ(At(s, 1, 3), "t:地址");
    EXPECT_EQ(s.cells.size(), 3u);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(dialogs.empty());

    vel::office::SetProgramInstalled(L"ET", false);
    // Excel does the work now that ET is off. A save into a missing folder gives 0, which differs
    // from the -1 below for no program at all.
    EXPECT_EQ(CUtil::WriteExcelTempFile(Folder() + L"/none/t.xls", L"a|b"), 0) << "a failed save is a failure";
    vel::office::SetProgramInstalled(L"Excel", false);
    EXPECT_EQ(CUtil::WriteExcelTempFile(path, L"a|b"), -1);
    EXPECT_EQ(urls.size(), 1u);
    EXPECT_NE(vel::testing::ReadTextFile(Path("log1.txt")).find(L"无法使用WPS表格，请将WPS安装在 D 盘再试！"), std::wstring::npos);
}

TEST_F(ExportTest, SkuColumnsSpreadTheProperties)
{
    // The property column holds a JSON object as text. The second row has an empty property text
    // and a NULL price, to show what is left blank.
    db.execDML(L"create table T(Name, SKUVal, Price);"
               L"insert into T values('衬衫', '{\"颜色\":\"红\",\"尺码\":\"XL\"}', '5');"
               L"insert into T values('裤子', '', NULL);");
    struct Case {
        const wchar_t* titles;
        const wchar_t* skuTitles;
        bool wps;
        std::vector<std::vector<std::string>> want;
    } cases[] = {
        {L"名称,[SKU],单价", L"颜色|尺码", false,
         {{"t:名称", "t:颜色", "t:尺码", "t:单价"}, {"t:衬衫", "t:红", "t:XL", "n:5"}, {"t:裤子", "", "", ""}}},
        {L"名称,[SKU],单价", L"颜色|尺码", true,
         {{"t:名称", "t:颜色", "t:尺码", "t:单价"}, {"t:衬衫", "t:红", "t:XL", "n:5"}, {"t:裤子", "", "", "n:0"}}},
        {L"名称,[SKU],单价", L"", false,
         {{"t:名称", "t:货品属性", "t:单价", ""}, {"t:衬衫", "t:红;XL", "n:5", ""}, {"t:裤子", "", "", ""}}},
        {L"[SKU],名称,[SKU]", L"颜色", false, {{"t:颜色", "t:名称", "t:颜色", ""}}},
    };
    for (const Case& c : cases) {
        vel::office::ResetPrograms();
        // Switches off the program that is not under test: the wps flag removes Excel, otherwise
        // ET is removed.
        vel::office::SetProgramInstalled(c.wps ? L"Excel" : L"ET", false);
        opened.clear();
        ASSERT_EQ(CUtil::WriteExcelForSKU(L"sku", db.execQuery(L"select * from T order by rowid"), c.titles,
                                          L"Name,SKUVal,Price", L"-1,-1,2", c.skuTitles), 1);
        vel::office::Sheet s = Saved(opened.at(0));
        for (size_t i = 0; i < c.want.size(); ++i)
            for (size_t j = 0; j < c.want[i].size(); ++j)
                EXPECT_EQ(At(s, long(i + 1), long(j + 1)), c.want[i][j]) << CString(c.titles).ToUtf8() << " " << i << "," << j;
    }
}

TEST_F(ExportTest, SkuArrayEntryWithTooManyValuesIsSkipped)
{
    CStringArray rows;
    rows.Add(L"衬衫|{\"颜色\":\"蓝\"}|3");
    // Five values for three fields. The entry is skipped without leaving a gap, so the third entry
    // lands in sheet row 3 and row 4 stays empty.
    rows.Add(L"多|余|的|值|太多");
    rows.Add(L"裤子||");
    vel::office::SetProgramInstalled(L"ET", false);
    ASSERT_EQ(CUtil::WriteExcelForSKU(L"arr", L"名称,[SKU],数量", L"Name,SKUVal,Qty", L"-1,-1,1", rows, L"颜色"), 1);
    vel::office::Sheet s = Saved(opened.at(0));
    EXPECT_EQ(At(s, 2, 2), "t:蓝");
    EXPECT_EQ(At(s, 2, 3), "n:3");
    EXPECT_EQ(At(s, 3, 1), "t:裤子");
    // An empty quantity in an array entry becomes 0 in Excel, whereas the NULL price from a query
    // left its cell empty there.
    EXPECT_EQ(At(s, 3, 3), "n:0");
    EXPECT_EQ(At(s, 4, 1), "");
    std::wstring log = vel::testing::ReadTextFile(Path("log1.txt"));
    EXPECT_NE(log.find(L"Data & Title Not Matching \r\n"), std::wstring::npos);
    // The skipped entry is written to the log in full after the reason, so the lost row can be
    // found again.
    EXPECT_NE(log.find(L"多|余|的|值|太多\r\n"), std::wstring::npos);

    // ET is still off from above, so neither program is left now.
    vel::office::SetProgramInstalled(L"Excel", false);
    EXPECT_EQ(CUtil::WriteExcelForSKU(L"arr", L"A", L"a", L"-1", rows, L""), -1);
    EXPECT_EQ(messages.size(), 1u) << "the missing-program message shows once";
    EXPECT_EQ(urls.size(), 1u);
}

TEST_F(ExportTest, ReplaceEveryOccurrence)
{
    CString src = L"[SKU],a,[SKU][SKU]";
    EXPECT_EQ(CUtil::CStringReplaceChar(src, L"[SKU]", L"x"), CString(L"x,a,xx"));
    EXPECT_EQ(src, CString(L"[SKU],a,[SKU][SKU]"));
    // An empty search text gives the source back unchanged. It would match at any position, so it
    // needs its own answer.
    EXPECT_EQ(CUtil::CStringReplaceChar(src, L"", L"x"), src);
}

// ---- the scale file ----

TEST(ScaleTest, PriceFieldKeepsDigitsAndSign)
{
    struct Case {
        double price;
        const wchar_t* text;
    } cases[] = {{0.05, L"00005"}, {123.45, L"12345"}, {12.5, L"01250"}, {0, L"00000"},
                 {1234.5, L"123450"}, {-1.5, L"-0150"}, {0.125, L"00013"}, {999.99, L"99999"}};
    for (const Case& c : cases)
        EXPECT_EQ(CUtil::GetScaleString(c.price), CString(c.text)) << c.price;
}

TEST(ScaleTest, WeightDigits)
{
    struct Case {
        const wchar_t* text;
        double value;
    } cases[] = {{L"01250", 1.25}, {L"", 0}, {L"12.5", 0}, {L"-100", 0}, {L"00001", 0.001}, {L" 100", 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CUtil::GetScaleDouble(c.text), c.value) << CString(c.text).ToUtf8();
}

TEST_F(ExportTest, ScaleFileLinesAreExact)
{
    db.execDML(L"create table P(ProdCode, ProdName, SalePrice, Remark);"
               L"insert into P values('P001234', '苹果', 12.5, '新疆');"
               L"insert into P values('99999', '香蕉', 3, NULL);");
    ASSERT_EQ(CUtil::WriteTxt(L"货品资料PLU", db.execQuery(L"select * from P order by rowid"), 1), 1);
    EXPECT_EQ(dialogs.at(0), CString(L"货品资料PLU.txt"));
    EXPECT_EQ(filters.at(0), CString(L"Txt 文件(*.txt)|*.txt||"));
    std::string bytes = vel::testing::ReadFileBytes(vel::NativePath(opened.at(0)));
    // Behind the four-digit record number stand six places of code, where 99999 becomes 099999,
    // and five of price, where 12.5 becomes 01250. Thirteen characters follow that are the same in
    // both lines, then the name after A and the remark after B. A NULL remark leaves nothing after
    // B.
    EXPECT_EQ(vel::FromGbk(bytes), CString(L"0001001234012500030110000000A苹果B新疆\r\n"
                                          L"0002099999003000030110000000A香蕉B\r\n"));
    // The file begins directly with the first record number, with no byte-order mark before it.
    EXPECT_EQ(bytes.substr(0, 4), "0001");
}

TEST_F(ExportTest, ScaleFileRefusesFieldsThatDoNotFit)
{
    struct Case {
        const wchar_t* rows;
        int count;
    } cases[] = {
        {L"('P01', 'a', 1, '')", 1},         // short code would shift the line
        {L"('12345', 'a', 1234.5, '')", 1},  // price wider than its field
        {L"('12345', 'a', 1, '')", 10000},   // record number past four digits
    };
    for (const Case& c : cases) {
        db.execDML(L"drop table if exists P; create table P(ProdCode, ProdName, SalePrice, Remark);");
        // One transaction around the inserts; otherwise SQLite would commit each of the 10000 rows
        // by itself, which is slow.
        db.execDML(L"begin");
        for (int i = 0; i < c.count; ++i)
            db.execDML(CString(L"insert into P values ") + c.rows);
        db.execDML(L"commit");
        messages.clear(), opened.clear();
        CString path = Folder() + L"/plu.txt";
        // Presets the path so that the test knows which file must not exist afterwards.
        chosen = path;
        EXPECT_EQ(CUtil::WriteTxt(L"plu", db.execQuery(L"select * from P"), 1), 0);
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_TRUE(opened.empty());
        // A refusal must leave no file behind, even when the bad row comes after 9999 good ones.
        EXPECT_FALSE(PathFileExists(path));
    }
}

TEST_F(ExportTest, EmptyScaleQueryStillWritesAnEmptyFile)
{
    db.execDML(L"create table P(ProdCode, ProdName, SalePrice, Remark);");
    // No rows is not an error here: the result is 1, and the empty file is created and opened.
    ASSERT_EQ(CUtil::WriteTxt(L"plu", db.execQuery(L"select * from P"), 1), 1);
    EXPECT_TRUE(PathFileExists(opened.at(0)));
    EXPECT_EQ(vel::testing::ReadFileBytes(vel::NativePath(opened.at(0))), "");
}

// ---- import cells ----

TEST_F(ExportTest, CellReadersGiveTextOrNumber)
{
    vel::office::Book book;
    vel::office::Sheet s;
    s.name = L"Sheet1";
    // One real number, one plain text and one text that holds a number between blanks, to show how
    // each is read both ways.
    s.cells[{1, 1}] = Cell{Cell::Number, 2.5, L""};
    s.cells[{1, 2}] = Cell{Cell::Text, 0, L"abcdef"};
    s.cells[{1, 3}] = Cell{Cell::Text, 0, L" 7.25 "};
    book.sheets = {s};
    std::string file = Path("in.xls");
    ASSERT_TRUE(vel::office::WriteBook(file, book, vel::office::FileFormat::Xls));
    struct Case {
        long row, col;
        int maxLen;
        bool text;
        const wchar_t* want;
    } cases[] = {
        {1, 1, 0, false, L"2.50000000"}, {1, 1, 0, true, L"2.5"},     {1, 2, 3, true, L"abc"},
        {1, 2, 0, true, L"abcdef"},      {1, 2, 0, false, L""},       {1, 3, 0, false, L"7.25000000"},
        {5, 5, 0, false, L"0.00000000"}, {5, 5, 0, true, L""},        {1, 0, 0, true, L""},
    };
    for (bool wps : {false, true}) {
        vel::office::ResetPrograms();
        if (wps) {
            // The WPS wrapper classes have the same names as the Excel ones but live in a
            // namespace of their own, so the same steps are written out twice.
            _WPSEXCEL::_Application app;
            ASSERT_TRUE(app.CreateDispatch(L"ET.Application"));
            _WPSEXCEL::Workbooks books(app.GetWorkbooks());
            _WPSEXCEL::_Workbook wb(books.Open(CString(file)));
            _WPSEXCEL::Worksheets sheets(wb.GetWorksheets());
            _WPSEXCEL::_Worksheet sheet(sheets.GetItem(COleVariant(1L)));
            _WPSEXCEL::Range range;
            for (const Case& c : cases)
                EXPECT_EQ(CUtil::GetWPSExcelCellValue(sheet, range, c.row, c.col, c.maxLen, c.text), CString(c.want));
            // The program must be ended here, because TearDown fails a test that leaves one
            // running.
            app.Quit();
        } else {
            _Application app;
            ASSERT_TRUE(app.CreateDispatch(L"Excel.Application"));
            Workbooks books(app.GetWorkbooks());
            _Workbook wb(books.Open(CString(file)));
            Worksheets sheets(wb.GetWorksheets());
            _Worksheet sheet(sheets.GetItem(COleVariant(1L)));
            Range range;
            for (const Case& c : cases)
                EXPECT_EQ(CUtil::GetExcelCellValue(sheet, range, c.row, c.col, c.maxLen, c.text), CString(c.want));
            // The fifth argument is a bool here and selects reading as text. Were it taken as a
            // maximum length of 1, the result would be "a".
            EXPECT_EQ(CUtil::GetExcelCellValue(sheet, range, 1, 2, true), CString(L"abcdef"));
            app.Quit();
        }
    }
}

} // namespace
