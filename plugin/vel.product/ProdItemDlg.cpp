/*
 * The form for one product, or for one SKU item of a product that has items, shown as a child of
 * the product page. The page holds the shared state: product ID, template ID and the type flags
 * that decide which controls appear. ShowProdItem loads a saved record into the fields and locks
 * what may not be typed over, while NewProdItem empties them for the next item. The template's
 * titles must be loaded before item values are shown, because the values are looked up by title.
 * Changes of visibility end in Layout, which places the controls, keeps the buttons below the
 * fields and scrolls when the body is too low.
 */
#include "ProdItemDlg.h"

#include "DBAdapter.h"
#include "PaintDC.h"
#include "ProdEditExDlg.h"
#include "ProdItemListDlg.h"
#include "ProdPicShowDlg.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelPopupTips.h"

#include <algorithm>
#include <cmath>

namespace {

// Fields that hold numbers: prices use the price decimals, stocks the count
// decimals.
const int kPriceFields[] = {CProdItemDlg::IDC_INPRICE, CProdItemDlg::IDC_SALEPRICE, CProdItemDlg::IDC_WHOLESALE,
                            CProdItemDlg::IDC_COST, CProdItemDlg::IDC_LOWSALE};
// OnInitDialog walks the price table and then this one to fill m_numbers: entries 0 to 4 are
// prices and 5 to 7 stocks. A field added to either table needs room in m_numbers.
const int kStockFields[] = {CProdItemDlg::IDC_CURSTOCK, CProdItemDlg::IDC_HIGHSTOCK, CProdItemDlg::IDC_LOWSTOCK};

// Price and count texts take their decimals from the settings, the same ones the number edits are
// limited to.
CString ProdItemDlgPrice(double d) { return CUtil::GetFormatString(d, CUtil::GetPriceDecimalDot()); }
CString Count(double d) { return CUtil::GetFormatString(d, CUtil::GetCountDecimalDot()); }

} // namespace

CProdItemDlg::CProdItemDlg(CProdEditExDlg* pPage) : CDialog(IDD, pPage), m_pPage(pPage)
{
    MapCommand(IDC_SAVE, &CProdItemDlg::OnSave);
    MapCommand(IDC_SAVE_NEW, &CProdItemDlg::OnSaveAndNew);
    MapCommand(IDC_PREV, &CProdItemDlg::OnPrevItem);
    MapCommand(IDC_NEXT, &CProdItemDlg::OnNextItem);
    MapCommand(IDC_VIEW_ITEMS, &CProdItemDlg::OnViewItems);
    MapCommand(IDC_EDIT_STOCK, &CProdItemDlg::OnEditStock);
    MapCommand(IDC_EDIT_COST, &CProdItemDlg::OnEditCost);
    MapCommand(IDC_EDIT_LOWSALE, &CProdItemDlg::OnEditLowSale);
    MapCommand(IDC_CARD_RULE, &CProdItemDlg::OnCardRule);
    MapCommand(IDC_SERIAL_LINK, &CProdItemDlg::OnSerialLink);
    MapCommand(IDC_SERVICE_LINK, &CProdItemDlg::OnServiceLink);
    MapCommand(IDC_PRINT, &CProdItemDlg::OnPrintLabels);
    MapCommand(IDC_PICTURE, &CProdItemDlg::OnPictureButton);
    // The three card kinds share one handler. The count card is mapped as a range of one ID, so
    // the handler has the same form in both mappings.
    MapCommandRange(IDC_CARD_PERIOD, IDC_CARD_VALUE, &CProdItemDlg::OnCardKind);
    MapCommandRange(IDC_CARD_COUNT, IDC_CARD_COUNT, &CProdItemDlg::OnCardKind);
    // A single-line edit also sends EN_CHANGE when the program sets its text, so these two
    // handlers run while a record is loaded as well as when the user types.
    MapControl(EN_CHANGE, IDC_SHELF_DAYS, &CProdItemDlg::OnShelfDaysChanged);
    MapControl(EN_CHANGE, IDC_INPRICE, &CProdItemDlg::OnInPriceChanged);
    MapMessage(CVelDateTime::MSG_CHANGED, &CProdItemDlg::OnDateChanged);
    MapMessage(0x2290, &CProdItemDlg::OnNewPicture);
    MapMessage(CVelSelectWnd::MSG_PICK, &CProdItemDlg::OnSelectorPick);
}

// The picture window goes first, then the form itself, while the members its message handlers use
// still exist.
CProdItemDlg::~CProdItemDlg()
{
    if (m_pPicWnd && m_pPicWnd->IsWindow()) m_pPicWnd->DestroyWindow();
    if (IsWindow()) DestroyWindow();
}

