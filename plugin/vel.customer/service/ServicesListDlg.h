// The service items page (FFWXM): the shop's single services and course
// cards, searched by keyword, added, edited, deleted (kept and marked when
// a service record names them), exported and imported.
#pragma once

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelToolBar.h"
#include "vipcard/CardListCommon.h"

// Declares the page whose list is both the display and the source of the record to act on. RowID()
// and the type cell turn a clicked row into the arguments of Edit() and Delete(), and LoadList()
// refreshes the rows afterwards. LoadList() and Export() are public and take their keyword from
// the edit box, so a caller sets Keyword() first.
class CServicesListDlg : public CCustPluginDlg {
public:
    enum { IDD = 2047, IDC_LABEL = 2001, IDC_KEYWORD = 2003, IDC_QUERY = 2192, IDC_TOOLBAR = 18001, IDC_LIST = 2191 };
    enum {
        // COL_ID and COL_SERTYPE hold data for the handlers. The tables in the source file are
        // sized by COL_COUNT and follow this order.
        COL_NO, COL_NAME, COL_CODE, COL_TYPE, COL_PRICE, COL_COST, COL_TIMES, COL_REMARK, COL_EDIT, COL_DELETE,
        COL_ID, COL_SERTYPE, COL_COUNT
    };

    CServicesListDlg();
    ~CServicesListDlg() override;

    void LoadList();
    void Export();
    vel::vipcard::CCardRowList& List() { return m_list; }
    CVelEdit& Keyword() { return m_keyword; }
    CVelToolBar& ToolBar() { return m_toolBar; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Enter and Escape would otherwise end the page as OK and Cancel.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Edit(int nSerType, const CString& strID);
    void Delete(const CString& strID);
    CString RowID(int row) const;
    LRESULT OnToolbarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnListCellClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClick(WPARAM wParam, LPARAM lParam);

    CCustomerBLL m_bll;
    CVelEdit m_keyword;
    CVelBtn m_query;
    CVelToolBar m_toolBar;
    vel::vipcard::CCardRowList m_list;
};
