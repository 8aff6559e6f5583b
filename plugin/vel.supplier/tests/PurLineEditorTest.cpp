// The purchase line editor in its edit panel, driven by keys: a product
// picked with the supplier's proposed price, the arithmetic between the
// fields, units, serial numbers, continuous adding, several products at
// once, the row moves and the refusals; each line checked as the owner got it.
#include "PurLineFixture.h"

namespace vel::testing {
namespace {

class PurLineEditorTest : public PurLineTest {
protected:
    void SetUp() override
    {
        PurLineTest::SetUp();
        // Sugar: one unit only, so that its price stays the proposal.
        Exec(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,CurStock,Status,Img) "
             L"VALUES ('P2','B01','糖','tang','111','',1,10,0,'1','')");
        AddSupplier(L"S3", L"丙供应商", L"bgys");
        Exec(L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,PriceSet,DiscountRate) VALUES "
             L"(2,'S3','丙供应商',2,1);"
             L"INSERT INTO T_PurchaseList(PurID,CompanyCode,ProdCode,ProdItemID,ProdName,Coefficient,CompanyName,ProdShowPrice,"
             L"ProdDiscountRate,BillDate) VALUES (1,'S2','P2','','糖',1,'乙供应商',9.5,1,'2026-01-02')");
    }
    CVelNumberEdit& F(CVelBillEditDlg& ed, UINT id) { return ed.Edit(id); }
    CString Val(CVelBillEditDlg& ed, UINT id) { return ed.Edit(id).GetWindowStr(); }
    // Types into a number field and moves the focus on, as Tab would.
    void TypeAndLeave(CVelBillEditDlg& ed, UINT id, const wchar_t* text)
    {
        TypeInto(ed.Edit(id), text);
        ed.Remark().SetFocus();
        EXPECT_TRUE(PumpUntilSettled(ed.m_hWnd));
    }
};

TEST_F(PurLineEditorTest, APickedProductTakesTheSuppliersProposalAndF5HandsTheLineOver)
{
    CVelBillEditDlg& ed = OpenEditor(L"甲供应商");
    EXPECT_TRUE(ed.Adding());
    EXPECT_EQ(CString(L"添加行 F5"), ed.LabelText(CVelBillEditDlg::IDC_SAVE));
    ASSERT_NO_FATAL_FAILURE(PickByKeys(ed, L"tang"));
    EXPECT_EQ(CString(L"糖"), ed.Line().content);
    EXPECT_EQ(CString(L"P2"), ed.Line().prodID);
    EXPECT_EQ(CString(L"B01"), ed.LabelText(CVelBillEditDlg::IDC_PROP));
    // 甲's policy: the purchase price at 80 percent.
    EXPECT_EQ(CString(L"10.00"), Val(ed, CVelBillEditDlg::IDC_PRICE));
    EXPECT_EQ(CString(L"80.00"), Val(ed, CVelBillEditDlg::IDC_RATE));
    EXPECT_EQ(CString(L"8.00"), Val(ed, CVelBillEditDlg::IDC_DISCPRICE));
    Picture(m_panel->m_hWnd, "pur_line_editor.png");

    // The pick went on to the count, as in the sale bill's and the order's
    // line editors: the same keys fill the same fields in every bill.
    EXPECT_TRUE(WaitFocus(ed.Edit(CVelBillEditDlg::IDC_COUNT)));
    // From the product Enter walks to the unit and the count.
    ed.Prod().SetEditFocus();
    ASSERT_TRUE(WaitFocus(ed.Prod().GetEdit()));
    KeyPress(ed.Prod().GetEdit().m_hWnd, VK_RETURN);
    ASSERT_TRUE(WaitFocus(ed.Unit().GetEdit()));
    KeyPress(ed.Unit().GetEdit().m_hWnd, VK_RETURN);
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDlg::IDC_COUNT)));
    ::SendMessage(ed.Edit(CVelBillEditDlg::IDC_COUNT).m_hWnd, EM_SETSEL, 0, -1);
    TypeText(ed.Edit(CVelBillEditDlg::IDC_COUNT).m_hWnd, L"3");
    EXPECT_EQ(CString(L"24.00"), Val(ed, CVelBillEditDlg::IDC_AMOUNT));
    KeyPress(ed.Edit(CVelBillEditDlg::IDC_COUNT).m_hWnd, VK_F5);

    ASSERT_EQ(1u, m_owner.Sent().size());
    EXPECT_EQ(0, m_owner.received.front().wParam) << "a new line at the end of an empty bill";
    const vel::purline::PurBillLine l = m_owner.Sent().front();
    EXPECT_EQ(CString(L"糖|B01|个|个|1.00|3.00|3|10.00|10.00|80.00|8.00|24.00|P2|0|1"),
              l.content + L"|" + l.property + L"|" + l.unit + L"|" + l.showUnit + L"|" + l.coefficient + L"|" + l.count +
                  L"|" + l.showCount + L"|" + l.price + L"|" + l.showPrice + L"|" + l.discountRate + L"|" +
                  l.discountPrice + L"|" + l.amount + L"|" + l.prodID + L"|" + l.snoFlag +
                  L"|" + l.newModel);
    EXPECT_EQ(CString(L"已添加！"), ToolTipText());
    // Without continuous adding the panel folds away on a new empty line.
    EXPECT_FALSE(m_panel->IsExpanded());
    EXPECT_TRUE(ed.Adding());
    EXPECT_EQ(1, ed.Row());
    EXPECT_TRUE(ed.Line().content.IsEmpty());
    const std::vector<CString> want = {L"020317", L"010321"};
    EXPECT_NE(std::search(m_usage.begin(), m_usage.end(), want.begin(), want.end()), m_usage.end())
        << "the save's usage events reach the main window";
}

