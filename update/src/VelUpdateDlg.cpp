/*
 * Drives the updater's window through two one-shot timers. The first looks at the recorded update:
 * a valid one leads to an offer or, for forced loose files, straight to the install; otherwise the
 * main program is started again if the rules allow and the second timer runs the server check. The
 * state fields filled by CheckPendingUpdate carry the record to the buttons, the painting and the
 * install step. OnInitDialog must have set the folder and the installed version before the first
 * timer fires, since every check is made against them.
 */
#include "VelUpdateDlg.h"

#include "SuperLog.h"
#include "UpdateCheck.h"
#include "UpdateProcesses.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelProgramIcon.h"
#include "VelServerUrlEx.h"
#include "VelSubClassWnd.h"
#include "WaitCursor.h"

#include <utility>

using vel::update::UpdateRecord;

namespace {

constexpr COLORREF kNoteColour = RGB(112, 118, 128);
constexpr COLORREF kDisabledColour = RGB(190, 190, 190);

// Holds the replacement for the install step; while it is empty, OnUpdateNow calls ApplyUpdate. A
// static inside the function is built on first use, so a step can be set before any window exists.
CVelUpdateDlg::Step& ApplyStepSlot()
{
    static CVelUpdateDlg::Step step;
    return step;
}

CVelUpdateDlg::Step& CheckStepSlot()
{
    static CVelUpdateDlg::Step step;
    return step;
}

CString NumberText(int n)
{
    CString t;
    t.Format(L"%d", n);
    return t;
}

} // namespace

void CVelUpdateDlg::SetApplyStep(Step step) { ApplyStepSlot() = std::move(step); }
void CVelUpdateDlg::SetCheckStep(Step step) { CheckStepSlot() = std::move(step); }

CVelUpdateDlg::CVelUpdateDlg(CString argument, CWnd* pParent) : CDialog(IDD, pParent), m_strArgument(std::move(argument))
{
    auto* images = CVelImageMgr::GetInstance();
    // The image manager keeps ownership: the pointers are not deleted here, and OnSkinPaintClient
    // checks them for null and for a valid image before drawing.
    m_pHeader = images->GetImage(L"\\images\\velupdate\\header.png");
    m_pLine = images->GetImage(L"\\images\\velupdate\\line.png");
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    MapCommand(IDC_UPDATENOW, &CVelUpdateDlg::OnUpdateNow);
    MapCommand(IDC_LATER, &CVelUpdateDlg::OnUpdateLater);
    MapCommand(IDC_HIDDEN, &CVelUpdateDlg::OnHiddenButton);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CVelUpdateDlg::OnCloseButton);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CVelUpdateDlg::OnSkinPaintClient);
    MapMessage(MSG_CLEARUPDATE, &CVelUpdateDlg::OnClearUpdate);
}

CVelUpdateDlg::~CVelUpdateDlg() = default;

DialogTemplate CVelUpdateDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 384, 273);
    t.style = WS_POPUP;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    t.caption = L"VelUpdate";
    // Their places are set by LayoutButtons.
    t.items = {
        {L"BUTTON", L"立即更新", IDC_UPDATENOW, CRect(0, 0, 50, 14), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"下次再说", IDC_LATER, CRect(0, 0, 50, 14), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"", IDC_HIDDEN, CRect(0, 0, 14, 14), 0},
    };
    return t;
}

CString CVelUpdateDlg::StateFile() const { return vel::update::StateFile(m_strFolder); }

BOOL CVelUpdateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetProgramIcon(m_hWnd);
    ModifyStyleEx(0, WS_EX_TOOLWINDOW);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, false, L"");

    // Set first, because StateFile, the recovery and the client path below are all built from it.
    m_strFolder = CUtil::GetCurrentPath();
    // An install cut short leaves old and new files mixed: the old ones go
    // back before anything reads a version.
    vel::update::RecoverInterruptedApply(m_strFolder);
    vel::update::EnsureStateFile(StateFile());
    m_waits = vel::update::ReadWaits(StateFile());

    m_btnUpdate.SubclassDlgItem(IDC_UPDATENOW, this);
    m_btnLater.SubclassDlgItem(IDC_LATER, this);
    m_btnHidden.SubclassDlgItem(IDC_HIDDEN, this);
    const COLORREF white = RGB(255, 255, 255);
    m_btnUpdate.SetTextColor(white, white, white, white, kDisabledColour);
    m_btnUpdate.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_normal.png", L"\\images\\btn\\public\\redbtn_on.png",
                                   L"\\images\\btn\\public\\redbtn_down.png");
    m_btnLater.SetTextColor(kNoteColour, kNoteColour, kNoteColour, kNoteColour, kDisabledColour);
    m_btnHidden.ShowWindow(SW_HIDE);

    // Invisible until a pending update is offered.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowText(L"VelUpdate");

    m_strClientPath = m_strFolder + L"\\VelClient.exe";
    m_strInstalled = CUtil::GetMainVersion(m_strClientPath);
    CVelServerUrlEx::LoadSettings();
    // The record is looked at from a timer, once this initialisation has set everything
    // CheckPendingUpdate needs.
    SetTimer(TIMER_PENDING, 100);
    return TRUE;
}

