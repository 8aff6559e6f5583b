/*
 * Fills the caller's string array with "|"-joined rows for selection lists, one row per database
 * record. Most getters just build a SELECT and hand it to PlainList with the columns to join;
 * currencies and VIP cards run their own loops because they compute a field. Filters are pasted
 * into the statement as SQL, so they must bring their own "And" and have their values escaped
 * already, while ids passed as separate arguments are escaped here. Customer and supplier rows are
 * also kept in static arrays, which answer later calls until the matching Clear method empties
 * them.
 */
#include "VelGetSelData.h"

#include <initializer_list>

#include "CppSQLite3U.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

// Static, so shared by the whole process. GetCustList fills this one and the supplier one; after a
// change to T_Customer both stay as they were until cleared.
CStringArray CVelGetSelData::m_strArrCust;
CStringArray CVelGetSelData::m_strArrSup;
// Shared pointers to constant rows: someone holding a copy keeps the old rows alive after a Clear,
// which drops just this reference.
std::shared_ptr<const CVelProdRows> CVelGetSelData::m_strArrProdList;
std::shared_ptr<const CVelProdRows> CVelGetSelData::m_strArrPurProdList;
CStringArray CVelGetSelData::m_strArrVipCard;

namespace {

enum class OnError { Silent, Log };

// Turns a null filter into empty text so that it can be joined to SQL. Where null and empty mean
// different things, as in GetCustList, the pointer itself has to be tested.
CString Filter(LPCTSTR filter) { return filter ? CString(filter) : CString(); }

// Runs the statement and adds one row per record from the named columns; an
// empty name adds an empty field. Errors keep the rows read so far.
UINT PlainList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR op, const CString& sql,
               std::initializer_list<const wchar_t*> columns, OnError onError, bool append = false,
               const wchar_t* firstRow = nullptr)
{
    // With append the earlier rows stay, and the returned count includes them.
    if (!append)
        rows.RemoveAll();
    // Added before the query runs, so it is there, and counted, even when the statement fails.
    if (firstRow)
        rows.Add(firstRow);
    try {
        CppSQLite3Query q = db->execQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            CString row;
            // A flag rather than a test for an empty row: an empty first field still needs its
            // "|", or the later fields would move one place to the left.
            bool first = true;
            for (const wchar_t* c : columns) {
                if (!first)
                    row += L"|";
                first = false;
                // An empty name leaves the field blank but the separator is already written, so
                // {"AccName", "AccID", "", ""} gives "Cash|7||".
                if (*c)
                    row += q.getStringField(c, L"");
            }
            rows.Add(row);
        }
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        // The error ends here in either mode. The caller sees a shorter list, not a failure, and
        // Silent leaves no trace in the log.
        if (onError == OnError::Log) {
            CString line;
            line.Format(L"%s ERROR :%s:%s", op, sql.GetString(), e.errorMessage());
            CSuperLog::WriteLog(line, CSuperLog::enLogInfoNormal, true);
        }
    }
    return static_cast<UINT>(rows.GetSize());
}

} // namespace

// The next GetCustList call without a filter reads the database again.
UINT CVelGetSelData::ClearCustList() { m_strArrCust.RemoveAll(); return 1; }
UINT CVelGetSelData::ClearSupList() { m_strArrSup.RemoveAll(); return 1; }
// Releases this class's reference; the rows go when the last holder lets go of them.
UINT CVelGetSelData::ClearProdList() { m_strArrProdList.reset(); return 1; }
UINT CVelGetSelData::ClearPurProdList() { m_strArrPurProdList.reset(); return 1; }
UINT CVelGetSelData::ClearVipCard() { m_strArrVipCard.RemoveAll(); return 1; }

