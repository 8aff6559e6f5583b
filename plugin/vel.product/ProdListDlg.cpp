/*
 * Shows the product list page: a search box, a type selector, two check boxes, a toolbar and a
 * list that is loaded shortly after the page opens. LoadProdList turns the query result into
 * finished rows, and narrow or zero-width columns carry the IDs, flags and unit text that the row
 * actions read back through CellText. Clicks on a row meet in OnListLinkClick, toolbar clicks in
 * OnToolBarClick. Actions that change data reload the list through OnQuery, and ProductsChanged
 * tells the rest of the program. The check boxes are the source of the two display modes; their
 * members and the INI values follow them.
 */
#include "ProdListDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "HttpHelper.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "ProdMuMgrDlg.h"
#include "ProdSKUEditDlg.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"
#include "VelProductApp.h"
#include "VelServerUrlEx.h"

#include <cmath>

namespace {

// Shares of the list's client width, indexed by column, so the order must match the column enum
// and the headers below. They add up to 0.98, which keeps the columns inside the client area. A
// share of 0 hides a column that still holds data.
const double kProdListDlgWidths[CProdListDlg::COL_COUNT] = {0.05, 0.05, 0.23, 0, 0.03, 0,    0.11, 0, 0.11, 0.02, 0,
                                                 0.11, 0,    0.02, 0.05, 0.12, 0.04, 0.04, 0, 0, 0};
const wchar_t* const kProdListDlgHeaders[CProdListDlg::COL_COUNT] = {
    L"行号", L"货品", L"货品", L"货品", L"货品", L"货品", L"价格", L"价格", L"价格", L"价格", L"--",
    L"库存", L"库存", L"库存", L"分店", L"备注", L"操作", L"操作", L"ProdID", L"ProdITemID", L"TypeFlag"};

const COLORREF kBack = RGB(252, 252, 252), kText = RGB(60, 60, 60);

struct KindIcon {
    int bits;
    const wchar_t* image;
    const wchar_t* tip;
};
// The order matters: LoadProdList shows the first entry whose bits meet the product's flag and
// stops there. A flag of 0xC, for example, matches the first two entries and shows the weighing
// icon. The mask 0x700 matches when any one of its three bits is set.
const KindIcon kKindIcons[] = {
    {0x4, L"\\images\\prod\\isweight.png", L"该货品为称重货品"},
    {0x8, L"\\images\\prod\\issno.png", L"该货品为有串号货品"},
    {0x40, L"\\images\\prod\\ismake.png", L"该货品为组装货品"},
    {0x10, L"\\images\\prod\\isservice.png", L"该货品为服务项目，无需管理库存"},
    {0x700, L"\\images\\prod\\iscard.png", L"该货品为卡类货品，可以管理卡号"},
};

CString Num(double d, int dot) { return CUtil::GetFormatString(d, dot); }

CString Safe(CString text) { return CUtil::GetSafeString(text); }

// A key that is missing counts as off, and so does any value other than exactly "1".
bool IniOn(const wchar_t* key) { return CUtil::GetVelClientINIVal(L"SYSCONFIG", key, L"0") == L"1"; }

} // namespace

namespace vel::product {

// Writes a stock count in large and small units. With units "pc" and "box", a rate of 12 and no
// decimals, 25 gives "2box1pc", 24 gives "2box" and 7 gives "7pc".
CString StockText(double dStock, const CString& strUnit, const CString& strMuUnit, double dRate, int nCountDot)
{
    CString out;
    // Equal unit names or a rate below 1 mean there is no larger unit to split into. A stock below
    // the rate, which includes zero and negative stock, is also shown whole in the small unit.
    if (strUnit == strMuUnit || dRate < 1 || dStock < dRate) {
        out.Format(L"%s%s", Num(dStock, nCountDot).GetString(), strUnit.GetString());
        return out;
    }
    const double q = std::floor(dStock / dRate);
    if (q <= 0) {
        out.Format(L"%s%s", Num(dStock, nCountDot).GetString(), strUnit.GetString());
        return out;
    }
    const double r = dStock - q * dRate;
    // Floating-point division can leave a tiny rest, so a remainder under 0.00001 counts as none
    // and the small unit is left out.
    if (std::fabs(r) < 0.00001) out.Format(L"%s%s", Num(q, nCountDot).GetString(), strMuUnit.GetString());
    else
        out.Format(L"%s%s%s%s", Num(q, nCountDot).GetString(), strMuUnit.GetString(), Num(r, nCountDot).GetString(),
                   strUnit.GetString());
    return out;
}

// Rewrites one stock cell from the "unit|large unit|rate" text that LoadProdList stored in
// COL_UNITS, so no query is needed. With "pc|box|12" and no decimals, 25 gives "2box1pc". Unlike
// StockText it prints a remainder of zero as well: 24 gives "2box0pc".
CString RedrawnStockText(double dStock, const CString& strUnits, int nCountDot)
{
    CStringArray f;
    CUtil::splitString(strUnits, '|', f);
    // Without all three fields the unit is unknown, so the bare number is returned.
    if (f.GetSize() < 3) return Num(dStock, nCountDot);
    const CString unit = f[0], mu = f[1];
    const double rate = std::wcstod(f[2], nullptr);
    CString out;
    if (unit == mu || rate < 1) {
        out.Format(L"%s%s", Num(dStock, nCountDot).GetString(), unit.GetString());
        return out;
    }
    const double q = std::floor(dStock / rate);
    if (q < 1) out.Format(L"%s%s", Num(dStock, nCountDot).GetString(), unit.GetString());
    else
        out.Format(L"%s%s%s%s", Num(q, nCountDot).GetString(), mu.GetString(), Num(dStock - q * rate, nCountDot).GetString(),
                   unit.GetString());
    return out;
}

} // namespace vel::product

