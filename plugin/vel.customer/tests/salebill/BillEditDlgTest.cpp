// The line editor driven by keys in a small owner window: picking, the Enter
// chain, units, customer prices, hand-over records, line moves, member-card
// refusals, a product made in the quick product dialog, assembled products.
#include "SaleEntryFixture.h"

namespace vel::testing {
namespace {

// Walks one line through the Enter chain: count, price, rate, discount price, amount, remark. Each
// stop waits for the focus before it types, since the focus can arrive after the key press
// returns, and the recalculated fields are read along the way. The record sent by F5 is then
// compared with what was entered.
TEST_F(SaleEntryTest, KeysEnterALineAndF5HandsItOver)
{
    CVelBillEditDLg& ed = OpenEditor();
    // OpenEditor leaves the editor on a new, empty line, so the pick can start at once.
    EXPECT_EQ(1, ed.m_bNewItem);
    PickByKeys(L"lc");
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT))) << "the pick moves on to the count";
    EXPECT_EQ(CString(L"绿茶"), ed.Line().Get("SaleContent"));
    EXPECT_EQ(CString(L"P1"), ed.Line().Get("ProdID"));
    EXPECT_EQ(CString(L"个"), ed.Unit().GetEdit().GetWindowStr());
    // With the count still 1 and no discount, price and amount are the same 100.00.
    EXPECT_EQ(CString(L"100.00"), ed.Edit(CVelBillEditDLg::IDC_PRICE).GetWindowStr());
    EXPECT_EQ(CString(L"100.00"), ed.Edit(CVelBillEditDLg::IDC_AMOUNT).GetWindowStr());

    // A box of twelve is 1100.
    const CString box = L"1100.00|箱|12|116|";
    // The picked text holds price, unit name, pieces per unit and unit ID. SendMessage returns
    // after the editor has handled it, so the buffer of box is valid for the whole call and the
    // new price can be read on the next line.
    ed.Unit().SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(box.GetString()), 0);
    EXPECT_EQ(CString(L"1100.00"), ed.Edit(CVelBillEditDLg::IDC_PRICE).GetWindowStr());
    // The selector takes the focus back a moment after a pick.
    EXPECT_TRUE(WaitFocus(ed.Unit().GetEdit()));

    HWND count = ed.Edit(CVelBillEditDLg::IDC_COUNT).m_hWnd;
    ::SetFocus(count);
    ::SendMessage(count, EM_SETSEL, 0, -1);
    // The old count is selected first, so the typed 3 replaces it instead of joining it. 3 boxes
    // at 1100 make 3300.
    TypeText(count, L"3");
    EXPECT_EQ(CString(L"3300.00"), ed.Edit(CVelBillEditDLg::IDC_AMOUNT).GetWindowStr());
    KeyPress(count, VK_RETURN);
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_PRICE)));
    KeyPress(ed.Edit(CVelBillEditDLg::IDC_PRICE).m_hWnd, VK_RETURN);
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_RATE)));
    HWND rate = ed.Edit(CVelBillEditDLg::IDC_RATE).m_hWnd;
    ::SendMessage(rate, EM_SETSEL, 0, -1);
    TypeText(rate, L"90");
    // 90 percent of 1100 is 990, and three boxes of that are 2970. Both fields follow the typing,
    // before Enter leaves the rate.
    EXPECT_EQ(CString(L"990.00"), ed.Edit(CVelBillEditDLg::IDC_DISCPRICE).GetWindowStr());
    EXPECT_EQ(CString(L"2970.00"), ed.Edit(CVelBillEditDLg::IDC_AMOUNT).GetWindowStr());
    KeyPress(rate, VK_RETURN);
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_DISCPRICE)));
    KeyPress(ed.Edit(CVelBillEditDLg::IDC_DISCPRICE).m_hWnd, VK_RETURN);
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_AMOUNT)));
    // An amount of 2700 for three boxes is 900 a box, 81.82 percent.
    HWND amount = ed.Edit(CVelBillEditDLg::IDC_AMOUNT).m_hWnd;
    ::SendMessage(amount, EM_SETSEL, 0, -1);
    TypeText(amount, L"2700");
    KeyPress(amount, VK_RETURN);
    ASSERT_TRUE(WaitFocus(ed.Remark()));
    // Read after Enter has moved on: leaving the amount field is what works the discount price and
    // rate back from it, 2700 / 3 = 900 and 900 / 1100 = 81.82 percent.
    EXPECT_EQ(CString(L"900.00"), ed.Edit(CVelBillEditDLg::IDC_DISCPRICE).GetWindowStr());
    EXPECT_EQ(CString(L"81.82"), ed.Edit(CVelBillEditDLg::IDC_RATE).GetWindowStr());
    TypeText(ed.Remark().m_hWnd, L"送货");
    KeyPress(ed.Remark().m_hWnd, VK_F5);

    ASSERT_EQ(1u, m_owner.Records().size());
    // wParam carries the row the record belongs to, counted from 0.
    EXPECT_EQ(0, m_owner.received.front().wParam);
    const Json::Value r = m_owner.Records().front();
    EXPECT_EQ(CString(L"1"), S(r, "bNewModel"));
    EXPECT_EQ(CString(L"箱"), S(r, "SaleShowUnit"));
    EXPECT_EQ(CString(L"个"), S(r, "SaleUnit"));
    // The record keeps both units. The "Show" fields hold what was typed, in boxes, while the
    // others are in the base unit: 3 boxes x 12 = 36 pieces, and 1100 / 12 = 91.67 a piece.
    EXPECT_EQ(CString(L"12"), S(r, "Coffient"));
    EXPECT_EQ(CString(L"3.00"), S(r, "SaleShowCount"));
    EXPECT_EQ(CString(L"36.00"), S(r, "SaleCount"));
    EXPECT_EQ(CString(L"91.67"), S(r, "SalePrice"));
    EXPECT_EQ(CString(L"1100.00"), S(r, "SaleShowPrice"));
    EXPECT_EQ(CString(L"900.00"), S(r, "SaleDiscountPrice"));
    // The amount comes from the boxes, 3 x 900. It can't be rebuilt from the rounded piece price:
    // 36 x 91.67 is 3300.12 even before the discount.
    EXPECT_EQ(CString(L"2700.00"), S(r, "SaleAmount"));
    EXPECT_EQ(CString(L"送货"), S(r, "Remark"));
    EXPECT_EQ(CString(L"已添加！"), ToolTipText());
    // Without continuous adding the panel closes, holding the next empty line.
    EXPECT_EQ(1, m_owner.closes);
    // Row 0 is now taken, so the editor has moved to row 1 and stands on a new line again.
    EXPECT_EQ(1, ed.CurItem());
    EXPECT_EQ(1, ed.m_bNewItem);
    EXPECT_TRUE(ed.Line().Get("SaleContent").IsEmpty());
}

