qm_test(scripting_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_manager_test.cpp LIBS qm_scripting)
