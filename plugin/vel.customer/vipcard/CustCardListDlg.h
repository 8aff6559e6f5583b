// The member card list (FHYKKJL): cards found by a keyword, with their kind,
// member, shop, validity, use and state; a member's data edited, the card
// window opened on a card, the list exported and cards imported.
#pragma once

#include "CustPluginDlg.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelToolBar.h"
#include "vipcard/CardListCommon.h"

class CCustCardListDlg : public CCustPluginDlg {
public:
    enum { IDD = 2088 };
    enum {
        IDC_KEY_LABEL = 2208, IDC_KEY = 4220, IDC_ALL = 2057, IDC_QUERY = 2202, IDC_EXPORT = 2203,
        IDC_FROM_LABEL = 2205, IDC_FROM = 2065, IDC_TO_LABEL = 4251, IDC_TO = 2066, IDC_TOOLBAR = 18112, IDC_LIST = 2127
    };
    enum { COL_CHECK = 1, COL_CARDNO = 3, COL_DETAIL = 13, COL_CUSTCODE = 16, COL_COUNT = 17 };

    CCustCardListDlg();
    ~CCustCardListDlg() override;

    void LoadCardList();
    void ExportCardList();
    CString LastQuery() const { return m_strSql; }
    vel::vipcard::CCardRowList& List() { return m_list; }
    CVelEdit& Keyword() { return m_key; }
    CVelCheckBox& AllCheck() { return m_all; }
    CVelToolBar& ToolBar() { return m_toolBar; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

private:
    void SetColumnWidths();
    LRESULT OnToolbarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnListCellClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClick(WPARAM wParam, LPARAM lParam);

    CString m_strSql;
    CVelEdit m_key;
    CVelCheckBox m_all;
    CVelBtn m_query, m_export;
    CVelDateTime m_from, m_to;
    CVelToolBar m_toolBar;
    vel::vipcard::CCardRowList m_list;
};
