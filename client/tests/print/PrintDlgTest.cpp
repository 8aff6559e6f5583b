// The print dialog, its event sink and the main window's print requests, on
// a real database, the shipped templates and the PDF and ticket printers.
#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "PrinterMainDlg.h"
#include "VelSubClassWnd.h"
#include "PtyPeer.h"
#include "ReportEvent.h"
#include "ReportTemplate.h"
#include "SaleQueryFixture.h"
#include "SerialPort.h"
#include "SpreadsheetFile.h"
#include "UiTest.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "VelReport.h"
#include "VelReportDesigner.h"
#include "VelReportPreview.h"
#include "VelToolTips.h"

#include "CodePage.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

namespace vel::testing {
namespace {

// Runs a command through popen and returns what it writes to standard output. The exit status and
// standard error are dropped, so a tool that is absent or fails shows up as empty text, and the
// find or equality check of the caller fails on that.
std::string Shell(const std::string& cmd)
{
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    // The length goes to append because the output may hold NUL bytes, and a read shorter than the
    // buffer is still taken; the loop ends when fread yields 0.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

// The line of a text that holds the word, or "".
std::string LineWith(const std::string& text, const std::string& word)
{
    // The first occurrence decides, so a word that also stands higher up in the text gives that
    // higher line.
    const size_t at = text.find(word);
    if (at == std::string::npos) return "";
    const size_t from = text.rfind('\n', at), to = text.find('\n', at);
    // With "ab\ncd\n" and "d", at is 4, from 2 and to 5, which gives substr(3, 2), "cd". On the
    // first line from is npos, and to - npos - 1 wraps round to to, again the right length. A last
    // line without a newline runs to the end.
    return text.substr(from == std::string::npos ? 0 : from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
}

// Gives a test its own program folder with a copy of the templates, a new print database, one sale
// of two lines and the shop's details. Tests stage rows in the print database, store printer
// settings in the client's INI values and then ask CPrintHost to print; the helpers here read back
// the PDFs, workbooks, tips and settings that result.
class PrintDlgTest : public SaleQueryTest {
protected:
    void SetUp() override
    {
        SaleQueryTest::SetUp();
        EnsureApplication();
        // VEL_BIN_DIR must name the folder that holds Report. The assertion stops before a
        // std::string is built from a null pointer, and a fatal failure in SetUp makes the
        // framework skip the test body.
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin);
        // A copy, since tests below overwrite, add and delete templates under Report.
        std::filesystem::copy(std::string(bin) + "/Report", Path("Report"),
                              std::filesystem::copy_options::recursive);
        CPrintDBAdapter::RecreatePrintDB(Folder() + L"/PrintDB.db");
        AddProd(L"P1", L"Apple", L"690001");
        AddProd(L"P2", L"Beer", L"690002");
        AddCustomer(L"C1", L"甲客户", L"020-1", L"13800000000");
        // The totals follow from the two lines: 24 × 5 × 0.9 = 108 for the beer and 3 × 2 = 6 for
        // the apples, 114 together. The printing tests look for these three figures, so change
        // them together.
        const int sale = AddSale(L"XSD001", L"C1", L"甲客户", 114, 114);
        AddLine(sale, L"XSD001", L"C1", L"甲客户", {.prod = L"P2", .name = L"Beer", .count = 24, .showPrice = 5,
                                                     .discountRate = 0.9});
        AddLine(sale, L"XSD001", L"C1", L"甲客户", {.prod = L"P1", .name = L"Apple", .count = 3, .showPrice = 2});
        // The logo is stored relative to the program folder with a leading backslash; the host is
        // later expected to hold Folder() + "\shoplogo.png". The picture has to be on disk before
        // LoadShopLogo below.
        Exec(L"UPDATE T_CloudUser SET CompanyName='好运来便利店',Address='幸福路8号',Tel='020-88886666',"
             L"Contactor='王老板',Logo='\\shoplogo.png' WHERE IsCurrent=1");
        QImage logo(60, 60, QImage::Format_RGB32);
        logo.fill(Qt::darkRed);
        ASSERT_TRUE(logo.save(QString::fromStdString(Path("shoplogo.png"))));
        CPrintHost* host = CPrintHost::GetInstance();
        ASSERT_TRUE(host->LoadRptList());
        host->LoadShopLogo();
    }
    void TearDown() override
    {
        // The adapter and the host are singletons and would otherwise carry this test's database
        // and report list into the next one. The port mappings are process-wide too. The base
        // fixture, set up first, is torn down last.
        CPrintDBAdapter::GetInstance()->CloseDB();
        CPrintDBAdapter::DestroyInstance();
        CPrintHost::DestroyInstance();
        vel::ClearSerialPortDevices();
        SaleQueryTest::TearDown();
    }

    void StageSaleBill()
    {
        // MakeSaleBillPrintData fills the array with SQL statements from the shop's data, and
        // ExecSqlList runs them on the print database, from which the sale reports are printed. A
        // failed ASSERT here leaves this helper but not the test that called it.
        CStringArray arr;
        ASSERT_EQ(1, cust.MakeSaleBillPrintData(arr, L"XSD001"));
        ASSERT_TRUE(CPrintDBAdapter::GetInstance()->ExecSqlList(arr));
    }
    static void Settings(const wchar_t* report, const wchar_t* printer, const wchar_t* paper,
                         const wchar_t* orientation = L"1")
    {
        // Three keys belong to one report: its name holds the printer, and the name with
        // _PaperName and _Orientation the other two, such as 销售单, 销售单_PaperName and
        // 销售单_Orientation.
        CUtil::SetVelClientINIVal(L"PRINTER", report, printer);
        CUtil::SetVelClientINIVal(L"PRINTER", CString(report) + L"_PaperName", paper);
        CUtil::SetVelClientINIVal(L"PRINTER", CString(report) + L"_Orientation", orientation);
    }
    static CString Setting(const CString& key) { return CUtil::GetVelClientINIVal(L"PRINTER", key, L"<none>"); }
    // Lists the PDFs of one report by the pattern "<report>_*.pdf", sorted by name. Callers take
    // back() as the newest, which holds as long as later files get names that sort later. When
    // Print does not exist yet the list is empty.
    std::vector<std::string> Pdfs(const char* report)
    {
        std::vector<std::string> out;
        QDir d(QString::fromStdString(Path("Print")));
        for (const QString& f : d.entryList({QString::fromUtf8(report) + QStringLiteral("_*.pdf")}, QDir::Files,
                                            QDir::Name))
            out.push_back(Path("Print/" + f.toStdString()));
        return out;
    }
    // The -layout option keeps what is printed side by side on one text line, which LineWith needs
    // to find a product's figures next to its name.
    std::string PdfText(const std::string& pdf) { return Shell("pdftotext -layout '" + pdf + "' -"); }
    // The one workbook written into the folder, read and removed.
    static vel::office::Book TakeBook(const std::string& folder)
    {
        // The folder must hold exactly one file, so a leftover from an earlier export fails the
        // count. Removing the book after reading it leaves the folder ready for the next export.
        std::vector<std::string> books;
        for (const auto& e : std::filesystem::directory_iterator(folder)) books.push_back(e.path().string());
        vel::office::Book book;
        EXPECT_EQ(1u, books.size());
        if (books.size() != 1) return book;
        EXPECT_TRUE(vel::office::ReadBook(books[0], book));
        std::filesystem::remove(books[0]);
        // Callers go straight to sheets.at(0), which would throw on a book read without sheets;
        // with an empty sheet their own cell checks fail instead.
        if (book.sheets.empty()) book.sheets.emplace_back();
        return book;
    }
    // pdftotext ends each page with a form feed, so the number of form feeds is the number of
    // pages.
    static int Pages(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\f')); }
    // Presses OK in the printer set-up, keeping what it shows.
    static std::function<void(CDialog*)> SetupOk()
    {
        return [](CDialog* d) { d->SendMessage(WM_COMMAND, IDOK, 0); };
    }
    static std::function<void(CDialog*)> PrintFromPreview()
    {
        // Sends the preview the print command directly instead of clicking its button. The casts
        // are asserted first, so another dialog turning up at this point fails the test and is not
        // used through a null pointer.
        return [](CDialog* d) {
            auto* dlg = dynamic_cast<CPrinterMainDlg*>(d);
            ASSERT_NE(nullptr, dlg);
            ASSERT_NE(nullptr, dlg->GetPreview());
            dlg->GetPreview()->DoCommand(CVelReportPreview::CmdPrint);
        };
    }
    // The tip on the main window names the file the PDF printer wrote below Print.
    static void ExpectToldWhere(const std::string& pdf)
    {
        CVelToolTips* tips = CVelToolTips::GetInstance();
        ASSERT_NE(nullptr, tips);
        const std::string text = tips->GetText().ToUtf8();
        const std::string name = std::filesystem::path(pdf).filename().string();
        EXPECT_EQ(0u, text.find("已打印到文件：")) << text;
        EXPECT_NE(std::string::npos, text.find("Print/" + name)) << text;
        ASSERT_NE(std::string::npos, text.find("：")) << text;
        // The path is what follows the first full-width colon. In UTF-8 the six characters before
        // the colon take 18 bytes and the colon 3, so the path starts at byte 21. Without the
        // assertion above, a text with no colon would give npos + 3, which wraps to 2.
        EXPECT_TRUE(std::filesystem::exists(text.substr(text.find("：") + std::string("：").size()))) << text;
    }
    static std::function<void(CDialog*)> ClosePreview(bool* shown)
    {
        // The flag is written while the dialog runs, so the variable behind the pointer must
        // outlive the request that opens it. It becomes true only for a print dialog that has a
        // preview.
        return [shown](CDialog* d) {
            *shown = dynamic_cast<CPrinterMainDlg*>(d) && dynamic_cast<CPrinterMainDlg*>(d)->GetPreview();
            d->EndDialog(IDCANCEL);
        };
    }
};

TEST_F(PrintDlgTest, SaleBillAndTicketPrintOnThePdfPrinter)
{
    StageSaleBill();
    // With a printer and paper stored beforehand, a request of mode 0 prints without a dialog; no
    // scripted answers are prepared here. Mode 1 previews and mode 2 writes a workbook, as the
    // tests below use them.
    Settings(L"销售单", vel::report::kPdfPrinterName, L"A4");
    Settings(L"销售小票58", vel::report::kPdfPrinterName, L"58mm");
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"销售单", 1);
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"销售小票58", 1);
    EXPECT_EQ(Folder() + L"\\shoplogo.png", CPrintHost::GetInstance()->m_strShopLogo);
    for (const char* report : {"销售单", "销售小票58"}) {
        SCOPED_TRACE(report);
        // at(0) throws when no PDF was written, which fails the test; the count is asserted just
        // after.
        const std::string all = PdfText(Pdfs(report).at(0));
        for (const char* shop : {"幸福路8号", "020-88886666", "王老板"}) EXPECT_NE(std::string::npos, all.find(shop)) << shop;
        ASSERT_EQ(1u, Pdfs(report).size()) << report;
        const std::string text = PdfText(Pdfs(report)[0]);
        EXPECT_NE(std::string::npos, text.find("好运来便利店")) << report << "\n" << text;
        EXPECT_NE(std::string::npos, text.find("XSD001")) << report;
        const std::string beer = LineWith(text, "Beer"), apple = LineWith(text, "Apple");
        // The ticket puts the line's figures on the line under its name.
        const std::string beerFigures = report == std::string("销售单") ? beer : LineWith(text.substr(text.find("Beer")), "108.00");
        // The text is cut at the product's name before the search, so an equal figure printed
        // higher on the ticket cannot be taken for this line's. On the sale bill, name and figures
        // share one line and the cut is not needed.
        const std::string appleFigures = report == std::string("销售单") ? apple : LineWith(text.substr(text.find("Apple")), "6.00");
        EXPECT_NE(std::string::npos, beerFigures.find("24")) << report << "\n" << text;
        EXPECT_NE(std::string::npos, beerFigures.find("108.00")) << report;
        EXPECT_NE(std::string::npos, appleFigures.find("3")) << report;
        EXPECT_NE(std::string::npos, appleFigures.find("6.00")) << report;
        EXPECT_NE(std::string::npos, text.find("114.00")) << report;
    }
}

// Runs a table of cases through one host, one print folder and one queue of answers. The cases
// depend on their order: the first stores the printer that the second prints with, the PDF counts
// go on from case to case, and the workbook cases share the folder out. Moving, adding or dropping
// a case can change the numbers the later ones expect.
TEST_F(PrintDlgTest, DialogCases)
{
    StageSaleBill();
    ScriptedAnswers answers;
    struct Case {
        const char* what;
        std::function<void()> before;
        std::function<void()> request;
        std::function<void()> check;
    };
    const std::string out = Path("out");
    std::filesystem::create_directories(out);
    bool previewShown = false;
    const Case cases[] = {
        {"a first print previews; printing there stores the settings",
         [&] {
             // No printer is stored for this report yet, so two dialogs come in turn, the printer
             // set-up and then the preview, and the answers are queued in that order.
             answers.Dialog(SetupOk()).Dialog(PrintFromPreview());
         },
         [] { CPrintHost::GetInstance()->OnMainWndMessage(5031, 1, reinterpret_cast<LPARAM>(L"销售单")); },
         [&] {
             ASSERT_EQ(1u, Pdfs("销售单").size());
             ExpectToldWhere(Pdfs("销售单").back());
             EXPECT_EQ(CString(vel::report::kPdfPrinterName), Setting(L"销售单"));
             // Nobody picked a paper or an orientation: SetupOk keeps what the set-up offers, so
             // these are the values proposed for this template.
             EXPECT_EQ(CString(L"A4"), Setting(L"销售单_PaperName"));
             EXPECT_EQ(CString(L"1"), Setting(L"销售单_Orientation"));
         }},
        {"the next request prints directly",
         [] {},
         [] { CPrintHost::GetInstance()->OnMainWndMessage(5030, 109, reinterpret_cast<LPARAM>(L"销售单")); },
         [&] {
             // One PDF from the case before and one from this request. No answer is queued,
             // because the settings stored by the first case should make the dialogs unnecessary.
             ASSERT_EQ(2u, Pdfs("销售单").size());
             ExpectToldWhere(Pdfs("销售单").back());
         }},
        {"an unknown stored printer says so and previews",
         [&] {
             Settings(L"销售单", L"没有这台打印机", L"A4");
             // Three answers in order: the message about the printer, the set-up and the preview,
             // which is closed without printing.
             answers.ShowMessageBox(1).Dialog(SetupOk()).Dialog(ClosePreview(&previewShown));
         },
         [] { CPrintHost::GetInstance()->ShowPrintDlg(0, L"销售单", 1); },
         [&] {
             EXPECT_TRUE(previewShown);
             EXPECT_EQ(CString(L"打印机设置错误，请点预览按钮重新设置打印机和纸张"), answers.MessageTexts().back());
             EXPECT_EQ(CString(L"没有这台打印机"), Setting(L"销售单")) << "a closed preview stores nothing";
             // Still the two PDFs of the first two cases, so the fall-back to the preview printed
             // nothing by itself.
             EXPECT_EQ(2u, Pdfs("销售单").size());
         }},
        {"a ticket's set-up offers the ticket's own paper",
         [&] { answers.Dialog(SetupOk()).Dialog(PrintFromPreview()); },
         [] { CPrintHost::GetInstance()->OnMainWndMessage(5032, 1, reinterpret_cast<LPARAM>(L"销售小票58")); },
         [&] {
             EXPECT_EQ(1u, Pdfs("销售小票58").size());
             // The set-up was accepted unchanged, so 58mm was proposed for the ticket and not
             // chosen by the test.
             EXPECT_EQ(CString(L"58mm"), Setting(L"销售小票58_PaperName"));
         }},
        {"set-up answered no prints nothing",
         [&] { answers.Dialog(IDCANCEL); },
         [] { CPrintHost::GetInstance()->OnMainWndMessage(5032, 1, reinterpret_cast<LPARAM>(L"报价单")); },
         [&] { EXPECT_TRUE(Pdfs("报价单").empty()); }},
        {"no template",
         [&] { answers.ShowMessageBox(1); },
         [] { CPrintHost::GetInstance()->ShowPrintDlg(0, L"没有模板", 1); },
         [&] { EXPECT_EQ(CString(L"您选择的【没有模板】打印模版不存在，无法打印！"), answers.MessageTexts().back()); }},
        {"a template outside the catalogue",
         [&] {
             // The file exists but the report list has no entry for it, so the request passes the
             // template check of the case above and stops at the next one, with a different
             // message.
             std::filesystem::copy_file(Path("Report/销售单.grf"), Path("Report/孤儿.grf"));
             answers.ShowMessageBox(1);
         },
         [] { CPrintHost::GetInstance()->ShowPrintDlg(1, L"孤儿", 1); },
         [&] {
             EXPECT_EQ(CString(L"您选择的【孤儿】打印模版数据结构不存在，无法打印！"), answers.MessageTexts().back());
         }},
        {"copies 0 and 101 print one, 2 print two",
         [] { Settings(L"发货单", vel::report::kPdfPrinterName, L"A4"); },
         [] {
             // The second argument is the number of copies. 0 and 101 both come out as one copy,
             // while 2 is taken as it stands.
             CPrintHost::GetInstance()->OnMainWndMessage(5031, 0, reinterpret_cast<LPARAM>(L"发货单"));
             CPrintHost::GetInstance()->OnMainWndMessage(5031, 101, reinterpret_cast<LPARAM>(L"发货单"));
             CPrintHost::GetInstance()->OnMainWndMessage(5031, 2, reinterpret_cast<LPARAM>(L"发货单"));
         },
         [&] {
             const auto pdfs = Pdfs("发货单");
             ASSERT_EQ(3u, pdfs.size());
             // Copies go into one file, so two copies make a PDF of two pages and not a second
             // PDF. A multiset compares the three page counts without relying on the order of the
             // files.
             std::multiset<int> pages;
             for (const auto& p : pdfs) pages.insert(Pages(PdfText(p)));
             EXPECT_EQ((std::multiset<int>{1, 1, 2}), pages);
         }},
        {"mode 2 writes a workbook of the print table",
         [&] { answers.Folder(CString(out.c_str()).GetString()); },
         [] { CPrintHost::GetInstance()->OnMainWndMessage(5034, 7, reinterpret_cast<LPARAM>(L"销售单")); },
         [&] {
             // TakeBook also removes the file it reads; the next export and the last case, which
             // expects an empty folder, need that.
             const vel::office::Book book = TakeBook(out);
             const auto& s = book.sheets.at(0);
             EXPECT_EQ(L"货品名称", s.At(1, 3)->text);
             EXPECT_EQ(L"金额", s.At(1, 7)->text);
             // Row 1 holds the captions and the two products may come in either order. If the beer
             // is in row 2 the apples are in 5 - 2 = 3, and if it is in row 3 they are in 5 - 3 =
             // 2.
             const long beer = s.At(2, 3) && s.At(2, 3)->text == L"Beer" ? 2 : 3;
             ASSERT_NE(nullptr, s.At(beer, 3));
             EXPECT_EQ(L"Beer", s.At(beer, 3)->text);
             EXPECT_DOUBLE_EQ(108, s.At(beer, 7)->number);
             EXPECT_EQ(L"Apple", s.At(5 - beer, 3)->text);
         }},
        {"mode 3 writes one column per caption and clears the request",
         [&] {
             // Message 5037 carries no arguments; the request waits in the adapter as captions,
             // column names and a query, with the lists split at "|". It therefore has to be set
             // before the message is sent.
             CPrintDBAdapter::GetInstance()->SetQuickExportInfo(
                 L"货品|数量", L"ProdName|Qty", L"1|2", L"SELECT ProdName, 2.5 AS Qty FROM T_Prod ORDER BY ProdID");
             answers.Folder(CString(out.c_str()).GetString());
         },
         [] { CPrintHost::GetInstance()->OnMainWndMessage(5037, 0, 0); },
         [&] {
             const vel::office::Book book = TakeBook(out);
             const auto& s = book.sheets.at(0);
             EXPECT_EQ(L"货品", s.At(1, 1)->text);
             EXPECT_EQ(L"数量", s.At(1, 2)->text);
             // A null cell in the third column shows that the two captions made two columns and no
             // more.
             EXPECT_EQ(nullptr, s.At(1, 3));
             EXPECT_EQ(L"Apple", s.At(2, 1)->text);
             EXPECT_DOUBLE_EQ(2.5, s.At(2, 2)->number);
             EXPECT_EQ(L"Beer", s.At(3, 1)->text);
             CString a, b, c, d;
             CPrintDBAdapter::GetInstance()->GetQuickExportInfo(a, b, c, d);
             // The query, the fourth value, is what marks a pending request: the last case shows
             // that an empty one exports nothing even with the captions filled in.
             EXPECT_TRUE(d.IsEmpty());
         }},
        {"a caller's button of the preview shows its id; the preview's own buttons do not",
         [&] {
             answers.Dialog(SetupOk())
                 .Dialog([](CDialog* d) {
                     auto* dlg = dynamic_cast<CPrinterMainDlg*>(d);
                     ASSERT_NE(nullptr, dlg);
                     dlg->GetPreview()->AddButton(101, L"自定义");
                     // One message box answer is queued for the two commands. If zooming in showed
                     // its id as well, it would use up that answer before button 101 got to it.
                     dlg->GetPreview()->DoCommand(CVelReportPreview::CmdZoomIn);
                     dlg->GetPreview()->DoCommand(101);
                     LRESULT painted = dlg->SendMessage(CPrinterMainDlg::WM_PAINT_CAPTION, 0, 0);
                     EXPECT_EQ(0, painted);
                     // Leaves by WM_CLOSE, the way a user closes a window, where other cases call
                     // EndDialog. The check below wants the same result from both: no settings
                     // stored and no PDF.
                     d->SendMessage(WM_CLOSE, 0, 0);
                 })
                 .MessageBox(IDOK);
         },
         [] { CPrintHost::GetInstance()->OnMainWndMessage(5030, 110, reinterpret_cast<LPARAM>(L"销售订单")); },
         [&] {
             EXPECT_EQ(CString(L"BtnID=101"), answers.MessageTexts().back());
             EXPECT_TRUE(Pdfs("销售订单").empty());
             EXPECT_EQ(CString(L"<none>"), Setting(L"销售订单")) << "closing the preview stores nothing";
         }},
        {"the preview saves a PDF where the user chooses",
         [&] {
             answers.Dialog(SetupOk())
                 .Dialog([](CDialog* d) {
                     // Saving asks for a file name, which is the third answer in the queue. The
                     // preview stays open afterwards, so it has to be ended here.
                     dynamic_cast<CPrinterMainDlg*>(d)->GetPreview()->DoCommand(CVelReportPreview::CmdSavePdf);
                     d->EndDialog(IDCANCEL);
                 })
                 .File(CString((out + "/我的.pdf").c_str()).GetString());
         },
         [] { CPrintHost::GetInstance()->ShowPrintDlg(1, L"采购订单", 1); },
         [&] {
             const std::string text = PdfText(out + "/我的.pdf");
             EXPECT_NE(std::string::npos, text.find("采购订单")) << text;
             EXPECT_NE(std::string::npos, text.find("好运来便利店"));
             // The last case expects the folder to be empty, so the saved file must go.
             std::filesystem::remove(out + "/我的.pdf");
         }},
        {"an empty quick-export query does nothing",
         [] { CPrintDBAdapter::GetInstance()->SetQuickExportInfo(L"货品", L"ProdName", L"1", L""); },
         [] { CPrintHost::GetInstance()->OnMainWndMessage(5037, 0, 0); },
         [&] { EXPECT_TRUE(std::filesystem::is_empty(out)); }},
    };
    // For each case the answers are queued first, then the request runs, Pump handles the messages
    // still waiting, and the check comes last. A check that stops at an ASSERT leaves only its own
    // lambda, and the following cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        c.request();
        Pump();
        // An answer left over means that an expected dialog or message did not appear. Without
        // this test it would be handed to a dialog of the next case.
        EXPECT_EQ(0u, answers.Pending());
        c.check();
    }
    // The host returns false for requests it does not take. Message 5030 is taken with 109 and 110
    // above but not with 108, and 5033 is not taken here.
    EXPECT_FALSE(CPrintHost::GetInstance()->OnMainWndMessage(5030, 108, 0));
    EXPECT_FALSE(CPrintHost::GetInstance()->OnMainWndMessage(5033, 0, 0));
}

TEST_F(PrintDlgTest, SinkConvertsNumbersAndLeavesOtherTemplatesAlone)
{
    ASSERT_TRUE(CPrintDBAdapter::GetInstance()->AddNewRpt(L"收款收据", L"数值"));
    // SetUp loaded the list before this report was added, so it has to be loaded again for the
    // host to know the new name.
    CPrintHost::GetInstance()->LoadRptList();
    vel::report::Template t;
    t.fields = {{L"BillCode", vel::report::FieldText, L""}, {L"RecAmount", vel::report::FieldFloat, L""}};
    vel::report::Grid g;
    g.columns = {{L"单号", L"单号", L"BillCode", 30, 0, L""}, {L"金额", L"金额", L"RecAmount", 30, 2, L""}};
    t.grid = g;
    ASSERT_TRUE(vel::report::SaveTemplateFile(vel::Utf8ToWide(Path("Report/数值.grf")), t));
    CStringArray rows;
    // The amounts are texts on purpose, while the template declares RecAmount a float. The number
    // at the front counts: "12.5abc" becomes 12.5 and "abc" becomes 0, and both rows still reach
    // the workbook.
    rows.Add(L"INSERT INTO R_RECBILL(BillCode,RecAmount) VALUES('A','12.5abc')");
    rows.Add(L"INSERT INTO R_RECBILL(BillCode,RecAmount) VALUES('B','abc')");
    ASSERT_TRUE(CPrintDBAdapter::GetInstance()->ExecSqlList(rows));
    const std::string out = Path("out");
    std::filesystem::create_directories(out);
    ScriptedAnswers answers;
    answers.Folder(CString(out.c_str()).GetString());
    CPrintHost::GetInstance()->ShowPrintDlg(2, L"数值", 0);
    const std::string before = ReadFileBytes(Path("Report/数值.grf"));
    // The first use of a template puts a copy below Report/Desgin. Equal bytes show that running
    // the report did not write changes back into that copy.
    EXPECT_EQ(before, ReadFileBytes(Path("Report/Desgin/数值.grf"))) << "the working copy is left as it was";
    const vel::office::Book book = TakeBook(out);
    const auto& s = book.sheets.at(0);
    EXPECT_EQ(L"A", s.At(2, 1)->text);
    EXPECT_DOUBLE_EQ(12.5, s.At(2, 2)->number);
    EXPECT_DOUBLE_EQ(0, s.At(3, 2)->number);
}

TEST_F(PrintDlgTest, WorkingCopyIsMadeOnceAndOutlivesTheShippedTemplate)
{
    StageSaleBill();
    Settings(L"销售单", vel::report::kPdfPrinterName, L"A4");
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"销售单", 1);
    // The first print makes the working copy. The next two requests can print only from it, as the
    // template in Report is first broken and then gone.
    ASSERT_TRUE(std::filesystem::exists(Path("Report/Desgin/销售单.grf")));
    // A later shipped file is not seen while the working copy exists.
    WriteFileBytes(Path("Report/销售单.grf"), "broken");
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"销售单", 1);
    std::filesystem::remove(Path("Report/销售单.grf"));
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"销售单", 1);
    // One PDF for each of the three requests, so neither change to the template in Report stopped
    // a print.
    EXPECT_EQ(3u, Pdfs("销售单").size());
}

