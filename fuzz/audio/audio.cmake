qm_fuzzer(wave_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/wave_fuzz.cpp LIBS qm_audio qm_core)
