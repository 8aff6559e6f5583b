// One shop's day carried to two other machines as the download run applies
// packets: one applies each packet once, the other each twice (the second
// time under other file names, as a relayed or resent packet arrives). All
// three must keep the same books: the same rows by their natural keys, and
// on each machine accounts, stock and prepaid balances that agree with the
// rows they are built from.
#include "SyncApplyFixture.h"

#include "AccountBLL.h"
#include "CustomerBLL.h"
#include "ProductBLL.h"

namespace vel::testing {
namespace {

// A synchronised table compared by its natural key (nullptr: rows without
// one are compared whole), without the columns each machine stamps for
// itself: row ids and the ids that point at local rows, time stamps, and the
// origin stamps of a received record.
struct BookTable {
    const wchar_t* table;
    const wchar_t* key;
    std::initializer_list<const wchar_t*> local;
    const wchar_t* where = L"1=1";
};

const BookTable kBooks[] = {
    {L"T_Customer", L"CustCode", {L"ID", L"CreateDate", L"UpdateDate", L"LastUpdateDate"}},
    {L"T_Unit", L"UnitID", {L"ID", L"CreateDate", L"UpdateDate"}},
    {L"T_ProdType", L"ProdTypeID", {L"ID", L"CreateDate", L"UpdateDate"}},
    {L"T_Account", L"AccID", {L"CreateDate", L"UpdateDate"}},
    {L"T_Prod", L"ProdID", {L"ID", L"CreateDate", L"UpdateDate"}},
    {L"T_ProdItem", L"ProdItemID", {L"ID", L"CreateDate", L"UpdateDate"}},
    {L"T_MultiUnit", L"ProdID,MuUnitID", {L"ID", L"CreateDate", L"UpdateDate"}},
    {L"T_Sale", L"BillCode", {L"SaleID", L"CreateDate", L"LastUpdateDate", L"UpdateDate"}},
    {L"T_SaleList", nullptr, {L"ID", L"SaleID", L"CreateDate", L"UpdateDate", L"LastUpdateDate"}},
    {L"T_Purchase", L"BillCode", {L"PurID", L"CreateDate", L"LastUpdateDate", L"UpdateDate"}},
    {L"T_PurchaseList", nullptr, {L"ID", L"PurID", L"CreateDate", L"UpdateDate", L"LastUpdateDate"}},
    // An account's opening and adjustment records (types 7 and 8) are each
    // machine's own, numbered by it, as its account card writes them; the
    // balance checks below hold them to the accounts.
    {L"T_ReceiptsMain", L"RecCode", {L"ID", L"BillID", L"CreateDate", L"LastUpdateDate", L"UpdateDate"},
     L"BillType NOT IN (7,8)"},
    // The lines by which a receipt uses a deposit are booked by each machine
    // and carry its own origin stamp.
    {L"T_Receipts", nullptr,
     {L"ID", L"MainBillID", L"BillID", L"IsClient", L"ClientNo", L"CreateDate", L"LastUpdateDate", L"UpdateDate"},
     L"BillType NOT IN (7,8)"},
    // The stock change's rows; the other ledger rows are each machine's own
    // (a received product's opening stock is booked by the receiver).
    {L"T_ProdStock", nullptr, {L"ID", L"CreateDate", L"UpdateDate", L"LastUpdateDate"}, L"FileKey='SC1'"},
    {L"T_VipCard", L"CardID", {L"ID", L"CreateDate", L"UpdateDate"}},
    {L"T_VipCardOptList", L"OptID", {L"ID", L"CreateDate", L"UpdateDate"}},
    // Each customer's points movements: what the bills and receipts earned.
    {L"T_VipMemberScore", nullptr, {L"ID", L"CreateDate", L"UpdateDate"}},
};

// A table's rows by key, each as its compared columns' values; NULL and the
// empty text alike.
using BookRows = std::map<std::string, std::map<std::string, std::string>>;

class SyncApplyBooksTest : public SyncApplyTest {
protected:
    void SetUp() override
    {
        SyncApplyTest::SetUp();
        // Two more receivers, also started from the shop's database before
        // the day.
        m_twice = {MakeTempFolder("veltwice"), L"M03", L"1", L"TWICEKEY"};
        m_pairs = {MakeTempFolder("velpairs"), L"M04", L"1", L"PAIRSKEY"};
        db().CloseDB();
        for (Machine* m : {&m_twice, &m_pairs})
            std::filesystem::copy_file(Path("VelDB.db"), m->folder + "/VelDB.db");
        db().OpenDB(Folder() + L"/VelDB.db");
        for (Machine* m : {&m_twice, &m_pairs}) {
            Use(*m);
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", L"2");
        }
        Use(m_host);
    }
    void TearDown() override
    {
        SyncApplyTest::TearDown();
        RemoveTree(m_twice.folder);
        RemoveTree(m_pairs.folder);
    }

