// Call records, contacts, the GSM outbox and the birthday list of the main
// business class.
#include "DBAdapterFixture.h"

#include "VelMainBLL.h"

#include <filesystem>

namespace vel::testing {
namespace {

// Adds nothing to the base fixture; each test writes the customers and contacts it needs.
class MainBLLPhoneTest : public DBAdapterTest {};

TEST_F(MainBLLPhoneTest, CallerLookupNormalisesPrefixes)
{
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CustPhotoName) VALUES (1,'C1','Acme','a','pic1')");
    Exec(L"INSERT INTO T_Contact(ContactName,ContactPhone,CompanyCode,CompanyName) VALUES ('Ann','13800001111','C1','Acme')");
    Exec(L"INSERT INTO T_Contact(ContactName,ContactPhone) VALUES ('Zero','08612345')");
    std::filesystem::create_directories(Path("userPicFolder"));
    WriteFileBytes(Path("userPicFolder/pic1.jpg"), "x");
    // A leading 0, 86 or +86 is taken off, so the first four forms all reach 13800001111. The last
    // one carries a quote and must be treated as plain text that matches nobody.
    struct Case {
        const wchar_t* number;
        const wchar_t* contact;
    } cases[] = {
        {L"13800001111", L"Ann"},  {L"013800001111", L"Ann"}, {L"8613800001111", L"Ann"},
        {L"+8613800001111", L"Ann"}, {L"0086123456", L"未知联系人"}, {L"99999", L"未知联系人"},
        {L"0086' OR ''='", L"未知联系人"},
    };
    for (const Case& c : cases) {
        CString area, code, company, group, contact, pic;
        CVelMainBLL::GetContactByPhone(c.number, area, code, company, group, contact, pic);
        EXPECT_EQ(contact, c.contact) << c.number;
        if (CString(c.contact) == L"Ann") {
            EXPECT_EQ(company, L"Acme");
            EXPECT_EQ(pic, L"\\userPicFolder\\pic1.jpg");
        } else {
            // An unknown number still gets a contact name, the fixed "未知联系人", but no company.
            EXPECT_EQ(company, L"");
        }
    }
    // "0086..." loses only its first zero and is looked up as "086...".
    CString area, code, company, group, contact, pic;
    // 008612345 without its first zero is 08612345, exactly the number stored for Zero. Removing
    // the whole 0086 would look up 12345 and miss it.
    CVelMainBLL::GetContactByPhone(L"008612345", area, code, company, group, contact, pic);
    EXPECT_EQ(contact, L"Zero");
}

TEST_F(MainBLLPhoneTest, CallListNewestFirstWithFilter)
{
    CVelMainBLL::AddCallRecord(L"111", L"来电");
    CVelMainBLL::AddCallRecord(L"222", L"去电");
    CVelMainBLL::AddCallRecord(L"333'", L"来电");
    // A call without a number is not recorded, which is why the full list below has three entries
    // and not four.
    CVelMainBLL::AddCallRecord(L"", L"来电");
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CustPhotoName) VALUES (1,'C9','Bolt','b','p\\q')");
    Exec(L"INSERT INTO T_Contact(ContactName,ContactPhone,CompanyCode,CompanyName) VALUES ('Bo','222','C9','Bolt')");
    CStringArray lines;
    CVelMainBLL::GetCallList(L"来电", lines);
    // Two of the three calls are incoming. The newest, with ID 3, comes first, and a line starts
    // with the ID and the number, each followed by "~".
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_EQ(lines[0].Left(7), L"3~333'~");
    Json::Value all = CVelMainBLL::GetCallListJson(L"全部");
    ASSERT_EQ(all["FData"].size(), 3u);
    // Newest first puts 222 in the middle. Its contact and company are looked up by number; 333'
    // has no contact and gets the fixed name.
    EXPECT_EQ(all["FData"][1]["ContactName"].asString(), "Bo");
    EXPECT_EQ(all["FData"][1]["CompanyName"].asString(), "Bolt");
    EXPECT_EQ(all["FData"][0]["ContactName"].asString(), "未知联系人");
    EXPECT_EQ(all["FData"][0]["Tel"].asString(), "333'");
    CVelMainBLL::DeleteCallRecord();
    // With no calls left FData is null, not an empty array, so a reader must not rely on its being
    // an array.
    EXPECT_TRUE(CVelMainBLL::GetCallListJson(L"")["FData"].isNull());
}

