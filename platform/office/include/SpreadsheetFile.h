// Workbook files on disk: the cells of every sheet, written as .xlsx (through
// libxlsxwriter) or as an Excel 97-2003 .xls (BIFF8 in a compound file, our
// own small writer: Debian has no library that writes it), and read back from
// either (minizip with pugixml, libfreexl).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vel::office {

struct Cell {
    enum Kind { Empty, Number, Text };
    Kind kind = Empty;
    double number = 0;
    std::wstring text;
};

struct Sheet {
    std::wstring name;
    // (row, column), both from 1.
    std::map<std::pair<long, long>, Cell> cells;
    const Cell* At(long row, long col) const;
};

struct Book {
    std::vector<Sheet> sheets;
};

enum class FileFormat { Xlsx, Xls };

// The largest part of an .xlsx read once inflated; a larger one refuses the
// file.
constexpr size_t kMaxXlsxPartBytes = size_t{100} << 20;

// By the extension: ".xlsx" (any letter case) is Xlsx, anything else Xls.
FileFormat FormatForName(const std::string& path);
// On error the text says why and nothing is left at the path.
bool WriteBook(const std::string& path, const Book& book, FileFormat format, std::string* error = nullptr);
// Reads either format, told apart by the file's first bytes.
bool ReadBook(const std::string& path, Book& book, std::string* error = nullptr);

} // namespace vel::office
