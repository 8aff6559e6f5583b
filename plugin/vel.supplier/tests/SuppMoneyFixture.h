// The books of the supplier money windows: two accounts, a supplier owing
// an opening amount and two purchase bills, and readers of what a payment
// left in the tables, the packets and the mobile records.
#pragma once

#include "SuppTestFixture.h"

#include "VelGetSelData.h"
#include "VelListCtrl.h"
#include "ToolBarClick.h"
#include "VelSelectWnd.h"

#include <QTest>

#include <string>

namespace vel::testing {

class SuppMoneyTest : public SuppWindowTest {
protected:
    void SetUp() override
    {
        SuppWindowTest::SetUp();
        Exec(L"DELETE FROM T_Customer");
        Exec(L"DELETE FROM T_Account");
        Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',1000,1,0),"
             L"(2,'银行',1000,0,0)");
        // Owes 30 from its opening amount and 50 and 40 from two bills.
        AddSupplier(L"S1", L"甲供应商", L"jgys", 90, 30, 0, 0);
        AddSupplier(L"S2", L"乙供应商", L"ygys", 0, 0, 0, 0);
        AddBill(1, L"QCJHD0001", L"2024-01-01", 1, 30);
        AddBill(2, L"JHD0002", L"2024-02-01", 0, 50);
        AddBill(3, L"JHD0003", L"2024-03-01", 0, 40);
        SetValue(L"_CURUSERNAME", L"老板");
        // The selectors keep the suppliers read last; this shop has its own.
        CVelGetSelData::ClearSupList();
    }
    // A purchase bill of S1 owing all of its amount.
    void AddBill(int id, const wchar_t* code, const wchar_t* date, int system, double amount,
                 const wchar_t* supplier = L"S1")
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,BillAmount,"
                   L"DiscountAmount,DiscountRate,GetAmount,PayBillGetAmount,OweAmount) SELECT %d,'%s','%s',CustCode,"
                   L"CustName,%d,%.2f,%.2f,1,0,0,%.2f FROM T_Customer WHERE CustCode='%s'",
                   id, code, date, system, amount, amount, amount, supplier);
        Exec(sql);
    }
    double Num(const CString& sql) { return std::wcstod(Scalar(sql).GetString(), nullptr); }
    double Supplier(const wchar_t* column, const wchar_t* code = L"S1")
    {
        CString sql;
        sql.Format(L"SELECT %s FROM T_Customer WHERE CustCode='%s'", column, code);
        return Num(sql);
    }
    double Bill(const wchar_t* column, int id)
    {
        CString sql;
        sql.Format(L"SELECT %s FROM T_Purchase WHERE PurID=%d", column, id);
        return Num(sql);
    }
    double Account(int id)
    {
        CString sql;
        sql.Format(L"SELECT CurAmount FROM T_Account WHERE AccID=%d", id);
        return Num(sql);
    }
    // Files of a folder below the program folder whose names start so.
    int FilesLike(const std::string& prefix, const char* folder) const
    {
        int n = 0;
        for (const std::string& f : Files(folder))
            if (f.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    // Whether some packet of CSDataUp carries the text.
    bool UpCarries(const CString& text) const
    {
        const std::string needle = text.ToUtf8();
        for (const std::string& f : Files())
            if (ReadFileBytes(Path("CSDataUp/" + f)).find(needle) != std::string::npos) return true;
        return false;
    }
    void ClearFiles()
    {
        std::filesystem::remove_all(Path("CSDataUp"));
        std::filesystem::remove_all(Path("MobData"));
    }
    // Clicks the middle of a list cell, as the user does.
    void ClickCell(CVelListCtrl& list, int row, int col)
    {
        list.EnsureVisible(row, FALSE);
        Pump();
        CRect cell;
        ASSERT_TRUE(list.GetSubItemRect(row, col, LVIR_BOUNDS, cell));
        Click(list.GetSafeHwnd(), cell.CenterPoint());
        Pump();
    }
    // Types into an edit after emptying it, as the user does.
    void Type(CWnd& edit, const wchar_t* text)
    {
        edit.SetFocus();
        edit.SetWindowText(L"");
        TypeText(edit.GetSafeHwnd(), text);
        Pump();
    }
    // The row whose cell in that column shows the text; -1 when none.
    static int Row(CVelListCtrl& list, int col, const CString& text)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, col) == text) return i;
        return -1;
    }
    // Moves onto a toolbar button and clicks it, as the user does.
    void ClickTool(CVelToolBar& bar, int id) { ClickToolButton(bar, id); }
    // Types a search text into a selector and takes the highlighted row with Enter.
    void PickInSelector(CVelSelectWnd& sel, const char* search)
    {
        CWnd& edit = sel.GetEdit();
        edit.SetFocus();
        edit.SetWindowText(L"");
        Pump();
        // Real key presses: the list filters on each key's release.
        QTest::keyClicks(KeyboardFocus(), search);
        Pump();
        ASSERT_TRUE(PumpUntil([&] { return sel.IsListShown() != 0; })) << "no list while typing";
        QTest::keyClick(KeyboardFocus(), Qt::Key_Down);
        Pump();
        QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
        Pump();
    }
};

} // namespace vel::testing
