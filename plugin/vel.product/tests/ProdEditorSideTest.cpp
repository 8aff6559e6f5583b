// The detail editor's side actions: the stock, cost and lowest-price
// buttons, card kinds and settings, serial numbers and their import,
// service attributes and the expiry dates.
#include "ProdTestFixture.h"

#include "Util.h"
#include "VelDateTime.h"
#include "VelPopupTips.h"

using namespace vel::testing;

namespace {

// Drives the product editor through its real window and checks three kinds of result: the text,
// visibility and enabled state of its controls, the notice last shown, and what reached the
// recorded side calls, the main window's commands or the host's messages. Products are put
// straight into the database and then loaded through host command 101, so a row must exist before
// Open is called for it. With no Open the editor stays on a new product, which several tests use
// to provoke the refusal for unsaved data.
class ProdEditorSideTest : public ProdWindowTest {
protected:
    void Open(const wchar_t* id)
    {
        // The id travels as a bare pointer inside an INT_PTR, so the named string has to live
        // until OnHostCommand returns.
        const CString p(id);
        m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(p.GetString()), 0, 0);
        Pump();
    }
    std::wstring Field(int nID) { return Editor()->FieldText(nID).GetString(); }
    bool Shown(int nID) { return Editor()->GetDlgItem(nID)->IsWindowVisible() != FALSE; }
    bool Enabled(int nID) { return Editor()->GetDlgItem(nID)->IsWindowEnabled() != FALSE; }
};

TEST_F(ProdEditorSideTest, TheStockButtonRunsTheStockWindowAndShowsItsFigure)
{
    AddProd(L"P1", L"绿茶", L"6901", L"111", L"", 4);
    // Stands in for the stock window: it records its arguments as one text and hands back 7 with
    // TRUE. The editor shows that as 7.00, which proves the figure came from here and not from the
    // stored stock of 4.
    vel::product::Sides().editStock = [](const CString& prod, const CString& item, BOOL checked, CString& stock) {
        vel::product::SideCalls().push_back(L"curstock:" + prod + L"|" + item + (checked ? L"|1" : L"|0"));
        stock = L"7";
        return TRUE;
    };
    OpenPage();
    Open(L"P1");
    EXPECT_EQ(L"4.00", Field(CProdItemDlg::IDC_CURSTOCK));
    EXPECT_FALSE(Enabled(CProdItemDlg::IDC_CURSTOCK));
    ClickButton(Editor(), CProdItemDlg::IDC_EDIT_STOCK);
    EXPECT_EQ(L"7.00", Field(CProdItemDlg::IDC_CURSTOCK));
    ASSERT_FALSE(vel::product::SideCalls().empty());
    // Read as product P1, an empty item and the check flag off.
    EXPECT_EQ(L"curstock:P1||0", vel::product::SideCalls().back().str());
    bool counted = false;
    // The whole command list is searched, because the count of this use need not be the last
    // command sent.
    for (const auto& c : m_main->m_commands) counted = counted || (c.nCmd == 106 && c.text1 == L"030122");
    EXPECT_TRUE(counted);
}

TEST_F(ProdEditorSideTest, CostAndLowestPriceOpenTheirFieldsToItsRightsOnly)
{
    AddProd(L"P1", L"绿茶", L"6901");
    OpenPage();
    Open(L"P1");
    ASSERT_FALSE(Enabled(CProdItemDlg::IDC_COST));
    // The clerk starts without the code 9902, so the first press must be refused and leave the
    // field closed. Inserting that code for user 5 is the only change before the second press.
    AsClerk({L"030107", L"030123"});
    ClickButton(Editor(), CProdItemDlg::IDC_EDIT_COST);
    EXPECT_EQ(L"您没有权限，请联系管理员！", LastNotice());
    EXPECT_FALSE(Enabled(CProdItemDlg::IDC_COST));
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(5,'9902')");
    // Pressed through their commands: a mouse click right after a tip came
    // up was lost now and then on a loaded machine (about one run in six),
    // and the rights are what this test is about.
    Press(Editor(), CProdItemDlg::IDC_EDIT_COST);
    // With the right granted, the prompt for a price and the opened field come together, so both
    // are checked.
    EXPECT_EQ(L"请输入合理的成本价格！", LastNotice());
    EXPECT_TRUE(Enabled(CProdItemDlg::IDC_COST));
    EXPECT_TRUE(Shown(CProdItemDlg::IDC_COST));
    Press(Editor(), CProdItemDlg::IDC_EDIT_LOWSALE);
    EXPECT_EQ(L"请输入正确的最低销售价！", LastNotice());
    EXPECT_TRUE(Enabled(CProdItemDlg::IDC_LOWSALE));
}

