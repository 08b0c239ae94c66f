qm_fuzzer(qmm_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/model_reader_fuzz.cpp
  LIBS qm_models qm_render qm_core qm_platform)
qm_fuzzer(qma_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/animation_reader_fuzz.cpp LIBS qm_models qm_core qm_platform)
qm_fuzzer(cmo_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/collision_model_fuzz.cpp
  LIBS qm_models qm_render qm_core qm_platform)
qm_fuzzer(model_dictionary_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/model_dictionary_fuzz.cpp
  LIBS qm_models qm_render qm_core qm_platform)
target_include_directories(model_dictionary_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests)
