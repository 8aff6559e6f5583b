// The touch cashier's lines: category and product tiles, option tiles, the
// search edit, merging, the line buttons and edits, member prices.
#include "SaleTouchScPosBill.h"

#include "JsonHelper.h"
#include "SuperLog.h"
#include "Util.h"
#include "pos/PosCashierList.h"
#include "pos/PosLineEdit.h"
#include "pos/PosSaleLines.h"
#include "pos/SalePosBillDialogs.h"

#include <cmath>
#include <cwchar>

namespace {

using vel::pos::CellCount;
using vel::pos::CellFixed;
using vel::pos::CellMoney;
using vel::pos::CellNum;
using vel::pos::CellPrice;

// The label a new line of the product gets.
CString TouchProductLabel(CppSQLite3Query& prod)
{
    // The SKU text wins when there is one, otherwise the product code is shown. MergeProductLine
    // compares new lines with this same label.
    const CString sku = prod.getStringField(L"SKUVal", L"");
    return sku.IsEmpty() ? CString(prod.getStringField(L"ProdCode", L"")) : CUtil::GetProdSKUValSpeed(sku);
}

// The checked option values of a tile window, joined with ";".
CString TouchCheckedOptions(const CVelItemWnd& wnd)
{
    // With S and L checked and M not, this gives "S;L"; with nothing checked it is empty.
    // ShowLineOptions splits the stored text at the same ";" to check the tiles again, so both
    // separators must agree.
    CString joined;
    for (const tagITEMWND* item : wnd.GetAllItems()) {
        if (!item->bSelected) continue;
        if (!joined.IsEmpty()) joined += L";";
        joined += item->strName;
    }
    return joined;
}

} // namespace

// ---- categories and tiles ----

void CSaleTouchScPosBill::LoadCategories()
{
    // The first tile stands for all categories and keeps an empty strExtra1, which a click hands
    // to ShowCategory as the type ID. It is added before the query and so still shows when the
    // query fails.
    std::vector<tagITEMWND> items;
    tagITEMWND all;
    all.strName = L"全部类别";
    all.strTip = all.strName;
    items.push_back(all);
    try {
        for (CppSQLite3Query q = m_bll.GetProdTypeList(0); q.numFields() > 0 && !q.eof(); q.nextRow()) {
            tagITEMWND item;
            item.strName = q.getStringField(L"Remark", L"");
            item.strTip = item.strName;
            item.strExtra1 = q.getStringField(L"ProdTypeID", L"");
            items.push_back(item);
        }
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
    }
    m_categories.SetAllItems(items);
}

// Collects the tiles in a local vector and replaces the shown ones only after the last row, so a
// database error leaves the old tiles in place. OnItemWndClick catches that error for a category
// click.
void CSaleTouchScPosBill::ShowCategory(const CString& strTypeID)
{
    std::vector<tagITEMWND> tiles;
    const CString negative = CUtil::GetMemoryValue(L"_NegativeStock");
    const int priceDot = CUtil::GetPriceDecimalDot(), countDot = CUtil::GetCountDecimalDot();
    for (CppSQLite3Query q = m_bll.GetTouchPosProdListQ(strTypeID); q.numFields() > 0 && !q.eof(); q.nextRow()) {
        tagITEMWND t;
        t.strName = q.getStringField(L"ProdName", L"");
        t.strLeftCaption = CUtil::GetProdSKUValSpeed(q.getStringField(L"SKUVal", L""));
        t.strRightCaption = L"￥" + CellFixed(q.getFloatField(L"SalePrice", 0.0), priceDot);
        t.strValue1 = L"￥" + CellFixed(q.getFloatField(L"WholeSalePrice", 0.0), priceDot);
        t.strValue2 = L"￥" + CellFixed(q.getFloatField(L"InPrice", 0.0), priceDot);
        const double stock = q.getFloatField(L"CurStock", 0.0);
        t.strValue3 = CellFixed(stock, countDot);
        t.strExtra1 = q.getStringField(L"ProdID", L"");
        t.strExtra2 = q.getStringField(L"ProdItemID", L"");
        t.strPicture = CUtil::GetProdPicByCodeEx(q.getStringField(L"Img", L""));
        t.strTip = t.strName;
        const int flags = q.getIntField(L"TypeFlag", 0);
        // Products with bit 16 skip the stock check. For the others, with _NegativeStock at "0" a
        // stock of 0 gives nState -1, and OnItemWndClick ignores the tile. With another setting
        // the tile gets the out-of-stock tip and nState 0, and can still be clicked into the bill.
        if (stock <= 0 && !(flags & 16)) {
            if (negative == L"0") {
                t.strTip = L"负库存不允许出库！";
                t.nState = -1;
            } else {
                t.strTip = L"暂时缺货！";
                t.nState = 0;
            }
        }
        tiles.push_back(t);
    }
    m_tiles.ClearAllItems();
    m_tiles.SetAllItems(tiles);
}

