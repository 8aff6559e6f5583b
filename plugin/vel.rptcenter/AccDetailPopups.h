// The small windows the funds report opens beside a row: the sale or
// purchase bill of a receipt or payment, a money record (other income or
// expense, deposit, transfer), the service record of a service receipt and
// the course card of a card receipt. They only read.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelStatic.h"

#include <map>
#include <memory>

// What the four share: a captionless skinned pop-up with rounded corners,
// dragged by its body, hidden (not destroyed) by its close button.
class CAccPopupBase : public CDialog {
public:
    CAccPopupBase(UINT nIDD, CWnd* pReportPage, int nCloseID, int nPlainHeight, CRect rcNineGrid);

    // The label or value control of that id.
    CVelStatic* Label(int nID);
    CString LabelText(int nID);
    CWnd* ReportPage() const { return m_pPage; }

protected:
    struct Item {
        int id;
        const wchar_t* text;
        CRect rc; // pixels; a negative left or top counts from the right or bottom edge
        bool right = false;
    };
    // The controls and where they sit; the close button is added by the base.
    virtual std::vector<Item> Items() const = 0;
    virtual void OnCreated() {}

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT nType, int cx, int cy) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }
    void SetText(int nID, const CString& strText);

    CWnd* m_pPage;
    int m_nCloseID;
    int m_nPlainHeight;
    CRect m_rcNineGrid;
    CVelBtn m_btnClose;
    std::map<int, std::unique_ptr<CVelStatic>> m_labels;

private:
    void OnCloseClicked() { ShowWindow(SW_HIDE); }
    void Place(int cx, int cy);
};

// The bill of a sale or purchase receipt or payment.
class CAccDetailDlg : public CAccPopupBase {
public:
    enum {
        IDD = 10025, IDC_CLOSE = 10066, IDC_PARTNER_LABEL = 2082, IDC_PARTNER = 10057, IDC_NO_LABEL = 10058,
        IDC_BILL_NO = 10067, IDC_DATE_LABEL = 10056, IDC_DATE = 10043, IDC_LIST = 10046, IDC_AMOUNT_LABEL = 10060,
        IDC_AMOUNT = 10061, IDC_NOW_LABEL = 10062, IDC_NOW = 10063, IDC_LATER_LABEL = 10069, IDC_LATER = 10070,
        IDC_OWED_LABEL = 10071, IDC_OWED = 10072, IDC_USER_LABEL = 10064, IDC_USER = 10065,
    };
    explicit CAccDetailDlg(CWnd* pReportPage);
    // Shows the bill; false (hidden) for an empty number or a type that is no bill's.
    bool Fill(const CString& strBillCode, int nBillType);
    const CString& Code() const { return m_strCode; }
    CVelListCtrl& Lines() { return m_list; }
    CString BillNo();

protected:
    std::vector<Item> Items() const override;
    void OnCreated() override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    CString m_strCode;
    CVelEdit m_editNo;
    CVelListCtrl m_list;
};

// An other income or expense record, a deposit, or a transfer.
class CAccRPDetailDlg : public CAccPopupBase {
public:
    enum {
        IDD = 10026, IDC_CLOSE = 10068, IDC_ACC_LABEL = 7006, IDC_ACC = 7007, IDC_KIND_LABEL = 7021, IDC_KIND = 7022,
        IDC_AMOUNT_LABEL = 7023, IDC_AMOUNT = 10061, IDC_DATE_LABEL = 10056, IDC_DATE = 10043, IDC_REMARK_LABEL = 7029,
        IDC_REMARK = 7030,
    };
    explicit CAccRPDetailDlg(CWnd* pReportPage);
    void Fill(const CString& strRecCode, int nBillType);
    const CString& Code() const { return m_strCode; }

protected:
    std::vector<Item> Items() const override;

private:
    CString m_strCode;
};

// The service record of a service receipt.
class CAccSerItemDetailDlg : public CAccPopupBase {
public:
    enum {
        IDD = 10032, IDC_CLOSE = 10068, IDC_FREE = 10104, IDC_CUST = 10082, IDC_SERVICE = 10084, IDC_PRICE = 10095,
        IDC_DISPRICE = 10096, IDC_DATE = 10093, IDC_TIMES = 10103, IDC_ADVISER = 10097, IDC_DOER = 10098,
        IDC_REMARK = 10106, IDC_GET = 10099, IDC_LATER = 10100, IDC_OWED = 10101,
    };
    explicit CAccSerItemDetailDlg(CWnd* pReportPage);
    void Fill(const CString& strRecCode);
    bool IsFree() const { return m_chkFree.GetCheck() != 0; }

protected:
    std::vector<Item> Items() const override;
    void OnCreated() override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    CVelCheckBox m_chkFree;
};

// The course card of a card-opening receipt.
class CAccNewCardDetailDlg : public CAccPopupBase {
public:
    enum {
        IDD = 10033, IDC_CLOSE = 10068, IDC_CUST = 10082, IDC_CARD = 10084, IDC_CONTENT = 10040, IDC_PRICE = 10095,
        IDC_DISPRICE = 10096, IDC_START = 10093, IDC_END = 10094, IDC_TOTAL = 10097, IDC_USED = 10098,
        IDC_GET = 10099, IDC_LATER = 10100, IDC_OWED = 10101,
    };
    explicit CAccNewCardDetailDlg(CWnd* pReportPage);
    void Fill(const CString& strRecCode);
    CString Content();

protected:
    std::vector<Item> Items() const override;
    void OnCreated() override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    CVelEdit m_editContent;
};
