/*
 * Shows a customer's sale type and price rule and stores them as soon as the user changes one of
 * them. SetCustName comes first, then LoadPriceSet fills the controls; the change handlers end in
 * SavePriceSet, which reads the controls back. Filling controls raises the same notifications as
 * typing, so m_bLoading is held during every programmatic change and the handlers do nothing while
 * it is set. The discount field counts only under the fixed-discount rule; under the other rules
 * it is reset to 100.00 and disabled.
 */
#include "CustPriceConfig.h"

#include "CardCommon.h"
#include "SuperLog.h"

using namespace vel::cards;

namespace {

// The order carries meaning: index i stands for stored rule i + 1, and kExplainIDs follows the
// same order.
const UINT kRadios[4] = {CCustPriceConfig::IDC_ORIGINAL, CCustPriceConfig::IDC_LAST, CCustPriceConfig::IDC_FIXED,
                         CCustPriceConfig::IDC_QUOTE};
const UINT kExplainIDs[4] = {2146, 2147, 2148, 2150};

// Clears the flag when the scope ends, whatever happens inside.
struct FlagScope {
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    // Sets false instead of restoring the earlier value, so two scopes must not be nested: the end
    // of the inner one would lift the guard of the outer one.
    ~FlagScope() { flag = false; }
    bool& flag;
};

} // namespace

DialogTemplate CCustPriceConfig::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(700, 200);
    AddCtl(t, L"STATIC", L"批发/零售：", 2141);
    AddCtl(t, L"STATIC", L"零售客户，在记销售时自动带出货品销售价；批发客户则自动带出货品批发价", 2142);
    AddCtl(t, L"BUTTON", L"使用货品原价", IDC_ORIGINAL, WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP);
    AddCtl(t, L"BUTTON", L"使用上次交易价格", IDC_LAST, WS_TABSTOP | BS_AUTORADIOBUTTON);
    AddCtl(t, L"BUTTON", L"使用固定折扣", IDC_FIXED, WS_TABSTOP | BS_AUTORADIOBUTTON);
    AddCtl(t, L"BUTTON", L"优先使用报价单", IDC_QUOTE, WS_TABSTOP | BS_AUTORADIOBUTTON);
    AddCtl(t, L"STATIC", L"记销售时批发客户自动带出批发价，零售客户带出销售价", 2146);
    AddCtl(t, L"STATIC", L"记销售时优先使用该客户上次交易价，找不到则使用货品原价", 2147);
    AddCtl(t, L"STATIC", L"%  记销售时自动设置货品折扣", 2148);
    AddCtl(t, L"STATIC", L"记销售时自动查找客户报价单，并优先使用客户报价单的价格", 2150);
    AddCtl(t, L"EDIT", L"100.00", IDC_DISCOUNT, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    return t;
}

BOOL CCustPriceConfig::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_label.SubclassDlgItem(2141, this);
    m_note.SubclassDlgItem(2142, this);
    for (int i = 0; i < 4; ++i) {
        m_radios[i].SubclassDlgItem(kRadios[i], this);
        m_explain[i].SubclassDlgItem(kExplainIDs[i], this);
    }
    m_discount.SubclassDlgItem(IDC_DISCOUNT, this);
    m_discount.SetPositiveNumber(1);
    m_discount.SetDecimalDigits(2);
    m_saleType.Create(this, IDC_SALETYPE, 2, 0);
    m_saleType.SetListSize(120, 100);
    m_saleType.SetEditEnable(0);
    CStringArray rows;
    rows.Add(L"零售客户|LSKH|1");
    rows.Add(L"批发客户|PFKH|2");
    m_saleType.SetListData(rows);
    // Two mappings because the button IDs are not contiguous: 2143 to 2145, then 2149, with
    // explanation labels on 2146 to 2148 in between.
    MapCommandRange(IDC_ORIGINAL, IDC_FIXED, &CCustPriceConfig::OnRadio);
    MapCommandRange(IDC_QUOTE, IDC_QUOTE, &CCustPriceConfig::OnRadio);
    MapControl(EN_CHANGE, IDC_DISCOUNT, &CCustPriceConfig::OnDiscountChange);
    MapMessage(CVelSelectWnd::MSG_PICK, &CCustPriceConfig::OnSaleTypePicked);
    // Defaults writes to the discount field, whose EN_CHANGE is already mapped; the flag keeps
    // that from starting a save.
    FlagScope loading(m_bLoading);
    Defaults();
    return TRUE;
}

