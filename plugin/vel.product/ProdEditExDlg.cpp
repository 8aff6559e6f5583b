/*
 * Runs the page on which one product is created or changed. It keeps the head (name, category,
 * unit, kind flags), shows the item form or the item list as its body, and holds a strip with the
 * unit, stock and cost pages. An empty m_strProdID means a new product; NewProduct, and
 * LoadProduct once it has its row, rebuild the page and finish with TakeForm, whose snapshot is
 * compared when the tab closes. SetExpanded chooses between body and strip, and Layout places them
 * from m_bExpanded. OnInitDialog has to create both bodies and the pages before NewProduct runs.
 */
#include "ProdEditExDlg.h"

#include "ProdHistoryDlgs.h"
#include "ProdUnitDlgs.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "FormSnapshot.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "ProdDataStyleDlg.h"
#include "ProdItemDlg.h"
#include "ProdItemListDlg.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelImageMgr.h"
#include "VelImage.h"
#include "VelPopupTips.h"
#include "VelProductApp.h"

using vel::product::Ask;
using vel::product::HostCommand;
using vel::product::PopupTip;
using vel::product::Sides;
using vel::product::ToolTip;

using vel::product::kNoRight;

namespace {

// CUtil::splitString takes a char as separator, so sep has to be an ASCII character; the cast
// would cut another one.
CStringArray Fields(CString text, wchar_t sep = L'|')
{
    CStringArray arr;
    CUtil::splitString(text, static_cast<char>(sep), arr);
    return arr;
}

// The kind of a new product by the PRODSTYLE key of VelClient.ini.
struct NewKind {
    // style is the text stored in the ini file, flags the first value of m_nTypeFlag, box the
    // radio button; scale and serial say whether those two check boxes are offered.
    const wchar_t* style;
    int flags;
    int box;
    BOOL scale, serial;
};
// Later steps add 0x4 for the scale and 0x8 for serial numbers to these flags. A new card starts
// with 0x100, while any bit of 0x700 makes a stored product a card.
const NewKind kNewKinds[] = {
    {L"0", 0x1, CProdEditExDlg::IDC_KIND_SIMPLE, TRUE, TRUE},
    {L"1", 0x2, CProdEditExDlg::IDC_KIND_ADVANCED, FALSE, TRUE},
    {L"2", 0x10, CProdEditExDlg::IDC_KIND_SERVICE, FALSE, FALSE},
    {L"3", 0x100, CProdEditExDlg::IDC_KIND_CARD, FALSE, FALSE},
};

// A style not in the table gives the first entry, so the page has a valid kind whatever the ini
// file holds.
const NewKind& KindByStyle(const CString& style)
{
    for (const NewKind& k : kNewKinds)
        if (style == k.style) return k;
    return kNewKinds[0];
}

const NewKind& KindByBox(UINT box)
{
    for (const NewKind& k : kNewKinds)
        if (static_cast<UINT>(k.box) == box) return k;
    return kNewKinds[0];
}

} // namespace

CProdEditExDlg::CProdEditExDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelToolBar::MSG_COMMAND, &CProdEditExDlg::OnToolCommand);
    MapMessage(CVelSSTab::MSG_EXPAND, &CProdEditExDlg::OnTabExpand);
    MapMessage(CVelPreviousNextBtn::MSG_STEP, &CProdEditExDlg::OnNavStep);
    MapMessage(CVelSelectWnd::MSG_PICK, &CProdEditExDlg::OnSelectorPick);
    MapMessage(WM_PLUGINPAGE_HIDDEN, &CProdEditExDlg::OnPageHidden);
    MapMessage(WM_PLUGINPAGE_SHOWN, &CProdEditExDlg::OnPageShown);
    // One range handler serves the four radio buttons, so their ids must stay consecutive, with no
    // other control's id between them.
    MapCommandRange(IDC_KIND_SIMPLE, IDC_KIND_CARD, &CProdEditExDlg::OnKindClicked);
    MapCommand(IDC_SCALE, &CProdEditExDlg::OnScaleClicked);
    MapCommand(IDC_SERIAL, &CProdEditExDlg::OnSerialClicked);
    MapCommand(IDC_TYPE_EDIT, &CProdEditExDlg::OnTypeEdit);
    MapCommand(IDC_UNIT_EDIT, &CProdEditExDlg::OnUnitEdit);
    MapCommand(IDC_SETTINGS, &CProdEditExDlg::OnSettings);
}

