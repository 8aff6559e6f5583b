// The program folder of a benchmark run: the folder given on the command
// line, else a new temporary one, removed when the program ends; any
// VelDB.db left there is removed so each run starts from a new database.
#pragma once

#include "BenchQuick.h"
#include "afx.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace vel::bench {

// A shop is half a gigabyte: the temporary folders runs left behind filled
// the disk in an afternoon. Only the process that made the folder removes it
// (a forked child that exits leaves it to its parent).
inline void RemoveAtExit(const std::string& folder)
{
    static std::string made;
    static pid_t maker = 0;
    if (!made.empty()) return;
    made = folder;
    maker = ::getpid();
    std::atexit([] {
        std::error_code ec;
        if (::getpid() == maker) std::filesystem::remove_all(made, ec);
    });
}

// The folder is the first argument that is not an option ("--quick").
// Empty when no temporary folder could be made.
inline std::string PrepareProgramFolder(int argc, char** argv, const char* tag)
{
    namespace fs = std::filesystem;
    std::string folder;
    for (int i = 1; i < argc && folder.empty(); ++i)
        if (std::string(argv[i]).rfind("--", 0) != 0) folder = argv[i];
    if (!folder.empty()) {
        fs::create_directories(folder);
    } else {
        std::string tmpl = (fs::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) return std::string();
        folder = tmpl;
        RemoveAtExit(folder);
    }
    vel::SetProgramFolder(CString(folder));
    // With its log: a log left beside a new file would be played into it.
    for (const char* name : {"VelDB.db", "VelDB.db-wal", "VelDB.db-shm"}) fs::remove(fs::path(folder) / name);
    return folder;
}

} // namespace vel::bench
