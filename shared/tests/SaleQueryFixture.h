// Stored sale bills put straight into T_Sale and T_SaleList, with their
// customers, for the tests of the sale-bill queries, checks and prices.
#pragma once

#include "CustomerBLL.h"
#include "PrintDBAdapter.h"
#include "ProdFixture.h"
#include "ProgramFolder.h"
#include "SqlEscape.h"
#include "Util.h"

#include <map>
#include <string>
#include <vector>

namespace vel::testing {

// One stored sale line; units are T_Unit ids.
struct SeedLine {
    // Has no default. Left out, it would be a null pointer that AddLine hands to the format, so a
    // line without a product passes an empty text.
    const wchar_t* prod;
    const wchar_t* item = L"";
    const wchar_t* name = L"货品";
    double count = 1;     // base units
    // AddLine divides by it, so it must not be 0.
    double coef = 1;      // base units per shown unit
    double showPrice = 0; // per shown unit
    // A factor and not a percentage: 0.9 means the customer pays 90 percent of the shown price.
    double discountRate = 1;
    const wchar_t* unit = L"111";
    const wchar_t* showUnit = L"111";
    const wchar_t* sno = L"";
    // Goes into both SaleDate and CreateDate of the line.
    const wchar_t* date = L"2024-03-01";
    const wchar_t* flag = L"0";
    const wchar_t* remark = L"";
};

// Runs the statements on a print database of the program folder, made as
// the program makes it, and gives back the rows by line number, each as
// column -> text.
inline std::map<int, std::map<std::wstring, std::wstring>> RunPrint(const CStringArray& arrSql)
{
    // The file has to be made anew before the instance is fetched, so that rows of an earlier call
    // cannot mix with this one's.
    CPrintDBAdapter::RecreatePrintDB(vel::GetProgramFolder() + L"/PrintDB.db");
    CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
    // Plays the leftover of an earlier print. If the statements under test do not clear the table
    // first, this row is read back below and spoils the caller's comparison.
    EXPECT_EQ(1, print->ExecDML(L"INSERT INTO B_SALEBILL(IndexNo) VALUES('stale')"));
    EXPECT_TRUE(print->ExecSqlList(arrSql));
    std::map<int, std::map<std::wstring, std::wstring>> rows;
    CppSQLite3Query q = print->ExecQuery(L"SELECT * FROM B_SALEBILL");
    for (; !q.eof(); q.nextRow()) {
        // The line number is the key, so two rows with the same number end up as one entry in
        // which the later row's columns win.
        auto& row = rows[q.getIntField(L"IndexNo")];
        for (int c = 0; c < q.numFields(); ++c)
            row[q.fieldName(c).GetString()] = q.getStringField(c, L"").GetString();
    }
    // The statement has to be finalized before the database is closed, because SQLite refuses a
    // plain close while statements are open.
    q.finalize();
    print->CloseDB();
    CPrintDBAdapter::DestroyInstance();
    return rows;
}

// Base of the sale-query tests. The Add helpers write straight into the tables and do not go
// through cust, so a query can be tested without relying on the code that saves. Call them from
// the outside in: the customer, then AddSale, then AddLine with the SaleID it returned. Nothing
// checks that codes and names agree between the rows.
class SaleQueryTest : public ProdTest {
protected:
    void AddCustomer(const wchar_t* code, const wchar_t* name, const wchar_t* tel = L"", const wchar_t* mobile = L"",
                     double initOwe = 0, double owe = 0, double initBal = 0, double bal = 0, double initScore = 0,
                     double score = 0, const wchar_t* vipCard = L"")
    {
        CString sql;
        // Only the name is escaped, so the other texts must not contain a quote. The mobile
        // argument goes into the Email column, and CustType 1 makes the row a customer; suppliers
        // use 2.
        sql.Format(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,Email,QQ,Addr,InitAmount,"
                   L"CurAmount,InitBalAmount,BalanceAmount,InitScore,CurScore,VipCard) VALUES(1,'%s','%s','%s','%s',"
                   L"'%s','QQ-%s','Addr-%s',%f,%f,%f,%f,%f,%f,'%s')",
                   code, SqlEscape(name).GetString(), code, tel, mobile, code, code, initOwe, owe, initBal, bal,
                   initScore, score, vipCard);
        Exec(sql);
    }

