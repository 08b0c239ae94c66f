qm_bench(core_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fbs_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/log_bench.cpp
  LIBS qm_core)
target_compile_definitions(core_bench PRIVATE QM_GAME_DIR="${QM_GAME_DIR}")
