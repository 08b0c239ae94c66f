// The runtime's process entry: start-up, the message loop and the exit sequence.
#pragma once

// Returns the process exit status: 0 after a normal run and for a second instance,
// non-zero when start-up failed.
int RunRuntime(int argc, char** argv);
