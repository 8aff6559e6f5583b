// The expiry-date warning report (FYXQYJ): SKU items in stock whose expiry
// date (the third SKU field, compared as text) falls on or before a date
// plus the days of advance warning. The export hands the statement of the
// last query to the host's quick export.
#pragma once

#include "RptStockPage.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CProdDateLimitDlg : public CRptStockPage {
public:
    enum {
        IDD = 10042, IDC_TITLE = 10053, IDC_TYPE_LABEL = 7021, IDC_DATE_LABEL = 10056,
        IDC_DATE = 10041, IDC_DAYS_LABEL = 10116, IDC_DAYS = 10039, IDC_QUERY = 10045, IDC_LIST = 10046
    };
    enum { COL_NO, COL_PIC, COL_NAME, COL_SKU, COL_STOCK, COL_EXPIRY, COL_LEFT, COL_COUNT };
    CProdDateLimitDlg();

    CVelSelectWnd& Types() { return m_types; }
    CVelDateTime& Date() { return m_date; }
    CVelNumberEdit& Days() { return m_days; }
    CVelListCtrl& List() { return m_list; }
    const CString& LastSql() const { return m_strSql; }
    void OnQuery() override;

    // The export's captions, keys and types for the shop's SKU captions
    // ("|"-separated, empty when none): one entry each per column.
    static void ExportColumns(const CString& strSkuCaptions, CString& strCaptions, CString& strKeys,
                              CString& strTypes);

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void ExportRows() override;
    void ReleaseRows() override;
    CVelSelectWnd* TypeSelector() override { return &m_types; }

private:
    CVelStatic m_title, m_lblType, m_lblDate, m_lblDays;
    CVelSelectWnd m_types;
    CVelDateTime m_date;
    CVelNumberEdit m_days;
    CVelBtn m_btnQuery;
    CVelListCtrl m_list;
    CString m_strSql; // the statement of the last query
    bool m_bReady = false;
};
