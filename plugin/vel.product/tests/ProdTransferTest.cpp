// Transfer bills: removing one and its print rows, and a file already kept
// in RSUpdate with its digest, which needs no server.
#include "ProdTestFixture.h"

#include "MD5Checksum.h"
#include "ProductBLL.h"
#include "VelServerUrlEx.h"

#include <filesystem>
#include <fstream>

namespace vel::testing {
namespace {

// Needs no windows: the tests write transfer bills straight into the database and call CProductBLL
// on them. A bill is one head in T_ReqStore and its lines in T_ReqStoreItem, tied together by
// FileKey.
class ProdTransferTest : public ProdTest {
protected:
    // Keys are written as SQL text (a quote doubled).
    void AddHead(const wchar_t* key, const wchar_t* code, int dataType)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_ReqStore(Type,DataType,FileKey,BillCode,SendShopName,RecShopName,SendDate,RecDate,"
                   L"SendProdCount,RecProdCount,SendProdAmount,Status) VALUES(1,%d,'%s','%s','总店','东区','2024-05-01',"
                   L"'2024-05-02',3,2,30,1)",
                   dataType, key, code);
        Exec(sql);
    }
    // Does not need a head with the same key, which lets a test create a line that stands alone.
    void AddLine(const wchar_t* key, const wchar_t* code, const wchar_t* prodCode, const wchar_t* itemCode)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_ReqStoreItem(BillCode,FileKey,ProdID,ProdItemID,ProdCode,ProdName,ProdItemCode,SKUVal,"
                   L"UnitName,Price,SalePrice,WholeSalePrice,InPrice,SendProdCount,RecProdCount,SendProdAmount,RecRemark) "
                   L"VALUES('%s','%s','P1','','%s','毛巾','%s','','条',10,12,11,8,3,2,30,'少一条')",
                   code, key, prodCode, itemCode);
        Exec(sql);
    }
    struct Row {
        std::wstring billName, billCode, sendShop, prodCode, remark;
    };
    // Takes the plain key, unlike AddHead and AddLine: what they are given as K''4 is read here as
    // K'4. A database error becomes a test failure with no rows, so the caller's own check on the
    // row count still runs.
    std::vector<Row> Print(const wchar_t* key)
    {
        std::vector<Row> rows;
        CProductBLL bll;
        CppSQLite3Query q;
        try {
            q = bll.GetReqStoreBillPrintInfo(key);
        } catch (CppSQLite3Exception& e) {
            ADD_FAILURE() << CString(e.errorMessage()).ToUtf8();
            return rows;
        }
        for (; !q.eof(); q.nextRow())
            rows.push_back({q.getStringField(L"BillName").GetString(), q.getStringField(L"BillCode").GetString(),
                            q.getStringField(L"SendShop").GetString(), q.getStringField(L"ProdCode").GetString(),
                            q.getStringField(L"ItemRemark").GetString()});
        return rows;
    }
};

TEST_F(ProdTransferTest, PrintRowsCarryTheBillNameAndKeepLinesWithoutAHead)
{
    struct Case {
        const wchar_t* key;
        int dataType; // -1: no head row
        // The data type of the head selects the bill name. K3 has no head and must get the same
        // name as type 2.
        const wchar_t* name;
    } cases[] = {{L"K0", 0, L"库存调拨单"}, {L"K1", 1, L"价格调拨单"}, {L"K2", 2, L"调拨申请单"}, {L"K3", -1, L"调拨申请单"}};
    for (const Case& c : cases) {
        // Gives each case its own bill code, such as DBK0 for K0.
        const CString code = CString(L"DB") + c.key;
        if (c.dataType >= 0) AddHead(c.key, code, c.dataType);
        AddLine(c.key, code, L"6901", L"01");
        const std::vector<Row> rows = Print(c.key);
        ASSERT_EQ(1u, rows.size()) << CString(c.key).str();
        EXPECT_EQ(c.name, rows[0].billName);
        // The printed code is the product code followed by the item code: 6901 and 01 give 690101.
        EXPECT_EQ(L"690101", rows[0].prodCode);
        EXPECT_EQ(L"少一条", rows[0].remark);
        // The line of K3 carries the bill code DBK3 itself, yet the printed code must be empty, so
        // the code and the shop come from the head only.
        EXPECT_EQ(c.dataType >= 0 ? std::wstring(code.GetString()) : std::wstring(), rows[0].billCode);
        EXPECT_EQ(c.dataType >= 0 ? L"总店" : L"", rows[0].sendShop);
    }
    // The key is quoted: a key with a quote reads its own rows, no others.
    AddHead(L"K''4", L"DB4", 0);
    AddLine(L"K''4", L"DB4", L"7", L"");
    ASSERT_EQ(1u, Print(L"K'4").size());
    // Lines of five bills are in the table by now, so an empty result shows that the whole text
    // was compared as one key.
    EXPECT_TRUE(Print(L"x' OR '1'='1").empty());
}

