#include "CloudOrderConfrimDlg.h"

#include "CloudProdSelDlg.h"
#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "ShellUi.h"
#include "DBTransaction.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelSubClassWnd.h"

#include <cwchar>

namespace {

const wchar_t* const kConfrimHeaders[CCloudOrderConfrimDlg::COL_COUNT_ALL] = {
    L"行号",         L"订货货品名称", L"订货货品名称", L"订货单位", L"订货数量",   L"订货金额",
    L"本地货品名称", L"本地货品名称", L"操作",         L"ProdID",   L"ProdITemID", L"LProdID",
    L"LProdITemID",  L"",             L"",             L""};
const double kConfrimWidths[CCloudOrderConfrimDlg::COL_COUNT_ALL] = {0.04, 0.3, 0, 0, 0.1, 0.1, 0.3, 0,
                                                                     0.1,  0,   0, 0, 0, 0,   0,   0};
const COLORREF kConfrimText = RGB(60, 60, 60);
const wchar_t kConfrimTip[] = L"请点击红色行中的【选择】，把客户订购货品名称和您自己的货品名称一一匹配！";

// The wait cursor while the store is read.
class ConfrimWait {
public:
    ConfrimWait() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~ConfrimWait() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }
    ConfrimWait(const ConfrimWait&) = delete;
    ConfrimWait& operator=(const ConfrimWait&) = delete;

private:
    HCURSOR m_old;
};

// The local product's SKU text and code as a line shows them.
CString ConfrimLocalDesc(const CString& skuVal, const CString& code)
{
    const CString sku = CUtil::GetProdSKUValSpeed(skuVal);
    return sku.IsEmpty() ? code : sku + L" " + code;
}

CString ConfrimNumber(const CString& text, int decimals)
{
    return CUtil::GetFormatString(std::wcstod(text.GetString(), nullptr), decimals, 0);
}

} // namespace

CCloudOrderConfrimDlg::CCloudOrderConfrimDlg(CWnd* pParent, CPluginMain* pMain, CString strOrderKey, int nStatus)
    : CDialog(IDD, pParent), m_pMain(pMain), m_strOrderKey(strOrderKey), m_nStatus(nStatus)
{
    MapMessage(CVelToolBar::MSG_COMMAND, &CCloudOrderConfrimDlg::OnToolbarCommand);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCloudOrderConfrimDlg::OnListLinkClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CCloudOrderConfrimDlg::OnListDblClick);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CCloudOrderConfrimDlg::OnFrameClose);
}

DialogTemplate CCloudOrderConfrimDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"销售订单确认";
    t.rect = CRect(0, 0, 527, 351);
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    return t;
}

BOOL CCloudOrderConfrimDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"销售订单确认");
    const DWORD label = WS_CHILD | WS_VISIBLE;
    const struct {
        CVelStatic* wnd;
        UINT id;
    } labels[] = {{&m_lblFrom, IDC_FROM},   {&m_lblTo, IDC_TO},         {&m_lblCode, IDC_CODE},
                  {&m_lblTime, IDC_TIME},   {&m_lblCount, IDC_COUNT},   {&m_lblAmount, IDC_AMOUNT},
                  {&m_lblCompany, IDC_COMPANY}, {&m_lblRemark, IDC_REMARK}, {&m_lblStatus, IDC_STATUS}};
    for (const auto& l : labels) l.wnd->Create(L"", label, CRect(0, 0, 10, 10), this, l.id);
    m_lblFrom.SetWindowTextW(L"订货单位：");
    m_lblTo.SetWindowTextW(L"接收单位：");
    m_lblCode.SetWindowTextW(L"发起单号：");
    m_lblTime.SetWindowTextW(L"接收时间：");
    m_lblCount.SetWindowTextW(L"订单数量：");
    m_lblAmount.SetWindowTextW(L"订单金额：");
    m_lblCompany.SetWindowTextW(L"客户名称：");
    m_lblRemark.SetWindowTextW(L"订单备注：");
    m_lblStatus.SetTextColor(RGB(250, 0, 0));

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(1, 128, 100, 200), this, IDC_LIST);
    m_list.SetItemHeight(40);
    for (int c = 0; c < COL_COUNT_ALL; ++c) {
        const int fmt = (c == COL_COUNT || c == COL_AMOUNT) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        m_list.InsertColumn(c, kConfrimHeaders[c], fmt, 0);
    }
    LVCOLUMN centred{};
    centred.mask = LVCF_FMT;
    centred.fmt = LVCFMT_CENTER;
    m_list.SetColumn(COL_NO, &centred);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);

    m_toolbar.Create(CRect(-1, 90, 100, 130), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    // Only an order waiting for the decision can be accepted or refused.
    if (m_nStatus == 2) {
        m_toolbar.AddItem(TOOL_ACCEPT, L"同意并转为销售订单", L"\\images\\prod\\plqs.png", L"同意并转为销售订单",
                          CSize(150, 27), 1, 0, 1);
        m_toolbar.AddItem(TOOL_REFUSE, L"驳回该订单", L"\\images\\prod\\pljs.png", L"驳回该订单", CSize(120, 27), 0,
                          0, 1);
        m_toolbar.AddItem(TOOL_MATCH, L"智能匹配本地货品", L"\\images\\toolbar\\share.png",
                          L"根据货品名称和代码，智能匹配本地货品", CSize(150, 27), 0, 0, 1);
    }
    const wchar_t* status = L"";
    if (m_nStatus == 2)
        status = L"请对该云订单进行处理，确认或驳回！如果有需要匹配本地货品的数据，请先选择对应的货品名称。";
    else if (m_nStatus == 3)
        status = L"该云订单已经被确认，无需处理！";
    else if (m_nStatus == 4)
        status = L"该云订单已经被拒绝，无需处理！";
    m_lblStatus.SetWindowTextW(status);

    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    CenterWindow();
    SetTimer(TIMER_LOAD, 100, nullptr);
    return TRUE;
}

void CCloudOrderConfrimDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_LOAD) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    KillTimer(TIMER_LOAD);
    LoadCloudOrder();
}

CString CCloudOrderConfrimDlg::LabelText(UINT nID) const
{
    CString text;
    GetDlgItemText(nID, text);
    return text;
}

void CCloudOrderConfrimDlg::LoadCloudOrder()
{
    ConfrimWait wait;
    m_list.DeleteAllItems();
    try {
        CppSQLite3Query head = CVelDataCommon::GetCloudOrderMain(m_strOrderKey);
        if (head.eof()) return;
        auto text = [&head](const wchar_t* column) { return head.getStringField(column, L""); };
        CString s;
        s.Format(L"订货单位：%s[%s]", text(L"CloudID").GetString(), text(L"ShopName").GetString());
        m_lblFrom.SetWindowTextW(s);
        s.Format(L"接收单位：%s[%s]", text(L"ToCloudID").GetString(), text(L"ToShopName").GetString());
        m_lblTo.SetWindowTextW(s);
        s.Format(L"发起单号：%s", text(L"OrderCode").GetString());
        m_lblCode.SetWindowTextW(s);
        s.Format(L"接收时间：%s", text(L"CreateDate").GetString());
        m_lblTime.SetWindowTextW(s);
        s.Format(L"订单数量：%s", ConfrimNumber(text(L"OrderCount"), CUtil::GetCountDecimalDot()).GetString());
        m_lblCount.SetWindowTextW(s);
        s.Format(L"订单金额：%s", ConfrimNumber(text(L"OrderAmount"), 2).GetString());
        m_lblAmount.SetWindowTextW(s);
        s.Format(L"客户名称：%s", text(L"CompanyName").GetString());
        m_lblCompany.SetWindowTextW(s);
        s.Format(L"订单备注：%s", text(L"Remark").GetString());
        m_lblRemark.SetWindowTextW(s);
        head.finalize();
        for (CVelStatic* l : {&m_lblFrom, &m_lblTo, &m_lblCode, &m_lblTime, &m_lblCount, &m_lblAmount, &m_lblCompany,
                              &m_lblRemark})
            l->Invalidate();

        CppSQLite3Query q = CVelDataCommon::GetCloudOrderItems(m_strOrderKey);
        const int countDot = CUtil::GetCountDecimalDot();
        for (int row = 0; !q.eof(); q.nextRow(), ++row) {
            auto field = [&q](const wchar_t* column) { return q.getStringField(column, L""); };
            const CString unit = field(L"UnitName"), lprod = field(L"LProdID");
            CString no, count;
            no.Format(L"%d", row + 1);
            count.Format(L"%s %s", ConfrimNumber(field(L"ProdCount"), countDot).GetString(), unit.GetString());
            const COLORREF back = lprod.IsEmpty() ? kUnmapped : kMapped;
            m_list.InsertItem(row, no, kConfrimText, back);
            m_list.SetItemText(row, COL_NO, no, kConfrimText, back);
            m_list.SetItemText(row, COL_NAME, field(L"ProdName"), kConfrimText, back);
            m_list.SetItemText(row, COL_PROPERTY, field(L"ProdProperty"), kConfrimText, back);
            m_list.SetColSpan(row, COL_NAME, COL_PROPERTY);
            m_list.SetItemText(row, COL_UNIT, unit, kConfrimText, back);
            m_list.SetItemText(row, COL_COUNT, count, kConfrimText, back);
            m_list.SetItemText(row, COL_AMOUNT, ConfrimNumber(field(L"ProdAmount"), 2), kConfrimText, back);
            m_list.SetItemText(row, COL_LNAME, field(L"LProdName"), kConfrimText, back);
            m_list.SetItemText(row, COL_LDESC,
                               lprod.IsEmpty() ? CString() : ConfrimLocalDesc(field(L"LSKUVal"), field(L"LProdCode")),
                               kConfrimText, back);
            m_list.SetColSpan(row, COL_LNAME, COL_LDESC);
            m_list.SetLinkItemText(row, COL_PICK, L"选择", 1, kConfrimText, back);
            m_list.SetItemText(row, COL_PROD, field(L"ProdID"), kConfrimText, back);
            m_list.SetItemText(row, COL_ITEM, field(L"ProdItemID"), kConfrimText, back);
            m_list.SetItemText(row, COL_LPROD, lprod, kConfrimText, back);
            m_list.SetItemText(row, COL_LITEM, field(L"LProdItemID"), kConfrimText, back);
            m_list.SetItemText(row, COL_SKU, field(L"SKUVal"), kConfrimText, back);
            m_list.SetItemText(row, COL_CODE, field(L"ProdCode"), kConfrimText, back);
            m_list.SetItemText(row, COL_SPARE, L"", kConfrimText, back);
            m_list.SetItemColor(row, back, kConfrimText);
        }
    } catch (const CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"LoadCloudOrder ERROR ") + e.errorMessage(), 1, true);
    }
    m_list.Invalidate();
    for (int r = 0; r < m_list.GetItemCount(); ++r)
        if (Cell(r, COL_LPROD).IsEmpty()) {
            ShowToolTips(kConfrimTip, this, 96, 0, 0, 1000, 380, 32);
            break;
        }
}

