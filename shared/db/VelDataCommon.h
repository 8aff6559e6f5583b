// CVelDataCommon: data operations shared by the main program and the
// plug-ins, on the process's CDBAdapter. More of its operations come with the
// modules that use them.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"

#include <json/json.h>

#include <vector>

class CVelDataCommon {
public:
    // Switches expiry-date management: on adds the expiry-warning function and
    // puts the three date fields first in the default attribute template.
    static BOOL InitProdDateLimit(int bOn);
    // TRUE when at least one SKU item exists.
    static BOOL HasProdItems();

    // ---- Data-change packets: envelope, names, counters, writers ----
    // (shared/data/VelDataCommonPacket*.cpp)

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
    static BOOL GetExtendOtherInfo(LPCTSTR szBillNo, CString& strCurID, CString& strCurName, CString& strExRate);
    // FALSE (and empty lists) when an item's field key is not a value column.
    static BOOL DealJsonToSql(CString& strColumns, CString& strValues, const Json::Value& items);
    // FALSE when the extension row or a fee's expense record could not be
    // written: the bill's save must then fail too.
    static BOOL SaveBillExtend(LPCTSTR szBillNo, LPCTSTR szBillDate, const Json::Value& extend);
    // FALSE when the row or the fee records could not be removed.
    static BOOL DeleteBillExtend(LPCTSTR szBillNo);
    // The BillListExID written, or empty text on failure.
    static CString SaveBillListEx(LPCTSTR szBillNo, int nBillItemID, const Json::Value& line);
    static BOOL DeleteBillListEx(LPCTSTR szBillNo);

    // Stand-alone money records (kinds 5, 13 in; 6, 14 out), one header and
    // one line, moving one account. Database errors pass to the caller.
    static BOOL SaveBillReceipt(int nBillType, LPCTSTR szRecCode, LPCTSTR szBillCode, LPCTSTR szAccName,
                                LPCTSTR szProjectName, LPCTSTR szDate, LPCTSTR szRemark, LPCTSTR szCompanyName,
                                double dAmount);
    static double GetAccountRateByName(LPCTSTR szAccName);
    // Column, table and key column are names from the code; the key value is
    // quoted.
    static CString GetTableFieldStr(LPCTSTR szField, LPCTSTR szTable, LPCTSTR szKeyField, LPCTSTR szKeyVal);
    // The column of the row with that non-empty FileKey, "0" when there is
    // none; errors also give "0".
    static CString GetFieldByFileKey(LPCTSTR szFileKey, LPCTSTR szTable, LPCTSTR szField);

    // Member cards and their operations. A card number already in use is
    // refused (FALSE, with the reason in strError when given): saving never
    // deletes another card or its history.
    static BOOL SaveVipCard(LPCTSTR szCardID, LPCTSTR szCardName, LPCTSTR szCustCode, LPCTSTR szUserName,
                            LPCTSTR szShopName, LPCTSTR szInitPassWord, int nUpload, const Json::Value& card,
                            CString* pstrError = nullptr);
    static BOOL SaveVipCardOpt(LPCTSTR szOptID, LPCTSTR szCustCode, LPCTSTR szCardID, LPCTSTR szUserName,
                               LPCTSTR szShopName, int nOptType, LPCTSTR szOptDate, LPCTSTR szRemark, int nIsTongji,
                               int nUpload, int nNoCardUpdate, const Json::Value& opt, double dBillAmount,
                               double dDiscount, double dGetAmount);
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

    // ---- end of customer module data ----


    // ---- Product data-change helpers used by the product module ----
    // (shared/data/VelDataCommonProd*.cpp)

    // ---- end of product data ----


private:
    static BOOL SwitchProdDateLimit(class CDBAdapter& db, int bOn);
};
