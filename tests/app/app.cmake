qm_test(app_command_line SOURCES command_line_test.cpp LIBS qm_app)
qm_test(app_preferences SOURCES preferences_test.cpp LIBS qm_app)
qm_test(app_entry SOURCES entry_test.cpp LIBS qm_app)
qm_test(app_user_settings SOURCES user_settings_test.cpp LIBS qm_app)
# Every saver on a full disk and in a read-only folder.
qm_test(app_saves SOURCES saves_test.cpp LIBS qm_app)
qm_test(app_script_sound SOURCES script_sound_test.cpp LIBS qm_app ENV QM_NO_MESSAGE_BOXES=1)
if(TARGET demo_sounds)
  add_dependencies(app_script_sound demo_sounds)
endif()

# The built runtime as a real process: single instance, start-up failures, stop signals.
# It runs on the demo's content, which only a build with the tools makes.
if(TARGET demo_project)
  qm_test(app_runtime_e2e SOURCES runtime_e2e_test.cpp LIBS qm_render qm_core PNG::PNG ZLIB::ZLIB LABELS e2e
    TIMEOUT 120)
  target_compile_definitions(app_runtime_e2e PRIVATE QM_RUNTIME_PATH="$<TARGET_FILE:Quenmoor>"
    QM_STUCK_IN_C_PATH="$<TARGET_FILE:stuck_in_c>")
  target_link_libraries(app_runtime_e2e PRIVATE PkgConfig::X11)
  add_dependencies(app_runtime_e2e Quenmoor demo_content stuck_in_c)
  # Preloaded into the runtime by the cases of a game stuck in C.
  add_library(stuck_in_c MODULE ${CMAKE_CURRENT_LIST_DIR}/stuck_in_c.cpp)
  target_link_libraries(stuck_in_c PRIVATE ${CMAKE_DL_LIBS})
endif()

# The options screen in the game on the demo: its volume heard in OpenAL Soft's wave
# backend recording, its settings kept for the next start.
if(TARGET demo_scenes)
  qm_test(app_options_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_e2e_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
    LIBS qm_app
    LABELS e2e
    TIMEOUT 300
    ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=wave
        ALSOFT_CONF=${PROJECT_SOURCE_DIR}/tests/audio/wave_backend.conf)
  add_dependencies(app_options_e2e demo_content)
endif()

# The demo's music in the game, heard in OpenAL Soft's wave backend recording.
if(TARGET demo_scenes)
  qm_test(app_music_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_e2e_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
    LIBS qm_app
    LABELS e2e
    TIMEOUT 300
    ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=wave
        ALSOFT_CONF=${PROJECT_SOURCE_DIR}/tests/audio/wave_backend.conf)
  add_dependencies(app_music_e2e demo_content)
endif()
