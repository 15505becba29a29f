# libFuzzer targets for what the programs read from outside: the stored-sound
# readers (host state blob and sound files), the renderer's --state path and
# its MIDI reader. Off by default; the "asan" preset (clang, AddressSanitizer
# and UndefinedBehaviorSanitizer) turns them on for scripts/fuzz.sh.
option(KELVATRO_FUZZ "Build the libFuzzer targets for stored sounds, states and MIDI files (needs clang)" OFF)

if(KELVATRO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KELVATRO_FUZZ needs clang, whose libFuzzer drives the targets")
    endif()

    function(kelvatro_fuzz_target name source library)
        add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${source})
        target_link_libraries(${name} PRIVATE ${library} ${CMAKE_DL_LIBS})
        target_compile_options(${name} PRIVATE ${KELVATRO_WARNINGS} -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    endfunction()

    kelvatro_fuzz_target(kelvatro_state_fuzz state_fuzz.cpp kelvatro_plugin_code)
    kelvatro_fuzz_target(kelvatro_render_state_fuzz render_state_fuzz.cpp kelvatro_render_lib)
    kelvatro_fuzz_target(kelvatro_midi_fuzz midi_fuzz.cpp kelvatro_render_lib)
endif()
