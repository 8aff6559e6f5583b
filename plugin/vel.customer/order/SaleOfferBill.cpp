/*
 * Runs a page that edits one quotation. The rows live in m_lines, and after they change
 * RefreshList rebuilds the grid and UpdateTotals the sums and the discounted amount. Lines arrive
 * from a separate line-entry control as window messages in WindowProc, while counts and prices can
 * also be typed in a number field laid over the grid. Discounted amount and discount percentage
 * drive each other, with m_bBusy stopping the echo. OnInitDialog builds the controls before
 * LoadOffer fills them, and LoadOffer ends by taking the key that later shows whether the
 * quotation was changed.
 */
#include "SaleOfferBill.h"

#include "BillPage.h"
#include "BillSheet.h"
#include "DBAdapter.h"
#include "ProductBLL.h"
#include "JsonHelper.h"
#include "MemDC.h"
#include "PluginMain.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelBillEditCtrl.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "saleeditor/SaleBillLines.h"

#include <algorithm>
#include <cwchar>

using namespace vel::offer;

namespace {

const COLORREF kQbLink = 14916170;
const int kQbCodeType = 18;

// One entry per OfferCol value in the same order, since OnSize indexes this table by column
// number. The last figure is the share of the usable list width: of 1000 pixels, 0.17 gives the
// amount column 170. Columns with share 0 take no room but still carry the property, the base
// figures and the ids.
const vel::billedit::GridColumn kQbColumns[QC_COUNT_ALL] = {
    {L"行号", LVCFMT_CENTER, 0.06}, {L"货品", LVCFMT_LEFT, 0.06},   {L"货品", LVCFMT_LEFT, 0.2},
    {L"属性", LVCFMT_LEFT, 0},      {L"基本数量", LVCFMT_LEFT, 0}, {L"数量", LVCFMT_RIGHT, 0.1},
    {L"数量", LVCFMT_LEFT, 0},      {L"数量", LVCFMT_CENTER, 0.04}, {L"换算率", LVCFMT_LEFT, 0},
    {L"基本单价", LVCFMT_LEFT, 0},  {L"单价", LVCFMT_RIGHT, 0.14}, {L"金额", LVCFMT_RIGHT, 0.17},
    {L"备注", LVCFMT_LEFT, 0.1},    {L"操作", LVCFMT_LEFT, 0.04},  {L"操作", LVCFMT_LEFT, 0.04},
    {L"操作", LVCFMT_LEFT, 0.04},   {L"ItemID", LVCFMT_LEFT, 0},   {L"ProdID", LVCFMT_LEFT, 0},
};

// Reads the leading number and ignores the rest, so "12abc" gives 12 and an empty text counts as 0
// without an error.
double QbNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
CString QbMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}
// Skips a null or not yet created window and turns a negative width into 0. In a page 280 wide
// OnSize computes c = 60 and so a date width of c - 100 = -40.
void QbMove(CWnd* w, int x, int y, int cx, int cy)
{
    if (w && w->m_hWnd) w->MoveWindow(x, y, cx > 0 ? cx : 0, cy);
}

} // namespace

CSaleOfferBill::CSaleOfferBill() : CBillPage(IDD)
{
    // The handlers are mapped before the window exists, so changes made while LoadOffer fills the
    // fields already reach them; that is why m_bBusy has to be set during loading.
    MapMessage(CVelToolBar::MSG_COMMAND, &CSaleOfferBill::OnToolBar);
    MapMessage(CVelSelectWnd::MSG_PICK, &CSaleOfferBill::OnPick);
    MapMessage(CVelDateTime::MSG_CHANGED, &CSaleOfferBill::OnDateChanged);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSaleOfferBill::OnListLink);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CSaleOfferBill::OnListCellClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CSaleOfferBill::OnListDblClick);
    MapControl(EN_CHANGE, IDC_RATE, &CSaleOfferBill::OnDiscountChange);
    MapControl(EN_CHANGE, IDC_AMOUNT, &CSaleOfferBill::OnOfferAmountChange);
    MapControl(EN_KILLFOCUS, IDC_CELL, &CSaleOfferBill::OnCellEditKillFocus);
    MapCommand(IDC_ADDLINE, &CSaleOfferBill::OnAddLineButton);
    MapControl(STN_CLICKED, IDC_DEBT, &CSaleOfferBill::OnDebtClick);
    MapNotify(NM_RCLICK, IDC_LIST, &CSaleOfferBill::OnListRClick);
    MapCommandRange(ID_ADD_ROW, ID_CLEAR_ROW, &CSaleOfferBill::OnMenuCommand);
}

CSaleOfferBill::~CSaleOfferBill()
{
    // OnDestroy sets m_hEditor to null after destroying the control, so this acts only for a page
    // that goes away without it, and the control is not destroyed twice.
    if (m_hEditor) BILLEDIT_DestroyBillEidt(m_hEditor);
}

