/*
 * Builds report templates in code, saves them as .grf files, loads them into a CVelReport, fills
 * in records and checks what comes out. Each kind of output is read back from outside the report:
 * PDFs through pdftotext and pdffonts, label images through zbarimg, ticket bytes through a pseudo
 * terminal, exports through the spreadsheet reader. The fixture gives each test its own temporary
 * program folder and clears the shared folder and serial port settings afterwards. A test loads
 * first, then sets texts and posts records, and then prepares, prints or exports. The format and
 * parser tests need no fixture.
 */
#include "CodePage.h"
#include "PtyPeer.h"
#include "ReportTemplate.h"
#include "SerialPort.h"
#include "SpreadsheetFile.h"
#include "UiTest.h"
#include "VelReport.h"
#include "VelTest.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>

using namespace vel::report;

namespace {

// Returns what the command wrote to standard output. The exit status is dropped and a failed popen
// gives an empty string, so a tool that isn't installed shows up as a failed text match in the
// caller. Callers put paths in single quotes, so a path must not contain one.
std::string Shell(const std::string& cmd)
{
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    // Appending by byte count keeps zero bytes and form feeds; the PDF test counts the form feeds.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

// The third argument goes to text for a Text item and to field for every other kind. Callers then
// set text on such items themselves, as a label in front of the value or as the page number
// pattern.
Item TextItem(ItemKind kind, const wchar_t* name, const wchar_t* textOrField, double x, double y, double w, double h)
{
    Item it;
    it.kind = kind;
    it.name = name;
    if (kind == ItemKind::Text) it.text = textOrField;
    else it.field = textOrField;
    it.x = x;
    it.y = y;
    it.w = w;
    it.h = h;
    return it;
}

// A small bill: header with a shop name box and the bill code, a grid of
// lines, a total.
Template Bill()
{
    Template t;
    t.title = L"测试单";
    t.fields = {{L"BillCode", FieldText, L""}, {L"SaleContent", FieldText, L""}, {L"SaleCount", FieldFloat, L""},
                {L"SaleAmount", FieldCurrency, L""}};
    t.reportHeader.height = 20;
    t.reportHeader.items.push_back(TextItem(ItemKind::Text, L"SBCompName", L"", 0, 0, 190, 8));
    Item code = TextItem(ItemKind::Field, L"", L"BillCode", 0, 10, 100, 6);
    // On a Field item text is a label printed before the value, so bill XS-001 comes out as
    // 单号：XS-001.
    code.text = L"单号：";
    t.reportHeader.items.push_back(code);
    // The columns take 80 + 30 + 40 = 150 of the 190 that the header box spans. The export test
    // relies on their order: the name is column 1 and the amount column 3.
    Grid g;
    g.columns = {{L"货品名称", L"货品名称", L"SaleContent", 80, AlignLeft, L""},
                 {L"数量", L"数量", L"SaleCount", 30, AlignRight, L"0.##"},
                 {L"金额", L"金额", L"SaleAmount", 40, AlignRight, L"0.00"}};
    t.grid = g;
    t.reportFooter.height = 10;
    // In the report footer a Sum runs over all records: amounts 7.5 and 4.5 print as 合计：12.00.
    Item sum = TextItem(ItemKind::Sum, L"", L"SaleAmount", 100, 2, 80, 6);
    sum.text = L"合计：";
    sum.format = L"0.00";
    t.reportFooter.items.push_back(sum);
    Item page = TextItem(ItemKind::PageNumber, L"", L"", 0, 0, 190, 6);
    // The placeholders are filled in per page, giving 第1页/共1页 on a single page report.
    page.text = L"第{page}页/共{pages}页";
    t.pageFooter.height = 6;
    t.pageFooter.items.push_back(page);
    return t;
}

// The values go into the record opened by Append, and Post completes it. The count is passed as
// text although its field is a FieldFloat; the export test checks that it still arrives as a
// number.
void AddLine(CVelReport& r, const wchar_t* code, const wchar_t* name, const wchar_t* count, double amount)
{
    r.Recordset()->Append();
    r.FieldByName(L"BillCode")->SetText(code);
    r.FieldByName(L"SaleContent")->SetText(name);
    r.FieldByName(L"SaleCount")->SetText(count);
    r.FieldByName(L"SaleAmount")->SetNumber(amount);
    r.Recordset()->Post();
}

class ReportEngine : public vel::testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_folder = vel::testing::MakeTempFolder("report");
        // The PDF printer writes to a Print folder below the program folder, so this keeps its
        // files inside the temporary folder where OnlyPdf looks.
        vel::SetProgramFolder(CString(m_folder.c_str()));
    }
    void TearDown() override
    {
        // Undone before the folder is removed, so the program folder never names a deleted
        // directory. The port table is shared as well: a COM5 left mapped would carry over into
        // the next test.
        vel::ResetProgramFolder();
        vel::ClearSerialPortDevices();
        vel::testing::RemoveTree(m_folder);
        UiTest::TearDown();
    }
    // A failed write is recorded but doesn't stop the test; the path is returned either way, and
    // the caller's ASSERT on LoadFromFile ends it.
    CString Save(const Template& t, const char* name)
    {
        const std::string path = m_folder + "/" + name + ".grf";
        EXPECT_TRUE(SaveTemplateFile(vel::Utf8ToWide(path), t));
        return CString(path.c_str());
    }
    // The one PDF the PDF printer wrote.
    std::string OnlyPdf()
    {
        // Call this after exactly one print to PDF. With none it records a failure and returns an
        // empty string; with several it records a failure and returns the first name.
        QDir d(QString::fromStdString(m_folder + "/Print"));
        const QStringList files = d.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        EXPECT_EQ(1, files.size());
        return files.isEmpty() ? std::string() : (m_folder + "/Print/" + files.first().toStdString());
    }
    std::string m_folder;
};