    std::vector<BookRows> Books()
    {
        std::vector<BookRows> out;
        for (const BookTable& t : kBooks) {
            BookRows& rows = out.emplace_back();
            CppSQLite3Query q = db().ExecQuery(CString(L"SELECT * FROM ") + t.table + L" WHERE " + t.where);
            for (; !q.eof(); q.nextRow()) {
                std::map<std::string, std::string> row;
                std::string whole;
                for (int i = 0; i < q.numFields(); ++i) {
                    const CString name = q.fieldName(i);
                    bool local = false;
                    for (const wchar_t* l : t.local) local = local || name == l;
                    if (local) continue;
                    row[name.ToUtf8()] = CString(q.getStringField(i, L"")).ToUtf8();
                    whole += name.ToUtf8() + "=" + row[name.ToUtf8()] + "|";
                }
                std::string key;
                if (t.key == nullptr) {
                    key = whole;
                    row.clear();
                } else {
                    CString list = t.key;
                    for (int at = 0; at >= 0;) {
                        const CString column = list.Tokenize(L",", at);
                        if (at >= 0) key += row[column.ToUtf8()] + "/";
                    }
                }
                // Rows without a key of their own may repeat.
                while (rows.count(key)) key += "+";
                rows[key] = row;
            }
        }
        return out;
    }
    // The machine's books against the sender's: every difference named by
    // table, key and column.
    void ExpectSameBooks(const std::vector<BookRows>& sent)
    {
        const std::vector<BookRows> here = Books();
        std::string diffs;
        for (size_t i = 0; i < here.size(); ++i) {
            const std::string table = CString(kBooks[i].table).ToUtf8();
            for (const auto& [key, row] : sent[i]) {
                const auto at = here[i].find(key);
                if (at == here[i].end()) {
                    diffs += table + " missing " + key + "\n";
                    continue;
                }
                for (const auto& [column, value] : row)
                    if (at->second.at(column) != value)
                        diffs += table + " " + key + " " + column + ": sent " + value + ", here " +
                                 at->second.at(column) + "\n";
            }
            for (const auto& [key, row] : here[i])
                if (!sent[i].count(key)) diffs += table + " extra " + key + "\n";
        }
        EXPECT_EQ(diffs, "");
    }

