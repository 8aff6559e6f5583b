// CVelMainBLL: the main program's business class. Stateless: callers create
// it as a local object (or call the operations on the class); it works
// through the process's CDBAdapter.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"

#include <json/json.h>

#include <string>
#include <vector>

class CVelMainBLL {
public:
    CVelMainBLL() = default;
    virtual ~CVelMainBLL() = default;

    // ---- Operators and login (VelMainBLLUser.cpp) ----
    static Json::Value GetUserList();
    // TRUE when some operator has a password, and when the database cannot
    // tell (the login is then asked for).
    static BOOL HasUserPassword();
    // TRUE only for an operator of that name whose password is the typed one.
    // Once the administrator has a password, an operator without one is
    // refused whatever was typed (see IsPasswordMissing).
    static BOOL CheckUserLogin(CString strUserName, CString strPassword, CString& strEmployeeNo);
    // TRUE for an operator of that name who has no password while the
    // administrator has one: he may not log in until one is set for him.
    static BOOL IsPasswordMissing(CString strUserName);
    // The operators (not the administrator, not taken off) who have no
    // password, in the order of the operator list.
    static std::vector<CString> OperatorsWithoutPassword();
    // Empty name: the first administrator. 1 when made current; 0 for an
    // unknown name or a database error, leaving the current operator as it was.
    static int SetCurUser(CString strUserName);
    static CString GetBossEmail();
    static BOOL ValidateEmail(CString strEmail);
    // The reminder of the boss account (operator 1); empty when it is
    // disabled or deleted.
    static CString GetUserPsw();

    // ---- Shop card, report list, settings, operation log (VelMainBLLUser.cpp) ----
    static void GetShopInfo(CString& strShopName, CString& strIndustry, CString& strIntro, CString& strMainBiz,
                            CString& strContactor, CString& strTel, CString& strEmail, CString& strQQ,
                            CString& strAddr, CString& strLogo, CString& strPic1, CString& strPic2, CString& strPic3,
                            CString& strPic4, CString& strPic5, CString& strAuditStatus, CString& strMD5);
    // FALSE when the shop card could not be stored.
    static BOOL SaveShopInfo(CString strShopName, CString strIndustry, CString strIntro, CString strMainBiz,
                             CString strContactor, CString strTel, CString strEmail, CString strQQ, CString strAddr,
                             CString strLogo, CString strPic1, CString strPic2, CString strPic3, CString strPic4,
                             CString strPic5, CString strAgentNo, CString strAuditStatus, CString strMD5);
    static CppSQLite3Query GetRptList();
    static CString GetSysSetting(CString strKey);
    static int SaveSysSetting(CString strKey, CString strValue);
    static CppSQLite3Query QueryLog(CString strFrom, CString strTo, CString strModule, CString strUserName);
    // FALSE (and a log line) when the log could not be emptied.
    static BOOL ClearLog();

    // ---- Function tiles, menus and shortcuts (VelMainBLLFunc.cpp) ----
    static CString GetShortCutJson();
    static Json::Value GetSubFuncJson(CString strModule);
    static Json::Value GetSubFuncsByStyles(CString strModule, int nStyle);
    static Json::Value GetSubFuncsByStyle(CString strModule, int nStyle);
    static int SetFuncStyle(CString strFuncCode, int nStyle);
    static int SetFuncStatus(CString strFuncCode, int nStatus);

    // ---- Cloud account row (VelMainBLLCloud.cpp) ----
    static CString GetSysGUID(CString& strKind, CString strSuffix, CString& strSysGUID, CString& strAgentNo,
                              CString& strReferrer);
    static int SetReferrer(CString strReferrer);
    // Account name, Base64 password, e-mail, server reply.
    static int SaveCloudUser(const CStringArray& arr);
    static CString GetCurCloudAgentNo();
    static CString GetCurCloudReferrer();
    static CString GetFirstCloudReferrer();
    static void GetCurCloudAccount(CString& strUserName, CString& strPassword);
    static Json::Value GetCurCloudUserJson();
    static void GetCurCloudCompany(CString& strCompany, CString& strAddress, CString& strTel, CString& strContactor);
    static BOOL SaveCloudUserCompany(CString strCompany, CString strAddress, CString strContactor, CString strTel,
                                     CString strQQ, CString strEmail, CString strLogo, CString strBusiness,
                                     CString strReferrer);
    static int UpdateCloudUserByJson(const Json::Value& user);
    static BOOL LogoutCloudUser();

    // ---- App market catalogue (VelMainBLLCloud.cpp) ----
    static BOOL SaveAppInfo(const std::vector<CStringArray>& rows);
    // strExtra: a further condition written by the program itself, never
    // by a user or the server.
    static CString QueryApps(int nAppType, int nHotNew, CString strSearch, CString strExtra);
    // The apps of one group: its code comes from the server and is bound.
    static CString QueryAppsOfGroup(int nAppType, int nHotNew, CString strSearch, CString strGroupCode);
    static Json::Value GetAppGroups();
    static CString GetAppUrl(CString strAppCode);
    static CString GetAppExpanPropt(CString strAppCode);
    // The checksum (MD5) the catalogue gives for the app's file.
    static CString GetAppMD5(CString strAppCode);
    // strColumn must be a column of S_VelApp.
    static int SetAppFlag(CString strAppCode, CString strColumn, int nValue);
    static int AddRptTemplate(CString strAppCode);

