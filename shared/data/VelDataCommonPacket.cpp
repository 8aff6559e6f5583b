// Data-change packets: envelope, file names and counters, and the frame every
// writer goes through.
#include "VelDataCommonPacket.h"

#include "CompactJson.h"
#include "DBAdapter.h"
#include "FileSystem.h"
#include "JsonHelper.h"
#include "PacketOutbox.h"
#include "ProfileBatch.h"
#include "StdioFileEx.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "WinUser.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vel::packet {

std::string U8(const CString& text) { return CJsonHelper::CString2stdString(text); }

CString NewKey() { return CUtil::GetMiliSecondTime(); }

void Log(const CString& text) { CSuperLog::WriteLog(text, CSuperLog::enLogInfoNormal, true); }

namespace {

std::vector<std::string> ColumnNames(CppSQLite3Query& q) { return q.fieldNamesUtf8(); }

// The engine's own UTF-8 text of each column (what the wide text would give
// back), without the trip through wide text.
Json::Value RowObject(CppSQLite3Query& q, const std::vector<std::string>& names)
{
    Json::Value row(Json::objectValue);
    thread_local std::vector<std::string_view> values;
    q.getRowBytes(values);
    for (size_t i = 0; i < names.size() && i < values.size(); ++i)
        row[names[i]] = Json::Value(values[i].data(), values[i].data() + values[i].size());
    return row;
}

// How the rows of a column list are written: the members in the tree's
// order (by the names' bytes; of columns with the same name the last one
// counts, as in RowObject), each with its written key.
struct RowLayout {
    std::vector<std::string> names;
    std::vector<std::string> members; // sorted, each name once
    std::vector<int> columns;
    std::vector<std::string> keys; // "name":
};

RowLayout MakeRowLayout(std::vector<std::string> names)
{
    std::vector<std::pair<std::string, int>> sorted;
    for (size_t i = 0; i < names.size(); ++i) sorted.emplace_back(names[i], static_cast<int>(i));
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    RowLayout layout;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && sorted[i - 1].first == sorted[i].first) {
            layout.columns.back() = sorted[i].second;
            continue;
        }
        std::string key;
        AppendJsonString(key, sorted[i].first.data(), sorted[i].first.size());
        layout.keys.push_back(key + ':');
        layout.columns.push_back(sorted[i].second);
        layout.members.push_back(sorted[i].first);
    }
    layout.names = std::move(names);
    return layout;
}

// The layout of the query's columns. The same few queries are written over
// and over: their layouts are kept, found by the names themselves (a table
// given new columns gets a new one).
const RowLayout& LayoutOf(CppSQLite3Query& q)
{
    constexpr size_t kKept = 16;
    thread_local std::vector<RowLayout> kept;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!q.fieldNamesUtf8Are(kept[i].names)) continue;
        // The most used stay at the front.
        if (i > 0) std::swap(kept[i], kept[i - 1]);
        return kept[i > 0 ? i - 1 : 0];
    }
    if (kept.size() == kKept) kept.pop_back();
    kept.push_back(MakeRowLayout(ColumnNames(q)));
    return kept.back();
}

} // namespace

Json::Value RowObject(CppSQLite3Query& q) { return RowObject(q, ColumnNames(q)); }

Json::Value FirstRow(CppSQLite3Query q)
{
    Json::Value row;
    if (!q.eof()) row = RowObject(q);
    q.finalize();
    return row;
}

Json::Value FirstRow(const CString& sql) { return FirstRow(CDBAdapter::GetInstance()->ExecQuery(sql)); }

Json::Value MergedRows(const CString& sql)
{
    CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
    Json::Value merged;
    for (; !q.eof(); q.nextRow()) {
        Json::Value row = RowObject(q);
        if (merged.isNull()) merged = Json::Value(Json::objectValue);
        for (const std::string& name : row.getMemberNames()) merged[name] = row[name];
    }
    q.finalize();
    return merged;
}

