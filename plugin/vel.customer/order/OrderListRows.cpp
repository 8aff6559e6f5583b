/*
 * Keeps the rows of the sale-order list and turns them into cell text or a list row on demand.
 * Reset sets the view and has to precede the rows, because the style decides which texts and
 * amounts Add stores. Add copies a read row into zero-ended texts in shared blocks, six numbers
 * and a tick, and adds to the totals. TextOf makes one cell from a stored line; Text and MakeRow
 * both go through it. Callers count by shown row, and m_shown maps that to the stored line, so
 * Reorder changes only this map.
 */
#include "OrderListRows.h"

#include "OrderListDlg.h"

#include "CustomerBLL.h"

#include "FixedDigits.h"
#include "Util.h"
#include "Utf8Into.h"
#include "VelListCtrlData.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

using D = COrderListDlg;

const COLORREF kLineRowBack = RGB(252, 252, 252);
const COLORREF kLineRowText = RGB(60, 60, 60);

// The values index both kOrderListFieldNames and m_columns, so a new field goes before OLF_FIELDS
// with its name at the same place in the table.
enum OrderListField {
    OLF_DATE, OLF_CODE, OLF_CUST, OLF_ORDERCOUNT, OLF_RECCOUNT, OLF_BILLAMOUNT, OLF_GETAMOUNT, OLF_USER, OLF_REMARK,
    OLF_TEXT11, OLF_STATUS, OLF_ID, OLF_AUDIT, OLF_FILEKEY, OLF_PRODNAME, OLF_SKUVAL, OLF_PRODCODE, OLF_UNIT,
    OLF_DISPRICE, OLF_PRODAMOUNT, OLF_ITEMREMARK, OLF_ITEMID, OLF_PRODID, OLF_ITEMPRODID, OLF_ROWID, OLF_FIELDS
};
const char* const kOrderListFieldNames[OLF_FIELDS] = {
    "BillDate",   "ClientBillCode", "CompanyName",  "OrderCount",   "RecCount",   "BillAmount", "GetAmount",
    "UserName",   "Remark",         "Text11",       "OrderStatus",  "OrderID",    "AuditStatus", "FileKey",
    "ProdName",   "SKUVal",         "ProdCode",     "ShowUnitName", "ItemDisPrice", "ProdAmount", "ItemRemark",
    "ItemID",     "ProdID",         "ProdItemID",   "RowID"};

// The texts a row keeps, in this order: those of both views, then the
// view's own.
enum Text { T_DATE, T_CODE, T_CUST, T_USER, T_TEXT11, T_ID, T_FILEKEY, T_VIEW };
// Both views' own texts start at T_VIEW, which is 7, so T_PRODNAME and T_REMARK are the same
// number. Only the style tells which text is meant.
enum LineText { T_PRODNAME = T_VIEW, T_UNIT, T_PRODCODE, T_SKUVAL, T_ITEMREMARK, T_ITEMID, T_PRODID, T_ITEMPRODID,
                T_ROWID, T_LINE_END };
enum OrderText { T_REMARK = T_VIEW, T_ORDER_END };
// Add appends texts in the order of these tables and Field finds them by counting, so the tables
// must match the Text, LineText and OrderText enums entry for entry.
const OrderListField kCommonTexts[] = {OLF_DATE, OLF_CODE, OLF_CUST, OLF_USER, OLF_TEXT11, OLF_ID, OLF_FILEKEY};
const OrderListField kLineTexts[] = {OLF_PRODNAME, OLF_UNIT,   OLF_PRODCODE, OLF_SKUVAL,  OLF_ITEMREMARK,
                                     OLF_ITEMID,   OLF_PRODID, OLF_ITEMPRODID, OLF_ROWID};
const OrderListField kOrderTexts[] = {OLF_REMARK};
// The numbers: the last two are the line's price and amount, or the
// order's amount and deposit.
enum Number { N_ORDERED, N_RECEIVED, N_STATUS, N_AUDIT, N_FIRST, N_SECOND };

