#include "ProdReqStoreConfrimDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "ProdUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelImageMgr.h"

#include <cmath>

using namespace vel::product;

namespace {

const wchar_t* const kConfirmHeaders[CProdReqStoreConfrimDlg::COL_COUNT_ALL] = {
    L"行号",     L"选择",     L"货品",     L"货品",   L"类别",   L"单位",       L"出库数量",   L"出库价格",
    L"出库金额", L"签收数量", L"签收说明", L"处理状态", L"操作",  L"操作",       L"ProdID",     L"ProdITemID",
    L"DoStatus", L"ItemStatus", L"ItemRecDate", L"ProdData"};
// Stock bills, then price bills and requests (no link columns).
const double kConfirmStockWidths[CProdReqStoreConfrimDlg::COL_COUNT_ALL] = {
    0.04, 0.04, 0.18, 0, 0, 0.04, 0.07, 0.1, 0.08, 0.1, 0.14, 0.1, 0.04, 0.04, 0, 0, 0, 0, 0, 0};
const double kConfirmOtherWidths[CProdReqStoreConfrimDlg::COL_COUNT_ALL] = {
    0.04, 0.04, 0.2, 0, 0, 0.04, 0.07, 0.1, 0.08, 0.1, 0.14, 0.15, 0, 0, 0, 0, 0, 0, 0, 0};

const wchar_t kConfirmLock[] = L"\\images\\prod\\lock.png";
const wchar_t kConfirmNoAction[] = L"该行数据不需要处理";
const COLORREF kConfirmSigned = 0xC5EDD6, kConfirmRefused = 0x99CCFF, kConfirmText = RGB(60, 60, 60);
// Fields of a row's product record (column 19, joined by "'").
enum {
    F_PROD, F_ITEM, F_CODE, F_NAME, F_ITEM_CODE, F_SKU, F_TYPE, F_UNIT, F_SALE, F_WHOLE, F_IN, F_PRICE, F_FLAG,
    F_SERVICE, F_RULE, F_COUNT
};

double ConfirmNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

CString ConfirmNumberOr0(CString s)
{
    s.Trim();
    return s.IsEmpty() ? CString(L"0") : s;
}

void ConfirmLog(const CString& text) { CSuperLog::WriteLog(text, 1, true); }

} // namespace

CProdReqStoreConfrimDlg::CProdReqStoreConfrimDlg(CWnd* pParent, CPluginMain* pMain, const CString& strFileKey)
    : CProdModalDlg(IDD, pParent, L"调拨单确认处理", CSize(1000, 620)), m_pMain(pMain), m_strFileKey(strFileKey)
{
    if (m_pMain) {
        m_strUser = m_pMain->m_strCloudUser;
        m_strPassword = m_pMain->m_strCloudPsw;
    }
    AddItem(L"STATIC", L"", IDC_SEND_SHOP, CRect(10, 30, 210, 45));
    AddItem(L"STATIC", L"", IDC_REC_SHOP, CRect(220, 30, 420, 45));
    AddItem(L"STATIC", L"", IDC_BILLNO, CRect(430, 30, 630, 45));
    AddItem(L"STATIC", L"", IDC_TOTAL, CRect(10, 50, 210, 65));
    AddItem(L"STATIC", L"", IDC_AMOUNT, CRect(220, 50, 420, 65));
    AddItem(L"STATIC", L"", IDC_SEND_DATE, CRect(430, 50, 630, 65));
    AddItem(L"STATIC", L"", IDC_SPACER, CRect(0, 0, 0, 0));
    AddItem(L"BUTTON", L"确认完成", IDC_DONE, CRect(890, 570, 990, 595), BS_OWNERDRAW | WS_TABSTOP);
    MapMessage(CVelToolBar::MSG_COMMAND, &CProdReqStoreConfrimDlg::OnToolbarCmd);
    MapMessage(CVelToolBar::MSG_CHECK, &CProdReqStoreConfrimDlg::OnCheckAll);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdReqStoreConfrimDlg::OnListLink);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CProdReqStoreConfrimDlg::OnListClick);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CProdReqStoreConfrimDlg::OnEditDone);
    MapCommand(IDC_DONE, &CProdReqStoreConfrimDlg::OnBtnConfirmDone);
    MapControl(EN_CHANGE, IDC_COUNT, &CProdReqStoreConfrimDlg::OnCountEditChange);
    MapControl(EN_CHANGE, IDC_REMARK, &CProdReqStoreConfrimDlg::OnRemarkEditChange);
}

BOOL CProdReqStoreConfrimDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_changes.clear();
    m_lblSendShop.SubclassDlgItem(IDC_SEND_SHOP, this);
    m_lblRecShop.SubclassDlgItem(IDC_REC_SHOP, this);
    m_lblBillNo.SubclassDlgItem(IDC_BILLNO, this);
    m_lblSendDate.SubclassDlgItem(IDC_SEND_DATE, this);
    m_lblAmount.SubclassDlgItem(IDC_AMOUNT, this);
    m_lblTotal.SubclassDlgItem(IDC_TOTAL, this);
    m_lblSpacer.SubclassDlgItem(IDC_SPACER, this);
    m_lblSpacer.ShowWindow(SW_HIDE);
    m_btnDone.SubclassDlgItem(IDC_DONE, this);
    m_btnDone.SetRedBtn(1);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(1, 113, 999, 560), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT_ALL; ++c) {
        const int fmt = c == COL_NO ? LVCFMT_CENTER
                        : (c >= COL_SEND && c <= COL_REC) ? LVCFMT_RIGHT
                                                           : LVCFMT_LEFT;
        m_list.InsertColumn(c, kConfirmHeaders[c], fmt, 0);
    }
    m_list.SetItemHeight(40);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);
    LoadBill(false);

    // The editors lie over the list's cells; as children of the dialog their
    // changes and focus loss reach it.
    m_editCount.Create(WS_CHILD | ES_AUTOHSCROLL | ES_RIGHT, CRect(0, 0, 60, 28), this, IDC_COUNT);
    m_editCount.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_editCount.ShowWindow(SW_HIDE);
    m_editRemark.Create(WS_CHILD | ES_AUTOHSCROLL, CRect(0, 0, 60, 28), this, IDC_REMARK);
    m_editRemark.ShowWindow(SW_HIDE);
    m_lblHint.Create(L"", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 570, 410, 590), this, IDC_HINT);
    m_lblHint.SetTextColor(0x0000FA);
    BuildToolBar();

    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    CenterWindow();
    SetTimer(TIMER_LINES, 100, nullptr);
    return TRUE;
}

void CProdReqStoreConfrimDlg::BuildToolBar()
{
    m_toolbar.Create(CRect(0, 75, 10, 113), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    const wchar_t* hint = L"当前单据不需要处理";
    bool check = false, done = false;
    const wchar_t *plqs = L"\\images\\prod\\plqs.png", *pljs = L"\\images\\prod\\pljs.png";
    if (m_nDataType == 2 && m_nType == 2 && m_nStatus == 1) {
        m_toolbar.AddItem(TOOL_FIRST, L"同意并发货", plqs, L"同意申请，并生成库存调出单", CSize(100, 27), 1, 0, 1);
        m_toolbar.AddItem(TOOL_SECOND, L"驳回申请", pljs, L"驳回分店的申请", CSize(90, 27), 0, 0, 1);
        hint = L"点击上面的【同意申请】按钮生成调拨单，或【驳回申请】按钮";
    } else if (m_nDataType == 1 && m_nType == 2 && m_nStatus == 1) {
        m_toolbar.AddItem(TOOL_FIRST, L"确认签收", plqs, L"确认签收，更新货品价格", CSize(100, 27), 1, 0, 1);
        hint = L"点击上面的【确认签收】按钮，确认签收，更新货品价格";
    } else if (m_nDataType == 0 && m_nType == 1 && m_nStatus == 4) {
        m_toolbar.AddItem(TOOL_FIRST, L"批量确认", plqs, L"批量确认被分店拒签的货品", CSize(90, 27), 1, 0, 1);
        hint = L"处理完每一行需要确认的数据后，点击右边【确认完成】按钮";
        check = done = true;
    } else if (m_nDataType == 0 && m_nType == 2 && m_nStatus == 1) {
        m_toolbar.AddItem(TOOL_FIRST, L"批量签收", plqs, L"批量签收其他分店调拨过来的货品", CSize(90, 27), 1, 0, 1);
        m_toolbar.AddItem(TOOL_SECOND, L"批量拒收", pljs, L"批量拒绝其他分店调拨过来的货品", CSize(90, 27), 0, 0, 1);
        hint = L"处理完每一行需要签收的数据后，点击右边【确认完成】按钮";
        check = done = true;
    }
    m_toolbar.AddItem(TOOL_PRINT, L"打印", L"\\images\\toolbar\\print.png", L"打印空白调拨签收单", CSize(106, 27), 0, 1, 1);
    m_toolbar.AddItem(TOOL_PREVIEW, L"预览", L"", L"打印空白调拨签收单", CSize(66, 27), 0, 0, 1);
    m_toolbar.EnableCheckBox(check ? 1 : 0);
    m_toolbar.SetCheckBox(0);
    m_lblHint.SetWindowTextW(hint);
    m_btnDone.ShowWindow(done ? SW_SHOW : SW_HIDE);
}

CString CProdReqStoreConfrimDlg::HintText() const
{
    CString text;
    m_lblHint.GetWindowText(text);
    return text;
}

void CProdReqStoreConfrimDlg::Layout(int cx, int cy)
{
    if (!m_list.m_hWnd) return;
    m_lblSendShop.MoveWindow(10, 30, 200, 15);
    m_lblRecShop.MoveWindow(220, 30, 200, 15);
    m_lblBillNo.MoveWindow(430, 30, 200, 15);
    m_lblTotal.MoveWindow(10, 50, 200, 15);
    m_lblAmount.MoveWindow(220, 50, 200, 15);
    m_lblSendDate.MoveWindow(430, 50, 200, 15);
    // 38 high: the list starts at 113.
    if (m_toolbar.m_hWnd) m_toolbar.MoveWindow(0, 75, cx, 38);
    m_list.MoveWindow(1, 113, std::max(0, cx - 2), std::max(0, cy - 60 - 113));
    m_btnDone.MoveWindow(cx - 110, cy - 50, 100, 25);
    if (m_lblHint.m_hWnd) m_lblHint.MoveWindow(10, cy - 50, 400, 20);
    const double* widths = m_nDataType == 0 ? kConfirmStockWidths : kConfirmOtherWidths;
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * widths[c]));
}

