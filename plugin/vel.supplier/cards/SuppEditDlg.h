// The supplier card (FXJGYS01): one supplier's master data with a
// navigator through all suppliers, its photo, and tabs for its contacts,
// communication records, price policy and finance data.
#pragma once

#include "SuppPluginDlg.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelPreviousNextBtn.h"
#include "VelSSTab.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <memory>

// Declarations are enough, as the card holds these classes by pointer and hands them out by
// reference. SuppEditDlg.cpp includes the full headers.
class CVelImage;
class CSupplierContact;
class CSupplierCommunicate;
class CSupPriceSet;
class CSuppEditFinanceDlg;

class CSuppEditDlg : public CSuppPluginDlg {
public:
    enum { IDD = 8001 };
    // The ids from 18001 on belong to windows that OnInitDialog creates; the others are controls
    // of the dialog template.
    enum {
        IDC_NAME = 2003, IDC_CODE = 2022, IDC_ADDR = 2020, IDC_POST = 2023, IDC_TEL = 2019, IDC_MOBILE = 2032,
        IDC_QQ = 2021, IDC_REMARK = 2030, IDC_TYPE_HIDDEN = 2036, IDC_INIT = 2034, IDC_OWE = 2103, IDC_PAY = 2099,
        IDC_PREPAID = 2104, IDC_DEPOSIT = 2137, IDC_TYPE_LINK = 2039, IDC_TYPE_BTN = 8000, IDC_LOCAL_PHOTO = 2012,
        IDC_CAMERA = 2013, IDC_TOOLBAR = 18001, IDC_TABS = 18002, IDC_NAV = 18003, IDC_CATEGORY = 18004
    };
    // MSG_COMMAND carries a tool bar item in wParam, MSG_EXPAND the wanted state in wParam and
    // MSG_NAV the step in lParam. MSG_PHOTO and MSG_OPEN_FUNC carry pointers to text that must
    // stay valid until the handler returns.
    enum { MSG_COMMAND = 8825, MSG_EXPAND = 8826, MSG_NAV = 8829, MSG_PHOTO = 8848, MSG_OPEN_FUNC = 3027 };
    // Tool bar items.
    enum { TB_NEW = 101, TB_IMPORT = 102, TB_SMS = 104, TB_CLEAR = 105, TB_LIST = 106, TB_PURCHASE = 107,
           // OnInitDialog adds no button for TB_SAVE; the save reaches OnCommandMsg as a
           // MSG_COMMAND.
           TB_SAVE = 911 };

    CSuppEditDlg();
    ~CSuppEditDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void ReloadNavigator();
    void LoadSupplier();
    // bShowMsg 1: the tabs' pending input is stored and success is told. 1 saved.
    // Saved as a new supplier: it starts with nothing owed or prepaid.
    void StartAsNewSupplier();
    int SaveSupplierCard(int bShowMsg);

    CString SupplierCode() const { return m_strCode; }
    CString SupplierName() const { return m_strName; }
    CString PhotoPath() const { return m_strPhotoPath; }
    // The text of a field; IDC_CATEGORY is the category selector's.
    CString Text(UINT nID) const;
    bool FieldsShown() const { return m_bFieldsShown; }
    bool IsTabShown(const CString& caption) const;
    CVelToolBar& ToolBar() { return m_toolBar; }
    CVelSSTab& Tabs() { return m_tabs; }
    CVelPreviousNextBtnMgr& Navigator() { return m_nav; }
    CVelSelectWnd& Category() { return m_category; }
    // The four page accessors dereference pointers that are null until OnInitDialog has created
    // the pages, so they may be called only after that.
    CSupplierContact& Contacts() { return *m_pContact; }
    CSupplierCommunicate& Records() { return *m_pComm; }
    CSupPriceSet& PricePage() { return *m_pPrice; }
    CSuppEditFinanceDlg& FinancePage() { return *m_pFinance; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    // Nothing is erased beforehand, which avoids flicker; the background has to come from OnPaint.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;
    // Left empty, as is OnCancel, so that neither command can end the dialog.
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;

private:
    LRESULT OnCommandMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnExpand(WPARAM wParam, LPARAM lParam);
    LRESULT OnNavStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnPhotoTaken(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenFunc(WPARAM wParam, LPARAM lParam);
    void OnLink(UINT nID);
    void OnCategorySet();
    void OnLocalPhoto();
    void OnCamera();

    void ShowMoreInfo(bool bShow);
    void FillCategories();
    void LoadPhoto();
    void TellTabs();
    void NewSupplier();
    int ClearInitData();
    void OpenSupplier(const CString& name, const CString& code);
    void SetText(UINT nID, const CString& text);
    CString SafeText(UINT nID) const;

    CSupplierBll m_bll;
    // Code and name are those of the supplier loaded or saved last, not the text being typed;
    // SaveSupplierCard notices a rename by comparing the name field with m_strName. The presets
    // hold the phone number and contact that the host passed.
    CString m_strCode, m_strName, m_strPresetPhone, m_strPresetContact, m_strPhotoPath;
    // OnSize passes this back to ShowMoreInfo, so resizing keeps the card expanded or collapsed.
    bool m_bFieldsShown = true;
    CVelToolBar m_toolBar;
    CVelSSTab m_tabs;
    CVelPreviousNextBtnMgr m_nav;
    CVelSelectWnd m_category;
    CVelEdit m_edits[8];
    CVelEdit m_typeHidden;
    CVelNumberEdit m_init;
    // Labels 0 to 7 belong to the edits of the same index; 8 to 11 are category, initial payable,
    // amount owed and prepaid balance.
    CStatic m_labels[12];
    CVelStatic m_links[5];
    CVelBtn m_btnType, m_btnLocal, m_btnCamera;
    CSupplierContact* m_pContact = nullptr;
    CSupplierCommunicate* m_pComm = nullptr;
    CSupPriceSet* m_pPrice = nullptr;
    CSuppEditFinanceDlg* m_pFinance = nullptr;
    // Loaded from m_strPhotoPath by LoadPhoto, and null once a blank card has been loaded.
    std::unique_ptr<CVelImage> m_photo;
};
