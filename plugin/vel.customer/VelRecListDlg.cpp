/*
 * Shows what one chosen customer owes up to a date and starts the actions on it: a merged receipt,
 * an export, the customer's record and the details behind a row. OnInitDialog builds the controls;
 * after that, input arrives through the maps filled in the constructor, from the query button, the
 * toolbar and clicks in list cells. QueryOweList fills the list and m_sums, and it runs again
 * after a receipt. Customer, date and check box are read from the controls at the moment of an
 * action, so an export follows their present state and not the rows last queried.
 */
#include "VelRecListDlg.h"

#include "CustRecPayDlg.h"
#include "CustomerApp.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "OweListFrame.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelRecepts.h"

namespace {

CString VelRecListDlgMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

} // namespace

CVelRecListDlg::CVelRecListDlg() : CCustPluginDlg(IDD)
{
    MapCommand(IDC_QUERY, &CVelRecListDlg::QueryOweList);
    MapMessage(CVelToolBar::MSG_COMMAND, &CVelRecListDlg::OnToolBarItem);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CVelRecListDlg::OnListLink);
}

CVelRecListDlg::~CVelRecListDlg() = default;

DialogTemplate CVelRecListDlg::GetTemplate() const
{
    return vel::controls::OweListTemplate(L"客户名称：", IDC_QUERY, IDC_DUE);
}

BOOL CVelRecListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CVelCustomerApp::Get().SetSlot(L"FYSK01", this);
    m_pTop = vel::controls::SetUpOweListTop(
        *this, L"客户应收欠款",
        {m_custLabel, m_dateLabel, m_btnQuery, m_due, m_date, m_toolBar, IDC_QUERY, IDC_DUE, IDC_DATE, IDC_TOOLBAR});
    m_toolBar.AddItem(101, L"收款", L"\\images\\toolbar\\rec.png", L"合并收款", CSize(60, 27), 0, 0, 0);
    m_toolBar.AddItem(103, L"打印", L"\\images\\toolbar\\print.png", L"打印", CSize(60, 27), 0, 0, 0);
    m_toolBar.AddItem(104, L"预览", L"", L"预览", CSize(50, 27), 0, 0, 0);
    m_toolBar.AddItem(102, L"导出", L"\\images\\toolbar\\export.png", L"导出列表", CSize(60, 27), 0, 0, 0);
    m_toolBar.AddItem(105, L"客户资料", L"\\images\\toolbar\\diy.png", L"查看客户详细资料", CSize(90, 27), 0, 0, 0);
    m_cust.Create(this, IDC_CUST, 1, 1);
    CStringArray custs;
    CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, custs);
    m_cust.SetListData(custs);
    vel::controls::CreateOweList(m_list, this, IDC_LIST, vel::controls::OweSide::Receivable);
    LayoutControls();
    return TRUE;
}

void CVelRecListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The query button stands for the whole top row: a size that arrives before it has a window is
    // skipped, and OnInitDialog calls LayoutControls itself at its end.
    if (m_btnQuery.IsWindow()) LayoutControls();
}

void CVelRecListDlg::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    int x = 30;
    const int y = 24;
    // x moves on even when a control has no window, so those after it keep their places. Heights
    // are centred on a 24-pixel row: a 20-pixel label lands at y 26, a 24-pixel field at y 24.
    auto place = [&](CWnd& w, int cx, int cy) {
        if (w.IsWindow()) w.MoveWindow(x, y + (24 - cy) / 2, cx, cy);
        x += cx + 8;
    };
    place(m_custLabel, 70, 20);
    place(m_cust, 150, 24);
    place(m_dateLabel, 60, 20);
    place(m_date, 100, 24);
    place(m_btnQuery, 80, 24);
    place(m_due, 150, 20);
    if (m_toolBar.IsWindow()) m_toolBar.MoveWindow(0, 72, rc.Width(), 40);
    if (!m_list.IsWindow()) return;
    // The list starts just under the toolbar, which ends at 72 + 40 = 112, and leaves 25 pixels
    // below. A client height of 120 would give 120 - 114 - 25 = -19, which is raised to 0.
    m_list.MoveWindow(10, 114, rc.Width() - 20, std::max(0, rc.Height() - 114 - 25));
    vel::controls::FitOweList(m_list, vel::controls::OweSide::Receivable, rc.Width() - 20);
}

