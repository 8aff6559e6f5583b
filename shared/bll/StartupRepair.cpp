// The one-time data repairs run at every start of the main program, and the
// small repairs that need no more than a statement or two.
#include "VelMainBLL.h"

#include "MainBLLSupport.h"
#include "RepairProgress.h"
#include "Util.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include <sqlite3.h>

using namespace vel::mainbll;

namespace {

// A repair's statements; a database error is logged and reported as failure.
BOOL RunStatements(std::initializer_list<const wchar_t*> statements)
{
    const wchar_t* current = L"";
    try {
        for (const wchar_t* sql : statements) {
            current = sql;
            Db().ExecDML(sql);
        }
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), current);
        return FALSE;
    }
}

bool IsDue(const CString& key)
{
    const CString value = CVelMainBLL::GetSysSetting(key);
    return value.IsEmpty() || value == L"0";
}

struct Repair {
    const wchar_t* key;
    std::function<BOOL()> run;
    const wchar_t* failLine; // nullptr: none
    // Runs outside any transaction of the runner (files, VACUUM, table creation).
    bool ownTransaction = false;
};

BOOL InitDefaultBillExtendSets()
{
    Savepoint sp(L"RepairBillExtend");
    for (const wchar_t* kind : {L"销售单", L"进货单", L"销售订单", L"采购订单"}) CVelMainBLL::InitBillExtendSet(kind);
    sp.Release();
    return TRUE;
}

// Recreates the product view and four tables with their current layout.
BOOL RecreateProductViewAndTables()
{
    Db().InitDBTables();
    {
        Savepoint sp(L"RepairV2520");
        for (const wchar_t* sql : {L"DROP VIEW IF EXISTS V_PRODLISTEX;", L"DROP TABLE IF EXISTS T_RptList;",
                                   L"DROP TABLE IF EXISTS T_SaleProfitData;", L"DROP TABLE IF EXISTS T_Privilege;",
                                   L"DROP TABLE IF EXISTS S_Func;"})
            Db().ExecDML(sql);
        CVelMainBLL::SaveSysSetting(L"PROSKU_V2520ERR", L"1");
        sp.Release();
    }
    Db().InitDBTables();
    return TRUE;
}

// The connection's temporary store on disk while it lives, in memory again
// after; unchanged inside a transaction, where it cannot change.
class TempStoreOnDisk {
public:
    TempStoreOnDisk() : m_changed(SetTempStore(L"PRAGMA temp_store = FILE;")) {}
    ~TempStoreOnDisk()
    {
        if (m_changed) SetTempStore(L"PRAGMA temp_store = MEMORY;");
    }
    TempStoreOnDisk(const TempStoreOnDisk&) = delete;
    TempStoreOnDisk& operator=(const TempStoreOnDisk&) = delete;

private:
    static bool SetTempStore(const wchar_t* sql)
    {
        try {
            if (sqlite3_get_autocommit(Db().m_db.getHandle()) == 0) return false;
            Db().ExecDML(sql);
            return true;
        } catch (CppSQLite3Exception& e) {
            LogSqlError(e.errorMessage(), sql);
            return false;
        }
    }
    bool m_changed;
};

