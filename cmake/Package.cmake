# The Debian package, made by CPack from the install rules of cmake/Install.cmake:
#   cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build
#   cd build && cpack -G DEB          (scripts/package.sh does all of it)
# The runtime dependencies are computed from the binaries by dpkg-shlibdeps.

set(KELVATRO_PACKAGE_MAINTAINER "Brumwick <kelvatro@brumwick.invalid>" CACHE STRING
    "Maintainer named in the Debian package and its changelog")

# The package's changelog must describe the version being packaged.
file(STRINGS "${KELVATRO_PACKAGING_DIR}/changelog" KELVATRO_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT KELVATRO_CHANGELOG_HEAD MATCHES "^kelvatro \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with \"${KELVATRO_CHANGELOG_HEAD}\": "
                        "add an entry for version ${PROJECT_VERSION} at its top")
endif()

# Debian's own files: the machine-readable copyright and the changelog. They
# belong to the package only (EXCLUDE_FROM_ALL keeps them out of a plain install).
set(KELVATRO_CHANGELOG "${KELVATRO_GENERATED_DIR}/changelog")
add_custom_command(OUTPUT "${KELVATRO_CHANGELOG}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${KELVATRO_PACKAGING_DIR}/changelog" "${KELVATRO_CHANGELOG}"
    COMMAND "${KELVATRO_GZIP}" -9nf "${KELVATRO_CHANGELOG}"
    DEPENDS "${KELVATRO_PACKAGING_DIR}/changelog"
    VERBATIM)
add_custom_target(kelvatro_changelog ALL DEPENDS "${KELVATRO_CHANGELOG}.gz")
add_dependencies(kelvatro_installables kelvatro_changelog)
install(FILES "${KELVATRO_PACKAGING_DIR}/copyright" "${KELVATRO_CHANGELOG}.gz"
        DESTINATION "${KELVATRO_DOC_DIR}" COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvatro)
set(CPACK_PACKAGE_VENDOR Brumwick)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KELVATRO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "polyphonic synthesizer that morphs sounds through a galaxy")
set(CPACK_PACKAGE_DESCRIPTION
"KELVATRO is a polyphonic software synthesizer, a genetic constellation
instrument. A sound is a genome of 24 genes; moving a point through a
two-dimensional mutation galaxy pulls the genome towards generated cores, so
the sound morphs while it plays. Every sound is reproducible bit for bit.

This package contains the VST3 and LV2 instrument plug-ins, which hosts find
in /usr/lib/vst3 and /usr/lib/lv2, the standalone program kelvatro (ALSA or
JACK) with its menu entry, and kelvatro-render, which plays a MIDI file
through the instrument into a WAV file without a window.")

# One package holding every component but the plain licence text, which the
# copyright file replaces.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL plugins programs desktop docs debian)

set(CPACK_DEBIAN_PACKAGE_NAME kelvatro)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens these with dlopen() at run time, where dpkg-shlibdeps cannot see
# them: the X11 libraries for every window, JACK and the screen-saver
# extension only when available.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack-0.125, libxss1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The layout above is right only for a build configured for /usr with the
# plug-in folders inside it; cpack checks that before it packs anything.
set(CPACK_KELVATRO_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_KELVATRO_PLUGIN_DIRS "${KELVATRO_VST3_DIR};${KELVATRO_LV2_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/PackageCheck.cmake")

include(CPack)
