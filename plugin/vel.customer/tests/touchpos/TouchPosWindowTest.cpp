// The touch cashier worked by taps: category and product tiles with the stock
// rule, option tiles, the line buttons, the second screen, held bills and the
// window's layout.
#include "TouchPosFixture.h"

#include "CustomerBLL.h"
#include "JsonHelper.h"
#include "pos/SalePosBillDialogs.h"
#include "salebill/CustSalePBTempListDlg.h"

namespace vel::testing {
namespace {

using T = CSaleTouchScPosBill;

class TouchWindowTest : public TouchPosTest {
protected:
    void ResumeFirstHeld(CSaleTouchScPosBill& pos)
    {
        // The answer is queued before F11 is pressed, because the key press does not return until
        // the dialog is closed. The code comes from an unordered query, so the table should hold
        // just one bill when this is called.
        m_answers->Dialog([this](CDialog* d) {
            auto* list = dynamic_cast<CCustSalePBTempListDlg*>(d);
            ASSERT_NE(nullptr, list);
            list->Selector().SetWindowTextW(Scalar(L"SELECT BillCode FROM T_TempPosBill"));
            list->OnChoose();
        });
        Key(pos, VK_F11);
    }
};

// At the size of the main window's page and larger, no control lies over
// another: the bill's number and member give way to the buttons beside them.
TEST_F(TouchWindowTest, NoControlOverlapsAnotherFromTheMainWindowsPageSizeUp)
{
    const struct {
        int cx, cy;
    } sizes[] = {{852, 464}, {1000, 700}, {1280, 800}};
    CSaleTouchScPosBill* pos = OpenTouch();
    ASSERT_NE(nullptr, pos);
    for (const auto& z : sizes) {
        SCOPED_TRACE(std::to_string(z.cx) + "x" + std::to_string(z.cy));
        // The same window is resized each time, so the layout has to adapt to a new size and not
        // only come out right on opening.
        pos->MoveWindow(0, 0, z.cx, z.cy);
        Pump();
        for (const std::string& line : OverlappingControls(pos->m_hWnd)) ADD_FAILURE() << line;
        // A missing number control counts as width 0 and so fails the check for 60.
        EXPECT_GE(pos->GetDlgItem(T::IDC_SERIAL)->GetSafeHwnd() ? [&] {
            CRect r;
            pos->GetDlgItem(T::IDC_SERIAL)->GetWindowRect(&r);
            return r.Width();
        }() : 0, 60) << "the bill's number has room for its four digits";
    }
}

TEST_F(TouchWindowTest, TilesFollowTheCategoryAndTheStockRule)
{
    AddProd(L"PZ", L"蛋糕", L"6901030", 15);
    Exec(L"UPDATE T_Prod SET CurStock=0 WHERE ProdID='PZ'");
    // A category whose id holds a quote still finds its products.
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark) VALUES "
         L"(0,'q''1','零食','ls','0',7,'零食')");
    // The id stored is q'1, written with a doubled quote in the SQL. The cashier has to escape it
    // as well when it looks up the category's products, or the tap on this category further down
    // finds none.
    AddProd(L"PQ", L"薯片", L"6901031", 6);
    Exec(L"UPDATE T_Prod SET TypeID='q''1' WHERE ProdID='PQ'");
    // Only "0" forbids selling below stock: the tile has state -1 and a tap adds no line. "1" and
    // an empty setting behave alike: state 0, a warning as the tip, and the tap still adds a line.
    struct Case {
        const wchar_t* negative;
        const wchar_t* tip;
        int state;
        int linesAfterTap;
    } const cases[] = {{L"0", L"负库存不允许出库！", -1, 0}, {L"1", L"暂时缺货！", 0, 1}, {L"", L"暂时缺货！", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.negative).ToUtf8());
        // The setting is written before the cashier opens, and each round opens a new one, so no
        // round sees tiles made under the previous rule.
        SetValue(L"_NegativeStock", c.negative);
        CSaleTouchScPosBill* pos = OpenTouch();
        ASSERT_NE(nullptr, pos);
        // Categories of products only, "全部类别" first.
        std::vector<CString> cats;
        for (const tagITEMWND* t : pos->Categories().GetAllItems()) cats.push_back(t->strName);
        // The category 服务 of the fixture is absent because its TypeType is 1, not 0.
        EXPECT_EQ((std::vector<CString>{L"全部类别", L"零食", L"默认类别", L"饮品"}), cats);
        // No products are listed until a category is tapped.
        EXPECT_EQ(0u, pos->Tiles().GetAllItems().size());

