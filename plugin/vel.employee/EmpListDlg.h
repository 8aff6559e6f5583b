// The employee list page: a search over the employees' cards, a side panel
// with the clicked one's photo, and the tool bar to add one, send an SMS,
// open the performance report and set privileges; a card's links open it
// in the editor or delete (or disable) it.
#pragma once

#include "EmpPluginDlg.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelEmployeeListCtrl.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <memory>
#include <vector>

class CEmpPrivilegeDlg;
class CVelImage;

class CEmpListDlg : public CEmpPluginDlg {
public:
    enum { IDD = 9001, IDC_SEARCH = 2003, IDC_FIND = 2011, IDC_MORE = 2012, IDC_LIST = 2040, IDC_LABEL = 2041,
           IDC_LINK = 2073, IDC_TOOLBAR = 18001 };
    enum { MSG_CARD_CLICK = 0x0FEF, MSG_CARD_LINK = 0x105C, MSG_CHECKED = 0x105D };
    enum { ITEM_ADD = 101, ITEM_SMS = 104, ITEM_REPORT = 107, ITEM_PRIVILEGE = 108, ITEM_DISABLED = 109 };
    static constexpr int kPanelWidth = 205;

    CEmpListDlg();
    ~CEmpListDlg() override;

    void LoadList(const CString& strSearch);
    void OnSearch();

    CVelEmployeeListCtrl& List() { return m_list; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    CVelEdit& SearchBox() { return m_search; }
    bool ShowsDisabled() const { return m_bShowDeleted != 0; }
    const tagEmployeeListItemInfo* Selected() const { return m_pSelected.get(); }
    CEmpPrivilegeDlg* PrivilegeDlg() const { return m_privilege.get(); }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}
    CString SlotCode() const override { return L"FYGLB01"; }

    LRESULT OnToolBarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnCheckAll(WPARAM wParam, LPARAM lParam);
    LRESULT OnCardClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnCardLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnChecked(WPARAM wParam, LPARAM lParam);

private:
    void ToggleDisabled();
    void SendSms();
    void Privileges();
    void EditCard(const tagEmployeeListItemInfo& card);
    void DeleteCard(const tagEmployeeListItemInfo& card);

    CVelEdit m_search;
    CVelBtn m_btnFind, m_btnMore;
    CVelStatic m_label, m_link;
    CVelEmployeeListCtrl m_list;
    CVelToolBar m_toolBar;
    int m_bShowDeleted = 0;
    std::unique_ptr<tagEmployeeListItemInfo> m_pSelected;
    // Contact records waiting: none on this page, the panel shows the count.
    std::vector<CString> m_pending;
    std::unique_ptr<CVelImage> m_photo;
    std::unique_ptr<CEmpPrivilegeDlg> m_privilege;
    CFont m_fontName, m_fontText;
    CVelImage* m_pTop = nullptr;
    CVelImage* m_pFrame = nullptr;
};
