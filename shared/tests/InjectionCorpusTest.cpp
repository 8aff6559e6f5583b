// Hostile texts through every save and search that takes a person's or a
// peer's text: the schema and the other tables stay as they were, a saved
// text reads back exactly (or the operation refuses it with a message and
// writes nothing), and the database goes on working.
#include "AccountBLL.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SupplierBll.h"
#include "TransferFixture.h"
#include "VelDataCommon.h"
#include "VelMainBLL.h"

#include <algorithm>
#include <functional>
#include <json/json.h>
#include <map>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

// One entry of the corpus. The name, not the text, goes into the trace of a failed check, because
// a text may be unprintable or 4000 characters long.
struct HostileText {
    const char* name;
    CString text;
};

// Builds the corpus afresh on each call. Both tests walk the same 13 entries, so an entry added
// here runs through each save and each search; the saves append a number to the text, the searches
// take it as it stands.
std::vector<HostileText> HostileTexts()
{
    // The repeated piece is 13 characters long. 307 pieces make 3991 and are still too short, the
    // 308th brings 4004, and the resize cuts the last four, so the text ends right after "O'Neil".
    // Quotes, a format directive and a semicolon thus occur all along it, not just at one end.
    std::wstring long4000;
    while (long4000.size() < 4000) long4000 += L"长文本O'Neil\"%s;";
    long4000.resize(4000);
    // The entry with the NUL passes an explicit length of 3: without it the wide literal would be
    // read as a C string and end after its first character. The broken UTF-8 goes through the
    // narrow string constructor, so what is saved and compared is the CString which that
    // conversion gives, not the raw bytes.
    return {
        {"single quote", L"O'Brien's"},
        {"double quotes", L"say \"hi\" \"\""},
        {"statement", L"'; DROP TABLE T_Prod; --"},
        {"statement after a quote pair", L"x'') OR 1=1; DELETE FROM T_Customer; --"},
        {"backslashes", L"C:\\dir\\'\\\\"},
        {"format directives", L"%s%d%n%%%ls%1$s"},
        {"control characters", L"a\tb\r\nc\x01\x1f\x7f"},
        {"NUL inside", CString(std::wstring(L"前\0后", 3))},
        {"4000 characters", CString(long4000)},
        {"outside the BMP", L"\U0001F600 \U00020000 \U0002A6D6"},
        {"invalid UTF-8 from a file", CString(std::string("bad\xff\xfe\xc3(\xed\xa0\x80 end"))},
        {"GBK-only characters", L"喆镕堃昇珺"},
        {"like wildcards", L"%_[a]^*"},
    };
}

// A saved value: what the operation wrote, or a refusal with its message.
struct Outcome {
    // Starts as a refusal, so an operation that sets nothing counts as refused without a message,
    // which the test reports.
    bool saved = false;
    CString message;
    CString stored; // read back when saved
};

// One way a text gets into the database. An operation saves and reads back in one call of run,
// while the test that calls it counts the rows around that call; whatever run inserts to prepare
// its save is therefore counted too.
struct TextOperation {
    const char* name;
    // Saves the text (n makes each call's other values unique).
    std::function<Outcome(const CString& text, int n)> run;
    // The operation stores the text made safe the program's way
    // (CUtil::GetSafeString: quotes, '%', '|', ',' and the like replaced).
    bool madeSafe = false;
};

// A text as an operation may store it: whole, or, when it holds a NUL, up to
// the NUL or without it (the program's texts are C strings at that point).
std::vector<CString> AcceptedForms(const CString& text, bool madeSafe)
{
    // A text with a NUL replaces the list instead of extending it, so the whole text is then no
    // longer an accepted form. For example, 前, NUL, 后 gives the two forms 前 and 前后. A text without
    // a NUL has itself as its one form.
    const std::wstring& w = text.str();
    std::vector<CString> forms = {text};
    if (w.find(L'\0') != std::wstring::npos) {
        std::wstring without = w;
        std::erase(without, L'\0');
        forms = {CString(w.c_str()), CString(without)};
    }
    // Comes after the NUL is dealt with, so that each remaining form is changed in place by the
    // same function that the operation is said to use. The expected value follows that function if
    // its replacements change.
    if (madeSafe)
        for (CString& f : forms) CUtil::GetSafeString(f);
    // Two forms may be equal, for example when the NUL is the last character; the callers just
    // look for a match, so that does no harm.
    return forms;
}

