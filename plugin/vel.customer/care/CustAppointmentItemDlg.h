// One appointment, new or edited: customer, employee, date, start and end
// of the time and what it is for.
#pragma once

#include "AfxWin.h"
#include "ComboBox.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelSelectWnd.h"

class CCustAppointmentItemDlg : public CDialog {
public:
    enum { IDD = 2066, IDC_CUST = 18021, IDC_EMP = 18024, IDC_DATE = 2065, IDC_FROM = 2051, IDC_TO = 2052,
           IDC_REMARK = 2030, IDC_SAVE = 2121, IDC_CLOSE = 2012 };

    // nID above 0: that appointment; else a new one with the values given.
    CCustAppointmentItemDlg(int nID, const CString& strEmp, const COleDateTime& date, const CString& strFrom,
                            const CString& strTo, CWnd* pParent = nullptr);
    ~CCustAppointmentItemDlg() override;

    void OnSave();
    int ID() const { return m_nID; }
    // What the last successful save stored: employee and day.
    const CString& SavedEmployee() const { return m_strSavedEmp; }
    const COleDateTime& SavedDay() const { return m_savedDay; }
    CVelSelectWnd& Customer() { return m_cust; }
    CVelSelectWnd& Employee() { return m_emp; }
    CVelDateTime& Date() { return m_date; }
    CComboBox& From() { return m_from; }
    CComboBox& To() { return m_to; }
    CVelEdit& Remark() { return m_remark; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Tip(const CString& text);
    void OnClose() override { EndDialog(IDCANCEL); }
    LRESULT OnFrameClose(WPARAM, LPARAM);
    void OnStartPicked();
    void OnStartTyped();
    void OnStartChanged(const CString& text);

    int m_nID;
    CString m_strEmp, m_strFrom, m_strTo, m_strSavedEmp;
    COleDateTime m_day, m_savedDay;
    CCustomerBLL m_bll;
    CVelSelectWnd m_cust, m_emp;
    CVelDateTime m_date;
    CComboBox m_from, m_to;
    CVelEdit m_remark;
    CVelBtn m_save, m_close;
};
