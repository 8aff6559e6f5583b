/*
 * Shows the backup and restore dialogs and carries out the local backup and the database swap. A
 * page with four buttons opens the backup dialog, the restore dialog, or the cloud backup through
 * a function held by CDBBackUpDlg. Local and cloud restores both end in RestoreFromFile, which
 * asks for an administrator, checks the source, swaps the database, runs the caller's follow-up
 * step and then has the main window restart. The dialogs share their last folder and times through
 * the "DataBackup" section of the client's settings, and the folder saved by a backup is where the
 * restore dialog starts browsing.
 */
#include "DBBackupDlgs.h"

#include "AdminUi.h"
#include "DBAdapter.h"
#include "DBRestore.h"
#include "FileDialog.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelControlApi.h"
#include "VelMainDlg.h"
#include "VelSubClassWnd.h"

#include <ctime>

namespace {

constexpr COLORREF kGrey = RGB(96, 96, 96);
constexpr COLORREF kLine = RGB(220, 224, 230);
constexpr const wchar_t* kNoRight = L"您没有权限，请联系管理员！";

void MakeBoldFont(CFont& font)
{
    font.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

// Without a main window the event is simply not counted; the calling command goes on.
void CountEvent(const wchar_t* code)
{
    if (CVelMainDlg* main = VelMainDlg()) main->AddEventLog(code);
}

BOOL HasRight(const wchar_t* code) { return CDBAdapter::GetInstance()->CheckPrivilege(code); }

// A section title with its line to the right edge.
void DrawSection(CDC* dc, CFont* font, const CString& text, CRect rc, int right, COLORREF colour)
{
    // The previous font goes back into the device context after the text, so the dialog's font is
    // not left selected in it.
    CFont* old = dc->SelectObject(font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(colour);
    dc->DrawText(text, &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    dc->SelectObject(old);
    // The line starts 5 pixels after the title and ends 10 before the right edge. For a title
    // ending at x 100 with its top at y 40 in a window 560 wide, it starts at x 105, y 50 and is
    // 445 long.
    const int y = rc.top + 10;
    dc->FillSolidRect(rc.right + 5, y, right - 10 - (rc.right + 5), 1, kLine);
}

// Local time as text, used both for the stored backup time and for the label. The 19 characters
// and the terminator fit the buffer.
CString NowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &t);
    return CString(buf);
}

// Common base of the dialog templates in this file. Sizes are pixels rather than dialog units, so
// the item rectangles can be checked directly against the coordinates used in the drawing code.
DialogTemplate PixelTemplate(int cx, int cy, const wchar_t* caption)
{
    DialogTemplate t;
    t.rect = CRect(0, 0, cx, cy);
    t.inPixels = true;
    t.style = WS_POPUP;
    t.caption = caption;
    return t;
}

} // namespace

// ---- page ---------------------------------------------------------------------------

CDBBackDlg::CDBBackDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MakeBoldFont(m_font);
    MapCommand(IDC_LOCALBACKUP, &CDBBackDlg::OnLocalBackup);
    MapCommand(IDC_LOCALRESTORE, &CDBBackDlg::OnLocalRestore);
    MapCommand(IDC_CLOUDBACKUP, &CDBBackDlg::OnCloudBackup);
    MapCommand(IDC_CLOUDRESTORE, &CDBBackDlg::OnCloudRestore);
}

BOOL CDBBackDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CDBBackDlg::GetTemplate() const
{
    DialogTemplate t = PixelTemplate(600, 400, L"数据备份恢复");
    // The page lives inside another window, so the popup style from PixelTemplate is replaced. The
    // four buttons share one placeholder rectangle until OnSize places them.
    t.style = WS_CHILD;
    t.items = {
        {L"BUTTON", L"本地数据备份", IDC_LOCALBACKUP, CRect(0, 0, 150, 50), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"从本地数据恢复", IDC_LOCALRESTORE, CRect(0, 0, 150, 50), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"云备份", IDC_CLOUDBACKUP, CRect(0, 0, 150, 50), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"从云备份数据恢复", IDC_CLOUDRESTORE, CRect(0, 0, 150, 50), WS_VISIBLE | WS_TABSTOP},
    };
    return t;
}

