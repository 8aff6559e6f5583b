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
