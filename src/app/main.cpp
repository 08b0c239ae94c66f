/*
 * Hands the process arguments to the runtime and returns its exit status.
 */
#include "app/entry.h"

int main(int argc, char** argv) {
  return RunRuntime(argc, argv);
}