// Describes the controls at pixel positions for a 970 by 510 form. Layout later moves the
// attribute fields, the links, the picture and the bottom buttons; the other fields keep these
// places apart from scrolling.
DialogTemplate CProdItemDlg::GetTemplate() const
{
    DialogTemplate t = vel::product::PixelTemplate(970, 510, WS_CHILD | WS_CLIPCHILDREN);
    auto add = [&t](const wchar_t* cls, const wchar_t* text, UINT id, CRect rc, DWORD style) {
        vel::product::AddControl(t, cls, text, id, rc, style);
    };
    // Labels are 80 pixels wide, right-aligned and 3 pixels lower than their field, so the text
    // lines up with it. Labels without an ID of their own can't be hidden singly.
    auto label = [&add](const wchar_t* text, int x, int y, UINT id = 0xffff) {
        add(L"STATIC", text, id, CRect(x, y + 3, x + 80, y + 22), SS_RIGHT);
    };
    const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER;
    label(L"条码：", 10, 15);
    add(L"EDIT", L"", IDC_CODE, CRect(95, 15, 295, 40), edit);
    label(L"零售价：", 10, 50);
    add(L"EDIT", L"", IDC_SALEPRICE, CRect(95, 50, 215, 75), edit);
    label(L"批发价：", 280, 50);
    add(L"EDIT", L"", IDC_WHOLESALE, CRect(365, 50, 485, 75), edit);
    label(L"进货价：", 10, 85);
    add(L"EDIT", L"", IDC_INPRICE, CRect(95, 85, 215, 110), edit);
    // Lies exactly over the real field. ShowPrivilegeMasks shows one of the two, and cost and
    // source are built the same way.
    add(L"EDIT", L"***", IDC_MASK_INPRICE, CRect(95, 85, 215, 110), WS_BORDER | WS_DISABLED);
    label(L"成本价：", 280, 85);
    add(L"EDIT", L"", IDC_COST, CRect(365, 85, 485, 110), edit);
    add(L"EDIT", L"***", IDC_MASK_COST, CRect(365, 85, 485, 110), WS_BORDER | WS_DISABLED);
    add(L"BUTTON", L"修改", IDC_EDIT_COST, CRect(490, 85, 535, 110), BS_PUSHBUTTON);
    label(L"当前库存：", 10, 120);
    add(L"EDIT", L"", IDC_CURSTOCK, CRect(95, 120, 215, 145), edit);
    add(L"BUTTON", L"修改", IDC_EDIT_STOCK, CRect(220, 120, 265, 145), BS_PUSHBUTTON);
    label(L"最低售价：", 280, 120);
    add(L"EDIT", L"", IDC_LOWSALE, CRect(365, 120, 485, 145), edit);
    add(L"BUTTON", L"修改", IDC_EDIT_LOWSALE, CRect(490, 120, 535, 145), BS_PUSHBUTTON);
    label(L"最高库存：", 10, 155);
    add(L"EDIT", L"", IDC_HIGHSTOCK, CRect(95, 155, 215, 180), edit);
    label(L"最低库存：", 280, 155);
    add(L"EDIT", L"", IDC_LOWSTOCK, CRect(365, 155, 485, 180), edit);
    label(L"货源：", 10, 190);
    add(L"EDIT", L"", IDC_SOURCE, CRect(95, 190, 215, 215), edit);
    add(L"EDIT", L"***", IDC_MASK_SOURCE, CRect(95, 190, 215, 215), WS_BORDER | WS_DISABLED);
    label(L"备注：", 280, 190);
    add(L"EDIT", L"", IDC_REMARK, CRect(365, 190, 700, 215), edit);
    add(L"BUTTON", L"标记为已盘点", IDC_CHECKED, CRect(560, 120, 670, 145), BS_AUTOCHECKBOX);
    add(L"BUTTON", L"?", IDC_CHECKED_HINT, CRect(670, 120, 690, 145), BS_PUSHBUTTON);
    add(L"STATIC", L"有效串号：", IDC_SERIAL_LABEL, CRect(560, 158, 640, 178), SS_RIGHT);
    add(L"BUTTON", L"导入", IDC_SERIAL_LINK, CRect(645, 155, 710, 180), BS_PUSHBUTTON);
    add(L"STATIC", L"服务属性：", IDC_SERVICE_LABEL, CRect(560, 18, 640, 38), SS_RIGHT);
    add(L"BUTTON", L"点击设置", IDC_SERVICE_LINK, CRect(645, 15, 800, 40), BS_PUSHBUTTON);
    add(L"BUTTON", L"次卡", IDC_CARD_COUNT, CRect(95, 230, 165, 252), BS_AUTORADIOBUTTON | WS_GROUP);
    add(L"BUTTON", L"期限卡", IDC_CARD_PERIOD, CRect(170, 230, 240, 252), BS_AUTORADIOBUTTON);
    add(L"BUTTON", L"充值卡", IDC_CARD_VALUE, CRect(245, 230, 315, 252), BS_AUTORADIOBUTTON);
    add(L"BUTTON", L"卡号规则设置", IDC_CARD_RULE, CRect(330, 228, 440, 253), BS_PUSHBUTTON);
    add(L"STATIC", L"次数：", IDC_CARD_TIMES_LABEL, CRect(10, 263, 90, 283), SS_RIGHT);
    add(L"EDIT", L"0", IDC_TIMES, CRect(95, 260, 175, 285), edit);
    add(L"STATIC", L"次", IDC_CARD_TIMES_UNIT, CRect(180, 263, 200, 283), 0);
    // The face value takes the same place as the count of uses above, so the two groups must not
    // be shown together.
    add(L"STATIC", L"面额：", IDC_CARD_FACE_LABEL, CRect(10, 263, 90, 283), SS_RIGHT);
    add(L"EDIT", L"0", IDC_FACE, CRect(95, 260, 175, 285), edit);
    add(L"STATIC", L"元", IDC_CARD_FACE_UNIT, CRect(180, 263, 200, 283), 0);
    add(L"STATIC", L"有效期：", IDC_CARD_DAYS_LABEL, CRect(210, 263, 290, 283), SS_RIGHT);
    add(L"EDIT", L"0", IDC_DAYS, CRect(295, 260, 375, 285), edit);
    add(L"BUTTON", L"", IDC_PICTURE, CRect(820, 15, 950, 145), BS_OWNERDRAW);
    add(L"BUTTON", L"条码打印", IDC_PRINT, CRect(820, 150, 950, 175), BS_PUSHBUTTON);
    // The IDs run on from IDC_SKU_LABEL, so MAX_TITLES numbers in a row must be free there. The
    // position is a placeholder until Layout runs.
    for (int i = 0; i < MAX_TITLES; ++i) {
        CString name;
        name.Format(L"SKU%d", i + 1);
        add(L"STATIC", name, IDC_SKU_LABEL + i, CRect(0, 0, 80, 20), SS_RIGHT);
    }
    add(L"EDIT", L"1", IDC_SHELF_DAYS, CRect(0, 0, 10, 10), edit | ES_NUMBER);
    add(L"BUTTON", L"< 上一条", IDC_PREV, CRect(300, 400, 380, 425), BS_PUSHBUTTON);
    add(L"STATIC", L"当前货品明细：第1条", IDC_POSITION, CRect(385, 404, 545, 424), SS_CENTER);
    add(L"BUTTON", L"下一条 >", IDC_NEXT, CRect(550, 400, 630, 425), BS_PUSHBUTTON);
    add(L"BUTTON", L"查看货品明细[1]", IDC_VIEW_ITEMS, CRect(640, 400, 790, 425), BS_PUSHBUTTON);
    add(L"BUTTON", L"保存", IDC_SAVE, CRect(95, 440, 215, 475), BS_PUSHBUTTON);
    add(L"BUTTON", L"保存并新建货品明细", IDC_SAVE_NEW, CRect(230, 440, 400, 475), BS_PUSHBUTTON);
    return t;
}

