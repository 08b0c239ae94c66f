# The demo played to its end by its walkthrough replay, on both drivers and in Spanish.
if(TARGET demo_scenes)
  qm_test(app_walkthrough_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/walkthrough_e2e_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
    LIBS qm_app
    LABELS e2e
    TIMEOUT 900
    ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null)
  add_dependencies(app_walkthrough_e2e demo_content)
endif()