        ASSERT_TRUE(Tap(pos->Categories(), L"全部类别"));
        std::vector<CString> names;
        for (const tagITEMWND* t : pos->Tiles().GetAllItems()) names.push_back(t->strName);
        // In stock and the drink sold without stock first; what ran out last. Cards and boxes of parts too.
        ASSERT_EQ(8u, names.size());
        // Only the cake is moved to the end. The drink has zero stock too, but being sold without
        // stock it keeps its place, its plain name as tip and state 1.
        EXPECT_EQ(CString(L"蛋糕"), names.back());
        const tagITEMWND* cake = TileOf(pos->Tiles(), L"蛋糕");
        const tagITEMWND* tea = TileOf(pos->Tiles(), L"奶茶");
        const tagITEMWND* cola = TileOf(pos->Tiles(), L"可乐");
        ASSERT_TRUE(cake && tea && cola);
        EXPECT_EQ(CString(c.tip), cake->strTip);
        EXPECT_EQ(c.state, cake->nState);
        EXPECT_EQ(CString(L"奶茶"), tea->strTip);
        EXPECT_EQ(1, tea->nState);
        EXPECT_EQ(CString(L"￥3.00"), cola->strRightCaption);
        EXPECT_EQ(CString(L"10.00"), cola->strValue3);
        EXPECT_EQ(CString(L"PA"), cola->strExtra1);

        ASSERT_TRUE(Tap(pos->Tiles(), L"蛋糕"));
        EXPECT_EQ(c.linesAfterTap, pos->RowCount());
        // A drink of bit 16 sells with no stock whatever the setting.
        ASSERT_TRUE(Tap(pos->Tiles(), L"奶茶"));
        // The drink adds one line whether or not the cake did, so the count is 1 under "0" and 2
        // under the other settings, and the drink is the last row in both.
        EXPECT_EQ(c.linesAfterTap + 1, pos->RowCount());
        EXPECT_EQ(CString(L"奶茶"), Cell(*pos, pos->RowCount() - 1, T::TCOL_NAME));

        ASSERT_TRUE(Tap(pos->Categories(), L"零食"));
        ASSERT_EQ(1u, pos->Tiles().GetAllItems().size());
        EXPECT_EQ(CString(L"薯片"), pos->Tiles().GetAllItems()[0]->strName);
        ASSERT_TRUE(Tap(pos->Categories(), L"饮品"));
        ASSERT_EQ(1u, pos->Tiles().GetAllItems().size());
        pos->DestroyWindow();
        Pump();
    }
}

