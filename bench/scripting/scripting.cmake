qm_bench(scripting_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scripting_bench.cpp LIBS qm_scripting)
qm_bench(pattern_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pattern_bench.cpp LIBS qm_scripting)
