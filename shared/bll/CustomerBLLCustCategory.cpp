// Customer categories, prescription history and customer memo rows.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

namespace {

CDBAdapter* CustomerBLLCustCategoryDB() { return CDBAdapter::GetInstance(); }

} // namespace

// Returns the LevelType 1 rows as JSON. A failed query yields the JSON value true instead, so a
// caller must tell a boolean from a set of rows.
Json::Value CCustomerBLL::GetCustCategories()
{
    try {
        return CJsonHelper::Query2JsonVal(CustomerBLLCustCategoryDB()->ExecQuery(L"SELECT * FROM T_VipLevelSet WHERE LevelType=1;"));
    } catch (CppSQLite3Exception&) {
        return Json::Value(true);
    }
}

// The first field is the category's name and the last its ID, whatever lies between them. An empty
// last field inserts a new row, any other updates the row of that ID. The insert names no
// LevelType, so the new row relies on the column's default to show up in the LevelType=1 queries
// here. The result is 1 after a save and 0 otherwise.
int CCustomerBLL::SaveCustCategory(CString& strError, const CStringArray& arrFields)
{
    if (arrFields.GetSize() == 0) return 0;
    const CString name = arrFields[0];
    const CString id = arrFields[arrFields.GetSize() - 1];
    const CString search = CUtil::GetFirstLetter(name);
    CDBAdapter* db = CustomerBLLCustCategoryDB();
    CString sql;
    try {
        // The category's own row is left out of the count, so saving it again under an unchanged
        // name is no duplicate. For a new category the empty ID reads as 0, which leaves out no
        // row with a positive ID.
        sql.Format(L"SELECT COUNT(1) FROM T_VipLevelSet WHERE LevelType=1 AND LevelName='%s' AND ID<>%d;",
                   SqlEscape(name), vel::cust::ToInt(id));
        if (db->ExecForScalarInt(sql) > 0) {
            strError.Format(L"[%s]已经存在，请重新输入", name);
            return 0;
        }
        if (id.IsEmpty()) {
            sql.Format(L"INSERT INTO T_VipLevelSet(LevelName,SearchCode) VALUES ('%s','%s');", SqlEscape(name),
                       SqlEscape(search));
        } else {
            sql.Format(L"UPDATE T_VipLevelSet SET LevelName='%s',SearchCode='%s' WHERE ID=%d;", SqlEscape(name),
                       SqlEscape(search), vel::cust::ToInt(id));
        }
        db->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        // strError is filled only for a duplicate name. After a database error the caller gets 0
        // and its text as it was.
        return 0;
    }
    return 1;
}

// A null ID reads as 0. The result is 1 in either case, also when the statement throws, so it does
// not tell whether a row was removed.
int CCustomerBLL::DeleteCustCategory(LPCTSTR szID)
{
    CString sql;
    sql.Format(L"DELETE FROM T_VipLevelSet WHERE ID=%d;", vel::cust::ToInt(szID ? szID : L"0"));
    try {
        CustomerBLLCustCategoryDB()->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
    }
    return 1;
}

// The default is the LevelType 1 category with the lowest ID. Nothing is caught here, so an
// exception from the database call passes on to the caller.
CString CCustomerBLL::GetDefaultCustCategory()
{
    return CustomerBLLCustCategoryDB()->ExecForScalarStr(L"SELECT LevelName FROM T_VipLevelSet WHERE LevelType=1 ORDER BY ID LIMIT 1;");
}

