// Customers: saving, names, the first contact, deletion; contacts and
// categories.
#include "CustomerBLL.h"
#include "DBAdapterFixture.h"
#include "NewKeyCheck.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

// Fixture for saving customers through CCustomerBLL and reading the result straight from the
// tables. A test builds the positional array with Fields, passes it to Save, which checks the
// result code and hands back the customer's code, and then looks at single values through Value.
// Because checks go to the tables and not back through the class, a wrong write cannot be hidden
// by an equally wrong read.
class CustPartnerTest : public DBAdapterTest {
protected:
    // The 18 fields of a customer save: name, address, tel, fax, post code,
    // card, category, opening debt, remark, discount, photo id, photo name,
    // id number, sex, birthday, QQ, mobile, code.
    static CStringArray Fields(const wchar_t* name, const wchar_t* tel, const wchar_t* mobile, const wchar_t* code = L"",
                               const wchar_t* photo = L"")
    {
        // SaveCustomer takes its input by position, so the order of this list is the contract. An
        // empty code at the end asks for a new customer, a filled one edits that customer. The
        // constants matter too: later assertions expect the opening debt 12.5 and the category
        // 普通客户 from here.
        CStringArray f;
        for (const wchar_t* v : {name, L"Addr 1", tel, L"fax", L"100000", L"", L"普通客户", L"12.5", L"r", L"100", L"0",
                                 photo, L"", L"1", L"1990-01-02", L"qq1", mobile, code}) {
            f.Add(v);
        }
        return f;
    }
    // A save that should be refused passes 0 as expected. The check is an EXPECT, so the test runs
    // on after a mismatch and the code handed back may then be of no use.
    CString Save(const CStringArray& f, int expected = 1)
    {
        CString code, error;
        EXPECT_EQ(bll.SaveCustomer(code, error, f), expected) << CString(error);
        lastError = error;
        return code;
    }
    // The format must hold exactly one %s. The argument is pasted into the SQL as it is, so it may
    // not contain an apostrophe.
    CString Value(const wchar_t* format, const CString& arg)
    {
        CString sql;
        sql.Format(format, arg);
        return Scalar(sql);
    }

    CCustomerBLL bll;
    // Overwritten by each Save, so read it before the next one.
    CString lastError;
};

// The first contact's phone is the telephone and the mobile joined by one space, with no stray
// space when one of them is empty. When both are empty no contact is made at all.
TEST_F(CustPartnerTest, NewCustomerGetsItsOwnFirstContact)
{
    struct Case {
        const wchar_t* tel;
        const wchar_t* mobile;
        const wchar_t* phone; // nullptr: no contact
    } cases[] = {
        {L"", L"", nullptr},
        {L"0755-1", L"139", L"0755-1 139"},
        {L"", L"139", L"139"},
        {L"0755-1", L"", L"0755-1"},
    };
    // Numbers the names 客户1 to 客户4, since a repeated name would be refused. The checks after the
    // loop rely on 客户2 being the case with both numbers.
    int n = 0;
    for (const Case& c : cases) {
        CString name;
        name.Format(L"客户%d", ++n);
        const CString code = Save(Fields(name, c.tel, c.mobile));
        EXPECT_TRUE(IsNewKey(code));
        const CString phone = Value(L"SELECT ContactPhone FROM T_Contact WHERE CompanyCode='%s'", code);
        // An empty phone could mean a contact without a number or no contact, so the row count
        // decides. The group check below is skipped because there is no contact to join.
        if (!c.phone) {
            EXPECT_EQ(Count(CString(L"SELECT COUNT(*) FROM T_Contact WHERE CompanyCode='") + code + L"'"), 0);
            continue;
        }
        EXPECT_EQ(phone, c.phone) << name.GetString();
        // The expected 客户3 is the group name 客户 followed by the group's type ID 3, not the name of
        // the third customer. It is the same for all cases that have a contact.
        EXPECT_EQ(Value(L"SELECT b.BaseTypeName||b.BaseTypeID FROM T_Contact a JOIN T_ContactGroup b ON b.ContactID=a.ID "
                        L"WHERE a.CompanyCode='%s'",
                        code),
                  L"客户3");
    }
    // The contact's birthday is not known: none, so no birthday greeting
    // falls on the day the customer was made.
    EXPECT_EQ(Value(L"SELECT IFNULL(ContactBirth,'') FROM T_Contact WHERE CompanyName='%s'", L"客户2"), L"");
    // The row itself: opening debt with two decimals, category, client mark.
    EXPECT_EQ(Value(L"SELECT InitAmount||'|'||VipTypeName||'|'||SearchCode||'|'||IsClient FROM T_Customer WHERE "
                    L"CustName='%s'",
                    L"客户2"),
              L"12.5|普通客户|kh2|0");
}