Json::Value RowArray(CppSQLite3Query q)
{
    Json::Value rows;
    const std::vector<std::string> names = ColumnNames(q);
    for (; !q.eof(); q.nextRow()) rows.append(RowObject(q, names));
    q.finalize();
    return rows;
}

Json::Value RowArray(const CString& sql) { return RowArray(CDBAdapter::GetInstance()->ExecQuery(sql)); }

std::string RowArrayText(CppSQLite3Query q)
{
    if (q.eof()) {
        q.finalize();
        return "null";
    }
    const RowLayout& layout = LayoutOf(q);
    thread_local std::vector<std::string_view> values;
    std::string out = "[";
    for (bool first = true; !q.eof(); q.nextRow(), first = false) {
        if (!first) out += ',';
        out += '{';
        q.getRowBytes(values);
        for (size_t m = 0; m < layout.columns.size(); ++m) {
            if (m > 0) out += ',';
            out += layout.keys[m];
            const std::string_view v = values[static_cast<size_t>(layout.columns[m])];
            AppendJsonString(out, v.data(), v.size());
        }
        out += '}';
    }
    q.finalize();
    out += ']';
    return out;
}

std::string RowObjectText(CppSQLite3Query q, const std::map<std::string, std::string>& more)
{
    if (q.eof()) {
        q.finalize();
        return std::string();
    }
    const RowLayout& layout = LayoutOf(q);
    thread_local std::vector<std::string_view> values;
    q.getRowBytes(values);
    size_t size = 2 + layout.columns.size();
    for (size_t m = 0; m < layout.columns.size(); ++m)
        size += layout.keys[m].size() + values[static_cast<size_t>(layout.columns[m])].size() + 2;
    for (const auto& [name, value] : more) size += name.size() + value.size() + 4;
    std::string out;
    out.reserve(size);
    out += '{';
    size_t m = 0;
    auto x = more.begin();
    while (m < layout.members.size() || x != more.end()) {
        if (out.size() > 1) out += ',';
        if (x == more.end() || (m < layout.members.size() && layout.members[m] < x->first)) {
            out += layout.keys[m];
            const std::string_view v = values[static_cast<size_t>(layout.columns[m])];
            AppendJsonString(out, v.data(), v.size());
            ++m;
            continue;
        }
        if (m < layout.members.size() && layout.members[m] == x->first) ++m;
        AppendJsonString(out, x->first.data(), x->first.size());
        out += ':';
        out += x->second;
        ++x;
    }
    q.finalize();
    out += '}';
    return out;
}

int WrittenColumn(CppSQLite3Query& q, const std::string& name)
{
    const RowLayout& layout = LayoutOf(q);
    const auto at = std::lower_bound(layout.members.begin(), layout.members.end(), name);
    if (at == layout.members.end() || *at != name) return -1;
    return layout.columns[static_cast<size_t>(at - layout.members.begin())];
}

CString Column(CppSQLite3Query& q, LPCTSTR name)
{
    for (int i = 0; i < q.numFields(); ++i)
        if (q.fieldName(i).CompareNoCase(name) == 0) return q.getStringField(i, L"");
    return CString();
}

CString SafeFileKey(CString key)
{
    for (int i = 0; i < key.GetLength(); ++i)
        if (key[i] < 0x20 || std::wcschr(L"\\/:*?\"<>|", key[i]) != nullptr) key.SetAt(i, L'_');
    return key;
}

bool IsIntegerKey(const CString& key)
{
    CString k = key;
    k.Trim();
    int start = (k.GetLength() > 1 && k[0] == L'-') ? 1 : 0;
    if (k.GetLength() == start || k.GetLength() > 18) return false;
    for (int i = start; i < k.GetLength(); ++i)
        if (!std::iswdigit(k[i])) return false;
    return true;
}

