qm_test(world_save_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_game_test.cpp
  LIBS qm_world qm_databases qm_platform qm_core)
