// CProductBLL: product queries, look-ups, uniqueness checks and the
// product-list query.
#include "ProductBLL.h"

#include "JsonHelper.h"
#include "ProductBLLProdCommon.h"

#include <algorithm>

using namespace vel::prod;

namespace {

// Expressions of one list row: the item's value when there is an item row,
// else the product's.
const wchar_t kRowCode[] = L"CASE WHEN LENGTH(A.SKUID)>0 AND A.SKUID<>'0' THEN IFNULL(B.ProdItemCode,'') ELSE "
                           L"A.ProdCode END";
// These expressions need the aliases A for T_Prod and B for a left joined T_ProdItem. For a
// product without items B is all NULL, and IFNULL falls back to the product; an item whose own
// field is NULL shows the product's value too.
const wchar_t kRowSKUVal[] = L"IFNULL(B.SKUVal,'')";
const wchar_t kRowSup[] = L"IFNULL(B.ProdSup,A.ProdSup)";
const wchar_t kRowRemark[] = L"IFNULL(B.Remark,A.Remark)";
const wchar_t kRowStatus[] = L"IFNULL(B.Status,A.Status)";
const wchar_t kRowStock[] = L"IFNULL(B.CurStock,A.CurStock)";
// The one unit row in which the product's stock and prices are shown; a
// product without one is shown in its main unit.
const wchar_t kShowUnitJoin[] = L" LEFT JOIN T_MultiUnit M ON M.ID=(SELECT MIN(ID) FROM T_MultiUnit WHERE "
                                L"ProdID=A.ProdID AND IsShowStock=1)";

// The entry for all categories becomes an empty string, which the callers take as no category
// filter.
CString CategoryOrEmpty(LPCTSTR szTypeID)
{
    CString s = Trimmed(szTypeID);
    if (s == L"所有类别") s.Empty();
    return s;
}

// The category and everything below it, as a sub-select of ids.
CString CategoryTree(const CString& typeID)
{
    CString sql;
    // UNION, not UNION ALL, drops ids already found, so the recursion ends even if ParentID links
    // form a circle. If 7 lies under 5 and 9 under 7, the start 5 gives 5, 7 and 9.
    sql.Format(L"WITH RECURSIVE sub(id) AS (SELECT '%s' UNION SELECT P.ProdTypeID FROM T_ProdType P "
               L"INNER JOIN sub ON P.ParentID=sub.id) SELECT id FROM sub",
               Q(typeID));
    return sql;
}

// The searched words: the whole keyword, or with the query model "1" each of
// the first three words on its own.
std::vector<CString> KeywordWords(const CString& keyword)
{
    std::vector<CString> words;
    // "red cotton shirt xl" gives red, cotton and shirt; the fourth word is ignored. Empty parts
    // from double spaces are skipped and do not use up one of the three places.
    if (CUtil::GetMemoryValue(L"_QUERYMODEL") == L"1") {
        CStringArray parts;
        CUtil::splitString(keyword, ' ', parts);
        for (INT_PTR i = 0; i < parts.GetSize() && words.size() < 3; ++i) {
            CString w = parts[i];
            w.Trim();
            if (!w.IsEmpty()) words.push_back(w);
        }
    } else if (!keyword.IsEmpty()) {
        // The keyword stays whole, with its inner spaces. An empty one gives no words, and so no
        // condition in the functions that loop over them.
        words.push_back(keyword);
    }
    return words;
}

// Keyword groups: every word matching one of the columns.
CString KeywordGroups(const CString& keyword, std::initializer_list<const wchar_t*> columns)
{
    CString out;
    // The groups are joined by AND and the columns inside a group by OR, so two words may match in
    // different columns: "red xl" finds a row with red in the name and xl in the SKU text.
    for (const CString& w : KeywordWords(keyword)) {
        CString group;
        for (const wchar_t* c : columns) {
            CString one;
            // Q makes the word fit for a quoted SQL text, but a % or _ typed by the user still
            // works as a wildcard. WordIn has to treat such words the same way, or it would drop
            // rows that this LIKE finds.
            one.Format(L"%s(%s LIKE '%%%s%%')", group.IsEmpty() ? L"" : L" OR ", c, Q(w));
            group += one;
        }
        out += L" AND (" + group + L")";
    }
    return out;
}

// The products that can match a keyword are found in the words table
// (T_ProdWords, one row of words per product and per SKU item, with the
// product's row id): every product that the list's own conditions can find,
// and maybe some more, so the list stays exactly what it was. A word of three
// or more characters is looked up in the trigram index; a shorter one, or one
// with a LIKE wildcard, is matched with the list's own LIKE against the words.

bool HasWordsTable()
{
    // A database not brought up to date yet is searched the slow way.
    return DB().ExecForScalarInt(L"SELECT COUNT(*) FROM sqlite_master WHERE name='T_ProdWordsFTS'") > 0;
}

// A trigram index stores runs of three characters, so a shorter word has nothing to look up there.
// It would also take % and _ as plain characters, where LIKE takes them as wildcards.
bool InTrigramIndex(const CString& word) { return word.GetLength() >= 3 && word.FindOneOf(L"%_") < 0; }

// " AND <idColumn> IN(row ids of the products whose words hold the word)".
CString WordIn(const CString& word, const wchar_t* idColumn)
{
    CString out;
    if (InTrigramIndex(word)) {
        // Two layers of quoting are needed: doubled double quotes for the MATCH phrase, then Q for
        // the SQL text around it. The word 12\" pipe becomes 12\"\" pipe inside the phrase.
        CString phrase = word;
        phrase.Replace(L"\"", L"\"\"");
        // The index yields row ids of T_ProdWords, which the middle select turns into product row
        // ids. idColumn must therefore be the ID of T_Prod, not its ProdID.
        out.Format(L" AND %s IN(SELECT W.PID FROM T_ProdWords W WHERE W.ID IN(SELECT rowid FROM T_ProdWordsFTS WHERE "
                   L"T_ProdWordsFTS MATCH '\"%s\"'))",
                   idColumn, Q(phrase));
    } else {
        out.Format(L" AND %s IN(SELECT PID FROM T_ProdWords WHERE Words LIKE '%%%s%%')", idColumn, Q(word));
    }
    return out;
}

// The first page: the first nLimit products (in table order) that have a row
// meeting the conditions. With a short word the words are read in product
// order, so that a word found often stops early; otherwise the few products
// of the index are read.
CString FirstPageFilter(const CString& keyword, const CString& from, const CString& conditions, int nLimit,
                        bool bUseWords)
{
    std::vector<CString> words;
    if (bUseWords) words = KeywordWords(keyword);
    // Without the words table the list is emptied, and the plain walk over T_Prod below is used,
    // which needs only the list's own conditions.
    if (!words.empty() && !HasWordsTable()) words.clear();
    // The first short word drives the query and is left out of the others below. With no words at
    // all the search also ends at words.end(), so that case takes the first branch.
    auto shortWord = std::find_if(words.begin(), words.end(), [](const CString& w) { return !InTrigramIndex(w); });
    CString others, out;
    for (auto it = words.begin(); it != words.end(); ++it)
        if (it != shortWord) others += WordIn(*it, L"X.ID");
    if (shortWord == words.end()) {
        // EXISTS repeats the list's FROM and conditions for one product X, so only products with
        // at least one matching row use up the limit. The text fits together only because
        // conditions begins with WHERE. A limit of 50 with three matching items per product gives
        // 150 rows.
        out.Format(L" AND A.ProdID IN(SELECT X.ProdID FROM T_Prod X WHERE EXISTS(SELECT 1%s%s AND A.ID=X.ID)%s "
                   L"ORDER BY X.ID LIMIT %d)",
                   from, conditions, others, nLimit);
    } else {
        // A product can have several word rows, one for itself and one per item; GROUP BY makes it
        // count once towards the limit. INDEXED BY holds SQLite to reading in PID order, and the
        // statement fails if that index is missing.
        out.Format(L" AND A.ProdID IN(SELECT X.ProdID FROM T_ProdWords W INDEXED BY PRODWORDS_PID INNER JOIN T_Prod X "
                   L"ON X.ID=W.PID WHERE W.Words LIKE '%%%s%%' AND EXISTS(SELECT 1%s%s AND A.ID=X.ID)%s GROUP BY W.PID "
                   L"ORDER BY W.PID LIMIT %d)",
                   Q(*shortWord), from, conditions, others, nLimit);
    }
    return out;
}

} // namespace