// The cases pin down rounding (-3.456 with 0.0 gives -3.5), optional digits dropped by #,
// thousands separators, literal text around the digits, and no minus sign on a value that rounds
// to zero. An empty format prints just the digits needed.
TEST(ReportFormat, NumberFormats)
{
    const struct {
        double v;
        const wchar_t* fmt;
        const wchar_t* want;
    } cases[] = {
        {12.5, L"0.00", L"12.50"},     {12.5, L"0.##", L"12.5"},         {12.0, L"0.##", L"12"},
        {1234567.891, L"#,##0.00", L"1,234,567.89"}, {-3.456, L"0.0", L"-3.5"}, {-0.0001, L"0.00", L"0.00"},
        {7, L"", L"7"},                 {2.25, L"", L"2.25"},             {5, L"¥0.00元", L"¥5.00元"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.want), FormatNumber(c.v, c.fmt)) << c.v;
}

TEST(ReportFormat, WrittenTemplateReadsBackTheSame)
{
    Template t = Bill();
    // Bill leaves these settings alone, so they are set here to bring them into the round trip.
    t.growHeight = true;
    t.orientation = 2;
    Item bar = TextItem(ItemKind::Barcode, L"", L"ProdCode", 1, 2, 3, 4);
    bar.symbology = L"ean13";
    t.detail.items.push_back(bar);
    Item drawer;
    drawer.kind = ItemKind::Drawer;
    t.detail.items.push_back(drawer);
    t.reportFooter.items[0].showWhen = L"SaleAmount";
    const std::string once = WriteTemplate(t);
    Template back;
    std::string err;
    ASSERT_TRUE(ParseTemplate(once, back, &err)) << err;
    // Equal text alone would also result if the writer left a setting out both times, so the next
    // checks look at the members that were read back.
    EXPECT_EQ(once, WriteTemplate(back));
    EXPECT_EQ(2, back.orientation);
    EXPECT_EQ(L"ean13", back.detail.items[0].symbology);
    EXPECT_EQ(L"SaleAmount", back.reportFooter.items[0].showWhen);
    // Three kinds of refusal: another format name, text that isn't JSON, and an item kind the
    // parser doesn't know.
    EXPECT_FALSE(ParseTemplate("{\"format\":\"other\"}", back, &err));
    EXPECT_FALSE(ParseTemplate("not json", back, &err));
    EXPECT_FALSE(ParseTemplate("{\"format\":\"brenmora-report\",\"bands\":{\"detail\":{\"items\":[{\"kind\":\"x\"}]}}}",
                               back, &err));
}

