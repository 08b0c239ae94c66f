# The demo project: project file and databases built by qmtool from demo/project/,
# plus the project list and the preferences the runtime starts with.
set(demo_src ${CMAKE_CURRENT_SOURCE_DIR}/project)
set(demo_data ${QM_GAME_DIR}/Data/Demo)
set(demo_outputs)

# source -> output in the game folder
set(demo_builds
  "Demo.qmt=${QM_GAME_DIR}/Projects/Demo.prj"
  "Text.po=${demo_data}/Text.fli"
  # The English texts are also the base database, every language's fall-back.
  "Text.po=${demo_data}/Text_EK.fli"
  "Text_SP.po=${demo_data}/Text_SP.fli"
  "Entities.qmt=${demo_data}/Entities.edb"
  "Animations.qmt=${demo_data}/Animations.adb"
  "Scripts.qmt=${demo_data}/Scripts.sdb")
foreach(pair IN LISTS demo_builds)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 source)
  list(GET parts 1 output)
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND qmtool build ${demo_src}/${source} ${output}
    DEPENDS qmtool ${demo_src}/${source}
    COMMENT "qmtool build ${source}"
    VERBATIM)
  list(APPEND demo_outputs ${output})
endforeach()

foreach(file IN ITEMS Projects.cfg Game.cfg)
  add_custom_command(OUTPUT ${QM_GAME_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${demo_src}/${file} ${QM_GAME_DIR}/${file}
    DEPENDS ${demo_src}/${file}
    VERBATIM)
  list(APPEND demo_outputs ${QM_GAME_DIR}/${file})
endforeach()

add_custom_target(demo_project ALL DEPENDS ${demo_outputs})