TEST_F(PurLineEditorTest, EachPolicysProposalAboveZeroWinsOverTheProductsPrice)
{
    const struct {
        const wchar_t *supplier, *price, *rate, *disc;
    } cases[] = {
        {L"", L"10.00", L"100.00", L"10.00"},         // no supplier: the product's price
        {L"甲供应商", L"10.00", L"80.00", L"8.00"},   // fixed discount
        {L"乙供应商", L"9.50", L"100.00", L"9.50"},   // the last price paid to 乙
        {L"丙供应商", L"10.00", L"100.00", L"10.00"}, // nothing paid to 丙 yet: 0 is no proposal
    };
    CVelBillEditDlg& ed = OpenEditor();
    for (const auto& c : cases) {
        ed.SetCompanyName(c.supplier);
        ed.RefreshLine();
        ASSERT_NO_FATAL_FAILURE(PickByKeys(ed, L"tang"));
        EXPECT_EQ(CString(c.price), Val(ed, CVelBillEditDlg::IDC_PRICE)) << CString(c.supplier).ToUtf8();
        EXPECT_EQ(CString(c.rate), Val(ed, CVelBillEditDlg::IDC_RATE)) << CString(c.supplier).ToUtf8();
        EXPECT_EQ(CString(c.disc), Val(ed, CVelBillEditDlg::IDC_DISCPRICE)) << CString(c.supplier).ToUtf8();
    }
}