TEST(ReportTemplateRead, DamagedSizesStayWithinPaperRange)
{
    // A damaged file once gave a paper wider than any int could count columns for.
    Template t;
    std::string err;
    ASSERT_TRUE(ParseTemplate("{\"format\":\"brenmora-report\",\"page\":{\"width\":3.6e106,\"height\":1e308}}", t, &err))
        << err;
    // A size too large is brought down to the limit and the read succeeds, while the negative
    // height below makes the whole read fail.
    EXPECT_LE(t.width, 100000);
    EXPECT_LE(t.height, 100000);
    EXPECT_GT(t.TicketColumns(), 48);
    EXPECT_LT(t.TicketColumns(), 100000);
    EXPECT_FALSE(ParseTemplate("{\"format\":\"brenmora-report\",\"page\":{\"width\":80,\"height\":-1e300}}", t, &err));
}

TEST_F(ReportEngine, PdfPrinterWritesTheFilledReportWithItsCopies)
{
    CVelReport r;
    ASSERT_TRUE(r.LoadFromFile(Save(Bill(), "测试单")));
    EXPECT_EQ(CString(L"测试单"), r.GetReportName());
    // ControlByName finds an item by its name, so the box saved with empty text gets the shop name
    // here. An unknown name gives a null pointer.
    r.ControlByName(L"SBCompName")->SetText(L"好运来小店");
    EXPECT_EQ(nullptr, r.ControlByName(L"NoSuchBox"));
    AddLine(r, L"XS-001", L"苹果汁", L"2", 7.5);
    AddLine(r, L"XS-001", L"矿泉水", L"3", 4.5);
    r.Printer()->SetPrinterName(kPdfPrinterName);
    r.Printer()->SetCopies(2);
    ASSERT_TRUE(r.Print(FALSE)) << r.GetLastError();
    const std::string pdf = OnlyPdf();
    const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
    for (const char* want : {"好运来小店", "单号：XS-001", "苹果汁", "矿泉水", "7.50", "4.50", "合计：12.00", "第1页/共1页"})
        EXPECT_NE(std::string::npos, text.find(want)) << want << "\n" << text;
    // pdffonts prints yes or no for embedded, subset and Unicode map, so this asks for at least
    // one yes in the font list.
    EXPECT_NE(std::string::npos, Shell("pdffonts '" + pdf + "'").find(" yes "));
    // Two copies, one page each: pages are separated by form feeds.
    EXPECT_EQ(2, std::count(text.begin(), text.end(), '\f'));
}

