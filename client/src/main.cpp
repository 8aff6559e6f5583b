// VelClient: the main program. For now it opens the shop's database in the
// program folder and stops cleanly; the main window comes with the shell.
#include "afx.h"

#include <clocale>
#include <cstdio>
#include <sqlite3.h>

int main(int /*argc*/, char** /*argv*/)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    const CString dbPath = vel::GetProgramFolder() + L"/VelDB.db";
    sqlite3* db = nullptr;
    if (sqlite3_open(dbPath.ToUtf8().c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "VelClient: cannot open %s: %s\n", dbPath.ToUtf8().c_str(), db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return 1;
    }
    std::printf("VelClient: database %s opened\n", dbPath.ToUtf8().c_str());
    sqlite3_close(db);
    return 0;
}
