// The app detail view: its header's texts, opening it from a card and going
// back with the mouse, its web page kept out of sight until the page
// finished loading, and the link of a build without a browser engine.
#include "AppMarketTestSupport.h"

#include "Process.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

// A browser view that records what it is asked; the test says when a page
// finished loading.
struct DetailViewRecord {
    // Kept in the order of the calls, so a test can see the blank page come before the app's own.
    std::vector<CString> urls;
    CRect place;
    // Points at the callback of the living view and is null once that view is destroyed. Calling
    // through it plays the part of an engine that reports a finished page.
    std::function<void()>* complete = nullptr;
};

// Writes into a record owned by the test, because the view itself is handed over as a unique_ptr
// and may be destroyed while the test still reads the results. A record serves one view at a time:
// a second one would replace the complete pointer, and the end of either clears it.
class RecordingWebView : public vel::appmarket::IAppWebView {
public:
    explicit RecordingWebView(DetailViewRecord& record) : m_record(record) { m_record.complete = &onDocumentComplete; }
    ~RecordingWebView() override { m_record.complete = nullptr; }
    void Navigate(const CString& strUrl) override { m_record.urls.push_back(strUrl); }
    void MoveTo(const CRect& rc) override { m_record.place = rc; }
    CRect Place() const override { return m_record.place; }

private:
    DetailViewRecord& m_record;
};

// Stores two apps, opens the market page and reaches the detail by a click on a card, as an
// operator would. With a recording view the test decides when a page is complete; without a view
// it checks the link offered instead.
class AppDetailTest : public AppMarketTest {
protected:
    void SetUp() override
    {
        AppMarketTest::SetUp();
        StoreApp({.code = L"a1", .name = L"会员积分助手", .url = AppUrl("a1.exe"), .md5 = L"", .newVersion = L"2.1.0.3",
                  .size = L"2048", .price = L"30", .dicPrice = L"25", .grade = L"4.5"});
        StoreApp({.code = L"a2", .name = L"小票模板", .url = AppUrl("a2.grf"), .size = L"850"});
    }
    // Replaces the factory for browser views, so it is called before OpenMarket(). The factory
    // captures this fixture and gives the view a reference to m_view, so both must outlive the
    // view.
    void UseRecordingView()
    {
        vel::appmarket::WebViewMaker() = [this](HWND) -> std::unique_ptr<vel::appmarket::IAppWebView> {
            return std::make_unique<RecordingWebView>(m_view);
        };
    }
    // The user clicks the card's logo.
    static void OpenCard(CRightChild* page, const wchar_t* code)
    {
        const int row = Row(page, code);
        // A failed ASSERT leaves just this helper, not the test. The callers' own checks on
        // Detail() then stop them.
        ASSERT_GE(row, 0);
        CRect item;
        page->AppList().GetItemRect(row, &item, LVIR_BOUNDS);
        // The offset from the card's corner has to land on the logo, so it must follow a change of
        // the card's layout.
        Click(page->AppList().GetSafeHwnd(), CPoint(item.left + 30, item.top + 36));
        Pump();
    }
    // Null when the page has no market parts, so callers assert the result before using it.
    static CAppDetailDlg* Detail(CRightChild* page)
    {
        CAppMarketParts* parts = CAppMarketParts::Find(page);
        return parts ? parts->Detail() : nullptr;
    }
    CString PageUrl(const char* code) const
    {
        return CString(m_server.Url(std::string("/dodirUV/ct_appDetail?appCode=") + code).c_str());
    }
    // The place expected for a page in view: the client area less one pixel on each side. A client
    // area of 400 by 300 gives 1,1 to 399,299.
    static CRect FullPlace(CWnd* web)
    {
        CRect rc;
        web->GetClientRect(&rc);
        rc.DeflateRect(1, 1);
        return rc;
    }

    DetailViewRecord m_view;
};

