qm_bench(world_path_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_bench.cpp
  LIBS qm_world)
target_include_directories(world_path_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
