// CProductBLL: changes over many products at once and automatic product
// codes.
#include "ProductBLL.h"

#include "ProductBLLProdCommon.h"
#include "VelDataCommon.h"

using namespace vel::prod;

// Moves all listed products to one category with a single UPDATE. Returns 1 on success and 0 when
// the list holds no id or the database throws. Ids that T_Prod doesn't know are passed over and
// still give 1.
int CProductBLL::MuChangeProdType(LPCTSTR szProdIDList, LPCTSTR szTypeID)
{
    // QuotedList turns 'p1', p2 into 'p1','p2' and drops blank entries, so a list of nothing but
    // commas ends here without a statement.
    const CString list = QuotedList(Text(szProdIDList));
    if (list.IsEmpty()) return 0;
    CString sql;
    sql.Format(L"UPDATE T_Prod SET TypeID='%s'  WHERE ProdID IN(%s)", Q(Text(szTypeID)), list);
    try {
        ProdSavepoint txn(L"MuChangeProdType");
        DB().ExecDML(sql);
        txn.Commit();
    } catch (CppSQLite3Exception&) {
        // The destructor of ProdSavepoint has run before this handler, so the rollback comes first
        // and the log after it.
        CString strLog;
        strLog.Format(L"MuChangeProdType ERROR ProdID=%s,TYPEID=%s", Text(szProdIDList), Text(szTypeID));
        Log(strLog);
        Log(sql);
        return 0;
    }
    return 1;
}

// Gives the products with base unit szUnitID the extra unit szMuUnitID, passing over those that
// already have this pair, so a repeated run leaves existing rows and their prices alone. Each
// price is the base price times dExRate: at rate 12 a SalePrice of 2.50 becomes 30. The rows go in
// together or not at all; 0 means a database exception, while 1 also covers a run with nothing to
// add.
int CProductBLL::BatchAddMultiUnit(LPCTSTR szUnitID, LPCTSTR szMuUnitID, double dExRate)
{
    const CString unit = Q(Text(szUnitID)), mu = Q(Text(szMuUnitID));
    CString sql;
    sql.Format(L"SELECT ProdID,SalePrice,WholeSalePrice,InPrice FROM T_Prod WHERE UnitID='%s' AND ProdID NOT IN "
               L"(SELECT ProdID FROM T_MultiUnit WHERE UnitID='%s' AND MuUnitID='%s')",
               unit, unit, mu);
    try {
        // The inserts are collected here and run only after the query is closed, because the query
        // itself reads T_MultiUnit to find the products that lack the row.
        std::vector<CString> inserts;
        const CString now = Now();
        {
            CppSQLite3Query q = DB().ExecQuery(sql);
            for (; !q.eof(); q.nextRow()) {
                CString ins;
                // InPrice is field 3 of the select and WholeSalePrice field 2, but the insert
                // names InPrice first; keep the two lists in step when adding a column.
                ins.Format(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,SalePrice,InPrice,WholeSalePrice,"
                           L"CreateDate,UpdateDate,IsShowStock)VALUES('%s','%s','%s',%0.8lf,%s,%s,%s,'%s','%s',0)",
                           Q(q.getStringField(0)), unit, mu, dExRate, PriceText(q.getFloatField(1) * dExRate),
                           PriceText(q.getFloatField(3) * dExRate), PriceText(q.getFloatField(2) * dExRate), now, now);
                inserts.push_back(ins);
            }
            q.finalize();
        }
        ProdSavepoint txn(L"BatchAddMultiUnit");
        for (const CString& ins : inserts) DB().ExecDML(ins);
        txn.Commit();
    } catch (CppSQLite3Exception&) {
        return 0;
    }
    return 1;
}

// Returns the category's own SNOCode or, if that is blank, the code of the nearest ancestor that
// has one. If A and its parent B have none and B's parent C has 015, the third pass finds 015.
CString CProductBLL::GetProdTypeSNOCode(LPCTSTR szTypeID)
{
    CString code, id = Text(szTypeID);
    // Climbs towards the top; a chain that loops is cut after as many steps
    // as there are categories.
    int steps = DB().ExecForScalarInt(L"SELECT COUNT(*) FROM T_ProdType") + 1;
    while (code.IsEmpty() && steps-- > 0) {
        CString sql;
        sql.Format(L" SELECT ParentID,SNOCode FROM T_ProdType WHERE ProdTypeID='%s'", Q(id));
        CppSQLite3Query q = DB().ExecQuery(sql);
        // An unknown id, or a parent id that leads past the top, ends the climb with the code
        // still empty.
        if (q.eof()) break;
        code = q.getStringField(1);
        code.Trim();
        id = q.getStringField(0);
        q.finalize();
    }
    return CUtil::GetFormatLengthCString(code, 3);
}

