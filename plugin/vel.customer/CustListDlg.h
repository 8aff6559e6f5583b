// The customer list page: card rows of the active customers, a search and
// a category filter, the owed and prepaid totals, a detail panel of the
// clicked customer and a toolbar of customer actions.
#pragma once

#include "CustPluginDlg.h"
#include "VelBtn.h"
#include "VelCustomerListCtrl.h"
#include "VelEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <memory>
#include <vector>

// Keeps the state and message handlers of a host plug-in page built on CCustPluginDlg. Control
// events arrive through handlers in WPARAM/LPARAM form, while the host's own requests enter
// through OnHostCommand. Loading takes a search string, and the page keeps summary figures, a
// detail item and a pending text as members that its paint, link and toolbar code can share.
// Windows that run modally sit behind virtual methods, so a derived class can run the page without
// opening them.
class CVelImage;

class CCustListDlg : public CCustPluginDlg {
public:
    enum { IDD = 2002 };
    enum {
        IDC_SEARCH = 2003, IDC_FIND = 2011, IDC_MORE = 2012, IDC_TOTALS = 2041, IDC_LIST = 2040, IDC_TYPE_LABEL = 2043,
        IDC_LINK_COMM = 2073, IDC_LINK_SCORE = 2148, IDC_LINK_DEBT = 2098, IDC_LINK_SALE = 2140, IDC_LINK_SALES = 2072,
        IDC_CATEGORY = 18005, IDC_TOOLBAR = 18001, TIMER_MESSAGE = 10
    };
    enum { MSG_ROW_CLICK = 4079, MSG_ROW_LINK = 4074, MSG_ROW_CHECK = 4077, MSG_PRINT = 114 };
    static constexpr int kPanelWidth = 205;

    CCustListDlg();
    // Must be defined where CVelImage is a complete type, because the unique_ptr member deletes
    // one and this header only forward-declares the class.
    ~CCustListDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadList(CString strSearch);
    void OnSearch();

    CVelCustomerListCtrl& List() { return m_list; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    CVelSelectWnd& Category() { return m_category; }
    CString TotalsText() const;
    // Returns a reference into the page, so copy the vector if it has to outlive the page or a
    // later change.
    const std::vector<CString>& PendingComms() const { return m_comms; }
    CString PointsText() const { return m_strPoints; }
    CString SaleAmountText() const { return m_strSaleAmount; }
    CString SaleCountText() const { return m_strSaleCount; }
    CString OweText() const { return m_strOwe; }
    CString CurrentTemplate() const { return m_strTemplate; }
    // The page keeps ownership. The pointer is null while no detail is held and dangles once
    // m_pDetail is replaced, so don't store it.
    const tagCustListItemInfo* Detail() const { return m_pDetail.get(); }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // Reporting the background as erased prevents flicker, but it obliges OnPaint to cover the
    // whole client area itself.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR nIDEvent) override;
    // Enter and Escape would otherwise end the dialog, and an embedded page must stay open.
    // OnCancel is empty for the same reason.
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;

    LRESULT OnRowClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnRowLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnCheckChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnCheckAll(WPARAM wParam, LPARAM lParam);
    LRESULT OnToolBarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnCategorySelected(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrintRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnPageShown(WPARAM wParam, LPARAM lParam);

    void ShowCustDetail(const tagCustListItemInfo* pItem);
    void OnLinkComm();
    void OnLinkScore();
    void OnLinkSale();
    void OnLinkSales();
    void OnDebtTool();
    void OnExport();
    void OnSendSms();
    void OnDelete();
    void OnExpressBill();

    // The dialogs this page runs modally; tests replace them.
    virtual void RunRecPay(const CString& strCode, const CString& strName, int nKind);
    virtual void RunDebtTool();
    virtual void RunExpressPrint(const CString& strName, const CString& strTemplate);

private:
    void Pending(const CString& text);
    void DrawDetailPanel(CDC* pDC, const CRect& rc);
    void ShowLinks(std::initializer_list<int> ids, int nShow);

    CVelEdit m_search;
    CVelBtn m_btnFind;
    CVelBtn m_btnMore;
    CVelStatic m_totals;
    CVelStatic m_typeLabel;
    CVelCustomerListCtrl m_list;
    CVelSelectWnd m_category;
    CVelToolBar m_toolBar;
    CVelStatic m_links[5];

    std::unique_ptr<tagCustListItemInfo> m_pDetail;
    std::vector<CString> m_comms;
    CString m_strSaleCount, m_strSaleAmount, m_strOwe, m_strPoints;
    CString m_strTemplate;
    CString m_strPending;
    double m_dOweSum = 0, m_dBalanceSum = 0;
    CVelImage* m_pPhoto = nullptr;
    // Owns an image, whereas the raw CVelImage pointers beside it free nothing by themselves.
    std::unique_ptr<CVelImage> m_photoOwned;
    CFont m_fontBold, m_fontNormal;
    CVelImage* m_pTop = nullptr;
    CVelImage* m_pHead = nullptr;
};
