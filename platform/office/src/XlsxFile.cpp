// .xlsx: written by libxlsxwriter, read with minizip and pugixml.
#include <xlsxwriter.h>
#include <unzip.h>
#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <vector>

#include "AfxString.h"
#include "SpreadsheetFormats.h"

namespace vel::office {

// Writes the cells through libxlsxwriter and stops at the first error. Empty cells match neither
// write call and are passed over. sheet.cells has to iterate by ascending row, because in constant
// memory mode a row already flushed cannot be written again.
bool WriteXlsx(const std::string& path, const Book& book, std::string& error)
{
    // In constant memory mode libxlsxwriter stores texts inside the cells and not in a shared
    // strings part, so ReadXlsx needs its inlineStr branch to read these files back.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out in order; keeps big exports small in memory
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    if (!wb) {
        error = "cannot create " + path;
        return false;
    }
    bool ok = true;
    for (const Sheet& sheet : book.sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, WideToUtf8(sheet.name).c_str());
        if (!ws) {
            error = "bad sheet name";
            ok = false;
            break;
        }
        for (const auto& [rc, cell] : sheet.cells) {
            // Book counts rows and columns from 1, the library from 0, so key {1, 1} becomes row
            // 0, column 0, which is A1.
            lxw_row_t row = static_cast<lxw_row_t>(rc.first - 1);
            lxw_col_t col = static_cast<lxw_col_t>(rc.second - 1);
            lxw_error e = LXW_NO_ERROR;
            if (cell.kind == Cell::Number)
                e = worksheet_write_number(ws, row, col, cell.number, nullptr);
            else if (cell.kind == Cell::Text)
                e = worksheet_write_string(ws, row, col, WideToUtf8(cell.text).c_str(), nullptr);
            if (e != LXW_NO_ERROR) {
                error = lxw_strerror(e);
                ok = false;
                break;
            }
        }
        if (!ok)
            break;
    }
    // workbook_close writes the file and frees wb, so it also has to run after a failed sheet or
    // cell. Its own error is reported if nothing failed earlier; otherwise the first error text
    // stays.
    lxw_error e = workbook_close(wb);
    if (ok && e != LXW_NO_ERROR) {
        error = lxw_strerror(e);
        ok = false;
    }
    return ok;
}

