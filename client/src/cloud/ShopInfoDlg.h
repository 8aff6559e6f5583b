// The web shop card page (function FDPTG01, "Brenmora网店"): an example
// card with the offer to publish one, and the card form in its place once
// the user takes the offer.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "xImage.h"

class CShopInfoUploadDlg;

class CShopInfoDlg : public CDialog {
public:
    enum {
        IDD = 170,
        IDC_OFFER = 1019,
        IDC_OTHERS = 1020,
        IDC_MOBILE = 1021,
        // Shows the form (posted by the page to itself).
        MSG_SHOWFORM = 4186,
    };
    static constexpr int kExampleLeft = 102, kExampleTop = 20, kExampleRight = 752, kExampleBottom = 380;

    explicit CShopInfoDlg(CWnd* pParent = nullptr);
    ~CShopInfoDlg() override;
    BOOL Create(CWnd* pParent);

    void OnOffer();
    void OnOthers();
    void OnMobile();
    LRESULT OnShowForm(WPARAM wParam, LPARAM lParam);
    // Back from the form: the example page with its offer.
    void ShowExample();

    CShopInfoUploadDlg* Form() const { return m_pForm; }
    int SubPage() const { return m_nSubPage; }
    int HandState() const { return m_nHandState; }
    bool HasExample() const { return m_example.IsValid(); }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    bool MakeForm();
    bool InExample(CPoint pt) const;

    CxImage m_example;
    CShopInfoUploadDlg* m_pForm = nullptr;
    int m_nSubPage = 0;
    int m_nHandState = 2;
    CVelBtn m_btnOffer, m_btnOthers, m_btnMobile;
};
