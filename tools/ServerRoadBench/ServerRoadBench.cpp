// Speed of the server road: encoding a 1 KB request parameter and decoding
// an encrypted reply, and downloads from a loopback server with and without
// a task (whose 300 ms pause after each 51200-byte chunk is part of the
// protocol's progress reporting).
#include "AESHelper.h"
#include "BenchMemory.h"
#include "DownLoadTask.h"
#include "HttpHelper.h"
#include "NetClient.h"
#include "ProgramFolder.h"
#include "StandInServer.h"
#include "VelServerUrlEx.h"
#include "VelTest.h"

#include <chrono>
#include <cstdio>
#include <string>

using Clock = std::chrono::steady_clock;

static double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int main()
{
    std::string folder = vel::testing::MakeTempFolder("velbench");
    // Points the program folder at a temporary one for the run; it is reset before that folder is
    // deleted.
    vel::SetProgramFolder(CString(folder));

    // 1. A 1 KB parameter, encoded; a 1 KB encrypted reply, decoded.
    CString value(L'x', 1000);
    vel::testing::StandInServer server;
    std::string replyPlain(1024, 'r');
    // Encrypted once, outside the timed loop, so only the decoding of the reply is measured.
    CString reply(server.EncryptReply(replyPlain).c_str());
    const int rounds = vel::bench::Sized(2000, 50);
    // Adds up the lengths of all results and is printed with the time, so the work in the loop has
    // a visible use.
    size_t sink = 0;
    auto t0 = Clock::now();
    // Each round fills the login parameter afresh, encrypts it and decrypts the same reply, so the
    // time per round covers all three steps.
    for (int i = 0; i < rounds; ++i) {
        CString plain;
        CVelServerUrlEx::FillParam(plain, CVelServerUrlEx::m_VELSERVER_LOGIN_PARAM, {value, L"secret"});
        sink += CAESHelper::EncryptParam(plain).GetLength();
        sink += CAESHelper::DecryptReply(reply).GetLength();
    }
    double perRound = Ms(Clock::now() - t0) / rounds;
    std::printf("encode 1 KB parameter + decode 1 KB reply: %.3f ms per request (%zu)\n", perRound, sink);

    // 2. Downloads from the loopback server.
    const size_t big = static_cast<size_t>(vel::bench::Sized(32, 2)) << 20;
    vel::testing::StandInAnswer bigAnswer;
    bigAnswer.body = std::string(big, 'd');
    server.SetAnswer("/big.bin", bigAnswer);
    vel::net::Request r;
    r.url = server.Url("/big.bin");
    t0 = Clock::now();
    {
        // The inner block ends the connection's life before the clock is read, so closing it
        // counts as part of the time.
        vel::net::Connection c(r);
        c.Open();
        std::string buf(65536, '\0');
        // The data is read in pieces of up to 64 KiB and dropped, which gives a figure without any
        // file writing to set beside HttpDownLoadFile.
        while (c.Read(buf.data(), buf.size()) > 0) {
        }
    }
    double raw = Ms(Clock::now() - t0);
    // MiB divided by milliseconds, times 1000, gives MiB per second: 32 MiB in 16 ms is 2000
    // MiB/s.
    std::printf("loopback read of %zu MiB: %.0f ms (%.0f MiB/s)\n", big >> 20, raw, (big >> 20) / raw * 1000);
    CString target = CString(folder.c_str()) + L"/big.bin";
    t0 = Clock::now();
    int ok = CHttpHelper::HttpDownLoadFile(CString(r.url.c_str()), target);
    double plainDl = Ms(Clock::now() - t0);
    std::printf("HttpDownLoadFile of %zu MiB: %s in %.0f ms (%.0f MiB/s)\n", big >> 20, ok ? "ok" : "FAILED", plainDl,
                (big >> 20) / plainDl * 1000);

    // 409,600 bytes, exactly eight full chunks, so the pauses account for 2400 ms of the time
    // printed below.
    const size_t small = 51200 * 8;
    vel::testing::StandInAnswer smallAnswer;
    smallAnswer.body = std::string(small, 's');
    server.SetAnswer("/small.bin", smallAnswer);
    CDownLoadTask task;
    t0 = Clock::now();
    // Writes to the same target path as the download before it.
    ok = CHttpHelper::HttpDownLoadFile(CString(server.Url("/small.bin").c_str()), target, &task);
    double taskDl = Ms(Clock::now() - t0);
    std::printf("HttpDownLoadFile with a task, %zu bytes in 8 chunks: %s in %.0f ms (pauses 8 x 300 ms = 2400 ms)\n",
                small, ok ? "ok" : "FAILED", taskDl);

    // Goes before RemoveTree, so the program folder no longer names a directory that is being
    // deleted.
    vel::ResetProgramFolder();
    vel::testing::RemoveTree(folder);
    const bool lean = vel::bench::ReportPeakResident();
    // Among the times only the encode and decode round has a goal, under 1 ms; the download speeds
    // are printed for information.
    return vel::bench::Goal(perRound < 1.0) && ok && lean ? 0 : 1;
}
