// The other income and expense records of a period: filtered by category,
// item and account, with totals; records are entered, shown, deleted and
// exported from here.
#pragma once

#include "AccPluginDlg.h"
#include "AccountBLL.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

// A plug-in page that pairs its filter controls with a result list. The query button leads through
// OnQueryButton to OnBnClickedQuery, while tool-bar, pick, link and double-click notifications
// arrive as window messages in the private LRESULT handlers. Public accessors hand out the live
// controls by reference, so a caller can drive the page as a user would and read the list's cells
// and sums.
class CVelImage;

class CRecPayListDlg : public CAccPluginDlg {
public:
    enum { IDD = 7005 };
    enum {
        IDC_KIND_LABEL = 7060, IDC_ACC_LABEL = 7061, IDC_DATE_LABEL = 7062, IDC_TO_LABEL = 7063, IDC_FROM = 7026,
        IDC_TO = 7032, IDC_QUERY = 7034, IDC_KIND = 18015, IDC_ITEM = 18016, IDC_ACCOUNT = 18014,
        IDC_TOOLBAR = 198201, IDC_LIST = 7020
    };
    // The values count up from 0 and serve as list column indexes, so COL_COUNT equals the number
    // of columns, 13, as long as it stays last. Income is totalled under COL_ITEM and expense
    // under COL_DATE.
    enum {
        COL_NO, COL_ACCOUNT, COL_KIND, COL_CODE, COL_ITEM, COL_DATE, COL_AMOUNT, COL_REMARK, COL_PARTNER, COL_VIEW,
        COL_DELETE, COL_ID, COL_TYPE, COL_COUNT
    };

    CRecPayListDlg();
    ~CRecPayListDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void OnBnClickedQuery();
    void QueryList();
    void OnToolbarCommand(int nID);
    void OnListAction(int nRow, int nCol);

    CVelListCtrl& List() { return m_list; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    CVelSelectWnd& Kind() { return m_selKind; }
    CVelSelectWnd& Item() { return m_selItem; }
    CVelSelectWnd& Account() { return m_selAccount; }
    CVelDateTime& From() { return m_from; }
    CVelDateTime& To() { return m_to; }
    CString AccountFilter() const { return m_strAccID; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // TRUE tells Windows the background is done, which leaves it to OnPaint and avoids flicker.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Enter and Esc would close an ordinary dialog; the empty overrides keep the page open.
    void OnOK() override {}
    void OnCancel() override {}

private:
    RecPayFilter Filter(bool bWithItem);
    void FillItems(const CString& strKind);
    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnDblClick(WPARAM wParam, LPARAM lParam);
    void OnQueryButton() { OnBnClickedQuery(); }

    CString m_strAccID;
    CAccountBLL m_bll;
    CVelSelectWnd m_selKind, m_selItem, m_selAccount;
    CVelDateTime m_from, m_to;
    CVelBtn m_btnQuery;
    CVelToolBar m_toolBar;
    CVelListCtrl m_list;
    CVelImage* m_pTop = nullptr;
};
