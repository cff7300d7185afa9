# Component folders and the runtime library assembly.

# qv_add_components(dir kind dir kind ...): add each folder that exists and whose kind fits
# the current target (see the top-level CMakeLists.txt).
function(qv_add_components)
  set(args ${ARGN})
  list(LENGTH args n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET args ${i} dir)
    list(GET args ${j} kind)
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
    if(wanted AND EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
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
  endif()
  # The same objects as a static archive, for unit tests that reach hidden internals.
  add_library(quorvel-runtime-static STATIC)
  target_link_libraries(quorvel-runtime-static PUBLIC ${parts} Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

find_package(Threads REQUIRED)