void CProdReqStoreConfrimDlg::OnSize(UINT nType, int cx, int cy)
{
    CProdModalDlg::OnSize(nType, cx, cy);
    Layout(cx, cy);
}

void CProdReqStoreConfrimDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    CVelImage* top = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png");
    if (top && top->GetWidth() > 4 && top->GetHeight() > 2)
        top->StretchBlt(dc.GetSafeHdc(), 0, 0, rc.Width(), 72, 2, 1, top->GetWidth() - 4, top->GetHeight() - 2);
}

void CProdReqStoreConfrimDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_LINES) {
        CProdModalDlg::OnTimer(nIDEvent);
        return;
    }
    KillTimer(TIMER_LINES);
    WaitCursor wait;
    LoadBill(true);
}

bool CProdReqStoreConfrimDlg::CanClose()
{
    if (!m_bPending) return true;
    return Ask(this, L"调拨单已经处理，是否确认完成处理？") != FALSE;
}

// ---- loading ----------------------------------------------------------------

void CProdReqStoreConfrimDlg::LoadBill(bool bLines)
{
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    try {
        CppSQLite3Query head = m_bll.QueryReqStore(m_strFileKey);
        if (head.numFields() == 0 || head.eof()) return;
        m_strBillCode = head.getStringField(L"BillCode", L"");
        m_strSendShop = head.getStringField(L"SendShopName", L"");
        m_strRecShop = head.getStringField(L"RecShopName", L"");
        m_strSendDate = head.getStringField(L"SendDate", L"");
        m_nType = head.getIntField(L"Type", 0);
        m_nStatus = head.getIntField(L"Status", 0);
        m_dSendAmount = head.getFloatField(L"SendProdAmount", 0);
        m_strMD5 = head.getStringField(L"MD5", L"");
        m_nDataType = head.getIntField(L"DataType", 0);
        m_strReqFileKey = head.getStringField(L"ReqFileKey", L"");
        m_strSendRemark = head.getStringField(L"SendRemark", L"");
        m_strRecRemark = head.getStringField(L"RecRemark", L"");
    } catch (CppSQLite3Exception&) {
        return;
    }
    CString text;
    text.Format(L"发起分店：%s", m_strSendShop.GetString());
    m_lblSendShop.SetWindowText(text);
    text.Format(L"接收分店：%s", m_strRecShop.GetString());
    m_lblRecShop.SetWindowText(text);
    text.Format(L"调拨单号：%s", m_strBillCode.GetString());
    m_lblBillNo.SetWindowText(text);
    text.Format(L"发起时间：%s", m_strSendDate.GetString());
    m_lblSendDate.SetWindowText(text);
    text.Format(L"单据金额：%0.2lf", m_dSendAmount);
    m_lblAmount.SetWindowText(text);
    SetWindowText(m_nDataType == 1 ? L"价格调拨单" : m_nDataType == 2 ? L"调拨申请单" : L"库存调拨单");
    if (!bLines) return;

    m_list.DeleteAllItems();
    m_lineSendRemarks.clear();
    m_dTotalSend = 0;
    const bool received = m_nType == 2;
    try {
        CppSQLite3Query q = m_bll.QueryReqStoreItems(m_strFileKey);
        for (int row = 0; q.numFields() > 0 && !q.eof(); q.nextRow(), ++row) {
            auto f = [&q](const wchar_t* name) { return CString(q.getStringField(name, L"")); };
            const int status = q.getIntField(L"Status", 0);
            CString statusText;
            statusText.Format(L"%d", status);
            const double send = q.getFloatField(L"SendProdCount", 0);
            m_dTotalSend += send;
            CString no;
            no.Format(L"%d", row + 1);
            m_list.InsertItem(row, no);
            m_list.SetItemText(row, COL_NO, no);
            // The action column: a check box where this shop acts on a stock line.
            const bool needsAction = (m_nType == 1 && status == 4) || (received && status == 1);
            if (m_nDataType == 2)
                m_list.SetItemButton(row, COL_CHECK,
                                     received && status == 1 ? L"请点击【同意发货】或【驳回申请】按钮" : kConfirmNoAction, kConfirmLock);
            else if (m_nDataType == 1)
                m_list.SetItemButton(row, COL_CHECK, received && status == 1 ? L"请点击【确认签收】按钮" : kConfirmNoAction,
                                     kConfirmLock);
            else if (needsAction)
                m_list.SetItemCheckBox(row, COL_CHECK, L"");
            else
                m_list.SetItemButton(row, COL_CHECK, kConfirmNoAction, kConfirmLock);
            const CString sku = f(L"SKUVal"), code = f(L"ProdCode");
            m_list.SetItemText(row, COL_NAME, f(L"ProdName"));
            m_list.SetItemText(row, COL_PROP, sku.IsEmpty() ? code : CUtil::GetProdSKUValSpeed(sku) + L" " + code);
            m_list.SetItemText(row, COL_TYPE, f(L"TypeName"));
            m_list.SetColSpan(row, COL_NAME, COL_TYPE);
            m_list.SetItemText(row, COL_UNIT, f(L"UnitName"));
            m_list.SetItemText(row, COL_SEND, CUtil::GetFormatString(send, countDot));
            m_list.SetItemText(row, COL_PRICE, CUtil::GetFormatString(q.getFloatField(L"Price", 0), priceDot));
            CString amount;
            amount.Format(L"%0.2lf", q.getFloatField(L"SendProdAmount", 0));
            m_list.SetItemText(row, COL_AMOUNT, amount);
            m_list.SetItemText(row, COL_REC, CUtil::GetFormatString(q.getFloatField(L"RecProdCount", 0), countDot));
            m_list.SetItemText(row, COL_REMARK, f(L"RecRemark"));
            // The state columns by who this shop is and the line's status.
            CString state, doStatus;
            const wchar_t *sign = L"", *refuse = L"";
            if (m_nType == 1) {
                if (status >= 1 && status <= 3) {
                    state = CProductBLL::GetReqStoreStatusText(status, m_nDataType, m_nType);
                    doStatus = statusText;
                } else if (status == 4) {
                    state = L"被拒签 等待确认";
                    sign = L"确认";
                } else if (status == 5) {
                    state = L"拒签已确认";
                    doStatus = L"5";
                } else {
                    doStatus = statusText;
                }
            } else if (m_nType == 2) {
                if (status == 1) {
                    state = CProductBLL::GetReqStoreStatusText(status, m_nDataType, m_nType);
                    sign = L"签收";
                    refuse = L"拒签";
                } else if (status >= 2 && status <= 5) {
                    state = CProductBLL::GetReqStoreStatusText(status, m_nDataType, m_nType);
                    doStatus = statusText;
                } else {
                    doStatus = statusText;
                }
            } else {
                doStatus = statusText;
            }
            m_list.SetItemText(row, COL_STATE, state);
            m_list.SetLinkItemText(row, COL_SIGN, sign, 1);
            m_list.SetLinkItemText(row, COL_REFUSE, refuse, 1);
            m_list.SetItemText(row, COL_PROD, f(L"ProdID"));
            m_list.SetItemText(row, COL_ITEM, f(L"ProdItemID"));
            const bool wholeBill = m_nDataType != 0 && received;
            m_list.SetItemText(row, COL_DO_STATUS, wholeBill ? CString(L"2") : doStatus);
            m_list.SetItemText(row, COL_ITEM_STATUS, wholeBill ? CString(L"2") : statusText);
            m_list.SetItemText(row, COL_REC_DATE, f(L"RecDate"));
            const CString data = f(L"ProdID") + L"'" + f(L"ProdItemID") + L"'" + f(L"ProdCode") + L"'" +
                                 f(L"ProdName") + L"'" + f(L"ProdItemCode") + L"'" + sku + L"'" + f(L"TypeName") + L"'" +
                                 f(L"UnitName") + L"'" + f(L"SalePrice") + L"'" + f(L"WholeSalePrice") + L"'" +
                                 f(L"InPrice") + L"'" + f(L"Price") + L"'" + f(L"TypeFlag") + L"'" +
                                 f(L"ServiceConfig") + L"'" + f(L"RuleConfig");
            m_list.SetItemText(row, COL_PROD_DATA, data);
            m_lineSendRemarks.push_back(f(L"SendRemark"));
        }
    } catch (CppSQLite3Exception&) {
        // The lines read so far are shown.
    }
    text.Format(L"出库总数：%s", CUtil::GetFormatString(m_dTotalSend, countDot).GetString());
    m_lblTotal.SetWindowText(text);
    m_list.Invalidate();
}