TEST_F(TouchWindowTest, OptionsBecomeTheLineLabelAndStopMerging)
{
    CSaleTouchScPosBill* pos = OpenTouch();
    ASSERT_NE(nullptr, pos);
    ASSERT_TRUE(Tap(pos->Categories(), L"饮品"));
    ASSERT_TRUE(Tap(pos->Tiles(), L"奶茶"));
    ASSERT_TRUE(Tap(pos->Tiles(), L"奶茶"));
    // The second tap finds a line with the same label and raises its count: 2 at 12.00 make 24.00.
    // Until an option is chosen the label is the product's barcode.
    ASSERT_EQ(1, pos->RowCount());
    EXPECT_EQ(CString(L"2.00"), Cell(*pos, 0, T::TCOL_COUNT));
    EXPECT_EQ(CString(L"24.00"), Cell(*pos, 0, T::TCOL_AMOUNT));
    EXPECT_EQ(CString(L"6901020"), Cell(*pos, 0, T::TCOL_LABEL));

    // The groups name the tabs; empty values make no tile.
    CString tab;
    pos->GetDlgItem(T::IDC_GROUP1)->GetWindowText(tab);
    EXPECT_EQ(CString(L"甜度"), tab);
    pos->GetDlgItem(T::IDC_GROUP2)->GetWindowText(tab);
    EXPECT_EQ(CString(L"温度"), tab);
    // 热|冰| splits into three parts, the last of them empty, so the second group has two tiles
    // while the first has three.
    EXPECT_EQ(3u, pos->Options(0).GetAllItems().size());
    EXPECT_EQ(2u, pos->Options(1).GetAllItems().size());

    ASSERT_TRUE(Tap(pos->Options(0), L"少糖"));
    // The first option replaces the barcode in the label. The separator after the first group is
    // there even while the second group is empty.
    EXPECT_EQ(CString(L"少糖;"), Cell(*pos, 0, T::TCOL_LABEL));
    // Only the chosen group's tiles are visible, and Tap refuses hidden ones, so the tab has to be
    // clicked before each change of group.
    ClickTab(*pos, T::IDC_GROUP2);
    EXPECT_TRUE(pos->Options(1).IsWindowVisible());
    EXPECT_FALSE(pos->Options(0).IsWindowVisible());
    ASSERT_TRUE(Tap(pos->Options(1), L"冰"));
    ClickTab(*pos, T::IDC_GROUP1);
    ASSERT_TRUE(Tap(pos->Options(0), L"正常"));
    // Choices within a group add up instead of replacing each other. The label runs the groups
    // together in group order, not in the order of the taps: 正常 was tapped after 冰 but stands
    // before it. The line's options keep the groups apart, as SKUVal0 and SKUVal1.
    EXPECT_EQ(CString(L"少糖;正常;冰"), Cell(*pos, 0, T::TCOL_LABEL));
    const Json::Value& opt = pos->LineOptions(0);
    EXPECT_EQ("少糖;正常", opt["SKUVal0"].asString());
    EXPECT_EQ("冰", opt["SKUVal1"].asString());
    // Unticking takes the option off again.
    ASSERT_TRUE(Tap(pos->Options(0), L"正常"));
    EXPECT_EQ(CString(L"少糖;冰"), Cell(*pos, 0, T::TCOL_LABEL));

    // The same drink again is a line of its own: its label differs.
    ASSERT_TRUE(Tap(pos->Tiles(), L"奶茶"));
    // The new drink's label is the barcode while the first line's is 少糖;冰, so the two do not
    // merge, and the new line starts with no options at all.
    ASSERT_EQ(2, pos->RowCount());
    EXPECT_EQ(CString(L"1.00"), Cell(*pos, 1, T::TCOL_COUNT));
    EXPECT_EQ(CString(L"2.00"), Cell(*pos, 0, T::TCOL_COUNT));
    EXPECT_TRUE(pos->LineOptions(1).isNull());
    // A click on the first line shows its options checked again.
    ClickCell(*pos, 0, T::TCOL_NAME);
    // Before the click the tiles belonged to the second line, which has none chosen, so a checked
    // 少糖 shows that they were set again from the first line's stored options.
    const tagITEMWND* sugar = TileOf(pos->Options(0), L"少糖");
    ASSERT_NE(nullptr, sugar);
    EXPECT_TRUE(sugar->bSelected);
    // Two drinks on the first line and one on the second: 24.00 + 12.00.
    EXPECT_EQ(CString(L"36.00"), pos->TotalAmount());
}

