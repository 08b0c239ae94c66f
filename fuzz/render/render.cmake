qm_fuzzer(fuzz_png_load SOURCE fuzz_png_load.cpp LIBS qm_render qm_platform qm_core PNG::PNG)
qm_fuzzer(fuzz_font_load SOURCE fuzz_font_load.cpp LIBS qm_render qm_platform qm_core)
qm_fuzzer(fuzz_d3d9_device SOURCE fuzz_d3d9_device.cpp LIBS qm_d3d9_device qm_platform)