// ---- editing and row actions -------------------------------------------------

void CProdReqStoreConfrimDlg::HideEditors()
{
    m_editCount.ShowWindow(SW_HIDE);
    m_editRemark.ShowWindow(SW_HIDE);
}

void CProdReqStoreConfrimDlg::OpenEditor(CWnd& edit, int nRow, int nCol)
{
    HideEditors();
    m_nEditRow = nRow;
    CRect rc;
    m_list.GetSubItemRect(nRow, nCol, LVIR_BOUNDS, rc);
    m_list.MapWindowPoints(this, &rc);
    // Set before it is shown: the change handler writes into the row.
    edit.SetWindowText(Cell(nRow, nCol));
    ::SetWindowPos(edit.m_hWnd, HWND_TOP, rc.left + 1, rc.top + 1, rc.Width() - 2, rc.Height() - 2, 0);
    edit.ShowWindow(SW_SHOW);
    edit.SetFocus();
    if (&edit == &m_editCount) m_editCount.SetSel(0, -1);
    else m_editRemark.SetSel(0, -1);
}

LRESULT CProdReqStoreConfrimDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    const bool editable = m_nDataType == 0 && m_nType != 1 && row >= 0 && row < m_list.GetItemCount() &&
                          !Cell(row, COL_SIGN).IsEmpty() && !Cell(row, COL_NAME).IsEmpty();
    if (editable && col == COL_REC) OpenEditor(m_editCount, row, COL_REC);
    else if (editable && col == COL_REMARK) OpenEditor(m_editRemark, row, COL_REMARK);
    else HideEditors();
    return 0;
}

