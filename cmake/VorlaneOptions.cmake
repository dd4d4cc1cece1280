# Compile settings every target of ours shares: C++20 and warnings.
add_library(vorlane_options INTERFACE)
target_compile_features(vorlane_options INTERFACE cxx_std_20)
target_compile_options(vorlane_options INTERFACE -Wall -Wextra)
target_compile_definitions(vorlane_options INTERFACE
  BOOST_ASIO_NO_DEPRECATED
  VORLANE_VERSION="${PROJECT_VERSION}")
target_link_libraries(vorlane_options INTERFACE Threads::Threads)

# Sanitizer builds (the sanitizer test suites' own build folders): a -fsanitize= list such as
# "address,undefined" or "thread". Every error ends the program, so a test that meets one fails.
set(VORLANE_SANITIZE "" CACHE STRING "Sanitizers to build with (a -fsanitize= list); empty for none")
if(VORLANE_SANITIZE)
  target_compile_options(vorlane_options INTERFACE
    -fsanitize=${VORLANE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer
    # With sanitizers g++ 12 inlines Asio's coroutine frame allocator far enough to take its own
    # matching operator delete for a mismatch.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-mismatched-new-delete>
    # Instrumented code leaves g++ 12 unsure whether members of values it has just built are set;
    # the normal build keeps the warning.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND VORLANE_SANITIZE MATCHES "undefined")
    # clang 14 cannot emit the function-type check's prologue for the parts of a coroutine
    # ("Cannot represent a difference across sections"); every other check stays.
    target_compile_options(vorlane_options INTERFACE -fno-sanitize=function)
  endif()
  if(VORLANE_SANITIZE MATCHES "thread")
    # Asio's headers use standalone fences, which ThreadSanitizer does not model: the reports this
    # leads to are suppressed in tests/sanitizers/tsan.supp, one by one.
    target_compile_options(vorlane_options INTERFACE -Wno-tsan)
  endif()
  target_link_options(vorlane_options INTERFACE -fsanitize=${VORLANE_SANITIZE})
endif()

# The fuzz build (fuzz/, clang only): every library of ours carries libFuzzer's coverage
# instrumentation; the targets link libFuzzer's driver themselves.
option(VORLANE_FUZZ "Build the fuzz targets (clang with libFuzzer)" OFF)
if(VORLANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++-14")
  endif()
  target_compile_options(vorlane_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# vorlane_headers(<target> <folder>)
# Gives <target>, and what links it, the headers of src/<folder> as "<folder>/x.hpp", and no
# other folder's: each library gets an include root of its own in the build tree holding one link
# to its folder, so a header of a library that is not linked fails to compile.
function(vorlane_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
