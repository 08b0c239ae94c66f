qm_test(render_unit_tests
  SOURCES engine_test.cpp resources_test.cpp font_test.cpp
  LIBS qm_render qm_render_opengl qm_platform qm_core PNG::PNG ZLIB::ZLIB
  LABELS unit)
qm_test(render_gl_tests
  SOURCES gl_test.cpp
  LIBS qm_render qm_render_opengl qm_platform qm_core PNG::PNG ZLIB::ZLIB OpenGL::OpenGL
  LABELS gl)
qm_test(render_gl_startup_tests
  SOURCES gl_startup_test.cpp
  LIBS qm_render qm_render_opengl qm_platform qm_core
  LABELS gl)