    // A sale bill head; its SaleID.
    int AddSale(const wchar_t* billCode, const wchar_t* custCode, const wchar_t* custName, double getAmount = 0,
                double discountAmount = 0, double oweAmount = 0, const wchar_t* createDate = L"2024-03-01 10:00:00",
                int isSystem = 0)
    {
        CString sql;
        // BillAmount and DiscountAmount both take discountAmount, with rate 1. BillDate is fixed,
        // so a test that moves a bill in time does it through createDate.
        sql.Format(L"INSERT INTO T_Sale(BillCode,CompanyCode,CompanyName,BillDate,BillAmount,DiscountAmount,"
                   L"DiscountRate,GetAmount,OweAmount,UserName,Remark,SendAddr,PaymentType,LogisticsName,IsSystem,"
                   L"ClientBillCode,CreateDate) VALUES('%s','%s','%s','2024-03-01',%f,%f,1,%f,%f,'店员','说明',"
                   L"'送货地址','月结','快递',%d,'C-%s','%s')",
                   billCode, custCode, SqlEscape(custName).GetString(), discountAmount, discountAmount, getAmount,
                   oweAmount, isSystem, billCode, createDate);
        Exec(sql);
        // The highest ID is that of the row just inserted, as long as IDs rise with each insert.
        return Count(L"SELECT MAX(SaleID) FROM T_Sale");
    }

    // A stored line of the bill; its ID.
    int AddLine(int saleID, const wchar_t* billCode, const wchar_t* custCode, const wchar_t* custName,
                const SeedLine& l)
    {
        CString sql;
        // Shown count, base price and amounts are derived from the seed. With count 12, coef 12,
        // showPrice 99 and rate 0.8 the line stores 1 shown unit, a base price of 8.25, a discount
        // price of 79.2 and an amount of 79.2.
        sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,"
                   L"SaleContent,SaleProperty,ProdSNOFlag,ProdSNO,SaleDate,SaleUnitCode,SaleShowUnitCode,Coefficient,"
                   L"SaleCount,SaleShowCount,SalePrice,SaleShowPrice,SaleAmount,SaleDiscountPrice,SaleDiscountRate,"
                   L"Remark,CreateDate) VALUES(%d,'%s','%s','%s','%s','%s','%s','属性','%s','%s','%s','%s','%s',%f,"
                   L"%f,%f,%f,%f,%f,%f,%f,'%s','%s')",
                   saleID, billCode, custCode, SqlEscape(custName).GetString(), l.prod, l.item,
                   SqlEscape(l.name).GetString(), l.flag, l.sno, l.date, l.unit, l.showUnit, l.coef, l.count,
                   l.count / l.coef, l.showPrice / l.coef, l.showPrice, l.count / l.coef * l.showPrice * l.discountRate,
                   l.showPrice * l.discountRate, l.discountRate, SqlEscape(l.remark).GetString(), l.date);
        Exec(sql);
        return Count(L"SELECT MAX(ID) FROM T_SaleList");
    }

    // A line as the bill editors hand it to the checks.
    static std::vector<CString> CheckLine(const wchar_t* name, const wchar_t* prod, const wchar_t* item, double count,
                                          double coef = 1, double discountPrice = 0, const wchar_t* sno = nullptr)
    {
        // Field 20 exists only when a serial text is passed, so the checks meet both list lengths.
        // Positions not set below stay empty.
        std::vector<CString> f(sno ? 21 : 20);
        f[0] = name;
        f[4].Format(L"%g", coef);
        f[5].Format(L"%g", count);
        f[10].Format(L"%g", discountPrice);
        f[14] = item;
        f[15] = prod;
        if (sno) f[20] = sno;
        return f;
    }

    // A receipt line with its header (the header carries the user).
    void AddReceipt(const wchar_t* recCode, const wchar_t* user, int billType, int accID, const wchar_t* accName,
                    double amount, const wchar_t* createDate, int billID = 0, int amountType = 1)
    {
        CString sql;
        // The header is written once per RecCode. Later lines with the same code join it, and the
        // user and date given with them do not change the header.
        if (Count(CString(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode='") + recCode + L"'") == 0) {
            // UserID is the character code of the name's first letter: "A" gives 65, an empty name
            // 0. Names with the same first letter share an ID.
            sql.Format(L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillType,UserID,UserName,CreateDate) "
                       L"VALUES('%s',%d,%d,%d,'%s','%s')",
                       recCode, billID, billType, user[0] == L'\0' ? 0 : static_cast<int>(user[0]), user, createDate);
            Exec(sql);
        }
        sql.Format(L"INSERT INTO T_Receipts(RecCode,BillID,BillType,AmountType,AccountID,AccountName,RecAmount,"
                   L"CreateDate) VALUES('%s',%d,%d,%d,%d,'%s',%f,'%s')",
                   recCode, billID, billType, amountType, accID, accName, amount, createDate);
        Exec(sql);
    }

    // The object under test. It is constructed with the fixture, before SetUp runs.
    CCustomerBLL cust;
};

} // namespace vel::testing