// Adds three lines without closing the panel, changes the third, then steps back to the first and
// past both ends. The owner's message counts run on through the test, so an unchanged count proves
// that a refused move sent nothing.
TEST_F(SaleEntryTest, ChangedLinesAndMovesBetweenThem)
{
    CVelBillEditDLg& ed = OpenEditor();
    ed.Continuous().SetCheck(1);
    // After each F5 the editor holds an empty line, so the next search is typed without opening
    // anything again. The count keeps its default of 1.
    for (const wchar_t* search : {L"lc", L"hc", L"lc"}) {
        PickByKeys(search);
        ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
        KeyPress(ed.Edit(CVelBillEditDLg::IDC_COUNT).m_hWnd, VK_F5);
    }
    ASSERT_EQ(3u, m_owner.lines.size());
    EXPECT_EQ(0, m_owner.closes) << "continuous adding keeps the panel open";
    std::vector<int> at;
    for (const auto& r : m_owner.received) at.push_back(r.wParam);
    // New lines arrive with rising row numbers, each one behind the last.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), at);

    // The third line, changed.
    ed.SetItemData(2, L"绿茶", CLineOwner::Fields(m_owner.lines[2]));
    // The position shown to the user counts from 1, so row 2 of three reads 3/3. A loaded line
    // also turns the add button into a save button.
    EXPECT_EQ(CString(L"3/3"), CString(Text(CVelBillEditDLg::IDC_POS)));
    EXPECT_EQ(CString(L"保存修改 F5"), CString(Text(CVelBillEditDLg::IDC_ADD)));
    // Text set by code is recalculated like typed text: 5 x 100 gives the 500.00 expected below.
    ed.Edit(CVelBillEditDLg::IDC_COUNT).SetWindowTextW(L"5");
    ed.OnAddItem();
    ASSERT_EQ(4u, m_owner.Records().size());
    // A changed line goes back under its own row number with bNewModel 0. The owner has then
    // received four records but still holds three lines, because the fourth replaced row 2.
    EXPECT_EQ(2, m_owner.received.back().wParam);
    EXPECT_EQ(CString(L"0"), S(m_owner.Records().back(), "bNewModel"));
    EXPECT_EQ(CString(L"500.00"), S(m_owner.lines[2], "SaleAmount"));
    EXPECT_EQ(3u, m_owner.lines.size());

    // On the last row the step is refused with a tip, and the owner isn't asked to show a line.
    ed.OnNext();
    EXPECT_EQ(CString(L"已经是最后一行！"), ToolTipText());
    EXPECT_EQ(0, m_owner.Count(CVelBillEditDLg::MSG_SHOW_LINE));
    ed.OnPrev();
    ed.OnPrev();
    // One request for each step, from row 2 to 1 and from 1 to 0. The owner answers by loading the
    // row into the editor, which is why the product name and 1/3 can be read back below.
    EXPECT_EQ(2, m_owner.Count(CVelBillEditDLg::MSG_SHOW_LINE));
    EXPECT_EQ(0, ed.CurItem());
    EXPECT_EQ(CString(L"绿茶"), ed.Line().Get("SaleContent"));
    EXPECT_EQ(CString(L"1/3"), CString(Text(CVelBillEditDLg::IDC_POS)));
    ed.OnPrev();
    EXPECT_EQ(CString(L"已经是第一行！"), ToolTipText());
    EXPECT_EQ(2, m_owner.Count(CVelBillEditDLg::MSG_SHOW_LINE));
    // The last four usage entries match one OnNext and three OnPrev calls. The two refused moves
    // are among them, so a move is recorded even when it goes nowhere.
    EXPECT_EQ((std::vector<CString>{L"010316", L"010315", L"010315", L"010315"}),
              std::vector<CString>(m_owner.usage.end() - 4, m_owner.usage.end()));
    // A new line from a stored one.
    ed.OnNewLine();
    // A new line gets the row behind the last stored one, 3 when rows 0 to 2 exist, although the
    // editor stood on row 0.
    EXPECT_EQ(3, ed.CurItem());
    EXPECT_EQ(CString(L"添加行 F5"), CString(Text(CVelBillEditDLg::IDC_ADD)));
    EXPECT_EQ(CString(L"010322"), m_owner.usage.back());
}

