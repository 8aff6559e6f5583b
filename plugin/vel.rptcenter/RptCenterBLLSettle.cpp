// The sales settlement report: its lines, the settlement file and its
// upload to the mobile-data service.
#include "RptCenterBLL.h"

#include "AESHelper.h"
#include "CompactJson.h"
#include "DBAdapter.h"
#include "HttpHelper.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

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
               // Not the bare ID: the engine would walk every line in ID
               // order to spare the sort instead of taking the range
               // through the date index.
               L" ORDER BY +A.ID",
               price.GetString(), price.GetString(), costJoin.GetString(), from.GetString(), to.GetString());
    return CDBAdapter::GetInstance()->ExecQuery(sql);
}

CString CRptCenterBLL::MakeSaleCheckJsonFile(const CString& strChoice, const CString& strFrom, const CString& strTo,
                                             CString& strMessage)
{
    CString shop = MobShopName();
    if (shop.IsEmpty()) shop = CDBAdapter::GetInstance()->GetSysSetting(L"MOBDATASHOPNAME", L"");
    const CString folder = CUtil::GetCurrentPath() + L"\\SCData";
    if (!PathFileExists(folder)) CreateDirectory(folder, nullptr);
    const CString path = folder + L"\\" + CUtil::GetMiliSecondTime() + L".json";
    if (PathFileExists(path)) DeleteFile(path);
    const std::string target = path.ToUtf8();

    // The compact text written straight from the rows to the file a
    // megabyte at a time, members in byte order as CompactJson orders them:
    // a tree of 170,000 lines and its wide copy took gigabytes.
    static const char* const kCopied[] = {"BillCode", "BillDate",  "CheckAmount", "CheckPrice", "CustName",
                                          "ProdCode", "ProdCount", "ProdID",      "ProdItemID", "ProdName",
                                          "SaleAmount", "SalePrice", "UnitName"};
    enum { CHECK_DATE = -1, REMARK = -2, SKU_VAL = -3 };
    struct Member {
        std::string name;
        int column; // a column of the statement, or one of the three above
    };
    std::vector<Member> members;
    std::string text;
    bool started = false, written = true;
    const auto append = [&text](std::string_view value) { vel::packet::AppendJsonString(text, value.data(), value.size()); };
    const auto flush = [&](size_t atLeast) {
        if (!written || text.size() < atLeast || text.empty()) return;
        const long n = static_cast<long>(text.size());
        written = CUtil::WriteDataToFile(target.c_str(), text.data(), n, started ? "ab" : "wb", -1, 0) == n;
        started = true;
        text.clear();
    };
    bool lines = false;
    try {
        CppSQLite3Query q = GetSaleCheckData(strChoice, strFrom, strTo);
        for (const char* name : kCopied) members.push_back({name, q.fieldIndex(CString(name))});
        members.push_back({"CheckDate", CHECK_DATE});
        members.push_back({"Remark", REMARK});
        members.push_back({"SKUVal", SKU_VAL});
        std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
        const int skuColumn = q.fieldIndex(L"SKUVal");
        const std::string checkDate = Utf8(COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d %H:%M:%S"));
        text = "{\"EndDate\":";
        append(Utf8(strTo));
        text += ",\"Items\":[";
        // Each value as the engine's UTF-8 text; only the SKU values need
        // their readable form.
        std::vector<std::string_view> row;
        for (; !q.eof() && written; q.nextRow()) {
            q.getRowBytes(row);
            text += lines ? ",{" : "{";
            lines = true;
            bool firstMember = true;
            for (const Member& m : members) {
                if (!firstMember) text += ',';
                firstMember = false;
                append(m.name);
                text += ':';
                if (m.column == CHECK_DATE) {
                    append(checkDate);
                } else if (m.column == SKU_VAL) {
                    const std::string_view sku = skuColumn >= 0 ? row[static_cast<size_t>(skuColumn)] : std::string_view();
                    append(sku.empty() ? std::string()
                                       : Utf8(CUtil::GetProdSKUValSpeed(CString(std::string(sku).c_str()))));
                } else if (m.column >= 0) {
                    append(row[static_cast<size_t>(m.column)]);
                } else {
                    append(std::string_view());
                }
            }
            text += '}';
            flush(1 << 20);
        }
    } catch (CppSQLite3Exception&) {
        if (started) DeleteFile(path);
        strMessage = L"生成销售结算报表数据失败！";
        return CString();
    }
    if (!lines) {
        if (started) DeleteFile(path);
        strMessage = L"没有销售结算报表数据！";
        return CString();
    }
    text += "],\"ShopName\":";
    append(Utf8(shop));
    text += ",\"StartDate\":";
    append(Utf8(strFrom));
    text += '}';
    flush(0);
    if (!written) {
        DeleteFile(path);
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
