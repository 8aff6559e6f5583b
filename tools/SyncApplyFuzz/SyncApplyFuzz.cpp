// Any bytes through the reader of received packets: it refuses or reads,
// and never crashes, reads out of bounds or overflows; its quick reading
// never differs from jsoncpp's strict reader. The packets of the
// kinds below go on to their kind's parser, as the applier hands them over
// (the parsed step, which writes, is not run).
#include "DBAdapter.h"
#include "PacketFields.h"
#include "ProdPacket.h"
#include "ProgramFolder.h"
#include "Registry.h"
#include "VelMainBLLApply.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

// Employees, privileges, bills, orders and quotations, accounts, income and
// expense items, period locks.
bool Parsed(const CString& dataType)
{
    for (const wchar_t* kind : {L"AEMPDATA", L"AEMPPRIV", L"SALEBILL", L"PURBILL", L"SALEORDER", L"PURORDER",
                                L"SALEOFFER", L"SALE", L"PUR", L"ACCOUNT", L"PROJECT", L"MONTHBAL"})
        if (dataType == kind) return true;
    return false;
}

// The parsers may look up local rows: a fresh database of their own.
void OpenScratchDatabase()
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("velsyncfuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::atexit([] {
        std::error_code ec;
        CDBAdapter::GetInstance()->CloseDB();
        fs::remove_all(fs::temp_directory_path() / ("velsyncfuzz-" + std::to_string(::getpid())), ec);
    });
    vel::SetProgramFolder(CString(dir.string().c_str()));
    vel::SetRegistryFile(CString((dir / "registry.json").string().c_str()));
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->OpenDB(CString((dir / "VelDB.db").string().c_str()));
    db->InitDBTables();
}

void ParseAsApplied(const Json::Value& root, const Fields& env)
{
    vel::apply::Envelope e;
    e.root = root;
    e.data = env.Value("Data");
    e.dataType = env.Text("DataType");
    e.aud = env.Text("AUD");
    e.clientNo = env.Text("ClientNo");
    e.dataKey = env.Text("DataKey");
    if (!Parsed(e.dataType)) return;
    const vel::apply::HandlerTable& table = vel::apply::Handlers();
    const auto& handlers = e.aud == L"D" ? table.deletes : table.update;
    for (const vel::apply::Handler& h : handlers)
        if (e.dataType == h.dataType) {
            (void)h.parse(e);
            return;
        }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OpenScratchDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // What the quick reading takes, jsoncpp's strict reader reads to the
    // same tree; anything else is left to jsoncpp anyway.
    if (Json::Value quick; vel::packet::ReadStandardJson(text, quick)) {
        try {
            if (!vel::packet::SameTree(quick, vel::packet::ParsePacketTextByJsoncpp(text))) std::abort();
        } catch (const Refusal&) {
            std::abort();
        }
    }
    try {
        const Json::Value root = vel::packet::ParsePacketText(text);
        const Fields env(root, "packet");
        const CString dataType = env.Text("DataType");
        const CString aud = env.Text("AUD");
        env.Text("ClientNo");
        env.Text("DataKey");
        ReadAll(env.Value("Data"), 0);
        if (dataType == L"PROD") vel::prodsync::ParseProdData(aud == L"D" ? 1 : 0, env.Value("Data"));
        ParseAsApplied(root, env);
    } catch (const Refusal&) {
        // A refused packet is an answer, not a fault.
    }
    return 0;
}
