qm_bench(render_bench SOURCES render_bench.cpp LIBS qm_drivers qm_render qm_platform qm_core OpenGL::OpenGL)
