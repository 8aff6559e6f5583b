// Saving a sale bill: number, lines with their stock in several units,
// receipts over several accounts, the prepaid balance, the customer's
// amounts, member cards, replacing a stored bill, the packet at commit, and
// a failure at any step leaving nothing behind.
#include "SaleSaveFixture.h"

#include "Util.h"

#include <filesystem>

namespace vel::testing {
namespace {

using Accounts = std::vector<std::vector<CString>>;

// Saves one bill and then reads back the tables it touches, each checked by a query of its own.
// The blank row is there to show that a line without a name leaves no trace: the stored lines, the
// totals, the stock and the packet below count two lines, not three.
TEST_F(SaleSaveTest, NewBillWritesEveryEffect)
{
    // Two boxes of 12 at 96 a box less 10%, three of an SKU item without a
    // price yet, and a blank row.
    const std::vector<SaleLineSpec> lines = {
        {.name = L"苹果", .prod = L"P1", .showUnit = L"箱", .coef = 12, .showCount = 2, .showPrice = 96, .rate = 0.9,
         .cost = 60, .bonus = 2},
        {.name = L"衬衫", .prod = L"P2", .item = L"I2", .showCount = 3, .showPrice = 45, .cost = 20},
        {.name = L"", .prod = L"P1", .showCount = 5},
    };
    // The two account rows add up to the 200 the head says was received: 150 in cash and 50
    // through the bank. The third text in a row tells the accounts apart.
    const CString id = Save({.get = 200}, lines, Accounts{{L"现金", L"150", L"1"}, {L"银行", L"50", L"2"}});
    ASSERT_NE(id, L"0") << m_error.GetString();
    EXPECT_TRUE(m_error.IsEmpty());

    const CString code = Of(id, L"BillCode");
    EXPECT_EQ(code.Left(3), L"XSD");
    // Two boxes at 96 less 10% make 172.80 and three items at 45 make 135.00, so 307.80 is due and
    // 107.80 is owed after the 200. Cost and bonus go by the shown count, not by base units: 2 x
    // 60 + 3 x 20 = 180 and 2 x 2 = 4.
    EXPECT_EQ(Of(id, L"printf('%.2f|%.2f|%.2f|%.2f',DiscountAmount,OweAmount,TotalSaleCost,TotalBonus)"),
              L"307.80|107.80|180.00|4.00");
    // A new bill takes its own number as its client number too, with this client's M01 beside it.
    // The key is checked by length alone because its text differs from one save to another.
    EXPECT_EQ(Of(id, L"UserID||'|'||EmpID||'|'||ClientBillCode||'|'||ClientNo||'|'||(length(FileKey)>=19)"),
              L"1|2|" + code + L"|M01|1");
    // The count is stored in base units, 2 boxes x 12 = 24, while the amount stays that of the
    // boxes. Both unit codes are kept, base before shown, so the first line reads 111/116 and the
    // second, sold in its base unit, 111/111.
    EXPECT_EQ(Scalar(L"SELECT group_concat(SaleCode||':'||SaleItemID||':'||SaleUnitCode||'/'||SaleShowUnitCode||':'||"
                     L"printf('%g',SaleCount)||':'||printf('%.2f',SaleAmount),' ') FROM T_SaleList ORDER BY ID"),
              L"P1::111/116:24:172.80 P2:I2:111/111:3:135.00");
    // Stock in base units; the product of SKU items holds their sum.
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdID||'='||printf('%g',CurStock),' ') FROM T_Prod WHERE ProdID IN "
                     L"('P1','P2') ORDER BY ProdID"),
              L"P1=76 P2=12");
    // Three of five are gone. The item had no price, so the line's 45 became its sale price.
    EXPECT_EQ(Scalar(L"SELECT printf('%g|%g',CurStock,SalePrice) FROM T_ProdItem WHERE ProdItemID='I2'"), L"2|45");
    // Outgoing goods stand in the ledger as negative counts in base units, priced per base unit
    // after the discount: 172.80 / 24 = 7.20.
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdID||':'||printf('%g',Count)||'@'||printf('%.2f',Price),' ') FROM "
                     L"T_ProdStock WHERE ChangeType='销售出货' ORDER BY ID"),
              L"P1:-24@7.20 P2:-3@45.00");
    // One receipt, one line per paying account, the accounts moved.
    EXPECT_EQ(Scalar(L"SELECT BillType||'|'||printf('%.2f|%.2f',RecAmount,OweAmount)||'|'||BillID FROM "
                     L"T_ReceiptsMain"),
              L"1|200.00|107.80|" + id);
    EXPECT_EQ(Scalar(L"SELECT group_concat(AccountName||':'||printf('%g',RecAmount)||':'||AmountType,' ') FROM "
                     L"T_Receipts ORDER BY ID"),
              L"现金:150:1 银行:50:1");
    EXPECT_EQ(Scalar(L"SELECT group_concat(printf('%g',CurAmount),' ') FROM T_Account ORDER BY AccID"), L"250 150");
    // The customer's amount rises by what the bill leaves unpaid, 307.80 - 200, and not by the
    // bill's total.
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"), 107.8);
    // The packet has its name once the transaction committed.
    std::string name;
    const Json::Value packet = Packet("M01_SALEBILL_", &name);
    EXPECT_EQ(packet["Data"]["BillCode"].asString(), code.ToUtf8());
    // The blank row is left out of the packet as well.
    EXPECT_EQ(packet["Data"]["BillData"].size(), 2u);
    EXPECT_EQ(packet["Data"]["IsNew"].asString(), "1");
    EXPECT_GE(Notices(), 1);

    // The counter moved on: the next bill gets the next number.
    const CString next = Save({}, {{.showCount = 1}});
    // The second bill is saved without a number in its head, so it has to draw one from the
    // counter the first save advanced.
    ASSERT_NE(next, L"0");
    EXPECT_NE(Of(next, L"BillCode"), code);
}

