// The mobile-report database against the stand-in service: its tables, the
// copy rules over a seeded shop, the versions, the card stamps once the base
// was accepted, and the changes saved while a base is built.
#include "DiskErrorWalk.h"
#include "HttpHelper.h"
#include "MobReportFiles.h"
#include "MobReportFixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <thread>

namespace vel::testing {
namespace {

// Builds the report database from a shop's data, uploads it and checks the result from three
// sides: the built file (Mob), the shop's own database (Shop) and the service's answer about the
// base named in the ini (Check). A run has two halves that share the job record and the global
// percentage: CopyAllData2MobDB writes the file and names the base, then SendUpdateFiles uploads
// it. Checks on the built file must come between the two, because an accepted upload deletes it.
// SeedShop fills the shop first where rows matter, and a table hook lets a test act in the middle
// of a build.
class MobReportBaseTest : public MobReportTest {
protected:
    void SetUp() override
    {
        // The base class comes first, since it sets up the shop that these values are written
        // into. One decimal for prices and none for counts are what the rounding cases rely on:
        // 12.34 becomes 12.3 and a stock of 12.7 becomes 13. DBVer starts at 40 so that the later
        // check for 1 shows that a build restarts the numbering rather than finding a 1 already
        // there.
        MobReportTest::SetUp();
        SetValue(L"_PRICEDOT", L"1");
        SetValue(L"_COUNTDOT", L"0");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"DBVer", L"40");
    }
    void TearDown() override
    {
        // The hook is cleared before the rest is torn down, because the function a test installs
        // holds references to that test's local variables and must not be called once they are
        // gone.
        vel::mob::SetBuildTableHook({});
        MobReportTest::TearDown();
    }
    void SeedShop()
    {
        // The rows come in pairs, so that a rule shows both what it takes and what it drops: sales
        // and purchases with IsSystem 0 beside 1, products with Status 1 beside 0, receipts of
        // several bill types. P2 is switched off and yet appears in a sale line, and SK1 is paid
        // into two accounts. Several amounts have more decimals than the copy keeps. Changing a
        // value here changes the expected results in the tests that call this.
        Seed({
            L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SKUID,SalePrice,InPrice,CurStock,HightStock,Status) VALUES "
            L"('P1','A001','衬衫','K1',99,50,3,50,'1'),('P2','A002','旧袜','',5,1,1,0,'0'),"
            L"('P3','  B7 ','帽子','',12.34,8.06,12.7,9.6,'1')",
            L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,SalePrice,HightStock,Status) VALUES "
            L"('P1','I1','A001-1','{\"颜色\":\"红\",\"尺码\":\"XL\"}',99.456,50,'1')",
            L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('UX','箱')",
            L"INSERT INTO T_Customer(ID,CustType,CustCode,CustName,SearchCode,Sex,QQ,Fax,BalanceAmount,BirthDay,"
            L"CustPhotoName) VALUES (11,1,'C1','张三','ZS',1,'fax1','not this',7.5,'1990-01-02','c1.jpg'),"
            L"(12,1,'C2','O''Brien','OB',2,'','',0,'',''),(13,2,'S1','王五','WW',0,'','',0,'','')",
            L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanySaleType,DiscountRate) VALUES (1,'C1',2,0.9)",
            L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,BillAmount,GetAmount,RecBillGetAmount,"
            L"IsSystem,DiscountRate) VALUES (5,'XS1','2026-12-01','C1','张三',12.5,10,2.5,0,0.95),"
            L"(6,'XS0','2026-12-01','C1','张三',1,1,0,1,1)",
            L"INSERT INTO T_SaleList(ID,SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
            L"SaleShowUnitCode,SaleShowCount,SaleShowPrice,SaleAmount,SaleDiscountRate,IsSystem) VALUES "
            L"(1,5,'XS1','C1','张三','P1','I1','衬衫','UX',2,3.333,5.7,0.1234567,0),"
            L"(2,5,'XS1','C1','张三','P2','','旧袜','',1,5,5,1,0),(3,6,'XS0','C1','张三','P2','','旧袜','',1,1,1,1,1)",
            L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillCode,BillType,BillAmount,BillID,CompanyCode,CompanyName) VALUES "
            L"(8,'SK1','XS1',1,12.5,5,'C1','张三'),(9,'SK2','',3,20,0,'C1','张三'),(10,'SK3','',7,1,0,'',''),"
            L"(11,'SK4','',15,1,0,'',''),(12,'SK5','',2,30,0,'S1','王五')",
            L"INSERT INTO T_Receipts(RecCode,BillCode,BillType,BillID,AccountID,RecAmount,ProjectID) VALUES "
            L"('SK1','XS1',1,5,1,10,NULL),('SK1','XS1',1,5,2,2.5,NULL),('SK2','',3,0,1,20,3),('SK3','',7,0,1,1,NULL),"
            L"('SK4','',15,0,1,1,NULL),('SK5','',2,0,1,30,19)",
            L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode,GetAmount,PayBillGetAmount,IsSystem) VALUES "
            L"(3,'JH1','S1',100,0.556,0),(4,'JH0','S1',1,1,1)",
            L"INSERT INTO T_PurchaseList(ID,PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdName,ProdShowCount,"
            L"ProdShowPrice,ProdAmount,BillDate,IsSystem) VALUES "
            L"(11,3,'JH1','S1','P1','I1','衬衫',2,4,8,'2026-12-01',0),(12,4,'JH0','S1','P3','','帽子',1,1,1,'2026-12-01',1)",
            L"INSERT INTO T_VipCard(ID,CardID,CustCode,CustName,CardNo,CardType,ShopName,DiscountRate,LeaveAmount,"
            L"UpdateDate) VALUES (1,'K1','C1','张三','V001',1,'总店',0.876,100.006,'2026-11-01 08:00:00'),"
            L"(2,'K2','C2','O''Brien','V002',2,'总店',1,0,'2026-11-02 08:00:00')",
            L"INSERT INTO T_VipCardOptList(ID,OptID,CardID,CardNo,ShopName,OptType,GetAmount,UpdateDate) VALUES "
            L"(1,'O1','K1','V001','总店',3,9.999,'2026-11-01 08:00:00')",
        });
    }
    // The first column of the first row of a query on MobDB.db, as text
    // ("<none>" without a row).
    std::string Mob(const std::string& sql)
    {
        sqlite3* db = nullptr;
        std::string out = "<none>";
        // Opened read-only and without the create flag, so asking for a database that was never
        // built or is already deleted leaves no empty file behind to confuse a later existence
        // check.
        if (sqlite3_open_v2(Path("MobData/MobDB.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) out = "<error>";
            else if (sqlite3_step(s) == SQLITE_ROW)
                out = sqlite3_column_text(s, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "<null>";
            // Finalizing a null statement does nothing, so this also holds after a failed prepare.
            sqlite3_finalize(s);
        }
        // The close stands outside the success branch because SQLite normally hands back a handle
        // even when opening fails, and that handle has to be released as well.
        sqlite3_close(db);
        return out;
    }
    // Converted to UTF-8 so that values from the shop can be compared directly with those Mob
    // reads from the built file.
    std::string Shop(const wchar_t* sql) { return Scalar(sql).ToUtf8(); }
    // The base name is read from the ini at the moment of the call, so after a build this asks
    // about the new base. The tests expect 1 when the service holds that base and 0 when it does
    // not.
    int Check() { return CHttpHelper::CheckMobSerDBVer(L"boss", L"总店", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"")); }

};

TEST_F(MobReportBaseTest, AShopWithoutBillsGivesTheTenTablesTheSeedRowsAndTheVersions)
{
    ASSERT_EQ(CVelDataCommon::CopyAllData2MobDB(&job), 1);
    // Building accounts for the first 30 percent; the upload takes the figure on to 100.
    EXPECT_EQ(g_nMobStagePercent.load(), 30);
    // The column lists are compared as whole strings, so the order of the columns counts as well
    // as their names. A column added, renamed or moved in the build has to be changed here too.
    const std::pair<const char*, const char*> tables[] = {
        {"T_Mob_Sale", "SaleID,BillCode,BillDate,BillType,CompanyCode,CompanyName,BillAmount,DiscountAmount,DiscountRate,"
                       "GetAmount,UserID,UserName,CreateDate,Remark"},
        {"T_Mob_SaleItem", "SaleItemID,SaleID,ProdID,ProdItemID,BillCode,BillDate,CompanyCode,CompanyName,ProdCode,"
                           "ProdName,ProdExtProp,ProdTypeFlag,UnitName,Price,Num,Amount,DiscountAmount,SaleDiscountRate,"
                           "DiscountRate,Remark"},
        {"T_Mob_Pur", "PurID,BillCode,BillDate,CompanyCode,CompanyName,BillAmount,DiscountAmount,PayAmount,UserID,"
                      "UserName,CreateDate,Remark"},
        {"T_Mob_PurItem", "PurItemID,PurID,ProdID,ProdItemID,BillCode,BillDate,CompanyCode,CompanyName,ProdCode,ProdName,"
                          "ProdExtProp,ProdTypeFlag,UnitName,Price,Num,Amount,DiscountAmount,Remark"},
        {"T_Mob_Prod", "ProdID,ProdItemID,ProdCode,ProdName,ProdExtProp,ProdTypeName,TypeFlag,UnitName,InPrice,OutPrice,"
                       "WholeSalePrice,CurStock,LowStock,HighStock,Remark"},
        {"T_Mob_Cust", "CustID,CustType,CustCode,CustName,SearchCode,Addr,Tel,Email,Fax,PostCode,InitAmount,CurAmount,"
                       "InitBalAmount,CurBalAmount,Birthday,Sex,Remark,CreateDate,CustPic"},
        {"T_Mob_RecPay", "RecPayID,RecPayCode,BillCode,BillType,AccID,AccName,ProjectID,ProjectName,CompanyCode,"
                         "CompanyName,BillAmount,RecAmount,OweAmount,RecDate,UserName,Remark"},
        {"T_Mob_SysSetting", "SetType,SetVal"},
        {"T_Mob_VipCard", "CardID,CustCode,CustName,CardNo,CardType,CardName,DiscountRate,InitPassWord,PassWord,ShopName,"
                          "AddAmount,FreeAmount,UsedAmount,LeaveAmount,StartDate,EndDate,Remark,UserID,UserName,Status,"
                          "CreateDate,UpdateDate"},
        {"T_Mob_VipCardOptList", "OptID,CustCode,CustName,CardID,CardNo,CardType,OptType,OptDate,ShopName,AddAmount,"
                                 "FreeAmount,StartDate,EndDate,BillAmount,Discount,GetAmount,UserID,UserName,Remark,"
                                 "IsDelete,IsTongji,CreateDate,UpdateDate"},
    };
    // Counting the tables catches one too many, which the loop below would not notice, as it looks
    // up just the names it knows.
    EXPECT_EQ(Mob("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"), "10");
    for (const auto& [table, columns] : tables) {
        // The inner query sorts by cid, the column's position in the table, before the names are
        // joined. A missing table has no columns, so the result is "<null>" and the comparison
        // fails.
        EXPECT_EQ(Mob(std::string("SELECT group_concat(name) FROM (SELECT name FROM pragma_table_info('") + table +
                      "') ORDER BY cid)"),
                  columns);
        // The shop's seed customers and products are there; bills are not.
        if (std::string(table) != "T_Mob_SysSetting" && std::string(table) != "T_Mob_Cust" &&
            std::string(table) != "T_Mob_Prod")
            EXPECT_EQ(Mob(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    }
    // One name must stand in three places after a build: the ini, the settings table inside the
    // file and the job record. The service is later asked about the ini's name, so a difference
    // between them would make it look up a base other than the one built.
    const std::string base = CString(Ini(L"BaseDBVer").c_str()).ToUtf8();
    EXPECT_EQ(base.size(), 32u);
    EXPECT_EQ(Mob("SELECT SetVal FROM T_Mob_SysSetting WHERE SetType='BaseDBVer'"), base);
    EXPECT_EQ(Mob("SELECT SetVal FROM T_Mob_SysSetting WHERE SetType='DBVer'"), "1");
    EXPECT_EQ(Mob("SELECT COUNT(*) FROM T_Mob_SysSetting"), "2");
    EXPECT_EQ(job.m_strBaseDBVer.ToUtf8(), base);
    EXPECT_EQ(job.m_strDBVer, CString(L"1"));
    EXPECT_EQ(Ini(L"DBVer"), L"1");
    // The base itself takes version 1, so the first change after it is numbered 2.
    EXPECT_EQ(CVelDataCommon::GetNextMobDBVer(), CString(L"2"));
}

TEST_F(MobReportBaseTest, TheCopyRulesOverASeededShop)
{
    SeedShop();
    ASSERT_EQ(CVelDataCommon::CopyAllData2MobDB(&job), 1);
    // The build picks this time itself, so the test reads it from one card and then requires the
    // other card and the card operation to carry the same one.
    const std::string stamp = Mob("SELECT UpdateDate FROM T_Mob_VipCard WHERE CardID='K1'");
    struct Case {
        const char* sql;
        std::string expected;
    };
    // Worked values behind the less obvious lines: the sale's GetAmount is 10 + 2.5 = 12.5, and
    // the purchase's PayAmount is 100 + 0.556, rounded to 100.56. The sale line's Amount is 2 x
    // 3.333 = 6.666, rounded to 6.67; multiplying the already rounded price 3.33 would give 6.66.
    // Its DiscountAmount 5.7 is the seeded SaleAmount, and its DiscountRate 0.95 and BillDate come
    // from the sale, as the line was seeded without them. Fax is filled from the QQ column, and a
    // Sex of 0 comes out the same as 2.
    const Case cases[] = {
        {"SELECT Fax FROM T_Mob_Cust WHERE CustCode='C1'", "fax1"},
        {"SELECT group_concat(CustCode||':'||Sex) FROM (SELECT * FROM T_Mob_Cust WHERE CustID>10 ORDER BY CustID)", "C1:男,C2:女,S1:女"},
        {"SELECT CustName FROM T_Mob_Cust WHERE CustID=12", "O'Brien"},
        {"SELECT CurBalAmount||'|'||Birthday||'|'||CustPic||'|'||CustType FROM T_Mob_Cust WHERE CustID=11",
         "7.5|1990-01-02|c1.jpg|1"},
        {"SELECT GetAmount FROM T_Mob_Sale WHERE BillCode='XS1'", "12.5"},
        {"SELECT BillType||'|'||DiscountRate FROM T_Mob_Sale WHERE BillCode='XS1'", "2|0.95"},
        {"SELECT COUNT(*) FROM T_Mob_Sale", "1"},
        {"SELECT PayAmount FROM T_Mob_Pur WHERE BillCode='JH1'", "100.56"},
        {"SELECT COUNT(*) FROM T_Mob_Pur", "1"},
        {"SELECT group_concat(RecPayCode||':'||RecAmount) FROM (SELECT * FROM T_Mob_RecPay ORDER BY RecAmount)",
         "SK1:2.5,SK1:10"},
        {"SELECT group_concat(ProdID||ProdItemID) FROM (SELECT * FROM T_Mob_Prod ORDER BY ProdID)", "P1I1,P3"},
        {"SELECT ProdCode||'|'||InPrice||'|'||OutPrice||'|'||CurStock||'|'||HighStock FROM T_Mob_Prod WHERE ProdID='P3'",
         "B7|8.1|12.3|13|10"},
        {"SELECT OutPrice FROM T_Mob_Prod WHERE ProdID='P1'", "99.5"},
        {"SELECT ProdExtProp FROM T_Mob_Prod WHERE ProdID='P1'", "红;XL"},
        {"SELECT COUNT(*) FROM T_Mob_SaleItem", "2"},
        {"SELECT ProdExtProp||'|'||UnitName||'|'||Price||'|'||Amount||'|'||DiscountAmount||'|'||SaleDiscountRate||'|'||"
         "DiscountRate||'|'||SaleID||'|'||BillDate FROM T_Mob_SaleItem WHERE SaleItemID=1",
         "红;XL|箱|3.33|6.67|5.7|0.123457|0.95|5|2026-12-01"},
        {"SELECT ProdCode FROM T_Mob_SaleItem WHERE SaleItemID=2", "A002"},
        {"SELECT PurID||'|'||ProdExtProp||'|'||Amount||'|'||DiscountAmount FROM T_Mob_PurItem", "3|红;XL|8|8"},
        {"SELECT COUNT(*) FROM T_Mob_PurItem", "1"},
        {"SELECT DiscountRate||'|'||LeaveAmount||'|'||CardType FROM T_Mob_VipCard WHERE CardID='K1'", "0.88|100.01|1"},
        {"SELECT UpdateDate FROM T_Mob_VipCard WHERE CardID='K2'", stamp},
        {"SELECT GetAmount||'|'||UpdateDate FROM T_Mob_VipCardOptList", "10|" + stamp},
    };
    // The query is added to the failure text, as the loop gives every case the same source line.
    for (const Case& c : cases) EXPECT_EQ(Mob(c.sql), c.expected) << c.sql;
    // Nineteen characters is the length of a full date and time such as "2026-11-01 08:00:00". The
    // next check makes sure that the stamp is not simply the card's old date copied over.
    EXPECT_EQ(stamp.size(), 19u);
    EXPECT_NE(stamp, "2026-11-01 08:00:00");
    // Not stamped in the shop before the base was accepted.
    EXPECT_EQ(Shop(L"SELECT group_concat(UpdateDate) FROM T_VipCard"), "2026-11-01 08:00:00,2026-11-02 08:00:00");
}

TEST_F(MobReportBaseTest, AnAcceptedBaseStampsTheCardsUnchangedSinceAndIsKnownToTheService)
{
    SeedShop();
    ASSERT_EQ(CVelDataCommon::CopyAllData2MobDB(&job), 1);
    const std::string stamp = Mob("SELECT UpdateDate FROM T_Mob_VipCard WHERE CardID='K1'");
    // Measured now because the file is gone after an accepted upload, while the size the service
    // received has to be compared with it.
    const auto dbSize = std::filesystem::file_size(Path("MobData/MobDB.db"));
    // Building alone does not make the base known; the answer turns to 1 after the upload.
    EXPECT_EQ(Check(), 0);
    // A card saved between the build and the upload keeps its own state.
    Exec(L"UPDATE T_VipCard SET LeaveAmount=50, UpdateDate='' WHERE CardID='K2'");
    ASSERT_EQ(CVelDataCommon::SendUpdateFiles(&job), 1);
    EXPECT_EQ(g_nMobStagePercent.load(), 100);
    EXPECT_EQ(job.GetProgress(), 100);
    const auto bases = server->MobBases();
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(bases[0].baseVersion, CString(Ini(L"BaseDBVer").c_str()).ToUtf8());
    EXPECT_EQ(bases[0].curVersion, "1");
    EXPECT_EQ(bases[0].fileSize, std::to_string(dbSize));
    EXPECT_EQ(bases[0].shop, "总店");
    // The text after << is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(server->Problems().empty()) << server->Problems().front();
    EXPECT_EQ(Check(), 1);
    // K1 has the build's stamp and K2 still has the empty date from the save above, so the joined
    // text is the stamp, a comma and nothing after it. Stamping K2 as well would mark its new
    // balance of 50 as if the base contained it.
    EXPECT_EQ(Shop(L"SELECT group_concat(UpdateDate) FROM (SELECT * FROM T_VipCard ORDER BY ID)"), stamp + ",");
    EXPECT_EQ(Shop(L"SELECT UpdateDate FROM T_VipCardOptList"), stamp);
    // Both the database and its packed form go once the service has accepted them.
    EXPECT_FALSE(std::filesystem::exists(Path("MobData/MobDB.db")));
    EXPECT_FALSE(std::filesystem::exists(Path("MobData/MobDB.zip")));
    EXPECT_EQ(Ini(L"MOBDATALASTUPDATE").size(), 19u);
}

TEST_F(MobReportBaseTest, AFailedUploadLeavesTheCardsAndABaseTheServiceDoesNotHold)
{
    SeedShop();
    ASSERT_EQ(CVelDataCommon::CopyAllData2MobDB(&job), 1);
    server->SetMobRefuse(true);
    EXPECT_EQ(CVelDataCommon::SendUpdateFiles(&job), 0);
    // The figure stays where the build left it, so a refused upload does not show as finished.
    EXPECT_EQ(g_nMobStagePercent.load(), 30);
    // The failed run has already put a new base name into the ini, but the service does not hold a
    // base of that name. This answer is what tells a caller that another build is needed.
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(Shop(L"SELECT group_concat(UpdateDate) FROM T_VipCard"), "2026-11-01 08:00:00,2026-11-02 08:00:00");
    // The next run builds and sends again.
    server->SetMobRefuse(false);
    ASSERT_EQ(CVelDataCommon::CopyAllData2MobDB(&job), 1);
    ASSERT_EQ(CVelDataCommon::SendUpdateFiles(&job), 1);
    EXPECT_EQ(Check(), 1);
    // Both seeded cards were dated November 2026, so a count of zero means that the second,
    // accepted run stamped the two of them.
    EXPECT_EQ(Shop(L"SELECT COUNT(*) FROM T_VipCard WHERE UpdateDate LIKE '2026-11%'"), "0");
}

TEST_F(MobReportBaseTest, ChangesSavedDuringABuildAreNotInItAndGoUpAfterIt)
{
    SeedShop();
    // A change file of before the build and an archive waiting: both are in
    // the snapshot and go with the build.
    ASSERT_EQ(CVelDataCommon::MakeMobCustFile(L"C1", 0), 1);
    std::filesystem::create_directories(Path("MobData/SendJsonZip"));
    WriteFileBytes(Path("MobData/SendJsonZip/0123.zip"), "PK old");
    std::vector<int> stages;
    std::vector<std::string> tables;
    // The hook is called with the table's name while the build is going on; recording the
    // percentage at each call gives the sequence checked below.
    vel::mob::SetBuildTableHook([&](const char* table) {
        stages.push_back(g_nMobStagePercent.load());
        tables.push_back(table);
        // The save happens at one table only, so the customer and the sale are inserted a single
        // time.
        if (std::string(table) != "T_Mob_Cust") return;
        // The cashier saves meanwhile, from another thread, on the shop's connection.
        std::thread cashier([&] {
            Exec(L"INSERT INTO T_Customer(ID,CustType,CustCode,CustName,SearchCode,Sex) VALUES (19,1,'C9','新客','XK',1)");
            Exec(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,GetAmount,IsSystem) VALUES "
                 L"(9,'XS9','2026-12-02','C9',1,0)");
            EXPECT_EQ(CVelDataCommon::MakeMobCustFile(L"C9", 0), 1);
        });
        // The build stands still in the hook until the save is done. If a build kept the shop's
        // connection locked, the cashier would wait for the build and the build for the cashier,
        // and the test would hang here.
        cashier.join();
    });
    ASSERT_EQ(CVelDataCommon::CopyAllData2MobDB(&job), 1);
    // Nine calls for ten tables. The percentage never goes back, and the last call already sees
    // the 30 at which a build ends.
    EXPECT_EQ(stages, (std::vector<int>{5, 5, 10, 15, 20, 20, 25, 25, 30}));
    EXPECT_EQ(tables.size(), 9u);
    // Neither the new customer nor the new sale may be in the base, whichever of the two tables
    // was still to be copied when they were saved. A base holding one without the other would mix
    // two states of the shop.
    EXPECT_EQ(Mob("SELECT COUNT(*) FROM T_Mob_Cust WHERE CustCode='C9'"), "0");
    EXPECT_EQ(Mob("SELECT COUNT(*) FROM T_Mob_Sale WHERE BillCode='XS9'"), "0");
    EXPECT_EQ(Mob("SELECT COUNT(*) FROM T_Mob_Cust WHERE CustCode='C1'"), "1");
    ASSERT_EQ(CVelDataCommon::SendUpdateFiles(&job), 1);
    // The change saved during the build stays, numbered first after the base.
    EXPECT_EQ(Files("MobData"), (std::vector<std::string>{"CUST_C9.json", "SendJsonZip"}));
    EXPECT_FALSE(std::filesystem::exists(Path("MobData/MobDB.db")));
    // The base is version 1, so this change has to carry 2 to count as newer than it.
    EXPECT_EQ(Packet("CUST_C9", nullptr, "MobData")["DBVer"], "2");
    EXPECT_TRUE(Files("MobData/SendJsonZip").empty());
    // An ordinary change upload then delivers the file, and the waiting old archive, already
    // removed, is not sent along with it.
    ASSERT_EQ(CVelDataCommon::PrepareMobJsonFiles(&job), 1);
    const auto archives = server->MobArchives();
    ASSERT_EQ(archives.size(), 1u);
    ASSERT_EQ(archives[0].files.size(), 1u);
    EXPECT_EQ(archives[0].files[0].first, "CUST_C9.json");
}

TEST_F(MobReportBaseTest, DiskErrorsDuringABuildLeaveTheShopAsItWasAndTheNextRunSendsEveryChange)
{
    SeedShop();
    // The shop's database is reopened through a file layer that can be made to fail, so the walk's
    // disk errors strike the same connection that the build reads from.
    ReopenThroughFaultVfs(db(), CString(Path("VelDB.db").c_str()));
    // These two are shared by the functions below: n numbers the customer of the current run, and
    // lastSent tells the check which outcome it has to expect.
    int n = 0;
    bool lastSent = false;
    DiskErrorWalk walk;
    // Each run a customer saved before it: a change the next base must hold.
    walk.prepare = [&] {
        CString sql;
        sql.Format(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Sex) VALUES (1,'W%d','新客%d','X',1)",
                   ++n, n);
        Exec(sql);
        CString code;
        code.Format(L"W%d", n);
        // A failed ASSERT inside this function leaves just the function, not the whole test.
        ASSERT_EQ(CVelDataCommon::MakeMobCustFile(code, 0), 1);
    };
    walk.save = [&](CString& message) {
        // The upload is tried only after a build that returned 1, and both must succeed for the
        // run to count as sent.
        lastSent = CVelDataCommon::CopyAllData2MobDB(&job) == 1 && CVelDataCommon::SendUpdateFiles(&job) == 1;
        if (!lastSent) message = L"移动报表数据库未能上传";
        return lastSent;
    };
    walk.state = [&] { return ShopState(db(), {}); };
    walk.check = [&] {
        ExpectSoundConnection(db());
        if (!lastSent) {
            // Either the run failed before it named a new base, and the last
            // change waits for the change upload, or the service holds no
            // base of that name and the next run builds one.
            if (Check() == 1)
                EXPECT_TRUE(std::filesystem::exists(Path("MobData/CUST_W" + std::to_string(n) + ".json")));
            return;
        }
        EXPECT_EQ(Check(), 1);
        // The base the service holds now has every customer of the shop.
        const auto bases = server->MobBases();
        // Stops here when there is no base, because back() on an empty list is undefined.
        ASSERT_FALSE(bases.empty());
        const std::string copy = Path("received.db");
        // SQLite opens files, so the received bytes are first written to one of their own, apart
        // from the shop's databases.
        WriteFileBytes(copy, bases.back().db);
        sqlite3* got = nullptr;
        ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &got, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        // Both sides sort the codes before joining them, so the two strings differ only if the
        // sets of customers do.
        ASSERT_EQ(sqlite3_prepare_v2(got, "SELECT group_concat(CustCode) FROM (SELECT CustCode FROM T_Mob_Cust ORDER BY 1)",
                                     -1, &q, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        // Copied into a string before the statement is finalized, since SQLite's text pointer is
        // no longer valid after that.
        const std::string held = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        sqlite3_finalize(q);
        sqlite3_close(got);
        EXPECT_EQ(held, Shop(L"SELECT group_concat(CustCode) FROM (SELECT CustCode FROM T_Customer ORDER BY 1)"));
    };
    walk.ci = 2;
    // A walk in which no error ever reached the build would pass all its checks without showing
    // anything, so at least one failed run is required.
    EXPECT_GT(WalkDiskErrors("mobile-report base", walk), 0) << "no error made the build fail";
}

} // namespace
} // namespace vel::testing
