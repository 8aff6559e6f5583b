// The updater's server check and download, driven through its hidden window:
// the stand-in server answers the check and serves the files, the window's
// timer runs the check, and the test looks at what reached update/, what was
// asked for and what VelUpdate.ini holds afterwards.
#include "UiTest.h"
#include "UpdateTestFolder.h"
#include "VelTest.h"

#include "CodePage.h"
#include "ProcessRecorder.h"
#include "Process.h"
#include "Profile.h"
#include "StandInServer.h"
#include "UpdateCheck.h"
#include "UpdateState.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "VelUpdateDlg.h"

#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vel::testing::PumpUntil;
using vel::testing::StandInAnswer;
using vel::testing::StandInServer;
using vel::update::UpdateRecord;

const char kCheckPath[] = "/dodirUV/ajax_checkUpdate";
const char kInstalledVersion[] = "7.1.2.3";

std::string JsonText(const std::string& s) { return Json::valueToQuotedString(s.c_str()); }

struct Loose {
    Loose(std::string d, std::string n, std::string bytes, std::string v = "8.0.0.1", std::string digest = "")
        : dir(std::move(d)), name(std::move(n)), data(std::move(bytes)), version(std::move(v)), md5(std::move(digest))
    {
    }
    std::string dir, name, data;
    std::string version;
    std::string md5; // empty: the data's own
};

class UpdateCheck : public vel::update::testing::UpdaterFolderTest {
protected:
    void SetUp() override
    {
        UpdaterFolderTest::SetUp();
        vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), Path("VelClient"), kInstalledVersion);
        server = std::make_unique<StandInServer>();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"127.0.0.1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", CString(std::to_string(server->Port())));
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"VELPRODTYPE", L"STD");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"GUID", L"4e1f0c2a-guid");
        ShortWaits();
    }
    void TearDown() override
    {
        m_dlg.reset();
        server.reset();
        UpdaterFolderTest::TearDown();
        CVelServerUrlEx::LoadSettings();
    }

    CString Ini() const { return Folder() + L"\\VelUpdate.ini"; }
    void ShortWaits() { ::WritePrivateProfileString(L"SETTINGS", L"WAITPERCENT", L"1", Ini()); }
    // Back to a folder that never checked: no update/, nothing recorded.
    void Fresh()
    {
        fs::remove_all(Path("update"));
        fs::remove(Path("VelUpdate.ini"));
        ShortWaits();
        server->ClearAnswers();
    }

    void Reply(const std::string& body) { server->SetAnswer(kCheckPath, StandInAnswer{.body = body}); }
    void Serve(const std::string& path, const std::string& data)
    {
        server->SetAnswer(path, StandInAnswer{.body = data, .contentType = "application/octet-stream"});
    }
    std::string FilesUrl() const { return server->Url("/files"); }
    // A loose-file reply for the entries, served from /files.
    std::string LooseReply(const std::vector<Loose>& files, const std::string& extra = "")
    {
        std::string json = "{\"updateType\":\"2\"" + extra + ",\"remark\":\"修复打印|新增会员\",\"contents\":[";
        for (size_t i = 0; i < files.size(); ++i) {
            const Loose& f = files[i];
            if (i) json += ",";
            json += "{\"fileName\":" + JsonText(f.name) + ",\"fileVersion\":\"1.0\",\"fileDir\":" + JsonText(f.dir) +
                    ",\"fileDownLoadUrl\":" + JsonText(FilesUrl()) +
                    ",\"fileMD5\":" + JsonText(f.md5.empty() ? StandInServer::Md5Hex(f.data) : f.md5) +
                    ",\"softVersion\":" + JsonText(f.version) + "}";
        }
        return json + "]}";
    }
    std::string InstallerReply(const std::string& data, const std::string& extra = "", std::string md5 = "")
    {
        if (md5.empty()) md5 = StandInServer::Md5Hex(data);
        return "{\"updateType\":1" + extra + ",\"softVersion\":\"8.1.0.0\",\"downloadUrl\":" +
               JsonText(server->Url("/pkg/setup.run")) + ",\"softMD5\":" + JsonText(md5) +
               ",\"remark\":\"新版本\"}";
    }

    // Opens the hidden updater with nothing pending and waits until its
    // check has run and ended it.
    void RunCheck()
    {
        m_dlg = std::make_unique<CVelUpdateDlg>(L"SLIENCE");
        ASSERT_TRUE(m_dlg->Create(CVelUpdateDlg::IDD));
        ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_nEndResult != -1; }));
        EXPECT_EQ(IDCANCEL, m_dlg->m_nEndResult);
        EXPECT_FALSE(m_dlg->IsWindowVisible());
        m_dlg.reset();
    }
    std::string StateBytes() const
    {
        return fs::exists(Path("VelUpdate.ini")) ? vel::testing::ReadFileBytes(Path("VelUpdate.ini")) : "";
    }
    // Regular files below update/, as paths relative to it.
    std::vector<std::string> UpdateFiles() const
    {
        std::vector<std::string> out;
        if (!fs::exists(Path("update"))) return out;
        for (const auto& e : fs::recursive_directory_iterator(Path("update")))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), Path("update")).string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::wstring Logs() const { return vel::update::testing::Logs(m_folder); }
    bool Logged(const std::wstring& text) const { return Logs().find(text) != std::wstring::npos; }

    std::unique_ptr<StandInServer> server;
    std::unique_ptr<CVelUpdateDlg> m_dlg;
};

