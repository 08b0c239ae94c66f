qm_test(databases_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/databases_test.cpp LIBS qm_databases)

if(TARGET qmtool)
  qm_test(qmtool_database_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/qmtool_roundtrip_test.cpp LIBS qm_world qm_databases)
  add_dependencies(qmtool_database_tests qmtool)
endif()
