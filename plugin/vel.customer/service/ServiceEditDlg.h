// The editor of one service item or course card: name, code, prices,
// standard hours and remark; a name no other row carries.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"

// Declares the modal editor whose result is read from the object after DoModal returns. The caller
// passes a type and an id, where an empty id means a new item, and then looks at m_nSaved.
// ServiceID() and SerType() can differ from what was passed in, because a save sets the id and
// loading sets the type.
class CServiceEditDlg : public CDialog {
public:
    enum {
        IDD = 2048, IDC_NAME = 2003, IDC_CODE = 2042, IDC_PRICE = 2004, IDC_COST = 2043, IDC_TIMES = 2005,
        IDC_REMARK = 2006, IDC_SAVE = 2193, IDC_CANCEL_BTN = 2012, IDC_NAME_LABEL = 2100, IDC_CODE_LABEL = 2101,
        IDC_PRICE_LABEL = 2102, IDC_COST_LABEL = 2103, IDC_TIMES_LABEL = 2104, IDC_REMARK_LABEL = 2105
    };

    CServiceEditDlg(int nSerType, const CString& strServiceID, CWnd* pParent = nullptr);
    ~CServiceEditDlg() override;

    // Turns 1 after a successful save and is not reset, so it speaks for one run of the dialog.
    int m_nSaved = 0;
    const CString& ServiceID() const { return m_strServiceID; }
    int SerType() const { return m_nSerType; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    void OnSave();
    void OnCancelBtn() { EndDialog(IDCANCEL); }
    void LoadService();

    int m_nSerType;
    CString m_strServiceID;
    CCustomerBLL m_bll;
    CVelEdit m_name, m_code, m_remark;
    CVelNumberEdit m_price, m_cost, m_times;
    CVelBtn m_save, m_cancel;
};
