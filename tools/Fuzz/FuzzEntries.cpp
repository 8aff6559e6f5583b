/*
 * Turns raw bytes into what a reader expects, either decoded text or a file in the scratch folder,
 * calls that reader and checks what it hands back. A refusal usually ends the run with 0, often
 * after checking that the outputs were left empty. An accepted input is examined further, in
 * places against a second parse of the same text, and a broken rule goes to FuzzBroken, which does
 * not return. The scratch folder and a few function-local statics outlive a call, so inputs run in
 * one process share them. Entries() pairs the functions with the names under which the replay test
 * finds their inputs.
 */
#include "FuzzEntries.h"

#include "AESHelper.h"
#include "AppCatalogueText.h"
#include "BillLineMath.h"
#include "BillLineSheet.h"
#include "BroadCastFile.h"
#include "CloudOrderFile.h"
#include "CodePage.h"
#include "Encode.h"
#include "JsonHelper.h"
#include "ProductBLLTransferCommon.h"
#include "Profile.h"
#include "ReportTemplate.h"
#include "SMSHelper.h"
#include "ServerListReplies.h"
#include "SpreadsheetFile.h"
#include "Util.h"
#include "XZipHelper.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace vel::fuzz {

namespace {

// A broken promise of a reader: reported like a crash, so the input is kept.
[[noreturn]] void FuzzBroken(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

// One scratch folder per process, removed at exit.
const fs::path& FuzzScratch()
{
    // The folder is made on the first call and its path kept for later ones. The process id in the
    // name keeps fuzzers running side by side out of each other's files.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("velfuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        // The handler builds the path again instead of using dir. It is registered before dir is
        // fully constructed, so at exit it runs after dir has been destroyed. The error_code form
        // keeps a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("velfuzz-" + std::to_string(::getpid())), ec);
        });
        return d;
    }();
    return dir;
}

fs::path FuzzWriteFile(const char* name, const std::uint8_t* data, std::size_t size)
{
    const fs::path path = FuzzScratch() / name;
    // Truncating matters because the same name is used again for the next input: a short input
    // must not keep the tail of a longer one. The stream closes when the function returns, so the
    // bytes are in the file before a reader opens it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

CString FuzzWide(const fs::path& p) { return CString(p.string().c_str()); }

void FuzzReadJson(const CString& text)
{
    Json::Value value;
    // Whatever parses is also written back to text, so the writer runs on values that came from
    // outside. Text that does not parse ends here without complaint.
    if (CJsonHelper::ParseJsonData(text, value)) (void)CJsonHelper::JsonValue2CString(value);
}

} // namespace

int ServerReply(const std::uint8_t* data, std::size_t size)
{
    // The first byte is the choice and the rest is the text, so an empty input has neither.
    // Without this return, size - 1 below would wrap round.
    if (size == 0) return 0;
    const CString text(reinterpret_cast<const char*>(data) + 1, static_cast<int>(size - 1));
    CString reply = text;
    // An odd first byte means encrypt first. The bytes 01 7B 7D give the text {}, which is
    // encrypted and then decrypted again; 00 followed by the same bytes hands {} straight to the
    // decoder as if it were cipher text.
    if (data[0] & 1) {
        // A plain reply reaches the decoder as the servers send it.
        CAESHelper aes;
        reply = aes.AESEncryption(text, CAESHelper::GetParamKey(), CAESHelper::GetParamIV(), 0);
    }
    CString plain = CAESHelper::DecryptReply(reply);
    // As the account reply is read: a null member followed by another is empty text.
    CString account = plain;
    // The comma is part of the match: {"a":null,"b":1} becomes {"a":"","b":1}, while {"a":null}
    // stays as it is. The change is made on a copy, because the Base64 reading below needs the
    // decrypted text untouched.
    account.Replace(L"null,", L"\"\",");
    FuzzReadJson(account);
    // As the mobile service's replies are read: Base64 of UTF-8 JSON inside.
    FuzzReadJson(CEncode::DecodeBase64Utf8(plain, plain.GetLength()));
    (void)CEncode::DecodeBase64(text, text.GetLength());
    return 0;
}

