/*
 * Reads and writes report templates as JSON and formats numbers for display. Loading runs from the
 * file's bytes through ParseTemplate to ReadTemplateRoot, which builds a Template from fields,
 * bands, items and grid with small typed getters that fall back to defaults; WriteTemplate walks
 * the same structure the other way. Both directions share the kind table and the band key list, so
 * a name changed there changes the file format. A failed read leaves the caller's template as it
 * was, and saving writes a temporary file that replaces the old one at the end.
 */
#include "ReportTemplate.h"

#include "FileSystem.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace vel::report {

namespace {

// The reader demands exactly this string under "format", so changing it makes templates saved
// earlier unreadable.
const char* const kFormatName = "brenmora-report";

// Ties an element kind to its name in the file. ReadItem searches by name and WriteItem by kind,
// so a kind without a row here would be saved without "kind" and refused on the next load.
struct KindName {
    ItemKind kind;
    const char* name;
};
const KindName kKinds[] = {
    {ItemKind::Text, "text"},         {ItemKind::Field, "field"}, {ItemKind::Picture, "picture"},
    {ItemKind::Line, "line"},         {ItemKind::Rect, "rect"},   {ItemKind::PageNumber, "pageNumber"},
    {ItemKind::Sum, "sum"},           {ItemKind::Barcode, "barcode"}, {ItemKind::Drawer, "drawer"},
};

// Returns the default for a missing key or a value that is not a string. Indexing a const
// Json::Value with an absent key yields null and inserts nothing, but v itself has to be an object
// or null; otherwise jsoncpp throws and ParseTemplate reports the file as damaged.
std::wstring W(const Json::Value& v, const char* key, const std::wstring& def = L"")
{
    const Json::Value& x = v[key];
    return x.isString() ? Utf8ToWide(x.asString()) : def;
}
// Sizes are millimetres; anything past a hundred metres is a damaged file, and
// keeping values in that range keeps every later conversion to device units sound.
double D(const Json::Value& v, const char* key, double def)
{
    constexpr double kLimit = 100000;
    const Json::Value& x = v[key];
    if (!x.isNumeric()) return def;
    double d = x.asDouble();
    if (!std::isfinite(d)) return def;
    // For example, 250000 comes back as 100000 and -250000 as -100000. Zero and negative values
    // pass, so callers that need a positive size have to check it themselves.
    return std::clamp(d, -kLimit, kLimit);
}
// A number outside the range of int makes asInt throw, which ends the whole load in ParseTemplate.
// A value of another type just gives the default.
int I(const Json::Value& v, const char* key, int def)
{
    const Json::Value& x = v[key];
    return x.isNumeric() ? x.asInt() : def;
}
bool B(const Json::Value& v, const char* key, bool def)
{
    const Json::Value& x = v[key];
    return x.isBool() ? x.asBool() : def;
}
// Text other than "center" and "right" counts as left, which is why the writers can leave the key
// out for left alignment.
int AlignOf(const Json::Value& v)
{
    const std::string a = v["align"].isString() ? v["align"].asString() : "";
    return a == "center" ? AlignCenter : a == "right" ? AlignRight : AlignLeft;
}
const char* AlignName(int a) { return a == AlignCenter ? "center" : a == AlignRight ? "right" : "left"; }

// The default font comes in by value and is overwritten key by key, so an object holding just
// "bold" keeps the caller's family and size.
FontSpec ReadFont(const Json::Value& v, FontSpec def)
{
    if (!v.isObject()) return def;
    def.family = W(v, "family", def.family);
    def.size = D(v, "size", def.size);
    def.bold = B(v, "bold", def.bold);
    return def;
}
Json::Value WriteFont(const FontSpec& f)
{
    Json::Value v(Json::objectValue);
    if (!f.family.empty()) v["family"] = WideToUtf8(f.family);
    v["size"] = f.size;
    if (f.bold) v["bold"] = true;
    return v;
}

// Reads the attributes of all kinds alike, whatever this item's kind is, and gives absent ones
// their defaults. An unknown kind fails the whole template, because an element dropped quietly
// would be lost at the next save.
bool ReadItem(const Json::Value& v, Item& it, std::string* error)
{
    const std::string kind = v["kind"].isString() ? v["kind"].asString() : "";
    bool found = false;
    for (const KindName& k : kKinds)
        if (kind == k.name) {
            it.kind = k.kind;
            found = true;
        }
    if (!found) {
        if (error) *error = "unknown element kind \"" + kind + "\"";
        return false;
    }
    it.name = W(v, "name");
    it.x = D(v, "x", 0);
    it.y = D(v, "y", 0);
    it.w = D(v, "w", 0);
    it.h = D(v, "h", 0);
    it.text = W(v, "text");
    it.field = W(v, "field");
    it.format = W(v, "format");
    it.showWhen = W(v, "showWhen");
    it.align = AlignOf(v);
    it.font = ReadFont(v["font"], it.font);
    it.file = W(v, "file");
    it.symbology = W(v, "symbology", L"code128");
    it.showCode = B(v, "showCode", true);
    it.lineWidth = D(v, "lineWidth", 0.2);
    it.pin = I(v, "pin", 0);
    it.onTime = I(v, "on", 25);
    it.offTime = I(v, "off", 250);
    return true;
}

// Writes the common keys first and then those the kind uses. A font set on a line, for instance,
// is not written, so it is back at its default after a save and a load.
Json::Value WriteItem(const Item& it)
{
    Json::Value v(Json::objectValue);
    for (const KindName& k : kKinds)
        if (k.kind == it.kind) v["kind"] = k.name;
    if (!it.name.empty()) v["name"] = WideToUtf8(it.name);
    v["x"] = it.x;
    v["y"] = it.y;
    v["w"] = it.w;
    v["h"] = it.h;
    if (!it.text.empty()) v["text"] = WideToUtf8(it.text);
    if (!it.field.empty()) v["field"] = WideToUtf8(it.field);
    if (!it.format.empty()) v["format"] = WideToUtf8(it.format);
    if (!it.showWhen.empty()) v["showWhen"] = WideToUtf8(it.showWhen);
    switch (it.kind) {
    case ItemKind::Text:
    case ItemKind::Field:
    case ItemKind::PageNumber:
    case ItemKind::Sum:
        if (it.align != AlignLeft) v["align"] = AlignName(it.align);
        v["font"] = WriteFont(it.font);
        break;
    case ItemKind::Picture:
        if (!it.file.empty()) v["file"] = WideToUtf8(it.file);
        break;
    case ItemKind::Line:
    case ItemKind::Rect:
        v["lineWidth"] = it.lineWidth;
        break;
    case ItemKind::Barcode:
        v["symbology"] = WideToUtf8(it.symbology);
        v["showCode"] = it.showCode;
        break;
    case ItemKind::Drawer:
        v["pin"] = it.pin;
        v["on"] = it.onTime;
        v["off"] = it.offTime;
        break;
    }
    return v;
}

// A missing band is valid and stays empty, which matches WriteTemplate leaving out bands with
// neither height nor items. On failure b may hold the items read so far; the caller then discards
// its whole template.
bool ReadBand(const Json::Value& v, Band& b, std::string* error)
{
    b = Band();
    if (v.isNull()) return true;
    if (!v.isObject()) {
        if (error) *error = "a band is not an object";
        return false;
    }
    b.height = D(v, "height", 0);
    // A null "items" iterates zero times, so a band may consist of its height alone.
    for (const Json::Value& it : v["items"]) {
        Item item;
        if (!ReadItem(it, item, error)) return false;
        b.items.push_back(item);
    }
    return true;
}

Json::Value WriteBand(const Band& b)
{
    Json::Value v(Json::objectValue);
    v["height"] = b.height;
    v["items"] = Json::Value(Json::arrayValue);
    for (const Item& it : b.items) v["items"].append(WriteItem(it));
    return v;
}

// The order must match Template::Bands(), because reader and writer pair key i with band i.
const char* const kBandKeys[] = {"reportHeader", "pageHeader", "detail", "pageFooter", "reportFooter"};

} // namespace

