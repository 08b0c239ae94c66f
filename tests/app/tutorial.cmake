# The README's tutorial game played through by its replay.
if(TARGET tutorial_content)
  qm_test(app_tutorial_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tutorial_e2e_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
    LIBS qm_app
    LABELS e2e
    TIMEOUT 600
    ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null)
  add_dependencies(app_tutorial_e2e demo_content)
endif()
