// Saving a sale bill: number, replacement of the stored version, customer,
// head, lines with their stock, line extensions and member cards, the cash
// receipt, the customer's amounts, the number counter and the packets, all in
// the caller's transaction.
#include "BillNumbers.h"
#include "CustomerBLL.h"
#include "CustomerBLLSaleRows.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelDataCommonBillHelpers.h"

#include <cmath>
#include <stdexcept>
#include <vector>

using namespace vel::billdata;

namespace {

// The kind of number GetNewBillCode and IncBillCodeNo are asked for on a sale bill. Drawing a
// number and moving the counter on must pass the same kind, or one series would give the numbers
// while another advanced.
const int kSaleCodeType = 0;
const int kCustomerBLLSaleSaveReceiptCodeType = 4;
// Tested with >= and not as a bit: a line whose type flag is 256 or more sells a member card, one
// with 255 does not.
const int kMemberCardFlag = 256;

// A record shorter than the field list reads as empty texts and not out of range. The result is a
// reference into `v` or to the static empty text, so it holds only as long as the vector stays
// unchanged.
const CString& CustomerBLLSaleSaveField(const std::vector<CString>& v, size_t i)
{
    static const CString kNone;
    return i < v.size() ? v[i] : kNone;
}
// A field the record does not reach counts as 0, as the empty text does in
// CustomerBLLSaleSaveField.
double Number(const std::vector<CString>& v, size_t i) { return i < v.size() ? TextToNumber(v[i]) : 0.0; }
// Stops at the first character that is no digit: "12a" gives 12, and an empty or wordy text gives
// 0. InsertSaleMain leans on this when it takes any id not above 0 for a failure.
int CustomerBLLSaleSaveToInt(const CString& s) { return static_cast<int>(std::wcstol(s.GetString(), nullptr, 10)); }

// The head of a bill as the windows hand it over.
struct SaleHead {
    CString saleID, billCode, custName, billDate, remark, sendAddr, userName, billType, empName, payType, logistics;
    double billAmount, discountRate, discountAmount, getAmount, copies, balAmount;

    explicit SaleHead(const std::vector<CString>& m)
        : saleID(CustomerBLLSaleSaveField(m, CCustomerBLL::SALEMAIN_SALEID)), billCode(CustomerBLLSaleSaveField(m, CCustomerBLL::SALEMAIN_BILLCODE)),
          custName(CustomerBLLSaleSaveField(m, CCustomerBLL::SALEMAIN_CUSTNAME)), billDate(CustomerBLLSaleSaveField(m, CCustomerBLL::SALEMAIN_BILLDATE)),
          remark(CustomerBLLSaleSaveField(m, CCustomerBLL::SALEMAIN_REMARK)), sendAddr(CustomerBLLSaleSaveField(m, CCustomerBLL::SALEMAIN_SENDADDR)),
          userName(CustomerBLLSaleSaveField(m, CCustomerBLL::SALEMAIN_USERNAME)), billType(CustomerBLLSaleSaveField(m, CCustomerBLL::SALEMAIN_BILLTYPE)),
          empName(CustomerBLLSaleSaveField(m, CCustomerBLL::SALEMAIN_EMPNAME)), payType(CustomerBLLSaleSaveField(m, CCustomerBLL::SALEMAIN_PAYMENTTYPE)),
          logistics(CustomerBLLSaleSaveField(m, CCustomerBLL::SALEMAIN_LOGISTICS)),
          billAmount(Number(m, CCustomerBLL::SALEMAIN_BILLAMOUNT)),
          discountRate(Number(m, CCustomerBLL::SALEMAIN_DISCOUNTRATE)),
          discountAmount(Number(m, CCustomerBLL::SALEMAIN_DISCOUNTAMOUNT)),
          getAmount(Number(m, CCustomerBLL::SALEMAIN_GETAMOUNT)), copies(Number(m, CCustomerBLL::SALEMAIN_COPIES)),
          balAmount(Number(m, CCustomerBLL::SALEMAIN_BALAMOUNT))
    {
    }
};

// A save step that failed: the message for the user (may be empty).
struct SaveFailure {
    // When empty, RunSave leaves the caller's error text as it is, so a text that a called method
    // has already put there survives.
    CString message;
};

// Leaves the save by exception, so it may only be called beneath RunSave, which turns it into the
// "0" result. The scopes on the way out put their slots back as the stack unwinds.
[[noreturn]] void Fail(LPCTSTR szMessage = L"") { throw SaveFailure{szMessage}; }

// The currency named in the bill's extension, else the base currency.
CString CurrencyOfExtension(const Json::Value& extend)
{
    // The object test comes first because jsoncpp refuses a look-up by key on a value that is
    // neither object nor null.
    if (extend.isObject() && extend["Text"].isArray()) {
        for (const Json::Value& e : extend["Text"]) {
            // The first CurName entry decides, even when its Value is empty; UpdateCustCurrency
            // then refuses the empty name and the save fails. The base currency stands in only
            // when there is no such entry.
            if (JsonText(e, "FieldKey") == L"CurName") return JsonText(e, "Value");
        }
    }
    return L"人民币";
}

// The save's fixed statements, prepared once on the connection.
void ExecFixed(CDBAdapter& db, LPCTSTR sql, std::initializer_list<CppSQLite3Value> values)
{
    // Only a result below zero stops the save; zero passes.
    if (db.ExecBound(sql, values) < 0) Fail();
}

// The numbers of a line, read from its texts once.
struct LineNumbers {
    double coefficient, count, showCount, price, showPrice, amount, discountPrice, discountRate, copies, cost, bonus,
        typeFlag, deduct;

