// Opening debts and points, and the customer and supplier import rows.
#include "DBAdapterFixture.h"

#include "Util.h"
#include "VelMainBLL.h"

namespace vel::testing {
namespace {

// Checks how opening debts and points are booked and how import rows create, update and find
// customers (kind 1) and suppliers (kind 2). Two helpers build the positional rows, whose layouts
// differ between creating and updating. A debt becomes a system bill in T_Sale or T_Purchase, and
// points become a T_VipMemberScore row. An update compares the new figures with those stored on
// the partner and books only the difference, so most tests create a partner first and then change
// it.
class MainBLLImportCustTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // These values are set after the base set-up, and FindingPartners later changes
        // _VELCUSTVER to reach the matching by telephone.
        SetValue(L"MACHNO", L"1");
        SetValue(L"_VELCUSTVER", L"");
    }
};

// name, contact, tel, fax, qq, addr, post, remark, debt, points, sex, birthday [, level [, mobile]]
CStringArray NewRow(const wchar_t* name, const wchar_t* debt, const wchar_t* points, int extra = 0,
                    const wchar_t* level = L"", const wchar_t* mobile = L"")
{
    // Debt is at index 8 and points at index 9 here, while an update row has them at 10 and 11.
    // The two layouts cannot be swapped.
    CStringArray arr;
    for (const wchar_t* c : {name, L"联系人", L"020-1", L"fax", L"qq1", L"addr", L"510000", L"rem", debt, points, L"男",
                             L"1990-05-17"})
        arr.Add(c);
    // The optional columns can only be added in order: extra 0 gives 12 columns, 1 adds the level,
    // and 2 adds the level and the mobile number.
    if (extra > 0) arr.Add(level);
    if (extra > 1) arr.Add(mobile);
    return arr;
}

// name, -, contact, tel, fax, qq, addr, post, remark, -, debt, points, -, - [, level [, mobile]]
CStringArray UpdateRow(const wchar_t* name, const wchar_t* debt, const wchar_t* points, int extra = 0,
                       const wchar_t* mobile = L"")
{
    // Index 8 is the remark in this layout, which the refusal test relies on. The empty texts hold
    // the places of the columns marked with a dash.
    CStringArray arr;
    for (const wchar_t* c : {name, L"", L"联系人", L"020-2", L"fax2", L"qq2", L"addr2", L"510001", L"rem2", L"", debt,
                             points, L"", L""})
        arr.Add(c);
    // The level is fixed at 金卡, so a test can tell a level taken from the sheet from one that was
    // kept.
    if (extra > 0) arr.Add(L"金卡");
    if (extra > 1) arr.Add(mobile);
    return arr;
}

TEST_F(MainBLLImportCustTest, NewCustomerWithDebtAndPoints)
{
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(1, NewRow(L"Ann's", L"120", L"30.4", 2, L"银卡", L"13900000000"), 1));
    // The mobile number is stored in the Email column and 男 as Sex 1. The 30.4 points become 30 on
    // the customer, while the score row below keeps the fraction.
    EXPECT_EQ(Scalar(L"SELECT InitAmount||'/'||InitScore||'/'||Sex||'/'||VipTypeName||'/'||Email||'/'||Tel FROM "
                     L"T_Customer WHERE CustName='Ann''s'"),
              L"120/30/1/银卡/13900000000/020-1");
    // The whole debt of 120 is booked as still owed, on a bill marked as the system's.
    EXPECT_EQ(Scalar(L"SELECT BillType||'/'||DiscountAmount||'/'||OweAmount||'/'||IsSystem||'/'||Copies||'/'||UserID FROM "
                     L"T_Sale"),
              L"1/120/120/1/1/0");
    EXPECT_EQ(Scalar(L"SELECT SaleContent||'/'||SalePrice||'/'||IsSystem FROM T_SaleList"), L"期初欠款修改/120/1");
    EXPECT_EQ(Scalar(L"SELECT ScoreType||'/'||Score FROM T_VipMemberScore"), L"2/30.4");
    // The level named in the sheet must have an entry in the level table, under the customers'
    // LevelType 1.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipLevelSet WHERE LevelName='银卡' AND LevelType=1"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ContactGroup g JOIN T_Contact c ON c.ID=g.ContactID WHERE "
                    L"c.CompanyName='Ann''s' AND g.BaseTypeID=3"),
              1);
    // The phone book reaches the contact at the mobile number too.
    EXPECT_EQ(Scalar(L"SELECT ContactPhone FROM T_Contact WHERE CompanyName='Ann''s'"), L"020-1 13900000000");
}