// The cells a row writes, after its number and its tick box; others stay
// empty, so a long list keeps no record for them.
const int kCommonCells[] = {2, 3, 4, 8, 13, 15, 16, 17, 24, 25, 27};
// A column added to one of these lists needs its case in TextOf too, or its cell is written blank.
const int kLineCells[] = {5, 12, 7, 21, 22, 6, 9, 10, 14, 18, 19, 20, 23, 26};
const int kOrderCells[] = {7, 10, 11, 14, 23};

const wchar_t* OrderStatusText(int status)
{
    switch (status) {
    case 0: return L"草案";
    case 1:
    case 3: return L"发货中";
    case 5: return L"已关闭";
    default: return L"";
    }
}

std::string_view LineColumnText(const CSaleOrderListRow& row, int col)
{
    if (col < 0) return {};
    // The cut also keeps Field right: a zero inside a text would count as its end and shift the
    // texts stored after it.
    const std::string_view all = row.Text(col);
    // A cell shows a text up to a zero in it.
    return all.substr(0, all.find('\0'));
}

double LineColumnNumber(const CSaleOrderListRow& row, int col) { return col < 0 ? 0.0 : row.Number(col); }

void FixedInto(std::wstring& out, double value, int decimals)
{
    out.clear();
    vel::AppendFixed(out, value, decimals);
}

} // namespace

void COrderListRows::Reset(const Style& style)
{
    m_style = style;
    m_totals = {};
    m_lines.clear();
    m_lines.shrink_to_fit();
    // The blocks stay allocated and the next fill overwrites them from the start, so pointers
    // taken before this are void. That is why the lines and m_lastOrderTexts go as well.
    m_block = m_used = 0;
    m_lastOrder.clear();
    m_lastOrderTexts = nullptr;
    m_shown.clear();
    m_ticks.clear();
    // Emptying this makes the next Add look the columns up again, as the other view's statement
    // may order them differently.
    m_columns.clear();
    m_skuTexts.clear();
}

const char* COrderListRows::Keep(const std::string& bytes)
{
    constexpr size_t kBlock = size_t{1} << 20;
    // A text is never split, so a block with too little room is left with its tail unused. With
    // 1,048,500 of 1,048,576 bytes used, 100 more bytes start the next block. A text longer than a
    // whole block gets one of its own size.
    while (m_block < m_blocks.size() && m_blocks[m_block].second - m_used < bytes.size()) {
        ++m_block;
        m_used = 0;
    }
    if (m_block == m_blocks.size()) {
        const size_t size = std::max(kBlock, bytes.size());
        m_blocks.emplace_back(std::make_unique_for_overwrite<char[]>(size), size);
        m_used = 0;
    }
    char* at = m_blocks[m_block].first.get() + m_used;
    std::memcpy(at, bytes.data(), bytes.size());
    m_used += bytes.size();
    return at;
}

void COrderListRows::Add(const CSaleOrderListRow& row)
{
    if (m_columns.empty()) {
        m_columns.assign(OLF_FIELDS, -1);
        // The first column with a matching name wins. A field without a column stays at -1 and
        // reads as an empty text or 0.
        for (int i = 0; i < row.Columns(); ++i) {
            const char* name = row.Name(i);
            for (int f = 0; f < OLF_FIELDS && name; ++f)
                if (m_columns[static_cast<size_t>(f)] < 0 && std::strcmp(name, kOrderListFieldNames[f]) == 0)
                    m_columns[static_cast<size_t>(f)] = i;
        }
    }
    const auto column = [this](OrderListField f) { return m_columns[static_cast<size_t>(f)]; };
    const auto keep = [&](std::string& into, OrderListField f) {
        into += LineColumnText(row, column(f));
        into += '\0';
    };
    m_order.clear();
    for (OrderListField f : kCommonTexts) keep(m_order, f);
    m_own.clear();
    if (m_style.detail)
        for (OrderListField f : kLineTexts) keep(m_own, f);
    else
        for (OrderListField f : kOrderTexts) keep(m_own, f);
    // The lines of an order come together and show its texts alike.
    if (!m_lastOrderTexts || m_order != m_lastOrder) {
        // The comparison covers the seven common texts together, so three lines of one order store
        // them once and share the pointer. An order that comes back after another one is stored
        // again, which costs only memory.
        m_lastOrderTexts = Keep(m_order);
        m_lastOrder.swap(m_order);
    }
    Line line{m_lastOrderTexts, Keep(m_own), {}};
    double* n = line.numbers;
    n[N_ORDERED] = LineColumnNumber(row, column(OLF_ORDERCOUNT));
    n[N_RECEIVED] = LineColumnNumber(row, column(OLF_RECCOUNT));
    n[N_STATUS] = LineColumnNumber(row, column(OLF_STATUS));
    n[N_AUDIT] = LineColumnNumber(row, column(OLF_AUDIT));
    n[N_FIRST] = LineColumnNumber(row, column(m_style.detail ? OLF_DISPRICE : OLF_BILLAMOUNT));
    n[N_SECOND] = LineColumnNumber(row, column(m_style.detail ? OLF_PRODAMOUNT : OLF_GETAMOUNT));
    // The two amount slots differ by view: in detail N_SECOND is the line's amount and the deposit
    // total stays 0; otherwise N_FIRST is the order's amount and N_SECOND its deposit.
    if (m_style.detail) {
        m_totals.amount += n[N_SECOND];
    } else {
        m_totals.amount += n[N_FIRST];
        m_totals.deposit += n[N_SECOND];
    }
    m_totals.ordered += n[N_ORDERED];
    m_totals.received += n[N_RECEIVED];
    // Count is read before the line is added, so it is the new line's own index. Swapping these
    // two steps would point the row one past its line.
    m_shown.push_back(Count());
    m_lines.push_back(line);
    m_ticks.push_back(0);
}

