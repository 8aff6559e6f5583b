// The report benchmark shop: the shop of ShopBuilder.h (100,000 products,
// 1,000,000 sale lines over 2023, 1,000 customers) with what the reports
// read besides: purchases with their ledger and cost rows, money records of
// every kind, member cards and their operations, course cards with service
// records, reminders, and a three-level tree of 2,000 categories. Written
// straight into the database, as the shop builder does; the purchases are
// those of PurHistoryBuilder.h (suppliers S0000 to S0099).
//
// A report that needs more: one function per part, called from
// MakeReportShop, its keys made by the builder itself (no quoting needed).
#pragma once

#include "PurHistoryBuilder.h"
#include "ShopBuilder.h"

namespace vel::bench {

inline const int kPurchaseBills = Sized(5000, 100);
inline constexpr int kLinesPerPurchase = 10;
inline const int kMoneyRecordsPerKind = Sized(3000, 60);
inline const int kCards = Sized(2000, 100);
inline constexpr int kCardOptsPerCard = 10;
inline const int kCourseCards = Sized(1000, 50);
inline constexpr int kServiceRecordsPerCard = 10;
inline const int kReminders = Sized(3000, 60);
// 20 top categories, each with 9 below it, each of those with 10 below it.
inline constexpr int kTopTypes = 20, kMidTypes = 9, kLeafTypes = 10;
inline constexpr int kTypes = kTopTypes * (1 + kMidTypes * (1 + kLeafTypes));

// Money in and out of the accounts (5, 13 in; 6, 14 out), payments to
// suppliers (2) and deposits (17), each a header and a line.
inline void MakeMoneyRecords(CppSQLite3DB& c)
{
    CppSQLite3Statement head = c.compileStatement(
        L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,BillAmount,RecAmount,"
        L"OweAmount,RecDate,FileKey) VALUES(?,0,'',?,?,?,?,?,0,?,?)");
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
        L"BillAmount,RecAmount,RecDate,AccountID,AccountName,ProjectID,SrcBillFileKey) VALUES(?,?,0,'',?,?,?,1,?,?,?,?,?,19,?)");
    const int kinds[] = {5, 6, 13, 14, 2, 17};
    int n = 0;
    for (int kind : kinds)
        for (int i = 0; i < kMoneyRecordsPerKind; ++i, ++n) {
            CString code;
            code.Format(L"ZJ%02d2023%06d", kind, i);
            const bool supplier = kind == 2 || kind == 6 || kind == 14;
            const HistoryPartner partner = supplier ? HistorySupplier(i) : HistoryCustomer(i);
            const CString key = RowFileKey(L"MK", n);
            const double amount = 10 + i % 300;
            const CString date = Date2023(i);
            const int acc = 1 + i % 2;
            head.bindAll({code, kind, partner.code, partner.name, amount, amount, date, key});
            head.execDML();
            line.bindAll({c.lastRowId(), code, kind, partner.code, partner.name, amount, amount, date, acc,
                          acc == 1 ? L"现金" : L"银行", key});
            line.execDML();
        }
}

inline void MakeCards(CppSQLite3DB& c)
{
    CppSQLite3Statement card = c.compileStatement(
        L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardType,CardName,DiscountRate,ShopName,AddAmount,"
        L"FreeAmount,UsedAmount,LeaveAmount,StartDate,EndDate,UserID,UserName,Status,CreateDate) "
        L"VALUES(?,?,?,?,1024,'储值卡',1,'本店',?,0,?,?,'2023-01-01','2030-12-31',1,'老板',1,'2023-01-01')");
    CppSQLite3Statement opt = c.compileStatement(
        L"INSERT INTO T_VipCardOptList(OptID,CustCode,CustName,CardID,CardNo,CardType,OptType,OptDate,ShopName,"
        L"AddAmount,FreeAmount,BillAmount,Discount,GetAmount,UserID,UserName,IsTongji,CreateDate) "
        L"VALUES(?,?,?,?,?,1024,?,?,'本店',?,0,?,0,?,1,'老板',1,?)");
    for (int i = 0; i < kCards; ++i) {
        CString id, no;
        id.Format(L"CARD%028d", i);
        no.Format(L"V%06d", i);
        const HistoryPartner cust = HistoryCustomer(i);
        card.bindAll({id, cust.code, cust.name, no, 1000.0, 300.0, 700.0});
        card.execDML();
        for (int k = 0; k < kCardOptsPerCard; ++k) {
            CString optID;
            optID.Format(L"OPT%025d%04d", i, k);
            const int kind = k == 0 ? 0 : k % 3 == 0 ? 2 : 1;
            const double amount = kind == 1 ? 30 : 100;
            const CString date = Date2023(i + k * 31);
            opt.bindAll({optID, cust.code, cust.name, id, no, kind, date, amount, amount, amount, date});
            opt.execDML();
        }
    }
}