// Attaches the template's controls and creates the rest: attribute fields, date pickers and scroll
// bar. These must exist before LoadSKUTemplate, which shows and hides them without checking.
BOOL CProdItemDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int id : {IDC_MASK_INPRICE, IDC_MASK_COST, IDC_MASK_SOURCE}) {
        SetDlgItemText(id, L"***");
        Enable(id, FALSE);
        Show(id, FALSE);
    }
    // Limits typing to 30 characters for the code, 250 for the remark, 20 for the source and 4 for
    // the shelf days.
    Item(IDC_CODE)->SendMessage(EM_LIMITTEXT, 30, 0);
    Item(IDC_REMARK)->SendMessage(EM_LIMITTEXT, 250, 0);
    Item(IDC_SOURCE)->SendMessage(EM_LIMITTEXT, 20, 0);
    Item(IDC_SHELF_DAYS)->SendMessage(EM_LIMITTEXT, 4, 0);
    Show(IDC_CHECKED, FALSE);
    Show(IDC_CHECKED_HINT, FALSE);
    for (int i = 0; i < MAX_TITLES; ++i) {
        m_sku[i].Create(this, IDC_SKU_FIELD + i, 0, 0);
        m_sku[i].SetDrawDropDownBtn(0);
        m_sku[i].GetEdit().SetLimitText(20);
        m_sku[i].SetEnableAdd(0);
    }
    m_dateMade.Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, 10, 10), this, IDC_DATE_MADE);
    m_dateValid.Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, 10, 10), this, IDC_DATE_VALID);
    m_vScroll.Create(WS_CHILD | SBS_VERT, CRect(0, 0, 16, 100), this, IDC_VSCROLL);
    // The page starts on the current template; LoadSKUTemplate below reads the ID from there.
    if (m_pPage) m_pPage->m_strSKUID = CUtil::GetMemoryValue(L"SKUID");
    m_btnPicture.SubclassDlgItem(IDC_PICTURE, this);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    {
        // n runs on through both loops, so the stock fields take the entries after the prices.
        int n = 0;
        for (int id : kPriceFields) {
            CVelNumberEdit& e = m_numbers[n++];
            e.SubclassDlgItem(id, this);
            e.SetPositiveNumber(1);
            // A negative setting would turn into a huge unsigned number, so it is raised to 0
            // first.
            e.SetDecimalDigits(static_cast<unsigned>(std::max(0, CUtil::GetPriceDecimalDot())));
        }
        for (int id : kStockFields) {
            // Stock fields are not set to positive numbers as the prices are.
            CVelNumberEdit& e = m_numbers[n++];
            e.SubclassDlgItem(id, this);
            e.SetDecimalDigits(static_cast<unsigned>(std::max(0, CUtil::GetCountDecimalDot())));
        }
    }
    m_pPicWnd.reset();
    ShowPicture();
    LoadSKUTemplate();
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_dateMade.SetTime(now);
    // One day after the made date, to agree with the shelf life of "1" set below.
    m_dateValid.SetTime(now + COleDateTimeSpan(1, 0, 0, 0));
    SetDlgItemText(IDC_SHELF_DAYS, L"1");
    Layout();
    return TRUE;
}

