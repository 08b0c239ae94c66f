qm_fuzzer(text_wrap_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/text_wrap_fuzz.cpp LIBS qm_ui qm_databases qm_render qm_core)
