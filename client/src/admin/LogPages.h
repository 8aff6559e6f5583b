// Two pages of the settings: the operation log (listed by date range, module
// and user, and emptied) and the clearing of all business data.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

// A child page whose wrappers are usable only after Create, once OnInitDialog has bound or created
// their controls; callers of the accessors have to wait for that too.
class CVelLogDlg : public CDialog {
public:
    enum { IDD = 193, IDC_FROM = 2085, IDC_TO = 2096, IDC_QUERY = 1017, IDC_CLEAR = 1018, IDC_LIST = 1233,
           IDC_MODULE = 19002, IDC_USER = 19001, IDC_LABEL_FIRST = 2101 };

    explicit CVelLogDlg(CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent);

    void OnQuery();
    void OnClearLog();

    CVelListCtrl& List() { return m_list; }
    CVelDateTime& FromDate() { return m_dtFrom; }
    CVelDateTime& ToDate() { return m_dtTo; }
    CVelSelectWnd& ModuleSelector() { return m_selModule; }
    CVelSelectWnd& UserSelector() { return m_selUser; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    // Empty so that Enter and Escape, which a dialog turns into OK and Cancel, can't close a page
    // embedded in its host.
    void OnOK() override {}
    void OnCancel() override {}

private:
    CVelDateTime m_dtFrom, m_dtTo;
    CVelSelectWnd m_selModule, m_selUser;
    CVelBtn m_btnQuery, m_btnClear;
    CVelStatic m_lbl[4];
    CVelListCtrl m_list;
};

class CSysClearDataDlg : public CDialog {
public:
    enum { IDD = 187, IDC_CLEARDATA = 1029, IDC_HINT = 1083 };

    explicit CSysClearDataDlg(CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent);

    // Checks the right and asks for confirmation itself, so a direct call passes the same gates as
    // the button.
    void OnClearData();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    CVelBtn m_btnClear;
    CVelStatic m_stHint;
    // Made in the constructor and deleted in OnDestroy, so one object serves one window.
    CFont m_font;
};