// Takes three kinds of filter: null lists customers (CustType=1), the exact supplier condition
// lists suppliers, and other text is used as given. The first two have a cache.
UINT CVelGetSelData::GetCustList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, int addAllRow)
{
    rows.RemoveAll();
    CString f = Filter(filter), trimmed = f;
    trimmed.Trim();
    // The text must match exactly after trimming. A supplier filter with a further condition is
    // not recognised and goes to the database on each call, which keeps a narrowed list out of the
    // cache.
    bool plain = f.IsEmpty(), suppliers = trimmed == L"And CustType=2";
    // An empty cache counts as not loaded, so an empty table is queried again each time. A hit
    // returns 1 and not the number of rows; take that from the array.
    if (plain && m_strArrCust.GetSize() > 0) {
        rows.Copy(m_strArrCust);
        return 1;
    }
    if (suppliers && m_strArrSup.GetSize() > 0) {
        rows.Copy(m_strArrSup);
        return 1;
    }
    // Four bars make five fields, matching the five columns read below.
    const wchar_t* allRow = addAllRow ? (filter ? L"全部供应商||||" : L"全部客户||||") : nullptr;
    CString sql = L"Select * from T_Customer where 1=1 And IsDelete <> 1 And IsDisable <> 1 ";
    // The caller's filter comes before the ORDER BY, so it may add conditions but not its own
    // sorting.
    sql += filter ? f + L" Order by SearchCode asc;" : CString(L" And CustType=1 Order by SearchCode asc;");
    PlainList(db, rows, L"GetCustList", sql, {L"CustName", L"Tel", L"SearchCode", L"VipCard", L"CustCode"},
              OnError::Silent, false, allRow);
    // Kept for the next call; lists made with another filter are not stored.
    if (plain)
        m_strArrCust.Copy(rows);
    else if (suppliers)
        m_strArrSup.Copy(rows);
    return static_cast<UINT>(rows.GetSize());
}

UINT CVelGetSelData::GetCustTypeList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter)
{
    // Nothing separates "1=1" from the filter, so it has to start with a blank, as in " And ID=3".
    return PlainList(db, rows, L"GetCustTypeList", L"Select * from T_VipLevelSet where 1=1" + Filter(filter),
                     {L"LevelName", L"Discount", L"SearchCode", L"ID"}, OnError::Silent);
}

UINT CVelGetSelData::GetCustContact(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter)
{
    // The same holds here: the filter must start with a blank.
    return PlainList(db, rows, L"GetCustContact", L"Select * from T_Contact where 1=1" + Filter(filter),
                     {L"ContactName", L"ContactPhone", L"SearchCode", L"ID"}, OnError::Silent);
}

UINT CVelGetSelData::GetUser(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, int addEmptyRow)
{
    CString f = Filter(filter);
    // Here the filter replaces the whole condition: it needs its own "where", and deleted users
    // come back unless it excludes them.
    return PlainList(db, rows, L"GetUser", L"Select * from T_User " + (f.IsEmpty() ? CString(L" where IsDelete=0 ") : f),
                     {L"UserName", L"Birthday", L"Tel", L"ID"}, OnError::Silent, false, addEmptyRow ? L"|||" : nullptr);
}

UINT CVelGetSelData::GetEmp(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, int addEmptyRow)
{
    // Unlike GetUser, the filter narrows the fixed condition, so it starts with "And" and cannot
    // bring back deleted rows by leaving something out.
    return PlainList(db, rows, L"GetEmp", L"Select * from T_User where IsUser=0 AND IsDelete=0 " + Filter(filter),
                     {L"UserName", L"Birthday", L"Tel", L"ID"}, OnError::Silent, false, addEmptyRow ? L"|||" : nullptr);
}

UINT CVelGetSelData::GetProdTypeList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, int addAllRow)
{
    // SearchCode is read twice to keep the row at four fields, the same number as in the first
    // row.
    return PlainList(db, rows, L"GetProdTypeList",
                     L"SELECT * FROM T_ProdType WHERE Status=0 AND TypeType=0 " + Filter(filter) + L" ORDER BY SearchCode ASC",
                     {L"Remark", L"ProdTypeID", L"SearchCode", L"SearchCode"}, OnError::Log, false,
                     addAllRow ? L"所有类别|||" : nullptr);
}

