/*
 * Drives the bill's extra-field panel through its public methods and real clicks, with a recording
 * parent as its owner. Each test hands the panel a JSON list of fields, shows it, and checks its
 * size, its values or the notices that reached the owner. The account rows are loaded from the
 * fixture's database before a test starts.
 */
#include <gtest/gtest.h>

#include "BillExtendWnd.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SelectFixture.h"
#include "VelDataCommon.h"
#include "VelSelectWnd.h"

#include <memory>

using namespace vel::testing;

namespace {

// The panel is a child of the owner's notices, not of its lifetime: it is rebuilt for each test
// and released in TearDown before the base closes the database and drops the skin.
class PanelTest : public DbSkinTest {
protected:
    void SetUp() override
    {
        DbSkinTest::SetUp();
        ASSERT_TRUE(owner.Make(600, 400));
        // The base TearDown sets this handle back to null, so it does not outlive the owner.
        CUtil::SetVelMainDlgHwnd(owner.m_hWnd);
        panel = std::make_unique<CBillExtendWnd>();
        ASSERT_EQ(panel->Create(L"扩展信息", &owner, 0), 1);
        CVelGetSelData::GetAccountList(&db, accounts);
        panel->SetAccoutArr(accounts, false);
    }
    void TearDown() override
    {
        panel.reset();
        DbSkinTest::TearDown();
    }
    // Builds one field description as JSON text. Nothing is escaped, so a key or caption with a
    // quote or backslash would make the list unreadable.
    static std::string Item(const char* key, const char* caption, const char* type, const char* fee,
                            const char* dot = "2", const char* btn = "0")
    {
        return std::string("{\"FieldKey\":\"") + key + "\",\"Caption\":\"" + caption + "\",\"DataType\":\"" + type +
               "\",\"Value\":\"\",\"DecimalDot\":\"" + dot + "\",\"IsFee\":\"" + fee + "\",\"AccoutName\":\"\",\"BtnStatic\":\"" +
               btn + "\"}";
    }
    // The controls of a field come as caption, input and, for a fee, account; index 1 is the
    // input. The key has to exist in the current list.
    CWnd* Input(const char* key) { return panel->ItemControls(CString(key))[1]; }
    TextParent owner;
    std::unique_ptr<CBillExtendWnd> panel;
    CStringArray accounts;
};

TEST_F(PanelTest, BuiltFromTheSeededFieldsOfAFreshDatabase)
{
    // The seeded field lists are read through the adapter singleton from a database file of its
    // own, not from the fixture's db. Both texts are copied out before the singleton is closed and
    // destroyed.
    CDBAdapter* a = CDBAdapter::GetInstance();
    a->OpenDB(CString((m_folder + "/Adapter.db").c_str()));
    a->InitDBTables();
    const CString fields = CVelDataCommon::GetBillExtend(L"", L"默认设置", 1);
    const CString fees = CVelDataCommon::GetBillExtend(L"", L"默认设置", 3);
    a->CloseDB();
    CDBAdapter::DestroyInstance();
    const Json::Value arr = CJsonHelper::ParseJsonData(fields);
    ASSERT_TRUE(arr.isArray());
    ASSERT_GT(arr.size(), 0u);
    panel->SetJsonVal(fields, true);
    EXPECT_EQ(panel->GetItemCount(), static_cast<int>(arr.size()));
    EXPECT_EQ(panel->IsFeeMode(), 0);
    EXPECT_EQ(panel->ShowExtendWnd(CPoint(100, 100), 4), 1);
    CRect rc;
    panel->GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 250);
    // Each field takes a row of 30 on top of a fixed 80. The mixed lists in the later tests keep
    // this height rule but are 350 wide: four fields give 200, three give 170.
    EXPECT_EQ(rc.Height(), 30 * static_cast<int>(arr.size()) + 80);
    const Json::Value feeArr = CJsonHelper::ParseJsonData(fees);
    ASSERT_EQ(feeArr.size(), 1u) << "the seeded fee 其他费用";
    panel->SetJsonVal(fees, true);
    EXPECT_EQ(panel->IsFeeMode(), 1);
    EXPECT_EQ(panel->ItemControls(L"Num1").size(), 3u) << "caption, input, account";
}