// Both ids must match exactly; for a product without items the item id is passed empty and
// compared as ''.
CppSQLite3Query CProductBLL::GetProdItemInfo(LPCTSTR szProdID, LPCTSTR szProdItemID)
{
    CString sql;
    sql.Format(L"SELECT *  FROM V_PRODLISTEX WHERE ProdID='%s' AND ProdItemID='%s'", Q(Text(szProdID)),
               Q(Text(szProdItemID)));
    return DB().ExecQuery(sql);
}

CppSQLite3Query CProductBLL::GetProdLabelInfo(LPCTSTR szProdID, LPCTSTR szProdItemID)
{
    CString sql;
    sql.Format(L"SELECT ProdName,SKUID,SKUVal,ProdCode,SalePrice,UnitName,ProdTypeName,Remark FROM V_PRODLISTEX "
               L"WHERE ProdID='%s' AND ProdItemID='%s'",
               Q(Text(szProdID)), Q(Text(szProdItemID)));
    return DB().ExecQuery(sql);
}

// Reads the prices of the product row only; prices kept on its items are not looked at.
CppSQLite3Query CProductBLL::GetProdPrices(LPCTSTR szProdID)
{
    CString sql;
    sql.Format(L"SELECT ProdID, InPrice, SalePrice, WholeSalePrice FROM T_Prod WHERE ProdID='%s'", Q(Text(szProdID)));
    return DB().ExecQuery(sql);
}

