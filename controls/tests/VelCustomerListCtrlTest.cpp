// Customer, employee and product cards: what presses, links and double
// clicks tell the parent, the check boxes, the empty text, hover and
// selection, and the texts the cards paint.
#include "CardListKit.h"
#include "VelCustomerListCtrl.h"
#include "VelEmployeeListCtrl.h"
#include "VelProdListCtrl.h"

#include <optional>

using namespace vel::testing;

namespace {

// Records are made with new because a list that accepts one takes it over. A record that is
// refused or handed back stays the test's to delete.
tagCustListItemInfo* Customer(const wchar_t* name, const wchar_t* debt = L"0.00", const wchar_t* code = L"")
{
    auto* p = new tagCustListItemInfo;
    p->strCustCode = code;
    p->strCustName = name;
    p->strVipTypeName = L"金卡会员";
    p->strAddr = L"杭州市西湖区文三路 88 号";
    p->strTel = L"0571-88886666";
    p->strDebt = debt;
    p->strBalance = L"200.00";
    return p;
}

tagEmployeeListItemInfo* Employee(const wchar_t* name, const wchar_t* sex = L"女")
{
    auto* p = new tagEmployeeListItemInfo;
    p->strUserName = name;
    p->strSex = sex;
    p->strPosition = L"店长";
    p->strTel = L"13800001111";
    p->strRemark = L"早班";
    return p;
}

// The key is separate from the title, so several products can share a title.
tagProdListItemInfo* Product(const wchar_t* key, const wchar_t* title)
{
    auto* p = new tagProdListItemInfo;
    p->strKey = key;
    p->strTitle = title;
    p->strSecondA = L"500ml";
    p->strSecondB = L"瓶装";
    p->strUnit = L"瓶";
    p->strCategory = L"饮料";
    p->strSalePrice = L"3.50";
    p->strPurchasePrice = L"2.10";
    p->strStock = L"120";
    p->strCost = L"2.05";
    // Never drawn: the creator's rectangle, in the information column.
    p->rcFirst = RECT{300, 8, 340, 28};
    return p;
}

enum Kind { CUSTOMER, EMPLOYEE, PRODUCT };
enum Action { PRESS_CARD, PRESS_BOX, LINK_MODIFY, LINK_SECOND, LINK_DEPOSIT, LINK_FIRST, PRESS_BELOW_LINK, DOUBLE };

// Holds one control of each kind. A test fills the kind it needs and then works through the common
// base, so one body can serve all three.
class CardListsTest : public CardListTest {
protected:
    // Three cards of the kind; the records' addresses in row order.
    CVelCardListCtrl* Fill(Kind kind, std::vector<void*>& records)
    {
        // Starting from new controls keeps the records and check marks of an earlier case out of
        // this one.
        Fresh();
        switch (kind) {
        case CUSTOMER: {
            EXPECT_TRUE(Make(*cust, LVS_OWNERDATA));
            std::vector<tagCustListItemInfo*> v = {Customer(L"张三"), Customer(L"李四"), Customer(L"王五")};
            // The addresses are noted before the list takes the records over, as the messages are
            // later checked against them. Rows follow the order of adding.
            records.assign(v.begin(), v.end());
            cust->AddVelList(v);
            return &*cust;
        }
        case EMPLOYEE: {
            EXPECT_TRUE(Make(*emp));
            std::vector<tagEmployeeListItemInfo*> v = {Employee(L"赵一"), Employee(L"钱二"), Employee(L"孙三")};
            records.assign(v.begin(), v.end());
            emp->AddVelList(v);
            return &*emp;
        }
        case PRODUCT: {
            EXPECT_TRUE(Make(*prod));
            for (const wchar_t* k : {L"P1", L"P2", L"P3"}) {
                // All three share a title and differ only in their key.
                tagProdListItemInfo* p = Product(k, L"农夫山泉");
                records.push_back(p);
                prod->AddVelItem(p);
            }
            return &*prod;
        }
        }
        return nullptr;
    }
    // Gives points measured from the card's top left corner. Customer and employee links hang on
    // the right edge, so they move with the width; the product's stand at a fixed x in a column
    // that starts at 45 + 460 = 505.
    CPoint Where(Kind kind, Action a, int right)
    {
        const bool product = kind == PRODUCT;
        switch (a) {
        case PRESS_CARD: return product ? CPoint(100, 30) : CPoint(200, 20);
        // On customer cards the 15 pixel box is drawn at (40, 12), so (47, 19) is its centre.
        case PRESS_BOX: return product ? CPoint(27, 29) : CPoint(47, 19);
        case LINK_MODIFY: return kind == CUSTOMER ? CPoint(right - 105, 18) : kind == EMPLOYEE ? CPoint(right - 110, 18) : CPoint(520, 18);
        case LINK_SECOND: return kind == CUSTOMER ? CPoint(right - 65, 18) : kind == EMPLOYEE ? CPoint(right - 70, 18) : CPoint(560, 18);
        case LINK_DEPOSIT: return CPoint(right - 20, 18);
        // Inside the rectangle that Product sets as rcFirst (300 to 340), but left of the link
        // column at 505, so a press there must say nothing.
        case LINK_FIRST: return CPoint(320, 18);
        // Level with the modify link, but below its bottom edge at y 28.
        case PRESS_BELOW_LINK: return CPoint(right - 105, 35);
        case DOUBLE: return product ? CPoint(100, 30) : CPoint(200, 20);
        }
        return {};
    }