// An explicit count wins. Otherwise the page width decides: up to 60 mm gives 32, up to 80 mm
// gives 48, and wider paper scales from 32 per 58 mm and is cut to a whole number, so 112 mm gives
// 61.
int Template::TicketColumns() const
{
    if (ticketColumns > 0) return ticketColumns;
    return PageWidth() <= 60 ? 32 : PageWidth() <= 80 ? 48 : static_cast<int>(PageWidth() / 58.0 * 32);
}

// The band keys and the designer's band numbers depend on this order. The pointers lead into this
// object, so a copy of the template needs its own call.
std::vector<Band*> Template::Bands() { return {&reportHeader, &pageHeader, &detail, &pageFooter, &reportFooter}; }
std::vector<const Band*> Template::Bands() const
{
    return {&reportHeader, &pageHeader, &detail, &pageFooter, &reportFooter};
}

namespace {

// Fills a local template and moves it to the caller as the last step, so an error on the way
// leaves out unchanged. Values of the wrong JSON type can also leave by exception, which
// ParseTemplate catches.
bool ReadTemplateRoot(const Json::Value& root, Template& out, std::string* error)
{
    // A missing "format" reads as an empty string and is refused here as well.
    if (root["format"].asString() != kFormatName) {
        if (error) *error = "not a report template";
        return false;
    }
    Template t;
    t.title = W(root, "title");
    const Json::Value& page = root["page"];
    t.paper = W(page, "paper", L"A4");
    t.width = D(page, "width", 210);
    t.height = D(page, "height", 297);
    // Whatever is not 2 becomes 1, so the template holds one of two values.
    t.orientation = I(page, "orientation", 1) == 2 ? 2 : 1;
    const Json::Value& m = page["margins"];
    t.marginLeft = D(m, "left", 10);
    t.marginTop = D(m, "top", 10);
    t.marginRight = D(m, "right", 10);
    t.marginBottom = D(m, "bottom", 10);
    t.growHeight = B(page, "growHeight", false);
    t.ticketColumns = I(page, "ticketColumns", 0);
    // D bounds the magnitude but lets zero and negative sizes through, so they are refused here.
    if (t.width <= 0 || t.height <= 0) {
        if (error) *error = "the paper has no size";
        return false;
    }
    for (const Json::Value& f : root["fields"]) {
        FieldDef d;
        d.name = W(f, "name");
        d.type = I(f, "type", FieldText);
        d.dbField = W(f, "dbField");
        // Lookups go by name, so a field without one could not be found; it is skipped and does
        // not fail the file.
        if (d.name.empty()) continue;
        t.fields.push_back(d);
    }
    const Json::Value& bands = root["bands"];
    std::vector<Band*> targets = t.Bands();
    for (size_t i = 0; i < targets.size(); ++i)
        if (!ReadBand(bands[kBandKeys[i]], *targets[i], error)) return false;
    const Json::Value& g = root["grid"];
    // Without this object t.grid stays empty and the report has no grid. An empty object still
    // creates a grid with the defaults below.
    if (g.isObject()) {
        Grid grid;
        grid.titleHeight = D(g, "titleHeight", 7);
        grid.rowHeight = D(g, "rowHeight", 6);
        grid.border = B(g, "border", true);
        grid.showTitle = B(g, "showTitle", true);
        grid.font = ReadFont(g["font"], grid.font);
        grid.titleFont = ReadFont(g["titleFont"], grid.titleFont);
        for (const Json::Value& c : g["columns"]) {
            GridColumn col;
            col.name = W(c, "name");
            col.title = W(c, "title", col.name);
            col.field = W(c, "field");
            col.width = D(c, "width", 20);
            col.align = AlignOf(c);
            col.format = W(c, "format");
            grid.columns.push_back(col);
        }
        t.grid = grid;
    }
    out = std::move(t);
    return true;
}

} // namespace

