qm_test(ui_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_test.cpp ${CMAKE_CURRENT_LIST_DIR}/screen_manager_test.cpp
  LIBS qm_ui qm_world qm_databases qm_render qm_input qm_core)

# The screens in the game on the demo project: the main menu, the game screen over the
# farm yard, credits, pause and the quit box, on the real OpenGL engine.
qm_test(ui_game_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_screens_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
  LIBS qm_ui qm_audio qm_scripting qm_models qm_input qm_platform qm_core
  LABELS e2e
  ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null)
if(TARGET demo_project)
  add_dependencies(ui_game_tests demo_project demo_scenes demo_models demo_scripts demo_fonts demo_gfx demo_sounds)
endif()

qm_test(ui_interface_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_interface_test.cpp
  LIBS qm_ui qm_scripting qm_world qm_databases qm_render qm_input qm_core)

# The in-game interface in the demo's farm yard on both engines: goldens and
# a replay of the player's input through the input driver.
qm_test(ui_interface_game_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface_game_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
  LIBS qm_ui qm_audio qm_scripting qm_models qm_input qm_platform qm_core
  LABELS e2e
  ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null)
if(TARGET demo_project)
  add_dependencies(ui_interface_game_tests demo_project demo_scenes demo_models demo_scripts demo_fonts demo_gfx demo_sounds)
endif()

# Picking with the demo's character and its collision model on the engine that draws nothing.
qm_test(ui_picking_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/picking_test.cpp
  LIBS qm_ui qm_scripting qm_world qm_models qm_databases qm_render qm_core)
if(TARGET demo_models)
  add_dependencies(ui_picking_tests demo_models)
endif()
