// VelUpdate: the updater beside the main program.
#include "VelUpdateApp.h"

#include <clocale>

namespace {
CVelUpdateApp theUpdater;
}

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    CVelUpdateApp::SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
