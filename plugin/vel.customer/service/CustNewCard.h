// Opening a course card or a box card for a customer, or editing one: the
// customer, the item, its content and dates, the prices, the uses, the
// money paid now on an account and the adviser. The card, its points and
// its stock move in one transaction; the packet follows the commit.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"

class CCustNewCard : public CDialog {
public:
    enum {
        IDD = 2198, IDC_CUST = 17006, IDC_ACCOUNT = 17007, IDC_ITEM = 17008, IDC_ADVISER = 17009,
        IDC_ITEM_LABEL = 2018, IDC_CONTENT = 2064, IDC_START = 2181, IDC_END = 2085, IDC_PRICE = 2052,
        IDC_DISPRICE = 2053, IDC_TOTAL = 2054, IDC_USED = 2055, IDC_GETAMOUNT = 2042, IDC_LASTPAY = 2056,
        IDC_LABEL_FIRST = 2310
    };
    // nKind: 1 course card, 0 box card.
    explicit CCustNewCard(int nKind, CWnd* pParent = nullptr);
    ~CCustNewCard() override;

    void SetCustName(const CString& name) { m_strCustName = name; }
    void SetCardID(const CString& id) { m_strCardID = id; }
    const CString& CardID() const { return m_strCardID; }
    int Kind() const { return m_nKind; }

    CVelSelectWnd& Cust() { return m_cust; }
    CVelSelectWnd& Item() { return m_item; }
    CVelSelectWnd& Account() { return m_account; }
    CVelSelectWnd& Adviser() { return m_adviser; }
    CVelEdit& Content() { return m_content; }
    CVelDateTime& Start() { return m_start; }
    CVelDateTime& End() { return m_end; }
    CVelNumberEdit& Price() { return m_price; }
    CVelNumberEdit& DisPrice() { return m_disPrice; }
    CVelNumberEdit& Total() { return m_total; }
    CVelNumberEdit& Used() { return m_used; }
    CVelNumberEdit& GetAmount() { return m_getAmount; }
    CVelNumberEdit& LastPay() { return m_lastPay; }

    // Checks and stores the card; true when it was stored (the points and
    // packet written too).
    bool SaveCard();

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override;
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    void LoadCard();
    void OnPriceChange();
    void OnDisPriceChange();
    LRESULT OnPicked(WPARAM wParam, LPARAM lParam);
    bool Refuse(CWnd& control, const wchar_t* text, int dy = 10);

    const int m_nKind;
    CString m_strCustMark, m_strCustName, m_strCardID, m_strItemID, m_strSkuID, m_strItemName;
    CCustomerBLL m_bll;
    CVelSelectWnd m_cust, m_item, m_account, m_adviser;
    CVelEdit m_content;
    CVelDateTime m_start, m_end;
    CVelNumberEdit m_price, m_disPrice, m_total, m_used, m_getAmount, m_lastPay;
    CVelBtn m_ok, m_cancel;
};
