// The money movements of the account shown in the account card, filtered
// by kind, item and dates; a page of the card's tab strip.
#pragma once

#include "AccountBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"

class CAccPluginDlg;

class CAccRPListDlg : public CDialog {
public:
    enum { IDD = 7007 };
    enum { IDC_KIND = 18112, IDC_ITEM = 18113, IDC_FROM = 2085, IDC_TO = 2096, IDC_QUERY = 2012, IDC_LIST = 7020 };
    enum { COL_NO, COL_KIND, COL_ITEM, COL_CODE, COL_DATE, COL_AMOUNT, COL_REMARK, COL_LINK, COL_EMPTY, COL_ID, COL_COUNT };

    // pCard: the account card, whose host hears the usage events.
    explicit CAccRPListDlg(CAccPluginDlg* pCard);

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The card's account ("" for none: the list stays empty).
    void SetAccount(const CString& strAccID) { m_strAccID = strAccID; }
    void LoadList();
    void OnListAction(int nRow, int nCol);

    CVelListCtrl& List() { return m_list; }
    CVelSelectWnd& Kind() { return m_selKind; }
    CVelSelectWnd& Item() { return m_selItem; }
    CVelDateTime& From() { return m_from; }
    CVelDateTime& To() { return m_to; }

    // The kind text of a movement as this list shows it.
    static CString KindText(int nBillType, const CString& strTypeName);

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void FillItems(const CString& strKind);
    void OnQuery();
    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnDblClick(WPARAM wParam, LPARAM lParam);

    CAccPluginDlg* m_pCard;
    CString m_strAccID;
    CAccountBLL m_bll;
    CVelSelectWnd m_selKind, m_selItem;
    CVelDateTime m_from, m_to;
    CVelBtn m_btnQuery;
    CVelListCtrl m_list;
};
