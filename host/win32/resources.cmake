# The program's Windows resources (version block, icon 101, manifest), generated from the project version
# so that the program and its cross-built tests carry the same block.
#
# korvani_add_windows_resources(<target> VERSION <a.b.c.d> DISPLAY_VERSION <text> PRODUCT_NAME <text>)
set(KORVANI_WIN32_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(korvani_add_windows_resources target)
  cmake_parse_arguments(ARG "" "VERSION;DISPLAY_VERSION;PRODUCT_NAME" "" ${ARGN})
  if(NOT ARG_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "korvani_add_windows_resources: VERSION must have four parts, got '${ARG_VERSION}'")
  endif()
  string(REPLACE "." "," KORVANI_RC_VERSION_COMMAS "${ARG_VERSION}")
  set(KORVANI_RC_DISPLAY_VERSION "${ARG_DISPLAY_VERSION}")
  set(KORVANI_RC_PRODUCT_NAME "${ARG_PRODUCT_NAME}")
  set(KORVANI_RC_ICON "${KORVANI_WIN32_RESOURCE_DIR}/korvani_learn.ico")
  set(KORVANI_RC_MANIFEST "${KORVANI_WIN32_RESOURCE_DIR}/korvani_learn.manifest")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
  configure_file("${KORVANI_WIN32_RESOURCE_DIR}/korvani_learn.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  set_property(SOURCE "${rc}" APPEND PROPERTY OBJECT_DEPENDS
    "${KORVANI_RC_ICON}" "${KORVANI_RC_MANIFEST}")
  if(MSVC)
    # The manifest comes from the resource script; a second one from the linker would clash with it.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