LRESULT CSaleTouchScPosBill::OnItemWndClick(WPARAM wParam, LPARAM lParam)
{
    const auto* item = reinterpret_cast<const tagITEMWND*>(wParam);
    if (!item) return 1;
    try {
        switch (static_cast<int>(lParam)) {
        case IDC_CATEGORIES: ShowCategory(item->strExtra1); break;
        case IDC_TILES: {
            if (item->nState < 0) break;
            HideQtyEdit();
            // With 0 here AddProductLine looks the product up by the two IDs set below; with 1 it
            // goes by m_strSearch. The flag returns to 1 afterwards because EnterSearchText relies
            // on it without setting it.
            m_nFromSearch = 0;
            m_strProdID = item->strExtra1;
            m_strItemID = item->strExtra2;
            const int row = AddProductLine(1);
            m_nFromSearch = 1;
            ShowLineOptions(row, 0);
            break;
        }
        case IDC_OPTIONS1:
        case IDC_OPTIONS2: OnOptionTileClick(); break;
        default: break;
        }
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(L"CSaleTouchScPosBill::OnItemWndClick(WPARAM wParam,LPARAM lParam) ERROR", 1, true);
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
    }
    return 1;
}

// ---- search edit and adding lines ----

void CSaleTouchScPosBill::EnterSearchText()
{
    // A plain product becomes one line. A product with a parts list is replaced by its parts, each
    // added with its own code and count.
    HideQtyEdit();
    m_strSearch = m_code.GetWindowStr();
    m_strSearch.Trim();
    // A code that finds nothing must not add what the last one found.
    m_strProdID.Empty();
    m_strItemID.Empty();
    try {
        m_bll.GetProdIDByCode(m_strSearch, m_strProdID, m_strItemID);
        if (!m_strProdID.IsEmpty() && m_bll.IsProdBomItem(m_strProdID, m_strItemID)) {
            struct Part {
                CString prod, item, code;
                double count;
            };
            std::vector<Part> parts;
            // The parts are copied out and the query is finalized before the first AddProductLine,
            // which runs queries of its own.
            CppSQLite3Query q = m_bll.GetProdBomListQ(m_strProdID, m_strItemID);
            for (; q.numFields() > 0 && !q.eof(); q.nextRow())
                parts.push_back({q.getStringField(L"RelProdID", L""), q.getStringField(L"RelProdItemID", L""),
                                 q.getStringField(L"ProdCode", L""), q.getFloatField(L"NumCount", 0.0)});
            q.finalize();
            for (const Part& p : parts) {
                m_strProdID = p.prod;
                m_strItemID = p.item;
                m_strSearch = p.code;
                AddProductLine(static_cast<float>(p.count));
            }
            return;
        }
        AddProductLine(1);
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
    }
}

