// The string functions whose work a script's instruction count does not see: the
// pattern functions (find, match, gmatch, gsub) and rep. One call of the stock ones can
// run for minutes (backtracking patterns, a huge repeat count) inside a single
// instruction, so a script replaces them with these, which keep the language's
// behaviour and results but fail as an ordinary script error once their work is spent.
//
// Pattern work is counted in steps: one pattern item tried at one place of the subject,
// or one character scanned by a repetition, a balance or a back reference. Every call
// made with one budget draws on it, a loop of calls included, so its owner refills it
// (the script, at every resume). Plain finds run in linear time and cost nothing.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

struct StringBudget {
  std::int64_t stepsLeft = 0;
  int steps = 0;              // what a refill gives, for the message
  std::size_t maxResult = 0;  // the longest string rep builds
};

// Replaces those functions in the state's string table (opened before) with ones that
// draw on budget, which must outlive the state.
void OpenBoundedStrings(lua_State* state, StringBudget* budget);
