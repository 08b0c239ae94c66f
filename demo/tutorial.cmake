# The tutorial game of the README (demo/tutorial/): a project of its own beside the
# demo in the game folder, built with the same qmtool commands the README gives, and
# checked with qmtool check once built.
set(tut_src ${CMAKE_CURRENT_SOURCE_DIR}/tutorial)
set(tut_data ${QM_GAME_DIR}/Data/Tutorial)
set(tut_outputs)

foreach(pair IN ITEMS "Tutorial.qmt=${QM_GAME_DIR}/Projects/Tutorial.prj" "Text.po=${tut_data}/Text.fli"
                      "Entities.qmt=${tut_data}/Entities.edb" "Scripts.qmt=${tut_data}/Scripts.sdb")
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 source)
  list(GET parts 1 output)
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND qmtool build ${tut_src}/${source} ${output}
    DEPENDS qmtool ${tut_src}/${source}
    COMMENT "qmtool build tutorial/${source}"
    VERBATIM)
  list(APPEND tut_outputs ${output})
endforeach()

add_custom_command(OUTPUT ${QM_GAME_DIR}/Scenes/Room.scn
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_GAME_DIR}/Scenes
  COMMAND qmtool scene build ${tut_src}/Room.scene ${QM_GAME_DIR}/Scenes/Room.scn --entities ${tut_src}/Entities.qmt
  DEPENDS qmtool ${tut_src}/Room.scene ${tut_src}/room_floor.obj ${tut_src}/Entities.qmt
  COMMENT "qmtool scene build tutorial/Room.scene"
  VERBATIM)
add_custom_command(OUTPUT ${QM_GAME_DIR}/Scenes/Room.png ${QM_GAME_DIR}/Scenes/Room.zbf
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy $<TARGET_FILE:qmtool> bake ${tut_src}/Room.scene ${QM_GAME_DIR}/Scenes
  DEPENDS qmtool ${tut_src}/Room.scene ${tut_src}/room_set.obj ${tut_src}/room_set.mtl
  COMMENT "qmtool bake tutorial/Room.scene"
  VERBATIM)
list(APPEND tut_outputs ${QM_GAME_DIR}/Scenes/Room.scn ${QM_GAME_DIR}/Scenes/Room.png ${QM_GAME_DIR}/Scenes/Room.zbf)

file(GLOB tut_scripts CONFIGURE_DEPENDS ${tut_src}/scripts/*.sc)
foreach(script IN LISTS tut_scripts)
  get_filename_component(name ${script} NAME)
  add_custom_command(OUTPUT ${QM_GAME_DIR}/Scripts/Tutorial/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${script} ${QM_GAME_DIR}/Scripts/Tutorial/${name}
    DEPENDS ${script}
    VERBATIM)
  list(APPEND tut_outputs ${QM_GAME_DIR}/Scripts/Tutorial/${name})
endforeach()
add_custom_target(tutorial_content ALL DEPENDS ${tut_outputs})