namespace {

// Owns the minizip handle and reads one part at a time, since minizip keeps a single current entry
// per handle. The constructor cannot report a failed open, so ok() has to be checked after it.
class Zip {
public:
    explicit Zip(const std::string& path) : m_zip(unzOpen(path.c_str())) {}
    ~Zip()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    bool ok() const { return m_zip != nullptr; }
    // A part that inflates past kMaxXlsxPartBytes is refused (tooLarge
    // set), whatever size its header states: a few kilobytes of a file could
    // otherwise ask for gigabytes.
    bool Read(const std::string& name, std::string& out, bool* tooLarge = nullptr)
    {
        // out starts empty and is emptied again if inflating fails, so after a false return the
        // caller finds no bytes of an earlier or half-read part.
        out.clear();
        if (tooLarge)
            *tooLarge = false;
        if (unzLocateFile(m_zip, name.c_str(), 2) != UNZ_OK)
            return false;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        // Refuses a stated size over the bound before inflating. The bound itself is allowed: a
        // part of exactly kMaxXlsxPartBytes passes here and in the loop below.
        if (info.uncompressed_size > kMaxXlsxPartBytes) {
            if (tooLarge)
                *tooLarge = true;
            return false;
        }
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        char buf[65536];
        int n;
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0) {
            // Counts the bytes that really arrive, before appending them, because the header may
            // state less than the data holds.
            if (out.size() + static_cast<size_t>(n) > kMaxXlsxPartBytes) {
                if (tooLarge)
                    *tooLarge = true;
                n = -1;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
        unzCloseCurrentFile(m_zip);
        if (n != 0)
            out.clear();
        return n == 0;
    }

private:
    unzFile m_zip;
};

// The element name without its namespace prefix.
const char* Local(pugi::xml_node n)
{
    // x:row and row both give row. The result points into the document's own name, so it must not
    // outlive the document.
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Returns the first match, or an empty node if there is none. pugixml answers requests for
// children, attributes and text of an empty node with empty results, so callers chain lookups
// without checks.
pugi::xml_node Child(pugi::xml_node n, const char* local)
{
    for (pugi::xml_node c : n.children())
        if (std::strcmp(Local(c), local) == 0)
            return c;
    return {};
}

// Every text run below the node (shared strings and inline strings may be
// split into rich-text runs); phonetic runs are left out.
std::string Texts(pugi::xml_node n)
{
    std::string s;
    for (pugi::xml_node c : n.children()) {
        const char* l = Local(c);
        if (std::strcmp(l, "t") == 0)
            s += c.text().get();
        else if (std::strcmp(l, "r") == 0)
            s += Texts(c);
    }
    return s;
}

// Splits a reference into column and row, both counted from 1. The letters are read in base 26
// with A as 1: for "AB12" col goes 1, then 1 * 26 + 2 = 28, and row is 12. Letters alone, digits
// alone and row 0 return false.
bool ParseRef(const char* ref, long& row, long& col)
{
    col = 0;
    const char* p = ref;
    while (*p >= 'A' && *p <= 'Z')
        col = col * 26 + (*p++ - 'A' + 1);
    if (p == ref || !*p)
        return false;
    row = std::strtol(p, nullptr, 10);
    return row > 0;
}

// Turns a relationship target into a zip entry name. Entry names have no leading slash, so
// "/xl/worksheets/sheet1.xml" loses it, while "worksheets/sheet1.xml" is relative to the
// workbook's folder and gets "xl/" in front.
std::string Resolve(const std::string& target)
{
    if (!target.empty() && target[0] == '/')
        return target.substr(1);
    return "xl/" + target;
}

// What a number format shows of a serial day number.
enum class Shown { Number, Date, Time, DateTime };

Shown ShownByCode(const std::string& code)
{
    // Quoted texts, escaped characters and [colour]/[$-locale] parts are
    // literal; [h], [mm] and [ss] are elapsed times.
    std::string plain;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const size_t end = code.find('"', i + 1);
            i = end == std::string::npos ? code.size() : end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const size_t end = code.find(']', i + 1);
            const std::string inner = code.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'H' || inner[0] == 'm' || inner[0] == 'M' ||
                                   inner[0] == 's' || inner[0] == 'S'))
                plain += 'h';
            i = end == std::string::npos ? code.size() : end;
        } else if (c == ';') {
            break; // the first section decides
        } else {
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (plain.find("general") != std::string::npos)
        return Shown::Number;
    // An m can be months or minutes, so it decides nothing while other letters are there:
    // "yyyy-mm-dd" is a date by y and d, "mm:ss" a time by s, "d/m/yy h:mm" both.
    const bool date = plain.find_first_of("yd") != std::string::npos;
    const bool time = plain.find_first_of("hs") != std::string::npos;
    if (date && time)
        return Shown::DateTime;
    if (date)
        return Shown::Date;
    if (time)
        return Shown::Time;
    // Months alone ("mmm-mm").
    return plain.find('m') != std::string::npos ? Shown::Date : Shown::Number;
}

// Built-in formats are known by their number and need no code in the styles part, so the number
// has to decide. Ids not listed, such as 0 for General, are plain numbers.
Shown ShownByBuiltIn(unsigned id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 ||
        id == 58)
        return Shown::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
        return Shown::Time;
    return id == 22 ? Shown::DateTime : Shown::Number;
}

// What each cell style (the s attribute of a cell) shows.
std::vector<Shown> StyleKinds(Zip& zip)
{
    std::vector<Shown> kinds;
    std::string text;
    pugi::xml_document doc;
    if (!zip.Read("xl/styles.xml", text) || !doc.load_buffer(text.data(), text.size()))
        return kinds;
    std::map<unsigned, std::string> codes;
    for (pugi::xml_node f : Child(doc.document_element(), "numFmts").children())
        codes[f.attribute("numFmtId").as_uint()] = f.attribute("formatCode").value();
    // A cell's s attribute is a position in cellXfs, so one entry is pushed per child to keep the
    // positions in step. A code given in the file wins over the built-in meaning of the same id.
    for (pugi::xml_node xf : Child(doc.document_element(), "cellXfs").children()) {
        const unsigned id = xf.attribute("numFmtId").as_uint();
        auto code = codes.find(id);
        kinds.push_back(code != codes.end() ? ShownByCode(code->second) : ShownByBuiltIn(id));
    }
    return kinds;
}

