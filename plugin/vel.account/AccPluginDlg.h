// The base of the funds windows: a dialog that is also the host's plug-in
// item and hands itself back to the application object once its window is
// gone; and what the funds windows share (tool tips, questions, keys).
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"

class CAccPluginDlg : public CDialog, public CPluginItem {
public:
    explicit CAccPluginDlg(UINT nIDTemplate, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}
    ~CAccPluginDlg() override = default;

    // The funds windows never refuse a command, so the host may always close them.
    int OnHostCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }

    // Sends a command to the host; 0 without one.
    int HostCommand(int nCmd, INT_PTR p1 = 0, INT_PTR p2 = 0, INT_PTR p3 = 0, INT_PTR p4 = 0);
    static INT_PTR Arg(const CString& text) { return reinterpret_cast<INT_PTR>(text.GetString()); }
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PostNcDestroy() override;
};

namespace vel::account {

// A result or refusal, centred on the main window.
void ToolTip(CWnd* pOwner, const CString& strText);
// A yes/no question; true for yes.
bool Ask(CWnd* pParent, const CString& strText);
// Enter or Esc pressed: the funds windows swallow both.
bool IsEnterOrEscape(const MSG* pMsg);
// A pixel template with the module's font.
DialogTemplate PixelTemplate(int cx, int cy, DWORD style, const CString& strCaption);
void AddControl(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, CRect rc, DWORD style = 0,
                DWORD exStyle = 0);
// An operation-log row of the module.
void Log(const wchar_t* szFunc, const wchar_t* szType, const CString& strRemark);

} // namespace vel::account

class CVelDateTime;
class CVelSelectWnd;

namespace vel::account {

// The picker's date as year-month-day text.
CString PickerDate(CVelDateTime& picker);
// The text a selector shows.
CString SelectorText(const CVelSelectWnd& sel);
// The value (second field) of a selector's row; empty past its rows.
CString RowValue(const CVelSelectWnd& sel, int nRow);
// The value a pick notification carries: the third "|"-field of its text.
CString PickedValue(WPARAM wParam);
// Selects the row whose value is given; false (and the first row) when none.
bool SelectByValue(CVelSelectWnd& sel, const CString& strValue);
// The wait cursor while a list loads.
class WaitCursor {
public:
    WaitCursor() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR m_old;
};
// Refills an item selector for a kind text: a blank row, then the income
// items ("收入" in the text), the expense items ("支出"), or both; the
// blank row is chosen. bAllKinds takes the items of every project type.
void FillItemRows(CVelSelectWnd& sel, const CString& strKind, bool bAllKinds);
// The privilege, or the refusal's tool tip.
bool Allowed(CWnd* pOwner, const wchar_t* szPriv);

} // namespace vel::account
