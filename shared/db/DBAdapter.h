// CDBAdapter: each process's one gateway to VelDB.db.
//
// The user-interface thread and the synchronisation worker share one instance
// and one connection. A recursive, timed lock keeps them apart: every statement
// runs under it, and while the connection is inside a transaction the thread
// that opened it keeps the lock until the transaction ends, so the other
// thread's statements wait instead of landing in someone else's transaction.
// Waiting for the lock, like waiting for another process's file lock, is
// bounded; running out of time raises CppSQLite3Exception (SQLITE_BUSY).
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vel::db {
class WalCheckpointer;
// The stock ledger's SQL functions, made on each connection the adapter opens:
// vel_stock_less(stock, count) is the stock a sale leaves (see the ledger).
void AddStockFunctions(sqlite3* db);
}

namespace Json {
class Value;
}

// What the start-up of the database calls of other parts of the program.
struct CDBStartupHooks {
    // Deletes and recreates PrintDB.db (the printing part of the main program).
    std::function<void()> recreatePrintDB;
    // The one-time data repairs of the main program.
    std::function<void()> runRepairs;
};

class CDBAdapter {
public:
    static CDBAdapter* GetInstance();
    static void DestroyInstance();

    CDBAdapter(const CDBAdapter&) = delete;
    CDBAdapter& operator=(const CDBAdapter&) = delete;
    virtual ~CDBAdapter();

    // Connection and statements
    void OpenDB(LPCTSTR path);
    void CloseDB();
    int BeginTransaction();
    int CommitTransaction();
    void RollbackTransaction();
    // Rolls back the transaction if one is still open (a failed COMMIT may
    // have ended it already); never throws, for the failure path of a save.
    void RollbackIfOpen();
    // Runs the action once the transaction open on the connection has ended,
    // telling it whether it was committed; at once (as committed) when none
    // is open. Files that announce a change hang on this, so that a change
    // rolled back is never announced. The action must not raise.
    // Inside a savepoint the action belongs to it: rolling back to the
    // savepoint runs it at once as not committed.
    void AtTransactionEnd(std::function<void(bool bCommitted)> action);
    // Runs the action just before the open transaction commits (at once when
    // none is open); FALSE from it, or a raise, turns the commit into a
    // rollback. A rollback drops it. For state kept outside the database
    // that must be on disk before the data that relies on it.
    BOOL BeforeCommit(std::function<bool()> action);
    // A file written for the open transaction gets its name only after the
    // commit, and the process can die in between. The pair of names is
    // written in the transaction itself, so that the next opening of the
    // database names the files of committed transactions (a rolled-back
    // one leaves no pair). False outside a transaction, or when the pair
    // cannot be written.
    bool NoteNameAtCommit(const std::string& temp, const std::string& path);
    // The file got its name: its pair goes with the next transaction.
    void NamedAtCommit(const std::string& temp);
    // Changes each time a transaction opens or ends on the connection: state
    // kept for one transaction compares it to know it is still that one.
    unsigned long long TransactionSerial() const { return m_txnSerial; }
    CppSQLite3Query ExecQuery(LPCTSTR sql);
    int ExecDML(LPCTSTR sql);
    CString ExecForScalarStr(LPCTSTR sql);
    int ExecForScalarInt(LPCTSTR sql);
    // Statements run again and again with other values (the steps of a bill's
    // save): the text, with a ? for each value, is prepared once on the
    // connection and the values are bound, never pasted into it. A savepoint
    // statement run this way is followed as ExecDML follows it.
    int ExecBound(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values);
    CppSQLite3Query QueryBound(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values);
    // ExecBound for values counted only at run time (the columns a packet
    // names): the values' texts must outlive the call.
    int ExecBoundList(LPCTSTR sql, std::span<const CppSQLite3Value> values);
    // Rows of one table written in their order a few to a statement (one
    // statement per row cost a bill's lines more than the rows themselves):
    // `head` is the fixed text up to and with "VALUES ", `columns` the values
    // of a row, whose texts must outlive the call. The new row ids, in order.
    std::vector<long long> InsertRows(LPCTSTR head, int columns, std::span<const CppSQLite3Value> values);
    // The first column of the first row as text; szNone without a row, the
    // empty text for NULL.
    CString ScalarBound(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values, LPCTSTR szNone = L"");

