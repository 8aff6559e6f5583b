// Brings VelDB.db in the folder given as the only argument up to date: every
// missing table, column, view and catalogue row is added, in one transaction.
#include <cstdio>
#include <filesystem>

#include "CppSQLite3U.h"
#include "DBSchema.h"
#include "Util.h"
#include "afx.h"

int main(int argc, char** argv)
{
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
    std::filesystem::path file = folder / "VelDB.db";
    try {
        CppSQLite3DB db;
        db.open(CString(file.string()));
        vel::db::SchemaOptions options;
        // A new database gets its identity in VelClient.ini beside it, where
        // the programs of that folder read it.
        const CString ini(std::filesystem::path(folder / "VelClient.ini").string());
        options.onNewIdentity = [&](const CString& identity) {
            WritePrivateProfileString(L"SYSCONFIG", L"CLTDBVER", identity, ini);
            CUtil::CreateMemoryMapping(L"CLTDBVER", identity);
        };
        vel::db::SchemaReport report = vel::db::CreateTablesAndSeeds(db, options);
        std::printf("%s: %zu tables and %zu views created, %zu columns and %d seed rows added\n",
                    file.string().c_str(), report.tablesCreated.size(), report.viewsCreated.size(),
                    report.columnsAdded.size(), report.seedRowsAdded);
        if (!report.newIdentity.IsEmpty())
            std::printf("new database identity %s\n", report.newIdentity.ToUtf8().c_str());
        db.close();
    } catch (const CppSQLite3Exception& e) {
        std::fprintf(stderr, "VelDBInit: %s: %s\n", file.string().c_str(), CString(e.errorMessage()).ToUtf8().c_str());
        return 1;
    }
    return 0;
}
