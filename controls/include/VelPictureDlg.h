// The local picture chooser: the user opens a picture file, sets a crop
// frame over it and confirms; the part inside the frame is saved as a JPEG
// in the picture folder and its path (below the program folder) handed back.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelStatic.h"
#include "xImage.h"

class CVelImage;

class CVelPictureDlg : public CDialog {
public:
    enum {
        IDD = 9003,
        IDC_CHOOSE = 9000,
        IDC_HINT = 9004,
        IDC_PREVIEW_LABEL = 9005,
        IDC_CLOSE = 9006,
        IDC_DELETE = 9012,
    };

    CVelPictureDlg(CWnd* pParent, int bFreeAspect);
    ~CVelPictureDlg() override;

    // The picture format the first bytes of a file name (a CXIMAGE_FORMAT_*
    // value), or CXIMAGE_FORMAT_UNKNOWN when none of the signatures is there.
    static DWORD FormatOfHeader(const BYTE* head, size_t size);

    // Relative to the program folder; set before the run, read after it.
    CString m_strPath;

    // What the window holds now, in client co-ordinates.
    CRect GetPictureArea() const { return m_rcArea; }
    CRect GetShownRect() const { return m_rcShown; }
    CRect GetCropRect() const { return m_rcCrop; }
    CRect GetPreviewRect() const;
    const CxImage& GetCropped() const { return m_imgCrop; }
    bool HasPicture() const { return m_img.IsValid(); }
    int GetHitCode() const { return m_nHit; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

private:
    void OnChoose();
    void OnDelete();
    void OnClose() override;
    void LoadPicture(const CString& file);
    void InvalidatePictures();
    void Layout();
    int HitTest(CPoint pt) const;
    CRect MovedFrame(int dx, int dy) const;
    void BuildPreview();
    void HandleRects(CRect out[8]) const;

    int m_bFreeAspect;
    int m_bChanged = 0;
    int m_bDragged = 0;
    int m_nHit = 0;
    int m_bDragging = 0;
    int m_bRebuild = 0;
    CPoint m_ptLast;
    CString m_strIncoming;
    CxImage m_img;
    CxImage m_imgCrop;
    CxImage m_imgShown; // the picture at the size it is shown
    CVelImage* m_pBack = nullptr;
    CFont m_font;
    CRect m_rcArea;
    CRect m_rcShown;
    CRect m_rcCrop;
    CVelBtn m_btnClose, m_btnChoose, m_btnOK, m_btnCancel, m_btnDelete;
    CVelStatic m_stHint, m_stPreview;
};