TEST_F(MainBLLImportCustTest, NewSupplierWithoutDebtAndDefaultLevel)
{
    // A supplier gets no points, so the 50 in the sheet is stored as 0. No debt means no purchase
    // bill, and a missing level column falls back to 普通供应商.
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(2, NewRow(L"Sup", L"0", L"50"), 1));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Purchase"), 0);
    EXPECT_EQ(Scalar(L"SELECT VipTypeName||'/'||InitScore FROM T_Customer WHERE CustName='Sup'"), L"普通供应商/0");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipLevelSet WHERE LevelType=2"), 1);
    EXPECT_FALSE(CVelMainBLL::ImportNewCustomer(3, NewRow(L"X", L"0", L"0"), 1));
    // A row with too few columns is refused by both imports before anything is stored.
    CStringArray shortRow;
    shortRow.Add(L"X");
    EXPECT_FALSE(CVelMainBLL::ImportNewCustomer(1, shortRow, 1));
    EXPECT_FALSE(CVelMainBLL::ImportUpdateCustomer(1, shortRow));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='X'"), 0);
}

TEST_F(MainBLLImportCustTest, ContactOfTheNewPartnerJoinsTheGroup)
{
    // Another partner's contact of the same name exists already.
    Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName) VALUES ('联系人','OTHER','Other')");
    // Both contacts have the same name, so a lookup by name alone could put the older one, of
    // company Other, into the group.
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(1, NewRow(L"New", L"0", L"0"), 0));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ContactGroup g JOIN T_Contact c ON c.ID=g.ContactID WHERE c.CompanyName='New'"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ContactGroup g JOIN T_Contact c ON c.ID=g.ContactID WHERE c.CompanyName='Other'"), 0);
}

TEST_F(MainBLLImportCustTest, UpdatingBooksTheDifference)
{
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(1, NewRow(L"Bob", L"100", L"10", 2, L"普通客户", L"13911112222"), 1));
    // Debt goes from 100 to 150 and points from 10 to 25, so the update books 50 and 15, not the
    // new totals.
    ASSERT_TRUE(CVelMainBLL::ImportUpdateCustomer(1, UpdateRow(L"Bob", L"150", L"25")));
    EXPECT_EQ(Scalar(L"SELECT group_concat(DiscountAmount) FROM T_Sale"), L"100,50");
    EXPECT_EQ(Scalar(L"SELECT group_concat(Score) FROM T_VipMemberScore"), L"10,15");
    // The short row has no level column, so the stored level stays while the telephone and both
    // figures change.
    EXPECT_EQ(Scalar(L"SELECT InitAmount||'/'||InitScore||'/'||Tel||'/'||VipTypeName FROM T_Customer WHERE CustName='Bob'"),
              L"150/25/020-2/普通客户");
    // A sheet without the mobile column keeps the stored mobile number.
    EXPECT_EQ(Scalar(L"SELECT Email FROM T_Customer WHERE CustName='Bob'"), L"13911112222");
    // Debt and points are the same as before, so only the level and the mobile number have
    // something to change.
    ASSERT_TRUE(CVelMainBLL::ImportUpdateCustomer(1, UpdateRow(L"Bob", L"150", L"25", 2, L"13000000000")));
    EXPECT_EQ(Scalar(L"SELECT Email||'/'||VipTypeName FROM T_Customer WHERE CustName='Bob'"), L"13000000000/金卡");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 2); // unchanged debt books nothing
    EXPECT_FALSE(CVelMainBLL::ImportUpdateCustomer(0, UpdateRow(L"Bob", L"1", L"1")));
}

TEST_F(MainBLLImportCustTest, UpdateTouchesOnlyThePartnerOfItsKind)
{
    // A supplier and a customer of one name, the supplier made first.
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(2, NewRow(L"Twin", L"300", L"0"), 0));
    // The customer has a debt of 100 against the supplier's 300. Reading the wrong Twin would give
    // a difference of -200 and book a bill.
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(1, NewRow(L"Twin", L"100", L"40"), 0));
    // The customer's own debt and points again: nothing to book.
    ASSERT_TRUE(CVelMainBLL::ImportUpdateCustomer(1, UpdateRow(L"Twin", L"100", L"40")));
    EXPECT_EQ(Scalar(L"SELECT group_concat(DiscountAmount) FROM T_Sale"), L"100");
    EXPECT_EQ(Scalar(L"SELECT group_concat(Score) FROM T_VipMemberScore"), L"40");
    // Measured against the supplier's own 300, the new 350 books 50 in T_Purchase.
    ASSERT_TRUE(CVelMainBLL::ImportUpdateCustomer(2, UpdateRow(L"Twin", L"350", L"0")));
    EXPECT_EQ(Scalar(L"SELECT group_concat(DiscountAmount) FROM T_Purchase"), L"300,50");
    // Each Twin ends with its own debt. Both telephones are new because both partners were updated
    // in turn.
    EXPECT_EQ(Scalar(L"SELECT group_concat(Line) FROM (SELECT CustType||':'||InitAmount||':'||Tel AS Line FROM "
                     L"T_Customer WHERE CustName='Twin' ORDER BY CustType)"),
              L"1:100:020-2,2:350:020-2");
}