int Zip(const std::uint8_t* data, std::size_t size)
{
    const fs::path archive = FuzzWriteFile("in.zip", data, size);
    // The target lies two levels down so that an escape has somewhere visible to land: an entry
    // named ../x would appear in out, and ../../x in the scratch folder itself.
    const fs::path target = FuzzScratch() / "out" / "target";
    std::error_code ec;
    // The old tree goes before each run, so that whatever is found afterwards comes from this
    // archive.
    fs::remove_all(FuzzScratch() / "out", ec);
    fs::create_directories(target);
    (void)CXZipHelper::UnzipFile(FuzzWide(archive), FuzzWide(target) + L"\\");
    // Nothing but the target folder may appear beside it or above it.
    for (const fs::path& dir : {FuzzScratch() / "out", FuzzScratch()}) {
        // The listing is not recursive: it looks at the direct children of out and of the scratch
        // folder, and what lies inside target is free to be anything.
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            const fs::path name = e.path().filename();
            // In out the one name allowed is target; in the scratch folder they are out and
            // in.zip. Files written there by other entries would fail this check, so in a shared
            // process Zip has to run before them, as the order in Entries() has it.
            if (dir == FuzzScratch() ? (name != "out" && name != "in.zip") : name != "target")
                FuzzBroken("an entry was written outside the target folder");
        }
    }
    fs::remove_all(FuzzScratch() / "out", ec);
    return 0;
}

int Spreadsheet(const std::uint8_t* data, std::size_t size)
{
    const fs::path path = FuzzWriteFile("in.book", data, size);
    office::Book book;
    std::string error;
    if (!office::ReadBook(path.string(), book, &error)) {
        // A refusal must explain itself, since the caller has nothing else to show.
        if (error.empty()) FuzzBroken("a refused workbook gave no reason");
        return 0;
    }
    std::size_t chars = 0;
    for (const office::Sheet& sheet : book.sheets)
        for (const auto& [at, cell] : sheet.cells) {
            // Both halves of a cell's key count from 1, so a 0 or a negative value in either one
            // is a broken key.
            if (at.first < 1 || at.second < 1) FuzzBroken("a cell outside the sheet");
            chars += cell.text.size();
            // Addresses are compared, not contents: At must return this very cell, and an equal
            // copy or a neighbour with the same text would not do.
            if (sheet.At(at.first, at.second) != &cell) FuzzBroken("a cell not found where it lies");
        }
    (void)chars;
    return 0;
}

int Ini(const std::uint8_t* data, std::size_t size)
{
    const fs::path path = FuzzWriteFile("in.ini", data, size);
    const CString file = FuzzWide(path);
    // The three buffers are reused for the whole file. The calls below get the matching size,
    // apart from the values, which are deliberately given less room.
    std::vector<wchar_t> names(4096), section(8192), value(256);
    const DWORD n = GetPrivateProfileSectionNames(names.data(), static_cast<DWORD>(names.size()), file);
    // The returned count leaves out the closing null, so even a list cut to fit must report less
    // than the buffer size.
    if (n >= names.size()) FuzzBroken("section names overran the buffer");
    // The names come as one run of null-terminated strings closed by an empty one. For A, null, B,
    // null, null the loop visits A and B and then stops; an empty list starts with the closing
    // null and is not entered.
    for (const wchar_t* s = names.data(); *s; s += std::wcslen(s) + 1) {
        const DWORD m = GetPrivateProfileSection(s, section.data(), static_cast<DWORD>(section.size()), file);
        if (m >= section.size()) FuzzBroken("a section overran the buffer");
        for (const wchar_t* kv = section.data(); *kv; kv += std::wcslen(kv) + 1) {
            std::wstring key(kv);
            const std::size_t eq = key.find(L'=');
            // A line "a=1" gives the key "a", cut at the first equals sign. A line without one is
            // asked for whole.
            if (eq != std::wstring::npos) key.resize(eq);
            // Small buffers too: the truncation counts are where readers slip.
            for (DWORD cap : {1u, 2u, 7u, 256u}) {
                // The count excludes the null, so it has to stay below cap: room for 1 allows 0
                // characters, 2 allows 1, 7 allows 6 and 256 allows 255.
                const DWORD got = GetPrivateProfileString(s, key.c_str(), L"", value.data(), cap, file);
                if (got >= cap) FuzzBroken("a value overran the buffer");
            }
            (void)GetPrivateProfileInt(s, key.c_str(), 0, file);
        }
    }
    // A key written into whatever the file holds reads back as written.
    if (!WritePrivateProfileString(L"FuzzSection", L"FuzzKey", L"v=1;x", file)) return 0;
    const DWORD got = GetPrivateProfileString(L"FuzzSection", L"FuzzKey", L"", value.data(), 256, file);
    // The string is built from the returned count, so a wrong count fails here even when the
    // characters in the buffer are right.
    if (std::wstring(value.data(), got) != L"v=1;x") FuzzBroken("a written key did not read back");
    return 0;
}

