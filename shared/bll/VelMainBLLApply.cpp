// The frame every received packet goes through: strict reading, refusal
// with one log line, the kind's table, one transaction per packet, and the
// journal of applied packet files.
#include "VelMainBLLApply.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "SupplierBll.h"
#include "MainBLLSupport.h"
#include "ProdSearchSchema.h"
#include "SuperLog.h"
#include "SyncPacketRead.h"
#include "CodePage.h"
#include "Util.h"
#include "VelDataCommonPacket.h"
#include "VelMainBLL.h"

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace vel::apply {

void Log(const CString& text) { CSuperLog::WriteLog(text, 1, true); }

const HandlerTable& Handlers()
{
    static const HandlerTable table = [] {
        HandlerTable t;
        AddBillHandlers(t);
        AddPartnerHandlers(t);
        AddProductHandlers(t);
        AddOrderHandlers(t);
        AddReceiptHandlers(t);
        AddDeleteHandlers(t);
        AddSettingHandlers(t);
        AddEmployeeHandlers(t);
        AddMiscHandlers(t);
        AddVipCardHandlers(t);
        AddServiceHandlers(t);
        return t;
    }();
    return table;
}

CString NumberForReceived(int codeType, const CString& localNumber, const CString& received,
                          const CString& clientBillCode, const CString& date)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CString number = localNumber.IsEmpty() ? received : localNumber;
    if (number.Left(1) == L"L") number = db.GetNewBillCode(codeType, date, 0);
    MoveClientSeriesPast(codeType, clientBillCode, date);
    return number;
}

void MoveClientSeriesPast(int codeType, const CString& clientBillCode, const CString& date)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    if (db.GetNewBillCode(codeType, date, 1).Compare(clientBillCode) <= 0) db.IncBillCodeNo(codeType, date, 1);
}

bool EnsurePartner(bool customer, const CString& name)
{
    CString error;
    if (customer) {
        CCustomerBLL cust;
        if (!cust.GetCustCodeByName(name).IsEmpty()) return true;
        if (!cust.SaveBillCustomer(name).IsEmpty() && cust.UpdateCustCurrency(name, L"人民币", name, 0, 0, error))
            return true;
    } else {
        CSupplierBll sup;
        if (!sup.GetSupplierCodeByName(name).IsEmpty()) return true;
        if (!sup.GetOrAddSupplierCode(name).IsEmpty() && sup.SaveSupplierFinance(name, L"人民币", name, 0, 0, error))
            return true;
    }
    Log(CString(L"ApplySyncFile: partner not set up ") + name + L" " + error);
    return false;
}

