qm_fuzzer(scene_file_fuzzer SOURCE ${CMAKE_CURRENT_LIST_DIR}/scene_file_fuzzer.cpp LIBS qm_world)
qm_fuzzer(scene_text_fuzzer SOURCE ${CMAKE_CURRENT_LIST_DIR}/scene_text_fuzzer.cpp LIBS qm_world)
qm_fuzzer(scene_obj_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/scene_obj_fuzz.cpp LIBS qm_world)
# The scene as the game loads it, on the entity and animation databases and the
# software Direct3D engine, with the scene script running.
qm_fuzzer(game_scene_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/game_scene_fuzz.cpp
  LIBS qm_world qm_scripting qm_drivers qm_platform)
