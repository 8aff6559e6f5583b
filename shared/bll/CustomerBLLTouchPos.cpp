// The touch cashier's product categories.
#include "CustomerBLL.h"

#include "DBAdapter.h"

// Reads the product categories of one TypeType in SearchCode order; a database error reaches the
// caller.
CppSQLite3Query CCustomerBLL::GetProdTypeList(int nTypeType)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_ProdType WHERE TypeType=%d Order BY SearchCode;", nTypeType);
    return CDBAdapter::GetInstance()->ExecQuery(sql);
}
