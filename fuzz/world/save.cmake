qm_fuzzer(save_reader_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/save_reader_fuzz.cpp LIBS qm_world qm_databases qm_core)
qm_fuzzer(save_picture_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/save_picture_fuzz.cpp LIBS qm_world qm_render qm_core)