TEST_F(ReportEngine, ManyRecordsRunOverPagesWithPageSums)
{
    Template t = Bill();
    // The same kind of item as the total, but in the page footer it adds up just the records on
    // its own page.
    Item pageSum = TextItem(ItemKind::Sum, L"", L"SaleAmount", 60, 0, 60, 6);
    pageSum.text = L"本页：";
    t.pageFooter.items.push_back(pageSum);
    CVelReport r;
    ASSERT_TRUE(r.LoadFromFile(Save(t, "长单")));
    for (int i = 0; i < 60; ++i) AddLine(r, L"X", L"货", L"1", 1);
    // Prepare returns the page count, which the printed 共2页 must match.
    ASSERT_EQ(2, r.Prepare());
    r.Printer()->SetPrinterName(kPdfPrinterName);
    ASSERT_TRUE(r.Print(FALSE));
    const std::string text = Shell("pdftotext -layout '" + OnlyPdf() + "' -");
    EXPECT_NE(std::string::npos, text.find("第2页/共2页"));
    EXPECT_NE(std::string::npos, text.find("合计：60.00"));
    // The page sums add up to the total.
    const size_t first = text.find("本页："), second = text.find("本页：", first + 1);
    // This also covers a missing first label: npos + 1 wraps to 0, the search runs from the start
    // again and second is npos too.
    ASSERT_NE(std::string::npos, second);
    // size() counts the UTF-8 bytes of the label, which is what find's position needs. stod then
    // skips blanks and stops at the first character that isn't part of the number.
    const double a = std::stod(text.substr(first + std::string("本页：").size()));
    const double b = std::stod(text.substr(second + std::string("本页：").size()));
    EXPECT_DOUBLE_EQ(60, a + b);
}

TEST_F(ReportEngine, UnknownPrinterFailsAndSaysWhy)
{
    CVelReport r;
    ASSERT_TRUE(r.LoadFromFile(Save(Bill(), "单")));
    r.Printer()->SetPrinterName(L"没有这台打印机");
    EXPECT_FALSE(r.Print(FALSE));
    EXPECT_FALSE(r.GetLastError().IsEmpty());
    r.Printer()->SetPrinterName(L"COM9");
    // The folder none is never created, so the port name is known but its device can't be opened.
    vel::SetSerialPortDevice(L"COM9", CString((m_folder + "/none/tty").c_str()));
    EXPECT_FALSE(r.Print(FALSE));
    EXPECT_FALSE(CVelReport().LoadFromFile(CString((m_folder + "/missing.grf").c_str())));
}

TEST_F(ReportEngine, LabelBarcodeDecodesToItsCode)
{
    Template t;
    t.width = 50;
    t.height = 30;
    // Margins of 2 leave 46 by 26 on the 50 by 30 label. The detail band is 26 high, so one record
    // fills one page.
    t.marginLeft = t.marginTop = t.marginRight = t.marginBottom = 2;
    t.fields = {{L"ProdCode", FieldText, L""}, {L"ProdName", FieldText, L""}};
    t.detail.height = 26;
    t.detail.items.push_back(TextItem(ItemKind::Field, L"", L"ProdName", 0, 0, 46, 5));
    Item bar = TextItem(ItemKind::Barcode, L"", L"ProdCode", 0, 6, 46, 18);
    t.detail.items.push_back(bar);
    // The same code serves both symbologies because 6901234567892 carries a valid EAN-13 check
    // digit: 26 + 3 * 34 = 128, and 2 more makes 130.
    for (const wchar_t* sym : {L"code128", L"ean13"}) {
        t.detail.items[1].symbology = sym;
        CVelReport r;
        ASSERT_TRUE(r.LoadFromFile(Save(t, "标签")));
        r.Recordset()->Append();
        r.FieldByName(L"ProdCode")->SetText(L"6901234567892");
        r.FieldByName(L"ProdName")->SetText(L"可乐");
        r.Recordset()->Post();
        ASSERT_EQ(1, r.Prepare());
        // Pixels per millimetre: 12 * 25.4 = 304.8 dpi. A label 50 mm wide becomes 600 pixels, and
        // the dots per metre are 12000.
        const double k = 12; // about 300 dpi
        QImage img(int(r.PageWidthMm(0) * k), int(r.PageHeightMm(0) * k), QImage::Format_RGB32);
        img.setDotsPerMeterX(int(k * 1000));
        img.setDotsPerMeterY(int(k * 1000));
        // A new QImage holds undefined pixels, and the barcode needs a white background to be
        // readable.
        img.fill(Qt::white);
        {
            // The block ends the painter before the image is saved.
            QPainter p(&img);
            r.RenderPage(p, 0, k);
        }
        const std::string png = m_folder + "/label.png";
        ASSERT_TRUE(img.save(QString::fromStdString(png)));
        // With --raw zbarimg leaves out the symbology name, so both rounds expect the bare code
        // and a newline.
        const std::string decoded = Shell("zbarimg --quiet --raw '" + png + "' 2>/dev/null");
        EXPECT_EQ("6901234567892\n", decoded) << vel::WideToUtf8(sym);
    }
}

