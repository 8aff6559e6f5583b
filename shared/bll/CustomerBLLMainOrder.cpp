/*
 * Writes quotations and sale orders, each as one header row and one row per product line. The
 * header methods return the new row's ID as text, and the caller passes that text to the matching
 * item method, so the header has to be written first. Names given by the caller are turned into
 * IDs on the way: the user for headers, the two units for lines. Amounts are stored as handed in;
 * the open amount of an order is the one sum worked out here.
 */
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"

#include <cwchar>

using namespace vel::billdata;

namespace {

// Reads the leading digits and ignores what follows: "12a" gives 12, while empty or non-numeric
// text gives 0.
int ToInt(const CString& s) { return static_cast<int>(std::wcstol(s.GetString(), nullptr, 10)); }

int UserIDByName(CDBAdapter& db, LPCTSTR szName)
{
    CString sql;
    sql.Format(L"Select ID from T_User where UserName='%s'", SqlEscape(szName));
    return ToInt(db.ExecForScalarStr(sql));
}

// Unit names come from the caller, but the item tables store UnitID. A name not in T_Unit gives
// empty text, and the line is still written with an empty unit code.
CString UnitID(CDBAdapter& db, LPCTSTR szUnitName)
{
    CString sql;
    sql.Format(L"Select * from T_Unit where UnitName='%s';", SqlEscape(szUnitName));
    CString s;
    CppSQLite3Query q = db.ExecQuery(sql);
    if (!q.eof()) s = q.getStringField(L"UnitID", L"");
    q.finalize();
    return s;
}

// A SKU item id "0" means the product has none.
CString ItemID(LPCTSTR szItemID)
{
    // Null and "0" both end up as empty text, so a line without a SKU is stored in one form; the
    // quotation queries join on an empty ProdItemID.
    const CString s = szItemID ? szItemID : L"";
    return s == L"0" ? CString() : s;
}

// Row IDs are 64 bits wide, hence %lld; %d would read only part of the value.
CString IdText(long long id)
{
    CString s;
    s.Format(L"%lld", id);
    return s;
}

} // namespace

// Stores the quotation's header and returns its row ID as text for InsertSaleOfferItem. The bill
// code goes in twice, as BillCode and as ClientBillCode, and the machine number becomes ClientNo,
// so the row can also be found by the client's pair of code and number.
CString CCustomerBLL::InsertSaleOfferMain(LPCTSTR szBillCode, LPCTSTR szBillType, LPCTSTR szBillDate,
                                          LPCTSTR szCustCode, LPCTSTR szCustName, LPCTSTR szBillStatus,
                                          LPCTSTR szUserName, LPCTSTR szRemark, LPCTSTR szSendAddr, LPCTSTR szFileKey,
                                          double dBillAmount, double dDiscountAmount, double dDiscountRate)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString strIsClient = CUtil::GetMemoryValue(L"_ISCLIENT");
    // Taken once, so that CreateDate and LastUpdateDate of a new row are equal.
    const CString strNow = Now();
    CString sql;
    // Format does not check its arguments against the placeholders. A new column needs its name,
    // its placeholder and its argument at the same position in all three lists, with %d for whole
    // numbers and %lf for doubles.
    sql.Format(L"Insert into T_SaleOfferMain(BillCode,BillType,BillDate,CompanyCode,BillStatus,CompanyName,BillAmount,"
               L"DiscountAmount,DiscountRate,UserID,UserName,Remark,SendAddr,CreateDate,LastUpdateDate,IsClient,"
               L"ClientBillCode,ClientNo,FileKey)values('%s',%d,'%s','%s',%d,'%s',%.02lf,%.02lf,%.06lf,%d,'%s','%s',"
               L"'%s','%s','%s',%d,'%s','%s','%s');",
               SqlEscape(szBillCode), ToInt(szBillType ? szBillType : L""), SqlEscape(szBillDate),
               SqlEscape(szCustCode), ToInt(szBillStatus ? szBillStatus : L""), SqlEscape(szCustName), dBillAmount,
               dDiscountAmount, dDiscountRate, UserIDByName(*db, szUserName), SqlEscape(szUserName),
               SqlEscape(szRemark), SqlEscape(szSendAddr), strNow, strNow, strIsClient.IsEmpty() ? 0 : ToInt(strIsClient),
               SqlEscape(szBillCode), SqlEscape(CUtil::GetMemoryValue(L"MACHNO")), SqlEscape(szFileKey));
    return IdText(InsertRow(*db, sql));
}