// Copies a finished cashier line, whose cells come in COL_ order, into the TCOL_ columns of this
// list. The map below pairs target with source; a cell beyond the end of a short vector is written
// empty.
void CSaleTouchScPosBill::InsertLine(int row, const vel::pos::CashierLine& cells, const CString& picture)
{
    using namespace vel::pos;
    CString no;
    no.Format(L"%d", row + 1);
    // The row is written cell by cell: one repaint at the end, not one per cell.
    m_list.SetRedraw(FALSE);
    m_list.InsertItem(row, no);
    m_list.SetItemImage(row, TCOL_PICTURE, L"", picture);
    const int map[][2] = {{TCOL_NAME, COL_PRODUCT},       {TCOL_LABEL, COL_PROPERTY},  {TCOL_BASECOUNT, COL_BASECOUNT},
                          {TCOL_COUNT, COL_COUNT},        {TCOL_BASEUNIT, COL_BASEUNIT}, {TCOL_UNIT, COL_UNIT},
                          {TCOL_FACTOR, COL_FACTOR},      {TCOL_BASEPRICE, COL_BASEPRICE}, {TCOL_PRICE, COL_PRICE},
                          {TCOL_DISCPRICE, COL_DISCPRICE}, {TCOL_RATE, COL_RATE},      {TCOL_AMOUNT, COL_AMOUNT},
                          {TCOL_REMARK, COL_REMARK},      {TCOL_TYPEFLAG, COL_TYPEFLAG}, {TCOL_SNO, COL_SNO},
                          {TCOL_ITEMID, COL_ITEMID},      {TCOL_PRODID, COL_PRODID}};
    for (const auto& m : map) SetCell(row, m[0], m[1] < static_cast<int>(cells.size()) ? cells[m[1]] : CString());
    m_list.SetItemButton(row, TCOL_ADD, L"数量增加", L"\\images\\main\\touchscpos\\add.png");
    m_list.SetItemButton(row, TCOL_DEC, L"数量减少", L"\\images\\main\\touchscpos\\dec.png");
    m_list.SetItemButton(row, TCOL_DELETE, L"删除本条记录", L"\\images\\main\\touchscpos\\delete.png");
    m_list.SetColSpan(row, TCOL_NAME, TCOL_LABEL);
    m_list.SetColSpan(row, TCOL_PRICE, TCOL_DISCPRICE);
    m_list.SetItemFont(row, TCOL_NAME, L"宋体", 13, 500, 0, 0);
    m_list.SetItemFont(row, TCOL_LABEL, L"宋体", 11, 400, 0, 0);
    m_list.SetRedraw(TRUE);
}