    // Made after the fixture has set the skin up.
    void SetUp() override
    {
        CardListTest::SetUp();
        Fresh();
    }
    // emplace destroys the control held so far and builds a new one in its place.
    void Fresh()
    {
        cust.emplace();
        emp.emplace();
        prod.emplace();
    }
    // The controls go before the base fixture takes down what they were built on.
    void TearDown() override
    {
        cust.reset();
        emp.reset();
        prod.reset();
        CardListTest::TearDown();
    }

    std::optional<CVelCustomerListCtrl> cust;
    std::optional<CVelEmployeeListCtrl> emp;
    std::optional<CVelProdListCtrl> prod;
};

// Each case presses one spot on a card and compares the messages with the table by order, code and
// wParam. The lParam has to be the address of the pressed card's record.
TEST_F(CardListsTest, PressesLinksAndDoubleClicksTellTheParent)
{
    struct Msg {
        UINT message;
        WPARAM wParam; // ~0: the row
    };
    // The other wParams in the table are 0, 1 and 2, so ~0 is free to stand for the row.
    constexpr WPARAM ROW = ~WPARAM{0};
    struct Case {
        const char* name;
        Kind kind;
        Action action;
        std::vector<Msg> expected;
    } cases[] = {
        {"customer card", CUSTOMER, PRESS_CARD, {{0x0FEF, ROW}}},
        {"customer check box: the card first, then the count", CUSTOMER, PRESS_BOX, {{0x0FEF, ROW}, {0x0FED, 1}}},
        {"customer modify", CUSTOMER, LINK_MODIFY, {{0x0FEF, ROW}, {0x0FEA, 1}}},
        {"customer debt", CUSTOMER, LINK_SECOND, {{0x0FEF, ROW}, {0x0FEA, 0}}},
        {"customer deposit", CUSTOMER, LINK_DEPOSIT, {{0x0FEF, ROW}, {0x0FEA, 2}}},
        {"customer zone but no link", CUSTOMER, PRESS_BELOW_LINK, {{0x0FEF, ROW}}},
        {"customer double click opens like modify", CUSTOMER, DOUBLE, {{0x0FEA, 1}}},
        {"employee card", EMPLOYEE, PRESS_CARD, {{0x0FEF, ROW}}},
        {"employee check box", EMPLOYEE, PRESS_BOX, {{0x0FEF, ROW}, {0x105D, 1}}},
        {"employee modify", EMPLOYEE, LINK_MODIFY, {{0x0FEF, ROW}, {0x105C, 1}}},
        {"employee delete", EMPLOYEE, LINK_SECOND, {{0x0FEF, ROW}, {0x105C, 2}}},
        {"employee double click", EMPLOYEE, DOUBLE, {{0x105C, 1}}},
        {"product card says nothing", PRODUCT, PRESS_CARD, {}},
        {"product check box", PRODUCT, PRESS_BOX, {{0x0FED, 1}}},
        {"product modify", PRODUCT, LINK_MODIFY, {{0x0FEA, 1}}},
        {"product delete", PRODUCT, LINK_SECOND, {{0x0FEA, 2}}},
        {"product link outside the link column", PRODUCT, LINK_FIRST, {}},
        {"product double click says nothing", PRODUCT, DOUBLE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<void*> records;
        CVelCardListCtrl* list = Fill(c.kind, records);
        ASSERT_TRUE(list);
        Settle(*list);
        // The middle row is pressed because row 0 is hot from the start and might pass by
        // accident.
        const int row = 1;
        const CRect card = Row(*list, row);
        ASSERT_EQ(card.Height(), list->GetLook().cardHeight);
        // Where knows nothing of rows; adding the corner moves its point down to this card.
        CPoint at = Where(c.kind, c.action, card.right) + card.TopLeft();
        // Drops what filling and settling the list may have sent, so that only the press counts.
        host.got.clear();
        if (c.action == DOUBLE) DoubleClick(list->m_hWnd, at);
        else Click(list->m_hWnd, at);
        Pump();
        std::vector<RecordingParent::Msg> got = host.got;
        // A double click on a customer also sends the press messages. Only the open codes are
        // kept, and of those the last, so the number of opens is not checked here.
        if (c.action == DOUBLE) {
            // The presses of a double click say what presses say; the open comes last.
            std::vector<RecordingParent::Msg> opens;
            for (const auto& m : got)
                if (m.message == 0x0FEA || m.message == 0x105C) opens.push_back(m);
            got = opens;
            if (!got.empty()) got.erase(got.begin(), got.end() - 1);
        }
        // The sizes must agree before the loop, which indexes both vectors with the same i.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].message, c.expected[i].message) << i;
            EXPECT_EQ(got[i].wParam, c.expected[i].wParam == ROW ? WPARAM(row) : c.expected[i].wParam) << i;
            EXPECT_EQ(reinterpret_cast<void*>(got[i].lParam), records[row]) << i;
        }
        if (c.action == PRESS_BOX) EXPECT_EQ(list->GetCheckbox(row), 1);
        // Links and check boxes select their card as well, so this holds for each single press on
        // customers and employees. Products are left out.
        if (c.action != DOUBLE && c.kind != PRODUCT) EXPECT_EQ(list->GetSelectedRow(), row);
        // The child window goes before its parent; the next case makes both again.
        list->DestroyWindow();
        host.DestroyWindow();
    }
}

TEST_F(CardListsTest, CheckBoxesAreSetCountedAndDrawn)
{
    std::vector<void*> records;
    CVelCardListCtrl* list = Fill(CUSTOMER, records);
    Settle(*list);
    // Three refusals: 2 is no check value, 3 is past the last of three rows, and -2 is not the -1
    // that stands for all rows. The count of 0 below shows that none of them changed anything.
    EXPECT_EQ(list->SetCheckbox(0, 2), 0);
    EXPECT_EQ(list->SetCheckbox(3, 1), 0);
    EXPECT_EQ(list->SetCheckbox(-2, 1), 0);
    EXPECT_EQ(list->CountCheckedItems(), 0);
    // Row -1 sets every row at once. Reading knows no such shortcut, so GetCheckbox(-1) answers
    // -1, as it does for a row past the end.
    EXPECT_EQ(list->SetCheckbox(-1, 1), 1);
    EXPECT_EQ(list->CountCheckedItems(), 3);
    EXPECT_EQ(list->SetCheckbox(1, 0), 1);
    EXPECT_EQ(list->GetCheckbox(1), 0);
    EXPECT_EQ(list->GetCheckbox(3), -1);
    EXPECT_EQ(list->GetCheckbox(-1), -1);
    // The checked records come in row order: with row 1 cleared, those of rows 0 and 2 are left.
    const auto checked = cust->GetCheckItems();
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked[0], records[0]);
    EXPECT_EQ(checked[1], records[2]);
    Pump();
    // Frame 3 (checked) and frame 0 (unchecked) of the six-frame sprite.
    const QImage shot = Grab(list->m_hWnd);
    const char* sprite = "\\images\\main\\btn\\ChexBox.png";
    for (int row : {0, 1}) {
        const CRect card = Row(*list, row);
        const int frame = row == 0 ? 3 : 0;
        int opaque = 0, same = 0, other = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) {
                const QColor want = SkinPixel(sprite, frame * 15 + x, y);
                // Half transparent pixels blend with the card below, so only opaque ones can be
                // compared exactly.
                if (want.alpha() != 255) continue;
                const COLORREF got = PixelAt(shot, card.left + 40 + x, card.top + 12 + y);
                ++opaque;
                same += got == vel::gdi::FromQColor(want);
                // 3 - frame picks the opposite mark: 0 for a checked row, 3 for an unchecked one.
                other += got == vel::gdi::FromQColor(SkinPixel(sprite, (3 - frame) * 15 + x, y));
            }
        // More than 100 of the 225 pixels must take part, or an almost empty frame would match
        // anything. The last check wants the opposite mark to differ in over a tenth of them, so
        // the match really tells the two apart.
        EXPECT_GT(opaque, 100) << row;
        EXPECT_EQ(same, opaque) << row;
        EXPECT_LT(other, opaque * 9 / 10) << row;
    }
}

