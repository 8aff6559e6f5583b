// Installing a pending update through the updater's window: "立即更新" is
// clicked on the offered update and the test looks at the program folder,
// VelUpdate.ini and the processes ended and started (recorded, not run).
#include "UiTest.h"
#include "UpdateTestFolder.h"
#include "VelTest.h"

#include "CodePage.h"
#include "ProcessRecorder.h"
#include "Process.h"
#include "Profile.h"
#include "StandInServer.h"
#include "UpdateProcesses.h"
#include "UpdateState.h"
#include "Util.h"
#include "VelUpdateDlg.h"

#include <json/json.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vel::testing::PumpUntil;
using vel::testing::StandInServer;
using vel::update::UpdateRecord;

// One file of a made-up package. `dir` is written as the manifest writes it, with backslashes and
// without the file name: "Plugin\\Vel.Sale" for a plug-in, empty for the program folder itself.
// `data` is the whole content, from which the manifest's digest is also taken.
struct PackedFile {
    std::string dir, name, data;
};

// Each round has the same path: InstallOld resets the folder, PendLoose or PendInstaller fills
// update/ and writes the record, and the dialog then acts on what it finds there. The tests judge
// only the outcome: bytes on disk, the record read back, the log text and the recorded process
// starts. The order matters, because InstallOld deletes update/ and VelUpdate.ini and so must come
// before anything is made pending.
class UpdateApply : public vel::update::testing::UpdaterFolderTest {
protected:
    void SetUp() override
    {
        UpdaterFolderTest::SetUp();
        FindBuildLibraries();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test with its window still open. The window has to go before
        // the base class takes down the folder and processes it works with.
        m_dlg.reset();
        UpdaterFolderTest::TearDown();
    }
    CString Ini() const { return Folder() + L"\\VelUpdate.ini"; }

