// What customer, receipt, product-import and quick-product operations tell
// the other machines and the mobile report: a packet after an operation that
// was done, none after one that failed or while downloaded data is applied.
#include "PacketTestFixture.h"

#include "AccountBLL.h"
#include "CustomerBLL.h"
#include "VelMainBLL.h"

#include <functional>

namespace vel::testing {
namespace {

// Runs customer, account and product operations on a test database and counts the files they leave
// in two folders: CSDataUp, with the packets for other machines, and MobData, with the records for
// the mobile report. SetUp seeds customer C1 and puts 100 on account 1. A test then sets
// _CLIENT_UPDATE or _ISCLIENT where the role matters, performs an operation, and looks files up by
// the start of their name. Clear has to run between steps, because the counts cover whatever has
// gathered in the folders since the last one. Failures are provoked by bad input or by SQLite
// triggers that raise ABORT.
class ModulePacketTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        SetValue(L"_CURUSERNAME", L"老板");
        Seed({L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount) VALUES "
              L"(1,'C1','甲','j',0,0)",
              L"UPDATE T_Account SET CurAmount=100 WHERE AccID=1"});
    }
    int Up(const std::string& prefix) const { return WithPrefix(prefix, "CSDataUp"); }
    int Mob(const std::string& prefix) const { return WithPrefix(prefix, "MobData"); }
    // rfind with position 0 can match at the start of the name alone, so this is a starts-with
    // test. An empty prefix matches every name, which makes Up("") the number of all packets in
    // the folder.
    int WithPrefix(const std::string& prefix, const char* folder) const
    {
        int n = 0;
        for (const std::string& f : Files(folder))
            if (f.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    void Clear()
    {
        // remove_all does nothing for a folder that is not there, so Clear may run before anything
        // was written.
        std::filesystem::remove_all(Path("CSDataUp"));
        std::filesystem::remove_all(Path("MobData"));
        // The result is dropped on purpose: reading the notices uses them up, so those of earlier
        // steps do not count in the next check.
        Notices();
    }
    // A sale bill of 甲 owing its 50.
    CString Bill(const wchar_t* code)
    {
        CString sql;
        // The row is inserted directly instead of through a sale operation, so making the bill
        // leaves no packet that a later count would pick up.
        sql.Format(L"INSERT INTO T_Sale(BillCode,CompanyCode,CompanyName,BillAmount,DiscountAmount,OweAmount,Copies,"
                   L"BillDate,CreateDate,IsSystem) VALUES ('%s','C1','甲',50,50,50,1,'2024-05-10','2024-05-10 10:00:00',0)",
                   code);
        Exec(sql);
        // Keeps the customer's debt in step with the bill's OweAmount. The 50 is added, not set,
        // so several bills of the same customer sum up.
        Exec(L"UPDATE T_Customer SET CurAmount=CurAmount+50 WHERE CustCode='C1'");
        sql.Format(L"SELECT SaleID FROM T_Sale WHERE BillCode='%s'", code);
        return Scalar(sql);
    }
    // Gives the code of the surviving record with the highest ID. After a rollback that is an
    // earlier record, whose files Clear has already removed, so a count by this code is then
    // expected to be 0.
    CString LastRecCode() { return Scalar(L"SELECT RecCode FROM T_ReceiptsMain ORDER BY ID DESC LIMIT 1"); }
    CCustomerBLL bll;
};

TEST_F(ModulePacketTest, StandAloneMoneyRecordsTravelUnlessBeingApplied)
{
    // A kind it does not write sends nothing.
    EXPECT_FALSE(CVelDataCommon::SaveBillReceipt(1, L"", L"", L"", L"", L"2024-05-10", L"r", L"甲", 10));
    EXPECT_TRUE(Files().empty());
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"", L"", L"2024-05-10", L"r", L"甲", 10));
    const std::string code = LastRecCode().ToUtf8();
    // The underscore after the code ends it within the file name. Without it a search for a code
    // such as QT1 would also match QT10.
    Json::Value p = Packet("M01_ZRECBILL_" + code + "_");
    EXPECT_EQ(p["DataType"].asString(), "RECBILL");
    EXPECT_EQ(Mob("REC_" + code), 1);
    // The refused call and the saved one together give one notice, although the save wrote both a
    // packet and a mobile record.
    EXPECT_EQ(Notices(), 1);

    // Received from the host: only the mobile report hears of it.
    Clear();
    SetValue(L"_CLIENT_UPDATE", L"1");
    // Here the code is passed in, so the record keeps FKD-H1 and the mobile file can be looked up
    // by it. With an empty code, as above, the operation makes one itself.
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(6, L"FKD-H1", L"", L"", L"", L"2024-05-10", L"r", L"乙", 4));
    EXPECT_EQ(Up(""), 0);
    EXPECT_EQ(Mob("REC_FKD-H1"), 1);

    // A rolled-back record leaves nothing behind.
    Clear();
    SetValue(L"_CLIENT_UPDATE", L"0");
    db().BeginTransaction();
    // The save reports success before the rollback, so the missing files show that writing them
    // hangs on the outcome of the transaction and not on the return value.
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"QT-R", L"", L"", L"", L"2024-05-10", L"r", L"甲", 3));
    db().RollbackTransaction();
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(Files("MobData").empty());
}