TEST_F(UpdateCheck, RepliesThatNameNoUpdateChangeNothing)
{
    struct Case {
        const char* name;
        std::string body;
        const wchar_t* log; // expected in the log, or null
    } cases[] = {
        {"no newer version", "000", nullptr},
        {"empty reply", "", nullptr},
        {"an error page", "<html><body>502 Bad Gateway</body></html>", nullptr},
        {"a short transport text", "Error", nullptr},
        {"text that is no JSON", "service temporarily unavailable", L"升级文件解析失败:service temporarily unavailable"},
        {"JSON without updateType", "{\"remark\":\"a|b\",\"softVersion\":\"9.0\"}", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Reply(c.body);
        Serve("/pkg/setup.run", "never asked");
        const std::string before = StateBytes();
        const int asked = server->Count(kCheckPath);

        RunCheck();

        EXPECT_EQ(asked + 1, server->Count(kCheckPath));
        EXPECT_EQ(before, StateBytes()) << "VelUpdate.ini is untouched";
        EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update);
        EXPECT_TRUE(UpdateFiles().empty());
        EXPECT_EQ(0, server->Count("/pkg/setup.run"));
        if (c.log) EXPECT_TRUE(Logged(c.log));
    }
}

TEST_F(UpdateCheck, ProductTypeCltOrEmptyAsksNothing)
{
    for (const wchar_t* type : {L"CLT", L""}) {
        SCOPED_TRACE(CString(type).ToUtf8());
        Fresh();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"VELPRODTYPE", type);
        Reply(InstallerReply("installer"));
        const std::string before = StateBytes();
        RunCheck();
        EXPECT_TRUE(server->Requests().empty());
        EXPECT_EQ(before, StateBytes());
    }
}

TEST_F(UpdateCheck, AsksWithTheMainProgramFilesVersion)
{
    Reply("000");
    RunCheck();
    const auto req = server->Last(kCheckPath);
    ASSERT_EQ("GET", req.method);
    EXPECT_EQ(kInstalledVersion, req.Query("version")) << "the version marked in VelClient, not the updater's own";
    EXPECT_EQ("STD", req.Query("prodType"));
    EXPECT_EQ("4e1f0c2a-guid", req.Query("guid"));
    EXPECT_EQ("", req.Query("updateVersion"));
}

