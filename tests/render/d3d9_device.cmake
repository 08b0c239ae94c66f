# The software device on its own; the present case runs on SDL's dummy video driver.
qm_test(d3d9_device_tests
  SOURCES d3d9/device/rasterizer_test.cpp d3d9/device/pipeline_test.cpp
    d3d9/device/tile_queue_test.cpp
  LIBS qm_d3d9_device qm_platform
  ENV SDL_VIDEODRIVER=dummy
  LABELS unit)