TEST_F(PurLineEditorTest, TheFieldsFollowEachOtherAsTyped)
{
    // Each case starts from count, price and rate typed in that order, then
    // types one more field and leaves it.
    const struct {
        const wchar_t *count, *price, *rate;
        UINT field;
        const wchar_t* typed;
        const wchar_t *wantRate, *wantDisc, *wantAmount;
    } cases[] = {
        {L"3", L"10", L"80", CVelBillEditDlg::IDC_PRICE, L"12", L"80.00", L"9.60", L"28.80"},
        {L"3", L"10", L"100", CVelBillEditDlg::IDC_RATE, L"75", L"75.00", L"7.50", L"22.50"},
        // The amount follows the unrounded discounted price (0.505 a piece, shown 0.51).
        {L"100", L"1.01", L"100", CVelBillEditDlg::IDC_RATE, L"50", L"50.00", L"0.51", L"50.50"},
        // A negative count is a return line with a negative amount.
        {L"3", L"10", L"100", CVelBillEditDlg::IDC_COUNT, L"-2", L"100.00", L"10.00", L"-20.00"},
        {L"3", L"10", L"100", CVelBillEditDlg::IDC_DISCPRICE, L"6", L"60.00", L"6.00", L"18.00"},
        {L"3", L"0", L"100", CVelBillEditDlg::IDC_DISCPRICE, L"5", L"100.00", L"5.00", L"15.00"},
        {L"3", L"10", L"100", CVelBillEditDlg::IDC_AMOUNT, L"27", L"90.00", L"9.00", L"27.00"},
        {L"0", L"10", L"100", CVelBillEditDlg::IDC_AMOUNT, L"30", L"100.00", L"0.00", L"30.00"},
    };
    CVelBillEditDlg& ed = OpenEditor();
    ASSERT_NO_FATAL_FAILURE(PickByKeys(ed, L"tang"));
    for (const auto& c : cases) {
        TypeAndLeave(ed, CVelBillEditDlg::IDC_COUNT, c.count);
        TypeAndLeave(ed, CVelBillEditDlg::IDC_PRICE, c.price);
        TypeAndLeave(ed, CVelBillEditDlg::IDC_RATE, c.rate);
        TypeAndLeave(ed, c.field, c.typed);
        const std::string at = CString(c.typed).ToUtf8() + " into " + std::to_string(c.field);
        EXPECT_EQ(CString(c.wantRate), Val(ed, CVelBillEditDlg::IDC_RATE)) << at;
        EXPECT_EQ(CString(c.wantDisc), Val(ed, CVelBillEditDlg::IDC_DISCPRICE)) << at;
        EXPECT_EQ(CString(c.wantAmount), Val(ed, CVelBillEditDlg::IDC_AMOUNT)) << at;
    }
    // The last case's line as sent: the typed fields, count 0 kept.
    KeyPress(ed.Remark().m_hWnd, VK_F5);
    ASSERT_EQ(1u, m_owner.Sent().size());
    EXPECT_EQ(CString(L"0.00"), m_owner.Sent()[0].showCount);
    EXPECT_EQ(CString(L"30.00"), m_owner.Sent()[0].amount);
}

