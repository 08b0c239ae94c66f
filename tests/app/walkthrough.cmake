# The demo played to its end by its walkthrough replay, on both drivers and in Spanish,
# saving on its way; then each of those saves loaded and the rest played from there,
# one test each, once the walkthrough has kept them. Those runs take minutes of the
# machine and go through no code the other tests leave out, so the sanitizer build
# skips them (CMakePresets.json).
if(TARGET demo_scenes)
  qm_test(app_walkthrough_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/walkthrough_e2e_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
    LIBS qm_app
    LABELS e2e
    TIMEOUT 900
    ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
    PROPERTIES FIXTURES_SETUP walkthrough_saves)
  add_dependencies(app_walkthrough_e2e demo_content)
  qm_test(app_walkthrough_load_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/walkthrough_load_e2e_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
    LIBS qm_app
    LABELS e2e
    TIMEOUT 900
    ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
    PROPERTIES FIXTURES_REQUIRED walkthrough_saves)
  add_dependencies(app_walkthrough_load_e2e demo_content)
endif()
