// Local backup and restore: the dialogs driven as a user, the restore's
// safety (a bad file, a failed safety copy, a process killed at any step)
// and a backup taken while another thread writes.
#include "ShellFixture.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "Encode.h"
#include "ShellUi.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "admin/DBBackupDlgs.h"
#include "admin/DBRestore.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

// Gives every test an open live database, a current user and the table T_Marker. The marker is a
// one-word label: a test writes it before and after a backup, and reading it later tells which
// state of the database is in place.
class AdminBackupTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
        Db()->OpenDB(DBPath());
        CVelMainBLL::SetCurUser(L"老板");
        ExecSql(L"CREATE TABLE IF NOT EXISTS T_Marker(Name TEXT)");
    }

    static CDBAdapter* Db() { return CDBAdapter::GetInstance(); }
    static CString DBPath() { return CUtil::GetCurrentPath() + L"\\VelDB.db"; }

    void SetMarker(const wchar_t* name)
    {
        // The old row goes first so that exactly one remains and reading Name has a single answer.
        // The name is pasted between quotes and so must not hold one itself.
        ExecSql(L"DELETE FROM T_Marker");
        ExecSql((CString(L"INSERT INTO T_Marker VALUES('") + name + L"')").GetString());
    }
    // The marker of a database file read on a connection of its own; "" when it is not whole.
    static std::string MarkerOf(const CString& path)
    {
        // A file can be a sound SQLite database and still be the wrong one: an empty one passes
        // the integrity check but has no S_Func, so the query throws and the result is "".
        try {
            CppSQLite3DB db;
            db.open(path);
            if (db.execScalarStr(L"PRAGMA integrity_check") != L"ok") return "";
            if (db.execScalar(L"SELECT count(*) FROM S_Func") <= 0) return "";
            return db.execScalarStr(L"SELECT Name FROM T_Marker").ToUtf8();
        } catch (CppSQLite3Exception&) {
            return "";
        }
    }
    static std::vector<CString>& Tips() { return vel::client::ShownToolTips(); }
};

TEST_F(AdminBackupTest, SizeTextAndFileNameFollowTheRules)
{
    // Sizes are in KB and each unit holds up to and including 1024 of itself: 1024 stays in KB,
    // while 1025 / 1024 = 1.0009 shows as "1.00MB". The same step lies between 1048576 and
    // 1048577.
    const std::pair<unsigned long, const wchar_t*> sizes[] = {
        {0, L"0KB"}, {1024, L"1024KB"}, {1025, L"1.00MB"}, {1048576, L"1024.00MB"}, {1048577, L"1.00GB"}};
    for (const auto& [kb, text] : sizes) EXPECT_EQ(vel::admin::DBSizeText(kb), CString(text)) << kb;
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 126 and 0 mean January 2026, and the
    // name must begin with 202601.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    // Joined with this system's separator, never a mix; a folder typed with its separator is not doubled.
    for (const wchar_t* folder : {L"/srv/bak", L"/srv/bak/"})
        EXPECT_EQ(vel::admin::LocalBackupFileName(folder, t), CString(L"/srv/bak/data_20260102030405.bak")) << folder;
}

TEST_F(AdminBackupTest, LocalBackupWritesACopyAndRemembersIt)
{
    SetMarker(L"before");
    fs::create_directories(Path("copies"));
    const std::wstring folder = CString(Path("copies")).GetString();
    // Handlers are queued before DoModal, which does not return until one of them ends the dialog.
    m_answers->Dialog([&](CDialog* d) {
        CWnd* edit = d->GetDlgItem(CDBBackUpDlg::IDC_FOLDER);
        CWnd* start = d->GetDlgItem(CDBBackUpDlg::IDC_START);
        EXPECT_EQ(static_cast<CDBBackUpDlg*>(d)->LastLocalText(), CString(L"您还没有进行过本地备份数据。"));
        // Three attempts follow: no folder, a folder that does not exist, and a good one. Each
        // must leave exactly one tip, and these are compared in that order below.
        edit->SetWindowText(L"");
        Click(start->GetSafeHwnd());
        edit->SetWindowText((folder + L"/missing").c_str());
        // Waits longer than the double-click interval, or the next click on the same button could
        // be taken as the second half of a double click.
        Pump(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        Click(start->GetSafeHwnd());
        edit->SetWindowText(folder.c_str());
        Pump(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        Click(start->GetSafeHwnd());
        GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/admin_backup.png");
        d->EndDialog(IDOK);
    });
    CDBBackUpDlg dlg;
    dlg.DoModal();
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(Tips().size(), 3u);
    EXPECT_EQ(Tips()[0], CString(L"请选择数据备份的路径！"));
    EXPECT_EQ(Tips()[1], CString(L"您选择的数据备份路径不存在！"));
    const CString file = CUtil::GetVelClientINIVal(L"DataBackup", L"FILE", L"");
    EXPECT_EQ(Tips()[2], L"数据备份成功，备份文件位置：" + file);
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"DataBackup", L"PATH", L""), CString(folder.c_str()));
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"DataBackup", L"BAKUPTIME", L"").GetLength(), 19);
    // The 6 is the length of "/data_", so this compares the folder and the fixed start of the file
    // name but not the time.
    EXPECT_EQ(file.Left(static_cast<int>(folder.size()) + 6), CString((folder + L"/data_").c_str()));
    EXPECT_EQ(file.Find(L'\\'), -1);
    EXPECT_EQ(MarkerOf(file), "before");
}

