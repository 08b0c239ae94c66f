# The demo's characters: the Clonk of demo/assets/clonk/ imported by qmtool into
# Models/ of the game folder (model, textures, collision model and the animations that
# demo/project/Animations.qmt names, so the importer's own database entries are not
# written here).
set(clonk_src ${CMAKE_CURRENT_SOURCE_DIR}/assets/clonk)
set(models_out ${QM_GAME_DIR}/Models)

function(qm_import_character name mesh texture)
  set(outputs ${models_out}/${name}.qmm ${models_out}/${name}.cmo ${models_out}/Textures/${texture})
  foreach(anim IN LISTS ARGN)
    string(REGEX REPLACE "=.*" "" anim_name "${anim}")
    string(SUBSTRING "${anim_name}" 0 1 first)
    string(SUBSTRING "${anim_name}" 1 -1 rest)
    string(TOLOWER "${rest}" rest)
    list(APPEND outputs ${models_out}/Anims/${name}_${first}${rest}.anm)
  endforeach()
  set(clip_args)
  foreach(anim IN LISTS ARGN)
    list(APPEND clip_args --clip ${anim})
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND qmtool import ${clonk_src}/${mesh} ${models_out} --name ${name} --model-path Models/${name}.qmm
            --texture ${clonk_src}/${texture} --flip-v --anim-dir Anims --anim-ext anm --no-database ${clip_args}
    DEPENDS qmtool ${clonk_src}/${mesh} ${clonk_src}/Clonk.skeleton ${clonk_src}/${texture}
    COMMENT "qmtool import ${name}"
    VERBATIM)
  set(demo_model_outputs ${demo_model_outputs} ${outputs} PARENT_SCOPE)
endfunction()

set(demo_model_outputs)
qm_import_character(Hero Graphics.mesh ClonkHero.png IDLE=Stand WALK=Walk TALK=IdleLookAround)
qm_import_character(Farmer GraphicsFarmer.mesh ClonkFarmer.png IDLE=Stand WALK=Walk TALK=IdleScratch
                    WAVE=IdleHandstrech:once)
# The bucket, the rope and the lamp: static models the scripts place and move about as
# scene objects, each its height in scene units.
foreach(prop IN ITEMS Bucket=42 Rope=50 Lamp=40)
  string(REPLACE "=" ";" parts "${prop}")
  list(GET parts 0 name)
  list(GET parts 1 height)
  string(TOLOWER ${name} source)
  add_custom_command(OUTPUT ${models_out}/${name}.qmm
    COMMAND qmtool import ${CMAKE_CURRENT_SOURCE_DIR}/scenes/${source}.obj ${models_out} --name ${name}
            --model-path Models/${name}.qmm --height ${height} --no-database
    DEPENDS qmtool ${CMAKE_CURRENT_SOURCE_DIR}/scenes/${source}.obj ${CMAKE_CURRENT_SOURCE_DIR}/scenes/${source}.mtl
    COMMENT "qmtool import ${name}"
    VERBATIM)
  list(APPEND demo_model_outputs ${models_out}/${name}.qmm)
endforeach()
add_custom_command(OUTPUT ${models_out}/CREDITS.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${clonk_src}/CREDITS.txt ${models_out}/CREDITS.txt
  DEPENDS ${clonk_src}/CREDITS.txt
  VERBATIM)
add_custom_target(demo_models ALL DEPENDS ${demo_model_outputs} ${models_out}/CREDITS.txt)
