// The ring of function tiles around a module picture on a module's home page
// (CVelFuncItemWnd), and the same ring in small for the function set-up
// dialog (CVelFuncSetWnd), whose tiles carry a mark that opens a menu to move
// the function into "more" or to disable it.
#pragma once

#include "AfxWin.h"

#include <vector>

class CVelImage;

struct tagPLUGINFUNCITEM {
    int bCentre = 0;
    int nReserved1 = 0;
    int bPlaceholder = 0;
    int nReserved2 = 0;
    int nReserved3 = 0;
    CString strReserved1 = L"0.0";
    CVelImage* pIcon = nullptr;
    CString strName;
    CString strCode;
    CString strReserved2;
    CString strReserved3;
    CString strReserved4;
    CString strParentCode;
    CString strFlag;
    CString strIconPath;
    CString strReserved5;
    CRect rcItem{0, 0, 0, 0};
    CString strDesp;
    int nType = 0;
    // 1..12 on the ring; -1 a placeholder before layout; -2 not placed.
    int nPosition = 0;
    int nStyle = 0;
    int nReserved6 = 0;
};

// A tile of a function: its icon from the image cache as "\" + icon path.
tagPLUGINFUNCITEM* NewFuncItem(const CString& strName, const CString& strCode, int nType, int nStyle,
                               const CString& strDesp, const CString& strParentCode, const CString& strIconPath);

// What the two rings share: the tiles, their numbering and places on the ring.
class CVelFuncRingWnd : public CWnd {
public:
    static constexpr UINT kChosenMessage = 0x1D66;
    static constexpr UINT kMenuMessage = 0x1D67;
    static constexpr const wchar_t* kMoreCode = L"FUNITEMMORE";
    static constexpr const wchar_t* kNullCode = L"NULLFUNITEM";

    ~CVelFuncRingWnd() override;

    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);
    int SetCenterImage(CString strPath);
    int AddItem(CString strName, CString strCode, int nType, int nStyle, CString strDesp, CString strParentCode,
                CString strIconPath, CString strFlag, int bCentre);
    int SetFuncItemRect();
    void RemoveAllItem();
    tagPLUGINFUNCITEM* GetItem(CString strCode);
    UINT GetItemId() const;
    const std::vector<tagPLUGINFUNCITEM*>& GetAllItems() const { return m_items; }
    CPoint GetCentre() const { return m_ptCentre; }

protected:
    struct Look {
        const wchar_t* windowText;
        int maxCounted;   // AddItem takes functions only below this count (0: no limit)
        int moreBelow;    // the "more" tile is added while the count is below this
        int radius;
        int half;         // tile rectangle: (x - half, y - half) to (x + half + extra, ...)
        int extra;
        const wchar_t* placeholderIcon;
        const wchar_t* moreIcon;
    };
    CVelFuncRingWnd(int bCentre, const Look& look);

    void LayOut();
    tagPLUGINFUNCITEM* TileAt(CPoint pt) const;
    bool IsRealFunction(const tagPLUGINFUNCITEM* p) const;
    void OnSize(UINT nType, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    void OnMouseLeave() override;
    void TrackLeave();

    Look m_look;
    std::vector<tagPLUGINFUNCITEM*> m_items;
    int m_nCount = 0;
    int m_bCentre = 1;
    UINT m_nItemId = 0;
    tagPLUGINFUNCITEM* m_pHover = nullptr;
    tagPLUGINFUNCITEM* m_pPressed = nullptr;
    bool m_bTracking = false;
    COLORREF m_crText = RGB(0, 0, 0);
    CFont m_font;
    CPoint m_ptCentre{0, 0};
    int m_nCounted = 0; // counted tiles at the last completion
    CVelImage* m_pCentre = nullptr;
    CVelImage* m_pBack = nullptr;
    CVelImage* m_pHoverImg = nullptr;
};

class CVelFuncItemWnd : public CVelFuncRingWnd {
public:
    explicit CVelFuncItemWnd(int bCentre = 1);

protected:
    void OnPaint() override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
};

class CVelFuncSetWnd : public CVelFuncRingWnd {
public:
    explicit CVelFuncSetWnd(int bCentre = 1);
    ~CVelFuncSetWnd() override;
    // The square at a tile's top-right corner that opens its menu.
    static CRect HotSquare(const CRect& tile) { return CRect(tile.right - 30, tile.top, tile.right, tile.top + 30); }

protected:
    void OnPaint() override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

private:
    tagPLUGINFUNCITEM* HotAt(CPoint pt) const;
    CVelImage* m_pMark = nullptr;
    CBitmap m_bmpMore;
    CBitmap m_bmpHide;
};