TEST_F(AdminBackupTest, TheDialogShowsWhatTheBackupWillHoldWithTheWriteAheadLog)
{
    // About 1.5 MB written and not yet checkpointed: the main file does not
    // hold it, the backup will.
    Db()->ExecDML(L"CREATE TABLE T_Bulk(B BLOB)");
    // 24 rows of 65536 bytes make 1572864 bytes.
    for (int i = 0; i < 24; ++i) Db()->ExecDML(L"INSERT INTO T_Bulk VALUES (zeroblob(65536))");
    const auto mainFile = fs::file_size(Path("VelDB.db"));
    const auto wal = fs::exists(Path("VelDB.db-wal")) ? fs::file_size(Path("VelDB.db-wal")) : 0;
    // Guards the premise: had the rows already moved to the main file, the size shown would be
    // right even if the log were ignored.
    ASSERT_GT(wal, mainFile) << "the rows went to the main file";
    CString shown;
    m_answers->Dialog([&](CDialog* d) {
        shown = static_cast<CDBBackUpDlg*>(d)->SizeText();
        d->EndDialog(IDOK);
    });
    CDBBackUpDlg dlg;
    dlg.DoModal();
    const CString copy = CString(Path("sized.bak"));
    ASSERT_TRUE(vel::admin::BackupDatabase(copy));
    // Rounds bytes up to whole KB: 4097 bytes give 5120 / 1024 = 5. The test writes nothing
    // between the dialog and the backup, so the two texts can be compared exactly.
    EXPECT_EQ(shown, vel::admin::DBSizeText(static_cast<unsigned long>((fs::file_size(Path("sized.bak")) + 1023) / 1024)));
}

TEST_F(AdminBackupTest, TextFileNamedBakIsRefusedAndTheDatabaseStays)
{
    SetMarker(L"live");
    WriteFileBytes(Path("notes.bak"), "this is not a database\n");
    Tips().clear();
    m_answers->Dialog([&](CDialog* d) {
        d->GetDlgItem(CDBRestoreDlg::IDC_FILE)->SetWindowText(CString(Path("notes.bak")));
        Click(d->GetDlgItem(CDBRestoreDlg::IDC_START)->GetSafeHwnd());
        d->EndDialog(IDCANCEL);
    });
    Answer(1); // "您确认要恢复选中的数据文件吗？"
    CDBRestoreDlg dlg;
    dlg.DoModal();
    EXPECT_EQ(Tips(), std::vector<CString>{L"数据恢复失败，数据备份文件可能已经损坏！"});
    EXPECT_EQ(Db()->ExecForScalarStr(L"SELECT Name FROM T_Marker"), CString(L"live"));
    // The missing folder shows that the file was refused before any safety copy was begun.
    EXPECT_FALSE(fs::exists(Path("DBBackup")));
}

