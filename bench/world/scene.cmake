qm_bench(world_scene_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_bench.cpp
  LIBS qm_world)

# On the OpenGL engine with the demo's baked yard from the game folder.
qm_bench(world_scene_frame_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_frame_bench.cpp
  LIBS qm_world qm_databases qm_models qm_platform qm_core)
target_compile_definitions(world_scene_frame_bench PRIVATE QM_GAME_DIR="${QM_GAME_DIR}")

# Loads and resets whose cost must grow with the game's size, not its square.
qm_bench(world_game_size_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_size_bench.cpp
  LIBS qm_world qm_databases qm_core)
