# What `cmake --install` puts under the prefix, in the layout Linux hosts and
# desktops expect:
#   <vst3 dir>/KELVATRO.vst3, <lv2 dir>/KELVATRO.lv2   (default lib/vst3, lib/lv2)
#   bin/kelvatro (standalone), bin/kelvatro-render
#   share/applications/kelvatro.desktop, share/icons/hicolor/*/apps/kelvatro.*
#   share/man/man1/kelvatro.1.gz, kelvatro-render.1.gz
#   share/doc/kelvatro/manual.md, manual.html, pictures/*.png, LICENSE
# The plug-in folders may be absolute, for a per-user install into ~/.vst3 and
# ~/.lv2 (scripts/install-user.sh). cmake/Package.cmake turns the same rules
# into a Debian package.

include(GNUInstallDirs)

set(KELVATRO_VST3_DIR "lib/vst3" CACHE STRING
    "Folder that receives KELVATRO.vst3: relative to the install prefix, or absolute")
set(KELVATRO_LV2_DIR "lib/lv2" CACHE STRING
    "Folder that receives KELVATRO.lv2: relative to the install prefix, or absolute")
set(KELVATRO_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/kelvatro")

set(KELVATRO_PACKAGING_DIR "${CMAKE_SOURCE_DIR}/packaging")
set(KELVATRO_GENERATED_DIR "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${KELVATRO_GENERATED_DIR}")

# Everything the install rules below take from the build folder.
add_custom_target(kelvatro_installables)
add_dependencies(kelvatro_installables KELVATRO_VST3 KELVATRO_LV2 KELVATRO_Standalone kelvatro-render)

# Shipped binaries: full RELRO and immediate binding, as Debian builds them.
foreach(shipped KELVATRO_VST3 KELVATRO_LV2 KELVATRO_Standalone kelvatro-render)
    target_link_options(${shipped} PRIVATE LINKER:-z,relro LINKER:-z,now)
endforeach()

# --- Plug-ins and programs -------------------------------------------------

get_target_property(KELVATRO_VST3_BUNDLE KELVATRO_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(KELVATRO_LV2_BUNDLE KELVATRO_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(KELVATRO_VST3_BINARY_DIR KELVATRO_VST3 LIBRARY_OUTPUT_DIRECTORY)
get_filename_component(KELVATRO_VST3_ARCH_DIR "${KELVATRO_VST3_BINARY_DIR}" NAME)

# Files are installed without execute bits, as Debian wants shared objects.
install(DIRECTORY "${KELVATRO_VST3_BUNDLE}" DESTINATION "${KELVATRO_VST3_DIR}" COMPONENT plugins)
install(DIRECTORY "${KELVATRO_LV2_BUNDLE}" DESTINATION "${KELVATRO_LV2_DIR}" COMPONENT plugins)
install(PROGRAMS "$<TARGET_FILE:KELVATRO_Standalone>"
        DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME kelvatro COMPONENT programs)
install(PROGRAMS "$<TARGET_FILE:kelvatro-render>" DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programs)

# `cmake --install --strip` and the package strip the installed binaries as
# Debian's own packaging does: symbols, .comment and .note go.
function(kelvatro_strip_on_install component dir name)
    if(IS_ABSOLUTE "${dir}")
        set(installed "\$ENV{DESTDIR}${dir}/${name}")
    else()
        set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/${name}")
    endif()
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                            --remove-section=.comment --remove-section=.note
                            \"${installed}\" RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR \"could not strip ${installed}\")
            endif()
        endif()" COMPONENT ${component})
endfunction()

kelvatro_strip_on_install(plugins "${KELVATRO_VST3_DIR}"
    "KELVATRO.vst3/Contents/${KELVATRO_VST3_ARCH_DIR}/$<TARGET_FILE_NAME:KELVATRO_VST3>")
kelvatro_strip_on_install(plugins "${KELVATRO_LV2_DIR}" "KELVATRO.lv2/$<TARGET_FILE_NAME:KELVATRO_LV2>")
kelvatro_strip_on_install(programs "${CMAKE_INSTALL_BINDIR}" kelvatro)
kelvatro_strip_on_install(programs "${CMAKE_INSTALL_BINDIR}" kelvatro-render)

# --- Desktop entry and icons ------------------------------------------------

# The menu starts the program by its full path, so a per-user install works
# even where ~/.local/bin is not on the desktop session's PATH.
# A path with a space or another reserved character (a per-user install in an
# odd HOME) is quoted as the desktop entry format asks; "%" is doubled in the
# command, and backslashes in either key are escaped as in any string value.
set(KELVATRO_DESKTOP_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}/kelvatro")
string(REPLACE "%" "%%" KELVATRO_DESKTOP_EXEC "${KELVATRO_DESKTOP_PROGRAM}")
if(KELVATRO_DESKTOP_EXEC MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" KELVATRO_DESKTOP_EXEC "${KELVATRO_DESKTOP_EXEC}")
    set(KELVATRO_DESKTOP_EXEC "\"${KELVATRO_DESKTOP_EXEC}\"")
endif()
string(REPLACE "\\" "\\\\" KELVATRO_DESKTOP_EXEC "${KELVATRO_DESKTOP_EXEC}")
string(REPLACE "\\" "\\\\" KELVATRO_DESKTOP_TRY_EXEC "${KELVATRO_DESKTOP_PROGRAM}")
configure_file("${KELVATRO_PACKAGING_DIR}/kelvatro.desktop.in"
               "${KELVATRO_GENERATED_DIR}/kelvatro.desktop" @ONLY)
install(FILES "${KELVATRO_GENERATED_DIR}/kelvatro.desktop"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications" COMPONENT desktop)

set(KELVATRO_ICON "${KELVATRO_PACKAGING_DIR}/kelvatro.svg")
install(FILES "${KELVATRO_ICON}"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps" COMPONENT desktop)

find_program(KELVATRO_RSVG_CONVERT rsvg-convert)
if(KELVATRO_RSVG_CONVERT)
    set(KELVATRO_ICON_PNGS)
    foreach(size 16 22 24 32 48 64 128 256)
        set(png "${KELVATRO_GENERATED_DIR}/icons/${size}x${size}/kelvatro.png")
        add_custom_command(OUTPUT "${png}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${KELVATRO_GENERATED_DIR}/icons/${size}x${size}"
            COMMAND "${KELVATRO_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${KELVATRO_ICON}"
            DEPENDS "${KELVATRO_ICON}"
            VERBATIM)
        list(APPEND KELVATRO_ICON_PNGS "${png}")
        install(FILES "${png}"
                DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps" COMPONENT desktop)
    endforeach()
    add_custom_target(kelvatro_icons ALL DEPENDS ${KELVATRO_ICON_PNGS})
    add_dependencies(kelvatro_installables kelvatro_icons)
else()
    message(WARNING "rsvg-convert is not installed (scripts/setup.sh installs it): "
                    "the install and the package get the scalable icon only")
endif()

# --- Manual pages -------------------------------------------------------------

# Manual pages are installed compressed, as Debian wants them; -n keeps the
# compressed files free of time stamps.
find_program(KELVATRO_GZIP gzip REQUIRED)

configure_file("${KELVATRO_PACKAGING_DIR}/kelvatro.1.in" "${KELVATRO_GENERATED_DIR}/kelvatro.1" @ONLY)
set(KELVATRO_MAN_PAGES "${KELVATRO_GENERATED_DIR}/kelvatro.1.gz")
add_custom_command(OUTPUT "${KELVATRO_GENERATED_DIR}/kelvatro.1.gz"
    COMMAND "${KELVATRO_GZIP}" -9nkf "${KELVATRO_GENERATED_DIR}/kelvatro.1"
    DEPENDS "${KELVATRO_GENERATED_DIR}/kelvatro.1"
    VERBATIM)

# The renderer's page is made from its own --help, so that the options it lists
# are always the program's real ones; the include file adds what --help lacks.
find_program(KELVATRO_HELP2MAN help2man)
if(KELVATRO_HELP2MAN)
    set(page "${KELVATRO_GENERATED_DIR}/kelvatro-render.1")
    set(include "${KELVATRO_PACKAGING_DIR}/kelvatro-render.h2m")
    add_custom_command(OUTPUT "${page}.gz"
        COMMAND "${KELVATRO_HELP2MAN}" --no-info --version-string=${PROJECT_VERSION}
                --include "${include}" --output "${page}" "$<TARGET_FILE:kelvatro-render>"
        COMMAND "${KELVATRO_GZIP}" -9nf "${page}"
        DEPENDS kelvatro-render "${include}"
        VERBATIM)
    list(APPEND KELVATRO_MAN_PAGES "${page}.gz")
else()
    message(WARNING "help2man is not installed (scripts/setup.sh installs it): "
                    "the install and the package lack the manual page of kelvatro-render")
endif()

add_custom_target(kelvatro_man_pages ALL DEPENDS ${KELVATRO_MAN_PAGES})
add_dependencies(kelvatro_installables kelvatro_man_pages)
install(FILES ${KELVATRO_MAN_PAGES} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT docs)

# --- Documents ----------------------------------------------------------------

# The player's manual with its pictures (made from the window by
# scripts/manual-pictures.sh), and the same as a web page that the window's
# help button opens.
find_program(KELVATRO_CMARK cmark)
if(KELVATRO_CMARK)
    set(manual_html "${KELVATRO_GENERATED_DIR}/manual.html")
    add_custom_command(OUTPUT "${manual_html}"
        COMMAND ${CMAKE_COMMAND} -DCMARK=${KELVATRO_CMARK} -DIN=${CMAKE_SOURCE_DIR}/docs/manual.md
                -DOUT=${manual_html} -P ${CMAKE_CURRENT_LIST_DIR}/ManualPage.cmake
        DEPENDS "${CMAKE_SOURCE_DIR}/docs/manual.md" "${CMAKE_CURRENT_LIST_DIR}/ManualPage.cmake"
        VERBATIM)
    add_custom_target(kelvatro_manual ALL DEPENDS "${manual_html}")
    add_dependencies(kelvatro_installables kelvatro_manual)
    install(FILES "${manual_html}" DESTINATION "${KELVATRO_DOC_DIR}" COMPONENT docs)
else()
    message(WARNING "cmark is not installed (scripts/setup.sh installs it): "
                    "the install and the package lack the manual as a web page")
endif()
install(FILES "${CMAKE_SOURCE_DIR}/docs/manual.md" DESTINATION "${KELVATRO_DOC_DIR}" COMPONENT docs)
file(GLOB KELVATRO_MANUAL_PICTURES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/docs/pictures/*.png")
install(FILES ${KELVATRO_MANUAL_PICTURES} DESTINATION "${KELVATRO_DOC_DIR}/pictures" COMPONENT docs)
# The package states the licence in its copyright file instead.
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION "${KELVATRO_DOC_DIR}" COMPONENT license)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