TEST_F(AdminBackupTest, RestoreFromABackupPutsItInPlaceAndKeepsASafetyCopy)
{
    SetMarker(L"old");
    const CString backup = CString(Path("saved.bak"));
    ASSERT_TRUE(vel::admin::BackupDatabase(backup));
    // The backup now holds "old" and the live database "new". After the restore the two have
    // changed places: "old" is live and "new" is in the safety copy.
    SetMarker(L"new");
    m_answers->Dialog([&](CDialog* d) {
        d->GetDlgItem(CDBRestoreDlg::IDC_FILE)->SetWindowText(backup);
        Click(d->GetDlgItem(CDBRestoreDlg::IDC_START)->GetSafeHwnd());
    });
    Answer(1); // the question
    Answer(1); // "数据恢复成功！ Brenmora将重新启动！"
    CDBRestoreDlg dlg;
    // The handler above does not end the dialog, so DoModal can return only because the successful
    // restore closes it, and it does so with IDCANCEL.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(m_boxTexts.size(), 2u);
    EXPECT_EQ(m_boxTexts[1], CString(L"数据恢复成功！ Brenmora将重新启动！"));
    EXPECT_EQ(Db()->ExecForScalarStr(L"SELECT Name FROM T_Marker"), CString(L"old"));
    std::vector<fs::path> safety;
    for (const auto& e : fs::directory_iterator(Path("DBBackup"))) safety.push_back(e.path());
    ASSERT_EQ(safety.size(), 1u);
    EXPECT_EQ(safety[0].filename().string().substr(0, 5), "data_");
    EXPECT_EQ(MarkerOf(CString(safety[0].string().c_str())), "new");
    EXPECT_FALSE(fs::exists(Path("VelDB.db.restore")));
}

