# The demo's intro: FFmpeg's decoding alone against the player's whole path, and the
# picture's drift from the sound in a real-time run.
qm_bench(video_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp
  LIBS qm_video qm_audio qm_platform qm_core PkgConfig::FFMPEG)
target_compile_definitions(video_bench PRIVATE QM_GAME_DIR="${QM_GAME_DIR}")
if(TARGET demo_video)
  add_dependencies(video_bench demo_video)
endif()
target_include_directories(video_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
