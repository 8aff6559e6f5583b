// Call-log cards: the link each kind of call shows and what a click on it
// says, the answered and missed icons, the check state only where the
// record has a box, and the empty text.
#include "CardListKit.h"
#include "VelCallListCtrl.h"

#include <optional>

using namespace vel::testing;

namespace {

// Builds a record with the same number and time for every call. It is on the heap because the list
// keeps the pointer itself; a record removed by DeleteVelItem is the caller's to delete.
tagCallListItemInfo* Call(const wchar_t* contact, const wchar_t* company, const wchar_t* group, const wchar_t* type,
                          int link)
{
    auto* p = new tagCallListItemInfo;
    p->strGroupName = group;
    p->strCompanyName = company;
    p->strContactName = contact;
    p->strCallType = type;
    p->strTel = L"13912345678";
    p->strCallTime = L"2014-01-02 09:30:00";
    p->nLinkType = link;
    return p;
}

class VelCallListCtrlTest : public CardListTest {
protected:
    void SetUp() override
    {
        CardListTest::SetUp();
        // Made after the base set-up and reset before the base tear-down, so the list lives
        // entirely while the base fixture is ready.
        calls.emplace();
    }
    void TearDown() override
    {
        calls.reset();
        CardListTest::TearDown();
    }
    std::optional<CVelCallListCtrl> calls;
};

// How many opaque pixels of a skin icon the shot shows unchanged at (x, y).
int IconMatch(const QImage& shot, const char* key, int x, int y, int* opaque)
{
    int same = 0;
    *opaque = 0;
    for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 24; ++i) {
            const QColor c = SkinPixel(key, i, j);
            // Partly clear pixels are blended with the card behind them and need not match, so
            // only fully opaque ones are counted.
            if (c.alpha() != 255) continue;
            ++*opaque;
            same += PixelAt(shot, x + i, y + j) == vel::gdi::FromQColor(c);
        }
    return same;
}

TEST_F(VelCallListCtrlTest, EachCallShowsItsLinkAndIconAndTellsItsKind)
{
    const char* answered = "\\mainframe\\skin\\call\\已接来电.png";
    const char* missed = "\\mainframe\\skin\\call\\未接来电.png";
    // One call and what its card must show. Link number 1 goes with the offer to add a contact and
    // 3 with the details, while 2 and 0 show no link. Only the type 已接 gets the answered icon; an
    // outgoing call shows the same icon as a missed one.
    struct Case {
        const char* name;
        const wchar_t* contact;
        const wchar_t* company;
        const wchar_t* group;
        const wchar_t* type;
        int link;
        const wchar_t* shown; // null: no link
        bool answeredIcon;
    } cases[] = {
        {"an unknown caller is offered as a contact", L"未知联系人", L"", L"", L"未接", 1, L"添加联系人", false},
        {"a caller without a name likewise", L"", L"", L"", L"已接", 1, L"添加联系人", true},
        {"a known contact with a company shows details", L"李经理", L"杭州百货有限公司", L"供应商", L"已接", 3,
         L"查看详细信息", true},
        {"a contact without a group has no link", L"王五", L"", L"未分组", L"呼出", 2, nullptr, false},
        {"a grouped contact without a company has no link", L"赵六", L"", L"老客户", L"已接", 0, nullptr, true},
    };
    // Five cards of 72 pixels take 360, so all of them fit in a height of 380 without scrolling.
    ASSERT_TRUE(Make(*calls, 0, CRect(0, 0, 420, 380)));
    for (const Case& c : cases) calls->AddVelItem(Call(c.contact, c.company, c.group, c.type, c.link));
    Settle(*calls);
    const QImage shot = Grab(calls->m_hWnd);
    GrabToPng(host.m_hWnd, OutputFolder() + "/VelCallListCtrl.png");
    for (int row = 0; row < 5; ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        const CRect card = Row(*calls, row);
        ASSERT_EQ(card.Height(), 72);
        // The link occupies the last 74 pixels of the card, from 30 to 50 down. Without a link the
        // same area must be plain white background.
        const CRect link = On(*calls, row, CRect(card.Width() - 74, 30, card.Width(), 50));
        if (c.shown) EXPECT_LT(InkDifference(shot, link, RGB(255, 255, 255), c.shown, kLinkFont, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, RGB(82, 82, 84)), 0.05);
        else EXPECT_EQ(InkColour(shot, link, RGB(255, 255, 255)), RGB(255, 255, 255));
        int opaque = 0;
        const int right = IconMatch(shot, c.answeredIcon ? answered : missed, card.left + 5, card.top + 10, &opaque);
        EXPECT_EQ(right, opaque);
        // The two icons may have pixels in common, so the wrong one is not required to match
        // nowhere, only in fewer than nine tenths of the pixels.
        EXPECT_LT(IconMatch(shot, c.answeredIcon ? missed : answered, card.left + 5, card.top + 10, &opaque),
                  opaque * 9 / 10);
        // The time, right-aligned in its own grey.
        const CRect time = On(*calls, row, CRect(107, 52, card.Width(), 72));
        EXPECT_LT(InkDifference(shot, time, RGB(255, 255, 255), L"2014-01-02 09:30:00", kPlainBody,
                                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_RIGHT, RGB(178, 186, 195)),
                  0.05);

        host.got.clear();
        // Every row is clicked at the same spot, inside the link area. Rows without a link must
        // stay silent there, yet the click still selects them.
        Click(calls->m_hWnd, CPoint(link.right - 30, link.top + 10));
        Pump();
        if (c.shown) {
            ASSERT_EQ(host.got.size(), 1u);
            EXPECT_EQ(host.got[0].message, 0x0FF0u);
            EXPECT_EQ(host.got[0].wParam, WPARAM(c.link));
            // The notice passes the list's own record, not a copy.
            EXPECT_EQ(reinterpret_cast<tagCallListItemInfo*>(host.got[0].lParam), calls->GetRecord(row));
        } else {
            EXPECT_TRUE(host.got.empty());
        }
        EXPECT_EQ(calls->GetSelectedRow(), row);
    }
    // A double click on a card says nothing.
    host.got.clear();
    // Row 1 does have a link, so the point is far to its left, on the card itself.
    DoubleClick(calls->m_hWnd, CPoint(60, Row(*calls, 1).top + 40));
    Pump();
    EXPECT_TRUE(host.got.empty());
}

