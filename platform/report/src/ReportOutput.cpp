// Putting a report out: PDF, the machine's print queues, ESC/POS ticket
// printers, spreadsheets.
#include "ReportLayout.h"

#include "CodePage.h"
#include "FileSystem.h"
#include "OleDateTime.h"
#include "ProgramFolder.h"
#include "SerialPort.h"
#include "SpreadsheetFile.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cerrno>
#include <cwchar>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vel::report;

namespace vel::report {

// Shown in the printer list and also compared by Print to choose PDF output, so both must use this
// one constant.
const wchar_t* const kPdfPrinterName = L"PDF 文件";

// Accepts any path under /dev/ and COM with digits in either case: "com12" passes, "COM" alone and
// "COM1A" do not. Print sends such names to PrintToTicket and skips the print queues.
bool IsTicketPrinterName(const CString& name)
{
    const std::wstring s = name.GetString();
    if (s.rfind(L"/dev/", 0) == 0) return true;
    if (s.size() < 4 || std::towupper(s[0]) != L'C' || std::towupper(s[1]) != L'O' || std::towupper(s[2]) != L'M')
        return false;
    for (size_t i = 3; i < s.size(); ++i)
        if (!std::iswdigit(s[i])) return false;
    return true;
}

// The PDF entry comes first and is present even on a machine without printers, which the set-up
// dialog relies on as its fallback.
std::vector<CString> AvailablePrinters()
{
    std::vector<CString> out{CString(kPdfPrinterName)};
    for (const QString& q : QPrinterInfo::availablePrinterNames()) out.push_back(CString(q.toStdWString().c_str()));
    for (int n = 1; n <= 9; ++n) {
        CString com;
        com.Format(L"COM%d", n);
        struct stat st {};
        // Offers only those ports whose device node exists.
        if (::stat(vel::SerialDevicePath(com).ToUtf8().c_str(), &st) == 0) out.push_back(com);
    }
    QDir lp(QStringLiteral("/dev/usb"));
    // Device nodes are neither plain files nor folders, so QDir lists them only with the System
    // filter.
    for (const QString& f : lp.entryList({QStringLiteral("lp*")}, QDir::System))
        out.push_back(CString((L"/dev/usb/" + f.toStdWString()).c_str()));
    return out;
}

std::vector<CString> AvailablePapers()
{
    return {L"A4", L"A5", L"B5", L"A3", L"Letter", L"58mm", L"80mm"};
}

} // namespace vel::report

