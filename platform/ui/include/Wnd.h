// CWnd: the class library's window object over an HWND.
//
// Messages reach WindowProc, which first looks at the handlers registered
// with MapMessage/MapCommand/MapControl/MapNotify (the message map), then
// calls the virtual handler with the original signature (OnPaint, OnTimer,
// OnMouseMove ...). A handler's base version runs the default processing
// (Default()), so an override that does not call the base replaces it.
#pragma once

#include "WinUser.h"

#include <functional>
#include <vector>

class CDC;
class CFont;
class CRgn;
class CMenu;
class CScrollBar;
struct SCROLLINFO;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The window object of any window: its own object when one is attached,
    // else a wrapper kept until the window is destroyed. Null for no window.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    // FromHandle for a control class: the window's own object when it is a T,
    // else a T wrapper kept until the window is destroyed.
    template <class T> static T* FromHandleAs(HWND hWnd)
    {
        return static_cast<T*>(FromHandleTyped(hWnd, [] () -> CWnd* { return new T; },
                                               [](CWnd* w) { return dynamic_cast<T*>(w) != nullptr; }));
    }
    static CWnd* FromHandleTyped(HWND hWnd, CWnd* (*make)(), bool (*is)(CWnd*));
    BOOL Attach(HWND hWnd);
    HWND Detach();
    // Takes over an existing window: its messages reach this object first,
    // then the window's previous procedure through Default().
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // Creation. lpszClassName null means a plain window of the layer's own class.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PreSubclassWindow();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void PostNcDestroy();

    // Message processing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing of the message now being handled.
    LRESULT Default();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A control's chance to handle the WM_COMMAND, WM_NOTIFY, WM_DRAWITEM,
    // WM_MEASUREITEM or WM_CTLCOLOR* that it sent to its parent.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);

    // Handlers of the standard messages.
    virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* pDC);
    virtual void OnSize(UINT nType, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnShowWindow(BOOL bShow, UINT nStatus);
    virtual void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    virtual void OnSetFocus(CWnd* pOldWnd);
    virtual void OnKillFocus(CWnd* pNewWnd);
    virtual void OnEnable(BOOL bEnable);
    virtual void OnMouseMove(UINT nFlags, CPoint point);
    virtual void OnLButtonDown(UINT nFlags, CPoint point);
    virtual void OnLButtonUp(UINT nFlags, CPoint point);
    virtual void OnLButtonDblClk(UINT nFlags, CPoint point);
    virtual void OnRButtonDown(UINT nFlags, CPoint point);
    virtual void OnRButtonUp(UINT nFlags, CPoint point);
    virtual void OnRButtonDblClk(UINT nFlags, CPoint point);
    virtual void OnMButtonDown(UINT nFlags, CPoint point);
    virtual void OnMButtonUp(UINT nFlags, CPoint point);
    virtual BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    virtual void OnMouseLeave();
    virtual void OnMouseHover(UINT nFlags, CPoint point);
    virtual BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnTimer(UINT_PTR nIDEvent);
    virtual void OnClose();
    virtual void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    virtual void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    virtual LRESULT OnNcHitTest(CPoint point);
    virtual void OnSysCommand(UINT nID, LPARAM lParam);
    virtual void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    virtual void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    virtual void OnCaptureChanged(CWnd* pWnd);
    virtual void OnWindowPosChanged(WINDOWPOS* lpwndpos);

    // Relations and ids.
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* pWndNewParent);
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int nID) const;
    void GetDlgItem(int nID, HWND* phWnd) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int nID);
    CWnd* GetWindow(UINT nCmd) const;
    CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const;
    BOOL IsChild(const CWnd* pWnd) const;
    // Tab order and arrow-key groups among this window's controls.
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    static CWnd* GetFocus();
    static CWnd* GetCapture();
    static CWnd* GetActiveWindow();
    static CWnd* GetForegroundWindow();
    static CWnd* WindowFromPoint(POINT point);
    static CWnd* FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName);

    // Styles.
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

    // Text and font.
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;

    // State.
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }

    // Position.
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    BOOL BringWindowToTop();
    BOOL SetForegroundWindow();
    CWnd* SetActiveWindow();

    // Painting.
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
    void SetRedraw(BOOL bRedraw = TRUE);
    // Draws the window as it shows (WM_PRINT/WM_PRINTCLIENT with PRF_* flags)
    // on a context: a memory DC with a selected CBitmap takes a copy of it.
    void Print(CDC* pDC, DWORD dwFlags) const;
    void PrintClient(CDC* pDC, DWORD dwFlags) const;
    int SetWindowRgn(HRGN hRgn, BOOL bRedraw);
    BOOL SetLayeredWindowAttributes(COLORREF crKey, BYTE bAlpha, DWORD dwFlags);

    // The window's own scroll bars (SB_HORZ, SB_VERT).
    BOOL GetScrollInfo(int nBar, SCROLLINFO* lpScrollInfo, UINT nMask = 0x17 /* SIF_ALL */);
    BOOL SetScrollInfo(int nBar, SCROLLINFO* lpScrollInfo, BOOL bRedraw = TRUE);
    int GetScrollPos(int nBar) const;
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);
    BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = 0);

    // Focus, capture, timers, properties.
    CWnd* SetFocus();
    CWnd* SetCapture();
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);
    BOOL SetProp(LPCTSTR lpszName, HANDLE hData);
    HANDLE GetProp(LPCTSTR lpszName) const;
    HANDLE RemoveProp(LPCTSTR lpszName);
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // The message map: handlers registered in the constructor, looked at
    // before the virtual handlers. T is the deriving class.
    //   MapMessage(9025, &CMyDlg::OnBtnHover);            LRESULT OnBtnHover(WPARAM, LPARAM)
    //   MapCommand(IDC_SAVE, &CMyDlg::OnSave);            void OnSave() (BN_CLICKED, menus)
    //   MapControl(EN_CHANGE, IDC_NAME, &CMyDlg::OnName); void OnName()
    //   MapNotify(NM_CLICK, IDC_LIST, &CMyDlg::OnClick);  void OnClick(NMHDR*, LRESULT*)
    //   MapCommandRange(100, 120, &CMyDlg::OnPick);       void OnPick(UINT id)
    //   MapReflectNotify(NM_CUSTOMDRAW, &CMyList::OnCD);  a control handling its own notification
    //   MapReflectCommand(BN_CLICKED, &CMyBtn::OnClk);    a control handling its own command
    //   MapReflectCtlColor(&CMyEdit::CtlColor);           a control choosing its own colours
    template <class T> void MapMessage(UINT message, LRESULT (T::*fn)(WPARAM, LPARAM))
    {
        T* self = static_cast<T*>(this);
        m_messageMap.push_back({message, [self, fn](WPARAM w, LPARAM l) { return (self->*fn)(w, l); }});
    }
    template <class T> void MapCommand(UINT nID, void (T::*fn)()) { MapControl(0, nID, fn); }
    template <class T> void MapControl(UINT nCode, UINT nID, void (T::*fn)())
    {
        T* self = static_cast<T*>(this);
        m_commandMap.push_back({nCode, nID, nID, [self, fn](UINT) { (self->*fn)(); }});
    }
    template <class T> void MapCommandRange(UINT nFirst, UINT nLast, void (T::*fn)(UINT))
    {
        T* self = static_cast<T*>(this);
        m_commandMap.push_back({0, nFirst, nLast, [self, fn](UINT id) { (self->*fn)(id); }});
    }
    template <class T> void MapNotify(UINT nCode, UINT nID, void (T::*fn)(NMHDR*, LRESULT*))
    {
        T* self = static_cast<T*>(this);
        m_notifyMap.push_back({nCode, nID, false, [self, fn](NMHDR* h, LRESULT* r) { (self->*fn)(h, r); }});
    }
    template <class T> void MapReflectNotify(UINT nCode, void (T::*fn)(NMHDR*, LRESULT*))
    {
        T* self = static_cast<T*>(this);
        m_notifyMap.push_back({nCode, 0, true, [self, fn](NMHDR* h, LRESULT* r) { (self->*fn)(h, r); }});
    }
    // A control choosing its own colours (WM_CTLCOLOR* it sent): a null
    // brush leaves the choice to the parent.  HBRUSH CtlColor(CDC*, UINT nCtlColor)
    template <class T> void MapReflectCtlColor(HBRUSH (T::*fn)(CDC*, UINT))
    {
        T* self = static_cast<T*>(this);
        m_reflectCtlColor = [self, fn](CDC* dc, UINT type) { return (self->*fn)(dc, type); };
    }
    template <class T> void MapReflectCommand(UINT nCode, void (T::*fn)())
    {
        T* self = static_cast<T*>(this);
        m_reflectCommandMap.push_back({nCode, 0, 0, [self, fn](UINT) { (self->*fn)(); }});
    }

    // The procedure the window had before this object took it over.
    WNDPROC m_pfnSuper = nullptr;

