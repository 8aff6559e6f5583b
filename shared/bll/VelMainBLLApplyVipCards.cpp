// Received member-card data: operations made in other shops, card numbers
// to register, and card and operation rows of another machine. Card and
// operation ids are the same everywhere, so a repeated row replaces the
// earlier one.
#include "VelMainBLLApply.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cmath>
#include <memory>

namespace vel::apply {

namespace {

using vel::packet::ToInt;
using vel::packet::ToNumber;
using vel::packet::ToText;

// The server's answers carry numbers as JSON numbers or as texts.
double CardNumber(const Json::Value& obj, const char* name, double def)
{
    // A missing member and a JSON null both give the default, so the callers need no test of their
    // own for an absent amount.
    if (!obj.isMember(name) || obj[name].isNull()) return def;
    const Json::Value& v = obj[name];
    // isDouble holds for whole JSON numbers too, so 5 and 5.25 both leave here. What remains, such
    // as the text "5.25", is turned into a number by ToText and ToNumber, with the member's name
    // passed along.
    if (v.isDouble()) {
        if (!std::isfinite(v.asDouble())) throw Refusal(std::string(name) + " is not finite");
        return v.asDouble();
    }
    return ToNumber(ToText(v, name), name);
}

// Whole-number counterpart of CardNumber, with the same default for missing and null. A JSON true
// counts as 1 and false as 0, so flags may arrive in either form.
int CardInt(const Json::Value& obj, const char* name, int def)
{
    if (!obj.isMember(name) || obj[name].isNull()) return def;
    const Json::Value& v = obj[name];
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isDouble()) {
        const double d = v.asDouble();
        // The range is tested before the cast because converting a double that does not fit an int
        // is undefined in C++. Within the range the fraction is dropped: 2.9 becomes 2 and -2.9
        // becomes -2.
        if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) throw Refusal(std::string(name));
        return static_cast<int>(d);
    }
    return ToInt(ToText(v, name), def, name);
}

// Unlike the two number readers, this gives the default for a missing member alone; a member that
// is present, even as null, goes through ToText.
CString CardText(const Json::Value& obj, const char* name, LPCTSTR def = L"")
{
    if (!obj.isMember(name)) return def;
    return ToText(obj[name], name);
}

CString CardToday() { return CUtil::GetCurDateTimeString().Left(10); }

// Writes an amount with eight decimals, so 12.5 becomes 12.50000000. ApplyOperation hands its
// amounts on as such texts, not as JSON numbers.
CString Amount8(double d)
{
    CString s;
    s.Format(L"%.08lf", d);
    return s;
}

// One operation, whichever of the two packet forms it came in. ReadOperation fills it and
// ApplyOperation carries it out. The password and its flag are not used there: ParseOperationList
// writes the password to the card itself.
struct CardOperation {
    CString optID, cardID, custCode, userName, shopName, optDate, remark, startDate, endDate, password;
    bool hasPassword = false;
    int optType = 1, isTongji = 0, isDelete = 0, isUpdateLeave = 0;
    double billAmount = 0, getAmount = 0, discount = 1, addAmount = 0, freeAmount = 0;
};