using namespace vel::product;

// The handlers are registered before any window exists, so messages sent while the controls are
// being created already find them.
CProdListDlg::CProdListDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelToolBar::MSG_COMMAND, &CProdListDlg::OnToolBarClick);
    MapMessage(CVelSelectWnd::MSG_PICK, &CProdListDlg::OnTypeSelected);
    MapMessage(MSG_LINK, &CProdListDlg::OnLink);
    MapMessage(WM_PLUGINPAGE_SHOWN, &CProdListDlg::OnPageShown);
    MapMessage(MSG_ROW_DBLCLK, &CProdListDlg::OnDblClick);
    MapCommand(IDC_QUERY, &CProdListDlg::OnQuery);
    MapCommand(IDC_DETAIL, &CProdListDlg::OnDetailCheck);
    MapCommand(IDC_HIDE_ZERO, &CProdListDlg::OnHideZeroCheck);
}

// The window is destroyed while this object's members still exist, because handlers that run
// during destruction may use them.
CProdListDlg::~CProdListDlg()
{
    if (IsWindow()) DestroyWindow();
}

// The type selector, toolbar and list are missing here because OnInitDialog creates them itself.
// OnSize sets the positions again at run time, so a layout change has to be made in both places.
DialogTemplate CProdListDlg::GetTemplate() const
{
    // WS_CLIPCHILDREN keeps the white fill in OnPaint from painting over the controls.
    DialogTemplate t = PixelTemplate(1000, 640, WS_CHILD | WS_CLIPCHILDREN);
    AddControl(t, L"STATIC", L"名称", IDC_NAME_LABEL, CRect(10, 14, 50, 35));
    AddControl(t, L"EDIT", L"", IDC_SEARCH, CRect(50, 10, 230, 35), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"类别", IDC_TYPE_LABEL, CRect(240, 14, 280, 35));
    AddControl(t, L"BUTTON", L"查询(&Q)", IDC_QUERY, CRect(465, 10, 545, 35), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"货品明细展开", IDC_DETAIL, CRect(555, 10, 675, 35), BS_OWNERDRAW);
    AddControl(t, L"BUTTON", L"零库存隐藏", IDC_HIDE_ZERO, CRect(685, 10, 805, 35), BS_OWNERDRAW);
    return t;
}

