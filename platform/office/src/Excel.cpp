/*
 * Carries out the spreadsheet calls in memory, on a Book whose sheets store their cells in a map.
 * Each wrapper method first casts its m_lpDispatch to the object class it needs and raises a
 * COleDispatchException when that does not fit. Control runs from application to workbooks,
 * workbook, worksheets, worksheet and range; the last three kinds of object point at the
 * workbook's one Book, so a value set through one range is seen through the others. Files are
 * touched only by Workbooks::Open and by SaveAs, which Save and Close also go through. Objects
 * returned as LPDISPATCH carry a reference that belongs to the caller.
 */
#include "Excel.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "FileSystem.h"
#include "OfficeObjects.h"

using namespace vel::office;

namespace {

// The bounds for cells written or addressed here, whatever format the book is saved in later.
// Column 16384 is XFD.
constexpr long kMaxRows = 1048576;
constexpr long kMaxCols = 16384;

// Throws a pointer, so handlers must catch COleDispatchException* and dispose of it as the class
// library expects. Being noreturn, it may end a function such as ToLong that has no return after
// it.
[[noreturn]] void Fail(LPCTSTR what, SCODE sc = DISP_E_EXCEPTION) { throw new COleDispatchException(what, sc); }

// The cast gives null both for a wrapper with nothing attached and for an object of another class,
// so both end in the same error text. No reference is taken: the result is good only while the
// wrapper keeps its object.
template <class T> T* Object(LPDISPATCH d, LPCTSTR what)
{
    auto* o = dynamic_cast<T*>(d);
    if (!o)
        Fail(what);
    return o;
}

// A new object handed to the caller with its one reference.
template <class T> LPDISPATCH Hand(T* o) { return o; }

// Reads an index given as an integer, a double or a text. Other types, VT_EMPTY among them, raise
// a type mismatch instead of counting as 0.
long ToLong(const VARIANT& v, LPCTSTR what)
{
    switch (v.vt) {
    case VT_I4:
        return v.lVal;
    case VT_I2:
        return v.iVal;
    case VT_R8:
        // Rounds to the nearest whole number, halves upwards: 2.5 gives 3 and -2.5 gives -2.
        return static_cast<long>(std::floor(v.dblVal + 0.5));
    case VT_BSTR: {
        wchar_t* end = nullptr;
        long n = std::wcstol(v.bstrVal.GetString(), &end, 10);
        // The number must reach the end of the text, so "3a" is refused. An empty text is ruled
        // out separately because wcstol would give 0 for it.
        if (end && *end == 0 && !v.bstrVal.IsEmpty())
            return n;
        break;
    }
    default:
        break;
    }
    Fail(what, DISP_E_TYPEMISMATCH);
}

// True when the whole text, less the white space around it, is one finite decimal number: " 12 "
// gives 12, while "1,5" and a blank text are refused. On false, value may already have been
// overwritten, so callers must go by the result.
bool ParseNumber(const std::wstring& text, double& value)
{
    size_t b = 0, e = text.size();
    while (b < e && std::iswspace(text[b]))
        ++b;
    while (e > b && std::iswspace(text[e - 1]))
        --e;
    if (b == e)
        return false;
    std::wstring core = text.substr(b, e - b);
    // Only plain decimal notation counts as typed numbers (no hex, inf, nan).
    for (wchar_t c : core)
        if (!(std::iswdigit(c) || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E'))
            return false;
    wchar_t* end = nullptr;
    value = std::wcstod(core.c_str(), &end);
    // The character check above still lets "1-2" through; wcstod stops at the second sign, so the
    // end test refuses it. "1e999" overflows to infinity and is refused by isfinite.
    return end && *end == 0 && std::isfinite(value);
}

// A value put into a cell, read as the program reads what is typed.
Cell CellFrom(const VARIANT& v)
{
    // Starts out Empty, so the branches that just break yield an empty cell, which the callers
    // treat as a deletion.
    Cell c;
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_I2:
        c.kind = Cell::Number, c.number = v.iVal;
        break;
    case VT_I4:
        c.kind = Cell::Number, c.number = v.lVal;
        break;
    case VT_R8:
        c.kind = Cell::Number, c.number = v.dblVal;
        break;
    case VT_BOOL:
        // A Cell has no boolean kind, so a boolean is stored as text and is read back as VT_BSTR.
        c.kind = Cell::Text, c.text = v.boolVal ? L"TRUE" : L"FALSE";
        break;
    case VT_BSTR: {
        const std::wstring& s = v.bstrVal.str();
        if (s.empty())
            break;
        if (s[0] == L'\'') {
            // The apostrophe itself is not stored: "'007" becomes the text 007, where "007" would
            // become the number 7. An apostrophe alone leaves nothing and makes the cell Empty.
            c.kind = Cell::Text, c.text = s.substr(1);
            if (c.text.empty())
                c.kind = Cell::Empty;
        } else if (ParseNumber(s, c.number)) {
            c.kind = Cell::Number;
        } else {
            c.kind = Cell::Text, c.text = s;
        }
        break;
    }
    default:
        // Dates, error values (an omitted argument is one) and dispatch objects end up here.
        Fail(L"Type mismatch", DISP_E_TYPEMISMATCH);
    }
    return c;
}

// Storing an Empty cell removes its entry instead, so that GetUsedRange, which counts every entry
// in the map, is not stretched by cleared cells.
void PutCell(Sheet& sheet, long row, long col, const Cell& cell)
{
    if (row < 1 || col < 1 || row > kMaxRows || col > kMaxCols)
        Fail(L"Cell outside the sheet", DISP_E_BADINDEX);
    if (cell.kind == Cell::Empty)
        sheet.cells.erase({row, col});
    else
        sheet.cells[{row, col}] = cell;
}

CString NumberText(double v)
{
    CString s;
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, and 5.0 as 5.
    s.Format(L"%.15g", v);
    return s;
}

// "A1" -> (1, 1); false when it is no cell reference.
bool ParseCellRef(const std::wstring& ref, long& row, long& col)
{
    size_t i = 0;
    col = 0;
    while (i < ref.size() && std::iswalpha(ref[i])) {
        // Letters are base-26 digits running from 1 to 26 with no zero: "Z" is 26, "AA" is 1 * 26
        // + 1 = 27. Checking the limit after each letter keeps a long run of letters from
        // overflowing col.
        col = col * 26 + (std::towupper(ref[i]) - L'A' + 1);
        if (col > kMaxCols)
            return false;
        ++i;
    }
    // Both parts are required: "12" has no letters and "AB" has no digits. "$A$1" fails here too,
    // since it does not begin with a letter.
    if (i == 0 || i == ref.size())
        return false;
    row = 0;
    for (; i < ref.size(); ++i) {
        if (!std::iswdigit(ref[i]))
            return false;
        // The limit is checked digit by digit for the same reason as with the column, so row
        // cannot overflow.
        row = row * 10 + (ref[i] - L'0');
        if (row > kMaxRows)
            return false;
    }
    // Refuses "A0", because rows count from 1.
    return row >= 1;
}

} // namespace

// ---- _Application ----

void _Application::SetVisible(BOOL bNewValue) { Object<ApplicationObject>(m_lpDispatch, L"No application")->visible = bNewValue; }
BOOL _Application::GetVisible() { return Object<ApplicationObject>(m_lpDispatch, L"No application")->visible; }
// The value is ignored here and in SetUserControl; the call only makes sure that an application is
// attached.
void _Application::SetDisplayAlerts(BOOL) { Object<ApplicationObject>(m_lpDispatch, L"No application"); }
void _Application::SetUserControl(BOOL) { Object<ApplicationObject>(m_lpDispatch, L"No application"); }

LPDISPATCH _Application::GetWorkbooks()
{
    auto* app = Object<ApplicationObject>(m_lpDispatch, L"No application");
    if (app->quit)
        Fail(L"The application has quit");
    // The collection is made on first use and kept by the application, so repeated calls return
    // the same object.
    if (!app->books)
        app->books = new WorkbooksObject;
    // The reference from new stays with the application; this one is for the caller.
    app->books->AddRef();
    return app->books;
}

// No active sheet is tracked: the answer is the first sheet of the first workbook in the
// collection, whichever was used last.
LPDISPATCH _Application::GetActiveSheet()
{
    LPDISPATCH d = GetWorkbooks();
    Workbooks books(d);
    if (books.GetCount() == 0)
        Fail(L"No workbook is open");
    _Workbook wb(books.GetItem(COleVariant(1L)));
    Worksheets sheets(wb.GetWorksheets());
    return sheets.GetItem(COleVariant(1L));
}

// Only the first call is counted. Quitting neither saves nor closes workbooks; it makes
// GetWorkbooks refuse from then on, while workbook objects already handed out do not look at this
// flag.
void _Application::Quit()
{
    auto* app = Object<ApplicationObject>(m_lpDispatch, L"No application");
    if (!app->quit)
        ApplicationObject::CountQuit();
    app->quit = true;
}

// ---- Workbooks ----

namespace {
// Puts a workbook without sheets into the collection. The caller has to fill in at least one,
// since GetActiveSheet asks for sheet 1.
WorkbookObject* NewWorkbook(WorkbooksObject* books)
{
    auto* wb = new WorkbookObject;
    books->books.push_back(wb); // the collection's reference
    wb->AddRef();               // the caller's
    return wb;
}
} // namespace

LPDISPATCH Workbooks::Add(const VARIANT& Template)
{
    auto* books = Object<WorkbooksObject>(m_lpDispatch, L"No workbooks");
    // Both an omitted argument and an empty variant mean "no template".
    if (!Template.IsOmitted() && Template.vt != VT_EMPTY)
        Fail(L"Workbook templates are not supported");
    WorkbookObject* wb = NewWorkbook(books);
    Sheet sheet;
    sheet.name = L"Sheet1";
    wb->book->sheets.push_back(std::move(sheet));
    return Hand(wb);
}

LPDISPATCH Workbooks::Open(LPCTSTR Filename, const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&,
                           const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&,
                           const VARIANT&, const VARIANT&, const VARIANT&)
{
    auto* books = Object<WorkbooksObject>(m_lpDispatch, L"No workbooks");
    // The file is read into a local book first, so a failed or empty one raises before anything is
    // added to the collection.
    Book book;
    std::string error;
    if (!ReadBook(vel::NativePath(Filename), book, &error))
        Fail(CString(L"Cannot open the workbook: ") + CString(error));
    if (book.sheets.empty())
        Fail(L"The workbook has no sheet");
    WorkbookObject* wb = NewWorkbook(books);
    *wb->book = std::move(book);
    // Remembered so that Save can write back under the same name.
    wb->fullName = Filename;
    return Hand(wb);
}

long Workbooks::GetCount() { return static_cast<long>(Object<WorkbooksObject>(m_lpDispatch, L"No workbooks")->books.size()); }

LPDISPATCH Workbooks::GetItem(const VARIANT& Index)
{
    auto* books = Object<WorkbooksObject>(m_lpDispatch, L"No workbooks");
    // Workbooks are found by number only: the text "2" is read as 2, and any other name raises a
    // type mismatch.
    long i = ToLong(Index, L"Bad workbook index");
    if (i < 1 || i > static_cast<long>(books->books.size()))
        Fail(L"No such workbook", DISP_E_BADINDEX);
    WorkbookObject* wb = books->books[i - 1];
    wb->AddRef();
    return wb;
}

void Workbooks::Close()
{
    auto* books = Object<WorkbooksObject>(m_lpDispatch, L"No workbooks");
    for (auto* b : books->books) {
        // Callers may still hold references to these workbooks, so each is marked before the
        // collection lets go of it; GetWorksheets and SaveAs then refuse. Nothing is saved.
        b->closed = true;
        b->Release();
    }
    // The pointers must go along with the references given up above, or a later GetItem would hand
    // out a released object.
    books->books.clear();
}

// ---- _Workbook ----

LPDISPATCH _Workbook::GetWorksheets()
{
    auto* wb = Object<WorkbookObject>(m_lpDispatch, L"No workbook");
    if (wb->closed)
        Fail(L"The workbook is closed");
    // A new object for each call, but on the same book. Worksheet and range objects obtained
    // earlier do not check the closed flag themselves.
    return new WorksheetsObject(wb->book);
}

void _Workbook::SaveAs(const VARIANT& Filename, const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&,
                       const VARIANT&, long, const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&,
                       const VARIANT&)
{
    // Of the arguments only Filename is used: the extension decides the format, whatever
    // FileFormat says.
    auto* wb = Object<WorkbookObject>(m_lpDispatch, L"No workbook");
    if (wb->closed)
        Fail(L"The workbook is closed");
    if (Filename.vt != VT_BSTR || Filename.bstrVal.IsEmpty())
        Fail(L"SaveAs needs a file name", DISP_E_TYPEMISMATCH);
    std::string path = vel::NativePath(Filename.bstrVal);
    std::string error;
    if (!WriteBook(path, *wb->book, FormatForName(path), &error))
        Fail(CString(L"Cannot save the workbook: ") + CString(error));
    // Set only after a successful write, so a failed SaveAs leaves Save pointing at the earlier
    // name.
    wb->fullName = Filename.bstrVal;
}

void _Workbook::Save()
{
    auto* wb = Object<WorkbookObject>(m_lpDispatch, L"No workbook");
    // A workbook from Add has no name until its first SaveAs; one from Open has the name it was
    // read from.
    if (wb->fullName.IsEmpty())
        Fail(L"The workbook has no file name yet");
    SaveAs(COleVariant(wb->fullName), {}, {}, {}, {}, {}, 0, {}, {}, {}, {}, {});
}

void _Workbook::Close(const VARIANT& SaveChanges, const VARIANT& Filename, const VARIANT&)
{
    auto* wb = Object<WorkbookObject>(m_lpDispatch, L"No workbook");
    if (wb->closed)
        return;
    // Anything but a true boolean or a nonzero VT_I4 closes without saving, and without asking.
    bool save = (SaveChanges.vt == VT_BOOL && SaveChanges.boolVal) || (SaveChanges.vt == VT_I4 && SaveChanges.lVal);
    if (save) {
        if (Filename.vt == VT_BSTR && !Filename.bstrVal.IsEmpty())
            SaveAs(Filename, {}, {}, {}, {}, {}, 0, {}, {}, {}, {}, {});
        else
            Save();
    }
    // Comes after the save because SaveAs refuses a closed workbook. When saving raises, the
    // workbook therefore stays open and can be saved elsewhere.
    wb->closed = true;
}

CString _Workbook::GetFullName() { return Object<WorkbookObject>(m_lpDispatch, L"No workbook")->fullName; }

// ---- Worksheets ----

LPDISPATCH Worksheets::GetItem(const VARIANT& Index)
{
    auto* ws = Object<WorksheetsObject>(m_lpDispatch, L"No worksheets");
    auto& sheets = ws->book->sheets;
    // A text is taken as a name only: "2" looks for a sheet called 2, not for the second sheet.
    if (Index.vt == VT_BSTR) {
        for (size_t i = 0; i < sheets.size(); ++i)
            if (CString(sheets[i].name).CompareNoCase(Index.bstrVal) == 0)
                return new WorksheetObject(ws->book, i);
        Fail(L"No sheet of that name", DISP_E_BADINDEX);
    }
    long i = ToLong(Index, L"Bad sheet index");
    if (i < 1 || i > static_cast<long>(sheets.size()))
        Fail(L"No such sheet", DISP_E_BADINDEX);
    // The object remembers a position, not a name, so it survives SetName. It relies on sheets
    // being only appended, never removed or reordered, as is the case here.
    return new WorksheetObject(ws->book, static_cast<size_t>(i - 1));
}

long Worksheets::GetCount() { return static_cast<long>(Object<WorksheetsObject>(m_lpDispatch, L"No worksheets")->book->sheets.size()); }

// The arguments are ignored: one sheet is added, at the end.
LPDISPATCH Worksheets::Add(const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&)
{
    auto* ws = Object<WorksheetsObject>(m_lpDispatch, L"No worksheets");
    auto& sheets = ws->book->sheets;
    Sheet s;
    // Starts at the number of sheets plus one and moves on while the name is taken: with Sheet1
    // and Sheet3 present it tries Sheet3, then settles on Sheet4. Letter case is ignored, as in
    // GetItem, so the new name can be looked up without ambiguity.
    for (int n = static_cast<int>(sheets.size()) + 1;; ++n) {
        std::wstring name = L"Sheet" + std::to_wstring(n);
        bool taken = std::any_of(sheets.begin(), sheets.end(),
                                 [&](const Sheet& x) { return CString(x.name).CompareNoCase(name.c_str()) == 0; });
        if (!taken) {
            s.name = name;
            break;
        }
    }
    sheets.push_back(std::move(s));
    return new WorksheetObject(ws->book, sheets.size() - 1);
}

// ---- _Worksheet ----

LPDISPATCH _Worksheet::GetCells()
{
    auto* ws = Object<WorksheetObject>(m_lpDispatch, L"No worksheet");
    // Since this range starts at A1, Range::GetItem and SetItem on it take plain sheet
    // coordinates.
    return new RangeObject(ws->book, ws->index, 1, 1, kMaxRows, kMaxCols);
}

LPDISPATCH _Worksheet::GetRange(const VARIANT& Cell1, const VARIANT& Cell2)
{
    auto* ws = Object<WorksheetObject>(m_lpDispatch, L"No worksheet");
    if (Cell1.vt != VT_BSTR)
        Fail(L"Bad range reference", DISP_E_TYPEMISMATCH);
    std::wstring a = Cell1.bstrVal.str(), b;
    // A colon in Cell1 wins over Cell2. With neither, both corners are the same cell.
    size_t colon = a.find(L':');
    if (colon != std::wstring::npos) {
        b = a.substr(colon + 1);
        a = a.substr(0, colon);
    } else if (Cell2.vt == VT_BSTR) {
        b = Cell2.bstrVal.str();
    } else {
        b = a;
    }
    long r1, c1, r2, c2;
    if (!ParseCellRef(a, r1, c1) || !ParseCellRef(b, r2, c2))
        Fail(L"Bad range reference", DISP_E_BADINDEX);
    // The corners may come in any order: "D9:B2" gives rows 2 to 9 and columns 2 to 4. The other
    // range methods rely on row1 <= row2 and col1 <= col2.
    return new RangeObject(ws->book, ws->index, std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2));
}