DialogTemplate CSaleOfferBill::GetTemplate() const
{
    DialogTemplate t;
    // The controls below start at 0,0 and get their real place from OnSize. Toolbar, selectors,
    // date field, grid and line-entry panel are not in the template; OnInitDialog creates them.
    t.rect = CRect(0, 0, 1000, 640);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const DWORD edit = vis | WS_TABSTOP | ES_AUTOHSCROLL;
    for (const auto& [id, text] : std::initializer_list<std::pair<UINT, const wchar_t*>>{
             {IDC_CUST_LABEL, L"客户："}, {IDC_DEBT_LABEL, L"欠款："}, {IDC_DATE_LABEL, L"日期："},
             {IDC_REMARK_LABEL, L"说    明："}, {IDC_ADDR_LABEL, L"送货地址："}, {IDC_USER_LABEL, L"销售员："},
             {IDC_AMOUNT_LABEL, L"折后金额："}, {IDC_RATE_LABEL, L"整单折扣(%)"}})
        t.items.push_back({L"STATIC", text, id, CRect(0, 0, 70, 18), vis});
    t.items.push_back({L"STATIC", L"报价单", IDC_TITLE, CRect(0, 0, 100, 21), vis});
    t.items.push_back({L"STATIC", L"", IDC_BILLNO, CRect(0, 0, 260, 21), vis});
    // SS_NOTIFY makes the static control send STN_CLICKED; without it OnDebtClick would not be
    // called.
    t.items.push_back({L"STATIC", L"0.00", IDC_DEBT, CRect(0, 0, 100, 20), vis | SS_NOTIFY});
    for (UINT id : {IDC_RATE, IDC_AMOUNT}) t.items.push_back({L"EDIT", L"", id, CRect(0, 0, 100, 22), edit});
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(0, 0, 200, 22), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"EDIT", L"", IDC_ADDR, CRect(0, 0, 200, 22), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"", IDC_ADDLINE, CRect(0, 0, 152, 53), vis});
    return t;
}

BOOL CSaleOfferBill::OnInitDialog()
{
    CDialog::OnInitDialog();
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    m_fontTitle.CreateFont(24, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"微软雅黑");
    m_fontBillNo.CreateFont(20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"微软雅黑");
    m_fontSum.CreateFont(20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"微软雅黑");

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.AddItem(101, L"新报价单", L"\\images\\toolbar\\add.png", L"新增报价单据", CSize(88, 27), 0, 0, 1);
    AddPrintItems(L"FKHBJ01");
    m_toolBar.AddItem(106, L"报价单列表", L"\\images\\toolbar\\list.png", L"查看历史报价列表", CSize(106, 27), 0, 0, 1);
    m_toolBar.AddItem(107, L"发报价给客户", L"\\images\\toolbar\\sms.png", L"通过短信和邮件发送报价单给客户",
                      CSize(116, 27), 0, 0, 1);

    CStringArray rows;
    m_cust.Create(this, IDC_CUST, 0, 1);
    m_cust.SetListSize(200, 200);
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    m_user.Create(this, IDC_USER, 6, 1);
    m_user.SetEditEnable(0);
    m_user.SetListHeight(100);
    rows.RemoveAll();
    CVelGetSelData::GetUser(db, rows);
    m_user.SetListData(rows);

    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetTextFont(&m_fontTitle);
    m_billNo.SubclassDlgItem(IDC_BILLNO, this);
    m_billNo.SetTextFont(&m_fontBillNo);
    m_debt.SubclassDlgItem(IDC_DEBT, this);
    m_debt.SetHyLink(L"", kQbLink);
    m_rate.SubclassDlgItem(IDC_RATE, this);
    m_rate.SetPositiveNumber(1);
    m_rate.SetDecimalDigits(6);
    m_amount.SubclassDlgItem(IDC_AMOUNT, this);
    m_amount.SetDecimalDigits(2);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_addr.SubclassDlgItem(IDC_ADDR, this);
    m_addLine.SubclassDlgItem(IDC_ADDLINE, this);
    m_addLine.SetBackgroundImage(L"\\images\\salebill\\add_new_prod_normal.png", L"\\images\\salebill\\add_new_prod_on.png",
                                 L"\\images\\salebill\\add_new_prod_press.png", nullptr);
    m_addLine.SetWindowTextW(L"+ 添加行(F5)");
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 150, 23), this, IDC_DATE);
    m_date.SetFormat(L"yyyy-MM-dd");

    // The panel comes first because its window is the parent handed to the line-entry control. If
    // that control cannot be created, m_hEditor stays null and SetEditorLists, EditLine and
    // OnAddLine return early.
    m_panel.Create(L"报价", this, m_pPluginMain ? m_pPluginMain->m_hMainWnd : nullptr, IDC_PANEL);
    m_hEditor = BILLEDIT_CreateBillEidt(m_panel.m_hWnd);
    if (m_hEditor) m_panel.SetWnd(CWnd::FromHandle(m_hEditor));
    m_panel.ShowWindowEx(FALSE);
    SetEditorLists();

    vel::billedit::CreateLineGrid(m_list, this, IDC_LIST, kQbColumns, QC_PIC, m_addLine);
    vel::billedit::CreateCellEditor(m_cell, this, IDC_CELL);

    // LoadOffer needs what was made above: it reads the date field for a new number and fills the
    // grid, and UpdateTotals does nothing without the line-entry control. Id "0" makes it start an
    // empty quotation.
    m_strOfferID = L"0";
    LoadOffer();
    CRect rc;
    GetClientRect(&rc);
    // OnSize skips its layout until the grid exists, so it is run once by hand now that the
    // controls are there.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    // A one-shot timer moves the focus to the customer field after OnInitDialog has returned,
    // because the dialog sets its own default focus then.
    SetTimer(TIMER_FOCUS, 100, nullptr);
    return TRUE;
}

// The line-entry control's lists: products (with the purchase price only for
// who may see it), categories, units.
void CSaleOfferBill::SetEditorLists()
{
    if (!m_hEditor) return;
    CDBAdapter* dba = CDBAdapter::GetInstance();
    BILLEDIT_SetAllVal(m_hEditor, L"SKUVal", CUtil::GetMemoryValue(L"SKUVAL"));
    CStringArray rows;
    // The number passed to BILLEDIT_SetListArr picks the list to fill: 1 for products, 9 for
    // categories, 7 for units. The array is reused, so it is emptied between the calls.
    CVelGetSelData::GetProdList(&dba->m_db, rows, nullptr, dba->CheckPrivilege(L"9901") ? 1 : 0);
    BILLEDIT_SetListArr(m_hEditor, rows, 1);
    rows.RemoveAll();
    CVelGetSelData::GetProdTypeList(&dba->m_db, rows);
    BILLEDIT_SetListArr(m_hEditor, rows, 9);
    rows.RemoveAll();
    CVelGetSelData::GetProdUnitList(&dba->m_db, rows);
    BILLEDIT_SetListArr(m_hEditor, rows, 7);
    BILLEDIT_Refresh(m_hEditor);
}

