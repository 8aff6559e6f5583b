// Settings, default templates, the cloud account, the operation log and
// reminders.
#include "DBAdapterFixture.h"

#include "Util.h"

namespace vel::testing {
namespace {

// These tests write through the database adapter that db() returns and check the outcome either
// with its own readers or with plain SQL through Exec, Count and Scalar. The plain SQL shows what
// the tables really hold, which a reader matched to its writer could hide. The tests rely on rows
// that are there before they start, such as the version setting 56 and a CurLogin setting. Several
// drop tables, empty them or switch a flag on, so each test sets up the rest of what it needs
// itself.
class SettingsTest : public DBAdapterTest {};

TEST_F(SettingsTest, ReadingSettings)
{
    // A row with an empty value is not the same as no row: the default stands in only when the row
    // is missing.
    Exec(L"INSERT INTO S_SysSetting(SetType,SetVal) VALUES ('EMPTY','')");
    EXPECT_EQ(db().GetSysSetting(L"APPDBCURVER", L"1"), L"56");
    EXPECT_EQ(db().GetSysSetting(L"MISSING", L"dflt"), L"dflt");
    EXPECT_EQ(db().GetSysSetting(L"EMPTY", L"dflt"), L"");
    Exec(L"DROP TABLE S_SysSetting");
    // Without the table the answer is empty, not the default, so callers must be ready for an
    // empty text even when they pass a default.
    EXPECT_EQ(db().GetSysSetting(L"APPDBCURVER", L"dflt"), L"");
}

TEST_F(SettingsTest, SavingInsertsOnceThenUpdates)
{
    EXPECT_TRUE(db().SaveSysSetting(L"CurLogin", L"2"));
    EXPECT_TRUE(db().SaveSysSetting(L"CurLogin", L"3"));
    // Reading back 3 would not prove an update by itself; a second row for the same SetType would
    // make this count 2.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SysSetting WHERE SetType='CurLogin'"), 1);
    EXPECT_EQ(db().GetSysSetting(L"CurLogin", L""), L"3");
    // Quotes are stored as typed and cannot break out of the statement.
    EXPECT_TRUE(db().SaveSysSetting(L"Shop'Name", L"O'Brien'); DROP TABLE T_Sale; --"));
    EXPECT_EQ(db().GetSysSetting(L"Shop'Name", L""), L"O'Brien'); DROP TABLE T_Sale; --");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM sqlite_master WHERE name='T_Sale'"), 1);
}

TEST_F(SettingsTest, SavingWithoutTheTableWritesNothing)
{
    Exec(L"DROP TABLE S_SysSetting");
    EXPECT_FALSE(db().SaveSysSetting(L"X", L"1"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM sqlite_master WHERE name='S_SysSetting'"), 0);
}

TEST_F(SettingsTest, DefaultReportOfABillKind)
{
    EXPECT_EQ(db().GetDefaultReport(L"销售单"), L"");
    EXPECT_TRUE(db().SaveDefaultReport(L"销售单", L"销售单A4"));
    // The report is an ordinary setting whose key is DEFTRPT_ followed by the bill kind. Changing
    // that key would lose the choices already stored.
    EXPECT_EQ(Scalar(L"SELECT SetVal FROM S_SysSetting WHERE SetType='DEFTRPT_销售单'"), L"销售单A4");
    EXPECT_EQ(db().GetDefaultReport(L"销售单"), L"销售单A4");
}

TEST_F(SettingsTest, CurrentCloudAccount)
{
    Exec(L"DELETE FROM T_CloudUser");
    // A marker text tells an output that was left alone from one that was cleared.
    CString user = L"before", pwd = L"before";
    EXPECT_FALSE(db().GetCurCloudUser(user, pwd));
    EXPECT_EQ(user, L"before");
    // "pa55word" in Base64; the first current row counts, the name in lower case.
    Exec(L"INSERT INTO T_CloudUser(UserName,Password,IsCurrent) VALUES ('Old','eA==',0),"
         L"('ShopOwner','cGE1NXdvcmQ=',1),('Second','eA==',1)");
    EXPECT_TRUE(db().GetCurCloudUser(user, pwd));
    EXPECT_EQ(user, L"shopowner");
    EXPECT_EQ(pwd, L"pa55word");
    // Chinese text in the password was encoded in the Chinese code page.
    Exec(L"UPDATE T_CloudUser SET Password='terGzA==' WHERE UserName='ShopOwner'");
    EXPECT_TRUE(db().GetCurCloudUser(user, pwd));
    EXPECT_EQ(pwd, L"店铺");
    Exec(L"UPDATE T_CloudUser SET UserName='' WHERE UserName='ShopOwner'");
    // Second is still marked current here, yet the call fails: an empty name in the first current
    // row ends the search instead of passing on to the next row.
    EXPECT_FALSE(db().GetCurCloudUser(user, pwd));
}

TEST_F(SettingsTest, OperationLogNamesTheCurrentUser)
{
    // The user is no argument of WriteOperateLog; it comes from the CurLogin setting, and the name
    // expected below belongs to user 2.
    Exec(L"UPDATE S_SysSetting SET SetVal='2' WHERE SetType='CurLogin'");
    EXPECT_TRUE(db().WriteOperateLog(L"客户管理", L"销售单", L"删除", L"单号'XSD2014090001'"));
    CppSQLite3Query q = db().ExecQuery(L"SELECT * FROM T_Log");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getStringField(L"ModelName"), L"客户管理");
    EXPECT_EQ(q.getStringField(L"OperateType"), L"删除");
    EXPECT_EQ(q.getStringField(L"OperateRemark"), L"单号'XSD2014090001'");
    EXPECT_EQ(q.getIntField(L"UserID"), 2);
    EXPECT_EQ(q.getStringField(L"UserName"), L"店员");
    EXPECT_EQ(q.getIntField(L"IsDeleted"), 0);
    // The moment varies, so only the length is checked: 19 characters fit a form such as
    // 2014-10-01 10:20:30.
    EXPECT_EQ(q.getStringField(L"OperateDate").GetLength(), 19);
    // Both columns need the same reading of the clock, as two readings could fall on either side
    // of a second.
    EXPECT_EQ(q.getStringField(L"OperateDate"), q.getStringField(L"CreateDate"));
    q.finalize();
    // Only a client machine copies the record into the log file.
    EXPECT_EQ(LogText().find(L"分机操作日志"), std::wstring::npos);
    // The flag is switched on after a first record was written without it, so it has to be looked
    // up at each write.
    SetValue(L"_ISCLIENT", L"1");
    EXPECT_TRUE(db().WriteOperateLog(L"货品管理", L"货品", L"新增", L"苹果"));
    EXPECT_NE(LogText().find(L"分机操作日志: 货品管理 货品 新增 "), std::wstring::npos);
}

TEST_F(SettingsTest, ReminderDates)
{
    // Type 0 is stored as the day before the given date, types 1 and 3 as the date itself, and a
    // time of day is cut off. The type 0 dates step back over the end of a month, a leap day
    // (2016-03-01 gives 2016-02-29) and a year.
    struct Case {
        int type;
        const wchar_t* date;
        const wchar_t* stored;
    } cases[] = {
        {0, L"2014-10-01", L"2014-09-30"},
        {0, L"2016-03-01 09:30:00", L"2016-02-29"},
        {0, L"2015-01-01", L"2014-12-31"},
        {1, L"2014-10-01", L"2014-10-01"},
        {3, L"2014-10-01 10:20:30", L"2014-10-01"},
    };
    int n = 0;
    for (const Case& c : cases) {
        CString code;
        // Each case gets its own code, FW0 to FW4, so the queries below find just its row among
        // those of earlier cases.
        code.Format(L"FW%d", n++);
        EXPECT_TRUE(db().AddWarning(L"C1", code, c.date, L"客户[张三]已于[2014-10-01]进行护理服务", c.type));
        CString sql;
        sql.Format(L"SELECT WarningDate FROM T_Warning WHERE FrmCode='%s'", code);
        EXPECT_EQ(Scalar(sql), c.stored) << CString(c.date);
        sql.Format(L"SELECT FrmType FROM T_Warning WHERE FrmCode='%s'", code);
        EXPECT_EQ(Count(sql), c.type);
    }
}

TEST_F(SettingsTest, DeletingRemindersOfOneRecord)
{
    db().AddWarning(L"C1", L"FW1", L"2014-10-01", L"a", 0);
    db().AddWarning(L"C1", L"FW1", L"2014-10-01", L"b", 1);
    db().AddWarning(L"C1", L"FW2", L"2014-10-01", L"c", 0);
    // Type and code must both match: b has the same code but type 1, c has type 0 but another
    // code, and both stay.
    EXPECT_TRUE(db().DeleteWarning(0, L"FW1"));
    EXPECT_EQ(Scalar(L"SELECT group_concat(WarningContent) FROM (SELECT WarningContent FROM T_Warning ORDER BY ID)"),
              L"b,c");
}

} // namespace
} // namespace vel::testing