    // The installed program: VelClient of version 7.0.0.1, a plug-in that
    // is read only, and a library; all of them old.
    void InstallOld()
    {
        // Several tests run many cases in one folder, so a package or record left by the case
        // before would be taken for this one's.
        fs::remove_all(Path("update"));
        // Deleting the whole tree also clears plug-ins an earlier case added, such as Vel.New, and
        // the read-only libsale.so, which an ordinary user could not open for writing again below.
        fs::remove_all(Path("Plugin"));
        fs::remove(Path("VelClient"));
        fs::remove(Path("VelUpdate.ini"));
        vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), Path("VelClient"), "7.0.0.1");
        fs::create_directories(Path("Plugin/Vel.Sale"));
        vel::testing::WriteFileBytes(Path("Plugin/Vel.Sale/libsale.so"), "old plug-in");
        // With no write permission on the file, an update that wrote into the old plug-in in place
        // would fail for an ordinary user; it has to put a new file in its place.
        fs::permissions(Path("Plugin/Vel.Sale/libsale.so"), fs::perms::owner_read | fs::perms::group_read);
        vel::testing::WriteFileBytes(Path("libbase.so"), "old library");
        ::WritePrivateProfileString(L"SETTINGS", L"WAITPERCENT", L"1", Ini());
    }
    // Joins the three installed files into one string to compare before and after. VelClient
    // enters as its digest, so a failed comparison does not print a binary. Files an update adds
    // are not seen here and need a check of their own.
    std::string OldFolderState() const
    {
        return StandInServer::Md5Hex(vel::testing::ReadFileBytes(Path("VelClient"))) + "|" +
               vel::testing::ReadFileBytes(Path("Plugin/Vel.Sale/libsale.so")) + "|" +
               vel::testing::ReadFileBytes(Path("libbase.so"));
    }
    // Lays the files into update/ with a manifest and records them pending,
    // as a complete download does. `manifestFiles` names them in the
    // manifest (the packed ones when empty).
    void PendLoose(const std::vector<PackedFile>& files, std::vector<PackedFile> manifestFiles = {})
    {
        // A separate manifest list lets a case name a file that is not in update/, or promise
        // other bytes than those laid there.
        if (manifestFiles.empty()) manifestFiles = files;
        for (const PackedFile& f : files) {
            // The same folder has two spellings: "Plugin\\Vel.Sale" in the manifest becomes
            // "Plugin/Vel.Sale/libsale.so" on disk. An empty `dir` must give the bare name,
            // without a leading slash. When one name is listed twice, the later data overwrites
            // the earlier in update/.
            const std::string rel = f.dir.empty() ? f.name : ReplaceAll(f.dir, "\\", "/") + "/" + f.name;
            fs::create_directories(fs::path(Path("update/" + rel)).parent_path());
            vel::testing::WriteFileBytes(Path("update/" + rel), f.data);
        }
        std::string json = "{\"updateType\":\"2\",\"contents\":[";
        for (size_t i = 0; i < manifestFiles.size(); ++i) {
            const PackedFile& f = manifestFiles[i];
            // Names and folders go through the JSON quoting because a backslash must be escaped to
            // survive parsing. The digest is that of the manifest entry's data, not of the file on
            // disk, so a case can make the two differ by rewriting the file afterwards.
            json += std::string(i ? "," : "") + "{\"fileName\":" + Json::valueToQuotedString(f.name.c_str()) +
                    ",\"fileVersion\":\"1\",\"fileDir\":" + Json::valueToQuotedString(f.dir.c_str()) +
                    ",\"fileDownLoadUrl\":\"http://u\",\"fileMD5\":\"" + StandInServer::Md5Hex(f.data) + "\"}";
        }
        json += "]}";
        vel::testing::WriteFileBytes(Path("update/m1.JSON"), vel::ToGbk(CString(json)));
        // The first value is the pending state: 1 is an update offered to the user, 2 a forced
        // one, 0 nothing pending. The second is 2 for loose files and 1 for an installer. The
        // third names what to read in update/, here the manifest.
        UpdateRecord r{1, 2, L"m1.JSON", L"7.0.0.2", L"7.0.0.1", L"修复", L""};
        ASSERT_TRUE(vel::update::WriteRecord(Ini(), r));
    }
    // The digest is passed in rather than computed from `data`, so that a case can record one that
    // does not belong to the installer on disk.
    void PendInstaller(const std::string& data, const std::string& digest)
    {
        fs::create_directories(Path("update"));
        vel::testing::WriteFileBytes(Path("update/VelUpdate.exe"), data);
        UpdateRecord r{1, 1, L"VelUpdate.exe", L"8.0.0.0", L"7.0.0.1", L"新版", CString(digest)};
        ASSERT_TRUE(vel::update::WriteRecord(Ini(), r));
    }
    static std::string ReplaceAll(std::string s, const std::string& from, const std::string& to)
    {
        // The search goes on behind the inserted text, so a replacement that contains `from` is
        // not replaced again. `from` must not be empty, since an empty string is found at every
        // position.
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        return s;
    }

    // Opens the updater as the main program starts it, waits for the offer
    // and clicks "立即更新"; true when the updater ended.
    bool ClickUpdateNow()
    {
        // The dialog reads the record as it starts, so the update must already be pending at this
        // point.
        m_dlg = std::make_unique<CVelUpdateDlg>(L"SLIENCE");
        EXPECT_TRUE(m_dlg->Create(CVelUpdateDlg::IDD));
        // The window becoming visible is the offer. If it never shows, the dialog stays in m_dlg
        // and is destroyed by the next one or by TearDown.
        if (!PumpUntil([this] { return m_dlg->IsWindowVisible() != FALSE; })) return false;
        vel::testing::Click(m_dlg->GetDlgItem(CVelUpdateDlg::IDC_UPDATENOW)->m_hWnd);
        // m_nEndResult is -1 as long as the updater is at work. The answer is kept in a local
        // because the dialog is destroyed before the function returns.
        const bool ended = PumpUntil([this] { return m_dlg->m_nEndResult != -1; });
        m_dlg.reset();
        return ended;
    }
    // Files a replacement left beside its target.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> out;
        // Searches update/ as well, and matches the mark anywhere in the name, so text before or
        // after it makes no difference.
        for (const auto& e : fs::recursive_directory_iterator(m_folder))
            if (e.path().filename().string().find(".velupdate-new") != std::string::npos) out.push_back(e.path());
        return out;
    }

    // Every file of the program folder with its bytes, but for what the
    // updater itself writes (its record, update/, its logs).
    std::map<std::string, std::string> FolderSnapshot() const
    {
        // Keyed by relative path, so comparing two snapshots finds a file that was added, removed
        // or altered. Empty folders and permissions are not part of it.
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(m_folder)) {
            const std::string rel = fs::relative(e.path(), m_folder).string();
            // rfind with position 0 tests for a prefix: "update/m1.JSON" is skipped, while a path
            // such as "Plugin/update/x" would be kept.
            if (!e.is_regular_file() || rel.rfind("update/", 0) == 0 || rel.rfind("run/", 0) == 0 ||
                rel == "VelUpdate.ini" || (rel.rfind("log", 0) == 0 && e.path().extension() == ".txt"))
                continue;
            out[rel] = vel::testing::ReadFileBytes(e.path().string());
        }
        return out;
    }
    // The targets in the order their "复制文件" lines were logged.
    std::vector<std::string> PlacedInOrder() const
    {
        std::vector<std::pair<size_t, std::string>> found;
        const std::wstring logs = vel::update::testing::Logs(m_folder);
        // The log is read from front to back, so the targets come out in the order they were
        // logged without sorting.
        for (size_t at = logs.find(L"复制文件"); at != std::wstring::npos; at = logs.find(L"复制文件", at + 1)) {
            const size_t end = logs.find(L'\n', at);
            const std::wstring line = logs.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
            // The target is what follows the last comma of the line. Without a comma, npos + 1
            // wraps to 0 and the whole line would be taken.
            const size_t comma = line.rfind(L',');
            std::string target = CString(line.substr(comma + 1).c_str()).ToUtf8();
            while (!target.empty() && (target.back() == '\r' || target.back() == ' ')) target.pop_back();
            // The log holds full paths; made relative to the folder they read like
            // "Plugin/Vel.Sale/libsale.so", which a test can spell out.
            found.emplace_back(at, fs::relative(target, m_folder).string());
        }
        std::vector<std::string> out;
        for (const auto& f : found) out.push_back(f.second);
        return out;
    }

    // Null whenever no updater is open. It is a member so that TearDown can still reach the window
    // when a test ends early.
    std::unique_ptr<CVelUpdateDlg> m_dlg;
};

