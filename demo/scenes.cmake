# The demo's scenes, built by qmtool from demo/scenes/ into the game folder's Scenes/.
set(scene_outputs)
foreach(name IN ITEMS Farm)
  set(output ${QM_GAME_DIR}/Scenes/${name}.scn)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_GAME_DIR}/Scenes
    COMMAND qmtool scene build ${CMAKE_CURRENT_SOURCE_DIR}/scenes/${name}.scene ${output}
    DEPENDS qmtool ${CMAKE_CURRENT_SOURCE_DIR}/scenes/${name}.scene ${CMAKE_CURRENT_SOURCE_DIR}/scenes/farm_floor.obj
    COMMENT "qmtool scene build ${name}.scene"
    VERBATIM)
  list(APPEND scene_outputs ${output})
endforeach()
add_custom_target(demo_scenes ALL DEPENDS ${scene_outputs})
