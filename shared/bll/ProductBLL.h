// CProductBLL: products, SKU items, units, categories, stock and cost
// ledgers, assembly, transfers and serials. Stateless, like the other
// business classes: created on the stack, works through CDBAdapter.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"

#include <vector>

class CProductBLL {
public:
    CProductBLL() = default;
    virtual ~CProductBLL() = default;

    // ---- Products and SKU items: saving, costs, deleting, queries, units,
    //      stock ledger, categories, batch changes, attribute values ----
    // (shared/bll/ProductBLLProd*.cpp)

    // ---- end of products ----


    // ---- Assembly, transfer bills, batch prices, templates and card rules,
    //      received transfers, serial numbers, other stock in/out ----
    // (shared/bll/ProductBLLStock*.cpp)

    // Assembly lists: a line is "component product|component item|ratio".
    // SaveProdBom and AssembleProd run their own transaction.
    BOOL SaveProdBom(CString strMainProdID, CString strMainProdItemID, int iExpand, const CStringArray& arrLines);
    BOOL ExistsProdBomItem(CString strMainProdID, CString strMainProdItemID, CString strRelProdID,
                           CString strRelProdItemID);
    BOOL SetProdBomFlag(CString strProdID, CString strProdItemID, int iExpand);
    // Assembles (iAssemble non-zero) or dismantles dCount units.
    BOOL AssembleProd(CString strProdID, CString strProdItemID, int iAssemble, double dCount);

    // Transfer bills. A line is (product id, item id, price, count, amount,
    // product name). Runs inside the caller's transaction.
    BOOL SaveReqStoreBill(CString& strFileKey, CString& strBillCode, CString strSendShopName, CString strRecShopName,
                          CString strSendDate, CString strSendRemark, double dSendProdCount, double dSendProdAmount,
                          const std::vector<CStringArray>& arrLines, CString& strError, CString strDataType,
                          CString strReqFileKey);

    // Batch prices. Mode 1 per cent, 2 plus, 3 set, 4 purchase price per
    // cent, 5 purchase price plus; kind 1 retail, 2 wholesale, 3 purchase.
    // Selection: "ProdID-ProdItemID" entries joined by "|".
    BOOL ChangeProdPrice(int iMode, CString strSelection, int iPriceKind, double dValue);

    // Attribute templates, card-number rules and remembered attribute values.
    BOOL SaveSKUTemplate(CString strSKUName, CString strSKUVal, int iType, CString& strSKUID);
    void GetCardRule(CString strProdID, CString strKey2, CString& strPosition, CString& strLength,
                     CString& strTypeValue, CString& strCardLength);
    BOOL SaveCardRule(CString strProdID, CString strKey2, CString strRuleText);
    BOOL SaveSKUFilterValue(CString strKeyPart1, CString strKeyPart2, CString strValue);
    BOOL GetSKUFilterValues(CString strKeyPart1, CString strKeyPart2, CStringArray& arrRows);

    // Received transfer bills. A line is (product record of 15 fields joined
    // by "'", status, count). Runs inside the caller's transaction.
    BOOL SaveProdStockByRecStore(CString strFileKey, CString strType, CString strDataType, CString strBillCode,
                                 CString strShop, CString& strMessage, const std::vector<CStringArray>& arrLines);
    BOOL GetReqStoreProdItemID(CString& strProdID, CString& strProdItemID, CString strProdName, int iTypeFlag,
                               CString strProdCode, CString strSKUVal, CString strTypeName, CString strUnitName,
                               CString strSalePrice, CString strWholeSalePrice, CString strInPrice,
                               CString& strMessage);
    BOOL GetReqStoreProdID(CString& strProdID, CString strProdName, int iTypeFlag, CString strProdCode,
                           CString strTypeName, CString strUnitName, CString strSalePrice, CString strWholeSalePrice,
                           CString strInPrice, CString strServiceConfig, CString strRuleConfig, CString& strMessage);
    CString GetOrAddUnitID(CString strUnitName);
    CString GetOrAddProdTypeID(CString strTypeName, int iTypeType);
    CString GetProdItemIDBySKU(CString strProdID, CString strProdItemCode, CString strSKUVal);
    CString GetProdIDByName(CString strProdName, CString strProdCode);

    // Serial numbers.
    int ChangeProdIMEIStyle(CString strProdID, int iOn);
    int CheckProdIMEI(CString strProdID, CString strProdItemID);
    int CountManualIMEI(CString strIMEINO);
    CppSQLite3Query GetProdIMEIList(CString strProdID, CString strProdItemID, CString strFilter, int iAll);
    CppSQLite3Query GetProdIMEIHistory(CString strProdID, CString strProdItemID, CString strIMEINO);
    int DeleteProdIMEI(CString strProdID, CString strProdItemID, CString strID, CString strIMEINO);
    int CountProdIMEIInStock(CString strProdID, CString strProdItemID);
    int SearchIMEIList(CppSQLite3Query& query, CString strProdName, CString strFilter, int iAll);

    // Other stock in/out records (rows of T_ProdStock sharing one FileKey).
    int SaveOtherStockItem(CString strBillCode, CString strProdID, CString strProdItemID, CString strChangeDate,
                           CString strChangeType, CString strRemark, CString strUserID, CString strCustCode,
                           CString strRelFileKey, double dCount, double dPrice, CString& strFileKey);
    CppSQLite3Query GetOtherStockBill(CString strFileKey);
    int DeleteOtherStockBill(CString strFileKey);
    // strIDs: ledger row ids joined by ",".
    int MakeStockChangePrintData(CStringArray& arrSql, CString strIDs);

    // ---- end of stock operations ----
};
