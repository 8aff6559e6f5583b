/*
 * Lets the cashier pick or type a held bill and either return its code or delete it. FillList
 * builds readable labels and keeps m_codeOfLabel in step with them; ChosenCode uses that map to
 * turn the shown text back into a code. Choosing and cancelling both end the dialog with IDCANCEL,
 * so the caller has to read m_strBillCode, where empty means no choice. Opening the list and the
 * notice for an empty list run from one-shot timers.
 */
#include "CustSalePBTempListDlg.h"

#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <cwchar>

CCustSalePBTempListDlg::CCustSalePBTempListDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_OK, &CCustSalePBTempListDlg::OnChoose);
    MapCommand(IDC_DELETE, &CCustSalePBTempListDlg::OnDeleteBill);
    MapCommand(IDC_CANCEL, &CCustSalePBTempListDlg::OnCancelChoice);
}

DialogTemplate CCustSalePBTempListDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"选择需要恢复的挂起单";
    t.rect = CRect(0, 0, 380, 150);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"请选择：", IDC_LABEL, CRect(15, 50, 65, 66), vis});
    t.items.push_back({L"BUTTON", L"确定(&S)", IDC_OK, CRect(0, 0, 60, 23), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"删除(&D)", IDC_DELETE, CRect(0, 0, 60, 23), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"取消(&C)", IDC_CANCEL, CRect(0, 0, 60, 23), vis | WS_TABSTOP});
    return t;
}

BOOL CCustSalePBTempListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"选择需要恢复的挂起单");
    m_label.SubclassDlgItem(IDC_LABEL, this);
    m_ok.SubclassDlgItem(IDC_OK, this);
    m_delete.SubclassDlgItem(IDC_DELETE, this);
    m_cancel.SubclassDlgItem(IDC_CANCEL, this);
    // Created before the OnSize call below, which gives it its real place; the template holds no
    // item for it.
    m_select.Create(this, IDC_SELECT, 9, 1);
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    // The list opens from a timer, by which time FillList has supplied the rows and the dialog is
    // taking messages.
    SetTimer(TIMER_OPEN, 100, nullptr);
    FillList();
    // FALSE stops the dialog manager from setting the focus; the timer gives it to the edit field.
    return FALSE;
}

void CCustSalePBTempListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can come before the controls are attached. The cancel button is attached last
    // of the four, so its handle shows that the others exist; m_select comes later and has its own
    // test.
    if (!m_cancel.m_hWnd) return;
    m_label.MoveWindow(15, 50, 50, 16);
    if (m_select.m_hWnd) m_select.MoveWindow(65, 48, std::max(0, cx - 75), 23);
    // The buttons hang on the right edge: at a client width of 380 they start at 310, 240 and 170,
    // leaving gaps of 10.
    m_cancel.MoveWindow(cx - 70, cy - 33, 60, 23);
    m_delete.MoveWindow(cx - 140, cy - 33, 60, 23);
    m_ok.MoveWindow(cx - 210, cy - 33, 60, 23);
}

CString CCustSalePBTempListDlg::HeldBillLabel(const CString& code, const CString& custName, const CString& amount,
                                             const CString& date)
{
    // The time it was held (the code carries it when the date is missing),
    // its customer and its amount: what the cashier recognises it by.
    CString when = date.IsEmpty() ? code : date;
    // The "TIME " prefix is dropped: code "TIME 10:20:30" with no date, no customer and amount
    // "12.5" gives "10:20:30  12.50元".
    if (when.Left(5) == L"TIME ") when = when.Mid(5);
    CString label = when;
    if (!custName.IsEmpty()) label += L"  " + custName;
    CString money;
    money.Format(L"  %.02lf元", std::wcstod(amount.GetString(), nullptr));
    return label + money;
}

