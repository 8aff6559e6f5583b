// The customer card of service shops (FKHGLXZ02): master data, money and
// points links, the customer's course and box cards as tabs, the memo-data
// panel and buttons to the customer's records in other functions.
#pragma once

#include "CustCardDlg.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelPopupBtn.h"
#include "VelRadioBox.h"
#include "VelSSTab.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <memory>

class CVelImage;
class CCustPropertyDlg;

class CCustEditDlgMer : public CCustCardDlg {
public:
    enum { IDD = 2044 };
    enum {
        IDC_NAME = 2003, IDC_MALE = 4192, IDC_FEMALE = 4193, IDC_CARD = 2022, IDC_TYPE_BTN = 2180, IDC_TEL = 2063,
        IDC_EMAIL = 2019, IDC_QQ = 2021, IDC_PERSONNO = 2064, IDC_BIRTH = 2070, IDC_ADDR = 2020, IDC_POST = 2023,
        IDC_REMARK = 2030, IDC_OWE = 2103, IDC_REPAY = 2099, IDC_BALANCE = 2104, IDC_RECHARGE = 2186, IDC_POINTS = 2185,
        IDC_EXCHANGE = 2154, IDC_PHOTO_FILE = 2015, IDC_CAMERA = 2016, IDC_TOOLBAR = 18001,
        IDC_TABS = 18005, IDC_RECORD_FIRST = 18006
    };
    // The first three numbers lie above WM_USER (0x400), the range Windows leaves to window
    // classes for private messages, so they do not collide with system messages.
    enum { MSG_COMMAND = 0x2279, MSG_EXPAND = 0x227A, MSG_RECORD = 0x2345, MSG_PRINT = 114 };

    CCustEditDlgMer();
    // Declared here and defined out of line because m_photo holds a class that is only
    // forward-declared in this header: unique_ptr needs the complete type where the destructor is
    // compiled.
    ~CCustEditDlgMer() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadCustInfo();
    void LoadCourseCards();
    // 1 saved.
    int SaveCustInfo();

    CVelSSTab& Tabs() { return m_tabs; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    // Dereferences m_pMemo, which starts as nullptr, so call it only once the panel has been
    // created. The caller must also include the panel's own header, since the class is incomplete
    // here.
    CCustPropertyDlg& MemoPanel() { return *m_pMemo; }
    // The index is not checked: i must be 0 to 4.
    CVelPopupBtn& RecordButton(int i) { return m_records[i]; }
    bool MasterShown() const { return m_bMasterShown; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    // Reports the background as erased, so Windows does not fill it first; OnPaint has to cover
    // the whole client area itself.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;
    // Empty on purpose of the base behaviour: the default OnOK and OnCancel would end the dialog,
    // which a page embedded in another window must not do on Enter or Esc.
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;

    LRESULT OnToolBarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnExpand(WPARAM wParam, LPARAM lParam);
    LRESULT OnRecordButton(WPARAM wParam, LPARAM lParam);
    void OnValueLink(UINT nID);
    void OnPhotoFile();


private:
    void ShowMasterData(bool bShow);

    CString m_strPresetTel, m_strPresetName, m_strPhotoPath;
    bool m_bMasterShown = true;
    CVelToolBar m_toolBar;
    CVelSSTab m_tabs;
    CVelEdit m_edits[9];
    CStatic m_labels[15];
    CVelStatic m_links[6];
    CVelRadioBox m_male, m_female;
    CVelDateTime m_birth;
    CVelBtn m_btnType, m_btnFile, m_btnCamera;
    CVelPopupBtn m_records[5];
    CCustPropertyDlg* m_pMemo = nullptr;
    std::unique_ptr<CVelImage> m_photo;
};
