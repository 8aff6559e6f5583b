// A partner's (customer's or supplier's) money records as list rows, shared
// by the windows of both: the owed detail (bills owed "欠", payments against
// them "还"), the prepaid balance records ("收" put on it, "扣" taken from
// it), the payment records of a bill, the totals of a receivables or
// payables list, and the column tables of these lists.
#pragma once

#include "CppSQLite3U.h"
#include "VelListCtrl.h"

namespace vel::controls {

struct ListColumn {
    const wchar_t* header;
    int fmt;      // LVCFMT_*
    double width; // share of the list's width less its scroll bar
};
// Inserts the columns, without a width yet.
void InsertColumns(CVelListCtrl& list, const ListColumn* cols, int count);
// Gives each column its share of the list's width less 16 pixels.
void FitColumns(CVelListCtrl& list, const ListColumn* cols, int count, int listWidth);

// Where the cells of a money row go; the row number is always column 0.
struct MoneyRowLayout {
    int date, code, type, amount, remark;
};
// What a row added shows and counts.
struct MoneyRow {
    int row;
    CString type;  // "欠", "还", "收" or "扣"
    double amount; // as shown: a bill's or payment's amount, a balance move's absolute value
    double signedAmount; // owed: + on "欠", - on "还"; balance: what it put on the balance
};
// The query's current row of an owed detail (RecDate, BillCode, RecCode,
// RecAmount, Remark) at the end of the list; bOwed: a bill owed, else a
// payment against one.
MoneyRow AddOwedRow(CVelListCtrl& list, const MoneyRowLayout& at, CppSQLite3Query& q, bool bOwed);
// The query's current row of a balance record (RecDate, BillCode, RecCode,
// BalanceAmount below 0 when money was put on the balance, Remark).
MoneyRow AddBalanceRow(CVelListCtrl& list, const MoneyRowLayout& at, CppSQLite3Query& q);

// The columns of a bill's payment records, and its rows (RecDate, RecCode,
// AccName, RecAmount, Remark, UserName, ID) in place of the list's rows.
void InsertReceiptColumns(CVelListCtrl& list, int listWidth);
void FillReceiptRows(CVelListCtrl& list, CppSQLite3Query& q);

// The totals row of a receivables or payables list: "合计", the sums of the
// amount and paid columns and the owed text (in red) in the columns given.
void SetOweTotals(CVelListCtrl& list, int amountCol, int paidCol, int oweCol, const CString& amount,
                  const CString& paid, const CString& owe);

// The query's rows of a receivables or payables list (TypeName, BillDate,
// BillCode, CurName, DiscountAmount, GetAmount, LeaveAmount, type and the
// bill's id field) in place of the list's rows: the row number, the texts and
// the three amounts (as money writes them, the owed one in red) in columns 1
// to 7, the links "查单据" and payLink in 8 and 9, the bill id in 10 and the
// kind in 11. Gives the three amounts' sums.
struct OweSums {
    double amount = 0, paid = 0, owe = 0;
};
OweSums FillOweRows(CVelListCtrl& list, CppSQLite3Query& q, const wchar_t* idField, const wchar_t* payLink,
                    CString (*money)(double));
// The totals row of such a list: "合计" and the sums in texts[0], [5], [6]
// and [7] (the owed one after oweLabel, as "应收："), shown with SetOweTotals.
void ShowOweSums(CVelListCtrl& list, const OweSums& sums, const wchar_t* oweLabel, CString (&texts)[8]);

} // namespace vel::controls
