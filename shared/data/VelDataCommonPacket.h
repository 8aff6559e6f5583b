// What the data-change packet writers of CVelDataCommon share: reading rows
// into JSON, writing a file whole, tying it to the open transaction, and the
// notice to the main window.
#pragma once

#include "CppSQLite3U.h"
#include "afx.h"

#include <json/json.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vel::packet {

std::string U8(const CString& text);
// The hexadecimal digits of a new GUID: a key part that never repeats.
CString NewKey();
// Level 1, flushed at once.
void Log(const CString& text);

// The query's columns of the current row; a NULL column gives "".
Json::Value RowObject(CppSQLite3Query& q);
// The first row of the query, or null when there is none.
Json::Value FirstRow(const CString& sql);
Json::Value FirstRow(CppSQLite3Query q);
// The columns of every row merged into one object (later rows win), or null.
Json::Value MergedRows(const CString& sql);
// An array of row objects, or null when there is no row.
Json::Value RowArray(const CString& sql);
Json::Value RowArray(CppSQLite3Query q);
// The JSON text of RowArray(q) (as CompactJson writes it), made without the
// tree: "null" when there is no row.
std::string RowArrayText(CppSQLite3Query q);
// The text of an object of the query's first row and more (name and the
// text of its value), in the tree's order: a member of more takes the place
// of the row's member of that name. Empty when there is no row. Finalizes
// the query.
std::string RowObjectText(CppSQLite3Query q, const std::map<std::string, std::string>& more);
// The named column of the current row, or "" when the query has none.
CString Column(CppSQLite3Query& q, LPCTSTR name);
// The index of the column RowObjectText writes under the name (spelled as
// the query names it), or -1 when it writes none.
int WrittenColumn(CppSQLite3Query& q, const std::string& name);

// The key as part of a file name: characters that would leave the folder or
// that a file name cannot hold become "_". Keys may come from another machine.
CString SafeFileKey(CString key);

// A key that goes into SQL without quotes: only an integer text is accepted.
bool IsIntegerKey(const CString& key);

// Where the packet writers' own time goes since the process started, for
// the benchmarks: writing and naming packet files, and the settings-file
// counters.
struct WriteCost {
    double fileMs = 0;
    double settingsMs = 0;
};
WriteCost& Cost();

// A value of VelClient.ini as CUtil::GetVelClientINIVal reads it, kept
// while the file stays the same (one stat per call tells): for values read
// at every save. A change another process makes is seen at the next call.
CString SettingsValue(LPCTSTR section, LPCTSTR key, LPCTSTR fallback);

// The next number of a counter kept in VelClient.ini, section SYSCONFIG.
// The file holds the highest number reserved: numbers are reserved in
// blocks, so the file is written (and synced) once per block, not once per
// save. Inside a transaction the file is read once, the numbers are handed
// out from memory and a new block, when one is needed, is written just
// before the commit (a failed write rolls the transaction back); outside a
// transaction at once. A crash may skip numbers, never give one out twice; a
// value someone else wrote to the file is where the next number comes from.
long long NextCounter(LPCTSTR key);
// Sets a counter of NextCounter back so that the next number given is
// value + 1 (a new baseline numbers its packets from the start). Taken
// under the connection, with no transaction open on it: one numbering
// packets meanwhile could write its reserved block back over the reset or
// hand out numbers from before it. False (nothing changed) when this thread
// holds a transaction or the file could not be written.
bool ResetCounter(LPCTSTR key, long long value);

// Whether the folder is there (made when it is not), as CUtil::DirIsExist
// with creation. Inside a transaction (the connection held) a folder found
// once is taken as found: every received packet names a file in the same
// two folders.
bool FolderThere(const CString& folder);

// Writes the text whole as the file at the path. Inside a transaction it is
// a row of the outbox that goes with the commit and the file is written
// after it (PacketOutbox.h); a rollback leaves neither. Outside one, at once
// and synced. notify posts the notice once the file is there. FALSE when
// the text could not be written (inside a transaction: it cannot commit).
BOOL PublishFile(const CString& path, const std::string& utf8, bool notify);
// The whole text under a temporary name beside the path (a disk path), then
// the path's: never half a file under the name. synced: before the naming.
bool WriteNamed(const std::string& path, const std::string& utf8, bool synced);
// Removes from the folder (a disk path) the temporary files of WriteNamed
// whose writing process is gone: it was killed before it could name them.
// Returns how many were removed.
int RemoveStrayTempFiles(const std::string& folder);

