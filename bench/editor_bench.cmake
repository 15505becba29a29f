# Window benchmarks: the editor ticking and painting into a back buffer. It
# creates components, so it runs under a display (a virtual one will do).
add_executable(kelvatro_editor_bench ${CMAKE_CURRENT_SOURCE_DIR}/editor_bench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/juce_bench_main.cpp)
target_link_libraries(kelvatro_editor_bench PRIVATE kelvatro_plugin_code benchmark::benchmark)
target_include_directories(kelvatro_editor_bench PRIVATE ${CMAKE_SOURCE_DIR}/source/editor ${CMAKE_SOURCE_DIR}/tests)
