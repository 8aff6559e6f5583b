// CVelDataCommon: data operations shared by the main program and the
// plug-ins, on the process's CDBAdapter. More of its operations come with the
// modules that use them.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"

#include <json/json.h>

#include <functional>

#include <string>
#include <vector>

class CDownloadJob;

class CVelDataCommon {
public:
    // Switches expiry-date management: on adds the expiry-warning function and
    // puts the three date fields first in the default attribute template.
    static BOOL InitProdDateLimit(int bOn);
    // TRUE when at least one SKU item exists.
    static BOOL HasProdItems();

    // ---- Shell administration (settings pages) ----
    // Rows of T_ProdItem (SKU items).
    static int GetProdItemCount();

    // ---- Data-change packets: envelope, names, counters, writers ----
    // (shared/data/VelDataCommonPacket*.cpp)
    //
    // Writers return 1 when the packet was written (or nothing had to be) and
    // 0 when not. A packet written inside a transaction of the process's
    // CDBAdapter stays out of CSDataUp (and its notice unsent) until the
    // transaction commits, and is dropped when it is rolled back.

    // Envelope: CLTDBVER, DataType, ClientNo, AUD, DataKey (this
    // installation's key when empty) and a copy of the content.
    static Json::Value MakeSyncHeader(CString strDataType, const Json::Value& data, CString strAUD,
                                      CString strDataKey);
    // Full path of the next packet without ".json"; advances the counter.
    // Empty when CSDataUp cannot be made.
    static CString GetSyncFileName(CString strLabel, CString strKey);

    // Bills: full form hands the written path back (empty on failure).
    static int MakeSaleBillFile(CString strBillCode, CString& strPath, int iNotify, CString strDataKey, int iIsNew);
    static int MakeSaleBillFile(CString strBillCode, int iNotify, CString strDataKey, int iIsNew);
    static int MakeSaleOrderFile(CString strBillCode, CString& strPath, int iNotify, CString strDataKey);
    static int MakeSaleOrderFile(CString strBillCode, int iNotify, CString strDataKey);
    static int MakePurOrderFile(CString strBillCode, CString& strPath, int iNotify, CString strDataKey);
    static int MakePurOrderFile(CString strBillCode, int iNotify, CString strDataKey);
    static int MakeSaleOfferFile(CString strBillCode, CString& strPath, int iNotify, CString strDataKey);
    static int MakeSaleOfferFile(CString strBillCode, int iNotify, CString strDataKey);
    static int MakePurBillFile(CString strBillCode, CString& strPath, int iNotify, CString strDataKey);
    static int MakePurBillFile(CString strBillCode, int iNotify, CString strDataKey);
    static int MakeRecBillFile(CString strRecCode, CString& strPath, int iNotify, CString strDataKey);
    static int MakeRecBillFile(CString strRecCode, int iNotify, CString strDataKey);
    // The same with the points booked for the receipt ("ScoreBillCode" and
    // "ScoreAmount", texts) in its packet.
    static int MakeRecBillFile(CString strRecCode, int iNotify, CString strDataKey, const CString& strScoreBillCode,
                               double dScoreAmount);

    // Partners and products
    static Json::Value GetCustJson(CString strCustCode);
    static int MakeCustFile(CString& strPath, CString strCustCode, int iNotify, CString strDataKey);
    static int MakeCustFile(CString strCustCode, int iNotify, CString strDataKey);
    static int MakeCustContactFile(CString strCompanyCode, CString strContactName, int iNotify, CString strDataKey);
    static int MakeCustCommFile(CString strFileKey, int iNotify, CString strDataKey);
    // [product object] or null when the product does not exist.
    static Json::Value GetProdJson(CString strProdID, CString strProdItemID);
    static Json::Value MakeProdJson(CString strProdID, CString strProdItemID);
    static int MakeProdFile(CString strProdID, CString strProdItemID, int iNotify, CString strDataKey);
    static int MakeProdSkuExFile(CString strSKUID, int iNotify, CString strDataKey);
    static int MakeProdSKUFile(CString strSKUID, int iNotify, CString strDataKey);
    static int MakeUnitFile(CString strUnitID, int iNotify, CString strDataKey);
    static int MakeProdTypeFile(CString strProdTypeID, int iNotify, CString strDataKey);
    // An empty product key sends the multiple units of every product.
    static int MakeProMuUnitFile(CString strProdID, int iNotify, CString strDataKey);
    static int MakeProdMuUnitFile(CString strProdID, int iNotify, CString strDataKey);
    static int MakeProdBomFile(CString strProdID, CString strProdItemID, CString strCount, int iAssembly,
                               CString strDataKey);
    static int MakeChangeProdType(CString strProdIDs, CString strTypeID, int iNotify, CString strDataKey);
    static int MakeProdCostChangeFile(CString strProdID, CString strProdItemID, CString strDate, CString strDataKey,
                                      double dPrice);
    static int MakeProdCostChangeFile(CString strProdID, CString strProdItemID, double dPrice, CString strDate,
                                      CString strDataKey);
    static int MakeStockChangeFile(CString strFileKey, int iNotify, CString strDataKey);
    // The products of a transfer bill as they are now; the direction does
    // not change the packet.
    static int MakeProdByReqBillSend(CString strFileKey, int iReceived, CString strDataKey);

