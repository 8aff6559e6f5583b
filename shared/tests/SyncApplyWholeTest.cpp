// The whole round trip: one machine holds a record of every kind that
// travels, every packet it wrote is applied in order on the other machine,
// and the two databases are compared table by table; then each record is
// deleted and the deletions travel the same way. Once from the client to the
// host (whose relays then go back to the client, which takes the host's
// numbers over), once from the host to a client.
#include "SyncApplyFixture.h"

#include "AccountBLL.h"
#include "CustomerBLL.h"
#include "ProductBLL.h"

namespace vel::testing {
namespace {

// A synchronised table and what of it must be alike on both machines.
// Base data written here straight into the tables is compared by the
// columns its packet carries: the receiving save fills in the rest (search
// codes, contact lists, opening stock, defaults). Records saved through the
// business operations on both machines are compared whole but for the
// columns each machine sets for itself: row ids, time stamps, origin stamps,
// its own bill and receipt numbers (the host numbers a client's bill anew)
// and what names those numbers.
struct SynchronisedTable {
    const wchar_t* table;
    const wchar_t* columns; // compared columns, or nullptr: all but `local`
    std::initializer_list<const wchar_t*> local;
    const wchar_t* where = L"1=1";
};

const SynchronisedTable kSynchronised[] = {
    {L"T_Customer", L"CustType,CustCode,CustName,Tel,InitAmount,CurAmount,BalanceAmount,IsDelete", {}},
    {L"T_Contact", L"CompanyCode,CompanyName,ContactName,ContactPhone", {}},
    {L"T_Communicate", L"FileKey,CompanyCode,CompanyName,ComContent,ComDate,ContactName,Status", {}},
    {L"T_Unit", L"UnitID,UnitName,Status", {}},
    {L"T_ProdType", L"ProdTypeID,ProdTypeName,ParentID,TypeType,Status", {}},
    {L"T_SKU", L"SKUID,SKUName,SKUVal,Type", {}},
    {L"T_Prod", L"ProdID,ProdCode,ProdName,UnitID,TypeID,SKUID,InPrice,SalePrice,CostPrice,CurStock,TypeFlag,Status",
     {}},
    {L"T_ProdItem", L"ProdID,ProdItemID,ProdItemCode,ProdItemName,SKUVal,InPrice,SalePrice,CurStock,Status", {}},
    {L"T_Project", L"ID,ProjectName,AccountType,IsDelete", {}},
    {L"T_Account", L"AccID,AccName,AccBankNo,InitAmount,CurAmount,Status", {}},
    {L"T_AccInit", L"AccID,InitAmount,Remark", {}},
    {L"T_MonthBalance", L"BillType,BalDate,Remark", {}},
    {L"S_SysSetting", L"SetType,SetVal", {}},
    {L"T_User", L"ID,UserName,Tel,IsUser,IsDelete", {}},
    {L"T_User_Privilege", L"UserID,PrivCode", {}},
    {L"T_VipCard", L"CardID,CustCode,CardNo,CardType,PassWord,AddAmount,LeaveAmount,UsedAmount,Status", {}},
    {L"T_VipCardOptList", nullptr, {L"ID", L"CreateDate", L"UpdateDate"}},
    {L"T_Services", L"ServiceID,SerType,ServiceCode,ServiceName,SalePrice,CostPrice,Times,Status", {}},
    {L"T_CustSerCard", nullptr, {L"ID", L"BillCode", L"CreateDate", L"UpdateDate"}},
    {L"T_CSRecords", nullptr, {L"ID", L"BillCode", L"CreateDate", L"UpdateDate", L"UserID"}},
    // The reminders of service records; each machine makes its own birthday
    // reminders.
    {L"T_Warning", nullptr, {L"ID", L"CreateDate", L"UpdateDate"}, L"FrmType IN ('0','1')"},
    {L"T_Sale", nullptr,
     {L"SaleID", L"BillCode", L"ClientBillCode", L"ClientNo", L"IsClient", L"CreateDate", L"LastUpdateDate",
      L"UpdateDate"}},
    {L"T_SaleList", nullptr, {L"ID", L"SaleID", L"SaleBillCode", L"CreateDate", L"UpdateDate", L"LastUpdateDate"}},
    {L"T_Purchase", nullptr,
     {L"PurID", L"BillCode", L"ClientBillCode", L"ClientNo", L"IsClient", L"CreateDate", L"LastUpdateDate",
      L"UpdateDate"}},
    {L"T_MultiUnit", nullptr, {L"ID", L"CreateDate", L"UpdateDate"}},
    {L"T_ProdBOM", nullptr, {L"ID", L"CreateDate", L"UpdateDate"}},
    // The hand-made cost change; the others follow the bills each machine
    // numbers for itself.
    {L"T_ProdCost", nullptr, {L"ID", L"CreateDate", L"UpdateDate"}, L"ChangeType='手动调整'"},
    // The cashier's numbers of a sale bill (its number is each machine's own).
    {L"T_BillExtend", L"Num14,Num15,Num16,Num17,Num18,Num19,Num20", {}, L"Num14<>0 OR Num20<>0"},
    // Each machine's set-up keys the sale bill's fields for itself.
    {L"T_BillExtendSet", nullptr, {L"ID", L"ExtendID", L"CreateDate", L"LastUpdateDate"}, L"BillType='销售单'"},
    // The stock bills and the assembly; the other rows are each machine's
    // own (a received product's opening stock, the bills it numbers itself).
    {L"T_ProdStock", nullptr, {L"ID", L"BillCode", L"CreateDate", L"UpdateDate", L"LastUpdateDate"},
     L"FileKey IN ('SC7','SC8') OR ChangeType IN ('组装消耗','组装增加')"},
    {L"T_SaleOrderMain", nullptr,
     {L"OrderID", L"BillCode", L"ClientBillCode", L"ClientNo", L"IsClient", L"UserID", L"CreateDate",
      L"LastUpdateDate", L"UpdateDate"}},
    {L"T_SaleOrderItem", nullptr, {L"ID", L"OrderID", L"BillCode", L"CreateDate", L"LastUpdateDate", L"UpdateDate"}},
    {L"T_SaleOfferMain", nullptr,
     {L"SaleID", L"ClientBillCode", L"ClientNo", L"IsClient", L"UserID", L"CreateDate", L"LastUpdateDate",
      L"UpdateDate"}},
    {L"T_SaleOfferItem", nullptr, {L"ID", L"SaleID", L"CreateDate", L"LastUpdateDate", L"UpdateDate"}},
    {L"T_PurOrderMain", nullptr,
     {L"PurID", L"BillCode", L"ClientBillCode", L"ClientNo", L"IsClient", L"UserID", L"CreateDate", L"LastUpdateDate",
      L"UpdateDate"}},
    {L"T_PurOrderItem", nullptr, {L"ID", L"PurID", L"PurBillCode", L"CreateDate", L"LastUpdateDate", L"UpdateDate"}},
    // A card's opening receipt is booked anew by the host (another key and
    // number) and reaches the client in a packet of its own.
    {L"T_ReceiptsMain", nullptr,
     {L"ID", L"RecCode", L"BillID", L"BillCode", L"ClientBillCode", L"ClientNo", L"IsClient", L"UserID", L"FileKey",
      L"CreateDate", L"LastUpdateDate", L"UpdateDate"}},
    // A payment line's remark is written by each machine's save.
    {L"T_Receipts", nullptr,
     {L"ID", L"MainBillID", L"RecCode", L"BillID", L"BillCode", L"ClientBillCode", L"ClientNo", L"IsClient",
      L"Remark", L"CreateDate", L"LastUpdateDate", L"UpdateDate"}},
};

class SyncApplyWholeTest : public SyncApplyTest {
protected:
    std::string Synchronised()
    {
        std::string out;
        for (const SynchronisedTable& t : kSynchronised) {
            out += CString(t.table).ToUtf8() + "\n";
            if (t.columns == nullptr) {
                out += Rows(t.table, t.local, t.where);
                continue;
            }
            // NULL and the empty text alike: a raw row here, a saved one there.
            CString list = t.columns, select;
            for (int at = 0; at >= 0;) {
                const CString column = list.Tokenize(L",", at);
                if (at >= 0) select += (select.IsEmpty() ? L"" : L"||'|'||") + (L"IFNULL(" + column + L",'')");
            }
            std::vector<std::string> rows;
            CppSQLite3Query q = db().ExecQuery(L"SELECT " + select + L" FROM " + t.table + L" WHERE " + t.where);
            for (; !q.eof(); q.nextRow()) rows.push_back(CString(q.getStringField(0, L"")).ToUtf8());
            std::sort(rows.begin(), rows.end());
            for (const std::string& r : rows) out += r + "\n";
        }
        return out;
    }

