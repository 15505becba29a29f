# Run by cpack before it packs: the Debian package needs a build folder
# configured for /usr with the plug-in folders inside the prefix, because the
# desktop entry names the program's full path and the package installs to /usr.
if(NOT CPACK_KELVATRO_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "the build folder is configured for ${CPACK_KELVATRO_INSTALL_PREFIX}: "
                        "configure it with -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does)")
endif()
foreach(dir IN LISTS CPACK_KELVATRO_PLUGIN_DIRS)
    if(IS_ABSOLUTE "${dir}")
        message(FATAL_ERROR "the plug-in folder ${dir} lies outside the package's prefix: "
                            "configure with -DKELVATRO_VST3_DIR=lib/vst3 -DKELVATRO_LV2_DIR=lib/lv2 "
                            "(scripts/package.sh does)")
    endif()
endforeach()