    // Member cards, services, employees
    static int MakeWebVipCardFile(CString strCardID, int iNotify, CString strDataKey);
    static int MakeWebVipOptFile(CString strOptID, int iNotify, CString strDataKey);
    static int MakeServiceItemFile(CString strServiceID, int iNotify, CString strDataKey);
    static int MakeSerCardFile(CString strCSCID, int iNotify, CString strDataKey);
    static int MakeSerRecordFile(CString strCSRecordID, int iNotify, CString strDataKey);
    static int MakeEmpDataFile(CString strUserID, int iNotify, CString strDataKey);
    static int MakeEmpPrivDataFile(CString strUserID, int iNotify, CString strDataKey);

    // Deletions and order closing
    static int MakeDelCustFile(CString strCustCode, CString strDataKey);
    static int MakeSaleBILL(CString strBillCode, CString strDataKey);
    static int MakePURBILL(CString strBillCode, CString strDataKey);
    static int MakeDelRecFile(CString strRecCode, CString strDataKey);
    static int MakeSALEORDERBILL(CString strFileKey, CString strDataKey);
    static int MakePURORDERBILL(CString strFileKey, CString strDataKey);
    static int MakeSALEOFFERBILL(CString strFileKey, CString strDataKey);
    static int MakeDelAccountFile(CString strAccID, CString strDataKey);
    static int MakeDelEmpDataFile(CString strUserID, CString strDataKey);
    static int MakeDelTypeFile(CString strProdTypeID, int iNotify, CString strDataKey);
    static int MakeDelUnitFile(CString strUnitID, int iNotify, CString strDataKey);
    static int MakeDelStockChangeFile(CString strFileKey, int iNotify, CString strDataKey);
    static int MakeDelProjectFile(CString strID, int iNotify, CString strDataKey);
    static int MakeDelServiceItemFile(CString strID, int iNotify, CString strDataKey);
    static int MakeDelSerCardFile(CString strID, int iNotify, CString strDataKey);
    static int MakeDelSerRecordFile(CString strID, int iNotify, CString strDataKey);
    static int MakeDelProdFile(CString strProdID, CString strProdItemID, int iNotify, CString strDataKey);
    static int MakePurOrderClosedFile(CString strFileKey, CString strDataKey);
    static int MakeSaleOrderClosedFile(CString strFileKey, CString strDataKey);

    // Settings, month balance, funds, extension field set-up
    static int MakeSysSetFile(CString strSetRoot, CString strSetType, CString strSetVal, int iNotify,
                              CString strDataKey);
    static int MakeMonthBal(int iBillType, CString strBalDate, int iRemove, CString strDataKey);
    static int MakeAccountFile(CString strAccID, CString strDataKey);
    static int MakeProjectFile(CString strID, int iNotify, CString strDataKey);
    static int MakeBillExtendSetFile(CString strExtendID, int iNotify, CString strDataKey);
    // A received setting: an ini section, or S_SysSetting when it is empty.
    static int ApplySysSet(CString strSetRoot, CString strSetType, CString strSetVal);
    static int ApplyMonthBalance(int iRemove, CString strDataKey, const Json::Value& data);

