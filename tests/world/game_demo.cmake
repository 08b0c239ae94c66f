# The game started on the demo project that qmtool built into the game folder.
qm_test(game_demo_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_demo_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
  LIBS qm_world qm_databases qm_input qm_platform qm_core
  LABELS e2e
  ENV QM_NO_MESSAGE_BOXES=1)
if(TARGET demo_project)
  add_dependencies(game_demo_tests demo_project)
endif()

# A direct-scene run of the demo's farm yard, baked background and depth included.
if(TARGET demo_scenes)
  qm_test(scene_demo_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_demo_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
    LIBS qm_world qm_databases qm_input qm_platform qm_core
    LABELS e2e
    ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen)
  add_dependencies(scene_demo_tests demo_project demo_scenes demo_models)
endif()

# The demo's scripts, script database, texts and scene as built into the game folder.
if(TARGET demo_scenes)
  qm_test(demo_content_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_content_test.cpp
    LIBS qm_scripting qm_world qm_databases qm_core
    LABELS e2e)
  add_dependencies(demo_content_tests demo_project demo_scenes demo_scripts)
endif()