TEST_F(UpdateApply, ALooseFileNeverReplacesWhatTheProgramWrites)
{
    // `applied` tells whether the rest of the package goes in. One forbidden or repeated name
    // refuses the whole package, so the harmless libbase.so beside VelDB.db must stay old too. An
    // existing template is only passed over, and the files beside it are installed. The refusals
    // log folder and name as "folder|name", which for the program folder gives "|VelDB.db".
    struct Case {
        const char* name;
        std::vector<PackedFile> files;
        bool applied;
        const wchar_t* log;
    } cases[] = {
        {"the database", {{"", "libbase.so", "new library"}, {"", "VelDB.db", "a database from the server"}}, false,
         L"升级文件是程序自己写的文件，拒绝升级:|VelDB.db"},
        {"the database in another case", {{"", "veldb.DB", "a database from the server"}}, false,
         L"升级文件是程序自己写的文件，拒绝升级:|veldb.DB"},
        {"the print database's journal", {{".", "PrintDB.db-wal", "x"}}, false, L"升级文件是程序自己写的文件，拒绝升级:"},
        {"the settings", {{"", "VelClient.ini", "[SYSCONFIG]\nServerHost=elsewhere\n"}}, false,
         L"升级文件是程序自己写的文件，拒绝升级:"},
        {"a log", {{"", "log20261217.txt", "x"}}, false, L"升级文件是程序自己写的文件，拒绝升级:"},
        {"a shop's picture", {{"userPicFolder", "P1.jpg", "another picture"}}, false,
         L"升级文件是程序自己写的文件，拒绝升级:userPicFolder|P1.jpg"},
        {"a received packet", {{"CSDataDown", "p.dat", "x"}}, false, L"升级文件是程序自己写的文件，拒绝升级:"},
        {"one file named twice", {{"", "libbase.so", "new library"}, {"", "libbase.so", "other library"}}, false,
         L"升级文件重复，拒绝升级:|libbase.so"},
        {"an edited template and a new one",
         {{"", "libbase.so", "new library"}, {"Report", "EMS.grf", "the server's EMS"}, {"Report", "新.grf", "new"}}, true,
         L"报表模板已存在，保留原文件:Report\\EMS.grf"},
    };
    // Nine cases, each once clicked and once forced, make 18 rounds: the rules must hold on both
    // ways into the install.
    for (const bool forced : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (forced ? ", forced" : ""));
            InstallOld();
            vel::testing::WriteFileBytes(Path("VelDB.db"), "the shop's sales");
            vel::testing::WriteFileBytes(Path("PrintDB.db-wal"), "the shop's print journal");
            vel::testing::WriteFileBytes(Path("VelClient.ini"), "[SYSCONFIG]\nServerHost=127.0.0.1\n");
            fs::create_directories(Path("userPicFolder"));
            vel::testing::WriteFileBytes(Path("userPicFolder/P1.jpg"), "the shop's picture");
            fs::create_directories(Path("Report"));
            vel::testing::WriteFileBytes(Path("Report/EMS.grf"), "edited by the shop");
            // The new template must be absent at the start, or it would count as an existing one
            // and be kept instead of installed.
            fs::remove(Path("Report/新.grf"));
            PendLoose(c.files);
            // Taken once the shop's files are in place. The pending package does not show in it,
            // as update/ and the record are left out of a snapshot.
            const auto before = FolderSnapshot();
            if (forced) {
                // A forced update is installed as soon as the updater starts.
                UpdateRecord r = vel::update::ReadRecord(Ini());
                // Only the state changes from 1 to 2; the package and the rest of the record stay
                // as PendLoose wrote them.
                r.update = 2;
                ASSERT_TRUE(vel::update::WriteRecord(Ini(), r));
                // Nothing is clicked and no visible window is awaited here; the end of the updater
                // is the only sign to wait for.
                m_dlg = std::make_unique<CVelUpdateDlg>(L"SLIENCE");
                ASSERT_TRUE(m_dlg->Create(CVelUpdateDlg::IDD));
                ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_nEndResult != -1; }));
                m_dlg.reset();
            } else {
                ASSERT_TRUE(ClickUpdateNow());
            }
            // Not const, because operator[] is used below. A file that vanished reads as an empty
            // string and fails its comparison. The new template is looked up only in the applied
            // branch, since the lookup itself would add an entry and spoil the comparison of the
            // two maps.
            auto after = FolderSnapshot();
            EXPECT_EQ("the shop's sales", after["VelDB.db"]);
            EXPECT_EQ("the shop's picture", after["userPicFolder/P1.jpg"]);
            EXPECT_EQ("edited by the shop", after["Report/EMS.grf"]);
            if (c.applied) {
                EXPECT_EQ("new library", after["libbase.so"]);
                EXPECT_EQ("new", after["Report/新.grf"]);
            } else {
                EXPECT_TRUE(before == after) << "the folder byte for byte as it was";
            }
            EXPECT_NE(std::wstring::npos, vel::update::testing::Logs(m_folder).find(c.log)) << CString(c.log).ToUtf8();
            // Holds for refused packages as well: a package turned down for its content would be
            // turned down again.
            EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update) << "nothing offered again";
            // InstallOld does not touch these files, so each round clears them itself. Removing
            // one that does not exist is no error.
            for (const char* f : {"VelDB.db", "PrintDB.db-wal", "VelClient.ini", "Report/EMS.grf", "Report/新.grf"})
                fs::remove(Path(f));
            fs::remove_all(Path("userPicFolder"));
        }
    }
}

