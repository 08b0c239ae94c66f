qm_test(scripting_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_manager_test.cpp ${CMAKE_CURRENT_LIST_DIR}/script_api_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/script_scene_test.cpp
        LIBS qm_scripting qm_render_opengl)