TEST_F(ReportEngine, TicketPrinterGetsGbkLinesThenACut)
{
    Template t;
    t.width = 58;
    t.height = 100;
    t.growHeight = true;
    t.marginLeft = t.marginRight = 2;
    t.fields = {{L"SaleContent", FieldText, L""}, {L"SaleAmount", FieldCurrency, L""}};
    t.reportHeader.height = 6;
    Item shop = TextItem(ItemKind::Text, L"SBCompName", L"", 0, 0, 54, 5);
    shop.align = AlignCenter;
    t.reportHeader.items.push_back(shop);
    t.detail.height = 5;
    t.detail.items.push_back(TextItem(ItemKind::Field, L"", L"SaleContent", 0, 0, 30, 5));
    Item amount = TextItem(ItemKind::Field, L"", L"SaleAmount", 30, 0, 24, 5);
    amount.align = AlignRight;
    amount.format = L"0.00";
    t.detail.items.push_back(amount);
    vel::testing::PtyPeer printer;
    // Here the printer name goes through the port table to the pseudo terminal. The other ticket
    // tests use the device path itself as the printer name.
    vel::SetSerialPortDevice(L"COM5", CString(printer.SlavePath().c_str()));
    CVelReport r;
    ASSERT_TRUE(r.LoadFromFile(Save(t, "小票")));
    r.ControlByName(L"SBCompName")->SetText(L"小店");
    r.Recordset()->Append();
    r.FieldByName(L"SaleContent")->SetText(L"牛奶");
    r.FieldByName(L"SaleAmount")->SetNumber(3.5);
    r.Recordset()->Post();
    r.Printer()->SetPrinterName(L"COM5");
    ASSERT_TRUE(r.Print(FALSE)) << r.GetLastError();
    // A paper width of 58 less the margins gives 32 columns, and a Chinese character takes two.
    // The shop name is 4 wide, so (32 - 4) / 2 = 14 blanks centre it; the item line is 4 + 24 + 4
    // = 32. ESC @ resets the printer and GS V cuts the paper. The closing zero byte is added as a
    // string of its own because a literal would end at it.
    const std::string want = std::string("\x1b@") + "              " + vel::ToGbk(L"小店") + "\n" + vel::ToGbk(L"牛奶") +
                             std::string(24, ' ') + "3.50\n\n\n\n\x1dV\x42" + std::string(1, '\0');
    ASSERT_TRUE(printer.WaitReceived(want.size(), vel::testing::kEventBoundMs));
    EXPECT_EQ(want, printer.Received());
}

TEST_F(ReportEngine, TicketTextAloneOnItsLineWraps)
{
    Template t;
    t.width = 58;
    t.growHeight = true;
    t.marginLeft = t.marginRight = 2;
    t.fields = {{L"SaleContent", FieldText, L""}};
    t.detail.height = 5;
    t.detail.items.push_back(TextItem(ItemKind::Field, L"", L"SaleContent", 0, 0, 54, 5));
    vel::testing::PtyPeer printer;
    CVelReport r;
    ASSERT_TRUE(r.LoadFromFile(Save(t, "长名")));
    r.Recordset()->Append();
    // 17 characters need 34 columns and 32 fit, so 16 stay on the first line and the last one
    // moves to the second.
    r.FieldByName(L"SaleContent")->SetText(L"特级有机高山云雾绿茶礼盒装五百克装");
    r.Recordset()->Post();
    r.Printer()->SetPrinterName(CString(printer.SlavePath().c_str()));
    ASSERT_TRUE(r.Print(FALSE)) << r.GetLastError();
    const std::string want = std::string("\x1b@") + vel::ToGbk(L"特级有机高山云雾绿茶礼盒装五百克") + "\n" +
                             vel::ToGbk(L"装") + "\n\n\n\n\x1dV\x42" + std::string(1, '\0');
    ASSERT_TRUE(printer.WaitReceived(want.size(), vel::testing::kEventBoundMs));
    EXPECT_EQ(want, printer.Received());
}