    LineNumbers(const std::vector<CString>& l, bool bFullLine)
    {
        using B = CCustomerBLL;
        coefficient = Number(l, B::SALELINE_COEFFICIENT);
        count = Number(l, B::SALELINE_COUNT);
        showCount = Number(l, B::SALELINE_SHOWCOUNT);
        price = Number(l, B::SALELINE_PRICE);
        showPrice = Number(l, B::SALELINE_SHOWPRICE);
        amount = Number(l, B::SALELINE_AMOUNT);
        discountPrice = Number(l, B::SALELINE_DISCOUNTPRICE);
        discountRate = Number(l, B::SALELINE_DISCOUNTRATE);
        copies = Number(l, B::SALELINE_COPIES);
        cost = Number(l, B::SALELINE_COST);
        bonus = Number(l, B::SALELINE_BONUS);
        typeFlag = Number(l, B::SALELINE_TYPEFLAG);
        // A line that is not full keeps 0 here whatever its record holds; SaveSaleBillZHY reads
        // its lines that way.
        deduct = bFullLine ? Number(l, B::SALELINE_DEDUCTCOUNT) : 0.0;
    }
};

// Inserts one line of the bill with its stock movement; its new ID.
int InsertLine(CCustomerBLL& bll, int nSaleID, const CString& code, const CString& custCode, const CString& custName,
               const CString& billDate, const std::vector<CString>& l, const LineNumbers& n, bool bFullLine)
{
    using B = CCustomerBLL;
    // The pointers handed out belong to the texts in `l` or to the static empty text, never to a
    // temporary, so they stay good through the whole InsertSaleItem call.
    const auto f = [&l](size_t i) { return CustomerBLLSaleSaveField(l, i).GetString(); };
    // The row id text goes along only for a full line. Both callers ignore the id this returns:
    // SaveSaleBill needs the ids of the rows finally written and takes them from SaleRows::Write,
    // so here only -1 matters, which ends the save.
    const int id = bll.InsertSaleItem(
        nSaleID, code, custCode, custName, f(B::SALELINE_PRODID), f(B::SALELINE_NAME), f(B::SALELINE_ITEMID),
        f(B::SALELINE_PROPERTY), f(B::SALELINE_UNIT), f(B::SALELINE_SHOWUNIT), billDate, f(B::SALELINE_REMARK),
        f(B::SALELINE_PICTURE), f(B::SALELINE_TYPEFLAG), f(B::SALELINE_SNO), bFullLine ? f(B::SALELINE_ROWID) : L"", 1,
        n.coefficient, n.count, n.showCount, n.price, n.showPrice, n.amount, n.discountPrice, n.discountRate, n.copies,
        n.cost, n.bonus, n.deduct);
    if (id == -1) Fail(L"保存销售明细失败!");
    return id;
}

// The member card sold on a line, with its opening operation. A bill must
// never stand without the card it sold: a card that cannot be written fails
// the whole save.
void SaveLineCard(const CString& cardID, const std::vector<CString>& l, const LineNumbers& n, Json::Value card,
                  const CString& custCode, const SaleHead& h)
{
    using B = CCustomerBLL;
    // The card's number and kind travel on the line itself.
    if (JsonText(card, "SNO").IsEmpty()) card["SNO"] = CJsonHelper::CString2stdString(CustomerBLLSaleSaveField(l, B::SALELINE_SNO));
    // A value the card already carries wins; the line only fills the gap. `card` is a copy, so the
    // caller's line extension is not changed by this.
    if (JsonText(card, "SNOFlag").IsEmpty())
        card["SNOFlag"] = CJsonHelper::CString2stdString(CustomerBLLSaleSaveField(l, B::SALELINE_TYPEFLAG));
    CString why;
    // The card is stored under the id of the line's extension record, which SaveSaleBill passes as
    // `cardID`; the operation below refers to the card by the same id.
    if (!CVelDataCommon::SaveVipCard(cardID, CustomerBLLSaleSaveField(l, B::SALELINE_NAME), custCode, h.userName, L"", L"", 1, card,
                                     &why)) {
        // The card writer's own failure text says no more than ours.
        if (why.Find(L"保存会员卡失败") == 0) why.Empty();
        // Texts that begin with the same words as ours were emptied above, so the user does not
        // read the message twice; any other reason is appended.
        Fail(L"保存会员卡失败!" + why);
    }
    CVelDataCommon::MakeWebVipCardFile(cardID, 1, L"");
    // The operation gets an id of its own, apart from the card's, and its packet is made only
    // after the row has been stored.
    const CString optID = CUtil::GetMiliSecondTime();
    if (!CVelDataCommon::SaveVipCardOpt(optID, custCode, cardID, h.userName, L"", 0, h.billDate, h.remark, 1, 1, 0,
                                        card, n.amount, n.discountRate, n.amount))
        Fail(L"保存会员卡失败!");
    CVelDataCommon::MakeWebVipOptFile(optID, 1, L"");
}

// The stored bill that a save replaces.
struct OldBill {
    // Texts stay empty when no bill was found. SaveSaleBill tests the file key, the number and the
    // client's number for emptiness before using them, and takes clientNo only together with
    // clientBillCode.
    CString billCode, clientBillCode, clientNo, fileKey;
};

// Has to run before DeleteSaleBill, since it reads the T_Sale row that the save is about to
// replace.
OldBill ReadOldBill(CDBAdapter& db, const CString& saleID)
{
    OldBill o;
    CString sql;
    // The id passes through an int, so nothing but a number can get into the statement's text.
    sql.Format(L"select BillCode,ClientBillCode,ClientNo,FileKey from T_Sale where SaleID=%d;", CustomerBLLSaleSaveToInt(saleID));
    CppSQLite3Query q = db.ExecQuery(sql);
    if (!q.eof()) {
        o.billCode = q.getStringField(0, L"");
        o.clientBillCode = q.getStringField(1, L"");
        o.clientNo = q.getStringField(2, L"");
        o.fileKey = q.getStringField(3, L"");
    }
    return o;
}

// The number of a bill made unique; the flag is set when it changed.
CString UniqueCode(CCustomerBLL& bll, const CString& code, const CString& date, bool& bNewCode)
{
    // Asks for a number no row of T_Sale holds; an empty answer means the counter could not supply
    // one.
    const CString unique = bll.GetUniqueSaleBillCode(code, date);
    if (unique.IsEmpty()) Fail();
    // The flag is only ever raised here. A new bill arrives with it set and keeps it; a replaced
    // bill arrives with it clear and gets it only if its number had to give way, so that the
    // counter is then moved on too.
    if (unique != code) bNewCode = true;
    return unique;
}

// `later` and `balAmount` are passed apart from the head because the callers differ: SaveSaleBill
// gives real amounts and a tail, SaveSaleBillZHY gives zeros and no tail.
CString InsertHead(CCustomerBLL& bll, const SaleHead& h, const CString& code, const CString& custCode, double later,
                   double balAmount, const CCustomerBLL::SaleHeadTail* pTail = nullptr)
{
    const CString id = bll.InsertSaleMain(code, h.billType, h.billDate, custCode, h.custName, h.userName, h.remark,
                                          h.sendAddr, h.empName, h.payType, h.logistics, h.billAmount,
                                          h.discountAmount, h.discountRate, h.getAmount, later, h.copies, balAmount,
                                          pTail);
    if (id.IsEmpty()) Fail(L"保存销售主单数据失败!");
    return id;
}

// Called only when the bill ends up with a new number. Saving a bill again under its old number
// must leave the counter alone.
void AdvanceCounter(CDBAdapter& db, const CString& date)
{
    if (db.IncBillCodeNo(kSaleCodeType, date, 0) < 0) Fail();
}

// A stored-value card's part of a bill (receipt lines of type 20): the card
// stays debited when the bill is saved again, so the lines go with it.
struct CardPayLine {
    // The row's own id, kept so that KeepCardPayLines can insert the line under it again.
    long long id = 0;
    CString recDate, remark, projectName, clientNo, clientBillCode, createDate;
    int projectID = 0, isClient = 0;
    double billAmount = 0, recAmount = 0, oweAmount = 0, balanceAmount = 0, freeAmount = 0;
};

// Reads the lines under the bill's old number, so it must run before the stored bill is deleted.
// KeepCardPayLines writes them back once the new receipt exists.
std::vector<CardPayLine> ReadCardPayLines(CDBAdapter& db, const CString& billCode)
{
    std::vector<CardPayLine> lines;
    // No stored bill was found. Without this return, the query would pick up receipt rows that
    // have an empty bill number.
    if (billCode.IsEmpty()) return lines;
    // The reads below go by position, 0 for ID to 13 for FreeAmount, so a column added or moved
    // here must be followed there.
    CppSQLite3Query q = db.QueryBound(
        L"SELECT ID,IFNULL(RecDate,''),IFNULL(Remark,''),ProjectID,IFNULL(ProjectName,''),IsClient,IFNULL(ClientNo,''),"
        L"IFNULL(ClientBillCode,''),IFNULL(CreateDate,''),BillAmount,RecAmount,OweAmount,BalanceAmount,FreeAmount FROM "
        L"T_Receipts WHERE BillCode=? AND BillType=20 AND AmountType=1 ORDER BY ID",
        {billCode});
    for (; !q.eof(); q.nextRow()) {
        CardPayLine l;
        l.id = q.getInt64Field(0, 0);
        l.recDate = q.getStringField(1, L"");
        l.remark = q.getStringField(2, L"");
        l.projectID = q.getIntField(3, 0);
        l.projectName = q.getStringField(4, L"");
        l.isClient = q.getIntField(5, 0);
        l.clientNo = q.getStringField(6, L"");
        l.clientBillCode = q.getStringField(7, L"");
        l.createDate = q.getStringField(8, L"");
        l.billAmount = q.getFloatField(9, 0.0);
        l.recAmount = q.getFloatField(10, 0.0);
        l.oweAmount = q.getFloatField(11, 0.0);
        l.balanceAmount = q.getFloatField(12, 0.0);
        l.freeAmount = q.getFloatField(13, 0.0);
        lines.push_back(l);
    }
    return lines;
}

// Puts the card lines back under the receipt the save wrote for the bill,
// under their old ids.
void KeepCardPayLines(CDBAdapter& db, const std::vector<CardPayLine>& lines, const CString& recCode,
                      const CString& saleID, const CString& code, const CString& custCode, const CString& custName)
{
    // Leaves before the look-up of the receipt head, so a save without card lines does not need a
    // receipt. New bills and bills being applied come here with none.
    if (lines.empty()) return;
    // ScalarBound takes the first row, so the descending order picks the newest head should the
    // receipt number occur more than once. SaveBillReceipt must have run by now, or there is no
    // head to hang the lines on.
    const CString head =
        db.ScalarBound(L"SELECT ID FROM T_ReceiptsMain WHERE RecCode=? AND BillType=1 ORDER BY ID DESC", {recCode});
    if (head.IsEmpty()) Fail(L"保存会员卡消费记录失败！");
    using V = CppSQLite3Value;
    for (const CardPayLine& l : lines) {
        // The fixed 20 and 1 are the BillType and AmountType that ReadCardPayLines filters by, so
        // the next save finds these lines again. Bill, receipt and customer are the new ones; the
        // amounts, the dates of receipt and creation and the client's marks are carried over, and
        // only the last update is stamped now.
        db.ExecBound(L"INSERT INTO T_Receipts(ID,MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,"
                     L"AmountType,RecDate,Remark,AccountID,AccountName,ProjectID,ProjectName,BillAmount,RecAmount,"
                     L"OweAmount,BalanceAmount,FreeAmount,IsClient,ClientBillCode,ClientNo,SrcBillFileKey,CreateDate,"
                     L"LastUpdateDate) VALUES (?,?,?,?,?,20,?,?,1,?,?,0,'',?,?,?,?,?,?,?,?,?,?,'',?,?)",
                     {l.id, CustomerBLLSaleSaveToInt(head), recCode, CustomerBLLSaleSaveToInt(saleID), code, custCode,
                      custName, l.recDate, l.remark, l.projectID, l.projectName, V::Fixed(l.billAmount, 2),
                      V::Fixed(l.recAmount, 2), V::Fixed(l.oweAmount, 2), V::Fixed(l.balanceAmount, 2),
                      V::Fixed(l.freeAmount, 2), l.isClient, l.clientBillCode, l.clientNo, l.createDate, Now()});
    }
}

// Keeps the unit look-ups of one save's lines for that save only (and
// leaves those of a save it runs inside).
class SaleUnitsScope {
public:
    // Takes the slot by reference and notes what it held, so that the destructor can restore
    // exactly that.
    explicit SaleUnitsScope(std::vector<std::pair<CString, CString>>*& slot) : m_slot(slot), m_outer(slot)
    {
        // Only the outermost scope installs its list. A save running inside another finds the slot
        // filled and goes on using the outer list.
        if (m_outer == nullptr) m_slot = &m_units;
    }
    // The outermost scope sets the slot back to null before its list dies; an inner one writes
    // back the pointer it found. This runs on a failed save too, so no pointer to a dead list
    // remains.
    ~SaleUnitsScope() { m_slot = m_outer; }
    // A copy would hold its own list while the slot still pointed into the first object.
    SaleUnitsScope(const SaleUnitsScope&) = delete;
    SaleUnitsScope& operator=(const SaleUnitsScope&) = delete;

private:
    std::vector<std::pair<CString, CString>>*& m_slot;
    std::vector<std::pair<CString, CString>>* m_outer;
    std::vector<std::pair<CString, CString>> m_units;
};

// Runs a save's body and turns every failure it knows into the result "0" with a text in
// `strError`. It does not roll back: steps done before the failure stay in the caller's
// transaction, so the caller must undo them when it sees "0".
template <typename Body> CString RunSave(CString& strError, Body body)
{
    try {
        return body();
    } catch (const SaveFailure& f) {
        if (!f.message.IsEmpty()) strError = f.message;
    } catch (CppSQLite3Exception&) {
        // Database errors get this general text in place of their own message.
        strError = L"保存销售单失败!";
    } catch (const std::exception& e) {
        strError.Format(L"保存销售单失败！错误信息%s", CString(e.what()).GetString());
    }
    return L"0";
}

} // namespace