int WriteRowPacket(const CString& sql, LPCTSTR notFound, LPCTSTR dataType, LPCTSTR label, const CString& keyPart,
                   bool notify, const CString& dataKey, LPCTSTR failure)
{
    Json::Value row = FirstRow(sql);
    if (row.isNull()) {
        Log(sql + notFound);
        return 0;
    }
    if (WritePacket(dataType, L"U", label, keyPart, row, dataKey, notify).IsEmpty()) {
        Log(failure);
        return 0;
    }
    return 1;
}

bool AcceptIntegerKey(LPCTSTR writer, const CString& key)
{
    if (IsIntegerKey(key)) return true;
    Log(CString(writer) + L" ERROR KEY=" + key);
    return false;
}

WriteCost& Cost()
{
    static WriteCost cost;
    return cost;
}

namespace {

// Adds the time of its scope to one of the costs.
class CostTimer {
public:
    explicit CostTimer(double& sink) : m_sink(sink), m_start(std::chrono::steady_clock::now()) {}
    ~CostTimer() { m_sink += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count(); }
    CostTimer(const CostTimer&) = delete;
    CostTimer& operator=(const CostTimer&) = delete;

private:
    double& m_sink;
    std::chrono::steady_clock::time_point m_start;
};

// How many numbers of a counter one write of the settings file reserves. The
// file holds the highest number reserved, so the sync of its write is paid
// once per block; a crash skips the rest of the block, and no number is ever
// given twice.
constexpr long long kCounterBlock = 256;

// What this process knows of a counter: the last number it gave in a
// committed change and the value it last wrote to the file. A file that
// holds anything else was written by someone else (another process, or a
// reset of the counter): its value is then taken as the last number given.
// A child made by fork knows what its parent knew, not what it wrote.
struct CounterState {
    long long last = 0;
    long long written = -1;
    pid_t owner = 0;
};

// One transaction's share of the counters: its serial and the last number
// given of each counter it used.
struct CounterReservation {
    unsigned long long serial = 0;
    std::map<std::wstring, long long> last;
};

// Guarded by the connection, as every use of the counters.
std::map<std::wstring, CounterState>& Counters()
{
    static std::map<std::wstring, CounterState> counters;
    return counters;
}

// What was last read from the settings file. Its values are read again
// only when the file under its name is another one or has changed: every
// writer of the file replaces it whole. The file read is kept open, so that
// no later file can take its inode number while its values are kept.
struct SettingsFileView {
    std::mutex lock;
    CString path;
    std::string native;
    int fd = -1;
    struct stat st {};
    std::map<std::wstring, CString> values; // section, key and fallback, each ended by a line feed
};

bool SameFileState(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

CString SettingsValue(LPCTSTR section, LPCTSTR key, LPCTSTR fallback)
{
    // Never destroyed: a thread may read it while the process ends.
    static SettingsFileView& view = *new SettingsFileView;
    std::lock_guard<std::mutex> g(view.lock);
    const CString path = CUtil::GetCurrentPath() + L"\\VelClient.ini";
    std::wstring asked = section;
    asked += L'\n';
    asked += key;
    asked += L'\n';
    asked += fallback;
    struct stat now;
    if (view.fd >= 0 && path == view.path && ::stat(view.native.c_str(), &now) == 0 && SameFileState(now, view.st)) {
        const auto known = view.values.find(asked);
        if (known != view.values.end()) return known->second;
    } else {
        if (view.fd >= 0) ::close(view.fd);
        view.fd = -1;
        view.values.clear();
        view.path = path;
        view.native = vel::NativePath(path);
        // Opened before it is read: a file replaced in between is read anew
        // at the next call, as its inode is not the one held.
        view.fd = ::open(view.native.c_str(), O_RDONLY | O_CLOEXEC);
        if (view.fd >= 0 && (::fstat(view.fd, &view.st) != 0 || !S_ISREG(view.st.st_mode))) {
            ::close(view.fd);
            view.fd = -1;
        }
    }
    const CString value = CUtil::GetVelClientINIVal(section, key, fallback);
    if (view.fd >= 0) view.values[asked] = value;
    return value;
}

namespace {

long long ReadCounter(LPCTSTR key)
{
    CostTimer t(Cost().settingsMs);
    const CString old = SettingsValue(L"SYSCONFIG", key, L"0");
    return IsIntegerKey(old) ? std::wcstoll(old.GetString(), nullptr, 10) : 0;
}

// The last number given of the counter, as far as the file allows.
long long LastGiven(const std::wstring& key)
{
    CounterState& state = Counters()[key];
    const long long file = ReadCounter(key.c_str());
    if (file != state.written || state.owner != ::getpid()) state = {file, file, ::getpid()};
    return state.last;
}

// Makes the numbers given up to each counter's last durable: a new block is
// reserved for those past their reservation, all in one replacement of the
// file (one sync), and none when every number is already reserved.
bool Reserve(const std::map<std::wstring, long long>& last)
{
    std::vector<std::pair<std::wstring, std::wstring>> values;
    for (const auto& [key, value] : last)
        if (value > Counters()[key].written) values.emplace_back(key, std::to_wstring(value + kCounterBlock - 1));
    if (!values.empty()) {
        CostTimer t(Cost().settingsMs);
        if (!WritePrivateProfileStrings(L"SYSCONFIG", values, CUtil::GetCurrentPath() + L"\\VelClient.ini"))
            return false;
    }
    for (const auto& [key, value] : last) Counters()[key].last = value;
    for (const auto& [key, value] : values) Counters()[key].written = std::wcstoll(value.c_str(), nullptr, 10);
    return true;
}

} // namespace

long long NextCounter(LPCTSTR key)
{
    // Guarded by the connection: only the thread holding the transaction
    // hands out its numbers.
    static std::shared_ptr<CounterReservation> reservation;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    auto hold = db.Lock();
    sqlite3* h = db.m_db.getHandle();
    if (h == nullptr || sqlite3_get_autocommit(h) != 0) {
        const long long next = LastGiven(key) + 1;
        Reserve({{key, next}});
        return next;
    }
    if (!reservation || reservation->serial != db.TransactionSerial()) {
        reservation = std::make_shared<CounterReservation>();
        reservation->serial = db.TransactionSerial();
        // A transaction rolled back gave no number for good: the next one
        // gives them again.
        db.BeforeCommit([r = reservation] { return Reserve(r->last); });
    }
    auto at = reservation->last.find(key);
    if (at == reservation->last.end()) at = reservation->last.emplace(key, LastGiven(key)).first;
    return ++at->second;
}

bool ResetCounter(LPCTSTR key, long long value)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    auto hold = db.Lock();
    sqlite3* h = db.m_db.getHandle();
    if (h != nullptr && sqlite3_get_autocommit(h) == 0) return false;
    const std::wstring text = std::to_wstring(value);
    if (!WritePrivateProfileStrings(L"SYSCONFIG", {{key, text}}, CUtil::GetCurrentPath() + L"\\VelClient.ini"))
        return false;
    Counters()[key] = {value, value, ::getpid()};
    return true;
}

void PostNotice()
{
    HWND h = CUtil::GetVelMainDlgHwnd();
    if (h != nullptr) ::PostMessage(h, 5033, 1, 1013);
}

namespace {

// Old versions of replaced files (mobile records above all: a customer's
// record is replaced at each of its sales) are moved into this folder of the
// program folder and removed there by a thread of their own. Removing a file
// whose data are on the disk waits for the file system to free its blocks:
// about 4 ms each on a busy disk, inside the commit of the change. A process
// that ends first leaves its old versions there, and the next one to retire a
// file there clears the folder.
const wchar_t kPacketRetiredFolder[] = L"~retired";

struct PacketRetiredFiles {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::string> files;
    std::vector<std::string> folders; // to clear of what earlier processes left
    std::set<std::string> seen;        // folders cleared or about to be
    // The process whose thread removes them: a child made by fork has
    // neither that thread nor a usable lock.
    std::atomic<pid_t> owner{0};
};

// Never destroyed: its thread may still wait on it while the process ends.
PacketRetiredFiles& PacketRetired()
{
    static PacketRetiredFiles* files = new PacketRetiredFiles;
    return *files;
}

void PacketRetiredWorker(PacketRetiredFiles* state)
{
    std::unique_lock<std::mutex> g(state->lock);
    for (;;) {
        state->wake.wait(g, [state] { return !state->files.empty() || !state->folders.empty(); });
        std::vector<std::string> files, folders;
        files.swap(state->files);
        folders.swap(state->folders);
        g.unlock();
        for (const std::string& folder : folders) {
            std::error_code ec;
            for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
                files.push_back(it->path().string());
        }
        for (const std::string& f : files) ::unlink(f.c_str());
        g.lock();
    }
}

// Takes the file (swapped out of its name) out of its folder at once and has
// it removed later; removes it at once where it cannot be moved.
void PacketRetire(const std::string& file)
{
    PacketRetiredFiles& state = PacketRetired();
    const pid_t self = ::getpid();
    const pid_t owner = state.owner.load();
    std::string folder;
    if (owner == 0 || owner == self) {
        vel::ExactNewNames programNames;
        folder = vel::NativePath(CUtil::GetCurrentPath() + L"\\" + kPacketRetiredFolder);
    }
    const size_t slash = file.rfind('/');
    const std::string moved = folder + "/" + file.substr(slash == std::string::npos ? 0 : slash + 1);
    bool away = !folder.empty() && ::rename(file.c_str(), moved.c_str()) == 0;
    if (!away && !folder.empty() && errno == ENOENT && ::mkdir(folder.c_str(), 0777) == 0)
        away = ::rename(file.c_str(), moved.c_str()) == 0;
    if (!away) {
        ::unlink(file.c_str());
        return;
    }
    std::lock_guard<std::mutex> g(state.lock);
    if (state.owner.load() == 0) {
        state.owner = self;
        std::thread(PacketRetiredWorker, &state).detach();
    }
    if (state.seen.insert(folder).second) state.folders.push_back(folder);
    state.files.push_back(moved);
    state.wake.notify_one();
}

// Gives the temporary file its name (both paths as the disk knows them). A
// file already under the name is swapped out and then retired instead of
// renamed over: ext4 writes out the data of every file renamed over another
// before the rename returns, which cost a millisecond or more per replaced
// mobile record. The name holds a whole file all the time, the old one or
// the new one.
bool GiveName(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty()) return false;
    // A new name (every sequence-numbered packet): one rename that never
    // replaces, without looking first.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) return false;
    struct stat st;
    if (::lstat(to.c_str(), &st) != 0) {
        // A file system without that rename.
        return errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0;
    }
    if (!S_ISREG(st.st_mode) || ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0)
        return false;
    PacketRetire(from);
    return true;
}

// A part for a temporary name no other writer uses: this process's id, a
// random start drawn once (a later process may get the same id) and a
// count. A GUID per file cost a draw from the system each time. The id in
// hexadecimal, the count in sixteen hexadecimal digits, written without the
// formatter.
CString TempTag()
{
    static std::atomic<unsigned long long> next{std::random_device{}() * 0x9E3779B97F4A7C15ull};
    static const wchar_t kHex[] = L"0123456789abcdef";
    wchar_t tag[8 + 16 + 1];
    size_t length = 0;
    const unsigned pid = static_cast<unsigned>(::getpid());
    int top = 28;
    while (top > 0 && (pid >> top) == 0) top -= 4;
    for (int shift = top; shift >= 0; shift -= 4) tag[length++] = kHex[(pid >> shift) & 15];
    const unsigned long long count = next.fetch_add(1);
    for (int shift = 60; shift >= 0; shift -= 4) tag[length++] = kHex[(count >> shift) & 15];
    tag[length] = 0;
    return CString(tag);
}

// The whole text into the open file, synced when asked. On the disk before
// the file can get its name: after a power loss a named file whose data was
// still in memory can be found empty.
bool WriteWholeText(int fd, const std::string& utf8, bool sync)
{
    size_t done = 0;
    while (done < utf8.size()) {
        const ssize_t n = ::write(fd, utf8.data() + done, utf8.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done == utf8.size() && (!sync || ::fdatasync(fd) == 0 || errno == EINVAL);
}

// The whole text under a new file; false (and no file) when it cannot be.
// Synced only when asked: the outbox makes a transaction's files durable.
bool WriteNewFile(const std::string& file, const std::string& utf8, bool sync)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = WriteWholeText(fd, utf8, sync);
    if (::close(fd) != 0 || !written) {
        ::unlink(file.c_str());
        return false;
    }
    return true;
}

// The temporary name beside the path that WriteNamed writes under.
std::string TempNameFor(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "~" + path.substr(name) + "." + U8(TempTag()) + ".tmp";
}

// The whole text in a file of the path's folder that has no name yet, then
// linked under the path: one entry of the folder made instead of a
// temporary one made, renamed and removed, and a process killed meanwhile
// leaves nothing behind. A name already taken (a record replaced) gets the
// file under a temporary name first, then as GiveName gives it. 1: written;
// 0: the text could not be written whole; -1: not done, nothing left (a file
// system or kernel without such files): the caller writes it by name.
int WriteLinked(const std::string& path, const std::string& utf8, bool sync)
{
    // Once the system showed it cannot (no such files, no /proc), every file
    // goes by name at once instead of being written twice.
    static std::atomic<bool> unavailable{false};
    if (unavailable.load(std::memory_order_relaxed)) return -1;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) unavailable = true;
        return -1;
    }
    if (!WriteWholeText(fd, utf8, sync)) {
        ::close(fd);
        return 0;
    }
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    int result = -1;
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        result = 1;
    } else if (errno == ENOENT) {
        // The folder was there a moment ago: /proc is not.
        unavailable = true;
    } else if (errno == EEXIST) {
        const std::string temp = TempNameFor(path);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            result = GiveName(temp, path) ? 1 : 0;
            if (result == 0) ::unlink(temp.c_str());
        }
    }
    if (::close(fd) != 0 && result == 1) result = 0;
    return result;
}

} // namespace