std::vector<Repair> RepairList(bool bVersionOK)
{
    std::vector<Repair> list;
    if (bVersionOK) list.push_back({L"DZD2005001", &CVelMainBLL::RebuildReceiptHeads, nullptr});
    list.push_back({L"DZD210601", &CVelMainBLL::RepairStockLogDates, nullptr});
    list.push_back({L"ZJJHD220601", &CVelMainBLL::RepairEmptyItemIDs, nullptr});
    list.push_back({L"S_Func220701", &CVelMainBLL::DropFuncTable, nullptr});
    list.push_back({L"XSD_Copies_1", &CVelMainBLL::RepairCopies, nullptr});
    list.push_back({L"SYS_MOBDATASHOPNAME_BUG", &CVelMainBLL::RepairMobShopName, nullptr});
    list.push_back({L"SYS_PROJECT_BUG", &CVelMainBLL::RebuildProjectTable, nullptr});
    list.push_back({L"SYS_ACCOUNT_BUG", &CVelMainBLL::RebuildAccountTable, L"REPAIR ACCOUNT ERROR"});
    list.push_back({L"PRODTYPE_BUG", &CVelMainBLL::RepairProdTypeRemark, L"REPAIR PRODTYPE_BUG ERROR"});
    list.push_back({L"PRODTYPFLAG_BUG", &CVelMainBLL::RepairProdTypeFlags, nullptr});
    list.push_back({L"BILL_GUID_ADD", &CVelMainBLL::RepairBillFileKeys, L"REPAIR BILL_GUID_ADD ERROR"});
    list.push_back({L"EMP_NO_BUG2", &CVelMainBLL::RepairEmployeeNo, L"REPAIR EMP_NO_BUG2 ERROR"});
    list.push_back({L"BILL_EXTEND_SET", &InitDefaultBillExtendSets, nullptr});
    list.push_back({L"PRODIMG_UPDATE", &CVelMainBLL::RepairProdPictures, nullptr, true});
    list.push_back({L"PROSKU_UPDATE", &CVelMainBLL::RepairSKUVal, nullptr});
    list.push_back({L"PROSKU_V2520ERR", &RecreateProductViewAndTables, nullptr, true});
    list.push_back({L"BILL_BALAMOUNT", &CVelMainBLL::RepairBalanceLines, L"REPAIR BILL_BALAMOUNT ERROR"});
    list.push_back({L"BILL_BILLCLIENTCODE", &CVelMainBLL::RepairClientBillCodes, L"REPAIR BILL_BILLCLIENTCODE ERROR"});
    list.push_back({L"LOADPRODMONTH", &CVelMainBLL::ResetLoadProdMonth, L"REPAIR LOADPRODMONTH ERROR"});
    list.push_back({L"PRODSKU_ERR",
                    [] {
                        return RunStatements({L"UPDATE T_ProdItem SET SKUVal=SUBSTR(SKUVal,1,LENGTH(SKUVal)-1) WHERE "
                                              L"SUBSTR(SKUVal,LENGTH(SKUVal)-1,2)='}}';"});
                    },
                    L"REPAIR PRODSKU_ERR ERROR"});
    return list;
}

thread_local RepairProgressScope* t_repairProgress = nullptr;

// Follows the repairs for a wait window: the share of the due repairs done,
// and, while one runs, the same figure again now and then from the engine's
// progress callback so that the window is painted meanwhile.
class RepairsFollowed {
public:
    RepairsFollowed(std::function<void(int)> report, size_t due) : m_report(std::move(report)), m_due(due)
    {
        if (!m_report || m_due == 0 || ShopRows() < kRepairShownRows) m_report = nullptr;
        Send(0, true);
    }
    ~RepairsFollowed()
    {
        if (!m_report) return;
        sqlite3_progress_handler(Db().m_db.getHandle(), 0, nullptr, nullptr);
        try {
            Send(1000, true);
        } catch (...) {
            // The repairs are done: a window that could not be closed does not fail the start.
        }
    }
    RepairsFollowed(const RepairsFollowed&) = delete;
    RepairsFollowed& operator=(const RepairsFollowed&) = delete;

    // Before each repair: a table creation inside a repair may have taken
    // the engine's callback for its own progress.
    void Starting()
    {
        if (m_report) sqlite3_progress_handler(Db().m_db.getHandle(), kOpsPerTick, &RepairsFollowed::OnEngine, this);
    }
    void Done()
    {
        if (!m_report) return;
        if (m_done < m_due) ++m_done;
        Send(static_cast<int>(std::min<size_t>(999, m_done * 1000 / m_due)), true);
    }

private:
    static constexpr int kOpsPerTick = 1000;
    static constexpr auto kPaintEvery = std::chrono::milliseconds(40);

