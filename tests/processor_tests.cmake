# Programs on the processor link the plug-in's shared code (the JUCE modules
# are not compiled again) and start JUCE as a host would (processor_main.cpp).
function(kelvatro_processor_test_program name)
    add_executable(${name} ${ARGN} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/processor_main.cpp)
    target_link_libraries(${name} PRIVATE kelvatro_plugin_code GTest::gtest ${CMAKE_DL_LIBS})
    target_compile_options(${name} PRIVATE ${KELVATRO_WARNINGS})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS ${name})
endfunction()

# Processor suites: every processor_*_test.cpp here but the real-time one goes
# into one program.
file(GLOB KELVATRO_PROCESSOR_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/processor_*_test.cpp)
set(KELVATRO_REALTIME_TEST ${CMAKE_CURRENT_SOURCE_DIR}/processor_realtime_test.cpp)
list(REMOVE_ITEM KELVATRO_PROCESSOR_TESTS ${KELVATRO_REALTIME_TEST})
kelvatro_processor_test_program(kelvatro_processor_tests ${KELVATRO_PROCESSOR_TESTS})

# The real-time test replaces the heap functions and the mutex lock for its
# whole program, so it is a program of its own. Its replacements would stand in
# for the sanitizers' own: sanitizer builds leave it out.
if(NOT KELVATRO_SANITIZE)
    kelvatro_processor_test_program(kelvatro_realtime_tests ${KELVATRO_REALTIME_TEST})
endif()

include(${CMAKE_CURRENT_SOURCE_DIR}/host/host_tests.cmake OPTIONAL)
include(${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz.cmake)
