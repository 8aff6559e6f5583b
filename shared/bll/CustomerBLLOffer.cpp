// Quotations read for their editor, their list and the page sent to the
// customer. Every text from a person reaches the statements as a bound value.
#include "CustomerBLL.h"

#include "CustomerBLLPage.h"
#include "DBAdapter.h"
#include "Util.h"

#include <cwchar>

namespace {

// Null and text without a leading number give 0.
int OfferQueryID(LPCTSTR szID) { return szID ? static_cast<int>(std::wcstol(szID, nullptr, 10)) : 0; }
// Turns null into empty text, the form in which the list queries recognise a filter that is not
// set.
CString OfferText(LPCTSTR s) { return s ? CString(s) : CString(); }

// "contains" for LIKE: the person's % and _ stay plain characters.
CString OfferLike(const CString& text)
{
    // The text 50%_a becomes %50\%\_a%. The backslash is escaped as well, and each LIKE that takes
    // the result needs ESCAPE '\' for this to work.
    CString out = L"%";
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (c == L'%' || c == L'_' || c == L'\\') out += L'\\';
        out += c;
    }
    return out + L"%";
}

// Dates in the list range: a stored date with a time still counts for its day.
CString OfferDay(LPCTSTR s) { return OfferText(s).Left(10); }
// Dates are compared as text, and ~ sorts after the space and the digits of a time, so a bill
// stored at 18:30 on the last day still falls below the limit. An empty end date leaves just ~,
// which sorts after dates that begin with a digit, and an empty start date sorts before them, so
// either end can be left open.
CString OfferDayEnd(LPCTSTR s) { return OfferDay(s) + L"~"; }

