// What the stock statistics, stock change and stock amount pages share: the
// title, the category selector, the date range, the keyword, the statistics
// button and one list with its totals row.
#pragma once

#include "RptStockPage.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <functional>
#include <vector>

class CRptStockFilterPage : public CRptStockPage {
public:
    enum {
        IDC_TITLE = 10053, IDC_TYPE_LABEL = 7021, IDC_DATE_LABEL = 10043, IDC_START = 10041, IDC_TO = 10044,
        IDC_END = 10042, IDC_KEY_LABEL = 10075, IDC_KEYWORD = 10039, IDC_QUERY = 10045, IDC_FIELDS = 10055,
        IDC_LIST = 10046,
    };

    CVelSelectWnd& Types() { return m_types; }
    CVelDateTime& StartDate() { return m_start; }
    CVelDateTime& EndDate() { return m_end; }
    CVelEdit& Keyword() { return m_keyword; }
    CVelListCtrlNew& List() { return m_list; }
    // The range as the statements take it.
    CString StartText() const { return vel::rpt::DayText(m_start); }
    CString EndText() const { return vel::rpt::DayText(m_end); }

    // The statistics button: its privilege, then the page's own run.
    void OnQuery() override;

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
    // Controls of the page placed after the statistics button; the next x.
    virtual int PlaceAfterButton(int x, int /*top*/, int /*height*/) { return x; }
    // Template items of the page's own.
    virtual void AddItems(DialogTemplate&) const {}
    CVelSelectWnd* TypeSelector() override { return &m_types; }
    // The list and its totals emptied; a page with rows of its own gives them up too.
    void ReleaseRows() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;

    void ApplyWidths();
    // The export: its usage event and privileges (with "9902"), then the
    // query of the range in the controls written by the spreadsheet writer,
    // also when it has no rows. titleFormat takes the two dates; the SKU
    // lists serve when the shop has SKU captions.
    struct Book {
        const wchar_t *titleFormat, *captions, *keys, *formats, *skuCaptions, *skuKeys, *skuFormats;
    };
    void ExportRange(const Book& book, const std::function<CppSQLite3Query(const CString&, const CString&)>& query);
    CString Code(const wchar_t* suffix) const { return m_strGroup + suffix; }

    CVelStatic m_title, m_lblType, m_lblDate, m_lblTo, m_lblKey, m_lblFields;
    CVelSelectWnd m_types;
    CVelDateTime m_start, m_end;
    CVelEdit m_keyword;
    CVelBtn m_btnQuery;
    CVelListCtrlNew m_list;

private:
    CString m_strTitle, m_strGroup;
    unsigned m_nDropHeight;
    bool m_bReady = false;
};
