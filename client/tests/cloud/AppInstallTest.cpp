// Downloading and installing apps from the app market page against the
// stand-in server: each kind of app from a click on its card's button to
// what was started, unpacked, copied and stored; the checksum refusals; the
// version gate and the target names; the account check before a download
// tied to the cloud account; the reinstall question; the progress on the
// card; and a page closed during a download.
#include "AppMarketTestSupport.h"

#include "MD5Checksum.h"
#include "UiQt.h"
#include "VelMainBLL.h"
#include "XZipHelper.h"

#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

// Follows an install from a press on a card's button to its traces: requests at the server, tips,
// started programs, files in the program folder and the Installed column. The usual round puts a
// package on the server, stores the app's row, opens the page, clears the tips, presses the button
// and waits for DownloadEnded() before checking. Requests and started programs add up within a
// test, so repeated rounds compare them with values taken before the press. The rules for versions
// and target names are also tested by direct calls, without a page.
class AppInstallTest : public AppMarketTest {
protected:
    // A help pack of two pictures, as zip bytes.
    std::string HelpArchive()
    {
        fs::create_directories(Path("helpsrc"));
        // The two pictures differ in length and letter, so a check can tell which entry arrived
        // and whether an older file was replaced.
        WriteFileBytes(Path("helpsrc/h01.png"), std::string(300, 'h'));
        WriteFileBytes(Path("helpsrc/h02.png"), std::string(200, 'i'));
        CString names;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(CXZipHelper::ZipMultiFile(CString(Path("help.zip").c_str()), CString(Path("helpsrc").c_str()), names));
        return ReadFileBytes(Path("help.zip"));
    }
    // The digest of the bytes the server will send. An entry stored with it passes the checksum
    // check, so a later failure must come from another step.
    static CString Md5(const std::string& bytes) { return CString(StandInServer::Md5Hex(bytes).c_str()); }
    // Counts the entries of one name in the template list; 0 shows that a refused or failed
    // install registered nothing.
    int TemplateRows(const wchar_t* name)
    {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_RptList WHERE RptName='%s'", name);
        return CDBAdapter::GetInstance()->ExecForScalarInt(sql);
    }
};

