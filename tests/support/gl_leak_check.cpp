// Leak checking for the GL test programs. Mesa unloads its software driver when a
// context goes, and what the driver keeps until exit then looks leaked: the pointers to
// it lived in the unmapped module. KeepGlDriversLoaded(), called once a context exists,
// pins every loaded driver module so those blocks stay reachable; the suppressions
// cover what such libraries really keep. (The full unwinder, the other way to see
// their frames, deadlocks against llvmpipe's JIT registering its unwind tables.)
#include "support/gl_leak_check.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libGLX_mesa.so\n"
         "leak:libGLdispatch.so\n"
         "leak:libglapi.so\n"
         "leak:libEGL_mesa.so\n"
         "leak:libEGL.so\n"
         "leak:libSDL2-2.0.so\n";
}

void KeepGlDriversLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "/dri/") || std::strstr(name, "libgallium") ||
                     std::strstr(name, "libLLVM") || std::strstr(name, "mesa"))) {
          dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}
