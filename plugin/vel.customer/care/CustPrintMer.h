// A service-shop customer's consumption of one day on a 58 mm ticket: the
// sale lines, the cards opened and the services of that day with the total.
// The main window prints from the print table this dialog fills.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelStatic.h"

class CCustPrintMer : public CDialog {
public:
    enum { IDD = 2056, IDC_DATE = 2065, IDC_QUERY = 2012, IDC_LIST = 2060, IDC_TOTAL = 2168 };
    enum { COL_NO, COL_NAME, COL_PRICE, COL_COUNT, COL_AMOUNT, COL_ALL };

    CCustPrintMer(CWnd* pParent, const CString& strCustCode, HWND hPrinter);

    void Query();
    // bPreview: 5032 instead of 5031; 1 handed to the printing window.
    int PrintTicket(bool bPreview);
    CVelDateTime& Date() { return m_date; }
    CVelListCtrl& List() { return m_list; }
    CString TotalText() const;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnOK() override { PrintTicket(false); }
    // The preview carries the cancel id: Escape previews too.
    void OnCancel() override { PrintTicket(true); }

private:
    LRESULT OnFrameClose(WPARAM, LPARAM);
    void Tip(const CString& text);
    CString DayText();

    CString m_strCustCode;
    HWND m_hPrinter;
    CCustomerBLL m_bll;
    CVelDateTime m_date;
    CVelStatic m_labels[2], m_total;
    CVelListCtrl m_list;
    CVelBtn m_query, m_print, m_preview;
};