TEST_F(AppDetailTest, TheHeaderShowsPricesSizeAndScore)
{
    struct Case {
        const char* name;
        // Equal prices, as in p1, give one price text and no struck-off first price; 30 and 25 in
        // p2 give both. Zero or empty prices count as free. The code matters as well: qyyfw gets
        // its prices by the month.
        const wchar_t *code, *price, *dicPrice, *size, *grade;
        bool paid;
        // Sizes are in K and turn into M at 1000, not 1024: 999 stays 999K, 1000 becomes 1.00M and
        // 2048 becomes 2.05M. A size of 0 gives no text.
        const wchar_t *original, *offer, *sizeText, *whole, *point;
    } cases[] = {
        {"free", L"f1", L"0", L"0", L"850", L"4.5", false, L"", L"", L"大小：850K", L"4", L".5"},
        {"no price", L"f2", L"", L"", L"2048", L"3", false, L"", L"", L"大小：2.05M", L"3", L".0"},
        {"one price", L"p1", L"12", L"12", L"0", L"5", true, L"", L"￥12元", L"", L"5", L".0"},
        {"an offer", L"p2", L"30", L"25", L"999", L"4.46", true, L"原价：￥30元", L"优惠价：￥25元", L"大小：999K", L"4", L".5"},
        {"by the month", L"qyyfw", L"100", L"80", L"1000", L"", true, L"原价：￥100元/月", L"优惠价：￥80元/月",
         L"大小：1.00M", L"0", L".0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagListItemInfo item;
        item.strAppCode = c.code;
        item.strAppPrice = c.price;
        item.strAppDicPrice = c.dicPrice;
        item.strAppSize = c.size;
        item.strAppGrade = c.grade;
        item.strNewVersion = L"2.0.0.1";
        item.strAppUpdateDate = L"2026-11-30";
        const CAppDetailDlg::HeaderTexts t = CAppDetailDlg::TextsOf(item);
        EXPECT_EQ(t.bPaid, c.paid);
        EXPECT_EQ(t.strOriginal, CString(c.original));
        EXPECT_EQ(t.strPrice, CString(c.offer));
        EXPECT_EQ(t.strSize, CString(c.sizeText));
        // The score is rounded to one decimal and then split: 4.46 becomes 4.5, shown as 4 and .5.
        // An empty score gives 0 and .0.
        EXPECT_EQ(t.strGradeWhole, CString(c.whole));
        EXPECT_EQ(t.strGradePoint, CString(c.point));
        EXPECT_EQ(t.strVersion, CString(L"版本：2.0.0.1"));
        EXPECT_EQ(t.strDate, CString(L"发布日期：2026-11-30"));
    }
}

TEST_F(AppDetailTest, ACardOpensItsDetailAndBackGoesToTheList)
{
    UseRecordingView();
    CRightChild* page = OpenMarket();
    ASSERT_NE(page, nullptr);
    OpenCard(page, L"a1");
    CAppDetailDlg* detail = Detail(page);
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->IsWindowVisible());
    ASSERT_NE(detail->App(), nullptr);
    EXPECT_EQ(detail->App()->strAppCode, CString(L"a1"));
    // The detail takes the place of both the list and the recommendations, and the search button
    // is disabled until Back restores all three.
    EXPECT_FALSE(page->AppList().IsWindowVisible());
    EXPECT_FALSE(page->RecommendPanel().IsWindowVisible());
    EXPECT_FALSE(page->GetDlgItem(CRightChild::IDC_SEARCHBTN)->IsWindowEnabled());
    // It fills the page below the title band.
    CRect pageRect, detailRect;
    page->GetClientRect(&pageRect);
    detail->GetWindowRect(&detailRect);
    // GetWindowRect() gives screen coordinates, while the expected rectangle is in those of the
    // page. The converted rectangle is used again below.
    page->ScreenToClient(&detailRect);
    EXPECT_EQ(detailRect, CRect(0, CRightChild::TITLE_HEIGHT, pageRect.right, pageRect.bottom));
    EXPECT_EQ(Place(detail, CAppDetailDlg::IDC_BACK), CRect(12, 8, 88, 34));
    EXPECT_EQ(Text(detail, CAppDetailDlg::IDC_TITLE), CString(L"应用详细信息"));
    EXPECT_EQ(detail->Tab().GetItemCount(), 1);
    EXPECT_EQ(detail->Tab().GetItem(0).strName, CString(L"简介"));

    CAppWebDetail* web = detail->WebPage();
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->IsWindowVisible());
    EXPECT_EQ(m_view.urls, (std::vector<CString>{L"about:blank", PageUrl("a1")}));
    // Out of sight under the loading text until the page is complete, also
    // when the page is resized meanwhile.
    EXPECT_TRUE(web->Loading());
    // One pixel in the corner is how the view is kept out of sight while it loads.
    EXPECT_EQ(m_view.place, CRect(0, 0, 1, 1));
    detail->MoveWindow(0, 48, 760, 420);
    Pump();
    EXPECT_EQ(m_view.place, CRect(0, 0, 1, 1));
    // The pointer is null if the view has been destroyed, so it is checked before the call.
    ASSERT_NE(m_view.complete, nullptr);
    (*m_view.complete)();
    EXPECT_FALSE(web->Loading());
    EXPECT_EQ(m_view.place, FullPlace(web));
    // FullPlace() is measured from the same window as the view, so two tiny rectangles could
    // match. The detail is 760 wide here, and this check rules that out.
    EXPECT_GT(m_view.place.Width(), 600);
    // MoveWindow() on a child window takes the parent's coordinates, which detailRect has held
    // since ScreenToClient().
    detail->MoveWindow(&detailRect);
    EXPECT_EQ(m_view.place, FullPlace(web));
    page->UpdateWindow();
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/app-detail.png"));

    // "<< 返回": the cards again.
    Press(detail, CAppDetailDlg::IDC_BACK);
    EXPECT_FALSE(detail->IsWindowVisible());
    EXPECT_TRUE(page->AppList().IsWindowVisible());
    EXPECT_TRUE(page->RecommendPanel().IsWindowVisible());
    EXPECT_TRUE(page->GetDlgItem(CRightChild::IDC_SEARCHBTN)->IsWindowEnabled());

    // Another card: the view hides again until its page is complete.
    OpenCard(page, L"a2");
    // The second card reuses the same detail and web page objects, so the loading state and the
    // hidden place have to be set anew for each app.
    EXPECT_TRUE(detail->IsWindowVisible());
    EXPECT_EQ(detail->App()->strAppCode, CString(L"a2"));
    EXPECT_EQ(m_view.urls.back(), PageUrl("a2"));
    EXPECT_EQ(m_view.place, CRect(0, 0, 1, 1));
    EXPECT_TRUE(web->Loading());
}