BOOL CDBBackDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Relies on the four button ids being consecutive, in the order local backup, local restore,
    // cloud backup, cloud restore. OnSize uses the same order for the positions.
    for (int i = 0; i < 4; ++i) m_btn[i].SubclassDlgItem(IDC_LOCALBACKUP + i, this);
    for (int i = 2; i < 4; ++i)
        m_btn[i].SetBackgroundImage(L"\\images\\btn\\public\\bc_normal.png", L"\\images\\btn\\public\\bc_on.png",
                                    L"\\images\\btn\\public\\bc_press.png");
    CRect rc;
    GetClientRect(&rc);
    // Size messages that arrive before the buttons are attached are ignored by OnSize, so the
    // first layout is done by hand here.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

void CDBBackDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can come while the dialog is still being created, when there is no button to
    // move yet.
    if (!m_btn[0].IsWindow()) return;
    // At a width of 600 the left column starts at 120 and the right one at 300, each button 150
    // wide.
    const int x0 = (cx - 360) / 2;
    m_btn[0].MoveWindow(x0, 80, 150, 50);
    m_btn[1].MoveWindow(x0 + 180, 80, 150, 50);
    m_btn[2].MoveWindow(x0, 160, 150, 50);
    m_btn[3].MoveWindow(x0 + 180, 160, 150, 50);
}

// Erasing is skipped because OnPaint fills the whole client area itself; erasing first would make
// the page flicker.
BOOL CDBBackDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CDBBackDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // All drawing goes to the memory context first, so the page reaches the screen in one piece.
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CFont* old = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(kGrey);
    CRect rcText(50, 30, 170, 50);
    mem.DrawText(L"数据备份与恢复", &rcText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT);
    mem.SelectObject(old);
    mem.FillSolidRect(175, 40, rc.right - 10 - 175, 1, kLine);
}

// SendMessage waits until the main window has handled the request, so the account can be read
// again right after it. If it is still empty, or there is no main window, the tip appears over
// pTipOwner and the caller must give up.
BOOL CDBBackDlg::CheckCloudAccount(CWnd* pTipOwner)
{
    CVelMainDlg* main = VelMainDlg();
    if (main && main->m_strCloudUser.IsEmpty()) main->SendMessage(WM_VEL_OPENFUNCMSG, 102, 1);
    if (!main || main->m_strCloudUser.IsEmpty()) {
        vel::admin::ShowTip(pTipOwner, L"请先注册Brenmora云帐号，或登录已有的云帐号。");
        return FALSE;
    }
    return TRUE;
}

void CDBBackDlg::OnLocalBackup()
{
    CountEvent(L"0605");
    CDBBackUpDlg dlg(this);
    dlg.DoModal();
}

void CDBBackDlg::OnLocalRestore()
{
    CountEvent(L"0606");
    if (!HasRight(L"0606")) {
        vel::admin::ShowTip(this, kNoRight);
        return;
    }
    CDBRestoreDlg dlg(this);
    dlg.DoModal();
}

// While no dialog function has been set, the button does nothing beyond the account check.
void CDBBackDlg::OnCloudBackup()
{
    if (!CheckCloudAccount(this)) return;
    if (CDBBackUpDlg::CloudBackupDialog()) CDBBackUpDlg::CloudBackupDialog()(this);
}

// Opens the same dialog as the local restore; the cloud list appears once its own cloud button is
// pressed. The right is tested again in OnListClick before a download.
void CDBBackDlg::OnCloudRestore()
{
    if (!CheckCloudAccount(this)) return;
    CountEvent(L"0606");
    if (!HasRight(L"0606")) {
        vel::admin::ShowTip(this, kNoRight);
        return;
    }
    CDBRestoreDlg dlg(this);
    dlg.DoModal();
}

// ---- backup dialog ------------------------------------------------------------------

std::function<void(CWnd*)>& CDBBackUpDlg::CloudBackupDialog()
{
    // The holder is returned by reference so that the cloud dialog can be assigned from outside
    // without this file including it. It starts empty, which is why callers test it before
    // calling.
    static std::function<void(CWnd*)> fn;
    return fn;
}

