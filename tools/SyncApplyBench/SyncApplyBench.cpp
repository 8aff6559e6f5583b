// SyncApplyBench [folder] [packets] [batch] [all]: a client machine writes packets with
// the program's own saves and writers (sale bills of 10 lines paid over an
// account with their receipts, partners, products with SKU items, purchase
// orders, other income, and course cards with their service records, in the
// proportions 6:4:5:2:2:1 plus the receipts),
// then the host applies them in sequence order as the synchronisation
// worker does: in batches of 1000 in one transaction (1: each packet in its
// own), each packet under its savepoint with its journal row and its relay.
// Prints the time per kind and in all, then applies the same packets again
// in a folder in /dev/shm and prints the difference, the disk's share
// (VEL_BENCH_NO_MEMORY=1: only the first run). Exit code 1 when applying
// 10,000 packets takes 10 s or more (scaled for another count).
// VEL_BENCH_PACKETS=<folder> keeps the client's packets and base data
// between runs of the same count, so a run spends its time applying.
// VEL_BENCH_TRACE=1 prints the statements that took most of the applying,
// with how often each was compiled.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTrace.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "PacketOutbox.h"
#include "ProgramFolder.h"
#include "SupplierBll.h"
#include "SyncApplyBenchMoreKinds.h"
#include "SyncPacketRead.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelMainBLL.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

bool OpenMachine(const std::string& folder, const wchar_t* machNo, const wchar_t* isClient, const wchar_t* key)
{
    CDBAdapter::GetInstance()->CloseDB();
    vel::SetProgramFolder(CString(folder));
    CUtil::CreateMemoryMapping(L"_CURUSERNAME", L"老板");
    CUtil::CreateMemoryMapping(L"CLTDBVER", L"56");
    CUtil::CreateMemoryMapping(L"MACHNO", machNo);
    CUtil::CreateMemoryMapping(L"_ISCLIENT", isClient);
    CUtil::CreateMemoryMapping(L"_DATAKEY_", key);
    CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"0");
    if (CDBAdapter::GetInstance()->StartUpDatabase()) return true;
    std::fprintf(stderr, "cannot open %s/VelDB.db\n", folder.c_str());
    return false;
}

void Exec(const CString& sql) { CDBAdapter::GetInstance()->ExecDML(sql); }

