qm_test(databases_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/databases_test.cpp LIBS qm_databases)
