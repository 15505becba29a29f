# kelvatro_render_bench: the renderer's demo through factory sounds, linked
# against the renderer's library and the plug-in's shared code.
if(TARGET kelvatro_render_lib)
    add_executable(kelvatro_render_bench ${CMAKE_CURRENT_SOURCE_DIR}/render_bench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/juce_bench_main.cpp)
    target_link_libraries(kelvatro_render_bench PRIVATE kelvatro_render_lib benchmark::benchmark)
endif()