// The same product is picked for a customer with prices of their own and then for no customer. The
// second case also shows that nothing of the first customer's price or rate stays behind.
TEST_F(SaleEntryTest, CustomerPricesOnAPick)
{
    CVelBillEditDLg& ed = OpenEditor();
    // For the first customer the list price of 100 becomes 80 at 90 percent, so 72 is both
    // discount price and amount at a count of 1.
    struct Case {
        const wchar_t* cust;
        const wchar_t *price, *rate, *disc, *amount;
    } cases[] = {{L"批发客户", L"80.00", L"90.00", L"72.00", L"72.00"}, {L"", L"100.00", L"100.00", L"100.00", L"100.00"}};
    for (const Case& c : cases) {
        // The customer is set before the pick, because the pick is what looks up the price.
        ed.SetCustName(c.cust);
        ed.AddNewItem();
        PickByKeys(L"lc");
        ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
        EXPECT_EQ(CString(c.price), ed.Edit(CVelBillEditDLg::IDC_PRICE).GetWindowStr()) << CString(c.cust).ToUtf8();
        EXPECT_EQ(CString(c.rate), ed.Edit(CVelBillEditDLg::IDC_RATE).GetWindowStr()) << CString(c.cust).ToUtf8();
        EXPECT_EQ(CString(c.disc), ed.Edit(CVelBillEditDLg::IDC_DISCPRICE).GetWindowStr()) << CString(c.cust).ToUtf8();
        EXPECT_EQ(CString(c.amount), ed.Edit(CVelBillEditDLg::IDC_AMOUNT).GetWindowStr()) << CString(c.cust).ToUtf8();
    }
}

