// A received packet read as far as it goes without the database (its text
// made UTF-8, parsed, digested for the journal), and a thread that reads the
// next few packets while one is applied. Applying stays on the caller's
// thread, in order; a packet that cannot be read fails at its turn, as it
// did when it was read there.
#pragma once

#include "VelMainBLLApply.h"
#include "afx.h"

#include <json/json.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vel::apply {

struct ReadPacket {
    // False: the packet's file went before it was read (nothing to apply).
    bool present = true;
    // The bytes as received; `mended` holds them made valid when they were not
    // UTF-8 (each bad sequence a replacement character).
    std::string bytes;
    std::string mended;
    // Set by ReadPacketText when the text parsed: the tree and its digest.
    bool read = false;
    Json::Value root;
    std::string digest;
    // After applying: the packet's Data member, taken out of the tree.
    Json::Value data;
    // Set by OpenAhead when a handler takes the packet: its envelope (the
    // tree moved in), the handler, and for a kind whose reading needs
    // nothing but the text, the step made from it.
    std::unique_ptr<Envelope> env;
    const Handler* handler = nullptr;
    Step step;

    const std::string& Utf8() const { return mended.empty() ? bytes : mended; }
};

// SHA-256 of the text in upper-case hexadecimal digits: the journal's digest.
std::string PacketDigest(const std::string& utf8);

// Reads the bytes of one packet and opens its envelope (OpenAhead); safe
// on any thread (no database). Never throws: a packet that cannot be read
// is left unread (`read` false) and is read again, and refused, at its turn.
ReadPacket ReadPacketText(std::string bytes);

// The envelope of a packet read, and its step where the kind allows.
void OpenAhead(ReadPacket& packet);

// Applies a packet read by ReadPacketText (or only holding its bytes) as
// CVelMainBLL::ApplySyncFileUtf8 applies its bytes. Its tree is left in
// `packet`, spent, to be freed where the caller likes (PacketReadAhead::Free).
int ApplyReadPacket(ReadPacket& packet, const CString& fileName, bool& databaseFailed);

// Reads packets 0..count-1 on a thread of its own, at most `depth` ahead of
// the one taken. Take them in order; one taken out of order is read on the
// caller's thread. An exception `read` raises comes out of Take for that
// packet. The thread ends with the object (a packet read and never taken is
// dropped).
class PacketReadAhead {
public:
    PacketReadAhead(std::size_t count, std::function<ReadPacket(std::size_t)> read, std::size_t depth = 8);
    ~PacketReadAhead();
    PacketReadAhead(const PacketReadAhead&) = delete;
    PacketReadAhead& operator=(const PacketReadAhead&) = delete;

    ReadPacket Take(std::size_t index);
    // A packet applied: its tree and text are freed on the reading thread
    // (freeing a large tree costs about as much as a quick statement).
    void Free(ReadPacket&& packet);

private:
    struct Slot {
        ReadPacket packet;
        std::exception_ptr failure;
    };
    void Run();

    const std::size_t m_count, m_depth;
    const std::function<ReadPacket(std::size_t)> m_read;
    std::mutex m_lock;
    std::condition_variable m_ready, m_room;
    std::deque<Slot> m_slots;
    std::vector<ReadPacket> m_spent;
    // The next packet Take expects; the next the thread reads.
    std::size_t m_taken = 0, m_readNext = 0;
    // `m_full`: the queue was filled and is not yet half taken.
    bool m_stop = false, m_full = false, m_takerWaits = false, m_readerWaits = false;
    std::thread m_thread;
};

} // namespace vel::apply
