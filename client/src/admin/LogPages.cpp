/*
 * Runs two settings pages as child dialogs: one lists the operation log and can empty it, the
 * other wipes the business data. Both describe controls in GetTemplate, bind wrapper objects to
 * them in OnInitDialog and place them in OnSize. Each button handler checks a right through
 * CDBAdapter before it touches data, and the two that delete also want a confirmation before they
 * call CVelMainBLL. The log page queries again after emptying, so its list shows what the database
 * then holds.
 */
#include "LogPages.h"

#include "AdminUi.h"
#include "DBAdapter.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "ShellUi.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"

#include <json/json.h>

namespace {

constexpr const wchar_t* kLogPagesNoRight = L"您没有权限，请联系管理员！";

DialogTemplate ChildTemplate(const wchar_t* caption)
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 700, 450);
    t.inPixels = true;
    t.style = WS_CHILD;
    t.caption = caption;
    return t;
}

// Only the date part is used. Month and day are padded to two digits, month 3 giving 03, so dates
// with four-digit years sort as text in calendar order.
CString DateText(const CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    CString s;
    s.Format(L"%d-%02d-%02d", t.GetYear(), t.GetMonth(), t.GetDay());
    return s;
}

} // namespace

// ---- operation log -----------------------------------------------------------------

CVelLogDlg::CVelLogDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_QUERY, &CVelLogDlg::OnQuery);
    MapCommand(IDC_CLEAR, &CVelLogDlg::OnClearLog);
}

BOOL CVelLogDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CVelLogDlg::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(L"操作日志");
    // The rectangles give only sizes, as OnSize sets the positions. The four labels must keep
    // consecutive ids from IDC_LABEL_FIRST because OnInitDialog binds them in a loop.
    t.items = {
        {L"STATIC", L"日期", IDC_LABEL_FIRST, CRect(0, 0, 32, 16), WS_VISIBLE},
        {L"STATIC", L"至", IDC_LABEL_FIRST + 1, CRect(0, 0, 20, 16), WS_VISIBLE},
        {L"STATIC", L"模块", IDC_LABEL_FIRST + 2, CRect(0, 0, 30, 16), WS_VISIBLE},
        {L"STATIC", L"用户", IDC_LABEL_FIRST + 3, CRect(0, 0, 30, 16), WS_VISIBLE},
        {L"BUTTON", L"查询", IDC_QUERY, CRect(0, 0, 60, 24), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"清空", IDC_CLEAR, CRect(0, 0, 60, 24), WS_VISIBLE | WS_TABSTOP},
    };
    return t;
}

BOOL CVelLogDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < 4; ++i) m_lbl[i].SubclassDlgItem(IDC_LABEL_FIRST + i, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnClear.SubclassDlgItem(IDC_CLEAR, this);
    m_btnQuery.SetRedBtn(1);
    m_dtFrom.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 95, 24), this, IDC_FROM);
    m_dtTo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 95, 24), this, IDC_TO);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_dtFrom.SetTime(COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0));

    m_selModule.Create(this, IDC_MODULE, 7, 1);
    CStringArray modules;
    for (const wchar_t* m : {L"", L"客户", L"供应商", L"货品", L"资金", L"员工"}) modules.Add(m);
    m_selModule.SetListData(modules);
    m_selModule.SetEditEnable(0);
    m_selUser.Create(this, IDC_USER, 6, 1);
    CStringArray users;
    users.Add(L"");
    const Json::Value rows = CVelMainBLL::GetUserList();
    if (rows.isArray())
        for (const Json::Value& row : rows) users.Add(CString(row["UserName"].asString().c_str()));
    m_selUser.SetListData(users);
    m_selUser.SetEditEnable(0);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 100, 100), this, IDC_LIST);
    const wchar_t* headers[] = {L"行号", L"日期", L"模块", L"功能名称", L"操作类型", L"备注", L"用户", L"ID"};
    for (int i = 0; i < 8; ++i) m_list.InsertColumn(i, headers[i], i == 0 ? LVCFMT_CENTER : LVCFMT_LEFT, 60);
    m_list.SetHeaderShow(1, 24);
    // Size messages that arrive while the window is being created return early in OnSize, since
    // the controls aren't bound yet, so the first layout is run by hand.
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CVelLogDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_btnQuery.IsWindow() || IsIconic()) return;
    const int l = 0, t = 0;
    m_lbl[0].MoveWindow(l + 15, t + 15, 32, 16);
    m_dtFrom.MoveWindow(l + 47, t + 13, 95, 24);
    m_lbl[1].MoveWindow(l + 142, t + 15, 20, 16);
    m_dtTo.MoveWindow(l + 162, t + 13, 95, 24);
    m_lbl[2].MoveWindow(l + 267, t + 15, 30, 16);
    m_selModule.MoveWindow(l + 297, t + 13, 70, 24);
    m_lbl[3].MoveWindow(l + 377, t + 15, 30, 16);
    m_selUser.MoveWindow(l + 407, t + 13, 80, 24);
    m_btnQuery.MoveWindow(l + 497, t + 13, 60, 24);
    m_btnClear.MoveWindow(l + 567, t + 13, 60, 24);
    m_list.MoveWindow(l + 15, t + 47, cx - 30, cy - 62);
    // Shares of the list width per column; the zeros hide the module and ID columns. On a page 700
    // wide the base is 700 - 30 - 16 = 654, so the remark column gets 654 * 0.38, cut to 248. The
    // shares add up to 0.99, which keeps the columns within the list.
    const double shares[] = {0.08, 0.2, 0, 0.13, 0.1, 0.38, 0.1, 0};
    const int width = cx - 30 - 16;
    for (int i = 0; i < 8; ++i) m_list.SetColumnWidth(i, static_cast<int>(width * shares[i]));
}

