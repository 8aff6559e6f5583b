// Quotations stored, replaced, deleted, listed and written as a page, and a
// stored quotation carried to another machine of the shop.
#include "SyncApplyFixture.h"
#include "IndexUpgradeFixture.h"

#include "CustomerBLL.h"
#include "DBTransaction.h"
#include "ProgramFolder.h"

namespace vel::testing {
namespace {

class QuotationRecordsTest : public SyncApplyTest {
protected:
    void SetUp() override
    {
        SyncApplyTest::SetUp();
        // Packets written on the way here are not what these tests look at.
        for (const CarriedPacket& p : TakePackets()) (void)p;
    }
    // The editor's head list: id, number, customer, date, discount rate and amount, key.
    static std::vector<CString> Head(const wchar_t* id, const wchar_t* code, const wchar_t* cust, const wchar_t* date,
                                     const wchar_t* key = L"", const wchar_t* amount = L"30.00")
    {
        // An id of "0" asks for a new quotation. The default amount of 30.00 at the rate 0.9 gives
        // the 27.00 that follows it; that figure is fixed and does not follow an amount passed in.
        // The key is empty for a new quotation and is passed back on an edit.
        return {id, code, cust, date, L"报价备注", L"东街1号", L"老板", amount, L"0.90000000", L"27.00", L"1", L"1", key};
    }
    static std::vector<CString> Line(const wchar_t* name, const wchar_t* prodID, const wchar_t* count,
                                     const wchar_t* price, const wchar_t* itemID = L"")
    {
        // The amount is worked out from the two texts, so "3" and "10" give "30.00". The unit
        // factor is 1, which is why the count and the price each stand twice in the list.
        const double amount = std::wcstod(count, nullptr) * std::wcstod(price, nullptr);
        CString a;
        a.Format(L"%.2f", amount);
        return {name, L"", L"个", L"个", L"1", count, count, price, price, a, L"行备注", L"", itemID, prodID};
    }
    // Saves inside a transaction that is kept when the lambda returns true and undone when it
    // returns false. An id of "0" therefore stores nothing. The error text is emptied first, so a
    // message shown on failure belongs to this save.
    CString SaveOffer(const std::vector<CString>& head, const std::vector<std::vector<CString>>& lines)
    {
        m_error.Empty();
        CString id;
        EXPECT_TRUE(vel::db::InTransaction([&] {
            id = m_bll.SaveSaleOfferBill(head, lines, m_error);
            return id != L"0";
        })) << m_error.ToUtf8();
        return id;
    }
    // Gives the last quotation number drawn in a month such as 202405, or 0 when none was drawn,
    // as MAX over no rows is NULL.
    int Counter(const wchar_t* yearMonth)
    {
        return std::stoi(Scalar(CString(L"SELECT IFNULL(MAX(LastNO),0) FROM T_BillCode WHERE BillType='BJD' AND "
                                        L"YearMonth='") + yearMonth + L"'").ToUtf8());
    }
    // Reads one column of a stored quotation. The id goes into the SQL without quotes, so it has
    // to be a number such as SaveOffer returns.
    CString Offer(const CString& id, const wchar_t* column)
    {
        return Scalar(CString(L"SELECT ") + column + L" FROM T_SaleOfferMain WHERE SaleID=" + id);
    }
    // Counts the quotation packets written since the last call. Taking them empties the list, so
    // calling it twice in a row does not give the same number.
    int OfferPackets() { return static_cast<int>(OfKind(TakePackets(), "SALEOFFER").size()); }
};

TEST_F(QuotationRecordsTest, SavingNewAndEditedQuotations)
{
    // Each case saves a quotation dated May 2024 and then checks it with the expectations its
    // flags call for. Quotations of earlier cases stay in the database, so the checks go by id or
    // by difference.
    struct Case {
        const char* name;
        const wchar_t* clientUpdate;
        bool edit;        // saved once, then again under its id
        bool lines;       // with a line that names a product
        const wchar_t* customer;
    };
    const Case cases[] = {
        {"new quotation of a known customer", L"0", false, true, L"顾客"},
        {"new customer made in the base currency", L"0", false, true, L"新客户"},
        {"no line with a product: the head alone", L"0", false, false, L"顾客"},
        {"edit made on another machine keeps its origin", L"0", true, true, L"顾客"},
        {"no packet while downloaded changes are applied", L"1", false, true, L"顾客"},
    };
    // Counts the quotations made, not the saves, for the total at the end. The edit case adds one
    // although it saves twice.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for every case, so that the first save of an edit runs as an ordinary local one
        // whatever the case before had set.
        SetValue(L"_CLIENT_UPDATE", L"0");
        const int before = Counter(L"202405");
        // This line has a product id but no name, and it is not stored. With it alone, the
        // quotation is a head without lines.
        std::vector<std::vector<CString>> lines = {Line(L"", L"P2", L"9", L"1")};
        if (c.lines) lines.push_back(Line(L"苹果", L"P1", L"3", L"10"));
        CString id;
        CString code;
        if (c.edit) {
            id = SaveOffer(Head(L"0", L"", c.customer, L"2024-05-12"), lines);
            ++made;
            code = Offer(id, L"BillCode");
            // The editor hands the key back on an edit, so it is read from the stored head and
            // passed in below.
            const CString key = Offer(id, L"FileKey");
            // As made on machine M07 under its own number.
            Exec(L"UPDATE T_SaleOfferMain SET ClientNo='M07',ClientBillCode='LBJD202405-0009' WHERE SaleID=" + id);
            // Throws away the packet of the first save, so that the one counted at the end of the
            // case comes from the edit.
            TakePackets();
            SetValue(L"_CLIENT_UPDATE", c.clientUpdate);
            const int counted = Counter(L"202405");
            // The list now holds the nameless line, the apple and the shirt, so two lines have to
            // be stored. Had the edit added to the old lines instead of replacing them, there
            // would be three.
            lines.push_back(Line(L"衬衫", L"P2", L"2", L"50", L"I1"));
            const CString again = SaveOffer(Head(id, code, c.customer, L"2024-05-20", key, L"130.00"), lines);
            EXPECT_EQ(id, again);
            EXPECT_EQ(counted, Counter(L"202405")) << "an edit draws no number";
            EXPECT_EQ(code, Offer(id, L"BillCode"));
            EXPECT_EQ(key, Offer(id, L"FileKey"));
            EXPECT_EQ(CString(L"M07"), Offer(id, L"ClientNo"));
            EXPECT_EQ(CString(L"LBJD202405-0009"), Offer(id, L"ClientBillCode"));
            EXPECT_EQ(CString(L"2024-05-20"), Offer(id, L"BillDate"));
            EXPECT_EQ(CString(L"2"), Scalar(L"SELECT COUNT(*) FROM T_SaleOfferItem WHERE SaleID=" + id));
            // The edit must rewrite the existing head and not store a second one under the same
            // number.
            EXPECT_EQ(CString(L"1"), Scalar(L"SELECT COUNT(*) FROM T_SaleOfferMain WHERE BillCode='" + code + L"'"));
        } else {
            SetValue(L"_CLIENT_UPDATE", c.clientUpdate);
            id = SaveOffer(Head(L"0", L"", c.customer, L"2024-05-12"), lines);
            ++made;
            code = Offer(id, L"BillCode");
            EXPECT_EQ(CString(L"BJD"), code.Left(3)) << code.ToUtf8();
            EXPECT_NE(-1, code.Find(L"202405")) << code.ToUtf8();
            // While downloaded changes are applied the number is made without moving the month's
            // counter. It still has the usual prefix and month, and the check after the loop shows
            // that it differs from the others.
            EXPECT_EQ(before + (CString(c.clientUpdate) == L"1" ? 0 : 1), Counter(L"202405"));
            EXPECT_FALSE(Offer(id, L"FileKey").IsEmpty());
            EXPECT_EQ(CString(L"M01"), Offer(id, L"ClientNo"));
            // A quotation made on this machine has its own number as the client number too, unlike
            // the edited one above, which keeps the number of M07.
            EXPECT_EQ(code, Offer(id, L"ClientBillCode"));
            EXPECT_EQ(CString(c.lines ? L"1" : L"0"), Scalar(L"SELECT COUNT(*) FROM T_SaleOfferItem WHERE SaleID=" + id));
        }
        // The rate was handed over as 0.90000000 and reads back as 0.9, so it is stored as a
        // number and not as the editor's text.
        EXPECT_EQ(CString(L"0.9"), Offer(id, L"DiscountRate"));
        // For 新客户 no record exists before the save, so this also proves that the save made the
        // customer.
        EXPECT_EQ(CString(L"人民币"), Scalar(CString(L"SELECT CurName FROM T_Customer WHERE CustName='") + c.customer + L"'"));
        EXPECT_EQ(CString(L"1"), Offer(id, L"BillType"));
        // Taken for every case, also when none is expected, so that nothing is left over for the
        // next one to count.
        const int packets = OfferPackets();
        EXPECT_EQ(CString(c.clientUpdate) == L"1" ? 0 : 1, packets);
    }
    // The comparison gives 1 when no two quotations share a number.
    EXPECT_EQ(CString(L"1"), Scalar(L"SELECT COUNT(DISTINCT BillCode)=COUNT(*) FROM T_SaleOfferMain"));
    EXPECT_EQ(std::to_string(made), Scalar(L"SELECT COUNT(*) FROM T_SaleOfferMain").ToUtf8());
}

TEST_F(QuotationRecordsTest, AFailedLineLeavesNothingOfTheQuotation)
{
    // Makes the second line fail inside the database, at a point where the first line has nothing
    // wrong with it. The trigger's ABORT undoes its own statement and leaves the transaction open,
    // so undoing the rest falls to the transaction around the save.
    Exec(L"CREATE TRIGGER no_pears BEFORE INSERT ON T_SaleOfferItem WHEN NEW.ProdName='梨' "
         L"BEGIN SELECT RAISE(ABORT,'no pears'); END");
    CString error;
    // The lambda returns false when the id is "0", and InTransaction then rolls back and passes
    // the false on. The save is called directly because SaveOffer would report this expected
    // failure as an error.
    const bool stored = vel::db::InTransaction([&] {
        return m_bll.SaveSaleOfferBill(Head(L"0", L"", L"顾客", L"2024-05-12"),
                                       {Line(L"苹果", L"P1", L"1", L"10"), Line(L"梨", L"P1", L"1", L"5")}, error) != L"0";
    });
    EXPECT_FALSE(stored);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(CString(L"0"), Scalar(L"SELECT COUNT(*) FROM T_SaleOfferMain"));
    EXPECT_EQ(CString(L"0"), Scalar(L"SELECT COUNT(*) FROM T_SaleOfferItem"));
    // The number drawn for the failed quotation goes back with it, so the failure leaves no gap in
    // the numbering.
    EXPECT_EQ(0, Counter(L"202405"));
}

TEST_F(QuotationRecordsTest, DeletingReportsWhatHappened)
{
    const CString id = SaveOffer(Head(L"0", L"", L"顾客", L"2024-05-12"),
                                 {Line(L"苹果", L"P1", L"3", L"10"), Line(L"衬衫", L"P2", L"1", L"50", L"I1")});
    // A head that cannot go keeps its lines too.
    Exec(L"CREATE TRIGGER keep_offer BEFORE DELETE ON T_SaleOfferMain BEGIN SELECT RAISE(ABORT,'kept'); END");
    // The trigger stops the head from being deleted. Both lines must still be there afterwards, so
    // a partly done deletion is undone as a whole.
    EXPECT_FALSE(m_bll.DeleteSaleOfferBill(id));
    EXPECT_EQ(CString(L"2"), Scalar(L"SELECT COUNT(*) FROM T_SaleOfferItem WHERE SaleID=" + id));
    Exec(L"DROP TRIGGER keep_offer");
    EXPECT_TRUE(m_bll.DeleteSaleOfferBill(id));
    EXPECT_EQ(CString(L"0"), Scalar(L"SELECT COUNT(*) FROM T_SaleOfferMain"));
    EXPECT_EQ(CString(L"0"), Scalar(L"SELECT COUNT(*) FROM T_SaleOfferItem"));
    // Nothing there: nothing to report as deleted.
    EXPECT_FALSE(m_bll.DeleteSaleOfferBill(id));
    EXPECT_FALSE(m_bll.DeleteSaleOfferBill(L"0"));
    // Inside a caller's transaction the deletion goes with it.
    const CString other = SaveOffer(Head(L"0", L"", L"顾客", L"2024-05-13"), {Line(L"苹果", L"P1", L"1", L"10")});
    // The deletion has to work within a transaction that is already open and must not commit it.
    // If it did, the rollback could not bring the line back.
    db().BeginTransaction();
    EXPECT_TRUE(m_bll.DeleteSaleOfferBill(other));
    db().RollbackTransaction();
    EXPECT_EQ(CString(L"1"), Scalar(L"SELECT COUNT(*) FROM T_SaleOfferItem WHERE SaleID=" + other));
}

TEST_F(QuotationRecordsTest, ListsTakeTheirTextsAsValues)
{
    // The doubled quote in the SQL stores a single one. The name holds both a quote and a percent
    // sign, the two characters that would change a search pasted into a LIKE pattern.
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,VipTypeName) "
         L"VALUES (1,'OB','O''Brien 50%','ob','555','批发')");
    const CString a = SaveOffer(Head(L"0", L"", L"O'Brien 50%", L"2024-05-12"), {Line(L"苹果", L"P1", L"3", L"10")});
    const CString b = SaveOffer(Head(L"0", L"", L"顾客", L"2024-05-14"),
                                {Line(L"衬衫", L"P2", L"1", L"50", L"I1"), Line(L"苹果", L"P1", L"1", L"10")});
    // Dated in April, so it lies outside the range of every search below and must not show up in
    // any result.
    SaveOffer(Head(L"0", L"", L"顾客", L"2024-04-01"), {Line(L"苹果", L"P1", L"1", L"10")});
    // A product gone from the shop leaves its line out of the line view only.
    Exec(L"DELETE FROM T_ProdItem WHERE ProdItemID='I1'");
    // Joins one column of all rows, with a comma after each, so that "12," cannot be mistaken for
    // the start of another id. A query without columns has failed and has no rows to ask for; it
    // gives an empty text.
    auto ids = [](CppSQLite3Query q, const wchar_t* column) {
        CString out;
        for (; q.numFields() > 0 && !q.eof(); q.nextRow()) out += CString(q.getStringField(column, L"")) + L",";
        return out;
    };
    // Each search is run on both views, which do not look in the same places. The product name 苹果
    // finds lines but no bills, while the search code cs finds the second quotation but no line,
    // as its shirt has gone.
    struct Case {
        const char* name;
        const wchar_t* cust;
        const wchar_t* search;
        CString bills;  // SaleIDs of the bill view, newest first
        CString lines;  // ProdName of the line view
    };
    // The texts are matched as parts of a value, character for character. As a wildcard, 5% would
    // find the 50% in O'Brien's name; taken literally it is not in there. A lone quote finds
    // O'Brien and leaves out 顾客.
    const Case cases[] = {
        {"everything of the range", L"", L"", b + L"," + a + L",", L"苹果,苹果,"},
        {"a customer name with a quote and a percent sign", L"O'Brien 50%", L"", a + L",", L"苹果,"},
        {"a percent sign is no wildcard", L"5%", L"", L"", L""},
        {"the customer's code", L"OB", L"", a + L",", L"苹果,"},
        {"a quote alone matches nothing else", L"'", L"", a + L",", L"苹果,"},
        {"line search code", L"", L"cs", b + L",", L""},
        {"text that breaks out of a literal", L"x' OR '1'='1", L"", L"", L""},
        {"search text as product name", L"", L"苹果", L"", L"苹果,苹果,"},
        {"salesperson's name", L"", L"老板", L"", L"苹果,苹果,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both views get the same four texts, so a difference between the two results comes from
        // the view and not from the search.
        EXPECT_EQ(c.bills, ids(m_bll.GetSaleOfferListQ(L"2024-05-01", L"2024-05-31", c.cust, c.search), L"SaleID"));
        EXPECT_EQ(c.lines,
                  ids(m_bll.GetSaleOfferItemListQ(L"2024-05-01", L"2024-05-31", c.cust, c.search), L"ProdName"));
    }
    // The same day as start and end still finds the quotation of that day, so both ends belong to
    // the range. This one is O'Brien's, whose type and telephone were set above.
    CppSQLite3Query q = m_bll.GetSaleOfferListQ(L"2024-05-12", L"2024-05-12", L"", L"");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(CString(L"批发"), CString(q.getStringField(L"CustTypeName", L"")));
    EXPECT_EQ(CString(L"555"), CString(q.getStringField(L"Tel", L"")));
}