CProdEditExDlg::~CProdEditExDlg()
{
    // The bodies' windows go before the page's own, while the objects behind them are still whole.
    if (m_pItemDlg && m_pItemDlg->IsWindow()) m_pItemDlg->DestroyWindow();
    if (m_pItemList && m_pItemList->IsWindow()) m_pItemList->DestroyWindow();
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CProdEditExDlg::GetTemplate() const
{
    DialogTemplate t = vel::product::PixelTemplate(1100, 720, WS_CHILD | WS_CLIPCHILDREN);
    auto add = [&t](const wchar_t* cls, const wchar_t* text, UINT id, CRect rc, DWORD style) {
        vel::product::AddControl(t, cls, text, id, rc, style);
    };
    add(L"STATIC", L"货品名称：", 0xffff, CRect(70, 72, 150, 94), SS_RIGHT);
    add(L"STATIC", L"货品类别：", 0xffff, CRect(70, 106, 150, 128), SS_RIGHT);
    add(L"STATIC", L"单位：", 0xffff, CRect(420, 106, 480, 128), SS_RIGHT);
    add(L"BUTTON", L"...", IDC_TYPE_EDIT, CRect(365, 104, 392, 128), BS_PUSHBUTTON);
    add(L"BUTTON", L"...", IDC_UNIT_EDIT, CRect(630, 104, 657, 128), BS_PUSHBUTTON);
    add(L"STATIC", L"货品类型：", 0xffff, CRect(70, 136, 150, 156), SS_RIGHT);
    add(L"BUTTON", L"简单货品", IDC_KIND_SIMPLE, CRect(155, 134, 235, 156), BS_AUTORADIOBUTTON | WS_GROUP);
    add(L"BUTTON", L"高级货品", IDC_KIND_ADVANCED, CRect(235, 134, 315, 156), BS_AUTORADIOBUTTON);
    add(L"BUTTON", L"服务项目", IDC_KIND_SERVICE, CRect(315, 134, 395, 156), BS_AUTORADIOBUTTON);
    add(L"BUTTON", L"卡类", IDC_KIND_CARD, CRect(395, 134, 475, 156), BS_AUTORADIOBUTTON);
    add(L"STATIC", L"", IDC_KIND_LABEL, CRect(155, 136, 300, 156), 0);
    add(L"BUTTON", L"设置", IDC_SETTINGS, CRect(480, 134, 520, 156), BS_PUSHBUTTON);
    add(L"BUTTON", L"称重商品-电子秤", IDC_SCALE, CRect(655, 75, 780, 100), BS_AUTOCHECKBOX);
    add(L"BUTTON", L"有串号商品", IDC_SERIAL, CRect(680, 106, 800, 128), BS_AUTOCHECKBOX);
    add(L"STATIC", L"库存汇总：", IDC_STOCK_LABEL, CRect(820, 136, 900, 156), SS_RIGHT);
    add(L"STATIC", L"0.00", IDC_STOCK_TOTAL, CRect(900, 136, 1000, 156), 0);
    return t;
}

BOOL CProdEditExDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_font.CreatePointFont(90, L"宋体");
    Item(IDC_SETTINGS)->ShowWindow(SW_HIDE);

    CRect rc;
    GetClientRect(&rc);
    m_toolbar.Create(CRect(63, 0, rc.right - 66, 40), this, IDC_TOOLBAR);
    const struct {
        int id;
        const wchar_t* caption;
        const wchar_t* image;
    } tools[] = {{TOOL_NEW, L"新建货品", L"add_red.png"},    {TOOL_NEW_ITEM, L"新建高级货品明细", L"add.png"},
                 {TOOL_DELETE, L"删除货品", L"delete.png"},  {TOOL_LIST, L"货品列表", L"list.png"},
                 {TOOL_UNITS, L"多单位", L"unit.png"},       {TOOL_STOCK, L"库存变动", L"rpt.png"},
                 {TOOL_COST, L"成本变动", L"rec.png"}};
    // The width follows the caption: four characters give 40 + 14 * 4 = 96 pixels.
    for (const auto& t : tools)
        m_toolbar.AddItem(t.id, t.caption, CString(L"\\images\\toolbar\\") + t.image, t.caption,
                          CSize(40 + 14 * CString(t.caption).GetLength(), 27), 0, 0, 0);
    m_toolbar.SetSaveBtn(0);

    // Both bodies are made once and then shown or hidden in turn; NewProduct and ShowChild use
    // them without creating anything.
    m_pItemDlg = std::make_unique<CProdItemDlg>(this);
    m_pItemDlg->Create(CProdItemDlg::IDD, this);
    m_pItemList = std::make_unique<CProdItemListDlg>(this);
    m_pItemList->Create(CProdItemListDlg::IDD, this);
    m_pItemList->ShowWindow(SW_HIDE);
    m_pCurChild = m_pItemDlg.get();

    m_editName.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, CRect(155, 70, 500, 96), this, IDC_NAME);
    // The client edge is what lets the edit paint its frame.
    m_editName.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    m_editName.SetTips(L"请输入货品名称");
    m_editName.SetLimitText(250);
    m_nav.Init(L"货品", this, IDC_NAV);

    CStringArray rows;
    m_selUnit.Create(this, IDC_UNIT, 0, 0);
    m_selUnit.MoveWindow(485, 104, 140, 25);
    CVelGetSelData::GetProdUnitList(&CDBAdapter::GetInstance()->m_db, rows);
    m_selUnit.SetListData(rows);
    m_selUnit.SetEditEnable(0);
    m_selUnit.SetEnableAdd(0);
    if (rows.GetSize() > 0) {
        m_selUnit.SetSelItemByIndex(0);
        // A row of this list reads name, id. What a selector later reports in OnSelectorPick has
        // one more field in front.
        const CStringArray f = Fields(rows[0]);
        if (f.GetSize() > 1) {
            m_strUnitName = f[0];
            m_strUnitID = f[1];
        }
    }
    m_selType.Create(this, IDC_TYPE, 0, 0);
    m_selType.MoveWindow(155, 104, 205, 25);
    m_selType.SetListHeight(250);
    CVelGetSelData::GetProdTypeList(&CDBAdapter::GetInstance()->m_db, rows);
    m_selType.SetListData(rows);
    m_selType.SetEditEnable(0);
    m_selType.SetEnableAdd(0);
    if (rows.GetSize() > 0) {
        m_selType.SetSelItemByIndex(0);
        const CStringArray f = Fields(rows[0]);
        if (f.GetSize() > 1) {
            m_strTypeName = f[0];
            m_strTypeID = f[1];
        }
    }

    m_tab.Create(CRect(63, rc.bottom - 40, rc.right - 66, rc.bottom - 20), this, IDC_TAB);
    // The pages are the strip's children: it lays them out below its tabs in
    // its own co-ordinates, and while collapsed it clips them away.
    m_pageUnits = new CProdUnitDlg(&m_tab);
    m_pageStock = new CProdStockHisDlg(&m_tab);
    m_pageCost = new CProdCostHisDlg(&m_tab);
    m_pageUnits->Create(CProdUnitDlg::IDD, &m_tab);
    // Hidden until Layout shows the current one while the strip is expanded.
    m_pageUnits->ShowWindow(SW_HIDE);
    m_pageStock->Create(CProdStockHisDlg::IDD, &m_tab);
    m_pageStock->ShowWindow(SW_HIDE);
    m_pageCost->Create(CProdCostHisDlg::IDD, &m_tab);
    m_pageCost->ShowWindow(SW_HIDE);
    m_tab.AddItem(L"多单位", L"多单位", m_pageUnits);
    m_tab.AddItem(L"库存变动", L"库存变动", m_pageStock);
    m_tab.AddItem(L"成本变动", L"成本变动", m_pageCost);

    ApplyProdStyle();
    m_pItemDlg->NewProdItem();
    SetDlgItemText(IDC_STOCK_TOTAL, L"0.00");
    // Comes after the controls exist: it fills them and takes the first snapshot.
    NewProduct();
    Layout();
    m_editName.SetFocus();
    return FALSE;
}

