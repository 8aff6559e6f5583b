// The combo-like picker of customers, products, units, categories and the
// like: an edit with a drop arrow (and for some lists an add button) over a
// drop-down grid of the rows the caller gives as "|"-joined texts. Typing
// filters the grid; a pick shows the row's name in the edit and reaches the
// parent as 0x2291 (pick text, control id); 0 there means the selection is lost.
#pragma once

#include "AfxWin.h"
#include "Edit.h"
#include "VelEdit.h"
#include "VelSelectWndEx.h"

#include <memory>

class CVelSelectWnd;

// The inner edit: its messages reach the selector first.
class CVelSelectEdit : public CVelEdit {
public:
    CVelSelectWnd* m_pOwner = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CVelSelectWnd : public CEdit {
public:
    enum {
        MSG_PICK = 0x2291, MSG_ADD = 0x2299, MSG_OPEN_FUNC = 0x0BD2, MSG_ADD_CUST = 0x0BD9,
        MSG_PAGE = 0x1BC0, MSG_PAGE2 = 0x1BC2, SHOW_LIST = 64, HIDE_LIST = 128, TIMER_FOCUS = 1
    };

    CVelSelectWnd();
    ~CVelSelectWnd() override;

    int Create(CWnd* parent, UINT id, int listType, int style);

    void SetListData(const CStringArray& rows);
    // A whole product list (CVelGetSelData::GetPurProdRows), its store
    // shared with the other selectors showing it.
    void SetListData(const std::shared_ptr<const CVelProdRows>& rows);
    // Such a list read when a row is first wanted (CVelSelectWndEx::SetRowSource).
    void SetListSource(CVelSelectWndEx::RowSource source);
    void DeleteAllItem();
    int GetItemCount() const;
    CString GetItemByIndex(int index) const;
    int GetItemByIndex(int index, CString& first, CString& second) const;
    CString GetSelValByIndex(int field, int row) const;
    CString GetCurrentID() const;
    int GetSelectAll() const { return m_nSelectAll; }

    int SetSelItemByIndex(int index);
    int SetSelItemByVal(CString value, int field);
    int SetSelItemWithSelOK(CString value, int field);
    void SetWindowTextW(const wchar_t* text);
    void GetWindowTextW(CString& text) const;
    void SetWindowTips(CString tips);
    void ShowListCtrl(int flag);
    void HideDropWnd(int hide);

    void SetEditEnable(int enable);
    void SetEditFocus();
    int IsFocus() const;
    void SetListSize(unsigned width, unsigned height);
    void SetListHeight(unsigned height) { m_nListHeight = height; }
    void SetListMulSel(int on);
    int SetDrawDropDownBtn(int on);
    void SetEnableAdd(int on) { m_bAdd = on; }
    void ShowListOnSetfocus(int on) { m_bShowOnClick = on; }
    void SetBkImage(CString normal, CString focused);
    void SetFlagTxt(CString flag) { m_strFlag = flag; }
    CString GetFlagTxt() const { return m_strFlag; }

    // What tests and owners look at.
    CVelSelectEdit& GetEdit() { return m_edit; }
    CVelSelectWndEx& GetDropWnd() { return m_drop; }
    int IsListShown() const { return m_bListShown; }
    CString GetLastSel() const { return m_strLastSel; }
    // Whether both show one store of rows (a shared product list).
    bool SharesRowsWith(const CVelSelectWnd& other) const { return m_drop.SharesRowsWith(other.m_drop); }
    CRect GetDropBtnRect() const;
    CRect GetAddBtnRect() const;
    static bool HookInstalled();
    static int LiveCount();

    // The edit's messages, before the edit handles them; true when taken.
    bool OnEditMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    void Unlist();
    void OnPicked(const wchar_t* text, int multi);
    void OnKeyReleased(UINT key);
    void OnEditLostFocus(HWND newFocus);
    void OnAddButton();
    void LostSelection();
    void PlaceEdit();
    bool RowMatchesCurrent(const CString& text) const;
    int IdField() const;

    HWND m_hParent = nullptr;
    CString m_strFlag;
    CString m_strBkNormal = L"\\images\\main\\edit\\edit_normal.png";
    CString m_strBkFocus = L"\\images\\main\\edit\\edit_on.png";
    CVelSelectEdit m_edit;
    CString m_strCurrency;
    CVelSelectWndEx m_drop;
    CString m_strLastTyped;
    CFont m_font;
    int m_nListType = 0;
    int m_nStyle = 1;
    CString m_strLastSel;
    unsigned m_nListWidth = 0;
    unsigned m_nListHeight = 200;
    int m_bReadOnly = 0;
    int m_nHover = 0;  // 1 drop arrow, 2 add button, 3 the control
    int m_nPressed = 0;
    int m_bListShown = 0;
    int m_bShowOnClick = 0;
    int m_bDrawDrop = 1;
    int m_bAdd = 0;
    int m_nSelectAll = 0;
    int m_bPlacing = 0;
    // Where the keyboard was when a pick asked for it back.
    HWND m_hFocusAtPick = nullptr;
    HWND m_hSelf = nullptr; // as listed for the hook
};