protected:
    struct MessageEntry {
        UINT message;
        std::function<LRESULT(WPARAM, LPARAM)> fn;
    };
    struct CommandEntry {
        UINT code;
        UINT first;
        UINT last;
        std::function<void(UINT)> fn;
    };
    struct NotifyEntry {
        UINT code;
        UINT id;
        bool reflect;
        std::function<void(NMHDR*, LRESULT*)> fn;
    };
    std::vector<MessageEntry> m_messageMap;
    std::vector<CommandEntry> m_commandMap;
    std::vector<CommandEntry> m_reflectCommandMap;
    std::vector<NotifyEntry> m_notifyMap;
    std::function<HBRUSH(CDC*, UINT)> m_reflectCtlColor;

private:
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    bool m_bTemporary = false;
};

// The procedure of every window that a CWnd created or subclassed.
LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// A class name for windows with the given class style, cursor and background.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);

// Filters offered every message before the window's own pre-translation
// (a module's DllPreTranslateMessage, for example); a filter returning TRUE
// consumes the message. Returns an id for AfxRemovePreTranslateFilter.
int AfxAddPreTranslateFilter(std::function<BOOL(MSG*)> filter);
void AfxRemovePreTranslateFilter(int id);
// The whole pre-translation chain: filters, the window and its ancestors,
// then the application. TRUE when the message was consumed.
BOOL AfxPreTranslateMessage(MSG* pMsg);