CString CCustomerBLL::InsertSaleMain(LPCTSTR szBillCode, LPCTSTR szBillType, LPCTSTR szBillDate, LPCTSTR szCustCode,
                                     LPCTSTR szCustName, LPCTSTR szUserName, LPCTSTR szRemark, LPCTSTR szSendAddr,
                                     LPCTSTR szEmpName, LPCTSTR szPaymentType, LPCTSTR szLogisticsName,
                                     double dBillAmount, double dDiscountAmount, double dDiscountRate,
                                     double dGetAmount, double dRecBillGetAmount, double dCopies, double dBalAmount,
                                     const SaleHeadTail* pTail)
{
    // The same head row as the main program writes for bills of other machines.
    const CString id = InsertSaleBill(szBillCode, szBillType, szBillDate, szCustCode, szCustName, szUserName, szRemark,
                                      szSendAddr, szEmpName, szPaymentType, szLogisticsName, dBillAmount,
                                      dDiscountAmount, dDiscountRate, dGetAmount, dRecBillGetAmount, dCopies,
                                      dBalAmount, pTail);
    // Callers need a single test: an empty id, "0", a negative one and a text that is no number
    // all come back as the empty string.
    return CustomerBLLSaleSaveToInt(id) > 0 ? id : CString();
}

// Saving an existing bill means reading what must survive, deleting it and inserting it anew, so
// the caller must go on with the returned id and not the one it passed. Everything read from the
// old bill has to be read before the delete, and the receipt, the card lines and the customer's
// amounts build on the new head's id and number.
CString CCustomerBLL::SaveSaleBill(CString& strError, const SaleBillMainFields& main,
                                   const std::vector<SaleBillLineFields>& lines, const SaleBillAccountRows& accounts,
                                   const Json::Value& extend, const std::vector<Json::Value>& lineExtends)
{
    const SaleUnitsScope units(m_pSaleUnits);
    return RunSave(strError, [&]() -> CString {
        // Every amount, count and price must be a number before anything is written.
        bool finite = vel::bill::FieldsFinite(main, {SALEMAIN_BILLAMOUNT, SALEMAIN_DISCOUNTRATE, SALEMAIN_DISCOUNTAMOUNT,
                                                     SALEMAIN_GETAMOUNT, SALEMAIN_COPIES, SALEMAIN_BALAMOUNT});
        // Lines without a name are checked as well, although they are skipped later: a bad number
        // in one of them still refuses the bill.
        for (const SaleBillLineFields& l : lines)
            finite = finite && vel::bill::FieldsFinite(l, {SALELINE_COEFFICIENT, SALELINE_COUNT, SALELINE_SHOWCOUNT,
                                                           SALELINE_PRICE, SALELINE_SHOWPRICE, SALELINE_DISCOUNTRATE,
                                                           SALELINE_DISCOUNTPRICE, SALELINE_AMOUNT, SALELINE_COPIES,
                                                           SALELINE_COST, SALELINE_BONUS, SALELINE_DEDUCTCOUNT});
        if (!finite) Fail(L"单据中的数量、价格或金额不是有效的数字！");
        CDBAdapter& db = *CDBAdapter::GetInstance();
        // While this is set, the save writes no receipt, no member cards and no packets, and it
        // checks neither card payments nor deposits.
        const bool bApplying = IsSet(L"_CLIENT_UPDATE");
        SaleHead h(main);
        // An empty id and "0" both mean a bill not stored yet; from here on only "0" has to be
        // tested.
        if (h.saleID.IsEmpty()) h.saleID = L"0";
        const bool bNew = h.saleID == L"0";
        bool bNewCode = true;
        CString code = h.billCode;
        // A number given in the head is taken as it stands; only an empty one is drawn from the
        // counter. Either can still change in UniqueCode.
        if (code.IsEmpty()) code = db.GetNewBillCode(kSaleCodeType, h.billDate, 0);
        CString fileKey = CUtil::GetMiliSecondTime();

        double later = 0.0;
        OldBill old;
        std::vector<CardPayLine> cardLines;
        if (!bNew) {
            bNewCode = false;
            // What was received on the bill after it was first saved. It goes into the new head
            // and is taken off the debt added to the customer at the end.
            later = GetSaleBillLaterRecAmount(h.saleID);
            old = ReadOldBill(db, h.saleID);
            // Keeps the stored key, because receipt rows are tied to the bill by SrcBillFileKey
            // and the update further down finds them by it.
            if (!old.fileKey.IsEmpty()) fileKey = old.fileKey;
            // What a card paid is received for good: it stays in the amount
            // received, or it would become debt while the card stays debited.
            if (!bApplying) {
                cardLines = ReadCardPayLines(db, old.billCode);
                double card = 0;
                for (const CardPayLine& l : cardLines) card += l.recAmount;
                // Compared in whole cents, so the rounding noise of doubles cannot refuse a bill:
                // a card sum of 0.1 + 0.2 against 0.3 received is 30 to 30 and passes, while 29.99
                // against 30.00 is 2999 to 3000 and fails.
                if (std::llround(h.getAmount * 100) < std::llround(card * 100)) {
                    CString text;
                    text.Format(L"单据含会员卡付款%.02lf元，实收金额不能少于此数！", card);
                    Fail(text);
                }
            }
            if (!DeleteSaleBill(h.saleID, 1, 0)) Fail(L"删除原单据失败！");
        }
        // Must follow the delete: the stored bill's own row would otherwise count as a holder of
        // the number, and each repeated save would push the bill to a new one.
        code = UniqueCode(*this, code, h.billDate, bNewCode);

        // Only a customer created here gets the bill's currency; one already on file keeps its
        // settings.
        CString custCode = GetCustCodeByName(h.custName);
        if (custCode.IsEmpty()) {
            custCode = SaveBillCustomer(h.custName);
            if (custCode.IsEmpty()) Fail(L"保存客户资料失败!");
            // The reason of a refusal is already in `strError`, which is why Fail is called
            // without a text.
            if (!UpdateCustCurrency(h.custName, CurrencyOfExtension(extend), h.custName, 0, 0, strError)) Fail();
        }

        // The lines' numbers, read once: their totals go into the head, which
        // is written once with its last values (its FileKey, which the
        // receipt below reads back, and for a bill kept under its number the
        // number and machine of the client that first wrote it).
        std::vector<LineNumbers> numbers;
        // Holds one entry for each named line, not for each line, so it is indexed by the count of
        // lines written and not by the position in `lines`.
        numbers.reserve(lines.size());
        SaleHeadTail tail;
        // Stays 1 when no line has a name; otherwise the last named line decides. The owed amount
        // and the receipt below use this value.
        double lineCopies = 1.0;
        for (const std::vector<CString>& l : lines) {
            if (CustomerBLLSaleSaveField(l, SALELINE_NAME).IsEmpty()) continue;
            const LineNumbers& n = numbers.emplace_back(l, true);
            lineCopies = n.copies;
            // Cost and bonus count for each shown unit and each copy: 3 shown units in 2 copies at
            // a cost of 5 add 3 * 2 * 5 = 30 to the total.
            const double shown = n.showCount * lineCopies;
            tail.totalCost += n.cost * shown;
            tail.totalBonus += n.bonus * shown;
        }
        tail.fileKey = fileKey;
        // A bill that had to take a new number does not inherit the client's number and machine.
        if (!bNewCode && !old.clientBillCode.IsEmpty()) {
            tail.clientBillCode = old.clientBillCode;
            tail.clientNo = old.clientNo;
        }
        const CString saleID = InsertHead(*this, h, code, custCode, later, h.balAmount, &tail);
        const int nSaleID = CustomerBLLSaleSaveToInt(saleID);
        using V = CppSQLite3Value;
        // Clears lines left under this id, so that the bill holds only those written below.
        ExecFixed(db, L"Delete from T_SaleList where SaleID=?", {nSaleID});

        // The lines' ledger and line rows go in together once all are
        // worked out; their extensions and cards follow, by the lines' ids.
        SaleRows held;
        std::vector<size_t> written;
        {
            // Points m_pSaleRows at `held` for this block only. The block closes before
            // held.Write, so the slot has its former value again by the time the rows are stored.
            const SaleRowsScope holding(m_pSaleRows, held);
            for (size_t i = 0; i < lines.size(); ++i) {
                const std::vector<CString>& l = lines[i];
                if (CustomerBLLSaleSaveField(l, SALELINE_NAME).IsEmpty()) continue;
                // written.size() is the index of the current named line in `numbers`, because the
                // push comes only after the insert; swapping the two would read the next line's
                // numbers.
                InsertLine(*this, nSaleID, code, custCode, h.custName, h.billDate, l, numbers[written.size()], true);
                written.push_back(i);
            }
        }
        const std::vector<long long> lineIDs = held.Write(db);
        // The loop below pairs ids with lines by position. With a different count, extensions and
        // cards would land on the wrong line or the index would run past the end.
        if (lineIDs.size() != written.size()) Fail(L"保存销售明细失败!");
        // Taken once, so all extensions of a bill carry the same time.
        const CString lineStamp = Now();
        for (size_t k = 0; k < written.size(); ++k) {
            const size_t i = written[k];
            // A line with no extension record gets no member card either, whatever its type flag
            // says.
            if (i >= lineExtends.size()) continue;
            const LineNumbers& n = numbers[k];
            const CString exID =
                CVelDataCommon::SaveBillListEx(code, static_cast<int>(lineIDs[k]), lineExtends[i], lineStamp);
            if (exID.IsEmpty()) Fail(L"保存销售明细失败!");
            if (n.typeFlag >= kMemberCardFlag && !bApplying)
                SaveLineCard(exID, lines[i], n, lineExtends[i], custCode, h);
        }

        // Receipt rows tied to the bill by its file key are moved to the new id, number and
        // customer.
        ExecFixed(db,
                  L"Update T_Receipts Set BillID=?,BillCode=?,CompanyCode=?,CompanyName=? where SrcBillFileKey=?",
                  {nSaleID, code, custCode, h.custName, fileKey});
        // The number changed in this save, so receipt heads still stand under the old one and are
        // found by it. In the other branch the number is the same or the bill is new, and only id
        // and customer need setting.
        if (!old.billCode.IsEmpty() && old.billCode != code) {
            ExecFixed(db,
                      L"Update T_ReceiptsMain Set BillID=?,BillCode=?,CompanyCode=?,CompanyName=? where BillCode=?",
                      {nSaleID, code, custCode, h.custName, old.billCode});
        } else {
            ExecFixed(db, L"Update T_ReceiptsMain Set BillID=?,CompanyCode=?,CompanyName=? where BillCode=?",
                      {nSaleID, custCode, h.custName, code});
        }

        CString cashRemark;
        // The cash part is what was received less what came from the customer's balance: 100
        // received with 30 from the balance gives 70.00.
        cashRemark.Format(L"%s单据收现款%.02lf", Today().GetString(), h.getAmount - h.balAmount);
        // discountAmount counts for one copy: 2 copies at 80 with 100 received leave 60 owed. The
        // result is negative when more was received than the bill comes to.
        const double owe = lineCopies * h.discountAmount - h.getAmount;
        const CString recCode = db.GetNewBillCode(kCustomerBLLSaleSaveReceiptCodeType, h.billDate, 0);
        if (recCode.IsEmpty()) Fail();

        int received = 0;
        // Less than half a cent counts as no balance taken, so leftovers of rounding do not start
        // the check.
        if (!bApplying && h.balAmount > 0.005) {
            // The balance a bill takes must be in the deposits: the operator
            // is told how much is there, not that the save failed.
            const double left = GetDepositsLeft(custCode, 1);
            // Whole cents again: taking 50.00 with 50.00 left is allowed, 50.01 is refused.
            if (std::llround(h.balAmount * 100) > std::llround(left * 100)) {
                CString text;
                text.Format(L"客户预收款余额不足：只剩%.02lf元，本单扣余额%.02lf元，单据未保存！", left, h.balAmount);
                Fail(text);
            }
        }
        if (!bApplying) {
            // Not called for a bill being applied; `received` then stays 0, which passes the test
            // for -1.
            received = SaveBillReceipt(saleID, code, recCode, 1, custCode, h.custName, h.userName, cashRemark,
                                       h.billDate, h.discountAmount, lineCopies, h.getAmount, owe, h.balAmount,
                                       accounts);
        }
        if (received == -1) Fail(L"保存销售单失败!");
        // Comes after SaveBillReceipt because it looks up the receipt head by `recCode`.
        KeepCardPayLines(db, cardLines, recCode, saleID, code, custCode, h.custName);
        if (!CVelDataCommon::SaveBillExtend(code, h.billDate, extend)) Fail(L"保存销售单失败!");

        // What was received later is already off the debt: 60 owed with 20 received later raises
        // CurAmount by 40. The balance used on the bill leaves BalanceAmount in the same
        // statement.
        ExecFixed(db, L"Update t_customer set CurAmount=CurAmount+(?),BalanceAmount=BalanceAmount-(?) where CustCode=?",
                  {V::Fixed(owe - later, 2), V::Fixed(h.balAmount, 2), custCode});

        if (bNewCode) AdvanceCounter(db, h.billDate);
        // The packets come last, after the rows, the customer's amounts and the counter are
        // written, so a save that fails earlier makes none for the bill.
        if (!bApplying) CVelDataCommon::MakeSaleBillFile(code, 1, L"", bNewCode ? 1 : 0);
        // A received bill's records are made by the applier once it has
        // stamped the bill with its sender.
        if (!bApplying) CVelDataCommon::MakeMobSaleBillFile(code, 0);
        return saleID;
    });
}

