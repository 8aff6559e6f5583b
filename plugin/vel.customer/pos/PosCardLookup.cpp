/*
 * Finds a member card by its number and moves it into, or clears it from, a payment dialog's
 * fields. The local database is read first; on a miss the mobile service is asked and its answer
 * stored, then the same local read runs once more. The fetch hands back no outcome of its own, so
 * success shows only in that second read. A caller has to check found first, then the refusal
 * text, before it accepts the card.
 */
#include "PosCardLookup.h"

#include "AESHelper.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelServerUrlEx.h"

#include <exception>

namespace vel::pos {
namespace {

void CardLookupLog(const CString& text) { CSuperLog::WriteLog(text, 1, true); }

} // namespace

int FetchServerVipCard(const CString& strCardNo, LPCTSTR szWho, CWnd* pTipOwner)
{
    const CString who(szWho);
    try {
        const CString url = CCustomerBLL::MobServiceUrl(CVelServerUrlEx::m_VELVIPCARDOPT_DOWNLOAD,
                                                        L"userName=%s|fileKey=%s",
                                                        {CUtil::GetMemoryValue(L"APPACCOUNT"), strCardNo});
        if (url.IsEmpty()) return 1;
        CString reply = CHttpHelper::SendRequestByGet(url, 0);
        // The next test compares the whole reply, so "001" followed by a line break would miss it
        // untrimmed.
        reply.Trim();
        if (reply == L"001") {
            CardLookupLog(L"账号密码错误或不存在。");
            return 1;
        }
        if (reply == CVelServerUrlEx::m_VELSERVER_RESULT_SERERR ||
            reply.Find(CVelServerUrlEx::m_VELSERVER_RESULT_ERROR) >= 0) {
            CardLookupLog(who + L"::GetWebVipCard() 服务器异常。");
            return 1;
        }
        if (reply.Find(L"-3") > 0) {
            ShowToolTips(L"客户资料不存在，请稍候重试！", pTipOwner, 96, 0, 0, 1000, 380, 32);
            return 1;
        }
        // Decoding waits until here because the error codes above are looked for in the raw reply.
        const CString text = CCustomerBLL::DecodeMobReply(reply);
        if (text.Find(L"cardInfo") < 0) {
            CardLookupLog(L"CVipCardDlg::GetWebVipCard()" + reply);
            return 1;
        }
        Json::Value data;
        // Text that does not parse, or parses to null, ends the fetch without a log line or a
        // database write.
        if (!CJsonHelper::ParseJsonData(text, data) || data.isNull()) return 1;
        // Stored whole or not at all; a failed commit is logged as any failure.
        if (!vel::db::InTransaction([&] { return CVelDataCommon::SaveWebVipCardInfo(data) != FALSE; }))
            CardLookupLog(who + L"::GetWebVipCard() ERROR!");
    } catch (CppSQLite3Exception&) {
        CardLookupLog(who + L"::GetWebVipCard() ERROR!");
    } catch (std::exception&) {
        CardLookupLog(who + L"::GetWebVipCard() ERROR!");
    }
    return 1;
}

PosVipCard LookupPosVipCard(const CString& strCardNo, LPCTSTR szWho, CWnd* pTipOwner)
{
    PosVipCard card;
    // Fills card from the first row and leaves it untouched when there is none, so after two
    // misses found is still false.
    auto find = [&] {
        CppSQLite3Query q = CVelDataCommon::GetVipCardInfo(strCardNo, L"");
        if (q.numFields() == 0 || q.eof()) return false;
        card.found = true;
        card.id = q.getStringField(L"CardID", L"");
        card.type = q.getIntField(L"CardType", 0);
        card.status = q.getIntField(L"Status", 0);
        card.password = q.getStringField(L"PassWord", L"");
        card.balance = CUtil::GetFormatString(q.getFloatField(L"LeaveAmount", 0.0), 2, 0);
        return true;
    };
    if (!find()) {
        FetchServerVipCard(strCardNo, szWho, pTipOwner);
        find();
    }
    return card;
}

const wchar_t* PosVipCardRefusal(const PosVipCard& card)
{
    // Tests a single bit: type 1025 (1024 + 1) passes, 1023 is refused. A card that was not found
    // has type 0 and would get this text too.
    if ((card.type & 1024) == 0) return L"会员卡不是储值卡，不能在收银台使用！";
    // A null Status was read as 0 by the lookup, so it is refused here as well.
    if (card.status == 0) return L"会员卡还没有开卡，不能使用！";
    if (card.status == 2) return L"会员卡已经退卡，不能使用！";
    return nullptr;
}

CString PosVipCardPassword(const PosVipCard& card)
{
    if (card.password.IsEmpty()) return CString();
    return CAESHelper().AESDecryption(card.password, CAESHelper::GetParamKey(), CAESHelper::GetParamIV());
}

void RefusePayCard(const PayCardFields& fields)
{
    // The struct is const but its members are references, so these writes reach the dialog's own
    // id and controls.
    fields.cardID.Empty();
    fields.cardPay.SetWindowTextW(L"0.00");
    fields.balance.SetWindowTextW(L"0.00");
}

void AcceptPayCard(const PayCardFields& fields, const PosVipCard& card, const CVelNumberEdit& due)
{
    fields.cardID = card.id;
    fields.balance.SetWindowTextW(card.balance);
    CString amount;
    due.GetWindowText(amount);
    fields.cardPay.SetWindowTextW(amount);
}

} // namespace vel::pos
