// Received sale and purchase bills: the own packet takes the final number
// over, a foreign one is saved through the module's own save, stamped with
// its origin and passed on by the host.
#include "VelMainBLLApply.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "SupplierBll.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

namespace vel::apply {

namespace {

using vel::packet::ToInt;
using vel::packet::ToText;

struct BillKind {
    bool sale;
    LPCTSTR table, idColumn;
    LPCTSTR renameHead, renameLines; // (final number, id)
    int codeType;                    // bill-type index of the numbering
};

const BillKind kSale = {true, L"T_Sale", L"SaleID", L"Update T_Sale set BillCode=? where SaleID=?",
                        L"Update T_SaleList set SaleBillCode=? where SaleID=?", 0};
const BillKind kPur = {false, L"T_Purchase", L"PurID", L"Update T_Purchase set BillCode=? where PurID=?",
                       L"Update T_PurchaseList set PurBillCode=? where PurID=?", 2};

// Sale line members in the order of the save's line record; unit members
// become unit names when the step runs.
const char* const kSaleLine[] = {"SaleContent", "SaleProperty", "SaleUnitCode", "SaleShowUnitCode", "Coefficient",
                                 "SaleCount", "SaleShowCount", "SalePrice", "SaleShowPrice", "SaleDiscountRate",
                                 "SaleDiscountPrice", "SaleAmount", "Remark", "SalePicture", "SaleItemID", "SaleCode",
                                 "Copies", "SaleCost", "Bonus", "ProdSNOFlag", "ProdSNO", "RowID", "DeductCount"};
const char* const kPurLine[] = {"ProdName", "ProdProperty", "ProdUnitCode", "ProdShowUnitCode", "Coefficient",
                                "ProdCount", "ProdShowCount", "ProdPrice", "ProdShowPrice", "ProdDiscountRate",
                                "ProdDiscountPrice", "ProdAmount", "Remark", "ProdPicture", "ProdItemID", "ProdCode",
                                "PurOrderID", "PurOrderItemID", "ProdSNOFlag", "ProdSNO", "RowID"};
// Members that the save reads as numbers: refused when not finite.
const char* const kNumbers[] = {"Coefficient", "SaleCount", "SaleShowCount", "SalePrice", "SaleShowPrice",
                                "SaleDiscountRate", "SaleDiscountPrice", "SaleAmount", "Copies", "SaleCost", "Bonus",
                                "DeductCount", "ProdCount", "ProdShowCount", "ProdPrice", "ProdShowPrice",
                                "ProdDiscountRate", "ProdDiscountPrice", "ProdAmount"};

// Where each of kNumbers sits in a kind's line record, -1 when the kind's
// lines have no such member.
using NumberPlaces = std::array<int, std::size(kNumbers)>;

NumberPlaces PlacesIn(const char* const* names, size_t count)
{
    NumberPlaces places{};
    for (size_t k = 0; k < std::size(kNumbers); ++k) {
        places[k] = -1;
        for (size_t i = 0; i < count; ++i)
            if (std::strcmp(kNumbers[k], names[i]) == 0) places[k] = static_cast<int>(i);
    }
    return places;
}

const NumberPlaces& SaleNumberPlaces()
{
    static const NumberPlaces places = PlacesIn(kSaleLine, std::size(kSaleLine));
    return places;
}

const NumberPlaces& PurNumberPlaces()
{
    static const NumberPlaces places = PlacesIn(kPurLine, std::size(kPurLine));
    return places;
}

struct BillPacket {
    const BillKind* kind = nullptr;
    CString billCode, fileKey, clientBillCode, clientNo, companyName, isSystem, billDate;
    std::vector<CString> main;             // from index 2 on; 0 and 1 are filled by the step
    std::vector<std::vector<CString>> lines; // unit ids at 2 and 3 until the step
    std::vector<std::vector<CString>> accounts;
    Json::Value extend;
    std::vector<Json::Value> lineExtends;
    int isClient = 1;
    CString stampClientNo;
    double getAmount = 0;
};

BillPacket Read(const BillKind& kind, const Envelope& env)
{
    const Fields d(env.data);
    BillPacket b;
    b.kind = &kind;
    b.billCode = d.Text("BillCode");
    b.fileKey = d.Text("FileKey");
    b.clientBillCode = d.Text("ClientBillCode");
    b.clientNo = d.Text("ClientNo");
    if (env.own) return b;

    b.companyName = d.Text("CompanyName");
    b.isSystem = d.Text("IsSystem", L"0");
    b.billDate = d.Text("BillDate");
    b.main = {b.companyName, b.billDate, d.Text("Remark"), d.Text("SendAddr"), d.Text("UserName"),
              d.Text("BillAmount"), d.Text("DiscountRate"), d.Text("DiscountAmount"), d.Text("GetAmount")};
    if (kind.sale) {
        for (const char* m : {"BillType", "Copies", "EmpName", "PaymentType", "LogisticsName"})
            b.main.push_back(d.Text(m));
    }
    b.main.push_back(d.Text("BalAmount", L"0"));
    for (const char* m : {"BillAmount", "DiscountRate", "DiscountAmount", "GetAmount", "BalAmount"})
        CheckNumber(d.Text(m), m);
    b.getAmount = vel::packet::ToNumber(d.Text("GetAmount"), "GetAmount");

    const Json::Value& lines = d.Value("BillData");
    if (!lines.isNull() && !lines.isArray()) throw Refusal("BillData is not a list");
    const char* const* names = kind.sale ? kSaleLine : kPurLine;
    const size_t count = kind.sale ? std::size(kSaleLine) : std::size(kPurLine);
    const NumberPlaces& places = kind.sale ? SaleNumberPlaces() : PurNumberPlaces();
    b.lines.reserve(lines.size());
    for (const Json::Value& e : lines) {
        const Fields l(e, "line");
        std::vector<CString> rec(kind.sale ? 23 : 22);
        rec[0] = ToText(l.Value(names[0]), names[0]);
        if (!rec[0].IsEmpty()) {
            // Each member is looked up once: a missing one and a null one
            // both read as empty text, save the deducted count's "0".
            for (size_t i = 1; i < count; ++i) {
                const Json::Value& v = l.Value(names[i]);
                rec[i] = (kind.sale && i == 22 && v.isNull()) ? l.Text(names[i], L"0") : ToText(v, names[i]);
            }
            // A number of the record is checked in the text just read (empty
            // text, as a missing member, is a finite zero); the other kind's
            // numbers only when the line carries them.
            for (size_t k = 0; k < std::size(kNumbers); ++k) {
                const char* n = kNumbers[k];
                if (places[k] >= 0) CheckNumber(rec[static_cast<size_t>(places[k])], n);
                else if (l.Has(n)) CheckNumber(l.Text(n), n);
            }
        }
        b.lines.push_back(std::move(rec));
    }
    const Json::Value& money = d.Value("RecData");
    if (money.isArray()) {
        for (const Json::Value& e : money) {
            const Fields a(e, "RecData");
            const CString amount = a.Text("RecAmount", L"0.0");
            CheckNumber(amount, "RecAmount");
            const CString id = a.Text("AccountID", L"0");
            ToInt(id, 0, "AccountID");
            b.accounts.push_back({a.Text("AccountName"), amount, id});
        }
    } else if (!money.isNull() && !money.isString()) {
        throw Refusal("RecData is not a list");
    }
    b.extend = d.Value("BillExtend");
    if (!b.extend.isNull() && !b.extend.isObject() && !b.extend.isString()) throw Refusal("BillExtend");
    if (b.extend.isString()) b.extend = Json::Value();
    if (kind.sale) {
        const Json::Value& ext = d.Value("BillListExtend");
        if (ext.isArray())
            for (const Json::Value& e : ext) b.lineExtends.push_back(e);
    }
    b.isClient = ToInt(d.Text("IsClient", L"1"), 0, "IsClient");
    b.stampClientNo = d.Text("ClientNo", L"1");
    return b;
}

int TakeNumberOver(const BillPacket& b)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const BillKind& k = *b.kind;
    CString id = CVelDataCommon::GetFieldByFileKey(b.fileKey, k.table, k.idColumn);
    if (id == L"0" || id.IsEmpty()) {
        if (k.sale) {
            CCustomerBLL cust;
            id.Format(L"%d", cust.GetSaleIDByClientBillCode(b.clientBillCode, b.clientNo));
        } else {
            CSupplierBll sup;
            id = sup.GetPurIDByClientBillCode(b.clientBillCode, b.clientNo);
        }
    }
    const int nID = std::wcstol(id.GetString(), nullptr, 10);
    if (nID > 0) {
        db.ExecBound(k.renameHead, {b.billCode, nID});
        db.ExecBound(k.renameLines, {b.billCode, nID});
    }
    // An empty key or number would match rows of other bills.
    if (!b.fileKey.IsEmpty())
        db.ExecBound(L"Update T_Receipts set BillID=?,BillCode=? where SrcBillFileKey=?", {nID, b.billCode, b.fileKey});
    if (!b.clientBillCode.IsEmpty() && b.clientBillCode != b.billCode) {
        for (LPCTSTR sql : {L"Update T_BillExtend set BillID=? where BillID=?",
                            L"Update T_BillListExtend set BillID=? where BillID=?",
                            L"Update T_ProdStock set BillCode=? where BillCode=?"})
            db.ExecBound(sql, {b.billCode, b.clientBillCode});
        // Every receipt of the bill follows it, its own and those made later
        // under the provisional number (the provisional numbers of sale and
        // purchase bills differ, so the number and id name this bill alone).
        if (nID > 0)
            for (LPCTSTR sql : {L"Update T_ReceiptsMain set BillCode=? where BillCode=? and BillID=?",
                                L"Update T_Receipts set BillCode=? where BillCode=? and BillID=?"})
                db.ExecBound(sql, {b.billCode, b.clientBillCode, nID});
    }
    return 1;
}

int SaveForeign(BillPacket b, const Envelope& env)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const BillKind& k = *b.kind;
    CCustomerBLL cust;
    CSupplierBll sup;
    CString error;