    // What must hold on every machine: each account's amount is its opening
    // amount and its money lines; each product's stock is its ledger's sum;
    // each prepaid balance is what the partner's deposits still hold.
    void ExpectBooksBalance(const char* machine)
    {
        SCOPED_TRACE(machine);
        EXPECT_EQ(Lines(L"SELECT a.AccName||' '||printf('%.2f',a.CurAmount-o.Opening-IFNULL((SELECT SUM(CASE WHEN "
                         L"r.BillType IN (1,3,5,7,8,9,10,11,12,13,17) THEN 1 ELSE -1 END*CASE WHEN r.BillType IN "
                         L"(17,18) THEN -r.BalanceAmount ELSE r.RecAmount END) FROM T_Receipts r WHERE "
                         L"r.AccountID=a.AccID),0)) FROM T_Account a JOIN S_Opening o ON o.AccID=a.AccID ORDER BY "
                         L"a.AccID"),
                  Lines(L"SELECT a.AccName||' 0.00' FROM T_Account a JOIN S_Opening o ON o.AccID=a.AccID ORDER BY "
                         L"a.AccID"));
        EXPECT_EQ(Lines(L"SELECT p.ProdName||' '||printf('%.2f',p.CurStock-IFNULL((SELECT SUM(s.Count) FROM "
                         L"T_ProdStock s WHERE s.ProdID=p.ProdID),0)) FROM T_Prod p WHERE p.ProdID IN (" +
                         m_dayProducts + L") AND p.Status='1' ORDER BY p.ProdName"),
                  Lines(L"SELECT p.ProdName||' 0.00' FROM T_Prod p WHERE p.ProdID IN (" + m_dayProducts +
                         L") AND p.Status='1' ORDER BY p.ProdName"));
        EXPECT_EQ(Lines(L"SELECT c.CustName||' '||printf('%.2f',c.BalanceAmount-IFNULL((SELECT SUM(ABS(m.RecAmount)+"
                         L"ABS(IFNULL(m.FreeAmount,0))-IFNULL((SELECT SUM(u.BalanceAmount) FROM T_Receipts u WHERE "
                         L"u.MainBillID=m.ID AND u.BillType<>m.BillType),0)) FROM T_ReceiptsMain m WHERE "
                         L"m.CompanyCode=c.CustCode AND m.BillType IN (17,18)),0)) FROM T_Customer c ORDER BY "
                         L"c.CustCode"),
                  Lines(L"SELECT c.CustName||' 0.00' FROM T_Customer c ORDER BY c.CustCode"));
    }

    CString Lines(const CString& sql)
    {
        CString out;
        CppSQLite3Query q = db().ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) out += CString(q.getStringField(0, L"")) + L"\n";
        return out;
    }

    // Each machine's accounts as the day found them.
    void NoteOpenings()
    {
        Exec(L"CREATE TABLE S_Opening(AccID int, Opening real); INSERT INTO S_Opening SELECT AccID,CurAmount FROM "
             L"T_Account");
    }

    CString NewProd(ProdInfo& p)
    {
        CProductBLL prod;
        CString error;
        EXPECT_TRUE(p.SKUID.IsEmpty() ? prod.SaveProd(p, error) : prod.SaveProdItem(p, error)) << error.ToUtf8();
        EXPECT_EQ(CVelDataCommon::MakeProdFile(p.ProdID, p.ProdItemID, 1, L""), 1);
        m_dayProducts += (m_dayProducts.IsEmpty() ? L"'" : L",'") + p.ProdID + L"'";
        return p.SKUID.IsEmpty() ? p.ProdID : p.ProdItemID;
    }
    ProdInfo Plain(const wchar_t* name, double in, double sale, double stock, int flag = 1)
    {
        ProdInfo p;
        p.ProdName = name;
        p.ProdCode = name;
        p.TypeID = m_type;
        p.UnitID = m_unit;
        p.InPrice = in;
        p.SalePrice = sale;
        p.CurStock = stock;
        p.TypeFlag = flag;
        // The product window opens a new product's stock as its opening stock.
        p.InitStock = stock;
        return p;
    }

    CString SaveCustomer(const wchar_t* name, const wchar_t* code)
    {
        CStringArray f;
        for (const wchar_t* v : {name, L"路2号", L"0755", L"", L"", L"", L"普通客户", L"0", L"", L"100", L"0", L"", L"",
                                 L"1", L"", L"", L"139", code})
            f.Add(v);
        CString saved = code, error;
        EXPECT_EQ(CCustomerBLL().SaveCustomer(saved, error, f), 1) << error.ToUtf8();
        EXPECT_EQ(CVelDataCommon::MakeCustFile(saved, 1, L""), 1);
        return saved;
    }

    CString SaveSupplier(const wchar_t* name)
    {
        CString code, msg;
        EXPECT_EQ(CSupplierBll().SaveSupplier(code, msg, {name, L"路3号", L"0756", L"", L"", L"", L"", L"0", L"",
                                                          L"100", L"0", L"", L"137", L""}),
                  1)
            << msg.GetString();
        EXPECT_EQ(CVelDataCommon::MakeCustFile(code, 1, L""), 1);
        return code;
    }

