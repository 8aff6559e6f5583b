// The floating "扩展信息" panel of the bill dialogs: one row per user-defined
// extension field (caption, input and, for a fee, the account that paid it),
// built from the JSON array of extension items. It tells its owner with
// 0x0BD6 when it is confirmed (0 or the fee sum) or a field button is pressed
// (the field's key); lParam is the panel's window.
#pragma once

#include "AfxWin.h"

#include <json/json.h>

#include <memory>
#include <vector>

class CBillExtendWnd : public CWnd {
public:
    enum { MSG_NOTIFY = 0x0BD6 };

    CBillExtendWnd();
    ~CBillExtendWnd() override;

    int Create(CString title, CWnd* parent, UINT id);
    void SetJsonVal(CString json, bool build);
    int ShowExtendWnd(CPoint point, int placement);
    Json::Value GetExtendValue();
    void SetAccoutArr(const CStringArray& rows, bool apply);
    void ClearData();
    CString GetFeeSum();
    void SetItemValue(CString key, CString value, bool account);
    CString GetItemValue(CString key, bool account);
    void SetReadOnly(int on) { m_bReadOnly = on; }
    void SetLeaveHide(int on) { m_bLeaveHide = on ? 1 : 0; }
    int GetLeavHide() const { return m_bLeaveHide; }

    // What tests look at.
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    int IsFeeMode() const { return m_bFee; }
    // The controls of a field in creation order (caption, value, account).
    std::vector<CWnd*> ItemControls(CString key) const;
    CWnd* OkButton() const;
    CWnd* ClearButton() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnDestroy() override;

private:
    enum Kind { K_LABEL, K_TEXT, K_DATE, K_NUMBER, K_BUTTON, K_LEFTBUTTON, K_ACCOUNT, K_NONE };
    struct Control {
        Kind kind;
        std::unique_ptr<CWnd> wnd;
    };
    struct Item {
        CString key, type, caption, value;
        int fee = 0;
        std::vector<Control> controls;
    };
    Control Make(Kind kind, const CString& text, int decimals);
    static Kind KindOf(const CString& type);
    static void SetInputText(Control& c, const CString& text);
    void FreeControls();
    Json::Value Parsed() const;
    CRect CloseRect() const;
    void Confirm();

    HWND m_hOwner = nullptr;
    CString m_strTitle;
    CString m_strJson;
    std::vector<Item> m_items;
    CStringArray m_accounts;
    std::unique_ptr<CWnd> m_ok;
    std::unique_ptr<CWnd> m_clear;
    int m_bFee = 0;
    int m_bReadOnly = 0;
    int m_bLeaveHide = 0;
    CFont m_font;
    CBrush m_frame;
    int m_bCloseHover = 0;
    int m_bClosePressed = 0;
};