// The name check looks at customers (CustType 1) and leaves out the row being edited, which it
// knows by its code.
TEST_F(CustPartnerTest, NameIsUniqueAmongCustomers)
{
    const CString code = Save(Fields(L"张三", L"1", L""));
    Save(Fields(L"张三", L"2", L""), 0);
    EXPECT_EQ(lastError, L"客户名称：张三 已存在！");
    // Saving the customer under its own name is an edit, not a clash.
    Save(Fields(L"张三", L"3", L"", code));
    // The telephone has gone from 1 to 3: the edit reached the existing row, and the refused save
    // with 2 left no trace.
    EXPECT_EQ(Value(L"SELECT Tel FROM T_Customer WHERE CustCode='%s'", code), L"3");
    // A supplier of the same name is no clash.
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (2,'S1','李四','ls')");
    // Save expects 1 by default, so this line is itself the assertion.
    Save(Fields(L"李四", L"", L""));
}

TEST_F(CustPartnerTest, EditCarriesTheNameAndPhoneButLeavesCardPasswords)
{
    const CString code = Save(Fields(L"王五", L"111", L""));
    CString sql;
    // Both passwords and the date start with values that differ from the old and the new
    // telephone, so the check below can tell which columns the edit touched.
    sql.Format(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,ShopName,InitPassWord,PassWord,UpdateDate) VALUES "
               L"('C1','%s','王五','N1','s','888888','secret','2020-01-01')",
               code);
    Exec(sql);
    sql.Format(L"INSERT INTO T_Sale(BillCode,CompanyCode,CompanyName) VALUES ('XSD1','%s','王五')", code);
    Exec(sql);
    Save(Fields(L"王五五", L"222", L"", code));
    // InitPassWord takes the new telephone 222, PassWord stays as it was and UpdateDate is
    // emptied. In SQLite joining with NULL gives NULL, so the closing bar also proves that the
    // date is an empty string and not NULL.
    EXPECT_EQ(Value(L"SELECT CustName||'|'||InitPassWord||'|'||PassWord||'|'||UpdateDate FROM T_VipCard WHERE "
                    L"CustCode='%s'",
                    code),
              L"王五五|222|secret|");
    // Sales and contacts keep their own copy of the customer's name, so a rename has to reach them
    // as well. The contact exists because the first save had a telephone.
    EXPECT_EQ(Value(L"SELECT CompanyName FROM T_Sale WHERE CompanyCode='%s'", code), L"王五五");
    EXPECT_EQ(Value(L"SELECT CompanyName FROM T_Contact WHERE CompanyCode='%s'", code), L"王五五");
    // The opening debt is set only when the customer is made.
    EXPECT_EQ(Value(L"SELECT InitAmount FROM T_Customer WHERE CustCode='%s'", code), L"12.5");
}