// Enter and Escape are swallowed, so neither key can trigger the dialog's default handling inside
// the page.
BOOL CProdItemDlg::PreTranslateMessage(MSG* pMsg)
{
    if (vel::product::IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Stops the timers and removes the picture window and the tips, which are windows apart from this
// form and would otherwise stay on the screen.
void CProdItemDlg::OnDestroy()
{
    KillTimer(TIMER_ADDED);
    KillTimer(TIMER_SKU_TIP);
    KillTimer(TIMER_IMEI_TIP);
    if (m_pPicWnd && m_pPicWnd->IsWindow()) m_pPicWnd->DestroyWindow();
    CVelPopupTips::HideTipOf(m_hWnd);
    CDialog::OnDestroy();
}

void CProdItemDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    // A tip pointing at a field (the save's pointer to 新建) goes when the
    // history pages or the item list take the body.
    if (!bShow) CVelPopupTips::HideTipOf(m_hWnd);
    CDialog::OnShowWindow(bShow, nStatus);
}

// Gives an empty text if the control doesn't exist, so callers can't tell that from an empty
// field.
CString CProdItemDlg::FieldText(int nID) const
{
    CString text;
    if (CWnd* w = GetDlgItem(nID)) w->GetWindowText(text);
    return text;
}

void CProdItemDlg::SetFieldText(int nID, const CString& strText) { SetDlgItemText(nID, strText); }

void CProdItemDlg::Show(int nID, BOOL bShow)
{
    if (CWnd* w = GetDlgItem(nID)) w->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CProdItemDlg::Enable(int nID, BOOL bEnable)
{
    if (CWnd* w = GetDlgItem(nID)) w->EnableWindow(bEnable);
}

BOOL CProdItemDlg::IsAdvanced() const { return m_pPage && (m_pPage->m_nTypeFlag & 0x2); }
// 0x700 covers the three card kinds 0x100, 0x200 and 0x400. Flags of 0x202 give 0x200 here, which
// counts as true.
BOOL CProdItemDlg::IsCard() const { return m_pPage && (m_pPage->m_nTypeFlag & 0x700); }

// In this mode the first three titles of the template stand for made date, shelf days and
// valid-until date.
BOOL CProdItemDlg::IsExpiryMode() const { return CDBAdapter::GetInstance()->GetSysSetting(L"PRODDATELIMIT", L"0") == L"1"; }

void CProdItemDlg::SetCurStockText(const CString& strText) { SetDlgItemText(IDC_CURSTOCK, strText); }

// Replaces the titles with those of the page's template, cuts them to MAX_TITLES, reads the value
// lists and shows the fields. An empty template ID leaves no titles.
void CProdItemDlg::LoadSKUTemplate()
{
    const int oldCount = static_cast<int>(m_arrTitles.GetSize());
    m_arrTitles.RemoveAll();
    if (m_pPage && !m_pPage->m_strSKUID.IsEmpty()) {
        // The current template's titles are shared; another template's are read.
        if (m_pPage->m_strSKUID == CUtil::GetMemoryValue(L"SKUID")) {
            const CString titles = CUtil::GetMemoryValue(L"SKUVAL");
            // The shared text separates titles with '|', so "A|B" gives two. An empty text leaves
            // the list empty.
            if (!titles.IsEmpty()) CUtil::splitString(titles, '|', m_arrTitles);
        } else {
            m_bll.GetSKUTitles(m_pPage->m_strSKUID, m_arrTitles);
        }
        while (m_arrTitles.GetSize() > MAX_TITLES) m_arrTitles.RemoveAt(m_arrTitles.GetSize() - 1);
        LoadSKUValueLists();
    }
    const int newCount = static_cast<int>(m_arrTitles.GetSize());
    if ((oldCount < 5 && newCount > 5) || (oldCount > 5 && newCount < 5)) RelayoutControls();
    // Needed even when no titles were found, because this is what hides the fields of the former
    // template.
    ShowSKUFields();
}

// Hides all attribute fields first and then shows those that have a title, so nothing stays from a
// longer template. With bClear their values are emptied too.
void CProdItemDlg::ShowSKUFields(BOOL bClear)
{
    for (int i = 0; i < MAX_TITLES; ++i) {
        Show(IDC_SKU_LABEL + i, FALSE);
        m_sku[i].ShowWindow(SW_HIDE);
        if (bClear) m_sku[i].SetWindowTextW(L"");
    }
    const BOOL expiry = IsExpiryMode();
    const BOOL shown = IsAdvanced();
    for (int i = 0; i < m_arrTitles.GetSize() && i < MAX_TITLES; ++i) {
        SetDlgItemText(IDC_SKU_LABEL + i, m_arrTitles[i] + L"：");
        Show(IDC_SKU_LABEL + i, shown);
        // The title shows as the prompt of an empty field (it replaces the text).
        if (bClear || m_sku[i].GetEdit().GetWindowStr().IsEmpty()) m_sku[i].SetWindowTips(m_arrTitles[i]);
        // In expiry mode the first three fields stay hidden, since the date controls take their
        // cells.
        m_sku[i].ShowWindow(shown && !(expiry && i < 3) ? SW_SHOW : SW_HIDE);
    }
    // The date controls appear together, and only if the template has titles for all three.
    const BOOL dates = shown && expiry && m_arrTitles.GetSize() >= 3;
    m_dateMade.ShowWindow(dates ? SW_SHOW : SW_HIDE);
    Show(IDC_SHELF_DAYS, dates);
    m_dateValid.ShowWindow(dates ? SW_SHOW : SW_HIDE);
    // Layout measures the visible controls, so it has to follow every change above.
    Layout();
}

void CProdItemDlg::LoadSKUValueLists()
{
    if (!IsAdvanced() || !m_pPage) return;
    // The first three titles have no drop-down in expiry mode, so reading starts with the fourth.
    const int first = IsExpiryMode() ? 3 : 0;
    for (int i = first; i < m_arrTitles.GetSize() && i < MAX_TITLES; ++i) {
        CStringArray rows;
        m_bll.GetSKUFilterValues(m_pPage->m_strSKUID, m_arrTitles[i], rows);
        m_sku[i].SetListData(rows);
    }
}

// Empties the form and undoes the locks of a loaded record. With bWithPrices FALSE the prices and
// stock limits keep their values.
void CProdItemDlg::ClearItemFields(BOOL bWithPrices)
{
    // With no item ID the form no longer stands for a saved item; UpdateItemCaption then looks for
    // an empty ID.
    m_strProdItemID.Empty();
    for (int i = 0; i < MAX_TITLES; ++i) m_sku[i].SetWindowTextW(L"");
    SetDlgItemText(IDC_REMARK, L"");
    SetDlgItemText(IDC_CODE, L"");
    for (int id : {IDC_TIMES, IDC_DAYS, IDC_FACE}) SetDlgItemText(id, L"0");
    if (bWithPrices) {
        for (int id : {IDC_INPRICE, IDC_SALEPRICE, IDC_WHOLESALE, IDC_COST, IDC_HIGHSTOCK, IDC_LOWSTOCK})
            SetDlgItemText(id, L"");
        SetDlgItemText(IDC_SERIAL_LINK, L"导入");
    }
    // Both keys are emptied together, as loading sets both to the same value, so a cleared form
    // starts with no difference between them.
    m_strPicKey.Empty();
    m_strLoadedPicKey.Empty();
    ShowPicture();
    SetDlgItemText(IDC_CURSTOCK, L"");
    // Unlocks what ShowProdItem disabled for a saved record; the buttons for changing single
    // figures are hidden just below.
    for (int id : {IDC_VIEW_ITEMS, IDC_CURSTOCK, IDC_COST, IDC_LOWSALE, IDC_CARD_COUNT, IDC_CARD_PERIOD, IDC_CARD_VALUE})
        Enable(id, TRUE);
    for (int id : {IDC_EDIT_STOCK, IDC_EDIT_COST, IDC_EDIT_LOWSALE, IDC_MASK_INPRICE, IDC_MASK_COST}) Show(id, FALSE);
    Show(IDC_COST, TRUE);
    Show(IDC_INPRICE, TRUE);
    // A service product has no stock. This must come after the general unlocking above, which has
    // just enabled the current stock.
    if (m_pPage && (m_pPage->m_nTypeFlag & 0x10)) {
        for (int id : {IDC_CURSTOCK, IDC_HIGHSTOCK, IDC_LOWSTOCK}) Enable(id, FALSE);
        ShowServiceAttributes();
    }
    UpdateItemCaption();
}

// Turns the form into an empty one for a new item. The template ID is set before LoadSKUTemplate
// reads it, and the layout follows once the titles are known.
void CProdItemDlg::NewProdItem()
{
    ClearItemFields(TRUE);
    // The item shown before may have used another template; a new item of a product with items
    // goes back to the current one.
    if (m_pPage) m_pPage->m_strSKUID = IsAdvanced() ? CUtil::GetMemoryValue(L"SKUID") : m_pPage->m_strSKUID;
    LoadSKUTemplate();
    for (int id : {IDC_CURSTOCK, IDC_COST, IDC_LOWSALE}) Enable(id, TRUE);
    for (int id : {IDC_EDIT_STOCK, IDC_EDIT_COST, IDC_EDIT_LOWSALE}) Show(id, FALSE);
    Enable(IDC_VIEW_ITEMS, FALSE);
    UpdateItemCaption();
    RelayoutControls();
    LoadSKUValueLists();
}

// Each row ties a right to a field and the mask lying over it. Exactly one of the pair is visible
// afterwards: with the right the field, without it the "***".
void CProdItemDlg::ShowPrivilegeMasks()
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const struct {
        const wchar_t* right;
        int field, mask;
    } masks[] = {{L"9901", IDC_INPRICE, IDC_MASK_INPRICE},
                 {L"9902", IDC_COST, IDC_MASK_COST},
                 {L"9903", IDC_SOURCE, IDC_MASK_SOURCE}};
    for (const auto& m : masks) {
        const BOOL may = db->CheckPrivilege(m.right);
        Show(m.field, may);
        Show(m.mask, !may);
    }
}

// Reads the record again but writes back the stock and the cost alone, so edits in other fields
// that are not saved yet survive. If the record can't be read, the old figures stay.
void CProdItemDlg::RefreshBookedFigures()
{
    if (!m_pPage || m_pPage->m_strProdID.IsEmpty()) return;
    ProdInfo info;
    info.ProdID = m_pPage->m_strProdID;
    info.ProdItemID = m_strProdItemID;
    if (!(IsAdvanced() ? m_bll.LoadProdItemInfo(info) : m_bll.LoadProdInfo(info))) return;
    SetDlgItemText(IDC_CURSTOCK, Count(info.CurStock));
    SetDlgItemText(IDC_COST, ProdItemDlgPrice(info.CostPrice));
}

// Brings the form in line with the page's product and m_strProdItemID. Without a product ID it
// prepares an unlocked form and returns. Otherwise it loads the record, applies the rights, locks
// the booked figures and offers the change buttons in their place.
void CProdItemDlg::ShowProdItem()
{
    if (!m_pPage) return;
    if (m_pPage->m_strProdID.IsEmpty()) {
        Enable(IDC_VIEW_ITEMS, FALSE);
        Enable(IDC_CURSTOCK, TRUE);
        Enable(IDC_COST, TRUE);
        for (int id : {IDC_EDIT_STOCK, IDC_EDIT_COST, IDC_EDIT_LOWSALE, IDC_MASK_INPRICE, IDC_MASK_COST}) Show(id, FALSE);
        // A product not saved yet starts with a stock of 0 that can be typed over.
        SetDlgItemText(IDC_CURSTOCK, L"0");
        for (int id : {IDC_CARD_COUNT, IDC_CARD_PERIOD, IDC_CARD_VALUE}) Enable(id, TRUE);
        return;
    }
    Enable(IDC_VIEW_ITEMS, TRUE);
    auto info = std::make_unique<ProdInfo>();
    info->ProdID = m_pPage->m_strProdID;
    info->ProdItemID = m_strProdItemID;
    // The page has to follow the item shown here, because RelayoutControls decides from the page's
    // item ID whether the stock is locked.
    m_pPage->m_strProdItemID = m_strProdItemID;
    // A product with items reads the item's record; one without reads the product itself.
    const BOOL found = IsAdvanced() ? m_bll.LoadProdItemInfo(*info) : m_bll.LoadProdInfo(*info);
    if (!found) {
        ClearItemFields(TRUE);
    } else {
        SetDlgItemText(IDC_INPRICE, ProdItemDlgPrice(info->InPrice));
        SetDlgItemText(IDC_SALEPRICE, ProdItemDlgPrice(info->SalePrice));
        SetDlgItemText(IDC_COST, ProdItemDlgPrice(info->CostPrice));
        SetDlgItemText(IDC_WHOLESALE, ProdItemDlgPrice(info->WholeSalePrice));
        SetDlgItemText(IDC_LOWSALE, ProdItemDlgPrice(info->LowSalePrice));
        SetDlgItemText(IDC_CURSTOCK, Count(info->CurStock));
        SetDlgItemText(IDC_HIGHSTOCK, Count(info->HightStock));
        SetDlgItemText(IDC_LOWSTOCK, Count(info->LowStock));
        SetDlgItemText(IDC_CODE, info->ProdCode);
        SetDlgItemText(IDC_REMARK, info->Remark);
        SetDlgItemText(IDC_SOURCE, info->ProdSup);
        // The box reflects whether CheckStock holds any text; the text itself isn't shown.
        CheckDlgButton(IDC_CHECKED, info->CheckStock.IsEmpty() ? BST_UNCHECKED : BST_CHECKED);
        // Both keys start equal after a load, so a picture chosen later can be told from the
        // loaded one.
        m_strPicKey = m_strLoadedPicKey = info->Img;
        ShowPicture();
        // Looks values up by title, so m_arrTitles must already belong to this item's template.
        ShowSKUVal(info->SKUVal);
    }
    ShowPrivilegeMasks();
    // Cost and lowest price of a saved record can't be typed over here; the change buttons shown
    // next lead to their own handlers.
    Enable(IDC_COST, FALSE);
    Enable(IDC_LOWSALE, FALSE);
    for (int id : {IDC_EDIT_COST, IDC_EDIT_STOCK, IDC_EDIT_LOWSALE}) Show(id, TRUE);
    if (found && ((info->TypeFlag & 0x8) || (info->TypeFlag & 0x700))) {
        // The link doubles as a counter: with 12 numbers in stock it reads "12", with none it
        // offers the import.
        const int n = m_bll.CountProdIMEIInStock(m_pPage->m_strProdID, m_strProdItemID);
        CString text;
        if (n) text.Format(L"%d", n);
        else text = L"导入";
        SetDlgItemText(IDC_SERIAL_LINK, text);
    }
    if (found && (info->TypeFlag & 0x10)) ShowServiceAttributes();
    if (found && (info->TypeFlag & 0x700)) ShowCardSettings();
    Enable(IDC_CURSTOCK, FALSE);
    for (int id : {IDC_CARD_COUNT, IDC_CARD_PERIOD, IDC_CARD_VALUE}) Enable(id, FALSE);
    info.reset();
    if (m_bRelayout) RelayoutControls();
    UpdateItemCaption();
    // Hidden first and shown again only if this form is the page's current child and the page
    // isn't expanded. A load in the background therefore doesn't push the form in front of another
    // child.
    ShowWindow(SW_HIDE);
    if (m_pPage->CurrentChild() == this && !m_pPage->IsExpanded()) ShowWindow(SW_SHOW);
}

// Spreads the stored attribute text over the fields, one title at a time. In expiry mode the first
// three go to the date controls instead.
void CProdItemDlg::ShowSKUVal(const CString& strSKUVal)
{
    const BOOL expiry = IsExpiryMode();
    for (int i = 0; i < m_arrTitles.GetSize() && i < MAX_TITLES; ++i) {
        if (expiry && i == 0) {
            m_dateMade.SetTime(CUtil::CString2COleDateTime(CUtil::GetSKUValBySKUName(m_arrTitles[0], strSKUVal)));
            if (m_arrTitles.GetSize() > 1)
                SetDlgItemText(IDC_SHELF_DAYS, CUtil::GetSKUValBySKUName(m_arrTitles[1], strSKUVal));
            if (m_arrTitles.GetSize() > 2)
                m_dateValid.SetTime(CUtil::CString2COleDateTime(CUtil::GetSKUValBySKUName(m_arrTitles[2], strSKUVal)));
            // The three date values are done. Setting i to 2 lets the loop's increment go on with
            // index 3, the fourth title.
            i = 2;
            continue;
        }
        m_sku[i].SetWindowTextW(CUtil::GetSKUValBySKUName(m_arrTitles[i], strSKUVal));
    }
}

// Shows, hides and enables controls by the type flags. For example 0x102 is a count card (0x100)
// with items (0x2): the bar code disappears, the card choices, the number link and the item
// navigator appear.
void CProdItemDlg::RelayoutControls()
{
    if (!m_pPage) return;
    const int flags = m_pPage->m_nTypeFlag;
    const BOOL card = (flags & 0x700) != 0;
    const BOOL service = (flags & 0x10) != 0;
    const BOOL advanced = (flags & 0x2) != 0;
    Show(IDC_CODE, !card);
    for (int id : {IDC_CARD_COUNT, IDC_CARD_PERIOD, IDC_CARD_VALUE, IDC_CARD_RULE}) Show(id, card);
    if (card) {
        // CheckDlgButton doesn't clear the other buttons of a group, so all three are set
        // explicitly.
        CheckDlgButton(IDC_CARD_COUNT, (flags & 0x100) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_CARD_PERIOD, (flags & 0x200) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_CARD_VALUE, (flags & 0x400) ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemText(IDC_SERIAL_LABEL, L"有效卡号：");
        ShowCardFields();
    } else {
        SetDlgItemText(IDC_SERIAL_LABEL, L"有效串号：");
        for (int id : {IDC_CARD_TIMES_LABEL, IDC_TIMES, IDC_CARD_TIMES_UNIT, IDC_CARD_FACE_LABEL, IDC_FACE,
                       IDC_CARD_FACE_UNIT, IDC_CARD_DAYS_LABEL, IDC_DAYS})
            Show(id, FALSE);
    }
    // Cards carry numbers too, so they show the link even without the serial flag 0x8.
    const BOOL serial = (flags & 0x8) || card;
    Show(IDC_SERIAL_LABEL, serial);
    Show(IDC_SERIAL_LINK, serial);
    Show(IDC_SERVICE_LINK, service);
    Show(IDC_SERVICE_LABEL, service);
    for (int id : {IDC_PREV, IDC_NEXT, IDC_POSITION, IDC_VIEW_ITEMS, IDC_SAVE_NEW}) Show(id, advanced);
    if (service) {
        // A service has no stock: the three figures are set to 0 and locked, whatever was loaded.
        for (int id : {IDC_CURSTOCK, IDC_HIGHSTOCK, IDC_LOWSTOCK}) {
            SetDlgItemText(id, L"0");
            Enable(id, FALSE);
        }
        Enable(IDC_CHECKED, FALSE);
        Enable(IDC_EDIT_STOCK, FALSE);
    } else if (flags & 0x1) {
        // With flag 0x1 the opening stock can be typed until the product has an ID, and is locked
        // from then on.
        Enable(IDC_CURSTOCK, m_pPage->m_strProdID.IsEmpty());
        Enable(IDC_HIGHSTOCK, TRUE);
        Enable(IDC_LOWSTOCK, TRUE);
    } else {
        // Without flag 0x1 the field is locked only for a saved item of a product with items. With
        // flags 0x2 and an empty item ID it stays open for the opening stock.
        Enable(IDC_CURSTOCK, !(advanced && !m_pPage->m_strProdItemID.IsEmpty()));
        Enable(IDC_HIGHSTOCK, TRUE);
        Enable(IDC_LOWSTOCK, TRUE);
    }
    // A new layout keeps the values shown.
    ShowSKUFields(FALSE);
}

// Places the movable controls in an order that matters: links first, since they may take rows of
// their own, then the attributes below them, then the bottom buttons under the lowest visible
// field. The height that results decides on the scroll bar.
void CProdItemDlg::Layout()
{
    // Lay out as if unscrolled, then scroll back to where the user was.
    const int keep = m_nScrollY;
    // Children scrolled up by 70 pixels are moved down by 70, so the fixed positions and the
    // measuring below share one origin.
    ShiftChildren(m_nScrollY);
    m_nScrollY = 0;
    CRect rc;
    GetClientRect(&rc);
    // Attributes in rows of four below the fields.
    const BOOL card = m_pPage && (m_pPage->m_nTypeFlag & 0x700);
    // Cards need 65 pixels more for the kind buttons and the row with count or face value.
    int top = card ? 295 : 230;
    // The picture column keeps to the right edge. Where the page is too
    // narrow for it beside the number and service links, a shown link and
    // its label take a row of their own under the fields instead of hiding
    // behind the picture or its print button.
    const int pictureLeft = rc.right - 150;
    const struct {
        UINT label, link;
        int y, linkWidth;
    } links[] = {{IDC_SERIAL_LABEL, IDC_SERIAL_LINK, 155, 65}, {IDC_SERVICE_LABEL, IDC_SERVICE_LINK, 15, 155}};
    for (const auto& l : links) {
        CWnd* label = Item(l.label);
        CWnd* link = Item(l.link);
        if (!label || !link) continue;
        // Needs 645 + 65 + 5 = 715 pixels left of the picture for the number link and 805 for the
        // service link. With the picture column at 150, the client width must be at least 865 or
        // 955.
        const bool beside = pictureLeft >= 645 + l.linkWidth + 5;
        // Reads the style bit and not IsWindowVisible, which would also say no while the form
        // itself is hidden.
        const bool shown = (link->GetStyle() & WS_VISIBLE) != 0;
        const int x = beside ? 560 : 10, y = beside || !shown ? l.y : top;
        label->MoveWindow(x, y + 3, 80, 20);
        link->MoveWindow(x + 85, y, l.linkWidth, 25);
        // Each link moved down pushes the attribute rows 35 pixels lower; a hidden one takes no
        // room.
        if (!beside && shown) top += 35;
    }
    const BOOL expiry = IsExpiryMode();
    for (int i = 0; i < MAX_TITLES; ++i) {
        // Four cells to a row, 200 pixels apart. Index 5 lands in the second row at x = 10 + 1 *
        // 200 = 210 and y = top + 35.
        const int x = 10 + (i % 4) * 200, y = top + (i / 4) * 35;
        if (CWnd* l = Item(IDC_SKU_LABEL + i)) l->MoveWindow(x, y + 3, 80, 20);
        if (m_sku[i].IsWindow()) m_sku[i].MoveWindow(x + 85, y, 110, 25);
        if (expiry && i < 3) {
            // The date controls get the same cells as the first three attribute fields, which
            // ShowSKUFields keeps hidden in this mode.
            CWnd* w = i == 0 ? static_cast<CWnd*>(&m_dateMade) : i == 1 ? Item(IDC_SHELF_DAYS) : &m_dateValid;
            if (w && w->IsWindow()) w->MoveWindow(x + 85, y, 110, 25);
        }
    }
    if (CWnd* w = Item(IDC_PICTURE)) w->MoveWindow(rc.right - 150, 15, 130, 130);
    if (CWnd* w = Item(IDC_PRINT)) w->MoveWindow(rc.right - 150, 150, 130, 25);
    // The navigator and the save buttons keep to the bottom, but never over
    // a field: a low body scrolls instead.
    static const int kBottomRow[] = {IDC_PREV, IDC_POSITION, IDC_NEXT, IDC_VIEW_ITEMS, IDC_SAVE, IDC_SAVE_NEW, IDC_VSCROLL};
    // Finds the lower edge of the lowest visible field. The bottom row is left out, or its own old
    // position would push it further down at every call.
    int fieldsBottom = 0;
    for (CWnd* c = GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
        const int id = c->GetDlgCtrlID();
        if (!c->IsWindowVisible() || std::find(std::begin(kBottomRow), std::end(kBottomRow), id) != std::end(kBottomRow))
            continue;
        CRect r;
        c->GetWindowRect(&r);
        ScreenToClient(&r);
        fieldsBottom = std::max(fieldsBottom, static_cast<int>(r.bottom));
    }
    // At a height of 300 with fields down to 325, this is max(200, 340) = 340, so the buttons go
    // below the fields and out of view. At 510 it is max(410, 340) = 410, near the bottom.
    const int navY = std::max(static_cast<int>(rc.bottom) - 100, fieldsBottom + 15);
    if (CWnd* w = Item(IDC_PREV)) w->MoveWindow(300, navY, 80, 25);
    if (CWnd* w = Item(IDC_POSITION)) w->MoveWindow(385, navY + 4, 160, 20);
    if (CWnd* w = Item(IDC_NEXT)) w->MoveWindow(550, navY, 80, 25);
    if (CWnd* w = Item(IDC_VIEW_ITEMS)) w->MoveWindow(640, navY, 150, 25);
    if (CWnd* save = Item(IDC_SAVE)) save->MoveWindow(95, navY + 40, 120, 35);
    if (CWnd* saveNew = Item(IDC_SAVE_NEW)) saveNew->MoveWindow(230, navY + 40, 170, 35);
    // Lower edge of the save buttons plus a margin. When the navigator keeps to the bottom, this
    // is the client height minus 10, so no scroll bar appears.
    m_nContentHeight = navY + 40 + 35 + 15;
    if (!m_vScroll.IsWindow()) return;
    if (m_nContentHeight > rc.bottom) {
        m_vScroll.MoveWindow(rc.right - 16, 0, 16, rc.bottom);
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        // With this maximum and a page of the client height, the furthest position is content
        // minus height, for instance 430 - 300 = 130. ScrollTo uses the same limit.
        si.nMax = m_nContentHeight - 1;
        si.nPage = static_cast<UINT>(rc.bottom);
        si.nPos = 0;
        m_vScroll.SetScrollInfo(&si);
        m_vScroll.ShowWindow(SW_SHOW);
        // The children stand unscrolled here. ScrollTo cuts the former offset to the new limit and
        // shifts them back.
        ScrollTo(keep);
    } else {
        // The offset was already reset to 0 above, so a form that fits isn't left shifted.
        m_vScroll.ShowWindow(SW_HIDE);
    }
}

// Moves the child windows by dy pixels, down when positive. The scroll bar is skipped because it
// has to keep its place at the edge. Callers keep m_nScrollY in step themselves.
void CProdItemDlg::ShiftChildren(int dy)
{
    if (dy == 0) return;
    for (CWnd* c = GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
        // The handle is compared as well, so the bar is recognised even through a different CWnd
        // object.
        if (c == &m_vScroll || c->m_hWnd == m_vScroll.m_hWnd) continue;
        CRect r;
        c->GetWindowRect(&r);
        // GetWindowRect gives screen coordinates, while MoveWindow wants those of the parent.
        ScreenToClient(&r);
        c->MoveWindow(r.left, r.top + dy, r.Width(), r.Height());
    }
    Invalidate(FALSE);
}

// The way to change the scroll offset: it limits the position, shifts the children by the
// difference and updates the bar. Without a visible bar the one allowed position is 0.
void CProdItemDlg::ScrollTo(int nPos)
{
    CRect rc;
    GetClientRect(&rc);
    const int limit = std::max(0, m_nContentHeight - static_cast<int>(rc.bottom));
    nPos = m_vScroll.IsWindow() && m_vScroll.IsWindowVisible() ? std::clamp(nPos, 0, limit) : 0;
    if (nPos == m_nScrollY) return;
    // Old minus new: going from 0 to 70 shifts the children by -70, which is up.
    ShiftChildren(m_nScrollY - nPos);
    m_nScrollY = nPos;
    if (m_vScroll.IsWindow()) m_vScroll.SetScrollPos(nPos);
}

void CProdItemDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    CRect rc;
    GetClientRect(&rc);
    // A page is the visible height less 40 pixels, so some content stays in sight, but at least
    // 20. A height of 300 gives 260.
    const int page = std::max(20, static_cast<int>(rc.bottom) - 40);
    switch (nSBCode) {
    case SB_LINEUP: ScrollTo(m_nScrollY - 35); break;
    case SB_LINEDOWN: ScrollTo(m_nScrollY + 35); break;
    case SB_PAGEUP: ScrollTo(m_nScrollY - page); break;
    case SB_PAGEDOWN: ScrollTo(m_nScrollY + page); break;
    case SB_TOP: ScrollTo(0); break;
    // Passes more than the limit on purpose; ScrollTo cuts it to the last valid position.
    case SB_BOTTOM: ScrollTo(m_nContentHeight); break;
    case SB_THUMBTRACK:
    // nPos holds a position for the two thumb codes alone, so the other cases work from
    // m_nScrollY.
    case SB_THUMBPOSITION: ScrollTo(static_cast<int>(nPos)); break;
    default: break;
    }
    CDialog::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CProdItemDlg::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (!m_vScroll.IsWindow() || !m_vScroll.IsWindowVisible()) return CDialog::OnMouseWheel(nFlags, zDelta, pt);
    // One notch of 120 moves 70 pixels, two attribute rows. A delta of -240 scrolls down by 140.
    ScrollTo(m_nScrollY - zDelta / WHEEL_DELTA * 70);
    return TRUE;
}

void CProdItemDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Layout checks its windows before moving them, so a size message arriving before the fields
    // are created does no harm.
    Layout();
}