// The client's share of the work: products P0..P99 to sell, then the mix.
bool WritePackets(int total)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    db.BeginTransaction();
    Exec(L"DELETE FROM T_Account");
    Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',0,1,0)");
    for (int i = 0; i < 100; ++i) {
        CString sql;
        sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,SKUID,TypeFlag,SalePrice,InPrice,CurStock,Status) "
                   L"VALUES ('P%d','货品%d','111','',1,10,6,1000000,'1')",
                   i, i);
        Exec(sql);
    }
    // A service shop's items and customer.
    Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,SalePrice) VALUES "
         L"(1,'SVC','','LC','疗程',300),(0,'SVR','','FW','护理',120)");
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurID,CurName) VALUES "
         L"(1,'FK1','服务客户','fwkh','d6e0b5daab6546948ef7019caa4109ee','人民币')");
    db.CommitTransaction();
    // The host starts from the same base data.
    db.BackupTo(CUtil::GetCurrentPath() + L"\\base.db");

    const int bills = total * 3 / 10, partners = total * 2 / 10, orders = total / 10, money = total / 10,
              services = total / 20, items = total - bills - partners - orders - money - services;
    CCustomerBLL bll;
    for (int b = 0; b < bills; ++b) {
        std::vector<std::vector<CString>> lines;
        for (int l = 0; l < 10; ++l) {
            CString prod, name;
            prod.Format(L"P%d", (b * 7 + l) % 100);
            name.Format(L"货品%d", (b * 7 + l) % 100);
            lines.push_back({name, L"", L"个", L"个", L"1", L"2", L"2", L"10", L"10", L"1", L"10", L"20", L"", L"",
                             L"", prod, L"1", L"6", L"0", L"1", L"", L"", L"0"});
        }
        CString cust;
        cust.Format(L"客户%d", b % 50);
        std::vector<CString> head = {L"0",  L"",   cust, L"2024-05-10", L"", L"", L"老板", L"200", L"1",
                                     L"200", L"50", L"1", L"1",         L"", L"现金", L"", L"0"};
        CString error;
        db.BeginTransaction();
        const CString id = bll.SaveSaleBill(error, head, lines, {{L"现金", L"50", L"1"}}, Json::Value(), {});
        if (id == L"0") {
            db.RollbackTransaction();
            std::fprintf(stderr, "sale bill not saved: %s\n", error.ToUtf8().c_str());
            return false;
        }
        db.CommitTransaction();
    }
    // Purchase orders of 5 lines, and money records of other income.
    const CString unit = bll.GetUnitName(L"111");
    for (int o = 0; o < orders; ++o) {
        std::vector<std::vector<CString>> lines;
        for (int l = 0; l < 5; ++l) {
            CString prod, name;
            prod.Format(L"P%d", (o * 3 + l) % 100);
            name.Format(L"货品%d", (o * 3 + l) % 100);
            lines.push_back({name, L"", unit, unit, L"1", L"4", L"4", L"6", L"6", L"1", L"6", L"24", L"", L"", L"", prod,
                             L""});
        }
        CString key, code, error;
        key.Format(L"PO%d", o);
        const std::vector<CString> head = {L"0",   L"",  L"供应商", L"2024-05-10", L"", L"", L"老板",
                                           L"120", L"1", L"120",   L"0",          key, L"", L"3"};
        CSupplierBll sup;
        db.BeginTransaction();
        const CString id = sup.SavePurOrder(error, code, head, lines, Json::Value());
        db.CommitTransaction();
        if (id == L"0" || !CVelDataCommon::MakePurOrderFile(code, 0, L"")) {
            std::fprintf(stderr, "purchase order not saved: %s\n", error.ToUtf8().c_str());
            return false;
        }
    }
    for (int m = 0; m < money; ++m) {
        if (!CVelDataCommon::SaveBillReceipt(5, L"", L"", L"现金", L"其它收入", L"2024-05-11", L"", L"", 10 + m % 7)) {
            std::fprintf(stderr, "money record not saved\n");
            return false;
        }
    }
    for (int p = 0; p < partners; ++p) {
        CString sql, code;
        code.Format(L"K%d", p);
        sql.Format(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,CurID,CurName) VALUES "
                   L"(1,'%s','伙伴%d','hb','138%08d','d6e0b5daab6546948ef7019caa4109ee','人民币')",
                   code.GetString(), p, p);
        Exec(sql);
        CVelDataCommon::MakeCustFile(code, 0, L"");
    }
    // Course cards and the service records that use them, part paid.
    CString card;
    for (int s = 0; s < services; ++s) {
        db.BeginTransaction();
        bool saved = false;
        if (s % 4 == 0) {
            card.Empty();
            saved = bll.SaveCustCardItem(1, L"服务客户", card,
                                         {L"SVC", L"", L"", L"十次", L"2024-05-01", L"2025-05-01", L"10", L"300", L"280",
                                          L"100", L"老板", L"现金", L"1", L"M02"}) == 1 &&
                    CVelDataCommon::MakeSerCardFile(card, 0, L"");
        } else {
            CString record;
            saved = bll.SaveCustServiceRecord(record, {L"FK1", s % 2 ? card : CString(), L"SVR", L"1", L"120", L"100",
                                                       L"60", L"2024-05-12", L"2024-05-19", L"", L"1", L"1", L"0",
                                                       L"现金", L"1", L"M02"}) &&
                    CVelDataCommon::MakeSerRecordFile(record, 0, L"");
        }
        db.CommitTransaction();
        if (!saved) {
            std::fprintf(stderr, "service card or record not saved\n");
            return false;
        }
    }
    // Products of three SKU items, one packet per item.
    for (int n = 0; n < items; ++n) {
        const int prod = n / 3, item = n % 3;
        CString sql, id, itemID;
        id.Format(L"SK%d", prod);
        itemID.Format(L"SK%d-%d", prod, item);
        if (item == 0) {
            sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,SKUID,TypeFlag,SalePrice,InPrice,CostPrice,CurStock,"
                       L"Status) VALUES ('%s','衣服%d','111','SKU1',3,50,20,20,30,'1')",
                       id.GetString(), prod);
            Exec(sql);
        }
        sql.Format(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SKUID,SKUVal,InPrice,SalePrice,"
                   L"CostPrice,CurStock,Status) VALUES ('%s','%s','%s','色%d','SKU1','色%d',20,50,20,10,'1')",
                   id.GetString(), itemID.GetString(), itemID.GetString(), item, item);
        Exec(sql);
        CVelDataCommon::MakeProdFile(id, itemID, 0, L"");
    }
    // VEL_BENCH_MIX=all: the other kinds that travel too.
    const char* mix = std::getenv("VEL_BENCH_MIX");
    return !(mix && std::string(mix) == "all") || vel::bench::WriteMoreKinds(vel::bench::MoreKindsRounds(total));
}