BOOL CProdEditExDlg::PreTranslateMessage(MSG* pMsg)
{
    // Eaten here, neither key can reach the default dialog handling and dismiss the page.
    if (vel::product::IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CProdEditExDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // A page the plug-in made is freed with its window; one made by its owner
    // stays the owner's.
    CVelProductApp::Instance().ReleasePage(m_strFuncCode, this);
}

int CProdEditExDlg::OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR /*p4*/)
{
    (void)p1;
    // The tab is closing: what was typed is not lost unasked.
    if (nCmd == 118)
        return vel::form::AskBeforeClose(this, FormNow() != m_formTaken, [this] {
            // Returning false reports to AskBeforeClose that nothing was saved.
            if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030102")) {
                ToolTip(this, kNoRight);
                return false;
            }
            return m_pItemDlg && m_pItemDlg->SaveProdItem() != FALSE;
        });
    // Both commands open the page: p2 is a product id, p3 an item id. With p3 alone the text is
    // first tried as a product id, and if no such product exists it becomes the name of a new one.
    if (nCmd != 100 && nCmd != 101) return 0;
    m_strProdID.Empty();
    m_strProdItemID.Empty();
    const CString second = p2 ? CString(reinterpret_cast<const wchar_t*>(p2)) : CString();
    const CString third = p3 ? CString(reinterpret_cast<const wchar_t*>(p3)) : CString();
    m_strProdID = second;
    if (p3) {
        m_strProdItemID = third;
        if (m_strProdID.IsEmpty() && !third.IsEmpty()) {
            const Json::Value row = m_bll.GetProdRowJson(third);
            if (row.isArray() && row.size() > 0) {
                m_strProdID = third;
                m_strProdItemID.Empty();
            }
        }
    }
    if (!m_strProdID.IsEmpty()) {
        // Kept aside, because LoadProduct clears m_strProdItemID for a product without SKU.
        const CString item = m_strProdItemID;
        LoadProduct();
        if (!item.IsEmpty()) OpenProdItem(item);
    } else {
        ShowChild(m_pItemDlg.get());
        NewProduct();
        m_nav.SetCurrentItemByCode(L"", 0);
        if (!third.IsEmpty()) {
            m_editName.SetWindowTextW(third);
            m_editName.SetFocus();
        }
    }
    SetExpanded(FALSE);
    return 0;
}

BOOL CProdEditExDlg::CheckProdHead()
{
    CString name;
    name = m_editName.GetWindowStr(); // the prompt is not a name
    CUtil::GetSafeString(name);
    name.Trim();
    // The cleaned name is written back, so the user sees the text that is going to be used.
    m_editName.SetWindowTextW(name);
    if (name.IsEmpty()) {
        PopupTip(&m_editName, 20, 0, L"货品名称不能为空！", 2000);
        return FALSE;
    }
    if (m_strTypeID.IsEmpty()) {
        PopupTip(this, 20, 0, L"请选择货品类别！", 2000);
        return FALSE;
    }
    m_strProdName = name;
    return TRUE;
}

CString CProdEditExDlg::GetUnitName() const
{
    CString text;
    const_cast<CVelSelectWnd&>(m_selUnit).GetWindowTextW(text);
    return text;
}

