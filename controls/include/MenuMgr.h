// Skins the pop-up menus of the process while switched on for one tracked
// menu: items become owner-drawn (measured and drawn here through the owner
// window), and every menu window ("#32768") the thread creates meanwhile gets
// a picture frame with shaped corners and a background with an icon column.
// Callers: build the menu, EnableSkinMenu(1, menu, owner), track it, destroy
// it, EnableSkinMenu(0, menu, owner).
#pragma once

#include "AfxWin.h"

#include <map>
#include <memory>

struct tagMenuStyle {
    int nCapWidth = 2;
    COLORREF crKey = RGB(255, 0, 255);
    COLORREF crText = RGB(0, 0, 0);
    COLORREF crSelectedText = RGB(0, 0, 0);
    COLORREF crDisabledText = RGB(128, 128, 128);
    CRect rcFrame{2, 2, 2, 2};      // left, top, right, bottom widths
    CRect rcCorner{4, 4, 4, 4};
    CRect rcClientMargin{26, 4, 4, 4};
    int nExtraTop = 0;
    BYTE nAlpha = 255;
};

// One converted menu item, as it was before it became owner-drawn.
struct tagMenuItemRecord {
    wchar_t szText[201] = {};
    UINT nType = 0;
    UINT nState = 0;
    int nPos = 0;
    HMENU hSubMenu = nullptr;
    HBITMAP hbmpItem = nullptr;
    HBITMAP hbmpChecked = nullptr;
    HBITMAP hbmpUnchecked = nullptr;
};

// One subclassed menu window.
struct tagMenuWndRecord {
    HWND hWnd = nullptr;
    LONG_PTR nStyle = 0;
    WNDPROC pPrevProc = nullptr;
    tagMenuStyle style;
    HBITMAP hClientBack = nullptr;
    HBITMAP hFrame = nullptr;
    COLORREF crKey = RGB(255, 0, 255), crText = 0, crSelectedText = 0;
    COLORREF crBack = RGB(255, 255, 255); // under the skin; covered wherever the skin is set
    HFONT hFont = nullptr;
    ~tagMenuWndRecord();
};

class CMenuMgr {
public:
    static CMenuMgr* GetInstance();
    static void DestroyInstance();

    // The background-and-frame, highlight, separator and sub-menu arrow bitmaps.
    void SetMenuBitmapSkin(HBITMAP hBack, HBITMAP hHot, HBITMAP hSeparator, HBITMAP hArrow);
    void EnableSkinMenu(int bOn, HMENU hMenu, HWND hOwner);
    void ModifyMenuDrawOwner(HMENU hMenu);
    void OnInitMenuPopup(HMENU hMenu, UINT nIndex, BOOL bSysMenu);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    void SubMenuClass(HWND hWnd, WNDPROC proc);
    static void SplitMenuText(const CString& text, CString& label, CString& accelerator);
    void DrawMenuArrow(CDC* pDC, CRect rc, bool bEnabled);
    static void DrawCheckLogo(CDC* pDC, CRect rc, COLORREF cr);
    static void DrawRadioLogo(CDC* pDC, CRect rc, COLORREF cr);
    static void DrawMinLogo(CDC* pDC, CRect rc, COLORREF cr);
    static void DrawMaxLogo(CDC* pDC, CRect rc, COLORREF cr);
    static void DrawRestoreLogo(CDC* pDC, CRect rc, COLORREF cr);
    static void DrawExitLogo(CDC* pDC, CRect rc, COLORREF cr);
    void InstallHook() {}

    int IsEnabled() const { return m_bEnabled; }
    HWND GetOwner() const { return m_hOwner; }
    int GetItemWidth() const { return m_nItemWidth; }
    size_t GetMenuWndCount() const { return m_menuWnds.size(); }
    tagMenuWndRecord* FindMenuWnd(HWND hWnd) const;
    static LRESULT CALLBACK MenuWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    ~CMenuMgr();

private:
    CMenuMgr();
    static LRESULT CALLBACK OwnerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CallWndProcHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CallWndRetProcHook(int code, WPARAM wParam, LPARAM lParam);
    void SubclassOwner(HWND hOwner);
    void RestoreOwner();
    void RemoveHooks();
    void FreeItems();
    void BuildFrame(tagMenuWndRecord& rec);
    void SetRegion(tagMenuWndRecord& rec);
    void PaintFrame(tagMenuWndRecord& rec, HDC hdc);
    void PaintClient(tagMenuWndRecord& rec, HDC hdc);
    // A bar of a skin bitmap: its 2-pixel ends keyed, its 2-pixel column at x 2 stretched between.
    void DrawBar(CDC* pDC, int index, CRect rc);

    static CMenuMgr* hInstance;
    int m_bEnabled = 0;
    WNDPROC m_pPrevOwnerProc = nullptr;
    std::map<HWND, std::unique_ptr<tagMenuWndRecord>> m_menuWnds;
    tagMenuStyle m_style;
    std::map<tagMenuItemRecord*, std::unique_ptr<tagMenuItemRecord>> m_items;
    CBitmap m_bmpSkin[4];
    BITMAP m_bmpSize[4] = {};
    HFONT m_hFont = nullptr;
    int m_bSysMenu = 0;
    HMENU m_hTracked = nullptr;
    HMENU m_hCurrent = nullptr;
    int m_nItemWidth = 0;
    HWND m_hOwner = nullptr;
    HHOOK m_hCallHook = nullptr;
    HHOOK m_hRetHook = nullptr;
};
