qm_fuzzer(wave_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/wave_fuzz.cpp LIBS qm_audio qm_core)
qm_fuzzer(music_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/music_fuzz.cpp LIBS qm_audio qm_core)
