// The main window's help command: the help overlay of the page on the
// current tab, and the reset of a page's "already seen" mark.
#include "VelMainDlg.h"

#include "HttpHelper.h"
#include "ShellUi.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelMainHelpDlg.h"

namespace {

// The deployment's address.
const wchar_t kVelMainDlgHelpMakerSite[] = L"https://www.brenmora.example";

// The help page of a settings entry; other entries keep the tab's caption.
CString SettingsHelpPage(const CString& entry, const CString& caption)
{
    static const struct {
        const wchar_t* code;
        const wchar_t* page;
    } pages[] = {{L"YHZX", L"公司信息"},   {L"YHZX01", L"公司信息"}, {L"SYSPARAM", L"系统参数"}, {L"SJGL01", L"数据备份恢复"},
                 {L"SJGL02", L"移动报表"}, {L"YQM", L"邀请码"},      {L"QKSJ", L"清空数据"}};
    for (const auto& p : pages)
        if (entry == p.code) return p.page;
    return caption;
}

} // namespace

std::function<CString(CWnd*)>& SettingsSelectedEntry()
{
    static std::function<CString(CWnd*)> fn;
    return fn;
}

void CVelMainDlg::ShowFuncHelp()
{
    if (m_bInHelp) return;
    m_bInHelp = 1;
    MAINTABITEM* tab = m_tabCtrl.IsWindow() ? m_tabCtrl.GetShownItem() : nullptr;
    if (!tab) {
        m_bInHelp = 0;
        return;
    }
    CString page = tab->strCaption;
    CString key = tab->strFuncCode;
    if (key == L"FRPTCENTER") {
        // The report centre tells which report it shows through its item's caption.
        if (auto it = m_mapPluginItem.find(key); it != m_mapPluginItem.end() && it->second && !it->second->m_strCaption.IsEmpty()) {
            key = it->second->m_strCaption;
            for (const FUNCINFO* f : m_funcList)
                if (f->FuncCode == key) {
                    page = f->FuncName;
                    break;
                }
        }
    } else if (key == L"FXTSZ01") {
        if (CWnd* settings = m_tabCtrl.GetTabPage(key); settings && settings->IsWindow() && SettingsSelectedEntry())
            page = SettingsHelpPage(SettingsSelectedEntry()(settings), page);
    }
    CString folder;
    folder.Format(L"%s\\images\\helpWnd\\%s", m_strAppPath.GetString(), page.GetString());
    if (CUtil::DirIsExist(folder)) {
        CRect rc;
        GetWindowRect(&rc);
        rc.top += 30;
        CVelMainHelpDlg help(page, L"", nullptr, rc.left, rc.top, rc.right, rc.bottom);
        if (help.DoModal() == IDOK) CUtil::SetVelClientINIVal(L"HELPWNDCONFIG", key, L"1");
    } else if (const int done = HelpDownloadProgress(); done >= 0) {
        // The pictures are on their way: say how far rather than send the
        // user to the web site.
        CString text;
        text.Format(L"帮助文件正在下载（已完成%d%%），请稍后再查看。", done);
        vel::client::ShowToolTip(this, text);
    } else {
        CVelMainBLL::SetAppFlag(L"help", L"Installed", 0);
        CHttpHelper::OpenUrl(CString(kVelMainDlgHelpMakerSite) + L"/support/index.html");
    }
    m_bInHelp = 0;
}

LRESULT CVelMainDlg::ResetFuncHelp(WPARAM, LPARAM)
{
    MAINTABITEM* tab = m_tabCtrl.IsWindow() ? m_tabCtrl.GetShownItem() : nullptr;
    if (!tab) return 0;
    CUtil::SetVelClientINIVal(L"HELPWNDCONFIG", tab->strFuncCode, L"0");
    return 1;
}