    // Mobile-report change files (MobData) and their records
    static int MakeMobProdFile(CString strProdID, CString strProdItemID, int isDelete);
    static int MakeMobCustFile(CString strCustCode, int isDelete);
    static int MakeMobSaleBillFile(CString strBillCode, int isDelete);
    static int MakeMobPurBillFile(CString strBillCode, int isDelete);
    static int MakeMobRecFile(CString strRecCode, int isDelete);
    static int MakeMobStockChangeFile(CString strFileKey);
    static int WriteMobDataFile(int iDataType, const Json::Value& data, CString strKey);
    static CString GetNextMobDBVer();
    static Json::Value MakeMobProdData(CString strProdID, CString strProdItemID, int isDelete);
    static Json::Value MakeMobCustData(CString strCustCode, int isDelete);
    static Json::Value MakeMobSaleBillData(CString strBillCode, int isDelete);
    static Json::Value MakeMobPurBillData(CString strBillCode, int isDelete);
    static Json::Value MakeMobRecPayData(CString strRecCode, int isDelete);

    // Mobile-report change upload (shared/data/MobReportUpload.cpp): the
    // change files of MobData go up in archives of a little more than 1024
    // bytes each; an archive whose upload failed waits in SendJsonZip and
    // goes first next time. A change file leaves MobData only once an
    // archive holding it exists, and only while it is still the file that
    // was packed. Results are 1 for done, 0 for failed.
    static int PrepareMobJsonFiles(CDownloadJob* pJob);
    // packed, when given, runs once the archive exists, before it is sent.
    static int SendAllJsonFileZIP(CDownloadJob* pJob, CString strList,
                                  const std::function<void()>& packed = {});
    static int SendMobZip(CDownloadJob* pJob, CString strZipPath, CString strListName);
    static int ResendMobZips(CDownloadJob* pJob);

    // The report database MobDB.db (shared/data/MobReportBase.cpp): built
    // from one snapshot of VelDB.db read on a connection of its own, then
    // zipped and sent as the new base.
    static int OpenMobDB(CppSQLite3DB& db);
    static int CopyAllData2MobDB(CDownloadJob* pJob);
    static int SendUpdateFiles(CDownloadJob* pJob);
    static int SendDBFile(CDownloadJob* pJob, CString strIsDb, CString strPath, CString strBaseVer, CString strCurVer);

    // Serial numbers of a purchase bill's lines into T_ProdIMEI.
    static int SavePurBillIMEI(CString strBillCode);

    // ---- end of data-change packets ----


    // ---- Bill extension fields, member cards, bill receipts, serial numbers,
    //      look-ups and deletions by client bill code ----
    // (shared/data/VelDataCommonBill*.cpp)

    // Bill extension values. An extension object is {"Text":[...],"Date":[...],
    // "Fee":[...]}, each item {FieldKey, Caption, DataType, DecimalDot, IsFee,
    // Value, AccoutName}, all strings. Field keys must name a value column of
    // T_BillExtend; values are quoted, so nothing from a bill or a packet can
    // change a statement.
    static CString GetBillExtend(LPCTSTR szBillNo, LPCTSTR szBillType, int nPageType);
    static Json::Value GetBillExtendJson(LPCTSTR szBillNo, LPCTSTR szBillType);
    // Its compact JSON text, without the tree where it can.
    static std::string GetBillExtendText(LPCTSTR szBillNo, LPCTSTR szBillType);
    static BOOL GetExtendOtherInfo(LPCTSTR szBillNo, CString& strCurID, CString& strCurName, CString& strExRate);
    // FALSE (and empty lists) when an item's field key is not a value column.
    static BOOL DealJsonToSql(CString& strColumns, CString& strValues, const Json::Value& items);
    // FALSE when the extension row or a fee's expense record could not be
    // written: the bill's save must then fail too.
    static BOOL SaveBillExtend(LPCTSTR szBillNo, LPCTSTR szBillDate, const Json::Value& extend);
    // FALSE when the row or the fee records could not be removed.
    static BOOL DeleteBillExtend(LPCTSTR szBillNo);
    // The BillListExID written, or empty text on failure. The row is stamped
    // with szStamp ("%Y-%m-%d %H:%M:%S", the lines of one bill share their
    // save's moment), or with the clock when none is given.
    static CString SaveBillListEx(LPCTSTR szBillNo, int nBillItemID, const Json::Value& line,
                                  LPCTSTR szStamp = nullptr);
    static BOOL DeleteBillListEx(LPCTSTR szBillNo);