// Runs bills with different discounts, copies, units and payments through the same checks. The
// cases share one customer and one product, so the amounts each expects hold only because the loop
// resets both first.
TEST_F(SaleSaveTest, AmountsOfDiscountsCopiesAndBalance)
{
    struct Case {
        const char* name;
        SaleHeadSpec head;
        SaleLineSpec line;
        // Paid into the customer's prepaid balance before the bill is saved; 0 means no deposit is
        // made.
        double deposit;
        Accounts accounts;
        const wchar_t* owe;     // T_Sale.OweAmount
        const wchar_t* cust;    // CurAmount/BalanceAmount of the customer afterwards
        const wchar_t* remark;  // the cash receipt's remark after the date
        double stock;           // P1 afterwards
    } cases[] = {
        {"whole-bill discount paid in full", {.rate = 0.8, .get = 80}, {.showCount = 10}, 0, {{L"现金", L"80", L"1"}},
         L"0.00", L"0.00/0.00", L"单据收现款80.00", 90},
        {"owing part of it", {.get = 30}, {.showCount = 10}, 0, {{L"现金", L"30", L"1"}}, L"70.00", L"70.00/0.00",
         L"单据收现款30.00", 90},
        {"two doses", {.due = 100, .get = 150, .copies = 2}, {.showCount = 10, .copies = 2}, 0,
         {{L"现金", L"150", L"1"}}, L"50.00", L"50.00/0.00", L"单据收现款150.00", 80},
        {"part from the prepaid balance", {.get = 100, .bal = 30}, {.showCount = 10}, 50, {{L"现金", L"70", L"1"}},
         L"0.00", L"0.00/20.00", L"单据收现款70.00", 90},
        {"a line price per box", {.get = 0}, {.showUnit = L"箱", .coef = 12, .showCount = 1, .showPrice = 100}, 0, {},
         L"100.00", L"100.00/0.00", L"", 88},
    };
    // Worked figures: ten at 10 with rate 0.8 are 80, paid in full. Two doses of ten make 2 x 100
    // = 200 due, 50 owed after 150, and take 20 from stock. With 30 from the balance, only 70 of
    // the 100 received is cash, and a deposit of 50 keeps 20. One box at 100 is owed as 100 but
    // takes 12 base units, leaving 88.
    for (const Case& c : cases) {
        // Receipts go before the deposit is made, otherwise the deposit's own receipt would be
        // deleted and the balance would have nothing to draw on. Bills of earlier cases stay in
        // T_Sale, which is why the bill is read by its id.
        Exec(L"DELETE FROM T_Receipts; DELETE FROM T_ReceiptsMain; UPDATE T_Customer SET CurAmount=0,BalanceAmount=0;"
             L"UPDATE T_Prod SET CurStock=100 WHERE ProdID='P1'");
        if (c.deposit > 0) Deposit(c.deposit);
        const CString id = Save(c.head, {c.line}, c.accounts);
        ASSERT_NE(id, L"0") << c.name << " " << m_error.GetString();
        EXPECT_EQ(Of(id, L"printf('%.2f',OweAmount)"), c.owe) << c.name;
        EXPECT_EQ(Scalar(L"SELECT printf('%.2f/%.2f',CurAmount,BalanceAmount) FROM T_Customer WHERE CustCode='C1'"),
                  c.cust)
            << c.name;
        // Type 1 picks the sale's receipt and leaves out the deposit's, which is type 17. The case
        // that pays nothing has no such receipt and expects an empty remark. The text is cut at
        // the first 单 because the date before it is not part of what is compared.
        const CString remark = Scalar(L"SELECT Remark FROM T_ReceiptsMain WHERE BillType=1");
        EXPECT_EQ(remark.IsEmpty() ? remark : remark.Mid(remark.Find(L"单")), c.remark) << c.name;
        EXPECT_DOUBLE_EQ(Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), c.stock) << c.name;
        // Under a deposit's receipt its own amount counts negative and what bills draw from it
        // positive, so the negated sum is what is left: 50 - 30 = 20.
        if (c.head.bal > 0) {
            // The deposit gave what the balance lost.
            EXPECT_EQ(Scalar(L"SELECT printf('%.2f',-SUM(BalanceAmount)) FROM T_Receipts WHERE MainBillID IN (SELECT "
                             L"ID FROM T_ReceiptsMain WHERE BillType=17)"),
                      L"20.00")
                << c.name;
        }
    }
}