TEST_F(ModulePacketTest, LaterReceiptsAnnounceReceiptAndCustomer)
{
    const CString id = Bill(L"XSD1");
    // A list whose only element names no account books no line.
    Json::Value noAccount(Json::arrayValue);
    noAccount.append(Json::Value(Json::objectValue));
    noAccount[0]["BillID"] = id.ToUtf8();
    noAccount[0]["BillCode"] = "XSD1";
    noAccount[0]["GetAmount"] = "10";
    noAccount[0]["AccountID"] = "0";
    struct Case {
        const char* name;
        std::function<int(CString& error)> receive;
        // While this is "1", ReceiveBillAmount leaves out the mobile records too, unlike
        // SaveBillReceipt in the test above. One expected count can therefore serve the packet and
        // both mobile files.
        const wchar_t* clientUpdate;
        int result;
        int packets; // receipt packets and the two mobile records
    } cases[] = {
        {"applier's receipt",
         [&](CString& e) { return bll.SaveSaleReceipt(L"甲", id, L"", 1, L"", e, L"", L"", Json::Value(), 10, 0); },
         L"0", 1, 1},
        {"applier's receipt refused",
         [&](CString& e) { return bll.SaveSaleReceipt(L"甲", id, L"", 1, L"", e, L"", L"", noAccount, 10, 0); }, L"0",
         0, 0},
        {"receipt dialog",
         [&](CString& e) { return bll.ReceiveBillAmount(L"甲", id, L"", 1, L"", e, L"", L"", Json::Value(), 10, 0); },
         L"0", 1, 1},
        {"applying",
         [&](CString& e) { return bll.ReceiveBillAmount(L"甲", id, L"", 1, L"", e, L"", L"", Json::Value(), 10, 0); },
         L"1", 1, 0},
        // No such bill: refused, nothing sent.
        {"receipt dialog refused",
         [&](CString& e) {
             return bll.ReceiveBillAmount(L"甲", L"999", L"", 1, L"", e, L"", L"", Json::Value(), 10, 0);
         },
         L"0", 0, 0},
    };

    // The cases share one bill of 50. Three of them commit a receipt of 10, which leaves 20 owed
    // at the end, so no case fails because the bill is already paid.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        SetValue(L"_CLIENT_UPDATE", c.clientUpdate);
        CString error;
        // The operation runs inside the caller's transaction. Committing on result 1 alone drops
        // whatever a refused receipt had written before it gave up.
        db().BeginTransaction();
        const int result = c.receive(error);
        if (result == 1) {
            db().CommitTransaction();
        } else {
            db().RollbackTransaction();
        }
        EXPECT_EQ(result, c.result);
        const std::string code = LastRecCode().ToUtf8();
        EXPECT_EQ(Up("M01_ZRECBILL_" + code + "_"), c.packets);
        EXPECT_EQ(Mob("REC_" + code), c.packets);
        // A receipt changes what C1 owes, so the customer's record is expected in the mobile
        // folder together with the receipt's.
        EXPECT_EQ(Mob("CUST_C1"), c.packets);
    }
}

