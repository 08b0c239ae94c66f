# The intro video Setup plays ("Videos/Vennacre0001.mpg"): a title card made by qmtool video.
set(intro_video ${QM_GAME_DIR}/Videos/Vennacre0001.mpg)
add_custom_command(OUTPUT ${intro_video}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_GAME_DIR}/Videos
  COMMAND qmtool video Quenmoor ${intro_video} --subtitle "A demo adventure"
          --font ${QM_FONT_DIR}/DejaVuSans-Bold.ttf --seconds 4
  DEPENDS qmtool ${QM_FONT_DIR}/DejaVuSans-Bold.ttf
  COMMENT "qmtool video Vennacre0001.mpg"
  VERBATIM)
add_custom_target(demo_video ALL DEPENDS ${intro_video})