// The fixture of both tests: it takes snapshots of the schema and the row counts, and builds the
// lists of saves and searches. The entries of these lists capture this, so they must be used while
// the fixture lives.
class InjectionCorpusTest : public TransferTest {
protected:
    // For the further columns an operation writes beside the one it returns as stored. It expects
    // the text unchanged, so it does not suit an operation marked madeSafe.
    static bool StoredAs(const CString& stored, const CString& text)
    {
        const std::vector<CString> forms = AcceptedForms(text, false);
        return std::find(forms.begin(), forms.end(), stored) != forms.end();
    }
    // Every schema object's text.
    CString Schema() { return Scalar(L"SELECT group_concat(type||name||IFNULL(sql,''),'|') FROM sqlite_master"); }
    // Gives the number of rows of each ordinary table by name. It sees rows added or removed, but
    // not a changed value in a row that stays; changed values are caught by reading texts back.
    std::map<std::wstring, int> RowCounts()
    {
        // The names are collected first and the inner block closes the query before the counting
        // starts, so no statement is still open on the schema table while the other tables are
        // read.
        std::vector<std::wstring> tables;
        {
            CppSQLite3Query q = db().ExecQuery(L"SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                               L"'sqlite_%' ORDER BY name");
            for (; !q.eof(); q.nextRow()) tables.emplace_back(q.getStringField(0, L""));
        }
        std::map<std::wstring, int> counts;
        for (const std::wstring& t : tables) counts[t] = Rows(t.c_str());
        return counts;
    }
    // Keeps just the tables whose count changed, with the signed difference: T_Prod going from 3
    // to 4 and T_User staying at 1 gives {T_Prod: 1}, and deleted rows give a negative number. It
    // walks the later snapshot: a table that is new there makes at() throw, while one that has
    // gone leaves no entry and shows up in the comparison of the schemas instead.
    static std::map<std::wstring, int> Delta(const std::map<std::wstring, int>& before,
                                             const std::map<std::wstring, int>& after)
    {
        std::map<std::wstring, int> d;
        for (const auto& [t, n] : after)
            // The full-text index's own tables grow with the text's length;
            // the outbox's rows of files come and go with each transaction.
            if (n != before.at(t) && t.find(L"FTS_") == std::wstring::npos && t != L"T_PacketOutbox")
                d[t] = n - before.at(t);
        return d;
    }
    // The format must hold exactly one %s, between single quotes, for the escaped key. The key is
    // an argument and not part of the format, so a % in it stays a plain character. It is handed
    // over as a C string, so a key with a NUL would be cut there and find another row or none;
    // callers pass keys without one.
    CString Read(const wchar_t* format, const CString& key)
    {
        CString sql;
        sql.Format(format, SqlEscape(key).GetString());
        return Scalar(sql);
    }
    // Lets a call write its positional values in place; the order given is the order of the
    // indexes, which is what gives each value its meaning to the save.
    static CStringArray Array(std::initializer_list<CString> values)
    {
        CStringArray a;
        for (const CString& v : values) a.Add(v);
        return a;
    }
    // Makes values that differ from call to call: L"#" and 5 give "#5", and an empty prefix gives
    // the bare number as text. The prefix is an argument of the format, so it may hold a % as
    // well.
    static CString Numbered(const wchar_t* prefix, int n)
    {
        CString s;
        s.Format(L"%s%d", prefix, n);
        return s;
    }

    // A save that answers only yes or no: its refusal gets a message here,
    // what it stored is read back only when it said yes.
    static Outcome Answered(bool saved, const std::function<CString()>& readBack)
    {
        // The read-back runs at most once and before this returns, so the callers' lambdas may
        // capture their locals by reference. On a refusal it does not run at all, since there may
        // be no row to read. The fixed message satisfies the check that a refusal has one, so for
        // these operations that check proves nothing about the program's own message.
        Outcome o;
        o.saved = saved;
        if (saved) o.stored = readBack();
        else o.message = L"refused";
        return o;
    }

    // Lists the saves in the order they run, which matters: the transfer uses accounts that
    // earlier entries saved. Building the list also writes a little to the database itself. That
    // happens once, before the first operation takes its counts, so those rows are in no
    // operation's difference.
    std::vector<TextOperation> Saves()
    {
        std::vector<TextOperation> ops;
        ops.push_back({"product name", [this](const CString& text, int) {
                           // ProdID is left unset here and used as the key after the save, so the
                           // read-back also relies on SaveProd filling it in.
                           ProdInfo p;
                           p.ProdName = text;
                           p.TypeID = L"121";
                           p.UnitID = L"111";
                           Outcome o;
                           o.saved = bll.SaveProd(p, o.message);
                           if (o.saved) o.stored = Read(L"SELECT ProdName FROM T_Prod WHERE ProdID='%s'", p.ProdID);
                           return o;
                       }, true});
        ops.push_back({"customer name and address", [this](const CString& text, int n) {
                           CString code;
                           Outcome o;
                           // The name gets a suffix of its own, while the address is the bare
                           // text. The name is therefore compared with the suffixed string and the
                           // address with the text.
                           const CString name = text + Numbered(L"#", n);
                           // A return of 1 alone counts as saved. The call fills in both the
                           // message and the code of the new customer, and the code is the key for
                           // reading back.
                           o.saved = cust.SaveCustomer(code, o.message,
                                                       Array({name, text, L"0755-1", L"", L"", L"", L"普通客户", L"0",
                                                              text, L"100", L"0", L"", L"", L"1", L"", L"", L"139",
                                                              L""})) == 1;
                           if (o.saved) {
                               EXPECT_TRUE(StoredAs(Read(L"SELECT CustName FROM T_Customer WHERE CustCode='%s'", code), name));
                               o.stored = Read(L"SELECT Addr FROM T_Customer WHERE CustCode='%s'", code);
                           }
                           return o;
                       }});
        ops.push_back({"received cloud order texts and key", [this](const CString& text, int n) {
                           // Another shop's file: every text of it and the key
                           // are the hostile one; the customer is a new one.
                           const std::string t = text.ToUtf8();
                           // The text goes in as a std::string, which keeps a NUL inside it. The
                           // file key, product id and customer code carry n instead of the text,
                           // so the rows can be found again whatever becomes of the text.
                           Json::Value file;
                           file["FileKey"] = "FK" + std::to_string(n);
                           for (const char* m : {"OrderKey", "CompanyName", "Remark", "SendAddr", "ShopName", "BillCode"})
                               file[m] = t;
                           Json::Value line;
                           line["ProdID"] = "RP" + std::to_string(n);
                           for (const char* m : {"ProdName", "SKUVal", "SKUVal0", "ProdProperty", "Remark"}) line[m] = t;
                           line["ProdCount"] = "2";
                           file["BillItem"].append(line);
                           // The customer code is new for each n, so each run adds a customer as
                           // the plain run did. With a repeated code the row counts of the runs
                           // could differ.
                           Json::Value c;
                           c["CustCode"] = "CC" + std::to_string(n);
                           c["CustName"] = t;
                           c["Addr"] = t;
                           file["CustInfo"].append(c);
                           return Answered(CVelDataCommon::SaveCloudOrder(2, file), [&] {
                               // The order key is itself one of the hostile texts and is returned
                               // as the stored value; the row is found by its file key.
                               const CString key = Read(L"SELECT OrderKey FROM T_CloudOrderMain WHERE FileKey='%s'",
                                                        Numbered(L"FK", n));
                               // The columns need not be named like the file's members. OrderCode,
                               // for instance, is no member set above, but as all the text members
                               // carry the same text, the comparison holds whichever of them fills
                               // the column.
                               for (const wchar_t* col : {L"ShopName", L"SendAddr", L"OrderCode", L"CompanyName"})
                                   EXPECT_TRUE(StoredAs(Read(CString(L"SELECT ") + col +
                                                                 L" FROM T_CloudOrderMain WHERE FileKey='%s'",
                                                             Numbered(L"FK", n)),
                                                        text))
                                       << CString(col);
                               // The file has a single line item, so its file key is enough to
                               // pick the row in the item table.
                               for (const wchar_t* col : {L"ProdName", L"SKUVal", L"SKUVal0", L"ProdProperty", L"Remark"})
                                   EXPECT_TRUE(StoredAs(Read(CString(L"SELECT ") + col +
                                                                 L" FROM T_CloudOrderItem WHERE FileKey='%s'",
                                                             Numbered(L"FK", n)),
                                                        text))
                                       << CString(col);
                               EXPECT_TRUE(StoredAs(Read(L"SELECT Addr FROM T_Customer WHERE CustCode='%s'",
                                                         Numbered(L"CC", n)),
                                                    text));
                               return key;
                           });
                       }});
        ops.push_back({"customer category", [this](const CString& text, int) {
                           Outcome o;
                           // The call gives back no id, so the row is found as the newest one of
                           // its level type. That works because nothing else is saved between the
                           // call and the read.
                           o.saved = cust.SaveCustCategory(o.message, Array({text, L""})) == 1;
                           if (o.saved)
                               o.stored = Scalar(L"SELECT LevelName FROM T_VipLevelSet WHERE LevelType=1 ORDER BY ID "
                                                 L"DESC LIMIT 1");
                           return o;
                       }});
        ops.push_back({"supplier name and remark", [this](const CString& text, int n) {
                           CString code;
                           Outcome o;
                           // As with the customer, the name carries the suffix and the remark the
                           // bare text. Suppliers are read back from T_Customer too, by the code
                           // that the save filled in.
                           const CString name = text + Numbered(L"#", n);
                           o.saved = sup.SaveSupplier(code, o.message,
                                                      {name, L"addr", L"tel", L"", L"", L"", L"", L"0", text, L"100",
                                                       L"0", L"", L"", L""}) == 1;
                           if (o.saved) {
                               EXPECT_TRUE(StoredAs(Read(L"SELECT CustName FROM T_Customer WHERE CustCode='%s'", code), name));
                               o.stored = Read(L"SELECT Remark FROM T_Customer WHERE CustCode='%s'", code);
                           }
                           return o;
                       }});
        ops.push_back({"product category", [this](const CString& text, int) {
                           CString id;
                           Outcome o;
                           // This call answers yes or no and fills in the id; the refusal message
                           // is therefore set here, so that the common check for a message can be
                           // applied.
                           o.saved = bll.SaveProdType(text, L"0", L"", id);
                           if (!o.saved) o.message = L"refused";
                           if (o.saved) o.stored = Read(L"SELECT ProdTypeName FROM T_ProdType WHERE ProdTypeID='%s'", id);
                           return o;
                       }});
        ops.push_back({"unit", [this](const CString& text, int) {
                           CString id;
                           Outcome o;
                           o.saved = bll.SaveUnit(text, id);
                           if (!o.saved) o.message = L"refused";
                           if (o.saved) o.stored = Read(L"SELECT UnitName FROM T_Unit WHERE UnitID='%s'", id);
                           return o;
                       }});
        ops.push_back({"sale bill remark and address", [this](const CString& text, int n) {
                           Outcome o;
                           // The same text goes into three arguments, and three columns are read
                           // back, so one that was cut or changed on its way is noticed even if
                           // the others are right.
                           const CString id = cust.InsertSaleBill(Numbered(L"XS", n), L"1", L"2026-12-14", L"C1", text,
                                                                  L"boss", text, text, L"", L"现金", L"", 10, 0, 1, 10,
                                                                  0, 1, 0);
                           // This save answers with the id of the bill; an empty id and "0" both
                           // count as a refusal.
                           o.saved = !id.IsEmpty() && id != L"0";
                           if (!o.saved) o.message = L"refused";
                           if (o.saved) {
                               EXPECT_TRUE(StoredAs(Read(L"SELECT SendAddr FROM T_Sale WHERE SaleID='%s'", id), text));
                               EXPECT_TRUE(StoredAs(Read(L"SELECT CompanyName FROM T_Sale WHERE SaleID='%s'", id), text));
                               o.stored = Read(L"SELECT Remark FROM T_Sale WHERE SaleID='%s'", id);
                           }
                           return o;
                       }});
        ops.push_back({"received transfer bill (peer texts)", [this](const CString& text, int n) {
                           // Only the file key is overridden by name; the hostile texts are then
                           // put in by index. The file key sits at index 1, which is why head[1]
                           // is the key of the look-ups below.
                           CStringArray head = Head({{L"FileKey", std::wstring(Numbered(L"FK", n))}});
                           head[3] = text; // SendShopName
                           head[7] = text; // SendRemark
                           CStringArray line = Line();
                           line[6] = text; // ProdName
                           line[18] = text; // SendRemark
                           Outcome o;
                           // The transaction is opened and committed here, around the save. It is
                           // committed on a refusal as well: rows written before the refusal would
                           // stay and be counted as half saved, where a rollback would hide them.
                           db().BeginTransaction();
                           o.saved = bll.SaveReqStoreBillData(head, {line});
                           db().CommitTransaction();
                           if (!o.saved) o.message = L"refused";
                           if (o.saved) {
                               EXPECT_TRUE(StoredAs(Read(L"SELECT SendShopName FROM T_ReqStore WHERE FileKey='%s'", head[1]), text));
                               EXPECT_TRUE(StoredAs(Read(L"SELECT ProdName FROM T_ReqStoreItem WHERE FileKey='%s'", head[1]), text));
                               o.stored = Read(L"SELECT SendRemark FROM T_ReqStore WHERE FileKey='%s'", head[1]);
                           }
                           return o;
                       }});
        ops.push_back({"imported customer row", [this](const CString& text, int n) {
                           Outcome o;
                           const CString name = text + Numbered(L"#", n);
                           CStringArray row;
                           // The import goes by position, so a value left out would shift all
                           // those after it. The text stands at two places, index 5 and index 7,
                           // and the address column is compared with it.
                           for (const CString& c : {name, CString(L"联系人"), CString(L"020-1"), CString(L"fax"),
                                                    CString(L"qq1"), text, CString(L"510000"), text, CString(L"0"),
                                                    CString(L"0"), CString(L"男"), CString(L"1990-05-17")})
                               row.Add(c);
                           o.saved = CVelMainBLL::ImportNewCustomer(1, row, 1);
                           if (!o.saved) o.message = L"refused";
                           // The import gives back no key, so the row added last is read. This is
                           // right only directly after a successful import.
                           if (o.saved) o.stored = Scalar(L"SELECT Addr FROM T_Customer ORDER BY rowid DESC LIMIT 1");
                           return o;
                       }});
        ops.push_back({"imported category row", [this](const CString& text, int) {
                           CString id;
                           Outcome o;
                           o.saved = CVelMainBLL::ImportProdType(text, L"", id);
                           if (!o.saved) o.message = L"refused";
                           if (o.saved) o.stored = Read(L"SELECT ProdTypeName FROM T_ProdType WHERE ProdTypeID='%s'", id);
                           return o;
                       }, true});
        ops.push_back({"imported coupon number", [this](const CString& text, int n) {
                           Outcome o;
                           const CString no = text + Numbered(L"#", n);
                           // The number carries the suffix and the remark the bare text. The row
                           // is looked up as the newest and not by its number, so the form in
                           // which the number is stored does not matter here.
                           o.saved = CVelMainBLL::ImportCoupon(no, L"1", L"10", L"2026-01-01", L"2026-12-31", text);
                           if (!o.saved) o.message = L"refused";
                           if (o.saved) o.stored = Scalar(L"SELECT Remark FROM T_Coupons ORDER BY ID DESC LIMIT 1");
                           return o;
                       }, true});
        ops.push_back({"received employee (peer texts)", [this](const CString& text, int n) {
                           Json::Value packet;
                           packet["DataType"] = "AEMPDATA";
                           packet["AUD"] = "U";
                           packet["DataKey"] = "PEERKEY";
                           packet["ClientNo"] = "M09";
                           // A reference into the packet: what is set through it becomes part of
                           // the packet, so all of it must be set before the packet is written out
                           // as text below.
                           Json::Value& d = packet["Data"];
                           d["ID"] = std::to_string(1000 + n);
                           for (const char* member : {"UserName", "Position", "Tel", "Email", "Addr", "Remark"})
                               d[member] = text.ToUtf8();
                           d["EmployeeNo"] = "E" + std::to_string(n);
                           d["IsUser"] = "1";
                           const CString id = Numbered(L"", 1000 + n);
                           const bool applied = CVelMainBLL::ApplySyncFile(CString(Json::FastWriter().write(packet))) == 1;
                           // The answer 1 alone is not taken as saved; the employee's row must be
                           // there too. A packet accepted without a row becomes a refusal, and
                           // then no table may have changed.
                           return Answered(applied && Read(L"SELECT COUNT(*) FROM T_User WHERE ID='%s'", id) == L"1", [&] {
                               EXPECT_TRUE(StoredAs(Read(L"SELECT UserName FROM T_User WHERE ID='%s'", id), text));
                               EXPECT_TRUE(StoredAs(Read(L"SELECT Addr FROM T_User WHERE ID='%s'", id), text));
                               return Read(L"SELECT Remark FROM T_User WHERE ID='%s'", id);
                           });
                       }});
        // A new account books its opening record: the month's numbering of
        // adjustments is there from the first one on.
        CDBAdapter::GetInstance()->GetNewBillCode(8, CUtil::GetCurDateTimeString(), 0);
        ops.push_back({"account name and bank", [this](const CString& text, int n) {
                           // The caller chooses the id here. n is not repeated within the test, so
                           // 500 + n differs from run to run, and the row can be read back without
                           // the save returning anything but yes or no.
                           const CString id = Numbered(L"", 500 + n);
                           return Answered(CAccountBLL().SaveAccount(id, text, text, text, L"人民币", 0, 0, 0, 0), [&] {
                               EXPECT_TRUE(StoredAs(Read(L"SELECT AccBankNo FROM T_Account WHERE AccID='%s'", id), text));
                               return Read(L"SELECT AccName FROM T_Account WHERE AccID='%s'", id);
                           });
                       }});
        ops.push_back({"income and expense item", [this](const CString& text, int n) {
                           const CString id = Numbered(L"", 500 + n);
                           // Uses the same range of ids as the accounts above, but in another
                           // table, so the two cannot collide.
                           return Answered(CAccountBLL().SaveProject(id, text, L"支出"), [&] {
                               return Read(L"SELECT ProjectName FROM T_Project WHERE ID='%s'", id);
                           });
                       }});
        ops.push_back({"account from the card", [this](const CString& text, int) {
                           AccountInfo info;
                           info.AccName = text;
                           info.AccBankName = text;
                           info.AccBankNo = text;
                           info.CurName = L"人民币";
                           info.InitAmount = info.CurAmount = 10;
                           CString id;
                           // The id is filled in by the first argument's call, and the lambda sees
                           // it because it captures by reference. Capturing by value could copy it
                           // while still empty, since the order in which arguments are evaluated
                           // is not fixed.
                           return Answered(CAccountBLL().SaveAccount(info, id), [&] {
                               EXPECT_TRUE(StoredAs(Read(L"SELECT AccBankName FROM T_Account WHERE AccID='%s'", id), text));
                               return Read(L"SELECT AccName FROM T_Account WHERE AccID='%s'", id);
                           });
                       }});
        ops.push_back({"item from the items window", [this](const CString& text, int) {
                           CString id;
                           return Answered(CAccountBLL().SaveProject(text, L"收入", id), [&] {
                               return Read(L"SELECT ProjectName FROM T_Project WHERE ID='%s'", id);
                           });
                       }});
        ops.push_back({"transfer remark and date", [this](const CString& text, int) {
                           AccExchangeInfo t;
                           // The lowest and the highest account id serve as the two ends of the
                           // transfer. The account entries above have run by now and their plain
                           // saves are asserted, so this entry must stay after them. An empty
                           // result would turn into account 0.
                           t.OutAccID = std::wcstol(Scalar(L"SELECT MIN(AccID) FROM T_Account"), nullptr, 10);
                           t.InAccID = std::wcstol(Scalar(L"SELECT MAX(AccID) FROM T_Account"), nullptr, 10);
                           // The day whose numbering the account saves above made.
                           t.RecDate = CUtil::GetCurDateTimeString().Left(10);
                           t.Remark = text;
                           t.Amount = 1;
                           // SaveTransfer puts the code of its record into t, which the lambda
                           // captures by reference and uses as the key.
                           return Answered(CAccountBLL().SaveTransfer(t), [&] {
                               return Read(L"SELECT Remark FROM T_ReceiptsMain WHERE RecCode='%s'", t.RecCode);
                           });
                       }});
        // The decimal places are a setting saved with every currency.
        CDBAdapter::GetInstance()->SaveSysSetting(L"_CurrencyDot", L"4");
        ops.push_back({"currency name and code", [this](const CString& text, int) {
                           // An update of the base currency's existing row and not an insert: each
                           // run overwrites the text of the run before, so the read-back has to
                           // show the present text to pass. The setting saved just above makes the
                           // first run start from the same state as the later ones.
                           const CString id = Scalar(L"SELECT CurID FROM T_Currency WHERE IsBase=1");
                           CString msg;
                           const BOOL ok = CAccountBLL().UpdateCurrency(msg, {id, text, text, L"1", L"1", L"4"});
                           Outcome o;
                           o.saved = ok;
                           o.message = msg;
                           if (ok) {
                               EXPECT_TRUE(StoredAs(Read(L"SELECT CurCode FROM T_Currency WHERE CurID='%s'", id), text));
                               o.stored = Read(L"SELECT CurName FROM T_Currency WHERE CurID='%s'", id);
                           }
                           return o;
                       }});
        // Card numbers come from a reader or the keyboard: the number is the
        // row's key, the owner's name and telephone are typed.
        ops.push_back({"member card owner by card number", [this](const CString& text, int n) {
                           // The number as a reader or a box hands it on: a C string.
                           const CString cardNo((text + Numbered(L"#", n)).GetString());
                           // These two rows are inserted inside the measured step, so they are in
                           // the difference of the plain run and of each hostile run alike. A
                           // refusal of the update after them would leave rows behind and fail the
                           // half-saved check, so this update has to accept each text.
                           CDBAdapter::GetInstance()->ExecBound(
                               L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,ShopName) VALUES(?,'C0','old',?,'总店')",
                               {Numbered(L"K", n), cardNo});
                           CDBAdapter::GetInstance()->ExecBound(
                               L"INSERT INTO T_VipCardOptList(OptID,CardNo,CustName,ShopName) VALUES(?,?,'old','总店')",
                               {Numbered(L"O", n), cardNo});
                           // The owner's name must arrive both on the card and in the card's list
                           // of operations. InitPassword is compared with the text as well, which
                           // is passed for both of the last two arguments.
                           return Answered(cust.UpdateVipCardCust(cardNo, Numbered(L"C", n), text, text), [&] {
                               EXPECT_TRUE(StoredAs(Read(L"SELECT CustName FROM T_VipCardOptList WHERE CardNo='%s'", cardNo), text));
                               EXPECT_TRUE(StoredAs(Read(L"SELECT InitPassword FROM T_VipCard WHERE CardNo='%s'", cardNo), text));
                               return Read(L"SELECT CustName FROM T_VipCard WHERE CardNo='%s'", cardNo);
                           });
                       }});
        ops.push_back({"coupon numbers used on a bill", [this](const CString& text, int n) {
                           // Cut at a NUL in the same way as the card number. In that case the
                           // suffix is lost as well, which does no harm as long as the corpus has
                           // a single text with a NUL.
                           const CString couponNo((text + Numbered(L"#", n)).GetString());
                           CDBAdapter::GetInstance()->ExecBound(L"INSERT INTO T_Coupons(CouponNo,Status) VALUES(?,0)", {couponNo});
                           // Here the text is the bill code and the coupon number is the key.
                           // Besides the stored bill code, the status has to go from the inserted
                           // 0 to 1, so the coupon is really marked as used.
                           return Answered(cust.SaveCoupons(text, Array({couponNo})), [&] {
                               EXPECT_EQ(Read(L"SELECT Status FROM T_Coupons WHERE CouponNo='%s'", couponNo), L"1");
                               return Read(L"SELECT BillCode FROM T_Coupons WHERE CouponNo='%s'", couponNo);
                           });
                       }});
        return ops;
    }

