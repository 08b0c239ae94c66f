# A frame of the demo's main menu on the OpenGL engine, the game started on the demo
# project from the game folder.
qm_bench(ui_menu_frame_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_frame_bench.cpp
  LIBS qm_ui qm_scripting qm_models qm_input qm_platform qm_core)
target_compile_definitions(ui_menu_frame_bench PRIVATE QM_GAME_DIR="${QM_GAME_DIR}")

# The in-game interface's update over a crowd of pickable demo characters, headless.
qm_bench(ui_interface_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface_bench.cpp
  LIBS qm_ui qm_scripting qm_world qm_models)
target_compile_definitions(ui_interface_bench PRIVATE QM_GAME_DIR="${QM_GAME_DIR}")
target_include_directories(ui_interface_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
if(TARGET demo_models)
  add_dependencies(ui_interface_bench demo_models)
endif()