// The two deposits hold 20 + 10 + 5 = 35. Asking for 36 must save nothing at all, and asking for
// exactly 35 must empty both deposits, gift included. The refused case runs first, so the second
// one also shows that the refusal used up none of the balance.
TEST_F(SaleSaveTest, BalanceBeyondTheDepositsFailsTheWholeBill)
{
    // A gift that came with a deposit is balance too.
    Deposit(20, 10);
    Deposit(5);
    struct Case {
        const char* name;
        double bal;
        bool saved;
        const wchar_t* balanceAfter;
    } cases[] = {
        {"more than the deposits hold", 36, false, L"35.00"},
        {"deposits with their gift", 35, true, L"0.00"},
    };
    for (const Case& c : cases) {
        const CString before = State();
        // Cash makes up the rest of the 100, 64 or 65, so the payments match the amount received
        // in both cases and the balance is the one thing that can refuse the bill.
        const CString id = Save({.get = 100, .bal = c.bal}, {{.showCount = 10}}, {{L"现金", Num(100 - c.bal), L"1"}});
        EXPECT_EQ(id != L"0", c.saved) << c.name;
        EXPECT_EQ(Scalar(L"SELECT printf('%.2f',BalanceAmount) FROM T_Customer WHERE CustCode='C1'"),
                  c.balanceAfter)
            << c.name;
        if (!c.saved) {
            // The operator learns what the deposits hold and what was asked.
            EXPECT_EQ(m_error, L"客户预收款余额不足：只剩35.00元，本单扣余额36.00元，单据未保存！") << c.name;
            EXPECT_EQ(State(), before) << c.name;
        }
    }
    // What was drawn is summed over both deposits. It is 35 and not 71, so the refused bill left
    // no drawing behind.
    EXPECT_EQ(Scalar(L"SELECT printf('%.2f',SUM(BalanceAmount)) FROM T_Receipts WHERE MainBillID IN (SELECT ID FROM "
                     L"T_ReceiptsMain WHERE BillType=17) AND AmountType=2 AND BillType=1"),
              L"35.00");
}

// Saving a stored bill again replaces its row under a new SaleID. The test follows what must
// survive that: number, file key, client number and the money received in between. The bill goes
// from 100 to 80 with 40 received later, so 40 stays owed.
TEST_F(SaleSaveTest, SavingAgainKeepsTheKeyLaterReceiptsAndNumber)
{
    const CString first = Save({.get = 0}, {{.showCount = 10}});
    ASSERT_NE(first, L"0");
    const CString code = Of(first, L"BillCode"), fileKey = Of(first, L"FileKey");
    // Values this client would not give itself, so a kept client number can be told from one
    // written anew.
    Exec(L"UPDATE T_Sale SET ClientBillCode='M9-0001',ClientNo='M9'");
    // Money received for the bill afterwards.
    CString error;
    ASSERT_EQ(m_bll.ReceiveBillAmount(L"顾客", first, L"", 1, L"", error, L"老板", L"2024-05-11", Json::Value(), 40, 0),
              1)
        << error.GetString();
    // The bill of 100 less the 40 just received.
    ASSERT_DOUBLE_EQ(Number(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"), 60);
    const CString counter = Scalar(L"SELECT LastNO FROM T_BillCode WHERE BillType='XSD'");
    // Clears away the packets written so far, so the one read at the end is that of the second
    // save.
    for (const std::string& f : Files()) std::filesystem::remove(UpFolder() + "/" + f);

    // The old SaleID together with the old number makes this a replacement; the amount received is
    // again 0, so the 40 can come only from the later receipt.
    const CString second = Save({.saleID = first, .code = code, .get = 0}, {{.showCount = 8}});
    ASSERT_NE(second, L"0") << m_error.GetString();
    EXPECT_NE(second, first);
    // The old row is gone, not kept beside the new one.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 1);
    EXPECT_EQ(Of(second, L"BillCode||'|'||FileKey||'|'||ClientBillCode||'|'||ClientNo"),
              code + L"|" + fileKey + L"|M9-0001|M9");
    // The head takes up the later 40 as received: 80 - 40 = 40 owed.
    EXPECT_EQ(Of(second, L"printf('%.2f|%.2f',RecBillGetAmount,OweAmount)"), L"40.00|40.00");
    // The later receipt follows the bill; the customer owes what is left.
    CString sql;
    // The receipt is looked up by the file key, which stays the same across saves, and must now
    // point to the new SaleID.
    sql.Format(L"SELECT COUNT(*) FROM T_Receipts WHERE SrcBillFileKey='%s' AND BillID=%s", fileKey.GetString(),
               second.GetString());
    EXPECT_EQ(Count(sql), 1);
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"), 40);
    // The first save's ten came back before eight were taken: 100 - 10 + 10 - 8 = 92. Its ledger
    // row went with it, so one row is left.
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), 92);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='销售出货'"), 1);
    // Under its old number the counter stays.
    EXPECT_EQ(Scalar(L"SELECT LastNO FROM T_BillCode WHERE BillType='XSD'"), counter);
    const Json::Value packet = Packet("M01_SALEBILL_");
    EXPECT_EQ(packet["Data"]["IsNew"].asString(), "0");
}