void CCustPriceConfig::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_discount.GetSafeHwnd()) return;
    m_label.MoveWindow(20, 18, 75, 20);
    m_saleType.MoveWindow(97, 14, 110, 26);
    m_note.MoveWindow(220, 18, std::max(100, cx - 230), 20);
    // Resource order: quotation, original price, last price, fixed discount.
    const int order[4] = {3, 0, 1, 2};
    // The rows close up on a low page so the fourth stays in sight.
    const int step = std::clamp((cy - 55 - 24) / 3, 24, 30);
    // The step takes the space left under y = 55 less one 24-pixel row, shared among three gaps,
    // within 24 to 30. A height of 160 gives (160 - 79) / 3 = 27 and rows at 55, 82, 109 and 136;
    // a height of 200 gives 40, cut to 30.
    for (int k = 0; k < 4; ++k) {
        const int i = order[k], y = 55 + step * k;
        m_radios[i].MoveWindow(20, y, 140, 22);
        if (i == 2) {
            m_discount.MoveWindow(165, y, 70, 24);
            m_explain[i].MoveWindow(240, y + 3, std::max(100, cx - 250), 20);
        } else {
            m_explain[i].MoveWindow(165, y + 3, std::max(100, cx - 175), 20);
        }
    }
}

// Checks exactly the button with this ID. Resetting the discount raises EN_CHANGE, so callers hold
// m_bLoading around the call.
void CCustPriceConfig::Select(UINT nID)
{
    for (int i = 0; i < 4; ++i) m_radios[i].SetCheck(kRadios[i] == nID ? 1 : 0);
    const bool fixed = nID == IDC_FIXED;
    if (!fixed) m_discount.SetWindowText(L"100.00");
    m_discount.EnableWindow(fixed ? TRUE : FALSE);
}

void CCustPriceConfig::Defaults()
{
    m_saleType.SetSelItemByVal(L"零售客户", 0);
    Select(IDC_ORIGINAL);
}

int CCustPriceConfig::PriceSet() const
{
    for (int i = 0; i < 4; ++i)
        if (m_radios[i].GetCheck()) return kRadios[i] == IDC_QUOTE ? 4 : i + 1;
    // No button checked counts as the original price.
    return 1;
}

void CCustPriceConfig::LoadPriceSet()
{
    FlagScope loading(m_bLoading);
    // Put in place before the read, so an unnamed customer, a missing row or a read error leaves
    // retail and original price, not the previous customer's settings.
    Defaults();
    if (m_strCustName.IsEmpty()) return;
    try {
        CppSQLite3Query q = m_bll.GetCustPriceSetQ(m_strCustName);
        if (q.eof()) return;
        m_saleType.SetSelItemByVal(q.getIntField(L"CompanySaleType", 1) == 1 ? L"零售客户" : L"批发客户", 0);
        const int set = q.getIntField(L"PriceSet", 1);
        // A rule outside 1 to 4 would index past kRadios; it is ignored and the original price
        // stays selected.
        if (set >= 1 && set <= 4) Select(kRadios[set - 1]);
        if (set == 3) {
            CString s;
            // The rate is stored as a fraction and shown as a percentage: 0.85 appears as 85.00,
            // and SavePriceSet divides by 100 again.
            s.Format(L"%.02lf", q.getFloatField(L"DiscountRate", 1) * 100);
            m_discount.SetWindowText(s);
        }
    } catch (CppSQLite3Exception&) {
    }
}

void CCustPriceConfig::SavePriceSet()
{
    if (m_strCustName.IsEmpty()) return;
    FlagScope loading(m_bLoading);
    CString type;
    m_saleType.GetWindowTextW(type);
    const int set = PriceSet();
    const double rate = set == 3 ? std::wcstod(m_discount.GetWindowStr(), nullptr) / 100 : 1.0;
    CStringArray f;
    // The fields are passed by position: name, sale type (1 retail, 2 wholesale), rule, rate.
    f.Add(m_strCustName);
    CString s;
    s.Format(L"%d", type == L"零售客户" ? 1 : 2);
    f.Add(s);
    s.Format(L"%d", set);
    f.Add(s);
    s.Format(L"%.02lf", rate);
    f.Add(s);
    // Stays FALSE if the call throws, so an exception and a refused save are both reported by the
    // log line below.
    BOOL ok = FALSE;
    try {
        ok = m_bll.SaveCustPriceSet(f);
    } catch (CppSQLite3Exception&) {
    }
    if (!ok) CSuperLog::WriteLog(L"保存客户价格策略失败！请稍后重试。", CSuperLog::enLogInfoNormal, true);
}

void CCustPriceConfig::OnRadio(UINT nID)
{
    if (m_bLoading) return;
    {
        // This scope must close before SavePriceSet, which opens its own on the same flag.
        FlagScope loading(m_bLoading);
        Select(nID);
    }
    SavePriceSet();
}

void CCustPriceConfig::OnDiscountChange()
{
    if (!m_bLoading) SavePriceSet();
}

LRESULT CCustPriceConfig::OnSaleTypePicked(WPARAM, LPARAM lParam)
{
    // The control ID in lParam tells whether the pick came from this page's sale-type box.
    if (static_cast<UINT>(lParam) == IDC_SALETYPE && !m_bLoading) SavePriceSet();
    return 0;
}