const char* COrderListRows::Field(size_t line, int text) const
{
    const Line& l = m_lines[line];
    const char* at = text < T_VIEW ? l.orderTexts : l.ownTexts;
    // Texts are reached by stepping over the ones before. T_PRODCODE is T_VIEW + 2, so two texts
    // are skipped from ownTexts.
    for (int i = text < T_VIEW ? 0 : T_VIEW; i < text; ++i) at += std::strlen(at) + 1;
    return at;
}

const CString& COrderListRows::SkuText(const char* sku) const
{
    // The conversion runs once for each distinct SKU text until the next Reset. The returned
    // reference survives later insertions, since an unordered_map does not move its elements.
    auto [it, added] = m_skuTexts.try_emplace(sku);
    if (added) {
        std::wstring wide;
        vel::Utf8ToWideInto(sku, wide);
        it->second = CUtil::GetProdSKUValSpeed(CString(wide.c_str()));
    }
    return it->second;
}

void COrderListRows::TextOf(size_t line, int col, std::wstring& out) const
{
    const double* n = m_lines[line].numbers;
    const auto text = [&](int t) { vel::Utf8ToWideInto(Field(line, t), out); };
    const auto price = [&](double v, int decimals) {
        if (m_style.prices) FixedInto(out, v, decimals);
        else out = L"*";
    };
    out.clear();
    switch (col) {
    // The number is the line's place as read, so it moves with the row when the list is reordered.
    case 0: FixedInto(out, static_cast<double>(line + 1), 0); return;
    case 2: text(T_DATE); return;
    case D::COL_CODE: text(T_CODE); return;
    case D::COL_CUST: text(T_CUST); return;
    case D::COL_RECCOUNT: FixedInto(out, n[N_RECEIVED], m_style.countDot); return;
    case 13: text(T_USER); return;
    case 15: text(T_TEXT11); return;
    case D::COL_STATUS: out = OrderStatusText(static_cast<int>(n[N_STATUS])); return;
    case D::COL_ID: text(T_ID); return;
    case 24: FixedInto(out, static_cast<int>(n[N_STATUS]), 0); return;
    case 25: FixedInto(out, n[N_AUDIT], 0); return;
    case D::COL_FILEKEY: text(T_FILEKEY); return;
    default: break;
    }
    if (!m_style.detail) {
        switch (col) {
        case D::COL_ORDERCOUNT: FixedInto(out, n[N_ORDERED], m_style.countDot); return;
        case D::COL_AMOUNT: price(n[N_FIRST], 2); return;
        case D::COL_DEPOSIT: price(n[N_SECOND], 2); return;
        case 14: text(T_REMARK); return;
        case D::COL_LEFT: out = L"0"; return;
        default: return;
        }
    }
    switch (col) {
    case D::COL_PRODNAME: text(T_PRODNAME); return;
    case D::COL_UNIT: text(T_UNIT); return;
    case D::COL_ORDERCOUNT: {
        FixedInto(out, n[N_ORDERED], m_style.countDot);
        // The unit is decoded into its own string because Utf8ToWideInto into out would replace
        // the count already there. The cell reads like "12.00 box".
        std::wstring unit;
        vel::Utf8ToWideInto(Field(line, T_UNIT), unit);
        out += L' ';
        out += unit;
        return;
    }
    case D::COL_PRODCODE: text(T_PRODCODE); return;
    case D::COL_SKU: text(T_SKUVAL); return;
    case 6: {
        // The SKU values' text and the code, or the code alone.
        const char* sku = Field(line, T_SKUVAL);
        text(T_PRODCODE);
        if (*sku) out = std::wstring((SkuText(sku) + L" ").GetString()) + out;
        return;
    }
    case D::COL_PRICE: price(n[N_FIRST], m_style.priceDot); return;
    case D::COL_AMOUNT: price(n[N_SECOND], 2); return;
    case 14: text(T_ITEMREMARK); return;
    case 18: text(T_ITEMID); return;
    case 19: text(T_PRODID); return;
    case 20: text(T_ITEMPRODID); return;
    case D::COL_LEFT: {
        const double left = n[N_ORDERED] - n[N_RECEIVED];
        // The small margin hides rounding left over from subtracting doubles, and a line received
        // beyond its order, such as 10 ordered and 12 received, also shows 0.
        if (left < 0.000001) out = L"0";
        else FixedInto(out, left, m_style.countDot);
        return;
    }
    case D::COL_ROWID: text(T_ROWID); return;
    default: return;
    }
}