// Numbers active products and items that have no code, in the order of SearchCode, and returns how
// many got one. It opens no savepoint, so without a transaction of the caller's each update stands
// by itself. A row that can't be numbered is skipped and the run goes on, but a database exception
// passes through to the caller.
int CProductBLL::FillMissingProdCodes()
{
    struct Row {
        CString prod, item, type, sno, skuid;
    };
    std::vector<Row> rows;
    {
        // Read to the end before the first update, since the filter tests the very codes that the
        // loop below fills in. The left join keeps products whose category doesn't exist.
        CppSQLite3Query q = DB().ExecQuery(
            L"SELECT A.ProdID,A.ProdItemID,A.TypeID,IFNULL(E.SNOCode,'') AS SNOCode,A.SKUID FROM V_PRODLISTEX A "
            L"LEFT JOIN T_ProdType E ON A.TypeID=E.ProdTypeID WHERE A.Status='1' AND IFNULL(A.ProdCode,'')='' "
            L"ORDER BY A.SearchCode");
        for (; !q.eof(); q.nextRow())
            rows.push_back({q.getStringField(0), q.getStringField(1), q.getStringField(2), q.getStringField(3),
                            q.getStringField(4)});
        q.finalize();
    }
    // An advanced product without items has no row of its own to number.
    std::erase_if(rows, [](const Row& r) { return r.item.IsEmpty() && HasTemplate(r.skuid); });

    int count = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        CString sno = r.sno;
        sno.Trim();
        if (sno.IsEmpty()) sno = GetProdTypeSNOCode(r.type);
        CUtil::GetFormatLengthCString(sno, 3);
        const CString prefix = L"290" + sno;
        CString sql;
        // Asked anew for each row, so that a code written in the previous round counts as taken.
        // Products and items share one series per prefix. The first 12 characters leave out the
        // last one of a 13-character code.
        sql.Format(L"SELECT MAX(Stem) FROM (SELECT SUBSTR(ProdCode,1,12) AS Stem FROM T_Prod WHERE SUBSTR(ProdCode,1,%d)"
                   L"='%s' UNION ALL SELECT SUBSTR(ProdItemCode,1,12) FROM T_ProdItem WHERE SUBSTR(ProdItemCode,1,%d)"
                   L"='%s')",
                   prefix.GetLength(), Q(prefix), prefix.GetLength(), Q(prefix));
        const CString highest = DB().ExecForScalarStr(sql);
        CString stem;
        if (!highest.IsEmpty()) {
            CString next;
            // From 290015000041 the right six characters are 000041, read as decimal 41, so the
            // next number is 42.
            next.Format(L"%d", ToInt(highest.Right(6)) + 1);
            stem.Format(L"290%s%s", sno, CUtil::GetFormatLengthCString(next, 6));
        } else {
            stem.Format(L"290%s000001", sno);
        }
        // 290, three characters of category code and six of running number make 12. A category
        // code that still has four characters here would give 13, and the row stays without a
        // code.
        if (stem.GetLength() != 12) continue;
        const CString code = CUtil::MakeProdCode(stem);
        if (code.GetLength() != 13) continue;
        if (r.item.IsEmpty())
            sql.Format(L"UPDATE T_Prod SET ProdCode='%s' WHERE ProdID='%s' ", code, Q(r.prod));
        else
            sql.Format(L"UPDATE T_ProdItem SET ProdItemCode='%s' WHERE ProdID='%s' AND ProdItemID='%s' ", code,
                       Q(r.prod), Q(r.item));
        // Only a row that took its code gets a packet and is counted.
        if (DB().ExecDML(sql) < 0) continue;
        CVelDataCommon::MakeProdFile(r.prod, r.item, 0, L"");
        ++count;
    }
    // One notice for the whole run, also when the last row was skipped.
    if (count > 0) NoticeAtCommit();
    return count;
}

// ---- common values of an attribute title (T_SKU rows of Type 5) ----

namespace {
// Part of the filter in each T_SKU statement below, which keeps them off rows of other types.
const int kCommonValues = 5;
}

CString CProductBLL::GetSKUValueRow(LPCTSTR szSKUID, LPCTSTR szSKUName)
{
    CString sql;
    sql.Format(L"SELECT  SKUVal FROM T_SKU WHERE SKUID='%s' AND SKUName='%s' AND Type=%d", Q(Text(szSKUID)),
               Q(Text(szSKUName)), kCommonValues);
    return DB().ExecForScalarStr(sql);
}