TEST_F(UpdateApply, LibrariesAndPlugInsArePlacedBeforeTheProgramsAndVelClientLast)
{
    InstallOld();
    const std::string newClient = Path("newclient.bin");
    vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), newClient, "7.0.0.2");
    // Listed with VelClient first, nearly the reverse of the order wanted, so the expected result
    // cannot come from following the manifest. The two libraries keep their manifest order between
    // themselves.
    PendLoose({{"", "VelClient", vel::testing::ReadFileBytes(newClient)},
               {"", "VelUpdate", "#!/bin/sh\n"},
               {"", "libbase.so", "new library"},
               {"Plugin\\Vel.Sale", "libsale.so", "new plug-in"}});
    // The stamped copy served only to get its bytes into the package and is not part of the
    // installed program.
    fs::remove(newClient);
    ASSERT_TRUE(ClickUpdateNow());
    EXPECT_EQ((std::vector<std::string>{"libbase.so", "Plugin/Vel.Sale/libsale.so", "VelUpdate", "VelClient"}),
              PlacedInOrder());
    // Asked for under the name VelClient.exe, although the file placed is called VelClient.
    EXPECT_EQ(L"7.0.0.2", CUtil::GetMainVersion(Folder() + L"\\VelClient.exe"));
}

TEST_F(UpdateApply, ANewProgramThatCannotStartOnThisMachineIsNotPlaced)
{
    // This program needs libVelNeededStandIn.so to start; the build puts that library in the same
    // folder as the program.
    const std::string program = vel::testing::ReadFileBytes(VEL_STANDIN_NEEDS_LIB);
    const std::string library =
        vel::testing::ReadFileBytes((fs::path(VEL_STANDIN_NEEDS_LIB).parent_path() / "libVelNeededStandIn.so").string());
    // Both packages carry a libbase.so that could be placed without trouble. When the program
    // cannot start, that library must stay old as well.
    struct Case {
        const char* name;
        std::vector<PackedFile> files;
        bool placed;
    } cases[] = {
        {"its library missing", {{"", "libbase.so", "new library"}, {"", "VelClient", program}}, false},
        {"its library shipped beside it",
         {{"", "libbase.so", "new library"}, {"", "libVelNeededStandIn.so", library}, {"", "VelClient", program}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallOld();
        // InstallOld leaves this library alone, and a copy lying in the folder would let the first
        // case's program start.
        fs::remove(Path("libVelNeededStandIn.so"));
        PendLoose(c.files);
        const auto before = FolderSnapshot();
        ASSERT_TRUE(ClickUpdateNow());
        const auto after = FolderSnapshot();
        if (c.placed) {
            // Compared inside EXPECT_TRUE, so that a mismatch does not print two binaries.
            EXPECT_TRUE(program == vel::testing::ReadFileBytes(Path("VelClient"))) << "the new program placed";
            EXPECT_EQ("new library", vel::testing::ReadFileBytes(Path("libbase.so")));
            EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update);
        } else {
            EXPECT_TRUE(before == after) << "nothing placed";
            // Unlike a package refused for its content, this one stays pending: the obstacle lies
            // in the machine and may go away.
            EXPECT_EQ(1, vel::update::ReadRecord(Ini()).update) << "offered again once the machine has the library";
            EXPECT_NE(std::wstring::npos, vel::update::testing::Logs(m_folder).find(L"新版程序在本机无法启动"));
        }
    }
}

TEST_F(UpdateApply, LooseFilesReplaceTheOldOnesOrNoneOfThem)
{
    const std::string newClient = Path("newclient.bin");
    // `pend` is a function because some cases must spoil something after the package has been laid
    // out. `installed` and `pending` are separate answers: a failed install is offered again only
    // when the package itself was not at fault.
    struct Case {
        const char* name;
        std::function<void()> pend;
        bool installed; // every file new; else every file old
        bool pending;   // the record still offers the update afterwards
        const wchar_t* log;
    };
    std::vector<Case> cases = {
        {"a whole package",
         [&] {
             vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), newClient, "7.0.0.2");
             PendLoose({{"", "VelClient", vel::testing::ReadFileBytes(newClient)},
                        {"Plugin\\Vel.Sale", "libsale.so", "new plug-in"},
                        {"", "libbase.so", "new library"},
                        {"Plugin\\Vel.New", "libnew.so", "a new plug-in"}});
         },
         true, false, L"复制文件3/4 OK"},
        {"the main program named as the system names it",
         [&] {
             vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), newClient, "7.0.0.2");
             PendLoose({{"", "VelClient.exe", vel::testing::ReadFileBytes(newClient)},
                        {"Plugin\\Vel.Sale", "libsale.so", "new plug-in"},
                        {"", "libbase.so", "new library"},
                        {"Plugin\\Vel.New", "libnew.so", "a new plug-in"}});
         },
         true, false, L"复制文件3/4 OK"},
        {"a file altered in update after it was recorded",
         [&] {
             PendLoose({{"", "libbase.so", "new library"}, {"Plugin\\Vel.Sale", "libsale.so", "new plug-in"}});
             // Rewritten after PendLoose, so the manifest still has the digest of "new plug-in".
             // The intact libbase.so must not go in without it.
             vel::testing::WriteFileBytes(Path("update/Plugin/Vel.Sale/libsale.so"), "altered plug-in");
         },
         false, false, L"升级文件MD5验证失败,"},
        {"a target that cannot be replaced",
         [&] {
             // A regular file called "blocked" makes it impossible to create the folder blocked/
             // for x.so, whatever the user's rights. The other two files could be replaced and
             // must still end up old.
             vel::testing::WriteFileBytes(Path("blocked"), "a file where a folder is wanted");
             PendLoose({{"", "libbase.so", "new library"},
                        {"Plugin\\Vel.Sale", "libsale.so", "new plug-in"},
                        {"blocked", "x.so", "x"}});
         },
         false, true, L"散包升级失败，copy文件失败：x.so"},
        {"a manifest leaving the program folder",
         [&] {
             // From the program folder, "a\\..\\.." goes one level down and two up, so the second
             // entry aims at libbase.so in the parent folder. Only the manifest names it; nothing
             // is laid out there.
             PendLoose({{"", "libbase.so", "new library"}},
                       {{"", "libbase.so", "new library"}, {"a\\..\\..", "libbase.so", "evil"}});
         },
         false, false, L"升级文件路径超出程序目录，拒绝升级:"},
        {"a manifest that is no JSON",
         [&] {
             PendLoose({{"", "libbase.so", "new library"}});
             // The record still points to m1.JSON, so the updater gets as far as reading it and
             // then drops the update.
             vel::testing::WriteFileBytes(Path("update/m1.JSON"), "garbage");
         },
         false, false, L"!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallOld();
        const std::string before = OldFolderState();
        // Runs after InstallOld, which would delete the package again, and does not touch the
        // three files already taken into `before`.
        c.pend();
        const DWORD running = m_processes.AddRunning(Path("VelClient"));
        // The list of starts grows over all cases, so each case counts from where it began.
        const size_t starts = Started().size();

        ASSERT_TRUE(ClickUpdateNow());

        EXPECT_FALSE(m_processes.IsRunning(running)) << "the main program was ended first";
        ASSERT_EQ(starts + 1, Started().size());
        // The program is started again whether the update went in or not, so a failed update does
        // not leave the shop without it.
        EXPECT_EQ(Path("VelClient") + " NORMALSTART", Started().back());
        EXPECT_TRUE(Leftovers().empty());
        const UpdateRecord after = vel::update::ReadRecord(Ini());
        if (c.installed) {
            EXPECT_EQ(L"7.0.0.2", CUtil::GetMainVersion(Folder() + L"\\VelClient.exe"));
            EXPECT_EQ("new plug-in", vel::testing::ReadFileBytes(Path("Plugin/Vel.Sale/libsale.so")))
                << "a read-only target is replaced";
            EXPECT_EQ("new library", vel::testing::ReadFileBytes(Path("libbase.so")));
            EXPECT_EQ("a new plug-in", vel::testing::ReadFileBytes(Path("Plugin/Vel.New/libnew.so")));
            EXPECT_FALSE(fs::exists(Path("update")));
            EXPECT_EQ(0, after.update);
            EXPECT_EQ(L"7.0.0.2", after.oldVersion) << "the installed VelClient's version";
        } else {
            EXPECT_EQ(before, OldFolderState()) << "every file old";
            EXPECT_FALSE(fs::exists(Path("Plugin/Vel.New")));
            EXPECT_EQ(c.pending ? 1 : 0, after.update);
            // Looks outside the program folder, where the path with ".." would have put its file.
            EXPECT_FALSE(fs::exists(fs::path(m_folder).parent_path() / "libbase.so"));
        }
        EXPECT_NE(std::wstring::npos, vel::update::testing::Logs(m_folder).find(c.log));
        // Clears the recorded process in case the updater did not end it, so that it cannot count
        // as running in the next case.
        m_processes.End(running, 0);
    }
}

