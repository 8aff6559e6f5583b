// Card numbers known from card-number rules or from the mobile service's card
// base data, and card deletions sent to the service.
#include "CustomerBLL.h"

#include "AESHelper.h"
#include "DBAdapter.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"
#include "VelServerUrlEx.h"

#include <cwchar>

namespace {

// BillType that registerCard stores for a card, whether a local rule or the service supplied its
// product.
const wchar_t kManualAdd[] = L"手动添加";
// T_SKU rows of this type hold the card-number rules. The statement texts set for the error log in
// GetVipCardBaseInfo repeat the value as a literal 4, so the two must stay equal.
const int kCardRuleType = 4;

} // namespace

// Fills the values into szParamFormat, encrypts the result as one text and puts it into
// szPathFormat, which therefore needs exactly one %s. The configured host and port go in front. An
// empty result means FillParam refused the values, so callers must test for it before sending.
CString CCustomerBLL::MobServiceUrl(LPCTSTR szPathFormat, LPCTSTR szParamFormat, std::initializer_list<CString> values)
{
    CString strParam;
    if (!CVelServerUrlEx::FillParam(strParam, szParamFormat, values)) return CString();
    CString strPath;
    strPath.Format(szPathFormat, CAESHelper::EncryptParam(strParam).GetString());
    CString strUrl;
    strUrl.Format(L"%s:%s%s", CVelServerUrlEx::m_VELSERVER_URL_MOB_GET.GetString(),
                  CVelServerUrlEx::m_VELSERVER_MOB_PORT.GetString(), strPath.GetString());
    return strUrl;
}

// Works like MobServiceUrl, but the encrypted text goes into the configured upload parameter and
// follows the configured upload method instead of a path passed by the caller.
CString CCustomerBLL::MobUploadUrl(LPCTSTR szParamFormat, std::initializer_list<CString> values)
{
    CString strParam;
    if (!CVelServerUrlEx::FillParam(strParam, szParamFormat, values)) return CString();
    CString strBody;
    strBody.Format(CVelServerUrlEx::m_VELSERVER_UPLOADDATA_PARAM.GetString(), CAESHelper::EncryptParam(strParam).GetString());
    CString strUrl;
    strUrl.Format(L"%s:%s%s%s", CVelServerUrlEx::m_VELSERVER_URL_MOB_GET.GetString(),
                  CVelServerUrlEx::m_VELSERVER_MOB_PORT.GetString(),
                  CVelServerUrlEx::m_VELSERVER_UPLOADDATA_METHOD.GetString(), strBody.GetString());
    return strUrl;
}

// Undoes the reply's layers in order: decryption gives Base64 text, which is then decoded as
// UTF-8. A reply that decrypts to nothing gives the empty text, so plain status codes have to be
// tested on the raw reply.
CString CCustomerBLL::DecodeMobReply(const CString& strReply)
{
    const CString strBase64 = CAESHelper::DecryptReply(strReply);
    if (strBase64.IsEmpty()) return CString();
    return CEncode::DecodeBase64Utf8(strBase64, strBase64.GetLength());
}

// Returns the SKUName of the first rule that fits, which the caller uses as the product id, or the
// empty text. A rule reads start|length|text|total, with start counted from 1. For example,
// 3|2|88|8 fits 12883456: it has 8 characters, and the 2 from position 3 are 88. Database errors
// pass to the caller.
CString CCustomerBLL::FindCardRuleProduct(LPCTSTR szCardNo)
{
    const CString strCardNo = szCardNo ? szCardNo : L"";
    CString sql;
    sql.Format(L"SELECT * FROM T_SKU where Type=%d;", kCardRuleType);
    CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
    for (; !q.eof(); q.nextRow()) {
        const CString strVal = q.getStringField(L"SKUVal", L"");
        if (strVal.IsEmpty()) continue;
        CStringArray fields;
        CUtil::splitString(strVal, '|', fields);
        // Without its total length a rule never matches.
        if (fields.GetSize() < 4) continue;
        const int nStart = static_cast<int>(std::wcstol(fields[0], nullptr, 10));
        const int nLength = static_cast<int>(std::wcstol(fields[1], nullptr, 10));
        const int nTotal = static_cast<int>(std::wcstol(fields[3], nullptr, 10));
        // wcstol gives 0 for text that is no number, so a rule with an unreadable start is skipped
        // here.
        if (nStart < 1 || nLength < 0 || strCardNo.GetLength() != nTotal) continue;
        if (nStart - 1 + nLength > strCardNo.GetLength()) continue;
        if (strCardNo.Mid(nStart - 1, nLength) != fields[2]) continue;
        return q.getStringField(L"SKUName", L"");
    }
    return CString();
}

