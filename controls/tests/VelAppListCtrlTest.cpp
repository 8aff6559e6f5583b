// App-store cards: price, size and button texts, what the button, the logo,
// the name and a double click ask of the parent, the download's progress
// bar, and dragging the scroll thumb.
#include "CardListKit.h"
#include "VelAppListCtrl.h"

#include <optional>

using namespace vel::testing;

namespace {

// Builds a record on the heap for a list to take over. With the defaults it is a free app of 999K,
// not installed and without a URL, which is the state whose button offers the download.
tagListItemInfo* App(const wchar_t* code, const wchar_t* name, const wchar_t* price = L"", const wchar_t* size = L"999",
                     bool installed = false, int update = 0, const wchar_t* url = L"")
{
    auto* p = new tagListItemInfo;
    p->strAppCode = code;
    p->strAppName = name;
    p->strAppDicPrice = price;
    p->strAppSize = size;
    p->bInstalled = installed;
    p->nUpdate = update;
    p->strUrl = url;
    p->strAppDesp = L"会员短信群发，节日祝福和促销通知一键送达";
    p->strAppGrade = L"4.5";
    p->pLogo = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\dialog\\default_app_logo.png");
    return p;
}

// The button as the card draws it when the pointer is away: the first of the
// picture's three frames stretched over the zone, and the caption on it.
QImage ButtonPicture(const wchar_t* caption, CSize size)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    // The depth is given outright because a new memory DC holds a monochrome bitmap, so a bitmap
    // made compatible with it would lose the colours.
    bmp.CreateBitmap(size.cx, size.cy, 1, 32, nullptr);
    CBitmap* oldBmp = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, size.cx, size.cy, RGB(255, 255, 255));
    CVelImage* button = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\AppStore\\added.png");
    // The source height is a third of the picture, which takes the top frame alone. Without the
    // division all three looks would be squeezed into the zone.
    button->StretchBlt(dc.GetSafeHdc(), 0, 0, size.cx, size.cy, 0, 0, button->GetWidth(), button->GetHeight() / 3);
    CFont font;
    font.CreateFont(12, 0, 0, 0, 400, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"宋体");
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(60, 60, 60));
    CRect rc(0, 0, size.cx, size.cy);
    dc.DrawText(caption, &rc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_CENTER);
    // Font and bitmap are selected out before their destructors run, as GDI does not delete an
    // object that a DC still holds.
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBmp);
    return vel::gdi::BitmapImage(static_cast<HBITMAP>(bmp.GetSafeHandle()));
}

// Pixels of the shot's rectangle that differ from the picture.
int Differing(const QImage& shot, CRect at, const QImage& want)
{
    // The comparison is exact, so one step in one colour channel counts as a whole pixel, and
    // callers allow a small number. Nothing is clipped here: the rectangle must lie inside the
    // shot and the picture must be at least as large as the rectangle.
    int n = 0;
    for (int y = 0; y < at.Height(); ++y)
        for (int x = 0; x < at.Width(); ++x) n += shot.pixel(at.left + x, at.top + y) != want.pixel(x, y);
    return n;
}

// Holds the list in an optional so that its lifetime sits inside the base fixture's: it is built
// after the base SetUp has run and destroyed before the base TearDown. A plain member would exist
// before the first and outlive the second.
class VelAppListCtrlTest : public CardListTest {
protected:
    void SetUp() override
    {
        CardListTest::SetUp();
        apps.emplace();
    }
    void TearDown() override
    {
        // The list goes first, while what the base fixture set up for it is still there.
        apps.reset();
        CardListTest::TearDown();
    }
    CPoint Button(int row) { return ButtonZoneOf(row).CenterPoint(); }
    CRect ButtonZoneOf(int row) { return apps->ButtonZone(row); }
    std::optional<CVelAppListCtrl> apps;
};