// One operation object; lowerCase for the server's list, else a table row.
CardOperation ReadOperation(const Json::Value& v, bool lowerCase)
{
    // Refused while parsing, before any step has touched the database. The isMember calls below
    // also need an object.
    if (!v.isObject()) throw Refusal("card operation is not an object");
    // Picks the spelling of a member for the form being read, so both forms share one list of
    // fields and defaults. A new field needs both spellings here, unless one form lacks it.
    auto n = [lowerCase](const char* lower, const char* upper) { return lowerCase ? lower : upper; };
    CardOperation o;
    // The id is what a deletion, the save and the look-up after the save go by, so an operation
    // lacking it cannot be applied.
    if (!v.isMember(n("optID", "OptID"))) throw Refusal("card operation without an id");
    o.optID = CardText(v, n("optID", "OptID"));
    o.cardID = CardText(v, n("cardID", "CardID"));
    o.custCode = CardText(v, n("custCode", "CustCode"));
    o.userName = CardText(v, n("userName", "UserName"));
    o.shopName = CardText(v, n("shopName", "ShopName"));
    o.optType = CardInt(v, n("optType", "OptType"), 1);
    o.optDate = CardText(v, n("optDate", "OptDate"), CardToday());
    o.billAmount = CardNumber(v, n("billAmount", "BillAmount"), 0);
    o.getAmount = CardNumber(v, n("getAmount", "GetAmount"), 0);
    o.discount = CardNumber(v, n("discount", "Discount"), 1);
    o.remark = CardText(v, n("remark", "Remark"));
    o.isTongji = CardInt(v, n("isTongji", "IsTongji"), 0);
    o.isDelete = CardInt(v, n("isDelete", "IsDelete"), 0);
    // A table row is not asked for this flag. It stays 0 there, and ApplyOperation then goes by
    // the answer of the save alone.
    if (lowerCase) o.isUpdateLeave = CardInt(v, "isUpdateLeave", 0);
    o.addAmount = CardNumber(v, n("addAmount", "AddAmount"), 0);
    o.freeAmount = CardNumber(v, n("freeAmount", "FreeAmount"), 0);
    o.startDate = CardText(v, n("startDate", "StartDate"));
    o.endDate = CardText(v, n("endDate", "EndDate"));
    if (lowerCase) {
        // Keeps a missing password apart from an empty one: a member that is present is written to
        // the card even when its text is empty.
        o.hasPassword = v.isMember("password");
        o.password = CardText(v, "password");
    }
    return o;
}

// Carries out one operation for both the server's list and a single row. True means the caller may
// go on; false makes the caller's step return 0.
bool ApplyOperation(const CardOperation& o)
{
    if (o.isDelete != 0) {
        // An operation that is not here, or was taken back already, has
        // nothing to undo.
        CVelDataCommon::DeleteVipOpt(o.optID);
        return true;
    }
    // These go to the save as named values and not as arguments, so a date can be left out
    // altogether instead of being passed as an empty text.
    Json::Value changes(Json::objectValue);
    changes["AddAmount"] = Amount8(o.addAmount).ToUtf8();
    changes["FreeAmount"] = Amount8(o.freeAmount).ToUtf8();
    // An operation that sets no validity leaves the card's dates alone.
    if (!o.startDate.IsEmpty()) changes["StartDate"] = o.startDate.ToUtf8();
    if (!o.endDate.IsEmpty()) changes["EndDate"] = o.endDate.ToUtf8();
    const BOOL saved = CVelDataCommon::SaveVipCardOpt(o.optID, o.custCode, o.cardID, o.userName, o.shopName, o.optType,
                                                      o.optDate, o.remark, o.isTongji, 0, o.isUpdateLeave, changes,
                                                      o.billAmount, o.discount, o.getAmount);
    // With the card left alone the save answers FALSE though the row is in.
    if (saved || (o.isUpdateLeave != 0 && CDBAdapter::GetInstance()->ScalarBound(
                                               L"SELECT COUNT(*) FROM T_VipCardOptList WHERE OptID=?", {o.optID}) != L"0"))
        return true;
    Log(L"保存跨店消费记录失败！");
    return false;
}

// The whole list is read before the step is built, so one malformed entry refuses the packet
// before any of its operations is applied. The step neither looks at env.own nor passes anything
// on.
Step ParseOperationList(const Envelope& env)
{
    const Fields d(env.data);
    const Json::Value& list = d.Value("cardOptList");
    if (list.isNull()) return [] { return 1; };
    if (!list.isArray()) throw Refusal("cardOptList is not a list");
    auto ops = std::make_shared<std::vector<CardOperation>>();
    for (const Json::Value& v : list) ops->push_back(ReadOperation(v, true));
    return [ops] {
        CDBAdapter& db = *CDBAdapter::GetInstance();
        for (const CardOperation& o : *ops) {
            // Operations for a card that is not held here are skipped without failing the packet.
            // The count comes back as text, hence the comparison with "0".
            if (db.ScalarBound(L"select Count(*) as ItemCount from T_VipCard where CardID=?", {o.cardID}) == L"0")
                continue;
            // An operation without a password leaves the card's as it is.
            if (o.hasPassword) db.ExecBound(L"Update T_VipCard Set PassWord=? where CardID=?", {o.password, o.cardID});
            // The first failure ends the run with 0, and the operations after it are not tried.
            // List order is kept, so of two passwords for one card the later one stays.
            if (!ApplyOperation(o)) return 0;
        }
        return 1;
    };
}

