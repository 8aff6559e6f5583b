// VelClient: the main program. The main window comes with the shell; until
// then it brings the shop's database in the program folder up to date (the
// start-up steps of the database) and stops cleanly.
#include "afx.h"
#include "DBAdapter.h"
#include "HeapPages.h"
#include "PrintDBAdapter.h"
#include "SuperLog.h"
#include "VelMainBLL.h"

#include <clocale>
#include <cstdio>

int main(int /*argc*/, char** argv)
{
    vel::UseHeapHugePages(argv);
    std::setlocale(LC_ALL, "C.UTF-8");
    const CString dbPath = vel::GetProgramFolder() + L"/VelDB.db";
    CDBAdapter* db = CDBAdapter::GetInstance();
    CDBStartupHooks hooks;
    hooks.runRepairs = [] { CVelMainBLL::RunDataRepairs(); };
    hooks.recreatePrintDB = [] { CPrintDBAdapter::RecreatePrintDB(vel::GetProgramFolder() + L"/PrintDB.db"); };
    const BOOL ok = db->StartUpDatabase(hooks);
    if (ok) std::printf("VelClient: database %s ready\n", dbPath.ToUtf8().c_str());
    else std::fprintf(stderr, "VelClient: database %s could not be brought up (see log1.txt)\n", dbPath.ToUtf8().c_str());
    if (CPrintDBAdapter* print = CPrintDBAdapter::GetInstance()) print->CloseDB();
    CPrintDBAdapter::DestroyInstance();
    CDBAdapter::DestroyInstance();
    CSuperLog::WriteLogToFile();
    return ok ? 0 : 1;
}
