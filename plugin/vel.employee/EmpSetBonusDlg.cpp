/*
 * Edits one commission rule per kind of business. Choosing a kind leads to OnKindChosen, which
 * sets m_nKind and has LoadKind fill the controls from the stored row; OnSave turns them back into
 * a type text and a value through ReadRule and stores them under m_nKind. The type text decides
 * how the value is read: a plain number for the fixed percentage and the fixed amount, a JSON
 * array of four bands for the tiers. LoadKind and ReadRule therefore have to agree on those texts
 * and on the field names.
 */
#include "EmpSetBonusDlg.h"

#include "EmployeeData.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <json/json.h>

namespace {

// The number edits in control order, with their decimal digits.
const struct {
    // Row i belongs to m_edits[i], both in OnInitDialog and in Edit.
    UINT id;
    // Band amounts are whole numbers; rates and the amount per service take two decimals.
    unsigned digits;
} kEdits[CEmpSetBonusDlg::EDIT_COUNT] = {
    {CEmpSetBonusDlg::IDC_FIXED_RATE, 2}, {CEmpSetBonusDlg::IDC_BAND1_AMT, 0}, {CEmpSetBonusDlg::IDC_BAND1_RATE, 2},
    {CEmpSetBonusDlg::IDC_BAND2_AMT, 0},  {CEmpSetBonusDlg::IDC_BAND2_RATE, 2}, {CEmpSetBonusDlg::IDC_BAND3_AMT, 0},
    {CEmpSetBonusDlg::IDC_BAND3_RATE, 2}, {CEmpSetBonusDlg::IDC_BAND4_AMT, 0},  {CEmpSetBonusDlg::IDC_BAND4_RATE, 2},
    {CEmpSetBonusDlg::IDC_PER_SERVICE_AMT, 2},
};

const struct {
    const wchar_t* code;
    // The number the rule is stored under. The table order is that of the navigation, so 4 stands
    // before 3.
    int type;
    const wchar_t* caption;
} kKinds[] = {
    {L"XSCP", 1, L"销售产品提成"}, {L"KHKK", 2, L"客户开卡提成"}, {L"HLYJ", 4, L"消费业绩提成"},
    {L"HLFW", 3, L"手工服务提成"}, {L"CZ", 5, L"客户充值提成"},
};

const wchar_t* const kTooHigh = L"提成比例不能大于等于100%";

CString OrZero(const CString& s) { return s.IsEmpty() ? CString(L"0") : s; }
// Numbers compare as the decimal number at the start of the text.
bool AtLeastHundred(const CString& s) { return std::wcstod(s, nullptr) >= 100.0; }
// The edits show "0.00" for a zero they formatted: zero is a number, not a text.
bool IsZero(const CString& s) { return std::wcstod(s, nullptr) == 0.0; }
// Accepts a text or a number; a key that is absent or of another type gives an empty string.
CString JsonText(const Json::Value& v, const char* key)
{
    const Json::Value& m = v[key];
    return m.isString() || m.isNumeric() ? CString(m.asString().c_str()) : CString();
}

} // namespace

CEmpSetBonusDlg::CEmpSetBonusDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_SAVE, &CEmpSetBonusDlg::OnSave);
    MapCommand(IDC_CLOSE, &CEmpSetBonusDlg::OnCloseClicked);
    MapMessage(CVelSettingCtrl::kChosenMessage, &CEmpSetBonusDlg::OnKindChosen);
}

CEmpSetBonusDlg::~CEmpSetBonusDlg() = default;