// Exactly one program is started in every case: the installer when its bytes match the recorded
// digest, otherwise VelClient. The main program is ended first either way.
TEST_F(UpdateApply, AnInstallerStartsOnlyWhileItsDigestMatches)
{
    const std::string installer = "#!/bin/sh\necho installing\n";
    struct Case {
        const char* name;
        std::string digest; // recorded as UPDATEMD5
        bool started;
    } cases[] = {
        {"digest matches", StandInServer::Md5Hex(installer), true},
        {"installer altered after it was recorded", StandInServer::Md5Hex("the installer that was fetched"), false},
        {"no digest recorded", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallOld();
        PendInstaller(installer, c.digest);
        const DWORD running = m_processes.AddRunning(Path("VelClient"));
        const size_t starts = Started().size();

        ASSERT_TRUE(ClickUpdateNow());

        EXPECT_FALSE(m_processes.IsRunning(running));
        const auto started = Started();
        ASSERT_EQ(starts + 1, started.size());
        if (c.started) {
            EXPECT_EQ(Path("update/VelUpdate.exe"), started.back()) << "the installer, and not the main program";
            // Linux does not execute a file without this permission, so the updater has to see to
            // it before the start.
            EXPECT_TRUE((fs::status(Path("update/VelUpdate.exe")).permissions() & fs::perms::owner_exec) !=
                        fs::perms::none);
        } else {
            EXPECT_EQ(Path("VelClient") + " NORMALSTART", started.back());
        }
        // Cleared after a refusal too, so an installer whose digest does not match is not offered
        // a second time.
        EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update) << "nothing pending";
        m_processes.End(running, 0);
    }
}