TEST_F(UpdateCheck, RecordsACompleteDownloadWithTheUpdateValueOfTheReply)
{
    struct Case {
        const char* name;
        bool installer;
        std::string enforce; // the isEnforce member, empty for none
        int update;
    } cases[] = {
        {"installer, nothing said", true, "", 1},
        {"installer, enforced", true, ",\"isEnforce\":\"1\"", 2},
        {"installer, not enforced", true, ",\"isEnforce\":\"0\"", 1},
        {"loose files, nothing said", false, "", 2},
        {"loose files, not enforced", false, ",\"isEnforce\":\"0\"", 1},
        {"loose files, enforced as a number", false, ",\"isEnforce\":1", 2},
    };
    const std::string installer = "#!/bin/sh\necho new installer\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Serve("/pkg/setup.run", installer);
        Serve("/files/VelClient.exe", "new client");
        Serve("/files/Plugin/Vel.Sale/libsale.so", "new plug-in");
        std::string reply = c.installer ? InstallerReply(installer, c.enforce)
                                        : LooseReply({{"", "VelClient.exe", "new client", "8.0.0.1"},
                                                      {"Plugin\\Vel.Sale", "libsale.so", "new plug-in", "8.0.0.2"}},
                                                     c.enforce);
        Reply(reply);

        RunCheck();

        const UpdateRecord r = vel::update::ReadRecord(Ini());
        EXPECT_EQ(c.update, r.update);
        EXPECT_EQ(CString(kInstalledVersion), r.oldVersion);
        if (c.installer) {
            EXPECT_EQ(1, r.type);
            EXPECT_EQ(L"VelUpdate.exe", r.file);
            EXPECT_EQ(L"8.1.0.0", r.newVersion);
            EXPECT_EQ(L"新版本", r.remark);
            EXPECT_EQ(CString(StandInServer::Md5Hex(installer)), r.md5);
            EXPECT_EQ(installer, vel::testing::ReadFileBytes(Path("update/VelUpdate.exe")));
        } else {
            EXPECT_EQ(2, r.type);
            EXPECT_EQ(L"8.0.0.2", r.newVersion) << "the last entry's version";
            EXPECT_EQ(L"修复打印|新增会员", r.remark);
            EXPECT_EQ(L"", r.md5);
            EXPECT_EQ(37, r.file.GetLength()) << r.file; // 32 hexadecimal digits and ".JSON"
            EXPECT_TRUE(r.file.Right(5) == L".JSON");
            // The manifest is the reply as the service sent it.
            EXPECT_EQ(vel::ToGbk(CString(reply)), vel::testing::ReadFileBytes(Path("update/" + r.file.ToUtf8())));
            EXPECT_EQ("new client", vel::testing::ReadFileBytes(Path("update/VelClient.exe")));
            EXPECT_EQ("new plug-in", vel::testing::ReadFileBytes(Path("update/Plugin/Vel.Sale/libsale.so")));
        }
    }
}

TEST_F(UpdateCheck, InstallerAlreadyPresentWithItsDigestIsNotFetchedAgain)
{
    const std::string installer = "installer bytes v8.1";
    Serve("/pkg/setup.run", installer);
    Reply(InstallerReply(installer));
    fs::create_directories(Path("update"));
    vel::testing::WriteFileBytes(Path("update/VelUpdate.exe"), installer);

    RunCheck();

    EXPECT_EQ(0, server->Count("/pkg/setup.run"));
    const UpdateRecord r = vel::update::ReadRecord(Ini());
    EXPECT_EQ(1, r.update);
    EXPECT_EQ(L"VelUpdate.exe", r.file);

    // Another file under that name is replaced by the served one.
    Fresh();
    Serve("/pkg/setup.run", installer);
    Reply(InstallerReply(installer));
    fs::create_directories(Path("update"));
    vel::testing::WriteFileBytes(Path("update/VelUpdate.exe"), "an older installer");
    RunCheck();
    EXPECT_EQ(1, server->Count("/pkg/setup.run"));
    EXPECT_EQ(installer, vel::testing::ReadFileBytes(Path("update/VelUpdate.exe")));
    EXPECT_EQ(1, vel::update::ReadRecord(Ini()).update);
}

TEST_F(UpdateCheck, AFailedInstallerDownloadRecordsNothing)
{
    const std::string installer = "the whole installer, 40 bytes long......";
    struct Case {
        const char* name;
        StandInAnswer answer;
        std::string md5; // the reply's digest, empty: the installer's
        const wchar_t* log;
    } cases[] = {
        {"digest differs", StandInAnswer{.body = installer}, std::string(32, 'a'), L"升级版检测失败，MD5不一至:MD5:"},
        {"download cut off", StandInAnswer{.body = installer, .announce = 4000}, "", L"下载升级文件失败:"},
        {"not found", StandInAnswer{.status = 404, .body = "no such file"}, "", L"下载升级文件失败:"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        server->SetAnswer("/pkg/setup.run", c.answer);
        Reply(InstallerReply(installer, "", c.md5));
        const std::string before = StateBytes();
        const int fetched = server->Count("/pkg/setup.run");

        RunCheck();

        EXPECT_EQ(fetched + 1, server->Count("/pkg/setup.run")) << "asked once";
        EXPECT_EQ(before, StateBytes());
        EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update);
        EXPECT_TRUE(Logged(c.log));
    }
}

