# The demo's story scripts, copied into the project's script folder.
file(GLOB demo_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/*.sc)
set(demo_script_outputs)
foreach(script IN LISTS demo_scripts)
  get_filename_component(name ${script} NAME)
  set(output ${QM_GAME_DIR}/Scripts/Demo/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${script} ${output}
    DEPENDS ${script}
    VERBATIM)
  list(APPEND demo_script_outputs ${output})
endforeach()
add_custom_target(demo_scripts ALL DEPENDS ${demo_script_outputs})