// The writer frame from the envelope on: text, name from label and key part,
// publication. Returns the packet's path, or "" when it was not written.
CString WriteEnvelope(const Json::Value& envelope, const CString& label, const CString& keyPart, bool notify);
// Envelope and frame in one.
CString WritePacket(LPCTSTR dataType, LPCTSTR aud, LPCTSTR label, const CString& keyPart, const Json::Value& data,
                    const CString& dataKey, bool notify);
// The same for data that is not needed afterwards: it moves into the envelope.
CString WritePacket(LPCTSTR dataType, LPCTSTR aud, LPCTSTR label, const CString& keyPart, Json::Value&& data,
                    const CString& dataKey, bool notify);
// And with members of data already written as text (RowArrayText): each
// named member is written as its text.
CString WritePacket(LPCTSTR dataType, LPCTSTR aud, LPCTSTR label, const CString& keyPart, Json::Value&& data,
                    const std::vector<std::pair<const char*, std::string>>& written, const CString& dataKey,
                    bool notify);

// And with all of data written as text.
CString WritePacketText(LPCTSTR dataType, LPCTSTR aud, LPCTSTR label, const CString& keyPart, const std::string& data,
                        const CString& dataKey, bool notify);

// A packet whose Data is the first row of the query. No row: logs the query
// followed by notFound and gives 0; a failed write logs failure.
int WriteRowPacket(const CString& sql, LPCTSTR notFound, LPCTSTR dataType, LPCTSTR label, const CString& keyPart,
                   bool notify, const CString& dataKey, LPCTSTR failure);
// A key that goes into SQL without quotes must be an integer; anything else
// is logged under the writer's name and refused.
bool AcceptIntegerKey(LPCTSTR writer, const CString& key);

// One kind of bill packet: its queries ("%s" the bill number) and labels.
// The queries take the bill's number as their one parameter.
struct BillKind {
    LPCTSTR dataType;
    LPCTSTR label;
    LPCTSTR header;
    LPCTSTR lines;
    bool lineExtend;  // BillListExtend
    LPCTSTR money;    // RecData, or nullptr
    LPCTSTR receipt;  // the receipt bill that follows the packet, or nullptr
    LPCTSTR extendType = nullptr; // the bill type whose extension goes as BillExtend, or nullptr
    // The head of the receipt found by the bill as receipt finds it, or
    // nullptr: read once for the receipt's number and its packet.
    LPCTSTR receiptHead = nullptr;
};
// The bill writer frame: header, lines and the kind's lists, then what
// addMembers (may be empty) puts into the empty object it is given, over the
// header's members of the same name, the packet, and the receipt packet.
int WriteBill(const BillKind& kind, const CString& code, CString& path, int notify, const CString& dataKey,
              const std::function<void(Json::Value&)>& addMembers);

// Message 5033 (1, 1013) to the main window.
void PostNotice();

// Collecting mobile-report records: while open on this thread, each record
// file is written once per key (the last request wins) instead of once per
// save that touches it. Each request still takes its version number at
// once, so the file carries the number its last request took, as if written
// then; a request undone with its savepoint or transaction is taken back
// (the key's earlier one stands again). Other threads write at once.
// BeginMobCollect is true when this call opened the collection (nested
// calls join the open one). BuildMobCollect reads the records asked for
// since the last build as the data stands now (the end of a received
// packet, so the file holds what applying that packet alone would leave);
// FlushMobCollect reads the rest and writes every file inside the open
// transaction, before its commit, and closes the collection; DropMobCollect
// closes it without writing.
bool BeginMobCollect();
void BuildMobCollect();
void FlushMobCollect();
void DropMobCollect();

// Deferring a sale bill's mobile-report records (the cashier's checkout):
// while a scope is open on this thread, a saved bill's records asked for
// inside a transaction are not read and written there; the transaction
// notes the bill in T_PendingMob instead, so a checkout commits without
// them and they are never lost. WriteDeferredMob reads and writes the noted
// bills' records as the data then stands (each file takes its version number
// then) and drops the notes; the cashier calls it when idle after a
// checkout. Bills deleted meanwhile write nothing (their deletion wrote its
// own records). A deletion's records are never deferred: they must be read
// before the bill's rows go. With bLook it also looks for notes that a
// process which ended before writing them left (at start-up). Returns the
// number of noted bills it went through.
class MobDeferScope {
public:
    MobDeferScope();
    ~MobDeferScope();
    MobDeferScope(const MobDeferScope&) = delete;
    MobDeferScope& operator=(const MobDeferScope&) = delete;
};
int WriteDeferredMob(bool bLook = false);
// True while committed notes wait for WriteDeferredMob.
bool MobDeferredWaiting();

} // namespace vel::packet
