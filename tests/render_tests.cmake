# Renderer suites: every render_*.cpp here goes into one program linked against
# the renderer's library (and through it the plug-in's shared code). The
# end-to-end cases run the kelvatro-render program itself.
if(NOT TARGET kelvatro_render_lib)
    return()
endif()

file(GLOB KELVATRO_RENDER_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/render_*.cpp)
add_executable(kelvatro_render_tests ${KELVATRO_RENDER_TESTS})
target_link_libraries(kelvatro_render_tests PRIVATE kelvatro_render_lib GTest::gtest)
target_compile_options(kelvatro_render_tests PRIVATE ${KELVATRO_WARNINGS})
target_compile_definitions(kelvatro_render_tests PRIVATE
    KELVATRO_RENDER_PROGRAM="$<TARGET_FILE:kelvatro-render>"
    KELVATRO_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
add_dependencies(kelvatro_render_tests kelvatro-render)
gtest_discover_tests(kelvatro_render_tests DISCOVERY_TIMEOUT 120)
