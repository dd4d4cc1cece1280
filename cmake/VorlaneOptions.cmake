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
    -Wno-mismatched-new-delete
    # Instrumented code leaves g++ 12 unsure whether members of values it has just built are set;
    # the normal build keeps the warning.
    -Wno-maybe-uninitialized)
  if(VORLANE_SANITIZE MATCHES "thread")
    # Asio's headers use standalone fences, which ThreadSanitizer does not model: the reports this
    # leads to are suppressed in tests/sanitizers/tsan.supp, one by one.
    target_compile_options(vorlane_options INTERFACE -Wno-tsan)
  endif()
  target_link_options(vorlane_options INTERFACE -fsanitize=${VORLANE_SANITIZE})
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
