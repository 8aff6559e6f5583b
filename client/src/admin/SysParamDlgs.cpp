/*
 * Shows and stores the program's system parameters on two tab pages that share a base class. The
 * base binds a wrapper to each template control it knows, lays out rows, paints the background and
 * offers the two ways of saving: a database setting or an ini setting, each followed by a settings
 * packet. The derived pages load their values in OnInitDialog, after the base has bound the
 * controls. Some boxes store their value as soon as they are clicked, while the rest wait for
 * OnSave; both ways ask MayChange first. CSysParamMainDlg only creates the two pages and puts them
 * into its tab.
 */
#include "SysParamDlgs.h"

#include "AdminUi.h"
#include "DBAdapter.h"
#include "Encode.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "ShellUi.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelEdit.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"

namespace {

constexpr const wchar_t* kSysParamDlgsNoRight = L"您没有权限，请联系管理员！";
constexpr const wchar_t* kSaved = L"保存成功！重启Brenmora后生效。";
constexpr const wchar_t* kSaveFailed = L"保存失败！";
// Labels end at 25 + 100 = 125, one pixel before the controls begin at 126.
constexpr int kLabelX = 25, kLabelWidth = 100, kControlX = 126, kRowHeight = 20;

constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;

DialogTemplate PageTemplate()
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 640, 480);
    t.inPixels = true;
    t.style = WS_CHILD;
    return t;
}

DialogItem Label(UINT id, const wchar_t* text) { return {L"STATIC", text, id, CRect(0, 0, kLabelWidth, 16), WS_VISIBLE}; }
// WS_GROUP on the first button opens a radio group that runs on to the next control with that
// style. Without it, choosing here would clear buttons of the group before.
DialogItem Radio(UINT id, const wchar_t* text, bool first = false)
{
    return {L"BUTTON", text, id, CRect(0, 0, 80, kRowHeight), static_cast<DWORD>(kRadio | (first ? WS_GROUP : 0))};
}
DialogItem Check(UINT id, const wchar_t* text) { return {L"BUTTON", text, id, CRect(0, 0, 80, kRowHeight), kCheck}; }
// Controls the template holds without showing them.
DialogItem ParamHidden(DialogItem item)
{
    item.style &= ~WS_VISIBLE;
    return item;
}

// The sale settlement price's choices with their stored values; both pages
// hold them hidden under the same ids.
struct SettleChoice {
    UINT id;
    const wchar_t* value;
    const wchar_t* text;
};
constexpr SettleChoice kSettleChoices[] = {
    {CSysParamAdvDlg::IDC_SETTLE_RETAIL, L"0", L"零售价"},
    {CSysParamAdvDlg::IDC_SETTLE_WHOLESALE, L"1", L"批发价"},
    {CSysParamAdvDlg::IDC_SETTLE_PURCHASE, L"2", L"进货价"},
    {CSysParamAdvDlg::IDC_SETTLE_COST, L"3", L"成本价"},
};

// The first choice opens a group of its own, so these four don't join the radio buttons placed
// before them in the template.
void AddHiddenSettleChoices(DialogTemplate& t)
{
    for (const SettleChoice& c : kSettleChoices)
        t.items.push_back(ParamHidden(Radio(c.id, c.text, c.id == kSettleChoices[0].id)));
}

// Button types are numbers in the low bits of the style and not separate flags, so the masked
// value must be equal. Auto check box is 3 and auto radio button is 9, which share a bit; a plain
// AND would mix them up.
bool IsKind(const DialogItem& item, DWORD kind)
{
    return item.className == L"BUTTON" && (item.style & BS_TYPEMASK) == kind;
}

CString Flag(BOOL b) { return b ? L"1" : L"0"; }

} // namespace

// ---- what both pages share ----------------------------------------------------------

CSysParamPage::CSysParamPage(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent)
{
    m_fontBold.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
    // The save button and the Enter key in PreTranslateMessage both lead to OnSave, which each
    // derived page supplies.
    MapCommand(IDC_SAVE, &CSysParamPage::OnSave);
}

BOOL CSysParamPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Must run before any Control lookup, here or in a derived OnInitDialog, because it fills the
    // map those lookups use.
    BindControls();
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    if (auto* caption = dynamic_cast<CVelStatic*>(Control(IDC_CAPTION))) caption->SetTextFont(&m_fontBold);
    m_pLine = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\CloudLogin\\line.png");
    return TRUE;
}

// Walks the page's own template and picks a wrapper class by window class and button type, so a
// control added to GetTemplate is bound without further code. The map owns the wrappers and is
// keyed by id: a second control with the same id would replace the first one's wrapper.
void CSysParamPage::BindControls()
{
    for (const DialogItem& item : GetTemplate().items) {
        // The save button has its own member, m_btnSave, and must not be subclassed twice.
        if (item.id == IDC_SAVE || !GetDlgItem(item.id)) continue;
        std::unique_ptr<CWnd> w;
        if (IsKind(item, BS_AUTORADIOBUTTON)) w = std::make_unique<CVelRadioBox>();
        else if (IsKind(item, BS_AUTOCHECKBOX)) w = std::make_unique<CVelCheckBox>();
        else if (item.className == L"STATIC") w = std::make_unique<CVelStatic>();
        else if (item.className == L"EDIT") w = IsNumberEdit(item.id) ? std::unique_ptr<CWnd>(new CVelNumberEdit)
                                                                     : std::unique_ptr<CWnd>(new CVelEdit);
        // Other kinds of control, such as plain push buttons, stay without a wrapper.
        if (!w) continue;
        w->SubclassDlgItem(item.id, this);
        m_controls[item.id] = std::move(w);
    }
}