// A shorter save that ignores the accounts: it writes the head and the lines, writes no receipt or
// extension, makes no packet and leaves the customer's amounts alone. Receipts already standing
// under the bill's number are only pointed at the new id.
CString CCustomerBLL::SaveSaleBillZHY(CString& strError, const SaleBillMainFields& main,
                                      const std::vector<SaleBillLineFields>& lines,
                                      const SaleBillAccountRows& /*accounts*/)
{
    const SaleUnitsScope units(m_pSaleUnits);
    return RunSave(strError, [&]() -> CString {
        CDBAdapter& db = *CDBAdapter::GetInstance();
        const SaleHead h(main);
        const bool bNew = h.saleID == L"0";
        bool bNewCode = true;
        CString code = h.billCode;
        if (code.IsEmpty()) code = db.GetNewBillCode(kSaleCodeType, h.billDate, 0);
        if (!bNew) {
            bNewCode = false;
            // As in SaveSaleBill, the stored bill goes before UniqueCode looks, so that its own
            // row does not occupy the number.
            if (!DeleteSaleBillOnly(h.saleID, 0)) Fail(L"删除原单据失败！");
        }
        code = UniqueCode(*this, code, h.billDate, bNewCode);
        // Called without looking the customer up first, and no currency is set here.
        const CString custCode = SaveBillCustomer(h.custName);
        if (custCode.IsEmpty()) Fail(L"保存客户资料失败!");

        // Nothing received later and no balance used are recorded, and without a tail there are no
        // totals, file key or client number to hand on.
        const CString saleID = InsertHead(*this, h, code, custCode, 0.0, 0.0);
        const int nSaleID = CustomerBLLSaleSaveToInt(saleID);
        ExecFixed(db, L"Delete from T_SaleList where SaleID=?", {nSaleID});
        for (const std::vector<CString>& l : lines) {
            if (CustomerBLLSaleSaveField(l, SALELINE_NAME).IsEmpty()) continue;
            // Lines go in one at a time, with no SaleRowsScope around them. The false flags leave
            // the deducted count at 0 and the row id empty.
            InsertLine(*this, nSaleID, code, custCode, h.custName, h.billDate, l, LineNumbers(l, false), false);
        }
        // Looks up by the final number, so it must follow UniqueCode and the insert that yields
        // the new id.
        ExecFixed(db, L"Update T_Receipts Set BillID=? where BillCode=?", {nSaleID, code});
        ExecFixed(db, L"Update T_ReceiptsMain Set BillID=? where BillCode=?", {nSaleID, code});
        if (bNewCode) AdvanceCounter(db, h.billDate);
        return saleID;
    });
}

