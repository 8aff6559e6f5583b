#include "SaleTouchSCPosRec.h"

#include "SaleTouchSCCoupon.h"

#include <cmath>

namespace vel::touchpos {

double TouchWipeZero(double dAmount, const CString& strRule, bool* pApplied)
{
    // The tenfold amount is cleaned of binary noise first (12.3 x 10 is
    // 123.00000000000001), so "up" does not add a tenth to a round amount.
    const double tenfold = std::round(dAmount * 10.0 * 1e6) / 1e6;
    double rounded = 0;
    if (strRule == L"0")
        rounded = std::floor(tenfold + 0.5);
    else if (strRule == L"1")
        rounded = std::ceil(tenfold);
    else if (strRule == L"2")
        rounded = std::floor(tenfold);
    else {
        if (pApplied) *pApplied = false;
        return dAmount;
    }
    if (pApplied) *pApplied = true;
    return rounded / 10.0;
}

double TouchAmountDue(double dBill, double dCoupon, double dScoreMoney, bool bWipeZero, const CString& strWipeRule)
{
    double due = dBill - dCoupon - dScoreMoney;
    if (due < 0) due = 0;
    return bWipeZero ? TouchWipeZero(due, strWipeRule) : due;
}

} // namespace vel::touchpos

CSaleTouchSCPosRec::CSaleTouchSCPosRec(CWnd* pParent) : CDialog(IDD, pParent) {}

CSaleTouchSCPosRec::~CSaleTouchSCPosRec() = default;

DialogTemplate CSaleTouchSCPosRec::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"结账";
    t.rect = CRect(0, 0, 640, 420);
    t.inPixels = true;
    return t;
}

BOOL CSaleTouchSCPosRec::OnInitDialog() { return CDialog::OnInitDialog(); }
BOOL CSaleTouchSCPosRec::PreTranslateMessage(MSG* pMsg) { return CDialog::PreTranslateMessage(pMsg); }
BOOL CSaleTouchSCPosRec::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}
void CSaleTouchSCPosRec::OnPaint() { CDialog::OnPaint(); }
void CSaleTouchSCPosRec::OnClickedCoupon() {}
void CSaleTouchSCPosRec::OnBnClickedButtonWipezero() {}
void CSaleTouchSCPosRec::OnUseScore() {}
void CSaleTouchSCPosRec::OnReadCard() {}
void CSaleTouchSCPosRec::OnOK() { EndDialog(IDOK); }
int CSaleTouchSCPosRec::GetWebVipCard() { return 1; }