TEST_F(QuotationRecordsTest, ThePageNumbersRowsByPositionAndStaysInItsFolder)
{
    std::filesystem::create_directories(Path("ImportTemplate/bill"));
    // A small template with the placeholders in known tags, so that each filled value can be found
    // at its exact place in the page.
    WriteFileBytes(Path("ImportTemplate/bill/tmpl_quote.html"),
                   "<h1>【strCompanyName】|【strCompanyAddr】|【strCompanyTel】</h1><p>【strCustName】</p>"
                   "<table>【strRows】</table><b>【strTotalAmount】</b><i>【strProdType】</i><u>【strTime】</u>");
    SetValue(L"_VELSOFTVER", L"STD");
    // The page takes the shop's name, address and telephone from the current cloud user, so others
    // are removed and one with markup in its name is put in.
    Exec(L"DELETE FROM t_CloudUser");
    Exec(L"INSERT INTO t_CloudUser(UserName,CompanyName,Address,Tel,IsCurrent) VALUES ('shop','好店<1>','西路','8888',1)");
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'CX','..\\a/<b>&:','x')");
    // Stored through the single inserts and not through SaveSaleOfferBill, which would skip the
    // nameless line this test needs. The total of 75 is made up of the three lines: 30 + 5 + 40.
    const CString id = m_bll.InsertSaleOfferMain(L"BJD9", L"1", L"2024-05-12", L"CX", L"..\\a/<b>&:", L"1", L"老板", L"",
                                                 L"", L"K9", 75, 75, 1);
    m_bll.InsertSaleOfferItem(id, L"BJD9", L"CX", L"..\\a/<b>&:", L"P1", L"苹果<script>", L"", L"红", L"个", L"个",
                              L"2024-05-12", L"甜&脆", L"", 1, 3, 3, 10, 10, 30);
    // This line has no name, so it gets no row in the page, but its amount of 5 stays in the
    // total.
    m_bll.InsertSaleOfferItem(id, L"BJD9", L"CX", L"..\\a/<b>&:", L"P1", L"", L"", L"", L"个", L"个", L"2024-05-12",
                              L"", L"", 1, 1, 1, 5, 5, 5);
    m_bll.InsertSaleOfferItem(id, L"BJD9", L"CX", L"..\\a/<b>&:", L"P2", L"衬衫", L"I1", L"", L"个", L"个",
                              L"2024-05-12", L"", L"", 1, 1, 1, 40, 40, 40);
    // Without a stored quotation or without a customer name there is no page, and an empty path
    // tells the caller so.
    EXPECT_EQ(CString(), m_bll.MakeQuoteHtml(L"..\\a/<b>&:", L"0"));
    EXPECT_EQ(CString(), m_bll.MakeQuoteHtml(L"", id));
    // The one file is the template itself.
    EXPECT_EQ(1u, Files("ImportTemplate/bill").size()) << "nothing written for those";
    const CString path = m_bll.MakeQuoteHtml(L"..\\a/<b>&:", id);
    ASSERT_FALSE(path.IsEmpty());
    // The customer name becomes part of the file name. The path must begin with this folder and
    // prefix, and what comes after them is checked separately.
    const CString folder = Folder() + L"\\ImportTemplate\\bill\\报价单_";
    ASSERT_EQ(folder, path.Left(folder.GetLength())) << path.ToUtf8();
    const CString file = path.Mid(folder.GetLength());
    // The name ..\a/<b>&: holds characters that would lead out of the folder or that Windows does
    // not allow in file names. None of them may be left in the file name.
    for (const wchar_t* bad : {L"..", L"\\", L"/", L"<", L">", L":"}) EXPECT_EQ(-1, file.Find(bad)) << file.ToUtf8();
    EXPECT_TRUE(std::filesystem::exists(vel::NativePath(path)));
    const std::wstring page = ReadTextFile(vel::NativePath(path));
    // Each placeholder in the template opens with this bracket, so finding none means all were
    // filled, also those whose value is empty.
    EXPECT_EQ(std::wstring::npos, page.find(L"【")) << "every placeholder filled";
    // Texts from the database are escaped before they go into the page, so <1> arrives as
    // &lt;1&gt; and the heading's own tags stay the template's.
    EXPECT_NE(std::wstring::npos, page.find(L"<h1>好店&lt;1&gt;|西路|8888</h1>")) << page.substr(0, 200);
    EXPECT_NE(std::wstring::npos, page.find(L"<p>..\\a/&lt;b&gt;&amp;:</p>"));
    EXPECT_NE(std::wstring::npos, page.find(L"苹果&lt;script&gt;<br/>红"));
    // The product name held a script tag. It must reach the page as readable text, as checked
    // above, and not as a tag.
    EXPECT_EQ(std::wstring::npos, page.find(L"<script>"));
    EXPECT_NE(std::wstring::npos, page.find(L"甜&amp;脆"));
    EXPECT_NE(std::wstring::npos, page.find(L"<td align=\"left\">1</td>"));
    // Rows are numbered by the line's position in the quotation. With the second line left out,
    // the page shows 1 and 3.
    EXPECT_EQ(std::wstring::npos, page.find(L"<td align=\"left\">2</td>")) << "an empty line adds no row";
    EXPECT_NE(std::wstring::npos, page.find(L"<td align=\"left\">3</td>")) << "but keeps its number";
    EXPECT_NE(std::wstring::npos, page.find(L"3.00个<br/>10.00元/个"));
    // The total includes the 5 of the nameless line; the visible rows alone would give 70.
    EXPECT_NE(std::wstring::npos, page.find(L"<b>75.00</b>")) << "the total over all lines";
    EXPECT_NE(std::wstring::npos, page.find(L"<i></i>"));
}