// Works in two stages, text to JSON tree and tree to Template, both inside one try so that a
// jsoncpp exception ends as false with a message like other errors. The error pointer may be null.
bool ParseTemplate(const std::string& utf8, Template& out, std::string* error)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errs;
    std::string text = utf8;
    // A UTF-8 byte order mark is not part of JSON, so it is cut from the copy before parsing.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Nesting deeper than jsoncpp's limit, or a member of another kind than
    // the reader expects (an object where a number belongs, a number beyond
    // int), makes jsoncpp throw: the file is refused like any other damaged one.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errs) || !root.isObject()) {
            // errs is empty when the text is valid JSON but its root is an array or a plain value.
            if (error) *error = errs.empty() ? "not a JSON object" : errs;
            return false;
        }
        return ReadTemplateRoot(root, out, error);
    } catch (const Json::Exception& e) {
        if (error) *error = std::string("damaged template: ") + e.what();
        return false;
    }
}

// Some settings are left out when they equal what ReadTemplateRoot assumes: growHeight when false,
// ticketColumns when not above 0, a column's align when left. A new optional key needs the same
// agreement between writer and reader default.
std::string WriteTemplate(const Template& t)
{
    Json::Value root(Json::objectValue);
    root["format"] = kFormatName;
    root["version"] = 1;
    root["title"] = WideToUtf8(t.title);
    Json::Value& page = root["page"];
    page["paper"] = WideToUtf8(t.paper);
    page["width"] = t.width;
    page["height"] = t.height;
    page["orientation"] = t.orientation;
    page["margins"]["left"] = t.marginLeft;
    page["margins"]["top"] = t.marginTop;
    page["margins"]["right"] = t.marginRight;
    page["margins"]["bottom"] = t.marginBottom;
    if (t.growHeight) page["growHeight"] = true;
    if (t.ticketColumns > 0) page["ticketColumns"] = t.ticketColumns;
    root["fields"] = Json::Value(Json::arrayValue);
    for (const FieldDef& f : t.fields) {
        Json::Value v(Json::objectValue);
        v["name"] = WideToUtf8(f.name);
        v["type"] = f.type;
        if (!f.dbField.empty()) v["dbField"] = WideToUtf8(f.dbField);
        root["fields"].append(v);
    }
    std::vector<const Band*> bands = t.Bands();
    // An omitted band reads back as an empty one. If all five are omitted, "bands" itself is
    // missing, and indexing that null still gives null for each key.
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i]->height > 0 || !bands[i]->items.empty()) root["bands"][kBandKeys[i]] = WriteBand(*bands[i]);
    if (t.grid) {
        Json::Value& g = root["grid"];
        g["titleHeight"] = t.grid->titleHeight;
        g["rowHeight"] = t.grid->rowHeight;
        g["border"] = t.grid->border;
        g["showTitle"] = t.grid->showTitle;
        g["font"] = WriteFont(t.grid->font);
        g["titleFont"] = WriteFont(t.grid->titleFont);
        g["columns"] = Json::Value(Json::arrayValue);
        for (const GridColumn& c : t.grid->columns) {
            Json::Value v(Json::objectValue);
            v["name"] = WideToUtf8(c.name);
            v["title"] = WideToUtf8(c.title);
            v["field"] = WideToUtf8(c.field);
            v["width"] = c.width;
            if (c.align != AlignLeft) v["align"] = AlignName(c.align);
            if (!c.format.empty()) v["format"] = WideToUtf8(c.format);
            g["columns"].append(v);
        }
    }
    Json::StreamWriterBuilder w;
    w["indentation"] = " ";
    w["emitUTF8"] = true;
    return Json::writeString(w, root) + "\n";
}