// F5 with no product, then with a name that isn't in the product table. The second case follows
// the offer to create the product through refusal, acceptance and final hand-over.
TEST_F(SaleEntryTest, EmptyAndUnknownProducts)
{
    CVelBillEditDLg& ed = OpenEditor();
    KeyPress(ed.Prod().GetEdit().m_hWnd, VK_F5);
    EXPECT_EQ(CString(L"请输入货品名称!"), PopupText());
    EXPECT_EQ(0, m_owner.Count(CVelBillEditDLg::MSG_LINE));

    // An unknown name: "no" leaves the line; "yes" makes the product.
    int asked = 0;
    CString proposed;
    // Stands in for the quick product dialog. It stores the product as well as returning it, since
    // the pick list is expected to show it later. The returned row has twelve fields, with the
    // product ID ninth and the flags last, the layout a pick from the list has.
    vel::saleentry::Seams().quickProd = [&](CWnd*, const CString& name, CString& record) {
        ++asked;
        proposed = name;
        AddProd(L"P9", name, L"NEW9", 35, 0, L"xc");
        record = L"x|" + name + L"|NEW9|个|35.00|新建||0|P9|x|x|0";
        return true;
    };
    HWND edit = ed.Prod().GetEdit().m_hWnd;
    ::SetFocus(edit);
    TypeText(edit, L"新茶");
    ASSERT_TRUE(PumpUntilSettled(ed.m_hWnd));
    // Answer 2 is the "no" of this question: the replaced dialog isn't called and no line is sent.
    m_answers->ShowMessageBox(2);
    KeyPress(edit, VK_F5);
    EXPECT_EQ(0, asked);
    EXPECT_EQ(CString(L"您选择的货品不存在！\r\n\r\n是否立即去新建货品？"), m_answers->MessageTexts().back());
    EXPECT_EQ(0, m_owner.Count(CVelBillEditDLg::MSG_LINE));
    // Answer 1 accepts, and the name typed in the product field is passed on as the proposal for
    // the new product.
    m_answers->ShowMessageBox(1);
    KeyPress(ed.Prod().GetEdit().m_hWnd, VK_F5);
    EXPECT_EQ(1, asked);
    EXPECT_EQ(CString(L"新茶"), proposed);
    EXPECT_EQ(CString(L"P9"), ed.Line().Get("ProdID"));
    EXPECT_EQ(CString(L"35.00"), ed.Edit(CVelBillEditDLg::IDC_AMOUNT).GetWindowStr());
    // The F5 that led to the dialog ends with the filled line, so the user can still change it. A
    // second F5 is needed to send it.
    EXPECT_EQ(0, m_owner.Count(CVelBillEditDLg::MSG_LINE)) << "the made product comes back as a pick only";
    KeyPress(ed.Prod().GetEdit().m_hWnd, VK_F5);
    ASSERT_EQ(1u, m_owner.Records().size());
    EXPECT_EQ(CString(L"P9"), S(m_owner.Records().front(), "ProdID"));
    // The new product is in the pick list now.
    bool listed = false;
    // The ID is searched with its bars, so that a longer ID containing P9 can't match.
    for (int i = 0; i < ed.Prod().GetItemCount(); ++i) listed = listed || ed.Prod().GetItemByIndex(i).Find(L"|P9|") >= 0;
    EXPECT_TRUE(listed);
}

