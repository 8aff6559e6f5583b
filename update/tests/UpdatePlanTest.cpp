// The plan of an update reply: which names may be placed, in what order, and
// from which hosts they may be fetched; the journal reader's refusals.
#include "VelTest.h"

#include "UpdatePlan.h"

#include <json/json.h>

#include <string>
#include <vector>

namespace {

using vel::update::PlanUpdate;
using vel::update::UpdatePlan;

const CString kServer = L"http://127.0.0.1";

struct Named {
    std::string dir, name, base = "http://127.0.0.1:8080/files";
};

CString LooseManifest(const std::vector<Named>& files)
{
    std::string json = "{\"updateType\":\"2\",\"isEnforce\":\"1\",\"contents\":[";
    for (size_t i = 0; i < files.size(); ++i)
        json += std::string(i ? "," : "") + "{\"fileName\":" + Json::valueToQuotedString(files[i].name.c_str()) +
                ",\"fileVersion\":\"1\",\"fileDir\":" + Json::valueToQuotedString(files[i].dir.c_str()) +
                ",\"fileDownLoadUrl\":" + Json::valueToQuotedString(files[i].base.c_str()) +
                ",\"fileMD5\":\"0cc175b9c0f1b6a831c399e269772661\",\"softVersion\":\"8.0.0.1\"}";
    return CString(json + "]}");
}

std::vector<std::string> Targets(const UpdatePlan& plan)
{
    std::vector<std::string> out;
    for (const auto& f : plan.files) out.push_back(f.target);
    return out;
}

TEST(UpdatePlan, NamesThatMayBePlacedAndNamesThatRefuseTheWholeUpdate)
{
    struct Case {
        std::vector<Named> files;
        const wchar_t* refusal; // start of the log line, null when planned
    } cases[] = {
        {{{"", "libVelBase.so"}, {"Plugin\\Vel.Sale", "VelCustomer.so"}, {"Report", "新模板.grf"}}, nullptr},
        {{{"ImportTemplate", "货品资料导入模板.xls"}, {"images\\velupdate", "header.png"}}, nullptr},
        {{{"", "VelClient.exe"}, {"", "Vel.dll"}}, nullptr},
        // What the program writes, in any case and under any spelling of the place.
        {{{"", "libVelBase.so"}, {"", "VelDB.db"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"", "veldb.DB"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{".", "VelDB.db-wal"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"", "PrintDB.db"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"", "VelClient.ini"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"Plugin\\Vel.Sale", "sale.INI"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"", "log20261217.txt"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"", "logup1.txt"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"update", "m1.JSON"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"", "update"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"userPicFolder", "P1.jpg"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"CSDataUp", "a.dat"}, {"CSDataDown", "b.dat"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"MobData\\x", "m.txt"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"", "CloudRec"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"./update/", "x.so"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        {{{"", "libVelBase.so.velupdate-new"}}, L"升级文件是程序自己写的文件，拒绝升级:"},
        // One file named twice, however it is spelt.
        {{{"", "VelClient"}, {"", "VelClient.exe"}}, L"升级文件重复，拒绝升级:"},
        {{{"", "libVel.so"}, {"", "Vel.dll"}}, L"升级文件重复，拒绝升级:"},
        {{{"Plugin\\A", "a.so"}, {"plugin/a", "A.so"}}, L"升级文件重复，拒绝升级:"},
        // Outside the folder, or a name that would break the journal's line.
        {{{"a\\..\\..", "x.so"}}, L"升级文件路径超出程序目录，拒绝升级:"},
        {{{"", "/etc/passwd"}}, L"升级文件路径超出程序目录，拒绝升级:"},
        {{{"", "a\nb.so"}}, L"升级文件路径超出程序目录，拒绝升级:"},
        {{{"Plugin", ""}}, L"升级文件路径超出程序目录，拒绝升级:"},
    };
    for (const Case& c : cases) {
        const CString manifest = LooseManifest(c.files);
        SCOPED_TRACE(manifest.ToUtf8());
        for (const bool fetching : {true, false}) {
            const UpdatePlan plan = PlanUpdate(manifest, fetching ? std::optional<CString>(kServer) : std::nullopt);
            if (!c.refusal) {
                EXPECT_EQ(L"", plan.refusal);
                EXPECT_EQ(UpdatePlan::Kind::LooseFiles, plan.kind);
                EXPECT_EQ(c.files.size(), plan.files.size());
            } else {
                EXPECT_EQ(0, plan.refusal.Find(c.refusal)) << plan.refusal.ToUtf8();
                EXPECT_TRUE(plan.files.empty());
            }
        }
    }
}

TEST(UpdatePlan, ProgramsArePlacedLastAndTemplatesOnlyWhereMissing)
{
    const UpdatePlan plan = PlanUpdate(LooseManifest({{"", "VelClient.exe"},
                                                      {"", "libVelBase.so"},
                                                      {"", "VelUpdate"},
                                                      {"Report", "EMS.grf"},
                                                      {"Plugin\\Vel.Sale", "VelCustomer.so"},
                                                      {"", "VelRptDesign.exe"},
                                                      {"", "Vel.dll"}}),
                                       kServer);
    ASSERT_EQ(L"", plan.refusal);
    EXPECT_EQ((std::vector<std::string>{"libVelBase.so", "Report/EMS.grf", "Plugin/Vel.Sale/VelCustomer.so", "Vel.so",
                                        "VelRptDesign", "VelUpdate", "VelClient"}),
              Targets(plan));
    for (const auto& f : plan.files) EXPECT_EQ(f.target == "Report/EMS.grf", f.onlyIfMissing) << f.target;
    EXPECT_EQ(L"Plugin\\Vel.Sale\\VelCustomer.so", plan.files[2].relative);
    EXPECT_EQ(L"http://127.0.0.1:8080/files/Plugin/Vel.Sale/VelCustomer.so", plan.files[2].url);
}

TEST(UpdatePlan, FilesAreFetchedOnlyFromTheUpdateServer)
{
    struct Case {
        const char* base;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080/files", true},
        {"https://127.0.0.1/files", true},
        {"HTTP://127.0.0.1:9/files", true},
        {"http://localhost:8080/files", false},
        {"http://elsewhere.example/files", false},
        {"http://127.0.0.1@elsewhere.example/files", false},
        {"http://127.0.0.1.elsewhere.example/files", false},
        {"ftp://127.0.0.1/files", false},
        {"file:///etc", false},
        {"127.0.0.1/files", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const CString loose = LooseManifest({{"", "libVelBase.so", c.base}});
        const UpdatePlan fetched = PlanUpdate(loose, kServer);
        EXPECT_EQ(c.allowed, fetched.refusal.IsEmpty()) << fetched.refusal.ToUtf8();
        if (!c.allowed) EXPECT_EQ(0, fetched.refusal.Find(L"升级地址不在升级服务器上，拒绝升级:"));
        EXPECT_EQ(L"", PlanUpdate(loose, std::nullopt).refusal) << "a kept manifest fetches nothing";

        const std::string installer = std::string("{\"updateType\":1,\"softVersion\":\"9\",\"downloadUrl\":") +
                                      Json::valueToQuotedString((std::string(c.base) + "/setup.run?key=secret").c_str()) +
                                      ",\"softMD5\":\"x\"}";
        const UpdatePlan whole = PlanUpdate(CString(installer), kServer);
        EXPECT_EQ(c.allowed, whole.refusal.IsEmpty()) << whole.refusal.ToUtf8();
        EXPECT_EQ(-1, whole.refusal.Find(L"secret")) << "logged without its query";
    }
}

TEST(UpdatePlan, TheReplyIsLoggedWithoutQueries)
{
    const CString reply = L"{\"updateType\":1,\"downloadUrl\":\"http://h/setup.run?param=userName=a|password=p\","
                          L"\"remark\":\"新版\"}";
    const CString line = vel::update::ReplyForLog(reply);
    EXPECT_EQ(-1, line.Find(L"password")) << line.ToUtf8();
    EXPECT_NE(-1, line.Find(L"http://h/setup.run")) << line.ToUtf8();
    EXPECT_NE(-1, line.Find(L"新版")) << line.ToUtf8();
    EXPECT_EQ(-1, vel::update::ReplyForLog(L"<html>?param=password</html>").Find(L"password"));
}

TEST(ApplyJournalReading, OnlyPlacesInsideTheFolderAreUndone)
{
    const std::string folder = "/home/shop/Brenmora";
    struct Case {
        std::string line;
        bool read;
    } cases[] = {
        {"0\t1\t/home/shop/Brenmora/libVelBase.so", true},
        {"12\t0\t/home/shop/Brenmora/Plugin/Vel.New/libnew.so", true},
        {"1\t1\t/home/shop/Brenmora/../.bashrc", false},
        {"1\t1\t/home/shop/BrenmoraOther/x", false},
        {"1\t1\t/etc/passwd", false},
        {"1\t1\t/home/shop/Brenmora", false},
        {"1\t1\t/home/shop/Brenmora/./x", false},
        {"1\t1\t/home/shop/Brenmora/VelDB.db", false},
        {"1\t1\t/home/shop/Brenmora/update/.replaced/journal", false},
        {"../x\t1\t/home/shop/Brenmora/a", false},
        {"1\t2\t/home/shop/Brenmora/a", false},
        {"1 1 /home/shop/Brenmora/a", false},
        {"", false},
    };
    std::string text;
    for (const Case& c : cases) text += c.line + "\n";
    const vel::update::Journal journal = vel::update::ReadJournal(text, folder);
    std::vector<std::string> read, refused;
    for (const Case& c : cases) (c.read ? read : refused).push_back(c.line);
    std::vector<std::string> got;
    for (const auto& e : journal.entries) got.push_back(e.number + "\t" + (e.hadOld ? "1" : "0") + "\t" + e.target);
    EXPECT_EQ(read, got);
    EXPECT_EQ(refused, journal.refused);
}

} // namespace
