# The standalone program's own application (source/standalone/): its command
# line, its JACK client with a MIDI port, an ALSA-sequencer port, the notice
# when nothing plays, and the NSM session protocol (liblo). Built into the
# standalone target only; the plug-ins do not see it.
pkg_check_modules(KELVATRO_STANDALONE_LIBS REQUIRED IMPORTED_TARGET jack liblo x11)

file(GLOB KELVATRO_STANDALONE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/source/standalone/*.cpp)
target_sources(KELVATRO_Standalone PRIVATE ${KELVATRO_STANDALONE_SOURCES})
target_include_directories(KELVATRO_Standalone PRIVATE ${CMAKE_SOURCE_DIR}/source/standalone ${CMAKE_SOURCE_DIR}/source/editor)
target_compile_definitions(KELVATRO_Standalone PRIVATE
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
target_compile_options(KELVATRO_Standalone PRIVATE ${KELVATRO_WARNINGS})
target_link_libraries(KELVATRO_Standalone PRIVATE PkgConfig::KELVATRO_STANDALONE_LIBS)
