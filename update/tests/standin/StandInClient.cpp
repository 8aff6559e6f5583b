// A stand-in for the main program in the updater's process tests. It writes
// one line, "<pid> <version of its own file> <arguments>", to standin.log
// beside its file and to its output, then runs until it is ended. Asked
// "CHECKSTART" (the updater's check of a new program) it only ends with 0,
// as the main program does once its libraries loaded.
#include "Util.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "CHECKSTART") return 0;
    std::string line = std::to_string(::getpid()) + " " + CUtil::GetMainVersion(L"/proc/self/exe").ToUtf8();
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.resize(n > 0 ? static_cast<size_t>(n) : 0);
    const std::string folder = self.substr(0, self.rfind('/'));
    {
        std::ofstream log(folder + "/standin.log", std::ios::app);
        log << line << "\n";
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    for (;;) ::pause();
}
