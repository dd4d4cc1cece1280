# Compile settings every target of ours shares: C++20 and warnings.
add_library(vorlane_options INTERFACE)
target_compile_features(vorlane_options INTERFACE cxx_std_20)
target_compile_options(vorlane_options INTERFACE -Wall -Wextra)
target_compile_definitions(vorlane_options INTERFACE
  BOOST_ASIO_NO_DEPRECATED
  VORLANE_VERSION="${PROJECT_VERSION}")
target_link_libraries(vorlane_options INTERFACE Threads::Threads)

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
