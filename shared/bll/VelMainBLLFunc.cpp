// CVelMainBLL: function tiles, menus and shortcuts.
#include "VelMainBLL.h"

#include "JsonHelper.h"
#include "MainBLLSupport.h"

using namespace vel::mainbll;

CString CVelMainBLL::GetShortCutJson()
{
    // The shortcut bar is the same for every operator: it is kept under operator 1.
    CString sql;
    // The left join keeps a shortcut whose FuncCode has no row in S_Func; its name and icon
    // columns then come back null.
    sql.Format(L"Select a.*,b.FuncName,b.FuncCode,b.BigIco,b.SmallIco from S_ShortCut a left join S_Func b on "
               L"a.FuncCode=b.FuncCode where \t\t\t\t\t a.UserID=%d",
               1);
    return CJsonHelper::Query2JsonString(Db().ExecQuery(sql));
}

// Lists the FuncType 2 entries directly under strModule, the highest FuncStyle first. Entries of
// equal style have no fixed order among themselves.
Json::Value CVelMainBLL::GetSubFuncJson(CString strModule)
{
    CString sql;
    sql.Format(L" SELECT * FROM S_Func WHERE ParentCode='%s'\t AND FuncType = 2  ORDER BY FuncStyle DESC;", Q(strModule));
    return CJsonHelper::Query2JsonVal(Db().ExecQuery(sql));
}

Json::Value CVelMainBLL::GetSubFuncsByStyles(CString strModule, int nStyle)
{
    CString sql;
    sql.Format(L"SELECT * FROM S_Func WHERE ParentCode ='%s' AND FuncType = 2 AND  FuncStyle IN(%d)  ORDER BY FuncStyle ASC  ",
               Q(strModule), nStyle);
    return CJsonHelper::Query2JsonVal(Db().ExecQuery(sql));
}

// Unlike the two listings above, this one follows SortID, so it is the one that respects a stored
// tile order.
Json::Value CVelMainBLL::GetSubFuncsByStyle(CString strModule, int nStyle)
{
    CString sql;
    sql.Format(L"SELECT * FROM S_Func WHERE ParentCode='%s' AND FuncType = 2 AND FuncStyle=%d ORDER BY SortID  ",
               Q(strModule), nStyle);
    return CJsonHelper::Query2JsonVal(Db().ExecQuery(sql));
}

// The 1 tells that the statement ran, not that a row matched: an unknown strFuncCode changes
// nothing and still gives 1.
int CVelMainBLL::SetFuncStyle(CString strFuncCode, int nStyle)
{
    CString sql;
    sql.Format(L"UPDATE S_Func SET  FuncStyle='%d' WHERE FuncCode ='%s'", nStyle, Q(strFuncCode));
    Db().ExecDML(sql);
    return 1;
}

int CVelMainBLL::SetFuncStatus(CString strFuncCode, int nStatus)
{
    CString sql;
    sql.Format(L"UPDATE S_Func SET  Status='%d' WHERE FuncCode ='%s'", nStatus, Q(strFuncCode));
    Db().ExecDML(sql);
    // Status 2 also drops the links that point to this function. Setting another status later does
    // not bring them back.
    if (nStatus == 2) {
        sql.Format(L"DELETE FROM S_RelFunc WHERE RelFuncCode='%s';", Q(strFuncCode));
        Db().ExecDML(sql);
    }
    return 1;
}