// Writes the values for one template and title: a count below 1 inserts, otherwise the existing
// row is overwritten, so saving twice leaves one row.
int CProductBLL::SaveSKUValueRow(LPCTSTR szSKUID, LPCTSTR szSKUName, LPCTSTR szSKUVal)
{
    const CString id = Q(Text(szSKUID)), name = Q(Text(szSKUName)), val = Q(Text(szSKUVal));
    CString sql;
    sql.Format(L"SELECT COUNT(0)  FROM T_SKU WHERE SKUID='%s' AND SKUName='%s' AND Type=%d", id, name, kCommonValues);
    if (DB().ExecForScalarInt(sql) < 1)
        sql.Format(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type)VALUES('%s','%s','%s',%d);", id, name, val,
                   kCommonValues);
    else
        sql.Format(L"UPDATE T_SKU SET SKUVal='%s' WHERE SKUID='%s' AND SKUName='%s' AND Type=%d;", val, id, name,
                   kCommonValues);
    return DB().ExecDML(sql) >= 0 ? 1 : 0;
}

// The query is still open when returned, and the caller reads it. DISTINCT spans all templates, so
// the same values stored under two SKUIDs come back once.
CppSQLite3Query CProductBLL::GetSKUValuesByName(LPCTSTR szSKUName)
{
    CString sql;
    sql.Format(L"SELECT DISTINCT SKUVal FROM T_SKU WHERE SKUName='%s' AND Type=%d", Q(Text(szSKUName)), kCommonValues);
    return DB().ExecQuery(sql);
}

// Only a negative result is a failure; 0 from ExecDML still returns 1.
int CProductBLL::DeleteSKUValueRow(LPCTSTR szSKUID, LPCTSTR szSKUName)
{
    CString sql;
    sql.Format(L"DELETE  FROM T_SKU WHERE SKUID='%s' AND SKUName='%s' AND Type=%d", Q(Text(szSKUID)),
               Q(Text(szSKUName)), kCommonValues);
    return DB().ExecDML(sql) >= 0 ? 1 : 0;
}

// Changes the title alone; SKUVal stays in the row, so the common values follow the title to its
// new name.
int CProductBLL::RenameSKUValueRow(LPCTSTR szSKUID, LPCTSTR szOldName, LPCTSTR szNewName)
{
    CString sql;
    sql.Format(L"UPDATE T_SKU SET SKUName='%s' WHERE SKUID='%s' AND Type=%d AND SKUName='%s'", Q(Text(szNewName)),
               Q(Text(szSKUID)), kCommonValues, Q(Text(szOldName)));
    return DB().ExecDML(sql) >= 0 ? 1 : 0;
}

// Builds the INSERT for one label from the row the query stands on, without running it or moving
// the query on. The text comes back through strSQL and as the result; both are empty when there is
// no row, so test before executing.
CString CProductBLL::MakeBarcodePrintSQL(CppSQLite3Query& query, CString& strSQL)
{
    strSQL.Empty();
    if (query.isNull() || query.eof()) return strSQL;
    const CString name = query.getStringField(L"ProdName"), code = query.getStringField(L"ProdCode");
    const CString unit = query.getStringField(L"UnitName"), type = query.getStringField(L"ProdTypeName");
    const CString remark = query.getStringField(L"Remark"), skuVal = query.getStringField(L"SKUVal");
    const double price = query.getFloatField(L"SalePrice");
    // One entry each for PROP_1 to PROP_8; an entry that isn't filled goes in as ''.
    CString v[8];
    CUtil::GetSKUPropValByTitle(skuVal, CUtil::GetMemoryValue(L"SKUVAL"), v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                v[7]);
    // Names and attribute values come from shop data: quoted like any text.
    strSQL.Format(L"INSERT INTO R_BARCODE(IndexNo,[ProdName],[ProdCode],[UnitName],[ProdTypeName],[Remark],[SalePrice],"
                  L"[SKUVal],PROP_1,PROP_2,PROP_3,PROP_4,PROP_5,PROP_6,PROP_7,PROP_8)VALUES(1,'%s','%s','%s','%s','%s',"
                  L"%.02lf,'%s','%s','%s','%s','%s','%s','%s','%s','%s')",
                  Q(name), Q(code), Q(unit), Q(type), Q(remark), price, Q(CUtil::GetProdSKUValSpeed(skuVal)), Q(v[0]),
                  Q(v[1]), Q(v[2]), Q(v[3]), Q(v[4]), Q(v[5]), Q(v[6]), Q(v[7]));
    return strSQL;
}
