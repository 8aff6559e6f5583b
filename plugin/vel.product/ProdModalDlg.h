// What the product module's small modal windows share: the skinned frame
// (its close box cancels), a template in pixels with the module's font, and
// Enter and Escape swallowed unless the window keeps the standard keys.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"

#include <initializer_list>
#include <vector>

class CProdModalDlg : public CDialog {
public:
    CProdModalDlg(UINT nIDTemplate, CWnd* pParent, CString strCaption, CSize size, bool bSwallowKeys = true);

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    // Ends the dialog; whoever drives it can tell that it is closing.
    void Close(int nResult);
    bool IsClosing() const { return m_bClosing; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // Asked when the frame's close box is pressed: false keeps the window open.
    virtual bool CanClose() { return true; }
    // The fields of a selection record, split at "|"; one past the end reads empty.
    static std::vector<CString> RecordFields(const CString& strRecord);
    static CString FieldAt(const std::vector<CString>& f, size_t i) { return i < f.size() ? f[i] : CString(); }
    // The module's panel: a plain fill below the frame's title band and the
    // panel picture from nTop down (the skinned frame's background message).
    static LRESULT PaintPanelBack(WPARAM wParam, LPARAM lParam, int nTop);
    static constexpr int kTitleBand = 30;
    // Controls of the template, added by the constructor of the window.
    void AddItem(const wchar_t* cls, const wchar_t* text, UINT id, CRect rc, DWORD style = 0, DWORD exStyle = 0);
    CString Text(int nID) const;

private:
    LRESULT OnFrameClose(WPARAM wParam, LPARAM lParam);

    CString m_strCaption;
    bool m_bSwallowKeys;
    bool m_bClosing = false;
    DialogTemplate m_template;
};