// Binds the template's controls, creates the others and leaves the first query to a timer. The
// list is created last, and OnSize relies on that: once the list exists, the other controls do
// too.
BOOL CProdListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblName.SubclassDlgItem(IDC_NAME_LABEL, this);
    m_lblType.SubclassDlgItem(IDC_TYPE_LABEL, this);
    m_search.SubclassDlgItem(IDC_SEARCH, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);
    m_chkDetail.SubclassDlgItem(IDC_DETAIL, this);
    m_chkHideZero.SubclassDlgItem(IDC_HIDE_ZERO, this);

    m_toolbar.Create(CRect(0, 45, 1000, 85), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    struct Tool {
        int id;
        const wchar_t *caption, *tip, *image;
        int width;
    };
    const Tool tools[] = {
        {TOOL_NEW, L"新建货品", L"新建货品", L"toolbar\\add_red.png", 85},
        {TOOL_IMPORT, L"导入", L"导入货品", L"toolbar\\import.png", 65},
        {TOOL_EXPORT, L"导出", L"导出简单&高级货品列表", L"toolbar\\export.png", 65},
        {TOOL_SKU, L"高级货品属性", L"高级货品属性设置", L"toolbar\\diy.png", 106},
        {TOOL_BOM, L"组装拆卸", L"组装拆卸", L"prod\\make.png", 80},
        {TOOL_BATCH, L"批量管理", L"批量删除、批量调价和批量移动类别", L"toolbar\\refresh.png", 80},
        {TOOL_PRINT, L"条码打印", L"条码批量打印", L"toolbar\\print.png", 80},
        {TOOL_MAKE_CODES, L"生成条码", L"根据类别代码自动生成条码，只对条码为空的货品有效", L"toolbar\\barcode.png", 80},
        {TOOL_CODE_TABLE, L"条码表", L"已使用条码最大值", L"toolbar\\barcode.png", 80},
        {TOOL_CHECK_STOCK, L"扫描盘点", L"扫描盘点", L"toolbar\\refresh1.png", 80},
        {TOOL_CLEAR_CHECK, L"清除盘点状态", L"重新盘点", L"toolbar\\refresh1.png", 106},
        {TOOL_SCALE, L"导出称重商品", L"用于导入电子秤商品资料", L"toolbar\\export.png", 106},
        {TOOL_IMPORT_SERVICE, L"导入服务", L"导入服务项目资料", L"toolbar\\export.png", 80},
    };
    const bool makeCodes = IniOn(L"AUTOGENERATEBARCODE");
    for (const Tool& t : tools) {
        // The button that generates codes appears only when the INI switch AUTOGENERATEBARCODE is
        // on.
        if (t.id == TOOL_MAKE_CODES && !makeCodes) continue;
        m_toolbar.AddItem(t.id, t.caption, CString(L"\\images\\") + t.image, t.tip, CSize(t.width, 27),
                          t.id == TOOL_NEW ? 1 : 0, 0, 0);
    }

    m_selType.Create(this, IDC_TYPE, 9, 1);
    m_selType.SetListSize(300, 250);
    FillTypes();
    m_strTypeID.Empty();

    m_bDetail = IniOn(L"PRODLISTMODE");
    m_bHideZero = IniOn(L"PRODLISTHIDEZERO");
    // The boxes must be set before the first load, since LoadProdList reads both modes back from
    // them and would otherwise overwrite the saved values.
    m_chkDetail.SetCheck(m_bDetail);
    m_chkHideZero.SetCheck(m_bHideZero);

    m_search.SetTips(L"货品代码、名称、拼音首字母等");
    // LVS_OWNERDATA means the rows are not inserted one by one into the Windows control;
    // LoadProdList hands over a complete set. The height of 520 agrees with what OnSize computes
    // for a page 640 high.
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 95, 1000, 615), this,
                  IDC_LIST);
    m_list.SetItemHeight(40);
    for (int c = 0; c < COL_COUNT; ++c) {
        const int fmt = c == COL_NO ? LVCFMT_CENTER : c == COL_STOCK ? LVCFMT_RIGHT : LVCFMT_LEFT;
        // Columns start with width 0 and get their real width from SetColumnWidths, which the
        // OnSize call below reaches.
        m_list.InsertColumn(c, kProdListDlgHeaders[c], fmt, 0);
    }
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);
    m_list.SetShowProdPic(COL_PIC, 1);

    CRect rc;
    GetClientRect(&rc);
    // Size messages that came before the list existed were ignored by OnSize, so the layout is run
    // once by hand here.
    OnSize(0, rc.Width(), rc.Height());
    // The first query starts 100 ms later from OnTimer, so this method can return without waiting
    // for the database.
    SetTimer(TIMER_FIRST_LOAD, 100, nullptr);
    return TRUE;
}

// Runs at start and again on host command 120, when the types have to be read anew. The selection
// goes back to the first entry each time.
void CProdListDlg::FillTypes()
{
    CStringArray rows;
    CVelGetSelData::GetProdTypeList(&CDBAdapter::GetInstance()->m_db, rows, nullptr, 1);
    m_selType.SetListData(rows);
    m_selType.SetSelItemByIndex(0);
}

void CProdListDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Stays the last statement, so that no member is touched once the application has been told to
    // release the page.
    CVelProductApp::Instance().ReleasePage(m_strFuncCode, this);
}

// Escape is swallowed because the dialog's default handling would treat it as Cancel and close the
// page. Enter is swallowed for the same kind of reason, as it would act as OK, and starts a query
// only while the search box has the focus.
BOOL CProdListDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        if (::GetFocus() == m_search.m_hWnd) OnQuery();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Lets the host refresh the page from outside: 120 rereads the types, 121 repeats the query with
// the privilege check of OnQuery. Other commands are ignored, and the result is 0 in every case.
int CProdListDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR)
{
    if (nCmd == 120) FillTypes();
    else if (nCmd == 121) OnQuery();
    return 0;
}

void CProdListDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_FIRST_LOAD) return;
    // Killing the timer before the load makes it fire once, even if the query takes longer than
    // 100 ms.
    KillTimer(TIMER_FIRST_LOAD);
    LoadProdList(FIRST_LOAD_LIMIT);
    // The first load is limited, so with 50 rows or more the user is told that the query button
    // shows all products.
    if (RowCount() > 49) ToolTip(this, L"显示全部货品请点查询按钮。");
    // Set after the load, so that OnPageShown does not start a query of its own before the first
    // one is done.
    m_bFirstLoaded = TRUE;
}

void CProdListDlg::OnQuery()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030201")) {
        ToolTip(this, kNoRight);
        return;
    }
    WaitCursor wait;
    // A limit of 0 asks for the full list, in contrast to FIRST_LOAD_LIMIT used by the timer.
    LoadProdList(0);
}

void CProdListDlg::OnDetailCheck()
{
    m_bDetail = m_chkDetail.GetCheck() ? TRUE : FALSE;
    // The choice is saved before the query, so it is kept for the next start even if OnQuery
    // refuses for lack of the privilege.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODLISTMODE", m_bDetail ? L"1" : L"0");
    OnQuery();
}