void CSaleOfferBill::OnDestroy()
{
    if (m_hEditor) BILLEDIT_DestroyBillEidt(m_hEditor);
    m_hEditor = nullptr;
    CCustPluginDlg::OnDestroy();
}

// ---- helpers ----

void CSaleOfferBill::Tip(const CString& text, int ms) { ShowToolTips(text, this, 96, 0, 0, ms, 380, 32); }

// ---- loading ----

void CSaleOfferBill::LoadOffer()
{
    CWaitCursorScope wait;
    // Set for the whole load: without it, writing the amount would recalculate the percentage from
    // the previous quotation's total, and the other way round. UpdateTotals below also runs under
    // it, so the stored percentage is not replaced by one derived from the rounded amount.
    m_bBusy = 1;
    m_cell.ShowWindow(SW_HIDE);
    CDBAdapter* dba = CDBAdapter::GetInstance();
    if (!IsNewOffer()) {
        m_addLine.ShowWindow(SW_HIDE);
        CppSQLite3Query q = m_bll.GetSaleOfferDetailQ(m_strOfferID);
        if (q.numFields() > 0 && !q.eof()) {
            m_lines.Clear();
            CString clientCode, remark, addr, userName, company;
            double rate = 1, discAmount = 0, owe = 0;
            // The query gives one record per line with the quotation's own fields repeated, so
            // these are overwritten on each pass, while AddStored takes the line from the current
            // record.
            for (; !q.eof(); q.nextRow()) {
                auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
                m_strFileKey = str(L"FileKey");
                // The stored date and number are kept apart from the current ones so that
                // OnDateChange can give the number back. m_strLastDate is set before m_date is
                // written, so a change message from that write finds the same month and leaves the
                // number alone.
                m_strLastDate = m_strStoredDate = str(L"BillDate");
                m_strBillCode = m_strStoredCode = str(L"BillCode");
                m_strCustName = company = str(L"CompanyName");
                clientCode = str(L"ClientBillCode");
                discAmount = q.getFloatField(L"DiscountAmount", 0);
                rate = q.getFloatField(L"DiscountRate", 1);
                remark = str(L"Remark");
                addr = str(L"SendAddr");
                userName = str(L"UserName");
                owe = q.getFloatField(L"CompanyOweAmount", 0);
                m_lines.AddStored(q);
            }
            m_cust.SetWindowTextW(company);
            CString debt;
            debt.Format(L"%0.2lf", owe);
            m_debt.SetWindowTextW(debt);
            m_user.SetWindowTextW(userName);
            m_date.SetTime(CUtil::CString2COleDateTime(m_strLastDate));
            ShowBillNo(clientCode);
            m_remark.SetWindowTextW(remark);
            m_addr.SetWindowTextW(addr);
            m_amount.SetWindowTextW(QbMoney(discAmount));
            CString pct;
            // The rate is stored as a fraction and shown as a percentage with the six decimals set
            // on m_rate: 0.9 becomes "90.000000".
            pct.Format(L"%0.6lf", rate * 100);
            m_rate.SetWindowTextW(pct);
        }
    } else {
        m_lines.Clear();
        m_strFileKey = CUtil::GetMiliSecondTime();
        m_strCustName.Empty();
        m_cust.SetWindowTextW(L"");
        m_user.SetWindowTextW(L"");
        m_remark.SetWindowTextW(L"");
        m_addr.SetWindowTextW(L"");
        m_debt.SetHyLink(L"", kQbLink);
        m_debt.SetWindowTextW(m_strDebt);
        // The date field is not reset for a new quotation: the date it already shows is kept, and
        // the new number is asked for that date.
        const CString date = CUtil::COleDateTime2CString(PickedDate(), 0);
        m_strBillCode = dba->GetNewBillCode(kQbCodeType, date, 0);
        m_strLastDate = date;
        m_strStoredDate.Empty();
        m_strStoredCode.Empty();
        ShowBillNo(m_strBillCode);
        m_rate.SetWindowTextW(L"100.000000");
        m_amount.SetWindowTextW(L"0.00");
        int userID = 0;
        CString userName;
        CUtil::GetCurrentUser(&dba->m_db, userID, userName);
        m_user.SetWindowTextW(userName);
        m_addLine.ShowWindow(SW_SHOW);
    }
    RefreshList();
    UpdateTotals();
    m_bBusy = 0;
    // Taken last, when the fields and totals have their final text; an earlier key would make
    // IsBillChanged report an untouched quotation as changed.
    m_strContentKey = GetBillContentKey();
}

void CSaleOfferBill::NewOffer()
{
    m_strOfferID = L"0";
    // LoadOffer shows m_strDebt in a new quotation, so it is reset before the call.
    m_strTotalAmount = m_strTotalCount = m_strDebt = L"0.00";
    LoadOffer();
}

// ---- lines ----