UINT CVelGetSelData::GetServicesTypeList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, int addAllRow)
{
    // ParentID='0' limits the list to the top level. The two blank columns keep four fields,
    // giving "Name|ID||".
    return PlainList(db, rows, L"GetServicesTypeList",
                     L"SELECT * FROM T_ProdType WHERE Status=0 AND TypeType=1 AND ParentID='0'  " + Filter(filter) +
                         L" ORDER BY SortID ASC",
                     {L"ProdTypeName", L"ProdTypeID", L"", L""}, OnError::Log, false, addAllRow ? L"所有类别|||" : nullptr);
}

namespace {
// Shared by the card list (serType 1) and the item list (serType 0). An empty typeId means no
// limit by type.
CString ServicesSql(int serType, const CString& typeId, LPCTSTR filter)
{
    CString sql;
    if (!typeId.IsEmpty())
        sql.Format(L"SELECT * FROM T_Services WHERE  SerType=%d AND Status=0 AND TypeID='%s' ", serType,
                   SqlEscape(typeId).GetString());
    else
        sql.Format(L"SELECT * FROM T_Services WHERE SerType=%d AND Status=0   ", serType);
    // Joined on after Format, so a percent sign in the filter, as in a LIKE pattern, is not read
    // as a format code.
    return sql + Filter(filter) + L" ORDER BY ServiceName";
}
} // namespace

UINT CVelGetSelData::GetSerCardList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, int addAllRow, CString typeId)
{
    // The name also stands in the third field, where the item and product lists carry a name or
    // search code.
    return PlainList(db, rows, L"GetSerCardList", ServicesSql(1, typeId, filter),
                     {L"ServiceName", L"ServiceID", L"ServiceName", L"SalePrice"}, OnError::Log, false,
                     addAllRow ? L"所有疗程卡|||" : nullptr);
}

UINT CVelGetSelData::GetSerItemList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, int addAllRow, CString typeId)
{
    // Same statement as the card list with type 0, but the fourth field is Times, and SearchCode
    // follows as a fifth.
    return PlainList(db, rows, L"GetSerItemList", ServicesSql(0, typeId, filter),
                     {L"ServiceName", L"ServiceID", L"ServiceName", L"Times", L"SearchCode"}, OnError::Log, false,
                     addAllRow ? L"所有项目|||" : nullptr);
}

UINT CVelGetSelData::GetProdSKUList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter)
{
    return PlainList(db, rows, L"GetProdSKUList", L"SELECT * FROM T_SKU WHERE Type=1 " + Filter(filter) + L" ORDER BY SKUID ASC",
                     {L"SKUName", L"SKUID", L"", L""}, OnError::Log);
}

namespace {
// An empty curId lists accounts of every currency. Sorting by IsDefault downwards puts the default
// account at the top.
UINT Accounts(CppSQLite3DB* db, CStringArray& rows, LPCTSTR op, int addAllRow, const CString& curId)
{
    CString cond, sql;
    if (!curId.IsEmpty())
        cond.Format(L" And CurID ='%s' ", SqlEscape(curId).GetString());
    // cond goes in as an argument and not as part of the format, so a percent sign in the currency
    // id does no harm.
    sql.Format(L"SELECT * FROM T_Account WHERE Status=0 %s ORDER BY IsDefault DESC", cond.GetString());
    return PlainList(db, rows, op, sql, {L"AccName", L"AccID", L"", L""}, OnError::Log, false,
                     addAllRow ? L"所有账户|||" : nullptr);
}
} // namespace

// Finds the customer's currency first and then lists the accounts in it. If that lookup throws,
// the error is logged and curId stays empty, so the list falls back to accounts of every currency.
UINT CVelGetSelData::GetAccountList(CppSQLite3DB* db, CStringArray& rows, int addAllRow, CString custCode)
{
    CString curId;
    if (!custCode.IsEmpty()) {
        CString sql;
        sql.Format(L"select CurID from T_Customer where CustCode='%s'", SqlEscape(custCode).GetString());
        try {
            curId = db->execScalarStr(sql);
        } catch (CppSQLite3Exception& e) {
            CSuperLog::WriteLog(L"GetAccountList ERROR :" + sql + L":" + e.errorMessage(), CSuperLog::enLogInfoNormal, true);
        }
    }
    return Accounts(db, rows, L"GetAccountList", addAllRow, curId);
}