// A clerk holds 0606 by default; the copy would replace the operators and
// their rights, so he needs the administrator's password to restore it.
TEST_F(AdminBackupTest, AClerkRestoresOnlyWithTheAdministratorsPassword)
{
    SetMarker(L"old");
    const CString backup = CString(Path("morning.bak"));
    ASSERT_TRUE(vel::admin::BackupDatabase(backup));
    SetMarker(L"new");
    ExecSql((L"UPDATE T_User SET Password='" + CEncode::EncodeBase64(CString(L"boss-pw"), 7) + L"' WHERE ID=1").GetString());
    ExecSql(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (2,'0606')");
    ASSERT_EQ(1, CVelMainBLL::SetCurUser(L"店员"));
    struct Case {
        const char* what;
        const wchar_t* typed; // nullptr: the password dialog is cancelled
        bool restored;
    } cases[] = {{"cancelled", nullptr, false}, {"wrong password", L"clerk", false}, {"empty", L"", false},
                 {"the administrator's", L"boss-pw", true}};
    // The successful case must stay last. Once it has run, the live marker is "old", and a later
    // refusal expecting "new" would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tips().clear();
        m_boxTexts.clear();
        CString asked;
        // The click opens the password dialog, so the second handler runs while this one is still
        // inside Click. The line after it is reached only when that dialog has closed.
        m_answers->Dialog([&](CDialog* d) {
            d->GetDlgItem(CDBRestoreDlg::IDC_FILE)->SetWindowText(backup);
            Click(d->GetDlgItem(CDBRestoreDlg::IDC_START)->GetSafeHwnd());
            if (!c.restored) d->EndDialog(IDCANCEL);
        });
        m_answers->Dialog([&](CDialog* d) {
            asked = d->GetDlgItem(CAdminPasswordDlg::IDC_NOTE) ? L"asked" : L"";
            if (!c.typed) {
                Click(d->GetDlgItem(IDCANCEL)->GetSafeHwnd());
                return;
            }
            CWnd* edit = d->GetDlgItem(CAdminPasswordDlg::IDC_PASSWORD);
            ASSERT_NE(nullptr, edit) << "the administrator's password is asked";
            edit->SetFocus();
            TypeText(edit->GetSafeHwnd(), c.typed);
            EXPECT_TRUE(GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/admin_password_for_restore.png"));
            Click(d->GetDlgItem(IDOK)->GetSafeHwnd());
        });
        Answer(1); // "您确认要恢复选中的数据文件吗？"
        if (c.restored) Answer(1); // "数据恢复成功！ Brenmora将重新启动！"
        CDBRestoreDlg dlg;
        dlg.DoModal();
        EXPECT_EQ(CString(L"asked"), asked);
        EXPECT_EQ(Db()->ExecForScalarStr(L"SELECT Name FROM T_Marker"), CString(c.restored ? L"old" : L"new"));
        // A cancelled password dialog is left out of this check. An empty entry counts as typed
        // and must bring the same tip as a wrong password.
        if (c.typed && !c.restored) EXPECT_EQ(Tips(), std::vector<CString>{L"管理员密码不正确，不能恢复数据！"});
    }
}

// A backup of an older version gets the whole upgrade: its schema steps and
// the data steps that follow them.
TEST_F(AdminBackupTest, AnOlderBackupIsRestoredWithTheWholeUpgrade)
{
    SetMarker(L"old");
    Db()->SaveSysSetting(L"APPDBCURVER", L"54");
    const CString backup = CString(Path("older.bak"));
    ASSERT_TRUE(vel::admin::BackupDatabase(backup));
    // The live database moves on to 56 while the backup stays at 54, so the restored file has to
    // be upgraded to reach the version checked below.
    Db()->SaveSysSetting(L"APPDBCURVER", L"56");
    fs::create_directories(Path("plugindb"));
    {
        // The block closes this connection before the restore needs the script file.
        CppSQLite3DB script;
        script.open(CString(Path("plugindb/56.db")));
        script.execDML(L"CREATE TABLE VelUpdate(ID INTEGER, Version INTEGER, DoScript TEXT, SriptType TEXT, "
                       L"Condition TEXT, CheckVal TEXT)");
        // Two rows for version 56: the first creates a table, the second, marked '9', changes
        // data. The doubled quotes stand for single ones inside the stored script.
        script.execDML(L"INSERT INTO VelUpdate VALUES (1,56,'CREATE TABLE U_Schema(a)','','',''),"
                       L"(2,56,'UPDATE T_Marker SET Name=Name||''+data''','9','','')");
    }
    vel::admin::RestoreJob job;
    job.strSource = backup;
    job.strDBPath = DBPath();
    job.strSafetyFolder = CUtil::GetCurrentPath() + L"\\DBBackup";
    job.nTargetVersion = 56;
    ASSERT_EQ(vel::admin::RestoreDatabase(job), vel::admin::RestoreOutcome::Restored);
    EXPECT_EQ(Db()->GetSysSetting(L"APPDBCURVER", L""), CString(L"56"));
    EXPECT_EQ(Db()->ExecForScalarInt(L"SELECT count(*) FROM sqlite_master WHERE name='U_Schema'"), 1);
    // Proves three things at once: the backup's "old" is in place, the data step ran, and it ran
    // once, since a second run would give "old+data+data".
    EXPECT_EQ(Db()->ExecForScalarStr(L"SELECT Name FROM T_Marker"), CString(L"old+data"));
}

TEST_F(AdminBackupTest, WithoutASafetyCopyNothingIsReplaced)
{
    SetMarker(L"kept");
    const CString backup = CString(Path("other.bak"));
    ASSERT_TRUE(vel::admin::BackupDatabase(backup));
    SetMarker(L"current");
    // A plain file takes the folder's name, so the folder cannot be made and the safety copy has
    // to fail.
    WriteFileBytes(Path("DBBackup"), "a file where the folder should be");
    vel::admin::RestoreJob job;
    job.strSource = backup;
    job.strDBPath = DBPath();
    job.strSafetyFolder = CUtil::GetCurrentPath() + L"\\DBBackup";
    EXPECT_EQ(vel::admin::RestoreDatabase(job), vel::admin::RestoreOutcome::SafetyCopyFailed);
    EXPECT_EQ(Db()->ExecForScalarStr(L"SELECT Name FROM T_Marker"), CString(L"current"));
    EXPECT_FALSE(fs::exists(Path("VelDB.db.restore")));
}

// A restore in a child process killed at each of its steps and at random
// moments leaves the old or the new database, whole.
TEST_F(AdminBackupTest, KilledRestoreLeavesTheOldOrTheNewDatabaseWhole)
{
    SetMarker(L"new");
    const CString source = CString(Path("source.bak"));
    ASSERT_TRUE(vel::admin::BackupDatabase(source));
    // The fixed seed gives the same step counts and delays on every run; only the timing of the
    // processes still varies.
    std::mt19937 rnd(20261214);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 14; ++round) {
        SCOPED_TRACE(round);
        // Set again each round, because the round before may have left "new" in place.
        SetMarker(L"old");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // The child has connections of its own only.
        Db()->CloseDB();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            Db()->OpenDB(DBPath());
            vel::admin::RestoreJob job;
            job.strSource = source;
            job.strDBPath = DBPath();
            job.strSafetyFolder = CUtil::GetCurrentPath() + L"\\DBBackup";
            // Each finished step sends one byte through the pipe, which lets the parent count
            // steps without sharing memory with the child.
            job.onStep = [fd = fds[1]](const char*) {
                const char c = 's';
                if (::write(fd, &c, 1) != 1) ::_exit(3);
            };
            const bool ok = vel::admin::RestoreDatabase(job) == vel::admin::RestoreOutcome::Restored;
            // The child leaves through _exit, with 0 or 2, so that it does not run the exit
            // handlers it inherited from the test process.
            if (!ok) std::fprintf(stderr, "restore: %s\n", job.strError.ToUtf8().c_str());
            ::_exit(ok ? 0 : 2);
        }
        ::close(fds[1]);
        // Wait for a number of finished steps, then kill somewhere in the next.
        const int steps = static_cast<int>(rnd() % 7);
        // Waits for 0 to 6 steps, at most 30 seconds for each. A child that has already finished
        // closes the pipe: poll wakes, read returns 0 and the loop ends. This needs the parent's
        // own write end to be closed first.
        for (int k = 0; k < steps; ++k) {
            pollfd p{fds[0], POLLIN, 0};
            char c;
            if (::poll(&p, 1, 30000) != 1 || ::read(fds[0], &c, 1) != 1) break;
        }
        ::usleep(rnd() % 4000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        // A killed child has not exited in this sense and passes, as does one that finished with 0
        // before the signal. Only an exit code of its own other than 0 counts as a failure.
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the restore failed by itself";
        // Read on a fresh connection before the adapter opens the file again, so the check sees
        // what the killed process left behind.
        const std::string marker = MarkerOf(DBPath());
        ASSERT_TRUE(marker == "old" || marker == "new") << "not whole: '" << marker << "'";
        (marker == "old" ? sawOld : sawNew)++;
        Db()->OpenDB(DBPath());
    }
    // Both ends were reached across the rounds.
    EXPECT_GT(sawOld, 0);
    // Without these two counts the test would also pass if every kill fell on the same side of the
    // replacement.
    EXPECT_GT(sawNew, 0);
}

