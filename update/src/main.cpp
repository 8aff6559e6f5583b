// VelUpdate: the updater beside the main program.
#include "VelUpdateApp.h"

#include <sys/stat.h>

#include <clocale>

namespace {
CVelUpdateApp theUpdater;
}

int main(int argc, char** argv)
{
    // What the updater writes (its record, logs, downloads) is the shop's
    // own, as the main program keeps its files.
    ::umask(077);
    std::setlocale(LC_ALL, "C.UTF-8");
    if (CVelUpdateApp::IsRecoverArgument(argc, argv)) return CVelUpdateApp::RecoverAndStart();
    CVelUpdateApp::SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
