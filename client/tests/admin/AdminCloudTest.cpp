// The cloud backup driven as a user against the stand-in server: what is
// refused before anything is sent, the archive the server gets, the
// remembered password and remark, and a failed upload.
#include "ShellFixture.h"

#include "AESHelper.h"
#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "ShellUi.h"
#include "StandInServer.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"
#include "VelToolTips.h"
#include "XZipHelper.h"
#include "admin/AdminWindows.h"
#include "admin/CloudBackup.h"
#include "admin/DBRestore.h"
#include "admin/DBBackupDlgs.h"
#include "Encode.h"
#include "ProcessRecorder.h"

#include <filesystem>

namespace vel::testing {
namespace {

class AdminCloudTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CloudServerHost", L"127.0.0.1");
        CString port;
        port.Format(L"%d", m_server.Port());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CloudServerPort", port);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"一号店");
        CVelServerUrlEx::LoadSettings();
        // The main window's hooks are process-wide: what the other tests set is put back.
        m_savedHooks = CVelMainDlg::Hooks();
        m_savedMessages = CVelMainDlg::MessageHooks();
        m_savedCloud = CDBBackUpDlg::CloudBackupDialog();
        vel::admin::InstallAdminWindows();
        AddTestFunctions();
        m_main = OpenMainWindow();
        // Only its cloud account is needed: hidden, it costs no painting under the dialogs.
        m_main->ShowWindow(SW_HIDE);
        m_main->m_strCloudUser = L"shop01";
        ExecSql(L"CREATE TABLE IF NOT EXISTS CloudMark(v TEXT)");
        ExecSql(L"INSERT INTO CloudMark VALUES('before the backup')");
        WriteFileBytes(Path("Report/Desgin/销售单.grf"), "<grf/>");
        WriteFileBytes(Path("userPicFolder/p1.jpg"), "JPEGDATA");
        WriteFileBytes(Path("userPicFolder/note.txt"), "not a picture");
    }
    void TearDown() override
    {
        CVelToolTips::DestroyInstance();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CloudServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CloudServerPort", L"");
        CVelServerUrlEx::LoadSettings();
        ShellTest::TearDown();
        CVelMainDlg::Hooks() = m_savedHooks;
        CVelMainDlg::MessageHooks() = m_savedMessages;
        CDBBackUpDlg::CloudBackupDialog() = m_savedCloud;
    }

    // Typed keys are slow under the sanitizers: one field is typed, the others set.
    static void Fill(CDialog* d, UINT id, const std::wstring& text, bool type = false)
    {
        CWnd* w = d->GetDlgItem(id);
        w->SetWindowText(L"");
        if (!type) return w->SetWindowText(text.c_str());
        w->SetFocus();
        TypeText(w->GetSafeHwnd(), text);
    }
    // The button pressed (its command, as the click gives it). The tip it
    // shows is recorded and then taken away: its fade would keep every later
    // wait for an idle queue busy.
    static void Press(CDialog* d, UINT id)
    {
        d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(d->GetDlgItem(id)->GetSafeHwnd()));
        CVelToolTips::DestroyInstance();
        Pump();
    }
    static CString StoredSetting()
    {
        CAESHelper aes;
        return aes.AESDecryption(CDBAdapter::GetInstance()->GetSysSetting(L"DBBACKUP", L""),
                                 vel::admin::BackupSettingKey(), vel::admin::BackupSettingIV());
    }

    static StandInAnswer Reply(const char* body, int delayMs = 0)
    {
        StandInAnswer a;
        a.body = body;
        a.delayMs = delayMs;
        return a;
    }

    StandInServer m_server;
    CVelMainDlg* m_main = nullptr;
    std::map<UINT, std::function<void(CVelMainDlg*)>> m_savedHooks;
    std::map<UINT, std::function<void(CVelMainDlg*, LPARAM)>> m_savedMessages;
    std::function<void(CWnd*)> m_savedCloud;
};