// Writes the item count and the position of the shown item, and keeps the position in m_nPosition.
// Without items or an item list both captions say 1.
void CProdItemDlg::UpdateItemCaption()
{
    CString view, pos;
    if (IsAdvanced() && m_pPage && m_pPage->ItemList()) {
        const int n = m_pPage->ItemList()->RowCount();
        int at = m_pPage->GetItemIndex(m_strProdItemID);
        // Index 0 means the item isn't in the list, so it is counted as the one after the last.
        // With 3 rows, a new item shows position 4 while the count stays 3.
        if (at == 0) at = n + 1;
        view.Format(L"查看货品明细[%d]", n);
        pos.Format(L"当前货品明细：第%d条", at);
        m_nPosition = at;
    } else {
        view = L"查看货品明细[1]";
        pos = L"当前货品明细：第1条";
        m_nPosition = 1;
    }
    SetDlgItemText(IDC_VIEW_ITEMS, view);
    SetDlgItemText(IDC_POSITION, pos);
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CProdItemDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CProdItemDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    if (!m_bAnimating) return;
    // The "added" cue: a picture travelling over a half circle below the navigator.
    CVelImage* img = CVelImageMgr::GetInstance()->GetImage(L"\\images\\main\\edit\\addnew.png");
    // Stands in for the position label if that control isn't there; otherwise the label's real
    // place replaces it, which also follows scrolling.
    CRect nav(0, rc.bottom - 96, 0, rc.bottom - 76);
    if (CWnd* w = Item(IDC_POSITION)) {
        w->GetWindowRect(&nav);
        ScreenToClient(&nav);
    }
    // 465 is the middle of the position label, which runs from 385 to 545.
    const CPoint centre(465, nav.top - 14);
    // Six degrees a step, so the half circle takes 30 steps. With radius 80 the picture starts at
    // x = 385, is 80 pixels above the centre at step 15 and ends at x = 545. Past 180 degrees
    // nothing is drawn.
    const double deg = 6.0 * m_nAnimStep;
    if (!img || deg > 180.0) return;
    const double pi = 3.14159265358979;
    CPoint pt;
    if (deg <= 90.0) pt = CPoint(centre.x - static_cast<int>(80 * std::cos(deg * pi / 180)),
                                 centre.y - static_cast<int>(80 * std::sin(deg * pi / 180)));
    else pt = CPoint(centre.x + static_cast<int>(80 * std::cos((180 - deg) * pi / 180)),
                     centre.y - static_cast<int>(80 * std::sin((180 - deg) * pi / 180)));
    // A square of 32 pixels around the point on the arc.
    img->Draw(dc.GetSafeHdc(), CRect(pt.x - 15, pt.y - 15, pt.x + 17, pt.y + 17));
}

