qm_bench(world_entity_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entity_bench.cpp
  LIBS qm_world)
target_compile_definitions(world_entity_bench PRIVATE QM_GAME_DIR="${QM_GAME_DIR}")
target_include_directories(world_entity_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
if(TARGET demo_models)
  add_dependencies(world_entity_bench demo_models)
endif()
