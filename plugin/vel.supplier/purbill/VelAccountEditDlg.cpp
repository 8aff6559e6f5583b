#include "VelAccountEditDlg.h"

#include "CustomerBLL.h"
#include "SupplierBll.h"
#include "Util.h"
#include "VelSubClassWnd.h"

CVelAccountEditDlg::CVelAccountEditDlg(CWnd* pMainWnd)
    : CAccountSplitDlg(IDD, {L"多账户付款", L"付款金额", true}), m_pMainWnd(pMainWnd)
{
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CVelAccountEditDlg::OnFrameClose);
}

void CVelAccountEditDlg::LoadAccounts(const CString& strBillID, double dAmount)
{
    // One currency's accounts: 人民币 unless the shop keeps several.
    const CString currency =
        CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") != L"1" ? CString(L"人民币") : m_strCurName;
    const bool newBill = strBillID.IsEmpty() || strBillID == L"0";
    CCustomerBLL accounts;
    FillAccountRows(accounts.GetAccountList(currency), newBill, dAmount);
    if (std::wcstol(strBillID.GetString(), nullptr, 10) > 0) {
        CSupplierBll bll;
        const Json::Value paid = bll.GetPurBillAccounts(strBillID);
        if (paid.isArray())
            for (int i = 0; i < m_list.GetItemCount(); ++i)
                for (const Json::Value& p : paid)
                    if (m_list.GetItemText(i, 1) == JsonText(p["AccName"])) {
                        m_list.SetItemText(i, 2, Money(AmountOf(JsonText(p["RecAmount"]))));
                        break;
                    }
    }
    UpdateTotal();
}

void CVelAccountEditDlg::OnConfirm()
{
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(MSG_USAGE, reinterpret_cast<WPARAM>(L"020314"), 0);
    if (!TotalMatchesOrSay()) return;
    SendSummary(m_pResultWnd);
    HideEditor();
    ShowWindow(SW_HIDE);
}

void CVelAccountEditDlg::OnCancelSplit()
{
    if (!SameCents(AmountOf(m_strTotal), AmountOf(m_strAmount))) {
        CSupplierBll bll;
        const CString def = bll.GetSupplierAccount(L"");
        int defRow = 0;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            if (m_list.GetItemText(i, 1) == def) defRow = i;
        for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.SetItemText(i, 2, i == defRow ? m_strAmount : CString(L"0.00"));
        UpdateTotal();
        // The owner shows the summary of the split it will save: a summary
        // confirmed earlier no longer describes the reset one.
        SendSummary(m_pResultWnd);
    }
    HideEditor();
    ShowWindow(SW_HIDE);
}

// The frame's close button is 取消; the frame must not end this pop-up,
// which lives as long as its bill editor.
LRESULT CVelAccountEditDlg::OnFrameClose(WPARAM, LPARAM)
{
    OnCancelSplit();
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, 1);
    return 1;
}

void CVelAccountEditDlg::OnNewAccount()
{
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(MSG_OPEN_FUNC, 500, reinterpret_cast<LPARAM>(L"FXJZH01"));
    ShowWindow(SW_HIDE);
}