// The head row is written once, with the lines' totals, its file key and a
// kept bill's client number already in it: a new bill and a bill saved again.
TEST_F(SaleSaveTest, TheHeadIsWrittenOnceWithItsLastValues)
{
    // The trigger notes updates of T_Sale and not inserts, so an empty table means the row was
    // inserted with its final values. Both are temporary: they live on this connection and do not
    // become part of the shop's database file.
    Exec(L"CREATE TEMP TABLE head_writes(saleID)");
    Exec(L"CREATE TEMP TRIGGER head_written AFTER UPDATE ON main.T_Sale BEGIN INSERT INTO head_writes "
         L"VALUES(NEW.SaleID); END");
    const CString first = Save({.get = 0}, {{.showCount = 10, .cost = 3, .bonus = 0.5}, {.name = L""}});
    ASSERT_NE(first, L"0") << m_error.GetString();
    // Ten at cost 3 and bonus 0.5 give 30.00 and 5.00; the nameless line adds nothing. The three
    // ones stand for a key of full length and a client number equal to the bill's own.
    EXPECT_EQ(Of(first, L"printf('%.2f|%.2f',TotalSaleCost,TotalBonus)||'|'||(length(FileKey)>=19)||'|'||"
                        L"(ClientBillCode=BillCode)||'|'||ClientNo"),
              L"30.00|5.00|1|1|M01");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM head_writes"), 0);
    const CString code = Of(first, L"BillCode"), fileKey = Of(first, L"FileKey");
    // This update fires the trigger too and leaves a row for the first SaleID, so the last count
    // below asks for the second SaleID alone.
    Exec(L"UPDATE T_Sale SET ClientBillCode='M9-0001',ClientNo='M9'");
    const CString second = Save({.saleID = first, .code = code, .get = 0}, {{.showCount = 8, .cost = 2}});
    ASSERT_NE(second, L"0") << m_error.GetString();
    EXPECT_EQ(Of(second, L"printf('%.2f|%.2f',TotalSaleCost,TotalBonus)||'|'||FileKey||'|'||ClientBillCode||'|'||"
                         L"ClientNo"),
              L"16.00|0.00|" + fileKey + L"|M9-0001|M9");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM head_writes WHERE saleID=" + second), 0);
}

// A new bill that asks for a number another bill holds is not refused and does not replace that
// bill: it is saved under a fresh number and counts as new in its packet.
TEST_F(SaleSaveTest, ATakenNumberGivesTheBillAnother)
{
    Exec(L"INSERT INTO T_Sale(BillCode,CompanyCode,CompanyName,BillDate) VALUES ('XSD-TAKEN','C1','顾客','2024-05-01')");
    const CString id = Save({.code = L"XSD-TAKEN"}, {{.showCount = 1}});
    ASSERT_NE(id, L"0");
    const CString code = Of(id, L"BillCode");
    EXPECT_NE(code, L"XSD-TAKEN");
    EXPECT_EQ(code.Left(3), L"XSD");
    EXPECT_EQ(Packet("M01_SALEBILL_")["Data"]["IsNew"].asString(), "1");
    // Lines, ledger and receipt all carry the number the bill got.
    CString sql;
    sql.Format(L"SELECT (SELECT COUNT(*) FROM T_SaleList WHERE SaleBillCode='%s')||(SELECT COUNT(*) FROM T_ProdStock "
               L"WHERE BillCode='%s')",
               code.GetString(), code.GetString());
    // Two counts of one written side by side, not eleven: one line and one ledger row.
    EXPECT_EQ(Scalar(sql), L"11");
}