TEST_F(MainBLLPhoneTest, ContactsGroupsAndNotes)
{
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (2,'S1','Supp','s')");
    // The company is given by name, and the contact receives the code S1 of the customer row with
    // that name.
    const int first = CVelMainBLL::AddContact(L"Li", L"555", L"Supp");
    ASSERT_GT(first, 0);
    // Adding the same contact again returns the existing ID instead of making a second row. An
    // empty name gives -1.
    EXPECT_EQ(CVelMainBLL::AddContact(L"Li", L"555", L"Supp"), first);
    EXPECT_EQ(CVelMainBLL::AddContact(L"", L"555", L"Supp"), -1);
    CString byId;
    byId.Format(L"SELECT CompanyCode FROM T_Contact WHERE ID=%d", first);
    EXPECT_EQ(Scalar(byId), L"S1");
    EXPECT_EQ(CVelMainBLL::FindContactByPhone(L"555"), first);
    EXPECT_EQ(CVelMainBLL::FindContactByPhone(L"777"), -1);
    // The type comes from the company passed in, here supplier 2. With an empty company the answer
    // is 1, even though this number belongs to a contact of Supp.
    EXPECT_EQ(CVelMainBLL::GetContactCustType(L"Supp", L"555"), 2);
    EXPECT_EQ(CVelMainBLL::GetContactCustType(L"", L"555"), 1);

    // An unknown number gives 0 here, whereas FindContactByPhone gives -1. Otherwise the contact's
    // ID is returned.
    EXPECT_EQ(CVelMainBLL::SaveCallNote(L"777", L"nobody"), 0);
    EXPECT_EQ(CVelMainBLL::SaveCallNote(L"555", L"asked for 'prices'"), first);
    byId.Format(L"SELECT ComContent FROM T_Communicate WHERE ContactID=%d", first);
    EXPECT_EQ(Scalar(byId), L"asked for \u2019prices\u2019");

    CVelMainBLL::AddContactGroupType(L"VIP's");
    // The group name keeps its quote, so the name that was added also finds the group again.
    const int group = CVelMainBLL::GetContactGroupByName(L"VIP's");
    ASSERT_GT(group, 0);
    CVelMainBLL::AddContactToGroup(group, first, L"Li", L"VIP's");
    byId.Format(L"SELECT COUNT(*) FROM T_ContactGroup WHERE ContactID=%d", first);
    EXPECT_EQ(Count(byId), 1);
    CVelMainBLL::UpdateContact(first, L"Lee", L"556", L"");
    byId.Format(L"SELECT ContactName FROM T_Contact WHERE ID=%d", first);
    EXPECT_EQ(Scalar(byId), L"Lee");

    // Types out of range are clamped to customers (1) and suppliers (2).
    EXPECT_EQ(CVelMainBLL::GetCustNameList(0)[0]["CustName"].asString(), "Dorvane");
    EXPECT_EQ(CVelMainBLL::GetCustNameList(5)[0]["CustName"].asString(), "Supp");
}

