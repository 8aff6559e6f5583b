// The picture of the product or SKU item being edited, in a small rounded
// pop-up: choose a picture file or take a photo; a new picture is reported to
// the editor, which keeps the key and saves it with the product.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"

class CProdPicShowDlg : public CDialog {
public:
    enum { IDD = 4030, MSG_NEW_PICTURE = 0x2290, TIMER_HIDE = 0 };
    enum { HOT_NONE = 0, HOT_CLOSE, HOT_CHOOSE, HOT_PHOTO };

    CProdPicShowDlg(CString strPicKey, CWnd* pOwner);
    ~CProdPicShowDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;

    void SetPicKey(const CString& strKey) { m_strPicKey = strKey; Invalidate(); }
    CString GetPicKey() const { return m_strPicKey; }
    CString GetPicPath() const;
    // The key of a picture path: the file name after the last "\" and before
    // the last ".".
    static CString KeyOfPath(const CString& strPath);
    CRect HotRect(int nHot) const;
    BOOL IsSubDialogOpen() const { return m_bSubDialog; }

    // The buttons' actions, as the mouse runs them.
    void OnChoose();
    void OnPhoto();

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    LRESULT OnNewPicture(WPARAM wParam, LPARAM lParam);
    int HitTest(CPoint pt) const;

    CString m_strPicKey;
    CWnd* m_pOwner = nullptr;
    int m_nHover = HOT_NONE;
    BOOL m_bPressed = FALSE;
    BOOL m_bSubDialog = FALSE;
    BOOL m_bTracking = FALSE;
    CFont m_font;
};