DialogTemplate CEmpSetBonusDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"提成设置";
    t.rect = CRect(0, 0, 575, 370);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.fontFace = L"MS Shell Dlg";
    t.fontSize = 8;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    auto label = [&](UINT id, const wchar_t* text, int x, int y, int w) {
        t.items.push_back({L"STATIC", text, id, CRect(x, y + 3, x + w, y + 21), vis});
    };
    auto edit = [&](UINT id, int x, int y, int w) {
        t.items.push_back({L"EDIT", L"", id, CRect(x, y, x + w, y + 24), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    };
    // WS_GROUP on the first radio button opens the group, and on the save button it ends it.
    auto radio = [&](UINT id, const wchar_t* text, int y, bool first) {
        t.items.push_back({L"BUTTON", text, id, CRect(180, y, 420, y + 20),
                           static_cast<DWORD>(vis | WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? WS_GROUP : 0))});
    };
    radio(IDC_FIXED, L"按业绩固定比例提成", 50, true);
    edit(IDC_FIXED_RATE, 205, 78, 90);
    label(IDC_FIRST_LABEL, L"%", 300, 78, 20);
    radio(IDC_TIERED, L"按业绩阶梯比例提成", 118, false);
    const UINT bandIds[4][2] = {{IDC_BAND1_AMT, IDC_BAND1_RATE}, {IDC_BAND2_AMT, IDC_BAND2_RATE},
                                {IDC_BAND3_AMT, IDC_BAND3_RATE}, {IDC_BAND4_AMT, IDC_BAND4_RATE}};
    const wchar_t* const numbers[4] = {L"1、", L"2、", L"3、", L"4、"};
    for (int i = 0; i < 4; ++i) {
        const int y = 146 + 32 * i;
        // Three labels per band: IDs 9018 to 9020 for the first and 9027 to 9029 for the last,
        // just below IDC_PER_SERVICE_LABEL at 9030. A fifth band or a fourth label would run into
        // that number.
        const UINT first = IDC_FIRST_LABEL + 1 + 3 * i;
        label(first, numbers[i], 205, y, 22);
        edit(bandIds[i][0], 230, y, 90);
        label(first + 1, i < 3 ? L"以内，" : L"以上，", 325, y, 45);
        edit(bandIds[i][1], 372, y, 70);
        label(first + 2, L"%", 447, y, 20);
    }
    radio(IDC_PER_SERVICE, L"按护理次数提固定金额", 280, false);
    edit(IDC_PER_SERVICE_AMT, 205, 306, 90);
    label(IDC_PER_SERVICE_LABEL, L"元/次", 300, 306, 50);
    t.items.push_back({L"BUTTON", L"保存", IDC_SAVE, CRect(390, 330, 465, 357), vis | WS_TABSTOP | WS_GROUP});
    t.items.push_back({L"BUTTON", L"关闭", IDC_CLOSE, CRect(475, 330, 550, 357), vis | WS_TABSTOP});
    return t;
}

// An ID not in kEdits yields the first edit, the fixed rate, and no error.
CVelNumberEdit& CEmpSetBonusDlg::Edit(UINT nID)
{
    for (int i = 0; i < EDIT_COUNT; ++i)
        if (kEdits[i].id == nID) return m_edits[i];
    return m_edits[0];
}

CVelRadioBox& CEmpSetBonusDlg::Radio(UINT nID)
{
    return nID == IDC_TIERED ? m_tiered : nID == IDC_PER_SERVICE ? m_perService : m_fixed;
}

BOOL CEmpSetBonusDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"提成设置");
    // The label "元/次" shares its number with the navigation: hold it by handle first.
    m_hPerServiceLabel = ::GetDlgItem(m_hWnd, IDC_PER_SERVICE_LABEL);
    m_nav.Create(CRect(0, 0, 150, 100), this, IDC_NAV);
    // Hidden until OnSize has given it its real place.
    m_nav.ShowWindow(SW_HIDE);
    // Without MER only the kind with type 1 is offered.
    const bool mer = CUtil::GetMemoryValue(L"_VELSOFTVER") == L"MER";
    for (const auto& k : kKinds)
        if (mer || k.type == 1) m_nav.AddItem(k.code, k.caption, k.caption, L"", L"", 1);
    m_nav.SetSelectedItemByName(L"销售产品提成");

    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    m_close.SubclassDlgItem(IDC_CLOSE, this);
    m_fixed.SubclassDlgItem(IDC_FIXED, this);
    m_tiered.SubclassDlgItem(IDC_TIERED, this);
    m_perService.SubclassDlgItem(IDC_PER_SERVICE, this);
    for (int i = 0; i < EDIT_COUNT; ++i) {
        m_edits[i].SubclassDlgItem(kEdits[i].id, this);
        m_edits[i].SetPositiveNumber(1);
        m_edits[i].SetDecimalDigits(kEdits[i].digits);
    }
    // ReadRule derives this amount from the other bands, so it can't be typed.
    Edit(IDC_BAND4_AMT).SetReadOnly(TRUE);

    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    // Must match the initial m_nKind and the caption selected above, or a first save would go to a
    // kind other than the one displayed.
    LoadKind(1);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CEmpSetBonusDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can come before the navigation exists; OnInitDialog calls this again
    // afterwards.
    if (!m_nav.IsWindow()) return;
    m_nav.MoveWindow(1, 24, 150, cy - 22);
    m_nav.ShowWindow(SW_SHOW);
}