// The working copy edited in the designer: a text dragged elsewhere and a
// field's prefix typed anew, saved with Ctrl+S; the file holds both edits and
// nothing else changed, and the print dialog prints the new text.
TEST_F(PrintDlgTest, TemplateEditedInTheDesignerPrints)
{
    StageSaleBill();
    Settings(L"销售单", vel::report::kPdfPrinterName, L"A4");
    const std::string working = Path("Report/Desgin/销售单.grf");
    std::filesystem::create_directories(Path("Report/Desgin"));
    // Nothing has been printed yet, so the test makes the working copy itself at the place the
    // host looks for it. The file in Report stays untouched and serves as the reference later.
    std::filesystem::copy_file(Path("Report/销售单.grf"), working);
    CVelReport report;
    ASSERT_TRUE(report.LoadFromFile(CString(working.c_str())));

    struct Host : CWnd {
    } host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"模板设计", WS_POPUP | WS_VISIBLE, 0, 0, 820, 580, nullptr, nullptr));
    CVelReportDesigner designer;
    ASSERT_TRUE(designer.Create(CRect(0, 0, 820, 580), &host, 1089));
    designer.AttachReport(&report);
    designer.SetEventHandler([&](int event) {
        // The designer reports other events through the same handler, and those must not save. For
        // a save, Commit comes before SaveToFile so that the report written holds the edits, and
        // the modified flag is cleared after it.
        if (event != vel::report::EventDesignerSave) return;
        designer.Commit();
        EXPECT_TRUE(report.SaveToFile(CString(working.c_str())));
        designer.SetModified(FALSE);
    });
    ASSERT_TRUE(PumpUntilSettled(host.m_hWnd));
    const HWND canvas = designer.Canvas()->m_hWnd;
    auto center = [](const CRect& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    // The title "销售单" (a static text) goes 12 pixels down and 40 right.
    const auto& header = designer.GetTemplate().reportHeader.items;
    // Items are addressed by their index in the band. These two checks fix what 1 and 3 stand for,
    // so a rearranged template fails here and not with a puzzling difference after the wrong item
    // was dragged.
    ASSERT_EQ(L"销售单", header.at(1).text);
    ASSERT_EQ(L"BillCode", header.at(3).field);
    const POINT from = center(designer.ItemRect(CVelReportDesigner::BandReportHeader, 1));
    Drag(canvas, from, POINT{from.x + 40, from.y + 12});
    // A click without a drag selects the item, after which the property box PropText holds its
    // prefix.
    Click(canvas, center(designer.ItemRect(CVelReportDesigner::BandReportHeader, 3)));
    const HWND text = designer.GetDlgItem(CVelReportDesigner::PropText)->m_hWnd;
    Click(text);
    ::SendMessage(text, EM_SETSEL, 0, -1);
    // The whole prefix was selected just before, so typing replaces it; otherwise the new text
    // would be mixed with the old one.
    TypeText(text, L"票据号：");
    // The key goes to the canvas although the text box was typed in last, so the prefix has to be
    // saved without a separate step to confirm it.
    KeyPress(canvas, 'S', false, true);
    EXPECT_FALSE(designer.IsModified());

    vel::report::Template want, saved;
    ASSERT_TRUE(vel::report::LoadTemplateFile(vel::Utf8ToWide(Path("Report/销售单.grf")), want));
    ASSERT_TRUE(vel::report::LoadTemplateFile(vel::Utf8ToWide(working), saved));
    const vel::report::Item& moved = saved.reportHeader.items.at(1);
    // Scale converts template units to screen pixels, so the drag is divided by it: at a scale of
    // 4, 40 pixels would be 10 units and 12 pixels 3. The tolerance leaves room for rounding of
    // the position.
    const double k = designer.Scale();
    EXPECT_NEAR(want.reportHeader.items[1].x + 40 / k, moved.x, 0.11);
    EXPECT_NEAR(want.reportHeader.items[1].y + 12 / k, moved.y, 0.11);
    // The position was checked above, so the saved one is copied over to take rounding out of the
    // comparison. With the new prefix set as well, the two templates must be written out
    // identically, and a change to some other item shows up.
    want.reportHeader.items[1].x = moved.x;
    want.reportHeader.items[1].y = moved.y;
    want.reportHeader.items[3].text = L"票据号：";
    EXPECT_EQ(vel::report::WriteTemplate(want), vel::report::WriteTemplate(saved));
    // The designer is a child of the host window and goes first.
    designer.DestroyWindow();
    host.DestroyWindow();

    CPrintHost::GetInstance()->ShowPrintDlg(0, L"销售单", 1);
    ASSERT_EQ(1u, Pdfs("销售单").size());
    const std::string printed = PdfText(Pdfs("销售单")[0]);
    // Prefix and field value are printed as one text, so the new prefix must stand directly before
    // the bill's number; the old one must be gone.
    EXPECT_NE(std::string::npos, printed.find("票据号：XSD001")) << printed;
    EXPECT_EQ(std::string::npos, printed.find("单据编号")) << printed;
    EXPECT_NE(std::string::npos, printed.find("销售单")) << printed;
}

