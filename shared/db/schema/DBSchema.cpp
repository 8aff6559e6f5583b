/*
 * Brings a database to the current layout in one transaction: absent tables are created and
 * seeded, present ones get their missing columns and catalogue rows, then views and indexes are
 * brought up to date. One SchemaRun per call does the work, sending statements to the connection
 * or to the caller's execDML and noting the results in a SchemaReport. Views come after their base
 * tables, tables marked afterViews come after the views, and indexes come last. A chain of
 * IndexProgressScope objects on the thread supplies the progress callback when the options have
 * none.
 */
#include "DBSchema.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <ctime>
#include <optional>
#include <string>

#include "CppSQLite3U.h"
#include "Guid.h"
#include "ProdSearchSchema.h"
#include "PointsSchema.h"
#include "CloudOrderSchema.h"
#include "PurBillSchema.h"
#include "SaleListSchema.h"
#include "SalePriceSchema.h"
#include "QuoteSchema.h"
#include "ProdSerialSchema.h"
#include "ReportSchema.h"
#include "SaleSaveSchema.h"
#include "StockReportSchema.h"
#include "IndexBuildProgress.h"
#include "SchemaData.h"
#include "SyncApplySchema.h"

namespace vel::db {
namespace {

// The innermost scope alive on this thread, or null. Not owned: a scope sets it when made and puts
// the former value back when it ends.
thread_local IndexProgressScope* t_indexProgress = nullptr;

using detail::Direct;
using detail::Seed;
using detail::Table;

// The left joins keep a function that has no module or privilege row: its AppDllPath is then NULL,
// as joining text to NULL gives NULL, and its IsPrivCode is ''.
const wchar_t* const kViewFuncPrivileges =
    L"CREATE VIEW IF NOT EXISTS V_FUNCRPRI AS SELECT A.FuncName AS FuncName, A.FuncCode AS FuncCode,"
    L" A.AppDllCode AS AppDllCode, A.ProdType AS ProdType, A.FuncType AS FuncType, A.FuncStyle AS FuncStyle,"
    L" A.FuncDesp AS FuncDesp, A.ParentCode AS ParentCode, A.FuncFlag AS FuncFlag, A.BigIco AS BigIco,"
    L" A.SmallIco AS SmallIco, A.Status AS Status, A.PrivCode AS PrivCode, A.SortID AS SortID,"
    L" B.FilePath || '\\' || B.FileName AS AppDllPath, IFNULL(C.Code,'' ) AS IsPrivCode"
    L" FROM S_Func A LEFT JOIN S_AppDll B ON A.AppDllCode = B.AppDllCode"
    L" LEFT JOIN T_Privilege C ON A.PrivCode = C.Code;";

// A product whose SKUID is '0' is a simple product like one with an empty
// SKUID, so it keeps its own code here. Only the template row (Type 1) of
// T_SKU names the titles; the other rows under the same id (common values)
// would repeat every row.
const wchar_t* const kViewProductList =
    L"CREATE VIEW IF NOT EXISTS V_PRODLISTEX AS SELECT A.ProdID AS ProdID,"
    L" IFNULL(B.ProdItemID,'') AS ProdItemID,"
    L" CASE WHEN LENGTH(A.SKUID) > 0 AND A.SKUID <> '0' THEN IFNULL(B.ProdItemCode,'') ELSE A.ProdCode END AS ProdCode,"
    L" A.ProdName AS ProdName, IFNULL(B.ProdItemID,A.ProdID) AS Img,"
    L" (A.TypeFlag | IFNULL(B.TypeFlag,0)) AS TypeFlag,"
    L" A.SearchCode || IFNULL(B.SearchCode,'') AS SearchCode,"
    L" IFNULL(B.SalePrice,A.SalePrice) AS SalePrice, IFNULL(B.WholeSalePrice,A.WholeSalePrice) AS WholeSalePrice,"
    L" IFNULL(B.InPrice,A.InPrice) AS InPrice, IFNULL(B.CostPrice,A.CostPrice) AS CostPrice,"
    L" IFNULL(B.LowSalePrice,A.LowSalePrice) AS LowSalePrice, IFNULL(B.CurStock,A.CurStock) AS CurStock,"
    L" IFNULL(B.HightStock,A.HightStock) AS HightStock, IFNULL(B.LowStock,A.LowStock) AS LowStock,"
    L" IFNULL(B.SKUVal,'') AS SKUVal, A.SKUID AS SKUID, IFNULL(C.SKUVal,'') AS SKUValName,"
    L" IFNULL(B.ProdSup,A.ProdSup) AS ProdSup, IFNULL(B.Remark,A.Remark) AS Remark,"
    L" IFNULL(B.CheckStock,A.CheckStock) AS CheckStock, IFNULL(B.Status,A.Status) AS Status,"
    L" A.TypeID AS TypeID, A.UnitID AS UnitID, D.UnitName AS UnitName, E.ProdTypeName AS ProdTypeName,"
    L" E.Remark AS ProdTypeFullName"
    L" FROM T_Prod A LEFT JOIN T_ProdItem B ON A.ProdID = B.ProdID"
    L" LEFT JOIN T_SKU C ON A.SKUID = C.SKUID AND C.Type = 1"
    L" LEFT JOIN T_Unit D ON A.UnitID = D.UnitID"
    L" LEFT JOIN T_ProdType E ON A.TypeID = E.ProdTypeID;";

// What an older layout lacks, made in this order: indexes, and the words
// table of the product search.
using Upgrade = std::vector<CString> (*)(CppSQLite3DB&, const std::function<int(const std::wstring&)>&);
// An entry may change the database only through the exec it is given: UpgradeIndexes also runs
// this whole list with an exec that merely records the statements.
const Upgrade kUpgrades[] = {
    &UpgradeProductData,     &UpgradeSaleSaveIndexes,    &UpgradeSalePriceIndexes, &UpgradeQuoteIndexes,
    &UpgradePurBillIndexes,  &UpgradePointsIndexes,      &UpgradeSaleListIndexes,  &UpgradeSyncApplyIndexes,
    &UpgradeStockReportIndexes, &UpgradeReportIndexes,   &UpgradeProdSerialIndexes,
    &UpgradeCloudOrderIndexes,
};

// Must stay an aggregate: only then do the arrays behind baseTables live as long as kViews. With a
// constructor taking the list they would be gone once the entry is built.
struct ViewDef {
    const wchar_t* name;
    std::initializer_list<const wchar_t*> baseTables;
    const wchar_t* sql;
};

// baseTables has to name every table the statement reads, because CreateViewsInternal decides by
// it whether the view can be made.
const ViewDef kViews[] = {
    {L"V_FUNCRPRI", {L"S_Func", L"S_AppDll", L"T_Privilege"}, kViewFuncPrivileges},
    {L"V_PRODLISTEX", {L"T_Prod", L"T_SKU", L"T_ProdItem", L"T_ProdType", L"T_Unit"}, kViewProductList},
};

std::wstring Lower(std::wstring s)
{
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

bool Contains(const std::wstring& text, const wchar_t* what)
{
    // Both sides are lowered, so declarations match however their keywords are written.
    return Lower(text).find(Lower(what)) != std::wstring::npos;
}


std::wstring NowText()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    wchar_t buf[32];
    std::wcsftime(buf, 32, L"%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

void ReplaceAll(std::wstring& s, std::wstring_view from, const std::wstring& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty: it would be found at every
    // position and the loop would not end.
    for (size_t pos = s.find(from); pos != std::wstring::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

bool SeedApplies(Seed when, const std::wstring& industry)
{
    switch (when) {
    case Seed::Always: return true;
    case Seed::Optician: return industry == kIndustryOptician;
    case Seed::Clothing: return industry == kIndustryClothing;
    // Takes every industry without rows of its own, an unknown one included.
    case Seed::General: return industry != kIndustryOptician && industry != kIndustryClothing;
    }
    return false;
}

// One run of the creation: the connection, the caller's options and what was done.
class SchemaRun {
public:
    // The three references are kept, so the arguments must outlive the run. Industry and time are
    // read once here, which gives all seed rows of a run the same {NOW}.
    SchemaRun(CppSQLite3DB& db, const SchemaOptions& options, SchemaReport& report)
        : m_db(db), m_options(options), m_report(report), m_industry(options.industry.GetString()),
          m_now(NowText())
    {
    }

    int Exec(const std::wstring& sql, bool direct)
    {
        // Direct statements pass by the caller's execDML even when it is set. The result matters
        // for catalogue rows: PutBackCatalogueRows adds it to the count of seed rows, so a
        // callback has to return the number of rows changed.
        if (direct || !m_options.execDML)
            return m_db.execDML(sql.c_str());
        return m_options.execDML(CString(sql));
    }

    std::wstring Expand(const wchar_t* sql)
    {
        std::wstring s(sql);
        if (s.find(L'{') == std::wstring::npos)
            return s;
        ReplaceAll(s, L"{NOW}", m_now);
        ReplaceAll(s, L"{VERSION}", std::to_wstring(kSchemaVersion));
        // Unlike {NOW} and {VERSION}, each {UID} and {GUID} gets a value of its own, so two in one
        // statement differ. The loops end because a new id never contains a placeholder.
        for (size_t pos; (pos = s.find(L"{UID}")) != std::wstring::npos;)
            s.replace(pos, 5, NewId());
        for (size_t pos; (pos = s.find(L"{GUID}")) != std::wstring::npos;)
            s.replace(pos, 6, NewGuid());
        return s;
    }

    // 32 lower-case hexadecimal digits, no dashes.
    std::wstring NewId() { return LowerGuid(false); }

    // The GUID text form: five groups of lower-case hexadecimal digits.
    std::wstring NewGuid() { return LowerGuid(true); }

    static std::wstring LowerGuid(bool dashes)
    {
        CString g = vel::NewGuidString(false, dashes);
        g.MakeLower();
        return g.GetString();
    }

    void CreateOrComplete(const Table& t)
    {
        // Columns come first, since the catalogue insert may name one that was just added. A
        // present table without a catalogueKey gets no seed rows, so rows deleted from it stay
        // deleted.
        if (m_db.tableExists(t.name)) {
            AddMissingColumns(t);
            if (t.catalogueKey)
                PutBackCatalogueRows(t);
            return;
        }
        std::wstring create = L"CREATE TABLE ";
        create += t.name;
        create += L" (";
        bool first = true;
        for (const auto& c : t.columns) {
            if (!first)
                create += L", ";
            first = false;
            create += c.name;
            create += L' ';
            create += c.decl;
        }
        create += L");";
        // Any direct mode but None creates the table on the connection itself, while the seed
        // statements below do so only for All. A mode in between therefore still shows its seed
        // rows to the caller's execDML.
        Exec(create, t.direct != Direct::None);
        m_report.tablesCreated.emplace_back(t.name);

        if (std::wstring_view(t.name) == L"S_VelApp") {
            // A new database: it gets an identity of its own, which the
            // data-change packets carry to tell databases apart.
            CString identity(NewId());
            m_report.newIdentity = identity;
            // Called before the table's own statements run and before the transaction is
            // committed.
            if (m_options.onNewIdentity)
                m_options.onNewIdentity(identity);
        }
        for (const auto& s : t.statements) {
            if (!SeedApplies(s.when, m_industry))
                continue;
            std::wstring sql = Expand(s.sql);
            Exec(sql, t.direct == Direct::All);
            // Counts statements, not rows: an INSERT with several rows adds one. Other statements
            // run uncounted.
            if (sql.starts_with(L"INSERT"))
                ++m_report.seedRowsAdded;
        }
    }

    void UpgradeIndexes(const std::function<void(int)>& report)
    {
        // Nothing is counted on a start that builds nothing: at the first
        // index to build, what is still missing is counted (the same checks,
        // nothing run), so that the progress shown has an end.
        std::optional<IndexBuildProgress> progress;
        const auto plain = [this](const std::wstring& sql) { return Exec(sql, false); };
        const auto exec = [&](const std::wstring& sql) {
            // True at most once per run, since progress is set from then on. The statement in hand
            // has not run yet, so the recording pass below can list it too. Without a report
            // callback every statement goes straight to plain.
            if (report && !progress && IndexBuildProgress::Builds(sql)) {
                std::vector<std::wstring> planned;
                for (Upgrade upgrade : kUpgrades)
                    upgrade(m_db, [&planned](const std::wstring& s) {
                        // Only noted down: returning 0 without running anything leaves the
                        // database as it was for the real pass.
                        planned.push_back(s);
                        return 0;
                    });
                progress.emplace(m_db, planned, report);
                progress->Begin();
            }
            return progress ? progress->Run(sql, plain) : plain(sql);
        };
        for (Upgrade upgrade : kUpgrades)
            for (const CString& made : upgrade(m_db, exec))
                m_report.upgraded.push_back(made);
        if (progress)
            progress->End();
    }

    void Views()
    {
        for (const auto& v : CreateViewsInternal())
            m_report.viewsCreated.push_back(v);
    }

    std::vector<CString> CreateViewsInternal()
    {
        std::vector<CString> made;
        // An older database gets no views at all. The version is read from S_SysSetting, so that
        // table must exist before this is called.
        if (StoredVersion() < kViewsFromVersion)
            return made;
        for (const auto& v : kViews) {
            // The engine would accept a view over an absent table and fail only when the view is
            // read, so such a view is left out until a later run finds all its tables.
            bool basesExist = true;
            for (const wchar_t* base : v.baseTables)
                basesExist = basesExist && m_db.tableExists(base);
            if (!basesExist)
                continue;
            bool existed = ViewExists(v.name);
            // A view cannot be altered in place, so one whose text differs is dropped and made
            // again. It then counts as made, like a new one.
            if (existed && StoredViewSql(v.name) != Normalized(v.sql)) {
                Exec(std::wstring(L"DROP VIEW ") + v.name + L";", false);
                existed = false;
            }
            // Does nothing for a view that is already there with the same text, thanks to IF NOT
            // EXISTS.
            Exec(v.sql, false);
            if (!existed)
                made.emplace_back(v.name);
        }
        return made;
    }

private:
    int StoredVersion()
    {
        // A missing row, a blank value and text that starts with no number all give version 0. Of
        // a value such as '12b' the leading 12 is taken.
        std::wstring value = L"0";
        CppSQLite3Query q = m_db.execQuery(L"SELECT SetVal FROM S_SysSetting WHERE SetType='APPDBCURVER';");
        if (!q.eof()) {
            CString v = q.getStringField(0, L"");
            v.Trim();
            if (!v.IsEmpty())
                value = v.GetString();
        }
        q.finalize();
        return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
    }

    // The text as the engine keeps it: without "IF NOT EXISTS" and the closing semicolon.
    static std::wstring Normalized(std::wstring sql)
    {
        // For example "CREATE VIEW IF NOT EXISTS V_FUNCRPRI AS ...;" becomes "CREATE VIEW
        // V_FUNCRPRI AS ...". Both sides of the comparison pass through here, so a difference in
        // these parts alone does not rebuild a view.
        ReplaceAll(sql, L" IF NOT EXISTS ", L" ");
        while (!sql.empty() && (sql.back() == L';' || std::iswspace(sql.back())))
            sql.pop_back();
        return sql;
    }

    std::wstring StoredViewSql(const wchar_t* name)
    {
        // The name is put into the text as it stands, so it must hold no quote.
        std::wstring sql = L"SELECT sql FROM sqlite_master WHERE type='view' AND name='";
        sql += name;
        sql += L"';";
        return Normalized(m_db.execScalarStr(sql.c_str()).GetString());
    }

    bool ViewExists(const wchar_t* name)
    {
        std::wstring sql = L"SELECT COUNT(*) FROM sqlite_master WHERE type='view' AND name='";
        sql += name;
        sql += L"';";
        return m_db.execScalar(sql.c_str()) > 0;
    }

    std::vector<std::wstring> ExistingColumns(const wchar_t* table)
    {
        // Lowered because the engine ignores case in column names: a column stored in another case
        // must not be added a second time, which would fail.
        std::vector<std::wstring> names;
        std::wstring sql = L"PRAGMA table_info(";
        sql += table;
        sql += L");";
        CppSQLite3Query q = m_db.execQuery(sql.c_str());
        for (; !q.eof(); q.nextRow())
            names.push_back(Lower(q.getStringField(L"name", L"").GetString()));
        q.finalize();
        return names;
    }

    // Columns of an older layout are added with their type and default. A key
    // or unique column cannot be added to a table that has rows; NOT NULL
    // without a default would refuse the existing rows, so it is left off.
    void AddMissingColumns(const Table& t)
    {
        std::vector<std::wstring> have = ExistingColumns(t.name);
        for (const auto& c : t.columns) {
            if (std::find(have.begin(), have.end(), Lower(c.name)) != have.end())
                continue;
            std::wstring decl = c.decl;
            if (Contains(decl, L"PRIMARY KEY") || Contains(decl, L"UNIQUE"))
                continue;
            if (Contains(decl, L"NOT NULL") && !Contains(decl, L"DEFAULT")) {
                // The position found in the lowered copy holds for decl too, as lowering changes
                // no lengths. For example "TEXT NOT NULL" loses the 8 characters at 5 and then the
                // space left at the end, giving "TEXT".
                size_t pos = Lower(decl).find(L"not null");
                decl.erase(pos, 8);
                while (!decl.empty() && decl.back() == L' ')
                    decl.pop_back();
            }
            std::wstring sql = L"ALTER TABLE ";
            sql += t.name;
            sql += L" ADD COLUMN ";
            sql += c.name;
            sql += L' ';
            sql += decl;
            sql += L';';
            Exec(sql, false);
            m_report.columnsAdded.emplace_back((std::wstring(t.name) + L'.' + c.name).c_str());
        }
    }

    // A catalogue row that went missing (a privilege code, a module, a report
    // or a print field) is put back; rows that are there, changed or not,
    // stay as they are. One statement per catalogue keeps an up-to-date
    // database quick to check.
    void PutBackCatalogueRows(const Table& t)
    {
        // A seed is recognised by this exact beginning, so a statement with other spacing or case
        // is passed over.
        const std::wstring prefix = std::wstring(L"INSERT INTO ") + t.name + L"(";
        std::wstring columnList, values;
        // The whole schema is searched, because the rows of this table may be listed under another
        // one.
        for (const auto& other : detail::kSchema)
            for (const auto& s : other.statements) {
                if (!std::wstring_view(s.sql).starts_with(prefix) || !SeedApplies(s.when, m_industry))
                    continue;
                std::wstring sql = Expand(s.sql);
                // From "INSERT INTO T(A,B) VALUES ('x',1);" this takes the columns A,B and the row
                // ('x',1); the 8 is the length of " VALUES ". The column list is kept from the
                // first match only, so all seeds of a catalogue must name the same columns in the
                // same order.
                size_t close = sql.find(L')', prefix.size());
                size_t open = sql.find(L" VALUES ", close);
                size_t end = sql.find_last_of(L')');
                if (columnList.empty())
                    columnList = sql.substr(prefix.size(), close - prefix.size());
                if (!values.empty())
                    values += L',';
                values += sql.substr(open + 8, end + 1 - (open + 8));
            }
        if (values.empty())
            return;

        // The seed rows come out of VALUES as column1, column2 ... in the
        // order of the column list.
        std::vector<std::wstring> columns;
        for (size_t start = 0;;) {
            size_t comma = columnList.find(L',', start);
            columns.push_back(columnList.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
            if (comma == std::wstring::npos)
                break;
            start = comma + 1;
        }
        std::wstring seedKey, tableKey, notNull;
        std::wstring keys = t.catalogueKey;
        for (size_t start = 0;;) {
            size_t comma = keys.find(L',', start);
            std::wstring k = keys.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
            // With columns Code,Name,ParentCode and the key Code,ParentCode, seedKey becomes
            // column1,column3. Key names must be spelled exactly as in the column list, spaces and
            // case included. Key columns need fixed values: a {UID} is new on each run and would
            // never match a stored row.
            size_t index = std::find(columns.begin(), columns.end(), k) - columns.begin();
            const wchar_t* sep = seedKey.empty() ? L"" : L",";
            seedKey += sep + (L"column" + std::to_wstring(index + 1));
            tableKey += sep + k;
            notNull += (notNull.empty() ? L"" : L" AND ") + k + L" IS NOT NULL";
            if (comma == std::wstring::npos)
                break;
            start = comma + 1;
        }
        // NOT IN yields NULL instead of true once its list holds a NULL, and then no missing row
        // would be put back; hence the IS NOT NULL conditions. The prefix main. keeps a temporary
        // table of the same name from being used instead.
        std::wstring put = L"INSERT INTO main." + std::wstring(t.name) + L"(" + columnList + L") SELECT * FROM (VALUES " +
                           values + L") WHERE (" + seedKey + L") NOT IN (SELECT " + tableKey + L" FROM main." + t.name +
                           L" WHERE " + notNull + L");";
        m_report.seedRowsAdded += Exec(put, false);
    }

    CppSQLite3DB& m_db;
    const SchemaOptions& m_options;
    SchemaReport& m_report;
    std::wstring m_industry;
    // Local time at the start of the run, the value of {NOW}.
    std::wstring m_now;
};

} // namespace

IndexProgressScope::IndexProgressScope(std::function<void(int perMille)> report)
    : m_report(std::move(report)), m_outer(t_indexProgress)
{
    // Scopes form a stack through m_outer, so they must end in reverse order and on the thread
    // that made them.
    t_indexProgress = this;
}

IndexProgressScope::~IndexProgressScope() { t_indexProgress = m_outer; }

std::function<void(int perMille)> IndexProgressScope::Current()
{
    // Returns a copy, or an empty function outside any scope, which UpgradeIndexes takes as no
    // progress wanted.
    return t_indexProgress ? t_indexProgress->m_report : std::function<void(int)>();
}

SchemaReport CreateTablesAndSeeds(CppSQLite3DB& db, const SchemaOptions& options)
{
    SchemaReport report;
    SchemaRun run(db, options, report);
    // Stands before the try: if it fails, for instance because the caller already has a
    // transaction open, no ROLLBACK is sent that would undo the caller's work.
    run.Exec(L" BEGIN  TRANSACTION ;", false);
    try {
        for (const auto& t : detail::kSchema)
            if (!t.afterViews)
                run.CreateOrComplete(t);
        run.Views();
        for (const auto& t : detail::kSchema)
            if (t.afterViews)
                run.CreateOrComplete(t);
        // A callback in the options wins over the scope of the thread. The indexes are built
        // before the commit, so a failure here takes back the new tables and rows as well.
        run.UpgradeIndexes(options.onIndexProgress ? options.onIndexProgress : IndexProgressScope::Current());
        run.Exec(L" COMMIT  TRANSACTION; ", false);
    } catch (...) {
        try {
            run.Exec(L" ROLLBACK TRANSACTION ;", false);
        } catch (...) {
            // The engine may have rolled back already; the first failure is the one to report.
        }
        // The inner handler has ended by now, so this passes on the first failure and not that of
        // the ROLLBACK.
        throw;
    }
    return report;
}

// Both pointers may be null. The report is written only on success and the error only on failure;
// an exception of any other type still reaches the caller.
bool TryCreateTablesAndSeeds(CppSQLite3DB& db, const SchemaOptions& options, SchemaReport* report, CString* error)
{
    try {
        SchemaReport r = CreateTablesAndSeeds(db, options);
        if (report)
            *report = std::move(r);
        return true;
    } catch (const CppSQLite3Exception& e) {
        if (error)
            *error = e.errorMessage();
    } catch (const std::exception& e) {
        if (error)
            *error = CString(e.what());
    }
    return false;
}

std::vector<CString> CreateViews(CppSQLite3DB& db, const SchemaOptions& options)
{
    // Needed only to build the run: the made views are returned and not entered here. No
    // transaction is opened, so the caller decides whether the drops and creations belong to one.
    SchemaReport report;
    SchemaRun run(db, options, report);
    return run.CreateViewsInternal();
}

const std::vector<CString>& TableNames()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The language makes concurrent first calls wait for one another.
    static const std::vector<CString> names = [] {
        std::vector<CString> v;
        for (const auto& t : detail::kSchema)
            v.emplace_back(t.name);
        return v;
    }();
    return names;
}

const std::vector<CString>& ViewNames()
{
    // Lists the views known to the code, whether or not a given database has them.
    static const std::vector<CString> names = [] {
        std::vector<CString> v;
        for (const auto& view : kViews)
            v.emplace_back(view.name);
        return v;
    }();
    return names;
}

} // namespace vel::db
