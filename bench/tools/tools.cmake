# qmtool's source readers, built from its own sources without its main.
if(TARGET qmtool)
  qm_bench(tools_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools_bench.cpp ${PROJECT_SOURCE_DIR}/tools/qmtool/cmd_build.cpp
           ${PROJECT_SOURCE_DIR}/tools/qmtool/unicode_compose.cpp ${PROJECT_SOURCE_DIR}/tools/qmtool/scene_checks.cpp
           ${PROJECT_SOURCE_DIR}/tools/qmtool/output_file.cpp
           LIBS qm_world qm_databases qm_core)
  target_include_directories(tools_bench PRIVATE ${PROJECT_SOURCE_DIR}/tools/qmtool)
endif()
