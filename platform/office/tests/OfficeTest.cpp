/*
 * Checks the spreadsheet reader and writer by round trips: a Book built in memory goes through
 * WriteBook to a file, comes back through ReadBook and is compared cell by cell. The damage tests
 * start from a file just written, change a few bytes or pad a part, and expect ReadBook to refuse
 * the result with a fitting message. The automation tests drive an export and a re-open through
 * COM-style wrapper classes. Those share process-wide state, the installed programs and the counts
 * of live applications and quits, so ResetPrograms runs after each of them.
 */
#include <gtest/gtest.h>
#include <unzip.h>
#include <zip.h>

#include <string>

#include "Excel.h"
#include "SpreadsheetFile.h"
#include "VelTest.h"

using namespace vel::office;

namespace {

Cell Num(double v)
{
    Cell c;
    c.kind = Cell::Number, c.number = v;
    return c;
}
Cell Txt(const std::wstring& t)
{
    Cell c;
    c.kind = Cell::Text, c.text = t;
    return c;
}

// The sizes are compared first, so finding each wanted cell afterwards also proves that there are
// no extra ones. A failed ASSERT leaves this helper but not the test that called it.
void ExpectSameCells(const Sheet& want, const Sheet& got)
{
    EXPECT_EQ(want.name, got.name);
    ASSERT_EQ(want.cells.size(), got.cells.size());
    for (const auto& [rc, cell] : want.cells) {
        const Cell* g = got.At(rc.first, rc.second);
        ASSERT_NE(g, nullptr) << rc.first << "," << rc.second;
        EXPECT_EQ(cell.kind, g->kind) << rc.first << "," << rc.second;
        if (cell.kind == Cell::Number)
            EXPECT_DOUBLE_EQ(cell.number, g->number);
        else
            EXPECT_EQ(cell.text, g->text) << rc.first << "," << rc.second;
    }
}

class SpreadsheetFileTest : public vel::testing::ProgramFolderTest, public ::testing::WithParamInterface<FileFormat> {
protected:
    // ReadBook gets the path and no format, so the extension is kept in step with the format
    // passed to WriteBook.
    std::string Name(const char* base) const
    {
        return Path(std::string(base) + (GetParam() == FileFormat::Xlsx ? ".xlsx" : ".xls"));
    }
};

TEST_P(SpreadsheetFileTest, CellsComeBackAsWritten)
{
    Book book;
    Sheet a;
    a.name = L"Sheet1";
    a.cells[{1, 1}] = Txt(L"货品名称");
    a.cells[{1, 2}] = Txt(L"金额");
    a.cells[{2, 1}] = Txt(L"12.5"); // text that looks like a number stays text
    a.cells[{2, 2}] = Num(12.5);
    a.cells[{3, 2}] = Num(-0.001);
    // Larger than a 32-bit integer can hold, so a writer that narrowed whole numbers to 32 bits
    // would fail here.
    a.cells[{3, 3}] = Num(123456789012.0);
    a.cells[{4, 1}] = Txt(L"tab\there & <xml> \"quotes\"");
    a.cells[{200, 40}] = Txt(L"货品名称"); // a repeated text
    Sheet b;
    b.name = L"第二页";
    b.cells[{1, 1}] = Num(7);
    book.sheets = {a, b};

    std::string path = Name("cells");
    std::string error;
    ASSERT_TRUE(WriteBook(path, book, GetParam(), &error)) << error;
    Book back;
    ASSERT_TRUE(ReadBook(path, back, &error)) << error;
    ASSERT_EQ(back.sheets.size(), 2u);
    ExpectSameCells(a, back.sheets[0]);
    ExpectSameCells(b, back.sheets[1]);
}

// Many distinct and long texts: the .xls string table then spans many
// continued records, and a long text splits inside its characters. (Texts
// long enough to span three records are written as the format says, but
// libfreexl cannot read them back.)
TEST_P(SpreadsheetFileTest, LongAndManyTextsSurvive)
{
    Book book;
    Sheet s;
    s.name = L"Sheet1";
    std::wstring longText;
    // 5000 characters of two bytes are 10000 bytes, more than the 8224 that one BIFF8 record
    // holds, which forces the split in .xls.
    for (int i = 0; i < 5000; ++i)
        longText += static_cast<wchar_t>(L'一' + (i % 500));
    s.cells[{1, 1}] = Txt(longText);
    // The multiples of 7919 differ from row to row, giving 2999 distinct texts. Quarters are exact
    // in binary, so the numbers lose nothing on the way.
    for (long r = 2; r <= 3000; ++r) {
        s.cells[{r, 1}] = Txt(L"商品" + std::to_wstring(r * 7919));
        s.cells[{r, 2}] = Num(r / 4.0);
    }
    // Differs from the first text by one added character at the end, so a lost tail, or two texts
    // merged by their common beginning, would show.
    s.cells[{3001, 1}] = Txt(longText + L"尾");
    book.sheets = {s};
    std::string path = Name("long");
    std::string error;
    ASSERT_TRUE(WriteBook(path, book, GetParam(), &error)) << error;
    Book back;
    ASSERT_TRUE(ReadBook(path, back, &error)) << error;
    ASSERT_EQ(back.sheets.size(), 1u);
    ExpectSameCells(s, back.sheets[0]);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, SpreadsheetFileTest, ::testing::Values(FileFormat::Xlsx, FileFormat::Xls),
                         [](const auto& info) { return info.param == FileFormat::Xlsx ? "xlsx" : "xls"; });

using OfficeFileTest = vel::testing::ProgramFolderTest;

// A stream past 109 allocation sectors needs the extra allocation index of
// the compound file.
TEST_F(OfficeFileTest, LargeXlsNeedsMoreThanTheHeaderIndex)
{
    Book book;
    Sheet s;
    s.name = L"Sheet1";
    const std::wstring pad(60, L'字');
    for (long r = 1; r <= 16000; ++r) {
        // The row number at the end keeps the texts of a column distinct, so a shared string table
        // cannot fold them. That makes 48000 texts of more than 80 two-byte characters, over 7.6
        // million bytes.
        s.cells[{r, 1}] = Txt(L"一段相当长的说明文字，用来把工作簿撑到七兆字节以上 " + pad + std::to_wstring(r));
        s.cells[{r, 2}] = Txt(L"另一段不同的说明文字，同样为了撑大文件 " + pad + std::to_wstring(r * 3));
        s.cells[{r, 3}] = Txt(L"第三段文字也各不相同，让共享字符串表足够大 " + pad + std::to_wstring(r * 7));
        s.cells[{r, 4}] = Num(r);
    }
    book.sheets = {s};
    std::string path = Path("big.xls"), error;
    ASSERT_TRUE(WriteBook(path, book, FileFormat::Xls, &error)) << error;
    // With 512-byte sectors, 109 allocation sectors of 128 entries cover 109 * 128 * 512 = 7143424
    // bytes. The 7340032 checked here lie above that, so the file is sure to need the extra index;
    // a smaller one would pass without testing it.
    EXPECT_GT(vel::testing::ReadFileBytes(path).size(), 7u * 1024 * 1024);
    Book back;
    ASSERT_TRUE(ReadBook(path, back, &error)) << error;
    ExpectSameCells(s, back.sheets.at(0));
}

TEST_F(OfficeFileTest, XlsRefusesWhatTheFormatCannotHold)
{
    Book book;
    Sheet s;
    s.name = L"Sheet1";
    // Row 65537 is the first past the 65536 rows of a BIFF8 sheet.
    s.cells[{65537, 1}] = Num(1);
    book.sheets = {s};
    std::string path = Path("too-long.xls"), error;
    EXPECT_FALSE(WriteBook(path, book, FileFormat::Xls, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(PathFileExists(CString(path)));
    // The same sheet fits an .xlsx.
    EXPECT_TRUE(WriteBook(Path("fits.xlsx"), book, FileFormat::Xlsx, &error)) << error;
}

// Damaged .xls files whose lengths claim more bytes than hold them are
// refused before the .xls library reads them (it over-read its buffers).
TEST_F(OfficeFileTest, XlsWithLengthsPastTheirBytesIsRefused)
{
    Book book;
    Sheet s;
    // Short, unusual texts, so that the byte patterns built from them below occur once in the
    // file; the loop asserts this.
    s.name = L"Qz";
    s.cells[{1, 1}] = Txt(L"Wxyz");
    s.cells[{2, 1}] = Num(3);
    book.sheets = {s};
    std::string error;
    const std::string good = Path("good.xls");
    ASSERT_TRUE(WriteBook(good, book, FileFormat::Xls, &error)) << error;
    const std::string bytes = vel::testing::ReadFileBytes(good);
    Book back;
    ASSERT_TRUE(ReadBook(good, back, &error)) << error;

    // The lengths are passed because the patterns hold zero bytes, which would end a plain C
    // string. The characters are UTF-16LE; the sheet name and the text also have their length and
    // flag bytes in front.
    const std::string root("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0", 20);
    const std::string sheetName("\x02\x01Q\0z\0", 6);
    const std::string text("\x04\x00\x01W\0x\0y\0z\0", 11);
    struct Damage {
        const char* what;
        std::string find;
        long offset; // from the found bytes
        std::string put;
    };
    // A directory entry has a 64-byte name field with the length at 0x40, so 0x42, 66 bytes, is
    // one two-byte unit too long. 0xFF claims 255 characters for a name of two, and bytes 00 04
    // claim 1024 for a text of four. The count before the text becomes 2 although one text is
    // stored.
    const Damage damages[] = {
        {"directory name length", root, 0x40, std::string("\x16\x3B", 2)},
        {"directory name one unit too long", root, 0x40, std::string("\x42\x00", 2)},
        {"sheet name length", sheetName, 0, "\xFF"},
        {"shared text length", text, 0, std::string("\x00\x04", 2)},
        {"shared text count", text, -4, std::string("\x02\x00\x00\x00", 4)},
        {"shared text flags claim rich runs", text, 2, "\x09"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const size_t at = bytes.find(d.find);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(bytes.find(d.find, at + 1), std::string::npos);
        std::string bad = bytes;
        // Overwrites as many bytes as it puts, so nothing else in the file moves. The sum is
        // signed because offset can be negative, as -4 for the text count.
        bad.replace(static_cast<size_t>(static_cast<long>(at) + d.offset), d.put.size(), d.put);
        const std::string path = Path("bad.xls");
        vel::testing::WriteFileBytes(path, bad);
        error.clear();
        Book none;
        EXPECT_FALSE(ReadBook(path, none, &error));
        // A file refused for another reason would also return false, so the message is checked
        // too.
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    }
}

// A second, damaged dimensions record in a later sheet can claim four
// billion rows of no columns; read cell by cell, the workbook never finished
// loading.
TEST_F(OfficeFileTest, XlsSheetClaimingMoreRowsThanTheFormatHoldsIsRefused)
{
    Book book;
    Sheet first, second;
    first.name = L"A";
    first.cells[{1, 1}] = Num(1);
    second.name = L"B";
    // Cell {3, 2} is row 2, column 1 when counted from 0, which sets it apart from the first
    // sheet's cell in row 0 and keeps the pattern below unique.
    second.cells[{3, 2}] = Num(2);
    book.sheets = {first, second};
    std::string error;
    const std::string good = Path("two.xls");
    ASSERT_TRUE(WriteBook(good, book, FileFormat::Xls, &error)) << error;
    std::string bytes = vel::testing::ReadFileBytes(good);
    // The second sheet's number cell (row 2, column 1; same record length)
    // becomes a dimensions record after the sheet's sound one.
    const std::string number("\x03\x02\x0E\x00\x02\x00\x01\x00", 8);
    const size_t at = bytes.find(number);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(number, at + 1), std::string::npos);
    // Both records are a 4-byte header and 14 bytes of data, 18 in all, so the records after it
    // keep their places. The end row 0F 00 FF FF reads as 0xFFFF000F, 4294901775, while first and
    // end column are both 0.
    bytes.replace(at, 18, std::string("\x00\x02\x0E\x00\x00\x00\x00\x00\x0F\x00\xFF\xFF\x00\x00\x00\x00\x00\x00", 18));
    const std::string bad = Path("rows.xls");
    vel::testing::WriteFileBytes(bad, bytes);
    Book back;
    EXPECT_FALSE(ReadBook(bad, back, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

// A sheet part of a few hundred kilobytes that inflates past the bound must
// not be read whole: the file is refused, a part just within it is read.
TEST_F(OfficeFileTest, XlsxPartInflatingPastTheBoundIsRefused)
{
    Book book;
    Sheet s;
    s.name = L"Big";
    s.cells[{1, 1}] = Txt(L"姓名");
    s.cells[{2, 1}] = Num(7);
    book.sheets = {s};
    std::string error;
    const std::string good = Path("good.xlsx");
    ASSERT_TRUE(WriteBook(good, book, FileFormat::Xlsx, &error)) << error;

    // Every part copied, the sheet's padded with blanks before its end tag.
    auto padded = [&](const std::string& path, size_t sheetBytes) {
        unzFile in = unzOpen(good.c_str());
        zipFile out = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        for (int r = unzGoToFirstFile(in); r == UNZ_OK; r = unzGoToNextFile(in)) {
            char name[256] = {};
            unz_file_info info{};
            ASSERT_EQ(unzGetCurrentFileInfo(in, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
            ASSERT_EQ(unzOpenCurrentFile(in), UNZ_OK);
            std::string part(info.uncompressed_size, '\0');
            ASSERT_EQ(unzReadCurrentFile(in, part.data(), static_cast<unsigned>(part.size())),
                      static_cast<int>(part.size()));
            unzCloseCurrentFile(in);
            ASSERT_EQ(zipOpenNewFileInZip(out, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1), ZIP_OK);
            if (std::string(name) == "xl/worksheets/sheet1.xml") {
                // Blanks between the last element and the end tag mean nothing to the reader, so
                // the padded sheet still has the same cells.
                const size_t end = part.rfind("</worksheet>");
                ASSERT_NE(end, std::string::npos);
                ASSERT_GT(sheetBytes, part.size());
                zipWriteInFileInZip(out, part.data(), static_cast<unsigned>(end));
                const std::string blanks(1 << 20, ' ');
                // The part goes out as its first end bytes, sheetBytes - part.size() blanks and
                // the remaining part.size() - end bytes, which add up to sheetBytes. Blocks of at
                // most 1 MiB avoid building the whole padding in memory.
                for (size_t left = sheetBytes - part.size(); left > 0;) {
                    const size_t n = std::min(left, blanks.size());
                    zipWriteInFileInZip(out, blanks.data(), static_cast<unsigned>(n));
                    left -= n;
                }
                zipWriteInFileInZip(out, part.data() + end, static_cast<unsigned>(part.size() - end));
            } else {
                zipWriteInFileInZip(out, part.data(), static_cast<unsigned>(part.size()));
            }
            zipCloseFileInZip(out);
        }
        unzClose(in);
        zipClose(out, nullptr);
    };
    struct Case {
        const char* what;
        size_t bytes;
        bool read;
    };
    const Case cases[] = {{"just within", kMaxXlsxPartBytes, true}, {"one byte past", kMaxXlsxPartBytes + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("padded.xlsx");
        padded(path, c.bytes);
        // Blanks deflate to very little, so the size of the file on disk cannot be the reason for
        // a refusal.
        EXPECT_LT(vel::testing::ReadFileBytes(path).size(), size_t{1} << 20);
        Book back;
        error.clear();
        EXPECT_EQ(ReadBook(path, back, &error), c.read) << error;
        if (c.read) {
            ASSERT_EQ(back.sheets.size(), 1u);
            ExpectSameCells(s, back.sheets[0]);
        } else {
            EXPECT_EQ(error, "sheet part too large");
        }
    }
}

TEST_F(OfficeFileTest, FormatFollowsTheExtension)
{
    // The case of the extension does not matter, and a name without a dot counts as .xls even when
    // it reads "xlsx".
    EXPECT_EQ(FormatForName("/a/b.XLSX"), FileFormat::Xlsx);
    EXPECT_EQ(FormatForName("/a/b.xls"), FileFormat::Xls);
    EXPECT_EQ(FormatForName("/a/xlsx"), FileFormat::Xls);
    Book back;
    vel::testing::WriteFileBytes(Path("junk.xls"), "not a workbook at all");
    std::string error;
    EXPECT_FALSE(ReadBook(Path("junk.xls"), back, &error));
    EXPECT_FALSE(ReadBook(Path("missing.xls"), back, &error));
}

// ---- the automation classes ----

class AutomationTest : public vel::testing::ProgramFolderTest {
protected:
    // Runs after the wrappers in the test body are destroyed, so an application still counted as
    // live here was left unreleased.
    void TearDown() override
    {
        ResetPrograms();
        EXPECT_EQ(LiveApplications(), 0);
        ProgramFolderTest::TearDown();
    }
};

// Identifiers are matched without regard to case, and switching off one program must leave the
// other startable: with "Excel" off, ET.Application still starts, and the reverse.
TEST_F(AutomationTest, ProgramsStartByIdentifierUnlessSwitchedOff)
{
    struct Case {
        const wchar_t* id;
        const wchar_t* off;
        bool starts;
    } cases[] = {
        {L"Excel.Application", nullptr, true},  {L"ET.Application", nullptr, true},
        {L"ET.APPLICATION", nullptr, true},     {L"KET.Application", nullptr, true},
        {L"Word.Application", nullptr, false},  {L"Excel.Application", L"Excel", false},
        {L"ET.Application", L"Excel", true},    {L"ET.APPLICATION", L"ET", false},
        {L"Excel.Application", L"ET", true},
    };
    for (const Case& c : cases) {
        ResetPrograms();
        if (c.off)
            SetProgramInstalled(c.off, false);
        _Application app;
        EXPECT_EQ(app.CreateDispatch(c.id) != FALSE, c.starts) << CString(c.id).ToUtf8();
        EXPECT_EQ(LiveApplications(), c.starts ? 1 : 0);
    }
}

// Writes a file with one application and reads it with a second. It is a template because the two
// wrapper families have the same methods but unrelated types, and both have to pass the same
// steps.
template <class App, class Books, class Book_, class Sheets, class Sheet_, class Range_> void RoundTrip(const std::string& path)
{
    // An error variant with this code is how COM marks an optional argument as left out.
    COleVariant omitted = COleVariant::Error(DISP_E_PARAMNOTFOUND);
    {
        App app;
        ASSERT_TRUE(app.CreateDispatch(L"Excel.Application"));
        app.SetVisible(FALSE);
        Books books(app.GetWorkbooks());
        Book_ book(books.Add(omitted));
        Sheets sheets(book.GetWorksheets());
        Sheet_ sheet(sheets.GetItem(COleVariant(L"sheet1")));
        Range_ cells(sheet.GetCells());
        // Writing an empty text to the whole sheet, and later to cell {3, 4}, must leave no cells
        // behind: the used range below is 2 rows by 3 columns.
        cells.SetValue(COleVariant(L""));
        cells.SetItem(COleVariant(1L), COleVariant(1L), COleVariant(L"名称"));
        // The leading apostrophe marks the entry as text and is not part of it, so "0012" comes
        // back with its zeros. Without one, "12.50" and "-1.5e2" turn into the numbers 12.5 and
        // -150.
        cells.SetItem(COleVariant(2L), COleVariant(1L), COleVariant(L"'0012"));
        cells.SetItem(COleVariant(2L), COleVariant(2L), COleVariant(L"12.50"));
        cells.SetItem(COleVariant(2L), COleVariant(3L), COleVariant(L"-1.5e2"));
        cells.SetItem(COleVariant(3L), COleVariant(4L), COleVariant(L""));
        book.SaveAs(COleVariant(CString(path)), omitted, omitted, omitted, omitted, omitted, 0, omitted, omitted,
                    omitted, omitted, omitted);
        book.Close(omitted, COleVariant(CString(path)), omitted);
        books.Close();
        app.Quit();
    }
    App app;
    ASSERT_TRUE(app.CreateDispatch(L"ET.Application"));
    Books books(app.GetWorkbooks());
    Book_ book(books.Open(CString(path)));
    Sheets sheets(book.GetWorksheets());
    Sheet_ sheet(sheets.GetItem(COleVariant(1L)));
    Range_ used(sheet.GetUsedRange());
    Range_ rows(used.GetRows()), cols(used.GetColumns());
    EXPECT_EQ(rows.GetCount(), 2);
    EXPECT_EQ(cols.GetCount(), 3);
    Range_ cells(sheet.GetCells());
    auto value = [&](long r, long c) {
        // item and cell both release the object at the end of the lambda, so one reference would
        // be released twice without the AddRef.
        COleVariant item = cells.GetItem(COleVariant(r), COleVariant(c));
        Range_ cell(item.pdispVal);
        item.pdispVal->AddRef(); // the wrapper takes its own reference
        return cell.GetValue();
    };
    COleVariant v = value(1, 1);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(v.bstrVal, CString(L"名称"));
    v = value(2, 1);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(v.bstrVal, CString(L"0012"));
    v = value(2, 2);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_DOUBLE_EQ(v.dblVal, 12.5);
    v = value(2, 3);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_DOUBLE_EQ(v.dblVal, -150);
    EXPECT_EQ(value(3, 4).vt, VT_EMPTY);
    books.Close();
    app.Quit();
}

TEST_F(AutomationTest, ExportStepsWriteAFileThatOpensAgain)
{
    RoundTrip<_Application, Workbooks, _Workbook, Worksheets, _Worksheet, Range>(Path("excel.xls"));
    RoundTrip<_WPSEXCEL::_Application, _WPSEXCEL::Workbooks, _WPSEXCEL::_Workbook, _WPSEXCEL::Worksheets,
              _WPSEXCEL::_Worksheet, _WPSEXCEL::Range>(Path("wps.xlsx"));
    // Two RoundTrip calls with two applications each; a call that stopped early at an ASSERT would
    // leave the count short.
    EXPECT_EQ(QuitCalls(), 4);
}

TEST_F(AutomationTest, BadCallsRaiseDispatchErrors)
{
    _Application app;
    ASSERT_TRUE(app.CreateDispatch(L"Excel.Application"));
    Workbooks books(app.GetWorkbooks());
    _Workbook book(books.Add(COleVariant::Error(DISP_E_PARAMNOTFOUND)));
    Worksheets sheets(book.GetWorksheets());
    // MFC throws exceptions as pointers, and the catcher has to free them with Delete().
    // Exceptions of other types pass through and fail the test.
    auto raises = [](auto&& call) {
        try {
            call();
        } catch (COleDispatchException* e) {
            e->Delete();
            return true;
        }
        return false;
    };
    EXPECT_TRUE(raises([&] { sheets.GetItem(COleVariant(L"Sheet9")); }));
    // A new workbook has one sheet, so index 2 is the first one past the end.
    EXPECT_TRUE(raises([&] { sheets.GetItem(COleVariant(2L)); }));
    EXPECT_TRUE(raises([&] { books.Open(Folder() + L"/none.xls"); }));
    _Worksheet sheet(sheets.GetItem(COleVariant(1L)));
    Range cells(sheet.GetCells());
    EXPECT_TRUE(raises([&] { cells.SetItem(COleVariant(0L), COleVariant(1L), COleVariant(1.0)); }));
    // Row 70000 is accepted in the open sheet. The 65536-row limit belongs to the .xls format, so
    // the error is expected from SaveAs.
    cells.SetItem(COleVariant(70000L), COleVariant(1L), COleVariant(1.0));
    COleVariant omitted = COleVariant::Error(DISP_E_PARAMNOTFOUND);
    EXPECT_TRUE(raises([&] {
        book.SaveAs(COleVariant(Folder() + L"/rows.xls"), omitted, omitted, omitted, omitted, omitted, 0, omitted,
                    omitted, omitted, omitted, omitted);
    }));
    books.Close();
    app.Quit();
}

} // namespace
