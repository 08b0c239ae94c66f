qm_test(platform_system SOURCES system_test.cpp LIBS qm_platform)
qm_test(platform_user_folders SOURCES user_folders_test.cpp LIBS qm_platform)