TEST_F(AdminCloudTest, MissingOrMismatchedEntriesAreRefusedBeforeAnythingIsSent)
{
    struct Case {
        std::wstring password, confirm, remark;
        const wchar_t* tip;
    } cases[] = {
        {L"", L"", L"周末备份", L"请输入保护密码！"},
        {L"abc", L"", L"周末备份", L"请再次输入保护密码！"},
        {L"abc", L"abd", L"周末备份", L"两次输入的保护密码不一致，请确认！"},
        // The password loses its "|", the confirmation keeps it; the confirmation is trimmed, the password not.
        {L"a|b", L"a|b", L"周末备份", L"两次输入的保护密码不一致，请确认！"},
        {L" abc", L" abc", L"周末备份", L"两次输入的保护密码不一致，请确认！"},
        {L"abc", L"abc", L"|", L"请输入备注说明，以方便在恢复数据时区分备份文件！"},
    };
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDBBackUpNetDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        // No remembered remark: the shop's name makes one; the templates are included.
        CString remark;
        d->GetDlgItem(CDBBackUpNetDlg::IDC_REMARK)->GetWindowText(remark);
        EXPECT_EQ(remark, CString(L"一号店的云备份数据"));
        EXPECT_TRUE(dlg->IncludesTemplates());
        GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/admin_cloud_backup.png");
        for (const Case& c : cases) {
            SCOPED_TRACE(CString(c.tip).ToUtf8());
            Fill(d, CDBBackUpNetDlg::IDC_PASSWORD, c.password);
            Fill(d, CDBBackUpNetDlg::IDC_CONFIRM, c.confirm);
            Fill(d, CDBBackUpNetDlg::IDC_REMARK, c.remark);
            vel::client::ShownToolTips().clear();
            Press(d, CDBBackUpNetDlg::IDC_START);
            EXPECT_EQ(vel::client::ShownToolTips(), std::vector<CString>{c.tip});
            EXPECT_FALSE(dlg->IsRunning());
        }
        d->EndDialog(IDCANCEL);
    });
    CDBBackUpDlg::CloudBackupDialog()(m_main);
    EXPECT_EQ(m_server.Count("/cloudBackup/pcUpload"), 0);
    EXPECT_TRUE(StoredSetting().IsEmpty());
}

