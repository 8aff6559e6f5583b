// The customer module's home page: the ring of function tiles, the related
// reports and the recommended applications, each click turned into a host
// command.
#pragma once

#include "CustPluginDlg.h"
#include "ModuleHomePage.h"

class CCustomerMainDlg : public CModuleHomePage<CCustPluginDlg> {
public:
    enum { IDD = 2000 };

    CCustomerMainDlg();
    ~CCustomerMainDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    // The tiles again (host command 110).
    void FillTiles();

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;

    void OnFuncSet();
    bool ClickedCode(WPARAM wParam, CString& code) override;
    bool RunOwnTile(const CString& code) override;
    // Runs the debt-collection tool (a tile of its own).
    virtual void RunDebtTool();

private:
    CVelBtn m_btnAddFunc, m_btnHelp, m_btnMoreRpt;
};
