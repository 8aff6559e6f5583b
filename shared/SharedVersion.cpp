// Placeholder unit so the shared data-access library exists before its classes.
namespace vel_shared { int SharedVersion() { return 1; } }
