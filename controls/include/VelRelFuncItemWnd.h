// Vertical lists beside the function ring: the related reports or apps of a
// module's home page (CVelRelFuncItemWnd), and the navigation column of a
// settings dialog (CVelSettingCtrl).
#pragma once

#include "AfxWin.h"
#include "VelFuncItemWnd.h"

#include <vector>

// Two lists that keep their records as pointers in a vector and follow the mouse with a hovered
// and a pressed row. The first remembers those rows as indexes and derives their places from a
// fixed grid in RowRect; the second remembers them as item pointers, and each item carries its own
// rectangle. Both report to other windows with private messages.
class CVelImage;

class CVelRelFuncItemWnd : public CWnd {
public:
    static constexpr UINT kReportMessage = 0x1D68; // data type 0
    static constexpr UINT kAppMessage = 0x1D69;    // any other data type

    // The default of 1 makes this a list that uses kAppMessage; only 0 stands for kReportMessage.
    explicit CVelRelFuncItemWnd(int nDataType = 1);
    ~CVelRelFuncItemWnd() override;

    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);
    int AddItem(CString strName, CString strCode, int nType, int nStyle, CString strDesp, CString strParentCode,
                CString strIconPath);
    void RemoveAllItem();
    tagPLUGINFUNCITEM* GetItem(CString strCode);
    // Only stores the type: rows already added stay, and nothing is repainted here.
    void SetShowDataType(int nType) { m_nDataType = nType; }
    UINT GetItemId() const;
    // Rows that fit whole: the smaller of the count and (height - 2) / 50.
    int GetVisibleRows() const;
    // Rows are 50 pixels high on a 51-pixel pitch, which leaves one free line between them. Row 0
    // covers y 2 to 52 and row 1 covers 53 to 103; at width 200 both run from x 1 to 199. The
    // index is not checked against the number of items.
    static CRect RowRect(int k, int width) { return CRect(1, 51 * k + 2, width - 1, 51 * k + 52); }
    // The const covers the vector, not the records, so a caller can still change them through the
    // pointers. Do not keep iterators across AddItem or RemoveAllItem.
    const std::vector<tagPLUGINFUNCITEM*>& GetAllItems() const { return m_items; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    // Windows sends WM_MOUSELEAVE once per TrackMouseEvent request, so tracking has to be
    // requested again after each leave.
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;

private:
    int RowAt(CPoint pt) const;
    std::vector<tagPLUGINFUNCITEM*> m_items;
    int m_nCount = 0;
    // -1 means no row, since 0 is the first one; the same holds for m_nPressed.
    int m_nHover = -1;
    int m_nPressed = -1;
    int m_nDataType = 1;
    UINT m_nItemId = 0;
    bool m_bTracking = false;
    CFont m_font;
    CFont m_fontBold;
    CVelImage* m_pHoverImg = nullptr;
};

struct tagSettingItem {
    CString strID;
    CString strName;
    CString strParentID;
    CString strCaption;
    CString strReserved;
    CVelImage* pIcon = nullptr;
    int bGroup = 0;
    // Empty until the item is laid out; an empty rectangle contains no point, so a hit test on it
    // fails.
    CRect rcItem{0, 0, 0, 0};
    int nIndex = 0;
};

class CVelSettingCtrl : public CWnd {
public:
    static constexpr UINT kChosenMessage = 0x1D66;

    explicit CVelSettingCtrl(int nUnused = 0);
    ~CVelSettingCtrl() override;

    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);
    int AddItem(CString strID, CString strName, CString strCaption, CString strIconPath, CString strParentID,
                int bGroup);
    tagSettingItem* GetItem(CString strID);
    void RemoveAllItem();
    int SetSelectedItemByID(CString strID);
    int SetSelectedItemByName(CString strName);
    CString GetSelectedItem() const;
    CString GetCurrentGroup() const { return m_strGroup; }
    UINT GetItemId() const;
    const std::vector<tagSettingItem*>& GetAllItems() const { return m_items; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;

private:
    void LayOut();
    void Choose(tagSettingItem* item);
    tagSettingItem* RowAt(CPoint pt) const;
    std::vector<tagSettingItem*> m_items;
    // The group and the selection are kept as strings and not as item pointers, so they stay
    // readable after the items are gone.
    CString m_strGroup;
    CString m_strSelected;
    // This and m_pPressed refer to listed items and are valid only as long as those exist;
    // anything that deletes items must reset both.
    tagSettingItem* m_pHover = nullptr;
    tagSettingItem* m_pPressed = nullptr;
    UINT m_nItemId = 0;
    bool m_bTracking = false;
    CFont m_font;
    CFont m_fontBold;
    CVelImage* m_pBack = nullptr;
    CVelImage* m_pSelected = nullptr;
    CVelImage* m_pOver = nullptr;
};
