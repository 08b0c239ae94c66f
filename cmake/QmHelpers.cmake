# Build helpers shared by every subsystem, test, benchmark and fuzz target.

function(qm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# qm_library(<name> [DEPS <public libs>...] [PRIVATE <private libs>...])
# One static library per subsystem directory, made of every .cpp in it.
function(qm_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE})
    qm_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qm_test(<name> SOURCES <files>... [LIBS <libs>...] [LABELS <labels>...] [ENV <VAR=value>...]
#         [PROPERTIES <property> <value>...])
# A GoogleTest executable whose cases are registered with CTest one by one; PROPERTIES
# are set on every case (fixtures, say).
# Each test process runs in a scratch directory of its own under the build tree.
function(qm_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV;PROPERTIES" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QM_BINARY_DIR="${PROJECT_BINARY_DIR}"
    QM_GAME_DIR="${QM_GAME_DIR}")
  qm_warnings(${name})
  set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.work)
  file(MAKE_DIRECTORY ${workdir})
  # The test programs set their environment themselves (tests/support/test_main.cpp):
  # properties of discovered tests cannot carry a list of variables.
  string(REPLACE ";" "\\n" env "${ARG_ENV}")
  target_compile_definitions(${name} PRIVATE QM_TEST_ENV="${env}")
  string(REPLACE ";" "\\;" labels "${ARG_LABELS}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${workdir}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
endfunction()

# qm_bench(<name> SOURCES <files>... [LIBS <libs>...])
function(qm_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_compile_definitions(${name} PRIVATE QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  qm_warnings(${name})
endfunction()

# qm_fuzzer(<name> SOURCE <file> [LIBS <libs>...] [SEEDS <dir>])
# With QM_FUZZ a libFuzzer binary, fuzzed for a few seconds by CTest (label fuzz);
# otherwise a replay program that feeds the seed corpus through the same entry point,
# so every build checks the seeds.
function(qm_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE;SEEDS" "LIBS" ${ARGN})
  if(NOT ARG_SEEDS)
    set(ARG_SEEDS ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  file(MAKE_DIRECTORY ${ARG_SEEDS})
  if(QM_FUZZ)
    add_executable(${name} ${ARG_SOURCE})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # New inputs go to the first folder, a scratch one: the seed corpus stays as committed.
    set(run_args -max_total_time=${QM_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10
                 ${CMAKE_CURRENT_BINARY_DIR}/${name}.work/corpus ${ARG_SEEDS})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}.work/corpus)
  else()
    add_executable(${name} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    set(run_args ${ARG_SEEDS})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/fuzz)
  qm_warnings(${name})
  add_dependencies(fuzzers ${name})
  set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.work)
  file(MAKE_DIRECTORY ${workdir})
  add_test(NAME fuzz.${name} COMMAND ${name} ${run_args} WORKING_DIRECTORY ${workdir})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;ALSOFT_DRIVERS=null")
endfunction()
