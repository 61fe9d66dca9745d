# The fuzz tree (build/fuzz, configured with clang and -DKV_FUZZ=ON) builds nothing but
# the fuzz targets: tests/fuzz/NAME_fuzz.cpp, each linked with libFuzzer and the portable
# sources it reaches, all built with AddressSanitizer and UndefinedBehaviorSanitizer.
# ./run fuzz and the short pass of ./run test drive them.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz tree needs clang (libFuzzer): configure with CXX=clang++ CC=clang")
endif()
set(KV_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer -g -O1)
file(GLOB kv_fuzz_sources CONFIGURE_DEPENDS
  ${KV_ROOT}/common/*.cpp ${KV_ROOT}/graphics/*.cpp ${KV_ROOT}/package/*.cpp ${KV_ROOT}/movies/*.cpp ${KV_ROOT}/movies/script/*.cpp ${KV_ROOT}/formats/*.cpp
  ${KV_ROOT}/showcase/core/*.cpp ${KV_ROOT}/deployer/core/*.cpp ${KV_ROOT}/authoring/*.cpp)
add_library(kv_fuzz_code STATIC ${kv_fuzz_sources} ${KV_DEVICE_FONT_SOURCE})
target_include_directories(kv_fuzz_code PUBLIC ${KV_ROOT})
target_compile_options(kv_fuzz_code PUBLIC ${KV_FUZZ_FLAGS})
target_link_options(kv_fuzz_code PUBLIC -fsanitize=address,undefined)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(kv_fuzz_code PUBLIC kv_jpeg kv_zlib kv_lzma nlohmann_json::nlohmann_json Threads::Threads)
file(GLOB kv_fuzz_targets CONFIGURE_DEPENDS ${KV_ROOT}/tests/fuzz/*_fuzz.cpp)
foreach(src ${kv_fuzz_targets})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE kv_fuzz_code)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endforeach()
