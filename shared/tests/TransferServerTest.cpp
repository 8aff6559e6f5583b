// Transfer bills through the mobile service: the requests, the replies, and
// two shops passing a bill to each other through one stand-in server.
#include "TransferFixture.h"

#include "AESHelper.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MD5Checksum.h"
#include "StandInServer.h"
#include "VelServerUrlEx.h"

#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace vel::testing {
namespace {

StandInAnswer Reply(std::string body, int status = 200)
{
    StandInAnswer a;
    a.body = std::move(body);
    a.status = status;
    return a;
}

// Points the mobile service of the program folder at a stand-in.
void UseServer(int port)
{
    CString text;
    text.Format(L"%d", port);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", text);
    // Loaded after both values are written, so that the URLs of the next requests carry this host
    // and port.
    CVelServerUrlEx::LoadSettings();
}

// Asks for the changed bills, fetches and stores them the way the list does;
// returns how many were stored, -1 when the check failed.
int FetchAndApply(CProductBLL& bll, const wchar_t* user, const wchar_t* password, const wchar_t* shop)
{
    const CString reply = bll.CheckReqStoreUpdates(user, password, shop);
    Json::Value v;
    // An unreadable reply, or one whose contents is no array, gives -1. This keeps a failed check
    // apart from 0, which means that nothing had to be stored.
    if (!CJsonHelper::ParseJsonData(reply, v) || !v["contents"].isArray()) return -1;
    int stored = 0;
    for (const Json::Value& e : v["contents"]) {
        const CString key(e["fileKey"].asString().c_str()), status(e["fileStatus"].asString().c_str()),
            md5(e["md5key"].asString().c_str()), name(e["fileName"].asString().c_str());
        // A bill whose status is already the local one is not fetched. This also makes a repeated
        // call harmless.
        if (!bll.IsReqStoreStatusChanged(key, status)) continue;
        // The download must come first: it puts the file into RSUpdate, where SaveRSJsonData looks
        // for it by name. A bill that fails either step is not counted, and the loop goes on with
        // the next.
        if (bll.DownloadReqStoreFiles(user, password, name, md5) && bll.SaveRSJsonData(name, key, md5)) ++stored;
    }
    // CheckReqStoreUpdates sends this value back as searchTime, so the next check asks from the
    // server's own time and not from the local clock.
    CDBAdapter::GetInstance()->SaveSysSetting(L"LASTRSUPDATETIME", CString(v["searchTime"].asString().c_str()));
    return stored;
}

// Sets a status and uploads it in one transaction, as the windows do.
bool ChangeAndUpload(CProductBLL& bll, const wchar_t* key, int status, CString& message)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    db.BeginTransaction();
    CString text;
    text.Format(L"%d", status);
    // The status must be set before the upload, because the uploaded file is made from the stored
    // row. The first file made with status 1 also fixes the digest in that row.
    if (bll.SetReqStoreStatus(status, key) && bll.UploadReqStoreBill(message, key, L"boss", L"pw", text)) {
        db.CommitTransaction();
        return true;
    }
    // Takes back the status and whatever the upload wrote to the bill, so a refused bill looks as
    // it did before the call.
    db.RollbackTransaction();
    return false;
}

class TransferServerTest : public TransferTest {
protected:
    // The port is known only once the server exists, and UseServer writes into the program
    // folder's settings, so the base set-up and the server come before it.
    void SetUp() override
    {
        TransferTest::SetUp();
        server = std::make_unique<StandInServer>();
        server->SetTransferAccount("boss", "pw", {"总店", "分店"});
        UseServer(server->Port());
    }
    // The URL parts are static members and outlive the test. They are loaded again after the base
    // has cleaned up, or a later test would still address the port of the stopped server.
    void TearDown() override
    {
        server.reset();
        TransferTest::TearDown();
        CVelServerUrlEx::LoadSettings();
    }
    std::vector<std::pair<std::string, std::string>> Fields(const std::string& path)
    {
        return server->Last(path).fields;
    }

    std::unique_ptr<StandInServer> server;
};

