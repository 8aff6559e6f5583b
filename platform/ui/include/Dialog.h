// CDialog without resource files: a dialog's layout is a DialogTemplate made
// in code (registered under the template id, or returned by GetTemplate),
// with the controls' classes, texts, ids, rectangles and styles. Controls can
// also be created in OnInitDialog. Members are bound to template controls
// with SubclassDlgItem.
#pragma once

#include "Wnd.h"

#include <functional>
#include <vector>

// One control of a dialog template.
struct DialogItem {
    CString className; // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "LISTBOX", "SysListView32" ...
    CString text;
    UINT id = 0;
    CRect rect;        // in dialog units unless the template says pixels
    DWORD style = WS_VISIBLE;
    DWORD exStyle = 0;
};

struct DialogTemplate {
    CString caption;
    CRect rect;        // position and size, in dialog units unless inPixels
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD exStyle = 0;
    CString fontFace = L"MS Shell Dlg";
    int fontSize = 8;
    bool inPixels = false;
    std::vector<DialogItem> items;
};

// Makes a template known under an id, as a dialog resource was.
void AfxRegisterDialogTemplate(UINT nIDTemplate, DialogTemplate tmpl);
const DialogTemplate* AfxFindDialogTemplate(UINT nIDTemplate);


class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(const DialogTemplate& tmpl, CWnd* pParentWnd = nullptr);
    // Modal: runs its own loop until EndDialog, with the owner disabled.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // The layout; the default finds the template registered under the id.
    virtual DialogTemplate GetTemplate() const;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnNcDestroy() override;

    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    // Dialog units to pixels with the template's font (MS Shell Dlg 8).
    void MapDialogRect(LPRECT lpRect) const;
    BOOL CheckRadioButton(int nIDFirst, int nIDLast, int nIDCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    BOOL UpdateData(BOOL = TRUE) { return TRUE; }

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL CreateFromTemplate(const DialogTemplate& tmpl, HWND owner, bool modal);
    bool IsModal() const { return m_bInModal; }

private:
    bool m_bInModal = false;
    bool m_bEnded = false;
    int m_nModalResult = -1;
    UINT m_defId = IDOK;
    class QEventLoop* m_loop = nullptr;
};

BOOL EndDialog(HWND hDlg, INT_PTR nResult);
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// The next (previous) visible, enabled control of hCtl's group (WS_GROUP to WS_GROUP), wrapping round.
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
LRESULT DefDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

namespace vel::ui {
// Called each time a modal dialog has shown itself and is about to wait:
// tests answer the dialog from here (see vel::testing::ScriptedAnswers).
using ModalHook = std::function<void(CDialog*)>;
void SetModalHook(ModalHook hook);
} // namespace vel::ui