CppSQLite3Query CProductBLL::GetProdBomList(LPCTSTR szMainProdID, LPCTSTR szMainProdItemID)
{
    CString sql;
    // The left join keeps a component whose product is not found in the view; its name, code and
    // stock are then NULL, while SKUVal is turned into ''. The rows come in the order of their
    // ids.
    sql.Format(L"SELECT A.ID,A.RelProdID AS ProdID,A.RelProdItemID AS ProdItemID,A.NumCount,B.ProdName,B.ProdCode,"
               L"B.ProdTypeName,B.CurStock,B.UnitName,IFNULL(B.SKUVal,'') AS SKUVal,B.TypeFlag FROM T_ProdBOM A "
               L"LEFT JOIN V_PRODLISTEX B ON A.RelProdID=B.ProdID AND A.RelProdItemID=B.ProdItemID "
               L"WHERE A.MainProdID='%s' AND A.MainProdItemID='%s' ORDER BY A.ID",
               Q(Text(szMainProdID)), Q(Text(szMainProdItemID)));
    return DB().ExecQuery(sql);
}

CppSQLite3Query CProductBLL::GetProdItemList(LPCTSTR szProdID, int bNonZeroStock)
{
    const CString prod = Q(Text(szProdID));
    // Only a stock of exactly 0 is left out: of items with 5, 0 and -2 the first and the last
    // stay.
    const CString stock = bNonZeroStock ? L" AND A.CurStock<>0" : L"";
    CString sql;
    // Any setting other than "0" sorts by SKUVal2 of T_ProdSKU instead of SKUVal. The inner join
    // needed for that also leaves out items without a row in T_ProdSKU.
    if (DB().GetSysSetting(L"PRODDATELIMIT", L"0") != L"0")
        sql.Format(L"SELECT A.*,C.SKUVal AS SKUItemName FROM T_ProdItem A INNER JOIN T_SKU C ON A.SKUID=C.SKUID AND "
                   L"C.Type=1 INNER JOIN T_ProdSKU D ON A.ProdItemID=D.ProdItemID WHERE A.ProdID='%s' AND "
                   L"A.Status='1'%s ORDER BY D.SKUVal2 ASC",
                   prod, stock);
    else
        sql.Format(L"SELECT A.*,C.SKUVal AS SKUItemName FROM T_ProdItem A INNER JOIN T_SKU C ON A.SKUID=C.SKUID AND "
                   L"C.Type=1 WHERE A.ProdID='%s' AND A.Status='1'%s ORDER BY A.SKUVal",
                   prod, stock);
    return DB().ExecQuery(sql);
}