int Gsm(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        SM_PARAM msg;
        // Cleared first, so that fields the decoder does not fill hold zeros and not leftovers
        // from the stack.
        std::memset(&msg, 0, sizeof(msg));
        const int n = CSMSHelper::gsmDecodePdu(text.c_str(), &msg);
        // The terminator is looked for within the array only. A negative result means the PDU was
        // refused, and then the user data is not examined.
        if (n >= 0 && std::memchr(msg.userData, 0, sizeof(msg.userData)) == nullptr)
            FuzzBroken("decoded user data not terminated");
        return 0;
    }
    // The modem object and the list are kept from one input to the next, so a parse may start with
    // entries left by the one before. The reply buffer is new each time.
    static CSMSHelper modem;
    static auto list = std::make_unique<SM_PARAM[]>(CSMSHelper::LIST_SIZE);
    auto reply = std::make_unique<SM_BUFF>();
    // Input longer than the reply buffer is cut to its size; copying it whole would write past the
    // end here, in the harness and not in the reader.
    const std::size_t len = std::min(text.size(), sizeof(reply->data));
    std::memcpy(reply->data, text.data(), len);
    reply->len = static_cast<int>(len);
    const int count = modem.gsmParseMessageList(list.get(), reply.get(), CSMSHelper::LIST_SIZE);
    // A full list is allowed, so LIST_SIZE itself passes; one more would mean an entry beyond the
    // array.
    if (count < 0 || count > CSMSHelper::LIST_SIZE) FuzzBroken("a message count out of range");
    return 0;
}

int Broadcast(const std::uint8_t* data, std::size_t size)
{
    // No result is checked here: this entry fails only when the reader itself crashes or a
    // sanitizer reports it.
    const fs::path path = FuzzWriteFile("BroadCast.txt", data, size);
    (void)broadcast::ReadFile(FuzzWide(path));
    return 0;
}

int ReportTemplate(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    report::Template t;
    std::string error;
    if (!report::ParseTemplate(text, t, &error)) return 0;
    (void)t.TicketColumns();
    // The number is fixed and the format text comes from the input, so it is the format handling
    // that is exercised. The grid columns below get a negative fraction for the same purpose.
    for (const report::Band* band : t.Bands())
        for (const report::Item& item : band->items) (void)report::FormatNumber(1234.5, item.format);
    if (t.grid)
        for (const report::GridColumn& c : t.grid->columns) (void)report::FormatNumber(-0.125, c.format);
    // What is written must read back to the same template.
    const std::string written = report::WriteTemplate(t);
    report::Template again;
    if (!report::ParseTemplate(written, again, &error)) FuzzBroken("a written template was refused");
    // The two written texts are compared, not the input with the first one. The input may be laid
    // out differently and still be valid, but once written, reading and writing again must change
    // nothing.
    if (report::WriteTemplate(again) != written) FuzzBroken("a written template read back differently");
    return 0;
}

int TransferBill(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // A leading UTF-8 byte order mark is dropped before the text is converted. On input shorter
    // than three bytes compare uses what there is and finds no match.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    const CString text(bytes);
    CStringArray head;
    std::vector<CStringArray> lines;
    CString why;
    if (!transfer::ReadBillFileText(text, L"K1", L"总店", L"2026-12-14 08:00:00", L"md5", head, lines, why)) {
        // Refusing means all three at once: a reason, an empty header and no lines. A caller could
        // otherwise store part of a bill.
        if (why.IsEmpty() || head.GetSize() != 0 || !lines.empty()) FuzzBroken("a refusal left a half-read bill");
        return 0;
    }
    // An accepted bill has exactly 18 header fields and at least one line, and each line has
    // exactly 26 fields. Code that picks fields by position relies on these widths, so a changed
    // layout needs the numbers here changed too.
    if (head.GetSize() != 18 || lines.empty()) FuzzBroken("a bill without its header or lines");
    for (const CStringArray& l : lines)
        if (l.GetSize() != 26) FuzzBroken("a line of the wrong width");
    return 0;
}