TEST_F(PurLineEditorTest, UnitsSerialNumbersAndContinuousAdding)
{
    CVelBillEditDlg& ed = OpenEditor(L"甲供应商");
    ed.Continuous().SetCheck(1);
    Click(ed.Continuous().m_hWnd);
    Click(ed.Continuous().m_hWnd);
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"BILLSETTING", L"PURADDCONTINUATION", L"0"));
    EXPECT_EQ(2, static_cast<int>(std::count(m_usage.begin(), m_usage.end(), CString(L"010318"))));

    // Tea comes in its largest unit first: the box of 12 at 甲's 80 percent.
    ASSERT_NO_FATAL_FAILURE(PickByKeys(ed, L"cha"));
    EXPECT_EQ(CString(L"箱"), ed.Unit().GetEdit().GetWindowStr());
    EXPECT_EQ(CString(L"120.00"), Val(ed, CVelBillEditDlg::IDC_PRICE));
    EXPECT_EQ(CString(L"96.00"), Val(ed, CVelBillEditDlg::IDC_DISCPRICE));
    // The piece keeps the rate and takes the price of the piece.
    const CString piece = L"10.00|个|1|111|";
    ed.Unit().SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(piece.GetString()), 0);
    EXPECT_EQ(CString(L"10.00"), Val(ed, CVelBillEditDlg::IDC_PRICE));
    EXPECT_EQ(CString(L"80.00"), Val(ed, CVelBillEditDlg::IDC_RATE));
    const CString box = L"120.00|箱|12|116|";
    ed.Unit().SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(box.GetString()), 0);
    // The unit selector takes the keyboard back a moment after a pick: the
    // count is typed after that, as a user reaches it.
    ASSERT_TRUE(PumpUntilSettled(ed.m_hWnd));
    TypeInto(ed.Edit(CVelBillEditDlg::IDC_COUNT), L"2");
    KeyPress(ed.Edit(CVelBillEditDlg::IDC_COUNT).m_hWnd, VK_F5);
    ASSERT_EQ(1u, m_owner.Sent().size());
    EXPECT_EQ(CString(L"箱|12|2|24.00|120.00|10.00|192.00"),
              m_owner.Sent()[0].showUnit + L"|" + m_owner.Sent()[0].coefficient + L"|" + m_owner.Sent()[0].showCount + L"|" +
                  m_owner.Sent()[0].count + L"|" + m_owner.Sent()[0].showPrice + L"|" + m_owner.Sent()[0].price + L"|" +
                  m_owner.Sent()[0].amount);
    EXPECT_TRUE(m_panel->IsExpanded()) << "continuous adding stays open";
    EXPECT_TRUE(ed.Adding());

    // The phone asks for serial numbers in place of the remark.
    ASSERT_NO_FATAL_FAILURE(PickByKeys(ed, L"sj"));
    EXPECT_TRUE(ed.Serial().IsWindowVisible());
    EXPECT_FALSE(ed.Remark().IsWindowVisible());
    TypeInto(ed.Serial(), L"SN1，SN2;;SN3。SN|4,");
    Picture(m_panel->m_hWnd, "pur_line_editor_serials.png");
    KeyPress(ed.Serial().m_hWnd, VK_F5);
    ASSERT_EQ(2u, m_owner.Sent().size());
    EXPECT_EQ(CString(L"SN1,SN2,SN3,SN｜4"), m_owner.Sent()[1].sno);
    EXPECT_EQ(CString(L"8"), m_owner.Sent()[1].snoFlag);
    EXPECT_EQ(1, m_owner.received[1].wParam);

    // Two products picked at once: one line each, appended, and the panel folds.
    const CString two = L"x|糖|B01|个|10.00||||P2|x|x|1~x|手机|C01|个|900.00||||P3|x|x|9~";
    ed.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(two.GetString()), CVelBillEditDlg::IDC_PROD);
    ASSERT_EQ(4u, m_owner.Sent().size());
    EXPECT_EQ(-1, m_owner.received[2].wParam);
    EXPECT_EQ(-1, m_owner.received[3].wParam);
    EXPECT_EQ(CString(L"糖|8.00|1"), m_owner.Sent()[2].content + L"|" + m_owner.Sent()[2].discountPrice + L"|" +
                                          m_owner.Sent()[2].newModel);
    EXPECT_EQ(CString(L"手机|8"), m_owner.Sent()[3].content + L"|" + m_owner.Sent()[3].snoFlag);
    EXPECT_FALSE(m_panel->IsExpanded());
    EXPECT_EQ(4u, m_owner.lines.size());
}