// A serial day number as the .xls reader gives it: "YYYY-MM-DD",
// "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
std::wstring SerialText(double serial, Shown shown, bool from1904)
{
    long long days = static_cast<long long>(std::floor(serial));
    long long seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    // Rounding can reach a full day: 45355.999999 leaves 86399.91 seconds, rounded to 86400, which
    // becomes day 45356 at 00:00:00 and not 24:00:00.
    if (seconds >= 86400)
        ++days, seconds -= 86400;
    // Day 0 is 1899-12-31 with a 29 February 1900 that never was (day 60), or
    // 1904-01-01. As days since 1970-01-01:
    long long z = from1904 ? days - 24107 : days - (days >= 60 ? 25569 : 25568);
    // Civil date of a day number (proleptic Gregorian).
    z += 719468;
    // Counts in 400-year eras of 146097 days, with years starting on 1 March so that the leap day
    // comes last. Day 45356 gives z = 19787 + 719468 = 739255, era 5, doe 8770, yoe 24, doy 4, mp
    // 0, hence 2024-03-05.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    wchar_t buf[40];
    if (shown == Shown::Date)
        std::swprintf(buf, 40, L"%04lld-%02lld-%02lld", y, m, d);
    else if (shown == Shown::Time)
        std::swprintf(buf, 40, L"%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::swprintf(buf, 40, L"%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    return buf;
}

} // namespace

