// The main window's background downloads against the stand-in server (the
// help pictures and the media sounds are unpacked only with the published
// digest; the help button tells how far a running download is; closing the
// window stops a download), the reseller code files read at start and the
// updater's new-version message.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "MD5Checksum.h"
#include "ProcessRecorder.h"
#include "ShellUi.h"
#include "StandInServer.h"
#include "Util.h"
#include "VelToolTips.h"
#include "VelServerUrlEx.h"
#include "XZipHelper.h"

#include <filesystem>
#include <thread>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

class MainDownload : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
        // The pictures of the build stay untouched: no help pictures.
        OwnImagesFolder("helpWnd");
        // An archive of two pictures of a help page.
        fs::create_directories(Path("src"));
        WriteFileBytes(Path("src/p01.png"), std::string(600, 'a'));
        WriteFileBytes(Path("src/p02.png"), std::string(400, 'b'));
        CString names;
        ASSERT_TRUE(CXZipHelper::ZipMultiFile(CString(Path("archive.zip").c_str()), CString(Path("src").c_str()), names));
        // The served bytes and the digest come from the same file, so a download of m_zip matches
        // m_digest exactly.
        m_zip = ReadFileBytes(Path("archive.zip"));
        m_digest = CMD5Checksum::GetMD5(CString(Path("archive.zip").c_str()));
        ASSERT_EQ(m_digest.GetLength(), 32);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"127.0.0.1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", CString(std::to_string(m_server.Port()).c_str()));
        // The address is loaded again after both values are written and before a test opens the
        // main window, so that its downloads go to the local server.
        CVelServerUrlEx::LoadSettings();
        m_oldDigest = CVelMainDlg::MediaArchiveDigest();
    }
    void TearDown() override
    {
        // The digest is static and outlives the fixture, so the value saved in SetUp goes back.
        // The server settings are emptied and loaded again for the same reason, before the base
        // class clears up.
        CVelMainDlg::MediaArchiveDigest() = m_oldDigest;
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", L"");
        CVelServerUrlEx::LoadSettings();
        ShellTest::TearDown();
    }
    void SetHelpApp(const CString& url, const CString& digests)
    {
        CString sql;
        // Deleting first leaves exactly one help row whatever was there before. Installed starts
        // at 0 each time, so a 1 read later means that this download was unpacked.
        sql.Format(L"DELETE FROM S_VelApp WHERE AppCode='help';"
                   L"INSERT INTO S_VelApp(AppCode,AppName,Url,expanPropt,Installed) VALUES('help','帮助','%s','%s',0)",
                   url.GetString(), digests.GetString());
        ExecSql(sql);
    }
    int HelpInstalled()
    {
        return CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT Installed FROM S_VelApp WHERE AppCode='help'");
    }
    // The log's file name is not needed: every .txt file below the test's folder is searched, and
    // the first one holding the text ends the search.
    bool LogHas(const CString& text)
    {
        for (const auto& e : fs::recursive_directory_iterator(m_folder))
            if (e.is_regular_file() && e.path().extension() == ".txt" &&
                ReadTextFile(e.path().string()).find(text.GetString()) != std::wstring::npos)
                return true;
        return false;
    }
    CString HelpUrl() const { return CString(m_server.Url("/help/helpWnd.zip").c_str()); }

    StandInServer m_server;
    std::string m_zip;
    CString m_digest;
    CString m_oldDigest;
};