// The course cards and their service records; a benchmark of the service
// pages asks for more cards.
inline void MakeCare(CppSQLite3DB& c, int courseCards = kCourseCards)
{
    c.execDML(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName) VALUES "
              L"(1,'SVB1','','LC1','护理疗程'),(0,'SVB2','','FW2','面部护理')");
    CppSQLite3Statement card = c.compileStatement(
        L"INSERT INTO T_CustSerCard(CSCID,CustID,SerCardType,BillCode,ProdID,ProdItemID,ServiceContent,StartDate,"
        L"EndDate,TotalTime,UsedTime,SalePrice,DiscountPrice,GetAmount,OweAmount,AdviserID,UserID,Status,CreateDate) "
        L"VALUES(?,?,1,?,'SVB1','','十次',?,'2030-12-31',10,?,300,300,300,0,2,1,1,?)");
    CppSQLite3Statement record = c.compileStatement(
        L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID,ServiceID,SalePrice,DiscountPrice,SaleCount,Amount,"
        L"GetAmount,OweAmount,IsFree,Times,DoneDate,NextDate,AdviserID,DoUserID,UserID,Status,CreateDate) "
        L"VALUES(?,?,?,?,'SVB2',30,30,1,30,0,0,0,1,?,?,2,1,1,1,?)");
    for (int i = 0; i < courseCards; ++i) {
        CString cscid, bill;
        cscid.Format(L"CSC%029d", i);
        bill.Format(L"KK2023%06d", i);
        const CString date = Date2023(i);
        card.bindAll({cscid, 1 + i % 1000, bill, date, kServiceRecordsPerCard, date});
        card.execDML();
        for (int k = 0; k < kServiceRecordsPerCard; ++k) {
            CString id, code;
            id.Format(L"CSR%025d%04d", i, k);
            code.Format(L"FW2023%06d%02d", i, k);
            const CString done = Date2023(i + k * 29);
            record.bindAll({id, code, 1 + i % 1000, cscid, done, done, done});
            record.execDML();
        }
    }
}

inline void MakeReminders(CppSQLite3DB& c)
{
    CppSQLite3Statement w = c.compileStatement(
        L"INSERT INTO T_Warning(FrmType,CustID,FrmCode,WarningContent,WarningDate,Status,CreateDate) VALUES(?,?,?,?,?,0,?)");
    const wchar_t* const codes[] = {L"FYYTX", L"FHFTX", L"FSRTX"};
    for (int i = 0; i < kReminders; ++i) {
        CString text;
        text.Format(L"客户%d的提醒", i % 1000);
        const CString date = Date2023(i);
        w.bindAll({i % 3, 1 + i % 1000, codes[i % 3], text, date, date});
        w.execDML();
    }
}

// Ids "BT%02d", "BT%02d_%d" and "BT%02d_%d_%d"; paths of names joined by "->".
inline void MakeTypeTree(CppSQLite3DB& c)
{
    CppSQLite3Statement t = c.compileStatement(
        L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,SortID,Remark) VALUES(0,?,?,?,?,?)");
    int sort = 0;
    auto add = [&](const CString& id, const CString& name, const CString& parent, const CString& path) {
        t.bindAll({id, name, parent, ++sort, path});
        t.execDML();
    };
    for (int a = 0; a < kTopTypes; ++a) {
        CString id, name;
        id.Format(L"BT%02d", a);
        name.Format(L"类别%d", a);
        add(id, name, L"0", name);
        for (int b = 0; b < kMidTypes; ++b) {
            CString id2, name2;
            id2.Format(L"BT%02d_%d", a, b);
            name2.Format(L"%s->子类%d", name.GetString(), b);
            add(id2, name2.Mid(name2.ReverseFind(L'>') + 1), id, name2);
            for (int k = 0; k < kLeafTypes; ++k) {
                CString id3, name3;
                id3.Format(L"BT%02d_%d_%d", a, b, k);
                name3.Format(L"%s->细类%d", name2.GetString(), k);
                add(id3, name3.Mid(name3.ReverseFind(L'>') + 1), id2, name3);
            }
        }
    }
}

// Ten salespeople share the sale bills; a third of the bills are partly
// owing; the commission settings of the employee module.
inline void MakeSalespeopleAndDebts(CppSQLite3DB& c)
{
    for (int i = 2; i <= 10; ++i) {
        CString sql;
        sql.Format(L"INSERT INTO T_User(ID,UserName,EmployeeNo) VALUES(%d,'业务员%d','YW%d')", 100 + i, i, i);
        c.execDML(sql);
    }
    c.execDML(L"UPDATE T_Sale SET UserID=CASE WHEN SaleID%10=0 THEN 1 ELSE 100+SaleID%10 END");
    c.execDML(L"UPDATE T_Sale SET UserName=IFNULL((SELECT UserName FROM T_User WHERE ID=T_Sale.UserID),UserName)");
    c.execDML(L"UPDATE T_Sale SET OweAmount=ROUND(BillAmount*0.3,2) WHERE SaleID%3=0");
    // Sale receipts are booked as sales income, as the sale editor books them.
    c.execDML(L"UPDATE T_Receipts SET ProjectID=1 WHERE BillType=1");
    c.execDML(L"INSERT OR REPLACE INTO T_BonusSetting(TypeID,BonusType,BonusVal) VALUES(1,'固定比例','3'),"
              L"(2,'固定金额','10'),(3,'固定比例','5'),(4,'阶梯比例',"
              L"'[{\"rowno\":\"1\",\"RefAmt\":\"1000\",\"BonusRate\":\"2\"},"
              L"{\"rowno\":\"2\",\"RefAmt\":\"3000\",\"BonusRate\":\"3\"}]')");
}

