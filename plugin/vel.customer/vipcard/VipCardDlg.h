// The member card window (FHYK01): a card read by number, telephone, name or
// from the list, its kind, amounts and validity, its member with photo, and
// the tabs of its operations, its history and the member's points.
#pragma once

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelSSTab.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <memory>

// Only pointers, references and a unique_ptr to these types appear below, so declarations are
// enough here. A caller that uses what an accessor returns has to include that type's own header.
class CCustVipScore;
class CVelImage;
class CVipCardHisDlg;
class CVipCardOptDlg;
class CVipCardServer;

// The shown card and member are kept as m_strCardID and m_strCustCode, and the tab windows sit
// below the strip m_tabs. The history tab finds its card window as the parent of its own parent,
// so another window level put in between would break that link.
class CVipCardDlg : public CCustPluginDlg {
public:
    enum { IDD = 2080 };
    enum {
        IDC_CARDBOX_LABEL = 2208, IDC_CARDBOX = 19001, IDC_READ = 2049, IDC_ISSUE = 2078, IDC_RECONCILE = 2218,
        IDC_CARD_TITLE = 4233, IDC_MEMBER_TITLE = 4234, IDC_KIND_LABEL = 4221, IDC_PSW_LABEL = 4222, IDC_KIND = 2017,
        IDC_PSW_LINK = 4224, IDC_PSW_EDIT = 4223, IDC_ADD_LABEL = 4207, IDC_FREE_LABEL = 4208, IDC_USED_LABEL = 4216,
        IDC_LEAVE_LABEL = 4211, IDC_START_LABEL = 4213, IDC_END_LABEL = 4215, IDC_ADD = 2011, IDC_FREE = 2039,
        IDC_USED = 2059, IDC_LEAVE = 2269, IDC_START = 4225, IDC_END_LINK = 4235, IDC_END_PICKER = 2096,
        IDC_END_SAVE = 4226, IDC_NAME_LABEL = 2082, IDC_POINTS_LABEL = 2148, IDC_NAME = 2050, IDC_POINTS = 4263,
        IDC_EDIT_MEMBER = 4259, IDC_SEX_LABEL = 2032, IDC_BIRTH_LABEL = 2030, IDC_TEL_LABEL = 2028, IDC_QQ_LABEL = 2026,
        IDC_ADDR_LABEL = 2027, IDC_REMARK_LABEL = 2029, IDC_SEX = 4227, IDC_BIRTH = 4228, IDC_TEL = 4229, IDC_QQ = 4230,
        IDC_ADDR = 4231, IDC_REMARK = 4232, IDC_PHOTO = 4051, IDC_PICK_PHOTO = 2012, IDC_CAMERA = 2013, IDC_TABS = 19003
    };
    // The camera dialog's photo (wParam its path); the tab strip's expand.
    enum { MSG_PHOTO = 8848, MSG_EXPAND = 8826, MSG_PHOTO_DOWNLOADED = WM_USER + 0x3A1 };

    CVipCardDlg();
    // Has to be defined where CVipCardServer is a complete type, because m_server deletes the
    // object through a unique_ptr; an inline default here would fail wherever the type is only
    // declared.
    ~CVipCardDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void ShowCardInfo(bool bTips, bool bFetch);
    void ShowMemberInfo();
    void ReadCard();
    void ShowCardPanel(int nShow);

    // What the window shows, for tests.
    CString CardID() const { return m_strCardID; }
    CString CustCode() const { return m_strCustCode; }
    CString PhotoPath() const { return m_strPhotoPath; }
    int CardKind() const { return m_nCardType; }
    bool EndDateEditing() const { return m_bEndEditing; }
    CString Text(UINT nID) const;
    CVelSelectWnd& CardBox() { return m_cardBox; }
    CVelDateTime& EndPicker() { return m_endPicker; }
    CVelSSTab& Tabs() { return m_tabs; }
    // This accessor and the three after it dereference pointers that start out null, so they may
    // be called only once the objects exist.
    CVipCardOptDlg& Operations() { return *m_pOpt; }
    CVipCardHisDlg& History() { return *m_pHis; }
    CCustVipScore& Points() { return *m_pScore; }
    CVipCardServer& Server() { return *m_server; }
    CString LastMessage() const { return m_strLastMessage; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    // Reports the background as erased, which avoids flicker; OnPaint therefore has to cover the
    // whole client area.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Empty, like OnCancel, so that the default commands raised by Enter and Escape do not end the
    // dialog.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnReadClicked() { ReadCard(); }
    void OnIssueClicked();
    void OnEditMemberClicked();
    void OnPointsClicked();
    void OnPasswordClicked();
    void OnEndDateClicked();
    void OnEndDateSave();
    void OnPickPhoto();
    void OnCameraClicked();
    void OnReconcileClicked();
    LRESULT OnCardPicked(WPARAM wParam, LPARAM lParam);
    // After a deletion the history tab sends MSG_CARD_CHANGED up to its card window: first, for a
    // deleted issue, with wParam 1 and a pointer to the card number, then with 0 and 0. That
    // pointer is good only during the call, so the text must be copied if it is kept.
    LRESULT OnCardChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnPhotoTaken(WPARAM wParam, LPARAM lParam);
    LRESULT OnExpand(WPARAM wParam, LPARAM lParam);
    LRESULT OnPhotoDownloaded(WPARAM, LPARAM);
    // The new photo becomes the member's once it is in place.
    void TakePhoto(const CString& strPath);
    void ReloadCardList();
    void HandCardToTabs();
    void Layout();
    void Tip(const CString& text);
    void PopTip(const CString& text);
    CString CardBoxText() const;
    void SetValue(CVelBtn& value, const CString& text);

    CString m_strCardID, m_strCustCode, m_strPhotoPath, m_strCardToDelete;
    int m_nCardType = 0;
    int m_nPanelState = 5;
    bool m_bEndEditing = false;
    CCustomerBLL m_bll;
    CVelImage* m_pBack = nullptr;
    // Sized by hand, as is m_values: a further label or value needs the array to grow together
    // with the code that fills it.
    CVelStatic m_labels[20];
    CVelStatic m_linkReconcile, m_linkPsw, m_linkEnd, m_linkPoints, m_linkEdit, m_cardTitle, m_memberTitle;
    CVelBtn m_values[14];
    CVelBtn m_btnRead, m_btnIssue, m_btnEndSave, m_photo, m_btnPick, m_btnCamera;
    CVelEdit m_pswEdit;
    CVelDateTime m_endPicker;
    CVelSelectWnd m_cardBox;
    CVelSSTab m_tabs;
    CVipCardOptDlg* m_pOpt = nullptr;
    CVipCardHisDlg* m_pHis = nullptr;
    CCustVipScore* m_pScore = nullptr;
    std::unique_ptr<CVipCardServer> m_server;
    CString m_strLastMessage;
};
