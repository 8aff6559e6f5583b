// Checks a compound file before libfreexl reads it: the workbook stream must
// be whole and hold BIFF8 records whose lengths stay inside it. libfreexl
// reads past its own buffers on some damaged files (an earlier BIFF version
// in the BOF record, record lengths beyond the stream, a directory entry name
// or a text longer than the bytes that hold it), so such files are refused
// here with a reason instead.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SpreadsheetFormats.h"

namespace vel::office {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr size_t kMaxXlsFile = 512u * 1024 * 1024;

uint16_t XlsLe16(const std::string& s, size_t at) { return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8; }
uint32_t XlsLe32(const std::string& s, size_t at) { return XlsLe16(s, at) | static_cast<uint32_t>(XlsLe16(s, at + 2)) << 16; }

class CompoundReader {
public:
    explicit CompoundReader(std::string file) : m_file(std::move(file)) {}

    bool Open(std::string& error)
    {
        if (m_file.size() < 512 || m_file.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0)
            return Fail(error, "not a compound file");
        const uint16_t shift = XlsLe16(m_file, 0x1E), miniShift = XlsLe16(m_file, 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6) return Fail(error, "compound file with odd sector sizes");
        m_sector = size_t{1} << shift;
        m_miniCutoff = XlsLe32(m_file, 0x38);
        // The FAT's sectors: 109 in the header, the rest in a chain of DIFAT sectors.
        std::vector<uint32_t> fatSectors;
        for (size_t i = 0; i < 109; ++i) {
            const uint32_t s = XlsLe32(m_file, 0x4C + 4 * i);
            if (s == kFreeSect) break;
            fatSectors.push_back(s);
        }
        uint32_t difat = XlsLe32(m_file, 0x44);
        for (size_t guard = 0; difat != kEndOfChain && difat != kFreeSect; ++guard) {
            if (guard > SectorCount() || !SectorOk(difat)) return Fail(error, "damaged compound file (DIFAT)");
            const size_t at = Offset(difat);
            const size_t per = m_sector / 4 - 1;
            for (size_t i = 0; i < per; ++i) {
                const uint32_t s = XlsLe32(m_file, at + 4 * i);
                if (s != kFreeSect) fatSectors.push_back(s);
            }
            difat = XlsLe32(m_file, at + 4 * per);
        }
        if (fatSectors.size() > SectorCount()) return Fail(error, "damaged compound file (FAT)");
        for (uint32_t s : fatSectors) {
            if (!SectorOk(s)) return Fail(error, "damaged compound file (FAT)");
            for (size_t i = 0; i < m_sector / 4; ++i) m_fat.push_back(XlsLe32(m_file, Offset(s) + 4 * i));
        }
        if (!Chain(m_fat, XlsLe32(m_file, 0x30), m_sector, SIZE_MAX, m_file, Offset0(), m_dir))
            return Fail(error, "damaged compound file (directory)");
        if (m_dir.size() < 128) return Fail(error, "damaged compound file (no root)");
        // A name is at most 32 UTF-16 units with its end; libfreexl converts
        // as many bytes as the entry claims, from a copy of the entry.
        for (size_t at = 0; at + 128 <= m_dir.size(); at += 128)
            if (XlsLe16(m_dir, at + 0x40) > 64) return Fail(error, "damaged compound file (directory name)");
        // The mini stream (in the root entry) and its FAT.
        std::string miniFatBytes;
        if (!Chain(m_fat, XlsLe32(m_file, 0x3C), m_sector, SIZE_MAX, m_file, Offset0(), miniFatBytes))
            return Fail(error, "damaged compound file (mini FAT)");
        for (size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) m_miniFat.push_back(XlsLe32(miniFatBytes, i));
        const uint32_t rootStart = XlsLe32(m_dir, 0x74);
        const uint32_t rootSize = XlsLe32(m_dir, 0x78);
        if (rootSize > 0 && !Chain(m_fat, rootStart, m_sector, rootSize, m_file, Offset0(), m_mini))
            return Fail(error, "damaged compound file (mini stream)");
        return true;
    }