// Asks the wrapper in the way its class needs. An id without a wrapper, or one that is neither
// check box nor radio button, counts as not checked.
BOOL CSysParamPage::IsChecked(UINT nID)
{
    CWnd* w = Control(nID);
    if (auto* box = dynamic_cast<CVelCheckBox*>(w)) return box->GetCheck() ? TRUE : FALSE;
    if (auto* radio = dynamic_cast<CVelRadioBox*>(w)) return radio->GetRadioCheck() ? TRUE : FALSE;
    return FALSE;
}

// A check box is set through its wrapper and repainted; anything else gets the standard
// BM_SETCHECK message. An unknown id is ignored. Setting one radio button this way doesn't clear
// the others, so callers set each button of a group.
void CSysParamPage::SetChecked(UINT nID, BOOL bChecked)
{
    CWnd* w = Control(nID);
    if (auto* box = dynamic_cast<CVelCheckBox*>(w)) {
        box->SetCheck(bChecked ? 1 : 0);
        box->Invalidate(FALSE);
    } else if (w) {
        w->SendMessage(BM_SETCHECK, bChecked ? 1 : 0);
    }
}

void CSysParamPage::Tip(const CString& strText) { vel::admin::ShowTip(this, strText); }

// Besides returning the answer it shows the refusal, so callers just stop, after putting a clicked
// box back where there is one.
BOOL CSysParamPage::MayChange()
{
    if (CDBAdapter::GetInstance()->CheckPrivilege(L"0604")) return TRUE;
    Tip(kSysParamDlgsNoRight);
    return FALSE;
}

// Writes the setting, then the shared memory copy, then the packet. If the write throws, the later
// two steps don't happen. A null szShared means there is no shared copy to update. bAdapter
// chooses between the two classes that can write the setting, and nPost is handed on to
// MakeSysSetFile unchanged.
void CSysParamPage::SaveTableSetting(const wchar_t* szKey, const CString& strValue, const wchar_t* szShared,
                                     int nPost, bool bAdapter)
{
    if (bAdapter) CDBAdapter::GetInstance()->SaveSysSetting(szKey, strValue);
    else CVelMainBLL::SaveSysSetting(szKey, strValue);
    if (szShared) CUtil::UpdateMemoryValue(szShared, strValue);
    CVelDataCommon::MakeSysSetFile(L"", szKey, strValue, nPost, L"");
}

// The ini counterpart of SaveTableSetting. The section name in the packet tells the two apart:
// SYSCONFIG here, empty text for a database setting.
void CSysParamPage::SaveIniSetting(const wchar_t* szKey, const CString& strValue, const wchar_t* szShared)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", szKey, strValue);
    if (szShared) CUtil::UpdateMemoryValue(szShared, strValue);
    CVelDataCommon::MakeSysSetFile(L"SYSCONFIG", szKey, strValue, 1, L"");
}

// Lays one row from left to right with gaps of 8. Two controls 130 wide start at 126 and at 126 +
// 130 + 8 = 264.
void CSysParamPage::PlaceRow(UINT nLabel, int y, std::initializer_list<std::pair<UINT, int>> controls)
{
    if (CWnd* label = GetDlgItem(nLabel)) label->MoveWindow(kLabelX, y + 2, kLabelWidth, 16);
    int x = kControlX;
    for (const auto& [id, width] : controls) {
        // Edits are 22 high and everything else 20. A control that isn't found still uses up its
        // width, so those after it keep their places.
        if (CWnd* w = GetDlgItem(id)) w->MoveWindow(x, y, width, id == 0 ? 0 : kRowHeight + (dynamic_cast<CEdit*>(w) ? 2 : 0));
        x += width + 8;
    }
}

void CSysParamPage::PlaceSaveButton(int cx, int cy)
{
    if (m_btnSave.IsWindow()) m_btnSave.MoveWindow(cx - 94, cy - 42, 74, 27);
}

// OnPaint covers the whole area from a memory bitmap, so no erasing is needed.
BOOL CSysParamPage::OnEraseBkgnd(CDC*) { return TRUE; }

void CSysParamPage::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    // Each entry is a distance from the top. The line begins where the controls do, just right of
    // the section heading, and a plain grey bar stands in when the image can't be used.
    for (int y : m_separators) {
        const CRect line(kControlX, rc.top + y, rc.right - 10, rc.top + y + 2);
        if (m_pLine && m_pLine->IsValid()) m_pLine->Draw(mem.GetSafeHdc(), line);
        else mem.FillSolidRect(&line, RGB(220, 224, 230));
    }
}

void CSysParamPage::OnDestroy()
{
    CDialog::OnDestroy();
    m_fontBold.DeleteObject();
}

// Both keys are taken before the dialog's default handling can turn them into OK or Cancel. Enter
// saves the page whichever of its controls has the focus.
BOOL CSysParamPage::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        OnSave();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// ---- basic parameters ---------------------------------------------------------------

CSysParamDlg::CSysParamDlg(CWnd* pParent) : CSysParamPage(IDD, pParent)
{
    // The lines run level with the middle of the two headings: the caption spans 25 to 45, the
    // lower heading 362 to 378.
    m_separators = {35, 370};
    MapCommand(IDC_QUERYMODEL, &CSysParamDlg::OnQueryModel);
    // Mapped as a range of one id, because OnIniBox takes the id of the clicked box while the
    // other handlers take nothing.
    MapCommandRange(IDC_STOCKALARM, IDC_STOCKALARM, &CSysParamDlg::OnIniBox);
    MapCommandRange(IDC_SALERECALL, IDC_SALERECALL, &CSysParamDlg::OnIniBox);
    MapCommand(IDC_AUTORUN, &CSysParamDlg::OnAutoRun);
}

