// Window messages of the main window: opening functions for the plug-ins,
// the print requests, the short-cut pop-up, the system menu and the help keys.
#include "VelMainDlg.h"

#include "admin/MobDataSetDlg.h"
#include "cloud/OrderExchangeDlg.h"

#include "DBAdapter.h"
#include "MoreFuncDlg.h"
#include "PopupShortCut.h"
#include "Process.h"
#include "ShellUi.h"
#include "ShortCutBar.h"
#include "SysWelcomeDlg.h"
#include "Util.h"
#include "VelMainBLL.h"

#include <memory>

#ifndef WM_HOTKEY
#define WM_HOTKEY 0x0312
#endif
#ifndef WM_HELP
#define WM_HELP 0x0053
#endif

namespace {

// The handlers below get text as a raw wide-string pointer inside a message parameter. This copies
// it into a CString, so the handler no longer depends on the sender's buffer, and a null pointer
// becomes an empty string. A WPARAM has to be cast to LPARAM first.
CString TextOf(LPARAM p) { return p ? CString(reinterpret_cast<const wchar_t*>(p)) : CString(); }

std::map<UINT, std::function<void(CVelMainDlg*)>>& AdminCommands() { return CVelMainDlg::Hooks(); }

} // namespace

// Commands are looked up here by id, and an id without an entry does nothing. The map is a
// function-local static, built on the first call, so another source file can register a command
// from its own static initialiser whatever the initialisation order.
std::map<UINT, std::function<void(CVelMainDlg*)>>& CVelMainDlg::Hooks()
{
    static std::map<UINT, std::function<void(CVelMainDlg*)>> commands;
    return commands;
}

// Same construction as Hooks(), but keyed by the wParam of OnOpenFuncMessage and handed its lParam
// as well. That handler asks this map before it tries the plain commands.
std::map<UINT, std::function<void(CVelMainDlg*, LPARAM)>>& CVelMainDlg::MessageHooks()
{
    static std::map<UINT, std::function<void(CVelMainDlg*, LPARAM)>> hooks;
    return hooks;
}

// Holds one function that switches the settings window to a named page. It may be empty, so test
// it before the call, as case 503 does; calling an empty std::function throws.
std::function<void(CWnd*, CString)>& CVelMainDlg::SettingsPageSelector()
{
    static std::function<void(CWnd*, CString)> fn;
    return fn;
}

void CVelMainDlg::ShowTip(CString strText) { vel::client::ShowToolTip(this, strText); }

int CVelMainDlg::AskQuestion(CString strText, CWnd* pParent) { return vel::client::ShowBox(pParent, strText, 32, 4); }

// Messages that must be answered before the message map sees them are caught here. Returning TRUE
// marks a message as handled and *pResult becomes its answer; the rest go on to CDialog.
BOOL CVelMainDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_SHOWWINDOW: {
        const BOOL r = CDialog::OnWndMsg(message, wParam, lParam, pResult);
        // The login is not run inside the show message: timer 2 fires about 10 ms later, when this
        // call has returned, and leads to Timer2Login(). Hiding the window (wParam 0) arms
        // nothing.
        if (wParam) SetTimer(2, 10, nullptr);
        return r;
    }
    case WM_HOTKEY:
        // The lock command has no case of its own in OnSysMenuCommand, so it ends in the Hooks()
        // lookup. Hot keys with another id are answered as handled too, without doing anything.
        if (wParam == 1793) OnSysMenuCommand(ID_SYS_LOCK);
        *pResult = 1;
        return TRUE;
    case WM_HELP:
        ShowFuncHelp();
        *pResult = 1;
        return TRUE;
    case WM_QUERYENDSESSION:
        // The clean-up runs before the answer is given, because Windows may end the session once
        // TRUE has been returned.
        OnEndSession();
        *pResult = TRUE;
        return TRUE;
    default: break;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

void CVelMainDlg::OnShowWindow(BOOL bShow, UINT nStatus) { CDialog::OnShowWindow(bShow, nStatus); }

