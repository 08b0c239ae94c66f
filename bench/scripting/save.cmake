# A save and a load of the demo yard in a running game, on the OpenGL engine.
qm_bench(save_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp
  LIBS qm_scripting qm_models qm_input qm_platform qm_core)
target_compile_definitions(save_bench PRIVATE QM_GAME_DIR="${QM_GAME_DIR}")
