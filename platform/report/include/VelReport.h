// The report engine: a report object holding one template, filled through an
// event sink or by the program, and put out as a preview, on a printer, as a
// PDF, on an ESC/POS ticket printer or as a spreadsheet. Event numbers and
// field types are listed in platform/report/README.md.
#pragma once

#include "afx.h"
#include "ReportTemplate.h"

#include <deque>
#include <map>
#include <memory>
#include <vector>

class QPainter;
class CWnd;
class CVelReport;

namespace vel::report {
// Engine event numbers.
enum Event {
    EventInitialize = 1, EventFetchRecord = 2, EventPrintEnd = 41, EventPreviewCommand = 30,
    // The designer's (CVelReportDesigner): the edits were dropped; save them.
    EventDesignerDiscard = 6, EventDesignerSave = 7
};
// The printer that writes a PDF into the program folder's Print folder.
extern const wchar_t* const kPdfPrinterName;
// True for a printer name that is an ESC/POS ticket printer: a serial port
// ("COM3") or a device file ("/dev/usb/lp0").
bool IsTicketPrinterName(const CString& name);
// Every printer the set-up dialog offers: the PDF printer, the machine's
// queues and the ticket printers present.
std::vector<CString> AvailablePrinters();
// Paper names offered by the set-up dialog.
std::vector<CString> AvailablePapers();
} // namespace vel::report

// The engine's listener: every handler does nothing unless overridden.
class CVelReportEventSink {
public:
    virtual ~CVelReportEventSink();
    virtual void OnInitialize() {}
    virtual void OnFetchRecord() {}
    virtual void OnPrintEnd() {}

private:
    friend class CVelReport;
    CVelReport* m_pAttached = nullptr;
};

// A text box or picture box of the template.
class CVelReportControl {
public:
    CVelReportControl(CVelReport* report, vel::report::Item* item) : m_report(report), m_item(item) {}
    CString GetName() const;
    BOOL IsPicture() const;
    void SetText(LPCTSTR text);
    CString GetText() const;
    // Loads a picture file into a picture box; FALSE when it cannot be read.
    BOOL LoadPicture(LPCTSTR path);

private:
    CVelReport* m_report;
    vel::report::Item* m_item;
};

// A field of the record set; values go to the record being appended.
class CVelReportField {
public:
    CVelReportField(CVelReport* report, size_t index) : m_report(report), m_index(index) {}
    CString GetName() const;
    int GetDataType() const;
    CString GetDBFieldName() const;
    void SetDBFieldName(LPCTSTR name);
    void SetNumber(double value);
    void SetText(LPCTSTR text);

private:
    CVelReport* m_report;
    size_t m_index;
};

class CVelReportRecordset {
public:
    explicit CVelReportRecordset(CVelReport* report) : m_report(report) {}
    // A new field; null when the name is empty or taken.
    CVelReportField* AddField(LPCTSTR name, int type);
    void Append();
    void Post();
    int GetRecordCount() const;

private:
    CVelReport* m_report;
};

class CVelReportGrid {
public:
    explicit CVelReportGrid(CVelReport* report) : m_report(report) {}
    // Width in centimetres, as grid columns are usually measured.
    BOOL AddColumn(LPCTSTR name, LPCTSTR title, LPCTSTR dataField, double widthCm);
    int GetColumnCount() const;

private:
    CVelReport* m_report;
};

class CVelReportPrinter {
public:
    void SetCopies(int n) { m_copies = n < 1 ? 1 : n; }
    int GetCopies() const { return m_copies; }
    void SetPrinterName(LPCTSTR name) { m_printer = name ? name : L""; }
    CString GetPrinterName() const { return m_printer; }
    void SetPaperName(LPCTSTR name) { m_paper = name ? name : L""; }
    CString GetPaperName() const { return m_paper; }
    // The template's own paper, offered when no paper is set.
    void SetDefaultPaperName(LPCTSTR name) { m_defaultPaper = name ? name : L""; }
    CString GetDefaultPaperName() const { return m_defaultPaper; }
    // 0 the template's own, 1 portrait, 2 landscape.
    void SetOrientation(int o) { m_orientation = (o == 1 || o == 2) ? o : 0; }
    int GetOrientation() const { return m_orientation; }
    // Options of the preview: 1 lets the preview print straight to the
    // chosen printer.
    void SetOption(int value) { m_option = value; }
    int GetOption() const { return m_option; }
    // Asks the user for printer, paper and orientation; TRUE when confirmed.
    BOOL SetupConfirm(CWnd* pParent = nullptr);

private:
    int m_copies = 1;
    CString m_printer, m_paper, m_defaultPaper;
    int m_orientation = 0;
    int m_option = 0;
};

