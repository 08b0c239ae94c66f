# The interface pictures in the game folder's Gfx/: the main menu, loading and options
# backgrounds baked by qmtool from the farm yard's 3D set (gfx/Menu.scene), and the
# sprites, the items' icons (Icons/) and the credits picture drawn by a small generator
# (gfx/draw_gfx.cpp).
set(gfx_out ${QM_GAME_DIR}/Gfx)

add_executable(draw_gfx ${CMAKE_CURRENT_SOURCE_DIR}/gfx/draw_gfx.cpp)
target_link_libraries(draw_gfx PRIVATE Freetype::Freetype PNG::PNG)
qm_warnings(draw_gfx)

set(drawn_gfx)
foreach(name IN ITEMS Cursor01 Cursor02 Cursor03 Cursor04 Cursor05 TextUp TextDown Left Right Item exclamation Credits)
  list(APPEND drawn_gfx ${gfx_out}/${name}.png)
endforeach()
foreach(name IN ITEMS Key Lamp Rope Bucket)
  list(APPEND drawn_gfx ${gfx_out}/Icons/${name}.png)
endforeach()
add_custom_command(OUTPUT ${drawn_gfx}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${gfx_out}
  COMMAND draw_gfx ${QM_FONT_DIR}/DejaVuSerif.ttf ${gfx_out}
  DEPENDS draw_gfx ${QM_FONT_DIR}/DejaVuSerif.ttf
  COMMENT "draw_gfx: sprites, item icons and credits picture"
  VERBATIM)

# Depth files come with every bake; the screens use only the pictures.
set(baked_gfx ${gfx_out}/MainMenu.png ${gfx_out}/Loading.png ${gfx_out}/Options.png)
add_custom_command(OUTPUT ${baked_gfx}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy
          $<TARGET_FILE:qmtool> bake ${CMAKE_CURRENT_SOURCE_DIR}/gfx/Menu.scene ${gfx_out}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${gfx_out}/MainMenu.zbf ${gfx_out}/Loading.zbf ${gfx_out}/Options.zbf
  DEPENDS qmtool ${CMAKE_CURRENT_SOURCE_DIR}/gfx/Menu.scene ${CMAKE_CURRENT_SOURCE_DIR}/scenes/farm_set.obj
          ${CMAKE_CURRENT_SOURCE_DIR}/scenes/farm_set.mtl
  COMMENT "qmtool bake Menu.scene"
  VERBATIM)
add_custom_target(demo_gfx ALL DEPENDS ${drawn_gfx} ${baked_gfx})