void CSaleOfferBill::RefreshList()
{
    // The grid is rebuilt from m_lines, so callers change m_lines first. Text put directly into
    // the grid, such as the blank under an open cell field, lasts only until the next call.
    m_list.DeleteAllItems();
    for (int r = 0; r < m_lines.RowCount(); ++r) {
        const OfferRow& row = m_lines.Row(r);
        m_list.InsertItem(r, row[QC_NO]);
        m_list.SetItemText(r, QC_NO, row[QC_NO]);
        for (int c = 1; c < QC_COUNT_ALL; ++c) {
            if (c == QC_PIC) m_list.SetItemImage(r, c, L"", row[QC_PIC]);
            else if (c >= QC_ADD && c <= QC_DELETE) m_list.SetLinkItemText(r, c, row[static_cast<size_t>(c)], 1);
            else m_list.SetItemText(r, c, row[static_cast<size_t>(c)]);
        }
        m_list.SetColSpan(r, QC_NAME, QC_PROP);
    }
    m_list.SetItemCount(m_lines.RowCount());
    m_list.Invalidate(FALSE);
}

void CSaleOfferBill::UpdateTotals()
{
    // Does nothing without the line-entry control's window. Otherwise the new total is multiplied
    // by the current percentage, and unless m_bBusy is set the write lets OnOfferAmountChange
    // derive the percentage again from the rounded amount. With total 10.00 and 33.333333 % the
    // amount becomes 3.33 and the percentage 33.300000; with total 0 the percentage goes to 100.
    if (!m_hEditor || !::IsWindow(m_hEditor)) return;
    m_addLine.ShowWindow(m_lines.RowCount() == 0 ? SW_SHOW : SW_HIDE);
    m_lines.Totals(m_strTotalCount, m_strTotalAmount);
    // Written without the busy flag: the discount follows the rounded amount.
    m_amount.SetWindowTextW(QbMoney(QbNum(m_rate.GetWindowStr()) / 100 * QbNum(m_strTotalAmount)));
    Invalidate(FALSE);
}

void CSaleOfferBill::EditLine(int nRow)
{
    if (!m_hEditor) return;
    CStringArray values;
    // A row without a product is still opened by its number, but with an empty name and no values.
    if (m_lines.Cell(nRow, QC_NAME).IsEmpty()) {
        BILLEDIT_SetShowInfo(m_hEditor, nRow, CString(), values);
        return;
    }
    // These values carry no names, so their position identifies them: fourteen cells, then product
    // code, category and purchase price. A product that is not found adds three empty texts, which
    // keeps the count at seventeen.
    for (int c : {QC_NAME, QC_PROP, QC_UNIT, QC_SHOWUNIT, QC_COEF, QC_COUNT, QC_SHOWCOUNT, QC_PRICE, QC_SHOWPRICE,
                  QC_AMOUNT, QC_REMARK, QC_PIC, QC_ITEMID, QC_PRODID})
        values.Add(m_lines.Cell(nRow, c));
    CppSQLite3Query p = CVelDataCommon::GetProdViewRow(m_lines.Cell(nRow, QC_PRODID), m_lines.Cell(nRow, QC_ITEMID));
    if (p.numFields() > 0 && !p.eof()) {
        values.Add(p.getStringField(L"ProdCode", L""));
        values.Add(p.getStringField(L"ProdTypeName", L""));
        values.Add(CUtil::GetFormatString(p.getFloatField(L"InPrice", 0), CUtil::GetPriceDecimalDot(), 0));
    } else {
        for (int i = 0; i < 3; ++i) values.Add(CString());
    }
    BILLEDIT_SetShowInfo(m_hEditor, nRow, m_lines.Cell(nRow, QC_NAME), values);
}

// Row -1 with an empty name stands for a line that does not exist yet; PutLine appends for a
// negative row. The unit list is loaded again because OnProductChosen may have narrowed it to the
// units of the product picked before.
void CSaleOfferBill::OnAddLine()
{
    if (!m_hEditor) return;
    m_panel.ShowWindowEx(TRUE);
    m_panel.ShowEditWnd(TRUE, FALSE);
    CStringArray none;
    BILLEDIT_SetShowInfo(m_hEditor, -1, CString(), none);
    CStringArray units;
    CVelGetSelData::GetProdUnitList(&CDBAdapter::GetInstance()->m_db, units);
    BILLEDIT_SetListArr(m_hEditor, units, 7);
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    ::SetTimer(m_hEditor, CVelBillEditCtrl::TIMER_FOCUS_PROD, 100, nullptr);
}

void CSaleOfferBill::OpenEditorOnRow(int nRow)
{
    if (nRow < 0 || nRow >= m_lines.RowCount()) return;
    EditLine(nRow);
    CRect row, client;
    m_list.GetItemRect(nRow, &row, LVIR_BOUNDS);
    m_list.GetClientRect(&client);
    // The panel opens under the row, or 190 pixels above the row's top when less than two row
    // heights remain below. In a list 400 high with rows of 40, a row ending at 280 puts it at
    // 280; a row from 340 to 380 passes the limit of 320 and puts it at 150. OnSize must follow,
    // since it moves the panel.
    m_nPanelTop = row.bottom;
    if (m_nPanelTop > client.bottom - 2 * row.Height()) m_nPanelTop = row.top - 190;
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    m_panel.ShowWindowEx(TRUE);
    m_panel.ShowEditWnd(TRUE, FALSE);
}