void CProdListDlg::OnHideZeroCheck()
{
    m_bHideZero = m_chkHideZero.GetCheck() ? TRUE : FALSE;
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODLISTHIDEZERO", m_bHideZero ? L"1" : L"0");
    OnQuery();
}

// Only remembers the type ID, which is the third "|" field: "a|b|12" gives "12". The list changes
// with the next load, not here.
LRESULT CProdListDlg::OnTypeSelected(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<UINT>(lParam) != IDC_TYPE) return 0;
    const CString text(wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"");
    CStringArray f;
    CUtil::splitString(text, '|', f);
    // The selector sends an empty text when the user clears it.
    m_strTypeID = f.GetSize() >= 3 ? f[2] : CString();
    return 0;
}

// Shown again by its main-window tab: edits and sales made meanwhile change
// prices and stock; the same query runs again.
LRESULT CProdListDlg::OnPageShown(WPARAM, LPARAM)
{
    // Reusing the last limit keeps a page that still shows its short first list from growing to
    // the full one just because its tab was opened.
    if (m_bFirstLoaded) LoadProdList(m_nLastLimit);
    return 0;
}

// Reads the filter from the controls, builds each row completely in memory and passes all rows to
// the list in one step. The limit is remembered for OnPageShown. Cell texts written here are read
// again by the row actions, so a change of format has to be followed there.
void CProdListDlg::LoadProdList(int nLimit)
{
    m_nLastLimit = nLimit;
    WaitCursor wait;
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    CString search = m_search.GetWindowStr();
    search = Safe(search);
    m_bDetail = m_chkDetail.GetCheck() ? TRUE : FALSE;
    m_bHideZero = m_chkHideZero.GetCheck() ? TRUE : FALSE;

    const BOOL seeIn = CDBAdapter::GetInstance()->CheckPrivilege(L"9901");
    const int priceDot = CUtil::GetPriceDecimalDot(), countDot = CUtil::GetCountDecimalDot();
    std::vector<CVelListRow> rows;
    const PictureFolder pictures;
    double total = 0;
    try {
        CppSQLite3Query q = m_bll.QueryProdList(search, m_strTypeID, m_bDetail, m_bHideZero, nLimit);
        // Field positions are looked up once before the loop, since they are the same for every
        // row of the result.
        const int fProd = q.fieldIndex(L"ProdID"), fItem = q.fieldIndex(L"ProdItemID"), fCode = q.fieldIndex(L"ProdCode"),
                  fName = q.fieldIndex(L"ProdName"), fImg = q.fieldIndex(L"Img"), fFlag = q.fieldIndex(L"TypeFlag"),
                  fSale = q.fieldIndex(L"SalePrice"), fWhole = q.fieldIndex(L"WholeSalePrice"),
                  fIn = q.fieldIndex(L"InPrice"), fStock = q.fieldIndex(L"CurStock"), fRate = q.fieldIndex(L"ExRate"),
                  fSku = q.fieldIndex(L"SKUVal"), fSkuID = q.fieldIndex(L"SKUID"), fRemark = q.fieldIndex(L"Remark"),
                  fCheck = q.fieldIndex(L"CheckStock"), fUnit = q.fieldIndex(L"UnitName"),
                  fMu = q.fieldIndex(L"MUnitName");
        for (int n = 0; !q.eof(); q.nextRow(), ++n) {
            const int flag = q.getIntField(fFlag);
            // A row with a SKU ID, while details are not expanded, stands for a whole advanced
            // product. It has no single price or remark, so those cells show dashes or stay empty.
            const bool summary = !m_bDetail && CString(q.getStringField(fSkuID)).GetLength() > 0;
            // A member card is sold as a line but is no goods: like a
            // service it shows no stock and adds none to the total.
            const bool service = (flag & (0x10 | 0x700)) != 0;
            CVelListCtrlData row(COL_COUNT);
            CString no;
            no.Format(L"%d", n + 1);
            // Each CVelListCtrlData holds a single row, which is why the row index is 0 in all the
            // calls below.
            row.InsertItem(0, no, kText, kBack);
            row.SetItemText(0, COL_NO, no, kText, kBack);
            row.SetColSpan(0, COL_NAME, COL_CODE);
            row.SetColSpan(0, COL_KIND, COL_EMPTY5);
            row.SetColSpan(0, COL_IN, COL_WHOLE);
            row.SetColSpan(0, COL_EMPTY8, COL_SALE);
            row.SetItemImage(0, COL_PIC, L"", pictures.PictureOf(q.getStringField(fImg)));
            const CString name = q.getStringField(fName), code = q.getStringField(fCode);
            row.SetItemText(0, COL_NAME, name, kText, kBack);
            CString codeText = code;
            // For a SKU item the readable attribute values are put in front of the code, so that
            // items sharing one product name can be told apart.
            if (!CString(q.getStringField(fSkuID)).IsEmpty()) {
                const CString values = CUtil::GetProdSKUValSpeed(q.getStringField(fSku));
                if (!values.IsEmpty()) codeText.Format(L"%s %s", values.GetString(), code.GetString());
            }
            row.SetItemText(0, COL_CODE, codeText, kText, kBack);
            for (const KindIcon& k : kKindIcons)
                if (flag & k.bits) {
                    row.SetItemButton(0, COL_KIND, k.tip, k.image);
                    break;
                }
            if (summary) {
                row.SetItemText(0, COL_IN, L"进：--", kText, kBack);
                row.SetItemText(0, COL_WHOLE, L"批：--", kText, kBack);
                // The "--" in this cell is also a marker: DeleteRow searches for it to recognise a
                // summary row.
                row.SetItemText(0, COL_SALE, L"零：--", kText, kBack);
            } else {
                // Without privilege 9901 the purchase price is masked by an asterisk.
                row.SetItemText(0, COL_IN, seeIn ? L"进：" + Num(q.getFloatField(fIn), priceDot) : CString(L"进：*"), kText,
                                kBack);
                row.SetItemText(0, COL_WHOLE, L"批：" + Num(q.getFloatField(fWhole), priceDot), kText, kBack);
                row.SetItemText(0, COL_SALE, L"零：" + Num(q.getFloatField(fSale), priceDot), kText, kBack);
            }
            row.SetItemText(0, COL_DASH, L"", kText, kBack);
            const double stock = q.getFloatField(fStock), rate = q.getFloatField(fRate);
            const CString unit = q.getStringField(fUnit), mu = q.getStringField(fMu);
            // Services and cards get a blank link instead of a number. The cell still reacts to a
            // click, and EditStock then explains why there is no stock to edit.
            if (service) row.SetLinkItemText(0, COL_STOCK, L" ", 1);
            else if (stock < 0)
                row.SetLinkItemText(0, COL_STOCK, StockText(stock, unit, mu, rate, countDot), 1, RGB(255, 0, 0),
                                    RGB(255, 255, 255));
            else row.SetLinkItemText(0, COL_STOCK, StockText(stock, unit, mu, rate, countDot), 1);
            // Kept for RedrawnStockText, which splits this text at "|" and needs the three fields
            // in this order.
            CString units;
            units.Format(L"%s|%s|%s", unit.GetString(), mu.GetString(), Num(rate, 6).GetString());
            row.SetItemText(0, COL_UNITS, units, kText, kBack);
            row.SetItemText(0, COL_CHECKED,
                            !service && !CString(q.getStringField(fCheck)).IsEmpty() ? L"√" : L"", kText, kBack);
            if (!service) row.SetItemButton(0, COL_SHOP, L"查看分店库存", L"\\images\\prod\\shop.png");
            row.SetItemText(0, COL_REMARK, summary ? CString() : CString(q.getStringField(fRemark)), kText, kBack);
            row.SetLinkItemText(0, COL_EDIT, L"修改", 1);
            row.SetLinkItemText(0, COL_DELETE, L"删除", 1);
            row.SetItemText(0, COL_PROD, q.getStringField(fProd), kText, kBack);
            row.SetItemText(0, COL_ITEM, q.getStringField(fItem), kText, kBack);
            // Written in decimal because EditStock parses it with base 10: a flag of 0x10 is
            // stored as "16".
            CString f;
            f.Format(L"%d", flag);
            row.SetItemText(0, COL_FLAG, f, kText, kBack);
            if (!service) total += stock;
            // The row is added as the last step, so a read error in the middle of a row drops that
            // row and leaves the earlier ones intact.
            rows.push_back(row.GetData());
        }
    } catch (CppSQLite3Exception&) {
        // What was read so far is listed.
    }
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    m_list.SetSumText(1, L"  合计数量（主单位)", RGB(0, 0, 0), 9, DT_LEFT);
    // The total adds the raw stock in the main unit, without converting to larger units, and
    // negative stock reduces it. Column 11 is the stock column in the header table.
    m_list.SetSumText(11, Num(total, countDot), RGB(0, 0, 0), 13, DT_RIGHT);
}