LPDISPATCH _Worksheet::GetUsedRange()
{
    auto* ws = Object<WorksheetObject>(m_lpDispatch, L"No worksheet");
    const auto& cells = ws->sheet().cells;
    if (cells.empty())
        return new RangeObject(ws->book, ws->index, 1, 1, 1, 1);
    // Each bound starts at the opposite extreme, so the first cell visited sets all four.
    long r1 = kMaxRows, c1 = kMaxCols, r2 = 1, c2 = 1;
    for (const auto& [rc, cell] : cells) {
        r1 = std::min(r1, rc.first), r2 = std::max(r2, rc.first);
        c1 = std::min(c1, rc.second), c2 = std::max(c2, rc.second);
    }
    return new RangeObject(ws->book, ws->index, r1, c1, r2, c2);
}

CString _Worksheet::GetName() { return CString(Object<WorksheetObject>(m_lpDispatch, L"No worksheet")->sheet().name); }

void _Worksheet::SetName(LPCTSTR lpszNewValue)
{
    auto* ws = Object<WorksheetObject>(m_lpDispatch, L"No worksheet");
    CString name = lpszNewValue ? lpszNewValue : L"";
    // Excel's own rules for sheet names: 1 to 31 characters and none of those listed. A refused
    // name leaves the old one in place.
    if (name.IsEmpty() || name.GetLength() > 31 || name.FindOneOf(L":\\/?*[]") >= 0)
        Fail(L"Bad sheet name");
    ws->sheet().name = name.str();
}