TEST_F(TouchWindowTest, LineButtonsCountEditAndDeletion)
{
    CSaleTouchScPosBill* pos = OpenTouch();
    ASSERT_NE(nullptr, pos);
    for (const wchar_t* code : {L"6901001", L"6901002", L"6901001", L"12345"}) Scan(*pos, code);
    // Four scans make three lines, as 6901001 comes twice and merges although another product was
    // scanned in between. The rows are then 6901001, 6901002 and 12345, which the steps below rely
    // on.
    ASSERT_EQ(3, pos->RowCount());
    EXPECT_EQ(CString(L"2.00"), Cell(*pos, 0, T::TCOL_COUNT));
    // A weighed barcode: code 12345 weighing 1.500.
    Scan(*pos, L"2012345015000");
    // In 2012345015000 the digits 12345 after the leading 20 are the product's code and the next
    // five, 01500, the weight in thousandths. At 10.00 a unit that makes 15.00. It gets a row of
    // its own although 12345 is already on the bill.
    ASSERT_EQ(4, pos->RowCount());
    EXPECT_EQ(CString(L"1.50"), Cell(*pos, 3, T::TCOL_COUNT));
    EXPECT_EQ(CString(L"15.00"), Cell(*pos, 3, T::TCOL_AMOUNT));
    Scan(*pos, L"0000");
    EXPECT_EQ(CString(L"名称或条码为【0000】的数据不存在！"), ToolTipText());
    EXPECT_EQ(4, pos->RowCount());

    ClickCell(*pos, 1, T::TCOL_ADD);
    EXPECT_EQ(CString(L"2.00"), Cell(*pos, 1, T::TCOL_COUNT));
    EXPECT_EQ(CString(L"40.00"), Cell(*pos, 1, T::TCOL_AMOUNT));
    // From 2 the first click gives 1 and the other two change nothing: the button stops at 1 and
    // does not remove the line. The base count follows the shown count.
    for (int i = 0; i < 3; ++i) ClickCell(*pos, 1, T::TCOL_DEC);
    EXPECT_EQ(CString(L"1.00"), Cell(*pos, 1, T::TCOL_COUNT));
    EXPECT_EQ(CString(L"1.00"), Cell(*pos, 1, T::TCOL_BASECOUNT));

    // The count cell opens the number edit over it.
    ClickCell(*pos, 0, T::TCOL_COUNT);
    ASSERT_TRUE(pos->QtyEdit().IsWindowVisible());
    // The edit is emptied first so that the typed 5 is the whole number and does not join the old
    // count. No Enter follows: the line changes as the text does.
    pos->QtyEdit().SetWindowText(L"");
    TypeText(pos->QtyEdit().GetSafeHwnd(), L"5");
    Pump();
    EXPECT_EQ(CString(L"5.00"), Cell(*pos, 0, T::TCOL_COUNT));
    EXPECT_EQ(CString(L"15.00"), Cell(*pos, 0, T::TCOL_AMOUNT));
    // Lines of 15.00, 20.00, 10.00 and 15.00: five of the first product, one of the second, one of
    // 12345 and the weighed one.
    EXPECT_EQ(CString(L"60.00"), pos->TotalAmount());

    // Its own button leaves the numbers as they were; the Delete key renumbers.
    ClickCell(*pos, 1, T::TCOL_DELETE);
    // The second of four lines is gone, so the line numbered 3 has moved up to row 1 and still
    // shows its old number.
    ASSERT_EQ(3, pos->RowCount());
    EXPECT_EQ(CString(L"3"), Cell(*pos, 1, T::TCOL_ROWNO));
    pos->SelectRow(0);
    Key(*pos, VK_DELETE);
    // The key removes the selected row 0, and the two lines left, which were numbered 3 and 4,
    // become 1 and 2.
    ASSERT_EQ(2, pos->RowCount());
    EXPECT_EQ(CString(L"1"), Cell(*pos, 0, T::TCOL_ROWNO));
    EXPECT_EQ(CString(L"2"), Cell(*pos, 1, T::TCOL_ROWNO));
    EXPECT_EQ(CString(L"苹果"), Cell(*pos, 0, T::TCOL_NAME));
}

