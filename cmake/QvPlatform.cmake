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

set(QV_WARNINGS -Wall -Wextra -Wno-unused-parameter)
