// The readers of outside data, each driven by arbitrary bytes. Every entry
// returns 0; a fault shows as a crash, a sanitizer report or an abort on a
// broken promise of the reader. The libFuzzer programs call one entry each,
// and the replay test runs every kept input through them in the ordinary
// build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vel::fuzz {

using EntryFn = int (*)(const std::uint8_t* data, std::size_t size);

struct Entry {
    const char* name; // also the folder of its seeds and kept inputs
    EntryFn fn;
};

// Server replies: AES + Base64 text, then JSON (the first byte picks a cipher
// text as received or a plain reply that is first encrypted).
int ServerReply(const std::uint8_t* data, std::size_t size);
// A zip archive extracted into a scratch folder; nothing may land outside it.
int Zip(const std::uint8_t* data, std::size_t size);
// A workbook file, .xlsx or .xls by its first bytes.
int Spreadsheet(const std::uint8_t* data, std::size_t size);
// A settings (.ini) file: every section and key read, then one key written.
int Ini(const std::uint8_t* data, std::size_t size);
// The modem: the first byte picks one PDU text or a whole message-list reply.
int Gsm(const std::uint8_t* data, std::size_t size);
// The broadcast messages file.
int Broadcast(const std::uint8_t* data, std::size_t size);
// A report template (.grf): read, written and read again to the same text.
int ReportTemplate(const std::uint8_t* data, std::size_t size);
// A transfer bill file received from the server.
int TransferBill(const std::uint8_t* data, std::size_t size);
// A bill-line import sheet (.xlsx or .xls by its first bytes): read as the
// sale, purchase and transfer imports read it, each line's numbers checked
// and turned into a line's amounts.
int BillSheet(const std::uint8_t* data, std::size_t size);

// A received cloud order file: read as the order list stores it, numbers
// finite, every line of the file read or the whole file refused.
int CloudOrder(const std::uint8_t* data, std::size_t size);

// The app catalogue the online report stores as AppInfo.txt: every entry a
// row of the catalogue's width.
int AppCatalogue(const std::uint8_t* data, std::size_t size);

// The order service's list of changed order files (the check's reply).
int CloudOrderList(const std::uint8_t* data, std::size_t size);
// The picture store's list of pictures to fetch.
int PictureList(const std::uint8_t* data, std::size_t size);
// A member-card reply (the first byte picks a cipher text as received or a
// plain reply that is first encrypted).
int CardReply(const std::uint8_t* data, std::size_t size);
// The cloud account the online report stores.
int CloudAccount(const std::uint8_t* data, std::size_t size);
// An update reply (or kept manifest) planned into files and addresses: no
// target outside the program folder, none the program writes, none twice,
// VelClient last, every address on the update server when fetching.
int UpdatePlan(const std::uint8_t* data, std::size_t size);
// The journal of an interrupted install: every line read or refused, no
// target outside the program folder or on what the program writes.
int ApplyJournal(const std::uint8_t* data, std::size_t size);

const std::vector<Entry>& Entries();

} // namespace vel::fuzz