// F6 (count) and F2 (price) open the line-change dialog at the selected line;
// what it accepts is written to the line that dialog ended on. F4 with a
// member nobody has leaves the bill as it was.
TEST_F(TouchWindowTest, TheLineDialogChangesTheSelectedLine)
{
    CSaleTouchScPosBill* pos = OpenTouch();
    ASSERT_NE(nullptr, pos);
    Key(*pos, VK_F6);
    // With no line on the bill F6 only shows a hint. No dialog answer is queued here, since none
    // should open.
    EXPECT_EQ(CString(L"没有可以修改的货品！"), ToolTipText());
    Scan(*pos, L"6901001");
    Scan(*pos, L"6901002");
    ASSERT_EQ(2, pos->RowCount());
    // Each case gives the key, the mode the dialog must open in, the row selected beforehand, and
    // the field to fill with its text. Each key works on a different row, so an edit that landed
    // on the wrong line would show in the cells compared afterwards.
    struct Change {
        int vk, mode, row;
        UINT edit;
        const wchar_t* text;
    } const changes[] = {{VK_F6, 1, 0, CSalePosBillItemModify::IDC_COUNT, L"4"},
                         {VK_F2, 2, 1, CSalePosBillItemModify::IDC_DISC, L"15"}};
    for (const Change& c : changes) {
        pos->SelectRow(c.row);
        // The -1 stands for a dialog that never opened; starting from 0 would let the first case,
        // which expects row 0, pass without one.
        int openedAt = -1, mode = 0;
        m_answers->Dialog([&](CDialog* d) {
            auto* line = dynamic_cast<CSalePosBillItemModify*>(d);
            ASSERT_NE(nullptr, line);
            openedAt = line->m_nIndex;
            mode = line->m_nMode;
            d->GetDlgItem(c.edit)->SetWindowText(c.text);
            Pump();
            // OK through the notification its button sends when clicked.
            d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(d->GetDlgItem(IDOK)->GetSafeHwnd()));
        });
        Key(*pos, c.vk);
        EXPECT_EQ(c.row, openedAt);
        EXPECT_EQ(c.mode, mode);
    }
    using Cells = std::vector<CString>;
    auto line = [&](int row) {
        return Cells{Cell(*pos, row, T::TCOL_COUNT), Cell(*pos, row, T::TCOL_BASECOUNT), Cell(*pos, row, T::TCOL_PRICE),
                     Cell(*pos, row, T::TCOL_BASEPRICE), Cell(*pos, row, T::TCOL_RATE),
                     Cell(*pos, row, T::TCOL_DISCPRICE), Cell(*pos, row, T::TCOL_AMOUNT)};
    };
    // F6 changes the count alone: 4 at 3.00 make 12.00 and the rate stays at 100%. F2 leaves the
    // price at 20.00 and sets the price after discount, from which the rate follows: 15 / 20 =
    // 75%. The total is 12.00 + 15.00.
    EXPECT_EQ((Cells{L"4.00", L"4.00", L"3.00", L"3.00", L"100.00%", L"3.00", L"12.00"}), line(0));
    EXPECT_EQ((Cells{L"1.00", L"1.00", L"20.00", L"20.00", L"75.00%", L"15.00", L"15.00"}), line(1));
    EXPECT_EQ(CString(L"27.00"), pos->TotalAmount());

    bool stayedOpen = false;
    // Queued before F4, like every dialog answer; the flag is filled in while the dialog is up and
    // read once the key press has returned.
    PickMissingMember(L"无此人", &stayedOpen);
    Key(*pos, VK_F4);
    EXPECT_TRUE(stayedOpen) << "a miss closed the member box or lost its text";
    EXPECT_EQ(CString(L"该客户（会员）不存在，请重新输入！"), ToolTipText());
    EXPECT_EQ(CString(), pos->CustomerName());
    EXPECT_EQ((Cells{L"1.00", L"1.00", L"20.00", L"20.00", L"75.00%", L"15.00", L"15.00"}), line(1));
}

// A serial-number product asks for its serials: a line of as many as were
// given, never merged; none given adds no line. With a member of a fixed
// discount, a new line takes the member's rate.
TEST_F(TouchWindowTest, SerialsAndTheMembersRateMakeTheNewLine)
{
    CStringArray rule;
    // The last value is the member's rate: 0.9 shows as 90.00% on the line made at the end. The
    // rule is saved before the cashier opens.
    for (const wchar_t* v : {L"张三", L"1", L"3", L"0.9"}) rule.Add(v);
    ASSERT_TRUE(CCustomerBLL().SaveCustPriceSet(rule));
    CSaleTouchScPosBill* pos = OpenTouch();
    ASSERT_NE(nullptr, pos);
    // The serials are parted by full-width commas with nothing between two of them. The empty
    // entry is dropped and the rest are joined with plain commas, so the line has A1,A2 and a
    // count of 2. Each Serials call answers the one scan after it.
    Serials(L"A1，，A2");
    Scan(*pos, L"6901009");
    Serials(L"B7");
    Scan(*pos, L"6901009");
    Serials(nullptr);
    Scan(*pos, L"6901009");
    EXPECT_EQ(CString(L"串号不能为空！请重新扫描货品。"), ToolTipText());
    // Both scans with serials stay separate lines although the product is the same, and the third
    // scan adds nothing. The count of such a line is written without decimals, 2 and not 2.00.
    ASSERT_EQ(2, pos->RowCount());
    EXPECT_EQ(CString(L"2"), Cell(*pos, 0, T::TCOL_COUNT));
    EXPECT_EQ(CString(L"A1,A2"), Cell(*pos, 0, T::TCOL_SNO));
    EXPECT_EQ(CString(L"2000.00"), Cell(*pos, 0, T::TCOL_AMOUNT));
    EXPECT_EQ(CString(L"1"), Cell(*pos, 1, T::TCOL_COUNT));

    PickMember(L"张三");
    Key(*pos, VK_F4);
    Scan(*pos, L"6901002");
    ASSERT_EQ(3, pos->RowCount());
    // The price stays at 20.00 and the rate lowers only the price after discount: 20.00 x 0.9 =
    // 18.00.
    EXPECT_EQ((std::vector<CString>{L"20.00", L"90.00%", L"18.00", L"18.00"}),
              (std::vector<CString>{Cell(*pos, 2, T::TCOL_PRICE), Cell(*pos, 2, T::TCOL_RATE),
                                    Cell(*pos, 2, T::TCOL_DISCPRICE), Cell(*pos, 2, T::TCOL_AMOUNT)}));
}