    // Stand-alone money records (kinds 5, 13 in; 6, 14 out), one header and
    // one line, moving one account: the one of nAccID when the caller knows
    // it (names need not be unique), else the named one, else the default
    // one. FALSE, with nothing written, when that account does not exist.
    // Database errors pass to the caller.
    static BOOL SaveBillReceipt(int nBillType, LPCTSTR szRecCode, LPCTSTR szBillCode, LPCTSTR szAccName,
                                LPCTSTR szProjectName, LPCTSTR szDate, LPCTSTR szRemark, LPCTSTR szCompanyName,
                                double dAmount, int nAccID = 0);
    static double GetAccountRateByName(LPCTSTR szAccName);
    // Column, table and key column are names from the code; the key value is
    // quoted.
    static CString GetTableFieldStr(LPCTSTR szField, LPCTSTR szTable, LPCTSTR szKeyField, LPCTSTR szKeyVal);
    // The column of the row with that non-empty FileKey, "0" when there is
    // none; errors also give "0".
    static CString GetFieldByFileKey(LPCTSTR szFileKey, LPCTSTR szTable, LPCTSTR szField);

    // Member cards and their operations. A card number already in use is
    // refused (FALSE, with the reason in strError when given): saving never
    // deletes another card or its history. szInitPassWord is the holder's
    // telephone (the customer's Tel when empty), by which the card lists
    // find the card. LeaveAmount comes from the card data when given.
    static BOOL SaveVipCard(LPCTSTR szCardID, LPCTSTR szCardName, LPCTSTR szCustCode, LPCTSTR szUserName,
                            LPCTSTR szShopName, LPCTSTR szInitPassWord, int nUpload, const Json::Value& card,
                            CString* pstrError = nullptr);
    static BOOL SaveVipCardOpt(LPCTSTR szOptID, LPCTSTR szCustCode, LPCTSTR szCardID, LPCTSTR szUserName,
                               LPCTSTR szShopName, int nOptType, LPCTSTR szOptDate, LPCTSTR szRemark, int nIsTongji,
                               int nUpload, int nNoCardUpdate, const Json::Value& opt, double dBillAmount,
                               double dDiscount, double dGetAmount);
    // FALSE, changing nothing, for an operation not there or already taken
    // back.
    static BOOL DeleteVipOpt(LPCTSTR szOptID);
    static CString GetVipCardUploadJson(CString& strRange);
    static CString GetVipOptUploadJson(CString& strRange);

    // Serial numbers (T_ProdIMEI). Database errors pass to the caller.
    static BOOL DeletePurBillIMEI(LPCTSTR szBillCode);
    static BOOL DeleteSaleBillIMEI(LPCTSTR szBillCode);
    // Writes the serial numbers of the sale bill's lines anew: out of stock
    // for a positive count, back in for a return line.
    static BOOL SaveSaleBillIMEI(LPCTSTR szBillCode);
    static BOOL IsIMEIRecorded(LPCTSTR szIMEI);
    static BOOL AddIMEI(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szIMEI, LPCTSTR szPassWord);

    // ---- Bill identity across machines: origin marks and file key of a bill
    //      row found by its number (shared/data/VelDataCommonBillKey.cpp).
    //      Table and column names come from the code; values are quoted.
    //      Errors are caught: 0 or false. ----
    // The outputs are set only when the row exists.
    static int GetClientBillCode(CString strBillCode, CString strTable, CString& strClientBillCode,
                                 CString& strClientNo);
    static int UpdateClientBillCode(CString strBillCode, CString strTable, CString strClientBillCode,
                                    CString strClientNo);
    // strValue keeps what it held when there is no such row; true when it is
    // not empty afterwards.
    static bool GetBillField(CString strBillCode, CString strTable, CString strColumn, CString& strValue);
    static int UpdateFileKey(CString strKeyValue, CString strTable, CString strKeyColumn, CString strFileKey);

    // ---- end of bill data ----


    // ---- Customer module data: card checks, web cards, field updates,
    //      product look-ups, quick product creation ----
    // (shared/data/VelDataCommonCust*.cpp)