struct CardNumberRow {
    CString cardNo, cardName, password;
};

// Registers card numbers under the product they belong to. As with the operation list, all entries
// are read first and nothing is passed on.
Step ParseCardNumbers(const Envelope& env)
{
    const Fields d(env.data);
    const Json::Value& list = d.Value("cardInfoList");
    if (list.isNull()) {
        Log(L"没有会员卡内容！");
        return [] { return 1; };
    }
    if (!list.isArray()) throw Refusal("cardInfoList is not a list");
    auto rows = std::make_shared<std::vector<CardNumberRow>>();
    for (const Json::Value& v : list) {
        const Fields f(v, "card");
        rows->push_back({f.Text("cardNo"), f.Text("cardName"), f.Text("initPassWord")});
    }
    return [rows] {
        CDBAdapter& db = *CDBAdapter::GetInstance();
        CCustomerBLL cust;
        const CString now = CUtil::GetCurDateTimeString();
        for (const CardNumberRow& r : *rows) {
            // The product is sought by the card number's rule first and by the card name second.
            // When neither finds one, the number is skipped, and the step still returns 1.
            CString prodID = cust.FindCardRuleProduct(r.cardNo);
            if (prodID.IsEmpty())
                prodID = db.ScalarBound(L"SELECT ProdID FROM V_PRODLISTEX where ProdName=?", {r.cardName});
            if (prodID.IsEmpty()) continue;
            // Removing the earlier manual row first leaves one such row per number when the packet
            // comes twice, also if the number now belongs to another product. Rows with a
            // different BillType are not touched.
            db.ExecBound(L"delete from T_ProdIMEI where IMEINO=? And BillType='手动添加'", {r.cardNo});
            db.ExecBound(L"INSERT INTO T_ProdIMEI(ProdID,BillType,BillDate,IMEINO,IMEIPwd,IMEICount,CreateDate,"
                         L"UpdateDate) VALUES(?,'手动添加',?,?,?,1,?,?)",
                         {prodID, CardToday(), r.cardNo, r.password, now, now});
        }
        return 1;
    };
}

struct CardRow {
    CString cardID, custCode, custName, cardNo, cardName, shopName, initPassword, password, startDate, endDate, remark,
        userID, userName;
    int cardType = 0, status = 0;
    // Used just when the card is inserted. If a card here has 80 left and a late packet says 100,
    // the update leaves the 80 standing.
    double add = 0, free = 0, used = 0, leave = 0;
};