CDBBackUpDlg::CDBBackUpDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MakeBoldFont(m_font);
    MapCommand(IDC_BROWSE, &CDBBackUpDlg::OnBrowse);
    MapCommand(IDC_START, &CDBBackUpDlg::DoLocalBackup);
    MapCommand(IDC_CLOUD, &CDBBackUpDlg::OnCloud);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CDBBackUpDlg::OnDrawCaption);
}

DialogTemplate CDBBackUpDlg::GetTemplate() const
{
    DialogTemplate t = PixelTemplate(560, 340, L"数据备份");
    t.items = {
        {L"EDIT", L"", IDC_FOLDER, CRect(20, 110, 400, 134), WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
        {L"BUTTON", L"浏览", IDC_BROWSE, CRect(410, 110, 470, 134), WS_VISIBLE | WS_TABSTOP},
        {L"STATIC", L"", IDC_LASTLOCAL, CRect(20, 150, 540, 168), WS_VISIBLE},
        {L"BUTTON", L"开始本地备份", IDC_START, CRect(20, 185, 140, 215), WS_VISIBLE | WS_TABSTOP},
        {L"STATIC", L"", IDC_LASTCLOUD, CRect(20, 270, 540, 288), WS_VISIBLE},
        {L"BUTTON", L"使用云备份", IDC_CLOUD, CRect(20, 295, 140, 325), WS_VISIBLE | WS_TABSTOP},
    };
    return t;
}

// Reads the time that DoLocalBackup stores after a successful backup. Blank text counts as no
// backup so far.
CString CDBBackUpDlg::LastLocalText() const
{
    CString when = CUtil::GetVelClientINIVal(L"DataBackup", L"BAKUPTIME", L"");
    when.Trim();
    return when.IsEmpty() ? CString(L"您还没有进行过本地备份数据。") : L"最后一次本地备份时间：" + when;
}

// The key's spelling is part of the stored settings; changing it would make an existing time look
// like no cloud backup at all.
CString CDBBackUpDlg::LastCloudText() const
{
    CString when = CUtil::GetVelClientINIVal(L"DataBackup", L"CLOUNDBAKUPTIME", L"");
    when.Trim();
    return when.IsEmpty() ? CString(L"您还没有进行过云备份，强烈建议立刻云备份数据") : L"最后一次云备份时间：" + when;
}

BOOL CDBBackUpDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_edFolder.SubclassDlgItem(IDC_FOLDER, this);
    m_btnBrowse.SubclassDlgItem(IDC_BROWSE, this);
    m_btnStart.SubclassDlgItem(IDC_START, this);
    m_btnCloud.SubclassDlgItem(IDC_CLOUD, this);
    m_stLastLocal.SubclassDlgItem(IDC_LASTLOCAL, this);
    m_stLastCloud.SubclassDlgItem(IDC_LASTCLOUD, this);
    m_btnStart.SetRedBtn(1);
    m_edFolder.SetWindowTextW(CUtil::GetVelClientINIVal(L"DataBackup", L"PATH", L""));
    m_stLastLocal.SetWindowTextW(LastLocalText());
    m_stLastCloud.SetWindowTextW(LastCloudText());
    SetWindowText(L"数据备份");
    // The size is measured once when the dialog opens. OnDrawCaption paints the stored text, so
    // repainting does not measure the database again.
    m_nSizeKB = vel::admin::DatabaseSizeKB();
    m_strSize = vel::admin::DBSizeText(m_nSizeKB);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, true, L"");
    return TRUE;
}