// The stock reports: every seventh product (and item) below a minimum of
// 1,500, every eleventh above a maximum of 500; the SKU items carry their
// dates in the SKU fields, expiry dates spread over 2023 and 2024.
inline void MakeStockLevelsAndDates(CppSQLite3DB& c)
{
    c.execDML(L"UPDATE T_Prod SET LowStock=1500 WHERE CAST(ProdID AS INTEGER)%7=0");
    c.execDML(L"UPDATE T_Prod SET HightStock=500 WHERE CAST(ProdID AS INTEGER)%11=0");
    c.execDML(L"UPDATE T_ProdItem SET LowStock=1500 WHERE CAST(ProdID AS INTEGER)%7=0");
    CppSQLite3Statement sku = c.compileStatement(
        L"INSERT INTO T_ProdSKU(ProdID,ProdItemID,SKUVal0,SKUVal1,SKUVal2) VALUES(?,?,'2023-01-01','365',?)");
    for (int i = 0; i < kProducts; ++i) {
        if (!HasItems(i)) continue;
        for (int k = 0; k < 3; ++k) {
            CString expiry;
            expiry.Format(L"%d-%02d-%02d", 2023 + (i / 10 + k) % 2, 1 + (i + k) % 12, 1 + (i + k) % 28);
            sku.bindAll({ProdID(i), ItemID(i, k), expiry});
            sku.execDML();
        }
    }
}

// What the care reports read relative to the day they run: each card used
// about ten times over the 400 days before `today` (some within the last
// fortnight, most not), and a birthday reminder for each of the 1,000
// customers spread over the year around `today`. Their keys start with "RU"
// and their reminders' text with "生日", so a copied shop is topped up once.
inline constexpr int kRecentUsesPerCard = 10;

inline bool HasRecentCareData(CppSQLite3DB& c)
{
    return c.execScalar(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE OptID LIKE 'RU%'") > 0;
}

inline void MakeRecentCareData(CppSQLite3DB& c, const COleDateTime& today)
{
    CString day;
    day.Format(L"%04d-%02d-%02d", today.GetYear(), today.GetMonth(), today.GetDay());
    // Card n's k-th use (n*7 + k*37) % 400 days back.
    CppSQLite3Statement opt = c.compileStatement(
        L"INSERT INTO T_VipCardOptList(OptID,CustCode,CustName,CardID,CardNo,CardType,OptType,OptDate,ShopName,"
        L"AddAmount,FreeAmount,BillAmount,Discount,GetAmount,UserID,UserName,IsTongji,CreateDate) "
        L"SELECT printf('RU%s%04d',CardNo,?2),CustCode,CustName,CardID,CardNo,1024,1,D,'本店',0,0,30,0,30,1,'老板',1,D"
        L" FROM (SELECT *,date(?1,printf('-%d days',(CAST(SUBSTR(CardNo,2) AS INTEGER)*7+?2*37)%400)) AS D"
        L" FROM T_VipCard WHERE CardNo LIKE 'V%')");
    for (int k = 0; k < kRecentUsesPerCard; ++k) {
        opt.bind(1, day);
        opt.bind(2, k);
        opt.execDML();
        opt.reset();
    }
    // Customer n's birthday 182 - n*365/1000 days from today.
    CppSQLite3Statement w = c.compileStatement(
        L"INSERT INTO T_Warning(FrmType,CustID,FrmCode,WarningContent,WarningDate,Status,CreateDate) "
        L"SELECT 2,CustCode,'FSRTX','生日：'||CustName,D,0,D FROM (SELECT *,date(?1,printf('%+d days',"
        L"182-CAST(SUBSTR(CustCode,2) AS INTEGER)*365/1000)) AS D FROM T_Customer WHERE CustCode LIKE 'C%')");
    w.bind(1, day);
    w.execDML();
}

inline void MakeReportShop(CDBAdapter& db)
{
    MakeShop(db);
    CppSQLite3DB& c = db.m_db;
    c.execDML(L"BEGIN");
    MakePurchaseHistory(c, kPurchaseBills, kLinesPerPurchase, 0);
    MakeMoneyRecords(c);
    MakeCards(c);
    MakeCare(c);
    MakeReminders(c);
    MakeTypeTree(c);
    MakeSalespeopleAndDebts(c);
    MakeStockLevelsAndDates(c);
    MakeRecentCareData(c, COleDateTime::GetCurrentTime());
    c.execDML(L"COMMIT");
    c.execDML(L"ANALYZE");
}

} // namespace vel::bench
