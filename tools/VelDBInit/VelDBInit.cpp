// Runs the main program's start-up steps of the database on VelDB.db in the
// folder given as the only argument: open (creating the file when missing),
// create what is missing, the database identity in VelClient.ini, the
// registration and upgrade scripts, and the creation once more.
#include <cstdio>
#include <filesystem>

#include "DBAdapter.h"
#include "SuperLog.h"
#include "afx.h"

#include <clocale>

namespace {

int CountTables(CDBAdapter& db, const wchar_t* type)
{
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM sqlite_master WHERE type='%s' AND name NOT LIKE 'sqlite_%%'", type);
    return db.ExecForScalarInt(sql);
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    if (argc != 2) {
        std::fprintf(stderr, "usage: VelDBInit <program folder>\n");
        return 2;
    }
    std::filesystem::path folder(argv[1]);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "VelDBInit: %s is not a folder\n", argv[1]);
        return 2;
    }
    const std::string file = (folder / "VelDB.db").string();
    const bool existed = std::filesystem::exists(file, ec);
    vel::SetProgramFolder(CString(std::filesystem::absolute(folder, ec).string()));

    CDBAdapter* db = CDBAdapter::GetInstance();
    BOOL ok = db->StartUpDatabase();
    int tables = ok ? CountTables(*db, L"table") : 0;
    int views = ok ? CountTables(*db, L"view") : 0;
    db->CloseDB();
    CDBAdapter::DestroyInstance();
    CSuperLog::WriteLogToFile();
    if (!ok) {
        std::fprintf(stderr, "VelDBInit: %s: the database could not be brought up to date (see log1.txt)\n", file.c_str());
        return 1;
    }
    std::printf("%s: %s, %d tables and %d views\n", file.c_str(), existed ? "brought up to date" : "created", tables, views);
    return 0;
}