TEST_F(VelAppListCtrlTest, PriceAndSizeTexts)
{
    // An empty, zero or negative price reads as free, and the group qyyfw turns a price into a
    // monthly one. Sizes from 1000 change unit by a factor of 1000, so 1500 becomes 1.50M. Smaller
    // ones lose their fraction, so 12.4 becomes 12K. Zero or a text that is no number gives no
    // size at all.
    struct Case {
        const wchar_t* price;
        const wchar_t* group;
        const wchar_t* size;
        const wchar_t* priceText;
        const wchar_t* sizeText;
    } cases[] = {
        {L"", L"", L"999", L"免费", L"999K"},
        {L"0", L"", L"1500", L"免费", L"1.50M"},
        {L"-3", L"", L"0", L"免费", L""},
        {L"30", L"", L"12.4", L"￥30元", L"12K"},
        {L"30", L"qyyfw", L"abc", L"￥30元/月", L""},
    };
    for (const Case& c : cases) {
        // Both texts come from static functions of the record alone, so this part needs no window
        // and the item can live on the stack.
        tagListItemInfo item;
        item.strAppDicPrice = c.price;
        item.strGroupCode = c.group;
        item.strAppSize = c.size;
        EXPECT_EQ(CVelAppListCtrl::PriceText(item), CString(c.priceText)) << c.price;
        EXPECT_EQ(CVelAppListCtrl::SizeText(item), CString(c.sizeText)) << c.size;
    }
    // As painted.
    ASSERT_TRUE(Make(*apps));
    apps->AddVelItem(App(L"A", L"短信群发", L"30", L"1500"));
    apps->AddVelItem(App(L"B", L"会员管理", L"30", L"999"));
    apps->AddVelItem(App(L"C", L"库存预警", L"", L"999"));
    // Group and buy flag are changed on the records already in the list, before the shot is taken,
    // so the painted card has to follow the record's present values.
    apps->GetRecord(1)->strGroupCode = L"qyyfw";
    apps->GetRecord(2)->nBuyFlag = 2;
    Settle(*apps);
    const QImage shot = Grab(apps->m_hWnd);
    GrabToPng(host.m_hWnd, OutputFolder() + "/VelAppListCtrl.png");
    const CardFont title{L"宋体", 12, 600, false};
    const wchar_t* prices[3] = {L"￥30元", L"￥30元/月", L"免费"};
    for (int row : {0, 1, 2}) {
        // The price follows the name's text.
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CFont font;
        font.CreateFont(12, 0, 0, 0, 600, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"宋体");
        CFont* old = dc.SelectObject(&font);
        // The name starts at x 70 and the price 4 pixels after its end, so a name 48 pixels wide
        // puts the price at 122. The measuring font must match the card's bold title font, or the
        // rectangle read below would miss the price.
        const int x = 70 + dc.GetTextExtent(apps->GetRecord(row)->strAppName).cx + 4;
        const int w = dc.GetTextExtent(prices[row]).cx;
        dc.SelectObject(old);
        // Read up to where a bought app's badge starts.
        const CRect price = On(*apps, row, CRect(x, 8, x + w + 3, 28));
        EXPECT_LT(InkDifference(shot, price, RGB(255, 255, 255), prices[row], title,
                                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, RGB(128, 128, 128)),
                  0.05)
            << row;
        // The badge stands 4 pixels right of the price and 8 below the card's top. Its
        // half-transparent pixels blend with the card, so just the opaque ones are compared, and
        // there must be more than 50 of them or the match would prove nothing.
        if (row == 2) {
            const CRect card = Row(*apps, row);
            int opaque = 0, same = 0;
            for (int j = 0; j < 24; ++j)
                for (int i = 0; i < 24; ++i) {
                    const QColor c = SkinPixel("\\images\\funitem\\已买.png", i, j);
                    if (c.alpha() != 255) continue;
                    ++opaque;
                    same += PixelAt(shot, card.left + x + w + 4 + i, card.top + 8 + j) == vel::gdi::FromQColor(c);
                }
            EXPECT_GT(opaque, 50);
            EXPECT_EQ(same, opaque);
        }
    }
    for (int row : {0, 1}) {
        const CRect card = Row(*apps, row);
        // The size is centred in a column measured from the card's right edge, so it moves with
        // the card's width. Rows 0 and 1 show one text in each unit.
        const CRect size = On(*apps, row, CRect(card.Width() - 275, 0, card.Width() - 210, 68));
        EXPECT_LT(InkDifference(shot, size, RGB(255, 255, 255), row ? L"999K" : L"1.50M", kPlainBody,
                                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_CENTER, RGB(128, 128, 128)),
                  0.05);
    }
}

