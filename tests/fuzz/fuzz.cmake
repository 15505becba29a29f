# libFuzzer target for the stored-sound readers (host state blob and sound
# files). Off by default; the "asan" preset (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) turns it on for scripts/fuzz.sh.
option(KELVATRO_FUZZ "Build the libFuzzer target for the stored-sound readers (needs clang)" OFF)

if(KELVATRO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KELVATRO_FUZZ needs clang, whose libFuzzer drives the target")
    endif()

    add_executable(kelvatro_state_fuzz ${CMAKE_CURRENT_LIST_DIR}/state_fuzz.cpp)
    target_link_libraries(kelvatro_state_fuzz PRIVATE kelvatro_plugin_code ${CMAKE_DL_LIBS})
    target_compile_options(kelvatro_state_fuzz PRIVATE ${KELVATRO_WARNINGS} -fsanitize=fuzzer)
    target_link_options(kelvatro_state_fuzz PRIVATE -fsanitize=fuzzer)
endif()
