/*
 * Lists the currencies in a dialog and edits one at a time. The edit link or a double click copies
 * a row into the boxes and puts its ID in m_strCurID, without which OnSave refuses to write; the
 * switch link writes its flag to the database at once. After a successful save or a switch,
 * LoadCurrencies rebuilds the list from the database. OnInitDialog has to attach the boxes before
 * OnClear fills them and create the list before it is loaded.
 */
#include "AccCurrencyDlg.h"

#include "AccPluginDlg.h"
#include "Util.h"
#include "VelSubClassWnd.h"

#include <cwchar>

using vel::account::ToolTip;

namespace {
// Shares of the 594 pixels left after 46 are taken from kWidth, in the order of the COL_ values:
// 0.25 gives the name 148 pixels. A share of 0 hides the code and ID columns, whose texts
// ClickLink still reads.
const double kCurWidths[CAccCurrencyDlg::COL_COUNT] = {0.10, 0.10, 0.25, 0, 0.18, 0.12, 0.10, 0.07, 0.07, 0};
const wchar_t* const kCurHeaders[CAccCurrencyDlg::COL_COUNT] = {L"行号",   L"标志", L"名称", L"代码", L"换算率",
                                                             L"本位币", L"启用", L"操作", L"操作", L"ID"};
const int kWidth = 640, kHeight = 420;
} // namespace

CAccCurrencyDlg::CAccCurrencyDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CAccCurrencyDlg::OnLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CAccCurrencyDlg::OnDblClick);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CAccCurrencyDlg::OnFrameClose);
    MapCommand(IDC_SAVE, &CAccCurrencyDlg::OnSave);
    MapCommand(IDC_CLEAR, &CAccCurrencyDlg::OnClear);
    MapCommand(IDC_BASE, &CAccCurrencyDlg::OnBaseClicked);
}

DialogTemplate CAccCurrencyDlg::GetTemplate() const
{
    using vel::account::AddControl;
    DialogTemplate t = vel::account::PixelTemplate(kWidth, kHeight, WS_POPUP | WS_CAPTION | WS_SYSMENU, L"币别设置");
    AddControl(t, L"STATIC", L"名称：", IDC_NAME_LABEL, CRect(15, 44, 55, 65));
    AddControl(t, L"EDIT", L"", IDC_NAME, CRect(55, 40, 155, 65), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"代码：", IDC_CODE_LABEL, CRect(170, 44, 210, 65));
    AddControl(t, L"EDIT", L"", IDC_CODE, CRect(210, 40, 310, 65), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"BUTTON", L"本位币", IDC_BASE, CRect(330, 42, 390, 65), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"STATIC", L"汇率：", IDC_RATE_LABEL, CRect(15, 79, 55, 100));
    AddControl(t, L"EDIT", L"", IDC_RATE, CRect(55, 75, 155, 100), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"小数位：", IDC_DOT_LABEL, CRect(160, 79, 210, 100));
    // The height of 125 includes the list that drops down, not just the closed box.
    AddControl(t, L"COMBOBOX", L"", IDC_DOT, CRect(210, 75, 310, 200), CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL);
    AddControl(t, L"BUTTON", L"保存", IDC_SAVE, CRect(kWidth - 145, 75, kWidth - 85, 100), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"清空", IDC_CLEAR, CRect(kWidth - 75, 75, kWidth - 15, 100), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CAccCurrencyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"币别设置");
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_code.SubclassDlgItem(IDC_CODE, this);
    m_rate.SubclassDlgItem(IDC_RATE, this);
    m_rate.SetPositiveNumber(1);
    m_rate.SetDecimalDigits(6);
    m_chkBase.SubclassDlgItem(IDC_BASE, this);
    m_places.SubclassDlgItem(IDC_DOT, this);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    m_btnClear.SubclassDlgItem(IDC_CLEAR, this);
    // This also fills the box of decimal places, so it must come after the controls are attached.
    OnClear();
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(15, 110, kWidth - 15, kHeight - 10), this,
                  IDC_LIST);
    for (int c = 0; c < COL_COUNT; ++c)
        m_list.InsertColumn(c, kCurHeaders[c], c == COL_NO ? LVCFMT_CENTER : c == COL_RATE ? LVCFMT_RIGHT : LVCFMT_LEFT,
                            static_cast<int>((kWidth - 46) * kCurWidths[c]));
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(35);
    LoadCurrencies();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    CenterWindow();
    return TRUE;
}

