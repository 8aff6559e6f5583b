// The two file formats under WriteBook and ReadBook.
#pragma once

#include <string>

#include "SpreadsheetFile.h"

namespace vel::office {

bool WriteXlsx(const std::string& path, const Book& book, std::string& error);
bool ReadXlsx(const std::string& path, Book& book, std::string& error);
bool WriteXls(const std::string& path, const Book& book, std::string& error);
bool ReadXls(const std::string& path, Book& book, std::string& error);
// A compound file whose workbook stream is whole BIFF8; false with the reason.
bool CheckXlsFile(const std::string& path, std::string& error);

} // namespace vel::office
