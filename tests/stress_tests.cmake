# The audio thread and the message thread at once, with and without the window:
# a program of its own, so that the thread sanitizer build needs no more than it
# and the processor suites.
kelvatro_processor_test_program(kelvatro_stress_tests ${CMAKE_CURRENT_SOURCE_DIR}/stress_threads_test.cpp)
target_include_directories(kelvatro_stress_tests PRIVATE ${CMAKE_SOURCE_DIR}/source/editor)