BOOL CAccCurrencyDlg::PreTranslateMessage(MSG* pMsg)
{
    // Return is caught first and saves from whichever control has the focus; TRUE keeps it from
    // being handled again there. The keys that IsEnterOrEscape accepts below are swallowed without
    // any action.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        OnSave();
        return TRUE;
    }
    if (vel::account::IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CAccCurrencyDlg::OnFrameClose(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 0;
}

void CAccCurrencyDlg::LoadCurrencies()
{
    // Runs again after every change, so the old rows go first.
    m_list.DeleteAllItems();
    int n = 0;
    for (CppSQLite3Query q = m_bll.GetCurrencyList(); !q.eof(); q.nextRow(), ++n) {
        CString no, picture, rate;
        no.Format(L"%d", n + 1);
        m_list.InsertItem(n, no);
        const CString code = q.getStringField(L"CurCode", L"");
        // The code names the picture file: USD gives \images\currency\USD.png.
        picture.Format(L"\\images\\currency\\%s.png", code.GetString());
        m_list.SetItemImage(n, COL_PICTURE, L"图片", picture);
        m_list.SetItemText(n, COL_NAME, q.getStringField(L"CurName", L""));
        m_list.SetItemText(n, COL_CODE, code);
        m_list.SetColSpan(n, COL_NAME, COL_CODE);
        m_nDecimal = q.getIntField(L"Decimal", 5);
        // The places come from the row's own Decimal: 7.1 with 5 places is shown as 7.10000. This
        // text is also what ClickLink puts into the rate box.
        rate.Format(L"%.*f", m_nDecimal, q.getFloatField(L"ExRate", 0.0));
        m_list.SetItemText(n, COL_RATE, rate);
        m_list.SetItemText(n, COL_BASE, q.getIntField(L"IsBase", 0) == 1 ? L"是" : L"否");
        // The stored flag has the opposite sense: 0, or no value, means enabled.
        const bool enabled = q.getIntField(L"IsDisable", 0) == 0;
        m_list.SetItemText(n, COL_ENABLED, enabled ? L"是" : L"否");
        m_list.SetLinkItemText(n, COL_EDIT, L"修改", 1);
        // The link names what a click will do, so an enabled currency offers to be disabled.
        m_list.SetLinkItemText(n, COL_SWITCH, enabled ? L"停用" : L"启用", 1);
        m_list.SetItemText(n, COL_ID, q.getStringField(L"CurID", L""));
    }
    m_list.Invalidate();
}

LRESULT CAccCurrencyDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    ClickLink(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

// A double click on any column counts as a click on the row's edit link.
LRESULT CAccCurrencyDlg::OnDblClick(WPARAM wParam, LPARAM)
{
    ClickLink(static_cast<int>(wParam), COL_EDIT);
    return 0;
}

void CAccCurrencyDlg::ClickLink(int nRow, int nCol)
{
    // Row numbers come from list messages, so one outside the rows, such as -1, is dropped before
    // any cell is read.
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    if (nCol == COL_EDIT) {
        // Holding the ID here is what lets OnSave write this currency. The box of decimal places
        // is left as it stands.
        m_strCurID = m_list.GetCellText(nRow, COL_ID);
        m_code.SetWindowTextW(m_list.GetCellText(nRow, COL_CODE));
        m_name.SetWindowTextW(m_list.GetCellText(nRow, COL_NAME));
        m_rate.SetWindowTextW(m_list.GetCellText(nRow, COL_RATE));
        m_chkBase.SetCheck(m_list.GetCellText(nRow, COL_BASE) == L"是" ? 1 : 0);
    } else if (nCol == COL_SWITCH) {
        m_strCurID = m_list.GetCellText(nRow, COL_ID);
        const bool enabled = m_list.GetCellText(nRow, COL_ENABLED) == L"是";
        // Writes the opposite of what the row shows: an enabled row stores 1. The reload that
        // follows turns the text and the link round.
        m_bll.UpdateCurrencyField(L"IsDisable", enabled ? L"1" : L"0", m_strCurID);
        LoadCurrencies();
    }
}

void CAccCurrencyDlg::OnBaseClicked()
{
    // OnSave accepts a base currency only with a rate of 1, so ticking the box fills that in.
    // Clearing the tick leaves the rate alone.
    if (m_chkBase.GetCheck()) m_rate.SetWindowTextW(L"1.0");
}

void CAccCurrencyDlg::OnSave()
{
    if (m_strCurID.IsEmpty()) {
        ToolTip(this, L"请选择要修改的币别！");
        return;
    }
    CString name = m_name.GetWindowStr();
    name = CUtil::GetSafeString(name);
    // Tested after GetSafeString, so a name that it leaves empty is refused too.
    if (name.IsEmpty()) {
        ToolTip(this, L"请输入币别名称！");
        return;
    }
    CString code = m_code.GetWindowStr();
    code = CUtil::GetSafeString(code);
    const CString rate = m_rate.GetWindowStr();
    CString base;
    base.Format(L"%d", m_chkBase.GetCheck() ? 1 : 0);
    // Compared as numbers, so 1, 1.0 and 1.000000 all pass while 7.1 is refused.
    if (base == L"1" && std::wcstod(rate, nullptr) != 1.0) {
        ToolTip(this, L"本位币的换算率必须等于1.0！");
        return;
    }
    CString places;
    // With nothing selected, places stays empty and is passed on like that.
    if (m_places.GetCurSel() >= 0) m_places.GetLBText(m_places.GetCurSel(), places);
    CString msg;
    BOOL ok = FALSE;
    // An exception ends like a FALSE result, so both reach the one failure message; msg may then
    // still be empty.
    try {
        ok = m_bll.UpdateCurrency(msg, {m_strCurID, name, code, rate, base, places});
    } catch (CppSQLite3Exception&) {
        ok = FALSE;
    }
    if (!ok) {
        ToolTip(this, L"修改币别失败，" + msg);
        return;
    }
    // Only the list is reloaded. The boxes and m_strCurID stay, so a second save changes the same
    // currency.
    LoadCurrencies();
    ToolTip(this, L"修改币别成功！");
    vel::account::Log(L"币别设置", L"修改", L"修改币别：" + name);
}

void CAccCurrencyDlg::OnClear()
{
    // From here OnSave refuses until a row is chosen again.
    m_strCurID.Empty();
    m_name.SetWindowTextW(L"");
    m_code.SetWindowTextW(L"");
    m_rate.SetWindowTextW(CString());
    m_chkBase.SetCheck(0);
    // The button can call this many times; without the reset each call would add the six entries
    // again.
    m_places.ResetContent();
    for (const wchar_t* p : {L"0", L"1", L"2", L"3", L"4", L"5"}) m_places.AddString(p);
    CString dot;
    dot.Format(L"%d", CUtil::GetExRateDecimalDot());
    // The search covers the whole list. A setting outside 0 to 5 matches nothing and leaves the
    // box without a selection.
    m_places.SelectString(-1, dot);
}
