// The library NeedsLibStandIn needs.
int VelNeededStandInValue() { return 0; }