UINT CVelGetSelData::GetAccountListByCurr(CppSQLite3DB* db, CStringArray& rows, int addAllRow, CString curId)
{
    return Accounts(db, rows, L"GetAccountListByCurr", addAllRow, curId);
}

// Adds to rows instead of replacing them, so income and expense projects can be gathered in one
// array by two calls. A caller wanting a fresh list must clear it first, and the empty row is
// added once per call that asks for it.
UINT CVelGetSelData::GetProjectList(CppSQLite3DB* db, CStringArray& rows, int income, int addEmptyRow)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_Project\tWHERE ProjectType='3' AND AccountType='%s' ANd IsDisable=0 AND IsDelete=0",
               income ? L"收入" : L"支出");
    return PlainList(db, rows, L"GetProjectList", sql, {L"ProjectName", L"ID", L"", L""}, OnError::Log, true,
                     addEmptyRow ? L"|||" : nullptr);
}

UINT CVelGetSelData::GetAllProjectList(CppSQLite3DB* db, CStringArray& rows, int income, int addEmptyRow)
{
    CString sql;
    // Differs from GetProjectList in taking project types 1 to 3 instead of 3 alone; it appends in
    // the same way.
    sql.Format(L"SELECT * FROM T_Project WHERE ProjectType in (1,2,3) AND AccountType='%s' ANd IsDisable=0 AND IsDelete=0",
               income ? L"收入" : L"支出");
    return PlainList(db, rows, L"GetAllProjectList", sql, {L"ProjectName", L"ID", L"", L""}, OnError::Log, true,
                     addEmptyRow ? L"|||" : nullptr);
}

UINT CVelGetSelData::GetProdUnitList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, int addEmptyRow)
{
    return PlainList(db, rows, L"GetProdUnitList", L"SELECT * FROM T_Unit WHERE Status=0 " + Filter(filter) + L" ORDER BY UnitID ASC",
                     {L"UnitName", L"UnitID", L"", L""}, OnError::Log, false, addEmptyRow ? L"|||" : nullptr);
}