void CProdReqStoreConfrimDlg::OnCountEditChange()
{
    if (!m_editCount.IsWindowVisible() || m_nEditRow < 0 || m_nEditRow >= m_list.GetItemCount()) return;
    CString text;
    m_editCount.GetWindowText(text);
    CString value;
    value.Format(L"%.02lf", ConfirmNum(text));
    m_list.SetItemText(m_nEditRow, COL_REC, value);
    m_list.Invalidate();
}

void CProdReqStoreConfrimDlg::OnRemarkEditChange()
{
    if (!m_editRemark.IsWindowVisible() || m_nEditRow < 0 || m_nEditRow >= m_list.GetItemCount()) return;
    CString text;
    m_editRemark.GetWindowText(text);
    m_list.SetItemText(m_nEditRow, COL_REMARK, CUtil::GetSafeString(text));
    m_list.Invalidate();
}

LRESULT CProdReqStoreConfrimDlg::OnEditDone(WPARAM, LPARAM)
{
    HideEditors();
    m_list.Invalidate();
    return 1;
}

LRESULT CProdReqStoreConfrimDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (col != COL_SIGN && col != COL_REFUSE) return 0;
    HideEditors();
    ApplyRowAction(col, row);
    return 0;
}

void CProdReqStoreConfrimDlg::ApplyRowAction(int nAction, int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    m_bPending = true;
    const CString status = Cell(nRow, COL_ITEM_STATUS);
    COLORREF colour = 0;
    if (nAction == ACTION_SIGN) {
        if (ConfirmNum(Cell(nRow, COL_REC)) < 0.0001) m_list.SetItemText(nRow, COL_REC, Cell(nRow, COL_SEND));
        if (m_nType == 1 && status == L"4") {
            m_list.SetItemText(nRow, COL_STATE, L"已确认 等待完成");
            m_list.SetItemText(nRow, COL_DO_STATUS, L"5");
        } else if (m_nType == 2 && status == L"1") {
            m_list.SetItemText(nRow, COL_STATE, L"已签收 等待完成");
            m_list.SetItemText(nRow, COL_DO_STATUS, L"2");
        }
        colour = kConfirmSigned;
    } else if (nAction == ACTION_REFUSE) {
        if (m_nType == 2 && status == L"1") {
            m_list.SetItemText(nRow, COL_STATE, L"已拒签 等待完成");
            m_list.SetItemText(nRow, COL_DO_STATUS, L"4");
            m_list.SetItemText(nRow, COL_REC, L"");
        }
        colour = kConfirmRefused;
    } else {
        return;
    }
    m_list.SetItemText(nRow, COL_REC_DATE, CUtil::GetCurDateTimeString());
    m_list.SetItemColor(nRow, colour, kConfirmText);
    m_list.Invalidate();
}