// Takes a record through three tests: UPDATE is not 0, the named file exists, and OLDVERSION
// equals the installed version. Failing either of the last two resets the record, so the same
// stale entry is not met again at the next start.
bool CVelUpdateDlg::CheckPendingUpdate()
{
    try {
        // Cleared on each call and set only once the recorded file was found. It stays set when
        // the version test then fails, which is how OnPendingTimer knows to start the main program
        // again.
        m_bClientEndedItself = false;
        const UpdateRecord record = vel::update::ReadRecord(StateFile());
        m_strUpdate = NumberText(record.update);
        if (record.update == 0) {
            m_bVisible = false;
            return false;
        }
        m_bVisible = true;
        m_strUpdateType = NumberText(record.type);
        m_strUpdateFile.Format(L"%s\\update\\%s", m_strFolder.GetString(), record.file.GetString());
        if (!CUtil::FileIsExist(m_strUpdateFile)) {
            CSuperLog::WriteLog(L"升级文件或升级配置文件不存在!!" + m_strUpdateFile, 1, true);
            ResetUpdateState();
            m_bVisible = false;
            return false;
        }
        // The main program took this record as ready and ended itself.
        m_bClientEndedItself = !record.file.IsEmpty();
        m_strNewVersion = record.newVersion;
        m_strOldVersion = record.oldVersion;
        // Compared as plain text, with no notion of newer or older: a record written under 1.0 is
        // dropped once VelClient.exe reports 1.1, as the update was chosen for the earlier
        // version.
        if (m_strOldVersion != m_strInstalled) {
            ResetUpdateState();
            m_bVisible = false;
            return false;
        }
        m_strRemark = record.remark;
        return true;
    } catch (...) {
        // An exception on the way counts as nothing pending, so the caller goes on to the server
        // check.
        m_bVisible = false;
        return false;
    }
}

void CVelUpdateDlg::ResetUpdateState() { vel::update::ResetRecord(StateFile(), m_strInstalled); }

void CVelUpdateDlg::RestartMainProgram()
{
    // A caller that needs the main program back whatever the start argument was empties
    // m_strArgument before calling.
    if (!m_strArgument.IsEmpty()) return;
    CUtil::StartProcess(m_strClientPath + L"  NORMALSTART");
}

void CVelUpdateDlg::Finish(int result)
{
    m_nEndResult = result;
    EndDialog(result);
}

CString CVelUpdateDlg::QueryUpdateInfo()
{
    try {
        return vel::update::QueryUpdateInfo(m_strInstalled);
    } catch (...) {
        // A failed query gives the caller an empty reply instead of an exception.
        return CString();
    }
}

int CVelUpdateDlg::DownloadUpdate(const CString& reply, int updateValue)
{
    vel::update::DownloadContext context{m_strFolder, m_strInstalled, updateValue, m_waits};
    return vel::update::DownloadUpdate(context, reply);
}

void CVelUpdateDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_PENDING) {
        // Stopped before the work begins: the message box in OnPendingTimer runs its own message
        // loop, and a timer still alive would enter the handler again there.
        KillTimer(TIMER_PENDING);
        OnPendingTimer();
    } else if (nIDEvent == TIMER_CHECK) {
        KillTimer(TIMER_CHECK);
        if (CheckStepSlot()) CheckStepSlot()(*this);
        else vel::update::CheckAndDownload(*this);
    } else {
        CDialog::OnTimer(nIDEvent);
    }
}

void CVelUpdateDlg::OnPendingTimer()
{
    try {
        if (CheckPendingUpdate()) {
            // The clients are ended before the offer is shown, so they do not hold the program's
            // files when the install replaces them. That is why each way of declining the offer
            // starts the main program again.
            vel::update::EndFolderClients(m_strFolder, m_waits.clientEnd);
            // Only forced loose files (UPDATE 2, UPDATETYPE 2) go in without a question. A forced
            // full installer (2 and 1) still shows the window, but with the later button disabled.
            if (m_strUpdate == L"2" && m_strUpdateType == L"2") {
                OnUpdateNow();
                return;
            }
            m_btnLater.EnableWindow(m_strUpdate != L"2");
            m_btnUpdate.EnableWindow(TRUE);
            // The window had no size until now; the change reaches OnSize, which places the
            // buttons for the new width and height.
            SetWindowPos(nullptr, 0, 0, kOfferWidth, kOfferHeight, SWP_NOZORDER | SWP_NOMOVE);
            CenterWindow();
            ShowWindow(SW_SHOW);
            return;
        }
        CenterWindow();
        ShowWindow(SW_HIDE);
        // Started to install (by hand, or for a record gone stale) with
        // nothing to install: said, rather than a silent end after the check.
        if (m_strArgument.CompareNoCase(L"SHOW") == 0)
            ::MessageBox(m_hWnd, L"没有已下载待安装的升级，稍后将自动检查是否有新版本。", L"系统升级", MB_OK | MB_ICONINFORMATION);
        // A record the main program took as ready but that is no longer
        // valid: the main program ended itself for it, so it is started
        // whatever the argument (a running one only comes forward).
        if (m_bClientEndedItself) m_strArgument.Empty();
        RestartMainProgram();
        // The check waits for checkDelay, 30 seconds unless WAITPERCENT shortens it, with the
        // window hidden meanwhile.
        SetTimer(TIMER_CHECK, static_cast<UINT>(m_waits.checkDelay));
    } catch (...) {
        // Any failure still gives the person the main program, if the argument allows it, and ends
        // the updater.
        ShowWindow(SW_HIDE);
        RestartMainProgram();
        Finish(IDCANCEL);
    }
}

