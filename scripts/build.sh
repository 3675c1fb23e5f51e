#!/usr/bin/env bash
# Configures and builds one of the configurations in CMakePresets.json.
# Usage: scripts/build.sh <preset> [cmake option ...]
#        scripts/build.sh --configure-options <preset>
# The preset "run" builds only the program and the demo maker of the normal
# configuration (the build preset of that name), configured without the tests,
# so that it needs only what scripts/setup.sh run installs; the preset
# "normal" turns the tests on again in the same folder.
# --configure-options prints the options the preset is configured with beyond
# its configure preset, one a line (the quick start's test configures with them).
# The configure output goes to <build folder>/configure.log and is shown
# only when configuring fails.
set -euo pipefail
cd "$(dirname "$0")/.."

print_options=0
if [[ ${1:-} == --configure-options ]]; then
    print_options=1
    shift
fi
preset=$1
shift
configure=$preset
options=()
case $preset in
normal) folder=build ;;
run)
    folder=build
    configure=normal
    options=(-DKORVEX_BUILD_TESTS=OFF)
    ;;
sanitize) folder=build-sanitize ;;
fuzz) folder=build-fuzz ;;
*)
    echo "unknown preset: $preset" >&2
    exit 2
    ;;
esac
if ((print_options)); then
    if ((${#options[@]} > 0)); then
        printf '%s\n' "${options[@]}"
    fi
    exit 0
fi
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$folder"
cmake --preset "$configure" "${options[@]}" "$@" >"$folder/configure.log" 2>&1 || {
    cat "$folder/configure.log"
    exit 1
}
cmake --build --preset "$preset" --parallel "$jobs"
