// The card operation records (FHYXFJL): every card's issues, uses, top-ups,
// returns, losses and their cancellation, stops and enables over a period,
// one row each or totalled per card kind and operation; the member of a row
// edited, the card window opened on it, the list exported, and the day
// business report printed or previewed for the period.
#pragma once

#include "CustPluginDlg.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"
#include "vipcard/CardListCommon.h"

class CCustCardUsedListDlg : public CCustPluginDlg {
public:
    enum { IDD = 2087 };
    enum {
        IDC_KIND_LABEL = 2199, IDC_KIND = 10722, IDC_KEY_LABEL = 2208, IDC_KEY = 4220, IDC_FROM_LABEL = 2205,
        IDC_FROM = 2065, IDC_TO_LABEL = 4251, IDC_TO = 2066, IDC_OTHER_SHOPS = 2057, IDC_SUM = 4194, IDC_QUERY = 2202,
        IDC_EXPORT = 2203, IDC_TOOLBAR = 18112, IDC_LIST = 2127
    };
    enum { COL_CHECK = 1, COL_CARDNO = 3, COL_DETAIL = 14, COL_OPTID = 16, COL_CUSTCODE = 17, COL_COUNT = 18 };

    CCustCardUsedListDlg();
    ~CCustCardUsedListDlg() override;

    void LoadRecords();
    void ExportRecords();
    // Fills the day business report of the pickers' period and has the host
    // print (114) or preview (115) it.
    void DayReport(int nHostCmd);
    CString LastQuery() const { return m_strSql; }
    vel::vipcard::CCardRowList& List() { return m_list; }
    CVelSelectWnd& Kind() { return m_kind; }
    CVelEdit& Keyword() { return m_key; }
    CVelDateTime& From() { return m_from; }
    CVelDateTime& To() { return m_to; }
    CVelCheckBox& OtherShopsCheck() { return m_otherShops; }
    CVelCheckBox& SumCheck() { return m_sum; }
    CVelToolBar& ToolBar() { return m_toolBar; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

private:
    bool SumMode() const { return m_sum.GetCheck() != 0; }
    void SetColumnWidths();
    void OnBnClickedSumByKind();
    LRESULT OnToolbarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnListCellClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClick(WPARAM wParam, LPARAM lParam);

    CString m_strSql;
    CVelSelectWnd m_kind;
    CVelEdit m_key;
    CVelDateTime m_from, m_to;
    CVelCheckBox m_otherShops, m_sum;
    CVelBtn m_query, m_export;
    CVelToolBar m_toolBar;
    vel::vipcard::CCardRowList m_list;
};
