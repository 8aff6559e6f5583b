// The product windows over a fresh shop database: a recording main window
// and host, the product page made in this process, and readers of what a
// save leaves behind (rows, packets, notices).
#pragma once

#include "ProdFixture.h"
#include "PluginTestHost.h"
#include "UiTest.h"

#include "ProdEditExDlg.h"
#include "ProdItemDlg.h"
#include "ProdItemListDlg.h"
#include "ProdUi.h"
#include "VelToolBar.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QImage;

namespace vel::testing {

class ProdWindowTest : public ProdTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The product page as a child of the recording main window.
    CProdEditExDlg* OpenPage();
    CProdItemDlg* Editor() { return m_page->ItemDlg(); }
    // The attribute template DFT100 with these titles, published as current.
    void UseTemplate(const wchar_t* titles);

    // Types into a control (focus, select all, keys).
    void Type(CWnd* pWnd, const std::wstring& text);
    void TypeField(int nID, const std::wstring& text) { Type(Editor()->GetDlgItem(nID), text); }
    void ClickButton(CWnd* pParent, int nID);
    // The button's click as its parent receives it, without the pointer's
    // travel (each move repaints a large skinned window).
    static void Press(CWnd* pParent, int nID);
    // A tool bar item clicked as a user does: the pointer comes over it first.
    void ClickTool(CVelToolBar& bar, int id);
    // Picks the selector row whose first field is the text.
    void Pick(CVelSelectWnd& sel, const wchar_t* firstField);

    // Files written below a folder of the program folder (CSDataUp, MobData).
    std::vector<std::string> Files(const char* folder) const;
    std::vector<std::string> Packets(const char* kind) const;
    std::wstring LastNotice() const;
    bool Noticed(const wchar_t* text) const;
    // The current user becomes a clerk (not an administrator) with these rights.
    void AsClerk(std::initializer_list<const wchar_t*> rights);
    // The module's modal window has been told to close.
    static bool Closing(CDialog* d);
    // Dark pixels inside a control's rectangle of a grabbed window.
    static int DarkPixels(const QImage& shot, CWnd* top, CWnd* control);
    // The edit shows a frame of its own: the middle of its left edge is
    // darker than the window just outside it.
    static bool FramedEdit(const QImage& shot, CWnd* top, CWnd* edit);
    // The skinned frame's title reads: light letters over a band that is
    // darker than them from end to end (not the panel's cream).
    static bool TitleOnBand(const QImage& shot);
    // Categories 日用 (130) and its sub-category 毛巾类 (131); products P1 毛巾
    // (131, 10 in stock, purchase 5, wholesale 6, retail 8), P2 牙刷 (130, 20
    // in stock, retail 3 only), the service P3 洗车服务 and the card P4 购物卡.
    void AddTransferCatalogue();
    // The text of a PDF file (pdftotext -layout).
    static std::string PdfText(const std::string& path);
    int Rows(const wchar_t* table) { return Count((CString(L"SELECT COUNT(*) FROM ") + table).GetString()); }

    CRecordingHostWnd m_host;
    std::unique_ptr<CRecordingPluginMain> m_main;
    std::unique_ptr<CProdEditExDlg> m_page;
};

// For pictures: the tips and pictures of an earlier test are not reused.
class ProdPictureTest : public ProdWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The page as it shows, with the totals rows of its lists (windows of their
// own lying over the page's bottom) drawn where they are, saved as PNG.
// False when the picture could not be saved or no totals row is shown.
bool GrabWithTotalsToPng(HWND page, const std::string& path);

} // namespace vel::testing
