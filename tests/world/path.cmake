qm_test(world_path_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_network_test.cpp
  LIBS qm_world)
