# The demo's scenes, built by qmtool from demo/scenes/ into the game folder's Scenes/,
# and the backgrounds and depth files of their cameras, baked from the scenes' 3D sets.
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

# The bake draws through the software Direct3D device on a hidden window (no display needed).
set(farm_baked
  ${QM_GAME_DIR}/Scenes/Farm_Yard.png ${QM_GAME_DIR}/Scenes/Farm_Yard.zbf
  ${QM_GAME_DIR}/Scenes/Farm_Barn.png ${QM_GAME_DIR}/Scenes/Farm_Barn.zbf)
add_custom_command(OUTPUT ${farm_baked}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy
          $<TARGET_FILE:qmtool> bake ${CMAKE_CURRENT_SOURCE_DIR}/scenes/Farm.scene ${QM_GAME_DIR}/Scenes
  DEPENDS qmtool ${CMAKE_CURRENT_SOURCE_DIR}/scenes/Farm.scene ${CMAKE_CURRENT_SOURCE_DIR}/scenes/farm_set.obj
          ${CMAKE_CURRENT_SOURCE_DIR}/scenes/farm_set.mtl
  COMMENT "qmtool bake Farm.scene"
  VERBATIM)
list(APPEND scene_outputs ${farm_baked})
add_custom_target(demo_scenes ALL DEPENDS ${scene_outputs})