TEST_F(UpdateApply, AnInstallCutShortIsUndoneAtTheNextStartAndOfferedAgain)
{
    InstallOld();
    const std::string before = OldFolderState();
    PendLoose({{"", "libbase.so", "new library"},
               {"Plugin\\Vel.New", "libnew.so", "a new plug-in"},
               {"Plugin\\Vel.Sale", "libsale.so", "new plug-in"}});

    // The install ends as a crash would, after its second file.
    ASSERT_TRUE(vel::update::testing::InstallCutShortAfter(Folder(), 1)) << "cut short after the second file";
    // The 1 passed above counts from zero, so files 0 and 1 are placed, libbase.so and libnew.so,
    // and libsale.so is not reached. These two checks make sure the folder really is half updated;
    // otherwise the undo below would prove nothing.
    ASSERT_EQ("new library", vel::testing::ReadFileBytes(Path("libbase.so"))) << "left mixed";
    ASSERT_EQ("old plug-in", vel::testing::ReadFileBytes(Path("Plugin/Vel.Sale/libsale.so")));

    // The next start puts every old file back and offers the update again.
    const DWORD running = m_processes.AddRunning(Path("VelClient"));
    // ClickUpdateNow is not used, because the folder has to be examined between the offer and the
    // click. Once the window is visible the old files must already be back.
    m_dlg = std::make_unique<CVelUpdateDlg>(L"SLIENCE");
    ASSERT_TRUE(m_dlg->Create(CVelUpdateDlg::IDD));
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->IsWindowVisible() != FALSE; })) << "offered again";
    EXPECT_EQ(before, OldFolderState()) << "every file old";
    // This file had no old version to return to, so undoing it means removing it.
    EXPECT_FALSE(fs::exists(Path("Plugin/Vel.New/libnew.so")));
    EXPECT_EQ(1, vel::update::ReadRecord(Ini()).update);
    EXPECT_NE(std::wstring::npos, vel::update::testing::Logs(m_folder).find(L"上次升级未完成，已恢复原文件"));

    // The second attempt uses the package already in update/, so the undo must have left the
    // downloaded files and their manifest complete.
    vel::testing::Click(m_dlg->GetDlgItem(CVelUpdateDlg::IDC_UPDATENOW)->m_hWnd);
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_nEndResult != -1; }));
    m_dlg.reset();
    EXPECT_EQ("new library", vel::testing::ReadFileBytes(Path("libbase.so")));
    EXPECT_EQ("a new plug-in", vel::testing::ReadFileBytes(Path("Plugin/Vel.New/libnew.so")));
    EXPECT_EQ("new plug-in", vel::testing::ReadFileBytes(Path("Plugin/Vel.Sale/libsale.so")));
    EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update);
    // The folder goes only after a complete install; until then it is what a further attempt
    // needs.
    EXPECT_FALSE(fs::exists(Path("update")));
    m_processes.End(running, 0);
}

} // namespace