// Adds a product either to a line it can merge with or as a new last line. The order matters: find
// the product, price it for the customer, ask for serials, try to merge, and only then append. An
// empty search text or refused serials return -1 before the list is touched.
int CSaleTouchScPosBill::AddProductLine(float fCount)
{
    const bool fromSearch = m_nFromSearch == 1;
    if (fromSearch && m_strSearch.IsEmpty()) return -1;
    const CString cust = CustomerName();
    CString rate = L"100.00";
    bool weighed = false;
    double weight = 0;

    CppSQLite3Query prod = fromSearch ? vel::pos::ProductOfCode(m_bll, m_strSearch, weighed, weight)
                                      : m_bll.GetProdByIDQ(m_strProdID, m_strItemID);
    if (prod.eof()) {
        CString text;
        if (fromSearch) text.Format(L"名称或条码为【%s】的数据不存在！", m_strSearch.GetString());
        else text = L"所选货品不存在！";
        Tip(text, 500);
        m_code.SetWindowTextW(L"");
        return 0;
    }
    const CString prodID = prod.getStringField(L"ProdID", L"");
    const CString itemID = prod.getStringField(L"ProdItemID", L"");
    // The price returned is the one before discount; rate is the percentage applied to it below. A
    // price of 0 or less means the sale price is used instead.
    const double custPrice = vel::pos::CustomerPriceOf(m_bll, cust, prodID, itemID, rate);
    const int typeFlag = prod.getIntField(L"TypeFlag", 0);
    CString sno;
    int snoCount = 0;
    if ((typeFlag & 8) && !vel::pos::AskSerials(this, sno, snoCount)) {
        Tip(L"串号不能为空！请重新扫描货品。");
        return -1;
    }
    const double rateValue = CellNum(rate);
    int row = -1;
    // A weighed product skips merging and gets its own line. The price passed is the discounted
    // one: 20 at a rate of 90 gives 18. A customer price of 0 passes 0, and MergeProductLine then
    // takes the sale price.
    if (!weighed && MergeProductLine(prod, fCount, custPrice * rateValue / 100.0, row)) {
        SelectRow(row);
        UpdateTotals();
        m_code.SetWindowTextW(L"");
        return row;
    }
    row = RowCount();
    CString qtyText;
    const double qty = vel::pos::NewLineCount(weighed, weight, typeFlag, snoCount, fCount, qtyText);
    const double salePrice = prod.getFloatField(L"SalePrice", 0.0);
    using namespace vel::pos;
    CashierLine cells(COL_COUNT_ALL);
    cells[COL_PRODUCT] = prod.getStringField(L"ProdName", L"");
    cells[COL_PROPERTY] = TouchProductLabel(prod);
    cells[COL_BASECOUNT] = qtyText;
    cells[COL_COUNT] = qtyText;
    cells[COL_BASEUNIT] = cells[COL_UNIT] = prod.getStringField(L"UnitName", L"");
    cells[COL_FACTOR] = L"1.00";
    double amount;
    // With a customer price of 20, a rate of 90.00 and a quantity of 3, both price cells hold 20,
    // the discounted price is 18, the rate cell reads 90.00% and the amount is 54. Otherwise all
    // three price cells hold the sale price at 100.00%.
    if (custPrice > 0) {
        cells[COL_BASEPRICE] = cells[COL_PRICE] = CellPrice(custPrice);
        cells[COL_DISCPRICE] = CellPrice(custPrice * rateValue / 100.0);
        cells[COL_RATE] = rate + L"%";
        amount = custPrice * rateValue / 100.0 * qty;
    } else {
        cells[COL_BASEPRICE] = cells[COL_PRICE] = cells[COL_DISCPRICE] = CellPrice(salePrice);
        cells[COL_RATE] = L"100.00%";
        amount = salePrice * qty;
    }
    cells[COL_AMOUNT] = CellMoney(amount);
    cells[COL_REMARK] = prod.getStringField(L"Remark", L"") + L" " + sno;
    cells[COL_TYPEFLAG].Format(L"%d", typeFlag);
    cells[COL_SNO] = sno;
    cells[COL_ITEMID] = itemID;
    cells[COL_PRODID] = prodID;
    InsertLine(row, cells, CUtil::GetProdPicByCodeEx(prod.getStringField(L"Img", L"")));
    // m_lineOptions runs parallel to the rows, and the null pushed here belongs to the row just
    // inserted. Without it, or without the erase in ForgetLineOptions, options would show on the
    // wrong line.
    m_lineOptions.push_back(Json::Value());
    m_pole.Show(L"单价", cells[COL_DISCPRICE]);
    SelectRow(row);
    UpdateTotals();
    m_code.SetWindowTextW(L"");
    return row;
}

// A line matches when product and item ID, discounted price and label are the same. The first
// match grows by dCount, row is set and 1 is returned; otherwise row is left alone and 0 is
// returned. Serial products (bit 8) are refused, because merging would not store the new serials.
int CSaleTouchScPosBill::MergeProductLine(CppSQLite3Query& prod, double dCount, double dPrice, int& row)
{
    if (RowCount() == 0 || prod.eof() || (prod.getIntField(L"TypeFlag", 0) & 8)) return 0;
    // Without a customer price AddProductLine writes the sale price into the discounted price
    // cell, so that is what to compare with.
    if (dPrice <= 0) dPrice = prod.getFloatField(L"SalePrice", 0.0);
    const CString key = prod.getStringField(L"ProdID", L"") + L"-" + prod.getStringField(L"ProdItemID", L"");
    const CString label = TouchProductLabel(prod);
    for (int r = 0; r < RowCount(); ++r) {
        if (CellText(r, TCOL_PRODID) + L"-" + CellText(r, TCOL_ITEMID) != key) continue;
        if (std::fabs(CellNum(CellText(r, TCOL_DISCPRICE)) - dPrice) >= 1e-9) continue;
        // A line whose options changed its label is a different line.
        if (CellText(r, TCOL_LABEL) != label) continue;
        // Two pieces at 18 plus one more become 3, and the amount is worked out anew as 3 * 18 =
        // 54.
        const CString count = CellCount(CellNum(CellText(r, TCOL_COUNT)) + dCount);
        SetCell(r, TCOL_BASECOUNT, CellCount(CellNum(CellText(r, TCOL_BASECOUNT)) + dCount));
        SetCell(r, TCOL_COUNT, count);
        SetCell(r, TCOL_AMOUNT, CellMoney(CellNum(count) * CellNum(CellText(r, TCOL_DISCPRICE))));
        m_pole.Show(L"单价", CellText(r, TCOL_DISCPRICE));
        row = r;
        return 1;
    }
    return 0;
}

