// The bill-line record by which purchase windows hand lines to the purchase
// bill and order editors: one JSON object of string values per line. The
// add-line text is an array whose first element is the line; the lines text
// is an array of all lines. Every sender and receiver goes through here.
#pragma once

#include "afx.h"

#include <json/json.h>

#include <vector>

namespace vel::purline {

struct PurBillLine {
    CString content;       // SaleContent: product name; a line without it is not sent
    CString picture;       // SalePic
    CString property;      // SaleProperty
    CString unit;          // SaleUnit: base unit name
    CString showUnit;      // SaleShowUnit: unit the line is entered in
    CString coefficient;   // Coffient: base units per shown unit
    CString count;         // SaleCount: base units, negative on a return line
    CString showCount;     // SaleShowCount
    CString price;         // SalePrice: per base unit
    CString showPrice;     // SaleShowPrice: per shown unit before the discount
    CString discountRate;  // SaleDiscountRate: percent, 100 = none
    CString discountPrice; // SaleDiscountPrice: per shown unit after the discount
    CString amount;        // SaleAmount
    CString remark;        // Remark
    CString prodItemID;    // ProdItemID
    CString prodID;        // ProdID
    // Written only when not empty; a receiver reads a missing one as empty.
    CString orderID;  // OrderID: purchase order received against
    CString rowID;    // RowID: that order's line
    CString snoFlag;  // SNOFlag: bit 8 marks a serial-number product
    CString sno;      // SNO: serial numbers joined with ","
    CString newModel; // bNewModel: "1" added, "0" changed (line editor only)
    CString custName; // CustName: supplier (lines handed over from orders)

    bool operator==(const PurBillLine&) const = default;
};

Json::Value ToJson(const PurBillLine& line);
// Values that are not strings are read as their text; missing keys as "".
PurBillLine FromJson(const Json::Value& record);

// The add-line text of one line.
CString WriteAddLineText(const PurBillLine& line);
// The lines text; lines without a product name are left out.
CString WriteLinesText(const std::vector<PurBillLine>& lines);

// The first record of an add-line text. False (and the line untouched) when
// the text is not a JSON array whose first element is an object.
bool ReadAddLineText(const CString& text, PurBillLine& line);
// The records of a lines text. False (and the lines untouched) when the text
// is not a non-empty JSON array of objects: such a text changes nothing.
bool ReadLinesText(const CString& text, std::vector<PurBillLine>& lines);

} // namespace vel::purline
