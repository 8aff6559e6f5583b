// The detail view of one app of the app market, shown by the market page in
// place of its card list: a header with logo, name, prices, version, date,
// size and score, a button back to the list, and the app's web page below.
#pragma once

#include "Dialog.h"
#include "VelAppListCtrl.h"
#include "VelBtn.h"
#include "VelSSTab.h"
#include "VelStatic.h"

#include <memory>

class CAppWebDetail;

class CAppDetailDlg : public CDialog {
public:
    enum { IDD = 151, IDC_BACK = 1017, IDC_TITLE = 1043, IDC_TAB = 12577, WM_SHOW_APPDETAIL = 4056 };

    explicit CAppDetailDlg(CWnd* pParent = nullptr);
    ~CAppDetailDlg() override;
    BOOL Create(CWnd* pParent);

    // Holds a copy of the card and loads its web page.
    void SetAppInfo(const tagListItemInfo& item);
    void OnBnClickedBack();

    // The header's texts of an app as drawn.
    struct HeaderTexts {
        bool bPaid = false;    // the paid mark and a price
        CString strOriginal;   // struck out before the offer; empty when none
        CString strPrice;      // the offer, or the one price
        CString strVersion;    // "版本：…"
        CString strDate;       // "发布日期：…"
        CString strSize;       // "大小：…", empty for no size
        CString strGradeWhole; // the score's first character, large
        CString strGradePoint; // its second and third, small
    };
    static HeaderTexts TextsOf(const tagListItemInfo& item);
    static CString PageUrl(const CString& strAppCode);

    const tagListItemInfo* App() const { return m_pApp.get(); }
    CAppWebDetail* WebPage() const { return m_pWeb; }
    CVelSSTab& Tab() { return m_tab; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::unique_ptr<tagListItemInfo> m_pApp;
    CVelBtn m_btnBack;
    CVelStatic m_stTitle;
    CVelSSTab m_tab;
    CAppWebDetail* m_pWeb = nullptr; // the tab strip's
    CFont m_fontBold, m_fontStrike, m_fontScore, m_fontScoreSmall, m_fontText;
};
