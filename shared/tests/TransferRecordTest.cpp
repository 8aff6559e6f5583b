// Transfer bill records: storing whole bills, their numbering, statuses,
// status texts, the bill file and the list query.
#include "TransferFixture.h"

#include "MD5Checksum.h"

#include <json/json.h>

#include <filesystem>

namespace vel::testing {
namespace {

// Stores transfer bills through Store and reads the rows of T_ReqStore and T_ReqStoreItem back
// with SQL, or the bill file back as JSON. Head and Line take just the fields a test wants to
// differ and fill the rest with defaults, such as key K1 and code DBD2026120001, so a second Store
// without a FileKey hits the same bill. The file tests call MakeReqStoreFile on a stored bill and
// compare its bytes and digest with the row. The status texts are checked without the fixture.
class TransferRecordTest : public TransferTest {
protected:
    // Gives the names found in a folder of the fixture. A folder that cannot be opened yields an
    // empty list, because this overload returns the end iterator and fills ec instead of throwing.
    // Directory order is unspecified, so the tests compare just the size.
    std::vector<std::string> FilesIn(const char* folder)
    {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Path(folder), ec))
            out.push_back(e.path().filename().string());
        return out;
    }
};

TEST(TransferStatusText, EveryKindDirectionAndStatus)
{
    // The first three members stand in the order of the call's arguments. A text depends on all
    // three: status 1 reads 等待签收 for dataType 0 but 等待接收 for dataType 1, and status 0 with
    // dataType 0 has a text for type 1 and none for type 2. Unknown combinations, such as status 6
    // or dataType 3, must give an empty text.
    struct Case {
        int status, dataType, type;
        const wchar_t* text;
    } cases[] = {
        {-1, 0, 1, L""},         {0, 0, 1, L"等待调出"},   {0, 0, 2, L""},
        {1, 0, 1, L"等待签收"},   {1, 0, 2, L"等待签收"},   {2, 0, 1, L"已全部签收"},
        {2, 0, 2, L"已全部签收"}, {3, 0, 1, L"实际和签收有差异"}, {3, 0, 2, L"实际和签收数量有差异"},
        {4, 0, 1, L"分店拒签或部分签收"}, {4, 0, 2, L"分店拒签或部分签收"}, {5, 0, 1, L"完成"},
        {5, 0, 2, L"完成"},       {1, 0, 3, L""},         {1, 0, 0, L""},
        {6, 0, 1, L""},           {-1, 1, 1, L""},        {0, 1, 2, L"等待调出"},
        {1, 1, 1, L"等待接收"},   {2, 1, 2, L"已签收"},   {3, 1, 1, L""},
        {4, 1, 2, L""},           {5, 1, 1, L"已被驳回"}, {0, 2, 1, L"等待调出"},
        {1, 2, 2, L"等待接收"},   {2, 2, 1, L"已审核并发货"}, {3, 2, 2, L""},
        {5, 2, 2, L"已被驳回"},   {1, 3, 1, L""},         {-1, 2, 2, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProductBLL::GetReqStoreStatusText(c.status, c.dataType, c.type), CString(c.text))
            << c.status << " " << c.dataType << " " << c.type;
}

TEST_F(TransferRecordTest, AStoredBillKeepsItsTextsAndNumbers)
{
    // Quotes and SQL text in the remarks must reach the columns unchanged, which holds only if
    // they are never read as part of the statement.
    ASSERT_TRUE(Store(Head({{L"SendRemark", L"O'Brien 的货"}, {L"RecDate", L"2026-12-06 09:00:00"}, {L"MD5", L"abc"},
                            {L"ReqFileKey", L"R9"}, {L"Status", L"4"}, {L"Type", L"2"}, {L"DataType", L"2"}}),
                      {Line({{L"SendRemark", L"x'); DROP TABLE T_Prod;--"}, {L"Price", L"7.25"}})}));
    // In SQLite a NULL operand makes the whole || result NULL, so this one comparison also proves
    // that none of the columns is NULL. The head's 3 pieces and amount 22 are stored as given: the
    // single line has 2 pieces at 7.25, so totals summed from the lines would read 2 and 14.5.
    EXPECT_EQ(Scalar(L"SELECT Type||'|'||DataType||'|'||FileKey||'|'||BillCode||'|'||SendShopName||'|'||RecShopName||'|'||"
                     L"SendDate||'|'||RecDate||'|'||SendRemark||'|'||SendProdCount||'|'||SendProdAmount||'|'||"
                     L"RecProdCount||'|'||Status||'|'||MD5||'|'||ReqFileKey FROM T_ReqStore"),
              L"2|2|K1|DBD2026120001|总店|分店|2026-12-05 10:00:00|2026-12-06 09:00:00|O'Brien 的货|3|22|0|4|abc|R9");
    EXPECT_EQ(Scalar(L"SELECT FileKey||'|'||BillCode||'|'||ProdID||'|'||Price||'|'||SendProdCount||'|'||SendRemark FROM "
                     L"T_ReqStoreItem"),
              L"K1|DBD2026120001|P1|7.25|2|x'); DROP TABLE T_Prod;--");
    // A counter row with LastNO 0 would be harmless; only a raised counter shows that a number was
    // drawn.
    EXPECT_EQ(Rows(L"T_BillCode WHERE BillType LIKE 'DBD%' AND LastNO>0"), 0) << "a numbered bill takes no number";
}

TEST_F(TransferRecordTest, StoringAgainReplacesTheBillsRows)
{
    // Both calls store under the default key. If the old lines were kept, the list below would
    // read P1,P2,P3 instead of P3.
    ASSERT_TRUE(Store(Head(), {Line(), Line({{L"ProdID", L"P2"}})}));
    ASSERT_TRUE(Store(Head({{L"Status", L"2"}}), {Line({{L"ProdID", L"P3"}})}));
    EXPECT_EQ(Rows(L"T_ReqStore"), 1);
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(ProdID) FROM T_ReqStoreItem"), L"P3");
    EXPECT_EQ(Scalar(L"SELECT Status FROM T_ReqStore"), L"2");
}

TEST_F(TransferRecordTest, ABillWithoutNumberIsNumberedForItsMonth)
{
    // The month of the counter comes from the bill's SendDate and not from today: 2026-11-30
    // 23:59:59 counts in 202611. A null codeStart skips the prefix check for that row.
    struct Case {
        const wchar_t* client;
        const wchar_t* date;
        const wchar_t* series;
        const wchar_t* yearMonth;
        const wchar_t* codeStart;
    } cases[] = {
        {L"", L"2026-12-05 10:00:00", L"DBD", L"202612", L"DBD202612"},
        // A client machine counts in its own series, the one its numbers are read from.
        {L"1", L"2026-11-30 23:59:59", L"LDBD", L"202611", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SetValue(L"_ISCLIENT", c.client);
        // Each case needs a key of its own, or the second Store would replace the first bill.
        CString key;
        key.Format(L"N%d", n++);
        ASSERT_TRUE(Store(Head({{L"BillCode", L""}, {L"FileKey", key.GetString()}, {L"SendDate", c.date}}), {Line()}));
        CString sql;
        sql.Format(L"SELECT BillCode FROM T_ReqStore WHERE FileKey='%s'", key.GetString());
        const CString code = Scalar(sql);
        EXPECT_FALSE(code.IsEmpty());
        if (c.codeStart) {
            EXPECT_EQ(code.Left(static_cast<int>(wcslen(c.codeStart))), CString(c.codeStart)) << code;
        }
        // Each series counts per month from its own row, so the first bill in either one leaves
        // LastNO at 1.
        sql.Format(L"SELECT LastNO FROM T_BillCode WHERE BillType='%s' AND YearMonth='%s'", c.series, c.yearMonth);
        EXPECT_EQ(Scalar(sql), L"1") << c.series;
        // The number drawn for the head must also be written to the line, since lines carry the
        // BillCode too.
        sql.Format(L"SELECT COUNT(*) FROM T_ReqStoreItem WHERE FileKey='%s' AND BillCode='%s'", key.GetString(),
                   code.GetString());
        EXPECT_EQ(Count(sql), 1);
    }
}

TEST_F(TransferRecordTest, StoredLinesTakeTheItemCodeAndATypeFlag)
{
    // A flag of 0 or an empty one is derived from the SKU text: with text it becomes 2, without it
    // 1. Other flags stay, so 1025 is kept although its SKU is "x". The stored ProdCode is the
    // trimmed item code if there is one (" Y-R " gives Y-R), else the line's own code C1.
    struct Case {
        const wchar_t* flag;
        const wchar_t* sku;
        const wchar_t* itemCode;
        int storedFlag;
        const wchar_t* storedCode;
    } cases[] = {
        {L"0", L"{\"色\":\"红\"}", L"", 2, L"C1"},
        {L"0", L"", L"", 1, L"C1"},
        {L"", L"", L" Y-R ", 1, L"Y-R"},
        {L"16", L"", L"", 16, L"C1"},
        {L"1025", L"x", L"IC", 1025, L"IC"},
    };
    for (const Case& c : cases) {
        // Starts every case with an empty line table, because the SELECTs below name no bill and
        // read the first row they find.
        Exec(L"DELETE FROM T_ReqStoreItem");
        ASSERT_TRUE(Store(Head(), {Line({{L"TypeFlag", c.flag}, {L"SKUVal", c.sku}, {L"ProdItemCode", c.itemCode}})}));
        EXPECT_EQ(Count(L"SELECT TypeFlag FROM T_ReqStoreItem"), c.storedFlag) << c.flag;
        // The bare bar at the end means that ProdItemCode is stored empty, but not NULL, even when
        // the line came with an item code.
        EXPECT_EQ(Scalar(L"SELECT ProdCode||'|'||ProdItemCode FROM T_ReqStoreItem"), CString(c.storedCode) + L"|");
    }
}

TEST_F(TransferRecordTest, ANumberThatIsNoNumberRefusesTheWholeBill)
{
    // Begins with a valid digit on purpose: a conversion that stops at the first odd character
    // would read it as 1 and accept it.
    const wchar_t* hostile = L"1);DELETE FROM T_Prod;--";
    // The flag tells where the field goes: true puts it in the head, false in a line. Names such
    // as Status and SendProdCount occur in both, and each place is checked separately.
    const std::pair<bool, const wchar_t*> cases[] = {
        {true, L"Type"},       {true, L"DataType"},       {true, L"Status"},        {true, L"SendProdCount"},
        {true, L"RecProdCount"}, {true, L"SendProdAmount"}, {false, L"Price"},       {false, L"SalePrice"},
        {false, L"InPrice"},   {false, L"SendProdCount"},  {false, L"RecProdCount"}, {false, L"Status"},
        {false, L"TypeFlag"},  {false, L"WholeSalePrice"}, {false, L"SendProdAmount"},
    };
    // One product must exist, or the count after the loop would be 0 whether or not a DELETE had
    // run.
    AddProd(L"P1", L"甲", 4);
    const int prods = Rows(L"T_Prod");
    for (const auto& [inHead, name] : cases) {
        const CStringArray head = inHead ? Head({{name, hostile}}) : Head();
        const CStringArray bad = inHead ? Line() : Line({{name, hostile}});
        // The good line comes before the bad one, so a store that wrote row by row and stopped at
        // the error would leave a head or a line behind. The sum of 0 below rules out both.
        EXPECT_FALSE(Store(head, {Line(), bad})) << name;
        EXPECT_EQ(Rows(L"T_ReqStore") + Rows(L"T_ReqStoreItem"), 0) << name;
    }
    EXPECT_EQ(Rows(L"T_Prod"), prods);
    EXPECT_FALSE(Store(Head({{L"Status", L"1.5"}}), {Line()})) << "a status is a whole number";
    // Counts may be fractions, unlike a status. Blanks around a number are ignored, and an empty
    // price is accepted, not refused.
    EXPECT_TRUE(Store(Head({{L"SendProdCount", L" 2.5 "}}), {Line({{L"Price", L""}})})) << "blanks and empty read as numbers";
}

TEST_F(TransferRecordTest, SettingTheStatusReachesTheLinesAndDatesAllButSending)
{
    ASSERT_TRUE(Store(Head(), {Line(), Line({{L"ProdID", L"P2"}})}));
    ASSERT_TRUE(bll.SetReqStoreStatus(1, L"K1"));
    // IFNULL is needed because a NULL date would turn the whole concatenation into NULL. Status 1
    // must leave the date empty in the head and in both lines.
    EXPECT_EQ(Scalar(L"SELECT Status||'|'||IFNULL(RecDate,'') FROM T_ReqStore"), L"1|");
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(Status||'|'||IFNULL(RecDate,'')) FROM T_ReqStoreItem"), L"1|,1|");
    ASSERT_TRUE(bll.SetReqStoreStatus(-1, L"K1"));
    const CString date = Scalar(L"SELECT RecDate FROM T_ReqStore WHERE Status=-1");
    // 19 characters is the length of a date and time like 2026-12-05 10:00:00.
    EXPECT_EQ(date.GetLength(), 19) << date;
    // Comparing with the head's own date shows that head and lines get one and the same time, not
    // one clock reading each.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReqStoreItem WHERE Status=-1 AND RecDate=(SELECT RecDate FROM T_ReqStore)"), 2);
}

TEST_F(TransferRecordTest, TheFileHoldsEveryColumnAsTextInNameOrder)
{
    // Status 1 is set at storing, so the very first making already yields a digest. The line texts
    // bring quotes to be escaped, blanks to be trimmed and an empty code.
    ASSERT_TRUE(Store(Head({{L"Status", L"1"}, {L"SendRemark", L"引号\"和'"}}),
                      {Line({{L"SKUVal", L"{\"色\":\"红\"}"}, {L"ProdItemCode", L""}, {L"ProdCode", L" C1 "}}),
                       Line({{L"ProdID", L"P2"}, {L"ProdCode", L""}})}));
    CString path, send, rec, md5;
    ASSERT_TRUE(bll.MakeReqStoreFile(L"K1", path, send, rec, md5));
    EXPECT_EQ(send, L"总店");
    EXPECT_EQ(rec, L"分店");
    const std::string bytes = ReadFileBytes(std::string(NativePath(path)));
    ASSERT_FALSE(bytes.empty());
    // The file is one compact line: the first line feed found is also the last byte, there is no
    // carriage return, and no blank follows a colon or comma between members. The digest is taken
    // over these bytes, so a change of layout changes the digest of the same bill.
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_EQ(bytes.find('\n'), bytes.size() - 1);
    EXPECT_EQ(bytes.find("\": "), std::string::npos);
    EXPECT_EQ(bytes.find("\", "), std::string::npos);
    EXPECT_EQ(bytes.compare(0, 12, "{\"BillCode\":"), 0) << bytes;
    Json::Value v;
    Json::Reader().parse(bytes, v);
    ASSERT_TRUE(v.isObject());
    // JsonCpp returns member names sorted, so this list must stay in alphabetical order. Type and
    // MD5 are columns of the row but no members of the file.
    const std::vector<std::string> head = {"BillCode",       "BillData", "DataType",     "FileKey",    "RecDate",
                                           "RecProdCount",   "RecRemark", "RecShopName", "ReqFileKey", "SendDate",
                                           "SendProdAmount", "SendProdCount", "SendRemark", "SendShopName", "Status"};
    EXPECT_EQ(v.getMemberNames(), head);
    for (const auto& m : head)
        if (m != "BillData") {
            // BillData is exempt as it holds the array of lines; numbers such as the status are
            // written as strings too.
            EXPECT_TRUE(v[m].isString()) << m;
        }
    EXPECT_EQ(v["SendRemark"].asString(), "引号\"和'");
    EXPECT_EQ(v["Status"].asString(), "1");
    ASSERT_EQ(v["BillData"].size(), 2u);
    EXPECT_EQ(v["BillData"][0].getMemberNames().size(), 25u);
    for (const auto& m : v["BillData"][0].getMemberNames()) EXPECT_TRUE(v["BillData"][0][m].isString()) << m;
    EXPECT_EQ(v["BillData"][0]["ProdCode"].asString(), "C1") << "trimmed";
    EXPECT_EQ(v["BillData"][0]["SKUVal"].asString(), "{\"色\":\"红\"}");
    EXPECT_EQ(v["BillData"][0]["Price"].asString(), "7.5");
    EXPECT_EQ(v["BillData"][1]["ProdID"].asString(), "P2");
    // The first making with status 1 keeps the digest of that very file.
    EXPECT_EQ(md5, CMD5Checksum::GetMD5(path));
    EXPECT_EQ(Scalar(L"SELECT MD5 FROM T_ReqStore"), md5);
}

TEST_F(TransferRecordTest, LaterMakingsWriteNewFilesAndKeepTheFirstDigest)
{
    ASSERT_TRUE(Store(Head(), {Line()}));
    CString path0, path1, path2, send, rec, md5;
    ASSERT_TRUE(bll.MakeReqStoreFile(L"K1", path0, send, rec, md5));
    EXPECT_EQ(md5, L"") << "status 0: no digest yet";
    EXPECT_EQ(Scalar(L"SELECT MD5 FROM T_ReqStore"), L"");
    ASSERT_TRUE(bll.SetReqStoreStatus(1, L"K1"));
    ASSERT_TRUE(bll.MakeReqStoreFile(L"K1", path1, send, rec, md5));
    // Kept to show that the second making with status 1 returns this value again and not the
    // digest of its own file.
    const CString first = md5;
    EXPECT_EQ(first, CMD5Checksum::GetMD5(path1));
    ASSERT_TRUE(bll.SetReqStoreStatus(1, L"K1"));
    // Changes a text that goes into the file. Without it the next file could have the same bytes,
    // and the test could not tell a kept digest from a newly computed one.
    Exec(L"UPDATE T_ReqStore SET RecRemark='改过'");
    ASSERT_TRUE(bll.MakeReqStoreFile(L"K1", path2, send, rec, md5));
    EXPECT_EQ(md5, first);
    EXPECT_NE(CMD5Checksum::GetMD5(path2), first);
    // One file for each of the three makings: none overwrites an earlier one.
    EXPECT_EQ(FilesIn("RSData").size(), 3u);
    EXPECT_NE(path1, path2);
}

TEST_F(TransferRecordTest, ABillWithoutLinesHasANullLineMemberAndAnUnknownKeyNoFile)
{
    ASSERT_TRUE(Store(Head(), {}));
    CString path, send, rec, md5;
    ASSERT_TRUE(bll.MakeReqStoreFile(L"K1", path, send, rec, md5));
    Json::Value v;
    Json::Reader().parse(ReadFileBytes(std::string(NativePath(path))), v);
    // Must be asked before the member is read, because JsonCpp also gives null for a member that
    // does not exist.
    EXPECT_TRUE(v.isMember("BillData"));
    EXPECT_TRUE(v["BillData"].isNull());
    // Read as SQL, this key would match the stored bill and produce a second file; the count below
    // stays at 1.
    EXPECT_FALSE(bll.MakeReqStoreFile(L"nokey' OR '1'='1", path, send, rec, md5));
    EXPECT_EQ(FilesIn("RSData").size(), 1u);
}

TEST_F(TransferRecordTest, QueriesOfABillAndItsLinesMatchedToProducts)
{
    // An empty key gives an empty result in all three queries, before any bill exists.
    EXPECT_TRUE(bll.QueryReqStore(L"").eof());
    EXPECT_TRUE(bll.QueryReqStoreItems(L"").eof());
    EXPECT_TRUE(bll.QueryReqStoreItemsByProd(L"").eof());
    AddProd(L"P1", L"甲", 4);
    Exec(L"UPDATE T_Prod SET ProdCode='C1' WHERE ProdID='P1'");
    AddProd(L"P9", L"乙", 4);
    // Line one fits P1 by name and code. Line two has the name of P9 but the code XX, and line
    // three has a name without a product and no code, so the product query must return line one
    // alone while the plain query returns three.
    ASSERT_TRUE(Store(Head(), {Line({{L"SendProdCount", L"3"}}), Line({{L"ProdName", L"乙"}, {L"ProdCode", L"XX"}}),
                               Line({{L"ProdName", L"丙"}, {L"ProdCode", L""}})}));
    CppSQLite3Query head = bll.QueryReqStore(L"K1");
    ASSERT_FALSE(head.eof());
    EXPECT_EQ(CString(head.getStringField(L"BillCode", L"")), L"DBD2026120001");
    // Closes the statement by hand, since head stays in scope until the end of the test.
    head.finalize();
    int lines = 0;
    for (CppSQLite3Query q = bll.QueryReqStoreItems(L"K1"); !q.eof(); q.nextRow()) ++lines;
    EXPECT_EQ(lines, 3);
    CppSQLite3Query q = bll.QueryReqStoreItemsByProd(L"K1");
    ASSERT_FALSE(q.eof()) << "the line whose name and code match";
    EXPECT_EQ(CString(q.getStringField(L"ProdID", L"")), L"P1");
    EXPECT_EQ(CString(q.getStringField(L"SProdCount", L"")), L"3");
    EXPECT_EQ(CString(q.getStringField(L"RUnitName", L"")), L"个");
    q.nextRow();
    EXPECT_TRUE(q.eof()) << "a code or name this shop lacks is left out";
}

TEST_F(TransferRecordTest, TheListFiltersByShopStatusAndDate)
{
    // The list is asked for as 总店. Bill E runs between two other shops, and its date lies inside
    // every range used below, so it may never show up.
    struct Bill {
        const wchar_t *key, *code, *send, *rec, *date, *status;
    } bills[] = {
        {L"A", L"DBD2026120001", L"总店", L"分店一", L"2026-12-01 08:00:00", L"1"},
        {L"B", L"DBD2026120002", L"总店", L"分店二", L"2026-12-03 08:00:00", L"-1"},
        {L"C", L"DBD2026120003", L"分店一", L"总店", L"2026-12-05 08:00:00", L"4"},
        {L"D", L"DBD2026120004", L"总店", L"分店一", L"2026-12-09 08:00:00", L"5"},
        {L"E", L"DBD2026120005", L"别家", L"分店一", L"2026-12-04 08:00:00", L"0"},
    };
    for (const Bill& b : bills)
        ASSERT_TRUE(Store(Head({{L"FileKey", b.key}, {L"BillCode", b.code}, {L"SendShopName", b.send},
                                {L"RecShopName", b.rec}, {L"SendDate", b.date}, {L"Status", b.status}}),
                          {Line()}));
    // Joins the keys in the order of the result, so one string checks both which bills are listed
    // and how they are sorted.
    auto keys = [this](const wchar_t* shop, const wchar_t* from, const wchar_t* to, int pending) {
        CString out;
        for (CppSQLite3Query q = bll.QueryReqStoreList(L"总店", shop, from, to, pending); !q.eof(); q.nextRow())
            out += q.getStringField(L"FileKey", L"");
        return out;
    };
    // The later bill comes first: D of the 9th, then C, B and A.
    EXPECT_EQ(keys(L"", L"2026-12-01", L"2026-12-31", 0), L"DCBA");
    // The last argument set to 1 keeps C (status 4) and A (status 1) and drops D (5) and B (-1).
    EXPECT_EQ(keys(L"", L"2026-12-01", L"2026-12-31", 1), L"CA");
    // The shop filter looks at both sides: 分店一 receives D and A and sends C.
    EXPECT_EQ(keys(L"分店一", L"2026-12-01", L"2026-12-31", 0), L"DCA");
    // Bounds may carry a time. C, at 08:00 on the 5th, is still inside, while A on the 1st and D
    // on the 9th fall out.
    EXPECT_EQ(keys(L"", L"2026-12-02 00:00", L"2026-12-05 23:59", 0), L"CB");
    // The quote belongs to the shop name, so no bill matches; read as SQL it would lift the
    // filter.
    EXPECT_EQ(keys(L"x' OR '1'='1", L"2026-12-01", L"2026-12-31", 0), L"");
}

} // namespace
} // namespace vel::testing