// wParam points to the function code. An empty or null code opens nothing, yet the answer is still
// 1, so the sender cannot tell from it whether a function was opened.
LRESULT CVelMainDlg::OnOpenFuncByCode(WPARAM wParam, LPARAM)
{
    const CString code = TextOf(static_cast<LPARAM>(wParam));
    if (!code.IsEmpty()) OpenFunction(code, 1);
    return 1;
}

LRESULT CVelMainDlg::OnAppInstalled(WPARAM, LPARAM)
{
    CDBAdapter::GetInstance()->RegisterPluginDB();
    ShowTip(L"应用安装完成！");
    // The page is told only if it is open: a null page ends the test before IsWindow() is called
    // on it.
    if (CWnd* page = m_tabCtrl.GetTabPage(L"FYYCS01"); page && page->IsWindow()) page->SendMessage(4059, 0, 0);
    return 0;
}

// Both parameters are text pointers and are joined into one message; either may be null. The menu
// is rebuilt after the box has returned.
LRESULT CVelMainDlg::OnReloadMessage(WPARAM wParam, LPARAM lParam)
{
    vel::client::ShowBox(this, TextOf(static_cast<LPARAM>(wParam)) + TextOf(lParam), 96, 0);
    RefreshFuncMenu(TRUE);
    return 0;
}

LRESULT CVelMainDlg::OnShowMessage(WPARAM wParam, LPARAM lParam)
{
    vel::client::ShowBox(this, TextOf(static_cast<LPARAM>(wParam)) + TextOf(lParam), 96, 0);
    return 0;
}

LRESULT CVelMainDlg::OnFreePlugins(WPARAM wParam, LPARAM)
{
    FreeAllPluginItem();
    // wParam 1: the database is about to be replaced, so no worker may hold it.
    if (wParam == 1) {
        StopWorkers();
        WaitForThreads();
        m_bClosing = 0;
    }
    return 1;
}

// The restart itself is a registered command. Without an entry for ID_SYS_RESTART the message has
// no effect.
LRESULT CVelMainDlg::OnRestartProgram(WPARAM, LPARAM)
{
    auto& cmds = AdminCommands();
    if (auto it = cmds.find(ID_SYS_RESTART); it != cmds.end()) it->second(this);
    return 0;
}

LRESULT CVelMainDlg::OnOpenWithText(WPARAM wParam, LPARAM lParam)
{
    // The parameters change places on the way: the text in lParam becomes the first argument of
    // command 101 and wParam the third.
    OnPluginCommand(101, lParam, 0, static_cast<INT_PTR>(wParam), 0);
    return 1;
}

LRESULT CVelMainDlg::OnEventLogMessage(WPARAM wParam, LPARAM)
{
    OnPluginCommand(106, static_cast<INT_PTR>(wParam), 0, 0, 0);
    return 1;
}

LRESULT CVelMainDlg::CloseModuleTabs(WPARAM wParam, LPARAM)
{
    const CString module = TextOf(static_cast<LPARAM>(wParam));
    // The codes are gathered first and the tabs closed in a second loop. Closing a tab runs other
    // code through SendMessage, and a change to m_funcList there would break a loop still walking
    // over it.
    std::vector<CString> codes;
    for (const FUNCINFO* f : m_funcList)
        if (f->AppDllCode == module) codes.push_back(f->FuncCode);
    for (const CString& code : codes)
        m_tabCtrl.SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(code.GetString()), 0);
    return 0;
}

// The print dialog comes with the report engine; these hand it the request.
LRESULT CVelMainDlg::OnPrintMessage(WPARAM wParam, LPARAM lParam)
{
    // The first argument picks the kind of request: 0 print, 1 preview, 2 design, 3 settings.
    // Cases 109 and 110 of OnOpenFuncMessage use the same kinds 0 and 1, with a fixed 1 as the
    // last argument instead of wParam.
    ShowPrintDlg(0, TextOf(lParam), static_cast<int>(wParam));
    return 0;
}

LRESULT CVelMainDlg::OnPrintPreviewMessage(WPARAM wParam, LPARAM lParam)
{
    ShowPrintDlg(1, TextOf(lParam), static_cast<int>(wParam));
    return 0;
}