Step ParseCardRow(const Envelope& env)
{
    // This comes before the checks below, so an own packet or one without data is done with at
    // once and is never refused for its content.
    if (env.own || env.data.isNull()) return [] { return 1; };
    const Json::Value& v = env.data;
    if (!v.isObject()) throw Refusal("card row is not an object");
    auto c = std::make_shared<CardRow>();
    c->cardID = CardText(v, "CardID");
    c->custCode = CardText(v, "CustCode");
    c->custName = CardText(v, "CustName");
    c->cardNo = CardText(v, "CardNo");
    c->cardName = CardText(v, "CardName");
    c->cardType = CardInt(v, "CardType", 0);
    c->shopName = CardText(v, "ShopName");
    c->initPassword = CardText(v, "InitPassWord");
    c->password = CardText(v, "PassWord");
    c->add = CardNumber(v, "AddAmount", 0);
    c->free = CardNumber(v, "FreeAmount", 0);
    c->used = CardNumber(v, "UsedAmount", 0);
    c->leave = CardNumber(v, "LeaveAmount", 0);
    c->startDate = CardText(v, "StartDate");
    // A row that lacks the member altogether gets today as its end date, while a missing start
    // date stays empty.
    c->endDate = CardText(v, "EndDate", CardToday());
    c->remark = CardText(v, "Remark");
    c->userID = CardText(v, "UserID");
    c->userName = CardText(v, "UserName");
    c->status = CardInt(v, "Status", 0);
    // The step shares ownership of the parsed row but holds env by reference, so the envelope must
    // live until the step has run.
    return [c, &env] {
        CDBAdapter& db = *CDBAdapter::GetInstance();
        const CString now = CUtil::GetCurDateTimeString();
        // A card that is here already is updated: one row per card. Its
        // amounts are what the operations applied here moved; the packet's
        // are those of the moment it was written, so a late or repeated copy
        // keeps them.
        if (db.ScalarBound(L"SELECT COUNT(*) FROM T_VipCard WHERE CardID=?", {c->cardID}) != L"0")
            db.ExecBound(L"Update T_VipCard set CustCode=?,CustName=?,CardNo=?,CardName=?,CardType=?,ShopName=?,"
                         L"InitPassWord=?,PassWord=?,StartDate=?,EndDate=?,Remark=?,UserID=?,UserName=?,Status=?,"
                         L"UpdateDate=? where CardID=?",
                         {c->custCode, c->custName, c->cardNo, c->cardName, c->cardType, c->shopName, c->initPassword,
                          c->password, c->startDate, c->endDate, c->remark, c->userID, c->userName, c->status, now,
                          c->cardID});
        else
            db.ExecBound(L"Insert into T_VipCard(CardID,CustCode,CustName,CardNo,CardName,CardType,ShopName,"
                         L"InitPassWord,PassWord,AddAmount,FreeAmount,UsedAmount,LeaveAmount,StartDate,EndDate,Remark,"
                         L"UserID,UserName,Status,CreateDate,UpdateDate) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                         {c->cardID, c->custCode, c->custName, c->cardNo, c->cardName, c->cardType, c->shopName,
                          c->initPassword, c->password, c->add, c->free, c->used, c->leave, c->startDate, c->endDate,
                          c->remark, c->userID, c->userName, c->status, now, now});
        // Passed on after the row is written, by card id and under the received key. If that fails
        // the step returns 0 although the statement above has run; running it again then takes the
        // update branch.
        if (env.Relays() && !CVelDataCommon::MakeWebVipCardFile(c->cardID, 1, env.dataKey)) return 0;
        return 1;
    };
}

// Applies one operation in the table-row form. Unlike ParseOperationList it does not first ask
// whether the card is held here.
Step ParseOperationRow(const Envelope& env)
{
    if (env.own) return [] { return 1; };
    auto o = std::make_shared<CardOperation>(ReadOperation(env.data, false));
    return [o, &env] {
        // A failed operation is not passed on. A deletion counts as applied, so it is passed on by
        // its id as well.
        if (!ApplyOperation(*o)) return 0;
        if (env.Relays() && !CVelDataCommon::MakeWebVipOptFile(o->optID, 1, env.dataKey)) return 0;
        return 1;
    };
}

} // namespace

// Ties packet names to their parsers. Nothing is added to the deletes table: taking back an
// operation arrives as an ordinary operation with its delete flag set, which ApplyOperation
// handles.
void AddVipCardHandlers(HandlerTable& t)
{
    t.update.push_back({L"VIPOPTLIST", &ParseOperationList});
    t.update.push_back({L"VIPCARDBASEINFO", &ParseCardNumbers});
    t.update.push_back({L"WEBVIPCARDINFO", &ParseCardRow});
    t.update.push_back({L"WEBVIPCARDOPTLIST", &ParseOperationRow});
}

} // namespace vel::apply
