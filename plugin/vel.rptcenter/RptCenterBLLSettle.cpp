// The sales settlement report: its lines, the settlement file and its
// upload to the mobile-data service.
#include "RptCenterBLL.h"

#include "AESHelper.h"
#include "CharsetTransfer.h"
#include "CompactJson.h"
#include "DBAdapter.h"
#include "HttpHelper.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelServerUrlEx.h"

namespace {

void SettleLog(const CString& text) { CSuperLog::WriteLog(text, 1, true); }

CString MobShopName() { return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L""); }

std::string Utf8(const CString& s) { return s.ToUtf8(); }

} // namespace

CppSQLite3Query CRptCenterBLL::GetSaleCheckData(const CString& strChoice, const CString& strFrom,
                                                const CString& strTo)
{
    // A line's date may carry a time: the end day is taken whole.
    const CString from = SqlEscape(strFrom);
    const CString to = SqlEscape(strTo) + L" 23:59:59";
    CString price, costJoin;
    if (strChoice == L"0") {
        price = L"B.SalePrice";
    } else if (strChoice == L"1") {
        price = L"B.WholeSalePrice";
    } else if (strChoice == L"3") {
        price = L"IFNULL(C.CostPrice,B.SalePrice)";
        costJoin.Format(L" LEFT JOIN (SELECT ProdID,ProdItemID,Price AS CostPrice FROM T_ProdCost WHERE ID IN "
                        L"(SELECT MAX(ID) FROM T_ProdCost WHERE ChangeDate<='%s' GROUP BY ProdID,ProdItemID)) C"
                        L" ON C.ProdID=A.SaleCode AND C.ProdItemID=A.SaleItemID",
                        to.GetString());
    } else {
        price = L"B.InPrice";
    }
    CString sql;
    sql.Format(L"SELECT A.SaleDate AS BillDate,A.SaleBillCode AS BillCode,A.CompanyName AS CustName,"
               L"A.SaleCode AS ProdID,A.SaleItemID AS ProdItemID,B.UnitName AS UnitName,B.SKUID AS SKUID,"
               L"B.SKUVal AS SKUVal,B.ProdCode AS ProdCode,B.ProdName AS ProdName,"
               L"A.SaleCount*A.Copies AS ProdCount,"
               L"A.SaleAmount*A.Copies*IFNULL(S.DiscountRate,1) AS SaleAmount,"
               L"A.SaleDiscountPrice*IFNULL(S.DiscountRate,1) AS SalePrice,"
               L"IFNULL(%s,0) AS CheckPrice,IFNULL(%s,0)*A.SaleCount*A.Copies AS CheckAmount"
               L" FROM T_SaleList A LEFT JOIN T_Sale S ON A.SaleID=S.SaleID"
               L" LEFT JOIN V_PRODLISTEX B ON A.SaleCode=B.ProdID AND A.SaleItemID=B.ProdItemID%s"
               L" WHERE SUBSTR(A.SaleBillCode,1,5)<>'QCXSD' AND A.SaleDate>='%s' AND A.SaleDate<='%s'"
               L" ORDER BY A.ID",
               price.GetString(), price.GetString(), costJoin.GetString(), from.GetString(), to.GetString());
    return CDBAdapter::GetInstance()->ExecQuery(sql);
}