namespace {
// Builds one of four statements. With an item id, the price is the item's price times the unit's
// rate; without one, the unit's own price is used if it has one. Purchase lists run from the
// largest unit down, sales lists from the smallest up.
CString MultiUnitSql(const CString& prodId, const CString& prodItemId, bool purchase)
{
    CString sql, p = SqlEscape(prodId), i = SqlEscape(prodItemId);
    // The joins start from T_ProdItem, so an item whose product has no T_MultiUnit row still gives
    // one row, with its unit columns null.
    if (!prodItemId.IsEmpty()) {
        if (purchase)
            sql.Format(L"SELECT A.ID, A.ExRate, A.ExRate*B.InPrice AS InPrice, A.MuUnitID, C.UnitName, B.ProdID, B.ProdItemID"
                       L" FROM T_ProdItem B LEFT JOIN T_MultiUnit A ON B.ProdID=A.ProdID LEFT JOIN T_Unit C ON A.MuUnitID=C.UnitID"
                       L" WHERE B.ProdID='%s' AND B.ProdItemID='%s' ORDER BY A.ExRate DESC",
                       p.GetString(), i.GetString());
        else
            sql.Format(L"SELECT A.ID, A.ExRate, A.ExRate*B.SalePrice AS SalePrice, A.ExRate*B.WholeSalePrice AS WholeSalePRice,"
                       L" A.MuUnitID, C.UnitName, B.ProdID, B.ProdItemID"
                       L" FROM T_ProdItem B LEFT JOIN T_MultiUnit A ON B.ProdID=A.ProdID LEFT JOIN T_Unit C ON A.MuUnitID=C.UnitID"
                       L" WHERE B.ProdID='%s' AND B.ProdItemID='%s' ORDER BY A.ExRate ASC",
                       p.GetString(), i.GetString());
    } else if (purchase) {
        // A unit price of 0 or null is not greater than 0, so the product's price times the rate
        // steps in: rate 12 and product price 2.5 give 30. A unit price of 28 would be used as it
        // is.
        sql.Format(L"SELECT a.ProdID, a.UnitID, a.MuUnitID, a.ExRate, a.IsShowStock,"
                   L" CASE WHEN a.InPrice > 0 THEN a.InPrice ELSE c.InPrice*a.ExRate END AS InPrice, b.UnitName"
                   L" FROM T_MultiUnit a LEFT JOIN T_Unit b ON a.MuUnitID=b.UnitID LEFT JOIN T_Prod c ON a.ProdID=c.ProdID"
                   L" WHERE a.ProdID='%s' ORDER BY a.ExRate DESC",
                   p.GetString());
    } else {
        // Retail and wholesale prices fall back separately, so a unit can have its own retail
        // price and a derived wholesale one.
        sql.Format(L"SELECT a.ProdID, a.UnitID, a.MuUnitID, a.ExRate, a.IsShowStock,"
                   L" CASE WHEN a.SalePrice > 0 THEN a.SalePrice ELSE c.SalePrice*a.ExRate END AS SalePrice,"
                   L" CASE WHEN a.WholeSalePrice > 0 THEN a.WholeSalePrice ELSE c.WholeSalePrice*a.ExRate END AS WholeSalePrice,"
                   L" b.UnitName"
                   L" FROM T_MultiUnit a LEFT JOIN T_Unit b ON a.MuUnitID=b.UnitID LEFT JOIN T_Prod c ON a.ProdID=c.ProdID"
                   L" WHERE a.ProdID='%s' ORDER BY a.ExRate ASC",
                   p.GetString());
    }
    return sql;
}
} // namespace

UINT CVelGetSelData::GetProdMultiUnitList(CppSQLite3DB* db, CStringArray& rows, CString prodId, CString prodItemId)
{
    // Both sales statements name their computed price SalePrice, so one column list reads either;
    // a renamed alias must be changed here too.
    return PlainList(db, rows, L"GetProdMultiUnitList", MultiUnitSql(prodId, prodItemId, false),
                     {L"UnitName", L"ExRate", L"SalePrice", L"MuUnitID"}, OnError::Log);
}

UINT CVelGetSelData::GetProdInMultiUnitList(CppSQLite3DB* db, CStringArray& rows, CString prodId, CString prodItemId)
{
    // Reads InPrice, the alias that both purchase statements share.
    return PlainList(db, rows, L"GetProdInMultiUnitList", MultiUnitSql(prodId, prodItemId, true),
                     {L"UnitName", L"ExRate", L"InPrice", L"MuUnitID"}, OnError::Log);
}

// Lists a customer's cards with uses left: 9 of 10 used is listed, 10 of 10 is not. EndDate sorts
// the rows but does not filter them, so expired cards appear, and they come first.
UINT CVelGetSelData::GetCustSerCardList(CppSQLite3DB* db, CStringArray& rows, CString custId)
{
    CString c = SqlEscape(custId), sql;
    // The two halves take the name from different tables, by SerCardType. UNION ALL needs the same
    // columns in the same order, hence the empty SKUVal in the second half. The ORDER BY applies
    // to the joined result, and the customer id is passed once for each half.
    sql.Format(L"SELECT A.CSCID, A.ProdID, A.ProdItemID, A.DiscountPrice AS Price, A.ServiceContent, A.StartDate, A.EndDate,"
               L" A.TotalTime, A.UsedTime, B.ProdName AS ProdName, B.SKUVal AS SKUVal, C.UserName"
               L" FROM T_CustSerCard A LEFT JOIN V_PRODLISTEX B ON A.ProdID=B.ProdID AND A.ProdItemID=B.ProdItemID"
               L" LEFT JOIN T_User C ON A.AdviserID=C.ID"
               L" WHERE A.SerCardType=0 AND A.CustID='%s' AND A.UsedTime < A.TotalTime"
               L" UNION ALL "
               L"SELECT A.CSCID, A.ProdID, A.ProdItemID, A.DiscountPrice AS Price, A.ServiceContent, A.StartDate, A.EndDate,"
               L" A.TotalTime, A.UsedTime, B.ServiceName AS ProdName, '' AS SKUVal, C.UserName"
               L" FROM T_CustSerCard A LEFT JOIN T_Services B ON A.ProdID=B.ServiceID"
               L" LEFT JOIN T_User C ON A.AdviserID=C.ID"
               L" WHERE A.SerCardType=1 AND A.CustID='%s' AND A.UsedTime < A.TotalTime"
               L" ORDER BY EndDate ASC",
               c.GetString(), c.GetString());
    return PlainList(db, rows, L"GetCustSerCardList", sql,
                     {L"ProdName", L"SKUVal", L"ServiceContent", L"Price", L"StartDate", L"EndDate", L"TotalTime",
                      L"UsedTime", L"UserName", L"CSCID"},
                     OnError::Log);
}