TEST_F(ModulePacketTest, DepositsTravelWhenAsked)
{
    struct Case {
        int writePacket;
        double amount;
        int result;
        // The three rows are a deposit sent, the same deposit with the packet switched off, and an
        // amount of 0, which is refused with -1 even though a packet was asked for.
        int packets;
    } cases[] = {{1, 20, 1, 1}, {0, 20, 1, 0}, {1, 0, -1, 0}};
    for (const Case& c : cases) {
        Clear();
        CString account;
        db().BeginTransaction();
        EXPECT_EQ(bll.ReceiveDeposit(L"甲", L"", L"0", L"", account, L"", L"2024-05-01", L"老板", c.writePacket, c.amount, 0),
                  c.result);
        const std::string code = LastRecCode().ToUtf8();
        if (c.result == 1) {
            db().CommitTransaction();
        } else {
            db().RollbackTransaction();
        }
        EXPECT_EQ(Up("M01_ZRECBILL_" + code + "_"), c.packets) << c.writePacket << " " << c.amount;
        // Comparing the whole folder with the same number shows that the deposit packet has no
        // companion, such as a packet for the customer.
        EXPECT_EQ(Up(""), c.packets);
    }
}

TEST_F(ModulePacketTest, DeletedReceiptIsAnnouncedOnlyWhenGone)
{
    const CString id = Bill(L"XSD1");
    CString error;
    ASSERT_EQ(bll.ReceiveBillAmount(L"甲", id, L"SKD-D1", 1, L"", error, L"", L"2024-05-11", Json::Value(), 10, 0), 1);
    // DeleteReceipt takes the ID of a T_Receipts line, neither the receipt code nor the ID of the
    // header.
    const CString line = Scalar(L"SELECT ID FROM T_Receipts WHERE RecCode='SKD-D1'");

    // A receipt that cannot be deleted is not announced as deleted.
    Clear();
    // The trigger blocks the header row. RAISE(ABORT) undoes the failing statement but leaves the
    // transaction open, so the rollback below is needed to restore lines that were deleted before
    // it. The successful deletion later uses the same line ID and needs that line to be there.
    Exec(L"CREATE TRIGGER keep_head BEFORE DELETE ON T_ReceiptsMain BEGIN SELECT RAISE(ABORT,'kept'); END;");
    db().BeginTransaction();
    EXPECT_FALSE(bll.DeleteReceipt(line));
    db().RollbackTransaction();
    EXPECT_EQ(Up(""), 0);
    EXPECT_FALSE(bll.DeleteReceipt(L"424242"));
    EXPECT_EQ(Up(""), 0);

    Exec(L"DROP TRIGGER keep_head");
    db().BeginTransaction();
    ASSERT_TRUE(bll.DeleteReceipt(line));
    db().CommitTransaction();
    Json::Value p = Packet("M01_REC_SKD-D1_");
    EXPECT_EQ(p["AUD"].asString(), "D");
    // Covers everything since Clear, so it also shows that the two failed deletions raised no
    // notice.
    EXPECT_EQ(Notices(), 1);
}