    // Member cards: may the card be used for this count or amount on that
    // day (else the message in strError)?
    static BOOL VipCardValidate(LPCTSTR szCardID, LPCTSTR szValue, LPCTSTR szUseDate, CString& strError);
    static BOOL VipCardIsHavePsw(LPCTSTR szSerialNo, CString& strPassword);
    // Sold on a line of a bill other than szBillID?
    static BOOL VipCardIsUsed(LPCTSTR szCardNo, LPCTSTR szBillID);
    static CString GetVIPCardNoByCustName(LPCTSTR szCustName);
    static CppSQLite3Query GetVipCardInfo(LPCTSTR szCardNo, LPCTSTR szCardID);
    static CppSQLite3Query GetCustCardList(LPCTSTR szSearch, int bAllCards, CString& strSql);
    // nOptType below 0: every operation.
    static CppSQLite3Query GetVipOptHis(LPCTSTR szCardID, int nOptType, LPCTSTR szShopName, LPCTSTR szDateFrom,
                                        LPCTSTR szDateTo);
    static CString MakeVipOptStatSql(int nOptType, LPCTSTR szDateFrom, LPCTSTR szDateTo, LPCTSTR szSearch,
                                     int bOtherShops, int bSummary);
    static CppSQLite3Query GetVipOptStat(int nOptType, LPCTSTR szDateFrom, LPCTSTR szDateTo, LPCTSTR szSearch,
                                         int bOtherShops, int bSummary, CString& strSql);
    // The card product a typed card number belongs to.
    static CppSQLite3Query GetVipInfoByNo(LPCTSTR szCardNo);

    // The web card service's record of a card (the parsed reply).
    static BOOL SaveWebVipCardInfo(Json::Value reply);
    static BOOL UpdateVipCardInfo(CString strCardID, Json::Value reply);

    // One column of the rows with that key; only existing tables and columns.
    static BOOL UpdateTableFieldStr(LPCTSTR szColumn, LPCTSTR szValue, LPCTSTR szTable, LPCTSTR szKeyColumn,
                                    LPCTSTR szKeyValue);
    static BOOL UpdateTableFieldFloat(LPCTSTR szColumn, LPCTSTR szTable, LPCTSTR szKeyColumn, LPCTSTR szKeyValue,
                                      double dValue);
    static BOOL DeleteReceiptByCode(LPCTSTR szRecCode);
    static CString GetCurrencyID(LPCTSTR szCurName);
    static CString GetBaseCurrencyName();
    static int GetProdSecPrice(LPCTSTR szProdID, CString& strUnitName, CString& strPrice);

    // Products for bill editors. QuickProdFields: name, code, purchase,
    // wholesale and sale price, unit, stock, serial flag, serials, SKU flag,
    // SKU value text, category text, remark.
    static BOOL CheckProdExists(std::vector<CString> fields);
    // The created product's record for the line editor, or empty text with
    // the reason in strError; runs in the caller's transaction.
    static CString AddProduct(CString& strError, CString strSKUID, std::vector<CString> fields);
    static CString GetProdIDByName(LPCTSTR szProdName);
    static CString GetMultiUnitInPrice(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szUnitName);
    static CString GetProdItemByID(LPCTSTR szProdItemID);
    static CppSQLite3Query GetProdViewRow(LPCTSTR szProdID, LPCTSTR szProdItemID);
    // Bill ToID was made from bill FromID.
    static void SaveBill2BillLog(LPCTSTR szFromID, LPCTSTR szToID, int nExBillType);
    // The same for every bill number of a ","-joined list (a bill received
    // or shipped from several orders at once); a list without "," is one
    // number, an empty one included.
    static void SaveBill2BillLogs(const CString& strFromIDs, LPCTSTR szToID, int nExBillType);
    // The bill numbers, ","-joined in the order first met, of the sale orders
    // (bPurchase false) or purchase orders the order rows belong to. An order
    // row's RowID is its order's file key, "-" and the row's index.
    static CString GetOrderCodesOfRows(const std::vector<CString>& rowIDs, bool bPurchase);

    // ---- end of customer module data ----


    // ---- Applying received product packets, removing products, bill
    //      numbers by file key (shared/data/VelDataCommonProd*.cpp,
    //      VelDataCommonBillKey.cpp) ----