    // ---- Call records and contacts (VelMainBLLPhone.cpp) ----
    static void AddCallRecord(CString strTel, CString strCallType);
    static void DeleteCallRecord();
    static void GetCallList(CString strFilter, CStringArray& arrLines);
    static Json::Value GetCallListJson(CString strFilter);
    static void GetContactByPhone(CString strTel, CString& strArea, CString& strCompanyCode, CString& strCompanyName,
                                  CString& strGroupName, CString& strContactName, CString& strPicPath);
    static int FindContactByPhone(CString strTel);
    static int AddContact(CString strName, CString strTel, CString strCompany);
    static void UpdateContact(int nContactID, CString strName, CString strTel, CString strCompany);
    static int GetContactCustType(CString strCompany, CString strTel);
    static int SaveCallNote(CString strTel, CString strNote);
    static Json::Value GetCustNameList(int nCustType);
    static void AddContactGroupType(CString strGroupName);
    static int GetContactGroupByName(CString strGroupName);
    static void AddContactToGroup(int nGroupID, int nContactID, CString strContactName, CString strGroupName);

    // ---- GSM outbox and text-message data (VelMainBLLPhone.cpp) ----
    static void AddGsmMessage(CString strUserName, CString strTel, CString strText);
    static Json::Value GetGsmMessages();
    // Removes one queued entry of that recipient and text.
    static void DeleteGsmMessage(CString strTel, CString strText);
    static CString GetSMSSign();
    static Json::Value GetBirthdayContacts();
    // The same for a given day (month 1-12, day 1-31).
    static Json::Value GetBirthdayContactsOn(int nMonth, int nDay);

    // ---- Bill extension field set-up (VelMainBLLBillExtend.cpp) ----
    static void InitBillExtendSet(CString strBillType);
    static Json::Value GetBillExtendSetList(CString strBillType);
    static CppSQLite3Query GetBillExtendSet(CString strExtendID);
    static int UpdateBillExtendSet(CString strExtendID, CString strDataType, CString strCaption, CString strPageType,
                                   CString strDecimals, CString strState);

    // ---- Clearing all business data (VelMainBLLClear.cpp) ----
    // TRUE when everything listed was cleared, FALSE when nothing was (the
    // failing statement is in the log).
    static BOOL ClearAllData();

    // ---- Applying received data-change packets (VelMainBLLApply*.cpp) ----
    // One packet's text, applied whole in one transaction or not at all.
    // 1 applied, skipped or nothing to do; 0 refused (not JSON, a value of
    // the wrong kind, an unknown DataType) or failed, with one log line and
    // nothing changed. With the packet's file name the application is
    // recorded, and the same name with the same text is skipped next time.
    // Inside an open transaction (a batch) the packet gets a savepoint of
    // its own instead: a refusal or failure undoes that packet alone.
    static int ApplySyncFile(CString strText);
    static int ApplySyncFile(CString strText, CString strFileName);
    // As above; on 0, bDatabaseFailed tells that the database could not do
    // the work (busy, full, I/O error) rather than that the packet was
    // refused: such a packet is to be tried again as it is, not set aside.
    // Never raises.
    static int ApplySyncFile(CString strText, CString strFileName, bool& bDatabaseFailed);
    // The same with the text as the packet file's bytes in UTF-8, read
    // without a wide copy. Bytes that are not UTF-8 are taken as the wide
    // text would have had them.
    static int ApplySyncFileUtf8(const std::string& utf8, CString strFileName, bool& bDatabaseFailed);
    // A run of packets in one transaction, each under its savepoint: files
    // the packets write are published only when the batch commits. FALSE
    // when no batch could be opened (a transaction is open already).
    static BOOL BeginSyncApplyBatch();
    // Commits (or rolls back) the batch. TRUE only when it committed: on
    // FALSE none of its packets is applied, whatever ApplySyncFile said.
    static BOOL EndSyncApplyBatch(BOOL bCommit);

    // ---- Synchronisation worker: print data of a received sale bill (VelMainBLLSalePrint.cpp) ----
    // Fills B_SALEBILL of the print database with one row per line of the
    // SALEBILL packet's bill, in one transaction. FALSE when the text is not
    // a packet, the bill is not new, or writing failed (the table is then
    // left as it was).
    static int FillSaleBillPrintData(CString strText);

