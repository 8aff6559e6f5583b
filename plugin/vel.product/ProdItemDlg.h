// The product detail editor: the lower half of the product page, with
// everything that belongs to one sellable item (code, prices, stock, remark,
// source, picture and, for an advanced product, the attribute values of the
// current SKU item), and the save of the product and its item.
#pragma once

#include "AfxWin.h"
#include "Button.h"
#include "Dialog.h"
#include "ScrollBar.h"
#include "ProductBLL.h"
#include "Static.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelBtn.h"
#include "VelSelectWnd.h"

#include <memory>

class CProdEditExDlg;
class CProdPicShowDlg;

// The picture button: the item's picture fills it.
class CProdPicButton : public CButton {
public:
    CString m_strFile;

protected:
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
};

class CProdItemDlg : public CDialog {
public:
    enum {
        IDD = 4026,
        IDC_CODE = 4005, IDC_INPRICE = 4008, IDC_SALEPRICE = 4010, IDC_WHOLESALE = 4013, IDC_COST = 4019,
        IDC_CURSTOCK = 4021, IDC_HIGHSTOCK = 4025, IDC_LOWSTOCK = 4028, IDC_LOWSALE = 4158, IDC_REMARK = 4031,
        IDC_SOURCE = 4237, IDC_TIMES = 4014, IDC_DAYS = 4015, IDC_FACE = 4016,
        IDC_CHECKED = 4093, IDC_CHECKED_HINT = 4161, IDC_MASK_INPRICE = 4159, IDC_MASK_COST = 4160,
        IDC_MASK_SOURCE = 4236,
        IDC_SAVE = 4082, IDC_SAVE_NEW = 4055, IDC_PREV = 4117, IDC_NEXT = 4116, IDC_VIEW_ITEMS = 4120,
        IDC_POSITION = 4126, IDC_EDIT_STOCK = 4152, IDC_EDIT_COST = 4153, IDC_EDIT_LOWSALE = 4190,
        IDC_CARD_COUNT = 4249, IDC_CARD_PERIOD = 4118, IDC_CARD_VALUE = 4119, IDC_CARD_RULE = 4235,
        IDC_SERIAL_LINK = 4232, IDC_SERVICE_LINK = 4244, IDC_PRINT = 4206, IDC_PICTURE = 4051,
        IDC_SERIAL_LABEL = 4233, IDC_CARD_TIMES_LABEL = 4240, IDC_CARD_DAYS_LABEL = 4241,
        IDC_CARD_FACE_LABEL = 4242, IDC_SERVICE_LABEL = 4246, IDC_CARD_TIMES_UNIT = 4243, IDC_CARD_FACE_UNIT = 4245,
        IDC_SKU_LABEL = 4066, IDC_SKU_FIELD = 18301,
        IDC_DATE_MADE = 4295, IDC_SHELF_DAYS = 4294, IDC_DATE_VALID = 4296, IDC_VSCROLL = 4297,
        TIMER_ADDED = 10, TIMER_SKU_TIP = 20, TIMER_IMEI_TIP = 30,
        MAX_TITLES = 8,
    };

    explicit CProdItemDlg(CProdEditExDlg* pPage = nullptr);
    ~CProdItemDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Used by the product page.
    void NewProdItem();
    void ShowProdItem();
    void LoadSKUTemplate();
    void LoadSKUValueLists();
    void RelayoutControls();
    void SetCurStockText(const CString& strText);
    // The stock and cost figures the shop's bills keep changing, read again
    // without touching what the user typed.
    void RefreshBookedFigures();

    // The editor's own steps.
    void ClearItemFields(BOOL bWithPrices);
    BOOL BuildSKUVal(CString& strSKUVal);
    void ShowSKUVal(const CString& strSKUVal);
    BOOL SaveProdItem();
    void RememberSKUValues(BOOL bReloadLists = TRUE);
    void ShowSKUFields(BOOL bClear = TRUE);
    void ShowPicture();
    void UpdateItemCaption();
    void ShowCardFields();
    void ShowCardSettings();
    void ShowServiceAttributes();
    void RequestIMEIImport();

    // Commands (also reached by clicking the buttons).
    void OnSave();
    void OnSaveAndNew();
    void OnPrevItem();
    void OnNextItem();
    void StepItem(BOOL bPrevious);
    void OnViewItems();
    void OnPrintLabels();
    void OnPictureButton();

    BOOL IsExpiryMode() const;
    const CStringArray& Titles() const { return m_arrTitles; }
    CVelSelectWnd& SkuField(int i) { return m_sku[i]; }
    CString FieldText(int nID) const;
    void SetFieldText(int nID, const CString& strText);
    CProdPicShowDlg* PictureWnd() const { return m_pPicWnd.get(); }
    CString PictureFile() const { return m_btnPicture.m_strFile; }

    CString m_strProdItemID;
    CString m_strPicKey;
    CString m_strLoadedPicKey;
    int m_nPosition = 1;
    BOOL m_bRelayout = TRUE;
    int m_nAnimStep = 0;
    // Where the keyboard was when "save and new" cleared the fields.
    HWND m_hFocusAtSaveNew = nullptr;
    BOOL m_bAnimating = FALSE;
    CScrollBar m_vScroll;
    int m_nScrollY = 0;
    int m_nContentHeight = 0;

    // How far the fields are scrolled up when the body is lower than they need.
    int ScrollOffset() const { return m_nScrollY; }
    CScrollBar& VerticalScrollBar() { return m_vScroll; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnDestroy() override;
    void OnShowWindow(BOOL bShow, UINT nStatus) override;

private:
    LRESULT OnDateChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnNewPicture(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelectorPick(WPARAM wParam, LPARAM lParam);
    void OnShelfDaysChanged();
    void OnInPriceChanged();
    void OnEditStock();
    void OnEditCost();
    void OnEditLowSale();
    void OnCardKind(UINT nID);
    void OnCardRule();
    void OnSerialLink();
    void OnServiceLink();
    void ShowPrivilegeMasks();
    void AfterSaved();
    void ShowAsNewStock();
    void MovePicture(const CString& strNewKey);
    void WriteSaveLog(const CString& strSKUVal);
    // Each price and stock field holds a plain number inside its range; the
    // first that does not gets the tip and the focus.
    BOOL CheckNumberFields();
    void Layout();
    void ScrollTo(int nPos);
    void ShiftChildren(int dy);
    CWnd* Item(int nID) const { return GetDlgItem(nID); }
    void Show(int nID, BOOL bShow);
    void Enable(int nID, BOOL bEnable);
    BOOL IsAdvanced() const;
    BOOL StartedNextItem();
    BOOL IsCard() const;

    CProdEditExDlg* m_pPage = nullptr;
    CStringArray m_arrTitles;
    CVelSelectWnd m_sku[MAX_TITLES];
    CVelDateTime m_dateMade, m_dateValid;
    CProdPicButton m_btnPicture;
    CVelBtn m_btnSave;
    // The price and stock fields take only what can form a number.
    CVelNumberEdit m_numbers[8];
    CFont m_font;
    std::unique_ptr<CProdPicShowDlg> m_pPicWnd;
    CProductBLL m_bll;
};
