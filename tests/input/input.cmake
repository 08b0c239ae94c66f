qm_test(input_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp LIBS qm_input qm_platform qm_core)
