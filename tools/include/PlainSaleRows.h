// The head rows of a sale bill written with plain prepared statements, as
// the benchmarks compare a save with (in the caller's transaction).
#pragma once

#include "CppSQLite3U.h"

namespace vel::bench {

struct PlainSaleHead {
    CString code, custCode, custName, fileKey;
    double total = 0, balance = 0; // balance: taken from the customer's prepaid balance
};

// The T_Sale row; its SaleID.
inline long long WritePlainSaleHead(CppSQLite3DB& c, const PlainSaleHead& h)
{
    CppSQLite3Statement head = c.compileStatement(
        L"INSERT INTO T_Sale(BillCode,BillType,BillDate,CompanyCode,CompanyName,BillAmount,DiscountAmount,DiscountRate,"
        L"GetAmount,OweAmount,BalAmount,UserID,UserName,Copies,FileKey,TotalSaleCost,TotalBonus,CreateDate,"
        L"LastUpdateDate) VALUES(?,1,'2024-05-10',?,?,?,?,1,?,0,?,1,'老板',1,?,0,0,'2024-05-10','2024-05-10')");
    head.bind(1, h.code);
    head.bind(2, h.custCode);
    head.bind(3, h.custName);
    head.bind(4, h.total);
    head.bind(5, h.total);
    head.bind(6, h.total);
    head.bind(7, h.balance);
    head.bind(8, h.fileKey);
    head.execDML();
    return c.lastRowId();
}

// The T_ReceiptsMain row of the bill's receipt; its ID.
inline long long WritePlainReceiptHead(CppSQLite3DB& c, const PlainSaleHead& h, const CString& recCode, long long saleID)
{
    CppSQLite3Statement recHead = c.compileStatement(
        L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,BillAmount,RecAmount,"
        L"OweAmount,RecDate,FileKey) VALUES(?,?,?,1,?,?,?,?,0,'2024-05-10',?)");
    recHead.bind(1, recCode);
    recHead.bind(2, saleID);
    recHead.bind(3, h.code);
    recHead.bind(4, h.custCode);
    recHead.bind(5, h.custName);
    recHead.bind(6, h.total);
    recHead.bind(7, h.total);
    recHead.bind(8, h.fileKey);
    recHead.execDML();
    return c.lastRowId();
}

} // namespace vel::bench
