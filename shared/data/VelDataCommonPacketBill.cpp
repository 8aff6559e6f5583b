// Bill packets: the frame every bill kind shares, receipt and payment bills,
// quotations; purchase bill serial numbers.
#include "VelDataCommonPacket.h"

#include "CompactJson.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <map>
#include <vector>

using namespace vel::packet;

namespace {

const BillKind kRecBill = {L"RECBILL", L"ZRECBILL", L"SELECT * FROM T_ReceiptsMain WHERE RecCode=? ",
                           L"SELECT * FROM T_Receipts WHERE RecCode=?", false, nullptr, nullptr};

const BillKind kSaleOffer = {L"SALEOFFER", L"SALEOFFER", L"SELECT * FROM T_SaleOfferMain WHERE BillCode=? ",
                             L"SELECT * FROM T_SaleOfferItem WHERE BillCode=?", false, nullptr, nullptr};

// WriteBill, the head read already when head is given (standing on its row).
int WriteBillRows(const BillKind& kind, const CString& code, CString& path, int notify, const CString& dataKey,
                  const std::function<void(Json::Value&)>& addMembers, CppSQLite3Query* head)
{
    path.Empty();
    CDBAdapter* db = CDBAdapter::GetInstance();
    const auto notFound = [&kind, &code] {
        // The query as it ran, its parameter in place.
        CString ran = kind.header;
        ran.Replace(L"?", L"'" + SqlEscape(code) + L"'");
        Log(ran + L"找不到单据！");
        return 0;
    };
    const auto headRows = [&] { return head != nullptr ? std::move(*head) : db->QueryBound(kind.header, {code}); };
    // The lists and the head go into the text as they are read, without a
    // tree of them.
    std::vector<std::pair<const char*, std::string>> lists;
    lists.emplace_back("BillData", RowArrayText(db->QueryBound(kind.lines, {code})));
    if (kind.lineExtend)
        lists.emplace_back("BillListExtend",
                           RowArrayText(db->QueryBound(L"SELECT * FROM T_BillListExtend WHERE BillID=?", {code})));
    if (kind.money != nullptr) lists.emplace_back("RecData", RowArrayText(db->QueryBound(kind.money, {code})));
    if (kind.extendType != nullptr)
        lists.emplace_back("BillExtend", CVelDataCommon::GetBillExtendText(code, kind.extendType));
    Json::Value added(Json::objectValue);
    if (addMembers) addMembers(added);

    std::map<std::string, std::string> more;
    bool allText = true;
    for (auto it = added.begin(); it != added.end() && allText; ++it)
        allText = CompactJsonSpliced(more[it.name()], *it, {});
    if (allText) {
        for (auto& [member, text] : lists) more[member] = std::move(text);
        const std::string data = RowObjectText(headRows(), more);
        if (data.empty()) return notFound();
        path = WritePacketText(kind.dataType, L"U", kind.label, code, data, dataKey, false);
    } else {
        // A floating-point number among the added members, which only
        // jsoncpp writes: the whole packet through the tree.
        Json::Value data = FirstRow(headRows());
        if (data.isNull()) return notFound();
        for (auto it = added.begin(); it != added.end(); ++it) data[it.name()] = *it;
        path = WritePacket(kind.dataType, L"U", kind.label, code, std::move(data), lists, dataKey, false);
    }
    if (path.IsEmpty()) {
        Log(L"WRITE C DATA ERROE");
        return 0;
    }
    if (kind.receipt != nullptr) {
        // The money travels under the bill's key: a relayed bill's receipt
        // comes back to its origin as its own, which takes the number over.
        CppSQLite3Query recHead;
        int at = -1;
        if (kind.receiptHead != nullptr) {
            recHead = db->QueryBound(kind.receiptHead, {code});
            // No head: the bill has no receipt (its number is unique).
            at = recHead.eof() ? -2 : WrittenColumn(recHead, "RecCode");
        }
        if (at >= 0) {
            // The head found through the bill is the one its number finds.
            const CString recCode = recHead.getStringField(at, L"");
            CString recPath;
            if (!recCode.IsEmpty()) WriteBillRows(kRecBill, recCode, recPath, 1, dataKey, nullptr, &recHead);
        } else if (at == -1) {
            recHead.finalize();
            const CString recCode = db->ScalarBound(kind.receipt, {code});
            if (!recCode.IsEmpty()) CVelDataCommon::MakeRecBillFile(recCode, 1, dataKey);
        }
    }
    if (notify) {
        // After the packets of this bill have their names.
        CDBAdapter::GetInstance()->AtTransactionEnd([](bool committed) {
            if (committed) PostNotice();
        });
    }
    return 1;
}

} // namespace