TEST_F(ModulePacketTest, DeletedSaleBillIsAnnouncedOnlyWhenGone)
{
    struct Case {
        const char* name;
        // With 1 the bill is about to be saved again, so no deletion packet goes out, while the
        // mobile record is still written.
        int keepLater;
        const wchar_t* lockDate; // a period lock, or none
        const wchar_t* isClient;
        const wchar_t* clientUpdate;
        int result;
        int deletePackets;
        int mobRecords;
    } cases[] = {
        {"deleted", 0, nullptr, L"0", L"0", 1, 1, 1},
        {"replaced by its edited version", 1, nullptr, L"0", L"0", 1, 0, 1},
        {"locked", 0, L"2030-01-01", L"0", L"0", 0, 0, 0},
        {"a client applying the host's deletion", 0, nullptr, L"1", L"1", 1, 0, 1},
        // The applier passes it on itself, under the key it came with.
        {"the host applying a client's deletion", 0, nullptr, L"0", L"1", 1, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // The locked case commits its lock row. Left in place, it would also refuse the two cases
        // that follow.
        Exec(L"DELETE FROM T_MonthBalance");
        if (c.lockDate) {
            CString sql;
            // The lock date 2030-01-01 lies after the bill date 2024-05-10, so the bill falls into
            // the closed period and its deletion returns 0.
            sql.Format(L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (1,'%s')", c.lockDate);
            Exec(sql);
        }
        SetValue(L"_ISCLIENT", c.isClient);
        SetValue(L"_CLIENT_UPDATE", c.clientUpdate);
        CString code;
        // Every case gets a bill of its own, XSD-P1 to XSD-P5, because most cases delete theirs
        // and the locked one stays in the table.
        code.Format(L"XSD-P%d", ++n);
        const CString id = Bill(code);
        db().BeginTransaction();
        const int result = bll.DeleteSaleBill(id, c.keepLater, 0);
        // Committed even when the deletion was refused, so that a packet held back until the
        // commit would show up in the counts instead of vanishing with a rollback.
        db().CommitTransaction();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Up("M01_SALE_" + code.ToUtf8() + "_"), c.deletePackets);
        EXPECT_EQ(Mob("SALE_" + code.ToUtf8()), c.mobRecords);
    }
}

TEST_F(ModulePacketTest, FailedSaleBillDeletionLeavesNoTrace)
{
    const CString id = Bill(L"XSD-F");
    CString account;
    ASSERT_EQ(bll.ReceiveDeposit(L"甲", L"DJ-F", L"0", L"", account, L"", L"2024-05-01", L"老板", 0, 30, 0), 1);
    // Of the bill's 50, 20 is paid in cash and 10 is taken from deposit DJ-F, 30 in all, which
    // leaves 20 owed. The 10 is essential: it creates the line with the deposit's code as RecCode
    // and SKD-F as BillCode, and that is the line the trigger protects.
    ASSERT_EQ(bll.SaveBillReceipt(id, L"XSD-F", L"SKD-F", 1, L"C1", L"甲", L"老板", L"r", L"2024-05-10", 50, 1, 30, 20, 10,
                                  {{L"现金", L"20", L"1"}}),
              1);
    Clear();
    // The deposit's use cannot be given back: the deletion fails as a whole.
    Exec(L"CREATE TRIGGER keep_use BEFORE DELETE ON T_Receipts WHEN OLD.RecCode='DJ-F' AND OLD.BillCode='SKD-F' BEGIN "
         L"SELECT RAISE(ABORT,'kept'); END;");
    db().BeginTransaction();
    EXPECT_EQ(bll.DeleteSaleBill(id, 0, 0), 0);
    db().RollbackTransaction();
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(Files("MobData").empty());
    // The bill still being there shows that the rollback took back the whole deletion, whatever
    // had been removed before the trigger fired.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='XSD-F'"), 1);
}

TEST_F(ModulePacketTest, DeletedCustomerIsAnnouncedOnlyWhenGone)
{
    Seed({L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C2','乙','y'),(1,'C3','丙','b')",
          L"INSERT INTO T_CustData(CustID,DataType,DataName,DataVal) VALUES ('C3','x','x','x')"});
    // The WHEN clause limits the block to C3, so the same trigger can stay in place while C2 and
    // C1 are deleted.
    Exec(L"CREATE TRIGGER keep_data BEFORE DELETE ON T_CustData WHEN OLD.CustID='C3' BEGIN SELECT RAISE(ABORT,'kept'); "
         L"END;");
    struct Case {
        const wchar_t* name;
        const wchar_t* code;
        const wchar_t* isClient;
        const wchar_t* clientUpdate;
        int result;
        int packets;
    } cases[] = {
        {L"丙", L"C3", L"0", L"0", 0, 0}, // its memo rows cannot go
        {L"乙", L"C2", L"1", L"1", 1, 0}, // the host's deletion reaching a client
        {L"", L"C1", L"0", L"0", 1, 1},
    };
    for (const Case& c : cases) {
        Clear();
        SetValue(L"_ISCLIENT", c.isClient);
        SetValue(L"_CLIENT_UPDATE", c.clientUpdate);
        db().BeginTransaction();
        // The last case passes an empty name, so the code alone has to identify the customer.
        const int result = bll.DeleteCustomer(c.name, c.code);
        if (result) {
            db().CommitTransaction();
        } else {
            db().RollbackTransaction();
        }
        EXPECT_EQ(result, c.result) << CString(c.code).ToUtf8();
        EXPECT_EQ(Up("M01_CUST_" + CString(c.code).ToUtf8() + "_"), c.packets) << CString(c.code).ToUtf8();
        EXPECT_EQ(Up(""), c.packets) << CString(c.code).ToUtf8();
    }
    // C2 is gone as well, although its deletion sent nothing: applying a change suppresses the
    // packet, not the work.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustCode IN ('C1','C2')"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustCode='C3'"), 1);
}

TEST_F(ModulePacketTest, SavedContactIsAnnouncedUnlessBeingApplied)
{
    auto fields = [](const wchar_t* name, const wchar_t* tel) {
        CStringArray f;
        // The meaning lies in the position: index 1 is the company's name, 2 the contact's name
        // and 3 the telephone number.
        for (const wchar_t* v : {L"", L"甲", name, tel, L"1990-03-04", L"", L"1"}) f.Add(v);
        return f;
    };
    CString error;
    ASSERT_EQ(bll.SaveContact(error, fields(L"小王", L"13800000001")), 1);
    Json::Value p = Packet("M01_CUSTCONTACT_");
    EXPECT_EQ(p["Data"]["ContactName"].asString(), "小王");
    // The fields hold the company's name 甲 and no code, so C1 was found through the seeded
    // customer row.
    EXPECT_EQ(p["Data"]["CompanyCode"].asString(), "C1");
    EXPECT_EQ(Notices(), 1);

    Clear();
    SetValue(L"_CLIENT_UPDATE", L"1");
    ASSERT_EQ(bll.SaveContact(error, fields(L"小李", L"13800000002")), 1);
    EXPECT_EQ(Up(""), 0);

    SetValue(L"_CLIENT_UPDATE", L"0");
    Exec(L"CREATE TRIGGER no_contact BEFORE INSERT ON T_Contact BEGIN SELECT RAISE(ABORT,'no'); END;");
    EXPECT_EQ(bll.SaveContact(error, fields(L"小张", L"13800000003")), 0);
    EXPECT_FALSE(error.IsEmpty());
    // Nothing was cleared since the contact that was being applied, so this 0 covers that save as
    // well as the failed one.
    EXPECT_EQ(Up(""), 0);
}

TEST_F(ModulePacketTest, QuickProductIsAnnounced)
{
    auto fields = [](const wchar_t* name) {
        return std::vector<CString>{name, L"690123", L"6", L"8", L"10", L"瓶", L"3", L"0", L"", L"0", L"", L"饮料", L""};
    };
    CString error;
    const CString record = CVelDataCommon::AddProduct(error, L"", fields(L"汽水"));
    ASSERT_FALSE(record.IsEmpty()) << error.ToUtf8();
    // The file names use the product ID, so it is read back from the table by name.
    const std::string prodID = Scalar(L"SELECT ProdID FROM T_Prod WHERE ProdName='汽水'").ToUtf8();
    Json::Value p = Packet("M01_BPROD_" + prodID + "_");
    EXPECT_EQ(p["DataType"].asString(), "PROD");
    EXPECT_EQ(Mob("PROD_" + prodID), 1);

    Clear();
    // Fires for 果汁 alone, so the failure comes from the insert itself and not from the fields,
    // which are otherwise those of the product saved above.
    Exec(L"CREATE TRIGGER no_prod BEFORE INSERT ON T_Prod WHEN NEW.ProdName='果汁' BEGIN SELECT RAISE(ABORT,'no'); END;");
    EXPECT_TRUE(CVelDataCommon::AddProduct(error, L"", fields(L"果汁")).IsEmpty());
    EXPECT_FALSE(error.IsEmpty());
    // A product that was not stored has no ID to look for, so the bare prefix is used to rule out
    // a packet for whatever product.
    EXPECT_EQ(Up("M01_BPROD_"), 0);
    EXPECT_TRUE(Files("MobData").empty());
}

TEST_F(ModulePacketTest, ImportedProductRowsAreAnnounced)
{
    // code, name, category, unit, retail, wholesale, purchase, cost, stock,
    // high, low, remark, template, SKU values, supplier
    auto row = [](const wchar_t* name, const wchar_t* stock, const wchar_t* sku) {
        CStringArray arr;
        // Columns are read by position: the name is at index 1, the stock at 8 and the SKU values
        // at 13. The template code is filled in only when there are SKU values, which separates a
        // SKU item from a simple product.
        for (const wchar_t* c : {L"", name, L"121", L"111", L"10", L"8", L"6", L"6", stock, L"0", L"0", L"r",
                                 *sku ? L"DFT100" : L"", sku, L"sup"})
            arr.Add(c);
        return arr;
    };
    const wchar_t* red = L"{\"颜色\":\"红\"}";
    struct Case {
        const char* name;
        CStringArray row;
        BOOL stored;
        // A stock change is expected when the row's stock differs from the stored one: 3 then 3
        // gives none, 3 then 5 gives one. A new item has no earlier stock to correct, so it gives
        // none either. The order of the cases therefore matters, and the refused one needs 杯子 to
        // exist already.
        int stockChanges;
    } cases[] = {
        {"new simple product", row(L"杯子", L"3", L""), TRUE, 0},
        {"same stock again", row(L"杯子", L"3", L""), TRUE, 0},
        {"corrected stock", row(L"杯子", L"5", L""), TRUE, 1},
        {"new SKU item", row(L"T恤", L"2", red), TRUE, 0},
        {"SKU item with corrected stock", row(L"T恤", L"4", red), TRUE, 1},
        {"refused: a simple product's name", row(L"杯子", L"1", red), FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        int kind = 0;
        CString error;
        db().BeginTransaction();
        EXPECT_EQ(CVelMainBLL::ImportProductEx(c.row, FALSE, kind, error, 2), c.stored);
        db().CommitTransaction();
        const CString prodID = Scalar(CString(L"SELECT ProdID FROM T_Prod WHERE ProdName='") + c.row[1] + L"'");
        // The query needs no WHERE because the red T恤 is the one SKU item this test creates, and
        // its second import updates that same item.
        const CString itemID = c.row[13].IsEmpty() ? CString() : Scalar(L"SELECT ProdItemID FROM T_ProdItem");
        // The key is the product ID directly followed by the item ID. For a simple product the
        // second part is empty.
        const std::string key = (prodID + itemID).ToUtf8();
        EXPECT_EQ(Up("M01_BPROD_" + key + "_"), c.stored ? 1 : 0);
        EXPECT_EQ(Mob("PROD_" + key), c.stored ? 1 : 0);
        EXPECT_EQ(Up("M01_STOCKCHANGE_"), c.stockChanges);
        // Only the stock change asks for the upload at once.
        EXPECT_EQ(Notices(), c.stockChanges);
    }
}

TEST_F(ModulePacketTest, OtherMachinesMoneyRecordsRemovedByClientCode)
{
    Seed({L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillType,RecAmount,ClientBillCode,ClientNo) VALUES "
          L"('QTSR1',0,5,30,'QTSR0009','M2')",
          L"INSERT INTO T_Receipts(RecCode,BillID,BillType,RecAmount,AccountID,ClientBillCode,ClientNo) VALUES "
          L"('QTSR1',0,5,30,1,'QTSR0009','M2')",
          L"UPDATE T_Account SET CurAmount=130 WHERE AccID=1"});
    struct Case {
        const wchar_t* code;
        // An empty code is refused with FALSE, but a code that matches nothing returns TRUE, so
        // repeating a deletion that was already done counts as success. The machine number must
        // match too.
        const wchar_t* no;
        BOOL result;
        int recordsLeft;
        int mobRecords;
    } cases[] = {
        {L"", L"M2", FALSE, 1, 0},
        {L"QTSR0009", L"M3", TRUE, 1, 0},        // another machine's record of that code
        {L"QTSR0009", L"M2", TRUE, 0, 1},
        {L"QTSR0009", L"M2", TRUE, 0, 0},        // already gone
    };
    for (const Case& c : cases) {
        Clear();
        EXPECT_EQ(CAccountBLL().DeleteRecPayByClientBillCode(c.code, c.no), c.result) << CString(c.no).ToUtf8();
        // The record consists of one header and one line, which must go together: the two counts
        // add up to 2 while it is there and 0 afterwards.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain") + Count(L"SELECT COUNT(*) FROM T_Receipts"),
                  2 * c.recordsLeft);
        EXPECT_EQ(Mob("REC_QTSR1"), c.mobRecords);
    }
    // The record had added 30 to the account, so 130 goes back to 100. The repeated deletion must
    // not take the 30 off again.
    EXPECT_DOUBLE_EQ(wcstod(Scalar(L"SELECT CurAmount FROM T_Account WHERE AccID=1"), nullptr), 100);
    // The mobile report is told that the record is gone.
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillType,RecAmount,ClientBillCode,ClientNo) VALUES ('QTSR2',0,5,1,'Q2','M2');"
         L"INSERT INTO T_Receipts(RecCode,BillID,BillType,RecAmount,AccountID) VALUES ('QTSR2',0,5,1,1)");
    // Here the header carries Q2 and M2 while the line has neither, so the record has to be found
    // through its header.
    ASSERT_TRUE(CAccountBLL().DeleteRecPayByClientBillCode(L"Q2", L"M2"));
    Json::Value rec = Packet("REC_QTSR2", nullptr, "MobData")["contents"][0];
    EXPECT_EQ(rec["OperateType"].asString(), "D");
    EXPECT_EQ(rec["RecPayCode"].asString(), "QTSR2");
}