LRESULT CVelMainDlg::OnPrintDesignMessage(WPARAM, LPARAM lParam)
{
    ShowPrintDlg(2, TextOf(lParam), 0);
    return 0;
}

LRESULT CVelMainDlg::OnPrintSetMessage(WPARAM, LPARAM)
{
    ShowPrintDlg(3, CString(), 0);
    return 0;
}

LRESULT CVelMainDlg::OnOrderExchange(WPARAM wParam, LPARAM lParam)
{
    // 7 a submitted sale order, 8 a purchase order; 1 when it was sent.
    const CString code = TextOf(lParam);
    if ((wParam != 7 && wParam != 8) || code.IsEmpty()) return 0;
    COrderExchangeDlg dlg(static_cast<int>(wParam), code, static_cast<CPluginMain*>(this), this);
    dlg.DoModal();
    return dlg.m_bSent ? 1 : 0;
}

LRESULT CVelMainDlg::OnCloseFuncTab(WPARAM wParam, LPARAM)
{
    const CString code = TextOf(static_cast<LPARAM>(wParam));
    // SendMessage waits for the tab control, so the local copy of the code outlives the use of its
    // pointer. Posting this message would leave the pointer dangling.
    return m_tabCtrl.SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(code.GetString()), 0) ? 1 : 0;
}

LRESULT CVelMainDlg::OnNewVersion(WPARAM, LPARAM)
{
    // The question comes before the right is checked, so an operator without right 06 gets the
    // refusal after agreeing. Each path returns 1, and the updater starts on the last one alone.
    if (vel::client::ShowBox(this, L"Brenmora有新版本可供升级，原数据不会影响，是否现在升级？", 32, 4) != 1) return 1;
    // Replacing the program is the system settings' to do.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"06")) {
        ShowTip(L"您没有权限，请联系管理员！");
        return 1;
    }
    CUtil::StartProcess(L"VelUpdate.exe  SHOW");
    return 1;
}

LRESULT CVelMainDlg::OnIgnored(WPARAM, LPARAM) { return 1; }

LRESULT CVelMainDlg::OnDataDiff(WPARAM, LPARAM)
{
    AskQuestion(L"系统检测到您当前本地电脑上的数据和网页版的数据差异很大，需要立即同步数据！\r\n点击【是】立即处理，点击【否】取消", this);
    return 0;
}

