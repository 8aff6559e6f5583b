// A host for the customer plug-in's tests: a recording CPluginMain with a
// content window, and a main window that records the messages the plug-in
// sends or posts to it (4190, 5030, 5031, 5032, 5035, 5037, and 5033 with 1017). Usable for any plug-in library.
#pragma once

#include "AfxWin.h"
#include "PluginMain.h"

#include <functional>
#include <string>
#include <vector>

namespace vel::testing {

struct HostCommand {
    int cmd = 0;
    std::vector<std::wstring> texts; // the parameters read as texts (empty when null)
    INT_PTR p2 = 0;
    INT_PTR p3 = 0;
};

class CRecordingPluginMain : public CPluginMain {
public:
    // Which parameters of a command are texts.
    int OnPluginCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override
    {
        HostCommand c;
        c.cmd = nCmd;
        c.p2 = p2;
        c.p3 = p3;
        const INT_PTR params[] = {p1, p2, p3, p4};
        for (int i = 0; i < 4; ++i) {
            const INT_PTR p = params[i];
            // 122 carries a number in its second and third places.
            const bool number = nCmd == 122 && (i == 1 || i == 2);
            const bool text = p && !number && (i == 0 || nCmd == 101 || nCmd == 122);
            c.texts.push_back(text ? std::wstring(reinterpret_cast<const wchar_t*>(p)) : std::wstring());
        }
        commands.push_back(c);
        return 0;
    }
    // The commands of one number.
    std::vector<HostCommand> Of(int nCmd) const
    {
        std::vector<HostCommand> out;
        for (const HostCommand& c : commands)
            if (c.cmd == nCmd) out.push_back(c);
        return out;
    }
    std::vector<HostCommand> commands;
};

struct MainMessage {
    UINT message;
    WPARAM wParam;
    std::wstring text; // lParam read as a text when the message carries one
    LPARAM lParam;
};

class CRecordingMainWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 5030 || message == 5031 || message == 5035 || message == 5032 || message == 5037 || message == 4190 ||
            (message == 5033 && lParam == 1017)) {
            const bool text = (message == 5031 && wParam == 1) || (message == 5030 && wParam == 110) ||
                              (message == 5035 && wParam == 7) || (message == 5032 && wParam == 1);
            messages.push_back({message, wParam, text && lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"", lParam});
            if (onMessage) onMessage(message, wParam);
            return 0;
        }
        if (message == 5033) {
            // The upload notice a commit with packets posts; kept apart, as a
            // window's own messages are what most tests count.
            notices.push_back({message, wParam, L"", lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<MainMessage> messages;
    std::vector<MainMessage> notices;
    std::function<void(UINT, WPARAM)> onMessage;
};

} // namespace vel::testing
