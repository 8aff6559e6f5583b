/*
 * Shows what is owed to one supplier up to a date and starts the actions on it. The query button,
 * Enter in the supplier box and a finished payment dialog all lead to LoadPayables, which reads
 * name, date and due filter from the controls, fills the list and keeps the totals in m_sums.
 * Toolbar commands arrive in OnToolBarItem and clicks on the link columns in OnListLink. Other
 * function windows are opened through host command 101, and messages are remembered in
 * m_strLastMessage as they are shown.
 */
#include "VelPayListDlg.h"

#include "DBAdapter.h"
#include "OweListFrame.h"
#include "SuppPayDlg.h"
#include "SupplierBll.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelReceipts.h"

CVelPayListDlg::CVelPayListDlg() : CSuppPluginDlg(IDD)
{
    MapCommand(IDC_QUERY, &CVelPayListDlg::LoadPayables);
    MapMessage(CVelToolBar::MSG_COMMAND, &CVelPayListDlg::OnToolBarItem);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CVelPayListDlg::OnListLink);
}

CVelPayListDlg::~CVelPayListDlg() = default;

DialogTemplate CVelPayListDlg::GetTemplate() const
{
    return vel::controls::OweListTemplate(L"供应商名称：", IDC_QUERY, IDC_DUE);
}

BOOL CVelPayListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pTop = vel::controls::SetUpOweListTop(
        *this, L"供应商应付欠款",
        {m_supplierLabel, m_dateLabel, m_btnQuery, m_due, m_date, m_toolBar, IDC_QUERY, IDC_DUE, IDC_DATE, IDC_TOOLBAR});
    // The first argument is the command number that OnToolBarItem switches on, so the two have to
    // change together.
    m_toolBar.AddItem(101, L"付款", L"\\images\\toolbar\\rec.png", L"合并付款", CSize(80, 27), 0, 0, 0);
    m_toolBar.AddItem(103, L"打印", L"\\images\\toolbar\\print.png", L"打印", CSize(106, 27), 0, 0, 0);
    m_toolBar.AddItem(104, L"预览", L"", L"预览", CSize(66, 27), 0, 0, 0);
    m_toolBar.AddItem(102, L"导出", L"\\images\\toolbar\\export.png", L"导出列表", CSize(66, 27), 0, 0, 0);
    m_toolBar.AddItem(105, L"供应商资料", L"\\images\\toolbar\\diy.png", L"查看供应商资料", CSize(102, 27), 0, 0, 0);
    m_supplier.Create(this, IDC_SUPPLIER, 0, 1);
    CStringArray suppliers;
    // The condition is added to the customer query, so the box offers only entries with CustType
    // 2.
    CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, suppliers, L" And CustType=2 ");
    m_supplier.SetListData(suppliers);
    vel::controls::CreateOweList(m_list, this, IDC_LIST, vel::controls::OweSide::Payable);
    LayoutControls();
    return TRUE;
}

BOOL CVelPayListDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        // An open supplier list takes its keys: Enter picks the supplier.
        if (m_supplier.IsListShown()) return FALSE;
        // Enter in the supplier box queries; the page never closes on a key.
        const HWND focus = ::GetFocus();
        // The focus may sit on a child window inside the supplier box, so the box itself and its
        // children both count.
        if (pMsg->wParam == VK_RETURN && m_supplier.m_hWnd && (focus == m_supplier.m_hWnd || ::IsChild(m_supplier.m_hWnd, focus)))
            LoadPayables();
        return TRUE;
    }
    return CSuppPluginDlg::PreTranslateMessage(pMsg);
}

void CVelPayListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has made the controls; the query button's
    // window tells whether they exist.
    if (m_btnQuery.IsWindow()) LayoutControls();
}

// Places the controls at fixed positions and gives the list the remaining space. A client area of
// 900 by 600 gives a list of 880 by 484, which ends at 575 and leaves 25 pixels below it. Controls
// made later than the others are tested first, as the layout may run before they exist.
void CVelPayListDlg::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    m_supplierLabel.MoveWindow(10, 10, 80, 20);
    if (m_supplier.IsWindow()) m_supplier.MoveWindow(90, 8, 150, 24);
    m_dateLabel.MoveWindow(250, 10, 50, 20);
    if (m_date.IsWindow()) m_date.MoveWindow(300, 8, 100, 24);
    m_btnQuery.MoveWindow(410, 8, 80, 24);
    m_due.MoveWindow(500, 11, 150, 20);
    if (m_toolBar.IsWindow()) m_toolBar.MoveWindow(0, 41, rc.Width(), 40);
    if (!m_list.IsWindow()) return;
    // Below a height of 116 the difference would turn negative, so it is held at 0.
    m_list.MoveWindow(10, 91, rc.Width() - 20, std::max(0, rc.Height() - 116));
    vel::controls::FitOweList(m_list, vel::controls::OweSide::Payable, rc.Width() - 20);
}

