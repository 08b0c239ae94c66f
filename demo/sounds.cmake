# The interface sounds the screens and controls play ("Sounds/Over.wav",
# "Sounds/Click.wav", "Sounds/MenuClick.wav") and the ones the story's scripts play
# (Pickup, Creak, Splash, Winch): synthesised here at build time, so they carry no
# licence of anyone else's.
add_executable(qm_make_sounds ${CMAKE_CURRENT_LIST_DIR}/sounds/make_sounds.cpp)
target_link_libraries(qm_make_sounds PRIVATE qm_audio)
qm_warnings(qm_make_sounds)

set(QM_SOUND_DIR ${QM_GAME_DIR}/Sounds)
set(demo_sound_files ${QM_SOUND_DIR}/Over.wav ${QM_SOUND_DIR}/Click.wav ${QM_SOUND_DIR}/MenuClick.wav
    ${QM_SOUND_DIR}/Pickup.wav ${QM_SOUND_DIR}/Creak.wav ${QM_SOUND_DIR}/Splash.wav ${QM_SOUND_DIR}/Winch.wav)
add_custom_command(OUTPUT ${demo_sound_files}
  COMMAND qm_make_sounds ${QM_SOUND_DIR}
  DEPENDS qm_make_sounds
  COMMENT "Synthesising the demo's sounds"
  VERBATIM)
add_custom_target(demo_sounds ALL DEPENDS ${demo_sound_files})
