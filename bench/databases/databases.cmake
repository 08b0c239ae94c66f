qm_bench(databases_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/databases_bench.cpp LIBS qm_world qm_databases qm_core)
