qm_fuzzer(fuzz_png_load SOURCE fuzz_png_load.cpp LIBS qm_render qm_platform qm_core PNG::PNG)
qm_fuzzer(fuzz_font_load SOURCE fuzz_font_load.cpp LIBS qm_render qm_platform qm_core)
qm_fuzzer(fuzz_d3d9_device SOURCE fuzz_d3d9_device.cpp LIBS qm_d3d9_device qm_platform)
# Pictures made into each driver's images, sprites and textures.
qm_fuzzer(texture_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/texture_fuzz.cpp
  LIBS qm_render_opengl qm_render_d3d9 qm_render qm_platform qm_core)
# Mesa's driver keeps blocks until exit that LeakSanitizer would call leaked.
target_sources(texture_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp)
target_include_directories(texture_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests)