TEST_F(ProdEditorSideTest, TheCostFollowsThePurchasePriceOnlyOfANewProduct)
{
    AddProd(L"P1", L"绿茶", L"6901");
    Exec(L"UPDATE T_Prod SET CostPrice=3,InPrice=3");
    OpenPage();
    // Nothing has been opened yet, so this is a new product and the cost repeats the typed 8 as it
    // stands, without decimals.
    TypeField(CProdItemDlg::IDC_INPRICE, L"8");
    EXPECT_EQ(L"8", Field(CProdItemDlg::IDC_COST));
    Open(L"P1");
    TypeField(CProdItemDlg::IDC_INPRICE, L"9");
    // P1 was loaded with a stored cost of 3; typing a purchase price of 9 must leave it at 3.00.
    EXPECT_EQ(L"3.00", Field(CProdItemDlg::IDC_COST));
}

TEST_F(ProdEditorSideTest, CardKindsShowTheirFieldsAndStoredSettingsFillThem)
{
    OpenPage();
    ClickButton(m_page.get(), CProdEditExDlg::IDC_KIND_CARD);
    EXPECT_TRUE(Shown(CProdItemDlg::IDC_TIMES));
    EXPECT_FALSE(Shown(CProdItemDlg::IDC_FACE));
    EXPECT_FALSE(Shown(CProdItemDlg::IDC_CODE));
    ClickButton(Editor(), CProdItemDlg::IDC_CARD_VALUE);
    // Choosing the value card changes the page's type flag as well as the visible fields: times
    // disappears, face value and days appear.
    EXPECT_EQ(0x400, m_page->m_nTypeFlag);
    EXPECT_FALSE(Shown(CProdItemDlg::IDC_TIMES));
    EXPECT_TRUE(Shown(CProdItemDlg::IDC_FACE));
    EXPECT_TRUE(Shown(CProdItemDlg::IDC_DAYS));
    ClickButton(Editor(), CProdItemDlg::IDC_CARD_RULE);
    // The rule button is refused here because the card has not been saved yet.
    EXPECT_EQ(L"请先保存卡项资料！", LastNotice());

    AddProd(L"C1", L"洗车卡", L"", L"111", L"", 0, 0x100);
    AddProd(L"C2", L"停车卡", L"", L"111", L"", 0, 0x100);
    // A row of Type 3 holds the card's settings split by bars in the order times, days, face
    // value, so 10|30|200.00 fills 10, 30 and 200.00. C2 has only two parts on purpose.
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('C1','洗车卡','10|30|200.00',3),('C2','停车卡','5|9',3)");
    Open(L"C1");
    EXPECT_EQ(L"10", Field(CProdItemDlg::IDC_TIMES));
    EXPECT_EQ(L"30", Field(CProdItemDlg::IDC_DAYS));
    EXPECT_EQ(L"200.00", Field(CProdItemDlg::IDC_FACE));
    EXPECT_EQ(L"卡类", [&] { CString t; m_page->GetDlgItemText(CProdEditExDlg::IDC_KIND_LABEL, t); return t; }().str());
    // A row of two parts leaves the fields as they are.
    Open(L"C2");
    EXPECT_EQ(L"10", Field(CProdItemDlg::IDC_TIMES));
}

TEST_F(ProdEditorSideTest, SerialNumbersNeedASavedProductAndTheirImportIsAskedOfTheMainWindow)
{
    OpenPage();
    ClickButton(m_page.get(), CProdEditExDlg::IDC_SERIAL);
    ClickButton(Editor(), CProdItemDlg::IDC_SERIAL_LINK);
    EXPECT_EQ(L"请先保存货品资料！", LastNotice());
    AddProd(L"P1", L"手机", L"6901", L"111", L"", 0, 0x9);
    Open(L"P1");
    EXPECT_EQ(L"导入", Field(CProdItemDlg::IDC_SERIAL_LINK));
    {
        // The link opens the product's serial numbers.
        ScriptedAnswers answers;
        CString caption;
        // The answer is queued before the click because the click runs a modal dialog and returns
        // only after it has closed.
        answers.Dialog([&caption](CDialog* d) {
            d->GetWindowText(caption);
            d->EndDialog(IDCANCEL);
        });
        ClickButton(Editor(), CProdItemDlg::IDC_SERIAL_LINK);
        EXPECT_EQ(L"货品串号管理", caption.str());
    }
    ASSERT_FALSE(vel::product::SideCalls().empty());
    EXPECT_EQ(L"imei:P1||1", vel::product::SideCalls().back().str());
    CString during;
    // The product id is passed through a shared memory value that is set only while message 5030
    // is being handled. It has to be read inside the handler; the last check finds it empty again.
    m_host.m_onMessage = [&during](UINT message, WPARAM, LPARAM) {
        if (message == 5030) during = CUtil::GetMemoryValue(L"PRODIMEIIMPORTID");
    };
    Editor()->RequestIMEIImport();
    ASSERT_FALSE(m_host.m_messages.empty());
    EXPECT_EQ(5030u, m_host.m_messages.back().message);
    EXPECT_EQ(101u, m_host.m_messages.back().wParam);
    EXPECT_EQ(L"P1|", during.str());
    EXPECT_EQ(L"", CUtil::GetMemoryValue(L"PRODIMEIIMPORTID").str());
}