TEST_F(MainDownload, HelpPicturesAreUnpackedOnlyWithAListedDigest)
{
    CString upper = m_digest;
    upper.MakeUpper();
    struct Case {
        // A digest counts only as a run of its own, in small or capital letters, with signs such
        // as ; or | around it. In the fourth case "ff" and "00" turn the 32 characters into a run
        // of 36, which must not match although the digest is inside it.
        const char* name;
        CString digests;
        int status;
        bool unpacked;
        const wchar_t* log;
    } cases[] = {
        {"listed among others", L"0123456789abcdef0123456789abcdef;" + m_digest + L";", 200, true, nullptr},
        {"listed in capitals", L"v2|" + upper, 200, true, nullptr},
        {"not listed", L"0123456789abcdef0123456789abcdef", 200, false, L"下载帮助文件失败，MD5不一致"},
        {"only inside a longer run", L"ff" + m_digest + L"00", 200, false, L"下载帮助文件失败，MD5不一致"},
        {"nothing listed", L"", 200, false, L"下载帮助文件失败，MD5不一致"},
        {"server fails", m_digest, 404, false, nullptr},
    };
    CVelMainDlg* main = OpenMainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pictures and archive of the case before are removed, so that what exists afterwards was
        // made by this download.
        fs::remove_all(Path("images/helpWnd"));
        fs::remove_all(Path("install"));
        SetHelpApp(HelpUrl(), c.digests);
        m_server.SetAnswer("/help/helpWnd.zip", {.status = c.status, .body = m_zip});
        // The download runs on the calling thread here, so its results can be checked as soon as
        // it returns.
        main->DownloadHelp();
        EXPECT_EQ(fs::exists(Path("images/helpWnd/p01.png")), c.unpacked);
        EXPECT_EQ(fs::exists(Path("images/helpWnd/p02.png")), c.unpacked);
        if (c.unpacked) EXPECT_EQ(ReadFileBytes(Path("images/helpWnd/p01.png")), std::string(600, 'a'));
        EXPECT_EQ(HelpInstalled(), c.unpacked ? 1 : 0);
        if (c.log) EXPECT_TRUE(LogHas(c.log));
        if (c.status != 200) {
            EXPECT_TRUE(LogHas(L"下载帮助文件失败:" + HelpUrl()));
            EXPECT_FALSE(fs::exists(Path("install/helpWnd.zip"))) << "nothing half-written stays";
        }
    }
    // Without an address nothing is asked.
    const int asked = m_server.Count("/help/helpWnd.zip");
    // The digest is right this time, so only the empty address can be what holds the request back.
    SetHelpApp(L"", m_digest);
    main->DownloadHelp();
    EXPECT_EQ(m_server.Count("/help/helpWnd.zip"), asked);
}

TEST_F(MainDownload, MediaSoundsGoOnlyIntoTheInstalledFolderWithTheirDigest)
{
    CVelMainDlg* main = OpenMainWindow();
    m_server.SetAnswer("/appDownload/media2.zip", {.body = m_zip});
    struct Case {
        const char* name;
        bool folder;
        CString digest;
        bool unpacked;
    } cases[] = {
        {"published digest", true, m_digest, true},
        {"another digest", true, L"0123456789abcdef0123456789abcdef", false},
        {"no media folder", false, m_digest, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("media"));
        if (c.folder) fs::create_directories(Path("media"));
        CVelMainDlg::MediaArchiveDigest() = c.digest;
        // The argument 1 makes the call do its work. The archive is fetched in all three cases and
        // stays in the install folder even when it is not unpacked, which is why the server counts
        // three requests.
        main->DownloadMedia(1);
        EXPECT_EQ(fs::exists(Path("media/p01.png")), c.unpacked);
        EXPECT_EQ(fs::exists(Path("media")), c.folder) << "the folder is never made here";
        EXPECT_EQ(ReadFileBytes(Path("install/media2.zip")), m_zip);
    }
    EXPECT_TRUE(LogHas(L"下载media文件失败，MD5不一致"));
    EXPECT_EQ(m_server.Count("/appDownload/media2.zip"), 3);
    // A thread started without its argument, or a build without a
    // published digest, fetches nothing.
    main->DownloadMedia(0);
    // The count must still be 3 after both calls: one lacks its argument, the other has it but
    // finds no digest.
    CVelMainDlg::MediaArchiveDigest() = L"";
    main->DownloadMedia(1);
    EXPECT_EQ(m_server.Count("/appDownload/media2.zip"), 3);
}

