# Target classification shared by every folder.
#   QV_TARGET_WINDOWS  building the Windows (mingw-w64) flavour
#   QV_TARGET_LINUX    building for any Linux target
#   QV_HOST_BUILD      native x86-64 Linux build (qvcompat, front end, benchmarks)
#   QV_ARCH            x86_64 | aarch64 | arm
if(WIN32)
  set(QV_TARGET_WINDOWS ON)
  set(QV_TARGET_LINUX OFF)
else()
  set(QV_TARGET_WINDOWS OFF)
  set(QV_TARGET_LINUX ON)
endif()

string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" _qv_proc)
if(_qv_proc MATCHES "^(x86_64|amd64)$")
  set(QV_ARCH x86_64)
elseif(_qv_proc MATCHES "^(aarch64|arm64)$")
  set(QV_ARCH aarch64)
elseif(_qv_proc MATCHES "^arm")
  set(QV_ARCH arm)
else()
  set(QV_ARCH ${_qv_proc})
endif()

if(QV_TARGET_LINUX AND QV_ARCH STREQUAL "x86_64" AND NOT CMAKE_CROSSCOMPILING)
  set(QV_HOST_BUILD ON)
else()
  set(QV_HOST_BUILD OFF)
endif()

# The compile warnings of the tree's own code: every target links qv_warnings PRIVATE. With
# QV_WERROR (the CI scripts set it) a warning fails the build.
option(QV_WERROR "Treat compile warnings as errors" OFF)
add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter $<$<BOOL:${QV_WERROR}>:-Werror>)
# The warning list once was a variable; a folder that still reads it is told what to link.
function(_qv_warnings_variable_read variable access)
  if(access MATCHES "READ_ACCESS")
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: QV_WARNINGS is gone; link the target qv_warnings PRIVATE")
  endif()
endfunction()
variable_watch(QV_WARNINGS _qv_warnings_variable_read)
