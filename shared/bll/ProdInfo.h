// ProdInfo: the record the product editor fills for one product, or for one
// SKU item of an advanced product, and hands to CProductBLL to save.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"

#include <json/json.h>

struct ProdInfo {
    CString ProdID;       // '' until the product is stored
    CString ProdCode;     // '' for an advanced product (its items carry the codes)
    CString ProdName;
    CString SearchCode;   // initials of code and name; stored on an item update
    CString TypeID;
    CString TypeName;     // shown by the editor, not saved
    CString UnitID;
    CString UnitName;     // shown by the editor, not saved
    double InPrice = 0;
    double SalePrice = 0;
    double WholeSalePrice = 0;
    double LowSalePrice = 0;
    double CostPrice = 0;
    double InitStock = 0;
    double CurStock = 0;  // opening stock of a new product or item
    double HightStock = 0;
    double LowStock = 0;
    CString Remark;
    CString Status = L"1";
    CString Img;          // any non-empty text: the row's picture is stored under its id
    CString ProdItemID;   // '' or "0" until the item is stored
    CString ProdItemCode;
    CString ProdItemName; // stored only when the item is created
    CString SKUItemName;  // shown by the editor, not saved
    CString SKUID;        // '' or "0" for a simple product
    CString SKUVal;       // the item's attribute values as a JSON object text
    CString CheckStock;
    CString TypeFlagText; // shown by the editor, not saved
    CString ProdSup;
    int TypeFlag = 1;
};
