// The stock-history and cost-history pages under the product page's tabs
// "库存变动" and "成本变动": the ledger and the cost changes of the open
// product in a date range, the re-check of the stock from the bills, the
// rebuild of the cost history and the cost set by hand.
#pragma once

#include "AfxWin.h"
#include "CppSQLite3U.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelStatic.h"

#include <vector>

class CProdEditExDlg;

// What the two pages share: the product page they follow, the date range
// and the list.
class CProdHistoryPage : public CDialog {
public:
    enum { IDC_DATE_LABEL = 4139, IDC_FROM = 4140, IDC_TO = 4141, IDC_TO_LABEL = 4143, IDC_QUERY = 4142, IDC_LIST = 4094 };
    enum {
        COL_NO, COL_SKU, COL_SKU2, COL_TYPE, COL_DATE, COL_BILL, COL_COUNT, COL_PRICE, COL_COST, COL_REMARK, COL_PROD,
        COL_ITEM, COL_ID, COL_OP1, COL_OP2, COL_COUNT_ALL
    };

    CProdHistoryPage(UINT nIDD, CWnd* pParent);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CVelListCtrl& List() { return m_list; }
    CVelDateTime& FromDate() { return m_dateFrom; }
    CVelDateTime& ToDate() { return m_dateTo; }
    CProdEditExDlg* ProductPage() const { return m_pPage; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    virtual void Layout(int cx, int cy) = 0;
    CString ProdID() const;
    CString ProdItemID() const;
    bool IsAdvanced() const;
    CString DateText(CVelDateTime& picker) const;
    // One row of a history query, columns as both pages share them.
    int AddHistoryRow(CppSQLite3Query& q, bool bTemplate, const wchar_t* szCountField, bool bCostColumns);
    void ReportReadError(const CString& strMessage);
    void SizeColumns(int cx, const double* widths);

    CProdEditExDlg* m_pPage = nullptr;
    CStatic m_lblDate, m_lblTo;
    CVelDateTime m_dateFrom, m_dateTo;
    CVelBtn m_btnQuery;
    CVelListCtrl m_list;

private:
    LRESULT OnListIgnored(WPARAM, LPARAM) { return 0; }
};

class CProdCostHisDlg : public CProdHistoryPage {
public:
    enum { IDD = 4014, IDC_RECALC = 4144, IDC_ADJUST = 4145 };

    explicit CProdCostHisDlg(CWnd* pParent);
    ~CProdCostHisDlg() override;
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;

    void LoadCostHistory(BOOL bClearOnly);
    void OnBtnQuery();
    void OnBtnRecalcCost();
    void OnBtnAdjustCost();
    // The pages alive now, for the module's seam.
    static const std::vector<CProdCostHisDlg*>& Pages();

protected:
    void Layout(int cx, int cy) override;

private:
    CVelBtn m_btnRecalc, m_btnAdjust;
};

class CProdStockHisDlg : public CProdHistoryPage {
public:
    enum { IDD = 4011, IDC_FILTER = 4242, IDC_STOCK_LABEL = 4045, IDC_STOCK = 4042, IDC_RECHECK = 4222 };

    explicit CProdStockHisDlg(CWnd* pParent);
    ~CProdStockHisDlg() override;
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;

    void LoadStockHistory(BOOL bClearOnly);
    void OnBtnQuery() { LoadStockHistory(FALSE); }
    void OnBtnRecheck();
    void SetCurStockText(double dValue);
    CString CurStockText() const;
    CVelEdit& Filter() { return m_editFilter; }
    static const std::vector<CProdStockHisDlg*>& Pages();

protected:
    void Layout(int cx, int cy) override;

private:
    void ShowStockText(const CString& strText);

    CVelEdit m_editFilter;
    CStatic m_lblStock;
    CVelStatic m_lblStockValue;
    CVelBtn m_btnRecheck;
};
