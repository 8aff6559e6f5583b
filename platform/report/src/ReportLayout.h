// Pages of a prepared report: which band (or grid row) lands where.
#pragma once

#include "VelReport.h"

#include <string>
#include <vector>

class QPainter;
class QRectF;
class QFont;

namespace vel::report {

struct Part {
    enum Kind { Items, GridTitle, GridRow } kind = Items;
    const Band* band = nullptr;
    int record = -1;         // the record an element shows (-1: none)
    int sumFirst = 0, sumEnd = 0; // records that sums add up
    double y = 0;            // top, millimetres from the page's top
};

struct PageLayout {
    double width = 0, height = 0;
    std::vector<Part> parts;
};

} // namespace vel::report

struct CVelReport::Layout {
    std::vector<vel::report::PageLayout> pages;
    int orientation = 1;
    double marginLeft = 0;
};

namespace vel::report {

CVelReport::Layout BuildLayout(const CVelReport& report);
void DrawPage(const CVelReport& report, const CVelReport::Layout& layout, int page, QPainter& painter, double dotsPerMm);
// The text an element shows for a part ("" for lines, boxes and pictures).
std::wstring ItemText(const CVelReport& report, const Item& it, const Part& part, int page, int pages);
// The bars of a code into a rectangle; false when the code cannot be encoded.
bool DrawBarcode(QPainter& painter, const QRectF& rect, const std::wstring& code, const std::wstring& symbology,
                 bool showCode, const QFont& font);
QFont MakeFont(const FontSpec& spec);
// A ticket as its text lines, laid out on a grid of columns (a Chinese
// character takes two).
std::vector<std::wstring> TicketLines(const CVelReport& report, const CVelReport::Layout& layout, int columns);
int DisplayWidth(const std::wstring& text);

} // namespace vel::report