TEST_F(TransferServerTest, AnUploadSendsTheBillsFileWithItsFieldsInOrder)
{
    AddProd(L"P1", L"甲", 10);
    ASSERT_TRUE(Store(Head(), {Line()}));
    CString message;
    ASSERT_TRUE(ChangeAndUpload(bll, L"K1", 1, message));
    EXPECT_EQ(message, L"");
    const CString md5 = Scalar(L"SELECT MD5 FROM T_ReqStore");
    ASSERT_EQ(md5.GetLength(), 32);
    // A vector of pairs and not a map, so the comparison also covers the order of the fields and
    // any field sent twice.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"userName", "boss"},  {"toShopName", "分店"}, {"uploadType", "dbd"}, {"userType", "local"},
        {"password", "pw"},    {"fileKey", "K1"},      {"fileSize", "200"},   {"shopName", "总店"},
        {"fileStatus", "1"},   {"fileMD5", md5.ToUtf8()}};
    EXPECT_EQ(Fields("/velhubMob/pcUpload"), expected);
    EXPECT_TRUE(server->Problems().empty());
    // Looks at what the server received: its digest must equal the one stored in the bill, which
    // proves that both were taken from the same file.
    const auto files = server->TransferFiles("boss");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].md5, md5.ToUtf8()) << "the digest is that of the very file sent";

    // A bill that never had status 1 sends no digest.
    ASSERT_TRUE(Store(Head({{L"FileKey", L"K2"}, {L"BillCode", L"DBD2026120002"}}), {Line()}));
    // Uploaded directly without SetReqStoreStatus, so K2 stays at status 0 and no digest is ever
    // stored for it.
    ASSERT_TRUE(bll.UploadReqStoreBill(message, L"K2", L"boss", L"pw", L"0"));
    EXPECT_EQ(server->Last("/velhubMob/pcUpload").Field("fileMD5"), "");
    EXPECT_EQ(server->Last("/velhubMob/pcUpload").Field("fileSize"), "200");
}

TEST_F(TransferServerTest, ARefusedUploadGivesItsMessageAndRollsTheStatusBack)
{
    AddProd(L"P1", L"甲", 10);
    ASSERT_TRUE(Store(Head(), {Line()}));
    // Three replies have a message of their own, and blanks and line ends around a code are
    // ignored, as " 001\r\n" shows. Code 002 and an HTTP error fail without any text, so a caller
    // cannot take an empty message for success.
    struct Case {
        StandInAnswer answer;
        const wchar_t* message;
    } cases[] = {
        {Reply("-3"), L"调拨单已被修改，请更新调拨单最新状态后再处理！"},
        {Reply(" 001\r\n"), L"云账号和密码不匹配，请联系管理员确认，或重新登录本地云账号！"},
        {Reply("003"), L"调拨单签收状态更新失败！"},
        {Reply("002"), L""},
        {Reply("", 500), L""},
    };
    for (const Case& c : cases) {
        server->SetAnswer("/velhubMob/pcUpload", c.answer);
        // The old text shows that a failed upload overwrites the message: for 002 and for status
        // 500 it must come back empty.
        CString message = L"old";
        EXPECT_FALSE(ChangeAndUpload(bll, L"K1", 1, message)) << c.answer.body;
        EXPECT_EQ(message, CString(c.message)) << c.answer.body;
        EXPECT_EQ(Scalar(L"SELECT Status FROM T_ReqStore"), L"0");
    }
    server->ClearAnswers();
    CString message;
    EXPECT_FALSE(bll.UploadReqStoreBill(message, L"K1", L"boss", L"wrong", L"1"));
    EXPECT_EQ(message, L"云账号和密码不匹配，请联系管理员确认，或重新登录本地云账号！");
    EXPECT_FALSE(bll.UploadReqStoreBill(message, L"NOBILL", L"boss", L"pw", L"1"));
    EXPECT_EQ(message, L"");
    // The bar separates the fields of a request, so this name would be read as a second password
    // field. The upload is refused.
    EXPECT_FALSE(bll.UploadReqStoreBill(message, L"K1", L"boss|password=x", L"pw", L"1")) << "a user name with a bar";
    EXPECT_TRUE(server->TransferFiles("boss").empty());
}

