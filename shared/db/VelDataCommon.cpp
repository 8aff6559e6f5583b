/*
 * Turns expiry-date management on or off in the main database and counts the SKU items. The public
 * switch takes the adapter's lock and opens a savepoint; the private one makes the changes inside
 * it and relies on that savepoint to undo them.
 */
#include "VelDataCommon.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

namespace {

// These names are dropped from the old template, so they must match the ones strNew starts with.
const LPCTSTR kDateFields[] = {L"生产日期", L"保质天数", L"有效期至"};

} // namespace

BOOL CVelDataCommon::InitProdDateLimit(int bOn)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    auto hold = db->Lock();
    // The template is deleted and written anew: a failure in between must not
    // leave the shop without it.
    db->ExecDML(L"SAVEPOINT vel_datelimit;");
    try {
        const BOOL ok = SwitchProdDateLimit(*db, bOn);
        // Also needed after a FALSE result: ROLLBACK TO undoes the changes but leaves the
        // savepoint open.
        db->ExecDML(L"RELEASE vel_datelimit;");
        return ok;
    } catch (CppSQLite3Exception&) {
        db->ExecDML(L"ROLLBACK TO vel_datelimit;");
        db->ExecDML(L"RELEASE vel_datelimit;");
        throw;
    }
}

BOOL CVelDataCommon::SwitchProdDateLimit(CDBAdapter& rdb, int bOn)
{
    CDBAdapter* db = &rdb;
    // Deleted in both directions, so switching on twice does not leave two rows.
    db->ExecDML(L"DELETE FROM S_Func WHERE FuncCode='FYXQYJ'");
    if (!bOn) return TRUE;
    db->ExecDML(L"INSERT INTO S_Func(FuncName,FuncCode,AppDllCode,FuncType,FuncStyle,FuncDesp,ParentCode,PrivCode,"
                L"ProdType,FuncFlag,BigIco,SmallIco,Status,SortID,CreateDate,UpdateDate) VALUES ('有效期预警','FYXQYJ',"
                L"'PKCGL01','3','2','货品有效期到期预警','FKCGL01','0310','*','','images\\appicons\\有效期_B.png',"
                L"'images\\appicons\\有效期_S.png',1,90,'2012-10-01','2012-10-01')");

    CString sql;
    sql.Format(L"SELECT SKUVal  FROM T_SKU WHERE SKUID='DFT100' AND Type=%d", 1);
    const CString strOld = db->ExecForScalarStr(sql);
    sql.Format(L"DELETE FROM T_SKU WHERE SKUID='DFT100' AND Type=%d", 1);
    db->ExecDML(sql);

    CString strNew = L"生产日期|保质天数|有效期至";
    if (!strOld.IsEmpty()) {
        CStringArray arr;
        CUtil::splitString(strOld, '|', arr);
        // Keeps the shop's own fields behind the date fields: "颜色|生产日期|尺码" becomes
        // "生产日期|保质天数|有效期至|颜色|尺码".
        for (int i = 0; i < arr.GetSize(); ++i) {
            const CString& f = arr[i];
            bool isDateField = false;
            for (LPCTSTR d : kDateFields) isDateField = isDateField || f == d;
            if (!f.IsEmpty() && !isDateField) strNew += L"|" + f;
        }
    }
    sql.Format(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type)VALUES('DFT100','默认行业模版','%s',%d);",
               SqlEscape(strNew), 1);
    if (db->ExecDML(sql) < 0) {
        db->ExecDML(L"ROLLBACK TO vel_datelimit;");
        return FALSE;
    }

    // Published only once the new template is stored.
    CUtil::CreateMemoryMapping(L"SKUID", L"DFT100");
    CUtil::CreateMemoryMapping(L"SKUVAL", strNew);
    db->SaveSysSetting(L"PRODDATELIMIT", L"1");
    return TRUE;
}

BOOL CVelDataCommon::HasProdItems() { return GetProdItemCount() > 0 ? TRUE : FALSE; }

int CVelDataCommon::GetProdItemCount()
{
    return CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT COUNT(0) FROM T_ProdItem ");
}