LRESULT CProdReqStoreConfrimDlg::OnCheckAll(WPARAM wParam, LPARAM)
{
    const int state = wParam ? 1 : 0;
    for (int r = 0; r < m_list.GetItemCount(); ++r)
        if (!Cell(r, COL_SIGN).IsEmpty()) m_list.SetCheckbox(r, COL_CHECK, state);
    m_list.Invalidate();
    return 0;
}

void CProdReqStoreConfrimDlg::ClearChecks()
{
    SendMessage(CVelToolBar::MSG_CHECK, 0, 0);
    if (m_nDataType != 2) m_toolbar.SetCheckBox(0);
}

// ---- tool bar -------------------------------------------------------------------

LRESULT CProdReqStoreConfrimDlg::OnToolbarCmd(WPARAM wParam, LPARAM)
{
    HideEditors();
    const int id = static_cast<int>(wParam);
    const bool requestHere = m_nDataType == 2 && m_nType == 2;
    if (id == TOOL_FIRST && requestHere) {
        if (!Ask(this, L"您确认要同意申请并根据申请单内容创建调拨单发货吗？") || !m_pMain) return 0;
        // The editor takes the requested lines over from the request's key.
        const CString code = L"FDBDMX";
        HostCommand(m_pMain, 101, reinterpret_cast<INT_PTR>(code.GetString()),
                    reinterpret_cast<INT_PTR>(m_strFileKey.GetString()), 0, 1);
        Close(IDOK);
        return 0;
    }
    if (id == TOOL_FIRST && m_nDataType == 1 && m_nType == 2) {
        if (!Ask(this, L"您确认签收这个价格调拨单吗？确认签收后将根据单据货品内容更新本地货品价格")) return 0;
        OnBtnConfirmDone();
        return 0;
    }
    if (id == TOOL_SECOND && requestHere) {
        RejectRequest();
        return 0;
    }
    if (id == TOOL_FIRST || id == TOOL_SECOND) {
        bool any = false;
        for (int r = 0; r < m_list.GetItemCount(); ++r) {
            if (Cell(r, COL_SIGN).IsEmpty() || m_list.GetCheckbox(r, COL_CHECK) != 1) continue;
            ApplyRowAction(id == TOOL_FIRST ? ACTION_SIGN : ACTION_REFUSE, r);
            any = true;
        }
        if (!any) ToolTip(this, L"请勾选需要批量处理的行！");
    } else if (id == TOOL_PRINT || id == TOOL_PREVIEW) {
        if (!m_pMain) return 0;
        Print(id == TOOL_PREVIEW);
    }
    ClearChecks();
    return 0;
}