LRESULT CProdListDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    OnListLinkClick(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

// A double-click on any column acts like the row's edit link.
LRESULT CProdListDlg::OnDblClick(WPARAM wParam, LPARAM)
{
    OnListLinkClick(static_cast<int>(wParam), COL_EDIT);
    return 1;
}

void CProdListDlg::OnListLinkClick(int nRow, int nCol)
{
    // Rejects clicks that hit no row, including those on an empty list.
    if (nRow < 0 || nRow >= RowCount()) return;
    switch (nCol) {
    case COL_EDIT: {
        // The strings are named locals because only their addresses go into the command; they have
        // to stay alive until HostCommand returns.
        const CString code = L"FXJHP02", prod = CellText(nRow, COL_PROD), item = CellText(nRow, COL_ITEM);
        HostCommand(m_pPluginMain, 101, reinterpret_cast<INT_PTR>(code.GetString()),
                    reinterpret_cast<INT_PTR>(prod.GetString()), reinterpret_cast<INT_PTR>(item.GetString()));
        break;
    }
    case COL_STOCK:
        EditStock(nRow);
        break;
    case COL_SHOP:
        OtherShopStock(nRow);
        break;
    case COL_DELETE:
        DeleteRow(nRow);
        break;
    default:
        break;
    }
}

// The product lists held by CVelGetSelData are cleared before the host is told, so that whoever
// reacts to command 117 does not get the old ones.
void CProdListDlg::ProductsChanged()
{
    CVelGetSelData::ClearProdList();
    CVelGetSelData::ClearPurProdList();
    HostCommand(m_pPluginMain, 117);
}

// Opens the stock window for one row and then redraws only that row's cells from the answer,
// without a new query. The checks before it turn away users without the right, unexpanded advanced
// products, services and cards.
void CProdListDlg::EditStock(int nRow)
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030122")) {
        ToolTip(this, L"您没有货品库存修改权限，请联系管理员！");
        return;
    }
    const int flag = std::wcstol(CellText(nRow, COL_FLAG), nullptr, 10);
    // Bit 0x2 marks an advanced product, whose stock belongs to its items. The row has to be
    // expanded first so that one item can be chosen.
    if (!m_bDetail && (flag & 0x2)) {
        PopupTip(&m_chkDetail, 15, 5, L"该货品为高级货品，请按货品明细展开！", 2000);
        return;
    }
    if (flag & 0x10) {
        ToolTip(this, L"该货品为服务项目，无需管理库存！");
        return;
    }
    if (flag & 0x700) {
        ToolTip(this, L"该货品为卡类货品，无需管理库存！");
        return;
    }
    const CString prod = CellText(nRow, COL_PROD), item = CellText(nRow, COL_ITEM);
    CString result;
    const BOOL checked = CellText(nRow, COL_CHECKED) == L"√";
    // A false result leaves the row and the product lists as they are.
    if (!Sides().editStock(prod, item, checked, result)) return;
    CVelGetSelData::ClearProdList();
    CVelGetSelData::ClearPurProdList();
    // The stock window answers "stock|counted".
    CStringArray f;
    CUtil::splitString(result, '|', f);
    // An answer of "25|1" sets the stock to 25 and the check mark; an empty answer counts as stock
    // 0 without a mark.
    const double stock = f.GetSize() > 0 ? std::wcstod(f[0], nullptr) : 0;
    m_list.SetLinkItemText(nRow, COL_STOCK, RedrawnStockText(stock, CellText(nRow, COL_UNITS), CUtil::GetCountDecimalDot()), 1);
    m_list.SetItemText(nRow, COL_CHECKED, f.GetSize() > 1 && f[1] == L"1" ? L"√" : L"");
    m_list.Invalidate();
}