// A line of the footer that prints only while a field holds something: the
// cash handed over and the change, left out when nothing was handed over.
TEST_F(ReportEngine, TicketLineWithShowWhenIsLeftOutWhileItsFieldIsEmptyOrZero)
{
    Template t;
    t.width = 58;
    t.growHeight = true;
    t.marginLeft = t.marginRight = 2;
    t.fields = {{L"Ways", FieldText, L""}, {L"Cash", FieldCurrency, L""}, {L"Change", FieldCurrency, L""}};
    t.reportFooter.height = 10;
    Item cash = TextItem(ItemKind::Field, L"", L"Cash", 0, 0, 27, 4.5);
    cash.text = L"实收：";
    cash.format = L"0.00";
    cash.showWhen = L"Cash";
    Item change = TextItem(ItemKind::Field, L"", L"Change", 27, 0, 27, 4.5);
    change.text = L"找零：";
    change.format = L"0.00";
    // The change depends on Cash, not on itself, so exact payment still prints 找零：0.00.
    change.showWhen = L"Cash";
    // This item sits on the second line. When the cash line is left out, no blank line remains and
    // this one comes first.
    Item ways = TextItem(ItemKind::Field, L"", L"Ways", 0, 4.5, 54, 4.5);
    ways.text = L"结算方式：";
    ways.showWhen = L"Ways";
    t.reportFooter.items = {cash, change, ways};
    // The change starts at 27 of 54, which is column 16 of 32. 实收：120.00 takes 12 columns and gets
    // 4 blanks, 实收：23.00 takes 11 and gets 5. The last two cases tell a Cash of zero from one that
    // was never set.
    const struct {
        const wchar_t* ways;
        double cash, change;
        bool cashSet;
        const wchar_t* want; // the printed lines, joined by newlines
    } cases[] = {
        {L"现金", 120, 20, true, L"实收：120.00    找零：20.00\n结算方式：现金"},
        {L"现金", 23, 0, true, L"实收：23.00     找零：0.00\n结算方式：现金"},
        {L"银行卡", 0, 0, true, L"结算方式：银行卡"},
        {L"会员卡(8801)", 0, 0, false, L"结算方式：会员卡(8801)"},
    };
    for (const auto& c : cases) {
        // A fresh terminal and report for each case keep bytes and records of one case out of the
        // next.
        vel::testing::PtyPeer printer;
        CVelReport r;
        ASSERT_TRUE(r.LoadFromFile(Save(t, "实收")));
        r.Recordset()->Append();
        r.FieldByName(L"Ways")->SetText(c.ways);
        if (c.cashSet) {
            r.FieldByName(L"Cash")->SetNumber(c.cash);
            r.FieldByName(L"Change")->SetNumber(c.change);
        }
        r.Recordset()->Post();
        r.Printer()->SetPrinterName(CString(printer.SlavePath().c_str()));
        ASSERT_TRUE(r.Print(FALSE)) << r.GetLastError();
        const std::string want = std::string("\x1b@") + vel::ToGbk(c.want) + "\n\n\n\n\x1dV\x42" + std::string(1, '\0');
        ASSERT_TRUE(printer.WaitReceived(want.size(), 5000))
            << vel::WideToUtf8(c.ways) << ": " << vel::WideToUtf8(vel::FromGbk(printer.Received()).GetString());
        EXPECT_EQ(want, printer.Received()) << vel::WideToUtf8(c.ways);
    }
}

