// Member cards shared through the web card service: the server's record of a
// card replaces the local card, its owner's card fields and its operations.
#include "VelDataCommon.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <cmath>
#include <stdexcept>

namespace {

// Copies a member card from a JSON reply into the local tables. SaveWebVipCardInfo replaces the
// card row, then updates or inserts its owner, and ends in UpdateVipCardInfo, which works out the
// card's amounts and dates from the totals per operation type and replaces the single operations.
// The readers below supply defaults for missing members and throw on a type that cannot be text,
// which both methods turn into FALSE. Neither method opens a transaction: after FALSE, the
// statements already run stand unless the caller undoes them.
CDBAdapter* VelDataCommonCustWebDB() { return CDBAdapter::GetInstance(); }

CString Today() { return CUtil::CTime2CString(CTime::GetCurrentTime()); }

// A JSON null counts as missing, so the readers fall back to their defaults for it. The object
// test comes first because jsoncpp does not allow member access on other value types.
bool Has(const Json::Value& obj, const char* key) { return obj.isObject() && obj.isMember(key) && !obj[key].isNull(); }

// A member read as text; reals, arrays and objects are no text.
CString Text(const Json::Value& obj, const char* key, const CString& def = CString())
{
    if (!Has(obj, key)) return def;
    const Json::Value& v = obj[key];
    if (v.isBool()) return v.asBool() ? L"true" : L"false";
    if (v.isInt64()) {
        CString s;
        s.Format(L"%lld", static_cast<long long>(v.asInt64()));
        return s;
    }
    if (v.isUInt64()) {
        CString s;
        s.Format(L"%llu", static_cast<unsigned long long>(v.asUInt64()));
        return s;
    }
    if (v.isString()) return CString(v.asString());
    throw std::runtime_error("not a text");
}

// JSON numbers are taken directly; anything else goes through its text. The string "12.5" gives
// 12.5, and text that does not start with a number gives 0.
double VelDataCommonCustWebNumber(const Json::Value& obj, const char* key, double def = 0.0)
{
    if (!Has(obj, key)) return def;
    const Json::Value& v = obj[key];
    if (v.isDouble()) return v.asDouble();
    return wcstod(Text(obj, key), nullptr);
}

// Reads whole numbers and booleans directly and cuts reals towards zero, so 2.9 becomes 2. With
// throughText the value must pass Text first, so a fractional real such as 2.5 throws instead of
// being cut.
int Integer(const Json::Value& obj, const char* key, int def = 0, bool throughText = false)
{
    if (!Has(obj, key)) return def;
    const Json::Value& v = obj[key];
    if (!throughText && (v.isIntegral() || v.isBool())) return v.isBool() ? (v.asBool() ? 1 : 0) : v.asInt();
    if (!throughText && v.isDouble()) return static_cast<int>(v.asDouble());
    return vel::cust::ToInt(Text(obj, key));
}

// The logged statement is the last one built. When a member fails to convert while a statement is
// being put together, the log therefore shows the one before it.
void VelDataCommonCustWebLogError(LPCTSTR tag, const CString& sql)
{
    CString log;
    log.Format(L"%s:Error +%s", tag, sql);
    CSuperLog::WriteLog(log, 1, true);
}

} // namespace