TEST_F(TouchWindowTest, SecondScreenGetsTheLinesAndIsCleared)
{
    struct Case {
        const wchar_t* setting;
        bool lines;
    } const cases[] = {{L"1", true}, {L"0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.setting).ToUtf8());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USESECONDSCREEN", c.setting);
        // The recorder outlives each round's cashier, so its messages are dropped before the next
        // one opens; the first message checked below is then the new window's own.
        m_touchMain.messages.clear();
        CSaleTouchScPosBill* pos = OpenTouch();
        ASSERT_NE(nullptr, pos);
        Scan(*pos, L"6901001");
        Scan(*pos, L"6901002");
        auto sent = m_touchMain.Of(T::kSecondScreenMessage);
        ASSERT_FALSE(sent.empty());
        // Opening sends a clear before any line exists, whatever the setting.
        EXPECT_TRUE(sent.front().cleared);
        EXPECT_EQ(1000u, sent.front().wParam);
        if (c.lines) {
            // A message with lines carries the whole bill as a JSON array, not just the line
            // added, so the last one holds both products.
            ASSERT_FALSE(sent.back().cleared);
            Json::Value lines;
            ASSERT_TRUE(CJsonHelper::ParseJsonData(sent.back().text, lines));
            ASSERT_TRUE(lines.isArray());
            ASSERT_EQ(2u, lines.size());
            EXPECT_EQ("面包", lines[1]["SaleName"].asString());
            EXPECT_EQ("6901002", lines[1]["SaleProperty"].asString());
            EXPECT_EQ("1.00", lines[1]["SaleItemCount"].asString());
            EXPECT_EQ("20.00", lines[1]["SaleDisPrice"].asString());
            EXPECT_EQ("20.00", lines[1]["SaleAmount"].asString());
            // The last line gone: a null list.
            ClickCell(*pos, 1, T::TCOL_DELETE);
            ClickCell(*pos, 0, T::TCOL_DELETE);
            // An emptied list arrives as the text null with a real pointer, which differs from a
            // clear, where the pointer itself is null. The lower line was deleted first so that
            // row 0 was still the other one.
            EXPECT_EQ(CString(L"null"), m_touchMain.Of(T::kSecondScreenMessage).back().text.Trim());
        } else {
            // With the setting off the two scans send nothing: the clear from opening is the only
            // message.
            EXPECT_EQ(1u, sent.size());
        }
        Scan(*pos, L"6901001");
        const size_t before = m_touchMain.Of(T::kSecondScreenMessage).size();
        Key(*pos, VK_F12);
        EXPECT_EQ(0, pos->RowCount());
        sent = m_touchMain.Of(T::kSecondScreenMessage);
        // F12 sends exactly one clear, with the setting on or off. The scan before it makes sure
        // there is a line to remove.
        ASSERT_EQ(before + 1, sent.size());
        EXPECT_TRUE(sent.back().cleared);
        Scan(*pos, L"6901001");
        Key(*pos, VK_F10);
        EXPECT_TRUE(m_touchMain.Of(T::kSecondScreenMessage).back().cleared);
        const size_t open = m_touchMain.Of(T::kSecondScreenMessage).size();
        pos->DestroyWindow();
        Pump();
        // Destroying the window sends one more clear, so the second screen does not go on showing
        // a bill of a closed cashier.
        EXPECT_EQ(open + 1, m_touchMain.Of(T::kSecondScreenMessage).size());
        EXPECT_TRUE(m_touchMain.Of(T::kSecondScreenMessage).back().cleared);
        // F10 above stored a bill; without this it would still be there in the next round.
        Exec(L"DELETE FROM T_TempPosBill");
    }
}

