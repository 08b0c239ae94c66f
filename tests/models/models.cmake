qm_test(models_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/readers_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/animation_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dictionary_test.cpp
  LIBS qm_models qm_render_opengl qm_render qm_core qm_platform)

qm_test(models_gl_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/character_gl_test.cpp
  LIBS qm_models qm_render_opengl qm_render qm_core qm_platform PNG::PNG
  LABELS gl)
if(TARGET demo_models)
  add_dependencies(models_gl_tests demo_models)
endif()
