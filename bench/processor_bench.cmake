# Processor benchmarks: linked against the plug-in's shared code.
add_executable(kelvatro_processor_bench ${CMAKE_CURRENT_SOURCE_DIR}/processor_bench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/juce_bench_main.cpp)
target_link_libraries(kelvatro_processor_bench PRIVATE kelvatro_plugin_code benchmark::benchmark)
