// What the stock statistics, stock change and stock amount pages share: the
// title, the category selector, the date range, the keyword, the statistics
// button and one list; the main window's export, print and preview
// commands; Enter runs the statistics, Escape does nothing.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "RptCenterBLL.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <string>
#include <string_view>
#include <vector>

class CRptStockFilterPage : public CDialog {
public:
    enum {
        IDC_TITLE = 10053, IDC_TYPE_LABEL = 7021, IDC_TYPES = 18121, IDC_DATE_LABEL = 10043, IDC_START = 10041,
        IDC_TO = 10044, IDC_END = 10042, IDC_KEY_LABEL = 10075, IDC_KEYWORD = 10039, IDC_QUERY = 10045,
        IDC_FIELDS = 10055, IDC_LIST = 10046,
    };

    CVelSelectWnd& Types() { return m_types; }
    CVelDateTime& StartDate() { return m_start; }
    CVelDateTime& EndDate() { return m_end; }
    CVelEdit& Keyword() { return m_keyword; }
    CVelListCtrlNew& List() { return m_list; }
    const CString& TypeID() const { return m_strTypeID; }
    // The range as the statements take it.
    CString StartText() const;
    CString EndText() const;

    // The statistics button: its privilege, then the page's own run.
    void OnQuery();

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    struct Column {
        const wchar_t* caption;
        int format;
    };
    // idd the dialog id, group the report's privilege group ("0305").
    CRptStockFilterPage(UINT idd, const wchar_t* title, const wchar_t* group, unsigned dropHeight);

    virtual std::vector<Column> Columns() const = 0;
    // The shares of the client width, one per column.
    virtual std::vector<double> Widths() const = 0;
    virtual void RunStatistics() = 0;
    virtual void ExportRows() = 0;
    // Controls of the page placed after the statistics button; the next x.
    virtual int PlaceAfterButton(int x, int /*top*/, int /*height*/) { return x; }
    // Template items of the page's own.
    virtual void AddItems(DialogTemplate&) const {}

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

    void ApplyWidths();
    // Export through the spreadsheet writer, also of no rows.
    static int WriteBook(const CString& title, CppSQLite3Query& rows, const CString& captions,
                         const CString& keys, const CString& formats, const CString& skuCaptions,
                         const CString& skuKeys, const CString& skuFormats);
    // The export's usage event and privileges (with "9902").
    bool BeginExport();
    CString Code(const wchar_t* suffix) const { return m_strGroup + suffix; }

    CRptCenterBLL m_bll;
    CVelStatic m_title, m_lblType, m_lblDate, m_lblTo, m_lblKey, m_lblFields;
    CVelSelectWnd m_types;
    CVelDateTime m_start, m_end;
    CVelEdit m_keyword;
    CVelBtn m_btnQuery;
    CVelListCtrlNew m_list;
    CString m_strTypeID;

private:
    LRESULT OnPageCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnPicked(WPARAM wParam, LPARAM lParam);

    CString m_strTitle, m_strGroup;
    unsigned m_nDropHeight;
    bool m_bReady = false;
};

// The wait cursor while an object lives.
class CRptWaitCursor {
public:
    CRptWaitCursor() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~CRptWaitCursor() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }
    CRptWaitCursor(const CRptWaitCursor&) = delete;
    CRptWaitCursor& operator=(const CRptWaitCursor&) = delete;

private:
    HCURSOR m_old;
};

namespace vel::rpt {
// Reads a query's rows into reused buffers: a report of every product would
// otherwise make a dozen strings a row.
class CRowTexts {
public:
    explicit CRowTexts(CppSQLite3Query& q) : m_q(q) {}
    void Next() { m_q.getRowBytes(m_bytes); }
    // The column of that name; -1 when the statement has none (its cells read empty).
    int Field(const wchar_t* name) const;
    const wchar_t* Text(int field);
    bool Empty(int field) const { return field < 0 || m_bytes[static_cast<size_t>(field)].empty(); }
    double Number(int field) { return field < 0 ? 0.0 : m_q.getFloatField(field); }
    // The number with that many decimals ("%.<n>lf").
    const wchar_t* Fixed(double value, int decimals);

private:
    CppSQLite3Query& m_q;
    std::vector<std::string_view> m_bytes;
    std::wstring m_text, m_digits;
};
// The name cell's second line: SKU value text, a blank and the code; the
// code alone for a product without SKU items.
CString SkuAndCode(const CString& strSkuVal, const CString& strCode);
// A visible control of a page template, placed by the page's size handler.
void AddPageItem(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, DWORD style);
// Print and preview of a report that does not print: the usage event, the
// tip, then the privilege (its refusal told after the tip).
void NotPrinting(CWnd* pPage, const CString& strCode);
// A date picker's day as YYYY-MM-DD.
CString DayText(const CVelDateTime& picker);
} // namespace vel::rpt