TEST_F(AdminCloudTest, BackupUploadsTheArchiveAndRemembersPasswordAndRemark)
{
    // The templates box follows the click, and the size with it.
    unsigned long withTemplates = 0, without = 0;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDBBackUpNetDlg*>(d);
        withTemplates = dlg->SizeKB();
        Click(d->GetDlgItem(CDBBackUpNetDlg::IDC_TEMPLATES)->GetSafeHwnd(), POINT{6, 8});
        Pump();
        EXPECT_FALSE(dlg->IncludesTemplates());
        without = dlg->SizeKB();
        // Apart by more than the double-click time: two clicks, not a double click.
        Pump(450);
        Click(d->GetDlgItem(CDBBackUpNetDlg::IDC_TEMPLATES)->GetSafeHwnd(), POINT{6, 8});
        Pump();
        EXPECT_TRUE(dlg->IncludesTemplates());
        Fill(d, CDBBackUpNetDlg::IDC_PASSWORD, L"pw 7", true);
        Fill(d, CDBBackUpNetDlg::IDC_CONFIRM, L"pw 7");
        Fill(d, CDBBackUpNetDlg::IDC_REMARK, L"月底|备份");
        Click(d->GetDlgItem(CDBBackUpNetDlg::IDC_START)->GetSafeHwnd());
    });
    Answer(1); // the success message
    CDBBackUpDlg::CloudBackupDialog()(m_main);
    EXPECT_GE(withTemplates, without);
    ASSERT_EQ(m_server.Count("/cloudBackup/pcUpload"), 1);
    EXPECT_TRUE(m_server.Problems().empty());
    const StandInRequest up = m_server.Last("/cloudBackup/pcUpload");
    EXPECT_EQ(up.Field("password"), "pw 7");
    EXPECT_EQ(up.Field("userName"), "shop01");
    EXPECT_EQ(up.Field("shopName"), "一号店");
    EXPECT_EQ(up.Field("remark"), "月底备份");
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_EQ(m_boxTexts[0], CString(L"恭喜您，本次云备份成功！\r\n可以在数据恢复时找到此备份文件。"));
    EXPECT_FALSE(CUtil::GetVelClientINIVal(L"DataBackup", L"CLOUNDBAKUPTIME", L"").IsEmpty());
    EXPECT_EQ(StoredSetting(), CString(L"pw 7|月底备份|0"));

    // What the server got: the database whole, the settings, the template and the picture only.
    const std::string unpacked = Path("unpacked");
    ASSERT_EQ(up.uploadData.substr(0, 2), "PK");
    WriteFileBytes(Path("got.zip"), up.uploadData);
    std::filesystem::create_directories(unpacked);
    ASSERT_EQ(CXZipHelper::UnzipFile(CString(Path("got.zip").c_str()), CString((unpacked + "/").c_str())), 1);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(unpacked)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"VelClient.ini", "VelDB.db", "p1.jpg", "销售单.grf"}));
    CppSQLite3DB db;
    db.open(CString((unpacked + "/VelDB.db").c_str()));
    EXPECT_EQ(db.execScalarStr(L"PRAGMA integrity_check"), CString(L"ok"));
    EXPECT_EQ(db.execScalarStr(L"SELECT v FROM CloudMark"), CString(L"before the backup"));
    db.close();

    // The next opening shows the remembered values, the templates box cleared.
    m_answers->Dialog([&](CDialog* d) {
        CString password, remark;
        d->GetDlgItem(CDBBackUpNetDlg::IDC_PASSWORD)->GetWindowText(password);
        d->GetDlgItem(CDBBackUpNetDlg::IDC_REMARK)->GetWindowText(remark);
        EXPECT_EQ(password, CString(L"pw 7"));
        EXPECT_EQ(remark, CString(L"月底备份"));
        EXPECT_FALSE(dynamic_cast<CDBBackUpNetDlg*>(d)->IncludesTemplates());
        // The staging folder of the last backup is gone.
        EXPECT_FALSE(std::filesystem::exists(Path("cloudData")));
        d->EndDialog(IDCANCEL);
    });
    CDBBackUpDlg::CloudBackupDialog()(m_main);
}

TEST_F(AdminCloudTest, AFailedUploadSaysSoAndReturnsToIdle)
{
    m_server.SetAnswer("/cloudBackup/pcUpload", Reply("003"));
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDBBackUpNetDlg*>(d);
        Fill(d, CDBBackUpNetDlg::IDC_PASSWORD, L"pw");
        Fill(d, CDBBackUpNetDlg::IDC_CONFIRM, L"pw");
        Click(d->GetDlgItem(CDBBackUpNetDlg::IDC_START)->GetSafeHwnd());
        EXPECT_TRUE(PumpUntil([&] { return !dlg->IsRunning(); }));
        EXPECT_TRUE(d->GetDlgItem(CDBBackUpNetDlg::IDC_START)->IsWindowVisible());
        EXPECT_TRUE(d->GetDlgItem(CDBBackUpNetDlg::IDC_PASSWORD)->IsWindowEnabled());
        EXPECT_EQ(vel::client::ShownToolTips().back(), CString(L"云备份上传失败，请检查网络后重试！"));
        d->EndDialog(IDCANCEL);
    });
    CDBBackUpDlg::CloudBackupDialog()(m_main);
    EXPECT_EQ(m_server.Count("/cloudBackup/pcUpload"), 1);
    EXPECT_TRUE(m_boxTexts.empty());
    EXPECT_TRUE(CUtil::GetVelClientINIVal(L"DataBackup", L"CLOUNDBAKUPTIME", L"").IsEmpty());
}

