// The customer sales report: the sale lines of a date range summed by
// customer or by date (days, weeks or years by the range's length), shown
// as a chart or as a list with totals; exported, printed and previewed.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "RptCenterChartDlg.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelRadioBox.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CRptCustSaleDlg : public CDialog {
public:
    enum {
        IDD = 10001,
        IDC_TITLE = 10054, IDC_RANGE_LABEL = 10025, IDC_FROM = 2084, IDC_TO_LABEL = 2087, IDC_TO = 2086,
        IDC_GROUP_LABEL = 10024, IDC_GROUP = 18009, IDC_CHART = 10034, IDC_LIST_MODE = 10035, IDC_QUERY = 10007,
        IDC_LIST = 10009,
    };
    enum { COL_NO, COL_CUST, COL_DATE, COL_CONTENT, COL_COUNT, COL_AMOUNT, COL_TOTAL };

    CRptCustSaleDlg();
    ~CRptCustSaleDlg() override;

    int Group() const { return m_nGroup; }
    const CString& GroupName() const { return m_strGroupName; }
    bool ChartMode() const { return m_bChart; }
    CRptCenterChartDlg& Chart() { return m_chart; }
    CVelListCtrl& List() { return m_list; }
    CVelDateTime& From() { return m_from; }
    CVelDateTime& To() { return m_to; }
    CVelSelectWnd& GroupSelector() { return m_group; }
    // The report's name in the print catalogue for the grouping.
    static const wchar_t* PrintName(int nGroup);

    // The range as the commands read it: repaired and shown in the pickers.
    void ReadRange(CString& strFrom, CString& strTo);
    void OnQuery();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnDestroy() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnPageCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnPicked(WPARAM wParam, LPARAM lParam);
    void OnChartMode();
    void OnListMode();
    void Export();
    void Print(bool bPreview);
    void SetColumnWidths();

    CVelStatic m_title;
    CVelDateTime m_from, m_to;
    CVelSelectWnd m_group;
    CVelRadioBox m_chartRadio, m_listRadio;
    CVelBtn m_query;
    CVelListCtrl m_list;
    CRptCenterChartDlg m_chart;
    int m_nGroup = 3;
    CString m_strGroupName = L"按日期统计";
    bool m_bChart = true;
};
