// Version of the control library, read by the updater and the about page.
extern "C" const char* VelControlVersion() { return "0.1.0"; }