// Paints the dialog's texts onto the context passed in wParam, and returns 1 even when there is
// none to draw on.
LRESULT CDBBackUpDlg::OnDrawCaption(WPARAM wParam, LPARAM)
{
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    if (!dc) return 1;
    CRect rc;
    GetClientRect(&rc);
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kGrey);
    CRect r1(10, 40, 120, 60);
    dc->DrawText(L"当前数据大小为", &r1, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // Measured with the dialog's font already selected, since the width depends on it. A size text
    // 50 pixels wide makes the red part run from x 120 to 172, and the grey sentence continues at
    // 172.
    const int sizeWidth = dc->GetTextExtent(m_strSize).cx + 2;
    CRect r2(120, 40, 120 + sizeWidth, 60);
    dc->SetTextColor(RGB(255, 0, 0));
    dc->DrawText(m_strSize, &r2, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    CRect r3(r2.right, 40, r2.right + 400, 60);
    dc->SetTextColor(kGrey);
    dc->DrawText(L",请及时备份数据，以确保数据安全,强烈建议使用云备份。", &r3, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    dc->SelectObject(old);
    DrawSection(dc, &m_font, L"本地备份", CRect(10, 75, 100, 95), rc.right, kGrey);
    DrawSection(dc, &m_font, L"云备份（推荐)", CRect(10, 240, 100, 260), rc.right, RGB(0, 0, 255));
    return 1;
}

void CDBBackUpDlg::OnBrowse()
{
    BROWSEINFO bi{};
    bi.hwndOwner = m_hWnd;
    bi.lpszTitle = L"选择备份数据的目录:";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolder(&bi);
    // Cancelling returns null and leaves the folder field as it was.
    if (!pidl) return;
    wchar_t path[MAX_PATH * 4] = {0};
    if (SHGetPathFromIDList(pidl, path)) {
        m_edFolder.SetWindowTextW(path);
        m_edFolder.SetSel(0, -1);
    }
    // The shell allocates the item list and the caller has to free it, also when it has no file
    // system path.
    CoTaskMemFree(pidl);
}

// Checks the right and the folder, writes the copy and only then records it. Each failed check
// returns early, so the stored folder, time and file name keep describing the last backup that
// succeeded.
void CDBBackUpDlg::DoLocalBackup()
{
    CountEvent(L"0605");
    if (!HasRight(L"0605")) {
        vel::admin::ShowTip(this, kNoRight);
        return;
    }
    const CString folder = m_edFolder.GetWindowStr();
    if (folder.IsEmpty()) {
        vel::admin::ShowTip(this, L"请选择数据备份的路径！");
        return;
    }
    // Text shorter than two characters is refused without looking at the disk. The field keeps the
    // wrong path selected, ready to be typed over.
    if (folder.GetLength() < 2 || !CUtil::DirIsExist(folder, 0)) {
        vel::admin::ShowTip(this, L"您选择的数据备份路径不存在！");
        m_edFolder.SetFocus();
        m_edFolder.SetSel(0, -1);
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    const CString file = vel::admin::LocalBackupFileName(folder, t);
    // Through the database's backup: a copy of the file of an open database
    // could catch a commit half written.
    if (!vel::admin::BackupDatabase(file)) return;
    // Taken after the copy, so the recorded time is that of completion, while the file name
    // carries the time at which the backup began.
    const CString when = NowText();
    // The folder becomes the suggestion the next time this dialog opens and the starting point for
    // browsing in the restore dialog.
    CUtil::SetVelClientINIVal(L"DataBackup", L"PATH", folder);
    CUtil::SetVelClientINIVal(L"DataBackup", L"BAKUPTIME", when);
    CUtil::SetVelClientINIVal(L"DataBackup", L"FILE", file);
    CString label;
    label.Format(L"备份成功！最后一次本地备份时间：%s", when.GetString());
    m_stLastLocal.SetWindowTextW(label);
    CString msg;
    msg.Format(L"数据备份成功，备份文件位置：%s", file.GetString());
    CSuperLog::WriteLog(msg, 1, true);
    vel::admin::ShowTip(this, msg);
}

void CDBBackUpDlg::RefreshCloudLabel() { m_stLastCloud.SetWindowTextW(LastCloudText()); }

void CDBBackUpDlg::OnCloud()
{
    if (!CDBBackDlg::CheckCloudAccount(this)) return;
    if (CloudBackupDialog()) CloudBackupDialog()(this);
    // The label is read again whatever happened in the cloud dialog; if nothing was uploaded, it
    // simply shows the same text.
    RefreshCloudLabel();
}

// ---- restore dialog -----------------------------------------------------------------

CDBRestoreDlg::CDBRestoreDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    // The handlers of the cloud button, the list click, the finished download and the close
    // request are in CloudRestore.cpp; browsing, the local restore and the painting are here.
    MapCommand(IDC_CLOUD, &CDBRestoreDlg::OnCloudRestore);
    MapMessage(MSG_LIST_CLICK, &CDBRestoreDlg::OnListClick);
    MapMessage(MSG_DOWNLOADED, &CDBRestoreDlg::OnDownloaded);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CDBRestoreDlg::OnCloseQuery);
    MakeBoldFont(m_font);
    MapCommand(IDC_BROWSE, &CDBRestoreDlg::OnBrowse);
    MapCommand(IDC_START, &CDBRestoreDlg::OnLocalRestore);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CDBRestoreDlg::OnDrawCaption);
}

