// CProductBLL: what the label windows of the product plug-in read.
#include "ProductBLL.h"

#include "ProductBLLProdCommon.h"

using namespace vel::prod;

// Splits each active code into a prefix and a number: 290012000345 gives 290012 and 345, while
// other codes split after the first character. MAX finds the highest number per prefix, and SQLite
// takes barcode from that same row.
CppSQLite3Query CProductBLL::GetBarCodeUsage()
{
    return DB().ExecQuery(
        L"SELECT bartype,MAX(barvalue) AS barvalue,barcode FROM (SELECT CASE WHEN code LIKE '290%' THEN "
        L"substr(code,1,6) ELSE substr(code,1,1) END AS bartype,CAST(CASE WHEN code LIKE '290%' THEN substr(code,7,6) "
        L"ELSE substr(code,2) END AS INTEGER) AS barvalue,code AS barcode FROM (SELECT ProdCode AS code FROM T_Prod "
        L"WHERE Status='1' AND IFNULL(ProdCode,'')<>'' UNION ALL SELECT ProdItemCode FROM T_ProdItem WHERE Status='1' "
        L"AND IFNULL(ProdItemCode,'')<>'')) GROUP BY bartype ORDER BY bartype");
}
