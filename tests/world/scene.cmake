qm_test(world_scene_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_loader_test.cpp
  LIBS qm_world)
