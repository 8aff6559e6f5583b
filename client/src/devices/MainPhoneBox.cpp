// The main window's side of the caller-ID box: opening it, one switchboard
// per channel, the events (pop-up on a caller's number, call record when the
// line is idle) and the status lines of the channels.
#include "VelMainDlg.h"

#include "BriWnd.h"
#include "CodePage.h"
#include "CallListDlg.h"
#include "NewCallDlg.h"
#include "admin/LocalLogin.h"
#include "SecondDlg.h"
#include "SMSHelper.h"
#include "PhoneBox.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"

#include <cstring>

// Closes the device first, so the command can be repeated to reopen it. Both checks treat zero and
// negative results as failure, and every path sets m_bPhoneBoxOpen, which OnOpenPhoneBoxCommand
// reads instead of the return value.
int CVelMainDlg::OpenPhoneBox()
{
    QNV_CloseDevice(0, 0);
    if (QNV_OpenDevice(ODT_LBRIDGE, 0, 0) <= 0) {
        CSuperLog::WriteLog(L"QNV_OpenDevice(ODT_LBRIDGE,0,0) 来电弹屏设备DLL无效", 1, TRUE);
        m_bPhoneBoxOpen = 0;
        return -1;
    }
    if (QNV_DevInfo(0, QNV_DEVINFO_GETCHANNELS) <= 0) {
        CSuperLog::WriteLog(L"QNV_DevInfo(0,QNV_DEVINFO_GETCHANNELS) <= 0 请检查设备是已经插入并安装了驱动", 1, TRUE);
        m_bPhoneBoxOpen = 0;
        return -1;
    }
    InitPhoneChannels();
    m_bPhoneBoxOpen = 1;
    return 1;
}

// Rebuilds m_arrChannels from nothing, so a second opening does not leave two switchboards for one
// channel. With no channel reported the list stays empty. Channel numbers are zero-based here,
// while the event log shows them plus one.
void CVelMainDlg::InitPhoneChannels()
{
    for (CSwitchChannel* ch : m_arrChannels) delete ch;
    m_arrChannels.clear();
    if (QNV_DevInfo(-1, QNV_DEVINFO_GETCHANNELS) >= 1) {
        for (int32_t i = 0; i < QNV_DevInfo(-1, QNV_DEVINFO_GETCHANNELS); ++i) {
            QNV_Event(i, QNV_EVENT_REGWND, m_hWnd, 0, 0, 0);
            auto* ch = new CSwitchChannel(static_cast<short>(i));
            m_arrChannels.push_back(ch);
            ch->Init(m_hWnd, 4024);
            ch->CreateBriWnd();
            // Bit 0x20 is the one GetChannelModuleText lists as 软摘机. Only such channels also
            // report their events to the switchboard's own window, which is why CreateBriWnd has
            // to come before this registration.
            if (QNV_DevInfo(i, QNV_DEVINFO_GETMODULE) & 0x20) {
                QNV_Event(i, QNV_EVENT_REGWND, ch->GetSafeHwnd(), 0, 0, 0);
                QNV_SetParam(i, 3, 0);
            }
            CString line;
            line.Format(L"通道ID=%d 设备ID=%d 序列号=%d 通道类型=0x%x 芯片类型=%d 模块=%s", i,
                        QNV_DevInfo(i, QNV_DEVINFO_GETDEVICEID), QNV_DevInfo(i, QNV_DEVINFO_GETSERIAL),
                        QNV_DevInfo(i, QNV_DEVINFO_GETCHANNELTYPE), QNV_DevInfo(i, QNV_DEVINFO_GETCHIPTYPE),
                        GetChannelModuleText(i).GetString());
            CSuperLog::WriteLog(line, 1, TRUE);
            QNV_SetParam(i, 12, 0);
        }
    }
    QNV_System(13, 0, 0, 0, 0, 0);
}

// Joins the texts of the set bits in table order. For example 0x23 is 0x20 + 0x2 + 0x1 and gives
// 有喇叭/有来电显示/软摘机/. Bits without a table row are ignored, and a value of 0 gives an empty text.
CString CVelMainDlg::GetChannelModuleText(int nChannel)
{
    static const struct {
        int32_t bit;
        const wchar_t* text;
    } kCaps[] = {
        {0x1, L"有喇叭/"},         {0x2, L"有来电显示/"},   {0x4, L"话机拨号/"},     {0x8, L"断开电话机/"},
        {0x10, L"播放语音到电话机/"}, {0x20, L"软摘机/"},      {0x40, L"有耳机/MIC/"}, {0x80, L"模拟话机震铃/"},
        {0x100, L"收发传真/"},       {0x800, L"反级检测/"},
    };
    const int32_t caps = QNV_DevInfo(nChannel, QNV_DEVINFO_GETMODULE);
    CString text;
    for (const auto& c : kCaps)
        if (caps & c.bit) text += c.text;
    return text;
}