void CVelRecListDlg::OnPaint() { vel::controls::PaintOweListPage(*this, m_pTop, 72); }

CString CVelRecListDlg::DateText() const { return vel::controls::OweListDate(m_date); }

CString CVelRecListDlg::SumText(int nCol) const { return nCol >= 0 && nCol < 8 ? m_sums[nCol] : CString(); }

void CVelRecListDlg::PopTip(const CString& text)
{
    m_strLastMessage = text;
    vel::controls::PopOweListTip(this, m_cust, text);
}

void CVelRecListDlg::QueryOweList()
{
    // The rows go before the customer is checked, so an unknown name leaves an empty list and not
    // the last customer's debts.
    m_list.DeleteAllItems();
    CString name;
    m_cust.GetWindowTextW(name);
    CCustomerBLL bll;
    if (bll.GetCustCodeBySafeName(name).IsEmpty()) {
        PopTip(L"请选择客户！");
        return;
    }
    CppSQLite3Query q = bll.GetCustOweList(name, DateText(), m_due.GetCheck() ? 1 : 0);
    if (q.numFields() == 0) return;
    const vel::controls::OweSums sums = vel::controls::FillOweRows(m_list, q, L"SaleID", L"查收款", VelRecListDlgMoney);
    vel::controls::ShowOweSums(m_list, sums, L"应收：", m_sums);
}

LRESULT CVelRecListDlg::OnToolBarItem(WPARAM wParam, LPARAM)
{
    CString name;
    m_cust.GetWindowTextW(name);
    CCustomerBLL bll;
    switch (static_cast<int>(wParam)) {
    case 101: {
        const CString code = bll.GetCustCodeBySafeName(name);
        if (code.IsEmpty()) {
            PopTip(L"请选择客户！");
            break;
        }
        // RunRecPay reports no result, so the list is queried again however the dialog was closed.
        RunRecPay(name, code);
        QueryOweList();
        break;
    }
    case 102: {
        vel::controls::ExportOweList(name, DateText(), bll.GetCustOweList(name, DateText(), m_due.GetCheck() ? 1 : 0),
                                     vel::controls::OweSide::Receivable);
        break;
    }
    case 105:
        // The arguments after the function code follow the order CCustEditDlg::OnHostCommand reads
        // them in: verb, name, customer code.
        HostCommand(101, Arg(CString(L"FKHGLXZ01")), Arg(CString(L"Modify")), Arg(name), Arg(bll.GetCustCodeByName(name)));
        break;
    default:
        break;
    }
    return 0;
}

void CVelRecListDlg::RunRecPay(const CString& strName, const CString& strCode)
{
    CCustRecPayDlg dlg(this);
    dlg.m_nKind = 0;
    dlg.m_strCustName = strName;
    dlg.m_strCustCode = strCode;
    dlg.DoModal();
}

void CVelRecListDlg::RunRecepts(const CString& strCode, int nKind)
{
    CVelRecepts dlg(strCode, nKind, this);
    dlg.DoModal();
}

// wParam is the row and lParam the column of the clicked cell. Column 9 opens the receipts of the
// row's bill. Column 8 depends on the kind: 2 opens the bill by its id, 1 and 5 just explain
// themselves in a tip, and other kinds do nothing.
LRESULT CVelRecListDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    const CString kind = m_list.GetItemText(row, COL_KIND);
    if (col == 9) {
        // The kind is held as cell text and becomes a number here; text that does not start with a
        // number gives 0.
        RunRecepts(m_list.GetItemText(row, COL_CODE), std::wcstol(kind, nullptr, 10));
    } else if (col == 8) {
        if (kind == L"2") HostCommand(101, Arg(CString(L"FKHXSD02")), Arg(m_list.GetItemText(row, COL_ID)));
        else if (kind == L"1") {
            m_strLastMessage = L"修改客户期初欠款自动产生，不能查看！";
            ShowToolTips(m_strLastMessage, this, 96, 0, 0, 1000, 380, 32);
        } else if (kind == L"5") {
            m_strLastMessage = L"收客户订金！";
            ShowToolTips(m_strLastMessage, this, 96, 0, 0, 1000, 380, 32);
        }
    }
    return 0;
}
