// Purchase bills and orders saved as the editors save them, for the tests of
// the purchase list windows: two suppliers, two teas and two accounts.
#pragma once

#include "SuppTestFixture.h"

#include "DBTransaction.h"
#include "SupplierBll.h"
#include "ToolBarClick.h"

#include <vector>

namespace vel::testing {

// Fills a test shop with known suppliers, teas and accounts, and saves purchase bills and orders
// through CSupplierBll, so that window tests start from rows written by the business code.
// PurLineSpec describes one goods line; SaveBill and SaveOrder add the lines up for the head, turn
// each into a row of positional texts, save inside a transaction and return the id. The other
// helpers read a list column or click with the mouse. SetUp has to run first, because lines and
// heads name the products, suppliers and accounts it inserts.
struct PurLineSpec {
    const wchar_t* prod; // product id
    const wchar_t* name;
    double count, price;
    const wchar_t* unit = L"个";
    const wchar_t* rowID = L"";
    // Only SaveBill passes this on; SaveOrder leaves it out of its rows.
    const wchar_t* orderID = L"";
};

class PurWindowTest : public SuppWindowTest {
protected:
    void SetUp() override
    {
        SuppWindowTest::SetUp();
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
        // Partners of another CustType stay. T_Prod is not cleared, so P1 and P2 join whatever it
        // already holds.
        Exec(L"DELETE FROM T_Customer WHERE CustType=2; DELETE FROM T_Account;"
             L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',1000,1,0),"
             L"(2,'银行',1000,0,0);"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,CurStock,Status) "
             L"VALUES ('P1','LC01','绿茶','lc','111','',1,10,0,'1'),('P2','HC01','红茶','hc','111','',1,5,0,'1');");
        AddSupplier(L"S1", L"甲供应商", L"jgys");
        AddSupplier(L"S2", L"O'Brien", L"ob");
    }
    // A purchase bill as the editor saves it; paid from the cash account.
    CString SaveBill(const wchar_t* supplier, const wchar_t* date, const std::vector<PurLineSpec>& lines,
                     double paid = 0, const wchar_t* remark = L"", double discountRate = 1)
    {
        double amount = 0;
        std::vector<std::vector<CString>> rows;
        for (const PurLineSpec& l : lines) {
            // Sum before discount: 2 at 10 and 1 at 5 give 25, and a discountRate of 0.9 sends 25,
            // 0.9 and 22.5 in the head.
            amount += l.count * l.price;
            // The cells are read by position, so their order must not change: counting from 0, the
            // product id is 15, the order id 16 and the row id 20.
            rows.push_back({l.name, L"", L"个", l.unit, L"1", Num(l.count), Num(l.count), Num(l.price), Num(l.price),
                            L"1", Num(l.price), Num(l.count * l.price), L"", L"", L"", l.prod, l.orderID, L"", L"", L"",
                            l.rowID});
        }
        std::vector<std::vector<CString>> accounts;
        if (paid > 0) accounts.push_back({L"现金", Num(paid), L"1"});
        CString error;
        CString id;
        const bool ok = vel::db::InTransaction([&] {
            id = CSupplierBll().SavePurBill(error,
                                            {L"0", L"", supplier, date, remark, L"", L"老板", Num(amount),
                                             Num(discountRate), Num(amount * discountRate), Num(paid), L"0"},
                                            rows, accounts, Json::Value());
            // An id of 0 means the save failed; the false result tells InTransaction so.
            return id != L"0";
        });
        // EXPECT, since ASSERT cannot be used in a function that returns a value; the caller gets
        // the id even after a failure.
        EXPECT_TRUE(ok) << error.ToUtf8();
        return id;
    }
    // A purchase order as its editor saves it (status 1 unless given).
    CString SaveOrder(const wchar_t* supplier, const wchar_t* date, const std::vector<PurLineSpec>& lines,
                      int status = 1, double deposit = 0, const wchar_t* remark = L"")
    {
        double amount = 0;
        std::vector<std::vector<CString>> rows;
        for (const PurLineSpec& l : lines) {
            amount += l.count * l.price;
            // Same cells as a bill up to the product id at 15, but here the row id follows at
            // once, at 16.
            rows.push_back({l.name, L"", L"个", l.unit, L"1", Num(l.count), Num(l.count), Num(l.price), Num(l.price),
                            L"1", Num(l.price), Num(l.count * l.price), L"", L"", L"", l.prod, l.rowID});
        }
        CString error, code, id;
        CString key;
        // A new key for each order of a test: OK1, OK2 and so on.
        key.Format(L"OK%d", ++m_orders);
        const bool ok = vel::db::InTransaction([&] {
            id = CSupplierBll().SavePurOrder(error, code,
                                             {L"0", L"", supplier, date, remark, L"", L"老板", Num(amount), L"1",
                                              Num(amount), Num(deposit), key, L"银行", Num(status)},
                                             rows, Json::Value());
            return id != L"0";
        });
        EXPECT_TRUE(ok) << error.ToUtf8();
        return id;
    }
    static CString Num(double v)
    {
        CString s;
        // %g drops trailing zeros, so 10 gives "10" and 12.5 gives "12.5"; it keeps six
        // significant digits.
        s.Format(L"%g", v);
        return s;
    }
    // The texts of a list column, top to bottom.
    template <class List> static std::vector<CString> Column(List& list, int col)
    {
        std::vector<CString> out;
        for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.Cell(i, col));
        return out;
    }
    // Clicks a cell of the list as a user does, with the mouse.
    template <class List> static void ClickCell(List& list, int row, int col, bool dbl = false)
    {
        // Scrolled into view before measuring, or the rectangle could lie outside the visible
        // list.
        list.EnsureVisible(row, FALSE);
        list.UpdateWindow();
        Pump();
        CRect cell;
        ASSERT_TRUE(list.GetSubItemRect(row, col, LVIR_BOUNDS, cell)) << row << "/" << col;
        MouseAway();
        Pump();
        // Two moves, 3 pixels left of the centre and then on it, so the list sees the pointer
        // travel inside the cell before the click.
        for (int dx : {-3, 0}) {
            MouseMove(list.GetSafeHwnd(), cell.CenterPoint() + CPoint(dx, 0));
            Pump();
        }
        if (dbl) DoubleClick(list.GetSafeHwnd(), cell.CenterPoint());
        else Click(list.GetSafeHwnd(), cell.CenterPoint());
        Pump();
    }
    // Presses a tool bar button with the mouse.
    static void ClickTool(CVelToolBar& bar, int id) { ClickToolButton(bar, id); }
    int m_orders = 0;
};

} // namespace vel::testing