// Has its own loop because the rate is formatted with the number of decimals stored in the same
// record. The base currency sorts first; after an error the rows read so far stay.
UINT CVelGetSelData::GetCurrencyList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter)
{
    rows.RemoveAll();
    CString sql = L"SELECT * FROM T_Currency WHERE IsDisable=0 " + Filter(filter) + L" ORDER BY IsBase DESC,ID ASC";
    try {
        CppSQLite3Query q = db->execQuery(sql);
        for (; !q.eof(); q.nextRow())
            rows.Add(q.getStringField(L"CurName", L"") + L"|" + q.getStringField(L"CurCode", L"") + L"|" +
                     CUtil::GetFormatString(q.getFloatField(L"ExRate", 0), q.getIntField(L"Decimal", 0), 0) + L"|" +
                     q.getStringField(L"CurID", L""));
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(L"GetCurrencyList ERROR :" + sql + L":" + e.errorMessage(), CSuperLog::enLogInfoNormal, true);
    }
    return static_cast<UINT>(rows.GetSize());
}

UINT CVelGetSelData::GetVipCardList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter)
{
    rows.RemoveAll();
    // The filter follows the 2 directly, so it must start with a blank.
    CString sql = L"select * from T_VipCard Where Status <> 2" + Filter(filter) + L" ORDER BY CardNo";
    try {
        CppSQLite3Query q = db->execQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            // Kept in a variable because it is used twice: as a field and as the source of the
            // search code.
            CString name = q.getStringField(L"CustName", L"");
            CString row;
            // Nine fields, the seventh left blank; the eighth is the first-letter code made from
            // the customer name and the last is CardID. The temporary strings live until the call
            // ends, so their pointers stay valid while Format reads them.
            row.Format(L"%s|%s|%s|%s|%s|%s||%s|%s", q.getStringField(L"CardNo", L"").GetString(),
                       q.getStringField(L"CardName", L"").GetString(), q.getStringField(L"StartDate", L"").GetString(),
                       q.getStringField(L"EndDate", L"").GetString(), q.getStringField(L"LeaveAmount", L"").GetString(),
                       name.GetString(), CUtil::GetFirstLetter(name).GetString(),
                       q.getStringField(L"CardID", L"").GetString());
            rows.Add(row);
        }
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(L"GetVipCardList ERROR :" + sql + L":" + e.errorMessage(), CSuperLog::enLogInfoNormal, true);
    }
    return static_cast<UINT>(rows.GetSize());
}

UINT CVelGetSelData::GetVipCardType(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter)
{
    // The statement selects just these two columns, so a further name in the list below must be
    // added to the SELECT as well.
    return PlainList(db, rows, L"GetVipCardType",
                     L"select ProdName,ProdID from V_PRODLISTEX where 1=1 And Status ='1' " + Filter(filter) +
                         L" Order by SearchCode ASC",
                     {L"ProdName", L"ProdID", L"", L""}, OnError::Log);
}
