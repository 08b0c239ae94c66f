qm_fuzzer(scene_file_fuzzer SOURCE ${CMAKE_CURRENT_LIST_DIR}/scene_file_fuzzer.cpp LIBS qm_world)
qm_fuzzer(scene_text_fuzzer SOURCE ${CMAKE_CURRENT_LIST_DIR}/scene_text_fuzzer.cpp LIBS qm_world)
qm_fuzzer(scene_obj_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/scene_obj_fuzz.cpp LIBS qm_world)
