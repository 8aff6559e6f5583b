/*
 * Builds the product window that the tests work on, drives it like a user, and reads back notices,
 * packet files and pixels. SetUp creates the host window first and then the recording main window
 * from its handle; OpenPage puts the product page on both, so helpers that reach into the page
 * need OpenPage before them. TearDown runs the other way: page, host, leftover windows, the
 * module's hooks and last the base fixture. Notices and hooks are shared by the whole process,
 * which is why they are reset around each test. The picture helpers compare grey values in a
 * grabbed image, and GrabWithTotalsToPng pastes separate totals windows into one.
 */
#include "ProdTestFixture.h"

#include "ToolBarClick.h"

#include "ProdModalDlg.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"
#include "VelSelectWnd.h"

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>

namespace vel::testing {

void ProdWindowTest::SetUp()
{
    ProdTest::SetUp();
    EnsureApplication();
    vel::product::ResetSides();
    vel::product::Notices().clear();
    SetValue(L"SKUID", L"");
    SetValue(L"SKUVAL", L"");
    SetValue(L"ProdCodeRepeat", L"0");
    SetValue(L"PRODIMEIIMPORTID", L"");
    // The links are optional: without VEL_BIN_DIR, or without the folder in it, none is made.
    // Creating a link throws if the name is already taken, so the test's folder must not hold
    // these names yet.
    const char* bin = std::getenv("VEL_BIN_DIR");
    for (const char* folder : {"images", "mainframe"})
        if (bin && std::filesystem::exists(std::string(bin) + "/" + folder))
            std::filesystem::create_directory_symlink(std::string(bin) + "/" + folder, Path(folder));
    // When this fails, gtest skips the test body but still runs TearDown, so TearDown has to cope
    // with a missing page and host.
    ASSERT_TRUE(m_host.CreateHost());
    m_main = std::make_unique<CRecordingPluginMain>(m_host.m_hWnd);
    // The packet writers tell the main window.
    CUtil::SetVelMainDlgHwnd(m_host.m_hWnd);
}

void ProdWindowTest::TearDown()
{
    // The page is a child of the host and goes first; a test that never called OpenPage has no
    // m_page.
    if (m_page && m_page->IsWindow()) m_page->DestroyWindow();
    m_page.reset();
    CUtil::SetVelMainDlgHwnd(nullptr);
    if (m_host.IsWindow()) m_host.DestroyWindow();
    // The handles are collected before any is destroyed, so the enumeration does not run over a
    // list that is changing.
    std::vector<HWND> tops;
    ::EnumWindows([](HWND h, LPARAM lp) {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&tops));
    for (HWND h : tops) ::DestroyWindow(h);
    Pump();
    vel::product::ResetSides();
    // Scripted answers must not outlive their test, or a box in the next one would reach them.
    vel::ui::SetSkinnedBoxAnswer(nullptr);
    vel::ui::SetModalHook(nullptr);
    ProdTest::TearDown();
}

// The main window and function code are set before Create, so they are in place while the page
// initialises. m_page owns the result: the returned pointer is valid until TearDown or the next
// OpenPage.
CProdEditExDlg* ProdWindowTest::OpenPage()
{
    m_page = std::make_unique<CProdEditExDlg>(&m_host);
    m_page->m_pPluginMain = m_main.get();
    m_page->m_strFuncCode = L"FXJHP02";
    EXPECT_TRUE(m_page->Create(CProdEditExDlg::IDD, &m_host));
    m_page->MoveWindow(0, 0, 1150, 760);
    m_page->ShowWindow(SW_SHOW);
    Pump();
    return m_page.get();
}

// The old row is deleted first, so a second call replaces the titles. They go into the SQL as
// given and must not contain a single quote.
void ProdWindowTest::UseTemplate(const wchar_t* titles)
{
    CString sql;
    sql.Format(L"DELETE FROM T_SKU WHERE SKUID='DFT100' AND Type=1;"
               L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('DFT100','默认行业模版','%s',1)",
               titles);
    Exec(sql);
    SetValue(L"SKUID", L"DFT100");
    SetValue(L"SKUVAL", titles);
}

void ProdWindowTest::Type(CWnd* pWnd, const std::wstring& text)
{
    ASSERT_NE(pWnd, nullptr);
    pWnd->SetFocus();
    // Clearing the old text makes the typed text replace it; typing an empty string therefore just
    // empties the field.
    pWnd->SetWindowText(L"");
    TypeText(pWnd->m_hWnd, text);
}

// A missing control is recorded as a failure, but ASSERT_NE leaves only this helper and the
// calling test goes on. The same holds for Type and Press.
void ProdWindowTest::ClickButton(CWnd* pParent, int nID)
{
    CWnd* button = pParent->GetDlgItem(nID);
    ASSERT_NE(button, nullptr) << nID;
    Click(button->m_hWnd);
    Pump();
}

void ProdWindowTest::Press(CWnd* pParent, int nID)
{
    CWnd* button = pParent->GetDlgItem(nID);
    ASSERT_NE(button, nullptr) << nID;
    // The low word carries the button's ID and the high word BN_CLICKED. The button itself is
    // bypassed, so whether it is enabled or visible is not consulted here.
    pParent->SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
    Pump();
}

void ProdWindowTest::ClickTool(CVelToolBar& bar, int id) { ClickToolItem(bar, id); }

void ProdWindowTest::Pick(CVelSelectWnd& sel, const wchar_t* firstField)
{
    sel.SetSelItemWithSelOK(firstField, 0);
    // The selector takes the focus back a moment after a pick.
    EXPECT_TRUE(PumpUntilSettled(sel.m_hWnd));
}

std::vector<std::string> ProdWindowTest::Files(const char* folder) const
{
    std::vector<std::string> out;
    const std::filesystem::path dir(Path(folder));
    if (!std::filesystem::exists(dir)) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> ProdWindowTest::Packets(const char* kind) const
{
    std::vector<std::string> out;
    // The underscores make the kind match a whole part of the file name: PRODTYPE does not find a
    // file containing _APRODTYPE_.
    const std::string tag = std::string("_") + kind + "_";
    for (const std::string& f : Files("CSDataUp"))
        if (f.find(tag) != std::string::npos) out.push_back(f);
    return out;
}

std::wstring ProdWindowTest::LastNotice() const
{
    const auto& n = vel::product::Notices();
    return n.empty() ? std::wstring() : std::wstring(n.back().GetString());
}

// Looks through all notices since the list was last cleared and compares the whole text, not a
// part of it.
bool ProdWindowTest::Noticed(const wchar_t* text) const
{
    for (const CString& n : vel::product::Notices())
        if (n == text) return true;
    return false;
}

void ProdWindowTest::AsClerk(std::initializer_list<const wchar_t*> rights)
{
    SetValue(L"_CURLOGIN", L"5");
    SetValue(L"_ISADMIN", L"0");
    for (const wchar_t* r : rights) {
        CString sql;
        sql.Format(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(5,'%s')", r);
        Exec(sql);
    }
}

// A dialog that is not a CProdModalDlg gives false as well, so false alone does not prove that it
// is still open.
bool ProdWindowTest::Closing(CDialog* d)
{
    auto* modal = dynamic_cast<CProdModalDlg*>(d);
    return modal && modal->IsClosing();
}

int ProdWindowTest::DarkPixels(const QImage& shot, CWnd* top, CWnd* control)
{
    CRect rc;
    control->GetWindowRect(&rc);
    top->ScreenToClient(&rc);
    int dark = 0;
    // Clipped to the image: a control partly outside counts only its visible part, and one wholly
    // outside gives 0. The rectangle is relative to top's client area, so the shot must be of that
    // window.
    for (int y = std::max(0, static_cast<int>(rc.top)); y < std::min(shot.height(), static_cast<int>(rc.bottom)); ++y)
        for (int x = std::max(0, static_cast<int>(rc.left)); x < std::min(shot.width(), static_cast<int>(rc.right)); ++x)
            if (qGray(shot.pixel(x, y)) < 120) ++dark;
    return dark;
}

bool ProdWindowTest::TitleOnBand(const QImage& shot)
{
    // The letters lie between rows 5 and 19; rows 1 and 2 are band only.
    int light = 0, band = 0, bandGray = 0;
    // Skips 10 columns on the left and 40 on the right. A 400 wide image gives 350 columns and so
    // 700 band pixels. The image must be at least 19 rows high; at a width of 50 or less nothing
    // is sampled, and the test for band > 0 prevents a division by zero.
    for (int x = 10; x < shot.width() - 40; ++x) {
        for (int y = 1; y <= 2; ++y) bandGray += qGray(shot.pixel(x, y)), ++band;
        for (int y = 5; y < 19; ++y)
            if (qGray(shot.pixel(x, y)) > 235) ++light;
    }
    return band > 0 && light > 0 && bandGray / band < 200;
}

bool ProdWindowTest::FramedEdit(const QImage& shot, CWnd* top, CWnd* edit)
{
    CRect rc;
    edit->GetWindowRect(&rc);
    top->ScreenToClient(&rc);
    const int y = rc.CenterPoint().y;
    // The comparison needs a pixel three columns left of the edit, so an edit closer to the border
    // gives false. With 240 outside, an edge of 215 passes (25) and one of 225 does not (15).
    if (rc.left < 3 || y < 0 || y >= shot.height() || rc.left >= shot.width()) return false;
    return qGray(shot.pixel(rc.left - 3, y)) - qGray(shot.pixel(rc.left, y)) >= 20;
}

void ProdWindowTest::AddTransferCatalogue()
{
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark) VALUES "
         L"(0,'130','日用','ry','0',5,'日用'),(0,'131','毛巾类','mjl','130',6,'毛巾类')");
    AddProd(L"P1", L"毛巾", L"6901", L"111", L"", 10, 1);
    AddProd(L"P2", L"牙刷", L"6902", L"111", L"", 20, 1);
    AddProd(L"P3", L"洗车服务", L"S01", L"111", L"", 0, 0x11);
    AddProd(L"P4", L"购物卡", L"K01", L"111", L"", 5, 0x101);
    Exec(L"UPDATE T_Prod SET TypeID='131',InPrice=5,WholeSalePrice=6,SalePrice=8 WHERE ProdID='P1';"
         L"UPDATE T_Prod SET TypeID='130',InPrice=0,WholeSalePrice=0,SalePrice=3 WHERE ProdID='P2';"
         L"UPDATE T_Prod SET SalePrice=50 WHERE ProdID='P3'");
}

// The path stands in single quotes on the command line and must contain none. An empty result can
// mean a PDF without text or a tool that did not run.
std::string ProdWindowTest::PdfText(const std::string& path)
{
    std::string text;
    if (FILE* p = ::popen(("pdftotext -layout '" + path + "' -").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

void ProdPictureTest::SetUp()
{
    ProdWindowTest::SetUp();
    CVelToolTips::DestroyInstance();
    CVelPopupTips::DestroyInstance();
    CVelImageMgr::DestroyInstance();
}

void ProdPictureTest::TearDown()
{
    // The windows go first, so none of them is left to use the shared instances destroyed after
    // it.
    ProdWindowTest::TearDown();
    CVelToolTips::DestroyInstance();
    CVelPopupTips::DestroyInstance();
    CVelImageMgr::DestroyInstance();
}

bool GrabWithTotalsToPng(HWND page, const std::string& path)
{
    // This already writes the page without its totals. If no row is found below, that file stays
    // on disk although the result is false.
    if (!GrabToPng(page, path)) return false;
    struct Found {
        HWND page;
        std::vector<HWND> rows;
    } found{page, {}};
    ::EnumWindows(
        [](HWND h, LPARAM lp) {
            auto* f = reinterpret_cast<Found*>(lp);
            wchar_t cls[32] = {};
            ::GetClassName(h, cls, 31);
            // A row counts only if its intersection with the page equals the row itself, which
            // means it lies wholly inside. On a page 300 high, a row from 270 to 296 counts and
            // one reaching 310 does not.
            RECT page{}, row{}, both{};
            ::GetWindowRect(f->page, &page);
            ::GetWindowRect(h, &row);
            // A row lying on the page, whichever window owns it.
            if (std::wstring(cls) == L"CVelListSum" && ::IsWindowVisible(h) && ::IntersectRect(&both, &page, &row) &&
                ::EqualRect(&both, &row))
                f->rows.push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (found.rows.empty()) return false;
    RECT at{};
    ::GetWindowRect(page, &at);
    QImage picture = Grab(page);
    QPainter paint(&picture);
    for (HWND row : found.rows) {
        RECT r{};
        ::GetWindowRect(row, &r);
        // Screen positions become positions in the picture: a row at 112,370 over a page at
        // 100,100 is drawn at 12,270.
        paint.drawImage(static_cast<int>(r.left - at.left), static_cast<int>(r.top - at.top), Grab(row));
    }
    // Painting must be finished before the image is saved.
    paint.end();
    return picture.save(QString::fromStdString(path), "PNG");
}

} // namespace vel::testing
