# The instrument: processor and editor built once as JUCE's shared-code target
# `KELVATRO`, wrapped as VST3, LV2 and a standalone program. Tests, benchmarks
# and tools link the same shared-code library through `kelvatro_plugin_code`.

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KELVATRO_IMAGE_LIBS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)

set(KELVATRO_LV2_URI "urn:brumwick:kelvatro")

juce_add_plugin(KELVATRO
    PRODUCT_NAME "KELVATRO"
    PLUGIN_NAME "KELVATRO"
    COMPANY_NAME "Brumwick"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    PLUGIN_MANUFACTURER_CODE Brmw
    PLUGIN_CODE Klvt
    VERSION ${PROJECT_VERSION}
    DESCRIPTION "KELVATRO"
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Instrument Synth
    LV2URI "${KELVATRO_LV2_URI}"
    FORMATS VST3 LV2 Standalone)

# A sanitizer's runtime lives in the program that loads the plug-in, so a
# sanitized plug-in module keeps the runtime's symbols undefined until it is
# loaded. JUCE links the modules with --no-undefined; "-z undefs", later on the
# link line, lifts that for sanitizer builds only.
if(KELVATRO_SANITIZE)
    foreach(format VST3 LV2)
        target_link_options(KELVATRO_${format} PRIVATE -Wl,-z,undefs)
    endforeach()
endif()

file(GLOB KELVATRO_PLUGIN_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/source/*.cpp
    ${CMAKE_SOURCE_DIR}/source/editor/*.cpp)
target_sources(KELVATRO PRIVATE ${KELVATRO_PLUGIN_SOURCES})

# Debian's JUCE ships without the bundled codecs and image/zip libraries:
# the audio codecs stay off and the system's zlib, libpng and libjpeg are used.
set(KELVATRO_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_ZLIB_INCLUDE_PATH=<zlib.h>
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0)

target_compile_definitions(KELVATRO
    PUBLIC
        JucePlugin_LV2URI="${KELVATRO_LV2_URI}"
        ${KELVATRO_JUCE_DEFINITIONS})

target_include_directories(KELVATRO PUBLIC ${CMAKE_SOURCE_DIR}/source)

target_link_libraries(KELVATRO
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_basics
        juce::juce_gui_extra
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_data_structures
        juce::juce_events
        juce::juce_core
    PUBLIC
        kelvatro_engine
        PkgConfig::KELVATRO_IMAGE_LIBS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

target_compile_options(KELVATRO PRIVATE ${KELVATRO_FP_FLAGS})

# Everything else that uses the processor (tests, benchmarks, tools) links this:
# the shared-code library with the JUCE headers and settings it was built with,
# without compiling the JUCE modules a second time.
add_library(kelvatro_plugin_code INTERFACE)
target_link_libraries(kelvatro_plugin_code INTERFACE KELVATRO)
target_include_directories(kelvatro_plugin_code INTERFACE
    $<TARGET_PROPERTY:KELVATRO,INCLUDE_DIRECTORIES>)
target_compile_definitions(kelvatro_plugin_code INTERFACE
    $<TARGET_PROPERTY:KELVATRO,COMPILE_DEFINITIONS>)
target_compile_options(kelvatro_plugin_code INTERFACE ${KELVATRO_FP_FLAGS})
