// The skin chooser: a pop-up of nine pictures under the main window's skin
// button; a click makes that picture the title band's background.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelToolRadio.h"

class CVelMainDlg;
class CVelImage;

// A picture tile: the whole tile takes the click, not only a radio mark.
class CSkinTile : public CVelToolRadio {
protected:
    void OnLButtonUp(UINT nFlags, CPoint point) override;
};

class CDlgChangeSkin : public CDialog {
public:
    enum { IDD = 129, IDC_SKIN_FIRST = 1004, IDC_SKIN_LAST = 1012 };

    explicit CDlgChangeSkin(CVelMainDlg* pMain);

    BOOL Create(CWnd* pOwner);
    // Places the pop-up under the skin button (screen co-ordinates) and shows it.
    void ShowAt(const CRect& rcButton);
    CSkinTile& Tile(int nIndex) { return m_tiles[nIndex]; }

    // The chooser of a main window: made on the first click, then kept.
    static void Toggle(CVelMainDlg* pMain);
    static CDlgChangeSkin* Of(CVelMainDlg* pMain);

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void PostNcDestroy() override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }

private:
    void OnSkin(UINT nID);

    CVelMainDlg* m_pMain;
    CSkinTile m_tiles[9];
    CVelImage* m_pBack = nullptr;
};
