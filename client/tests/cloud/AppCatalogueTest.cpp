// The app catalogue: AppInfo.txt into S_VelApp (keeping what this machine
// installed, all or nothing) and the logo fetch with its checks on the
// names and addresses the server gives.
#include "CloudTestSupport.h"

#include "CodePage.h"
#include "cloud/AppCatalogue.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

// Tests the import of a catalogue file into S_VelApp and the logo fetch that reads the same file.
// A test builds JSON from Entry rows with Catalogue(), writes it as GBK through WriteAppInfo(),
// runs ImportAppInfo() or DownloadAppLogos(), and then looks at the table, the disk or the
// server's request counts. The import tests empty S_VelApp first, so that Codes() can be compared
// with the complete list of expected apps. The import leaves AppInfo.txt in place, while the fetch
// deletes it once it has worked through a catalogue.
struct Entry {
    std::string code, group, status, logo, logoUrl, md5;
};

// Joins the fields without escaping, so they must hold no quotes or backslashes. Names and group
// remarks are derived from the codes, the version is fixed at 2.0, and sortNumb is the entry's
// index.
std::string Catalogue(const std::vector<Entry>& entries, const std::string& md5 = "cat9")
{
    std::string s = "{\"md5\":\"" + md5 + "\",\"contents\":[";
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // The comma goes before each entry but the first, so the array ends without one. Wrapping
        // the next literal in std::string is needed because two C strings cannot be added.
        s += (i ? "," : "") + std::string("{\"appCode\":\"") + e.code + "\",\"appName\":\"应用" + e.code +
             "\",\"appGroupCode\":\"" + e.group + "\",\"appGroupRemark\":\"组" + e.group + "\",\"appStatus\":\"" +
             e.status + "\",\"appVersion\":\"2.0\",\"appLogoName\":\"" + e.logo + "\",\"appLogoUrl\":\"" + e.logoUrl +
             "\",\"appMD5\":\"" + e.md5 + "\",\"sortNumb\":" + std::to_string(i) + "}";
    }
    return s + "]}";
}

class AppCatalogueTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        Main();
    }
    // Takes UTF-8, like the literals here, and goes through wide text to GBK. ASCII texts such as
    // 000 reach the disk byte for byte, which lets a test compare the file with what it passed in.
    void WriteAppInfo(const std::string& utf8)
    { WriteFileBytes(Path("AppInfo.txt"), vel::ToGbk(CString(vel::Utf8ToWide(utf8).c_str()))); }
    CString AppInfoPath() const { return Folder() + L"\\AppInfo.txt"; }
    // ifnull makes a NULL column read as empty text, so expecting an empty string covers both.
    // Column and code go into the SQL as they are and must be plain literals.
    static CString App(const wchar_t* code, const wchar_t* column)
    {
        CString sql;
        sql.Format(L"SELECT ifnull(%s,'') FROM S_VelApp WHERE AppCode='%s'", column, code);
        return CDBAdapter::GetInstance()->ExecForScalarStr(sql);
    }
    // Sorted by code, so the result does not depend on the order in which the rows were inserted.
    static std::vector<std::string> Codes()
    {
        std::vector<std::string> out;
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(L"SELECT AppCode FROM S_VelApp ORDER BY AppCode");
        for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0).ToUtf8());
        return out;
    }
};