namespace vel::packet {

int WriteBill(const BillKind& kind, const CString& code, CString& path, int notify, const CString& dataKey,
              const std::function<void(Json::Value&)>& addMembers)
{
    return WriteBillRows(kind, code, path, notify, dataKey, addMembers, nullptr);
}

} // namespace vel::packet

int CVelDataCommon::MakeRecBillFile(CString strRecCode, CString& strPath, int iNotify, CString strDataKey)
{
    return WriteBill(kRecBill, strRecCode, strPath, iNotify, strDataKey, nullptr);
}

int CVelDataCommon::MakeRecBillFile(CString strRecCode, int iNotify, CString strDataKey)
{
    CString path;
    return MakeRecBillFile(strRecCode, path, iNotify, strDataKey);
}

int CVelDataCommon::MakeRecBillFile(CString strRecCode, int iNotify, CString strDataKey,
                                    const CString& strScoreBillCode, double dScoreAmount)
{
    CString path, amount;
    amount.Format(L"%.02lf", dScoreAmount);
    return WriteBill(kRecBill, strRecCode, path, iNotify, strDataKey, [&](Json::Value& added) {
        added["ScoreBillCode"] = U8(strScoreBillCode);
        added["ScoreAmount"] = U8(amount);
    });
}

int CVelDataCommon::MakeSaleOfferFile(CString strBillCode, CString& strPath, int iNotify, CString strDataKey)
{
    return WriteBill(kSaleOffer, strBillCode, strPath, iNotify, strDataKey, nullptr);
}

int CVelDataCommon::MakeSaleOfferFile(CString strBillCode, int iNotify, CString strDataKey)
{
    CString path;
    return MakeSaleOfferFile(strBillCode, path, iNotify, strDataKey);
}

int CVelDataCommon::SavePurBillIMEI(CString strBillCode)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    // Kept statements: every purchase save runs this, mostly for lines
    // without serial numbers, which the query leaves out.
    db->ExecBound(L"DELETE FROM T_ProdIMEI WHERE BillType='进货单' AND BillCode=?", {strBillCode});
    const CString now = CUtil::GetCurDateTimeString();
    struct Serial {
        CString prod, item, company, date, serial;
        int count;
    };
    std::vector<Serial> serials;
    {
        CppSQLite3Query q = db->QueryBound(L"SELECT ProdSNO,ProdCount,ProdCode,ProdItemID,CompanyCode,BillDate "
                                           L"FROM T_PurchaseList WHERE PurBillCode=? AND ProdSNO<>''",
                                           {strBillCode});
        for (; !q.eof(); q.nextRow()) {
            CString sno = q.getStringField(0, L"");
            sno.Trim();
            if (sno.IsEmpty()) continue;
            sno.Replace(L",", L";");
            CStringArray pieces;
            CUtil::splitString(sno, ';', pieces);
            const int count = std::wcstol(q.getStringField(1, L"").GetString(), nullptr, 10) > 0 ? 1 : -1;
            for (int i = 0; i < pieces.GetSize(); ++i) {
                CString serial = pieces[i];
                serial.Trim();
                if (serial.IsEmpty()) continue;
                serials.push_back({q.getStringField(2, L""), q.getStringField(3, L""), q.getStringField(4, L""),
                                   q.getStringField(5, L""), serial, count});
            }
        }
        q.finalize();
    }
    for (const Serial& s : serials)
        db->ExecBound(L"INSERT INTO T_ProdIMEI(ProdID,ProdItemID,CustID,BillType,BillCode,BillDate,IMEINO,IMEICount,"
                      L"CreateDate,UpdateDate) VALUES(?,?,?,'进货单',?,?,?,?,?,?)",
                      {s.prod, s.item, s.company, strBillCode, s.date, s.serial, s.count, now, now});
    return 1;
}