    // The partner a bill names: created inside the packet's transaction, so
    // it goes with a bill that fails.
    if (!EnsurePartner(k.sale, b.companyName)) return 0;

    CString localID = CVelDataCommon::GetFieldByFileKey(b.fileKey, k.table, k.idColumn);
    CString number;
    if (!localID.IsEmpty() && localID != L"0")
        number = k.sale ? cust.GetBillCodeByID(localID, 1) : sup.GetPurBillCodeByID(localID);
    else
        localID = L"0";
    number = NumberForReceived(k.codeType, number, b.billCode, b.clientBillCode, b.billDate);

    std::vector<CString> main = {localID, number};
    main.insert(main.end(), b.main.begin(), b.main.end());
    // The lines of a bill mostly share a few units: each is looked up once.
    std::map<CString, CString> unitNames;
    auto unitName = [&](const CString& id) -> const CString& {
        auto at = unitNames.find(id);
        if (at == unitNames.end()) at = unitNames.emplace(id, cust.GetUnitName(id)).first;
        return at->second;
    };
    for (auto& line : b.lines) {
        if (line[0].IsEmpty()) continue;
        line[2] = unitName(line[2]);
        line[3] = unitName(line[3]);
    }
    const CString newID = k.sale ? cust.SaveSaleBill(error, main, b.lines, b.accounts, b.extend, b.lineExtends)
                                 : sup.SavePurBill(error, main, b.lines, b.accounts, b.extend);
    if (newID.IsEmpty() || newID == L"0") {
        Log(error.IsEmpty() ? CString(L"ApplySyncFile: the bill was not saved ") + number : error);
        return 0;
    }
    // The save may have moved the number on when it was taken meanwhile.
    const CString saved = k.sale ? cust.GetBillCodeByID(newID, 1) : sup.GetPurBillCodeByID(newID);
    if (!saved.IsEmpty()) number = saved;
    if (b.fileKey.IsEmpty()) b.fileKey = CUtil::GetMiliSecondTime();
    CString stamp;
    stamp.Format(L"Update %s set IsClient=?,ClientNo=?,ClientBillCode=?,FileKey=?,IsSystem=? where %s=?", k.table,
                 k.idColumn);
    db.ExecBound(stamp, {b.isClient, b.stampClientNo, b.clientBillCode, b.fileKey, b.isSystem,
                         static_cast<int>(std::wcstol(newID.GetString(), nullptr, 10))});
    db.ExecBound(L"Update T_Receipts set BillID=?,BillCode=? where SrcBillFileKey=?",
                 {static_cast<int>(std::wcstol(newID.GetString(), nullptr, 10)), number, b.fileKey});
    if (k.sale) {
        if (!CVelDataCommon::SaveSaleBillIMEI(number)) return 0;
    }
    if (env.Relays()) {
        const int written = k.sale ? CVelDataCommon::MakeSaleBillFile(number, 1, env.dataKey, 1)
                                   : CVelDataCommon::MakePurBillFile(number, 1, env.dataKey);
        if (!written) return 0;
    }
    if (k.sale) {
        CVelDataCommon::MakeMobSaleBillFile(number, 0);
        // Nothing paid, or no points rule: no points, and the bill stands.
        cust.SaveBillScore(b.companyName, number, 3, L"", b.getAmount, 0);
    } else {
        CVelDataCommon::MakeMobPurBillFile(number, 0);
    }
    return 1;
}

template <const BillKind& K>
Step ParseBill(const Envelope& env)
{
    auto b = std::make_shared<BillPacket>(Read(K, env));
    if (env.own) return [b] { return TakeNumberOver(*b); };
    return [b, &env] { return SaveForeign(*b, env); };
}

} // namespace

void AddBillHandlers(HandlerTable& t)
{
    t.update.push_back({L"SALEBILL", &ParseBill<kSale>, true});
    t.update.push_back({L"PURBILL", &ParseBill<kPur>, true});
}

} // namespace vel::apply
