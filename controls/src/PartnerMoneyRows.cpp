/*
 * Turns query results about a partner's money into list rows, in three layouts: owed and balance
 * lines, receipts, and bills with their totals. AddOwedRow and AddBalanceRow read only the query's
 * current record, choose its type and sign and share AddRow, leaving the caller to advance.
 * FillReceiptRows and FillOweRows run their query to its end. The sums FillOweRows returns go to
 * ShowOweSums, which formats them and sets the totals row.
 */
#include "PartnerMoneyRows.h"

#include <cmath>

namespace vel::controls {

namespace {

const COLORREF kOwedColour = RGB(201, 93, 55), kPaidColour = RGB(30, 131, 53), kMoneyBack = RGB(248, 249, 254);

CString Money(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

// Number, date, code, type and amount (in the type's colour) and remark.
int AddRow(CVelListCtrl& list, const MoneyRowLayout& at, CppSQLite3Query& q, const CString& type, double amount)
{
    // Rows are appended and numbered from the list's own count, so lines from several queries run
    // on: with four rows present the next gets index 4 and number 5.
    const int row = list.GetItemCount();
    CString no;
    no.Format(L"%d", row + 1);
    list.InsertItem(row, no);
    list.SetItemText(row, at.date, q.getStringField(L"RecDate", L""));
    CString code = q.getStringField(L"BillCode", L"");
    // The receipt's own code stands in when the line has no bill code.
    if (code.IsEmpty()) code = q.getStringField(L"RecCode", L"");
    list.SetItemText(row, at.code, code);
    // Only these two types take the owed colour; any other type, a new one included, would get the
    // paid colour.
    const COLORREF colour = type == L"欠" || type == L"扣" ? kOwedColour : kPaidColour;
    list.SetItemText(row, at.type, type, colour, kMoneyBack);
    list.SetItemText(row, at.amount, Money(amount), colour, kMoneyBack);
    list.SetItemText(row, at.remark, q.getStringField(L"Remark", L""));
    return row;
}

} // namespace

// Columns start with no width, so FitColumns has to follow before they can be seen.
void InsertColumns(CVelListCtrl& list, const ListColumn* cols, int count)
{
    for (int i = 0; i < count; ++i) list.InsertColumn(i, cols[i].header, cols[i].fmt, 0);
}

void FitColumns(CVelListCtrl& list, const ListColumn* cols, int count, int listWidth)
{
    // Sixteen pixels are held back from sharing: a list 616 wide shares 600, and a column of 0.2
    // gets 120.
    const int width = listWidth - 16;
    for (int i = 0; i < count; ++i) list.SetColumnWidth(i, static_cast<int>(width * cols[i].width));
}

// The cell shows the amount as stored, while the last value returned carries the sign for a
// running sum: 50 owed gives 50, 50 paid back gives -50.
MoneyRow AddOwedRow(CVelListCtrl& list, const MoneyRowLayout& at, CppSQLite3Query& q, bool bOwed)
{
    const CString type = bOwed ? L"欠" : L"还";
    const double amount = q.getFloatField(L"RecAmount");
    return {AddRow(list, at, q, type, amount), type, amount, bOwed ? amount : -amount};
}

MoneyRow AddBalanceRow(CVelListCtrl& list, const MoneyRowLayout& at, CppSQLite3Query& q)
{
    // A balance line below zero is money put on the balance.
    const double balance = q.getFloatField(L"BalanceAmount");
    // A balance of -30 is shown as 30.00 received and returns 30 as its signed value; a balance of
    // 30 is shown as 30.00 deducted and returns -30. Zero counts as deducted.
    const CString type = balance < 0 ? L"收" : L"扣";
    return {AddRow(list, at, q, type, std::fabs(balance)), type, std::fabs(balance), -balance};
}

void InsertReceiptColumns(CVelListCtrl& list, int listWidth)
{
    // FillReceiptRows writes cells by these positions, so a moved column must move there too. The
    // last one has no width and only carries the record's ID.
    static const ListColumn kCols[8] = {
        {L"行号", LVCFMT_CENTER, 0.06}, {L"日期", LVCFMT_LEFT, 0.14},  {L"单据编号", LVCFMT_LEFT, 0.2},
        {L"账户", LVCFMT_LEFT, 0.12},   {L"金额", LVCFMT_RIGHT, 0.14}, {L"备注", LVCFMT_LEFT, 0.2},
        {L"收款人", LVCFMT_LEFT, 0.12}, {L"ID", LVCFMT_LEFT, 0},
    };
    InsertColumns(list, kCols, 8);
    FitColumns(list, kCols, 8, listWidth);
}

void FillReceiptRows(CVelListCtrl& list, CppSQLite3Query& q)
{
    list.DeleteAllItems();
    // A result without fields leaves the list empty, and the loop never touches the query.
    if (q.numFields() == 0) return;
    for (int row = 0; !q.eof(); q.nextRow(), ++row) {
        CString no;
        no.Format(L"%d", row + 1);
        list.InsertItem(row, no);
        list.SetItemText(row, 1, q.getStringField(L"RecDate", L""));
        list.SetItemText(row, 2, q.getStringField(L"RecCode", L""));
        list.SetItemText(row, 3, q.getStringField(L"AccName", L""));
        list.SetItemText(row, 4, Money(q.getFloatField(L"RecAmount")));
        list.SetItemText(row, 5, q.getStringField(L"Remark", L""));
        list.SetItemText(row, 6, q.getStringField(L"UserName", L""));
        list.SetItemText(row, 7, q.getStringField(L"ID", L""));
    }
}

void SetOweTotals(CVelListCtrl& list, int amountCol, int paidCol, int oweCol, const CString& amount,
                  const CString& paid, const CString& owe)
{
    const COLORREF grey = RGB(60, 60, 60);
    // Totals of an earlier fill are dropped before the new ones are set.
    list.ClearSumList();
    // Each total spans its own column only (spanning to the last column put
    // it under the link columns after its header); the totals row draws its
    // texts with drawing flags, not column formats.
    list.SetSumText(0, L"合计", grey, 0, DT_CENTER);
    list.SetSumText(amountCol, amount, grey, amountCol, DT_RIGHT);
    list.SetSumText(paidCol, paid, grey, paidCol, DT_RIGHT);
    list.SetSumText(oweCol, owe, RGB(255, 0, 0), oweCol, DT_RIGHT);
}

OweSums FillOweRows(CVelListCtrl& list, CppSQLite3Query& q, const wchar_t* idField, const wchar_t* payLink,
                    CString (*money)(double))
{
    OweSums sums;
    // Rows are inserted from index 0 and nothing is cleared here, so the list should be empty
    // beforehand.
    for (int row = 0; !q.eof(); q.nextRow(), ++row) {
        CString no;
        no.Format(L"%d", row + 1);
        const double amount = q.getFloatField(L"DiscountAmount"), paid = q.getFloatField(L"GetAmount"),
                     owe = q.getFloatField(L"LeaveAmount");
        list.InsertItem(row, no);
        list.SetItemText(row, 1, q.getStringField(L"TypeName", L""));
        list.SetItemText(row, 2, q.getStringField(L"BillDate", L""));
        list.SetItemText(row, 3, q.getStringField(L"BillCode", L""));
        list.SetItemText(row, 4, q.getStringField(L"CurName", L""));
        list.SetItemText(row, 5, money(amount));
        list.SetItemText(row, 6, money(paid));
        list.SetItemText(row, 7, money(owe), RGB(255, 0, 0), RGB(255, 255, 255));
        list.SetLinkItemText(row, 8, L"查单据", 1);
        list.SetLinkItemText(row, 9, payLink, 1);
        // The last two cells keep the record's key and type beside the links.
        list.SetItemText(row, 10, q.getStringField(idField, L""));
        list.SetItemText(row, 11, q.getStringField(L"type", L""));
        // Sums add the unrounded values, not the cell texts: two amounts of 0.004 total 0.008,
        // which ShowOweSums prints as 0.01.
        sums.amount += amount;
        sums.paid += paid;
        sums.owe += owe;
    }
    return sums;
}

// The array is indexed by column, so the texts match the cells FillOweRows fills; entries 1 to 4
// are left as the caller passed them.
void ShowOweSums(CVelListCtrl& list, const OweSums& sums, const wchar_t* oweLabel, CString (&texts)[8])
{
    texts[0] = L"合计";
    texts[5].Format(L"%.02lf", sums.amount);
    texts[6].Format(L"%.02lf", sums.paid);
    texts[7].Format(L"%s%.02lf", oweLabel, sums.owe);
    SetOweTotals(list, 5, 6, 7, texts[5], texts[6], texts[7]);
}

} // namespace vel::controls
