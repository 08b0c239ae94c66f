# Setup's readers: built wherever Setup's file library is (the fuzz build has it even
# without the program).
if(TARGET setup_game_files)
  foreach(target IN ITEMS setup_projects_fuzz setup_game_config_fuzz setup_project_head_fuzz)
    qm_fuzzer(${target} SOURCE ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp LIBS setup_game_files)
  endforeach()
endif()
if(TARGET setup_video_decoder)
  qm_fuzzer(setup_video_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/setup_video_fuzz.cpp LIBS setup_video_decoder)
endif()
