qm_test(platform_system SOURCES system_test.cpp LIBS qm_platform)