int CloudOrder(const std::uint8_t* data, std::size_t size)
{
    // A SKU template, so that attribute texts are rebuilt as objects.
    static const bool templated = [] {
        // Set once per process, on the first input, and left in place for later ones.
        CUtil::CreateMemoryMapping(L"SKUVAL", L"颜色|尺码|款式");
        return true;
    }();
    (void)templated;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    cloudorder::ReceivedOrder order;
    CString why;
    if (!cloudorder::ReadCloudOrderText(bytes, order, why)) {
        // On refusal the key, the lines and the customer flag must still be unset, and the reason
        // must be filled in.
        if (why.IsEmpty() || !order.key.IsEmpty() || !order.lines.empty() || order.hasCustomer)
            FuzzBroken("a refusal left a half-read order");
        return 0;
    }
    // The same text as plain JSON, to hold the reading against.
    Json::Value file;
    {
        Json::CharReaderBuilder b;
        std::unique_ptr<Json::CharReader> r(b.newCharReader());
        // The byte order mark is stepped over here as well, so that this second parse sees the
        // JSON text alone.
        const size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        std::string errors;
        if (!r->parse(bytes.data() + skip, bytes.data() + bytes.size(), &file, &errors))
            FuzzBroken("an order read from no JSON");
    }
    const Json::Value& items = file["BillItem"];
    // Each item must give one line. When BillItem is missing or is not an array, the order must
    // have no lines at all.
    if (order.lines.size() != (items.isArray() ? items.size() : 0u)) FuzzBroken("a line left out or made up");
    if (!std::isfinite(order.amount) || !std::isfinite(order.count)) FuzzBroken("a header number beyond any number");
    for (size_t i = 0; i < order.lines.size(); ++i) {
        const cloudorder::ReceivedLine& l = order.lines[i];
        if (!std::isfinite(l.count) || !std::isfinite(l.price) || !std::isfinite(l.amount))
            FuzzBroken("a line number beyond any number");
        // Line i is held against item i, so the reader has to keep the order of the file as well
        // as the number of lines.
        const Json::Value& line = items[static_cast<Json::ArrayIndex>(i)];
        if (!line.isMember("ProdAmount") || line["ProdAmount"].isNull()) {
            const double product = l.count * l.price;
            // The fixed part leaves room for an amount rounded to two decimals, and the relative
            // part for the coarser steps of large doubles. With count 3 and price 0.335 the
            // product is 1.005: 1.00 and 1.01 pass, 1.02 is off by 0.015 and aborts.
            if (std::fabs(l.amount - product) > 0.0051 + std::fabs(product) * 1e-12)
                FuzzBroken("a missing amount that is not count times price");
        }
        // A rebuilt attribute text is a JSON object.
        const Json::Value& raw = line["ProdProperty"];
        // Only a text the reader has changed is examined. One that came through as it was need not
        // be JSON.
        if (raw.isString() && CString(raw.asString()) != l.prodProperty) {
            Json::Value rebuilt;
            Json::CharReaderBuilder b;
            std::unique_ptr<Json::CharReader> r(b.newCharReader());
            const std::string text = l.prodProperty.ToUtf8();
            std::string errors;
            if (!r->parse(text.data(), text.data() + text.size(), &rebuilt, &errors) || !rebuilt.isObject())
                FuzzBroken("an attribute object that is no JSON object");
        }
    }
    return 0;
}

int BillSheet(const std::uint8_t* data, std::size_t size)
{
    // A zip archive, which an .xlsx file is, begins with PK. The size is tested first, so that
    // short inputs are not read past their end; they are written as .xls.
    const bool zip = size >= 2 && data[0] == 'P' && data[1] == 'K';
    const fs::path path = FuzzWriteFile(zip ? "in.xlsx" : "in.xls", data, size);
    long last = 0;
    (void)import::ReadBillSheet(FuzzWide(path), L"货品条码|货品名称|单位|数量|价格", [&](const import::BillSheetLine& l) {
        // Row numbers start at 1 or higher and must rise, though gaps are fine: 2, 3, 5 passes,
        // while 3, 3 or 5, 4 aborts.
        if (l.row <= last) FuzzBroken("a line handed over twice or out of order");
        last = l.row;
        CString why;
        const bool fit = import::SheetNumbersFit(l.count, l.price, why);
        // The check is repeated on the line's own texts and must agree with what the reader
        // decided: a refusal exactly when the numbers do not fit.
        if (fit != l.refusal.IsEmpty()) FuzzBroken("a line's refusal disagrees with its numbers");
        if (!fit) {
            // Refused lines stop here, because their texts need not be numbers and the arithmetic
            // below expects values that passed.
            if (why.IsEmpty()) FuzzBroken("a refused number without a reason");
            return;
        }
        // What a bill line then computes from them stays a number.
        CString count = l.count, price = l.price;
        count.Trim();
        price.Trim();
        // An empty price counts as 0. Both texts are trimmed first, so a price of blanks is
        // treated as empty too.
        const double n = billline::Num(count), p = price.IsEmpty() ? 0 : billline::Num(price);
        for (double v : {n, p})
            if (!std::isfinite(v) || std::fabs(v) > import::kSheetNumberLimit) FuzzBroken("a number out of range let through");
        // Only the price is held to zero or more; a negative count passes.
        if (p < 0) FuzzBroken("a negative price let through");
        const billline::Amounts a = billline::OnPriceOrRateChanged(n, p, 100);
        // Two values within the limit must also multiply to a finite amount. It is read back from
        // its text, as the result holds it.
        if (!std::isfinite(billline::Num(a.amount))) FuzzBroken("a line amount that is no number");
    });
    return 0;
}