    // A record of every kind, each with the packets its window writes.
    void MakeEveryKind()
    {
        CCustomerBLL cust;
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,CurAmount,BalanceAmount) VALUES "
             L"(1,'C7','O''Brien 顾客','ob','139',0,0),(2,'S7','新供应商','xgys','',0,0);"
             L"INSERT INTO T_Contact(CompanyCode,CompanyName,ContactName,ContactPhone) VALUES ('C7','O''Brien 顾客',"
             L"'O''Brien 顾客','139'),('C7','O''Brien 顾客','张三','138'),('S7','新供应商','新供应商','');"
             L"INSERT INTO S_SysSetting(SetType,SetVal) VALUES ('ShopSlogan','O''Brien \\ 店');"
             L"INSERT INTO T_Communicate(FileKey,CompanyCode,CompanyName,ComContent,ComDate,ContactID,ContactName,"
             L"ContactTel,Status) VALUES ('CM7','C7','O''Brien 顾客','回访''满意''','2024-05-02',0,'张三','',1);"
             L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U7','箱');"
             L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,ParentID) VALUES ('T7','饮料','0');"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,UnitID,SKUID,TypeFlag,InPrice,SalePrice,CostPrice,CurStock,"
             L"Status,TypeID) VALUES ('N7','C-N7','新衣','U7','SK1',3,20,50,20,8,'1','T7');"
             L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SKUID,SKUVal,InPrice,SalePrice,"
             L"CostPrice,CurStock,Status) VALUES ('N7','N7A','A','红','SK1','红',20,50,20,6,'1'),"
             L"('N7','N7B','B','蓝','SK1','蓝',20,50,20,2,'1');"
             L"INSERT INTO T_Project(ID,ProjectName,AccountType) VALUES (30,'停车费','支出');"
             L"INSERT INTO T_MonthBalance(BillType,BalDate,Remark) VALUES (2,'2024-01-31','一月');"
             L"INSERT INTO T_User(ID,UserName,Tel,IsUser) VALUES (70,'小王','137',1),(71,'小李','136',1);"
             L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (70,'010101'),(70,'010404'),(71,'010101');"
             L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardName,CardType,ShopName,PassWord,AddAmount,"
             L"LeaveAmount,UsedAmount,Status) VALUES ('VK7','C1','顾客','8807','储值卡',1,'店','pw',0,0,0,1);"
             L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,SalePrice,Times) VALUES "
             L"(1,'SV7','','LC7','美白疗程',300,10),(0,'SV8','','FW8','面部护理',120,1);");
        for (const wchar_t* code : {L"C7", L"S7"}) ASSERT_EQ(CVelDataCommon::MakeCustFile(code, 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeCustContactFile(L"C7", L"张三", 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeCustCommFile(L"CM7", 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeUnitFile(L"U7", 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeProdTypeFile(L"T7", 1, L""), 1);
        for (const wchar_t* item : {L"N7A", L"N7B"}) ASSERT_EQ(CVelDataCommon::MakeProdFile(L"N7", item, 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeProjectFile(L"30", 1, L""), 1);
        // As the account card saves it: with its opening row and record.
        ASSERT_TRUE(CAccountBLL().SaveAccount(L"3", L"微信", L"62", L"", L"人民币", 0, 0, 0, 0));
        ASSERT_EQ(CVelDataCommon::MakeAccountFile(L"3", L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeMonthBal(2, L"2024-01-31", 0, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeSysSetFile(L"", L"ShopSlogan", L"O'Brien \\ 店", 1, L""), 1);
        for (const wchar_t* id : {L"70", L"71"}) ASSERT_EQ(CVelDataCommon::MakeEmpDataFile(id, 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeWebVipCardFile(L"VK7", 1, L""), 1);
        Json::Value amounts(Json::objectValue);
        amounts["AddAmount"] = "100";
        amounts["FreeAmount"] = "0";
        ASSERT_TRUE(CVelDataCommon::SaveVipCardOpt(L"OP7", L"C1", L"VK7", L"老板", L"店", 2, L"2024-05-01", L"充值", 1,
                                                   0, 0, amounts, 0, 1, 100));
        ASSERT_EQ(CVelDataCommon::MakeWebVipOptFile(L"OP7", 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeServiceItemFile(L"SV7", 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeServiceItemFile(L"SV8", 1, L""), 1);
        // The card's issue: taking it back later deletes the card.
        ASSERT_TRUE(CVelDataCommon::SaveVipCardOpt(L"OP6", L"C1", L"VK7", L"老板", L"店", 0, L"2024-05-01", L"开卡", 1,
                                                   0, 0, Json::Value(Json::objectValue), 0, 1, 0));
        ASSERT_EQ(CVelDataCommon::MakeWebVipOptFile(L"OP6", 1, L""), 1);
        MakeProductChanges();

        const CString isClient = CUtil::GetMemoryValue(L"_ISCLIENT"), machNo = CUtil::GetMemoryValue(L"MACHNO");
        m_card.Empty();
        m_record.Empty();
        ASSERT_EQ(cust.SaveCustCardItem(1, L"顾客", m_card,
                                        {L"SV7", L"", L"", L"十次", L"2024-05-01", L"2025-05-01", L"10", L"300", L"280",
                                         L"100", L"店员", L"现金", isClient, machNo}),
                  1);
        ASSERT_EQ(CVelDataCommon::MakeSerCardFile(m_card, 1, L""), 1);
        ASSERT_TRUE(cust.SaveCustServiceRecord(m_record, {L"C1", m_card, L"SV8", L"1", L"120", L"0", L"0",
                                                          L"2024-05-03", L"2024-05-10", L"O'Brien", L"2", L"1", L"1",
                                                          L"", isClient, machNo}));
        ASSERT_EQ(CVelDataCommon::MakeSerRecordFile(m_record, 1, L""), 1);

        // Paid at a cashier: 50 handed over, 30 kept, 20 given back, kept as
        // the bill's (unshown) number fields.
        Json::Value cashier(Json::objectValue);
        for (const auto& [key, value] : {std::pair{"Num14", "30.00"}, std::pair{"Num20", "20.00"}}) {
            Json::Value item(Json::objectValue);
            item["FieldKey"] = key;
            item["Value"] = value;
            item["DataType"] = "小数";
            item["DecimalDot"] = "2";
            item["IsFee"] = "0";
            item["AccoutName"] = "";
            cashier["Fee"].append(item);
        }
        m_saleID = Save({.get = 30}, {SaleLineSpec{}}, {{L"现金", L"30", L"1"}}, cashier);
        ASSERT_NE(m_saleID, L"0") << m_error;
        CSupplierBll sup;
        CString error;
        db().BeginTransaction();
        m_purID = sup.SavePurBill(
            error, {L"0", L"", L"供应商", L"2024-03-05", L"说明", L"地址", L"老板", L"20", L"1", L"20", L"10", L"0"},
            {{L"苹果", L"", L"个", L"个", L"1", L"2", L"2", L"10", L"10", L"1", L"10", L"20", L"", L"", L"", L"P1", L"",
              L"", L"", L"", L""}},
            {{L"银行", L"10", L"2"}}, Json::Value());
        db().CommitTransaction();
        ASSERT_NE(m_purID, L"0") << error;
        ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"银行", L"其它收入", L"2024-05-02", L"房租", L"", 20));
        m_recCode = Scalar(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillType=5");
        MakeReceipts();

        CString stockKey = L"SC7";
        ASSERT_GT(CProductBLL().SaveOtherStockItem(L"QTCK-7", L"P1", L"", L"2024-05-01", L"报废出库", L"坏了", L"1", L"",
                                                   L"", -4, 10, stockKey),
                  0);
        ASSERT_EQ(CVelDataCommon::MakeStockChangeFile(L"SC7", 1, L""), 1);
        // A stock-in bill of two lines, sent once its second line is there.
        for (const wchar_t* prodItem : {L"P2|I1", L"P1|"}) {
            const CString line = prodItem;
            CString key = L"SC8";
            ASSERT_GT(CProductBLL().SaveOtherStockItem(L"QTRK-8", line.Left(2), line.Mid(3), L"2024-05-02", L"盘盈入库",
                                                       L"多了", L"1", L"", L"", 3, 12, key),
                      0);
        }
        ASSERT_EQ(CVelDataCommon::MakeStockChangeFile(L"SC8", 1, L""), 1);

        const CString orderCode = L"XSDD-7";
        m_orderID = cust.InsertSaleOrderMain(orderCode, L"2024-05-11", L"C1", L"顾客", L"老板", L"备注", L"addr", L"SO7", 3,
                                             120, 110, 0.9, 0, 0);
        cust.InsertSaleOrderItem(m_orderID, orderCode, L"C1", L"顾客", L"P2", L"衬衫", L"I1", L"红", L"个", L"个",
                                 L"2024-05-11", L"", L"", L"R1", 1, 2, 2, 60, 60, 110, 55, 0.9);
        // As the order window's save counts what is ordered.
        Exec(L"UPDATE T_SaleOrderMain SET OrderCount=2 WHERE FileKey='SO7'");
        ASSERT_EQ(CVelDataCommon::MakeSaleOrderFile(orderCode, 1, L""), 1);
        m_offerID = cust.InsertSaleOfferMain(L"BJD-7", L"1", L"2024-05-12", L"C1", L"顾客", L"1", L"老板", L"报价",
                                             L"addr", L"OF7", 30, 30, 1);
        cust.InsertSaleOfferItem(m_offerID, L"BJD-7", L"C1", L"顾客", L"P1", L"苹果", L"", L"", L"个", L"个",
                                 L"2024-05-12", L"", L"", 1, 3, 3, 10, 10, 30);
        ASSERT_EQ(CVelDataCommon::MakeSaleOfferFile(L"BJD-7", 1, L""), 1);
        const CString unit = m_bll.GetUnitName(L"111");
        CString purOrderCode;
        db().BeginTransaction();
        m_purOrderID = sup.SavePurOrder(error, purOrderCode,
                                        {L"0", L"", L"供应商", L"2024-05-10", L"订单备注", L"addr", L"老板", L"50", L"1",
                                         L"50", L"0", L"PO7", L"", L"3"},
                                        {{L"苹果", L"", unit, unit, L"1", L"10", L"10", L"5", L"5", L"1", L"5", L"50",
                                          L"行备注", L"", L"", L"P1", L""}},
                                        Json::Value());
        db().CommitTransaction();
        ASSERT_NE(m_purOrderID, L"0") << error.ToUtf8();
        ASSERT_EQ(CVelDataCommon::MakePurOrderFile(purOrderCode, 1, L""), 1);
        // Both orders closed by hand (there is no close operation of its own).
        Exec(L"UPDATE T_SaleOrderMain SET OrderStatus=5 WHERE FileKey='SO7';"
             L"UPDATE T_SaleOrderItem SET OrderStatus=5 WHERE OrderID=" + m_orderID + L";"
             L"UPDATE T_PurOrderMain SET OrderStatus=5 WHERE FileKey='PO7';"
             L"UPDATE T_PurOrderItem SET OrderStatus=5 WHERE PurID=" + m_purOrderID);
        ASSERT_EQ(CVelDataCommon::MakeSaleOrderClosedFile(L"SO7", L""), 1);
        ASSERT_EQ(CVelDataCommon::MakePurOrderClosedFile(L"PO7", L""), 1);
    }

    // Money of the other kinds: an expense, deposits on both sides, later
    // payments of a sale bill, a purchase bill and a course card, a service
    // paid in part and later, a transfer between accounts.
    void MakeReceipts()
    {
        CCustomerBLL cust;
        CSupplierBll sup;
        CString error, account = L"现金";
        ASSERT_TRUE(
            CVelDataCommon::SaveBillReceipt(6, L"", L"", L"银行", L"停车费", L"2024-05-02", L"车位", L"", 7.5));
        ASSERT_EQ(cust.ReceiveDeposit(L"顾客", L"", L"0", L"", account, L"订金", L"2024-05-03", L"老板", 1, 50, 5), 1);
        ASSERT_EQ(sup.PayDeposit(L"供应商", L"", L"0", L"", L"银行", L"", L"2024-05-03", L"老板", 1, 40), 1);
        m_owingSaleID = Save({.get = 0}, {SaleLineSpec{.showCount = 2}});
        ASSERT_NE(m_owingSaleID, L"0") << m_error;
        ASSERT_EQ(cust.SaveSaleReceipt(L"顾客", m_owingSaleID, L"", 1, L"尾款", error, L"老板", L"2024-05-12",
                                       Json::Value(), 15, 0),
                  1)
            << error.ToUtf8();
        db().BeginTransaction();
        ASSERT_EQ(sup.SavePurPayment(L"供应商", m_purID, L"", L"付款", error, L"老板", L"2024-03-06", Json::Value(), 5, 0),
                  1)
            << error.ToUtf8();
        db().CommitTransaction();
        ASSERT_EQ(cust.SaveSaleReceipt(L"顾客", m_card, L"", 2, L"卡尾款", error, L"老板", L"2024-05-04", Json::Value(),
                                       30, 0),
                  1)
            << error.ToUtf8();
        // A service paid in part, then the rest of it.
        m_paidRecord.Empty();
        ASSERT_TRUE(cust.SaveCustServiceRecord(
            m_paidRecord, {L"C1", L"", L"SV8", L"1", L"120", L"120", L"50", L"2024-05-05", L"", L"洗", L"2", L"1", L"0",
                           L"现金", CUtil::GetMemoryValue(L"_ISCLIENT"), CUtil::GetMemoryValue(L"MACHNO")}));
        ASSERT_EQ(CVelDataCommon::MakeSerRecordFile(m_paidRecord, 1, L""), 1);
        ASSERT_EQ(cust.SaveSaleReceipt(L"顾客", m_paidRecord, L"", 3, L"服务尾款", error, L"老板", L"2024-05-06",
                                       Json::Value(), 40, 0),
                  1)
            << error.ToUtf8();
        // Money moved from the bank to the till.
        ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(14, L"", L"", L"银行", L"", L"2024-05-07", L"转出", L"", -12));
        ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(13, L"", L"", L"现金", L"", L"2024-05-07", L"转入", L"", 12));
    }

    // A second unit and category, a size template; N7 sold by the bottle
    // too, moved to the new category, assembled from apples; P1's cost set
    // by hand; a field of the sale bill renamed.
    void MakeProductChanges()
    {
        CProductBLL prod;
        Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U8','瓶');"
             L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,ParentID) VALUES ('T8','零食','0');");
        ASSERT_EQ(CVelDataCommon::MakeUnitFile(L"U8", 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeProdTypeFile(L"T8", 1, L""), 1);
        CString skuID;
        ASSERT_TRUE(prod.SaveSKUTemplate(L"尺码", L"S|M|L", 0, skuID));
        ASSERT_EQ(CVelDataCommon::MakeProdSKUFile(skuID, 1, L""), 1);
        ASSERT_TRUE(prod.SaveMultiUnit(L"", L"N7", L"U7", L"U7", 0, 50, 0, 20, 1));
        ASSERT_TRUE(prod.SaveMultiUnit(L"", L"N7", L"U7", L"U8", 1, 5, 4.5, 2, 0.1));
        ASSERT_EQ(CVelDataCommon::MakeProdMuUnitFile(L"N7", 1, L""), 1);
        ASSERT_TRUE(prod.MuChangeProdType(L"'N7'", L"T8"));
        ASSERT_EQ(CVelDataCommon::MakeChangeProdType(L"'N7'", L"T8", 1, L""), 1);
        CStringArray bom;
        bom.Add(L"P1||2");
        ASSERT_TRUE(prod.SaveProdBom(L"N7", L"N7A", 0, bom));
        ASSERT_TRUE(prod.AssembleProd(L"N7", L"N7A", 1, 3));
        ASSERT_EQ(CVelDataCommon::MakeProdBomFile(L"N7", L"N7A", L"3", 1, L""), 1);
        ASSERT_TRUE(prod.ChangeProdCostPrice(L"P1", L"", 8.5, L"2024-05-04"));
        ASSERT_EQ(CVelDataCommon::MakeProdCostChangeFile(L"P1", L"", 8.5, L"2024-05-04", L""), 1);
        CVelMainBLL::GetBillExtendSetList(L"销售单");
        const CString extendID =
            Scalar(L"SELECT ExtendID FROM T_BillExtendSet WHERE BillType='销售单' AND FieldKey='Num2'");
        ASSERT_EQ(CVelMainBLL::UpdateBillExtendSet(extendID, L"数字", L"O'Brien 运费", L"费用信息", L"3", L"启用"), 1);
    }

    // Each record deleted as its window deletes it, with its delete packet.
    void DeleteEveryKind()
    {
        CCustomerBLL cust;
        // Receipts first, as the receipt list deletes them; the numbers are
        // the shop's by now.
        db().BeginTransaction();
        for (const wchar_t* kind : {L"3", L"17"}) ASSERT_TRUE(cust.DeleteReceipt(ReceiptOf(L"ID", kind)));
        for (const wchar_t* kind : {L"4", L"18"}) ASSERT_TRUE(CSupplierBll().DeleteReceipt(ReceiptOf(L"ID", kind)));
        std::vector<CString> others;
        for (const wchar_t* kind : {L"6", L"12", L"10", L"13", L"14"}) {
            others.push_back(ReceiptOf(L"RecCode", kind));
            ASSERT_TRUE(CVelDataCommon::DeleteReceiptByCode(others.back()));
        }
        db().CommitTransaction();
        for (const CString& code : others) ASSERT_EQ(CVelDataCommon::MakeDelRecFile(code, L""), 1);
        const CString owingCode = Scalar(L"SELECT BillCode FROM T_Sale WHERE SaleID=" + m_owingSaleID);
        db().BeginTransaction();
        ASSERT_EQ(cust.DeleteSaleBill(m_owingSaleID, 0, 0), 1);
        db().CommitTransaction();
        ASSERT_EQ(CVelDataCommon::MakeSaleBILL(owingCode, L""), 1);
        db().BeginTransaction();
        ASSERT_EQ(cust.DeleteServiceRecord(m_record), 1);
        ASSERT_EQ(cust.DeleteServiceRecord(m_paidRecord), 1);
        ASSERT_TRUE(cust.DeleteCustCardItem(m_card, FALSE));
        ASSERT_TRUE(cust.DeleteService(L"SV8", cust.IsServiceUsed(L"SV8")));
        const CString saleCode = Scalar(L"SELECT BillCode FROM T_Sale WHERE SaleID=" + m_saleID);
        const CString purCode = Scalar(L"SELECT BillCode FROM T_Purchase WHERE PurID=" + m_purID);
        // The client took the host's number over meanwhile.
        m_recCode = Scalar(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillType=5");
        ASSERT_EQ(cust.DeleteSaleBill(m_saleID, 0, 0), 1);
        ASSERT_TRUE(CSupplierBll().DeletePurBill(m_purID, 0, 0));
        ASSERT_TRUE(CVelDataCommon::DeleteReceiptByCode(m_recCode));
        ASSERT_GT(cust.DeleteCustomer(L"", L"C7"), 0);
        ASSERT_GT(cust.DeleteCustomer(L"", L"S7"), 0);
        ASSERT_TRUE(CAccountBLL().DeleteProject(L"30"));
        ASSERT_TRUE(CAccountBLL().DeleteAccount(L"3"));
        for (const wchar_t* key : {L"SC7", L"SC8"}) ASSERT_GT(CProductBLL().DeleteOtherStockBill(key), 0);
        ASSERT_TRUE(cust.DeleteSaleOrderBill(m_orderID));
        ASSERT_TRUE(cust.DeleteSaleOfferBill(m_offerID));
        ASSERT_TRUE(CSupplierBll().DeletePurOrder(m_purOrderID));
        Exec(L"DELETE FROM T_MonthBalance WHERE BalDate='2024-01-31'; UPDATE T_User SET IsDelete=1 WHERE ID=70");
        db().CommitTransaction();
        ASSERT_EQ(CVelDataCommon::MakeDelSerRecordFile(m_record, 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeDelSerRecordFile(m_paidRecord, 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeDelSerCardFile(m_card, 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeDelServiceItemFile(L"SV8", 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeSaleBILL(saleCode, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakePURBILL(purCode, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeDelRecFile(m_recCode, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C7", L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"S7", L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeDelProjectFile(L"30", 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeDelAccountFile(L"3", L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeMonthBal(2, L"2024-01-31", 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeDelEmpDataFile(L"70", L""), 1);
        // Every privilege taken away from another employee.
        Exec(L"DELETE FROM T_User_Privilege WHERE UserID=71");
        ASSERT_EQ(CVelDataCommon::MakeEmpPrivDataFile(L"71", 1, L""), 1);
        for (const wchar_t* key : {L"SC7", L"SC8"}) ASSERT_EQ(CVelDataCommon::MakeDelStockChangeFile(key, 1, L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeSALEORDERBILL(L"SO7", L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeSALEOFFERBILL(L"OF7", L""), 1);
        ASSERT_EQ(CVelDataCommon::MakePURORDERBILL(L"PO7", L""), 1);
        // The top-up taken back, then the card's issue (which deletes the card).
        for (const wchar_t* opt : {L"OP7", L"OP6"}) {
            db().BeginTransaction();
            ASSERT_TRUE(CVelDataCommon::DeleteVipOpt(opt));
            db().CommitTransaction();
            ASSERT_EQ(CVelDataCommon::MakeWebVipOptFile(opt, 1, L""), 1);
        }
        CProductBLL prod;
        CString error;
        // One item of two (it holds stock), then the whole product.
        db().BeginTransaction();
        ASSERT_TRUE(prod.DeleteProdItem(L"N7", L"N7B", error)) << error.ToUtf8();
        ASSERT_TRUE(prod.DeleteProd(L"N7", error)) << error.ToUtf8();
        db().CommitTransaction();
        ASSERT_TRUE(prod.DeleteUnit(L"U8"));
        ASSERT_EQ(CVelDataCommon::MakeDelUnitFile(L"U8", 1, L""), 1);
        ASSERT_TRUE(prod.DeleteProdType(L"T8"));
        ASSERT_EQ(CVelDataCommon::MakeDelTypeFile(L"T8", 1, L""), 1);
    }

    CString ReceiptOf(const wchar_t* column, const wchar_t* kind)
    {
        return Scalar(CString(L"SELECT ") + column + L" FROM T_Receipts WHERE BillType=" + kind + L" ORDER BY ID LIMIT 1");
    }

    // Every packet of the sender applied in order on the receiver; the
    // tables alike afterwards; everything again changes nothing.
    // The packets the receiver passed on come back.
    std::vector<CarriedPacket> Carry(Machine& from, Machine& to, const char* step)
    {
        SCOPED_TRACE(step);
        Use(from);
        const std::vector<CarriedPacket> sent = TakePackets();
        EXPECT_FALSE(sent.empty());
        const std::string there = Synchronised();
        Use(to);
        EXPECT_EQ(ApplyAll(sent), 0) << CString((LogText() + MachineLog()).c_str()).ToUtf8();
        ExpectSameRows(Synchronised(), there);
        const std::vector<CarriedPacket> relayed = TakePackets();
        const std::string dump = Dump();
        EXPECT_EQ(ApplyAll(sent), 0);
        EXPECT_EQ(Dump(), dump);
        EXPECT_TRUE(TakePackets().empty());
        return relayed;
    }
    // The host's relays applied on the client that sent the changes: it
    // takes the host's numbers and receipts over and stays alike.
    void TakeBack(Machine& client, Machine& host, const std::vector<CarriedPacket>& relayed, const char* step)
    {
        SCOPED_TRACE(step);
        Use(host);
        const std::string there = Synchronised();
        const CString numbers = Scalar(kNumbers);
        Use(client);
        EXPECT_EQ(ApplyAll(relayed), 0) << CString(MachineLog().c_str()).ToUtf8();
        ExpectSameRows(Synchronised(), there);
        EXPECT_EQ(Scalar(kNumbers), numbers);
        EXPECT_TRUE(TakePackets().empty());
    }
    // The numbers the machines share; an account's adjustment records are
    // booked and numbered by each machine for itself.
    static constexpr const wchar_t* kNumbers =
        L"SELECT (SELECT group_concat(BillCode) FROM T_Sale)||'/'||(SELECT group_concat(BillCode) FROM T_Purchase)||'/'||"
        L"(SELECT group_concat(RecCode) FROM (SELECT RecCode FROM T_ReceiptsMain WHERE BillType NOT IN (7,8) ORDER BY 1))";

    void RoundTrip(Machine& from, Machine& to)
    {
        Use(to);
        TakePackets();
        Use(from);
        TakePackets();
        MakeEveryKind();
        // Money of every kind that travels, and the new account's opening
        // record, which each machine books for itself.
        EXPECT_EQ(Scalar(L"SELECT group_concat(BillType) FROM (SELECT DISTINCT BillType FROM T_ReceiptsMain ORDER BY "
                         L"BillType)"),
                  L"1,2,3,4,5,6,8,9,10,11,12,13,14,17,18");
        // Every compared table holds something to compare.
        for (const SynchronisedTable& t : kSynchronised)
            EXPECT_GT(Count(CString(L"SELECT COUNT(*) FROM ") + t.table + L" WHERE " + t.where), 0)
                << CString(t.table).ToUtf8();
        const std::vector<CarriedPacket> relayedMade = Carry(from, to, "made");
        if (&from == &m_client) TakeBack(m_client, m_host, relayedMade, "made, back");
        Use(from);
        DeleteEveryKind();
        const std::vector<CarriedPacket> relayedDeleted = Carry(from, to, "deleted");
        if (&from == &m_client) TakeBack(m_client, m_host, relayedDeleted, "deleted, back");
    }

    CString m_card, m_record, m_paidRecord, m_saleID, m_owingSaleID, m_purID, m_recCode, m_orderID, m_purOrderID, m_offerID;
};

TEST_F(SyncApplyWholeTest, EveryKindFromAClientReachesTheHostAlike) { RoundTrip(m_client, m_host); }

TEST_F(SyncApplyWholeTest, EveryKindFromTheHostReachesAClientAlike) { RoundTrip(m_host, m_client); }

} // namespace
} // namespace vel::testing
