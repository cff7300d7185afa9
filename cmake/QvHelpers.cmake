# Component folders and the runtime library assembly.

# qv_add_components([OPTIONAL] dir kind dir kind ...): add each folder whose kind fits the current
# target (see the top-level CMakeLists.txt). A folder without a CMakeLists.txt fails the
# configure step, unless OPTIONAL (the test folders, which follow their components).
function(qv_add_components)
  set(args ${ARGN})
  set(optional OFF)
  list(GET args 0 first)
  if(first STREQUAL "OPTIONAL")
    set(optional ON)
    list(REMOVE_AT args 0)
  endif()
  list(LENGTH args n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET args ${i} dir)
    list(GET args ${j} kind)
    if(NOT kind MATCHES "^(ALL|LINUX|X86_64|HOST)$")
      message(FATAL_ERROR "component ${dir}: kind ${kind} is not ALL, LINUX, X86_64 or HOST")
    endif()
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      if(optional)
        continue()
      endif()
      message(FATAL_ERROR "component ${dir} is in the component list but has no ${dir}/CMakeLists.txt")
    endif()
    set(wanted OFF)
    if(kind STREQUAL "ALL")
      set(wanted ON)
    elseif(kind STREQUAL "LINUX" AND QV_TARGET_LINUX)
      set(wanted ON)
    elseif(kind STREQUAL "HOST" AND QV_HOST_BUILD)
      set(wanted ON)
    elseif(kind STREQUAL "X86_64" AND QV_TARGET_LINUX AND QV_ARCH STREQUAL "x86_64")
      set(wanted ON)
    endif()
    if(wanted)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
    endif()
  endforeach()
endfunction()

# qv_check_component_list(dir kind dir kind ...): every folder of the source tree that has a
# CMakeLists.txt is a listed component, lies inside one, or belongs to tests/, fuzz/ or bench/; a
# component whose line went missing (a merge) would otherwise silently stop building.
function(qv_check_component_list)
  set(listed)
  set(args ${ARGN})
  list(LENGTH args n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    list(GET args ${i} dir)
    list(APPEND listed ${dir})
  endforeach()
  file(GLOB found RELATIVE ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/*/CMakeLists.txt ${CMAKE_SOURCE_DIR}/*/*/CMakeLists.txt
    ${CMAKE_SOURCE_DIR}/*/*/*/CMakeLists.txt ${CMAKE_SOURCE_DIR}/*/*/*/*/CMakeLists.txt)
  foreach(file IN LISTS found)
    get_filename_component(dir ${file} DIRECTORY)
    if(dir MATCHES "^(tests|fuzz|bench|build[^/]*)(/|$)")
      continue()
    endif()
    set(covered OFF)
    foreach(component IN LISTS listed)
      if(dir STREQUAL component OR dir MATCHES "^${component}/")
        set(covered ON)
      endif()
    endforeach()
    if(NOT covered)
      message(FATAL_ERROR "${dir} has a CMakeLists.txt but is not in the component list (QV_COMPONENTS)")
    endif()
  endforeach()
endfunction()

# qv_runtime_part(target): an OBJECT library whose objects are linked into libquorvel-runtime.so.
function(qv_runtime_part target)
  set_property(GLOBAL APPEND PROPERTY QV_RUNTIME_PARTS ${target})
endfunction()

# Creates the shared library quorvel-runtime from every registered part (if any).
function(qv_finish_runtime_library)
  get_property(parts GLOBAL PROPERTY QV_RUNTIME_PARTS)
  if(NOT parts)
    return()
  endif()
  add_library(quorvel-runtime SHARED)
  # A directly linked OBJECT library puts its objects into the shared library; its usage
  # requirements (include dirs, link libraries) reach the library's users.
  target_link_libraries(quorvel-runtime PUBLIC ${parts})
  if(QV_TARGET_LINUX)
    target_link_libraries(quorvel-runtime PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
    # Only the name families of the version script leave the library.
    set(map ${CMAKE_SOURCE_DIR}/runtime/src/quorvel-runtime.map)
    target_link_options(quorvel-runtime PRIVATE "-Wl,--version-script=${map}")
    set_property(TARGET quorvel-runtime APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
  # The same objects as a static archive, for unit tests that reach hidden internals.
  add_library(quorvel-runtime-static STATIC)
  target_link_libraries(quorvel-runtime-static PUBLIC ${parts} Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

find_package(Threads REQUIRED)
