// The part every module's home page (customers, suppliers, employees, funds)
// shares whatever its plug-in's page base: the ring of tiles, the related
// reports and the recommended functions, their buttons, and how a click on
// one of them becomes a host command (100 open a function, 107 the ring's
// "更多" menu at the click, 111 a recommended function, 112 a report). A page
// maps the messages to these handlers itself and keeps its layout, filling
// and own tiles.
#pragma once

#include "ModuleHomeFrame.h"
#include "VelBtn.h"
#include "VelFuncItemWnd.h"
#include "VelRelFuncItemWnd.h"

template <class PluginPage>
class CModuleHomePage : public PluginPage {
public:
    enum { IDC_FUNCS = 19023, IDC_REPORTS = 19024, IDC_APPS = 19025 };
    enum { IDC_MORE_RPT = 2012, IDC_MORE_APP = 2013, IDC_SET = 2015, IDC_ADDFUNC = 2016, IDC_HELP = 2017 };

    CVelFuncItemWnd& Tiles() { return m_funcs; }
    CVelRelFuncItemWnd& Reports() { return m_reports; }
    CVelRelFuncItemWnd& Apps() { return m_apps; }

protected:
    // moduleCode: the module's own function code ("FKHGL01").
    CModuleHomePage(UINT nIDTemplate, const wchar_t* moduleCode) : PluginPage(nIDTemplate), m_moduleCode(moduleCode) {}

    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

    // The clicked entry's code; false when there is nothing to pass on. A
    // page that must have been made by the plug-in's entry checks that too.
    virtual bool ClickedCode(WPARAM wParam, CString& code)
    {
        code = vel::controls::ModuleClickedCode(wParam);
        return !code.IsEmpty();
    }
    // A tile the page runs itself (a dialog of the module); true when it did.
    virtual bool RunOwnTile(const CString&) { return false; }
    // What a tile's click passes the host with its code: the click's point.
    virtual LPARAM TileArgument(LPARAM lParam) { return lParam; }
    // The host's message for a page without its host; false.
    static bool NoHost()
    {
        ::MessageBox(nullptr, L" PluginMain = NULL", L"", MB_OK);
        return false;
    }

    LRESULT OnTileClicked(WPARAM wParam, LPARAM lParam)
    {
        CString code;
        if (!ClickedCode(wParam, code)) return 0;
        if (code == CVelFuncRingWnd::kMoreCode)
            this->HostCommand(107, PluginPage::Arg(m_moduleCode), vel::controls::ModuleScreenPoint(*this, lParam));
        else if (!RunOwnTile(code))
            this->HostCommand(100, PluginPage::Arg(code), TileArgument(lParam));
        return 0;
    }
    LRESULT OnAppClicked(WPARAM wParam, LPARAM)
    {
        CString code;
        if (ClickedCode(wParam, code)) this->HostCommand(111, PluginPage::Arg(code));
        return 0;
    }
    LRESULT OnReportClicked(WPARAM wParam, LPARAM)
    {
        CString code;
        if (ClickedCode(wParam, code)) this->HostCommand(112, PluginPage::Arg(code));
        return 0;
    }
    // The recommendations' "更多".
    void OnMoreApps() { this->HostCommand(111, PluginPage::Arg(m_moduleCode)); }

    const CString m_moduleCode;
    CVelFuncItemWnd m_funcs;
    CVelRelFuncItemWnd m_reports{1};
    CVelRelFuncItemWnd m_apps{1};
    CVelBtn m_btnSet, m_btnMoreApp;
    CFont m_font;
};