TEST_F(PanelTest, TwoTextsAndAFeeAndTheConfirm)
{
    const std::string json = "[" + Item("Text1", "业务单号", "文本", "0") + "," + Item("Text2", "备注", "文本", "0") + "," +
                             Item("Fee1", "其他费用", "小数", "1") + "," + Item("Fee2", "运费", "小数", "1") + "]";
    panel->SetJsonVal(CString(json), true);
    EXPECT_EQ(panel->GetItemCount(), 4);
    EXPECT_EQ(panel->ShowExtendWnd(CPoint(300, 200), 1), 1);
    CRect rc;
    panel->GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 350);
    EXPECT_EQ(rc.Height(), 200);
    EXPECT_EQ(rc.right, 300) << "placement 1: left of the point";
    // 12.5 and 7 add up to 19.50. The two decimals belong to the sum alone: the exported value of
    // Fee1 is still "12.5" as typed.
    TypeText(Input("Fee1")->m_hWnd, L"12.5");
    TypeText(Input("Fee2")->m_hWnd, L"7");
    TypeText(Input("Text2")->m_hWnd, L"加急");
    EXPECT_EQ(panel->GetFeeSum(), L"19.50");
    auto* account = static_cast<CVelSelectWnd*>(panel->ItemControls(L"Fee2")[2]);
    ASSERT_GT(accounts.GetSize(), 0);
    panel->SetAccoutArr(accounts, true);
    CString first;
    account->GetWindowTextW(first);
    EXPECT_FALSE(first.IsEmpty());
    const Json::Value got = panel->GetExtendValue();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1]["Value"].asString(), "加急");
    EXPECT_EQ(got[2]["Value"].asString(), "12.5");
    EXPECT_EQ(got[3]["AccoutName"].asString(), first.ToUtf8());
    EXPECT_EQ(got[3]["Caption"].asString(), "运费") << "other keys stay";
    GrabToPng(panel->m_hWnd, OutputFolder() + "/bill_extend_fees.png");
    // The confirm sends the fee sum as a text pointer, which the owner copies during the call, and
    // the panel's handle in lParam. The panel then hides itself.
    Click(panel->OkButton()->m_hWnd);
    ASSERT_EQ(owner.texts.size(), 1u);
    EXPECT_EQ(owner.texts[0].message, 0x0BD6u);
    EXPECT_EQ(owner.texts[0].text, L"19.50");
    EXPECT_EQ(owner.texts[0].lParam, reinterpret_cast<LPARAM>(panel->m_hWnd));
    EXPECT_FALSE(panel->IsWindowVisible());
}

TEST_F(PanelTest, ThreeRowsAreThreeHundredFiftyBySeventyAndClearResetsInputs)
{
    const std::string json = "[" + Item("Text1", "业务单号", "文本", "0") + "," + Item("Text2", "备注", "文本", "0") + "," +
                             Item("Fee1", "其他费用", "小数", "1", "0") + "]";
    // Fee1 is built with DecimalDot "0", which is why clearing it below gives "0" and not "0.00".
    panel->SetJsonVal(CString(json), true);
    panel->ShowExtendWnd(CPoint(0, 0), 0);
    CRect rc;
    panel->GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 350);
    EXPECT_EQ(rc.Height(), 170);
    // The last argument chooses the part of a field: false is the input, true the account beside
    // it.
    panel->SetItemValue(L"Text1", L"A-1", false);
    panel->SetItemValue(L"Fee1", L"5", false);
    EXPECT_EQ(panel->GetItemValue(L"Text1", false), L"A-1");
    panel->SetAccoutArr(accounts, true);
    panel->SetItemValue(L"Fee1", L"别的", true);
    Click(panel->ClearButton()->m_hWnd);
    EXPECT_EQ(panel->GetItemValue(L"Text1", false), L"");
    EXPECT_EQ(panel->GetItemValue(L"Fee1", false), L"0") << "no decimals";
    EXPECT_NE(panel->GetItemValue(L"Fee1", true), L"别的");
    // An unknown key reads as empty text instead of failing.
    EXPECT_EQ(panel->GetItemValue(L"None", false), L"");
    EXPECT_TRUE(owner.texts.empty());
}

// Every button answers, even after thousands of controls were made in the process.
TEST_F(PanelTest, FieldButtonsSendTheirKeyWhateverTheirId)
{
    const std::string json = "[" + Item("Text1", "业务单号", "文本", "0") + "," +
                             Item("Btn1", "选择", "按钮", "0", "2", "1") + "]";
    // Every rebuild makes new controls, and 1200 of them push the ids past 6000. The clicks must
    // still be answered, so the panel may not depend on a fixed id range.
    for (int i = 0; i < 1200; ++i) panel->SetJsonVal(CString(json), true);
    panel->ShowExtendWnd(CPoint(50, 50), 4);
    CWnd* caption = panel->ItemControls(L"Btn1")[0];
    ASSERT_GT(caption->GetDlgCtrlID(), 6000);
    Click(caption->m_hWnd);
    ASSERT_EQ(owner.texts.size(), 1u);
    EXPECT_EQ(owner.texts[0].text, L"Btn1");
    Click(Input("Btn1")->m_hWnd);
    ASSERT_EQ(owner.texts.size(), 2u);
    EXPECT_EQ(owner.texts[1].text, L"Btn1");
    // Without fees the confirm carries 0.
    Click(panel->OkButton()->m_hWnd);
    ASSERT_EQ(owner.texts.size(), 3u);
    // The flag means that wParam itself was 0: without fees no text is sent at all, not even
    // "0.00".
    EXPECT_TRUE(owner.texts[2].null);
}

TEST_F(PanelTest, AnEmptyFieldListHidesThePanel)
{
    panel->SetJsonVal(L"[]", true);
    EXPECT_EQ(panel->ShowExtendWnd(CPoint(10, 10), 4), 0);
    EXPECT_FALSE(panel->IsWindowVisible());
    // An empty text counts as an empty list, the same as "[]".
    panel->SetJsonVal(L"", true);
    EXPECT_EQ(panel->ShowExtendWnd(CPoint(10, 10), 4), 0);
}

} // namespace
