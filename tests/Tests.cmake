# How the tests of each tree run.
#   native: the unit tests (sanitized), one CTest entry per test, and the kvpack command tests
#   win64:  the same unit tests, built for Windows, under Wine on a private Xvfb display
#   win32:  nothing executes; the delivered programs are checked for format and size

set(KV_WIN64 OFF)
if(KV_WINDOWS AND CMAKE_SYSTEM_PROCESSOR STREQUAL "AMD64")
  set(KV_WIN64 ON)
endif()

# Movies written by other programs (ffmpeg, FreeHEP) and their reference pictures, made
# once per test run into the tree by the fixture movie_fixtures; the tests that read them
# find the folder in KV_MOVIE_FIXTURES (a Windows path for programs under Wine).
if(NOT KV_WINDOWS OR KV_WIN64)
  set(KV_MOVIE_FIXTURES ${CMAKE_BINARY_DIR}/movie-fixtures)
  add_test(NAME fixtures.movies COMMAND bash ${KV_ROOT}/tests/movies/make-movies.sh ${KV_MOVIE_FIXTURES})
  set_tests_properties(fixtures.movies PROPERTIES FIXTURES_SETUP movie_fixtures TIMEOUT 300)
endif()

if(KV_WIN64)
  set(KV_WINE ${KV_ROOT}/tests/wine/wine-env.sh)
  set(KV_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
  add_test(NAME wine.start COMMAND ${KV_WINE} start ${KV_WINE_STATE})
  add_test(NAME wine.stop COMMAND ${KV_WINE} stop ${KV_WINE_STATE})
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
  # Adds a test that runs a Windows program under the Wine fixture; FIXTURES names more
  # fixtures it needs (movie_fixtures: the folder in KV_MOVIE_FIXTURES).
  function(kv_wine_test name)
    cmake_parse_arguments(KV "" "" "FIXTURES" ${ARGN})
    add_test(NAME wine.${name} COMMAND ${KV_WINE} run ${KV_WINE_STATE} ${KV_UNPARSED_ARGUMENTS})
    set_tests_properties(wine.${name} PROPERTIES FIXTURES_REQUIRED "wine;${KV_FIXTURES}" TIMEOUT 900
      RESOURCE_LOCK wine_display)
    if("movie_fixtures" IN_LIST KV_FIXTURES)
      set_tests_properties(wine.${name} PROPERTIES ENVIRONMENT "KV_MOVIE_FIXTURES=Z:${KV_MOVIE_FIXTURES}")
    endif()
  endfunction()
  # Shell-driven Windows tests: tests/wine/NAME.test.sh WINE-ENV STATE BINDIR
  file(GLOB KV_WINE_TESTS CONFIGURE_DEPENDS ${KV_ROOT}/tests/wine/*.test.sh)
  foreach(script ${KV_WINE_TESTS})
    get_filename_component(stem ${script} NAME_WE)
    add_test(NAME wine.${stem} COMMAND bash ${script} ${KV_WINE} ${KV_WINE_STATE} ${CMAKE_BINARY_DIR}/bin)
    # One display and one wineserver serve every Wine test: they take turns, so that
    # windows, focus and the mouse of one test never meet another's.
    set_tests_properties(wine.${stem} PROPERTIES FIXTURES_REQUIRED "wine;movie_fixtures" TIMEOUT 900
      RESOURCE_LOCK wine_display
      ENVIRONMENT "KV_ROOT=${KV_ROOT};KV_NATIVE_BIN=${KV_ROOT}/build/native/bin;KV_MOVIE_FIXTURES=${KV_MOVIE_FIXTURES}")
  endforeach()
endif()

# kv_unit_tests(AREA DEPS libs... [FIXTURES names...]): the GoogleTest program kv_AREA_tests
# from tests/unit/AREA; FIXTURES are the CTest fixtures its tests need.
function(kv_unit_tests area)
  cmake_parse_arguments(KV "" "" "DEPS;FIXTURES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${KV_ROOT}/tests/unit/${area}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe kv_${area}_tests)
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(${exe} PRIVATE ${KV_ROOT}/tests/unit)
  if(NOT KV_WINDOWS)
    foreach(dep ${KV_DEPS})
      target_link_libraries(${exe} PRIVATE ${dep}_san)
    endforeach()
    include(GoogleTest)
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 TEST_PREFIX ${area}.)
    # The discovered tests' properties come from a file CTest reads after the list of
    # them: gtest_discover_tests(PROPERTIES) would split a list value such as ENVIRONMENT's
    # into stray arguments.
    set(props ${CMAKE_CURRENT_BINARY_DIR}/${exe}_properties.cmake)
    set(env "ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1")
    if("movie_fixtures" IN_LIST KV_FIXTURES)
      string(APPEND env ";KV_MOVIE_FIXTURES=${KV_MOVIE_FIXTURES}")
    endif()
    set(fixtures "")
    if(KV_FIXTURES)
      set(fixtures " FIXTURES_REQUIRED [==[${KV_FIXTURES}]==]")
    endif()
    file(WRITE ${props} "if(${exe}_TESTS)\n"
      "  set_tests_properties(\${${exe}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==]${fixtures})\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
  else()
    target_link_libraries(${exe} PRIVATE ${KV_DEPS})
    if(KV_WIN64)
      kv_wine_test(${area} $<TARGET_FILE:${exe}> --gtest_color=no FIXTURES ${KV_FIXTURES})
    endif()
  endif()
endfunction()

if(NOT KV_WINDOWS)
  # Includes and links point down the layers only.
  add_test(NAME layers COMMAND bash ${KV_ROOT}/tests/layers.sh ${KV_ROOT})
  # Command tests of kvpack: tests/cli/NAME.sh KVPACK
  file(GLOB KV_CLI_TESTS CONFIGURE_DEPENDS ${KV_ROOT}/tests/cli/*.sh)
  list(FILTER KV_CLI_TESTS EXCLUDE REGEX "/lib\\.sh$")  # the tests' shared functions
  foreach(script ${KV_CLI_TESTS})
    get_filename_component(stem ${script} NAME_WE)
    add_test(NAME cli.${stem} COMMAND bash ${script} $<TARGET_FILE:kvpack>)
    set_tests_properties(cli.${stem} PROPERTIES ENVIRONMENT "KV_ROOT=${KV_ROOT}")
  endforeach()
  # kvpack movie also draws the shared third-party movies.
  set_tests_properties(cli.movie PROPERTIES FIXTURES_REQUIRED movie_fixtures
    ENVIRONMENT "KV_ROOT=${KV_ROOT};KV_MOVIE_FIXTURES=${KV_MOVIE_FIXTURES}")
elseif(NOT KV_WIN64)
  add_test(NAME win32.programs
    COMMAND bash ${KV_ROOT}/tests/win32-check.sh ${CMAKE_BINARY_DIR}/bin kvpack.exe showcase.scr deployer.exe studio.exe)
endif()
