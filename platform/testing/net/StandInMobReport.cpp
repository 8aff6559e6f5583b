// The stand-in's mobile-report service: change archives and whole bases.
#include "StandInServer.h"

#include <cstdlib>
#include <functional>
#include <mutex>
#include <regex>
#include <string>

namespace vel::testing {

bool StandInUnzip(const std::string& bytes, std::vector<std::pair<std::string, std::string>>& entries);

namespace {

const std::vector<std::string>& MobArchiveFields()
{
    static const std::vector<std::string> names = {"userName", "password", "shopName", "iszip", "fileNameList", "userType"};
    return names;
}

const std::vector<std::string>& MobBaseFields()
{
    static const std::vector<std::string> names = {"userName", "password", "dbBaseVesion", "dbCurVesion", "isDb",
                                                   "userType", "shopName", "iszip", "fileNameList", "fileSize"};
    return names;
}

// Order counts as well as names. Comparing the sizes first keeps the index inside both lists.
bool SameNames(const StandInRequest& req, const std::vector<std::string>& names)
{
    if (req.fields.size() != names.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (req.fields[i].first != names[i]) return false;
    return true;
}

// The "DBVer" string member of a change file's text, or "" without one.
std::string MobFileVersion(const std::string& text)
{
    // Takes the first match and allows spaces around the colon: "DBVer" : "7" gives 7.
    static const std::regex ver("\"DBVer\"\\s*:\\s*\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(text, m, ver) ? m[1].str() : std::string();
}

// The archive's list checked against its content: every entry names a file
// of that size and version, and the archive holds nothing else.
bool CheckMobArchive(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& listName,
                     StandInServer::MobArchive& archive)
{
    // The map points into entries, which must stay unchanged while it is used. Of two entries with
    // one name, the later wins.
    std::map<std::string, const std::string*> byName;
    for (const auto& [name, data] : entries) byName[name] = &data;
    auto list = byName.find(listName);
    if (list == byName.end() || list->second->empty()) return false;
    // Filled before the remaining checks so that the caller can quote the list when they fail.
    archive.list = *list->second;
    // With a bar at the end, every find below succeeds. Without it, bar would be npos and start
    // would wrap to 0, looping over the same text.
    if (archive.list.back() != '|') return false;
    std::size_t start = 0;
    std::size_t named = 0;
    while (start < archive.list.size()) {
        const std::size_t bar = archive.list.find('|', start);
        // For a.json@12@7| the bar is at 11 and the @ signs at 6 and 9, giving name a.json, size
        // 12 and version 7.
        const std::string entry = archive.list.substr(start, bar - start);
        start = bar + 1;
        const std::size_t at1 = entry.find('@');
        // A missing first @ is passed on as npos, so the one test below covers both separators.
        const std::size_t at2 = at1 == std::string::npos ? at1 : entry.find('@', at1 + 1);
        if (at2 == std::string::npos) return false;
        const std::string name = entry.substr(0, at1);
        const std::string size = entry.substr(at1 + 1, at2 - at1 - 1);
        const std::string ver = entry.substr(at2 + 1);
        auto file = byName.find(name);
        if (file == byName.end() || name == listName) return false;
        // Sizes are compared as text, so 012 does not match 12 bytes. The empty-version test
        // matters because a file without DBVer yields "", which would equal an empty version.
        if (std::to_string(file->second->size()) != size || ver.empty() || MobFileVersion(*file->second) != ver)
            return false;
        archive.files.emplace_back(name, *file->second);
        ++named;
    }
    // The extra one is the list itself: two files listed once each need three entries, and an
    // unlisted fourth fails.
    return named + 1 == entries.size();
}

} // namespace

// A request of the shop services naming a known cloud account with another
// password than the account's: refused, and the problem says so. The login
// itself answers a wrong password its own way.
bool StandInWrongPassword(const StandInRequest& req,
                          const std::function<const std::string*(const std::string&)>& passwordOf, std::string& problem)
{
    // rfind with position 0 tests for a prefix only.
    const bool shopService = req.path.rfind("/velhubMob/", 0) == 0 || req.path.rfind("/cloudBackup/", 0) == 0;
    if (!shopService || req.path == "/velhubMob/clientLogin") return false;
    const std::string* user = nullptr;
    const std::string* password = nullptr;
    for (const auto& [k, v] : req.fields) {
        if (k == "userName" && !user) user = &v;
        if (k == "password" && !password) password = &v;
    }
    // The query fills in only what the fields did not give; within each, the first occurrence
    // counts.
    for (const auto& [k, v] : req.query) {
        if (k == "userName" && !user) user = &v;
        if (k == "password" && !password) password = &v;
    }
    if (!user || !password) return false;
    const std::string* known = passwordOf(*user);
    // An unknown account is not reported here, only a known one with a different password.
    if (!known || *known == *password) return false;
    problem = req.path + ": another password than the account's for " + *user;
    return true;
}

// Returns false, with answer untouched, when the request is not one of these two; true means
// answer is filled in, even for a refused upload.
bool StandInServer::MobReportAnswer(const StandInRequest& req, StandInAnswer& answer)
{
    if (req.path == "/velhubMob/pcDbVersionCheck") {
        std::lock_guard<std::mutex> lock(m_mutex);
        bool held = false;
        for (const MobBase& b : m_mobBases)
            held = held || (b.user == req.Query("userName") && b.shop == req.Query("shopName") &&
                            b.baseVersion == req.Query("dbBaseVesion"));
        answer = StandInAnswer{};
        answer.body = held ? "1" : "0";
        return true;
    }
    if (req.path != "/velhubMob/pcUpload" || !req.paramOk || !req.Field("uploadType").empty()) return false;
    const bool base = SameNames(req, MobBaseFields());
    if (!base && !SameNames(req, MobArchiveFields())) return false;
    answer = StandInAnswer{};
    // This stays the answer on every failure below; 000 replaces it only once the upload is
    // stored.
    answer.body = "002";
    std::vector<std::pair<std::string, std::string>> entries;
    // Unzipping runs before the lock is taken, so other users of the mutex don't wait for it.
    const bool unzipped = !req.uploadData.empty() && StandInUnzip(req.uploadData, entries);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested before the archive is judged, so a deliberate refusal adds no problem line.
    if (m_mobRefuse) return true;
    if (!unzipped) {
        m_problems.push_back(req.path + ": the mobile-report upload is no archive");
        return true;
    }
    if (base) {
        MobBase b{req.Field("userName"), req.Field("shopName"), req.Field("dbBaseVesion"), req.Field("dbCurVesion"),
                  req.Field("fileSize"), {}};
        // The entry count is tested before entries[0] is read, so an empty archive fails without
        // an out-of-range access.
        const bool whole = req.Field("isDb") == "1" && req.Field("fileNameList") == "MobDB.db" && entries.size() == 1 &&
                           entries[0].first == "MobDB.db" && std::to_string(entries[0].second.size()) == b.fileSize &&
                           !b.baseVersion.empty();
        if (!whole) {
            m_problems.push_back(req.path + ": the base does not check out");
            return true;
        }
        b.db = std::move(entries[0].second);
        m_mobBases.push_back(std::move(b));
        answer.body = "000";
        return true;
    }
    MobArchive a{req.Field("userName"), req.Field("shopName"), req.Field("fileNameList"), {}, {}};
    // Fills in a.list and a.files while checking. If the list entry is absent or empty, the
    // problem line ends with no list text.
    if (!CheckMobArchive(entries, a.listName, a)) {
        m_problems.push_back(req.path + ": the change archive's list does not match it: " + a.list);
        return true;
    }
    m_mobArchives.push_back(std::move(a));
    answer.body = "000";
    return true;
}

std::vector<StandInServer::MobArchive> StandInServer::MobArchives() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mobArchives;
}

std::vector<StandInServer::MobBase> StandInServer::MobBases() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mobBases;
}

// Adds a base as if it had been uploaded, without content, so that a version check for the same
// user, shop and base version answers 1.
void StandInServer::SetMobBase(const std::string& user, const std::string& shop, const std::string& baseVersion)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mobBases.push_back({user, shop, baseVersion, "1", "", ""});
}

void StandInServer::SetMobRefuse(bool refuse)
{
    // Affects uploads only, until it is set again; version checks still answer.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mobRefuse = refuse;
}

} // namespace vel::testing
