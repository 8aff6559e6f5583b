// A customer's statement of debt: the query, the message texts, the page
// written from the shipped template; the cloud account, the SMS signature
// and the communication records the debt tools read.
#include "CustomerBLL.h"

#include "CustomerBLLPage.h"
#include "DBAdapter.h"
#include "Encode.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

namespace {

// Gathers what a customer owes and presents it as message texts or an HTML page.
// GetAccountCheckingByCust joins bills, goods lines and receipts into one row set, and
// MakeStatementHtml turns those rows into table rows, fills the template and writes the file.
// QueryCurrentCloudUser supplies the current account to the page, to GetCurCloudUser and to the
// fallback of GetSMSSign. A query that failed comes back as a default CppSQLite3Query, which is
// why the code here asks numFields() before it reads eof() or a field.
CDBAdapter* CustomerBLLStatementDB() { return CDBAdapter::GetInstance(); }

// Mailbox of a QQ number.
const wchar_t* const kQQMailDomain = L"@qq.com";

} // namespace

using vel::cust::FileNamePart;
using vel::cust::HtmlEscape;

CppSQLite3Query CCustomerBLL::GetAccountCheckingByCust(LPCTSTR szCustName)
{
    // The name goes into the statement as a quoted literal many times, so it is escaped once here
    // and only n is used below.
    const CString n = SqlEscape(szCustName ? szCustName : L"");
    // Owed ordinary sale bills and owed opening bills of the customer.
    const CString owedSale = L"(SELECT BillCode FROM T_Sale WHERE CompanyName='" + n + L"' AND IsSystem=0 AND OweAmount<>0)";
    const CString owedOpen = L"(SELECT BillCode FROM T_Sale WHERE CompanyName='" + n + L"' AND IsSystem=1 AND OweAmount<>0)";
    // Course cards and service records carry a customer code in CustID, not the name, so the name
    // is translated through T_Customer.
    const CString custCodes = L"(SELECT CustCode FROM T_Customer WHERE CustType=1 AND CustName='" + n + L"')";
    // All branches of the union must give the same 17 columns in the same order, since they are
    // matched by place. SaleCode tells the rows apart: 'XSD' for a debt, 'SKD' for a receipt, the
    // product id on a goods line. Goods lines are scaled by copies and discount rate: count 2,
    // price 10, amount 20 with 3 copies at 0.9 give count 6, price 9 and amount 54.
    CString sql;
    // The first SELECT names the columns for the whole union. As an aggregate without GROUP BY it
    // would give a row even when no opening bill is owed; its HAVING drops that row.
    sql += L"SELECT * FROM (";
    // Opening debt, one row.
    sql += L"SELECT '" + n + L"' AS CompanyName,0 AS SaleID,'' AS BillCode,'XSD' AS SaleCode,'' AS SaleItemID,'期初' AS "
           L"SaleContent,'' AS ProdCode,'' AS SKUVal,MIN(BillDate) AS BillDate,'' AS UnitName,'' AS SaleShowCount,'' AS "
           L"SaleDiscountPrice,SUM(BillAmount) AS BillAmount,SUM(DiscountAmount) AS DiscountAmount,"
           L"SUM(GetAmount+IFNULL(RecBillGetAmount,0)) AS GetAmount,SUM(OweAmount) AS OweAmount,'' AS Remark FROM T_Sale "
           L"WHERE CompanyName='" + n + L"' AND IsSystem=1 AND OweAmount<>0 HAVING COUNT(1)>0";
    // Receipts of opening bills and of owed sale bills.
    for (const CString* codes : {&owedOpen, &owedSale}) {
        // The received amount fills both the discount and the paid column, while OweAmount is 0,
        // so a receipt never adds to a debt total.
        sql += L" UNION ALL SELECT CompanyName,BillID AS SaleID,BillCode,'SKD','','收款 '||BillCode,'','',RecDate,'','','',"
               L"'',RecAmount,RecAmount,0,IFNULL(Remark,'')||' '||RecCode FROM T_ReceiptsMain WHERE BillType IN (1,3) AND "
               L"BillCode IN " + *codes + L" AND CompanyName='" + n + L"'";
    }
    // Owed sale bills.
    sql += L" UNION ALL SELECT CompanyName,SaleID,BillCode,'XSD','','销售 '||BillCode,'','',BillDate,'','','',"
           L"BillAmount*Copies,DiscountAmount*Copies,GetAmount+IFNULL(RecBillGetAmount,0),OweAmount,Remark FROM T_Sale "
           L"WHERE CompanyName='" + n + L"' AND IsSystem=0 AND OweAmount<>0";
    // Their lines.
    sql += L" UNION ALL SELECT s.CompanyName,s.SaleID,s.BillCode,l.SaleCode,l.SaleItemID,l.SaleContent,"
           L"IFNULL(p.ProdCode,''),IFNULL(p.SKUVal,''),'',IFNULL(p.UnitName,''),l.SaleShowCount*s.Copies,"
           L"l.SaleDiscountPrice*s.DiscountRate,l.SaleAmount*s.Copies*s.DiscountRate,'','','',l.Remark FROM T_SaleList l "
           L"INNER JOIN T_Sale s ON l.SaleID=s.SaleID LEFT JOIN V_PRODLISTEX p ON l.SaleCode=p.ProdID AND "
           L"IFNULL(l.SaleItemID,'')=IFNULL(p.ProdItemID,'') WHERE s.CompanyName='" + n + L"' AND s.IsSystem=0 AND "
           L"s.OweAmount<>0";
    // Owed course cards and their receipts.
    sql += L" UNION ALL SELECT '" + n + L"',0,BillCode,'XSD','','疗程开卡 '||BillCode,'','',StartDate,'','','',SalePrice,"
           L"DiscountPrice,GetAmount+IFNULL(LastPayAmount,0),OweAmount,Remark FROM T_CustSerCard WHERE OweAmount<>0 AND "
           L"CustID IN " + custCodes;
    // Only receipts of cards that still owe are listed; once a card is settled, its receipts leave
    // the statement together with it.
    sql += L" UNION ALL SELECT CompanyName,BillID,BillCode,'SKD','','疗程开卡收款 '||BillCode,'','',RecDate,'','','','',"
           L"RecAmount,RecAmount,0,IFNULL(Remark,'')||' '||RecCode FROM T_ReceiptsMain WHERE BillType IN (11,12) AND "
           L"BillCode IN (SELECT BillCode FROM T_CustSerCard WHERE OweAmount<>0 AND CustID IN " + custCodes + L")";
    // Owed service records, named by their record id, and their receipts
    // (tied by the record id or by the record's own bill code).
    sql += L" UNION ALL SELECT '" + n + L"',0,CSRecordID,'XSD','','服务项目 '||CSRecordID,'','',DoneDate,'','','',SalePrice,"
           L"DiscountPrice,GetAmount+IFNULL(LastPayAmount,0),OweAmount,Remark FROM T_CSRecords WHERE OweAmount<>0 AND "
           L"IsFree=0 AND CustID IN " + custCodes;
    // Blank bill codes are left out of the second list, otherwise a service record without one
    // would pull in receipts whose code is blank too.
    sql += L" UNION ALL SELECT CompanyName,BillID,BillCode,'SKD','','服务收款 '||BillCode,'','',RecDate,'','','','',"
           L"RecAmount,RecAmount,0,IFNULL(Remark,'')||' '||RecCode FROM T_ReceiptsMain WHERE BillType IN (9,10) AND "
           L"(BillID IN (SELECT CSRecordID FROM T_CSRecords WHERE OweAmount<>0 AND CustID IN " + custCodes + L") OR "
           L"BillCode IN (SELECT BillCode FROM T_CSRecords WHERE OweAmount<>0 AND IFNULL(BillCode,'')<>'' AND CustID IN " +
           custCodes + L"))";
    // A sale, its goods lines and its receipts share one BillCode, so this order keeps them
    // together. The opening row has a blank code and comes before rows with a text code.
    sql += L") ORDER BY BillCode,BillDate,SaleID;";
    try {
        return CustomerBLLStatementDB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(L"GetAccountCheckingByCust 查询对账单出错！", 2, true);
        return CppSQLite3Query();
    }
}

