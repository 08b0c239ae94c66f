# Where `cmake --install` puts the game. The programs go under games/, as Debian does
# with a games package (qmtool too: it belongs to the same package), the demo's game
# folder under share/games/quenmoor. The installed programs find their game folder from
# their own place, so a package or a copy of the whole prefix elsewhere still plays.
include(GNUInstallDirs)
set(QM_INSTALL_GAMESDIR games CACHE STRING "Folder of the installed game programs, under the prefix")
set(QM_INSTALL_GAME_FOLDER ${CMAKE_INSTALL_DATADIR}/games/quenmoor CACHE STRING
    "Folder of the installed game folder (the demo's content), under the prefix")
file(RELATIVE_PATH QM_GAME_FOLDER_FROM_PROGRAMS /prefix/${QM_INSTALL_GAMESDIR} /prefix/${QM_INSTALL_GAME_FOLDER})