int CSaleOfferBill::OnLineEdited(int nRow, const CString& json)
{
    Json::Value line = CJsonHelper::ParseJsonData(json);
    if (line.isArray() && !line.empty()) line = line[0u];
    if (!line.isObject()) {
        CSuperLog::WriteLog(L"添加货品明细出错！", 1, true);
        return 0;
    }
    const CString prodID = vel::saleeditor::JsonText(line["ProdID"]);
    if (prodID.IsEmpty() || prodID == L"0") {
        // A product id that is empty or "0" marks a product still to be made. The created record
        // is split at '|': part 2 is the property text, 7 the item id and 8 the product id, hence
        // the minimum of nine. An empty record, from a refusal or failure, ends here and leaves
        // the rows unchanged.
        const std::vector<CString> parts = vel::saleeditor::SplitText(CreateLineProduct(line), L'|');
        if (parts.size() < 9) return 0;
        line["SaleProperty"] = parts[2].ToUtf8();
        line["ProdID"] = parts[8].ToUtf8();
        line["ProdItemID"] = parts[7].ToUtf8();
        // Only ids noted here can be removed again by TakeBackMadeProduct.
        m_madeProducts.push_back(parts[8]);
        // The line-entry control's list knows the new product from now on.
        CVelGetSelData::ClearProdList();
        CDBAdapter* dba = CDBAdapter::GetInstance();
        CStringArray rows;
        CVelGetSelData::GetProdList(&dba->m_db, rows, nullptr, dba->CheckPrivilege(L"9901") ? 1 : 0);
        BILLEDIT_SetListArr(m_hEditor, rows, 1);
    }
    m_lines.PutLine(nRow, line);
    RefreshList();
    UpdateTotals();
    if (vel::saleeditor::JsonText(line["bNewModel"]) == L"1" && m_list.GetItemCount() > 0) {
        const int last = m_list.GetItemCount() - 1;
        m_list.SetItemState(last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(last, FALSE);
    }
    return 1;
}

// A product typed into a line that the shop does not have yet: made in a
// transaction of its own (its packet goes with it), or refused when such a
// product exists. The created product's record, or empty.
CString CSaleOfferBill::CreateLineProduct(const Json::Value& line)
{
    auto text = [&line](const char* key) { return vel::saleeditor::JsonText(line[key]); };
    auto safe = [&text](const char* key) {
        CString s = text(key);
        return CUtil::GetSafeString(s);
    };
    const CString sku = text("ProdSKUVal");
    // The order matters, because CheckProdExists and AddProduct both take this vector without
    // names. The displayed sale price fills two places, and the tenth entry is "1" when a property
    // text follows it and "0" when there is none.
    const std::vector<CString> fields = {safe("SaleContent"), safe("ProdCode"), safe("ProdInPrice"),
                                         safe("SaleShowPrice"), safe("SaleShowPrice"), safe("SaleShowUnit"),
                                         L"0", L"0", L"0", sku.IsEmpty() ? L"0" : L"1", sku, safe("ProdType"),
                                         safe("Remark")};
    // The message is set in the line-entry control, where the line can be corrected; the empty
    // result makes OnLineEdited refuse the line.
    if (CVelDataCommon::CheckProdExists(fields)) {
        BILLEDIT_SetAllVal(m_hEditor, L"BILL_ERR", L"该货品已经存在！请修改货品名称、条码或高级属性。");
        return CString();
    }
    CString record, error;
    const bool ok = InTransaction([&] {
        record = CVelDataCommon::AddProduct(error, CUtil::GetMemoryValue(L"SKUID"), fields);
        return error.IsEmpty() && !record.IsEmpty();
    });
    if (!ok) {
        ShowMessageBox(error.IsEmpty() ? CString(L"新建货品失败！") : error, 64, 0, this);
        return CString();
    }
    return record;
}

// A product this editor made for a line goes with the line's deletion when
// nothing else has come to use it: no other line, no bill of any kind, no
// stock moved. Otherwise it stays, as any product does.
void CSaleOfferBill::TakeBackMadeProduct(const CString& prodID)
{
    const auto made = std::find(m_madeProducts.begin(), m_madeProducts.end(), prodID);
    if (prodID.IsEmpty() || made == m_madeProducts.end()) return;
    // Looks at the rows left after the deletion, so the caller must remove its row first;
    // otherwise that row would keep its own product alive.
    for (int r = 0; r < m_lines.RowCount(); ++r)
        if (m_lines.Cell(r, QC_PRODID) == prodID) return;
    CDBAdapter* dba = CDBAdapter::GetInstance();
    // One bound value serves all six counts, although some tables call the product column SaleCode
    // or ProdCode. Lines of this quotation that were already saved count as well, while stock
    // records with a count of 0 do not. An answer other than "0" keeps the product.
    const CString uses = dba->ScalarBound(
        L"SELECT (SELECT COUNT(*) FROM T_SaleList WHERE SaleCode=?1)+(SELECT COUNT(*) FROM T_PurchaseList WHERE "
        L"ProdCode=?1)+(SELECT COUNT(*) FROM T_SaleOfferItem WHERE ProdID=?1)+(SELECT COUNT(*) FROM T_SaleOrderItem "
        L"WHERE ProdID=?1)+(SELECT COUNT(*) FROM T_PurOrderItem WHERE ProdCode=?1)+(SELECT COUNT(*) FROM T_ProdStock "
        L"WHERE ProdID=?1 AND Count<>0)",
        {prodID}, L"1");
    if (uses != L"0") return;
    CString error;
    CProductBLL products;
    // The id leaves m_madeProducts only once the deletion has succeeded; a failure is logged and
    // the id stays listed.
    if (!InTransaction([&] { return products.DeleteProd(prodID, error) != FALSE; })) {
        CSuperLog::WriteLog(L"CSaleOfferBill::TakeBackMadeProduct: " + prodID + L" " + error, 1, true);
        return;
    }
    m_madeProducts.erase(made);
    // The line-entry control's list no longer offers it.
    CVelGetSelData::ClearProdList();
    SetEditorLists();
}

int CSaleOfferBill::OnProductChosen(int nKind, const CString& text)
{
    const std::vector<CString> parts = vel::saleeditor::SplitText(text, L'|');
    if (text.IsEmpty() || parts.size() < 2 || !m_hEditor) return 0;
    CDBAdapter* dba = CDBAdapter::GetInstance();
    // Kind 1 adapts the control to the picked product: part 0 is the product id and part 1 the
    // item id. An empty or "0" product id brings the full unit list instead of the product's own
    // units.
    if (nKind == 1) {
        CStringArray units;
        if (!parts[0].IsEmpty() && parts[0] != L"0")
            CVelGetSelData::GetProdMultiUnitList(&dba->m_db, units, parts[0], parts[1]);
        else
            CVelGetSelData::GetProdUnitList(&dba->m_db, units);
        BILLEDIT_SetListArr(m_hEditor, units, 7);
        BILLEDIT_SetAllVal(m_hEditor, L"ALL_SKUVal",
                           parts[1].IsEmpty() ? CString() : CVelDataCommon::GetProdItemByID(parts[1]));
        BILLEDIT_ShowSKUVal(m_hEditor);
        return 1;
    }
    if (nKind == 2) {
        // Kind 2 fills in prices for the unit in part 2. A price that is not above 0 is not
        // written, so the control keeps what it holds, and the customer's price is looked up only
        // when a customer is entered.
        const CString unit = parts.size() > 2 ? parts[2] : CString();
        const CString cust = CustomerText();
        if (!cust.IsEmpty()) {
            CString discount;
            const CString price = m_bll.GetCustProdPrice(cust, parts[0], parts[1], unit, discount);
            if (QbNum(price) > 0) BILLEDIT_SetCtrlVal(m_hEditor, CVelBillEditCtrl::ID_PRICE, price);
        }
        // The purchase price only for who may see it, as the product list decides.
        if (dba->CheckPrivilege(L"9901")) {
            const CString inPrice = CVelDataCommon::GetMultiUnitInPrice(parts[0], parts[1], unit);
            if (QbNum(inPrice) > 0) BILLEDIT_SetCtrlVal(m_hEditor, CVelBillEditCtrl::ID_INPRICE, inPrice);
        }
        return 1;
    }
    return 1;
}

void CSaleOfferBill::OnLineCommand(int nCmd)
{
    const int sel = m_list.GetCurSel();
    switch (nCmd) {
    case ID_ADD_ROW: OnAddLine(); break;
    case ID_EDIT_ROW:
        if (sel >= 0) OpenEditorOnRow(sel);
        break;
    case ID_DELETE_ROW: {
        if (sel < 0) return;
        // Copied before DeleteRow, because afterwards index sel means the following row or none.
        const CString prod = m_lines.Cell(sel, QC_PRODID);
        m_lines.DeleteRow(sel);
        TakeBackMadeProduct(prod);
        RefreshList();
        UpdateTotals();
        break;
    }
    case ID_CLEAR_ROW:
        if (sel < 0) return;
        m_lines.ClearRow(sel);
        RefreshList();
        UpdateTotals();
        break;
    }
}

void CSaleOfferBill::OnListRClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    vel::billedit::ShowRowMenu(this);
}