// The app catalogue as the server sends it (GBK once it is in AppInfo.txt).
int AppCatalogue(const std::uint8_t* data, std::size_t size)
{
    const CString text = CString(vel::FromGbk(std::string(reinterpret_cast<const char*>(data), size)));
    Json::Value root, contents;
    if (!appmarket::ReadCatalogueText(text, root, contents)) return 0;
    if (!contents.isArray()) FuzzBroken("contents that are no list");
    for (const Json::Value& item : contents) {
        CStringArray row;
        // The entries were not checked to be objects here, so CatalogueRow must fill a row of full
        // width for whatever JSON value the list holds.
        appmarket::CatalogueRow(item, row);
        if (row.GetSize() != appmarket::kCatalogueRowSize) FuzzBroken("a catalogue row of the wrong width");
    }
    (void)appmarket::CatalogueText(root, "md5");
    return 0;
}

// The order service's list of changed files: every entry kept as listed,
// its texts what the reply holds, or the whole list refused.
int CloudOrderList(const std::uint8_t* data, std::size_t size)
{
    const CString reply(vel::DecodeCodePage(CP_UTF8, std::string_view(reinterpret_cast<const char*>(data), size)));
    cloudorder::OrderFileList list;
    CString why;
    if (!cloudorder::ReadCloudOrderList(reply, list, why)) {
        // The search time has to stay empty on refusal, as must the contents.
        if (why.IsEmpty() || !list.searchTime.IsEmpty() || list.contents.size() != 0)
            FuzzBroken("a refusal left a half-read list");
        return 0;
    }
    if (!list.contents.isArray()) FuzzBroken("contents that are no list");
    const Json::Value again = CJsonHelper::ParseJsonData(reply);
    // The reply is parsed a second time and the counts compared, so an entry dropped for being odd
    // is noticed.
    if (!again.isObject() || again["contents"].size() != list.contents.size())
        FuzzBroken("an entry left out or made up");
    for (const Json::Value& entry : list.contents) {
        for (const char* name : {"fileKey", "fileName", "md5key", "fileStatus", "userName", "fromShopName"}) {
            const CString text = cloudorder::ListedText(entry, name);
            // isObject comes first because JsonCpp does not allow looking up a member by name in a
            // number, text or list.
            const bool isText = entry.isObject() && entry[name].isString();
            // The rule runs one way: a member that is missing, null or a number, such as
            // "fileKey": 7, must give empty text. A real text is not compared.
            if (!isText && !text.IsEmpty()) FuzzBroken("a text made up for a member that is none");
        }
    }
    return 0;
}

// The picture store's list: every entry read, and a name that could lead
// out of the picture folder never marked as one to fetch.
int PictureList(const std::uint8_t* data, std::size_t size)
{
    const CString reply(vel::DecodeCodePage(CP_UTF8, std::string_view(reinterpret_cast<const char*>(data), size)));
    CString next;
    std::vector<replies::ListedPicture> pictures;
    if (!replies::ReadPictureList(reply, next, pictures)) {
        if (!next.IsEmpty() || !pictures.empty()) FuzzBroken("a refusal left a half-read list");
        return 0;
    }
    const Json::Value again = CJsonHelper::ParseJsonData(reply);
    const Json::Value& contents = again["contents"];
    // Contents that are missing or not a list must give no pictures; otherwise there is one
    // picture per entry, including those not fit to fetch.
    if (pictures.size() != (contents.isArray() ? contents.size() : 0u)) FuzzBroken("an entry left out or made up");
    for (const replies::ListedPicture& p : pictures) {
        // Entries not marked plain may carry any name, since the mark is what allows a fetch.
        if (!p.plain) continue;
        const std::wstring name = p.name.GetString();
        // Separators, a drive colon and two dots in a row are each enough to fail, so "a/b.jpg",
        // "C:x.jpg" and even "a..jpg" must not be marked.
        if (name.empty() || name.find_first_of(L"/\\:") != std::wstring::npos || name.find(L"..") != std::wstring::npos)
            FuzzBroken("a name leading out of the folder marked to fetch");
    }
    return 0;
}

