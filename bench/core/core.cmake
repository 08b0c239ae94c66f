qm_bench(core_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fbs_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/log_bench.cpp
  LIBS qm_core)
