// Start-up repairs of receipts, bill keys and the money tables, each on a
// hand-made database that has the fault and on one that has not.
#include "DBAdapterFixture.h"
#include "NewKeyCheck.h"

#include "Util.h"
#include "VelMainBLL.h"


namespace vel::testing {
namespace {

// Calls the static repair functions of CVelMainBLL on seeded tables and compares the rows
// afterwards. Failures are forced by a leftover table or by triggers that abort one statement, and
// the tests then check that the other changes of the same repair are gone too. Where a repair
// copies the machine number or shop name into rows, the test sets that value first. Rows that
// already hold a value are mixed with empty ones, since a repair may fill gaps but must not
// overwrite.
class RepairMoneyTest : public DBAdapterTest {};


TEST_F(RepairMoneyTest, ReceiptHeadsAreRebuiltAndTotalsRecomputed)
{
    // S1 appears on both a sale and a purchase below, so its two debts compete for the one
    // CurAmount.
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','Cust','c'),(2,'S1','Both','b')");
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,DiscountAmount,GetAmount) VALUES (10,'XS1','C1',100,20),"
         L"(11,'XS2','S1',50,0)");
    Exec(L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode,DiscountAmount,GetAmount) VALUES (5,'JH1','S1',80,10)");
    // Two lines of an orphan header 77, one line of an orphan header 0.
    Exec(L"INSERT INTO T_Receipts(RecCode,MainBillID,BillID,BillCode,BillType,CompanyCode,BillAmount,RecAmount,"
         L"BalanceAmount,AccountID) VALUES ('R1',77,0,'XS1',3,'C1',100,30,5,1),('R1',77,0,'XS1',3,'C1',100,10,NULL,1),"
         L"('R0',0,0,'',2,'S1',0,7,0,1)");
    // P1 is a header without lines; its 15 still has to count as paid on purchase 5.
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,RecAmount) VALUES ('P1',5,'JH1',4,15)");
    ASSERT_TRUE(CVelMainBLL::RebuildReceiptHeads());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode='R1'"), 1);
    // Received is 30 + 5 + 10 = 45, with the NULL balance counted as 0, which leaves 100 - 45 = 55
    // owed. The lines carry bill id 0, so the 10 was found through the bill code XS1.
    EXPECT_EQ(Scalar(L"SELECT RecAmount||'/'||OweAmount||'/'||UserName||'/'||BillID FROM T_ReceiptsMain WHERE RecCode='R1'"),
              L"45/55/老板/10");
    // Header id 0 names no header, so none is built for R0. Its line stays, and its 7 still leaves
    // the account in the last check.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode='R0'"), 0);
    // Both lines must move from the lost id 77 to the new header and receive the bill id as well.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE RecCode='R1' AND MainBillID=(SELECT ID FROM T_ReceiptsMain "
                    L"WHERE RecCode='R1') AND BillID=10"),
              2);
    // The bill's own GetAmount counts besides the receipts: 100 - 20 - 45 = 35.
    EXPECT_EQ(Scalar(L"SELECT RecBillGetAmount||'/'||OweAmount FROM T_Sale WHERE SaleID=10"), L"45/35");
    // The same sum for the purchase: 80 - 10 - 15 = 55.
    EXPECT_EQ(Scalar(L"SELECT PayBillGetAmount||'/'||OweAmount FROM T_Purchase WHERE PurID=5"), L"15/55");
    EXPECT_EQ(Scalar(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"), L"35");
    EXPECT_EQ(Scalar(L"SELECT CurAmount FROM T_Customer WHERE CustCode='S1'"), L"55"); // purchase debt wins
    // Bill types 3 count in, type 2 out: 30+5+10-7.
    EXPECT_EQ(Scalar(L"SELECT CurAmount FROM T_Account WHERE AccID=1"), L"38");
}

TEST_F(RepairMoneyTest, ReceiptRepairOnRightDataChangesNothing)
{
    // An amount of 10, fully paid and with nothing owed, agrees with itself, so there is nothing
    // to recompute.
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,DiscountAmount,GetAmount,OweAmount) VALUES (1,'XS1',10,10,0)");
    const auto out = CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
    // The first element is read next, so an empty result must stop the test here.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].key, L"DZD2005001");
    // A repair that finds no fault reports its own state.
    EXPECT_EQ(out[0].state, CVelMainBLL::RepairOutcome::NothingToDo);
}