// One message serves many requests, told apart by wParam, with lParam mostly a text pointer. A new
// number can be added as a case here or registered in MessageHooks() or Hooks(); a case here hides
// a registered entry with the same number.
LRESULT CVelMainDlg::OnOpenFuncMessage(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case 105: {
        CStringArray parts;
        CUtil::splitString(TextOf(lParam), '|', parts);
        // The text has the form module|x|y. With "ABC|300|200" the pop-up is asked for at 300,
        // 200, which OpenMoreFuncPopup shifts to 510, 50. Fewer than three parts open nothing, and
        // a part that does not start with a number counts as 0.
        if (parts.GetSize() >= 3)
            OpenMoreFuncPopup(parts[0], static_cast<int>(std::wcstol(parts[1].GetString(), nullptr, 10)),
                              static_cast<int>(std::wcstol(parts[2].GetString(), nullptr, 10)));
        break;
    }
    case 107: {
        const CString app = TextOf(lParam);
        OpenFunction(L"FYYCS01", 1);
        // The page can be missing even after OpenFunction, so it is looked up again and tested.
        // The app code is passed by pointer from a local string, which is why the message is sent
        // and not posted.
        if (CWnd* page = m_tabCtrl.GetTabPage(L"FYYCS01"); page && page->IsWindow())
            page->SendMessage(4060, 0, reinterpret_cast<LPARAM>(app.GetString()));
        break;
    }
    case 108: {
        // The designer saves the shop's templates: it asks what the settings'
        // template page asks, the right of the settings' function.
        if (!MayOpenFunction(L"FXTSZ01") || !HoldsFunctionRight(L"FXTSZ01")) {
            ShowTip(L"您没有权限，请联系管理员！");
            break;
        }
        // The program is looked for as the start finds it (no ".exe" on
        // disk), and the template name goes over as one argument, blanks and
        // all: the designer checks the name and builds the path itself.
        const std::string designer = vel::ProgramPathOnDisk(m_strAppPath + L"\\VelRptDesign.exe");
        if (CUtil::FileIsExist(CString(vel::Utf8ToWide(designer).c_str()))) {
            DWORD error = 0;
            const DWORD pid = vel::Processes().Start(designer, {TextOf(lParam).ToUtf8()}, std::string(), &error);
            // Waited for when it ends, so that no dead child is left behind.
            if (pid) vel::Processes().WatchExit(pid, [](DWORD) {});
            else ShowTip(L"系统找不到相关的组件，建议重新安装！");
        } else {
            ShowTip(L"系统找不到相关的组件，建议重新安装！");
        }
        break;
    }
    case 109: ShowPrintDlg(0, TextOf(lParam), 1); break;
    case 110: ShowPrintDlg(1, TextOf(lParam), 1); break;
    case 199:
        // Without the mobile-report page its one setting a caller needs, the
        // shop alias, is asked for here.
        if (BuiltinPages().count(L"mob") || m_tabCtrl.GetTabPage(L"mob")) {
            OpenFunction(L"mob", 1);
        } else {
            CMobDataSetDlg dlg(m_strCloudUser, this);
            dlg.DoModal();
        }
        break;
    case 301:
        if (vel::client::ShowBox(nullptr, L"数据被主机强制覆盖，需要重启Brenmora，是否立即重启？", 32, 1) == 1)
            PostMessage(WM_VEL_RESTART, 0, 0);
        break;
    case 302: {
        // The text is the sender's heap copy: the sender has gone on meanwhile.
        std::unique_ptr<wchar_t[]> owned(reinterpret_cast<wchar_t*>(lParam));
        vel::client::ShowBox(nullptr, TextOf(lParam), 64, 0);
        break;
    }
    case 500: OpenFunction(TextOf(lParam), 1); break;
    case 501: {
        const CString code = TextOf(lParam);
        // A function whose Status is 0 is answered with a tip, and the return skips the report
        // centre. A code that is not in m_funcList passes through and is handed on.
        for (const FUNCINFO* f : m_funcList)
            if (f->FuncCode == code && f->Status == 0) {
                CString tip;
                tip.Format(L"[%s]功能正在紧张开发中...", f->FuncName.GetString());
                ShowTip(tip);
                return 0;
            }
        if (OpenFunction(L"FRPTCENTER", 1)) {
            auto it = m_mapPluginItem.find(L"FRPTCENTER");
            // The report centre has to be open before it can be told which report to show. The
            // pointer refers to the local code, so a plug-in that needs the text later must copy
            // it during the call.
            if (it != m_mapPluginItem.end()) it->second->OnHostCommand(112, reinterpret_cast<INT_PTR>(code.GetString()), 0, 0, 0);
        }
        break;
    }
    case 503: {
        const CString page = TextOf(lParam);
        OpenFunction(L"FXTSZ01", 1);
        // The settings shell selects its page by name once it exists.
        if (CWnd* w = m_tabCtrl.GetTabPage(L"FXTSZ01"); w && w->IsWindow() && SettingsPageSelector())
            SettingsPageSelector()(w, page);
        break;
    }
    case 505: OpenFunction(L"FFEIDLB", 1); break;
    case 103: RunAddContact(CString(), CString(), CString()); break;
    case 104: OpenCallList(); break;
    default: {
        // Import (101), cloud login (102),
        // function set-up (106), bill extensions (111) and server messages
        // (502) are the dialogs of other modules.
        if (auto it = MessageHooks().find(static_cast<UINT>(wParam)); it != MessageHooks().end()) {
            it->second(this, lParam);
            break;
        }
        auto& cmds = AdminCommands();
        if (auto it = cmds.find(static_cast<UINT>(50000 + wParam)); it != cmds.end()) it->second(this);
        break;
    }
    }
    return 0;
}

