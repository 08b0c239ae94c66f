qm_test(render_unit_tests
  SOURCES engine_test.cpp resources_test.cpp font_test.cpp
  LIBS qm_drivers qm_render qm_platform qm_core PNG::PNG ZLIB::ZLIB
  LABELS unit)
qm_test(render_gl_tests
  SOURCES gl_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
  LIBS qm_drivers qm_render qm_platform qm_core PNG::PNG ZLIB::ZLIB OpenGL::OpenGL
  LABELS gl)
qm_test(render_gl_startup_tests
  SOURCES gl_startup_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
  LIBS qm_drivers qm_render qm_platform qm_core
  LABELS gl)

# qmtool font end to end: a font and its page written where the loader looks for them,
# read back by the runtime's reader inside the tool.
if(TARGET qmtool)
  set(font_work ${CMAKE_CURRENT_BINARY_DIR}/qmtool_font.work)
  file(MAKE_DIRECTORY ${font_work})
  add_test(NAME qmtool.font.latin1
    COMMAND qmtool font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ${font_work}/Fonts/Test.fnt --size 14
    WORKING_DIRECTORY ${font_work})
  set_tests_properties(qmtool.font.latin1 PROPERTIES LABELS unit
    PASS_REGULAR_EXPRESSION "Test.fnt: 191 glyphs on 1 page")
  add_test(NAME qmtool.font.bad_arguments COMMAND qmtool font only_one_argument WORKING_DIRECTORY ${font_work})
  set_tests_properties(qmtool.font.bad_arguments PROPERTIES LABELS unit WILL_FAIL TRUE)
endif()
