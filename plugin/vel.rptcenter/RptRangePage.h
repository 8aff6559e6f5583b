// What the profit, commission and aging pages share: a bracketed title, a
// date range (or one cut-off date), a red statistics button on one control
// row 35 px below the top, one report list below it, Enter running the
// statistics and Escape doing nothing, and the report centre's commands
// handed to the page.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "RptWaitCursor.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrlNew.h"
#include "VelStatic.h"

#include <vector>

// A report list whose cells can be read back as shown.
class CRptList : public CVelListCtrlNew {
public:
    CString Text(int nRow, int nCol) const { return CellText(nRow, nCol); }
};

class CRptRangePage : public CDialog {
public:
    enum { IDC_TITLE = 10053, IDC_DATE_LABEL = 10043, IDC_FROM = 10041, IDC_TO_LABEL = 10044, IDC_TO = 10042,
           IDC_QUERY = 10045, IDC_LIST = 10046 };

    struct Column {
        const wchar_t* title;
        int format; // LVCFMT_
        double width; // of the list's width, 0 hides
    };

    CVelDateTime& FromDate() { return m_from; }
    CVelDateTime& ToDate() { return m_to; }
    CRptList& List() { return m_list; }
    CVelBtn& QueryButton() { return m_btnQuery; }

    // The statistics button and Enter.
    virtual void OnBnClickedQuery() = 0;

protected:
    // nTopHeight: the header band; bRange: two dates, else a cut-off date
    // alone (in the "to" picker, today at opening).
    CRptRangePage(UINT nIDD, const wchar_t* szTitle, int nTopHeight, bool bRange, const wchar_t* szQuery = L"统计",
                  const wchar_t* szPrintPriv = nullptr);

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

    // The page's own controls in the template, and once created.
    virtual void AddItems(DialogTemplate&) const {}
    virtual void InitControls() {}
    // The control row's items between the title and the list, left to
    // right from x 10: the page places its own at `x` and moves it on.
    virtual void LayoutRow(int& x) = 0;
    // The report centre's command: the export as Export(), print and
    // preview answered as not ready when the page names their privilege.
    virtual void OnReportCommand(WPARAM nCmd);
    // Another report replaced the page: the list and its totals emptied; a
    // page with rows of its own gives them up too.
    virtual void ReleaseRows();
    virtual void Export() {}
    virtual const std::vector<Column>& Columns() const = 0;
    // The list's bottom margin.
    virtual int ListBottomGap() const { return 30; }
    virtual int ListTop() const { return 72; }

    void ApplyWidths();
    void PlaceDates(int& x, int nLabelWidth, int nFromWidth, int nToWidth);
    void PlaceQuery(int& x, int nWidth = 80);
    // Year-month-day of a picker.
    static CString DayText(CVelDateTime& picker);
    struct Sum {
        int col;
        CString text;
        int last = -1; // the last column it spans, -1 only its own
    };
    // "合计" in column 0 of the totals row, then the sums.
    void SetTotals(const std::vector<Sum>& sums);
    // Print and preview of a report that does not print yet: the tip, or
    // the refusal in its place; a preview tells its usage first.
    void NotReady(bool bPreview, const wchar_t* szPrivCode);

    static constexpr int kRowTop = 35, kRowHeight = 27;
    CVelStatic m_title, m_lblDate, m_lblTo;
    CVelDateTime m_from, m_to;
    CVelBtn m_btnQuery;
    CRptList m_list;

private:
    LRESULT OnPageCommand(WPARAM wParam, LPARAM lParam);
    CString m_strTitle, m_strQuery;
    const wchar_t* m_szPrintPriv;
    int m_nTopHeight;
    bool m_bRange;
};