    CString PurBill(const wchar_t* supplier, const CString& prodID, double count, double price, double paid)
    {
        CString error;
        db().BeginTransaction();
        const CString amount = Num(count * price);
        const CString id = CSupplierBll().SavePurBill(
            error, {L"0", L"", supplier, L"2024-06-01", L"进货", L"", L"老板", amount, L"1", amount, Num(paid), L"0"},
            {{L"茶", L"", L"罐", L"罐", L"1", Num(count), Num(count), Num(price), Num(price), L"1", Num(price), amount,
              L"", L"", L"", prodID, L"", L"", L"", L"", L""}},
            paid > 0 ? std::vector<std::vector<CString>>{{L"银行", Num(paid), L"2"}} : std::vector<std::vector<CString>>{},
            Json::Value());
        db().CommitTransaction();
        EXPECT_NE(id, L"0") << error.ToUtf8();
        return id;
    }

    // A sale bill saved as its window saves it, with the points it earns.
    CString Sell(const SaleHeadSpec& h, const std::vector<SaleLineSpec>& lines,
                 const std::vector<std::vector<CString>>& accounts)
    {
        const CString id = Save(h, lines, accounts);
        EXPECT_NE(id, L"0") << m_error.ToUtf8();
        m_bll.SaveBillScore(h.cust, Scalar(L"SELECT BillCode FROM T_Sale WHERE SaleID=" + id), 3, L"", h.get, 0);
        return id;
    }

    // The rows by which a receipt pays one bill from accounts (name, amount, id).
    static Json::Value RepaidRows(const CString& saleID, const CString& code,
                                  const std::vector<std::vector<CString>>& accounts)
    {
        Json::Value rows(Json::arrayValue);
        for (const std::vector<CString>& a : accounts) {
            Json::Value e(Json::objectValue);
            e["BillID"] = saleID.ToUtf8();
            e["BillCode"] = code.ToUtf8();
            e["DisAmount"] = "0.00";
            e["OweAmount"] = "0.00";
            e["AccountName"] = a[0].ToUtf8();
            e["GetAmount"] = a[1].ToUtf8();
            e["Remark"] = "";
            e["AccountID"] = a[2].ToUtf8();
            rows.append(e);
        }
        return rows;
    }

