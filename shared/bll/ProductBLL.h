// CProductBLL: products, SKU items, units, categories, stock and cost
// ledgers, assembly, transfers and serials. Stateless, like the other
// business classes: created on the stack, works through CDBAdapter.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"
#include "ProdInfo.h"

#include <vector>

class CProductBLL {
public:
    CProductBLL() = default;
    virtual ~CProductBLL() = default;

    // ---- Products and SKU items: saving, costs, deleting, queries, units,
    //      stock ledger, categories, batch changes, attribute values ----
    // (shared/bll/ProductBLLProd*.cpp)

    // Saving products and SKU items; the caller owns the transaction.
    BOOL SaveProd(ProdInfo& info, CString& strError);
    BOOL SaveProdItem(ProdInfo& info, CString& strError);
    BOOL LoadProdInfo(ProdInfo& info);
    BOOL LoadProdItemInfo(ProdInfo& info);

    // Costs
    BOOL ChangeProdCostPrice(LPCTSTR szProdID, LPCTSTR szProdItemID, double dNewCost, LPCTSTR szDate);
    // Replays the product's purchases into its cost, in one transaction of
    // its own (a savepoint inside the caller's).
    BOOL RecalcProdCost(LPCTSTR szProdID);

    // Deleting (soft) and purging after a failed creation
    BOOL DeleteProd(LPCTSTR szProdID, CString& strError);
    BOOL DeleteProdItem(LPCTSTR szProdID, LPCTSTR szProdItemID, CString& strError);
    BOOL PurgeProd(LPCTSTR szProdID, CString& strError);

    // Queries and look-ups
    CppSQLite3Query GetProdItemInfo(LPCTSTR szProdID, LPCTSTR szProdItemID);
    CppSQLite3Query GetProdLabelInfo(LPCTSTR szProdID, LPCTSTR szProdItemID);
    CppSQLite3Query GetProdPrices(LPCTSTR szProdID);
    CppSQLite3Query GetProdBomList(LPCTSTR szMainProdID, LPCTSTR szMainProdItemID);
    CppSQLite3Query GetProdItemList(LPCTSTR szProdID, int bNonZeroStock);
    // szColumns: the view's columns a caller reads (null: all). A list of
    // every product reads a few of them: the sort then carries less.
    CppSQLite3Query SearchProdList(LPCTSTR szTypeID, LPCTSTR szKeyword, LPCTSTR szExtra, int bWithService,
                                   LPCTSTR szColumns = nullptr);
    CppSQLite3Query QueryProdList(LPCTSTR szKeyword, LPCTSTR szTypeID, int bItemLevel, int bNonZeroStock, int nLimit);
    // bUseWords 0 leaves the words table aside: the same rows, found slowly.
    CString MakeProdListSQL(LPCTSTR szKeyword, LPCTSTR szTypeID, int bItemLevel, int bNonZeroStock, int nLimit,
                            int bUseWords = 1);
    CppSQLite3Query GetProdExportList(LPCTSTR szKeyword, LPCTSTR szTypeID, int bSimpleOnly);
    CppSQLite3Query GetScaleProdList();
    Json::Value GetProdRowJson(LPCTSTR szProdID);
    Json::Value GetMultiUnitList(LPCTSTR szProdID);
    CString GetAdjacentProdID(LPCTSTR szProdID, int bNext);
    int GetMultiUnitShowStock(LPCTSTR szProdID, LPCTSTR szMuUnitID);
    void GetSKUTitles(LPCTSTR szSKUID, CStringArray& arrTitles);
    BOOL ExistsProdCode(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szCode);
    BOOL ExistsProdName(LPCTSTR szName, LPCTSTR szCode, LPCTSTR szProdID);
    BOOL ExistsSKUVal(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szSKUVal);
    // A soft-deleted product or item counts as deleted.
    BOOL IsProdDeleted(LPCTSTR szProdID);
    BOOL IsProdItemDeleted(LPCTSTR szProdItemID);
    BOOL ClearCheckStock();
    BOOL DeleteProdBom(LPCTSTR szProdID, LPCTSTR szProdItemID);

    // Multiple units
    BOOL SaveMultiUnit(LPCTSTR szID, LPCTSTR szProdID, LPCTSTR szUnitID, LPCTSTR szMuUnitID, int nIsShowStock,
                       double dSalePrice, double dWholeSalePrice, double dInPrice, double dExRate);
    BOOL DeleteMultiUnit(LPCTSTR szProdID, LPCTSTR szMuUnitID);
    BOOL IsMultiUnitUsed(LPCTSTR szProdID, LPCTSTR szMuUnitID);
    BOOL ExistsAuxUnit(LPCTSTR szProdID, LPCTSTR szMuUnitID);
    BOOL HasAuxUnit(LPCTSTR szProdID);
    BOOL ChangeProdMainUnit(LPCTSTR szProdID, LPCTSTR szUnitID);