    // Holds the connection for a caller that works on m_db directly or needs
    // several statements to follow each other undisturbed. Waits at most
    // kBusyWait for another thread, then raises CppSQLite3Exception.
    class ConnectionHold {
    public:
        explicit ConnectionHold(CDBAdapter& db);
        ~ConnectionHold();
        ConnectionHold(ConnectionHold&& o) noexcept : m_db(o.m_db) { o.m_db = nullptr; }
        ConnectionHold(const ConnectionHold&) = delete;
        ConnectionHold& operator=(const ConnectionHold&) = delete;
        ConnectionHold& operator=(ConnectionHold&&) = delete;

    private:
        CDBAdapter* m_db;
    };
    ConnectionHold Lock() { return ConnectionHold(*this); }

    // A consistent copy of the database as it stands at the last commit,
    // taken on a connection of its own while this one goes on working;
    // szTarget is replaced. FALSE (logged) on failure.
    BOOL BackupTo(LPCTSTR szTarget);
    // Puts a copy of szSource in place of the open database: the source must
    // be a database of this program (S_AppDll, S_Func), the connection is
    // closed, the old file's log and shared-memory files go with it, and the
    // restored file is opened. The current file stays as it was when the
    // source fails the check or cannot be copied. FALSE (logged) on failure.
    BOOL RestoreFrom(LPCTSTR szSource);

    // Start-up of the main program: opens <program folder>\VelDB.db, creates
    // what is missing, sets the database identity, applies the registration
    // and version scripts, runs the repairs and creates what is missing again.
    // FALSE when the database could not be brought up.
    BOOL StartUpDatabase(const CDBStartupHooks& hooks = {});
    // Table creation with seed rows; only adds what is missing.
    void InitDBTables();

    // Bill numbering
    CString GetNewBillCode(int nBillType, LPCTSTR szDate, int nForceClient);
    int IncBillCodeNo(int nBillType, LPCTSTR szDate, int nForceClient);
    // Gets the next free number and consumes it in one step, safe against
    // other threads and processes.
    CString TakeNewBillCode(int nBillType, LPCTSTR szDate, int nForceClient);

    // Privileges and the function list
    BOOL CheckPrivilege(LPCTSTR szPrivCode);
    CppSQLite3Query GetFuncList();

    // Settings, operation log and reminders
    BOOL SaveSysSetting(LPCTSTR szKey, LPCTSTR szValue);
    CString GetSysSetting(LPCTSTR szKey, LPCTSTR szDefault);
    CString GetDefaultReport(LPCTSTR szBillKind);
    BOOL SaveDefaultReport(LPCTSTR szBillKind, LPCTSTR szReportName);
    BOOL GetCurCloudUser(CString& strUser, CString& strPassword);
    BOOL WriteOperateLog(LPCTSTR szModule, LPCTSTR szFunc, LPCTSTR szType, LPCTSTR szRemark);
    BOOL AddWarning(LPCTSTR szCustID, LPCTSTR szFrmCode, LPCTSTR szDate, LPCTSTR szContent, int nType);
    BOOL DeleteWarning(int nType, LPCTSTR szFrmCode);

    // Stock and cost ledger
    BOOL UpdateProdCostPrice(LPCTSTR szProdID, LPCTSTR szProdItemID, double dCount, double dPrice,
                             LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate, LPCTSTR szRemark);
    BOOL SetProdCostPrice(LPCTSTR szMainProdID, LPCTSTR szMainProdItemID);
    BOOL InsertProdStock(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szChangeType, LPCTSTR szBillCode,
                         LPCTSTR szDate, LPCTSTR szRemark, double dCount, double dPrice);
    // A stock journal row as InsertProdStock writes it, held to be written
    // with others by InsertProdStockRows.
    struct ProdStockRow {
        CString prodID, itemID, changeType, billCode, date, remark, createDate;
        double count = 0, price = 0;
    };
    static ProdStockRow MakeProdStockRow(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szChangeType,
                                         LPCTSTR szBillCode, LPCTSTR szDate, LPCTSTR szRemark, double dCount,
                                         double dPrice);
    void InsertProdStockRows(std::span<const ProdStockRow> rows);
    BOOL InsertProdStockEx(LPCTSTR szFileKey, LPCTSTR szProdID, LPCTSTR szProdItemID, double dCount, double dPrice,
                           LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate, LPCTSTR szRemark);
    BOOL InsertProdPriceLog(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szKind, LPCTSTR szOldPrice,
                            LPCTSTR szNewPrice, LPCTSTR szRemark);
    BOOL DeleteProdCostByBill(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szChangeType, LPCTSTR szBillCode);
    // Purchase save: one purchase line of an existing product booked in as
    // UpdateProdCostPrice with InsertProdStock would, with the product's (or
    // item's) stock, purchase price (when dInPrice > 0 and none is set) and
    // cost price changed in one statement.
    BOOL BookPurchaseIn(LPCTSTR szProdID, LPCTSTR szProdItemID, double dCount, double dInPrice, double dCost,
                        double dStockPrice, LPCTSTR szBillCode, LPCTSTR szDate);

