qm_fuzzer(command_line_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/command_line_fuzz.cpp LIBS qm_app)