void CVelPayListDlg::OnPaint() { vel::controls::PaintOweListPage(*this, m_pTop, 41); }

CString CVelPayListDlg::DateText() const { return vel::controls::OweListDate(m_date); }

// There are eight totals, for columns 0 to 7; a column outside that range gives an empty text.
CString CVelPayListDlg::SumText(int nCol) const { return nCol >= 0 && nCol < 8 ? m_sums[nCol] : CString(); }

void CVelPayListDlg::PopTip(const CString& text)
{
    m_strLastMessage = text;
    vel::controls::PopOweListTip(this, m_supplier, text);
}

void CVelPayListDlg::ShowTip(const CString& text)
{
    m_strLastMessage = text;
    Tip(text);
}

// Clears rows, totals row and kept sums before checking the name, so an unknown supplier leaves an
// empty page and not the figures of the one shown before.
void CVelPayListDlg::LoadPayables()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    for (CString& s : m_sums) s.Empty();
    CString name;
    m_supplier.GetWindowTextW(name);
    CSupplierBll bll;
    if (bll.GetSupplierCodeByName(name).IsEmpty()) {
        PopTip(L"请选择供应商！");
        return;
    }
    CppSQLite3Query q = bll.GetSupOweList(name, DateText(), m_due.GetCheck() ? 1 : 0);
    // A result without fields holds no list to fill, so the page stays cleared.
    if (q.numFields() == 0) return;
    const vel::controls::OweSums sums = vel::controls::FillOweRows(
        m_list, q, L"PurID", L"查付款", [](double v) { return CUtil::GetFormatString(v, 2, 0); });
    vel::controls::ShowOweSums(m_list, sums, L"应付：", m_sums);
}

LRESULT CVelPayListDlg::OnToolBarItem(WPARAM wParam, LPARAM)
{
    CString name;
    m_supplier.GetWindowTextW(name);
    CSupplierBll bll;
    switch (static_cast<int>(wParam)) {
    case 101: {
        const CString code = bll.GetSupplierCodeByName(name);
        if (code.IsEmpty()) {
            PopTip(L"请选择客户！");
            break;
        }
        CSuppPayDlg dlg(this);
        dlg.m_nMode = 0;
        dlg.m_strSupplierName = name;
        dlg.m_strSupplierCode = code;
        dlg.DoModal();
        // Runs however the dialog was closed, so bills paid in it show their new balance.
        LoadPayables();
        break;
    }
    case 102: {
        // Queries again with the present name, date and filter, so the export follows the controls
        // even when they were changed after the last query.
        vel::controls::ExportOweList(name, DateText(), bll.GetSupOweList(name, DateText(), m_due.GetCheck() ? 1 : 0),
                                     vel::controls::OweSide::Payable);
        break;
    }
    case 105:
        // The arguments are bare pointers into strings, most of them temporaries that live until
        // this statement ends. They are valid during the call only.
        HostCommand(101, Arg(CString(L"FXJGYS01")), Arg(CString(L"Modify")), Arg(name),
                    Arg(bll.GetSupplierCodeByName(name)));
        break;
    default:
        // 打印 and 预览 have nothing to do here.
        break;
    }
    return 0;
}

// Takes the row and column of the clicked link. The payment link opens the records for the row's
// code and kind; the bill link depends on the kind: 2 opens the purchase bill by its ID, while 1
// (opening amount) and 5 (deposit) only explain themselves in a tip.
LRESULT CVelPayListDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    // The row comes from a message, so it is checked against the list before its cells are read.
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    const CString kind = m_list.GetItemText(row, COL_KIND);
    if (col == COL_PAY_LINK) {
        CVelReceipts dlg(m_list.GetItemText(row, COL_CODE), std::wcstol(kind, nullptr, 10), this);
        dlg.DoModal();
    } else if (col == COL_BILL_LINK) {
        if (kind == L"2")
            HostCommand(101, Arg(CString(L"FGYSJHD01")), Arg(m_list.GetItemText(row, COL_ID)));
        else if (kind == L"1")
            ShowTip(L"修改供应商期初欠款自动产生，不能查看！");
        else if (kind == L"5")
            ShowTip(L"付给供应商订金！");
    }
    return 0;
}