    // Schema upgrade scripts
    BOOL RegisterPluginDB();
    BOOL UpgradeDBVersion(int nTargetVer, int nMode, int nCurVer = 0);

    // Product templates and serials
    BOOL GetCurSKUTemplate(CString& strSKUID, CString& strSKUVal);
    BOOL SaveProdSKU(LPCTSTR szProdItemID, LPCTSTR szSKUText);
    CString GetNewProdTypeSNO(LPCTSTR szParentID);

    // ---- Plug-in look-ups: module home-page functions, products of the
    //      purchase editors and importers, types and accounts by name
    //      (DBAdapterPlugin.cpp) ----

    // The functions of nFuncType (2 tiles, 3 report links) under the parent,
    // with IsEnable 1 for an administrator and, for a user, the privilege
    // the user holds (empty: none).
    Json::Value GetChildFuncList(int nFuncType, LPCTSTR szParentCode);
    Json::Value GetChildFuncItems(LPCTSTR szParentCode);
    Json::Value GetChildRptItems(LPCTSTR szParentCode);
    Json::Value GetRelAppList(LPCTSTR szFuncCode);
    // Empty queries on any error.
    CppSQLite3Query GetMultiUnitByName(LPCTSTR szProdID, LPCTSTR szUnitName);
    CppSQLite3Query FindProdByCodeName(LPCTSTR szCode, LPCTSTR szName, LPCTSTR szSKUVal);
    CppSQLite3Query GetProdByCode(LPCTSTR szCode);
    bool IsSNOProdByName(LPCTSTR szName);
    // The type of that name (or Remark), created when missing; the first type
    // of the kind for an empty name.
    CString GetProdTypeIDByName(LPCTSTR szName, int bByRemark, int nTypeType);
    int GetAccountIDByName(LPCTSTR szAccName);

    // ---- end of plug-in look-ups ----

    // ---- Report centre look-ups (DBAdapterReport.cpp) ----

    // The function list of GetFuncList as JSON rows; null when the current
    // user cannot be read.
    Json::Value GetFuncJsonList();
    // The quoted, comma-separated ids of the category and all its
    // descendants, for an IN (...) list; empty for "0" (every category).
    CString GetSubProdTypeIDs(LPCTSTR szTypeID);

    // ---- end of report centre look-ups ----



    // ---- Products: saving, queries, units, categories, transfers,
    //      batch changes (DBAdapterProd*.cpp) ----

    // ---- end of products ----


    // ---- Assembly, transfers, serials, other stock in/out
    //      (DBAdapterStock*.cpp) ----

    // ---- end of stock operations ----


    // ---- Customers (DBAdapterCust*.cpp) ----

    // SKUVal of the first T_SKU row of that id and type (1 attribute titles,
    // 2 service attributes, 3 card settings, 4 card-number rules); empty when
    // there is none. Database errors pass to the caller.
    CString GetSKUValue(LPCTSTR szSKUID, int nType);

    // ---- end of customers ----


    // ---- Sale bills (DBAdapterSale*.cpp) ----

    // The bill's T_BillExtend values as two comma-led lists, column names
    // and quoted values (CurName to Num20), for its print rows; both empty
    // when the bill has no row. 0 only for an empty code.
    int GetBillExtendSql(LPCTSTR szBillCode, CString& strCols, CString& strVals);
    // ---- end of sale bills ----

