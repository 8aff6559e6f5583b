// The customer display on a second monitor: the shop's advertisement
// pictures in turn on the left, the lines of the sale being rung up with
// their totals on the right.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelListCtrl.h"
#include "VelStatic.h"
#include "xImage.h"

class CSecondDlg : public CDialog {
public:
    enum {
        IDD = 217,
        IDC_PREV = 1023,
        IDC_NEXT = 1027,
        IDC_CAPTION = 1190,
        IDC_SALELIST = 1288,
        MAX_PICTURES = 20,
        MSG_SALELINES = 1229,
        SALELINES_WPARAM = 1000,
    };

    CSecondDlg(CString strFolder, CWnd* pParent = nullptr);
    ~CSecondDlg() override;

    void LoadPictures();
    void DrawPicture(CDC* pDC);
    LRESULT OnSaleLines(WPARAM wParam, LPARAM lParam);
    void OnPrev();
    void OnNext();
    void OnTimer(UINT_PTR nIDEvent) override;

    // The size a picture is drawn at in a rectangle: its own when it is
    // narrower and lower, else its height lowered 5 pixels at a time, its
    // width following its proportions, until both fit.
    static CSize FitPicture(int nWidth, int nHeight, int nRectWidth, int nRectHeight);

    int PictureCount() const { return m_nCount; }
    int CurrentIndex() const { return m_nCurrent; }
    int Period() const { return m_nPeriod; }
    CRect PictureRect() const { return m_rcPicture; }
    CVelListCtrl& SaleList() { return m_list; }
    // The totals row's quantity and amount as shown.
    CString CountTotal() const { return m_strCountTotal; }
    CString AmountTotal() const { return m_strAmountTotal; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnShowWindow(BOOL bShow, UINT nStatus) override;
    LRESULT OnShowAgain(WPARAM wParam, LPARAM lParam);

private:
    CString m_strFolder;
    CxImage m_images[MAX_PICTURES];
    int m_nCount = 0;
    int m_nCurrent = 0;
    int m_nPrevious = 0;
    int m_nPeriod = 60000;
    CRect m_rcPicture;
    CFont m_fontCaption;
    CVelStatic m_caption;
    CVelListCtrl m_list;
    CVelBtn m_btnPrev, m_btnNext;
    CString m_strCountTotal;
    CString m_strAmountTotal;
};
