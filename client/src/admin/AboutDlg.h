// The about box: the program's version and the rights line.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"

class CVelImage;

class CAboutDlg : public CDialog {
public:
    enum { IDD = 159 };

    CAboutDlg(CString strVersion, CWnd* pParent = nullptr);
    ~CAboutDlg() override;

    // Builds the text anew from m_strVersion at each call; OnPaint uses it for every repaint.
    CString VersionLine() const;
    static CString RightsLine();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    CString m_strVersion;
    // Filled in OnInitDialog and empty until then.
    CString m_strRights;
    CVelBtn m_btnClose;
    // The three pictures are borrowed from the image manager; a null or invalid one is left out
    // when painting.
    CVelImage* m_pBack = nullptr;
    CVelImage* m_pTop = nullptr;
    CVelImage* m_pLogo = nullptr;
};
