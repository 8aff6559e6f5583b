// The funds module's home page: the ring of function tiles the user may
// open, the related reports and the recommended applications, each click
// turned into a host command.
#pragma once

#include "AccPluginDlg.h"
#include "ModuleHomePage.h"

class CAccountMainDlg : public CModuleHomePage<CAccPluginDlg> {
public:
    enum { IDD = 7000 };

    CAccountMainDlg();
    ~CAccountMainDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    // The tiles, and unless bTilesOnly the related reports and applications.
    void LoadFuncItems(bool bTilesOnly);

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;

    void OnFuncSet();
    // A tile's function opens without the click's point.
    LPARAM TileArgument(LPARAM) override { return 0; }
};