class CVelReport {
public:
    CVelReport();
    ~CVelReport();
    CVelReport(const CVelReport&) = delete;
    CVelReport& operator=(const CVelReport&) = delete;

    BOOL LoadFromFile(LPCTSTR path);
    BOOL SaveToFile(LPCTSTR path);
    // An empty template: no fields, bands, grid or records.
    void Clear();
    // The report's name: the template file's base name.
    CString GetReportName() const { return m_name; }
    void SetReportName(LPCTSTR name) { m_name = name ? name : L""; }

    CVelReportControl* ControlByName(LPCTSTR name);
    // Found by field name, else by database field name.
    CVelReportField* FieldByName(LPCTSTR name);
    CVelReportRecordset* Recordset() { return &m_recordset; }
    // Null when the template has no detail grid.
    CVelReportGrid* DetailGrid();
    CVelReportGrid* InsertDetailGrid();
    CVelReportPrinter* Printer() { return &m_printer; }

    void AttachSink(CVelReportEventSink* sink);
    void DetachSink(CVelReportEventSink* sink);

    // Prints on the printer object's printer; FALSE (LastError says why) when
    // that printer does not exist or fails. With the dialog the user may
    // first change the settings.
    BOOL Print(BOOL bShowPrintDialog = FALSE);
    // Kind 1: an Excel 97-2003 workbook of the detail grid (or of the record
    // set's fields when there is no grid). The options are accepted as given.
    BOOL ExportDirect(int nKind, LPCTSTR path, BOOL bOption1 = FALSE, BOOL bOption2 = TRUE);
    BOOL ExportPdf(LPCTSTR path);
    CString GetLastError() const { return m_error; }
    // The file the last Print wrote on the PDF printer (below the program
    // folder's Print); empty after any other print.
    CString GetLastOutputPath() const { return m_lastOutput; }

    // Rendering, for the preview and the tests: runs events 1 and 2 and lays
    // the pages out; then each page is drawn on any device.
    int Prepare();
    int PageCount() const;
    // Page size in millimetres, as the page is printed.
    double PageWidthMm(int page) const;
    double PageHeightMm(int page) const;
    void RenderPage(QPainter& painter, int page, double dotsPerMm) const;
    // Tells the sink that printing from the preview ended (event 41).
    void FirePrintEnd();

    // What the events filled in, for the output writers.
    struct Value {
        bool set = false;
        bool numeric = false;
        double number = 0;
        std::wstring text;
    };
    using Record = std::vector<Value>;
    const vel::report::Template& GetTemplate() const { return m_t; }
    // Puts an edited template in place (the designer's commit): fields keep
    // their records by name, and the next run lays the pages out again.
    // Control and field objects handed out before are invalid afterwards.
    void SetTemplate(const vel::report::Template& t);
    const std::vector<Record>& Records() const { return m_records; }
    // The displayed text of a record's field (by name), with a format.
    std::wstring FieldText(const Record* rec, const std::wstring& field, const std::wstring& format) const;
    // True when the record holds a non-empty text or a non-zero number in the field.
    bool FieldHasValue(const Record* rec, const std::wstring& field) const;
    int FieldIndex(const std::wstring& name) const;

    struct Layout;

private:
    friend class CVelReportControl;
    friend class CVelReportField;
    friend class CVelReportRecordset;
    friend class CVelReportGrid;
    void Fire(int event);
    void ResetObjects();
    BOOL PrintToPdf(const CString& path, int copies);
    BOOL PrintToQueue();
    BOOL PrintToTicket();

    vel::report::Template m_t;
    CString m_name;
    CString m_error;
    CString m_lastOutput;
    CVelReportPrinter m_printer;
    CVelReportRecordset m_recordset{this};
    CVelReportGrid m_grid{this};
    CVelReportEventSink* m_sink = nullptr;
    std::map<std::wstring, std::unique_ptr<CVelReportControl>> m_controls;
    std::deque<std::unique_ptr<CVelReportField>> m_fieldObjs;
    std::vector<Record> m_records;
    Record m_pending;
    bool m_appending = false;
    std::unique_ptr<Layout> m_layout;
};