void CVelMainDlg::ReleaseCallRecord(int nChannel)
{
    QNV_CallLog(nChannel, 1, nullptr, 0);
    QNV_CallLog(nChannel, 4, nullptr, 0);
    QNV_DevInfo(nChannel, QNV_DEVINFO_GETSERIAL);
    for (int32_t item : {2, 3, 5, 6}) QNV_CallLog(nChannel, item, nullptr, 0);
    char number[600];
    std::memset(number, 0, sizeof(number));
    QNV_CallLog(nChannel, 7, number, sizeof(number));
    QNV_CallLog(nChannel, 20, nullptr, 0);
}

// lParam is taken as a pointer to wide text and is copied into a CString for the log, so it must
// stay valid until this handler returns.
LRESULT CVelMainDlg::OnChannelStatus(WPARAM wParam, LPARAM lParam)
{
    if (wParam == CSwitchChannel::STATUS_TEXT && lParam)
        CSuperLog::WriteLog(CString(reinterpret_cast<const wchar_t*>(lParam)), 1, TRUE);
    return 0;
}

void CVelMainDlg::OnOpenPhoneBoxCommand()
{
    OpenPhoneBox();
    ShowTip(m_bPhoneBoxOpen ? L"来电弹屏设备已成功打开，下次来电会自动弹屏！" : L"来电弹屏设备打开失败，请再重试一次！");
}

// Turns one device event into a log line. Most cases just fill line, which is written once after
// the switch; event types without a case leave it empty and are not logged.
LRESULT CVelMainDlg::OnPhoneBoxEvent(WPARAM, LPARAM lParam)
{
    if (!lParam) return 0;
    BRI_EVENT ev;
    // The event is copied so that its text can be terminated here: the conversion needs a closing
    // zero even when the device fills the whole buffer.
    std::memcpy(&ev, reinterpret_cast<const void*>(lParam), sizeof(ev));
    ev.szData[sizeof(ev.szData) - 1] = 0;
    const CString data = vel::FromGbk(ev.szData);
    CString summary;
    summary.Format(L"Handle=%d Result=%d Data=%s", ev.lEventHandle, ev.lResult, data.GetString());
    // The log counts channels from 1, so uChannelID 0 appears as 通道1. Calls to the device keep
    // using uChannelID itself.
    const int ch = ev.uChannelID + 1;
    CString line;
    auto with = [&](const wchar_t* fmt) { line.Format(fmt, ch, summary.GetString()); };
    switch (ev.lEventType) {
    case 1:
        line.Format(L"通道%d:电话机摘机,修改检测DTMF灵敏度,dtmfvol=200,如果检测不到电话机拨号就修改该值更小", ch);
        QNV_SetDevCtrl(ev.uChannelID, 3, 100);
        break;
    case 2:
        line.Format(L"通道%d:电话机挂机,修改检测DTMF灵敏度 dtmfvol=10", ch);
        QNV_SetDevCtrl(ev.uChannelID, 3, 10);
        break;
    case 3: with(L"通道%d: 来电响铃 %s"); break;
    case 4:
        line.Format(L"通道%d:接收到来电号码 %s", ch, data.GetString());
        // Locked or before the login, the caller's name and contacts are
        // nobody's to see: the pop-up waits for the operator.
        if (CallerWindowsHeld()) m_strHeldCaller = data;
        else ShowCallerPopup(data);
        break;
    case 5: with(L"通道%d: 停止呼入，产生一个未接电话 %s"); break;
    case 6: with(L"通道%d: 拨号结束 %s"); break;
    case 7: with(L"通道%d: 播放文件结束 %s"); break;
    case 8: with(L"通道%d: 多文件连播结束 %s"); break;
    case 9: with(L"通道%d: 播放字符结束 %s"); break;
    case 10: with(L"通道%d: 循环播放文件 %s"); break;
    case 11: with(L"通道%d: 给话机震铃时发送号码结束 %s"); break;
    case 14: with(L"通道%d: 通话中一定时间的静音 %s"); break;
    case 15: with(L"通道%d: 接收到按键 %s"); break;
    case 16: with(L"通道%d: 远程摘机 %s"); break;
    case 17: with(L"通道%d: 远程挂机 %s"); break;
    case 18: with(L"通道%d: 接收到忙音,线路已经断开 %s"); break;
    case 19: with(L"通道%d: 检测到拨号音 %s"); break;
    case 20: with(L"通道%d: 电话机拨号 %s"); break;
    case 21: with(L"通道%d: 拨号后接收到回铃音 %s"); break;
    case 22: with(L"通道%d: 麦克风插入 %s"); break;
    case 23: with(L"通道%d: 麦克风拔出 %s"); break;
    case 24: with(L"通道%d: 拍插簧完成 %s"); break;
    case 25: with(L"通道%d: 拒接来电完成 %s"); break;
    case 27: {
        with(L"通道%d: PSTN线路已空闲 %s");
        // Without a pop-up there is nothing to record here. Otherwise the number is read from the
        // device before ReleaseCallRecord runs at the end of the case; if it comes back empty,
        // RecordCallOnce falls back to the number shown in the pop-up.
        if (m_pNewCallDlg) {
            char number[600];
            std::memset(number, 0, sizeof(number));
            QNV_CallLog(ev.uChannelID, 7, number, sizeof(number));
            // One call, one record: the pop-up wrote it at the user's first
            // action; a call left alone is recorded here as missed.
            m_pNewCallDlg->RecordCallOnce(vel::FromGbk(number));
            // The setting is read afresh at each idle line, so a tick made in the pop-up during
            // this very call already counts.
            if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AutoHideCall", L"0") != L"0") {
                if (m_pNewCallDlg->IsWindow()) m_pNewCallDlg->DestroyWindow();
                delete m_pNewCallDlg;
                m_pNewCallDlg = nullptr;
            }
        }
        // The line is logged before the call record is released, then emptied so that the common
        // write after the switch does not log it twice.
        CSuperLog::WriteLog(line, 1, TRUE);
        line.Empty();
        ReleaseCallRecord(ev.uChannelID);
        break;
    }
    default: break;
    }
    if (!line.IsEmpty()) CSuperLog::WriteLog(line, 1, TRUE);
    return 0;
}