TEST_F(CustPartnerTest, PhotoTitleAndReinsertedCode)
{
    const CString code = Save(Fields(L"赵六", L"", L"", L"", L"any.jpg"));
    // Any photo name given is replaced by the customer's code; any.jpg is not stored.
    EXPECT_EQ(Value(L"SELECT CustPhotoName FROM T_Customer WHERE CustCode='%s'", code), code);
    // With the row gone, the code names nothing that could be updated, so the next save has to
    // insert. The name is free again for the same reason.
    Exec(L"DELETE FROM T_Customer");
    // A code whose row was deleted meanwhile comes back under that code.
    EXPECT_EQ(Save(Fields(L"赵六", L"", L"", code)), code);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='赵六'"), 1);
}

// Two contacts share the number 138 when the second customer is saved: one belongs to 甲, the other
// has an empty company code. Matching by phone alone could take the first away from its customer.
TEST_F(CustPartnerTest, NewCustomerTakesNoOtherPartnersContact)
{
    const CString first = Save(Fields(L"甲", L"138", L""));
    Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone,ContactBirth) VALUES "
         L"('老客','','','138','1975-06-30')");
    const CString second = Save(Fields(L"乙", L"138", L""));
    // The adopted contact keeps the birthday it had.
    EXPECT_EQ(Value(L"SELECT ContactBirth FROM T_Contact WHERE CompanyCode='%s'", second), L"1975-06-30");
    // The contact of 甲 stays where it was; the partnerless one is adopted.
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM T_Contact WHERE CompanyCode='%s'", first), L"1");
    // GROUP_CONCAT lists all contacts of 乙, so an extra one made beside the adopted contact would
    // show up here. It also proves that the adopted contact keeps its own name.
    EXPECT_EQ(Value(L"SELECT GROUP_CONCAT(ContactName) FROM T_Contact WHERE CompanyCode='%s'", second), L"老客");
    // The contact was inserted without a group row, so this one must come from the adoption, and
    // it must not be doubled.
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM T_ContactGroup g JOIN T_Contact c ON c.ID=g.ContactID WHERE "
                    L"c.CompanyCode='%s'",
                    second),
              L"1");
}

TEST_F(CustPartnerTest, QuotesInTextsAreData)
{
    // The apostrophe would end an SQL literal and the rest would run as a statement of its own.
    // The telephone carries an apostrophe too, since it is also written to the contact.
    const CString code = Save(Fields(L"O'Brien'); DROP TABLE T_Sale;--", L"1'2", L""));
    EXPECT_EQ(bll.GetCustomerNameByCode(code), L"O'Brien'); DROP TABLE T_Sale;--");
    EXPECT_EQ(bll.GetCustCodeByName(L"O'Brien'); DROP TABLE T_Sale;--"), code);
    // This also proves that T_Sale still exists, because the query could not run on a dropped
    // table.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 0);
}

