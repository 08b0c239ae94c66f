qm_fuzzer(save_reader_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/save_reader_fuzz.cpp LIBS qm_world qm_databases qm_core)