// Sends a stored-value card line with wrong card numbers and passwords, then with the right ones.
// The cards differ in one thing each: C100 has no password, C200 has one, C300 is already sold and
// C999 doesn't exist.
TEST_F(SaleEntryTest, MemberCardLinesAreChecked)
{
    // A stored-value card: 500 top-up, valid 365 days.
    AddProd(L"K1", L"储值卡", L"K01", 500, 0x400, L"czk");
    // The middle field of SKUVal is the validity in days, checked against the end date below.
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('K1','卡','0|365|500',3)");
    Exec(L"INSERT INTO T_ProdIMEI(ProdID,ProdItemID,BillType,IMEINO,IMEIPwd) VALUES "
         L"('K1','','手动添加','C100',''),('K1','','手动添加','C200','8866'),('K1','','手动添加','C300','')");
    // C300 counts as used through two rows together: the member card V3 bears its number, and the
    // next insert ties V3 to a different bill.
    Exec(L"INSERT INTO T_VipCard(CardID,CustCode,CardNo,CustName,ShopName) VALUES ('V3','C9','C300','甲','本店')");
    Exec(L"INSERT INTO T_BillListExtend(BillListExID,BillID) VALUES ('V3','XS-OTHER')");
    int asked = 0;
    CString answer;
    // Stands in for the password prompt. It captures answer by reference, so each case can choose
    // what is typed, and it counts how often the editor asks.
    vel::saleentry::Seams().cardPassword = [&](CWnd*, const CString&, CString& typed) {
        ++asked;
        typed = answer;
        return true;
    };
    CVelBillEditDLg& ed = OpenEditor();
    PickByKeys(L"czk");
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
    EXPECT_EQ(vel::saleentry::LineKind::Card, ed.Kind());
    // A card line needs more rows than a plain one, so the editor grows to 230 and tells its owner
    // once with MSG_HEIGHT.
    EXPECT_EQ(230, ed.m_nHeight);
    EXPECT_EQ(1, m_owner.Count(CVelBillEditDLg::MSG_HEIGHT));
    EXPECT_EQ(CString(L"卡号"), ed.LabelText(CVelBillEditDLg::IDS_SNO));
    EXPECT_EQ(CString(L"充值"), ed.LabelText(CVelBillEditDLg::IDS_ADDAMT));
    EXPECT_EQ(CString(L"500.00"), ed.Edit(CVelBillEditDLg::IDC_ADDAMT).GetWindowStr());
    // The expected date is worked out from today, so the test holds on any day it runs.
    EXPECT_EQ(CardEndDateOf(ed), vel::saleentry::CardEndDate(CUtil::GetCurDateTimeString(1).Left(10), 365));

    struct Case {
        const wchar_t* card;
        const wchar_t* typed;
        const wchar_t* popup;
        const wchar_t* tip;
    } cases[] = {
        {L"", L"", L"卡号必填,且只能唯一！", L""},
        {L"C100;C200", L"", L"卡号必填,且只能唯一！", L""},
        {L"C300", L"", L"卡号已经使用，不能重复销售！", L""},
        {L"C999", L"", L"卡号不存在，请导入卡号！", L""},
        {L"C200", L"8867", L"", L"验证码不正确！"},
        {L"C200", L"", L"", L"验证码不正确！"},
    };
    for (const Case& c : cases) {
        // Both message windows are dropped before each case. Otherwise the text of the case before
        // could be read as this one's.
        CVelPopupTips::DestroyInstance();
        CVelToolTips::DestroyInstance();
        answer = c.typed;
        ed.Serial().SetWindowTextW(c.card);
        KeyPress(ed.Prod().GetEdit().m_hWnd, VK_F5);
        EXPECT_EQ(CString(c.popup), PopupText()) << CString(c.card).ToUtf8();
        EXPECT_EQ(CString(c.tip), ToolTipText()) << CString(c.card).ToUtf8();
        EXPECT_EQ(0, m_owner.Count(CVelBillEditDLg::MSG_LINE)) << CString(c.card).ToUtf8();
    }
    // Just the two C200 cases reach the prompt. The four others are refused by the number alone,
    // before a password is asked for.
    EXPECT_EQ(2, asked);
    // The right password hands the card over with its summary.
    answer = L"8866";
    ed.Serial().SetWindowTextW(L"C200");
    KeyPress(ed.Prod().GetEdit().m_hWnd, VK_F5);
    ASSERT_EQ(1u, m_owner.Records().size());
    const Json::Value r = m_owner.Records().front();
    EXPECT_EQ(CString(L"C200"), S(r, "SNO"));
    EXPECT_EQ(CString(L"500.00"), S(r, "AddAmount"));
    // A result of 0 from Find means the summary starts with this text. The comparison stops before
    // the dates, which change from day to day.
    EXPECT_EQ(0, S(r, "SaleProperty").Find(L"K01(卡:C200充:500.00送:0.00起:")) << S(r, "SaleProperty").ToUtf8();
}