TEST_F(CustPartnerTest, ListsAndLookups)
{
    const CString a = Save(Fields(L"阿", L"555", L""));
    Save(Fields(L"波", L"666", L""));
    // Replaces the opening debt of 12.5 from Fields, so that the total owed is 5 + 2 = 7.
    Exec(L"UPDATE T_Customer SET CurAmount=5,InitAmount=2 WHERE CustName='阿'");
    // 波 owes its opening debt of 12.5 as well; what keeps it out is the filter, as 55 is part of
    // 555 but not of 666.
    CppSQLite3Query owing = bll.GetOwingCustomers(L"55");
    ASSERT_FALSE(owing.eof());
    EXPECT_EQ(owing.getStringField(L"CustName"), L"阿");
    EXPECT_DOUBLE_EQ(owing.getFloatField(L"OweAmount"), 7.0);
    owing.nextRow();
    EXPECT_TRUE(owing.eof());

    CppSQLite3Query active = bll.GetActiveCustomers({});
    int rows = 0;
    for (; !active.eof(); active.nextRow()) {
        EXPECT_NE(active.getStringField(L"CustCode"), L"sysmrkh"); // the disabled default customer
        ++rows;
    }
    // The expected number is counted from the table, so rows the database starts with do not upset
    // the test. The next check keeps two empty results from passing as equal.
    EXPECT_EQ(rows, Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustType=1 AND IsDisable=0 AND IsDelete=0"));
    EXPECT_GE(rows, 2);
    EXPECT_EQ(bll.GetCustomerByName(L"阿").size(), 1u);
    // Count is used here merely to read the ID as a number.
    EXPECT_EQ(bll.GetCustIDByName(L"阿"), Count(L"SELECT ID FROM T_Customer WHERE CustName='阿'"));
    EXPECT_EQ(bll.GetCustCodeByID(bll.GetCustIDByName(L"阿")), a);
    EXPECT_DOUBLE_EQ(bll.GetCustTotalOwe(a), 7.0);
    // An empty code means no customer and gives zero, not the sum over all customers.
    EXPECT_DOUBLE_EQ(bll.GetCustTotalOwe(L""), 0.0);
}

// A member is found by the mobile number his card keeps (in Email) and by
// the number of a card issued to him, at the cashier's member box and in the
// customer list's search; an appointment shows the mobile as his phone.
TEST_F(CustPartnerTest, AMemberIsFoundByHisMobileAndHisIssuedCard)
{
    // 王芳 has just a mobile, 李四 just a telephone and a card, and 大王芳 contains the name of the
    // first. This tells whole matches from partial ones in the two searches below.
    Save(Fields(L"王芳", L"", L"13700002222"));
    const CString li = Save(Fields(L"李四", L"0755-8", L""));
    Save(Fields(L"大王芳", L"", L""));
    CString sql;
    sql.Format(L"INSERT INTO T_VipCard(CardID,CardNo,CustCode,CustName,CardName,CardType,ShopName,Status) VALUES ('K1','VIP7001','%s','李四','储值卡',1024,'',1)",
               li.GetString());
    Exec(sql);
    // The member box wants the whole text: the partial numbers 1370000 and VIP70 find nobody, and
    // 王芳 does not bring up 大王芳.
    const struct {
        const wchar_t* text;
        const wchar_t* found; // "" for none
    } finds[] = {
        {L"13700002222", L"王芳"}, {L"VIP7001", L"李四"}, {L"0755-8", L"李四"},
        {L"王芳", L"王芳"},        {L"1370000", L""},     {L"VIP70", L""},
    };
    for (const auto& f : finds)
        EXPECT_EQ(CString(f.found), bll.FindCustName(f.text)) << CString(f.text).ToUtf8();

    // The list search, by contrast, accepts a part of the mobile, card number or name, so 王芳 lists
    // two customers.
    const struct {
        const wchar_t* search;
        const wchar_t* listed;
    } searches[] = {{L"2222", L"王芳"}, {L"VIP70", L"李四"}, {L"王芳", L"大王芳,王芳"}};
    for (const auto& c : searches) {
        vel::CustomerListFilter filter;
        filter.search = c.search;
        CppSQLite3Query q = bll.GetActiveCustomers(filter);
        std::vector<std::wstring> names;
        for (; !q.eof(); q.nextRow()) names.emplace_back(q.getStringField(L"CustName", L""));
        // Sorted so that the test does not depend on the query's row order. wstring compares by
        // character code, which puts 大 before 王.
        std::sort(names.begin(), names.end());
        std::wstring joined;
        for (const auto& n : names) joined += (joined.empty() ? L"" : L",") + n;
        EXPECT_EQ(std::wstring(c.listed), joined) << CString(c.search).ToUtf8();
    }

    // The appointments are stored without a phone, so CustTel has to come from the customer's
    // record: the mobile for 王芳, the telephone for 李四, who has no mobile.
    Exec(L"INSERT INTO T_CustAppointment(CustName,EmpName,AppointmentDate) VALUES ('王芳','店员','2026-12-18'),"
         L"('李四','店员','2026-12-18')");
    CppSQLite3Query appts = bll.GetAppointmentList(L"", L"2026-12-18");
    std::vector<std::wstring> phones;
    for (; !appts.eof(); appts.nextRow())
        phones.emplace_back(std::wstring(appts.getStringField(L"CustName", L"")) + L":" + appts.getStringField(L"CustTel", L""));
    std::sort(phones.begin(), phones.end());
    EXPECT_EQ((std::vector<std::wstring>{L"李四:0755-8", L"王芳:13700002222"}), phones);
}

// A supplier shares the customer's name, so a deletion that matched by name would take the
// supplier's rows too. The code is what separates the two partners.
TEST_F(CustPartnerTest, DeleteRemovesTheCustomerAndKeepsOtherPartnersRows)
{
    const CString code = Save(Fields(L"同名", L"777", L""));
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (2,'SUP','同名','tm')");
    Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName) VALUES ('供应商联系人','SUP','同名')");
    Exec(L"INSERT INTO T_VipMemberScore(CompanyCode,CompanyName,Score) VALUES ('SUP','同名',1)");
    CString sql;
    // The scores differ, 1 for the supplier and 2 for the customer, so the list left at the end
    // shows whose row survived.
    sql.Format(L"INSERT INTO T_VipMemberScore(CompanyCode,CompanyName,Score) VALUES ('%s','同名',2)", code);
    Exec(sql);
    sql.Format(L"INSERT INTO T_CustData(CustID,DataType) VALUES ('%s','x')", code);
    Exec(sql);

    EXPECT_EQ(bll.DeleteCustomer(L"同名", code), 1);
    // The one row left is the supplier's.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='同名'"), 1);
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(ContactName) FROM T_Contact WHERE CompanyName='同名'"), L"供应商联系人");
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(Score) FROM T_VipMemberScore"), L"1");
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM T_CustData WHERE CustID='%s'", code), L"0");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ContactGroup WHERE ContactName='同名'"), 0);
}

