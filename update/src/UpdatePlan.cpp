/*
 * Turns the service's reply into a plan of downloads and parses a tab-separated journal under the
 * same path rules. PlanUpdate returns either a plan that passed every check or one that carries
 * just a refusal line. Names go through PlanPathParts, which splits them and rejects those that
 * leave the folder; PlanTargetForms then derives the file names they may become, and ProgramWrites
 * compares these with the pattern list. ReadJournal applies the path and pattern checks again to
 * each line. The functions fetch and write no files and keep no state between calls beyond
 * constant tables.
 */
#include "UpdatePlan.h"

#include "JsonHelper.h"
#include "NetClient.h"
#include "ProgramWritesList.h"

#include <fnmatch.h>
#include <json/json.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

namespace vel::update {

namespace {

constexpr int kLoggedReplyChars = 4000;
constexpr int kLoggedTextChars = 200;

bool PlanHasField(const Json::Value& object, const char* name) { return object.isObject() && object.isMember(name); }

std::string PlanLower(std::string s)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // the bytes of non-ASCII UTF-8 text would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Only the end of `s` is lowered, so `tail` has to be passed in lower case.
bool PlanEndsWithNoCase(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && PlanLower(s.substr(s.size() - tail.size())) == tail;
}

// The parts of a "\" or "/" separated relative path, without empty and "."
// parts; nothing when it leaves its folder or names a drive.
std::optional<std::vector<std::string>> PlanPathParts(const std::string& relative)
{
    // A colon is refused anywhere, not just after a drive letter. An empty path passes and gives
    // an empty list, so callers that need a file must test for that.
    if (relative.find(':') != std::string::npos) return std::nullopt;
    if (!relative.empty() && (relative[0] == '\\' || relative[0] == '/')) return std::nullopt;
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= relative.size(); ++i) {
        // The loop runs one step past the end and sees a made-up "/" there, so the last part is
        // closed by the same branch as the others: "a\.\b" gives "a" and "b".
        const char c = i < relative.size() ? relative[i] : '/';
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        std::string trimmed = part;
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
        while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.erase(0, 1);
        // Blanks are trimmed for this test alone, so ".. " is refused too; a part that is kept
        // keeps its blanks.
        if (trimmed == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
        part.clear();
    }
    return parts;
}

// Joins the first `count` parts with "/" whatever separator they came with; ProgramWrites uses the
// count to build leading paths.
std::string PlanJoinParts(const std::vector<std::string>& parts, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count && i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

bool PlanHasControlCharacter(const std::string& s)
{
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The file a name becomes: a program named as the system names it
// ("VelClient.exe") is the file without the ending, a library ("x.dll") its
// ".so"; the loader may also find that with a "lib" in front.
std::vector<std::string> PlanTargetForms(const std::vector<std::string>& parts)
{
    // The order matters: the first form is the name as given, and PlanUpdate takes the second,
    // when there is one, as the target. "bin\x.dll" gives "bin/x.dll", "bin/x.so" and
    // "bin/libx.so".
    std::vector<std::string> forms{PlanJoinParts(parts, parts.size())};
    if (parts.empty()) return forms;
    std::vector<std::string> mapped = parts;
    std::string& last = mapped.back();
    if (PlanEndsWithNoCase(last, ".exe")) {
        last.resize(last.size() - 4);
        forms.push_back(PlanJoinParts(mapped, mapped.size()));
    } else if (PlanEndsWithNoCase(last, ".dll")) {
        last = last.substr(0, last.size() - 4) + ".so";
        forms.push_back(PlanJoinParts(mapped, mapped.size()));
        last = "lib" + last;
        forms.push_back(PlanJoinParts(mapped, mapped.size()));
    }
    return forms;
}

// Programs go in last, in this order, as the installer places them.
int PlanProgramRank(const std::string& target)
{
    // The rank is the position plus one, so "velclient" gets 3 and everything else 0, which sorts
    // first. The whole target is compared, so "sub/velclient" has rank 0.
    static const std::array<const char*, 3> programs = {"velrptdesign", "velupdate", "velclient"};
    const std::string lower = PlanLower(target);
    for (size_t i = 0; i < programs.size(); ++i)
        if (lower == programs[i]) return static_cast<int>(i) + 1;
    return 0;
}

// Names that reach one file: the letters in either case (the program finds a
// file by its name in any case) and a library with or without its "lib".
std::string PlanSameFileKey(const std::string& target)
{
    // The key is for comparing only and is no usable path: "Bin/LibX.so" and "bin/x.so" both give
    // "bin/x.so". The "lib" is dropped just from names ending in ".so", so "library.txt" keeps it.
    std::string key = PlanLower(target);
    const size_t cut = key.rfind('/');
    const size_t nameAt = cut == std::string::npos ? 0 : cut + 1;
    if (PlanEndsWithNoCase(key, ".so") && key.compare(nameAt, 3, "lib") == 0) key.erase(nameAt, 3);
    return key;
}

CString PlanRefused(const CString& why, const CString& what) { return why + what; }

// Walks arrays and objects recursively and changes the tree in place, so it is meant for a parse
// made just for the log. Strings without "://" stay as they are.
void PlanStripQueries(Json::Value& value)
{
    if (value.isString()) {
        const std::string text = value.asString();
        if (text.find("://") != std::string::npos) value = vel::net::UrlWithoutQuery(text);
    } else if (value.isArray() || value.isObject()) {
        for (Json::Value& member : value) PlanStripQueries(member);
    }
}

UpdatePlan PlanRefusal(const CString& line)
{
    // Starts from a fresh plan, so none of the files collected before the refusal reach the
    // caller.
    UpdatePlan plan;
    plan.refusal = line;
    return plan;
}

} // namespace

CString ReplyField(const Json::Value& object, const char* name, bool* present)
{
    // Numbers and booleans come back as text, so an updateType of 1 and "1" read alike. A null,
    // array or object gives an empty string although `present` is true.
    const bool has = object.isObject() && object.isMember(name);
    if (present) *present = has;
    if (!has) return CString();
    const Json::Value& v = object[name];
    if (v.isString()) return CString(v.asString());
    if (v.isInt64()) return CString(std::to_string(v.asInt64()));
    if (v.isUInt64()) return CString(std::to_string(v.asUInt64()));
    if (v.isNumeric() || v.isBool()) return CString(v.asString());
    return CString();
}

bool StaysInsideFolder(const CString& relative) { return PlanPathParts(relative.ToUtf8()).has_value(); }

const std::vector<std::string>& ProgramWritesPatterns()
{
    static const std::vector<std::string> patterns(std::begin(kProgramWritesList), std::end(kProgramWritesList));
    return patterns;
}

bool ProgramWrites(const std::string& relative)
{
    const auto parts = PlanPathParts(relative);
    // A path that cannot be split answers false here, so callers have to reject such paths
    // themselves.
    if (!parts) return false;
    // Tests each leading path, so a pattern that names a folder covers all below it: "a/b/c" is
    // tried as "a", "a/b" and "a/b/c". Without FNM_PATHNAME a "*" also matches across "/".
    for (size_t n = 1; n <= parts->size(); ++n) {
        const std::string prefix = PlanJoinParts(*parts, n);
        for (const std::string& pattern : ProgramWritesPatterns())
            if (::fnmatch(pattern.c_str(), prefix.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
}

// Scheme and host decide: the address must be http or https and its host must equal the root's in
// any letter case. Port and path are not compared.
bool OnUpdateServer(const CString& url, const CString& root)
{
    vel::net::UrlParts address, server;
    if (!vel::net::SplitUrl(url.ToUtf8(), address) || !vel::net::SplitUrl(root.ToUtf8(), server)) return false;
    const std::string scheme = PlanLower(address.scheme);
    if (scheme != "http" && scheme != "https") return false;
    return !address.host.empty() && PlanLower(address.host) == PlanLower(server.host);
}

CString ReplyForLog(const CString& reply)
{
    Json::Value root;
    if (!CJsonHelper::ParseJsonData(reply, root) || !(root.isObject() || root.isArray())) {
        // Not what the service answers: its start tells what answered.
        CString start = reply.GetLength() > kLoggedTextChars ? reply.Left(kLoggedTextChars) + L"…" : reply;
        start.Replace(L"\r", L" ");
        start.Replace(L"\n", L" ");
        // Text that did not parse cannot be cleaned address by address, so all after the first "?"
        // is dropped.
        const int query = start.Find(L'?');
        return query >= 0 ? start.Left(query) + L"?…" : start;
    }
    // Queries are removed before the text is shortened; a reply cut first would no longer parse.
    PlanStripQueries(root);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    CString text(Json::writeString(writer, root));
    if (text.GetLength() > kLoggedReplyChars) text = text.Left(kLoggedReplyChars) + L"…";
    return text;
}

// Without an `updateServer` value the server checks are skipped; all other checks still apply.
UpdatePlan PlanUpdate(const CString& reply, const std::optional<CString>& updateServer)
{
    Json::Value root;
    if (!CJsonHelper::ParseJsonData(reply, root) || root.isNull())
        return PlanRefusal(PlanRefused(L"升级配置解析失败，", ReplyForLog(reply)));
    UpdatePlan plan;
    plan.notes = ReplyField(root, "remark");
    const CString type = ReplyField(root, "updateType");

    if (type == L"1") {
        // Only these two fields must be present. A missing softMD5 leaves the digest empty, and
        // DownloadUpdate then never reuses an installer already on disk.
        if (!PlanHasField(root, "softVersion") || !PlanHasField(root, "downloadUrl"))
            return PlanRefusal(PlanRefused(L"升级配置解析失败，", ReplyForLog(reply)));
        plan.kind = UpdatePlan::Kind::Installer;
        plan.version = ReplyField(root, "softVersion");
        plan.installerUrl = ReplyField(root, "downloadUrl");
        plan.md5 = ReplyField(root, "softMD5");
        if (updateServer && !OnUpdateServer(plan.installerUrl, *updateServer))
            return PlanRefusal(PlanRefused(L"升级地址不在升级服务器上，拒绝升级:",
                                   CString(vel::net::UrlWithoutQuery(plan.installerUrl.ToUtf8()))));
        return plan;
    }
    if (type != L"2") return plan;

    // Asking for the field first matters: operator[] on a non-const object would add a missing
    // member. The null value then fails the array test and refuses the reply.
    const Json::Value& contents = PlanHasField(root, "contents") ? root["contents"] : Json::Value::nullSingleton();
    if (!contents.isArray()) return PlanRefusal(PlanRefused(L"升级配置解析失败，", ReplyForLog(reply)));
    plan.kind = UpdatePlan::Kind::LooseFiles;
    std::set<std::string> seen;
    for (Json::ArrayIndex i = 0; i < contents.size(); ++i) {
        const Json::Value& entry = contents[i];
        for (const char* required : {"fileName", "fileVersion", "fileDir", "fileDownLoadUrl", "fileMD5"})
            if (!PlanHasField(entry, required)) return PlanRefusal(PlanRefused(L"散包升级配置解析失败，", ReplyForLog(reply)));
        PlannedFile f;
        f.name = ReplyField(entry, "fileName");
        f.dir = ReplyField(entry, "fileDir");
        f.md5 = ReplyField(entry, "fileMD5");
        f.version = ReplyField(entry, "softVersion");
        const CString place = f.dir + L"|" + f.name;
        const std::string name = f.name.ToUtf8(), dir = f.dir.ToUtf8();
        const auto nameParts = PlanPathParts(name), dirParts = PlanPathParts(dir);
        if (!nameParts || !dirParts || PlanHasControlCharacter(name) || PlanHasControlCharacter(dir))
            return PlanRefusal(PlanRefused(L"升级文件路径超出程序目录，拒绝升级:", place));
        // The name may hold folders of its own: folder "bin" with name "sub\a.dll" gives the parts
        // "bin", "sub" and "a.dll". A name without parts, such as ".", would mean the folder
        // itself and is refused.
        std::vector<std::string> parts = *dirParts;
        parts.insert(parts.end(), nameParts->begin(), nameParts->end());
        if (parts.empty() || nameParts->empty()) return PlanRefusal(PlanRefused(L"升级文件路径超出程序目录，拒绝升级:", place));
        const std::vector<std::string> forms = PlanTargetForms(parts);
        // One match among the forms is enough, so "x.dll" is refused even when the list only
        // covers "libx.so".
        for (const std::string& form : forms)
            if (ProgramWrites(form)) return PlanRefusal(PlanRefused(L"升级文件是程序自己写的文件，拒绝升级:", place));
        f.target = forms.size() > 1 ? forms[1] : forms[0];
        // Two entries for one file would overwrite each other, so the second one refuses the whole
        // reply, also when it differs only in case or in a "lib" prefix.
        if (!seen.insert(PlanSameFileKey(f.target)).second) return PlanRefusal(PlanRefused(L"升级文件重复，拒绝升级:", place));
        f.relative = f.dir.IsEmpty() ? f.name : f.dir + L"\\" + f.name;
        // Exactly two parts are needed: "Report\a.GRF" qualifies, "report\sub\a.grf" does not.
        f.onlyIfMissing = parts.size() == 2 && PlanLower(parts[0]) == "report" && PlanEndsWithNoCase(parts[1], ".grf");

        // The address uses the names as the reply spells them, not the mapped target: folder
        // "bin\x" and name "a.dll" append "/bin/x/a.dll" to the base.
        CString webDir = f.dir;
        webDir.Replace(L"\\", L"/");
        f.url = ReplyField(entry, "fileDownLoadUrl") + L"/";
        if (!webDir.IsEmpty()) f.url += webDir + L"/";
        f.url += f.name;
        // Tested on the finished address, because that is the one DownloadUpdate fetches.
        if (updateServer && !OnUpdateServer(f.url, *updateServer))
            return PlanRefusal(PlanRefused(L"升级地址不在升级服务器上，拒绝升级:", CString(vel::net::UrlWithoutQuery(f.url.ToUtf8()))));
        // Has to come before the move below, which may empty `f`. The last entry in reply order
        // decides the plan's version.
        plan.version = f.version;
        plan.files.push_back(std::move(f));
    }
    // A stable sort keeps the reply's order among files of equal rank: velclient, a.so, velupdate
    // becomes a.so, velupdate, velclient.
    std::stable_sort(plan.files.begin(), plan.files.end(), [](const PlannedFile& a, const PlannedFile& b) {
        return PlanProgramRank(a.target) < PlanProgramRank(b.target);
    });
    return plan;
}

// A line reads number, tab, flag, tab, target. Lines that pass go to `entries` in their order; the
// others, blank ones included, go whole to `refused`, so the caller can tell that something was
// left out.
Journal ReadJournal(const std::string& text, const std::string& folder)
{
    Journal journal;
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t a = line.find('\t');
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) {
            journal.refused.push_back(line);
            continue;
        }
        // The target is all that follows the second tab; a further tab stays in it and is refused
        // below as a control character.
        JournalEntry e{line.substr(0, a), false, line.substr(b + 1)};
        const std::string flag = line.substr(a + 1, b - a - 1);
        // Nine digits at most, so the value fits a 32-bit int: 999999999 is below 2147483647.
        const bool number = !e.number.empty() && e.number.size() <= 9 &&
                            std::all_of(e.number.begin(), e.number.end(), [](unsigned char c) { return std::isdigit(c); });
        e.hadOld = flag == "1";
        // The "/" right after the base keeps "/opt/app2/x" out of "/opt/app". A base that is empty
        // or just "/" accepts no line at all.
        bool inside = base.size() > 1 && e.target.size() > base.size() + 1 &&
                      e.target.compare(0, base.size(), base) == 0 && e.target[base.size()] == '/';
        if (inside) {
            const std::string rest = e.target.substr(base.size() + 1);
            // Written as a plain path: no empty, "." or ".." part.
            const auto parts = PlanPathParts(rest);
            // Joining the parts again must give the same text, so "a//b" or "a/./b" is refused
            // because it comes back as "a/b".
            inside = parts && PlanJoinParts(*parts, parts->size()) == rest && rest.find('\\') == std::string::npos &&
                     !PlanHasControlCharacter(rest) && !ProgramWrites(rest);
        }
        if (!number || (flag != "0" && flag != "1") || !inside) {
            journal.refused.push_back(line);
            continue;
        }
        journal.entries.push_back(std::move(e));
    }
    return journal;
}

} // namespace vel::update
