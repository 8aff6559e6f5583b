// The command bar at the top of module pages and list dialogs: picture
// buttons, highlighted buttons, split buttons with a menu of checkable
// entries, a save button kept at the right end, a "更多操作" menu of the items
// that do not fit, and an optional "全选" check box. Actions reach the parent
// as 0x2279 (item id, or 0 and the chosen drop-down entry) and 0x2278 (check box).
#pragma once

#include "AfxWin.h"
#include "BackgroundCopy.h"

#include <memory>
#include <vector>

class CVelImage;
namespace vel::skin {
class HoverTip;
}

struct tagToolBarItem {
    int nID = 0;
    CString strCaption;
    CVelImage* pImage = nullptr;
    CString strTip;
    int bHidden = 0;
    int bHighlight = 0;
    int bDropDown = 0;
    int bPaired = 0;
    CRect rcItem{0, 0, 0, 0};
    int nWidth = 0;
    int nHeight = 0;
};

struct tagToolBarDropDown {
    int nItemID = 0;
    int nCmdID = 0;
    CString strText;
    int bSeparator = 0;
    int bChecked = 0;
};

class CVelToolBar : public CWnd {
public:
    enum { MSG_COMMAND = 0x2279, MSG_CHECK = 0x2278, ID_SAVE = 911 };
    enum { MORE_FIRST = 3000, MORE_LAST = 4000, DROP_FIRST = 1000, DROP_LAST = 2999 };

    CVelToolBar();
    ~CVelToolBar() override;

    int Create(const RECT& rect, CWnd* pParent, UINT nID);
    void AddItem(int nID, CString caption, CString image, CString tip, CSize size, int bHighlight, int bDropDown,
                 int bPaired);
    void SetItem(int nID, CString caption, CString image, CString tip, CSize size, int bHighlight, int bDropDown,
                 int bPaired);
    void HideItem(int nID, int bHidden);
    void SetSaveBtn(int bSave);
    int AddDropDownList(int nItemID, int nCmdID, CString text, int bChecked, int bSeparator);
    void EnableCheckBox(int bShow) { m_bShowCheck = bShow; }
    void SetCheckBox(int bChecked);
    int GetCheckBox() const { return m_bChecked; }
    void SetNoBackground() { m_bDrawBack = 0; }

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    const tagToolBarItem& GetItem(int index) const { return *m_items.at(static_cast<size_t>(index)); }
    const tagToolBarDropDown* GetDropDown(int nCmdID) const;
    int GetFitCount() const { return m_nFit; }
    int IsMoreShown() const { return m_bMoreShown; }
    CRect GetMoreArrowRect() const { return m_rcMoreArrow; }
    CRect GetMoreCaptionRect() const { return m_rcMoreCaption; }
    CRect GetCheckRect() const { return m_rcCheck; }
    // The main, partner and arrow parts of a split button painted at rc.
    void SplitParts(const tagToolBarItem& item, CRect& main, CRect& partner, CRect& arrow) const;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnMouseLeave() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void DoPaint(CDC* pDC, CRect rc);
    bool HasEntries(int nItemID) const;
    void TrackMenu(CMenu& menu, CRect under);
    void OnMenuClick(UINT nID);
    void OnDropDoweClick(UINT nID);
    void Notify(UINT message, WPARAM wParam, LPARAM lParam, bool post);

    vel::skin::BackgroundCopy m_back;
    int m_bHasBack = 0;
    std::vector<std::unique_ptr<tagToolBarDropDown>> m_drops;
    std::vector<std::unique_ptr<tagToolBarItem>> m_items;
    int m_bTracking = 0;
    int m_bDrawBack = 1;
    tagToolBarItem* m_pHover = nullptr;
    int m_bPressed = 0;
    CVelImage* m_pBack;
    CVelImage* m_pBtn[3];
    CBitmap m_bmpCheckMark;
    CPoint m_ptLast{-1, -1};
    CVelImage* m_pSave[3];
    int m_bSaveMode = 1;
    CFont m_font;
    COLORREF m_crCheck = RGB(113, 120, 130);
    CVelImage* m_pCheck;
    int m_bShowCheck = 0;
    int m_nCheckLook = 0;
    int m_bChecked = 0;
    CRect m_rcCheck{0, 0, 0, 0};
    CVelImage* m_pLeft[3];
    CVelImage* m_pRight[3];
    CVelImage* m_pArrowGlyph;
    int m_nFit = 0;
    int m_bMoreShown = 0;
    int m_nMoreCaptionLook = 0;
    int m_nMoreArrowLook = 0;
    CRect m_rcMoreCaption{0, 0, 0, 0};
    CRect m_rcMoreArrow{0, 0, 0, 0};
    std::vector<int> m_moreIDs; // item ids of the overflow menu's entries, by command from 3000
    std::unique_ptr<vel::skin::HoverTip> m_tip;
};
