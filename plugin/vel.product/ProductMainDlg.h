// The product module's home page (function FKCGL01): the module's function
// tiles, its related reports and recommended apps.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"
#include "VelBtn.h"
#include "VelFuncItemWnd.h"
#include "VelRelFuncItemWnd.h"

class CProductMainDlg : public CDialog, public CPluginItem {
public:
    enum {
        IDD = 4001, IDC_FUNCS = 19023, IDC_REPORTS = 19024, IDC_APPS = 19025, IDC_SET = 2015, IDC_FEEDBACK = 2016,
        IDC_HELP = 2017, IDC_MORE_RPT = 2012, IDC_MORE_APP = 2013
    };

    explicit CProductMainDlg(CWnd* pParent = nullptr);
    ~CProductMainDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadFuncItems(BOOL bTilesOnly);
    CVelFuncItemWnd& Tiles() { return m_funcs; }
    CVelRelFuncItemWnd& Reports() { return m_reports; }
    CVelRelFuncItemWnd& Apps() { return m_apps; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // A page in the main window's content area, not a dialog: Return and
    // Escape reaching it must not end it, which would hide it and leave the
    // content area blank.
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;
    // The attribute templates window; a test may answer for it.
    virtual void RunTemplates();

private:
    LRESULT OnTileClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnAppClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnReportClicked(WPARAM wParam, LPARAM lParam);
    void OnMoreApps();
    void OnFuncSet();
    bool ClickedCode(WPARAM wParam, CString& code);

    CFont m_font;
    CVelFuncItemWnd m_funcs;
    CVelRelFuncItemWnd m_reports{1};
    CVelRelFuncItemWnd m_apps{0};
    CVelBtn m_btnSet, m_btnFeedback, m_btnHelp, m_btnMoreRpt, m_btnMoreApp;
};
