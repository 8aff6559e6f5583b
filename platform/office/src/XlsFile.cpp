// Excel 97-2003 workbooks: BIFF8 records in a compound file. Written here
// (Debian has no C or C++ library that writes them), read with libfreexl.
#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "AfxString.h"
#include "SpreadsheetFormats.h"

namespace vel::office {
namespace {

// The most data one BIFF8 record may carry, without its four-byte header. Longer content has to go
// on in CONTINUE records.
constexpr size_t kMaxRecordData = 8224;
constexpr uint16_t kCellXf = 15; // the default cell format after the 15 style formats

// Collects file data in little-endian order, the byte order of both BIFF and the compound file.
// The integer methods build on u8 and so do not depend on the host, but utf16 copies memory as it
// stands and needs a little-endian one.
class Bytes {
public:
    std::string data;
    void u8(uint8_t v) { data.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u32(static_cast<uint32_t>(bits)), u32(static_cast<uint32_t>(bits >> 32));
    }
    void utf16(const std::u16string& s) { data.append(reinterpret_cast<const char*>(s.data()), s.size() * 2); }
    void raw(const std::string& s) { data += s; }
    size_t size() const { return data.size(); }
    // Overwrites four bytes already written, for offsets known only later; at + 4 must not pass
    // the end of data.
    void patch32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};

// Splits characters above 0xFFFF into surrogate pairs, as wchar_t has 32 bits here. U+1F600 less
// 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
std::u16string U16(const std::wstring& w)
{
    std::u16string s;
    for (wchar_t c : w) {
        uint32_t cp = static_cast<uint32_t>(c);
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            s.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            s.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            s.push_back(static_cast<char16_t>(cp));
        }
    }
    return s;
}

// Writes the type, the length and the body as one record. Nothing is split here, so the caller
// must keep the body within kMaxRecordData.
void Record(Bytes& out, uint16_t type, const Bytes& body)
{
    out.u16(type);
    out.u16(static_cast<uint16_t>(body.size()));
    out.raw(body.data);
}

void Bof(Bytes& out, uint16_t kind)
{
    Bytes b;
    b.u16(0x0600), b.u16(kind), b.u16(0x0DBB), b.u16(0x07CC), b.u32(0), b.u32(0x00000006);
    Record(out, 0x0809, b);
}

void Eof(Bytes& out) { Record(out, 0x000A, Bytes()); }

// The shared string table, split over CONTINUE records as the format asks:
// a string's length and flags never split, its characters may, and each
// continued part starts with the flags byte again.
struct SstWriter {
    // The writer appends straight to the stream of the globals, so out.size() is also the position
    // in the workbook stream that EXTSST needs.
    Bytes& out;
    size_t recordStart = 0; // offset of the current record's header in out
    size_t used = 0;        // data bytes in the current record
    std::vector<std::pair<uint32_t, uint16_t>> buckets; // EXTSST: stream offset, offset in record
    uint32_t dsst = 8;