TEST_F(AdminCloudTest, ClosingDuringTheUploadAsksStopsItAndWaitsForItsWorker)
{
    // A slow server: the upload is still running when the user closes.
    m_server.SetAnswer("/cloudBackup/pcUpload", Reply("000", 30000));
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDBBackUpNetDlg*>(d);
        Fill(d, CDBBackUpNetDlg::IDC_PASSWORD, L"pw");
        Fill(d, CDBBackUpNetDlg::IDC_CONFIRM, L"pw");
        Click(d->GetDlgItem(CDBBackUpNetDlg::IDC_START)->GetSafeHwnd());
        PumpUntil([&] { return dlg->IsRunning(); });
        ASSERT_TRUE(dlg->IsRunning());
        Answer(2); // stay
        dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        Pump();
        EXPECT_TRUE(d->IsWindowVisible());
        Answer(1); // leave
        dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    CDBBackUpDlg::CloudBackupDialog()(m_main);
    EXPECT_EQ(m_boxTexts, (std::vector<CString>(2, L"云备份正在进行中，您是否要强制退出？")));
    EXPECT_TRUE(CUtil::GetVelClientINIVal(L"DataBackup", L"CLOUNDBAKUPTIME", L"").IsEmpty());
}

// The list as the server gives it, one archive chosen with its protection
// password (five wrong entries end the asking), downloaded and restored.
class AdminCloudRestoreTest : public AdminCloudTest {
protected:
    // The list reply: archives with their protection passwords encrypted as the server keeps them.
    std::string ListReply(const std::vector<std::pair<std::string, std::string>>& idAndPassword)
    {
        std::string json = "{\"contents\":[";
        for (size_t i = 0; i < idAndPassword.size(); ++i) {
            json += (i ? "," : "") + std::string("{\"shopName\":\"一号店\",\"createDate\":\"2026-12-0") +
                    std::to_string(i + 1) + " 10:00:00\",\"remark\":\"备份" + std::to_string(i + 1) +
                    "\",\"id\":\"" + idAndPassword[i].first + "\",\"password\":\"" +
                    m_server.EncryptReply(idAndPassword[i].second) + "\"}";
        }
        return json + "]}";
    }
    static void PressLink(CDBRestoreDlg* dlg, int row, int col) { dlg->SendMessage(CDBRestoreDlg::MSG_LIST_CLICK, row, col); }
    void TypePassword(const std::wstring& text)
    {
        m_answers->Dialog([text](CDialog* d) {
            auto* pwd = dynamic_cast<CDBRestorePwdDlg*>(d);
            ASSERT_NE(pwd, nullptr);
            for (int i = 0; i < 5 && pwd->IsWindow(); ++i) {
                d->GetDlgItem(CDBRestorePwdDlg::IDC_PASSWORD)->SetWindowText(text.c_str());
                d->SendMessage(WM_COMMAND, MAKEWPARAM(CDBRestorePwdDlg::IDC_OK, BN_CLICKED), 0);
                CVelToolTips::DestroyInstance();
                if (pwd->m_bResult) break;
            }
        });
    }
};

