// A shop with two accounts of 100 each (cash 现金, the default, and bank 银行)
// and one customer 顾客 (C1) who owes nothing and holds no balance, for the
// tests of a customer's receipts and deposits.
#pragma once

#include "CustomerBLL.h"
#include "DBAdapterFixture.h"

#include <cwchar>

namespace vel::testing {

class CustMoneyFixture : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"DELETE FROM T_Account");
        Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',100,1,0),"
             L"(2,'银行',100,0,0)");
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount) VALUES "
             L"(1,'C1','顾客','gk',0,0)");
    }
    double Number(const CString& sql) { return std::wcstod(Scalar(sql), nullptr); }
    double Account(int id)
    {
        CString sql;
        sql.Format(L"SELECT CurAmount FROM T_Account WHERE AccID=%d", id);
        return Number(sql);
    }
    double Cust(const wchar_t* column)
    {
        return Number(CString(L"SELECT ") + column + L" FROM T_Customer WHERE CustCode='C1'");
    }
    // A deposit into the default account on 1 May; the ID of its line.
    CString Deposit(double amount, double gift, const wchar_t* code = L"")
    {
        CString acc;
        EXPECT_EQ(bll.ReceiveDeposit(L"顾客", code, L"0", L"", acc, L"", L"2024-05-01", L"老板", 0, amount, gift), 1);
        return Scalar(L"SELECT MAX(ID) FROM T_Receipts WHERE BillType=17");
    }
    CCustomerBLL bll;
};

} // namespace vel::testing
