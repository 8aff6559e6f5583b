// The relay packets and mobile-report records, byte for byte: the other
// machines and the phones read them, so a faster way of writing them must
// give exactly the bytes they always had. The expected texts were taken from
// the writers as they stood before they were made faster.
#include "PacketTestFixture.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PacketOutbox.h"
#include "VelDataCommonPacket.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vel::testing {
namespace {

using FileBytes = std::vector<std::pair<std::string, std::string>>;

// Pins the exact bytes of the relay packets and mobile records. A case pairs a writer call with
// the files it must leave in CSDataUp and MobData. Check empties both folders, resets both
// counters, runs the call, waits for the outbox and compares names and bytes. Two tests run tables
// of such cases over the same seeded rows, one for packets and one for mobile records, and cases
// that need a transaction go through Collected. On a mismatch, Table and Literal print the real
// files in the form the tables use.
struct BytesCase {
    // Goes into SCOPED_TRACE, so a failure among the many cases of one test says which case it
    // came from.
    const char* name;
    // The writer call under test. The lambdas return void because ASSERT_EQ needs that: on failure
    // it does a plain return. That return leaves just the lambda, so Check still goes on to
    // compare the folders, and a writer that returned the wrong value is reported together with
    // the files it left behind.
    std::function<void()> write;
    // Compared as a whole vector, so the entries must stand in the order in which Files lists
    // them. An extra file fails a case just as a lost one does. In the transaction case, for
    // instance, BPROD number 3 stands before SALEBILL number 1, because the name decides and not
    // the order of writing.
    FileBytes csDataUp; // every packet file, by name
    // An empty list is a real expectation, not a skipped check: the relay cases demand that no
    // mobile record appears, and the mobile cases leave csDataUp empty in the same way.
    FileBytes mobData;  // every mobile-record file, by name
};

// The text as a C++ literal: what a case's table holds.
std::string Literal(const std::string& text)
{
    // Builds the literal byte by byte, starting with the opening quote. Text made of a double
    // quote, a line feed and the byte 0xE7 comes out as a quote, then \", \n and \347, then the
    // closing quote. The length comes from the std::string, so a zero byte inside the text does
    // not end the loop and is written as \000.
    std::string out = "\"";
    // The bytes are taken as unsigned on purpose. Where plain char is signed, 0xE7 would be -25:
    // it would count as below 0x20 and be printed by %o as the eleven digits of a negative int,
    // which do not fit the buffer. As unsigned it is 231 and prints as 347.
    for (unsigned char c : text) {
        // Five characters have a short escape of their own here, and nullptr means that the byte
        // is none of them. The test has to come before the range checks below, because the quote
        // and the backslash are printable and would otherwise be copied as they are, ending or
        // bending the literal. Carriage return, line feed and tab would otherwise come out in
        // octal, which is the same text but harder to compare with the tables.
        const char* named = c == '"'  ? "\\\""
                            : c == '\\' ? "\\\\"
                            : c == '\r' ? "\\r"
                            : c == '\n' ? "\\n"
                            : c == '\t' ? "\\t"
                                        : nullptr;
        // Three ways out, tried in this order: a named escape, an octal escape for control bytes
        // and for 0x7f upwards, and a plain copy for the rest of 0x20 to 0x7e.
        if (named != nullptr) {
            out += named;
        } else if (c < 0x20 || c >= 0x7f) {
            // Octal, three digits: a digit after it cannot join the escape.
            char esc[8];
            // %03o pads to three digits, and no octal escape is longer than that. Byte 0x01
            // becomes \001 and 0xFF becomes \377, so at most a backslash, three digits and the
            // terminating zero are written, five of the eight chars. The unit name of UX is stored
            // as the UTF-8 bytes E7 AE B1 and appears in the tables as \347\256\261. A hex escape
            // would not do: it has no length limit and would swallow a following digit or letter
            // from a to f.
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        } else {
            // Printable ASCII goes through as it is, which keeps member names and numbers in the
            // tables readable. The cast turns the unsigned byte back into the string's own char
            // type.
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Holds the seed and the compare step for both tables. googletest makes a new fixture object and
// calls SetUp once for each TEST_F, not for each case, so the cases of one table share the seeded
// rows. A case that changed a row would alter what the cases after it read, and their expected
// bytes would no longer fit.
class PacketBytesTest : public PacketTest {
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp and nothing calls that one by itself, so it is
        // called by hand. It goes first because Seed and the folders used below belong to the base
        // fixture.
        PacketTest::SetUp();
        // The values are picked to strain the JSON writer: quotes, backslashes, a tab, a line
        // feed, the control byte 0x01, a character outside the basic plane, NULL remarks, negative
        // stock and fractions such as 98.25. Gaps are picked too: unit U404 and product P9 have no
        // rows, and XS2 has neither a receipt nor a T_BillExtend row. Many expected texts depend
        // on these rows, so a changed value must be carried into each table entry that shows it.
        // IDs are given outright where they appear in the output, such as SaleID 5 and line ID 11.
        Seed({
            L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('UX','箱'),('UY','盒 \"大\"')",
            L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,Remark) VALUES (0,'T9','衣','服装/衣')",
            L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SKUID,TypeID,UnitID,InPrice,WholeSalePrice,SalePrice,"
            L"CurStock,LowStock,HightStock,Remark,TypeFlag,Status) VALUES "
            L"('P1','A001','衬衫 \"新\"','K1','T9','UX',60.5,80,99,12,1,50,'a\\b\tc\x01',1,'1'),"
            L"('P2','A002','袜😀','','T9','UY',1,2,5,-3,0,0,NULL,2,'1')",
            L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,InPrice,SalePrice,HightStock,Status) VALUES "
            L"('P1','I1','A001-1','红,L',61,99,50,'1'),('P1','I2','A001-2','蓝,M',62,98.25,40,'1')",
            L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Sex,QQ,BalanceAmount,Addr,CreateDate) "
            L"VALUES (1,'C1','张三 \"三\"','ZS',1,'fax1',7.5,'路\n1号','2026-12-01 10:00:00')",
            L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanySaleType,DiscountRate) VALUES (1,'C1',2,0.9)",
            L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,BillAmount,DiscountAmount,GetAmount,"
            L"RecBillGetAmount,IsSystem,DiscountRate,Remark,CreateDate) VALUES "
            L"(5,'XS1','2026-12-01','C1','张三 \"三\"',12.5,12.5,10,2.5,0,0.95,'备\\注','2026-12-01 10:00:00'),"
            L"(6,'XS2','2026-12-02','C1','张三 \"三\"',3,3,0,0,0,1,'','2026-12-02 10:00:00')",
            L"INSERT INTO T_SaleList(ID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleShowUnitCode,"
            L"SaleShowCount,SaleShowPrice,SaleAmount,Remark,IsSystem) VALUES "
            L"(1,'XS1','C1','P1','I1','衬衫','UX',2,3,5.7,'行\"一\"',0),"
            L"(2,'XS1','C1','P2','','袜','UY',1,5,5,NULL,0),"
            L"(3,'XS1','C1','P9','','旧','U404',1,1,1,'',0),"
            L"(4,'XS2','C1','P1','I2','衬衫','UX',1,3,3,'',0)",
            L"INSERT INTO T_BillListExtend(BillListExID,BillID,SKUVal0) VALUES ('LE1','XS2','红')",
            L"INSERT INTO T_BillExtendSet(BillType,PageType,Caption,FieldKey,DataType,DecimalDot,IsFee,IsShow) VALUES "
            L"('销售单',1,'车牌 \"号\"','Text1','文本',0,0,1),('销售单',3,'运费','Num1','小数',2,1,1)",
            L"INSERT INTO T_BillExtend(BillID,Text1,Num1,Num14) VALUES ('XS1','京A\\1','8.5','100')",
            L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillCode,BillType,BillID,CompanyCode,CompanyName,BillAmount,"
            L"RecAmount,RecDate,Remark) VALUES "
            L"(8,'SK1','XS1',1,5,'C1','张三 \"三\"',12.5,12.5,'2026-12-01','收\\款'),"
            L"(9,'FK1','JH1',2,3,'S1','供',100,100,'2026-12-01','')",
            L"INSERT INTO T_Receipts(RecCode,BillCode,BillType,BillID,AccountID,AccountName,RecAmount,BalanceAmount,"
            L"ProjectID) VALUES ('SK1','XS1',1,5,1,'现金',10,0,NULL),('SK1','XS1',1,5,2,'微信',2.5,0,NULL),"
            L"('FK1','JH1',2,3,1,'现金',100,0,NULL)",
            L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode,CompanyName,GetAmount,PayBillGetAmount,IsSystem) "
            L"VALUES (3,'JH1','S1','供',100,0.5,0)",
            L"INSERT INTO T_PurchaseList(ID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdName,ProdShowCount,"
            L"ProdShowPrice,ProdCount,ProdShowUnitCode,IsSystem) VALUES "
            L"(11,'JH1','S1','P1','I1','衬衫',2,4,2,'UX',0),(12,'JH1','S1','P2','','袜',-1,5,-1,'UY',0)",
            L"INSERT INTO T_SaleOrderMain(BillCode,FileKey) VALUES ('DD1','FKD1')",
            L"INSERT INTO T_SaleOrderItem(BillCode,CompanyCode,ProdID) VALUES ('DD1','C1','P1')",
            L"INSERT INTO T_PurOrderMain(BillCode,FileKey) VALUES ('CG1','FKC1')",
            L"INSERT INTO T_PurOrderItem(PurBillCode,CompanyCode,ProdCode) VALUES ('CG1','S1','P2')",
            L"INSERT INTO T_SaleOfferMain(BillCode,FileKey) VALUES ('BJ1','FKB1')",
            L"INSERT INTO T_SaleOfferItem(BillCode,CompanyCode,ProdID) VALUES ('BJ1','C1','P1'),('BJ1','C1','P2')",
        });
    }

    // Every file of the folder with its bytes, by name.
    FileBytes Contents(const char* folder) const
    {
        // Keeps the order that Files returns, which the comparison in Check depends on. If the
        // folder holds no files the result is an empty vector, equal to the {} in a case.
        FileBytes files;
        // Files gives bare names, so the folder is put in front again before Path makes the full
        // path. The bytes are read raw, without parsing: two JSON texts that mean the same but
        // differ in spacing, member order or line ends must count as different here.
        for (const std::string& name : Files(folder))
            files.emplace_back(name, ReadFileBytes(Path(std::string(folder) + "/" + name)));
        return files;
    }

    // A mismatch shows the files as a table's entries would hold them.
    static std::string Table(const FileBytes& files)
    {
        // Builds one string for the failure message. A file A.json that holds x and a line feed
        // gives the entry {"A.json", followed on the next line by "x\n"}, and a comma, so the text
        // can be held against an entry of a case, or take its place when a change of format is
        // intended.
        std::string out;
        // The bytes pass through Literal, while the name is put between quotes as it is. That is
        // enough for the names in these tables, which are made of letters, digits, underscores and
        // a dot. The entry is split after the name just as the tables are, which keeps a long
        // packet text on a line of its own.
        for (const auto& [name, bytes] : files) out += "{\"" + name + "\",\n " + Literal(bytes) + "},\n";
        return out;
    }

    // Runs one case from a known start. The order of the steps matters: folders and counters are
    // set before the call, the wait comes after it, and the folders are read last. The database is
    // not reset here, so a case must not count on rows changed by an earlier one.
    void Check(const BytesCase& c)
    {
        // Lives until Check returns, so failures raised inside the case's lambda and in the
        // comparisons below carry the case name too.
        SCOPED_TRACE(c.name);
        // Both folders are emptied, whichever one the case is about. Files left by the case before
        // would otherwise show up as extra entries, and names do repeat: M01_SALEBILL_XS1_1.json
        // is expected by two cases and CUST_C1.json by four.
        std::filesystem::remove_all(Path("CSDataUp"));
        std::filesystem::remove_all(Path("MobData"));
        // The counter behind the number in a packet's file name. From 0 the first packet gets 1
        // and the next gets 2, so the sale bill case expects SALEBILL_XS1_1 and then
        // ZRECBILL_SK1_2. Without the reset the numbers would run on from case to case, and the
        // expected names would depend on a case's place in the table.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"0");
        // The counter behind the DBVer member inside a mobile record. From 1 the first record
        // built says 2. For sale bill XS1 the receipt gets 2, the products 3, the customer 4 and
        // the sale 5, so these numbers pin the order in which the records are built as well as
        // their contents. The relay packets carry no DBVer; their CLTDBVER is 56 in each expected
        // text and does not move with this setting.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"DBVer", L"1");
        c.write();
        // The writers hand their files to an outbox, so a return value of 1 does not by itself
        // show that the bytes are on disk. The wait has to stand between the call and the reading
        // below, or the comparison could meet an empty folder or a part of the files.
        vel::packet::AwaitOutboxFiles();
        // Both folders are read even when a case names files in just one of them, which is how a
        // packet writer that also left a mobile record would be noticed.
        const FileBytes up = Contents("CSDataUp"), mob = Contents("MobData");
        // Vector equality covers the number of files, their order, their names and their bytes.
        // EXPECT is used so that the mobile folder and the later cases are still checked after a
        // mismatch. The streamed Table is put together just when the comparison fails, so the
        // escaping costs nothing in a passing run.
        EXPECT_EQ(up, c.csDataUp) << Table(up);
        EXPECT_EQ(mob, c.mobData) << Table(mob);
    }
};

