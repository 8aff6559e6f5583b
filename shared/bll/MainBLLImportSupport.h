// What the import rows of CVelMainBLL share.
#pragma once

#include "afx.h"

namespace vel::mainbll {

// Values every statement of one imported row shares.
struct ImportContext {
    ImportContext();
    CString now;      // "%Y-%m-%d %H:%M:%S"
    int isClient = 0; // 1 on a client machine
    CString machNo;
    CString userName;
    CString note; // " 导入操作:<operator>"
};

// The C library's decimal reading: a text that is no number gives 0.
double ToDouble(const CString& text);

// The base unit's T_MultiUnit row of a new product (unit and further unit
// both the base unit, rate 1), and the price update of that row.
void InsertBaseUnit(const CString& strProdID, const CString& strUnitID, double dSale, double dIn, double dWhole);
void UpdateBaseUnitPrices(const CString& strProdID, const CString& strUnitID, double dSale, double dIn, double dWhole);

} // namespace vel::mainbll
