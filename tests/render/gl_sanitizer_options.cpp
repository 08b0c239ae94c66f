// Sanitizer defaults for the GL test programs. Mesa and SDL leave allocations behind in
// driver modules they unload before exit, so leak reports carry no usable frames to
// suppress by (the full unwinder that would see them makes llvmpipe far too slow).
// Memory errors are still caught here; leaks are checked by the unit programs.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}
