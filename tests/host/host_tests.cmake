# A small JUCE host that loads the built KELVATRO.vst3 through JUCE's own VST3
# hosting, as a JUCE-based workstation would, and checks what it sees. It needs
# JUCE_PLUGINHOST_VST3, so it compiles its own lean set of JUCE modules.
juce_add_console_app(kelvatro_vst3_host_test PRODUCT_NAME "kelvatro_vst3_host_test")
target_sources(kelvatro_vst3_host_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vst3_host_test.cpp)
target_compile_definitions(kelvatro_vst3_host_test PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_STANDALONE_APPLICATION=1
    ${KELVATRO_JUCE_DEFINITIONS})
target_link_libraries(kelvatro_vst3_host_test PRIVATE
    juce::juce_audio_processors
    juce::juce_gui_extra
    PkgConfig::KELVATRO_IMAGE_LIBS
    GTest::gtest
    juce::juce_recommended_config_flags)
add_dependencies(kelvatro_vst3_host_test KELVATRO_VST3)

get_target_property(KELVATRO_VST3_BUILT_BUNDLE KELVATRO_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
add_test(NAME ProcessorVst3Host.LoadsTheBuiltModule
         COMMAND kelvatro_vst3_host_test "${KELVATRO_VST3_BUILT_BUNDLE}")
set_tests_properties(ProcessorVst3Host.LoadsTheBuiltModule PROPERTIES TIMEOUT 300)
