// The income and expense items that other income and expense records are
// booked on: names added, renamed and deleted; the caller reloads its items
// when Changed() says so.
#pragma once

#include "AccountBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"

class CProjectEditDlg : public CDialog {
public:
    enum { IDD = 7008, IDC_NAME_LABEL = 7041, IDC_NAME = 7024, IDC_KIND_LABEL = 7042, IDC_KIND = 18024,
           IDC_SAVE = 4099, IDC_RESET = 7039, IDC_NOTE = 7043, IDC_LIST = 4094 };
    enum { COL_NO, COL_NAME, COL_KIND, COL_EDIT, COL_DELETE, COL_ID, COL_SYSTEM, COL_COUNT };

    // szCategory: "收入" or "支出", the category of the caller's record.
    CProjectEditDlg(const CString& strCategory, CWnd* pParent);

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    int Changed() const { return m_nChanged; }
    void LoadItems();
    void OnSave();
    void OnReset();
    void ClickLink(int nRow, int nCol);
    CVelListCtrl& List() { return m_list; }
    CVelSelectWnd& Category() { return m_selKind; }
    CString EditingID() const { return m_strEditID; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnCancel() override { EndDialog(IDCANCEL); }
    void OnOK() override {}

private:
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnDblClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnFrameClose(WPARAM wParam, LPARAM lParam);

    CString m_strCategory;
    CString m_strEditID, m_strEditCategory, m_strEditName;
    int m_nChanged = 0;
    CVelEdit m_name;
    CVelSelectWnd m_selKind;
    CVelBtn m_btnSave, m_btnReset;
    CVelListCtrl m_list;
    CAccountBLL m_bll;
};
