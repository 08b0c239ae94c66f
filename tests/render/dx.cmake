# The Direct3D 9 driver on the software device; SDL's dummy video driver is enough.
qm_test(render_dx_tests
  SOURCES dx_test.cpp
  LIBS qm_drivers qm_render qm_platform qm_core PNG::PNG ZLIB::ZLIB
  ENV SDL_VIDEODRIVER=dummy
  LABELS unit)
qm_test(render_dx_startup_tests
  SOURCES dx_startup_test.cpp
  LIBS qm_drivers qm_render qm_platform qm_core
  ENV SDL_VIDEODRIVER=dummy
  LABELS unit)