void CProdEditExDlg::ShowKindBoxes(BOOL bShow)
{
    for (int id : {IDC_KIND_SIMPLE, IDC_KIND_ADVANCED, IDC_KIND_SERVICE, IDC_KIND_CARD})
        Item(id)->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CProdEditExDlg::ShowProdKind()
{
    // The tab says whether a product is made or one of the shop's is changed.
    const CString tab = m_strProdID.IsEmpty() ? L"新建货品" : L"修改货品";
    // tab lives until this function returns, so its pointer serves for this call alone.
    HostCommand(m_pPluginMain, 124, reinterpret_cast<INT_PTR>(m_strFuncCode.GetString()),
                reinterpret_cast<INT_PTR>(tab.GetString()));
    if (!m_strProdID.IsEmpty()) {
        ShowKindBoxes(FALSE);
        Item(IDC_SETTINGS)->ShowWindow(SW_HIDE);
        // The first bit that matches decides, and what matches none is simple: 0x9, a simple
        // product with serial numbers, gives the last name.
        const wchar_t* kind = (m_nTypeFlag & 0x2) ? L"高级货品"
                              : (m_nTypeFlag & 0x10) ? L"服务项目"
                              : (m_nTypeFlag & 0x700) ? L"卡类"
                                                       : L"简单货品";
        SetDlgItemText(IDC_KIND_LABEL, kind);
        Item(IDC_KIND_LABEL)->ShowWindow(SW_SHOW);
        m_nav.SetCurrentItemByCode(m_strProdID, 0);
    } else {
        ShowKindBoxes(TRUE);
        Item(IDC_KIND_LABEL)->ShowWindow(SW_HIDE);
        Item(IDC_SETTINGS)->ShowWindow(SW_HIDE);
    }
}

void CProdEditExDlg::ShowChild(CWnd* pChild)
{
    if (m_pItemDlg && pChild != m_pItemDlg.get()) m_pItemDlg->ShowWindow(SW_HIDE);
    if (m_pItemList && pChild != m_pItemList.get()) m_pItemList->ShowWindow(SW_HIDE);
    m_pCurChild = pChild;
    // While the strip is expanded the new body stays hidden; SetExpanded(FALSE) shows m_pCurChild
    // later.
    if (pChild && !m_bExpanded) pChild->ShowWindow(SW_SHOW);
}

void CProdEditExDlg::OpenProdItem(const CString& strItemID)
{
    ShowChild(m_pItemDlg.get());
    m_pItemDlg->m_strProdItemID = strItemID;
    m_pItemDlg->ShowProdItem();
}

void CProdEditExDlg::OpenItemList() { ShowChild(m_pItemList.get()); }

void CProdEditExDlg::ApplyProdStyle()
{
    const NewKind& k = KindByStyle(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", L"0"));
    CheckRadioButton(IDC_KIND_SIMPLE, IDC_KIND_CARD, k.box);
    m_nTypeFlag = k.flags;
    // The remembered serial choice applies to the simple kind alone: 0x1 becomes 0x9, and the box
    // below is ticked to match.
    if (k.flags == 0x1 && CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODISIMEI", L"0") == L"1") m_nTypeFlag |= 0x8;
    Item(IDC_SCALE)->ShowWindow(k.scale ? SW_SHOW : SW_HIDE);
    Item(IDC_SERIAL)->ShowWindow(k.serial ? SW_SHOW : SW_HIDE);
    CheckDlgButton(IDC_SERIAL, (m_nTypeFlag & 0x8) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SCALE, BST_UNCHECKED);
}

void CProdEditExDlg::NewProduct()
{
    m_editName.SetWindowTextW(L"");
    SetDlgItemText(IDC_STOCK_TOTAL, L"0.00");
    ApplyProdStyle();
    ShowKindBoxes(TRUE);
    for (int id : {IDC_KIND_SIMPLE, IDC_KIND_ADVANCED, IDC_KIND_SERVICE, IDC_KIND_CARD}) Item(id)->EnableWindow(TRUE);
    // The ids are emptied before RefreshUnits, ReloadHistories and ShowProdKind, which read them;
    // a stale id would bring the old product's data back.
    m_strProdID.Empty();
    m_strProdItemID.Empty();
    m_strLoadedName.Empty();
    m_strSKUID = CUtil::GetMemoryValue(L"SKUID");
    ShowChild(m_pItemDlg.get());
    m_pItemList->LoadItemList();
    m_pItemDlg->m_strProdItemID.Empty();
    m_pItemDlg->NewProdItem();
    m_pItemDlg->RelayoutControls();
    m_pItemDlg->LoadSKUValueLists();
    RefreshUnits();
    ReloadHistories();
    ShowProdKind();
    const BOOL advanced = (m_nTypeFlag & 0x2) != 0;
    Item(IDC_STOCK_LABEL)->ShowWindow(advanced ? SW_SHOW : SW_HIDE);
    Item(IDC_STOCK_TOTAL)->ShowWindow(advanced ? SW_SHOW : SW_HIDE);
    SetExpanded(FALSE);
    // Last of all, so that the defaults filled in above do not count as the user's changes.
    TakeForm();
}

std::wstring CProdEditExDlg::FormNow() const
{
    // Head and item form are joined, so a change in either one shows when compared with
    // m_formTaken.
    return vel::form::Snapshot(m_hWnd) + L"|" + vel::form::Snapshot(m_pItemDlg ? m_pItemDlg->GetSafeHwnd() : nullptr);
}

void CProdEditExDlg::TakeForm() { m_formTaken = FormNow(); }

void CProdEditExDlg::ReloadHistories()
{
    Sides().loadCostHistory(m_strProdID, m_strProdItemID);
    Sides().loadStockHistory(m_strProdID, m_strProdItemID);
}

void CProdEditExDlg::LoadProduct()
{
    if (m_strProdID.IsEmpty()) {
        NewProduct();
        return;
    }
    const Json::Value rows = m_bll.GetProdRowJson(m_strProdID);
    if (!rows.isArray() || rows.size() == 0) return;
    // row refers into rows and text captures it, so rows has to outlive both.
    const Json::Value& row = rows[0];
    auto text = [&row](const char* name) { return CString(row[name].asString().c_str()); };
    m_strProdID = text("ProdID");
    m_nav.SetCurrentItemByCode(m_strProdID, 0);
    m_strProdName = m_strLoadedName = text("ProdName");
    m_editName.SetWindowTextW(m_strProdName);
    const double stock = std::wcstod(text("CurStock"), nullptr);
    SetStockTotal(stock);

    m_strTypeID = text("TypeID");
    // The 1 picks the field to compare, the id, in rows that read name, id.
    if (m_selType.SetSelItemByVal(m_strTypeID, 1)) m_selType.GetWindowTextW(m_strTypeName);
    m_strUnitID = text("UnitID");
    m_selUnit.SetSelItemByVal(m_strUnitID, 1);
    m_selUnit.GetWindowTextW(m_strUnitName);

    // Read before RefreshUnits and ShowProdKind, which both work from m_nTypeFlag.
    m_nTypeFlag = std::wcstol(text("TypeFlag"), nullptr, 10);
    RefreshUnits();
    CheckDlgButton(IDC_SERIAL, (m_nTypeFlag & 0x8) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SCALE, (m_nTypeFlag & 0x4) ? BST_CHECKED : BST_UNCHECKED);
    // Services (0x10) and cards (0x700) offer neither serial number nor scale box.
    const BOOL noBoxes = (m_nTypeFlag & 0x10) || (m_nTypeFlag & 0x700);
    Item(IDC_SERIAL)->ShowWindow(noBoxes ? SW_HIDE : SW_SHOW);
    Item(IDC_SCALE)->ShowWindow(noBoxes ? SW_HIDE : SW_SHOW);

    const CString skuid = text("SKUID");
    if (!skuid.IsEmpty()) {
        // The template is loaded again when the id differs from the one in use; stepping between
        // products with the same SKUID reuses it.
        if (skuid != m_strSKUID) {
            m_strSKUID = skuid;
            m_pItemDlg->LoadSKUTemplate();
        }
        ShowChild(m_pItemList.get());
        m_pItemList->LoadItemList();
    } else {
        // Without a SKUID there is no item to choose: the item form shows the product itself and
        // must not keep the last item's id.
        m_strProdItemID.Empty();
        m_strSKUID.Empty();
        m_pItemDlg->m_strProdItemID.Empty();
        m_pItemDlg->LoadSKUTemplate();
        m_pItemDlg->ShowProdItem();
        ShowChild(m_pItemDlg.get());
    }
    ShowProdKind();
    ReloadHistories();
    const BOOL advanced = (m_nTypeFlag & 0x2) != 0;
    Item(IDC_STOCK_LABEL)->ShowWindow(advanced ? SW_SHOW : SW_HIDE);
    Item(IDC_STOCK_TOTAL)->ShowWindow(advanced ? SW_SHOW : SW_HIDE);
    // Repeats the expanded state for the new product, so that SetExpanded can fill an empty stock
    // page.
    if (m_bExpanded) SetExpanded(TRUE);
    TakeForm();
}

void CProdEditExDlg::DeleteProduct()
{
    if (m_strProdID.IsEmpty()) return;
    // A product with bills is asked about twice, since the general question follows.
    if (m_bll.HasProdBillStock(m_strProdID) &&
        !Ask(this, L"该货品已发生进货或销售业务，您确认要删除该货品资料吗？"))
        return;
    if (!Ask(this, L"确认要删除该货品的资料吗？")) return;
    CString error;
    if (vel::db::InTransaction([&] { return m_bll.DeleteProd(m_strProdID, error) != FALSE; }, &error)) {
        ToolTip(this, L"货品资料删除成功！");
        // The deleted id must not stay on the page, so it goes back to an empty product.
        NewProduct();
    } else {
        // Without a reason in error the general text is shown.
        ToolTip(this, error.IsEmpty() ? CString(L"删除货品资料失败！") : error);
    }
}

void CProdEditExDlg::SetStockTotal(double dStock)
{
    const CString text = CUtil::GetFormatString(dStock, CUtil::GetCountDecimalDot());
    SetDlgItemText(IDC_STOCK_TOTAL, text);
}

void CProdEditExDlg::SetCurStockText(const CString& strText)
{
    if (m_pItemDlg) m_pItemDlg->SetCurStockText(strText);
    // The figure is shown twice, in the item form and on the stock page; both are set here to
    // agree.
    if (m_pageStock && m_pageStock->IsWindow())
        m_pageStock->SetCurStockText(std::wcstod(strText.GetString(), nullptr));
}

int CProdEditExDlg::GetItemIndex(const CString& strItemID) { return m_pItemList ? m_pItemList->GetItemIndex(strItemID) : 0; }

CString CProdEditExDlg::GetNeighbourItem(int bPrevious, int nRow)
{
    CString id;
    if (m_pItemList) m_pItemList->GetNeighbourItem(nRow, id, bPrevious);
    return id;
}

void CProdEditExDlg::StepProduct(int bNext)
{
    const HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // An id of "0" counts as none, as an empty id does. The search then starts without a product.
    CString id = m_strProdID == L"0" ? CString() : m_strProdID;
    const CString next = m_bll.GetAdjacentProdID(id, bNext);
    ::SetCursor(old ? old : ::LoadCursor(nullptr, IDC_ARROW));
    if (next.IsEmpty()) {
        ToolTip(this, L"没有了！");
        return;
    }
    m_strProdID = next;
    // An item id belongs to the product just left; LoadProduct finds the new one by m_strProdID.
    m_strProdItemID.Empty();
    LoadProduct();
}

LRESULT CProdEditExDlg::OnNavStep(WPARAM, LPARAM lParam)
{
    StepProduct(lParam ? 1 : 0);
    return 0;
}

LRESULT CProdEditExDlg::OnToolCommand(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    case TOOL_NEW:
        NewProduct();
        SetExpanded(FALSE);
        m_nav.SetCurrentItemByCode(L"", 0);
        // The click left the keyboard on the tool bar, where typing goes
        // nowhere: a new product starts with its name.
        m_editName.SetFocus();
        break;
    case TOOL_DELETE:
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030108")) {
            ToolTip(this, kNoRight);
            break;
        }
        DeleteProduct();
        break;
    case TOOL_LIST:
        vel::product::HostCommand(m_pPluginMain, 101, reinterpret_cast<INT_PTR>(L"FHPLB01"),
                                  reinterpret_cast<INT_PTR>(L""));
        break;
    case TOOL_NEW_ITEM:
        // Items belong to the advanced kind, bit 0x2; the flags count here, not whether the
        // product is stored.
        if (!(m_nTypeFlag & 0x2)) {
            ToolTip(this, L"您选择的不是高级货品！不能新建高级货品明细。");
            break;
        }
        // An empty item id asks the form for a new item.
        OpenProdItem(L"");
        SetExpanded(FALSE);
        break;
    case TOOL_COST: ToggleHistory(L"成本变动"); break;
    case TOOL_STOCK: ToggleHistory(L"库存变动"); break;
    case TOOL_UNITS: ToggleHistory(L"多单位"); break;
    default: break;
    }
    return 0;
}

void CProdEditExDlg::ToggleHistory(const wchar_t* szPage)
{
    // A second press on the same tool closes the strip and another opens it again; a different
    // tool ends up expanded on its own page.
    if (m_tab.GetCurrentWndName() == szPage) {
        SetExpanded(!m_bExpanded);
        return;
    }
    // Collapsed first, then switched, then expanded: SetExpanded looks at the current tab to
    // decide whether to load the stock page, so the tab has to change before it.
    SetExpanded(FALSE);
    m_tab.SetCurrentWnd(szPage);
    SetExpanded(TRUE);
}

void CProdEditExDlg::SetExpanded(BOOL bExpand)
{
    // Set first, because OnTabExpand answers with it and Layout places the windows by it.
    m_bExpanded = bExpand;
    if (m_pCurChild) m_pCurChild->ShowWindow(bExpand ? SW_HIDE : SW_SHOW);
    // m_bAnswering stops the loop from SetExpanded through SetExpandInfo and OnTabExpand back into
    // SetExpanded.
    if (!m_bAnswering && m_tab.IsWindow()) {
        // The strip asks back with 8826; its answer is the state set here.
        m_bAnswering = TRUE;
        m_tab.SetExpandInfo(bExpand ? 0 : 1, L"", L"");
        m_bAnswering = FALSE;
    }
    Layout();
    // Opened onto the stock changes of a product, the page lists them at once.
    if (bExpand && m_pageStock && m_pageStock->IsWindow() && !m_strProdID.IsEmpty() &&
        m_tab.GetCurrentWndName() == L"库存变动" && m_pageStock->List().GetItemCount() == 0)
        m_pageStock->LoadStockHistory(FALSE);
}

// The strip's state is 0 while collapsed (its button reads "扩展") and 1 while
// expanded ("收缩"); it asks with its state, so 0 asks to expand.
LRESULT CProdEditExDlg::OnTabExpand(WPARAM wParam, LPARAM)
{
    // During SetExpandInfo this reports the state and changes nothing; otherwise it switches first
    // and reports the new state.
    if (!m_bAnswering) SetExpanded(wParam == 0);
    return m_bExpanded ? 1 : 0;
}

// Shown again by its main-window tab: bills saved meanwhile changed the stock
// and cost; the page shows what the database holds now.
LRESULT CProdEditExDlg::OnPageShown(WPARAM, LPARAM)
{
    if (m_strProdID.IsEmpty()) return 0;
    const Json::Value rows = m_bll.GetProdRowJson(m_strProdID);
    // Just the stock figure is taken from the row; the name and selectors keep what the user may
    // have typed but not saved.
    if (rows.isArray() && rows.size() > 0) SetStockTotal(std::wcstod(CString(rows[0]["CurStock"].asString().c_str()), nullptr));
    if (m_pCurChild == m_pItemDlg.get()) m_pItemDlg->RefreshBookedFigures();
    else if (m_pCurChild == m_pItemList.get()) m_pItemList->LoadItemList();
    return 0;
}

LRESULT CProdEditExDlg::OnPageHidden(WPARAM, LPARAM)
{
    // Stopped so that it does not fire while the page is out of sight.
    if (m_pItemDlg && m_pItemDlg->IsWindow()) m_pItemDlg->KillTimer(CProdItemDlg::TIMER_SKU_TIP);
    CVelPopupTips::HideTipOf(m_hWnd);
    return 0;
}

// Another tab, module or list in front: a tip pointing into the page goes
// with it rather than stand over the page shown now.
void CProdEditExDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    if (!bShow) CVelPopupTips::HideTipOf(m_hWnd);
    CDialog::OnShowWindow(bShow, nStatus);
}