// Collects the cloud account, the shop name and the query mode into one parameter text and opens
// the window for other shops' stock. Without a plugin host, account and password stay empty.
void CProdListDlg::OtherShopStock(int nRow)
{
    CString user, password;
    if (m_pPluginMain) {
        user = m_pPluginMain->m_strCloudUser;
        password = m_pPluginMain->m_strCloudPsw;
    }
    CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    // The fields are split at "|" on the other side: an account or password
    // holding one would add fields of its own.
    CString param;
    if (!CVelServerUrlEx::FillParam(param, L"userName=%s|password=%s|shopName=%s|userType=local|queryType=%s|productName=",
                                    {user, password, Safe(shop), CUtil::GetMemoryValue(L"_QUERYMODEL")})) {
        ToolTip(this, CHttpHelper::kParamError);
        return;
    }
    CString name = CellText(nRow, COL_NAME);
    // The product name travels behind a "#", separate from the "|" fields checked by FillParam.
    Sides().modal(L"othershopstock", param + L"#" + Safe(name));
}

// Deletes a single SKU item in detail mode and the whole product otherwise. The row's cells decide
// which, so the list must still show the row when this runs.
void CProdListDlg::DeleteRow(int nRow)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    if (!db->CheckPrivilege(L"030108")) {
        ToolTip(this, kNoRight);
        return;
    }
    // A summary row stands for several items, so the user is asked to expand the list and pick
    // one.
    if (!m_bDetail && CellText(nRow, COL_SALE).Find(L"--") >= 0) {
        PopupTip(&m_chkDetail, 15, 5, L"该货品为高级货品，请按货品明细展开后，选择明细货品删除！", 2000);
        return;
    }
    const CString prod = CellText(nRow, COL_PROD), item = CellText(nRow, COL_ITEM);
    if (prod.IsEmpty()) return;
    const wchar_t* const used = L"该货品已经发生进货或销售业务，您确认要删除该货品资料吗？";
    const bool isItem = m_bDetail && !item.IsEmpty();
    if (isItem) {
        if (m_bll.HasItemBillStock(prod, item) && !Ask(this, used)) return;
    } else {
        if (m_bll.HasProdBillStock(prod) && !Ask(this, used)) return;
        // A whole product needs this confirmation in any case; one with purchases or sales has
        // already asked the question above, and a No to either one stops the deletion.
        if (!Ask(this, L"您确认要删除该货品资料吗？")) return;
    }
    CString error;
    CString remark;
    remark.Format(L"货品名称：%s %s", CellText(nRow, COL_NAME).GetString(), CellText(nRow, COL_CODE).GetString());
    // The deletion and its log row go with one commit; a commit that fails
    // (a full disk) is a deletion that failed.
    const bool ok = vel::db::InTransaction(
        [&] {
            // Returning false fails the transaction. A log row that cannot be written therefore
            // fails the deletion too, and success is reported only when both are stored.
            if (!(isItem ? m_bll.DeleteProdItem(prod, item, error) : m_bll.DeleteProd(prod, error))) return false;
            return db->WriteOperateLog(L"货品", L"货品列表", L"删除", remark) != FALSE;
        },
        &error);
    if (ok) {
        ToolTip(this, L"货品资料删除成功！");
        // The list is reloaded first, then the other parts of the program are told that the
        // products changed.
        OnQuery();
        ProductsChanged();
    } else {
        ToolTip(this, error.IsEmpty() ? CString(L"删除货品资料失败！") : error);
        // The attempt is logged too.
        try {
            db->WriteOperateLog(L"货品", L"货品列表", L"删除", remark);
        } catch (CppSQLite3Exception&) {
            // Logged by the adapter; the user was told the deletion failed.
        }
    }
}

