qm_bench(scripting_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scripting_bench.cpp LIBS qm_scripting)
