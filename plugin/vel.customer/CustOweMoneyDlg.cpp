/*
 * Lists the customers with a debt and sends each ticked one a statement. FillOweList writes the
 * query result into list rows, and those rows then serve as the data source: the link handler and
 * the batch loop read name, phone, QQ and amount back from the cells. A single row goes through
 * OpenSender to an editable dialog, while the batch calls SendStatement directly with no editing.
 * Both ways need the cloud account that OnInitDialog stores, but previewing a statement does not.
 */
#include "CustOweMoneyDlg.h"
#include "CustPluginDlg.h"

#include "CustOweMoneySendBillDlg.h"
#include "HttpHelper.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelServerUrlEx.h"
#include "VelSubClassWnd.h"

namespace {

// The width is a percentage of the dialog's client width, applied in LayoutControls.
struct CustOweMoneyDlgCol {
    const wchar_t* header;
    int fmt;
    int width;
};
// The order must match the COL_ constants and the literal columns 7, 8 and 9 used for the links.
// Columns 8 and 10 have width 0, so the second preview link and the customer code are present in
// each row but not visible.
const CustOweMoneyDlgCol kCustOweMoneyDlgCols[11] = {
    {L"行号", LVCFMT_CENTER, 5}, {L"选择", LVCFMT_CENTER, 5},    {L"客户名称", LVCFMT_LEFT, 19},
    {L"客户电话", LVCFMT_LEFT, 16}, {L"客户QQ", LVCFMT_LEFT, 12}, {L"当前欠款", LVCFMT_RIGHT, 10},
    {L"状态", LVCFMT_CENTER, 10},  {L"操作", LVCFMT_CENTER, 8},  {L"操作", LVCFMT_CENTER, 0},
    {L"操作", LVCFMT_CENTER, 8},  {L"客户编码", LVCFMT_LEFT, 0},
};
const wchar_t* const kNoCloud = L"请先注册或登录Brenmora云帐号！";

} // namespace

CCustOweMoneyDlg::CCustOweMoneyDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_FIND, &CCustOweMoneyDlg::FillOweList);
    MapCommand(IDC_ALL, &CCustOweMoneyDlg::OnSelectAll);
    MapCommand(IDC_BATCH, &CCustOweMoneyDlg::OnBatchSend);
    MapCommand(IDC_CLOSE, &CCustOweMoneyDlg::OnClose2);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCustOweMoneyDlg::OnListLink);
}

CCustOweMoneyDlg::~CCustOweMoneyDlg() = default;

// The list is missing here because OnInitDialog creates it. The bottom row and the list are placed
// again by LayoutControls, so a lasting change of their position belongs there.
DialogTemplate CCustOweMoneyDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 860, 540);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"客户：", 2082, CRect(12, 44, 56, 64), vis});
    t.items.push_back({L"EDIT", L"", IDC_SEARCH, CRect(58, 40, 260, 66), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"查询", IDC_FIND, CRect(268, 39, 328, 67), vis | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"全选", IDC_ALL, CRect(12, 500, 80, 524), vis | BS_AUTOCHECKBOX});
    t.items.push_back({L"BUTTON", L"批量发送", IDC_BATCH, CRect(640, 496, 740, 528), vis | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"关闭", IDC_CLOSE, CRect(750, 496, 850, 528), vis | BS_OWNERDRAW});
    return t;
}

BOOL CCustOweMoneyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"zize");
    m_label.SubclassDlgItem(2082, this);
    m_search.SubclassDlgItem(IDC_SEARCH, this);
    m_btnFind.SubclassDlgItem(IDC_FIND, this);
    m_all.SubclassDlgItem(IDC_ALL, this);
    m_btnBatch.SubclassDlgItem(IDC_BATCH, this);
    m_btnBatch.SetRedBtn(1);
    m_btnClose.SubclassDlgItem(IDC_CLOSE, this);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(12, 76, 848, 488), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(32);
    for (int i = 0; i < 11; ++i) m_list.InsertColumn(i, kCustOweMoneyDlgCols[i].header, kCustOweMoneyDlgCols[i].fmt, 0);
    // Read once while the dialog opens. An empty user name makes sending stop with a tip.
    m_bll.GetCurCloudUser(m_strCloudUser, m_strCloudPsw);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    LayoutControls();
    // The first fill waits for a timer, so the query starts only after OnInitDialog has returned
    // and the window can appear first.
    SetTimer(1, 100, nullptr);
    return TRUE;
}

void CCustOweMoneyDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != 1) return CDialog::OnTimer(nIDEvent);
    // Makes the timer fire once; otherwise the list would be refilled every 100 ms and lose its
    // ticks.
    KillTimer(1);
    FillOweList();
}

void CCustOweMoneyDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive before the list exists, and a minimized window has no useful client
    // area to lay out.
    if (m_list.IsWindow() && nType != SIZE_MINIMIZED) LayoutControls();
}

// At a client area of 860 by 540 the list becomes 836 by 412, the button row starts at y 496, and
// the name column gets 860 * 19 / 100 = 163 pixels.
void CCustOweMoneyDlg::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    m_list.MoveWindow(12, 76, rc.Width() - 24, std::max(0, rc.Height() - 76 - 52));
    const int y = rc.Height() - 44;
    m_all.MoveWindow(12, y + 4, 70, 24);
    m_btnBatch.MoveWindow(rc.Width() - 220, y, 100, 32);
    m_btnClose.MoveWindow(rc.Width() - 112, y, 100, 32);
    for (int i = 0; i < 11; ++i) m_list.SetColumnWidth(i, rc.Width() * kCustOweMoneyDlgCols[i].width / 100);
}

// Rebuilds the whole list from the search text, so earlier ticks and sent marks are gone
// afterwards. If the database throws midway, the rows read so far stay.
void CCustOweMoneyDlg::FillOweList()
{
    CWaitCursorScope wait;
    m_list.DeleteAllItems();
    CString text = m_search.GetWindowStr();
    text = CUtil::GetSafeString(text);
    try {
        CppSQLite3Query q = m_bll.GetOwingCustomers(text);
        if (q.numFields() == 0) return;
        for (int row = 0; !q.eof(); q.nextRow(), ++row) {
            CString no, owe;
            no.Format(L"%d", row + 1);
            // This two-decimal text, such as 12.50 for 12.5, is also the amount that later goes
            // into the messages, since the senders read the cell and not the database.
            owe.Format(L"%.02lf", q.getFloatField(L"OweAmount"));
            m_list.InsertItem(row, no);
            m_list.SetItemCheckBox(row, COL_CHECK, L"");
            m_list.SetCheckbox(row, COL_CHECK, 0);
            m_list.SetItemText(row, COL_NAME, q.getStringField(L"CustName", L""));
            m_list.SetItemText(row, COL_TEL, q.getStringField(L"Tel", L""));
            m_list.SetItemText(row, COL_QQ, q.getStringField(L"QQ", L""));
            m_list.SetItemText(row, COL_OWE, owe);
            m_list.SetItemText(row, COL_STATE, L"");
            m_list.SetLinkItemText(row, 7, L"预览对账单", 1);
            m_list.SetLinkItemText(row, 8, L"电脑预览", 1);
            m_list.SetLinkItemText(row, 9, L"发送", 1);
            m_list.SetItemText(row, COL_CODE, q.getStringField(L"CustCode", L""));
        }
    } catch (CppSQLite3Exception&) {
    }
}

void CCustOweMoneyDlg::OnSelectAll()
{
    // An auto check box has already switched when its click is reported, so GetCheck gives the new
    // state to copy to the rows.
    const int state = m_all.GetCheck() ? 1 : 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.SetCheckbox(i, COL_CHECK, state);
    m_list.Invalidate();
}

void CCustOweMoneyDlg::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

CString CCustOweMoneyDlg::EmailOf(const CString& qq) { return qq.IsEmpty() ? CString() : qq + L"@qq.com"; }

LRESULT CCustOweMoneyDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    // A click can report a row outside the list, for which there are no cells to read.
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    const CString name = m_list.GetItemText(row, COL_NAME), tel = m_list.GetItemText(row, COL_TEL),
                  qq = m_list.GetItemText(row, COL_QQ), owe = m_list.GetItemText(row, COL_OWE);
    if (col == 7 || col == 8) {
        OpenStatement(name);
    } else if (col == 9) {
        if (m_strCloudUser.IsEmpty()) {
            Tip(kNoCloud);
            return 0;
        }
        // This is a hint and not a stop. The sender dialog looks up addresses itself when both are
        // empty, and the user can type them there.
        if (tel.IsEmpty() && qq.IsEmpty()) Tip(L"客户联系方式为空，请完善客户资料！");
        OpenSender(name, tel, EmailOf(qq), owe);
    }
    return 0;
}

// Returns the path even when no page was opened, so a caller must not take a non-empty result as
// proof that the file exists.
CString CCustOweMoneyDlg::OpenStatement(const CString& strName)
{
    const CString path = m_bll.MakeStatementHtml(strName);
    if (!path.IsEmpty() && CUtil::FileIsExist(path)) CHttpHelper::OpenUrl(path);
    return path;
}

