# qmtool on small files of the kinds game makers bring (fonts, translations, scenes),
# checked with the runtime's own readers.
if(TARGET qmtool)
  qm_test(qmtool_files_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_files_test.cpp ${CMAKE_CURRENT_LIST_DIR}/po_files_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/scene_files_test.cpp ${CMAKE_CURRENT_LIST_DIR}/check_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/scene_preview_test.cpp
    LIBS qm_render qm_databases qm_world qm_core qm_platform
    LABELS e2e)
  target_compile_definitions(qmtool_files_tests PRIVATE QMTOOL_PATH="$<TARGET_FILE:qmtool>")
  add_dependencies(qmtool_files_tests qmtool)
  if(TARGET demo_content)
    add_dependencies(qmtool_files_tests demo_content)
  endif()
  qm_test(qmtool_bake_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bake_test.cpp
    LABELS e2e
    ENV SDL_VIDEODRIVER=dummy)
  target_compile_definitions(qmtool_bake_tests PRIVATE QMTOOL_PATH="$<TARGET_FILE:qmtool>")
  add_dependencies(qmtool_bake_tests qmtool)
endif()
