// "消费记录": the operations of the card the card window shows, filtered by
// type, shop and dates; a record can be deleted (undone), its ticket
// previewed or printed, and the list exported.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CVipCardHisDlg : public CDialog {
public:
    enum { IDD = 2084 };
    enum {
        IDC_LIST = 4219, IDC_TYPE_LABEL = 2199, IDC_TYPE = 10722, IDC_SHOP_LABEL = 4262, IDC_SHOP = 10723,
        IDC_FROM_LABEL = 2063, IDC_TO_LABEL = 2087, IDC_FROM = 2085, IDC_TO = 2096, IDC_QUERY = 2012, IDC_EXPORT = 4240
    };
    enum { COL_NO = 1, COL_NAME = 2, COL_SHOP = 4, COL_AMOUNT = 6, COL_DELETE = 15, COL_PREVIEW = 16, COL_PRINT = 17,
           COL_ID = 18, COL_TYPE = 19, COL_COUNT = 20 };

    explicit CVipCardHisDlg(CWnd* pParent = nullptr);
    ~CVipCardHisDlg() override;

    void SetCardID(const CString& strCardID);
    CString CardID() const { return m_strCardID; }
    void LoadHistory();
    void DeleteRecord(int nRow);
    void PrintRecord(int nRow, bool bPreview);
    void Export();

    CVelListCtrl& List() { return m_list; }
    CVelSelectWnd& TypeFilter() { return m_type; }
    CVelSelectWnd& ShopFilter() { return m_shop; }
    CVelDateTime& FromPicker() { return m_from; }
    CVelDateTime& ToPicker() { return m_to; }
    CString LastMessage() const { return m_strLastMessage; }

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
    struct Filters {
        int type = -1;
        CString shop, from, to;
    };
    Filters ReadFilters() const;
    void OnQueryClicked();
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    void Layout();
    void Tip(const CString& text);
    CWnd* CardWindow();
    // The sale bill that sold the card, by the card's own line; false with
    // the reason when the card's deletion must not go on.
    bool FindCardBill(const CString& strCardID, CString& strSaleID, CString& strWhy);

    CString m_strCardID;
    CCustomerBLL m_bll;
    CVelListCtrl m_list;
    CVelStatic m_typeLabel, m_shopLabel, m_fromLabel, m_toLabel;
    CVelSelectWnd m_type, m_shop;
    CVelDateTime m_from, m_to;
    CVelBtn m_btnQuery, m_btnExport;
    CString m_strLastMessage;
};