TEST_F(PurLineEditorTest, RowMovesEditingAndRefusals)
{
    CVelBillEditDlg& ed = OpenEditor();
    ed.Continuous().SetCheck(1);
    // Nothing typed: the name is asked for and nothing is sent.
    KeyPress(ed.Prod().GetEdit().m_hWnd, VK_F5);
    EXPECT_EQ(CString(L"请输入货品名称!"), PopupText());
    EXPECT_TRUE(m_owner.Sent().empty());
    // A name no product has: the question, declined.
    TypeInto(ed.Prod().GetEdit(), L"无此货");
    m_answers->ShowMessageBox(2);
    KeyPress(ed.Prod().GetEdit().m_hWnd, VK_F5);
    ASSERT_FALSE(m_answers->MessageTexts().empty());
    EXPECT_EQ(CString(L"您选择的货品不存在！\r\n\r\n是否立即去新建货品？"), m_answers->MessageTexts().back());
    EXPECT_TRUE(m_owner.Sent().empty());
    EXPECT_EQ(CString(L"无此货"), ed.Prod().GetEdit().GetWindowStr()) << "the line stays in the editor";

    ed.RefreshLine();
    for (const wchar_t* s : {L"tang", L"sj"}) {
        ASSERT_NO_FATAL_FAILURE(PickByKeys(ed, s));
        KeyPress(ed.Edit(CVelBillEditDlg::IDC_COUNT).m_hWnd, VK_F5);
    }
    ASSERT_EQ(2u, m_owner.lines.size());
    EXPECT_EQ(CString(L"3/2"), ed.LabelText(CVelBillEditDlg::IDC_POS));
    // A saved line sends the keyboard back to the product a moment later; a button held
    // down across that loses its click, as it does for a user, so let it pass first.
    ASSERT_NO_FATAL_FAILURE(WaitForLineEditorTimers(ed));
    // Back to the phone: editing mode with its serial entry.
    Click(ed.GetDlgItem(CVelBillEditDlg::IDC_PREV)->m_hWnd);
    EXPECT_EQ(1, m_owner.Count(CVelBillEditDlg::MSG_SHOW_LINE));
    EXPECT_FALSE(ed.Adding());
    EXPECT_EQ(CString(L"保存修改 F5"), ed.LabelText(CVelBillEditDlg::IDC_SAVE));
    EXPECT_EQ(CString(L"2/2"), ed.LabelText(CVelBillEditDlg::IDC_POS));
    EXPECT_EQ(CString(L"手机"), ed.Prod().GetEdit().GetWindowStr());
    EXPECT_TRUE(ed.Serial().IsWindowVisible());
    Click(ed.GetDlgItem(CVelBillEditDlg::IDC_NEXT)->m_hWnd);
    EXPECT_EQ(CString(L"已经是最后一行！"), ToolTipText());
    EXPECT_EQ(1, m_owner.Count(CVelBillEditDlg::MSG_SHOW_LINE)) << "no move past the last line";
    // The changed phone goes back to its row as a change.
    TypeInto(ed.Remark(), L"");
    TypeInto(ed.Edit(CVelBillEditDlg::IDC_PRICE), L"850");
    KeyPress(ed.Edit(CVelBillEditDlg::IDC_PRICE).m_hWnd, VK_F5);
    ASSERT_EQ(3u, m_owner.Sent().size());
    EXPECT_EQ(1, m_owner.received.back().wParam);
    EXPECT_EQ(CString(L"0|850.00|8"), m_owner.Sent()[2].newModel + L"|" + m_owner.Sent()[2].amount + L"|" +
                                          m_owner.Sent()[2].snoFlag);
    EXPECT_EQ(CString(L"已修改！"), ToolTipText());
    EXPECT_EQ(2u, m_owner.lines.size());
    ASSERT_NO_FATAL_FAILURE(WaitForLineEditorTimers(ed));
    Click(ed.GetDlgItem(CVelBillEditDlg::IDC_PREV)->m_hWnd);
    Click(ed.GetDlgItem(CVelBillEditDlg::IDC_PREV)->m_hWnd);
    EXPECT_EQ(0, ed.Row());
    EXPECT_EQ(CString(L"已经是第一行！"), ToolTipText());
    EXPECT_EQ(CString(L"糖"), ed.Line().content);
    EXPECT_EQ(3, static_cast<int>(std::count(m_usage.begin(), m_usage.end(), CString(L"010315"))));
    EXPECT_EQ(1, static_cast<int>(std::count(m_usage.begin(), m_usage.end(), CString(L"010316"))));
}

TEST_F(PurLineEditorTest, TheOrdersEditorNeverTakesSerialNumbers)
{
    CVelBillEditDlg& ed = OpenEditor();
    m_editor->DisableSerialNumbers();
    ASSERT_NO_FATAL_FAILURE(PickByKeys(ed, L"sj"));
    EXPECT_FALSE(ed.Serial().IsWindowVisible());
    EXPECT_TRUE(ed.Remark().IsWindowVisible());
    KeyPress(ed.Edit(CVelBillEditDlg::IDC_COUNT).m_hWnd, VK_F5);
    ASSERT_EQ(1u, m_owner.Sent().size());
    EXPECT_EQ(CString(L"0"), m_owner.Sent()[0].snoFlag);
    // A stored serial-number line comes back without its flag.
    vel::purline::PurBillLine stored = m_owner.Sent()[0];
    stored.snoFlag = L"8";
    stored.sno = L"SN1";
    m_owner.lines[0] = stored;
    m_editor->SetLineData(0, stored.content, PurFields(stored));
    EXPECT_FALSE(ed.Serial().IsWindowVisible());
    KeyPress(ed.Edit(CVelBillEditDlg::IDC_COUNT).m_hWnd, VK_F5);
    ASSERT_EQ(2u, m_owner.Sent().size());
    EXPECT_EQ(CString(L"0"), m_owner.Sent()[1].snoFlag);
}

} // namespace
} // namespace vel::testing
