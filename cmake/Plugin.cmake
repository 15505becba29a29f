# The instrument: processor and editor built once as JUCE's shared-code target
# `KELVATRO`, wrapped as VST3, LV2 and a standalone program. Tests, benchmarks
# and tools link the same shared-code library through `kelvatro_plugin_code`.

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KELVATRO_IMAGE_LIBS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)

set(KELVATRO_LV2_URI "urn:brumwick:kelvatro")

# JUCE 7.0.5's LV2 and VST3 wrappers with our own mending: the plug-in client
# module is copied into the build folder, cmake/juce-plugin-client.patch (which
# says what it changes and why) is applied to the copy, and the wrappers compile
# the copy. A copied file is rewritten only when it changes, so configuring
# again rebuilds nothing.
function(kelvatro_patch_juce_plugin_client)
    set(patch_file ${CMAKE_SOURCE_DIR}/cmake/juce-plugin-client.patch)
    set(staging ${CMAKE_BINARY_DIR}/juce-patched-staging)
    set(patched ${CMAKE_BINARY_DIR}/juce-patched)
    set(module juce_audio_plugin_client)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_file})
    find_program(KELVATRO_PATCH patch REQUIRED)

    file(REMOVE_RECURSE ${staging})
    file(COPY ${JUCE_MODULES_DIR}/${module} DESTINATION ${staging})
    foreach(changed LV2/juce_LV2_Client.cpp VST3/juce_VST3_Wrapper.cpp)
        file(READ ${staging}/${module}/${changed} text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE ${staging}/${module}/${changed} "${text}")
    endforeach()
    execute_process(COMMAND ${KELVATRO_PATCH} -p1 --forward --batch --no-backup-if-mismatch -i ${patch_file}
                    WORKING_DIRECTORY ${staging}/${module}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmake/juce-plugin-client.patch does not apply to ${JUCE_MODULES_DIR}/${module}:\n${output}")
    endif()

    file(GLOB_RECURSE files RELATIVE ${staging}/${module} ${staging}/${module}/*)
    foreach(file IN LISTS files)
        configure_file(${staging}/${module}/${file} ${patched}/${module}/${file} COPYONLY)
    endforeach()
    file(REMOVE_RECURSE ${staging})

    foreach(format LV2 VST3)
        get_target_property(sources juce_audio_plugin_client_${format} INTERFACE_SOURCES)
        list(TRANSFORM sources REPLACE "^${JUCE_MODULES_DIR}/${module}/" "${patched}/${module}/")
        set_target_properties(juce_audio_plugin_client_${format} PROPERTIES INTERFACE_SOURCES "${sources}")
    endforeach()
endfunction()
kelvatro_patch_juce_plugin_client()

juce_add_plugin(KELVATRO
    PRODUCT_NAME "KELVATRO"
    PLUGIN_NAME "KELVATRO"
    COMPANY_NAME "Brumwick"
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

# The wrappers find the module's headers in the patched copy too, so that no
# header is read from both places.
foreach(format VST3 LV2)
    target_include_directories(KELVATRO_${format} BEFORE PRIVATE ${CMAKE_BINARY_DIR}/juce-patched)
endforeach()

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
