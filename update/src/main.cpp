// The updater. Checking the server and applying updates is not built yet:
// it only answers that there is nothing to do, so that the main program's
// silent start of it stays harmless.
#include <cstdio>

int main(int /*argc*/, char** /*argv*/)
{
    return 0;
}
