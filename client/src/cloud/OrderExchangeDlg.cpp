/*
 * Sends one sales or purchase order to another shop of the same cloud account and can announce it
 * by text message. The window opens first and fetches the shop list from a timer; OnSend then
 * checks the entries, sends the order, sends the message if wanted, and stores the company data
 * for next time. Order type 7 is a sale, and other values are handled as a purchase, which also
 * needs the sender's name and address. m_bSent and the dialog result tell the outcome, and
 * failures before or during sending leave the window open for another try.
 */
#include "OrderExchangeDlg.h"

#include "CloudHost.h"
#include "CloudOrderExchange.h"
#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "HttpHelper.h"
#include "PluginMain.h"
#include "ProductBLL.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelSubClassWnd.h"

namespace {

const wchar_t kExchangeNoShop[] = L"没有其他可接收订单的店铺，请先在其他店铺登录同一个云账号！";

} // namespace

COrderExchangeDlg::COrderExchangeDlg(int nOrderType, CString strBillCode, CPluginMain* pMain, CWnd* pParent)
    : CDialog(IDD, pParent), m_nOrderType(nOrderType), m_strBillCode(strBillCode), m_pMain(pMain)
{
    MapCommand(IDC_SEND, &COrderExchangeDlg::OnSend);
    MapCommand(IDC_REFRESH, &COrderExchangeDlg::OnRefresh);
    MapCommand(IDC_SMS, &COrderExchangeDlg::OnSmsBox);
    MapCommand(IDC_CANCEL, &COrderExchangeDlg::OnCancelButton);
    // The close button belongs to the subclassed frame, which reports it by message; it is routed
    // to the same cancel path as the button.
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &COrderExchangeDlg::OnFrameClose);
}

DialogTemplate COrderExchangeDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 440, 250);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.caption = m_nOrderType == 7 ? L"销售订单云订单" : L"采购订单云订单";
    const DWORD edit = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    t.items = {
        {L"STATIC", L"接收方云账号：", IDC_LBL_ACCOUNT, CRect(10, 38, 110, 58), WS_VISIBLE},
        {L"STATIC", L"接收方店铺名：", IDC_LBL_SHOP, CRect(10, 68, 110, 88), WS_VISIBLE},
        {L"STATIC", L"我司名称：", IDC_LBL_COMPANY, CRect(10, 98, 110, 118), WS_VISIBLE},
        {L"STATIC", L"我司地址：", IDC_LBL_ADDRESS, CRect(10, 128, 110, 148), WS_VISIBLE},
        {L"EDIT", L"", IDC_COMPANY, CRect(110, 95, 410, 120), edit, WS_EX_CLIENTEDGE},
        {L"EDIT", L"", IDC_ADDRESS, CRect(110, 125, 410, 150), edit, WS_EX_CLIENTEDGE},
        {L"BUTTON", L"短信通知对方", IDC_SMS, CRect(10, 160, 110, 180), WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX},
        {L"EDIT", L"", IDC_PHONE, CRect(110, 157, 410, 182), edit, WS_EX_CLIENTEDGE},
        {L"BUTTON", L"发送(&S)", IDC_SEND, CRect(248, 200, 328, 230), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"取消(&C)", IDC_CANCEL, CRect(338, 200, 418, 230), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"刷新店铺列表", IDC_REFRESH, CRect(315, 65, 410, 90), WS_VISIBLE | WS_TABSTOP},
    };
    return t;
}