namespace {

// The packet's name without folder and ".json": machine, label, key and
// sequence.
CString PacketName(CString name)
{
    name.Replace(L'/', L'\\');
    const int slash = name.ReverseFind(L'\\');
    if (slash >= 0) name = name.Mid(slash + 1);
    if (name.GetLength() > 5 && name.Right(5).CompareNoCase(L".json") == 0) name = name.Left(name.GetLength() - 5);
    return name;
}

// Kept prepared on the connection: with the table there it compiles to
// nothing, so each packet does not parse the statement again.
void EnsureJournal(CDBAdapter& db)
{
    db.ExecBound(L"CREATE TABLE IF NOT EXISTS S_SyncApplied(FileName nvarchar(200) NOT NULL PRIMARY KEY, "
                 L"Digest nvarchar(64) NOT NULL DEFAULT '', ApplyDate datetime NULL DEFAULT '')",
                 {});
}

// The packet's own unit of work: a transaction, or inside a batch a
// savepoint, so a failing packet takes nothing of the others with it. The
// savepoint statements are kept prepared and go through ExecBound, which,
// as ExecDML, ties the files a packet writes to its savepoint: undone with
// it, published with the batch.

void OpenPacket(CDBAdapter& db, bool inBatch)
{
    if (inBatch) db.ExecBound(L"SAVEPOINT SyncApplyPacket", {});
    else db.BeginTransaction();
}

void ClosePacket(CDBAdapter& db, bool inBatch)
{
    if (inBatch) db.ExecBound(L"RELEASE SAVEPOINT SyncApplyPacket", {});
    else db.CommitTransaction();
}

void UndoPacket(CDBAdapter& db, bool inBatch)
{
    if (!vel::mainbll::InTransaction()) return; // the engine ended it already
    if (!inBatch) {
        db.RollbackTransaction();
        return;
    }
    db.ExecBound(L"ROLLBACK TO SAVEPOINT SyncApplyPacket", {});
    db.ExecBound(L"RELEASE SAVEPOINT SyncApplyPacket", {});
}

// The store value for the time of one packet; the previous value comes back.
class StoreValue {
public:
    StoreValue(const wchar_t* key, const wchar_t* value) : m_key(key), m_old(CUtil::GetMemoryValue(key))
    {
        CUtil::CreateMemoryMapping(key, value);
    }
    ~StoreValue() { CUtil::CreateMemoryMapping(m_key, m_old); }
    StoreValue(const StoreValue&) = delete;
    StoreValue& operator=(const StoreValue&) = delete;

private:
    const wchar_t* m_key;
    CString m_old;
};

// Mobile-report records of the packet (or of the batch that holds it) are
// written once per record at its commit, each as the packet that last asked
// for it left it; undone, nothing is written.
class MobCollect {
public:
    MobCollect() : m_opened(vel::packet::BeginMobCollect()) {}
    ~MobCollect()
    {
        if (m_opened) vel::packet::DropMobCollect();
    }
    void Flush()
    {
        if (m_opened) vel::packet::FlushMobCollect();
        m_opened = false;
    }
    MobCollect(const MobCollect&) = delete;
    MobCollect& operator=(const MobCollect&) = delete;

private:
    bool m_opened;
};

const Handler* Find(const std::vector<Handler>& rows, const CString& dataType)
{
    for (const Handler& h : rows)
        if (dataType == h.dataType) return &h;
    return nullptr;
}

CString Short(const CString& name) { return name.IsEmpty() ? CString() : L" " + name; }

std::function<int(const std::wstring&)> BatchSql(CDBAdapter& db)
{
    return [&db](const std::wstring& sql) { return db.ExecDML(sql.c_str()); };
}

// The batch opened by BeginSyncApplyBatch, and whether it holds the
// products' word index back until its commit: from its first product packet
// on, as putting the index aside has every statement compiled again.
bool g_batchOpen = false;
bool g_wordsHeld = false;

void HoldWordsForProducts(CDBAdapter& db, const Envelope& env)
{
    if (g_batchOpen && !g_wordsHeld && env.dataType == L"PROD")
        g_wordsHeld = vel::db::HoldWordIndex(db.m_db, BatchSql(db));
}

// The packet's members into the envelope, and the kind's handler; raises
// Refusal for a packet no handler takes.
const Handler& OpenEnvelope(Envelope& env)
{
    const Fields f(env.root, "packet");
    // A list or object moves out of the packet rather than being copied
    // (the sale bill's lines are most of its text); the rest stays.
    if (const Json::Value& data = f.Value("Data"); data.isObject() || data.isArray())
        env.data.swap(env.root["Data"]);
    else
        env.data = data;
    env.dataType = f.Text("DataType");
    env.aud = f.Text("AUD");
    env.clientNo = f.Text("ClientNo");
    env.dataKey = f.Text("DataKey");
    const bool deletion = env.aud == L"D" && env.dataType != L"PROD";
    const Handler* h = Find(deletion ? Handlers().deletes : Handlers().update, env.dataType);
    if (h == nullptr)
        throw Refusal(std::string(deletion ? "no delete branch for DataType " : "unknown DataType ") +
                      env.dataType.ToUtf8());
    return *h;
}

// Whose packet it is and whether this machine passes it on.
void MachinePart(Envelope& env)
{
    env.own = env.dataKey == CUtil::GetDataKey(L"_DATAKEY_");
    env.host = CUtil::GetMemoryValue(L"_ISCLIENT") != L"1";
}

} // namespace

} // namespace vel::apply

using namespace vel::apply;

int CVelMainBLL::ApplySyncFile(CString strText) { return ApplySyncFile(strText, CString()); }

int CVelMainBLL::ApplySyncFile(CString strText, CString strFileName)
{
    bool databaseFailed = false;
    return ApplySyncFile(strText, strFileName, databaseFailed);
}

