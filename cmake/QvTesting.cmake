# Test helpers. GoogleTest comes from the system natively and is built from Debian's
# googletest sources (/usr/src/googletest) for cross targets.
if(CMAKE_CROSSCOMPILING)
  if(NOT TARGET GTest::gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    # Defines GTest::gtest, GTest::gtest_main and GTest::gmock itself.
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# qv_add_test(name SOURCES ... [LIBS ...] [LABELS ...] [NO_MAIN] [TIMEOUT s])
# One test executable in bin/, linked with the test support of tests/support/. Natively every
# GoogleTest case becomes a CTest test; on cross targets the binary is one CTest test run
# through the emulator (qemu-user or wine).
function(qv_add_test name)
  cmake_parse_arguments(T "NO_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qv_warnings qv_test_support)
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock Threads::Threads)
  endif()
  set(labels unit ${T_LABELS})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND labels cross)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Death tests fork without re-executing: an emulated binary cannot exec itself.
    target_compile_definitions(${name} PRIVATE QV_TEST_UNDER_EMULATOR=1)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "GTEST_DEATH_TEST_STYLE=fast")
  else()
    # gtest_discover_tests expands PROPERTIES as a list three times before its generated
    # set_tests_properties call; the escaped separators keep "unit;e2e" one LABELS value.
    string(REPLACE ";" "\\\\\\\\\\\\\\;" escaped_labels "${labels}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${escaped_labels}" TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()

# qv_check_exports(target list): a test <target>.exports that the library's exported names are
# exactly those of the list file, which is named after the library: <target>.exports (one name
# a line; a line with a wildcard allows what it matches, see scripts/check-exports).
function(qv_check_exports target expected)
  get_filename_component(list_name ${expected} NAME)
  if(NOT list_name STREQUAL "${target}.exports")
    message(FATAL_ERROR "qv_check_exports(${target}): the list is named ${target}.exports, not ${list_name}")
  endif()
  if(QV_TARGET_WINDOWS)
    set(tool ${CMAKE_OBJDUMP})
    set(mode pe)
  else()
    set(tool ${CMAKE_NM})
    set(mode elf)
  endif()
  add_test(NAME ${target}.exports
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-exports ${mode} ${tool} $<TARGET_FILE:${target}> ${expected})
  set_tests_properties(${target}.exports PROPERTIES LABELS "unit;exports")
endfunction()
