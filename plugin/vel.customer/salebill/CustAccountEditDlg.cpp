/*
 * Fills the account rows for a sale bill's received amount and passes the finished split to the
 * sale-bill window. FillAccounts must run first, because confirming and cancelling both work on
 * its rows and total. Confirming, cancelling and opening a new account hide the pop-up instead of
 * destroying it, so it can be filled again.
 */
#include "CustAccountEditDlg.h"

#include "BillLineModel.h"
#include "Util.h"

using vel::saleentry::Num;

CCustAccountEditDlg::CCustAccountEditDlg(CWnd* pSaleBillWnd)
    : CAccountSplitDlg(IDD, {L"多账户收款", L"收款金额", false}), m_pSaleBillWnd(pSaleBillWnd)
{
}

double CCustAccountEditDlg::AmountOf(const CString& text) const { return Num(text); }

CString CCustAccountEditDlg::TotalText(double dSum) const { return CUtil::GetFormatString(dSum, 2, 0); }

bool CCustAccountEditDlg::TotalDiffers() const { return Num(m_strTotal) != Num(m_strAmount); }

void CCustAccountEditDlg::FillAccounts(const CString& strSaleID, double dAmount)
{
    // Unless MULTICURRENCY is "1", only the 人民币 filter is used, whatever m_strCurName holds.
    const CString filter =
        CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") != L"1" ? CString(L"人民币") : m_strCurName;
    const bool newBill = strSaleID.IsEmpty() || strSaleID == L"0";
    FillAccountRows(m_bll.GetAccountList(filter), newBill, dAmount);
    // For a stored bill the saved amounts overwrite the rows just filled. Matching is by account
    // name in column 1, so a saved account missing from the list is skipped.
    if (std::wcstol(strSaleID.GetString(), nullptr, 10) >= 1) {
        const Json::Value got = m_bll.GetSaleBillAccountList(strSaleID);
        if (got.isArray())
            for (const Json::Value& g : got)
                for (int i = 0; i < m_list.GetItemCount(); ++i)
                    if (m_list.GetItemText(i, 1) == JsonText(g["AccName"]))
                        m_list.SetItemText(i, 2, Money(Num(JsonText(g["RecAmount"]))));
    }
    UpdateTotal();
}

void CCustAccountEditDlg::OnConfirm()
{
    // Sent before the total is checked, so a refused confirmation reports it too.
    if (HWND main = CUtil::GetVelMainDlgHwnd()) ::SendMessage(main, MSG_USAGE, reinterpret_cast<WPARAM>(L"010313"), 0);
    if (!TotalMatchesOrSay()) return;
    SendSummary(m_pSaleBillWnd);
    m_amount.ShowWindow(SW_HIDE);
    ShowWindow(SW_HIDE);
}

void CCustAccountEditDlg::OnCancelSplit()
{
    // A split that adds up is kept. Otherwise the default account's row takes the full amount and
    // the others 0.00.
    if (!SameCents(Num(m_strTotal), Num(m_strAmount))) {
        const CString def = m_bll.GetDefaultAccountName();
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            m_list.SetItemText(i, 2, m_list.GetItemText(i, 1) == def ? m_strAmount : CString(L"0.00"));
        UpdateTotal();
    }
    HideEditor();
    ShowWindow(SW_HIDE);
}

void CCustAccountEditDlg::OnNewAccount()
{
    if (HWND main = CUtil::GetVelMainDlgHwnd())
        ::SendMessage(main, MSG_OPEN_FUNC, 500, reinterpret_cast<LPARAM>(L"FXJZH01"));
    ShowWindow(SW_HIDE);
}