// ---- Range ----

VARIANT Range::GetValue()
{
    auto* r = Object<RangeObject>(m_lpDispatch, L"No range");
    COleVariant v;
    // A cell that was never filled has no entry, so At gives null and the result stays VT_EMPTY.
    if (const Cell* c = r->sheet().At(r->row1, r->col1)) {
        if (c->kind == Cell::Number)
            v = COleVariant(c->number);
        else if (c->kind == Cell::Text)
            v = COleVariant(CString(c->text));
    }
    return v;
}

void Range::SetValue(const VARIANT& newValue)
{
    auto* r = Object<RangeObject>(m_lpDispatch, L"No range");
    Cell cell = CellFrom(newValue);
    Sheet& sheet = r->sheet();
    // Clearing walks the stored cells instead of every position in the range, so even the whole
    // sheet from GetCells is cleared at the cost of the cells it holds. That is why it comes
    // before the size limit.
    if (cell.kind == Cell::Empty) {
        for (auto it = sheet.cells.begin(); it != sheet.cells.end();) {
            // Copies the key, so row and col do not depend on the entry that may be erased next.
            auto [row, col] = it->first;
            if (row >= r->row1 && row <= r->row2 && col >= r->col1 && col <= r->col2)
                it = sheet.cells.erase(it);
            else
                ++it;
        }
        return;
    }
    // Filling creates an entry for each position, so the area is capped at a million; a whole
    // column, 1048576 cells, is already too much. The product is taken in double because it may
    // not fit a long.
    if (static_cast<double>(r->row2 - r->row1 + 1) * (r->col2 - r->col1 + 1) > 1e6)
        Fail(L"Range too large to fill");
    for (long row = r->row1; row <= r->row2; ++row)
        for (long col = r->col1; col <= r->col2; ++col)
            PutCell(sheet, row, col, cell);
}