int CVelMainBLL::ApplySyncFile(CString strText, CString strFileName, bool& bDatabaseFailed)
{
    return ApplySyncFileUtf8(strText.ToUtf8(), strFileName, bDatabaseFailed);
}

void vel::apply::OpenAhead(ReadPacket& packet)
{
    if (!packet.read) return;
    auto env = std::make_unique<Envelope>();
    env->root.swap(packet.root);
    try {
        const Handler& h = OpenEnvelope(*env);
        MachinePart(*env);
        // Only a kind whose reading needs nothing but the text has its step
        // made here; the others are read at their turn.
        Step step = h.readAhead ? h.parse(*env) : Step();
        packet.handler = &h;
        packet.step = std::move(step);
        packet.env = std::move(env);
    } catch (...) {
        // Read again from its bytes at its turn, and refused there.
        packet.read = false;
        packet.digest.clear();
        packet.mended.clear();
    }
}

int CVelMainBLL::ApplySyncFileUtf8(const std::string& bytes, CString strFileName, bool& bDatabaseFailed)
{
    return ApplyPacketUtf8(bytes, nullptr, strFileName, bDatabaseFailed);
}

int vel::apply::ApplyReadPacket(ReadPacket& packet, const CString& fileName, bool& databaseFailed)
{
    return ApplyPacketUtf8(packet.bytes, &packet, fileName, databaseFailed);
}

// `read`: the packet as read ahead of its turn, when it was.
int vel::apply::ApplyPacketUtf8(const std::string& bytes, ReadPacket* read, const CString& strFileName, bool& bDatabaseFailed)
{
    if (read != nullptr && !read->read) read = nullptr;
    bDatabaseFailed = false;
    // Code under the steps catches its own exceptions and answers a plain
    // failure: the database's failures on this thread are counted instead.
    const unsigned long long storageFailures = CDBAdapter::StorageFailuresOnThread();
    const CString name = PacketName(strFileName);
    // Text that is not UTF-8 reads (and is journalled) as it did through the
    // wide text: each bad sequence a replacement character.
    std::string mended;
    if (read == nullptr && !vel::IsValidUtf8(bytes)) mended = CString(bytes).ToUtf8();
    const std::string& utf8 = read != nullptr ? read->Utf8() : mended.empty() ? bytes : mended;
    CDBAdapter& db = *CDBAdapter::GetInstance();

    // Read and check everything before the database is touched.
    Envelope ownEnv;
    Step step;
    // A packet read ahead takes its tree back, spent, however this ends: the
    // caller frees it elsewhere.
    struct GiveBack {
        ReadPacket* read;
        Envelope& env;
        ~GiveBack()
        {
            if (read == nullptr) return;
            read->root.swap(env.root);
            read->data.swap(env.data);
        }
    } giveBack{read != nullptr && read->env == nullptr ? read : nullptr, ownEnv};
    // A packet whose envelope was opened ahead is applied in it: its step,
    // when made then, holds it.
    Envelope& env = read != nullptr && read->env != nullptr ? *read->env : ownEnv;
    try {
        if (read != nullptr && read->env != nullptr) {
            // The machine's part is taken now, as ever; a step made ahead
            // for another part is made again.
            const bool own = env.own, host = env.host;
            MachinePart(env);
            if (read->step && env.own == own && env.host == host) step = std::move(read->step);
            else step = read->handler->parse(env);
        } else {
            if (read != nullptr) env.root.swap(read->root);
            else env.root = vel::packet::ParsePacketText(utf8);
            const Handler& h = OpenEnvelope(env);
            MachinePart(env);
            step = h.parse(env);
        }
    } catch (const std::exception& e) {
        Log(L"ApplySyncFile refused" + Short(name) + L": " + CString(std::string(e.what())));
        return 0;
    } catch (CppSQLite3Exception& e) {
        bDatabaseFailed = CDBAdapter::IsStorageFailure(e.errorCode());
        Log(L"ApplySyncFile failed" + Short(name) + L": " + CString(e.errorMessage()));
        return 0;
    } catch (...) {
        Log(L"ApplySyncFile refused" + Short(name));
        return 0;
    }

    const CString digest(read != nullptr ? read->digest : PacketDigest(utf8));
    // Save operations write no packets of their own while received data is
    // applied: the steps pass the change on themselves.
    StoreValue applying(L"_CLIENT_UPDATE", L"1");
    bool open = false;
    bool inBatch = false;
    try {
        // Waits for the other thread's transaction, and may give up.
        inBatch = vel::mainbll::InTransaction();
        if (!name.IsEmpty()) {
            EnsureJournal(db);
            if (db.ScalarBound(L"SELECT Digest FROM S_SyncApplied WHERE FileName=?", {name}) == digest) return 1;
        }
        if (inBatch) HoldWordsForProducts(db, env);
        OpenPacket(db, inBatch);
        open = true;
        MobCollect mobile;
        const int result = step ? step() : 1;
        if (result == 0) {
            open = false;
            UndoPacket(db, inBatch);
            bDatabaseFailed = CDBAdapter::StorageFailuresOnThread() != storageFailures;
            Log(L"ApplySyncFile failed" + Short(name) + L": DataType " + env.dataType +
                (bDatabaseFailed ? L" (database)" : L""));
            return 0;
        }
        if (!name.IsEmpty())
            db.ExecBound(L"INSERT OR REPLACE INTO S_SyncApplied(FileName,Digest,ApplyDate) VALUES(?,?,?)",
                         {name, digest, CUtil::GetCurDateTimeString()});
        vel::packet::BuildMobCollect();
        mobile.Flush();
        ClosePacket(db, inBatch);
        return 1;
    } catch (CppSQLite3Exception& e) {
        bDatabaseFailed = CDBAdapter::IsStorageFailure(e.errorCode());
        Log(L"ApplySyncFile failed" + Short(name) + L": " + CString(e.errorMessage()));
    } catch (const std::bad_alloc&) {
        bDatabaseFailed = true;
        Log(L"ApplySyncFile failed" + Short(name) + L": out of memory");
    } catch (const std::exception& e) {
        Log(L"ApplySyncFile failed" + Short(name) + L": " + CString(std::string(e.what())));
    } catch (...) {
        Log(L"ApplySyncFile failed" + Short(name));
    }
    if (open) {
        try {
            UndoPacket(db, inBatch);
        } catch (...) {
        }
    }
    bDatabaseFailed = bDatabaseFailed || CDBAdapter::StorageFailuresOnThread() != storageFailures;
    return 0;
}

