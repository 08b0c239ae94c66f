# The fonts the runtime names: "Fonts/arial12b.fnt" (console) and "Fonts/Arial.fnt"
# (action line), and the project's "Fonts/Menu.fnt" (main menu) and "Fonts/Speech.fnt" (speech,
# choices, message boxes), made by qmtool font from DejaVu, with their pages in Fonts/Textures/.
set(QM_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of the TrueType fonts the demo fonts are made from")
set(fonts_out ${QM_GAME_DIR}/Fonts)

function(qm_bitmap_font name ttf size)
  set(outputs ${fonts_out}/${name}.fnt ${fonts_out}/Textures/${name}0.png)
  add_custom_command(OUTPUT ${outputs}
    COMMAND qmtool font ${QM_FONT_DIR}/${ttf} ${fonts_out}/${name}.fnt --size ${size} --charset latin1
    DEPENDS qmtool ${QM_FONT_DIR}/${ttf}
    COMMENT "qmtool font ${name}"
    VERBATIM)
  set(demo_font_outputs ${demo_font_outputs} ${outputs} PARENT_SCOPE)
endfunction()

set(demo_font_outputs)
qm_bitmap_font(arial12b DejaVuSans-Bold.ttf 12)
qm_bitmap_font(Arial DejaVuSans.ttf 18)
qm_bitmap_font(Menu DejaVuSerif-Bold.ttf 26)
qm_bitmap_font(Speech DejaVuSans.ttf 16)
add_custom_target(demo_fonts ALL DEPENDS ${demo_font_outputs})