TEST_F(AdminCloudRestoreTest, AnUnreadableOrEmptyListSaysSo)
{
    struct Case {
        std::string reply;
        int count;
        const wchar_t* box;
    } cases[] = {{"-1", -1, L"服务器异常，无法读取云备份文件，请确认网络畅通！"},
                 {"not json", -1, L"服务器异常，无法读取云备份文件，请确认网络畅通！"},
                 {"{\"contents\":[]}", 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_server.SetAnswer("/cloudBackup/intf_fileList", Reply(c.reply.c_str()));
        m_boxTexts.clear();
        if (c.box) Answer(1);
        CDBRestoreDlg dlg(m_main);
        ASSERT_TRUE(dlg.Create(CDBRestoreDlg::IDD, m_main));
        EXPECT_EQ(dlg.GetBackFileList(), c.count);
        EXPECT_EQ(m_boxTexts, c.box ? std::vector<CString>{c.box} : std::vector<CString>{});
        dlg.DestroyWindow();
    }
    EXPECT_EQ(m_server.Last("/cloudBackup/intf_fileList").Query("userName"), "shop01");
    // No archive yet: the offer to back up now, declined.
    Answer(2);
    m_answers->Dialog([&](CDialog* d) {
        d->SendMessage(WM_COMMAND, MAKEWPARAM(CDBRestoreDlg::IDC_CLOUD, BN_CLICKED), 0);
        d->EndDialog(IDCANCEL);
    });
    CDBRestoreDlg dlg(m_main);
    dlg.DoModal();
    EXPECT_EQ(m_boxTexts.back(), CString(L"您还没有进行过云备份，是否立刻使用？"));
}

TEST_F(AdminCloudRestoreTest, TheChosenArchiveIsDownloadedCheckedAndRestored)
{
    ProcessRecorder processes;
    // The archive as a backup made it, then the shop goes on working.
    ExecSql(L"UPDATE CloudMark SET v='in the archive'");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"VELRUNSET", L"run-once");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BackedUpSetting", L"kept");
    // This machine's identity and packet numbers as they were at the backup.
    CUtil::SetVelClientINIVal(L"DATAKEY", L"PROD", L"key-then");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MACNO", L"mac-then");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTJSONVER", L"5");
    const CString archive = vel::admin::MakeCloudArchive(true);
    ASSERT_FALSE(archive.IsEmpty());
    const std::string zip = ReadFileBytes(vel::NativePath(archive));
    CUtil::DeleteDirectory(vel::admin::CloudStagingFolder());
    ExecSql(L"UPDATE CloudMark SET v='after the backup'");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"VELRUNSET", L"");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BackedUpSetting", L"changed");
    CUtil::SetVelClientINIVal(L"DATAKEY", L"PROD", L"key-now");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MACNO", L"mac-now");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTJSONVER", L"900");
    std::filesystem::remove(Path("userPicFolder/p1.jpg"));
    WriteFileBytes(Path("Report/Desgin/销售单.grf"), "<grf>local</grf>");

    m_server.SetAnswer("/cloudBackup/intf_fileList", Reply(ListReply({{"A1", "old"}, {"A2", "pw 9"}}).c_str()));
    StandInAnswer download;
    download.body = zip;
    download.contentType = "application/zip";
    m_server.SetAnswer("/cloudBackup/download", download);

    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDBRestoreDlg*>(d);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(CDBRestoreDlg::IDC_CLOUD, BN_CLICKED), 0);
        ASSERT_EQ(dlg->CloudList().GetItemCount(), 2);
        EXPECT_EQ(dlg->CloudList().GetItemText(1, 3), CString(L"备份2"));
        GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/admin_cloud_restore.png");
        PressLink(dlg, 1, 3); // not the link: nothing
        PressLink(dlg, 1, 5); // wrong five times
        EXPECT_FALSE(dlg->IsDownloading());
        PressLink(dlg, 1, 5); // the right one
        EXPECT_TRUE(PumpUntil([&] { return !d->IsWindow() || !dlg->IsDownloading(); }));
    });
    TypePassword(L"wrong");       // five times: the asking ends
    TypePassword(L"pw 9");
    Answer(1); // "保护密码不正确,不允许恢复该云备份数据！"
    Answer(1); // overwrite everything?
    Answer(2); // restore the templates? no
    Answer(1); // "数据恢复成功！ Brenmora将重新启动！"
    CDBRestoreDlg dlg(m_main);
    dlg.DoModal();
    EXPECT_EQ(m_server.Count("/cloudBackup/download"), 1);
    EXPECT_TRUE(m_server.Problems().empty());
    const StandInRequest got = m_server.Last("/cloudBackup/download");
    EXPECT_EQ(got.Field("password"), "pw 9");
    EXPECT_EQ(got.Field("userName"), "shop01");
    EXPECT_EQ(got.Field("key"), "A2");
    ASSERT_GE(m_boxTexts.size(), 4u);
    EXPECT_EQ(m_boxTexts[0], CString(L"保护密码不正确,不允许恢复该云备份数据！"));
    EXPECT_EQ(m_boxTexts.back(), CString(L"数据恢复成功！ Brenmora将重新启动！"));
    EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarStr(L"SELECT v FROM CloudMark"), CString(L"in the archive"));
    // The settings come back, the start-up job of the archive's machine does not.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BackedUpSetting", L""), CString(L"kept"));
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"VELRUNSET", L""), CString(L""));
    // Nor this machine's identity or the packet numbers it has given out.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"DATAKEY", L"PROD", L""), CString(L"key-now"));
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MACNO", L""), CString(L"mac-now"));
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTJSONVER", L""), CString(L"900"));
    // The pictures come back; the declined templates stay as they were.
    EXPECT_EQ(ReadFileBytes(Path("userPicFolder/p1.jpg")), "JPEGDATA");
    EXPECT_EQ(ReadFileBytes(Path("Report/Desgin/销售单.grf")), "<grf>local</grf>");
}

