// Start-up repairs of product, stock and picture data.
#include "DBAdapterFixture.h"

#include "FileSyncWatch.h"
#include "Util.h"
#include "VelMainBLL.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

// Seeds product, stock, parts and picture data, runs one CVelMainBLL repair per test and reads the
// tables back. The expected numbers follow from the seeded rows: opening stock is current stock
// less the logged changes, and type flags are sums built from a product's properties. The picture
// test works on real files as well and watches the upload folder, because a file there can be
// picked up while the repair is running.
class RepairProdTest : public DBAdapterTest {};

TEST_F(RepairProdTest, StockDatesLoseTheirTimeAndOpeningStockIsDerived)
{
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,SearchCode,TypeID,UnitID,CurStock,Status,SKUID,CreateDate) VALUES "
         L"('P1','a','a','121','111',10,'1','','2019-04-01 08:00:00'),('P2','b','b','121','111',3,'1','','')");
    // Covers dates with and without a time, a manual adjustment, and an opening row for P2 whose
    // 99 is wrong.
    Exec(L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeDate,ChangeType,Count) VALUES "
         L"('P1','','2020-01-02 10:11:12','销售出货',-4),('P1','','2020-01-03','采购进货',6),"
         L"('P1','','2020-01-04 09:00:00','手动调整',1),"
         L"('P2','','2020-02-02 10:00:00','销售出货',-1),('P2','','2020-01-01','初始库存',99)");
    ASSERT_TRUE(CVelMainBLL::RepairStockLogDates());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE length(ChangeDate)>10"), 0);
    // Manual adjustments are deleted and left out of the sum; had the 1 been counted, the opening
    // stock of P1 would be 7 instead of 8.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='手动调整'"), 0);
    EXPECT_EQ(Scalar(L"SELECT ChangeDate||'/'||Count FROM T_ProdStock WHERE ProdID='P1' AND ChangeType='销售出货'"),
              L"2020-01-02/-4");
    // 10 - (-4 + 6) = 8, dated by the product's creation day.
    EXPECT_EQ(Scalar(L"SELECT substr(ChangeDate,1,10)||'/'||Count FROM T_ProdStock WHERE ProdID='P1' AND "
                     L"ChangeType='初始库存'"),
              L"2019-04-01/8");
    // An existing opening row is corrected: 3 - (-1) = 4.
    EXPECT_EQ(Scalar(L"SELECT Count FROM T_ProdStock WHERE ProdID='P2' AND ChangeType='初始库存'"), L"4");
}

TEST_F(RepairProdTest, StockDatesWithoutTimesAreLeftAlone)
{
    // No date here carries a time, and that is what the repair goes by: it leaves even a 手动调整 row,
    // which the previous test sees deleted, and adds no opening row.
    Exec(L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeDate,ChangeType,Count) VALUES ('P1','','2020-01-03','手动调整',6)");
    ASSERT_TRUE(CVelMainBLL::RepairStockLogDates());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock"), 1);
}

TEST_F(RepairProdTest, ProductFlags)
{
    // The old flags 64, 0, 7 and 2 differ from the expected ones in all but the last row, so flags
    // must be worked out afresh and not merely added to.
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,SearchCode,TypeID,UnitID,Status,SKUID,TypeFlag,IsIMEI,IsWeight) VALUES "
         L"('sku','a','a','121','111','1','DFT100',64,'1','0'),('bom','b','b','121','111','1','',0,'0','1'),"
         L"('plain','c','c','121','111','1','',7,'1','0'),('item','d','d','121','111','1','DFT100',2,'0','0')");
    Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,TypeFlag) VALUES ('item','it1',2)");
    // Products sku and bom have parts at product level, while for item they belong to its variant
    // it1.
    Exec(L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID) VALUES ('sku','','x'),('bom','','x'),('item','it1','x')");
    Exec(L"INSERT INTO T_SaleList(SaleID,CompanyCode,SaleCode,ProdSNOFlag) VALUES (1,'c','s',1),(1,'c','s',0)");
    // The sums fit 1 without and 2 with an SKU, 4 for weight, 8 for IMEI and 64 for parts: bom is
    // 1 + 4 + 64 = 69 and plain 1 + 8 = 9. The expand setting adds 128 where parts count, giving
    // 197 and 192. For sku the parts add nothing, as it has an SKU and its parts hang on no
    // variant.
    struct Case {
        const wchar_t* expand;
        const wchar_t* flags; // sku,bom,plain ordered by ProdID
        const wchar_t* item;
    } cases[] = {{L"0", L"bom:69,item:2,plain:9,sku:10", L"64"}, {L"1", L"bom:197,item:2,plain:9,sku:10", L"192"}};
    for (const Case& c : cases) {
        // The second round starts from the flags of the first, so it also shows that a repeated
        // run does not pile them up.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AUTOEXPANDPROD", c.expand);
        ASSERT_TRUE(CVelMainBLL::RepairProdTypeFlags());
        EXPECT_EQ(Scalar(L"SELECT group_concat(ProdID||':'||TypeFlag) FROM (SELECT * FROM T_Prod ORDER BY ProdID)"),
                  c.flags);
        EXPECT_EQ(Scalar(L"SELECT TypeFlag FROM T_ProdItem"), c.item);
    }
    // A sale line flagged 1 becomes 8, and stays 8 after the second round; 0 is kept.
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdSNOFlag) FROM T_SaleList"), L"8,0");
}