TEST_F(ModulePacketTest, OtherMachinesReceiptsRemovedByClientCode)
{
    const CString id = Bill(L"XSD3");
    CString error;
    ASSERT_EQ(bll.ReceiveBillAmount(L"甲", id, L"SKD3", 1, L"", error, L"", L"2024-05-11", Json::Value(), 30, 0), 1);
    // The code and number of the other machine are put on the receipt's line and not on its
    // header, the reverse of QTSR2 above.
    Exec(L"UPDATE T_Receipts SET ClientBillCode='SKD0003',ClientNo='M1' WHERE RecCode='SKD3'");
    ASSERT_EQ(bll.ReceiveBillAmount(L"甲", id, L"SKD4", 1, L"", error, L"", L"2024-05-11", Json::Value(), 5, 0), 1);
    ASSERT_DOUBLE_EQ(wcstod(Scalar(L"SELECT OweAmount FROM T_Sale WHERE BillCode='XSD3'"), nullptr), 15);
    struct Case {
        const wchar_t* code;
        const wchar_t* no;
        const wchar_t* left; // receipt codes left
        // The bill of 50 has received 30 and 5, so 15 is owed. Removing SKD3 gives 15 + 30 = 45,
        // and removing SKD4 gives 45 + 5 = 50. An empty code removes nothing, yet this call still
        // returns TRUE, unlike DeleteRecPayByClientBillCode.
        double owed;         // the bill's owed amount afterwards
    } cases[] = {
        {L"SKD0003", L"M2", L"SKD3,SKD4", 15},
        {L"", L"M1", L"SKD3,SKD4", 15},
        {L"SKD0003", L"M1", L"SKD4", 45},
        {L"SKD4", L"", L"", 50},   // without a number: the local receipt code
        {L"SKD4", L"", L"", 50},   // nothing left to delete
    };
    SetValue(L"_CLIENT_UPDATE", L"1");
    for (const Case& c : cases) {
        EXPECT_TRUE(bll.DeleteReceiptByClientCode(c.code, c.no)) << CString(c.code).ToUtf8();
        // The inner query fixes the order of the codes. GROUP_CONCAT over no rows is NULL, which
        // IFNULL turns into the empty text expected once both receipts are gone.
        EXPECT_EQ(Scalar(L"SELECT IFNULL(GROUP_CONCAT(RecCode),'') FROM (SELECT RecCode FROM T_ReceiptsMain ORDER BY "
                         L"RecCode)"),
                  c.left);
        EXPECT_DOUBLE_EQ(wcstod(Scalar(L"SELECT OweAmount FROM T_Sale WHERE BillCode='XSD3'"), nullptr), c.owed);
    }
    // While changes are applied the deletion writes no packet of its own:
    // the applier passes it on under the key it came with.
    EXPECT_EQ(Up("M01_REC_SKD3_"), 0);
    EXPECT_EQ(Up("M01_REC_SKD4_"), 0);
}

} // namespace
} // namespace vel::testing
