/*
 * Cuts a prepared report into pages measured in millimetres, then turns those pages into painted
 * graphics or into text lines for a ticket. BuildLayout records each band, grid title and grid row
 * as a part with its top, its record and the range of records its sums cover. DrawPage and
 * TicketLines both walk these parts and get their band texts from ItemText, so the two outputs
 * share the same field, sum and page number rules. Parts point at the bands inside the report's
 * template, so the template must stay in place and unchanged for as long as a layout is used.
 */
#include "ReportLayout.h"

#include "FileSystem.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace vel::report {

namespace {

const char* const kDefaultFamily = "WenQuanYi Micro Hei";

double GridRowHeight(const Template& t) { return t.grid ? t.grid->rowHeight : 0; }
// Has to match what PlaceRecord adds to y, since BuildLayout decides on page breaks with this
// figure before it places the record.
double RecordHeight(const Template& t) { return GridRowHeight(t) + t.detail.height; }

// Adds the parts of one record (grid row, then the detail band).
void PlaceRecord(const Template& t, PageLayout& page, int rec, double& y)
{
    // A grid part carries no band; the drawing code takes the columns from the template's grid.
    // The sum range stays empty here and in the detail part below, so a sum in the detail band
    // comes to 0.
    if (t.grid) {
        Part p;
        p.kind = Part::GridRow;
        p.record = rec;
        p.y = y;
        page.parts.push_back(p);
        y += t.grid->rowHeight;
    }
    if (t.detail.height > 0 || !t.detail.items.empty()) {
        Part p;
        p.band = &t.detail;
        p.record = rec;
        p.y = y;
        page.parts.push_back(p);
        y += t.detail.height;
    }
}

// Adds one band at y and moves y past it. The sum range is half open: sumFirst 0 and sumEnd 3 add
// up records 0, 1 and 2. A band of no height is still placed when it has items, because these may
// draw at their own offsets.
void PlaceBand(const Band& b, PageLayout& page, int rec, int sumFirst, int sumEnd, double& y)
{
    if (b.height <= 0 && b.items.empty()) return;
    Part p;
    p.band = &b;
    p.record = rec;
    p.sumFirst = sumFirst;
    p.sumEnd = sumEnd;
    p.y = y;
    page.parts.push_back(p);
    y += b.height;
}

void PlaceGridTitle(const Template& t, PageLayout& page, double& y)
{
    if (!t.grid || !t.grid->showTitle) return;
    Part p;
    p.kind = Part::GridTitle;
    p.y = y;
    page.parts.push_back(p);
    y += t.grid->titleHeight;
}

} // namespace

