qm_test(world_scene_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_loader_test.cpp
  LIBS qm_world)

# qmtool builds a scene from its source, dumps it, and builds the dump to the same bytes.
if(TARGET qmtool)
  add_test(NAME world.scene_qmtool_roundtrip
    COMMAND ${CMAKE_COMMAND} -DQMTOOL=$<TARGET_FILE:qmtool> -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/scene_sample.txt
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/scene_roundtrip.work -P ${CMAKE_CURRENT_LIST_DIR}/scene_roundtrip.cmake.in)
  set_tests_properties(world.scene_qmtool_roundtrip PROPERTIES LABELS unit)
endif()

qm_test(world_scene_manager_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_manager_test.cpp
  LIBS qm_world qm_databases qm_models qm_platform qm_core)

# The demo Hero in the baked farm yard, on the real OpenGL engine: the demo's content
# comes only with the tools.
if(TARGET demo_scenes)
  qm_test(world_scene_gl_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_gl_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp
    LIBS qm_world qm_databases qm_models qm_platform qm_core
    LABELS gl
    ENV QM_NO_MESSAGE_BOXES=1 SDL_VIDEODRIVER=offscreen)
  add_dependencies(world_scene_gl_tests demo_scenes demo_models)
endif()
