// VelClient: the main program. For now it opens the shop's database in the
// program folder and stops cleanly; the main window comes with the shell.
#include "afx.h"
#include "CppSQLite3U.h"

#include <clocale>
#include <cstdio>

int main(int /*argc*/, char** /*argv*/)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    const CString dbPath = vel::GetProgramFolder() + L"/VelDB.db";
    CppSQLite3DB db;
    try {
        db.open(dbPath);
        std::printf("VelClient: database %s opened\n", dbPath.ToUtf8().c_str());
        db.close();
    } catch (const CppSQLite3Exception& e) {
        std::fprintf(stderr, "VelClient: cannot open %s: %s\n", dbPath.ToUtf8().c_str(),
                     CString(e.errorMessage()).ToUtf8().c_str());
        return 1;
    }
    return 0;
}
