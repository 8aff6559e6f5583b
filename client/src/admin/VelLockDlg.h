// The lock screen: transparent but for its unlock button and tip picture, it
// covers the main window over the login backdrop until an operator unlocks it.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"

class CVelLockDlg : public CDialog {
public:
    enum { IDD = 169, IDC_UNLOCK = 1017, IDC_LOCKTIP = 1028, IDC_CLOSEBTN = 1023, IDC_HIDEBTN = 1027 };
    // Pixels of this colour are see-through.
    static constexpr COLORREF kKeyColour = RGB(123, 125, 122);

    CVelLockDlg(int nWidth, int nHeight, CWnd* pParent = nullptr);

    void OnUnlock();
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Layout();

    int m_nWidth;
    int m_nHeight;
    CVelBtn m_btnUnlock, m_btnTip, m_btnClose, m_btnHide;
};

// Removes an operator that a downloaded change deletes: the row itself with
// bHard, else it is marked deleted. Only a whole-number id is taken.
void DeleteUserRow(CString strUserID, int bHard);
