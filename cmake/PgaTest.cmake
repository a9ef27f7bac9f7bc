# Tests run headless under Qt's offscreen platform, each in its own runtime folder.
set(PGA_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/xdg-runtime)
file(MAKE_DIRECTORY ${PGA_TEST_RUNTIME_DIR})
file(CHMOD ${PGA_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# Each test runs under LC_ALL=C.UTF-8 unless PGA_TEST_LOCALE names another locale when ctest starts
# (tests/locale applies it, once every test is known).
# Names: a test's source is <Name>Test.cpp and its executable tst_<area>_<name>, <name> being <Name> in
# lower case with '_' between words, <area> the folder under tests/ (db, sys and widgets for
# platform/db, platform/sys and platform/ui); a first word of <Name> that repeats the area is left out
# (DataEventsTest.cpp in data: tst_data_events; EntryTest.cpp in entry: tst_entry).
# pga_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
function(pga_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${PGA_TEST_RUNTIME_DIR};LC_ALL=C.UTF-8"
    TIMEOUT 300)
  set_property(GLOBAL APPEND PROPERTY PGA_TESTS ${name})
endfunction()

# A test of the database engine that runs on each driver named (sqlite, postgres): one executable, and one
# test per driver, NAME_<driver>, labelled with the driver. The postgres runs use the server that
# scripts/test starts (PGA_PG_HOST, PGA_PG_PORT, PGA_PG_USER in the environment).
# pga_add_driver_test(NAME SOURCES a.cpp LIBS lib1 DRIVERS sqlite postgres)
function(pga_add_driver_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DRIVERS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  foreach(driver IN LISTS ARG_DRIVERS)
    if(driver STREQUAL "sqlite")
      set(qt_driver QSQLITE)
    elseif(driver STREQUAL "postgres")
      set(qt_driver QPSQL)
    else()
      message(FATAL_ERROR "pga_add_driver_test: unknown driver ${driver}")
    endif()
    add_test(NAME ${name}_${driver} COMMAND ${name})
    set_tests_properties(${name}_${driver} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${PGA_TEST_RUNTIME_DIR};LC_ALL=C.UTF-8;PGA_TEST_DRIVER=${qt_driver}"
      LABELS ${driver}
      TIMEOUT 300)
    set_property(GLOBAL APPEND PROPERTY PGA_TESTS ${name}_${driver})
  endforeach()
endfunction()

# The screen that runs at other device pixel ratios are made on: 3840 x 2160 device pixels.
set(PGA_TEST_RATIO_SCREEN ${CMAKE_BINARY_DIR}/screen-3840x2160.json)
file(WRITE ${PGA_TEST_RATIO_SCREEN}
  "{ \"screens\": [ { \"name\": \"OffscreenScreen\", \"x\": 0, \"y\": 0, \"width\": 3840, \"height\": 2160 } ] }\n")

# Runs of a test executable at device pixel ratios, which must be set before the application object
# exists: one test per ratio, NAME_x<ratio>, on that screen; ENV adds variables, LABELS labels the runs.
# pga_add_ratio_runs(NAME RATIOS 1.5 2 [ENV VAR=value ...] [LABELS label ...])
function(pga_add_ratio_runs name)
  cmake_parse_arguments(ARG "" "" "RATIOS;ENV;LABELS" ${ARGN})
  foreach(ratio IN LISTS ARG_RATIOS)
    set(run ${name}_x${ratio})
    add_test(NAME ${run} COMMAND ${name})
    set(environment "QT_QPA_PLATFORM=offscreen:configfile=${PGA_TEST_RATIO_SCREEN}"
      "XDG_RUNTIME_DIR=${PGA_TEST_RUNTIME_DIR}" "LC_ALL=C.UTF-8" "QT_SCALE_FACTOR=${ratio}" ${ARG_ENV})
    set_tests_properties(${run} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
    if(ARG_LABELS)
      set_tests_properties(${run} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    set_property(GLOBAL APPEND PROPERTY PGA_TESTS ${run})
  endforeach()
endfunction()