TEST_F(MainBLLPhoneTest, ContactFoundByTheWholeNumberOnly)
{
    // Short and Twin share a number and Office ends in the same digits, so a look-up by part of
    // the number would have several candidates.
    Exec(L"INSERT INTO T_Contact(ContactName,ContactPhone) VALUES ('Long','13912345678'),('Short','12345'),"
         L"('Office','020-12345'),('Twin','12345')");
    // The IDs are read back rather than assumed, because other contacts may already have used up
    // numbers.
    const int shortId = Count(L"SELECT ID FROM T_Contact WHERE ContactName='Short'");
    const int longId = Count(L"SELECT ID FROM T_Contact WHERE ContactName='Long'");
    struct Case {
        const wchar_t* number;
        int id;
    } cases[] = {
        {L"12345", shortId},       // the first of two with that number
        {L"13912345678", longId},
        {L"1234", -1},             // a part of several numbers
        {L"3912345678", -1},
        {L"5678", -1},
        {L"", -1},
        {L"12345' OR '1'='1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(CVelMainBLL::FindContactByPhone(c.number), c.id) << c.number;
}

TEST_F(MainBLLPhoneTest, OutboxQueuesAnyTextAndRemovesOneEntry)
{
    // The same message twice is intended: both are queued, with their quotes kept. The entries
    // without a number or without a text are dropped, which leaves two.
    CVelMainBLL::AddGsmMessage(L"op", L"138", L"It's Tom's shop");
    CVelMainBLL::AddGsmMessage(L"op", L"138", L"It's Tom's shop");
    CVelMainBLL::AddGsmMessage(L"op", L"", L"no number");
    CVelMainBLL::AddGsmMessage(L"op", L"139", L"");
    Json::Value queued = CVelMainBLL::GetGsmMessages();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]["SMS"].asString(), "It's Tom's shop");
    // The worker removes the entry it sent; the duplicate still waits.
    CVelMainBLL::DeleteGsmMessage(L"138", L"It's Tom's shop");
    // Both rows match number and text, yet one call may remove just one. Deleting by those two
    // values alone would lose the message still waiting.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_GsmMessage"), 1);
    CVelMainBLL::DeleteGsmMessage(L"138", L"It's Tom's shop");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_GsmMessage"), 0);
}

TEST_F(MainBLLPhoneTest, BirthdayMatchesMonthAndDayOnly)
{
    // Birthdays are stored in three forms: a full date, month and day only, and a date with a
    // time. NoMsg has the right day but IsSendMsg 0 and must be left out.
    Exec(L"INSERT INTO T_Contact(ContactName,ContactPhone,ContactBirth,IsSendMsg) VALUES "
         L"('May17','1','2003-05-17',1),('Mar05','2','1990-03-05',1),('NoMsg','3','1990-05-17',0),"
         L"('NoYear','4','05-17',1),('WithTime','5','1999-05-17 00:00:00',1)");
    // A null result has no elements to walk through, so it becomes an empty list.
    auto names = [](const Json::Value& v) {
        std::vector<std::string> out;
        for (const auto& c : v) out.push_back(c["ContactName"].asString());
        return out;
    };
    EXPECT_EQ(names(CVelMainBLL::GetBirthdayContactsOn(5, 17)), (std::vector<std::string>{"May17", "NoYear", "WithTime"}));
    // "2003-05-17" holds the text 03-05, but it is no birthday on 5 March.
    EXPECT_EQ(names(CVelMainBLL::GetBirthdayContactsOn(3, 5)), (std::vector<std::string>{"Mar05"}));
    // A day without birthdays gives null and not an empty array.
    EXPECT_TRUE(CVelMainBLL::GetBirthdayContactsOn(12, 24).isNull());
}

TEST_F(MainBLLPhoneTest, Signature)
{
    // An UPDATE needs a row to work on, so this relies on the fixture's database having one in
    // T_CloudUser.
    Exec(L"UPDATE T_CloudUser SET UserName='acct', CompanyName=''");
    // The signature is chosen in steps: the SMSSign setting first, then the company name, then the
    // account name, and an empty text when there is none of these. The test adds the sources from
    // the weakest to the strongest.
    EXPECT_EQ(CVelMainBLL::GetSMSSign(), L"acct");
    Exec(L"UPDATE T_CloudUser SET CompanyName='Co'");
    EXPECT_EQ(CVelMainBLL::GetSMSSign(), L"Co");
    Exec(L"INSERT INTO S_SysSetting(SetType,SetVal) VALUES ('SMSSign','【Shop】')");
    EXPECT_EQ(CVelMainBLL::GetSMSSign(), L"【Shop】");
    Exec(L"DELETE FROM S_SysSetting WHERE SetType='SMSSign'");
    Exec(L"DELETE FROM T_CloudUser");
    EXPECT_EQ(CVelMainBLL::GetSMSSign(), L"");
}

} // namespace
} // namespace vel::testing
