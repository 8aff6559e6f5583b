// The imports of product categories (top-level categories with their
// three-digit codes) and of coupons, one per row.
#pragma once

#include "import/ImportSheet.h"

namespace vel::import {

// "类别名称|类别编码", checked as the template's header.
SheetGrid ReadCategorySheet(const CString& strPath);
void StoreCategoryRows(const SheetGrid& grid, ImportReport& report);
ImportReport ImportCategories(const CString& strPath);
// The code a category is stored with: the first three characters, as a
// three-digit number; empty when they are no number (the next free code
// is taken then).
CString CategoryCode(CString code);

// Columns found by their titles; an existing coupon number is updated.
SheetGrid ReadCouponSheet(const CString& strPath);
void StoreCouponRows(const SheetGrid& grid, ImportReport& report);
ImportReport ImportCoupons(const CString& strPath);

} // namespace vel::import

namespace vel::import {

// Service items (kind 8): "服务条码|服务名称|类别|单位|零售价|批发价|进货价|成本价|备注".
SheetGrid ReadServiceSheet(const CString& strPath);
void StoreServiceRows(const SheetGrid& grid, ImportReport& report);
ImportReport ImportServiceItems(const CString& strPath);

// Serial numbers (kind 9, one column) or card numbers with their passwords
// (kind 11, two columns) of the product "prodID|itemID" names.
SheetGrid ReadSerialSheet(const CString& strPath, bool withPassword);
void StoreSerialRows(const SheetGrid& grid, const CString& prodID, const CString& itemID, ImportReport& report);

} // namespace vel::import
