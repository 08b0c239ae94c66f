qm_test(platform_window SOURCES window_test.cpp LIBS qm_platform PkgConfig::SDL2)
# The GL drivers are loaded for the software surface case that starts from an OpenGL window.
qm_test(platform_software_surface SOURCES software_surface_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp LIBS qm_platform LABELS gl)
qm_test(platform_window_gl SOURCES window_gl_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp LIBS qm_platform PkgConfig::SDL2 LABELS gl)
qm_test(platform_frame_pacer SOURCES frame_pacer_test.cpp LIBS qm_platform)