TEST_F(TransferServerTest, TheStatusCheckSendsTheLastUpdateTimeAndPassesOnlyUsableReplies)
{
    db().SaveSysSetting(L"LASTRSUPDATETIME", L"000000000007");
    const CString first = bll.CheckReqStoreUpdates(L"boss", L"pw", L"分店");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"userName", "boss"}, {"password", "pw"}, {"shopName", "分店"}, {"searchTime", "000000000007"},
        {"userType", "local"}};
    EXPECT_EQ(Fields("/velhubMob/intf_dbdCheckUpdate"), expected);
    EXPECT_TRUE(server->Problems().empty());
    // With no bill uploaded the server still answers with an object. An empty list is thus a
    // usable reply, unlike the empty string of a failed check.
    EXPECT_EQ(first, L"{\"contents\":[],\"searchTime\":\"000000000000\"}");
    // The codes 001 and 002 and a JSON object are passed on, trimmed of blanks. Other replies,
    // such as Error or a bare number, become an empty string, which the caller can treat as a
    // failure.
    const std::pair<std::string, const wchar_t*> cases[] = {
        {"001", L"001"}, {" 002 ", L"002"}, {"Error", L""}, {"123456789", L""}, {"", L""},
        {" {\"contents\":[]} ", L"{\"contents\":[]}"},
    };
    for (const auto& [body, result] : cases) {
        server->SetAnswer("/velhubMob/intf_dbdCheckUpdate", Reply(body));
        EXPECT_EQ(bll.CheckReqStoreUpdates(L"boss", L"pw", L"分店"), CString(result)) << body;
    }
}

TEST_F(TransferServerTest, TheShopListIsStoredOnlyWhenItNamesAShop)
{
    // Each name is followed by a bar, the last one too. The same text is returned and saved under
    // SHOPLIST.
    EXPECT_EQ(bll.RefreshShopList(L"boss"), L"总店|分店|");
    EXPECT_EQ(server->Last("/velhubMob/queryUserShops").Query("userName"), "boss");
    EXPECT_EQ(db().GetSysSetting(L"SHOPLIST", L""), L"总店|分店|");
    // Only the second reply names a shop. The replies after it have contents of the wrong kind, no
    // JSON or a bare code; each returns an empty string, and none may overwrite the saved 东区|.
    const std::pair<std::string, const wchar_t*> cases[] = {
        {"{\"contents\":[]}", L""},
        {"{\"contents\":[{\"shopName\":\"东区\"}]}", L"东区|"},
        {"{\"contents\":\"东区\"}", L""},
        {"not json at all", L""},
        {"000", L""},
    };
    for (const auto& [body, result] : cases) {
        server->SetAnswer("/velhubMob/queryUserShops", Reply(body));
        EXPECT_EQ(bll.RefreshShopList(L"boss"), CString(result)) << body;
    }
    EXPECT_EQ(db().GetSysSetting(L"SHOPLIST", L""), L"东区|") << "failures leave the last list";
}