TEST_F(AdminBackupTest, BackupTakenWhileAnotherThreadWritesIsWhole)
{
    ExecSql(L"CREATE TABLE T_Pair(N INTEGER, Pad BLOB)");
    // Big enough that a copy of the file takes a while and commits land during it.
    ExecSql(L"CREATE TABLE T_Bulk(Pad BLOB)");
    // 20000 rows of 1000 random bytes make about 20 MB.
    ExecSql(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            L"INSERT INTO T_Bulk SELECT randomblob(1000) FROM n");
    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    std::thread writer([&] {
        CppSQLite3DB db;
        db.open(DBPath());
        // Lets the writer wait up to ten seconds for a lock instead of throwing inside the thread.
        db.setBusyTimeout(10000);
        for (int i = 0; !stop; ++i) {
            // Rows come in pairs: a copy holding an odd count caught half a commit.
            db.execDML(L"BEGIN IMMEDIATE");
            CString sql;
            sql.Format(L"INSERT INTO T_Pair VALUES(%d, randomblob(3000)); INSERT INTO T_Pair VALUES(%d, randomblob(3000));",
                       i, i);
            db.execDML(sql);
            db.execDML(L"COMMIT");
            ++committed;
            // Paced, so that a backup often finds the log empty and copies the file.
            if (i % 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 12; ++i) {
        // Spreads the backups over the writing: the first waits for 11 commits, the twelfth for
        // 121.
        ASSERT_TRUE(PumpUntil([&] { return committed > 10 * (i + 1); }));
        const CString copy = CString(Path("live_" + std::to_string(i) + ".bak"));
        ASSERT_TRUE(vel::admin::BackupDatabase(copy));
        CppSQLite3DB db;
        db.open(copy);
        EXPECT_EQ(db.execScalarStr(L"PRAGMA integrity_check"), CString(L"ok"));
        const int rows = db.execScalar(L"SELECT count(*) FROM T_Pair");
        EXPECT_EQ(rows % 2, 0);
        // Zero is even as well, so without this line a copy that missed all the pairs would pass.
        EXPECT_GT(rows, 0);
    }
    // The flag has to be set before join, since the writer's loop ends on nothing else.
    stop = true;
    writer.join();
}

} // namespace
} // namespace vel::testing