TEST_F(AppCatalogueTest, AnImportStoresTheListedAppsButAWithdrawnOne)
{
    ExecSql(L"DELETE FROM S_VelApp");
    WriteAppInfo(Catalogue({{"a1", "G1", "1", "a1_B.png", "", "md5a1"},
                            {"a2", "G2", "1", "", "", "md5a2"},
                            {"a3", "G1", "-1", "", "", ""}}));
    // The result 1 says that a catalogue was taken in and is no count of apps: two are stored
    // here, and a3 with status -1 is left out.
    EXPECT_EQ(vel::appmarket::ImportAppInfo(AppInfoPath()), 1);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(App(L"a1", L"AppMD5"), CString(L"md5a1"));
    // The stored path is built from the bare logo name of the entry. a2 has no logo name and gets
    // empty text rather than the path of the folder.
    EXPECT_EQ(App(L"a1", L"AppLogo"), CString(L"\\images\\AppMarketIcon\\a1_B.png"));
    EXPECT_EQ(App(L"a2", L"AppLogo"), CString(L""));
    EXPECT_EQ(App(L"a1", L"AppName"), CString(L"应用a1"));
    // a2 is the second entry, so Catalogue() gave it sortNumb 1.
    EXPECT_EQ(App(L"a2", L"SortIndex"), CString(L"1"));
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"APPMD5", L""), CString(L"cat9"));
    // The logo thread deletes the file, not the import.
    EXPECT_TRUE(std::filesystem::exists(Path("AppInfo.txt")));
}

TEST_F(AppCatalogueTest, AFileWithoutACatalogueImportsNothing)
{
    struct Case {
        const char* name;
        const char* text; // nullptr: no file
    } cases[] = {{"no file", nullptr}, {"unchanged", "000"}, {"error", "Error 500"}, {"not json", "<html>"},
                 {"no contents", "{\"md5\":\"c5\",\"contents\":[]}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecSql(L"DELETE FROM S_VelApp");
        // k1 plays the catalogue stored earlier. An import that emptied the table before it had
        // found usable entries would lose this row.
        ExecSql(L"INSERT INTO S_VelApp(AppCode,AppName) VALUES ('k1','留下')");
        std::filesystem::remove(Path("AppInfo.txt"));
        if (c.text) WriteAppInfo(c.text);
        EXPECT_EQ(vel::appmarket::ImportAppInfo(AppInfoPath()), 0);
        EXPECT_EQ(Codes(), std::vector<std::string>{"k1"});
        // The file must exist afterwards exactly when the case wrote one: a rejected file is kept,
        // and none is created.
        EXPECT_EQ(std::filesystem::exists(Path("AppInfo.txt")), c.text != nullptr);
    }
}

TEST_F(AppCatalogueTest, AnImportKeepsWhatThisMachineInstalled)
{
    ExecSql(L"DELETE FROM S_VelApp");
    // a1 is listed in the new catalogue too: Installed, CurVersion and AppType must survive, while
    // NewVersion moves from 1.0 to the catalogue's 2.0.
    ExecSql(L"INSERT INTO S_VelApp(AppCode,AppType,Installed,CurVersion,NewVersion) VALUES ('a1',3,1,'1.0','1.0')");
    // Installed but not listed, so the row has to stay.
    ExecSql(L"INSERT INTO S_VelApp(AppCode,Installed,CurVersion) VALUES ('help',1,'1.0')");
    // Neither installed nor listed, so the import drops it.
    ExecSql(L"INSERT INTO S_VelApp(AppCode,Installed) VALUES ('gone',0)");
    WriteAppInfo(Catalogue({{"a1", "G1", "1", "", "", "m1"}, {"a2", "G1", "1", "", "", "m2"}}));
    ASSERT_EQ(vel::appmarket::ImportAppInfo(AppInfoPath()), 1);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"a1", "a2", "help"}));
    EXPECT_EQ(App(L"a1", L"Installed"), CString(L"1"));
    EXPECT_EQ(App(L"a1", L"CurVersion"), CString(L"1.0"));
    EXPECT_EQ(App(L"a1", L"NewVersion"), CString(L"2.0"));
    EXPECT_EQ(App(L"a1", L"AppType"), CString(L"3"));
    EXPECT_EQ(App(L"help", L"Installed"), CString(L"1"));
    EXPECT_EQ(App(L"a2", L"Installed"), CString(L"0"));
}

