// Any bytes through the reader of received packets: it refuses or reads,
// and never crashes, reads out of bounds or overflows.
#include "PacketFields.h"
#include "ProdPacket.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using vel::packet::Fields;
using vel::packet::Refusal;

// Every member the way the appliers read them: as text, as a number and as
// an integer, down through lists and objects.
void ReadAll(const Json::Value& v, int depth)
{
    if (depth > vel::packet::kMaxDepth) return;
    if (v.isObject()) {
        const Fields f(v);
        for (const std::string& name : v.getMemberNames()) {
            const Json::Value& m = f.Value(name.c_str());
            if (m.isObject() || m.isArray()) {
                ReadAll(m, depth + 1);
                continue;
            }
            try {
                const CString t = f.Text(name.c_str());
                (void)vel::packet::ToNumber(t, name.c_str());
                (void)vel::packet::ToInt(t, 0, name.c_str());
            } catch (const Refusal&) {
            }
        }
    } else if (v.isArray()) {
        for (const Json::Value& e : v) ReadAll(e, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const Json::Value root = vel::packet::ParsePacketText(text);
        const Fields env(root, "packet");
        const CString dataType = env.Text("DataType");
        const CString aud = env.Text("AUD");
        env.Text("ClientNo");
        env.Text("DataKey");
        ReadAll(env.Value("Data"), 0);
        if (dataType == L"PROD") vel::prodsync::ParseProdData(aud == L"D" ? 1 : 0, env.Value("Data"));
    } catch (const Refusal&) {
        // A refused packet is an answer, not a fault.
    }
    return 0;
}