// Drives the "added" cue step by step and shows two delayed tips, each from a timer that is
// stopped on its first tick. Unknown IDs go to the base class.
void CProdItemDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case TIMER_ADDED:
        if (++m_nAnimStep > 300) {
            KillTimer(TIMER_ADDED);
            m_bAnimating = FALSE;
            Invalidate();
        } else {
            CRect rc;
            GetClientRect(&rc);
            // Repaints the strip around the arc and not the whole form; 360 to 580 covers the
            // picture's path from 370 to 562.
            InvalidateRect(CRect(360, rc.bottom - 220, 580, rc.bottom - 80), FALSE);
        }
        return;
    case TIMER_SKU_TIP:
        KillTimer(TIMER_SKU_TIP);
        // Only for one still looking for where to start: taking the keyboard
        // from a field being typed sends the rest of it into the first value,
        // and the tip may lie over the save buttons as they are clicked.
        if (!CUtil::GetTipsCodeSet(L"NEWPRODSKUTIPS") && m_arrTitles.GetSize() > 0 && !StartedNextItem()) {
            vel::product::PopupTip(&m_sku[0], 10, 0, L"请在这里填写货品明细属性！ <我知道了>", 1500, L"NEWPRODSKUTIPS");
            m_sku[0].SetEditFocus();
        }
        return;
    case TIMER_IMEI_TIP:
        KillTimer(TIMER_IMEI_TIP);
        // The tip is left out once its code is set.
        if (!CUtil::GetTipsCodeSet(L"NEWPRODIMEITIPS"))
            vel::product::PopupTip(Item(IDC_SERIAL_LINK), 10, 0, L"请点击这里管理货品库存的串号 <我知道了>", 1500,
                                   L"NEWPRODIMEITIPS");
        return;
    default: CDialog::OnTimer(nIDEvent);
    }
}

// Tells whether the user is already busy with the next item: the focus has moved from the window
// stored in m_hFocusAtSaveNew, or an attribute or the bar code has text.
BOOL CProdItemDlg::StartedNextItem()
{
    const HWND focus = ::GetFocus();
    // GetFocus gives null when the keyboard belongs to another thread. That proves nothing, so the
    // fields are checked instead.
    if (focus && focus != m_hFocusAtSaveNew) return TRUE;
    for (int i = 0; i < MAX_TITLES; ++i)
        if (m_sku[i].IsWindow() && !m_sku[i].GetEdit().GetWindowStr().IsEmpty()) return TRUE;
    CString code;
    GetDlgItemText(IDC_CODE, code);
    return !code.IsEmpty();
}

LRESULT CProdItemDlg::OnSelectorPick(WPARAM, LPARAM) { return 0; }
