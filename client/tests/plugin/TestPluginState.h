// What the host tests' plug-in records; the test owns it and hands its
// address to the plug-in through the process-wide value store
// ("TESTPLUGINSTATE", the address in hexadecimal).
#pragma once

#include <string>
#include <vector>

struct TestPluginCommand {
    std::wstring code; // the item that got it
    int cmd = 0;
    long long p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    std::wstring text1; // p1 as a text, for commands that pass one
    std::wstring text3; // p3 as a text, for command 101 to the card pages
};

struct TestPluginState {
    std::vector<TestPluginCommand> commands;
    std::vector<std::wstring> created;
    std::vector<std::wstring> destroyed;
    std::vector<unsigned> keys; // keys it consumed
    int refuse118 = 0;          // answer to 118
    int consumeKey = 0;         // the virtual key it takes for itself
    int unloads = 0;
};