TEST_F(UpdateCheck, LooseFilesAreFetchedFromTheirFolderBelowTheAddress)
{
    Serve("/files/a/b/x.dll", "deep file");
    Serve("/files/x.dll", "top file");
    Reply(LooseReply({{"a\\b", "x.dll", "deep file"}, {"", "x.dll", "top file"}}));

    RunCheck();

    EXPECT_EQ(1, server->Count("/files/a/b/x.dll"));
    EXPECT_EQ(1, server->Count("/files/x.dll"));
    EXPECT_EQ("deep file", vel::testing::ReadFileBytes(Path("update/a/b/x.dll")));
    EXPECT_EQ("top file", vel::testing::ReadFileBytes(Path("update/x.dll")));
    EXPECT_FALSE(fs::exists(Path("x.dll"))) << "nothing is put into the program folder itself";
    EXPECT_EQ(2, vel::update::ReadRecord(Ini()).update);
}

TEST_F(UpdateCheck, OneFailedFileRecordsNothingAndALaterRunFetchesOnlyWhatDiffers)
{
    std::vector<Loose> files = {{"", "one.so", "first"}, {"lib", "two.so", "second"}, {"", "three.so", "third"}};
    Serve("/files/one.so", "first");
    server->SetAnswer("/files/lib/two.so", StandInAnswer{.body = "second", .announce = 600});
    Serve("/files/three.so", "third");
    Reply(LooseReply(files));
    const std::string before = StateBytes();

    RunCheck();

    EXPECT_EQ(1, server->Count("/files/one.so"));
    EXPECT_EQ(1, server->Count("/files/lib/two.so"));
    EXPECT_EQ(1, server->Count("/files/three.so")) << "the file after the failed one is still fetched";
    EXPECT_EQ(before, StateBytes()) << "nothing recorded";
    EXPECT_EQ((std::vector<std::string>{"one.so", "three.so"}), UpdateFiles()) << "no manifest, no cut-off file";
    EXPECT_TRUE(Logged(L"下载升级文件失败:"));

    // The service now serves the second whole and a new third.
    files[2].data = "third, mended";
    Serve("/files/lib/two.so", "second");
    Serve("/files/three.so", "third, mended");
    Reply(LooseReply(files));

    RunCheck();

    EXPECT_EQ(1, server->Count("/files/one.so")) << "its digest matched: not fetched again";
    EXPECT_EQ(2, server->Count("/files/lib/two.so"));
    EXPECT_EQ(2, server->Count("/files/three.so"));
    EXPECT_EQ("third, mended", vel::testing::ReadFileBytes(Path("update/three.so")));
    const UpdateRecord r = vel::update::ReadRecord(Ini());
    EXPECT_EQ(2, r.update);
    EXPECT_TRUE(fs::exists(Path("update/" + r.file.ToUtf8())));
}

TEST_F(UpdateCheck, ALooseFileWithAnotherDigestRecordsNothing)
{
    Serve("/files/good.so", "good");
    Serve("/files/bad.so", "tampered");
    Reply(LooseReply({{"", "good.so", "good"}, {"", "bad.so", "tampered", "8.0.0.1", StandInServer::Md5Hex("genuine")}}));
    RunCheck();
    EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update);
    EXPECT_TRUE(Logged(L"升级文件MD5验证失败," + std::wstring(CString(StandInServer::Md5Hex("genuine")).GetString())));
}

