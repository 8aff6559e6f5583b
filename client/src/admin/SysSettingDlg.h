// The settings page (function FXTSZ01): a navigation list of the settings
// entries a machine has and, to its right, the page of the chosen entry.
// Pages are made the first time they are chosen and kept until the page closes.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelRelFuncItemWnd.h"

#include <functional>
#include <map>

class CSysSettingDlg : public CDialog {
public:
    enum { IDD = 146, IDC_NAVIGATION = 9029 };

    explicit CSysSettingDlg(CWnd* pParent = nullptr);
    ~CSysSettingDlg() override;

    BOOL Create(CWnd* pParent);
    int SelectPageByName(CString strName);
    CString GetSelectedPageCode() const;
    void ShowPage(const CString& strCode);

    // The page of each entry code, made as a modeless child of the shell;
    // the modules that build the pages fill it. A code without one shows nothing.
    using PageMaker = std::function<CWnd*(CWnd* pShell)>;
    static std::map<CString, PageMaker>& PageMakers();

    CVelSettingCtrl& Navigation() { return m_nav; }
    CWnd* Page(const CString& strCode) const;
    CWnd* CurrentPage() const { return m_pCurrent; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    LRESULT OnSettingItemSelected(WPARAM wParam, LPARAM lParam);

    CVelSettingCtrl m_nav{1};
    std::map<CString, CWnd*> m_pages;
    CWnd* m_pCurrent = nullptr;
};