CppSQLite3Query CProductBLL::SearchProdList(LPCTSTR szTypeID, LPCTSTR szKeyword, LPCTSTR szExtra, int bWithService,
                                            LPCTSTR szColumns)
{
    const CString type = CategoryOrEmpty(szTypeID);
    // The column list goes into the statement unquoted, as szExtra does below, so it has to come
    // from the program and not from user input.
    const CString columns = szColumns && *szColumns ? CString(szColumns) : CString(L"*");
    CString sql = L"SELECT " + columns + L" FROM V_PRODLISTEX WHERE Status='1'";
    // Tests one bit and ignores the others: a TypeFlag of 20 (16+4) is left out, one of 4 stays.
    if (!bWithService) sql += L" AND (TypeFlag&16)=0";
    if (!type.IsEmpty()) sql += L" AND TypeID IN(" + CategoryTree(type) + L")";
    // The keyword is matched as a whole here; the query model that splits it into words has no
    // effect on this search.
    const CString keyword = Q(Text(szKeyword));
    if (!keyword.IsEmpty()) {
        CString part;
        part.Format(L" AND (ProdName LIKE '%%%s%%' OR ProdCode LIKE '%%%s%%' OR SearchCode LIKE '%%%s%%' OR SKUVal "
                    L"LIKE '%%%s%%' OR Remark LIKE '%%%s%%')",
                    keyword, keyword, keyword, keyword, keyword);
        sql += part;
    }
    // The caller's own condition, written by the program ("AND ...").
    sql += L" " + Text(szExtra) + L" ORDER BY ProdName,SKUVal";
    return DB().ExecQuery(sql);
}