LRESULT CSaleOfferBill::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (row < 0) return 0;
    // The row is selected first because OnLineCommand works on the current selection, not on a row
    // passed to it.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    OnLineCommand(col == QC_MODIFY ? ID_EDIT_ROW : col == QC_DELETE ? ID_DELETE_ROW : ID_ADD_ROW);
    return 1;
}

LRESULT CSaleOfferBill::OnListCellClick(WPARAM wParam, LPARAM lParam)
{
    const int col = static_cast<int>(lParam);
    if (col != QC_SHOWCOUNT && col != QC_SHOWPRICE) {
        m_cell.ShowWindow(SW_HIDE);
        return 0;
    }
    return StartCellEdit(static_cast<int>(wParam), col, false);
}

LRESULT CSaleOfferBill::OnListDblClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (row < 0 || row >= m_lines.RowCount()) return 0;
    if (col == QC_SHOWCOUNT || col == QC_SHOWPRICE) return StartCellEdit(row, col, true);
    OpenEditorOnRow(row);
    return 1;
}

int CSaleOfferBill::StartCellEdit(int nRow, int nCol, bool dbl)
{
    // The text comes from m_lines and not from the grid, where a single click has already blanked
    // the cell by the time a double click arrives. An empty cell cannot be typed in here.
    const CString text = m_lines.Cell(nRow, nCol);
    if (text.IsEmpty()) {
        m_cell.ShowWindow(SW_HIDE);
        return 0;
    }
    m_cell.SetDecimalDigits(static_cast<unsigned>(nCol == QC_SHOWCOUNT ? CUtil::GetCountDecimalDot()
                                                                       : CUtil::GetPriceDecimalDot()));
    // A double click keeps the cell noted by the single click before it and notes its own only
    // when none is pending.
    if (!dbl || m_nCellRow < 0) {
        m_nCellRow = nRow;
        m_nCellCol = nCol;
    }
    m_cell.SetWindowTextW(text);
    CRect rc;
    m_list.GetSubItemRect(nRow, nCol, LVIR_LABEL, rc);
    m_list.MapWindowPoints(this, &rc);
    ::SetWindowPos(m_cell.m_hWnd, HWND_TOP, rc.left + 1, rc.top + (dbl ? 1 : 6), rc.Width() - 2, dbl ? 29 : 29, 0);
    m_cell.ShowWindow(SW_SHOW);
    m_cell.SetFocus();
    m_cell.SetSel(0, -1);
    // The field alone shows the value while it is typed; leaving it writes the cell back.
    if (!dbl) m_list.SetItemText(nRow, nCol, CString());
    return 1;
}