TEST_F(MainDownload, HelpButtonTellsHowFarTheDownloadIsAndClosingStopsIt)
{
    // An archive of three transfer pieces (pictures do not shrink when
    // packed), the first sent at once and each other one long after.
    fs::create_directories(Path("big"));
    // A fixed seed gives the same bytes on each run, and taking the top byte of each state gives
    // noise that packing cannot shrink. Above 102400 bytes the archive needs three pieces of
    // 51200, which the size check of 110000 makes sure of.
    std::string noise(120000, '\0');
    unsigned state = 12345;
    for (char& ch : noise) ch = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    WriteFileBytes(Path("big/p01.png"), noise);
    CString names;
    ASSERT_TRUE(CXZipHelper::ZipMultiFile(CString(Path("big.zip").c_str()), CString(Path("big").c_str()), names));
    const std::string big = ReadFileBytes(Path("big.zip"));
    ASSERT_GT(big.size(), 110000u);
    CVelMainDlg* main = OpenMainWindow();
    SetHelpApp(HelpUrl(), CMD5Checksum::GetMD5(CString(Path("big.zip").c_str())));
    // The first piece is about 43 percent of the 120000 bytes. The 8 seconds before the next one
    // leave time to press the help button and close the window while the download is still
    // running.
    m_server.SetAnswer("/help/helpWnd.zip", {.body = big, .chunkSize = 51200, .chunkDelayMs = 8000});
    // -1 stands for no download running, which keeps it apart from one that has just begun at 0.
    EXPECT_EQ(main->HelpDownloadProgress(), -1);
    // Timer 5 starts the help download while the app is not installed.
    main->SendMessage(WM_TIMER, 5, 0);
    ASSERT_TRUE(PumpUntil([&] { return main->HelpDownloadProgress() > 0; }));
    ProcessRecorder processes;
    // The list of shown tips is shared, so it is emptied to make the count of one below stand for
    // this button press alone.
    vel::client::ShownToolTips().clear();
    main->SendMessage(WM_COMMAND, IDC_MAIN_HELP, 0);
    ASSERT_EQ(vel::client::ShownToolTips().size(), 1u);
    const CString tip = vel::client::ShownToolTips()[0];
    // Find gives the position, so 0 means that the tip begins with this text. The percent sign
    // with its closing bracket may stand anywhere after it.
    EXPECT_EQ(tip.Find(L"帮助文件正在下载"), 0) << tip.ToUtf8();
    EXPECT_GE(tip.Find(L"%）"), 0) << tip.ToUtf8();
    EXPECT_LT(main->HelpDownloadProgress(), 100);
    CVelToolTips* shown = CVelToolTips::GetInstance();
    ASSERT_TRUE(PumpUntil([&] { return shown->IsWindow() && shown->IsWindowVisible(); }));
    EXPECT_EQ(shown->GetText(), tip);
    GrabToPng(shown->GetSafeHwnd(), OutputFolder() + "/main_help_downloading.png");
    CVelToolTips::DestroyInstance();
    EXPECT_TRUE(processes.OpenedTargets().empty()) << "no web page while the pictures are coming";
    EXPECT_EQ(HelpInstalled(), 0);

    // The window goes while pieces are still to come. The dialog object outlives its window, so
    // the progress can still be read and must be back at -1, with no partial archive left and the
    // failure logged.
    main->DestroyWindow();
    EXPECT_EQ(m_dlg->HelpDownloadProgress(), -1);
    EXPECT_FALSE(fs::exists(Path("install/helpWnd.zip")));
    EXPECT_FALSE(fs::exists(Path("images/helpWnd/p01.png")));
    EXPECT_TRUE(LogHas(L"下载帮助文件失败:" + HelpUrl()));
}

TEST_F(MainDownload, ResellerCodeFileBecomesTheReferrerAndIsRemoved)
{
    fs::create_directories(Path("AgentCode"));
    // R2044 is written before R1088, so taking the files in the order they were made would give
    // the wrong code. They have to be there before the main window opens, since it reads them at
    // its start.
    for (const char* name : {"R2044.ac", "R1088.ac", ".ac"}) WriteFileBytes(Path(std::string("AgentCode/") + name), "");
    WriteFileBytes(Path("AgentCode/readme.txt"), "kept");
    OpenMainWindow();
    // ".ac" alone names no code; the first of the others by name is taken.
    EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarStr(L"SELECT Referrer FROM T_CloudUser WHERE IsCurrent=1"),
              CString(L"R1088"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(Path("AgentCode"))) left.push_back(e.path().filename().string());
    // Every .ac file is gone, also the one without a code and the one not chosen, while a file
    // with another ending stays.
    EXPECT_EQ(left, std::vector<std::string>{"readme.txt"});
}

TEST_F(MainDownload, NewVersionMessageStartsTheUpdaterOnlyOnYes)
{
    CVelMainDlg* main = OpenMainWindow();
    ProcessRecorder processes;
    for (int answer : {2, 1}) {
        // The answer is set before the message is sent, because the question box opens and closes
        // within that call. The message returns 1 for either answer, so only the recorded programs
        // tell them apart.
        Answer(answer);
        EXPECT_EQ(main->SendMessage(WM_VEL_NEWVERSION, 1, 1), 1);
    }
    ASSERT_EQ(m_boxTexts.size(), 2u);
    EXPECT_EQ(m_boxTexts[0], CString(L"Brenmora有新版本可供升级，原数据不会影响，是否现在升级？"));
    const auto started = processes.StartedPrograms();
    // Both rounds are over here: two questions were asked but one program was started.
    ASSERT_EQ(started.size(), 1u) << "nothing started on No";
    EXPECT_NE(started[0].program.find("VelUpdate"), std::string::npos) << started[0].program;
    EXPECT_EQ(started[0].args, std::vector<std::string>{"SHOW"});
}

} // namespace
} // namespace vel::testing
