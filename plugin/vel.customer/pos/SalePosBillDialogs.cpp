/*
 * Builds three small modal dialogs whose templates give every control a placeholder rectangle;
 * OnInitDialog then attaches the member controls, places them and fills them. Inputs such as the
 * mode, the lines or the serial text must be set before the dialog opens. In the line dialog the
 * price, rate and discounted price recalculate one another, with m_filling stopping the feedback.
 * The serial and member dialogs check the entry before closing and stay open when it is refused.
 */
#include "SalePosBillDialogs.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <cmath>

namespace {

// The 10 by 10 rectangle is only a placeholder: a control added to a template also needs a
// MoveWindow in that dialog's OnInitDialog, or it stays a dot in the corner.
DialogItem PosDlgItem(const wchar_t* cls, const wchar_t* text, UINT id, DWORD style = 0, DWORD ex = 0)
{
    return {cls, text, id, CRect(0, 0, 10, 10), DWORD{WS_CHILD | WS_VISIBLE} | style, ex};
}

// The frame of the cashier's small dialogs, in pixels and the cashier's font.
DialogTemplate PosDlgTemplate(int cx, int cy, std::vector<DialogItem> items)
{
    DialogTemplate t;
    t.rect = CRect(0, 0, cx, cy);
    t.inPixels = true;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    t.items = std::move(items);
    return t;
}

// OK and Cancel side by side at the bottom right.
void PlacePosDlgButtons(const CWnd& dlg, CWnd& ok, CWnd& cancel)
{
    // Both positions count from the right and bottom edges. In a client area of 560 by 250, OK
    // spans x 420 to 480 and Cancel 490 to 550, both starting at y 215.
    CRect rc;
    dlg.GetClientRect(&rc);
    ok.MoveWindow(rc.Width() - 140, rc.Height() - 35, 60, 23);
    cancel.MoveWindow(rc.Width() - 70, rc.Height() - 35, 60, 23);
}

CString PosDlgText(const CWnd& w)
{
    CString s;
    w.GetWindowText(s);
    return s;
}

} // namespace

// ---- line change ----

CSalePosBillItemModify::CSalePosBillItemModify(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_PREV, &CSalePosBillItemModify::OnPrevClicked);
    MapCommand(IDC_NEXT, &CSalePosBillItemModify::OnNextClicked);
    MapControl(EN_CHANGE, IDC_PRICE, &CSalePosBillItemModify::OnPriceChange);
    MapControl(EN_CHANGE, IDC_DISC, &CSalePosBillItemModify::OnDiscChange);
    // The rate has no EN_CHANGE entry: price and discounted price recalculate on each change, but
    // a typed rate sets off its calculation only when the focus leaves the edit.
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CSalePosBillItemModify::OnFocusLeft);
}

