# Meta-object code without the automatic moc step.
#
# The automatic step runs moc with the target's whole include path, so moc parses every Qt, web-engine
# and standard header a file includes: about 8 CPU-seconds per test file and a large share of a clean
# build. moc needs only the file itself (the declarations it reads are all in it), so here it runs on
# the file alone and the output is the same. A file with Q_OBJECT, Q_GADGET or Q_NAMESPACE is found at
# configure time; scripts/build configures on every build, so a newly added macro is picked up.

set(KORVANI_MOC_EXECUTABLE $<TARGET_FILE:Qt6::moc>)

function(korvani_moc target)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  # The folder the automatic step used, first on the include path as it was: compile lines stay the same,
  # so the compiler cache keeps serving them.
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include)
  set(header_mocs "")
  set(generated "")
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    if(NOT source MATCHES "\\.(h|cpp)$")
      continue()
    endif()
    file(STRINGS ${source} meta REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)" LIMIT_COUNT 1)
    if(NOT meta)
      continue()
    endif()
    get_filename_component(name ${source} NAME_WE)
    if(source MATCHES "\\.h$")
      # Headers of one target may share a name in different folders.
      file(RELATIVE_PATH relative ${source_dir} ${source})
      string(REGEX REPLACE "[/.]" "_" flat ${relative})
      set(output ${out_dir}/moc_${flat}.cpp)
      list(APPEND header_mocs "#include \"moc_${flat}.cpp\"")
    else()
      # Included at the end of its own source file.
      set(output ${out_dir}/${name}.moc)
    endif()
    add_custom_command(OUTPUT ${output}
      COMMAND ${KORVANI_MOC_EXECUTABLE} --no-notes ${source} -o ${output}
      DEPENDS ${source} Qt6::moc
      COMMENT "moc ${name}"
      VERBATIM)
    list(APPEND generated ${output})
  endforeach()
  if(NOT generated)
    return()
  endif()
  set_source_files_properties(${generated} PROPERTIES HEADER_FILE_ONLY ON GENERATED ON)
  target_sources(${target} PRIVATE ${generated})
  target_include_directories(${target} BEFORE PRIVATE ${out_dir})
  if(header_mocs)
    # One unit compiles every header's meta-object code, as the automatic step's did.
    list(JOIN header_mocs "\n" includes)
    file(CONFIGURE OUTPUT ${out_dir}/mocs.cpp CONTENT "${includes}\n" @ONLY)
    target_sources(${target} PRIVATE ${out_dir}/mocs.cpp)
  endif()
endfunction()