void CVelUpdateDlg::OnUpdateNow()
{
    // Staging and renaming the files takes a while: the person sees it working.
    CWaitCursor wait;
    if (ApplyStepSlot()) ApplyStepSlot()(*this);
    else vel::update::ApplyUpdate(*this);
}

void CVelUpdateDlg::OnUpdateLater()
{
    // Drops the record, unlike the close button, which leaves the update pending.
    ResetUpdateState();
    m_strArgument.Empty();
    RestartMainProgram();
    Finish(IDCANCEL);
}

LRESULT CVelUpdateDlg::OnCloseButton(WPARAM, LPARAM)
{
    // The update stays pending; the main program, ended when the update was
    // offered, is started again.
    m_strArgument.Empty();
    RestartMainProgram();
    // Sets the result without calling EndDialog, unlike Finish. A dialog procedure hands its
    // message result back through DWLP_MSGRESULT.
    m_nEndResult = IDCANCEL;
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, 0);
    return 0;
}

LRESULT CVelUpdateDlg::OnClearUpdate(WPARAM wParam, LPARAM)
{
    // Only a wParam of 1 clears the record; any other value is ignored. OLDVERSION stays as the
    // file has it, because WriteRecord is called with false.
    if (wParam != 1) return 0;
    UpdateRecord none;
    vel::update::WriteRecord(StateFile(), none, false);
    RestartMainProgram();
    Finish(IDCANCEL);
    return 0;
}

// Escape and Enter do not end the updater behind the person's back.
void CVelUpdateDlg::OnCancel() {}
void CVelUpdateDlg::OnOK() {}

void CVelUpdateDlg::OnPaint()
{
    // Puts the window back to the state CheckPendingUpdate decided, whatever showed or hid it in
    // between.
    ShowWindow(m_bVisible ? SW_SHOW : SW_HIDE);
    CDialog::OnPaint();
}

LRESULT CVelUpdateDlg::OnSkinPaintClient(WPARAM wParam, LPARAM lParam)
{
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    const auto* area = reinterpret_cast<const RECT*>(lParam);
    if (!dc || !area) return 1;
    const CRect rc(*area);
    // The notes stand on white: the frame's background band would cross them.
    dc->FillSolidRect(CRect(rc.left + 1, rc.top + 101, rc.right - 1, rc.bottom - 49), RGB(255, 255, 255));
    if (m_pHeader && m_pHeader->IsValid())
        m_pHeader->Draw9grid(dc->GetSafeHdc(), CRect(rc.left + 1, rc.top, rc.right - 1, rc.top + 101), CRect(5, 5, 5, 5));
    if (m_pLine && m_pLine->IsValid()) m_pLine->Draw(dc->GetSafeHdc(), rc.left + 1, rc.bottom - 49, rc.Width() - 2, 2);
    CFont* oldFont = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kNoteColour);
    CStringArray lines;
    if (!m_strRemark.IsEmpty()) CUtil::splitString(m_strRemark, '|', lines);
    // Each note gets a row 25 high, and the rows start 32 apart: 125 to 150, then 157 to 182, then
    // 189 to 214. Text wider than the 250 of the row ends in an ellipsis.
    CRect line(50, 125, 300, 150);
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        dc->DrawText(lines[i], &line, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS);
        line.top += 32;
        line.bottom = line.top + 25;
    }
    dc->SetTextColor(RGB(0, 0, 0));
    // The device context is borrowed from the sender, so its own font goes back before m_font can
    // be destroyed.
    dc->SelectObject(oldFont);
    return 1;
}

void CVelUpdateDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED) LayoutButtons(cx, cy);
}

void CVelUpdateDlg::LayoutButtons(int cx, int cy)
{
    // A size message can arrive before OnInitDialog has attached the buttons, and there is nothing
    // to move then.
    if (!m_btnUpdate.IsWindow()) return;
    // Places are counted from the right and bottom edges. For an area of 577 by 417 the top is
    // 380, below the line drawn at 368; the update button spans 364 to 438 and the later button
    // 456 to 530.
    const int top = cy - 37;
    m_btnHidden.MoveWindow(cx - 48, top, 21, 27);
    m_btnLater.MoveWindow(cx - 121, top, 74, 27);
    m_btnUpdate.MoveWindow(cx - 213, top, 74, 27);
}