// Both cardInfo and its cardID must be there before anything is written. The result is that of
// UpdateVipCardInfo once the card and its owner are stored.
BOOL CVelDataCommon::SaveWebVipCardInfo(Json::Value reply)
{
    if (!reply.isObject() || !Has(reply, "cardInfo")) return FALSE;
    const Json::Value& info = reply["cardInfo"];
    if (!Has(info, "cardID")) return FALSE;
    CDBAdapter* db = VelDataCommonCustWebDB();
    CString sql;
    try {
        const CString cardID = Text(info, "cardID");
        CString ownerName = Text(info, "c_CustName", L"丢失名称");
        sql.Format(L"select CustCode from T_Customer where CustName = '%s'; ", SqlEscape(ownerName));
        // When a customer of this name is already stored, the shop name is appended: "Owner" from
        // shop "East" becomes "Owner_East". Card and customer rows both use the resulting name.
        if (!db->ExecForScalarStr(sql).IsEmpty()) ownerName += L"_" + Text(info, "c_shopName");

        // The old row goes first, so the insert leaves one row for the card with the reply's
        // values.
        sql.Format(L"delete from T_VipCard where CardID='%s'", SqlEscape(cardID));
        db->ExecDML(sql);
        const CString now = CUtil::GetCurDateTimeString(1);
        sql.Format(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardName,CardType,ShopName,InitPassWord,PassWord,"
                   L"AddAmount,FreeAmount,UsedAmount,LeaveAmount,StartDate,EndDate,Remark,UserID,UserName,Status,CreateDate,"
                   L"UpdateDate) VALUES ('%s','%s','%s','%s','%s',%d,'%s','%s','%s',%.08lf,%.08lf,%.08lf,%.08lf,'%s','%s',"
                   L"'%s','%s','%s',%d,'%s','%s');",
                   SqlEscape(cardID), SqlEscape(Text(info, "custCode")), SqlEscape(ownerName),
                   SqlEscape(Text(info, "cardNo")), SqlEscape(Text(info, "cardName")), Integer(info, "cardType"),
                   SqlEscape(Text(info, "shopName")), SqlEscape(Text(info, "initPassWord")),
                   SqlEscape(Text(info, "passWord")), VelDataCommonCustWebNumber(info, "addAmount"), VelDataCommonCustWebNumber(info, "freeAmount"),
                   VelDataCommonCustWebNumber(info, "usedAmount"), VelDataCommonCustWebNumber(info, "leaveAmount"), SqlEscape(Text(info, "startDate", Today())),
                   SqlEscape(Text(info, "endDate", Today())), SqlEscape(Text(info, "remark")),
                   SqlEscape(Text(info, "userID")), SqlEscape(Text(info, "userName")), Integer(info, "status"), now, now);
        if (db->ExecDML(sql) < 0) return FALSE;

        // The card row is already written here. Without an owner code the method ends with FALSE,
        // and neither the customer nor the operations are touched.
        if (!Has(info, "c_CustCode")) return FALSE;
        // Escaped once here and put into the statements below as it is; escaping it again there
        // would change codes that contain a quote.
        const CString custCode = SqlEscape(Text(info, "c_CustCode"));
        const int sex = Text(info, "c_Sex") == L"男" ? 1 : 0;
        sql.Format(L"SELECT COUNT(1) FROM T_Customer WHERE CustCode='%s';", custCode);
        if (db->ExecForScalarInt(sql) > 0) {
            // The owner's own amounts, points and discount belong to this
            // shop's books; only the card fields follow the server.
            sql.Format(L"UPDATE T_Customer SET CustType=%d,CustName='%s',SearchCode='%s',Addr='%s',Tel='%s',Email='%s',"
                       L"Fax='%s',PostCode='%s',Remark='%s',CustPhotoName='%s',Sex=%d,BirthDay='%s',UpdateDate='' "
                       L"WHERE CustCode='%s';",
                       Integer(info, "c_CustType", 1), SqlEscape(ownerName), SqlEscape(Text(info, "c_SearchCode")),
                       SqlEscape(Text(info, "c_Addr")), SqlEscape(Text(info, "c_Tel")), SqlEscape(Text(info, "c_Email")),
                       SqlEscape(Text(info, "c_Fax")), SqlEscape(Text(info, "c_PostCode")),
                       SqlEscape(Text(info, "c_Remark")), SqlEscape(Text(info, "c_CustPic")), sex,
                       SqlEscape(Text(info, "c_Birthday")), custCode);
        } else {
            // Only a new customer takes the opening amount from the reply.
            sql.Format(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Addr,Tel,Email,Fax,PostCode,InitAmount,"
                       L"Remark,CustPhotoID,CustPhotoName,Sex,BirthDay,CreateDate,UpdateDate,IsClient,ClientNo) VALUES "
                       L"(%d,'%s','%s','%s','%s','%s','%s','%s','%s',%.2lf,'%s',0,'%s',%d,'%s','','',0,'');",
                       Integer(info, "c_CustType", 1), custCode, SqlEscape(ownerName),
                       SqlEscape(Text(info, "c_SearchCode")), SqlEscape(Text(info, "c_Addr")),
                       SqlEscape(Text(info, "c_Tel")), SqlEscape(Text(info, "c_Email")), SqlEscape(Text(info, "c_Fax")),
                       SqlEscape(Text(info, "c_PostCode")), VelDataCommonCustWebNumber(info, "c_InitAmount"),
                       SqlEscape(Text(info, "c_Remark")), SqlEscape(Text(info, "c_CustPic")), sex,
                       SqlEscape(Text(info, "c_Birthday")));
        }
        if (db->ExecDML(sql) < 0) return FALSE;
        // The card id is passed on unescaped, because UpdateVipCardInfo escapes it itself.
        return UpdateVipCardInfo(cardID, reply);
    } catch (CppSQLite3Exception&) {
        VelDataCommonCustWebLogError(L"CVelDataCommon::SaveWebVipCardInfo", sql);
        return FALSE;
    } catch (std::exception&) {
        VelDataCommonCustWebLogError(L"CVelDataCommon::SaveWebVipCardInfo", sql);
        return FALSE;
    }
}