bool WriteNamed(const std::string& path, const std::string& utf8, bool sync)
{
    const int linked = WriteLinked(path, utf8, sync);
    if (linked >= 0) return linked == 1;
    // The synchronisation worker takes "*.json" only: the text is complete
    // under a name it never looks at before it gets its own.
    const std::string temp = TempNameFor(path);
    if (!WriteNewFile(temp, utf8, sync)) return false;
    if (GiveName(temp, path)) return true;
    ::unlink(temp.c_str());
    return false;
}

int RemoveStrayTempFiles(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    int removed = 0;
    for (; !ec && it != end; it.increment(ec)) {
        // "~<name>.<writer's process in hex><16 hex digits>.tmp"
        const std::string name = it->path().filename().string();
        if (name.size() < 6 || name[0] != '~' || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
        const std::string stem = name.substr(0, name.size() - 4);
        const size_t dot = stem.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string tag = stem.substr(dot + 1);
        if (tag.size() <= 16 || tag.size() > 24 ||
            tag.find_first_not_of("0123456789abcdef") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stoul(tag.substr(0, tag.size() - 16), nullptr, 16));
        // A living writer may be about to name its file.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code rm;
        if (std::filesystem::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

namespace {

// The folder as the disk knows it. Inside one transaction (the connection
// held) a folder found once is taken as found: an import writes two files
// for each of thousands of rows into the same two folders, and each finding
// looks at every part of the path.
std::string NativeFolder(const CString& folder, CDBAdapter& db, bool inTransaction)
{
    static unsigned long long serial = 0;
    static std::map<std::wstring, std::string> found;
    if (!inTransaction || serial != db.TransactionSerial()) {
        found.clear();
        serial = inTransaction ? db.TransactionSerial() : 0;
    }
    const auto at = inTransaction ? found.find(folder.GetString()) : found.end();
    if (at != found.end()) return at->second;
    std::string native;
    {
        vel::ExactNewNames programNames;
        native = vel::NativePath(folder);
    }
    if (native.empty() || native.back() != '/') native += '/';
    if (inTransaction) found.emplace(folder.GetString(), native);
    return native;
}

} // namespace

bool FolderThere(const CString& folder)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // Whether a transaction is open, and whose, holds while the folder is noted.
    const CDBAdapter::ConnectionHold hold = db.Lock();
    sqlite3* h = db.m_db.getHandle();
    const bool inTransaction = h != nullptr && sqlite3_get_autocommit(h) == 0;
    static unsigned long long serial = 0;
    static std::set<std::wstring> found;
    if (!inTransaction || serial != db.TransactionSerial()) {
        found.clear();
        serial = inTransaction ? db.TransactionSerial() : 0;
    }
    if (inTransaction && found.count(folder.GetString()) != 0) return true;
    if (!CUtil::DirIsExist(folder, 1)) return false;
    if (inTransaction) found.insert(folder.GetString());
    return true;
}

BOOL PublishFile(const CString& path, const std::string& utf8, bool notify)
{
    if (path.IsEmpty() || utf8.empty()) return FALSE;
    CDBAdapter* db = CDBAdapter::GetInstance();
    // Whether a transaction is open, and whose, holds until the file hangs on it.
    const CDBAdapter::ConnectionHold hold = db->Lock();
    sqlite3* h = db->m_db.getHandle();
    const bool inTransaction = h != nullptr && sqlite3_get_autocommit(h) == 0;
    // The path as the disk knows it, from its folder's: the name itself is
    // the program's own and taken as written.
    std::string nativePath;
    const int slash = path.ReverseFind(L'\\');
    if (slash > 0) {
        nativePath = NativeFolder(path.Left(slash), *db, inTransaction) + U8(path.Mid(slash + 1));
    } else {
        vel::ExactNewNames programNames;
        nativePath = vel::NativePath(path);
    }
    CostTimer t(Cost().fileMs);
    if (inTransaction) {
        if (AddToOutbox(*db, nativePath, utf8, notify)) return TRUE;
        // A change whose packet cannot be written is not committed: the
        // host would never hear of it.
        db->BeforeCommit([] { return false; });
        return FALSE;
    }
    BeforeDirectWrite(nativePath);
    if (!WriteNamed(nativePath, utf8, true)) {
        Log(L"Publish data file ERROR  " + path);
        return FALSE;
    }
    if (notify) PostNotice();
    return TRUE;
}

namespace {

CString NameAndPublish(const std::string& text, const CString& label, const CString& keyPart, bool notify)
{
    CString path = CVelDataCommon::GetSyncFileName(label, keyPart);
    if (path.IsEmpty()) return CString();
    path += L".json";
    return PublishFile(path, text, notify) ? path : CString();
}

} // namespace

CString WriteEnvelope(const Json::Value& envelope, const CString& label, const CString& keyPart, bool notify)
{
    return NameAndPublish(CompactJson(envelope) + "\n", label, keyPart, notify);
}

CString WritePacket(LPCTSTR dataType, LPCTSTR aud, LPCTSTR label, const CString& keyPart, Json::Value&& data,
                    const std::vector<std::pair<const char*, std::string>>& written, const CString& dataKey,
                    bool notify)
{
    Json::Value envelope = CVelDataCommon::MakeSyncHeader(dataType, Json::Value(), aud, dataKey);
    Json::Value& body = envelope["Data"];
    body.swap(data);
    JsonSplices splices;
    size_t size = 4096;
    for (const auto& [member, text] : written) {
        splices.emplace_back(&(body[member] = Json::Value()), &text);
        size += text.size();
    }
    std::string out;
    out.reserve(size);
    if (!CompactJsonSpliced(out, envelope, splices)) {
        // A floating-point number somewhere: jsoncpp writes it, from the
        // members read back into the tree.
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        for (const auto& [member, text] : written) {
            Json::Value value;
            reader->parse(text.data(), text.data() + text.size(), &value, nullptr);
            body[member] = std::move(value);
        }
        out = CompactJson(envelope);
    }
    out += "\n";
    return NameAndPublish(out, label, keyPart, notify);
}

CString WritePacketText(LPCTSTR dataType, LPCTSTR aud, LPCTSTR label, const CString& keyPart, const std::string& data,
                        const CString& dataKey, bool notify)
{
    // MakeSyncHeader's members, all texts, written in the tree's order
    // without the tree: a bill's packets are written at every save.
    std::string out;
    out.reserve(data.size() + 256);
    const auto member = [&out](const char* written, const CString& value) {
        out += written;
        const std::string text = U8(value);
        AppendJsonString(out, text.data(), text.size());
    };
    member("{\"AUD\":", aud);
    member(",\"CLTDBVER\":", CUtil::GetMemoryValue(L"CLTDBVER"));
    member(",\"ClientNo\":", CUtil::GetMemoryValue(L"MACHNO"));
    out += ",\"Data\":";
    out += data;
    member(",\"DataKey\":", dataKey.IsEmpty() ? CUtil::GetDataKey(L"_DATAKEY_") : dataKey);
    member(",\"DataType\":", dataType);
    out += "}\n";
    return NameAndPublish(out, label, keyPart, notify);
}

CString WritePacket(LPCTSTR dataType, LPCTSTR aud, LPCTSTR label, const CString& keyPart, const Json::Value& data,
                    const CString& dataKey, bool notify)
{
    return WriteEnvelope(CVelDataCommon::MakeSyncHeader(dataType, data, aud, dataKey), label, keyPart, notify);
}

CString WritePacket(LPCTSTR dataType, LPCTSTR aud, LPCTSTR label, const CString& keyPart, Json::Value&& data,
                    const CString& dataKey, bool notify)
{
    Json::Value envelope = CVelDataCommon::MakeSyncHeader(dataType, Json::Value(), aud, dataKey);
    envelope["Data"].swap(data);
    return WriteEnvelope(envelope, label, keyPart, notify);
}

} // namespace vel::packet

using namespace vel::packet;

Json::Value CVelDataCommon::MakeSyncHeader(CString strDataType, const Json::Value& data, CString strAUD,
                                           CString strDataKey)
{
    Json::Value env(Json::objectValue);
    env["CLTDBVER"] = U8(CUtil::GetMemoryValue(L"CLTDBVER"));
    env["DataType"] = U8(strDataType);
    env["ClientNo"] = U8(CUtil::GetMemoryValue(L"MACHNO"));
    env["AUD"] = U8(strAUD);
    if (strDataKey.IsEmpty()) strDataKey = CUtil::GetDataKey(L"_DATAKEY_");
    env["DataKey"] = U8(strDataKey);
    env["Data"] = data;
    return env;
}

CString CVelDataCommon::GetSyncFileName(CString strLabel, CString strKey)
{
    CString path = CUtil::GetCurrentPath();
    path += L"\\CSDataUp";
    if (!FolderThere(path)) return CString();
    long long seq = 0;
    const bool host = CUtil::GetMemoryValue(L"_ISCLIENT") == L"0";
    if (host || (strLabel != L"APRODTYPE" && strLabel != L"APRODUNIT"))
        seq = NextCounter(host ? L"JSONVER" : L"CLTJSONVER");
    // One text grown in place: a name is made for every packet.
    path += L'\\';
    path += CUtil::GetMemoryValue(L"MACHNO");
    path += L'_';
    path += strLabel;
    path += L'_';
    path += SafeFileKey(strKey);
    path += L'_';
    // The number's digits without the wide formatter, which took longer
    // than the rest of the name.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, seq).ptr;
    for (const char* d = digits; d != end; ++d) path += static_cast<wchar_t>(*d);
    return path;
}