// Builds on GetValue, so it gives the text of the first cell only, and an empty text for an empty
// cell.
CString Range::GetText()
{
    VARIANT v = GetValue();
    if (v.vt == VT_R8)
        return NumberText(v.dblVal);
    return v.vt == VT_BSTR ? v.bstrVal : CString();
}

VARIANT Range::GetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex)
{
    auto* r = Object<RangeObject>(m_lpDispatch, L"No range");
    // Indexes count from 1 at the range's first cell: in a range starting at C5, item (2, 1) is
    // row 5 + 2 - 1 = 6, column 3. The result may lie outside the range, as (0, 1) does with C4;
    // only the sheet's edges are enforced.
    long row = r->row1 + ToLong(RowIndex, L"Bad row") - 1;
    long col = r->col1 + ToLong(ColumnIndex, L"Bad column") - 1;
    if (row < 1 || col < 1 || row > kMaxRows || col > kMaxCols)
        Fail(L"Cell outside the sheet", DISP_E_BADINDEX);
    return COleVariant::Dispatch(new RangeObject(r->book, r->index, row, col, row, col));
}

void Range::SetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex, const VARIANT& newValue)
{
    auto* r = Object<RangeObject>(m_lpDispatch, L"No range");
    long row = r->row1 + ToLong(RowIndex, L"Bad row") - 1;
    long col = r->col1 + ToLong(ColumnIndex, L"Bad column") - 1;
    // PutCell checks the position, and an empty value deletes the cell.
    PutCell(r->sheet(), row, col, CellFrom(newValue));
}