    // The day: base data, products, partners, bills and money of every kind.
    void Day()
    {
        CCustomerBLL cust;
        CSupplierBll sup;
        CString error;
        Exec(L"INSERT INTO T_Account(AccID,AccName,AccBankNo,AccBankName,CurID,CurName,InitAmount,CurAmount) VALUES "
             L"(3,'微信','62','','d6e0b5daab6546948ef7019caa4109ee','人民币',0,0)");
        ASSERT_EQ(CVelDataCommon::MakeAccountFile(L"3", L""), 1);
        CProductBLL prod;
        // The unit's save sends its packet itself.
        ASSERT_TRUE(prod.SaveUnit(L"罐", m_unit));
        ASSERT_TRUE(prod.SaveUnit(L"箱", m_box));
        ASSERT_TRUE(prod.SaveProdType(L"茶叶", L"0", L"", m_type));
        ASSERT_EQ(CVelDataCommon::MakeProdTypeFile(m_type, 1, L""), 1);

        // A plain product without a cost of its own, a service item, a
        // product in two SKU items, and one that is deleted at the end.
        ProdInfo teaProd = Plain(L"茶", 3, 8, 10), washProd = Plain(L"清洗", 20, 50, 0, 1 | 16),
                 oldProd = Plain(L"旧货", 2, 5, 1);
        m_tea = NewProd(teaProd);
        m_wash = NewProd(washProd);
        ProdInfo red = Plain(L"杯", 4, 12, 6, 1 | 2);
        red.ProdCode.Empty();
        red.SKUID = L"DFT100";
        red.ProdItemCode = L"CUP-R";
        red.ProdItemName = L"杯";
        red.SKUVal = L"{\"颜色\":\"红\"}";
        m_cupRed = NewProd(red);
        ProdInfo blue = red;
        blue.ProdItemID.Empty();
        ASSERT_FALSE(blue.ProdID.IsEmpty());
        blue.ProdItemCode = L"CUP-B";
        blue.SKUVal = L"{\"颜色\":\"蓝\"}";
        blue.CurStock = blue.InitStock = 3;
        m_cupBlue = NewProd(blue);
        m_cup = red.ProdID;
        ASSERT_EQ(blue.ProdID, m_cup);
        const CString gone = NewProd(oldProd);
        // The tea sold by the box of six too.
        ASSERT_TRUE(prod.SaveMultiUnit(L"", m_tea, m_unit, m_box, 1, 45, 40, 18, 6));
        ASSERT_EQ(CVelDataCommon::MakeProdMuUnitFile(m_tea, 1, L""), 1);

        // Customers, one renamed; suppliers.
        SaveCustomer(L"王先生", L"");
        SaveCustomer(L"李女士", L"");
        m_renamed = SaveCustomer(L"赵先生", L"");
        SaveCustomer(L"赵总", m_renamed);
        SaveSupplier(L"茶厂");

        // A purchase paid in full, one owing, paid later.
        PurBill(L"茶厂", m_tea, 5, 3, 15);
        const CString owing = PurBill(L"茶厂", m_tea, 4, 3, 2);
        db().BeginTransaction();
        ASSERT_EQ(sup.SavePurPayment(L"茶厂", owing, L"", L"付款", error, L"老板", L"2024-06-02", Json::Value(), 6, 0),
                  1)
            << error.ToUtf8();
        db().CommitTransaction();

        // A deposit; sale bills part-paid, paid from the deposit,
        // discounted with a returned line, edited, deleted; a repayment.
        CString cash = L"现金";
        ASSERT_EQ(cust.ReceiveDeposit(L"王先生", L"", L"0", L"", cash, L"订金", L"2024-06-01", L"老板", 1, 100, 10), 1);
        const SaleLineSpec tea{.name = L"茶", .prod = m_tea, .unit = L"罐", .showUnit = L"罐", .showCount = 3,
                               .showPrice = 8};
        const SaleLineSpec wash{.name = L"清洗", .prod = m_wash, .unit = L"罐", .showUnit = L"罐", .showPrice = 50,
                                .flag = L"17"};
        const SaleLineSpec cup{.name = L"杯", .prod = m_cup, .item = m_cupRed, .unit = L"罐", .showUnit = L"罐",
                               .showCount = 2, .showPrice = 12};
        const SaleLineSpec returned{.name = L"杯", .prod = m_cup, .item = m_cupBlue, .unit = L"罐", .showUnit = L"罐",
                                    .showCount = -1, .showPrice = 12};
        const SaleLineSpec box{.name = L"茶", .prod = m_tea, .unit = L"罐", .showUnit = L"箱", .coef = 6,
                               .showPrice = 45};
        m_partPaid = Sell({.cust = L"王先生", .date = L"2024-06-01", .get = 30}, {tea, wash},
                          {{L"现金", L"20", L"1"}, {L"微信", L"10", L"3"}});
        const CString fromDeposit = Sell({.cust = L"王先生", .date = L"2024-06-01", .get = 24, .bal = 14}, {cup},
                                         {{L"现金", L"10", L"1"}});
        const CString discounted = Sell({.cust = L"李女士", .date = L"2024-06-01", .rate = 0.9, .get = 30},
                                        {cup, returned, box}, {{L"银行", L"30", L"2"}});
        const CString edited = Sell({.cust = L"赵总", .date = L"2024-06-01", .get = 8}, {tea}, {{L"现金", L"8", L"1"}});
        const CString editedCode = Scalar(L"SELECT BillCode FROM T_Sale WHERE SaleID=" + edited);
        Sell({.saleID = edited, .code = editedCode, .cust = L"赵总", .date = L"2024-06-01", .get = 16},
             {tea, SaleLineSpec{tea.name, tea.prod, tea.item, tea.unit, tea.showUnit, 1, 1, 8}},
             {{L"现金", L"16", L"1"}});
        // A deposit with a gift, spent on a sale paid wholly from it and on
        // one paid partly from it and partly in cash.
        ASSERT_EQ(cust.ReceiveDeposit(L"李女士", L"", L"0", L"", cash, L"订金", L"2024-06-01", L"老板", 1, 200, 20), 1);
        Sell({.cust = L"李女士", .date = L"2024-06-01", .get = 139, .bal = 139},
             {SaleLineSpec{tea.name, tea.prod, tea.item, tea.unit, tea.showUnit, 1, 1, 139}}, {});
        Sell({.cust = L"李女士", .date = L"2024-06-01", .get = 50, .bal = 30},
             {SaleLineSpec{cup.name, cup.prod, cup.item, cup.unit, cup.showUnit, 1, 1, 50}}, {{L"微信", L"20", L"3"}});
        // A stored-value card, topped up, pays most of a counter sale: the
        // card's part is taken in the sale's transaction, as the cashier does.
        Exec(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardName,CardType,ShopName,PassWord,AddAmount,"
             L"LeaveAmount,UsedAmount,Status) VALUES('K1','" + m_renamed + L"','赵总','8801','储值卡',1,'店','pw',0,0,0,1)");
        ASSERT_EQ(CVelDataCommon::MakeWebVipCardFile(L"K1", 1, L""), 1);
        Json::Value topUp(Json::objectValue);
        topUp["AddAmount"] = "100";
        topUp["FreeAmount"] = "0";
        ASSERT_TRUE(CVelDataCommon::SaveVipCardOpt(L"OP1", m_renamed, L"K1", L"老板", L"店", 2, L"2024-06-01", L"充值", 1, 0,
                                                   0, topUp, 0, 1, 100));
        ASSERT_EQ(CVelDataCommon::MakeWebVipOptFile(L"OP1", 1, L""), 1);
        {
            const std::vector<std::vector<CString>> lines = {
                MakeLine(SaleLineSpec{cup.name, cup.prod, cup.item, cup.unit, cup.showUnit, 1, 1, 40})};
            db().BeginTransaction();
            const CString byCard = m_bll.SaveSaleBill(
                m_error, MakeHead({.cust = L"赵总", .date = L"2024-06-01", .get = 40}, LinesTotal(lines)), lines,
                {{L"现金", L"10", L"1"}}, Json::Value(), {});
            ASSERT_NE(byCard, L"0") << m_error.ToUtf8();
            CString why;
            ASSERT_TRUE(cust.SaveVipCardPay(byCard, L"K1", L"30", 0, L"0", &why)) << why.ToUtf8();
            db().CommitTransaction();
            m_bll.SaveBillScore(L"赵总", Scalar(L"SELECT BillCode FROM T_Sale WHERE SaleID=" + byCard), 3, L"", 40, 0);
        }
        const CString deleted = Sell({.cust = L"李女士", .date = L"2024-06-01", .get = 5}, {wash}, {{L"现金", L"5", L"1"}});
        const CString deletedCode = Scalar(L"SELECT BillCode FROM T_Sale WHERE SaleID=" + deleted);
        db().BeginTransaction();
        ASSERT_EQ(cust.DeleteSaleBill(deleted, 0, 0), 1);
        db().CommitTransaction();
        ASSERT_EQ(CVelDataCommon::MakeSaleBILL(deletedCode, L""), 1);
        ASSERT_EQ(cust.SaveSaleReceipt(L"王先生", m_partPaid, L"", 1, L"还款", error, L"老板", L"2024-06-02",
                                       Json::Value(), 25, 0),
                  1)
            << error.ToUtf8();
        cust.SaveBillScore(L"王先生", Scalar(L"SELECT BillCode FROM T_Sale WHERE SaleID=" + m_partPaid), 4, L"", 25, 0);
        // The rest repaid as the receipt window does it across two accounts,
        // part from the prepaid balance: the cash alone earns points. And a
        // repayment from the customer card, which earns none.
        const CString partPaidCode = Scalar(L"SELECT BillCode FROM T_Sale WHERE SaleID=" + m_partPaid);
        const CCustomerBLL::RepaymentPoints points{partPaidCode, 11};
        db().BeginTransaction();
        ASSERT_EQ(cust.ReceiveBillAmount(L"王先生", m_partPaid, L"", 1, L"还款", error, L"", L"2024-06-02",
                                         RepaidRows(m_partPaid, partPaidCode, {{L"现金", L"6", L"1"}, {L"微信", L"5", L"3"}}),
                                         19, 8, &points),
                  1)
            << error.ToUtf8();
        db().CommitTransaction();
        cust.SaveRepaymentScore(L"王先生", points);
        const CString discountedCode = Scalar(L"SELECT BillCode FROM T_Sale WHERE SaleID=" + discounted);
        db().BeginTransaction();
        ASSERT_EQ(cust.ReceiveBillAmount(L"李女士", L"0", L"", 1, L"还款", error, L"老板", L"2024-06-02",
                                         RepaidRows(discounted, discountedCode, {{L"现金", L"8", L"1"}}), 8, 0),
                  1)
            << error.ToUtf8();
        db().CommitTransaction();

        // A stock change, and a product deleted.
        CString key = L"SC1";
        ASSERT_GT(prod.SaveOtherStockItem(L"QTCK-1", m_tea, L"", L"2024-06-02", L"报废出库", L"碎了", L"1", L"", L"", -2,
                                          3, key),
                  0);
        ASSERT_EQ(CVelDataCommon::MakeStockChangeFile(L"SC1", 1, L""), 1);
        db().BeginTransaction();
        ASSERT_TRUE(prod.DeleteProd(gone, error)) << error.ToUtf8();
        db().CommitTransaction();
    }

