// Reads every packet of a folder the given number of rounds with the quick
// reader (ParsePacketText) and with jsoncpp's strict reader alone, and prints
// the time per packet of reading and of freeing the trees. Exit code 1 when
// a tree differs from jsoncpp's or a packet the quick reader should take is
// left to jsoncpp; 2 on a bad folder.
//   PacketReadBench <folder> [rounds]
#include "PacketFields.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Times {
    double read = 0, free = 0; // seconds
};

// Each tree is freed before the next is read, as the applier does.
template <class Reader> Times Run(const std::vector<std::string>& texts, int rounds, Reader read)
{
    Times t;
    Clock::duration reading{}, freeing{};
    for (int r = 0; r < rounds; ++r)
        for (const std::string& text : texts) {
            const auto a = Clock::now();
            Json::Value v = read(text);
            const auto b = Clock::now();
            Json::Value().swap(v);
            reading += b - a;
            freeing += Clock::now() - b;
        }
    t.read = std::chrono::duration<double>(reading).count();
    t.free = std::chrono::duration<double>(freeing).count();
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: PacketReadBench <folder> [rounds]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<std::string> texts;
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(argv[1], ec)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        texts.push_back(s.str());
        names.push_back(e.path().filename().string());
    }
    if (ec || texts.empty()) {
        std::fprintf(stderr, "no packets in %s\n", argv[1]);
        return 2;
    }
    size_t bytes = 0;
    for (const std::string& t : texts) bytes += t.size();

    // Every packet first: the same tree or the same refusal as jsoncpp's.
    int differ = 0, left = 0, refused = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        Json::Value quick;
        const bool taken = vel::packet::ReadStandardJson(texts[i], quick);
        try {
            const Json::Value judge = vel::packet::ParsePacketTextByJsoncpp(texts[i]);
            if (!taken) {
                ++left;
                std::printf("left to jsoncpp: %s\n", names[i].c_str());
            } else if (!vel::packet::SameTree(quick, judge)) {
                ++differ;
                std::printf("a different tree: %s\n", names[i].c_str());
            }
        } catch (const vel::packet::Refusal&) {
            ++refused;
            if (taken) {
                ++differ;
                std::printf("taken but refused by jsoncpp: %s\n", names[i].c_str());
            }
        }
    }

    const auto quick = Run(texts, rounds, [](const std::string& t) { return vel::packet::ParsePacketText(t); });
    const auto judge = Run(texts, rounds, [](const std::string& t) { return vel::packet::ParsePacketTextByJsoncpp(t); });
    const double n = static_cast<double>(texts.size()) * rounds;
    std::printf("%zu packets, %.1f MB, %d rounds; %d refused by both\n", texts.size(), bytes / 1e6, rounds, refused);
    std::printf("%-10s %14s %14s %14s\n", "reader", "read ns/pkt", "free ns/pkt", "MB/s read");
    for (const auto& [name, t] : {std::pair{"jsoncpp", judge}, std::pair{"quick", quick}})
        std::printf("%-10s %14.0f %14.0f %14.1f\n", name, t.read * 1e9 / n, t.free * 1e9 / n, bytes * rounds / 1e6 / t.read);
    std::printf("quick reading %.2fx, freeing %.2fx as fast as jsoncpp's\n", judge.read / quick.read, judge.free / quick.free);
    if (differ || left) {
        std::printf("FAILED: %d trees differ, %d packets left to jsoncpp\n", differ, left);
        return 1;
    }
    return 0;
}
