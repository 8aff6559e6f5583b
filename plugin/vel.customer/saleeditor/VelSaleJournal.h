// The sales journal page: the quick-sale panel on top, the sale lines of a
// period with what was received and is owed, and a side panel with the
// chosen customer's photo, totals and recent purchases.
#pragma once

#include "BillPage.h"
#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEditPanel.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <memory>
#include <vector>

class CNewSaleDlg;
class CVelImage;

class CSaleJournalList : public CVelListCtrlNew {
public:
    // A row outside the list gives an empty text, so Print can ask for row 0 of an empty list. The
    // column is not checked.
    CString Cell(int nRow, int nCol) const { return nRow >= 0 && nRow < RowCount() ? CellText(nRow, nCol) : CString(); }
};

class CVelSaleJournal : public vel::billedit::CBillPage<CCustPluginDlg> {
public:
    enum { IDD = 2026 };
    enum { IDC_START = 2085, IDC_END = 2096, IDC_QUERY = 2012, IDC_LIST = 2092, IDC_CAPTION = 2100, IDC_CUST = 18108,
           IDC_PROD = 18110, IDC_TOOLBAR = 18112, IDC_PANEL = 18113 };
    // The order is that of the width and title tables in the source file, and COL_ALL is their
    // size, so new columns go before it.
    enum { COL_CHECK = 0, COL_DATE, COL_CUST, COL_PROD, COL_COUNT, COL_AMOUNT, COL_GET, COL_OWE, COL_MODIFY, COL_REC,
           COL_DEL, COL_ID, COL_SYSTEM, COL_ITEMID, COL_ALL };
    // MSG_SAVED can reach the page directly or wrapped in a MSG_RELAY record; both ways run Query.
    enum { MSG_SAVED = 3024, MSG_RELAY = 9026, TIMER_FOCUS = 1, TIMER_QUERY = 2 };

    CVelSaleJournal();
    ~CVelSaleJournal() override;

    void Query();
    void ShowCustomer(const CString& name);
    int OnRowAction(int nRow, int nCol);
    // The text matters only to command 0, where it names the chosen print template.
    int ToolCommand(int nCmd, const CString& text = CString());
    // The filter of the query, every typed text quoted.
    vel::SaleLineFilter BuildFilter() const;

    CSaleJournalList& List() { return m_list; }
    CVelSelectWnd& Customer() { return m_cust; }
    CVelSelectWnd& Product() { return m_prod; }
    CVelDateTime& StartDate() { return m_start; }
    CVelDateTime& EndDate() { return m_end; }
    // The page keeps ownership; the pointer is null until OnInitDialog has run.
    CNewSaleDlg* QuickSale() { return m_pSale.get(); }
    CString ListTotal() const { return m_strListTotal; }
    CString ListOwe() const { return m_strListOwe; }
    CString CustTotal() const { return m_strCustTotal; }
    CString CustOwe() const { return m_strCustOwe; }
    // Holds every line read for the customer, also those beyond the number that OnPaint draws.
    const std::vector<CString>& Recent() const { return m_recent; }
    CString PrintTemplate() const { return m_strTemplate; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClk(WPARAM wParam, LPARAM lParam);
    void OnQueryBtn() { Query(); }
    int Print(bool preview);
    void Tip(const CString& text);
    void SetColumnWidths();
    CString DateOf(CVelDateTime& d) const;

    CCustomerBLL m_bll;
    // Amounts are kept as formatted texts, ready for drawing, so they are no source for further
    // sums.
    CString m_strCustomer, m_strCustTotal = L"0.00", m_strCustOwe = L"0.00", m_strListTotal = L"0.00",
                           m_strListOwe = L"0.00", m_strTemplate;
    std::vector<CString> m_recent;
    // Belongs to the image manager and is not deleted here; null makes OnPaint use the standard
    // head.
    CVelImage* m_pPhoto = nullptr;
    CFont m_font, m_fontBold;
    CVelSelectWnd m_cust, m_prod;
    CVelDateTime m_start, m_end;
    CVelBtn m_query;
    CVelStatic m_caption;
    CVelToolBar m_toolBar;
    CSaleJournalList m_list;
    CVelEditPanel m_panel;
    // Made in OnInitDialog. Its window goes with the page's WM_DESTROY, the object itself with the
    // page.
    std::unique_ptr<CNewSaleDlg> m_pSale;
};