TEST_F(MainBLLImportCustTest, UpdateThatCannotBeStoredLeavesNothing)
{
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(1, NewRow(L"Kept", L"100", L"10"), 0));
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(2, NewRow(L"OnlySupplier", L"0", L"0"), 0));
    // The trigger refuses only the row with this remark. ABORT undoes just the failing statement
    // and leaves the transaction open, so the import itself has to take back any bill or points it
    // booked earlier.
    Exec(L"CREATE TRIGGER refuse_remark BEFORE UPDATE ON T_Customer WHEN NEW.Remark='boom' BEGIN "
         L"SELECT RAISE(ABORT,'refused'); END;");
    struct Case {
        const wchar_t* what;
        int type;
        CStringArray row;
    } cases[] = {
        {L"no partner of that name", 1, UpdateRow(L"Nobody", L"500", L"50")},
        {L"a supplier's name as a customer", 1, UpdateRow(L"OnlySupplier", L"500", L"50")},
        {L"the partner's row refused", 1, UpdateRow(L"Kept", L"500", L"50")},
    };
    // Sets the remark of the third case so that the trigger refuses its update. The first two
    // cases fail because no customer has that name.
    cases[2].row[8] = L"boom";
    for (const Case& c : cases) {
        // Counts of bills, lines and score rows, together with the partners' own figures, so a
        // leftover in any of them changes the text.
        const CString before = Scalar(L"SELECT (SELECT COUNT(*) FROM T_Sale)||'/'||(SELECT COUNT(*) FROM T_SaleList)||'/'||"
                                      L"(SELECT COUNT(*) FROM T_VipMemberScore)||'/'||(SELECT group_concat(CustName||"
                                      L"InitAmount||InitScore||Tel) FROM T_Customer)");
        // Inside the import's own transaction, which commits the rows that worked.
        Exec(L"BEGIN");
        EXPECT_FALSE(CVelMainBLL::ImportUpdateCustomer(c.type, c.row)) << c.what;
        // Committing makes a leftover permanent: for Kept that would be a bill of 400 (500 less
        // the stored 100) and 40 points.
        Exec(L"COMMIT");
        EXPECT_EQ(Scalar(L"SELECT (SELECT COUNT(*) FROM T_Sale)||'/'||(SELECT COUNT(*) FROM T_SaleList)||'/'||"
                         L"(SELECT COUNT(*) FROM T_VipMemberScore)||'/'||(SELECT group_concat(CustName||InitAmount||"
                         L"InitScore||Tel) FROM T_Customer)"),
                  before)
            << c.what;
    }
}

TEST_F(MainBLLImportCustTest, SupplierDebtDownGivesANegativeBill)
{
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(2, NewRow(L"Vend", L"100", L"0"), 0));
    // The stored debt is 100, so a new debt of 80 books 80 - 100 = -20.
    ASSERT_TRUE(CVelMainBLL::SetSupplierInitDebt(L"Vend", 80));
    EXPECT_EQ(Scalar(L"SELECT group_concat(DiscountAmount) FROM T_Purchase"), L"100,-20");
    // The highest ID is the line written last, the one for the reduction.
    EXPECT_EQ(Scalar(L"SELECT ProdPrice||'/'||IsSystem FROM T_PurchaseList ORDER BY ID DESC LIMIT 1"), L"-20/1");
    EXPECT_EQ(Scalar(L"SELECT UserID FROM T_Purchase ORDER BY PurID DESC LIMIT 1"), L"1");
    // The full list of codes is kept, so an added or replaced bill would show up.
    const CString codes = Scalar(L"SELECT group_concat(BillCode) FROM T_Purchase");
    ASSERT_TRUE(CVelMainBLL::SetSupplierInitDebt(L"Vend", 100)); // stored debt is still 100: nothing to book
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillCode) FROM T_Purchase"), codes);
}

