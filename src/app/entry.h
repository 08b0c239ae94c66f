// The runtime's process entry: start-up, the message loop and the exit sequence.
#pragma once

// Returns the process exit status: 0 after a normal run and for a second instance,
// 1 when start-up failed (the scene of a direct-scene run included). An exception that
// reaches it (out of memory, a thread that could not start) ends the process through
// RunGuarded.
int RunRuntime(int argc, char** argv);

// Runs run; an exception it lets out ends the process: one ERROR line under "GAME"
// with the reason, "Game.log" closed, status 1.
int RunGuarded(int (*run)(int, char**), int argc, char** argv);