void CVelMainDlg::OnSysMenuCommand(UINT nID)
{
    switch (nID) {
    // Opening the settings goes through case 503 with the page name. The restart below is posted
    // instead, so the menu command is finished before it starts.
    case ID_SYS_SETTINGS: SendMessage(WM_VEL_OPENFUNCMSG, 503, reinterpret_cast<LPARAM>(L"公司信息")); break;
    case ID_SYS_RESTART: PostMessage(WM_VEL_RESTART, 0, 0); break;
    case ID_SYS_WELCOME: ShowWelcome(); break;
    case ID_SYS_PHONEBOX: OnOpenPhoneBoxCommand(); break;
    default: {
        auto& cmds = AdminCommands();
        if (auto it = cmds.find(nID); it != cmds.end()) it->second(this);
        break;
    }
    }
}

// With an item in wParam the pop-up is shown beside it. Without one, lParam 1 starts the timer
// that hides it.
LRESULT CVelMainDlg::OnShortCutMessage(WPARAM wParam, LPARAM lParam)
{
    auto* item = reinterpret_cast<SHORTCUTITEM*>(wParam);
    if (item && m_pPopupShortCut) {
        int h = 0, offset = 0;
        switch (item->nKind) {
        // The kind sets the height of the pop-up and how far below the item's top it appears. For
        // kind 1 and an item at screen position 100, 50 it is 70 high and stands at 96, 154. An
        // unknown kind leaves the pop-up as it was.
        case 0: h = 280; offset = 122; break;
        case 1: h = 70; offset = 104; break;
        case 2: h = 120; offset = 104; break;
        default: return 1;
        }
        m_pPopupShortCut->m_nKind = item->nKind;
        CRect rc = item->rcItem;
        // rcItem is in this window's client coordinates, while the pop-up is placed on the screen.
        ClientToScreen(&rc);
        m_pPopupShortCut->ShowAt(h, rc.left - 4, rc.top + offset);
    } else if (lParam == 1 && m_pPopupShortCut) {
        m_pPopupShortCut->StartHideTimer();
    }
    return 1;
}

// Call this once m_pPopupShortCut exists. Text that does not parse, or FData that is not an array,
// leaves the pop-up without new entries; an entry lacking its name or picture is skipped and the
// rest are still added.
void CVelMainDlg::BuildShortCuts()
{
    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(CVelMainBLL::GetShortCutJson().ToUtf8(), root)) return;
    const Json::Value& data = root["FData"];
    if (!data.isArray()) return;
    for (const Json::Value& e : data) {
        const CString name(e["FuncName"].asString().c_str());
        const CString ico(e["BigIco"].asString().c_str());
        if (name.IsEmpty() || ico.IsEmpty()) continue;
        m_pPopupShortCut->AddShortCut(name, CString(e["FuncCode"].asString().c_str()), CString(), L"\\" + ico);
    }
}

void CVelMainDlg::OpenMoreFuncPopup(CString strModule, int x, int y)
{
    // One such pop-up exists at a time. The old window is destroyed before its object is deleted,
    // and IsWindow() covers one that has closed itself already.
    if (m_pMoreFuncDlg) {
        if (m_pMoreFuncDlg->IsWindow()) m_pMoreFuncDlg->DestroyWindow();
        delete m_pMoreFuncDlg;
        m_pMoreFuncDlg = nullptr;
    }
    auto* dlg = new CMoreFuncDlg(strModule, this);
    // The pointer is stored before Create(), so even a dialog that closes itself during creation
    // is deleted by the next call.
    m_pMoreFuncDlg = dlg;
    if (!dlg->Create(CMoreFuncDlg::IDD, this) || !dlg->IsWindow()) return; // no rows: it said so and closed
    // Size and place are set while the window is still hidden, so it does not appear elsewhere
    // first and then jump.
    dlg->SetWindowPos(nullptr, x + 210, y - 150, 250, 400, SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW | SWP_NOCOPYBITS);
    dlg->ShowWindow(SW_SHOW);
}

void CVelMainDlg::OpenFuncSetPopup(CString) {}

void CVelMainDlg::ShowWelcome()
{
    CSysWelcomeDlg welcome(this);
    welcome.DoModal();
}
