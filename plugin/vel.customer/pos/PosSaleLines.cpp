/*
 * Reads a cashier's grid into lines for saving or for the edit dialog, and writes new prices back
 * into it. The grid is reached only through the cell functions and the column numbers passed in.
 * Numbers live in the cells as text, so each calculation parses them with CellNum and formats the
 * result with CellFixed or one of its shorthands; what is shown is therefore also what later steps
 * calculate with.
 */
#include "PosSaleLines.h"

#include "CustomerBLL.h"
#include "FixedDigits.h"
#include "Util.h"

#include <cwchar>
#include <string>
#include <utility>

namespace vel::pos {

// Parsing stops at the first character that is no part of a number, so "85%" gives 85 and an empty
// cell gives 0.
double CellNum(const CString& text) { return std::wcstod(text.GetString(), nullptr); }

CString CellFixed(double v, int decimals)
{
    CString s;
    if (decimals < 0) {
        // A negative precision counts as none given, which makes printf fall back to six decimals.
        s.Format(L"%.*f", decimals, v);
        return s;
    }
    // Every cell of a line and the bill's totals: the digits without a
    // format string, as printf gives them.
    std::wstring text;
    vel::AppendFixed(text, v, decimals);
    return CString(text);
}
CString CellCount(double v) { return CellFixed(v, CUtil::GetCountDecimalDot()); }
CString CellPrice(double v) { return CellFixed(v, CUtil::GetPriceDecimalDot()); }
CString CellMoney(double v) { return CellFixed(v, 2); }

std::vector<std::vector<CString>> BuildSaleLines(int rows, const std::function<CString(int row, int col)>& cell,
                                                 const SaleLineColumns& c)
{
    using B = CCustomerBLL;
    std::vector<std::vector<CString>> lines;
    lines.reserve(rows > 0 ? static_cast<size_t>(rows) : 0);
    for (int r = 0; r < rows; ++r) {
        // Made at full size for every row and pushed even when left blank, so that line r stays
        // grid row r.
        std::vector<CString> l(B::SALELINE_COUNT_ALL);
        CString product = cell(r, c.product);
        if (!product.IsEmpty()) {
            CString rate = cell(r, c.rate);
            // Drops the last character whatever it is, so a rate cell has to end in its "%": "85%"
            // becomes "85", then 0.8500. An empty cell gives 0.0000.
            if (!rate.IsEmpty()) rate.Delete(rate.GetLength() - 1);
            const CString fraction = CellFixed(std::wcstod(rate.GetString(), nullptr) / 100.0, 4);
            l[B::SALELINE_NAME] = std::move(product);
            l[B::SALELINE_PROPERTY] = cell(r, c.property);
            l[B::SALELINE_UNIT] = cell(r, c.baseUnit);
            l[B::SALELINE_SHOWUNIT] = cell(r, c.unit);
            l[B::SALELINE_COEFFICIENT] = cell(r, c.factor);
            l[B::SALELINE_COUNT] = cell(r, c.baseCount);
            l[B::SALELINE_SHOWCOUNT] = cell(r, c.count);
            l[B::SALELINE_PRICE] = cell(r, c.basePrice);
            l[B::SALELINE_SHOWPRICE] = cell(r, c.price);
            l[B::SALELINE_DISCOUNTRATE] = fraction;
            l[B::SALELINE_DISCOUNTPRICE] = cell(r, c.discPrice);
            l[B::SALELINE_AMOUNT] = cell(r, c.amount);
            l[B::SALELINE_REMARK] = cell(r, c.remark);
            l[B::SALELINE_ITEMID] = cell(r, c.itemId);
            l[B::SALELINE_PRODID] = cell(r, c.prodId);
            l[B::SALELINE_COPIES] = L"1";
            l[B::SALELINE_COST] = L"0";
            l[B::SALELINE_BONUS] = L"0";
            l[B::SALELINE_TYPEFLAG] = cell(r, c.typeFlag);
            l[B::SALELINE_SNO] = cell(r, c.sno);
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

std::vector<std::vector<CString>> BuildEditLines(int rows, const std::function<CString(int row, int col)>& cell,
                                                 const SaleLineColumns& c)
{
    std::vector<std::vector<CString>> lines;
    for (int r = 0; r < rows; ++r) {
        if (cell(r, c.product).IsEmpty()) {
            // Ten blanks, as many as the cells of a filled line below, keep the row's place, so
            // the dialog's index is still the grid row.
            lines.push_back(std::vector<CString>(10));
            continue;
        }
        CString rate = cell(r, c.rate);
        if (!rate.IsEmpty()) rate.Delete(rate.GetLength() - 1);
        lines.push_back({cell(r, c.product), cell(r, c.property), cell(r, c.unit), cell(r, c.count),
                         cell(r, c.price), rate, cell(r, c.discPrice), cell(r, c.remark), cell(r, c.itemId),
                         cell(r, c.prodId)});
    }
    return lines;
}

void RepriceSaleLines(CCustomerBLL& bll, const CString& cust, int rows,
                      const std::function<CString(int row, int col)>& cell,
                      const std::function<void(int row, int col, const CString& text)>& setCell,
                      const SaleLineColumns& c)
{
    const int priceDigits = CUtil::GetPriceDecimalDot();
    CString rate = L"100.00";
    for (int r = 0; r < rows; ++r) {
        if (cell(r, c.product).IsEmpty()) continue;
        // The lookup gives the price and also fills rate, which the discounted price below is
        // worked out from.
        double price = CellNum(bll.GetCustProdPrice(cust, cell(r, c.prodId), cell(r, c.itemId), L"", rate));
        if (price <= 0) {
            CppSQLite3Query q = bll.GetProdByIDQ(cell(r, c.prodId), cell(r, c.itemId));
            // Rounded through text to the shop's decimals, so that the discount is taken from the
            // price the cell will show.
            price = q.eof() ? 0 : CellNum(CellFixed(q.getFloatField(L"SalePrice", 0.0), priceDigits));
        }
        // Skipped before the first write, so a row without a price is never left half changed.
        if (price <= 0) continue;
        const CString disc = CellFixed(price * CellNum(rate) / 100.0, priceDigits);
        setCell(r, c.basePrice, CellFixed(price, priceDigits));
        setCell(r, c.price, CellFixed(price, priceDigits));
        setCell(r, c.rate, rate + L"%");
        setCell(r, c.discPrice, disc);
        // Uses the rounded price: 9.99 at 85.00 is 8.4915, shown as "8.49" at two decimals, and
        // ten of them cost 84.90, not ten times the unrounded figure.
        setCell(r, c.amount, CellFixed(CellNum(disc) * CellNum(cell(r, c.count)), 2));
    }
}

}  // namespace vel::pos
