/*
 * Runs a dialog that moves money between two accounts, either as a new transfer or from a saved
 * one, which can also be deleted. The account ids, the rate box and m_nRateMode are shared:
 * choosing both accounts sets the rate and its direction, and Recompute derives one amount from
 * the other. OnConfirm repeats the last calculation, checks the values and saves them in one
 * transaction. After a save or a deletion a short timer closes the dialog with IDOK. m_strRecCode
 * is empty until a transfer has been saved or was given to the constructor.
 */
#include "AccExchangeDlg.h"

#include "AccPluginDlg.h"
#include "AccountBLL.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <cmath>
#include <cwchar>

using vel::account::ToolTip;

namespace {
// Empty text or text that is not a number gives 0, which the checks in OnConfirm then refuse.
double RateNumber(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
// An amount as it is booked, in whole cents.
double Cents(double d) { return std::isfinite(d) ? static_cast<double>(std::llround(d * 100)) / 100.0 : 0.0; }
} // namespace

CAccExchangeDlg::CAccExchangeDlg(const CString& strRecCode, CWnd* pParent) : CDialog(IDD, pParent), m_strRecCode(strRecCode)
{
    MapCommand(IDC_OK, &CAccExchangeDlg::OnConfirm);
    MapCommand(IDC_CANCEL, &CAccExchangeDlg::OnCancel);
    MapCommand(IDC_DELETE, &CAccExchangeDlg::OnDelete);
    MapMessage(CVelSelectWnd::MSG_PICK, &CAccExchangeDlg::OnPick);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CAccExchangeDlg::OnNumberChanged);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CAccExchangeDlg::OnFrameClose);
}

DialogTemplate CAccExchangeDlg::GetTemplate() const
{
    using vel::account::AddControl;
    DialogTemplate t = vel::account::PixelTemplate(470, 210, WS_POPUP | WS_CAPTION | WS_SYSMENU, L"账户资金互转");
    // The template leaves gaps at x 75 and 335 for the two account selectors and at x 75 for the
    // date, which OnInitDialog creates.
    AddControl(t, L"STATIC", L"转出账户：", IDC_OUT_LABEL, CRect(15, 54, 75, 75));
    AddControl(t, L"STATIC", L"转入账户：", IDC_IN_LABEL, CRect(275, 54, 335, 75));
    AddControl(t, L"STATIC", L"转出金额：", IDC_OUTAMT_LABEL, CRect(15, 89, 75, 110));
    AddControl(t, L"EDIT", L"0.00", IDC_OUT_AMOUNT, CRect(75, 85, 195, 110), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"汇率", IDC_RATE_LABEL, CRect(195, 89, 220, 110));
    AddControl(t, L"EDIT", L"1", IDC_RATE, CRect(220, 85, 272, 110), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"转入金额：", IDC_INAMT_LABEL, CRect(275, 89, 335, 110));
    AddControl(t, L"EDIT", L"0.00", IDC_IN_AMOUNT, CRect(335, 85, 455, 110), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"日期：", IDC_DATE_LABEL, CRect(15, 124, 75, 145));
    AddControl(t, L"STATIC", L"说明：", IDC_REMARK_LABEL, CRect(275, 124, 335, 145));
    AddControl(t, L"EDIT", L"", IDC_REMARK, CRect(335, 120, 455, 145), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"BUTTON", L"删除", IDC_DELETE, CRect(10, 165, 70, 195), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"确认", IDC_OK, CRect(295, 165, 370, 195), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"取消", IDC_CANCEL, CRect(380, 165, 455, 195), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CAccExchangeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"账户资金互转");
    CStringArray rows;
    CVelGetSelData::GetAccountList(&CDBAdapter::GetInstance()->m_db, rows);
    // Both selectors get the same rows; only the control id and the left edge differ.
    for (auto [sel, id, x] : {std::tuple{&m_selOut, IDC_OUT, 75}, std::tuple{&m_selIn, IDC_IN, 335}}) {
        sel->Create(this, id, 11, 0);
        sel->MoveWindow(x, 50, 120, 25);
        sel->SetListData(rows);
        sel->SetEditEnable(0);
        sel->SetListSize(200, 200);
    }
    m_outAmount.SubclassDlgItem(IDC_OUT_AMOUNT, this);
    m_inAmount.SubclassDlgItem(IDC_IN_AMOUNT, this);
    m_rate.SubclassDlgItem(IDC_RATE, this);
    m_rate.SetPositiveNumber(1);
    // The box takes as many decimals as ShowRate writes, both from the same setting.
    m_rate.SetDecimalDigits(static_cast<unsigned>(CUtil::GetExRateDecimalDot()));
    ShowRate(1);
    const bool multi = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") == L"1";
    // Hidden, the rate still converts between the two accounts' currencies.
    GetDlgItem(IDC_RATE)->ShowWindow(multi ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_RATE_LABEL)->ShowWindow(multi ? SW_SHOW : SW_HIDE);
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(75, 120, 195, 145), this, IDC_DATE);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_btnOK.SubclassDlgItem(IDC_OK, this);
    m_btnOK.SetRedBtn(1);
    m_btnCancel.SubclassDlgItem(IDC_CANCEL, this);
    m_btnDelete.SubclassDlgItem(IDC_DELETE, this);
    // Shown again only by LoadTransfer, once a saved transfer has been read.
    m_btnDelete.ShowWindow(SW_HIDE);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    // Comes after every control has been made, since it writes into them.
    if (!m_strRecCode.IsEmpty()) LoadTransfer();
    CenterWindow();
    return TRUE;
}