// Line extensions are matched to lines by position. One extension for two card lines therefore
// makes one card, for the first line.
TEST_F(SaleSaveTest, MemberCardsSoldOnLines)
{
    Json::Value card;
    card["AddAmount"] = "100";
    card["FreeAmount"] = "20";
    card["StartDate"] = "2024-05-10";
    card["EndDate"] = "2025-05-10";
    const std::vector<SaleLineSpec> lines = {
        {.name = L"储值卡", .prod = L"SV", .showPrice = 100, .flag = L"1024", .sno = L"VIP001"},
        // Beyond the line extensions: neither extension row nor card.
        {.name = L"储值卡", .prod = L"SV", .showPrice = 100, .flag = L"1024", .sno = L"VIP002"},
    };
    // Set before the save, because the card takes the telephone from the customer when it is
    // written.
    Exec(L"UPDATE T_Customer SET Tel='13911112222' WHERE CustCode='C1'");
    const CString id = Save({.get = 200}, lines, {{L"现金", L"200", L"1"}}, Json::Value(), {card});
    ASSERT_NE(id, L"0") << m_error.GetString();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillListExtend"), 1);
    // The card carries its holder's telephone, by which the card lists find it.
    EXPECT_EQ(Scalar(L"SELECT CardNo||'|'||CustCode||'|'||printf('%g',LeaveAmount)||'|'||(CardID=(SELECT BillListExID "
                     L"FROM T_BillListExtend))||'|'||InitPassWord FROM T_VipCard"),
              L"VIP001|C1|120|1|13911112222");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE CardID=(SELECT CardID FROM T_VipCard)"), 1);

    // A card that cannot be written (its number belongs to another card)
    // fails the bill: no bill is left without the card it sold.
    Exec(L"INSERT INTO T_VipCard(CardID,CardNo,CustCode,CustName,ShopName,Status) VALUES ('OTHER','VIP009','C9','别人','',1)");
    // Taken after the other card is inserted, so the comparison covers the failed save alone.
    const CString before = State();
    const std::vector<SaleLineSpec> taken = {
        {.name = L"储值卡", .prod = L"SV", .showPrice = 100, .flag = L"1024", .sno = L"VIP009"}};
    EXPECT_EQ(Save({.get = 100}, taken, {{L"现金", L"100", L"1"}}, Json::Value(), {card}), L"0");
    EXPECT_EQ(m_error, L"保存会员卡失败!卡号[VIP009]已被其他会员卡使用，不能保存！");
    EXPECT_EQ(State(), before);
}

// A card is no goods: its sale, a second save and a deletion leave the
// card product's stock and ledger alone, while the goods beside it move.
TEST_F(SaleSaveTest, CardProductsKeepNoStock)
{
    // One product for each of the three card flags, all starting at stock 0, so any movement would
    // show as a value other than 0.
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,CurStock,TypeFlag,SalePrice,Status,TypeID) VALUES "
         L"('CC','次卡','111',0,256,50,'1','121'),('PC','期限卡','111',0,512,80,'1','121'),"
         L"('VC','储值卡','111',0,1024,100,'1','121')");
    const std::vector<SaleLineSpec> lines = {
        {.name = L"次卡", .prod = L"CC", .showPrice = 50, .flag = L"256", .sno = L"K1"},
        {.name = L"期限卡", .prod = L"PC", .showPrice = 80, .flag = L"512", .sno = L"K2"},
        {.name = L"储值卡", .prod = L"VC", .showPrice = 100, .flag = L"1024", .sno = L"K3"},
        {.showCount = 2}};
    const auto cards = [this] {
        return Scalar(L"SELECT group_concat(ProdID||'='||printf('%g',CurStock),' ') FROM T_Prod WHERE ProdID IN "
                      L"('CC','PC','VC') ORDER BY ProdID");
    };
    // The cards cost 50 + 80 + 100 and the two goods 20, which the cash covers in full.
    const CString id = Save({.get = 250}, lines, {{L"现金", L"250", L"1"}});
    ASSERT_NE(id, L"0") << m_error.GetString();
    EXPECT_EQ(cards(), L"CC=0 PC=0 VC=0");
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdID,' ') FROM T_ProdStock ORDER BY ID"), L"P1");
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), 98);

    const CString code = Of(id, L"BillCode");
    // Gives the bill's goods back by its number, so P1 returns from 98 to 100. The card lines
    // carry counts as well, yet must be passed over here and in the call after it, just as in the
    // save.
    EXPECT_GE(m_bll.RestoreSaleBillStock(code), 0);
    EXPECT_EQ(cards(), L"CC=0 PC=0 VC=0");
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), 100);
    EXPECT_GE(m_bll.RollbackSaleBillStock(code), 0);
    EXPECT_EQ(cards(), L"CC=0 PC=0 VC=0");
}

