// The welcome page: the product slogan, three large buttons (video lessons,
// the app market's help, a support chat) and whether it shows at start.
#pragma once

#include "AfxWin.h"
#include "Alpha.h"
#include "Dialog.h"
#include "VelBtn.h"

class CVelMainDlg;

class CSysWelcomeDlg : public CDialog {
public:
    enum {
        IDD = 205,
        IDC_SHOWATSTART = 1243,
        IDC_VIDEO = 1030,
        IDC_HELP = 1029,
        IDC_CHAT = 1206,
        IDC_SLOGAN = 1039,
        IDC_SLOGAN_TOP = 1244,
        IDC_SLOGAN_BOTTOM = 1245,
        // The titles under the three buttons, in the buttons' order.
        IDC_TITLE_FIRST = 1246
    };
    // What each button's title says, in the order video, help, chat.
    static const wchar_t* const kTitles[3];
    static constexpr COLORREF kBackground = RGB(113, 117, 128);

    explicit CSysWelcomeDlg(CVelMainDlg* pMain);

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPlace(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaintBack(WPARAM wParam, LPARAM lParam);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;
    void OnDestroy() override;

private:
    CVelMainDlg* m_pMain;
    CVelBtn m_btn[3];
    CFont m_fontSlogan;
    CBrush m_brBack;
    // The fade in; it frees itself when it ends.
    CAlpha* m_pAlpha = nullptr;
};