// An order takes two things differently from a sale: the deduct count setting has no effect, and a
// card product is accepted without a card number.
TEST_F(SaleEntryTest, OrderModeSkipsCardChecksAndTheDeductCount)
{
    AddProd(L"K1", L"次卡", L"K01", 300, 0x100, L"ck");
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('K1','卡','10|365|0',3)");
    // The setting that gives a sale line its deduct count row is on, so the plain kind and the
    // height of 160 below come from order mode alone.
    SetValue(L"SALEDEDUCTCOUNT", L"1");
    CVelBillEditDLg& ed = OpenEditor(true);
    PickByKeys(L"lc");
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
    EXPECT_EQ(vel::saleentry::LineKind::Plain, ed.Kind()) << "no deduct count for orders";
    EXPECT_EQ(160, ed.m_nHeight);
    ed.AddNewItem();
    PickByKeys(L"ck");
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
    EXPECT_EQ(CString(L"次数"), ed.LabelText(CVelBillEditDLg::IDS_ADDAMT));
    // For this card kind the field shows a number of uses, the first part of 10|365|0, without
    // decimals. The stored-value card shows an amount there instead, 500.00.
    EXPECT_EQ(CString(L"10"), ed.Edit(CVelBillEditDLg::IDC_ADDAMT).GetWindowStr());
    KeyPress(ed.Edit(CVelBillEditDLg::IDC_COUNT).m_hWnd, VK_F5);
    ASSERT_EQ(1u, m_owner.Records().size()) << "an order takes a card line without a card number";
    EXPECT_EQ(CString(L"10"), S(m_owner.Records().front(), "AddAmount"));
}

TEST_F(SaleEntryTest, DeductCountRowOnPlainSaleLines)
{
    SetValue(L"SALEDEDUCTCOUNT", L"1");
    SetValue(L"_COUNTDOT", L"1");
    // The detail setting is kept as Base64 text; 4 is the length of the text to encode. 1|50 asks
    // for 50 percent of the count.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALEDEDUCTCOUNT_DETAIL", CEncode::EncodeBase64(L"1|50", 4));
    CVelBillEditDLg& ed = OpenEditor();
    PickByKeys(L"hc");
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
    EXPECT_EQ(vel::saleentry::LineKind::DeductCount, ed.Kind());
    EXPECT_EQ(200, ed.m_nHeight);
    ed.Edit(CVelBillEditDLg::IDC_COUNT).SetWindowTextW(L"3");
    // 50 percent of 3 is 1.5, with the one decimal set by _COUNTDOT.
    EXPECT_EQ(CString(L"1.5"), ed.Edit(CVelBillEditDLg::IDC_DEDUCT).GetWindowStr());
    KeyPress(ed.Edit(CVelBillEditDLg::IDC_COUNT).m_hWnd, VK_F5);
    ASSERT_EQ(1u, m_owner.Records().size());
    EXPECT_EQ(CString(L"1.5"), S(m_owner.Records().front(), "DeductCount"));
}

// On a product with serial numbers the count follows from the serial field. The field is cleaned
// and counted when it loses the focus, so the test moves to the remark before it reads the
// results.
TEST_F(SaleEntryTest, SerialNumbersSetTheCount)
{
    AddProd(L"S1", L"手机", L"SJ01", 1000, 8, L"sj");
    CVelBillEditDLg& ed = OpenEditor();
    PickByKeys(L"sj");
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
    EXPECT_EQ(vel::saleentry::LineKind::Serials, ed.Kind());
    EXPECT_TRUE(ed.Serial().IsWindowVisible());
    ::SetFocus(ed.Serial().m_hWnd);
    // Full-width commas and semicolons are accepted as separators; leaving the field turns them
    // into plain commas. Three serials at 1000 each give the amount of 3000.
    TypeText(ed.Serial().m_hWnd, L"A1，B2;C3");
    ::SetFocus(ed.Remark().m_hWnd);
    ASSERT_TRUE(WaitFocus(ed.Remark()));
    EXPECT_EQ(CString(L"A1,B2,C3"), ed.Serial().GetWindowStr());
    EXPECT_EQ(CString(L"3"), ed.Edit(CVelBillEditDLg::IDC_COUNT).GetWindowStr());
    EXPECT_EQ(CString(L"3000.00"), ed.Edit(CVelBillEditDLg::IDC_AMOUNT).GetWindowStr());
    // Enter on the product goes to the serial field on such a line.
    KeyPress(ed.Prod().GetEdit().m_hWnd, VK_RETURN);
    EXPECT_TRUE(WaitFocus(ed.Serial()));
    ::SetWindowText(ed.Serial().m_hWnd, L"");
    ::SetFocus(ed.Remark().m_hWnd);
    ASSERT_TRUE(WaitFocus(ed.Remark()));
    // An emptied serial field sets the count to 0 and doesn't fall back to the usual 1.
    EXPECT_EQ(CString(L"0"), ed.Edit(CVelBillEditDLg::IDC_COUNT).GetWindowStr());
}

