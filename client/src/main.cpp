// VelClient: the main program.
#include "HeapPages.h"
#include "VelMainApp.h"

#include <clocale>

#ifdef VEL_HAVE_WEBENGINE
#include "web/AppWebEngine.h"
#endif

namespace {
CVelMainApp theApp;
}

int main(int argc, char** argv)
{
    vel::UseHeapHugePages(argv);
    std::setlocale(LC_ALL, "C.UTF-8");
    CVelMainApp::SetArguments(argc, argv);
#ifdef VEL_HAVE_WEBENGINE
    vel::appmarket::InstallWebEngineView();
#endif
    return AfxWinMain(argc, argv);
}
