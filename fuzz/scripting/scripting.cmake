qm_fuzzer(script_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/script_fuzz.cpp LIBS qm_scripting)