namespace {

// A standard paper of that name; false for the template's own sizes.
bool StandardPaper(const CString& name, QPageSize& out)
{
    static const struct {
        const wchar_t* name;
        QPageSize::PageSizeId id;
    } kPapers[] = {{L"A3", QPageSize::A3}, {L"A4", QPageSize::A4}, {L"A5", QPageSize::A5},
                   {L"B5", QPageSize::B5}, {L"Letter", QPageSize::Letter}};
    for (const auto& p : kPapers)
        if (name.CompareNoCase(p.name) == 0) {
            out = QPageSize(p.id);
            return true;
        }
    return false;
}

// The size is given upright and the turn as an orientation: 297 by 210 becomes 210 by 297 in
// landscape. ExactMatch keeps Qt from replacing the size with a similar standard one. Margins are
// 0 because the report's layout already contains its own.
QPageLayout PageLayoutFor(double w, double h)
{
    const bool landscape = w > h;
    QPageSize size(QSizeF(landscape ? h : w, landscape ? w : h), QPageSize::Millimeter, QString(),
                   QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

// Uses an existing layout as it is and prepares the report only when there is none.
BOOL CVelReport::ExportPdf(LPCTSTR path)
{
    if (!path || !*path) return FALSE;
    if (!m_layout) Prepare();
    return PrintToPdf(path, 1);
}

BOOL CVelReport::PrintToPdf(const CString& path, int copies)
{
    if (PageCount() == 0) Prepare();
    QPdfWriter pdf(QString::fromStdString(vel::NativePath(path)));
    pdf.setResolution(300);
    pdf.setCreator(QStringLiteral("Brenmora"));
    pdf.setTitle(QString::fromStdWString(m_name.GetString()));
    // The first page's size has to be set before the painter begins, since beginning opens that
    // page.
    pdf.setPageLayout(PageLayoutFor(PageWidthMm(0), PageHeightMm(0)));
    QPainter p;
    if (!p.begin(&pdf)) {
        m_error.Format(L"无法写入文件 %s", path.GetString());
        return FALSE;
    }
    const double k = pdf.resolution() / 25.4;
    bool firstPage = true;
    // Copies are written out as repeated pages, one whole set after another: two copies of three
    // pages make six.
    for (int c = 0; c < copies; ++c)
        for (int i = 0; i < PageCount(); ++i) {
            if (!firstPage) {
                // A new layout applies from the next page on, so it is set before newPage. Each
                // page may differ in size.
                pdf.setPageLayout(PageLayoutFor(PageWidthMm(i), PageHeightMm(i)));
                pdf.newPage();
            }
            firstPage = false;
            RenderPage(p, i, k);
        }
    p.end();
    return TRUE;
}

// Expects the report to be prepared, as Print does before calling it. The name is looked up first
// so that a removed printer gets its own message.
BOOL CVelReport::PrintToQueue()
{
    const QString name = QString::fromStdWString(m_printer.GetPrinterName().GetString());
    if (QPrinterInfo::printerInfo(name).isNull()) {
        m_error.Format(L"打印机 %s 不存在", m_printer.GetPrinterName().GetString());
        return FALSE;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(name);
    // Puts the origin at the paper's corner; otherwise the printer's margins would be added to
    // those of the report.
    printer.setFullPage(true);
    printer.setCopyCount(m_printer.GetCopies());
    QPageSize paper;
    if (StandardPaper(m_printer.GetPaperName(), paper)) {
        printer.setPageSize(paper);
        printer.setPageOrientation(PageWidthMm(0) > PageHeightMm(0) ? QPageLayout::Landscape : QPageLayout::Portrait);
    } else {
        // A paper that is not in the standard table, such as 58mm, takes its size from the first
        // page.
        printer.setPageLayout(PageLayoutFor(PageWidthMm(0), PageHeightMm(0)));
    }
    QPainter p;
    if (!printer.isValid() || !p.begin(&printer)) {
        m_error.Format(L"打印机 %s 无法打印", m_printer.GetPrinterName().GetString());
        return FALSE;
    }
    const double k = printer.resolution() / 25.4;
    for (int i = 0; i < PageCount(); ++i) {
        if (i > 0) printer.newPage();
        RenderPage(p, i, k);
    }
    p.end();
    return TRUE;
}

// Builds the whole byte stream first and opens the device afterwards. Needs m_layout, so the
// report must be prepared. The device is either a serial line, written through CSerialPort, or a
// printer node, written directly.
BOOL CVelReport::PrintToTicket()
{
    const CString name = m_printer.GetPrinterName();
    std::string bytes;
    bool drawer = false;
    for (const Band* b : m_t.Bands())
        for (const Item& it : b->items)
            if (it.kind == ItemKind::Drawer && !drawer) {
                // Only the first drawer item counts, and its pulse goes out once ahead of the
                // text, not once per copy.
                drawer = true;
                bytes += std::string{'\x1b', 'p', static_cast<char>(it.pin & 0xff), static_cast<char>(it.onTime & 0xff),
                                     static_cast<char>(it.offTime & 0xff)};
            }
    const std::vector<std::wstring> lines = TicketLines(*this, *m_layout, m_t.TicketColumns());
    if (!lines.empty()) {
        std::string text = "\x1b@";
        for (const std::wstring& l : lines) text += vel::ToGbk(CString(l.c_str())) + "\n";
        // Feeds the paper past the cutter and cuts. The command ends in a zero byte, which is
        // appended on its own because a string literal added here would stop at it.
        text += "\n\n\n\x1dV\x42";
        text += '\0';
        for (int c = 0; c < m_printer.GetCopies(); ++c) bytes += text;
    }
    // A ticket with neither text nor drawer counts as printed, without touching the device.
    if (bytes.empty()) return TRUE;

    const CString device = vel::SerialDevicePath(name);
    const std::string native = vel::NativePath(device);
    // O_NONBLOCK keeps the open from waiting for a carrier on a serial line, and O_NOCTTY keeps
    // that line from becoming the program's controlling terminal.
    const int probe = ::open(native.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        m_error.Format(L"打印机 %s 无法打开", name.GetString());
        return FALSE;
    }
    const bool tty = ::isatty(probe);
    // A terminal device needs its speed and framing set, so the probe is closed and the port
    // opened again at 9600 8N1.
    if (tty) {
        ::close(probe);
        vel::CSerialPort port;
        if (!port.Open(name, 9600, NOPARITY, 8, ONESTOPBIT)) {
            m_error.Format(L"打印机 %s 无法打开", name.GetString());
            return FALSE;
        }
        if (port.Write(bytes.data(), static_cast<DWORD>(bytes.size())) != bytes.size()) {
            m_error.Format(L"打印机 %s 写入失败", name.GetString());
            return FALSE;
        }
        return TRUE;
    }
    // A printer device file takes the bytes as they are.
    const int flags = ::fcntl(probe, F_GETFL);
    ::fcntl(probe, F_SETFL, flags & ~O_NONBLOCK);
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop goes on from done. An interrupted
        // call is repeated; any other failure ends the loop and is reported below.
        const ssize_t n = ::write(probe, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(probe);
    if (done != bytes.size()) {
        m_error.Format(L"打印机 %s 写入失败", name.GetString());
        return FALSE;
    }
    return TRUE;
}

// Clears the last error and output, settles the printer, then picks PDF, ticket or queue by the
// printer's name.
BOOL CVelReport::Print(BOOL bShowPrintDialog)
{
    m_error.Empty();
    m_lastOutput.Empty();
    if (bShowPrintDialog && !m_printer.SetupConfirm(nullptr)) return FALSE;
    const CString name = m_printer.GetPrinterName();
    if (name.IsEmpty()) {
        m_error = L"没有选择打印机";
        return FALSE;
    }
    // Comes after the set-up dialog because the layout depends on the orientation chosen there.
    Prepare();
    if (name == vel::report::kPdfPrinterName) {
        const CString folder = vel::GetProgramFolder() + L"/Print";
        ::mkdir(vel::NativePath(folder).c_str(), 0755);
        const std::time_t now = std::time(nullptr);
        std::tm tm {};
        localtime_r(&now, &tm);
        wchar_t stamp[32];
        std::wcsftime(stamp, 32, L"%Y%m%d%H%M%S", &tm);
        CString path;
        path.Format(L"%s/%s_%s.pdf", folder.GetString(), m_name.GetString(), stamp);
        // Two prints in one second keep both files.
        for (int n = 2; PathFileExists(path); ++n)
            path.Format(L"%s/%s_%s_%d.pdf", folder.GetString(), m_name.GetString(), stamp, n);
        if (!PrintToPdf(path, m_printer.GetCopies())) return FALSE;
        // Set only once the PDF is written; the other ways of printing leave it empty.
        m_lastOutput = path;
        return TRUE;
    }
    if (vel::report::IsTicketPrinterName(name)) return PrintToTicket();
    return PrintToQueue();
}

// Takes only kind 1, an XLS workbook with one sheet: titles in row 1, then one row per record.
BOOL CVelReport::ExportDirect(int nKind, LPCTSTR path, BOOL, BOOL)
{
    m_error.Empty();
    if (nKind != 1 || !path || !*path) {
        m_error = L"不支持的导出方式";
        return FALSE;
    }
    Prepare();
    vel::office::Sheet sheet;
    sheet.name = m_name.IsEmpty() ? L"Sheet1" : m_name.GetString();
    struct Col {
        std::wstring title, field, format;
    };
    std::vector<Col> cols;
    // A report without grid columns exports all its fields, with their names as titles.
    if (m_t.grid && !m_t.grid->columns.empty()) {
        for (const GridColumn& c : m_t.grid->columns) cols.push_back({c.title, c.field, c.format});
    } else {
        for (const FieldDef& f : m_t.fields) cols.push_back({f.name, f.name, L""});
    }
    for (size_t c = 0; c < cols.size(); ++c) {
        vel::office::Cell& cell = sheet.cells[{1, static_cast<long>(c + 1)}];
        cell.kind = vel::office::Cell::Text;
        cell.text = cols[c].title;
    }
    for (size_t r = 0; r < m_records.size(); ++r)
        for (size_t c = 0; c < cols.size(); ++c) {
            const int idx = FieldIndex(cols[c].field);
            // A column whose field is unknown keeps its title but stays empty below.
            if (idx < 0) continue;
            const Value& v = m_records[r][idx];
            // An empty text is an empty cell.
            if (!v.set || (!IsNumericType(m_t.fields[idx].type) && v.text.empty())) continue;
            // Rows and columns count from 1 and the titles take row 1, so record 0 lands in row 2.
            vel::office::Cell& cell = sheet.cells[{static_cast<long>(r + 2), static_cast<long>(c + 1)}];
            // Numbers go in as numbers, so the spreadsheet can calculate with them.
            if (IsNumericType(m_t.fields[idx].type)) {
                cell.kind = vel::office::Cell::Number;
                cell.number = v.number;
            } else {
                cell.kind = vel::office::Cell::Text;
                cell.text = v.text;
            }
        }
    vel::office::Book book;
    book.sheets.push_back(std::move(sheet));
    std::string err;
    const std::string native = vel::NativePath(path);
    if (!vel::office::WriteBook(native, book, vel::office::FileFormat::Xls, &err)) {
        m_error.Format(L"无法导出到 %s", path);
        return FALSE;
    }
    return TRUE;
}