TEST_F(CardListsTest, HoverFollowsThePointerAndSelectionDrawsTheSkin)
{
    std::vector<void*> records;
    CVelCardListCtrl* list = Fill(EMPLOYEE, records);
    // The first card starts hot until the pointer comes or goes.
    EXPECT_EQ(list->GetHotRow(), 0);
    Settle(*list);
    EXPECT_EQ(list->GetHotRow(), -1);
    const CRect second = Row(*list, 1);
    // x 300 falls into column 1, which runs from 65 to 65 + 490 = 555 on an employee card. It also
    // lies right of the name's area, which ends at 275, so the pixel read below is background.
    MouseMove(list->m_hWnd, CPoint(300, second.top + 5));
    Pump();
    EXPECT_EQ(list->GetHotRow(), 1);
    EXPECT_EQ(list->GetHotColumn(), 1);
    EXPECT_EQ(PixelAt(Grab(list->m_hWnd), 300, second.top + 3), RGB(235, 245, 255));
    MouseAway();
    Pump();
    EXPECT_EQ(list->GetHotRow(), -1);
    EXPECT_EQ(PixelAt(Grab(list->m_hWnd), 300, second.top + 3), RGB(255, 255, 255));

    Click(list->m_hWnd, CPoint(300, second.top + 20));
    // The pointer leaves before the grab so that the card is drawn as selected and not as hot.
    MouseAway();
    Pump();
    const QImage shot = Grab(list->m_hWnd);
    const QColor skin = SkinPixel("\\mainframe\\skin\\AppStore\\App_itemOver.bmp", 3, 14);
    EXPECT_EQ(PixelAt(shot, second.left + 3, second.top + 20), vel::gdi::FromQColor(skin));
    // The separator line under every card.
    const QColor line = SkinPixel("\\mainframe\\skin\\AppStore\\pointLine.png", 0, 0);
    EXPECT_EQ(PixelAt(shot, 5, Row(*list, 2).bottom - 2), vel::gdi::FromQColor(line));
}

