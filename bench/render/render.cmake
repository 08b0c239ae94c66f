qm_bench(render_bench SOURCES render_bench.cpp LIBS qm_drivers qm_render qm_platform qm_core OpenGL::OpenGL)

# The demo yard's frame through the engine on both drivers, from the game folder.
qm_bench(driver_frame_bench SOURCES driver_frame_bench.cpp
  LIBS qm_world qm_databases qm_models qm_drivers qm_platform qm_core)
target_compile_definitions(driver_frame_bench PRIVATE QM_GAME_DIR="${QM_GAME_DIR}")
