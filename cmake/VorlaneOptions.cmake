# Compile settings every target of ours shares: C++20, the source root as include root, warnings.
add_library(vorlane_options INTERFACE)
target_compile_features(vorlane_options INTERFACE cxx_std_20)
target_include_directories(vorlane_options INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(vorlane_options INTERFACE -Wall -Wextra)
target_compile_definitions(vorlane_options INTERFACE
  BOOST_ASIO_NO_DEPRECATED
  VORLANE_VERSION="${PROJECT_VERSION}")
target_link_libraries(vorlane_options INTERFACE Threads::Threads)
