/*
 * Turns received bytes into parsed, digested packets and keeps a small queue of them ready ahead
 * of the caller. One reader thread runs the read function for rising indexes and appends the
 * results; Take removes them from the front in the same order, and Free hands used packets back to
 * that thread for destruction. The queue, counters and flags are shared under m_lock, while
 * reading and freeing happen outside it.
 */
#include "SyncPacketRead.h"

#include "CodePage.h"
#include "PacketFields.h"

#include <cryptopp/sha.h>

#include <algorithm>
#include <utility>

namespace vel::apply {

std::string PacketDigest(const std::string& utf8)
{
    CryptoPP::byte hash[CryptoPP::SHA256::DIGESTSIZE];
    CryptoPP::SHA256().CalculateDigest(hash, reinterpret_cast<const CryptoPP::byte*>(utf8.data()), utf8.size());
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * sizeof hash);
    for (CryptoPP::byte b : hash) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

ReadPacket ReadPacketText(std::string bytes)
{
    ReadPacket p;
    p.bytes = std::move(bytes);
    // Whatever fails here is done again at the packet's turn, where it
    // fails (and is logged) as it always did.
    try {
        if (!vel::IsValidUtf8(p.bytes)) p.mended = CString(p.bytes).ToUtf8();
        p.root = vel::packet::ParsePacketText(p.Utf8());
        p.digest = PacketDigest(p.Utf8());
        p.read = true;
    } catch (...) {
        // Drops half-made results, so an unread packet holds only its received bytes.
        p.mended.clear();
        p.root = Json::Value();
        p.digest.clear();
        return p;
    }
    OpenAhead(p);
    return p;
}

PacketReadAhead::PacketReadAhead(std::size_t count, std::function<ReadPacket(std::size_t)> read, std::size_t depth)
    : m_count(count), m_depth(depth < 1 ? 1 : depth), m_read(std::move(read))
{
    if (m_count > 0) m_thread = std::thread([this] { Run(); });
}

PacketReadAhead::~PacketReadAhead()
{
    {
        // Setting m_stop under the lock keeps the reader from missing it between testing its
        // condition and going to sleep. The join then waits for a read in progress to finish.
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_room.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void PacketReadAhead::Run()
{
    for (;;) {
        // Declared outside the locked block so that the old packets are destroyed without holding
        // up Take or Free.
        std::vector<ReadPacket> spent;
        std::size_t index = 0;
        bool reading = false;
        {
            std::unique_lock<std::mutex> g(m_lock);
            m_readerWaits = true;
            m_room.wait(g, [this] { return m_stop || !m_spent.empty() || (m_readNext < m_count && !m_full); });
            m_readerWaits = false;
            if (m_stop) return;
            spent.swap(m_spent);
            if (m_readNext < m_count && !m_full) {
                index = m_readNext++;
                reading = true;
            }
        }
        spent.clear();
        if (!reading) continue;
        Slot slot;
        try {
            slot.packet = m_read(index);
        } catch (...) {
            slot.failure = std::current_exception();
        }
        bool wake = false;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_slots.push_back(std::move(slot));
            // With depth 8 the reader stops at 8 queued packets and resumes when Take has brought
            // them down to 4.
            if (m_slots.size() >= m_depth) m_full = true;
            wake = m_takerWaits;
        }
        // Waking a thread costs more than the reading of a small packet:
        // only one that waits is woken.
        if (wake) m_ready.notify_one();
    }
}

ReadPacket PacketReadAhead::Take(std::size_t index)
{
    Slot slot;
    {
        std::unique_lock<std::mutex> g(m_lock);
        // This read may run while the reader thread is inside m_read too, so the function must
        // allow concurrent calls. m_taken stays unchanged.
        if (index != m_taken || index >= m_count) {
            g.unlock();
            return m_read(index);
        }
        m_takerWaits = true;
        m_ready.wait(g, [this] { return !m_slots.empty(); });
        m_takerWaits = false;
        slot = std::move(m_slots.front());
        m_slots.pop_front();
        ++m_taken;
        // A full queue is read on once half of it is taken, in one go,
        // rather than a packet at each wake.
        if (m_full && m_slots.size() <= m_depth / 2) {
            m_full = false;
            if (m_readerWaits) m_room.notify_one();
        }
    }
    if (slot.failure) std::rethrow_exception(slot.failure);
    return std::move(slot.packet);
}

void PacketReadAhead::Free(ReadPacket&& packet)
{
    if (!m_thread.joinable()) return; // freed here, as the packet goes
    std::lock_guard<std::mutex> g(m_lock);
    m_spent.push_back(std::move(packet));
    // With depth 8 a sleeping reader is woken for freeing only once 4 packets have gathered; fewer
    // wait for its next wake or the destructor.
    if (m_readerWaits && m_spent.size() >= std::max<std::size_t>(1, m_depth / 2)) m_room.notify_one();
}

} // namespace vel::apply