TEST_F(TransferServerTest, ADownloadKeepsToRSUpdateAndToTheDigest)
{
    AddProd(L"P1", L"甲", 10);
    ASSERT_TRUE(Store(Head(), {Line()}));
    CString message;
    ASSERT_TRUE(ChangeAndUpload(bll, L"K1", 1, message));
    const StandInTransferFile f = server->TransferFiles("boss").at(0);
    const CString name(f.fileName.c_str()), md5(f.md5.c_str());
    ASSERT_TRUE(bll.DownloadReqStoreFiles(L"boss", L"pw", name, md5));
    EXPECT_EQ(ReadFileBytes(Path("RSUpdate/" + f.fileName)), f.data);
    // The file name must be the third field of the request, so the position is checked along with
    // the name.
    EXPECT_EQ(Fields("/velhubMob/dbdDownload").at(2), std::make_pair(std::string("downloadFileName"), f.fileName));
    EXPECT_TRUE(server->Problems().empty());
    ASSERT_TRUE(bll.DownloadReqStoreFiles(L"boss", L"pw", name, md5));
    EXPECT_EQ(server->Count("/velhubMob/dbdDownload"), 1) << "a file already there with its digest is not fetched";

    // The file on disk does not have this digest, so it is fetched a second time. The new copy
    // does not match either and is deleted, which leaves no file at all.
    EXPECT_FALSE(bll.DownloadReqStoreFiles(L"boss", L"pw", name, L"0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(std::filesystem::exists(Path("RSUpdate/" + f.fileName))) << "a wrong digest does not stay";
    EXPECT_FALSE(bll.DownloadReqStoreFiles(L"boss", L"pw", L"nosuch.json", md5));
    // Names with a slash, a backslash or no text are refused before a request is sent, so nothing
    // can be written outside RSUpdate.
    for (const wchar_t* bad : {L"../VelDB.db", L"..\\x.json", L"a/b.json", L""})
        EXPECT_FALSE(bll.DownloadReqStoreFiles(L"boss", L"pw", bad, md5)) << CString(bad).ToUtf8();
    // One request for the first fetch, one for the wrong digest and one for nosuch.json make 3;
    // the repeated fetch and the four bad names add none.
    EXPECT_EQ(server->Count("/velhubMob/dbdDownload"), 3);
}

TEST_F(TransferServerTest, TheOtherShopStockQueryIsAnsweredFromTheTestsTable)
{
    // The values of a row are shop, product, extra property, count and unit, in the order in which
    // they come back in the reply.
    server->SetOtherShopStock({{"分店", "甲", "红", "3", "个"}, {"总店", "甲", "", "9", "个"}, {"分店", "乙", "", "1", "件"}});
    auto ask = [](const wchar_t* password, const wchar_t* product) {
        CString plain;
        plain.Format(L"userName=boss|password=%s|shopName=总店|userType=local|queryType=0|productName=%s", password,
                     product);
        CString url;
        url.Format(L"%s:%s%s%s", CVelServerUrlEx::m_VELSERVER_URL_MOB_GET, CVelServerUrlEx::m_VELSERVER_MOB_PORT,
                   CVelServerUrlEx::m_VELSERVER_MOB_OTHERSTOCK, CAESHelper::EncryptParam(plain));
        return CHttpHelper::SendRequestByGet(url, 0).Trim();
    };
    // The asking shop 总店 is left out of the answer although it has 9 pieces of the same product;
    // only the row of 分店 returns.
    EXPECT_EQ(ask(L"pw", L"甲"),
              L"{\"contents\":[{\"shopName\":\"分店\",\"prodName\":\"甲\",\"extProp\":\"红\",\"prodCount\":\"3\","
              L"\"prodUnit\":\"个\"}]}");
    // A product that no other shop has gives 000, while a wrong password gives -1.
    EXPECT_EQ(ask(L"pw", L"丙"), L"000");
    EXPECT_EQ(ask(L"wrong", L"甲"), L"-1");
    EXPECT_TRUE(server->Problems().empty());
}

// ---- Two shops: this process is the head shop; a second run of this
// program plays the branch shop with its own folder and database.

const char* const kShopBFolder = "VEL_TRANSFER_SHOP_B";

TEST(TransferShopB, Step)
{
    const char* folder = std::getenv(kShopBFolder);
    // This test is part of the normal program and runs there too. Without the folder variable,
    // which only ShopB sets, it must do nothing. Step and port are set together with the folder,
    // so they are not checked separately.
    if (folder == nullptr) GTEST_SKIP() << "run by TransferServerTest.TwoShopsPassABillAndItsAnswer";
    const std::string step = std::getenv("VEL_TRANSFER_STEP");
    // The folder comes before the database and the settings, so that this process uses the branch
    // shop's files and not those of the head shop.
    vel::SetProgramFolder(CString(folder));
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->OpenDB(CString(folder) + L"/VelDB.db");
    // Runs in every step. The second step opens the database left by the first one, so the
    // received bill must still be in it.
    db->InitDBTables();
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"分店");
    UseServer(std::atoi(std::getenv("VEL_TRANSFER_PORT")));
    CProductBLL bll;
    if (step == "receive") {
        ASSERT_EQ(FetchAndApply(bll, L"boss", L"pw", L"分店"), 1);
    } else if (step == "answer") {
        CString message;
        // Each step is a new process that knows nothing of the earlier one, so the key is read
        // from the database, which holds just the one received bill.
        const CString key = db->ExecForScalarStr(L"SELECT FileKey FROM T_ReqStore");
        ASSERT_TRUE(ChangeAndUpload(bll, key, 2, message)) << message.ToUtf8();
    }
    db->CloseDB();
    CDBAdapter::DestroyInstance();
    vel::ResetProgramFolder();
    // Written last, because a failed ASSERT leaves the test before this point. The parent needs
    // the marker besides the exit code, as a skipped or filtered-out test also ends with 0.
    WriteFileBytes(std::string(folder) + "/" + step + ".done", "ok");
}

class TransferTwoShopTest : public TransferServerTest {
protected:
    // The branch shop gets a folder of its own for the whole test, so its steps share one database
    // that is separate from the head shop's.
    void SetUp() override
    {
        TransferServerTest::SetUp();
        shopB = MakeTempFolder("velshopb");
    }
    void TearDown() override
    {
        RemoveTree(shopB);
        TransferServerTest::TearDown();
    }
    // Runs one step of the branch shop in a process of its own.
    bool ShopB(const char* step)
    {
        char self[4096] = {};
        // readlink adds no end mark and returns the length, hence the one byte kept back and the
        // string built from self and n below. The path is needed to start this same program again.
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return false;
        // The shard variables are removed because a child that inherited them could leave out its
        // only test. GTEST_OUTPUT is removed so that the child does not write over the parent's
        // report. The output goes to a file in the branch folder.
        const std::string cmd = "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u GTEST_OUTPUT " + std::string(kShopBFolder) +
                                "='" + shopB + "' VEL_TRANSFER_STEP=" + step +
                                " VEL_TRANSFER_PORT=" + std::to_string(server->Port()) + " '" + std::string(self, n) +
                                "' --gtest_filter=TransferShopB.Step > '" + shopB + "/" + step + ".out' 2>&1";
        // Waits for the child to end, so its database is closed by the time the parent opens it.
        const int rc = std::system(cmd.c_str());
        EXPECT_EQ(rc, 0) << ReadFileBytes(shopB + "/" + step + ".out");
        return rc == 0 && std::filesystem::exists(shopB + "/" + step + ".done");
    }
    // The rows both shops must agree on.
    static std::string Rows(CppSQLite3DB& conn)
    {
        // Joins the head and its lines, in the order of their ID, into one text for comparison.
        // Type is left out because it differs by design: the same bill is 1 at the sending shop
        // and 2 at the receiving one.
        return CString(conn.execScalarStr(
                           L"SELECT (SELECT GROUP_CONCAT(FileKey||'|'||BillCode||'|'||SendShopName||'|'||RecShopName||'|'||"
                           L"SendDate||'|'||RecDate||'|'||SendProdCount||'|'||SendProdAmount||'|'||Status||'|'||DataType||"
                           L"'|'||RecRemark) FROM T_ReqStore)||'#'||(SELECT GROUP_CONCAT(ProdID||'|'||ProdItemID||'|'||ProdCode||"
                           L"'|'||ProdName||'|'||Price||'|'||SendProdCount||'|'||TypeFlag||'|'||Status||'|'||RecDate) FROM "
                           L"(SELECT * FROM T_ReqStoreItem ORDER BY ID))"))
            .ToUtf8();
    }
    std::string ShopBRows()
    {
        CppSQLite3DB conn;
        conn.open(CString(shopB.c_str()) + L"/VelDB.db");
        return Rows(conn);
    }

    std::string shopB;
};

TEST_F(TransferTwoShopTest, TwoShopsPassABillAndItsAnswer)
{
    AddProd(L"P1", L"甲", 10);
    AddItem(L"Y", L"ITEM01", 5);
    // Brings the product's own stock in line with the 5 pieces of its single item.
    Exec(L"UPDATE T_Prod SET CurStock=5 WHERE ProdID='Y'");
    // The empty BillCode makes Store draw a number, so the test also shows that a drawn number
    // reaches the other shop. One line is a plain product, the other an item of Y.
    ASSERT_TRUE(Store(Head({{L"BillCode", L""}}),
                      {Line({{L"SendProdCount", L"2"}}),
                       Line({{L"ProdID", L"Y"}, {L"ProdItemID", L"ITEM01"}, {L"ProdName", L"货品Y"}, {L"SKUVal", L"红"},
                             {L"SendProdCount", L"3"}, {L"TypeFlag", L"3"}})}));
    const CString code = Scalar(L"SELECT BillCode FROM T_ReqStore");

    // The head shop sends: status 1, the goods leave its stock once.
    db().BeginTransaction();
    CString message;
    ASSERT_TRUE(bll.SetReqStoreStatus(1, L"K1"));
    ASSERT_TRUE(bll.UploadReqStoreBill(message, L"K1", L"boss", L"pw", L"1"));
    ASSERT_TRUE(bll.TakeOutReqStoreStock(L"K1", code, L"分店"));
    db().CommitTransaction();
    // 10 less the 2 sent leaves 8, and the item keeps 5 - 3 = 2.
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 8);
    EXPECT_DOUBLE_EQ(ItemStock(L"ITEM01"), 2);
    EXPECT_EQ(Ledger(L"P1"), L"调拨出库:-2");

    // The branch shop receives it as a bill of another shop.
    ASSERT_TRUE(ShopB("receive"));
    {
        CppSQLite3DB conn;
        conn.open(CString(shopB.c_str()) + L"/VelDB.db");
        // At the receiving shop the bill has type 2, while the status arrives as it was sent.
        EXPECT_EQ(CString(conn.execScalarStr(L"SELECT Type||'|'||Status FROM T_ReqStore")), L"2|1");
    }
    EXPECT_EQ(ShopBRows(), Rows(db().m_db));

    // It signs and answers; the head shop fetches the answer.
    ASSERT_TRUE(ShopB("answer"));
    ASSERT_EQ(FetchAndApply(bll, L"boss", L"pw", L"总店"), 1);
    // Applying the answer changes the status but must keep type 1, since this shop is still the
    // sender.
    EXPECT_EQ(Scalar(L"SELECT Type||'|'||Status FROM T_ReqStore"), L"1|2");
    EXPECT_EQ(ShopBRows(), Rows(db().m_db));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReqStoreItem WHERE Status=2"), 2);
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 8) << "applying the answer moves no stock";
    // The answer's status is now the local one, so nothing is left to store, and the result is 0
    // and not -1.
    EXPECT_EQ(FetchAndApply(bll, L"boss", L"pw", L"总店"), 0) << "nothing changed since";
    EXPECT_TRUE(server->Problems().empty());

    // A digest that differs from the server's: the file is deleted, the bill stays.
    const StandInTransferFile last = server->TransferFiles("boss").back();
    // A status found neither in the server's file nor in the damaged copy: had either been stored,
    // the 4 could not still be there at the end.
    ASSERT_TRUE(bll.SetReqStoreStatus(4, L"K1"));
    std::string damaged = last.data;
    // Old and new text both have 12 characters, so the file keeps its size and stays valid JSON.
    // Only the digest can reveal the change.
    damaged.replace(damaged.find("\"Status\":\"2\""), 12, "\"Status\":\"5\"");
    WriteFileBytes(Path("RSUpdate/" + last.fileName), damaged);
    EXPECT_FALSE(bll.SaveRSJsonData(CString(last.fileName.c_str()), L"K1", CString(last.md5.c_str())));
    EXPECT_FALSE(std::filesystem::exists(Path("RSUpdate/" + last.fileName)));
    EXPECT_EQ(Scalar(L"SELECT Status FROM T_ReqStore"), L"4");
}

