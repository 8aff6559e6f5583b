// "优惠券": the touch payment dialog's coupon entry. Coupon numbers typed or
// scanned become rows with their amounts; closing it tells the payment dialog
// the total (message 3030), which lowers the amount due.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "GdiObject.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelItemWnd.h"
#include "VelListCtrl.h"
#include "pos/PosLabel.h"

#include <vector>

namespace vel::touchpos {
struct TouchCouponRow;
}

class CSaleTouchSCCoupon : public CDialog {
public:
    enum {
        IDD = 2099, IDC_LIST = 4292, IDC_NOCAP = 2119, IDC_COUPONNO = 4291, IDC_IMPORT = 4296, IDC_SUMCAP = 2168,
        IDC_SUM = 2169, IDC_KEYPAD = 15001,
        // To the parent: the total may have changed.
        WM_COUPON_CHANGED = 3030,
        // From outside: report the total to the parent.
        WM_COUPON_REPORT = 1556,
        // From the list: a link cell was clicked (wParam row, lParam column).
        WM_LIST_LINK = 4078
    };
    CSaleTouchSCCoupon();
    ~CSaleTouchSCCoupon() override;

    // Created hidden, as a pop-up owned by the payment dialog.
    BOOL Create(CWnd* pParent);
    // The total, "%.02lf".
    CString GetCouponAmount() const;
    double GetCouponTotal() const { return m_dTotal; }
    std::vector<vel::touchpos::TouchCouponRow> GetCouponRows() const;
    int GetRowCount() const;

    // The handlers, public for the touch screen's keys and for tests.
    void OnAdd();
    void OnDeleteRow(int nRow);
    void OnImport();
    void OnClose() override;
    CVelEdit& CouponNoEdit() { return m_couponNo; }
    CVelListCtrl& List() { return m_list; }
    CVelVKeyWordCtrl& KeyPad() { return m_keypad; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnPaint() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override { OnAdd(); }
    void OnCancel() override {}

private:
    void Layout();
    void Recount();
    void Tip(const wchar_t* text);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnReport(WPARAM wParam, LPARAM lParam);

    double m_dTotal = 0;
    bool m_ready = false;
    CFont m_font12, m_font24;
    CVelListCtrl m_list;
    CVelEdit m_couponNo;
    vel::pos::CPosLabel m_noCap, m_sumCap, m_sum;
    CVelBtn m_add, m_close, m_import;
    CVelVKeyWordCtrl m_keypad;
};