LRESULT CProdEditExDlg::OnSelectorPick(WPARAM wParam, LPARAM lParam)
{
    CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (static_cast<UINT>(lParam) == IDC_UNIT) {
        text.Replace(L"~", L"");
        const CStringArray f = Fields(text);
        // Picking the unit already set does nothing, which spares a write to the database.
        if (f.GetSize() >= 3 && f[2] != m_strUnitID) ChangeUnit(f[2], f[1]);
    } else if (static_cast<UINT>(lParam) == IDC_TYPE) {
        text.Replace(L"~", L"");
        const CStringArray f = Fields(text);
        // Clearing the category leaves m_strTypeID empty, and CheckProdHead then refuses to go on.
        if (text.IsEmpty()) {
            m_strTypeID.Empty();
            m_strTypeName.Empty();
            m_selType.SetWindowTextW(L"");
        } else if (f.GetSize() >= 3) {
            m_strTypeName = f[1];
            m_strTypeID = f[2];
        }
    }
    return 0;
}

void CProdEditExDlg::ChangeUnit(const CString& strID, const CString& strName)
{
    if (m_bll.HasAuxUnit(m_strProdID)) {
        // The selector already shows the new pick when this runs, so refusing means setting it
        // back to m_strUnitID.
        m_selUnit.SetSelItemByVal(m_strUnitID, 1);
        m_strRefusal = L"该货品已经启用了多单位，不允许修改主单位，以免造成库存计算不准！";
        // The text waits in m_strRefusal, as the tip comes from OnTimer 100 milliseconds later.
        SetTimer(TIMER_UNIT_TIP, 100, nullptr);
        return;
    }
    // A product not yet stored has no row to change; its unit is just remembered in the members
    // below.
    if (!m_strProdID.IsEmpty() &&
        !vel::db::InTransaction([&] { return m_bll.ChangeProdMainUnit(m_strProdID, strID) != FALSE; })) {
        // The stored product keeps its unit: so does the selector.
        m_selUnit.SetSelItemByVal(m_strUnitID, 1);
        ToolTip(this, L"修改主单位失败！");
        return;
    }
    m_strUnitName = strName;
    m_strUnitID = strID;
    RefreshUnits();
}

void CProdEditExDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_UNIT_TIP) {
        // Windows timers repeat until killed, and this tip is to come once.
        KillTimer(TIMER_UNIT_TIP);
        PopupTip(&m_selUnit, 15, 5, m_strRefusal, 2000);
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

void CProdEditExDlg::RefreshUnits()
{
    Sides().refreshUnits(m_strProdID);
    if (m_pageUnits && m_pageUnits->IsWindow()) m_pageUnits->SetProduct(m_strProdID, m_strUnitID, m_strUnitName, m_nTypeFlag);
}

void CProdEditExDlg::RefillSelector(BOOL bCategory)
{
    // References to the members of the chosen selector, so one body serves both and writes the id
    // and name back.
    CVelSelectWnd& sel = bCategory ? m_selType : m_selUnit;
    CString& id = bCategory ? m_strTypeID : m_strUnitID;
    CString& name = bCategory ? m_strTypeName : m_strUnitName;
    CStringArray rows;
    if (bCategory) CVelGetSelData::GetProdTypeList(&CDBAdapter::GetInstance()->m_db, rows);
    else CVelGetSelData::GetProdUnitList(&CDBAdapter::GetInstance()->m_db, rows);
    sel.SetListData(rows);
    // The entry chosen before is kept if it is still in the list; otherwise the first row replaces
    // it. With an empty list the old id and name stay.
    if (sel.SetSelItemByVal(id, 1)) return;
    if (rows.GetSize() > 0) {
        sel.SetSelItemByIndex(0);
        const CStringArray f = Fields(rows[0]);
        if (f.GetSize() > 1) {
            name = f[0];
            id = f[1];
        }
    }
}

void CProdEditExDlg::OnTypeEdit()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030103")) {
        ToolTip(this, kNoRight);
        return;
    }
    Sides().editDictionary(TRUE);
    // Filled again before the host is told, as the editor may have removed the category in use.
    RefillSelector(TRUE);
    vel::product::HostCommand(m_pPluginMain, 120);
}