DialogTemplate CDBRestoreDlg::GetTemplate() const
{
    // The cloud text, the progress label and the bar share the row at y 195. The last two start
    // without WS_VISIBLE; OnListClick swaps them with the text, and they swap back when the
    // download ends.
    DialogTemplate t = PixelTemplate(560, 400, L"数据恢复");
    t.items = {
        {L"EDIT", L"", IDC_FILE, CRect(20, 75, 400, 99), WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
        {L"BUTTON", L"浏览", IDC_BROWSE, CRect(410, 75, 470, 99), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"开始本地备份恢复", IDC_START, CRect(20, 112, 160, 142), WS_VISIBLE | WS_TABSTOP},
        {L"STATIC", L"从云服务器下载您的云备份数据，选择一份恢复。", IDC_CLOUDTEXT, CRect(20, 195, 540, 213), WS_VISIBLE},
        {L"STATIC", L"下载进度：", IDC_DLLABEL, CRect(20, 195, 90, 213), 0},
        {L"msctls_progress32", L"", IDC_DLBAR, CRect(95, 195, 520, 213), 0},
        {L"BUTTON", L"使用云备份恢复", IDC_CLOUD, CRect(20, 225, 160, 255), WS_VISIBLE | WS_TABSTOP},
    };
    return t;
}

BOOL CDBRestoreDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Staging is emptied on opening. Files left from an earlier archive could otherwise be taken
    // for part of the next one, since unpacking adds to the folder and the restore picks files by
    // extension.
    const CString staging = CUtil::GetCurrentPath() + L"\\cloudData";
    if (CUtil::DirIsExist(staging, 0)) CUtil::DeleteDirectory(staging);
    m_strStartFolder = CUtil::GetVelClientINIVal(L"DataBackup", L"PATH", L"");
    m_edFile.SubclassDlgItem(IDC_FILE, this);
    m_btnBrowse.SubclassDlgItem(IDC_BROWSE, this);
    m_btnStart.SubclassDlgItem(IDC_START, this);
    m_btnStart.SetRedBtn(1);
    m_btnCloud.SubclassDlgItem(IDC_CLOUD, this);
    m_stCloudText.SubclassDlgItem(IDC_CLOUDTEXT, this);
    m_stDlLabel.SubclassDlgItem(IDC_DLLABEL, this);
    m_progress.SubclassDlgItem(IDC_DLBAR, this);
    m_progress.SetRange(0, 100);
    // Created hidden and with columns of zero width; OnCloudRestore gives it its place and widths
    // once there is something to list.
    m_list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 100, 100), this, IDC_CLOUDLIST);
    // Nine headers, matching the nine widths in OnCloudRestore. The last two are blank because
    // those columns only carry data.
    const wchar_t* headers[] = {L"行号", L"来源/日期", L"来源/日期", L"备注", L"大小", L"操作", L"操作", L"", L""};
    for (int i = 0; i < 9; ++i) m_list.InsertColumn(i, headers[i], i == 0 ? LVCFMT_CENTER : LVCFMT_LEFT, 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(35);
    SetWindowText(L"数据恢复");
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, true, L"");
    return TRUE;
}

LRESULT CDBRestoreDlg::OnDrawCaption(WPARAM wParam, LPARAM)
{
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    if (!dc) return 1;
    CRect rc;
    GetClientRect(&rc);
    DrawSection(dc, &m_font, L"从本地恢复", CRect(10, 40, 100, 60), rc.right, kGrey);
    DrawSection(dc, &m_font, L"从云备份恢复", CRect(10, 160, 100, 180), rc.right, RGB(0, 0, 255));
    return 1;
}