TEST_F(UpdateCheck, APlaceOutsideTheProgramFolderRefusesTheWholeUpdate)
{
    struct Case {
        const char* name;
        std::string dir, file;
    } cases[] = {
        {"folder above", "..", "x.dll"},
        {"folder climbing back out", "a\\..\\..", "x.dll"},
        {"absolute folder", "\\etc", "x.dll"},
        {"absolute folder, other separator", "/tmp", "x.dll"},
        {"a drive", "C:\\Windows", "x.dll"},
        {"a drive-relative folder", "D:", "x.dll"},
        {"name climbing out", "", "..\\x.dll"},
        {"name climbing out with a slash", "lib", "../../x.dll"},
        {"name that is the folder above", "lib", ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Serve("/files/ok.so", "fine");
        Reply(LooseReply({{"", "ok.so", "fine"}, {c.dir, c.file, "evil"}}));
        const std::string before = StateBytes();
        const size_t requests = server->Requests().size();

        RunCheck();

        EXPECT_EQ(requests + 1, server->Requests().size()) << "only the check: no file is fetched";
        EXPECT_EQ(before, StateBytes());
        EXPECT_TRUE(UpdateFiles().empty());
        EXPECT_TRUE(Logged(L"升级文件路径超出程序目录，拒绝升级:"));
    }
    EXPECT_FALSE(fs::exists(fs::path(m_folder).parent_path() / "x.dll"));
}

TEST_F(UpdateCheck, TheMainWindowHearsOnlyOfACompleteInstaller)
{
    vel::update::testing::MainWindowStandIn main(CString(L"Brenmora V") + CString(kInstalledVersion));
    ASSERT_TRUE(main.Create(200));
    const std::string installer = "installer for the announcement";
    struct Case {
        const char* name;
        std::string reply;
        bool announced;
    } cases[] = {
        {"complete installer", InstallerReply(installer), true},
        {"installer with another digest", InstallerReply(installer, "", std::string(32, 'b')), false},
        {"loose files", LooseReply({{"", "x.so", "loose"}}), false},
        {"no update", "000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Serve("/pkg/setup.run", installer);
        Serve("/files/x.so", "loose");
        Reply(c.reply);
        const int before = main.announced;

        RunCheck();

        if (c.announced) EXPECT_TRUE(PumpUntil([&] { return main.announced == before + 1; }));
        // The post is made before the updater ends: had it been sent, it is
        // delivered by this pump.
        vel::testing::Pump();
        EXPECT_EQ(before + (c.announced ? 1 : 0), main.announced);
        EXPECT_EQ(0, main.otherMessages);
    }
    main.DestroyWindow();
}

TEST_F(UpdateCheck, FilesNamedOnAnotherHostOrOverWhatTheProgramWritesAreNeverFetched)
{
    // The same stand-in server under another host name is another host.
    const std::string otherHost = "http://localhost:" + std::to_string(server->Port());
    struct Case {
        const char* name;
        std::function<std::string()> reply;
        const wchar_t* log;
    } cases[] = {
        {"an installer on another host",
         [&] {
             return std::string("{\"updateType\":1,\"softVersion\":\"8.1.0.0\",\"downloadUrl\":\"") + otherHost +
                    "/pkg/setup.run?key=s3cret\",\"softMD5\":\"" + StandInServer::Md5Hex("installer") + "\"}";
         },
         L"升级地址不在升级服务器上，拒绝升级:"},
        {"loose files on another host",
         [&] {
             std::string reply = LooseReply({{"", "libbase.so", "new library"}});
             const std::string files = FilesUrl();
             reply.replace(reply.find(files), files.size(), otherHost + "/files");
             return reply;
         },
         L"升级地址不在升级服务器上，拒绝升级:"},
        {"the database among loose files",
         [&] { return LooseReply({{"", "libbase.so", "new library"}, {"", "VelDB.db", "a database"}}, ",\"isEnforce\":\"1\""); },
         L"升级文件是程序自己写的文件，拒绝升级:|VelDB.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Serve("/pkg/setup.run", "installer");
        Serve("/files/libbase.so", "new library");
        Serve("/files/VelDB.db", "a database");
        Reply(c.reply());

        RunCheck();

        EXPECT_EQ(0, server->Count("/pkg/setup.run"));
        EXPECT_EQ(0, server->Count("/files/libbase.so")) << "nothing of a refused reply is fetched";
        EXPECT_EQ(0, server->Count("/files/VelDB.db"));
        EXPECT_TRUE(UpdateFiles().empty());
        EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update);
        EXPECT_TRUE(Logged(c.log));
        EXPECT_FALSE(Logged(L"s3cret")) << "no query of an address is logged";
    }
}

TEST(UpdatePlaces, StayingInsideTheFolder)
{
    struct Case {
        const wchar_t* relative;
        bool inside;
    } cases[] = {
        {L"", true},           {L"a\\b", true},        {L"Plugin/Vel.Sale", true}, {L"..a", true},
        {L"a..\\b", true},     {L".", true},           {L"..", false},             {L"a\\..\\..", false},
        {L"a/../b", false},    {L"\\etc", false},      {L"/etc", false},           {L"C:\\x", false},
        {L"c:", false},        {L"a\\ .. \\b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, vel::update::StaysInsideFolder(c.relative)) << CString(c.relative).ToUtf8();
}

} // namespace