    // The lines a repair may have to read: the row id's largest value of each
    // table, found at once where counting reads every row.
    static long long ShopRows()
    {
        long long rows = 0;
        for (const wchar_t* table : {L"T_SaleList", L"T_PurchaseList", L"T_ProdStock", L"T_ProdItem"}) {
            try {
                CppSQLite3Query q = Db().m_db.execQuery((CString(L"SELECT MAX(_rowid_) FROM ") + table).GetString());
                if (!q.eof()) rows += std::max(q.getInt64Field(0, 0), 0LL);
            } catch (CppSQLite3Exception&) {
                // A table an older shop lacks holds nothing to repair.
            }
        }
        return rows;
    }
    void Send(int perMille, bool always)
    {
        if (!m_report) return;
        const auto now = std::chrono::steady_clock::now();
        if (!always && now - m_sentAt < kPaintEvery) return;
        m_sentAt = now;
        m_sent = perMille;
        m_report(perMille);
    }
    static int OnEngine(void* self)
    {
        try {
            auto* followed = static_cast<RepairsFollowed*>(self);
            followed->Send(followed->m_sent, false);
        } catch (...) {
            // A window that failed to paint is no reason to stop a repair.
        }
        return 0;
    }

    std::function<void(int)> m_report;
    size_t m_due;
    size_t m_done = 0;
    int m_sent = 0;
    std::chrono::steady_clock::time_point m_sentAt;
};

CVelMainBLL::RepairOutcome RunOne(const Repair& r)
{
    CVelMainBLL::RepairOutcome out;
    out.key = r.key;
    const ChangeMark before = ReadChangeMark();
    bool ok = false;
    bool changed = false;
    try {
        if (r.ownTransaction) {
            ok = r.run() != FALSE;
            const ChangeMark after = ReadChangeMark();
            changed = after.rows != before.rows || after.schema != before.schema;
            if (ok && IsDue(r.key)) CVelMainBLL::SaveSysSetting(r.key, L"1");
        } else {
            // The repair and its marker go together: a failed repair leaves
            // nothing half-done and stays due for the next start.
            Savepoint sp(L"StartupRepair");
            ok = r.run() != FALSE;
            if (ok) {
                const ChangeMark after = ReadChangeMark();
                changed = after.rows != before.rows || after.schema != before.schema;
                CVelMainBLL::SaveSysSetting(r.key, L"1");
                sp.Release();
            } else {
                sp.Rollback();
            }
        }
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), r.key);
        ok = false;
    }
    if (!ok) {
        if (r.failLine) Log(r.failLine);
        out.state = CVelMainBLL::RepairOutcome::Failed;
    } else {
        out.state = changed ? CVelMainBLL::RepairOutcome::Changed : CVelMainBLL::RepairOutcome::NothingToDo;
        Log(CString(L"REPAIR ") + r.key + (changed ? L" changed data" : L" found nothing to repair"));
    }
    return out;
}

} // namespace

namespace vel::mainbll {

RepairProgressScope::RepairProgressScope(std::function<void(int perMille)> report)
    : m_report(std::move(report)), m_outer(t_repairProgress)
{
    t_repairProgress = this;
}

RepairProgressScope::~RepairProgressScope() { t_repairProgress = m_outer; }

std::function<void(int perMille)> RepairProgressScope::Current()
{
    return t_repairProgress ? t_repairProgress->m_report : std::function<void(int)>();
}

} // namespace vel::mainbll

std::vector<CVelMainBLL::RepairOutcome> CVelMainBLL::RunDataRepairs()
{
    return RunDataRepairsFor(CUtil::GetMainVersion());
}

std::vector<CVelMainBLL::RepairOutcome> CVelMainBLL::RunDataRepairsFor(CString strProgramVersion)
{
    const int cmp = CUtil::IsNeedUpdate(strProgramVersion, L"2.0.0.5");
    // A repair's savepoint keeps the first image of every page it changes
    // for a rollback; with the temporary store in memory, a repair over the
    // sale lines kept hundreds of MB there. On disk for the repairs only.
    const TempStoreOnDisk onDisk;
    const std::vector<Repair> list = RepairList(cmp == 0 || cmp == 1);
    // A database an older version left unrepaired: the repairs read every
    // line of a big shop, for seconds, and the start must not look hung.
    const size_t due = static_cast<size_t>(std::count_if(list.begin(), list.end(), [](const Repair& r) { return IsDue(r.key); }));
    RepairsFollowed followed(RepairProgressScope::Current(), due);
    std::vector<RepairOutcome> outcomes;
    for (const Repair& r : list) {
        if (!IsDue(r.key)) {
            outcomes.push_back({r.key, RepairOutcome::Skipped});
            continue;
        }
        followed.Starting();
        outcomes.push_back(RunOne(r));
        followed.Done();
    }
    followed.Starting();
    RunPendingMaintenance();
    return outcomes;
}