TEST_F(PrintDlgTest, TicketPrinterOnASerialPort)
{
    StageSaleBill();
    PtyPeer printer;
    // COM3 is mapped to the slave end of a pseudo-terminal, so what the program sends to the port
    // can be read from the PtyPeer. TearDown removes the mapping.
    vel::SetSerialPortDevice(L"COM3", CString(printer.SlavePath().c_str()));
    Settings(L"销售小票58", L"COM3", L"58mm");
    CPrintHost::GetInstance()->OnMainWndMessage(5031, 1, reinterpret_cast<LPARAM>(L"销售小票58"));
    // The sequence ends in a NUL byte, which a string built from a plain literal would lose, so it
    // is appended by count.
    const std::string cut = std::string("\x1dV\x42", 3) + std::string(1, '\0');
    // The cut ends the ticket, so once it has arrived the rest is there too and the bytes can be
    // read in one go.
    ASSERT_TRUE(PumpUntil([&] { return printer.Received().find(cut) != std::string::npos; }));
    const std::string bytes = printer.Received();
    EXPECT_EQ(0u, bytes.find("\x1b@"));
    EXPECT_EQ(bytes.size() - cut.size(), bytes.rfind(cut)) << "the cut comes last";
    // The ticket is sent in GBK and has to be decoded before the Chinese texts can be looked for.
    const std::wstring text = vel::FromGbk(bytes).GetString();
    for (const wchar_t* want : {L"好运来便利店", L"XSD001", L"Beer", L"108.00", L"Apple", L"6.00", L"114.00"})
        EXPECT_NE(std::wstring::npos, text.find(want)) << CString(want).ToUtf8() << "\n" << vel::WideToUtf8(text);
    // 32 columns at 58 mm, a Chinese character two.
    size_t from = 0;
    // In GBK a Chinese character takes two bytes, the same as its two columns, so bytes can be
    // counted for columns: 好运来便利店 is 12 of the 32. Control bytes within a line count too, which
    // makes the limit stricter.
    for (size_t nl; (nl = bytes.find('\n', from)) != std::string::npos; from = nl + 1)
        EXPECT_LE(nl - from, 32u) << bytes.substr(from, nl - from);

    PtyPeer drawer;
    vel::SetSerialPortDevice(L"COM4", CString(drawer.SlavePath().c_str()));
    Settings(L"打开钱箱POS58", L"COM4", L"58mm");
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"打开钱箱POS58", 1);
    ASSERT_TRUE(drawer.WaitReceived(5, kEventBoundMs));
    Pump();
    // The length is given because the third byte is NUL and the string would otherwise end after
    // two bytes. Comparing the whole output shows that opening the drawer sends these five bytes
    // and no ticket around them.
    EXPECT_EQ(std::string("\x1b\x70\x00\x19\xfa", 5), drawer.Received());
}

