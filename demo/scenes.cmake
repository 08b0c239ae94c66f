# The demo's scenes, built by qmtool from demo/scenes/ into the game folder's Scenes/,
# and the backgrounds and depth files of their cameras, baked from the scenes' 3D sets
# (farm_set.obj is the yard's; make_sets.py writes the others and the ground).
set(scene_outputs)
foreach(name IN ITEMS Farm)
  set(output ${QM_GAME_DIR}/Scenes/${name}.scn)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_GAME_DIR}/Scenes
    COMMAND qmtool scene build ${CMAKE_CURRENT_SOURCE_DIR}/scenes/${name}.scene ${output}
            --entities ${CMAKE_CURRENT_SOURCE_DIR}/project/Entities.qmt
    DEPENDS qmtool ${CMAKE_CURRENT_SOURCE_DIR}/scenes/${name}.scene ${CMAKE_CURRENT_SOURCE_DIR}/scenes/farm_floor.obj
            ${CMAKE_CURRENT_SOURCE_DIR}/project/Entities.qmt
            ${CMAKE_CURRENT_SOURCE_DIR}/scenes/walk_floor.obj
    COMMENT "qmtool scene build ${name}.scene"
    VERBATIM)
  list(APPEND scene_outputs ${output})
endforeach()

# The bake draws through the software Direct3D device on a hidden window (no display needed).
set(farm_baked)
foreach(picture IN ITEMS Farm_Yard Farm_Barn Barn_Hall Barn_Side Lane_Path Lane_Well)
  list(APPEND farm_baked ${QM_GAME_DIR}/Scenes/${picture}.png ${QM_GAME_DIR}/Scenes/${picture}.zbf)
endforeach()
set(farm_sets)
foreach(set_name IN ITEMS farm_set barn_hall_set barn_side_set lane_set)
  list(APPEND farm_sets ${CMAKE_CURRENT_SOURCE_DIR}/scenes/${set_name}.obj ${CMAKE_CURRENT_SOURCE_DIR}/scenes/${set_name}.mtl)
endforeach()
add_custom_command(OUTPUT ${farm_baked}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy
          $<TARGET_FILE:qmtool> bake ${CMAKE_CURRENT_SOURCE_DIR}/scenes/Farm.scene ${QM_GAME_DIR}/Scenes
  DEPENDS qmtool ${CMAKE_CURRENT_SOURCE_DIR}/scenes/Farm.scene ${farm_sets}
  COMMENT "qmtool bake Farm.scene"
  VERBATIM)
list(APPEND scene_outputs ${farm_baked})
add_custom_target(demo_scenes ALL DEPENDS ${scene_outputs})