DialogTemplate CSalePosBillItemModify::GetTemplate() const
{
    return PosDlgTemplate(
        560, 250,
        {PosDlgItem(L"STATIC", L"行号：", IDC_ROWCAP), PosDlgItem(L"STATIC", L"1", IDC_ROWNO),
         PosDlgItem(L"BUTTON", L"<", IDC_PREV, BS_OWNERDRAW), PosDlgItem(L"BUTTON", L">", IDC_NEXT, BS_OWNERDRAW),
         PosDlgItem(L"STATIC", L"15/15", IDC_POS),
         PosDlgItem(L"STATIC", L"(使用键盘＂↑＂,＂↓＂键切换行)", IDC_HINT),
         PosDlgItem(L"STATIC", L"货品：", IDC_PRODCAP), PosDlgItem(L"STATIC", L"上衣", IDC_PROD),
         PosDlgItem(L"STATIC", L"红", IDC_PROP), PosDlgItem(L"STATIC", L"数量：", IDC_COUNTCAP),
         PosDlgItem(L"EDIT", L"", IDC_COUNT, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
         PosDlgItem(L"STATIC", L"个", IDC_UNIT), PosDlgItem(L"STATIC", L"原价：", IDC_PRICECAP),
         PosDlgItem(L"EDIT", L"", IDC_PRICE, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
         PosDlgItem(L"STATIC", L"折扣率(%)：", IDC_RATECAP),
         PosDlgItem(L"EDIT", L"", IDC_RATE, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
         PosDlgItem(L"STATIC", L"折后价：", IDC_DISCCAP),
         PosDlgItem(L"EDIT", L"", IDC_DISC, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
         PosDlgItem(L"STATIC", L"备注：", IDC_REMARKCAP),
         PosDlgItem(L"EDIT", L"", IDC_REMARK, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
         PosDlgItem(L"BUTTON", L"确定", IDOK, WS_TABSTOP | BS_OWNERDRAW | BS_DEFPUSHBUTTON),
         PosDlgItem(L"BUTTON", L"取消", IDCANCEL, WS_TABSTOP | BS_OWNERDRAW)});
}

BOOL CSalePosBillItemModify::OnInitDialog()
{
    CDialog::OnInitDialog();
    const bool countMode = m_nMode == 1;
    SetWindowText(countMode ? L"修改数量" : L"修改价格");
    struct {
        CWnd* w;
        UINT id;
    } const items[] = {{&m_rowCap, IDC_ROWCAP}, {&m_rowNo, IDC_ROWNO},   {&m_prev, IDC_PREV},
                       {&m_next, IDC_NEXT},     {&m_pos, IDC_POS},       {&m_hint, IDC_HINT},
                       {&m_prodCap, IDC_PRODCAP}, {&m_prod, IDC_PROD},   {&m_prop, IDC_PROP},
                       {&m_countCap, IDC_COUNTCAP}, {&m_count, IDC_COUNT}, {&m_unit, IDC_UNIT},
                       {&m_priceCap, IDC_PRICECAP}, {&m_price, IDC_PRICE}, {&m_rateCap, IDC_RATECAP},
                       {&m_rate, IDC_RATE},     {&m_discCap, IDC_DISCCAP}, {&m_disc, IDC_DISC},
                       {&m_remarkCap, IDC_REMARKCAP}, {&m_remark, IDC_REMARK}, {&m_ok, IDOK},
                       {&m_cancel, IDCANCEL}};
    for (const auto& it : items) it.w->SubclassDlgItem(it.id, this);
    m_ok.SetRedBtn(1);
    m_count.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_price.SetDecimalDigits(static_cast<unsigned>(CUtil::GetPriceDecimalDot()));
    m_disc.SetDecimalDigits(static_cast<unsigned>(CUtil::GetPriceDecimalDot()));
    m_rate.SetDecimalDigits(2);
    m_price.SetPositiveNumber(1);
    m_disc.SetPositiveNumber(1);
    for (CWnd* w : {static_cast<CWnd*>(&m_priceCap), static_cast<CWnd*>(&m_price), static_cast<CWnd*>(&m_rateCap),
                    static_cast<CWnd*>(&m_rate), static_cast<CWnd*>(&m_discCap), static_cast<CWnd*>(&m_disc)})
        w->ShowWindow(countMode ? SW_HIDE : SW_SHOW);
    for (CWnd* w : {static_cast<CWnd*>(&m_countCap), static_cast<CWnd*>(&m_count), static_cast<CWnd*>(&m_unit)})
        w->ShowWindow(countMode ? SW_SHOW : SW_HIDE);

    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width();
    m_rowCap.MoveWindow(15, 40, 45, 20);
    m_rowNo.MoveWindow(60, 40, 30, 20);
    m_prev.MoveWindow(95, 38, 24, 22);
    m_next.MoveWindow(123, 38, 24, 22);
    m_pos.MoveWindow(155, 40, 60, 20);
    m_hint.MoveWindow(w - 250, 40, 240, 20);
    m_prodCap.MoveWindow(15, 80, 45, 20);
    m_prod.MoveWindow(60, 80, 250, 20);
    m_prop.MoveWindow(320, 80, w - 330, 20);
    // The count row and the price row share the same place under the product, which works because
    // one of the two groups was hidden above.
    m_countCap.MoveWindow(15, 125, 45, 23);
    m_count.MoveWindow(60, 123, 150, 23);
    m_unit.MoveWindow(215, 125, 60, 23);
    m_priceCap.MoveWindow(15, 125, 45, 23);
    m_price.MoveWindow(60, 123, 100, 23);
    m_rateCap.MoveWindow(175, 125, 80, 23);
    m_rate.MoveWindow(255, 123, 80, 23);
    m_discCap.MoveWindow(350, 125, 55, 23);
    m_disc.MoveWindow(405, 123, 100, 23);
    m_remarkCap.MoveWindow(15, 165, 45, 23);
    m_remark.MoveWindow(60, 163, w - 75, 23);
    PlacePosDlgButtons(*this, m_ok, m_cancel);

    ShowLine();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    (countMode ? m_count : m_disc).SetFocus();
    return FALSE;
}

// True only when m_nCount equals the number of lines given to SetLines and m_nIndex lies in 0 to
// m_nCount - 1. ShowLine indexes m_lines only after this test, so a mismatch shows no line instead
// of reading past the vector.
bool CSalePosBillItemModify::LineShown() const
{
    return !m_lines.empty() && static_cast<int>(m_lines.size()) == m_nCount && m_nIndex >= 0 && m_nIndex < m_nCount;
}

void CSalePosBillItemModify::ShowLine()
{
    if (m_nIndex == -1) m_nIndex = 0;
    if (!LineShown()) return;
    std::vector<CString> l = m_lines[static_cast<size_t>(m_nIndex)];
    // Works on a copy padded to eight texts, so a shorter line gives empty fields and the indexes
    // 0 to 7 below stay valid.
    l.resize(8);
    CString s;
    s.Format(L"%d", m_nIndex + 1);
    m_rowNo.SetWindowTextW(s);
    s.Format(L"%d/%d", m_nIndex + 1, m_nCount);
    m_pos.SetWindowTextW(s);
    m_prod.SetWindowTextW(l[0]);
    m_prop.SetWindowTextW(l[1]);
    m_unit.SetWindowTextW(l[2]);
    m_count.SetWindowTextW(l[3]);
    // The order matters. Setting the price makes OnPriceChange work out a discounted price from
    // the rate still in the box, so the line's own discounted price must be written after it. That
    // write in turn runs OnDiscChange, which derives the rate again: price 200 and discounted
    // price 150 show 75.00 whatever l[5] held. With a price of 0 the rate text stays.
    m_price.SetWindowTextW(l[4]);
    m_rate.SetWindowTextW(l[5]);
    m_disc.SetWindowTextW(l[6]);
    m_remark.SetWindowTextW(l[7]);
    if (CDBAdapter::GetInstance()->IsSNOProdByName(l[0])) {
        m_count.SetReadOnly(TRUE);
        ShowToolTips(L"该货品有串号，不能直接修改数量！", this, 96, 0, 0, 1000, 380, 32);
    } else {
        m_count.SetReadOnly(FALSE);
    }
}

// Steps one line and stops at both ends without wrapping. A real step refills the fields and so
// replaces what was typed; at an end nothing is touched.
void CSalePosBillItemModify::MoveLine(int delta)
{
    if (delta < 0 && m_nIndex > 0) --m_nIndex;
    else if (delta > 0 && m_nIndex < m_nCount - 1) ++m_nIndex;
    else return;
    ShowLine();
}

void CSalePosBillItemModify::OnPriceChange()
{
    if (m_price.m_hWnd) RecalcDiscPrice();
}

void CSalePosBillItemModify::RecalcDiscPrice()
{
    const double price = std::wcstod(PosDlgText(m_price), nullptr);
    const double rate = std::wcstod(PosDlgText(m_rate), nullptr);
    // Without this flag OnDiscChange would rewrite the rate from the shortened result. With two
    // price decimals, 9.99 at 85 percent gives 8.49, and the rate would turn from 85 into 84.98.
    m_filling = true;
    m_disc.SetWindowTextW(CUtil::GetFormatString(price * rate / 100.0, CUtil::GetPriceDecimalDot(), 0));
    m_filling = false;
}

// The counterpart of RecalcDiscPrice: a discounted price typed by hand sets the rate, 40 on a
// price of 50 giving 80.00. Writing the rate starts no further step, since its changes are not
// mapped.
void CSalePosBillItemModify::OnDiscChange()
{
    if (m_filling || !m_price.m_hWnd) return;
    const double price = std::wcstod(PosDlgText(m_price), nullptr);
    // A price of 0 cannot be divided by, so the rate keeps its text; an emptied price edit also
    // reads as 0.
    if (price <= 0) return;
    const double disc = std::wcstod(PosDlgText(m_disc), nullptr);
    CString s;
    s.Format(L"%.02lf", disc / price * 100.0);
    m_rate.SetWindowTextW(s);
}

LRESULT CSalePosBillItemModify::OnFocusLeft(WPARAM wParam, LPARAM)
{
    if (static_cast<int>(wParam) == IDC_RATE) RecalcDiscPrice();
    return 1;
}

// Takes the arrows before the edits see them, so they change the line whichever control has the
// focus. F1 is swallowed.
BOOL CSalePosBillItemModify::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_UP || pMsg->wParam == VK_DOWN) {
            MoveLine(pMsg->wParam == VK_UP ? -1 : 1);
            return TRUE;
        }
        if (pMsg->wParam == VK_F1) return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Returns the values of the line on show only, so the caller needs m_nIndex to know which line the
// cashier moved to. An empty number field is returned as 0.
void CSalePosBillItemModify::OnOK()
{
    m_dCount = std::wcstod(PosDlgText(m_count), nullptr);
    m_dPrice = std::wcstod(PosDlgText(m_price), nullptr);
    m_dDiscRate = std::wcstod(PosDlgText(m_rate), nullptr);
    m_dDiscPrice = std::wcstod(PosDlgText(m_disc), nullptr);
    m_strRemark = m_remark.GetWindowStr();
    CDialog::OnOK();
}

// ---- serial numbers ----

CSalePosBillSnoDlg::CSalePosBillSnoDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    // The buttons use their own IDs instead of IDOK and IDCANCEL, whose handlers are empty in this
    // class. Only OnTakeSerials and OnCancelSerials therefore end the dialog.
    MapCommand(IDC_OK, &CSalePosBillSnoDlg::OnTakeSerials);
    MapCommand(IDC_CANCEL, &CSalePosBillSnoDlg::OnCancelSerials);
}

DialogTemplate CSalePosBillSnoDlg::GetTemplate() const
{
    return PosDlgTemplate(420, 150,
                          {PosDlgItem(L"STATIC", L"串号：", IDC_CAP),
                           PosDlgItem(L"EDIT", L"", IDC_SNO, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
                           PosDlgItem(L"STATIC", L"多个串号以，逗号分隔", IDC_HINT),
                           PosDlgItem(L"BUTTON", L"确定", IDC_OK, WS_TABSTOP | BS_OWNERDRAW),
                           PosDlgItem(L"BUTTON", L"取消", IDC_CANCEL, WS_TABSTOP | BS_OWNERDRAW)});
}

BOOL CSalePosBillSnoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"扫描串号");
    m_cap.SubclassDlgItem(IDC_CAP, this);
    m_edit.SubclassDlgItem(IDC_SNO, this);
    m_hint.SubclassDlgItem(IDC_HINT, this);
    m_ok.SubclassDlgItem(IDC_OK, this);
    m_cancel.SubclassDlgItem(IDC_CANCEL, this);
    m_ok.SetRedBtn(1);
    CRect rc;
    GetClientRect(&rc);
    m_cap.MoveWindow(15, 52, 45, 23);
    m_edit.MoveWindow(60, 50, rc.Width() - 75, 23);
    m_hint.MoveWindow(60, 80, rc.Width() - 75, 20);
    PlacePosDlgButtons(*this, m_ok, m_cancel);
    m_edit.SetWindowTextW(m_strSNO);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_edit.SetFocus();
    return FALSE;
}

// Turns the accepted separators into commas, splits there, and gets the joined text and the count
// from the non-empty parts: "A1；A2|A3" becomes "A1,A2,A3" with n = 3. The full stop is a separator
// too, so "A1.5" counts as two numbers.
CString CSalePosBillSnoDlg::CleanSerials(CString text, int& n)
{
    text.Trim();
    CUtil::GetSafeString(text);
    for (const wchar_t* sep : {L"，", L";", L"；", L".", L"。", L"|"}) text.Replace(sep, L",");
    CStringArray parts;
    CUtil::splitString(text, ',', parts);
    return CUtil::GetArraySizeNotEmpty(parts, n);
}

void CSalePosBillSnoDlg::OnTakeSerials()
{
    int n = 0;
    m_strSNO = CleanSerials(PosDlgText(m_edit), n);
    // An entry made up of separators alone leaves no number, so it is refused like an empty one.
    if (m_strSNO.IsEmpty() || n < 1) {
        ShowToolTips(L"串号不能为空！", this, 96, 0, 0, 1000, 380, 32);
        return;
    }
    EndDialog(IDOK);
}

// Clears the text so that a caller looking only at m_strSNO finds no serials after Cancel, even if
// some were passed in.
void CSalePosBillSnoDlg::OnCancelSerials()
{
    m_strSNO.Empty();
    EndDialog(IDCANCEL);
}

BOOL CSalePosBillSnoDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_RETURN) {
            if (::GetFocus() == m_edit.m_hWnd) OnTakeSerials();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// ---- member pick ----

CSalePosBillVipCard::CSalePosBillVipCard(CWnd* pParent) : CDialog(IDD, pParent) {}

DialogTemplate CSalePosBillVipCard::GetTemplate() const
{
    return PosDlgTemplate(420, 160,
                          {PosDlgItem(L"STATIC", L"客户名称/卡号/手机号：", IDC_CAP),
                           PosDlgItem(L"BUTTON", L"确定", IDOK, WS_TABSTOP | BS_OWNERDRAW),
                           PosDlgItem(L"BUTTON", L"取消", IDCANCEL, WS_TABSTOP | BS_OWNERDRAW)});
}

BOOL CSalePosBillVipCard::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"选择会员");
    m_cap.SubclassDlgItem(IDC_CAP, this);
    m_ok.SubclassDlgItem(IDOK, this);
    m_cancel.SubclassDlgItem(IDCANCEL, this);
    m_ok.SetRedBtn(1);
    // The selector is not part of the template: it is created here under its own ID and needs its
    // window before rows and position can be set.
    m_select.Create(this, IDC_SELECT, 0, 1);
    CStringArray rows;
    CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows);
    m_select.SetListData(rows);
    CRect rc;
    GetClientRect(&rc);
    m_cap.MoveWindow(10, 77, 135, 20);
    m_select.MoveWindow(145, 75, rc.Width() - 155, 23);
    PlacePosDlgButtons(*this, m_ok, m_cancel);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_select.SetEditFocus();
    return FALSE;
}