// Handles two independent lists: cardOptTypeList sets the amounts, dates and status of the card,
// cardOptList replaces single operations. TRUE needs the first list to be present and no step to
// fail; a reply with only cardOptList stores its operations and still returns FALSE.
BOOL CVelDataCommon::UpdateVipCardInfo(CString strCardID, Json::Value reply)
{
    CDBAdapter* db = VelDataCommonCustWebDB();
    CString sql;
    BOOL result = FALSE;
    try {
        const CString eCard = SqlEscape(strCardID);
        if (Has(reply, "cardOptTypeList")) {
            int cardType = 0;
            double openAmount = 0, openFree = 0, rechargeAmount = 0, rechargeFree = 0, used = 0;
            CString openStart = Today(), openEnd = Today(), rechargeEnd;
            bool returned = false;
            // The loop only collects values; the card is written after it, so an entry without
            // cardType ends the method before any change. Entries of the same type overwrite each
            // other rather than add up, and cardType is that of the last entry.
            for (const Json::Value& e : reply["cardOptTypeList"]) {
                if (!Has(e, "cardType")) return FALSE;
                cardType = Integer(e, "cardType", 0, true);
                switch (Integer(e, "optType", 0, true)) {
                case 0:
                    openAmount = VelDataCommonCustWebNumber(e, "addAmount");
                    openFree = VelDataCommonCustWebNumber(e, "freeAmount");
                    openStart = Text(e, "startDate");
                    openEnd = Text(e, "endDate", Today());
                    break;
                case 1:
                    // For this type the used total arrives in addAmount.
                    used = VelDataCommonCustWebNumber(e, "addAmount");
                    break;
                case 2:
                    rechargeAmount = VelDataCommonCustWebNumber(e, "addAmount");
                    rechargeFree = VelDataCommonCustWebNumber(e, "freeAmount");
                    rechargeEnd = Text(e, "endDate", Today());
                    // Read for its type check alone: a startDate that is not text throws and ends
                    // the update with FALSE. The card's start date stays that of the type 0 entry.
                    Text(e, "startDate");
                    break;
                case 3:
                    returned = true;
                    break;
                default:
                    break;
                }
            }
            // The end date of a type 2 entry wins over that of type 0.
            CString endDate = rechargeEnd.IsEmpty() ? openEnd : rechargeEnd;
            const CString startDate = openStart;
            // The bits are tested in the order 256, 1024, 512, and the first one set decides:
            // whole numbers, two decimals, or only the used count and the dates. With 10 + 2 free
            // from type 0, 5 + 1 free from type 2 and 4 used, the card gets 15 added, 3 free, 4
            // used and 10 + 2 + 5 + 1 - 4 = 14 left.
            if (cardType & 256) {
                // Each amount is cut before adding, so 10.6 and 5.6 make 15, not 16.
                const int oa = static_cast<int>(openAmount), of = static_cast<int>(openFree);
                const int ra = static_cast<int>(rechargeAmount), rf = static_cast<int>(rechargeFree);
                const int u = static_cast<int>(used);
                sql.Format(L"UPDATE T_VipCard SET AddAmount=%d,FreeAmount=%d,UsedAmount=%d,LeaveAmount=%d,StartDate='%s',"
                           L"EndDate='%s' WHERE CardId='%s';",
                           oa + ra, of + rf, u, oa + of + ra + rf - u, SqlEscape(startDate), SqlEscape(endDate), eCard);
                db->ExecDML(sql);
            } else if (cardType & 1024) {
                sql.Format(L"UPDATE T_VipCard SET AddAmount=%.02lf,FreeAmount=%.02lf,UsedAmount=%.02lf,LeaveAmount=%.02lf,"
                           L"StartDate='%s',EndDate='%s' WHERE CardId='%s';",
                           openAmount + rechargeAmount, openFree + rechargeFree, used,
                           openAmount + openFree + rechargeAmount + rechargeFree - used, SqlEscape(startDate),
                           SqlEscape(endDate), eCard);
                db->ExecDML(sql);
            } else if (cardType & 512) {
                sql.Format(L"UPDATE T_VipCard SET UsedAmount=%d,StartDate='%s',EndDate='%s' WHERE CardId='%s';",
                           static_cast<int>(used), SqlEscape(startDate), SqlEscape(endDate), eCard);
                db->ExecDML(sql);
            }
            // Must follow the updates above, which write the normal end date and, for bits 256 and
            // 1024, the remaining amount; run earlier, its values would be overwritten.
            if (returned) {
                endDate = L"1970-01-01";
                // With bit 512 and without 256, LeaveAmount is left as it is; other cards have it
                // set to 0.
                if ((cardType & 512) && !(cardType & 256)) {
                    sql.Format(L"Update T_VipCard set EndDate='%s',Status=2 where CardID='%s'", endDate, eCard);
                } else {
                    sql.Format(L"Update T_VipCard set EndDate='%s',LeaveAmount=0,Status=2 where CardID='%s'", endDate,
                               eCard);
                }
                db->ExecDML(sql);
            }
            result = TRUE;
        }

        if (Has(reply, "cardOptList")) {
            for (const Json::Value& e : reply["cardOptList"]) {
                if (!Has(e, "optID")) return FALSE;
                const CString optID = SqlEscape(Text(e, "optID"));
                // Removing the operation first lets the same reply be applied twice without
                // doubling it.
                sql.Format(L"delete from T_VipCardOptList where OptID='%s'", optID);
                db->ExecDML(sql);
                const CString now = CUtil::GetCurDateTimeString(1);
                // A missing discount is stored as 1 and a missing isTongji as 1, while missing
                // amounts become 0. A missing optDate becomes today, but missing start and end
                // dates stay empty.
                sql.Format(L"INSERT INTO T_VipCardOptList(OptID,CustCode,CustName,CardID,CardNo,CardType,OptType,OptDate,"
                           L"ShopName,AddAmount,FreeAmount,StartDate,EndDate,BillAmount,Discount,GetAmount,UserID,UserName,"
                           L"Remark,IsDelete,IsTongji,CreateDate,UpdateDate) VALUES ('%s','%s','%s','%s','%s',%d,%d,'%s','%s',"
                           L"%.08lf,%.08lf,'%s','%s',%.08lf,%.08lf,%.08lf,'%s','%s','%s',%d,%d,'%s','%s');",
                           optID, SqlEscape(Text(e, "custCode")), SqlEscape(Text(e, "custName")),
                           SqlEscape(Text(e, "cardID")), SqlEscape(Text(e, "cardNo")), Integer(e, "cardType", 0, true),
                           Integer(e, "optType", 0, true), SqlEscape(Text(e, "optDate", Today())),
                           SqlEscape(Text(e, "shopName")), VelDataCommonCustWebNumber(e, "addAmount"), VelDataCommonCustWebNumber(e, "freeAmount"),
                           SqlEscape(Text(e, "startDate")), SqlEscape(Text(e, "endDate")), VelDataCommonCustWebNumber(e, "billAmount"),
                           VelDataCommonCustWebNumber(e, "discount", 1.0), VelDataCommonCustWebNumber(e, "getAmount"), SqlEscape(Text(e, "userID")),
                           SqlEscape(Text(e, "userName")), SqlEscape(Text(e, "remark")), Integer(e, "isDelete", 0, true),
                           Integer(e, "isTongji", 1, true), now, now);
                if (db->ExecDML(sql) < 0) return FALSE;
            }
        }
    } catch (CppSQLite3Exception&) {
        VelDataCommonCustWebLogError(L"CVelDataCommon::UpdateVipCardInfo", sql);
        return FALSE;
    } catch (std::exception&) {
        VelDataCommonCustWebLogError(L"CVelDataCommon::UpdateVipCardInfo", sql);
        return FALSE;
    }
    return result;
}
