/*
 * Lets the user choose how a supplier's purchase prices are filled in: original price, last price
 * or a fixed discount. There is no save button: the handlers of the radio buttons and the discount
 * box call SavePriceSet themselves. Filling the controls from code raises the same change
 * notification as typing, so m_bBusy mutes the handlers meanwhile. LoadPriceSet and SavePriceSet
 * leave the flag at 0, whereas OnPlainPrice puts back the value it found.
 */
#include "SupPriceSet.h"

#include "PartnerCardPage.h"
#include "SuperLog.h"
#include "VelControlApi.h"

using namespace vel::partnercard;

namespace {

// The order carries meaning: position i stands for policy number i + 1 in PriceSet, and kNoteIDs
// follows the same order.
const UINT kRadioIDs[3] = {CSupPriceSet::IDC_ORIGINAL, CSupPriceSet::IDC_LAST, CSupPriceSet::IDC_FIXED};
const UINT kNoteIDs[3] = {2146, 2147, 2148};

// Sets the busy flag for a scope and gives back what it was.
struct BusyScope {
    explicit BusyScope(int& f) : flag(f), before(f) { flag = 1; }
    ~BusyScope() { flag = before; }
    int& flag;
    int before;
};
// Sets the busy flag while a load or save runs; once one has run the tab
// stores what the user changes.
struct WorkScope {
    explicit WorkScope(int& f) : flag(f) { flag = 1; }
    ~WorkScope() { flag = 0; }
    int& flag;
};

} // namespace

DialogTemplate CSupPriceSet::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(700, 200);
    AddCtl(t, L"BUTTON", L"使用货品原价", IDC_ORIGINAL, WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP);
    AddCtl(t, L"BUTTON", L"使用上次交易价格", IDC_LAST, WS_TABSTOP | BS_AUTORADIOBUTTON);
    AddCtl(t, L"BUTTON", L"使用固定折扣", IDC_FIXED, WS_TABSTOP | BS_AUTORADIOBUTTON);
    AddCtl(t, L"EDIT", L"100.00", IDC_DISCOUNT, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"STATIC", L"(记进货时自动带出货品进货价)", 2146);
    AddCtl(t, L"STATIC", L"(记进货时优先使用该供应商上次交易价，找不到则使用货品原价)", 2147);
    AddCtl(t, L"STATIC", L"%  (记进货时自动带出货品折扣)", 2148);
    return t;
}

BOOL CSupPriceSet::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < 3; ++i) {
        m_radios[i].SubclassDlgItem(kRadioIDs[i], this);
        m_notes[i].SubclassDlgItem(kNoteIDs[i], this);
    }
    m_discount.SubclassDlgItem(IDC_DISCOUNT, this);
    m_discount.SetPositiveNumber(1);
    m_discount.SetDecimalDigits(2);
    m_discount.SetWindowText(L"100.00");
    m_discount.EnableWindow(FALSE);
    m_radios[0].SetCheck(1);
    // Mapped after the starting values are set, so that filling in 100.00 above does not reach
    // OnDiscountChange.
    MapCommandRange(IDC_ORIGINAL, IDC_LAST, &CSupPriceSet::OnPlainPrice);
    MapCommand(IDC_FIXED, &CSupPriceSet::OnFixedDiscount);
    MapControl(EN_CHANGE, IDC_DISCOUNT, &CSupPriceSet::OnDiscountChange);
    return TRUE;
}

void CSupPriceSet::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizes that arrive before OnInitDialog has attached the controls are ignored, and so is
    // minimising, which has no useful width.
    if (!m_discount.GetSafeHwnd() || nType == SIZE_MINIMIZED) return;
    const int noteWidth = std::max(50, cx - 275);
    m_radios[0].MoveWindow(80, 20, 175, 20);
    m_notes[0].MoveWindow(265, 20, noteWidth, 20);
    m_radios[1].MoveWindow(80, 50, 175, 20);
    m_notes[1].MoveWindow(265, 50, noteWidth, 20);
    m_radios[2].MoveWindow(80, 80, 97, 24);
    m_discount.MoveWindow(177, 80, 70, 24);
    m_notes[2].MoveWindow(247, 80, std::max(50, cx - 257), 24);
}