    // The statements that rebuild the print table R_DAYSALERPT (the day
    // business report) for the period; FALSE, with none, after a database
    // error (DBAdapterDaySaleRpt.cpp).
    BOOL SaveDaySaleRpt(CStringArray& arrSql, LPCTSTR szDateFrom, LPCTSTR szDateTo);


    // The schema version the main program requires.
    static constexpr int kRequiredDBVersion = 56;
    // How long a statement waits for the other thread's transaction or for
    // another process's lock on the file.
    static constexpr std::chrono::milliseconds kBusyWait{10000};
    // A shorter or longer wait; also given to the engine for file locks.
    void SetBusyWait(std::chrono::milliseconds wait);
    // A result code that is the database's own trouble (busy, locked, full,
    // I/O, damaged or unreadable file) rather than a fault of the data.
    static bool IsStorageFailure(int nCode);
    // Such failures raised on the calling thread so far: code that catches
    // its own exceptions answers a plain failure, and two readings around it
    // tell whether the database was at fault.
    static unsigned long long StorageFailuresOnThread();
    // Copies of the write-ahead log into the database file made off the
    // committing thread since the database was opened; waits up to `wait`
    // for more than `seen`.
    unsigned long long LogCopies(unsigned long long seen = 0, std::chrono::milliseconds wait = {});

    CString m_strDBPath;
    CppSQLite3DB m_db;

protected:
    CDBAdapter();

private:
    // Products being costed on the current walk up the parts lists. Plain
    // wide strings: pairs of CString would compare by address in C++20.
    using PathSet = std::set<std::pair<std::wstring, std::wstring>>;

    void AcquireConnection();
    void AfterStatement();
    // The kept statement of the text with the values bound; the caller holds
    // the connection.
    CppSQLite3Statement Bound(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values);
    void ReleaseConnection();
    [[noreturn]] void LogAndRaise(LPCTSTR sql, const CppSQLite3Exception& e);
    BOOL UpdateProdCostPriceOnPath(LPCTSTR szProdID, LPCTSTR szProdItemID, double dCount, double dPrice,
                                   LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate, LPCTSTR szRemark,
                                   PathSet& path);
    BOOL SetProdCostPriceOnPath(LPCTSTR szMainProdID, LPCTSTR szMainProdItemID, PathSet& path);
    // The products whose parts lists hold this one are costed again.
    void CostPartsListsOf(const CString& strProd, const CString& strItem, PathSet& path);
    CString NextFreeBillCode(int nBillType, LPCTSTR szDate, int nForceClient, int& nSeriesFlag);
    void RenewDatabaseIdentity();
    // A fresh database identity: 32 lower-case hexadecimal digits.
    CString NewDatabaseIdentity();

    void RunTransactionEndActions(bool bCommitted);
    // Follows SAVEPOINT, RELEASE and ROLLBACK TO statements that succeeded.
    void TrackSavepoint(LPCTSTR sql);
    static int OnCommitHook(void* self);
    static void OnRollbackHook(void* self);

    std::recursive_timed_mutex m_lock;
    // Waiting for the end of the open transaction; m_bTxnCommitted tells how
    // the last one ended (the engine's commit and rollback hooks set it).
    std::vector<std::function<void(bool)>> m_txnEndActions;
    bool m_bTxnCommitted = false;
    // Open savepoints, innermost last, each with the number of end actions
    // registered before it opened.
    struct SavepointMark {
        std::wstring name;
        size_t actions;
    };
    std::vector<SavepointMark> m_savepoints;
    std::vector<std::function<bool()>> m_beforeCommit;
    unsigned long long m_txnSerial = 0;
    // Set while the connection is inside a transaction: the thread that opened
    // it holds one extra count of m_lock until it ends.
    bool m_bTxnHeld = false;
    std::chrono::milliseconds m_busyWait = kBusyWait;
    // Copies the log of the open database back into its file, off the
    // committing thread (none for a database without a write-ahead log).
    std::unique_ptr<vel::db::WalCheckpointer> m_checkpointer;
    void StopCheckpointer();
    // Files named since their pairs were written (NoteNameAtCommit).
    std::vector<std::string> m_namedFiles;
    // Names the files whose transaction committed before the last process
    // ended, and drops every pair.
    void NamePendingFiles();
};