// The assembled product isn't sent itself; one record for each part takes its place. Part counts
// are multiplied by the sets sold in base units: 3 units of 2 sets are 6 sets, so 6 of P1 and 12
// of P2.
TEST_F(SaleEntryTest, AssembledProductHandsOverItsParts)
{
    AddProd(L"B1", L"礼盒", L"LH01", 200, 64 | 128, L"lh");
    Exec(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,IsShowStock,SalePrice) VALUES "
         L"('B1','111','111',1,1,0),('B1','111','115',2,0,400)");
    Exec(L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) VALUES "
         L"('B1','','P1','',1),('B1','','P2','',2)");
    CVelBillEditDLg& ed = OpenEditor();
    PickByKeys(L"lh");
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
    const CString pair = L"400.00|打|2|115|";
    ed.Unit().SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(pair.GetString()), 0);
    ed.Edit(CVelBillEditDLg::IDC_COUNT).SetWindowTextW(L"3");
    KeyPress(ed.Edit(CVelBillEditDLg::IDC_COUNT).m_hWnd, VK_F5);
    const auto records = m_owner.Records();
    ASSERT_EQ(2u, records.size());
    // Parts are sent with -1 instead of a row number.
    for (const auto& r : m_owner.received) EXPECT_EQ(-1, r.wParam);
    EXPECT_EQ(CString(L"绿茶"), S(records[0], "SaleContent"));
    EXPECT_EQ(CString(L"6.00"), S(records[0], "SaleCount"));
    // A part is charged at its own price, 6 x 100, and not at a share of the 400 picked for the
    // unit.
    EXPECT_EQ(CString(L"600.00"), S(records[0], "SaleAmount"));
    EXPECT_EQ(CString(L"红茶"), S(records[1], "SaleContent"));
    EXPECT_EQ(CString(L"12.00"), S(records[1], "SaleShowCount"));
    EXPECT_EQ(CString(L"1"), S(records[1], "bNewModel"));
    EXPECT_EQ(2, ed.CurItem()) << "the next new line is held";
}

// Several rows picked together skip the editing step: they are sent at once, without F5, each with
// a count of 1. The card row is left out, as a card needs its own number.
TEST_F(SaleEntryTest, SeveralProductsPickedAtOnce)
{
    AddProd(L"K1", L"储值卡", L"K01", 500, 0x400, L"czk");
    CVelBillEditDLg& ed = OpenEditor();
    CString rows;
    // The last field of a row holds the product flags. 1024 is 0x400, which marks the card product
    // added above.
    for (const wchar_t* r : {L"x|绿茶|LC01|个|100.00||||P1|x|x|0", L"x|储值卡|K01|个|500.00||||K1|x|x|1024",
                             L"x|红茶|HC01|个|50.00||||P2|x|x|0"})
        rows += CString(r) + L"~";
    // lParam names the selector the pick came from. Here the message goes straight to the editor
    // instead of through the product selector.
    ed.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(rows.GetString()), CVelBillEditDLg::IDC_PROD);
    const auto records = m_owner.Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(CString(L"绿茶"), S(records[0], "SaleContent"));
    EXPECT_EQ(CString(L"红茶"), S(records[1], "SaleContent"));
    for (const auto& r : records) EXPECT_EQ(CString(L"1.00"), S(r, "SaleShowCount"));
    for (const auto& r : m_owner.received) EXPECT_EQ(-1, r.wParam);
    // The panel closes once for the whole pick, not once for each record.
    EXPECT_EQ(1, m_owner.closes);
}

