# Tests run headless under Qt's offscreen platform, each in its own runtime folder.
set(PGA_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/xdg-runtime)
file(MAKE_DIRECTORY ${PGA_TEST_RUNTIME_DIR})
file(CHMOD ${PGA_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# Each test runs under LC_ALL=C.UTF-8 unless PGA_TEST_LOCALE names another locale when ctest starts
# (tests/locale applies it, once every test is known).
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
