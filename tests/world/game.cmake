qm_test(game_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_test.cpp
  LIBS qm_world qm_databases qm_input qm_platform qm_core
  ENV QM_NO_MESSAGE_BOXES=1)
# On the real OpenGL engine: the GL tests' leak-check support (Mesa's driver modules).
qm_test(game_start_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_start_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
  LIBS qm_world qm_audio qm_databases qm_input qm_platform qm_core
  LABELS gl
  ENV QM_NO_MESSAGE_BOXES=1)
if(TARGET demo_sounds)
  add_dependencies(game_start_tests demo_sounds)
endif()