// Checks the rules table first and then runs the command. Buttons that are not in the table have
// no check at this point; stock counting makes its own in the switch.
LRESULT CProdListDlg::OnToolBarClick(WPARAM wParam, LPARAM)
{
    struct Rule {
        int id;
        const wchar_t *usage, *right;
    };
    static const Rule rules[] = {
        {TOOL_NEW, L"030209", L"030101"},    {TOOL_IMPORT, L"030202", L"030202"}, {TOOL_EXPORT, L"030204", L"030204"},
        {TOOL_SKU, L"030105", L"030105"},    {TOOL_BOM, L"030212", L"030212"},    {TOOL_CLEAR_CHECK, L"030206", L"030206"},
        {TOOL_IMPORT_SERVICE, nullptr, L"030202"},
    };
    const int id = static_cast<int>(wParam);
    CDBAdapter* db = CDBAdapter::GetInstance();
    for (const Rule& r : rules) {
        if (r.id != id) continue;
        // The usage event goes out before the privilege check, so a refused click is reported as
        // well. A null usage code means no event.
        if (r.usage) UsageEvent(m_pPluginMain, r.usage);
        if (r.right && !db->CheckPrivilege(r.right)) {
            ToolTip(this, kNoRight);
            return 0;
        }
    }
    HWND mainWnd = CUtil::GetVelMainDlgHwnd();
    switch (id) {
    case TOOL_NEW: {
        // The same host command as the edit link, but with an empty product ID, so that no
        // existing product is named.
        const CString code = L"FXJHP02", empty;
        HostCommand(m_pPluginMain, 101, reinterpret_cast<INT_PTR>(code.GetString()),
                    reinterpret_cast<INT_PTR>(empty.GetString()));
        break;
    }
    case TOOL_IMPORT:
        if (mainWnd) ::SendMessage(mainWnd, 5030, 101, 3);
        break;
    case TOOL_IMPORT_SERVICE:
        if (mainWnd) ::SendMessage(mainWnd, 5030, 101, 8);
        break;
    case TOOL_EXPORT:
        Export();
        break;
    case TOOL_SKU: {
        CProdSKUEditDlg dlg(CUtil::GetMemoryValue(L"SKUID"), CProdSKUEditDlg::MODE_TEMPLATE, L"默认行业模版", this);
        dlg.DoModal();
        break;
    }
    case TOOL_BOM:
        // Reloads only when the window returns true; otherwise the list is taken as unchanged.
        if (Sides().modal(L"bom", L"")) {
            WaitCursor wait;
            OnQuery();
            ProductsChanged();
        }
        break;
    case TOOL_BATCH: {
        CProdMuMgrDlg dlg(this);
        dlg.DoModal();
        // The reload does not depend on how the dialog was closed, since products may have been
        // changed while it was open.
        OnQuery();
        break;
    }
    case TOOL_PRINT: {
        CString host;
        // The main window's handle is passed as text, because the window opened here takes a
        // string parameter.
        host.Format(L"%p", reinterpret_cast<void*>(m_pPluginMain ? m_pPluginMain->m_hMainWnd : nullptr));
        Sides().modal(L"barcodeprint", host);
        break;
    }
    case TOOL_CODE_TABLE:
        Sides().modal(L"barcodelist", L"");
        break;
    case TOOL_MAKE_CODES:
        MakeCodes();
        break;
    case TOOL_CHECK_STOCK:
        if (!db->CheckPrivilege(L"030122")) {
            ToolTip(this, L"您没有货品库存修改权限，请联系管理员！");
            break;
        }
        Sides().modal(L"checkstock", L"");
        break;
    case TOOL_CLEAR_CHECK:
        if (m_bll.ClearCheckStock()) {
            OnQuery();
            ToolTip(this, L"货品盘点状态已清除，您可以重新盘点货品库存！");
        }
        break;
    case TOOL_SCALE:
        ExportScale();
        break;
    default:
        break;
    }
    return 0;
}