TEST_F(PrintDlgTest, EveryCatalogueReportHasATemplateOfItsTable)
{
    CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
    // Fixes the size of the catalogue, so adding or dropping a report means changing this number,
    // and an empty list cannot pass by skipping the loop.
    ASSERT_EQ(42u, CPrintHost::GetInstance()->RptList().size());
    for (const CRptEntry& e : CPrintHost::GetInstance()->RptList()) {
        SCOPED_TRACE(e.strRptName.ToUtf8());
        std::set<std::wstring> columns;
        // For a table that does not exist SQLite returns no rows here and no error, which is why
        // the set is checked for being empty afterwards.
        CppSQLite3Query q = print->ExecQuery(L"SELECT name FROM pragma_table_info('" + e.strRptTName + L"')");
        for (; !q.eof(); q.nextRow()) columns.insert(q.getStringField(0, L"").GetString());
        q.finalize();
        ASSERT_FALSE(columns.empty());
        vel::report::Template t;
        std::string err;
        ASSERT_TRUE(vel::report::LoadTemplateFile(vel::Utf8ToWide(Path("Report/" + e.strRptName.ToUtf8() + ".grf")), t, &err))
            << err;
        std::set<std::wstring> fields;
        for (const auto& f : t.fields) {
            // A field may read a column of another name through dbField; when that is empty, its
            // own name is the column.
            EXPECT_TRUE(columns.count(f.dbField.empty() ? f.name : f.dbField)) << vel::WideToUtf8(f.name);
            fields.insert(f.name);
        }
        // Band items and grid columns refer to the template's fields by name and not to the
        // table's columns, so they are checked against the second set.
        for (const auto* b : t.Bands())
            for (const auto& it : b->items)
                if (!it.field.empty()) EXPECT_TRUE(fields.count(it.field)) << vel::WideToUtf8(it.field);
        if (t.grid)
            for (const auto& c : t.grid->columns) EXPECT_TRUE(fields.count(c.field)) << vel::WideToUtf8(c.field);
        CVelReport r;
        ASSERT_TRUE(r.LoadFromFile(CString(Path("Report/" + e.strRptName.ToUtf8() + ".grf").c_str())));
        // One empty record, so that forms laid out in the detail band show.
        r.Recordset()->Append();
        r.Recordset()->Post();
        // Page 0 is measured and drawn below, so there must be at least one page.
        ASSERT_GE(r.Prepare(), 1);
        // Drawn at 4 pixels per millimetre, so a page 210 mm wide becomes 840 pixels. The 4000
        // dots per metre say the same to Qt, which sizes fonts given in points by the image's
        // resolution.
        QImage img(int(r.PageWidthMm(0) * 4), int(r.PageHeightMm(0) * 4), QImage::Format_RGB32);
        img.setDotsPerMeterX(4000);
        img.setDotsPerMeterY(4000);
        img.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved.
            QPainter p(&img);
            r.RenderPage(p, 0, 4);
        }
        std::filesystem::create_directories(OutputFolder() + "/templates");
        img.save(QString::fromStdString(OutputFolder() + "/templates/" + e.strRptName.ToUtf8() + ".png"));
    }
    EXPECT_TRUE(std::filesystem::exists(Path("Report/Emport.grf")));
}