TEST_F(ProdEditorSideTest, ServiceAttributesShowOnTheLinkOfASavedServiceItem)
{
    OpenPage();
    ClickButton(m_page.get(), CProdEditExDlg::IDC_KIND_SERVICE);
    EXPECT_TRUE(Shown(CProdItemDlg::IDC_SERVICE_LINK));
    EXPECT_FALSE(Enabled(CProdItemDlg::IDC_CURSTOCK));
    ClickButton(Editor(), CProdItemDlg::IDC_SERVICE_LINK);
    EXPECT_EQ(L"请先保存货品的资料，然后再设置该服务的属性！", LastNotice());
    AddProd(L"S1", L"洗车", L"", L"111", L"", 0, 0x10);
    // A row of Type 2 lists the service's attributes split by bars; the link shows the same names
    // joined by commas.
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('S1','洗车','颜色|尺码',2)");
    Open(L"S1");
    EXPECT_EQ(L"颜色,尺码", Field(CProdItemDlg::IDC_SERVICE_LINK));
    EXPECT_EQ(L"服务项目", [&] { CString t; m_page->GetDlgItemText(CProdEditExDlg::IDC_KIND_LABEL, t); return t; }().str());
}

TEST_F(ProdEditorSideTest, ExpiryDatesFollowEachOther)
{
    // The date limit setting and the template are both in place before the page opens.
    Exec(L"INSERT OR REPLACE INTO S_SysSetting(SetType,SetVal) VALUES('PRODDATELIMIT','1')");
    UseTemplate(L"生产日期|保质天数|有效期至|颜色");
    OpenPage();
    ClickButton(m_page.get(), CProdEditExDlg::IDC_KIND_ADVANCED);
    auto* made = static_cast<CVelDateTime*>(Editor()->GetDlgItem(CProdItemDlg::IDC_DATE_MADE));
    auto* valid = static_cast<CVelDateTime*>(Editor()->GetDlgItem(CProdItemDlg::IDC_DATE_VALID));
    ASSERT_TRUE(made->IsWindowVisible());
    // The first template name is the production date, which has its own date control, so the plain
    // attribute field in that position stays hidden.
    EXPECT_FALSE(Editor()->SkuField(0).IsWindowVisible());
    made->SetTime(COleDateTime(2025, 3, 1, 0, 0, 0));
    // Typing the days works out the end date: 1 March plus 30 days is 31 March.
    TypeField(CProdItemDlg::IDC_SHELF_DAYS, L"30");
    COleDateTime until;
    valid->GetTime(until);
    EXPECT_EQ(L"2025-03-31", until.Format(L"%Y-%m-%d").str());
    valid->SetTime(COleDateTime(2025, 2, 20, 0, 0, 0));
    // The test sets the date from code and then sends the change message itself, with the
    // control's id, as the trigger for the recalculation. 20 February lies before 1 March, and the
    // days become 0, not a negative number.
    Editor()->SendMessage(CVelDateTime::MSG_CHANGED, CProdItemDlg::IDC_DATE_VALID, 0);
    EXPECT_EQ(L"0", Field(CProdItemDlg::IDC_SHELF_DAYS));
    valid->SetTime(COleDateTime(2025, 3, 11, 0, 0, 0));
    Editor()->SendMessage(CVelDateTime::MSG_CHANGED, CProdItemDlg::IDC_DATE_VALID, 0);
    // From 1 March to 11 March is 10 days.
    EXPECT_EQ(L"10", Field(CProdItemDlg::IDC_SHELF_DAYS));
    // The item stores the three dates as its first values.
    Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), L"牛奶");
    Pick(m_page->TypeSelector(), L"默认类别");
    // Index 3 is the fourth template name, the colour; the three before it are the date values.
    Type(&Editor()->SkuField(3).GetEdit(), L"白");
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
    // The stored text is compared whole, so the order of the keys, which is that of the template,
    // counts too.
    EXPECT_EQ(L"{\"生产日期\":\"2025-03-01\",\"保质天数\":\"10\",\"有效期至\":\"2025-03-11\",\"颜色\":\"白\"}",
              Scalar(L"SELECT SKUVal FROM T_ProdItem").str())
        << LastNotice();
}

} // namespace
