qm_test(scripting_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_manager_test.cpp ${CMAKE_CURRENT_LIST_DIR}/script_api_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/script_scene_test.cpp ${CMAKE_CURRENT_LIST_DIR}/script_sandbox_test.cpp
        LIBS qm_scripting)

# The scene script of the demo's farm yard in a direct-scene run of the game.
qm_test(game_scripts_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_scripts_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
  LIBS qm_scripting qm_models qm_input qm_platform qm_core
  LABELS e2e
  ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen)
if(TARGET demo_project)
  add_dependencies(game_scripts_tests demo_project demo_scenes demo_models demo_scripts demo_sounds)
endif()