DialogTemplate CSysParamDlg::GetTemplate() const
{
    DialogTemplate t = PageTemplate();
    t.caption = L"基本设置";
    const UINT l = IDC_LABEL_FIRST;
    // The labels use consecutive ids from IDC_LABEL_FIRST, and OnInitDialog and OnSize address
    // them by offset: 5 is the grey note beside the copies box and 12 the lower heading. A label
    // put in between shifts the offsets in both.
    t.items = {
        {L"STATIC", L"基本参数", IDC_CAPTION, CRect(25, 25, 125, 45), WS_VISIBLE},
        Label(l + 0, L"数量小数位："),
        Label(l + 1, L"单价小数位："),
        Label(l + 2, L"负库存出库："),
        Radio(IDC_NEGATIVE_ALLOW, L"允许负库存出库", true),
        Radio(IDC_NEGATIVE_DENY, L"禁止负库存出库"),
        Label(l + 3, L"最低销售价："),
        Radio(IDC_LOWPRICE_ALLOW, L"允许低于最低销售价销售", true),
        Radio(IDC_LOWPRICE_DENY, L"禁止低于最低销售价销售"),
        Label(l + 4, L"小票打印份数："),
        {L"EDIT", L"1", IDC_COPIES, CRect(0, 0, 50, 22), kEdit},
        Label(l + 5, L"(销售单选择小票打印时的份数)"),
        Label(l + 6, L"货品条码："),
        Radio(IDC_CODE_UNIQUE, L"不允许条码重复", true),
        Radio(IDC_CODE_REPEAT, L"允许条码重复"),
        Label(l + 7, L"销售明细排序："),
        Radio(IDC_ORDER_NAME, L"按货品名称", true),
        Radio(IDC_ORDER_INPUT, L"按输入顺序"),
        Label(l + 8, L"业绩提成基数："),
        Radio(IDC_BASE_SALES, L"按销售额", true),
        Radio(IDC_BASE_PROFIT, L"按利润额"),
        Label(l + 9, L"启用分词查询："),
        Check(IDC_QUERYMODEL, L"查询货品时根据输入多个关键字查询（关键字空格隔开）"),
        Label(l + 10, L"库存预警提醒："),
        Check(IDC_STOCKALARM, L"打开Brenmora时自动弹出库存预警提醒"),
        Label(l + 11, L"销售单收款："),
        Check(IDC_SALERECALL, L"销售单本次收款默认收全款"),
        {L"STATIC", L"开机自动启动", l + 12, CRect(25, 362, 125, 378), WS_VISIBLE},
        Check(IDC_AUTORUN, L"开机时自动启动Brenmora"),
        {L"BUTTON", L"保存", IDC_SAVE, CRect(0, 0, 74, 27), WS_VISIBLE | WS_TABSTOP},
        ParamHidden(Radio(IDC_HIDDEN_PRICE_SMART, L"智能取价（进货价>批发价>零售价）", true)),
        ParamHidden(Radio(IDC_HIDDEN_PRICE_PURCHASE, L"使用进货价")),
        ParamHidden(Radio(IDC_HIDDEN_PRICE_RETAIL, L"使用零售价")),
        ParamHidden(Radio(IDC_HIDDEN_PRICE_WHOLESALE, L"使用批发价")),
        ParamHidden(Check(IDC_HIDDEN_WEIGHT, L"勾选支持电子条码秤")),
    };
    AddHiddenSettleChoices(t);
    return t;
}

