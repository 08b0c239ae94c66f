qm_fuzzer(fbs_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/fbs_fuzz.cpp LIBS qm_core)
target_include_directories(fbs_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests)
qm_fuzzer(settings_file_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/settings_file_fuzz.cpp LIBS qm_core)