// Stores one quotation line under the header ID in szSaleID; null becomes 0. The search code is
// derived from the product name here, so the caller does not supply it. Unlike
// InsertSaleOrderItem, the result is what ExecDML reports and not the new row's ID.
int CCustomerBLL::InsertSaleOfferItem(LPCTSTR szSaleID, LPCTSTR szBillCode, LPCTSTR szCustCode, LPCTSTR szCustName,
                                      LPCTSTR szProdID, LPCTSTR szProdName, LPCTSTR szProdItemID,
                                      LPCTSTR szProdProperty, LPCTSTR szUnitName, LPCTSTR szShowUnitName,
                                      LPCTSTR szBillDate, LPCTSTR szRemark, LPCTSTR szPicture, double dCoefficient,
                                      double dCount, double dShowCount, double dPrice, double dShowPrice,
                                      double dAmount)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString strNow = Now();
    CString sql;
    sql.Format(L"Insert into T_SaleOfferItem(SaleID,BillCode,CompanyCode,CompanyName,ProdID,ProdItemID,ProdSearchCode,"
               L"ProdName,ProdProperty,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,"
               L"ProdShowPrice,ProdAmount,BillDate,Remark,ProdPicture,CreateDate,LastUpdateDate) values (%d,'%s','%s',"
               L"'%s','%s','%s','%s','%s','%s','%s','%s',%.08lf,%.08lf,%.08lf,%.08lf,%.08lf,%.02lf,'%s','%s','%s','%s',"
               L"'%s')",
               ToInt(szSaleID ? szSaleID : L""), SqlEscape(szBillCode), SqlEscape(szCustCode), SqlEscape(szCustName),
               SqlEscape(szProdID), SqlEscape(ItemID(szProdItemID)), SqlEscape(CUtil::GetFirstLetter(szProdName)),
               SqlEscape(szProdName), SqlEscape(szProdProperty), SqlEscape(UnitID(*db, szUnitName)),
               SqlEscape(UnitID(*db, szShowUnitName)), dCoefficient, dCount, dShowCount, dPrice, dShowPrice, dAmount,
               SqlEscape(szBillDate), SqlEscape(szRemark), SqlEscape(szPicture), strNow, strNow);
    return db->ExecDML(sql);
}

// Stores the order's header and returns its row ID as text for InsertSaleOrderItem. The order
// status is the caller's choice here, whereas the item method derives its own from the
// SaleOrderAudit setting.
CString CCustomerBLL::InsertSaleOrderMain(LPCTSTR szBillCode, LPCTSTR szBillDate, LPCTSTR szCustCode,
                                          LPCTSTR szCustName, LPCTSTR szUserName, LPCTSTR szRemark,
                                          LPCTSTR szSendAddr, LPCTSTR szFileKey, int nOrderStatus, double dBillAmount,
                                          double dDiscountAmount, double dDiscountRate, double dGetAmount,
                                          double dPayBillGetAmount)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString strNow = Now();
    // What is still open after both kinds of payment: 900 after discount, 300 received and 100
    // through payment bills leave 500. The discounted amount counts, not dBillAmount.
    const double dOwe = dDiscountAmount - dGetAmount - dPayBillGetAmount;
    CString sql;
    sql.Format(L"Insert into T_SaleOrderMain(BillCode,BillDate,CompanyCode,FileKey,CompanyName,BillAmount,DiscountAmount,"
               L"DiscountRate,GetAmount,PayBillGetAmount,OweAmount,UserID,UserName,Remark,SendAddr,CreateDate,"
               L"LastUpdateDate,OrderStatus,AuditStatus,ClientBillCode,ClientNo)values('%s','%s','%s','%s','%s',%.02lf,"
               L"%.02lf,%.06lf,%.02lf,%.02lf,%.02lf,%d,'%s','%s','%s','%s','%s',%d,%d,'%s','%s');",
               SqlEscape(szBillCode), SqlEscape(szBillDate), SqlEscape(szCustCode), SqlEscape(szFileKey),
               SqlEscape(szCustName), dBillAmount, dDiscountAmount, dDiscountRate, dGetAmount, dPayBillGetAmount, dOwe,
               UserIDByName(*db, szUserName), SqlEscape(szUserName), SqlEscape(szRemark), SqlEscape(szSendAddr), strNow,
               strNow, nOrderStatus, 3, SqlEscape(szBillCode), SqlEscape(CUtil::GetMemoryValue(L"MACHNO")));
    return IdText(InsertRow(*db, sql));
}

