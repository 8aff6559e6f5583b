// Serial and card numbers of one product or SKU item: the numbers with their
// summed counts, adding numbers by typing or scanning, and the movements of
// one number with deleting the rows no bill made.
#pragma once

#include "ProdModalDlg.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelListCtrl.h"

#include <functional>

namespace vel::product {
// Asks the host to open the number import of the product open in the
// product page; "导入串号"/"导入卡号" call it.
std::function<void()>& IMEIImportRequest();
} // namespace vel::product

// The columns both number lists share.
enum {
    IMEI_COL_NO, IMEI_COL_SOURCE, IMEI_COL_DATE, IMEI_COL_BILL, IMEI_COL_NUMBER, IMEI_COL_COUNT, IMEI_COL_OP,
    IMEI_COL_ID, IMEI_COL_PROD, IMEI_COL_ITEM, IMEI_COL_COUNT_ALL
};

class CProdIMEIMgrDlg : public CProdModalDlg {
public:
    enum { IDD = 4051, IDC_LABEL = 4230, IDC_NUMBER = 4233, IDC_QUERY = 4142, IDC_ADD = 4202, IDC_IMPORT = 4203,
           IDC_HIDE_ZERO = 4216, IDC_LIST = 4113 };
    enum { TIMER_LOAD = 10 };

    // nKind 1: serial numbers; any other: card numbers.
    CProdIMEIMgrDlg(const CString& strProdID, const CString& strProdItemID, int nKind, CWnd* pParent);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void LoadList();
    void OnBtnAdd();
    void OnBtnImport();
    void OnHideZero();
    void OpenNumber(int nRow);

    CVelListCtrl& List() { return m_list; }
    BOOL m_bChanged = FALSE;

protected:
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnDblClick(WPARAM wParam, LPARAM lParam);

    CString m_strProdID, m_strProdItemID;
    int m_nKind;
    CStatic m_lblNumber;
    CVelEdit m_editNumber;
    CVelBtn m_btnQuery, m_btnAdd, m_btnImport;
    CVelCheckBox m_chkHideZero;
    CVelListCtrl m_list;
};

class CProdIMEIAddDlg : public CProdModalDlg {
public:
    enum { IDD = 4055, IDC_LABEL = 4230, IDC_NUMBER = 4233, IDC_PWD_LABEL = 4231, IDC_PWD = 4234, IDC_ADD = 4100 };

    CProdIMEIAddDlg(const CString& strProdID, const CString& strProdItemID, int nKind, const CString& strNumber,
                    CWnd* pParent);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnBtnAdd();

    BOOL m_bAdded = FALSE;

private:
    CString m_strProdID, m_strProdItemID, m_strNumber;
    int m_nKind;
    CStatic m_lblNumber, m_lblPwd;
    CVelEdit m_editNumber, m_editPwd;
    CVelBtn m_btnAdd;
};

class CProdIMEIEditDlg : public CProdModalDlg {
public:
    enum { IDD = 4052, IDC_LIST = 4113 };
    enum { TIMER_LOAD = 10 };

    CProdIMEIEditDlg(const CString& strProdID, const CString& strProdItemID, const CString& strNumber, CWnd* pParent);

    BOOL OnInitDialog() override;
    void LoadHistory();
    void DeleteRow(int nRow);

    CVelListCtrl& List() { return m_list; }
    BOOL m_bChanged = FALSE;

protected:
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnDblClick(WPARAM, LPARAM) { return 0; }

    CString m_strProdID, m_strProdItemID, m_strNumber;
    CVelListCtrl m_list;
};
