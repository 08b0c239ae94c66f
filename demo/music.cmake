# The music of the main menu and of the farm's three places (Music/Menu.ogg, Yard.ogg,
# Barn.ogg, Lane.ogg): synthesised and encoded to OGG Vorbis here at build time with
# libavcodec, so it carries no licence of anyone else's.
add_executable(qm_make_music ${CMAKE_CURRENT_LIST_DIR}/music/make_music.cpp)
target_link_libraries(qm_make_music PRIVATE PkgConfig::FFMPEG)
qm_warnings(qm_make_music)

set(QM_MUSIC_DIR ${QM_GAME_DIR}/Music)
set(demo_music_files ${QM_MUSIC_DIR}/Menu.ogg ${QM_MUSIC_DIR}/Yard.ogg ${QM_MUSIC_DIR}/Barn.ogg
    ${QM_MUSIC_DIR}/Lane.ogg)
add_custom_command(OUTPUT ${demo_music_files}
  COMMAND qm_make_music ${QM_MUSIC_DIR}
  DEPENDS qm_make_music
  COMMENT "Synthesising the demo's music"
  VERBATIM)
add_custom_target(demo_music ALL DEPENDS ${demo_music_files})