void CProdReqStoreConfrimDlg::RejectRequest()
{
    if (!Ask(this, L"您确认要驳回分店的申请调拨单吗？")) return;
    CString message;
    const bool done = vel::db::InTransaction([&] {
        return m_bll.SetReqStoreStatus(5, m_strFileKey) &&
               m_bll.UploadReqStoreBill(message, m_strFileKey, m_strUser, m_strPassword, L"5");
    });
    if (!done) {
        ToolTip(this, L"调拨单已被修改，请更新调拨单最新状态后再处理！");
        return;
    }
    m_bChanged = 1;
    m_bPending = false;
    Close(IDOK);
}

void CProdReqStoreConfrimDlg::Print(bool bPreview) { PrintReqStoreBill(this, m_pMain, m_strFileKey, bPreview); }

// ---- confirming -------------------------------------------------------------------

CString CProdReqStoreConfrimDlg::NewBillStatus() const
{
    if (m_nType == 1 && m_nStatus == 4) return L"5";
    if (m_nType == 2 && m_nStatus == 1) {
        if (m_nDataType == 2) return L"5";
        return m_bRefused ? L"4" : L"2";
    }
    return CString();
}

bool CProdReqStoreConfrimDlg::CollectChanges()
{
    m_changes.clear();
    auto entry = [](const CString& data, const CString& status, const CString& count) {
        CStringArray e;
        e.Add(data);
        e.Add(status);
        e.Add(count);
        return e;
    };
    if (m_nDataType == 1 || m_nDataType == 2) {
        for (int r = 0; r < m_list.GetItemCount(); ++r)
            m_changes.push_back(entry(Cell(r, COL_PROD_DATA), L"2", Cell(r, COL_REC)));
        return true;
    }
    m_dTotalSend = m_dTotalRec = 0;
    m_bRefused = false;
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        const CString doStatus = Cell(r, COL_DO_STATUS);
        CString tip;
        if (doStatus.IsEmpty()) {
            tip.Format(L"第%d行数据未处理 ，请先处理该行数据后再确认保存！", r + 1);
            ToolTip(this, tip);
            return false;
        }
        const double send = ConfirmNum(Cell(r, COL_SEND)), rec = ConfirmNum(Cell(r, COL_REC));
        if (doStatus != Cell(r, COL_ITEM_STATUS)) {
            if ((doStatus == L"5" || doStatus == L"2" || doStatus == L"3") && std::fabs(rec - send) > 0.0001) {
                CString remark = Cell(r, COL_REMARK);
                remark.Trim();
                if (remark.IsEmpty()) {
                    tip.Format(L"第%d行出库数量和签收数量不一致，请填写签收备注说明！", r + 1);
                    ToolTip(this, tip);
                    return false;
                }
            }
            if (doStatus != L"4") m_changes.push_back(entry(Cell(r, COL_PROD_DATA), doStatus, Cell(r, COL_REC)));
        }
        m_dTotalSend += send;
        m_dTotalRec += rec;
        if (m_nType == 2 && doStatus == L"4") m_bRefused = true;
    }
    return true;
}

