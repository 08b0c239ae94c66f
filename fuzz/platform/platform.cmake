qm_fuzzer(input_replay_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/input_replay_fuzz.cpp LIBS qm_platform)
