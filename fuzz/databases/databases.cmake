foreach(target IN ITEMS string_database_fuzz entity_database_fuzz animation_database_fuzz script_database_fuzz)
  qm_fuzzer(${target} SOURCE ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp LIBS qm_databases qm_core)
endforeach()