void CSaleOfferBill::OnCellEditKillFocus()
{
    // Leaving the field is what commits the typed value. The tests drop calls for a field that is
    // hidden or already finished. The remembered cell is used rather than the selection, which may
    // be on another row by now.
    if (!m_cell.IsWindowVisible() || m_nCellRow < 0) return;
    m_lines.CommitCell(m_nCellRow, m_nCellCol, m_cell.GetWindowStr());
    m_cell.ShowWindow(SW_HIDE);
    m_nCellRow = m_nCellCol = -1;
    RefreshList();
    UpdateTotals();
}

// ---- amounts ----

void CSaleOfferBill::OnDiscountChange()
{
    if (m_bBusy) return;
    // With a total of 200.00, a discount of 90 gives 180.00.
    SetQuiet(m_amount, QbMoney(QbNum(m_rate.GetWindowStr()) / 100 * QbNum(m_strTotalAmount)));
}

void CSaleOfferBill::OnOfferAmountChange()
{
    if (m_bBusy) return;
    const double total = QbNum(m_strTotalAmount);
    // A total of 0 cannot be divided by, so the discount is then taken as 100 %. Otherwise 150 of
    // a total of 200.00 gives 0.75, shown as "75.000000".
    const double ratio = total == 0 ? 1 : QbNum(m_amount.GetWindowStr()) / total;
    CString pct;
    pct.Format(L"%.06lf", ratio * 100);
    SetQuiet(m_rate, pct);
}

// ---- customer and date ----

LRESULT CSaleOfferBill::OnPick(WPARAM, LPARAM lParam)
{
    if (static_cast<UINT>(lParam) == IDC_CUST) OnSelOK();
    return 0;
}

void CSaleOfferBill::OnSelOK()
{
    vel::CustomerListFilter filter;
    filter.custName = CustomerText();
    CppSQLite3Query q = m_bll.GetActiveCustomers(filter);
    double owe = 0;
    CString addr;
    // The debt is InitAmount plus CurAmount, so 100 and 50.5 show as 150.50, and a customer that
    // is not found shows 0.00. The address is filled in only while its field is empty, so one that
    // is already there stays.
    if (q.numFields() > 0 && !q.eof()) {
        owe = q.getFloatField(L"InitAmount", 0) + q.getFloatField(L"CurAmount", 0);
        addr = q.getStringField(L"Addr", L"");
    }
    m_debt.SetWindowTextW(QbMoney(owe));
    if (m_addr.GetWindowStr().IsEmpty()) m_addr.SetWindowTextW(addr);
}

void CSaleOfferBill::OnDebtClick()
{
    const CString name = CustomerText();
    if (name == L"默认客户") {
        Tip(L"系统默认客户不能修改！");
        return;
    }
    if (name.IsEmpty()) return;
    HostCommand(101, Arg(CString(L"FKHGLXZ01")), Arg(CString(L"Modify")), Arg(name));
}

int CSaleOfferBill::OnDateChange()
{
    const CString text = CUtil::COleDateTime2CString(vel::billedit::KeepBillDateInRange(m_date), 0);
    // The first seven characters are year and month. A change of day within the month keeps the
    // number and leaves m_strLastDate as it was; another month stores the new date and changes the
    // number.
    if (text.Left(7) == m_strLastDate.Left(7)) return 0;
    m_strLastDate = text;
    // Back in its own month a stored quotation takes its own number again.
    if (!m_strStoredDate.IsEmpty() && text.Left(7) == m_strStoredDate.Left(7)) m_strBillCode = m_strStoredCode;
    else m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(kQbCodeType, text, 0);
    ShowBillNo(m_strBillCode);
    return 1;
}

// ---- messages ----

LRESULT CSaleOfferBill::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // For MSG_LINE and MSG_PRODUCT lParam points to wide text, which is copied only in those two
    // cases; null gives an empty text.
    auto text = [lParam] { return lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString(); };
    switch (message) {
    // The cast through a signed type keeps a row of -1 negative. The result goes back to the
    // sender: 1 when the line was taken, 0 when it was not.
    case MSG_LINE: return OnLineEdited(static_cast<int>(static_cast<INT_PTR>(wParam)), text());
    case MSG_SHOW_LINE: EditLine(static_cast<int>(wParam)); return 1;
    case MSG_PRODUCT: return OnProductChosen(static_cast<int>(wParam), text());
    case MSG_NEWLINE: OnAddLine(); return 1;
    }
    return CCustPluginDlg::WindowProc(message, wParam, lParam);
}

BOOL CSaleOfferBill::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_KEYDOWN) return CCustPluginDlg::PreTranslateMessage(pMsg);
    const HWND focus = ::GetFocus();
    auto in = [focus](const CWnd& w) { return w.m_hWnd && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus)); };
    // The line entry has its own keys (arrows walk its lists, Enter picks):
    // the page's dialog navigation must not take them first.
    if (m_hEditor && pMsg->wParam != VK_F5 && (focus == m_hEditor || ::IsChild(m_hEditor, focus))) return FALSE;
    switch (pMsg->wParam) {
    case VK_RETURN:
    case VK_TAB:
        // With a dropdown open the key belongs to it. Otherwise Enter and Tab walk from customer
        // to date to a new line, and from remark to address to salesperson. From the cell field
        // the focus goes to the grid, and that loss of focus commits the value.
        if (m_cust.IsListShown() || m_user.IsListShown()) return FALSE;
        if (in(m_cust)) m_date.SetFocus();
        else if (in(m_date)) OnAddLine();
        else if (in(m_remark)) m_addr.SetFocus();
        else if (in(m_addr)) m_user.SetEditFocus();
        else if (in(m_cell)) m_list.SetFocus();
        else return CCustPluginDlg::PreTranslateMessage(pMsg);
        return TRUE;
    // Swallowed so that the dialog's default handling of Escape does not close the page.
    case VK_ESCAPE: return TRUE;
    case VK_F5: OnAddLine(); return TRUE;
    }
    return CCustPluginDlg::PreTranslateMessage(pMsg);
}