    // The stream of that name (ASCII) below the root; false when there is none.
    bool Stream(const char* name, std::string& out, bool& found, std::string& error)
    {
        found = false;
        for (size_t at = 0; at + 128 <= m_dir.size(); at += 128) {
            const uint16_t nameBytes = XlsLe16(m_dir, at + 0x40);
            if (m_dir[at + 0x42] != 2 || nameBytes != 2 * (std::strlen(name) + 1)) continue;
            bool same = true;
            for (size_t i = 0; name[i] && same; ++i)
                same = XlsLe16(m_dir, at + 2 * i) == static_cast<uint8_t>(name[i]);
            if (!same) continue;
            found = true;
            const uint32_t start = XlsLe32(m_dir, at + 0x74), size = XlsLe32(m_dir, at + 0x78);
            const bool ok = size < m_miniCutoff ? Chain(m_miniFat, start, 64, size, m_mini, 0, out)
                                                : Chain(m_fat, start, m_sector, size, m_file, Offset0(), out);
            if (!ok || out.size() != size) return Fail(error, "damaged compound file (workbook stream)");
            return true;
        }
        return false;
    }

private:
    static bool Fail(std::string& error, const char* why)
    {
        error = why;
        return false;
    }
    size_t Offset0() const { return m_sector; }
    size_t Offset(uint32_t s) const { return (static_cast<size_t>(s) + 1) * m_sector; }
    size_t SectorCount() const { return m_file.size() / m_sector; }
    bool SectorOk(uint32_t s) const { return Offset(s) + m_sector <= m_file.size(); }

    // Follows a chain of sectors of the given size inside `from` (whose
    // sector 0 starts at `base`), taking at most `limit` bytes. False for a
    // chain that leaves the data, loops, or ends before `limit` when one is set.
    static bool Chain(const std::vector<uint32_t>& fat, uint32_t start, size_t sector, size_t limit,
                      const std::string& from, size_t base, std::string& out)
    {
        out.clear();
        uint32_t s = start;
        size_t guard = 0;
        while (s != kEndOfChain && s != kFreeSect && out.size() < limit) {
            const size_t at = base + static_cast<size_t>(s) * sector;
            if (s >= fat.size() || at + sector > from.size() || ++guard > fat.size()) return false;
            out.append(from, at, sector);
            s = fat[s];
        }
        if (limit != SIZE_MAX) {
            if (out.size() < limit) return false;
            out.resize(limit);
        }
        return true;
    }

    std::string m_file, m_dir, m_mini;
    std::vector<uint32_t> m_fat, m_miniFat;
    size_t m_sector = 512;
    uint32_t m_miniCutoff = 4096;
};

constexpr uint16_t kRecContinue = 0x003C;

// A BIFF8 text inside one record: a count of characters (one or two bytes),
// option flags, then the characters, one or two bytes each.
bool XlsTextFits(const std::string& rec, size_t at, bool byteCount)
{
    const size_t head = byteCount ? 1 : 2;
    if (at + head + 1 > rec.size()) return false;
    const size_t chars = byteCount ? static_cast<uint8_t>(rec[at]) : XlsLe16(rec, at);
    const bool wide = rec[at + head] & 0x01;
    return at + head + 1 + chars * (wide ? 2 : 1) <= rec.size();
}

// The shared-string table: its texts run on through CONTINUE records, where
// characters cut off go on after a fresh flags byte. Every text counted in
// the header must be there whole.
class XlsSharedStrings {
public:
    explicit XlsSharedStrings(std::vector<std::string> parts) : m_parts(std::move(parts)) {}

