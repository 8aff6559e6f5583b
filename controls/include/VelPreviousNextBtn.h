// Tall narrow buttons at an edit dialog's sides that step to the previous or
// next record of the list the dialog came from, and their manager, which owns
// the ordered records. A release sends 0x227D (the button's record or 0,
// 1 for the next button and 0 for the previous one) to the parent.
#pragma once

#include "AfxWin.h"

#include <list>

class CVelImage;

struct tagBaseData {
    int nID = 0;
    CString strCode;
    CString strName;
};

class CVelPreviousNextBtn : public CWnd {
public:
    enum { MSG_STEP = 0x227D };

    CVelPreviousNextBtn();
    ~CVelPreviousNextBtn() override;

    int Create(const RECT& rect, CString kind, int bPrevious, CWnd* pParent, UINT nID);
    void SetCurrentItem(tagBaseData* pItem);
    tagBaseData* GetItem() const { return m_pItem; }
    int GetPreviousBtn() const { return m_bPrevious; }
    CString GetCaption() const { return m_strCaption; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;

private:
    void DoPaint(CDC* pDC, CRect rc);

    int m_bPressed = 0;
    int m_bHover = 0;
    int m_bPrevious = 1;
    CString m_strCaption;
    CVelImage* m_pImage = nullptr;
    CVelImage* m_pArrow = nullptr;
    CFont m_font;
    tagBaseData* m_pItem = nullptr;
    int m_bTracking = 0;
};

class CVelPreviousNextBtnMgr {
public:
    CVelPreviousNextBtnMgr() = default;
    ~CVelPreviousNextBtnMgr();
    CVelPreviousNextBtnMgr(const CVelPreviousNextBtnMgr&) = delete;
    CVelPreviousNextBtnMgr& operator=(const CVelPreviousNextBtnMgr&) = delete;

    void Init(CString kind, CWnd* pParent, UINT nID);
    int AddItemList(std::list<tagBaseData*> items);
    int AddItem(int nID, CString name);
    void ClearAll();
    void SetCurrentItem(CString name, int bEnd);
    void SetCurrentItemByCode(CString code, int bEnd);
    int SetNextItem(int bForward);
    tagBaseData* GetCurrentItem() const { return m_pCurrent; }

    CVelPreviousNextBtn& PreviousButton() { return m_btnPrevious; }
    CVelPreviousNextBtn& NextButton() { return m_btnNext; }

private:
    void Position(const CString& key, int bEnd, bool byCode);
    std::list<tagBaseData*>::iterator Find(tagBaseData* item);

    CVelPreviousNextBtn m_btnPrevious;
    CVelPreviousNextBtn m_btnNext;
    std::list<tagBaseData*> m_items;
    tagBaseData* m_pAnchor = nullptr;
    tagBaseData* m_pCurrent = nullptr;
};