void CSaleOfferBill::OnTimer(UINT_PTR nIDEvent)
{
    // Makes the timer one-shot; otherwise the focus would jump back to the customer field every
    // 100 ms.
    KillTimer(nIDEvent);
    if (nIDEvent == TIMER_FOCUS) m_cust.SetEditFocus();
}

// ---- layout and painting ----

void CSaleOfferBill::OnSize(UINT nType, int cx, int cy)
{
    CCustPluginDlg::OnSize(nType, cx, cy);
    if (nType == SIZE_MINIMIZED || !m_list.m_hWnd) return;
    // c is a third of the width for the upper row and k a quarter for the lower fields, after
    // fixed margins. At width 1000, c = 300 and k = 205: the customer field runs from 90 to 340,
    // the debt from 400 to 620 and the date from 730 to 930.
    const int w = cx, h = cy, c = (w - 100) / 3, k = (w - 180) / 4;
    m_toolBar.MoveWindow(5, 12, w - 10, 40);
    QbMove(&m_title, (w - 60) / 2, 60, 100, 21);
    QbMove(&m_billNo, 2 * c + 90, 60, c, 21);
    int x = 40;
    const int y = 86;
    QbMove(GetDlgItem(IDC_CUST_LABEL), x, y + 2, 50, 21);
    x += 50;
    QbMove(&m_cust, x, y, c - 50, 23);
    x += c - 50 + 20;
    QbMove(GetDlgItem(IDC_DEBT_LABEL), x, y + 2, 40, 21);
    x += 40;
    QbMove(&m_debt, x, y + 2, c - 80, 21);
    x += c - 80 + 70;
    QbMove(GetDlgItem(IDC_DATE_LABEL), x, y + 2, 40, 21);
    x += 40;
    QbMove(&m_date, x, y, c - 100, 23);
    // The 227 pixels are 117 above the list and 110 below it, where the two rows of fields start
    // at h - 78 and h - 46.
    const int listTop = 117, listHeight = h - 227;
    m_list.MoveWindow(5, listTop, w - 10, listHeight > 0 ? listHeight : 0);
    CRect lc;
    m_list.GetClientRect(&lc);
    const int lw = lc.Width() - 16;
    for (int col = 0; col < QC_COUNT_ALL; ++col)
        m_list.SetColumnWidth(col, static_cast<int>(lw * kQbColumns[col].width));
    m_addLine.MoveWindow((lc.Width() - 152) / 2, (lc.Height() - 53) / 2, 152, 53);
    // An empty quotation starts from its add-line button: Enter or Space adds the first line.
    if (m_addLine.IsWindowVisible()) m_addLine.SetFocus();
    // Under the list: discounted amount, discount, salesperson; then remark and address.
    int by = h - 78;
    QbMove(GetDlgItem(IDC_AMOUNT_LABEL), 20, by + 3, 70, 18);
    QbMove(&m_amount, 90, by, k - 40, 23);
    QbMove(GetDlgItem(IDC_RATE_LABEL), 90 + k, by + 3, 70, 18);
    QbMove(&m_rate, 160 + k, by, k - 40, 23);
    QbMove(GetDlgItem(IDC_USER_LABEL), w - 20 - (k - 60) - 60, by + 3, 60, 18);
    QbMove(&m_user, w - 20 - (k - 60), by, k - 60, 23);
    by += 32;
    QbMove(GetDlgItem(IDC_REMARK_LABEL), 20, by + 3, 70, 18);
    QbMove(&m_remark, 90, by, 2 * k - 40, 23);
    QbMove(GetDlgItem(IDC_ADDR_LABEL), 70 + 2 * k, by + 3, 70, 18);
    QbMove(&m_addr, 140 + 2 * k, by, w - 160 - 2 * k, 23);
    // The line-entry panel over the right part of the list.
    if (m_panel.m_hWnd) {
        CRect lr;
        m_list.GetWindowRect(&lr);
        // The panel is placed from the list's window rectangle, which is in screen coordinates. It
        // begins 40 % into the column width and reaches the list's right edge.
        const int left = lr.left + static_cast<int>(0.4 * lw);
        m_panel.SetWindowPos(nullptr, left, lr.top + m_nPanelTop, lr.right - left, 310, SWP_NOACTIVATE | SWP_NOZORDER);
    }
    Invalidate(FALSE);
}

void CSaleOfferBill::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    vel::billedit::DrawSheet(mem, rc, 5);
    // The fractions follow the shares in kQbColumns: the count column begins at 0.32 and the
    // amount column runs from 0.60 to 0.77.
    vel::billedit::DrawTotals(mem, vel::billedit::TotalsBand(rc, 5), rc.Width() - 16, m_fontSum, m_strTotalCount,
                              m_strTotalAmount, {0.32, 0.44, 0.60, 0.77});
}

CString CSaleOfferBill::GetBillContentKey() const
{
    // The four field texts follow the key of the rows, each closed with \x1f; without the
    // separator "1" and "23" would look the same as "12" and "3".
    CString key = m_lines.ContentKey();
    for (const CWnd* w : {static_cast<const CWnd*>(&m_amount), static_cast<const CWnd*>(&m_rate),
                          static_cast<const CWnd*>(&m_remark), static_cast<const CWnd*>(&m_addr)}) {
        CString s;
        const_cast<CWnd*>(w)->GetWindowText(s);
        key += s + L"\x1f";
    }
    return key;
}
