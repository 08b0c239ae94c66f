# F5, F9, the autosave and the slots of saved games on the demo, on both drivers.
qm_test(ui_quick_save_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/quick_save_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
  LIBS qm_ui qm_scripting qm_models qm_input qm_platform qm_core
  LABELS e2e
  TIMEOUT 300
  ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null)
if(TARGET demo_project)
  add_dependencies(ui_quick_save_tests demo_project demo_scenes demo_models demo_scripts demo_fonts demo_gfx)
endif()
