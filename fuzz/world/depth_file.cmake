qm_fuzzer(zbf_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/depth_file_fuzz.cpp LIBS qm_world)