void CAccExchangeDlg::LoadTransfer()
{
    CAccountBLL bll;
    double out = 0, in = 0;
    try {
        CppSQLite3Query q = bll.GetAccExchangeBill(m_strRecCode);
        // With no such transfer the dialog stays as for a new one, with the delete button hidden.
        if (q.eof()) return;
        m_remark.SetWindowTextW(q.getStringField(L"Remark", L""));
        m_date.SetTime(CUtil::CString2COleDateTime(q.getStringField(L"RecDate", L"")));
        m_strInID = q.getStringField(L"InAccID", L"");
        m_strOutID = q.getStringField(L"OutAccID", L"");
        out = q.getFloatField(L"RecAmount", 0.0);
        in = q.getFloatField(L"RecAmount2", 0.0);
    } catch (CppSQLite3Exception&) {
        return;
    }
    // An id the selector cannot select is forgotten, so OnConfirm asks for the account again
    // instead of saving one the user does not see.
    if (!vel::account::SelectByValue(m_selIn, m_strInID)) m_strInID.Empty();
    if (!vel::account::SelectByValue(m_selOut, m_strOutID)) m_strOutID.Empty();
    CString text;
    text.Format(L"%.02lf", out);
    m_outAmount.SetWindowTextW(text);
    if (!m_strInID.IsEmpty() && !m_strOutID.IsEmpty()) {
        const double inRate = AccountRate(m_strInID), outRate = AccountRate(m_strOutID);
        // The rate is worked out from the amounts booked; the currencies' present rates only
        // decide its direction. With 710 out and 100 in to an account whose rate is not 1, mode 2
        // shows 710 / 100 = 7.1. With 100 out and 710 in to an account of rate 1, mode 1 shows 710
        // / 100 = 7.1. A zero on either side would make the division useless, so the shown rate
        // then stays.
        if (inRate != 0 && outRate != 0 && out != 0 && in != 0) {
            m_nRateMode = inRate != 1 ? 2 : 1;
            ShowRate(m_nRateMode == 2 ? out / in : in / out);
        }
    }
    // The stored amount is shown as it is, not recomputed from the rate, which is rounded for
    // display.
    text.Format(L"%.02lf", in);
    m_inAmount.SetWindowTextW(text);
    m_btnDelete.ShowWindow(SW_SHOW);
}

double CAccExchangeDlg::AccountRate(const CString& strAccID)
{
    // The rate of the account's own currency, by its id: names may repeat.
    try {
        // The left join keeps an account whose currency has no row, and IFNULL gives it a rate of
        // 1. A failing query gives 1 as well, so the amounts then count as one currency.
        const CString rate = CDBAdapter::GetInstance()->ScalarBound(
            L"SELECT IFNULL(b.ExRate,1) FROM T_Account a LEFT JOIN T_Currency b ON a.CurID=b.CurID WHERE a.AccID=?",
            {strAccID}, L"1");
        return RateNumber(rate);
    } catch (CppSQLite3Exception&) {
        return 1;
    }
}