TEST_F(TouchWindowTest, HeldBillsSurviveTheWindowAndKeepTheOptions)
{
    CSaleTouchScPosBill* pos = OpenTouch();
    ASSERT_NE(nullptr, pos);
    Key(*pos, VK_F10);
    EXPECT_EQ(CString(L"请录入一个货品！"), ToolTipText());
    EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_TempPosBill"));
    ASSERT_TRUE(Tap(pos->Categories(), L"饮品"));
    ASSERT_TRUE(Tap(pos->Tiles(), L"奶茶"));
    ASSERT_TRUE(Tap(pos->Options(0), L"半糖"));
    Scan(*pos, L"6901001");
    // Every column of both lines is kept as text, to be compared cell by cell once the bill is
    // resumed, so a column that is not stored with a held bill is noticed.
    std::vector<std::vector<CString>> before(2, std::vector<CString>(T::TCOL_COUNT_ALL));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < T::TCOL_COUNT_ALL; ++c) before[r][c] = Cell(*pos, r, c);
    Key(*pos, VK_F10);
    EXPECT_EQ(0, pos->RowCount());
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_TempPosBill"));
    // With the window gone, the bill can only come back from the table, not from anything the
    // first cashier kept in memory.
    pos->DestroyWindow();
    Pump();

    // A bill held in an earlier opening is still there.
    pos = OpenTouch();
    ASSERT_NE(nullptr, pos);
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_TempPosBill"));
    ResumeFirstHeld(*pos);
    ASSERT_EQ(2, pos->RowCount());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < T::TCOL_COUNT_ALL; ++c) EXPECT_EQ(before[r][c], Cell(*pos, r, c)) << r << "," << c;
    // The options come back as data, not only as label text, and a line that had none gets a null
    // value again, not an empty object.
    EXPECT_EQ("半糖", pos->LineOptions(0)["SKUVal0"].asString());
    EXPECT_TRUE(pos->LineOptions(1).isNull());
    EXPECT_FALSE(pos->ResumedCode().IsEmpty());
    // The resumed line's label is merged with its name as a new line's is.
    Picture(pos->GetSafeHwnd(), "touchpos_resumed.png");

    // A held bill of the keyboard cashier (no options) resumes as well.
    Exec(L"DELETE FROM T_TempPosBill");
    // This row's only line has a name, a count, an amount and a product id, with no options and
    // most columns left out, so resuming must cope with missing values.
    Exec(L"INSERT INTO T_TempPosBill(BillCode,CustName,Amount,BillItem) VALUES ('TIME 2026-01-01 08:00:00','默认客户',"
         L"'3.00','{\"BillItem\":[{\"_SaleProduct\":\"可乐\",\"_SaleItemShowCount\":\"1.00\",\"_SaleAmount\":\"3.00\","
         L"\"_SaleProdID\":\"PA\"}]}')");
    // The two lines resumed before are still in the window, so a count of 1 also shows that
    // resuming replaces the lines and does not add to them.
    ResumeFirstHeld(*pos);
    ASSERT_EQ(1, pos->RowCount());
    EXPECT_EQ(CString(L"可乐"), Cell(*pos, 0, T::TCOL_NAME));
    EXPECT_TRUE(pos->LineOptions(0).isNull());
    EXPECT_EQ(CString(L"3.00"), pos->TotalAmount());
    // Held again, it replaces the row it was resumed from.
    Key(*pos, VK_F10);
    // Holding stores the bill under a new code and removes the row it was resumed from. A count of
    // 1 alone could also mean that the old row was kept unchanged, hence the check that its code
    // is gone.
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_TempPosBill"));
    EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_TempPosBill WHERE BillCode='TIME 2026-01-01 08:00:00'"));
    EXPECT_EQ(L"单据已经挂起, 请继续下一个单！时间：" + Scalar(L"SELECT BillCode FROM T_TempPosBill"), ToolTipText());
}