// Looks the caller up and replaces the previous pop-up with a new dialog, because the recorded and
// saved flags in CNewCallDlg are never reset and belong to one call.
void CVelMainDlg::ShowCallerPopup(const CString& strNumber)
{
    CString area, code, company, group, contact, pic;
    // This default stands if the lookup sets no name. It must equal kUnknown in NewCallDlg.cpp, by
    // which IsKnownContact recognises a stranger.
    contact = L"未知联系人";
    CVelMainBLL::GetContactByPhone(strNumber, area, code, company, group, contact, pic);
    if (m_pNewCallDlg) {
        if (m_pNewCallDlg->IsWindow()) m_pNewCallDlg->DestroyWindow();
        delete m_pNewCallDlg;
        m_pNewCallDlg = nullptr;
    }
    auto* dlg = new CNewCallDlg(nullptr);
    if (!dlg->Create(CNewCallDlg::IDD, nullptr)) {
        delete dlg;
        return;
    }
    // The member is set only after Create has succeeded, so a failed creation leaves it null
    // rather than pointing at a deleted dialog.
    m_pNewCallDlg = dlg;
    dlg->CenterWindow();
    dlg->SetCaller(strNumber, area, contact, group, code, company, pic);
    if (IsIconic()) SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    if (CWnd::GetActiveWindow() != this) SetForegroundWindow();
    dlg->ShowWindow(SW_SHOW);
}

bool CVelMainDlg::CallerWindowsHeld() const { return m_bLoginHeld || CLocalLoginBg::LockShowing(); }

// The flag is set only when a visible pop-up was hidden here. One the user had already closed is
// hidden too, but leaves the flag clear and so is not brought back by ReleaseCallerWindows.
void CVelMainDlg::HideCallerWindows()
{
    if (m_pNewCallDlg && m_pNewCallDlg->IsWindow() && m_pNewCallDlg->IsWindowVisible()) {
        m_pNewCallDlg->ShowWindow(SW_HIDE);
        m_bCallerPopupHidden = true;
    }
}

// Does nothing while either the login or the lock still holds, so it may be called after each of
// them ends. A number that arrived meanwhile wins over the hidden pop-up, since ShowCallerPopup
// replaces that anyway; of several held numbers the last is shown.
void CVelMainDlg::ReleaseCallerWindows()
{
    if (CallerWindowsHeld()) return;
    if (!m_strHeldCaller.IsEmpty()) {
        const CString number = m_strHeldCaller;
        m_strHeldCaller.Empty();
        m_bCallerPopupHidden = false;
        ShowCallerPopup(number);
    } else if (m_bCallerPopupHidden && m_pNewCallDlg && m_pNewCallDlg->IsWindow()) {
        m_pNewCallDlg->ShowWindow(SW_SHOW);
    }
    m_bCallerPopupHidden = false;
}

void CVelMainDlg::FreeDevices()
{
    // The main window is unregistered from each channel before its switchboard object is deleted,
    // as the channel number is taken from that object.
    for (CSwitchChannel* ch : m_arrChannels) {
        QNV_Event(ch->Channel(), QNV_EVENT_UNREGWND, m_hWnd, 0, 0, 0);
        delete ch;
    }
    m_arrChannels.clear();
    // Takes the pointer by reference so that the member itself becomes null, which makes a second
    // call harmless for these dialogs.
    auto destroy = [](auto*& p) {
        if (!p) return;
        if (p->IsWindow()) p->DestroyWindow();
        delete p;
        p = nullptr;
    };
    destroy(m_pNewCallDlg);
    destroy(m_pCallListDlg);
    destroy(m_pSecondDlg);
    delete m_pSMSHelper;
    m_pSMSHelper = nullptr;
}