LPDISPATCH Range::GetRows()
{
    auto* r = Object<RangeObject>(m_lpDispatch, L"No range");
    // One column wide, so that GetCount on the result is the number of rows: B2:D9 gives B2:B9,
    // which counts 8.
    return new RangeObject(r->book, r->index, r->row1, r->col1, r->row2, r->col1);
}

LPDISPATCH Range::GetColumns()
{
    auto* r = Object<RangeObject>(m_lpDispatch, L"No range");
    // One row high for the same purpose: B2:D9 gives B2:D2, which counts 3.
    return new RangeObject(r->book, r->index, r->row1, r->col1, r->row1, r->col2);
}

long Range::GetCount()
{
    auto* r = Object<RangeObject>(m_lpDispatch, L"No range");
    double n = static_cast<double>(r->row2 - r->row1 + 1) * (r->col2 - r->col1 + 1);
    // The whole sheet has 17179869184 cells, more than a 32-bit long holds, so the count stops at
    // the largest such value.
    return n > 2147483647.0 ? 2147483647L : static_cast<long>(n);
}

// With rows 2, 3, 4 and 8 of the column filled, going up from 4 gives 2, from 8 or 6 gives 4, and
// from 2 gives 1. Only the first cell of the range matters.
LPDISPATCH Range::GetEnd(long Direction)
{
    constexpr long xlUp = -4162;
    auto* r = Object<RangeObject>(m_lpDispatch, L"No range");
    if (Direction != xlUp)
        Fail(L"Unknown direction", DISP_E_BADINDEX);
    const Sheet& sheet = r->sheet();
    auto filled = [&](long row) {
        const Cell* c = sheet.At(row, r->col1);
        return c && c->kind != Cell::Empty;
    };
    long row = r->row1;
    // Inside a block the walk stops at its top. A filled cell with an empty one above it takes the
    // other branch and jumps to the next filled cell, as an empty start does.
    if (filled(row) && row > 1 && filled(row - 1)) {
        while (row > 1 && filled(row - 1))
            --row;
    } else {
        // The rows of the column are looked up among the cells there are, not
        // walked one by one: a stray far cell must not cost a million steps.
        long nearest = 1;
        for (const auto& [rc, cell] : sheet.cells)
            if (rc.second == r->col1 && rc.first < row && cell.kind != Cell::Empty)
                nearest = std::max(nearest, rc.first);
        row = nearest;
    }
    return new RangeObject(r->book, r->index, row, r->col1, row, r->col1);
}

long Range::GetRow() { return Object<RangeObject>(m_lpDispatch, L"No range")->row1; }
long Range::GetColumn() { return Object<RangeObject>(m_lpDispatch, L"No range")->col1; }
// An empty variant takes the deleting branch of SetValue, so the limit on filling does not apply.
void Range::Clear() { SetValue(COleVariant()); }