BOOL COrderExchangeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_nOrderType == 7 ? L"销售订单云订单" : L"采购订单云订单");
    m_lblAccount.SubclassDlgItem(IDC_LBL_ACCOUNT, this);
    m_lblShop.SubclassDlgItem(IDC_LBL_SHOP, this);
    m_lblCompany.SubclassDlgItem(IDC_LBL_COMPANY, this);
    m_lblAddress.SubclassDlgItem(IDC_LBL_ADDRESS, this);
    m_edCompany.SubclassDlgItem(IDC_COMPANY, this);
    m_edAddress.SubclassDlgItem(IDC_ADDRESS, this);
    m_edPhone.SubclassDlgItem(IDC_PHONE, this);
    m_chkSms.SubclassDlgItem(IDC_SMS, this);
    m_btnSend.SubclassDlgItem(IDC_SEND, this);
    m_btnCancel.SubclassDlgItem(IDC_CANCEL, this);
    m_btnRefresh.SubclassDlgItem(IDC_REFRESH, this);
    for (CVelEdit* e : {&m_edCompany, &m_edAddress, &m_edPhone})
        e->SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    // EM_LIMITTEXT bounds what the user types or pastes; text set by the program, as in
    // FillCompany, is not cut.
    m_edCompany.SendMessage(EM_LIMITTEXT, 100);
    m_edAddress.SendMessage(EM_LIMITTEXT, 200);
    m_edPhone.SetTips(L"对方手机号");

    // Orders go to shops of the same account: the account is fixed.
    m_selAccount.Create(this, IDC_ACCOUNT, 9, 1);
    m_selShop.Create(this, IDC_SHOP, 9, 1);
    // Without a main window the account stays empty, and OnSend then stops at its first check.
    m_selAccount.SetWindowTextW(m_pMain ? m_pMain->m_strCloudUser : CString());
    m_selAccount.SetEditEnable(0);
    m_selAccount.SetDrawDropDownBtn(0);
    m_selShop.SetListSize(200, 150);

    // Earlier size messages were ignored because the controls were not yet there, so the layout is
    // done once here.
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    // A sales order hides the company fields; they still exist and are read by OnSend, but their
    // contents are not sent.
    const bool purchase = m_nOrderType != 7;
    for (UINT id : {IDC_LBL_COMPANY, IDC_LBL_ADDRESS, IDC_COMPANY, IDC_ADDRESS})
        GetDlgItem(id)->ShowWindow(purchase ? SW_SHOW : SW_HIDE);

    m_btnSend.SetRedBtn(1);
    const bool sms = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDERSMS", L"0") == L"1";
    m_chkSms.SetCheck(sms ? 1 : 0);
    m_edPhone.ShowWindow(sms ? SW_SHOW : SW_HIDE);
    // The shop request holds up the user-interface thread, so it is put off for a second to let
    // the window appear first.
    SetTimer(TIMER_SHOPS, 1000, nullptr);
    if (purchase) FillCompany();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    CenterWindow();
    return TRUE;
}

void COrderExchangeDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The template's controls and the two selection boxes come into being at different moments, so
    // one of each is tested before anything is moved.
    if (nType == SIZE_MINIMIZED || !m_btnSend.m_hWnd || !m_selShop.m_hWnd) return;
    m_lblAccount.MoveWindow(10, 38, 100, 20);
    m_selAccount.MoveWindow(110, 35, 200, 25);
    m_lblShop.MoveWindow(10, 68, 100, 20);
    m_selShop.MoveWindow(110, 65, 200, 25);
    m_btnRefresh.MoveWindow(315, 65, 95, 25);
    m_lblCompany.MoveWindow(10, 98, 100, 20);
    m_edCompany.MoveWindow(110, 95, 300, 25);
    m_lblAddress.MoveWindow(10, 128, 100, 20);
    m_edAddress.MoveWindow(110, 125, 300, 25);
    m_chkSms.MoveWindow(10, 160, 100, 20);
    m_edPhone.MoveWindow(110, 157, 300, 25);
    // Both buttons keep their distance from the lower right corner: with a client area of 440 by
    // 250 the send button lies at 248, 200, as in the template.
    m_btnSend.MoveWindow(cx - 192, cy - 50, 80, 30);
    m_btnCancel.MoveWindow(cx - 102, cy - 50, 80, 30);
}