TEST_F(RepairMoneyTest, ProjectTableRebuildKeepsRowsOrFailsWhole)
{
    // The table is replaced by one whose definition has AUTOINCREMENT, the mark by which the
    // checks below tell the two layouts apart.
    Exec(L"DROP TABLE T_Project");
    Exec(L"CREATE TABLE T_Project(ID INTEGER PRIMARY KEY AUTOINCREMENT, ProjectName VARCHAR(100) NOT NULL, SearchCode "
         L"VARCHAR(30), AccountType VARCHAR(30), ProjectType INTEGER, IsDisable INTEGER DEFAULT 0, IsDelete INTEGER "
         L"DEFAULT 0, IsSystem INTEGER DEFAULT 0, CreateDate VARCHAR(30), LastUpdateDate VARCHAR(30))");
    // The ids have a gap on purpose. Receipt lines refer to projects by id, so a rebuild that
    // numbered the rows afresh would break them.
    Exec(L"INSERT INTO T_Project(ID,ProjectName) VALUES (3,'收订金/欠款'),(19,'手动调整')");
    // A leftover copy table makes the first step fail: nothing may change.
    Exec(L"CREATE TABLE T_ProjectB(x)");
    EXPECT_FALSE(CVelMainBLL::RebuildProjectTable());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Project"), 2);
    // Find returns -1 when the text is absent, so this says that the table still has its previous
    // definition.
    EXPECT_NE(Scalar(L"SELECT sql FROM sqlite_master WHERE name='T_Project'").Find(L"AUTOINCREMENT"), -1);
    Exec(L"DROP TABLE T_ProjectB");
    // With the leftover gone the same call succeeds, so the failed attempt left nothing behind
    // that blocks a retry.
    EXPECT_TRUE(CVelMainBLL::RebuildProjectTable());
    EXPECT_EQ(Scalar(L"SELECT group_concat(ID||ProjectName) FROM T_Project"), L"3收订金/欠款,19手动调整");
    EXPECT_EQ(Scalar(L"SELECT sql FROM sqlite_master WHERE name='T_Project'").Find(L"AUTOINCREMENT"), -1);
    // The copy table must not remain, as it would make the next rebuild fail in the way shown
    // above.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM sqlite_master WHERE name='T_ProjectB'"), 0);
}

TEST_F(RepairMoneyTest, AccountTableOldLayoutGetsTheNewColumns)
{
    Exec(L"DROP TABLE T_Account");
    // This layout lacks AccGuid, ShopName, CurID and CurName. The insert below names no columns
    // and so depends on the order given here.
    Exec(L"CREATE TABLE T_Account(AccID INTEGER, AccType nvarchar(50), AccName nvarchar(100), AccBankNo nvarchar(100), "
         L"AccBankName nvarchar(100), InitAmount decimal(10,5), CurAmount decimal(10,5), Remark nvarchar(100), IsDefault "
         L"INTEGER, IsPOS INTEGER, Status int, CreateDate datetime, UpdateDate datetime)");
    Exec(L"INSERT INTO T_Account VALUES (1,'现金','现金','','',5,6,'',1,0,0,'2020-01-01','2020-01-02')");
    // The quote checks that the shop name is escaped when it is written into the rebuilt table.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"Shop'A");
    ASSERT_TRUE(CVelMainBLL::RebuildAccountTable());
    // Columns that existed keep their values, including UpdateDate. Of the added ones, AccGuid
    // stays empty, ShopName comes from the setting and the currency defaults to 人民币.
    EXPECT_EQ(Scalar(L"SELECT AccName||'/'||CurAmount||'/'||AccGuid||'/'||ShopName||'/'||CurID||'/'||CurName||'/'||UpdateDate "
                     L"FROM T_Account"),
              L"现金/6//Shop'A/d6e0b5daab6546948ef7019caa4109ee/人民币/2020-01-02");
}

TEST_F(RepairMoneyTest, AccountTableNewLayoutKeepsItsCurrency)
{
    // Account 5 already has a currency and a shop of its own, both different from what the rebuild
    // would fill in.
    Exec(L"INSERT INTO T_Account(AccID,AccName,CurID,CurName,ShopName) VALUES (5,'usd','cur-usd','美元','East')");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"West");
    ASSERT_TRUE(CVelMainBLL::RebuildAccountTable());
    EXPECT_EQ(Scalar(L"SELECT CurID||'/'||CurName||'/'||ShopName FROM T_Account WHERE AccID=5"), L"cur-usd/美元/East");
    // Account 1 has no shop name yet, so here the setting does apply.
    EXPECT_EQ(Scalar(L"SELECT ShopName FROM T_Account WHERE AccID=1"), L"West");
}