// Produces one page that grows with its content, or a run of fixed pages with the page header and
// grid title repeated on each. Either way there is at least one page, even without records.
CVelReport::Layout BuildLayout(const CVelReport& report)
{
    const Template& t = report.GetTemplate();
    CVelReport::Layout layout;
    const int printerOrientation = const_cast<CVelReport&>(report).Printer()->GetOrientation();
    // The printer's choice replaces the template's orientation only on fixed pages and only when
    // it is not 0, the default. A growing page keeps the template's own.
    layout.orientation = (!t.growHeight && printerOrientation != 0) ? printerOrientation : t.orientation;
    layout.marginLeft = t.marginLeft;
    // Landscape swaps the template's measures: 210 by 297 becomes 297 wide and 210 high.
    const double pageW = layout.orientation == 2 ? t.height : t.width;
    const double pageH = layout.orientation == 2 ? t.width : t.height;
    const int n = static_cast<int>(report.Records().size());
    // Headers and footers show the fields of the first record; -1 tells ItemText that there is
    // none.
    const int first = n > 0 ? 0 : -1;
    const double titleH = t.grid && t.grid->showTitle ? t.grid->titleHeight : 0;

    if (t.growHeight) {
        PageLayout page;
        page.width = pageW;
        double y = t.marginTop;
        PlaceBand(t.reportHeader, page, first, 0, n, y);
        PlaceBand(t.pageHeader, page, first, 0, n, y);
        PlaceGridTitle(t, page, y);
        for (int r = 0; r < n; ++r) PlaceRecord(t, page, r, y);
        PlaceBand(t.reportFooter, page, first, 0, n, y);
        PlaceBand(t.pageFooter, page, first, 0, n, y);
        // The page ends just below its content: a top margin of 3, ten records of 5 and a bottom
        // margin of 5 give 58 mm. A nearly empty one is still 20 mm long.
        page.height = std::max(y + t.marginBottom, 20.0);
        layout.pages.push_back(page);
        return layout;
    }

    const double bottom = pageH - t.marginBottom;
    const double footerH = t.pageFooter.height;
    PageLayout page;
    double y = 0;
    int pageFirst = 0;
    // Resets the page and y, then places the bands that open a page. The report header goes on the
    // first page only. The page header's sum range is provisional, since the page's last record is
    // not known until endPage narrows it.
    auto startPage = [&](bool firstPage) {
        page = PageLayout();
        page.width = pageW;
        page.height = pageH;
        y = t.marginTop;
        if (firstPage) PlaceBand(t.reportHeader, page, first, 0, n, y);
        PlaceBand(t.pageHeader, page, first, 0, n, y);
        PlaceGridTitle(t, page, y);
    };
    // Closes the page before record pageEnd, which becomes the first record of the next one. The
    // footer's place is fixed, whatever y has reached: with a page height of 297, a bottom margin
    // of 10 and a footer of 8 it starts at 279.
    auto endPage = [&](int pageEnd) {
        double fy = bottom - footerH;
        PlaceBand(t.pageFooter, page, first, pageFirst, pageEnd, fy);
        // The header band takes the page's records for its sums too.
        for (Part& p : page.parts)
            if (p.band == &t.pageHeader) {
                p.sumFirst = pageFirst;
                p.sumEnd = pageEnd;
            }
        layout.pages.push_back(page);
        pageFirst = pageEnd;
    };
    startPage(true);
    const double recH = RecordHeight(t);
    for (int r = 0; r < n; ++r) {
        // A page always takes at least one record, so a tall record cannot loop.
        const bool pageHasRecords = r > pageFirst;
        // Records are not split. With the footer starting at 279, y at 270 and a record height of
        // 10, the record would end at 280 and moves to a new page.
        if (pageHasRecords && y + recH > bottom - footerH) {
            endPage(r);
            startPage(false);
        }
        PlaceRecord(t, page, r, y);
    }
    if (t.reportFooter.height > 0 || !t.reportFooter.items.empty()) {
        // The report footer moves to a new page when it would run into the page footer, but not
        // from a page that holds nothing except the grid title, where moving gains no room. The
        // 0.01 absorbs rounding in the added heights. The new page has no records, so its page
        // sums are 0.
        if (y + t.reportFooter.height > bottom - footerH && y > t.marginTop + titleH + 0.01) {
            endPage(n);
            startPage(false);
        }
        PlaceBand(t.reportFooter, page, first, 0, n, y);
    }
    endPage(n);
    return layout;
}

QFont MakeFont(const FontSpec& spec)
{
    QFont f(spec.family.empty() ? QString(kDefaultFamily) : QString::fromStdWString(spec.family));
    f.setPointSizeF(spec.size > 0 ? spec.size : 9);
    f.setBold(spec.bold);
    return f;
}