using C = CVelDataCommon;

// Writes inside one transaction with the mobile records collected, as a
// received packet is applied: built at its end, written at the commit.
void Collected(const std::function<void()>& write)
{
    // ASSERT_TRUE works here because Collected returns void. If InTransaction returns false, the
    // failure is recorded and Collected ends, but the calling case goes on to its comparison. The
    // inner lambda takes its surroundings by reference, which is fine because it runs before
    // InTransaction returns.
    ASSERT_TRUE(vel::db::InTransaction([&] {
        // The result tells whether this call opened the collection or found one already open. It
        // is kept because just the opener may flush: an inner user that flushed would cut short
        // the collection of the code around it.
        const bool opened = vel::packet::BeginMobCollect();
        // Runs the case's writer calls while the transaction is open and the collection is on. A
        // failed ASSERT in them returns from that lambda alone, so the build and the flush below
        // still happen and the files can still be compared.
        write();
        // The records are built here, after the calls and before the transaction ends, so they are
        // made from the rows as they stand after the whole batch. DBVer numbers follow the order
        // of the requests: in the collected case XS1 accounts for 2 to 5, XS2 for 6 to 8 and the
        // customer asked for last for 9.
        vel::packet::BuildMobCollect();
        // Comes after the build, since there would be no built records to pass on before it. It is
        // still inside the transaction, so the files themselves appear with the commit, and Check
        // looks for them after Collected has returned.
        if (opened) vel::packet::FlushMobCollect();
        // Tells InTransaction that the work succeeded. The two cases that use Collected expect
        // files, so this path has to end in a commit; a rollback would leave both folders empty
        // and fail them.
        return true;
    }));
}