TEST_F(RepairMoneyTest, BillFileKeysAndClientCodes)
{
    SetValue(L"MACHNO", L"M'7");
    // Sale 1 lacks both values and sale 2 has both. The purchase below has a NULL key instead of
    // an empty one, and both kinds must count as missing.
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,FileKey,ClientBillCode) VALUES (1,'XS1','',''),(2,'XS2','K2','C2')");
    Exec(L"INSERT INTO T_Purchase(PurID,BillCode,FileKey,ClientBillCode) VALUES (1,'JH1',NULL,'')");
    // R2 and R3 belong to no bill, which marks them as deposits: type 3 becomes 17 and type 4
    // becomes 18. R1 points at sale 1 and keeps its type.
    Exec(L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,FileKey,ClientBillCode) VALUES "
         L"(1,'R1',1,'XS1',3,'',''),(2,'R2',0,'',3,'k',''),(3,'R3',0,'',4,'k','')");
    // The line R4 has no header with id 9, so its source key can only come from its own bill id,
    // code and type.
    Exec(L"INSERT INTO T_Receipts(RecCode,MainBillID,BillID,BillCode,BillType,ClientBillCode) VALUES "
         L"('R1',1,1,'XS1',3,''),('R2',2,0,'',3,''),('R4',9,1,'JH1',4,'')");
    ASSERT_TRUE(CVelMainBLL::RepairBillFileKeys());
    const CString key = Scalar(L"SELECT FileKey FROM T_Sale WHERE SaleID=1");
    EXPECT_TRUE(IsNewKey(key)) << key.ToUtf8();
    // The line must hold the very key that the sale was given, so the sale's key has to exist
    // before it is copied.
    EXPECT_EQ(Scalar(L"SELECT SrcBillFileKey FROM T_Receipts WHERE RecCode='R1'"), key);
    EXPECT_EQ(Scalar(L"SELECT FileKey FROM T_Sale WHERE SaleID=2"), L"K2");
    EXPECT_EQ(Scalar(L"SELECT SrcBillFileKey FROM T_Receipts WHERE RecCode='R4'"),
              Scalar(L"SELECT FileKey FROM T_Purchase"));
    // A missing client code is taken from the bill's own code, together with this machine's
    // number.
    EXPECT_EQ(Scalar(L"SELECT ClientBillCode||'/'||ClientNo FROM T_Sale WHERE SaleID=1"), L"XS1/M'7");
    EXPECT_EQ(Scalar(L"SELECT ClientBillCode FROM T_Sale WHERE SaleID=2"), L"C2");
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillType) FROM T_ReceiptsMain"), L"3,17,18");
    // The line changes type along with its header; otherwise the two would disagree about the
    // deposit.
    EXPECT_EQ(Scalar(L"SELECT BillType FROM T_Receipts WHERE RecCode='R2'"), L"17");
}

TEST_F(RepairMoneyTest, BillFileKeysFailWhole)
{
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,FileKey,ClientBillCode) VALUES (1,'XS1','','')");
    Exec(L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,FileKey) VALUES (1,'R1',0,'',3,'')");
    // R1 has no bill, so the repair has to change its type, and the trigger refuses just that
    // update.
    Exec(L"CREATE TRIGGER stop_r BEFORE UPDATE OF BillType ON T_ReceiptsMain BEGIN SELECT RAISE(ABORT,'no'); END");
    EXPECT_FALSE(CVelMainBLL::RepairBillFileKeys());
    // Both columns are still empty, so whatever was written for the sale went back with the failed
    // step.
    EXPECT_EQ(Scalar(L"SELECT IFNULL(FileKey,'')||'/'||ClientBillCode FROM T_Sale"), L"/");
    EXPECT_EQ(Scalar(L"SELECT FileKey FROM T_ReceiptsMain"), L"");
}

