# The header check (target halvenmoor-header-check): a header compiles on its
# own, first and alone in a file, with the include paths and definitions of
# the library it belongs to. A batch of the unity build can't tell: there a
# header that forgot an include compiles whenever a file before it in its
# batch brought that include in. The sanitizer stage of CI compiles the
# non-UI libraries file by file, and each file includes its own header first, so
# there the check needs only the headers with no file of their own. CI builds
# the check; no other target includes it.
add_custom_target(halvenmoor-header-check)

# The headers in `folder` (with RECURSE, in its subfolders too) against
# library `owner`; with WITHOUT_SOURCE only those with no .cpp beside them.
function(halvenmoor_check_headers owner folder)
  cmake_parse_arguments(PARSE_ARGV 2 CHECK "RECURSE;WITHOUT_SOURCE" "" "")
  if(NOT TARGET ${owner})
    return()
  endif()
  if(CHECK_RECURSE)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endif()
  set(sources)
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" own ${header})
    if(CHECK_WITHOUT_SOURCE AND EXISTS ${own})
      continue()
    endif()
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${header})
    string(MAKE_C_IDENTIFIER ${name} id)
    set(source ${CMAKE_BINARY_DIR}/header-check/${id}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${name}\"\n")
    list(APPEND sources ${source})
  endforeach()
  if(NOT sources)
    return()
  endif()
  string(MAKE_C_IDENTIFIER ${folder} id)
  set(check header-check-${id})
  add_library(${check} OBJECT EXCLUDE_FROM_ALL ${sources})
  target_link_libraries(${check} PRIVATE ${owner})
  # The objects are thrown away: the check is whether they compile, so no
  # optimising and no debug information.
  set_target_properties(${check} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
  target_compile_options(${check} PRIVATE -O0 -g0)
  add_dependencies(halvenmoor-header-check ${check})
endfunction()
