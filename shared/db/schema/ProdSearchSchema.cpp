#include "ProdSearchSchema.h"

#include "CppSQLite3U.h"

namespace vel::db {
namespace {

// The searchable texts of a row, one per line. The product list matches its
// keyword against these columns (of the product, or of the SKU item where the
// row has one), so a row that matches there matches here too.
std::wstring ProdWords(const std::wstring& row)
{
    return L"IFNULL(" + row + L"ProdName,'')||char(10)||IFNULL(" + row + L"ProdCode,'')||char(10)||IFNULL(" + row +
           L"SearchCode,'')||char(10)||IFNULL(" + row + L"ProdSup,'')||char(10)||IFNULL(" + row + L"Remark,'')";
}

std::wstring ItemWords(const std::wstring& row)
{
    return L"IFNULL(" + row + L"ProdItemCode,'')||char(10)||IFNULL(" + row + L"SKUVal,'')||char(10)||IFNULL(" + row +
           L"ProdSup,'')||char(10)||IFNULL(" + row + L"Remark,'')";
}

struct Trigger {
    const wchar_t* name;
    std::wstring sql;
};

// Rows whose searchable texts are unchanged keep their words: an update
// that only restates them (a received product, a bill's product refreshed)
// rewrites nothing in the index.
std::wstring AnyChanged(std::initializer_list<const wchar_t*> columns)
{
    std::wstring when;
    for (const wchar_t* c : columns) {
        when += when.empty() ? L" WHEN " : L" OR ";
        when += std::wstring(L"OLD.") + c + L" IS NOT NEW." + c;
    }
    return when;
}

// The triggers as this version writes them; `previous`: as the version
// before wrote them, which rewrote the words on every update of a word
// column, changed or not (what they recorded is whole).
std::vector<Trigger> Triggers(bool previous = false)
{
    const std::wstring prodWhen =
        previous ? std::wstring()
                 : AnyChanged({L"ID", L"ProdID", L"ProdName", L"ProdCode", L"SearchCode", L"ProdSup", L"Remark"});
    const std::wstring itemWhen =
        previous ? std::wstring() : AnyChanged({L"ID", L"ProdID", L"ProdItemCode", L"SKUVal", L"ProdSup", L"Remark"});
    const std::wstring prodRow = L"INSERT INTO T_ProdWords(RowKey,PID,Words) VALUES(-NEW.ID,NEW.ID," +
                                 ProdWords(L"NEW.") + L");";
    // Items saved before their product get its row id when it comes.
    const std::wstring relink =
        L"UPDATE T_ProdWords SET PID=NEW.ID WHERE RowKey IN(SELECT ID FROM T_ProdItem WHERE ProdID=NEW.ProdID) AND "
        L"PID IS NOT NEW.ID;";
    const std::wstring itemRow = L"INSERT INTO T_ProdWords(RowKey,PID,Words) VALUES(NEW.ID,(SELECT ID FROM T_Prod "
                                 L"WHERE ProdID=NEW.ProdID)," + ItemWords(L"NEW.") + L");";
    const std::wstring ftsDelete =
        L"INSERT INTO T_ProdWordsFTS(T_ProdWordsFTS,rowid,Words) VALUES('delete',OLD.ID,OLD.Words);";
    const std::wstring ftsInsert = L"INSERT INTO T_ProdWordsFTS(rowid,Words) VALUES(NEW.ID,NEW.Words);";
    return {
        {L"TR_PRODWORDS_PROD_AI",
         L"CREATE TRIGGER TR_PRODWORDS_PROD_AI AFTER INSERT ON T_Prod BEGIN DELETE FROM T_ProdWords WHERE "
         L"RowKey=-NEW.ID; " + prodRow + L" " + relink + L" END"},
        {L"TR_PRODWORDS_PROD_AU",
         L"CREATE TRIGGER TR_PRODWORDS_PROD_AU AFTER UPDATE OF ID,ProdID,ProdName,ProdCode,SearchCode,ProdSup,Remark ON "
         L"T_Prod" + prodWhen + L" BEGIN DELETE FROM T_ProdWords WHERE RowKey=-OLD.ID; " + prodRow + L" " + relink +
             L" END"},
        {L"TR_PRODWORDS_PROD_AD",
         L"CREATE TRIGGER TR_PRODWORDS_PROD_AD AFTER DELETE ON T_Prod BEGIN DELETE FROM T_ProdWords WHERE "
         L"RowKey=-OLD.ID; END"},
        {L"TR_PRODWORDS_ITEM_AI",
         L"CREATE TRIGGER TR_PRODWORDS_ITEM_AI AFTER INSERT ON T_ProdItem BEGIN DELETE FROM T_ProdWords WHERE "
         L"RowKey=NEW.ID; " + itemRow + L" END"},
        {L"TR_PRODWORDS_ITEM_AU",
         L"CREATE TRIGGER TR_PRODWORDS_ITEM_AU AFTER UPDATE OF ID,ProdID,ProdItemCode,SKUVal,ProdSup,Remark ON "
         L"T_ProdItem" + itemWhen + L" BEGIN DELETE FROM T_ProdWords WHERE RowKey=OLD.ID; " + itemRow + L" END"},
        {L"TR_PRODWORDS_ITEM_AD",
         L"CREATE TRIGGER TR_PRODWORDS_ITEM_AD AFTER DELETE ON T_ProdItem BEGIN DELETE FROM T_ProdWords WHERE "
         L"RowKey=OLD.ID; END"},
        {L"TR_PRODWORDS_FTS_AI", L"CREATE TRIGGER TR_PRODWORDS_FTS_AI AFTER INSERT ON T_ProdWords BEGIN " + ftsInsert +
                                     L" END"},
        {L"TR_PRODWORDS_FTS_AD", L"CREATE TRIGGER TR_PRODWORDS_FTS_AD AFTER DELETE ON T_ProdWords BEGIN " + ftsDelete +
                                     L" END"},
        {L"TR_PRODWORDS_FTS_AU", L"CREATE TRIGGER TR_PRODWORDS_FTS_AU AFTER UPDATE OF Words ON T_ProdWords BEGIN " +
                                     ftsDelete + L" " + ftsInsert + L" END"},
    };
}

// Indexes of the stock and cost ledgers that older versions did not make.
const wchar_t* const kLedgerIndexes[][2] = {
    {L"PROD_STOCK_PRODINDEX", L"CREATE INDEX PROD_STOCK_PRODINDEX ON T_ProdStock(ProdID,ProdItemID)"},
    {L"PROD_COST_PRODINDEX", L"CREATE INDEX PROD_COST_PRODINDEX ON T_ProdCost(ProdID,ProdItemID)"},
};

int Scalar(CppSQLite3DB& db, const std::wstring& sql) { return db.execScalar(sql.c_str()); }

// The index merges its segments only when 16 have gathered on a level: the
// default merging a little at every commit made saving a product with many
// SKU items twice as slow, and searches read a few small segments more.
const wchar_t* const kNoAutomerge = L"INSERT INTO T_ProdWordsFTS(T_ProdWordsFTS,rank) VALUES('automerge',0)";

bool Merging(CppSQLite3DB& db)
{
    return db.execScalarStr(L"SELECT IFNULL((SELECT v FROM T_ProdWordsFTS_config WHERE k='automerge'),'4')")
               .GetString() != std::wstring(L"0");
}

bool Exists(CppSQLite3DB& db, const wchar_t* type, const wchar_t* name)
{
    return Scalar(db, std::wstring(L"SELECT COUNT(*) FROM sqlite_master WHERE type='") + type + L"' AND name='" +
                          name + L"'") > 0;
}

// The trigger is there as this version writes it (an older version's
// trigger may have missed changes).
bool Current(CppSQLite3DB& db, const Trigger& t)
{
    const std::wstring sql = L"SELECT sql FROM sqlite_master WHERE type='trigger' AND name='" + std::wstring(t.name) + L"'";
    return db.execScalarStr(sql.c_str()).GetString() == t.sql;
}

// The index's own triggers, last of Triggers(): while the index is held,
// these are put aside and the temporary ones note the rows instead (the first
// note of a row keeps what the index had for it before the batch).
constexpr size_t kIndexTriggers = 3;
const wchar_t* const kHeldRows = L"temp.S_ProdWordsHeld";
const wchar_t* const kHoldingTriggers[][2] = {
    {L"TR_PRODWORDS_HELD_AI", L"AFTER INSERT ON main.T_ProdWords BEGIN INSERT OR IGNORE INTO S_ProdWordsHeld(ID,Words,Had) "
                             L"VALUES(NEW.ID,NULL,0); END"},
    {L"TR_PRODWORDS_HELD_AD", L"AFTER DELETE ON main.T_ProdWords BEGIN INSERT OR IGNORE INTO S_ProdWordsHeld(ID,Words,Had) "
                             L"VALUES(OLD.ID,OLD.Words,1); END"},
    {L"TR_PRODWORDS_HELD_AU", L"AFTER UPDATE OF Words ON main.T_ProdWords BEGIN INSERT OR IGNORE INTO "
                             L"S_ProdWordsHeld(ID,Words,Had) VALUES(OLD.ID,OLD.Words,1); INSERT OR IGNORE INTO "
                             L"S_ProdWordsHeld(ID,Words,Had) VALUES(NEW.ID,NULL,0); END"},
};

} // namespace

bool HoldWordIndex(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    if (!db.tableExists(kProdWordsTable) || !db.tableExists(kProdWordsIndex)) return false;
    const std::vector<Trigger> triggers = Triggers();
    for (size_t i = triggers.size() - kIndexTriggers; i < triggers.size(); ++i)
        if (!Current(db, triggers[i])) return false;
    // All or nothing: an index left without its triggers would stay so.
    exec(L"SAVEPOINT HoldWordIndex");
    try {
        exec(std::wstring(L"CREATE TABLE IF NOT EXISTS ") + kHeldRows +
             L"(ID INTEGER PRIMARY KEY, Words TEXT, Had INTEGER NOT NULL)");
        exec(std::wstring(L"DELETE FROM ") + kHeldRows);
        for (size_t i = triggers.size() - kIndexTriggers; i < triggers.size(); ++i)
            exec(std::wstring(L"DROP TRIGGER ") + triggers[i].name);
        for (const auto& [name, body] : kHoldingTriggers)
            exec(std::wstring(L"CREATE TEMP TRIGGER ") + name + L" " + body);
        exec(L"RELEASE HoldWordIndex");
    } catch (...) {
        try {
            exec(L"ROLLBACK TO HoldWordIndex");
            exec(L"RELEASE HoldWordIndex");
        } catch (...) {
        }
        throw;
    }
    return true;
}

void CatchUpWordIndex(const std::function<int(const std::wstring&)>& exec)
{
    // The words the index has for a row that was there before go out, then
    // the rows there now come in: one segment for the whole batch.
    exec(std::wstring(L"INSERT INTO T_ProdWordsFTS(T_ProdWordsFTS,rowid,Words) SELECT 'delete',ID,Words FROM ") +
         kHeldRows + L" WHERE Had=1 ORDER BY ID");
    exec(std::wstring(L"INSERT INTO T_ProdWordsFTS(rowid,Words) SELECT W.ID,W.Words FROM ") + kHeldRows +
         L" H JOIN main.T_ProdWords W ON W.ID=H.ID ORDER BY W.ID");
    exec(std::wstring(L"DELETE FROM ") + kHeldRows);
    for (const auto& [name, body] : kHoldingTriggers) exec(std::wstring(L"DROP TRIGGER temp.") + name);
    const std::vector<Trigger> triggers = Triggers();
    for (size_t i = triggers.size() - kIndexTriggers; i < triggers.size(); ++i) exec(triggers[i].sql);
}

std::vector<CString> UpgradeProductData(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    std::vector<CString> made;
    if (!db.tableExists(L"T_Prod") || !db.tableExists(L"T_ProdItem")) return made;

    for (const auto& [name, sql] : kLedgerIndexes) {
        if (Exists(db, L"index", name)) continue;
        exec(sql);
        made.emplace_back(name);
    }

    const std::vector<Trigger> triggers = Triggers();
    bool complete = db.tableExists(kProdWordsTable) && db.tableExists(kProdWordsIndex);
    for (const Trigger& t : triggers) complete = complete && Current(db, t);
    if (!complete && db.tableExists(kProdWordsTable) && db.tableExists(kProdWordsIndex)) {
        // The previous version's triggers missed nothing: only they change.
        const std::vector<Trigger> before = Triggers(true);
        bool known = true;
        for (size_t i = 0; i < triggers.size() && known; ++i)
            known = Current(db, triggers[i]) || Current(db, before[i]);
        if (known) {
            for (size_t i = 0; i < triggers.size(); ++i) {
                if (Current(db, triggers[i])) continue;
                exec(std::wstring(L"DROP TRIGGER IF EXISTS ") + triggers[i].name);
                exec(triggers[i].sql);
            }
            made.emplace_back(L"TR_PRODWORDS");
            complete = true;
        }
    }
    if (complete) {
        if (!Merging(db)) return made;
        exec(kNoAutomerge);
        made.emplace_back(kProdWordsIndex);
        return made;
    }

    // Made whole from the rows there are now: a missing or older trigger
    // means that changes may have gone by unrecorded.
    for (const Trigger& t : triggers) exec(std::wstring(L"DROP TRIGGER IF EXISTS ") + t.name);
    exec(std::wstring(L"DROP TABLE IF EXISTS ") + kProdWordsIndex);
    exec(std::wstring(L"DROP TABLE IF EXISTS ") + kProdWordsTable);
    exec(L"CREATE TABLE T_ProdWords(ID INTEGER PRIMARY KEY, RowKey INTEGER NOT NULL, PID INTEGER, "
         L"Words TEXT NOT NULL DEFAULT '')");
    exec(L"INSERT INTO T_ProdWords(RowKey,PID,Words) SELECT -ID,ID," + ProdWords(L"") + L" FROM T_Prod");
    exec(L"INSERT INTO T_ProdWords(RowKey,PID,Words) SELECT I.ID,P.ID," + ItemWords(L"I.") +
         L" FROM T_ProdItem I LEFT JOIN T_Prod P ON P.ProdID=I.ProdID");
    exec(L"CREATE UNIQUE INDEX PRODWORDS_ROWKEY ON T_ProdWords(RowKey)");
    // Holds the words in product order, so that a short word is looked for
    // product by product and the first page stops early.
    exec(L"CREATE INDEX PRODWORDS_PID ON T_ProdWords(PID,Words)");
    // Case-insensitive trigrams: every text that LIKE finds, and some more.
    exec(L"CREATE VIRTUAL TABLE T_ProdWordsFTS USING fts5(Words, content='T_ProdWords', content_rowid='ID', "
         L"tokenize='trigram')");
    exec(L"INSERT INTO T_ProdWordsFTS(T_ProdWordsFTS) VALUES('rebuild')");
    exec(kNoAutomerge);
    for (const Trigger& t : triggers) exec(t.sql);
    made.emplace_back(kProdWordsTable);
    return made;
}

} // namespace vel::db
