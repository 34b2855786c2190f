# Precompiled headers, with clang only: clang's cut a batch of the app to
# about two thirds of its time, while gcc's are so large that reading one
# costs what it saves.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(HALVENMOOR_PRECOMPILE ON)
else()
  set(HALVENMOOR_PRECOMPILE OFF)
endif()

# Compiles every file of `target` after the headers that follow, parsed once
# into a precompiled header; nothing where precompiled headers don't pay.
function(halvenmoor_precompile_headers target)
  if(NOT HALVENMOOR_PRECOMPILE)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
  # Without a timestamp in it the header is the same from one build to the
  # next, and ccache, which hashes it into each file compiled against it,
  # finds those files again after a clean.
  target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
endfunction()