void CCloudOrderConfrimDlg::MarkRow(int nRow, bool bMapped)
{
    m_list.SetItemColor(nRow, bMapped ? kMapped : kUnmapped, kConfrimText);
    m_list.Invalidate();
}

LRESULT CCloudOrderConfrimDlg::OnToolbarCommand(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    case TOOL_ACCEPT: Accept(); break;
    case TOOL_REFUSE: Refuse(); break;
    case TOOL_MATCH: SmartMatch(); break;
    default: break;
    }
    return 0;
}

bool CCloudOrderConfrimDlg::MaySign()
{
    if (CDBAdapter::GetInstance()->CheckPrivilege(L"011902")) return true;
    vel::client::ShowToolTip(this, L"您没有权限，请联系管理员！");
    return false;
}

void CCloudOrderConfrimDlg::Accept()
{
    if (m_nStatus != 2 || !MaySign()) return;
    for (int r = 0; r < m_list.GetItemCount(); ++r)
        if (Cell(r, COL_LPROD).IsEmpty()) {
            CString text;
            text.Format(L"第%d行的货品，没有匹配到本地货品名称，请先选择对应的货品！", r + 1);
            ShowMessageBox(text, 96, 0, this);
            return;
        }
    // The sale order editor starts a new order from the cloud order; its
    // save moves the order to status 3 and tells the server.
    if (m_pMain) {
        const CString code = L"FKHDD01";
        m_pMain->OnPluginCommand(122, reinterpret_cast<INT_PTR>(code.GetString()), 0, 9,
                                 reinterpret_cast<INT_PTR>(m_strOrderKey.GetString()));
    }
    EndDialog(IDOK);
}

void CCloudOrderConfrimDlg::Refuse()
{
    if (m_nStatus != 2 || !MaySign()) return;
    if (ShowMessageBox(L"您确认要拒绝这个订单请求吗？", 32, 4, this) != 1) return;
    // The report runs inside the work: a refusal the server did not take,
    // or one whose commit failed, leaves the order waiting (status 2), so
    // it can be refused again.
    bool stored = false, reported = false;
    const bool committed = vel::db::InTransaction([&] {
        stored = CVelDataCommon::SetCloudOrderStatus(m_strOrderKey, 4) != FALSE;
        if (!stored) return false;
        reported = CVelDataCommon::SendCloudOrderStatus(m_strOrderKey, 4) != FALSE;
        return reported;
    });
    if (committed) {
        EndDialog(IDOK);
        return;
    }
    ShowMessageBox(stored && !reported ? L"处理失败，请确认网络畅通，或联系Brenmora客服" : L"处理失败，请联系Brenmora客服",
                   96, 0, this);
}

