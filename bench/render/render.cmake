qm_bench(render_bench SOURCES render_bench.cpp LIBS qm_render qm_render_opengl qm_platform qm_core)
