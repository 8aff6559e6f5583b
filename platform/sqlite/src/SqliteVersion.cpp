#include <sqlite3.h>
// Version of the database engine the wrapper runs on.
extern "C" const char* VelSQLiteEngineVersion() { return sqlite3_libversion(); }
