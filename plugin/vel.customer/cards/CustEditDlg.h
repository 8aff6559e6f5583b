// The customer card of the retail edition (FKHGLXZ01): one customer's master
// data over a tab strip of pages that work on the same customer.
#pragma once

#include "CustCardDlg.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelPreviousNextBtn.h"
#include "VelRadioBox.h"
#include "VelSSTab.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <memory>
#include <string>

// Forward declarations are enough here because the class holds these types by pointer or
// reference. Code that calls into a page must include that page's own header. CVelImage must be
// complete wherever the destructor is compiled, since unique_ptr deletes it there, so the
// destructor is declared below without a body.
class CVelImage;
class CCustContanct;
class CCustEditFinanceDlg;
class CCustExGlasses;
class CCustPriceConfig;
class CCustSaleHistory;

class CCustEditDlg : public CCustCardDlg {
public:
    enum { IDD = 58113 };
    enum {
        IDC_NAME = 2003, IDC_TEL = 2019, IDC_MOBILE = 2037, IDC_ADDR = 2020, IDC_POST = 2023, IDC_CARD = 2022,
        IDC_QQ = 2021, IDC_REMARK = 2030, IDC_TYPE_HIDDEN = 2036, IDC_INIT = 2034, IDC_MALE = 4192, IDC_FEMALE = 4193,
        IDC_BIRTH = 2070, IDC_OWE = 2103, IDC_PREPAID = 2104, IDC_POINTS = 2152, IDC_REPAY = 2099, IDC_DEPOSIT = 2137,
        IDC_ADVANCE = 2100, IDC_RULES = 2157, IDC_TYPE_LINK = 2039, IDC_TYPE_BTN = 2231, IDC_LOCAL_PHOTO = 2012,
        IDC_CAMERA = 2013, IDC_TOOLBAR = 18001, IDC_TABS = 18002, IDC_NAV = 18003
    };
    enum { MSG_COMMAND = 0x2279, MSG_EXPAND = 0x227A, MSG_NAV = 0x227D, MSG_PHOTO = 0x2290, MSG_OPEN_FUNC = 0xBD3,
           MSG_PRINT = 114 };

    CCustEditDlg();
    ~CCustEditDlg() override;

    // The meaning of p1 to p4 depends on nCmd. As INT_PTR values they can carry pointers, so
    // caller and handler must agree on the type behind each one.
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadNavList();
    void LoadCustInfo();
    // 1 saved.
    int SaveCustInfo(int bShowMsg);

    CString PhotoPath() const { return m_strPhotoPath; }
    void SetText(UINT nID, const CString& text);
    CVelToolBar& ToolBar() { return m_toolBar; }
    CVelSSTab& Tabs() { return m_tabs; }
    CVelPreviousNextBtnMgr& Navigator() { return m_nav; }
    // The page pointers start as null and these accessors dereference them unchecked, so call them
    // only once the page exists. PointsPage and CommPage return the bare pointer instead, which a
    // caller can test for null.
    CCustContanct& Contacts() { return *m_pContact; }
    CCustPriceConfig& PricePage() { return *m_pPrice; }
    CCustEditFinanceDlg& FinancePage() { return *m_pFinance; }
    CCustSaleHistory& SalePage() { return *m_pSale; }
    CCustExGlasses& GlassesPage() { return *m_pGlasses; }
    CWnd* PointsPage() { return m_pScore; }
    CWnd* CommPage() { return m_pComm; }
    bool IsTabShown(const CString& caption) const;
    bool MasterShown() const { return m_bMasterShown; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    // Returning TRUE tells Windows the background is already handled, which avoids flicker.
    // OnPaint therefore has to cover the whole client area itself, or old pixels stay visible.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;
    // The usual MFC versions end the dialog on Enter or Esc. These empty overrides keep the card
    // open, since it has to stay up until its host closes it.
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;

    LRESULT OnCommandMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnExpand(WPARAM wParam, LPARAM lParam);
    LRESULT OnNavStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnPhotoTaken(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenFunc(WPARAM wParam, LPARAM lParam);
    void OnLink(UINT nID);
    void OnLocalPhoto();


private:
    void ShowMaster(bool bShow);
    void LoadPhoto();
    void TellPages(bool bRefreshAll);
    void MovePhotoFiles(const CString& code);
    void StartAsNewCustomer();
    void NewCustomer();
    void OpenCustomer(const CString& name, const CString& code);

    // The form as loaded or last saved: a close asks only when it differs.
    std::wstring m_formTaken;

    CString m_strPresetPhone, m_strPresetContact, m_strPhotoPath;
    // The card number as loaded: a customer saved as new does not take it over.
    CString m_strLoadedCard;
    bool m_bMasterShown = true;
    CVelToolBar m_toolBar;
    CVelSSTab m_tabs;
    CVelPreviousNextBtnMgr m_nav;
    CVelEdit m_edits[8];
    CVelEdit m_typeHidden;
    CVelNumberEdit m_init;
    CVelRadioBox m_male, m_female;
    CVelDateTime m_birth;
    CStatic m_labels[16];
    CVelStatic m_links[9];
    CVelBtn m_btnType, m_btnLocal, m_btnCamera;
    // Plain pointers, null until a page is created. They release nothing by themselves, so whoever
    // destroys a page must also see that its pointer is no longer used.
    CCustExGlasses* m_pGlasses = nullptr;
    CCustContanct* m_pContact = nullptr;
    CWnd* m_pComm = nullptr;
    CCustPriceConfig* m_pPrice = nullptr;
    CCustSaleHistory* m_pSale = nullptr;
    CWnd* m_pScore = nullptr;
    CCustEditFinanceDlg* m_pFinance = nullptr;
    // Owned by the card; replacing or resetting the pointer frees the previous picture.
    std::unique_ptr<CVelImage> m_photo;
};