// page counts from 0. A showWhen field without a value blanks the whole text, prefix included.
std::wstring ItemText(const CVelReport& report, const Item& it, const Part& part, int page, int pages)
{
    const auto& recs = report.Records();
    const CVelReport::Record* rec =
        part.record >= 0 && part.record < static_cast<int>(recs.size()) ? &recs[part.record] : nullptr;
    if (!it.showWhen.empty() && !report.FieldHasValue(rec, it.showWhen)) return L"";
    switch (it.kind) {
    case ItemKind::Text: return it.text;
    // The item's own text is a prefix to the value, so a label and its field can be one item.
    case ItemKind::Field: return it.text + report.FieldText(rec, it.field, it.format);
    case ItemKind::Barcode: return report.FieldText(rec, it.field, L"");
    case ItemKind::Sum: {
        double sum = 0;
        const int idx = report.FieldIndex(it.field);
        // An unknown field gives index -1, the loop does not run, and 0 is printed in the item's
        // format. Unset values are skipped.
        for (int r = part.sumFirst; idx >= 0 && r < part.sumEnd && r < static_cast<int>(recs.size()); ++r)
            if (recs[r][idx].set) sum += recs[r][idx].number;
        return it.text + FormatNumber(sum, it.format);
    }
    case ItemKind::PageNumber: {
        // On the first of three pages the default pattern becomes 1/3. Every occurrence of a key
        // is replaced, and the search ends because the digits put in contain no key.
        std::wstring s = it.text.empty() ? L"{page}/{pages}" : it.text;
        auto put = [&s](const std::wstring& key, int v) {
            for (size_t at; (at = s.find(key)) != std::wstring::npos;) s.replace(at, key.size(), std::to_wstring(v));
        };
        put(L"{pages}", pages);
        put(L"{page}", page + 1);
        return s;
    }
    default: return L"";
    }
}

namespace {

int QtAlign(int align)
{
    const int h = align == AlignCenter ? Qt::AlignHCenter : align == AlignRight ? Qt::AlignRight : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

void DrawText(QPainter& p, const QRectF& r, const std::wstring& text, int align, const FontSpec& font)
{
    if (text.empty()) return;
    p.setFont(MakeFont(font));
    p.setPen(Qt::black);
    p.drawText(r, QtAlign(align) | Qt::TextWordWrap, QString::fromStdWString(text));
}

} // namespace

// k is the number of dots per millimetre. The layout stays in millimetres and is scaled only here,
// so one layout serves every resolution: at 300 dpi k is about 11.81, and 10 mm come to 118 dots.
void DrawPage(const CVelReport& report, const CVelReport::Layout& layout, int page, QPainter& p, double k)
{
    const Template& t = report.GetTemplate();
    const PageLayout& pl = layout.pages[page];
    const int pages = static_cast<int>(layout.pages.size());
    const double left = layout.marginLeft;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(0, 0, pl.width * k, pl.height * k), Qt::white);
    for (const Part& part : pl.parts) {
        if (part.kind == Part::GridTitle || part.kind == Part::GridRow) {
            // Grid parts are only made when the template has a grid, so the dereference holds.
            const Grid& g = *t.grid;
            const bool title = part.kind == Part::GridTitle;
            const double h = title ? g.titleHeight : g.rowHeight;
            const auto& recs = report.Records();
            const CVelReport::Record* rec =
                part.record >= 0 && part.record < static_cast<int>(recs.size()) ? &recs[part.record] : nullptr;
            double x = left;
            for (const GridColumn& c : g.columns) {
                const QRectF cell(x * k, part.y * k, c.width * k, h * k);
                if (g.border) {
                    // Lines are 0.15 mm wide but at least one dot, so they do not vanish at low
                    // resolutions.
                    p.setPen(QPen(Qt::black, std::max(1.0, 0.15 * k)));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(cell);
                }
                // Keeps the text 0.8 mm away from the cell's left and right borders.
                const QRectF inner = cell.adjusted(0.8 * k, 0, -0.8 * k, 0);
                if (title) DrawText(p, inner, c.title, AlignCenter, g.titleFont);
                else DrawText(p, inner, report.FieldText(rec, c.field, c.format), c.align, g.font);
                x += c.width;
            }
            continue;
        }
        for (const Item& it : part.band->items) {
            const QRectF r((left + it.x) * k, (part.y + it.y) * k, it.w * k, it.h * k);
            switch (it.kind) {
            case ItemKind::Text:
            case ItemKind::Field:
            case ItemKind::Sum:
            case ItemKind::PageNumber:
                DrawText(p, r, ItemText(report, it, part, page, pages), it.align, it.font);
                break;
            case ItemKind::Line:
                p.setPen(QPen(Qt::black, std::max(1.0, it.lineWidth * k)));
                // w and h are the offsets to the end point: h of 0 gives a horizontal line, w of 0
                // a vertical one.
                p.drawLine(QPointF(r.left(), r.top()), QPointF(r.left() + r.width(), r.top() + r.height()));
                break;
            case ItemKind::Rect:
                p.setPen(QPen(Qt::black, std::max(1.0, it.lineWidth * k)));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
                break;
            case ItemKind::Picture: {
                if (it.file.empty()) break;
                // The file is read again on each drawing; one that is missing or unreadable leaves
                // its place blank.
                QImage img(QString::fromStdString(NativePath(it.file.c_str())));
                if (img.isNull()) break;
                // The picture keeps its proportions and is centred: 200 by 100 pixels in a box of
                // 40 by 40 become 40 by 20, with 10 free above and below.
                QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
                p.drawImage(QRectF(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2,
                                   s.width(), s.height()),
                            img);
                break;
            }
            case ItemKind::Barcode: {
                const std::wstring code = ItemText(report, it, part, page, pages);
                if (code.empty()) break;
                if (!DrawBarcode(p, r, code, it.symbology, it.showCode, MakeFont(it.font)))
                    DrawText(p, r, code, AlignCenter, it.font);
                break;
            }
            // Has nothing to paint; PrintToTicket turns it into a printer command.
            case ItemKind::Drawer: break;
            }
        }
    }
    p.restore();
}