BOOL CVelMainBLL::RepairEmptyItemIDs()
{
    return RunStatements({L"UPDATE T_PurchaseList SET ProdItemID='' WHERE ProdItemID='0' ",
                          L"UPDATE T_SaleList SET SaleItemID='' WHERE SaleItemID='0' "});
}

BOOL CVelMainBLL::DropFuncTable()
{
    try {
        if (!Db().m_db.tableExists(L"S_Func")) return FALSE;
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), L"S_Func");
        return FALSE;
    }
    return RunStatements({L"DROP TABLE S_Func; "});
}

BOOL CVelMainBLL::RepairCopies()
{
    return RunStatements({L"UPDATE T_Sale SET Copies=1 WHERE Copies IS NOT 1", L"UPDATE T_SaleList SET Copies=1 WHERE Copies IS NOT 1"});
}

BOOL CVelMainBLL::RepairMobShopName()
{
    if (!CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"").IsEmpty()) return TRUE;
    const CString strShop = Db().GetSysSetting(L"MOBDATASHOPNAME", L"");
    if (!strShop.IsEmpty()) CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", strShop);
    return TRUE;
}

BOOL CVelMainBLL::RepairProdTypeRemark()
{
    return RunStatements({L"UPDATE T_ProdType SET Remark=ProdTypeName WHERE Remark='' OR Remark is null; "});
}

BOOL CVelMainBLL::RepairEmployeeNo()
{
    CString current = L"select ID,UserName from T_User where IFNULL(EmployeeNo,'')=''";
    try {
        std::vector<CString> statements;
        {
            CppSQLite3Query q = Db().ExecQuery(current);
            for (; !q.eof(); q.nextRow()) {
                CString strNo = CUtil::GetFirstLetter(q.getStringField(L"UserName", L""));
                strNo.MakeUpper();
                CString sql;
                sql.Format(L"Update T_User set EmployeeNo ='%s' where IFNULL(EmployeeNo,'')='' and ID='%s'", Q(strNo),
                           Q(q.getStringField(L"ID", L"")));
                statements.push_back(sql);
            }
        }
        for (const CString& sql : statements) {
            current = sql;
            Db().ExecDML(sql);
        }
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), current);
        return FALSE;
    }
}

BOOL CVelMainBLL::ResetLoadProdMonth()
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LOADPRODMONTH", L"0");
    return TRUE;
}

void CVelMainBLL::RunPendingMaintenance()
{
    CString strRun = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"VELRUNSET", L"");
    strRun.Trim();
    if (!strRun.IsEmpty()) CUtil::SetVelClientINIVal(L"SYSCONFIG", L"VELRUNSET", L"");
    auto isStatement = [](CString text) {
        text.MakeLower();
        for (const wchar_t* word : {L"update", L"drop", L"insert", L"delete", L"column"})
            if (text.Find(word) >= 0) return true;
        return false;
    };
    if (strRun.GetLength() > 10 && isStatement(strRun)) {
        CStringArray parts;
        CUtil::splitString(strRun, '$', parts);
        for (int i = 0; i < parts.GetSize(); ++i) {
            CString sql = parts[i];
            sql.Trim();
            if (sql.IsEmpty() || !isStatement(sql)) continue;
            try {
                Db().ExecDML(sql);
            } catch (CppSQLite3Exception&) {
                // Logged by the adapter; the next statement still runs.
            }
        }
    }
    // A recalculation that failed changed nothing and stays requested.
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"_RECALSTOCK_", L"0") == L"TRUE" && RecalcAllProdStock())
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"_RECALSTOCK_", L"");
}