TEST_F(TransferServerTest, AWithdrawnBillComesBackToTheSendersStock)
{
    AddProd(L"P1", L"甲", 10);
    // 0x11 is 17, the same flag as in the line below. This product starts with no stock and must
    // end with none, although it is on the bill that is withdrawn.
    AddProd(L"SV", L"洗护", 0, 0x11);
    ASSERT_TRUE(Store(Head(), {Line({{L"SendProdCount", L"4"}}), Line({{L"ProdID", L"SV"}, {L"TypeFlag", L"17"}})}));
    db().BeginTransaction();
    CString message;
    ASSERT_TRUE(bll.SetReqStoreStatus(1, L"K1"));
    ASSERT_TRUE(bll.UploadReqStoreBill(message, L"K1", L"boss", L"pw", L"1"));
    ASSERT_TRUE(bll.TakeOutReqStoreStock(L"K1", L"DBD2026120001", L"分店"));
    db().CommitTransaction();
    // 10 less the 4 pieces sent.
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 6);

    // Withdrawing: a refused upload leaves bill and stock alone.
    auto withdraw = [&] {
        db().BeginTransaction();
        if (bll.SetReqStoreStatus(-1, L"K1") && bll.UploadReqStoreBill(message, L"K1", L"boss", L"pw", L"-1") &&
            bll.ReturnReqStoreStock(L"K1", L"DBD2026120001")) {
            db().CommitTransaction();
            return true;
        }
        db().RollbackTransaction();
        return false;
    };
    server->SetAnswer("/velhubMob/pcUpload", Reply("-3"));
    EXPECT_FALSE(withdraw());
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 6);
    // The failed try had already set -1 inside the transaction; the rollback brings back 1, so the
    // bill can be withdrawn again below.
    EXPECT_EQ(Scalar(L"SELECT Status FROM T_ReqStore"), L"1");
    server->ClearAnswers();
    ASSERT_TRUE(withdraw());
    // 6 + 4 gives the 10 from before the sending: the refused try has returned nothing, or there
    // would be 14.
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 10);
    EXPECT_DOUBLE_EQ(ProdStock(L"SV"), 0);
    // The last file on the server must carry -1, so the other shop learns of the withdrawal at its
    // next check.
    EXPECT_EQ(server->TransferFiles("boss").back().fileStatus, "-1");
    EXPECT_EQ(Scalar(L"SELECT Status FROM T_ReqStore"), L"-1");
}

} // namespace
} // namespace vel::testing
