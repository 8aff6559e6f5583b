// One course or box card of a customer, read-only, as a page of the
// service-shop customer card, with the service records that used it: each
// opened or deleted from its row. Without a card the page says how to open one.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "vipcard/CardListCommon.h"

class CCustNewCardDetail : public CDialog {
public:
    enum {
        IDD = 2050, IDC_NAME = 4105, IDC_CONTENT = 2064, IDC_START = 2181, IDC_END = 2085, IDC_PRICE = 2052,
        IDC_DISPRICE = 2053, IDC_TOTAL = 2054, IDC_USED = 2055, IDC_GETAMOUNT = 2042, IDC_LASTPAY = 2056,
        IDC_ACCOUNT = 2209, IDC_ADVISER = 2210, IDC_LIST = 2207, IDC_LABEL_FIRST = 2330
    };
    enum {
        COL_NO, COL_CUST, COL_SERVICE, COL_CODE, COL_DATE, COL_TIMES, COL_PRICE, COL_GOT, COL_FREE, COL_ADVISER,
        COL_DOUSER, COL_REMARK, COL_DETAIL, COL_DELETE, COL_ID, COL_COUNT
    };

    explicit CCustNewCardDetail(CWnd* pParent = nullptr);
    ~CCustNewCardDetail() override;

    CString m_strCustCode;
    CString m_strCardID;
    // Fills the page from the card id and customer code set before.
    void LoadCardList();
    bool HasNoCard() const { return m_bNoCard; }
    vel::vipcard::CCardRowList& List() { return m_list; }
    // The text a field shows (its control id).
    CString Text(UINT nID) const;

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

private:
    void ShowFields(bool show);
    void DeleteRecord(const CString& id);
    LRESULT OnListCellClick(WPARAM wParam, LPARAM lParam);

    CCustomerBLL m_bll;
    bool m_bNoCard = true;
    CFont m_font;
    CVelEdit m_fields[10];
    CVelDateTime m_start, m_end;
    vel::vipcard::CCardRowList m_list;
};