// A good archive whose database cannot be put in place (no safety copy can
// be made), or whose pictures cannot follow it, changes nothing: not the
// database, the settings, the pictures or the templates.
TEST_F(AdminCloudRestoreTest, AnArchiveThatCannotBePutInPlaceWholeChangesNothing)
{
    std::filesystem::create_directories(Path("good"));
    ASSERT_TRUE(vel::admin::BackupDatabase(CString(Path("good/VelDB.db").c_str())));
    WriteFileBytes(Path("good/VelClient.ini"), "[SYSCONFIG]\nBackedUpSetting=from the archive\n");
    WriteFileBytes(Path("good/p9.jpg"), "JPEG");
    WriteFileBytes(Path("good/销售单.grf"), "<grf>archive</grf>");
    CString names;
    ASSERT_EQ(CXZipHelper::ZipMultiFile(CString(Path("good.zip").c_str()), CString(Path("good").c_str()), names), 1);
    ExecSql(L"UPDATE CloudMark SET v='running'");
    for (const char* blocked : {"DBBackup", "userPicFolder"}) {
        SCOPED_TRACE(blocked);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BackedUpSetting", L"local");
        WriteFileBytes(Path("Report/Desgin/销售单.grf"), "<grf>local</grf>");
        std::filesystem::remove_all(Path("DBBackup"));
        std::filesystem::remove_all(Path("userPicFolder"));
        WriteFileBytes(Path(blocked), "a file where the folder should be");
        Answer(1); // overwrite everything?
        Answer(1); // restore the templates? yes
        CDBRestoreDlg dlg(m_main);
        ASSERT_TRUE(dlg.Create(CDBRestoreDlg::IDD, m_main));
        dlg.RestoreFromZip(CString(Path("good.zip").c_str()));
        EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BackedUpSetting", L""), CString(L"local"));
        EXPECT_FALSE(std::filesystem::exists(Path("userPicFolder/p9.jpg")));
        EXPECT_EQ(ReadFileBytes(Path("Report/Desgin/销售单.grf")), "<grf>local</grf>");
        EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarStr(L"SELECT v FROM CloudMark"), CString(L"running"));
        dlg.DestroyWindow();
        std::filesystem::remove_all(Path(blocked));
    }
}

TEST_F(AdminCloudRestoreTest, AnArchiveWithABrokenDatabaseChangesNothing)
{
    WriteFileBytes(Path("bad/VelDB.db"), "this is not a database");
    WriteFileBytes(Path("bad/VelClient.ini"), "[SYSCONFIG]\nBackedUpSetting=from the archive\n");
    WriteFileBytes(Path("bad/p9.jpg"), "JPEG");
    CString names;
    ASSERT_EQ(CXZipHelper::ZipMultiFile(CString(Path("bad.zip").c_str()), CString(Path("bad").c_str()), names), 1);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BackedUpSetting", L"local");
    Answer(1); // the refusal
    CDBRestoreDlg dlg(m_main);
    ASSERT_TRUE(dlg.Create(CDBRestoreDlg::IDD, m_main));
    dlg.RestoreFromZip(CString(Path("bad.zip").c_str()));
    EXPECT_EQ(m_boxTexts, std::vector<CString>{L"数据恢复失败，数据备份文件可能已经损坏！"});
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BackedUpSetting", L""), CString(L"local"));
    EXPECT_FALSE(std::filesystem::exists(Path("userPicFolder/p9.jpg")));
    EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarStr(L"SELECT v FROM CloudMark"), CString(L"before the backup"));
    dlg.DestroyWindow();
}

} // namespace
} // namespace vel::testing
