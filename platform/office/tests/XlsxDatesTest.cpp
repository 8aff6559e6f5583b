// Dates and times in .xlsx files come back as the .xls reader gives them.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "SpreadsheetFile.h"
#include "VelTest.h"

using namespace vel::office;

namespace {

using XlsxDatesTest = vel::testing::ProgramFolderTest;

// Writes one cell per case in column A of a single sheet, then reads the file back and walks the
// same table in the same order, so a case's position is its only link to its cell.
TEST_F(XlsxDatesTest, DateCellsReadAsYearMonthDay)
{
    // Serials 59 and 61 sit either side of 60, the 29 February 1900 that Excel counts though it
    // never existed. 0.0006944444444 of a day is just under 60 seconds, so 00:01:00 needs
    // rounding, not truncation.
    struct Case {
        double value;
        const char* format;  // a format text, or "#n" for built-in format n, or "" for none
        // The text follows the value, not the format's layout: 45356 under "mmm-yy" still gives
        // the full date, 45356.75 adds 0.75 * 24 = 18:00:00, and 0.75 alone gives only the time.
        const wchar_t* text; // nullptr: stays the number
    } cases[] = {
        {45356, "#14", L"2024-03-05"},
        {45356, "yyyy-mm-dd", L"2024-03-05"},
        {45356, "yyyy/m/d", L"2024-03-05"},
        {45356, "yyyy\"年\"m\"月\"d\"日\"", L"2024-03-05"},
        {45356, "#31", L"2024-03-05"},
        {45356, "[$-F800]dddd, mmmm dd, yyyy", L"2024-03-05"},
        {45356, "mmm-yy", L"2024-03-05"},
        {45356.75, "yyyy-mm-dd hh:mm:ss", L"2024-03-05 18:00:00"},
        {45356.5, "#22", L"2024-03-05 12:00:00"},
        {0.75, "hh:mm", L"18:00:00"},
        {0.5, "[h]:mm:ss", L"12:00:00"},
        {0.0006944444444, "#45", L"00:01:00"},
        {1, "#14", L"1900-01-01"},
        {59, "#14", L"1900-02-28"},
        {61, "#14", L"1900-03-01"},
        {36526, "#14", L"2000-01-01"},
        {45356, "", nullptr},
        {45356, "#2", nullptr},
        {45356, "0.00", nullptr},
        {45356, "0.00E+00", nullptr},
        {45356, "#,##0\" days\"", nullptr},
        {45356, "[Red]0.0", nullptr},
        {45356, "General", nullptr},
    };
    const std::string path = Path("dates.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    ASSERT_NE(wb, nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_row_t row = 0;
    for (const Case& c : cases) {
        // Stays null for an empty format, which writes the number with the default cell format.
        lxw_format* f = nullptr;
        if (c.format[0] == '#') {
            f = workbook_add_format(wb);
            format_set_num_format_index(f, static_cast<uint8_t>(std::atoi(c.format + 1)));
        } else if (c.format[0]) {
            f = workbook_add_format(wb);
            format_set_num_format(f, c.format);
        }
        worksheet_write_number(ws, row++, 0, c.value, f);
    }
    // Closing writes the file and frees the workbook with its sheet and formats, so it must come
    // before ReadBook, and wb and ws are not usable afterwards.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    Book book;
    std::string error;
    ASSERT_TRUE(ReadBook(path, book, &error)) << error;
    ASSERT_EQ(book.sheets.size(), 1u);
    // The writer counts rows and columns from 0, At from 1: the case written at (0, 0) is read at
    // (1, 1).
    long r = 1;
    for (const Case& c : cases) {
        const Cell* cell = book.sheets[0].At(r++, 1);
        ASSERT_NE(cell, nullptr) << c.format;
        if (c.text) {
            EXPECT_EQ(cell->kind, Cell::Text) << c.format;
            EXPECT_EQ(cell->text, c.text) << c.format;
        } else {
            EXPECT_EQ(cell->kind, Cell::Number) << c.format;
            EXPECT_DOUBLE_EQ(cell->number, c.value) << c.format;
        }
    }
}

} // namespace
