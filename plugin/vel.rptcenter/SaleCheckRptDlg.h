// The sales settlement report: the sale lines of a range of at most 60 days
// with their settlement price, exported or submitted to the mobile-report
// service.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrlNew.h"
#include "VelListRow.h"
#include "VelStatic.h"

#include <cstdint>
#include <string>
#include <vector>

class CRptCenterMainDlg;

class CSaleCheckRptDlg : public CDialog {
public:
    enum {
        IDD = 10035, IDC_FROM = 10041, IDC_TO = 10042, IDC_QUERY = 10045, IDC_LIST = 10046, IDC_SUBMIT = 10111,
        IDC_RANGE_LABEL = 10043, IDC_TO_LABEL = 10044, IDC_TITLE = 10047,
    };
    enum {
        COL_NO, COL_BILL, COL_DATE, COL_NAME, COL_CODE, COL_COUNT, COL_UNIT, COL_PRICE, COL_AMOUNT, COL_CHECK_PRICE,
        COL_CHECK_AMOUNT, COL_PAD1, COL_PAD2, COL_COUNT_ALL
    };

    explicit CSaleCheckRptDlg(CRptCenterMainDlg* pMain);
    ~CSaleCheckRptDlg() override;

    void QueryReport();
    void OnBnClickedSubmit();
    CVelListCtrlNew& List() { return m_list; }
    CVelDateTime& From() { return m_dateFrom; }
    CVelDateTime& To() { return m_dateTo; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnReportCommand(WPARAM wParam, LPARAM lParam);
    void OnQuery();
    void Export();
    // The range as year-month-day texts; false (told) when it is refused.
    bool CheckedRange(CString& strFrom, CString& strTo);
    void Layout(int cx, int cy);
    // The list row of a kept line, made when the list first shows or reads it.
    CVelListRow MakeRow(int index) const;

    CVelStatic m_lblRange, m_lblTo, m_lblTitle;
    CVelDateTime m_dateFrom, m_dateTo;
    CVelBtn m_btnQuery, m_btnSubmit;
    CVelListCtrlNew m_list;

    // The lines of the last query kept compact: 170,000 rows of a dozen
    // formatted cells each took hundreds of megabytes and most of the time.
    struct Line {
        uint32_t texts;  // bill, date, name, code and unit in m_texts, each ended by a zero
        uint32_t sku;    // the readable SKU text in m_skuTexts, kNoSku for none
        double count, price, amount, checkPrice, checkAmount;
    };
    static constexpr uint32_t kNoSku = UINT32_MAX;
    std::vector<Line> m_lines;
    std::string m_texts;
    std::vector<std::wstring> m_skuTexts;
    int m_countDot = 0, m_priceDot = 0;
};
