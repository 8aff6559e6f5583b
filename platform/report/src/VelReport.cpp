// The report object: template, controls, fields, record set, grid, events.
#include "VelReport.h"
#include "ReportLayout.h"

#include "FileSystem.h"

#include <QImage>

#include <algorithm>
#include <cwchar>
#include <cwctype>

using namespace vel::report;

namespace {
// Compares names without regard to case, one wide character at a time. Field and control lookups
// in this file go through it, so "Total" and "TOTAL" are one field.
bool SameName(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

// Accepts both slash kinds and cuts at the last dot only: "C:\rep\bill.v2.json" gives "bill.v2".
std::wstring BaseName(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}
} // namespace

// Sink and report point at each other, and whichever is destroyed first clears both pointers, so
// neither is left with a dangling one.
CVelReportEventSink::~CVelReportEventSink()
{
    if (m_pAttached) m_pAttached->DetachSink(this);
}

// ---- controls

CString CVelReportControl::GetName() const { return CString(m_item->name.c_str()); }
BOOL CVelReportControl::IsPicture() const { return m_item->kind == ItemKind::Picture; }
void CVelReportControl::SetText(LPCTSTR text) { m_item->text = text ? text : L""; }
CString CVelReportControl::GetText() const { return CString(m_item->text.c_str()); }

// The image is decoded just to prove that it can be read; the item keeps the path, not the pixels.
// On failure the previous picture stays.
BOOL CVelReportControl::LoadPicture(LPCTSTR path)
{
    if (m_item->kind != ItemKind::Picture || !path || !*path) return FALSE;
    QImage img(QString::fromStdString(vel::NativePath(path)));
    if (img.isNull()) return FALSE;
    m_item->file = path;
    return TRUE;
}

// ---- fields

CString CVelReportField::GetName() const { return CString(m_report->m_t.fields[m_index].name.c_str()); }
int CVelReportField::GetDataType() const { return m_report->m_t.fields[m_index].type; }
// A field with no database name of its own answers with its field name.
CString CVelReportField::GetDBFieldName() const
{
    const FieldDef& f = m_report->m_t.fields[m_index];
    return CString((f.dbField.empty() ? f.name : f.dbField).c_str());
}
void CVelReportField::SetDBFieldName(LPCTSTR name) { m_report->m_t.fields[m_index].dbField = name ? name : L""; }

// Ignored unless a record is open between Append and Post. Number and text are both stored, so
// later readers can take either form.
void CVelReportField::SetNumber(double value)
{
    if (!m_report->m_appending) return;
    CVelReport::Value& v = m_report->m_pending[m_index];
    v.set = true;
    v.numeric = true;
    v.number = value;
    v.text = FormatNumber(value, L"");
}

void CVelReportField::SetText(LPCTSTR text)
{
    if (!m_report->m_appending) return;
    CVelReport::Value& v = m_report->m_pending[m_index];
    v.set = true;
    v.numeric = false;
    v.text = text ? text : L"";
    // Takes the leading number of the text: "12.5kg" gives 12.5 and "abc" gives 0. A numeric field
    // filled through SetText prints from this value.
    v.number = std::wcstod(v.text.c_str(), nullptr);
}

// ---- record set

CVelReportField* CVelReportRecordset::AddField(LPCTSTR name, int type)
{
    // An empty name, or one already taken in any letter case, yields null and changes nothing.
    if (!name || !*name) return nullptr;
    for (const FieldDef& f : m_report->m_t.fields)
        if (SameName(f.name, name)) return nullptr;
    FieldDef d;
    d.name = name;
    d.type = (type >= FieldText && type <= FieldCurrency) ? type : FieldText;
    m_report->m_t.fields.push_back(d);
    // Destroys the field and control objects handed out before, so callers must fetch them again
    // after adding a field. Records already posted stay shorter than the field list; the readers
    // check for that.
    m_report->ResetObjects();
    return m_report->FieldByName(name);
}

// Opens a blank record with one unset value per field. A record still open from an earlier Append
// is dropped unless Post was called.
void CVelReportRecordset::Append()
{
    m_report->m_pending.assign(m_report->m_t.fields.size(), CVelReport::Value());
    m_report->m_appending = true;
}

void CVelReportRecordset::Post()
{
    if (!m_report->m_appending) return;
    m_report->m_records.push_back(m_report->m_pending);
    m_report->m_appending = false;
}

int CVelReportRecordset::GetRecordCount() const { return static_cast<int>(m_report->m_records.size()); }

// ---- grid

BOOL CVelReportGrid::AddColumn(LPCTSTR name, LPCTSTR title, LPCTSTR dataField, double widthCm)
{
    if (!m_report->m_t.grid) return FALSE;
    GridColumn c;
    c.name = name ? name : L"";
    c.title = title ? title : c.name;
    c.field = dataField ? dataField : L"";
    // Columns are kept in millimetres: 2.5 cm becomes 25. A width of zero or less becomes 20 mm.
    c.width = widthCm > 0 ? widthCm * 10 : 20;
    m_report->m_t.grid->columns.push_back(c);
    return TRUE;
}

int CVelReportGrid::GetColumnCount() const
{
    return m_report->m_t.grid ? static_cast<int>(m_report->m_t.grid->columns.size()) : 0;
}

// ---- report

CVelReport::CVelReport() = default;

CVelReport::~CVelReport()
{
    if (m_sink) DetachSink(m_sink);
}

// Must run whenever the template's fields or items may have moved: controls hold pointers to
// items, field objects hold indexes, and layout parts point at bands of the template.
void CVelReport::ResetObjects()
{
    m_controls.clear();
    m_fieldObjs.clear();
    m_layout.reset();
    // A record open while a field is added grows with it, so that field indexes stay within
    // m_pending.
    if (m_appending) m_pending.resize(m_t.fields.size());
}

// Loads into a local template first, so a failed load changes nothing but m_error. Success
// replaces the template and throws away all records.
BOOL CVelReport::LoadFromFile(LPCTSTR path)
{
    Template t;
    std::string err;
    if (!path || !LoadTemplateFile(path, t, &err)) {
        m_error.Format(L"模板 %s 无法读取：%s", path ? path : L"", CString(vel::Utf8ToWide(err).c_str()).GetString());
        return FALSE;
    }
    m_t = std::move(t);
    m_name = BaseName(path).c_str();
    m_printer.SetDefaultPaperName(m_t.paper.c_str());
    m_records.clear();
    m_appending = false;
    ResetObjects();
    return TRUE;
}

BOOL CVelReport::SaveToFile(LPCTSTR path)
{
    if (!path || !SaveTemplateFile(path, m_t)) {
        m_error.Format(L"模板 %s 无法保存", path ? path : L"");
        return FALSE;
    }
    return TRUE;
}

void CVelReport::SetTemplate(const Template& t)
{
    // Records are kept by field name, so that a field the edit added or
    // dropped does not shift the values of the others.
    std::vector<Record> records;
    records.reserve(m_records.size());
    for (const Record& old : m_records) {
        // Fields new to the template stay unset. With old fields A, B holding 1, 2 and new fields
        // B, C, the record becomes 2, unset.
        Record rec(t.fields.size());
        for (size_t i = 0; i < t.fields.size(); ++i)
            for (size_t j = 0; j < m_t.fields.size() && j < old.size(); ++j)
                if (SameName(t.fields[i].name, m_t.fields[j].name)) rec[i] = old[j];
        records.push_back(std::move(rec));
    }
    m_t = t;
    m_records = std::move(records);
    m_appending = false;
    m_printer.SetDefaultPaperName(m_t.paper.c_str());
    ResetObjects();
}

void CVelReport::Clear()
{
    m_t = Template();
    m_records.clear();
    m_appending = false;
    ResetObjects();
}

// Finds text and picture items only. The returned object belongs to the report and lives until
// ResetObjects.
CVelReportControl* CVelReport::ControlByName(LPCTSTR name)
{
    if (!name || !*name) return nullptr;
    auto found = m_controls.find(name);
    if (found != m_controls.end()) return found->second.get();
    for (Band* b : m_t.Bands())
        for (Item& it : b->items)
            if ((it.kind == ItemKind::Text || it.kind == ItemKind::Picture) && SameName(it.name, name)) {
                auto obj = std::make_unique<CVelReportControl>(this, &it);
                CVelReportControl* p = obj.get();
                m_controls[name] = std::move(obj);
                return p;
            }
    return nullptr;
}

// A first pass over field names and a second over database names, so a field's own name wins even
// when an earlier field has it as its database name. Returns -1 when neither matches.
int CVelReport::FieldIndex(const std::wstring& name) const
{
    for (size_t i = 0; i < m_t.fields.size(); ++i)
        if (SameName(m_t.fields[i].name, name)) return static_cast<int>(i);
    for (size_t i = 0; i < m_t.fields.size(); ++i)
        if (!m_t.fields[i].dbField.empty() && SameName(m_t.fields[i].dbField, name)) return static_cast<int>(i);
    return -1;
}

CVelReportField* CVelReport::FieldByName(LPCTSTR name)
{
    if (!name || !*name) return nullptr;
    const int i = FieldIndex(name);
    if (i < 0) return nullptr;
    for (auto& f : m_fieldObjs)
        if (f->GetName() == CString(m_t.fields[i].name.c_str())) return f.get();
    m_fieldObjs.push_back(std::make_unique<CVelReportField>(this, static_cast<size_t>(i)));
    return m_fieldObjs.back().get();
}

// The grid object is a fixed member that reads m_t.grid on each call; null here means the template
// has no grid.
CVelReportGrid* CVelReport::DetailGrid() { return m_t.grid ? &m_grid : nullptr; }

CVelReportGrid* CVelReport::InsertDetailGrid()
{
    if (!m_t.grid) m_t.grid = Grid();
    m_layout.reset();
    return &m_grid;
}

// Keeps the link one to one: the report lets go of its old sink and the new sink leaves its old
// report before both pointers are set. Null just detaches.
void CVelReport::AttachSink(CVelReportEventSink* sink)
{
    if (m_sink == sink) return;
    if (m_sink) DetachSink(m_sink);
    if (!sink) return;
    if (sink->m_pAttached) sink->m_pAttached->DetachSink(sink);
    m_sink = sink;
    sink->m_pAttached = this;
}

void CVelReport::DetachSink(CVelReportEventSink* sink)
{
    if (!sink || m_sink != sink) return;
    sink->m_pAttached = nullptr;
    m_sink = nullptr;
}

void CVelReport::Fire(int event)
{
    if (!m_sink) return;
    switch (event) {
    case EventInitialize: m_sink->OnInitialize(); break;
    case EventFetchRecord: m_sink->OnFetchRecord(); break;
    case EventPrintEnd: m_sink->OnPrintEnd(); break;
    default: break;
    }
}

void CVelReport::FirePrintEnd() { Fire(EventPrintEnd); }

bool CVelReport::FieldHasValue(const Record* rec, const std::wstring& field) const
{
    const int i = FieldIndex(field);
    if (!rec || i < 0 || static_cast<size_t>(i) >= rec->size()) return false;
    const Value& v = (*rec)[i];
    if (!v.set) return false;
    // For numbers, zero counts as no value, whereas a text field holding "0" has one.
    if (IsNumericType(m_t.fields[i].type) || v.numeric) return v.number != 0;
    return !v.text.empty();
}

std::wstring CVelReport::FieldText(const Record* rec, const std::wstring& field, const std::wstring& format) const
{
    const int i = FieldIndex(field);
    // An index past the record's end belongs to a field added after the record was posted, so it
    // reads as empty.
    if (!rec || i < 0 || static_cast<size_t>(i) >= rec->size()) return L"";
    const Value& v = (*rec)[i];
    if (!v.set) return L"";
    if (IsNumericType(m_t.fields[i].type) || v.numeric) return FormatNumber(v.number, format);
    return v.text;
}

// Runs the sink's events, if there is a sink, then lays out the pages and returns their number.
// RenderPage draws nothing until this has run, and ResetObjects makes another run necessary.
int CVelReport::Prepare()
{
    // A sink fills the record set anew for every run; without one the
    // program's own records stay.
    if (m_sink) {
        m_records.clear();
        m_appending = false;
        Fire(EventInitialize);
        // Fired once per run, so the sink has to append all its records within this one call.
        Fire(EventFetchRecord);
    }
    m_layout = std::make_unique<Layout>(BuildLayout(*this));
    return PageCount();
}

int CVelReport::PageCount() const { return m_layout ? static_cast<int>(m_layout->pages.size()) : 0; }

// Without a layout, or for a page outside it, the template's own page size is the answer.
double CVelReport::PageWidthMm(int page) const
{
    return m_layout && page >= 0 && page < PageCount() ? m_layout->pages[page].width : m_t.PageWidth();
}

double CVelReport::PageHeightMm(int page) const
{
    return m_layout && page >= 0 && page < PageCount() ? m_layout->pages[page].height : m_t.PageHeight();
}

void CVelReport::RenderPage(QPainter& painter, int page, double dotsPerMm) const
{
    if (!m_layout || page < 0 || page >= PageCount()) return;
    DrawPage(*this, *m_layout, page, painter, dotsPerMm);
}