// Fills the company fields from the saved settings, or from the current account's row when no name
// was saved yet.
void COrderExchangeDlg::FillCompany()
{
    // The default "-9999" tells a missing setting from one that was saved empty; only a missing
    // one leads to the database.
    CString name = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDER_MYCOMPNAME", L"-9999");
    if (name == L"-9999") {
        // Account "A1" with shop "S2" gives "A1[S2]".
        name.Format(L"%s[%s]", m_pMain ? m_pMain->m_strCloudUser.GetString() : L"",
                    m_pMain ? m_pMain->m_strMobShopName.GetString() : L"");
        try {
            CppSQLite3Query row = CDBAdapter::GetInstance()->ExecQuery(
                L" SELECT CompanyName,Contactor,Tel ,Address FROM T_CloudUser  WHERE IsCurrent=1;");
            if (!row.eof()) {
                // The address goes through the settings because the last line of this method reads
                // it from there. Without an account row nothing is saved, so the next opening
                // tries again.
                CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDER_ADDRESS", row.getStringField(L"Address"));
                CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDER_MYCOMPNAME", name);
            }
        } catch (const CppSQLite3Exception&) {
            // Without the account row the fields start with the name only.
        }
    }
    m_edCompany.SetWindowTextW(name);
    m_edAddress.SetWindowTextW(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDER_ADDRESS", L""));
}

// Returns whether any row was left to choose from, since even a filled reply can yield none.
bool COrderExchangeDlg::FillShopList(const CString& strList, const CString& strOwnShop)
{
    CStringArray rows;
    for (const CString& r : vel::cloud::OrderShopRows(strList, strOwnShop)) rows.Add(r);
    m_selShop.SetListData(rows);
    return rows.GetSize() > 0;
}

// Shared by the timer and the refresh button. With bTell false a failed request passes without a
// word; with true the user is told either way.
void COrderExchangeDlg::LoadShopList(bool bTell)
{
    // Stays false both for an empty reply and for one without a usable shop. The inner block ends
    // the wait cursor before the tip is shown.
    bool filled = false;
    {
        vel::cloud::WaitCursor wait;
        CProductBLL bll;
        const CString list = bll.RefreshShopList(m_pMain ? m_pMain->m_strCloudUser : CString());
        if (!list.IsEmpty()) filled = FillShopList(list, m_pMain ? m_pMain->m_strMobShopName : CString());
    }
    if (!bTell) return;
    // After a failed refresh the old rows and the chosen name are cleared, so that OnSend cannot
    // use a shop from the earlier list.
    if (!filled) {
        CStringArray none;
        m_selShop.SetListData(none);
        m_selShop.SetWindowTextW(L"");
    }
    // The tip is placed in client coordinates, so the box's screen rectangle is converted first.
    CRect rc;
    m_selShop.GetWindowRect(&rc);
    ScreenToClient(&rc);
    ShowPopupTips(filled ? L"店铺列表刷新成功！" : kExchangeNoShop, this, rc.left + 10, rc.top + 2,
                  ARROW_BOTTOM_CENTER, L"", 2000);
}

void COrderExchangeDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_SHOPS) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // Ended before the request, so that the list is fetched once and not every second.
    KillTimer(TIMER_SHOPS);
    LoadShopList(false);
}

void COrderExchangeDlg::OnRefresh() { LoadShopList(true); }

