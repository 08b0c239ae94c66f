qm_test(world_entity_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entity_test.cpp
  LIBS qm_world)