void CAccExchangeDlg::ShowRate(double dRate) { m_rate.SetWindowTextW(CUtil::GetFormatString(dRate, CUtil::GetExRateDecimalDot(), 0)); }

LRESULT CAccExchangeDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    // Both selectors send the same message, and lParam tells which one was used.
    const UINT id = static_cast<UINT>(lParam);
    if (id == IDC_OUT) m_strOutID = vel::account::PickedValue(wParam);
    else if (id == IDC_IN) m_strInID = vel::account::PickedValue(wParam);
    else return 1;
    AccountsChosen();
    return 1;
}

void CAccExchangeDlg::AccountsChosen()
{
    // The first pick ends here: a rate needs both accounts.
    if (m_strOutID.IsEmpty() || m_strInID.IsEmpty()) return;
    const double inRate = AccountRate(m_strInID), outRate = AccountRate(m_strOutID);
    if (inRate != 0 && outRate != 0) {
        // Mode 1 multiplies. From an account of rate 7.1 to one of rate 1 the box shows 7.1, and
        // 100 out becomes 710 in.
        if (inRate == 1) {
            m_nRateMode = 1;
            ShowRate(outRate);
        } else {
            // Mode 2 divides, and the box holds the incoming rate over the outgoing one. From rate
            // 2 to rate 8 it shows 4, so 100 out becomes 25 in, both worth 200 at rate 1.
            m_nRateMode = 2;
            ShowRate(outRate == 1 ? inRate : inRate / outRate);
        }
    } else {
        // A currency with a zero rate cannot be converted; the box shows 1 and the mode stays as
        // it was.
        ShowRate(1);
    }
    // The outgoing amount is kept and the incoming one follows the new rate, whichever box was
    // edited last.
    Recompute(IDC_OUT_AMOUNT);
}

LRESULT CAccExchangeDlg::OnNumberChanged(WPARAM wParam, LPARAM)
{
    // The message's wParam is the id of the number box that was left.
    Recompute(static_cast<UINT>(wParam));
    return 1;
}

// Takes the id of the changed box and rewrites an amount from the other: the incoming one when the
// rate or the outgoing amount changed, the outgoing one when the incoming amount changed. Other
// ids change nothing.
void CAccExchangeDlg::Recompute(UINT nChanged)
{
    const double rate = RateNumber(m_rate.GetWindowStr()), out = RateNumber(m_outAmount.GetWindowStr()),
                 in = RateNumber(m_inAmount.GetWindowStr());
    CString text;
    // Remembered so that OnConfirm can run the same calculation once more before it reads the
    // boxes.
    if (nChanged == IDC_RATE || nChanged == IDC_OUT_AMOUNT || nChanged == IDC_IN_AMOUNT) m_nLastChanged = nChanged;
    if (nChanged == IDC_RATE || nChanged == IDC_OUT_AMOUNT) {
        if (m_nRateMode == 2 && rate == 0) return;
        // With 100 out and a rate of 7.1, mode 1 gives 710.00 and mode 2 gives 14.08.
        text.Format(L"%.02lf", m_nRateMode == 1 ? out * rate : out / rate);
        m_inAmount.SetWindowTextW(text);
    } else if (nChanged == IDC_IN_AMOUNT && rate != 0) {
        // The reverse of the calculation above; with a rate of zero the outgoing amount is left
        // alone.
        text.Format(L"%.02lf", m_nRateMode == 1 ? in / rate : in * rate);
        m_outAmount.SetWindowTextW(text);
    }
}

