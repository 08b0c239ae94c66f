qm_fuzzer(project_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/project_fuzz.cpp LIBS qm_world qm_databases qm_core)