TEST_F(QuotationRecordsTest, AQuotationSavedHereIsTheSameOnAnotherMachine)
{
    // The quotation is saved in the client's database first. Use() decides which database the
    // helpers work on, so what has to be read from the client must be read before switching to the
    // host.
    Use(m_client);
    SetValue(L"_CLIENT_UPDATE", L"0");
    const CString id = SaveOffer(Head(L"0", L"", L"顾客", L"2024-05-12"),
                                 {Line(L"苹果", L"P1", L"3", L"10"), Line(L"衬衫", L"P2", L"2", L"50", L"I1")});
    const std::vector<CarriedPacket> sent = OfKind(TakePackets(), "SALEOFFER");
    ASSERT_EQ(1u, sent.size());
    // These columns may differ between two machines for the same quotation, such as row ids and
    // the times of writing, and are left out of the comparison.
    const std::initializer_list<const wchar_t*> local = {L"SaleID", L"ID", L"CreateDate", L"LastUpdateDate",
                                                         L"UpdateDate", L"BillCode", L"IsClient", L"UserID"};
    // Both tables are read as text while the client is still in use, to be held against the host's
    // rows after the packet is applied.
    const std::string heads = Rows(L"T_SaleOfferMain", local), lines = Rows(L"T_SaleOfferItem", local);
    Use(m_host);
    // A single packet carries the head and its lines, so applying it once has to be enough for
    // both tables.
    ASSERT_EQ(1, Apply(sent[0]));
    ExpectSameRows(heads, Rows(L"T_SaleOfferMain", local));
    ExpectSameRows(lines, Rows(L"T_SaleOfferItem", local));
    // Comparing two empty tables would also succeed, so the two lines are counted as well.
    EXPECT_EQ(CString(L"2"), Scalar(L"SELECT COUNT(*) FROM T_SaleOfferItem"));
    EXPECT_NE(CString(L"0"), id);
}

// Adds nothing to its base; the separate name keeps the index test apart from the quotation tests,
// which need another fixture.
class QuotationIndexTest : public IndexUpgradeTest {
};

TEST_F(QuotationIndexTest, AnOldDatabaseGetsTheQuotationIndexes)
{
    // Each entry pairs an index with a statement that should make use of it: the list by date
    // range, and the removal of a quotation's lines by SaleID. The upper bound ends in ~, which
    // sorts after digits, blanks and colons, so a BillDate of 2024-05-31 with a time still falls
    // within the range.
    ExpectOpeningMakesIndexes({
        {L"SALEOFFER_DATEINDEX", L"SELECT SaleID FROM T_SaleOfferMain WHERE BillDate>='2024-05-01' AND BillDate<='2024-05-31~'"},
        {L"SALEOFFERITEM_IDINDEX", L"DELETE FROM T_SaleOfferItem WHERE SaleID=7"},
    });
}

} // namespace
} // namespace vel::testing