TEST_F(CardListsTest, CustomerCardTexts)
{
    // wrong is the wording of the other role; it must not match the second link.
    struct Case {
        const char* name;
        const wchar_t* debt;
        int supplier;
        COLORREF debtColour;
        const wchar_t* links[3];
        const wchar_t* wrong;
    } cases[] = {
        {"zero debt in the text colour", L"0.00", 0, RGB(60, 60, 60), {L"修改", L"收欠款", L"收定金"}, L"付欠款"},
        {"a debt in red", L"320.50", 0, RGB(255, 0, 0), {L"修改", L"收欠款", L"收定金"}, L"付欠款"},
        {"a negative debt in red", L"-5.00", 0, RGB(255, 0, 0), {L"修改", L"收欠款", L"收定金"}, L"付欠款"},
        {"a debt that is no number", L"无", 0, RGB(60, 60, 60), {L"修改", L"收欠款", L"收定金"}, L"付欠款"},
        {"supplier wording", L"12.00", 1, RGB(255, 0, 0), {L"修改", L"付欠款", L"付定金"}, L"收欠款"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVelCustomerListCtrl list;
        ASSERT_TRUE(Make(list, LVS_OWNERDATA));
        list.SetSupplier(c.supplier);
        // Only the second card carries the case's debt, so the checks below read row 1.
        list.AddVelList({Customer(L"张三"), Customer(L"杭州百货有限公司", c.debt)});
        Settle(list);
        const QImage shot = Grab(list.m_hWnd);
        const CRect card = Row(list, 1);
        const int w = card.Width() - 180;
        // With a card 680 wide, w is 500 and x2 is 442. The debt's area would end at 442 + 175 =
        // 617, but the links begin at 680 - 120 = 560, so reading stops at 559.
        const int x2 = static_cast<int>(0.65 * card.Width());
        // The value's rectangle runs under the links: read it up to them.
        const CRect debt = On(list, 1, CRect(x2, 5, std::min<int>(x2 + static_cast<int>(0.35 * w), card.right - 121), 17));
        EXPECT_LT(InkDifference(shot, debt, RGB(255, 255, 255), CString(L"欠款：") + c.debt, kBodyFont,
                                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, c.debtColour),
                  0.05);
        // The colour is also read back from the picture, apart from the shape of the text.
        EXPECT_EQ(InkColour(shot, debt, RGB(255, 255, 255)), c.debtColour);
        const int r = card.right;
        const CRect links[3] = {CRect(r - 120, 8, r - 90, 28), CRect(r - 85, 8, r - 45, 28), CRect(r - 40, 8, r, 28)};
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(InkDifference(shot, On(list, 1, links[i]), RGB(255, 255, 255), c.links[i], kLinkFont), 0.05) << i;
        // The counter-check: the two wordings must differ clearly, otherwise the small difference
        // accepted above would not show which one was drawn.
        EXPECT_GT(InkDifference(shot, On(list, 1, links[1]), RGB(255, 255, 255), c.wrong, kLinkFont), 0.3);
        if (c.supplier) GrabToPng(host.m_hWnd, OutputFolder() + "/VelCustomerListCtrl.png");
        list.DestroyWindow();
        host.DestroyWindow();
    }
}

// The product list differs from the others in its background and in the font of the text, so both
// come from the case.
TEST_F(CardListsTest, EmptyListsShowTheirText)
{
    struct Case {
        const char* name;
        Kind kind;
        const wchar_t* text;
        COLORREF fill;
    } cases[] = {
        {"customer", CUSTOMER, L"没有可以显示的数据！", RGB(255, 255, 255)},
        {"employee", EMPLOYEE, L"没有可以显示的内容！", RGB(255, 255, 255)},
        {"product", PRODUCT, L"没有可以显示的内容！", RGB(248, 249, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The casts give the branches one common type, which the conditional operator needs.
        CVelCardListCtrl* list = c.kind == CUSTOMER ? static_cast<CVelCardListCtrl*>(&*cust)
                                 : c.kind == EMPLOYEE ? static_cast<CVelCardListCtrl*>(&*emp)
                                                      : &*prod;
        ASSERT_TRUE(c.kind == CUSTOMER ? Make(*cust, LVS_OWNERDATA) : c.kind == EMPLOYEE ? Make(*emp) : Make(*prod));
        Pump();
        QImage shot = Grab(list->m_hWnd);
        CRect client;
        list->GetClientRect(&client);
        // The bottom left corner is far from the text, so it shows the bare background.
        EXPECT_EQ(PixelAt(shot, 3, client.bottom - 3), c.fill);
        EXPECT_LT(EmptyText(*list, c.text, 20, c.kind == PRODUCT ? kPlainBody : kBodyFont, RGB(60, 60, 60), c.fill), 0.05);
        // Nothing above the text.
        EXPECT_EQ(InkColour(shot, CRect(0, 0, client.right, 19), c.fill), c.fill);
        list->DestroyWindow();
        host.DestroyWindow();
    }
    // Records handed over show without a further insert.
    Fresh();
    ASSERT_TRUE(Make(*cust, LVS_OWNERDATA));
    cust->AddVelList({Customer(L"张三"), Customer(L"李四")});
    EXPECT_EQ(cust->GetItemCount(), 2);
    Settle(*cust);
    const QImage shot = Grab(cust->m_hWnd);
    // For a card 680 wide w is 500, which gives the name the area from 65 to 65 + 210 = 275.
    const int w = Row(*cust, 1).Width() - 180;
    EXPECT_LT(InkDifference(shot, On(*cust, 1, CRect(65, 2, 65 + static_cast<int>(0.42 * w), 18)), RGB(255, 255, 255),
                            L"李四", CardFont{L"微软雅黑", 18, 600, false}),
              0.1);
}

TEST_F(CardListsTest, RecordsAreKeyedAddedAndDeleted)
{
    ASSERT_TRUE(Make(*cust, LVS_OWNERDATA));
    cust->AddVelItem(Customer(L"张三", L"0", L"C001"));
    cust->AddVelItem(Customer(L"李四", L"0", L"C002"));
    tagCustListItemInfo* twin = Customer(L"张三", L"0", L"C003");
    EXPECT_TRUE(cust->AddVelItem(twin)); // refused: stays the caller's
    // The records held and the rows shown are counted apart and must stay in step, here after a
    // refused name and below after each deletion.
    EXPECT_EQ(cust->GetRecordCount(), 2);
    EXPECT_EQ(cust->GetItemCount(), 2);
    delete twin;
    // The name is the key, not the code.
    cust->DeleteItem(L"C002");
    EXPECT_EQ(cust->GetRecordCount(), 2);
    cust->DeleteItem(L"李四");
    EXPECT_EQ(cust->GetRecordCount(), 1);
    EXPECT_EQ(cust->GetItemCount(), 1);
    // The survivor is the record added first under this name; the refused one never replaced it.
    EXPECT_EQ(cust->GetRecord(0)->strCustName, CString(L"张三"));

    ASSERT_TRUE(Make(*prod));
    tagProdListItemInfo* first = Product(L"P1", L"可乐");
    prod->AddVelItem(first);
    prod->AddVelItem(Product(L"P2", L"雪碧"));
    // Products are deleted by index here, and an index past the end answers 0 and removes nothing.
    EXPECT_EQ(prod->DeleteVelItem(5), 0);
    EXPECT_TRUE(prod->DeleteVelItem(0));
    EXPECT_EQ(prod->GetRecordCount(), 1);
    EXPECT_EQ(prod->GetItemCount(), 1);
    delete first; // handed back

    ASSERT_TRUE(Make(*emp));
    emp->AddVelList({Employee(L"赵一", L""), Employee(L"钱二")});
    EXPECT_EQ(emp->GetItemCount(), 2);
    Settle(*emp);
    // The sex follows the name in brackets; an empty sex leaves no empty brackets.
    const QImage shot = Grab(emp->m_hWnd);
    const int w = Row(*emp, 0).Width() - 180;
    const struct {
        int row;
        const wchar_t* text;
    } names[] = {{0, L"赵一"}, {1, L"钱二 (女)"}};
    for (const auto& n : names)
        EXPECT_LT(InkDifference(shot, On(*emp, n.row, CRect(65, 2, 65 + static_cast<int>(0.42 * w), 18)),
                                RGB(255, 255, 255), n.text, CardFont{L"微软雅黑", 20, 600, false}),
                  0.1)
            << CString(n.text).ToUtf8();
    GrabToPng(host.m_hWnd, OutputFolder() + "/VelEmployeeListCtrl.png");
    emp->ClearAllItem();
    EXPECT_EQ(emp->GetItemCount(), 0);
}

TEST_F(CardListsTest, ProductCardTexts)
{
    std::vector<void*> records;
    CVelCardListCtrl* list = Fill(PRODUCT, records);
    Settle(*list);
    const QImage shot = Grab(list->m_hWnd);
    GrabToPng(host.m_hWnd, OutputFolder() + "/VelProdListCtrl.png");
    const COLORREF grey = RGB(128, 128, 128);
    struct Case {
        CRect rc;
        const wchar_t* text;
        CardFont font;
        COLORREF ink;
        // The usual format of a card text. The category overrides it with DT_WORDBREAK, as its
        // text may take several lines.
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    } cases[] = {
        {CRect(45, 8, 230, 28), L"农夫山泉", CardFont{L"微软雅黑", 22, 600, false}, RGB(60, 60, 60)},
        {CRect(250, 8, 380, 28), L"单位：瓶", kPlainBody, grey},
        {CRect(250, 35, 380, 55), L"类别：饮料", kPlainBody, grey, DT_END_ELLIPSIS | DT_WORDBREAK | DT_VCENTER},
        {CRect(505, 8, 535, 28), L"修改", kLinkFont, RGB(60, 60, 60)},
        {CRect(545, 8, 575, 28), L"删除", kLinkFont, RGB(60, 60, 60)},
    };
    // Row 1 is compared; its rectangles are given from the card's corner and moved there by On.
    for (const Case& c : cases) {
        // (The prices' texts run under the stock's and the cost's, as laid out.)
        const CRect at = On(*list, 1, c.rc);
        EXPECT_LT(InkDifference(shot, at, RGB(255, 255, 255), c.text, c.font, c.format, c.ink),
                  0.05)
            << c.rc.left;
    }
}

// The first and last columns of customers and employees keep their width and the middle one takes
// the rest: 65 + 495 + 120 = 680 and 65 + 315 + 120 = 500. On product cards the last one gives way
// instead: 45 + 460 is already 505, so at 500 it gets 0, not -5, and the card stays 505 wide.
TEST_F(CardListsTest, ColumnsFollowTheWidth)
{
    struct Case {
        Kind kind;
        std::vector<int> at680;
        std::vector<int> at500;
    } cases[] = {
        {CUSTOMER, {65, 495, 120}, {65, 315, 120}},
        {EMPLOYEE, {65, 490, 125}, {65, 310, 125}},
        {PRODUCT, {45, 460, 175}, {45, 460, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<void*> records;
        CVelCardListCtrl* list = Fill(c.kind, records);
        ASSERT_EQ(list->GetColumns(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(list->GetColumnWidth(i), c.at680[static_cast<size_t>(i)]) << i;
        list->MoveWindow(0, 0, 500, 300);
        Pump();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(list->GetColumnWidth(i), c.at500[static_cast<size_t>(i)]) << i;
        // The cards follow: the last link sits at the new right edge.
        EXPECT_EQ(Row(*list, 0).Width(), c.kind == PRODUCT ? 505 : 500);
        list->DestroyWindow();
        host.DestroyWindow();
    }
}

} // namespace