struct Packet {
    long long seq;
    std::string name, text, kind;
};

std::vector<Packet> TakePackets(const std::string& folder)
{
    std::vector<Packet> out;
    for (const auto& e : fs::directory_iterator(folder + "/CSDataUp")) {
        if (e.path().extension() != ".json") continue;
        const std::string name = e.path().filename().string();
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        Packet p{std::atoll(name.substr(name.rfind('_') + 1).c_str()), name, ss.str(), ""};
        Json::Value v;
        std::istringstream is(p.text);
        std::string errors;
        if (Json::parseFromStream(Json::CharReaderBuilder(), is, &v, &errors)) p.kind = v["DataType"].asString();
        out.push_back(std::move(p));
        fs::remove(e.path());
    }
    std::stable_sort(out.begin(), out.end(), [](const Packet& a, const Packet& b) { return a.seq < b.seq; });
    return out;
}

struct Applied {
    double ms = 0;
    int failed = 0;
};

// Applies the packets as the worker does and, when `report`, prints the
// time per kind, of the commits, the files and the settling.
Applied ApplyAll(const std::vector<Packet>& all, std::size_t batch, bool report)
{
    std::map<std::string, std::pair<int, double>> perKind;
    int failed = 0;
    double commitMs = 0;
    const bool trace = report && std::getenv("VEL_BENCH_TRACE") != nullptr;
    std::unique_ptr<vel::bench::StatementTimer> timer;
    if (trace) timer = std::make_unique<vel::bench::StatementTimer>(CDBAdapter::GetInstance()->m_db.getHandle(), true);
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    // As the worker reads the packet files: their bytes, read and parsed a
    // few packets ahead on a thread of their own.
    vel::apply::PacketReadAhead ahead(all.size(), [&all](std::size_t i) { return vel::apply::ReadPacketText(all[i].text); });
    for (std::size_t at = 0; at < all.size();) {
        const bool batched = batch > 1 && CVelMainBLL::BeginSyncApplyBatch();
        for (const std::size_t end = std::min(all.size(), at + (batched ? batch : 1)); at < end; ++at) {
            const Packet& p = all[at];
            const auto t = Clock::now();
            bool databaseFailed = false;
            vel::apply::ReadPacket read = ahead.Take(at);
            if (!vel::apply::ApplyReadPacket(read, CString(p.name), databaseFailed)) ++failed;
            ahead.Free(std::move(read));
            auto& k = perKind[p.kind];
            ++k.first;
            k.second += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
        }
        const auto t = Clock::now();
        if (batched && !CVelMainBLL::EndSyncApplyBatch(TRUE)) ++failed;
        commitMs += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    }
    const double appliedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The outbox's thread writes the relays' and counters' files after each
    // commit: the run ends when the last of them is under its name. Their
    // sync is the thread's and the settling's, as it was before.
    const auto filesStart = Clock::now();
    vel::packet::AwaitOutboxFiles();
    const double filesMs = std::chrono::duration<double, std::milli>(Clock::now() - filesStart).count();
    const double ms = appliedMs + filesMs;
    const auto settleStart = Clock::now();
    const bool settled = vel::packet::SettleOutbox();
    const double settleMs = std::chrono::duration<double, std::milli>(Clock::now() - settleStart).count();
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    if (!report) return {ms, failed + (settled ? 0 : 1)};
    const double goal = 10000.0 * static_cast<double>(all.size()) / 10000.0;
    std::printf("%-10s %8s %12s %10s\n", "kind", "packets", "total ms", "ms each");
    for (const auto& [kind, v] : perKind)
        std::printf("%-10s %8d %12.1f %10.3f\n", kind.c_str(), v.first, v.second, v.second / v.first);
    if (batch > 1) std::printf("%-10s %8s %12.1f   (batches of %zu)\n", "commits", "", commitMs, batch);
    std::printf("files      %8s %12.1f   (written after the last commit, in 'all')\n", "", filesMs);
    std::printf("all        %8zu %12.1f %10.3f   goal under %.0f ms; %d failed\n", all.size(), ms,
                ms / static_cast<double>(all.size()), goal, failed);
    std::printf("settling  %8s %12.1f   (the files synced and their rows removed, not in 'all')%s\n", "", settleMs,
                settled ? "" : " FAILED");
    // The rest of the wall time is waiting for the disk: every packet is one
    // committed transaction (and its relay a file and the counter file).
    std::printf("cpu        %8s %12.1f %10.3f\n", "", cpuMs, cpuMs / static_cast<double>(all.size()));
    if (timer) {
        std::printf("statements %8d %12.1f\n", timer->Count(), timer->TotalMs());
        timer->PrintTop(400, static_cast<int>(all.size()));
        timer->PrintScans(30);
        timer.reset();
    }
    return {ms, failed};
}

} // namespace

