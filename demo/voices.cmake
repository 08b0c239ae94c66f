# The voices of the demo's spoken lines, in English and Spanish, synthesised at build
# time with espeak-ng into the folders the runtime reads ("Speech/_EK", "Speech/_SP").
# Only lines whose text changed are spoken again. Without espeak-ng the demo plays
# with its lines written only.
find_program(QM_ESPEAK espeak-ng)
if(NOT QM_ESPEAK)
  message(STATUS "espeak-ng not found: the demo is built without voices")
  return()
endif()
set(demo_voice_stamp ${CMAKE_CURRENT_BINARY_DIR}/speech/voices.stamp)
add_custom_command(OUTPUT ${demo_voice_stamp}
  COMMAND ${CMAKE_COMMAND} -DESPEAK=${QM_ESPEAK} -DSCRIPTS=${CMAKE_CURRENT_SOURCE_DIR}/scripts
          -DTEXTS=${CMAKE_CURRENT_SOURCE_DIR}/project -DGAME_DIR=${QM_GAME_DIR}
          -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/speech -DSTAMP=${demo_voice_stamp}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/speech/make_voices.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/speech/make_voices.cmake ${demo_scripts}
          ${CMAKE_CURRENT_SOURCE_DIR}/project/Text.po ${CMAKE_CURRENT_SOURCE_DIR}/project/Text_SP.po
  COMMENT "Speaking the demo's lines with espeak-ng"
  VERBATIM)
add_custom_target(demo_voices ALL DEPENDS ${demo_voice_stamp})