LRESULT CEmpSetBonusDlg::OnKindChosen(WPARAM wParam, LPARAM)
{
    const auto* item = reinterpret_cast<const tagSettingItem*>(wParam);
    if (!item) return 0;
    for (const auto& k : kKinds)
        if (item->strID == k.code) {
            // Set before loading, so that OnSave writes to the kind on display. An unknown code
            // changes nothing.
            m_nKind = k.type;
            LoadKind(k.type);
        }
    return 0;
}

// SetCheck on one button doesn't clear the others, so all three are set.
void CEmpSetBonusDlg::Select(UINT nRadio)
{
    for (CVelRadioBox* r : {&m_fixed, &m_tiered, &m_perService}) r->SetCheck(r == &Radio(nRadio) ? 1 : 0);
}

// Shows the stored rule of a kind, taking 1 for a number outside 1 to 5. The edits are emptied
// first, so nothing of the former kind remains in fields the new rule doesn't fill. The amount per
// service is offered for type 3 alone.
void CEmpSetBonusDlg::LoadKind(int nTypeID)
{
    if (nTypeID < 1 || nTypeID > 5) nTypeID = 1;
    for (CVelNumberEdit& e : m_edits) e.SetWindowTextW(CString());
    const int show = nTypeID == 3 ? SW_SHOW : SW_HIDE;
    m_perService.ShowWindow(show);
    Edit(IDC_PER_SERVICE_AMT).ShowWindow(show);
    ::ShowWindow(m_hPerServiceLabel, show);

    const Json::Value rows = GetBonusSetting(nTypeID);
    // A result that is no array is shown as a fixed percentage of 0, the same as an unknown type
    // below.
    if (!rows.isArray()) {
        Select(IDC_FIXED);
        Edit(IDC_FIXED_RATE).SetWindowTextW(L"0");
        return;
    }
    if (rows.empty()) return;
    const CString type = JsonText(rows[0], "BonusType");
    const CString value = JsonText(rows[0], "BonusVal");
    if (type == L"固定比例") {
        Select(IDC_FIXED);
        Edit(IDC_FIXED_RATE).SetWindowTextW(value);
    } else if (type == L"固定金额") {
        Select(IDC_PER_SERVICE);
        Edit(IDC_PER_SERVICE_AMT).SetWindowTextW(value);
    } else if (type == L"阶梯比例") {
        Select(IDC_TIERED);
        Json::Value bands;
        Json::CharReaderBuilder b;
        std::string errors;
        // Kept in a variable because the parser gets pointers into it.
        const std::string text = value.ToUtf8();
        std::unique_ptr<Json::CharReader> reader(b.newCharReader());
        // Text that is empty or no JSON array leaves the tiers selected with blank edits.
        if (!value.IsEmpty() && reader->parse(text.data(), text.data() + text.size(), &bands, &errors) && bands.isArray()) {
            const UINT ids[4][2] = {{IDC_BAND1_AMT, IDC_BAND1_RATE}, {IDC_BAND2_AMT, IDC_BAND2_RATE},
                                    {IDC_BAND3_AMT, IDC_BAND3_RATE}, {IDC_BAND4_AMT, IDC_BAND4_RATE}};
            // At most four bands are taken; with fewer, the remaining edits stay blank.
            for (Json::ArrayIndex i = 0; i < bands.size() && i < 4; ++i) {
                Edit(ids[i][0]).SetWindowTextW(JsonText(bands[i], "RefAmt"));
                Edit(ids[i][1]).SetWindowTextW(JsonText(bands[i], "BonusRate"));
            }
        }
    } else {
        Select(IDC_FIXED);
        Edit(IDC_FIXED_RATE).SetWindowTextW(L"0");
    }
}

