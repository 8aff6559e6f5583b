// The rows of the product list (V_PRODLISTEX) whose code is a given barcode.
#pragma once

#include "AfxString.h"

class CDBAdapter;
class CppSQLite3Query;

namespace vel::db {

// The statement for the rows whose ProdCode equals the code (any text: it is
// quoted here), in the order a scan of the whole list gives them.
CString ProdListByCodeSql(const CString& strCode);
// The same rows with the code bound to a statement prepared once and kept:
// a cashier looks codes up scan after scan, and preparing the statement cost
// about as much as running it.
CppSQLite3Query ProdListByCode(CDBAdapter& db, const CString& strCode);

} // namespace vel::db
