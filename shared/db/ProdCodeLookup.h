// The rows of the product list (V_PRODLISTEX) whose code is a given barcode.
#pragma once

#include "AfxString.h"

namespace vel::db {

// The statement for the rows whose ProdCode equals the code (any text: it is
// quoted here), in the order a scan of the whole list gives them.
CString ProdListByCodeSql(const CString& strCode);

} // namespace vel::db