    // Data of a "PROD" packet (delete entries when iDelete): 1 applied or
    // nothing to apply, 0 when a step failed or a value cannot be read (the
    // caller rolls its transaction back). On the host every applied product
    // or item is passed on under strDataKey. Values are bound.
    static int UpdateProdByJson(int iDelete, CString strDataKey, Json::Value data);
    // The product with its items, stock, cost and price rows, multiple units
    // and assembly links, all or nothing; on the host one delete packet under
    // strDataKey (this installation's key when empty). 1 done, 0 (logged).
    static int DeleteProd(CString strProdID, CString strDataKey);
    // One SKU item (the whole product when it is the last one); the
    // product's stock becomes the sum of its active items.
    static int DeleteProdItem(CString strProdID, CString strProdItemID, CString strDataKey);
    // BillCode of the row with that non-empty FileKey, or the default.
    static CString GetBillCodeByFileKey(CString strFileKey, CString strTable, CString strDefault);

    // ---- end of received products ----


    // ---- Product data-change helpers used by the product module ----
    // (shared/data/VelDataCommonProd*.cpp)

    // ---- end of product data ----


    // ---- Orders sent between shops of one cloud account: the sent and
    //      received orders, their lines, the product mapping, the order file
    //      sent and the status reported to the server
    //      (shared/data/VelDataCommonCloudOrder.cpp). Values are bound; none
    //      opens a transaction of its own except where said. ----

    // Status codes: 1 sent, 2 received and waiting, 3 accepted, 4 refused.
    // Types: 7 sent sale order, 8 sent purchase order, 9 received order.
    static BOOL IsCloudOrderSent(CString strCloudID, CString strShopName, CString strToCloudID,
                                 CString strToShopName, CString strOrderCode);
    // FALSE without writing for an empty key; a known key changes only its
    // status.
    static BOOL SaveSentCloudOrder(CString strOrderKey, CString strCloudID, CString strShopName, CString strToCloudID,
                                   CString strToShopName, CString strFileKey, CString strOrderCode, CString strRemark,
                                   int iOrderType, double dOrderAmount, double dOrderCount, int iStatus);
    // Created between the two dates ("YYYY-MM-DD", both included), newest
    // first; only the open ones (status 1 or 2) unless bAll.
    static CppSQLite3Query GetCloudOrderList(CString strDateFrom, CString strDateTo, BOOL bAll);
    // 0 when the key has no row.
    static int GetCloudOrderStatus(CString strOrderKey);
    static CppSQLite3Query GetCloudOrderMain(CString strOrderKey);
    // The lines with their mapped local product (L* columns, empty when
    // unmapped); ItemRemark is the line's remark.
    static CppSQLite3Query GetCloudOrderItems(CString strOrderKey);
    static BOOL DeleteCloudOrder(CString strOrderKey);
    // The cloud pair maps to that local product only: the earlier mapping is
    // replaced, all or nothing.
    static BOOL SaveCloudProdMap(CString strProdID, CString strProdItemID, CString strCloudProdID,
                                 CString strCloudProdItemID);
    // The local products most like a cloud line: code, name and SKU; code and
    // name; name; code. An empty query object when none.
    static CppSQLite3Query MatchLocalProduct(CString strProdName, CString strProdCode, CString strSKUVal);
    static BOOL SetCloudOrderStatus(CString strOrderKey, int iStatus);
    // Tells the server; TRUE only when it answered "000" or a text of its own
    // that is no failure code.
    static BOOL SendCloudOrderStatus(CString strOrderKey, int iStatus);
    // A received order file: a known key takes the status; a new one is
    // stored (status 2, type 9) with its lines, its customer and the product
    // keys shared with this shop, all or nothing (inside the caller's
    // transaction, or one of its own).
    static BOOL SaveCloudOrder(int iStatus, Json::Value order);
    // The order file "<program folder>\CloudSend\<key>.json" of a sale or
    // purchase order; its path, or empty text.
    static CString MakeSaleOrderExchangeData(CString strBillCode, CString strCloudID, CString strShopName,
                                             CString strToCloudID, CString strToShopName, CString strOrderKey);
    static CString MakePurOrderExchangeData(CString strBillCode, CString strCloudID, CString strShopName,
                                            CString strToCloudID, CString strToShopName, CString strOrderKey,
                                            CString strCompanyName, CString strAddress);

    // ---- end of cloud orders ----


private:
    static BOOL SwitchProdDateLimit(class CDBAdapter& db, int bOn);
};
