# qmtool's readers, built from its own sources without its main.
foreach(target IN ITEMS record_text_fuzz po_fuzz)
  qm_fuzzer(${target} SOURCE ${CMAKE_CURRENT_LIST_DIR}/record_source_fuzz.cpp LIBS qm_world qm_databases qm_core)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/qmtool/cmd_build.cpp
                                   ${PROJECT_SOURCE_DIR}/tools/qmtool/unicode_compose.cpp
                                   ${PROJECT_SOURCE_DIR}/tools/qmtool/output_file.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/qmtool)
endforeach()
target_compile_definitions(po_fuzz PRIVATE QM_FUZZ_PO)
