// CVelGetSelData: the rows of the pick lists and selectors, read from the
// caller's connection. Each row is one text with its fields joined by "|".
// Filters are trusted statement text built by the calling code; values
// (codes, ids) are quoted here.
#pragma once

#include <memory>

#include "afx.h"

class CppSQLite3DB;
class CVelProdRows;

class CVelGetSelData {
public:
    static UINT ClearCustList();
    static UINT ClearSupList();
    static UINT ClearProdList();
    static UINT ClearPurProdList();
    static UINT ClearVipCard();

    static UINT GetCustList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr, int addAllRow = 0);
    static UINT GetCustTypeList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr);
    static UINT GetCustContact(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr);
    static UINT GetUser(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr, int addEmptyRow = 0);
    static UINT GetEmp(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr, int addEmptyRow = 0);
    static UINT GetProdTypeList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr, int addAllRow = 0);
    static UINT GetServicesTypeList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr, int addAllRow = 0);
    static UINT GetSerCardList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr, int addAllRow = 0,
                               CString typeId = CString());
    static UINT GetSerItemList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr, int addAllRow = 0,
                               CString typeId = CString());
    static UINT GetProdSKUList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr);
    static UINT GetAccountList(CppSQLite3DB* db, CStringArray& rows, int addAllRow = 0, CString custCode = CString());
    static UINT GetAccountListByCurr(CppSQLite3DB* db, CStringArray& rows, int addAllRow = 0, CString curId = CString());
    static UINT GetProjectList(CppSQLite3DB* db, CStringArray& rows, int income, int addEmptyRow = 0);
    static UINT GetAllProjectList(CppSQLite3DB* db, CStringArray& rows, int income, int addEmptyRow = 0);
    static UINT GetProdUnitList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr, int addEmptyRow = 0);
    static UINT GetProdMultiUnitList(CppSQLite3DB* db, CStringArray& rows, CString prodId, CString prodItemId);
    static UINT GetProdInMultiUnitList(CppSQLite3DB* db, CStringArray& rows, CString prodId, CString prodItemId);
    static UINT GetCustSerCardList(CppSQLite3DB* db, CStringArray& rows, CString custId);
    static UINT GetCurrencyList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr);
    // Rows leave the card's password field empty: selectors never need it.
    static UINT GetVipCardList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr);
    static UINT GetVipCardType(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr);

    // Product pickers. The cache keeps the showInPrice choice of the call
    // that filled it and serves only calls that make the same choice, so a
    // user without the purchase-price privilege never gets purchase prices.
    static UINT GetProdList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr, int showInPrice = 0);
    static UINT GetPurProdList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr, int flag = 0);
    // The whole sale list as GetProdList's cache holds it (same showInPrice
    // rule), for selectors to share instead of each keeping a copy.
    static std::shared_ptr<const CVelProdRows> GetProdRows(CppSQLite3DB* db, int showInPrice = 0);
    // The whole purchase list as the cache holds it, for selectors to share
    // (CVelSelectWnd::SetListData) instead of each keeping a copy.
    static std::shared_ptr<const CVelProdRows> GetPurProdRows(CppSQLite3DB* db);
    static UINT GetProdHasBOMList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter = nullptr);

    static CStringArray m_strArrCust;
    static CStringArray m_strArrSup;
    // The product lists are large: their caches hold packed rows that are
    // shared with the call that filled them, never changed, and expanded
    // into the caller's array.
    static std::shared_ptr<const CVelProdRows> m_strArrProdList;
    static std::shared_ptr<const CVelProdRows> m_strArrPurProdList;
    static CStringArray m_strArrVipCard;
};
