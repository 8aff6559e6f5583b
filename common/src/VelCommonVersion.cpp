// Version of the utility library, read by the updater and the about page.
extern "C" const char* VelCommonVersion() { return "0.1.0"; }
