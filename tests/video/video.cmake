set(video_leak_check ${PROJECT_SOURCE_DIR}/tests/support/gl_leak_check.cpp)
set(video_test_libs qm_video qm_audio qm_render qm_platform qm_core PkgConfig::FFMPEG)
qm_test(video_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_player_test.cpp ${video_leak_check}
  LIBS ${video_test_libs}
  ENV SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null QM_NO_MESSAGE_BOXES=1)
# OpenAL Soft's wave backend records what the player sent to the speakers.
qm_test(video_sound_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_sound_test.cpp ${video_leak_check}
  LIBS ${video_test_libs}
  ENV SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=wave ALSOFT_CONF=${PROJECT_SOURCE_DIR}/tests/audio/wave_backend.conf
      QM_NO_MESSAGE_BOXES=1)
# The demo's intro through the game's loop, on the Direct3D driver.
qm_test(video_intro_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/intro_game_test.cpp ${video_leak_check}
  LIBS qm_world qm_drivers ${video_test_libs}
  LABELS e2e
  ENV SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null QM_NO_MESSAGE_BOXES=1)
foreach(content IN ITEMS demo_project demo_video)
  if(TARGET ${content})
    add_dependencies(video_intro_tests ${content})
  endif()
endforeach()