void CCustSalePBTempListDlg::FillList()
{
    CStringArray rows;
    m_codeOfLabel.clear();
    try {
        CppSQLite3Query q = m_bll.GetTempPosBillListQ();
        for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
            const CString code = q.getStringField(L"BillCode", L"");
            CString label = HeldBillLabel(code, q.getStringField(L"CustName", L""), q.getStringField(L"Amount", L""),
                                          q.getStringField(L"BillDate", L""));
            // Two bills held in the same second by the same customer and
            // amount still need names of their own.
            if (m_codeOfLabel.count(label)) label += L" (" + code + L")";
            // "|" separates the fields of a row, so one inside a customer name would shift them.
            // It is replaced before the label becomes a map key, so that the text read back from
            // the control still matches.
            label.Replace(L"|", L" ");
            m_codeOfLabel[label] = code;
            CString row;
            row.Format(L"%s|%s|%s||", label.GetString(), code.GetString(),
                       q.getStringField(L"BillDate", L"").GetString());
            rows.Add(row);
        }
    } catch (CppSQLite3Exception& e) {
        // A database error is logged, and the rows read before it are still shown.
        CSuperLog::WriteLog(e.errorMessage(), CSuperLog::enLogInfoNormal, true);
    }
    m_select.SetListData(rows);
    // Also reached after the last held bill is deleted, since OnDeleteBill fills the list again.
    if (rows.IsEmpty()) SetTimer(TIMER_EMPTY, 100, nullptr);
}

CString CCustSalePBTempListDlg::ChosenCode()
{
    CString text;
    m_select.GetWindowTextW(text);
    // Trimmed so that stray blanks do not defeat the lookup. Text that matches no label is taken
    // as a code.
    text.Trim();
    // A row picked from the list shows its label; a code may be typed too.
    if (const auto it = m_codeOfLabel.find(text); it != m_codeOfLabel.end()) text = it->second;
    CUtil::GetSafeString(text);
    return text;
}

void CCustSalePBTempListDlg::OnTimer(UINT_PTR nIDEvent)
{
    // Stopped first, so each timer acts once per start and does not repeat while the tip or the
    // list is showing.
    KillTimer(nIDEvent);
    if (nIDEvent == TIMER_OPEN) {
        m_select.SetEditFocus();
        m_select.GetEdit().SetSel(0, 0);
        // The list holds the rows of a search: every held bill, as a click shows them.
        if (m_select.GetDropWnd().Filter(L"")) m_select.ShowListCtrl(CVelSelectWnd::SHOW_LIST);
    } else if (nIDEvent == TIMER_EMPTY) {
        ShowToolTips(L"没有需要处理的挂起单！", this, 96, 0, 0, 1000, 380, 32);
    }
}

BOOL CCustSalePBTempListDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // Escape is swallowed, so it does not close the dialog through the default cancel
        // handling.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_RETURN) {
            // An open list takes Enter as its pick.
            if (m_select.IsListShown() && m_select.GetDropWnd().IsWindowVisible()) return FALSE;
            // Enter chooses only from the edit field. Elsewhere it is swallowed, so it cannot set
            // off the dialog's default OK handling.
            if (::GetFocus() == m_select.GetEdit().m_hWnd) OnChoose();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CCustSalePBTempListDlg::OnChoose()
{
    m_strBillCode = ChosenCode();
    EndDialog(IDCANCEL);
}

void CCustSalePBTempListDlg::OnCancelChoice()
{
    // Emptied so the caller cannot mistake an earlier code for a choice.
    m_strBillCode.Empty();
    EndDialog(IDCANCEL);
}

void CCustSalePBTempListDlg::OnDeleteBill()
{
    const CString code = ChosenCode();
    // Only the chosen or typed bill: an empty text would remove every held bill.
    if (!code.IsEmpty() && m_bll.DeleteTempPosBill(code)) {
        // The text is cleared so that another press does not aim at the bill just removed, and the
        // refill drops its label from the map. If the deletion fails, the text stays.
        m_select.SetWindowTextW(L"");
        FillList();
    }
    m_select.SetEditFocus();
}