TEST_F(ProdTransferTest, DeletingABillRemovesHeadAndLinesTogether)
{
    AddHead(L"K1", L"DB1", 0);
    AddLine(L"K1", L"DB1", L"6901", L"");
    AddLine(L"K1", L"DB1", L"6902", L"");
    AddHead(L"K2", L"DB2", 0);
    AddLine(L"K2", L"DB2", L"6903", L"");
    CProductBLL bll;
    // Empty and blank keys are refused and both heads must survive. A key that matches nothing is
    // different: that call succeeds, as there is nothing left to delete.
    EXPECT_FALSE(bll.DeleteReqStoreBill(L""));
    EXPECT_FALSE(bll.DeleteReqStoreBill(L"  "));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_ReqStore"));
    EXPECT_TRUE(bll.DeleteReqStoreBill(L"NOSUCH"));
    EXPECT_TRUE(bll.DeleteReqStoreBill(L"K1"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ReqStore WHERE FileKey='K1'"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ReqStoreItem WHERE FileKey='K1'"));
    // The other bill's line shows that the delete is limited to its key.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ReqStoreItem WHERE FileKey='K2'"));
    // When the lines cannot go, the head stays too.
    Exec(L"CREATE TRIGGER keep_k2 BEFORE DELETE ON T_ReqStoreItem WHEN OLD.FileKey='K2' BEGIN SELECT RAISE(ABORT,'kept'); END");
    // The trigger makes SQLite abort the delete of K2's line. The call must report failure with
    // head and line both still there, whichever of the two it deletes first.
    EXPECT_FALSE(bll.DeleteReqStoreBill(L"K2"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ReqStore WHERE FileKey='K2'"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ReqStoreItem WHERE FileKey='K2'"));
}

TEST_F(ProdTransferTest, AKeptFileWithItsDigestNeedsNoServer)
{
    // No server answers at this address.
    const CString root = CVelServerUrlEx::m_VELSERVER_URL_MOB_GET, port = CVelServerUrlEx::m_VELSERVER_MOB_PORT;
    // These addresses are static and shared by the whole process, so the old values are put back
    // at the end. The checks in between are EXPECT and not ASSERT; an ASSERT that failed would
    // return before the restore.
    CVelServerUrlEx::m_VELSERVER_URL_MOB_GET = L"http://127.0.0.1";
    CVelServerUrlEx::m_VELSERVER_MOB_PORT = L"9";
    std::filesystem::create_directories(Path("RSUpdate"));
    const std::string file = Path("RSUpdate") + "/bill_1.json";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when its digest is taken on the next line.
    std::ofstream(file) << "{\"FileKey\":\"K1\"}";
    const CString md5 = CMD5Checksum::GetMD5(CString(file.c_str()));
    CProductBLL bll;
    // Success with no server to answer means the kept file was accepted on its digest alone.
    EXPECT_TRUE(bll.DownloadReqStoreFiles(L"boss", L"pw", L"bill_1.json", md5));
    // A wrong digest must be fetched again, which fails without the server.
    EXPECT_FALSE(bll.DownloadReqStoreFiles(L"boss", L"pw", L"bill_1.json", L"0123456789abcdef0123456789abcdef"));
    // A name with a folder part is refused: nothing is written outside RSUpdate.
    EXPECT_FALSE(bll.DownloadReqStoreFiles(L"boss", L"pw", L"../VelDB.db", md5));
    CVelServerUrlEx::m_VELSERVER_URL_MOB_GET = root;
    CVelServerUrlEx::m_VELSERVER_MOB_PORT = port;
}

} // namespace
} // namespace vel::testing