    // Stock ledger. The two-argument rebuild raises a database error to the
    // caller (a whole-shop recalculation rolls back); the other catches it.
    int RebuildProdStock(LPCTSTR szProdID, LPCTSTR szProdItemID);
    BOOL RebuildProdStock(LPCTSTR szProdID, LPCTSTR szProdItemID, CString& strCurStock);
    BOOL SetProdCurStock(LPCTSTR szProdID, LPCTSTR szProdItemID, int bChecked, double dNewStock);
    BOOL HasItemBillStock(LPCTSTR szProdID, LPCTSTR szProdItemID);
    BOOL HasProdBillStock(LPCTSTR szProdID);
    CString GetProdSKUID(LPCTSTR szProdID);
    CppSQLite3Query GetProdStockHistory(LPCTSTR szProdID, LPCTSTR szFromDate, LPCTSTR szToDate, LPCTSTR szSKUText);
    CppSQLite3Query GetProdCostHistory(LPCTSTR szProdID, LPCTSTR szFromDate, LPCTSTR szToDate);
    CppSQLite3Query QueryOtherStockRecords(LPCTSTR szProdName, LPCTSTR szCustName, LPCTSTR szChangeTypes,
                                           LPCTSTR szFromDate, LPCTSTR szToDate, LPCTSTR szRemark);
    CppSQLite3Query GetProdByCode(LPCTSTR szCode);

    // Categories
    Json::Value SearchProdTypes(LPCTSTR szKeyword);
    Json::Value GetProdTypeJson(LPCTSTR szProdTypeID);
    BOOL IsProdTypeInUse(LPCTSTR szProdTypeID);
    BOOL DeleteProdType(LPCTSTR szProdTypeID);
    BOOL SaveProdType(LPCTSTR szName, LPCTSTR szParentID, LPCTSTR szSNOCode, CString& strProdTypeID);
    CString MakeProdTypePath(LPCTSTR szName, LPCTSTR szParentID);
    BOOL ExistsProdTypeName(LPCTSTR szProdTypeID, LPCTSTR szName);

    // Unit dictionary
    Json::Value GetUnitListJson();
    BOOL SaveUnit(LPCTSTR szName, CString& strUnitID);
    BOOL DeleteUnit(LPCTSTR szUnitID);
    BOOL ExistsUnitName(LPCTSTR szUnitID, LPCTSTR szName);
    BOOL IsUnitInMultiUnit(LPCTSTR szUnitID);

    // Batch changes, per-unit prices, automatic product codes
    int MuChangeProdType(LPCTSTR szProdIDList, LPCTSTR szTypeID);
    int BatchAddMultiUnit(LPCTSTR szUnitID, LPCTSTR szMuUnitID, double dExRate);
    // The row is written whenever a unit name is given; a missing unit is
    // added to the dictionary.
    int SaveProdSecPrice(LPCTSTR szProdID, int bEnabled, LPCTSTR szUnitName, double dPrice);
    CppSQLite3Query GetProdSecPriceList(LPCTSTR szProdID);
    CString GetProdTypeSNOCode(LPCTSTR szTypeID);
    int FillMissingProdCodes();

    // Common attribute values and barcode label rows
    CString GetSKUValueRow(LPCTSTR szSKUID, LPCTSTR szSKUName);
    int SaveSKUValueRow(LPCTSTR szSKUID, LPCTSTR szSKUName, LPCTSTR szSKUVal);
    CppSQLite3Query GetSKUValuesByName(LPCTSTR szSKUName);
    int DeleteSKUValueRow(LPCTSTR szSKUID, LPCTSTR szSKUName);
    int RenameSKUValueRow(LPCTSTR szSKUID, LPCTSTR szOldName, LPCTSTR szNewName);
    CString MakeBarcodePrintSQL(CppSQLite3Query& query, CString& strSQL);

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


    // ---- Transfer bills between branch shops: records, files, server
    //      exchange, stock out and back, applying received bills ----
    // (shared/bll/ProductBLLTransfer*.cpp)

