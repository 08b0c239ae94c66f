// Leak checking in test programs that create OpenGL contexts (see gl_leak_check.cpp).
#pragma once

// Call once a context exists: pins Mesa's driver modules so what they keep until exit
// stays reachable for LeakSanitizer.
void KeepGlDriversLoaded();
