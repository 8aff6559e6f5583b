/*
 * Picks the reader or writer for a workbook file and finds single cells in a sheet. For writing,
 * the caller names the format, which FormatForName can derive from the path; for reading, the
 * first bytes of the file decide, so a misnamed workbook still opens. Both return false on
 * failure, with the reason in error if the caller passed one.
 */
#include "SpreadsheetFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "SpreadsheetFormats.h"

namespace vel::office {

const Cell* Sheet::At(long row, long col) const
{
    auto it = cells.find({row, col});
    return it == cells.end() ? nullptr : &it->second;
}

FileFormat FormatForName(const std::string& path)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // "Book.XLSX" gives Xlsx; a name with another ending or none gives Xls.
    return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".xlsx") == 0 ? FileFormat::Xlsx : FileFormat::Xls;
}

bool WriteBook(const std::string& path, const Book& book, FileFormat format, std::string* error)
{
    std::string why;
    bool ok = format == FileFormat::Xlsx ? WriteXlsx(path, book, why) : WriteXls(path, book, why);
    if (!ok) {
        // Keeps a half-written workbook from staying behind.
        std::remove(path.c_str());
        if (error)
            *error = why;
    }
    return ok;
}

bool ReadBook(const std::string& path, Book& book, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    // A file shorter than eight bytes is refused here, before book is cleared.
    if (!in.read(magic, sizeof magic)) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    in.close();
    std::string why;
    book = Book();
    bool ok;
    if (magic[0] == 'P' && magic[1] == 'K')
        ok = ReadXlsx(path, book, why);
    else if (static_cast<unsigned char>(magic[0]) == 0xD0 && static_cast<unsigned char>(magic[1]) == 0xCF)
        ok = ReadXls(path, book, why);
    else {
        ok = false;
        why = "not a spreadsheet file";
    }
    if (!ok && error)
        *error = why;
    return ok;
}

} // namespace vel::office
