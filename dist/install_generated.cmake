# Menu entries, manual pages and the changelog, written with the prefix this install
# goes to. Runs inside `cmake --install`; its settings come from dist/CMakeLists.txt.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(QM_INSTALLED_RUNTIME "${prefix}/${QM_GAMESDIR}/quenmoor")
set(QM_INSTALLED_SETUP "${prefix}/${QM_GAMESDIR}/quenmoor-setup")
set(QM_INSTALLED_GAME_DIR "${prefix}/${QM_GAME_FOLDER}")
# One work folder per destination: installs into two prefixes may run at once.
string(MD5 destination "$ENV{DESTDIR}${prefix}")
set(QM_WORK "${QM_WORK}/${destination}")
file(MAKE_DIRECTORY "${QM_WORK}")

foreach(entry IN ITEMS org.quenmoor.Quenmoor org.quenmoor.Quenmoor.Setup)
  configure_file("${QM_SOURCE}/${entry}.desktop.in" "${QM_WORK}/${entry}.desktop" @ONLY)
  file(INSTALL "${QM_WORK}/${entry}.desktop" DESTINATION "${prefix}/${QM_DATADIR}/applications")
endforeach()

# Compressed without a time stamp, so the same sources give the same bytes.
function(qm_install_gzipped source name destination)
  configure_file("${source}" "${QM_WORK}/${name}" @ONLY)
  execute_process(COMMAND gzip -9nc "${QM_WORK}/${name}" OUTPUT_FILE "${QM_WORK}/${name}.gz"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${QM_WORK}/${name}")
  endif()
  file(INSTALL "${QM_WORK}/${name}.gz" DESTINATION "${prefix}/${destination}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
qm_install_gzipped("${QM_SOURCE}/man/quenmoor.6" quenmoor.6 "${QM_MANDIR}/man6")
qm_install_gzipped("${QM_SOURCE}/man/quenmoor-setup.6" quenmoor-setup.6 "${QM_MANDIR}/man6")
qm_install_gzipped("${QM_SOURCE}/man/qmtool.1" qmtool.1 "${QM_MANDIR}/man1")
qm_install_gzipped("${QM_SOURCE}/changelog.in" changelog "${QM_DOCDIR}")
file(REMOVE_RECURSE "${QM_WORK}")