BOOL CSysParamDlg::OnInitDialog()
{
    CSysParamPage::OnInitDialog();
    if (auto* lower = dynamic_cast<CVelStatic*>(Control(IDC_LABEL_FIRST + 12))) lower->SetTextFont(&m_fontBold);
    if (auto* note = dynamic_cast<CVelStatic*>(Control(IDC_LABEL_FIRST + 5))) note->SetTextColor(RGB(128, 128, 128));
    auto* copies = dynamic_cast<CVelNumberEdit*>(Control(IDC_COPIES));
    // One positive digit without decimals is all the box takes, so 0 is the number that OnSave's
    // range check still has to catch.
    copies->SetPositiveNumber(1);
    copies->SetDecimalDigits(0);
    copies->SetIntegerDigits(1);
    copies->SendMessage(EM_LIMITTEXT, 1);

    // Here any text other than 0 counts as on, while the boxes further down are on only for
    // exactly 1.
    SetChecked(IDC_AUTORUN, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AutoRun", L"0") != L"0");

    m_cbPrice.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, CRect(0, 0, 80, 24), this, IDC_PRICEDOT);
    m_cbCount.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, CRect(0, 0, 80, 24), this, IDC_COUNTDOT);
    for (int i = 2; i <= 6; ++i) m_cbPrice.AddString(CString(std::to_wstring(i).c_str()));
    for (int i = 0; i <= 6; ++i) m_cbCount.AddString(CString(std::to_wstring(i).c_str()));
    // A stored value outside a list leaves it without a selection (and Save then keeps it).
    const int count = CUtil::GetCountDecimalDot(), price = CUtil::GetPriceDecimalDot();
    // The count list starts at 0, so value and index are the same. The price list starts at 2, so
    // a stored 4 selects index 2.
    m_cbCount.SetCurSel(count >= 0 && count <= 6 ? count : -1);
    m_cbPrice.SetCurSel(price >= 2 && price <= 6 ? price - 2 : -1);

    // Sets both buttons of a pair: 1 marks the first, 2 the second and 0 neither.
    auto pair = [this](UINT first, UINT second, int which) {
        SetChecked(first, which == 1);
        SetChecked(second, which == 2);
    };
    const CString negative = CVelMainBLL::GetSysSetting(L"NegativeStock");
    // An empty setting counts as allowed. A text other than 1 or 0 marks neither button.
    pair(IDC_NEGATIVE_ALLOW, IDC_NEGATIVE_DENY, negative.IsEmpty() || negative == L"1" ? 1 : negative == L"0" ? 2 : 0);
    const CString low = CVelMainBLL::GetSysSetting(L"LowPrice");
    pair(IDC_LOWPRICE_ALLOW, IDC_LOWPRICE_DENY, low.IsEmpty() || low == L"1" ? 1 : low == L"0" ? 2 : 0);
    const CString copiesText = CVelMainBLL::GetSysSetting(L"SalePrintN");
    copies->SetWindowTextW(copiesText.IsEmpty() ? CString(L"1") : copiesText);
    const CString repeat = CDBAdapter::GetInstance()->GetSysSetting(L"ProdCodeRepeat", L"0");
    // 0 goes with the button that allows repeated codes and is also the default when nothing is
    // stored. Save follows the same mapping, storing 1 when codes must be unique, so both places
    // have to change together.
    pair(IDC_CODE_UNIQUE, IDC_CODE_REPEAT, repeat == L"0" ? 2 : 1);
    SetChecked(IDC_QUERYMODEL, CDBAdapter::GetInstance()->GetSysSetting(L"PRODQUERYMODEL", L"1") == L"1");
    SetChecked(IDC_STOCKALARM, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SHOWSTOCKALERM", L"0") == L"1");
    SetChecked(IDC_SALERECALL, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALERECALL", L"1") == L"1");
    const CString order = CVelMainBLL::GetSysSetting(L"SaleItemOrder");
    pair(IDC_ORDER_NAME, IDC_ORDER_INPUT, order.IsEmpty() || order == L"1" ? 1 : 2);
    const CString base = CVelMainBLL::GetSysSetting(L"PerformBase");
    pair(IDC_BASE_SALES, IDC_BASE_PROFIT, base.IsEmpty() || base == L"1" ? 1 : 2);

    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CSysParamDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // m_cbCount is the last control OnInitDialog creates, so once it has a window the others can
    // be moved without checks.
    if (!GetDlgItem(IDC_CAPTION) || !m_cbCount.IsWindow() || IsIconic()) return;
    const UINT l = IDC_LABEL_FIRST;
    // Rows are 28 apart, from 50 down to 330. Offset 5 is a note within row 4, so from offset 6 on
    // a label stands in the row one lower than its offset.
    auto y = [](int row) { return 50 + 28 * row; };
    PlaceRow(l + 0, y(0), {{IDC_COUNTDOT, 80}});
    PlaceRow(l + 1, y(1), {{IDC_PRICEDOT, 80}});
    PlaceRow(l + 2, y(2), {{IDC_NEGATIVE_ALLOW, 130}, {IDC_NEGATIVE_DENY, 130}});
    PlaceRow(l + 3, y(3), {{IDC_LOWPRICE_ALLOW, 175}, {IDC_LOWPRICE_DENY, 175}});
    PlaceRow(l + 4, y(4), {{IDC_COPIES, 50}, {l + 5, 220}});
    PlaceRow(l + 6, y(5), {{IDC_CODE_UNIQUE, 130}, {IDC_CODE_REPEAT, 130}});
    PlaceRow(l + 7, y(6), {{IDC_ORDER_NAME, 130}, {IDC_ORDER_INPUT, 130}});
    PlaceRow(l + 8, y(7), {{IDC_BASE_SALES, 130}, {IDC_BASE_PROFIT, 130}});
    PlaceRow(l + 9, y(8), {{IDC_QUERYMODEL, 400}});
    PlaceRow(l + 10, y(9), {{IDC_STOCKALARM, 320}});
    PlaceRow(l + 11, y(10), {{IDC_SALERECALL, 320}});
    // PlaceRow gives the note a control's height and top, so it is moved down 3 to line up with
    // the text beside it. PlaceRow resets the top on each layout, so the 3 doesn't add up.
    if (CWnd* note = GetDlgItem(l + 5)) {
        CRect r;
        note->GetWindowRect(&r);
        ScreenToClient(&r);
        note->MoveWindow(r.left, r.top + 3, r.Width(), 16);
    }
    GetDlgItem(l + 12)->MoveWindow(kLabelX, 362, kLabelWidth, 16);
    GetDlgItem(IDC_AUTORUN)->MoveWindow(kControlX, 390, 320, kRowHeight);
    PlaceSaveButton(cx, cy);
    Invalidate(FALSE);
}

bool CSysParamDlg::IsNumberEdit(UINT nID) const { return nID == IDC_COPIES; }

void CSysParamDlg::OnSave()
{
    if (!MayChange()) return;
    // Checked before the first write, so a bad number leaves all settings as they were.
    const long copies = dynamic_cast<CVelNumberEdit*>(Control(IDC_COPIES))->GetLong();
    if (copies < 1 || copies > 9) {
        Tip(L"打印份数在1-9之间！");
        return;
    }
    try {
        CString text;
        // A list without a selection keeps what is stored.
        if (m_cbCount.GetCurSel() >= 0) {
            // The text of the entry is stored and not its index, so the price list's offset of 2
            // needs no correction here.
            m_cbCount.GetLBText(m_cbCount.GetCurSel(), text);
            SaveTableSetting(L"CountDecimalDot", text, L"_COUNTDOT", 0);
        }
        if (m_cbPrice.GetCurSel() >= 0) {
            m_cbPrice.GetLBText(m_cbPrice.GetCurSel(), text);
            SaveTableSetting(L"PriceDecimalDot", text, L"_PRICEDOT", 0);
        }
        SaveTableSetting(L"NegativeStock", Flag(IsChecked(IDC_NEGATIVE_ALLOW)), L"_NegativeStock", 0);
        SaveTableSetting(L"LowPrice", Flag(IsChecked(IDC_LOWPRICE_ALLOW)), nullptr, 0);
        text.Format(L"%d", static_cast<int>(copies));
        SaveTableSetting(L"SalePrintN", text, L"_SalePrintN", 0);
        SaveTableSetting(L"ProdCodeRepeat", Flag(IsChecked(IDC_CODE_UNIQUE)), L"ProdCodeRepeat", 0);
        SaveTableSetting(L"SaleItemOrder", IsChecked(IDC_ORDER_NAME) ? L"1" : L"2", nullptr, 0);
        // The last of the settings and the only one passed with nPost 1; those before it pass 0.
        SaveTableSetting(L"PerformBase", IsChecked(IDC_BASE_SALES) ? L"1" : L"2", nullptr, 1);
        Tip(kSaved);
    } catch (...) {
        Tip(kSaveFailed);
    }
}

void CSysParamDlg::OnQueryModel()
{
    // Saved at once, with the right that Save needs: the box goes back without it.
    const BOOL on = IsChecked(IDC_QUERYMODEL);
    // The click has already changed the box, so a refusal sets the opposite of what it shows now.
    if (!MayChange()) return SetChecked(IDC_QUERYMODEL, !on);
    SaveTableSetting(L"PRODQUERYMODEL", Flag(on), L"_QUERYMODEL", 1, true);
}

void CSysParamDlg::OnIniBox(UINT nID)
{
    const BOOL on = IsChecked(nID);
    if (!MayChange()) return SetChecked(nID, !on);
    // Only two ids are mapped to this handler, so whatever isn't the stock alarm is the
    // full-payment box. A third id would need its own key here.
    SaveIniSetting(nID == IDC_STOCKALARM ? L"SHOWSTOCKALERM" : L"SALERECALL", Flag(on), nullptr);
}

void CSysParamDlg::OnAutoRun()
{
    const BOOL on = IsChecked(IDC_AUTORUN);
    if (!MayChange()) return SetChecked(IDC_AUTORUN, !on);
    // The start entry itself is changed first; the ini value after it is what sets the box the
    // next time the page opens.
    if (on) CUtil::CreateAutoRun();
    else CUtil::DeleteAutoRun();
    SaveIniSetting(L"AutoRun", Flag(on), nullptr);
}

// ---- advanced parameters ------------------------------------------------------------

CSysParamAdvDlg::CSysParamAdvDlg(CWnd* pParent) : CSysParamPage(IDD, pParent)
{
    m_separators = {35};
    // These boxes share one handler, which finds the ini key by id in kAdvIniBoxes. A new box
    // needs an entry in both lists.
    for (UINT id : {IDC_POSRECALL, IDC_IMPORTCARD, IDC_BILLEXT, IDC_SALECOST, IDC_ORDERCOUNT})
        MapCommandRange(id, id, &CSysParamAdvDlg::OnIniBox);
    MapCommand(IDC_COMPRODCOST, &CSysParamAdvDlg::OnComProdCost);
    MapCommand(IDC_SHORTCODE, &CSysParamAdvDlg::OnShortCode);
    MapCommand(IDC_FIXED, &CSysParamAdvDlg::OnFixed);
    MapCommand(IDC_RATIO, &CSysParamAdvDlg::OnRatio);
    MapCommand(IDC_DISPLAY, &CSysParamAdvDlg::OnDisplay);
    MapCommand(IDC_DATELIMIT, &CSysParamAdvDlg::OnDateLimit);
}

namespace {

struct IniBox {
    UINT id;
    const wchar_t* key;
    const wchar_t* def;
    const wchar_t* shared;
};
// Key, default and shared memory name for each box that is stored on click. A null name means that
// no shared copy is written.
constexpr IniBox kAdvIniBoxes[] = {
    {CSysParamAdvDlg::IDC_POSRECALL, L"POSRECALL", L"0", nullptr},
    {CSysParamAdvDlg::IDC_IMPORTCARD, L"IMPORTCARDNO", L"1", nullptr},
    {CSysParamAdvDlg::IDC_BILLEXT, L"BILLEXTPROPSET", L"0", nullptr},
    {CSysParamAdvDlg::IDC_SALECOST, L"SALECOSTINPUTSET", L"0", L"SALECOSTINPUTSET"},
    {CSysParamAdvDlg::IDC_ORDERCOUNT, L"_PRODLIST_ORDER", L"1", L"_PRODLIST_ORDER"},
};

// Keeps two places even for whole numbers: 5 gives 5.00 and 12.5 gives 12.50.
CString TwoDecimals(double d)
{
    CString s;
    s.Format(L"%.02lf", d);
    return s;
}

} // namespace

DialogTemplate CSysParamAdvDlg::GetTemplate() const
{
    DialogTemplate t = PageTemplate();
    t.caption = L"高级设置";
    const UINT l = IDC_LABEL_FIRST;
    // The edit between the fixed and ratio buttons has no WS_GROUP, so the two buttons still form
    // one group.
    t.items = {
        {L"STATIC", L"高级参数", IDC_CAPTION, CRect(25, 25, 125, 45), WS_VISIBLE},
        Label(l + 0, L"调拨价格："),
        Radio(IDC_PRICE_SMART, L"智能取价（进货价>批发价>零售价）", true),
        Radio(IDC_PRICE_PURCHASE, L"使用进货价"),
        Radio(IDC_PRICE_RETAIL, L"使用零售价"),
        Radio(IDC_PRICE_WHOLESALE, L"使用批发价"),
        Label(l + 1, L"启用电子秤："),
        Check(IDC_WEIGHT, L"勾选支持电子条码秤"),
        Label(l + 2, L"收银台结账："),
        Check(IDC_POSRECALL, L"收银台结账时默认收全款"),
        Label(l + 3, L"会员卡："),
        Check(IDC_IMPORTCARD, L"允许店铺本地卡号导入"),
        Label(l + 4, L"单据扩展属性："),
        Check(IDC_BILLEXT, L"启用单据扩展属性设置"),
        Label(l + 5, L"销售成本提成："),
        Check(IDC_SALECOST, L"销售单输入成本及提成"),
        Label(l + 6, L"显示订单数量："),
        Check(IDC_ORDERCOUNT, L"选择货品时显示订单数量"),
        Label(l + 7, L"组装货品成本："),
        Check(IDC_COMPRODCOST, L"使用配件合计成本"),
        Label(l + 8, L"销售短码功能："),
        Check(IDC_SHORTCODE, L"启用短码功能"),
        Radio(IDC_FIXED, L"固定数值", true),
        {L"EDIT", L"", IDC_FIXED_VALUE, CRect(0, 0, 70, 22), kEdit},
        Radio(IDC_RATIO, L"固定比例(%)"),
        {L"EDIT", L"", IDC_RATIO_VALUE, CRect(0, 0, 70, 22), kEdit},
        Label(l + 9, L"收银台客显："),
        Check(IDC_DISPLAY, L"启用客显功能"),
        {L"STATIC", L"客显端口：", IDC_PORT_LABEL, CRect(0, 0, 64, 16), WS_VISIBLE},
        {L"EDIT", L"", IDC_PORT, CRect(0, 0, 80, 22), kEdit, WS_EX_CLIENTEDGE},
        Label(l + 10, L"启用商品有效期："),
        Check(IDC_DATELIMIT, L"启用    (启用后高级货品属性中增加[生产日期]、[保质天数]、[有效期]管理)"),
        {L"BUTTON", L"保存", IDC_SAVE, CRect(0, 0, 74, 27), WS_VISIBLE | WS_TABSTOP},
        ParamHidden(Check(IDC_HIDDEN_QUERYMODEL, L"查询货品时根据输入多个关键字查询（关键字空格隔开）")),
        ParamHidden(Check(IDC_HIDDEN_STOCKALARM, L"打开Brenmora时自动弹出库存预警提醒")),
        ParamHidden(Check(IDC_HIDDEN_SALERECALL, L"销售单本次收款默认收全款")),
        ParamHidden(Label(IDC_SETTLE_LABEL, L"销售结算价：")),
        ParamHidden(Label(IDC_MONTHS_LABEL, L"单据加载货品：")),
        ParamHidden(Radio(IDC_MONTHS_FIRST, L"近1个月", true)),
        ParamHidden(Radio(IDC_MONTHS_FIRST + 1, L"近3个月")),
        ParamHidden(Radio(IDC_MONTHS_FIRST + 2, L"近6个月")),
        ParamHidden(Radio(IDC_MONTHS_LAST, L"全部")),
    };
    AddHiddenSettleChoices(t);
    return t;
}

BOOL CSysParamAdvDlg::OnInitDialog()
{
    CSysParamPage::OnInitDialog();
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString price = db->GetSysSetting(L"ReqStorePrice", L"0");
    // The stored numbers don't follow the order on the page: wholesale is 2 and retail 3. Anything
    // but 1, 2 or 3 selects the smart choice, which Save writes as 0.
    SetChecked(IDC_PRICE_PURCHASE, price == L"1");
    SetChecked(IDC_PRICE_RETAIL, price == L"3");
    SetChecked(IDC_PRICE_WHOLESALE, price == L"2");
    SetChecked(IDC_PRICE_SMART, price != L"1" && price != L"2" && price != L"3");
    SetChecked(IDC_COMPRODCOST, db->GetSysSetting(L"COMPRODCOST", L"0") == L"1");
    SetChecked(IDC_WEIGHT, db->GetSysSetting(L"PRODISWEIGHT", L"0") == L"1");
    SetChecked(IDC_HIDDEN_QUERYMODEL, db->GetSysSetting(L"PRODQUERYMODEL", L"1") == L"1");
    SetChecked(IDC_HIDDEN_STOCKALARM, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SHOWSTOCKALERM", L"0") == L"1");
    SetChecked(IDC_HIDDEN_SALERECALL, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALERECALL", L"1") == L"1");
    // These three mirror the basic page's settings. They are only loaded here: this page's Save
    // doesn't write them.
    for (UINT id : {IDC_HIDDEN_QUERYMODEL, IDC_HIDDEN_STOCKALARM, IDC_HIDDEN_SALERECALL}) Control(id)->EnableWindow(FALSE);
    LoadSettlePrice();

    const BOOL display = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"USECUSTOMERDISPLAY", L"0") == L"1";
    SetChecked(IDC_DISPLAY, display);
    // With the display off the box stays empty. Save skips an empty port, so the stored one isn't
    // lost.
    Control(IDC_PORT)->SetWindowText(display ? CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CUSTOMERDISPLAYPORT", L"COM1")
                                              : CString());
    ShowPort(display);

    for (const IniBox& b : kAdvIniBoxes)
        SetChecked(b.id, CUtil::GetVelClientINIVal(L"SYSCONFIG", b.key, b.def) == L"1");
    for (UINT id : {IDC_FIXED_VALUE, IDC_RATIO_VALUE}) {
        auto* edit = dynamic_cast<CVelNumberEdit*>(Control(id));
        edit->SetPositiveNumber(1);
        edit->SetDecimalDigits(2);
        // The length limit is the integer digits plus the point and two decimals: 5 + 1 + 2 = 8
        // for the fixed value and 3 + 1 + 2 = 6 for the ratio.
        edit->SetIntegerDigits(id == IDC_FIXED_VALUE ? 5 : 3);
        edit->SendMessage(EM_LIMITTEXT, id == IDC_FIXED_VALUE ? 8 : 6);
    }
    LoadShortCode();
    SetChecked(IDC_DATELIMIT, db->GetSysSetting(L"PRODDATELIMIT", L"0") == L"1");

    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CSysParamAdvDlg::LoadSettlePrice()
{
    const CString stored = CVelMainBLL::GetSysSetting(L"SaleCheckRptPrice");
    // Compares with each known value, so an empty or unknown text leaves all four buttons clear;
    // SettlePrice relies on that.
    for (const SettleChoice& c : kSettleChoices) SetChecked(c.id, stored == c.value);
}

CString CSysParamAdvDlg::SettlePrice()
{
    for (const SettleChoice& c : kSettleChoices)
        if (IsChecked(c.id)) return c.value;
    // No choice to show: the stored text, whatever it is, stays.
    return CVelMainBLL::GetSysSetting(L"SaleCheckRptPrice");
}

void CSysParamAdvDlg::LoadShortCode()
{
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALEDEDUCTCOUNT", L"0") != L"1") {
        SetChecked(IDC_SHORTCODE, FALSE);
        EnableShortCode(FALSE);
        return;
    }
    SetChecked(IDC_SHORTCODE, TRUE);
    EnableShortCode(TRUE);
    const CString stored = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALEDEDUCTCOUNT_DETAIL", L"");
    const CString detail = CEncode::DecodeBase64(stored, stored.GetLength());
    CStringArray fields;
    CUtil::splitString(detail, '|', fields);
    // With fewer than two fields, as when nothing was ever stored, the result is a fixed value of
    // 0.00.
    const double value = fields.GetSize() >= 2 ? std::wcstod(fields[1].GetString(), nullptr) : 0.0;
    const bool ratio = fields.GetSize() >= 2 && std::wcstol(fields[0].GetString(), nullptr, 10) != 0;
    SetChecked(IDC_RATIO, ratio);
    SetChecked(IDC_FIXED, !ratio);
    dynamic_cast<CVelNumberEdit*>(Control(ratio ? IDC_RATIO_VALUE : IDC_FIXED_VALUE))->SetWindowTextW(TwoDecimals(value));
}

void CSysParamAdvDlg::EnableShortCode(BOOL bOn)
{
    for (UINT id : {IDC_FIXED, IDC_FIXED_VALUE, IDC_RATIO, IDC_RATIO_VALUE}) Control(id)->EnableWindow(bOn);
}

// Only visibility changes: the port text stays in the box and is still read by Save.
void CSysParamAdvDlg::ShowPort(BOOL bShow)
{
    Control(IDC_PORT_LABEL)->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    Control(IDC_PORT)->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CSysParamAdvDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The save button is bound in the base class after all the template controls, so its window
    // shows that they are ready.
    if (!GetDlgItem(IDC_CAPTION) || !m_btnSave.IsWindow() || IsIconic()) return;
    const UINT l = IDC_LABEL_FIRST;
    GetDlgItem(IDC_CAPTION)->MoveWindow(25, 25, 100, 20);
    PlaceRow(l + 0, 57,
             {{IDC_PRICE_SMART, 230}, {IDC_PRICE_PURCHASE, 85}, {IDC_PRICE_RETAIL, 85}, {IDC_PRICE_WHOLESALE, 85}});
    // The price row above stands at 57; from there rows are 30 apart, from 87 to 357.
    auto y = [](int row) { return 87 + 30 * row; };
    PlaceRow(l + 1, y(0), {{IDC_WEIGHT, 300}});
    PlaceRow(l + 2, y(1), {{IDC_POSRECALL, 300}});
    PlaceRow(l + 3, y(2), {{IDC_IMPORTCARD, 300}});
    PlaceRow(l + 4, y(3), {{IDC_BILLEXT, 300}});
    PlaceRow(l + 5, y(4), {{IDC_SALECOST, 300}});
    PlaceRow(l + 6, y(5), {{IDC_ORDERCOUNT, 300}});
    PlaceRow(l + 7, y(6), {{IDC_COMPRODCOST, 300}});
    PlaceRow(l + 8, y(7),
             {{IDC_SHORTCODE, 110}, {IDC_FIXED, 80}, {IDC_FIXED_VALUE, 70}, {IDC_RATIO, 100}, {IDC_RATIO_VALUE, 70}});
    PlaceRow(l + 9, y(8), {{IDC_DISPLAY, 110}, {IDC_PORT_LABEL, 64}, {IDC_PORT, 80}});
    // As with the note on the basic page, the label moves down 3 to meet the text line, starting
    // anew from PlaceRow's position each time.
    if (CWnd* portLabel = GetDlgItem(IDC_PORT_LABEL)) {
        CRect r;
        portLabel->GetWindowRect(&r);
        ScreenToClient(&r);
        portLabel->MoveWindow(r.left, r.top + 3, r.Width(), 16);
    }
    PlaceRow(l + 10, y(9), {{IDC_DATELIMIT, 470}});
    PlaceSaveButton(cx, cy);
    Invalidate(FALSE);
}

bool CSysParamAdvDlg::IsNumberEdit(UINT nID) const { return nID == IDC_FIXED_VALUE || nID == IDC_RATIO_VALUE; }

// Writes only what has no click handler that stores it: transfer price, settlement price, scale,
// short code and port. The other boxes on the page were stored when they were clicked.
void CSysParamAdvDlg::OnSave()
{
    if (!MayChange()) return;
    try {
        CString price = L"0";
        if (IsChecked(IDC_PRICE_PURCHASE)) price = L"1";
        else if (IsChecked(IDC_PRICE_WHOLESALE)) price = L"2";
        else if (IsChecked(IDC_PRICE_RETAIL)) price = L"3";
        SaveTableSetting(L"ReqStorePrice", price, nullptr, 0);
        // The settlement price's choice is hidden and was loaded from the
        // store: Save writes back what is stored rather than a fixed price.
        const CString settle = SettlePrice();
        // A setting that was never stored stays that way instead of being created as empty text.
        if (!settle.IsEmpty()) SaveTableSetting(L"SaleCheckRptPrice", settle, nullptr, 0);
        SaveTableSetting(L"PRODISWEIGHT", Flag(IsChecked(IDC_WEIGHT)), nullptr, 1);
        SaveIniSetting(L"SALEDEDUCTCOUNT", Flag(IsChecked(IDC_SHORTCODE)), L"SALEDEDUCTCOUNT");
        CString detail;
        // Must match what LoadShortCode reads: a fixed 5 is written as 0|5.00 and a ratio of 12.5
        // as 1|12.50.
        if (IsChecked(IDC_FIXED))
            detail = L"0|" + TwoDecimals(dynamic_cast<CVelNumberEdit*>(Control(IDC_FIXED_VALUE))->GetDouble());
        else
            detail = L"1|" + TwoDecimals(dynamic_cast<CVelNumberEdit*>(Control(IDC_RATIO_VALUE))->GetDouble());
        SaveIniSetting(L"SALEDEDUCTCOUNT_DETAIL", CEncode::EncodeBase64(detail, 0), nullptr);
        CString port;
        Control(IDC_PORT)->GetWindowText(port);
        port.Trim();
        // Stored in capitals, com3 becoming COM3. An empty box keeps the port stored before.
        if (!port.IsEmpty()) CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CUSTOMERDISPLAYPORT", port.MakeUpper());
        Tip(kSaved);
    } catch (...) {
        Tip(kSaveFailed);
    }
}

void CSysParamAdvDlg::OnIniBox(UINT nID)
{
    const BOOL on = IsChecked(nID);
    if (!MayChange()) return SetChecked(nID, !on);
    for (const IniBox& b : kAdvIniBoxes)
        if (b.id == nID) SaveIniSetting(b.key, Flag(on), b.shared);
}

void CSysParamAdvDlg::OnComProdCost()
{
    const BOOL on = IsChecked(IDC_COMPRODCOST);
    if (!MayChange()) return SetChecked(IDC_COMPRODCOST, !on);
    SaveTableSetting(L"COMPRODCOST", Flag(on), L"_COMPRODCOST", 1, true);
}

// Stores nothing, which is why no right is asked for; Save writes the result. Turning the function
// on enables all four controls, chooses the fixed kind and then lets OnFixed disable the ratio's
// box again.
void CSysParamAdvDlg::OnShortCode()
{
    const BOOL on = IsChecked(IDC_SHORTCODE);
    EnableShortCode(on);
    SetChecked(IDC_FIXED, on);
    SetChecked(IDC_RATIO, FALSE);
    if (on) OnFixed();
}

void CSysParamAdvDlg::OnFixed()
{
    Control(IDC_FIXED_VALUE)->EnableWindow(TRUE);
    Control(IDC_RATIO_VALUE)->EnableWindow(FALSE);
}

void CSysParamAdvDlg::OnRatio()
{
    // The counterpart of OnFixed: only the value box of the chosen kind can be edited.
    Control(IDC_FIXED_VALUE)->EnableWindow(FALSE);
    Control(IDC_RATIO_VALUE)->EnableWindow(TRUE);
}

void CSysParamAdvDlg::OnDisplay()
{
    // A device of this machine: stored here only, no packet.
    const BOOL on = IsChecked(IDC_DISPLAY);
    if (!MayChange()) return SetChecked(IDC_DISPLAY, !on);
    ShowPort(on);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USECUSTOMERDISPLAY", Flag(on));
    if (!on) return;
    CString port;
    Control(IDC_PORT)->GetWindowText(port);
    port.Trim();
    if (!port.IsEmpty()) CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CUSTOMERDISPLAYPORT", port.MakeUpper());
}

void CSysParamAdvDlg::OnDateLimit()
{
    const BOOL on = IsChecked(IDC_DATELIMIT);
    if (!MayChange()) return SetChecked(IDC_DATELIMIT, !on);
    // Asked only when switching on and only if such goods exist; switching off goes ahead without
    // a question.
    if (on && CVelDataCommon::GetProdItemCount() > 0 &&
        vel::client::ShowBox(this,
                             L"Brenmora检测到您已经使用高级货品，如果启用货品有效期管理，系统将修改高级货品的属性设置。"
                             L"\r\n\r\n是否确认启用有效期管理？\r\n",
                             32, 4) != 1) {
        SetChecked(IDC_DATELIMIT, FALSE);
        return;
    }
    try {
        // SaveTableSetting isn't used, as it would make the packet before InitProdDateLimit had
        // run. Here the packet is made only after both steps went through, and an exception in
        // either ends with the message alone.
        CDBAdapter::GetInstance()->SaveSysSetting(L"PRODDATELIMIT", Flag(on));
        CVelDataCommon::InitProdDateLimit(on);
    } catch (...) {
        Tip(kSaveFailed);
        return;
    }
    CVelDataCommon::MakeSysSetFile(L"", L"PRODDATELIMIT", Flag(on), 1, L"");
    if (on) vel::client::ShowBox(this, L"Brenmora已成功启用货品有效期管理模式，重启Brenmora后生效！", 96, 0);
}

// ---- the page of both ---------------------------------------------------------------

CSysParamMainDlg::CSysParamMainDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

DialogTemplate CSysParamMainDlg::GetTemplate() const
{
    DialogTemplate t = PageTemplate();
    t.caption = L"系统参数";
    // This caption isn't visible. OnSize uses it to tell whether the template's controls exist
    // yet.
    t.items = {{L"STATIC", L"系统参数", IDC_CAPTION, CRect(0, 0, 60, 16), 0}};
    return t;
}

BOOL CSysParamMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tab.Create(CRect(0, 0, 100, 100), this, IDC_TAB);
    m_tab.SetDisableExpand();
    // The tab is the parent of both pages, so it has to be created first, and each page needs its
    // window before AddItem takes it over.
    m_pBasic = new CSysParamDlg(&m_tab);
    m_pBasic->Create(&m_tab);
    m_pAdv = new CSysParamAdvDlg(&m_tab);
    m_pAdv->Create(&m_tab);
    m_tab.AddItem(L"基本设置", L"基本设置", m_pBasic);
    m_tab.AddItem(L"高级设置", L"高级设置", m_pAdv);
    m_tab.SetCurrentItem(0);
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CSysParamMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!GetDlgItem(IDC_CAPTION) || !m_tab.IsWindow() || IsIconic()) return;
    // The tab gets the whole client area; this dialog doesn't size the pages itself.
    m_tab.MoveWindow(0, 0, cx, cy);
}