// Counts two columns for CJK, Hangul and full-width forms and one for anything else, so "A中" is 3
// wide. Ticket code must measure with this and not with the string's length, or columns drift.
int DisplayWidth(const std::wstring& text)
{
    int w = 0;
    for (wchar_t c : text) w += (c >= 0x2E80 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7A4) ||
                                         (c >= 0xF900 && c < 0xFB00) || (c >= 0xFE30 && c < 0xFE50) ||
                                         (c >= 0xFF00 && c < 0xFF61) || (c >= 0xFFE0 && c < 0xFFE7)
                                     ? 2
                                     : 1;
    return w;
}

namespace {

struct Segment {
    int start;         // column
    std::wstring text;
};

// Cuts a text to at most n display columns.
std::wstring Fit(const std::wstring& s, int n)
{
    std::wstring out;
    int w = 0;
    for (wchar_t c : s) {
        const int cw = DisplayWidth(std::wstring(1, c));
        // Stops before a wide character that would straddle the limit, so the result may be one
        // column short: "中文" cut to 3 columns gives "中".
        if (w + cw > n) break;
        out += c;
        w += cw;
    }
    return out;
}

// Joins segments into one line from left to right. A segment that would overlap the one before is
// pushed to one blank after it: "ABCDE" at 0 and "12" at 3 give "ABCDE 12". Text beyond the last
// column is cut.
std::wstring Compose(std::vector<Segment> segs, int columns)
{
    std::sort(segs.begin(), segs.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });
    std::wstring line;
    int used = 0;
    for (const Segment& s : segs) {
        if (s.text.empty()) continue;
        int start = std::max(0, s.start);
        if (start < used) start = used == 0 ? 0 : used + 1;
        // Segments are sorted and used only grows, so the remaining ones would not fit either.
        if (start >= columns) break;
        line.append(static_cast<size_t>(start - used), L' ');
        const std::wstring piece = Fit(s.text, columns - start);
        line += piece;
        used = start + DisplayWidth(piece);
    }
    while (!line.empty() && line.back() == L' ') line.pop_back();
    return line;
}

} // namespace