CString COrderListRows::Text(int row, int col) const
{
    if (!Valid(row)) return CString();
    TextOf(LineOf(row), col, m_buffer);
    return CString(m_buffer.c_str());
}

CVelListRow COrderListRows::MakeRow(int row) const
{
    CVelListCtrlData r(D::COL_COUNT);
    if (!Valid(row) || r.InsertItem(0, L"", kLineRowText, kLineRowBack) < 0) return r.GetData();
    const size_t line = LineOf(row);
    // m_buffer is shared by the cells and with Text, so its content lasts only until the next
    // TextOf into it.
    const auto put = [&](int col) {
        TextOf(line, col, m_buffer);
        if (col == D::COL_CODE) r.SetLinkItemText(0, col, m_buffer.c_str(), 0, kLineRowText, kLineRowBack);
        else r.SetItemText(0, col, m_buffer.c_str(), kLineRowText, kLineRowBack);
    };
    put(0);
    for (int first : {2, 5, 15}) r.SetColSpan(0, first, first + 1);
    r.SetItemCheckBox(0, D::COL_CHECK, L"");
    if (m_ticks[line]) r.SetCheck(0, D::COL_CHECK, m_ticks[line]);
    for (int col : kCommonCells) put(col);
    if (m_style.detail)
        for (int col : kLineCells) put(col);
    else
        for (int col : kOrderCells) put(col);
    return r.GetData();
}

void COrderListRows::SetTick(int row, int state)
{
    // Ticks are held by stored line, so they stay with their rows through Reorder. A state other
    // than 1 clears the tick.
    if (Valid(row)) m_ticks[LineOf(row)] = static_cast<uint8_t>(state == 1 ? 1 : 0);
}

void COrderListRows::TickAll(int state) { std::fill(m_ticks.begin(), m_ticks.end(), static_cast<uint8_t>(state == 1 ? 1 : 0)); }

void COrderListRows::Reorder(const std::vector<int>& order)
{
    if (order.size() != m_shown.size()) return;
    std::vector<int> sorted;
    sorted.reserve(order.size());
    // Positions refer to the present shown order, not to stored lines. With m_shown {2,0,1}, an
    // order of {1,0,2} gives {0,2,1}. The entries must be valid rows, as only the size is checked.
    for (int row : order) sorted.push_back(m_shown[static_cast<size_t>(row)]);
    m_shown = std::move(sorted);
}