TEST_F(AppInstallTest, EachKindOfAppIsDownloadedFromItsCardAndInstalledByCode)
{
    const std::string installer = "MZ-installer-bytes";
    const std::string help = HelpArchive();
    const std::string grf = "[Report]\nName=小票\n";
    struct Case {
        const char* name;
        CString code, file, expanPropt;
        std::string data;
        // adv is started without arguments, while the other installers get the switches for a
        // silent run. Help packs and print templates are handled by the client itself and start
        // nothing.
        std::vector<std::string> started; // programs with their arguments
        const wchar_t* tip;
        const char* installedFile; // below the program folder
        // The client sets this to 1 itself for the help pack, callTrack and merjlb2. For adv,
        // tool9 and the template it stays 0 although the install went through.
        int installed;              // Installed afterwards
    } cases[] = {
        {"full installer", L"adv", L"adv_setup.exe", L"", installer, {"adv_setup.exe"}, L"应用正在安装中。。。", "install/adv_setup.exe", 0},
        {"help pack", L"help", L"helpWnd.zip", L"", help, {}, L"应用下载安装成功！", "images/helpWnd/h01.png", 1},
        {"print template", L"xs_printtmpl", L"xp58.grf", L"func|FXSD01;rpt|小票模板甲;tname|T_XP58;file|xp58.grf", grf, {},
         L"打印模板下载安装成功！", "Report/xp58.grf", 0},
        {"silent installer", L"tool9", L"tool9.exe", L"", installer, {"tool9.exe /VERYSILENT /SP-"}, L"应用正在安装中。。。",
         "install/tool9.exe", 0},
        {"call tracking", L"callTrack", L"ct.exe", L"", installer, {"ct.exe /VERYSILENT /SP-"}, L"应用正在安装中。。。",
         "install/ct.exe", 1},
        {"member records", L"merjlb2", L"mj.exe", L"", installer, {"mj.exe /VERYSILENT /SP-"}, L"应用正在安装中。。。",
         "install/mj.exe", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecSql(L"DELETE FROM S_VelApp");
        const std::string file = CString(c.file).ToUtf8();
        m_server.SetAppPackage(CString(c.code).ToUtf8(), file, c.data);
        StoreApp({.code = c.code, .name = L"应用" + c.code, .url = AppUrl(file), .expanPropt = c.expanPropt,
                  .md5 = Md5(c.data)});
        CRightChild* page = OpenMarket();
        ASSERT_NE(page, nullptr);
        // Several cases share a tip text, so one left from an earlier round would satisfy the
        // check below.
        vel::client::ShownToolTips().clear();
        const size_t before = m_processes.StartedPrograms().size();
        PressCardButton(page, c.code);
        ASSERT_TRUE(DownloadEnded(page));
        // An absolute count is enough here because each case has a file name of its own.
        EXPECT_EQ(m_server.Count("/app/" + file), 1);
        EXPECT_TRUE(TipShown(c.tip)) << (vel::client::ShownToolTips().empty() ? "" : vel::client::ShownToolTips().back().ToUtf8());
        std::vector<std::string> started = Programs(m_processes);
        // The list holds the programs of all rounds; cutting the first ones leaves this round's.
        // When tool9 is pressed, before is 1 for the installer of adv, since the help pack and the
        // template started nothing.
        started.erase(started.begin(), started.begin() + static_cast<long>(before));
        EXPECT_EQ(started, c.started);
        EXPECT_TRUE(fs::exists(Path(c.installedFile)));
        EXPECT_EQ(AppColumn(c.code, L"Installed"), c.installed ? CString(L"1") : CString(L"0"));
        // The card shows no progress once the download ended.
        EXPECT_EQ(page->AppList().GetProgressRow(), -1);
        // The end of a download must also stop the timer that drives the progress, not just clear
        // the row.
        EXPECT_FALSE(vel::ui::TimerRunning(CAppMarketParts::Find(page)->GetSafeHwnd(), vel::appmarket::kProgressTimer));
        CloseMarket();
    }
    // These can wait until after the loop, because no round clears the folders.
    EXPECT_EQ(ReadFileBytes(Path("images/helpWnd/h02.png")), std::string(200, 'i'));
    EXPECT_EQ(ReadFileBytes(Path("Report/xp58.grf")), grf);
    // The template is listed under the name given by the rpt item of expanPropt, not under its
    // file name.
    EXPECT_EQ(TemplateRows(L"小票模板甲"), 1);
}

TEST_F(AppInstallTest, AFileIsInstalledOnlyWithTheChecksumOfItsEntry)
{
    const std::string data = "package-bytes";
    const std::string help = HelpArchive();
    // Well formed, but the digest of none of the packages here, so a refusal comes from the
    // comparison and not from the format.
    const CString other = L"0123456789abcdef0123456789abcdef";
    struct Case {
        const char* name;
        // A help pack can also be checked against digests in expanPropt, listed after the bar and
        // separated by semicolons. One match is enough: the list of the other digest and the
        // pack's own passes. v3|new holds no digest and counts as a missing checksum.
        CString code, expanPropt, md5;
        std::string data;
        // 0 where the entry has no usable digest, since the refusal then comes before the
        // download. 1 where the file has to be fetched to be compared.
        int requests;       // downloads of the file
        const wchar_t* tip;
        bool installed;
    } cases[] = {
        {"no checksum", L"t1", L"", L"", data, 0, L"该应用缺少校验码，不能安装！", false},
        {"a checksum that is no digest", L"t1", L"", L"pkt1", data, 0, L"该应用缺少校验码，不能安装！", false},
        {"another digest", L"t1", L"", other, data, 1, L"应用文件校验失败，未安装！", false},
        {"the digest in capitals", L"t1", L"", Md5(data).MakeUpper(), data, 1, L"应用正在安装中。。。", true},
        {"help pack listed in expanPropt", L"help", L"v3|" + other + L";" + Md5(help), L"", help, 1,
         L"应用下载安装成功！", true},
        {"help pack not listed", L"help", L"v3|" + other, L"", help, 1, L"应用文件校验失败，未安装！", false},
        {"help pack listing nothing", L"help", L"v3|new", L"", help, 0, L"该应用缺少校验码，不能安装！", false},
        {"print template of another digest", L"a_printtmpl", L"f|F;r|坏模板;t|T;file|bad.grf", other, data, 1,
         L"应用文件校验失败，未安装！", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecSql(L"DELETE FROM S_VelApp");
        // Clears what earlier rounds left. The case with the digest in capitals keeps t1.exe, and
        // the accepted help pack leaves its pictures, which would make the refused pack after it
        // look installed.
        fs::remove_all(Path("install"));
        fs::remove_all(Path("images/helpWnd"));
        const std::string file = c.code == L"help" ? "helpWnd.zip" : c.code == L"t1" ? "t1.exe" : "bad.grf";
        m_server.SetAppPackage(CString(c.code).ToUtf8(), file, c.data);
        StoreApp({.code = c.code, .name = L"校验", .url = AppUrl(file), .expanPropt = c.expanPropt, .md5 = c.md5});
        CRightChild* page = OpenMarket();
        ASSERT_NE(page, nullptr);
        vel::client::ShownToolTips().clear();
        // Several cases fetch the same file, so the count is taken before the press and the
        // difference is checked.
        const int requests = m_server.Count("/app/" + file);
        const size_t started = m_processes.StartedPrograms().size();
        PressCardButton(page, c.code);
        ASSERT_TRUE(DownloadEnded(page));
        EXPECT_EQ(m_server.Count("/app/" + file) - requests, c.requests);
        EXPECT_TRUE(TipShown(c.tip));
        // Only the installer of t1 starts a program. An accepted help pack is unpacked by the
        // client and starts none.
        EXPECT_EQ(m_processes.StartedPrograms().size() - started, c.installed && c.code == L"t1" ? 1u : 0u);
        EXPECT_EQ(fs::exists(Path("images/helpWnd/h01.png")), c.installed && c.code == L"help");
        // t1 stays at 0 even when its installer was started; the help pack is marked once it is
        // unpacked.
        EXPECT_EQ(AppColumn(c.code, L"Installed"), CString(c.installed && c.code == L"help" ? L"1" : L"0"));
        // A refused file does not stay in the install folder.
        if (!c.installed) EXPECT_FALSE(fs::exists(Path("install/" + file)));
        EXPECT_FALSE(fs::exists(Path("Report/bad.grf")));
        EXPECT_EQ(page->AppList().GetProgressRow(), -1);
        CloseMarket();
    }
    // The refused template must not be listed either, or the list would name a template without a
    // file.
    EXPECT_EQ(TemplateRows(L"坏模板"), 0);
}

TEST_F(AppInstallTest, AnInstallationThatFailsMarksNothing)
{
    const std::string notZip = "these bytes are no archive";
    const std::string grf = "[Report]\n";
    struct Case {
        const char* name;
        CString code, file, expanPropt;
        std::string data;
        const wchar_t* tip;
    } cases[] = {
        {"help pack that does not unpack", L"help", L"helpWnd.zip", L"", notZip, L"帮助文件解压失败，未安装！"},
        {"template whose copy fails", L"k_printtmpl", L"k.grf", L"f|F;r|失败模板;t|T;file|k.grf", grf,
         L"打印模板下载安装失败，请稍后重试！"},
    };
    // A file where the report folder should be: no template can be copied.
    WriteFileBytes(Path("Report"), "not a folder");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecSql(L"DELETE FROM S_VelApp");
        const std::string file = CString(c.file).ToUtf8();
        m_server.SetAppPackage(CString(c.code).ToUtf8(), file, c.data);
        // The digest matches the data served, so each package passes the checksum check and fails
        // in the step after it: the unpacking or the copy.
        StoreApp({.code = c.code, .name = L"失败", .url = AppUrl(file), .expanPropt = c.expanPropt, .md5 = Md5(c.data)});
        CRightChild* page = OpenMarket();
        ASSERT_NE(page, nullptr);
        vel::client::ShownToolTips().clear();
        PressCardButton(page, c.code);
        ASSERT_TRUE(DownloadEnded(page));
        // The file did arrive, which shows that the tip below is about the install and not about
        // the download.
        EXPECT_EQ(m_server.Count("/app/" + file), 1);
        EXPECT_TRUE(TipShown(c.tip));
        EXPECT_EQ(AppColumn(c.code, L"Installed"), CString(L"0"));
        CloseMarket();
    }
    EXPECT_FALSE(fs::exists(Path("images/helpWnd/h01.png")));
    EXPECT_EQ(TemplateRows(L"失败模板"), 0);
    // The file in the way must be left as it was: a failing copy may not delete or replace it to
    // make room for the folder.
    EXPECT_EQ(ReadFileBytes(Path("Report")), "not a folder");
}

TEST_F(AppInstallTest, AFileHandedToThePageIsCheckedLikeADownload)
{
    // Message 4058 with the app code and a file's path, as a download's end sends it.
    const std::string data = "handed-over";
    StoreApp({.code = L"h1", .name = L"交付", .url = AppUrl("h1.exe"), .md5 = Md5(data)});
    CRightChild* page = OpenMarket();
    ASSERT_NE(page, nullptr);
    // No download runs in this test, so nothing else has created the folder for the file.
    fs::create_directories(Path("install"));
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> started;
        const wchar_t* tip;
    } cases[] = {
        {"another file", "something else", {}, L"应用文件校验失败，未安装！"},
        {"the app's file", data, {"h1.exe /VERYSILENT /SP-"}, L"应用正在安装中。。。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(Path("install/h1.exe"), c.bytes);
        vel::client::ShownToolTips().clear();
        // The message carries bare pointers to the text of code and file. SendMessage() returns
        // after the message was handled, so these locals live long enough; a posted message would
        // outlast them.
        const CString code = L"h1";
        const CString file = Folder() + L"\\install\\h1.exe";
        page->SendMessage(CRightChild::MSG_INSTALLAPP, reinterpret_cast<WPARAM>(code.GetString()),
                          reinterpret_cast<LPARAM>(file.GetString()));
        EXPECT_TRUE(TipShown(c.tip));
        // The refused file comes first, so the whole list can be compared each time: empty at
        // first, then the one installer.
        EXPECT_EQ(Programs(m_processes), c.started);
        // A refused file is deleted, the installer stays for its program.
        EXPECT_EQ(fs::exists(Path("install/h1.exe")), !c.started.empty());
    }
}

TEST_F(AppInstallTest, TheVersionGateComparesVersionsAsNumbers)
{
    struct Case {
        const wchar_t* program;
        const wchar_t* required;
        bool allowed;
    } cases[] = {
        {L"2.0.0.9", L"2.0.0.10", false}, // as texts 2.0.0.9 was the newer
        {L"2.0.0.10", L"2.0.0.9", true},
        {L"2.0.0.10", L"2.0.0.10", true},
        {L"1.10.0.1", L"1.9.0.12", true},
        {L"2.0.0.9", L"", true},
        {L"2.0.0.9", L"2.1", true},  // unreadable (under seven characters): no refusal
        {L"", L"2.0.0.1", true},     // no version of the program file
        {L"2.0.0.9", L"3.0.0.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.program).ToUtf8() + " needs " + CString(c.required).ToUtf8());
        EXPECT_EQ(vel::appmarket::ProgramNewEnough(c.program, c.required), c.allowed);
    }
}

TEST_F(AppInstallTest, ACardAskingForANewerProgramDownloadsNothing)
{
    // The program file of the folder ("VelClient.exe" on disk without its
    // ending) is the build's main program, which carries its version mark.
    const char* bin = std::getenv("VEL_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "run through ctest, which names the build's program folder";
    fs::create_symlink(fs::path(bin) / "VelClient", Path("VelClient"));
    const CString version = CUtil::GetAppVersionInfo(Folder() + L"\\VelClient.exe");
    // With fewer than seven characters the gate would treat the version as unreadable and let nv1
    // through, so the test stops here instead.
    ASSERT_GE(version.GetLength(), 7);
    const int major = std::stoi(version.Left(version.Find(L'.')).ToUtf8());
    CString newer;
    newer.Format(L"%d.0.0.0", major + 1);
    const std::string data = "newer-app";
    m_server.SetAppPackage("nv1", "nv1.exe", data);
    m_server.SetAppPackage("nv2", "nv2.exe", data);
    StoreApp({.code = L"nv1", .name = L"新版应用", .url = AppUrl("nv1.exe"), .md5 = Md5(data), .newVersion = newer});
    // Requires exactly the version of the program, which is the edge that still has to pass.
    StoreApp({.code = L"nv2", .name = L"同版应用", .url = AppUrl("nv2.exe"), .md5 = Md5(data), .newVersion = version});
    CRightChild* page = OpenMarket();
    ASSERT_NE(page, nullptr);
    vel::client::ShownToolTips().clear();
    PressCardButton(page, L"nv1");
    ASSERT_TRUE(DownloadEnded(page));
    EXPECT_TRUE(TipShown(L"此应用要求Brenmora最低版本为：V" + newer + L"，请先升级。"));
    EXPECT_EQ(m_server.Count("/app/nv1.exe"), 0);
    // Pressed on the same page, which also shows that a refusal leaves the page ready for the next
    // download.
    PressCardButton(page, L"nv2");
    ASSERT_TRUE(DownloadEnded(page));
    EXPECT_EQ(m_server.Count("/app/nv2.exe"), 1);
    EXPECT_EQ(Programs(m_processes), std::vector<std::string>{"nv2.exe /VERYSILENT /SP-"});
}

TEST_F(AppInstallTest, TheTargetIsAPlainNameInTheInstallFolder)
{
    struct Case {
        const char* name;
        const wchar_t* url;
        const wchar_t* expanPropt;
        const wchar_t* target; // empty: nothing is downloaded
        // True for the address with a query whose name came from expanPropt: such a download needs
        // the cloud account.
        bool account;
    } cases[] = {
        {"no slash", L"setup", L"", L"xy.exe", false},
        {"plain last part", L"http://h/app/pack.zip", L"", L"pack.zip", false},
        {"a query names the file in expanPropt", L"http://h/dl?param=", L"a|1;file|svc.exe", L"svc.exe", true},
        {"a query and an empty expanPropt", L"http://h/dl?param=", L"", L"", false},
        {"a query and a last item without a pair", L"http://h/dl?param=", L"a|1;svc.exe", L"", false},
        {"a query and a folder in the name", L"http://h/dl?param=", L"file|../../VelClient.exe", L"", false},
        {"a query and a backslash in the name", L"http://h/dl?param=", L"file|..\\x.exe", L"", false},
        {"a last part that climbs", L"http://h/app/..", L"", L"", false},
        {"an address ending in a slash", L"http://h/app/", L"", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has three sources. An address without a slash gives the app code with .exe,
        // here xy.exe; a plain address gives its last part, pack.zip; an address with a query
        // takes the value of the last pair in expanPropt, svc.exe. A result that is missing,
        // climbs or contains a folder gives an empty name.
        const auto t = vel::appmarket::DownloadTarget(L"xy", c.url, c.expanPropt);
        EXPECT_EQ(t.strName, CString(c.target));
        // Without a name there is nothing to download, so the account flag is not looked at.
        if (!t.strName.IsEmpty()) EXPECT_EQ(t.bAccount, c.account);
    }
    // From a card: a name that would leave the install folder fetches nothing.
    StoreApp({.code = L"bad1", .name = L"坏名", .url = CString(m_server.Url("/dodirUV/appDownload?param=").c_str()),
              .expanPropt = L"file|../bad1.exe", .md5 = L"0123456789abcdef0123456789abcdef"});
    // With an account set, the refusal below cannot come from a missing one.
    Main()->SetCloudAccount(L"shop@example.com", L"pw1");
    CRightChild* page = OpenMarket();
    ASSERT_NE(page, nullptr);
    vel::client::ShownToolTips().clear();
    PressCardButton(page, L"bad1");
    ASSERT_TRUE(DownloadEnded(page));
    EXPECT_TRUE(TipShown(L"[坏名]下载地址不存在！"));
    // The address is on the server and would be counted, so the name was refused before a request
    // was sent.
    EXPECT_EQ(m_server.Count("/dodirUV/appDownload"), 0);
    EXPECT_FALSE(fs::exists(Path("bad1.exe")));
}

TEST_F(AppInstallTest, AnAccountDownloadAsksTheServerFirst)
{
    const std::string data = "account-package";
    m_server.SetCloudAccount("shop@example.com", "pw1", "A100");
    m_server.SetAppPackage("svc1", "svc1.exe", data);
    const CString url(m_server.Url("/dodirUV/appDownload?param=").c_str());
    std::vector<LPARAM> registrations;
    // Records what the page sends to the main window as message 102. One such message with the
    // value 1 is expected when no account is set, and none otherwise.
    CVelMainDlg::MessageHooks()[102] = [&](CVelMainDlg*, LPARAM lParam) { registrations.push_back(lParam); };
    // A single tip covers all the failures after the first request: a code, a text, status 500 or
    // a wrong password.
    const CString missing = L"找不到要下载的文件，请联系客服 400-000-0000";
    struct Case {
        const char* name;
        const wchar_t* user;
        const wchar_t* password;
        int status;          // of a scripted first answer (0: the stand-in answers)
        std::string answer;
        const wchar_t* tip;
        // An account download takes two requests: the first asks whether the file may be had, the
        // second fetches it. A refusal ends after one, and without an account nothing is sent.
        int requests;
        bool installed;
    } cases[] = {
        {"no account", L"", L"", 0, "", L"您还未注册Brenmora云账号，请先注册新用户。", 0, false},
        {"file missing", L"shop@example.com", L"pw1", 200, "003", missing, 1, false},
        {"not allowed", L"shop@example.com", L"pw1", 200, "-2", missing, 1, false},
        {"server text", L"shop@example.com", L"pw1", 200, "系统错误", missing, 1, false},
        {"transport", L"shop@example.com", L"pw1", 500, "", missing, 1, false},
        {"wrong password", L"shop@example.com", L"other", 0, "", missing, 1, false},
        {"the account's app", L"shop@example.com", L"pw1", 0, "", L"应用正在安装中。。。", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecSql(L"DELETE FROM S_VelApp");
        StoreApp({.code = L"svc1", .name = L"账号应用", .url = url, .expanPropt = L"file|svc1.exe", .md5 = Md5(data)});
        Main()->SetCloudAccount(c.user, c.password);
        // Only the first request gets the scripted answer. A client that carried on after a
        // refusal would reach the package with its second request, and the count and the installed
        // file would show it.
        if (c.status) m_server.SetAnswerOnce("/dodirUV/appDownload", {.status = c.status, .body = c.answer});
        CRightChild* page = OpenMarket();
        ASSERT_NE(page, nullptr);
        vel::client::ShownToolTips().clear();
        registrations.clear();
        const int before = m_server.Count("/dodirUV/appDownload");
        const size_t started = m_processes.StartedPrograms().size();
        PressCardButton(page, L"svc1");
        ASSERT_TRUE(DownloadEnded(page));
        EXPECT_TRUE(TipShown(c.tip));
        EXPECT_EQ(m_server.Count("/dodirUV/appDownload") - before, c.requests);
        // The test on the first character picks the case without a user name, where exactly one
        // registration message is expected.
        EXPECT_EQ(registrations, *c.user ? std::vector<LPARAM>{} : std::vector<LPARAM>{1});
        EXPECT_EQ(m_processes.StartedPrograms().size() - started, c.installed ? 1u : 0u);
        // The install folder is not emptied between rounds. The case that installs therefore has
        // to stay last, or its file would break this check in the rounds after it.
        EXPECT_EQ(fs::exists(Path("install/svc1.exe")), c.installed);
        if (c.requests) {
            const StandInRequest last = m_server.Last("/dodirUV/appDownload");
            EXPECT_TRUE(last.paramOk);
            EXPECT_EQ(last.Field("serviceCode"), "svc1");
            EXPECT_EQ(last.Field("userName"), CString(c.user).ToUtf8());
        }
        CloseMarket();
    }
}

// An app on any host but the configured servers is neither asked for with
// the account nor fetched.
TEST_F(AppInstallTest, AnAppOnAnotherHostIsNeitherAskedForNorFetched)
{
    // The account and both packages exist, so a request would succeed. The zero counts at the end
    // come from the client's own refusal.
    m_server.SetCloudAccount("shop@example.com", "pw1", "A100");
    m_server.SetAppPackage("svc1", "svc1.exe", "account-package");
    m_server.SetAppPackage("tool9", "tool9.exe", "plain-package");
    Main()->SetCloudAccount(L"shop@example.com", L"pw1");
    // The same stand-in under a name that is not a configured server.
    const std::string other = "http://localhost:" + std::to_string(m_server.Port());
    struct Case {
        const wchar_t* code;
        // One address of each kind: an account download, which would send the user's data along,
        // and a plain file.
        std::string url;
        const wchar_t* expanPropt;
    } cases[] = {
        {L"svc1", other + "/dodirUV/appDownload?param=", L"file|svc1.exe"},
        {L"tool9", other + "/app/tool9.exe", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        ExecSql(L"DELETE FROM S_VelApp");
        // The digest is well formed, so the refusal has to come from the host and not from a
        // missing checksum.
        StoreApp({.code = c.code, .name = L"外站应用", .url = CString(c.url.c_str()), .expanPropt = c.expanPropt,
                  .md5 = Md5("x")});
        CRightChild* page = OpenMarket();
        ASSERT_NE(page, nullptr);
        vel::client::ShownToolTips().clear();
        PressCardButton(page, c.code);
        ASSERT_TRUE(DownloadEnded(page));
        EXPECT_TRUE(TipShown(L"[外站应用]下载地址不存在！"));
        CloseMarket();
    }
    // The other host name leads to the same server and port, so a request sent there by mistake
    // would be counted here.
    EXPECT_EQ(m_server.Count("/dodirUV/appDownload"), 0);
    EXPECT_EQ(m_server.Count("/app/tool9.exe"), 0);
    EXPECT_FALSE(fs::exists(Path("install/svc1.exe")));
    EXPECT_FALSE(fs::exists(Path("install/tool9.exe")));
    const std::wstring log = ReadTextFile(Path("log1.txt"));
    EXPECT_NE(log.find(std::wstring(L"应用下载地址不在配置的服务器上：") + CString(other.c_str()).GetString() +
                       L"/dodirUV/appDownload"),
              std::wstring::npos)
        << CString(log.c_str()).ToUtf8();
    // The log names the refused address up to its path. The query, where an account download
    // carries its parameter, must not be written.
    EXPECT_EQ(log.find(L"appDownload?"), std::wstring::npos);
}

// A template the shop has (perhaps edited) stays; the new one goes beside it.
// A help pack with one bad entry leaves the help folder as it was.
TEST_F(AppInstallTest, TheShopsTemplateAndHelpStayWhenAnInstallWouldHarmThem)
{
    fs::create_directories(Path("Report"));
    WriteFileBytes(Path("Report/xp58.grf"), "[Report]\nName=edited by the shop\n");
    const std::string grf = "[Report]\nName=小票\n";
    m_server.SetAppPackage("xs_printtmpl", "xp58.grf", grf);
    StoreApp({.code = L"xs_printtmpl", .name = L"模板", .url = AppUrl("xp58.grf"),
              .expanPropt = L"func|FXSD01;rpt|小票模板甲;tname|T_XP58;file|xp58.grf", .md5 = Md5(grf)});
    CRightChild* page = OpenMarket();
    ASSERT_NE(page, nullptr);
    vel::client::ShownToolTips().clear();
    PressCardButton(page, L"xs_printtmpl");
    ASSERT_TRUE(DownloadEnded(page));
    EXPECT_TRUE(TipShown(L"打印模板下载安装成功！已有的同名模板未被替换，新模板保存为Report\\xp58_new.grf"));
    // The entry names xp58.grf as its file, and that name is taken. The edited template keeps its
    // bytes, and the download goes to xp58_new.grf, which the tip tells the operator.
    EXPECT_EQ(ReadFileBytes(Path("Report/xp58.grf")), "[Report]\nName=edited by the shop\n");
    EXPECT_EQ(ReadFileBytes(Path("Report/xp58_new.grf")), grf);
    CloseMarket();

    // The help: one entry of the pack climbs out of the folder.
    fs::create_directories(Path("images/helpWnd"));
    // The pack also holds an h01.png, so this file would show an overwrite. It holds no kept.png,
    // so the next one would show a folder that was emptied.
    WriteFileBytes(Path("images/helpWnd/h01.png"), "old help");
    WriteFileBytes(Path("images/helpWnd/kept.png"), "kept");
    std::string pack = HelpArchive();
    // A zip file holds each name twice, in the entry's own header and in the central directory, so
    // the loop replaces each place it finds. Both names have seven characters, which keeps the
    // stored lengths and offsets valid.
    for (size_t at = pack.find("h02.png"); at != std::string::npos; at = pack.find("h02.png", at + 1))
        pack.replace(at, 7, "../h2.p");
    ExecSql(L"DELETE FROM S_VelApp");
    m_server.SetAppPackage("help", "helpWnd.zip", pack);
    // The digest is taken after the change, so the pack passes the checksum check and is refused
    // by the unpacking.
    StoreApp({.code = L"help", .name = L"帮助", .url = AppUrl("helpWnd.zip"), .md5 = Md5(pack)});
    page = OpenMarket();
    ASSERT_NE(page, nullptr);
    vel::client::ShownToolTips().clear();
    PressCardButton(page, L"help");
    ASSERT_TRUE(DownloadEnded(page));
    EXPECT_TRUE(TipShown(L"帮助文件解压失败，未安装！"));
    // h01.png is a sound entry of the pack and still is not replaced: one bad entry turns down the
    // pack as a whole.
    EXPECT_EQ(ReadFileBytes(Path("images/helpWnd/h01.png")), "old help");
    EXPECT_EQ(ReadFileBytes(Path("images/helpWnd/kept.png")), "kept");
    // This is where ../h2.p would land when unpacked from the help folder.
    EXPECT_FALSE(fs::exists(Path("images/h2.p")));
    // Nothing whose name begins with helpWnd and a dot may remain beside the folder, such as a
    // half-finished copy. rfind() with position 0 looks at the start of the name alone and gives
    // npos when it does not match.
    for (const auto& e : fs::directory_iterator(Path("images")))
        EXPECT_EQ(e.path().filename().string().rfind("helpWnd.", 0), std::string::npos) << e.path();
    EXPECT_EQ(AppColumn(L"help", L"Installed"), CString(L"0"));
    CloseMarket();

    // A sound pack replaces what it holds and keeps the rest.
    ExecSql(L"DELETE FROM S_VelApp");
    const std::string good = HelpArchive();
    m_server.SetAppPackage("help", "helpWnd.zip", good);
    StoreApp({.code = L"help", .name = L"帮助", .url = AppUrl("helpWnd.zip"), .md5 = Md5(good)});
    page = OpenMarket();
    ASSERT_NE(page, nullptr);
    PressCardButton(page, L"help");
    ASSERT_TRUE(DownloadEnded(page));
    // The 300 letters come from the new pack and replace the old text, while kept.png, which the
    // pack does not hold, stays.
    EXPECT_EQ(ReadFileBytes(Path("images/helpWnd/h01.png")), std::string(300, 'h'));
    EXPECT_EQ(ReadFileBytes(Path("images/helpWnd/kept.png")), "kept");
    EXPECT_EQ(AppColumn(L"help", L"Installed"), CString(L"1"));
    CloseMarket();
}

// Apps change the program: an operator without the system settings' right
// (06) who presses a card's 下载 or 重新安装 is told, nothing is asked,
// fetched or started; with it the app comes in.
TEST_F(AppInstallTest, DownloadingAndReinstallingAskTheSystemSettingsRight)
{
    const std::string data = "guarded";
    m_server.SetAppPackage("pv1", "pv1.exe", data);
    m_server.SetAppPackage("pv2", "pv2.exe", data);
    StoreApp({.code = L"pv1", .name = L"新应用", .url = AppUrl("pv1.exe"), .md5 = Md5(data)});
    StoreApp({.code = L"pv2", .name = L"已装应用", .url = AppUrl("pv2.exe"), .md5 = Md5(data), .installed = 1});
    // The page is opened once, before the operator's rights change. The right therefore has to be
    // checked at the press, not when the page is built.
    CRightChild* page = OpenMarket();
    ASSERT_NE(page, nullptr);
    ExecSql(L"UPDATE T_User SET IsAdmin=0 WHERE UserName='店员'");
    struct Case {
        const wchar_t* code;
        bool held;
    };
    // The rounds without the right come first, so each app is seen refused before it is fetched.
    const Case cases[] = {{L"pv1", false}, {L"pv2", false}, {L"pv1", true}, {L"pv2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8() + (c.held ? " held" : " lacking"));
        // Each round starts without the right and adds it when the case holds it, so no round
        // depends on the one before.
        ExecSql(L"DELETE FROM T_User_Privilege WHERE PrivCode='06'");
        if (c.held) ExecSql(L"INSERT INTO T_User_Privilege(UserID,PrivCode) SELECT ID,'06' FROM T_User WHERE UserName='店员'");
        // The operator is set again after the tables changed, so that this round runs with the
        // rights just stored.
        ASSERT_EQ(1, CVelMainBLL::SetCurUser(L"店员"));
        const std::string file = CString(c.code).ToUtf8() + ".exe";
        const int fetched = m_server.Count("/app/" + file);
        const size_t started = m_processes.StartedPrograms().size(), boxes = m_boxTexts.size();
        // pv2 is installed, so its button asks before reinstalling, and 1 agrees. Without the
        // right no box may appear, so no answer is prepared.
        if (c.held && CString(c.code) == L"pv2") Answer(1);
        vel::client::ShownToolTips().clear();
        PressCardButton(page, c.code);
        ASSERT_TRUE(DownloadEnded(page));
        EXPECT_EQ(TipShown(L"您没有权限，请联系管理员！"), !c.held);
        EXPECT_EQ(m_server.Count("/app/" + file), fetched + (c.held ? 1 : 0));
        EXPECT_EQ(m_processes.StartedPrograms().size(), started + (c.held ? 1 : 0));
        EXPECT_EQ(m_boxTexts.size(), boxes + (c.held && CString(c.code) == L"pv2" ? 1 : 0));
    }
    // The login and admin flags live in named memory mappings outside the tables edited above, so
    // they are set to 1 separately at the end.
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
}

TEST_F(AppInstallTest, ReinstallingAsksFirst)
{
    const std::string data = "again";
    m_server.SetAppPackage("re1", "re1.exe", data);
    StoreApp({.code = L"re1", .name = L"重装", .url = AppUrl("re1.exe"), .md5 = Md5(data), .installed = 1});
    CRightChild* page = OpenMarket();
    ASSERT_NE(page, nullptr);
    // The button's text depends on Installed. If the card offered a first download instead, no
    // question would come and the rest of the test would check something else.
    ASSERT_EQ(CVelAppListCtrl::ButtonText(*page->AppList().GetRecord(Row(page, L"re1"))), CString(L"重新安装"));
    // 2 declines: no request, no program and no progress row may follow. The later answer 1 agrees
    // and lets the same card download.
    Answer(2);
    PressCardButton(page, L"re1");
    ASSERT_TRUE(DownloadEnded(page));
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_EQ(m_boxTexts[0], CString(L"确认要重新安装这个应用？"));
    EXPECT_EQ(m_server.Count("/app/re1.exe"), 0);
    EXPECT_TRUE(m_processes.StartedPrograms().empty());
    EXPECT_EQ(page->AppList().GetProgressRow(), -1);
    Answer(1);
    PressCardButton(page, L"re1");
    ASSERT_TRUE(DownloadEnded(page));
    EXPECT_EQ(m_server.Count("/app/re1.exe"), 1);
    EXPECT_EQ(Programs(m_processes), std::vector<std::string>{"re1.exe /VERYSILENT /SP-"});
}

TEST_F(AppInstallTest, AFailedDownloadEndsTheProgressWithATip)
{
    // The digest is well formed, so the entry passes the check made before a download and the
    // failure really comes from the server's answer.
    StoreApp({.code = L"gone", .name = L"消失", .url = AppUrl("gone.exe"), .md5 = L"0123456789abcdef0123456789abcdef"});
    CRightChild* page = OpenMarket();
    ASSERT_NE(page, nullptr);
    vel::client::ShownToolTips().clear();
    PressCardButton(page, L"gone"); // the stand-in holds no such package: 404
    ASSERT_TRUE(DownloadEnded(page));
    EXPECT_EQ(m_server.Count("/app/gone.exe"), 1);
    EXPECT_TRUE(TipShown(L"[消失]下载失败，请稍后重试！"));
    EXPECT_EQ(page->AppList().GetProgressRow(), -1);
    // A failed request may not leave an empty file or an error page under the installer's name.
    EXPECT_FALSE(fs::exists(Path("install/gone.exe")));
    EXPECT_TRUE(m_processes.StartedPrograms().empty());
}

TEST_F(AppInstallTest, TheCardShowsTheProgressAndClosingThePageStopsTheDownload)
{
    const std::string data(400 * 1024, 'd');
    m_server.SetAppPackage("big1", "big1.exe", data);
    // Slow pieces: the download is surely running while the test looks.
    m_server.SetAnswer("/app/big1.exe", {.body = data, .contentType = "application/octet-stream",
                                         .chunkSize = 8192, .chunkDelayMs = 40});
    StoreApp({.code = L"big1", .name = L"大型应用下载", .url = AppUrl("big1.exe"), .md5 = Md5(data)});
    StoreApp({.code = L"small", .name = L"旁边的应用", .url = AppUrl("small.exe"), .md5 = Md5("s")});
    CRightChild* page = OpenMarket();
    ASSERT_NE(page, nullptr);
    PressCardButton(page, L"big1");
    const int row = Row(page, L"big1");
    EXPECT_EQ(page->AppList().GetProgressRow(), row);
    // Messages are pumped while waiting, because the progress reaches the card through the
    // window's own thread. A bare wait would keep it from moving.
    ASSERT_TRUE(PumpUntil([&] { return page->AppList().GetRecord(row)->nPercent > 0; }));
    EXPECT_LT(page->AppList().GetRecord(row)->nPercent, 100);
    EXPECT_TRUE(Downloader(page)->Running());
    // While one runs, the other cards' buttons do nothing.
    PressCardButton(page, L"small");
    // The request count is what shows that the second button did nothing; a tip or the progress
    // row alone would not prove it.
    EXPECT_EQ(m_server.Count("/app/small.exe"), 0);
    page->AppList().UpdateWindow();
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/app-market-downloading.png"));
    // Cleared just before closing, so the last check covers what appears from the closing onwards.
    vel::client::ShownToolTips().clear();
    CloseMarket();
    EXPECT_EQ(Page(), nullptr);
    // The thread was waited for while the page went: nothing arrives, starts
    // or shows afterwards.
    Pump();
    EXPECT_TRUE(m_processes.StartedPrograms().empty());
    EXPECT_FALSE(fs::exists(Path("install/big1.exe")));
    // The unfinished data must go as well, both under the final name and under the name with
    // .part.
    EXPECT_FALSE(fs::exists(Path("install/big1.exe.part")));
    EXPECT_TRUE(vel::client::ShownToolTips().empty());
}

} // namespace
} // namespace vel::testing