void CSupPriceSet::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

// Sets all three buttons, because checking one from code does not clear the others.
void CSupPriceSet::Check(UINT nID)
{
    for (int i = 0; i < 3; ++i) m_radios[i].SetCheck(kRadioIDs[i] == nID ? 1 : 0);
}

// Gives the stored policy number: 1 original price, 2 last price, 3 fixed discount. With no button
// checked it falls back to 1.
int CSupPriceSet::PriceSet() const
{
    for (int i = 0; i < 3; ++i)
        if (m_radios[i].GetCheck()) return i + 1;
    return 1;
}

void CSupPriceSet::LoadPriceSet()
{
    // Held until the function returns, so none of the texts set below is saved back as if the user
    // had typed it.
    WorkScope busy(m_bBusy);
    // A supplier without a policy of its own shows the original price, not
    // the policy of the supplier shown before.
    m_discount.SetWindowText(L"100.00");
    m_discount.EnableWindow(FALSE);
    Check(IDC_ORIGINAL);
    if (m_strName.IsEmpty()) return;
    try {
        CSupplierBll bll;
        CppSQLite3Query q = bll.GetSupplierPriceSet(m_strName);
        if (q.eof()) return;
        const int set = q.getIntField(L"PriceSet", 1);
        // Any value other than 1 or 2 is shown as the fixed discount.
        Check(set == 1 ? IDC_ORIGINAL : set == 2 ? IDC_LAST : IDC_FIXED);
        CString s;
        // The rate is stored as a factor and shown as a percentage: 0.955 appears as 95.50, and
        // SavePriceSet divides by 100 to store 0.9550 again.
        s.Format(L"%.02lf", q.getFloatField(L"DiscountRate", 1) * 100);
        m_discount.SetWindowText(s);
        m_discount.EnableWindow(TRUE);
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"读取供应商价格策略失败！") + e.errorMessage(), CSuperLog::enLogInfoNormal, true);
        Tip(L"读取供应商价格策略失败！");
    }
}

void CSupPriceSet::SavePriceSet()
{
    // Stands before the check for a name, so that even a call that stores nothing leaves the flag
    // at 0.
    WorkScope busy(m_bBusy);
    // A supplier not saved yet has no policy of its own; the card's save
    // stores the choice once it has a name.
    if (m_strName.IsEmpty()) return;
    const int set = PriceSet();
    // Only policy 3 takes its factor from the box; the other two store 1.0 whatever the text says.
    const double factor = set == 3 ? std::wcstod(m_discount.GetWindowStr(), nullptr) / 100 : 1.0;
    CString setText, factorText;
    setText.Format(L"%d", set);
    // Four decimals: a percentage such as 95.5 comes back whole.
    factorText.Format(L"%.04lf", factor);
    // Stays false when the call throws, so an exception and a refused save share the report below;
    // the exception's own text is logged in addition.
    bool ok = false;
    try {
        CSupplierBll bll;
        ok = bll.SaveSupplierPriceSet({m_strName, setText, factorText});
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), CSuperLog::enLogInfoNormal, true);
    }
    if (!ok) {
        CSuperLog::WriteLog(L"写入供应商价格策略失败！", CSuperLog::enLogInfoNormal, true);
        Tip(L"写入供应商价格策略失败！");
    }
}

void CSupPriceSet::OnPlainPrice(UINT)
{
    {
        // Resetting the text raises a change notification, which would save once more through
        // OnDiscountChange. The inner block ends before the test below, so the flag has its former
        // value again: a tab that was idle saves once, and one that was busy does not save.
        BusyScope busy(m_bBusy);
        m_discount.SetWindowText(L"100.00");
        m_discount.EnableWindow(FALSE);
    }
    if (!m_bBusy) SavePriceSet();
}

void CSupPriceSet::OnFixedDiscount()
{
    // The box keeps its text, so the policy is saved with the percentage shown until the user
    // edits it.
    m_discount.EnableWindow(TRUE);
    if (!m_bBusy) SavePriceSet();
}

void CSupPriceSet::OnDiscountChange()
{
    // Each change of the text is stored at once, without waiting for the focus to leave the box.
    if (!m_bBusy) SavePriceSet();
}