void CProdEditExDlg::OnUnitEdit()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030104")) {
        ToolTip(this, kNoRight);
        return;
    }
    Sides().editDictionary(FALSE);
    RefillSelector(FALSE);
    vel::product::HostCommand(m_pPluginMain, 119);
}

void CProdEditExDlg::OnSettings()
{
    CProdDataStyleDlg dlg(this);
    dlg.DoModal();
}

void CProdEditExDlg::OnKindClicked(UINT nID)
{
    const NewKind& k = KindByBox(nID);
    CheckRadioButton(IDC_KIND_SIMPLE, IDC_KIND_CARD, nID);
    // Remembered for the next new product, where ApplyProdStyle reads it.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", k.style);
    // Assigning drops the old scale and serial bits. A ticked serial box is then added again where
    // the kind allows it: simple with serial, 0x9, becomes 0x2 | 0x8 = 0xA as advanced, but plain
    // 0x10 as a service.
    m_nTypeFlag = k.flags;
    if (k.serial && IsDlgButtonChecked(IDC_SERIAL)) m_nTypeFlag |= 0x8;
    if (!k.serial) CheckDlgButton(IDC_SERIAL, BST_UNCHECKED);
    CheckDlgButton(IDC_SCALE, BST_UNCHECKED);
    // Set before LoadSKUTemplate, as in LoadProduct; kinds without bit 0x2 go without a SKUID.
    m_strSKUID = (k.flags & 0x2) ? CUtil::GetMemoryValue(L"SKUID") : CString();
    m_pItemDlg->LoadSKUTemplate();
    m_pItemDlg->RelayoutControls();
    m_pItemDlg->LoadSKUValueLists();
    ShowChild(m_pItemDlg.get());
    const BOOL advanced = (m_nTypeFlag & 0x2) != 0;
    Item(IDC_STOCK_LABEL)->ShowWindow(advanced ? SW_SHOW : SW_HIDE);
    Item(IDC_STOCK_TOTAL)->ShowWindow(advanced ? SW_SHOW : SW_HIDE);
    Item(IDC_SCALE)->ShowWindow(k.scale ? SW_SHOW : SW_HIDE);
    Item(IDC_SERIAL)->ShowWindow(k.serial ? SW_SHOW : SW_HIDE);
}

