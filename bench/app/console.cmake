# The console's frame with thousands of printed lines, on an engine that draws nothing.
qm_bench(app_console_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_bench.cpp LIBS qm_app)
target_compile_definitions(app_console_bench PRIVATE QM_GAME_DIR="${QM_GAME_DIR}")
