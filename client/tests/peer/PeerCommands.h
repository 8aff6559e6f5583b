// The command line of a peer program the tests run as a second shop:
// "<folder> <command> [args] [+ <command> [args]]...".
#pragma once

#include "ProgramFolder.h"
#include "afx.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vel::peer {

using Command = std::vector<std::string>;

// The commands, split at "+", with the folder made and set as the program's;
// nothing (the caller shows its usage) when there is no command or one is
// empty.
inline std::optional<std::vector<Command>> ReadCommands(int argc, char** argv)
{
    if (argc < 3) return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    vel::SetProgramFolder(CString(argv[1]));
    std::vector<Command> commands(1);
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "+") commands.emplace_back();
        else commands.back().push_back(argv[i]);
    }
    for (const auto& c : commands)
        if (c.empty()) return std::nullopt;
    return commands;
}

} // namespace vel::peer