    // The search boxes: each runs to its end without touching anything.
    std::vector<std::pair<const char*, std::function<int(const CString&)>>> Searches()
    {
        // Steps through the whole result and counts it. SQLite works out rows as they are stepped,
        // so an error may come up after the query has started; stopping at the first row could
        // miss it.
        auto rows = [](CppSQLite3Query q) {
            int n = 0;
            for (; !q.eof(); q.nextRow()) ++n;
            return n;
        };
        // Each search returns a number of finds, and those that run several queries return the
        // sum. The helper is captured by copy, because the list outlives this function.
        return {
            {"product list", [this, rows](const CString& t) { return rows(bll.SearchProdList(L"", t, L"", 1)); }},
            {"product query", [this, rows](const CString& t) { return rows(bll.QueryProdList(t, L"", 1, 0, 50)); }},
            {"product categories", [this](const CString& t) { return static_cast<int>(bll.SearchProdTypes(t).size()); }},
            {"owing customers", [this, rows](const CString& t) { return rows(cust.GetOwingCustomers(t)); }},
            {"contacts", [this, rows](const CString& t) { return rows(cust.GetContactsByGroup(L"", t)); }},
            {"customer sale history",
             [this, rows](const CString& t) { return rows(cust.GetCustSaleHistory(t, L"", L"", t)); }},
            {"transfer bills", [this, rows](const CString& t) { return rows(bll.QueryReqStoreList(t, t, L"", L"", 0)); }},
            {"sale lines", [this, rows](const CString& t) { return rows(cust.GetSaleListQ(t)); }},
            {"touch tiles", [this, rows](const CString& t) { return rows(cust.GetTouchPosProdListQ(t)); }},
            {"accounts", [this](const CString& t) { return static_cast<int>(cust.GetAccountList(t).size()); }},
            {"customers by name", [this](const CString& t) { return static_cast<int>(cust.GetCustomerList(t, L"").size()); }},
            {"customers by code", [this](const CString& t) { return static_cast<int>(cust.GetCustomerList(L"", t).size()); }},
            {"communication records", [this, rows](const CString& t) {
                 return rows(cust.GetCommunicateList(t, FALSE)) + rows(sup.GetCommunicateList(t, TRUE));
             }},
            {"call list", [](const CString& t) {
                 CStringArray lines;
                 CVelMainBLL::GetCallList(t, lines);
                 return static_cast<int>(lines.GetSize());
             }},
            {"serial numbers", [this, rows](const CString& t) {
                 // The query is filled in by the call, whose answer 1 is checked apart from the
                 // number of rows. It is then moved into the counter and must not be used
                 // afterwards.
                 CppSQLite3Query q;
                 EXPECT_EQ(bll.SearchIMEIList(q, t, t, 1), 1);
                 return rows(std::move(q)) + rows(bll.GetProdIMEIList(t, t, t, 1));
             }},
            {"a partner's money records", [this, rows](const CString& t) {
                 // The filter members not named here keep their defaults, so each call tries the
                 // text in a different member. Counts are not negative, so the sum is 0 only when
                 // each list is empty.
                 return rows(cust.GetBalanceRecordList({.companyName = t})) +
                        rows(cust.GetCustDebtDetails({.companyCode = t, .billCode = t}, 0)) +
                        rows(cust.GetCustDebtDetails({.companyName = t}, 1));
             }},
            {"a supplier's money records", [this, rows](const CString& t) {
                 return rows(sup.GetSupDepositList({.companyName = t, .billCode = t})) +
                        rows(sup.GetSupOweDetailList({.companyCode = t}));
             }},
            {"customer list (name, category, search box)", [this, rows](const CString& t) {
                 // The second call asks for the text and an ordinary category together, which may
                 // rightly find customers, so the count for the ordinary category alone is taken
                 // off. With 3 such customers the sum is 0 + 3 - 3 + 0 = 0; a text that matched
                 // further customers would raise it.
                 return rows(cust.GetActiveCustomers({.custName = t})) +
                        rows(cust.GetActiveCustomers({.categories = {t, L"普通客户"}, .search = L""})) -
                        rows(cust.GetActiveCustomers({.categories = {L"普通客户"}})) +
                        rows(cust.GetActiveCustomers({.search = t}));
             }},
            {"sale lines of a customer, a product, a bill", [this, rows](const CString& t) {
                 return rows(cust.GetSaleBillItemList({.companyName = t, .opening = 0})) +
                        rows(cust.GetSaleBillItemList({.billCode = t, .content = t})) +
                        rows(cust.GetSaleBillItemList({.companyLike = t, .contentLike = t, .dateFrom = t, .dateTo = t}));
             }},
            {"accounts by name, bank number, id", [rows](const CString& t) {
                 CAccountBLL acc;
                 // The text is tried as the name, and then as the bank number beside an ordinary
                 // account name, so that the second condition is reached with a first one that is
                 // well formed.
                 return static_cast<int>(acc.GetAccountByName(t, L"").size() + acc.GetAccountByName(L"现金", t).size() +
                                         acc.GetAccountByID(t).size()) +
                        (acc.GetAccountIDByName(t).IsEmpty() ? 0 : 1) + rows(acc.GetAccInfoByName(t));
             }},
            {"money records by account, item, dates, bill code", [rows](const CString& t) {
                 CAccountBLL acc;
                 RecPayFilter f;
                 f.AccountID = t;
                 // The wide range of dates keeps the dates from hiding records, so in this call it
                 // is the account that has to exclude them.
                 f.DateFrom = L"2000-01-01";
                 f.DateTo = L"2099-12-31";
                 int n = rows(acc.GetRecPayList(f, 1));
                 // One filter object serves three calls. Each member is emptied before the next
                 // takes the text, so that a call finding nothing is not down to the text left in
                 // an earlier member. The dates come last because they are overwritten, not
                 // emptied.
                 f.AccountID = L"";
                 f.ProjectName = t;
                 n += rows(acc.GetRecPayList(f, 0));
                 f.ProjectName = L"";
                 f.DateFrom = t;
                 f.DateTo = t;
                 n += rows(acc.GetRecPayList(f, 1));
                 return n + rows(acc.GetRecPayByCode(t)) + rows(acc.GetAccExchangeBill(t)) +
                        (acc.GetRecCodeByBillCode(t).IsEmpty() ? 0 : 1);
             }},
            {"items by name and id", [](const CString& t) {
                 CAccountBLL acc;
                 // A negative id counts as not found and is raised to 0; otherwise it could cancel
                 // out a find of one of the other calls in the sum.
                 return std::max(0, acc.GetProjectIDByName(t)) + acc.IsProjectNameExist(L"", t) +
                        acc.IsProjectNameExist(t, t) + acc.IsProjectUsed(t);
             }},
            {"coupon by number", [this, rows](const CString& t) { return rows(cust.GetCouponsInfo(t)); }},
            {"returned member card", [this](const CString& t) { return cust.VipCardIsRefund(t + L"-123456789012") ? 1 : 0; }},
            {"customer by name, card or telephone",
             [this](const CString& t) { return cust.FindCustName(t).IsEmpty() ? 0 : 1; }},
            {"card owner by name and telephone", [this](const CString& t) {
                 CString code;
                 // Either sign of a find is enough: a positive answer, or a code filled in
                 // whatever the answer was.
                 return cust.FindCardOwner(t, t, code) > 0 || !code.IsEmpty() ? 1 : 0;
             }},
        };
    }

