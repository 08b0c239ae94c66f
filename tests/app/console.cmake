# The developer console and the statistics overlay on an engine that draws nothing.
qm_test(app_console SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp LIBS qm_app)

# Goldens of the console and the overlay drawn by both drivers, in the demo's console font.
if(TARGET demo_fonts)
  qm_test(app_console_frames SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_frames_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
    LIBS qm_app
    LABELS gl
    ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen)
  add_dependencies(app_console_frames demo_fonts)
endif()

# Replayed input in a direct-scene run of the demo's farm yard on OpenGL.
if(TARGET demo_scenes)
  qm_test(app_console_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_e2e_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
    LIBS qm_app
    LABELS e2e
    ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null)
  add_dependencies(app_console_e2e demo_project demo_scenes demo_models demo_scripts demo_fonts demo_gfx demo_sounds)
endif()
