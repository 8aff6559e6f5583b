// Writes the import templates listed in templates.lst into the program
// folder's ImportTemplate folder: Excel 97-2003 workbooks whose first row
// holds the titles the import expects.
//
// Use: ImportTemplateGen <templates.lst> <program folder>
#include "SpreadsheetFile.h"
#include "afx.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// Each list line becomes one workbook: the part before the first tab names the file, the part
// after it holds the titles. The first bad line or failed write ends the run with 1, and workbooks
// written before it stay in the folder.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ImportTemplateGen <templates.lst> <program folder>\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[2]) / "ImportTemplate";
    // Missing parent folders are made too, and a folder already there is no error.
    std::filesystem::create_directories(folder);
    std::string line;
    int written = 0;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Only the first tab separates, so a later one stays inside the titles.
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            std::fprintf(stderr, "no titles: %s\n", line.c_str());
            return 1;
        }
        vel::office::Book book;
        book.sheets.resize(1);
        book.sheets[0].name = L"Sheet1";
        const std::wstring titles = CString(line.substr(tab + 1).c_str()).GetString();
        long col = 1;
        // "A|B" puts A in column 1, moves from to 2, then puts B in column 2 and breaks. The <=
        // lets a closing bar, as in "A|", still give an empty last cell.
        for (size_t from = 0; from <= titles.size(); ++col) {
            const size_t bar = titles.find(L'|', from);
            vel::office::Cell cell;
            cell.kind = vel::office::Cell::Text;
            cell.text = titles.substr(from, bar == std::wstring::npos ? std::wstring::npos : bar - from);
            book.sheets[0].cells[{1, col}] = cell;
            if (bar == std::wstring::npos) break;
            from = bar + 1;
        }
        const std::string path = (folder / (line.substr(0, tab) + ".xls")).string();
        std::string error;
        if (!vel::office::WriteBook(path, book, vel::office::FileFormat::Xls, &error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("%d import templates written\n", written);
    // A list of only blank and # lines also counts as a failure.
    return written > 0 ? 0 : 1;
}
