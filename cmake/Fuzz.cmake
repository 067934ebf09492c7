# The libFuzzer target of the Jet reader. Configure a separate build with
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DV2M_FUZZ=ON -DV2M_TESTS=OFF
#   cmake --build build-fuzz --target fuzz_jet_open
# and run it on a copy of a Jet file, for example
#   build-fuzz/fuzz/fuzz_jet_open -fork=4 -ignore_crashes=1 CORPUS_DIR
# Crashing inputs go, as byte lists, to tests/db/jet/fuzz/ (see that folder's README).
option(V2M_FUZZ "Build the libFuzzer target of the Jet reader (clang only)" OFF)
if(V2M_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "V2M_FUZZ needs clang (CXX=clang++)")
  endif()
  add_executable(fuzz_jet_open db/jet/fuzz/fuzz_jet_open.cpp db/jet/JetFile.cpp)
  target_include_directories(fuzz_jet_open PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(fuzz_jet_open PRIVATE -fsanitize=fuzzer,address,undefined -g -O1)
  target_link_options(fuzz_jet_open PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_jet_open PRIVATE PkgConfig::MDB)
  set_target_properties(fuzz_jet_open PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