// Each case plants a trigger that refuses one kind of write, saves the same bill and compares the
// whole state. SQLite's ABORT undoes the refused statement alone and leaves earlier writes in the
// open transaction, so the state matches only if the save reports the failure and the transaction
// is rolled back.
TEST_F(SaleSaveTest, AFailureAtAnyStepLeavesNothingBehind)
{
    // Gives the bill a balance to draw its 20 from.
    Deposit(50);
    // Called for its effect and not its result: notices raised up to here must not count in the
    // loop, which expects none.
    Notices();
    struct Case {
        const char* step;
        const wchar_t* trigger; // "<event> ON <table>"
        // The line extension and the member card have messages of their own; the other steps share
        // the general one.
        const wchar_t* error;
    } cases[] = {
        {"head", L"INSERT ON T_Sale", L"保存销售单失败!"},
        {"line", L"INSERT ON T_SaleList", L"保存销售单失败!"},
        {"product stock", L"UPDATE OF CurStock ON T_Prod", L"保存销售单失败!"},
        {"item stock", L"UPDATE OF CurStock ON T_ProdItem", L"保存销售单失败!"},
        {"stock ledger", L"INSERT ON T_ProdStock", L"保存销售单失败!"},
        {"line extension", L"INSERT ON T_BillListExtend", L"保存销售明细失败!"},
        {"member card", L"INSERT ON T_VipCard", L"保存会员卡失败!"},
        {"receipt head", L"INSERT ON T_ReceiptsMain", L"保存销售单失败!"},
        {"receipt line", L"INSERT ON T_Receipts", L"保存销售单失败!"},
        {"account balance", L"UPDATE ON T_Account", L"保存销售单失败!"},
        {"bill extension", L"INSERT ON T_BillExtend", L"保存销售单失败!"},
        {"customer amounts", L"UPDATE OF CurAmount ON T_Customer", L"保存销售单失败!"},
        {"number counter", L"UPDATE ON T_BillCode", L"保存销售单失败!"},
    };
    Json::Value extend;
    Json::Value cur;
    cur["FieldKey"] = "CurName";
    cur["Value"] = "人民币";
    extend["Text"].append(cur);
    // Belongs to the third line, the card. Extensions go by position, so the saves below put two
    // empty objects in front of it.
    Json::Value card;
    card["AddAmount"] = "10";
    // The lines are chosen so that every trigger has a write to refuse: a plain product, an SKU
    // item and a card. They come to 20 + 50 + 30 = 100, paid with 50 cash, 30 bank and 20 balance.
    // Nothing is owed, yet the customer case still fires, because UPDATE OF goes by the columns an
    // update sets and not by whether their values change.
    const std::vector<SaleLineSpec> lines = {
        {.name = L"苹果", .prod = L"P1", .showCount = 2},
        {.name = L"衬衫", .prod = L"P2", .item = L"I1", .showCount = 1, .showPrice = 50},
        {.name = L"储值卡", .prod = L"SV", .showPrice = 30, .flag = L"1024", .sno = L"VIP100"},
    };
    const CString before = State();
    for (const Case& c : cases) {
        CString sql;
        sql.Format(L"CREATE TRIGGER refuse BEFORE %s BEGIN SELECT RAISE(ABORT,'refused'); END;", c.trigger);
        Exec(sql);
        const CString id = Save({.get = 100, .bal = 20}, lines, {{L"现金", L"50", L"1"}, {L"银行", L"30", L"2"}}, extend,
                                {Json::Value(Json::objectValue), Json::Value(Json::objectValue), card});
        // Dropped at once, since the next case creates a trigger of the same name.
        Exec(L"DROP TRIGGER refuse");
        EXPECT_EQ(id, L"0") << c.step;
        EXPECT_EQ(m_error, c.error) << c.step;
        EXPECT_EQ(State(), before) << c.step;
        EXPECT_TRUE(Files().empty()) << c.step;
        EXPECT_EQ(Notices(), 0) << c.step;
    }
    // Without a refusal the same bill is saved with every effect.
    const CString id = Save({.get = 100, .bal = 20}, lines, {{L"现金", L"50", L"1"}, {L"银行", L"30", L"2"}}, extend,
                            {Json::Value(Json::objectValue), Json::Value(Json::objectValue), card});
    ASSERT_NE(id, L"0") << m_error.GetString();
    EXPECT_NE(State(), before);
    EXPECT_EQ(SalePackets(), 1);
}

