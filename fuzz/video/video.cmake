qm_fuzzer(video_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/video_fuzz.cpp LIBS qm_video qm_core PkgConfig::FFMPEG)