TEST_F(PrintDlgTest, LabelBarcodeDecodes)
{
    CStringArray rows;
    // The code has a correct EAN-13 check digit: 26 + 3 × 34 = 128, and 2 more make 130. Keep that
    // in mind when changing the number, as a wrong last digit may not encode or decode.
    rows.Add(L"INSERT INTO R_BARCODE(IndexNo,ProdName,ProdCode,SalePrice,SKUVal) VALUES('1','可乐','6901234567892',3.5,'红色')");
    ASSERT_TRUE(CPrintDBAdapter::GetInstance()->ExecSqlList(rows));
    Settings(L"货品条码打印", vel::report::kPdfPrinterName, L"50x30");
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"货品条码打印", 1);
    ASSERT_EQ(1u, Pdfs("货品条码打印").size());
    const std::string png = Path("label");
    // With -singlefile pdftoppm adds ".png" to the name it is given, so the name is passed without
    // it and the decoder below gets it with it.
    Shell("pdftoppm -r 300 -png -singlefile '" + Pdfs("货品条码打印")[0] + "' '" + png + "'");
    // zbarimg prints one line for each symbol it reads, so the exact text also rules out a second
    // barcode on the label.
    EXPECT_EQ("6901234567892\n", Shell("zbarimg --quiet --raw '" + png + ".png' 2>/dev/null"));
    const std::string text = PdfText(Pdfs("货品条码打印")[0]);
    EXPECT_NE(std::string::npos, text.find("可乐"));
    EXPECT_NE(std::string::npos, text.find("3.50"));
}