// The last argument makes Save roll its transaction back after the bill was saved, so it still
// returns an id. Packet and notice must therefore wait for the commit and not for the save's
// success.
TEST_F(SaleSaveTest, ARolledBackSaveLeavesNoPacket)
{
    const CString before = State();
    EXPECT_NE(Save({.get = 10}, {{.showCount = 1}}, {{L"现金", L"10", L"1"}}, Json::Value(), {}, false), L"0");
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Notices(), 0);
}

// With _CLIENT_UPDATE set, the bill and its line extension are stored but no receipt, card or
// packet is made.
TEST_F(SaleSaveTest, ApplyingDownloadedDataWritesNoReceiptCardOrPacket)
{
    SetValue(L"_CLIENT_UPDATE", L"1");
    Json::Value card;
    card["AddAmount"] = "50";
    const CString id = Save({.get = 40}, {{.name = L"储值卡", .prod = L"SV", .showPrice = 100, .flag = L"512",
                                           .sno = L"VIP7"}},
                            {{L"现金", L"40", L"1"}}, Json::Value(), {card});
    ASSERT_NE(id, L"0") << m_error.GetString();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain") + Count(L"SELECT COUNT(*) FROM T_VipCard"), 0);
    EXPECT_EQ(SalePackets(), 0);
    // The 40 in the head still counts as received although no receipt was written: 100 - 40 = 60
    // owed.
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"), 60);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillListExtend"), 1);
}

// Saving a bill for an unknown name creates the customer. The currency comes from the bill's
// extension, falls back to 人民币 without one, and an unknown currency fails the save.
TEST_F(SaleSaveTest, ANewCustomerTakesTheBillsCurrency)
{
    struct Case {
        const wchar_t* cust;
        const char* currency; // in the extension, or nullptr
        const wchar_t* stored; // the new customer's currency, or the error
    } cases[] = {
        {L"新客甲", "美元", L"美元"},
        {L"新客乙", nullptr, L"人民币"},
        {L"新客丙", "火星币", L"币种不存在！"},
    };
    for (const Case& c : cases) {
        Json::Value extend;
        if (c.currency) {
            Json::Value e;
            e["FieldKey"] = "CurName";
            e["Value"] = c.currency;
            extend["Text"].append(e);
        }
        const CString id = Save({.cust = c.cust}, {{.showCount = 1}}, {}, extend);
        CString sql;
        sql.Format(L"SELECT CurName FROM T_Customer WHERE CustName='%s' AND CustType=1", c.cust);
        // The expected text is the error when the save returned "0" and otherwise the stored
        // currency, so one column serves both outcomes.
        EXPECT_EQ(id == L"0" ? m_error : Scalar(sql), c.stored) << CString(c.cust).GetString();
    }
}

// The tax rate is given in percent and stored as a fraction, 13 becoming 0.13. An empty customer
// or currency is refused before the currency's existence matters, and the name with quotes in it
// is taken as a whole, which matches no currency.
TEST_F(SaleSaveTest, CustomerCurrencyAndInvoiceSettings)
{
    struct Case {
        const wchar_t* cust;
        const wchar_t* currency;
        int tax;
        BOOL ok;
        const wchar_t* result; // stored settings or the error
    } cases[] = {
        {L"顾客", L"美元", 13, TRUE, L"美元|顾客发票|0.13|30"},
        {L"", L"美元", 13, FALSE, L"客户名或币种为空！"},
        {L"顾客", L"", 13, FALSE, L"客户名或币种为空！"},
        {L"顾客", L"火星币", 13, FALSE, L"币种不存在！"},
        {L"顾客", L"人民币' OR '1'='1", 0, FALSE, L"币种不存在！"},
    };
    for (const Case& c : cases) {
        CString error;
        EXPECT_EQ(m_bll.UpdateCustCurrency(c.cust, c.currency, L"顾客发票", c.tax, 30, error), c.ok);
        EXPECT_EQ(c.ok ? Scalar(L"SELECT CurName||'|'||InvoiceName||'|'||printf('%g',TaxRate)||'|'||PaymentTime FROM "
                                L"T_Customer WHERE CustCode='C1'")
                       : error,
                  c.result)
            << CString(c.currency).GetString();
    }
}