// The choice is saved at once and survives a cancelled window. The phone edit is only hidden, so
// its number is back when the box is ticked again.
void COrderExchangeDlg::OnSmsBox()
{
    const bool on = m_chkSms.GetCheck() != 0;
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDERSMS", on ? L"1" : L"0");
    m_edPhone.ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void COrderExchangeDlg::Say(const wchar_t* text) { ShowMessageBox(text, 96, 0, this); }

// Checks run from cheap to costly, and each failed one returns with the window still open.
void COrderExchangeDlg::OnSend()
{
    CString toAccount, toShop;
    m_selAccount.GetWindowTextW(toAccount);
    m_selShop.GetWindowTextW(toShop);
    // The hint shown in an empty phone edit is no number.
    CString phone = m_edPhone.GetWindowStr();
    // Cleaning comes before the tests for empty, so an entry of which nothing remains is refused.
    CUtil::GetSafeTel(phone);
    CUtil::GetSafeString(toAccount);
    CUtil::GetSafeString(toShop);
    if (toAccount.IsEmpty() || toShop.IsEmpty()) {
        Say(L"请选择接收的店铺名称！");
        return;
    }
    const bool sms = m_chkSms.GetCheck() != 0;
    if (sms && phone.IsEmpty()) {
        Say(L"请输入对方接收短信的手机号！");
        return;
    }
    vel::cloud::CloudShop from;
    if (m_pMain) from = {m_pMain->m_strCloudUser, m_pMain->m_strCloudPsw, m_pMain->m_strMobShopName};
    // The question appears only if this bill was already sent from this shop to the same receiver.
    // Any answer but 1 returns to the window, where another shop can be chosen.
    if (CVelDataCommon::IsCloudOrderSent(from.account, from.shop, toAccount, toShop, m_strBillCode) &&
        ShowMessageBox(L"该订单已经发送过了，是否要再发一次？", 32, 4, this) != 1)
        return;

    CString company, address;
    m_edCompany.GetWindowText(company);
    m_edAddress.GetWindowText(address);
    CUtil::GetSafeString(company);
    CUtil::GetSafeString(address);
    // The cleaned texts are written back so that the user sees what will be sent.
    m_edCompany.SetWindowTextW(company);
    m_edAddress.SetWindowTextW(address);
    if (m_nOrderType != 7) {
        if (company.IsEmpty()) {
            Say(L"我司名称不能为空，请填写，以便对方收到订单后处理！");
            m_edCompany.SetFocus();
            return;
        }
        if (address.IsEmpty()) {
            Say(L"我司收货地址不能为空，请填写，以便对方收到订单后处理！");
            m_edAddress.SetFocus();
            return;
        }
    }
    CString reply;
    // For a sales order the company fields are hidden, so empty texts are passed instead of
    // contents the user never saw.
    const vel::cloud::SendResult result =
        vel::cloud::SendCloudOrder(from, m_nOrderType, m_strBillCode, toAccount, toShop,
                                   m_nOrderType == 7 ? CString() : company, m_nOrderType == 7 ? CString() : address,
                                   reply);
    if (result == vel::cloud::SendResult::NoFile) {
        Say(L"云订单发送失败，请联系Brenmora客服！");
        return;
    }
    if (result == vel::cloud::SendResult::UploadFailed) {
        Say(L"云订单发出失败！");
        return;
    }
    // Set before the text message goes out: the order has been sent by now, and a failed message
    // does not undo that.
    m_bSent = 1;
    if (sms) {
        CString text;
        text.Format(L"您有来自%s-%s的新订单，请在Brenmora云订单签收", from.account.GetString(), from.shop.GetString());
        // The answer "0" counts as success; any other is reported as a failed message for an order
        // that did go out.
        const CString answer = CHttpHelper::SendSMS(from.account, phone, text, 1);
        Say(answer == L"0" ? L"订单及短信通知已发出，请留意对方签收情况！"
                           : L"订单已发出，请留意对方签收情况！短信通知发送失败");
    } else {
        Say(L"订单已发出，请留意对方签收情况！");
    }
    // Saved only after a successful send, so changes in an abandoned window are not remembered.
    // FillCompany offers these values next time.
    if (m_nOrderType != 7) {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDER_MYCOMPNAME", company);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDER_ADDRESS", address);
    }
    EndDialog(IDOK);
}

// Shared by the button, the frame's close message and OnCancel, so that each way out resets
// m_bSent and returns IDCANCEL.
void COrderExchangeDlg::OnCancelButton()
{
    m_bSent = 0;
    EndDialog(IDCANCEL);
}

void COrderExchangeDlg::OnCancel() { OnCancelButton(); }

LRESULT COrderExchangeDlg::OnFrameClose(WPARAM, LPARAM)
{
    OnCancelButton();
    return 0;
}

// Catches Enter and Esc before the dialog's own key handling can turn them into a default button
// press or a cancel, which would lose or send an order by accident. Other keys pass through
// unchanged.
BOOL COrderExchangeDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        // A shop list dropped down takes its keys; otherwise neither key
        // closes the window.
        for (CVelSelectWnd* sel : {&m_selAccount, &m_selShop})
            if (sel->IsListShown() && (pMsg->hwnd == sel->GetEdit().m_hWnd || pMsg->hwnd == sel->m_hWnd))
                return CDialog::PreTranslateMessage(pMsg);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}