// Tries the cheapest source first: a card already in T_ProdIMEI, then the local rules, then the
// service. TRUE means the card is stored, either before or by this call. FALSE covers refused
// input, service errors, an unknown product and database errors.
BOOL CCustomerBLL::GetVipCardBaseInfo(LPCTSTR szCardNo)
{
    const CString strCardNo = szCardNo ? szCardNo : L"";
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    try {
        sql.Format(L"Select Count(1) as Cnt from T_ProdIMEI where IMEINO='%s';", SqlEscape(strCardNo));
        if (db->ExecForScalarInt(sql) > 0) return TRUE;

        // Captures sql by reference, so a failing insert is the statement the catch block logs. A
        // null pPassword leaves the IMEIPwd column out of the insert; a rule match has no password
        // to give.
        auto registerCard = [&](const CString& strProdID, const CString* pPassword) {
            const CString strDate = CUtil::GetCurDateTimeString().Left(10);
            const CString strNow = CUtil::GetCurDateTimeString();
            if (pPassword) {
                sql.Format(L"Insert into T_ProdIMEI(ProdID,BillType,BillDate,IMEINO,IMEIPwd,IMEICount,CreateDate,UpdateDate) "
                           L"values('%s','%s','%s','%s','%s',1,'%s','%s');",
                           SqlEscape(strProdID), kManualAdd, strDate.GetString(), SqlEscape(strCardNo),
                           SqlEscape(*pPassword), strNow.GetString(), strNow.GetString());
            } else {
                sql.Format(L"Insert into T_ProdIMEI(ProdID,BillType,BillDate,IMEINO,IMEICount,CreateDate,UpdateDate) "
                           L"values('%s','%s','%s','%s',1,'%s','%s');",
                           SqlEscape(strProdID), kManualAdd, strDate.GetString(), SqlEscape(strCardNo),
                           strNow.GetString(), strNow.GetString());
            }
            db->ExecDML(sql);
        };

        // The setting defaults to 1, so local rules apply unless it is set to something else.
        if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"IMPORTCARDNO", L"1") == L"1") {
            // FindCardRuleProduct builds its own statement; this copy is there only so that the
            // catch block logs the query that failed.
            sql = L"SELECT * FROM T_SKU where Type=4;";
            const CString strProdID = FindCardRuleProduct(strCardNo);
            if (!strProdID.IsEmpty()) {
                registerCard(strProdID, nullptr);
                return TRUE;
            }
        }

        const CString strAccount = CUtil::GetMemoryValue(L"APPACCOUNT");
        if (strAccount.IsEmpty()) return FALSE;
        const CString strUrl =
            MobServiceUrl(CVelServerUrlEx::m_VELVIPCARDOPT_BASEDOWNLOAD, L"userName=%s|fileKey=%s", {strAccount, strCardNo});
        if (strUrl.IsEmpty()) return FALSE;
        CHttpHelper http;
        CString strReply = http.SendRequestByGetAsync(strUrl, 5000, 0, CHttpHelper::kCardReplyMax);
        strReply.Trim();
        // The status codes arrive as plain text, so they are compared before DecodeMobReply is
        // tried.
        if (strReply == L"001") {
            vel::billdata::Log(L"账号密码错误或不存在。");
            return FALSE;
        }
        if (strReply == CVelServerUrlEx::m_VELSERVER_RESULT_SERERR ||
            strReply.Find(CVelServerUrlEx::m_VELSERVER_RESULT_ERROR) >= 0) {
            vel::billdata::Log(L"服务器异常。");
            return FALSE;
        }
        if (strReply.Find(L"-3") > 0) {
            vel::billdata::Log(L"客户资料不存在，请稍候重试！");
            return FALSE;
        }
        const CString strText = DecodeMobReply(strReply);
        if (strText.Find(L"cardBaseInfo") < 0) {
            vel::billdata::Log(L"CVipCardDlg::GetWebVipCard()" + strReply);
            return FALSE;
        }
        Json::Value root;
        if (!CJsonHelper::ParseJsonData(strText, root) || !root.isObject()) return FALSE;
        const Json::Value& base = root["cardBaseInfo"];
        // JsonCpp's operator[] yields a null value for an absent key, which ends here.
        if (base.isNull() || !base.isObject()) return FALSE;
        const CString strCardName = vel::billdata::JsonText(base, "cardName");
        const CString strPassword = vel::billdata::JsonText(base, "initPassWord");

        sql = L"SELECT * FROM T_SKU where Type=4;";
        // Runs even when IMPORTCARDNO turned the first rule pass off, so a matching rule still
        // takes precedence over the product name sent by the service.
        CString strProdID = FindCardRuleProduct(strCardNo);
        if (strProdID.IsEmpty()) {
            sql.Format(L"SELECT ProdID FROM V_PRODLISTEX where ProdName='%s'", SqlEscape(strCardName));
            strProdID = vel::billdata::FirstText(*db, sql);
        }
        // Without a local product the card is not stored, and a later call asks the service again.
        if (strProdID.IsEmpty()) return FALSE;
        registerCard(strProdID, &strPassword);
        return TRUE;
    } catch (CppSQLite3Exception&) {
        CString line;
        line.Format(L"%s_Error SQL:%s", L"CCustomerBLL::GetVipCardBaseInfo", sql.GetString());
        vel::billdata::Log(line);
        return FALSE;
    }
}

// Returns nothing: a refused parameter or a service error shows only in the log, so callers cannot
// tell whether the deletion took place.
void CCustomerBLL::DeleteWebVipCard(LPCTSTR szCardKey)
{
    const CString strAccount = CUtil::GetMemoryValue(L"APPACCOUNT");
    const CString strShop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    const CString strUrl = MobServiceUrl(CVelServerUrlEx::m_VELVIPCARD_DELETE, L"key=%s|userName=%s|shopName=%s",
                                         {CString(szCardKey ? szCardKey : L""), strAccount, strShop});
    if (strUrl.IsEmpty()) {
        vel::billdata::Log(L"CCustomerBLL::DeleteWebVipCard 参数含有非法字符。");
        return;
    }
    CString strReply = CHttpHelper::SendRequestByGet(strUrl, 0, CHttpHelper::kCardReplyMax);
    strReply.Trim();
    if (strReply == CVelServerUrlEx::m_VELSERVER_RESULT_SERERR ||
        strReply.Find(CVelServerUrlEx::m_VELSERVER_RESULT_ERROR) >= 0) {
        CString line;
        line.Format(L"错误代码：%s，%s", strReply.GetString(), L"服务器异常。");
        vel::billdata::Log(line);
    }
}
