qm_fuzzer(preferences_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/preferences_fuzz.cpp LIBS qm_app)
