// The supplier module's home page: the ring of function tiles, the related
// reports and the recommended applications, each click turned into a host
// command.
#pragma once

#include "SuppPluginDlg.h"
#include "VelBtn.h"
#include "VelFuncItemWnd.h"
#include "VelRelFuncItemWnd.h"

class CSuppMainDlg : public CSuppPluginDlg {
public:
    enum { IDD = 8000, IDC_FUNCS = 19023, IDC_REPORTS = 19024, IDC_APPS = 19025 };
    enum { IDC_MORE_RPT = 2012, IDC_MORE_APP = 2013, IDC_SET = 2015, IDC_ADDFUNC = 2016, IDC_HELP = 2017 };

    CSuppMainDlg();
    ~CSuppMainDlg() override;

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

    LRESULT OnTileClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnAppClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnReportClicked(WPARAM wParam, LPARAM lParam);
    void OnMoreApps();

private:
    void FillPage();
    // The entry's code; false (and, without a host, the message) when there is nothing to send.
    bool ClickedCode(WPARAM wParam, CString& code);

    CVelFuncItemWnd m_funcs;
    CVelRelFuncItemWnd m_reports{1};
    CVelRelFuncItemWnd m_apps{1};
    CVelBtn m_btnSet, m_btnAddFunc, m_btnHelp, m_btnMoreRpt, m_btnMoreApp;
    CFont m_font;
};
