// The plug-in host of the main window: opening functions as tab pages,
// loading plug-in libraries, the items' commands, keyboard pre-translation.
#include "VelMainDlg.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "FileSystem.h"
#include "Module.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"

#include <sys/stat.h>

namespace {

// Command parameters carry text as a bare pointer, with 0 for none. Zero becomes the empty string
// here, so callers can build or format a CString without testing first. Nothing is copied: the
// result is only good while the sender's buffer lives.
const wchar_t* Text(INT_PTR p) { return p ? reinterpret_cast<const wchar_t*>(p) : L""; }

// Shows the wait cursor for as long as the object lives, so each return and each exception leaving
// OpenFunction puts the former cursor back.
class CWaitCursorScope {
public:
    CWaitCursorScope() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    // A null m_old means no cursor was showing before. Setting null again would take the pointer
    // off the screen, so the arrow is used instead.
    ~CWaitCursorScope() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }

private:
    HCURSOR m_old;
};

// Lets OpenFunction report a missing plug-in before any library is loaded or tab added. Only a
// regular file counts; a directory of that name does not.
bool ModuleFileExists(const CString& path)
{
    struct stat st {};
    return ::stat(vel::ModuleFilePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// One shared map from function code to the maker of its page. Being local to the function, it is
// built on the first call, so code that registers pages during static initialisation finds it
// ready.
std::map<CString, CVelMainDlg::PageMaker>& CVelMainDlg::BuiltinPages()
{
    static std::map<CString, PageMaker> pages;
    return pages;
}

// An empty result covers two cases: the code is not in the list, or it is listed without a
// library. Callers treat both as "no plug-in to load".
CString CVelMainDlg::GetPluginFileByCode(CString strFuncCode) const
{
    for (const FUNCINFO* f : m_funcList)
        if (f->FuncCode == strFuncCode) return f->AppDllPath;
    return CString();
}

// Handles are kept by file name, so functions that share a library share one handle, which
// FreeAllPluginItem releases once. A failed load is logged but not remembered, so the next call
// tries again.
HMODULE CVelMainDlg::LoadPluginDll(CString strFile)
{
    auto it = m_mapPluginDll.find(strFile);
    if (it != m_mapPluginDll.end()) return it->second;
    HMODULE h = ::LoadLibrary(m_strAppPath + L"\\" + strFile);
    if (!h) {
        CSuperLog::WriteLog(CString(L"LoadLibrary ") + strFile + L" " + CString(vel::LastModuleError()));
        return nullptr;
    }
    m_mapPluginDll[strFile] = h;
    return h;
}

// Goes from code to file, to library, to the library's exported LoadPluginItem, which creates the
// item. A code that already has an item gets that item's window back, so there is one item per
// code. Every failure returns null; only the missing file name is reported to the user here.
CWnd* CVelMainDlg::LoadPluginItem(CString strFuncCode, CPluginMain* pMain)
{
    try {
        auto it = m_mapPluginItem.find(strFuncCode);
        if (it != m_mapPluginItem.end()) return CWnd::FromHandle(it->second->m_hPluginWnd);
        const CString file = GetPluginFileByCode(strFuncCode);
        if (file.IsEmpty()) {
            vel::client::ShowBox(this, L"未找到插件动态库文件！", 96, 0);
            return nullptr;
        }
        HMODULE h = LoadPluginDll(file);
        if (!h) return nullptr;
        auto load = reinterpret_cast<PFN_LOADPLUGINITEM>(::GetProcAddress(h, "LoadPluginItem"));
        if (!load) return nullptr;
        CPluginItem* item = load(pMain, strFuncCode.GetString());
        if (!item) return nullptr;
        // The item is registered before command 102 goes out, so a command it sends back while
        // handling 102 can already find it in the map.
        m_mapPluginItem[strFuncCode] = item;
        item->OnHostCommand(102, reinterpret_cast<INT_PTR>(m_pCloudRecord), 0, 0, 0);
        return CWnd::FromHandle(item->m_hPluginWnd);
    } catch (const std::exception& e) {
        CString msg;
        msg.Format(L"LoadPluginItem ERROR   FUNCCODE%s=%s", strFuncCode.GetString(), CString(e.what()).Left(255).GetString());
        CSuperLog::WriteLog(msg);
    } catch (CppSQLite3Exception& e) {
        CString msg;
        msg.Format(L"LoadPluginItem ERROR   FUNCCODE%s=%s", strFuncCode.GetString(), CString(e.errorMessage()).Left(255).GetString());
        CSuperLog::WriteLog(msg);
    }
    return nullptr;
}

// Returns 1 when the item is gone or was never loaded, and 0 when it has to stay. The item is
// asked first with command 118, and any nonzero answer is a refusal that leaves window and map
// entry untouched. The library stays loaded for later use.
int CVelMainDlg::FreePluginItem(CString strFuncCode)
{
    try {
        auto it = m_mapPluginItem.find(strFuncCode);
        if (it == m_mapPluginItem.end()) return 1;
        CPluginItem* item = it->second;
        if (item->OnHostCommand(118, 0, 0, 0, 0) != 0) return 0;
        // The handle is taken out first, because the item must not be touched once its window has
        // been destroyed.
        const HWND h = item->m_hPluginWnd;
        if (::IsWindow(h) && !::DestroyWindow(h)) return 0;
        // The plug-in deleted the item with its window.
        m_mapPluginItem.erase(strFuncCode);
        return 1;
    } catch (...) {
        CSuperLog::WriteLog(L"FreePluginItem() ERROR!");
        return 0;
    }
}

// Tears down in a fixed order: tabs, then item windows, then libraries. The windows' code lives in
// the libraries, so freeing those first would leave windows whose procedures are no longer in
// memory. Unlike FreePluginItem, no item is asked with command 118 and none can refuse.
void CVelMainDlg::FreeAllPluginItem()
{
    try {
        // Copy first: a destroyed window's plug-in may call back into the host.
        if (m_tabCtrl.IsWindow()) m_tabCtrl.RemovePluginTabs();
        std::vector<HWND> windows;
        for (auto& [code, item] : m_mapPluginItem) windows.push_back(item->m_hPluginWnd);
        // Emptied before the first window goes, so a call back into the host finds no entry
        // instead of an item already deleted. The IsWindow test below passes over windows that
        // vanished along with an earlier one.
        m_mapPluginItem.clear();
        for (HWND h : windows)
            if (::IsWindow(h)) ::DestroyWindow(h);
        for (auto& [file, h] : m_mapPluginDll) ::FreeLibrary(h);
        m_mapPluginDll.clear();
    } catch (...) {
        CSuperLog::WriteLog(L"FreeAllPluginItem() ERROR!");
    }
}

// Asks the database, where MayOpenFunction uses the flags in the loaded function list. An
// administrator passes without a query, and so does a function whose privilege code is empty.
bool CVelMainDlg::HoldsFunctionRight(const CString& strFuncCode) const
{
    CString user;
    int admin = 0;
    CUtil::GetCurUser(user, admin);
    if (admin) return true;
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString code = db->ScalarBound(L"SELECT PrivCode FROM S_Func WHERE FuncCode=?", {strFuncCode});
    return code.IsEmpty() || db->CheckPrivilege(code) != FALSE;
}

// A code missing from the list counts as allowed; a listed one is refused only if it needs a
// privilege and is not enabled.
bool CVelMainDlg::MayOpenFunction(const CString& strFuncCode) const
{
    for (const FUNCINFO* f : m_funcList)
        if (f->FuncCode == strFuncCode) return !f->IsPrivCode || f->IsEnable;
    return true;
}

CString CVelMainDlg::CustomerCardCode(const CString& strFuncCode)
{
    if (strFuncCode != L"FKHGLXZ01") return strFuncCode;
    // A shop that has switched on its service pages keeps its customers on
    // the service shop's card, whichever window opens one.
    try {
        // One of the four functions with a style above 0 is enough. The cast makes the comparison
        // numeric even where the style is stored as text.
        const int on = CDBAdapter::GetInstance()->ExecForScalarInt(
            L"SELECT COUNT(1) FROM S_Func WHERE FuncCode IN('FFWXM','FFWJL','FHFJL','FKKJL') AND "
            L"CAST(FuncStyle AS INTEGER)>0");
        if (on > 0) return L"FKHGLXZ02";
    } catch (CppSQLite3Exception&) {
    }
    // Also reached when the query throws: the error is swallowed and the ordinary card opens.
    return strFuncCode;
}

// Mode 1 opens or activates the page; any other mode stops after the checks and returns TRUE if
// they passed. Each FALSE comes with a message to the user, so callers need not add their own.
BOOL CVelMainDlg::OpenFunction(CString strFuncCode, int nOpenMode)
{
    CWaitCursorScope wait;
    CString caption;
    try {
        // Codes are replaced before any lookup, so rights, library and tab all belong to the final
        // code. A request for FHPLB02 therefore lands on the FHPLB01 tab.
        if (strFuncCode == L"FHPLB02") strFuncCode = L"FHPLB01";
        strFuncCode = CustomerCardCode(strFuncCode);
        if (strFuncCode == L"FKHGL01" || strFuncCode == L"FGYSGL01" || strFuncCode == L"FZHZJ01" ||
            strFuncCode == L"mob" || strFuncCode == L"FKCGL01")
            StartThread(1016);

        // Stays null for a code the list lacks. The rights and status checks are then skipped,
        // caption and file stay empty, and only a built-in page can answer.
        const FUNCINFO* func = nullptr;
        for (const FUNCINFO* f : m_funcList)
            if (f->FuncCode == strFuncCode) {
                func = f;
                break;
            }
        CString file;
        if (func) {
            // Every way in (module button, tile, 更多, a plug-in's command,
            // a report link) comes through here.
            if (func->IsPrivCode && !func->IsEnable) {
                ShowTip(L"您没有权限，请联系管理员！");
                return FALSE;
            }
            if (func->Status == 0) {
                CString tip;
                tip.Format(L"[%s]功能正在开发中...", func->FuncName.GetString());
                ShowTip(tip);
                return FALSE;
            }
            caption = func->FuncName;
            file = func->AppDllPath;
            if (func->PrivCode.IsEmpty() && strFuncCode == L"FYYCS01" && m_bBusy) {
                ShowTip(L"正在更新应用超市，请稍候再试。");
                return FALSE;
            }
        }
        if (!file.IsEmpty() && !ModuleFileExists(m_strAppPath + L"\\" + file)) {
            vel::client::ShowBox(this, L"调用的插件不存在或者没有安装！", 48, 0);
            return FALSE;
        }
        if (nOpenMode != 1) return TRUE;

        if (!file.IsEmpty()) {
            // A page that is already open is not loaded again; it is only brought forward by
            // ActivateCode below.
            if (!m_tabCtrl.GetTabPage(strFuncCode)) {
                CWnd* page = LoadPluginItem(strFuncCode, static_cast<CPluginMain*>(this));
                m_tabCtrl.AddTab(caption, caption, strFuncCode, page, CString(), 1);
            }
        } else {
            auto& pages = BuiltinPages();
            auto maker = pages.find(strFuncCode);
            if (maker == pages.end() && !m_tabCtrl.GetTabPage(strFuncCode)) {
                // A function of the program itself whose window is not here
                // yet, or a code the function list lacks, says so instead of
                // doing nothing.
                CString tip;
                tip.Format(L"[%s]功能正在开发中...", func ? func->FuncName.GetString() : strFuncCode.GetString());
                ShowTip(tip);
                return FALSE;
            }
            if (maker != pages.end() && !m_tabCtrl.GetTabPage(strFuncCode)) {
                if (strFuncCode == L"FXTSZ01" && caption.IsEmpty()) caption = L"系统设置";
                // The maker hands over a new page. If AddTab does not take it, it still belongs to
                // this function, so the window is destroyed while its object exists and the object
                // is deleted after that.
                if (CWnd* page = maker->second(this)) {
                    if (!m_tabCtrl.AddTab(caption, caption, strFuncCode, page, CString(), 0)) {
                        if (page->IsWindow()) page->DestroyWindow();
                        delete page;
                    }
                }
            }
        }
        // Runs for a settings page that was already open too, so asking again can switch the
        // entry. The general caption 系统设置 selects 公司信息; any other caption is passed on as the
        // entry's name.
        if (strFuncCode == L"FXTSZ01" && SettingsPageSelector())
            if (CWnd* page = m_tabCtrl.GetTabPage(strFuncCode))
                SettingsPageSelector()(page, caption == L"系统设置" ? CString(L"公司信息") : caption);
        m_tabCtrl.InvalidateRect(nullptr, FALSE);
        // By its code: two functions may share a name (or have none here).
        m_tabCtrl.ActivateCode(strFuncCode);
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        CString msg;
        msg.Format(L"数据库异常：%s", e.errorMessage());
        CSuperLog::WriteLog(msg);
        vel::client::ShowBox(this, msg, 96, 0);
    } catch (...) {
        CString msg;
        msg.Format(L"%s窗体加载失败", caption.GetString());
        vel::client::ShowBox(this, msg, 96, 0);
    }
    return FALSE;
}

// The way from a plug-in back into the host: a command opens functions, goes on to other items or
// becomes a window message. The result is 0 on every path, so a plug-in cannot tell from it
// whether anything was done.
int CVelMainDlg::OnPluginCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    // A code with no loaded item is passed over silently; forwarding never loads a plug-in.
    auto forward = [&](const CString& code, int cmd, INT_PTR a, INT_PTR b, INT_PTR c, INT_PTR d) {
        auto it = m_mapPluginItem.find(code);
        if (it != m_mapPluginItem.end()) it->second->OnHostCommand(cmd, a, b, c, d);
    };
    // Walks a copy: an item may open or close others while it is told.
    auto forwardAll = [&](int cmd, INT_PTR a, INT_PTR b, INT_PTR c, INT_PTR d, const CString* from) {
        // Only codes are copied, and forward looks each one up again. An item closed during the
        // walk is thus skipped rather than used after deletion, and one opened meanwhile is not
        // told.
        std::vector<CString> codes;
        for (auto it = from ? m_mapPluginItem.lower_bound(*from) : m_mapPluginItem.begin(); it != m_mapPluginItem.end(); ++it)
            codes.push_back(it->first);
        for (const CString& code : codes) forward(code, cmd, a, b, c, d);
    };
    switch (nCmd) {
    case 100: {
        const CString code(Text(p1));
        if (code == L"callTrack") SendMessage(WM_VEL_OPENFUNCMSG, 104, 0);
        else if (code == L"mob") SendMessage(WM_VEL_OPENFUNCMSG, 199, 0);
        else if (code == L"FFEIDLB") SendMessage(WM_VEL_OPENFUNCMSG, 505, 0);
        else OpenFunction(code, 1);
        break;
    }
    case 101:
    case 122: {
        // Mapped here as well as in OpenFunction, because the item is registered under the mapped
        // code. If FKHGLXZ01 becomes FKHGLXZ02, forwarding to the first would miss the window just
        // opened. The item also receives the mapped code in place of p1.
        const CString code = CustomerCardCode(Text(p1));
        if (OpenFunction(code, 1)) forward(code, nCmd, reinterpret_cast<INT_PTR>(code.GetString()), p2, p3, p4);
        break;
    }
    case 105:
        if (!p1) {
            forwardAll(105, 0, p2, p3, p4, nullptr);
        } else {
            const CString code(Text(p1));
            if (m_mapPluginItem.count(code)) forwardAll(105, p1, p2, p3, p4, &code);
        }
        break;
    case 106:
        if (p1) AddEventLog(Text(p1));
        break;
    case 107: {
        CString text;
        // p2 packs two signed 16-bit numbers, and the cast through short keeps their sign. With p2
        // = 0x0064FFF6 the low half gives -10 and the high half 100, so the text ends in
        // "|-10|100".
        text.Format(L"%s|%d|%d", Text(p1), static_cast<int>(static_cast<short>(p2 & 0xFFFF)),
                    static_cast<int>(static_cast<short>((p2 >> 16) & 0xFFFF)));
        // SendMessage returns only after the handler is done, so the pointer into the local text
        // stays valid throughout.
        SendMessage(WM_VEL_OPENFUNCMSG, 105, reinterpret_cast<LPARAM>(text.GetString()));
        break;
    }
    case 108: {
        const CString text(Text(p1));
        SendMessage(WM_VEL_OPENFUNCMSG, 106, reinterpret_cast<LPARAM>(text.GetString()));
        break;
    }
    case 110:
        // p1 is used up as the target's code, so p3 moves into the first place.
        if (p1) forward(Text(p1), 110, p3, p2, p3, p4);
        break;
    case 111:
        SendMessage(WM_VEL_OPENFUNCMSG, CString(Text(p1)) == L"callTrack" ? 104 : 107, static_cast<LPARAM>(p1));
        break;
    case 112: {
        const CString code(Text(p1));
        // The report centre itself is open to all; the report asked for is not.
        if (!MayOpenFunction(code)) {
            ShowTip(L"您没有权限，请联系管理员！");
            return 0;
        }
        // OpenFunction below checks the report centre only, so the status of the report itself has
        // to be checked here.
        for (const FUNCINFO* f : m_funcList)
            if (f->FuncCode == code && f->Status == 0) {
                CString tip;
                tip.Format(L"[%s]功能正在开发中...", f->FuncName.GetString());
                ShowTip(tip);
                return 0;
            }
        if (OpenFunction(L"FRPTCENTER", 1)) forward(L"FRPTCENTER", 112, p1, p2, p3, p4);
        break;
    }
    case 113: SendMessage(WM_VEL_OPENFUNCMSG, 108, static_cast<LPARAM>(p1)); break;
    case 114: SendMessage(WM_VEL_PRINT, p2 ? static_cast<WPARAM>(p2) : 1, static_cast<LPARAM>(p1)); break;
    case 115: SendMessage(WM_VEL_OPENFUNCMSG, 110, static_cast<LPARAM>(p1)); break;
    case 117:
    case 119:
    case 120: forwardAll(nCmd, p1, p2, p3, p4, nullptr); break;
    case 121:
        if (p1 == 0) forwardAll(121, 0, p2, p3, p4, nullptr);
        else if (p1 == 40 || p1 == 41) forward(L"FHPLB01", 121, p3, p2, p3, p4);
        break;
    case 124: m_tabCtrl.SetTabText(Text(p1), Text(p2)); break;
    case 123: SendMessage(WM_VEL_PRINTDESIGN, p2 ? static_cast<WPARAM>(p2) : 1, static_cast<LPARAM>(p1)); break;
    default: break;
    }
    return 0;
}

// Offers the message to the library behind the page shown; nonzero means it was used up. The
// export is optional: built-in pages and libraries without it give 0, and the main window goes on
// with its own handling.
int CVelMainDlg::PluginPreTranslateMessage(MSG* pMsg)
{
    MAINTABITEM* page = m_tabCtrl.IsWindow() ? m_tabCtrl.GetShownItem() : nullptr;
    if (!page || !page->bPlugin) return 0;
    const CString file = GetPluginFileByCode(page->strFuncCode);
    if (file.IsEmpty()) return 0;
    HMODULE h = LoadPluginDll(file);
    if (!h) return 0;
    auto fn = reinterpret_cast<PFN_DLLPRETRANSLATEMESSAGE>(::GetProcAddress(h, "DllPreTranslateMessage"));
    if (!fn) return 0;
    // A plug-in walks the message's window and its parents, which reaches this
    // window again: the page has had its turn by then.
    static bool inPlugin = false;
    if (inPlugin) return 0;
    inPlugin = true;
    const int used = fn(pMsg);
    inPlugin = false;
    return used;
}

// The plug-in page comes first, so it can use Escape, Enter or F1 for itself before the main
// window's rules apply.
BOOL CVelMainDlg::PreTranslateMessage(MSG* pMsg)
{
    if (PluginPreTranslateMessage(pMsg)) return TRUE;
    if (pMsg->message == WM_KEYDOWN) {
        // Swallowed, since the dialog's default handling would treat Escape as Cancel and close
        // the main window.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        // FALSE lets the key go on to the focused control while skipping CDialog's handling, which
        // would turn Enter into the default button.
        if (pMsg->wParam == VK_RETURN) return FALSE;
        if (pMsg->wParam == VK_F1) {
            ShowFuncHelp();
            return TRUE;
        }
    }
    // The handle test limits this to the main window's own system commands; those of child windows
    // take the default way.
    if (pMsg->message == WM_SYSCOMMAND && pMsg->hwnd == m_hWnd) {
        switch (pMsg->wParam) {
        case SC_MINIMIZE: ShowWindow(SW_SHOWMINIMIZED); return TRUE;
        case SC_MAXIMIZE: ToggleMaximize(); return TRUE;
        case SC_RESTORE: {
            SetTimer(4, 120, nullptr);
            ShowWindow(SW_RESTORE);
            Invalidate(FALSE);
            if (MAINTABITEM* p = m_tabCtrl.GetShownItem(); p && p->pWnd && p->pWnd->IsWindow()) p->pWnd->SetFocus();
            return TRUE;
        }
        default: break;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Moves the focus into the page now in front and updates the marked module button to match.
LRESULT CVelMainDlg::OnTabPageShown(WPARAM wParam, LPARAM)
{
    auto* item = reinterpret_cast<MAINTABITEM*>(wParam);
    if (!item) return 0;
    if (item->pWnd && item->pWnd->IsWindow()) item->pWnd->SetFocus();
    MarkModuleOf(item->strFuncCode);
    return 1;
}

// The module button of the page shown is the one marked: the module itself,
// or the module whose plug-in the page belongs to; none for the program's own
// pages (settings, help).
void CVelMainDlg::MarkModuleOf(const CString& strFuncCode)
{
    CString app;
    for (const FUNCINFO* f : m_funcList)
        if (f->FuncCode == strFuncCode) {
            app = f->AppDllCode;
            break;
        }
    // An exact match on the function code wins. Otherwise the first button with the same
    // AppDllCode is taken, so a page that has no button of its own marks its module's.
    MODULEBTN* mark = nullptr;
    for (MODULEBTN* b : m_moduleBtns)
        if (b->FuncCode == strFuncCode) mark = b;
    if (!mark && !app.IsEmpty())
        for (MODULEBTN* b : m_moduleBtns)
            if (b->AppDllCode == app) {
                mark = b;
                break;
            }
    // All buttons are set, not just the new one, which clears the former mark. With no match, mark
    // is null and every button ends up unchecked.
    for (MODULEBTN* b : m_moduleBtns)
        if (b->pBtn && b->pBtn->IsWindow()) b->pBtn->SetCheck(b == mark ? BST_CHECKED : BST_UNCHECKED);
}

// Returns 1 when the page is gone and 0 when it stays, for instance because a plug-in refused in
// FreePluginItem.
LRESULT CVelMainDlg::OnTabPageClose(WPARAM wParam, LPARAM)
{
    auto* item = reinterpret_cast<MAINTABITEM*>(wParam);
    if (!item) return 0;
    // The window has already gone, so there is nobody to ask and nothing to destroy; only a
    // plug-in's map entry is left to drop.
    if (!item->pWnd || !item->pWnd->IsWindow()) {
        if (item->bPlugin) m_mapPluginItem.erase(item->strFuncCode);
        return 1;
    }
    if (item->bPlugin) {
        if (!FreePluginItem(item->strFuncCode)) return 0;
        // The plug-in side disposed of its own window, so the pointer is only cleared, not
        // deleted.
        item->pWnd = nullptr;
        return 1;
    }
    if (!item->pWnd->DestroyWindow()) return 0;
    // Built-in pages come from a maker in BuiltinPages and belong to the host, so the object is
    // deleted here once its window is destroyed.
    delete item->pWnd;
    item->pWnd = nullptr;
    return 1;
}

LRESULT CVelMainDlg::OnTabPageFocus(WPARAM wParam, LPARAM)
{
    auto* item = reinterpret_cast<MAINTABITEM*>(wParam);
    if (item && item->pWnd && item->pWnd->IsWindow()) item->pWnd->SetFocus();
    return 0;
}
