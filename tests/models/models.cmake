qm_test(models_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/readers_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/animation_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dictionary_test.cpp
  LIBS qm_models qm_render qm_core qm_platform)
if(TARGET demo_models)
  add_dependencies(models_tests demo_models)
endif()

qm_test(models_gl_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/character_gl_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
  LIBS qm_models qm_drivers qm_render qm_core qm_platform PNG::PNG
  LABELS gl)
if(TARGET demo_models)
  add_dependencies(models_gl_tests demo_models)
endif()

if(TARGET qmtool AND TARGET qm_databases)
  qm_test(models_import_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/import_test.cpp ${CMAKE_CURRENT_LIST_DIR}/import_files_test.cpp
    LIBS qm_models qm_databases qm_render qm_core qm_platform PkgConfig::STB
    LABELS e2e)
  target_compile_definitions(models_import_tests PRIVATE QMTOOL_PATH="$<TARGET_FILE:qmtool>")
  add_dependencies(models_import_tests qmtool)
endif()