void CCloudOrderConfrimDlg::SmartMatch()
{
    ConfrimWait wait;
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        // A one-character local id is no product id: matched again.
        if (Cell(r, COL_LPROD).GetLength() > 1) continue;
        try {
            CppSQLite3Query q =
                CVelDataCommon::MatchLocalProduct(Cell(r, COL_NAME), Cell(r, COL_CODE), Cell(r, COL_SKU));
            if (q.eof()) continue;
            const CString prod = q.getStringField(L"ProdID", L""), item = q.getStringField(L"ProdItemID", L"");
            const CString name = q.getStringField(L"ProdName", L"");
            const CString desc = ConfrimLocalDesc(q.getStringField(L"SKUVal", L""), q.getStringField(L"ProdCode", L""));
            q.finalize();
            if (!CVelDataCommon::SaveCloudProdMap(prod, item, Cell(r, COL_PROD), Cell(r, COL_ITEM))) continue;
            m_list.SetItemText(r, COL_LNAME, name);
            m_list.SetItemText(r, COL_LDESC, desc);
            m_list.SetItemText(r, COL_LPROD, prod);
            m_list.SetItemText(r, COL_LITEM, item);
            MarkRow(r, true);
        } catch (const CppSQLite3Exception& e) {
            CSuperLog::WriteLog(CString(L"MatchLocalProduct ERROR ") + e.errorMessage(), 1, true);
        }
    }
}

LRESULT CCloudOrderConfrimDlg::OnListLinkClick(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<int>(lParam) == COL_PICK) PickProduct(static_cast<int>(wParam));
    return 0;
}

LRESULT CCloudOrderConfrimDlg::OnListDblClick(WPARAM wParam, LPARAM)
{
    PickProduct(static_cast<int>(wParam));
    return 0;
}

void CCloudOrderConfrimDlg::PickProduct(int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    CCloudProdSelDlg dlg(this);
    if (dlg.DoModal() != IDOK) return;
    if (dlg.m_strProdID.IsEmpty()) {
        // No product: the line shows unmapped; the stored mapping stays for
        // later orders.
        for (int c : {COL_LNAME, COL_LDESC, COL_LPROD, COL_LITEM}) m_list.SetItemText(nRow, c, L"");
        MarkRow(nRow, false);
        return;
    }
    if (!CVelDataCommon::SaveCloudProdMap(dlg.m_strProdID, dlg.m_strProdItemID, Cell(nRow, COL_PROD),
                                          Cell(nRow, COL_ITEM))) {
        ShowMessageBox(L"处理失败，请联系Brenmora客服", 96, 0, this);
        return;
    }
    m_list.SetItemText(nRow, COL_LNAME, dlg.m_strProdText);
    m_list.SetItemText(nRow, COL_LDESC, dlg.m_strSKUText);
    m_list.SetItemText(nRow, COL_LPROD, dlg.m_strProdID);
    m_list.SetItemText(nRow, COL_LITEM, dlg.m_strProdItemID);
    MarkRow(nRow, true);
}

LRESULT CCloudOrderConfrimDlg::OnFrameClose(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 0;
}

void CCloudOrderConfrimDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType == SIZE_MINIMIZED || !m_list.m_hWnd) return;
    m_lblFrom.MoveWindow(10, 30, 300, 20);
    m_lblTo.MoveWindow(320, 30, 300, 20);
    m_lblCompany.MoveWindow(10, 50, 300, 20);
    m_lblRemark.MoveWindow(320, 50, 300, 20);
    m_lblCode.MoveWindow(10, 70, 200, 20);
    m_lblTime.MoveWindow(220, 70, 200, 20);
    m_lblCount.MoveWindow(430, 70, 200, 20);
    m_lblAmount.MoveWindow(640, 70, 200, 20);
    if (m_toolbar.m_hWnd) m_toolbar.MoveWindow(-1, 90, cx + 2, 38); // up to the list, which starts at 128
    m_list.MoveWindow(1, 128, std::max(0, cx - 2), std::max(0, cy - 168));
    ResizeColumns();
    m_lblStatus.MoveWindow(10, cy - 35, std::max(0, cx - 21), 25);
}

void CCloudOrderConfrimDlg::ResizeColumns()
{
    CRect rc;
    m_list.GetClientRect(&rc);
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kConfrimWidths[c]));
}

BOOL CCloudOrderConfrimDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CCloudOrderConfrimDlg::OnPaint()
{
    // The skinned frame and the controls paint everything.
    CPaintDC dc(this);
}

bool vel::cloud::ConfirmReceivedOrder(CWnd* pParent, CPluginMain* pMain, const CString& strOrderKey, int nStatus)
{
    CCloudOrderConfrimDlg dlg(pParent, pMain, strOrderKey, nStatus);
    return dlg.DoModal() == IDOK;
}
