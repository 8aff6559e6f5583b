// The help overlay: up to nine pictures of help for one page of the program,
// paged with the buttons, the arrow keys, a click on the picture or on a
// page dot. It ends with OK when the user closes it.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelImage.h"

#include <functional>
#include <memory>
#include <vector>

// The code of the entry the settings page shows (the settings shell fills it);
// the help of the settings page follows that entry.
std::function<CString(CWnd* pSettingsPage)>& SettingsSelectedEntry();

class CVelMainHelpDlg : public CDialog {
public:
    enum { IDD = 180, IDC_PREV = 1023, IDC_NEXT = 1027, IDC_CLOSE = 1017, IDC_CANCELBTN = 1028 };
    enum { MAX_PAGES = 9, TIMER_NEXT = 1, TIMER_PREV = 2, TIMER_REPAINT = 3 };

    CVelMainHelpDlg(CString strPage, CString strText2, CWnd* pParent, int left, int top, int right, int bottom);
    ~CVelMainHelpDlg() override;

    // The rectangle the overlay takes for the one it was given: no more than
    // 880 by 650, centred in it when it is bigger.
    static CRect FitRect(const CRect& given);
    // The picture files of a page's help folder, at most nine, hidden files skipped.
    static std::vector<CString> PageFiles(const CString& strFolder);

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    int CurrentPage() const { return m_nCurrent; }
    int PreviousPage() const { return m_nPrevious; }
    CRect PictureRect() const { return m_rcPicture; }
    // Where the overlay placed itself (screen co-ordinates).
    CRect PlacedRect() const { return m_rcPlaced; }
    // Where the dot of page k shows (client co-ordinates).
    CRect DotRect(int k) const;

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;

private:
    void LoadPages();
    void Layout();
    void Next(bool bCount);
    void Previous(bool bCount);
    void Close();
    void Count(const wchar_t* code);

    CString m_strPage;
    CString m_strText2;
    CRect m_rcGiven;
    CRect m_rcPlaced;
    std::vector<std::unique_ptr<CVelImage>> m_pages;
    int m_nCurrent = 0;
    int m_nPrevious = 0;
    CRect m_rcPicture;
    CRect m_rcDots;
    int m_nDotsRight = 0;
    CBrush m_brFrame;
    CVelBtn m_btnPrev, m_btnNext, m_btnClose, m_btnCancel;
    // An arrow whose press was handled is not handled again on its release.
    UINT m_nKeyDown = 0;
};