CString CRptCenterBLL::MakeSaleCheckJsonFile(const CString& strChoice, const CString& strFrom, const CString& strTo,
                                             CString& strMessage)
{
    CString shop = MobShopName();
    if (shop.IsEmpty()) shop = CDBAdapter::GetInstance()->GetSysSetting(L"MOBDATASHOPNAME", L"");
    Json::Value root(Json::objectValue);
    Json::Value& items = root["Items"] = Json::Value(Json::arrayValue);
    try {
        CppSQLite3Query q = GetSaleCheckData(strChoice, strFrom, strTo);
        const std::string checkDate = Utf8(COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d %H:%M:%S"));
        static const char* const kCopied[] = {"BillCode", "BillDate",  "CheckAmount", "CheckPrice", "CustName",
                                              "ProdCode", "ProdCount", "ProdID",      "ProdItemID", "ProdName",
                                              "SaleAmount", "SalePrice", "UnitName"};
        for (; !q.eof(); q.nextRow()) {
            Json::Value line(Json::objectValue);
            for (const char* name : kCopied) line[name] = Utf8(q.getStringField(CString(name), L""));
            line["CheckDate"] = checkDate;
            line["Remark"] = "";
            line["SKUVal"] = Utf8(CUtil::GetProdSKUValSpeed(q.getStringField(L"SKUVal", L"")));
            items.append(line);
        }
    } catch (CppSQLite3Exception&) {
        strMessage = L"生成销售结算报表数据失败！";
        return CString();
    }
    if (items.empty()) {
        strMessage = L"没有销售结算报表数据！";
        return CString();
    }
    root["EndDate"] = Utf8(strTo);
    root["ShopName"] = Utf8(shop);
    root["StartDate"] = Utf8(strFrom);

    const CString folder = CUtil::GetCurrentPath() + L"\\SCData";
    if (!PathFileExists(folder)) CreateDirectory(folder, nullptr);
    const CString path = folder + L"\\" + CUtil::GetMiliSecondTime() + L".json";
    if (PathFileExists(path)) DeleteFile(path);
    if (CUtil::WriteUTF8DataToFile(path, CCharsetTransfer::UTF8ToUnicodeString(vel::packet::CompactJson(root).c_str())) <= 0) {
        SettleLog(L"WRITE REQSTORE DATA ERROE");
        strMessage = L"生成销售结算报表数据失败！";
        return CString();
    }
    return path;
}

bool CRptCenterBLL::SendSaleCheckRptFile(const CString& strUser, const CString& strPassword, const CString& strPath,
                                         CString& strMessage)
{
    using U = CVelServerUrlEx;
    const CString shop = MobShopName();
    if (shop.IsEmpty()) {
        strMessage = L"店铺名称为空！";
        return false;
    }
    CString plain;
    // A name holding "|" would add fields of its own: never sent.
    if (!U::FillParam(plain, U::m_VELSERVER_UPLOADDATA_PARAM_SALECHECKRPT, {strUser, strPassword, shop})) {
        strMessage = L"云账号或店铺名称含有非法字符“|”，无法提交！";
        return false;
    }
    CString query, url;
    query.Format(U::m_VELSERVER_UPLOADDATA_PARAM, CAESHelper::EncryptParam(plain).GetString());
    url.Format(L"%s:%s%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(),
               U::m_VELSERVER_UPLOADDATA_METHOD.GetString(), query.GetString());
    CString reply;
    if (CHttpHelper::HttpUpLoadFile(url, strPath, reply, CString())) return true;
    SettleLog(L"SendSaleCheckRptFile Error:" + reply);
    CString line;
    line.Format(L"FileName:%s,Send:%s", strPath.GetString(), shop.GetString());
    SettleLog(line);
    strMessage = L"同步销售结算报表失败，请确认网络是否畅通，或联系Brenmora客服人员！" + ServiceTel();
    return false;
}

CString CRptCenterBLL::ServiceTel()
{
    if (CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"1")
        return CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERTEL", L"400-000-0000");
    return L"400-000-0000";
}

bool CRptCenterBLL::UploadSaleCheckRpt(const CString& strUser, const CString& strPassword, const CString& strChoice,
                                       const CString& strFrom, const CString& strTo, CString& strMessage)
{
    strMessage.Empty();
    const CString path = MakeSaleCheckJsonFile(strChoice, strFrom, strTo, strMessage);
    if (path.IsEmpty()) {
        if (strMessage.IsEmpty()) strMessage = L"生成销售结算报表数据失败！";
        return false;
    }
    if (!SendSaleCheckRptFile(strUser, strPassword, path, strMessage)) {
        if (strMessage.IsEmpty()) strMessage = L"同步销售结算报表失败！";
        return false;
    }
    return true;
}