TEST_F(TouchWindowTest, LaysOutAThousandBySevenHundredWindowAndLooksFinished)
{
    CSaleTouchScPosBill* pos = OpenTouch(1000, 700);
    ASSERT_NE(nullptr, pos);
    // Window rectangles are in screen coordinates; turned into the cashier's own, they can be
    // compared with fixed numbers wherever the window stands.
    auto rectOf = [&](UINT id) {
        CRect r;
        pos->GetDlgItem(id)->GetWindowRect(&r);
        pos->ScreenToClient(&r);
        return r;
    };
    EXPECT_EQ(CRect(465, 136, 465 + 525, 136 + 406), rectOf(T::IDC_LIST));
    EXPECT_EQ(CRect(10, 137, 10 + 450, 137 + 433), rectOf(T::IDC_TILES));
    EXPECT_EQ(CRect(0, 30, 1000, 92), rectOf(T::IDC_CATEGORIES));
    EXPECT_EQ(CRect(935, 0, 982, 24), rectOf(T::IDC_CLOSE));
    EXPECT_EQ(CRect(830, 635, 970, 673), rectOf(T::IDC_CHECKOUT));
    EXPECT_EQ(CRect(11, 625, 465, 665), rectOf(T::IDC_OPTIONS1));
    CString text;
    pos->GetWindowText(text);
    EXPECT_EQ(CString(L"收银台"), text);

    ASSERT_TRUE(Tap(pos->Categories(), L"全部类别"));
    ASSERT_TRUE(Tap(pos->Tiles(), L"可乐"));
    ASSERT_TRUE(Tap(pos->Tiles(), L"奶茶"));
    // Options go to the current line, which is the drink just tapped, so this has to come before
    // the next scan.
    ASSERT_TRUE(Tap(pos->Options(0), L"少糖"));
    Scan(*pos, L"6901002");
    // 3.00 for the cola, 12.00 for the drink and 20.00 for the bread; the option costs nothing.
    EXPECT_EQ(CString(L"35.00"), pos->TotalAmount());
    Pump();
    Picture(pos->GetSafeHwnd(), "touchpos_cashier.png");

    // The close button asks the main window to close this tab.
    Click(pos->GetDlgItem(T::IDC_CLOSE)->GetSafeHwnd());
    // Waits for the message instead of expecting it as soon as the click returns. Its text is the
    // same id the cashier was loaded by.
    ASSERT_TRUE(PumpUntil([&] { return !m_touchMain.Of(T::kCloseTabMessage).empty(); }));
    EXPECT_EQ(CString(L"FKHXSD03"), m_touchMain.Of(T::kCloseTabMessage).front().text);
}

TEST(TouchGreetingTest, HoursAndOptionLabels)
{
    // The hours are the first and last of each span: the greeting changes at 12 and at 19, and
    // midnight counts as morning.
    const struct {
        int hour;
        const wchar_t* greeting;
    } hours[] = {{0, L"早上好"}, {11, L"早上好"}, {12, L"下午好"}, {18, L"下午好"}, {19, L"晚上好"}, {23, L"晚上好"}};
    for (const auto& h : hours) EXPECT_EQ(CString(h.greeting), vel::touchpos::TouchGreeting(h.hour)) << h.hour;
    // An old label without a bracket is dropped; with one, the part before it is kept in front, so
    // 红色 L(旧) gives 红色 L and then the options. The semicolon follows the first group only if that
    // has a choice: 冰 alone gets none. With nothing before the bracket and no options the label is
    // empty.
    const struct {
        const wchar_t *old, *sku0, *sku1, *label;
    } labels[] = {{L"6901020", L"少糖", L"", L"少糖;"},
                  {L"红色 L(旧)", L"少糖", L"冰", L"红色 L少糖;冰"},
                  {L"6901020", L"", L"冰", L"冰"},
                  {L"(x)", L"", L"", L""}};
    for (const auto& l : labels)
        EXPECT_EQ(CString(l.label), vel::touchpos::TouchOptionLabel(l.old, l.sku0, l.sku1)) << CString(l.old).ToUtf8();
}

} // namespace
} // namespace vel::testing