// The opening bill's lines go to the bill the insert made, also when another
// writer's bill came in at the same moment (here a trigger writes it).
TEST_F(MainBLLImportCustTest, OpeningBillsTakeTheIdOfTheirOwnRow)
{
    // The extra row gets a higher id than the bill that set it off, so taking the largest id
    // afterwards would find the wrong bill. The WHEN condition keeps the trigger from answering
    // its own insert.
    Exec(L"CREATE TEMP TRIGGER other_purchase AFTER INSERT ON T_Purchase WHEN NEW.BillCode NOT LIKE 'other%' BEGIN "
         L"INSERT INTO T_Purchase(BillCode,BillDate,CompanyName) VALUES ('other'||NEW.BillCode,NEW.BillDate,'someone'); END");
    Exec(L"CREATE TEMP TRIGGER other_sale AFTER INSERT ON T_Sale WHEN NEW.BillCode NOT LIKE 'other%' BEGIN "
         L"INSERT INTO T_Sale(BillCode,BillDate,CompanyName) VALUES ('other'||NEW.BillCode,NEW.BillDate,'someone'); END");
    // The id comes back as text. It must belong to JH-1, although otherJH-1 was inserted after it.
    const CString purchase = CVelMainBLL::InsertPurchase(L"JH-1", L"2026-01-02", L"S1", L"Vend", L"老板", L"", L"", 5, 5,
                                                         1, 0, 0);
    EXPECT_EQ(purchase, Scalar(L"SELECT PurID FROM T_Purchase WHERE BillCode='JH-1'"));
    const CString sale = CVelMainBLL::InsertSaleBill(L"XS-1", L"1", L"2026-01-02", L"C1", L"Cust", L"老板", L"", L"",
                                                     L"", L"", L"", 7, 7, 1, 0, 0, 1);
    EXPECT_EQ(sale, Scalar(L"SELECT SaleID FROM T_Sale WHERE BillCode='XS-1'"));

    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(1, NewRow(L"Debtor", L"0", L"0"), 0));
    // Goes through the whole booking: the debt rises from 0 to 30, so one bill and one line are
    // due even with the trigger active.
    ASSERT_TRUE(CVelMainBLL::SetCustomerInitDebt(L"Debtor", 30));
    // Its line is on its own bill, which is marked as the system's.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*)||'/'||MIN(s.IsSystem) FROM T_SaleList l JOIN T_Sale s ON s.SaleID=l.SaleID WHERE "
                     L"s.CompanyName='Debtor' AND l.IsSystem=1"),
              L"1/1");
    // A line here would mean the id was taken from the trigger's bill.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_SaleList l JOIN T_Sale s ON s.SaleID=l.SaleID WHERE s.BillCode LIKE 'other%'"),
              0);
}

TEST_F(MainBLLImportCustTest, OpeningPoints)
{
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(1, NewRow(L"Pts", L"0", L"0"), 0));
    // Zero points are refused and book nothing, which is why only one score row is expected below.
    EXPECT_FALSE(CVelMainBLL::AddSaleScore(L"Pts", 0, L"none"));
    ASSERT_TRUE(CVelMainBLL::AddSaleScore(L"Pts", 50, L"r"));
    EXPECT_EQ(Scalar(L"SELECT Amount||'/'||Score||'/'||ScoreType FROM T_VipMemberScore"), L"0/50/2");
    // The points are written to the customer as well. SetSupplierInitDebt, by contrast, leaves the
    // partner's stored debt as it was.
    EXPECT_EQ(Scalar(L"SELECT InitScore FROM T_Customer WHERE CustName='Pts'"), L"50");
}

TEST_F(MainBLLImportCustTest, FindingPartners)
{
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(1, NewRow(L"Same", L"0", L"0"), 0));
    CString code;
    // The telephone x differs from the stored 020-1, yet the partner is found, so the name alone
    // decides in this mode.
    EXPECT_GT(CVelMainBLL::FindCustomer(1, L"Same", L"x", code), 0);
    EXPECT_FALSE(code.IsEmpty());
    // The code still holds the customer's value from the call before, so a failed search must
    // clear it. Same exists only as a customer.
    EXPECT_EQ(CVelMainBLL::FindCustomer(2, L"Same", L"x", code), -1);
    EXPECT_EQ(code, L"");

    // From here on the telephone counts as well as the name.
    SetValue(L"_VELCUSTVER", L"TAMWERIK");
    // Same name, other telephone: not found, but the code tells the dialog to
    // store the row as name_telephone.
    EXPECT_EQ(CVelMainBLL::FindCustomer(1, L"Same", L"999", code), -1);
    EXPECT_FALSE(code.IsEmpty());
    // This is the form in which the import stores a second partner of the same name.
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(1, NewRow(L"Same_999", L"0", L"0"), 0));
    // The new row's telephone is 020-1 like the first one's, so 999 can only be matched through
    // the name Same_999.
    EXPECT_GT(CVelMainBLL::FindCustomer(1, L"Same", L"999", code), 0);
    // The first partner is still found under its plain name when its stored telephone is given.
    EXPECT_GT(CVelMainBLL::FindCustomer(1, L"Same", L"020-1", code), 0);
}

} // namespace
} // namespace vel::testing
