#include "PluginTestHost.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace vel::testing {

BOOL CRecordingHostWnd::CreateHost(int cx, int cy)
{
    return CreateEx(0, nullptr, L"Brenmora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, cx, cy, nullptr, nullptr);
}

LRESULT CRecordingHostWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER) {
        HostMessage m{message, wParam, lParam, CString()};
        if (lParam && std::find(m_textMessages.begin(), m_textMessages.end(), message) != m_textMessages.end())
            m.text = reinterpret_cast<const wchar_t*>(lParam);
        m_messages.push_back(m);
        if (m_onMessage) m_onMessage(message, wParam, lParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

int CRecordingPluginMain::OnPluginCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    HostCommandRecord r{nCmd, CString(), CString(), CString(), CString()};
    r.p2 = p2;
    auto text = [](INT_PTR p) { return p ? CString(reinterpret_cast<const wchar_t*>(p)) : CString(); };
    if (std::find(m_textCommands.begin(), m_textCommands.end(), nCmd) != m_textCommands.end()) {
        r.text1 = text(p1);
        if (nCmd != 106 && nCmd != 107 && nCmd != 122) r.text2 = text(p2);
        if (nCmd == 122) r.kind = p3;
        // The transfer bill editor is opened with a kind number in third place.
        else if (nCmd == 101 && r.text1 == L"FDBDMX") r.text3.Format(L"%d", static_cast<int>(p3));
        else if (nCmd != 106 && nCmd != 107) r.text3 = text(p3);
        // The editor's fourth is its from-request flag.
        if (nCmd == 101 && r.text1 == L"FDBDMX") r.text4.Format(L"%d", static_cast<int>(p4));
        else if (nCmd == 101 || nCmd == 122) r.text4 = text(p4);
    }
    m_commands.push_back(r);
    return 0;
}

CLoadedPlugin::~CLoadedPlugin() { Unload(); }

bool CLoadedPlugin::Load(const std::string& relativePath)
{
    const char* bin = std::getenv("VEL_BIN_DIR");
    const std::string path = std::string(bin ? bin : ".") + "/" + relativePath;
    // A library whose code made thread-local objects stays loaded after
    // dlclose until the thread ends, with its state (the database it
    // opened in an earlier test's folder). A copy under a name of its own,
    // beside the original so that its run path still finds its neighbours,
    // loads afresh as the main program's one load does.
    static std::atomic<int> serial{0};
    const std::string copy = path + "." + std::to_string(::getpid()) + "." + std::to_string(++serial) + ".so";
    std::error_code ec;
    bool copied = std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec) && !ec;
    // A copy cut short (a full disk) is mapped past its end and faults in
    // the loader instead of failing: load the original then.
    if (copied) {
        std::error_code e1, e2;
        const auto want = std::filesystem::file_size(path, e1);
        copied = !e1 && std::filesystem::file_size(copy, e2) == want && !e2;
    }
    m_handle = ::dlopen(copied ? copy.c_str() : path.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::filesystem::remove(copy, ec);
    if (!m_handle) return false;
    m_load = reinterpret_cast<PFN_LOADPLUGINITEM>(::dlsym(m_handle, "LoadPluginItem"));
    m_pre = reinterpret_cast<PFN_DLLPRETRANSLATEMESSAGE>(::dlsym(m_handle, "DllPreTranslateMessage"));
    return true;
}

void CLoadedPlugin::Unload()
{
    if (m_handle) ::dlclose(m_handle);
    m_handle = nullptr;
    m_load = nullptr;
    m_pre = nullptr;
}

CPluginItem* CLoadedPlugin::LoadItem(CPluginMain* pMain, const wchar_t* szCode) const
{
    return m_load ? m_load(pMain, szCode) : nullptr;
}

int CLoadedPlugin::PreTranslate(MSG* pMsg) const { return m_pre ? m_pre(pMsg) : 0; }

} // namespace vel::testing