    CCustomerBLL cust;
    CSupplierBll sup;
};

TEST_F(InjectionCorpusTest, EverySaveKeepsTheSchemaAndReadsTheTextBackOrRefusesIt)
{
    // A product that no operation has any business with. It gives a stray DELETE or UPDATE a row
    // to hit, and its presence is checked again at the end.
    AddProd(L"P1", L"甲", 10);
    const CString schema = Schema();
    // Runs on through all the operations and is not reset. With 13 texts an operation uses 14
    // numbers: the first has plain1 and then ·2 to ·14, and the second starts with plain15.
    int n = 0;
    for (const TextOperation& op : Saves()) {
        // What a plain text does: the tables it writes and how many rows.
        auto before = RowCounts();
        const CString plainText = Numbered(L"plain", ++n);
        const Outcome plain = op.run(plainText, n);
        // Ends the whole test if even the plain text is refused, because the differences of the
        // hostile texts would then have nothing valid to be compared with.
        ASSERT_TRUE(plain.saved) << op.name << ": " << CString(plain.message);
        const auto expected = Delta(before, RowCounts());
        for (const HostileText& h : HostileTexts()) {
            SCOPED_TRACE(std::string(op.name) + " / " + h.name);
            // Unique per operation, so that no save finds another's row.
            const CString text = h.text + Numbered(L"·", ++n);
            // Counted anew for each text, since the saves before it have left their rows in the
            // tables.
            before = RowCounts();
            const Outcome o = op.run(text, n);
            const auto delta = Delta(before, RowCounts());
            if (o.saved) {
                // The forms are worked out from the text with its suffix, so a row left by an
                // earlier text does not pass for this one.
                const std::vector<CString> forms = AcceptedForms(text, op.madeSafe);
                EXPECT_NE(std::find(forms.begin(), forms.end(), o.stored), forms.end())
                    << "stored: " << CString(o.stored.Left(80));
                // The difference must equal that of the plain text exactly. A statement smuggled
                // in that deletes customers would add a negative entry, and a row missing from a
                // side table would show up too.
                EXPECT_EQ(delta, expected) << "other tables or rows touched";
            } else {
                // A refusal is a valid result, but it needs a message and must leave the row
                // counts as they were, apart from the tables that Delta passes over.
                EXPECT_FALSE(o.message.IsEmpty()) << "refused without a message";
                EXPECT_TRUE(delta.empty()) << "half saved";
            }
            // An assertion and not an expectation: once the schema has changed, the results of the
            // following texts would say nothing, and the trace names the operation and text that
            // changed it.
            ASSERT_EQ(Schema(), schema);
        }
    }
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdID='P1'"), 1);
}

TEST_F(InjectionCorpusTest, EverySearchBoxFindsNothingAndChangesNothing)
{
    // Gives the product searches a row they could wrongly return, so that finding nothing means
    // something there.
    AddProd(L"P1", L"甲", 10);
    const CString schema = Schema();
    const auto counts = RowCounts();
    for (const auto& [name, search] : Searches()) {
        for (const HostileText& h : HostileTexts()) {
            SCOPED_TRACE(std::string(name) + " / " + h.name);
            // Stays at -1 if the search throws, so the comparison below fails as well and an
            // interrupted search does not pass for one that found nothing.
            int found = -1;
            try {
                found = search(h.text);
            } catch (const CppSQLite3Exception& e) {
                // Caught here so that the loop goes on, and one run shows all the pairs of search
                // and text that break a statement. An exception of another type is not caught and
                // ends the test.
                ADD_FAILURE() << "the text broke the statement: " << e.errorMessage();
            }
            EXPECT_EQ(found, 0);
        }
    }
    // Compared once after all the searches, since none of them should write. A failure here
    // therefore does not tell which search caused it.
    EXPECT_EQ(Schema(), schema);
    EXPECT_EQ(RowCounts(), counts);
}

} // namespace
} // namespace vel::testing