// Writes one line of a prescription. The customer's code is looked up by name; when
// GetCustCodeByName finds none, the row is still written, with an empty code beside the name.
// nLineNo lands in GlassesInfoType, and both date columns get the same moment.
BOOL CCustomerBLL::InsertGlassesHistory(LPCTSTR szCustName, LPCTSTR szDate, LPCTSTR szBillCode, LPCTSTR szModel,
                                        int nLineNo, LPCTSTR szInfo, LPCTSTR szRemark)
{
    try {
        const CString code = GetCustCodeByName(szCustName);
        const CString now = vel::cust::NowText();
        CString sql;
        sql.Format(L"INSERT INTO T_GlassesHistory(BillCode,CompanyCode,CompanyName,GlassesDate,GlassesModel,"
                   L"GlassesInfoType,GlassesInfo,Remark,CreateDate,UpdateDate) VALUES "
                   L"('%s','%s','%s','%s','%s',%d,'%s','%s','%s','%s');",
                   SqlEscape(szBillCode), SqlEscape(code), SqlEscape(szCustName), SqlEscape(szDate), SqlEscape(szModel),
                   nLineNo, SqlEscape(szInfo), SqlEscape(szRemark), now, now);
        return CustomerBLLCustCategoryDB()->ExecDML(sql) > 0 ? TRUE : FALSE;
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
}

// Removes all lines of the bill that carry this customer name, compared with the name stored in
// the row and not with the code. TRUE means that the statement ran, also when no row matched.
BOOL CCustomerBLL::DeleteGlassesHistory(LPCTSTR szBillCode, LPCTSTR szCustName)
{
    CString sql;
    sql.Format(L"DELETE FROM T_GlassesHistory WHERE BillCode='%s' AND CompanyName='%s';", SqlEscape(szBillCode),
               SqlEscape(szCustName));
    try {
        CustomerBLLCustCategoryDB()->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
    return TRUE;
}

// The rows under CustID '0' are the memo's definitions. They are returned when the caller asks for
// them, and also when the customer is unknown or has no memo rows yet, so that a form can be built
// from either result.
CppSQLite3Query CCustomerBLL::GetCustData(LPCTSTR szCustName, int bDefinitionsOnly)
{
    CDBAdapter* db = CustomerBLLCustCategoryDB();
    CString sql = L"SELECT * FROM T_CustData WHERE CustID='0' ORDER BY ID;";
    try {
        if (!bDefinitionsOnly) {
            const CString code = GetCustCodeByName(szCustName);
            CString count;
            count.Format(L"SELECT COUNT(1) FROM T_CustData WHERE CustID='%s';", SqlEscape(code));
            // The empty code is tested first, so no count is run for an unknown name and the
            // definitions query set above stays in force.
            if (!code.IsEmpty() && db->ExecForScalarInt(count) > 0) {
                sql.Format(L"SELECT * FROM T_CustData WHERE CustID='%s' ORDER BY ID;", SqlEscape(code));
            }
        }
        return db->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(L"查询客户备忘信息失败！", 1, true);
        return CppSQLite3Query();
    }
}

// Replaces the customer's whole memo with the given groups. The result is 1 once at least one
// group is stored. An empty list removes the old rows and returns 0, after which GetCustData falls
// back to the definitions.
int CCustomerBLL::SaveCustData(LPCTSTR szCustName, const std::vector<CustDataGroup>& groups)
{
    CDBAdapter* db = CustomerBLLCustCategoryDB();
    int result = 0;
    try {
        const int userID = vel::cust::ToInt(CUtil::GetCurUser());
        const CString now = vel::cust::NowText();
        const CString code = GetCustCodeByName(szCustName);
        // This return must stay ahead of the delete: an unknown customer changes nothing.
        if (code.IsEmpty()) return 0;
        CString sql;
        // The inserts below never look for an existing row, so without this delete each save would
        // add a second set beside the first.
        sql.Format(L"DELETE FROM T_CustData WHERE CustID='%s';", SqlEscape(code));
        db->ExecDML(sql);
        for (const CustDataGroup& g : groups) {
            sql.Format(L"INSERT INTO T_CustData(CustID,DataName,DataType,DataVal,AdviserID,UserID,CreateDate,UpdateDate) "
                       L"VALUES ('%s','%s','%s','%s','%d','%d','%s','%s');",
                       SqlEscape(code), SqlEscape(g.strDataName), SqlEscape(g.strDataType), SqlEscape(g.strDataVal),
                       userID, userID, now, now);
            if (db->ExecDML(sql) < 1) return 0;
            result = 1;
        }
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(L"保存客户备忘信息失败！", 1, true);
        return 0;
    }
    return result;
}