// ---- options ----

void CSaleTouchScPosBill::ShowLineOptions(int row, int bClearOnly)
{
    // The tiles come from the product in m_strProdID, so callers set that first; row only tells
    // whose chosen options to check. With bClearOnly set, m_nOptionRow keeps its value.
    m_options1.ClearAllItems();
    m_options2.ClearAllItems();
    if (!bClearOnly) {
        m_nOptionRow = row;
        std::vector<tagITEMWND> groups[2];
        CString names[2] = {L"属性1", L"属性2"};
        try {
            int g = 0;
            for (CppSQLite3Query q = m_bll.GetProdSerItem(m_strProdID); q.numFields() > 0 && !q.eof(); q.nextRow()) {
                // The first query row fills group one and later rows go to group two. An SKUVal of
                // "S|M||L" gives three tiles, since empty pieces are skipped.
                const int slot = g == 0 ? 0 : 1;
                names[slot] = q.getStringField(L"SKUName", L"");
                CStringArray values;
                CUtil::splitString(q.getStringField(L"SKUVal", L""), '|', values);
                for (int i = 0; i < values.GetSize(); ++i) {
                    if (values[i].IsEmpty()) continue;
                    tagITEMWND t;
                    t.strName = values[i];
                    t.strTip = values[i];
                    groups[slot].push_back(t);
                }
                ++g;
            }
        } catch (CppSQLite3Exception& e) {
            CSuperLog::WriteLog(e.errorMessage(), 1, true);
        }
        // Options chosen earlier on that line show checked again.
        const Json::Value& chosen = LineOptions(row);
        for (int s = 0; s < 2; ++s) {
            const std::string key = "SKUVal" + std::to_string(s);
            const CString have = chosen.isObject() && chosen[key].isString() ? CString(chosen[key].asCString()) : L"";
            CStringArray picked;
            if (!have.IsEmpty()) CUtil::splitString(have, ';', picked);
            for (tagITEMWND& t : groups[s])
                for (int i = 0; i < picked.GetSize(); ++i) t.bSelected = t.bSelected || picked[i] == t.strName;
        }
        m_group1.SetWindowText(names[0]);
        m_group2.SetWindowText(names[1]);
        m_options1.SetAllItems(groups[0]);
        m_options2.SetAllItems(groups[1]);
    }
    for (CWnd* w : {static_cast<CWnd*>(&m_options1), static_cast<CWnd*>(&m_options2), static_cast<CWnd*>(&m_group1),
                    static_cast<CWnd*>(&m_group2)})
        w->Invalidate(FALSE);
}

// Stores the checked tiles of both windows on the line they were opened for. Both strings are
// built anew on each click, so unchecking a tile also removes its value from the line.
void CSaleTouchScPosBill::OnOptionTileClick()
{
    if (m_strProdID.IsEmpty() || m_nOptionRow < 0 || m_nOptionRow >= RowCount()) return;
    const int row = m_nOptionRow;
    // The resize comes before the reference is taken, because it may move the elements. A new
    // line's null entry then becomes an object.
    if (row >= static_cast<int>(m_lineOptions.size())) m_lineOptions.resize(row + 1);
    Json::Value& opt = m_lineOptions[row];
    if (!opt.isObject()) opt = Json::Value(Json::objectValue);
    const CString sku0 = TouchCheckedOptions(m_options1), sku1 = TouchCheckedOptions(m_options2);
    opt["SKUVal0"] = CJsonHelper::CString2stdString(sku0);
    opt["SKUVal1"] = CJsonHelper::CString2stdString(sku1);
    SetCell(row, TCOL_LABEL, vel::touchpos::TouchOptionLabel(CellText(row, TCOL_LABEL), sku0, sku1));
    m_list.UpdateSubItem(row, TCOL_LABEL);
    UpdateTotals();
}

// ---- the list's cells ----

