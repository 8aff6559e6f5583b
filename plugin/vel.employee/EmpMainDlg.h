// The employee module's home page: the ring of function tiles, the related
// reports and the recommended functions, every click turned into a host
// command except the commission settings, which open here.
#pragma once

#include "EmpPluginDlg.h"
#include "ModuleHomePage.h"

class CEmpMainDlg : public CModuleHomePage<CEmpPluginDlg> {
public:
    enum { IDD = 9002 };

    CEmpMainDlg();
    ~CEmpMainDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;


protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    CString SlotCode() const override { return L"FYGGL01"; }

    void OnMoreReports();
    // Without the host's window (a page the entry did not make) nothing is passed on.
    bool ClickedCode(WPARAM wParam, CString& code) override;
    bool RunOwnTile(const CString& code) override;
    // The commission settings, behind privilege 0504.
    virtual void RunBonusSettings();

private:
    // Tiles always; the report links and recommended functions too unless bTilesOnly.
    void LoadItems(bool bTilesOnly);

    CVelBtn m_btnAddFunc, m_btnHelp, m_btnMoreRpt;
};
