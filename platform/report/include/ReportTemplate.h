// A report template as it is kept in a .grf file (UTF-8 JSON, see README.md):
// the page, the record-set fields, the five bands with their elements and
// the detail grid. All lengths are millimetres.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vel::report {

// Field data types of the record set.
enum FieldType { FieldText = 1, FieldInteger = 2, FieldFloat = 3, FieldCurrency = 4 };
inline bool IsNumericType(int type) { return type == FieldInteger || type == FieldFloat || type == FieldCurrency; }

enum class ItemKind { Text, Field, Picture, Line, Rect, PageNumber, Sum, Barcode, Drawer };
enum Align { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };

struct FontSpec {
    std::wstring family; // empty: the CJK default
    double size = 9;     // points
    bool bold = false;
};

struct Item {
    ItemKind kind = ItemKind::Text;
    std::wstring name;       // controls are found by name
    double x = 0, y = 0, w = 0, h = 0;
    std::wstring text;       // static text; prefix of a field or sum; page-number pattern
    std::wstring field;      // field, sum and barcode source
    std::wstring format;     // number format, e.g. "0.00", "#,##0.##"
    // A field whose value decides whether the element prints at all: an
    // empty text or a zero number leaves it out (a ticket's cash line on a
    // bill paid otherwise).
    std::wstring showWhen;
    int align = AlignLeft;
    FontSpec font;
    std::wstring file;       // picture file
    std::wstring symbology;  // barcode: "code128" or "ean13"
    bool showCode = true;    // barcode: the code in text under the bars
    double lineWidth = 0.2;
    int pin = 0, onTime = 25, offTime = 250; // drawer pulse
};

struct Band {
    double height = 0;
    std::vector<Item> items;
};

struct GridColumn {
    std::wstring name, title, field;
    double width = 20;
    int align = AlignLeft;
    std::wstring format;
};

struct Grid {
    double titleHeight = 7;
    double rowHeight = 6;
    bool border = true;
    bool showTitle = true;
    FontSpec font;
    FontSpec titleFont{L"", 9, true};
    std::vector<GridColumn> columns;
};

struct FieldDef {
    std::wstring name;
    int type = FieldText;
    std::wstring dbField; // the column it is read from; empty: the name
};

struct Template {
    std::wstring title;
    std::wstring paper = L"A4";
    double width = 210, height = 297;
    int orientation = 1; // 1 portrait, 2 landscape
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    bool growHeight = false;  // tickets: one page as long as its rows
    int ticketColumns = 0;    // characters per line on a ticket printer; 0: from the width
    std::vector<FieldDef> fields;
    Band reportHeader, pageHeader, detail, pageFooter, reportFooter;
    std::optional<Grid> grid;

    // The page as printed (width and height swapped for landscape).
    double PageWidth() const { return orientation == 2 ? height : width; }
    double PageHeight() const { return orientation == 2 ? width : height; }
    int TicketColumns() const;
    // Every band, in print order.
    std::vector<Band*> Bands();
    std::vector<const Band*> Bands() const;
};

// Reads or writes the JSON text; false with the reason in *error.
bool ParseTemplate(const std::string& utf8, Template& out, std::string* error = nullptr);
std::string WriteTemplate(const Template& t);
bool LoadTemplateFile(const std::wstring& path, Template& out, std::string* error = nullptr);
bool SaveTemplateFile(const std::wstring& path, const Template& t);

// A number written with a format such as "0", "0.00", "#,##0.00" or "0.##"
// (the '#' decimals are dropped when zero); an empty format gives the
// shortest plain text.
std::wstring FormatNumber(double value, const std::wstring& format);

} // namespace vel::report