TEST_F(CustPartnerTest, DeleteReportsADatabaseFailure)
{
    const CString code = Save(Fields(L"坏", L"", L""));
    // Deleting a customer also clears his rows in T_CustData, so without the table a statement
    // fails and the result must be 0 instead of 1.
    Exec(L"DROP TABLE T_CustData");
    EXPECT_EQ(bll.DeleteCustomer(L"", code), 0);
}

// Adds contact helpers to the customer fixture, because a contact is saved under a customer's name
// and that customer has to exist first. GoogleTest does not run the base fixture's tests again for
// a derived one.
class CustContactTest : public CustPartnerTest {
protected:
    static CStringArray Contact(const wchar_t* id, const wchar_t* cust, const wchar_t* name, const wchar_t* tel,
                                const wchar_t* greet = L"1")
    {
        CStringArray f;
        // Again an input by position: key, customer name, contact name, phone, birthday, QQ,
        // greeting flag. An empty key or 0 means that the contact is not known by key.
        for (const wchar_t* v : {id, cust, name, tel, L"1980-05-06", L"qq", greet}) f.Add(v);
        return f;
    }
    // Meant for saves that should succeed, as any error text fails the test. The result code is
    // left to the caller to check.
    int SaveContact(const CStringArray& f)
    {
        CString error;
        const int r = bll.SaveContact(error, f);
        EXPECT_TRUE(error.IsEmpty()) << error.GetString();
        return r;
    }
};

