// What the main business class announces to the shop's other machines.
#include "PacketTestFixture.h"

#include "VelMainBLL.h"

namespace vel::testing {
namespace {

// Each test makes a business call and then looks at what it left behind: Files lists packet names,
// Packet reads one and Notices counts the notifications.
class MainBLLPacketTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        SetValue(L"_CURUSERNAME", L"老板");
    }
    int CountWithPrefix(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& f : Files())
            if (f.rfind(prefix, 0) == 0) ++n;
        return n;
    }
};

TEST_F(MainBLLPacketTest, NewUnitsAndCategoriesAreAnnounced)
{
    // Existing rows send nothing.
    CVelMainBLL::GetUnitID(L"瓶");
    CVelMainBLL::GetProdTypeID(L"默认类别", 0);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Notices(), 0);

    const CString unit = CVelMainBLL::GetUnitID(L"桶");
    const CString type = CVelMainBLL::GetProdTypeID(L"饮料", 0);
    // The name holds the key of the new row. The closing underscore keeps a longer key that begins
    // with the same text from matching.
    Json::Value u = Packet("M01_APRODUNIT_" + unit.ToUtf8() + "_");
    Json::Value t = Packet("M01_APRODTYPE_" + type.ToUtf8() + "_");
    EXPECT_EQ(u["DataType"].asString(), "PRODUNIT");
    EXPECT_EQ(t["DataType"].asString(), "PRODTYPE");
    // One notice for each of the two new rows.
    EXPECT_EQ(Notices(), 2);
}

TEST_F(MainBLLPacketTest, ServiceItemsAndPartnersAreAnnounced)
{
    CStringArray item;
    // Category and unit are left empty, and the item must still be created and announced.
    for (const wchar_t* c : {L"S01", L"洗车", L"", L"", L"30", L"28", L"10", L"10", L""}) item.Add(c);
    const CString prodID = CVelMainBLL::ImportServiceItem(item);
    ASSERT_FALSE(prodID.IsEmpty());
    EXPECT_EQ(CountWithPrefix("M01_BPROD_" + prodID.ToUtf8() + "_"), 1);

    CStringArray partner;
    for (const wchar_t* c : {L"张三", L"张三", L"13800000001", L"", L"", L"", L"", L"", L"0", L"0", L"", L""})
        partner.Add(c);
    ASSERT_TRUE(CVelMainBLL::ImportNewCustomer(1, partner, 1));
    // The code is assigned during the import, so it is read back before the packet name can be
    // built.
    const CString code = Scalar(L"SELECT CustCode FROM T_Customer WHERE CustName='张三'");
    EXPECT_EQ(CountWithPrefix("M01_CUST_" + code.ToUtf8()), 1);
    EXPECT_EQ(Files("MobData").size(), 1u);
}

TEST_F(MainBLLPacketTest, ExtensionFieldEditsAreSentUnlessBeingApplied)
{
    // Called for its effect and not for its result: the next query relies on the field rows of
    // this bill type being there.
    CVelMainBLL::GetBillExtendSetList(L"销售单");
    const CString id = Scalar(L"SELECT ExtendID FROM T_BillExtendSet WHERE BillType='销售单' AND FieldKey='Text2'");
    // While this is "1" an update is being applied, so the edit is stored and returns 1 but is not
    // sent. Otherwise machines would pass the same change back and forth.
    SetValue(L"_CLIENT_UPDATE", L"1");
    ASSERT_EQ(CVelMainBLL::UpdateBillExtendSet(id, L"文本", L"备注二", L"普通信息", L"0", L"启用"), 1);
    EXPECT_EQ(CountWithPrefix("M01_BILLEXTEND_"), 0);
    SetValue(L"_CLIENT_UPDATE", L"0");
    // The label differs from the one above, so this call is a real edit too.
    ASSERT_EQ(CVelMainBLL::UpdateBillExtendSet(id, L"文本", L"备注三", L"普通信息", L"0", L"启用"), 1);
    EXPECT_EQ(CountWithPrefix("M01_BILLEXTEND_" + id.ToUtf8()), 1);
}

} // namespace
} // namespace vel::testing
