// A host for tests that load a plug-in library: a main window that records
// the messages sent to it and a CPluginMain that records the commands of the
// plug-in's pages, over the test's program folder.
#pragma once

#include "AfxWin.h"
#include "PluginItem.h"
#include "PluginMain.h"

#include <functional>
#include <string>
#include <vector>

namespace vel::testing {

struct HostMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    CString text; // lParam read as a text, when the message carries one
};

struct HostCommandRecord {
    int nCmd;
    // The pointer arguments read as texts, when given; 122 carries a number
    // in its third argument (kind) and no text there.
    CString text1, text2, text3, text4;
    INT_PTR kind = 0;
    INT_PTR p2 = 0; // the second argument as it came (a point, a flag)
};

// The main window: a top-level window that records what it is sent.
class CRecordingHostWnd : public CWnd {
public:
    BOOL CreateHost(int cx = 1200, int cy = 800);
    std::vector<HostMessage> m_messages;
    // Messages whose lParam is a text.
    std::vector<UINT> m_textMessages{5031, 5032};
    // Called for every recorded message (a test may answer them as the main
    // window does).
    std::function<void(UINT, WPARAM, LPARAM)> m_onMessage;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CRecordingPluginMain : public CPluginMain {
public:
    explicit CRecordingPluginMain(HWND hWnd) : CPluginMain(hWnd) {}
    int OnPluginCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;
    std::vector<HostCommandRecord> m_commands;
    // Commands whose arguments are texts (106 and 107: the first only, 107
    // has a point second; 101 and 122: the fourth too).
    std::vector<int> m_textCommands{100, 101, 106, 122, 124};
};

// A loaded plug-in library and its two exports.
class CLoadedPlugin {
public:
    CLoadedPlugin() = default;
    ~CLoadedPlugin();
    // Loads <bin folder>/<relative path> (VEL_BIN_DIR), e.g. "Plugin/Vel.Product/VelProduct.so".
    bool Load(const std::string& relativePath);
    void Unload();
    CPluginItem* LoadItem(CPluginMain* pMain, const wchar_t* szCode) const;
    int PreTranslate(MSG* pMsg) const;
    bool HasExports() const { return m_load && m_pre; }

private:
    void* m_handle = nullptr;
    PFN_LOADPLUGINITEM m_load = nullptr;
    PFN_DLLPRETRANSLATEMESSAGE m_pre = nullptr;
};

} // namespace vel::testing