TEST_F(CustContactTest, SavingUpdatesTheContactOfItsKeyOnly)
{
    // Both customers are saved without a number, so neither has a first contact and the lists
    // below hold just what this test adds.
    const CString a = Save(Fields(L"甲方", L"", L""));
    const CString b = Save(Fields(L"乙方", L"", L""));
    ASSERT_EQ(SaveContact(Contact(L"", L"乙方", L"小王", L"13800001111")), 1);
    // A new contact of 甲方 whose number is contained in 乙方's contact's
    // number is a new contact of 甲方.
    ASSERT_EQ(SaveContact(Contact(L"0", L"甲方", L"小李", L"0000111")), 1);
    EXPECT_EQ(Value(L"SELECT GROUP_CONCAT(ContactName) FROM T_Contact WHERE CompanyCode='%s'", b), L"小王");
    EXPECT_EQ(Value(L"SELECT GROUP_CONCAT(ContactName||ContactPhone) FROM T_Contact WHERE CompanyCode='%s'", a),
              L"小李0000111");

    // By key: the contact named by its id changes, and only it.
    const CString id = Value(L"SELECT ID FROM T_Contact WHERE CompanyCode='%s'", a);
    ASSERT_EQ(SaveContact(Contact(id, L"甲方", L"小李子", L"0000222", L"0")), 1);
    // The three columns run together: 小李子, then 0000222, then the greeting flag 0.
    EXPECT_EQ(Value(L"SELECT ContactName||ContactPhone||IsSendMsg FROM T_Contact WHERE ID=%s", id), L"小李子00002220");
    EXPECT_EQ(Value(L"SELECT ContactName FROM T_ContactGroup WHERE ContactID=%s", id), L"小李子");
    // Without a key, a contact of the same name of the same customer is meant.
    ASSERT_EQ(SaveContact(Contact(L"", L"甲方", L"小李子", L"0000333")), 1);
    // Reads as the count 1 followed by the phone 0000333, so the save changed the existing contact
    // and added none.
    EXPECT_EQ(Value(L"SELECT COUNT(*)||MAX(ContactPhone) FROM T_Contact WHERE CompanyCode='%s'", a), L"10000333");
    // The birthday reminder follows the contact whatever the greeting flag.
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM T_Warning WHERE FrmType='3' AND FrmCode='%s'", id), L"1");
    // The summary is rebuilt from the contacts.
    EXPECT_EQ(Value(L"SELECT ContactList FROM T_Customer WHERE CustCode='%s'", a), L"小李子0000333,");
}

TEST_F(CustContactTest, DeleteTicksAndGroups)
{
    Save(Fields(L"丙方", L"", L""));
    SaveContact(Contact(L"", L"丙方", L"一", L"111"));
    SaveContact(Contact(L"", L"丙方", L"二", L"222"));
    // A contact without a phone appears in the summary by name alone, and is left out of the
    // checked phones further down.
    SaveContact(Contact(L"", L"丙方", L"三", L""));
    EXPECT_EQ(Scalar(L"SELECT ContactList FROM T_Customer WHERE CustName='丙方'"), L"一111,二222,三,");

    bll.ClearContactChecks();
    EXPECT_EQ(bll.GetCheckedContactPhones(), L"");
    // Leaves just the three contacts of 丙方 in the groups, so ticking the whole group 客户 cannot
    // bring in phones of others.
    Exec(L"DELETE FROM T_ContactGroup WHERE ContactID NOT IN (SELECT ID FROM T_Contact WHERE CompanyName='丙方')");
    bll.SetGroupContactsChecked(L"客户", 1);
    EXPECT_EQ(bll.GetCheckedContactPhones(), L"111,222");
    bll.ClearContactChecks();
    bll.SetContactChecked(Count(L"SELECT ID FROM T_Contact WHERE ContactName='二'"), 1);
    EXPECT_EQ(bll.GetCheckedContactPhones(), L"222");

    Exec(L"UPDATE T_Customer SET VipTypeName='金牌' WHERE CustName='丙方'");
    int rows = 0;
    for (CppSQLite3Query q = bll.GetContactsByGroup(L"客户", L"金牌"); !q.eof(); q.nextRow()) {
        EXPECT_EQ(q.getStringField(L"VipTypeName"), L"金牌");
        ++rows;
    }
    // The contact without a phone counts here, unlike in the phone list.
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(bll.GetContactsByGroup(L"亲友", L"").eof());

    EXPECT_EQ(bll.DeleteContact(L"丙方", L"二"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Contact WHERE ContactName='二'"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ContactGroup WHERE ContactName='二'"), 0);
    // Deleting a contact must rebuild the customer's summary, which is stored text and would
    // otherwise still name 二.
    EXPECT_EQ(Scalar(L"SELECT ContactList FROM T_Customer WHERE CustName='丙方'"), L"一111,三,");
    // Unknown flag columns are refused rather than written into a statement.
    bll.UpdateContactField(1, L"IsChecked=1,ContactName", 7);
    // Had the column text been pasted in, the second assignment would have renamed contact 1 to 7.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Contact WHERE ContactName='7'"), 0);
}

