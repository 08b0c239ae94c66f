# A few minutes of the built game on random input under each driver (scripts/soak.sh: no
# crash, no error of the engine's own, flat resident memory). Too long for the presets:
# `ctest --test-dir build -L soak` runs it by hand.
if(TARGET demo_project AND NOT QM_SANITIZE)
  foreach(driver IN ITEMS d3d9 opengl)
    add_test(NAME soak_${driver}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/soak.sh --duration 3m --seed 1 --driver ${driver}
        --game-dir ${QM_GAME_DIR} --out ${CMAKE_CURRENT_BINARY_DIR}/soak_${driver})
    set_tests_properties(soak_${driver} PROPERTIES LABELS soak TIMEOUT 600)
  endforeach()
endif()