// A failed statement comes back as a query without columns instead of an exception. Callers have
// to test numFields() before eof(), because eof() throws on a query that holds no statement.
CppSQLite3Query OfferQuery(const CString& sql, std::initializer_list<CppSQLite3Value> values)
{
    try {
        return CDBAdapter::GetInstance()->QueryBound(sql, values);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

// One table row of the quotation page. MakeQuoteHtml fills the marked names by exact text, so a
// name changed here must change there too. The unit's name stands twice and both places are filled
// by one Replace.
const wchar_t kOfferRow[] =
    L"\t\t\t\t\t\t\t\t <tr>\n"
    L"\t\t\t\t\t\t\t\t <td align=\"left\">【nRow】</td>\n"
    L"\t\t\t\t\t\t\t\t <td align=\"left\">【strSaleContent】<br/>【strSKUVal】</td>\n"
    L"\t\t\t\t\t\t\t\t <td align=\"left\">【strSaleShowCount】【strUnitName】<br/>【strSaleDiscountPrice】元/【strUnitName】</td>\n"
    L"\t\t\t\t\t\t\t\t <td align=\"right\">【strAmount】</td>\n"
    L"\t\t\t\t\t\t\t\t <td align=\"left\">【strRemark】</td>\n"
    L"\t\t\t\t\t\t\t\t </tr>\n";

} // namespace

// One result row per quotation line, with the header's columns repeated on each. The inner joins
// leave out a line whose product, SKU item or customer no longer exists. A null ProdItemID is
// matched as empty text, since null would equal nothing in the join. The line's remark is named
// ItemRemark because b.* already brings the header's Remark. The customer's debt is opening plus
// current: 200 and 300 show as 500.
CppSQLite3Query CCustomerBLL::GetSaleOfferDetailQ(LPCTSTR szSaleID)
{
    const CString sql =
        L"SELECT b.*,a.ProdID AS ProdID,a.ProdName AS ProdName,a.ProdSearchCode AS ProdSearchCode,"
        L"a.ProdProperty AS ProdProperty,p.ProdCode AS ProdCode,IFNULL(u.UnitName,'') AS UnitName,"
        L"IFNULL(su.UnitName,'') AS ShowUnitName,a.Coefficient AS Coefficient,a.ProdCount AS ProdCount,"
        L"a.ProdShowCount AS ProdShowCount,a.ProdPrice AS ProdPrice,a.ProdShowPrice AS ProdShowPrice,"
        L"IFNULL(f.VipCard,'') AS VipCard,IFNULL(f.InitScore,0)+IFNULL(f.CurScore,0) AS CurScore,"
        L"IFNULL(f.Tel,'') AS CompanyTel,IFNULL(f.QQ,'') AS CompanyQQ,IFNULL(f.Addr,'') AS CompanyAddr,"
        L"IFNULL(f.InitAmount,0)+IFNULL(f.CurAmount,0) AS CompanyOweAmount,"
        L"IFNULL(f.BalanceAmount,0) AS CompanyBalAmount,a.ProdAmount AS ProdAmount,a.Remark AS ItemRemark,"
        L"IFNULL(a.ProdItemID,'') AS ProdItemID,a.ProdPicture AS ProdPicture "
        L"FROM T_SaleOfferItem a INNER JOIN T_SaleOfferMain b ON a.SaleID=b.SaleID "
        L"INNER JOIN V_PRODLISTEX p ON p.ProdID=a.ProdID AND p.ProdItemID=IFNULL(a.ProdItemID,'') "
        L"INNER JOIN T_Customer f ON f.CustCode=b.CompanyCode "
        L"LEFT JOIN T_Unit u ON u.UnitID=a.ProdUnitCode LEFT JOIN T_Unit su ON su.UnitID=a.ProdShowUnitCode "
        L"WHERE a.SaleID=? AND a.IsSystem=0 ORDER BY a.ID";
    return OfferQuery(sql, {OfferQueryID(szSaleID)});
}

// Numbered parameters: each text is bound once however often it is used.
CppSQLite3Query CCustomerBLL::GetSaleOfferListQ(LPCTSTR szStartDate, LPCTSTR szEndDate, LPCTSTR szCust,
                                                LPCTSTR szSearch)
{
    // Each filter is bound twice, plain and as a LIKE pattern. The plain one switches the filter
    // off when empty; the pattern of an empty text, %%, would still drop rows whose columns are
    // null.
    const CString cust = OfferText(szCust), search = OfferText(szSearch);
    // A search hit in the lines is tested with EXISTS, so a quotation with several matching lines
    // is still listed once. The left join keeps quotations whose customer is gone, with empty type
    // and telephone.
    const CString sql =
        L"SELECT b.*,IFNULL(c.VipTypeName,'') AS CustTypeName,IFNULL(c.Tel,'') AS Tel "
        L"FROM T_SaleOfferMain b LEFT JOIN T_Customer c ON c.CustCode=b.CompanyCode AND c.CustType=1 "
        L"WHERE b.IsSystem=0 AND b.BillDate>=?1 AND b.BillDate<=?2 "
        L"AND (?3='' OR b.BillCode LIKE ?4 ESCAPE '\\' OR b.ClientBillCode LIKE ?4 ESCAPE '\\' "
        L"OR b.Remark LIKE ?4 ESCAPE '\\' OR EXISTS(SELECT 1 FROM T_SaleOfferItem i WHERE i.BillCode=b.BillCode "
        L"AND (i.ProdSearchCode LIKE ?4 ESCAPE '\\' OR i.Remark LIKE ?4 ESCAPE '\\'))) "
        L"AND (?5='' OR b.CompanyName LIKE ?6 ESCAPE '\\' OR b.CompanyCode LIKE ?6 ESCAPE '\\') "
        L"ORDER BY b.BillDate DESC,b.BillCode DESC";
    // The values follow the numbers in the statement: ?1 and ?2 the days, ?3 and ?4 the search, ?5
    // and ?6 the customer.
    return OfferQuery(sql, {OfferDay(szStartDate), OfferDayEnd(szEndDate), search, OfferLike(search), cust,
                            OfferLike(cust)});
}

// The product of a line read from its tables rather than the product view:
// a line whose product (or SKU item) is gone is left out as with the view,
// without the view's other joins for every one of many lines.
CppSQLite3Query CCustomerBLL::GetSaleOfferItemListQ(LPCTSTR szStartDate, LPCTSTR szEndDate, LPCTSTR szCust,
                                                    LPCTSTR szSearch)
{
    const CString cust = OfferText(szCust), search = OfferText(szSearch);
    // CROSS JOIN makes SQLite read the quotations first and then their lines. INDEXED BY is
    // binding: if one of the named indexes is missing, the statement does not prepare, and
    // OfferQuery hands back a query without columns, so dropping or renaming an index would empty
    // this list. The condition on pi.ProdItemID drops lines whose SKU item is gone but keeps those
    // that never had one.
    const CString sql =
        L"SELECT b.SaleID AS SaleID,b.DiscountAmount AS DiscountAmount,b.BillCode AS BillCode,"
        L"b.ClientBillCode AS ClientBillCode,b.BillDate AS BillDate,b.IsSystem AS IsSystem,"
        L"b.CompanyCode AS CompanyCode,b.CompanyName AS CompanyName,b.SendAddr AS SendAddr,b.Remark AS Remark,"
        L"b.UserName AS UserName,IFNULL(c.Tel,'') AS Tel,IFNULL(c.VipTypeName,'') AS CustTypeName,"
        L"a.ProdName AS ProdName,a.ProdSearchCode AS ProdSearchCode,"
        L"CASE WHEN LENGTH(pr.SKUID)>0 AND pr.SKUID<>'0' THEN IFNULL(pi.ProdItemCode,'') ELSE pr.ProdCode END "
        L"AS ProdCode,IFNULL(pi.SKUVal,'') AS SKUVal,IFNULL(u.UnitName,'') AS UnitName,"
        L"IFNULL(su.UnitName,'') AS ShowUnitName,IFNULL(t.ProdTypeName,'') AS ProdTypeName,"
        L"a.Coefficient AS Coefficient,a.ProdCount AS ItemCount,a.ProdShowCount AS ItemShowCount,"
        L"a.ProdPrice AS ItemPrice,a.ProdShowPrice AS ItemShowPrice,a.ProdAmount AS ItemAmount,"
        L"a.Remark AS ItemRemark,IFNULL(a.ProdItemID,'') AS ProdItemID,a.ProdID AS ProdID,"
        L"a.ProdPicture AS ProdPicture "
        // The customer looked up once per quotation, not once per line.
        L"FROM T_SaleOfferMain b LEFT JOIN T_Customer c ON c.CustCode=b.CompanyCode AND c.CustType=1 "
        L"CROSS JOIN T_SaleOfferItem a ON a.SaleID=b.SaleID "
        // The product columns from the list indexes alone: without the
        // shop's statistics the unique indexes were taken, and each line
        // read its product's row too.
        L"INNER JOIN T_Prod pr INDEXED BY PROD_LISTINDEX ON pr.ProdID=a.ProdID "
        L"LEFT JOIN T_ProdItem pi INDEXED BY PRODITEM_LISTINDEX ON pi.ProdID=a.ProdID AND pi.ProdItemID=a.ProdItemID "
        L"LEFT JOIN T_Unit u ON u.UnitID=pr.UnitID LEFT JOIN T_ProdType t ON t.ProdTypeID=pr.TypeID "
        L"LEFT JOIN T_Unit su ON su.UnitID=a.ProdShowUnitCode "
        L"WHERE b.IsSystem=0 AND b.BillDate>=?1 AND b.BillDate<=?2 "
        L"AND (IFNULL(a.ProdItemID,'')='' OR pi.ProdItemID IS NOT NULL) "
        L"AND (?3='' OR b.CompanyName LIKE ?4 ESCAPE '\\' OR b.CompanyCode LIKE ?4 ESCAPE '\\') "
        L"AND (?5='' OR ProdCode LIKE ?6 ESCAPE '\\' OR a.ProdName LIKE ?6 ESCAPE '\\' "
        L"OR pi.SKUVal LIKE ?6 ESCAPE '\\' OR b.BillCode LIKE ?6 ESCAPE '\\' OR b.ClientBillCode LIKE ?6 ESCAPE '\\' "
        L"OR b.Remark LIKE ?6 ESCAPE '\\' OR a.Remark LIKE ?6 ESCAPE '\\' OR b.UserName=?5) "
        L"ORDER BY b.BillDate DESC,b.BillCode DESC,a.ID";
    // Customer and search stand the other way round than in GetSaleOfferListQ: ?3 and ?4 are the
    // customer, ?5 and ?6 the search. The plain search text in ?5 is also compared with the user
    // name, which has to match in full.
    return OfferQuery(sql, {OfferDay(szStartDate), OfferDayEnd(szEndDate), cust, OfferLike(cust), search,
                            OfferLike(search)});
}

// Fills the quotation template with the shop, the customer and the lines, writes the page and
// returns its path. Empty text is returned for a missing name or ID, an empty template, a failed
// write or a database exception, so the caller need check only that. The path depends on the
// customer's name alone, so two quotations of one customer share it.
CString CCustomerBLL::MakeQuoteHtml(LPCTSTR szCustName, LPCTSTR szSaleID)
{
    using vel::cust::HtmlEscape;
    const CString name = OfferText(szCustName), id = OfferText(szSaleID);
    if (name.IsEmpty() || id.IsEmpty() || id == L"0") return CString();
    // The page stays in its folder whatever the customer is called.
    const CString fileName = vel::cust::FileNamePart(name);
    if (fileName.IsEmpty()) return CString();
    try {
        CString company, addr, tel;
        {
            CppSQLite3Query c = QueryCurrentCloudUser();
            // Without a current cloud user the three shop fields stay empty and the page is still
            // made.
            if (c.numFields() > 0 && !c.eof()) {
                company = c.getStringField(L"CompanyName", L"");
                addr = c.getStringField(L"Address", L"");
                tel = c.getStringField(L"Tel", L"");
            }
        }
        const CString ver = CUtil::GetMemoryValue(L"_VELSOFTVER");
        // The STD version gives no prefix; others give their name with an underscore, so ZHY
        // becomes ZHY_.
        const CString prodType = ver == L"STD" ? CString() : ver + L"_";
        CString rows, number;
        double total = 0;
        int position = 0;
        CppSQLite3Query q = GetSaleOfferDetailQ(id);
        if (q.numFields() > 0)
            for (; !q.eof(); q.nextRow()) {
                // Number and total are taken before the name is checked. A line without a product
                // name is not printed but still counts: with the second of three unnamed, the page
                // shows rows 1 and 3, and the total covers all three.
                ++position;
                total += q.getFloatField(L"ProdAmount", 0);
                const CString prodName = q.getStringField(L"ProdName", L"");
                if (prodName.IsEmpty()) continue;
                const CString unit = HtmlEscape(q.getStringField(L"ShowUnitName", L""));
                CString row = kOfferRow;
                number.Format(L"%d", position);
                row.Replace(L"【nRow】", number);
                row.Replace(L"【strSaleContent】", HtmlEscape(prodName));
                row.Replace(L"【strSKUVal】", HtmlEscape(q.getStringField(L"ProdProperty", L"")));
                // The count uses the shop's own number of decimals for counts and the price below
                // the one for prices, while amounts are shown with two.
                row.Replace(L"【strSaleShowCount】",
                            CUtil::GetFormatString(q.getFloatField(L"ProdShowCount", 0), CUtil::GetCountDecimalDot()));
                row.Replace(L"【strUnitName】", unit);
                row.Replace(L"【strSaleDiscountPrice】",
                            CUtil::GetFormatString(q.getFloatField(L"ProdShowPrice", 0), CUtil::GetPriceDecimalDot()));
                row.Replace(L"【strAmount】", CUtil::GetFormatString(q.getFloatField(L"ProdAmount", 0), 2));
                row.Replace(L"【strRemark】", HtmlEscape(q.getStringField(L"ItemRemark", L"")));
                rows += row;
            }
        const CString folder = CUtil::GetCurrentPath() + L"\\ImportTemplate\\bill\\";
        CString page = CUtil::ReadDataFromUFT8File(folder + L"tmpl_quote.html");
        // An empty read ends here, before anything is written, so no blank page is left for the
        // customer.
        if (page.IsEmpty()) return CString();
        page.Replace(L"【strTime】", CUtil::GetMiliSecondTime());
        page.Replace(L"【strCompanyName】", HtmlEscape(company));
        page.Replace(L"【strCompanyAddr】", HtmlEscape(addr));
        page.Replace(L"【strCompanyTel】", HtmlEscape(tel));
        page.Replace(L"【strCustName】", HtmlEscape(name));
        // The rows are already HTML with their texts escaped one by one; escaping them again would
        // show the tags as text.
        page.Replace(L"【strRows】", rows);
        page.Replace(L"【strTotalAmount】", CUtil::GetFormatString(total, 2));
        page.Replace(L"【strProdType】", HtmlEscape(prodType));
        // The page is written beside its template, in the same folder.
        const CString path = folder + L"报价单_" + fileName + L".html";
        if (!CUtil::WriteUTF8DataToFile(path, page)) return CString();
        return path;
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}
