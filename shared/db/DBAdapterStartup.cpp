// CDBAdapter: table creation and the start-up of the database.
#include "DBAdapter.h"

#include "DBAdapterLog.h"
#include "DBSchema.h"
#include "Util.h"

#include <cwchar>

// StartUpDatabase calls this up to three times in one start, so the creation and seeding must bear
// running over a database that already has its tables.
void CDBAdapter::InitDBTables()
{
    auto hold = Lock();
    vel::db::SchemaOptions options;
    options.industry = CUtil::GetMemoryValue(L"_VELSOFTVER");
    options.execDML = [this](const CString& sql) { return ExecDML(sql); };
    // A new identity goes to the INI file and to shared memory together, as in
    // RenewDatabaseIdentity.
    options.onNewIdentity = [](const CString& strID) {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", strID);
        CUtil::CreateMemoryMapping(L"CLTDBVER", strID);
    };
    vel::db::CreateTablesAndSeeds(m_db, options);
}

// The order matters: tables exist before settings are read, and plugin scripts run before the
// version check. Database errors inside the try are logged and give FALSE; OpenDB stands outside
// it.
BOOL CDBAdapter::StartUpDatabase(const CDBStartupHooks& hooks)
{
    OpenDB(vel::GetProgramFolder() + L"/VelDB.db");
    try {
        InitDBTables();

        CString strID = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0");
        if (strID.IsEmpty()) strID = NewDatabaseIdentity();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", strID);
        CUtil::CreateMemoryMapping(L"CLTDBVER", strID);

        if (hooks.recreatePrintDB) hooks.recreatePrintDB();
        RegisterPluginDB();

        // A database without a stored version counts as version 1.
        const int nVer = static_cast<int>(std::wcstol(GetSysSetting(L"APPDBCURVER", L"1").GetString(), nullptr, 10));
        if (nVer < kRequiredDBVersion) {
            // The steps meant for after the upgrade only make sense once it
            // has been applied.
            if (UpgradeDBVersion(kRequiredDBVersion, 0)) UpgradeDBVersion(kRequiredDBVersion, 1, nVer);
            // Runs whether or not the upgrade was applied.
            InitDBTables();
        }
        if (hooks.runRepairs) hooks.runRepairs();
        InitDBTables();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        vel::db::WriteDBLog(CString(L"StartUpDatabase ERROR ：") + e.errorMessage());
        return FALSE;
    }
}
