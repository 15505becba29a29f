# Sessions in a real workstation: Ardour 7 (Debian's ardour, driven headless by
# ardour7-lua) saves and reopens a session with the built VST3 and LV2, and
# records a chord through each. One test per format and case, so that ctest
# runs them side by side; each keeps its scratch files in a temporary folder.
find_program(KELVATRO_ARDOUR_LUA ardour7-lua)
if(NOT KELVATRO_ARDOUR_LUA OR NOT TARGET KELVATRO_VST3 OR NOT TARGET KELVATRO_LV2)
    message(STATUS "ardour7-lua or a plug-in format is missing: the Ardour session tests are not registered")
    return()
endif()

foreach(format VST3 LV2)
    foreach(session_case preset-then-tweaks tweaks-then-preset captured)
        add_test(NAME Ardour.${format}.${session_case}
                 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/session_check.sh ${format} ${session_case}
                         $<TARGET_FILE_DIR:KELVATRO_VST3>/../.. $<TARGET_FILE_DIR:KELVATRO_LV2>)
        set_tests_properties(Ardour.${format}.${session_case} PROPERTIES TIMEOUT 180)
    endforeach()
    # A learned controller kept in the session's plug-in state moves its parameter after reopening.
    add_test(NAME Ardour.${format}.midi-map
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/session_check.sh ${format} midi-map
                     $<TARGET_FILE_DIR:KELVATRO_VST3>/../.. $<TARGET_FILE_DIR:KELVATRO_LV2>)
    set_tests_properties(Ardour.${format}.midi-map PROPERTIES TIMEOUT 180)
    # A tuning kept in the session's plug-in state plays after reopening and is saved again.
    add_test(NAME Ardour.${format}.tuning
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/session_check.sh ${format} tuning
                     $<TARGET_FILE_DIR:KELVATRO_VST3>/../.. $<TARGET_FILE_DIR:KELVATRO_LV2>)
    set_tests_properties(Ardour.${format}.tuning PROPERTIES TIMEOUT 180)
    # MPE and the routing of pressure and timbre set from Ardour's controls, and
    # zones a controller set, kept through saving and reopening.
    add_test(NAME Ardour.${format}.mpe
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/session_check.sh ${format} mpe
                     $<TARGET_FILE_DIR:KELVATRO_VST3>/../.. $<TARGET_FILE_DIR:KELVATRO_LV2>)
    set_tests_properties(Ardour.${format}.mpe PROPERTIES TIMEOUT 180)
    # A preset chosen in Ardour: the sound the plug-in plays and Ardour's view of it.
    add_test(NAME Ardour.${format}.preset-view
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/preset_check.sh ${format}
                     $<TARGET_FILE_DIR:KELVATRO_VST3>/../.. $<TARGET_FILE_DIR:KELVATRO_LV2>)
    set_tests_properties(Ardour.${format}.preset-view PROPERTIES TIMEOUT 180)
endforeach()
