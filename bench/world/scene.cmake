qm_bench(world_scene_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_bench.cpp
  LIBS qm_world)