// Returns the telephone and hands the mail address back in strEmail. A blank or unknown name
// returns an empty text and leaves both reference parameters as they were; a database error clears
// them. If several customers share the name, the first row counts.
CString CCustomerBLL::GetCustSendAddress(LPCTSTR szCustName, CString& strReserved, CString& strEmail)
{
    const CString name(szCustName ? szCustName : L"");
    if (name.IsEmpty()) return CString();
    CString sql;
    sql.Format(L"SELECT Tel,Email,QQ FROM T_Customer WHERE CustType=1 AND CustName='%s';", SqlEscape(name).GetString());
    try {
        CppSQLite3Query q = CustomerBLLStatementDB()->ExecQuery(sql);
        if (q.eof()) return CString();
        const CString tel = q.getStringField(0, L"");
        strEmail = q.getStringField(1, L"");
        const CString qq = q.getStringField(2, L"");
        if (strEmail.IsEmpty() && !qq.IsEmpty()) strEmail = qq + kQQMailDomain;
        return tel;
    } catch (CppSQLite3Exception&) {
        strReserved.Empty();
        strEmail.Empty();
        return CString();
    }
}

CString CCustomerBLL::MakeDebtMessageText(LPCTSTR szCustName, LPCTSTR szAmount, LPCTSTR szExtra, int bWithExtra,
                                          LPCTSTR szKind)
{
    const CString name(szCustName ? szCustName : L""), amount(szAmount ? szAmount : L""), kind(szKind ? szKind : L"");
    // The amount is required for both kinds, although the "dozi" text does not print it.
    if (name.IsEmpty() || amount.IsEmpty()) return CString();
    // The extra text is used only when bWithExtra is set; otherwise it counts as blank and its
    // line is left out.
    const CString extra = bWithExtra ? CString(szExtra ? szExtra : L"") : CString();
    CString text;
    // "zize" gives the debt notice, "dozi" the note that goes with a quotation. A kind that is
    // neither leaves the text empty.
    if (kind == L"zize") {
        if (!extra.IsEmpty()) text.Format(L"%s，您在我司的当前欠款为：%s元\r\n%s\r\n", name.GetString(), amount.GetString(), extra.GetString());
        else text.Format(L"%s，您在我司的当前欠款为：%s元\r\n", name.GetString(), amount.GetString());
    } else if (kind == L"dozi") {
        if (!extra.IsEmpty()) text.Format(L"%s，附件是报价单，请您审阅：\r\n%s\r\n", name.GetString(), extra.GetString());
        else text.Format(L"%s，附件是报价单，请您审阅：\r\n", name.GetString());
    }
    return text;
}