int main(int argc, char** argv)
{
    const std::string root = vel::bench::PrepareProgramFolder(argc, argv, "syncapplybench");
    if (root.empty()) return 2;
    const int total = argc > 2 ? std::max(10, std::atoi(argv[2])) : 10000;
    // Packets per transaction, as the worker's batches (1: each alone).
    const std::size_t batch = argc > 3 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[3]))) : 1000;
    if (argc > 4) setenv("VEL_BENCH_MIX", argv[4], 1);
    const std::string client = root + "/client", host = root + "/host";
    for (const std::string& f : {client, host}) {
        fs::remove_all(f);
        fs::create_directories(f);
    }
    const char* keptEnv = std::getenv("VEL_BENCH_PACKETS");
    const std::string kept = keptEnv ? keptEnv : "", keptCount = kept + "/count-" + std::to_string(total);
    if (!kept.empty() && fs::exists(keptCount)) {
        std::printf("packets of %d taken from %s\n", total, kept.c_str());
        fs::copy(kept + "/CSDataUp", client + "/CSDataUp", fs::copy_options::recursive);
        fs::copy_file(kept + "/base.db", client + "/base.db");
    } else {
        if (!OpenMachine(client, L"M02", L"1", L"CLIENTKEY")) return 2;
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", L"2");
        std::printf("writing %d packets on the client machine...\n", total);
        if (!WritePackets(total)) return 2;
        CDBAdapter::GetInstance()->CloseDB();
        if (!kept.empty()) {
            fs::remove_all(kept);
            fs::create_directories(kept);
            fs::copy(client + "/CSDataUp", kept + "/CSDataUp", fs::copy_options::recursive);
            fs::copy_file(client + "/base.db", kept + "/base.db");
            std::ofstream(keptCount) << total << '\n';
        }
    }
    // The bills' money travels in receipt packets of its own, applied too.
    std::vector<Packet> all = TakePackets(client);
    fs::copy_file(client + "/base.db", host + "/VelDB.db", fs::copy_options::overwrite_existing);
    // VEL_BENCH_RECEIVER=client: the packets go to another client machine,
    // which passes nothing on (the relays' share is the difference).
    const bool asClient = std::getenv("VEL_BENCH_RECEIVER") && std::string(std::getenv("VEL_BENCH_RECEIVER")) == "client";
    if (!OpenMachine(host, asClient ? L"M03" : L"M01", asClient ? L"1" : L"0", L"HOSTKEY")) return 2;

    const Applied onDisk = ApplyAll(all, batch, true);
    // The same packets applied again in a folder in memory: what the disk's
    // files and syncs add is the difference.
    double memoryMs = -1;
    if (!std::getenv("VEL_BENCH_NO_MEMORY") && fs::is_directory("/dev/shm")) {
        CDBAdapter::GetInstance()->CloseDB();
        std::string memory = "/dev/shm/syncapplybench-XXXXXX";
        if (mkdtemp(memory.data()) != nullptr) {
            fs::copy_file(client + "/base.db", memory + "/VelDB.db");
            if (OpenMachine(memory, asClient ? L"M03" : L"M01", asClient ? L"1" : L"0", L"HOSTKEY")) {
                const Applied inMemory = ApplyAll(all, batch, false);
                if (inMemory.failed == 0) memoryMs = inMemory.ms;
            }
            CDBAdapter::GetInstance()->CloseDB();
            fs::remove_all(memory);
        }
        if (memoryMs >= 0)
            std::printf("in memory  %8zu %12.1f %10.3f   the same packets in a folder in /dev/shm; the disk's "
                        "share %.1f ms\n",
                        all.size(), memoryMs, memoryMs / static_cast<double>(all.size()), onDisk.ms - memoryMs);
    }
    const int failed = onDisk.failed;
    const double ms = onDisk.ms;
    const double goal = 10000.0 * static_cast<double>(all.size()) / 10000.0;
    CDBAdapter::GetInstance()->CloseDB();
    if (argc <= 1) fs::remove_all(root);
    const bool lean = vel::bench::ReportPeakResident();
    // 3: a packet failed (a fault, whatever the speed); 1: only too slow.
    if (failed != 0) return 3;
    return ms < goal && lean ? 0 : 1;
}