TEST_F(VelCallListCtrlTest, OnlyRecordsWithABoxToggle)
{
    ASSERT_TRUE(Make(*calls));
    calls->AddVelItem(Call(L"张三", L"", L"", L"已接", 0));
    tagCallListItemInfo* boxed = Call(L"李四", L"", L"", L"已接", 0);
    // The rectangle is measured from the card's top: the click at x 307, 27 below the second row's
    // top, falls in its middle. The first record is clicked at the same place but was given no
    // box.
    boxed->rcCheck = RECT{300, 20, 315, 35};
    calls->AddVelItem(boxed);
    Settle(*calls);
    for (int row : {0, 1}) {
        host.got.clear();
        Click(calls->m_hWnd, CPoint(307, Row(*calls, row).top + 27));
        Pump();
        SCOPED_TRACE(row);
        if (row == 0) {
            EXPECT_TRUE(host.got.empty());
            EXPECT_EQ(calls->GetCheckbox(0), 0);
        } else {
            ASSERT_EQ(host.got.size(), 1u);
            EXPECT_EQ(host.got[0].message, 0x0FF1u);
            EXPECT_EQ(host.got[0].wParam, 1u);
            EXPECT_EQ(calls->GetCheckbox(1), 1);
        }
    }
    // The list gives up its hold on the record here, so the test may delete it only afterwards.
    EXPECT_TRUE(calls->DeleteVelItem(1));
    EXPECT_EQ(calls->GetItemCount(), 1);
    delete boxed; // handed back
}

TEST_F(VelCallListCtrlTest, EmptyLogSaysSoAtTheTop)
{
    ASSERT_TRUE(Make(*calls));
    EXPECT_LT(EmptyText(*calls, L"没有通话记录！", 0, kPlainBody, RGB(67, 67, 67)), 0.05);
}

TEST_F(VelCallListCtrlTest, ClientEdgeBecomesAOnePixelBorder)
{
    ASSERT_TRUE(host.Make(440, 400));
    // A template control with a client edge.
    ASSERT_TRUE(CreateWindowEx(WS_EX_CLIENTEDGE, L"SysListView32", L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, 400,
                               360, host.m_hWnd, reinterpret_cast<HMENU>(UINT_PTR{1400}), nullptr, nullptr));
    // The window exists before the class is attached, as with a dialog template, so the client
    // edge has to be dealt with on subclassing rather than on creation.
    ASSERT_TRUE(calls->SubclassDlgItem(1400, &host));
    calls->AddVelItem(Call(L"张三", L"", L"", L"已接", 0));
    calls->Invalidate();
    Pump();
    const QImage shot = Grab(calls->m_hWnd);
    EXPECT_EQ(PixelAt(shot, 0, 100), RGB(202, 209, 223));
    EXPECT_EQ(PixelAt(shot, shot.width() - 1, 100), RGB(202, 209, 223));
    EXPECT_EQ(PixelAt(shot, 100, shot.height() - 1), RGB(202, 209, 223));
}

} // namespace