TEST_F(RepairProdTest, SKUValuesAreStoredPerItem)
{
    // Values are stored in the order they are written, 颜色 first. Reading them through a map with
    // sorted keys would put 尺码 first and swap the columns.
    Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,SKUVal) VALUES ('p','i1','{\"颜色\":\"红\",\"尺码\":\"L\"}'),"
         L"('p','i2','{\"颜色\":\"\",\"尺码\":\"M\"}')");
    Exec(L"INSERT INTO T_ProdSKU(ProdItemID,SKUVal0) VALUES ('i1','stale')");
    ASSERT_TRUE(CVelMainBLL::RepairSKUVal());
    EXPECT_EQ(Scalar(L"SELECT SKUVal0||'/'||SKUVal1 FROM T_ProdSKU WHERE ProdItemID='i1'"), L"红/L");
    // An empty value keeps its place, so M stays in the second column.
    EXPECT_EQ(Scalar(L"SELECT SKUVal0||'/'||SKUVal1 FROM T_ProdSKU WHERE ProdItemID='i2'"), L"/M");
    // The stale row for i1 was replaced and not joined by another.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdSKU"), 2);
}

TEST_F(RepairProdTest, PicturesMoveToTheProductName)
{
    namespace fs = std::filesystem;
    fs::create_directories(Path("userPicFolder"));
    // P1 still uses the picture code1 while an outdated P1.jpg occupies the target name. P2
    // already has its picture under its own id, so nothing should move.
    WriteFileBytes(Path("userPicFolder/code1.jpg"), "picture-1");
    WriteFileBytes(Path("userPicFolder/P1.jpg"), "stale");
    WriteFileBytes(Path("userPicFolder/P2.jpg"), "own");
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,SearchCode,TypeID,UnitID,Status,Img) VALUES "
         L"('P1','a','a','121','111','1','code1'),('P2','b','b','121','111','1','P2'),"
         L"('P3','c','c','121','111','1','../../etc/passwd')");
    Exec(L"INSERT INTO T_UserPicture(PictureCode,PicturePath) VALUES ('code1','code1.jpg'),('P2','P2.jpg')");
    // The upload copy an upload run may take at any moment.
    fs::create_directories(Path("userPicFolderUp"));
    WriteFileBytes(Path("userPicFolderUp/P1.jpg"), "queued earlier");
    // Starts after the test has written its own files, so that only namings done by the repair are
    // counted.
    fault::WatchNaming(Path("userPicFolderUp"));
    ASSERT_TRUE(CVelMainBLL::RepairProdPictures());
    EXPECT_EQ(fault::Namings(), 1) << "the upload copy is written under its own name";
    // A file must be flushed to disk before it gets its final name, or a crash could leave that
    // name on incomplete content.
    EXPECT_EQ(fault::UnsyncedNamings(), std::vector<std::string>());
    fault::WatchNaming(std::string());
    EXPECT_EQ(ReadFileBytes(Path("userPicFolder/P1.jpg")), "picture-1");
    // The newer picture replaces the copy that was queued earlier under the same name.
    EXPECT_EQ(ReadFileBytes(Path("userPicFolderUp/P1.jpg")), "picture-1");
    EXPECT_FALSE(fs::exists(Path("userPicFolder/code1.jpg")));
    EXPECT_EQ(ReadFileBytes(Path("userPicFolder/P2.jpg")), "own");
    // The row of code1 goes together with its file, while Img of the product keeps the old code.
    EXPECT_EQ(Scalar(L"SELECT group_concat(PictureCode) FROM T_UserPicture"), L"P2");
    EXPECT_EQ(Scalar(L"SELECT Img FROM T_Prod WHERE ProdID='P1'"), L"code1");
}

} // namespace
} // namespace vel::testing