    bool Fits()
    {
        if (m_parts.empty() || m_parts[0].size() < 8) return false;
        const uint32_t unique = XlsLe32(m_parts[0], 4);
        m_at = 8;
        for (uint32_t i = 0; i < unique; ++i) {
            size_t chars = 0, runs = 0, ext = 0;
            uint8_t flags = 0;
            if (!Take(2, &chars) || !TakeByte(flags)) return false;
            if ((flags & 0x08) && !Take(2, &runs)) return false;
            if ((flags & 0x04) && !Take(4, &ext)) return false;
            // Characters: a record boundary inside them brings a new flags byte.
            while (chars > 0) {
                if (m_at >= Part().size()) {
                    if (!Next()) return false;
                    if (!TakeByte(flags)) return false;
                    continue;
                }
                const size_t width = (flags & 0x01) ? 2 : 1;
                const size_t here = std::min(chars, (Part().size() - m_at) / width);
                if (here == 0) return false; // half a character before the boundary
                m_at += here * width;
                chars -= here;
            }
            if (!Skip(4 * runs) || !Skip(ext)) return false;
        }
        return true;
    }

private:
    const std::string& Part() const { return m_parts[m_part]; }
    bool Next()
    {
        if (m_part + 1 >= m_parts.size()) return false;
        ++m_part;
        m_at = 0;
        return true;
    }
    // A fixed-size field never spans records.
    bool Take(size_t bytes, size_t* value)
    {
        if (m_at >= Part().size() && !Next()) return false;
        if (m_at + bytes > Part().size()) return false;
        *value = bytes == 2 ? XlsLe16(Part(), m_at) : XlsLe32(Part(), m_at);
        m_at += bytes;
        return true;
    }
    bool TakeByte(uint8_t& value)
    {
        if (m_at >= Part().size() && !Next()) return false;
        value = static_cast<uint8_t>(Part()[m_at++]);
        return true;
    }
    bool Skip(size_t bytes)
    {
        while (bytes > 0) {
            if (m_at >= Part().size() && !Next()) return false;
            const size_t here = std::min(bytes, Part().size() - m_at);
            m_at += here;
            bytes -= here;
        }
        return true;
    }

    std::vector<std::string> m_parts;
    size_t m_part = 0, m_at = 0;
};

// The texts of the records libfreexl converts must lie inside them.
bool XlsRecordTextsFit(uint16_t type, const std::string& rec)
{
    switch (type) {
    case 0x0085: return rec.size() >= 6 && XlsTextFits(rec, 6, true); // BOUNDSHEET: sheet name
    case 0x041E: return rec.size() >= 2 && XlsTextFits(rec, 2, false); // FORMAT
    case 0x0204: return rec.size() >= 6 && XlsTextFits(rec, 6, false); // LABEL
    case 0x0207: return XlsTextFits(rec, 0, false);                     // STRING (a formula's text)
    default: return true;
    }
}

} // namespace

bool CheckXlsFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<size_t>(size) > kMaxXlsFile) {
        error = "workbook file too large";
        return false;
    }
    in.seekg(0);
    std::string file(static_cast<size_t>(size), '\0');
    in.read(file.data(), size);
    CompoundReader cf(std::move(file));
    if (!cf.Open(error)) return false;
    std::string stream;
    bool found = false;
    if (!cf.Stream("Workbook", stream, found, error)) {
        if (found) return false;
        error = "no Excel 97-2003 workbook in the file (an older Excel version?)";
        return false;
    }
    // BOF of BIFF8 first, then records that each fit the stream.
    if (stream.size() < 8 || XlsLe16(stream, 0) != 0x0809 || XlsLe16(stream, 4) != 0x0600) {
        error = "not an Excel 97-2003 workbook (BIFF8)";
        return false;
    }
    std::vector<std::string> sst; // the shared-string table and its CONTINUE records
    bool inSst = false;
    for (size_t at = 0; at + 4 <= stream.size();) {
        const uint16_t type = XlsLe16(stream, at);
        const size_t len = XlsLe16(stream, at + 2);
        if (len > 8224 || at + 4 + len > stream.size()) {
            error = "damaged Excel 97-2003 workbook (record past its end)";
            return false;
        }
        // Every substream (sheet) starts with a BIFF8 BOF as well.
        if (type == 0x0809 && (len < 4 || XlsLe16(stream, at + 4) != 0x0600)) {
            error = "not an Excel 97-2003 workbook (BIFF8)";
            return false;
        }
        const std::string rec = stream.substr(at + 4, len);
        if (type == 0x00FC) {
            if (!sst.empty()) {
                error = "damaged Excel 97-2003 workbook (two shared-string tables)";
                return false;
            }
            sst.push_back(rec);
            inSst = true;
        } else if (type == kRecContinue && inSst) {
            sst.push_back(rec);
        } else {
            inSst = false;
        }
        if (!XlsRecordTextsFit(type, rec)) {
            error = "damaged Excel 97-2003 workbook (text past its record)";
            return false;
        }
        at += 4 + len;
    }
    if (!sst.empty() && !XlsSharedStrings(std::move(sst)).Fits()) {
        error = "damaged Excel 97-2003 workbook (shared strings)";
        return false;
    }
    return true;
}

} // namespace vel::office
