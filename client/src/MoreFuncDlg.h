// The more-functions pop-up of a module's home page: one row per further
// function of the module; a click opens it.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelListCtrl.h"

#include <vector>

class CMoreFuncDlg : public CDialog {
public:
    enum { IDD = 153, IDC_LIST = 1065 };

    CMoreFuncDlg(CString strModule, CWnd* pParent);

    int RowCount() const { return m_nRows; }
    CString RowCode(int nRow) const;
    void OpenRow(int nRow);

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override;
    LRESULT OnRowClicked(WPARAM wParam, LPARAM lParam);

private:
    CString m_strModule;
    CWnd* m_pMainWnd;
    CVelListCtrl m_list;
    int m_nRows = 0;
    std::vector<CString> m_codes;
};
