// The program folder of a benchmark run: the folder given on the command
// line, else a new temporary one; any VelDB.db left there is removed so
// each run starts from a new database.
#pragma once

#include "afx.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vel::bench {

// Empty when no temporary folder could be made.
inline std::string PrepareProgramFolder(int argc, char** argv, const char* tag)
{
    namespace fs = std::filesystem;
    std::string folder;
    if (argc > 1) {
        folder = argv[1];
        fs::create_directories(folder);
    } else {
        std::string tmpl = (fs::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) return std::string();
        folder = tmpl;
    }
    vel::SetProgramFolder(CString(folder));
    // With its log: a log left beside a new file would be played into it.
    for (const char* name : {"VelDB.db", "VelDB.db-wal", "VelDB.db-shm"}) fs::remove(fs::path(folder) / name);
    return folder;
}

} // namespace vel::bench
