qm_fuzzer(fbs_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/fbs_fuzz.cpp LIBS qm_core)