BOOL CSalePosBillVipCard::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_CHAR) m_bListMoved = false;
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_F1) return TRUE;
        if (pMsg->wParam == VK_UP || pMsg->wParam == VK_DOWN) m_bListMoved = true;
        if (pMsg->wParam == VK_RETURN) {
            // Return has three outcomes: after an arrow key in an open list it goes on to the
            // control, which takes the row; otherwise an open list is closed and OnOK runs if the
            // edit has the focus; elsewhere the key is swallowed.
            const bool listOpen = m_select.IsListShown() && m_select.GetDropWnd().m_hWnd &&
                                  m_select.GetDropWnd().IsWindowVisible();
            // Only a row the cashier chose replaces the typed text: a name, a
            // card read or a mobile number typed stays as typed, whatever
            // row the list happened to show first.
            if (listOpen && m_bListMoved) return FALSE;
            if (listOpen) m_select.HideDropWnd(1);
            if (::GetFocus() == m_select.GetEdit().m_hWnd) OnOK();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CSalePosBillVipCard::OnOK()
{
    CString text;
    m_select.GetWindowTextW(text);
    text.Trim();
    // A miss keeps the box open with its text for another try.
    if (text.IsEmpty() || CCustomerBLL().FindCustName(text).IsEmpty()) {
        ShowToolTips(L"该客户（会员）不存在，请重新输入！", this, 96, 0, 0, 1000, 380, 32);
        m_select.SetEditFocus();
        return;
    }
    // Keeps the text as entered, not the name FindCustName returned, so GetCustName can yield a
    // card or mobile number that the caller must resolve again.
    m_strCust = text;
    CDialog::OnOK();
}