// Builds the statement in layers: FROM and conditions first, then the columns, then an outer
// select that adds the category and unit names. It ends without ORDER BY, so the caller can append
// its own, as QueryProdList does.
CString CProductBLL::MakeProdListSQL(LPCTSTR szKeyword, LPCTSTR szTypeID, int bItemLevel, int bNonZeroStock,
                                     int nLimit, int bUseWords)
{
    const CString type = CategoryOrEmpty(szTypeID);
    const CString keyword = Text(szKeyword);
    CString from, conditions;
    if (bItemLevel) {
        // The left join gives one row per item, and a single row with B all NULL for a product
        // without items.
        from = L" FROM T_Prod A LEFT JOIN T_ProdItem B ON A.ProdID=B.ProdID";
        conditions.Format(L" WHERE %s='1'", kRowStatus);
    } else {
        from = L" FROM T_Prod A";
        conditions = L" WHERE A.Status='1'";
    }
    if (!type.IsEmpty()) conditions += L" AND A.TypeID IN(" + CategoryTree(type) + L") ";
    // Negative stock counts as stock too, and a NULL stock meets neither comparison. At item level
    // the item's stock is tested, or the product's when there is no item.
    if (bNonZeroStock) {
        const CString stock = bItemLevel ? CString(kRowStock) : CString(L"A.CurStock");
        conditions += L" AND ((" + stock + L" > 0) OR (" + stock + L" < 0)) ";
    }
    // The searched columns follow the shown rows: at item level the code, SKU text, supplier and
    // remark are those of the row, so a keyword can pick out single items of a product.
    if (bItemLevel)
        conditions += KeywordGroups(keyword, {L"A.ProdName", kRowCode, L"A.SearchCode", kRowSKUVal, kRowSup, kRowRemark});
    else
        conditions += KeywordGroups(keyword, {L"A.ProdName", L"A.ProdCode", L"A.SearchCode", L"A.ProdSup", L"A.Remark"});
    // The first-page filter copies the conditions into its own sub-select, so it must come after
    // all the others are added. A condition appended later would cut rows from the page without
    // drawing in further products. A limit of 0 or less means the whole list.
    if (nLimit > 0) {
        // The limit counts products (in table order), each with all its rows.
        // Walking the products in table order lets the first page stop early.
        conditions += FirstPageFilter(keyword, from, conditions, nLimit, bUseWords != 0);
    } else if (bUseWords && HasWordsTable()) {
        // This only narrows the products to be checked; the LIKE groups added above still decide
        // which rows appear.
        for (const CString& w : KeywordWords(keyword)) conditions += WordIn(w, L"A.ID");
    }

    CString columns;
    // Prices are multiplied by the rate of the shown unit and stock limits are divided by it: with
    // a rate of 12, a price of 2 becomes 24 and a low stock of 24 becomes 2. Without a unit row
    // the rate is 1. The %s places are filled strictly in order, so a new one needs its argument
    // at the same position.
    if (bItemLevel)
        columns.Format(
            L"SELECT A.ProdID AS ProdID,IFNULL(B.ProdItemID,'') AS ProdItemID,%s AS ProdCode,%s AS WProdCode,"
            L"A.ProdName AS ProdName,IFNULL(B.ProdItemID,A.ProdID) AS Img,A.TypeFlag AS TypeFlag,"
            L"A.SearchCode||IFNULL(B.SearchCode,'') AS TSearchCode,"
            L"IFNULL(B.SalePrice,A.SalePrice)*IFNULL(M.ExRate,1) AS SalePrice,"
            L"IFNULL(B.WholeSalePrice,A.WholeSalePrice)*IFNULL(M.ExRate,1) AS WholeSalePrice,"
            L"IFNULL(B.InPrice,A.InPrice)*IFNULL(M.ExRate,1) AS InPrice,"
            L"IFNULL(B.CostPrice,A.CostPrice)*IFNULL(M.ExRate,1) AS CostPrice,"
            L"IFNULL(B.LowSalePrice,A.LowSalePrice) AS LowSalePrice,%s AS CurStock,%s AS CurStockHideZero,"
            L"IFNULL(M.ExRate,1) AS ExRate,IFNULL(B.HightStock,A.HightStock)/IFNULL(M.ExRate,1) AS HightStock,"
            L"IFNULL(B.LowStock,A.LowStock)/IFNULL(M.ExRate,1) AS LowStock,%s AS SKUVal,%s AS WSKUVal,A.SKUID AS SKUID,"
            L"IFNULL(C.SKUVal,'') AS SKUValName,%s AS Remark,%s AS WRemark,IFNULL(B.CheckStock,A.CheckStock) AS "
            L"CheckStock,%s AS Status,%s AS WStatus,%s AS WProdSup,A.TypeID AS TypeID,IFNULL(M.MuUnitID,A.UnitID) AS "
            L"MUnitID,A.UnitID AS UnitID",
            kRowCode, kRowCode, kRowStock, kRowStock, kRowSKUVal, kRowSKUVal, kRowRemark, kRowRemark, kRowStatus,
            kRowStatus, kRowSup);
    else
        columns = L"SELECT A.ProdID AS ProdID,'' AS ProdItemID,A.ProdCode AS ProdCode,A.ProdName AS ProdName,"
                  L"A.SearchCode AS TSearchCode,A.TypeID AS TypeID,A.TypeFlag AS TypeFlag,A.UnitID AS UnitID,"
                  L"A.SKUID AS SKUID,A.SalePrice*IFNULL(M.ExRate,1) AS SalePrice,"
                  L"A.WholeSalePrice*IFNULL(M.ExRate,1) AS WholeSalePrice,A.InPrice*IFNULL(M.ExRate,1) AS InPrice,"
                  L"A.CostPrice*IFNULL(M.ExRate,1) AS CostPrice,'' AS SKUVal,A.InitStock AS InitStock,"
                  L"A.HightStock/IFNULL(M.ExRate,1) AS HightStock,A.LowStock/IFNULL(M.ExRate,1) AS LowStock,"
                  L"A.CurStock AS CurStock,A.Remark AS Remark,A.CheckStock AS CheckStock,A.Status AS Status,"
                  L"A.ProdID AS Img,IFNULL(M.MuUnitID,A.UnitID) AS MUnitID,IFNULL(M.ExRate,1) AS ExRate,"
                  L"A.ProdSup AS ProdSup";
    // These joins are not part of from, which FirstPageFilter copies with the conditions. A
    // condition may therefore use only the aliases A and B; one on M or C would break the
    // first-page query.
    const CString joins =
        bItemLevel ? CString(L" LEFT JOIN T_SKU C ON A.SKUID=C.SKUID AND C.Type=1") + kShowUnitJoin : CString(kShowUnitJoin);
    // The outer joins look up names through the aliases TypeID, UnitID and MUnitID, which both
    // column lists must provide. As left joins they keep a row whose category or unit is unknown
    // and show '' for its name.
    return L"SELECT F.*,IFNULL(T.ProdTypeName,'') AS ProdTypeName,IFNULL(U.UnitName,'') AS UnitName,"
           L"IFNULL(MU.UnitName,'') AS MUnitName FROM (" +
           columns + from + joins + conditions +
           L") F LEFT JOIN T_ProdType T ON F.TypeID=T.ProdTypeID LEFT JOIN T_Unit U ON F.UnitID=U.UnitID "
           L"LEFT JOIN T_Unit MU ON F.MUnitID=MU.UnitID";
}

