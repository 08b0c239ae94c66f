qm_bench(d3d9_device_bench SOURCES d3d9_device_bench.cpp LIBS qm_d3d9_device qm_platform)
qm_bench(d3d9_frame_bench SOURCES d3d9_frame_bench.cpp LIBS qm_d3d9_device qm_platform OpenGL::OpenGL)
