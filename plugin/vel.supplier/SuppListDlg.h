// The supplier list page: a card per active supplier with what is owed to
// it and its prepaid balance, a search and a category filter, a summary
// panel of the pressed supplier and a toolbar of supplier actions.
#pragma once

#include "SuppPluginDlg.h"
#include "VelBtn.h"
#include "VelCustomerListCtrl.h"
#include "VelEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <memory>
#include <vector>

// A forward declaration is enough for the pointers below. The unique_ptr member needs the full
// class only where it is destroyed, which is why the destructor is not defined in this header.
class CVelImage;

class CSuppListDlg : public CSuppPluginDlg {
public:
    enum { IDD = 8002 };
    enum {
        IDC_SEARCH = 2003, IDC_FIND = 2011, IDC_MORE = 2012, IDC_TOTALS = 2041, IDC_LIST = 2040, IDC_TYPE_LABEL = 2043,
        IDC_LINK_COMM = 2073, IDC_LINK_PURS = 2072, IDC_LINK_PUR = 2140, IDC_CATEGORY = 18005, IDC_TOOLBAR = 18001
    };
    enum { MSG_CARD_PRESS = 4079, MSG_CARD_LINK = 4074, MSG_CARD_TICK = 4077 };
    static constexpr int kPanelWidth = 205;

    CSuppListDlg();
    // Must be defined where CVelImage is a complete type. Defaulting it here would make m_photo
    // delete a class known only by its forward declaration, which unique_ptr refuses to compile.
    ~CSuppListDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadSupplierList(CString strSearch);
    void OnSearch();

    CVelCustomerListCtrl& List() { return m_list; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    CVelSelectWnd& Category() { return m_category; }
    CString TotalsText() const;
    // Null as long as m_pSummary is empty, so callers check before reading. The page keeps
    // ownership: do not delete the result or hold it past a change of the summary.
    const tagCustListItemInfo* Summary() const { return m_pSummary.get(); }
    const std::vector<CString>& PendingComms() const { return m_comms; }
    CString PurCountText() const { return m_strPurCount; }
    CString PurAmountText() const { return m_strPurAmount; }
    // The texts the summary panel drew last, top to bottom.
    const std::vector<CString>& PanelTexts() const { return m_panelTexts; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // Returning TRUE tells Windows that the background is done, which avoids flicker. In exchange
    // OnPaint has to cover the whole client area, or old pixels stay visible.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Enter and Esc reach a dialog as OK and Cancel. The empty overrides keep those keys from
    // closing the page.
    void OnOK() override {}
    void OnCancel() override {}

    LRESULT OnCardPressed(WPARAM wParam, LPARAM lParam);
    LRESULT OnCardLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnTickChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnTickAll(WPARAM wParam, LPARAM lParam);
    LRESULT OnToolBarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnCategoryPicked(WPARAM wParam, LPARAM lParam);
    void OnLinkComm();
    void OnLinkPurchases();
    void OnLinkPurchase();
    void OnMoreConditions() {}

private:
    void ShowSummary(const tagCustListItemInfo* pItem);
    void OnImport();
    void OnExport();
    void OnDelete();
    void DrawSummary(CDC* pDC, const CRect& rc);

    CVelEdit m_search;
    CVelBtn m_btnFind;
    CVelBtn m_btnMore;
    CVelStatic m_totals;
    CVelStatic m_typeLabel;
    CVelCustomerListCtrl m_list;
    CVelSelectWnd m_category;
    CVelToolBar m_toolBar;
    CVelStatic m_linkComm, m_linkPurs, m_linkPur;

    std::unique_ptr<tagCustListItemInfo> m_pSummary;
    std::vector<CString> m_comms;
    CString m_strPurCount, m_strPurAmount;
    std::unique_ptr<CVelImage> m_photo;
    std::vector<CString> m_panelTexts;
    CFont m_fontBold, m_fontNormal, m_fontCount;
    // Null until assigned. Unlike m_photo, these raw pointers do not free their images when the
    // page goes.
    CVelImage* m_pTop = nullptr;
    CVelImage* m_pFrame = nullptr;
};
