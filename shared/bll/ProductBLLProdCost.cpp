// CProductBLL: manual cost changes and the replay of a product's purchases
// into its cost.
#include "ProductBLL.h"

#include "JsonHelper.h"
#include "ProductBLLProdCommon.h"

using namespace vel::prod;

BOOL CProductBLL::ChangeProdCostPrice(LPCTSTR szProdID, LPCTSTR szProdItemID, double dNewCost, LPCTSTR szDate)
{
    const CString prod = Text(szProdID);
    if (prod.IsEmpty()) return FALSE;
    CString remark;
    remark.Format(L"手工调整为[%0.2lf] 操作:%s", dNewCost, Operator());
    return DB().UpdateProdCostPrice(prod, Text(szProdItemID), 0, dNewCost, L"手动调整", L"", Text(szDate), remark);
}

BOOL CProductBLL::RecalcProdCost(LPCTSTR szProdID)
{
    const CString strProd = Text(szProdID);
    if (strProd.IsEmpty()) return FALSE;
    const CString prod = Q(strProd);
    CString sql;
    sql.Format(L"SELECT PurBillCode,BillDate,ProdCount,ProdPrice FROM T_PurchaseList WHERE ProdCode='%s' order by "
               L"BillDate, ID ",
               prod);
    const Json::Value lines = CJsonHelper::Query2JsonVal(DB().ExecQuery(sql));
    // Without purchases there is nothing to replay, and the ledger stays.
    if (!lines.isArray() || lines.empty()) return FALSE;

    ProdSavepoint txn(L"RecalcProdCost");
    // Only the product-level purchase entries are rebuilt; manual changes
    // and the entries of SKU items stay where they are.
    sql.Format(L"DELETE FROM T_ProdCost WHERE ProdID='%s' AND IFNULL(ProdItemID,'')='' AND ChangeType='采购进货'", prod);
    DB().ExecDML(sql);
    BOOL bLast = FALSE;
    for (const Json::Value& line : lines) {
        const CString bill(line["PurBillCode"].asString().c_str());
        const CString date(line["BillDate"].asString().c_str());
        CString count(line["ProdCount"].asString().c_str()), price(line["ProdPrice"].asString().c_str());
        if (count.IsEmpty()) count = L"0.0";
        if (price.IsEmpty()) price = L"0.0";
        CString remark;
        remark.Format(L"由单据[%s]重算成本价", bill);
        bLast = DB().UpdateProdCostPrice(strProd, L"", std::wcstod(count.GetString(), nullptr),
                                         std::wcstod(price.GetString(), nullptr), L"采购进货", bill, date, remark);
    }
    txn.Commit();
    return bLast;
}