TEST_F(VelAppListCtrlTest, TheButtonSaysWhatItDoesAndAsksForIt)
{
    // An update outranks being installed, and it asks with the same message as a first download.
    // For an app that is not installed, a size above zero means a download; with size zero the URL
    // decides between opening it and having no button.
    struct Case {
        const char* name;
        bool installed;
        int update;
        const wchar_t* size;
        const wchar_t* url;
        const wchar_t* caption;
        UINT message; // 0: the button does nothing
    } cases[] = {
        {"not installed", false, 0, L"999", L"", L"下载", 0x0FD6},
        {"a web app", false, 0, L"0", L"http://app.example/sms", L"立即使用", 0x0FDE},
        {"installed", true, 0, L"999", L"", L"重新安装", 0x0FDD},
        {"installed with an update", true, 1, L"999", L"", L"升级", 0x0FD6},
        {"nothing to fetch or open", false, 0, L"0", L"", nullptr, 0},
    };
    // All five cards are grabbed and clicked without scrolling, so the window has to be high
    // enough to show them.
    ASSERT_TRUE(Make(*apps, 0, CRect(0, 0, 700, 360)));
    int row = 0;
    for (const Case& c : cases) {
        // Each record needs a code of its own, because the list drops a second record with a code
        // it already holds.
        std::wstring code = L"APP" + std::to_wstring(row++);
        apps->AddVelItem(App(code.c_str(), L"应用", L"", c.size, c.installed, c.update, c.url));
    }
    Settle(*apps);
    const QImage shot = Grab(apps->m_hWnd);
    for (row = 0; row < 5; ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        const CRect zone = ButtonZoneOf(row);
        if (c.caption) {
            EXPECT_EQ(CVelAppListCtrl::ButtonText(*apps->GetRecord(row)), CString(c.caption));
            EXPECT_LT(Differing(shot, zone, ButtonPicture(c.caption, zone.Size())), 10);
            // Another caption would show.
            EXPECT_GT(Differing(shot, zone, ButtonPicture(row ? L"下载" : L"升级", zone.Size())), 40);
        }
        // The button's picture is there only for apps it can fetch or open.
        EXPECT_EQ(InkColour(shot, zone, RGB(255, 255, 255)) != RGB(255, 255, 255), c.caption != nullptr);
        // Forgets what earlier rows and the layout sent, so that the count below belongs to this
        // click alone.
        host.got.clear();
        Click(apps->m_hWnd, zone.CenterPoint());
        Pump();
        if (c.message) {
            ASSERT_EQ(host.got.size(), 1u);
            EXPECT_EQ(host.got[0].message, c.message);
            EXPECT_EQ(host.got[0].wParam, WPARAM(row));
            // The parent gets the list's own record and not a copy, along with its row in wParam.
            EXPECT_EQ(reinterpret_cast<tagListItemInfo*>(host.got[0].lParam), apps->GetRecord(row));
        } else {
            EXPECT_TRUE(host.got.empty());
        }
    }
}

TEST_F(VelAppListCtrlTest, ADownloadInProgressStopsEveryButton)
{
    ASSERT_TRUE(Make(*apps));
    apps->AddVelItem(App(L"A", L"短信群发"));
    apps->AddVelItem(App(L"B", L"会员管理"));
    Settle(*apps);
    HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND);
    HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    // Two records make rows 0 and 1 valid, so row 2 is refused with 0 and starts nothing. The
    // accepted call on row 0 begins the download that the first pass of the loop relies on.
    EXPECT_EQ(apps->SetProgress(2, 0, nullptr), 0);
    EXPECT_EQ(apps->SetProgress(0, 0, nullptr), 1);
    for (bool downloading : {true, false}) {
        SCOPED_TRACE(downloading);
        // The pointer leaves the button and the cursor is set to the arrow before each pass.
        // Otherwise the move could count for nothing, or a hand left from before could be taken
        // for the answer.
        MouseMove(apps->m_hWnd, CPoint(5, 5));
        ::SetCursor(arrow);
        MouseMove(apps->m_hWnd, Button(1));
        EXPECT_EQ(::GetCursor() == hand, !downloading);
        host.got.clear();
        // The click goes to row 1 while row 0 is downloading: one download blocks the other cards'
        // buttons too.
        Click(apps->m_hWnd, Button(1));
        Pump();
        EXPECT_EQ(host.got.size(), downloading ? 0u : 1u);
        // Ends the download after the first pass, so that the second finds the same button live
        // again.
        apps->DeleteProgress();
    }
    // A new download row clears the previous row's progress.
    apps->SetProgress(0, 0, nullptr);
    // No row is passed: the percent goes to the row named in the last SetProgress.
    apps->UpdateProgress(30);
    EXPECT_EQ(apps->GetRecord(0)->nPercent, 30);
    apps->SetProgress(1, 0, nullptr);
    EXPECT_EQ(apps->GetRecord(0)->nPercent, 0);
    EXPECT_EQ(apps->GetRecord(0)->nDownloading, 0);
    EXPECT_EQ(apps->GetRecord(1)->nDownloading, 1);
    EXPECT_EQ(apps->GetProgressRow(), 1);
}

