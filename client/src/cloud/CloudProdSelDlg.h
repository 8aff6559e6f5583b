// The small window in which the user names the local product of one line of
// a received cloud order: a product selector, "确定" and a close box. After
// OK the caller reads the chosen product's ids, the selector's text and the
// SKU text; an empty product id means no product was chosen.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CVelImage;

class CCloudProdSelDlg : public CDialog {
public:
    enum {
        IDD = 212,
        IDC_LABEL = 1272,
        IDC_PROD = 13417,
        IDC_CONFIRM = 1017,
        IDC_SKU = 1273,
        IDC_CLOSE = 2012,
    };

    explicit CCloudProdSelDlg(CWnd* pParent = nullptr);

    // The results, empty until a row is chosen.
    CString m_strProdID;
    CString m_strProdItemID;
    CString m_strProdText;
    CString m_strSKUText;

    void OnConfirm();
    CVelSelectWnd& Selector() { return m_selProd; }
    CString SkuLabelText() const;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    // Enter belongs to the selector (it picks the row under the cursor);
    // only "确定" ends the window with OK.
    void OnOK() override {}

private:
    LRESULT OnSelectProduct(WPARAM wParam, LPARAM lParam);
    void OnClose() override;

    CVelImage* m_pBack = nullptr;
    CVelStatic m_lblName, m_lblSku;
    CVelSelectWnd m_selProd;
    CVelBtn m_btnConfirm, m_btnClose;
};
