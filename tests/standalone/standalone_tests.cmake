# The standalone program: its command-line reading on its own, and the built
# program run as a user runs it (command line; JACK MIDI and ALSA-sequencer
# input on a private JACK server with the dummy driver; a session manager of
# our own speaking NSM). The program runs are left out of sanitized builds,
# which build the test suites only.
if(NOT TARGET KELVATRO_Standalone)
    return()
endif()

add_executable(kelvatro_standalone_tests
    ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
    ${CMAKE_SOURCE_DIR}/source/standalone/CommandLine.cpp)
target_include_directories(kelvatro_standalone_tests PRIVATE ${CMAKE_SOURCE_DIR}/source/standalone)
target_link_libraries(kelvatro_standalone_tests PRIVATE GTest::gtest GTest::gtest_main)
target_compile_options(kelvatro_standalone_tests PRIVATE ${KELVATRO_WARNINGS})
gtest_discover_tests(kelvatro_standalone_tests DISCOVERY_TIMEOUT 60)

if(KELVATRO_SANITIZE)
    return()
endif()

# The audio callback on a processor; it replaces the heap functions to count
# allocations, as the real-time test does, so sanitized builds leave it out.
kelvatro_processor_test_program(kelvatro_standalone_runner_tests
    ${CMAKE_CURRENT_LIST_DIR}/runner_test.cpp
    ${CMAKE_SOURCE_DIR}/source/standalone/ProcessorRunner.cpp)
target_include_directories(kelvatro_standalone_runner_tests PRIVATE ${CMAKE_SOURCE_DIR}/source/standalone)

set(KELVATRO_STANDALONE_PROGRAM $<TARGET_FILE:KELVATRO_Standalone>)
add_test(NAME StandaloneProgram.CommandLineWithoutDisplay
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/program_cli.sh ${KELVATRO_STANDALONE_PROGRAM})
set_tests_properties(StandaloneProgram.CommandLineWithoutDisplay PROPERTIES TIMEOUT 120)

# The end-to-end tests are Python scripts run by Debian's own python3, which has
# the liblo binding the session manager test needs. Each runs the program on a
# private JACK server of its own, one at a time (they play in real time), and
# exits 77 for a part the machine cannot offer.
find_program(KELVATRO_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
function(kelvatro_standalone_program_test name script)
    add_test(NAME StandaloneProgram.${name}
             COMMAND ${KELVATRO_SYSTEM_PYTHON} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${script}
                     ${KELVATRO_STANDALONE_PROGRAM} ${ARGN})
    set_tests_properties(StandaloneProgram.${name} PROPERTIES
        TIMEOUT 300 SKIP_RETURN_CODE 77 RESOURCE_LOCK kelvatro_standalone)
endfunction()

set(sound ${CMAKE_CURRENT_LIST_DIR}/born-of-light.kelvatro)
# Notes through the program's MIDI ports out of its JACK outputs, at their pitch.
kelvatro_standalone_program_test(JackMidiPortPlaysThePitch jack_midi_test.py ${sound} jack)
kelvatro_standalone_program_test(AlsaSequencerPortPlaysThePitch jack_midi_test.py ${sound} alsa)
# A session manager of our own speaking NSM.
kelvatro_standalone_program_test(SessionManagerOpensSavesAndQuits nsm_test.py)
# The last run's sound reopens; a damaged settings file does not stop the start.
kelvatro_standalone_program_test(ReopensTheLastRunAndSurvivesDamagedSettings state_test.py ${sound})
# Closing the window with an edited sound asks first (driven with xdotool).
kelvatro_standalone_program_test(QuittingWithAnEditedSoundAsks quit_test.py)
# The window's frame resizes the editor, at its zoom, and the size is kept.
kelvatro_standalone_program_test(FrameResizesTheWindow window_size_test.py)