// A member-card reply as the server sends it (cipher text, or a plain reply
// first encrypted): read whole or refused whole, for both kinds of list.
int CardReply(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const CString plain(vel::DecodeCodePage(
        CP_UTF8, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)));
    CString reply = plain;
    if (data[0] & 1) {
        // A plain reply reaches the decoder as the mobile service sends it.
        const std::string utf8 = plain.ToUtf8();
        // This reply has one more layer than the one in ServerReply: the JSON is put into Base64
        // before it is encrypted, and the two are undone in reverse order below.
        const CString base64 =
            CEncode::EncodeBase64(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        CAESHelper aes;
        reply = aes.AESEncryption(base64, CAESHelper::GetParamKey(), CAESHelper::GetParamIV(), 0);
    }
    const CString base64 = CAESHelper::DecryptReply(reply);
    // When decryption yields nothing, the readers get empty text and the Base64 step is skipped.
    const CString text = base64.IsEmpty() ? CString() : CEncode::DecodeBase64Utf8(base64, base64.GetLength());
    for (const char* member : {"cardOptList", "cardInfoList"}) {
        Json::Value root;
        CString next;
        if (!replies::ReadCardReply(text, member, root, next)) {
            if (!root.isNull() || !next.IsEmpty()) FuzzBroken("a refusal left a half-read reply");
            // Goes on instead of returning, so the same text is still tried under the second
            // member name, with a new root and search time.
            continue;
        }
        if (root.isNull()) FuzzBroken("a reply read as nothing");
        // A root that is not an object may be accepted, but it has no member to take a search time
        // from.
        if (!root.isObject() && !next.IsEmpty()) FuzzBroken("a search time from no object");
    }
    return 0;
}

// The cloud account: refused whole, or every number finite and in range.
int CloudAccount(const std::uint8_t* data, std::size_t size)
{
    const CString text(vel::DecodeCodePage(CP_UTF8, std::string_view(reinterpret_cast<const char*>(data), size)));
    Json::Value user;
    // A failed parse is replaced by a null value, so the account reader is not given whatever the
    // parser had built up to the error.
    if (!CJsonHelper::ParseJsonData(text, user)) user = Json::Value();
    replies::CloudAccountReply account;
    if (!replies::ReadCloudAccountReply(user, account)) {
        if (!account.userName.IsEmpty() || account.level != 0 || account.amount != 0 || account.integral != 0)
            FuzzBroken("a refusal left a half-read account");
        return 0;
    }
    if (!user.isObject()) FuzzBroken("an account read from no object");
    if (!std::isfinite(account.level) || !std::isfinite(account.amount)) FuzzBroken("a number beyond any number");
    return 0;
}

const std::vector<Entry>& Entries()
{
    // The names serve as folder names and as GoogleTest parameter names, so they must be unique
    // and made of letters, digits or underscores. A reader added here also needs at least two
    // seeds in its corpus folder, or the replay test fails.
    static const std::vector<Entry> all = {
        {"ServerReply", ServerReply}, {"Zip", Zip},
        {"Spreadsheet", Spreadsheet}, {"Ini", Ini},
        {"Gsm", Gsm},                 {"Broadcast", Broadcast},
        {"ReportTemplate", ReportTemplate}, {"TransferBill", TransferBill},
        {"BillSheet", BillSheet},           {"CloudOrder", CloudOrder},
        {"AppCatalogue", AppCatalogue},     {"CloudOrderList", CloudOrderList},
        {"PictureList", PictureList},       {"CardReply", CardReply},
        {"CloudAccount", CloudAccount},
        {"UpdatePlan", UpdatePlan},         {"ApplyJournal", ApplyJournal},
    };
    return all;
}

} // namespace vel::fuzz
