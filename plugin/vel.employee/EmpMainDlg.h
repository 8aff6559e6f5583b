// The employee module's home page: the ring of function tiles, the related
// reports and the recommended functions, every click turned into a host
// command except the commission settings, which open here.
#pragma once

#include "EmpPluginDlg.h"
#include "VelBtn.h"
#include "VelFuncItemWnd.h"
#include "VelRelFuncItemWnd.h"

class CEmpMainDlg : public CEmpPluginDlg {
public:
    enum { IDD = 9002, IDC_FUNCS = 19023, IDC_REPORTS = 19024, IDC_APPS = 19025 };
    enum { IDC_MORE_RPT = 2012, IDC_MORE_APP = 2013, IDC_SET = 2015, IDC_ADDFUNC = 2016, IDC_HELP = 2017 };

    CEmpMainDlg();
    ~CEmpMainDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    CVelFuncItemWnd& Tiles() { return m_funcs; }
    CVelRelFuncItemWnd& Reports() { return m_reports; }
    CVelRelFuncItemWnd& Apps() { return m_apps; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}
    CString SlotCode() const override { return L"FYGGL01"; }

    LRESULT OnTileClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnAppClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnReportClicked(WPARAM wParam, LPARAM lParam);
    void OnMoreApps();
    void OnMoreReports();
    // The commission settings, behind privilege 0504.
    virtual void RunBonusSettings();

private:
    // Tiles always; the report links and recommended functions too unless bTilesOnly.
    void LoadItems(bool bTilesOnly);
    // The entry's code, or false (and the message) for a page the entry did not make.
    bool ClickedCode(WPARAM wParam, CString& code);

    CVelFuncItemWnd m_funcs;
    CVelRelFuncItemWnd m_reports{1};
    CVelRelFuncItemWnd m_apps{1};
    CVelBtn m_btnSet, m_btnAddFunc, m_btnHelp, m_btnMoreRpt, m_btnMoreApp;
    CFont m_font;
};
