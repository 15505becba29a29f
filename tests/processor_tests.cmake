# Processor suites: every processor_*.cpp here goes into one program linked
# against the plug-in's shared code (the JUCE modules are not compiled again).
file(GLOB KELVATRO_PROCESSOR_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/processor_*.cpp)
add_executable(kelvatro_processor_tests ${KELVATRO_PROCESSOR_TESTS})
target_link_libraries(kelvatro_processor_tests PRIVATE kelvatro_plugin_code GTest::gtest ${CMAKE_DL_LIBS})
target_compile_options(kelvatro_processor_tests PRIVATE ${KELVATRO_WARNINGS})
gtest_discover_tests(kelvatro_processor_tests DISCOVERY_TIMEOUT 120)

include(${CMAKE_CURRENT_SOURCE_DIR}/host/host_tests.cmake OPTIONAL)
include(${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz.cmake)