BOOL CVelMainBLL::BeginSyncApplyBatch()
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    bool begun = false;
    try {
        if (vel::mainbll::InTransaction()) return FALSE;
        db.BeginTransaction();
        begun = true;
        vel::packet::BeginMobCollect();
        g_batchOpen = true;
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        Log(L"BeginSyncApplyBatch: " + CString(e.errorMessage()));
    } catch (const std::exception& e) {
        Log(L"BeginSyncApplyBatch: " + CString(std::string(e.what())));
    }
    // A batch half opened holds the connection for nothing.
    try {
        if (begun && vel::mainbll::InTransaction()) db.RollbackTransaction();
    } catch (...) {
    }
    return FALSE;
}

BOOL CVelMainBLL::EndSyncApplyBatch(BOOL bCommit)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // A rollback gives the index its own triggers back with the rest.
    const bool held = std::exchange(g_wordsHeld, false);
    g_batchOpen = false;
    try {
        if (!vel::mainbll::InTransaction()) {
            vel::packet::DropMobCollect();
            if (bCommit) Log(L"EndSyncApplyBatch: the batch's transaction ended before its commit");
            return FALSE;
        }
        if (!bCommit) {
            vel::packet::DropMobCollect();
            db.RollbackTransaction();
            return FALSE;
        }
        if (held) vel::db::CatchUpWordIndex(BatchSql(db));
        vel::packet::FlushMobCollect();
        db.CommitTransaction();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        Log(L"EndSyncApplyBatch: " + CString(e.errorMessage()));
    } catch (const std::exception& e) {
        Log(L"EndSyncApplyBatch: " + CString(std::string(e.what())));
    }
    vel::packet::DropMobCollect();
    try {
        if (vel::mainbll::InTransaction()) db.RollbackTransaction();
    } catch (...) {
    }
    return FALSE;
}