// The workbook part lists the sheets by relationship id, the rels part maps ids to parts, and
// cells point into shared strings and styles by index, so these are loaded before the first sheet.
// Sheets are appended to book one by one; after a false return it may hold those read before the
// error.
bool ReadXlsx(const std::string& path, Book& book, std::string& error)
{
    Zip zip(path);
    if (!zip.ok()) {
        error = "not a zip file";
        return false;
    }
    // One buffer serves for part after part. load_buffer parses a copy, so wbDoc stays valid when
    // the next Read overwrites text.
    std::string text;
    pugi::xml_document wbDoc, relDoc, sstDoc;
    if (!zip.Read("xl/workbook.xml", text) || !wbDoc.load_buffer(text.data(), text.size())) {
        error = "no workbook part";
        return false;
    }
    std::map<std::string, std::string> targets;
    if (zip.Read("xl/_rels/workbook.xml.rels", text) && relDoc.load_buffer(text.data(), text.size()))
        for (pugi::xml_node r : relDoc.document_element().children())
            targets[r.attribute("Id").value()] = r.attribute("Target").value();
    // The part may be absent, as when texts are inline. An empty si takes a slot too, because
    // cells refer to the texts by position.
    std::vector<std::string> shared;
    bool tooLarge = false;
    if (zip.Read("xl/sharedStrings.xml", text, &tooLarge) && sstDoc.load_buffer(text.data(), text.size()))
        for (pugi::xml_node si : sstDoc.document_element().children())
            if (std::strcmp(Local(si), "si") == 0)
                shared.push_back(Texts(si));
    // Without this stop the table would be empty and the first cell using it would be reported as
    // a bad index.
    if (tooLarge) {
        error = "shared strings part too large";
        return false;
    }

    const std::vector<Shown> styles = StyleKinds(zip);
    const pugi::xml_attribute epoch = Child(wbDoc.document_element(), "workbookPr").attribute("date1904");
    const bool from1904 = epoch && (std::strcmp(epoch.value(), "1") == 0 || std::strcmp(epoch.value(), "true") == 0);

    pugi::xml_node sheets = Child(wbDoc.document_element(), "sheets");
    for (pugi::xml_node s : sheets.children()) {
        std::string rid;
        // The namespace prefix of the relationship id can vary, so a prefixed attribute with the
        // local name id is taken. The unprefixed sheetId and name are passed over.
        for (pugi::xml_attribute a : s.attributes()) {
            const char* colon = std::strrchr(a.name(), ':');
            if (colon && std::strcmp(colon + 1, "id") == 0)
                rid = a.value();
        }
        auto t = targets.find(rid);
        pugi::xml_document sheetDoc;
        bool tooLarge = false;
        if (t == targets.end() || !zip.Read(Resolve(t->second), text, &tooLarge) ||
            !sheetDoc.load_buffer(text.data(), text.size())) {
            error = tooLarge ? "sheet part too large" : "missing sheet part";
            return false;
        }
        Sheet sheet;
        sheet.name = Utf8ToWide(s.attribute("name").value());
        long rowNo = 0;
        for (pugi::xml_node row : Child(sheetDoc.document_element(), "sheetData").children()) {
            // The r attribute is optional: a row without it follows the previous one, so rows 1, 3
            // and one unnumbered give 1, 3, 4.
            rowNo = row.attribute("r") ? row.attribute("r").as_int() : rowNo + 1;
            long colNo = 0;
            for (pugi::xml_node c : row.children()) {
                // A cell without a reference goes one column right of the previous cell. A
                // reference sets row and column for its own cell and leaves rowNo alone.
                long r = rowNo, col = colNo + 1;
                if (c.attribute("r") && !ParseRef(c.attribute("r").value(), r, col)) {
                    error = "bad cell reference";
                    return false;
                }
                colNo = col;
                std::string type = c.attribute("t").value();
                const char* v = Child(c, "v").text().get();
                Cell cell;
                if (type == "s") {
                    size_t i = std::strtoul(v, nullptr, 10);
                    if (i >= shared.size()) {
                        error = "bad shared string index";
                        return false;
                    }
                    cell.kind = Cell::Text, cell.text = Utf8ToWide(shared[i]);
                } else if (type == "inlineStr") {
                    cell.kind = Cell::Text, cell.text = Utf8ToWide(Texts(Child(c, "is")));
                } else if (type == "str" || type == "e") {
                    cell.kind = Cell::Text, cell.text = Utf8ToWide(v);
                } else if (type == "d") {
                    // An ISO 8601 date: "2024-03-05" or "2024-03-05T10:20:30".
                    std::string iso(v);
                    // Nineteen characters reach the seconds, so fraction and zone are cut:
                    // "2024-03-05T10:20:30.5Z" becomes "2024-03-05 10:20:30".
                    if (iso.size() > 19)
                        iso.resize(19);
                    if (iso.size() > 10 && iso[10] == 'T')
                        iso[10] = ' ';
                    cell.kind = Cell::Text, cell.text = Utf8ToWide(iso);
                } else if (type == "b") {
                    cell.kind = Cell::Text, cell.text = std::strcmp(v, "1") == 0 ? L"TRUE" : L"FALSE";
                } else if (*v) {
                    cell.kind = Cell::Number, cell.number = std::strtod(v, nullptr);
                    // Dates and times are numbers shown as such: as text,
                    // the way the .xls reader gives them.
                    const size_t style = c.attribute("s").as_uint();
                    // Day 2958465 is 9999-12-31 in the 1900 system, the last with a four-digit
                    // year. Negative and larger values, and cells whose style index is past the
                    // table, stay numbers.
                    if (style < styles.size() && styles[style] != Shown::Number && cell.number >= 0 &&
                        cell.number < 2958466)
                        cell.kind = Cell::Text, cell.text = SerialText(cell.number, styles[style], from1904);
                }
                // Blank cells and empty texts get no entry. A repeated reference replaces the
                // earlier cell.
                if (cell.kind != Cell::Empty && !(cell.kind == Cell::Text && cell.text.empty()))
                    sheet.cells[{r, col}] = std::move(cell);
            }
        }
        book.sheets.push_back(std::move(sheet));
    }
    if (book.sheets.empty()) {
        error = "no sheets";
        return false;
    }
    return true;
}

} // namespace vel::office
