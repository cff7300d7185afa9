# qv_package_image(target): makes a shared library a package image. Adds the image header and
# its load/unload hooks (runtime/src/package_header.cc) and links with lld and the metadata
# linker script runtime/src/package_image.ld (see docs/package-image.md). lld is needed: it
# fills the header's 32-bit words from absolute symbols in a 64-bit shared object, which the
# BFD linker refuses.
set(QV_PACKAGE_IMAGE_SCRIPT ${CMAKE_SOURCE_DIR}/runtime/src/package_image.ld)
set(QV_PACKAGE_HEADER_SOURCE ${CMAKE_SOURCE_DIR}/runtime/src/package_header.cc)

function(qv_package_image target)
  if(NOT QV_TARGET_LINUX)
    message(FATAL_ERROR "qv_package_image(${target}): the ELF image form is for Linux targets only")
  endif()
  find_program(QV_LD_LLD NAMES ld.lld ld.lld-14 REQUIRED)
  # GCC cross drivers look for ld.lld only in their own program path: give them one.
  set(driver_dir ${CMAKE_BINARY_DIR}/lld-driver)
  if(NOT EXISTS ${driver_dir}/ld.lld)
    file(MAKE_DIRECTORY ${driver_dir})
    file(CREATE_LINK ${QV_LD_LLD} ${driver_dir}/ld.lld SYMBOLIC)
  endif()
  target_sources(${target} PRIVATE ${QV_PACKAGE_HEADER_SOURCE})
  target_link_libraries(${target} PRIVATE qv_runtime_headers)
  # Package code is managed code: its frames keep frame pointers, as compiled code's do, so the
  # runtime's frame walk follows them (docs/runtime-stubs.md).
  target_compile_options(${target} PRIVATE -fno-omit-frame-pointer)
  target_link_options(${target} PRIVATE -B${driver_dir} -fuse-ld=lld "-Wl,-T,${QV_PACKAGE_IMAGE_SCRIPT}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QV_PACKAGE_IMAGE_SCRIPT})
  # The image tests check the header words of every package library against its sections.
  set_property(GLOBAL APPEND PROPERTY QV_PACKAGE_IMAGES ${target})
endfunction()
