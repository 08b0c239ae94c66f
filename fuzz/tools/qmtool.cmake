# qmtool's readers, built from its own sources without its main.
foreach(target IN ITEMS record_text_fuzz po_fuzz)
  qm_fuzzer(${target} SOURCE ${CMAKE_CURRENT_LIST_DIR}/record_source_fuzz.cpp LIBS qm_world qm_databases qm_core)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/qmtool/cmd_build.cpp
                                   ${PROJECT_SOURCE_DIR}/tools/qmtool/unicode_compose.cpp
                                   ${PROJECT_SOURCE_DIR}/tools/qmtool/output_file.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/qmtool)
endforeach()
target_compile_definitions(po_fuzz PRIVATE QM_FUZZ_PO)

# The OBJ + MTL sets of bake and the textures of import.
qm_fuzzer(obj_set_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/obj_set_fuzz.cpp LIBS qm_core)
target_sources(obj_set_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tools/qmtool/obj_set.cpp)
target_include_directories(obj_set_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tools/qmtool)
if(NOT TARGET PkgConfig::STB)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET GLOBAL stb)
endif()
qm_fuzzer(import_picture_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/import_picture_fuzz.cpp LIBS PkgConfig::STB)
target_sources(import_picture_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tools/qmtool/picture.cpp)
target_include_directories(import_picture_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tools/qmtool)
