qm_bench(models_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/models_bench.cpp
  LIBS qm_models qm_render qm_core qm_platform)
target_compile_definitions(models_bench PRIVATE QM_GAME_DIR="${QM_GAME_DIR}")
target_include_directories(models_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
