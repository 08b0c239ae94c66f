qm_fuzzer(console_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/console_fuzz.cpp LIBS qm_app qm_drivers)