// SaveSaleBillZHY moves stock and stores the bill, but keeps no money on it. The caller opens and
// commits the transaction around it, as for the full save.
TEST_F(SaleSaveTest, ClinicSaveIsReduced)
{
    Deposit(10);
    std::vector<std::vector<CString>> lines = {MakeLine({.showCount = 3})};
    CString error;
    db().BeginTransaction();
    const CString id = m_bll.SaveSaleBillZHY(error, MakeHead({.saleID = L"0", .cust = L"病人甲", .get = 30, .bal = 10},
                                                             LinesTotal(lines)),
                                             lines, {{L"现金", L"30", L"1"}});
    db().CommitTransaction();
    ASSERT_NE(id, L"0") << error.GetString();
    // The head asked for 30 received and 10 from the balance; all three amounts are stored as 0
    // all the same, and nothing is owed.
    EXPECT_EQ(Of(id, L"printf('%.2f|%.2f|%.2f',BalAmount,RecBillGetAmount,OweAmount)"), L"0.00|0.00|0.00");
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), 97);
    // No receipt, no customer amounts, no packet.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=1"), 0);
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurAmount) FROM T_Customer WHERE CustName='病人甲'"), L"0");
    EXPECT_EQ(SalePackets(), 0);
    const CString code = Of(id, L"BillCode");

    // Saved again it keeps its number and its receipts, which follow the new id.
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,RecAmount) VALUES ('SKD-Z',1,'" +
         code + L"',1,'C1',5)");
    lines = {MakeLine({.showCount = 2})};
    db().BeginTransaction();
    // The receipt inserted above stands for money taken in between. The second save replaces the
    // bill's row, so the receipt has to be moved to the new id or it would point to a bill that is
    // gone.
    const CString again = m_bll.SaveSaleBillZHY(
        error, MakeHead({.saleID = id, .code = code, .cust = L"病人甲"}, LinesTotal(lines)), lines, {});
    db().CommitTransaction();
    ASSERT_NE(again, L"0") << error.GetString();
    EXPECT_EQ(Of(again, L"BillCode"), code);
    EXPECT_EQ(Scalar(L"SELECT BillID FROM T_ReceiptsMain WHERE RecCode='SKD-Z'"), again);
    // The first three came back before two were taken: 97 + 3 - 2 = 98.
    EXPECT_DOUBLE_EQ(Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), 98);
}

// Texts that parse as infinity or as no number are refused in lines and head alike, with one
// message. 1e999 looks like a number but is too large for a double.
TEST_F(SaleSaveTest, ABillWhoseNumbersAreNotNumbersIsRefusedWhole)
{
    const CString before = Scalar(L"SELECT (SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1')||'/'||"
                                  L"(SELECT printf('%g',SUM(CurAmount)) FROM T_Account)");
    struct Case {
        const char* what;
        bool head;
        // An index into the head or into the first line, depending on the flag before it.
        size_t field;
        const wchar_t* text;
    } cases[] = {
        {"count inf", false, CCustomerBLL::SALELINE_COUNT, L"inf"},
        {"shown count nan", false, CCustomerBLL::SALELINE_SHOWCOUNT, L"nan"},
        {"price -inf", false, CCustomerBLL::SALELINE_PRICE, L"-inf"},
        {"amount 1e999", false, CCustomerBLL::SALELINE_AMOUNT, L"1e999"},
        {"cost nan", false, CCustomerBLL::SALELINE_COST, L"nan"},
        {"received inf", true, CCustomerBLL::SALEMAIN_GETAMOUNT, L"inf"},
        {"due nan", true, CCustomerBLL::SALEMAIN_DISCOUNTAMOUNT, L"nan"},
        {"balance used inf", true, CCustomerBLL::SALEMAIN_BALAMOUNT, L"inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<CString>> lines{MakeLine(SaleLineSpec{})};
        SaleHeadSpec h;
        h.get = 10;
        // Built while the line is still intact, because the head's total is computed from the
        // lines. The bad text goes in afterwards, so it is the one thing wrong with the bill.
        std::vector<CString> head = MakeHead(h, LinesTotal(lines));
        (c.head ? head : lines[0])[c.field] = c.text;
        // Emptied so that a message left by the case before cannot pass for this one's.
        m_error.Empty();
        db().BeginTransaction();
        // Called directly and not through Save, so that the altered texts reach the save as they
        // are.
        const CString id = m_bll.SaveSaleBill(m_error, head, lines, {}, Json::Value(), {});
        db().RollbackTransaction();
        EXPECT_EQ(CString(L"0"), id);
        EXPECT_EQ(CString(L"单据中的数量、价格或金额不是有效的数字！"), m_error);
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Sale"));
        EXPECT_EQ(before, Scalar(L"SELECT (SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1')||'/'||"
                                 L"(SELECT printf('%g',SUM(CurAmount)) FROM T_Account)"));
    }
}

} // namespace
} // namespace vel::testing
