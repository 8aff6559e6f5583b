/*
 * Rebuilds this process's own command line from /proc, starts it as a new process and then asks
 * the main window to close. Before the start, RestartProgram renews the database connection, ends
 * the helper process and sets the RESTART mark in the ini file. If the start fails, the mark is
 * taken back and this instance goes on running.
 */
#include "Restart.h"

#include "DBAdapter.h"
#include "Process.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainDlg.h"

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace vel::admin {

namespace {

std::string OwnProgram()
{
    char buf[4096];
    // readlink adds no terminating null, so the string is built from the returned length. A
    // failure gives an empty string.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// The arguments this process was started with (without the program).
std::vector<std::string> OwnArguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    while (start < all.size()) {
        // Each argument ends in a null byte, so a, null, null, b, null gives a, an empty argument
        // and b. Empty arguments must survive, or the later ones would change places.
        const size_t end = all.find('\0', start);
        args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The first entry is the program as it was called; RestartProgram uses the path from
    // OwnProgram instead.
    if (!args.empty()) args.erase(args.begin());
    return args;
}

} // namespace

CString QuoteArgument(const std::string& arg)
{
    const CString a(arg.c_str());
    // An empty argument needs the quotes, as it would otherwise vanish from the line.
    if (!a.IsEmpty() && a.FindOneOf(L" \t\"") < 0) return a;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (int i = 0; i < a.GetLength(); ++i) {
        const wchar_t ch = a[i];
        if (ch == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes matter only in front of a quote, where each is doubled and one more escapes
        // the quote: a\"b becomes "a\\\"b". Before other characters they are written as counted.
        out.append(ch == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += ch;
    }
    out.append(slashes * 2, L'\\');
    out += L'"';
    return CString(out.c_str());
}

void RestartProgram(CVelMainDlg* pMain)
{
    if (pMain) pMain->AddEventLog(L"93");
    const std::string program = OwnProgram();
    CString cmdLine = QuoteArgument(program);
    for (const std::string& arg : OwnArguments()) cmdLine += L" " + QuoteArgument(arg);

    // The connection is renewed, so the closing window still has its database.
    try {
        // Closing and opening have separate try blocks, so a failure to close doesn't prevent the
        // attempt to open again.
        CDBAdapter::GetInstance()->CloseDB();
        CDBAdapter::DestroyInstance();
    } catch (...) {
    }
    try {
        CDBAdapter::GetInstance()->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
    } catch (...) {
    }
    CUtil::KillProcess(L"VelPal.exe");
    // The new instance's single-instance check lets it start while this one closes.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"RESTART", L"1");

    STARTUPINFO si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcess may write into the command line, so it gets a copy of its own, with the
    // terminating null included by the + 1.
    std::vector<wchar_t> line(cmdLine.GetString(), cmdLine.GetString() + cmdLine.GetLength() + 1);
    const BOOL started = ::CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                                         nullptr, &si, &pi);
    if (started && pMain && pMain->IsWindow()) {
        pMain->PostMessage(WM_CLOSE, 0, 0);
        return;
    }
    // Nothing was started: this instance stays, rather than leaving the shop
    // without a running program.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"RESTART", L"0");
    CSuperLog::WriteLog(L"重新启动失败：" + cmdLine, 1, true);
    if (pMain) vel::client::ShowBox(pMain, L"Brenmora重新启动失败，请手动重新打开程序！", 48, 0);
}

} // namespace vel::admin
