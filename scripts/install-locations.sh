# Sourced by the install checks, which configure the build folder ($build) for the package and
# for per-user installs: remember_install_locations notes its install locations, and
# restore_install_locations puts them back as they were.

# A variable's value in the build folder's CMake cache, empty when unset.
cached() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null
}

remember_install_locations() {
    local variable value
    install_locations=()
    for variable in CMAKE_INSTALL_PREFIX KELVATRO_VST3_DIR KELVATRO_LV2_DIR; do
        value=$(cached "$variable")
        [ -z "$value" ] || install_locations+=("-D$variable=$value")
    done
}

restore_install_locations() {
    if [ ${#install_locations[@]} -gt 0 ]; then
        cmake -S . -B "$build" "${install_locations[@]}" >/dev/null 2>&1 || true
    fi
}