// Prints without any record. The expected bytes hold no reset, line feeds or cut, so opening the
// drawer doesn't use paper.
TEST_F(ReportEngine, DrawerTemplateSendsOnlyThePulse)
{
    Template t;
    t.width = 58;
    t.growHeight = true;
    t.fields = {{L"BillCode", FieldText, L""}};
    Item drawer;
    drawer.kind = ItemKind::Drawer;
    t.reportHeader.items.push_back(drawer);
    vel::testing::PtyPeer printer;
    CVelReport r;
    ASSERT_TRUE(r.LoadFromFile(Save(t, "钱箱")));
    r.Printer()->SetPrinterName(CString(printer.SlavePath().c_str()));
    ASSERT_TRUE(r.Print(FALSE)) << r.GetLastError();
    ASSERT_TRUE(printer.WaitReceived(5, vel::testing::kEventBoundMs));
    // The length is given because the third byte of the ESC p command is zero and would otherwise
    // end the string.
    EXPECT_EQ(std::string("\x1b\x70\x00\x19\xfa", 5), printer.Received());
}

TEST_F(ReportEngine, ExportWritesGridColumnsAndNumbers)
{
    CVelReport r;
    ASSERT_TRUE(r.LoadFromFile(Save(Bill(), "导出")));
    AddLine(r, L"X", L"苹果", L"2", 7.5);
    const std::string xls = m_folder + "/out.xls";
    ASSERT_TRUE(r.ExportDirect(1, CString(xls.c_str()), FALSE, TRUE));
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(xls, book));
    const vel::office::Sheet& s = book.sheets.at(0);
    // Rows and columns count from 1: row 1 holds the headings and row 2 the first record.
    EXPECT_EQ(L"货品名称", s.At(1, 1)->text);
    EXPECT_EQ(L"金额", s.At(1, 3)->text);
    EXPECT_EQ(L"苹果", s.At(2, 1)->text);
    // The count was set as text, yet the cell must be a number.
    ASSERT_EQ(vel::office::Cell::Number, s.At(2, 2)->kind);
    EXPECT_DOUBLE_EQ(2, s.At(2, 2)->number);
    EXPECT_DOUBLE_EQ(7.5, s.At(2, 3)->number);
}

// Each Prepare calls OnInitialize and then OnFetchRecord, where the sink adds one record. Two runs
// still leave one record, so the recordset is emptied before each refill. The print end is fired
// by hand here, as Prepare alone doesn't report it.
TEST_F(ReportEngine, SinkFillsEveryRunAfreshAndHearsThePrintEnd)
{
    struct Sink : CVelReportEventSink {
        CVelReport* r = nullptr;
        std::vector<int> events;
        void OnInitialize() override
        {
            events.push_back(1);
            r->ControlByName(L"SBCompName")->SetText(L"店");
        }
        void OnFetchRecord() override
        {
            events.push_back(2);
            AddLine(*r, L"B", L"货", L"1", 2);
        }
        void OnPrintEnd() override { events.push_back(41); }
    };
    CVelReport r;
    ASSERT_TRUE(r.LoadFromFile(Save(Bill(), "事件")));
    auto sink = std::make_unique<Sink>();
    // Must be set before the first Prepare, since the handlers use the pointer unchecked.
    sink->r = &r;
    r.AttachSink(sink.get());
    r.Prepare();
    r.Prepare();
    EXPECT_EQ(1, r.Recordset()->GetRecordCount());
    r.FirePrintEnd();
    EXPECT_EQ((std::vector<int>{1, 2, 1, 2, 41}), sink->events);
    sink.reset(); // a destroyed sink detaches itself
    r.Prepare();
    // With no sink to refill it, the record from the last run is kept instead of being cleared.
    EXPECT_EQ(1, r.Recordset()->GetRecordCount());
}

} // namespace
