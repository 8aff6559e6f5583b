// "找零": the change in large type after a touch payment with change. F6
// stores the change on the member card instead; left alone it closes itself.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "GdiObject.h"
#include "VelBtn.h"
#include "pos/PosLabel.h"

#include "pos/PosKeys.h"

class CSaleTouchPosCharge : public CDialog {
public:
    enum { IDD = 2098, IDC_CHANGE = 2306, IDC_SAVE = 2, TIMER_CLOSE = 1, CLOSE_AFTER_MS = 10000 };
    explicit CSaleTouchPosCharge(CWnd* pParent = nullptr);
    ~CSaleTouchPosCharge() override;

    void SetChangeText(const CString& strChange) { m_strChange = strChange; }
    // IDOK: closed with "关闭(&F5)"; IDCANCEL: "存零(&F6)" (m_bSaveChange 1) or the timer.
    int m_bSaveChange = 0;
    int m_bEnableSaveChange = 0;

    void OnSaveChange();
    // The self-closing timer's end, reachable by tests without waiting.
    void OnTimer(UINT_PTR nIDEvent) override;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnPaint() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    CString m_strChange;
    CFont m_font;
    vel::pos::CPosLabel m_label;
    CVelBtn m_close, m_save;
};