// Pictures a plain line and one with attributes, and checks the attribute row: the five names
// stored for the product decide how many fields are shown.
TEST_F(SaleEntryTest, PictureOfTheEditor)
{
    AddProd(L"A1", L"羊毛衫", L"YM01", 268, 0x10, L"ym");
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('A1','属性','颜色|尺码|款式|面料|产地',2)");
    CVelBillEditDLg& ed = OpenEditor();
    PickByKeys(L"lc");
    ASSERT_TRUE(WaitFocus(ed.Edit(CVelBillEditDLg::IDC_COUNT)));
    ed.Remark().SetWindowTextW(L"老客户，九折");
    Picture(m_owner.m_hWnd, "bill_line_editor.png");
    ed.AddNewItem();
    // A single row ending in a tilde just fills the line; it isn't sent until F5. Its last field,
    // 16, is the 0x10 flag that brings up the attributes.
    ed.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"x|羊毛衫|YM01|件|268.00||||A1|x|x|16~"),
                   CVelBillEditDLg::IDC_PROD);
    EXPECT_EQ(230, ed.m_nHeight);
    FitHeight();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(ed.SkuEdit(i).IsWindowVisible()) << i;
    EXPECT_FALSE(ed.SkuEdit(5).IsWindowVisible());
    EXPECT_FALSE(ed.Serial().IsWindowVisible());
    // The second stored name stands on this label, so names and fields run in the same order.
    EXPECT_EQ(CString(L"尺码"), ed.LabelText(4067));
    ed.SkuEdit(0).SetWindowTextW(L"藏青");
    ed.SkuEdit(1).SetWindowTextW(L"XL");
    Picture(m_owner.m_hWnd, "bill_line_editor_sku.png");
    KeyPress(ed.Edit(CVelBillEditDLg::IDC_COUNT).m_hWnd, VK_F5);
    ASSERT_EQ(1u, m_owner.Records().size());
    // Filled values are written one after another, each with a semicolon. The three empty ones
    // leave no gap.
    EXPECT_EQ(CString(L"YM01(藏青;XL;)"), S(m_owner.Records().front(), "SaleProperty"));
}

// Here the editor's parent is the folding panel and not the owner, so the windows are built by
// hand instead of by OpenEditor. The line must still reach the owner behind the panel.
TEST_F(SaleEntryTest, InAnEditPanelTheLinesReachThePanelsOwner)
{
    ASSERT_TRUE(m_owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 20, 20, 800, 300, nullptr, nullptr));
    CVelEditPanel panel;
    ASSERT_TRUE(panel.Create(L"记销售", &m_owner, m_mainRec.GetSafeHwnd(), 17005));
    m_editor = std::make_unique<CVelBillEditDLg>();
    m_owner.editor = m_editor.get();
    // The panel has to exist before it can be the editor's parent, and the owner before the panel.
    ASSERT_TRUE(m_editor->Create(CVelBillEditDLg::IDD, &panel));
    panel.SetWnd(m_editor.get());
    panel.ShowWindowEx(TRUE);
    panel.ShowEditWnd(TRUE, TRUE);
    m_editor->AddNewItem();
    EXPECT_TRUE(panel.IsExpanded());
    const CString row = L"x|红茶|HC01|个|50.00||||P2|x|x|0~";
    m_editor->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(row.GetString()), CVelBillEditDLg::IDC_PROD);
    m_editor->OnAddItem();
    ASSERT_EQ(1u, m_owner.lines.size());
    EXPECT_EQ(CString(L"红茶"), S(m_owner.lines[0], "SaleContent"));
    EXPECT_EQ(0, m_owner.received.front().wParam);
    // Without continuous adding the panel folds away.
    EXPECT_FALSE(panel.IsExpanded());
    // The editor goes first. The panel is a local object while m_editor belongs to the fixture, so
    // the editor would otherwise outlive its parent window.
    m_editor->DestroyWindow();
    m_editor.reset();
    panel.DestroyWindow();
}

} // namespace
} // namespace vel::testing