// Turns the controls into what LoadKind reads back, with blank fields as 0. Only percentages are
// limited: 99.99 passes and 100 is refused, while an amount per service has no such limit.
bool CEmpSetBonusDlg::ReadRule(CString& type, CString& value, CString& message)
{
    auto text = [&](UINT id) { return OrZero(Edit(id).GetWindowStr()); };
    if (m_fixed.GetRadioCheck()) {
        type = L"固定比例";
        value = text(IDC_FIXED_RATE);
        if (AtLeastHundred(value)) return message = kTooHigh, false;
    } else if (m_perService.GetRadioCheck()) {
        type = L"固定金额";
        value = text(IDC_PER_SERVICE_AMT);
    } else if (m_tiered.GetRadioCheck()) {
        type = L"阶梯比例";
        CString amt[4], rate[4];
        const UINT ids[3][2] = {{IDC_BAND1_AMT, IDC_BAND1_RATE}, {IDC_BAND2_AMT, IDC_BAND2_RATE}, {IDC_BAND3_AMT, IDC_BAND3_RATE}};
        for (int i = 0; i < 3; ++i) {
            amt[i] = text(ids[i][0]);
            rate[i] = text(ids[i][1]);
            if (AtLeastHundred(rate[i])) return message = kTooHigh, false;
        }
        // The top band starts where the last band that has an amount ends,
        // and keeps the last rate unless one is typed for it.
        amt[3] = L"0";
        // Example: amounts 1000, 5000 and 0 give the top band 5000, from band 2; three zeros leave
        // it at 0.
        for (int i = 2; i >= 0; --i)
            if (!IsZero(amt[i])) {
                amt[3] = amt[i];
                break;
            }
        rate[3] = Edit(IDC_BAND4_RATE).GetWindowStr();
        if (rate[3].IsEmpty() || IsZero(rate[3])) {
            // Blank and 0.00 both mean that no rate was typed. With rates 1, 2 and 0 in the lower
            // bands, the top band gets 2, from band 2.
            rate[3] = L"0";
            for (int i = 2; i >= 0; --i)
                if (!IsZero(rate[i])) {
                    rate[3] = rate[i];
                    break;
                }
        }
        if (AtLeastHundred(rate[3])) return message = kTooHigh, false;
        // Each field is stored as text and rowno counts from 1; the example's last object is
        // {"rowno":"4","RefAmt":"5000","BonusRate":"2"}.
        CString objects[4];
        for (int i = 0; i < 4; ++i)
            objects[i].Format(L"{\"rowno\":\"%d\",\"RefAmt\":\"%s\",\"BonusRate\":\"%s\"}", i + 1, amt[i].GetString(),
                              rate[i].GetString());
        value.Format(L"[%s,%s,%s,%s]", objects[0].GetString(), objects[1].GetString(), objects[2].GetString(),
                     objects[3].GetString());
    }
    return true;
}

void CEmpSetBonusDlg::OnSave()
{
    CString type, value, message;
    // May point into message, which is declared outside the try block so that its text still
    // exists when the tip is shown.
    const wchar_t* tip;
    try {
        // A refused rule ends here with ReadRule's message, and nothing is stored.
        if (!ReadRule(type, value, message)) tip = message;
        else if (SaveBonusSetting(m_nKind, type, value)) tip = L"提成设置保存成功！";
        else tip = L"提成设置保存失败，请重启Brenmora重试。";
    } catch (...) {
        tip = L"保存提成设置失败，请重启Brenmora再试。";
    }
    ShowToolTips(tip, this, 96, 0, 0, 1000, 380, 32);
}

// Ends the modal loop; entries not saved are dropped.
void CEmpSetBonusDlg::OnCloseClicked() { EndDialog(IDCANCEL); }
