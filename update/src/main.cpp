// VelUpdate: the updater beside the main program.
#include "VelUpdateApp.h"

#include <sys/stat.h>

#include <clocale>

namespace {
// What the updater writes (its record, logs, downloads) is the shop's own,
// as the main program keeps its files; set before any static object of the
// program may open its log.
__attribute__((constructor(101))) void KeepUpdaterFilesPrivate() { ::umask(077); }

CVelUpdateApp theUpdater;
} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    if (CVelUpdateApp::IsRecoverArgument(argc, argv)) return CVelUpdateApp::RecoverAndStart();
    CVelUpdateApp::SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