    // Stores one whole bill inside the caller's transaction. Header: Type,
    // FileKey, BillCode, SendShopName, RecShopName, SendDate, RecDate,
    // SendRemark, RecRemark, SendProdCount, SendProdAmount, RecProdCount,
    // Status, CreateDate, UpdateDate, MD5, DataType, ReqFileKey. A line: 26
    // texts (BillCode, SendDate, RecDate, ProdID, ProdItemID, ProdCode,
    // ProdName, ProdItemCode, SKUVal, TypeName, UnitName, Price, SalePrice,
    // WholeSalePrice, InPrice, SendProdCount, SendProdAmount, RecProdCount,
    // SendRemark, RecRemark, Status, CreateDate, UpdateDate, TypeFlag,
    // ServiceConfig, RuleConfig). A numeric text that is no number refuses
    // the bill before anything is written.
    BOOL SaveReqStoreBillData(const CStringArray& arrHead, const std::vector<CStringArray>& arrLines);
    // Writes the bill's file to RSData and gives its path, shop names and
    // digest (stored on the first making with status 1).
    BOOL MakeReqStoreFile(CString strFileKey, CString& strPath, CString& strSendShopName, CString& strRecShopName,
                          CString& strMD5);
    BOOL SetReqStoreStatus(int iStatus, CString strFileKey);
    static CString GetReqStoreStatusText(int iStatus, int iDataType, int iType);
    CppSQLite3Query QueryReqStore(CString strFileKey);
    CppSQLite3Query QueryReqStoreItems(CString strFileKey);
    CppSQLite3Query QueryReqStoreItemsByProd(CString strFileKey);
    CppSQLite3Query QueryReqStoreList(CString strKeyword, CString strShop, CString strDateFrom, CString strDateTo,
                                      int bPendingOnly);
    // Stock of a stock bill leaving when it is sent and coming back when it
    // is withdrawn; inside the caller's transaction.
    BOOL TakeOutReqStoreStock(CString strFileKey, CString strBillCode, CString strRecShopName);
    BOOL ReturnReqStoreStock(CString strFileKey, CString strBillCode);
    BOOL IsReqStoreStatusChanged(CString strFileKey, CString strStatus);
    // Stores a downloaded file of RSUpdate in a transaction of its own.
    BOOL SaveRSJsonData(CString strFileName, CString strFileKey, CString strMD5);
    // Server exchange. The upload makes the bill's file and sends it with
    // the status text; the message is set only when the server refused it.
    BOOL UploadReqStoreBill(CString& strMessage, CString strFileKey, CString strUser, CString strPassword,
                            CString strFileStatus);
    // The reply of the status check ("001", "002" or the JSON text), or empty.
    CString CheckReqStoreUpdates(CString strUser, CString strPassword, CString strShopName);
    // The branch shops, each followed by "|", or empty; kept as SHOPLIST.
    CString RefreshShopList(CString strUser);
    // Fetches a changed file into RSUpdate; true when it lies there with the
    // digest (nothing is fetched when it already does).
    BOOL DownloadReqStoreFiles(CString strUser, CString strPassword, CString strFileName, CString strMD5);
    // Sends a saved bill (shared/bll/ProductBLLTransferSend.cpp): its status
    // 1, its stock out (kind 0) and an answered request's status 2 are
    // written in one transaction that commits only after the server took the
    // bill; the request's status is uploaded afterwards and, when that fails,
    // kept for UploadPendingReqStatuses (strMessage then holds the server's
    // reason). REQSEND_STOPPED: the request could not be marked here.
    enum { REQSEND_FAILED = 0, REQSEND_OK = 1, REQSEND_REQUEST_PENDING = 2, REQSEND_STOPPED = 3 };
    int SendReqStoreBill(CString strFileKey, CString strBillCode, CString strRecShopName, int iDataType,
                         CString strReqFileKey, CString strUser, CString strPassword, CString& strMessage);
    // Uploads the kept request statuses again; the number still kept.
    int UploadPendingReqStatuses(CString strUser, CString strPassword);
    static std::vector<CString> PendingReqStatusKeys();
    // Product windows: removing a bill and its print rows
    // (shared/bll/ProductBLLTransferPrint.cpp). The head and the lines of a
    // file key go in one transaction; an empty key removes nothing.
    BOOL DeleteReqStoreBill(CString strFileKey);
    // One row per line of the file key with its head's columns (empty when
    // the head is missing) and the bill's name.
    CppSQLite3Query GetReqStoreBillPrintInfo(CString strFileKey);

    // ---- end of transfer bills ----


    // ---- Main program builds: data received from other machines ----
    // (shared/bll/ProductBLLMain*.cpp)

    // Saves a second unit found by its product and units (a new row when the
    // pair has none yet) through SaveMultiUnit.
    BOOL SaveMultiUnitByUnits(LPCTSTR szProdID, LPCTSTR szUnitID, LPCTSTR szMuUnitID, int nIsShowStock,
                              double dSalePrice, double dWholeSalePrice, double dInPrice, double dExRate);

    // ---- end of main program builds ----


    // ---- Product plug-in windows: barcode usage ----
    // (shared/bll/ProductBLLProdLabel.cpp)

    // The highest number used per code prefix (bartype, barvalue, barcode):
    // in-store codes beginning with "290" by their first six characters and
    // the next six, every other code by its first character and the rest.
    CppSQLite3Query GetBarCodeUsage();

    // ---- end of product plug-in windows ----
};