TEST_F(VelAppListCtrlTest, ThePercentTurnsWhiteFrom46)
{
    ASSERT_TRUE(Make(*apps));
    apps->AddVelItem(App(L"A", L"短信群发"));
    Settle(*apps);
    apps->SetProgress(0, 0, nullptr);
    // The two values on either side of the change: at 45 the text is still dark, at 46 it is
    // white.
    for (int percent : {45, 46}) {
        SCOPED_TRACE(percent);
        apps->UpdateProgress(percent);
        const QImage shot = Grab(apps->m_hWnd);
        const CRect card = Row(*apps, 0);
        const CRect bar = On(*apps, 0, CRect(card.Width() - 200, 25, card.Width() - 89, 39));
        // Dark grey ink shows as pixels dark in every colour; white ink and
        // the bar's pictures have none.
        int dark = 0;
        for (int y = bar.top; y < bar.bottom; ++y)
            for (int x = bar.left; x < bar.right; ++x) {
                const QRgb c = shot.pixel(x, y);
                // A pixel counts as dark when its brightest channel is at most 100, so a strongly
                // coloured pixel of the bar is not mistaken for grey ink.
                dark += std::max({qRed(c), qGreen(c), qBlue(c)}) <= 100;
            }
        if (percent < 46) EXPECT_GT(dark, 3);
        else EXPECT_EQ(dark, 0);
        // The text's rectangle reaches a pixel past the card: read it inside.
        const CRect busy = On(*apps, 0, CRect(card.Width() - 79, 23, card.Width(), 43));
        EXPECT_LT(InkDifference(shot, busy, RGB(255, 255, 255), L"正在下载...", kPlainBody), 0.05);
        if (percent == 46) GrabToPng(host.m_hWnd, OutputFolder() + "/VelAppListCtrlProgress.png");
    }
}

TEST_F(VelAppListCtrlTest, LogoNameDoubleClickAndCodeOpenTheDetails)
{
    ASSERT_TRUE(Make(*apps));
    apps->AddVelItem(App(L"A", L"短信群发"));
    apps->AddVelItem(App(L"B", L"会员管理"));
    // A second record with code B is reported as added, yet the count stays at two. The pointer
    // must not be used after the call, since the list has already freed it.
    tagListItemInfo* twin = App(L"B", L"重复");
    EXPECT_TRUE(apps->AddVelItem(twin)); // freed by the list
    EXPECT_EQ(apps->GetRecordCount(), 2);
    // A null record is refused with 0 and leaves the list as it was.
    EXPECT_EQ(apps->InsertVelItem(0, nullptr), 0);
    Settle(*apps);
    const CRect card = Row(*apps, 1);
    // The single and the double click on the description share one point, so the difference in
    // their results comes from the double click alone.
    struct Case {
        const char* name;
        CPoint at;
        bool dbl;
        size_t opens;
    } cases[] = {
        {"logo", CPoint(30, card.top + 30), false, 1},
        {"name", CPoint(80, card.top + 15), false, 1},
        {"description", CPoint(120, card.top + 50), false, 0},
        {"double click", CPoint(120, card.top + 50), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.got.clear();
        if (c.dbl) DoubleClick(apps->m_hWnd, c.at);
        else Click(apps->m_hWnd, c.at);
        Pump();
        const auto opens = host.Of(0x0FD8);
        // A double click's presses land on the description; its open is the one message.
        EXPECT_EQ(opens.size(), c.opens);
        for (const auto& m : opens) EXPECT_EQ(m.wParam, 1u);
        // The row is selected after every case, even where the click opens nothing.
        EXPECT_EQ(apps->GetSelectedRow(), 1);
    }
    host.got.clear();
    apps->OnDetailOpen(L"B");
    // No record has the code Z, so this call sends nothing, and the one message counted below is
    // from B.
    apps->OnDetailOpen(L"Z");
    ASSERT_EQ(host.got.size(), 1u);
    EXPECT_EQ(host.got[0].message, 0x0FD8u);
    EXPECT_EQ(host.got[0].wParam, 1u);
}

TEST_F(VelAppListCtrlTest, DraggingTheThumbScrollsByItsShareOfTheContent)
{
    ASSERT_TRUE(Make(*apps));
    // Thirty cards are more than the window shows, which gives the thumb room to move.
    for (int i = 0; i < 30; ++i) {
        std::wstring code = L"APP" + std::to_wstring(i);
        apps->AddVelItem(App(code.c_str(), L"应用"));
    }
    Pump();
    EXPECT_EQ(apps->GetTopIndex(), 0);
    // The high word carries the thumb's position, which counts in rows: position 10 puts row 10 at
    // the top while the drag is still going on.
    EXPECT_EQ(apps->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 10)), 1);
    Pump();
    EXPECT_EQ(apps->GetTopIndex(), 10);
    // Letting the thumb go at 4 scrolls back up, so the position is taken as absolute and not
    // added to the 10 before it.
    apps->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 4));
    Pump();
    EXPECT_EQ(apps->GetTopIndex(), 4);
}

TEST_F(VelAppListCtrlTest, EmptyCatalogueIsLoading)
{
    ASSERT_TRUE(Make(*apps));
    // No record was ever added: a list without records shows the loading text, so an empty
    // catalogue looks the same as one still on its way.
    EXPECT_LT(EmptyText(*apps, L"数据加载中...", 20, kPlainBody, RGB(60, 60, 60)), 0.05);
}

} // namespace