// Returns the full path of the written page, or an empty text when the name is blank, no file name
// can be made from it, a database error occurs or the file cannot be written.
CString CCustomerBLL::MakeStatementHtml(LPCTSTR szCustName)
{
    const CString name(szCustName ? szCustName : L"");
    if (name.IsEmpty()) return CString();
    // Three forms of the name are in use: the raw one for the query, the HtmlEscape form inside
    // the page and this one in the path.
    const CString fileName = FileNamePart(name);
    if (fileName.IsEmpty()) return CString();
    try {
        CString company, addr, tel;
        {
            // The inner block ends the account query before the statement query is opened.
            CppSQLite3Query c = QueryCurrentCloudUser();
            if (c.numFields() > 0 && !c.eof()) {
                company = c.getStringField(L"CompanyName", L"");
                addr = c.getStringField(L"Address", L"");
                tel = c.getStringField(L"Tel", L"");
            }
        }
        const CString ver = CUtil::GetMemoryValue(L"_VELSOFTVER");
        // "STD" gives no prefix; another version text gets an underscore, as "PRO" becomes "PRO_".
        const CString prodType = ver == L"STD" ? CString() : ver + L"_";
        CString rows;
        double owed = 0;
        CppSQLite3Query q = GetAccountCheckingByCust(name);
        if (q.numFields() > 0) {
            for (; !q.eof(); q.nextRow()) {
                const CString code = q.getStringField(L"SaleCode", L"");
                const CString content = HtmlEscape(q.getStringField(L"SaleContent", L""));
                const CString date = HtmlEscape(q.getStringField(L"BillDate", L""));
                // Read as text first, because a blank count marks a row that is not a goods line;
                // read as a number it would look like 0.
                const CString showCount = q.getStringField(L"SaleShowCount", L"");
                const CString count = showCount.IsEmpty() ? CString() : CUtil::GetFormatString(std::wcstod(showCount, nullptr), CUtil::GetCountDecimalDot());
                const CString price = CUtil::GetFormatString(q.getFloatField(L"SaleDiscountPrice"), CUtil::GetPriceDecimalDot());
                const CString discount = CUtil::GetFormatString(q.getFloatField(L"DiscountAmount"), 2);
                const CString get = CUtil::GetFormatString(q.getFloatField(L"GetAmount"), 2);
                const double oweValue = q.getFloatField(L"OweAmount");
                const CString owe = CUtil::GetFormatString(oweValue, 2);
                const CString sku = HtmlEscape(CUtil::GetProdSKUValSpeed(q.getStringField(L"SKUVal", L"")));
                const CString unit = HtmlEscape(q.getStringField(L"UnitName", L""));
                // Only debt rows count towards the total. Goods lines carry a product id as their
                // code, and receipts are listed but not subtracted.
                if (code == L"XSD") owed += oweValue;
                // The text is placed between the tags as it is, so whatever comes from the
                // database has to be escaped before it is passed in.
                auto cell = [](const CString& text, bool right) {
                    return CString(right ? L"<td align=\"right\">" : L"<td align=\"left\">") + text + L"</td>";
                };
                // The opening row is recognised by its fixed content, the one that
                // GetAccountCheckingByCust writes, and prints without a date. Changing that word
                // there means changing it here.
                if (code == L"XSD" && content == L"期初") {
                    rows += L"<tr>" + cell(L"", false) + cell(L"期初", false) + cell(L"", true) + cell(owe, true) + L"</tr>\n";
                } else if (code == L"XSD" && content.Find(L"销售") >= 0) {
                    // Sale heads are found by the word that the query puts before the bill code;
                    // the query and this test must keep the same word.
                    rows += L"<tr>" + cell(date, false) + cell(content, false) + cell(discount, true) + cell(owe, true) + L"</tr>\n";
                } else if (date.IsEmpty() && !showCount.IsEmpty()) {
                    // The query gives goods lines a blank date and a count, and this pair
                    // identifies them. Count 6, unit 箱 and price 9.00 print as "6箱*9.00".
                    rows += L"<tr>" + cell(L"", false) + cell(content + L"&nbsp;" + sku, false) +
                            cell(count + unit + L"*" + price, false) + cell(L"", true) + L"</tr>\n";
                } else if (code == L"SKD") {
                    // For a receipt the received amount stands in the third column, where a sale
                    // shows its discounted amount, and the debt column stays blank.
                    rows += L"<tr>" + cell(date, false) + cell(content, false) + cell(get, true) + cell(L"", true) + L"</tr>\n";
                }
            }
        }
        CString page = CUtil::ReadDataFromUFT8File(CUtil::GetCurrentPath() + L"\\ImportTemplate\\bill\\tmpl.html");
        page.Replace(L"【strTime】", CUtil::GetMiliSecondTime());
        page.Replace(L"【strCompanyName】", HtmlEscape(company));
        page.Replace(L"【strCompanyAddr】", HtmlEscape(addr));
        page.Replace(L"【strCompanyTel】", HtmlEscape(tel));
        page.Replace(L"【strCustName】", HtmlEscape(name));
        // The rows are already HTML and go in unescaped; their texts were escaped cell by cell
        // above.
        page.Replace(L"【strRows】", rows);
        page.Replace(L"【strOweAmount】", CUtil::GetFormatString(owed, 2));
        page.Replace(L"【strProdType】", HtmlEscape(prodType));
        // The path depends on the customer alone, so a later statement for the same name goes to
        // the same file.
        const CString path = CUtil::GetCurrentPath() + L"\\ImportTemplate\\bill\\对账单_" + fileName + L".html";
        if (!CUtil::WriteUTF8DataToFile(path, page)) return CString();
        return path;
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

CppSQLite3Query CCustomerBLL::QueryCurrentCloudUser()
{
    try {
        return CustomerBLLStatementDB()->ExecQuery(L"select * from t_CloudUser where IsCurrent=1;");
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

// Returns 1 only when the current account has a user name. Without a current account both
// parameters keep their values; with one, the name is handed back in lower case and the password
// decoded from Base64.
int CCustomerBLL::GetCurCloudUser(CString& strUserName, CString& strPassword)
{
    CppSQLite3Query q = QueryCurrentCloudUser();
    if (q.numFields() == 0 || q.eof()) return 0;
    strUserName = q.getStringField(L"UserName", L"");
    if (!strUserName.IsEmpty()) strUserName.MakeLower();
    const CString stored = q.getStringField(L"Password", L"");
    strPassword = stored.IsEmpty() ? CString() : CEncode::DecodeBase64(stored, stored.GetLength());
    return strUserName.IsEmpty() ? 0 : 1;
}

CString CCustomerBLL::GetSMSSign()
{
    try {
        const CString sign = CustomerBLLStatementDB()->ExecForScalarStr(L"select SetVal from S_SysSetting where SetType='SMSSign';");
        // A stored signature comes first, then the company name of the current account, then its
        // user name.
        if (!sign.IsEmpty()) return sign;
        CppSQLite3Query q = QueryCurrentCloudUser();
        if (q.numFields() == 0 || q.eof()) return CString();
        CString s = q.getStringField(L"CompanyName", L"");
        if (s.IsEmpty()) s = q.getStringField(L"UserName", L"");
        return s;
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

// Saving a blank signature is allowed: the row is kept with an empty value, and GetSMSSign then
// falls back to the account's names.
BOOL CCustomerBLL::SaveSMSSign(LPCTSTR szSign)
{
    const CString sign(szSign ? szSign : L"");
    try {
        CDBAdapter* db = CustomerBLLStatementDB();
        if (db->ScalarBound(L"select count(1) from S_SysSetting where SetType='SMSSign'", {}, L"0") != L"0")
            db->ExecBound(L"update S_SysSetting set SetVal=? where SetType='SMSSign'", {sign});
        else
            db->ExecBound(L"insert into S_SysSetting(SetType,SetVal) values('SMSSign',?)", {sign});
        return TRUE;
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
}

CppSQLite3Query CCustomerBLL::GetCommunicateList(LPCTSTR szCustName, BOOL bOpenOnly)
{
    const CString name(szCustName ? szCustName : L"");
    // Bound to the "?=1" test: 1 makes the status condition true for each row, 0 leaves only
    // records with Status=0.
    const int any = bOpenOnly ? 0 : 1;
    try {
        // Records are found by the company name or through a contact of that company. UNION,
        // unlike UNION ALL, returns a record that matches both ways once. The four values are
        // bound by place, name and flag for each half.
        return CustomerBLLStatementDB()->QueryBound(
            L"select * from T_Communicate where CompanyName=? and (?=1 or Status=0) Union select * from T_Communicate "
            L"where ContactID in (select ID from T_Contact where CompanyName=?) and (?=1 or Status=0) order by ID DESC",
            {name, any, name, any});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}