bool CProdReqStoreConfrimDlg::ApplyConfirmation()
{
    const CString now = CUtil::GetCurDateTimeString();
    const CString newStatus = NewBillStatus();
    const int countDot = CUtil::GetCountDecimalDot();
    CStringArray head;
    CString number;
    number.Format(L"%d", m_nType);
    head.Add(number);
    for (const CString& s : {m_strFileKey, m_strBillCode, m_strSendShop, m_strRecShop, m_strSendDate, now,
                             m_strSendRemark, m_strRecRemark})
        head.Add(s);
    head.Add(CUtil::GetFormatString(m_dTotalSend, countDot));
    number.Format(L"%0.2lf", m_dSendAmount);
    head.Add(number);
    head.Add(CUtil::GetFormatString(m_dTotalRec, countDot));
    for (const CString& s : {newStatus, now, now, m_strMD5}) head.Add(s);
    number.Format(L"%d", m_nDataType);
    head.Add(number);
    head.Add(m_strReqFileKey);

    std::vector<CStringArray> lines;
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        CStringArray f;
        CUtil::splitString(Cell(r, COL_PROD_DATA), '\'', f);
        if (f.GetSize() < F_COUNT) {
            Inform(this, L"调拨单处理数据保存失败！");
            return false;
        }
        CString itemCode = f[F_ITEM_CODE];
        itemCode.Trim();
        CStringArray line;
        for (const CString& s : {m_strBillCode, m_strSendDate, Cell(r, COL_REC_DATE), f[F_PROD], f[F_ITEM],
                                 itemCode.IsEmpty() ? f[F_CODE] : f[F_ITEM_CODE], f[F_NAME], f[F_ITEM_CODE], f[F_SKU],
                                 f[F_TYPE], f[F_UNIT], Cell(r, COL_PRICE), f[F_SALE], f[F_WHOLE], f[F_IN],
                                 ConfirmNumberOr0(Cell(r, COL_SEND)), ConfirmNumberOr0(Cell(r, COL_AMOUNT)),
                                 ConfirmNumberOr0(Cell(r, COL_REC))})
            line.Add(s);
        // The send remark is the sender's and stays as it came.
        line.Add(static_cast<size_t>(r) < m_lineSendRemarks.size() ? m_lineSendRemarks[static_cast<size_t>(r)]
                                                                    : CString());
        line.Add(Cell(r, COL_REMARK));
        line.Add(m_nDataType == 2 ? newStatus : Cell(r, COL_DO_STATUS));
        for (const CString& s : {now, now, f[F_FLAG], f[F_SERVICE], f[F_RULE]}) line.Add(s);
        lines.push_back(line);
    }

    ConfirmLog(L"BeginTransaction FILEKEY :" + m_strFileKey);
    enum { OK, SAVE_FAILED, STOCK_FAILED, UPLOAD_FAILED } outcome = OK;
    CString stockError, uploadError;
    const CString other = m_nType == 1 ? m_strRecShop : m_strSendShop;
    const bool committed = vel::db::InTransaction([&] {
        if (!m_bll.SaveReqStoreBillData(head, lines)) {
            outcome = SAVE_FAILED;
            return false;
        }
        if (!m_changes.empty()) {
            CString type, dataType;
            type.Format(L"%d", m_nType);
            dataType.Format(L"%d", m_nDataType);
            if (!m_bll.SaveProdStockByRecStore(m_strFileKey, type, dataType, m_strBillCode, other, stockError,
                                               m_changes)) {
                outcome = STOCK_FAILED;
                return false;
            }
        } else {
            ConfirmLog(L"REQBILLITEM NONE :" + m_strFileKey);
        }
        if (!m_bll.UploadReqStoreBill(uploadError, m_strFileKey, m_strUser, m_strPassword, newStatus)) {
            outcome = UPLOAD_FAILED;
            return false;
        }
        // The stock packets belong to the change: written before it commits.
        CVelDataCommon::MakeStockChangeFile(m_strFileKey, 1, CString());
        CVelDataCommon::MakeMobStockChangeFile(m_strFileKey);
        return true;
    });
    if (!committed) {
        switch (outcome) {
        case SAVE_FAILED:
            ConfirmLog(L"RoolbackTransaction3 FILEKEY :" + m_strFileKey);
            Inform(this, L"调拨单处理数据保存失败！");
            break;
        case STOCK_FAILED:
            ConfirmLog(L"RoolbackTransaction1 FILEKEY :" + m_strFileKey);
            Inform(this, stockError.IsEmpty() ? CString(L"调拨单货品库存处理失败！") : stockError + L"调拨单处理失败！");
            break;
        case UPLOAD_FAILED:
            ConfirmLog(L"RoolbackTransaction2 FILEKEY :" + m_strFileKey);
            Inform(this, uploadError.IsEmpty()
                             ? CString(L"调拨单处理失败，请确认网络是否畅通，或联系Brenmora客服确认问题！！")
                             : L"调拨单处理失败,原因：" + uploadError);
            break;
        default:
            ConfirmLog(L"RoolbackTransaction4 FILEKEY :" + m_strFileKey);
            Inform(this, L"调拨单处理数据保存失败！");
            break;
        }
        return false;
    }
    Inform(this, L"调拨单处理成功！");
    CDBAdapter::GetInstance()->WriteOperateLog(L"货品", L"调拨单", L"处理", m_strBillCode);
    ConfirmLog(L"CommitTransaction FILEKEY :" + m_strFileKey);
    return true;
}

void CProdReqStoreConfrimDlg::OnBtnConfirmDone()
{
    HideEditors();
    WaitCursor wait;
    if (!CollectChanges() || !ApplyConfirmation()) return;
    m_bChanged = 1;
    m_bPending = false;
    Close(IDOK);
}