void CDBRestoreDlg::OnBrowse()
{
    CFileDialog dlg(TRUE, L"*.db", nullptr, OFN_HIDEREADONLY, L"Brenmora数据备份文件(*.bak;*.db)|*.bak;*.db||", this);
    // The file dialog keeps just the pointer, so the text must outlive DoModal; a member does.
    // RestoreFromFile later points this folder at the safety copies.
    if (!m_strStartFolder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = m_strStartFolder.GetString();
    if (dlg.DoModal() == IDOK) m_edFile.SetWindowTextW(dlg.GetPathName());
}

// Works on the chosen file directly, without staging. No follow-up step is passed, so
// RestoreFromFile goes from the swap straight to finishing.
void CDBRestoreDlg::OnLocalRestore()
{
    if (!HasRight(L"0606")) {
        vel::admin::ShowTip(this, kNoRight);
        return;
    }
    const CString path = m_edFile.GetWindowStr();
    if (path.GetLength() <= 1 || !CUtil::FileIsExist(path)) {
        vel::admin::ShowTip(this, L"请选择备份文件！");
        return;
    }
    if (vel::client::ShowBox(this, L"您确认要恢复选中的数据文件吗？", 32, 4) != 1) return;
    RestoreFromFile(path);
}

DialogTemplate CAdminPasswordDlg::GetTemplate() const
{
    DialogTemplate t = PixelTemplate(380, 150, L"管理员验证");
    t.items = {
        {L"STATIC", L"恢复数据将替换全部员工和权限，请输入管理员密码：", IDC_NOTE, CRect(20, 40, 360, 60), WS_VISIBLE},
        {L"EDIT", L"", IDC_PASSWORD, CRect(20, 66, 360, 90), WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD,
         WS_EX_CLIENTEDGE},
        {L"BUTTON", L"确定", IDOK, CRect(210, 105, 280, 133), WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {L"BUTTON", L"取消", IDCANCEL, CRect(290, 105, 360, 133), WS_VISIBLE | WS_TABSTOP},
    };
    return t;
}

BOOL CAdminPasswordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"管理员验证");
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, false, L"");
    if (CWnd* edit = GetDlgItem(IDC_PASSWORD)) edit->SetFocus();
    return FALSE;
}

// The password is copied out before the base class closes the dialog, because the edit control no
// longer exists when Confirm reads it.
void CAdminPasswordDlg::OnOK()
{
    if (CWnd* edit = GetDlgItem(IDC_PASSWORD)) edit->GetWindowText(m_strPassword);
    CDialog::OnOK();
}

// A signed-in administrator passes without being asked. Anyone else must enter the password of the
// undeleted administrator with the lowest ID. Each call allows one attempt; a wrong password ends
// the restore before anything has changed.
BOOL CAdminPasswordDlg::Confirm(CWnd* pParent)
{
    CString user;
    int admin = 0;
    CUtil::GetCurUser(user, admin);
    if (admin) return TRUE;
    CString name;
    try {
        // If the query fails or finds nobody, the name stays empty and the test below refuses
        // whatever password is typed.
        name = CDBAdapter::GetInstance()->ScalarBound(
            L"SELECT UserName FROM T_User WHERE IsAdmin=1 AND IsDelete=0 ORDER BY ID LIMIT 1", {});
    } catch (CppSQLite3Exception&) {
    }
    CAdminPasswordDlg dlg(pParent);
    if (dlg.DoModal() != IDOK) return FALSE;
    CString no;
    if (name.IsEmpty() || !CVelMainBLL::CheckUserLogin(name, dlg.Password(), no)) {
        vel::admin::ShowTip(pParent, L"管理员密码不正确，不能恢复数据！");
        return FALSE;
    }
    return TRUE;
}