bool LoadTemplateFile(const std::wstring& path, Template& out, std::string* error)
{
    std::ifstream in(NativePath(path.c_str()), std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open the file";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseTemplate(ss.str(), out, error);
}

// Writes a neighbour file ending in ".tmp" and renames it to the target, so a write that breaks
// off half way leaves the old template in place.
bool SaveTemplateFile(const std::wstring& path, const Template& t)
{
    const std::string native = NativePath(path.c_str());
    const std::string tmp = native + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        if (!o) return false;
        o << WriteTemplate(t);
        // Flushing here turns a full disk into an error before the rename. The end of this scope
        // closes the stream, so the file is complete and closed when it is renamed.
        if (!o.flush()) return false;
    }
    return std::rename(tmp.c_str(), native.c_str()) == 0;
}

// Applies a pattern of 0, #, comma and point. With "#,##0.00" the value -1234.5 becomes
// "-1,234.50"; with "0.##" the value 12.5 becomes "12.5" and 12 becomes "12". NaN and infinity
// print as zero.
std::wstring FormatNumber(double value, const std::wstring& format)
{
    if (!std::isfinite(value)) value = 0;
    if (format.empty()) {
        wchar_t buf[64];
        // The six decimals guarantee a point, so stripping zeros stops there: 100 goes from
        // "100.000000" to "100." to "100" and does not shrink to "1".
        std::swprintf(buf, 64, L"%.6f", value);
        std::wstring s = buf;
        while (!s.empty() && s.back() == L'0') s.pop_back();
        if (!s.empty() && s.back() == L'.') s.pop_back();
        // A tiny negative such as -0.0000001 rounds to "-0.000000" and would otherwise end as
        // "-0".
        if (s == L"-0") s = L"0";
        return s;
    }
    // Literal text before and after the number pattern stays as it is.
    size_t first = format.find_first_of(L"0#");
    // A format with no digit placeholder is plain text and is returned without the number.
    if (first == std::wstring::npos) return format;
    size_t last = format.find_last_of(L"0#");
    while (first > 0 && format[first - 1] == L',') --first;
    const std::wstring prefix = format.substr(0, first), suffix = format.substr(last + 1);
    const std::wstring pat = format.substr(first, last - first + 1);
    const size_t dot = pat.find(L'.');
    const std::wstring intPart = dot == std::wstring::npos ? pat : pat.substr(0, dot);
    const std::wstring decPart = dot == std::wstring::npos ? L"" : pat.substr(dot + 1);
    // One comma anywhere in the integer part turns on grouping by threes; its position does not
    // matter.
    const bool grouping = intPart.find(L',') != std::wstring::npos;
    // Zeros are decimals that must appear, # marks those dropped when they end in zeros. "0.0#"
    // gives one of each, so 2.5 prints as "2.5" and 2.25 as "2.25".
    int fixed = 0, optional = 0;
    for (wchar_t c : decPart) {
        if (c == L'0') ++fixed;
        else if (c == L'#') ++optional;
    }
    wchar_t buf[96];
    // Formats the absolute value, because a minus sign in the digits would upset the grouping; the
    // sign is added at the end.
    std::swprintf(buf, 96, L"%.*f", fixed + optional, std::fabs(value));
    std::wstring num = buf;
    std::wstring ip = num, dp;
    const size_t nd = num.find(L'.');
    if (nd != std::wstring::npos) {
        ip = num.substr(0, nd);
        dp = num.substr(nd + 1);
    }
    while (static_cast<int>(dp.size()) > fixed && !dp.empty() && dp.back() == L'0') dp.pop_back();
    if (grouping) {
        std::wstring g;
        int n = 0;
        // Walks from the last digit and puts a comma after each third one, except in front of the
        // first digit: 123456 becomes "123,456", not ",123,456".
        for (size_t i = ip.size(); i-- > 0;) {
            g.insert(g.begin(), ip[i]);
            if (++n % 3 == 0 && i > 0) g.insert(g.begin(), L',');
        }
        ip = g;
    }
    std::wstring out = ip;
    if (!dp.empty()) out += L"." + dp;
    // Looks at the rounded digits, not the value, so -0.001 with "0.00" prints as "0.00" without a
    // minus.
    bool zero = true;
    for (wchar_t c : out)
        if (c >= L'1' && c <= L'9') zero = false;
    if (value < 0 && !zero) out = L"-" + out;
    // The sign stands between prefix and digits: "T 0" with -5 gives "T -5".
    return prefix + out + suffix;
}

} // namespace vel::report
