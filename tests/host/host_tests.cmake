# A small JUCE host that loads the built KELVATRO.vst3 through JUCE's own VST3
# hosting, as a JUCE-based workstation would, and checks what it sees. It needs
# JUCE_PLUGINHOST_VST3, so it compiles its own lean set of JUCE modules.
juce_add_console_app(kelvatro_vst3_host_test PRODUCT_NAME "kelvatro_vst3_host_test")
target_sources(kelvatro_vst3_host_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vst3_host_test.cpp)
target_compile_definitions(kelvatro_vst3_host_test PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_STANDALONE_APPLICATION=1
    KELVATRO_VERSION="${PROJECT_VERSION}"
    ${KELVATRO_JUCE_DEFINITIONS})
target_link_libraries(kelvatro_vst3_host_test PRIVATE
    juce::juce_audio_processors
    juce::juce_gui_extra
    PkgConfig::KELVATRO_IMAGE_LIBS
    GTest::gtest
    kelvatro_engine
    juce::juce_recommended_config_flags)
add_dependencies(kelvatro_vst3_host_test KELVATRO_VST3)

get_target_property(KELVATRO_VST3_BUILT_BUNDLE KELVATRO_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
add_test(NAME ProcessorVst3Host.LoadsTheBuiltModule
         COMMAND kelvatro_vst3_host_test "${KELVATRO_VST3_BUILT_BUNDLE}")
set_tests_properties(ProcessorVst3Host.LoadsTheBuiltModule PROPERTIES TIMEOUT 300)

# The LV2 hosts below are not built with the sanitizers: jalv cannot load a
# sanitized module, and the lilv host replaces the heap functions to count
# allocations, as the real-time test does.
if(NOT KELVATRO_SANITIZE)
    # An LV2 host made with lilv that loads the built KELVATRO.lv2 bundle and reads
    # what the instance reports on its output port. The saved state is read with
    # JUCE's helpers from the shared code, in a library of its own so that the test
    # compiles against the system's LV2 and lilv headers rather than JUCE's copies.
    pkg_check_modules(KELVATRO_LILV REQUIRED IMPORTED_TARGET lilv-0)
    add_library(kelvatro_lv2_stored_values STATIC ${CMAKE_CURRENT_LIST_DIR}/lv2_stored_values.cpp)
    target_link_libraries(kelvatro_lv2_stored_values PRIVATE kelvatro_plugin_code)
    add_executable(kelvatro_lv2_host_test ${CMAKE_CURRENT_LIST_DIR}/lv2_host_test.cpp)
    target_compile_definitions(kelvatro_lv2_host_test PRIVATE
        KELVATRO_LV2_BUNDLE="$<TARGET_FILE_DIR:KELVATRO_LV2>")
    target_link_libraries(kelvatro_lv2_host_test PRIVATE
        kelvatro_lv2_stored_values kelvatro_engine PkgConfig::KELVATRO_LILV X11 ${CMAKE_DL_LIBS} GTest::gtest GTest::gtest_main)
    target_include_directories(kelvatro_lv2_host_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(kelvatro_lv2_host_test PRIVATE ${KELVATRO_WARNINGS})
    add_dependencies(kelvatro_lv2_host_test KELVATRO_LV2)
    gtest_discover_tests(kelvatro_lv2_host_test DISCOVERY_TIMEOUT 60)

    # The same through jalv's generic controls, on a private JACK server with the
    # dummy driver: a fresh instance and one opened from a saved state.
    add_test(NAME Lv2Jalv.GenericControlsShowTheValuesThatPlay
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/jalv_generic_controls.sh
                     $<TARGET_FILE_DIR:KELVATRO_LV2> ${CMAKE_CURRENT_LIST_DIR}/saved_state)
    set_tests_properties(Lv2Jalv.GenericControlsShowTheValuesThatPlay PROPERTIES TIMEOUT 300)
endif()