// A ticket printed with no printer set (as the card issue's is on a new
// program) shows its preview: with the suite's title band, its caption and a
// close button, which a click ends, also on a desktop without decorations.
TEST_F(PrintDlgTest, ThePreviewHasATitleBandAndACloseButtonThatAClickEnds)
{
    StageSaleBill();
    // The program's skin, as an installed program has it.
    std::filesystem::create_directory_symlink(std::string(std::getenv("VEL_BIN_DIR")) + "/mainframe", Path("mainframe"));
    // Drops an image manager that may have been made before the skin was linked in, so that the
    // pictures are looked up anew.
    CVelImageMgr::DestroyInstance();
    for (const char* report : {"销售小票58", "会员卡开卡"}) {
        SCOPED_TRACE(report);
        ScriptedAnswers answers;
        bool previewed = false;
        QColor band, below;
        answers.Dialog(SetupOk()).OpenBound(5000).Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CPrinterMainDlg*>(d);
            ASSERT_NE(nullptr, dlg);
            previewed = dlg->GetPreview() != nullptr;
            // On the test's screen whole, as on a shop's.
            dlg->MoveWindow(0, 0, 900, 700);
            ASSERT_TRUE(PumpUntilSettled(dlg->GetSafeHwnd()));
            const QImage shot = Grab(dlg->GetSafeHwnd());
            GrabToPng(dlg->GetSafeHwnd(), OutputFolder() + "/preview_frame_" + report + ".png");
            // Row 12 lies within the title band and row 27 below its picture. The colours are kept
            // outside the lambda, since they are compared after the dialog has gone.
            band = shot.pixelColor(shot.width() / 2, 12);
            below = shot.pixelColor(shot.width() / 2, 27);
            CVelSubClassWnd* frame = CVelSubClassWnd::FromHandle(dlg->GetSafeHwnd());
            ASSERT_NE(nullptr, frame) << "no title band with a close button";
            const CRect close = frame->GetCloseRect();
            ASSERT_FALSE(close.IsRectEmpty());
            EXPECT_LT(close.bottom, 30) << "the close button sits in the band";
            MouseAway();
            // This answer does not call EndDialog, so it is the click that has to end the preview
            // and let ShowPrintDlg return.
            Click(dlg->GetSafeHwnd(), close.CenterPoint());
        });
        CPrintHost::GetInstance()->ShowPrintDlg(0, CString(report), 1);
        EXPECT_TRUE(previewed);
        EXPECT_EQ(0u, answers.Pending());
        // The band is the caption picture's, not the page's plain ground.
        const QColor picture = QImage(QString::fromStdString(std::string(std::getenv("VEL_BIN_DIR")) +
                                                             "/mainframe/skin/call/call_list_head.png"))
                                   .pixelColor(5, 12);
        // The expected colour is read from the same row, 12, of the caption picture, so a picture
        // that changes from top to bottom still matches.
        EXPECT_EQ(picture, band);
        EXPECT_NE(band, below);
    }
}

