// VelClient: the main program.
#include "HeapPages.h"
#include "VelMainApp.h"

#include <clocale>

namespace {
CVelMainApp theApp;
}

int main(int argc, char** argv)
{
    vel::UseHeapHugePages(argv);
    std::setlocale(LC_ALL, "C.UTF-8");
    CVelMainApp::SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
