# A saved game of the demo yard loaded into a game started anew.
qm_test(save_restore_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_restore_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
  LIBS qm_scripting qm_models qm_input qm_platform qm_core
  LABELS e2e
  ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen)
if(TARGET demo_project)
  add_dependencies(save_restore_tests demo_project demo_scenes demo_models demo_scripts demo_sounds)
endif()
