# Editor suites: every editor_*.cpp here goes into one program linked against the
# plug-in's shared code. Components are created for real, so the tests are listed
# and run at test time (under a virtual display when there is no real one).
file(GLOB KELVATRO_EDITOR_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/editor_*.cpp)
add_executable(kelvatro_editor_tests ${KELVATRO_EDITOR_TESTS})
target_link_libraries(kelvatro_editor_tests PRIVATE kelvatro_plugin_code GTest::gtest ${CMAKE_DL_LIBS})
target_include_directories(kelvatro_editor_tests PRIVATE ${CMAKE_SOURCE_DIR}/source/editor)
target_compile_options(kelvatro_editor_tests PRIVATE ${KELVATRO_WARNINGS})
gtest_discover_tests(kelvatro_editor_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

# The manual's pictures can be drawn from the window (into the build folder;
# scripts/manual-pictures.sh draws them into docs/pictures).
if(TARGET kelvatro-manual-pictures AND NOT KELVATRO_SANITIZE)
    add_test(NAME ManualPictures
             COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/manual-pictures.sh ${CMAKE_CURRENT_BINARY_DIR}/manual-pictures)
    set_tests_properties(ManualPictures PROPERTIES
        ENVIRONMENT "KELVATRO_PICTURES_PROGRAM=$<TARGET_FILE:kelvatro-manual-pictures>")
endif()
