qm_test(core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/log_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fbs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vfs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/math_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/name_index_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/system_info_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_file_test.cpp
  LIBS qm_core
  ENV QM_NO_MESSAGE_BOXES=1)