// Stores one order line and returns its row ID. szRowID is the key by which RollbackSaleBillStock
// later finds this line, and the text before its last dash is taken there as the order's bill
// code, so the caller has to build it in that form.
int CCustomerBLL::InsertSaleOrderItem(LPCTSTR szOrderID, LPCTSTR szBillCode, LPCTSTR szCustCode, LPCTSTR szCustName,
                                      LPCTSTR szProdID, LPCTSTR szProdName, LPCTSTR szProdItemID,
                                      LPCTSTR szProdProperty, LPCTSTR szUnitName, LPCTSTR szShowUnitName,
                                      LPCTSTR szBillDate, LPCTSTR szRemark, LPCTSTR szPicture, LPCTSTR szRowID,
                                      double dCoefficient, double dCount, double dShowCount, double dPrice,
                                      double dShowPrice, double dAmount, double dDiscountPrice, double dDiscountRate)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    // Orders that need no audit go straight to the audited state.
    const bool bNoAudit = CUtil::GetMemoryValue(L"SaleOrderAudit") == L"0";
    // Only the exact text "0" switches the audit off. With a missing or different setting the line
    // starts at order status 0 and audit status 2.
    const int nOrderStatus = bNoAudit ? 3 : 0;
    const int nAuditStatus = bNoAudit ? 3 : 2;
    CString sql;
    // dShowCount fills both ProdShowCount and OrderCount, so it appears twice in the argument
    // list. Counts and prices keep eight decimals, the line amount two.
    sql.Format(L"Insert into T_SaleOrderItem(OrderID,BillCode,CompanyCode,CompanyName,ProdID,ProdItemID,ProdSearchCode,"
               L"ProdName,ProdProperty,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,OrderCount,"
               L"ProdPrice,ProdShowPrice,ProdAmount,ProdDiscountPrice,ProdDiscountRate,BillDate,Remark,RowID,ProdPicture,"
               L"OrderStatus,AuditStatus) values (%d,'%s','%s','%s','%s','%s','%s','%s','%s','%s','%s',%.08lf,%.08lf,"
               L"%.08lf,%.08lf,%.08lf,%.08lf,%.02lf,%.08lf,%.08lf,'%s','%s','%s','%s',%d,%d)",
               ToInt(szOrderID ? szOrderID : L""), SqlEscape(szBillCode), SqlEscape(szCustCode), SqlEscape(szCustName),
               SqlEscape(szProdID), SqlEscape(ItemID(szProdItemID)), SqlEscape(CUtil::GetFirstLetter(szProdName)),
               SqlEscape(szProdName), SqlEscape(szProdProperty), SqlEscape(UnitID(*db, szUnitName)),
               SqlEscape(UnitID(*db, szShowUnitName)), dCoefficient, dCount, dShowCount, dShowCount, dPrice, dShowPrice,
               dAmount, dDiscountPrice, dDiscountRate, SqlEscape(szBillDate), SqlEscape(szRemark), SqlEscape(szRowID),
               SqlEscape(szPicture), nOrderStatus, nAuditStatus);
    return static_cast<int>(InsertRow(*db, sql));
}