// Prints the layout's parts as text on a fixed number of columns. Items keep their order and
// horizontal place, but vertical distances are not turned into blank lines, and parts that give no
// text add no line.
std::vector<std::wstring> TicketLines(const CVelReport& report, const CVelReport::Layout& layout, int columns)
{
    const Template& t = report.GetTemplate();
    std::vector<std::wstring> lines;
    const double contentW = std::max(1.0, t.PageWidth() - t.marginLeft - t.marginRight);
    // With a content width of 48 mm and 32 columns, 24 mm falls on column 16.
    auto col = [&](double mm) { return static_cast<int>(std::lround(mm / contentW * columns)); };
    // Aligns by display width: in the same 48 mm, a right-aligned "12.50" in a box from 24 to 48
    // mm starts at 32 - 5 = 27.
    auto place = [&](const std::wstring& text, double x, double w, int align) {
        Segment s{col(x), text};
        const int tw = DisplayWidth(text);
        if (align == AlignRight) s.start = col(x + w) - tw;
        else if (align == AlignCenter) s.start = col(x + w / 2) - tw / 2;
        // Moves a text left when it would run off the paper; one wider than the paper starts at 0.
        s.start = std::clamp(s.start, 0, std::max(0, columns - tw));
        return s;
    };
    const int pages = static_cast<int>(layout.pages.size());
    for (int pg = 0; pg < pages; ++pg)
        for (const Part& part : layout.pages[pg].parts) {
            if (part.kind != Part::Items) {
                const Grid& g = *t.grid;
                const auto& recs = report.Records();
                const CVelReport::Record* rec =
                    part.record >= 0 && part.record < static_cast<int>(recs.size()) ? &recs[part.record] : nullptr;
                std::vector<Segment> segs;
                double x = 0;
                for (const GridColumn& c : g.columns) {
                    const std::wstring text = part.kind == Part::GridTitle ? c.title
                                                                           : report.FieldText(rec, c.field, c.format);
                    // One column less than the cell keeps neighbours apart: a cell of 16 columns
                    // takes 15. Even the narrowest cell keeps one column.
                    segs.push_back(place(Fit(text, std::max(1, col(c.width) - 1)), x, c.width,
                                         part.kind == Part::GridTitle ? AlignLeft : c.align));
                    x += c.width;
                }
                std::wstring l = Compose(segs, columns);
                if (!l.empty()) lines.push_back(l);
                continue;
            }
            // Elements whose tops lie within a text line of each other share it.
            std::vector<const Item*> items;
            for (const Item& it : part.band->items) items.push_back(&it);
            // Stable, so items with the same top stay in template order.
            std::stable_sort(items.begin(), items.end(), [](const Item* a, const Item* b) { return a->y < b->y; });
            std::vector<Segment> segs;
            // Far above any normal item, so that the first one opens a line.
            double lineTop = -1000;
            auto flush = [&]() {
                // A text alone on its line wraps instead of being cut.
                if (segs.size() == 1 && DisplayWidth(segs[0].text) > columns - segs[0].start) {
                    // place has already shifted whatever fits, so this is a text wider than the
                    // whole paper: 40 columns on a paper of 32 give lines of 32 and 8.
                    std::wstring rest = segs[0].text;
                    const int start = std::min(segs[0].start, columns / 2);
                    while (!rest.empty()) {
                        const std::wstring piece = Fit(rest, columns - start);
                        // A wide character that does not fit into the columns left gives an empty
                        // piece, and without this exit the loop would never end.
                        if (piece.empty()) break;
                        lines.push_back(std::wstring(static_cast<size_t>(start), L' ') + piece);
                        rest.erase(0, piece.size());
                    }
                    segs.clear();
                    return;
                }
                std::wstring l = Compose(segs, columns);
                if (!l.empty()) lines.push_back(l);
                segs.clear();
            };
            for (const Item* it : items) {
                if (it->kind == ItemKind::Drawer || it->kind == ItemKind::Picture || it->kind == ItemKind::Rect) continue;
                // Measured from the first item of the line, not from the previous item: tops at 0,
                // 2 and 3 mm put the first two together and start a new line at 3.
                if (it->y >= lineTop + 2.5) {
                    flush();
                    lineTop = it->y;
                }
                if (it->kind == ItemKind::Line) {
                    // Only a nearly level line becomes a row of dashes. Text collected so far goes
                    // out first so that it stays above the rule.
                    if (std::fabs(it->h) < 0.5) {
                        flush();
                        lines.push_back(std::wstring(static_cast<size_t>(columns), L'-'));
                    }
                    continue;
                }
                const std::wstring text = ItemText(report, *it, part, pg, pages);
                // A barcode item arrives here as its code and is printed as characters, not bars.
                segs.push_back(place(text, it->x, it->w, it->align));
            }
            flush();
        }
    return lines;
}

} // namespace vel::report