void CSaleTouchScPosBill::ForgetLineOptions(int row)
{
    // Call this after the row has left the list, since the second test needs the lowered
    // RowCount(). With three rows and m_nOptionRow at 2, one deletion leaves a count of 2 and
    // m_nOptionRow becomes -1.
    if (row < static_cast<int>(m_lineOptions.size())) m_lineOptions.erase(m_lineOptions.begin() + row);
    if (m_nOptionRow >= RowCount()) m_nOptionRow = -1;
}

// A click outside the rows only closes the quantity edit. On a row the product IDs are taken over
// first, because ShowLineOptions reads m_strProdID.
LRESULT CSaleTouchScPosBill::OnListCellClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (row < 0 || row >= RowCount()) {
        HideQtyEdit();
        return 1;
    }
    m_strProdID = CellText(row, TCOL_PRODID);
    m_strItemID = CellText(row, TCOL_ITEMID);
    if (!CellText(row, TCOL_NAME).IsEmpty() && col == TCOL_COUNT) {
        m_nQtyRow = row;
        vel::pos::ShowCountEdit(this, m_list, m_qty, row, col);
    } else {
        HideQtyEdit();
    }
    const int flags = static_cast<int>(CellNum(CellText(row, TCOL_TYPEFLAG)));
    // Only lines with bit 16 show option tiles; for the others the tiles left from an earlier
    // click are cleared.
    ShowLineOptions(row, (flags & 16) ? 0 : 1);
    return 1;
}

// The shared code reads and writes this bill's cells through the two adapters, using this list's
// column set. Callers update the totals themselves.
void CSaleTouchScPosBill::SetCountOfRow(int row, double count)
{
    vel::pos::WriteLineCount(
        row, count, vel::pos::CashierLineEdit::Reader(*this), vel::pos::CashierLineEdit::Writer(*this),
        vel::touchpos::kTouchSaleLineColumns);
}

LRESULT CSaleTouchScPosBill::OnListCellButton(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (row < 0 || row >= RowCount()) return 1;
    HideQtyEdit();
    const double count = CellNum(CellText(row, TCOL_COUNT));
    if (col == TCOL_ADD || col == TCOL_DEC) {
        // Minus does nothing at a count of 1 or less: 3 becomes 2 and 1.5 becomes 0.5, but 1 and
        // 0.5 stay.
        SetCountOfRow(row, col == TCOL_ADD ? count + 1 : (count > 1 ? count - 1 : count));
        UpdateTotals();
    } else if (col == TCOL_DELETE) {
        m_list.DeleteItem(row);
        ForgetLineOptions(row);
        UpdateTotals();
        // The tiles may belong to the deleted line, so they go too. With bClearOnly set the -1 is
        // not used.
        ShowLineOptions(-1, 1);
    }
    return 1;
}

void CSaleTouchScPosBill::OnQtyEditChange()
{
    vel::pos::CashierLineEdit::CountTyped(*this, vel::touchpos::kTouchSaleLineColumns);
}

// ---- the line change dialog, deletion, member ----

void CSaleTouchScPosBill::ModifyLine(int nMode)
{
    vel::pos::CashierLineEdit::Modify(*this, nMode, vel::touchpos::kTouchSaleLineColumns);
}

// The callback lets the shared deletion drop the line's options too, as the delete button does in
// OnListCellButton.
void CSaleTouchScPosBill::DeleteSelectedLine()
{
    vel::pos::CashierLineEdit::DeleteSelected(*this, TCOL_ROWNO, [this](int row) { ForgetLineOptions(row); });
}

void CSaleTouchScPosBill::OnMemberCustomer()
{
    HideQtyEdit();
    vel::pos::CashierLineEdit::ChooseMember(*this);
}

// Without a customer or lines this returns 0 and the prices stay as they are. A return of 1 means
// the repricing ran and the totals were updated, not that a price changed.
int CSaleTouchScPosBill::RepriceLines()
{
    const CString cust = CustomerName();
    if (cust.IsEmpty() || RowCount() == 0) return 0;
    vel::pos::RepriceSaleLines(
        m_bll, cust, RowCount(), [this](int r, int c) { return CellText(r, c); },
        [this](int r, int c, const CString& text) { SetCell(r, c, text); }, vel::touchpos::kTouchSaleLineColumns);
    UpdateTotals();
    return 1;
}