// Returns the given number if no row of T_Sale has it; otherwise it tries the counter's next ones
// until one is free. An empty result means failure.
CString CCustomerBLL::GetUniqueSaleBillCode(LPCTSTR szBillCode, LPCTSTR szBillDate)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CString code = szBillCode ? szBillCode : L"";
    for (;;) {
        if (db.ScalarBound(L"select count(1) from T_Sale where BillCode = ?;", {code}, L"0") == L"0") return code;
        // The counter moves first and the number is drawn after: if number 5 is taken, the counter
        // goes on, 6 is drawn and the loop tests 6. Drawn without the step, the same number would
        // come back and end the search.
        db.IncBillCodeNo(kSaleCodeType, szBillDate, 0);
        const CString next = db.GetNewBillCode(kSaleCodeType, szBillDate, 0);
        // A counter that gives no number (or the same one again) cannot make it unique.
        if (next.IsEmpty() || next == code) return CString();
        code = next;
    }
}

// Sets currency, invoice name, tax rate and payment time of a customer found by name. A refusal
// over an empty name or an unknown currency is explained in `strError`; a failed update returns
// FALSE without a text.
BOOL CCustomerBLL::UpdateCustCurrency(LPCTSTR szCustName, LPCTSTR szCurName, LPCTSTR szInvoiceName, int nTaxRate,
                                      int nPaymentTime, CString& strError)
{
    // Null pointers are taken as empty texts, so the test below catches both.
    const CString custName = szCustName ? szCustName : L"";
    const CString curName = szCurName ? szCurName : L"";
    if (custName.IsEmpty() || curName.IsEmpty()) {
        strError = L"客户名或币种为空！";
        return FALSE;
    }
    // Bound: every customer a received bill or order brings is set up here.
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // The currency must already be in T_Currency; its id is stored beside the name, and a name not
    // found there changes nothing.
    const CString curID = db.ScalarBound(L"select CurID from T_Currency where CurName=?", {curName});
    if (curID.IsEmpty()) {
        strError = L"币种不存在！";
        return FALSE;
    }
    // The tax rate comes as a whole percentage and is stored as a fraction: 13 becomes 0.13. Only
    // a result below zero counts as failure.
    return db.ExecBound(L"Update T_Customer set CurID=?,CurName=?,InvoiceName=?,TaxRate=?,PaymentTime=? where "
                        L"CustName=? and CustType=1",
                        {curID, curName, szInvoiceName ? szInvoiceName : L"",
                         CppSQLite3Value::Fixed(nTaxRate / 100.0, 2), nPaymentTime, custName}) >= 0
               ? TRUE
               : FALSE;
}
