// The funds module's home page: the ring of function tiles the user may
// open, the related reports and the recommended applications, each click
// turned into a host command.
#pragma once

#include "AccPluginDlg.h"
#include "VelBtn.h"
#include "VelFuncItemWnd.h"
#include "VelRelFuncItemWnd.h"

class CAccountMainDlg : public CAccPluginDlg {
public:
    enum { IDD = 7000, IDC_FUNCS = 19023, IDC_REPORTS = 19024, IDC_APPS = 19025, IDC_MORE_APP = 2013, IDC_SET = 2015 };

    CAccountMainDlg();
    ~CAccountMainDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    CVelFuncItemWnd& Tiles() { return m_funcs; }
    CVelRelFuncItemWnd& Reports() { return m_reports; }
    CVelRelFuncItemWnd& Apps() { return m_apps; }
    // The tiles, and unless bTilesOnly the related reports and applications.
    void LoadFuncItems(bool bTilesOnly);

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

    LRESULT OnTileClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnReportClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnAppClicked(WPARAM wParam, LPARAM lParam);
    void OnMoreApps();
    void OnFuncSet();

private:
    // The clicked entry's code; false for an entry without one.
    static bool ClickedCode(WPARAM wParam, CString& code);

    CVelFuncItemWnd m_funcs;
    CVelRelFuncItemWnd m_reports{1};
    CVelRelFuncItemWnd m_apps{1};
    CVelBtn m_btnMoreApp, m_btnSet;
    CFont m_font;
};