// Returns TRUE only when the database is swapped and afterSwap, if given, has succeeded;
// RestoreFromZip deletes its archive on that answer. Each failure before the swap returns with the
// running database still in use.
BOOL CDBRestoreDlg::RestoreFromFile(CString strPath, const std::function<bool()>& afterSwap)
{
    // The copy replaces the operators and their rights too: a clerk restoring
    // one from before the owner's password would take the owner's place.
    if (!CAdminPasswordDlg::Confirm(this)) return FALSE;
    CString error;
    // The file is checked before the plugins are asked to close, so a damaged backup does not cost
    // the user any open windows.
    if (!vel::admin::CheckRestoreSource(strPath, error)) {
        CSuperLog::WriteLog(L"数据恢复检查失败：" + error, 1, true);
        vel::admin::ShowTip(this, L"数据恢复失败，数据备份文件可能已经损坏！");
        return FALSE;
    }
    CVelMainDlg* main = VelMainDlg();
    // The main window must answer with a value above zero, or the restore stops here. Without a
    // main window the step is skipped.
    if (main && main->SendMessage(WM_VEL_FREEPLUGINS, 1, 0) <= 0) {
        vel::admin::ShowTip(this, L"请关闭所有打开的应用！");
        return FALSE;
    }
    // Carries data both ways: the three paths go in, and strError and strSafetyCopy are read from
    // it after the call.
    vel::admin::RestoreJob job;
    job.strSource = strPath;
    job.strDBPath = CUtil::GetCurrentPath() + L"\\VelDB.db";
    job.strSafetyFolder = CUtil::GetCurrentPath() + L"\\DBBackup";
    vel::admin::RestoreOutcome outcome;
    {
            outcome = vel::admin::RestoreDatabase(job);
    }
    // Set whatever the outcome, so the next browse opens in the folder of the safety copies.
    m_strStartFolder = job.strSafetyFolder;
    // Only Restored goes on. The other outcomes log the detail from the job, show a shorter
    // message and leave the dialog open for another choice.
    switch (outcome) {
    case vel::admin::RestoreOutcome::Restored: break;
    case vel::admin::RestoreOutcome::BadSource:
    case vel::admin::RestoreOutcome::StagingFailed:
        CSuperLog::WriteLog(L"数据恢复检查失败：" + job.strError, 1, true);
        vel::admin::ShowTip(this, L"数据恢复失败，数据备份文件可能已经损坏！");
        return FALSE;
    case vel::admin::RestoreOutcome::SafetyCopyFailed:
        CSuperLog::WriteLog(L"数据恢复失败，无法备份当前数据文件：" + job.strError, 1, true);
        vel::admin::ShowTip(this, L"数据恢复失败，无法备份当前数据文件！");
        return FALSE;
    case vel::admin::RestoreOutcome::SwapFailed:
        CSuperLog::WriteLog(L"数据恢复失败：" + job.strError, 1, true);
        vel::admin::ShowTip(this, L"数据恢复失败，无法移除当前正在使用的数据文件！");
        return FALSE;
    }
    if (afterSwap && !afterSwap()) {
        // What belongs with the database could not follow it: the database
        // that was running comes back from its safety copy.
        vel::admin::RestoreJob back;
        // The same kind of job in the opposite direction: the safety copy is now the source, with
        // the database path, safety folder and target version carried over.
        back.strSource = job.strSafetyCopy;
        back.strDBPath = job.strDBPath;
        back.strSafetyFolder = job.strSafetyFolder;
        back.nTargetVersion = job.nTargetVersion;
        // If even this fails, the log names the safety copy, so the previous data can still be
        // found by hand.
        if (vel::admin::RestoreDatabase(back) != vel::admin::RestoreOutcome::Restored)
            CSuperLog::WriteLog(L"数据恢复失败，无法放回原来的数据文件：" + back.strError + L" " + job.strSafetyCopy, 1, true);
        vel::admin::ShowTip(this, L"数据恢复失败，数据备份文件可能已经损坏！");
        return FALSE;
    }
    // The file is in place; a failing compaction changes nothing of that.
    try {
        CDBAdapter::GetInstance()->ExecDML(L"VACUUM");
    } catch (...) {
    }
    if (::ShowMessageBox(L"数据恢复成功！ Brenmora将重新启动！", 96, 0, this) != 0)
        CSuperLog::WriteLog(L"DB RESTORE OK " + strPath, 1, true);
    // Posted rather than sent, so the dialog can end and this call return before the main window
    // acts on the restart.
    if (main) main->PostMessage(WM_VEL_RESTART, 0, 0);
    // The dialog closes with IDCANCEL even after success; the page that opened it does not look at
    // the result.
    EndDialog(IDCANCEL);
    return TRUE;
}