// Exports the products that match the current search text and type. The log entry is written
// before the query, so an attempt that finds nothing is logged too.
void CProdListDlg::Export()
{
    CDBAdapter::GetInstance()->WriteOperateLog(L"货品", L"货品列表", L"导出", L"");
    CString search = m_search.GetWindowStr();
    search = Safe(search);
    const CString skuVal = CUtil::GetMemoryValue(L"SKUVAL");
    try {
        CppSQLite3Query q = m_bll.GetProdExportList(search, m_strTypeID, skuVal.IsEmpty() ? 1 : 0);
        if (q.eof()) {
            ToolTip(this, L"没有需要导出的数据！");
            return;
        }
        // With SKU names configured, an extra attribute column is written. Captions, field names
        // and format numbers are parallel lists and must keep the same length: 15 entries here, 14
        // in the other branch.
        if (!skuVal.IsEmpty())
            CUtil::WriteExcelForSKU(L"货品资料导出列表", q,
                                    L"货品条码,货品名称,[SKU],类别,单位,零售价,批发价,进货价,毛利率%,成本价,当前库存,最高库存,"
                                    L"最低库存,备注,货源",
                                    L"ProdCode,ProdName,SKUVal,ProdTypeName,UnitName,SalePrice,WholeSalePrice,InPrice,"
                                    L"ProfitRate,CostPrice,CurStock,HightStock,LowStock,Remark,ProdSup",
                                    L"-1,-1,-1,-1,-1,8,8,8,-1,8,8,8,8,-1,-1", skuVal);
        else
            CUtil::WriteExcel(L"货品资料导出列表", q,
                              L"货品条码,货品名称,类别,单位,零售价,批发价,进货价,毛利率%,成本价,当前库存,最高库存,最低库存,"
                              L"备注,货源",
                              L"ProdCode,ProdName,ProdTypeName,UnitName,SalePrice,WholeSalePrice,InPrice,ProfitRate,"
                              L"CostPrice,CurStock,HightStock,LowStock,Remark,ProdSup",
                              L"-1,-1,-1,-1,8,8,8,-1,8,8,8,8,-1,-1");
    } catch (CppSQLite3Exception&) {
        ToolTip(this, L"没有需要导出的数据！");
    }
}

void CProdListDlg::MakeCodes()
{
    if (!Ask(this, L"该操作将对货品条码为空的货品自动生成13位标准店内码\r\n\r\n格式如：290***000001*\r\n\r\n点【是】执行 "
                   L"点【否】取消"))
        return;
    WaitCursor wait;
    // The list is not reloaded here; the message gives the number of codes made and asks the user
    // to press the query button.
    const int n = m_bll.FillMissingProdCodes();
    CString text;
    text.Format(L"系统成功为%d个货品生成条码，请点查询", n);
    Inform(this, text);
}

// An empty result and a failed query lead to the same message, and no file is written for an empty
// result.
void CProdListDlg::ExportScale()
{
    try {
        CppSQLite3Query q = m_bll.GetScaleProdList();
        if (q.eof()) {
            ToolTip(this, L"没有需要导出的称重商品！");
            return;
        }
        CUtil::WriteTxt(L"货品资料PLU", q, 1);
    } catch (CppSQLite3Exception&) {
        ToolTip(this, L"没有需要导出的称重商品！");
    }
}

void CProdListDlg::SetColumnWidths()
{
    CRect rc;
    m_list.GetClientRect(&rc);
    // Fractions are cut off: a width of 990 and a share of 0.05 give 49 pixels. Cutting rather
    // than rounding up keeps the sum within the client width.
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kProdListDlgWidths[c]));
}

void CProdListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive before OnInitDialog has created the controls, and a minimized
    // window has no useful size.
    if (!m_list.IsWindow() || nType == SIZE_MINIMIZED) return;
    m_lblName.MoveWindow(10, 14, 40, 25);
    m_search.MoveWindow(50, 10, 180, 25);
    m_lblType.MoveWindow(240, 14, 40, 25);
    m_selType.MoveWindow(280, 10, 180, 25);
    m_btnQuery.MoveWindow(465, 10, 80, 25);
    m_chkDetail.MoveWindow(555, 10, 120, 25);
    m_chkHideZero.MoveWindow(685, 10, 120, 25);
    m_toolbar.MoveWindow(0, 45, cx, 40);
    // The list starts below the toolbar and leaves 25 pixels free at the bottom. A page 640 high
    // gives it 520; one of 100 would give -20, which is raised to 0.
    m_list.MoveWindow(0, 95, cx, std::max(0, cy - 95 - 25));
    SetColumnWidths();
}

// Reports the background as erased because OnPaint fills the whole client area anyway; erasing it
// first would cause flicker.
BOOL CProdListDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CProdListDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
}