// Sorting comes after the limit: the first nLimit products are taken in table order and then
// sorted among themselves. Both column lists have to supply TSearchCode and SKUVal for this ORDER
// BY.
CppSQLite3Query CProductBLL::QueryProdList(LPCTSTR szKeyword, LPCTSTR szTypeID, int bItemLevel, int bNonZeroStock,
                                           int nLimit)
{
    return DB().ExecQuery(MakeProdListSQL(szKeyword, szTypeID, bItemLevel, bNonZeroStock, nLimit) +
                          L" ORDER BY TSearchCode,SKUVal");
}

CppSQLite3Query CProductBLL::GetProdExportList(LPCTSTR szKeyword, LPCTSTR szTypeID, int bSimpleOnly)
{
    const CString type = CategoryOrEmpty(szTypeID);
    CString sql;
    // With bSimpleOnly the placeholder becomes an empty text, so the column is there in both cases
    // and the column order for the export does not move.
    sql.Format(L"SELECT ProdCode,ProdName,%s AS SKUVal,ProdTypeName,UnitName,SalePrice,WholeSalePrice,InPrice,"
               L"'' AS ProfitRate,CostPrice,CurStock,HightStock,LowStock,Remark,ProdSup,TypeFlag FROM V_PRODLISTEX "
               L"WHERE Status='1' AND (TypeFlag&16)=0",
               bSimpleOnly ? L"''" : L"SKUVal");
    if (bSimpleOnly) sql += L" AND SKUID=''";
    if (!type.IsEmpty()) sql += L" AND TypeID IN(" + CategoryTree(type) + L")";
    // A category and a keyword work together. The keyword follows the query model, but is looked
    // for in these four columns only, not in SKUVal or the supplier.
    sql += KeywordGroups(Text(szKeyword), {L"ProdName", L"ProdCode", L"SearchCode", L"Remark"});
    sql += L" ORDER BY ProdName ,SKUVal";
    return DB().ExecQuery(sql);
}

CppSQLite3Query CProductBLL::GetScaleProdList()
{
    CString sql;
    // Bit 4 is tested on the product's TypeFlag alone, while the returned flag joins the bits of
    // product and item: 4 and 64 give 68. An item's picture is used only when it is not empty,
    // otherwise the product's.
    sql.Format(L"SELECT A.ProdID AS ProdID,IFNULL(B.ProdItemID,'') AS ProdItemID,%s AS ProdCode,A.ProdName AS "
               L"ProdName,CASE WHEN IFNULL(B.Img,'')<>'' THEN B.Img ELSE A.Img END AS Img,"
               L"(A.TypeFlag|IFNULL(B.TypeFlag,0)) AS TypeFlag,A.SearchCode||IFNULL(B.SearchCode,'') AS SearchCode,"
               L"IFNULL(B.SalePrice,A.SalePrice) AS SalePrice,IFNULL(B.WholeSalePrice,A.WholeSalePrice) AS "
               L"WholeSalePrice,IFNULL(B.InPrice,A.InPrice) AS InPrice,IFNULL(B.CostPrice,A.CostPrice) AS CostPrice,"
               L"IFNULL(B.LowSalePrice,A.LowSalePrice) AS LowSalePrice,%s AS CurStock,IFNULL(B.HightStock,"
               L"A.HightStock) AS HightStock,IFNULL(B.LowStock,A.LowStock) AS LowStock,%s AS SKUVal,A.SKUID AS SKUID,"
               L"IFNULL(C.SKUVal,'') AS SKUValName,%s AS ProdSup,%s AS Remark,IFNULL(B.CheckStock,A.CheckStock) AS "
               L"CheckStock,%s AS Status,A.TypeID AS TypeID,A.UnitID AS UnitID FROM T_Prod A "
               L"LEFT JOIN T_ProdItem B ON A.ProdID=B.ProdID LEFT JOIN T_SKU C ON A.SKUID=C.SKUID AND C.Type=1 "
               L"WHERE %s='1' AND (A.TypeFlag&4)<>0 ORDER BY ProdCode",
               kRowCode, kRowStock, kRowSKUVal, kRowSup, kRowRemark, kRowStatus, kRowStatus);
    return DB().ExecQuery(sql);
}