TEST_F(AppCatalogueTest, AFailedImportLeavesTheCatalogueAsItWas)
{
    ExecSql(L"DELETE FROM S_VelApp");
    ExecSql(L"INSERT INTO S_VelApp(AppCode,AppName) VALUES ('old','旧')");
    // The second app cannot be stored.
    ExecSql(L"CREATE TRIGGER refuse_b2 BEFORE INSERT ON S_VelApp WHEN NEW.AppCode='b2' BEGIN SELECT RAISE(ABORT,'full'); END");
    // b1 is accepted before the trigger refuses b2. RAISE(ABORT) undoes just the failing
    // statement, so b1 would remain and old would be gone unless the import rolled back all its
    // steps together.
    WriteAppInfo(Catalogue({{"b1", "G1", "1", "", "", ""}, {"b2", "G1", "1", "", "", ""}}));
    vel::appmarket::ImportAppInfo(AppInfoPath());
    ExecSql(L"DROP TRIGGER refuse_b2");
    EXPECT_EQ(Codes(), std::vector<std::string>{"old"});
    EXPECT_EQ(App(L"old", L"AppName"), CString(L"旧"));
}

TEST_F(AppCatalogueTest, TheLogoFetchTakesPlainNamesFromWebAddressesThenDeletesTheFile)
{
    // The fixture lends the build's skin folder by a link: logos go into a
    // folder of this test's own, never into the build's.
    if (std::filesystem::is_symlink(Path("images"))) std::filesystem::remove(Path("images"));
    std::filesystem::create_directories(Path("images/AppMarketIcon"));
    // These bytes differ from what the server would send, so an overwritten file would show.
    WriteFileBytes(Path("images/AppMarketIcon/have.png"), "mine");
    const std::string base = m_server.Url("/logo/");
    WriteAppInfo(Catalogue({{"c1", "G", "1", "c1_B.png", base + "c1_B.png", ""},
                            {"c2", "G", "1", "have.png", base + "have.png", ""},
                            {"c3", "G", "1", "../up.png", base + "up.png", ""},
                            {"c4", "G", "1", "sub/c4.png", base + "c4.png", ""},
                            {"c5", "G", "1", "c5.png", "file:///etc/hostname", ""},
                            {"c6", "G", "1", "", base + "c6.png", ""}}));
    // One of six: c1. The file of c2 is already there, the names of c3 and c4 contain a path, c5
    // has no web address and c6 has no logo name.
    EXPECT_EQ(vel::appmarket::DownloadAppLogos(Folder(), AppInfoPath()), 1);
    EXPECT_EQ(ReadFileBytes(Path("images/AppMarketIcon/c1_B.png")), "PNG:c1_B.png");
    EXPECT_EQ(ReadFileBytes(Path("images/AppMarketIcon/have.png")), "mine");
    EXPECT_FALSE(std::filesystem::exists(Path("images/up.png")));
    EXPECT_FALSE(std::filesystem::exists(Path("images/AppMarketIcon/sub")));
    EXPECT_FALSE(std::filesystem::exists(Path("images/AppMarketIcon/c5.png")));
    // The file of c1 arrived, so the single request was for it. The refused names were turned down
    // before a request, not after a download.
    EXPECT_EQ(m_server.Count("/logo/c1_B.png") + m_server.Count("/logo/up.png") + m_server.Count("/logo/c4.png") +
                  m_server.Count("/logo/have.png"),
              1);
    EXPECT_FALSE(std::filesystem::exists(Path("AppInfo.txt")));
}

TEST_F(AppCatalogueTest, TheLogoFetchLeavesAFileWithoutACatalogue)
{
    for (const char* text : {"000", "Error", "<html>"}) {
        SCOPED_TRACE(text);
        WriteAppInfo(text);
        EXPECT_EQ(vel::appmarket::DownloadAppLogos(Folder(), AppInfoPath()), 0);
        // The fetch deletes the file only after reading a catalogue from it; here its bytes must
        // be unchanged.
        EXPECT_EQ(ReadFileBytes(Path("AppInfo.txt")), text);
    }
}

} // namespace
} // namespace vel::testing