void CCustOweMoneyDlg::OpenSender(const CString& strName, const CString& strPhones, const CString& strEmails,
                                  const CString& strOwe)
{
    if (m_strCloudUser.IsEmpty() || strName.IsEmpty()) return;
    // The fields have to be filled before RunSender, because the dialog's OnInitDialog copies them
    // into its controls.
    CCustOweMoneySendBillDlg dlg(this);
    dlg.m_strCloudUser = m_strCloudUser;
    dlg.m_strCloudPsw = m_strCloudPsw;
    dlg.m_strCustName = strName;
    dlg.m_strPhones = strPhones;
    dlg.m_strEmails = strEmails;
    dlg.m_strOwe = strOwe;
    RunSender(dlg);
}

void CCustOweMoneyDlg::RunSender(CCustOweMoneySendBillDlg& dlg) { dlg.DoModal(); }

// Works through the ticked rows one after another, and a failure does not stop the rest. One
// failed row is enough for the message box to replace the completion tip, so rows that did go out
// are recognised by their state cell.
void CCustOweMoneyDlg::OnBatchSend()
{
    if (m_strCloudUser.IsEmpty()) {
        Tip(kNoCloud);
        return;
    }
    int ticked = 0;
    CString failures;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (m_list.GetCheckbox(row, COL_CHECK) != 1) continue;
        ++ticked;
        CString error;
        const CString name = m_list.GetItemText(row, COL_NAME);
        if (SendStatement(name, m_list.GetItemText(row, COL_TEL), EmailOf(m_list.GetItemText(row, COL_QQ)),
                          m_list.GetItemText(row, COL_OWE), error)) {
            m_list.SetItemText(row, COL_STATE, L"已发送");
        } else {
            // Every failed row is reported, wherever it stands in the list.
            failures += name + L"：" + error + L"\r\n";
        }
    }
    if (!failures.IsEmpty()) {
        m_strLastMessage = failures + L"\r\n......";
        ShowMessageBox(m_strLastMessage, 96, 0, nullptr);
    } else if (ticked == 0) {
        Tip(L"请选择要发送对账单的客户！");
    } else {
        Tip(L"批量发送完成！");
    }
}

// Returns 1 on success, or 0 with the reason in strError. The upload comes first because its reply
// holds the key for the link in the text message.
int CCustOweMoneyDlg::SendStatement(CString strName, CString strPhones, CString strEmails, CString strOwe,
                                    CString& strError)
{
    if (strPhones.IsEmpty() && strEmails.IsEmpty()) {
        strError = L"客户联系方式为空！";
        return 0;
    }
    const CString path = m_bll.MakeStatementHtml(strName);
    // Commas must be converted too, since the separator wanted here is a semicolon: "a,b/c"
    // becomes "a;b;c".
    strEmails = JoinSeparators(strEmails, L";", true);
    strPhones = CleanPhoneList(strPhones);
    const CString sign = m_bll.GetSMSSign();
    const CString mailText = m_bll.MakeDebtMessageText(strName, strOwe, sign, 1, L"zize");
    const CString smsText = m_bll.MakeDebtMessageText(strName, strOwe, sign, 0, L"zize");
    CString reply;
    // Runs even when there is no mail address, as a customer with only a phone still needs the
    // uploaded page.
    if (!CHttpHelper::SendBill(m_strCloudUser, strEmails, mailText, path, L"zize", reply)) {
        strError = L"对账单发送失败，请稍后重试！";
        return 0;
    }
    CString key;
    CStringArray parts;
    // The key is the second field of the reply, so "x|abc" gives "abc". A reply with fewer than
    // two fields leaves it empty, and then no text message is sent.
    if (CUtil::splitString(reply, '|', parts) >= 2) key = parts[1];
    if (!strPhones.IsEmpty() && !key.IsEmpty()) {
        CString message;
        message.Format(L"%s详情请点击：%s/c/%s 【%s】", smsText.GetString(), CVelServerUrlEx::m_BRM_HOME_PAGE.GetString(),
                       key.GetString(), sign.GetString());
        // The text "0" is the success reply; any other reply counts as a failure, although the
        // page has been uploaded by then.
        if (CHttpHelper::SendSMS(m_strCloudUser, strPhones, message, 1) == L"0") {
            strError.Empty();
            return 1;
        }
        strError = L"短信发送失败，请稍后重试！";
        return 0;
    }
    return 1;
}