Json::Value CProductBLL::GetProdRowJson(LPCTSTR szProdID)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_Prod WHERE ProdID='%s'", Q(Text(szProdID)));
    return CJsonHelper::Query2JsonVal(DB().ExecQuery(sql));
}

// Returns the neighbour of a product in the order of search code and id. With an empty id, next
// starts at the beginning of that order and previous gives an empty string.
CString CProductBLL::GetAdjacentProdID(LPCTSTR szProdID, int bNext)
{
    const CString prod = Text(szProdID);
    if (prod.IsEmpty())
        return bNext ? DB().ExecForScalarStr(L"SELECT ProdID FROM T_Prod ORDER BY SearchCode ASC,ProdID ASC LIMIT 1;")
                     : CString();
    CString sql;
    sql.Format(L"SELECT SearchCode FROM T_Prod WHERE ProdID='%s'", Q(prod));
    const CString search = DB().ExecForScalarStr(sql);
    // The walk is over (search code, product id): products sharing a search
    // code are each visited once, in both directions.
    if (bNext)
        sql.Format(L"SELECT ProdID FROM T_Prod WHERE (SearchCode,ProdID)>('%s','%s') AND Status='1' ORDER BY "
                   L"SearchCode ASC,ProdID ASC LIMIT 1",
                   Q(search), Q(prod));
    else
        sql.Format(L"SELECT ProdID FROM T_Prod WHERE (SearchCode,ProdID)<('%s','%s') AND Status='1' ORDER BY "
                   L"SearchCode DESC,ProdID DESC LIMIT 1",
                   Q(search), Q(prod));
    // The direction shows in both the comparison and the sort: going back needs DESC, or LIMIT 1
    // would give the very first product instead of the nearest. With A/1, A/2 and B/3, next from
    // A/1 is A/2 and then B/3.
    return DB().ExecForScalarStr(sql);
}

// The row with Type=1 holds the titles in one text parted by |, so "Colour|Size" gives two
// entries. The array is cleared first, and stays empty when there are no titles.
void CProductBLL::GetSKUTitles(LPCTSTR szSKUID, CStringArray& arrTitles)
{
    arrTitles.RemoveAll();
    CString sql;
    sql.Format(L"SELECT SKUVal FROM T_SKU WHERE SKUID='%s' AND Type=1", Q(Text(szSKUID)));
    const CString titles = DB().ExecForScalarStr(sql);
    if (!titles.IsEmpty()) CUtil::splitString(titles, '|', arrTitles);
}

// A code is taken if another product has it, or another item of the same product when an item id
// is given. With an empty item id, rows of the product itself do not count. An empty code is never
// reported as taken.
BOOL CProductBLL::ExistsProdCode(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szCode)
{
    const CString code = Text(szCode), prod = Text(szProdID), item = Text(szProdItemID);
    if (code.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"SELECT ProdID,ProdItemID FROM V_PRODLISTEX WHERE ProdCode='%s'", Q(code));
    CppSQLite3Query q = DB().ExecQuery(sql);
    BOOL found = FALSE;
    for (; !q.eof() && !found; q.nextRow()) {
        // The fields are read by position, so their order in the SELECT above must stay.
        const CString rowProd = q.getStringField(0), rowItem = q.getStringField(1);
        if (rowProd != prod || (!item.IsEmpty() && rowItem != item)) found = TRUE;
    }
    q.finalize();
    return found;
}