void CProdEditExDlg::OnScaleClicked()
{
    if (IsDlgButtonChecked(IDC_SCALE)) {
        CString unit = GetUnitName();
        unit.MakeLower();
        // MakeLower has turned KG, Kg and kG into kg, so one comparison covers them.
        if (unit == L"kg" || unit == L"公斤") {
            m_nTypeFlag |= 0x4;
        } else {
            CheckDlgButton(IDC_SCALE, BST_UNCHECKED);
            // Box and bit are taken back together, so that they agree.
            m_nTypeFlag &= ~0x4;
            ToolTip(this, L"需要电子秤称重的商品，单位必须是KG或公斤！");
        }
    } else {
        m_nTypeFlag &= ~0x4;
    }
}

void CProdEditExDlg::OnSerialClicked()
{
    const BOOL on = IsDlgButtonChecked(IDC_SERIAL) ? TRUE : FALSE;
    // A new product has nothing stored: bit and ini default change without a question, and the
    // item form is laid out for them.
    if (m_strProdID.IsEmpty()) {
        if (on) m_nTypeFlag |= 0x8;
        else m_nTypeFlag &= ~0x8;
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODISIMEI", on ? L"1" : L"0");
        m_pItemDlg->RelayoutControls();
        ShowChild(m_pItemDlg.get());
        return;
    }
    const wchar_t* question = on ? L"您确认要设置该货品为有串号的货品吗？\r\n" : L"您确认要取消该货品为无串号的货品吗？\r\n";
    if (!Ask(nullptr, question)) {
        // Nothing was stored: the box shows the stored state again.
        CheckDlgButton(IDC_SERIAL, on ? BST_UNCHECKED : BST_CHECKED);
        return;
    }
    // For a stored product the change goes to the database at once, not with the next save;
    // LoadProduct then reads the flags back.
    if (m_bll.ChangeProdIMEIStyle(m_strProdID, on)) {
        LoadProduct();
        return;
    }
    ToolTip(nullptr, CString(L"串号设置失败！请联系客服") + CUtil::GetMemoryValue(L"_SERVICETEL"));
    CheckDlgButton(IDC_SERIAL, on ? BST_UNCHECKED : BST_CHECKED);
}

void CProdEditExDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout();
}

void CProdEditExDlg::Layout()
{
    // WM_SIZE can come before OnInitDialog has made the children, and they are used below without
    // a check.
    if (!m_pItemDlg || !m_pItemDlg->IsWindow()) return;
    CRect rc;
    GetClientRect(&rc);
    m_toolbar.MoveWindow(63, 0, rc.right - 63 - 66, 40);
    // The navigator's strips stand in the margins beside the body.
    m_nav.PreviousButton().MoveWindow(10, 159, 44, 300);
    m_nav.NextButton().MoveWindow(rc.right - 56, 159, 44, 300);
    // Without the setting the box gets size 0 rather than being hidden, because ApplyProdStyle,
    // LoadProduct and OnKindClicked show it by kind and would undo the hiding.
    const BOOL weigh = CDBAdapter::GetInstance()->GetSysSetting(L"PRODISWEIGHT", L"0") == L"1";
    if (weigh) Item(IDC_SCALE)->MoveWindow(655, 75, 125, 25);
    else Item(IDC_SCALE)->MoveWindow(655, 75, 0, 0);
    // In a client area of 1100 by 720 this gives 63 to 1034 across and 159 to 673 down, which
    // leaves room for the collapsed strip at 680.
    const CRect body(63, 159, rc.right - 66, rc.bottom - 47);
    // An advanced product's stock total ends where the body ends, so that it
    // shows whole however narrow the main window leaves the page.
    Item(IDC_STOCK_LABEL)->MoveWindow(body.right - 180, 136, 80, 20);
    Item(IDC_STOCK_TOTAL)->MoveWindow(body.right - 100, 136, 100, 20);
    m_pItemDlg->MoveWindow(body);
    m_pItemList->MoveWindow(body);
    // Expanded, the strip takes the place of the body: at a height of 720 it runs from 160 for 540
    // pixels, to 700. Collapsed, its 20 pixel row starts at 680.
    if (m_bExpanded) m_tab.MoveWindow(63, 160, body.Width(), rc.bottom - 20 - 160);
    else m_tab.MoveWindow(63, rc.bottom - 40, body.Width(), 20);
    // Expanded, the current tab's page shows; collapsed, none does.
    const CString current = m_tab.GetCurrentWndName();
    for (int i = 0; i < m_tab.GetItemCount(); ++i) {
        CWnd* page = m_tab.GetItem(i).pWnd;
        if (page && page->IsWindow())
            page->ShowWindow(m_bExpanded && m_tab.GetItem(i).strName == current ? SW_SHOW : SW_HIDE);
    }
    // Comes after the strip has its new size, which the pages are fitted to.
    if (m_bExpanded) m_tab.ResizeAllWindow();
}

// Reported as erased, since OnPaint fills the whole client area; erasing as well would flicker.
BOOL CProdEditExDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CProdEditExDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    // The picture is drawn over the white ground if it is found; without it the page stays plain
    // white.
    if (CVelImage* bg = CVelImageMgr::GetInstance()->GetImage(L"\\images\\prod\\prod_bg.png"))
        bg->Draw9grid(dc.GetSafeHdc(), CRect(62, 60, rc.right - 65, rc.bottom - 15), CRect(10, 110, 10, 10));
}
