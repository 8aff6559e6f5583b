// A borderless window that shows a product picture beside a point, with a
// small pointer triangle on the side facing the point. The report lists own
// one and show it while the mouse rests on a picture cell.
#pragma once

#include "AfxWin.h"
#include "VelImage.h"

// Thrown (as a heap object) when the window class cannot be registered.
class CVelPicPopupClassException : public CException {
public:
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

class CVelPicPopupDlg : public CWnd {
public:
    // The window class the owners create the pop-up with.
    static constexpr const wchar_t* kClassName = L"CVelPicPopupDlg";

    CVelPicPopupDlg();
    ~CVelPicPopupDlg() override;

    // Top-most tool window of the pop-up class, owned by the parent; the id
    // is not used. 1 when made.
    BOOL Create(CWnd* pParentWnd, UINT nID = 0);
    // 1: the window starts at the point (pointer on its left edge);
    // 0: it ends at the point (pointer on its right edge).
    void SetDirection(int nDirection) { m_nDirection = nDirection; }
    int GetDirection() const { return m_nDirection; }
    // Shows the picture (a key below the program folder, from the picture
    // cache) without activating the window, cx by cy at the point. Returns 1.
    int ShowPicture(CString strPath, CPoint point, int cx, int cy);

    // What the last paint used: the picture and where it went.
    CVelImage* GetPicture() const { return m_pImage; }
    CRect GetPictureRect() const { return m_rcPicture; }

    // Written by the owners before every ShowPicture.
    int m_nDirection = 1;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    // The window's outline: rounded body and pointer, joined by exclusive-or.
    void MakeShape(CRgn& rgn, int cx, int cy) const;
    CRect PictureRect(int cx, int cy) const;

    CVelImage* m_pImage = nullptr;
    CRect m_rcPicture;
    int m_nShapeDirection = -1;
};
