// The shop of the supplier benchmarks: 10,000 suppliers, 100,000 purchase
// bills (5,000 of them, every thousandth an opening bill, from the first
// supplier) and 300,000 payment lines, a tenth of them deposits.
#pragma once

#include "BenchQuick.h"
#include "DBAdapter.h"
#include "Util.h"

namespace vel::bench::supplier {

// A quick run (BenchQuick.h) builds a shop of a few thousand rows.
inline const int kSuppliers = Sized(10000, 200);
inline const int kBills = Sized(100000, 1000);
// Bills numbered below this go to supplier 0.
inline const int kFirstSupplierBills = Sized(5000, 100);
// Three lines make one record, so a full run writes 100,000 records, one per bill.
inline const int kPaymentLines = Sized(300000, 3000);

inline CString Code(int i)
{
    CString s;
    s.Format(L"S%05d", i);
    return s;
}

inline CString Name(int i)
{
    CString s;
    s.Format(L"供应商%d", i);
    return s;
}

// The other bills go round suppliers 1 and up, never 0: in a full shop bill 5000 gets supplier
// 5001 and bill 9999 gets supplier 1. At least two suppliers are needed, or the remainder divides
// by zero.
inline int SupplierOfBill(int b) { return b < kFirstSupplierBills ? 0 : 1 + b % (kSuppliers - 1); }

inline void MakeShop(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    // One transaction holds all the inserts; otherwise SQLite would commit every row separately.
    c.execDML(L"BEGIN");
    CppSQLite3Statement sup = c.compileStatement(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,BalanceAmount,"
        L"InitBalAmount,IsDelete,IsDisable) VALUES(2,?,?,?,?,0,0,0,0,0)");
    for (int i = 0; i < kSuppliers; ++i) {
        sup.bind(1, Code(i));
        sup.bind(2, Name(i));
        sup.bind(3, CUtil::GetFirstLetter(Name(i)) + Code(i));
        sup.bind(4, 100.0 * (i % 7));
        sup.execDML();
    }
    // The fixed amounts agree: 100 + 50 + 0 + 150 makes the 300 of DiscountAmount.
    CppSQLite3Statement bill = c.compileStatement(
        L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,CompanyCode,CompanyName,DiscountAmount,GetAmount,"
        L"PayBillGetAmount,BalAmount,OweAmount,IsSystem,FileKey) VALUES(?,?,?,?,?,300,100,50,0,150,?,?)");
    for (int b = 0; b < kBills; ++b) {
        const int s = SupplierOfBill(b);
        CString code, date, key;
        code.Format(L"JHD%08d", b);
        // Days stop at 28, so every month gives a valid date: bill 13 falls on 2024-02-14.
        date.Format(L"2024-%02d-%02d", 1 + b % 12, 1 + b % 28);
        key.Format(L"PK%030d", b);
        // IDs start at 1, so the payment loop can work out a bill's ID without a query, and 0 is
        // free to mean no bill.
        bill.bind(1, b + 1);
        bill.bind(2, code);
        bill.bind(3, date);
        bill.bind(4, Code(s));
        bill.bind(5, Name(s));
        bill.bind(6, b % 1000 == 0 ? 1 : 0);
        bill.bind(7, key);
        bill.execDML();
    }
    CppSQLite3Statement head = c.compileStatement(
        L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate) "
        L"VALUES(?,?,?,?,?,?,?,?,?)");
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
        L"RecAmount,BalanceAmount,RecDate,AccountID,AccountName) VALUES(?,?,?,?,?,?,?,2,?,?,?,1,'现金')");
    // Three lines per record: two later payments of a bill and, every tenth
    // record, a deposit instead.
    for (int r = 0; r < kPaymentLines / 3; ++r) {
        const int b = r % kBills;
        const int s = SupplierOfBill(b);
        // A deposit names no bill, but its supplier is still the one of bill b.
        const bool deposit = r % 10 == 0;
        CString rec, billCode, date;
        rec.Format(L"FKD%08d", r);
        billCode.Format(L"JHD%08d", b);
        date.Format(L"2024-%02d-%02d", 1 + r % 12, 1 + r % 28);
        head.bind(1, r + 1);
        head.bind(2, rec);
        head.bind(3, deposit ? 0 : b + 1);
        head.bind(4, deposit ? CString() : billCode);
        head.bind(5, deposit ? 18 : 4);
        head.bind(6, Code(s));
        head.bind(7, Name(s));
        // The header holds the sum of its three lines: 3 x 10 for a payment, 3 x -30 in the
        // balance column for a deposit. Change both together.
        head.bind(8, deposit ? -90.0 : 30.0);
        head.bind(9, date);
        head.execDML();
        for (int l = 0; l < 3; ++l) {
            // Same value as the header's ID above, which ties the lines to it.
            line.bind(1, r + 1);
            line.bind(2, rec);
            line.bind(3, deposit ? 0 : b + 1);
            line.bind(4, deposit ? CString() : billCode);
            line.bind(5, deposit ? 18 : 4);
            line.bind(6, Code(s));
            line.bind(7, Name(s));
            line.bind(8, deposit ? 0.0 : 10.0);
            line.bind(9, deposit ? -30.0 : 0.0);
            line.bind(10, date);
            line.execDML();
        }
    }
    c.execDML(L"COMMIT");
    // Runs once the tables are full, so that SQLite's planner has statistics on the real row
    // counts.
    c.execDML(L"ANALYZE");
}

} // namespace vel::bench::supplier