    // ---- Start-up data repairs (StartupRepair*.cpp) ----
    struct RepairOutcome {
        CString key;
        enum State { Skipped, Changed, NothingToDo, Failed } state = Skipped;
    };
    // Runs the due one-time repairs in order and marks each that succeeded.
    static std::vector<RepairOutcome> RunDataRepairs();
    // The same for a program of the given file version ("%d.%d.%d.%d").
    static std::vector<RepairOutcome> RunDataRepairsFor(CString strProgramVersion);
    // Statements the maker left in VelClient.ini (SYSCONFIG/VELRUNSET) and a
    // requested stock recalculation (SYSCONFIG/_RECALSTOCK_), each run once.
    static void RunPendingMaintenance();
    static BOOL RebuildReceiptHeads();
    static BOOL RepairStockLogDates();
    static BOOL RepairEmptyItemIDs();
    static BOOL DropFuncTable();
    static BOOL RepairCopies();
    static BOOL RepairMobShopName();
    static BOOL RebuildProjectTable();
    static BOOL RebuildAccountTable();
    static BOOL RepairProdTypeRemark();
    static BOOL RepairProdTypeFlags();
    static BOOL RepairBillFileKeys();
    static BOOL RepairEmployeeNo();
    static BOOL RepairProdPictures();
    static BOOL RepairSKUVal();
    static BOOL RepairBalanceLines();
    static BOOL RepairClientBillCodes();
    static BOOL ResetLoadProdMonth();

    // ---- Import rows, opening debts, stock (VelMainBLLImport*.cpp) ----
    static CString GetUnitID(CString strUnitName);
    static CString GetProdTypeID(CString strTypeName, int nTypeType);
    // The stored item's ProdID; empty when refused (a product that keeps
    // stock already has that name) or when the opening cost failed; then
    // pstrError, when given, says why.
    static CString ImportServiceItem(const CStringArray& arr, CString* pstrError = nullptr);
    static BOOL ImportProductEx(const CStringArray& arr, BOOL bAddStock, int& nAddOrUpdate, CString& strError,
                                int nRow);
    static BOOL SetSupplierInitDebt(CString strName, double dDebt);
    static BOOL SetCustomerInitDebt(CString strName, double dDebt);
    static CString InsertPurchase(CString strBillCode, CString strBillDate, CString strCompanyCode,
                                  CString strCompanyName, CString strUserName, CString strRemark, CString strSendAddr,
                                  double dBillAmount, double dDiscountAmount, double dDiscountRate, double dGetAmount,
                                  double dPayBillGetAmount);
    static CString InsertSaleBill(CString strBillCode, CString strBillType, CString strBillDate,
                                  CString strCompanyCode, CString strCompanyName, CString strUserName,
                                  CString strRemark, CString strSendAddr, CString strEmpName, CString strPaymentType,
                                  CString strLogisticsName, double dBillAmount, double dDiscountAmount,
                                  double dDiscountRate, double dGetAmount, double dRecBillGetAmount, int nCopies);
    static int InsertPurchaseItem(int nPurID, CString strBillCode, CString strCompanyCode, CString strCompanyName,
                                  CString strProdName, double dCount, double dPrice, CString strBillDate,
                                  CString strRemark);
    static int InsertSaleItem(int nSaleID, CString strBillCode, CString strCompanyCode, CString strCompanyName,
                              CString strProdName, double dCount, double dPrice, CString strBillDate,
                              CString strRemark);
    static BOOL AddSaleScore(CString strName, double dScore, CString strRemark);
    static BOOL InsertVipMemberScore(CString strName, CString strBillCode, int nType, double dAmount, double dScore,
                                     CString strRemark);
    static int FindCustomer(int nType, CString strName, CString strTel, CString& strCode);
    // The mobile number goes to Email, the column the customer card and list
    // show as the mobile number.
    static BOOL ImportNewCustomer(int nType, const CStringArray& arr, int bMobRecord);
    // nKeep: bit i set leaves the stored value of field i (of the 16) as it
    // is, for a column the sheet lacks or a cell left empty.
    static BOOL ImportUpdateCustomer(int nType, const CStringArray& arr, unsigned nKeep = 0);
    static BOOL ImportProdType(CString strName, CString strSNOCode, CString& strTypeID);
    static BOOL ImportCoupon(CString strCouponNo, CString strType, CString strAmount, CString strStart,
                             CString strEnd, CString strRemark);
    // Rebuilds the stock of every active product from its bills, all or
    // nothing; 1 done, 0 failed (logged, nothing changed).
    static int RecalcAllProdStock();
    static BOOL HasStockAlarm();

    // ---- Member cards shared through the mobile service (VelMainBLLVipCardSync.cpp) ----
    // The cards / card operations not yet uploaded (empty UpdateDate), at
    // most VIPCARDOPTCOUNT of them: TRUE when a file was written, whatever
    // the upload gave; FALSE with nothing to send or no file. A row is
    // stamped only after a successful upload, and only while it is still
    // the row that was sent.
    static BOOL SendVipCardInfo();
    static BOOL SendVipCardOpt();
    // What the other shops did with the shared cards, as a received packet
    // in CSDataDown (VIPOPTLIST or VIPCARDBASEINFO): 1 when one was
    // written, else 0. GetVipCardQCOpt is the brand build's own endpoint.
    static int GetVipCardOpt();
    static int GetVipCardQCOpt();
    static int GetVipCardBaseInfo();
};