    // Every packet applied in one batch, as a download run applies them;
    // with inPairs each one a second time right after, under another name.
    void ApplyBatch(const std::vector<CarriedPacket>& packets, const char* renamed, bool inPairs = false)
    {
        ASSERT_TRUE(CVelMainBLL::BeginSyncApplyBatch());
        for (const CarriedPacket& sent : packets) {
            for (int copy = 0; copy < (inPairs ? 2 : 1); ++copy) {
                CarriedPacket p = sent;
                if (*renamed || copy > 0) p.name = (copy > 0 ? "again_" : renamed) + p.name;
                EXPECT_EQ(Apply(p), 1) << p.name << "\n" << CString((LogText() + MachineLog()).c_str()).ToUtf8();
            }
        }
        ASSERT_TRUE(CVelMainBLL::EndSyncApplyBatch(TRUE));
        TakePackets();
    }

    Machine m_twice, m_pairs;
    CString m_unit, m_box, m_type, m_dayProducts, m_tea, m_wash, m_cup, m_cupRed, m_cupBlue, m_renamed, m_partPaid;
};

TEST_F(SyncApplyBooksTest, ADayAppliedOnceAndTwiceKeepsTheSameBooks)
{
    for (Machine* m : {&m_client, &m_twice, &m_pairs, &m_host}) {
        Use(*m);
        TakePackets();
        NoteOpenings();
    }
    Day();
    ASSERT_FALSE(HasFailure());
    const std::vector<CarriedPacket> day = TakePackets();
    ASSERT_FALSE(day.empty());
    const std::vector<BookRows> sent = Books();
    ExpectBooksBalance("sender");

    Use(m_client);
    ApplyBatch(day, "");
    ExpectSameBooks(sent);
    ExpectBooksBalance("applied once");

    Use(m_twice);
    ApplyBatch(day, "");
    ApplyBatch(day, "again_");
    ExpectSameBooks(sent);
    ExpectBooksBalance("applied twice");

    Use(m_pairs);
    ApplyBatch(day, "", true);
    ExpectSameBooks(sent);
    ExpectBooksBalance("each applied twice in a row");
    Use(m_host);
}

} // namespace
} // namespace vel::testing
