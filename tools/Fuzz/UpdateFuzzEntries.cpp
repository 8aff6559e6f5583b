// The updater's readers under the fuzzer: the plan of an update reply and the
// journal of an interrupted install. Both decide where files are placed or
// put back, so their promise is about places, not only about not crashing.
#include "FuzzEntries.h"

#include "UpdatePlan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace vel::fuzz {

namespace {

[[noreturn]] void UpdateFuzzBroken(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

const char kUpdateFuzzServer[] = "http://update.example:8080";
const char kUpdateFuzzFolder[] = "/velfuzz/program";

// The path stays below the folder when joined to it and tidied.
bool UpdateFuzzBelow(const std::filesystem::path& folder, const std::string& relative)
{
    // The tidying is done on the text alone, without touching the disk. "a/../b" ends as
    // /velfuzz/program/b and passes, "../x" ends as /velfuzz/x and fails, and an absolute path
    // replaces the folder when joined, so it fails unless it leads back inside.
    const std::filesystem::path joined = (folder / relative).lexically_normal();
    const std::string text = joined.string(), base = folder.string() + "/";
    // The slash at the end of base keeps /velfuzz/program2 from passing as a match, and the length
    // test rules out the folder itself, which is what "." comes to.
    return text.size() > base.size() && text.compare(0, base.size(), base) == 0;
}

std::string UpdateFuzzLower(std::string s)
{
    // Taken as unsigned char because tolower is undefined for negative values, which bytes above
    // 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

int UpdatePlan(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The first byte picks a reply being fetched (the update server checked)
    // or a kept manifest being installed.
    const bool fetching = data[0] & 1;
    const CString reply(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    // Without a server the planner is working from a kept manifest, and the address checks below
    // are skipped to match.
    const std::optional<CString> server = fetching ? std::optional<CString>(CString(kUpdateFuzzServer)) : std::nullopt;
    const vel::update::UpdatePlan plan = vel::update::PlanUpdate(reply, server);
    (void)vel::update::ReplyForLog(reply);
    if (!plan.refusal.IsEmpty()) {
        // A refused plan must be empty, so that a caller who overlooks the refusal has nothing to
        // fetch or place.
        if (!plan.files.empty() || !plan.installerUrl.IsEmpty()) UpdateFuzzBroken("a refused reply still names files");
        return 0;
    }
    if (plan.kind == vel::update::UpdatePlan::Kind::Installer && fetching &&
        !vel::update::OnUpdateServer(plan.installerUrl, CString(kUpdateFuzzServer)))
        UpdateFuzzBroken("an installer fetched from another host");
    if (plan.kind != vel::update::UpdatePlan::Kind::LooseFiles && !plan.files.empty())
        UpdateFuzzBroken("files planned without a loose-file update");
    std::set<std::string> targets;
    bool clientSeen = false;
    for (const vel::update::PlannedFile& f : plan.files) {
        // The flag is set at the end of a pass, so VelClient itself gets through and any file
        // after it aborts. A plan without VelClient is fine.
        if (clientSeen) UpdateFuzzBroken("a file placed after VelClient");
        const std::string relative = f.relative.ToUtf8();
        // The relative path is also tried below the update folder, which is stricter: "../x" from
        // there stays inside the program folder but leaves update.
        if (!UpdateFuzzBelow(kUpdateFuzzFolder, f.target) || !UpdateFuzzBelow(kUpdateFuzzFolder, relative) ||
            !UpdateFuzzBelow(std::string(kUpdateFuzzFolder) + "/update", relative))
            UpdateFuzzBroken("a target outside the program folder");
        for (const std::string& place : {f.target, relative})
            if (vel::update::ProgramWrites(place)) UpdateFuzzBroken("a target the program writes");
        if (f.target.find_first_of("\n\r") != std::string::npos) UpdateFuzzBroken("a target with a line break");
        // Compared in lower case, so "Lib/a" and "lib/A" count as the same target.
        if (!targets.insert(UpdateFuzzLower(f.target)).second) UpdateFuzzBroken("one target placed twice");
        if (fetching && !vel::update::OnUpdateServer(f.url, CString(kUpdateFuzzServer)))
            UpdateFuzzBroken("a file fetched from another host");
        clientSeen = UpdateFuzzLower(f.target) == "velclient";
    }
    return 0;
}

int ApplyJournal(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const vel::update::Journal journal = vel::update::ReadJournal(text, kUpdateFuzzFolder);
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    // A last line without a line break still counts: "a\nb" and "a\nb\n" are both two lines, and
    // empty text is none. A blank line counts too, so it must be read or refused like the others.
    if (!text.empty() && text.back() != '\n') ++lines;
    if (journal.entries.size() + journal.refused.size() != lines) UpdateFuzzBroken("a line neither read nor refused");
    for (const vel::update::JournalEntry& e : journal.entries) {
        const std::string base = std::string(kUpdateFuzzFolder) + "/";
        // The target must already be in tidy form, not merely lead to a good place:
        // /velfuzz/program/a/../b starts correctly but differs from its tidied form and aborts.
        if (e.target.compare(0, base.size(), base) != 0 || e.target.size() <= base.size() ||
            std::filesystem::path(e.target).lexically_normal().string() != e.target)
            UpdateFuzzBroken("a journal target outside the program folder");
        // The folder is cut off first, because ProgramWrites is asked about paths relative to it,
        // as in UpdatePlan.
        if (vel::update::ProgramWrites(e.target.substr(base.size())))
            UpdateFuzzBroken("a journal target the program writes");
        // The empty case is tested separately, since all_of is true for an empty text.
        if (e.number.empty() || !std::all_of(e.number.begin(), e.number.end(), [](unsigned char c) { return std::isdigit(c); }))
            UpdateFuzzBroken("a moved file named by more than its number");
    }
    return 0;
}

} // namespace vel::fuzz