TEST_F(RepairMoneyTest, ClientCodesAndCommunicationKeys)
{
    SetValue(L"MACHNO", L"3");
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,ClientBillCode) VALUES (1,'XS1',NULL),(2,'XS2','KEEP')");
    // The two contacts share id 1, so the key has to be filled in row by row; an update by id
    // would overwrite F.
    Exec(L"INSERT INTO T_Communicate(ContactID,ContactName,ContactTel,FileKey) VALUES (1,'a','1',NULL),(1,'b','2','F')");
    ASSERT_TRUE(CVelMainBLL::RepairClientBillCodes());
    // The first sale gives XS1 followed by machine number 3. The second keeps its code and gets no
    // machine number.
    EXPECT_EQ(Scalar(L"SELECT group_concat(ClientBillCode||ClientNo) FROM T_Sale"), L"XS13,KEEP");
    EXPECT_TRUE(IsNewKey(Scalar(L"SELECT FileKey FROM T_Communicate WHERE ContactName='a'")));
    EXPECT_EQ(Scalar(L"SELECT FileKey FROM T_Communicate WHERE ContactName='b'"), L"F");
}

TEST_F(RepairMoneyTest, LinesMixingCashAndBalanceGetTheirBalanceLine)
{
    SetValue(L"MACHNO", L"1");
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','Cust','c')");
    // A prepayment of 50 and one sale receipt that took 100 cash and 30 balance
    // on one line: the only such line is repaired as well.
    Exec(L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate) "
         L"VALUES (1,'D1',0,'',17,'C1','Cust',50,'2024-01-01'),(2,'S1',9,'XS9',1,'C1','Cust',130,'2024-02-01')");
    Exec(L"INSERT INTO T_Receipts(ID,RecCode,MainBillID,BillID,BillCode,BillType,CompanyCode,CompanyName,BillAmount,"
         L"RecAmount,BalanceAmount,AccountID,RecDate) VALUES (1,'D1',1,0,'',17,'C1','Cust',50,50,0,1,'2024-01-01'),"
         L"(2,'S1',2,9,'XS9',1,'C1','Cust',130,100,30,1,'2024-02-01')");
    // The repair both splits the line and draws 30 from deposit D1, because a balance line without
    // that draw would leave the deposit looking unspent.
    ASSERT_TRUE(CVelMainBLL::RepairBalanceLines());
    // The balance part comes off the received amount: 100 - 30 = 70.
    EXPECT_EQ(Scalar(L"SELECT RecAmount FROM T_Receipts WHERE ID=2"), L"70");
    // The new line carries the 30 in both amount columns and gets type 19, so that the two lines
    // again add up to the 100.
    EXPECT_EQ(Scalar(L"SELECT RecAmount||'/'||BalanceAmount||'/'||ProjectID||'/'||Remark FROM T_Receipts WHERE "
                     L"MainBillID=2 AND BillType=19"),
              L"30/30/3/扣余额30.00");
    // The balance was taken from the prepayment, under its header.
    EXPECT_EQ(Scalar(L"SELECT BalanceAmount||'/'||BillID FROM T_Receipts WHERE MainBillID=1 AND BillType=1"), L"30/2");
    // A second run must recognise the line as already split. Otherwise each start would split it
    // again and draw on the deposit once more.
    const int lines = Count(L"SELECT COUNT(*) FROM T_Receipts");
    ASSERT_TRUE(CVelMainBLL::RepairBalanceLines());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), lines);
}

TEST_F(RepairMoneyTest, BalanceRepairFailsWhole)
{
    Exec(L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,RecAmount) VALUES (2,'S1',9,'XS9',1,'C1',130)");
    Exec(L"INSERT INTO T_Receipts(ID,RecCode,MainBillID,BillID,BillCode,BillType,CompanyCode,RecAmount,BalanceAmount,"
         L"AccountID) VALUES (2,'S1',2,9,'XS9',1,'C1',100,30,1)");
    // Only the insert of the balance line is refused; lowering the received amount would still go
    // through.
    Exec(L"CREATE TRIGGER no_balance_line BEFORE INSERT ON T_Receipts WHEN NEW.BillType=19 BEGIN SELECT RAISE(ABORT,'no'); END");
    EXPECT_FALSE(CVelMainBLL::RepairBalanceLines());
    // Still 100 and not 70: without its balance line, the lowered amount would make 30 disappear.
    EXPECT_EQ(Scalar(L"SELECT RecAmount FROM T_Receipts WHERE ID=2"), L"100");
}

} // namespace
} // namespace vel::testing
