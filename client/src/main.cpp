// VelClient: the main program.
#include "HeapPages.h"
#include "ProgramFolder.h"
#include "VelMainApp.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef VEL_HAVE_WEBENGINE
#include "web/AppWebEngine.h"
#endif

namespace {
CVelMainApp theApp;

// "VelClient CHECKSTART [folder]": the program got past the loader (every
// library it needs is on this machine); then every plug-in below
// <folder>/Plugin (the program's own folder by default) is loaded with all
// its symbols bound. 0 when all of them load. The updater asks this of a new
// program before it puts it in place.
int CheckStart(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::read_symlink("/proc/self/exe", ec).parent_path();
    // What the plug-ins open as they load (the shop's databases among them)
    // is opened in a scratch folder, never in the program folder.
    std::string scratch = (fs::temp_directory_path(ec) / "velcheck.XXXXXX").string();
    if (ec || !::mkdtemp(scratch.data())) {
        std::fprintf(stderr, "no scratch folder for the check\n");
        ::_exit(1);
    }
    vel::SetProgramFolder(CString(scratch));
    int failed = 0;
    for (fs::recursive_directory_iterator it(folder / "Plugin", ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".so") continue;
        if (!::dlopen(it->path().c_str(), RTLD_NOW | RTLD_LOCAL)) {
            std::fprintf(stderr, "%s\n", ::dlerror());
            ++failed;
        }
    }
    fs::remove_all(scratch, ec);
    std::fflush(stderr);
    // Nothing of the program was started: its plug-ins' ends are not run.
    ::_exit(failed ? 1 : 0);
}
} // namespace

int main(int argc, char** argv)
{
    vel::UseHeapHugePages(argv);
    if (argc >= 2 && std::strcmp(argv[1], "CHECKSTART") == 0) return CheckStart(argc, argv);
    std::setlocale(LC_ALL, "C.UTF-8");
    CVelMainApp::SetArguments(argc, argv);
#ifdef VEL_HAVE_WEBENGINE
    vel::appmarket::InstallWebEngineView();
#endif
    return AfxWinMain(argc, argv);
}