BOOL CProductBLL::ExistsProdName(LPCTSTR szName, LPCTSTR szCode, LPCTSTR szProdID)
{
    const CString code = Text(szCode), prod = Trimmed(szProdID);
    CString sql;
    // An empty code is left out of the query, since it would otherwise match any product stored
    // with an empty code.
    if (!code.IsEmpty())
        sql.Format(L"SELECT ProdID FROM T_Prod WHERE ProdName='%s' OR ProdCode='%s' ;", Q(Text(szName)), Q(code));
    else
        sql.Format(L"SELECT ProdID FROM T_Prod WHERE ProdName='%s'  ;", Q(Text(szName)));
    for (CString id : Column(sql)) {
        id.Trim();
        // Both ids are trimmed before they are compared, so stray blanks do not make a product
        // clash with itself. For a new product with an empty id, a hit on any stored product
        // counts.
        if (id != prod) return TRUE;
    }
    return FALSE;
}

// The item itself is excluded by its id, so saving it unchanged reports no clash. Status is not
// tested, so inactive items of the product hold on to their SKU text.
BOOL CProductBLL::ExistsSKUVal(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szSKUVal)
{
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_ProdItem WHERE ProdID='%s' AND SKUVal='%s' AND ProdItemID<>'%s'",
               Q(Text(szProdID)), Q(Text(szSKUVal)), Q(Text(szProdItemID)));
    return DB().ExecForScalarInt(sql) > 0;
}

// Counts active rows, so an id that does not exist is reported as deleted just like one whose
// Status is not '1'.
BOOL CProductBLL::IsProdDeleted(LPCTSTR szProdID)
{
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_Prod WHERE ProdID='%s' AND Status='1'", Q(Text(szProdID)));
    return DB().ExecForScalarInt(sql) < 1;
}

// The item id is enough here without the product; an unknown id again counts as deleted.
BOOL CProductBLL::IsProdItemDeleted(LPCTSTR szProdItemID)
{
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_ProdItem WHERE ProdItemID='%s' AND Status='1'", Q(Text(szProdItemID)));
    return DB().ExecForScalarInt(sql) < 1;
}

// Both tables are cleared because SetProdCurStock keeps marks in both: a product mark left behind
// would claim that its items are all counted. An update that changes no row still gives TRUE.
BOOL CProductBLL::ClearCheckStock()
{
    DB().ExecDML(L"UPDATE T_Prod SET CheckStock='' ;");
    return DB().ExecDML(L"UPDATE T_ProdItem SET CheckStock='' ;") >= 0;
}

BOOL CProductBLL::DeleteProdBom(LPCTSTR szProdID, LPCTSTR szProdItemID)
{
    const CString prod = Q(Text(szProdID)), item = Q(Text(szProdItemID));
    CString sql;
    sql.Format(L"DELETE FROM T_ProdBOM WHERE MainProdID='%s' AND MainProdItemID='%s'", prod, item);
    const bool deleted = DB().ExecDML(sql) >= 0;
    // The flag lives where the parts list belongs: on the item when an item id is given, otherwise
    // on the product.
    if (!item.IsEmpty()) {
        sql.Format(L"SELECT TypeFlag FROM T_ProdItem WHERE ProdItemID='%s'", item);
        // Clears two bits and keeps the rest: 0xC4 becomes 0x04. The flag is read first so that
        // the other bits are written back as they were.
        const int flag = DB().ExecForScalarInt(sql) & ~(0x40 | 0x80);
        sql.Format(L"UPDATE T_ProdItem SET TypeFlag=%d WHERE ProdItemID='%s'", flag, item);
    } else {
        sql.Format(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='%s'", prod);
        const int flag = DB().ExecForScalarInt(sql) & ~(0x40 | 0x80);
        sql.Format(L"UPDATE T_Prod SET TypeFlag=%d WHERE ProdID='%s'", flag, prod);
    }
    // The flag update runs only if the delete reported no error, so after a failed delete the bits
    // stay as they were. Deleting an empty parts list returns 0 rows and still counts as success.
    return deleted && DB().ExecDML(sql) >= 0;
}