void CAccExchangeDlg::OnConfirm()
{
    const CString outName = vel::account::SelectorText(m_selOut), inName = vel::account::SelectorText(m_selIn);
    if (outName.IsEmpty() || m_strOutID.IsEmpty()) {
        ToolTip(this, L"请选择转出账户！");
        return;
    }
    if (inName.IsEmpty() || m_strInID.IsEmpty()) {
        ToolTip(this, L"请选择转入账户！");
        return;
    }
    // Ids are compared, not names, because two different accounts may share a name.
    if (m_strOutID == m_strInID) {
        ToolTip(this, L"转出账户和转入账户不能一样，请重新选择！");
        return;
    }
    // The amount that follows the last one changed is up to date, in cents,
    // as shown; both are booked as they stand in their boxes.
    Recompute(m_nLastChanged);
    // Rounding to cents comes before the checks: 10.126 becomes 10.13, and 0.004 becomes 0 and is
    // refused as too small.
    const double out = Cents(RateNumber(m_outAmount.GetWindowStr())), rate = RateNumber(m_rate.GetWindowStr()),
                 in = Cents(RateNumber(m_inAmount.GetWindowStr()));
    if (out < 0.01) {
        ToolTip(this, L"金额应该大于0元，请输入正确的金额！");
        return;
    }
    // This lower limit also keeps the 1.0 / rate below from dividing by zero.
    if (rate < 0.00001) {
        ToolTip(this, L"汇率不能为零，请输入正确的汇率！");
        return;
    }
    if (in < 0.01) {
        ToolTip(this, L"金额应该大于0元，请输入正确的金额！");
        return;
    }
    AccExchangeInfo info;
    info.RecCode = m_strRecCode;
    info.RecDate = vel::account::PickerDate(m_date);
    info.Remark = m_remark.GetWindowStr();
    // The accounts the user picked, by id: two of them may share a name.
    info.OutAccID = static_cast<int>(std::wcstol(m_strOutID.GetString(), nullptr, 10));
    info.InAccID = static_cast<int>(std::wcstol(m_strInID.GetString(), nullptr, 10));
    // Passed on as incoming per outgoing unit in both modes, so a divisor is turned over: 7.1 in
    // mode 2 becomes about 0.1408.
    info.ExRate = m_nRateMode == 1 ? rate : 1.0 / rate;
    info.Amount = out;
    info.InAmount = in;
    CAccountBLL bll;
    // On failure the dialog stays open with its entries, so the user can try again.
    if (!vel::db::InTransaction([&] { return bll.SaveTransfer(info) != FALSE; })) {
        ToolTip(this, L"保存失败！");
        return;
    }
    // The lambda holds info by reference, so a code that the save puts into it is kept here.
    m_strRecCode = info.RecCode;
    ToolTip(this, L"保存成功！");
    // The pause of one second lets the message be read; OnTimer then closes the dialog.
    SetTimer(TIMER_CLOSE, 1000, nullptr);
}

void CAccExchangeDlg::OnDelete()
{
    // The right is checked before the question is asked, and a refusal of either leaves the
    // transfer as it is.
    if (!vel::account::Allowed(this, L"040205")) return;
    if (!vel::account::Ask(this, L"您确认要删除该转账记录吗？")) return;
    const CString outName = vel::account::SelectorText(m_selOut), inName = vel::account::SelectorText(m_selIn);
    const double out = RateNumber(m_outAmount.GetWindowStr());
    CString text;
    // Built from what the boxes show, before the transfer is deleted.
    text.Format(L"单号:%s,转出账户:%s,转入账户：%s，金额：%0.2lf", m_strRecCode.GetString(), outName.GetString(),
                inName.GetString(), out);
    CAccountBLL bll;
    // The records, the balances and the log row go together.
    if (!vel::db::InTransaction([&] {
            // The log row is written only when the deletion succeeded, and a failure of either
            // makes the whole step fail.
            return bll.DelAccExchangeBill(m_strRecCode) &&
                   CDBAdapter::GetInstance()->WriteOperateLog(L"资金", L"账户转账", L"删除", text);
        }))
        return;
    ToolTip(this, L"删除成功！");
    SetTimer(TIMER_CLOSE, 1500, nullptr);
}

void CAccExchangeDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_CLOSE) return;
    // A window timer repeats until it is stopped, so it is stopped before the dialog ends.
    KillTimer(nIDEvent);
    m_bDone = true;
    EndDialog(IDOK);
}

LRESULT CAccExchangeDlg::OnFrameClose(WPARAM, LPARAM)
{
    // Closing by the frame saves nothing and returns IDCANCEL, where the timer returns IDOK.
    EndDialog(IDCANCEL);
    return 0;
}