void CVelLogDlg::OnQuery()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"0607")) {
        vel::admin::ShowTip(this, kLogPagesNoRight);
        return;
    }
    CString module, user;
    m_selModule.GetWindowTextW(module);
    m_selUser.GetWindowTextW(user);
    // Emptied before the query runs, so a failed query doesn't leave the rows of the earlier
    // filter on show.
    m_list.DeleteAllItems();
    try {
        CppSQLite3Query q = CVelMainBLL::QueryLog(DateText(m_dtFrom), DateText(m_dtTo), module, user);
        for (int row = 0; !q.eof(); q.nextRow(), ++row) {
            CString number;
            number.Format(L"%d", row + 1);
            m_list.InsertItem(row, number);
            // The order must match the headers in OnInitDialog: field c goes to column c + 1,
            // because column 0 holds the running number. Column 7, the ID, gets no text here.
            const wchar_t* fields[] = {L"OperateDate", L"ModelName", L"FuncName", L"OperateType", L"OperateRemark",
                                       L"UserName"};
            for (int c = 0; c < 6; ++c) m_list.SetItemText(row, c + 1, q.getStringField(fields[c], L""));
        }
        q.finalize();
    } catch (CppSQLite3Exception&) {
    }
}

// Emptying needs its own right, 060701, while the OnQuery at the end checks 0607 again. Any answer
// to the box other than 1 leaves the log untouched.
void CVelLogDlg::OnClearLog()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"060701")) {
        vel::admin::ShowTip(this, kLogPagesNoRight);
        return;
    }
    if (vel::client::ShowBox(this, L"您确定要清空所有操作日志吗？", 32, 4) != 1) return;
    // Only a log really emptied is reported as such.
    if (CVelMainBLL::ClearLog()) vel::admin::ShowTip(this, L"操作日志已清空！");
    else vel::admin::ShowTip(this, L"清空操作日志失败！");
    OnQuery();
}

// ---- clearing all data -------------------------------------------------------------

CSysClearDataDlg::CSysClearDataDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_font.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    MapCommand(IDC_CLEARDATA, &CSysClearDataDlg::OnClearData);
}

BOOL CSysClearDataDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CSysClearDataDlg::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(L"清空数据");
    // These rectangles and the numbers in OnSize describe the same places: 50,80 to 550,106 is the
    // 500 by 26 moved there. Change both together.
    t.items = {
        {L"STATIC", L"点击清空数据按钮，将清空所有数据，仅用于准备开始录入正式数据时使用！", IDC_HINT,
         CRect(50, 80, 550, 106), WS_VISIBLE},
        {L"BUTTON", L"清空数据", IDC_CLEARDATA, CRect(530, 116, 620, 143), WS_VISIBLE | WS_TABSTOP},
    };
    return t;
}

BOOL CSysClearDataDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_stHint.SubclassDlgItem(IDC_HINT, this);
    m_btnClear.SubclassDlgItem(IDC_CLEARDATA, this);
    return TRUE;
}

void CSysClearDataDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_btnClear.IsWindow() || IsIconic()) return;
    m_stHint.MoveWindow(50, 80, 500, 26);
    m_btnClear.MoveWindow(530, 116, 90, 27);
}

// OnPaint fills the whole client area, so erasing it first would only add flicker.
BOOL CSysClearDataDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CSysClearDataDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CFont* old = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(96, 96, 96));
    CRect rcText(50, 30, 170, 50);
    mem.DrawText(L"清空数据（慎用！）", &rcText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT);
    // The old font goes back first, so m_font is no longer selected into a device context when
    // OnDestroy deletes it.
    mem.SelectObject(old);
    mem.FillSolidRect(175, 40, rc.right - 10 - 175, 1, RGB(220, 224, 230));
}

void CSysClearDataDlg::OnDestroy()
{
    CDialog::OnDestroy();
    m_font.DeleteObject();
}

void CSysClearDataDlg::OnClearData()
{
    // Called before the right is checked, so a refused attempt reaches AddEventLog as well.
    if (CVelMainDlg* main = VelMainDlg()) main->AddEventLog(L"0612");
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"0612")) {
        vel::admin::ShowTip(this, kLogPagesNoRight);
        return;
    }
    if (vel::client::ShowBox(this, L"您确认要清空所有数据吗？", 32, 4) != 1) return;
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // Starts as a failure, so an exception from ClearAllData ends in the same message as a FALSE
    // result, after the cursor has been put back.
    BOOL cleared = FALSE;
    try {
        cleared = CVelMainBLL::ClearAllData();
    } catch (...) {
    }
    ::SetCursor(old ? old : ::LoadCursor(nullptr, IDC_ARROW));
    // The data-version marks name the data as it now is: a failed clearing
    // (which changed nothing) keeps them.
    if (!cleared) {
        vel::admin::ShowTip(this, L"清空数据失败，数据没有改变！");
        return;
    }
    // One value goes to both the ini file and the shared memory, so the two agree on CLTDBVER.
    // BaseDBVer gets a time of its own, taken afterwards.
    const CString cltVer = CUtil::GetMiliSecondTime();
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", cltVer);
    CUtil::UpdateMemoryValue(L"CLTDBVER", cltVer);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", CUtil::GetMiliSecondTime());
    vel::admin::ShowTip(this, L"数据已清空，现在可以录入正式数据了！");
}