TEST_F(CustContactTest, CategoriesAreUniquePerKind)
{
    CString error;
    auto fields = [](const wchar_t* name, const wchar_t* id) {
        CStringArray f;
        f.Add(name);
        f.Add(id);
        return f;
    };
    EXPECT_EQ(bll.SaveCustCategory(error, fields(L"普通客户", L"")), 0);
    EXPECT_EQ(error, L"[普通客户]已经存在，请重新输入");
    EXPECT_EQ(bll.SaveCustCategory(error, fields(L"普通供应商", L"")), 1); // a supplier category's name
    // LevelType=1 picks the customer category, as the supplier category now has the same name.
    const CString id = Scalar(L"SELECT ID FROM T_VipLevelSet WHERE LevelType=1 AND LevelName='普通供应商'");
    EXPECT_EQ(bll.SaveCustCategory(error, fields(L"普通供应商", id)), 1); // renamed to itself
    // The same ID gets a new name, so this is a rename and the number of categories stays at two:
    // 普通客户 and VIP.
    EXPECT_EQ(bll.SaveCustCategory(error, fields(L"VIP", id)), 1);
    EXPECT_EQ(bll.GetCustCategories().size(), 2u);
    EXPECT_EQ(bll.GetDefaultCustCategory(), L"普通客户");
    EXPECT_EQ(bll.DeleteCustCategory(id), 1);
    EXPECT_EQ(bll.GetCustCategories().size(), 1u);
}

TEST_F(CustContactTest, MemoRowsAndPrescriptions)
{
    Save(Fields(L"丁", L"", L""));
    // Rows under the customer ID 0 are the shared definitions that stand in while a customer has
    // no rows of his own.
    const int definitions = Count(L"SELECT COUNT(*) FROM T_CustData WHERE CustID='0'");
    // Without definitions the comparisons below would say nothing, so the test stops here.
    ASSERT_GT(definitions, 0);
    auto rows = [](CppSQLite3Query q) {
        int n = 0;
        for (; !q.eof(); q.nextRow()) ++n;
        return n;
    };
    EXPECT_EQ(rows(bll.GetCustData(L"丁", 0)), definitions);
    EXPECT_EQ(bll.SaveCustData(L"丁", {{L"饮食", L"生活饮食状况", L""}}), 1);
    // Once a row is saved, the customer's own data replaces the definitions; the second argument 1
    // in the next call asks for the definitions all the same.
    EXPECT_EQ(rows(bll.GetCustData(L"丁", 0)), 1);
    EXPECT_EQ(rows(bll.GetCustData(L"丁", 1)), definitions);
    // An unknown customer and an empty list are both refused with 0.
    EXPECT_EQ(bll.SaveCustData(L"无此人", {{L"a", L"b", L"c"}}), 0);
    EXPECT_EQ(bll.SaveCustData(L"丁", {}), 0);

    // Unlike the memo rows, a prescription is accepted for an unknown name and stored with an
    // empty company code. The brackets in the query make that empty text visible, since a NULL
    // code would make the whole result NULL.
    EXPECT_TRUE(bll.InsertGlassesHistory(L"无此人", L"2024-01-01", L"PJ1", L"M", 1, L"R -1.00", L""));
    EXPECT_EQ(Scalar(L"SELECT '['||CompanyCode||']' FROM T_GlassesHistory"), L"[]");
    EXPECT_TRUE(bll.DeleteGlassesHistory(L"PJ1", L"无此人"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_GlassesHistory"), 0);
}

} // namespace
} // namespace vel::testing
