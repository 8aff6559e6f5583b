// A program that needs a library of its own (VelNeededStandIn) found beside
// it: copied without that library, the loader refuses to start it, as a new
// VelClient is refused on a machine that lacks a library it needs.
int VelNeededStandInValue();

int main() { return VelNeededStandInValue(); }
