#pragma once
// Ports for the loopback servers of tests and benchmarks.

namespace trasovka {

// A loopback TCP port on which nobody listens at the moment of asking (the
// system's choice of a free port), or -1 when none could be had.
int unusedLoopbackPort();

} // namespace trasovka