TEST_F(AppDetailTest, WithoutABrowserEngineALinkOpensThePage)
{
    vel::appmarket::WebViewMaker() = nullptr;
    CRightChild* page = OpenMarket();
    ASSERT_NE(page, nullptr);
    OpenCard(page, L"a2");
    CAppDetailDlg* detail = Detail(page);
    ASSERT_NE(detail, nullptr);
    CAppWebDetail* web = detail->WebPage();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->View(), nullptr);
    // Without an engine nothing reports a finished page, so the page stays in its loading state
    // and the link remains on offer.
    EXPECT_TRUE(web->Loading());
    page->UpdateWindow();
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/app-detail-link.png"));
    Press(web, CAppWebDetail::IDC_OPEN_LINK);
    EXPECT_EQ(m_processes.OpenedTargets(), std::vector<std::string>{PageUrl("a2").ToUtf8()});
}

TEST_F(AppDetailTest, ALinkToAnythingButAWebAddressIsNotOffered)
{
    vel::appmarket::WebViewMaker() = nullptr;
    CAppWebDetail web;
    // Created directly below the main window, without a market page, so that the test can pass
    // addresses no catalogue entry supplied.
    ASSERT_TRUE(web.Create(Main()));
    web.MoveWindow(0, 0, 400, 300);
    web.ShowWindow(SW_SHOW);
    for (const wchar_t* url : {L"file:///etc/passwd", L"javascript:alert(1)", L""}) {
        SCOPED_TRACE(CString(url).ToUtf8());
        web.Navigate(url);
        EXPECT_FALSE(Shown(&web, CAppWebDetail::IDC_OPEN_LINK));
        // Calls the handler past the hidden button: it has to turn the address down by itself and
        // not rely on the button being out of sight.
        web.OnOpenLink();
    }
    web.Navigate(L"https://apps.example.com/a");
    EXPECT_TRUE(Shown(&web, CAppWebDetail::IDC_OPEN_LINK));
    // Covers the three refused addresses and also the valid one, which is offered but was not
    // pressed.
    EXPECT_TRUE(m_processes.OpenedTargets().empty());
    // The object is a local, so its window is destroyed before it goes out of scope.
    web.DestroyWindow();
}


} // namespace
} // namespace vel::testing
