// .xlsx: written by libxlsxwriter, read with minizip and pugixml.
#include <xlsxwriter.h>
#include <unzip.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <map>

#include "AfxString.h"
#include "SpreadsheetFormats.h"

namespace vel::office {

bool WriteXlsx(const std::string& path, const Book& book, std::string& error)
{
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
    lxw_error e = workbook_close(wb);
    if (ok && e != LXW_NO_ERROR) {
        error = lxw_strerror(e);
        ok = false;
    }
    return ok;
}

namespace {

class Zip {
public:
    explicit Zip(const std::string& path) : m_zip(unzOpen(path.c_str())) {}
    ~Zip()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    bool ok() const { return m_zip != nullptr; }
    bool Read(const std::string& name, std::string& out)
    {
        out.clear();
        if (unzLocateFile(m_zip, name.c_str(), 2) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        char buf[65536];
        int n;
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        unzCloseCurrentFile(m_zip);
        return n == 0;
    }

private:
    unzFile m_zip;
};

// The element name without its namespace prefix.
const char* Local(pugi::xml_node n)
{
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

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

std::string Resolve(const std::string& target)
{
    if (!target.empty() && target[0] == '/')
        return target.substr(1);
    return "xl/" + target;
}

} // namespace

bool ReadXlsx(const std::string& path, Book& book, std::string& error)
{
    Zip zip(path);
    if (!zip.ok()) {
        error = "not a zip file";
        return false;
    }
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
    std::vector<std::string> shared;
    if (zip.Read("xl/sharedStrings.xml", text) && sstDoc.load_buffer(text.data(), text.size()))
        for (pugi::xml_node si : sstDoc.document_element().children())
            if (std::strcmp(Local(si), "si") == 0)
                shared.push_back(Texts(si));

    pugi::xml_node sheets = Child(wbDoc.document_element(), "sheets");
    for (pugi::xml_node s : sheets.children()) {
        std::string rid;
        for (pugi::xml_attribute a : s.attributes()) {
            const char* colon = std::strrchr(a.name(), ':');
            if (colon && std::strcmp(colon + 1, "id") == 0)
                rid = a.value();
        }
        auto t = targets.find(rid);
        pugi::xml_document sheetDoc;
        if (t == targets.end() || !zip.Read(Resolve(t->second), text) ||
            !sheetDoc.load_buffer(text.data(), text.size())) {
            error = "missing sheet part";
            return false;
        }
        Sheet sheet;
        sheet.name = Utf8ToWide(s.attribute("name").value());
        long rowNo = 0;
        for (pugi::xml_node row : Child(sheetDoc.document_element(), "sheetData").children()) {
            rowNo = row.attribute("r") ? row.attribute("r").as_int() : rowNo + 1;
            long colNo = 0;
            for (pugi::xml_node c : row.children()) {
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
                } else if (type == "b") {
                    cell.kind = Cell::Text, cell.text = std::strcmp(v, "1") == 0 ? L"TRUE" : L"FALSE";
                } else if (*v) {
                    cell.kind = Cell::Number, cell.number = std::strtod(v, nullptr);
                }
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