TEST_F(PrintDlgTest, PreviewPictures)
{
    StageSaleBill();
    CStringArray rows;
    rows.Add(L"INSERT INTO R_BARCODE(IndexNo,ProdName,ProdCode,SalePrice,SKUVal) VALUES('1','可乐','6901234567892',3.5,'红色')");
    ASSERT_TRUE(CPrintDBAdapter::GetInstance()->ExecSqlList(rows));
    for (const char* report : {"销售单", "销售小票58", "货品条码打印"}) {
        ScriptedAnswers answers;
        int pages = 0;
        bool inked = false;
        answers.Dialog([&](CDialog* d) {
            // The same file name serves the three reports, so the set-up of the last one is what
            // remains.
            GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/printer_setup.png");
            d->SendMessage(WM_COMMAND, IDOK, 0);
        }).Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CPrinterMainDlg*>(d);
            ASSERT_NE(nullptr, dlg);
            dlg->MoveWindow(0, 0, 900, 700);
            ASSERT_TRUE(PumpUntilSettled(dlg->GetSafeHwnd()));
            pages = dlg->GetPreview()->PageCount();
            QImage shot = Grab(dlg->GetSafeHwnd());
            GrabToPng(dlg->GetSafeHwnd(), OutputFolder() + "/preview_" + report + ".png");
            // Looks for one dark pixel, with a grey value below 60, on every second row and
            // column. Starting at row 60 keeps the title band at the top from passing for a
            // printed page.
            for (int y = 60; y < shot.height() && !inked; y += 2)
                for (int x = 0; x < shot.width() && !inked; x += 2) inked = qGray(shot.pixel(x, y)) < 60;
            d->EndDialog(IDCANCEL);
        });
        CPrintHost::GetInstance()->ShowPrintDlg(1, CString(report), 1);
        EXPECT_GE(pages, 1) << report;
        EXPECT_TRUE(inked) << report;
    }
}

} // namespace
} // namespace vel::testing