// Covers the packets sent to other machines: bills with and without receipts, orders, a quotation,
// a receipt with points, products, a customer and a batch in a transaction. XS1 has extension
// values, so its ExRate is 1 and Num14 appears with 100 although no T_BillExtendSet row names it.
// XS2 has none, so ExRate is 1.00 and Num14 is left out. XS2 also has no receipt: its RecData is
// null and one file is expected. The receipt with points gets ScoreAmount 12.50 from the argument
// 12.5, and ScoreBillCode XS1.
TEST_F(PacketBytesTest, RelayPacketsKeepTheirBytes)
{
    const BytesCase cases[] = {
        {"sale bill and its receipt", [] { ASSERT_EQ(C::MakeSaleBillFile(L"XS1", 1, L"SHOPB", 1), 1); },
         {
             {"M01_SALEBILL_XS1_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"BalAmount\":\"0\",\"BillAmount\":\"12.5\",\"BillCode\":\"XS1\",\"BillData\":[{\"Bonus\":\"0\",\"Coefficient\":\"0\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\",\"Copies\":\"1\",\"CreateDate\":\"\",\"DeductCount\":\"0\",\"ID\":\"1\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"ProdSNO\":\"\",\"ProdSNOFlag\":\"0\",\"Remark\":\"\350\241\214\\\"\344\270\200\\\"\",\"RowID\":\"\",\"SaleAmount\":\"5.7\",\"SaleBillCode\":\"XS1\",\"SaleCode\":\"P1\",\"SaleContent\":\"\350\241\254\350\241\253\",\"SaleCost\":\"0\",\"SaleCount\":\"0\",\"SaleDate\":\"\",\"SaleDiscountPrice\":\"0\",\"SaleDiscountRate\":\"1\",\"SaleID\":\"0\",\"SaleItemID\":\"I1\",\"SalePicture\":\"\",\"SalePrice\":\"0\",\"SaleProperty\":\"\",\"SaleSearchCode\":\"\",\"SaleShowCount\":\"2\",\"SaleShowPrice\":\"3\",\"SaleShowUnitCode\":\"UX\",\"SaleUnitCode\":\"\",\"ShowUnitName\":\"\347\256\261\",\"Status\":\"0\",\"SyncState\":\"0\"},{\"Bonus\":\"0\",\"Coefficient\":\"0\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\",\"Copies\":\"1\",\"CreateDate\":\"\",\"DeductCount\":\"0\",\"ID\":\"2\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"ProdSNO\":\"\",\"ProdSNOFlag\":\"0\",\"Remark\":\"\",\"RowID\":\"\",\"SaleAmount\":\"5\",\"SaleBillCode\":\"XS1\",\"SaleCode\":\"P2\",\"SaleContent\":\"\350\242\234\",\"SaleCost\":\"0\",\"SaleCount\":\"0\",\"SaleDate\":\"\",\"SaleDiscountPrice\":\"0\",\"SaleDiscountRate\":\"1\",\"SaleID\":\"0\",\"SaleItemID\":\"\",\"SalePicture\":\"\",\"SalePrice\":\"0\",\"SaleProperty\":\"\",\"SaleSearchCode\":\"\",\"SaleShowCount\":\"1\",\"SaleShowPrice\":\"5\",\"SaleShowUnitCode\":\"UY\",\"SaleUnitCode\":\"\",\"ShowUnitName\":\"\347\233\222 \\\"\345\244\247\\\"\",\"Status\":\"0\",\"SyncState\":\"0\"},{\"Bonus\":\"0\",\"Coefficient\":\"0\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\",\"Copies\":\"1\",\"CreateDate\":\"\",\"DeductCount\":\"0\",\"ID\":\"3\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"ProdSNO\":\"\",\"ProdSNOFlag\":\"0\",\"Remark\":\"\",\"RowID\":\"\",\"SaleAmount\":\"1\",\"SaleBillCode\":\"XS1\",\"SaleCode\":\"P9\",\"SaleContent\":\"\346\227\247\",\"SaleCost\":\"0\",\"SaleCount\":\"0\",\"SaleDate\":\"\",\"SaleDiscountPrice\":\"0\",\"SaleDiscountRate\":\"1\",\"SaleID\":\"0\",\"SaleItemID\":\"\",\"SalePicture\":\"\",\"SalePrice\":\"0\",\"SaleProperty\":\"\",\"SaleSearchCode\":\"\",\"SaleShowCount\":\"1\",\"SaleShowPrice\":\"1\",\"SaleShowUnitCode\":\"U404\",\"SaleUnitCode\":\"\",\"ShowUnitName\":\"\",\"Status\":\"0\",\"SyncState\":\"0\"}],\"BillDate\":\"2026-12-01\",\"BillExtend\":{\"Date\":null,\"Fee\":[{\"AccoutName\":\"\",\"Caption\":\"\350\277\220\350\264\271\",\"DataType\":\"\345\260\217\346\225\260\",\"DecimalDot\":\"2\",\"FieldKey\":\"Num1\",\"IsFee\":\"1\",\"Value\":\"8.5\"},{\"AccoutName\":\"\",\"Caption\":\"\346\224\266\346\254\276\",\"DataType\":\"\345\260\217\346\225\260\",\"DecimalDot\":\"2\",\"FieldKey\":\"Num14\",\"IsFee\":\"0\",\"Value\":\"100\"}],\"Text\":[{\"AccoutName\":\"\",\"Caption\":\"\350\275\246\347\211\214 \\\"\345\217\267\\\"\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"Text1\",\"IsFee\":\"0\",\"Value\":\"\344\272\254A\\\\1\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurID\",\"IsFee\":\"0\",\"Value\":\"\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurName\",\"IsFee\":\"0\",\"Value\":\"\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\345\260\217\346\225\260\",\"DecimalDot\":\"0\",\"FieldKey\":\"ExRate\",\"IsFee\":\"0\",\"Value\":\"1\"}]},\"BillListExtend\":null,\"BillType\":\"0\",\"BizStatus\":\"\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\"Copies\":\"1\",\"CreateDate\":\"2026-12-01 10:00:00\",\"DiscountAmount\":\"12.5\",\"DiscountRate\":\"0.95\",\"EmpID\":\"0\",\"EmpName\":\"\",\"FileKey\":\"\",\"GetAmount\":\"10\",\"IsClient\":\"0\",\"IsNew\":\"1\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"LogisticsName\":\"\",\"OweAmount\":\"0\",\"PaymentType\":\"\",\"RecBillGetAmount\":\"2.5\",\"RecData\":[{\"AccountID\":\"1\",\"AccountName\":\"\347\216\260\351\207\221\",\"BalanceAmount\":\"0\",\"RecAmount\":\"10\"},{\"AccountID\":\"2\",\"AccountName\":\"\345\276\256\344\277\241\",\"BalanceAmount\":\"0\",\"RecAmount\":\"2.5\"}],\"Remark\":\"\345\244\207\\\\\346\263\250\",\"SaleID\":\"5\",\"SendAddr\":\"\",\"SyncState\":\"0\",\"TotalBonus\":\"0\",\"TotalSaleCost\":\"0\",\"UserID\":\"0\",\"UserName\":\"\"},\"DataKey\":\"SHOPB\",\"DataType\":\"SALEBILL\"}\n"},
             {"M01_ZRECBILL_SK1_2.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"BillAmount\":\"12.5\",\"BillCode\":\"XS1\",\"BillData\":[{\"AccountID\":\"1\",\"AccountName\":\"\347\216\260\351\207\221\",\"AmountType\":\"1\",\"BalanceAmount\":\"0\",\"BillAmount\":\"0\",\"BillCode\":\"XS1\",\"BillID\":\"5\",\"BillType\":\"1\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"FreeAmount\":\"0\",\"ID\":\"1\",\"IsClient\":\"0\",\"LastUpdateDate\":\"\",\"MainBillID\":\"0\",\"OweAmount\":\"0\",\"ProjectID\":\"\",\"ProjectName\":\"\",\"RecAmount\":\"10\",\"RecCode\":\"SK1\",\"RecDate\":\"\",\"Remark\":\"\",\"SrcBillFileKey\":\"\"},{\"AccountID\":\"2\",\"AccountName\":\"\345\276\256\344\277\241\",\"AmountType\":\"1\",\"BalanceAmount\":\"0\",\"BillAmount\":\"0\",\"BillCode\":\"XS1\",\"BillID\":\"5\",\"BillType\":\"1\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"FreeAmount\":\"0\",\"ID\":\"2\",\"IsClient\":\"0\",\"LastUpdateDate\":\"\",\"MainBillID\":\"0\",\"OweAmount\":\"0\",\"ProjectID\":\"\",\"ProjectName\":\"\",\"RecAmount\":\"2.5\",\"RecCode\":\"SK1\",\"RecDate\":\"\",\"Remark\":\"\",\"SrcBillFileKey\":\"\"}],\"BillID\":\"5\",\"BillType\":\"1\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\"CreateDate\":\"\",\"FileKey\":\"\",\"FreeAmount\":\"0\",\"ID\":\"8\",\"IsClient\":\"0\",\"LastUpdateDate\":\"\",\"OweAmount\":\"0\",\"RecAmount\":\"12.5\",\"RecCode\":\"SK1\",\"RecDate\":\"2026-12-01\",\"Remark\":\"\346\224\266\\\\\346\254\276\",\"ShopName\":\"\",\"UserID\":\"0\",\"UserName\":\"\"},\"DataKey\":\"SHOPB\",\"DataType\":\"RECBILL\"}\n"},
         },
         {}},
        {"sale bill with line extensions", [] { ASSERT_EQ(C::MakeSaleBillFile(L"XS2", 0, L"", 0), 1); },
         {
             {"M01_SALEBILL_XS2_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"BalAmount\":\"0\",\"BillAmount\":\"3\",\"BillCode\":\"XS2\",\"BillData\":[{\"Bonus\":\"0\",\"Coefficient\":\"0\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\",\"Copies\":\"1\",\"CreateDate\":\"\",\"DeductCount\":\"0\",\"ID\":\"4\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"ProdSNO\":\"\",\"ProdSNOFlag\":\"0\",\"Remark\":\"\",\"RowID\":\"\",\"SaleAmount\":\"3\",\"SaleBillCode\":\"XS2\",\"SaleCode\":\"P1\",\"SaleContent\":\"\350\241\254\350\241\253\",\"SaleCost\":\"0\",\"SaleCount\":\"0\",\"SaleDate\":\"\",\"SaleDiscountPrice\":\"0\",\"SaleDiscountRate\":\"1\",\"SaleID\":\"0\",\"SaleItemID\":\"I2\",\"SalePicture\":\"\",\"SalePrice\":\"0\",\"SaleProperty\":\"\",\"SaleSearchCode\":\"\",\"SaleShowCount\":\"1\",\"SaleShowPrice\":\"3\",\"SaleShowUnitCode\":\"UX\",\"SaleUnitCode\":\"\",\"ShowUnitName\":\"\347\256\261\",\"Status\":\"0\",\"SyncState\":\"0\"}],\"BillDate\":\"2026-12-02\",\"BillExtend\":{\"Date\":null,\"Fee\":[{\"AccoutName\":\"\",\"Caption\":\"\350\277\220\350\264\271\",\"DataType\":\"\345\260\217\346\225\260\",\"DecimalDot\":\"2\",\"FieldKey\":\"Num1\",\"IsFee\":\"1\",\"Value\":\"\"}],\"Text\":[{\"AccoutName\":\"\",\"Caption\":\"\350\275\246\347\211\214 \\\"\345\217\267\\\"\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"Text1\",\"IsFee\":\"0\",\"Value\":\"\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurID\",\"IsFee\":\"0\",\"Value\":\"d6e0b5daab6546948ef7019caa4109ee\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurName\",\"IsFee\":\"0\",\"Value\":\"\344\272\272\346\260\221\345\270\201\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\345\260\217\346\225\260\",\"DecimalDot\":\"0\",\"FieldKey\":\"ExRate\",\"IsFee\":\"0\",\"Value\":\"1.00\"}]},\"BillListExtend\":[{\"AddAmount\":\"0\",\"BillID\":\"XS2\",\"BillItemID\":\"0\",\"BillListExID\":\"LE1\",\"CreateDate\":\"\",\"EndDate\":\"\",\"FreeAmount\":\"0\",\"ID\":\"1\",\"LastUpdateDate\":\"\",\"LeaveAmount\":\"0\",\"SKUVal0\":\"\347\272\242\",\"SKUVal1\":\"\",\"SKUVal2\":\"\",\"SKUVal3\":\"\",\"SKUVal4\":\"\",\"SKUVal5\":\"\",\"SKUVal6\":\"\",\"SKUVal7\":\"\",\"SecCount\":\"0\",\"SecPrice\":\"0\",\"SecUnitID\":\"\",\"SecUnitName\":\"\",\"StartDate\":\"\"}],\"BillType\":\"0\",\"BizStatus\":\"\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\"Copies\":\"1\",\"CreateDate\":\"2026-12-02 10:00:00\",\"DiscountAmount\":\"3\",\"DiscountRate\":\"1\",\"EmpID\":\"0\",\"EmpName\":\"\",\"FileKey\":\"\",\"GetAmount\":\"0\",\"IsClient\":\"0\",\"IsNew\":\"0\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"LogisticsName\":\"\",\"OweAmount\":\"0\",\"PaymentType\":\"\",\"RecBillGetAmount\":\"0\",\"RecData\":null,\"Remark\":\"\",\"SaleID\":\"6\",\"SendAddr\":\"\",\"SyncState\":\"0\",\"TotalBonus\":\"0\",\"TotalSaleCost\":\"0\",\"UserID\":\"0\",\"UserName\":\"\"},\"DataKey\":\"HOSTKEY\",\"DataType\":\"SALEBILL\"}\n"},
         },
         {}},
        {"purchase bill", [] { ASSERT_EQ(C::MakePurBillFile(L"JH1", 1, L""), 1); },
         {
             {"M01_PURBILL_JH1_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"AvgCost\":\"0\",\"BalAmount\":\"0\",\"BillAmount\":\"0\",\"BillCode\":\"JH1\",\"BillData\":[{\"BillDate\":\"\",\"Coefficient\":\"0\",\"CompanyCode\":\"S1\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"ID\":\"11\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"ProdAmount\":\"0\",\"ProdCode\":\"P1\",\"ProdCount\":\"2\",\"ProdDiscountPrice\":\"0\",\"ProdDiscountRate\":\"1\",\"ProdItemID\":\"I1\",\"ProdName\":\"\350\241\254\350\241\253\",\"ProdPicture\":\"\",\"ProdPrice\":\"0\",\"ProdProperty\":\"\",\"ProdSNO\":\"\",\"ProdSNOFlag\":\"0\",\"ProdSearchCode\":\"\",\"ProdShowCount\":\"2\",\"ProdShowPrice\":\"4\",\"ProdShowUnitCode\":\"UX\",\"ProdUnitCode\":\"\",\"PurBillCode\":\"JH1\",\"PurID\":\"0\",\"PurOrderID\":\"0\",\"PurOrderItemID\":\"0\",\"Remark\":\"\",\"RowID\":\"\",\"Status\":\"0\",\"SyncState\":\"0\"},{\"BillDate\":\"\",\"Coefficient\":\"0\",\"CompanyCode\":\"S1\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"ID\":\"12\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"ProdAmount\":\"0\",\"ProdCode\":\"P2\",\"ProdCount\":\"-1\",\"ProdDiscountPrice\":\"0\",\"ProdDiscountRate\":\"1\",\"ProdItemID\":\"\",\"ProdName\":\"\350\242\234\",\"ProdPicture\":\"\",\"ProdPrice\":\"0\",\"ProdProperty\":\"\",\"ProdSNO\":\"\",\"ProdSNOFlag\":\"0\",\"ProdSearchCode\":\"\",\"ProdShowCount\":\"-1\",\"ProdShowPrice\":\"5\",\"ProdShowUnitCode\":\"UY\",\"ProdUnitCode\":\"\",\"PurBillCode\":\"JH1\",\"PurID\":\"0\",\"PurOrderID\":\"0\",\"PurOrderItemID\":\"0\",\"Remark\":\"\",\"RowID\":\"\",\"Status\":\"0\",\"SyncState\":\"0\"}],\"BillDate\":\"\",\"BillExtend\":{\"Date\":null,\"Fee\":null,\"Text\":[{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurID\",\"IsFee\":\"0\",\"Value\":\"d6e0b5daab6546948ef7019caa4109ee\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurName\",\"IsFee\":\"0\",\"Value\":\"\344\272\272\346\260\221\345\270\201\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\345\260\217\346\225\260\",\"DecimalDot\":\"0\",\"FieldKey\":\"ExRate\",\"IsFee\":\"0\",\"Value\":\"1.00\"}]},\"BillType\":\"0\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"S1\",\"CompanyName\":\"\344\276\233\",\"CreateDate\":\"\",\"DiscountAmount\":\"0\",\"DiscountRate\":\"1\",\"FileKey\":\"\",\"GetAmount\":\"100\",\"IsClient\":\"0\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"OweAmount\":\"0\",\"PayBillGetAmount\":\"0.5\",\"PurID\":\"3\",\"PurOrderID\":\"0\",\"RecData\":[{\"AccountID\":\"1\",\"AccountName\":\"\347\216\260\351\207\221\",\"RecAmount\":\"100\"}],\"Remark\":\"\",\"SendAddr\":\"\",\"SyncState\":\"0\",\"UserID\":\"0\",\"UserName\":\"\"},\"DataKey\":\"HOSTKEY\",\"DataType\":\"PURBILL\"}\n"},
             {"M01_ZRECBILL_FK1_2.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"BillAmount\":\"100\",\"BillCode\":\"JH1\",\"BillData\":[{\"AccountID\":\"1\",\"AccountName\":\"\347\216\260\351\207\221\",\"AmountType\":\"1\",\"BalanceAmount\":\"0\",\"BillAmount\":\"0\",\"BillCode\":\"JH1\",\"BillID\":\"3\",\"BillType\":\"2\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"FreeAmount\":\"0\",\"ID\":\"3\",\"IsClient\":\"0\",\"LastUpdateDate\":\"\",\"MainBillID\":\"0\",\"OweAmount\":\"0\",\"ProjectID\":\"\",\"ProjectName\":\"\",\"RecAmount\":\"100\",\"RecCode\":\"FK1\",\"RecDate\":\"\",\"Remark\":\"\",\"SrcBillFileKey\":\"\"}],\"BillID\":\"3\",\"BillType\":\"2\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"S1\",\"CompanyName\":\"\344\276\233\",\"CreateDate\":\"\",\"FileKey\":\"\",\"FreeAmount\":\"0\",\"ID\":\"9\",\"IsClient\":\"0\",\"LastUpdateDate\":\"\",\"OweAmount\":\"0\",\"RecAmount\":\"100\",\"RecCode\":\"FK1\",\"RecDate\":\"2026-12-01\",\"Remark\":\"\",\"ShopName\":\"\",\"UserID\":\"0\",\"UserName\":\"\"},\"DataKey\":\"HOSTKEY\",\"DataType\":\"RECBILL\"}\n"},
         },
         {}},
        {"sale order", [] { ASSERT_EQ(C::MakeSaleOrderFile(L"DD1", 1, L""), 1); },
         {
             {"M01_SALEORDER_DD1_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"AuditStatus\":\"0\",\"BillAmount\":\"0\",\"BillCode\":\"DD1\",\"BillData\":null,\"BillDate\":\"\",\"BillExtend\":{\"Date\":null,\"Fee\":null,\"Text\":[{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurID\",\"IsFee\":\"0\",\"Value\":\"d6e0b5daab6546948ef7019caa4109ee\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurName\",\"IsFee\":\"0\",\"Value\":\"\344\272\272\346\260\221\345\270\201\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\345\260\217\346\225\260\",\"DecimalDot\":\"0\",\"FieldKey\":\"ExRate\",\"IsFee\":\"0\",\"Value\":\"1.00\"}]},\"BillListExtend\":null,\"BillType\":\"0\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"DiscountAmount\":\"0\",\"DiscountRate\":\"1\",\"FileKey\":\"FKD1\",\"GetAmount\":\"0\",\"IsClient\":\"0\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"MD5\":\"\",\"OrderCount\":\"0\",\"OrderID\":\"1\",\"OrderStatus\":\"0\",\"OweAmount\":\"0\",\"PayBillGetAmount\":\"0\",\"RecCount\":\"0\",\"RecData\":null,\"Remark\":\"\",\"SendAddr\":\"\",\"SyncState\":\"0\",\"UserID\":\"0\",\"UserName\":\"\"},\"DataKey\":\"HOSTKEY\",\"DataType\":\"SALEORDER\"}\n"},
         },
         {}},
        {"purchase order", [] { ASSERT_EQ(C::MakePurOrderFile(L"CG1", 1, L""), 1); },
         {
             {"M01_PURORDER_CG1_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"AuditStatus\":\"0\",\"BillAmount\":\"0\",\"BillCode\":\"CG1\",\"BillData\":[{\"AuditStatus\":\"0\",\"BillDate\":\"\",\"Coefficient\":\"0\",\"CompanyCode\":\"S1\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"ID\":\"1\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"OrderCount\":\"0\",\"OrderStatus\":\"0\",\"ProdAmount\":\"0\",\"ProdCode\":\"P2\",\"ProdCount\":\"0\",\"ProdDiscountPrice\":\"0\",\"ProdDiscountRate\":\"1\",\"ProdItemID\":\"\",\"ProdName\":\"\",\"ProdPicture\":\"\",\"ProdPrice\":\"0\",\"ProdProperty\":\"\",\"ProdSearchCode\":\"\",\"ProdShowCount\":\"0\",\"ProdShowPrice\":\"0\",\"ProdShowUnitCode\":\"\",\"ProdUnitCode\":\"\",\"PurBillCode\":\"CG1\",\"PurID\":\"0\",\"PurItemID\":\"0\",\"RecCount\":\"0\",\"Remark\":\"\",\"RowID\":\"\",\"Status\":\"0\",\"SyncState\":\"0\"}],\"BillDate\":\"\",\"BillExtend\":{\"Date\":null,\"Fee\":null,\"Text\":[{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurID\",\"IsFee\":\"0\",\"Value\":\"d6e0b5daab6546948ef7019caa4109ee\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurName\",\"IsFee\":\"0\",\"Value\":\"\344\272\272\346\260\221\345\270\201\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\345\260\217\346\225\260\",\"DecimalDot\":\"0\",\"FieldKey\":\"ExRate\",\"IsFee\":\"0\",\"Value\":\"1.00\"}]},\"BillType\":\"0\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"DiscountAmount\":\"0\",\"DiscountRate\":\"1\",\"FileKey\":\"FKC1\",\"GetAmount\":\"0\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"MD5\":\"\",\"OrderCount\":\"0\",\"OrderStatus\":\"0\",\"OweAmount\":\"0\",\"PayBillGetAmount\":\"0\",\"PurID\":\"1\",\"RecCount\":\"0\",\"RecData\":null,\"Remark\":\"\",\"SendAddr\":\"\",\"SyncState\":\"0\",\"UserID\":\"0\",\"UserName\":\"\"},\"DataKey\":\"HOSTKEY\",\"DataType\":\"PURORDER\"}\n"},
         },
         {}},
        {"quotation", [] { ASSERT_EQ(C::MakeSaleOfferFile(L"BJ1", 1, L""), 1); },
         {
             {"M01_SALEOFFER_BJ1_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"BillAmount\":\"0\",\"BillCode\":\"BJ1\",\"BillData\":[{\"BillCode\":\"BJ1\",\"BillDate\":\"\",\"Coefficient\":\"0\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"ID\":\"1\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"ProdAmount\":\"0\",\"ProdCount\":\"0\",\"ProdID\":\"P1\",\"ProdItemID\":\"\",\"ProdName\":\"\",\"ProdPicture\":\"\",\"ProdPrice\":\"0\",\"ProdProperty\":\"\",\"ProdSearchCode\":\"\",\"ProdShowCount\":\"0\",\"ProdShowPrice\":\"0\",\"ProdShowUnitCode\":\"\",\"ProdUnitCode\":\"\",\"Remark\":\"\",\"SaleID\":\"0\",\"Status\":\"0\"},{\"BillCode\":\"BJ1\",\"BillDate\":\"\",\"Coefficient\":\"0\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"ID\":\"2\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"ProdAmount\":\"0\",\"ProdCount\":\"0\",\"ProdID\":\"P2\",\"ProdItemID\":\"\",\"ProdName\":\"\",\"ProdPicture\":\"\",\"ProdPrice\":\"0\",\"ProdProperty\":\"\",\"ProdSearchCode\":\"\",\"ProdShowCount\":\"0\",\"ProdShowPrice\":\"0\",\"ProdShowUnitCode\":\"\",\"ProdUnitCode\":\"\",\"Remark\":\"\",\"SaleID\":\"0\",\"Status\":\"0\"}],\"BillDate\":\"\",\"BillStatus\":\"0\",\"BillType\":\"0\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"DiscountAmount\":\"0\",\"DiscountRate\":\"1\",\"FileKey\":\"FKB1\",\"IsClient\":\"0\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"Remark\":\"\",\"SaleID\":\"1\",\"SendAddr\":\"\",\"UserID\":\"0\",\"UserName\":\"\"},\"DataKey\":\"HOSTKEY\",\"DataType\":\"SALEOFFER\"}\n"},
         },
         {}},
        {"receipt with points", [] { ASSERT_EQ(C::MakeRecBillFile(L"SK1", 1, L"SHOPB", L"XS1", 12.5), 1); },
         {
             {"M01_ZRECBILL_SK1_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"BillAmount\":\"12.5\",\"BillCode\":\"XS1\",\"BillData\":[{\"AccountID\":\"1\",\"AccountName\":\"\347\216\260\351\207\221\",\"AmountType\":\"1\",\"BalanceAmount\":\"0\",\"BillAmount\":\"0\",\"BillCode\":\"XS1\",\"BillID\":\"5\",\"BillType\":\"1\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"FreeAmount\":\"0\",\"ID\":\"1\",\"IsClient\":\"0\",\"LastUpdateDate\":\"\",\"MainBillID\":\"0\",\"OweAmount\":\"0\",\"ProjectID\":\"\",\"ProjectName\":\"\",\"RecAmount\":\"10\",\"RecCode\":\"SK1\",\"RecDate\":\"\",\"Remark\":\"\",\"SrcBillFileKey\":\"\"},{\"AccountID\":\"2\",\"AccountName\":\"\345\276\256\344\277\241\",\"AmountType\":\"1\",\"BalanceAmount\":\"0\",\"BillAmount\":\"0\",\"BillCode\":\"XS1\",\"BillID\":\"5\",\"BillType\":\"1\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"FreeAmount\":\"0\",\"ID\":\"2\",\"IsClient\":\"0\",\"LastUpdateDate\":\"\",\"MainBillID\":\"0\",\"OweAmount\":\"0\",\"ProjectID\":\"\",\"ProjectName\":\"\",\"RecAmount\":\"2.5\",\"RecCode\":\"SK1\",\"RecDate\":\"\",\"Remark\":\"\",\"SrcBillFileKey\":\"\"}],\"BillID\":\"5\",\"BillType\":\"1\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\"CreateDate\":\"\",\"FileKey\":\"\",\"FreeAmount\":\"0\",\"ID\":\"8\",\"IsClient\":\"0\",\"LastUpdateDate\":\"\",\"OweAmount\":\"0\",\"RecAmount\":\"12.5\",\"RecCode\":\"SK1\",\"RecDate\":\"2026-12-01\",\"Remark\":\"\346\224\266\\\\\346\254\276\",\"ScoreAmount\":\"12.50\",\"ScoreBillCode\":\"XS1\",\"ShopName\":\"\",\"UserID\":\"0\",\"UserName\":\"\"},\"DataKey\":\"SHOPB\",\"DataType\":\"RECBILL\"}\n"},
         },
         {}},
        {"product item", [] { ASSERT_EQ(C::MakeProdFile(L"P1", L"I2", 1, L""), 1); },
         {
             {"M01_BPROD_P1I2_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":[{\"CheckStock\":\"\",\"ClientNo\":\"\",\"CostPrice\":\"0\",\"CreateDate\":\"\",\"CurStock\":\"12\",\"HightStock\":\"50\",\"ID\":\"1\",\"Img\":\"\",\"InPrice\":\"60.5\",\"InitStock\":\"0\",\"IsClient\":\"0\",\"IsIMEI\":\"0\",\"IsWeight\":\"0\",\"LowSalePrice\":\"0\",\"LowStock\":\"1\",\"ProdCode\":\"A001\",\"ProdID\":\"P1\",\"ProdName\":\"\350\241\254\350\241\253 \\\"\346\226\260\\\"\",\"ProdSup\":\"\",\"Remark\":\"a\\\\b\\tc\\u0001\",\"SKUID\":\"K1\",\"SKUVal\":[{\"CheckStock\":\"\",\"ClientNo\":\"\",\"CostPrice\":\"0\",\"CreateDate\":\"\",\"CurStock\":\"0\",\"HightStock\":\"40\",\"ID\":\"2\",\"Img\":\"\",\"InPrice\":\"62\",\"InitStock\":\"0\",\"IsClient\":\"0\",\"LowSalePrice\":\"0\",\"LowStock\":\"0\",\"ProdID\":\"P1\",\"ProdItemCode\":\"A001-2\",\"ProdItemID\":\"I2\",\"ProdItemName\":\"\",\"ProdSup\":\"\",\"Remark\":\"\",\"SKUID\":\"\",\"SKUVal\":\"\350\223\235,M\",\"SalePrice\":\"98.25\",\"SearchCode\":\"\",\"Status\":\"1\",\"TypeFlag\":\"0\",\"UpdateDate\":\"\",\"WholeSalePrice\":\"0\"}],\"SalePrice\":\"99\",\"SearchCode\":\"\",\"Status\":\"1\",\"TypeFlag\":\"1\",\"TypeID\":\"T9\",\"UnitID\":\"UX\",\"UpdateDate\":\"\",\"WholeSalePrice\":\"80\"}],\"DataKey\":\"HOSTKEY\",\"DataType\":\"PROD\"}\n"},
         },
         {}},
        {"product item gone", [] { ASSERT_EQ(C::MakeProdFile(L"P1", L"I9", 1, L"SHOPB"), 1); },
         {
             {"M01_BPROD_P1I9_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":[{\"CheckStock\":\"\",\"ClientNo\":\"\",\"CostPrice\":\"0\",\"CreateDate\":\"\",\"CurStock\":\"12\",\"HightStock\":\"50\",\"ID\":\"1\",\"Img\":\"\",\"InPrice\":\"60.5\",\"InitStock\":\"0\",\"IsClient\":\"0\",\"IsIMEI\":\"0\",\"IsWeight\":\"0\",\"LowSalePrice\":\"0\",\"LowStock\":\"1\",\"ProdCode\":\"A001\",\"ProdID\":\"P1\",\"ProdName\":\"\350\241\254\350\241\253 \\\"\346\226\260\\\"\",\"ProdSup\":\"\",\"Remark\":\"a\\\\b\\tc\\u0001\",\"SKUID\":\"K1\",\"SKUVal\":\"\",\"SalePrice\":\"99\",\"SearchCode\":\"\",\"Status\":\"1\",\"TypeFlag\":\"1\",\"TypeID\":\"T9\",\"UnitID\":\"UX\",\"UpdateDate\":\"\",\"WholeSalePrice\":\"80\"}],\"DataKey\":\"SHOPB\",\"DataType\":\"PROD\"}\n"},
         },
         {}},
        {"whole product", [] { ASSERT_EQ(C::MakeProdFile(L"P2", L"", 0, L""), 1); },
         {
             {"M01_BPROD_P2_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":[{\"CheckStock\":\"\",\"ClientNo\":\"\",\"CostPrice\":\"0\",\"CreateDate\":\"\",\"CurStock\":\"-3\",\"HightStock\":\"0\",\"ID\":\"2\",\"Img\":\"\",\"InPrice\":\"1\",\"InitStock\":\"0\",\"IsClient\":\"0\",\"IsIMEI\":\"0\",\"IsWeight\":\"0\",\"LowSalePrice\":\"0\",\"LowStock\":\"0\",\"ProdCode\":\"A002\",\"ProdID\":\"P2\",\"ProdName\":\"\350\242\234\360\237\230\200\",\"ProdSup\":\"\",\"Remark\":\"\",\"SKUID\":\"\",\"SalePrice\":\"5\",\"SearchCode\":\"\",\"Status\":\"1\",\"TypeFlag\":\"2\",\"TypeID\":\"T9\",\"UnitID\":\"UY\",\"UpdateDate\":\"\",\"WholeSalePrice\":\"2\"}],\"DataKey\":\"HOSTKEY\",\"DataType\":\"PROD\"}\n"},
         },
         {}},
        {"customer", [] { ASSERT_EQ(C::MakeCustFile(L"C1", 0, L""), 1); },
         {
             {"M01_CUST_C1_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"Addr\":\"\350\267\257\\n1\345\217\267\",\"BalanceAmount\":\"7.5\",\"BirthDay\":\"\",\"ClientNo\":\"\",\"ContactList\":\"\",\"CreateDate\":\"2026-12-01 10:00:00\",\"CurAmount\":\"0\",\"CurID\":\"\",\"CurName\":\"\",\"CurScore\":\"0\",\"CustCode\":\"C1\",\"CustName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\"CustPhotoID\":\"\",\"CustPhotoName\":\"\",\"CustPriceSet\":{\"CompanyCode\":\"C1\",\"CompanyName\":\"\",\"CompanySaleType\":\"2\",\"CompanyType\":\"1\",\"DiscountRate\":\"0.9\",\"ID\":\"1\",\"PriceSet\":\"1\"},\"CustType\":\"1\",\"Discount\":\"0\",\"Email\":\"\",\"Fax\":\"\",\"ID\":\"3\",\"InitAmount\":\"0\",\"InitBalAmount\":\"0\",\"InitScore\":\"0\",\"InvoiceName\":\"\",\"IsBoth\":\"0\",\"IsClient\":\"0\",\"IsDelete\":\"0\",\"IsDisable\":\"0\",\"PaymentTime\":\"0\",\"PersonNo\":\"\",\"PostCode\":\"\",\"QQ\":\"fax1\",\"Remark\":\"\",\"SearchCode\":\"ZS\",\"Sex\":\"1\",\"TaxRate\":\"0.17\",\"Tel\":\"\",\"UpdateDate\":\"\",\"UserID\":\"\",\"VipCard\":\"\",\"VipTypeID\":\"\",\"VipTypeName\":\"\"},\"DataKey\":\"HOSTKEY\",\"DataType\":\"CUST\"}\n"},
         },
         {}},
        {"in a transaction", [] {
             // Shows that packets made inside a transaction come out with the same names and
             // numbering as outside one. The collection is open here but no mobile record is asked
             // for, so the build and flush have nothing to write and MobData is expected to stay
             // empty.
             Collected([] {
                 // Takes numbers 1 and 2, for the bill and for its receipt SK1, the same two names
                 // as in the first case. Both go under SHOPB, since the receipt takes over the key
                 // of its bill.
                 ASSERT_EQ(C::MakeSaleBillFile(L"XS1", 1, L"SHOPB", 1), 1);
                 // Takes number 3, after the two above, though its file is listed first by name.
                 // The product and item IDs are joined in the name as P1I1. SKUVal is then an
                 // array with the single row of I1, not the rows of all P1's items. Two cases
                 // above show the other forms: item I9 has no row, so SKUVal is an empty string,
                 // and P2 asked for with an empty item ID has no SKUVal member at all.
                 ASSERT_EQ(C::MakeProdFile(L"P1", L"I1", 1, L"SHOPB"), 1);
             });
         },
         {
             {"M01_BPROD_P1I1_3.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":[{\"CheckStock\":\"\",\"ClientNo\":\"\",\"CostPrice\":\"0\",\"CreateDate\":\"\",\"CurStock\":\"12\",\"HightStock\":\"50\",\"ID\":\"1\",\"Img\":\"\",\"InPrice\":\"60.5\",\"InitStock\":\"0\",\"IsClient\":\"0\",\"IsIMEI\":\"0\",\"IsWeight\":\"0\",\"LowSalePrice\":\"0\",\"LowStock\":\"1\",\"ProdCode\":\"A001\",\"ProdID\":\"P1\",\"ProdName\":\"\350\241\254\350\241\253 \\\"\346\226\260\\\"\",\"ProdSup\":\"\",\"Remark\":\"a\\\\b\\tc\\u0001\",\"SKUID\":\"K1\",\"SKUVal\":[{\"CheckStock\":\"\",\"ClientNo\":\"\",\"CostPrice\":\"0\",\"CreateDate\":\"\",\"CurStock\":\"0\",\"HightStock\":\"50\",\"ID\":\"1\",\"Img\":\"\",\"InPrice\":\"61\",\"InitStock\":\"0\",\"IsClient\":\"0\",\"LowSalePrice\":\"0\",\"LowStock\":\"0\",\"ProdID\":\"P1\",\"ProdItemCode\":\"A001-1\",\"ProdItemID\":\"I1\",\"ProdItemName\":\"\",\"ProdSup\":\"\",\"Remark\":\"\",\"SKUID\":\"\",\"SKUVal\":\"\347\272\242,L\",\"SalePrice\":\"99\",\"SearchCode\":\"\",\"Status\":\"1\",\"TypeFlag\":\"0\",\"UpdateDate\":\"\",\"WholeSalePrice\":\"0\"}],\"SalePrice\":\"99\",\"SearchCode\":\"\",\"Status\":\"1\",\"TypeFlag\":\"1\",\"TypeID\":\"T9\",\"UnitID\":\"UX\",\"UpdateDate\":\"\",\"WholeSalePrice\":\"80\"}],\"DataKey\":\"SHOPB\",\"DataType\":\"PROD\"}\n"},
             {"M01_SALEBILL_XS1_1.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"BalAmount\":\"0\",\"BillAmount\":\"12.5\",\"BillCode\":\"XS1\",\"BillData\":[{\"Bonus\":\"0\",\"Coefficient\":\"0\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\",\"Copies\":\"1\",\"CreateDate\":\"\",\"DeductCount\":\"0\",\"ID\":\"1\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"ProdSNO\":\"\",\"ProdSNOFlag\":\"0\",\"Remark\":\"\350\241\214\\\"\344\270\200\\\"\",\"RowID\":\"\",\"SaleAmount\":\"5.7\",\"SaleBillCode\":\"XS1\",\"SaleCode\":\"P1\",\"SaleContent\":\"\350\241\254\350\241\253\",\"SaleCost\":\"0\",\"SaleCount\":\"0\",\"SaleDate\":\"\",\"SaleDiscountPrice\":\"0\",\"SaleDiscountRate\":\"1\",\"SaleID\":\"0\",\"SaleItemID\":\"I1\",\"SalePicture\":\"\",\"SalePrice\":\"0\",\"SaleProperty\":\"\",\"SaleSearchCode\":\"\",\"SaleShowCount\":\"2\",\"SaleShowPrice\":\"3\",\"SaleShowUnitCode\":\"UX\",\"SaleUnitCode\":\"\",\"ShowUnitName\":\"\347\256\261\",\"Status\":\"0\",\"SyncState\":\"0\"},{\"Bonus\":\"0\",\"Coefficient\":\"0\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\",\"Copies\":\"1\",\"CreateDate\":\"\",\"DeductCount\":\"0\",\"ID\":\"2\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"ProdSNO\":\"\",\"ProdSNOFlag\":\"0\",\"Remark\":\"\",\"RowID\":\"\",\"SaleAmount\":\"5\",\"SaleBillCode\":\"XS1\",\"SaleCode\":\"P2\",\"SaleContent\":\"\350\242\234\",\"SaleCost\":\"0\",\"SaleCount\":\"0\",\"SaleDate\":\"\",\"SaleDiscountPrice\":\"0\",\"SaleDiscountRate\":\"1\",\"SaleID\":\"0\",\"SaleItemID\":\"\",\"SalePicture\":\"\",\"SalePrice\":\"0\",\"SaleProperty\":\"\",\"SaleSearchCode\":\"\",\"SaleShowCount\":\"1\",\"SaleShowPrice\":\"5\",\"SaleShowUnitCode\":\"UY\",\"SaleUnitCode\":\"\",\"ShowUnitName\":\"\347\233\222 \\\"\345\244\247\\\"\",\"Status\":\"0\",\"SyncState\":\"0\"},{\"Bonus\":\"0\",\"Coefficient\":\"0\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\",\"Copies\":\"1\",\"CreateDate\":\"\",\"DeductCount\":\"0\",\"ID\":\"3\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"ProdSNO\":\"\",\"ProdSNOFlag\":\"0\",\"Remark\":\"\",\"RowID\":\"\",\"SaleAmount\":\"1\",\"SaleBillCode\":\"XS1\",\"SaleCode\":\"P9\",\"SaleContent\":\"\346\227\247\",\"SaleCost\":\"0\",\"SaleCount\":\"0\",\"SaleDate\":\"\",\"SaleDiscountPrice\":\"0\",\"SaleDiscountRate\":\"1\",\"SaleID\":\"0\",\"SaleItemID\":\"\",\"SalePicture\":\"\",\"SalePrice\":\"0\",\"SaleProperty\":\"\",\"SaleSearchCode\":\"\",\"SaleShowCount\":\"1\",\"SaleShowPrice\":\"1\",\"SaleShowUnitCode\":\"U404\",\"SaleUnitCode\":\"\",\"ShowUnitName\":\"\",\"Status\":\"0\",\"SyncState\":\"0\"}],\"BillDate\":\"2026-12-01\",\"BillExtend\":{\"Date\":null,\"Fee\":[{\"AccoutName\":\"\",\"Caption\":\"\350\277\220\350\264\271\",\"DataType\":\"\345\260\217\346\225\260\",\"DecimalDot\":\"2\",\"FieldKey\":\"Num1\",\"IsFee\":\"1\",\"Value\":\"8.5\"},{\"AccoutName\":\"\",\"Caption\":\"\346\224\266\346\254\276\",\"DataType\":\"\345\260\217\346\225\260\",\"DecimalDot\":\"2\",\"FieldKey\":\"Num14\",\"IsFee\":\"0\",\"Value\":\"100\"}],\"Text\":[{\"AccoutName\":\"\",\"Caption\":\"\350\275\246\347\211\214 \\\"\345\217\267\\\"\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"Text1\",\"IsFee\":\"0\",\"Value\":\"\344\272\254A\\\\1\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurID\",\"IsFee\":\"0\",\"Value\":\"\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\346\226\207\346\234\254\",\"DecimalDot\":\"0\",\"FieldKey\":\"CurName\",\"IsFee\":\"0\",\"Value\":\"\"},{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"\345\260\217\346\225\260\",\"DecimalDot\":\"0\",\"FieldKey\":\"ExRate\",\"IsFee\":\"0\",\"Value\":\"1\"}]},\"BillListExtend\":null,\"BillType\":\"0\",\"BizStatus\":\"\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\"Copies\":\"1\",\"CreateDate\":\"2026-12-01 10:00:00\",\"DiscountAmount\":\"12.5\",\"DiscountRate\":\"0.95\",\"EmpID\":\"0\",\"EmpName\":\"\",\"FileKey\":\"\",\"GetAmount\":\"10\",\"IsClient\":\"0\",\"IsNew\":\"1\",\"IsSystem\":\"0\",\"LastUpdateDate\":\"\",\"LogisticsName\":\"\",\"OweAmount\":\"0\",\"PaymentType\":\"\",\"RecBillGetAmount\":\"2.5\",\"RecData\":[{\"AccountID\":\"1\",\"AccountName\":\"\347\216\260\351\207\221\",\"BalanceAmount\":\"0\",\"RecAmount\":\"10\"},{\"AccountID\":\"2\",\"AccountName\":\"\345\276\256\344\277\241\",\"BalanceAmount\":\"0\",\"RecAmount\":\"2.5\"}],\"Remark\":\"\345\244\207\\\\\346\263\250\",\"SaleID\":\"5\",\"SendAddr\":\"\",\"SyncState\":\"0\",\"TotalBonus\":\"0\",\"TotalSaleCost\":\"0\",\"UserID\":\"0\",\"UserName\":\"\"},\"DataKey\":\"SHOPB\",\"DataType\":\"SALEBILL\"}\n"},
             {"M01_ZRECBILL_SK1_2.json",
              "{\"AUD\":\"U\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"BillAmount\":\"12.5\",\"BillCode\":\"XS1\",\"BillData\":[{\"AccountID\":\"1\",\"AccountName\":\"\347\216\260\351\207\221\",\"AmountType\":\"1\",\"BalanceAmount\":\"0\",\"BillAmount\":\"0\",\"BillCode\":\"XS1\",\"BillID\":\"5\",\"BillType\":\"1\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"FreeAmount\":\"0\",\"ID\":\"1\",\"IsClient\":\"0\",\"LastUpdateDate\":\"\",\"MainBillID\":\"0\",\"OweAmount\":\"0\",\"ProjectID\":\"\",\"ProjectName\":\"\",\"RecAmount\":\"10\",\"RecCode\":\"SK1\",\"RecDate\":\"\",\"Remark\":\"\",\"SrcBillFileKey\":\"\"},{\"AccountID\":\"2\",\"AccountName\":\"\345\276\256\344\277\241\",\"AmountType\":\"1\",\"BalanceAmount\":\"0\",\"BillAmount\":\"0\",\"BillCode\":\"XS1\",\"BillID\":\"5\",\"BillType\":\"1\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"\",\"CompanyName\":\"\",\"CreateDate\":\"\",\"FreeAmount\":\"0\",\"ID\":\"2\",\"IsClient\":\"0\",\"LastUpdateDate\":\"\",\"MainBillID\":\"0\",\"OweAmount\":\"0\",\"ProjectID\":\"\",\"ProjectName\":\"\",\"RecAmount\":\"2.5\",\"RecCode\":\"SK1\",\"RecDate\":\"\",\"Remark\":\"\",\"SrcBillFileKey\":\"\"}],\"BillID\":\"5\",\"BillType\":\"1\",\"ClientBillCode\":\"\",\"ClientNo\":\"\",\"CompanyCode\":\"C1\",\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\"CreateDate\":\"\",\"FileKey\":\"\",\"FreeAmount\":\"0\",\"ID\":\"8\",\"IsClient\":\"0\",\"LastUpdateDate\":\"\",\"OweAmount\":\"0\",\"RecAmount\":\"12.5\",\"RecCode\":\"SK1\",\"RecDate\":\"2026-12-01\",\"Remark\":\"\346\224\266\\\\\346\254\276\",\"ShopName\":\"\",\"UserID\":\"0\",\"UserName\":\"\"},\"DataKey\":\"SHOPB\",\"DataType\":\"RECBILL\"}\n"},
         },
         {}},
    };
    // Check resets the folders and both counters itself, so the cases can be reordered or added to
    // without changing each other's file numbers.
    for (const BytesCase& c : cases) Check(c);
}

// Covers the records for the phones, of which one bill call makes several. For sale XS1 the
// expected amounts can be followed by hand: the first line is 2 at 3, so Amount is 6, and its
// DiscountAmount is the stored 5.7. GetAmount is 12.50, the 10 paid on the bill plus 2.5 from
// RecBillGetAmount; purchase JH1 gets 100.50 from 100 and 0.5 in the same way. Product P9 has no
// row, so the third line keeps its ID with an empty ProdCode, and the product file holds two
// records for the bill's three lines.
TEST_F(PacketBytesTest, MobileRecordsKeepTheirBytes)
{
    // A mobile record differs from a packet in form: a carriage return and line feed follow the
    // comma between members and end the file, and the name carries no number, so a later record
    // for the same thing lands on the same file. With second argument 1 the sale and receipt
    // records shrink to OperateType D, the code and an empty ID, while the customer and products
    // are still sent in full as U, with the same bytes as for the saved bill. An item's record
    // takes code and prices from the item, such as InPrice 61, and the name from the product.
    const BytesCase cases[] = {
        {"sale bill's records", [] { ASSERT_EQ(C::MakeMobSaleBillFile(L"XS1", 0), 1); },
         {},
         {
             {"CUST_C1.json",
              "{\"DBVer\":\"4\",\r\n\"contents\":[{\"Addr\":\"\350\267\257\\n1\345\217\267\",\r\n\"Birthday\":\"\",\r\n\"CreateDate\":\"2026-12-01 10:00:00\",\r\n\"CurAmount\":\"0\",\r\n\"CurBalAmount\":\"7.5\",\r\n\"CustCode\":\"C1\",\r\n\"CustID\":\"3\",\r\n\"CustName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"CustPic\":\"\",\r\n\"CustType\":\"1\",\r\n\"Email\":\"\",\r\n\"Fax\":\"fax1\",\r\n\"InitAmount\":\"0\",\r\n\"InitBalAmount\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"PostCode\":\"\",\r\n\"Remark\":\"\",\r\n\"SearchCode\":\"ZS\",\r\n\"Sex\":\"\347\224\267\",\r\n\"Tel\":\"\"}],\r\n\"datatype\":\"\345\256\242\346\210\267\"}\r\n"},
             {"PROD_SALEBILL_XS1.json",
              "{\"DBVer\":\"3\",\r\n\"contents\":[{\"CurStock\":\"0\",\r\n\"HighStock\":\"50\",\r\n\"InPrice\":\"61\",\r\n\"LowStock\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"OutPrice\":\"99\",\r\n\"ProdCode\":\"A001-1\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P1\",\r\n\"ProdItemID\":\"I1\",\r\n\"ProdName\":\"\350\241\254\350\241\253 \\\"\346\226\260\\\"\",\r\n\"ProdTypeName\":\"\346\234\215\350\243\205/\350\241\243\",\r\n\"Remark\":\"\",\r\n\"TypeFlag\":\"1\",\r\n\"UnitName\":\"\347\256\261\",\r\n\"WholeSalePrice\":\"0\"},\r\n{\"CurStock\":\"-3\",\r\n\"HighStock\":\"0\",\r\n\"InPrice\":\"1\",\r\n\"LowStock\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"OutPrice\":\"5\",\r\n\"ProdCode\":\"A002\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P2\",\r\n\"ProdItemID\":\"\",\r\n\"ProdName\":\"\350\242\234\360\237\230\200\",\r\n\"ProdTypeName\":\"\346\234\215\350\243\205/\350\241\243\",\r\n\"Remark\":\"\",\r\n\"TypeFlag\":\"2\",\r\n\"UnitName\":\"\347\233\222 \\\"\345\244\247\\\"\",\r\n\"WholeSalePrice\":\"2\"}],\r\n\"datatype\":\"\350\264\247\345\223\201\"}\r\n"},
             {"REC_SK1.json",
              "{\"DBVer\":\"2\",\r\n\"contents\":[{\"AccID\":\"1\",\r\n\"AccName\":\"\347\216\260\351\207\221\",\r\n\"BillAmount\":\"12.5\",\r\n\"BillCode\":\"XS1\",\r\n\"BillType\":\"1\",\r\n\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"OperateType\":\"U\",\r\n\"OweAmount\":\"0\",\r\n\"ProjectID\":\"\",\r\n\"ProjectName\":\"\",\r\n\"RecAmount\":\"10\",\r\n\"RecDate\":\"2026-12-01\",\r\n\"RecPayCode\":\"SK1\",\r\n\"RecPayID\":\"8\",\r\n\"Remark\":\"\346\224\266\\\\\346\254\276\",\r\n\"UserName\":\"\"},\r\n{\"AccID\":\"\",\r\n\"AccName\":\"\",\r\n\"BillAmount\":\"12.5\",\r\n\"BillCode\":\"XS1\",\r\n\"BillType\":\"1\",\r\n\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"OperateType\":\"U\",\r\n\"OweAmount\":\"0\",\r\n\"ProjectID\":\"\",\r\n\"ProjectName\":\"\",\r\n\"RecAmount\":\"2.5\",\r\n\"RecDate\":\"2026-12-01\",\r\n\"RecPayCode\":\"SK1\",\r\n\"RecPayID\":\"8\",\r\n\"Remark\":\"\346\224\266\\\\\346\254\276\",\r\n\"UserName\":\"\"}],\r\n\"datatype\":\"\350\265\204\351\207\221\"}\r\n"},
             {"SALE_XS1.json",
              "{\"DBVer\":\"5\",\r\n\"contents\":[{\"BillAmount\":\"12.5\",\r\n\"BillCode\":\"XS1\",\r\n\"BillDate\":\"2026-12-01\",\r\n\"BillType\":\"2\",\r\n\"CompanyCode\":\"C1\",\r\n\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"CreateDate\":\"2026-12-01 10:00:00\",\r\n\"DiscountAmount\":\"12.5\",\r\n\"DiscountRate\":\"0.95\",\r\n\"GetAmount\":\"12.50\",\r\n\"OperateType\":\"U\",\r\n\"Remark\":\"\345\244\207\\\\\346\263\250\",\r\n\"SaleID\":\"5\",\r\n\"UserID\":\"0\",\r\n\"UserName\":\"\",\r\n\"items\":[{\"Amount\":\"6\",\r\n\"BillCode\":\"XS1\",\r\n\"DiscountAmount\":\"5.7\",\r\n\"DiscountRate\":\"0.95\",\r\n\"Num\":\"2\",\r\n\"Price\":\"3\",\r\n\"ProdCode\":\"A001-1\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P1\",\r\n\"ProdItemID\":\"I1\",\r\n\"ProdName\":\"\350\241\254\350\241\253\",\r\n\"ProdTypeFlag\":\"1\",\r\n\"Remark\":\"\350\241\214\\\"\344\270\200\\\"\",\r\n\"SaleDiscountRate\":\"1\",\r\n\"SaleItemID\":\"1\",\r\n\"UnitName\":\"\347\256\261\"},\r\n{\"Amount\":\"5\",\r\n\"BillCode\":\"XS1\",\r\n\"DiscountAmount\":\"5\",\r\n\"DiscountRate\":\"0.95\",\r\n\"Num\":\"1\",\r\n\"Price\":\"5\",\r\n\"ProdCode\":\"A002\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P2\",\r\n\"ProdItemID\":\"\",\r\n\"ProdName\":\"\350\242\234\",\r\n\"ProdTypeFlag\":\"2\",\r\n\"Remark\":\"\",\r\n\"SaleDiscountRate\":\"1\",\r\n\"SaleItemID\":\"2\",\r\n\"UnitName\":\"\347\233\222 \\\"\345\244\247\\\"\"},\r\n{\"Amount\":\"1\",\r\n\"BillCode\":\"XS1\",\r\n\"DiscountAmount\":\"1\",\r\n\"DiscountRate\":\"0.95\",\r\n\"Num\":\"1\",\r\n\"Price\":\"1\",\r\n\"ProdCode\":\"\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P9\",\r\n\"ProdItemID\":\"\",\r\n\"ProdName\":\"\346\227\247\",\r\n\"ProdTypeFlag\":\"\",\r\n\"Remark\":\"\",\r\n\"SaleDiscountRate\":\"1\",\r\n\"SaleItemID\":\"3\",\r\n\"UnitName\":\"\"}]}],\r\n\"datatype\":\"\351\224\200\345\224\256\"}\r\n"},
         }},
        {"sale bill deleted", [] { ASSERT_EQ(C::MakeMobSaleBillFile(L"XS1", 1), 1); },
         {},
         {
             {"CUST_C1.json",
              "{\"DBVer\":\"4\",\r\n\"contents\":[{\"Addr\":\"\350\267\257\\n1\345\217\267\",\r\n\"Birthday\":\"\",\r\n\"CreateDate\":\"2026-12-01 10:00:00\",\r\n\"CurAmount\":\"0\",\r\n\"CurBalAmount\":\"7.5\",\r\n\"CustCode\":\"C1\",\r\n\"CustID\":\"3\",\r\n\"CustName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"CustPic\":\"\",\r\n\"CustType\":\"1\",\r\n\"Email\":\"\",\r\n\"Fax\":\"fax1\",\r\n\"InitAmount\":\"0\",\r\n\"InitBalAmount\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"PostCode\":\"\",\r\n\"Remark\":\"\",\r\n\"SearchCode\":\"ZS\",\r\n\"Sex\":\"\347\224\267\",\r\n\"Tel\":\"\"}],\r\n\"datatype\":\"\345\256\242\346\210\267\"}\r\n"},
             {"PROD_SALEBILL_XS1.json",
              "{\"DBVer\":\"3\",\r\n\"contents\":[{\"CurStock\":\"0\",\r\n\"HighStock\":\"50\",\r\n\"InPrice\":\"61\",\r\n\"LowStock\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"OutPrice\":\"99\",\r\n\"ProdCode\":\"A001-1\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P1\",\r\n\"ProdItemID\":\"I1\",\r\n\"ProdName\":\"\350\241\254\350\241\253 \\\"\346\226\260\\\"\",\r\n\"ProdTypeName\":\"\346\234\215\350\243\205/\350\241\243\",\r\n\"Remark\":\"\",\r\n\"TypeFlag\":\"1\",\r\n\"UnitName\":\"\347\256\261\",\r\n\"WholeSalePrice\":\"0\"},\r\n{\"CurStock\":\"-3\",\r\n\"HighStock\":\"0\",\r\n\"InPrice\":\"1\",\r\n\"LowStock\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"OutPrice\":\"5\",\r\n\"ProdCode\":\"A002\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P2\",\r\n\"ProdItemID\":\"\",\r\n\"ProdName\":\"\350\242\234\360\237\230\200\",\r\n\"ProdTypeName\":\"\346\234\215\350\243\205/\350\241\243\",\r\n\"Remark\":\"\",\r\n\"TypeFlag\":\"2\",\r\n\"UnitName\":\"\347\233\222 \\\"\345\244\247\\\"\",\r\n\"WholeSalePrice\":\"2\"}],\r\n\"datatype\":\"\350\264\247\345\223\201\"}\r\n"},
             {"REC_SK1.json",
              "{\"DBVer\":\"2\",\r\n\"contents\":[{\"OperateType\":\"D\",\r\n\"RecPayCode\":\"SK1\",\r\n\"RecPayID\":\"\"}],\r\n\"datatype\":\"\350\265\204\351\207\221\"}\r\n"},
             {"SALE_XS1.json",
              "{\"DBVer\":\"5\",\r\n\"contents\":[{\"BillCode\":\"XS1\",\r\n\"OperateType\":\"D\",\r\n\"SaleID\":\"\"}],\r\n\"datatype\":\"\351\224\200\345\224\256\"}\r\n"},
         }},
        {"purchase bill's records", [] { ASSERT_EQ(C::MakeMobPurBillFile(L"JH1", 0), 1); },
         {},
         {
             {"PROD_PURBILL_JH1.json",
              "{\"DBVer\":\"3\",\r\n\"contents\":[{\"CurStock\":\"0\",\r\n\"HighStock\":\"50\",\r\n\"InPrice\":\"61\",\r\n\"LowStock\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"OutPrice\":\"99\",\r\n\"ProdCode\":\"A001-1\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P1\",\r\n\"ProdItemID\":\"I1\",\r\n\"ProdName\":\"\350\241\254\350\241\253 \\\"\346\226\260\\\"\",\r\n\"ProdTypeName\":\"\346\234\215\350\243\205/\350\241\243\",\r\n\"Remark\":\"\",\r\n\"TypeFlag\":\"1\",\r\n\"UnitName\":\"\347\256\261\",\r\n\"WholeSalePrice\":\"0\"},\r\n{\"CurStock\":\"-3\",\r\n\"HighStock\":\"0\",\r\n\"InPrice\":\"1\",\r\n\"LowStock\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"OutPrice\":\"5\",\r\n\"ProdCode\":\"A002\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P2\",\r\n\"ProdItemID\":\"\",\r\n\"ProdName\":\"\350\242\234\360\237\230\200\",\r\n\"ProdTypeName\":\"\346\234\215\350\243\205/\350\241\243\",\r\n\"Remark\":\"\",\r\n\"TypeFlag\":\"2\",\r\n\"UnitName\":\"\347\233\222 \\\"\345\244\247\\\"\",\r\n\"WholeSalePrice\":\"2\"}],\r\n\"datatype\":\"\350\264\247\345\223\201\"}\r\n"},
             {"PUR_JH1.json",
              "{\"DBVer\":\"4\",\r\n\"contents\":[{\"BillAmount\":\"0\",\r\n\"BillCode\":\"JH1\",\r\n\"BillDate\":\"\",\r\n\"CompanyCode\":\"S1\",\r\n\"CompanyName\":\"\344\276\233\",\r\n\"CreateDate\":\"\",\r\n\"DiscountAmount\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"PayAmount\":\"100.50\",\r\n\"PurID\":\"3\",\r\n\"Remark\":\"\",\r\n\"UserID\":\"0\",\r\n\"UserName\":\"\",\r\n\"items\":[{\"Amount\":\"8\",\r\n\"BillCode\":\"JH1\",\r\n\"DiscountAmount\":\"0\",\r\n\"Num\":\"2\",\r\n\"Price\":\"4\",\r\n\"ProdCode\":\"A001-1\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P1\",\r\n\"ProdItemID\":\"I1\",\r\n\"ProdName\":\"\350\241\254\350\241\253\",\r\n\"ProdTypeFlag\":\"1\",\r\n\"PurItemID\":\"11\",\r\n\"Remark\":\"\",\r\n\"UnitName\":\"\347\256\261\"},\r\n{\"Amount\":\"-5\",\r\n\"BillCode\":\"JH1\",\r\n\"DiscountAmount\":\"0\",\r\n\"Num\":\"-1\",\r\n\"Price\":\"5\",\r\n\"ProdCode\":\"A002\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P2\",\r\n\"ProdItemID\":\"\",\r\n\"ProdName\":\"\350\242\234\",\r\n\"ProdTypeFlag\":\"2\",\r\n\"PurItemID\":\"12\",\r\n\"Remark\":\"\",\r\n\"UnitName\":\"\347\233\222 \\\"\345\244\247\\\"\"}]}],\r\n\"datatype\":\"\350\277\233\350\264\247\"}\r\n"},
             {"REC_FK1.json",
              "{\"DBVer\":\"2\",\r\n\"contents\":[{\"AccID\":\"1\",\r\n\"AccName\":\"\347\216\260\351\207\221\",\r\n\"BillAmount\":\"100\",\r\n\"BillCode\":\"JH1\",\r\n\"BillType\":\"2\",\r\n\"CompanyName\":\"\344\276\233\",\r\n\"OperateType\":\"U\",\r\n\"OweAmount\":\"0\",\r\n\"ProjectID\":\"\",\r\n\"ProjectName\":\"\",\r\n\"RecAmount\":\"100\",\r\n\"RecDate\":\"2026-12-01\",\r\n\"RecPayCode\":\"FK1\",\r\n\"RecPayID\":\"9\",\r\n\"Remark\":\"\",\r\n\"UserName\":\"\"}],\r\n\"datatype\":\"\350\265\204\351\207\221\"}\r\n"},
         }},
        {"product", [] { ASSERT_EQ(C::MakeMobProdFile(L"P1", L"I1", 0), 1); },
         {},
         {
             {"PROD_P1I1.json",
              "{\"DBVer\":\"2\",\r\n\"contents\":[{\"CurStock\":\"0\",\r\n\"HighStock\":\"50\",\r\n\"InPrice\":\"61\",\r\n\"LowStock\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"OutPrice\":\"99\",\r\n\"ProdCode\":\"A001-1\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P1\",\r\n\"ProdItemID\":\"I1\",\r\n\"ProdName\":\"\350\241\254\350\241\253 \\\"\346\226\260\\\"\",\r\n\"ProdTypeName\":\"\346\234\215\350\243\205/\350\241\243\",\r\n\"Remark\":\"\",\r\n\"TypeFlag\":\"1\",\r\n\"UnitName\":\"\347\256\261\",\r\n\"WholeSalePrice\":\"0\"}],\r\n\"datatype\":\"\350\264\247\345\223\201\"}\r\n"},
         }},
        {"customer's record", [] { ASSERT_EQ(C::MakeMobCustFile(L"C1", 0), 1); },
         {},
         {
             {"CUST_C1.json",
              "{\"DBVer\":\"2\",\r\n\"contents\":[{\"Addr\":\"\350\267\257\\n1\345\217\267\",\r\n\"Birthday\":\"\",\r\n\"CreateDate\":\"2026-12-01 10:00:00\",\r\n\"CurAmount\":\"0\",\r\n\"CurBalAmount\":\"7.5\",\r\n\"CustCode\":\"C1\",\r\n\"CustID\":\"3\",\r\n\"CustName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"CustPic\":\"\",\r\n\"CustType\":\"1\",\r\n\"Email\":\"\",\r\n\"Fax\":\"fax1\",\r\n\"InitAmount\":\"0\",\r\n\"InitBalAmount\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"PostCode\":\"\",\r\n\"Remark\":\"\",\r\n\"SearchCode\":\"ZS\",\r\n\"Sex\":\"\347\224\267\",\r\n\"Tel\":\"\"}],\r\n\"datatype\":\"\345\256\242\346\210\267\"}\r\n"},
         }},
        {"receipt", [] { ASSERT_EQ(C::MakeMobRecFile(L"SK1", 0), 1); },
         {},
         {
             {"REC_SK1.json",
              "{\"DBVer\":\"2\",\r\n\"contents\":[{\"AccID\":\"1\",\r\n\"AccName\":\"\347\216\260\351\207\221\",\r\n\"BillAmount\":\"12.5\",\r\n\"BillCode\":\"XS1\",\r\n\"BillType\":\"1\",\r\n\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"OperateType\":\"U\",\r\n\"OweAmount\":\"0\",\r\n\"ProjectID\":\"\",\r\n\"ProjectName\":\"\",\r\n\"RecAmount\":\"10\",\r\n\"RecDate\":\"2026-12-01\",\r\n\"RecPayCode\":\"SK1\",\r\n\"RecPayID\":\"8\",\r\n\"Remark\":\"\346\224\266\\\\\346\254\276\",\r\n\"UserName\":\"\"},\r\n{\"AccID\":\"\",\r\n\"AccName\":\"\",\r\n\"BillAmount\":\"12.5\",\r\n\"BillCode\":\"XS1\",\r\n\"BillType\":\"1\",\r\n\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"OperateType\":\"U\",\r\n\"OweAmount\":\"0\",\r\n\"ProjectID\":\"\",\r\n\"ProjectName\":\"\",\r\n\"RecAmount\":\"2.5\",\r\n\"RecDate\":\"2026-12-01\",\r\n\"RecPayCode\":\"SK1\",\r\n\"RecPayID\":\"8\",\r\n\"Remark\":\"\346\224\266\\\\\346\254\276\",\r\n\"UserName\":\"\"}],\r\n\"datatype\":\"\350\265\204\351\207\221\"}\r\n"},
         }},
        {"collected, a record asked for twice", [] {
             // Here customer C1 is wanted three times, by each of the two sales and once directly,
             // yet a single CUST_C1.json is expected. It says DBVer 9, the number of the last
             // request. The numbers 4 and 7 turn up in no file, which shows that the earlier
             // requests did use up a number before the last one took their place.
             Collected([] {
                 // Accounts for DBVer 2 to 5: receipt SK1, the products, the customer and the
                 // sale. The customer's 4 is later replaced.
                 ASSERT_EQ(C::MakeMobSaleBillFile(L"XS1", 0), 1);
                 // XS2 has no receipt, so it accounts for three numbers and not four: products 6,
                 // customer 7 and sale 8. Its product file has a name of its own,
                 // PROD_SALEBILL_XS2.json, so it does not replace the one for XS1 although both
                 // sell product P1. The one line is item I2, which is why that record shows code
                 // A001-2 and price 98.25.
                 ASSERT_EQ(C::MakeMobSaleBillFile(L"XS2", 0), 1);
                 // The last request for a record that both sales have already asked for. It gets
                 // 9, and that is the version the file must hold.
                 ASSERT_EQ(C::MakeMobCustFile(L"C1", 0), 1);
             });
         },
         {},
         {
             {"CUST_C1.json",
              "{\"DBVer\":\"9\",\r\n\"contents\":[{\"Addr\":\"\350\267\257\\n1\345\217\267\",\r\n\"Birthday\":\"\",\r\n\"CreateDate\":\"2026-12-01 10:00:00\",\r\n\"CurAmount\":\"0\",\r\n\"CurBalAmount\":\"7.5\",\r\n\"CustCode\":\"C1\",\r\n\"CustID\":\"3\",\r\n\"CustName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"CustPic\":\"\",\r\n\"CustType\":\"1\",\r\n\"Email\":\"\",\r\n\"Fax\":\"fax1\",\r\n\"InitAmount\":\"0\",\r\n\"InitBalAmount\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"PostCode\":\"\",\r\n\"Remark\":\"\",\r\n\"SearchCode\":\"ZS\",\r\n\"Sex\":\"\347\224\267\",\r\n\"Tel\":\"\"}],\r\n\"datatype\":\"\345\256\242\346\210\267\"}\r\n"},
             {"PROD_SALEBILL_XS1.json",
              "{\"DBVer\":\"3\",\r\n\"contents\":[{\"CurStock\":\"0\",\r\n\"HighStock\":\"50\",\r\n\"InPrice\":\"61\",\r\n\"LowStock\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"OutPrice\":\"99\",\r\n\"ProdCode\":\"A001-1\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P1\",\r\n\"ProdItemID\":\"I1\",\r\n\"ProdName\":\"\350\241\254\350\241\253 \\\"\346\226\260\\\"\",\r\n\"ProdTypeName\":\"\346\234\215\350\243\205/\350\241\243\",\r\n\"Remark\":\"\",\r\n\"TypeFlag\":\"1\",\r\n\"UnitName\":\"\347\256\261\",\r\n\"WholeSalePrice\":\"0\"},\r\n{\"CurStock\":\"-3\",\r\n\"HighStock\":\"0\",\r\n\"InPrice\":\"1\",\r\n\"LowStock\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"OutPrice\":\"5\",\r\n\"ProdCode\":\"A002\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P2\",\r\n\"ProdItemID\":\"\",\r\n\"ProdName\":\"\350\242\234\360\237\230\200\",\r\n\"ProdTypeName\":\"\346\234\215\350\243\205/\350\241\243\",\r\n\"Remark\":\"\",\r\n\"TypeFlag\":\"2\",\r\n\"UnitName\":\"\347\233\222 \\\"\345\244\247\\\"\",\r\n\"WholeSalePrice\":\"2\"}],\r\n\"datatype\":\"\350\264\247\345\223\201\"}\r\n"},
             {"PROD_SALEBILL_XS2.json",
              "{\"DBVer\":\"6\",\r\n\"contents\":[{\"CurStock\":\"0\",\r\n\"HighStock\":\"40\",\r\n\"InPrice\":\"62\",\r\n\"LowStock\":\"0\",\r\n\"OperateType\":\"U\",\r\n\"OutPrice\":\"98.25\",\r\n\"ProdCode\":\"A001-2\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P1\",\r\n\"ProdItemID\":\"I2\",\r\n\"ProdName\":\"\350\241\254\350\241\253 \\\"\346\226\260\\\"\",\r\n\"ProdTypeName\":\"\346\234\215\350\243\205/\350\241\243\",\r\n\"Remark\":\"\",\r\n\"TypeFlag\":\"1\",\r\n\"UnitName\":\"\347\256\261\",\r\n\"WholeSalePrice\":\"0\"}],\r\n\"datatype\":\"\350\264\247\345\223\201\"}\r\n"},
             {"REC_SK1.json",
              "{\"DBVer\":\"2\",\r\n\"contents\":[{\"AccID\":\"1\",\r\n\"AccName\":\"\347\216\260\351\207\221\",\r\n\"BillAmount\":\"12.5\",\r\n\"BillCode\":\"XS1\",\r\n\"BillType\":\"1\",\r\n\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"OperateType\":\"U\",\r\n\"OweAmount\":\"0\",\r\n\"ProjectID\":\"\",\r\n\"ProjectName\":\"\",\r\n\"RecAmount\":\"10\",\r\n\"RecDate\":\"2026-12-01\",\r\n\"RecPayCode\":\"SK1\",\r\n\"RecPayID\":\"8\",\r\n\"Remark\":\"\346\224\266\\\\\346\254\276\",\r\n\"UserName\":\"\"},\r\n{\"AccID\":\"\",\r\n\"AccName\":\"\",\r\n\"BillAmount\":\"12.5\",\r\n\"BillCode\":\"XS1\",\r\n\"BillType\":\"1\",\r\n\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"OperateType\":\"U\",\r\n\"OweAmount\":\"0\",\r\n\"ProjectID\":\"\",\r\n\"ProjectName\":\"\",\r\n\"RecAmount\":\"2.5\",\r\n\"RecDate\":\"2026-12-01\",\r\n\"RecPayCode\":\"SK1\",\r\n\"RecPayID\":\"8\",\r\n\"Remark\":\"\346\224\266\\\\\346\254\276\",\r\n\"UserName\":\"\"}],\r\n\"datatype\":\"\350\265\204\351\207\221\"}\r\n"},
             {"SALE_XS1.json",
              "{\"DBVer\":\"5\",\r\n\"contents\":[{\"BillAmount\":\"12.5\",\r\n\"BillCode\":\"XS1\",\r\n\"BillDate\":\"2026-12-01\",\r\n\"BillType\":\"2\",\r\n\"CompanyCode\":\"C1\",\r\n\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"CreateDate\":\"2026-12-01 10:00:00\",\r\n\"DiscountAmount\":\"12.5\",\r\n\"DiscountRate\":\"0.95\",\r\n\"GetAmount\":\"12.50\",\r\n\"OperateType\":\"U\",\r\n\"Remark\":\"\345\244\207\\\\\346\263\250\",\r\n\"SaleID\":\"5\",\r\n\"UserID\":\"0\",\r\n\"UserName\":\"\",\r\n\"items\":[{\"Amount\":\"6\",\r\n\"BillCode\":\"XS1\",\r\n\"DiscountAmount\":\"5.7\",\r\n\"DiscountRate\":\"0.95\",\r\n\"Num\":\"2\",\r\n\"Price\":\"3\",\r\n\"ProdCode\":\"A001-1\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P1\",\r\n\"ProdItemID\":\"I1\",\r\n\"ProdName\":\"\350\241\254\350\241\253\",\r\n\"ProdTypeFlag\":\"1\",\r\n\"Remark\":\"\350\241\214\\\"\344\270\200\\\"\",\r\n\"SaleDiscountRate\":\"1\",\r\n\"SaleItemID\":\"1\",\r\n\"UnitName\":\"\347\256\261\"},\r\n{\"Amount\":\"5\",\r\n\"BillCode\":\"XS1\",\r\n\"DiscountAmount\":\"5\",\r\n\"DiscountRate\":\"0.95\",\r\n\"Num\":\"1\",\r\n\"Price\":\"5\",\r\n\"ProdCode\":\"A002\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P2\",\r\n\"ProdItemID\":\"\",\r\n\"ProdName\":\"\350\242\234\",\r\n\"ProdTypeFlag\":\"2\",\r\n\"Remark\":\"\",\r\n\"SaleDiscountRate\":\"1\",\r\n\"SaleItemID\":\"2\",\r\n\"UnitName\":\"\347\233\222 \\\"\345\244\247\\\"\"},\r\n{\"Amount\":\"1\",\r\n\"BillCode\":\"XS1\",\r\n\"DiscountAmount\":\"1\",\r\n\"DiscountRate\":\"0.95\",\r\n\"Num\":\"1\",\r\n\"Price\":\"1\",\r\n\"ProdCode\":\"\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P9\",\r\n\"ProdItemID\":\"\",\r\n\"ProdName\":\"\346\227\247\",\r\n\"ProdTypeFlag\":\"\",\r\n\"Remark\":\"\",\r\n\"SaleDiscountRate\":\"1\",\r\n\"SaleItemID\":\"3\",\r\n\"UnitName\":\"\"}]}],\r\n\"datatype\":\"\351\224\200\345\224\256\"}\r\n"},
             {"SALE_XS2.json",
              "{\"DBVer\":\"8\",\r\n\"contents\":[{\"BillAmount\":\"3\",\r\n\"BillCode\":\"XS2\",\r\n\"BillDate\":\"2026-12-02\",\r\n\"BillType\":\"2\",\r\n\"CompanyCode\":\"C1\",\r\n\"CompanyName\":\"\345\274\240\344\270\211 \\\"\344\270\211\\\"\",\r\n\"CreateDate\":\"2026-12-02 10:00:00\",\r\n\"DiscountAmount\":\"3\",\r\n\"DiscountRate\":\"1\",\r\n\"GetAmount\":\"0.00\",\r\n\"OperateType\":\"U\",\r\n\"Remark\":\"\",\r\n\"SaleID\":\"6\",\r\n\"UserID\":\"0\",\r\n\"UserName\":\"\",\r\n\"items\":[{\"Amount\":\"3\",\r\n\"BillCode\":\"XS2\",\r\n\"DiscountAmount\":\"3\",\r\n\"DiscountRate\":\"1\",\r\n\"Num\":\"1\",\r\n\"Price\":\"3\",\r\n\"ProdCode\":\"A001-2\",\r\n\"ProdExtProp\":\"\",\r\n\"ProdID\":\"P1\",\r\n\"ProdItemID\":\"I2\",\r\n\"ProdName\":\"\350\241\254\350\241\253\",\r\n\"ProdTypeFlag\":\"1\",\r\n\"Remark\":\"\",\r\n\"SaleDiscountRate\":\"1\",\r\n\"SaleItemID\":\"4\",\r\n\"UnitName\":\"\347\256\261\"}]}],\r\n\"datatype\":\"\351\224\200\345\224\256\"}\r\n"},
         }},
    };
    // As with the packets, the start state is restored for each case, so DBVer begins at 2 in each
    // of them and a failed case does not shift the numbers of those after it.
    for (const BytesCase& c : cases) Check(c);
}

} // namespace
} // namespace vel::testing