    void Begin(uint32_t total, uint32_t unique)
    {
        // The length goes out as 0 and Close fills it in, since it is not known until the record
        // is full. The two counts are the first 8 data bytes.
        recordStart = out.size();
        out.u16(0x00FC), out.u16(0);
        out.u32(total), out.u32(unique);
        used = 8;
    }
    void Continue()
    {
        Close();
        recordStart = out.size();
        out.u16(0x003C), out.u16(0);
        used = 0;
    }
    // Patches the length into the header at recordStart. It has to run once for each record:
    // Continue does it for the full ones, the caller for the last.
    void Close()
    {
        out.data[recordStart + 2] = static_cast<char>(used & 0xFF);
        out.data[recordStart + 3] = static_cast<char>(used >> 8);
    }
    void Add(const std::u16string& s, uint32_t index)
    {
        // Starts a new record unless the three header bytes and at least one character fit. With
        // 8219 bytes used, 8219 + 5 is exactly 8224 and fits; with 8220 the string moves to the
        // next record.
        if (used + 3 + (s.empty() ? 0 : 2) > kMaxRecordData)
            Continue();
        // Noted after a possible Continue, so that the bucket points at the record that really
        // holds the string. The offset in the record counts the four header bytes: the first
        // string is at 12.
        if (index % dsst == 0)
            buckets.emplace_back(static_cast<uint32_t>(out.size()), static_cast<uint16_t>(out.size() - recordStart));
        out.u16(static_cast<uint16_t>(s.size())), out.u8(0x01);
        used += 3;
        size_t done = 0;
        while (done < s.size()) {
            // Whole characters only, so an odd last byte stays unused. A string of 5000 characters
            // at the table's start has used at 11 and room for 4106; that fills 8223 bytes, and
            // the other 894 characters follow a new flags byte in a CONTINUE record.
            size_t room = (kMaxRecordData - used) / 2;
            if (room == 0) {
                Continue();
                out.u8(0x01);
                used = 1;
                continue;
            }
            size_t n = std::min(room, s.size() - done);
            out.utf16(s.substr(done, n));
            used += n * 2;
            done += n;
        }
    }
};

// Builds the part of the stream that comes before the sheets: formats, sheet list and shared
// strings. Where each sheet starts is not known yet, so sheetOffsetAt receives, in sheet order,
// the places that WriteXls must patch.
std::string Globals(const Book& book, const std::vector<std::u16string>& strings, uint32_t totalRefs,
                    std::vector<size_t>& sheetOffsetAt)
{
    Bytes g;
    Bof(g, 0x0005);
    { Bytes b; b.u16(1200); Record(g, 0x0042, b); } // CODEPAGE: UTF-16
    {
        Bytes b; // WINDOW1
        b.u16(0), b.u16(0), b.u16(0x3000), b.u16(0x1E00), b.u16(0x0038), b.u16(0), b.u16(0), b.u16(1), b.u16(0x0258);
        Record(g, 0x003D, b);
    }
    for (int i = 0; i < 4; ++i) { // FONT: index 4 does not exist in this format, so four are enough
        Bytes b;
        b.u16(200), b.u16(0), b.u16(0x7FFF), b.u16(400), b.u16(0), b.u8(0), b.u8(0), b.u8(0), b.u8(0);
        b.u8(5), b.u8(0), b.raw("Arial");
        Record(g, 0x0031, b);
    }
    for (int i = 0; i < 16; ++i) { // XF: 15 style formats, then the default cell format
        Bytes b;
        b.u16(0), b.u16(0);
        b.u16(i < 15 ? 0xFFF5 : 0x0001);
        b.u8(0x20), b.u8(0), b.u8(0), b.u8(i < 15 ? 0xF4 : 0x00);
        b.u32(0), b.u32(0), b.u16(0x20C0);
        Record(g, 0x00E0, b);
    }
    { Bytes b; b.u16(0x8000), b.u8(0), b.u8(0xFF); Record(g, 0x0293, b); } // STYLE Normal
    for (const Sheet& sheet : book.sheets) {
        Bytes b;
        std::u16string name = U16(sheet.name);
        b.u32(0), b.u8(0), b.u8(0), b.u8(static_cast<uint8_t>(name.size())), b.u8(0x01), b.utf16(name);
        // Taken before the record is written: the offset field is the first in the body, right
        // after the four-byte record header.
        sheetOffsetAt.push_back(g.size() + 4);
        Record(g, 0x0085, b);
    }
    SstWriter sst{g, 0, 0, {}, 8};
    // Widens the buckets as the table grows, which keeps them to at most 128 and EXTSST inside one
    // record. 10000 strings give 79 to a bucket and 127 buckets, or 1018 bytes.
    sst.dsst = std::max<uint32_t>(8, static_cast<uint32_t>(strings.size() / 128 + 1));
    sst.Begin(totalRefs, static_cast<uint32_t>(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i)
        sst.Add(strings[i], static_cast<uint32_t>(i));
    sst.Close();
    {
        Bytes b; // EXTSST
        b.u16(static_cast<uint16_t>(sst.dsst));
        for (auto& [pos, inRecord] : sst.buckets)
            b.u32(pos), b.u16(inRecord), b.u16(0);
        Record(g, 0x00FF, b);
    }
    Eof(g);
    return g.data;
}

// Writes one sheet from BOF to EOF. The index must hold each text of the sheet, as index.at throws
// for a missing one; WriteXls fills it from the same book beforehand.
std::string SheetStream(const Sheet& sheet, bool first, const std::unordered_map<std::u16string, uint32_t>& index)
{
    Bytes s;
    Bof(s, 0x0010);
    uint32_t r1 = 0, r2 = 0;
    uint16_t c1 = 0, c2 = 0;
    if (!sheet.cells.empty()) {
        // Starts the minimums at the top so that the first cell sets them. First row and column
        // are zero-based and the last ones are one past the end: a lone cell at row 3, column 2
        // gives 2, 3, 1, 2. An empty sheet keeps four zeros.
        r1 = 0xFFFFFFFF, c1 = 0xFFFF;
        for (const auto& [rc, cell] : sheet.cells) {
            r1 = std::min<uint32_t>(r1, rc.first - 1), r2 = std::max<uint32_t>(r2, rc.first);
            c1 = std::min<uint16_t>(c1, rc.second - 1), c2 = std::max<uint16_t>(c2, rc.second);
        }
    }
    { Bytes b; b.u32(r1), b.u32(r2), b.u16(c1), b.u16(c2), b.u16(0); Record(s, 0x0200, b); } // DIMENSIONS
    for (const auto& [rc, cell] : sheet.cells) {
        Bytes b;
        // Cells are keyed from 1 in the book and from 0 in the file. The casts lose nothing,
        // because WriteXls has already refused rows above 65536 and columns above 256.
        b.u16(static_cast<uint16_t>(rc.first - 1)), b.u16(static_cast<uint16_t>(rc.second - 1)), b.u16(kCellXf);
        if (cell.kind == Cell::Number) {
            b.f64(cell.number);
            Record(s, 0x0203, b); // NUMBER
        } else if (cell.kind == Cell::Text) {
            b.u32(index.at(U16(cell.text)));
            Record(s, 0x00FD, b); // LABELSST
        }
    }
    {
        Bytes b; // WINDOW2
        b.u16(first ? 0x06B6 : 0x04B6), b.u16(0), b.u16(0), b.u16(0x40), b.u16(0), b.u16(0), b.u16(0), b.u32(0);
        Record(s, 0x023E, b);
    }
    Eof(s);
    return s.data;
}

// Markers in the sector table: end of a chain, unused sector, sector holding the FAT itself, and
// sector holding the list of FAT sectors (DIFAT).
constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;

// One "Workbook" stream in a version 3 compound file (512-byte sectors).
std::string CompoundFile(std::string stream)
{
    if (stream.size() < 4096)
        stream.resize(4096, '\0'); // smaller streams would belong in the mini stream
    // Taken after the padding, so the directory gives the padded size and readers look for the
    // stream in ordinary sectors, not in the mini stream.
    const uint32_t streamSize = static_cast<uint32_t>(stream.size());
    const uint32_t nStream = (streamSize + 511) / 512;
    uint32_t nFat = 1, nDifat = 0;
    // The FAT must also cover its own sectors and the DIFAT's, so the counts are repeated until
    // they settle. With 127 stream sectors, one FAT sector makes 129 in total, which needs two;
    // two make 130, which two still cover. The header lists 109 FAT sectors and each DIFAT sector
    // 127 more.
    for (;;) {
        uint32_t total = nStream + 1 + nFat + nDifat;
        uint32_t needFat = (total + 127) / 128;
        uint32_t needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == nFat && needDifat == nDifat)
            break;
        nFat = needFat, nDifat = needDifat;
    }
    // Sectors are numbered from the end of the header: stream, directory, FAT, DIFAT. The output
    // below has to be appended in this same order.
    const uint32_t dirSector = nStream, fatStart = nStream + 1, difatStart = fatStart + nFat;
    std::vector<uint32_t> fat(static_cast<size_t>(nFat) * 128, kFree);
    // The stream lies in one piece, so each sector points to the next and the last one ends the
    // chain.
    for (uint32_t i = 0; i < nStream; ++i)
        fat[i] = i + 1 < nStream ? i + 1 : kEnd;
    fat[dirSector] = kEnd;
    for (uint32_t i = 0; i < nFat; ++i)
        fat[fatStart + i] = kFatSect;
    for (uint32_t i = 0; i < nDifat; ++i)
        fat[difatStart + i] = kDifSect;

    // The fields add up to 512 bytes, 76 before the FAT list and 109 entries of 4 bytes in it.
    // Sector 0 starts right behind them, so a field added or dropped would shift the whole file.
    Bytes h;
    h.raw(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    h.raw(std::string(16, '\0'));
    h.u16(0x003E), h.u16(0x0003), h.u16(0xFFFE), h.u16(9), h.u16(6);
    h.raw(std::string(6, '\0'));
    h.u32(0), h.u32(nFat), h.u32(dirSector), h.u32(0), h.u32(4096), h.u32(kEnd), h.u32(0);
    h.u32(nDifat ? difatStart : kEnd), h.u32(nDifat);
    for (uint32_t i = 0; i < 109; ++i)
        h.u32(i < nFat ? fatStart + i : kFree);

    Bytes out;
    out.raw(h.data);
    out.raw(stream);
    out.raw(std::string(static_cast<size_t>(nStream) * 512 - stream.size(), '\0'));
    // Appends a directory entry of 128 bytes. The name fills a 64-byte field, and its length
    // counts the closing null: "Workbook" has 18 bytes.
    auto entry = [&](const std::u16string& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
        Bytes e;
        e.utf16(name);
        e.raw(std::string(64 - name.size() * 2, '\0'));
        e.u16(name.empty() ? 0 : static_cast<uint16_t>((name.size() + 1) * 2));
        e.u8(type), e.u8(1);
        e.u32(kFree), e.u32(kFree), e.u32(child);
        e.raw(std::string(16 + 4 + 16, '\0'));
        e.u32(start), e.u32(size), e.u32(0);
        out.raw(e.data);
    };
    // The root's child 1 is the entry written next. Two empty entries fill up the 512-byte
    // directory sector.
    entry(u"Root Entry", 5, 1, kEnd, 0);
    entry(u"Workbook", 2, kFree, 0, streamSize);
    entry(u"", 0, kFree, 0, 0);
    entry(u"", 0, kFree, 0, 0);
    for (uint32_t v : fat)
        out.u32(v);
    for (uint32_t d = 0; d < nDifat; ++d) {
        for (uint32_t i = 0; i < 127; ++i) {
            // Goes on where the header's 109 entries stop: the first slot of the second DIFAT
            // sector is FAT sector 236.
            uint32_t fatIndex = 109 + d * 127 + i;
            out.u32(fatIndex < nFat ? fatStart + fatIndex : kFree);
        }
        out.u32(d + 1 < nDifat ? difatStart + d + 1 : kEnd);
    }
    return out.data;
}

} // namespace

// Checks all sheets and collects their texts before the file is opened, so a book that breaks a
// limit fails without anything written. Then it builds the globals, appends the sheets and wraps
// the stream in a compound file.
bool WriteXls(const std::string& path, const Book& book, std::string& error)
{
    std::vector<std::u16string> strings;
    std::unordered_map<std::u16string, uint32_t> index;
    uint32_t refs = 0;
    for (const Sheet& sheet : book.sheets) {
        if (sheet.name.empty() || sheet.name.size() > 31) {
            error = "bad sheet name";
            return false;
        }
        for (const auto& [rc, cell] : sheet.cells) {
            if (rc.first > 65536 || rc.second > 256) {
                error = "more rows or columns than an Excel 97-2003 sheet holds";
                return false;
            }
            if (cell.kind != Cell::Text)
                continue;
            std::u16string s = U16(cell.text);
            if (s.size() > 32767) {
                error = "text longer than a cell holds";
                return false;
            }
            ++refs;
            // A text gets its position in strings as its number the first time it is seen. Cells
            // "a", "b", "a" give refs 3, two strings and the numbers 0 and 1.
            if (index.emplace(s, static_cast<uint32_t>(strings.size())).second)
                strings.push_back(std::move(s));
        }
    }
    std::vector<size_t> offsetAt;
    std::string stream = Globals(book, strings, refs, offsetAt);
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        Bytes patch;
        patch.data = std::move(stream);
        // The stream's size at this moment is where the next sheet's BOF will stand, so the patch
        // must come before the sheet is appended. Moving the string back and forth saves copying
        // it.
        patch.patch32(offsetAt[i], static_cast<uint32_t>(patch.size()));
        stream = std::move(patch.data);
        stream += SheetStream(book.sheets[i], i == 0, index);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string file = CompoundFile(std::move(stream));
    // Flushing here makes a full disk show up as an error rather than pass unnoticed when the
    // stream is destroyed.
    if (!out || !out.write(file.data(), static_cast<std::streamsize>(file.size())) || !out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

namespace {

// libfreexl has read memory it did not set on damaged files (a crash seen
// once under the fuzzer, not reproducible), so it reads in a child process:
// a fault of the library becomes an import error instead of taking the
// shop's program down. The child streams what it reads over a pipe:
// 'S' name, 'N' row col number, 'T' row col text per cell, 'E' ok error.
class XlsPipeWriter {
public:
    explicit XlsPipeWriter(int fd) : m_fd(fd) {}
    void Tag(char tag) { m_out += tag; }
    void U32(uint32_t v) { m_out.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void Number(double v) { m_out.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void Text(const char* text)
    {
        const size_t n = std::strlen(text);
        U32(static_cast<uint32_t>(n));
        m_out.append(text, n);
        if (m_out.size() >= 65536) Flush();
    }
    void Flush()
    {
        for (size_t at = 0; at < m_out.size();) {
            const ssize_t n = write(m_fd, m_out.data() + at, m_out.size() - at);
            if (n < 0 && errno == EINTR) continue;
            // Ends the child with a non-zero status, by which ReadXls knows that the data is
            // incomplete.
            if (n <= 0) _exit(1);
            at += static_cast<size_t>(n);
        }
        m_out.clear();
    }

private:
    int m_fd;
    std::string m_out;
};

// Runs in the child and does not return: each path ends in finish, which calls _exit so that exit
// handlers and stdio buffers inherited from the parent are not run or flushed a second time.
void ReadXlsInChild(const std::string& path, int fd)
{
    XlsPipeWriter out(fd);
    const auto finish = [&](bool ok, const std::string& error) {
        out.Tag('E');
        out.Tag(ok ? '1' : '0');
        out.Text(error.c_str());
        out.Flush();
        // The status is 0 for a refused file too. The parent reads the verdict from the 'E'
        // message and takes any other status as a breakdown of the reader.
        _exit(0);
    };
    const void* handle = nullptr;
    int rc = freexl_open(path.c_str(), &handle);
    if (rc != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        finish(false, "not a readable Excel 97-2003 workbook (" + std::to_string(rc) + ")");
    }
    unsigned int count = 0;
    bool ok = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) == FREEXL_OK;
    for (unsigned short i = 0; ok && i < count; ++i) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short cols = 0;
        ok = freexl_get_worksheet_name(handle, i, &name) == FREEXL_OK &&
             freexl_select_active_worksheet(handle, i) == FREEXL_OK &&
             freexl_worksheet_dimensions(handle, &rows, &cols) == FREEXL_OK;
        // A BIFF8 sheet holds at most 65,536 rows of 256 columns; a damaged
        // dimensions record can claim four billion rows, walked cell by cell.
        if (!ok || rows > 65536 || cols > 256) {
            ok = false;
            break;
        }
        out.Tag('S');
        out.Text(name ? name : "");
        for (unsigned int r = 0; ok && r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                    // The break leaves only the column loop; ok stops the row and sheet loops.
                    ok = false;
                    break;
                }
                switch (v.type) {
                case FREEXL_CELL_INT:
                case FREEXL_CELL_DOUBLE:
                    // The library counts rows and columns from 0, the book from 1. Integers travel
                    // as doubles, so one tag serves both kinds.
                    out.Tag('N'), out.U32(r + 1), out.U32(c + 1u);
                    out.Number(v.type == FREEXL_CELL_INT ? v.value.int_value : v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    // Dates and times come from the library as text and stay text. An empty text
                    // sends nothing, so the book has no cell there.
                    if (v.value.text_value && *v.value.text_value) {
                        out.Tag('T'), out.U32(r + 1), out.U32(c + 1u);
                        out.Text(v.value.text_value);
                    }
                    break;
                default:
                    break;
                }
            }
    }
    freexl_close(handle);
    finish(ok, ok ? std::string() : "damaged Excel 97-2003 workbook");
}

// Reads the messages back with a length check before each copy. m_at never passes the end of the
// data, so the subtraction cannot wrap, as adding a huge length to m_at might.
class XlsPipeReader {
public:
    explicit XlsPipeReader(std::string data) : m_data(std::move(data)) {}
    bool Byte(char& c) { return Take(&c, 1); }
    bool U32(uint32_t& v) { return Take(&v, sizeof v); }
    bool Number(double& v) { return Take(&v, sizeof v); }
    bool Text(std::string& text)
    {
        uint32_t n = 0;
        if (!U32(n) || n > m_data.size() - m_at) return false;
        text.assign(m_data, m_at, n);
        m_at += n;
        return true;
    }

private:
    bool Take(void* to, size_t n)
    {
        if (n > m_data.size() - m_at) return false;
        std::memcpy(to, m_data.data() + m_at, n);
        m_at += n;
        return true;
    }
    std::string m_data;
    size_t m_at = 0;
};

// False when the stream is cut short or malformed; `error` is the child's own
// reason when it finished but refused the file.
bool UnpackXls(std::string data, Book& book, std::string& error)
{
    XlsPipeReader in(std::move(data));
    std::string text;
    char tag = 0;
    while (in.Byte(tag)) {
        uint32_t row = 0, col = 0;
        if (tag == 'S') {
            if (!in.Text(text)) return false;
            book.sheets.emplace_back();
            book.sheets.back().name = Utf8ToWide(text.c_str());
        } else if (tag == 'N' || tag == 'T') {
            // A cell belongs to the last sheet announced, so one that comes before any 'S' is
            // malformed.
            if (book.sheets.empty() || !in.U32(row) || !in.U32(col)) return false;
            Cell cell;
            if (tag == 'N') {
                cell.kind = Cell::Number;
                if (!in.Number(cell.number)) return false;
            } else {
                cell.kind = Cell::Text;
                if (!in.Text(text)) return false;
                cell.text = Utf8ToWide(text.c_str());
            }
            // Cells arrive row by row with rising columns, so each belongs at the end and the hint
            // spares a search.
            book.sheets.back().cells.emplace_hint(book.sheets.back().cells.end(),
                                                  std::make_pair(static_cast<long>(row), static_cast<long>(col)),
                                                  std::move(cell));
        } else if (tag == 'E') {
            char ok = 0;
            if (!in.Byte(ok) || !in.Text(error)) return false;
            return ok == '1';
        } else {
            return false;
        }
    }
    // The data ran out without an 'E', so the child did not finish, however many cells arrived.
    return false;
}

} // namespace

// Checks the file, forks a child that reads it, gathers the child's output and unpacks it. The
// sheets join book only after all of that has succeeded, so a failure leaves book as it was.
bool ReadXls(const std::string& path, Book& book, std::string& error)
{
    if (!CheckXlsFile(path, error))
        return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "cannot start the Excel 97-2003 reader";
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]), close(fds[1]);
        error = "cannot start the Excel 97-2003 reader";
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        ReadXlsInChild(path, fds[1]);
    }
    // The parent must drop its copy of the write end, or read would never report the end of the
    // data after the child exits.
    close(fds[1]);
    // A reader that sends nothing for this long is stuck on a damaged file.
    constexpr int kQuietLimitMs = 120000;
    std::string data;
    bool stuck = false;
    char buffer[65536];
    for (;;) {
        // The limit of two minutes covers silence, not the whole read: it starts anew with each
        // chunk, so a large workbook may take longer.
        pollfd pfd{fds[0], POLLIN, 0};
        const int ready = poll(&pfd, 1, kQuietLimitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            stuck = true;
            break;
        }
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    // Closed before the wait, so that a child still writing fails instead of blocking on a full
    // pipe while the parent waits for it.
    close(fds[0]);
    if (stuck) kill(child, SIGKILL);
    int status = 0;
    // Also collects a killed child, which would otherwise remain as a zombie.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    const bool exited = !stuck && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    Book read;
    // Cleared so that an empty error after UnpackXls means the data broke off without a reason
    // from the child; the general message then takes its place.
    error.clear();
    if (!exited || !UnpackXls(std::move(data), read, error)) {
        if (!exited || error.empty())
            error = "damaged Excel 97-2003 workbook (the reader stopped on it)";
        return false;
    }
    for (Sheet& sheet : read.sheets) book.sheets.push_back(std::move(sheet));
    return true;
}

} // namespace vel::office
